// The application log viewer: the end of the log file in a dialog, and saving what it shows.
#include "mainframe/main_win.h"
#include "prepdialogs/activity_log_dialog.h"

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "vantrelcore/core_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/io/save_file_util.h"
#include "vantrelcore/util.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vantrel {

using vantrelcore::VTLError;

namespace {

// The log text in the activity log dialog; true when the user closed it with Save.
bool show_log_dialog(QWidget *parent, runtimecontext::AppState *runtimecontext, const QString &activity_log,
                     const QString &title)
{
    ActivityLogDialog dialog(parent, runtimecontext, activity_log, title);
    dialog.exec();
    return dialog.save_clicked;
}

// The number of characters of decoded text: a character outside the basic plane is two UTF-16
// units but one character, and the limit counts characters.
qint64 char_count(const QString &text)
{
    qint64 n = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

// The last `n` characters of `text`, never starting inside a surrogate pair.
QString last_chars(const QString &text, qint64 n)
{
    qsizetype start = text.size();
    for (qint64 taken = 0; start > 0 && taken < n; ++taken) {
        --start;
        if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
            --start;
    }
    return text.mid(start);
}

// Text read with line-end translation: CR LF and a carriage return alone each become one line
// feed, as file_char_count counts them.
void normalise_line_ends(QString &text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The length in bytes of an unfinished UTF-8 sequence at the end of `bytes`, which the next
// block completes; 0 when the block ends on a character boundary.
qsizetype unfinished_sequence(const QByteArray &bytes)
{
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto b = static_cast<unsigned char>(bytes.at(bytes.size() - back));
        if ((b & 0xC0) == 0x80)
            continue;
        const qsizetype needed = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        return needed > back ? back : 0;
    }
    return 0;
}

// The characters of the whole file as it reads as text, decoded a block at a time. The count
// follows the decoder rather than the bytes: a byte that is not valid text reads as one
// replacement character, so a damaged log is measured as it would be shown, and one past the
// limit is always cut. A CR LF pair and a carriage return alone each read as one line end.
qint64 file_char_count(QFile &file)
{
    if (!file.seek(0))
        return file.size();
    qint64 n = 0;
    bool after_cr = false;
    QByteArray pending;
    while (!file.atEnd()) {
        const QByteArray block = file.read(1 << 20);
        if (block.isEmpty())
            break;
        pending += block;
        const qsizetype keep = file.atEnd() ? 0 : unfinished_sequence(pending);
        const QString text = QString::fromUtf8(pending.constData(), pending.size() - keep);
        pending = pending.right(keep);
        for (const QChar c : text) {
            if (!c.isLowSurrogate() && !(after_cr && c == QLatin1Char('\n')))
                ++n;
            after_cr = c == QLatin1Char('\r');
        }
    }
    if (!pending.isEmpty())
        n += char_count(QString::fromUtf8(pending));
    return n;
}

}  // namespace

QString MainWin::read_app_log_for_view(const QString &log_path, int max_chars)
{
    QFile file(log_path);
    if (!file.open(QIODevice::ReadOnly))
        throw VTLError(QStringLiteral("Could not read the application log ") + log_path + QStringLiteral(": ") +
                       file.errorString());
    const qint64 size = file.size();
    // A character takes at most four bytes, so this tail holds at least max_chars of them, also
    // when it starts with up to three bytes of a character cut in two.
    const qint64 tail_bytes = static_cast<qint64>(max_chars) * 4 + 3;
    // The log is decoded as UTF-8, the encoding our logger writes it in, rather than in the
    // system's code page: on a desktop whose code page is not UTF-8 that would garble every
    // character outside ASCII. Bytes that are not valid text show as replacement characters
    // rather than making the whole log unviewable. A long log is not read whole for a view of its last part: only
    // its tail is decoded, and the header's size of the whole file is counted from its bytes.
    QString text;
    qint64 total_chars = 0;
    if (size <= tail_bytes) {
        text = QString::fromUtf8(file.readAll());
        normalise_line_ends(text);
        total_chars = char_count(text);
    } else {
        if (!file.seek(size - tail_bytes))
            throw VTLError(QStringLiteral("Could not read the application log ") + log_path);
        const QByteArray bytes = file.read(tail_bytes);
        // The cut may fall inside a character: its continuation bytes are dropped.
        qsizetype start = 0;
        while (start < bytes.size() && start < 3 && (static_cast<unsigned char>(bytes.at(start)) & 0xC0) == 0x80)
            ++start;
        text = QString::fromUtf8(bytes.constData() + start, bytes.size() - start);
        normalise_line_ends(text);
        total_chars = file_char_count(file);
    }
    if (total_chars <= max_chars)
        return text;
    return QStringLiteral("Truncated top of log, displaying bottom ") +
           QString::number(static_cast<qint64>(max_chars / 1024.0)) +
           QStringLiteral(" KBytes only.\nYou can view entire log file (") +
           QString::number(static_cast<qint64>(static_cast<double>(total_chars) / 1024.0)) +
           QStringLiteral(" KBytes) located in ") + log_path + QStringLiteral("\n\n... ") + last_chars(text, max_chars);
}

void MainWin::_on_app_log()
{
    const QString log_path = core_conf->log_path;
    // No log file (the log folder could not be made, or nothing was logged yet) is no error.
    if (!QFileInfo(log_path).isFile()) {
        MsgBox alertbox(this);
        alertbox.information(QStringLiteral("There is no application log file yet: ") + log_path);
        return;
    }
    const QString logs = read_app_log_for_view(log_path, AppDef::APP_LOG_TO_VIEW_MAX_BYTES);
    const QString title = QStringLiteral("Vantrel AI Application Log");
    const bool save_clicked = main_win_hooks().show_activity_log
                                  ? main_win_hooks().show_activity_log(this, runtimecontext, logs, title)
                                  : show_log_dialog(this, runtimecontext, logs, title);
    if (!save_clicked)
        return;
    logger.debug(QStringLiteral("Save Clicked"));
    QString path = Prompt::getSaveFileName(nullptr, QString(), QString(), QStringLiteral("Log File (*.log)"));
    if (path.isEmpty())
        return;
    // The saved file is handed to the desktop: it must be a log file.
    if (!path.endsWith(QStringLiteral(".log"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".log");
        // The file dialog asked about replacing the name it was given, not this one: a log
        // already saved under the longer name is not replaced without asking.
        MsgBox alertbox(this);
        if (!may_replace_file(alertbox, path))
            return;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text) || out.write(logs.toUtf8()) < 0 || !vantrelcore::SaveFileUtil::commit(out))
        throw VTLError(QStringLiteral("Could not save the application log to ") + path + QStringLiteral(": ") +
                       out.errorString());
    try {
        vantrelcore::OSHelper::open_file(path);
        MsgBox alertbox;
        alertbox.information(QStringLiteral("App logs saved to : ") + path + QStringLiteral("\n\nOpening file."));
    } catch (...) {
        // Opening the saved file is a courtesy; the file is saved.
    }
}

}  // namespace vantrel
