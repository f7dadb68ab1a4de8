#pragma once
// The process groups of the scripts vantrel-node runs, with the connection and worker each
// belongs to, so that a time limit, the end of a worker or connection, or the end of the node
// ends every process a script started. Thread-safe.

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace vantrelnode {

class NodeScriptGroups {
public:
    // `waited`: the request waits for the script's end, so the script goes with its connection.
    void add(pid_t group, quint64 connection_id, const QString &worker_id, bool waited);
    // Forgets a group whose leader has ended (after ending what is left of it).
    void remove(pid_t group);
    // Ends every process of the group now.
    static void end_group(pid_t group);
    // Each ends the matching groups; the number ended.
    int end_workers(const QStringList &worker_ids);
    int end_connection(quint64 connection_id);
    int end_all();
    int count() const;

private:
    struct Owner {
        quint64 connection_id = 0;
        QString worker_id;
        bool waited = true;
    };
    int _end_where(const std::function<bool(const Owner &)> &match);

    mutable QMutex _mutex;
    QHash<pid_t, Owner> _groups;
};

}  // namespace vantrelnode
