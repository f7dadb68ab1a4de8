#pragma once
// The node home of vantrel-node and the check of every path a request names: a path is taken
// relative to the home (or as an absolute path), must not climb with "..", and must lie inside
// the home once links are resolved. The node's own control files are out of reach. Any thread.

#include "vantrelcore/core_def.h"

#include <QString>

namespace vantrelnode {

class NodePathError : public vantrelcore::VTLError {
public:
    using vantrelcore::VTLError::VTLError;
};

class NodePaths {
public:
    explicit NodePaths(const QString &home);

    // The home, absolute and with links resolved.
    const QString &home() const { return _home; }
    // The absolute path inside the home that `path` names; an empty path is the home itself.
    // Throws NodePathError for a path that leaves the home or names a control file.
    QString resolve(const QString &path) const;
    // True when the resolved path is the home itself.
    bool is_home(const QString &resolved) const { return resolved == _home; }
    // The node's configuration file in its home (INI; "s3/endpoint_url" names the S3 endpoint).
    static inline const QString CONF_FILE = QStringLiteral("node.conf");
    // The node's own folder where uploads to S3 gather their chunks.
    static inline const QString S3_STAGING_FOLDER = QStringLiteral(".s3-staging");
    // The files of the node itself (token, endpoint, log, configuration, S3 staging), which
    // requests never touch.
    static bool is_control_name(const QString &file_name);

private:
    QString _home;
};

}  // namespace vantrelnode
