// The start-up sequence: style and names, the proxy step and its failure, the theme chosen
// from the desktop, the open-file list handed on as the same list, the window shown with
// its icon, and the event loop that ends when the window closes.
#include <QtTest>

#include "alertbox/msg_box.h"
#include "launcher/app_starter.h"
#include "launcher/vtl_application.h"
#include "support/log_capture.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/memtrace.h"
#include "vantrelcore/os_command.h"

#include <QMessageBox>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QStyle>
#include <QTimer>

using namespace vantrel;

namespace {
class ThemeFailingStarter : public AppStarter {
public:
    using AppStarter::AppStarter;
    void set_dark_theme() override { throw vantrelcore::VTLError(QStringLiteral("no dark palette here")); }
};
}  // namespace

class TestAppStarter : public QObject {
    Q_OBJECT
    struct Made {
        bool is_dark_mode = false;
        std::shared_ptr<QStringList> list;
        bool shown_at_first_event = false;
        QPointer<QMainWindow> window;
    };
    Made made;
    QStringList errors;
    std::optional<testsupport::LogCapture> log;

    void desktop_is(bool dark)
    {
        vantrelcore::OSCommand::set_runner([dark](const QString &, const QStringList &, int) {
            return vantrelcore::CommandResult{true, false, 0, dark ? QByteArray("'Adwaita-dark'") : QByteArray("'Adwaita'"), {}};
        });
    }

private Q_SLOTS:
    void init()
    {
        made = Made{};
        errors.clear();
        AppStarter::set_main_window_factory([this](AppStarter &, bool is_dark_mode, std::shared_ptr<QStringList> list) {
            auto window = std::make_unique<QMainWindow>();
            made.is_dark_mode = is_dark_mode;
            made.list = list;
            made.window = window.get();
            // Closing the only window ends the event loop that start() runs.
            QTimer::singleShot(0, window.get(), [this] {
                made.shown_at_first_event = made.window->isVisible();
                made.window->close();
            });
            return window;
        });
        AppStarter::set_console_sink([](bool, const QString &) {});
        log.emplace(errors, vantrelcore::LogLevel::ERROR_LEVEL);
    }
    void cleanup()
    {
        AppStarter::set_main_window_factory({});
        AppStarter::set_console_sink({});
        vantrelcore::OSCommand::set_runner({});
        vantrelcore::core_conf_glbl.network = vantrelcore::CoreConf::Network();
        log.reset();
        qApp->setStyleSheet(QString());
    }

    void start_runs_to_the_end_of_the_event_loop()
    {
        desktop_is(false);
        vantrelcore::core_conf_glbl.network.proxy_host = QStringLiteral("proxy.local");
        vantrelcore::core_conf_glbl.network.proxy_port = QStringLiteral("3128");
        auto *app = qobject_cast<VTLApplication *>(qApp);
        app->open_file_event_list->append(QStringLiteral("/before.csv"));
        // A palette of the application's own, so that the one kept for the light theme can be
        // told from any other.
        const QPalette saved_palette = QApplication::palette();
        const auto restore_palette = qScopeGuard([saved_palette] { QApplication::setPalette(saved_palette); });
        QPalette own = QApplication::palette();
        own.setColor(QPalette::Window, QColor(12, 34, 56));
        QApplication::setPalette(own);
        AppStarter starter(app);
        // Palettes left from before are dropped when start() begins.
        starter.dark_palette = QPalette(Qt::red);
        starter.start();
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Vantrel AI"));
        QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Vantrel AI"));
        QVERIFY(starter.is_linux);
        QCOMPARE(QNetworkProxy::applicationProxy().hostName(), QStringLiteral("proxy.local"));
        QVERIFY(made.shown_at_first_event);
        QVERIFY(!made.is_dark_mode);
        QVERIFY(starter.light_palette);
        QCOMPARE(starter.light_palette->color(QPalette::Window), QColor(12, 34, 56));
        QVERIFY(!starter.dark_palette);
        QVERIFY(starter.main_window);
        QCOMPARE(starter.main_window.get(), made.window.data());
        QVERIFY(!QApplication::windowIcon().isNull());
        // On this system (Linux) the window icon is the Linux picture, not another system's.
        const QImage shown = QApplication::windowIcon().pixmap(32, 32).toImage();
        QCOMPARE(shown, QIcon(QStringLiteral(":/rc/img/vantrel.png")).pixmap(32, 32).toImage());
        QVERIFY(shown != QIcon(QStringLiteral(":/rc/img/vantrel_app_win.png")).pixmap(32, 32).toImage());
        // The window holds the application's own list: later paths are seen there too.
        QCOMPARE(made.list.get(), app->open_file_event_list.get());
        app->open_file_event_list->append(QStringLiteral("/after.csv"));
        QCOMPARE(made.list->size(), 2);
        QVERIFY(errors.isEmpty());
    }

    // A clean start writes nothing on the console (no memory trace is started as shipped).
    void clean_start_writes_nothing()
    {
        desktop_is(false);
        QStringList console;
        AppStarter::set_console_sink([&console](bool, const QString &line) { console << line; });
        AppStarter starter(qApp);
        starter.start();
        QVERIFY(made.shown_at_first_event);
        QCOMPARE(console, QStringList());
        QVERIFY(!vantrelcore::memtrace::is_tracing());
    }

    // The memory trace step with the switch given: on, it announces itself and leaves the trace
    // running with one frame per block; off, it writes nothing and traces nothing.
    void memory_trace_step_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("expected_console");
        QTest::addColumn<int>("expected_frames");
        QTest::newRow("switch on") << true << QStringList{QStringLiteral("Starting memory trace")} << 1;
        QTest::newRow("switch off") << false << QStringList() << 0;
    }
    void memory_trace_step()
    {
        QFETCH(bool, enabled);
        QFETCH(QStringList, expected_console);
        QFETCH(int, expected_frames);
        auto stop_trace = qScopeGuard([] { vantrelcore::memtrace::stop(); });
        QList<std::pair<bool, QString>> console;
        AppStarter::set_console_sink([&console](bool to_stderr, const QString &line) { console << std::pair(to_stderr, line); });
        AppStarter::_start_memory_trace(enabled);
        QStringList stdout_lines;
        for (const auto &[to_stderr, line] : console) {
            QVERIFY(!to_stderr);
            stdout_lines << line;
        }
        QCOMPARE(stdout_lines, expected_console);
        QCOMPARE(vantrelcore::memtrace::is_tracing(), enabled);
        QCOMPARE(vantrelcore::memtrace::traceback_limit(), expected_frames);
    }

    // The proxy settings are applied also when the user has configured none: a proxy left in
    // place from before is taken away.
    void proxy_settings_applied_without_a_configured_proxy()
    {
        desktop_is(false);
        QVERIFY(vantrelcore::core_conf_glbl.network.proxy_host.isEmpty());
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("stale.local"), 8080));
        const auto restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy()); });
        AppStarter starter(qApp);
        starter.start();
        QVERIFY(made.shown_at_first_event);
        QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
        QVERIFY(errors.isEmpty());
    }

    void window_icon_by_system_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("resource");
        QTest::newRow("macOS") << QStringLiteral("Darwin") << QStringLiteral(":/rc/img/vantrel_app.png");
        QTest::newRow("Linux") << QStringLiteral("Linux") << QStringLiteral(":/rc/img/vantrel.png");
        QTest::newRow("Windows") << QStringLiteral("Windows") << QStringLiteral(":/rc/img/vantrel_app_win.png");
        QTest::newRow("any other system") << QStringLiteral("FreeBSD") << QStringLiteral(":/rc/img/vantrel_app_win.png");
    }
    void window_icon_by_system()
    {
        QFETCH(QString, system);
        QFETCH(QString, resource);
        AppStarter starter(qApp);
        starter._detect_os_from(system);
        QCOMPARE(starter._app_icon_resource(), resource);
        QVERIFY(!QIcon(resource).pixmap(16, 16).isNull());
    }

    void failed_proxy_is_logged_and_start_goes_on()
    {
        desktop_is(true);
        vantrelcore::core_conf_glbl.network.proxy_host = QStringLiteral("proxy.local");
        vantrelcore::core_conf_glbl.network.proxy_port = QStringLiteral("not a port");
        AppStarter starter(qApp);
        starter.light_palette = QPalette(Qt::green);
        starter.start();
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.at(0).startsWith(QStringLiteral("Proxy could not be configured")));
        // The entry carries the failure itself, so the user's log says what was wrong.
        QVERIFY2(errors.at(0).contains(QStringLiteral("The proxy port must be a number from 1 to 65535")),
                 qPrintable(errors.at(0)));
        QVERIFY(made.shown_at_first_event);
        QVERIFY(made.is_dark_mode);
        QVERIFY(starter.dark_palette);
        QVERIFY(!starter.light_palette);
        QCOMPARE(qApp->styleSheet(), AppStarter::DARK_TOOLTIP_STYLE_SHEET);
    }

    // When even the log entry about the proxy fails, one line goes to standard error and the
    // start goes on.
    void unloggable_proxy_failure_goes_to_standard_error()
    {
        desktop_is(false);
        vantrelcore::core_conf_glbl.network.proxy_host = QStringLiteral("proxy.local");
        vantrelcore::core_conf_glbl.network.proxy_port = QStringLiteral("not a port");
        QStringList console;
        AppStarter::set_console_sink([&console](bool to_stderr, const QString &line) {
            console << (to_stderr ? QStringLiteral("err:") : QStringLiteral("out:")) + line;
        });
        log.reset();
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        logger.set_listener([](vantrelcore::LogLevel, const QString &) {
            throw vantrelcore::VTLError(QStringLiteral("log is gone"));
        });
        const auto restore = qScopeGuard([&logger] { logger.set_listener({}); });
        AppStarter starter(qApp);
        starter.start();
        QCOMPARE(console, QStringList({"err:Cannot log error about proxy settings.."}));
        QVERIFY(made.shown_at_first_event);
    }

    // A home folder that cannot be made (here a file has its name): the program still comes
    // up, and says so once in its window rather than only on standard error.
    void home_folder_problem_is_shown_in_the_window()
    {
        desktop_is(false);
        QTemporaryDir fake_home;
        const QByteArray saved_home = qgetenv("HOME");
        qputenv("HOME", fake_home.path().toLocal8Bit());
        const auto restore = qScopeGuard([&saved_home] {
            qputenv("HOME", saved_home);
            MsgBox::set_test_handler({});
        });
        QFile in_the_way(fake_home.filePath(QStringLiteral("vantrel")));
        QVERIFY(in_the_way.open(QIODevice::WriteOnly));
        in_the_way.close();
        QStringList boxes;
        MsgBox::set_test_handler([&](QMessageBox &box) {
            boxes << QStringLiteral("%1|%2").arg(made.window && made.window->isVisible()).arg(box.text());
            return QMessageBox::Ok;
        });
        AppStarter starter(qApp);
        starter.prepare_home_folder();
        starter.start();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("1|Could not prepare the home folder. Could not create the folder ")),
                 qPrintable(boxes.first()));
        QVERIFY(made.shown_at_first_event);
    }

    // A dark palette that cannot be applied: one line on standard output, and the window is
    // still made for a dark desktop.
    void failed_dark_theme_is_printed_and_start_goes_on()
    {
        desktop_is(true);
        QStringList console;
        AppStarter::set_console_sink([&console](bool to_stderr, const QString &line) {
            console << (to_stderr ? QStringLiteral("err:") : QStringLiteral("out:")) + line;
        });
        ThemeFailingStarter starter(qApp);
        starter.start();
        QCOMPARE(console, QStringList({"out:Could not set theme.  no dark palette here"}));
        QVERIFY(made.shown_at_first_event);
        QVERIFY(made.is_dark_mode);
        QVERIFY(!starter.light_palette);
    }

    // An event loop that ends with an error code still ends start() plainly: the code is not
    // passed on and nothing is raised.
    void loop_ending_with_an_error_code_ends_start()
    {
        desktop_is(false);
        AppStarter::set_main_window_factory([this](AppStarter &, bool, std::shared_ptr<QStringList>) {
            auto window = std::make_unique<QMainWindow>();
            made.window = window.get();
            QTimer::singleShot(0, window.get(), [] { QCoreApplication::exit(3); });
            return window;
        });
        // The window stays open after the loop; closing it later must not end another loop.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        const auto restore = qScopeGuard([] { QGuiApplication::setQuitOnLastWindowClosed(true); });
        AppStarter starter(qApp);
        bool returned = false;
        try {
            starter.start();
            returned = true;
        } catch (...) {
        }
        QVERIFY(returned);
        QVERIFY(starter.main_window);
        QVERIFY(starter.main_window->isVisible());
        starter.main_window->close();
    }

    void default_window_stands_in_for_the_main_window()
    {
        desktop_is(false);
        AppStarter::set_main_window_factory({});
        AppStarter starter(qApp);
        QTimer::singleShot(0, qApp, [&starter] {
            QVERIFY(starter.main_window && starter.main_window->isVisible());
            QCOMPARE(starter.main_window->windowTitle(), QStringLiteral("Vantrel AI"));
            starter.main_window->close();
        });
        starter.start();
        QVERIFY(starter.main_window);
    }
};

int main(int argc, char *argv[])
{
    VTLApplication app(argc, argv);
    TestAppStarter test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_app_starter.moc"
