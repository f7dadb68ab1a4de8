/*
 * Formats log entries and passes them to standard error, a log file and a listener. The methods
 * named after levels all end in log(), which builds the text, writes it under the mutex and calls
 * the listener once the mutex is released. The setters take the same mutex, so settings can change
 * while other threads are logging. The file is opened by the first entry that needs it, unless
 * set_log_fd() supplied an open one.
 */
#include "vantrelcore/log_manager.h"

#include "vantrelcore/core_def.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>

namespace vantrelcore {

LogManager log_manager_glbl;

static const char *level_name(LogLevel level)
{
    switch (level) {
    case LogLevel::DEBUG_LEVEL: return "DEBUG";
    case LogLevel::INFO: return "INFO";
    case LogLevel::WARNING: return "WARNING";
    case LogLevel::ERROR_LEVEL: return "ERROR";
    }
    return "INFO";
}

// VANTREL_LOG_PATH sets the first log file; without it no file is written until a path or
// descriptor is set.
Logger::Logger()
{
    const QByteArray env = qgetenv("VANTREL_LOG_PATH");
    _path = env.isEmpty() ? QString() : QString::fromLocal8Bit(env);
}

// Defined here because the header only declares QFile, and the unique_ptr needs the full type to
// delete it.
Logger::~Logger() = default;

void Logger::debug(const QString &msg, bool exc_info) { log(LogLevel::DEBUG_LEVEL, msg, exc_info); }
void Logger::info(const QString &msg, bool exc_info) { log(LogLevel::INFO, msg, exc_info); }
// One spelling for warnings, `warning`, the one every caller uses; a second name for the same
// call (such as the shorter `warn`) would only let the two drift apart.
void Logger::warning(const QString &msg, bool exc_info) { log(LogLevel::WARNING, msg, exc_info); }
void Logger::warn(const QString &msg, bool exc_info) { warning(msg, exc_info); }
void Logger::error(const QString &msg, bool exc_info) { log(LogLevel::ERROR_LEVEL, msg, exc_info); }

void Logger::log(LogLevel level, const QString &msg, bool exc_info)
{
    QString text = msg;
    if (exc_info) {
        const QString trace = Err::get_err_traceback();
        if (!trace.isEmpty())
            text += QStringLiteral("\nTraceback:\n") + trace;
    }
    {
        // The flag is read under its own short lock, so the line can be formatted without holding
        // up other threads. With escaping on, the line breaks of an appended traceback are escaped
        // too, and the entry stays on one line.
        QMutexLocker lock(&_mutex);
        if (_escape)
            text = escaped(text);
    }
    // This form of arg() fills all the places in one pass, so a "%1" inside the message is left as
    // it is.
    const QString line = QStringLiteral("%1 %2 [%3] %4\n")
                             .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                                  QString::fromLatin1(level_name(level)),
                                  QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16),
                                  text);
    Listener listener;
    {
        QMutexLocker lock(&_mutex);
        if (static_cast<int>(level) < static_cast<int>(_level))
            return;
        const QByteArray bytes = line.toUtf8();
        // The file takes every entry that passes the level, but standard error shows those below
        // WARNING only when CoreDef::DEBUG is set.
        if (_stderr_enabled && (level >= LogLevel::WARNING || CoreDef::DEBUG)) {
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
            std::fflush(stderr);
        }
        if (!_path.isEmpty() && !_file_failed) {
            if (!_file) {
                // Opening for append creates the file but not its folder.
                QDir().mkpath(QFileInfo(_path).absolutePath());
                _file = std::make_unique<QFile>(_path);
                if (!_file->open(QIODevice::Append | QIODevice::Text)) {
                    // Remembering the failure keeps later entries from retrying the open and
                    // repeating this message. Setting a different path or a descriptor clears it.
                    _file_failed = true;
                    _file.reset();
                    std::fprintf(stderr, "Could not open the log file %s\n", qPrintable(_path));
                }
            }
            if (_file) {
                _file->write(bytes);
                _file->flush();
            }
        }
        // The listener is copied and called after unlocking. The mutex is not recursive, so a
        // listener that used the logger would otherwise deadlock.
        listener = _listener;
    }
    if (listener)
        listener(level, text);
}

void Logger::set_log_path(const QString &path)
{
    QMutexLocker lock(&_mutex);
    // Setting the same path again keeps the open file, and also a remembered failure.
    if (path == _path)
        return;
    _path = path;
    // This closes the old file; the next entry opens the new one.
    _file.reset();
    _file_failed = false;
}

void Logger::set_log_fd(int fd, const QString &path)
{
    QMutexLocker lock(&_mutex);
    _path = path;
    _file = std::make_unique<QFile>();
    _file_failed = false;
    if (!_file->open(fd, QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        _file.reset();
        _file_failed = true;
    }
}

void Logger::set_escape_control_chars(bool escape)
{
    QMutexLocker lock(&_mutex);
    _escape = escape;
}

// Backslashes are doubled so that a typed "\n" stays distinct from an escaped line break. Other
// control characters become hexadecimal with at least two digits: 0x1b gives "\x1b", and the line
// separator 0x2028 gives "\x2028".
QString Logger::escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString Logger::log_path() const
{
    QMutexLocker lock(&_mutex);
    return _path;
}

void Logger::set_level(LogLevel level)
{
    QMutexLocker lock(&_mutex);
    _level = level;
}

void Logger::set_stderr_enabled(bool enabled)
{
    QMutexLocker lock(&_mutex);
    _stderr_enabled = enabled;
}

void Logger::set_listener(Listener listener)
{
    QMutexLocker lock(&_mutex);
    _listener = std::move(listener);
}

QString LogManager::default_log_path()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With an empty base the path would start at the root of the file system.
    if (base.isEmpty())
        base = QDir::homePath();
    return base + QStringLiteral("/vantrel/logs/vantrel.log");
}

}  // namespace vantrelcore
