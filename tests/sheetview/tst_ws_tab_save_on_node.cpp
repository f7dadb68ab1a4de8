// A worksheet on a real local test node (vantrel-node started by the test): Export Data and
// Apply Steps run through the save dialog and leave the expected rows in node files, and the
// cloud worker configuration dialog shows the node's figures and its worker's process id.
#include "support/job_ended.h"
#include <QFile>
#include <QLabel>
#include <QTableView>

#include "modeldialogs/cloud_worker_config_dialog.h"
#include "modeldialogs/save_dialog.h"
#include "node/local_node_fixture.h"
#include "runtimecontext/app_state.h"
#include "sheetview_fixture.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/sampling/sampling_settings.h"
#include "vantrelcore/steps/step.h"
#include "ws_tab_driving.h"

using vantrel::SaveDialog;
using vantrel::WSTab;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;

namespace {

// With the filter col[price] > 10, Rome (40) and Kiev (70) stay and Bern (3) is dropped, which
// gives the two data rows the apply-steps test expects.
const QByteArray OTHER_CSV = "city,price,qty\nRome,40,1\nBern,3,2\nKiev,70,5\n";

// The lines of a node file, header first.
QStringList node_file_lines(const QString &path)
{
    // A file that can't be opened gives an empty list, so callers check the line count before they
    // index into the result.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Skipping empty parts drops the empty string after the final newline; otherwise every line
    // count would be one too high.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

class TestWSTabSaveOnNode : public QObject {
    Q_OBJECT

private:
    // Each test builds its own fixture, so the node, its CSV files and the recorded tasks are not
    // shared between tests. No explore tab runs here: a task is only stored in tasks, and the test
    // finishes it by calling its task_complete_handler with a result it made up.
    struct Fixture : SheetviewFixture {
        Fixture()
        {
            // The tab manager's part: explore tasks are recorded and ended by the test.
            signals->connect_to_on_start_explore_task(window.get(), [this](const vantrel::ExploreTaskPtr &task) { tasks << task; });
            testsupport::write_file(node.path(QStringLiteral("sales.csv")), SALES_CSV);
            testsupport::write_file(node.path(QStringLiteral("other.csv")), OTHER_CSV);
        }
        // The tab is only returned; the caller has to store it in the tab field before
        // pick_node_file, which saves through that field.
        WSTab *open_on_local_node() { return open_on(node.path(QStringLiteral("sales.csv")), node.node); }
        // Picks a node file for one side of the save dialog as the explore tab would, then OK.
        void pick_node_file(const QString &side_combo, const QString &path)
        {
            // Registered before save() because the choice is made while that call runs: right
            // after it returns, the new explore task is already expected in the list.
            when_shown<SaveDialog>([side_combo](SaveDialog *dialog) {
                choose_node_file(dialog->findChild<QComboBox *>(side_combo));
            });
            const qsizetype before = tasks.size();
            tab->save(mode);
            QCOMPARE(tasks.size(), before + 1);
            // The OK press must be armed before the task is completed, since completing it is what
            // brings the dialog back with the chosen file.
            when_shown<SaveDialog>([](SaveDialog *dialog) { press_ok(dialog); });
            const vantrel::ExploreTaskPtr task = tasks.last();
            task->task_complete_handler(task, vantrel::ExploreResult::make({
                .conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(path), .node = node.node}));
        }
        // Static, so that a when_shown callback can use it without capturing a fixture.
        static void choose_node_file(QComboBox *combo)
        {
            combo->setFocus();
            const int index = combo->findData(int(vantrelcore::VTLConn::NODE_FILE));
            // Real key presses make the combo report a user's choice, which setting the index from
            // code would not do through its activated signal. Home goes to entry 0 and each Down
            // moves one further, so index 2 takes Home and two Downs.
            QTest::keyClick(combo, Qt::Key_Home);
            for (int i = 0; i < index; ++i)
                QTest::keyClick(combo, Qt::Key_Down);
        }

        testsupport::LocalNodeFixture node;
        // Tasks in the order they were started; the newest is last.
        QList<vantrel::ExploreTaskPtr> tasks;
        WSTab *tab = nullptr;
        vantrel::SaveMode mode = vantrel::SaveMode::EXPORT_DATA;
    };

    // The thread pointer stays null until the export has started, so it is tested before the job
    // is asked whether it ended. After at most 60 seconds the wait gives up and returns false
    // without waiting for the tab to go idle.
    static bool wait_export(WSTab *tab)
    {
        return QTest::qWaitFor([tab] { return tab->export_data_thread && testsupport::job_ended(tab->export_data_thread); }, 60000)
            && SheetviewFixture::wait_idle(tab);
    }

private Q_SLOTS:
    void export_data_to_a_node_file()
    {
        Fixture f;
        f.tab = f.open_on_local_node();
        QVERIFY(f.tab->wsm->webs_client);
        f.tab->_run_step(Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[price] > 10")}}));
        QVERIFY(SheetviewFixture::wait_idle(f.tab));
        // Taken from the screen before the export, so the file is later compared with what the
        // user saw.
        const QStringList shown = column_texts(f.tab->ui->table_view, 0);
        QCOMPARE(shown, (QStringList{"Oslo", "Lima", "Nice"}));

        f.mode = vantrel::SaveMode::EXPORT_DATA;
        f.pick_node_file(QStringLiteral("output_data_combo"), QStringLiteral("out/exported.csv"));
        QVERIFY(wait_export(f.tab));
        QVERIFY2(f.tab->export_data_thread->op_result.success, qPrintable(f.tab->export_data_thread->op_result.msg));
        const QStringList lines = node_file_lines(f.node.path(QStringLiteral("out/exported.csv")));
        // One header and three filtered rows. Checking the count first keeps lines.at(i + 1) below
        // in range.
        QCOMPARE(lines.size(), 4);
        for (int i = 0; i < shown.size(); ++i)
            QVERIFY2(lines.at(i + 1).startsWith(shown.at(i) + QLatin1Char(',')), qPrintable(lines.at(i + 1)));
        // The export is also kept on the worksheet as a step, not only written to the file.
        QVERIFY(f.tab->wsm->ws->export_data_step.has_value());
    }

    // Both ends of the save dialog are picked here, so two explore tasks follow each other within
    // one save: completing the input task reopens the dialog, where the output choice starts the
    // second.
    void apply_steps_from_another_node_csv()
    {
        Fixture f;
        f.tab = f.open_on_local_node();
        f.tab->_run_step(Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[price] > 10")}}));
        QVERIFY(SheetviewFixture::wait_idle(f.tab));

        // The input first (its explore task hides the dialog), then the output, then OK.
        f.mode = vantrel::SaveMode::APPLY_STEPS;
        when_shown<SaveDialog>([](SaveDialog *dialog) { Fixture::choose_node_file(dialog->ui->input_data_combo); });
        f.tab->save(vantrel::SaveMode::APPLY_STEPS);
        QCOMPARE(f.tasks.size(), 1);
        QCOMPARE(f.tasks.first()->tag, QStringLiteral("input"));
        // Armed before the input task is completed, because the handler called next shows the
        // dialog again and the output task must exist when it returns.
        when_shown<SaveDialog>([](SaveDialog *dialog) { Fixture::choose_node_file(dialog->ui->output_data_combo); });
        f.tasks.first()->task_complete_handler(f.tasks.first(), vantrel::ExploreResult::make({
            .conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("other.csv")), .node = f.node.node}));
        QCOMPARE(f.tasks.size(), 2);
        QCOMPARE(f.tasks.last()->tag, QStringLiteral("output"));
        when_shown<SaveDialog>([](SaveDialog *dialog) { press_ok(dialog); });
        f.tasks.last()->task_complete_handler(f.tasks.last(), vantrel::ExploreResult::make({
            .conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("out/applied.csv")), .node = f.node.node}));
        QVERIFY(wait_export(f.tab));
        QVERIFY2(f.tab->export_data_thread->op_result.success, qPrintable(f.tab->export_data_thread->op_result.msg));
        const QStringList lines = node_file_lines(f.node.path(QStringLiteral("out/applied.csv")));
        // The header plus Rome and Kiev: the worksheet's filter has run on other.csv, not on the
        // rows of sales.csv.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(1).startsWith(QLatin1String("Rome,")));
        QVERIFY(lines.at(2).startsWith(QLatin1String("Kiev,")));
        // The worksheet itself is unchanged: its own rows stay on screen.
        QCOMPARE(column_texts(f.tab->ui->table_view, 0), (QStringList{"Oslo", "Lima", "Nice"}));
    }

    void configuration_dialog_shows_the_node_and_its_worker()
    {
        Fixture f;
        f.tab = f.open_on_local_node();
        const auto client = f.tab->wsm->webs_client;
        QVERIFY(client);
        // The figures are refreshed before the dialog is built, as its labels are read straight
        // after construction.
        QVERIFY(client->refresh_system_stat().success);
        // The dialog is never shown or executed; its constructor alone has to fill the labels
        // checked below.
        vantrel::CloudWorkerConfigDialog dialog(f.window.get(), f.state.get(), {}, f.tab->tab_id, f.tab->wsm->ws->load_step_conn_conf(),
                                                std::make_shared<vantrelcore::SamplingSettings>(),
                                                vantrel::CloudWorkerConfigTask::VIEW_NODE_DETAILS, client->node, client->worker_id);
        QCOMPARE(dialog.ui->cloud_node_name_value_label->text(), vantrelcore::LocalTestCloudNode::NAME);
        QCOMPARE(dialog.ui->instance_id_value_label->text(), vantrelcore::LocalTestCloudNode::INSTANCE_ID);
        QCOMPARE(dialog.ui->node_version_value_label->text(), client->node->version);
        // Without this, the comparison above would also pass with two empty versions.
        QVERIFY(!client->node->version.isEmpty());
        QVERIFY(!dialog.ui->free_memory_value_label->text().isEmpty());
        QCOMPARE(dialog.ui->worker_id_value_label->text(), client->worker_id);
        QVERIFY(f.node.provider->node_pid() > 0);
        // The worker's process id is expected to equal the node's own, so on this local node the
        // worker has no process of its own.
        QCOMPARE(dialog.ui->process_id_value_label->text(), QString::number(f.node.provider->node_pid()));
        QVERIFY(!dialog.ui->worker_memory_value_label->text().isEmpty());
        // A worker the node does not know has no figures.
        const auto unknown = client->node->get_worker_stat(QStringLiteral("no-such-worker"));
        QVERIFY(!unknown.first && !unknown.second);
    }
};

// Supplies main() with an application object, which the widgets in these tests need, and runs the
// private slots as tests.
QTEST_MAIN(TestWSTabSaveOnNode)
#include "tst_ws_tab_save_on_node.moc"
