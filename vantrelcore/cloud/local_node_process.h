#pragma once
// Finds or starts the local test node's process (vantrel-node) and reads how to reach it:
// the loopback port from the node home's worker.json and the token from its worker.token
// (mode 0600). Used by the local node provider under its own lock; blocking.

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantrelcore {

class LocalNodeProcess {
public:
    static inline const QString TOKEN_FILE = QStringLiteral("worker.token");
    static inline const QString INFO_FILE = QStringLiteral("worker.json");
    // The environment variable naming the node program; without it the program is looked for
    // beside the application's own executable.
    static inline const char *const PROGRAM_ENV_VAR = "VANTREL_NODE_PROGRAM";

    struct Endpoint {
        quint16 port = 0;
        QByteArray token;
        qint64 pid = 0;
    };

    LocalNodeProcess(QString node_home, QString program);

    // A running node process of the node home: the one its files describe when that process
    // lives (and `stale_pid` does not name it), else a newly started one. Waits up to
    // timeout_ms for a new process to be ready. Throws VTLError.
    Endpoint ensure_running(int timeout_ms, qint64 stale_pid = 0);
    // Ends the node process if this object started it.
    void stop();
    qint64 started_pid() const { return _started_pid; }

    static QString default_program();
    // Asks the process to end and waits up to timeout_ms for it; true once it has ended.
    static bool end_process(qint64 pid, int timeout_ms);
    // The endpoint the node home's files describe, when its process is alive.
    static std::optional<Endpoint> read_endpoint(const QString &node_home);

private:
    QString _node_home;
    QString _program;
    qint64 _started_pid = 0;
};

}  // namespace vantrelcore
