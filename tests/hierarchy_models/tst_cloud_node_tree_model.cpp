// The cloud node tree model: the texts made from a node's figures, the state icons and
// colours, the red free-disk warning, numbers handed over as numbers, and the headers.
#include "glyphstore/icon_manager.h"
#include "hierarchy_models/vtl_cloud_node_tree_model.h"
#include "support/light_icons.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QIcon>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace vantrel;
using vantrelcore::NodeState;

// Test data columns hold their values by meta type, so NodeState is declared as one before
// addColumn<NodeState> and QFETCH use it. The macro has to stand at global scope, which is why it
// comes before the unnamed namespace and spells out the full type name.
Q_DECLARE_METATYPE(vantrelcore::NodeState)

namespace {

using M = VTLCloudNodeTreeModel;

// The starting point for the tests: a running, ready node with no GPU, of which a test overwrites
// just the fields it looks at. The disk share of 25 percent matters to tests that leave it alone,
// because a share under 10 would turn that one cell red.
VTLCloudNodeTreeElementArgs base_args()
{
    // Designated initialisers must follow the order in which the struct declares its fields. The
    // casts to int64_t make the byte counts 64-bit products, since 8 * 1073741824 does not fit a
    // 32-bit int.
    return {.state = NodeState::RUNNING,
            .ready = true,
            .name = "worker-1",
            .instance_id = "i-0abc",
            .tree_type = "m5.xlarge",
            .cpu_cores = 4,
            .gpu_cores = 0,
            .total_memory_gb = 16.0,
            .free_memory_gb = 7.5,
            .free_memory_percentage = 46.875,
            .disk_total = int64_t(8) * 1073741824,
            .disk_free = int64_t(2) * 1073741824,
            .disk_free_percentage = 25.0,
            .workers = 3};
}

// Turns the table's NaN marker into an absent value, while 0.0 stays a present figure. A test that
// wants NaN itself stored in the element can't go through here and must assign the field directly.
std::optional<double> opt(double v)
{
    return std::isnan(v) ? std::nullopt : std::optional<double>(v);
}

// Negative counts become absent and 0 stays a present count, so the tables can tell "no figure"
// from "zero bytes".
std::optional<int64_t> opt_bytes(qint64 v)
{
    return v < 0 ? std::nullopt : std::optional<int64_t>(v);
}

}  // namespace

// Builds a small model from hand-made node arguments, reads its cells back through data() and
// compares them with expected texts, icons and colours. Qt Test pairs a test function with its
// _data function by name and runs it once per table row. The model and its tester are members
// shared by the tests; cleanup() empties both, so a test starts without a model and has to build
// one before calling cell().
class TestCloudNodeTreeModel : public QObject {
    Q_OBJECT

    std::unique_ptr<M> model;
    // Declared after the model so that it is destroyed before it, as the tester works on the model
    // through a plain pointer handed over at construction.
    std::unique_ptr<QAbstractItemModelTester> tester;

    // Replaces whatever model is there with a one-row model, so a test may call it again after
    // changing the arguments. Indexes taken from the earlier model are no longer usable after
    // that.
    QModelIndex build(const VTLCloudNodeTreeElementArgs &args)
    {
        // The old tester goes first, because the assignment to model on the next line destroys the
        // model it is watching.
        tester.reset();
        model = M::create({std::make_shared<VTLCloudNodeTreeElement>(args)});
        // The tester checks the model's structure when constructed and again on its change
        // signals. In QtTest mode a broken rule is reported as a failure of the running test.
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        return model->index(0, 0);
    }
    // Reads row 0 only, so tests with several rows or an invalid index call model->data()
    // themselves.
    QVariant cell(int column, int role = Qt::DisplayRole) const { return model->data(model->index(0, column), role); }
    // A missing brush would come out as a default one, whose colour is black. No test expects
    // black, so a cell without a colour fails the comparison.
    QColor colour_of(int column) const { return cell(column, Qt::ForegroundRole).value<QBrush>().color(); }

private Q_SLOTS:
    // Qt Test runs this once before the first test function, so the icon choice is made before a
    // model or an expected-icon table asks for icons.
    void initTestCase()
    {
        testsupport::use_light_icons();
    }

    // Runs after every test function and every data row, also when a failed check has returned
    // early, so no model leaks into the next one. The tester is again released before its model.
    void cleanup()
    {
        tester.reset();
        model.reset();
    }

    // The shares are given independently of the amounts: 7.5 of 16 GB would be 46.875 percent, yet
    // the first row passes 37.5 and expects "37.5". The cells therefore show the shares as handed
    // in, not recomputed ones.
    void figures_as_texts_data()
    {
        QTest::addColumn<double>("total_mem");
        QTest::addColumn<double>("free_mem");          // NaN: none
        QTest::addColumn<double>("free_mem_pct");      // NaN: none
        QTest::addColumn<qint64>("disk_total");        // -1: none
        QTest::addColumn<qint64>("disk_free");         // -1: none
        QTest::addColumn<double>("disk_free_pct");     // NaN: none
        QTest::addColumn<QVariant>("total_mem_text");
        QTest::addColumn<QVariant>("free_mem_text");
        QTest::addColumn<QVariant>("free_mem_pct_text");
        QTest::addColumn<QVariant>("disk_total_text");
        QTest::addColumn<QVariant>("disk_free_text");
        QTest::addColumn<QVariant>("disk_free_pct_text");
        QTest::addColumn<bool>("disk_pct_red");
        // Becomes an absent value through opt() when the row is run.
        const double none = std::nan("");
        // An invalid variant, which is not equal to one holding an empty string. Rows using it
        // require the cell to hand over nothing at all.
        const QVariant empty;
        const qint64 gib = 1073741824;
        // Memory amounts keep a decimal ("16.0 GB") while byte counts drop it ("8 GB"). The disk
        // share is a whole number, and 12.5 lies halfway, so it goes to the even neighbour 12.
        QTest::newRow("whole and fractional figures")
            << 16.0 << 7.5 << 37.5 << 8 * gib << 2 * gib << 12.5
            << QVariant("16.0 GB") << QVariant("7.5 GB") << QVariant("37.5") << QVariant("8 GB") << QVariant("2 GB")
            << QVariant("12") << false;
        // Together with the row above this pins half-to-even rounding: 13.5 becomes 14 while 12.5
        // became 12, which plain rounding up or down at the half would not give. Half a GiB also
        // drops to the next unit, "512 MB".
        QTest::newRow("half rounds to the even neighbour up")
            << 15.25 << 0.0 << 40.0 << gib / 2 << gib / 4 << 13.5
            << QVariant("15.25 GB") << QVariant("0.0 GB") << QVariant("40.0") << QVariant("512 MB")
            << QVariant("256 MB") << QVariant("14") << false;
        // The shortest text that reads back as the same number: every decimal a figure needs
        // (not six significant digits), and none that a longer text would add (7.1, not
        // 7.0999999999999996).
        QTest::newRow("figures with many decimals")
            << 15.6234375 << 7.1 << 100.0 / 3.0 << 8 * gib << 2 * gib << 25.0
            << QVariant("15.6234375 GB") << QVariant("7.1 GB") << QVariant("33.333333333333336") << QVariant("8 GB")
            << QVariant("2 GB") << QVariant("25") << false;
        // An absent share is not treated as a low one, so the free-disk cell keeps the row's
        // colour.
        QTest::newRow("no figures yet")
            << 2.0 << none << none << qint64(-1) << qint64(-1) << none
            << QVariant("2.0 GB") << empty << empty << empty << empty << empty << false;
        // Zero percentages and zero bytes show nothing; the empty free-disk cell is still red.
        QTest::newRow("zero percentages and bytes show nothing")
            << 2.0 << 0.0 << 0.0 << qint64(0) << qint64(0) << 0.0
            << QVariant("2.0 GB") << QVariant("0.0 GB") << empty << empty << empty << empty << true;
        // Only an exact zero empties the cell. A share of 0.4 is present and rounds to "0", which
        // is still shown, and it is red for being under 10.
        QTest::newRow("a share that rounds to nothing")
            << 2.0 << 0.5 << 0.25 << gib << qint64(512) << 0.4
            << QVariant("2.0 GB") << QVariant("0.5 GB") << QVariant("0.25") << QVariant("1 GB")
            << QVariant("512 bytes") << QVariant("0") << true;
        // The warning looks at the unrounded share: 9.99 is shown as "10" but is still under 10,
        // so the cell is red.
        QTest::newRow("just under the warning")
            << 4.0 << 1.0 << 9.99 << 10 * gib << gib << 9.99
            << QVariant("4.0 GB") << QVariant("1.0 GB") << QVariant("9.99") << QVariant("10 GB") << QVariant("1 GB")
            << QVariant("10") << true;
        // The limit itself is not a warning. This row shows the same "10" as the one before and
        // differs in colour alone.
        QTest::newRow("at the warning")
            << 4.0 << 1.0 << 10.0 << 10 * gib << gib << 10.0
            << QVariant("4.0 GB") << QVariant("1.0 GB") << QVariant("10.0") << QVariant("10 GB") << QVariant("1 GB")
            << QVariant("10") << false;
    }
    void figures_as_texts()
    {
        QFETCH(double, total_mem);
        QFETCH(double, free_mem);
        QFETCH(double, free_mem_pct);
        QFETCH(qint64, disk_total);
        QFETCH(qint64, disk_free);
        QFETCH(double, disk_free_pct);
        QFETCH(QVariant, total_mem_text);
        QFETCH(QVariant, free_mem_text);
        QFETCH(QVariant, free_mem_pct_text);
        QFETCH(QVariant, disk_total_text);
        QFETCH(QVariant, disk_free_text);
        QFETCH(QVariant, disk_free_pct_text);
        QFETCH(bool, disk_pct_red);

        auto args = base_args();
        args.total_memory_gb = total_mem;
        args.free_memory_gb = opt(free_mem);
        args.free_memory_percentage = opt(free_mem_pct);
        args.disk_total = opt_bytes(disk_total);
        args.disk_free = opt_bytes(disk_free);
        args.disk_free_percentage = opt(disk_free_pct);
        build(args);

        // Whole variants are compared, not their toString(), so an empty string in place of an
        // invalid variant would fail.
        QCOMPARE(cell(M::COLUMN_INDEX_TOTAL_MEM), total_mem_text);
        QCOMPARE(cell(M::COLUMN_INDEX_FREE_MEM), free_mem_text);
        QCOMPARE(cell(M::COLUMN_INDEX_FREE_MEM_PERCENTAGE), free_mem_pct_text);
        QCOMPARE(cell(M::COLUMN_INDEX_DISK_TOTAL), disk_total_text);
        QCOMPARE(cell(M::COLUMN_INDEX_DISK_FREE), disk_free_text);
        QCOMPARE(cell(M::COLUMN_INDEX_DISK_FREE_PERCENTAGE), disk_free_pct_text);
        // The row is green (running and ready); only the free-disk cell may turn red.
        QCOMPARE(colour_of(M::COLUMN_INDEX_DISK_FREE_PERCENTAGE), disk_pct_red ? QColor(255, 0, 0) : QColor(0, 128, 0));
        // A brush with no pattern still reports a colour but paints nothing, so the style is
        // checked as well.
        QCOMPARE(cell(M::COLUMN_INDEX_DISK_FREE_PERCENTAGE, Qt::ForegroundRole).value<QBrush>().style(), Qt::SolidPattern);
        // Low memory gives no warning: the row with a 0.25 percent memory share expects green here
        // too.
        QCOMPARE(colour_of(M::COLUMN_INDEX_FREE_MEM_PERCENTAGE), QColor(0, 128, 0));
        // The stored figures stay as given.
        const auto &e = *model->root_elements[0];
        QCOMPARE(e.total_mem_gb, total_mem);
        // A share of 0.0 empties the cell but must remain a present value in the element.
        QCOMPARE(e.free_mem_percentage.has_value(), !std::isnan(free_mem_pct));
    }

    // A node agent's share that is no number (or, for the disk, infinite) is no figure: its cell
    // stays empty rather than showing "nan" or a whole number made of nothing, and the free-disk
    // colour still follows the stored value.
    void shares_that_are_no_number_show_nothing_data()
    {
        QTest::addColumn<double>("free_mem_pct");
        QTest::addColumn<double>("disk_free_pct");
        QTest::addColumn<bool>("disk_pct_red");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // NaN compares false with everything, so it does not count as under 10 and the cell stays
        // green.
        QTest::newRow("both no number") << nan << nan << false;
        QTest::newRow("disk share infinite") << 20.0 << inf << false;
        // Minus infinity is under 10, so the cell is red although it has no text.
        QTest::newRow("disk share minus infinite") << 20.0 << -inf << true;
    }
    void shares_that_are_no_number_show_nothing()
    {
        QFETCH(double, free_mem_pct);
        QFETCH(double, disk_free_pct);
        QFETCH(bool, disk_pct_red);
        auto args = base_args();
        // Assigned directly rather than through opt(), which would turn NaN into an absent value
        // and leave this case untested.
        args.free_memory_percentage = free_mem_pct;
        args.disk_free_percentage = disk_free_pct;
        build(args);
        const QVariant free_mem_cell = cell(M::COLUMN_INDEX_FREE_MEM_PERCENTAGE);
        if (std::isnan(free_mem_pct))
            QVERIFY2(!free_mem_cell.isValid(), qPrintable(free_mem_cell.toString()));
        else
            QCOMPARE(free_mem_cell, QVariant("20.0"));
        const QVariant disk_cell = cell(M::COLUMN_INDEX_DISK_FREE_PERCENTAGE);
        QVERIFY2(!disk_cell.isValid(), qPrintable(disk_cell.toString()));
        QCOMPARE(colour_of(M::COLUMN_INDEX_DISK_FREE_PERCENTAGE), disk_pct_red ? QColor(255, 0, 0) : QColor(0, 128, 0));
        // The stored figure is kept as given.
        QVERIFY(model->root_elements[0]->disk_free_percentage.has_value());
    }

    // An empty icon name means that no icon is expected. The ready flag changes icon and colour
    // for a running node, while a stopped node flagged ready keeps the stopped look and still says
    // "Ready!". "Waiting.." is expected only for a running node that is not ready.
    void ready_text_icon_and_colour_by_state_data()
    {
        QTest::addColumn<NodeState>("state");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("ready_text");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("running, ready") << NodeState::RUNNING << true << "Ready!" << "start" << QColor(0, 128, 0);
        QTest::newRow("running, not ready") << NodeState::RUNNING << false << "Waiting.." << "start_orange" << QColor(255, 165, 0);
        QTest::newRow("pending") << NodeState::PENDING << false << "" << "start_orange" << QColor(255, 165, 0);
        QTest::newRow("starting") << NodeState::STARTING << false << "" << "start_orange" << QColor(255, 165, 0);
        QTest::newRow("stopping") << NodeState::STOPPING << false << "" << "stop" << QColor(169, 169, 169);
        QTest::newRow("shutting down") << NodeState::SHUTTING_DOWN << false << "" << "stop" << QColor(169, 169, 169);
        QTest::newRow("stopped but flagged ready") << NodeState::STOPPED << true << "Ready!" << "stop" << QColor(128, 128, 128);
        QTest::newRow("terminated") << NodeState::TERMINATED << false << "" << "terminate" << QColor(128, 128, 128);
        QTest::newRow("unknown state") << NodeState::UNKNOWN << false << "" << "" << QColor(128, 128, 128);
    }
    void ready_text_icon_and_colour_by_state()
    {
        QFETCH(NodeState, state);
        QFETCH(bool, ready);
        QFETCH(QString, ready_text);
        QFETCH(QString, icon);
        QFETCH(QColor, colour);
        auto args = base_args();
        args.state = state;
        args.ready = ready;
        build(args);
        IconManager &icons = icons_glbl;
        const QHash<QString, QIcon> expected = {{"start", icons.start_icon()},
                                                {"start_orange", icons.start_orange_icon()},
                                                {"stop", icons.stop_icon()},
                                                {"terminate", icons.terminate_icon()}};
        QCOMPARE(cell(M::COLUMN_INDEX_READY).toString(), ready_text);
        QCOMPARE(cell(M::COLUMN_INDEX_STATE).toString(), vantrelcore::to_display_state(state).value);
        // Guards the comparison above, which would also pass if both texts were empty.
        QVERIFY(!cell(M::COLUMN_INDEX_STATE).toString().isEmpty());
        const QVariant shown = cell(M::COLUMN_INDEX_STATE, Qt::DecorationRole);
        if (icon.isEmpty()) {
            QVERIFY(!shown.isValid());
        } else {
            // Null icons all have the cache key 0, so without this check a null icon could match a
            // name missing from the table, which looks up as a null icon too.
            QVERIFY(!shown.value<QIcon>().isNull());
            // QIcon has no equality operator. Copies of one icon share a cache key, so this holds
            // only if the model hands out the icon manager's own icon and not a newly loaded one
            // with the same picture.
            QCOMPARE(shown.value<QIcon>().cacheKey(), expected[icon].cacheKey());
        }
        QVERIFY(!cell(M::COLUMN_INDEX_NAME, Qt::DecorationRole).isValid());
        // The free-disk column can be included because the base share of 25 is above the warning
        // limit, so it takes the row's colour like the others.
        for (int c = 0; c < M::COLUMN_COUNT; ++c) {
            QCOMPARE(colour_of(c), colour);
            QCOMPARE(cell(c, Qt::ForegroundRole).value<QBrush>().style(), Qt::SolidPattern);
        }
    }

    void counts_are_numbers_and_other_columns_texts()
    {
        auto args = base_args();
        build(args);
        // The type is checked first because toInt() would succeed on the text "4" as well.
        QCOMPARE(cell(M::COLUMN_INDEX_CPU_CORES).typeId(), QMetaType::Int);
        QCOMPARE(cell(M::COLUMN_INDEX_CPU_CORES).toInt(), 4);
        // Zero GPUs give a valid variant holding an empty string, unlike the missing figures
        // elsewhere, which give an invalid one.
        QCOMPARE(cell(M::COLUMN_INDEX_GPU_CORES), QVariant(QString()));
        QCOMPARE(cell(M::COLUMN_INDEX_WORKERS).typeId(), QMetaType::Int);
        QCOMPARE(cell(M::COLUMN_INDEX_WORKERS).toInt(), 3);
        QCOMPARE(cell(M::COLUMN_INDEX_NAME).toString(), QString("worker-1"));
        QCOMPARE(cell(M::COLUMN_INDEX_TYPE).toString(), QString("m5.xlarge"));
        QCOMPARE(cell(M::COLUMN_INDEX_INSTANCE_ID).toString(), QString("i-0abc"));
        args.gpu_cores = 1;
        build(args);
        QCOMPARE(cell(M::COLUMN_INDEX_GPU_CORES).typeId(), QMetaType::Int);
        QCOMPARE(cell(M::COLUMN_INDEX_GPU_CORES).toInt(), 1);
        // COLUMN_COUNT is one past the last column.
        QVERIFY(!cell(M::COLUMN_COUNT).isValid());
    }

    // Roles the model does not serve give nothing in any column, and an index that names no
    // row gives nothing for any role, the served ones included.
    void unserved_roles_and_invalid_indexes_give_nothing_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("invalid_index");
        QTest::newRow("tool tip") << int(Qt::ToolTipRole) << false;
        QTest::newRow("text alignment") << int(Qt::TextAlignmentRole) << false;
        QTest::newRow("font") << int(Qt::FontRole) << false;
        QTest::newRow("background") << int(Qt::BackgroundRole) << false;
        QTest::newRow("check state") << int(Qt::CheckStateRole) << false;
        QTest::newRow("size hint") << int(Qt::SizeHintRole) << false;
        QTest::newRow("invalid index, display") << int(Qt::DisplayRole) << true;
        // The search text is a served role that returns the row's uuid, so this row shows that the
        // index is checked for it too.
        QTest::newRow("invalid index, search text") << int(Qt::WhatsThisRole) << true;
        QTest::newRow("invalid index, icon") << int(Qt::DecorationRole) << true;
        QTest::newRow("invalid index, colour") << int(Qt::ForegroundRole) << true;
    }
    void unserved_roles_and_invalid_indexes_give_nothing()
    {
        QFETCH(int, role);
        QFETCH(bool, invalid_index);
        build(base_args());
        if (invalid_index) {
            // Goes to the model directly, since cell() would ask about row 0.
            QVERIFY(!model->data(QModelIndex(), role).isValid());
            return;
        }
        for (int c = 0; c < M::COLUMN_COUNT; ++c)
            QVERIFY2(!cell(c, role).isValid(), qPrintable(QString::number(c)));
    }

    // The two elements differ in their arguments by name alone, so the match has to come from the
    // uuid each one got. Looking for the second row also catches a search that always answers with
    // the first.
    void uuid_search_text_finds_the_row()
    {
        auto args = base_args();
        auto first = std::make_shared<VTLCloudNodeTreeElement>(args);
        args.name = "worker-2";
        auto second = std::make_shared<VTLCloudNodeTreeElement>(args);
        // Same order as in build(), which makes single-row models only.
        tester.reset();
        model = M::create({first, second});
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Column 13 is the last one; the search text belongs to the row, so both ends of it must
        // agree.
        QCOMPARE(model->data(model->index(1, 13), Qt::WhatsThisRole), model->data(model->index(1, 0), Qt::WhatsThisRole));
        QCOMPARE(model->data(model->index(1, 0), Qt::WhatsThisRole).toString(), second->uuid);
        QCOMPARE(model->find_by_uuid(second->uuid), model->index(1, 0));
        QVERIFY(first->uuid != second->uuid);
    }

    // The literal 14 and the ordered titles pin both the number of columns and their positions.
    // Adding or moving a column means changing this list, the counts and the column 13 used in
    // other tests.
    void headers()
    {
        build(base_args());
        const QStringList titles = {"Status", "Ready?", "Name", "Type", "vCPU", "GPU", "Total Memory", "Free Memory",
                                    "Free Mem %", "Total Disk", "Free Disk", "Free Disk %", "Workers", "Instance Id"};
        QCOMPARE(model->columnCount(), 14);
        // A node row reports the same column count as the root.
        QCOMPARE(model->columnCount(model->index(0, 0)), 14);
        for (int s = 0; s < 14; ++s)
            QCOMPARE(model->headerData(s, Qt::Horizontal).toString(), titles[s]);
        QVERIFY(!model->headerData(14, Qt::Horizontal).isValid());
        QVERIFY(!model->headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }

    void empty_node_list()
    {
        model = M::create({});
        // A local tester suffices here: it is destroyed when the function returns, before
        // cleanup() resets the model.
        QAbstractItemModelTester check(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->rowCount(), 0);
        // The headers must not depend on there being any rows.
        QCOMPARE(model->headerData(13, Qt::Horizontal).toString(), QString("Instance Id"));
    }
};

// Supplies main() with the application object that icons and brushes rely on. The .moc include has
// to follow because the Q_OBJECT class is defined in this .cpp and its generated code needs the
// full definition.
QTEST_MAIN(TestCloudNodeTreeModel)
#include "tst_cloud_node_tree_model.moc"
