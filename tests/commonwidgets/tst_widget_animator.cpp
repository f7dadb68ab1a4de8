// Temporary highlight styles on widgets and their restoration.
#include <QtTest>

#include "commonwidgets/delay_ui_tool.h"
#include "commonwidgets/vtl_dialog.h"
#include "commonwidgets/widget_animator.h"
#include "runtimecontext/app_state.h"
#include "support/stream_capture.h"
#include "vantrelcore/core_def.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QThread>

#include <QScopeGuard>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

using vantrel::WidgetAnimator;

namespace {

// An event dispatcher whose event processing fails, as a broken platform integration's
// would; everything else it is asked does nothing.
class FailingDispatcher : public QAbstractEventDispatcher {
public:
    std::atomic<int> rounds{0};
    bool processEvents(QEventLoop::ProcessEventsFlags) override
    {
        ++rounds;
        throw std::runtime_error("the event queue is gone");
    }
    void registerSocketNotifier(QSocketNotifier *) override {}
    void unregisterSocketNotifier(QSocketNotifier *) override {}
    void registerTimer(int, qint64, Qt::TimerType, QObject *) override {}
    bool unregisterTimer(int) override { return false; }
    bool unregisterTimers(QObject *) override { return false; }
    QList<TimerInfo> registeredTimers(QObject *) const override { return {}; }
    int remainingTime(int) override { return -1; }
    void wakeUp() override {}
    void interrupt() override {}
};

}  // namespace

class TestWidgetAnimator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void highlight_adds_and_restores_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("during");
        QTest::newRow("empty sheet, light") << false << "" << "color: blue; font-weight: bold;";
        QTest::newRow("declarations, dark") << true << "color: white;"
                                            << "color: white;color: orange; font-weight: bold;";
        QTest::newRow("last declaration without its semicolon")
            << false << "color: white" << "color: white;color: blue; font-weight: bold;";
        QTest::newRow("rule block")
            << false << "QLabel { color: red; }" << "QLabel { color: red;  color: blue; font-weight: bold; }";
        QTest::newRow("two blocks") << false << "QLabel { color: red; } QLabel:hover { color: green; }"
                                    << "QLabel { color: red; } QLabel:hover { color: green;  color: blue; "
                                       "font-weight: bold; }";
    }
    void highlight_adds_and_restores()
    {
        QFETCH(bool, dark);
        QFETCH(QString, sheet);
        QFETCH(QString, during);
        runtimecontext::AppState state;
        state.is_dark_mode = dark;
        WidgetAnimator animator(&state);
        QLabel label;
        label.setStyleSheet(sheet);
        animator.highlight_widget(&label, 30);
        QCOMPARE(label.styleSheet(), during);
        QTRY_COMPARE(label.styleSheet(), sheet);
    }

    // An animator lives as long as its tab or dialog; the desktop may switch theme meanwhile. Each
    // highlight takes the theme that is active when it is shown.
    void highlight_follows_a_theme_switch()
    {
        runtimecontext::AppState state;
        WidgetAnimator animator(&state);
        QLabel label;
        animator.highlight_widget(&label, 0);
        QCOMPARE(label.styleSheet(), QStringLiteral("color: blue; font-weight: bold;"));
        QTRY_COMPARE(label.styleSheet(), QString());

        state.is_dark_mode = true;
        animator.highlight_widget(&label, 0);
        QCOMPARE(label.styleSheet(), QStringLiteral("color: orange; font-weight: bold;"));
        QTRY_COMPARE(label.styleSheet(), QString());

        state.is_dark_mode = false;
        animator.highlight_widget(&label, 0);
        QCOMPARE(label.styleSheet(), QStringLiteral("color: blue; font-weight: bold;"));
        QTRY_COMPARE(label.styleSheet(), QString());
    }

    void group_box_keeps_its_children_unstyled()
    {
        runtimecontext::AppState state;
        WidgetAnimator animator(&state);
        QGroupBox box;
        box.setObjectName(QStringLiteral("engine_group"));
        animator.highlight_widget(&box, 30);
        QCOMPARE(box.styleSheet(), QStringLiteral("QGroupBox#engine_group{color: blue; font-weight: bold;}"));
        QTRY_COMPARE(box.styleSheet(), QString());
    }

    // A group box that has a sheet of its own shows the highlight in its title and keeps its
    // own look meanwhile: its label keeps the colour the box's sheet gives it.
    void group_box_with_a_sheet_shows_the_highlight_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("rule block") << "QLabel { color: green; }";
        QTest::newRow("two blocks") << "QLabel { color: green; } QGroupBox { margin: 1px; }";
        QTest::newRow("declarations") << "color: green;";
        QTest::newRow("declaration without its semicolon") << "color: green";
    }
    void group_box_with_a_sheet_shows_the_highlight()
    {
        QFETCH(QString, sheet);
        runtimecontext::AppState state;
        WidgetAnimator animator(&state);
        QGroupBox box;
        box.setObjectName(QStringLiteral("engine_group"));
        auto *label = new QLabel(QStringLiteral("Engine"), &box);
        box.setStyleSheet(sheet);
        box.ensurePolished();
        label->ensurePolished();
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        const QColor title_before = box.palette().color(QPalette::WindowText);

        animator.highlight_widget(&box, 30);
        box.ensurePolished();
        label->ensurePolished();
        QCOMPARE(box.palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        QTRY_COMPARE(box.styleSheet(), sheet);
        box.ensurePolished();
        QCOMPARE(box.palette().color(QPalette::WindowText), title_before);
    }

    void widget_gone_before_the_restore_is_left_alone()
    {
        QStringList debug_entries;
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        logger.set_listener([&](vantrelcore::LogLevel level, const QString &text) {
            if (level == vantrelcore::LogLevel::DEBUG_LEVEL)
                debug_entries << text;
        });
        runtimecontext::AppState state;
        WidgetAnimator animator(&state);
        auto *label = new QLabel;
        animator.highlight_widget(label, 0);
        delete label;
        QTRY_COMPARE(debug_entries.size(), 1);
        QVERIFY(debug_entries.first().startsWith(QStringLiteral("Could not change stylesheet\nTraceback:\n")));
        // The entry names what went wrong.
        QVERIFY2(debug_entries.first().contains(QStringLiteral("The animated widget is gone")),
                 qPrintable(debug_entries.first()));
        logger.set_listener({});
    }

    // A dialog closed while one of its controls is highlighted takes its animator and the
    // control with it: the pending restore touches neither and leaves one debug entry.
    void dialog_closed_before_the_restore()
    {
        QStringList debug_entries;
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        logger.set_listener([&](vantrelcore::LogLevel level, const QString &text) {
            if (level == vantrelcore::LogLevel::DEBUG_LEVEL)
                debug_entries << text;
        });
        const auto restore = qScopeGuard([&logger] { logger.set_listener({}); });
        runtimecontext::AppState state;
        auto *dialog = new vantrel::VTLDialog(nullptr, &state);
        auto *name_edit = new QLabel(dialog);
        name_edit->setStyleSheet(QStringLiteral("margin: 1px;"));
        dialog->highlight_widget(name_edit, 0);
        QCOMPARE(name_edit->styleSheet(), QStringLiteral("margin: 1px;color: blue; font-weight: bold;"));
        delete dialog;
        QTRY_COMPARE(debug_entries.size(), 1);
        QVERIFY(debug_entries.first().startsWith(QStringLiteral("Could not change stylesheet\nTraceback:\n")));
        QVERIFY2(debug_entries.first().contains(QStringLiteral("The animated widget is gone")),
                 qPrintable(debug_entries.first()));
    }

    void overlapping_highlights_restore_the_real_sheet()
    {
        runtimecontext::AppState state;
        WidgetAnimator animator(&state);
        QLabel label;
        label.setStyleSheet(QStringLiteral("color: gray;"));
        animator.set_animation_to_widget(&label, QStringLiteral("border: 1px solid red;"), 0);
        animator.highlight_widget(&label, 50);
        QCOMPARE(label.styleSheet(), QStringLiteral("color: gray;color: blue; font-weight: bold;"));
        QTRY_COMPARE(label.styleSheet(), QStringLiteral("color: gray;"));
        QVERIFY(!label.property("vtl_animation_original_sheet").isValid());
    }

    // An earlier animation that ends while a later one is showing leaves the later one alone:
    // the highlight stays for its own delay, then the real sheet comes back. The same holds for
    // a highlight begun after the first one ended while another, older timer is still pending.
    void earlier_timer_leaves_a_later_highlight_showing()
    {
        runtimecontext::AppState state;
        WidgetAnimator animator(&state);
        QLabel label;
        label.setStyleSheet(QStringLiteral("color: gray;"));
        const QString highlighted = QStringLiteral("color: gray;color: blue; font-weight: bold;");

        animator.set_animation_to_widget(&label, QStringLiteral("border: 1px solid red;"), 0);
        QElapsedTimer clock;
        clock.start();
        animator.highlight_widget(&label, 1500);
        QCoreApplication::processEvents();  // the 0 ms timer fires
        QVERIFY2(clock.elapsed() < 1500, "too slow to see the order of the timers");
        QCOMPARE(label.styleSheet(), highlighted);
        QTRY_COMPARE_WITH_TIMEOUT(label.styleSheet(), QStringLiteral("color: gray;"), 20000);

        // A long animation, a short one that ends first, then a new highlight: the long one's
        // timer, firing during the new highlight, keeps its hands off it.
        animator.set_animation_to_widget(&label, QStringLiteral("border: 1px solid red;"), 300);
        animator.set_animation_to_widget(&label, QStringLiteral("margin: 2px;"), 0);
        QCoreApplication::processEvents();
        QCOMPARE(label.styleSheet(), QStringLiteral("color: gray;"));
        clock.restart();
        animator.highlight_widget(&label, 3000);
        QTest::qWait(600);  // the 300 ms timer has fired
        QVERIFY2(clock.elapsed() < 3000, "too slow to see the order of the timers");
        QCOMPARE(label.styleSheet(), highlighted);
        QTRY_COMPARE_WITH_TIMEOUT(label.styleSheet(), QStringLiteral("color: gray;"), 20000);
        QVERIFY(!label.property("vtl_animation_original_sheet").isValid());
    }

    // The default delay keeps the highlight about three seconds; a delay of 0 restores the
    // sheet on the next pass of the event loop.
    void delays_default_and_zero()
    {
        runtimecontext::AppState state;
        state.is_dark_mode = false;
        WidgetAnimator animator(&state);
        QLabel zero;
        zero.setStyleSheet(QStringLiteral("color: gray;"));
        animator.set_animation_to_widget(&zero, QStringLiteral("border: 1px solid red;"), 0);
        QCOMPARE(zero.styleSheet(), QStringLiteral("color: gray;border: 1px solid red;"));
        QCoreApplication::processEvents();
        QCOMPARE(zero.styleSheet(), QStringLiteral("color: gray;"));

        // A highlight keeps the delay it is given: 0 restores on the next pass as well.
        QLabel quick;
        animator.highlight_widget(&quick, 0);
        QCOMPARE(quick.styleSheet(), QStringLiteral("color: blue; font-weight: bold;"));
        QCoreApplication::processEvents();
        QCOMPARE(quick.styleSheet(), QString());

        QLabel label;
        QElapsedTimer clock;
        clock.start();
        animator.highlight_widget(&label);
        QCOMPARE(label.styleSheet(), QStringLiteral("color: blue; font-weight: bold;"));
        QTRY_COMPARE_WITH_TIMEOUT(label.styleSheet(), QString(), 20000);
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= 2800, qPrintable(QString::number(clock.elapsed())));
    }

    // A failing style change is logged at debug level and reaches nobody.
    void failure_is_logged_and_swallowed()
    {
        QStringList debug_entries;
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        logger.set_listener([&](vantrelcore::LogLevel level, const QString &text) {
            if (level == vantrelcore::LogLevel::DEBUG_LEVEL)
                debug_entries << text;
        });
        runtimecontext::AppState state;
        WidgetAnimator animator(&state);
        animator.highlight_widget(nullptr, 0);
        QCoreApplication::processEvents();
        logger.set_listener({});
        QCOMPARE(debug_entries.size(), 1);
        QVERIFY(debug_entries.first().startsWith(QStringLiteral("Could not change stylesheet\nTraceback:\n")));
        QVERIFY2(debug_entries.first().contains(QStringLiteral("No widget to animate")),
                 qPrintable(debug_entries.first()));
    }

    void reset_style_sheet_ignores_null()
    {
        QStringList entries;
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        logger.set_listener([&](vantrelcore::LogLevel, const QString &text) { entries << text; });
        runtimecontext::AppState state;
        WidgetAnimator animator(&state);
        animator.reset_style_sheet(nullptr, QStringLiteral("color: red;"));
        logger.set_listener({});
        QVERIFY2(entries.isEmpty(), qPrintable(entries.join(QLatin1Char('|'))));
        QLabel label;
        label.setStyleSheet(QStringLiteral("color: red;"));
        animator.reset_style_sheet(&label);
        QCOMPARE(label.styleSheet(), QString());
    }

    void delay_ui_processes_pending_events()
    {
        bool fired = false;
        QTimer::singleShot(0, this, [&] { fired = true; });
        vantrel::DelayUITool::delay_ui(0);
        QVERIFY(!fired);
        vantrel::DelayUITool::delay_ui(0.0005);  // under a millisecond: returns at once
        QVERIFY(!fired);
        vantrel::DelayUITool::delay_ui(-1);
        QVERIFY(!fired);
        vantrel::DelayUITool::delay_ui(30);  // a quiet queue ends it after 31 rounds
        QVERIFY(fired);
        // An hour: without the round limit the call would outlast the test's own time limit.
        vantrel::DelayUITool::delay_ui(3600);
    }

    // With nothing to do each round returns at once, so the call ends after its 31st round
    // long before the hour is over. The rounds are counted where the event dispatcher wakes,
    // on a thread of its own whose queue is sure to stay empty.
    void delay_ui_ends_after_31_rounds_on_a_quiet_queue()
    {
        std::atomic<int> rounds{0};
        std::atomic<int> waits{0};
        std::unique_ptr<QThread> worker(QThread::create([&rounds, &waits] {
            QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
            if (!dispatcher)
                return;
            // What the thread's start left in its queue is handled first.
            QCoreApplication::processEvents();
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&rounds] { ++rounds; });
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&waits] { ++waits; });
            vantrel::DelayUITool::delay_ui(3600);
        }));
        worker->start();
        QVERIFY(worker->wait(120000));
        QCOMPARE(rounds.load(), 31);
        // No round waits for events to come.
        QCOMPARE(waits.load(), 0);
    }

    // The deadline ends the wait, long before the round limit: every handler takes longer
    // than the whole wait and posts the next, so the queue is never quiet and only the
    // deadline can stop the rounds. The handlers are counted on a thread of their own.
    void delay_ui_ends_at_its_deadline()
    {
        std::atomic<int> handled{0};
        std::unique_ptr<QThread> worker(QThread::create([&handled] {
            QObject context;
            bool waiting = true;
            std::function<void()> next;
            next = [&] {
                ++handled;
                QThread::msleep(30);
                if (waiting)
                    QMetaObject::invokeMethod(&context, next, Qt::QueuedConnection);
            };
            QMetaObject::invokeMethod(&context, next, Qt::QueuedConnection);
            vantrel::DelayUITool::delay_ui(0.02);
            waiting = false;
        }));
        worker->start();
        QVERIFY(worker->wait(120000));
        // One round ran (its events for at most about 100 ms), then the deadline had passed;
        // running to the round limit would have handled at least one event per round.
        QVERIFY(handled.load() >= 1);
        QVERIFY2(handled.load() < 31, qPrintable(QString::number(handled.load())));
    }

    // Event processing that fails ends the wait at once; the call returns normally and only
    // with the engine's debug flag says so on standard error, the message glued to the text.
    void delay_ui_survives_failing_event_processing_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::newRow("debug flag clear") << false;
        QTest::newRow("debug flag set") << true;
    }
    void delay_ui_survives_failing_event_processing()
    {
        QFETCH(bool, debug);
        const bool saved_debug = vantrelcore::CoreDef::DEBUG;
        vantrelcore::CoreDef::DEBUG = debug;
        const auto restore = qScopeGuard([saved_debug] { vantrelcore::CoreDef::DEBUG = saved_debug; });
        std::atomic<bool> returned{false};
        std::atomic<int> rounds{-1};
        auto *dispatcher = new FailingDispatcher;  // the thread owns and deletes it
        std::unique_ptr<QThread> worker(QThread::create([&returned, &rounds] {
            try {
                vantrel::DelayUITool::delay_ui(3600);
                returned = true;
            } catch (...) {
            }
            rounds = static_cast<FailingDispatcher *>(QAbstractEventDispatcher::instance())->rounds.load();
        }));
        worker->setEventDispatcher(dispatcher);
        QString err;
        {
            testsupport::StreamCapture err_capture(STDERR_FILENO);
            worker->start();
            QVERIFY(worker->wait(60000));
            err = err_capture.text();
        }
        QVERIFY(returned);
        // The first failing round ends the wait.
        QCOMPARE(rounds.load(), 1);
        const QString line = QStringLiteral("Could not delay UIthe event queue is gone\n");
        QCOMPARE(err.count(line), debug ? 1 : 0);
        if (!debug)
            QVERIFY2(!err.contains(QStringLiteral("Could not delay UI")), qPrintable(err));
    }
};

QTEST_MAIN(TestWidgetAnimator)
#include "tst_widget_animator.moc"
