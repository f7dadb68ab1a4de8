// The mini-histogram bar chart: bars and series kind from a histogram, the tool tip over each
// bar, the clicked bar, and the light and dark backgrounds.
#include <QtTest>

#include "commonwidgets/mini_hist_chart_view.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"

#include <QBarSeries>
#include <QGraphicsLayout>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QMouseEvent>
#include <QToolTip>
#include <memory>

using namespace vantrel;

namespace {

// NoState stands for building the view with a null AppState pointer; the other two pass a real
// state with is_dark_mode set to match.
enum class Theme { NoState, Light, Dark };

// Builds, sizes and shows a view for one test row and owns it, so each row starts from a fresh
// chart. The default arguments give a view with neither a click handler nor an application state.
// Showing the window does not finish its layout: tests that aim at a bar first wait until it is
// exposed, because bar_position depends on the laid-out plot area.
struct ViewFixture {
    explicit ViewFixture(MiniHistChartView::ClickHandler handler = {}, runtimecontext::AppState *state = nullptr)
    {
        view = std::make_unique<MiniHistChartView>(new QChart, nullptr, std::move(handler), state);
        view->resize(AppDef::M_HIST_MAX_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);
        view->show();
    }
    // Where the view's mouse handlers see the middle of bar `bar` (or of where it would be).
    QPoint bar_position(double bar) const
    {
        // Bar i is centred on value i of the category direction: x for vertical bars, y for
        // horizontal ones. The other coordinate is 0, the base line of the bars.
        // QHorizontalBarSeries does not derive from QBarSeries, so a failed cast means horizontal.
        // Indices outside the bars, such as -1 or 10, work too, as the mapping simply runs on past
        // the ends. The result is rounded to whole pixels, which is too coarse for a point exactly
        // between two bars.
        QChart *chart = view->chart();
        const bool vertical = qobject_cast<QBarSeries *>(view->series) != nullptr;
        const QPointF value = vertical ? QPointF(bar, 0.0) : QPointF(0.0, bar);
        return chart->mapToPosition(value).toPoint();
    }
    // The pointer moving over the chart without a button held (QTest::mouseMove would go
    // through the platform cursor, which sends nothing when it is already there).
    void move_to_bar(double bar) const
    {
        const QPoint pos = bar_position(bar);
        // The event goes to the viewport, as a graphics view gets its mouse input there and passes
        // it on to its own handlers. sendEvent delivers before it returns and takes no ownership,
        // so the event can live on the stack and callers can check the view straight after.
        QMouseEvent move(QEvent::MouseMove, pos, view->viewport()->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    }
    std::unique_ptr<MiniHistChartView> view;
};

// The counts add up to 300, the total most callers pass along with them, so shares can be checked
// by hand: bar 4 holds 80 of 300, or 26.7%.
QList<qint64> ten_counts()
{
    return {5, 10, 20, 40, 80, 60, 30, 15, 10, 30};
}

// Gives 0, 10, ... 100: one edge more than there are counts, since bar i spans edge i to edge i +
// 1.
QList<double> eleven_edges()
{
    QList<double> edges;
    for (int i = 0; i <= 10; ++i)
        edges << i * 10.0;
    return edges;
}

}  // namespace

// A slot named with the suffix _data fills the table for the slot of the same name, which then
// runs once per row. The tests read and write the view's fields directly, so renaming a field or
// changing its meaning shows up here.
class TestMiniHistChartView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test row. The visible tip belongs to the whole application, not to one
    // view, so one left showing could be taken for the next row's tip.
    void cleanup() { QToolTip::hideText(); }

    void starts_empty_with_placeholders_and_fixed_chart_size()
    {
        ViewFixture f;
        MiniHistChartView &view = *f.view;
        // Before the first update the lists hold a single -1 rather than being empty, so their
        // size alone does not tell that data is there.
        QCOMPARE(view.bin_edges, QList<double>{-1});
        QCOMPARE(view.hist_values, QList<qint64>{-1});
        QCOMPARE(view.hist_val_total_count, -1);
        QCOMPARE(view.avg_val, -1.0);
        QCOMPARE(view.std_val, -1.0);
        // The position starts at 0, a valid bar index, and not at -1 like the other placeholders.
        QCOMPARE(view.current_series_pos, 0);
        QCOMPARE(view.toolTipDuration(), AppDef::M_HIST_TOOL_TIP_DURATION);
        // A series with one empty bar set is in place from construction, so series and bar_set can
        // be used before any update.
        QCOMPARE(view.chart()->series().size(), 1);
        QVERIFY(qobject_cast<QBarSeries *>(view.series));
        QCOMPARE(view.series->barSets().size(), 1);
        QCOMPARE(view.bar_set->label(), QStringLiteral("VTLBarSet"));
        QCOMPARE(view.bar_set->count(), 0);
        // Equal height in both limits pins the chart to 52, while its width may go from 50 to 200.
        QCOMPARE(view.chart()->maximumSize(), QSizeF(200, 52));
        QCOMPARE(view.chart()->minimumSize(), QSizeF(50, 52));
        QVERIFY(!view.chart()->legend()->isVisible());
        QVERIFY(view.chart()->axes().isEmpty());
        QCOMPARE(view.chart()->margins(), QMargins(0, 0, 0, 0));
    }

    // The chart fills its small place edge to edge, animates its bars and keeps a fixed height.
    void chart_without_margins_and_animated()
    {
        ViewFixture f;
        QChart *chart = f.view->chart();
        // (The chart's own contents and window-frame margins start at 0 in Qt already.)
        qreal left = -1, top = -1, right = -1, bottom = -1;
        chart->layout()->getContentsMargins(&left, &top, &right, &bottom);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE((QList<qreal>{left, top, right, bottom}), (QList<qreal>{0, 0, 0, 0}));
        QCOMPARE(chart->animationOptions(), QChart::AllAnimations);
        const QSizePolicy policy = chart->sizePolicy();
        QCOMPARE(policy.horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(policy.verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(policy.horizontalStretch(), 0);
        QCOMPARE(policy.verticalStretch(), 0);
    }

    void background_follows_the_theme_at_construction_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QColor>("colour");
        // Without a state the chart looks as it does in light mode.
        QTest::newRow("no application state") << Theme::NoState << true << QColor(Qt::white);
        QTest::newRow("light") << Theme::Light << true << QColor(Qt::white);
        QTest::newRow("dark") << Theme::Dark << false << QColor(Qt::transparent);
    }
    void background_follows_the_theme_at_construction()
    {
        QFETCH(Theme, theme);
        QFETCH(bool, visible);
        QFETCH(QColor, colour);
        // Declared before the fixture, so it is destroyed after the view that was given its
        // address.
        runtimecontext::AppState state;
        state.is_dark_mode = theme == Theme::Dark;
        ViewFixture f({}, theme == Theme::NoState ? nullptr : &state);
        QCOMPARE(f.view->chart()->isBackgroundVisible(), visible);
        QCOMPARE(f.view->chart()->backgroundBrush().color(), colour);

        // A later change of the application's mode leaves the chart as it was built.
        state.is_dark_mode = !state.is_dark_mode;
        // The update replaces the series after the mode has flipped, which is where a chart that
        // looked at the state again would change its background.
        f.view->update_chart(ten_counts(), eleven_edges(), 300, 50.0, 20.0);
        QCOMPARE(f.view->chart()->isBackgroundVisible(), visible);
        QCOMPARE(f.view->chart()->backgroundBrush().color(), colour);
    }

    // The rows sit on both sides of the switch in kind: one or two counts give horizontal bars,
    // three or more vertical ones.
    void update_chart_draws_one_bar_per_count_data()
    {
        QTest::addColumn<QList<qint64>>("counts");
        QTest::addColumn<QList<double>>("edges");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("one value") << QList<qint64>{7} << QList<double>{5, 6} << false;
        QTest::newRow("two values") << QList<qint64>{120, 180} << QList<double>{0, 0.1, 1} << false;
        QTest::newRow("three ranges") << QList<qint64>{1, 2, 3} << QList<double>{0, 1, 2, 3} << true;
        QTest::newRow("ten ranges") << ten_counts() << eleven_edges() << true;
    }
    void update_chart_draws_one_bar_per_count()
    {
        QFETCH(QList<qint64>, counts);
        QFETCH(QList<double>, edges);
        QFETCH(bool, vertical);
        ViewFixture f;
        // Two updates in a row: each replaces the series and its bar set wholesale.
        f.view->update_chart({1, 2, 3, 4}, {0, 1, 2, 3, 4}, 10, 2.0, 1.0);
        // Whatever size the chart was given meanwhile, each update sets its maximum again.
        f.view->chart()->setMaximumSize(120, 30);
        // The total is stored as passed and not summed from the counts: the first row has the
        // single count 7 and still expects 300. As the update before it had four counts, the one-
        // and two-count rows also go from vertical to horizontal bars.
        f.view->update_chart(counts, edges, 300, 2.5, 1.5);
        QChart *chart = f.view->chart();
        QCOMPARE(chart->series().size(), 1);
        // The view's own pointer must follow the replacement, since bar_position and the tests
        // reach the series through it.
        QCOMPARE(chart->series().first(), f.view->series);
        QCOMPARE(qobject_cast<QBarSeries *>(f.view->series) != nullptr, vertical);
        QCOMPARE(qobject_cast<QHorizontalBarSeries *>(f.view->series) != nullptr, !vertical);
        QCOMPARE(f.view->series->barSets().size(), 1);
        QCOMPARE(f.view->series->barSets().first(), f.view->bar_set);
        QCOMPARE(f.view->bar_set->label(), QStringLiteral("VTLBarSet"));
        QCOMPARE(f.view->bar_set->count(), counts.size());
        for (int i = 0; i < counts.size(); ++i)
            QCOMPARE(f.view->bar_set->at(i), double(counts[i]));
        QCOMPARE(f.view->hist_values, counts);
        QCOMPARE(f.view->bin_edges, edges);
        QCOMPARE(f.view->hist_val_total_count, 300);
        QCOMPARE(f.view->avg_val, 2.5);
        QCOMPARE(f.view->std_val, 1.5);
        QCOMPARE(chart->maximumSize(), QSizeF(200, 52));
    }

    // The histogram changes with every column the user selects: a series taken off the chart
    // goes with its bar set, from the empty one of construction on, so nothing piles up.
    void update_chart_destroys_the_series_it_replaces()
    {
        ViewFixture f;
        // Three, two and four counts make the series vertical, then horizontal, then vertical
        // again, so a replacement across kinds is covered in both directions.
        for (const QList<qint64> &counts : {QList<qint64>{1, 2, 3}, QList<qint64>{4, 5}, QList<qint64>{6, 7, 8, 9}}) {
            // QPointer turns null when its object is destroyed, so the old series and bar set can
            // be watched without touching freed memory.
            const QPointer<QAbstractBarSeries> old_series = f.view->series;
            const QPointer<QBarSet> old_bar_set = f.view->bar_set;
            QList<double> edges;
            for (int i = 0; i <= counts.size(); ++i)
                edges << double(i);
            f.view->update_chart(counts, edges, 30, 0.0, 0.0);
            QVERIFY(f.view->series != old_series.data());
            // QTRY_VERIFY runs the event loop while it waits, so both an immediate delete and a
            // deferred one pass.
            QTRY_VERIFY(old_series.isNull());
            QTRY_VERIFY(old_bar_set.isNull());
            // Finds a series that was taken off the chart but is still its child, which
            // chart()->series() would not list.
            QCOMPARE(f.view->chart()->findChildren<QAbstractBarSeries *>().size(), 1);
        }
    }

    void tool_tip_over_a_bar_data()
    {
        // With fewer than three counts the tip names one value, otherwise a range. For two values
        // the edges are 0, 0.1 and 1: bar 0 is named by edge 0 and bar 1 by edge 2, skipping the
        // 0.1 between them. The share is count / total in percent, so 120 of 300 gives 40% and 5
        // of 300 gives 1.7%; a zero decimal is dropped. With a total of 0 or -1 the share is given
        // as 50%.
        QTest::addColumn<QList<qint64>>("counts");
        QTest::addColumn<QList<double>>("edges");
        // A row's values must have exactly the column's type, hence the qint64(...) around each
        // total below.
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("tip");
        const QList<double> two_edges{0, 0.1, 1};
        QTest::newRow("two values, first names edge 0")
            << QList<qint64>{120, 180} << two_edges << qint64(300) << 0 << "<b>0</b> has <b>120</b> samples <b>40%</b>";
        QTest::newRow("two values, second names edge 2")
            << QList<qint64>{120, 180} << two_edges << qint64(300) << 1 << "<b>1</b> has <b>180</b> samples <b>60%</b>";
        QTest::newRow("one value names edge 0")
            << QList<qint64>{7} << QList<double>{5, 6} << qint64(7) << 0 << "<b>5</b> has <b>7</b> samples <b>100%</b>";
        // Every range but the last leaves out its upper edge, so a value of 10 counts in the
        // second bar; the last takes in 100, as no bar follows it.
        QTest::newRow("first range is open above")
            << ten_counts() << eleven_edges() << qint64(300) << 0
            << "<b>&ge;0</b> to <b>&lt;10</b> <br><b>5</b> samples, <b>1.7%</b> ";
        QTest::newRow("middle range") << ten_counts() << eleven_edges() << qint64(300) << 4
                                      << "<b>&ge;40</b> to <b>&lt;50</b> <br><b>80</b> samples, <b>26.7%</b> ";
        QTest::newRow("last range includes its upper edge")
            << ten_counts() << eleven_edges() << qint64(300) << 9
            << "<b>&ge;90</b> to <b>&le;100</b> <br><b>30</b> samples, <b>10%</b> ";
        QTest::newRow("exactly three bars are ranges")
            << QList<qint64>{1, 2, 3} << QList<double>{0, 1, 2, 3} << qint64(6) << 2
            << "<b>&ge;2</b> to <b>&le;3</b> <br><b>3</b> samples, <b>50%</b> ";
        // The share is rounded to one decimal, an exact tie going to the even digit.
        QTest::newRow("1 of 8 is 12.5") << QList<qint64>{1, 7} << two_edges << qint64(8) << 0
                                        << "<b>0</b> has <b>1</b> samples <b>12.5%</b>";
        // 49 of 400 is exactly 12.25%, a tie between 12.2 and 12.3, and 2 is the even digit.
        QTest::newRow("49 of 400 is 12.2") << QList<qint64>{49, 351} << two_edges << qint64(400) << 0
                                           << "<b>0</b> has <b>49</b> samples <b>12.2%</b>";
        QTest::newRow("2 of 5 is 40") << QList<qint64>{2, 3} << two_edges << qint64(5) << 0
                                      << "<b>0</b> has <b>2</b> samples <b>40%</b>";
        QTest::newRow("no total gives 50") << QList<qint64>{2, 3} << two_edges << qint64(0) << 1
                                           << "<b>1</b> has <b>3</b> samples <b>50%</b>";
        QTest::newRow("unknown total gives 50") << ten_counts() << eleven_edges() << qint64(-1) << 3
                                                << "<b>&ge;30</b> to <b>&lt;40</b> <br><b>40</b> samples, <b>50%</b> ";
    }
    void tool_tip_over_a_bar()
    {
        QFETCH(QList<qint64>, counts);
        QFETCH(QList<double>, edges);
        QFETCH(qint64, total);
        QFETCH(int, bar);
        QFETCH(QString, tip);
        ViewFixture f;
        f.view->update_chart(counts, edges, total, 0.0, 0.0);
        // Until the window is exposed the chart may not be laid out, and the bar's position would
        // be meaningless.
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.move_to_bar(bar);
        QCOMPARE(f.view->current_series_pos, bar);
        // The same text goes to three places: the view's tip, the chart's tip and the tip now on
        // screen.
        QCOMPARE(f.view->toolTip(), tip);
        QCOMPARE(f.view->chart()->toolTip(), tip);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
    }

    void pointer_beside_the_bars_clears_the_tip_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("bar");
        // The indices lie one step outside the bars: -1 before the first, and 10 or 2 just past
        // the last of ten or two bars. Horizontal bars count upwards, so -1 is below them.
        QTest::newRow("left of vertical bars") << true << -1;
        QTest::newRow("right of vertical bars") << true << 10;
        QTest::newRow("below horizontal bars") << false << -1;
        QTest::newRow("above horizontal bars") << false << 2;
    }
    void pointer_beside_the_bars_clears_the_tip()
    {
        QFETCH(bool, vertical);
        QFETCH(int, bar);
        ViewFixture f;
        if (vertical)
            f.view->update_chart(ten_counts(), eleven_edges(), 300, 0.0, 0.0);
        else
            f.view->update_chart({120, 180}, {0, 0.1, 1}, 300, 0.0, 0.0);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        // Puts a tip up first; otherwise the checks for a cleared one would pass without anything
        // having been cleared.
        f.move_to_bar(0);
        QVERIFY(!f.view->toolTip().isEmpty());
        const QString chart_tip = f.view->chart()->toolTip();

        f.move_to_bar(bar);
        // The position follows the pointer off the bars too, so it can be -1 or the number of
        // bars. Code that uses it as an index must check the range first.
        QCOMPARE(f.view->current_series_pos, bar);
        QCOMPARE(f.view->toolTip(), QString());
        QTRY_VERIFY(!QToolTip::isVisible());  // hidden after its short fade
        // The chart's own tip keeps its last text.
        QCOMPARE(f.view->chart()->toolTip(), chart_tip);
    }

    // A caller whose edge list is shorter than its counts need: the bar has no tip, and the
    // view reads nothing past either list.
    void bar_without_its_edges_has_no_tip_data()
    {
        QTest::addColumn<QList<qint64>>("counts");
        QTest::addColumn<QList<double>>("edges");
        QTest::addColumn<int>("bar");
        // Bar 1 of three needs edges 1 and 2, but the list ends at edge 1. Each row here lacks at
        // least one edge that its bar's text is made from.
        QTest::newRow("range without its upper edge") << QList<qint64>{1, 2, 3} << QList<double>{0, 1} << 1;
        QTest::newRow("last range without any edge") << QList<qint64>{1, 2, 3} << QList<double>{} << 2;
        QTest::newRow("second value without edge 2") << QList<qint64>{120, 180} << QList<double>{0, 1} << 1;
        QTest::newRow("one value without edges") << QList<qint64>{7} << QList<double>{} << 0;
    }
    void bar_without_its_edges_has_no_tip()
    {
        QFETCH(QList<qint64>, counts);
        QFETCH(QList<double>, edges);
        QFETCH(int, bar);
        ViewFixture f;
        f.view->update_chart(counts, edges, 6, 0.0, 0.0);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        // Gives the view a tip to lose, so an empty one afterwards shows that the move cleared it.
        f.view->setToolTip(QStringLiteral("before"));
        f.move_to_bar(bar);
        QCOMPARE(f.view->current_series_pos, bar);
        QCOMPARE(f.view->toolTip(), QString());
        QCOMPARE(f.view->chart()->toolTip(), QString());
    }

    void press_records_the_bar_and_calls_the_handler_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("bar");
        QTest::newRow("left button, vertical") << Qt::LeftButton << true << 4;
        QTest::newRow("right button, vertical") << Qt::RightButton << true << 9;
        QTest::newRow("middle button, vertical") << Qt::MiddleButton << true << 0;
        QTest::newRow("horizontal, upper bar") << Qt::LeftButton << false << 1;
        // The ten bars end at index 9, yet the handler is still called and finds 11. Limiting the
        // index is left to the handler.
        QTest::newRow("beside the bars, unchecked") << Qt::LeftButton << true << 11;
    }
    void press_records_the_bar_and_calls_the_handler()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, vertical);
        QFETCH(int, bar);
        int calls = 0;
        // A value no row expects, so a handler that did not run cannot pass for one that saw the
        // right bar.
        int seen_pos = -100;
        // The handler has to exist before the view it looks at, so it captures this pointer by
        // reference and the pointer is filled in once the fixture is built. Nothing may trigger
        // the handler before that.
        MiniHistChartView *view_ptr = nullptr;
        ViewFixture f([&] {
            ++calls;
            // Read inside the handler to prove the order: the view stores the pressed bar first
            // and calls the handler after, so a handler can rely on current_series_pos.
            seen_pos = view_ptr->current_series_pos;
        });
        view_ptr = f.view.get();
        if (vertical)
            f.view->update_chart(ten_counts(), eleven_edges(), 300, 0.0, 0.0);
        else
            f.view->update_chart({120, 180}, {0, 0.1, 1}, 300, 0.0, 0.0);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        QTest::mousePress(f.view->viewport(), button, Qt::NoModifier, f.bar_position(bar));
        QCOMPARE(calls, 1);
        QCOMPARE(seen_pos, bar);
        QCOMPARE(f.view->current_series_pos, bar);
        // One click means one call: the release must not report the bar a second time.
        QTest::mouseRelease(f.view->viewport(), button, Qt::NoModifier, f.bar_position(bar));
        QCOMPARE(calls, 1);
    }

    // A pointer exactly between two bars goes to the even one, on either side of zero.
    void press_between_bars_rounds_to_the_even_bar_data()
    {
        QTest::addColumn<double>("at");
        QTest::addColumn<int>("bar");
        // Rounding halves away from zero would give 1 for 0.5, 3 for 2.5 and 9 for 8.5, so these
        // rows tell the two rules apart; 1.5 gives 2 under both.
        QTest::newRow("0.5 gives 0") << 0.5 << 0;
        QTest::newRow("1.5 gives 2") << 1.5 << 2;
        QTest::newRow("2.5 gives 2") << 2.5 << 2;
        QTest::newRow("-0.5 gives 0") << -0.5 << 0;
        QTest::newRow("8.5 gives 8") << 8.5 << 8;
    }
    void press_between_bars_rounds_to_the_even_bar()
    {
        QFETCH(double, at);
        QFETCH(int, bar);
        int calls = 0;
        ViewFixture f([&] { ++calls; });
        f.view->update_chart(ten_counts(), eleven_edges(), 300, 0.0, 0.0);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        // Neither the starting 0 nor an expected result, so even the rows that expect 0 show that
        // the press wrote the position.
        f.view->current_series_pos = -7;
        // Kept in fractions of a pixel; bar_position would round to a whole pixel and could move
        // the point off the half.
        const QPointF pos = f.view->chart()->mapToPosition(QPointF(at, 0.0));
        // The position must stand for the exact half, or the row would not test the tie.
        QCOMPARE(f.view->chart()->mapToValue(pos).x(), at);
        // Built by hand because QTest::mousePress takes whole-pixel positions.
        QMouseEvent press(QEvent::MouseButtonPress, pos, f.view->viewport()->mapToGlobal(pos), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.view->viewport(), &press);
        QCOMPARE(calls, 1);
        QCOMPARE(f.view->current_series_pos, bar);
    }

    // A chart never laid out has no plot area, so every point maps to no number at all: the
    // press still reaches the handler, with an index beside the bars.
    void press_on_a_chart_without_plot_area()
    {
        int calls = 0;
        // Made without the fixture, which would show the view and so get its chart laid out.
        MiniHistChartView view(new QChart, nullptr, [&] { ++calls; });
        view.update_chart(ten_counts(), eleven_edges(), 300, 0.0, 0.0);
        QVERIFY(view.chart()->plotArea().isEmpty());
        // Which point is pressed does not matter here, as none of them maps to a value.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &press);
        QCOMPARE(calls, 1);
        // The position was 0 after construction, so -1 comes from the press itself and cannot be
        // mistaken for the first bar.
        QCOMPARE(view.current_series_pos, -1);
    }

    void press_without_handler_changes_nothing()
    {
        ViewFixture f;
        f.view->update_chart(ten_counts(), eleven_edges(), 300, 0.0, 0.0);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        // Differs from the pressed bar 7, so a stored press would show. Without a handler a press
        // leaves the position alone, whereas moving the pointer updates it with or without one.
        f.view->current_series_pos = 3;
        QTest::mousePress(f.view->viewport(), Qt::LeftButton, Qt::NoModifier, f.bar_position(7));
        QCOMPARE(f.view->current_series_pos, 3);
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMiniHistChartView)
#include "tst_minihist_chart_view.moc"
