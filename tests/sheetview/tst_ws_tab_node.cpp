// A worksheet attached to a cloud node, against the scripted node request provider: a step
// that only the node can run brings the node's data back; a failed node batch is reported and
// the next batch resends the whole list.
#include <QStatusBar>
#include <QTableView>

#include "runtimecontext/app_state.h"
#include "modeldialogs/group_by_dialog.h"
#include "ws_tab_driving.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/op_result_json.h"
#include "vantrelcore/steps/step.h"

using vantrel::WSTab;
using vantrelcore::NodeResponse;
using vantrelcore::OPResult;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;

namespace {

Step filter_step(const QString &expression, bool run_on_node = false)
{
    return Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, expression}}, run_on_node);
}

}  // namespace

class TestWSTabNode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void node_only_step_brings_back_the_node_frame()
    {
        NodeFixture f;
        // The node answers that its worksheet is free and sends its data: two rows.
        NodeResponse state{.op_result = OPResult::ok()};
        vantrelcore::GetWSStateResponse{.busy = false}.write_to(state);
        f.scripted->set_response(vantrelcore::GetWSStateRequest::KIND, state);
        f.scripted->set_response(
            vantrelcore::GetDFRequest::KIND,
            NodeResponse{.op_result = OPResult::ok(),
                         .df = vantrelcore::DataFrame::make({QStringLiteral("city")},
                                                            {vantrelcore::Column::from_qstrings({"Oslo", "Nice"})})});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 5);

        tab->_run_step(filter_step(QStringLiteral("col[price] > 100"), true));
        QVERIFY(!tab->ready());
        QVERIFY(!tab->step_thread);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 2);
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND).size(), 1);
        const auto df_requests = f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND);
        QCOMPARE(df_requests.size(), 1);
        QVERIFY(f.shown.isEmpty());
        const auto log = tab->wsm->activity_log_list();
        QVERIFY(std::any_of(log.cbegin(), log.cend(), [](const vantrelcore::ActivityLog &entry) {
            return entry.text == QLatin1String("Finished running step on cloud node");
        }));
    }

    // The commands whose step runs on the node only: the polynomial interpolation of missing
    // values, and a group by while the node works on more rows than the application holds.
    void commands_that_send_their_step_to_the_node_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<qint64>("node_rows");
        QTest::addColumn<bool>("node_only");
        QTest::addColumn<int>("rows_shown");
        QTest::addColumn<bool>("waiting_told");
        QTest::newRow("polynomial interpolation") << "missing" << qint64(500) << true << 2 << false;
        QTest::newRow("group by, more rows on the node") << "group by" << qint64(501) << true << 2 << true;
        QTest::newRow("group by, as many rows on the node") << "group by" << qint64(500) << false << 4 << false;
    }
    void commands_that_send_their_step_to_the_node()
    {
        QFETCH(QString, command);
        QFETCH(qint64, node_rows);
        QFETCH(bool, node_only);
        QFETCH(int, rows_shown);
        QFETCH(bool, waiting_told);
        NodeFixture f;
        f.activate_cloud();
        NodeResponse state{.op_result = OPResult::ok()};
        vantrelcore::GetWSStateResponse{.busy = false}.write_to(state);
        f.scripted->set_response(vantrelcore::GetWSStateRequest::KIND, state);
        f.scripted->set_response(
            vantrelcore::GetDFRequest::KIND,
            NodeResponse{.op_result = OPResult::ok(),
                         .df = vantrelcore::DataFrame::make({QStringLiteral("city")},
                                                            {vantrelcore::Column::from_qstrings({"Oslo", "Nice"})})});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->wsm->ws->sampling_settings.sample_size_app = 500;
        tab->wsm->ws->sampling_settings.sample_size_node = node_rows;
        const qsizetype batches_before = f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND).size();
        QSignalSpy told(f.state->statusbar, &QStatusBar::messageChanged);
        if (command == QLatin1String("missing")) {
            select_columns(f, tab, {1});
            queue({QStringLiteral("Polynomial interpolation (needs to be sorted in natural order)")});
            trigger(tab, QStringLiteral("missing"));
        } else {
            when_shown<vantrel::GroupByDialog>([](vantrel::GroupByDialog *dialog) {
                set_combo(dialog->ui->groupBy1ComboBox, QStringLiteral("city"));
                set_combo(dialog->ui->summary1ComboBox, QStringLiteral("qty"));
                press_ok(dialog);
            });
            trigger(tab, QStringLiteral("groupby_columns_analyze"));
        }
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(!tab->step_node_thread || !tab->step_node_thread->isRunning());
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        const auto batches = f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND);
        QCOMPARE(batches.size(), batches_before + 1);
        const auto sent = vantrelcore::RunStepListRequest::from_request({batches.last().kind, batches.last().fields});
        QCOMPARE(sent.step_dict_list.last().toMap().value(QStringLiteral("run_on_node")).toBool(), node_only);
        QCOMPARE(tab->ui->table_view->model()->rowCount(), rows_shown);
        bool waiting = false;
        for (const QList<QVariant> &message : std::as_const(told))
            waiting = waiting
                || message.first().toString()
                       == QLatin1String("Waiting for group by result from cloud node since it has more rows..");
        QCOMPARE(waiting, waiting_told);
    }

    void node_only_step_without_node_is_refused()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 100"), true));
        QVERIFY(tab->ready());
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Node only step"));
    }

    void failed_node_batch_is_reported_and_list_resent()
    {
        NodeFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.scripted->set_response(vantrelcore::RunStepListRequest::KIND,
                                 NodeResponse{.op_result = OPResult::fail(QStringLiteral("worker lost the batch"))});
        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(!tab->step_node_thread->isRunning());
        QTRY_COMPARE(f.shown.size(), 1);
        QVERIFY(f.shown.first().text.contains(QStringLiteral("worker lost the batch")));
        QVERIFY(f.shown.first().text.contains(QStringLiteral("Could not run steps on cloud node")));
        QVERIFY(tab->ready());

        f.scripted->set_response(vantrelcore::RunStepListRequest::KIND, NodeResponse{.op_result = OPResult::ok()});
        tab->_run_step(filter_step(QStringLiteral("col[qty] > 1")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(!tab->step_node_thread->isRunning());
        const auto batches = f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND);
        QCOMPARE(batches.size(), 2);
        const auto resent = vantrelcore::RunStepListRequest::from_request({batches.last().kind, batches.last().fields});
        QVERIFY(resent.reset_steps);
        QCOMPARE(resent.step_dict_list.size(), 2);
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 3);
    }

    // Export Data and Apply Steps from the save dialog: what the user is told, whether the
    // node's state is asked for afterwards, and readiness once everything has ended.
    void export_outcome_data()
    {
        QTest::addColumn<bool>("apply_steps");
        QTest::addColumn<bool>("local_target");
        QTest::addColumn<bool>("export_ok");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("state_requests");
        const QString started = QStringLiteral("Data export started successfully..\nYou will be notified when the export is completed.");
        const QString applied = QStringLiteral("Completed applying steps to a new data source and saving the result.");
        const QString done = QStringLiteral("Completed exporting data.");
        QTest::newRow("export to a node file")
            << false << false << true << QStringList{started + "\n\nData exported", done} << 1;
        QTest::newRow("export to a node file failed")
            << false << false << false << QStringList{"Error occurred during Data Export\n\ndisk full"} << 0;
        QTest::newRow("export to a local file")
            << false << true << true << QStringList{"Data export completed successfully..\n"} << 0;
        QTest::newRow("apply steps") << true << false << true << QStringList{applied + "\n\nData exported", done} << 1;
        QTest::newRow("apply steps failed")
            << true << false << false << QStringList{"Could not apply steps to a new data source.\n\ndisk full"} << 0;
    }
    void export_outcome()
    {
        QFETCH(bool, apply_steps);
        QFETCH(bool, local_target);
        QFETCH(bool, export_ok);
        QFETCH(QStringList, boxes);
        QFETCH(int, state_requests);
        NodeFixture f;
        NodeResponse state{.op_result = OPResult::ok()};
        vantrelcore::GetWSStateResponse{.busy = false}.write_to(state);
        f.scripted->set_response(vantrelcore::GetWSStateRequest::KIND, state);
        f.scripted->set_response(vantrelcore::ExportDataRequest::KIND,
                                 NodeResponse{.op_result = export_ok ? OPResult::ok(QStringLiteral("Data exported"))
                                                                     : OPResult::fail(QStringLiteral("disk full"))});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(tab->ready());
        const qsizetype states_before = f.scripted->requests_of_kind(vantrelcore::GetWSStateRequest::KIND).size();
        const QString target = local_target ? f.dir.filePath(QStringLiteral("out.csv")) : QStringLiteral("out/exported.csv");
        vantrel::ConnConfPtr output;
        if (local_target)
            output = std::make_shared<vantrelcore::LocalFileConnConf>(target);
        else
            output = std::make_shared<vantrelcore::NodeFileConnConf>(target);
        tab->_on_save_dialog_ok(vantrel::SaveDialogOutcome{
            .output_conn_conf = output,
            .save_mode = false,
            .input_conn_conf = apply_steps ? std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("other.csv")) : nullptr,
            .export_data_mode = !apply_steps,
            .apply_steps_mode = apply_steps});
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Communicating with the cloud node to export data.."));
        QVERIFY(!tab->ready());
        QVERIFY(QTest::qWaitFor([tab] { return tab->export_data_thread && tab->export_data_thread->isFinished(); }, 20000));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_COMPARE(f.shown.size(), boxes.size());
        for (qsizetype i = 0; i < boxes.size(); ++i)
            QVERIFY2(f.shown.at(i).text.endsWith(boxes.at(i)), qPrintable(f.shown.at(i).text));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetWSStateRequest::KIND).size() - states_before, state_requests);
        QVERIFY(tab->ready());
        // Only Export Data keeps its destination as the worksheet's export step.
        QCOMPARE(tab->wsm->ws->export_data_step.has_value(), !apply_steps);
    }

    // Issues that the node's worker reports with its state come in one box after the node's
    // introduction; after an export they take the place of the completion notice.
    void node_issues_are_listed_data()
    {
        QTest::addColumn<bool>("after_export");
        QTest::addColumn<QStringList>("intros");
        QTest::addColumn<int>("fetches");
        QTest::newRow("after a node-only step") << false << QStringList{"Cloud Node worker had the below issues."} << 1;
        QTest::newRow("after a data export")
            << true
            << QStringList{"Data export started successfully..",
                           "Cloud Node worker had the below issues during data export operation:"}
            << 0;
    }
    void node_issues_are_listed()
    {
        QFETCH(bool, after_export);
        QFETCH(QStringList, intros);
        QFETCH(int, fetches);
        NodeFixture f;
        NodeResponse state{.op_result = OPResult::ok()};
        vantrelcore::GetWSStateResponse{
            .busy = false,
            .async_op_issues_json_list = QStringList{vantrelcore::op_result_to_json(OPResult::fail(QStringLiteral("slow disk")))}}
            .write_to(state);
        f.scripted->set_response(vantrelcore::GetWSStateRequest::KIND, state);
        f.scripted->set_response(
            vantrelcore::GetDFRequest::KIND,
            NodeResponse{.op_result = OPResult::ok(),
                         .df = vantrelcore::DataFrame::make({QStringLiteral("city")},
                                                            {vantrelcore::Column::from_qstrings({"Oslo"})})});
        f.scripted->set_response(vantrelcore::ExportDataRequest::KIND,
                                 NodeResponse{.op_result = OPResult::ok(QStringLiteral("Data exported"))});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        if (after_export)
            tab->_on_save_dialog_ok(vantrel::SaveDialogOutcome{
                .output_conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("out.csv")),
                .save_mode = false,
                .export_data_mode = true});
        else
            tab->_run_step(filter_step(QStringLiteral("col[price] > 100"), true));
        QVERIFY(!tab->ready());
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_COMPARE(f.shown.size(), intros.size());
        for (qsizetype i = 0; i < intros.size(); ++i)
            QVERIFY2(f.shown.at(i).text.contains(intros.at(i)), qPrintable(f.shown.at(i).text));
        QVERIFY(f.shown.last().text.contains(QStringLiteral("slow disk")));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND).size(), fetches);
        QVERIFY(tab->ready());
    }

    // A busy worksheet refuses a new export, and a second export replaces the first one's step.
    void busy_refusal_and_second_export()
    {
        NodeFixture f;
        f.scripted->set_response(vantrelcore::ExportDataRequest::KIND, NodeResponse{.op_result = OPResult::fail(QStringLiteral("disk full"))});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const auto export_to = [tab](const QString &path) {
            tab->_on_save_dialog_ok(vantrel::SaveDialogOutcome{.output_conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(path),
                                                               .save_mode = false,
                                                               .export_data_mode = true});
        };
        const auto step_path = [tab] {
            return tab->wsm->ws->export_data_step->step_params.value(StepParam::CONN_CONF).value<vantrel::ConnConfPtr>()->text(QStringLiteral("file_path"));
        };
        tab->set_ready(false);
        export_to(QStringLiteral("busy.csv"));
        QCOMPARE(f.box_texts().size(), 1);
        QVERIFY(f.box_texts().first().endsWith(QStringLiteral("Worksheet is still busy with other operations.\n\nPlease wait for the worksheet to be free before exporting data.")));
        QVERIFY(!tab->export_data_thread);
        QVERIFY(!tab->wsm->ws->export_data_step.has_value());
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::ExportDataRequest::KIND).isEmpty());
        tab->set_ready(true);

        for (const QString &path : {QStringLiteral("first.csv"), QStringLiteral("second.csv")}) {
            export_to(path);
            QCOMPARE(step_path(), path);
            QVERIFY(QTest::qWaitFor([tab] { return tab->export_data_thread->isFinished(); }, 20000));
            QVERIFY(SheetviewFixture::wait_idle(tab));
        }
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::ExportDataRequest::KIND).size(), 2);
    }
};

QTEST_MAIN(TestWSTabNode)
#include "tst_ws_tab_node.moc"
