#pragma once
// The catalogue of the cloud instance types the application offers, as data: the families in
// display order and the types of a family in a region. Plain values; any thread.

#include "vantrelcore/cloud/cloud_instance_type_def.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace vantrelcore {

enum class CloudInstanceFamily {
    GENERAL_PURPOSE,
    COMPUTE_OPTIMIZED,
    MEMORY_OPTIMIZED,
    GPU_ACCELERATED,
};

class CloudInstanceFamilies {
public:
    // Every family in display order.
    static QList<CloudInstanceFamily> to_list();
    // The family's display text ("General Purpose").
    static QString value(CloudInstanceFamily family);
};

class CloudInstances {
public:
    // The types of one family offered in the region, in the catalogue's order. Development
    // types are included only when asked for; the region "local" offers only the type of the
    // local test node. An unknown region offers nothing.
    static QList<CloudInstanceTypeDef> filter(CloudInstanceFamily family, const QString &region_name,
                                              bool include_development_instances);
};

// One node version: the machine image a node is made from, with the application versions it
// needs and recommends.
class InstanceTemplate {
public:
    QString template_id;
    QString friendly_name;
    bool is_gpu = false;
    QDateTime created_date;
    // Version texts ("22.10.0"); empty when the template does not say.
    QString min_app_version;
    QString rec_app_version;

    bool operator==(const InstanceTemplate &) const = default;
};

}  // namespace vantrelcore
