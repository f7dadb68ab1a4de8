// Worksheet files as untrusted input: steps that carry code are replayed only once
// confirmed, a replay that stops part way says so and keeps only what ran.

#include "support/file_test_util.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/conn/relational_conn_conf.h"
#include "vantrelcore/worksheet/worksheet_file.h"
#include "vantrelcore/worksheet/source_loader.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace vantrelcore;

// The address sanitizer keeps freed blocks in quarantine, so the resident memory of a sanitized
// build says nothing about what a read still holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool RESIDENT_MEMORY_TELLS = false;
#else
constexpr bool RESIDENT_MEMORY_TELLS = true;
#endif

namespace {

// Wraps a path in the connection type that load() and save_ws() both take, so the same helper
// names the CSV files to read and the worksheet files to write.
ConnConfPtr local(const QString &path)
{
    return std::make_shared<LocalFileConnConf>(path);
}

// The two lists run in parallel, one ascending flag for each column, so a single column needs
// exactly one flag.
Step sort_step(const QString &col)
{
    return Step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{col}}, {StepParam::ASCENDING_LIST, QVariantList{true}}});
}

Step delete_step(const QString &col)
{
    return Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{col}}});
}

// The parameter holds the code in the form Step::encode_code gives it, not as plain SQL.
// TABLE_NAME must match the name after FROM, since that is how the query reaches the loaded data.
Step sql_step()
{
    return Step(StepType::NODE_RUN_SQL, {{StepParam::CODE_BLOCK, Step::encode_code(QStringLiteral("SELECT city, price FROM t"))},
                                         {StepParam::TABLE_NAME, QStringLiteral("t")}});
}

// The formula itself does not call twice(); the definition merely travels in the step's
// parameters, and the step is still expected to wait for confirmation. The price column stays, so
// a later delete_step on it can succeed.
Step udf_formula_step()
{
    return Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, QStringLiteral("twice")},
                                        {StepParam::FORMULA_EXPRESSION, QStringLiteral("col[price] * 2")},
                                        {StepParam::UDF_DEF_CODE_LIST, QStringList{QStringLiteral("def twice(x):\n    return 2 * x\n")}}});
}

// Reducing steps to their types lets one QCOMPARE check count and order together without comparing
// parameters.
QList<StepType> types(const QList<Step> &steps)
{
    QList<StepType> out;
    for (const Step &s : steps)
        out << s.step_type;
    return out;
}

// The values are picked so that each sort gives a different first row: by price it is Rome (8), by
// city it is Lima. The 12.5 makes price a fractional column, which is why 8 is later expected as
// "8.0".
const QByteArray kCsv = "city,price,qty\nOslo,12.5,3\nRome,8,1\nLima,20,7\n";

}  // namespace

// Qt Test calls a slot once for each row its _data twin adds, and the fetched names and types must
// match the declared columns. The macros return from the slot at the first failure, so cleanup has
// to rest on destructors and scope guards.
class TestWsUntrusted : public QObject {
    Q_OBJECT

private:
    // Shared by the tests that don't make a directory of their own, so each must use its own file
    // names. Its contents go when the test object is destroyed.
    QTemporaryDir _tmp;

    // A worksheet over a CSV copy with the given steps, saved without data.
    QString saved_without_data(const QString &name, const QList<Step> &steps)
    {
        // The CSV has to outlive this helper: a worksheet saved without data reads it again when
        // opened. Its name follows from the argument, "failing" giving failing.csv, and a test may
        // rewrite it under that name before reopening.
        const QString csv = _tmp.filePath(name + QStringLiteral(".csv"));
        testsupport::write_file(csv, kCsv);
        WorksheetManager wsm;
        // Failures come back as an empty path because QVERIFY expands to a plain return, which
        // does not compile in a function that returns a QString. Callers check isEmpty() instead.
        if (!wsm.load(local(csv)).success)
            return {};
        // Steps run directly on a manager need no confirmation, even those with code; only the
        // replay of a file asks for it.
        for (const OPResult &r : wsm.run_step_list(steps))
            if (!r.success)
                return {};
        const QString path = _tmp.filePath(name + CoreDef::APP_FILE_TYPE);
        // The false leaves the data out, which forces the next load of this file to replay its
        // steps.
        return wsm.save_ws(local(path), false).success ? path : QString();
    }

private Q_SLOTS:
    // The constructor of QTemporaryDir does not report failure, so it is checked here; when
    // initTestCase fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(_tmp.isValid()); }

    void code_steps_wait_for_confirmation_data()
    {
        QTest::addColumn<bool>("sql");
        QTest::newRow("SQL") << true;
        QTest::newRow("user-defined function") << false;
    }
    void code_steps_wait_for_confirmation()
    {
        QFETCH(bool, sql);
        const Step code_step = sql ? sql_step() : udf_formula_step();
        // The code step sits between two plain ones on purpose: the sort shows that what comes
        // before it runs, the deletion that nothing after it does. Each row has its own file name
        // because the directory is shared.
        const QString path = saved_without_data(sql ? QStringLiteral("code_sql") : QStringLiteral("code_udf"),
                                                {sort_step(QStringLiteral("price")), code_step, delete_step(QStringLiteral("price"))});
        QVERIFY(!path.isEmpty());
        // This asks the file itself, without a manager having loaded it. Exactly one entry is
        // expected, so the load, the sort and the deletion must not be listed.
        const QList<Step> listed = WorksheetManager::file_steps_needing_confirmation(path);
        QCOMPARE(types(listed), QList<StepType>{code_step.step_type});

        // Not confirmed: the replay stops before the step and says so.
        WorksheetManager plain;
        const OPResult r = plain.load(local(path));
        QVERIFY(!r.success);
        QVERIFY2(r.msg.contains(QStringLiteral("not confirmed")), qPrintable(r.msg));
        QCOMPARE(types(plain.step_list()), (QList<StepType>{StepType::LOAD, StepType::SORT}));
        // The count tells which steps ran: city, price and qty make three. The SQL would have left
        // two columns, the formula would have added a fourth, and the deletion would have taken
        // price away.
        QCOMPARE(plain.df()->column_count(), 3);
        // Prices 12.5, 8 and 20 sorted ascending put 8 in row 0, so the sort changed the data and
        // is not just listed.
        QCOMPARE(plain.df()->cell_text(0, QStringLiteral("price")), QStringLiteral("8.0"));

        // Confirmed: every step runs.
        WorksheetManager confirmed;
        // Only the confirmation flag differs from the load above, so it alone accounts for the
        // steps that now run.
        const OPResult ok = confirmed.load(local(path), {}, {.run_confirmed_code_steps = true});
        QVERIFY2(ok.success, qPrintable(ok.full_text()));
        QCOMPARE(types(confirmed.step_list()),
                 (QList<StepType>{StepType::LOAD, StepType::SORT, code_step.step_type, StepType::DELETE_COLUMNS}));
    }

    void files_with_data_replay_nothing()
    {
        const QString csv = _tmp.filePath(QStringLiteral("with_data.csv"));
        testsupport::write_file(csv, kCsv);
        WorksheetManager wsm;
        QVERIFY(wsm.load(local(csv)).success);
        QVERIFY(wsm.run_step_list({sql_step()}).value(0).success);
        const QString path = _tmp.filePath(QStringLiteral("with_data") + CoreDef::APP_FILE_TYPE);
        // With the data stored in the file, opening it has no need to run the SQL again, so no
        // step needs confirmation.
        QVERIFY(wsm.save_ws(local(path), true).success);
        QVERIFY(WorksheetManager::file_steps_needing_confirmation(path).isEmpty());
        WorksheetManager reopened;
        QVERIFY(reopened.load(local(path)).success);
        // The load and the SQL step are still there as history, although this load was given no
        // confirmation.
        QCOMPARE(reopened.step_list().size(), 2);
    }

    // A step that fails on replay is reported; only the steps before it stay.
    void failed_replay_is_reported()
    {
        const QString path = saved_without_data(QStringLiteral("failing"),
                                                {sort_step(QStringLiteral("price")), delete_step(QStringLiteral("qty")),
                                                 sort_step(QStringLiteral("city"))});
        QVERIFY(!path.isEmpty());
        // The source lost a column since the worksheet was saved.
        testsupport::write_file(_tmp.filePath(QStringLiteral("failing.csv")), "city,price\nOslo,12.5\nRome,8\n");
        // With qty gone from the source, the load and the sort by price still work and the
        // deletion is the first step to fail. The sort by city would work on its own, so its
        // absence shows that the replay stopped rather than skipped a step.
        WorksheetManager wsm;
        const OPResult r = wsm.load(local(path));
        QVERIFY(!r.success);
        QVERIFY2(!r.msg.contains(QStringLiteral("Load complete")), qPrintable(r.msg));
        QVERIFY2(r.msg.contains(QStringLiteral("qty")), qPrintable(r.msg));
        QCOMPARE(types(wsm.step_list()), (QList<StepType>{StepType::LOAD, StepType::SORT}));
        // By price Rome (8) comes before Oslo (12.5); had the last step run, Oslo would be first.
        QCOMPARE(wsm.df()->cell_text(0, QStringLiteral("city")), QStringLiteral("Rome"));
        // The failure must also be the newest log entry, so nothing logged after it may hide it.
        const ActivityLog last = wsm.activity_log_list().value(wsm.activity_log_list().size() - 1);
        QCOMPARE(last.log_type, ActivityLog::TYPE_SYS_ERROR);
        QVERIFY(last.text.contains(QStringLiteral("qty")));
    }

    // Leaving secrets out covers a connection kept in its dictionary form inside any step;
    // a file that keeps them on request is readable by its owner only.
    void secrets_in_every_form_data()
    {
        QTest::addColumn<bool>("include_secrets");
        QTest::newRow("without secrets") << false;
        QTest::newRow("with secrets") << true;
    }
    void secrets_in_every_form()
    {
        QFETCH(bool, include_secrets);
        // A distinctive text, so that finding it in the serialized steps can only mean that the
        // password was written.
        const QString secret = QStringLiteral("pw-Dict-9931");
        // Only the dictionary form of this connection is used; the test never loads from it, so no
        // server is needed.
        const MYSQLConnConf db(ConnConfArgs{.values = {{QStringLiteral("host"), QStringLiteral("db.example.com")},
                                                        {QStringLiteral("database"), QStringLiteral("sales")},
                                                        {QStringLiteral("user"), QStringLiteral("ann")},
                                                        {QStringLiteral("password"), secret}},
                                             .bypass_validation = true});
        const QString csv = _tmp.filePath(QStringLiteral("dict.csv"));
        testsupport::write_file(csv, kCsv);
        WorksheetManager wsm;
        QVERIFY(wsm.load(local(csv)).success);
        // As a reopened file holds it: the connection as a plain dictionary, nested too.
        const QVariantMap dict = db.to_dict(true);
        // The steps are appended to the list instead of being run, so nothing is saved to the
        // database and no model is built. One holds the dictionary directly as a parameter, the
        // other one level deeper, so removing secrets has to descend into nested maps.
        wsm.ws->step_list << Step(StepType::SAVE, {{StepParam::CONN_CONF, dict}})
                          << Step(StepType::NODE_MODEL_BUILD, {{StepParam::MODEL_CONF, QVariantMap{{QStringLiteral("source"), dict}}}});
        const QString path = _tmp.filePath(QStringLiteral("dict") + CoreDef::APP_FILE_TYPE);
        // Both rows use the same path, and a save over an existing file keeps that file's mode.
        // Without the removal, the second row would check the mode left by the first instead of
        // the one a new file gets.
        QFile::remove(path);
        const OPResult saved = wsm.save_ws(local(path), false, include_secrets);
        QVERIFY2(saved.success, qPrintable(saved.full_text()));
        // The raw step dictionaries are read from the file, since loading it would replay the
        // steps. Turning them into JSON text makes a secret findable at any depth.
        const QByteArray steps = QJsonDocument(QJsonArray::fromVariantList(WorksheetFile::read(path).step_dicts)).toJson();
        // The host must be there in both rows; otherwise a dropped step would pass for a removed
        // secret.
        QVERIFY(steps.contains("db.example.com"));
        QCOMPARE(steps.contains(secret.toUtf8()), include_secrets);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask strips the file type bits from st_mode. Without secrets no particular mode is
        // demanded.
        if (include_secrets)
            QCOMPARE(st.st_mode & 0777, 0600u);
    }

    // The query of a SQLite source may come from a file: it only reads. Nothing it names is
    // written or attached, whether loaded directly or replayed from a worksheet file.
    void sqlite_sources_only_read_data()
    {
        QTest::addColumn<QString>("query");
        // The expected outcome: true for a query that must load, false for one that must be
        // refused.
        QTest::addColumn<bool>("reads");
        QTest::newRow("select") << "SELECT city FROM sales" << true;
        // Starts with blanks and a comment, so a check that looks only at the first characters
        // would wrongly refuse it.
        QTest::newRow("with") << "  -- cities\nWITH c AS (SELECT city FROM sales) SELECT * FROM c" << true;
        // The %1 is replaced by the path of a file beside the database, whose absence afterwards
        // shows that nothing was written.
        QTest::newRow("vacuum into") << "VACUUM INTO '%1'" << false;
        QTest::newRow("vacuum after a comment") << "/* copy */ VACUUM INTO '%1'" << false;
        QTest::newRow("attach") << "ATTACH DATABASE '%1' AS outside" << false;
        // Begins like a reading query but ends in an INSERT, so the first keyword alone does not
        // settle the case.
        QTest::newRow("with leading to a write") << "WITH c AS (SELECT 1) INSERT INTO sales SELECT 'x' FROM c" << false;
        // Two statements in one text: the first only reads, the second attaches a file.
        QTest::newRow("select that attaches") << "SELECT city FROM sales; ATTACH DATABASE '%1' AS outside" << false;
        QTest::newRow("select that loads code") << "SELECT load_extension('%1')" << false;
    }
    void sqlite_sources_only_read()
    {
        QFETCH(QString, query);
        QFETCH(bool, reads);
        QTemporaryDir dir;
        const QString db_path = dir.filePath(QStringLiteral("sales.db"));
        {
            // The inner scope matters: the query and the database handle must be destroyed before
            // removeDatabase(), or Qt warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("untrusted_fixture"));
            db.setDatabaseName(db_path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE sales (city TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO sales VALUES ('Oslo'), ('Rome')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("untrusted_fixture"));
        const QString outside = dir.filePath(QStringLiteral("outside.db"));
        auto source = std::make_shared<SqLiteConnConf>();
        source->set_value(QStringLiteral("file_path"), db_path);
        // arg() is called only where there is a %1 to fill, as Qt prints a warning when the marker
        // is missing.
        source->set_sql_query(query.contains(QStringLiteral("%1")) ? query.arg(outside) : query);

        WorksheetManager direct;
        const OPResult loaded = direct.load(source);
        QCOMPARE(loaded.success, reads);
        QVERIFY(!QFile::exists(outside));

        // A worksheet file saved without data whose LOAD step names that source.
        const QString csv = dir.filePath(QStringLiteral("cities.csv"));
        testsupport::write_file(csv, "city\nOslo\n");
        WorksheetManager crafting;
        QVERIFY(crafting.load(local(csv)).success);
        // Replacing the whole list makes the saved file name the SQLite source instead of the CSV.
        // The pointer is converted to ConnConfPtr first, because a QVariant records the exact type
        // it is given.
        crafting.ws->step_list = {Step(StepType::LOAD, {{StepParam::CONN_CONF, QVariant::fromValue(ConnConfPtr(source))}})};
        // With the database and the CSV this is the third file in the directory, and the final
        // count allows no other.
        const QString path = dir.filePath(QStringLiteral("crafted") + CoreDef::APP_FILE_TYPE);
        QVERIFY(crafting.save_ws(local(path), false).success);
        WorksheetManager reopened;
        const OPResult opened = reopened.load(local(path));
        QCOMPARE(opened.success, reads);
        QVERIFY(!QFile::exists(outside));
        if (reads) {
            // The fixture table holds Oslo and Rome, hence two rows; the CSV loaded earlier has
            // just one, so the data cannot have come from there.
            QCOMPARE(reopened.df()->row_count(), 2);
        } else {
            QCOMPARE(opened.error_code, OPResultErrorCode::USER_ERROR);
            QVERIFY2(!opened.msg.contains(QStringLiteral("Load complete")), qPrintable(opened.msg));
        }
        // Nothing reached beside the database either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 3);
    }

    // A save replaces the file a link names (the link stays) and the new file keeps the old
    // one's mode and, where this process may give files away, its owner: the save, the
    // auto-save copy, the preparation workbook and the Excel export alike.
    void saves_keep_mode_owner_and_links_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("link");  // "", or the link's text
        QTest::addColumn<uint>("mode");
        QTest::newRow("save keeps 0600") << "save" << "" << 0600u;
        QTest::newRow("auto-save keeps 0640") << "auto-save" << "" << 0640u;
        QTest::newRow("save through a relative link") << "save" << "real/w" << 0600u;
        // The "/" is only a marker: the absolute path of the target is known once the temporary
        // directory exists, and the test puts it in then. Other link texts are relative to the
        // link's own directory and get the suffix appended.
        QTest::newRow("auto-save through an absolute link") << "auto-save" << "/" << 0604u;
        QTest::newRow("workbook keeps 0600") << "workbook" << "" << 0600u;
        QTest::newRow("workbook through a link") << "workbook" << "real/w" << 0640u;
        QTest::newRow("excel export through a link") << "excel" << "real/w" << 0600u;
    }
    void saves_keep_mode_owner_and_links()
    {
        QFETCH(QString, writer);
        QFETCH(QString, link);
        QFETCH(uint, mode);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        const bool workbook = writer == QLatin1String("workbook") || writer == QLatin1String("excel");
        const QString suffix = workbook ? QStringLiteral(".xlsx") : CoreDef::APP_FILE_TYPE;
        // The target always lies in real/ while the link lies one level up, so a temporary file
        // left next to either one can be told apart.
        const QString target = dir.filePath(QStringLiteral("real/w") + suffix);
        const QString csv = dir.filePath(QStringLiteral("cities.csv"));
        testsupport::write_file(csv, kCsv);
        WorksheetManager wsm;
        QVERIFY(wsm.load(local(csv)).success);
        // Gives the writers one call shape. It captures by reference, so a change made to wsm
        // between two calls shows up in the second file.
        const auto save = [&](const QString &path) {
            if (writer == QLatin1String("save"))
                return wsm.save_ws(local(path), true);
            if (writer == QLatin1String("auto-save"))
                return wsm.save_ws_simple(local(path));
            return wsm.export_to_xl(XLExportArgs{.export_file_path = path, .for_xl_prep = writer == QLatin1String("workbook")});
        };
        // The first save creates the file. The mode is set by chmod afterwards because, unlike a
        // mode given at creation, it is not reduced by the umask.
        QVERIFY(save(target).success);
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode), 0);
        // As an administrator: the file belongs to someone else, who keeps it.
        const bool give_away = ::geteuid() == 0;
        // Giving a file away normally takes an effective user id of 0. For other users the owner
        // checks below still run, but compare this process's own ids.
        if (give_away)
            QCOMPARE(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
        QString path = target;
        if (!link.isEmpty()) {
            path = dir.filePath(QStringLiteral("w") + suffix);
            const QString text = link == QLatin1String("/") ? target : link + suffix;
            QCOMPARE(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(path).constData()), 0);
        }
        // Taken after the mode and owner were set, so it records the exact state the second save
        // has to preserve.
        struct stat old {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &old), 0);

        // The new name tells the second save from the first when the file is read back.
        wsm.ws->name = QStringLiteral("second");
        const OPResult saved = save(path);
        QVERIFY2(saved.success, qPrintable(saved.full_text()));
        struct stat now {};
        // Looks at the target, not at the link, so a save that had replaced the link would leave
        // the old inode number here and fail the next check.
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &now), 0);
        QVERIFY(now.st_ino != old.st_ino);  // replaced, not written in place
        QCOMPARE(uint(now.st_mode & 07777), mode);
        QCOMPARE(now.st_uid, old.st_uid);
        QCOMPARE(now.st_gid, old.st_gid);
        if (!workbook)
            QCOMPARE(WorksheetFile::read(target).name, QStringLiteral("second"));
        if (!link.isEmpty()) {
            const QFileInfo at(path);
            QVERIFY(at.isSymLink());
            QCOMPARE(at.canonicalFilePath(), QFileInfo(target).canonicalFilePath());
        }
        // Nothing else was left beside either.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
        // One file is the CSV and the second, where there is one, is the link. Hidden entries are
        // counted because temporary names start with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), link.isEmpty() ? 1 : 2);
    }

    // A worksheet file whose SQLite source runs a query that never ends (on any readable
    // file, even an empty one): the read stops at its sample's row count, holds no more rows
    // than it keeps, answers cancel, and gives up at the time limit or the memory limit with
    // the user's error.
    void endless_queries_stop_data()
    {
        QTest::addColumn<QString>("technique");
        QTest::addColumn<QString>("query");
        QTest::addColumn<qint64>("kept_rows");
        QTest::addColumn<QString>("end");  // "rows", "cancel", "time limit" or "memory"
        // The recursion has no end condition, so x counts 1, 2, 3 and so on, with a text beside
        // each number to give the rows some weight.
        const QString endless = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x, 'row ' || x FROM c");
        // x starts at 1 and only grows, so x < 0 never holds: the query works on without
        // delivering a row. A limit checked only when a row arrives would never be reached.
        const QString silent = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c WHERE x < 0");
        QTest::newRow("top stops at its rows") << "Top" << endless << qint64(500) << "rows";
        QTest::newRow("random answers cancel") << "Random" << endless << qint64(500) << "cancel";
        QTest::newRow("bottom answers cancel") << "Bottom" << endless << qint64(500) << "cancel";
        QTest::newRow("all answers cancel") << "All" << endless << qint64(500) << "cancel";
        QTest::newRow("random meets the time limit") << "Random" << endless << qint64(500) << "time limit";
        QTest::newRow("all meets the time limit") << "All" << endless << qint64(500) << "time limit";
        QTest::newRow("a query without rows meets the time limit") << "Top" << silent << qint64(500) << "time limit";
        QTest::newRow("all meets the memory limit") << "All" << endless << qint64(500) << "memory";
        // A sample of 2 to the 40th, about 1.1 million million rows, cannot fill up before the
        // memory limit, so here the sample size itself is no bound.
        QTest::newRow("a huge random sample meets the memory limit") << "Random" << endless << (qint64(1) << 40) << "memory";
    }
    void endless_queries_stop()
    {
        QFETCH(QString, technique);
        QFETCH(QString, query);
        QFETCH(qint64, kept_rows);
        QFETCH(QString, end);
        QTemporaryDir dir;
        auto source = std::make_shared<SqLiteConnConf>();
        // Reads as an empty file, which SQLite takes for an empty database; the queries name no
        // stored table, so that is enough for them to run.
        source->set_value(QStringLiteral("file_path"), QStringLiteral("/dev/null"));
        source->set_sql_query(query);
        const QString csv = dir.filePath(QStringLiteral("cities.csv"));
        testsupport::write_file(csv, "city\nOslo\n");
        WorksheetManager crafting;
        QVERIFY(crafting.load(local(csv)).success);
        // Set before the save because the settings travel in the worksheet file: the manager that
        // reopens it is given none of its own.
        crafting.set_sampling_settings(SamplingSettings({.sample_size_app = kept_rows, .sampling_technique = technique}));
        crafting.ws->step_list = {Step(StepType::LOAD, {{StepParam::CONN_CONF, QVariant::fromValue(ConnConfPtr(source))}})};
        const QString path = dir.filePath(QStringLiteral("endless") + CoreDef::APP_FILE_TYPE);
        QVERIFY(crafting.save_ws(local(path), false).success);

        // One second where the time limit should end the read, an hour elsewhere, so that in the
        // other rows it cannot be what stopped the query.
        SourceLoader::set_query_time_limit_seconds(end == QLatin1String("time limit") ? 1 : 3600);
        SourceLoader::set_query_memory_limit_bytes(end == QLatin1String("memory") ? (qint64(16) << 20) : 0);
        // The limits are static and would carry over into later tests. The guard resets them even
        // when a failed check returns early.
        const auto restore = qScopeGuard([] {
            SourceLoader::set_query_time_limit_seconds(0);
            SourceLoader::set_query_memory_limit_bytes(0);
        });
        // Cancelled once the read has polled many times (millions of rows streamed by); the
        // memory it then holds is measured at that moment.
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        // The second field of statm is the number of resident pages, so it is multiplied by the
        // page size to get bytes. Where the file cannot be opened the result is 0.
        const auto resident = [page] {
            QFile statm(QStringLiteral("/proc/self/statm"));
            return statm.open(QIODevice::ReadOnly) ? statm.readAll().split(' ').value(1).toLongLong() * page : 0;
        };
        const qint64 before = resident();
        qint64 polls = 0;
        qint64 held = 0;
        LoadOptions options;
        // The load calls this while it reads. Outside the cancel rows the first condition is
        // already true and polls stays at 0; in them, calls 1 to 3999 return false and the 4000th
        // asks to stop.
        options.control.is_cancelled = [&] {
            if (end != QLatin1String("cancel") || ++polls < 4000)
                return false;
            // Measured inside the callback because the rows may be released once the load returns,
            // and only once, so that later polls don't overwrite the figure.
            if (!held)
                held = resident() - before;
            return true;
        };
        WorksheetManager reopened;
        const OPResult opened = reopened.load(local(path), {}, options);
        if (end == QLatin1String("rows")) {
            QVERIFY2(opened.success, qPrintable(opened.full_text()));
            QCOMPARE(reopened.df()->row_count(), kept_rows);
            // Row -1 counts from the end. With 500 rows kept the last x must be 500, so these are
            // the first rows of the query, without gaps.
            QCOMPARE(reopened.df()->cell_text(-1, QStringLiteral("x")), QString::number(kept_rows));
        } else if (end == QLatin1String("cancel")) {
            QVERIFY(!opened.success);
            QCOMPARE(opened.error_code, OPResultErrorCode::CANCELLED);
            // A sample holds only the rows it keeps (All keeps what it read until then).
            if (technique != QLatin1String("All") && RESIDENT_MEMORY_TELLS)
                QVERIFY2(held < (qint64(48) << 20), qPrintable(QString::number(held)));
        } else {
            QVERIFY(!opened.success);
            QCOMPARE(opened.error_code, OPResultErrorCode::USER_ERROR);
            // The memory limit of 16 shifted left by 20 bits is 16777216 bytes, which the message
            // gives as 16 MB. In the time limit rows the text of the end column is itself the
            // phrase to find.
            QVERIFY2(opened.msg.contains(end == QLatin1String("memory") ? QStringLiteral("16 MB of memory") : end), qPrintable(opened.msg));
        }
    }

    // Saves killed part way leave hidden temporary files, ours and the zip library's (our
    // name and six more characters); the next save of the same target removes those no
    // running save owns.
    void stale_temporary_files_removed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t") + CoreDef::APP_FILE_TYPE);
        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        QVERIFY(ended.waitForFinished());
        // Qt reports process id 0 once a process is no longer running, and then the fixed number
        // stands in for an id without a live process.
        const qint64 dead_pid = ended.processId() ? ended.processId() : 999999;
        const QString prefix = dir.filePath(QStringLiteral(".t") + CoreDef::APP_FILE_TYPE + QStringLiteral(".tmp-"));
        // Covers a name without a process id, one with an ended process and one with this process,
        // each also with six more characters. This process is alive but has no save running under
        // that name, so a live id alone must not protect a file.
        const QStringList stale{prefix + QStringLiteral("0badf00d"), prefix + QStringLiteral("%1-12345678").arg(dead_pid),
                                prefix + QStringLiteral("%1-0000abcd").arg(qint64(::getpid())),
                                prefix + QStringLiteral("0badf00d.Ab12Cd"), prefix + QStringLiteral("%1-12345678.x9Y8z7").arg(dead_pid),
                                prefix + QStringLiteral("%1-0000abcd.QwErTy").arg(qint64(::getpid()))};
        // Process 1 is always running on a Unix system, so its files count as owned. The others
        // belong to a different target and are not this save's to remove.
        const QStringList kept{prefix + QStringLiteral("1-12345678"), prefix + QStringLiteral("1-12345678.aBcDeF"),
                               dir.filePath(QStringLiteral(".other.vtl.tmp-0badf00d")),
                               dir.filePath(QStringLiteral(".other.vtl.tmp-0badf00d.Ab12Cd"))};
        // The files are dated back an hour so that none looks fresh: the kept ones must survive by
        // their owner or target, not by their age. Qt can set a file time only on an open file.
        for (const QString &f : stale + kept) {
            testsupport::write_file(f, "partial");
            QFile file(f);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        // The cleanup is part of the write itself, so empty content and no manager are enough to
        // set it off.
        WorksheetFile::write(path, WorksheetFileContent());
        for (const QString &f : stale)
            QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
        for (const QString &f : kept)
            QVERIFY2(QFileInfo::exists(f), qPrintable(f));
        // The target shares its name with the temporary files, so this checks that the cleanup did
        // not take it along.
        QVERIFY(QFileInfo::exists(path));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included after the class because Q_OBJECT is used in a source file rather than a header.
QTEST_GUILESS_MAIN(TestWsUntrusted)
#include "tst_ws_untrusted.moc"
