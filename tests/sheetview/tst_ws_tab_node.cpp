// A worksheet attached to a cloud node, against the scripted node request provider: a step
// that only the node can run brings the node's data back; a failed node batch is reported and
// the next batch resends the whole list.
#include <QTableView>

#include "runtimecontext/app_state.h"
#include "sheetview_fixture.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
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
    void node_only_step_brings_back_node_data()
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
};

QTEST_MAIN(TestWSTabNode)
#include "tst_ws_tab_node.moc"
