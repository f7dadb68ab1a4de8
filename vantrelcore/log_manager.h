#pragma once
// The one application logger: thread-safe, writes to a log file and to standard error.

#include <QMutex>
#include <QString>
#include <functional>
#include <memory>

class QFile;

namespace vantrelcore {

enum class LogLevel { DEBUG_LEVEL = 10, INFO = 20, WARNING = 30, ERROR_LEVEL = 40 };

// Accepts entries from any thread. An entry with exc_info=true, written inside a catch
// block, carries the exception being handled.
class Logger {
public:
    Logger();
    ~Logger();

    void debug(const QString &msg, bool exc_info = false);
    void info(const QString &msg, bool exc_info = false);
    void warning(const QString &msg, bool exc_info = false);
    // The same entry as warning(): the explorer and worksheet-command code call it by this name.
    void warn(const QString &msg, bool exc_info = false);
    void error(const QString &msg, bool exc_info = false);
    void log(LogLevel level, const QString &msg, bool exc_info = false);

    // Where entries go. An empty path keeps entries on standard error only.
    void set_log_path(const QString &path);
    // Entries go to a file already open for appending (taken over, closed by the logger); `path`
    // is what log_path() tells.
    void set_log_fd(int fd, const QString &path);
    QString log_path() const;
    // When on, control characters in a message are written escaped ("\n", "\x1b"), so that no
    // text from outside can forge a line of its own.
    void set_escape_control_chars(bool escape);
    // The text with its control characters escaped.
    static QString escaped(const QString &text);
    void set_level(LogLevel level);
    void set_stderr_enabled(bool enabled);

    // Lets tests and the log viewer see every entry as it is written.
    using Listener = std::function<void(LogLevel, const QString &)>;
    void set_listener(Listener listener);

private:
    mutable QMutex _mutex;
    QString _path;
    std::unique_ptr<QFile> _file;
    bool _file_failed = false;
    LogLevel _level = LogLevel::DEBUG_LEVEL;
    bool _stderr_enabled = true;
    bool _escape = false;
    Listener _listener;
};

class LogManager {
public:
    Logger &get_logger() { return _logger; }
    // The default log file under the per-user data folder.
    static QString default_log_path();

private:
    Logger _logger;
};

extern LogManager log_manager_glbl;

}  // namespace vantrelcore
