// The column mini-histogram panel fed with column statistics as the worksheet feeds it: the
// bars, the six label/value pairs, the reduced one- and two-bar forms, the clicked bar and the
// background colours handed to its chart.
#include <QtTest>

#include <QPainter>

#include "commonwidgets/mini_hist.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/stats/col_stats.h"

#include <QBarSeries>
#include <QHorizontalBarSeries>
#include <memory>

using namespace vantrel;
using vantrelcore::ColStats;
using vantrelcore::Column;
using vantrelcore::ColumnPtr;
using vantrelcore::DataFrame;

namespace {

// label text and value text of the six slots, down the left grid, then down the right.
using Slots = QList<QPair<QString, QString>>;

// ColStats::compute() works on a named column of a frame, so the column is wrapped in a one-column
// frame called "x". The column is moved in, so the caller's pointer is given up.
ColStats stats_of(ColumnPtr column)
{
    const auto df = DataFrame::make({QStringLiteral("x")}, {std::move(column)});
    return ColStats::compute(*df, QStringLiteral("x"));
}

// What the worksheet's column statistics display passes.
void show(MiniHist &panel, const ColStats &s)
{
    // The arguments go by position: the maximum comes before the mean, although the panel can show
    // them the other way round. A key missing from the stats map yields an invalid QVariant rather
    // than an error, and a count of 0, so a misspelt key shows up only as a wrong text.
    panel.update_stats(s.hist_values, s.bin_edges, s.stats.value(QStringLiteral("count")).toLongLong(),
                       s.stats.value(QStringLiteral("min")), s.stats.value(QStringLiteral("25%")),
                       s.stats.value(QStringLiteral("50%")), s.stats.value(QStringLiteral("75%")),
                       s.stats.value(QStringLiteral("max")), s.stats.value(QStringLiteral("mean")),
                       s.stats.value(QStringLiteral("std")), s.is_boolean_field);
}

// The order here is what the tests index by: 0 to 2 go down the left grid, 3 to 5 down the right.
// Texts are read even from hidden labels, so a hidden pair still has to match the expected text.
Slots slots_of(const MiniHist &panel)
{
    return {{panel.left1Label->text(), panel.left1ValueLabel->text()},
            {panel.left2Label->text(), panel.left2ValueLabel->text()},
            {panel.left3Label->text(), panel.left3ValueLabel->text()},
            {panel.right1Label->text(), panel.right1ValueLabel->text()},
            {panel.right2Label->text(), panel.right2ValueLabel->text()},
            {panel.right3Label->text(), panel.right3ValueLabel->text()}};
}

// An even spread whose figures can be worked out by hand: the mean and median are 50.5, the 25%
// point is 1 + 0.25 * 99 = 25.75 and the 75% point is 1 + 0.75 * 99 = 75.25.
std::vector<double> one_to_hundred()
{
    std::vector<double> values;
    for (int i = 1; i <= 100; ++i)
        values.push_back(i);
    return values;
}

// A blanked label holds one space, which is not equal to an empty string. The expected slots below
// use both, so the two must not be swapped.
const QString B = QStringLiteral(" ");

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the table of
// rows for its namesake. Each test builds its own panel, so no test depends on what another left
// behind.
class TestMiniHist : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builds_empty_labels_around_the_chart()
    {
        MiniHist panel(nullptr);
        QCOMPARE(panel.layout(), panel.horizontalLayout);
        QCOMPARE(panel.horizontalLayout->objectName(), QStringLiteral("horizontalLayout"));
        QCOMPARE(panel.horizontalLayout->count(), 3);
        QCOMPARE(panel.horizontalLayout->itemAt(0)->layout(), panel.gridLayoutLeft);
        QCOMPARE(panel.horizontalLayout->itemAt(1)->widget(), panel.vtl_stats_chart_view);
        QCOMPARE(panel.horizontalLayout->itemAt(2)->layout(), panel.gridLayoutRight);
        QCOMPARE(panel.gridLayoutLeft->itemAtPosition(1, 1)->widget(), panel.left2ValueLabel);
        QCOMPARE(panel.gridLayoutRight->itemAtPosition(2, 0)->widget(), panel.right3Label);
        QCOMPARE(panel.right3Label->objectName(), QStringLiteral("right3Label"));
        for (const auto &[label, value] : slots_of(panel)) {
            QCOMPARE(label, QString());
            QCOMPARE(value, QString());
        }
        // Compared with the application's default font rather than a fixed number, since that
        // default differs between platforms.
        QCOMPARE(panel.left1Label->font().pointSize(), QFont().pointSize() - 1);
        // Both sizes have the height 52, so only the width can vary, between 50 and 200.
        QCOMPARE(panel.vtl_stats_chart_view->maximumSize(), QSize(200, 52));
        QCOMPARE(panel.vtl_stats_chart_view->minimumSize(), QSize(50, 52));
        // Before the first update the view holds a single count of -1, a value no real bin can
        // have.
        QCOMPARE(panel.vtl_stats_chart_view->hist_values, QList<qint64>{-1});
        // The grids keep their labels' size; the chart takes what width is left.
        for (QGridLayout *grid : {panel.gridLayoutLeft, panel.gridLayoutRight})
            QCOMPARE(grid->sizeConstraint(), QLayout::SetFixedSize);
        QCOMPARE(panel.gridLayoutLeft->objectName(), QStringLiteral("gridLayoutLeft"));
        QCOMPARE(panel.gridLayoutRight->objectName(), QStringLiteral("gridLayoutRight"));
        QCOMPARE(panel.left1ValueLabel->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(panel.right3Label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(panel.vtl_stats_chart_view->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(panel.vtl_stats_chart_view->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QVERIFY(panel.vtl_stats_chart_view->renderHints().testFlag(QPainter::Antialiasing));
        // Nothing pads the panel or the chart: the toolbar gives them little height.
        QCOMPARE(panel.horizontalLayout->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(panel.vtl_stats_chart_view->contentsMargins(), QMargins(0, 0, 0, 0));
        // All twelve labels share the smaller font and the fixed policy without stretch.
        for (QLabel *label : panel.findChildren<QLabel *>()) {
            QCOMPARE(label->font().pointSize(), QFont().pointSize() - 1);
            QCOMPARE(label->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(label->sizePolicy().horizontalStretch(), 0);
            QCOMPARE(label->sizePolicy().verticalStretch(), 0);
        }
        // Six slots with two labels each. The loop above would also pass on an empty list, so this
        // count is what makes its checks mean something.
        QCOMPARE(panel.findChildren<QLabel *>().size(), 12);
        // No margin around the chart's viewport either: once laid out, the drawing area fills
        // the view.
        panel.show();
        // The viewport gets its final geometry only when the window has been laid out, so the
        // comparison has to wait until the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const MiniHistChartView *view = panel.vtl_stats_chart_view;
        QCOMPARE(view->viewport()->geometry(), view->contentsRect());
    }

    // Each slot's pair stands in its own grid cell under its own name, down the left grid, then
    // down the right one; an update writes slot i into exactly that pair.
    void slots_have_their_names_and_cells_data()
    {
        // QFETCH looks columns up by these names and types, and each row streams its values in
        // this same order. A change to one column has to be made in all three places.
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("left");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::newRow("slot 0") << 0 << true << 0 << "left1Label" << "left1ValueLabel";
        QTest::newRow("slot 1") << 1 << true << 1 << "left2Label" << "left2ValueLabel";
        QTest::newRow("slot 2") << 2 << true << 2 << "left3Label" << "left3ValueLabel";
        QTest::newRow("slot 3") << 3 << false << 0 << "right1Label" << "right1ValueLabel";
        QTest::newRow("slot 4") << 4 << false << 1 << "right2Label" << "right2ValueLabel";
        QTest::newRow("slot 5") << 5 << false << 2 << "right3Label" << "right3ValueLabel";
    }
    void slots_have_their_names_and_cells()
    {
        QFETCH(int, slot);
        QFETCH(bool, left);
        QFETCH(int, row);
        QFETCH(QString, label);
        QFETCH(QString, value);
        MiniHist panel(nullptr);
        QGridLayout *grid = left ? panel.gridLayoutLeft : panel.gridLayoutRight;
        // Three rows of a label and a value; a seventh item would mean that something shares a
        // cell or lies outside the expected rows.
        QCOMPARE(grid->count(), 6);
        auto *label_widget = qobject_cast<QLabel *>(grid->itemAtPosition(row, 0)->widget());
        auto *value_widget = qobject_cast<QLabel *>(grid->itemAtPosition(row, 1)->widget());
        QVERIFY(label_widget && value_widget);
        QCOMPARE(label_widget->objectName(), label);
        QCOMPARE(value_widget->objectName(), value);
        QCOMPARE(panel.findChild<QLabel *>(label), label_widget);
        QCOMPARE(panel.findChild<QLabel *>(value), value_widget);
        for (QLabel *widget : {label_widget, value_widget}) {
            // Layouts are not widgets, so labels placed in a nested grid belong to the widget that
            // carries the outermost layout.
            QCOMPARE(widget->parentWidget(), static_cast<QWidget *>(&panel));
            // The starting values differ from the expected ones, so the span checks pass only if
            // getItemPosition() really wrote them.
            int index_row = -1, column = -1, row_span = 0, column_span = 0;
            grid->getItemPosition(grid->indexOf(widget), &index_row, &column, &row_span, &column_span);
            QCOMPARE(row_span, 1);
            QCOMPARE(column_span, 1);
        }
        // Distinct values in every slot show where each pair lands.
        panel.update_stats({1, 2, 3}, {0, 1, 2, 3}, 6, QVariant(qint64(1)), QVariant(qint64(2)), QVariant(qint64(3)),
                           QVariant(qint64(4)), QVariant(qint64(6)), QVariant(qint64(5)), 1.0);
        // The call passes the maximum 6 before the mean 5. The mean is above the 75% point 4, so
        // its pair goes between "75%" and "Max", and the values read 1 to 6 in slot order.
        const QStringList labels{"Min", "25%", "50%", "75%", "Avg", "Max"};
        const QStringList values{"1", "2", "3", "4", "5", "6"};
        QCOMPARE(label_widget->text(), labels.at(slot));
        QCOMPARE(value_widget->text(), values.at(slot));
    }

    void many_values_show_quartiles_and_ten_bars()
    {
        MiniHist panel(nullptr);
        const ColStats s = stats_of(Column::from_double(one_to_hundred()));
        show(panel, s);
        const MiniHistChartView &view = *panel.vtl_stats_chart_view;
        // QHorizontalBarSeries does not derive from QBarSeries, so this cast succeeds only for the
        // upright form with many bars.
        QVERIFY(qobject_cast<QBarSeries *>(view.series));
        QCOMPARE(view.bar_set->count(), 10);
        // The range 1 to 100 cut into ten equal bins gives a width of 9.9: the first bin, 1 to
        // 10.9, holds 1 to 10, the next holds 11 to 20, and so on.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(view.bar_set->at(i), 10.0);
        QCOMPARE(view.bin_edges, s.bin_edges);
        QCOMPARE(view.hist_val_total_count, 100);
        QCOMPARE(view.avg_val, 50.5);
        // The spread reaches the chart too (its tool tips show it), not the mean in its place.
        QCOMPARE(view.std_val, s.stats.value(QStringLiteral("std")).toDouble());
        // The mean equals the median, so it comes after "50%".
        const Slots expected{{"Min", "1"}, {"25%", "25.75"}, {"50%", "50.5"},
                             {"Avg", "50.5"}, {"75%", "75.25"}, {"Max", "100"}};
        QCOMPARE(slots_of(panel), expected);
        QVERIFY(!panel.left2Label->isHidden());
        // The full form may be 300 wide; the reduced forms below are held to 240. The width limit
        // therefore shows which form the last update chose.
        QCOMPARE(panel.maximumSize(), QSize(300, 52));
    }

    void two_valued_column_shows_both_values_data()
    {
        QTest::addColumn<bool>("boolean");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("avg");
        // The means come from the five values in the test: three of five are true, giving 3 / 5 =
        // 0.6, and (2 * 2.5 + 3 * 7.5) / 5 = 5.5.
        QTest::newRow("boolean") << true << "True" << "False" << "0.6";
        QTest::newRow("two numbers") << false << "7.5" << "2.5" << "5.5";
    }
    void two_valued_column_shows_both_values()
    {
        QFETCH(bool, boolean);
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QFETCH(QString, avg);
        MiniHist panel(nullptr);
        show(panel, stats_of(Column::from_double(one_to_hundred())));  // labels of a first column
        const ColStats s = boolean ? stats_of(Column::from_bool({1, 0, 1, 1, 0}))
                                   : stats_of(Column::from_double({2.5, 7.5, 7.5, 7.5, 2.5}));
        // The statistics still deliver ten bins for two distinct values; reducing them to two bars
        // is the panel's work.
        QCOMPARE(s.hist_values.size(), 10);
        show(panel, s);
        const MiniHistChartView &view = *panel.vtl_stats_chart_view;
        QVERIFY(qobject_cast<QHorizontalBarSeries *>(view.series));
        // The counts keep bin order, lower value first: two times false or 2.5, three times true
        // or 7.5.
        QCOMPARE(view.hist_values, (QList<qint64>{2, 3}));
        // Two bars keep three edges: the first, the second and the last. The first and last stand
        // for the two values themselves, which is where the labels take them from.
        QCOMPARE(view.bin_edges, (QList<double>{s.bin_edges[0], s.bin_edges[1], s.bin_edges[10]}));
        // The upper value stands in the top left slot and the lower one in the bottom left. The
        // quartiles are dropped, the mean moves to slot 4, and slot 3 has a one-space label but an
        // empty value.
        const Slots expected{{B, upper}, {B, B}, {B, lower}, {B, ""}, {"Avg", avg}, {B, B}};
        QCOMPARE(slots_of(panel), expected);
        // The panel is not shown in this test, so isVisible() would be false for every label.
        // isHidden() tells a label that was hidden itself from one whose parent is merely not
        // shown.
        QVERIFY(panel.left2Label->isHidden());
        QVERIFY(panel.left2ValueLabel->isHidden());
        QCOMPARE(panel.maximumSize(), QSize(240, 52));

        // A many-valued column afterwards brings the hidden pair and the full width back.
        show(panel, stats_of(Column::from_double(one_to_hundred())));
        QVERIFY(!panel.left2Label->isHidden());
        QVERIFY(!panel.left2ValueLabel->isHidden());
        QCOMPARE(panel.maximumSize(), QSize(300, 52));
        QCOMPARE(panel.left2Label->text(), QStringLiteral("25%"));
    }

    void constant_column_shows_its_one_value_data()
    {
        QTest::addColumn<bool>("boolean");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QString>("value");
        // Doubles serve all rows so that one table covers both column types; the test turns them
        // into flags for the boolean rows.
        QTest::newRow("number") << false << QList<double>{7, 7, 7} << "7";
        QTest::newRow("always true") << true << QList<double>{1, 1} << "True";
        QTest::newRow("always false") << true << QList<double>{0, 0, 0} << "False";
    }
    void constant_column_shows_its_one_value()
    {
        QFETCH(bool, boolean);
        QFETCH(QList<double>, values);
        QFETCH(QString, value);
        MiniHist panel(nullptr);
        std::vector<uint8_t> flags;
        for (double v : values)
            flags.push_back(v != 0.0);
        const ColStats s = boolean ? stats_of(Column::from_bool(flags))
                                   : stats_of(Column::from_double({values.begin(), values.end()}));
        show(panel, s);
        const MiniHistChartView &view = *panel.vtl_stats_chart_view;
        QVERIFY(qobject_cast<QHorizontalBarSeries *>(view.series));
        // The single bar carries the whole column, so three sevens give one count of 3.
        QCOMPARE(view.hist_values, QList<qint64>{values.size()});
        // A constant column falls into the sixth of the ten bins. The bar keeps that bin's two
        // edges, and the lower one, edge 5, is the value shown.
        QCOMPARE(view.bin_edges, (QList<double>{s.bin_edges[5], s.bin_edges[6]}));
        // The value stands alone in the middle left slot. Its label is an empty string, while the
        // other five slots hold a single space in both labels.
        const Slots expected{{B, B}, {"", value}, {B, B}, {B, B}, {B, B}, {B, B}};
        QCOMPARE(slots_of(panel), expected);
        QVERIFY(!panel.left2ValueLabel->isHidden());
        QCOMPARE(panel.maximumSize(), QSize(240, 52));
    }

    // The one value of a constant column stands in the pair that a two-valued column hid: it is
    // shown again.
    void constant_column_after_a_two_valued_one_shows_its_value()
    {
        MiniHist panel(nullptr);
        // Hiding a label lasts across updates, unlike its text, which is overwritten. The one-bar
        // form therefore has to show the middle left pair again itself.
        show(panel, stats_of(Column::from_bool({1, 0, 1, 1, 0})));
        QVERIFY(panel.left2Label->isHidden());
        QVERIFY(panel.left2ValueLabel->isHidden());
        show(panel, stats_of(Column::from_double({7, 7, 7})));
        QCOMPARE(slots_of(panel).at(1), (QPair<QString, QString>{"", "7"}));
        QVERIFY(!panel.left2Label->isHidden());
        QVERIFY(!panel.left2ValueLabel->isHidden());
        QCOMPARE(panel.maximumSize(), QSize(240, 52));
    }

    // Pins the boundary for boolean texts: an edge of exactly 0.5 reads "False", as 0 does, while
    // 1 reads "True".
    void boolean_value_at_one_half_reads_false()
    {
        MiniHist panel(nullptr);
        QList<double> edges;
        for (int i = 0; i <= 10; ++i)
            edges << i * 0.1;
        // Set outright so that the tested edge is exactly 0.5 and does not rest on how the product
        // above is rounded.
        edges[5] = 0.5;
        // All four values sit in the sixth bin, which selects the one-bar form and makes edge 5
        // the shown value. The final true marks the column as boolean.
        panel.update_stats({0, 0, 0, 0, 0, 4, 0, 0, 0, 0}, edges, 4, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.0, true);
        QCOMPARE(panel.left2ValueLabel->text(), QStringLiteral("False"));
    }

    void no_values_at_all_draw_two_empty_bars()
    {
        MiniHist panel(nullptr);
        panel.update_stats(QList<qint64>(10, 0), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 0.0, 0.0, 0.0, 0.0, 0.0,
                           0.0, 0.0);
        // With a total of 0, the sixth bin alone and the two end bins together both account for
        // all values. The two-bar form has to win, so the order in which the forms are tested
        // matters.
        QCOMPARE(panel.vtl_stats_chart_view->hist_values, (QList<qint64>{0, 0}));
        QCOMPARE(panel.vtl_stats_chart_view->bin_edges, (QList<double>{0, 1, 10}));
        // The top left slot takes the last edge, as for any two-bar column; the maximum passed in
        // was 0.0.
        QCOMPARE(panel.left1ValueLabel->text(), QStringLiteral("10"));
    }

    void mean_takes_its_place_among_the_quartiles_data()
    {
        QTest::addColumn<double>("avg");
        QTest::addColumn<QStringList>("labels");
        // The labels are in slot order. "Min" stays first and "Max" last; only the place of "Avg"
        // among the quartiles differs.
        const QStringList before_25{"Min", "Avg", "25%", "50%", "75%", "Max"};
        const QStringList before_50{"Min", "25%", "Avg", "50%", "75%", "Max"};
        const QStringList before_75{"Min", "25%", "50%", "Avg", "75%", "Max"};
        const QStringList before_max{"Min", "25%", "50%", "75%", "Avg", "Max"};
        QTest::newRow("below the 25% point") << 1.5 << before_25;
        // The mean goes in front of the first quartile that is strictly greater. At 2.0 it is not
        // below the 25% point 2.0 but is below the median 3.0, so it lands between them.
        QTest::newRow("equal to the 25% point") << 2.0 << before_50;
        QTest::newRow("between 50% and 75%") << 3.5 << before_75;
        QTest::newRow("equal to the 75% point") << 4.0 << before_max;
        QTest::newRow("above the 75% point") << 4.5 << before_max;
    }
    void mean_takes_its_place_among_the_quartiles()
    {
        QFETCH(double, avg);
        QFETCH(QStringList, labels);
        MiniHist panel(nullptr);
        // The quartiles are 2, 3 and 4. The end bins hold 1 + 4 = 5 of 10 values, so the counts
        // are not reduced and all six pairs are in use.
        panel.update_stats({1, 2, 3, 4}, {1, 2, 3, 4, 5}, 10, 1.0, 2.0, 3.0, 4.0, 5.0, avg, 1.0);
        QStringList shown;
        for (const auto &pair : slots_of(panel))
            shown << pair.first;
        QCOMPARE(shown, labels);
    }

    void integers_show_plain_digits_and_floats_the_formatter()
    {
        MiniHist panel(nullptr);
        // Only the minimum and the mean are integers here. The mean 2000 is above the 75% point
        // 1700, so it takes slot 4 and the maximum slot 5, even though the mean exceeds that
        // maximum.
        panel.update_stats({1, 2, 3}, {0, 1, 2, 3}, 6, QVariant(qint64(1234)), 1500.0, 1600.0, 1700.0, 1234.5,
                           QVariant(qint64(2000)), 1.0);
        QCOMPARE(panel.left1ValueLabel->text(), QStringLiteral("1234"));
        QCOMPARE(panel.right3Label->text(), QStringLiteral("Max"));
        QCOMPARE(panel.right3ValueLabel->text(),
                 QString::fromStdString(NumberFormatUtil(true).format_number(1234.5)));
        // These two checks fix the digits themselves, so the test does not rest on the formatter
        // alone, while leaving open what stands between the first digit and the rest.
        QVERIFY(panel.right3ValueLabel->text().startsWith(QStringLiteral("1")));
        QVERIFY(panel.right3ValueLabel->text().endsWith(QStringLiteral("234.5")));
        QCOMPARE(panel.right2ValueLabel->text(), QStringLiteral("2000"));
    }

    // A floating-point value is written by the short number formatter (decimals by size,
    // trailing zeros dropped); integers and texts as they stand.
    void values_are_written_by_their_type_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");  // "." standing for the formatter's decimal point
        QTest::newRow("above a thousand: one decimal") << QVariant(1234.56) << "1234.6";
        QTest::newRow("below a thousand: two decimals") << QVariant(12.3456) << "12.35";
        QTest::newRow("below one: three decimals") << QVariant(0.123456) << "0.123";
        QTest::newRow("below a hundredth: four decimals") << QVariant(0.0012345) << "0.0012";
        // Below one, three decimals are kept, giving 0.100, and dropping the zeros leaves 0.1.
        QTest::newRow("trailing zeros dropped") << QVariant(0.1004) << "0.1";
        QTest::newRow("integer") << QVariant(qint64(1234567)) << "1234567";
        // A text that looks like a number must not be parsed: as a double it would be cut to
        // 0.123.
        QTest::newRow("text") << QVariant(QStringLiteral("0.123456")) << "0.123456";
    }
    void values_are_written_by_their_type()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        MiniHist panel(nullptr);
        // Taken from the panel's own formatter so that the expectations hold whatever decimal
        // point it uses.
        const QString point = QString::fromStdString(panel.vtl_number_format_util.decimal_point());
        // Three bars: the first slot holds the minimum.
        panel.update_stats({1, 2, 3}, {0, 1, 2, 3}, 6, value, 1.0, 2.0, 3.0, 4.0, 2.5, 1.0);
        QCOMPARE(panel.left1Label->text(), QStringLiteral("Min"));
        // A text is shown as it stands, so its "." must stay; an integer contains none, which
        // makes the replacement harmless for it.
        if (value.typeId() != QMetaType::QString)
            shown.replace(QLatin1Char('.'), point);
        QCOMPARE(panel.left1ValueLabel->text(), shown);
    }

    // The one or two values of a column with fewer bars are its edges, written by the formatter.
    void edges_of_one_or_two_bars_are_formatted_data()
    {
        QTest::addColumn<QList<qint64>>("counts");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QStringList>("values");  // the six value texts, "." for the decimal point
        // The ends hold 3 + 2 = 5 values, the whole total, and that is what selects the two-bar
        // form.
        QList<qint64> both_ends(10, 0);
        both_ends.first() = 3;
        both_ends.last() = 2;
        // Index 5 holds all 4 of 4 values, which selects the one-bar form.
        QList<qint64> sixth_bin(10, 0);
        sixth_bin[5] = 4;
        // The last edge 1234.56 is written as 1234.6 in slot 0 and the first edge 0.123456 as
        // 0.123 in slot 2; the 0.5 in slot 4 is the mean.
        QTest::newRow("two bars: last and first edge") << both_ends << qint64(5)
                                                       << QStringList{"1234.6", " ", "0.123", "", "0.5", " "};
        // Edge 5 is 12.3456, written with two decimals as 12.35. The mean is not shown in this
        // form.
        QTest::newRow("one bar: its lower edge") << sixth_bin << qint64(4)
                                                 << QStringList{" ", "12.35", " ", " ", " ", " "};
    }
    void edges_of_one_or_two_bars_are_formatted()
    {
        QFETCH(QList<qint64>, counts);
        QFETCH(qint64, total);
        QFETCH(QStringList, values);
        QList<double> edges{0.123456, 1.5, 2.5, 3.5, 4.5, 12.3456, 20.0, 30.0, 40.0, 50.0, 1234.56};
        MiniHist panel(nullptr);
        const QString point = QString::fromStdString(panel.vtl_number_format_util.decimal_point());
        // The minimum, quartiles and maximum are all 0.0, so any of them reaching a label in place
        // of an edge would show up as a wrong text.
        panel.update_stats(counts, edges, total, 0.0, 0.0, 0.0, 0.0, 0.0, 0.5, 0.1);
        QStringList shown;
        for (const auto &pair : slots_of(panel))
            shown << pair.second;
        for (QString &text : values)
            text.replace(QLatin1Char('.'), point);
        QCOMPARE(shown, values);
    }

    void empty_histogram_is_refused_and_changes_nothing()
    {
        MiniHist panel(nullptr);
        show(panel, stats_of(Column::from_double(one_to_hundred())));
        // The panel is filled first and its state copied, so that an update which had already
        // changed something before throwing would be noticed.
        const Slots before = slots_of(panel);
        const QList<qint64> counts_before = panel.vtl_stats_chart_view->hist_values;
        // Caught by hand because the message is checked as well as the type. Reaching QFAIL means
        // nothing was thrown, and it ends the test there.
        try {
            panel.update_stats({}, {0.0}, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
            QFAIL("an empty histogram was accepted");
        } catch (const vantrelcore::VTLError &e) {
            QCOMPARE(e.message(), QStringLiteral("Wrong len for hist_values: 0"));
        }
        QCOMPARE(slots_of(panel), before);
        QCOMPARE(panel.vtl_stats_chart_view->hist_values, counts_before);
        QCOMPARE(panel.maximumSize(), QSize(300, 52));
    }

    // Edges too few for the reduction that applies: the update stops there, so the chart, the
    // pairs and the size keep what the previous column left.
    void too_few_edges_raise_without_reading_past_them_data()
    {
        QTest::addColumn<QList<qint64>>("counts");
        QTest::addColumn<QList<double>>("edges");
        QTest::addColumn<qint64>("total");
        // The sixth bin holds all 5 values, so the one-bar form applies and needs edges 5 and 6,
        // but the list ends at index 5.
        QTest::newRow("one bar, no edge after the sixth") << QList<qint64>{0, 0, 0, 0, 0, 5, 0}
                                                          << QList<double>{0, 1, 2, 3, 4, 5} << qint64(5);
        // The ends hold 3 + 2 = 5 values, so the two-bar form applies and needs a second edge,
        // which is not there.
        QTest::newRow("two bars, one edge only") << QList<qint64>{3, 0, 0, 2} << QList<double>{0} << qint64(5);
    }
    void too_few_edges_raise_without_reading_past_them()
    {
        QFETCH(QList<qint64>, counts);
        QFETCH(QList<double>, edges);
        QFETCH(qint64, total);
        MiniHist panel(nullptr);
        const ColStats s = stats_of(Column::from_double(one_to_hundred()));
        show(panel, s);
        const Slots before = slots_of(panel);
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError,
                                 panel.update_stats(counts, edges, total, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0));
        // Compared with the statistics of the first column: the reduced counts must not reach the
        // view before the edges have proved sufficient.
        QCOMPARE(panel.vtl_stats_chart_view->hist_values, s.hist_values);
        QCOMPARE(panel.vtl_stats_chart_view->bin_edges, s.bin_edges);
        QCOMPARE(slots_of(panel), before);
        QCOMPARE(panel.maximumSize(), QSize(300, 52));
    }

    void clicked_bar_is_read_back_from_the_chart_view()
    {
        int clicked = -1;
        double clicked_edge = -1;
        bool vertical = false;
        // Declared before it is assigned because the callback captures this pointer by reference.
        // It is read only when a bar is clicked, after the assignment is done.
        std::unique_ptr<MiniHist> panel;
        panel = std::make_unique<MiniHist>(nullptr, [&] {
            // What the worksheet's bar-click handler reads.
            const MiniHistChartView *view = panel->vtl_stats_chart_view;
            clicked = view->current_series_pos;
            // value() returns -1 for a position outside the list, so a bad index fails the
            // comparison below instead of reading past the end.
            clicked_edge = view->bin_edges.value(clicked, -1);
            vertical = qobject_cast<QBarSeries *>(view->series) != nullptr;
        });
        const ColStats s = stats_of(Column::from_double(one_to_hundred()));
        show(*panel, s);
        panel->resize(AppDef::M_HIST_WITH_LABELS_MAX_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        MiniHistChartView *view = panel->vtl_stats_chart_view;
        // Bars stand at x = 0, 1, 2 and so on, so x = 3 is the bar with index 3, the fourth from
        // the left, and y = 0 is its foot. The mapping needs the laid-out chart, hence the wait
        // above.
        const QPoint third_bar = view->chart()->mapToPosition(QPointF(3, 0)).toPoint();
        // A graphics view receives its mouse events through the viewport, so the click is sent
        // there and not to the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, third_bar);
        QCOMPARE(clicked, 3);
        QCOMPARE(clicked_edge, s.bin_edges[3]);
        QVERIFY(vertical);
    }

    void chart_background_follows_the_theme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("light") << false << true << QColor(Qt::white);
        // In dark mode the chart draws no background at all, so whatever lies behind it shows
        // through.
        QTest::newRow("dark") << true << false << QColor(Qt::transparent);
    }
    void chart_background_follows_the_theme()
    {
        QFETCH(bool, dark);
        QFETCH(bool, visible);
        QFETCH(QColor, colour);
        // The view keeps a pointer to this state. Declared before the panel, it is destroyed after
        // it.
        runtimecontext::AppState state;
        // Set before the panel is built, because the background is checked straight after
        // construction, without any update.
        state.is_dark_mode = dark;
        MiniHist panel(nullptr, {}, &state);
        QCOMPARE(panel.vtl_stats_chart_view->runtimecontext, &state);
        QCOMPARE(panel.vtl_stats_chart_view->chart()->isBackgroundVisible(), visible);
        QCOMPARE(panel.vtl_stats_chart_view->chart()->backgroundBrush().color(), colour);
        // The bars keep the chart's default series colour in both themes.
        show(panel, stats_of(Column::from_double(one_to_hundred())));
        QCOMPARE(panel.vtl_stats_chart_view->chart()->theme(), QChart::ChartThemeLight);
    }

    void set_chart_animation_leaves_the_chart_as_it_was()
    {
        MiniHist panel(nullptr);
        show(panel, stats_of(Column::from_double(one_to_hundred())));
        QChart *chart = panel.vtl_stats_chart_view->chart();
        const int bars = panel.vtl_stats_chart_view->bar_set->count();
        for (bool animated : {true, false}) {
            panel.set_chart_animation(animated);
            QCOMPARE(panel.vtl_stats_chart_view->chart(), chart);
            // The animation options stay the same for true and for false: the call must neither
            // switch them nor rebuild the chart or its bars.
            QCOMPARE(chart->animationOptions(), QChart::AllAnimations);
            QCOMPARE(panel.vtl_stats_chart_view->bar_set->count(), bars);
        }
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMiniHist)
#include "tst_minihist.moc"
