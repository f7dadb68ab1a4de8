#include "node_paths.h"

#include "vantrelcore/cloud/local_node_process.h"

#include <QDir>
#include <QFileInfo>

namespace vantrelnode {

NodePaths::NodePaths(const QString &home)
{
    QDir().mkpath(home);
    _home = QFileInfo(home).canonicalFilePath();
    if (_home.isEmpty())
        throw vantrelcore::VTLError(QStringLiteral("The node home %1 cannot be used").arg(home));
}

bool NodePaths::is_control_name(const QString &file_name)
{
    return file_name == vantrelcore::LocalNodeProcess::TOKEN_FILE || file_name == vantrelcore::LocalNodeProcess::INFO_FILE
           || file_name == QLatin1String("node.log") || file_name == CONF_FILE || file_name == S3_STAGING_FOLDER;
}

QString NodePaths::resolve(const QString &path) const
{
    if (path.contains(QChar(0)))
        throw NodePathError(QStringLiteral("The path is not valid"));
    const QStringList parts = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        throw NodePathError(QStringLiteral("Paths with \"..\" are not allowed on the node: %1").arg(path));
    const QString absolute = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : _home + QLatin1Char('/') + path);
    const auto inside = [this](const QString &candidate) {
        return candidate == _home || candidate.startsWith(_home + QLatin1Char('/'));
    };
    if (!inside(absolute))
        throw NodePathError(QStringLiteral("The path lies outside the node's folder: %1").arg(path));
    // Resolve links on the longest part of the path that exists, so that a link cannot lead out.
    QString existing = absolute;
    QString rest;
    while (!QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink() && existing != _home) {
        const int cut = existing.lastIndexOf(QLatin1Char('/'));
        rest = existing.mid(cut) + rest;
        existing = existing.left(cut);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty() || !inside(canonical))
        throw NodePathError(QStringLiteral("The path lies outside the node's folder: %1").arg(path));
    const QString resolved = canonical + rest;
    if (resolved != _home && resolved.mid(_home.size() + 1).split(QLatin1Char('/')).size() == 1
        && is_control_name(QFileInfo(resolved).fileName()))
        throw NodePathError(QStringLiteral("The node's own files cannot be used: %1").arg(path));
    return resolved;
}

}  // namespace vantrelnode
