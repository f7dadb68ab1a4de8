// The node test of the code tab against the scripted node provider: what the request carries,
// the table that comes back, a failure passed through, and an answer that is no table.
#include "code_tab_fixture.h"
#include "support/job_ended.h"
#include "support/log_capture.h"
#include "vantrelcore/cloud/requests/code_requests.h"
#include "vantrelcore/pyrun/python_runner.h"

using namespace vantrel;
using namespace vantrelcore;

namespace {

// Builds a successful node answer whose table travels as Base64 of the raw CSV bytes. Base64 is
// plain ASCII, so fromLatin1() loses nothing, whatever bytes the CSV holds. The outcome is set
// first, and write_to() then adds the table to that same response.
NodeResponse table_answer(const QByteArray &csv)
{
    NodeResponse response{.op_result = OPResult::ok(QStringLiteral("Code ran on the node"))};
    TestCodeResponse{QString::fromLatin1(csv.toBase64())}.write_to(response);
    return response;
}

}  // namespace

// Each test builds its own fixture, and Qt Test calls a test once per data row. The recorded
// requests, message boxes and applied jobs therefore start afresh for every row, which the exact
// counts below rely on.
class TestCodeTabNode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other tests. The interpreter is set through a static call, not on a
    // fixture, so one call here serves all of them.
    void initTestCase() { vantrelcore::PythonSettings::set_python_exe(QStringLiteral("/usr/bin/python3")); }

    void answers_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QString>("sampling");
        QTest::addColumn<QString>("code");
        // The accented letter is there to test the encoding: rows given as narrow literals become
        // QString from UTF-8, and the sent code is decoded as UTF-8 again further down. Code sent
        // as Latin-1 would come back with a replacement character and fail the comparison.
        QTest::newRow("python top") << false << "Top" << "def f(df):\n    # prix réduit\n    return df\n";
        QTest::newRow("sql all") << true << "All" << "SELECT * FROM \"sales\"";
    }
    void answers()
    {
        QFETCH(bool, is_sql);
        QFETCH(QString, sampling);
        QFETCH(QString, code);
        CodeTabFixtureT<NodeFixture> f;
        f.set_up_cloud();
        // The scripted answer has to be in place before the test is started. Its two columns
        // differ in kind on purpose: 1 and 2 give a whole-number column, x and y a text column.
        f.scripted->set_response(TestCodeRequest::KIND, table_answer("a,b\n1,x\n2,y\n"));
        WSTab *sheet = f.open_on_node(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        QVERIFY(sheet->wsm->webs_client);
        CodeTab *tab = f.open_code_tab(sheet, is_sql);
        QVERIFY(tab->node_available());
        // A Python tab on a worksheet with a node still starts on this computer.
        QCOMPARE(tab->engine_combo->currentText(), is_sql ? CodeTab::RUN_ON_NODE : CodeTab::RUN_LOCAL);
        // Needed for the Python row, which starts on the local engine; for the SQL row it selects
        // what is already selected.
        tab->engine_combo->setCurrentText(CodeTab::RUN_ON_NODE);
        tab->sampling_combo->setCurrentText(sampling);
        f.type_code(tab, code);
        QVERIFY(f.test_and_wait(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join('\n')));
        // The newest console entry stands on top, above the one for the start of the test. Only
        // the beginning is compared, because the start entry goes on with a time that differs on
        // each run.
        QVERIFY(tab->console_text_edit->toPlainText().startsWith(
            QStringLiteral("Response from cloud node:\nCode ran on the node\n\n--- Previous message ---\nStarted testing ") +
            (is_sql ? QStringLiteral("SQL") : QStringLiteral("code")) + QStringLiteral(" in cloud node at ")));
        QCOMPARE(f.header_titles(tab->code_result_table_view), (QStringList{"a", "b"}));
        QCOMPARE(tab->code_result_table_view->model()->rowCount(), 2);
        // The node's text is read with the column types taken from the values.
        QCOMPARE(tab->test_code_thread->test_df->dtype(0), DType::INT64);
        QCOMPARE(tab->test_code_thread->test_df->dtype(1), DType::OBJECT);

        const auto sent = f.scripted->requests_of_kind(TestCodeRequest::KIND);
        QCOMPARE(sent.size(), 1);
        // The recorded fields are parsed back into a typed request, so the checks below cover
        // writing and reading together.
        const TestCodeRequest request = TestCodeRequest::from_request({TestCodeRequest::KIND, sent.first().fields});
        QCOMPARE(request.sampling_method, sampling.toUpper());
        // Top sends a row limit and All sends none. The test never sets a size, so 10000 is what
        // the tab uses by itself.
        QCOMPARE(request.sample_size, sampling == QLatin1String("All") ? std::nullopt : std::optional<qint64>(10000));
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(request.code_block_encoded.toLatin1())), code);
        // The flag is sent in both rows: a Python test carries an explicit false, not an empty
        // optional.
        QCOMPARE(request.is_sql, std::optional<bool>(is_sql));
        // An empty table name travels as null.
        QCOMPARE(request.sql_table_name.isNull(), !is_sql);
        // The expected name matches the table in the row's query; it isn't taken from the file
        // name s.csv.
        if (is_sql)
            QCOMPARE(request.sql_table_name, QStringLiteral("sales"));
    }

    // The table name the request carries: an empty one (even a non-null empty text) travels as
    // null, any other unchanged.
    void table_name_in_the_request_data()
    {
        QTest::addColumn<QString>("table_name");
        // A QVariant column lets a row expect null itself, which a QString column could not tell
        // apart from an empty text.
        QTest::addColumn<QVariant>("sent");
        QTest::newRow("empty") << QStringLiteral("") << QVariant();
        QTest::newRow("named") << QStringLiteral("sales q1") << QVariant(QStringLiteral("sales q1"));
    }
    void table_name_in_the_request()
    {
        QFETCH(QString, table_name);
        QFETCH(QVariant, sent);
        CodeTabFixtureT<NodeFixture> f;
        f.set_up_cloud();
        f.scripted->set_response(TestCodeRequest::KIND, table_answer("a\n1\n"));
        WSTab *sheet = f.open_on_node(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        QVERIFY(sheet->wsm->webs_client);
        // The job is built directly, without a tab, so that the row decides the table name. It
        // gets a plain pointer to the fixture's state; being declared after the fixture, it is
        // destroyed before it.
        TestCodeThread job({.runtimecontext = f.state.get(),
                            .wsm = sheet->wsm,
                            .sampling_method = QStringLiteral("ALL"),
                            .code_block = QStringLiteral("SELECT 1"),
                            .run_on_node = true,
                            .is_sql = true,
                            .sql_table_name = table_name,
                            .error_msg = QStringLiteral("Could not test SQL")});
        job.start();
        // The job's results are read only after wait() has confirmed its end; a job still running
        // after 60 seconds fails here.
        QVERIFY(job.wait(60000));
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.msg + job.op_result.details));
        const auto requests = f.scripted->requests_of_kind(TestCodeRequest::KIND);
        QCOMPARE(requests.size(), 1);
        // Read from the raw fields and not through from_request(), so that the check sees what was
        // sent and not what the parser makes of it.
        const QVariant field = requests.first().fields.value(QStringLiteral("sql_table_name"));
        QCOMPARE(field.isNull(), sent.isNull());
        if (!sent.isNull())
            QCOMPARE(field.toString(), sent.toString());
        QVERIFY(job.test_df);
    }

    // A node answer that leaves its outcome open (neither success nor failure) reads no table:
    // the job then ends as a success with its own success text, and no table to show.
    void open_answer_is_the_jobs_success()
    {
        CodeTabFixtureT<NodeFixture> f;
        f.set_up_cloud();
        NodeResponse open_answer;
        // Pins the precondition: a default-built response must have an open outcome, otherwise
        // this test would exercise a different case.
        QVERIFY(open_answer.op_result.is_unknown());
        // The answer does carry a readable table. The missing test_df at the end can then only
        // come from the open outcome, not from missing content.
        TestCodeResponse{QString::fromLatin1(QByteArray("a\n1\n").toBase64())}.write_to(open_answer);
        f.scripted->set_response(TestCodeRequest::KIND, open_answer);
        WSTab *sheet = f.open_on_node(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        QVERIFY(sheet->wsm->webs_client);
        TestCodeThread job({.runtimecontext = f.state.get(),
                            .wsm = sheet->wsm,
                            .sampling_method = QStringLiteral("TOP"),
                            .sample_size = 10,
                            .code_block = QStringLiteral("def f(df):\n    return df\n"),
                            .run_on_node = true,
                            .success_msg = QStringLiteral("Tested on the node"),
                            .error_msg = QStringLiteral("Could not test code")});
        job.start();
        QVERIFY(job.wait(60000));
        // Shows that the node was really asked, so the success below isn't that of a job that
        // ended early.
        QCOMPARE(f.scripted->requests_of_kind(TestCodeRequest::KIND).size(), 1);
        QVERIFY(job.op_result.success);
        QCOMPARE(job.op_result.status, OPResult::STATUS_SUCCESS);
        QCOMPARE(job.op_result.msg, QStringLiteral("Tested on the node"));
        QVERIFY(!job.test_df);
    }

    // Apply from an SQL tab on a node, through the tool bar's action: the node check passes
    // silently and the sample query goes unchanged, untested, with the table name the tab took
    // when it was made.
    void sql_apply_on_a_node()
    {
        CodeTabFixtureT<NodeFixture> f;
        WSTab *sheet = f.open_on_node(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        // The name is set before the code tab is made and changed again after it. The request must
        // carry "sales q1", the lower-case form of the first name; "renamed" would mean that the
        // name was read at apply time.
        sheet->set_tab_name(QStringLiteral("Sales Q1"));
        CodeTab *tab = f.open_code_tab(sheet, true);
        sheet->set_tab_name(QStringLiteral("Renamed"));
        // Without cloud access only the worksheet's question, though the worksheet has a node.
        f.shown.clear();
        // Answers the cloud question with No, so the first trigger must stop there and leave
        // nothing applied.
        f.answer = QMessageBox::No;
        tab->_find_action(QStringLiteral("apply"))->toolbar_action->trigger();
        QCOMPARE(f.box_titles(), QStringList{QStringLiteral("Cloud required")});
        QVERIFY(f.applied.isEmpty());
        // Cloud access comes only now, since the first half needs it absent. The boxes are cleared
        // again so that the next check sees just those of the second trigger.
        f.set_up_cloud();
        f.shown.clear();
        tab->_find_action(QStringLiteral("apply"))->toolbar_action->trigger();
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join('\n')));
        // Exactly one job: the refused first attempt must not be carried out later along with the
        // second.
        QCOMPARE(f.applied.size(), 1);
        QCOMPARE(f.applied.first().sheetview_id, sheet->tab_id);
        QCOMPARE(f.applied.first().scriptpane_id, tab->tab_id);
        QCOMPARE(f.applied.first().custom_code, tab->sample_code);
        QVERIFY(f.applied.first().is_sql);
        QCOMPARE(f.applied.first().sql_table_name, QStringLiteral("sales q1"));
        // No engine is chosen in this test; an SQL tab on a worksheet with a node starts on the
        // node engine.
        QVERIFY(f.applied.first().run_on_node);
    }

    // The outcome is headed by where the test ran, also when the engine box was switched while
    // the test ran: a local result is never shown as the node's answer, nor the other way round.
    void engine_switched_during_a_test_data()
    {
        QTest::addColumn<bool>("on_node");
        QTest::addColumn<QString>("entry");
        QTest::newRow("local test, node chosen meanwhile")
            << false << "Completed running code, displaying new data in table..";
        QTest::newRow("node test, local chosen meanwhile") << true << "Response from cloud node:\nCode ran on the node";
    }
    void engine_switched_during_a_test()
    {
        QFETCH(bool, on_node);
        QFETCH(QString, entry);
        CodeTabFixtureT<NodeFixture> f;
        f.set_up_cloud();
        // Scripted for the local row too, where the request count of 0 at the end proves that the
        // node was not asked.
        f.scripted->set_response(TestCodeRequest::KIND, table_answer("a,b\n1,x\n"));
        WSTab *sheet = f.open_on_node(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet);
        tab->engine_combo->setCurrentText(on_node ? CodeTab::RUN_ON_NODE : CodeTab::RUN_LOCAL);
        f.type_code(tab, QStringLiteral("def f(df):\n    return df\n"));
        // Clicked directly instead of through test_and_wait(), because the test needs control back
        // while the job is still running.
        QTest::mouseClick(tab->test_button, Qt::LeftButton);
        QVERIFY(tab->is_testing());
        // The finish handler runs from the event loop, so only after this switch.
        tab->engine_combo->setCurrentText(on_node ? CodeTab::RUN_LOCAL : CodeTab::RUN_ON_NODE);
        QVERIFY(tab->test_code_thread);
        // The wait has two stages: the job ends first, and the tab leaves its testing state only
        // when the finish handler has run. Both macros keep the event loop going, which that
        // handler needs.
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(tab->test_code_thread), 60000);
        QTRY_VERIFY(!tab->is_testing());
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join('\n')));
        const QString console = tab->console_text_edit->toPlainText();
        // Takes the text before the first separator, which is the newest entry alone, and compares
        // it whole.
        QCOMPARE(console.section(QStringLiteral("\n\n--- Previous message ---\n"), 0, 0), entry);
        QCOMPARE(f.scripted->requests_of_kind(TestCodeRequest::KIND).size(), on_node ? 1 : 0);
    }

    void failures_data()
    {
        QTest::addColumn<bool>("node_fails");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("is_sql");
        // "throw" and "plain" are keywords that the test body turns into special answers. Other
        // non-empty text is sent as the table field exactly as written, and an empty one leaves
        // the choice to node_fails.
        QTest::addColumn<QString>("answer");  // what the node sends back on success
        QTest::addColumn<QString>("cause");   // in the details and the error entry; empty: not logged
        QTest::newRow("node failure passes through") << true << "boom" << false << "" << "";
        QTest::newRow("empty result") << false << "Could not test code" << false << "" << "holds no table";
        QTest::newRow("sql node failure") << true << "boom" << true << "" << "";
        QTest::newRow("not a code test answer") << false << "Could not test code" << false << "plain"
                                                << "not a code test result";
        QTest::newRow("invalid base64") << false << "Could not test SQL" << true << "%%%" << "not valid Base64";
        // The Base64 is valid here, but byte 0xFF can't occur in UTF-8, so the failure comes one
        // step later than in the row above: when the decoded bytes are read as text.
        QTest::newRow("invalid UTF-8") << false << "Could not test code" << false
                                       << QString::fromLatin1(QByteArray("a,b\n1,\xff\xfe\n").toBase64()) << "invalid UTF-8";
        // Decodes to clean text, but the header names one column and the row below it holds three
        // values, so only the table reader can reject it.
        QTest::newRow("unreadable table") << false << "Could not test SQL" << true
                                          << QString::fromLatin1(QByteArray("a\n1,2,3\n").toBase64()) << "the header has 1";
        QTest::newRow("connection lost") << false << "Could not test code" << false << "throw" << "connection lost";
    }
    void failures()
    {
        QFETCH(bool, node_fails);
        QFETCH(QString, message);
        QFETCH(bool, is_sql);
        QFETCH(QString, answer);
        QFETCH(QString, cause);
        CodeTabFixtureT<NodeFixture> f;
        f.set_up_cloud();
        if (answer == QLatin1String("throw")) {
            // The return type is spelled out because a lambda that only throws would otherwise be
            // deduced as returning void.
            f.scripted->set_handler(TestCodeRequest::KIND, [](const CloudNode &, const QString &, const NodeRequest &) -> NodeResponse {
                throw VTLError(QStringLiteral("connection lost"));
            });
        } else if (answer == QLatin1String("plain")) {
            // A success with no code test result written into it, unlike table_answer(""), which
            // writes one without content.
            f.scripted->set_response(TestCodeRequest::KIND, NodeResponse{.op_result = OPResult::ok(QStringLiteral("done"))});
        } else if (!answer.isEmpty()) {
            NodeResponse response{.op_result = OPResult::ok(QStringLiteral("done"))};
            TestCodeResponse{answer}.write_to(response);
            f.scripted->set_response(TestCodeRequest::KIND, response);
        } else {
            f.scripted->set_response(TestCodeRequest::KIND,
                                     node_fails ? NodeResponse{.op_result = OPResult::fail(QStringLiteral("boom"),
                                                                                           QStringLiteral("node details"))}
                                                : table_answer(""));
        }
        WSTab *sheet = f.open_on_node(f.write_csv(QStringLiteral("s.csv"), SALES_CSV));
        CodeTab *tab = f.open_code_tab(sheet, is_sql);
        // Kept to show after the failure that the table view still has the columns it had before
        // the test.
        const QStringList before = f.header_titles(tab->code_result_table_view);
        tab->engine_combo->setCurrentText(CodeTab::RUN_ON_NODE);
        // Capturing starts after the set-up and stops before the checks, so only errors logged
        // around the test itself are counted.
        testsupport::LogCapture errors(LogLevel::ERROR_LEVEL);
        QVERIFY(f.test_and_wait(tab));
        errors.stop();
        // A failure the node reports is passed on as it is; one of the job's own is logged with
        // the job's text and its cause.
        if (cause.isEmpty()) {
            // The shared beginning covers both job texts, the one for code and the one for SQL.
            QVERIFY(errors.lines.filter(QStringLiteral("Could not test")).isEmpty());
        } else {
            QCOMPARE(errors.lines.filter(message).size(), 1);
            QVERIFY2(errors.lines.filter(message).first().contains(cause), qPrintable(errors.lines.join('\n')));
            QVERIFY2(f.shown.first().details.contains(cause), qPrintable(f.shown.first().details));
        }
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, is_sql ? QStringLiteral("SQL error") : QStringLiteral("Code error"));
        QCOMPARE(f.shown.first().text, message);
        if (node_fails) {
            QCOMPARE(f.shown.first().details, QStringLiteral("node details"));
            // The console shows the node's message and its details on separate lines, under the
            // same heading as a successful answer.
            QVERIFY(tab->console_text_edit->toPlainText().startsWith(
                QStringLiteral("Response from cloud node:\nboom\nnode details\n\n--- Previous message ---\n")));
        }
        QVERIFY(!tab->test_code_thread->test_df);
        QCOMPARE(f.header_titles(tab->code_result_table_view), before);
        // A failed test must also give back the worksheet and the result table, so that the user
        // can go on working.
        QVERIFY(sheet->ready());
        QVERIFY(tab->code_result_table_view->isEnabled());
        // Compared as images, by their pixels: the box carries the icon of the tab's language.
        QCOMPARE(f.shown.first().picture,
                 QPixmap(is_sql ? QStringLiteral(":/rc/img/toolbar/sql.png") : QStringLiteral(":/rc/img/toolbar/python.png")).toImage());
    }
};

// The test class is defined in this source file, so its generated meta-object code has to be
// included at the end, after the class.
QTEST_MAIN(TestCodeTabNode)
#include "tst_code_tab_node.moc"
