#pragma once
// Whether a process still runs, for tests that check what ends with what.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

// True while the process runs (a zombie waiting to be reaped no longer does).
inline bool process_lives(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end > 0 && end + 2 < text.size() && text.at(end + 2) != 'Z' && text.at(end + 2) != 'X';
}

}  // namespace testsupport
