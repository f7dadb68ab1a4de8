// The self-hiding status bar and its floating label, in a main window.
#include <QtTest>

#include "commonwidgets/vtl_status_bar.h"
#include "vantrelcore/core_def.h"
#include "support/log_capture.h"

#include <QMainWindow>

using vantrel::VTLStatusBar;

namespace {

// Counts the mouse presses that reach the object it filters.
class PressRecorder : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

class TestStatusBar : public QObject {
    Q_OBJECT
private:
    QMainWindow *window = nullptr;
    VTLStatusBar *bar = nullptr;

private Q_SLOTS:
    void init()
    {
        // As the main window builds it: created with the window, hidden, installed.
        window = new QMainWindow;
        window->resize(800, 600);
        bar = new VTLStatusBar(window);
        bar->hide();
        window->setStatusBar(bar);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup() { delete window; }

    // The label inside the bar takes its free width and shows its text at the right; the
    // floating label shows its text in its bottom-right corner.
    void labels_sit_at_the_right()
    {
        QCOMPARE(bar->status_label->alignment(), Qt::Alignment(Qt::AlignRight));
        QCOMPARE(bar->floating_status_label->alignment(), Qt::AlignRight | Qt::AlignBottom);
        bar->showMessage2(QStringLiteral("x"), 60000, false);
        QTRY_VERIFY2(bar->status_label->width() > bar->width() / 2,
                     qPrintable(QStringLiteral("%1 of %2").arg(bar->status_label->width()).arg(bar->width())));
    }

    void message_hides_after_its_time()
    {
        QVERIFY(!bar->isVisible());
        bar->showMessage(QStringLiteral("Saved"), 50);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->currentMessage(), QStringLiteral("Saved"));
        QVERIFY(bar->hide_status_bar_timer->isActive());
        QTRY_VERIFY(!bar->isVisible());
        QVERIFY(!bar->has_messages());
        QVERIFY(!bar->hide_status_bar_timer->isActive());
    }

    void empty_message_changes_nothing()
    {
        bar->showMessage(QString(), 50);
        QVERIFY(!bar->isVisible());
        QVERIFY(!bar->hide_status_bar_timer->isActive());
    }

    // An empty message over a shown one takes the shown one away, as the base bar does, but
    // neither hides the bar nor moves the hiding.
    void empty_message_after_a_message_keeps_the_schedule()
    {
        bar->showMessage(QStringLiteral("Saved"), 60000);
        const QDateTime deadline = bar->time_to_hide;
        QSignalSpy changed(bar, &QStatusBar::messageChanged);
        bar->showMessage(QString(), 50);
        QCOMPARE(changed.count(), 1);
        QVERIFY(bar->currentMessage().isEmpty());
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->time_to_hide, deadline);
        QCOMPARE(bar->hide_status_bar_timer->interval(), 60000);
    }

    void later_message_moves_the_deadline_not_the_interval()
    {
        bar->showMessage(QStringLiteral("first"), 40);
        const QDateTime first_deadline = bar->time_to_hide;
        bar->showMessage(QStringLiteral("second"), 60000);
        QVERIFY(bar->time_to_hide > first_deadline);
        QCOMPARE(bar->hide_status_bar_timer->interval(), 40);
        // Ticks before the new deadline leave the message up, and the timer goes on ticking
        // towards it.
        QSignalSpy ticks(bar->hide_status_bar_timer, &QTimer::timeout);
        QVERIFY(ticks.wait());
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->currentMessage(), QStringLiteral("second"));
        QVERIFY(bar->hide_status_bar_timer->isActive());
        QVERIFY(ticks.wait());
        QVERIFY(bar->isVisible());
    }

    // The newest deadline counts also when it is earlier: the first tick after it hides the
    // bar, and the timer keeps the first message's interval.
    void earlier_message_moves_the_deadline_back()
    {
        bar->showMessage(QStringLiteral("first"), 300);
        const QDateTime first_deadline = bar->time_to_hide;
        bar->showMessage(QStringLiteral("second"), 0);
        QVERIFY(bar->time_to_hide < first_deadline);
        QCOMPARE(bar->hide_status_bar_timer->interval(), 300);
        QVERIFY(bar->isVisible());
        QSignalSpy ticks(bar->hide_status_bar_timer, &QTimer::timeout);
        QVERIFY(ticks.wait());
        QVERIFY(!bar->isVisible());
        QVERIFY(!bar->has_messages());
        QVERIFY(!bar->hide_status_bar_timer->isActive());
    }

    void zero_time_hides_on_the_next_pass()
    {
        bar->showMessage2(QStringLiteral("x"), 0, false);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->hide_status_bar_timer->interval(), 0);
        QTRY_VERIFY(!bar->isVisible());
    }

    // A negative display time hides as a time of 0 does, on the next pass, instead of leaving
    // the timer idle and the message up for good.
    void negative_time_hides_on_the_next_pass_data()
    {
        QTest::addColumn<bool>("use_label");
        QTest::newRow("bar message") << false;
        QTest::newRow("label message") << true;
    }
    void negative_time_hides_on_the_next_pass()
    {
        QFETCH(bool, use_label);
        if (use_label)
            bar->showMessage2(QStringLiteral("x"), -1, false);
        else
            bar->showMessage(QStringLiteral("x"), -1);
        QVERIFY(bar->isVisible());
        QVERIFY(bar->hide_status_bar_timer->isActive());
        QTRY_VERIFY(!bar->isVisible());
        QVERIFY(!bar->has_messages());
    }

    // On the label path an empty message only empties the label: the hidden bar stays hidden
    // and no hiding is scheduled.
    void empty_label_message_leaves_the_bar_hidden()
    {
        bar->showMessage2(QStringLiteral("Mean: 3.5"), 60000, false);
        QVERIFY(bar->isVisible());
        bar->clear_messages_and_hide();
        bar->hide_status_bar_timer->stop();
        bar->showMessage2(QString(), 60000, false);
        QVERIFY(!bar->isVisible());
        QVERIFY(bar->status_label->text().isEmpty());
        QVERIFY(!bar->hide_status_bar_timer->isActive());
    }

    void floating_label_sits_in_the_bottom_right_corner()
    {
        const QString message = QStringLiteral("Rows: 1,024  Mean: 3.5");
        bar->showMessage2(message, 60000);
        const QFontMetrics &fm = bar->floating_status_font_metrics;
        const int w = fm.horizontalAdvance(message);
        const int h = fm.height();
        auto *label = bar->floating_status_label;
        QCOMPARE(label->parentWidget(), window);
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), message);
        QCOMPARE(label->geometry(), QRect(800 - w - 38, 600 - h - 10, w + 10, h + 5));
        // The bar itself stays hidden on this path.
        QVERIFY(!bar->isVisible());
        const QColor color = bar->palette().color(QPalette::Window);
        QCOMPARE(label->styleSheet(), QStringLiteral("background-color: rgb(%1, %2, %3)")
                                          .arg(color.red()).arg(color.green()).arg(color.blue()));
        QVERIFY(bar->hide_status_bar_timer->isActive());
    }

    // The label's size comes from the metrics taken when the bar was built, not from the
    // label's font of the moment.
    void floating_label_keeps_the_metrics_of_construction()
    {
        const QFontMetrics built = bar->floating_status_font_metrics;
        QFont bigger = bar->floating_status_label->font();
        bigger.setPointSize(bigger.pointSize() * 3);
        bar->floating_status_label->setFont(bigger);
        const QString message = QStringLiteral("Rows: 1,024  Mean: 3.5");
        if (QFontMetrics(bigger).horizontalAdvance(message) == built.horizontalAdvance(message))
            QSKIP("This machine's font does not grow with its point size");
        bar->showMessage2(message, 60000);
        QCOMPARE(bar->floating_status_label->geometry().size(),
                 QSize(built.horizontalAdvance(message) + 10, built.height() + 5));
    }

    // The window colour is read for every floating message: a switch between the light and the
    // dark palette shows in the next one.
    void floating_label_follows_the_palette_data()
    {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::newRow("light to dark") << QColor(240, 240, 240) << QColor(30, 31, 34);
        QTest::newRow("dark to light") << QColor(30, 31, 34) << QColor(250, 250, 250);
    }
    void floating_label_follows_the_palette()
    {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        const auto sheet = [](const QColor &c) {
            return QStringLiteral("background-color: rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
        };
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, first);
        bar->setPalette(palette);
        bar->showMessage2(QStringLiteral("Mean: 3.5"), 60000);
        QCOMPARE(bar->floating_status_label->styleSheet(), sheet(first));
        palette.setColor(QPalette::Window, second);
        bar->setPalette(palette);
        bar->showMessage2(QStringLiteral("Mean: 4.5"), 60000);
        QCOMPARE(bar->floating_status_label->styleSheet(), sheet(second));
    }

    void click_hides_the_floating_label_but_keeps_its_text()
    {
        bar->showMessage2(QStringLiteral("Mean: 3.5"), 60000);
        QTest::mouseClick(bar->floating_status_label, Qt::LeftButton);
        QVERIFY(!bar->floating_status_label->isVisible());
        QCOMPARE(bar->floating_status_label->text(), QStringLiteral("Mean: 3.5"));
        QVERIFY(bar->has_messages());
    }

    // The label takes the press for itself: the window under it never sees the click.
    void click_on_the_floating_label_stays_with_the_label()
    {
        PressRecorder window_presses;
        window->installEventFilter(&window_presses);
        bar->showMessage2(QStringLiteral("Mean: 3.5"), 60000);
        QTest::mousePress(bar->floating_status_label, Qt::LeftButton);
        QVERIFY(bar->floating_status_label->isHidden());
        QCOMPARE(window_presses.presses, 0);

        // A press the window's own area receives still reaches it: the recorder does see clicks.
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(window_presses.presses, 1);
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(5, 5));
    }

    void empty_floating_message_clears_without_scheduling()
    {
        bar->showMessage2(QString(), 1000);
        QVERIFY(bar->floating_status_label->isVisible());
        QCOMPARE(bar->floating_status_label->width(), 10);
        QVERIFY(!bar->hide_status_bar_timer->isActive());
    }

    void without_a_window_the_message_falls_back_to_the_bar()
    {
        VTLStatusBar lone;
        // Whatever the floating label held before is taken away by the fallback.
        lone.floating_status_label->setText(QStringLiteral("Mean: 1.5"));
        lone.floating_status_label->show();
        lone.showMessage2(QStringLiteral("Mean: 3.5"), 60000);
        QCOMPARE(lone.status_label->text(), QStringLiteral("Mean: 3.5"));
        QVERIFY(!lone.isHidden());
        QVERIFY(lone.floating_status_label->text().isEmpty());
        QVERIFY(lone.floating_status_label->isHidden());
        QVERIFY(lone.hide_status_bar_timer->isActive());
    }

    // The fallback is reported in the log only while debugging.
    void failed_floating_display_warns_only_when_debugging_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::newRow("debug") << true;
        QTest::newRow("no debug") << false;
    }
    void failed_floating_display_warns_only_when_debugging()
    {
        QFETCH(bool, debug);
        const bool was = vantrelcore::CoreDef::DEBUG;
        vantrelcore::CoreDef::DEBUG = debug;
        testsupport::LogCapture capture(vantrelcore::LogLevel::WARNING);
        VTLStatusBar lone;
        lone.showMessage2(QStringLiteral("Mean: 3.5"), 60000);
        vantrelcore::CoreDef::DEBUG = was;
        // One warning-level entry, carrying the failure that stopped the floating display.
        const QList<vantrelcore::LogLevel> levels =
            capture.levels_of(QStringLiteral("Could not display floating status label"));
        QCOMPARE(levels, debug ? QList{vantrelcore::LogLevel::WARNING} : QList<vantrelcore::LogLevel>());
        if (debug) {
            const QString entry = capture.lines.filter(QStringLiteral("Could not display floating status label")).first();
            QVERIFY2(entry.contains(QStringLiteral("The status bar has no window to float over")), qPrintable(entry));
        }
        QCOMPARE(lone.status_label->text(), QStringLiteral("Mean: 3.5"));
    }

    void clear_messages_and_hide_empties_everything()
    {
        bar->showMessage(QStringLiteral("one"), 60000);
        bar->showMessage2(QStringLiteral("two"), 60000, false);
        bar->floating_status_label->setText(QStringLiteral("three"));
        QVERIFY(bar->has_messages());
        bar->clear_messages_and_hide();
        QVERIFY(!bar->has_messages());
        QVERIFY(!bar->isVisible());
        QVERIFY(bar->floating_status_label->isHidden());
        // The timer stops at its own next tick at or after the deadline.
        QVERIFY(bar->hide_status_bar_timer->isActive());
    }

    // A clear before the deadline (the window was resized) leaves the timer running; its
    // first tick at or after the deadline still stops it, although nothing is left to hide.
    void timer_stops_after_an_early_clear_data()
    {
        QTest::addColumn<int>("place");
        QTest::newRow("bar message") << 0;
        QTest::newRow("label inside the bar") << 1;
        QTest::newRow("floating label") << 2;
    }
    void timer_stops_after_an_early_clear()
    {
        QFETCH(int, place);
        if (place == 0)
            bar->showMessage(QStringLiteral("Saved"), 20);
        else
            bar->showMessage2(QStringLiteral("Mean: 3.5"), 20, place == 2);
        bar->clear_messages_and_hide();
        QVERIFY(bar->hide_status_bar_timer->isActive());
        QTRY_VERIFY(!bar->hide_status_bar_timer->isActive());
        QVERIFY(QDateTime::currentDateTime() >= bar->time_to_hide);
        QVERIFY(!bar->isVisible());
        QVERIFY(!bar->has_messages());
    }

    // Any one of the three places holding a text counts as a message.
    void has_messages_sees_each_place_data()
    {
        QTest::addColumn<int>("place");
        QTest::newRow("bar message") << 0;
        QTest::newRow("label inside the bar") << 1;
        QTest::newRow("floating label") << 2;
    }
    void has_messages_sees_each_place()
    {
        QFETCH(int, place);
        QVERIFY(!bar->has_messages());
        if (place == 0)
            bar->showMessage(QStringLiteral("Saved"), 60000);
        else
            bar->showMessage2(QStringLiteral("Mean: 3.5"), 60000, place == 2);
        QCOMPARE(!bar->currentMessage().isEmpty(), place == 0);
        QCOMPARE(!bar->status_label->text().isEmpty(), place == 1);
        QCOMPARE(!bar->floating_status_label->text().isEmpty(), place == 2);
        QVERIFY(bar->has_messages());
        bar->clear_messages_and_hide();
        QVERIFY(!bar->has_messages());
    }

    void clear_message_leaves_the_bar_visible()
    {
        bar->showMessage2(QStringLiteral("label text"), 60000, false);
        bar->showMessage2(QStringLiteral("Mean: 3.5"), 60000);
        bar->clearMessage();
        QVERIFY(bar->status_label->text().isEmpty());
        QVERIFY(bar->isVisible());
        // The floating label is not the bar's own message: it stays as it was.
        QVERIFY(bar->floating_status_label->isVisible());
        QCOMPARE(bar->floating_status_label->text(), QStringLiteral("Mean: 3.5"));
    }

    // A floating message leaves what the bar itself shows as it was: its visibility, its
    // temporary message and the label inside it.
    void floating_message_leaves_the_bar_alone()
    {
        bar->showMessage(QStringLiteral("Saved"), 60000);
        bar->showMessage2(QStringLiteral("Rows: 12"), 60000, false);
        bar->showMessage2(QStringLiteral("Mean: 3.5"), 60000);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->currentMessage(), QStringLiteral("Saved"));
        QCOMPARE(bar->status_label->text(), QStringLiteral("Rows: 12"));
        QCOMPARE(bar->floating_status_label->text(), QStringLiteral("Mean: 3.5"));
    }
};

QTEST_MAIN(TestStatusBar)
#include "tst_status_bar.moc"
