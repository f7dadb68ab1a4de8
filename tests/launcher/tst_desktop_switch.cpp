// The real starter and the real main window together: while the application is dark, a
// palette change whose detection fails on Windows or macOS counts as a light desktop, so the
// application switches to the light theme and the light icons.
#include <QtTest>

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "glyphstore/icon_manager.h"
#include "launcher/app_starter.h"
#include "mainframe/dark_mode_change_thread.h"
#include "mainframe/main_win.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/os_command.h"

#include <QMessageBox>

using namespace vantrel;

// Runs one scenario per data row: a starter goes dark, a window is built on it, and a palette
// change starts a detection that finds no answer. Console lines, registry and command answers come
// from replaceable static hooks, which init() installs and cleanup() removes around each row.
class TestDesktopSwitch : public QObject {
    Q_OBJECT
    QStringList console;

private Q_SLOTS:
    void initTestCase()
    {
        Prompt::set_test_mode(true);
        // A box that offers No is answered No and any other box Ok, so no box waits for a user.
        MsgBox::set_test_handler([](QMessageBox &box) {
            return box.standardButtons().testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        });
    }
    void init()
    {
        console.clear();
        AppStarter::set_console_sink([this](bool, const QString &line) { console << line; });
        // Neither the registry value nor the defaults command answers.
        vantrelcore::OSCommand::set_registry_reader(
            [](const QString &, const QString &) { return std::optional<QVariant>(); });
        vantrelcore::OSCommand::set_runner([](const QString &, const QStringList &, int) {
            return vantrelcore::CommandResult{false, false, -1, {}, QStringLiteral("not installed")};
        });
    }
    void cleanup()
    {
        AppStarter::set_console_sink({});
        vantrelcore::OSCommand::set_registry_reader({});
        vantrelcore::OSCommand::set_runner({});
        // The style sheet belongs to the application object, not to the starter, so a row that
        // stops at a failed check would otherwise hand its tooltip rule to the next row.
        qApp->setStyleSheet(QString());
    }
    void cleanupTestCase()
    {
        MsgBox::set_test_handler({});
        Prompt::set_test_mode(false);
    }

    void failed_detection_while_dark_switches_to_light_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("message");
        QTest::newRow("Windows") << QStringLiteral("Windows") << QStringLiteral("Could not detect dark mode for Windows. ");
        QTest::newRow("macOS") << QStringLiteral("Darwin") << QStringLiteral("Could not detect dark mode for MacOS. ");
    }
    void failed_detection_while_dark_switches_to_light()
    {
        QFETCH(QString, system);
        QFETCH(QString, message);
        AppStarter starter(qApp);
        starter._detect_os_from(system);
        // Started on a dark desktop.
        starter.set_dark_theme();
        QCOMPARE(qApp->styleSheet(), AppStarter::DARK_TOOLTIP_STYLE_SHEET);
        MainWin window(&starter, true, std::make_shared<QStringList>());
        // The waits below run the event loop, in which this timer could fire and begin the delayed
        // start in the middle of the test.
        window.delayed_start_timer->stop();
        QVERIFY(icons_glbl.is_dark_mode);
        // Leaves only what the detection writes, as the last check reads the first console line.
        console.clear();

        QEvent change(QEvent::PaletteChange);
        QCoreApplication::sendEvent(&window, &change);
        // sendEvent() returns after the window has handled the event, so the thread object must
        // exist by now.
        QVERIFY(window.dark_mode_change_thread);
        // Polling keeps the event loop running while the thread reports back. QThread::wait()
        // handles no events, so it comes only after the flag has changed.
        QTRY_VERIFY(!window.is_dark_mode);
        QVERIFY(window.dark_mode_change_thread->wait(10000));
        QTRY_VERIFY(!window.runtimecontext->is_dark_mode);
        QVERIFY(!icons_glbl.is_dark_mode);
        // The icons were rebuilt from the light images.
        QCOMPARE(icons_glbl.txt_icon.pixmap(16, 16).toImage(),
                 QIcon(QStringLiteral(":/rc/img/mini/abc.png")).pixmap(16, 16).toImage());
        QCOMPARE(QApplication::palette().color(QPalette::Active, QPalette::Window), QColor(236, 236, 236));
        QCOMPARE(qApp->styleSheet(), QString());
        QVERIFY(starter.light_palette.has_value());
        QVERIFY2(!console.isEmpty() && console.first().startsWith(message), qPrintable(console.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestDesktopSwitch)
#include "tst_desktop_switch.moc"
