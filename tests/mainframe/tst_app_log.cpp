// The application log viewer: the shown tail of the log, lenient decoding, and saving.
#include "main_win_fixture.h"
#include "support/log_capture.h"

#include "prepdialogs/activity_log_dialog.h"
#include "vantrelcore/core_conf.h"
#include "vantrelcore/util.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr int MAX = 25600;

QString write_log(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return path;
}

// A log of n ASCII characters whose every character tells its place.
QByteArray ascii_log(qsizetype n)
{
    QByteArray bytes(n, 'x');
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

QString header(int shown_kb, qint64 whole_kb, const QString &path)
{
    return QStringLiteral("Truncated top of log, displaying bottom %1 KBytes only.\nYou can view entire log file "
                          "(%2 KBytes) located in %3\n\n... ")
        .arg(shown_kb)
        .arg(whole_kb)
        .arg(path);
}

}  // namespace

class TestAppLog : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void tail_of_the_log_data()
    {
        QTest::addColumn<qlonglong>("size");
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<qlonglong>("whole_kb");
        QTest::newRow("empty") << 0LL << false << 0LL;
        QTest::newRow("exactly the limit") << qlonglong(MAX) << false << 0LL;
        QTest::newRow("one more") << qlonglong(MAX + 1) << true << 25LL;
        QTest::newRow("26 KiB less one") << qlonglong(26 * 1024 - 1) << true << 25LL;
        QTest::newRow("26 KiB") << qlonglong(26 * 1024) << true << 26LL;
        QTest::newRow("1 MiB") << qlonglong(1024 * 1024) << true << 1024LL;
    }
    void tail_of_the_log()
    {
        QFETCH(qlonglong, size);
        QFETCH(bool, truncated);
        QFETCH(qlonglong, whole_kb);
        const QByteArray content = ascii_log(size);
        const QString path = write_log(dir.filePath(QStringLiteral("app.log")), content);
        const QString shown = MainWin::read_app_log_for_view(path, MAX);
        if (!truncated) {
            QCOMPARE(shown, QString::fromLatin1(content));
            return;
        }
        QCOMPARE(shown, header(25, whole_kb, path) + QString::fromLatin1(content.right(MAX)));
    }

    // The limit and the sizes count characters: one outside the basic plane is one character
    // (two UTF-16 units, four bytes), and a CR LF line end reads as one.
    void characters_are_counted_as_read_data()
    {
        const QByteArray emoji("\xF0\x9F\x98\x80");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<qlonglong>("whole_kb");
        QTest::addColumn<QString>("tail");  // the shown part after the header
        QTest::newRow("exactly the limit outside the basic plane") << emoji.repeated(MAX) << false << 0LL << QString();
        QTest::newRow("one more outside the basic plane")
            << emoji.repeated(MAX + 1) << true << 25LL << QString::fromUtf8(emoji.repeated(MAX));
        // 40000 lines of "ab" and CR LF: 160000 bytes, 120000 characters once read as text.
        QTest::newRow("line ends of a long log") << QByteArray("ab\r\n").repeated(40000) << true << 117LL
                                                 << QStringLiteral("ab\n").repeated(40000).right(MAX);
        // A megabyte of bytes that are no text reads as as many replacement characters: measured
        // as shown, the log is cut like any other.
        QTest::newRow("long log of bytes that are no text")
            << QByteArray(1024 * 1024, '\x80') << true << 1024LL << QString(MAX, QChar::ReplacementCharacter);
        // 586 KiB less one character, with a two-byte character cut by the first megabyte: it is
        // counted once.
        const QByteArray e_acute("\xc3\xa9");
        QTest::newRow("character across a megabyte")
            << QByteArray("a") + e_acute.repeated(586 * 1024 - 2) << true << 585LL
            << QString::fromUtf8(e_acute.repeated(MAX));
    }
    void characters_are_counted_as_read()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, truncated);
        QFETCH(qlonglong, whole_kb);
        QFETCH(QString, tail);
        const QString path = write_log(dir.filePath(QStringLiteral("wide.log")), content);
        const QString shown = MainWin::read_app_log_for_view(path, MAX);
        if (!truncated) {
            QCOMPARE(shown, QString::fromUtf8(content));
            return;
        }
        QCOMPARE(shown, header(25, whole_kb, path) + tail);
    }

    // Every line end reads as one line feed: CR LF and a carriage return alone alike, in a
    // short log and in the shown tail of a long one.
    void line_ends_read_as_line_feeds()
    {
        const QString short_path = write_log(dir.filePath(QStringLiteral("ends.log")), "one\rtwo\r\nthree\n");
        QCOMPARE(MainWin::read_app_log_for_view(short_path, MAX), QStringLiteral("one\ntwo\nthree\n"));
        const QString long_path = write_log(dir.filePath(QStringLiteral("long_ends.log")), QByteArray("ab\r").repeated(MAX));
        const QString shown = MainWin::read_app_log_for_view(long_path, MAX);
        QVERIFY(shown.startsWith(QStringLiteral("Truncated top of log")));
        QVERIFY(!shown.contains(QLatin1Char('\r')));
        QVERIFY(shown.endsWith(QStringLiteral("ab\nab\n")));
    }

    void undecodable_bytes_are_replaced()
    {
        QByteArray content = "start \xff\xfe broken\n";
        content += QByteArray("\xc3\xa9t\xc3\xa9 ").repeated(20000);  // "été " in UTF-8, beyond the limit
        content += "end!\n";  // the tail then starts inside a character
        const QString path = write_log(dir.filePath(QStringLiteral("mixed.log")), content);
        const QString shown = MainWin::read_app_log_for_view(path, MAX);
        QVERIFY(shown.startsWith(QStringLiteral("Truncated top of log")));
        QVERIFY(shown.endsWith(QStringLiteral("été end!\n")));
        // No half character where the tail was cut.
        QVERIFY(!shown.contains(QChar::ReplacementCharacter));
        const QString small = MainWin::read_app_log_for_view(
            write_log(dir.filePath(QStringLiteral("small.log")), "ok \xff\n"), MAX);
        QCOMPARE(small, QStringLiteral("ok ") + QChar(QChar::ReplacementCharacter) + QStringLiteral("\n"));
    }

    void missing_log_raises()
    {
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError,
                                 MainWin::read_app_log_for_view(dir.filePath(QStringLiteral("none.log")), MAX));
    }

    // Without a log file (say the home folder could not be made) the viewer says so, and
    // nothing is raised out of the menu command.
    void viewer_without_a_log_file_says_so()
    {
        const QString log_path = dir.filePath(QStringLiteral("never_written/vantrel.log"));
        const QString old_conf_path = vantrelcore::core_conf_glbl.log_path;
        vantrelcore::core_conf_glbl.log_path = log_path;
        RecordingStarter starter;
        BoxAnswers boxes;
        boxes.install();
        bool viewer_opened = false;
        set_main_win_hooks({.show_activity_log = [&](QWidget *, runtimecontext::AppState *, const QString &,
                                                     const QString &) {
            viewer_opened = true;
            return false;
        }});
        {
            auto window = make_main_win(&starter);
            window->action_app_log_menu->trigger();
        }
        set_main_win_hooks({});
        BoxAnswers::uninstall();
        vantrelcore::core_conf_glbl.log_path = old_conf_path;
        QVERIFY(!viewer_opened);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("There is no application log file yet: ") + log_path);
    }

    void viewer_shows_and_saves_data()
    {
        QTest::addColumn<bool>("save_clicked");
        QTest::addColumn<QString>("chosen");  // empty: the file dialog is cancelled
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("system_opens");  // whether the desktop opens the saved file
        QTest::addColumn<bool>("long_log");  // a log past the limit, shown cut with its header
        QTest::addColumn<bool>("existing");  // a file is already at the written path
        // The answer to the question whether to replace it; NoButton: no question is expected.
        QTest::addColumn<QMessageBox::StandardButton>("replace");
        const auto none = QMessageBox::NoButton;
        QTest::newRow("OK") << false << "" << "" << true << false << false << none;
        QTest::newRow("save, cancel") << true << "" << "" << true << false << false << none;
        // The file dialog asked about the name it was given: no second question.
        QTest::newRow("save over an existing file") << true << "saved.log" << "saved.log" << true << false << true << none;
        QTest::newRow("save without suffix") << true << "saved_plain" << "saved_plain.log" << true << false << false << none;
        // The suffix names another file than the dialog asked about: it is replaced only when the
        // user agrees.
        QTest::newRow("without suffix over a saved log, replace")
            << true << "again" << "again.log" << true << false << true << QMessageBox::Yes;
        QTest::newRow("without suffix over a saved log, keep")
            << true << "kept" << "kept.log" << true << false << true << QMessageBox::No;
        // Saved all the same; no error and no confirmation.
        QTest::newRow("save, the desktop cannot open it")
            << true << "unopened.log" << "unopened.log" << false << false << false << none;
        // What is saved is what was shown: the header and the tail, not the whole log.
        QTest::newRow("save a cut log") << true << "cut.log" << "cut.log" << true << true << false << none;
    }
    void viewer_shows_and_saves()
    {
        QFETCH(bool, save_clicked);
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(bool, system_opens);
        QFETCH(bool, long_log);
        QFETCH(bool, existing);
        QFETCH(QMessageBox::StandardButton, replace);
        vantrelcore::Logger &logger = vantrelcore::log_manager_glbl.get_logger();
        const QString old_path = logger.log_path();
        const QString log_path = dir.filePath(QStringLiteral("viewer.log"));
        QFile::remove(log_path);
        if (long_log)
            QVERIFY(!write_log(log_path, ascii_log(MAX + 2048) + "\n").isEmpty());
        logger.set_log_path(log_path);
        vantrelcore::core_conf_glbl.log_path = log_path;
        logger.info(QStringLiteral("line for the viewer"));

        RecordingStarter starter;
        BoxAnswers boxes;
        boxes.install();
        Prompt::set_test_mode(true);
        QStringList opened;
        vantrelcore::OSHelper::set_launcher([&opened, system_opens](const QUrl &url) {
            opened << url.toLocalFile();
            return system_opens;
        });
        QString shown_text;
        QString shown_title;
        set_main_win_hooks({.show_activity_log = [&](QWidget *, runtimecontext::AppState *, const QString &text,
                                                     const QString &title) {
            shown_text = text;
            shown_title = title;
            return save_clicked;
        }});
        const QByteArray older = QByteArray("a log saved earlier\n");
        if (!written.isEmpty())
            QFile::remove(dir.filePath(written));
        if (existing) {
            QFile old(dir.filePath(written));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(older);
        }
        QString question;
        boxes.answer = [&question, replace](QMessageBox &box) {
            if (!box.standardButtons().testFlag(QMessageBox::No))
                return QMessageBox::Ok;
            question = box.windowTitle() + QLatin1Char('|') + box.text();
            return replace == QMessageBox::NoButton ? QMessageBox::No : replace;
        };
        QStringList debug_lines;
        QList<vantrelcore::LogLevel> save_clicked_levels;
        qsizetype asked_before = 0;
        std::optional<Prompt::Request> file_request;
        {
            auto window = make_main_win(&starter);
            if (!chosen.isEmpty())
                Prompt::queue_answer({.value = dir.filePath(chosen)});
            else
                Prompt::queue_answer({.accepted = false});
            asked_before = Prompt::requests().size();
            testsupport::LogCapture log(debug_lines, vantrelcore::LogLevel::DEBUG_LEVEL);
            window->action_app_log_menu->trigger();
            for (qsizetype i = 0; i < debug_lines.size() && i < log.levels.size(); ++i)
                if (debug_lines.at(i).contains(QStringLiteral("Save Clicked")))
                    save_clicked_levels << log.levels.at(i);
            if (Prompt::requests().size() > asked_before)
                file_request = Prompt::requests().last();
        }
        // Only Save asks for a file: a save dialog, with the one log filter and no parent, title,
        // folder or name.
        QCOMPARE(debug_lines.filter(QStringLiteral("Save Clicked")).size(), save_clicked ? 1 : 0);
        QCOMPARE(save_clicked_levels, save_clicked ? QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL}
                                                   : QList<vantrelcore::LogLevel>{});
        QCOMPARE(file_request.has_value(), save_clicked);
        if (file_request) {
            QCOMPARE(file_request->kind, Prompt::Kind::SaveFileName);
            QCOMPARE(file_request->title, QString());
            QCOMPARE(file_request->filter, QStringLiteral("Log File (*.log)"));
            QCOMPARE(file_request->parent, nullptr);
            QCOMPARE(file_request->dir, QString());
        }
        set_main_win_hooks({});
        vantrelcore::OSHelper::set_launcher({});
        Prompt::set_test_mode(false);
        BoxAnswers::uninstall();
        logger.set_log_path(old_path);

        QCOMPARE(shown_title, QStringLiteral("Vantrel AI Application Log"));
        QVERIFY(shown_text.contains(QStringLiteral("line for the viewer")));
        QCOMPARE(shown_text.startsWith(QStringLiteral("Truncated top of log, displaying bottom 25 KBytes only.\n")),
                 long_log);
        boxes.answer = nullptr;
        QCOMPARE(question, replace == QMessageBox::NoButton
                               ? QString()
                               : QStringLiteral("Replace file?|") + dir.filePath(written)
                                     + QStringLiteral(" already exists.\n\nWould you like to replace it?"));
        if (replace != QMessageBox::NoButton)
            boxes.seen.removeFirst();
        if (written.isEmpty() || replace == QMessageBox::No) {
            QVERIFY(opened.isEmpty());
            QVERIFY(boxes.seen.isEmpty());
            if (!written.isEmpty()) {
                QFile kept(dir.filePath(written));
                QVERIFY(kept.open(QIODevice::ReadOnly));
                QCOMPARE(kept.readAll(), older);
            }
            return;
        }
        QFile saved(dir.filePath(written));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()), shown_text);
        QCOMPARE(opened, QStringList{dir.filePath(written)});
        if (!system_opens) {
            QVERIFY(boxes.seen.isEmpty());
            return;
        }
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text,
                 QStringLiteral("App logs saved to : ") + dir.filePath(written) + QStringLiteral("\n\nOpening file."));
        QCOMPARE(boxes.seen.first().parent, nullptr);
    }

    // The real viewer from the Help menu: over the window, with its application state, showing
    // the log; Save writes what was shown, not what the user typed into the viewer since.
    void real_viewer_from_the_menu_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("save");
        QTest::newRow("empty log, OK") << QByteArray() << false;
        QTest::newRow("edited, then Save") << QByteArray("first line\nsecond line\n") << true;
    }
    void real_viewer_from_the_menu()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, save);
        const QString log_path = write_log(dir.filePath(QStringLiteral("real_viewer.log")), content);
        QVERIFY(!log_path.isEmpty());
        const QString old_conf_path = vantrelcore::core_conf_glbl.log_path;
        vantrelcore::core_conf_glbl.log_path = log_path;
        const QString target = dir.filePath(QStringLiteral("real_viewer_saved.log"));
        QFile::remove(target);

        RecordingStarter starter;
        BoxAnswers boxes;
        boxes.install();
        Prompt::set_test_mode(true);
        set_main_win_hooks({});
        auto window = make_main_win(&starter);
        if (save)
            Prompt::queue_answer({.value = target});
        const qsizetype asked_before = Prompt::requests().size();

        bool seen = false;
        QWidget *parent = nullptr;
        runtimecontext::AppState *state = nullptr;
        QString title;
        QString text;
        bool done = false;
        // Looks for the viewer each time the event loop turns, until it has been answered.
        std::function<void()> answer_viewer = [&] {
            if (done)
                return;
            ActivityLogDialog *viewer = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *dialog = dynamic_cast<ActivityLogDialog *>(widget); dialog && dialog->isVisible())
                    viewer = dialog;
            }
            if (!viewer) {
                QTimer::singleShot(0, answer_viewer);
                return;
            }
            done = seen = true;
            parent = viewer->parentWidget();
            state = viewer->runtimecontext;
            title = viewer->windowTitle();
            text = viewer->ui.activityLogsTextEdit->toPlainText();
            QTest::keyClicks(viewer->ui.activityLogsTextEdit, QStringLiteral("typed by the user"));
            QTest::mouseClick(viewer->ui.buttonBox->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Ok),
                              Qt::LeftButton);
        };
        QTimer::singleShot(0, answer_viewer);
        window->action_app_log_menu->trigger();
        done = true;
        const bool asked_for_file = Prompt::requests().size() > asked_before;
        const bool parent_is_window = parent == window.get();
        const bool state_is_windows = state == window->runtimecontext;
        window.reset();
        Prompt::set_test_mode(false);
        BoxAnswers::uninstall();
        vantrelcore::core_conf_glbl.log_path = old_conf_path;

        QVERIFY(seen);
        QVERIFY(parent_is_window);
        QVERIFY(state_is_windows);
        QCOMPARE(title, QStringLiteral("Vantrel AI Application Log"));
        QCOMPARE(text, QString::fromUtf8(content));
        QCOMPARE(asked_for_file, save);
        if (!save) {
            QVERIFY(!QFileInfo::exists(target));
            return;
        }
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), content);
    }

    // A save target that cannot be written is a failure of the command: it goes to the
    // exception hook, and nothing is handed to the desktop or confirmed as saved.
    void unwritable_target_reaches_the_exception_hook()
    {
        const QString log_path = write_log(dir.filePath(QStringLiteral("hook.log")), "one line\n");
        const QString old_conf_path = vantrelcore::core_conf_glbl.log_path;
        vantrelcore::core_conf_glbl.log_path = log_path;
        const QString target = dir.filePath(QStringLiteral("no_such_folder/saved.log"));

        RecordingStarter starter;
        BoxAnswers boxes;
        boxes.install();
        Prompt::set_test_mode(true);
        QStringList reported;
        SignalRegistry::set_exception_hook([&reported](std::exception_ptr error, const QString &origin) {
            try {
                std::rethrow_exception(error);
            } catch (const vantrelcore::VTLError &e) {
                reported << origin + QStringLiteral(": ") + e.message();
            } catch (...) {
                reported << origin + QStringLiteral(": another error");
            }
        });
        set_main_win_hooks({.show_activity_log = [](QWidget *, runtimecontext::AppState *, const QString &,
                                                    const QString &) { return true; }});
        {
            auto window = make_main_win(&starter);
            Prompt::queue_answer({.value = target});
            window->action_app_log_menu->trigger();
        }
        set_main_win_hooks({});
        SignalRegistry::set_exception_hook({});
        Prompt::set_test_mode(false);
        BoxAnswers::uninstall();
        vantrelcore::core_conf_glbl.log_path = old_conf_path;

        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.first().startsWith(QStringLiteral("action_main_app_log_0: Could not save the application log to ")
                                             + target),
                 qPrintable(reported.first()));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(boxes.opened.isEmpty());
        QVERIFY(boxes.seen.isEmpty());
    }
};

QTEST_MAIN(TestAppLog)
#include "tst_app_log.moc"
