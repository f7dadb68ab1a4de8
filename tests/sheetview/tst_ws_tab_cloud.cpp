// The worksheet's cloud side against the scripted node provider: the worker configuration's
// decisions, the carried steps, the node warnings, the profiling question, the activity log's
// files, the code export's choices and pages, the run order of joined worksheets and the wait
// for Airflow.
#include "support/job_ended.h"
#include "ws_tab_driving.h"

#include "browsebase/explore_task.h"
#include "eventhub/signal_registry.h"
#include "commonwidgets/advanced_settings_dialog.h"
#include "modeldialogs/cloud_worker_config_dialog.h"
#include "prepdialogs/activity_log_dialog.h"
#include "prepdialogs/code_export_dialog.h"
#include "prepdialogs/steps_dialog.h"
#include "sheetjobs/export_code_thread.h"
#include "forms/scriptout_layout.h"
#include "forms/journal_layout.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/cloud/node_def.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"
#include "vantrelcore/cloud/requests/service_requests.h"
#include "vantrelcore/tunnel/tcp_tunnel_manager.h"
#include "vantrelcore/worksheet/activity_text.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "support/log_capture.h"
#include "vantrelcore/util.h"
#include "vantrelcore/sampling/eng_conf.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPointer>
#include <atomic>
#include <QScopeGuard>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSemaphore>
#include <thread>
#include <QStatusBar>
#include <QTcpServer>

using vantrel::WSTab;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;
using WsmPtr = std::shared_ptr<vantrelcore::WorksheetManager>;

namespace {

struct Replacement {
    QString node_name;
    bool replicate = false;
    int initial_steps = -1;  // -1: none carried
    vantrel::ConnConfPtr conn_conf{};
    std::optional<vantrelcore::SamplingSettings> sampling_settings{};
    QList<StepType> step_types{};  // the kinds of the carried steps, in order
};

// The node fixture with a default cloud configuration and the worksheet's node listed.
struct CloudFixture : NodeFixture {
    CloudFixture()
    {
        activate_cloud();
        node->uuid = QStringLiteral("uuid-1");
        node->instance_id = QStringLiteral("i-1");
        other = std::make_shared<vantrelcore::CloudNode>();
        other->name = QStringLiteral("node-2");
        other->uuid = QStringLiteral("uuid-2");
        other->instance_id = QStringLiteral("i-2");
        other->ready = true;
        state->cloud_manager->node_list = {node, other};
        state->signals->connect_on_replace_sheetview(
            state.get(), [this](int, const vantrel::CloudNodePtr &new_node, const vantrel::ConnConfPtr &conn_conf, const vantrel::EngConfPtr &,
                                const vantrel::SamplingSettingsPtr &settings, const vantrel::StepListPtr &steps, bool replicate) {
                QList<StepType> types;
                if (steps)
                    for (const Step &carried : *steps)
                        types << carried.step_type;
                replacements << Replacement{new_node ? new_node->name : QString(), replicate, steps ? int(steps->size()) : -1,
                                            conn_conf,
                                            settings ? std::optional<vantrelcore::SamplingSettings>(*settings) : std::nullopt,
                                            types};
            });
        state->signals->connect_to_on_open_ext_svc_web_page(
            state.get(), [this](const QString &svc, const QString &url, const vantrel::CloudNodePtr &, const QString &tab_name,
                                const QString &tip) {
                pages << svc + QLatin1Char(' ') + url + QLatin1Char(' ') + tab_name;
                tips << tip;
            });
    }
    // The node takes every uploaded chunk and answers with the path it was sent to.
    void accept_uploads()
    {
        scripted->set_handler(vantrelcore::UploadFileChunkRequest::KIND,
                              [](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
                                  return vantrelcore::NodeResponse{
                                      .op_result = vantrelcore::OPResult::ok(),
                                      .fields = {{QStringLiteral("node_path"), request.fields.value(QStringLiteral("node_path"))}}};
                              });
    }

    // Every status bar message shown from now on, in order.
    void record_statuses()
    {
        QObject::connect(window->statusbar, &QStatusBar::messageChanged, state.get(), [this](const QString &text) {
            if (!text.isEmpty())
                statuses << text;
        });
    }

    // A replica made without any other change: the tab's own source and sampling, no upload.
    void verify_plain_replica(WSTab *tab, const Replacement &replacement) const
    {
        QVERIFY(replacement.replicate);
        auto *handed = dynamic_cast<vantrelcore::LocalFileConnConf *>(replacement.conn_conf.get());
        auto *own = dynamic_cast<vantrelcore::LocalFileConnConf *>(tab->conn_conf.get());
        QVERIFY(handed && own);
        QCOMPARE(handed->file_path(), own->file_path());
        QVERIFY(replacement.sampling_settings);
        QCOMPARE(replacement.sampling_settings->to_dict(), tab->sampling_settings()->to_dict());
        QVERIFY2(!statuses.contains(QStringLiteral("Uploading file to cloud node...")), qPrintable(statuses.join(QLatin1Char('|'))));
        QVERIFY(!box_titles().contains(QStringLiteral("Upload completed")));
    }

    static bool wait_for_reconfiguration(WSTab *tab)
    {
        return QTest::qWaitFor([tab] { return !tab->reconfigure_worksheet_thread; }, 20000);
    }

    std::shared_ptr<vantrelcore::CloudNode> other;
    QList<Replacement> replacements;
    QStringList statuses;
    QStringList tips;  // the tool tips of the pages asked for, in order
    QStringList pages;
};

Step step(StepType type, const vantrelcore::StepParamDict &params = {}) { return Step(type, params); }

// Two worksheets on the node, the second joined with the first (which has an export step), and
// the code export dialog answered with only `box` ticked and no code view afterwards.
std::pair<WSTab *, WSTab *> joined_export_on_node(CloudFixture &f, const QString &box)
{
    f.scripted->set_response(vantrelcore::GenerateCodeRequest::KIND, {.op_result = vantrelcore::OPResult::ok()});
    WSTab *joined = f.open_on_node(f.write_csv(QStringLiteral("rates.csv"), SALES_CSV));
    joined->wsm->ws->export_data_step = step(StepType::SAVE);
    WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
    tab->wsm->ws->step_list << step(StepType::JOIN, {{StepParam::RIGHT_WS_UUID, joined->wsm->ws->ws_uuid}});
    when_shown<vantrel::CodeExportDialog>([box](vantrel::CodeExportDialog *dialog) {
        for (QCheckBox *check : {dialog->ui->jupyterCheckBox, dialog->ui->pythonLibCheckBox, dialog->ui->airflowCheckBox})
            check->setChecked(check->objectName() == box);
        dialog->ui->view_exported_code_check->setChecked(false);
        press_ok(dialog);
    });
    return {joined, tab};
}

// The cloud picture that the cloud boxes show instead of their standard one.
QImage cloud_picture() { return QPixmap(QStringLiteral(":/rc/img/toolbar/cloud.png")).toImage(); }

// The columns of a Worker menu table (the worksheet kind: "local", "node file source" or "on
// node"; the entry's action; the task its dialog is laid out for) and the task entries offered
// on a worksheet of a node.
void add_worker_menu_task_rows()
{
    using Task = vantrel::CloudWorkerConfigTask;
    QTest::addColumn<QString>("worksheet");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("task");
    QTest::newRow("Load fresh data") << "node file source" << "load_from_original" << int(Task::LOAD_FROM_ORIGINAL_SOURCE);
    QTest::newRow("Replicate") << "on node" << "replicate" << int(Task::REPLICATE);
    QTest::newRow("Change Data Source") << "on node" << "change_data_source" << int(Task::CHANGE_DATA_SOURCE);
    QTest::newRow("Change Sampling") << "on node" << "change_sampling_settings" << int(Task::CHANGE_SAMPLING_SETTINGS);
    QTest::newRow("Change Data Engine") << "on node" << "change_engine" << int(Task::CHANGE_ENGINE);
    QTest::newRow("Change Cloud Node") << "on node" << "change_node" << int(Task::CHANGE_NODE);
    QTest::newRow("View Cloud Node Details") << "on node" << "view_node_details" << int(Task::VIEW_NODE_DETAILS);
}

// A loaded "sales" worksheet of the kind named ("local", "node file source" or "on node"),
// settled; none when it does not settle.
WSTab *open_worker_menu_worksheet(CloudFixture &f, const QString &worksheet)
{
    const QString csv = f.write_csv(QStringLiteral("sales.csv"), SALES_CSV);
    WSTab *tab = worksheet == QLatin1String("on node") ? f.open_on_node(csv) : f.open_loaded(csv);
    if (!SheetviewFixture::wait_idle(tab) || !QTest::qWaitFor([tab] { return !tab->refresh_memory_stat_thread; }, 20000))
        return nullptr;
    if (worksheet == QLatin1String("node file source")) {
        tab->wsm->ws->step_list.first().step_params[StepParam::CONN_CONF] = QVariant::fromValue(
            vantrelcore::ConnConfPtr(std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv"))));
        tab->reset_toolbar_actions();
    }
    return tab;
}

}  // namespace

class TestWSTabCloud : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void no_cloud_asks_to_set_it_up_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("settings_opened");
        QTest::addColumn<bool>("manager_fails");  // the lookup of the default configuration fails
        QTest::addColumn<bool>("on_node");  // the worksheet is on a node: a refresh could start
        QTest::newRow("no") << int(QMessageBox::No) << 0 << false << false;
        QTest::newRow("yes") << int(QMessageBox::Yes) << 1 << false << false;
        QTest::newRow("manager fails") << int(QMessageBox::No) << 0 << true << false;
        QTest::newRow("box closed") << int(QMessageBox::Close) << 0 << false << false;
        QTest::newRow("no, on a node") << int(QMessageBox::No) << 0 << false << true;
        QTest::newRow("yes, on a node") << int(QMessageBox::Yes) << 1 << false << true;
        // Profiling is a node command: without a cloud user it stops at the same question.
        QTest::newRow("profile, on a node") << int(QMessageBox::No) << 0 << false << true;
        QTest::newRow("profile, local") << int(QMessageBox::Yes) << 1 << false << false;
    }
    void no_cloud_asks_to_set_it_up()
    {
        QFETCH(int, answer);
        QFETCH(int, settings_opened);
        QFETCH(bool, manager_fails);
        QFETCH(bool, on_node);
        NodeFixture f;
        int opened = 0;
        f.state->signals->connect_to_on_settings(f.state.get(), [&opened](const QString &) { ++opened; });
        const QString csv = f.write_csv(QStringLiteral("sales.csv"), SALES_CSV);
        WSTab *tab = on_node ? f.open_on_node(csv) : f.open_loaded(csv);
        // The load's own statistics refresh ends first: any refresh seen later is the command's.
        QVERIFY(QTest::qWaitFor([tab] { return !tab->refresh_memory_stat_thread; }, 20000));
        QCOMPARE(bool(tab->node), on_node);
        int dialogs = 0;
        const ModalWatch watch([&dialogs](QWidget *shown) {
            if (auto *dialog = dynamic_cast<vantrel::CloudWorkerConfigDialog *>(shown)) {
                ++dialogs;
                dialog->reject();
            }
        });
        f.shown.clear();
        f.answer = QMessageBox::StandardButton(answer);
        if (manager_fails) {
            f.activate_cloud();
            f.state->cloud_manager->cloud_conf_manager.reset();
        }
        const bool profile = QByteArray(QTest::currentDataTag()).startsWith("profile");
        const int activity_entries = int(tab->wsm->activity_log_list().size());
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        trigger(tab, profile ? QStringLiteral("profile") : QStringLiteral("cloud_worker_config"));
        QCOMPARE(log.lines.filter(QStringLiteral("Could not get default cloud conf")).size(), manager_fails ? 1 : 0);
        QCOMPARE(log.levels_of(QStringLiteral("Could not get default cloud conf")),
                 manager_fails ? QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::WARNING} : QList<vantrelcore::LogLevel>{});
        // The warning carries the trace of the failed lookup.
        if (manager_fails)
            QVERIFY2(log.lines.filter(QStringLiteral("Could not get default cloud conf")).first().contains(QStringLiteral("\nTraceback:\n")),
                     qPrintable(log.lines.join(QLatin1Char('\n'))));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Cloud required"));
        QCOMPARE(f.shown.first().text,
                 QStringLiteral("This operation requires Vantrel AI Cloud.\n\nWould you like to activate Vantrel AI Cloud?"));
        QCOMPARE(f.shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(f.shown.first().default_button, QMessageBox::Yes);
        QCOMPARE(f.shown.first().picture, cloud_picture());
        QCOMPARE(opened, settings_opened);
        QCOMPARE(dialogs, 0);
        QVERIFY(!tab->refresh_memory_stat_thread);
        QVERIFY(!tab->cloud_worker_config_prepdialogs);
        // No upload question, no profile job, nothing sent and nothing logged.
        QVERIFY(!tab->create_profile_thread);
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::CreateProfileRequest::KIND).isEmpty());
        QCOMPARE(int(tab->wsm->activity_log_list().size()), activity_entries);
    }

    // A command that needs a node, on a local worksheet: the upload question; Yes opens the
    // worker configuration on the upload, No or a closed box does nothing more.
    void node_command_on_a_local_worksheet_offers_the_upload_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("dialogs");
        for (const char *command : {"sql", "profile", "predict", "model"}) {
            QTest::addRow("%s, no", command) << QString::fromLatin1(command) << int(QMessageBox::No) << 0;
            QTest::addRow("%s, yes", command) << QString::fromLatin1(command) << int(QMessageBox::Yes) << 1;
        }
        QTest::newRow("polynomial interpolation, no") << "missing" << int(QMessageBox::No) << 0;
        QTest::newRow("polynomial interpolation, yes") << "missing" << int(QMessageBox::Yes) << 1;
        // A question closed without an answer is a No: nothing is uploaded.
        QTest::newRow("predict, box closed") << "predict" << int(QMessageBox::Close) << 0;
    }
    void node_command_on_a_local_worksheet_offers_the_upload()
    {
        QFETCH(QString, command);
        QFETCH(int, answer);
        QFETCH(int, dialogs);
        CloudFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        int scriptpanes = 0;
        f.state->signals->connect_to_on_create_scriptpane(f.state.get(), [&scriptpanes](vantrel::WSTab *, bool) { ++scriptpanes; });
        f.shown.clear();
        f.answer = QMessageBox::StandardButton(answer);
        // Watches for dialogs for the whole test: also in the row where none may open. The
        // command's own dialog (predict, build options) must not open either.
        QList<vantrel::CloudWorkerConfigTask> tasks;
        QStringList others;
        const ModalWatch watch([&tasks, &others](QWidget *shown) {
            auto *modal = qobject_cast<QDialog *>(shown);
            if (!modal || !modal->isVisible())
                return;
            if (auto *dialog = dynamic_cast<vantrel::CloudWorkerConfigDialog *>(modal))
                tasks << dialog->task;
            else
                others << QString::fromLatin1(modal->metaObject()->className());
            modal->reject();
        });
        if (command == QLatin1String("missing")) {
            select_columns(f, tab, {1});
            queue({QStringLiteral("Polynomial interpolation (needs to be sorted in natural order)")});
        }
        trigger(tab, command);
        QCOMPARE(steps_after_load(tab), 0);
        QCOMPARE(others, QStringList());
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Cloud node required"));
        QCOMPARE(f.shown.first().text, QStringLiteral("This operation requires a Vantrel AI cloud node.\n\nWould you like to "
                                                      "upload your data to a cloud node?"));
        QCOMPARE(f.shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(f.shown.first().default_button, QMessageBox::Yes);
        QCOMPARE(f.shown.first().picture, cloud_picture());
        QCOMPARE(tasks.size(), dialogs);
        if (dialogs)
            QCOMPARE(tasks.first(), vantrel::CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
        QCOMPARE(scriptpanes, 0);
        QVERIFY(f.replacements.isEmpty());
        QVERIFY(!tab->create_profile_thread && !tab->create_and_check_model_thread);
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND).isEmpty());
    }

    // The launchers hand the worksheet on, once per use: Graph, Code, and Query on a worksheet
    // with a node, without a question. Prepare hides the main window's own buttons, Analyze
    // leaves them.
    void launchers_hand_the_worksheet_on()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QList<vantrel::WSTab *> from;
        QStringList asked;
        QList<bool> main_buttons;
        f.state->signals->connect_to_on_create_chartpane(f.state.get(), [&](vantrel::WSTab *t) {
            from << t;
            asked << QStringLiteral("graph");
        });
        f.state->signals->connect_to_on_create_scriptpane(f.state.get(), [&](vantrel::WSTab *t, bool is_sql) {
            from << t;
            asked << (is_sql ? QStringLiteral("sql") : QStringLiteral("code"));
        });
        f.state->signals->connect_to_on_mainframe_toggle_toolbar_action_visibility(
            f.state.get(), [&main_buttons](bool visible) { main_buttons << visible; });
        for (const char *name : {"graph", "code", "sql"})
            trigger(tab, QString::fromLatin1(name));
        QCOMPARE(asked, (QStringList{"graph", "code", "sql"}));
        QCOMPARE(from, (QList<vantrel::WSTab *>{tab, tab, tab}));
        QVERIFY(f.shown.isEmpty());
        tab->_find_action(QStringLiteral("analyze"))->toolbar_action->trigger();
        QVERIFY(main_buttons.isEmpty());
        tab->_find_action(QStringLiteral("data_prep"))->toolbar_action->trigger();
        QCOMPARE(main_buttons, QList<bool>{false});
        // Back brings the main window's buttons back.
        tab->back_toolbar_action->trigger();
        QCOMPARE(main_buttons, (QList<bool>{false, true}));
    }

    // Without any cloud: Code still opens its tab, Query asks to set the cloud up and opens
    // nothing. While the worksheet is busy the five launchers are disabled with the rest.
    void launchers_on_a_local_worksheet_without_cloud()
    {
        NodeFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.shown.clear();
        QList<bool> asked;
        f.state->signals->connect_to_on_create_scriptpane(f.state.get(), [&asked](vantrel::WSTab *, bool is_sql) { asked << is_sql; });
        trigger(tab, QStringLiteral("code"));
        QCOMPARE(asked, QList<bool>{false});
        QVERIFY(f.shown.isEmpty());
        f.answer = QMessageBox::No;
        trigger(tab, QStringLiteral("sql"));
        QCOMPARE(asked, QList<bool>{false});
        QCOMPARE(f.box_titles(), QStringList{"Cloud required"});

        const auto enabled = [tab](const QString &name) {
            vantrel::TabAction *entry = tab->_find_action(name);
            // A hidden toolbar button reads as disabled whatever its state (second-level
            // buttons are hidden until their level shows): the menu entry tells.
            QAction *action = entry->popup_action ? entry->popup_action.data() : entry->toolbar_action.data();
            return action && action->isEnabled();
        };
        const QStringList launchers{"analyze", "data_prep", "graph", "sql", "code"};
        tab->set_ready(false);
        for (const QString &name : launchers)
            QVERIFY2(!enabled(name), qPrintable(name));
        tab->set_ready(true);
        for (const QString &name : launchers)
            QVERIFY2(enabled(name), qPrintable(name));
    }

    // The node commands look at the worksheet first: while it is busy they show the busy box
    // alone, before the cloud is looked at (here none is set up) and before any dialog opens.
    void node_commands_on_a_busy_worksheet_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("profile") << "profile";
        QTest::newRow("predict") << "predict";
        QTest::newRow("deploy") << "export_code";
    }
    void node_commands_on_a_busy_worksheet()
    {
        QFETCH(QString, command);
        NodeFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.shown.clear();
        QStringList dialogs;
        const ModalWatch watch([&dialogs](QWidget *shown) {
            dialogs << shown->metaObject()->className();
            if (auto *dialog = qobject_cast<QDialog *>(shown))
                dialog->reject();
        });
        tab->set_ready(false);
        if (command == QLatin1String("profile"))
            tab->on_profile();
        else if (command == QLatin1String("predict"))
            tab->on_predict();
        else
            tab->on_export_code();
        QCOMPARE(f.box_titles(), QStringList{"Busy"});
        QCOMPARE(f.shown.first().text, QStringLiteral("An error occurred:\n\nWorksheet is busy.."));
        QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(QLatin1Char(','))));
        QVERIFY(!tab->create_profile_thread && !tab->export_code_thread);
        tab->set_ready(true);
    }

    // "Worker" on a local worksheet: the upload, or, when its data came from a source this
    // computer does not hold (a worksheet saved from a node), the load from that source.
    void worker_on_a_local_worksheet_data()
    {
        QTest::addColumn<QString>("load_step_source");  // "own", "other local file" or "node file"
        QTest::addColumn<int>("task");
        QTest::newRow("own local file") << "own" << int(vantrel::CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
        QTest::newRow("another local file") << "other local file" << int(vantrel::CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
        QTest::newRow("in-memory data") << "in memory" << int(vantrel::CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
        QTest::newRow("node file source") << "node file" << int(vantrel::CloudWorkerConfigTask::LOAD_FROM_ORIGINAL_SOURCE);
    }
    void worker_on_a_local_worksheet()
    {
        QFETCH(QString, load_step_source);
        QFETCH(int, task);
        CloudFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        vantrelcore::ConnConfPtr source;
        if (load_step_source == QLatin1String("node file"))
            source = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv"));
        else if (load_step_source == QLatin1String("other local file"))
            source = std::make_shared<vantrelcore::LocalFileConnConf>(f.write_csv(QStringLiteral("other.csv"), SALES_CSV));
        else if (load_step_source == QLatin1String("in memory"))
            source = std::make_shared<vantrelcore::InMemoryConnConf>(tab->wsm->df());
        if (source) {
            tab->wsm->ws->step_list.first().step_params[StepParam::CONN_CONF] = QVariant::fromValue(source);
            QVERIFY(source->to_dict(true) != tab->conn_conf->to_dict(true));
        }
        QCOMPARE(tab->_has_loadable_original_conn_conf(), load_step_source == QLatin1String("node file"));
        std::optional<vantrel::CloudWorkerConfigTask> seen;
        when_shown<vantrel::CloudWorkerConfigDialog>([&seen](vantrel::CloudWorkerConfigDialog *dialog) {
            seen = dialog->task;
            dialog->reject();
        });
        trigger(tab, QStringLiteral("cloud_worker_config"));
        QVERIFY(seen);
        QCOMPARE(int(*seen), task);
        QVERIFY(f.replacements.isEmpty());
    }

    // The upload dialog confirmed without a node changes nothing; a node's worksheet whose
    // worker is not connected gives the dialog no worker id; Replicate from its own entry
    // copies the worksheet on its own node.
    void worker_dialog_without_node_worker_or_change()
    {
        CloudFixture f;
        WSTab *local = f.open_loaded(f.write_csv(QStringLiteral("local.csv"), SALES_CSV));
        std::optional<vantrel::CloudWorkerConfigTask> seen;
        when_shown<vantrel::CloudWorkerConfigDialog>([&seen](vantrel::CloudWorkerConfigDialog *dialog) {
            seen = dialog->task;
            QVERIFY(!dialog->get_selected_node());
            press_ok(dialog);
        });
        trigger(local, QStringLiteral("cloud_worker_config"));
        QCOMPARE(seen, std::optional<vantrel::CloudWorkerConfigTask>(vantrel::CloudWorkerConfigTask::UPLOAD_TO_CLOUD));
        QVERIFY(SheetviewFixture::wait_idle(local));
        QVERIFY(f.replacements.isEmpty());
        QVERIFY(!local->reconfigure_worksheet_thread);

        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const auto no_refresh = [tab] { return !tab->refresh_memory_stat_thread; };
        QVERIFY(QTest::qWaitFor(no_refresh, 20000));
        auto client = tab->wsm->webs_client;
        tab->wsm->webs_client.reset();
        std::optional<QString> worker_id = QStringLiteral("unset");
        when_shown<vantrel::CloudWorkerConfigDialog>([&](vantrel::CloudWorkerConfigDialog *dialog) {
            worker_id = dialog->worker_id;
            seen = dialog->task;
            dialog->reject();
        });
        trigger(tab, QStringLiteral("cloud_worker_config"));
        QCOMPARE(seen, std::optional<vantrel::CloudWorkerConfigTask>(vantrel::CloudWorkerConfigTask::DEFAULT));
        QCOMPARE(worker_id, std::optional<QString>());
        QVERIFY(QTest::qWaitFor(no_refresh, 20000));
        tab->wsm->webs_client = client;

        when_shown<vantrel::CloudWorkerConfigDialog>([&](vantrel::CloudWorkerConfigDialog *dialog) {
            seen = dialog->task;
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("replicate_button")), Qt::LeftButton);
        });
        f.record_statuses();
        trigger(tab, QStringLiteral("replicate"));
        QCOMPARE(seen, std::optional<vantrel::CloudWorkerConfigTask>(vantrel::CloudWorkerConfigTask::REPLICATE));
        QVERIFY(f.wait_for_reconfiguration(tab));
        QCOMPARE(f.replacements.size(), 1);
        QCOMPARE(f.replacements.first().node_name, QStringLiteral("node-1"));
        f.verify_plain_replica(tab, f.replacements.first());
    }

    // Worker on a local worksheet opens the upload; a node chosen there and OK move the data:
    // the local file is uploaded first and the worksheet is rebuilt on the chosen node.
    void worker_upload_to_a_chosen_node()
    {
        CloudFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        f.accept_uploads();
        f.record_statuses();
        f.shown.clear();
        std::optional<vantrel::CloudWorkerConfigTask> seen;
        when_shown<vantrel::CloudWorkerConfigDialog>([&seen](vantrel::CloudWorkerConfigDialog *dialog) {
            seen = dialog->task;
            dialog->findChild<QComboBox *>(QStringLiteral("cloud_nodes_combo"))->setCurrentText(QStringLiteral("node-2"));
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("cloud_worker_config"));
        QCOMPARE(seen, std::optional<vantrel::CloudWorkerConfigTask>(vantrel::CloudWorkerConfigTask::UPLOAD_TO_CLOUD));
        QVERIFY(f.wait_for_reconfiguration(tab));
        QVERIFY2(f.statuses.contains(QStringLiteral("Uploading file to cloud node...")), qPrintable(f.statuses.join(QLatin1Char('|'))));
        QTRY_VERIFY(f.box_titles().contains(QStringLiteral("Upload completed")));
        QCOMPARE(f.replacements.size(), 1);
        QCOMPARE(f.replacements.first().node_name, QStringLiteral("node-2"));
        QVERIFY(!f.replacements.first().replicate);
    }

    // Whatever task the worker dialog was opened for, a node chosen there and OK move the
    // local worksheet; only the upload task asks for its data to be uploaded first.
    void worker_dialog_uploads_only_for_the_upload_task_data()
    {
        QTest::addColumn<int>("task");
        QTest::addColumn<bool>("upload");
        using Task = vantrel::CloudWorkerConfigTask;
        QTest::newRow("upload to cloud") << int(Task::UPLOAD_TO_CLOUD) << true;
        QTest::newRow("default") << int(Task::DEFAULT) << false;
        QTest::newRow("change node") << int(Task::CHANGE_NODE) << false;
        QTest::newRow("change engine") << int(Task::CHANGE_ENGINE) << false;
        QTest::newRow("change sampling settings") << int(Task::CHANGE_SAMPLING_SETTINGS) << false;
    }
    void worker_dialog_uploads_only_for_the_upload_task()
    {
        QFETCH(int, task);
        QFETCH(bool, upload);
        CloudFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        f.accept_uploads();
        std::optional<vantrel::CloudWorkerConfigTask> seen;
        when_shown<vantrel::CloudWorkerConfigDialog>([&seen](vantrel::CloudWorkerConfigDialog *dialog) {
            seen = dialog->task;
            dialog->findChild<QComboBox *>(QStringLiteral("cloud_nodes_combo"))->setCurrentText(QStringLiteral("node-2"));
            press_ok(dialog);
        });
        tab->_start_cloud_worker_config_task(vantrel::CloudWorkerConfigTask(task));
        QCOMPARE(seen, std::optional<vantrel::CloudWorkerConfigTask>(vantrel::CloudWorkerConfigTask(task)));
        QVERIFY(tab->reconfigure_worksheet_thread);
        QCOMPARE(tab->reconfigure_worksheet_thread->requires_cloud_upload, upload);
        QVERIFY(f.wait_for_reconfiguration(tab));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::UploadFileChunkRequest::KIND).isEmpty(), !upload);
        QCOMPARE(f.replacements.size(), 1);
        QCOMPARE(f.replacements.first().node_name, QStringLiteral("node-2"));
    }

    // Another data source chosen in the worker dialog, and nothing else: the worksheet is
    // rebuilt on its own node reading that source, with its steps carried; the source the
    // dialog holds and the worksheet's own stay as they were.
    void worker_dialog_with_another_source_reconfigures()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        tab->wsm->ws->step_list.append(step(StepType::SORT, {{StepParam::COLUMN_LIST, QVariantList{"price"}}}));
        const QVariantMap own_source = tab->conn_conf->to_dict(true);
        const auto chosen = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/other.csv"));
        const QVariantMap chosen_before = chosen->to_dict(true);
        std::optional<vantrel::CloudWorkerConfigTask> seen;
        when_shown<vantrel::CloudWorkerConfigDialog>([&](vantrel::CloudWorkerConfigDialog *dialog) {
            seen = dialog->task;
            // What the dialog's data-source button leaves once the user has picked a node file.
            dialog->conn_conf = chosen;
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("change_data_source"));
        QCOMPARE(seen, std::optional<vantrel::CloudWorkerConfigTask>(vantrel::CloudWorkerConfigTask::CHANGE_DATA_SOURCE));
        QVERIFY(f.wait_for_reconfiguration(tab));
        QCOMPARE(f.replacements.size(), 1);
        const Replacement &replacement = f.replacements.first();
        QCOMPARE(replacement.node_name, QStringLiteral("node-1"));
        QVERIFY(!replacement.replicate);
        QCOMPARE(replacement.initial_steps, 1);
        QVERIFY(replacement.conn_conf);
        QCOMPARE(replacement.conn_conf->conn_type, vantrelcore::VTLConn::NODE_FILE);
        QCOMPARE(replacement.conn_conf->text(QStringLiteral("file_path")), QStringLiteral("data/other.csv"));
        QCOMPARE(chosen->to_dict(true), chosen_before);
        QCOMPARE(tab->conn_conf->to_dict(true), own_source);
    }

    // A worksheet connected to its worker hands the worker's id to the configuration dialog,
    // which shows that worker's status and stands over the worksheet's page. The dialog knows
    // its worksheet's tab (a data source chosen from it leads back there) and works on a copy
    // of the worksheet's source.
    void worker_dialog_is_given_the_worker_id()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->wsm->webs_client);
        const QString expected = tab->wsm->webs_client->worker_id;
        QVERIFY(!expected.isEmpty());
        const vantrel::ConnConfPtr own_source = tab->_original_conn_conf();
        QVERIFY(own_source);
        std::optional<QString> worker_id;
        QWidget *dialog_parent = nullptr;
        int tab_id = -1;
        vantrel::ConnConfPtr handed_source;
        // The tab holds the dialog while it is open: the node statistics reach it through there.
        vantrel::CloudWorkerConfigDialog *held = nullptr;
        vantrel::CloudWorkerConfigDialog *shown = nullptr;
        when_shown<vantrel::CloudWorkerConfigDialog>([&](vantrel::CloudWorkerConfigDialog *dialog) {
            held = tab->cloud_worker_config_prepdialogs.data();
            shown = dialog;
            worker_id = dialog->worker_id;
            dialog_parent = dialog->parentWidget();
            tab_id = dialog->parent_tab_id;
            handed_source = dialog->conn_conf;
            dialog->reject();
        });
        trigger(tab, QStringLiteral("cloud_worker_config"));
        QVERIFY(shown);
        QCOMPARE(held, shown);
        QVERIFY(!tab->cloud_worker_config_prepdialogs);
        QCOMPARE(worker_id, std::optional<QString>(expected));
        QCOMPARE(dialog_parent, tab->tab_widget.data());
        QCOMPARE(tab_id, tab->tab_id);
        QVERIFY(handed_source && handed_source.get() != own_source.get());
        QCOMPARE(handed_source->to_dict(true), own_source->to_dict(true));
        QVERIFY(QTest::qWaitFor([tab] { return !tab->refresh_memory_stat_thread; }, 20000));
    }

    // Each entry of the Worker menu, on a worksheet that offers it, opens the worker dialog laid
    // out for its own task.
    void worker_entries_open_the_dialog_for_their_task_data()
    {
        add_worker_menu_task_rows();
        QTest::newRow("Upload To Cloud") << "local" << "upload_to_cloud" << int(vantrel::CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
    }
    void worker_entries_open_the_dialog_for_their_task()
    {
        QFETCH(QString, worksheet);
        QFETCH(QString, action);
        QFETCH(int, task);
        CloudFixture f;
        WSTab *tab = open_worker_menu_worksheet(f, worksheet);
        QVERIFY(tab);
        QVERIFY(tab->_find_action(action)->popup_action->isVisible());
        std::optional<vantrel::CloudWorkerConfigTask> seen;
        int dialogs = 0;
        when_shown<vantrel::CloudWorkerConfigDialog>([&](vantrel::CloudWorkerConfigDialog *dialog) {
            seen = dialog->task;
            ++dialogs;
            dialog->reject();
        });
        trigger(tab, action);
        QCOMPARE(dialogs, 1);
        QVERIFY(seen);
        QCOMPARE(int(*seen), task);
        QVERIFY(f.replacements.isEmpty());
        QVERIFY(QTest::qWaitFor([tab] { return !tab->refresh_memory_stat_thread; }, 20000));
    }

    // Opened for any task but the upload, the worker dialog confirmed with another node moves
    // the worksheet there without uploading its data: no upload status, no upload box.
    void worker_tasks_other_than_the_upload_never_upload_data()
    {
        add_worker_menu_task_rows();
        QTest::newRow("Worker") << "on node" << "cloud_worker_config" << int(vantrel::CloudWorkerConfigTask::DEFAULT);
    }
    void worker_tasks_other_than_the_upload_never_upload()
    {
        QFETCH(QString, worksheet);
        QFETCH(QString, action);
        QFETCH(int, task);
        CloudFixture f;
        WSTab *tab = open_worker_menu_worksheet(f, worksheet);
        QVERIFY(tab);
        f.record_statuses();
        f.shown.clear();
        std::optional<vantrel::CloudWorkerConfigTask> seen;
        when_shown<vantrel::CloudWorkerConfigDialog>([&seen](vantrel::CloudWorkerConfigDialog *dialog) {
            seen = dialog->task;
            auto *nodes = dialog->findChild<QComboBox *>(QStringLiteral("cloud_nodes_combo"));
            QVERIFY(nodes->isVisible());
            nodes->setCurrentText(QStringLiteral("node-2"));
            press_ok(dialog);
        });
        trigger(tab, action);
        QVERIFY(seen);
        QCOMPARE(int(*seen), task);
        QVERIFY(f.wait_for_reconfiguration(tab));
        QCOMPARE(f.replacements.size(), 1);
        QCOMPARE(f.replacements.first().node_name, QStringLiteral("node-2"));
        QVERIFY2(!f.statuses.contains(QStringLiteral("Uploading file to cloud node...")), qPrintable(f.statuses.join(QLatin1Char('|'))));
        QVERIFY2(!f.box_texts().join(QLatin1Char('\n')).contains(QStringLiteral("upload"), Qt::CaseInsensitive),
                 qPrintable(f.box_texts().join(QLatin1Char('\n'))));
    }

    // What the worker configuration does with the dialog's outcome.
    void worker_configuration_decides_data()
    {
        QTest::addColumn<QString>("action");  // "ok", "reload", "replicate", "node", "reload after node"
        QTest::addColumn<int>("reloads");
        QTest::addColumn<QString>("new_node");  // empty: no reconfiguration
        QTest::addColumn<bool>("replicate");
        QTest::newRow("ok without a change") << "ok" << 0 << "" << false;
        QTest::newRow("the node listed afresh") << "fresh" << 0 << "" << false;
        QTest::newRow("reload") << "reload" << 1 << "" << false;
        QTest::newRow("reload drops a node change") << "reload after node" << 1 << "" << false;
        QTest::newRow("replicate") << "replicate" << 0 << "node-1" << true;
        // Opened from the worksheet's own Replicate entry, the same button makes the same copy.
        QTest::newRow("replicate from its entry") << "replicate entry" << 0 << "node-1" << true;
        QTest::newRow("another node") << "node" << 0 << "node-2" << false;
    }
    void worker_configuration_decides()
    {
        QFETCH(QString, action);
        QFETCH(int, reloads);
        QFETCH(QString, new_node);
        QFETCH(bool, replicate);
        CloudFixture f;
        f.scripted->set_response(vantrelcore::GetDFRequest::KIND, {.op_result = vantrelcore::OPResult::fail(QStringLiteral("x"))});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->wsm->ws->step_list.append(step(StepType::SORT, {{StepParam::COLUMN_LIST, QVariantList{"price"}}}));
        if (action == QLatin1String("fresh"))  // a refresh of the node list made a new object
            f.state->cloud_manager->node_list.first() = std::make_shared<vantrelcore::CloudNode>(*f.node);
        const int get_df_before = int(f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND).size());
        f.record_statuses();
        const bool from_entry = action == QLatin1String("replicate entry");
        std::optional<vantrel::CloudWorkerConfigTask> task_seen;
        when_shown<vantrel::CloudWorkerConfigDialog>([&](vantrel::CloudWorkerConfigDialog *dialog) {
            task_seen = dialog->task;
            if (action == QLatin1String("node") || action == QLatin1String("reload after node"))
                dialog->findChild<QComboBox *>(QStringLiteral("cloud_nodes_combo"))->setCurrentText(QStringLiteral("node-2"));
            if (action.startsWith(QLatin1String("reload")))
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("reload_button")), Qt::LeftButton);
            else if (action == QLatin1String("replicate") || from_entry)
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("replicate_button")), Qt::LeftButton);
            else
                press_ok(dialog);
        });
        trigger(tab, from_entry ? QStringLiteral("replicate") : QStringLiteral("cloud_worker_config"));
        QCOMPARE(task_seen, std::optional<vantrel::CloudWorkerConfigTask>(from_entry ? vantrel::CloudWorkerConfigTask::REPLICATE
                                                                                     : vantrel::CloudWorkerConfigTask::DEFAULT));
        QVERIFY(!tab->cloud_worker_config_prepdialogs);
        QVERIFY(f.wait_for_reconfiguration(tab));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(int(f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND).size()) - get_df_before, reloads);
        if (new_node.isEmpty()) {
            QVERIFY(f.replacements.isEmpty());
        } else {
            QCOMPARE(f.replacements.size(), 1);
            QCOMPARE(f.replacements.first().node_name, new_node);
            QCOMPARE(f.replacements.first().replicate, replicate);
            QCOMPARE(f.replacements.first().initial_steps, 1);
            if (replicate)
                f.verify_plain_replica(tab, f.replacements.first());
        }
        // Opened for the whole configuration, the dialog never asks for the data to be uploaded.
        QVERIFY2(!f.box_texts().join(QLatin1Char('\n')).contains(QStringLiteral("upload"), Qt::CaseInsensitive),
                 qPrintable(f.box_texts().join(QLatin1Char('\n'))));
    }

    // New sampling settings chosen in the worker dialog, and nothing else: the worksheet is
    // rebuilt on its own node with the settings the dialog shows, written into its source.
    void worker_dialog_with_new_sampling_reconfigures_on_the_same_node()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QVariantMap before = tab->sampling_settings()->to_dict();
        std::optional<vantrelcore::SamplingSettings> chosen;
        when_shown<vantrel::CloudWorkerConfigDialog>([&chosen](vantrel::CloudWorkerConfigDialog *dialog) {
            set_combo(dialog->findChild<QComboBox *>(QStringLiteral("sampling_technique_combobox")), QStringLiteral("Top"));
            auto *rows = dialog->findChild<QLineEdit *>(QStringLiteral("read_rows_app_line_edit"));
            QVERIFY(rows && rows->isEnabled());
            rows->selectAll();
            QTest::keyClicks(rows, QStringLiteral("2"));
            chosen = *dialog->get_selected_sampling_settings();
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("cloud_worker_config"));
        QVERIFY(f.wait_for_reconfiguration(tab));
        QVERIFY(chosen);
        QVERIFY(chosen->to_dict() != before);
        QCOMPARE(chosen->sample_size_app, std::optional<qint64>(2));
        QCOMPARE(f.replacements.size(), 1);
        const Replacement &replacement = f.replacements.first();
        QCOMPARE(replacement.node_name, QStringLiteral("node-1"));
        QVERIFY(!replacement.replicate);
        QVERIFY(replacement.sampling_settings);
        QCOMPARE(replacement.sampling_settings->to_dict(), chosen->to_dict());
        QVERIFY(replacement.conn_conf);
        QCOMPARE(replacement.conn_conf->sampling_method, chosen->sampling_technique);
        QCOMPARE(replacement.conn_conf->sample_size_app, std::optional<qint64>(2));
        // The worksheet's own settings are not changed by the dialog.
        QCOMPARE(tab->sampling_settings()->to_dict(), before);
    }

    // Only the data engine changed, in the worker dialog's advanced settings: the engine belongs
    // to the sampling settings, so the worksheet is rebuilt on its own node with that engine.
    void worker_dialog_with_new_engine_reconfigures_on_the_same_node()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const vantrelcore::SamplingSettings before = *tab->sampling_settings();
        QCOMPARE(before.engine, std::optional<vantrelcore::VTLEng>(vantrelcore::VTLEng::PANDAS));
        std::optional<vantrel::CloudWorkerConfigTask> seen;
        bool engine_chosen = false;
        when_shown<vantrel::CloudWorkerConfigDialog>([&](vantrel::CloudWorkerConfigDialog *dialog) {
            seen = dialog->task;
            when_shown<vantrel::AdvancedSettingsDialog>([&engine_chosen](vantrel::AdvancedSettingsDialog *advanced) {
                set_combo(advanced->ui.engine_combo_box, QStringLiteral("DASK"));
                engine_chosen = true;
                press_ok(advanced);
            });
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("advanced_settings_push_button")), Qt::LeftButton);
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("change_engine"));
        QCOMPARE(seen, std::optional<vantrel::CloudWorkerConfigTask>(vantrel::CloudWorkerConfigTask::CHANGE_ENGINE));
        QVERIFY(engine_chosen);
        QVERIFY(f.wait_for_reconfiguration(tab));
        QCOMPARE(f.replacements.size(), 1);
        const Replacement &replacement = f.replacements.first();
        QCOMPARE(replacement.node_name, QStringLiteral("node-1"));
        QVERIFY(!replacement.replicate);
        QVERIFY(replacement.sampling_settings);
        QCOMPARE(replacement.sampling_settings->engine, std::optional<vantrelcore::VTLEng>(vantrelcore::VTLEng::DASK));
        // Nothing else of the settings moved (an unset technique goes on as the "All" the dialog
        // showed), and the worksheet's own record is untouched.
        vantrelcore::SamplingSettings expected = before;
        expected.engine = vantrelcore::VTLEng::DASK;
        if (expected.sampling_technique.isEmpty())
            expected.sampling_technique = QStringLiteral("All");
        QCOMPARE(replacement.sampling_settings->to_dict(), expected.to_dict());
        QCOMPARE(tab->sampling_settings()->to_dict(), before.to_dict());
    }

    // A new source for the load step chosen in the steps dialog rebuilds the worksheet from it,
    // carrying the edited remaining steps: on the application's ready node for a source that a
    // node reads, on none for local data. Nothing is replayed or logged besides.
    void new_source_chosen_in_the_steps_dialog_data()
    {
        QTest::addColumn<QString>("source_kind");  // "file", "memory" or "node"
        QTest::addColumn<bool>("node_ready");
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("same_sampling");
        QTest::addColumn<QString>("node");
        QTest::addColumn<int>("carried");  // -1: none; 0: an empty list
        QTest::addColumn<bool>("dialog_sampling");  // false: the dialog carries no sampling settings
        QTest::newRow("local file on a node's worksheet") << "file" << true << 2 << true << "" << 2 << true;
        QTest::newRow("data in memory on a node's worksheet") << "memory" << true << 1 << true << "" << 1 << true;
        QTest::newRow("node file, a node ready") << "node" << true << 1 << false << "node-2" << 1 << true;
        QTest::newRow("node file, no node ready") << "node" << false << 1 << true << "" << 1 << true;
        QTest::newRow("only the load step left") << "file" << false << 0 << true << "" << 0 << true;
        // No settings chosen with the source: the worksheet keeps its own.
        QTest::newRow("no sampling chosen") << "file" << false << 1 << false << "" << 1 << false;
    }
    void new_source_chosen_in_the_steps_dialog()
    {
        QFETCH(QString, source_kind);
        QFETCH(bool, node_ready);
        QFETCH(int, kept);
        QFETCH(bool, same_sampling);
        QFETCH(QString, node);
        QFETCH(int, carried);
        QFETCH(bool, dialog_sampling);
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.state->current_ready_node = node_ready ? f.other : nullptr;
        vantrel::ConnConfPtr source;
        if (source_kind == QLatin1String("file"))
            source = std::make_shared<vantrelcore::LocalFileConnConf>(f.write_csv(QStringLiteral("more.csv"), SALES_CSV));
        else if (source_kind == QLatin1String("memory"))
            source = std::make_shared<vantrelcore::InMemoryConnConf>(tab->wsm->df());
        else
            source = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/more.csv"));
        QList<Step> updated{step(StepType::LOAD, {{StepParam::CONN_CONF, QVariant::fromValue(source)}})};
        for (int i = 0; i < kept; ++i)
            updated << step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[qty] > %1").arg(i)}});
        vantrelcore::SamplingSettings chosen = *tab->sampling_settings();
        if (!same_sampling)
            chosen.sample_size_app = 7;
        vantrel::StepsDialog dialog(f.window.get(), f.state.get(), tab->wsm->step_list());
        dialog.load_step_changed = true;
        dialog.change_made = true;  // rows were removed as well
        dialog.updated_step_list = updated;
        dialog.sampling_settings = dialog_sampling ? std::make_shared<vantrelcore::SamplingSettings>(chosen) : nullptr;
        const vantrelcore::SamplingSettings expected_sampling = dialog_sampling ? chosen : *tab->sampling_settings();
        // Without settings from the dialog, the worksheet's own must be told apart from any other.
        QVERIFY(dialog_sampling || (expected_sampling != chosen && expected_sampling != vantrelcore::SamplingSettings()));
        const qsizetype logged_before = tab->wsm->activity_log_list().size();
        const qsizetype steps_before = tab->wsm->step_list().size();
        tab->_on_steps_dialog_ok(dialog);
        QVERIFY(tab->reconfigure_worksheet_thread);
        const vantrel::ReconfigureWorksheetThread *job = tab->reconfigure_worksheet_thread;
        QCOMPARE(job->node ? job->node->name : QString(), node);
        QCOMPARE(job->existing_steps ? int(job->existing_steps->size()) : -1, carried);
        // The very steps after the load step, in their order.
        if (job->existing_steps)
            QCOMPARE(*job->existing_steps, updated.mid(1));
        QCOMPARE(job->sampling_settings.sample_size_app, expected_sampling.sample_size_app);
        QVERIFY(job->sampling_settings == expected_sampling);
        QCOMPARE(job->conn_conf->conn_type, source->conn_type);
        // The worksheet is rebuilt in place: nothing is uploaded and no copy is made.
        QVERIFY(!job->requires_cloud_upload);
        QVERIFY(!job->replicate);
        QVERIFY(f.wait_for_reconfiguration(tab));
        QCOMPARE(tab->wsm->activity_log_list().size(), logged_before);
        QCOMPARE(tab->wsm->step_list().size(), steps_before);
    }

    // The same as the user goes about it: the Steps command, View/Edit on the load step (the
    // dialog steps aside, its modal run over, while a source is picked), the end of the selection
    // brings the dialog back with the new source, and its OK rebuilds the worksheet from that
    // source with the steps after the load and the sampling chosen with it.
    void new_source_picked_through_the_steps_command()
    {
        CloudFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("sort_desc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(steps_after_load(tab), 1);
        vantrel::ExploreTaskPtr task;
        f.state->signals->connect_to_on_start_explore_task(f.window.get(),
                                                           [&task](const vantrel::ExploreTaskPtr &t) { task = t; });
        QPointer<vantrel::StepsDialog> shown;
        when_shown<vantrel::StepsDialog>([&shown](vantrel::StepsDialog *dialog) {
            shown = dialog;
            dialog->ui.stepsListWidget->setCurrentRow(0);
            QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        });
        trigger(tab, QStringLiteral("steps"));
        // The command has returned; the dialog waits, hidden, for the source.
        QVERIFY(task);
        QCOMPARE(task->tab_id, std::optional<int>(tab->tab_id));
        QVERIFY(shown);
        QVERIFY(!shown->isVisible());
        QVERIFY(!tab->reconfigure_worksheet_thread);

        const QString more = f.write_csv(QStringLiteral("more.csv"), SALES_CSV);
        auto chosen = std::make_shared<vantrelcore::SamplingSettings>(*tab->sampling_settings());
        chosen->sample_size_app = 2;
        QVERIFY(*chosen != *tab->sampling_settings());
        task->task_complete_handler(
            task, vantrel::ExploreResult::make(
                      {.conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(more), .sampling_settings = chosen}));
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        press_ok(shown);
        QVERIFY(f.wait_for_reconfiguration(tab));
        QTRY_COMPARE(f.replacements.size(), 1);
        const Replacement &replacement = f.replacements.first();
        auto *source = dynamic_cast<vantrelcore::LocalFileConnConf *>(replacement.conn_conf.get());
        QVERIFY(source);
        QCOMPARE(source->file_path(), more);
        QCOMPARE(replacement.initial_steps, 1);
        QCOMPARE(replacement.node_name, QString());
        QVERIFY(!replacement.replicate);
        QVERIFY(replacement.sampling_settings);
        QCOMPARE(replacement.sampling_settings->to_dict(), chosen->to_dict());
        // Closed, the dialog goes.
        QTRY_VERIFY(!shown);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
    }

    // Reload from the node: the status while it runs, then its outcome; the tab is ready again
    // either way.
    void reload_from_the_node_data()
    {
        QTest::addColumn<bool>("node_answers");
        QTest::newRow("reloaded") << true;
        QTest::newRow("failed") << false;
    }
    void reload_from_the_node()
    {
        QFETCH(bool, node_answers);
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        if (node_answers)
            f.scripted->set_response(
                vantrelcore::GetDFRequest::KIND,
                {.op_result = vantrelcore::OPResult::ok(),
                 .df = vantrelcore::DataFrame::make({QStringLiteral("city")},
                                                    {vantrelcore::Column::from_qstrings({"Oslo", "Nice"})})});
        else
            f.scripted->set_response(vantrelcore::GetDFRequest::KIND,
                                     {.op_result = vantrelcore::OPResult::fail(QStringLiteral("worker gone"))});
        f.shown.clear();
        auto stats = tab->wsm->col_view_stat_list();
        stats.first().width = 333;
        tab->wsm->set_col_view_stat_list(stats);
        trigger(tab, QStringLiteral("refresh_from_cloud"));
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Reloading fresh data from cloud node"));
        QVERIFY(!tab->ready());
        QVERIFY(!tab->_find_action(QStringLiteral("profile"))->popup_action->isEnabled());
        QVERIFY(SheetviewFixture::wait_idle(tab));
        if (node_answers) {
            QTRY_COMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Reloading fresh data from cloud node completed"));
            QVERIFY(f.shown.isEmpty());
            QCOMPARE(tab->ui->table_view->model()->rowCount(), 2);
            // The fetch asks with the worksheet's sampling; the reload is recorded and keeps the
            // column view (the stored width set before survives).
            const auto fetches = f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND);
            const auto fetch = vantrelcore::GetDFRequest::from_request({fetches.last().kind, fetches.last().fields});
            // A worksheet always has sampling settings: the fetch never asks without them.
            const auto settings = tab->sampling_settings();
            QVERIFY(settings.has_value());
            QCOMPARE(fetch.sampling_method, settings->sampling_technique);
            QCOMPARE(fetch.sample_size_app, settings->sample_size_app);
            QCOMPARE(tab->wsm->col_view_stat_list().first().width, 333);
            QStringList log;
            for (const vantrelcore::ActivityLog &entry : tab->wsm->activity_log_list())
                log << entry.text;
            QVERIFY(log.contains(QStringLiteral("Finished running step on cloud node")));
        } else {
            QTRY_COMPARE(f.shown.size(), 1);
            QVERIFY2(f.shown.first().text.endsWith(QStringLiteral("Could not load data frame from cloud node\n\nworker gone")),
                     qPrintable(f.shown.first().text));
        }
        QVERIFY(tab->ready());
    }

    // A fetch asked for without options follows no node-only step and ends without a text of
    // its own: the rows come back and the status bar is not told.
    void fetch_without_its_options()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        f.scripted->set_response(
            vantrelcore::GetDFRequest::KIND,
            {.op_result = vantrelcore::OPResult::ok(),
             .df = vantrelcore::DataFrame::make({QStringLiteral("city")},
                                                {vantrelcore::Column::from_qstrings({"Oslo", "Nice", "Lima"})})});
        f.shown.clear();
        f.window->statusbar->clearMessage();
        const int fetches_before = int(f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND).size());
        tab->set_ready(false);
        tab->_start_get_df_thread();
        QVERIFY(tab->get_df_thread);
        QCOMPARE(tab->get_df_thread->prev_req_had_node_only_step, std::optional<bool>(false));
        QCOMPARE(tab->get_df_thread->success_msg, QString());
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(int(f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND).size()), fetches_before + 1);
        QTRY_COMPARE(tab->ui->table_view->model()->rowCount(), 3);
        QCOMPARE(f.window->statusbar->currentMessage(), QString());
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
    }

    // A reload asked for from the worker dialog while the first one is still on its way: the
    // first fetch's rows are shown when it ends, but the tab stays busy, its commands off,
    // until the second fetch has ended too.
    void a_fetch_ending_while_a_newer_one_runs_leaves_the_tab_busy()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        // Each fetch waits at a gate of its own, so the test decides which one ends first.
        struct Gates {
            QSemaphore arrived;
            QSemaphore open[2];
            std::atomic<int> calls{0};
        };
        auto gates = std::make_shared<Gates>();
        f.scripted->set_handler(
            vantrelcore::GetDFRequest::KIND,
            [gates](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                const int call = std::min(gates->calls.fetch_add(1), 1);
                gates->arrived.release();
                gates->open[call].acquire();
                const QStringList cities = call == 0 ? QStringList{"Oslo"} : QStringList{"Nice", "Rome"};
                return vantrelcore::NodeResponse{
                    .op_result = vantrelcore::OPResult::ok(),
                    .df = vantrelcore::DataFrame::make({QStringLiteral("city")}, {vantrelcore::Column::from_qstrings(cities)})};
            });
        const auto release = qScopeGuard([gates] {
            gates->open[0].release();
            gates->open[1].release();
        });
        QAction *profile = tab->_find_action(QStringLiteral("profile"))->popup_action;

        trigger(tab, QStringLiteral("refresh_from_cloud"));
        QVERIFY(QTest::qWaitFor([gates] { return gates->arrived.tryAcquire(); }, 10000));
        when_shown<vantrel::CloudWorkerConfigDialog>([](vantrel::CloudWorkerConfigDialog *dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("reload_button")), Qt::LeftButton);
        });
        trigger(tab, QStringLiteral("cloud_worker_config"));
        QVERIFY(QTest::qWaitFor([gates] { return gates->arrived.tryAcquire(); }, 10000));

        gates->open[0].release();
        QTRY_COMPARE(column_texts(tab->ui->table_view, 0), QStringList{"Oslo"});
        QVERIFY(!tab->ready());
        QVERIFY(!profile->isEnabled());

        gates->open[1].release();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(tab->ui->table_view, 0), (QStringList{"Nice", "Rome"}));
        QVERIFY(tab->ready());
        QVERIFY(profile->isEnabled());
        QVERIFY(f.shown.isEmpty());
    }

    // F5 in the window is the Reload entry's key: on a node worksheet it reloads, without a node
    // the entry is hidden and the key does not reach it.
    void f5_reloads_only_on_a_node_data()
    {
        QTest::addColumn<bool>("on_node");
        QTest::newRow("on a node") << true;
        QTest::newRow("without a node") << false;
    }
    void f5_reloads_only_on_a_node()
    {
        QFETCH(bool, on_node);
        CloudFixture f;
        const QString csv = f.write_csv(QStringLiteral("sales.csv"), SALES_CSV);
        WSTab *tab = on_node ? f.open_on_node(csv) : f.open_loaded(csv);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(QTest::qWaitFor([tab] { return !tab->refresh_memory_stat_thread; }, 20000));
        f.scripted->set_response(
            vantrelcore::GetDFRequest::KIND,
            {.op_result = vantrelcore::OPResult::ok(),
             .df = vantrelcore::DataFrame::make({QStringLiteral("city")}, {vantrelcore::Column::from_qstrings({"Oslo"})})});
        tab->reset_toolbar_actions();
        QAction *reload = tab->_find_action(QStringLiteral("refresh_from_cloud"))->popup_action;
        QCOMPARE(reload->isVisible(), on_node);
        QSignalSpy fired(reload, &QAction::triggered);
        f.record_statuses();
        f.shown.clear();
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QTest::keyClick(f.window.get(), Qt::Key_F5);
        QCOMPARE(fired.size(), on_node ? 1 : 0);
        QCOMPARE(f.statuses.contains(QStringLiteral("Reloading fresh data from cloud node")), on_node);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), on_node ? 1 : 5);
        QVERIFY(f.shown.isEmpty());
    }

    // A reload reaching a worksheet that is not on a node does nothing: the tab stays ready
    // with its own rows, no fetch is asked for and nothing is reported.
    void reload_on_a_local_worksheet_does_nothing()
    {
        CloudFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(!tab->node);
        const int rows = tab->ui->table_view->model()->rowCount();
        QVERIFY(rows > 0);
        const auto fetches = f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND).size();
        f.record_statuses();
        f.shown.clear();
        tab->_on_cloud_reload();
        QVERIFY(tab->ready());
        QVERIFY(!tab->get_df_thread);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(f.statuses.isEmpty());
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND).size(), fetches);
        QCOMPARE(tab->ui->table_view->model()->rowCount(), rows);
        QVERIFY(tab->ready());
    }

    // The source handed to the new worksheet: the original when none is given, carrying the
    // sampling settings; no upload status without an upload.
    void reconfiguration_writes_the_sampling_into_its_source()
    {
        CloudFixture f;
        const QString csv = f.write_csv(QStringLiteral("sales.csv"), SALES_CSV);
        WSTab *tab = f.open_on_node(csv);
        f.window->statusbar->clearMessage();
        vantrelcore::SamplingSettings settings;
        settings.sampling_technique = QStringLiteral("TOP");
        settings.sample_size_app = 2;
        settings.sample_size_node = 3;
        tab->_reconfigure_worksheet(f.other, settings, nullptr, {});
        QVERIFY(f.window->statusbar->currentMessage().isEmpty());
        QVERIFY(f.wait_for_reconfiguration(tab));
        QCOMPARE(f.replacements.size(), 1);
        const vantrel::ConnConfPtr handed = f.replacements.first().conn_conf;
        QVERIFY(handed);
        auto *file = dynamic_cast<vantrelcore::LocalFileConnConf *>(handed.get());
        QVERIFY(file);
        QCOMPARE(file->file_path(), csv);
        QCOMPARE(handed->sampling_method, QStringLiteral("TOP"));
        QCOMPARE(handed->sample_size_app, std::optional<qint64>(2));
        QCOMPARE(handed->sample_size, std::optional<qint64>(3));
        QVERIFY(!f.box_titles().contains(QStringLiteral("Upload completed")));
    }

    // Without a source given, the new worksheet reads the worksheet's original data: the source
    // its load step names (which differs from the tab's own when the tab was opened from a
    // saved worksheet), or the tab's own source when no load step names one. The new worksheet
    // gets its own copy either way, so the sampling written into it leaves this one's alone.
    void reconfiguration_without_a_source_reads_the_original_data()
    {
        QTest::addColumn<bool>("load_step_names_it");
        QTest::newRow("the load step's source") << true;
        QTest::newRow("no load step: the tab's own") << false;
    }
    void reconfiguration_without_a_source_reads_the_original()
    {
        QFETCH(bool, load_step_names_it);
        CloudFixture f;
        const QString csv = f.write_csv(QStringLiteral("sales.csv"), SALES_CSV);
        WSTab *tab = f.open_on_node(csv);
        vantrelcore::ConnConfPtr original = tab->conn_conf;
        if (load_step_names_it) {
            original = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/saved_from.csv"));
            tab->wsm->ws->step_list.first().step_params[StepParam::CONN_CONF] = QVariant::fromValue(original);
        } else {
            tab->wsm->ws->step_list.clear();
        }
        QCOMPARE(tab->_original_conn_conf().get(), original.get());
        vantrelcore::SamplingSettings settings;
        settings.sampling_technique = QStringLiteral("BOTTOM");
        settings.sample_size_node = 4;
        tab->_reconfigure_worksheet(f.other, settings, nullptr, {});
        QVERIFY(f.wait_for_reconfiguration(tab));
        QCOMPARE(f.replacements.size(), 1);
        const vantrel::ConnConfPtr handed = f.replacements.first().conn_conf;
        QVERIFY(handed);
        QVERIFY(handed.get() != original.get());
        QCOMPARE(handed->conn_type, original->conn_type);
        if (load_step_names_it) {
            auto *node_file = dynamic_cast<vantrelcore::NodeFileConnConf *>(handed.get());
            QVERIFY(node_file);
            QCOMPARE(node_file->file_path(), QStringLiteral("data/saved_from.csv"));
        } else {
            auto *file = dynamic_cast<vantrelcore::LocalFileConnConf *>(handed.get());
            QVERIFY(file);
            QCOMPARE(file->file_path(), csv);
        }
        QCOMPARE(handed->sampling_method, QStringLiteral("BOTTOM"));
        QCOMPARE(handed->sample_size, std::optional<qint64>(4));
        QVERIFY(original->sampling_method != QLatin1String("BOTTOM"));
        QCOMPARE(f.replacements.first().initial_steps, -1);
    }

    void existing_steps_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<int>("carried");  // -1: none; 0: an empty list
        QTest::newRow("load, filter, sort") << QList<int>{int(StepType::LOAD), int(StepType::RUN_FILTER), int(StepType::SORT)} << 2;
        QTest::newRow("load alone") << QList<int>{int(StepType::LOAD)} << -1;
        QTest::newRow("no load first") << QList<int>{int(StepType::SORT), int(StepType::RUN_FILTER)} << -1;
        QTest::newRow("empty") << QList<int>{} << -1;
    }
    void existing_steps()
    {
        QFETCH(QList<int>, types);
        QFETCH(int, carried);
        NodeFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QList<Step> steps;
        for (int type : types)
            steps << step(StepType(type));
        tab->wsm->ws->step_list = steps;
        const auto existing = tab->_get_existing_steps();
        QCOMPARE(existing ? int(existing->size()) : -1, carried);
        if (existing) {
            QCOMPARE(existing->first().step_type, StepType::RUN_FILTER);
            QCOMPARE(existing->last().step_type, StepType::SORT);
        }
    }

    // A worksheet loaded, filtered and sorted, moved to another node: the new worksheet gets the
    // filter and the sort to run again, in that order, and never the load step.
    void reconfiguration_carries_the_steps_after_the_load()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QCOMPARE(tab->wsm->ws->step_list.size(), 1);
        QCOMPARE(tab->wsm->ws->step_list.first().step_type, StepType::LOAD);
        tab->wsm->ws->step_list.append(step(StepType::RUN_FILTER));
        tab->wsm->ws->step_list.append(step(StepType::SORT, {{StepParam::COLUMN_LIST, QVariantList{"price"}}}));
        tab->_reconfigure_worksheet(f.other, *tab->sampling_settings(), nullptr, {});
        QVERIFY(f.wait_for_reconfiguration(tab));
        QCOMPARE(f.replacements.size(), 1);
        QCOMPARE(f.replacements.first().node_name, QStringLiteral("node-2"));
        QCOMPARE(f.replacements.first().step_types, (QList<StepType>{StepType::RUN_FILTER, StepType::SORT}));
        // The worksheet itself keeps all three.
        QCOMPARE(tab->wsm->ws->step_list.size(), 3);
    }

    // A cloud user with an access key pair: the new worksheet's source carries neither key, nor
    // does the source the caller handed in. The node reads the bucket with its own role.
    void reconfiguration_hands_on_no_cloud_keys()
    {
        CloudFixture f;
        QVariantMap &user = f.cloud_conf->cloud_config_list.first();
        user.insert(QStringLiteral("access_key"), QStringLiteral("AKIAUSERKEY0001"));
        user.insert(QStringLiteral("secret_key"), QStringLiteral("user-secret-0001"));
        const auto cloud = f.state->cloud_manager->cloud_conf_manager->get_default_cloud_conf();
        QVERIFY(cloud && cloud->cloud_auth);
        QCOMPARE(cloud->cloud_auth->secret_key, QStringLiteral("user-secret-0001"));
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const auto source = std::make_shared<vantrelcore::S3ConnConf>(vantrelcore::ConnConfArgs{
            .values = {{"s3_bucket", "sales-bucket"}, {"s3_keys", QStringList{"2024/sales.csv"}}}, .bypass_validation = true});
        tab->_reconfigure_worksheet(f.other, vantrelcore::SamplingSettings(), source, {});
        QVERIFY(f.wait_for_reconfiguration(tab));
        QCOMPARE(f.replacements.size(), 1);
        const vantrel::ConnConfPtr handed = f.replacements.first().conn_conf;
        QVERIFY(handed);
        QCOMPARE(handed->conn_type, vantrelcore::VTLConn::S3);
        for (const vantrel::ConnConfPtr &conf : {handed, vantrel::ConnConfPtr(source)}) {
            const QString all = QString::fromUtf8(QJsonDocument::fromVariant(conf->to_dict(true)).toJson());
            QVERIFY2(!all.contains(QStringLiteral("AKIAUSERKEY0001")) && !all.contains(QStringLiteral("user-secret-0001")),
                     qPrintable(all));
            QVERIFY(all.contains(QStringLiteral("sales-bucket")));
        }
    }

    // A worksheet without any source (no load step, no source of its own) is not reconfigured:
    // the call is refused before any job starts.
    void reconfiguration_without_any_source_is_refused()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->wsm->ws->step_list.clear();
        const vantrel::ConnConfPtr own = tab->conn_conf;
        tab->conn_conf.reset();
        const auto restore = qScopeGuard([tab, own] { tab->conn_conf = own; });
        QVERIFY(!tab->_original_conn_conf());
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, tab->_reconfigure_worksheet(f.other, vantrelcore::SamplingSettings()));
        QVERIFY(!tab->reconfigure_worksheet_thread);
        QVERIFY(f.replacements.isEmpty());
    }

    void upload_that_did_not_happen_is_not_reported_as_done()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        // A source that is neither a local file nor in-memory data cannot be uploaded.
        const auto source = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv"));
        f.shown.clear();
        tab->_reconfigure_worksheet(f.other, vantrelcore::SamplingSettings(), source, {.requires_cloud_upload = true});
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Uploading file to cloud node..."));
        QVERIFY(f.wait_for_reconfiguration(tab));
        QVERIFY(QTest::qWaitFor([&f] { return !f.shown.isEmpty(); }, 5000));
        for (const ShownBox &box : std::as_const(f.shown)) {
            QVERIFY2(!box.text.contains(QStringLiteral("File uploaded to")), qPrintable(box.text));
            QVERIFY(box.title != QStringLiteral("Upload completed"));
        }
        QVERIFY(f.box_texts().join(QLatin1Char('\n')).contains(QStringLiteral("not uploaded")));
        // The job's own source was never touched by the sampling fields.
        QVERIFY(source->sampling_method.isEmpty());
    }

    // One reconfiguration at a time: a second one asked for while the first still runs is
    // refused with a warning and leaves the first job in its slot; once it has ended a new one
    // may start.
    void one_reconfiguration_at_a_time()
    {
        CloudFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QSemaphore gate;
        std::atomic<bool> held{false};
        const auto hold_first = [&gate, &held](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
            if (!held.exchange(true))
                gate.tryAcquire(1, 20000);
            return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::fail(QStringLiteral("upload stopped"))};
        };
        f.scripted->set_handler(vantrelcore::GetFileStatusListRequest::KIND, hold_first);
        f.scripted->set_handler(vantrelcore::UploadFileChunkRequest::KIND, hold_first);
        tab->_reconfigure_worksheet(f.other, *tab->sampling_settings(), nullptr, {.requires_cloud_upload = true});
        const QPointer<vantrel::ReconfigureWorksheetThread> first = tab->reconfigure_worksheet_thread.data();
        QVERIFY(first && first->isRunning());
        // A reconfiguration leaves the worksheet usable while it runs: no busy mark, the
        // commands stay enabled.
        QVERIFY(tab->ready());
        QVERIFY(tab->_find_action(QStringLiteral("profile"))->popup_action->isEnabled());
        f.shown.clear();
        tab->_reconfigure_worksheet(f.other, *tab->sampling_settings(), nullptr, {.replicate = true});
        QCOMPARE(f.box_texts().size(), 1);
        QVERIFY2(f.box_texts().first().endsWith(
                     QStringLiteral("This worksheet is already being reconfigured. Please wait until it completes.")),
                 qPrintable(f.box_texts().first()));
        QCOMPARE(tab->reconfigure_worksheet_thread.data(), first.data());
        gate.release();
        QVERIFY(f.wait_for_reconfiguration(tab));
        QVERIFY(f.replacements.isEmpty());
        // The slot is free again: the next reconfiguration runs.
        tab->_reconfigure_worksheet(f.other, *tab->sampling_settings(), nullptr, {.replicate = true});
        QVERIFY(tab->reconfigure_worksheet_thread);
        QVERIFY(f.wait_for_reconfiguration(tab));
        QCOMPARE(f.replacements.size(), 1);
        QVERIFY(f.replacements.first().replicate);
    }

    // An upload asked for: its status at the start, then the outcome. Uploaded: the completion in
    // the status bar, then the box naming the node file; failed: the error box alone, no new
    // worksheet, and the job's slot is free again either way.
    void upload_outcome_data()
    {
        QTest::addColumn<bool>("node_accepts");
        QTest::newRow("uploaded") << true;
        QTest::newRow("failed") << false;
    }
    void upload_outcome()
    {
        QFETCH(bool, node_accepts);
        CloudFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.scripted->set_handler(vantrelcore::UploadFileChunkRequest::KIND,
                                [node_accepts](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
                                    if (!node_accepts)
                                        return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::fail(QStringLiteral("disk full"))};
                                    return vantrelcore::NodeResponse{
                                        .op_result = vantrelcore::OPResult::ok(),
                                        .fields = {{QStringLiteral("node_path"), request.fields.value(QStringLiteral("node_path"))}}};
                                });
        f.shown.clear();
        f.record_statuses();
        qsizetype boxes_at_completion = -1;
        QObject::connect(f.window->statusbar, &QStatusBar::messageChanged, tab, [&f, &boxes_at_completion](const QString &text) {
            if (text == QLatin1String("Completed reconfiguring worker."))
                boxes_at_completion = f.shown.size();
        });
        tab->_reconfigure_worksheet(f.other, *tab->sampling_settings(), nullptr, {.requires_cloud_upload = true});
        QCOMPARE(f.statuses, QStringList{QStringLiteral("Uploading file to cloud node...")});
        QVERIFY(f.wait_for_reconfiguration(tab));
        QTRY_COMPARE(f.shown.size(), 1);
        const ShownBox box = f.shown.first();
        if (node_accepts) {
            QCOMPARE(boxes_at_completion, 0);
            QCOMPARE(box.title, QStringLiteral("Upload completed"));
            QCOMPARE(box.text, QStringLiteral("Your data is uploaded to the cloud node. You can now use cloud only features.\n\n"
                                              "File uploaded to: ")
                                   + vantrelcore::NodeDef::UPLOAD_FOLDER_IN_NODE + QStringLiteral("sales.csv"));
            QCOMPARE(box.picture, cloud_picture());
            QCOMPARE(f.replacements.size(), 1);
            QCOMPARE(f.replacements.first().node_name, QStringLiteral("node-2"));
        } else {
            QCOMPARE(box.title, QStringLiteral("Error"));
            QVERIFY2(box.text.contains(QStringLiteral("Could not reconfigure worker. Is your cloud node ready? Please consider "
                                                      "resetting / rebooting if the problem persists.")),
                     qPrintable(box.text));
            QVERIFY2(box.details.contains(QStringLiteral("disk full")), qPrintable(box.details));
            QVERIFY(f.replacements.isEmpty());
            QVERIFY(!f.statuses.contains(QStringLiteral("Completed reconfiguring worker.")));
        }
        QVERIFY(!tab->reconfigure_worksheet_thread);
        QVERIFY(tab->ready());
    }

    void low_capacity_warnings_data()
    {
        QTest::addColumn<double>("disk");  // negative: not reported
        QTest::addColumn<double>("memory");  // negative: not reported
        QTest::addColumn<QStringList>("warnings");
        const QString disk = QStringLiteral("Your cloud node : node-1 is running low on disk space. \nPlease free up some space to "
                                            "work with node as expected.");
        const QString memory = QStringLiteral("Your cloud node : node-1 is running low on memory (% 7.5). \nPlease consider "
                                              "launching a new cloud node with more memory capacity");
        const double level = vantrelcore::CoreDef::LOW_DISK_WARNING_LEVEL_PERCENTAGE;
        QTest::newRow("disk at the level") << level << 50.0 << QStringList{disk};
        QTest::newRow("disk above") << level + 0.5 << 50.0 << QStringList{};
        QTest::newRow("memory low") << 50.0 << 7.5 << QStringList{memory};
        QTest::newRow("memory at the level") << 50.0 << vantrelcore::CoreDef::LOW_MEMORY_WARNING_LEVEL_PERCENTAGE
                                             << QStringList{QString(memory).replace(QStringLiteral("7.5"), QStringLiteral("10"))};
        QTest::newRow("memory above") << 50.0 << vantrelcore::CoreDef::LOW_MEMORY_WARNING_LEVEL_PERCENTAGE + 0.5 << QStringList{};
        QTest::newRow("both, disk first") << 1.0 << 7.5 << QStringList{disk, memory};
        QTest::newRow("disk unknown, memory low") << -1.0 << 7.5 << QStringList{memory};
        // A figure the node does not report is no low figure; the other one is still checked.
        QTest::newRow("memory unknown, disk low") << 1.0 << -1.0 << QStringList{disk};
        QTest::newRow("neither reported") << -1.0 << -1.0 << QStringList{};
        // The figure as the node reports it, not cut to six digits.
        QTest::newRow("memory with many digits") << 50.0 << 7.123456789
                                                 << QStringList{QString(memory).replace(QStringLiteral("7.5"), QStringLiteral("7.123456789"))};
    }
    void low_capacity_warnings()
    {
        QFETCH(double, disk);
        QFETCH(double, memory);
        QFETCH(QStringList, warnings);
        CloudFixture f;
        f.scripted->set_response(vantrelcore::RefreshSystemStatRequest::KIND,
                                 {.op_result = vantrelcore::OPResult::ok(),
                                  .fields = {{QStringLiteral("free_mem_percentage"), memory < 0 ? QVariant() : QVariant(memory)},
                                             {QStringLiteral("disk_free_percentage"), disk < 0 ? QVariant() : QVariant(disk)}}});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        // The load's refresh warns once it has ended.
        QVERIFY(QTest::qWaitFor([tab] { return !tab->refresh_memory_stat_thread; }, 20000));
        QStringList shown;
        for (const ShownBox &box : std::as_const(f.shown))
            if (box.text.startsWith(QStringLiteral("Your cloud node"))) {
                shown << box.text;
                // Warning boxes, under the warning's own title.
                QCOMPARE(box.title, QStringLiteral("Warning"));
            }
        QCOMPARE(shown, warnings);
        // The same node at the next load warns again.
        f.shown.clear();
        WSTab *again = f.open_on_node(f.write_csv(QStringLiteral("again.csv"), SALES_CSV));
        QVERIFY(QTest::qWaitFor([again] { return !again->refresh_memory_stat_thread; }, 20000));
        shown.clear();
        for (const ShownBox &box : std::as_const(f.shown))
            if (box.text.startsWith(QStringLiteral("Your cloud node")))
                shown << box.text;
        QCOMPARE(shown, warnings);
    }

    // A load on a node asks for the node's figures once it has succeeded, also when the
    // sample has no rows and no table is shown; a failed load asks nothing.
    void a_load_refreshes_the_node_figures_only_when_it_succeeds_data()
    {
        QTest::addColumn<QByteArray>("csv");  // empty: the file does not exist
        QTest::addColumn<int>("refreshes");
        QTest::newRow("rows") << SALES_CSV << 1;
        QTest::newRow("no rows") << QByteArray("city,price,qty\n") << 1;
        QTest::newRow("failed load") << QByteArray() << 0;
    }
    void a_load_refreshes_the_node_figures_only_when_it_succeeds()
    {
        QFETCH(QByteArray, csv);
        QFETCH(int, refreshes);
        CloudFixture f;
        f.scripted->set_response(vantrelcore::RefreshSystemStatRequest::KIND,
                                 {.op_result = vantrelcore::OPResult::ok(),
                                  .fields = {{QStringLiteral("free_mem_percentage"), 50.0},
                                             {QStringLiteral("disk_free_percentage"), 50.0}}});
        const QString path = csv.isEmpty() ? f.dir.filePath(QStringLiteral("nowhere.csv"))
                                           : f.write_csv(QStringLiteral("sales.csv"), csv);
        WSTab *tab = f.open_on_node(path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        // The refresh starts inside the load's handler, which has ended by now.
        QVERIFY(QTest::qWaitFor([tab] { return !tab->refresh_memory_stat_thread; }, 20000));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::RefreshSystemStatRequest::KIND).size(), refreshes);
        QCOMPARE(f.box_titles(), csv.isEmpty() ? QStringList{"Error"} : QStringList{});
        QCOMPARE(tab->ui->table_view->model() ? tab->ui->table_view->model()->rowCount() : 0, csv == SALES_CSV ? 5 : 0);
        QVERIFY(tab->ready());
    }

    // A statistics request that fails warns from what the node object already holds.
    void failed_refresh_warns_from_known_figures()
    {
        CloudFixture f;
        f.scripted->set_response(vantrelcore::RefreshSystemStatRequest::KIND,
                                 {.op_result = vantrelcore::OPResult::fail(QStringLiteral("worker busy"))});
        f.node->free_mem_percentage = 5.0;
        f.node->disk_free_percentage = std::nullopt;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(QTest::qWaitFor([tab] { return !tab->refresh_memory_stat_thread; }, 20000));
        QStringList shown;
        for (const ShownBox &box : std::as_const(f.shown))
            if (box.text.startsWith(QStringLiteral("Your cloud node")))
                shown << box.text;
        QCOMPARE(shown, QStringList{QStringLiteral("Your cloud node : node-1 is running low on memory (% 5). \nPlease consider "
                                                   "launching a new cloud node with more memory capacity")});
        // Nobody is told of the failed request itself.
        QVERIFY(!f.box_texts().join(QLatin1Char('\n')).contains(QStringLiteral("worker busy")));
    }

    // A refresh asked for while one runs starts no second job and brings no second warning.
    void refresh_while_one_runs()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(QTest::qWaitFor([tab] { return !tab->refresh_memory_stat_thread; }, 20000));
        QSemaphore gate;
        f.scripted->set_handler(vantrelcore::RefreshSystemStatRequest::KIND,
                                [&gate](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    gate.tryAcquire(1, 20000);
                                    return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok(),
                                                                     .fields = {{QStringLiteral("free_mem_percentage"), 1.0},
                                                                                {QStringLiteral("disk_free_percentage"), 50.0}}};
                                });
        const qsizetype before = f.scripted->requests_of_kind(vantrelcore::RefreshSystemStatRequest::KIND).size();
        f.shown.clear();
        tab->_start_refresh_node_memory_stat_thread();
        const QPointer<vantrel::RefreshMemoryStatThread> first = tab->refresh_memory_stat_thread;
        QVERIFY(first && first->isRunning());
        tab->_start_refresh_node_memory_stat_thread();
        QCOMPARE(tab->refresh_memory_stat_thread, first);
        gate.release();
        QVERIFY(QTest::qWaitFor([tab] { return !tab->refresh_memory_stat_thread; }, 20000));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::RefreshSystemStatRequest::KIND).size(), before + 1);
        QCOMPARE(f.box_texts().filter(QStringLiteral("running low on memory")).size(), 1);
    }

    // A refresh that ends while the worker configuration dialog is open shows the fresh figures
    // in the dialog before it warns.
    void refresh_ends_while_config_dialog_is_open()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const auto no_refresh = [tab] { return !tab->refresh_memory_stat_thread; };
        QVERIFY(QTest::qWaitFor(no_refresh, 20000));
        QSemaphore gate;
        f.scripted->set_handler(vantrelcore::RefreshSystemStatRequest::KIND,
                                [&gate](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    gate.tryAcquire(1, 20000);
                                    return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok(),
                                                                     .fields = {{QStringLiteral("free_mem_percentage"), 1.0},
                                                                                {QStringLiteral("disk_free_percentage"), 50.0},
                                                                                {QStringLiteral("free_mem_bytes"), 123456789.0}}};
                                });
        QPointer<vantrel::CloudWorkerConfigDialog> open_dialog;
        QStringList figure_at_warning;
        vantrel::MsgBox::set_test_handler([&](QMessageBox &box) {
            f.shown.append({box.windowTitle(), box.text(), box.detailedText()});
            figure_at_warning << (open_dialog ? open_dialog->ui->free_memory_value_label->text() : QStringLiteral("closed"));
            return f.answer;
        });
        f.shown.clear();
        QString before;
        QString after;
        bool ended_while_open = false;
        when_shown<vantrel::CloudWorkerConfigDialog>([&](vantrel::CloudWorkerConfigDialog *dialog) {
            open_dialog = dialog;
            before = dialog->ui->free_memory_value_label->text();
            gate.release();
            ended_while_open = QTest::qWaitFor(no_refresh, 20000);
            after = dialog->ui->free_memory_value_label->text();
            dialog->reject();
        });
        trigger(tab, QStringLiteral("cloud_worker_config"));
        QVERIFY(ended_while_open);
        QVERIFY(after != before);
        QCOMPARE(f.box_texts().filter(QStringLiteral("running low on memory")).size(), 1);
        QCOMPARE(figure_at_warning, QStringList{after});
        vantrel::MsgBox::set_test_handler([&f](QMessageBox &box) {
            f.shown.append({box.windowTitle(), box.text(), box.detailedText()});
            return f.answer;
        });
    }

    // A warning box that fails to show still frees the job slot, so the next request starts a
    // new refresh.
    void failed_warning_frees_the_slot()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(QTest::qWaitFor([tab] { return !tab->refresh_memory_stat_thread; }, 20000));
        auto *job = new vantrel::RefreshMemoryStatThread(nullptr, tab->runtimecontext, tab->wsm);
        tab->refresh_memory_stat_thread = job;
        tab->node->free_mem_percentage = 1.0;
        int warned = 0;
        vantrel::MsgBox::set_test_handler([&warned](QMessageBox &) -> QMessageBox::StandardButton {
            ++warned;
            throw std::runtime_error("box failed");
        });
        tab->_refresh_node_memory_stat_thread_finished(job);
        QCOMPARE(warned, 1);
        QVERIFY(!tab->refresh_memory_stat_thread);
        vantrel::MsgBox::set_test_handler([&f](QMessageBox &box) {
            f.shown.append({box.windowTitle(), box.text(), box.detailedText()});
            return f.answer;
        });
        tab->_start_refresh_node_memory_stat_thread();
        QVERIFY(tab->refresh_memory_stat_thread);
        QVERIFY(tab->refresh_memory_stat_thread != job);
        QVERIFY(QTest::qWaitFor([tab] { return !tab->refresh_memory_stat_thread; }, 20000));
    }

    // A local worksheet has no node to refresh or to warn about: no job, and the warning check
    // shows nothing.
    void local_worksheet_refreshes_nothing()
    {
        NodeFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(!tab->node);
        f.shown.clear();
        tab->_start_refresh_node_memory_stat_thread();
        QVERIFY(!tab->refresh_memory_stat_thread);
        tab->_warn_user_if_there_is_low_capacity();
        QCOMPARE(f.box_texts(), QStringList());
    }

    // A node-list refresh rewrites the listed node in place under the cloud manager's lock, on
    // its own thread. The warning reads the node's name and figures only once that lock is free,
    // so it shows what the rewrite left, never a name or figure caught half-way.
    void warning_reads_the_node_after_a_rewrite_under_the_list_lock()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(QTest::qWaitFor([tab] { return !tab->refresh_memory_stat_thread; }, 20000));
        QVERIFY(tab->runtimecontext->cloud_manager);
        tab->node->disk_free_percentage = 50.0;
        tab->node->free_mem_percentage = 50.0;
        f.shown.clear();
        QSemaphore locked;
        std::thread rewrite([&locked, tab] {
            QMutexLocker lock(&tab->runtimecontext->cloud_manager->lock());
            locked.release();
            // A reader that ignored the lock would be done before this rewrite; one that waits
            // for the lock sees it whatever the delay.
            QThread::msleep(300);
            tab->node->name = QStringLiteral("node-renamed");
            tab->node->free_mem_percentage = 2.0;
        });
        locked.acquire();
        tab->_warn_user_if_there_is_low_capacity();
        rewrite.join();
        QCOMPARE(f.box_texts(), QStringList{QStringLiteral("Your cloud node : node-renamed is running low on memory (% 2). "
                                                           "\nPlease consider launching a new cloud node with more memory capacity")});
    }

    void profiling_asks_to_compare_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QString>("question");  // empty: none
        QTest::addColumn<int>("answer");
        const QString ask = QStringLiteral("Would you like to compare the current data with the original state while creating "
                                           "the profile? ");
        const int yes = QMessageBox::Yes;
        QTest::newRow("load only") << QList<int>{int(StepType::LOAD)} << "" << yes;
        QTest::newRow("load and save") << QList<int>{int(StepType::LOAD), int(StepType::SAVE)} << "" << yes;
        QTest::newRow("sort") << QList<int>{int(StepType::LOAD), int(StepType::SORT)} << ask << yes;
        QTest::newRow("sort, answered no") << QList<int>{int(StepType::LOAD), int(StepType::SORT)} << ask << int(QMessageBox::No);
        QTest::newRow("sort, box closed") << QList<int>{int(StepType::LOAD), int(StepType::SORT)} << ask << int(QMessageBox::Close);
        QTest::newRow("filter") << QList<int>{int(StepType::LOAD), int(StepType::SORT), int(StepType::RUN_FILTER)}
                                << ask + QStringLiteral(" (recommended)") << yes;
        QTest::newRow("value change") << QList<int>{int(StepType::LOAD), int(StepType::UPDATE_VALUES)}
                                      << ask + QStringLiteral(" (recommended)") << yes;
        // Every step is looked at and what one step found stays found: the steps after it, even a
        // save, do not take it back.
        QTest::newRow("sort, then a save") << QList<int>{int(StepType::LOAD), int(StepType::SORT), int(StepType::SAVE)} << ask
                                           << yes;
        QTest::newRow("filter, then other steps")
            << QList<int>{int(StepType::LOAD), int(StepType::RUN_FILTER), int(StepType::SORT), int(StepType::SAVE)}
            << ask + QStringLiteral(" (recommended)") << yes;
        QTest::newRow("value change first, then a sort")
            << QList<int>{int(StepType::LOAD), int(StepType::UPDATE_VALUES), int(StepType::SORT)}
            << ask + QStringLiteral(" (recommended)") << int(QMessageBox::No);
    }
    void profiling_asks_to_compare()
    {
        QFETCH(QList<int>, types);
        QFETCH(QString, question);
        QFETCH(int, answer);
        CloudFixture f;
        QStringList profiles;
        vantrel::CloudNodePtr profiled_on;
        QString profile_uuid;
        f.state->signals->connect_to_on_create_reportpane(
            f.state.get(), [&](const vantrel::CloudNodePtr &on, const QString &name, const QString &uuid) {
                profiles << name;
                profiled_on = on;
                profile_uuid = uuid;
            });
        f.scripted->set_response(vantrelcore::CreateProfileRequest::KIND,
                                 {.op_result = vantrelcore::OPResult::ok(QStringLiteral("profile queued"))});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.record_statuses();
        QList<Step> steps;
        for (int type : types)
            steps << step(StepType(type));
        tab->wsm->ws->step_list = steps;
        f.shown.clear();
        f.answer = QMessageBox::StandardButton(answer);
        trigger(tab, QStringLiteral("profile"));
        QVERIFY(QTest::qWaitFor([tab] { return tab->create_profile_thread && testsupport::job_ended(tab->create_profile_thread); }, 20000));
        QVERIFY(QTest::qWaitFor([&profiles] { return !profiles.isEmpty(); }, 5000));
        QCOMPARE(profiles, QStringList{QStringLiteral("sales profile")});
        const QList<vantrelcore::ScriptedNodeRequestProvider::Request> sent =
            f.scripted->requests_of_kind(vantrelcore::CreateProfileRequest::KIND);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().fields.value(QStringLiteral("compare_to_original")).toBool(),
                 !question.isEmpty() && answer == QMessageBox::Yes);
        QCOMPARE(sent.first().fields.value(QStringLiteral("profile_title")).toString(), QStringLiteral("sales Profile"));
        // The tab opens the profile the node stored, on the worksheet's node.
        QCOMPARE(profiled_on, vantrel::CloudNodePtr(f.node));
        QVERIFY(!profile_uuid.isEmpty());
        QCOMPARE(profile_uuid, sent.first().fields.value(QStringLiteral("profile_uuid")).toString());
        QVERIFY2(f.statuses.contains(QStringLiteral("Started creating advanced profile generated - profile queued")),
                 qPrintable(f.statuses.join(QLatin1Char('|'))));
        QStringList asked;
        for (const ShownBox &box : std::as_const(f.shown))
            if (box.title == QStringLiteral("Compare to Original?")) {
                asked << box.text;
                QCOMPARE(box.default_button, QMessageBox::Yes);
                QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
            }
        QCOMPARE(asked, question.isEmpty() ? QStringList{} : QStringList{question});
        QCOMPARE(f.shown.size(), asked.size());
        const vantrelcore::ActivityLog entry = tab->wsm->activity_log_list().last();
        QCOMPARE(entry.log_type, vantrelcore::ActivityLog::TYPE_SYS_SUCCESS);
        QCOMPARE(entry.text, QStringLiteral("Creating sales profile"));
    }

    // A tab renamed while its profile is being built: the activity entry and the profile tab
    // take the new name, the profile itself keeps the title it was asked for with.
    void profile_names_follow_a_rename()
    {
        CloudFixture f;
        QSemaphore hold;
        f.scripted->set_handler(vantrelcore::CreateProfileRequest::KIND,
                                [&hold](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    hold.tryAcquire(1, 20000);
                                    return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok()};
                                });
        const auto releasing = qScopeGuard([&hold] { hold.release(); });
        QStringList profiles;
        f.state->signals->connect_to_on_create_reportpane(
            f.state.get(), [&profiles](const vantrel::CloudNodePtr &, const QString &name, const QString &) { profiles << name; });
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        trigger(tab, QStringLiteral("profile"));
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::CreateProfileRequest::KIND).size(), 1);
        // Profiling leaves the worksheet usable while the node builds the profile.
        QVERIFY(tab->ready());
        QVERIFY(tab->_find_action(QStringLiteral("profile"))->popup_action->isEnabled());
        tab->set_tab_name(QStringLiteral("renamed"));
        hold.release();
        QVERIFY(QTest::qWaitFor([&profiles] { return !profiles.isEmpty(); }, 20000));
        QCOMPARE(profiles, QStringList{QStringLiteral("renamed profile")});
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::CreateProfileRequest::KIND)
                     .first()
                     .fields.value(QStringLiteral("profile_title"))
                     .toString(),
                 QStringLiteral("sales Profile"));
        QCOMPARE(tab->wsm->activity_log_list().last().text, QStringLiteral("Creating renamed profile"));
    }

    // A second profiling started while the first is still being built: each finished job
    // reports itself, so both profiles open, each under the identifier its own request sent.
    void overlapping_profilings_each_open_their_profile()
    {
        CloudFixture f;
        QSemaphore hold;
        std::atomic<int> calls = 0;
        f.scripted->set_handler(vantrelcore::CreateProfileRequest::KIND,
                                [&hold, &calls](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    // Only the first request waits, so that its job is still running when
                                    // the second starts.
                                    if (calls.fetch_add(1) == 0)
                                        hold.tryAcquire(1, 20000);
                                    return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok()};
                                });
        const auto releasing = qScopeGuard([&hold] { hold.release(); });
        QStringList opened;
        f.state->signals->connect_to_on_create_reportpane(
            f.state.get(), [&opened](const vantrel::CloudNodePtr &, const QString &, const QString &uuid) { opened << uuid; });
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        trigger(tab, QStringLiteral("profile"));
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::CreateProfileRequest::KIND).size(), 1);
        const QPointer<vantrel::CreateProfileThread> first = tab->create_profile_thread;
        trigger(tab, QStringLiteral("profile"));
        QVERIFY(tab->create_profile_thread != first);
        hold.release();
        QVERIFY(QTest::qWaitFor([&opened] { return opened.size() == 2; }, 20000));
        QStringList sent;
        for (const auto &request : f.scripted->requests_of_kind(vantrelcore::CreateProfileRequest::KIND))
            sent << request.fields.value(QStringLiteral("profile_uuid")).toString();
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent.first() != sent.last());
        opened.sort();
        sent.sort();
        QCOMPARE(opened, sent);
        QStringList entries;
        for (const vantrelcore::ActivityLog &entry : tab->wsm->activity_log_list())
            if (entry.text.endsWith(QLatin1String(" profile")))
                entries << entry.log_type + QLatin1Char(' ') + entry.text;
        const QString success = vantrelcore::ActivityLog::TYPE_SYS_SUCCESS + QStringLiteral(" Creating sales profile");
        QCOMPARE(entries, QStringList({success, success}));
    }

    // A profile the node could not build, or a call that raised on the way: the error box, a
    // failed activity entry, no profile tab.
    void failed_profile_opens_nothing_data()
    {
        QTest::addColumn<bool>("raises");
        QTest::newRow("reported by the node") << false;
        QTest::newRow("the call raises") << true;
    }
    void failed_profile_opens_nothing()
    {
        QFETCH(bool, raises);
        CloudFixture f;
        QStringList profiles;
        f.state->signals->connect_to_on_create_reportpane(
            f.state.get(), [&profiles](const vantrel::CloudNodePtr &, const QString &name, const QString &) { profiles << name; });
        if (raises)
            f.scripted->set_handler(vantrelcore::CreateProfileRequest::KIND,
                                    [](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &)
                                        -> vantrelcore::NodeResponse { throw vantrelcore::VTLError(QStringLiteral("profiler crashed")); });
        else
            f.scripted->set_response(vantrelcore::CreateProfileRequest::KIND,
                                     {.op_result = vantrelcore::OPResult::fail(QStringLiteral("profiler crashed"))});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.shown.clear();
        trigger(tab, QStringLiteral("profile"));
        QVERIFY(QTest::qWaitFor([tab] { return tab->create_profile_thread && testsupport::job_ended(tab->create_profile_thread); }, 20000));
        QVERIFY(QTest::qWaitFor([tab] {
            const auto log = tab->wsm->activity_log_list();
            return !log.isEmpty() && log.last().log_type == vantrelcore::ActivityLog::TYPE_SYS_ERROR;
        }, 5000));
        QCOMPARE(tab->wsm->activity_log_list().last().text, QStringLiteral("Could not create sales profile"));
        QVERIFY(profiles.isEmpty());
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Could not generate advanced profile")), qPrintable(f.shown.first().text));
        QVERIFY2((f.shown.first().text + f.shown.first().details).contains(QStringLiteral("profiler crashed")),
                 qPrintable(f.shown.first().text + f.shown.first().details));
    }

    void activity_log_saved_by_suffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("chosen_filter");  // the filter the user leaves the dialog on
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<QByteArray>("earlier");  // what the path held before; null: nothing
        const QString text = QStringLiteral("Text File (*.txt)");
        const QString md = QStringLiteral("Markdown (*.md)");
        QTest::newRow("md") << "log.md" << md << true << QByteArray();
        QTest::newRow("txt") << "log.txt" << text << false << QByteArray();
        QTest::newRow("capital MD") << "log.MD" << md << false << QByteArray();
        QTest::newRow("no suffix") << "log" << text << false << QByteArray();
        QTest::newRow("only .md") << ".md" << md << false << QByteArray();
        QTest::newRow("ends in a dot") << "log." << text << false << QByteArray();
        // The suffix decides, not the filter left chosen.
        QTest::newRow("txt under the Markdown filter") << "log.txt" << md << false << QByteArray();
        QTest::newRow("md under the text filter") << "notes.md" << text << true << QByteArray();
        // An earlier, longer file at the path holds only the new log afterwards.
        const QByteArray longer = QByteArray("an earlier log\n").repeated(2000);
        QTest::newRow("over an earlier txt") << "log.txt" << text << false << longer;
        QTest::newRow("over an earlier md") << "log.md" << md << true << longer;
    }
    void activity_log_saved_by_suffix()
    {
        QFETCH(QString, name);
        QFETCH(QString, chosen_filter);
        QFETCH(bool, markdown);
        QFETCH(QByteArray, earlier);
        NodeFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->wsm->add_sys_log_success(QStringLiteral("Sorted by price"));
        // Beyond ASCII, so that the bytes on disk show the encoding.
        tab->wsm->add_sys_log_success(QString::fromUtf8("Größe über 5 € geprüft"));
        const QString path = f.dir.filePath(name);
        if (!earlier.isNull())
            testsupport::write_file(path, earlier);
        vantrel::Prompt::queue_answer({.accepted = true, .value = path, .selected_filter = chosen_filter});
        QString shown_log;
        QString shown_title;
        QWidget *shown_parent = nullptr;
        when_shown<vantrel::ActivityLogDialog>([&](vantrel::ActivityLogDialog *dialog) {
            shown_log = dialog->ui.activityLogsTextEdit->toPlainText();
            shown_title = dialog->windowTitle();
            shown_parent = dialog->parentWidget();
            // What the user types into the text area is not what gets written.
            QTest::keyClicks(dialog->ui.activityLogsTextEdit, QStringLiteral("typed by hand"));
            QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Save), Qt::LeftButton);
        });
        trigger(tab, QStringLiteral("activity_log"));
        const auto asked = vantrel::Prompt::requests();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().filter, QStringLiteral("Text File (*.txt);;Markdown (*.md)"));
        // A save dialog of its own: no parent, no caption, no start folder, opened on plain text.
        QCOMPARE(asked.first().kind, vantrel::Prompt::Kind::SaveFileName);
        QVERIFY(!asked.first().parent);
        QVERIFY(asked.first().title.isEmpty());
        QVERIFY(asked.first().dir.isEmpty());
        QCOMPARE(asked.first().selected_filter, QStringLiteral("Text File (*.txt)"));
        const QByteArray bytes = testsupport::read_file(path);
        const QString written = QString::fromUtf8(bytes);
        QVERIFY(!written.contains(QStringLiteral("typed by hand")));
        // UTF-8 without a byte-order mark.
        QCOMPARE(bytes, vantrelcore::ActivityText::get_activity_text(tab->wsm->activity_log_list(), markdown).toUtf8());
        QVERIFY(written.contains(QStringLiteral("Sorted by price")));
        QVERIFY(written.contains(QString::fromUtf8("Größe über 5 € geprüft")));
        // The dialog shows the plain-text form, whatever the file receives.
        QCOMPARE(shown_log, vantrelcore::ActivityText::get_activity_text(tab->wsm->activity_log_list(), false));
        // The worksheet's log window keeps the dialog's own title and sits over the main window.
        QCOMPARE(shown_title, QStringLiteral("Activity Log"));
        QCOMPARE(shown_parent, static_cast<QWidget *>(tab->mainframe()));
        QVERIFY(shown_parent);
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("Saved activity log to ") + path);
        QVERIFY(vantrelcore::ActivityText::get_activity_text(tab->wsm->activity_log_list(), true).startsWith(QStringLiteral("# Activity Log")));
    }

    // A file that cannot be written: the failure goes on to the application's handler of
    // unexpected errors; no status message, no file.
    void activity_log_that_cannot_be_written()
    {
        NodeFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.state->statusbar->clearMessage();
        f.shown.clear();
        const QString path = f.dir.filePath(QStringLiteral("missing/log.txt"));
        queue({path});
        when_shown<vantrel::ActivityLogDialog>([](vantrel::ActivityLogDialog *dialog) {
            QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Save), Qt::LeftButton);
        });
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, tab->on_activity_log());
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(f.state->statusbar->currentMessage().isEmpty());
        QVERIFY(f.shown.isEmpty());
    }

    // OK in the log dialog, the log dialog closed (Esc or its close button), or Cancel in the
    // file dialog after Save: no file, no message. Where the file dialog is not to be asked, it
    // would answer with a file, so that going on would show.
    void activity_log_ends_without_a_file_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("file_dialogs");
        QTest::newRow("OK") << "ok" << 0;
        QTest::newRow("Esc") << "escape" << 0;
        QTest::newRow("close button") << "close" << 0;
        QTest::newRow("file dialog cancelled") << "save" << 1;
    }
    void activity_log_ends_without_a_file()
    {
        QFETCH(QString, way);
        QFETCH(int, file_dialogs);
        NodeFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.state->statusbar->clearMessage();
        queue({file_dialogs ? QVariant() : QVariant(f.dir.filePath(QStringLiteral("log.txt")))});
        when_shown<vantrel::ActivityLogDialog>([way](vantrel::ActivityLogDialog *dialog) {
            if (way == QLatin1String("escape")) {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else if (way == QLatin1String("close")) {
                QCloseEvent close;  // as the window system sends it for the close button
                QCoreApplication::sendEvent(dialog, &close);
            } else {
                const auto button = way == QLatin1String("ok") ? QDialogButtonBox::Ok : QDialogButtonBox::Save;
                QTest::mouseClick(dialog->ui.buttonBox->button(button), Qt::LeftButton);
            }
            QVERIFY(!dialog->isVisible());
        });
        trigger(tab, QStringLiteral("activity_log"));
        int asked = 0;
        for (const auto &request : vantrel::Prompt::requests())
            asked += request.kind == vantrel::Prompt::Kind::SaveFileName ? 1 : 0;
        QCOMPARE(asked, file_dialogs);
        QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral("*.txt"), QStringLiteral("*.md")}, QDir::Files), QStringList());
        QVERIFY(f.state->statusbar->currentMessage().isEmpty());
    }

    // The name typed loses its asterisks and falls back to the worksheet's code name; it must
    // name one folder on the node (blanks and other letters do), and with a pipeline it is the
    // pipeline's id too, which holds only letters, digits, "_", "." and "-".
    void export_names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pipeline");
        QTest::addColumn<QString>("name");  // empty: refused
        QTest::newRow("asterisks removed") << "a*b*" << false << "ab";
        QTest::newRow("asterisks removed, pipeline") << "a*b*" << true << "ab";
        QTest::newRow("only asterisks") << "**" << false << "sales";
        QTest::newRow("only asterisks, pipeline") << "**" << true << "sales";
        QTest::newRow("dots and dashes") << "v1.2-final_x" << true << "v1.2-final_x";
        QTest::newRow("blanks kept") << " my export " << false << " my export ";
        QTest::newRow("blank in a pipeline id") << "my export" << true << "";
        QTest::newRow("other letters and signs") << "Übersicht (2024) #1" << false << "Übersicht (2024) #1";
        QTest::newRow("other letters in a pipeline id") << "Übersicht" << true << "";
        QTest::newRow("letter beyond the basic plane") << QString::fromUtf8("\xF0\x9D\x94\x98" "ber") << false
                                                       << QString::fromUtf8("\xF0\x9D\x94\x98" "ber");
        QTest::newRow("separator") << "../etc" << false << "";
        QTest::newRow("backslash") << "a\\b" << false << "";
        QTest::newRow("reserved by file systems") << "a:b" << false << "";
        QTest::newRow("line break") << "flow\n" << false << "";
        QTest::newRow("line break, pipeline") << "flow\n" << true << "";
        QTest::newRow("dot") << "." << false << "";
        QTest::newRow("dot dot") << ".." << false << "";
        QTest::newRow("dot dot, pipeline") << ".." << true << "";
    }
    void export_names()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pipeline);
        QFETCH(QString, name);
        if (name.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLUserError, WSTab::_checked_export_name(typed, QStringLiteral("sales"), pipeline));
        } else {
            QString checked;
            QVERIFY_THROWS_NO_EXCEPTION(checked = WSTab::_checked_export_name(typed, QStringLiteral("sales"), pipeline));
            QCOMPARE(checked, name);
        }
    }

    // The export name typed in the dialog, through the command: a refused name is a user error
    // that leaves the command for the application's handler of uncaught errors (which shows it),
    // before anything is generated; a name with blanks goes to the node as typed when the
    // export makes no pipeline.
    void code_export_name_through_the_command_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");  // empty: sent
        QTest::newRow("blank in a pipeline id") << "airflowCheckBox" << "my export"
                                                << "export_code: The export name of a pipeline may hold only";
        QTest::newRow("separator in a notebook's folder") << "jupyterCheckBox" << "my/export"
                                                          << "export_code: The export name names the folder";
        QTest::newRow("blank in a notebook's folder") << "jupyterCheckBox" << "my export" << "";
        QTest::newRow("blank in a library's folder") << "pythonLibCheckBox" << "my export" << "";
    }
    void code_export_name_through_the_command()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        CloudFixture f;
        f.scripted->set_response(vantrelcore::GenerateCodeRequest::KIND,
                                 {.op_result = vantrelcore::OPResult::ok(), .fields = {{QStringLiteral("generated_file_paths"), QStringList{}}}});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.shown.clear();
        QStringList reported;
        vantrel::SignalRegistry::set_exception_hook([&reported](std::exception_ptr error, const QString &event) {
            try {
                std::rethrow_exception(error);
            } catch (const vantrelcore::VTLUserError &e) {
                reported << event + QStringLiteral(": ") + QString::fromUtf8(e.what());
            } catch (...) {
                reported << event + QStringLiteral(": another error");
            }
        });
        const auto unhook = qScopeGuard([] { vantrel::SignalRegistry::set_exception_hook({}); });
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        when_shown<vantrel::CodeExportDialog>([&box, &typed](vantrel::CodeExportDialog *dialog) {
            for (QCheckBox *check : {dialog->ui->jupyterCheckBox, dialog->ui->pythonLibCheckBox, dialog->ui->airflowCheckBox})
                check->setChecked(check->objectName() == box);
            dialog->ui->view_exported_code_check->setChecked(false);
            dialog->ui->export_name_edit->clear();
            QTest::keyClicks(dialog->ui->export_name_edit, typed);
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("export_code"));
        if (!refusal.isEmpty()) {
            QCOMPARE(reported.size(), 1);
            QVERIFY2(reported.first().startsWith(refusal), qPrintable(reported.first()));
            QVERIFY2(reported.first().endsWith(QStringLiteral(": ") + typed), qPrintable(reported.first()));
            QVERIFY(f.shown.isEmpty());
            QVERIFY(!tab->export_code_thread);
            QVERIFY(f.scripted->requests_of_kind(vantrelcore::GenerateCodeRequest::KIND).isEmpty());
            QVERIFY(tab->ready());
            return;
        }
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join(QLatin1Char('|'))));
        QVERIFY(QTest::qWaitFor([tab] { return tab->ready() && tab->export_code_thread && testsupport::job_ended(tab->export_code_thread); }, 20000));
        const auto sent = f.scripted->requests_of_kind(vantrelcore::GenerateCodeRequest::KIND);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(vantrelcore::GenerateCodeRequest::from_request({sent.first().kind, sent.first().fields}).export_name, typed);
        QTRY_COMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Code export completed.")), qPrintable(f.shown.first().text));
    }

    void code_export_templates_and_pages_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("templates");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<bool>("view");  // the user asked to see the code
        QTest::addColumn<bool>("fails");  // the node cannot generate it
        QTest::newRow("airflow alone") << QStringList{"airflowCheckBox"} << QStringList{"AIRFLOW", "PYTHON_LIB"}
                                       << QStringList{"/home/ubuntu/x/y.ipynb"}
                                       << QStringList{"jupyter_lab http://127.0.0.1:{port}/doc/tree/x/y.ipynb node-1 notebook"} << true
                                       << false;
        QTest::newRow("lib and airflow") << QStringList{"pythonLibCheckBox", "airflowCheckBox"} << QStringList{"PYTHON_LIB", "AIRFLOW"}
                                         << QStringList{"/home/ubuntu/out/a.ipynb", "/home/ubuntu/out/b c.py"}
                                         << QStringList{"jupyter_lab http://127.0.0.1:{port}/lab/tree/out/b%20c.py node-1 notebook"}
                                         << true << false;
        QTest::newRow("jupyter and airflow, prefix folders")
            << QStringList{"jupyterCheckBox", "airflowCheckBox"} << QStringList{"JUPYTER", "AIRFLOW", "PYTHON_LIB"}
            << QStringList{"/home/ubuntu/out/a.ipynb", "/home/ubuntu/output/c.py"}
            << QStringList{"jupyter_lab http://127.0.0.1:{port}/doc/tree/output/c.py node-1 notebook",
                           "jupyter_lab http://127.0.0.1:{port}/doc/tree/out/a.ipynb node-1 notebook"}
            << true << false;
        // Only the leading home folder is taken off: the same text further on is the file's own.
        QTest::newRow("home folder inside the path") << QStringList{"jupyterCheckBox"} << QStringList{"JUPYTER"}
                                                     << QStringList{"/home/ubuntu/x/home/ubuntu/y.ipynb"}
                                                     << QStringList{"jupyter_lab http://127.0.0.1:{port}/doc/tree/x/home/ubuntu/y.ipynb node-1 notebook"}
                                                     << true << false;
        QTest::newRow("a climbing path is not opened") << QStringList{"jupyterCheckBox"} << QStringList{"JUPYTER"}
                                                       << QStringList{"/home/ubuntu/../etc/passwd"} << QStringList{} << true
                                                       << false;
        QTest::newRow("code not asked to be shown") << QStringList{"airflowCheckBox"} << QStringList{"AIRFLOW", "PYTHON_LIB"}
                                                    << QStringList{"/home/ubuntu/x/y.ipynb"} << QStringList{} << false << false;
        QTest::newRow("generation failed") << QStringList{"airflowCheckBox"} << QStringList{"AIRFLOW", "PYTHON_LIB"}
                                           << QStringList{"/home/ubuntu/x/y.ipynb"} << QStringList{} << true << true;
    }
    void code_export_templates_and_pages()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, templates);
        QFETCH(QStringList, files);
        QFETCH(QStringList, pages);
        QFETCH(bool, view);
        QFETCH(bool, fails);
        CloudFixture f;
        f.scripted->set_response(vantrelcore::GenerateCodeRequest::KIND,
                                 {.op_result = fails ? vantrelcore::OPResult::fail(QStringLiteral("no generator"))
                                                     : vantrelcore::OPResult::ok(),
                                  .fields = {{QStringLiteral("generated_file_paths"), files}}});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.shown.clear();
        when_shown<vantrel::CodeExportDialog>([&boxes, view](vantrel::CodeExportDialog *dialog) {
            for (QCheckBox *box : {dialog->ui->jupyterCheckBox, dialog->ui->pythonLibCheckBox, dialog->ui->airflowCheckBox})
                box->setChecked(boxes.contains(box->objectName()));
            dialog->ui->view_exported_code_check->setChecked(view);
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("export_code"));
        QVERIFY(QTest::qWaitFor([tab] { return tab->ready() && tab->export_code_thread && testsupport::job_ended(tab->export_code_thread); }, 20000));
        QCoreApplication::processEvents();
        const auto sent = f.scripted->requests_of_kind(vantrelcore::GenerateCodeRequest::KIND);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().fields.value(QStringLiteral("template_list")).toStringList(), templates);
        // The Airflow page follows its own wait; the files' pages are opened at once.
        QCOMPARE(f.pages.filter(QStringLiteral("jupyter_lab ")), pages);
        for (qsizetype i = 0; i < f.pages.size(); ++i)
            if (f.pages.at(i).startsWith(QLatin1String("jupyter_lab ")))
                QCOMPARE(f.tips.at(i), QStringLiteral("jupyter notebook on node-1"));
        QCOMPARE(bool(tab->is_airflow_dag_active), templates.contains(QStringLiteral("AIRFLOW")) && view && !fails);
        // The outcome is always shown in a box, a success too.
        QTRY_COMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(fails ? QStringLiteral("Could not export code.") : QStringLiteral("Code export completed.")),
                 qPrintable(f.shown.first().text));
        if (fails)
            QVERIFY2((f.shown.first().text + f.shown.first().details).contains(QStringLiteral("no generator")),
                     qPrintable(f.shown.first().details));
    }

    // The export's outcome box comes last: the tab is usable again and the generated files'
    // pages have been asked for when it shows; a note on code spread over several nodes would
    // follow it.
    void code_export_outcome_after_its_pages()
    {
        CloudFixture f;
        f.scripted->set_response(vantrelcore::GenerateCodeRequest::KIND,
                                 {.op_result = vantrelcore::OPResult::ok(),
                                  .fields = {{QStringLiteral("generated_file_paths"), QStringList{"/home/ubuntu/x/y.ipynb"}}}});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.shown.clear();
        QList<std::pair<qsizetype, bool>> at_box;  // pages asked for, and the tab ready, at each box
        vantrel::MsgBox::set_test_handler([&f, &at_box, tab](QMessageBox &box) {
            at_box << std::make_pair(f.pages.size(), tab->ready());
            f.shown.append({box.windowTitle(), box.text(), box.detailedText()});
            return f.answer;
        });
        const auto restore = qScopeGuard([&f] {
            vantrel::MsgBox::set_test_handler([&f](QMessageBox &box) {
                f.shown.append({box.windowTitle(), box.text(), box.detailedText()});
                return f.answer;
            });
        });
        when_shown<vantrel::CodeExportDialog>([](vantrel::CodeExportDialog *dialog) {
            for (QCheckBox *box : {dialog->ui->pythonLibCheckBox, dialog->ui->airflowCheckBox})
                box->setChecked(false);
            dialog->ui->jupyterCheckBox->setChecked(true);
            dialog->ui->view_exported_code_check->setChecked(true);
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("export_code"));
        QTRY_COMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Code export completed.")), qPrintable(f.shown.first().text));
        QCOMPARE(at_box, (QList<std::pair<qsizetype, bool>>{{1, true}}));
        QCOMPARE(f.pages, QStringList{QStringLiteral("jupyter_lab http://127.0.0.1:{port}/doc/tree/x/y.ipynb node-1 notebook")});
    }

    // While the node generates the code the worksheet is busy: its commands are disabled, and a
    // second export reached another way gets the busy box alone, with no dialog and no second
    // request. The tab is usable again once the export has ended.
    void code_export_keeps_the_tab_busy_until_it_ends()
    {
        CloudFixture f;
        QSemaphore hold;
        f.scripted->set_handler(vantrelcore::GenerateCodeRequest::KIND,
                                [&hold](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    hold.tryAcquire(1, 20000);
                                    return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok(),
                                                                     .fields = {{QStringLiteral("generated_file_paths"), QStringList{}}}};
                                });
        const auto releasing = qScopeGuard([&hold] { hold.release(); });
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        f.shown.clear();
        when_shown<vantrel::CodeExportDialog>([](vantrel::CodeExportDialog *dialog) {
            for (QCheckBox *box : {dialog->ui->jupyterCheckBox, dialog->ui->pythonLibCheckBox, dialog->ui->airflowCheckBox})
                box->setChecked(box == dialog->ui->jupyterCheckBox);
            dialog->ui->view_exported_code_check->setChecked(false);
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("export_code"));
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::GenerateCodeRequest::KIND).size(), 1);
        const QPointer<vantrel::ExportCodeThread> running = tab->export_code_thread;
        QVERIFY(running && !running->isFinished());
        QVERIFY(!tab->ready());
        for (const char *command : {"export_code", "profile"})
            QVERIFY2(!tab->_find_action(QString::fromLatin1(command))->popup_action->isEnabled(), command);

        QStringList dialogs;
        {
            const ModalWatch watch([&dialogs](QWidget *shown) {
                dialogs << QString::fromLatin1(shown->metaObject()->className());
                if (auto *dialog = qobject_cast<QDialog *>(shown))
                    dialog->reject();
            });
            tab->on_export_code();
        }
        QCOMPARE(f.box_titles(), QStringList{QStringLiteral("Busy")});
        QCOMPARE(f.shown.first().text, QStringLiteral("An error occurred:\n\nWorksheet is busy.."));
        QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(QLatin1Char(','))));
        QVERIFY(tab->export_code_thread == running);

        hold.release();
        QVERIFY(QTest::qWaitFor([tab] { return tab->ready(); }, 20000));
        QVERIFY(running->isFinished());
        QVERIFY(tab->_find_action(QStringLiteral("export_code"))->popup_action->isEnabled());
        QTRY_COMPARE(f.shown.size(), 2);
        QVERIFY2(f.shown.last().text.contains(QStringLiteral("Code export completed.")), qPrintable(f.shown.last().text));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GenerateCodeRequest::KIND).size(), 1);
    }

    // What the dialog's choices become: the dialog opens on the node's engine (pandas without
    // one); the ticked engines go in their fixed order, whatever the order of ticking; the name
    // loses its asterisks; both saving choices go as ticked.
    void code_export_sends_the_choices_data()
    {
        QTest::addColumn<bool>("dask_node");
        QTest::addColumn<QStringList>("ticked");  // in the order of ticking
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("save_conn");
        QTest::addColumn<bool>("save_credentials");
        QTest::addColumn<QString>("engine_at_open");
        QTest::addColumn<QStringList>("engines");
        QTest::addColumn<QString>("name");
        QTest::newRow("node without engine")
            << false << QStringList{} << "a*b*" << true << false << "pandasCheckBox" << QStringList{"PANDAS"} << "ab";
        QTest::newRow("dask node, more engines")
            << true << QStringList{"sparkCheckBox", "pandasCheckBox"} << "" << false << true << "daskCheckBox"
            << QStringList{"PANDAS", "DASK", "SPARK"} << "sales";
    }
    void code_export_sends_the_choices()
    {
        QFETCH(bool, dask_node);
        QFETCH(QStringList, ticked);
        QFETCH(QString, typed);
        QFETCH(bool, save_conn);
        QFETCH(bool, save_credentials);
        QFETCH(QString, engine_at_open);
        QFETCH(QStringList, engines);
        QFETCH(QString, name);
        CloudFixture f;
        f.scripted->set_response(vantrelcore::GenerateCodeRequest::KIND,
                                 {.op_result = vantrelcore::OPResult::ok(), .fields = {{QStringLiteral("generated_file_paths"), QStringList{}}}});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->node_eng_conf = dask_node ? vantrelcore::EngConf::create(vantrelcore::VTLEng::DASK) : nullptr;
        f.shown.clear();
        QStringList ticked_at_open;
        when_shown<vantrel::CodeExportDialog>([&](vantrel::CodeExportDialog *dialog) {
            for (QCheckBox *box : {dialog->ui->pandasCheckBox, dialog->ui->daskCheckBox, dialog->ui->rapidsCheckBox,
                                   dialog->ui->rapidsDaskCheckBox, dialog->ui->sparkCheckBox})
                if (box->isChecked())
                    ticked_at_open << box->objectName();
            for (const QString &box : ticked)
                dialog->findChild<QCheckBox *>(box)->setChecked(true);
            dialog->ui->jupyterCheckBox->setChecked(true);
            dialog->ui->pythonLibCheckBox->setChecked(false);
            dialog->ui->airflowCheckBox->setChecked(false);
            dialog->ui->view_exported_code_check->setChecked(false);
            dialog->ui->save_conn_to_file_check->setChecked(save_conn);
            dialog->ui->save_cloud_credentials_check->setChecked(save_credentials);
            if (!typed.isEmpty())
                dialog->ui->export_name_edit->setText(typed);
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("export_code"));
        QVERIFY(QTest::qWaitFor([tab] { return tab->ready() && tab->export_code_thread && testsupport::job_ended(tab->export_code_thread); }, 20000));
        QCOMPARE(ticked_at_open, QStringList{engine_at_open});
        QStringList sent_engines;
        for (const auto &request : f.scripted->requests_of_kind(vantrelcore::GenerateCodeRequest::KIND)) {
            const auto sent = vantrelcore::GenerateCodeRequest::from_request({request.kind, request.fields});
            sent_engines << sent.engine;
            QCOMPARE(sent.export_name, name);
            QCOMPARE(sent.save_conn_in_files, save_conn);
            QCOMPARE(sent.save_cloud_credentials, save_credentials);
            QCOMPARE(sent.template_list, QStringList{QStringLiteral("JUPYTER")});
        }
        QCOMPARE(sent_engines, engines);
        QTRY_COMPARE(f.shown.size(), 1);
    }

    // A generated file is opened on the worksheet's node. On the local test node the address
    // holds the path below the node's own folder, with no separator in front; a backslash
    // separates folders only on Windows, elsewhere it is part of the file's name. With the node
    // gone by then, nothing is opened and nothing is said.
    void exported_file_opened_on_the_worksheet_node_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("b_page");
        QTest::newRow("windows") << "windows" << "http://127.0.0.1:{port}/lab/tree/out/sub/b.py node-1 notebook";
        QTest::newRow("linux") << "linux" << "http://127.0.0.1:{port}/lab/tree/out%5Csub%5Cb.py node-1 notebook";
    }
    void exported_file_opened_on_the_worksheet_node()
    {
        QFETCH(QString, os);
        QFETCH(QString, b_page);
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.shown.clear();
        vantrelcore::OSHelper::set_os_name(os);
        const auto restore = qScopeGuard([] { vantrelcore::OSHelper::set_os_name(QString()); });
        // A cloud node's path is never rewritten, whatever this computer runs.
        tab->_on_open_node_file_with_notebook(QStringLiteral("/home/ubuntu/x\\y.ipynb"));
        QCOMPARE(f.pages, QStringList{QStringLiteral("jupyter_lab http://127.0.0.1:{port}/doc/tree/x%5Cy.ipynb node-1 notebook")});

        tab->wsm->node->instance_id = vantrelcore::LocalTestCloudNode::INSTANCE_ID;
        const QString home = vantrelcore::LocalTestCloudNode::node_home();
        f.pages.clear();
        tab->_on_open_node_file_with_notebook(home + QStringLiteral("/out/a.ipynb"));
        tab->_on_open_node_file_with_notebook(home + QStringLiteral("/out\\sub\\b.py"), false);
        QCOMPARE(f.pages, (QStringList{QStringLiteral("jupyter_lab http://127.0.0.1:{port}/doc/tree/out/a.ipynb node-1 notebook"),
                                       QStringLiteral("jupyter_lab ") + b_page}));

        f.pages.clear();
        tab->wsm->node.reset();
        tab->_on_open_node_file_with_notebook(QStringLiteral("/home/ubuntu/x/y.ipynb"));
        QVERIFY(f.pages.isEmpty());
        QVERIFY(f.shown.isEmpty());
    }

    // A generated file whose path climbs out of the node's folder opens no page; the log says
    // which file was left closed.
    void exported_file_outside_the_node_folder_is_not_opened()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.shown.clear();
        testsupport::LogCapture capture(vantrelcore::LogLevel::WARNING);
        tab->_on_open_node_file_with_notebook(QStringLiteral("/home/ubuntu/code/../../../etc/passwd"));
        capture.stop();
        QVERIFY(f.pages.isEmpty());
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(capture.lines, QStringList{QStringLiteral("Not opened: the generated file lies outside the node's folder: "
                                                           "/home/ubuntu/code/../../../etc/passwd")});
    }

    // Without an active cloud the export stops at the cloud question, before its dialog.
    void code_export_without_a_cloud()
    {
        NodeFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.shown.clear();
        f.answer = QMessageBox::No;
        int dialogs = 0;
        const ModalWatch watch([&dialogs](QWidget *shown) {
            if (auto *dialog = dynamic_cast<vantrel::CodeExportDialog *>(shown)) {
                ++dialogs;
                dialog->reject();
            }
        });
        trigger(tab, QStringLiteral("export_code"));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Cloud required"));
        QCOMPARE(dialogs, 0);
        QVERIFY(!tab->export_code_thread);
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::GenerateCodeRequest::KIND).isEmpty());
        QVERIFY(tab->ready());
    }

    // Which worksheets take part: Jupyter alone exports this worksheet only, with an empty flow, even
    // when it joins another; the Python library brings the joined worksheet in, in flow order.
    void joined_worksheets_by_template_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("taking_part");
        QTest::addColumn<bool>("flow");
        QTest::newRow("jupyter alone") << "jupyterCheckBox" << 1 << false;
        QTest::newRow("python library alone") << "pythonLibCheckBox" << 2 << true;
    }
    void joined_worksheets_by_template()
    {
        QFETCH(QString, box);
        QFETCH(int, taking_part);
        QFETCH(bool, flow);
        CloudFixture f;
        auto [joined, tab] = joined_export_on_node(f, box);
        trigger(tab, QStringLiteral("export_code"));
        QVERIFY(QTest::qWaitFor([tab] { return tab->ready() && tab->export_code_thread && testsupport::job_ended(tab->export_code_thread); }, 20000));
        const vantrel::ExportCodeThread &job = *tab->export_code_thread;
        QCOMPARE(int(job.wsm_list.size()), taking_part);
        QCOMPARE(job.wsm_list.last(), tab->wsm);
        const QString expected = joined->wsm->get_code_friendly_ws_name() + QStringLiteral(" >> ") + tab->wsm->get_code_friendly_ws_name();
        QCOMPARE(job.dag_flow, flow ? expected : QString());
        // Without a flow the node is sent the empty text, never none.
        QVERIFY(!job.dag_flow.isNull());
    }

    // The run order is written to the debug log twice, with the worksheets' ids and then with
    // their code names, whenever the export takes the joined worksheets in; Jupyter alone
    // builds no order and logs none.
    void code_export_logs_its_flow_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("logged");
        QTest::newRow("jupyter alone") << "jupyterCheckBox" << false;
        QTest::newRow("python library") << "pythonLibCheckBox" << true;
        QTest::newRow("airflow") << "airflowCheckBox" << true;
    }
    void code_export_logs_its_flow()
    {
        QFETCH(QString, box);
        QFETCH(bool, logged);
        CloudFixture f;
        auto [joined, tab] = joined_export_on_node(f, box);
        testsupport::LogCapture capture(vantrelcore::LogLevel::DEBUG_LEVEL);
        trigger(tab, QStringLiteral("export_code"));
        QVERIFY(QTest::qWaitFor([tab] { return tab->ready() && tab->export_code_thread && testsupport::job_ended(tab->export_code_thread); },
                                20000));
        capture.stop();
        const QStringList flow_lines = capture.lines.filter(QStringLiteral("dependency graph"));
        if (!logged) {
            QCOMPARE(flow_lines, QStringList());
            return;
        }
        QCOMPARE(capture.levels_of(QStringLiteral("dependency graph")), QList<vantrelcore::LogLevel>(2, vantrelcore::LogLevel::DEBUG_LEVEL));
        QCOMPARE(flow_lines,
                 (QStringList{QStringLiteral("Generated dependency graph with uuids: ") + joined->wsm->ws->ws_uuid + QStringLiteral(" >> ")
                                  + tab->wsm->ws->ws_uuid,
                              QStringLiteral("Final dependency graph: ") + joined->wsm->get_code_friendly_ws_name()
                                  + QStringLiteral(" >> ") + tab->wsm->get_code_friendly_ws_name()}));
    }

    // Code generated on several nodes: after the outcome's box, the box that says so.
    // Code spread over several nodes is told after the outcome, whether the export succeeded
    // or failed.
    void code_on_several_nodes_is_reported_after_the_outcome_data()
    {
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("export succeeded") << true << "Code export completed.";
        QTest::newRow("export failed") << false << "Could not export code.";
    }
    void code_on_several_nodes_is_reported_after_the_outcome()
    {
        QFETCH(bool, succeeded);
        QFETCH(QString, outcome);
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.shown.clear();
        vantrel::ExportCodeThread job(nullptr, f.state.get(), {tab->wsm}, {QStringLiteral("PANDAS")}, {QStringLiteral("JUPYTER")},
                                      QStringLiteral("sales"), {.view_exported_code_after_complete = false},
                                      {.success_msg = QStringLiteral("Code export completed."),
                                       .error_msg = QStringLiteral("Could not export code.")});
        job.op_result = succeeded ? vantrelcore::OPResult::ok(QStringLiteral("Code location:\n/home/ubuntu/code/sales"))
                                  : vantrelcore::OPResult::fail(QStringLiteral("Could not export code."), QStringLiteral("worker gone"));
        job.generated_code_on_multiple_nodes = true;
        tab->_on_export_code_finished(&job);
        QCOMPARE(f.shown.size(), 2);
        QVERIFY2(f.shown.at(0).text.contains(outcome), qPrintable(f.shown.at(0).text));
        QCOMPARE(f.shown.at(1).title, QStringLiteral("Error"));
        QCOMPARE(f.shown.at(1).text, QStringLiteral("A system error occurred:\n\nSome of the generated code are not on the same node.\n\n"
                                                    "Please manually copy files to one of the selected cloud nodes."));
        QVERIFY(f.pages.isEmpty());
    }

    // Joins that loop through exported worksheets: the loop error leaves the command, no export
    // starts and the tab stays ready.
    void code_export_of_looping_joins()
    {
        CloudFixture f;
        f.scripted->set_response(vantrelcore::GenerateCodeRequest::KIND, {.op_result = vantrelcore::OPResult::ok()});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->wsm->ws->export_data_step = step(StepType::SAVE);
        tab->wsm->ws->step_list << step(StepType::JOIN, {{StepParam::RIGHT_WS_UUID, tab->wsm->ws->ws_uuid}});
        f.shown.clear();
        when_shown<vantrel::CodeExportDialog>([](vantrel::CodeExportDialog *dialog) {
            for (QCheckBox *check : {dialog->ui->jupyterCheckBox, dialog->ui->pythonLibCheckBox, dialog->ui->airflowCheckBox})
                check->setChecked(check == dialog->ui->pythonLibCheckBox);
            press_ok(dialog);
        });
        try {
            tab->on_export_code();
            QFAIL("no loop error");
        } catch (const vantrelcore::VTLError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Infinite loop detected. Did you join worksheets recursively?"));
            // A system error, as the loop guard reports it, not a refusal of the user's input;
            // the handler of uncaught errors shows it under that name.
            QVERIFY(!dynamic_cast<const vantrelcore::VTLUserError *>(&error));
            QCOMPARE(vantrelcore::Err::type_name(error), QStringLiteral("SystemError"));
        }
        QVERIFY(!tab->export_code_thread);
        QVERIFY(tab->ready());
        QVERIFY(f.shown.isEmpty());
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::GenerateCodeRequest::KIND).isEmpty());
    }

    // What stops an export after the dialog: no worker to generate on, or nothing chosen (no
    // template, or no engine). A cancelled dialog stops it without a word.
    void code_export_refusals_data()
    {
        QTest::addColumn<bool>("on_node");
        QTest::addColumn<bool>("templates");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("launches");
        QTest::addColumn<bool>("node_dropped");  // a worker connection but no node: the upload offer comes last
        QTest::addColumn<bool>("engines");        // the engine boxes are left as the dialog offers them
        QTest::addColumn<bool>("cancel");         // the dialog is cancelled instead of accepted
        QTest::addColumn<int>("answer");          // to the question shown, if any
        QTest::addColumn<bool>("upload_dialog");  // the worker configuration opens on the upload
        const QString no_worker = QStringLiteral("You need a cloud node in ready state for this operation.\n\nWould you like to "
                                                 "launch a new cloud node?");
        const int yes = QMessageBox::Yes;
        QTest::newRow("no worker connection") << false << true << "Cloud node needed" << no_worker << 1 << false << true << false
                                              << yes << false;
        QTest::newRow("no worker connection, answered no")
            << false << true << "Cloud node needed" << no_worker << 0 << false << true << false << int(QMessageBox::No) << false;
        // The worker connection is looked at before the choices: nothing chosen on a worksheet
        // without a worker still asks for a node, and says nothing about the choices.
        QTest::newRow("no worker connection, nothing chosen")
            << false << false << "Cloud node needed" << no_worker << 1 << false << false << false << yes << false;
        QTest::newRow("no template chosen") << true << false << "Error"
                                            << "Please select at least one data platform and one code template to generate code."
                                            << 0 << false << true << false << yes << false;
        QTest::newRow("no engine chosen") << true << true << "Error"
                                          << "Please select at least one data platform and one code template to generate code."
                                          << 0 << false << false << false << yes << false;
        QTest::newRow("dialog cancelled") << true << true << "" << "" << 0 << false << true << true << yes << false;
        // The choices are checked before the node: nothing chosen ends there, with no upload offer.
        QTest::newRow("worker connected, no node, no template chosen")
            << true << false << "Error" << "Please select at least one data platform and one code template to generate code." << 0
            << true << true << false << int(QMessageBox::No) << false;
        QTest::newRow("worker connected, no node") << true << true << "Cloud node required"
                                                   << "This operation requires a Vantrel AI cloud node.\n\nWould you like to "
                                                      "upload your data to a cloud node?"
                                                   << 0 << true << true << false << int(QMessageBox::No) << false;
        // Yes to the upload offer opens the worker configuration on moving the worksheet to a
        // node; the export itself does not start.
        QTest::newRow("worker connected, no node, upload accepted")
            << true << true << "Cloud node required"
            << "This operation requires a Vantrel AI cloud node.\n\nWould you like to upload your data to a cloud node?" << 0
            << true << true << false << yes << true;
    }
    void code_export_refusals()
    {
        QFETCH(bool, on_node);
        QFETCH(bool, templates);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, launches);
        QFETCH(bool, node_dropped);
        QFETCH(bool, engines);
        QFETCH(bool, cancel);
        QFETCH(int, answer);
        QFETCH(bool, upload_dialog);
        CloudFixture f;
        int launched = 0;
        f.state->signals->connect_to_on_create_new_node(f.state.get(), [&launched] { ++launched; });
        const QString csv = f.write_csv(QStringLiteral("sales.csv"), SALES_CSV);
        WSTab *tab = on_node ? f.open_on_node(csv) : f.open_loaded(csv);
        if (node_dropped) {
            QVERIFY(tab->wsm->webs_client);
            tab->node.reset();
        }
        f.answer = QMessageBox::StandardButton(answer);
        f.shown.clear();
        qsizetype boxes_before_dialog = -1;
        when_shown<vantrel::CodeExportDialog>([templates, engines, cancel, &boxes_before_dialog, &f](vantrel::CodeExportDialog *dialog) {
            boxes_before_dialog = f.shown.size();
            for (QCheckBox *box : {dialog->ui->jupyterCheckBox, dialog->ui->pythonLibCheckBox, dialog->ui->airflowCheckBox})
                box->setChecked(templates && box == dialog->ui->jupyterCheckBox);
            const auto &form = *dialog->ui;
            if (!engines)
                for (QCheckBox *box : {form.pandasCheckBox, form.daskCheckBox, form.rapidsCheckBox,
                                       form.rapidsDaskCheckBox, form.sparkCheckBox})
                    box->setChecked(false);
            if (cancel)
                dialog->reject();
            else
                press_ok(dialog);
        });
        std::optional<vantrel::CloudWorkerConfigTask> task;
        if (upload_dialog)
            when_shown<vantrel::CloudWorkerConfigDialog>([&task](vantrel::CloudWorkerConfigDialog *dialog) {
                task = dialog->task;
                dialog->reject();
            });
        trigger(tab, QStringLiteral("export_code"));
        QCOMPARE(task, upload_dialog ? std::optional(vantrel::CloudWorkerConfigTask::UPLOAD_TO_CLOUD) : std::nullopt);
        // Every refusal comes after the dialog was accepted.
        QCOMPARE(boxes_before_dialog, qsizetype(0));
        QCOMPARE(f.shown.size(), title.isEmpty() ? 0 : 1);
        if (!title.isEmpty()) {
            QCOMPARE(f.shown.first().title, title);
            if (title == QLatin1String("Error")) {
                // Shown as the user's error, not as a fault of the program.
                QCOMPARE(f.shown.first().text, QStringLiteral("An error occurred:\n\n") + text);
            } else {
                QCOMPARE(f.shown.first().text, text);
                // Both questions offer Yes and No, Yes first.
                QCOMPARE(f.shown.first().default_button, QMessageBox::Yes);
                QCOMPARE(f.shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
            }
        }
        QCOMPARE(launched, launches);
        QVERIFY(!tab->export_code_thread);
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::GenerateCodeRequest::KIND).isEmpty());
        QVERIFY(tab->ready());
    }

    void dag_flow_examples_data()
    {
        QTest::addColumn<QStringList>("joins");  // "X>Y": X joins Y
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("final_list");
        QTest::newRow("no join") << QStringList{} << "A" << "a";
        QTest::newRow("one join") << QStringList{"A>B"} << "B >> A" << "b a";
        QTest::newRow("two joins") << QStringList{"A>B", "A>C"} << "[B, C] >> A" << "b c a";
        QTest::newRow("chain") << QStringList{"A>B", "B>C"} << "C >> B >> A" << "c b a";
        QTest::newRow("chain in a list") << QStringList{"A>B", "A>C", "B>D"} << "[D >> B, C] >> A" << "d b c a";
        QTest::newRow("list in a chain") << QStringList{"A>B", "B>C", "B>D"} << "[[C, D] >> B] >> A" << "c d b a";
        QTest::newRow("twice") << QStringList{"A>B", "A>B"} << "[B, B] >> A" << "b a";
    }
    void dag_flow_examples()
    {
        QFETCH(QStringList, joins);
        QFETCH(QString, flow);
        QFETCH(QString, final_list);
        QList<WsmPtr> managers;
        for (const QString &id : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}) {
            auto wsm = std::make_shared<vantrelcore::WorksheetManager>();
            wsm->ws->ws_uuid = id;
            wsm->ws->name = id.toLower();
            wsm->ws->export_data_step = step(StepType::SAVE);
            managers << wsm;
        }
        for (const QString &join : joins) {
            const QString left = join.section(QLatin1Char('>'), 0, 0);
            const QString right = join.section(QLatin1Char('>'), 1, 1);
            for (const WsmPtr &wsm : std::as_const(managers))
                if (wsm->ws->ws_uuid == left)
                    wsm->ws->step_list << step(StepType::JOIN, {{StepParam::RIGHT_WS_UUID, right}});
        }
        // A JOIN without the joined worksheet's id is ignored.
        managers.first()->ws->step_list << step(StepType::JOIN);
        const QString with_ids = WSTab::_generate_dag_flow(managers, QStringLiteral("A"));
        QCOMPARE(with_ids, flow);
        const auto [list, final_flow] = WSTab::_get_final_dag_flow_details(managers, with_ids);
        QStringList names;
        for (const WsmPtr &wsm : list)
            names << wsm->get_code_friendly_ws_name();
        QCOMPARE(names.join(QLatin1Char(' ')), final_list);
        QCOMPARE(final_flow, flow.toLower());
    }

    void dag_flow_leaves_out_and_stops_data()
    {
        QTest::addColumn<bool>("b_exports");
        QTest::addColumn<bool>("cycle");
        QTest::addColumn<QString>("flow");  // empty: the loop error
        QTest::newRow("joined without export step") << false << false << "A";
        QTest::newRow("cycle of exported worksheets") << true << true << "";
        QTest::newRow("cycle through one without export") << false << true << "A";
    }
    void dag_flow_leaves_out_and_stops()
    {
        QFETCH(bool, b_exports);
        QFETCH(bool, cycle);
        QFETCH(QString, flow);
        auto a = std::make_shared<vantrelcore::WorksheetManager>();
        auto b = std::make_shared<vantrelcore::WorksheetManager>();
        a->ws->ws_uuid = QStringLiteral("A");
        b->ws->ws_uuid = QStringLiteral("B");
        a->ws->export_data_step = step(StepType::SAVE);
        if (b_exports)
            b->ws->export_data_step = step(StepType::SAVE);
        a->ws->step_list << step(StepType::JOIN, {{StepParam::RIGHT_WS_UUID, QStringLiteral("B")}});
        if (cycle)
            b->ws->step_list << step(StepType::JOIN, {{StepParam::RIGHT_WS_UUID, QStringLiteral("A")}});
        if (flow.isEmpty())
            QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, WSTab::_generate_dag_flow({a, b}, QStringLiteral("A")));
        else
            QCOMPARE(WSTab::_generate_dag_flow({a, b}, QStringLiteral("A")), flow);
        // An empty flow: no worksheet and the empty text.
        QCOMPARE(WSTab::_get_final_dag_flow_details({a, b}, QString()).first.size(), 0);
        QCOMPARE(WSTab::_get_final_dag_flow_details({a, b}, QString()).second, QString());
    }

    // Joins that add nothing, and the one that never ends: the exported worksheet's own flow
    // stands without an export step of its own.
    void dag_flow_odd_joins_data()
    {
        QTest::addColumn<QString>("joined");  // the id A's JOIN step names; empty: no id
        QTest::addColumn<bool>("a_exports");
        QTest::addColumn<QString>("flow");    // empty: the loop error
        QTest::newRow("join naming no worksheet") << "" << false << "A";
        QTest::newRow("worksheet not open") << "Z" << false << "A";
        QTest::newRow("joined with itself, no export step") << "A" << false << "A";
        QTest::newRow("joined with itself, exported") << "A" << true << "";
    }
    void dag_flow_odd_joins()
    {
        QFETCH(QString, joined);
        QFETCH(bool, a_exports);
        QFETCH(QString, flow);
        auto a = std::make_shared<vantrelcore::WorksheetManager>();
        a->ws->ws_uuid = QStringLiteral("A");
        if (a_exports)
            a->ws->export_data_step = step(StepType::SAVE);
        vantrelcore::StepParamDict params;
        if (!joined.isEmpty())
            params.insert(StepParam::RIGHT_WS_UUID, joined);
        a->ws->step_list << step(StepType::JOIN, params);
        if (!flow.isEmpty()) {
            QCOMPARE(WSTab::_generate_dag_flow({a}, QStringLiteral("A")), flow);
            return;
        }
        try {
            WSTab::_generate_dag_flow({a}, QStringLiteral("A"));
            QFAIL("no loop error");
        } catch (const vantrelcore::VTLError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Infinite loop detected. Did you join worksheets recursively?"));
            QCOMPARE(vantrelcore::Err::type_name(error), QStringLiteral("SystemError"));
        }
    }

    // An id of the flow that no open worksheet has stays in the text and adds nothing to the list.
    void dag_flow_keeps_unknown_ids()
    {
        auto a = std::make_shared<vantrelcore::WorksheetManager>();
        a->ws->ws_uuid = QStringLiteral("A");
        const auto [list, final_flow] = WSTab::_get_final_dag_flow_details({a}, QStringLiteral("Z >> A"));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first(), a);
        QCOMPARE(final_flow, QStringLiteral("Z >> ") + a->get_code_friendly_ws_name());
        // Two open worksheets with the same id (the same file opened twice) are both listed.
        auto twin = std::make_shared<vantrelcore::WorksheetManager>();
        twin->ws->ws_uuid = QStringLiteral("A");
        const auto [both, twin_flow] = WSTab::_get_final_dag_flow_details({a, twin}, QStringLiteral("A"));
        QCOMPARE(both, (QList<WsmPtr>{a, twin}));
        QCOMPARE(twin_flow, a->get_code_friendly_ws_name());
    }

    // Joins nested 500 deep are followed; one level more is taken for a loop, before the
    // worksheet of that level is looked for (also when it is not open).
    void dag_flow_depth_limit_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("last_open");  // the worksheet joined deepest is open
        QTest::newRow("500 deep") << 500 << true;
        QTest::newRow("501 deep") << 501 << true;
        QTest::newRow("501 deep, the last one not open") << 501 << false;
    }
    void dag_flow_depth_limit()
    {
        QFETCH(int, depth);
        QFETCH(bool, last_open);
        QList<WsmPtr> managers;
        QStringList order;
        for (int i = 0; i <= (last_open ? depth : depth - 1); ++i) {
            auto wsm = std::make_shared<vantrelcore::WorksheetManager>();
            wsm->ws->ws_uuid = QStringLiteral("W%1").arg(i);
            wsm->ws->export_data_step = step(StepType::SAVE);
            if (i < depth)
                wsm->ws->step_list << step(StepType::JOIN, {{StepParam::RIGHT_WS_UUID, QStringLiteral("W%1").arg(i + 1)}});
            managers << wsm;
            order.prepend(wsm->ws->ws_uuid);
        }
        if (depth > 500) {
            QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, WSTab::_generate_dag_flow(managers, QStringLiteral("W0")));
            return;
        }
        QCOMPARE(WSTab::_generate_dag_flow(managers, QStringLiteral("W0")), order.join(QStringLiteral(" >> ")));
    }

    // The wait asks Airflow until it knows the pipeline, then the pipeline's page opens; after
    // the tab is gone, the end only says so.
    void airflow_wait_opens_the_pipeline_page()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QHttpServer airflow;
        int asked = 0;
        airflow.route(QStringLiteral("/api/v1/dags/<arg>"), [&asked](const QString &) {
            ++asked;
            return QHttpServerResponse(asked < 2 ? QHttpServerResponder::StatusCode::NotFound : QHttpServerResponder::StatusCode::Ok);
        });
        const quint16 port = airflow.listen(QHostAddress::LocalHost);
        QVERIFY(port > 0);
        // The tunnel to the node's Airflow: here the fake answers on its port.
        tab->airflow_address_resolver = [port](const vantrel::CloudNodePtr &) -> std::optional<QString> {
            return QStringLiteral("http://127.0.0.1:%1/").arg(port);
        };
        QVERIFY(tab->ready());
        tab->_open_airflow(QStringLiteral("sales_flow"));
        QVERIFY(tab->is_airflow_dag_active);
        // The wait runs beside the tab: the worksheet stays usable meanwhile.
        QVERIFY(tab->ready());
        QVERIFY(QTest::qWaitFor([&f] { return !f.pages.isEmpty(); }, 20000));
        QCOMPARE(asked, 2);
        QVERIFY(tab->ready());
        QCOMPARE(f.pages, QStringList{QStringLiteral("airflow http://127.0.0.1:{port}/dags/sales_flow/graph node-1 Airflow")});
        QCOMPARE(f.tips, QStringList{QStringLiteral("Airflow UI on node-1")});

        // A wait that ends after its worksheet was closed opens nothing and says why.
        asked = 0;
        f.pages.clear();
        tab->_open_airflow(QStringLiteral("sales_flow"));
        f.shown.clear();
        tab->delete_();
        QVERIFY(QTest::qWaitFor([tab] { return !tab->clean_up_thread || testsupport::job_ended(tab->clean_up_thread); }, 5000));
        f.tabs.removeAll(tab);
        delete tab->tab_widget;
        delete tab;
        QVERIFY(QTest::qWaitFor([&f] { return !f.shown.isEmpty(); }, 20000));
        QVERIFY(f.pages.isEmpty());
        QVERIFY2(f.shown.last().text.endsWith(QStringLiteral("Cannot locate the worksheet related to Airflow DAG.\n\nHave you "
                                                             "closed the worksheet?")),
                 qPrintable(f.shown.last().text));
        // Closing the worksheet did not stop the wait: it went on asking until Airflow knew the
        // pipeline (a 404 first, then the answer), while the tab's other jobs were stopped.
        QCOMPARE(asked, 2);
    }

    // After an Airflow export the pipeline page opened is that of the export name the user typed
    // (asterisks removed), not of the worksheet's own name.
    void airflow_export_opens_the_pipeline_of_its_export_name()
    {
        CloudFixture f;
        f.scripted->set_response(vantrelcore::GenerateCodeRequest::KIND,
                                 {.op_result = vantrelcore::OPResult::ok(),
                                  .fields = {{QStringLiteral("generated_file_paths"), QStringList{"/home/ubuntu/flow/dag.py"}}}});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QHttpServer airflow;
        QStringList asked;
        airflow.route(QStringLiteral("/api/v1/dags/<arg>"), [&asked](const QString &dag_id) {
            asked << dag_id;
            return QHttpServerResponse(QHttpServerResponder::StatusCode::Ok);
        });
        const quint16 port = airflow.listen(QHostAddress::LocalHost);
        QVERIFY(port > 0);
        tab->airflow_address_resolver = [port](const vantrel::CloudNodePtr &) -> std::optional<QString> {
            return QStringLiteral("http://127.0.0.1:%1/").arg(port);
        };
        f.shown.clear();
        when_shown<vantrel::CodeExportDialog>([](vantrel::CodeExportDialog *dialog) {
            for (QCheckBox *box : {dialog->ui->jupyterCheckBox, dialog->ui->pythonLibCheckBox, dialog->ui->airflowCheckBox})
                box->setChecked(box == dialog->ui->airflowCheckBox);
            dialog->ui->view_exported_code_check->setChecked(true);
            dialog->ui->export_name_edit->setText(QStringLiteral("*daily*_flow"));
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("export_code"));
        QVERIFY(QTest::qWaitFor([&f] { return !f.pages.filter(QStringLiteral("airflow ")).isEmpty(); }, 20000));
        QCOMPARE(f.pages.filter(QStringLiteral("airflow ")),
                 QStringList{QStringLiteral("airflow http://127.0.0.1:{port}/dags/daily_flow/graph node-1 Airflow")});
        QCOMPARE(asked, QStringList{QStringLiteral("daily_flow")});
        QCOMPARE(f.pages.filter(QStringLiteral("jupyter_lab ")),
                 QStringList{QStringLiteral("jupyter_lab http://127.0.0.1:{port}/doc/tree/flow/dag.py node-1 notebook")});
    }

    // A wait that ends after its worksheet lost its node (the tab still open) opens no page and
    // says why.
    void airflow_wait_ends_after_the_node_went()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QHttpServer airflow;
        airflow.route(QStringLiteral("/api/v1/dags/<arg>"),
                      [](const QString &) { return QHttpServerResponse(QHttpServerResponder::StatusCode::Ok); });
        const quint16 port = airflow.listen(QHostAddress::LocalHost);
        QVERIFY(port > 0);
        tab->airflow_address_resolver = [port](const vantrel::CloudNodePtr &) -> std::optional<QString> {
            return QStringLiteral("http://127.0.0.1:%1/").arg(port);
        };
        f.shown.clear();
        tab->_open_airflow(QStringLiteral("sales_flow"));
        // The end is handled on this thread, so the node is gone before it can run.
        tab->wsm->node.reset();
        QVERIFY(QTest::qWaitFor([&f] { return !f.shown.isEmpty(); }, 20000));
        QVERIFY(f.pages.isEmpty());
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.last().text.endsWith(QStringLiteral("Cannot locate the worksheet related to Airflow DAG.\n\nHave you "
                                                             "closed the worksheet?")),
                 qPrintable(f.shown.last().text));
    }

    // Closing a worksheet stops the jobs it holds, but its wait for an Airflow pipeline goes on
    // to its own end, which then says that the worksheet is gone.
    void closing_the_worksheet_leaves_its_airflow_wait_running()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QAction *reload = tab->_find_action(QStringLiteral("refresh_from_cloud"))->popup_action;
        QVERIFY(reload->isVisible());
        // The wait holds in its address look-up until the test lets it go, so it is surely
        // still running when the tab closes.
        QSemaphore entered;
        QSemaphore let_go;
        tab->airflow_address_resolver = [&entered, &let_go](const vantrel::CloudNodePtr &) -> std::optional<QString> {
            entered.release();
            let_go.acquire();
            return std::nullopt;
        };
        f.shown.clear();
        tab->_open_airflow(QStringLiteral("sales_flow"));
        const QPointer<vantrel::IsAirflowDagActiveThread> wait = tab->is_airflow_dag_active;
        QVERIFY(wait);
        const auto finish_wait = qScopeGuard([&let_go, &wait] {
            let_go.release();
            if (wait)
                wait->wait(20000);
        });
        QVERIFY(entered.tryAcquire(1, 20000));

        f.tabs.removeAll(tab);
        tab->delete_();
        // The tab's own closing, which stops its jobs, runs once the clean-up has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!reload->isVisible(), 20000);
        QVERIFY(wait && wait->isRunning());
        QVERIFY(!wait->isInterruptionRequested());
        QVERIFY(f.shown.isEmpty());

        let_go.release();
        QVERIFY(QTest::qWaitFor([&f] { return !f.shown.isEmpty(); }, 20000));
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.last().text.endsWith(QStringLiteral("Cannot locate the worksheet related to Airflow DAG.\n\nHave you "
                                                             "closed the worksheet?")),
                 qPrintable(f.shown.last().text));
        QVERIFY(f.pages.isEmpty());
        delete tab->tab_widget;
        delete tab;
    }

    // The pipeline page opens however the wait ended: Airflow may still be loading the new file
    // when the wait gives up, and the page then shows what Airflow has.
    void airflow_page_opens_whatever_the_wait_found_data()
    {
        QTest::addColumn<bool>("tunnel");  // the node's Airflow can be reached
        QTest::addColumn<int>("asked");    // requests Airflow got
        QTest::newRow("an answer other than 404") << true << 1;
        QTest::newRow("no tunnel to Airflow") << false << 0;
    }
    void airflow_page_opens_whatever_the_wait_found()
    {
        QFETCH(bool, tunnel);
        QFETCH(int, asked);
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QHttpServer airflow;
        int requests = 0;
        airflow.route(QStringLiteral("/api/v1/dags/<arg>"), [&requests](const QString &) {
            ++requests;
            return QHttpServerResponse(QHttpServerResponder::StatusCode::InternalServerError);
        });
        const quint16 port = airflow.listen(QHostAddress::LocalHost);
        QVERIFY(port > 0);
        tab->airflow_address_resolver = [port, tunnel](const vantrel::CloudNodePtr &) -> std::optional<QString> {
            if (!tunnel)
                return std::nullopt;
            return QStringLiteral("http://127.0.0.1:%1/").arg(port);
        };
        f.shown.clear();
        tab->_open_airflow(QStringLiteral("sales_flow"));
        // The wait is let go once its end has been handled.
        const QPointer<vantrel::IsAirflowDagActiveThread> wait = tab->is_airflow_dag_active;
        QVERIFY(wait);
        QVERIFY(QTest::qWaitFor([&wait] { return !wait; }, 20000));
        QCOMPARE(f.pages, QStringList{QStringLiteral("airflow http://127.0.0.1:{port}/dags/sales_flow/graph node-1 Airflow")});
        QCOMPARE(f.shown.size(), 0);
        QCOMPARE(requests, asked);
    }

    // A pipeline id that would lead the page into another path of the Airflow server opens no
    // page when the wait ends, and shows no box either; a plain id opens its graph page.
    void airflow_page_for_a_path_like_pipeline_id_data()
    {
        QTest::addColumn<QString>("dag_id");
        QTest::addColumn<QString>("page");  // empty: none opened
        QTest::newRow("separator") << "flows/daily" << "";
        QTest::newRow("parent folder") << ".." << "";
        QTest::newRow("plain id") << "daily.flow" << "airflow http://127.0.0.1:{port}/dags/daily.flow/graph node-1 Airflow";
    }
    void airflow_page_for_a_path_like_pipeline_id()
    {
        QFETCH(QString, dag_id);
        QFETCH(QString, page);
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        // No tunnel: the wait ends at once, and its end decides alone what opens.
        tab->airflow_address_resolver = [](const vantrel::CloudNodePtr &) -> std::optional<QString> { return std::nullopt; };
        f.shown.clear();
        tab->_open_airflow(dag_id);
        const QPointer<vantrel::IsAirflowDagActiveThread> wait = tab->is_airflow_dag_active;
        QVERIFY(wait);
        QVERIFY(QTest::qWaitFor([&wait] { return !wait; }, 20000));
        QCOMPARE(f.pages, page.isEmpty() ? QStringList() : QStringList{page});
        QCOMPARE(f.shown.size(), 0);
    }

    // Without a replacement, the wait asks the node for its Airflow service and reaches it on the
    // loopback host at the local end of the node's tunnel, at Airflow's root.
    void airflow_wait_goes_through_the_nodes_tunnel()
    {
        CloudFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QHttpServer airflow;
        QStringList asked;
        airflow.route(QStringLiteral("/api/v1/dags/<arg>"), [&asked](const QString &dag, const QHttpServerRequest &request) {
            asked << dag + QLatin1Char(' ') + request.url().host();
            return QHttpServerResponse(QHttpServerResponder::StatusCode::Ok);
        });
        const quint16 port = airflow.listen(QHostAddress::LocalHost);
        QVERIFY(port > 0);
        // The node runs Airflow on its port 8080, forwarded here to the fake's port.
        const int remote_port = 8080;
        f.scripted->set_response(vantrelcore::StartKnownServiceRequest::KIND,
                                 {.op_result = vantrelcore::OPResult::ok(),
                                  .fields = {{vantrelcore::START_KNOWN_SERVICE_PORT, remote_port}}});
        f.state->tcp_tunnel_manager->add_tcp_tunnel({tab->wsm->node->uuid, remote_port, port, [] {}});
        QVERIFY(!tab->airflow_address_resolver);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->ready());
        tab->_open_airflow(QStringLiteral("sales_flow"));
        // The wait runs beside the worksheet: the tab stays free for other commands.
        QVERIFY(tab->ready());
        QVERIFY(QTest::qWaitFor([&f] { return !f.pages.isEmpty(); }, 20000));
        QCOMPARE(asked, QStringList{QStringLiteral("sales_flow 127.0.0.1")});
        const auto requests = f.scripted->requests_of_kind(vantrelcore::StartKnownServiceRequest::KIND);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().fields.value(QStringLiteral("svc_name")).toString(), QStringLiteral("airflow"));
        QCOMPARE(f.pages, QStringList{QStringLiteral("airflow http://127.0.0.1:{port}/dags/sales_flow/graph node-1 Airflow")});
    }
};

QTEST_MAIN(TestWSTabCloud)
#include "tst_ws_tab_cloud.moc"
