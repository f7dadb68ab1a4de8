// The worksheet manager on real sources: load, steps, undo, save, reopen; bad input; the
// lock under a step run and an auto-save from two threads; secrets kept out of files and logs.

#include "support/file_test_util.h"
#include "support/log_capture.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/conn/relational_conn_conf.h"
#include "vantrelcore/frame/frame_errors.h"
#include "vantrelcore/io/xlsx_writer.h"
#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/worksheet/worksheet_file.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <unistd.h>

using namespace vantrelcore;
using testsupport::LogCapture;
using testsupport::read_file;

namespace {

// Drives WorksheetManager the way an application would: load a source, run steps, save, reopen,
// export, and compare the frame, the step list and the column view state along the way. Many tests
// start from the same five sales rows, handed out by source(), and then call run_step_list, whose
// second argument decides between adding to the current data and replaying from the loaded data.
// Fixtures are read from this folder, while files made by the tests go into temporary folders. The
// column limit and the save interrupt hook are shared by the whole process, so a test that sets
// one must put it back.
const QString kData = QStringLiteral(VANTREL_TEST_DATA_DIR "/worksheet/");

// Gives one column as text in row order, which lets a test compare both the values and the sort
// order in a single check.
QStringList cells(const DataFrame &df, const QString &col)
{
    QStringList out;
    for (int64_t i = 0; i < df.row_count(); ++i)
        out << df.cell_text(i, col);
    return out;
}

Step sort_step(const QString &col, bool asc)
{
    return Step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{col}}, {StepParam::ASCENDING_LIST, QVariantList{asc}}});
}

Step rename_step(const QString &from, const QString &to)
{
    return Step(StepType::RENAME_COLUMN, {{StepParam::FROM_COLUMN_NAME, from}, {StepParam::TO_COLUMN_NAME, to}});
}

Step delete_step(const QString &col)
{
    return Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{col}}});
}

QVariantList dicts(const QList<Step> &steps)
{
    // The dictionary forms, with the LOAD step's source reduced to its kind (a reopened
    // worksheet holds an equal configuration object, not the same one).
    QVariantList out;
    for (const Step &s : steps) {
        // Both d and p are copies, since QVariant hands out maps by value. The changed parameters
        // must be inserted into d again further down, or the edit would be lost.
        QVariantMap d = s.to_dict();
        QVariantMap p = d.value(QStringLiteral("step_params")).toMap();
        if (p.contains(QStringLiteral("CONN_CONF")))
            p.insert(QStringLiteral("CONN_CONF"), p.value(QStringLiteral("CONN_CONF")).toMap().value(QStringLiteral("conn_type")));
        d.insert(QStringLiteral("step_params"), p);
        out << d;
    }
    return out;
}

// Wraps a path as a local file connection, used for load sources and save targets alike.
ConnConfPtr local(const QString &path)
{
    return std::make_shared<LocalFileConnConf>(path);
}

}  // namespace

// Qt Test runs the private slots in order on one object. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once per row.
class TestWorksheet : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so its files are shared between tests and between table
    // rows. Names must differ unless a file is meant to be replaced.
    QTemporaryDir _tmp;

    // Returns a connection to the sales data in the wanted format. A kind other than csv, json or
    // xlsx ends up at the SQLite part, and null comes back if that database cannot be opened, so
    // callers that use it must check for null.
    ConnConfPtr source(const QString &kind)
    {
        if (kind == QLatin1String("csv"))
            return local(kData + QStringLiteral("sales.csv"));
        if (kind == QLatin1String("json"))
            return local(kData + QStringLiteral("sales.json"));
        if (kind == QLatin1String("xlsx")) {
            const QString path = _tmp.filePath(QStringLiteral("sales.xlsx"));
            // The workbook is written from the CSV fixture, so both formats hold the same rows and
            // the same expected values serve for both.
            XlsxWriter::write_file(*CsvReader::read_file(kData + QStringLiteral("sales.csv")), path);
            return local(path);
        }
        // SQLite: a real database file made here, read through its own query.
        const QString path = _tmp.filePath(QStringLiteral("sales.db"));
        // Two table rows ask for this database. Without removing the earlier file, CREATE TABLE
        // would fail and the inserts would add a second set of five rows.
        QFile::remove(path);
        {
            // The inner block ends the life of the query and the database handle before
            // removeDatabase is called. Qt requires this, because a connection that still has
            // users cannot be removed properly.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(path);
            if (!db.open())
                return nullptr;
            QSqlQuery q(db);
            q.exec(QStringLiteral("CREATE TABLE sales (city TEXT, price REAL, qty INTEGER)"));
            q.exec(QStringLiteral("INSERT INTO sales VALUES ('Oslo', 12.5, 3), ('Rome', 8, 1), ('Lima', 20, 7), "
                                  "('Oslo', 3.25, 2), ('Kyiv', 15, 4)"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        auto conf = std::make_shared<SqLiteConnConf>();
        conf->set_value(QStringLiteral("file_path"), path);
        // Ordering by rowid fixes the row order to the order of insertion, which SQL does not
        // promise otherwise.
        conf->set_sql_query(QStringLiteral("SELECT city, price, qty FROM sales ORDER BY rowid"));
        return conf;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(_tmp.isValid()); }

    void round_trip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("include_data");
        // Four kinds, with and without data, make eight rows. The kind is also part of the saved
        // file's name, which keeps the rows from overwriting each other.
        for (const char *k : {"csv", "json", "xlsx", "sqlite"}) {
            QTest::addRow("%s with data", k) << QString::fromLatin1(k) << true;
            QTest::addRow("%s without data", k) << QString::fromLatin1(k) << false;
        }
    }

    // Load -> steps -> undo -> save -> reopen gives the same data and steps.
    void round_trip()
    {
        QFETCH(QString, kind);
        QFETCH(bool, include_data);
        WorksheetManager wsm;
        const ConnConfPtr src = source(kind);
        QVERIFY(src);
        const OPResult loaded = wsm.load(src);
        QVERIFY2(loaded.success, qPrintable(loaded.full_text()));
        QCOMPARE(wsm.df()->row_count(), 5);
        // Loading records itself as the first step of the list, which is why later step counts are
        // one higher than the number of steps run.
        QCOMPARE(wsm.step_list().size(), 1);
        QVERIFY(is_load_step(wsm.step_list().first().step_type));
        // There is one view state per column, and the sales data has three columns.
        QCOMPARE(wsm.ws->col_view_stat_list.size(), 3);

        const QList<OPResult> r1 = wsm.run_step_list({sort_step(QStringLiteral("price"), false), rename_step(QStringLiteral("qty"), QStringLiteral("units"))});
        QCOMPARE(r1.size(), 2);
        QVERIFY(r1[0].success && r1[1].success);
        // Without the second argument the step is applied to the current data and added to the
        // list, which now holds LOAD, sort, rename and delete.
        const QList<OPResult> r2 = wsm.run_step_list({delete_step(QStringLiteral("city"))});
        QVERIFY(r2.value(0).success);
        QCOMPARE(wsm.df()->column_names(), (QStringList{QStringLiteral("price"), QStringLiteral("units")}));

        // Undo: the list without its last step, replayed from the loaded data.
        QList<Step> undo = wsm.step_list().mid(1);
        // The list taken from position 1 leaves out LOAD, as the replay starts from data already
        // loaded. Of sort, rename and delete, dropping the last keeps the first two.
        undo.removeLast();
        // True replays from the loaded data and replaces the old steps: two results come back, and
        // the list is LOAD plus these two. The city column returns because its deletion is no
        // longer replayed.
        const QList<OPResult> r3 = wsm.run_step_list(undo, true);
        QCOMPARE(r3.size(), 2);
        QCOMPARE(wsm.step_list().size(), 3);
        QCOMPARE(wsm.df()->column_names(), (QStringList{QStringLiteral("city"), QStringLiteral("price"), QStringLiteral("units")}));
        // Prices in falling order are 20, 15, 12.5, 8 and 3.25, which puts the cities in this
        // order and shows that the sort was replayed too.
        QCOMPARE(cells(*wsm.df(), QStringLiteral("city")),
                 (QStringList{QStringLiteral("Lima"), QStringLiteral("Kyiv"), QStringLiteral("Oslo"), QStringLiteral("Rome"), QStringLiteral("Oslo")}));

        const QString path = _tmp.filePath(kind + (include_data ? QStringLiteral("_data") : QString()) + CoreDef::APP_FILE_TYPE);
        const OPResult saved = wsm.save_ws(local(path), include_data);
        QVERIFY2(saved.success, qPrintable(saved.full_text()));

        // A second manager has nothing in memory from the first, so what it shows must come from
        // the file or from the source the file names.
        WorksheetManager reopened;
        const OPResult opened = reopened.load(local(path));
        QVERIFY2(opened.success, qPrintable(opened.full_text()));
        QVERIFY(reopened.df()->equals(*wsm.df()));
        // Steps are compared through their dictionary forms because the connection objects differ
        // after reopening. The worksheet's id must survive as well, since joins refer to it.
        QCOMPARE(dicts(reopened.step_list()), dicts(wsm.step_list()));
        QCOMPARE(reopened.ws->ws_uuid, wsm.ws->ws_uuid);
        QVERIFY(reopened.ws->load_step_conn_conf());
        QCOMPARE(reopened.ws->load_step_conn_conf()->conn_type, src->conn_type);
        // The reopened worksheet replays from its loaded data too.
        const QList<OPResult> r4 = reopened.run_step_list({}, true);
        // An empty replay undoes everything: no step means no result, and the frame goes back to
        // its three columns under their first names. This works only if reopening also restored
        // the loaded data, not just the final data.
        QVERIFY(r4.isEmpty());
        QCOMPARE(reopened.df()->row_count(), 5);
        QCOMPARE(reopened.df()->column_names(), (QStringList{QStringLiteral("city"), QStringLiteral("price"), QStringLiteral("qty")}));
    }

    // A list of three with a bad second step: the sort stays applied, the deletion of an unknown
    // column fails, and the deletion of city is not tried.
    void failing_step_keeps_earlier_ones()
    {
        WorksheetManager wsm;
        QVERIFY(wsm.load(source(QStringLiteral("csv"))).success);
        const QList<OPResult> r = wsm.run_step_list({sort_step(QStringLiteral("qty"), true), delete_step(QStringLiteral("nope")),
                                                     delete_step(QStringLiteral("city"))});
        QCOMPARE(r.size(), 2);
        QVERIFY(r[0].success);
        QVERIFY(!r[1].success);
        QVERIFY2(r[1].msg.contains(QStringLiteral("nope")), qPrintable(r[1].msg));
        // LOAD and the sort remain. The failed step is not recorded, so a later replay does not
        // run into it again.
        QCOMPARE(wsm.step_list().size(), 2);
        QCOMPARE(wsm.df()->column_count(), 3);
        // The smallest qty comes first, so the data from after the sort was kept, not the data
        // from before the whole call.
        QCOMPARE(cells(*wsm.df(), QStringLiteral("qty")).first(), QStringLiteral("1"));
    }

    void col_view_state_follows_columns()
    {
        WorksheetManager wsm;
        QVERIFY(wsm.load(source(QStringLiteral("csv"))).success);
        ColViewStatList view = wsm.col_view_stat_list();
        // Entries 0, 1 and 2 stand for city, price and qty. The marks are put on both sides of
        // price, the column about to go, so a state matched by position instead of by name would
        // show up.
        view[2].is_hidden = true;
        view[2].width = 250;
        view[0].is_selected = true;
        view[0].select_order = 0;
        wsm.set_col_view_stat_list(view);
        QVERIFY(wsm.run_step_list({delete_step(QStringLiteral("price"))}).value(0).success);
        const ColViewStatList after = wsm.col_view_stat_list();
        QCOMPARE(after.size(), 2);
        QCOMPARE(after[1].col_name, QStringLiteral("qty"));
        QVERIFY(after[1].is_hidden);
        QCOMPARE(after[1].width, 250);
        // Removing price closes the gap: qty moves from view position 2 to 1 but keeps its hidden
        // flag and width.
        QCOMPARE(after[1].view_index, 1);
        QVERIFY(after[0].is_selected);
        wsm.reset_col_view_stat_list();
        // A reset gives the columns a fresh state, so the hidden flag set above is gone although
        // the data did not change.
        QVERIFY(!wsm.col_view_stat_list()[1].is_hidden);
    }

    // The view state follows the data by column name, whether new data arrives (from a node,
    // say) or a view saved for other columns is put back: columns that are left keep their
    // width, hidden flag and order; a new column comes last with a fresh state; a column that
    // is gone is dropped.
    void view_state_follows_columns_by_name_data()
    {
        QTest::addColumn<bool>("new_data");
        QTest::newRow("new data with other columns") << true;
        QTest::newRow("a view of other columns put back") << false;
    }
    void view_state_follows_columns_by_name()
    {
        QFETCH(bool, new_data);
        WorksheetManager wsm;
        QVERIFY(wsm.load(source(QStringLiteral("csv"))).success);
        // Builds a view entry from the four fields this test looks at; the other fields keep their
        // defaults.
        const auto entry = [](const QString &name, int view_index, bool hidden, int width) {
            ColViewStat c;
            c.col_name = name;
            c.view_index = view_index;
            c.is_hidden = hidden;
            c.width = width;
            return c;
        };
        // qty was dragged to the front and hidden; city widened.
        ColViewStatList view{entry(QStringLiteral("city"), 1, false, 210), entry(QStringLiteral("price"), 2, false, 100),
                             entry(QStringLiteral("qty"), 0, true, 250)};
        QString added = QStringLiteral("total");
        if (new_data) {
            wsm.set_col_view_stat_list(view);
            // The new frame loses price and gains total. The added column needs five values to
            // match the five rows of the loaded data. No refresh is called here, because update_df
            // has to bring the view state into line itself.
            wsm.update_df(wsm.df()->select({QStringLiteral("city"), QStringLiteral("qty")})
                              ->with_column(added, Column::from_int64({1, 2, 3, 4, 5})));
        } else {
            // The view describes a column the data lacks and misses one it has.
            view[1].col_name = QStringLiteral("gone");
            // In this case price is the column without a matching entry, so it must be treated as
            // new even though the data had it from the start.
            added = QStringLiteral("price");
            wsm.set_col_view_stat_list(view);
            // The view was stored with a name the data lacks, and this call matches it to the
            // frame again: the stale entry goes and price gets one.
            wsm.refresh_col_view_stat();
        }
        const ColViewStatList after = wsm.col_view_stat_list();
        QCOMPARE(after.size(), 3);
        QStringList names;
        for (const ColViewStat &c : after)
            names << c.col_name;
        // The list follows the frame's column order, while the order shown to the user is held in
        // view_index. The two differ here, since qty is shown first but does not stand first.
        QCOMPARE(names, wsm.df()->column_names());
        for (const ColViewStat &c : after) {
            if (c.col_name == QLatin1String("city")) {
                QCOMPARE(c.view_index, 1);
                QCOMPARE(c.width, 210);
                QVERIFY(!c.is_hidden);
            } else if (c.col_name == QLatin1String("qty")) {
                QCOMPARE(c.view_index, 0);
                QCOMPARE(c.width, 250);
                QVERIFY(c.is_hidden);
            } else {
                QCOMPARE(c.col_name, added);
                // The columns that stay hold positions 1 and 0, so the next free position is 2,
                // after both of them.
                QCOMPARE(c.view_index, 2);
                // Compared with a newly made ColViewStat, so the test still holds if the default
                // width is changed.
                QCOMPARE(c.width, ColViewStat().width);
                QVERIFY(!c.is_hidden);
            }
        }
    }

    void sampling_rules_data()
    {
        QTest::addColumn<QString>("technique");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("first_city");
        QTest::addColumn<int>("count");
        // The techniques are written in different letter cases on purpose of the table, as in Top
        // and BOTTOM, and both spellings must be understood.
        QTest::newRow("top 2") << "Top" << qint64(2) << true << "Oslo" << 2;
        QTest::newRow("bottom 2") << "BOTTOM" << qint64(2) << true << "Oslo" << 2;
        // All ignores the wanted row count: the setting says 2, yet five rows are expected.
        QTest::newRow("all") << "All" << qint64(2) << true << "Oslo" << 5;
        QTest::newRow("random 3") << "Random" << qint64(3) << true << "" << 3;
        QTest::newRow("zero rows") << "Top" << qint64(0) << false << "" << 0;
        // Asking for nine of five rows is an error, not a request that is quietly cut down to
        // five. Zero rows is refused in the same way.
        QTest::newRow("more than the data") << "Top" << qint64(9) << false << "" << 0;
    }

    void sampling_rules()
    {
        QFETCH(QString, technique);
        QFETCH(qint64, rows);
        QFETCH(bool, ok);
        QFETCH(QString, first_city);
        QFETCH(int, count);
        SamplingSettings settings(5);
        settings.sampling_technique = technique;
        settings.sample_size_app = rows;
        // The settings go in when the manager is made, before the load, because the load is what
        // takes the sample.
        WorksheetManager wsm({.sampling_settings = settings});
        const OPResult r = wsm.load(source(QStringLiteral("csv")));
        QCOMPARE(r.success, ok);
        if (!ok) {
            QVERIFY(!r.msg.isEmpty());
            // A refused sample leaves a new manager empty: it has no frame and also no LOAD step
            // that would point to data it does not hold.
            QVERIFY(!wsm.df());
            QVERIFY(wsm.step_list().isEmpty());
            return;
        }
        QCOMPARE(wsm.df()->row_count(), count);
        if (!first_city.isEmpty())
            QCOMPARE(wsm.df()->cell_text(0, QStringLiteral("city")), first_city);
    }

    void bad_input_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // Covers sources that fail at different points: a path that does not exist, a container
        // that cannot be read, a readable archive with unfit content, and a file type without a
        // reader.
        QTest::newRow("missing file") << kData + "no_such.csv" << "File not found";
        QTest::newRow("missing worksheet") << kData + "no_such.vtl" << "File not found";
        QTest::newRow("not a zip") << kData + "damaged.vtl" << "not a worksheet file or it is damaged";
        QTest::newRow("foreign zip") << kData + "foreign.vtl" << "not a worksheet file of this application";
        QTest::newRow("newer format") << kData + "newer.vtl" << "newer version";
        QTest::newRow("damaged document") << kData + "bad_json.vtl" << "damaged";
        QTest::newRow("unknown file type") << kData + "notes.parquet" << "cannot be loaded";
    }

    // A failed load leaves the worksheet as it was.
    void bad_input()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        WorksheetManager wsm;
        QVERIFY(wsm.load(source(QStringLiteral("csv"))).success);
        QVERIFY(wsm.run_step_list({sort_step(QStringLiteral("qty"), true)}).value(0).success);
        // Holding the pointer keeps the old frame alive, so its address cannot be reused and the
        // comparison at the end is meaningful.
        const DataFramePtr before = wsm.df();
        const QVariantList steps_before = dicts(wsm.step_list());
        const OPResult r = wsm.load(local(path));
        QVERIFY(!r.success);
        QVERIFY2(r.msg.startsWith(QStringLiteral("Load failed")), qPrintable(r.msg));
        if (!expected.isEmpty())
            QVERIFY2(r.msg.contains(expected), qPrintable(r.msg));
        // Compares the addresses, not the contents. Even an equal frame loaded again would fail
        // here, since a failed load must not replace the data.
        QCOMPARE(wsm.df().get(), before.get());
        QCOMPARE(dicts(wsm.step_list()), steps_before);
    }

    // A file the user chose that cannot be read is their error, told with its reason in the
    // message; the load of a worksheet file that cannot be read says so too.
    void files_that_cannot_be_read_are_user_errors_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // The length is given because the bytes contain zeros, and a byte array made from a plain
        // C string would end at the first one.
        QTest::newRow("binary bytes") << "picture.csv" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\x01", 17)
                                      << "line 1: invalid UTF-8 in the name of column 1";
        QTest::newRow("empty") << "empty.csv" << QByteArray() << "the file is empty";
        QTest::newRow("long row") << "long.csv" << QByteArray("a,b\n1,2\n3,4,5\n")
                                  << "line 3: this row has 3 fields, the header has 2";
        QTest::newRow("not a table file") << "notes.pdf" << QByteArray("%PDF-1.4") << "cannot be loaded";
        // The bytes begin like an archive but are none, so the failure must come from opening the
        // container and not from the file name.
        QTest::newRow("worksheet file of other bytes") << QString("noise") + CoreDef::APP_FILE_TYPE
                                                       << QByteArray("PK\x03\x04 not really an archive")
                                                       << "is not a worksheet file or it is damaged";
        QTest::newRow("worksheet file from a newer version") << QString("newer") + CoreDef::APP_FILE_TYPE
                                                             << testsupport::read_file(kData + "newer.vtl") << "newer version";
        QTest::newRow("worksheet file with a damaged document") << QString("bad_json") + CoreDef::APP_FILE_TYPE
                                                                << testsupport::read_file(kData + "bad_json.vtl") << "is damaged";
    }
    void files_that_cannot_be_read_are_user_errors()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = _tmp.filePath(name);
        testsupport::write_file(path, bytes);
        WorksheetManager wsm;
        const OPResult r = wsm.load(local(path));
        QVERIFY(!r.success);
        // The error code matters apart from the text: it marks the failure as something the user
        // can put right by choosing another file.
        QCOMPARE(r.error_code, OPResultErrorCode::USER_ERROR);
        QVERIFY2(r.msg.startsWith(QStringLiteral("Load failed: ")), qPrintable(r.msg));
        QVERIFY2(r.msg.contains(reason), qPrintable(r.msg));
        QVERIFY(!wsm.df());
    }

    // Where files are opened for the manager (a node's worker), every file it reads is read
    // through the opened file, never reopened by its name: the source, a worksheet file and
    // the source a worksheet file saved without data names. The name still picks the reader and
    // names the file in messages.
    void opened_files_are_read_through_their_descriptor_data()
    {
        // The failure column doubles as a switch: a row that gives a text there expects the load
        // to fail with it, and the other rows go on to check the columns.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("failure");
        QTest::newRow("csv") << "a.csv" << QByteArray("v\n1\n2\n") << QStringList{"v"} << "";
        QTest::newRow("text with tabs") << "a.txt" << QByteArray("a\tb\n1\t2\n") << QStringList{"a", "b"} << "";
        QTest::newRow("json") << "a.json" << QByteArray(R"([{"j": 1}, {"j": 2}])") << QStringList{"j"} << "";
        QTest::newRow("a row too long") << "a.csv" << QByteArray("a,b\n1,2\n3,4,5\n") << QStringList() << "a.csv: line 3: this row has 3 fields";
        QTest::newRow("not a table") << "a.pdf" << QByteArray("%PDF-1.4") << QStringList() << "a.pdf cannot be loaded";
        QTest::newRow("damaged worksheet file") << QString("a") + CoreDef::APP_FILE_TYPE << QByteArray("PK junk") << QStringList()
                                                << QString("a") + CoreDef::APP_FILE_TYPE + " is not a worksheet file";
        // In this row and the next the bytes are not file contents. They tell the test whether to
        // save a worksheet with its data or without.
        QTest::newRow("worksheet file with data") << QString("w") + CoreDef::APP_FILE_TYPE << QByteArray("with data") << QStringList{"v"} << "";
        QTest::newRow("worksheet file without data") << QString("w") + CoreDef::APP_FILE_TYPE << QByteArray() << QStringList{"v"} << "";
    }
    void opened_files_are_read_through_their_descriptor()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, columns);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        // The names hold decoys; the files opened for them hold the data, under names without
        // an extension.
        const QString named = dir.filePath(QStringLiteral("named/"));
        QVERIFY(QDir().mkpath(named));
        // Maps the path the manager asks for to the file that is really opened for it.
        QHash<QString, QString> opened_for;
        const auto put = [&](const QString &file, const QByteArray &content) {
            // The number is the size of the map before the insert, so the first file is opened-0.
            // The missing extension means that a reader chosen by this name would be the wrong
            // one.
            const QString real = dir.filePath(QStringLiteral("opened-%1").arg(opened_for.size()));
            testsupport::write_file(real, content);
            // If a reader went back to the name, it would find a column called decoy and the
            // column check would fail.
            testsupport::write_file(named + file, "decoy\nDECOY\n");
            opened_for.insert(named + file, real);
        };
        // The damaged worksheet row starts with PK and is used as it stands. The two rows without
        // that start get a real worksheet made here.
        if (name.endsWith(CoreDef::APP_FILE_TYPE) && !bytes.startsWith("PK")) {
            // A worksheet saved from the source origin.csv, which the opener also hands on.
            const QString origin = dir.filePath(QStringLiteral("origin.csv"));
            testsupport::write_file(origin, "v\n1\n2\n");
            WorksheetManager source;
            QVERIFY(source.load(local(origin)).success);
            const QString saved = dir.filePath(QStringLiteral("saved") + CoreDef::APP_FILE_TYPE);
            // Saved without data, the file holds just the steps and the source, so loading it has
            // to open origin.csv again.
            QVERIFY(source.save_ws(local(saved), bytes == "with data").success);
            put(name, read_file(saved));
            // The real origin.csv has to be used before this point, since the worksheet was loaded
            // from it. From here on its name leads to a decoy as well.
            QFile::remove(origin);
            testsupport::write_file(origin, "decoy\nDECOY\n");
            // The entry must be in the map before the next line looks up where to write the
            // content.
            opened_for.insert(origin, dir.filePath(QStringLiteral("opened-origin")));
            testsupport::write_file(opened_for.value(origin), "v\n1\n2\n");
        } else {
            put(name, bytes);
        }
        QStringList asked;
        WorksheetManager wsm;
        // Stands in for the opener a host would supply: it notes the path, refuses paths it has no
        // entry for, and returns a file that is already open. The shared pointer keeps the file
        // open while a reader uses it.
        wsm.open_file = [&](const QString &path) {
            asked << path;
            // A path the test did not prepare makes the load fail with a clear message, so an
            // unexpected read cannot go unnoticed.
            if (!opened_for.contains(path))
                throw VTLUserError(QStringLiteral("%1 may not be read").arg(path));
            auto file = std::make_shared<QFile>(opened_for.value(path));
            if (!file->open(QIODevice::ReadOnly))
                throw VTLError(QStringLiteral("cannot open"));
            return file;
        };
        const OPResult r = wsm.load(local(named + name));
        // Messages must speak of the file the user named. Neither a descriptor path nor the name
        // of the file opened in its place may show up in them.
        QVERIFY(!r.full_text().contains(QLatin1String("/proc/")));
        QVERIFY(!r.full_text().contains(QLatin1String("opened-")));
        if (!failure.isEmpty()) {
            QVERIFY(!r.success);
            // Messages show paths with the separators of the platform, so the folder is converted
            // before the comparison.
            QVERIFY2(r.msg.contains(QDir::toNativeSeparators(named) + failure), qPrintable(r.msg));
            return;
        }
        QVERIFY2(r.success, qPrintable(r.full_text()));
        QCOMPARE(wsm.df()->column_names(), columns);
        // The two-column case is the tab text, which has one data row. The one-column cases hold
        // the two rows 1 and 2, or two objects in the JSON text.
        QCOMPARE(wsm.df()->row_count(), int64_t(columns.size() == 2 ? 1 : 2));
        QVERIFY(asked.contains(named + name));
        // Two requests are expected without saved data: one for the worksheet file and one for the
        // source it names.
        if (bytes.isEmpty())
            QCOMPARE(asked.size(), 2);
        // The size must come from the opened file too. For a.csv that is 6 bytes, whereas the
        // decoy under the same name has 12.
        if (!name.endsWith(CoreDef::APP_FILE_TYPE))
            QCOMPARE(wsm.sampling_settings().total_size_in_bytes, std::optional<qint64>(bytes.size()));
    }

    // A LOAD step's file is opened the same way, and a SQLite database, which would be opened
    // by name, is refused there.
    void a_load_step_s_file_is_opened_too()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.csv"));
        const QString second = dir.filePath(QStringLiteral("second.csv"));
        testsupport::write_file(first, "v\n1\n");
        testsupport::write_file(second, "decoy\nDECOY\n");
        testsupport::write_file(dir.filePath(QStringLiteral("opened")), "w\n7\n8\n");
        WorksheetManager wsm;
        QVERIFY(wsm.load(local(first)).success);
        QStringList asked;
        // Set after the first load, so the list of requests holds nothing but the path of the LOAD
        // step. Whatever the path, the same prepared file is handed back.
        wsm.open_file = [&](const QString &path) {
            asked << path;
            auto file = std::make_shared<QFile>(dir.filePath(QStringLiteral("opened")));
            if (!file->open(QIODevice::ReadOnly))
                throw VTLError(QStringLiteral("cannot open"));
            return file;
        };
        // A LOAD step run in the middle of a worksheet replaces its data. The connection is given
        // in dictionary form here, so the step has to build the connection from it.
        const QList<OPResult> ran = wsm.run_step_list({Step(StepType::LOAD, {{StepParam::CONN_CONF, LocalFileConnConf(second).to_dict(true)}})});
        QVERIFY2(ran.value(0).success, qPrintable(ran.value(0).full_text()));
        QCOMPARE(asked, QStringList{second});
        // Column w exists only in the file handed out by the opener; the path in the step leads to
        // the decoy.
        QCOMPARE(wsm.df()->column_names(), QStringList{QStringLiteral("w")});

        SqLiteConnConf sqlite;
        sqlite.set_values({{QStringLiteral("file_path"), dir.filePath(QStringLiteral("db.sqlite"))}, {QStringLiteral("sql_query"), QStringLiteral("select 1")}});
        const QList<OPResult> refused = wsm.run_step_list({Step(StepType::LOAD, {{StepParam::CONN_CONF, sqlite.to_dict(true)}})});
        QVERIFY(!refused.value(0).success);
        QVERIFY2(refused.value(0).full_text().contains(QLatin1String("SQLite")), qPrintable(refused.value(0).full_text()));
        // Still one request, so the database was turned down without asking the opener for it.
        QCOMPARE(asked.size(), 1);
    }

    // Rows that leave out empty trailing fields load padded, and the status says how many.
    void short_rows_load_and_are_counted()
    {
        const QString path = _tmp.filePath(QStringLiteral("releases.csv"));
        // The header has three fields, the Birch row two and the Cedar row one. The status counts
        // rows and not fields: 2 rows are short, although 3 fields are missing.
        testsupport::write_file(path, "name,start,end\nAsh,2001-01-01,2002-01-01\nBirch,2003-01-01\nCedar\n");
        WorksheetManager wsm;
        const OPResult r = wsm.load(local(path));
        QVERIFY2(r.success, qPrintable(r.full_text()));
        QVERIFY2(r.msg.endsWith(QStringLiteral("(2 rows had fewer fields than the header; their missing fields are empty)")),
                 qPrintable(r.msg));
        QCOMPARE(wsm.df()->row_count(), 3);
        // Missing fields become nulls at the end of the row: Birch lacks its end, and Cedar lacks
        // both start and end.
        QVERIFY(wsm.df()->column("end")->is_null(1));
        QVERIFY(wsm.df()->column("start")->is_null(2));

        // The same path and the same manager are used again, so a note left over from the first
        // load would be caught.
        testsupport::write_file(path, "name,start\nAsh,2001-01-01\n");
        const OPResult full = wsm.load(local(path));
        QVERIFY2(full.success && !full.msg.contains(QStringLiteral("fewer fields")), qPrintable(full.msg));
    }

    // The column limit of the core configuration holds for every load.
    void column_limit_from_the_configuration()
    {
        const QString path = _tmp.filePath(QStringLiteral("wide.csv"));
        testsupport::write_file(path, "a,b,c,d\n1,2,3,4\n");
        const int before = core_conf_glbl.reading.max_columns;
        // The limit belongs to the whole process. The guard puts it back even when a failing check
        // leaves the test early, so later tests read with the usual limit.
        const auto restore = qScopeGuard([before] { core_conf_glbl.reading.max_columns = before; });
        core_conf_glbl.reading.max_columns = 3;
        WorksheetManager wsm;
        const OPResult r = wsm.load(local(path));
        QCOMPARE(r.error_code, OPResultErrorCode::USER_ERROR);
        QVERIFY2(r.msg.endsWith(QStringLiteral("line 1: the header has 4 columns, more than the limit of 3 columns")),
                 qPrintable(r.msg));
        // Four columns pass with a limit of 4 and fail with a limit of 3: the limit itself is
        // still allowed.
        core_conf_glbl.reading.max_columns = 4;
        QVERIFY(wsm.load(local(path)).success);
    }

    void unreadable_file()
    {
        // The superuser can read the file whatever its permission bits say, so the load would
        // succeed and the test would fail for no good reason.
        if (::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        const QString path = _tmp.filePath(QStringLiteral("locked.csv"));
        QFile::copy(kData + QStringLiteral("sales.csv"), path);
        // An empty permission set takes away reading for the owner too. The file is copied first
        // so that the fixture keeps its own permissions.
        QFile::setPermissions(path, QFileDevice::Permissions());
        WorksheetManager wsm;
        const OPResult r = wsm.load(local(path));
        QVERIFY(!r.success);
        QVERIFY(!wsm.df());
    }

    void other_kinds_need_a_node()
    {
        WorksheetManager wsm;
        // A null connection has to come back as a failed result, which callers can show like other
        // load errors.
        const OPResult none = wsm.load(nullptr);
        QVERIFY(!none.success);
        auto s3 = ConnConfFactory::create(VTLConn::S3);
        const OPResult r = wsm.load(s3);
        QVERIFY(!r.success);
        QVERIFY2(r.msg.contains(QStringLiteral("cloud node")), qPrintable(r.msg));
        // No node is attached to this manager, so running steps on one must fail even with an
        // empty list.
        QVERIFY(!wsm.run_step_list_on_node({}).success);
    }

    void in_memory_source()
    {
        WorksheetManager left;
        QVERIFY(left.load(source(QStringLiteral("csv"))).success);
        // The sampling settings hold for data taken from memory as well: two of the five rows are
        // kept.
        WorksheetManager wsm({.sampling_settings = SamplingSettings({.sample_size_app = 2, .sampling_technique = QStringLiteral("Top")})});
        const OPResult r = wsm.load(std::make_shared<InMemoryConnConf>(left.df(), left.ws->ws_uuid));
        QVERIFY2(r.success, qPrintable(r.full_text()));
        QCOMPARE(wsm.df()->row_count(), 2);
        // A join whose right side is another live worksheet.
        Step join(StepType::JOIN, {{StepParam::RIGHT_WS_UUID, left.ws->ws_uuid},
                                   {StepParam::RIGHT_WS_NAME, QStringLiteral("left")},
                                   {StepParam::LEFT_KEY_COLUMN_NAME, QStringLiteral("city")},
                                   {StepParam::RIGHT_KEY_COLUMN_NAME, QStringLiteral("city")},
                                   {StepParam::JOIN_TECHNIQUE, QStringLiteral("inner")}});
        // This join step carries no connection, just the id of the right worksheet. The manager
        // has to find it among the live ones, so left must stay alive until the join has run.
        const QList<OPResult> jr = wsm.run_step_list({join});
        QVERIFY2(jr.value(0).success, qPrintable(jr.value(0).full_text()));
        QVERIFY(wsm.df()->column_count() > 3);
    }

    // A join reads the right data its step describes: the right worksheet as it was loaded,
    // not what a later filter of that worksheet left. Its first run and a replay (from the
    // start, after the right worksheet closed; or of the reopened file, whose step no longer
    // holds the data and finds the live right worksheet by its id) join the same rows.
    void join_reads_the_right_data_as_loaded_data()
    {
        QTest::addColumn<bool>("conn_holds_data");
        QTest::newRow("in-memory connection holding the data, right worksheet closed") << true;
        QTest::newRow("connection in dictionary form, worksheet file reopened") << false;
    }

    void join_reads_the_right_data_as_loaded()
    {
        QFETCH(bool, conn_holds_data);
        const QString towns = _tmp.filePath(QStringLiteral("towns.csv"));
        {
            // The block closes the file and so flushes it before the worksheet loads it.
            QFile f(towns);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("city,country\nOslo,NO\nRome,IT\nLima,PE\n");
        }
        // Held by pointer so that one of the cases can close the right worksheet in the middle of
        // the test.
        auto right = std::make_unique<WorksheetManager>();
        QVERIFY(right->load(local(towns)).success);
        const Step filter(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[country] == 'NO'")}});
        QVERIFY(right->run_step_list({filter}).value(0).success);
        // The filter leaves just Oslo. A join that read this current frame would return two rows,
        // both NO, instead of the four expected below.
        QCOMPARE(right->df()->row_count(), int64_t(1));

        // One case carries the loaded frame inside the connection. The other has a dictionary form
        // without that frame, so the right data must be found through RIGHT_WS_UUID.
        const QVariant conn = conn_holds_data
            ? QVariant::fromValue<ConnConfPtr>(std::make_shared<InMemoryConnConf>(right->ws->original_df, right->ws->ws_uuid))
            : QVariant(InMemoryConnConf().to_dict());
        const Step join(StepType::JOIN, {{StepParam::CONN_CONF, conn},
                                         {StepParam::RIGHT_WS_UUID, right->ws->ws_uuid},
                                         {StepParam::RIGHT_WS_NAME, QStringLiteral("towns")},
                                         {StepParam::LEFT_KEY_COLUMN_NAME, QStringLiteral("city")},
                                         {StepParam::RIGHT_KEY_COLUMN_NAME, QStringLiteral("city")},
                                         {StepParam::JOIN_TECHNIQUE, QStringLiteral("inner")}});
        WorksheetManager left;
        QVERIFY(left.load(source(QStringLiteral("csv"))).success);
        const QList<OPResult> first = left.run_step_list({join});
        QVERIFY2(first.value(0).success, qPrintable(first.value(0).full_text()));
        // The left cities are Oslo, Rome, Lima, Oslo and Kyiv. The inner join drops Kyiv, which
        // has no town entry, and keeps the left order.
        const QStringList joined{"NO", "IT", "PE", "NO"};
        QCOMPARE(cells(*left.df(), QStringLiteral("country")), joined);

        if (conn_holds_data) {
            // With the right worksheet gone, the replay can succeed only with the frame held by
            // the step's connection.
            right.reset();
            const QList<OPResult> replay = left.run_step_list(left.step_list(), true);
            QVERIFY2(replay.value(0).success, qPrintable(replay.value(0).full_text()));
            QCOMPARE(cells(*left.df(), QStringLiteral("country")), joined);
        } else {
            const QString path = _tmp.filePath(QStringLiteral("joined") + CoreDef::APP_FILE_TYPE);
            // Saved without data, so that reopening has to read the CSV again and run the join
            // anew instead of showing a stored result.
            QVERIFY(left.save_ws(local(path), false).success);
            WorksheetManager reopened;
            const OPResult r = reopened.load(local(path));
            QVERIFY2(r.success, qPrintable(r.full_text()));
            // LOAD and the join, which shows that the step came back from the file; the right
            // worksheet is still open and supplies its rows.
            QCOMPARE(reopened.step_list().size(), 2);
            QCOMPARE(cells(*reopened.df(), QStringLiteral("country")), joined);
        }
    }

    void interrupted_save_keeps_old_file_data()
    {
        QTest::addColumn<QString>("stage");
        // The texts must match the stage names that the save code passes to the hook. With another
        // text the hook would not throw and the save would succeed.
        QTest::newRow("while filling the archive") << "archive_filled";
        QTest::newRow("after writing, before the rename") << "written";
    }

    void interrupted_save_keeps_old_file()
    {
        QFETCH(QString, stage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep") + CoreDef::APP_FILE_TYPE);
        WorksheetManager wsm;
        QVERIFY(wsm.load(source(QStringLiteral("csv"))).success);
        QVERIFY(wsm.save_ws(local(path), true).success);
        const QByteArray old_bytes = read_file(path);
        QVERIFY(!old_bytes.isEmpty());

        // Makes the new content differ from the file: it would have two columns, the old one has
        // three. Without a change, an overwritten file could look like one that was kept.
        QVERIFY(wsm.run_step_list({delete_step(QStringLiteral("city"))}).value(0).success);
        // The hook is called with the name of the stage the save has reached, and throwing from it
        // breaks the save off at that point.
        WorksheetFile::set_interrupt_hook([stage](const QString &at) {
            if (at == stage)
                throw VTLError(QStringLiteral("simulated crash"));
        });
        const OPResult r = wsm.save_ws(local(path), true);
        // Cleared before the checks, since a failing check returns at once and would otherwise
        // leave the hook in place for later tests.
        WorksheetFile::set_interrupt_hook({});
        QVERIFY(!r.success);
        QVERIFY2(r.msg.contains(QStringLiteral("simulated crash")), qPrintable(r.msg));
        QCOMPARE(read_file(path), old_bytes);
        // One file in the folder means that the broken save left no temporary file. Hidden files
        // are counted as well, as such a file may have a name starting with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        WorksheetManager reopened;
        QVERIFY(reopened.load(local(path)).success);
        // Three columns show that the old version can still be opened, beyond its bytes being the
        // same.
        QCOMPARE(reopened.df()->column_count(), 3);
    }

    // The simple copy goes into a file that exists and is empty (an auto-save target made
    // beforehand), with or without the data.
    void simple_copy_fills_an_existing_empty_file_data()
    {
        QTest::addColumn<bool>("include_data");
        QTest::newRow("steps only") << false;
        QTest::newRow("with data") << true;
    }
    void simple_copy_fills_an_existing_empty_file()
    {
        QFETCH(bool, include_data);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copy") + CoreDef::APP_FILE_TYPE);
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        // Makes sure that the file exists and is empty before the save, which is the situation
        // under test.
        QCOMPARE(QFileInfo(path).size(), 0);
        WorksheetManager wsm;
        QVERIFY(wsm.load(source(QStringLiteral("csv"))).success);
        const OPResult r = wsm.save_ws_simple(local(path), include_data);
        QVERIFY2(r.success, qPrintable(r.msg));
        QVERIFY(QFileInfo(path).size() > 0);
        const WorksheetFileContent content = WorksheetFile::read(path);
        // The frame pointer in the content is null for a file saved with its steps alone, so its
        // truth value tells whether data was written.
        QCOMPARE(bool(content.df), include_data);
    }

    // A tab's step job and the GUI thread's auto-save inside the same manager at once.
    void concurrent_steps_and_autosave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("auto") + CoreDef::APP_FILE_TYPE);
        WorksheetManager wsm;
        QVERIFY(wsm.load(source(QStringLiteral("csv"))).success);
        std::atomic<bool> done{false};
        // Failures are counted by both threads and checked after the join. A failing QVERIFY in
        // the loop below would return while the thread can still be joined, and destroying such a
        // thread ends the program.
        std::atomic<int> failures{0};
        std::thread steps([&] {
            for (int i = 0; i < 60; ++i) {
                // Every third run replays and thereby cuts the list back to LOAD and one sort; the
                // two runs after it add one sort each. The list thus stays at four steps or fewer
                // over the 60 runs.
                const QList<OPResult> r = wsm.run_step_list({sort_step(QStringLiteral("price"), i % 2 == 0)}, i % 3 == 0);
                if (r.size() != 1 || !r[0].success)
                    failures++;
            }
            done = true;
        });
        int saves = 0;
        // Goes on until the step thread is done and at least five saves were made, so a very quick
        // step thread does not leave the saves untested.
        while (!done || saves < 5) {
            if (!wsm.save_ws_simple(local(path), saves % 2 == 0).success)
                failures++;
            // Reads the file back right after writing it. A save that caught the steps half
            // changed would give a file that cannot be loaded or replayed.
            WorksheetManager check;
            if (!check.load(local(path)).success)
                failures++;
            ++saves;
        }
        // The join must come before the checks: after it no other thread touches the manager or
        // the counter.
        steps.join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(wsm.df()->row_count(), 5);
        // Works on one copy of the list. Which sort came last does not matter, just that LOAD is
        // first and nothing but sorts follow.
        const QList<Step> steps_now = wsm.step_list();
        QVERIFY(is_load_step(steps_now.first().step_type));
        for (int i = 1; i < steps_now.size(); ++i)
            QCOMPARE(steps_now[i].step_type, StepType::SORT);
    }

    void secrets_stay_out_of_files_and_logs()
    {
        const QString secret = QStringLiteral("pw-Zq81-never-written");
        QStringList log_lines;
        // Takes in log lines from debug level upwards, so that the most detailed messages are
        // looked at too. The list it writes into is declared first and therefore outlives it.
        LogCapture log(log_lines, LogLevel::DEBUG_LEVEL, testsupport::Stderr::UNCHANGED);

        auto db = std::make_shared<MYSQLConnConf>(ConnConfArgs{.values = {{QStringLiteral("host"), QStringLiteral("db.example.com")},
                                                                           {QStringLiteral("port"), QStringLiteral("3306")},
                                                                           {QStringLiteral("database"), QStringLiteral("sales")},
                                                                           {QStringLiteral("user"), QStringLiteral("ann")},
                                                                           {QStringLiteral("password"), secret}},
                                                                .bypass_validation = true});
        WorksheetManager wsm;
        // The direct load of this database fails, and the full text of that failure, details
        // included, must not repeat the password.
        const OPResult failed = wsm.load(db);
        QVERIFY(!failed.success);
        QVERIFY(!failed.full_text().contains(secret));

        QVERIFY(wsm.load(source(QStringLiteral("csv"))).success);
        // The worksheet's source is the database (as after a reload on a node).
        wsm.ws->step_list[0].step_params.insert(StepParam::CONN_CONF, QVariant::fromValue(ConnConfPtr(db)));
        const QString path = _tmp.filePath(QStringLiteral("secret") + CoreDef::APP_FILE_TYPE);
        // Saved with the default choice, which leaves the password out even though the step in
        // memory still holds it.
        const OPResult saved = wsm.save_ws(local(path), true);
        QVERIFY2(saved.success, qPrintable(saved.full_text()));
        const WorksheetFileContent content = WorksheetFile::read(path);
        // Puts the source and the steps into one text, since the connection can occur in both
        // places and the password must be absent from both.
        const QByteArray doc = QJsonDocument(QJsonObject{{QStringLiteral("src"), QJsonObject::fromVariantMap(content.source_conn_conf)},
                                                          {QStringLiteral("steps"), QJsonArray::fromVariantList(content.step_dicts)}})
                                   .toJson();
        // Finding the host first proves that the connection was really written. Without this
        // check, a file without any connection would pass the next one too.
        QVERIFY(doc.contains("db.example.com"));
        QVERIFY(!doc.contains(secret.toUtf8()));

        // Kept only when the user chose to keep it.
        const QString kept = _tmp.filePath(QStringLiteral("kept") + CoreDef::APP_FILE_TYPE);
        // The third argument asks for the password to be kept, and just then may it be found in
        // the file.
        QVERIFY(wsm.save_ws(local(kept), false, true).success);
        const WorksheetFileContent kept_content = WorksheetFile::read(kept);
        QCOMPARE(kept_content.source_conn_conf.value(QStringLiteral("password")).toString(), secret);

        // Capturing stops before the lines are read, so the list does not grow during the loop.
        // The check for an empty list keeps the loop from passing without having looked at a line.
        log.stop();
        QVERIFY(!log_lines.isEmpty());
        for (const QString &line : std::as_const(log_lines))
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }

    void activity_log_and_names()
    {
        WorksheetManager wsm;
        QVERIFY(wsm.load(source(QStringLiteral("csv"))).success);
        wsm.add_comment(QStringLiteral("looks fine"));
        wsm.add_sys_log_err(QStringLiteral("something failed"));
        const QList<ActivityLog> log = wsm.activity_log_list();
        // At least three entries: the load, the comment and the error, with the newest at the end.
        QVERIFY(log.size() >= 3);
        QCOMPARE(log.last().log_type, ActivityLog::TYPE_SYS_ERROR);
        QVERIFY(!wsm.has_others_comment_in_activities());
        QList<ActivityLog> others = log;
        // The comment added before belongs to the current user and does not count as someone
        // else's. This entry has another author, which turns the answer to true.
        others << ActivityLog{ActivityLog::TYPE_COMMENT, QStringLiteral("hi"), QStringLiteral("someone-else"), QDateTime::currentDateTimeUtc()};
        wsm.ws->activity_log_list = others;
        QVERIFY(wsm.has_others_comment_in_activities());

        wsm.tab_name = QStringLiteral("2024 Sales-report.csv");
        // The file suffix is dropped, the space and the hyphen become underscores, letters are
        // lowered and ws_ is put in front. A name with nothing usable, such as ***, falls back to
        // a fixed word.
        QCOMPARE(wsm.get_code_friendly_ws_name(), QStringLiteral("ws_2024_sales_report"));
        wsm.tab_name = QStringLiteral("***");
        QCOMPARE(wsm.get_code_friendly_ws_name(), QStringLiteral("worksheet"));

        // Five rows but four different cities, since Oslo occurs twice. The second argument of the
        // next call caps the number of values returned.
        QCOMPARE(wsm.get_unique_values_count(QStringLiteral("city")), 4);
        QCOMPARE(wsm.get_unique_values(QStringLiteral("city"), 2).size(), 2);
        QVERIFY(wsm.get_col_stats(QStringLiteral("price")).has_value());
        // A text column is a normal case without statistics and gives an empty optional, whereas
        // an unknown column is an error and throws.
        QVERIFY(!wsm.get_col_stats(QStringLiteral("city")).has_value());
        QVERIFY_THROWS_EXCEPTION(vantrelcore::ColumnNotFoundError, wsm.get_col_stats(QStringLiteral("nope")));

        wsm.delete_();
        // After the deletion the manager object can still be asked, but it holds neither data nor
        // steps.
        QVERIFY(!wsm.df());
        QVERIFY(wsm.step_list().isEmpty());
    }

    void exports_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("csv") << ".csv";
        QTest::newRow("json") << ".json";
        QTest::newRow("xlsx") << ".xlsx";
    }

    void exports()
    {
        QFETCH(QString, suffix);
        WorksheetManager wsm;
        QVERIFY(wsm.load(source(QStringLiteral("csv"))).success);
        QVERIFY(wsm.run_step_list({delete_step(QStringLiteral("qty"))}).value(0).success);
        const QString path = _tmp.filePath(QStringLiteral("export") + suffix);
        // Picks the export by suffix so that the checks below are the same for the three formats.
        // Errors come out as exceptions, because these calls give no result to look at.
        const auto export_to = [&suffix](const WorksheetManager &manager, const QString &to) {
            if (suffix == QLatin1String(".csv"))
                manager.export_to_csv(to);
            else if (suffix == QLatin1String(".json"))
                manager.export_to_json(to);
            else
                manager.export_to_xl(to, false);
        };
        export_to(wsm, path);
        WorksheetManager back;
        QVERIFY(back.load(local(path)).success);
        // Reading the export back must give the data after the deletion of qty, with the same
        // column order and the same cities.
        QCOMPARE(back.df()->column_names(), wsm.df()->column_names());
        QCOMPARE(cells(*back.df(), QStringLiteral("city")), cells(*wsm.df(), QStringLiteral("city")));
        // Every export raises when it cannot write: no data, or a folder that is not there.
        WorksheetManager empty;
        QVERIFY_THROWS_EXCEPTION(VTLError, export_to(empty, path));
        // Expects the general exception type, since the writers of the three formats need not fail
        // with the same one.
        QVERIFY_THROWS_EXCEPTION(std::exception, export_to(wsm, _tmp.filePath(QStringLiteral("no/such/dir/export") + suffix)));
    }

    // A CSV export holds what the table shows: the columns in the table's order, dates of a
    // column without times of day as dates, whole real numbers without ".0".
    void csv_export_writes_what_the_sheet_shows()
    {
        const QString source_path = _tmp.filePath(QStringLiteral("shown.csv"));
        // The columns are picked to differ in how they are shown: plain dates, dates with a time,
        // whole numbers with a gap, real numbers and text.
        testsupport::write_file(source_path, "day,stamp,n,x,city\n"
                                             "2021-09-04,2021-09-04 10:30:00,5,1.5,Oslo\n"
                                             "2021-09-05,,,2.0,Lima\n");
        WorksheetManager wsm;
        QVERIFY(wsm.load(local(source_path)).success);
        // The user dragged the last column to the front.
        ColViewStatList view = wsm.col_view_stat_list();
        // The city goes to position 0 and the others move up by one, so day goes from 0 to 1 and x
        // from 3 to 4. The frame itself keeps its order; just the view changes.
        for (ColViewStat &column : view)
            column.view_index = column.col_name == QLatin1String("city") ? 0 : column.view_index + 1;
        wsm.set_col_view_stat_list(view);
        const QString path = _tmp.filePath(QStringLiteral("shown_export.csv"));
        wsm.export_to_csv(path);
        // The export follows the view order. In x the value 2.0 is written as 2 while 1.5 keeps
        // its fraction, and the missing stamp and n of the second row stay empty fields.
        QCOMPARE(testsupport::read_file(path), QByteArray("city,day,stamp,n,x\n"
                                                          "Oslo,2021-09-04,2021-09-04 10:30:00,5,1.5\n"
                                                          "Lima,2021-09-05,,,2\n"));
    }

    void steps_from_dicts()
    {
        const QList<Step> steps{sort_step(QStringLiteral("a"), true), delete_step(QStringLiteral("b"))};
        // Writing steps as dictionaries and reading them back must give equal steps. An unknown
        // step type raises an error instead of being skipped, so a list cannot lose a step
        // unnoticed.
        QCOMPARE(WorksheetManager::get_steps_from_dict(Step::list_to_dicts(steps)), steps);
        QVERIFY_THROWS_EXCEPTION(VTLError, WorksheetManager::get_steps_from_dict({QVariantMap{{QStringLiteral("step_type"), QStringLiteral("NOPE")}}}));
        WorksheetManager wsm;
        QVERIFY(wsm.load(source(QStringLiteral("csv"))).success);
        wsm.update_steps(steps);
        // The two steps stand behind the LOAD step, which update_steps keeps: 1 + 2 makes 3. The
        // sales data has no columns a and b, so the list is replaced here without running the
        // steps.
        QCOMPARE(wsm.step_list().size(), 3);
        QVERIFY(is_load_step(wsm.step_list().first().step_type));
        wsm.update_df(wsm.df()->head(2));
        // The frame can be swapped for another one directly, without a step being run for it.
        QCOMPARE(wsm.df()->row_count(), 2);
    }
};

// Runs the tests with a core application and no window system, so they also work on a machine
// without a display.
QTEST_GUILESS_MAIN(TestWorksheet)
#include "tst_worksheet.moc"
