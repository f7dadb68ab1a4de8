// The directory tree model: cell texts, file-kind icons, search texts and headers.
#include "glyphstore/icon_manager.h"
#include "hierarchy_models/vtl_directory_tree_model.h"
#include "support/light_icons.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QTimeZone>
#include <QtTest>

using namespace vantrel;

namespace {

// Filled by position in the tests, so the field order matters. An empty optional means the listing
// gave no value, which the model must be able to tell from zero.
struct Entry {
    QString name;
    std::optional<int64_t> size;
    bool is_folder = false;
    std::optional<QDateTime> last_modified;
    std::optional<int64_t> total_rows;
};

// Name and key differ on purpose: "a.csv" gets the key "k/a.csv", the form the search-text test
// expects. The element has no children and counts as loaded.
VTLDirectoryTreeElementPtr make(const Entry &e)
{
    return std::make_shared<VTLDirectoryTreeElement>(e.name, "k/" + e.name, "k/", e.size, e.is_folder, e.last_modified,
                                                     QList<VTLDirectoryTreeElementPtr>(), true, e.total_rows);
}

}  // namespace

// Qt Test runs the private slots one after the other, and a slot whose name ends in _data supplies
// the rows for the slot of the same name without that ending. Most checks build their own one-row
// model through one_row(), so changing an element in one test cannot affect the next.
class TestDirectoryTreeModel : public QObject {
    Q_OBJECT

    // One model with one row, checked through the tester.
    struct OneRow {
        // Declared before the tester because members are destroyed in reverse order: the tester
        // has to go while the model it watches still exists.
        std::unique_ptr<VTLDirectoryTreeModel> model;
        std::unique_ptr<QAbstractItemModelTester> tester;
        QVariant data(int column, int role = Qt::DisplayRole) const { return model->data(model->index(0, column), role); }
    };
    // Returning by value is fine although the tester holds the model's address: moving a
    // unique_ptr moves the ownership, not the model itself.
    static OneRow one_row(const Entry &e)
    {
        OneRow r;
        r.model = VTLDirectoryTreeModel::create({make(e)});
        // In QtTest mode a broken model rule, such as an inconsistent parent or row count, fails
        // the running test instead of only being logged.
        r.tester = std::make_unique<QAbstractItemModelTester>(r.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the first test, so the icon choice is settled before a model or an
        // expected icon asks for a picture.
        testsupport::use_light_icons();
    }

    void cell_texts_data()
    {
        QTest::addColumn<qint64>("size");  // -1: none
        QTest::addColumn<bool>("is_folder");
        QTest::addColumn<qint64>("total_rows");  // -1: none
        QTest::addColumn<QString>("size_text");
        QTest::addColumn<QString>("rows_text");
        QTest::newRow("512 bytes") << qint64(512) << false << qint64(523) << "512 bytes" << "523";
        // Zero is shown like a missing value: both cells stay empty, exactly as in the next row,
        // where neither number is known.
        QTest::newRow("empty file") << qint64(0) << false << qint64(0) << "" << "";
        QTest::newRow("no size") << qint64(-1) << false << qint64(-1) << "" << "";
        // Being a folder takes precedence over the size: 4096 would read "4 KB" for a file but
        // gives an empty cell here.
        QTest::newRow("folder of any size") << qint64(4096) << true << qint64(-1) << "" << "";
        // 2048 / 1024 gives "2 KB". Row counts are shortened by thousands instead, so 12345
        // becomes "~12K", the tilde marking a rounded figure, while 523 above is written in full.
        QTest::newRow("kilobytes, thousands of rows") << qint64(2048) << false << qint64(12345) << "2 KB" << "~12K";
    }
    void cell_texts()
    {
        QFETCH(qint64, size);
        QFETCH(bool, is_folder);
        QFETCH(qint64, total_rows);
        QFETCH(QString, size_text);
        QFETCH(QString, rows_text);
        // The test columns hold plain numbers, so -1 is turned back into an empty optional here.
        // Zero must pass through as a real value, hence the test for less than zero.
        const auto row = one_row({"f.csv", size < 0 ? std::nullopt : std::optional<int64_t>(size), is_folder, std::nullopt,
                                  total_rows < 0 ? std::nullopt : std::optional<int64_t>(total_rows)});
        QCOMPARE(row.data(VTLDirectoryTreeModel::COLUMN_INDEX_NAME).toString(), QString("f.csv"));
        QCOMPARE(row.data(VTLDirectoryTreeModel::COLUMN_INDEX_SIZE).toString(), size_text);
        QCOMPARE(row.data(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS).toString(), rows_text);
        QCOMPARE(row.data(VTLDirectoryTreeModel::COLUMN_INDEX_LAST_MODIFIED).toString(), QString());
        // The size text is made once: a later change of the size does not reach the cell.
        row.model->root_elements[0]->size = 7 * 1024 * 1024;
        // The model shares the element with the test, so the new size really is in place; a cell
        // worked out afresh would now read as 7 MB.
        QCOMPARE(row.data(VTLDirectoryTreeModel::COLUMN_INDEX_SIZE).toString(), size_text);
        // The column count does not depend on the parent: even a row without children reports the
        // full number.
        QCOMPARE(row.model->columnCount(row.model->index(0, 0)), VTLDirectoryTreeModel::COLUMN_COUNT);
    }

    void last_modified_text_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("text");
        const QDate d(2022, 10, 5);
        const QTime t(14, 3, 11);
        QTest::newRow("UTC") << QDateTime(d, t, QTimeZone::utc()) << "2022-10-05  14:03:11 (UTC)";
        // A QDateTime built from date and time alone is in local time. The cell then leaves the
        // parentheses empty rather than naming the local zone, so the result does not depend on
        // the machine running the test.
        QTest::newRow("without zone") << QDateTime(d, t) << "2022-10-05  14:03:11 ()";
        // A time keeps its own zone: it is neither moved to UTC nor to the local zone. Listings
        // hand over times read from their ISO texts, offset included.
        QTest::newRow("two hours east") << QDateTime::fromString(QStringLiteral("2022-10-05T14:03:11+02:00"), Qt::ISODate)
                                        << "2022-10-05  14:03:11 (UTC+02:00)";
        // An offset with a half hour and a minus sign shows that both the sign and the minutes
        // survive; a whole number of hours to the east would not reveal either being lost.
        QTest::newRow("five and a half hours west")
            << QDateTime::fromString(QStringLiteral("2022-10-05T14:03:11-05:30"), Qt::ISODate)
            << "2022-10-05  14:03:11 (UTC-05:30)";
    }
    void last_modified_text()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, text);
        const auto row = one_row({"f.csv", 1, false, when, std::nullopt});
        QCOMPARE(row.data(VTLDirectoryTreeModel::COLUMN_INDEX_LAST_MODIFIED).toString(), text);
        // Made once, like the size text: a later change of the time does not reach the cell.
        row.model->root_elements[0]->last_modified = when.addYears(1);
        // Reading the element again would give a text starting with 2023-10-05.
        QCOMPARE(row.data(VTLDirectoryTreeModel::COLUMN_INDEX_LAST_MODIFIED).toString(), text);
    }

    void file_kind_icons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("is_folder");
        QTest::addColumn<QString>("icon");
        // The folder flag is decided before the extension is looked at; otherwise this row would
        // get the table icon.
        QTest::newRow("folder named .csv") << "x.csv" << true << "folder";
        QTest::newRow("csv") << "a.csv" << false << "table";
        QTest::newRow("parquet") << "a.parquet" << false << "table";
        QTest::newRow("part") << "a.part" << false << "table";
        // Extensions are compared with regard to letter case, so "CSV" is not taken for "csv" and
        // falls through to the general icon. Key look-ups, in contrast, ignore case.
        QTest::newRow("upper-case CSV") << "a.CSV" << false << "other";
        QTest::newRow("xlsx") << "a.xlsx" << false << "xl";
        QTest::newRow("worksheet") << "a.vtl" << false << "vantrel";
        QTest::newRow("notebook") << "a.ipynb" << false << "notebook";
        QTest::newRow("shell script") << "a.sh" << false << "script";
        QTest::newRow("python") << "a.py" << false << "python";
        QTest::newRow("anything else") << "a.txt" << false << "other";
        // An ordinary element that merely bears the placeholder's name. Without a known extension
        // it ends up with the general icon like a.txt.
        QTest::newRow("placeholder") << "Loading..." << false << "other";
    }
    void file_kind_icons()
    {
        QFETCH(QString, name);
        QFETCH(bool, is_folder);
        QFETCH(QString, icon);
        IconManager &icons = icons_glbl;
        const QHash<QString, QIcon> expected = {
            {"folder", icons.folder_mini_icon()},     {"table", icons.table_mini_icon()},
            {"xl", icons.xl_mini_icon()},             {"vantrel", icons.vantrel_mini_icon},
            {"notebook", icons.notebook_mini_icon()}, {"script", icons.script_mini_icon()},
            {"python", icons.python_mini_icon()},     {"other", icons.other_mini_icon()},
        };
        const auto row = one_row({name, 10, is_folder, std::nullopt, std::nullopt});
        const QIcon shown = row.data(0, Qt::DecorationRole).value<QIcon>();
        QVERIFY(!shown.isNull());
        // QIcon has no equality operator, so the cache keys are compared; copies of one icon share
        // a key. This relies on the icon manager handing out the same icon on repeated calls. A
        // label missing from the table would yield a null icon, whose key cannot match the
        // non-null one shown.
        QCOMPARE(shown.cacheKey(), expected[icon].cacheKey());
        // The picture belongs to the name column; a valid value here would draw a second icon in
        // the row.
        QVERIFY(!row.data(1, Qt::DecorationRole).isValid());
    }

    void search_text_is_the_same_in_every_column_and_other_roles_are_empty()
    {
        const auto row = one_row({"a.csv", 10, false, std::nullopt, std::nullopt});
        // The uuid is random for each element, so the expected text has to be put together from
        // the element itself.
        const QString uuid = row.model->root_elements[0]->uuid;
        // 32 hexadecimal digits and 4 dashes make 36 characters.
        QCOMPARE(uuid.size(), 36);
        QCOMPARE(uuid, uuid.toLower());
        // The text is the uuid, "##", the key and a closing "##". It is the same in all four
        // columns, so a search may start from whichever cell is at hand.
        for (int c = 0; c < 4; ++c)
            QCOMPARE(row.data(c, Qt::WhatsThisRole).toString(), uuid + "##k/a.csv##");
        // An invalid variant tells the view to use its own default for the role; an empty but
        // valid value would count as an answer.
        for (int role : {int(Qt::ToolTipRole), int(Qt::FontRole), int(Qt::ForegroundRole), int(Qt::TextAlignmentRole)})
            QVERIFY(!row.data(0, role).isValid());
        // An invalid index has no node behind it, so data() has to answer with nothing before it
        // looks for one.
        QVERIFY(!row.model->data(QModelIndex()).isValid());
    }

    void headers()
    {
        const auto row = one_row({"a.csv", 10, false, std::nullopt, std::nullopt});
        // Written out in column order, which ties the titles to the positions 0 to 3 that the
        // views see.
        const QStringList titles = {"Name", "Last Modified", "Size", "Total Rows"};
        for (int s = 0; s < 4; ++s)
            QCOMPARE(row.model->headerData(s, Qt::Horizontal).toString(), titles[s]);
        QVERIFY(!row.model->headerData(4, Qt::Horizontal).isValid());
        QVERIFY(!row.model->headerData(1, Qt::Vertical).isValid());
        QVERIFY(!row.model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }

    // Keys match without regard to letter case, depth first; a row with exactly the asked key
    // wins over an earlier one that differs only in case. Rows are given as their path of rows.
    void find_by_key_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<int>>("found");  // empty: nothing found
        // Neither data2/Sales.csv (row 1) nor data2/sales.csv (row 2) has exactly this spelling,
        // so the earlier row is taken.
        QTest::newRow("other letter case") << "DATA2/SALES.CSV" << QList<int>{1};
        // Row 1 already matches without regard to case, yet the search must go on to the exact
        // match in row 2.
        QTest::newRow("exact case first") << "data2/sales.csv" << QList<int>{2};
        QTest::newRow("nested") << "Data/Inner.CSV" << QList<int>{0, 0};
        // Placeholders have an empty key. The one inside the folder, second child of row 0, comes
        // before the top-level one in row 3 because the children of a row are visited before its
        // next sibling.
        QTest::newRow("empty key: first placeholder") << "" << QList<int>{0, 1};
        QTest::newRow("unknown key") << "nope" << QList<int>{};
        // Keys are compared whole: the file name alone does not match data2/sales.csv.
        QTest::newRow("key without its folder part") << "sales.csv" << QList<int>{};
    }
    void find_by_key()
    {
        QFETCH(QString, key);
        QFETCH(QList<int>, found);
        auto inner = std::make_shared<VTLDirectoryTreeElement>("inner.csv", "data/inner.csv", "data/", 10, false,
                                                               std::nullopt, QList<VTLDirectoryTreeElementPtr>(), true);
        auto folder = std::make_shared<VTLDirectoryTreeElement>(
            "data", "data/", "", std::nullopt, true, std::nullopt,
            QList<VTLDirectoryTreeElementPtr>{inner, VTLDirectoryTreeElement::dummy_element()}, false);
        auto upper = std::make_shared<VTLDirectoryTreeElement>("Sales.csv", "data2/Sales.csv", "", 10, false,
                                                               std::nullopt, QList<VTLDirectoryTreeElementPtr>(), true);
        auto lower = std::make_shared<VTLDirectoryTreeElement>("sales.csv", "data2/sales.csv", "", 10, false,
                                                               std::nullopt, QList<VTLDirectoryTreeElementPtr>(), true);
        // A second element with an empty key, so that the search for "" has to choose between two.
        auto later_placeholder = VTLDirectoryTreeElement::dummy_element();
        auto model = VTLDirectoryTreeModel::create({folder, upper, lower, later_placeholder});
        QAbstractItemModelTester check(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QModelIndex expected;
        // Steps down one level per number: {0, 1} is row 0, then its child 1. An empty path leaves
        // the index invalid, which is what a miss returns.
        for (int row : found)
            expected = model->index(row, 0, expected);
        const QModelIndex index = model->find_by_key(key);
        QCOMPARE(index, expected);
        if (index.isValid())
            QCOMPARE(index.column(), 0);
    }

    // With no placeholder in the model, even the empty key has to miss.
    void find_by_key_without_rows()
    {
        auto model = VTLDirectoryTreeModel::create({});
        QAbstractItemModelTester check(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(!model->find_by_key(QString()).isValid());
        QVERIFY(!model->find_by_key(QStringLiteral("a.csv")).isValid());
    }

    void placeholder_element()
    {
        const auto a = VTLDirectoryTreeElement::dummy_element();
        const auto b = VTLDirectoryTreeElement::dummy_element();
        QCOMPARE(a->name, QString("Loading..."));
        QVERIFY(a->key.isEmpty());
        QVERIFY(a->prefix.isEmpty());
        QVERIFY(!a->size && !a->last_modified && !a->total_rows);
        QVERIFY(a->sub_elements.isEmpty());
        QVERIFY(!a->children_loaded);
        QVERIFY(!a->is_folder);
        // Its children_loaded is false, as for a folder still to be listed, but the placeholder is
        // no folder and therefore must not ask for loading.
        QVERIFY(!a->needs_load());
        // Name and key are the same for all placeholders; the uuid is what tells two of them
        // apart.
        QVERIFY(a->uuid != b->uuid);
        // Its row: the name, and every other cell empty.
        auto model = VTLDirectoryTreeModel::create({a});
        QAbstractItemModelTester check(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->data(model->index(0, 0)).toString(), QString("Loading..."));
        for (int c = 1; c < 4; ++c)
            QCOMPARE(model->data(model->index(0, c)).toString(), QString());
    }
};

// Creates the application object that icons need before the slots run. The moc output is included
// below the class because the generated code needs its full definition.
QTEST_MAIN(TestDirectoryTreeModel)
#include "tst_directory_tree_model.moc"
