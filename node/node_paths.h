#pragma once
// The node home of vantrel-node and the check of every path a request names: a path is taken
// relative to the home (or as an absolute path), must not climb with "..", must hold no control
// characters, and must lie inside the home once links are resolved. Files and folders are opened,
// made, removed and renamed relative to a descriptor of the home, resolved beneath it in one step,
// so that a folder swapped for a link meanwhile cannot lead out. The node's own control files
// are out of reach. Any thread.

#include "vantrelcore/core_def.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace vantrelnode {

class NodePathError : public vantrelcore::VTLError {
public:
    using vantrelcore::VTLError::VTLError;
};

// An open file descriptor, closed with its owner.
class NodeFd {
public:
    NodeFd() = default;
    explicit NodeFd(int fd) : _fd(fd) {}
    ~NodeFd();
    NodeFd(NodeFd &&other) noexcept : _fd(other.release()) {}
    NodeFd &operator=(NodeFd &&other) noexcept;
    NodeFd(const NodeFd &) = delete;
    NodeFd &operator=(const NodeFd &) = delete;

    int get() const { return _fd; }
    bool valid() const { return _fd >= 0; }
    int release();
    // "/proc/self/fd/N": the opened file or folder itself, for code that takes a path.
    QString proc_path() const;
    // The path the file or folder was opened at, as the kernel knows it now; empty when unknown.
    QString real_path() const;

private:
    int _fd = -1;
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

    // Opens `path` beneath the home (flags as for open(2); O_CLOEXEC always). Resolution never
    // leaves the home, whatever links lie or are swapped in on the way: one that would lead out
    // throws NodePathError. Other failures give an invalid descriptor with errno set.
    NodeFd open(const QString &path, int flags, mode_t mode = 0600) const;
    // The folder that holds `path`, opened beneath the home (made first when `make`), and the
    // last name of the path, for the *at calls. Throws NodePathError for the home itself;
    // the folder is invalid (errno set) when it cannot be opened or made.
    struct Entry {
        NodeFd folder;
        QByteArray name;
    };
    Entry open_entry(const QString &path, bool make = false) const;
    // Makes the folder and its missing parents beneath the home. False, errno set, on failure.
    bool make_folders(const QString &path) const;
    // Removes a file or link, or a folder with everything in it when `recursive`; links inside
    // are removed, never followed. False, errno set, on failure.
    bool remove(const QString &path, bool recursive) const;
    // Removes `name` in the open folder `folder` the same way; used for the node's own files too.
    static bool remove_at(int folder, const QByteArray &name, bool recursive);
    // A descriptor of the home itself.
    int home_fd() const { return _home_fd.get(); }

    // The node's configuration file in its home (INI; "s3/endpoint_url" names the S3 endpoint).
    static inline const QString CONF_FILE = QStringLiteral("node.conf");
    // The node's own folder where uploads to S3 gather their chunks.
    static inline const QString S3_STAGING_FOLDER = QStringLiteral(".s3-staging");
    // The node's log in its home.
    static inline const QString LOG_FILE = QStringLiteral("node.log");
    // The node's private folder in its home (the hashes of the models it built).
    static inline const QString PRIVATE_FOLDER = QStringLiteral(".node-private");
    // The files of the node itself (token, endpoint, log, configuration, S3 staging), which
    // requests never touch.
    static bool is_control_name(const QString &file_name);
    // True when the text holds a control character (C0, DEL or C1).
    static bool has_control_char(const QString &text);
    // Opens `relative` beneath the folder descriptor `folder`; links may not lead out of it.
    // Throws NodePathError for one that would; invalid descriptor with errno for other failures.
    static NodeFd open_beneath(int folder, const QByteArray &relative, int flags, mode_t mode = 0600);
    // The node's own files, opened by name in an open folder and never through a link planted
    // at that name. read_at reads at most `max` bytes from `from` of a plain file (none when it
    // is missing, a link or no plain file); write_at writes a new file beside the name and puts
    // it in the name's place, replacing whatever lay there (false, errno set, on failure).
    static std::optional<QByteArray> read_at(int folder, const QByteArray &name, qint64 from = 0, qint64 max = 64LL * 1024 * 1024);
    static bool write_at(int folder, const QByteArray &name, const QByteArray &bytes);
    // The same with the content of an open file, copied as it is read.
    static bool write_at(int folder, const QByteArray &name, int source_fd);
    // The node's private folder `name` (made when missing), opened without following links.
    NodeFd private_folder(const QByteArray &name) const;
    // Test seam: false makes open_beneath walk the path one name at a time (the way taken on
    // kernels without openat2), refusing every link on the way.
    static void set_openat2_enabled(bool enabled);

private:
    // The checked path relative to the home, "/"-separated; empty for the home itself.
    QByteArray _relative(const QString &path) const;

    QString _home;
    NodeFd _home_fd;
};

}  // namespace vantrelnode
