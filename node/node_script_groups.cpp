#include "node_script_groups.h"

#include <QByteArray>
#include <QList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrelnode {

namespace {

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    pid_t session = 0;
    char state = '?';
};

// The processes of the machine, read from /proc.
QList<ProcessEntry> processes()
{
    QList<ProcessEntry> out;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return out;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buffer[1024];
        const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (n <= 0)
            continue;
        const QByteArray text(buffer, n);
        // The name may hold spaces and parentheses: the fields start after the last ')'.
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (close < 0 || fields.size() < 4)
            continue;
        out.append({pid_t(pid), pid_t(fields[1].toLong()), pid_t(fields[2].toLong()), pid_t(fields[3].toLong()),
                    fields[0].isEmpty() ? '?' : fields[0][0]});
    }
    ::closedir(proc);
    return out;
}

// Every process descended from `root`, in whatever group or session.
QList<ProcessEntry> descendants(pid_t root)
{
    const QList<ProcessEntry> all = processes();
    QList<ProcessEntry> found;
    QList<pid_t> parents{root};
    while (!parents.isEmpty()) {
        const pid_t parent = parents.takeLast();
        for (const ProcessEntry &p : all) {
            if (p.parent == parent && p.pid != root) {
                found.append(p);
                parents.append(p.pid);
            }
        }
    }
    return found;
}

}  // namespace

void NodeScriptGroups::add(pid_t group, quint64 connection_id, const QString &worker_id, bool waited)
{
    QMutexLocker lock(&_mutex);
    _groups.insert(group, Owner{connection_id, worker_id, waited});
}

void NodeScriptGroups::remove(pid_t group)
{
    {
        QMutexLocker lock(&_mutex);
        // Ended under the lock: the group's id cannot be reused while a member of it is left.
        if (_groups.remove(group) == 0)
            return;
        end_group(group);
    }
    // What left the group and lost its parent with the script's end is the node's now.
    end_strays();
}

void NodeScriptGroups::end_group(pid_t group)
{
    if (group <= 1)
        return;
    // The leader's descendants first, while it still links them: those that left its group or
    // session too. A process they start meanwhile loses its parent and is a stray.
    const pid_t own_group = ::getpgrp();
    for (const ProcessEntry &p : descendants(group)) {
        ::kill(p.pid, SIGKILL);
        if (p.group == p.pid && p.group != own_group)
            ::kill(-p.group, SIGKILL);
    }
    ::kill(-group, SIGKILL);
}

bool NodeScriptGroups::become_subreaper()
{
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

int NodeScriptGroups::end_strays()
{
    QMutexLocker starting(&_start_mutex);
    QMutexLocker lock(&_mutex);
    const pid_t self = ::getpid();
    const pid_t own_session = ::getsid(0);
    const pid_t own_group = ::getpgrp();
    int ended = 0;
    for (const ProcessEntry &p : processes()) {
        // The node's own helpers (engines, services) stay in its session; its scripts are listed.
        if (p.parent != self || p.session == own_session || _groups.contains(p.pid))
            continue;
        if (p.state == 'Z') {
            ::waitpid(p.pid, nullptr, WNOHANG);
            continue;
        }
        ::kill(p.pid, SIGKILL);
        if (p.group == p.pid && p.group != own_group)
            ::kill(-p.group, SIGKILL);
        ++ended;
    }
    return ended;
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
