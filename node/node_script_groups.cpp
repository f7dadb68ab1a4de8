#include "node_script_groups.h"

#include <csignal>

namespace vantrelnode {

void NodeScriptGroups::add(pid_t group, quint64 connection_id, const QString &worker_id, bool waited)
{
    QMutexLocker lock(&_mutex);
    _groups.insert(group, Owner{connection_id, worker_id, waited});
}

void NodeScriptGroups::remove(pid_t group)
{
    QMutexLocker lock(&_mutex);
    // Ended under the lock: the group's id cannot be reused while a member of it is left.
    if (_groups.remove(group) > 0)
        end_group(group);
}

void NodeScriptGroups::end_group(pid_t group)
{
    if (group > 1)
        ::kill(-group, SIGKILL);
}

int NodeScriptGroups::_end_where(const std::function<bool(const Owner &)> &match)
{
    QMutexLocker lock(&_mutex);
    int ended = 0;
    for (auto it = _groups.cbegin(); it != _groups.cend(); ++it) {
        if (match(it.value())) {
            end_group(it.key());
            ++ended;
        }
    }
    // The groups stay listed until their runners have seen the leader end and remove them.
    return ended;
}

int NodeScriptGroups::end_workers(const QStringList &worker_ids)
{
    return _end_where([&worker_ids](const Owner &owner) { return !owner.worker_id.isEmpty() && worker_ids.contains(owner.worker_id); });
}

int NodeScriptGroups::end_connection(quint64 connection_id)
{
    return _end_where([connection_id](const Owner &owner) { return owner.waited && owner.connection_id == connection_id; });
}

int NodeScriptGroups::end_all()
{
    return _end_where([](const Owner &) { return true; });
}

int NodeScriptGroups::count() const
{
    QMutexLocker lock(&_mutex);
    return int(_groups.size());
}

}  // namespace vantrelnode
