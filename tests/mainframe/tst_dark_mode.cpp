// A palette change while the application runs: the mode is detected again on the change
// thread and, when it changed, the flags, the icons and the theme follow.
#include "main_win_fixture.h"

#include "glyphstore/icon_manager.h"
#include "mainframe/dark_mode_change_thread.h"
#include "runtimecontext/app_state.h"

#include "support/job_ended.h"
#include "support/log_capture.h"
#include "support/stream_capture.h"
#include "vantrelcore/core_def.h"

#include <QEvent>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>
#include <unistd.h>
#include <QSignalSpy>
#include <QTest>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A desktop whose dark palette cannot be applied.
class FailingThemeStarter : public RecordingStarter {
public:
    void set_dark_theme() override { throw vantrelcore::VTLError(QStringLiteral("no dark palette")); }
};

// A detection that waits at a gate while `block` is set.
class GatedStarter : public RecordingStarter {
public:
    std::atomic<bool> block{false};
    mutable QSemaphore entered;
    mutable QSemaphore gate;
    bool detect_dark_mode() const override
    {
        if (block) {
            entered.release();
            gate.acquire();
        }
        return RecordingStarter::detect_dark_mode();
    }
};

// A desktop whose mode cannot be read at all: the detection raises.
class RaisingDetectionStarter : public RecordingStarter {
public:
    bool detect_dark_mode() const override
    {
        ++detections;
        throw vantrelcore::VTLError(QStringLiteral("desktop unreadable"));
    }
};

// Records on which thread the detection and the theme run, and what the switch had done by
// the time the theme came.
class ThreadRecordingStarter : public RecordingStarter {
public:
    mutable std::atomic<QThread *> detect_thread{nullptr};
    MainWin *window = nullptr;
    QThread *theme_thread = nullptr;
    bool window_dark_at_theme = false;
    bool state_dark_at_theme = false;
    bool icons_dark_at_theme = false;
    qint64 icon_key_at_theme = 0;

    bool detect_dark_mode() const override
    {
        detect_thread = QThread::currentThread();
        return RecordingStarter::detect_dark_mode();
    }
    void set_dark_theme() override
    {
        record();
        RecordingStarter::set_dark_theme();
    }
    void set_light_theme() override
    {
        record();
        RecordingStarter::set_light_theme();
    }

private:
    void record()
    {
        theme_thread = QThread::currentThread();
        window_dark_at_theme = window->is_dark_mode;
        state_dark_at_theme = window->runtimecontext->is_dark_mode;
        icons_dark_at_theme = icons_glbl.is_dark_mode;
        icon_key_at_theme = icons_glbl.copy_icon().cacheKey();
    }
};

// Records the change events that reach a widget after the widget's own handler.
class ChangeRecorder : public QObject {
public:
    QList<QEvent::Type> types;
    bool eventFilter(QObject *, QEvent *event) override
    {
        types << event->type();
        return false;
    }
};

}  // namespace

class TestDarkMode : public QObject {
    Q_OBJECT
    BoxAnswers boxes;

    // Waits for a detection that is running (the window may have seen a palette change of
    // its own while it was built).
    static void settle(MainWin &window)
    {
        // Waits on the thread's state, not on its finished signal: the thread may end between
        // a look at its state and the connection of a spy. It stops counting as running before
        // it emits finished, so only an ended job has queued the switch that processEvents runs.
        if (window.dark_mode_change_thread)
            QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(window.dark_mode_change_thread), 30000);
        QCoreApplication::processEvents();
    }

    // Sends one palette change and waits for the detection it starts.
    static void palette_change(MainWin &window)
    {
        settle(window);
        QEvent change(QEvent::PaletteChange);
        QCoreApplication::sendEvent(&window, &change);
        QVERIFY(window.dark_mode_change_thread);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(window.dark_mode_change_thread), 30000);
        // The switch is applied on the GUI thread right after the thread finished.
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        Prompt::set_test_mode(true);
        boxes.install();
    }
    void cleanupTestCase()
    {
        BoxAnswers::uninstall();
        Prompt::set_test_mode(false);
    }

    // The window takes the mode it is built in, and the shared icons follow before anything is
    // built from them: the column-type icon shows the image of that mode.
    void window_built_in_its_mode_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void window_built_in_its_mode()
    {
        QFETCH(bool, dark);
        const auto image_of = [](const QIcon &icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
        const QImage light_image = image_of(QIcon(QStringLiteral(":/rc/img/mini/abc.png")));
        const QImage dark_image = image_of(QIcon(QStringLiteral(":/rc/img/mini/abc_dark.png")));
        QVERIFY(!light_image.isNull() && !dark_image.isNull());
        QVERIFY(light_image != dark_image);
        // The icons stand in the other mode before the window is built.
        icons_glbl.is_dark_mode = !dark;
        icons_glbl.reset_icons();
        QCOMPARE(image_of(icons_glbl.txt_icon), dark ? light_image : dark_image);

        RecordingStarter starter;
        auto window = make_main_win(&starter, nullptr, dark);
        QCOMPARE(window->is_dark_mode, dark);
        // Dialogs and tabs read the mode from the application state, which starts in it too.
        QCOMPARE(window->runtimecontext->is_dark_mode, dark);
        QCOMPARE(window->icons, &icons_glbl);
        QCOMPARE(icons_glbl.is_dark_mode, dark);
        QCOMPARE(image_of(icons_glbl.txt_icon), dark ? dark_image : light_image);
        settle(*window);
    }

    void change_to_dark_and_back()
    {
        RecordingStarter starter;
        auto window = make_main_win(&starter, nullptr, false);
        settle(*window);
        QVERIFY(!icons_glbl.is_dark_mode);
        const qint64 light_icon = icons_glbl.copy_icon().cacheKey();

        starter.desktop_dark = true;
        palette_change(*window);
        QTRY_COMPARE(starter.dark_themes, 1);
        QVERIFY(window->is_dark_mode);
        QVERIFY(window->runtimecontext->is_dark_mode);
        QVERIFY(icons_glbl.is_dark_mode);
        // The icons were reset: the next read builds a new icon.
        QVERIFY(icons_glbl.copy_icon().cacheKey() != light_icon);
        QCOMPARE(starter.light_themes, 0);

        starter.desktop_dark = false;
        palette_change(*window);
        QTRY_COMPARE(starter.light_themes, 1);
        QVERIFY(!window->is_dark_mode);
        QVERIFY(!window->runtimecontext->is_dark_mode);
        QVERIFY(!icons_glbl.is_dark_mode);
    }

    void unchanged_mode_switches_nothing()
    {
        RecordingStarter starter;
        auto window = make_main_win(&starter, nullptr, false);
        settle(*window);
        const int before = starter.detections;
        const qint64 icon = icons_glbl.copy_icon().cacheKey();
        palette_change(*window);
        QTRY_VERIFY(starter.detections > before);
        QCOMPARE(starter.dark_themes + starter.light_themes, 0);
        QCOMPARE(icons_glbl.copy_icon().cacheKey(), icon);
        QVERIFY(!window->is_dark_mode);
    }

    // Only the detection runs on the change thread: the flags, the icon reset and the theme
    // are applied on the GUI thread, in that order, after it returned.
    void switch_takes_effect_on_the_gui_thread_data()
    {
        QTest::addColumn<bool>("to_dark");
        QTest::newRow("light to dark") << true;
        QTest::newRow("dark to light") << false;
    }
    void switch_takes_effect_on_the_gui_thread()
    {
        QFETCH(bool, to_dark);
        ThreadRecordingStarter starter;
        auto window = make_main_win(&starter, nullptr, !to_dark);
        settle(*window);
        starter.window = window.get();
        starter.detect_thread = nullptr;
        const qint64 icon_before = icons_glbl.copy_icon().cacheKey();
        starter.desktop_dark = to_dark;
        palette_change(*window);
        QTRY_COMPARE(to_dark ? starter.dark_themes : starter.light_themes, 1);
        QVERIFY(starter.detect_thread.load());
        QCOMPARE(starter.detect_thread.load(), static_cast<QThread *>(window->dark_mode_change_thread));
        QVERIFY(starter.detect_thread.load() != QThread::currentThread());
        QCOMPARE(starter.theme_thread, QThread::currentThread());
        QCOMPARE(starter.window_dark_at_theme, to_dark);
        QCOMPARE(starter.state_dark_at_theme, to_dark);
        QCOMPARE(starter.icons_dark_at_theme, to_dark);
        QVERIFY(starter.icon_key_at_theme != icon_before);
    }

    // A palette change while the window has no application state yet (it is made after the
    // widgets) still switches the window's flag, the icons and the theme.
    void switch_without_application_state()
    {
        RecordingStarter starter;
        auto window = make_main_win(&starter, nullptr, false);
        settle(*window);
        runtimecontext::AppState *state = window->runtimecontext;
        QVERIFY(state && !state->is_dark_mode);
        window->runtimecontext = nullptr;
        const auto restore = qScopeGuard([&window, state] { window->runtimecontext = state; });
        starter.desktop_dark = true;
        palette_change(*window);
        QTRY_COMPARE(starter.dark_themes, 1);
        QVERIFY(window->is_dark_mode);
        QVERIFY(icons_glbl.is_dark_mode);
        QVERIFY(!state->is_dark_mode);
    }

    // Changes that arrive while a detection runs are dropped; a later one starts the same
    // thread object again.
    void burst_of_changes_runs_one_detection()
    {
        GatedStarter starter;
        auto window = make_main_win(&starter, nullptr, false);
        settle(*window);
        starter.block = true;
        const int before = starter.detections;
        QEvent change(QEvent::PaletteChange);
        QCoreApplication::sendEvent(window.get(), &change);
        QVERIFY(starter.entered.tryAcquire(1, 10000));
        QPointer<DarkModeChangeThread> thread = window->dark_mode_change_thread;
        QVERIFY(thread && thread->isRunning());
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendEvent(window.get(), &change);
        starter.gate.release();
        QVERIFY(thread->wait(10000));
        QCoreApplication::processEvents();
        QCOMPARE(int(starter.detections), before + 1);
        QVERIFY(!starter.entered.tryAcquire(1, 0));

        QCoreApplication::sendEvent(window.get(), &change);
        QVERIFY(starter.entered.tryAcquire(1, 10000));
        QCOMPARE(window->dark_mode_change_thread, thread.data());
        starter.block = false;
        starter.gate.release();
        QVERIFY(thread->wait(10000));
        QCoreApplication::processEvents();
        QCOMPARE(int(starter.detections), before + 2);
    }

    // Only with the debug flag: the palette change is logged, the switch printed and a failing
    // theme reported on standard error. The detected mode is kept either way.
    void debug_reports_only_with_the_flag_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::newRow("debug flag clear") << false;
        QTest::newRow("debug flag set") << true;
    }
    void debug_reports_only_with_the_flag()
    {
        QFETCH(bool, debug);
        FailingThemeStarter starter;
        auto window = make_main_win(&starter, nullptr, false);
        settle(*window);
        const bool saved_debug = vantrelcore::CoreDef::DEBUG;
        vantrelcore::CoreDef::DEBUG = debug;
        const auto restore = qScopeGuard([saved_debug] { vantrelcore::CoreDef::DEBUG = saved_debug; });
        QStringList debug_lines;
        QString out;
        QString err;
        {
            testsupport::LogCapture log(debug_lines, vantrelcore::LogLevel::DEBUG_LEVEL);
            testsupport::StreamCapture out_capture(STDOUT_FILENO);
            testsupport::StreamCapture err_capture(STDERR_FILENO);
            starter.desktop_dark = true;
            palette_change(*window);
            out = out_capture.text();
            err = err_capture.text();
        }
        // The steps before the failing theme stay done.
        QVERIFY(window->is_dark_mode);
        QVERIFY(window->runtimecontext->is_dark_mode);
        QVERIFY(icons_glbl.is_dark_mode);
        const QStringList palette_lines =
            debug_lines.filter(QStringLiteral("Palette change (dark/light mode?) detected"));
        QCOMPARE(palette_lines.size(), debug ? 1 : 0);
        QCOMPARE(out.contains(QStringLiteral("Dark mode change detected. prev is dark: False current is dark: True\n")),
                 debug);
        QCOMPARE(err.contains(QStringLiteral("Could not process dark mode change. no dark palette\n")), debug);
        if (!debug) {
            QVERIFY2(!out.contains(QStringLiteral("Dark mode")), qPrintable(out));
            QVERIFY2(!err.contains(QStringLiteral("dark mode")), qPrintable(err));
        }
    }

    // A failure while handling the palette change (here the debug log entry itself fails) is
    // logged at error level only with the debug flag; no detection starts either way.
    void failing_change_handling_is_logged_only_in_debug_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::newRow("debug flag clear") << false;
        QTest::newRow("debug flag set") << true;
    }
    void failing_change_handling_is_logged_only_in_debug()
    {
        QFETCH(bool, debug);
        RecordingStarter starter;
        auto window = make_main_win(&starter, nullptr, false);
        settle(*window);
        delete window->dark_mode_change_thread;
        window->dark_mode_change_thread = nullptr;
        const bool saved_debug = vantrelcore::CoreDef::DEBUG;
        vantrelcore::CoreDef::DEBUG = debug;
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        QStringList errors;
        logger.set_listener([&errors](vantrelcore::LogLevel level, const QString &text) {
            if (level == vantrelcore::LogLevel::DEBUG_LEVEL && text.startsWith(QStringLiteral("Palette change")))
                throw vantrelcore::VTLError(QStringLiteral("log file is full"));
            if (level == vantrelcore::LogLevel::ERROR_LEVEL)
                errors << text;
        });
        const auto restore = qScopeGuard([&logger, saved_debug] {
            logger.set_listener({});
            vantrelcore::CoreDef::DEBUG = saved_debug;
        });
        QEvent change(QEvent::PaletteChange);
        QCoreApplication::sendEvent(window.get(), &change);
        logger.set_listener({});
        if (debug) {
            QCOMPARE(errors.size(), 1);
            QVERIFY(errors.first().startsWith(QStringLiteral("Could not process main window change event")));
            QVERIFY2(errors.first().contains(QStringLiteral("log file is full")), qPrintable(errors.first()));
            // The failure came before the detection was set up.
            QVERIFY(!window->dark_mode_change_thread);
        } else {
            QVERIFY(errors.isEmpty());
            QVERIFY(window->dark_mode_change_thread);
            QVERIFY(window->dark_mode_change_thread->wait(10000));
        }
    }

    // Applying the theme changes the application palette, which notifies the window again: the
    // detection that change starts finds the mode unchanged and switches nothing a second time.
    void theme_palette_change_switches_nothing_again()
    {
        RecordingStarter starter;
        auto window = make_main_win(&starter, nullptr, false);
        settle(*window);
        starter.desktop_dark = true;
        palette_change(*window);
        QTRY_COMPARE(starter.dark_themes, 1);
        const int detections = starter.detections;
        const qint64 dark_icon = icons_glbl.copy_icon().cacheKey();
        palette_change(*window);
        QTRY_COMPARE(int(starter.detections), detections + 1);
        QCOMPARE(starter.dark_themes, 1);
        QCOMPARE(starter.light_themes, 0);
        QCOMPARE(icons_glbl.copy_icon().cacheKey(), dark_icon);
        QVERIFY(window->is_dark_mode);
    }

    // A detection that raises switches nothing; with the debug flag the failure is written to
    // standard error.
    void raising_detection_switches_nothing_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::newRow("debug flag clear") << false;
        QTest::newRow("debug flag set") << true;
    }
    void raising_detection_switches_nothing()
    {
        QFETCH(bool, debug);
        RaisingDetectionStarter starter;
        auto window = make_main_win(&starter, nullptr, false);
        settle(*window);
        const bool saved_debug = vantrelcore::CoreDef::DEBUG;
        vantrelcore::CoreDef::DEBUG = debug;
        const auto restore = qScopeGuard([saved_debug] { vantrelcore::CoreDef::DEBUG = saved_debug; });
        const int before = starter.detections;
        QString err;
        {
            testsupport::StreamCapture err_capture(STDERR_FILENO);
            palette_change(*window);
            err = err_capture.text();
        }
        QCOMPARE(int(starter.detections), before + 1);
        QVERIFY(!window->is_dark_mode);
        QCOMPARE(starter.dark_themes + starter.light_themes, 0);
        QCOMPARE(err.contains(QStringLiteral("Could not process dark mode change. desktop unreadable\n")), debug);
    }

    // Change events still get Qt's own handling: a theme change makes the window restyle
    // itself, which shows as a style change sent to it.
    void change_events_keep_the_widget_handling()
    {
        RecordingStarter starter;
        auto window = make_main_win(&starter, nullptr, false);
        settle(*window);
        ChangeRecorder recorder;
        window->installEventFilter(&recorder);
        QEvent change(QEvent::ThemeChange);
        QCoreApplication::sendEvent(window.get(), &change);
        window->removeEventFilter(&recorder);
        QVERIFY2(recorder.types.contains(QEvent::StyleChange), qPrintable(QString::number(recorder.types.size())));
    }

    // Only a palette change runs a detection: neither the window's own changes nor a theme or
    // style change, which a desktop switch sends as well, starts one.
    void other_change_events_start_nothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("font") << int(QEvent::FontChange);
        QTest::newRow("window state") << int(QEvent::WindowStateChange);
        QTest::newRow("language") << int(QEvent::LanguageChange);
        QTest::newRow("theme") << int(QEvent::ThemeChange);
        QTest::newRow("style") << int(QEvent::StyleChange);
        QTest::newRow("activation") << int(QEvent::ActivationChange);
        QTest::newRow("enabled") << int(QEvent::EnabledChange);
    }
    void other_change_events_start_nothing()
    {
        QFETCH(int, type);
        RecordingStarter starter;
        auto window = make_main_win(&starter, nullptr, false);
        settle(*window);
        delete window->dark_mode_change_thread;
        window->dark_mode_change_thread = nullptr;
        const int before = int(starter.detections);
        QEvent change(static_cast<QEvent::Type>(type));
        QCoreApplication::sendEvent(window.get(), &change);
        QCoreApplication::processEvents();
        QVERIFY(!window->dark_mode_change_thread);
        QCOMPARE(int(starter.detections), before);
    }
};

QTEST_MAIN(TestDarkMode)
#include "tst_dark_mode.moc"
