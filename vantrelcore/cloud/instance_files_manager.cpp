#include "vantrelcore/cloud/instance_files_manager.h"

#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/io/save_file_util.h"
#include "vantrelcore/util.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

namespace vantrelcore {

void write_private_file(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw VTLError(QStringLiteral("Could not write %1").arg(path));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !SaveFileUtil::commit(file))
        throw VTLError(QStringLiteral("Could not write %1").arg(path));
}

QString shell_quote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

InstanceFilesManager::InstanceFilesManager(const QString &base_dir)
    : _base_dir(base_dir.isEmpty() ? QDir(core_conf_glbl.get_default_config_dir()).filePath(QStringLiteral("instances")) : base_dir)
{
}

QString InstanceFilesManager::instance_dir(const QString &uuid) const
{
    // \z rather than $: a $ also matches just before a final line break.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.-]{0,127}\\z"));
    if (!plain.match(uuid).hasMatch() || uuid.contains(QStringLiteral("..")))
        throw VTLError(QStringLiteral("The node's id cannot name a folder: %1").arg(uuid));
    const QString dir = QDir(_base_dir).filePath(uuid);
    if (!QDir().mkpath(dir))
        throw VTLError(QStringLiteral("Could not create %1").arg(dir));
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

namespace {

const QString KEY_PATH_FILE = QStringLiteral("key_pair_path");

// A path quoted for a line of a Windows command file, in Windows form: in double quotes, which
// keep cmd's operators (& | < > ^) literal, with "%" doubled so that no variable is expanded.
// A double quote or a line break cannot stand inside such a text (nor in a Windows path).
QString cmd_quote(const QString &text)
{
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        throw VTLError(QStringLiteral("The path cannot be written to a command file: %1").arg(text));
    QString quoted = text;
    quoted.replace(QLatin1Char('/'), QLatin1Char('\\'));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

void InstanceFilesManager::save_certificates(const QString &uuid, const QByteArray &server_root_ca, const QByteArray &app_user_cert,
                                             const QString &key_pair_full_path)
{
    const QDir dir(instance_dir(uuid));
    write_private_file(dir.filePath(QStringLiteral("server_root_ca.crt")), server_root_ca);
    write_private_file(dir.filePath(QStringLiteral("app_user.crt")), app_user_cert);
    if (!key_pair_full_path.isEmpty())
        write_private_file(dir.filePath(KEY_PATH_FILE), key_pair_full_path.toUtf8());
}

QString InstanceFilesManager::save_ssh_connection_file(const QString &uuid, const QString &dns, const QString &key_path)
{
    // The terminal runs the file with cmd on Windows ("start cmd /k"), with a POSIX shell
    // elsewhere, so the file is a command script on Windows and a shell script otherwise.
    const bool windows = OSHelper::is_windows();
    const auto quote = windows ? cmd_quote : shell_quote;
    // The Windows script reads its paths as UTF-8 (a user folder may hold any letter).
    QStringList lines = windows ? QStringList{QStringLiteral("@echo off"), QStringLiteral("chcp 65001 >nul")}
                                : QStringList{QStringLiteral("#!/bin/sh")};
    if (uuid == LocalTestCloudNode::INSTANCE_ID) {
        // cmd /k stays at its prompt in the node's folder; elsewhere a shell starts there.
        const QString home = quote(LocalTestCloudNode::node_home());
        lines << (windows ? QStringLiteral("cd /d ") + home : QStringLiteral("cd ") + home + QStringLiteral(" && exec \"${SHELL:-/bin/sh}\""));
    } else {
        static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,252})\\z"));
        if (!host.match(dns).hasMatch())
            throw VTLError(QStringLiteral("The node has no usable DNS name"));
        QString key = key_path;
        if (key.isEmpty()) {
            QFile recorded(QDir(instance_dir(uuid)).filePath(KEY_PATH_FILE));
            if (recorded.open(QIODevice::ReadOnly))
                key = QString::fromUtf8(recorded.readAll()).trimmed();
        }
        QStringList args{QStringLiteral("ssh"), QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=yes")};
        if (!key.isEmpty())
            args << QStringLiteral("-i") << quote(key);
        args << quote(QStringLiteral("ubuntu@") + dns);
        lines << (windows ? QString() : QStringLiteral("exec ")) + args.join(QLatin1Char(' '));
    }
    const QString line_end = windows ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QString path =
        QDir(instance_dir(uuid)).filePath(windows ? QStringLiteral("ssh_connect.cmd") : QStringLiteral("ssh_connect.sh"));
    write_private_file(path, (lines.join(line_end) + line_end).toUtf8());
    return path;
}

}  // namespace vantrelcore
