// VTLTM: cell texts of every column type with missing values, alignment, titles with sort
// arrows and type icons (from the icon set current when drawn), the worksheet's hidden and
// moved columns through a model reset, and the model without rows or after delete_().
#include "glyphstore/icon_manager.h"
#include "gridmodel/vtltm.h"
#include "support/light_icons.h"
#include "vantrelcore/core_def.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using namespace vantrel;
using vantrelcore::ColViewStat;
using vantrelcore::Column;
using vantrelcore::DataFrame;
using vantrelcore::DataFramePtr;
using vantrelcore::DType;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;

namespace {

// The parts of a worksheet the model reads.
struct TestSheet {
    // The model reads the sheet through a shared reference, so a test can replace these members
    // after construction and reset the model.
    DataFramePtr df;
    vantrelcore::ColViewStatList col_view_stat_list;
    QList<Step> step_list;
};

constexpr int64_t NS_PER_SEC = 1000000000;

// Nine columns, one of each kind, three rows; the third row (or another) holds missing values.
DataFramePtr all_types_frame()
{
    const double nan = std::nan("");
    // The second list of a column marks valid rows with 1; the value in a slot marked 0 is just
    // filler. Float columns use NaN instead and categories use code -1. The datetime column holds
    // 0 twice, once missing and once valid, so the epoch cannot be mistaken for a missing value.
    return DataFrame::make(
        {"i", "i8", "u", "f", "f32", "b", "s", "d", "c"},
        {Column::from_int64({1234567, -3, 0}, {1, 1, 0}),
         Column::from_int64({7, 0, -1}, {1, 0, 1}, DType::INT8),
         Column::from_uint64({18446744073709551615ull, 0, 0}, {1, 1, 0}),
         Column::from_double({1234.5, 0.123456, nan}),
         Column::from_double({0.1, 2.5, nan}, {}, DType::FLOAT32),
         Column::from_bool({1, 0, 0}, {1, 1, 0}),
         Column::from_strings({"h\xc3\xa9llo", "", ""}, {1, 1, 0}),
         Column::from_datetime_ns({1614834367 * NS_PER_SEC, 0, 0}, {1, 0, 1}),
         Column::from_category({1, -1, 0}, Column::from_strings({"x", "y"}))});
}

// A int64, B text, C float64.
DataFramePtr abc_frame()
{
    return DataFrame::make({"A", "B", "C"}, {Column::from_int64({1, 2}), Column::from_strings({"p", "q"}),
                                             Column::from_double({0.5, 1.5})});
}

// Entry i describes frame column i, and view_index[i] is the view column it is shown at. `hidden`
// must be at least as long as `view_index`. A shorter pair of lists leaves the later frame columns
// without a state.
vantrelcore::ColViewStatList view_state(const QList<int> &view_index, const QList<bool> &hidden)
{
    vantrelcore::ColViewStatList states;
    const QStringList names = {"A", "B", "C"};
    for (int i = 0; i < view_index.size(); ++i) {
        ColViewStat s;
        s.col_name = names.value(i);
        s.view_index = view_index[i];
        s.is_hidden = hidden[i];
        states.append(s);
    }
    return states;
}

Step sort_step(const QStringList &keys, const std::optional<QVariantList> &ascending)
{
    // Without a value the ascending parameter is left out of the step entirely, which is a
    // different input from a list that is present but has the wrong length.
    vantrelcore::StepParamDict params{{StepParam::COLUMN_LIST, keys}};
    if (ascending)
        params.insert(StepParam::ASCENDING_LIST, *ascending);
    return Step(StepType::SORT, params);
}

}  // namespace

// Most tests build a model with attach() and read it through the small helpers, which take view
// columns, not frame columns. Every attached model is also watched by Qt's model tester, so a
// breach of the item model contract fails the running test even where no check asks for it.
class TestVTLTM : public QObject {
    Q_OBJECT

    std::unique_ptr<VTLTM> model;
    // Declared after the model so that it is destroyed before the model it points to.
    std::unique_ptr<QAbstractItemModelTester> tester;

    void attach(std::unique_ptr<VTLTM> m)
    {
        // The old tester must go first, because the move assignment below destroys the model it is
        // watching.
        tester.reset();
        model = std::move(m);
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    QVariant cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return model->data(model->index(row, column), role);
    }
    QString title(int section) const { return model->headerData(section, Qt::Horizontal).toString(); }
    // Returns 0 when the header offers no icon. Copies of a QIcon share their cache key, so equal
    // keys mean the model handed out that very icon.
    qint64 icon_key(int section) const
    {
        const QVariant v = model->headerData(section, Qt::Horizontal, Qt::DecorationRole);
        return v.isValid() ? v.value<QIcon>().cacheKey() : 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        testsupport::use_light_icons();
        // The type icons must be told apart for the checks below to mean anything.
        const QSet<qint64> keys = {icons_glbl.txt_icon.cacheKey(), icons_glbl.int_icon.cacheKey(),
                                   icons_glbl.float_icon.cacheKey(), icons_glbl.date_icon.cacheKey(),
                                   icons_glbl.bool_icon.cacheKey()};
        QCOMPARE(keys.size(), 5);
        // icon_key() uses 0 for "no icon", so a real icon with that key would make the checks
        // ambiguous.
        QVERIFY(!keys.contains(0));
    }

    // Runs after every test function and every data row, so no model outlives the sheet or the
    // icon set of its test. The tester goes before the model, as in attach().
    void cleanup()
    {
        tester.reset();
        model.reset();
    }

    void cell_texts_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("int64") << 0 << 0 << "1234567";
        QTest::newRow("negative int64") << 0 << 1 << "-3";
        QTest::newRow("missing int64") << 0 << 2 << "";
        QTest::newRow("int8") << 1 << 0 << "7";
        QTest::newRow("missing int8") << 1 << 1 << "";
        // The largest uint64 does not fit a signed 64-bit integer; passing through one would show
        // -1.
        QTest::newRow("uint64 max") << 2 << 0 << "18446744073709551615";
        QTest::newRow("missing uint64") << 2 << 2 << "";
        QTest::newRow("float64 thousands") << 3 << 0 << "1234.5";
        // The frame holds 0.123456: float64 texts are rounded to four decimals, and 1234.5 above
        // shows that trailing zeros are not padded.
        QTest::newRow("float64 below one") << 3 << 1 << "0.1235";
        QTest::newRow("missing float64") << 3 << 2 << "";
        // The nearest float to 0.1 widens to about 0.1000000015 as a double, so the text has to
        // come from the float's own precision.
        QTest::newRow("float32 plain text") << 4 << 0 << "0.1";
        QTest::newRow("float32 whole") << 4 << 1 << "2.5";
        QTest::newRow("missing float32") << 4 << 2 << "";
        QTest::newRow("true") << 5 << 0 << "True";
        QTest::newRow("false") << 5 << 1 << "False";
        QTest::newRow("missing bool") << 5 << 2 << "";
        QTest::newRow("text") << 6 << 0 << QString::fromUtf8("h\xc3\xa9llo");
        QTest::newRow("missing text") << 6 << 2 << "";
        // 1614834367 seconds after the epoch, stored as nanoseconds; the text carries no fraction
        // and no time zone.
        QTest::newRow("datetime") << 7 << 0 << "2021-03-04 05:06:07";
        QTest::newRow("missing datetime") << 7 << 1 << "";
        QTest::newRow("epoch") << 7 << 2 << "1970-01-01 00:00:00";
        QTest::newRow("category") << 8 << 0 << "y";
        QTest::newRow("missing category") << 8 << 1 << "";
        QTest::newRow("category first value") << 8 << 2 << "x";
    }
    void cell_texts()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QString, text);
        attach(std::make_unique<VTLTM>(VTLTMOptions{.df = all_types_frame()}));
        const QVariant v = cell(row, column);
        // A missing value is an empty string, not an invalid QVariant, so the type is checked
        // before the text.
        QCOMPARE(v.typeId(), QMetaType::QString);
        QCOMPARE(v.toString(), text);
    }

    // Long texts are shown as their first thousand characters and "…", in a text column and in
    // a category column alike; a character of two UTF-16 units is never cut in half.
    void long_texts_are_shown_shortened_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");  // two UTF-16 units
        const QString x999 = QString(999, QLatin1Char('x'));
        QTest::newRow("exactly the limit") << QString(1000, QLatin1Char('x')) << QString(1000, QLatin1Char('x'));
        // x999 plus one more "x" makes the thousand characters that are kept; the ellipsis comes
        // on top of the limit.
        QTest::newRow("one past the limit") << QString(1001, QLatin1Char('x')) << x999 + QLatin1Char('x') + QChar(0x2026);
        QTest::newRow("megabytes") << QString(3000000, QLatin1Char('x')) << x999 + QLatin1Char('x') + QChar(0x2026);
        // The limit counts UTF-16 units, not stored bytes: each of these characters takes two
        // bytes in UTF-8, yet a thousand of them are kept.
        QTest::newRow("two-byte characters") << QString(5000, QChar(0xe9)) << QString(1000, QChar(0xe9)) + QChar(0x2026);
        // The emoji takes units 1000 and 1001. Cutting at 1000 would leave half a surrogate pair,
        // so the whole character is dropped and 999 units remain.
        QTest::newRow("pair across the limit") << x999 + emoji + QStringLiteral("tail") << x999 + QChar(0x2026);
        QTest::newRow("pair before the limit") << QString(998, QLatin1Char('x')) + emoji + QStringLiteral("tail")
                                               << QString(998, QLatin1Char('x')) + emoji + QChar(0x2026);
        // 998 units and a pair make exactly 1000, so nothing is cut and no ellipsis appears.
        QTest::newRow("pair at the end of a short text") << QString(998, QLatin1Char('x')) + emoji
                                                         << QString(998, QLatin1Char('x')) + emoji;
    }
    void long_texts_are_shown_shortened()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        const std::string bytes = value.toStdString();
        // The same bytes are stored once as plain text and once as a category value, since the two
        // column kinds must shorten alike. The second row checks that a long neighbour leaves
        // short texts alone.
        attach(std::make_unique<VTLTM>(VTLTMOptions{
            .df = DataFrame::make({"s", "c"}, {Column::from_strings({bytes, "short"}),
                                               Column::from_category({0, 1}, Column::from_strings({bytes, "short"}))})}));
        QCOMPARE(cell(0, 0).toString(), shown);
        QCOMPARE(cell(0, 1).toString(), shown);
        QCOMPARE(cell(1, 0).toString(), QStringLiteral("short"));
        QCOMPARE(cell(1, 1).toString(), QStringLiteral("short"));
    }

    void alignment_icons_and_titles_by_type_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("icon");
        QTest::newRow("int64") << 0 << true << "int";
        QTest::newRow("int8") << 1 << true << "int";
        QTest::newRow("uint64") << 2 << true << "int";
        QTest::newRow("float64") << 3 << true << "float";
        // float32 keeps the float icon but is aligned left, unlike float64; the icon and the
        // alignment do not follow from one shared notion of "number".
        QTest::newRow("float32") << 4 << false << "float";
        QTest::newRow("bool") << 5 << false << "bool";
        QTest::newRow("text") << 6 << false << "text";
        QTest::newRow("datetime") << 7 << false << "date";
        // A category column has no type icon; the empty name maps to key 0, which is what
        // icon_key() returns then.
        QTest::newRow("category") << 8 << false << "";
    }
    void alignment_icons_and_titles_by_type()
    {
        QFETCH(int, column);
        QFETCH(bool, right);
        QFETCH(QString, icon);
        const QHash<QString, qint64> icons = {{"int", icons_glbl.int_icon.cacheKey()},
                                              {"float", icons_glbl.float_icon.cacheKey()},
                                              {"bool", icons_glbl.bool_icon.cacheKey()},
                                              {"text", icons_glbl.txt_icon.cacheKey()},
                                              {"date", icons_glbl.date_icon.cacheKey()},
                                              {"", 0}};
        const DataFramePtr frame = all_types_frame();
        attach(std::make_unique<VTLTM>(VTLTMOptions{.df = frame}));
        const int expected = int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        // All three rows are checked because alignment depends on the column's type, and a missing
        // value must not change it.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(cell(row, column, Qt::TextAlignmentRole).toInt(), expected);
        QCOMPARE(icon_key(column), icons[icon]);
        QCOMPARE(title(column), frame->column_name(column));
        QCOMPARE(model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft));

        // A preview shows no type icons; texts and alignment stay.
        attach(std::make_unique<VTLTM>(VTLTMOptions{.df = frame, .display_column_types = false}));
        QVERIFY(!model->headerData(column, Qt::Horizontal, Qt::DecorationRole).isValid());
        QCOMPARE(cell(0, column, Qt::TextAlignmentRole).toInt(), expected);
        QCOMPARE(title(column), frame->column_name(column));
    }

    // The type icons come from the shared icon manager when the title is drawn: after a switch
    // between the light and the dark icons the same model shows the other set.
    void type_icons_follow_the_current_icon_set()
    {
        // Compares drawn pixels rather than cache keys: a key tells which icon object was handed
        // out, but not which picture it shows.
        const auto image_of = [](const QVariant &icon) { return icon.value<QIcon>().pixmap(QSize(16, 16)).toImage(); };
        const QImage light = image_of(QIcon(QStringLiteral(":/rc/img/mini/hashtag.png")));
        const QImage dark = image_of(QIcon(QStringLiteral(":/rc/img/mini/hashtag_dark.png")));
        QVERIFY(!light.isNull() && !dark.isNull());
        // If both files held the same picture, the comparisons below would pass whichever set the
        // model used.
        QVERIFY(light != dark);
        // The icon manager is shared by all tests. A failed check returns early from the function,
        // so the light icons are restored by a guard and not by a last statement.
        const auto restore = qScopeGuard([] { testsupport::use_light_icons(); });
        auto sheet = std::make_shared<TestSheet>(TestSheet{abc_frame(), view_state({0, 1, 2}, {false, false, false}), {}});
        attach(std::make_unique<VTLTM>(VTLTMOptions{.ws = WorksheetRef::of(sheet)}));
        QCOMPARE(image_of(model->headerData(0, Qt::Horizontal, Qt::DecorationRole)), light);
        // Switches to dark and back on one model without resetting it. A model that kept its own
        // copy of the icon from construction would fail on the first pass.
        for (const bool dark_mode : {true, false}) {
            icons_glbl.is_dark_mode = dark_mode;
            icons_glbl.reset_icons();
            QCOMPARE(icon_key(0), icons_glbl.int_icon.cacheKey());
            QCOMPARE(image_of(model->headerData(0, Qt::Horizontal, Qt::DecorationRole)), dark_mode ? dark : light);
        }
    }

    void frame_only_model()
    {
        attach(std::make_unique<VTLTM>(VTLTMOptions{.df = abc_frame()}));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->columnCount(), 3);
        // A flat table: nothing lies beneath a cell.
        QCOMPARE(model->rowCount(model->index(1, 2)), 0);
        QCOMPARE(model->columnCount(model->index(1, 2)), 0);
        QCOMPARE(title(0), QString("A"));
        QCOMPARE(title(2), QString("C"));
        // One past the last column: the header answers with an invalid value, which reads as an
        // empty string.
        QCOMPARE(title(3), QString());
        // Row titles are numbered from 0, so section 1 reads "1", and section 2 lies past the two
        // rows.
        QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QString("1"));
        QCOMPARE(model->headerData(2, Qt::Vertical).toString(), QString());
        QVERIFY(!model->headerData(0, Qt::Vertical, Qt::DecorationRole).isValid());
        QVERIFY(!model->headerData(0, Qt::Vertical, Qt::TextAlignmentRole).isValid());
        QCOMPARE(model->get_column_index("C"), 2);
        // The lookup is case-sensitive and reports an unknown name as -1.
        QCOMPARE(model->get_column_index("c"), -1);
        QCOMPARE(model->get_column_index("D"), -1);
        for (int role : {int(Qt::ToolTipRole), int(Qt::EditRole), int(Qt::DecorationRole), int(Qt::FontRole)})
            QVERIFY(!cell(0, 0, role).isValid());
        QVERIFY(!model->data(QModelIndex()).isValid());
        QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        QVERIFY(!model->ws().has_value());
    }

    void hidden_and_moved_columns_follow_the_view_state_after_a_reset()
    {
        // Shown as C, A, B with B hidden.
        auto sheet = std::make_shared<TestSheet>(TestSheet{abc_frame(), view_state({1, 2, 0}, {false, true, false}), {}});
        attach(std::make_unique<VTLTM>(VTLTMOptions{.ws = WorksheetRef::of(sheet)}));
        QCOMPARE(model->df(), sheet->df);
        // A hidden column still counts; the model blanks its title, texts and icon instead of
        // removing it, so view column numbers stay stable.
        QCOMPARE(model->columnCount(), 3);
        QCOMPARE(title(0), QString("C"));
        QCOMPARE(cell(0, 0).toString(), QString("0.5"));
        QCOMPARE(icon_key(0), icons_glbl.float_icon.cacheKey());
        QCOMPARE(cell(1, 0, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(title(1), QString("A"));
        QCOMPARE(cell(1, 1).toString(), QString("2"));
        QCOMPARE(icon_key(1), icons_glbl.int_icon.cacheKey());
        QCOMPARE(title(2), QString());
        QCOMPARE(cell(0, 2).toString(), QString());
        QCOMPARE(icon_key(2), 0);
        // Alignment follows the frame column shown there, hidden or not.
        QCOMPARE(cell(0, 2, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
        // The lookup answers with the position in the frame, not in the view: C is shown at 0 but
        // found at 2, and the hidden B is found as well.
        QCOMPARE(model->get_column_index("C"), 2);
        QCOMPARE(model->get_column_index("B"), 1);

        // Unhide B and show the frame order again; the owner resets the model.
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        // The list is replaced behind the model's back; the reset that follows is the only notice
        // the model gets of it.
        sheet->col_view_stat_list = view_state({0, 1, 2}, {false, false, false});
        model->beginResetModel();
        model->endResetModel();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(title(0), QString("A"));
        QCOMPARE(title(1), QString("B"));
        QCOMPARE(cell(1, 1).toString(), QString("q"));
        QCOMPARE(icon_key(1), icons_glbl.txt_icon.cacheKey());
        QCOMPARE(title(2), QString("C"));
        QCOMPARE(cell(1, 2).toString(), QString("1.5"));
        QCOMPARE(cell(0, 0, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    }

    void view_column_without_a_state_shows_the_frame_column_of_that_number()
    {
        // Only A has a state (shown at 2): view columns 0 and 1 have none.
        auto sheet = std::make_shared<TestSheet>(TestSheet{abc_frame(), view_state({2}, {false}), {}});
        attach(std::make_unique<VTLTM>(VTLTMOptions{.ws = WorksheetRef::of(sheet)}));
        // View column 0 has no state and falls back to frame column 0, while A's state also puts
        // it at 2. A is therefore shown twice and C not at all.
        QCOMPARE(title(0), QString("A"));
        QCOMPARE(title(1), QString("B"));
        QCOMPARE(title(2), QString("A"));
    }

    // Two states on one view column: the first of them names the frame column shown there and
    // its type icon; any of them hidden hides the title and the cells.
    void two_states_on_one_view_column_data()
    {
        QTest::addColumn<bool>("second_hidden");
        QTest::addColumn<QString>("shown_title");
        QTest::addColumn<QString>("shown_cell");
        QTest::newRow("both shown") << false << "A" << "1";
        QTest::newRow("the second hidden") << true << "" << "";
    }
    void two_states_on_one_view_column()
    {
        QFETCH(bool, second_hidden);
        QFETCH(QString, shown_title);
        QFETCH(QString, shown_cell);
        // A and B both claim view column 1, C is at 0; view column 2 has no state.
        auto sheet = std::make_shared<TestSheet>(TestSheet{abc_frame(), view_state({1, 1, 0}, {false, second_hidden, false}), {}});
        attach(std::make_unique<VTLTM>(VTLTMOptions{.ws = WorksheetRef::of(sheet)}));
        QCOMPARE(title(0), QString("C"));
        QCOMPARE(title(1), shown_title);
        QCOMPARE(cell(0, 1).toString(), shown_cell);
        // The icon and alignment come from A, the first state on this view column, which is itself
        // visible. They stay even when B's hidden flag blanks the title and the text.
        QCOMPARE(icon_key(1), icons_glbl.int_icon.cacheKey());
        QCOMPARE(cell(0, 1, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        // No state names view column 2, so frame column 2 is shown there, and C appears a second
        // time.
        QCOMPARE(title(2), QString("C"));
    }

    // Titles by view column; `view` gives each frame column's view_index (A, B, C).
    void sort_arrows_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QList<int>>("view");
        QTest::addColumn<QStringList>("titles");
        const Step load(StepType::LOAD, {});
        const QList<int> frame_order = {0, 1, 2};
        // A down arrow stands for ascending and an up arrow for descending; the number of arrows
        // is the key's place among the sort keys, starting at one.
        const QString down = QString::fromUtf8("\xe2\x86\x93");
        const QString up = QString::fromUtf8("\xe2\x86\x91");
        QTest::newRow("no sort") << QList<Step>{load} << frame_order << QStringList{"A", "B", "C"};
        QTest::newRow("ascending then descending")
            << QList<Step>{load, sort_step({"A", "C"}, QVariantList{true, false})} << frame_order
            << QStringList{down + "A", "B", up + up + "C"};
        // Without a list every key counts as ascending. C is the first key and gets one arrow, A
        // the second and gets two.
        QTest::newRow("no ascending list")
            << QList<Step>{sort_step({"C", "A"}, std::nullopt)} << frame_order
            << QStringList{down + down + "A", "B", down + "C"};
        // A list whose length differs from the keys' is ignored as a whole: its single false does
        // not even apply to A, so both keys show as ascending.
        QTest::newRow("ascending list of another length")
            << QList<Step>{sort_step({"A", "B"}, QVariantList{false})} << frame_order
            << QStringList{down + "A", down + down + "B", "C"};
        // The second sort step leaves no trace: A, its only key, gets no arrow.
        QTest::newRow("only the first sort counts")
            << QList<Step>{sort_step({"C"}, QVariantList{false}), sort_step({"A"}, QVariantList{true})} << frame_order
            << QStringList{"A", "B", up + "C"};
        // Shown as C, A, B: the arrows go with the column shown, not with the frame column of
        // the same number.
        QTest::newRow("moved columns")
            << QList<Step>{sort_step({"A", "C"}, QVariantList{true, false})} << QList<int>{1, 2, 0}
            << QStringList{up + up + "C", down + "A", "B"};
        // A key named twice: its first place decides the count and the direction.
        QTest::newRow("key named twice")
            << QList<Step>{sort_step({"B", "A", "B"}, QVariantList{false, true, true})} << frame_order
            << QStringList{down + down + "A", up + "B", "C"};
    }
    void sort_arrows()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(QList<int>, view);
        QFETCH(QStringList, titles);
        auto sheet = std::make_shared<TestSheet>(TestSheet{abc_frame(), view_state(view, {false, false, false}), steps});
        attach(std::make_unique<VTLTM>(VTLTMOptions{.ws = WorksheetRef::of(sheet)}));
        for (int s = 0; s < 3; ++s)
            QCOMPARE(title(s), titles[s]);
    }

    void frame_without_rows_shows_no_titles()
    {
        // head(0) keeps the three columns but no rows. The column count survives, yet headers and
        // even the name lookup answer as if there were no columns.
        const DataFramePtr empty = abc_frame()->head(0);
        attach(std::make_unique<VTLTM>(VTLTMOptions{.df = empty}));
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->columnCount(), 3);
        for (int role : {int(Qt::DisplayRole), int(Qt::DecorationRole), int(Qt::TextAlignmentRole)})
            QVERIFY(!model->headerData(0, Qt::Horizontal, role).isValid());
        QCOMPARE(model->get_column_index("A"), -1);
    }

    void delete_lets_go_of_the_frame()
    {
        auto sheet = std::make_shared<TestSheet>(TestSheet{abc_frame(), view_state({0, 1, 2}, {false, false, false}), {}});
        attach(std::make_unique<VTLTM>(VTLTMOptions{.ws = WorksheetRef::of(sheet)}));
        // One reference is the test's own and one the model's; the temporary options are gone by
        // now, so the count shows exactly what the model holds.
        QCOMPARE(sheet.use_count(), 2);
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        // The tester is still attached here, so the emptied model must announce the change through
        // a proper reset, and exactly one.
        model->delete_();
        QCOMPARE(resets.count(), 1);
        // Releasing the sheet is what lets the frame's memory go while the model object itself may
        // live on.
        QCOMPARE(sheet.use_count(), 1);
        QVERIFY(!model->df());
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->columnCount(), 0);
        QVERIFY(!model->headerData(0, Qt::Horizontal).isValid());
        QVERIFY(!model->headerData(0, Qt::Vertical).isValid());
        QCOMPARE(model->get_column_index("A"), -1);
    }

    void construction_needs_a_frame()
    {
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, VTLTM(VTLTMOptions{}));
        // The worksheet wins over a frame given beside it, also when it holds none.
        auto sheet = std::make_shared<TestSheet>();
        // The sheet's frame is null, and the valid frame beside it must not be used as a fallback.
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, VTLTM(VTLTMOptions{.ws = WorksheetRef::of(sheet), .df = abc_frame()}));
        // Cut to one row so that the row count below tells the sheet's frame from the two-row
        // frame given beside it.
        sheet->df = abc_frame()->head(1);
        VTLTM m(VTLTMOptions{.ws = WorksheetRef::of(sheet), .df = abc_frame()});
        QAbstractItemModelTester check(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(m.rowCount(), 1);
    }

    // A sort's or filter's result picks rows of the loaded columns; the model reads them
    // through the picked positions instead of copying a million rows out on the GUI thread.
    void a_frame_of_picked_rows_is_read_in_place()
    {
        const DataFramePtr loaded = all_types_frame();
        // Positions out of order, with row 0 picked twice; -1 picks no row and yields a missing
        // value in every column.
        const std::vector<int64_t> rows = {2, 0, -1, 1, 0};
        const DataFramePtr picked = DataFrame::make(loaded->column_names(), Column::take_all(loaded->columns(), rows));
        // Taken before the model reads anything. If reading made a column copy its picked rows
        // out, the frame would have grown by the comparison at the end.
        const int64_t bytes_before = picked->memory_bytes();
        attach(std::make_unique<VTLTM>(VTLTMOptions{.df = picked}));
        QCOMPARE(model->rowCount(), int(rows.size()));
        // A second model over the unpicked frame supplies the expected texts, so the test compares
        // two ways of reading and repeats no formatting rules.
        VTLTM dense(VTLTMOptions{.df = loaded});
        for (int c = 0; c < loaded->column_count(); ++c) {
            QVERIFY(picked->column(c)->is_view());
            for (int r = 0; r < int(rows.size()); ++r) {
                // Row 0 of the picked frame must read like row 2 of the loaded one; the row picked
                // with -1 must be empty.
                const QString expected = rows[size_t(r)] < 0 ? QString() : dense.data(dense.index(int(rows[size_t(r)]), c)).toString();
                QCOMPARE(cell(r, c).toString(), expected);
            }
        }
        QCOMPARE(picked->memory_bytes(), bytes_before);
    }

    void building_shares_the_frame()
    {
        const DataFramePtr frame = all_types_frame();
        const auto before = frame.use_count();
        VTLTM m(VTLTMOptions{.df = frame});
        QAbstractItemModelTester check(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(m.df().get(), frame.get());
        // Exactly one more owner: the model keeps a single reference to the frame, besides
        // returning the same pointer from df().
        QCOMPARE(frame.use_count(), before + 1);
    }
};

QTEST_MAIN(TestVTLTM)
#include "tst_vtltm.moc"
