#pragma once
// The process groups of the scripts vantrel-node runs, with the connection and worker each
// belongs to, so that a time limit, the end of a worker or connection, or the end of the node
// ends every process a script started, also those that left its group or session (setsid) or
// cleared their environment: the node is their "child subreaper", so a process that loses its
// parent becomes the node's child, and end_strays ends every such child that is no script of the
// node. Thread-safe.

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
    // Ends every process of the group now, with every process descended from its leader.
    static void end_group(pid_t group);
    // Held while a script is started and added, so that end_strays never takes it for a stray.
    QMutex &start_mutex() { return _start_mutex; }
    // Ends (and reaps) the node's children that are neither scripts of the node nor in the
    // node's own session: processes that lost their parent and left their session. The number
    // ended.
    int end_strays();
    // Makes the node the child subreaper of all it starts.
    static bool become_subreaper();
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

    QMutex _start_mutex;
    mutable QMutex _mutex;
    QHash<pid_t, Owner> _groups;
};

}  // namespace vantrelnode
