#pragma once
// Records what the logger writes during a test.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include "vantrelcore/log_manager.h"

namespace testsupport {

// What a capture does with the logger's printing to stderr meanwhile.
enum class Stderr { SILENCED, UNCHANGED };

// While alive, collects the texts of the logger's entries at `min_level` and above, in its own
// `lines` or in a list the caller owns.
class LogCapture {
public:
    explicit LogCapture(vantrelcore::LogLevel min_level, Stderr stderr_mode = Stderr::SILENCED)
        : LogCapture(lines, min_level, stderr_mode)
    {
    }

    // `sink` must outlive the capture.
    LogCapture(QStringList &sink, vantrelcore::LogLevel min_level, Stderr stderr_mode = Stderr::SILENCED)
        : _quiet(stderr_mode == Stderr::SILENCED)
    {
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        if (_quiet)
            logger.set_stderr_enabled(false);
        logger.set_listener([this, &sink, min_level](vantrelcore::LogLevel level, const QString &text) {
            if (level >= min_level) {
                // Jobs log from their own threads, and the logger calls its listener outside its
                // lock: two entries at once must not append to the lists together.
                QMutexLocker lock(&_mutex);
                sink << text;
                levels << level;
            }
        });
    }

    ~LogCapture() { stop(); }

    // Ends the capture before the end of the scope; the lines stay.
    void stop()
    {
        if (_stopped)
            return;
        _stopped = true;
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        logger.set_listener({});
        if (_quiet)
            logger.set_stderr_enabled(true);
    }

    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines;
    // The level of each captured entry, in the order captured (entry i of `lines` when the
    // capture fills its own list).
    QList<vantrelcore::LogLevel> levels;

    // The levels of the captured entries of the own `lines` that contain `part`.
    QList<vantrelcore::LogLevel> levels_of(const QString &part) const
    {
        QMutexLocker lock(&_mutex);
        QList<vantrelcore::LogLevel> out;
        for (qsizetype i = 0; i < lines.size() && i < levels.size(); ++i)
            if (lines.at(i).contains(part))
                out << levels.at(i);
        return out;
    }

private:
    mutable QMutex _mutex;
    bool _quiet;
    bool _stopped = false;
};

}  // namespace testsupport
