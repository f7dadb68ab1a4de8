// A palette change while the application runs: the mode is detected again on the change
// thread and, when it changed, the flags, the icons and the theme follow.
#include "main_win_fixture.h"

#include "glyphstore/icon_manager.h"
#include "mainframe/dark_mode_change_thread.h"

#include <QEvent>
#include <QSignalSpy>
#include <QTest>

using namespace vantrel;
using namespace vantrel::test;

class TestDarkMode : public QObject {
    Q_OBJECT
    BoxAnswers boxes;

    // Waits for a detection that is running (the window may have seen a palette change of
    // its own while it was built).
    static void settle(MainWin &window)
    {
        if (window.dark_mode_change_thread && window.dark_mode_change_thread->isRunning()) {
            QSignalSpy finished(window.dark_mode_change_thread, &QThread::finished);
            QVERIFY(finished.wait(5000));
        }
        QCoreApplication::processEvents();
    }

    // Sends one palette change and waits for the detection it starts.
    static void palette_change(MainWin &window)
    {
        settle(window);
        QEvent change(QEvent::PaletteChange);
        QCoreApplication::sendEvent(&window, &change);
        QVERIFY(window.dark_mode_change_thread);
        if (window.dark_mode_change_thread->isRunning()) {
            QSignalSpy finished(window.dark_mode_change_thread, &QThread::finished);
            QVERIFY(finished.wait(5000));
        }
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

    void other_change_events_start_nothing()
    {
        RecordingStarter starter;
        auto window = make_main_win(&starter, nullptr, false);
        settle(*window);
        delete window->dark_mode_change_thread;
        window->dark_mode_change_thread = nullptr;
        QEvent change(QEvent::FontChange);
        QCoreApplication::sendEvent(window.get(), &change);
        QVERIFY(!window->dark_mode_change_thread);
    }
};

QTEST_MAIN(TestDarkMode)
#include "tst_dark_mode.moc"
