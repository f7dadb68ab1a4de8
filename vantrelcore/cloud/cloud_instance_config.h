#pragma once
// What a node launch carries besides its instance type: disk size, name, node version, key
// pair, instance profile and the named settings texts the new node receives ("srv.crt",
// "srv.key", "app_ca.crt", "user_node.conf"). Plain values; any thread. The settings hold a
// private key: describe() names them, never their content.

#include "vantrelcore/cloud/cloud_instances.h"

#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace vantrelcore {

class CloudInstanceConfig {
public:
    QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // None: the cloud's default size.
    std::optional<int> disk_size;
    QString node_name;
    InstanceTemplate instance_template;
    QString key_pair_name;
    QString instance_profile_name;
    // Settings name -> text.
    QMap<QString, QString> launch_settings;

    QString describe() const
    {
        return QStringLiteral("%1, %2 GB, version %3, settings %4")
            .arg(node_name, disk_size ? QString::number(*disk_size) : QStringLiteral("default"))
            .arg(instance_template.friendly_name, QStringList(launch_settings.keys()).join(QStringLiteral(", ")));
    }
};

}  // namespace vantrelcore
