#pragma once
// The files kept on this computer for launched nodes, one folder per launch configuration
// (named by its uuid) below the configuration folder: the certificates a node's worker is
// checked against and the SSH command file. Written owner-only (0600); never logged.
// Any thread.

#include <QByteArray>
#include <QString>

namespace vantrelcore {

class InstanceFilesManager {
public:
    // base_dir: empty for "instances" in the core configuration's folder.
    explicit InstanceFilesManager(const QString &base_dir = {});

    // Stores the server root CA and the application user certificate of a launch, and the path
    // of the launch's private key file when given (the key itself stays where it is). Throws VTLError.
    void save_certificates(const QString &uuid, const QByteArray &server_root_ca, const QByteArray &app_user_cert,
                           const QString &key_pair_full_path = {});
    // Writes the command file that connects to the node and returns its path: a shell in the
    // node's folder for the local test node, else ssh with host-key checking on (key_path the
    // launch's private key; when empty, the one recorded with its certificates, if any). On
    // Windows it is a cmd script ("ssh_connect.cmd"), elsewhere a shell script ("ssh_connect.sh").
    // Throws VTLError for a uuid or DNS name that cannot be used.
    QString save_ssh_connection_file(const QString &uuid, const QString &dns, const QString &key_path = {});

    // The folder of a launch configuration; throws VTLError for a uuid that is no plain name.
    QString instance_dir(const QString &uuid) const;

private:
    QString _base_dir;
};

// Writes bytes to a new owner-only file (0600) in one step. Throws VTLError.
void write_private_file(const QString &path, const QByteArray &bytes);
// A text quoted for a POSIX shell: in single quotes, with each single quote escaped.
QString shell_quote(const QString &text);

}  // namespace vantrelcore
