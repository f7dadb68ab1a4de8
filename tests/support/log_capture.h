#pragma once
// Records what the logger writes during a test.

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
        logger.set_listener([&sink, min_level](vantrelcore::LogLevel level, const QString &text) {
            if (level >= min_level)
                sink << text;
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

private:
    bool _quiet;
    bool _stopped = false;
};

}  // namespace testsupport
