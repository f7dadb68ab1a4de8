// The worksheet's model builds against the scripted node provider: one build followed poll by
// poll through every way it can end, the result dialog's next steps, the row counts the build
// refuses and the addresses of a model's folder in Jupyter.
#include "ws_tab_driving.h"
#include "support/log_capture.h"

#include "eventhub/signal_registry.h"
#include "modeldialogs/build_model_dialog.h"
#include "modeldialogs/model_result_dialog.h"
#include "modeldialogs/model_status_dialog.h"
#include "commonwidgets/vtl_status_bar.h"
#include "sheetchrome/ws_tab_ui.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"
#include "vantrelcore/conf/core_conf.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSemaphore>
#include <atomic>
#include <QStatusBar>

using vantrel::WSTab;
using vantrelcore::ModelConfig;
using vantrelcore::NodeResponse;
using vantrelcore::OPResult;

namespace {

// One answer of the node to a model request.
struct Answer {
    enum Kind { PROGRESS, WEBS_FAILURE, FAILURE, NODE_GONE } kind = PROGRESS;
    int percent = 0;
    QString summary{};
    QString state = vantrelcore::CoreDef::MODEL_STATE_RUNNING;
    std::optional<double> score{};
    // The node waits for the test before it gives this answer.
    bool hold = false;
    QString errors{};
    QString excel_errors{};
    std::optional<double> excel_score{};
    // Only the Excel model has an MLflow run.
    bool excel_run_only = false;
    // The node does not name the model's folder.
    bool no_model_dir = false;
    // The name of the model's folder on the node.
    QString short_model_name = QStringLiteral("city_prediction");
};

Answer webs_failure() { return {.kind = Answer::WEBS_FAILURE}; }

// The node's model requests answered from a list; each answer adds a line to the build log.
struct ModelScript {
    QMutex mutex;
    QList<Answer> answers;
    int next = 0;
    QSemaphore gate;
    std::shared_ptr<vantrelcore::CloudNode> node;

    NodeResponse answer(const vantrelcore::NodeRequest &request)
    {
        Answer a;
        {
            QMutexLocker lock(&mutex);
            if (next >= answers.size())
                return {.op_result = OPResult::fail(QStringLiteral("The script has no answer left"))};
            a = answers.at(next++);
        }
        if (a.hold)
            gate.tryAcquire(1, 20000);
        if (a.kind == Answer::WEBS_FAILURE)
            return {.op_result = OPResult::fail(QStringLiteral("socket closed"), QStringLiteral("by peer"),
                                                vantrelcore::OPResultErrorCode::CONNECTION)};
        if (a.kind == Answer::FAILURE)
            return {.op_result = OPResult::fail(QStringLiteral("The worksheet holds no data"))};
        if (a.kind == Answer::NODE_GONE)
            node->ready = false;  // seen by the next poll
        const auto sent = vantrelcore::CreateModelRequest::from_request(request);
        ModelConfig config = sent.model_config;
        config.percent_complete = a.percent;
        config.summary = a.summary;
        config.state = a.state;
        config.score = a.score;
        config.short_model_name = a.short_model_name;
        config.version_name = QStringLiteral("v1");
        config.model_dir = a.no_model_dir ? QString() : QStringLiteral("/home/ubuntu/models/city_prediction/v1");
        config.log_exp_id = QStringLiteral("7");
        config.log_exp_full_final_run_id = a.excel_run_only ? QString() : QStringLiteral("run-1");
        config.log_exp_excel_final_run_id = QStringLiteral("run-xl");
        config.errors = a.errors;
        config.excel_errors = a.excel_errors;
        config.excel_score = a.excel_score;
        NodeResponse response{.op_result = OPResult::ok()};
        vantrelcore::CreateModelResponse{config, QStringLiteral("log %1\n").arg(next), sent.last_reported_log_byte + 10}.write_to(response);
        return response;
    }
};

struct ModelFixture : NodeFixture {
    ModelFixture()
    {
        activate_cloud();
        node->instance_id = QStringLiteral("i-1");
        state->cloud_manager->node_list = {node};
        script.node = node;
        scripted->set_handler(vantrelcore::CreateModelRequest::KIND,
                              [this](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
                                  return script.answer(request);
                              });
        state->signals->connect_to_on_open_ext_svc_web_page(
            state.get(), [this](const QString &svc, const QString &url, const vantrel::CloudNodePtr &, const QString &tab_name,
                                const QString &tip) {
                pages << svc + QLatin1Char(' ') + url + QLatin1Char(' ') + tab_name;
                page_tips << tip;
            });
        QObject::connect(state->statusbar, &QStatusBar::messageChanged, state->statusbar,
                         [this](const QString &msg) { status_messages << msg; });
        tab = open_on_node(write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->model_poll_wait_msec = 0;
    }

    // The user asks for a model of "city" and confirms the build dialog.
    void start_build()
    {
        // A notice still shown from the last build would not be shown anew.
        state->statusbar->clearMessage();
        when_shown<vantrel::BuildModelDialog>([](vantrel::BuildModelDialog *dialog) {
            set_combo(dialog->ui.target_combo, QStringLiteral("city"));
            dialog->ui.model_name_edit->clear();  // the name then comes from the target
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("model"));
    }

    bool wait_build_end()
    {
        return QTest::qWaitFor(
            [this] {
                return tab->ready() && !tab->building_model && !tab->model_build_starting
                       && !(tab->create_and_check_model_thread && tab->create_and_check_model_thread->isRunning());
            },
            20000);
    }

    // Once a build has ended, the tab is as it was before it.
    void verify_idle_after_end()
    {
        QVERIFY(tab->ready());
        QVERIFY(!tab->building_model);
        QVERIFY(!tab->model_build_start_time);
        QVERIFY(!tab->ui->progress_bar->isVisible());
        QVERIFY(tab->_find_action(QStringLiteral("model"))->popup_action->isEnabled());
    }

    ModelScript script;
    WSTab *tab = nullptr;
    QStringList pages;
    QStringList page_tips;
    QStringList status_messages;
};

const QString NOTICE = QStringLiteral("Building AI model: \tPlease click model button to view the details");

}  // namespace

class TestWSTabModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One worksheet, several builds: each ends in its own way and leaves the tab ready.
    void builds_are_followed_to_every_end()
    {
        ModelFixture f;
        QCOMPARE(f.tab->_get_current_model_build_status(),
                 std::make_pair(QStringLiteral("Build model thread not active"), QStringLiteral("No logs read yet")));

        // Started at 0 %: the bar shows 3 % and the opening text.
        // Six web-socket failures, an answer, then five more: the failures of one build add up,
        // answered polls between them or not.
        f.script.answers = {Answer{.percent = 0}};
        for (int i = 0; i < 6; ++i)
            f.script.answers << webs_failure();
        f.script.answers[1].hold = true;
        f.script.answers << Answer{.percent = 40, .summary = QStringLiteral("10:00 - Reading data\n10:01 - Training lr")};
        for (int i = 0; i < 5; ++i)
            f.script.answers << webs_failure();
        f.script.answers[8].hold = true;
        f.start_build();
        QVERIFY(QTest::qWaitFor([&] { return f.tab->building_model; }, 20000));
        QCOMPARE(f.tab->ui->progress_bar->value(), 3);
        QCOMPARE(f.tab->ui->progress_bar->format(), QStringLiteral("Starting to build AI model"));
        QVERIFY(f.tab->ui->progress_bar->isVisible());
        QVERIFY(!f.tab->ready());
        QVERIFY(f.tab->_find_action(QStringLiteral("model"))->popup_action->isEnabled());
        QCOMPARE(f.tab->wsm->ws->build_model_step->step_type, vantrelcore::StepType::NODE_MODEL_BUILD);
        QCOMPARE(f.tab->wsm->ws->build_model_step->step_params.value(vantrelcore::StepParam::MODEL_CONF).toMap()
                     .value(QStringLiteral("model_name")).toString(),
                 QStringLiteral("city prediction"));

        // The notice is given once per build: with the bar cleared, the polls that follow the
        // first leave it empty.
        QCOMPARE(f.status_messages.count(NOTICE), 1);
        f.state->statusbar->clearMessage();

        // Six web-socket failures pass; the answer after them goes on with the build.
        f.script.gate.release();
        QVERIFY(QTest::qWaitFor([&] { return f.tab->ui->progress_bar->value() == 40; }, 20000));
        QCOMPARE(f.status_messages.count(NOTICE), 1);
        QCOMPARE(f.tab->ui->progress_bar->format(), QStringLiteral("Training lr"));
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(f.tab->_get_current_model_build_status().first, QStringLiteral("10:00 - Reading data\n10:01 - Training lr"));
        QCOMPARE(f.tab->_get_current_model_build_status().second, QStringLiteral("log 1\nlog 8\n"));

        // The eleventh failure of the build ends it: the box with the failure as details, the
        // same line logged as an error; the four since the answer were warnings only, the tenth
        // failure of the build included.
        const QString webs_line = QStringLiteral("Web socket connection error: socket closed\nby peer");
        QList<vantrelcore::LogLevel> webs_levels;
        {
            testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
            vantrelcore::log_manager_glbl.get_logger().set_listener(
                [&webs_levels, webs_line](vantrelcore::LogLevel level, const QString &text) {
                    if (text == webs_line)
                        webs_levels << level;
                });
            f.script.gate.release();
            QVERIFY(f.wait_build_end());
        }
        QCOMPARE(webs_levels, QList<vantrelcore::LogLevel>(4, vantrelcore::LogLevel::WARNING)
                                  << vantrelcore::LogLevel::ERROR_LEVEL);
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Connection error"));
        QCOMPARE(f.shown.first().text, QStringLiteral("A system error occurred:\n\nToo many web socket connection errors occurred. "
                                                      "Please make sure cloud node is healthy, reset/reboot if necessary and try again."));
        QCOMPARE(f.shown.first().details, QStringLiteral("socket closed\nby peer"));
        QCOMPARE(f.status_messages.count(NOTICE), 1);
        f.verify_idle_after_end();
        // Every poll asked for the log after what had arrived.
        const auto requests = f.scripted->requests_of_kind(vantrelcore::CreateModelRequest::KIND);
        QCOMPARE(requests.size(), 13);
        QVERIFY(!requests.first().fields.value(QStringLiteral("status_check")).toBool());
        QVERIFY(requests.last().fields.value(QStringLiteral("status_check")).toBool());
        QCOMPARE(requests.last().fields.value(QStringLiteral("last_reported_log_byte")).toLongLong(), 20);

        // The node goes away during the next build.
        f.shown.clear();
        f.script.answers << Answer{.kind = Answer::NODE_GONE, .percent = 5};
        QList<vantrelcore::LogLevel> gone_levels;
        {
            testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
            vantrelcore::log_manager_glbl.get_logger().set_listener([&gone_levels](vantrelcore::LogLevel level, const QString &text) {
                if (text == QLatin1String("No need to continue to check the model status."))
                    gone_levels << level;
            });
            f.start_build();
            QVERIFY(f.wait_build_end());
        }
        QCOMPARE(gone_levels, QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::INFO});
        QCOMPARE(f.shown.size(), 1);
        QVERIFY(f.shown.first().text.contains(QStringLiteral("no longer available")));
        f.verify_idle_after_end();
        QCOMPARE(f.status_messages.count(NOTICE), 2);  // once per build
        f.node->ready = true;

        // Completed without any score or error.
        f.shown.clear();
        f.script.answers << Answer{.percent = 10}
                         << Answer{.percent = 100, .state = vantrelcore::CoreDef::MODEL_STATE_COMPLETED};
        testsupport::LogCapture unexplained(vantrelcore::LogLevel::ERROR_LEVEL);
        f.start_build();
        QVERIFY(f.wait_build_end());
        unexplained.stop();
        QCOMPARE(unexplained.lines, QStringList{QStringLiteral("AI model build failed with no explanation..")});
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Model error"));
        QVERIFY(f.shown.first().text.contains(
            QStringLiteral("AI Model build failed. Please try again later. \nIf the problem persists, restart the app and cloud node.")));
        f.verify_idle_after_end();

        // The node refuses the build.
        f.shown.clear();
        f.script.answers << Answer{.kind = Answer::FAILURE};
        f.start_build();
        QVERIFY(f.wait_build_end());
        QCOMPARE(f.shown.size(), 1);
        QVERIFY(f.shown.first().text.contains(QStringLiteral("Could not build model")));
        f.verify_idle_after_end();
        const QStringList activity = [&] {
            QStringList texts;
            for (const auto &entry : f.tab->wsm->activity_log_list())
                texts << entry.text;
            return texts;
        }();
        QCOMPARE(activity.count(QStringLiteral("Creating model")), 4);
        QCOMPARE(activity.count(QStringLiteral("Completed creating model")), 1);
    }

    // Each start records its own build with the worksheet and holds its own job: a second build
    // replaces what the first left.
    void a_second_start_replaces_the_first()
    {
        ModelFixture f;
        f.script.answers = {Answer{.kind = Answer::FAILURE}, Answer{.kind = Answer::FAILURE}};
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        QList<QPointer<vantrel::CreateAndCheckModelThread>> jobs;
        QStringList recorded;
        for (const QString &target : {QStringLiteral("city"), QStringLiteral("qty")}) {
            when_shown<vantrel::BuildModelDialog>([target](vantrel::BuildModelDialog *dialog) {
                set_combo(dialog->ui.target_combo, target);
                dialog->ui.model_name_edit->clear();
                press_ok(dialog);
            });
            trigger(f.tab, QStringLiteral("model"));
            jobs << f.tab->create_and_check_model_thread;
            QVERIFY(f.wait_build_end());
            QVERIFY(f.tab->wsm->ws->build_model_step);
            recorded << f.tab->wsm->ws->build_model_step->step_params.value(vantrelcore::StepParam::MODEL_CONF).toMap()
                            .value(QStringLiteral("model_name")).toString();
        }
        QCOMPARE(recorded, (QStringList{QStringLiteral("city prediction"), QStringLiteral("qty prediction")}));
        QVERIFY(jobs.last());
        QVERIFY(jobs.first() != jobs.last());
        QCOMPARE(f.tab->create_and_check_model_thread, jobs.last());
    }

    // The result dialog is told how long the build took, from its start to its completion.
    void result_dialog_shows_the_build_duration()
    {
        ModelFixture f;
        f.script.answers = {Answer{.percent = 10},
                            Answer{.percent = 100, .state = vantrelcore::CoreDef::MODEL_STATE_COMPLETED, .score = 0.9, .hold = true}};
        const auto releasing = qScopeGuard([&f] { f.script.gate.release(); });
        std::optional<qint64> seconds;
        QString summary;
        when_shown<vantrel::ModelResultDialog>([&](vantrel::ModelResultDialog *dialog) {
            seconds = dialog->total_seconds;
            summary = dialog->ui.model_summary_label->text();
            dialog->reject();
        });
        f.start_build();
        QVERIFY(QTest::qWaitFor([&] { return f.tab->building_model; }, 20000));
        QVERIFY(f.tab->model_build_start_time);
        // As if the build had been started two minutes and five seconds ago.
        f.tab->model_build_start_time = QDateTime::currentDateTime().addSecs(-125);
        f.script.gate.release();
        QVERIFY(f.wait_build_end());
        QTRY_VERIFY(seconds.has_value());
        QVERIFY2(*seconds >= 125 && *seconds < 180, qPrintable(QString::number(*seconds)));
        QVERIFY2(summary.startsWith(QStringLiteral("city prediction model build is completed in 2 minutes")), qPrintable(summary));
        f.verify_idle_after_end();
    }

    // A summary whose last line holds no message (it ends in a line break, or in " - ") leaves
    // the progress bar with the opening text rather than with no text at all.
    void progress_text_never_empty_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::newRow("ends in a line break") << QStringLiteral("10:00 - Reading data\n");
        QTest::newRow("ends in the separator") << QStringLiteral("10:00 - Reading data\n10:01 - ");
    }
    void progress_text_never_empty()
    {
        QFETCH(QString, summary);
        ModelFixture f;
        f.script.answers = {Answer{.percent = 20, .summary = summary}, Answer{.kind = Answer::FAILURE, .hold = true}};
        const auto releasing = qScopeGuard([&f] { f.script.gate.release(); });
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        f.start_build();
        QVERIFY(QTest::qWaitFor([&] { return f.tab->building_model; }, 20000));
        QCOMPARE(f.tab->ui->progress_bar->value(), 20);
        QCOMPARE(f.tab->ui->progress_bar->format(), QStringLiteral("Starting to build AI model"));
        f.script.gate.release();
        QVERIFY(f.wait_build_end());
    }

    // A build that fails is reported while the tab is still busy with it; only after the box
    // does the tab become usable again, with the build over.
    void failed_builds_report_before_the_tab_is_free_data()
    {
        QTest::addColumn<bool>("connection");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused by the node") << false << "Could not build model";
        QTest::newRow("connection lost") << true << "Too many web socket connection errors occurred.";
    }
    void failed_builds_report_before_the_tab_is_free()
    {
        QFETCH(bool, connection);
        QFETCH(QString, text);
        ModelFixture f;
        // Eleven web-socket failures in a row pass the limit of ten.
        f.script.answers = connection ? QList<Answer>(11, webs_failure()) : QList<Answer>{Answer{.kind = Answer::FAILURE}};
        QStringList texts;
        QList<bool> ready_when_shown;
        vantrel::MsgBox::set_test_handler([&](QMessageBox &box) {
            texts << box.text();
            ready_when_shown << f.tab->ready();
            return QMessageBox::Ok;
        });
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        f.start_build();
        QVERIFY(f.wait_build_end());
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(text), qPrintable(texts.first()));
        QCOMPARE(ready_when_shown, QList<bool>{false});
        f.verify_idle_after_end();
    }

    // The notice of a build's start goes when the build ends, however it ends; Abort says what
    // it does.
    void the_build_notice_goes_with_the_build()
    {
        ModelFixture f;
        f.script.answers = {Answer{.percent = 10}, Answer{.percent = 100, .state = vantrelcore::CoreDef::MODEL_STATE_COMPLETED}};
        f.start_build();
        QVERIFY(f.wait_build_end());
        QCOMPARE(f.status_messages.count(NOTICE), 1);
        QVERIFY(f.state->statusbar->currentMessage() != NOTICE);

        f.shown.clear();
        f.script.answers << Answer{.percent = 10, .hold = true};
        f.start_build();
        QVERIFY(QTest::qWaitFor([&] { return f.tab->model_build_starting || f.tab->building_model; }, 20000));
        when_shown<vantrel::ModelStatusDialog>([](vantrel::ModelStatusDialog *dialog) {
            QTest::mouseClick(dialog->ui.abort_button, Qt::LeftButton);
        });
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        trigger(f.tab, QStringLiteral("model"));
        log.stop();
        QCOMPARE(log.lines.filter(QStringLiteral("Aborting model build")).size(), 1);
        QCOMPARE(log.levels_of(QStringLiteral("Aborting model build")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QVERIFY2(f.status_messages.join('|').contains(QStringLiteral("Aborting the model build")),
                 qPrintable(f.status_messages.join('|')));
        // The worksheet is reloaded on its node, which ends the build with its worker: the same
        // node and the worksheet's own sampling settings.
        QVERIFY(f.tab->reconfigure_worksheet_thread);
        QCOMPARE(f.tab->reconfigure_worksheet_thread->node, f.node);
        QVERIFY(f.tab->sampling_settings());
        QVERIFY(f.tab->reconfigure_worksheet_thread->sampling_settings == *f.tab->sampling_settings());
        f.script.gate.release();
        QVERIFY(f.wait_build_end());
    }

    // The model's folder in Jupyter: the notebook by default, the build log in the lab view;
    // both pages carry the same tab name and tool tip.
    void model_folder_pages_share_name_and_tip()
    {
        ModelFixture f;
        f.script.answers = {Answer{.percent = 10}, Answer{.percent = 20, .hold = true},
                            Answer{.percent = 100, .state = vantrelcore::CoreDef::MODEL_STATE_COMPLETED}};
        f.start_build();
        QVERIFY(QTest::qWaitFor([&] { return f.tab->building_model; }, 20000));
        f.pages.clear();
        f.page_tips.clear();
        f.tab->_open_model_dir_in_jupyter();
        f.tab->_open_model_dir_in_jupyter(false);
        QCOMPARE(f.pages, (QStringList{
                              "jupyter_lab http://127.0.0.1:{port}/doc/tree/models/city_prediction/v1/model.ipynb node-1 notebook",
                              "jupyter_lab http://127.0.0.1:{port}/lab/tree/models/city_prediction/v1/build.log node-1 notebook"}));
        QCOMPARE(f.page_tips, (QStringList{"Jupyter notebook on Cloud Node node-1", "Jupyter notebook on Cloud Node node-1"}));
        // The notebook is the core engine's notebook of a model version; the log its build log.
        QVERIFY(f.pages.first().contains(QLatin1Char('/') + vantrelcore::CoreDef::MODEL_NOTEBOOK_NAME + QLatin1Char(' ')));
        QVERIFY(f.pages.last().contains(QLatin1Char('/') + vantrelcore::CoreDef::MODEL_LOG_FILE + QLatin1Char(' ')));
        f.script.gate.release();
        QVERIFY(f.wait_build_end());
    }

    // A model folder named so that no address can hold it: neither the notebook nor the build
    // log is opened, and the refusal is logged as a warning.
    void unusable_model_folder_opens_no_page()
    {
        ModelFixture f;
        f.script.answers = {Answer{.percent = 10, .short_model_name = QStringLiteral("..")},
                            Answer{.percent = 20, .hold = true, .short_model_name = QStringLiteral("..")},
                            Answer{.percent = 100, .state = vantrelcore::CoreDef::MODEL_STATE_COMPLETED}};
        f.start_build();
        QVERIFY(QTest::qWaitFor([&] { return f.tab->building_model; }, 20000));
        QCOMPARE(f.tab->create_and_check_model_thread->model_config_copy().short_model_name, QStringLiteral(".."));
        f.pages.clear();
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.tab->_open_model_dir_in_jupyter();
        f.tab->_open_model_dir_in_jupyter(false);
        log.stop();
        QCOMPARE(f.pages, QStringList());
        const QString refusal = QStringLiteral("Not opened: the model's folder names are not usable in an address");
        QCOMPARE(log.levels_of(refusal), (QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::WARNING, vantrelcore::LogLevel::WARNING}));
        f.script.gate.release();
        QVERIFY(f.wait_build_end());
    }

    // The status dialog during a build: closing its window does nothing; "Show all logs in
    // notebook" opens the build log and aborts nothing (Abort: the_build_notice_goes_with_the_build).
    void status_dialog_outcomes_data()
    {
        QTest::addColumn<QString>("outcome");  // "close" or "logs"
        QTest::addColumn<bool>("log_page");
        QTest::addColumn<bool>("aborted");
        QTest::newRow("window closed") << "close" << false << false;
        QTest::newRow("show logs") << "logs" << true << false;
    }
    void status_dialog_outcomes()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, log_page);
        QFETCH(bool, aborted);
        ModelFixture f;
        f.script.answers = {Answer{.percent = 10}, Answer{.percent = 20, .hold = true},
                            Answer{.percent = 100, .state = vantrelcore::CoreDef::MODEL_STATE_COMPLETED}};
        f.start_build();
        QVERIFY(QTest::qWaitFor([&] { return f.tab->building_model; }, 20000));
        f.pages.clear();
        QWidget *dialog_parent = nullptr;
        when_shown<vantrel::ModelStatusDialog>([outcome, &dialog_parent](vantrel::ModelStatusDialog *dialog) {
            dialog_parent = dialog->parentWidget();
            if (outcome == QLatin1String("close"))
                dialog->close();
            else if (outcome == QLatin1String("logs"))
                QTest::mouseClick(dialog->ui.open_log_folder_button, Qt::LeftButton);
            else
                QTest::mouseClick(dialog->ui.abort_button, Qt::LeftButton);
        });
        trigger(f.tab, QStringLiteral("model"));
        // The progress dialog stands over the main window.
        QCOMPARE(dialog_parent, static_cast<QWidget *>(f.tab->mainframe()));
        QCOMPARE(f.pages, log_page ? QStringList{"jupyter_lab http://127.0.0.1:{port}/lab/tree/models/city_prediction/v1/build.log "
                                                 "node-1 notebook"}
                                   : QStringList{});
        QCOMPARE(bool(f.tab->reconfigure_worksheet_thread), aborted);
        QCOMPARE(f.status_messages.join('|').contains(QStringLiteral("Aborting the model build")), aborted);
        if (!aborted)
            QVERIFY(f.tab->building_model);
        f.script.gate.release();
        QVERIFY(f.wait_build_end());
    }

    // A status dialog that is saving its log when the build completes stays open; one that is
    // not saving is closed by the build's end.
    void status_dialog_saving_its_log_outlives_the_build_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::newRow("saving its log") << true;
        QTest::newRow("not saving") << false;
    }
    void status_dialog_saving_its_log_outlives_the_build()
    {
        QFETCH(bool, saving);
        ModelFixture f;
        f.script.answers = {Answer{.percent = 10}, Answer{.percent = 50, .hold = true},
                            Answer{.percent = 100, .state = vantrelcore::CoreDef::MODEL_STATE_COMPLETED}};
        f.start_build();
        QVERIFY(QTest::qWaitFor([&] { return f.tab->building_model; }, 20000));
        std::optional<bool> open_after_end;
        std::optional<bool> kept_after_end;
        when_shown<vantrel::ModelStatusDialog>([&](vantrel::ModelStatusDialog *dialog) {
            dialog->saving_logs = saving;
            f.script.gate.release();
            QVERIFY(f.wait_build_end());
            open_after_end = dialog->isVisible();
            // The tab still holds the dialog that stays open, and lets go of one it closed.
            kept_after_end = f.tab->model_build_status_prepdialogs.data() == dialog;
            dialog->saving_logs = false;
            if (dialog->isVisible())
                dialog->reject();
        });
        trigger(f.tab, QStringLiteral("model"));
        QCOMPARE(open_after_end, std::optional<bool>(saving));
        QCOMPARE(kept_after_end, std::optional<bool>(saving));
        f.verify_idle_after_end();
    }

    // Abort pressed in a status dialog that outlived its build (it was saving its log when the
    // build ended): there is no build left to abort, so the worksheet is not rebuilt and
    // nothing is said.
    void abort_after_the_build_has_ended()
    {
        ModelFixture f;
        f.script.answers = {Answer{.percent = 10}, Answer{.percent = 50, .hold = true},
                            Answer{.percent = 100, .state = vantrelcore::CoreDef::MODEL_STATE_COMPLETED, .score = 0.9}};
        f.start_build();
        QVERIFY(QTest::qWaitFor([&] { return f.tab->building_model; }, 20000));
        int result_dialogs = 0;
        when_shown<vantrel::ModelResultDialog>([&result_dialogs](vantrel::ModelResultDialog *dialog) {
            ++result_dialogs;
            dialog->reject();
        });
        std::optional<bool> open_after_end;
        when_shown<vantrel::ModelStatusDialog>([&](vantrel::ModelStatusDialog *dialog) {
            dialog->saving_logs = true;
            f.script.gate.release();
            QVERIFY(f.wait_build_end());
            open_after_end = dialog->isVisible();
            dialog->saving_logs = false;
            QTest::mouseClick(dialog->ui.abort_button, Qt::LeftButton);
        });
        f.status_messages.clear();
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        trigger(f.tab, QStringLiteral("model"));
        log.stop();
        QCOMPARE(open_after_end, std::optional<bool>(true));
        QCOMPARE(result_dialogs, 1);
        QVERIFY(log.lines.filter(QStringLiteral("Aborting model build")).isEmpty());
        QVERIFY2(!f.status_messages.join('|').contains(QStringLiteral("Aborting")), qPrintable(f.status_messages.join('|')));
        QVERIFY(!f.tab->reconfigure_worksheet_thread);
        f.verify_idle_after_end();
    }

    // The low-memory question before the build dialog: when it is asked and what No does.
    void start_refusals_data()
    {
        QTest::addColumn<qint64>("free_mem");  // negative: not reported
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("box");      // the one box shown; empty: none
        QTest::addColumn<bool>("started");  // the build dialog opened and the build began
        const QString low = QStringLiteral("This cloud node has less than 4GB available RAM\n\nDepending on your data structure, "
                                           "model building might require more memory\n\nWould you like to continue building the model?");
        const int yes = QMessageBox::Yes;
        QTest::newRow("memory not reported") << qint64(-1) << yes << "" << true;
        QTest::newRow("memory zero") << qint64(0) << yes << "" << true;
        QTest::newRow("memory at the threshold") << qint64(4294967296) << yes << "" << true;
        QTest::newRow("memory below, continued") << qint64(4294967295) << yes << low << true;
        QTest::newRow("memory below, declined") << qint64(4294967295) << int(QMessageBox::No) << low << false;
        QTest::newRow("memory below, box closed") << qint64(4294967295) << int(QMessageBox::Close) << low << false;
    }
    void start_refusals()
    {
        QFETCH(qint64, free_mem);
        QFETCH(int, answer);
        QFETCH(QString, box);
        QFETCH(bool, started);
        ModelFixture f;
        // The load's own statistics refresh must not overwrite the figure set here.
        QVERIFY(QTest::qWaitFor([&f] { return !f.tab->refresh_memory_stat_thread; }, 20000));
        f.node->free_mem_bytes = free_mem < 0 ? std::nullopt : std::optional<int64_t>(free_mem);
        f.answer = QMessageBox::StandardButton(answer);
        f.shown.clear();
        bool opened = false;
        if (started)
            when_shown<vantrel::BuildModelDialog>([&opened](vantrel::BuildModelDialog *d) {
                opened = true;
                set_combo(d->ui.target_combo, QStringLiteral("city"));
                press_ok(d);
            });
        // A started build is refused by the node at once: only the start matters here.
        if (started)
            f.script.answers << Answer{.kind = Answer::FAILURE};
        trigger(f.tab, QStringLiteral("model"));
        QCOMPARE(opened, started);
        QCOMPARE(bool(f.tab->create_and_check_model_thread), started);
        if (started) {
            QVERIFY(f.wait_build_end());
        } else {
            QVERIFY(f.tab->ready());
            QVERIFY(!f.tab->wsm->ws->build_model_step);
        }
        QStringList texts;
        for (const ShownBox &shown : std::as_const(f.shown))
            if (shown.title == QStringLiteral("Low memory")) {
                texts << shown.text;
                QCOMPARE(shown.buttons, QMessageBox::Yes | QMessageBox::No);
                QCOMPARE(shown.default_button, QMessageBox::No);
            }
        if (box.isEmpty())
            QVERIFY2(texts.isEmpty(), qPrintable(texts.join(QLatin1Char('|'))));
        else
            QVERIFY2(texts.size() == 1 && texts.first().contains(box), qPrintable(texts.join(QLatin1Char('|'))));
    }

    // While the node has not yet answered the start, the command shows the build's status.
    void command_during_start_shows_status()
    {
        ModelFixture f;
        f.script.answers = {Answer{.kind = Answer::FAILURE, .hold = true}};
        // Before any build the status dialog has nothing to tell but that.
        QCOMPARE(f.tab->_get_current_model_build_status(),
                 std::make_pair(QStringLiteral("Build model thread not active"), QStringLiteral("No logs read yet")));
        const qsizetype messages_before = f.status_messages.size();
        const qsizetype entries_before = f.tab->wsm->activity_log_list().size();
        f.start_build();
        // The activity trail says a model is being created as soon as the job runs, before the
        // node has answered.
        const auto entries = f.tab->wsm->activity_log_list();
        QCOMPARE(entries.size(), entries_before + 1);
        QCOMPARE(entries.last().activity_text(), QStringLiteral("Creating model"));
        QVERIFY(entries.last().is_sys_log());
        QCOMPARE(entries.last().activity_state(), vantrelcore::ActivityState::SUCCESS);
        QVERIFY(f.tab->model_build_starting);
        QVERIFY(!f.tab->building_model);
        QVERIFY(f.tab->model_build_start_time);
        QVERIFY(!f.tab->ready());
        QVERIFY(f.tab->_find_action(QStringLiteral("model"))->popup_action->isEnabled());
        // The build is kept as the worksheet's model-build step only: it joins no step list, so
        // a rerun or a reload of the steps never starts a second build.
        QVERIFY(f.tab->wsm->ws->build_model_step);
        QCOMPARE(f.tab->wsm->ws->build_model_step->step_type, vantrelcore::StepType::NODE_MODEL_BUILD);
        QCOMPARE(steps_after_load(f.tab), 0);
        // The start leaves the progress bar hidden and says nothing in the status bar: both wait
        // for the node's first answer.
        QVERIFY(f.tab->ui->progress_bar->isHidden());
        QStringList said = f.status_messages.mid(messages_before);
        said.removeAll(QString());
        QCOMPARE(said, QStringList());
        // Before the node's first answer: the summary of the configuration sent, no log yet.
        QVERIFY(f.tab->create_and_check_model_thread);
        QCOMPARE(f.tab->_get_current_model_build_status(),
                 std::make_pair(f.tab->create_and_check_model_thread->model_config.summary, QString()));
        bool status_shown = false;
        when_shown<vantrel::ModelStatusDialog>([&](vantrel::ModelStatusDialog *dialog) {
            status_shown = true;
            dialog->reject();
        });
        trigger(f.tab, QStringLiteral("model"));
        QVERIFY(status_shown);
        f.script.gate.release();
        QVERIFY(f.wait_build_end());
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::CreateModelRequest::KIND).size(), 1);
        f.verify_idle_after_end();
    }

    // A completed build with a score: the result dialog, then its ticked next steps in order
    // (the registration job is under way before the pages are asked for); the registration's
    // outcome is reported on its own and the pages open whatever it is.
    void completed_build_offers_next_steps_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::newRow("registered") << true;
        QTest::newRow("registration refused") << false;
    }
    void completed_build_offers_next_steps()
    {
        QFETCH(bool, registered);
        ModelFixture f;
        f.script.answers = {Answer{.percent = 10},
                            Answer{.percent = 100, .state = vantrelcore::CoreDef::MODEL_STATE_COMPLETED, .score = 0.9}};
        f.scripted->set_response(vantrelcore::RegisterModelRequest::KIND,
                                 {.op_result = registered ? OPResult::ok(QStringLiteral("version 1"))
                                                          : OPResult::fail(QStringLiteral("name taken"))});
        // The Excel model's download is refused by the node: its report names the node path.
        f.scripted->set_handler(vantrelcore::DownloadFilesRequest::KIND,
                                [](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    return NodeResponse{.op_result = OPResult::fail(QStringLiteral("no such file"))};
                                });
        // Which jobs were under way when each page was asked for: registration, download.
        QList<std::pair<bool, bool>> jobs_at_page;
        // Whether the registration job was made before the download job: both are children of
        // the window, kept in the order they were made.
        QList<bool> registration_first_at_page;
        f.state->signals->connect_to_on_open_ext_svc_web_page(
            f.state.get(), [&](const QString &, const QString &, const vantrel::CloudNodePtr &, const QString &, const QString &) {
                jobs_at_page << std::make_pair(bool(f.tab->register_model_thread), bool(f.tab->download_files_thread));
                QObject *registration = f.tab->register_model_thread.data();
                QObject *download = f.tab->download_files_thread.data();
                registration_first_at_page << (registration && download && registration->parent() == download->parent()
                                               && registration->parent()->children().indexOf(registration)
                                                      < download->parent()->children().indexOf(download));
            });
        bool result_shown = false;
        const QString workbook = f.dir.filePath(QStringLiteral("model.xlsx"));
        f.start_build();
        when_shown<vantrel::ModelResultDialog>([&](vantrel::ModelResultDialog *dialog) {
            result_shown = true;
            dialog->ui.mlflow_register_model_check->setChecked(true);
            dialog->ui.download_xl_check->setChecked(true);
            dialog->ui.xl_path_edit->setText(workbook);
            dialog->ui.mlflow_check->setChecked(true);
            dialog->ui.jupyter_check->setChecked(true);
            press_ok(dialog);
        });
        QVERIFY(QTest::qWaitFor([&] { return result_shown && f.tab->ready(); }, 20000));
        f.verify_idle_after_end();
        QVERIFY(QTest::qWaitFor([&] { return !f.scripted->requests_of_kind(vantrelcore::RegisterModelRequest::KIND).isEmpty(); }, 20000));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::RegisterModelRequest::KIND).first().fields.value(QStringLiteral("model_dir")).toString(),
                 QStringLiteral("/home/ubuntu/models/city_prediction/v1"));
        QCOMPARE(f.pages, QStringList({QStringLiteral("mlflow http://127.0.0.1:{port}/#/experiments/7/runs/run-1 node-1 MLflow"),
                                       QStringLiteral("jupyter_lab http://127.0.0.1:{port}/doc/tree/models/city_prediction/v1/"
                                                      "model.ipynb node-1 notebook")}));
        QCOMPARE(f.page_tips.first(), QStringLiteral("MLflow UI on Cloud Node node-1"));
        QCOMPARE(jobs_at_page, (QList<std::pair<bool, bool>>{{true, true}, {true, true}}));
        QCOMPARE(registration_first_at_page, (QList<bool>{true, true}));
        // The download asked the node for the workbook in the model's folder.
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::DownloadFilesRequest::KIND).size(), 1);
        const auto download = vantrelcore::DownloadFilesRequest::from_request(
            {vantrelcore::DownloadFilesRequest::KIND, f.scripted->requests_of_kind(vantrelcore::DownloadFilesRequest::KIND).first().fields});
        QCOMPARE(download.node_path_list,
                 QStringList{QStringLiteral("/home/ubuntu/models/city_prediction/v1/") + vantrelcore::CoreDef::XL_MODEL_FILE_NAME});
        const QString download_failed = QStringLiteral("Could not download Excel model /home/ubuntu/models/city_prediction/v1/")
                                        + vantrelcore::CoreDef::XL_MODEL_FILE_NAME + QStringLiteral(" from Cloud Node");
        QTRY_COMPARE(f.shown.size(), registered ? 1 : 2);
        QStringList reports;
        for (const ShownBox &box : std::as_const(f.shown)) {
            QCOMPARE(box.title, QStringLiteral("Error"));
            reports << box.text + QLatin1Char('|') + box.details;
        }
        QCOMPARE(reports.filter(download_failed).size(), 1);
        QVERIFY(!QFileInfo::exists(workbook));
        if (registered) {
            QTRY_VERIFY(f.status_messages.contains(
                QStringLiteral("Successfully registered model city prediction to MLflow - version 1")));
        } else {
            const QStringList refused = reports.filter(QStringLiteral("Could not register model city prediction to MLflow"));
            QCOMPARE(refused.size(), 1);
            QVERIFY2(refused.first().contains(QStringLiteral("name taken")), qPrintable(refused.first()));
        }
    }

    // A second registration while the first is still under way takes the first one's place in
    // the tab, but the first is not stopped: both reach the node and both are reported.
    void earlier_registration_is_replaced_not_stopped()
    {
        ModelFixture f;
        const Answer completed{.percent = 100, .state = vantrelcore::CoreDef::MODEL_STATE_COMPLETED, .score = 0.9};
        f.script.answers = {Answer{.percent = 10}, completed, Answer{.percent = 10}, completed};
        QSemaphore first_registration;
        const auto releasing = qScopeGuard([&first_registration] { first_registration.release(); });
        std::atomic<int> registrations{0};
        f.scripted->set_handler(vantrelcore::RegisterModelRequest::KIND,
                                [&](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    const int number = registrations.fetch_add(1) + 1;
                                    if (number == 1)
                                        first_registration.tryAcquire(1, 20000);
                                    return NodeResponse{.op_result = OPResult::ok(QStringLiteral("version %1").arg(number))};
                                });
        const auto register_only = [](vantrel::ModelResultDialog *dialog) {
            for (QCheckBox *box : {dialog->ui.download_xl_check, dialog->ui.mlflow_check, dialog->ui.jupyter_check})
                box->setChecked(false);
            dialog->ui.mlflow_register_model_check->setChecked(true);
            press_ok(dialog);
        };
        when_shown<vantrel::ModelResultDialog>(register_only);
        f.start_build();
        QVERIFY(QTest::qWaitFor([&] { return registrations.load() == 1; }, 20000));
        QVERIFY(f.wait_build_end());
        QPointer<vantrel::RegisterModelThread> first = f.tab->register_model_thread;
        QVERIFY(first && first->isRunning());

        when_shown<vantrel::ModelResultDialog>(register_only);
        f.start_build();
        QVERIFY(QTest::qWaitFor([&] { return registrations.load() == 2; }, 20000));
        QVERIFY(f.wait_build_end());
        QVERIFY(f.tab->register_model_thread != first);
        QVERIFY(first && first->isRunning() && !first->isInterruptionRequested());
        QTRY_VERIFY(f.status_messages.contains(QStringLiteral("Successfully registered model city prediction to MLflow - version 2")));

        first_registration.release();
        QTRY_VERIFY(f.status_messages.contains(QStringLiteral("Successfully registered model city prediction to MLflow - version 1")));
        QVERIFY(f.shown.isEmpty());
    }

    // A node that does not name the model's folder: the workbook is looked for in the node's
    // home, models folder, model and version; the local test node's home is its own folder on
    // this computer, in debug mode or not.
    void excel_model_folder_built_from_the_names_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("debug");
        QTest::newRow("cloud node") << false << false;
        QTest::newRow("cloud node in debug mode") << false << true;
        QTest::newRow("local test node") << true << false;
        QTest::newRow("local test node in debug mode") << true << true;
    }
    void excel_model_folder_built_from_the_names()
    {
        QFETCH(bool, local);
        QFETCH(bool, debug);
        ModelFixture f;
        if (local)
            f.node->instance_id = vantrelcore::LocalTestCloudNode::INSTANCE_ID;
        const bool debug_before = vantrelcore::CoreDef::DEBUG;
        vantrelcore::CoreDef::DEBUG = debug;
        const auto restore = qScopeGuard([debug_before] { vantrelcore::CoreDef::DEBUG = debug_before; });
        f.script.answers = {Answer{.percent = 10},
                            Answer{.percent = 100, .state = vantrelcore::CoreDef::MODEL_STATE_COMPLETED, .score = 0.9,
                                   .no_model_dir = true}};
        f.scripted->set_handler(vantrelcore::DownloadFilesRequest::KIND,
                                [](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    return NodeResponse{.op_result = OPResult::fail(QStringLiteral("no such file"))};
                                });
        bool result_shown = false;
        f.start_build();
        when_shown<vantrel::ModelResultDialog>([&](vantrel::ModelResultDialog *dialog) {
            result_shown = true;
            for (QCheckBox *box : {dialog->ui.mlflow_register_model_check, dialog->ui.mlflow_check, dialog->ui.jupyter_check})
                box->setChecked(false);
            dialog->ui.download_xl_check->setChecked(true);
            dialog->ui.xl_path_edit->setText(f.dir.filePath(QStringLiteral("model.xlsx")));
            press_ok(dialog);
        });
        QVERIFY(QTest::qWaitFor([&] { return result_shown && f.tab->ready(); }, 20000));
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::DownloadFilesRequest::KIND).size(), 1);
        const auto download = vantrelcore::DownloadFilesRequest::from_request(
            {vantrelcore::DownloadFilesRequest::KIND, f.scripted->requests_of_kind(vantrelcore::DownloadFilesRequest::KIND).first().fields});
        const QString home = local ? vantrelcore::LocalTestCloudNode::node_home() : vantrelcore::CoreDef::NODE_HOME_PATH;
        QVERIFY(vantrelcore::LocalTestCloudNode::node_home() != vantrelcore::CoreDef::NODE_HOME_PATH);
        const QString folder = home + QLatin1Char('/') + vantrelcore::CoreDef::MODELS_DIR + QStringLiteral("/city_prediction/v1");
        QCOMPARE(download.node_path_list, QStringList{folder + QLatin1Char('/') + vantrelcore::CoreDef::XL_MODEL_FILE_NAME});
        QCOMPARE(download.node_path_to_cut, folder);
        // The one workbook, fetched whatever copy may already lie in the download folder.
        QVERIFY(!download.recursive);
        QVERIFY(!download.skip_unmodified_files);
        QTRY_COMPARE(f.shown.size(), 1);
    }

    // How a completed build ends: the error report, the result dialog, its next steps.
    void completed_build_ends_data()
    {
        QTest::addColumn<QString>("errors");
        QTest::addColumn<QString>("excel_errors");
        QTest::addColumn<bool>("scored");       // the full model has a score
        QTest::addColumn<bool>("excel_scored");
        QTest::addColumn<bool>("excel_run_only");
        QTest::addColumn<bool>("accept");       // the result dialog's answer
        QTest::addColumn<QString>("details");   // of the one "Model error" box; empty: none
        QTest::addColumn<bool>("result_shown");
        QTest::addColumn<QStringList>("pages");
        const QStringList none;
        QTest::newRow("excel failed, full model scored")
            << "" << "no workbook" << true << false << false << false << "\n\nExcel Model build error:\nno workbook" << true << none;
        QTest::newRow("errors and no score")
            << "bad target" << "" << false << false << false << true << "Model build error:\nbad target" << false << none;
        // Both models failed: one box, the full model's errors first, the Excel model's after them.
        QTest::newRow("both models failed")
            << "bad target" << "no workbook" << false << false << false << true
            << "Model build error:\nbad target\n\nExcel Model build error:\nno workbook" << false << none;
        QTest::newRow("result cancelled") << "" << "" << true << false << false << false << "" << true << none;
        QTest::newRow("only the excel model has a run")
            << "" << "" << false << true << true << true << "" << true
            << QStringList{"mlflow http://127.0.0.1:{port}/#/experiments/7/runs/run-xl node-1 MLflow"};
    }
    void completed_build_ends()
    {
        QFETCH(QString, errors);
        QFETCH(QString, excel_errors);
        QFETCH(bool, scored);
        QFETCH(bool, excel_scored);
        QFETCH(bool, excel_run_only);
        QFETCH(bool, accept);
        QFETCH(QString, details);
        QFETCH(bool, result_shown);
        QFETCH(QStringList, pages);
        ModelFixture f;
        f.script.answers = {Answer{.percent = 10},
                            Answer{.percent = 100,
                                   .state = vantrelcore::CoreDef::MODEL_STATE_COMPLETED,
                                   .score = scored ? std::optional<double>(0.9) : std::nullopt,
                                   .errors = errors,
                                   .excel_errors = excel_errors,
                                   .excel_score = excel_scored ? std::optional<double>(0.8) : std::nullopt,
                                   .excel_run_only = excel_run_only}};
        bool shown = false;
        qsizetype boxes_before_result = -1;
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        if (result_shown)
            when_shown<vantrel::ModelResultDialog>([&](vantrel::ModelResultDialog *dialog) {
                shown = true;
                boxes_before_result = f.shown.size();
                if (accept) {
                    for (QCheckBox *box : {dialog->ui.mlflow_register_model_check, dialog->ui.download_xl_check,
                                           dialog->ui.jupyter_check})
                        box->setChecked(false);
                    dialog->ui.mlflow_check->setChecked(true);
                    press_ok(dialog);
                } else {
                    // Every next step ticked, then cancelled: none of them may start.
                    for (QCheckBox *box : {dialog->ui.mlflow_register_model_check, dialog->ui.download_xl_check,
                                           dialog->ui.mlflow_check, dialog->ui.jupyter_check})
                        box->setChecked(true);
                    dialog->ui.xl_path_edit->setText(f.dir.filePath(QStringLiteral("model.xlsx")));
                    dialog->reject();
                }
            });
        f.start_build();
        QVERIFY(f.wait_build_end());
        QTRY_COMPARE(shown, result_shown);
        f.verify_idle_after_end();
        // No registration or download job was made: a job is held until its end has been
        // handled, and one that has ended has asked the node (checked below).
        QVERIFY(!f.tab->register_model_thread);
        QVERIFY(!f.tab->download_files_thread);
        QStringList model_errors;
        for (const ShownBox &box : std::as_const(f.shown))
            if (box.title == QStringLiteral("Model error"))
                model_errors << box.details;
        log.stop();
        QCOMPARE(log.lines.filter(QStringLiteral("AI Model build failed.\n")),
                 details.isEmpty() ? QStringList() : QStringList{QStringLiteral("AI Model build failed.\n") + details});
        if (details.isEmpty()) {
            QCOMPARE(model_errors, QStringList());
        } else {
            QCOMPARE(model_errors, QStringList{details});
            QVERIFY(f.shown.first().text.contains(QStringLiteral("AI Model build failed.. Please click details button to learn more.")));
            if (result_shown)
                QCOMPARE(boxes_before_result, 1);  // the errors first, then the result
        }
        QCOMPARE(f.pages, pages);
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::RegisterModelRequest::KIND).isEmpty());
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::DownloadFilesRequest::KIND).isEmpty());
    }

    // What the build options become: the configuration sent to the node and the one recorded
    // with the worksheet, the same but for the MLflow password, which only the request carries.
    void build_options_become_the_configuration_data()
    {
        QTest::addColumn<bool>("filled");  // every optional field filled and both options on
        QTest::newRow("fields left empty, options off") << false;
        QTest::newRow("fields filled, options on") << true;
    }
    void build_options_become_the_configuration()
    {
        QFETCH(bool, filled);
        ModelFixture f;
        const QString conn_before = vantrelcore::core_conf_glbl.mlflow.db_conn_str;
        const QString artifacts_before = vantrelcore::core_conf_glbl.mlflow.artifacts_uri;
        const auto restore = qScopeGuard([&] {
            vantrelcore::core_conf_glbl.mlflow.db_conn_str = conn_before;
            vantrelcore::core_conf_glbl.mlflow.artifacts_uri = artifacts_before;
        });
        vantrelcore::core_conf_glbl.mlflow.db_conn_str = QStringLiteral("postgresql://ml:s3cret@db.example:5432/mlflow");
        vantrelcore::core_conf_glbl.mlflow.artifacts_uri = QStringLiteral("s3://models/artifacts");
        f.script.answers << Answer{.kind = Answer::FAILURE};
        when_shown<vantrel::BuildModelDialog>([filled](vantrel::BuildModelDialog *dialog) {
            set_combo(dialog->ui.target_combo, QStringLiteral("city"));
            dialog->ui.model_name_edit->clear();
            dialog->ui.model_desc_text_edit->setPlainText(filled ? QStringLiteral("by region") : QString());
            dialog->ui.limit_models_edit->setText(filled ? QStringLiteral("lr") : QString());
            dialog->ui.fairness_features_edit->setText(filled ? QStringLiteral("price") : QString());
            dialog->ui.build_excel_check->setChecked(filled);
            // Not read while the Excel model is off.
            dialog->ui.excel_rows_edit->setText(filled ? QStringLiteral("20") : QStringLiteral("x"));
            dialog->ui.log_exp_check->setChecked(filled);
            // Not read while logging is off; empty while on: the model's name.
            dialog->ui.log_exp_name_edit->setText(filled ? QString() : QStringLiteral("unused"));
            press_ok(dialog);
        });
        trigger(f.tab, QStringLiteral("model"));
        QVERIFY(f.wait_build_end());
        QVERIFY(f.tab->wsm->ws->build_model_step);
        const ModelConfig sent = ModelConfig::from_dict(
            f.tab->wsm->ws->build_model_step->step_params.value(vantrelcore::StepParam::MODEL_CONF).toMap());
        const auto creates = f.scripted->requests_of_kind(vantrelcore::CreateModelRequest::KIND);
        QCOMPARE(creates.size(), 1);
        const auto create = vantrelcore::CreateModelRequest::from_request({creates.first().kind, creates.first().fields});
        QVERIFY(!create.status_check);
        QCOMPARE(create.model_config.log_db_conn_str,
                 filled ? std::optional<QString>(QStringLiteral("postgresql://ml:s3cret@db.example:5432/mlflow")) : std::nullopt);
        ModelConfig as_recorded = create.model_config;
        as_recorded.log_db_conn_str = sent.log_db_conn_str;
        QVERIFY(as_recorded == sent);
        QCOMPARE(sent.target, QStringLiteral("city"));
        QCOMPARE(sent.model_name, QStringLiteral("city prediction"));
        QCOMPARE(sent.node_name, std::optional<QString>(QStringLiteral("node-1")));
        QCOMPARE(sent.node_instance_id, std::optional<QString>(QStringLiteral("i-1")));
        const auto text_or_none = [filled](const char *text) {
            return filled ? std::optional<QString>(QString::fromLatin1(text)) : std::nullopt;
        };
        QCOMPARE(sent.model_desc, text_or_none("by region"));
        QCOMPARE(sent.limit_to_models, text_or_none("lr"));
        QCOMPARE(sent.sensitive_features, filled ? QStringLiteral("price") : QString());
        QCOMPARE(sent.build_for_excel, filled);
        QCOMPARE(sent.excel_rows_to_export, filled ? std::optional<qint64>(20) : std::nullopt);
        QCOMPARE(sent.log_experiments, filled);
        QCOMPARE(sent.log_exp_name, text_or_none("city prediction"));
        QCOMPARE(sent.log_db_conn_str, text_or_none("postgresql://ml@db.example:5432/mlflow"));
        QCOMPARE(sent.log_artifacts_url, text_or_none("s3://models/artifacts"));
    }

    // OK with the placeholder target: the user's error, nothing created, the tab as it was.
    void build_without_a_target_is_refused()
    {
        ModelFixture f;
        f.shown.clear();
        when_shown<vantrel::BuildModelDialog>([](vantrel::BuildModelDialog *dialog) {
            set_combo(dialog->ui.target_combo, QStringLiteral("Please select"));
            dialog->done(QDialog::Accepted);
        });
        trigger(f.tab, QStringLiteral("model"));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().text, QStringLiteral("An error occurred:\n\nPlease select target column."));
        QVERIFY(!f.tab->create_and_check_model_thread);
        QVERIFY(!f.tab->wsm->ws->build_model_step);
        QVERIFY(f.tab->ready());
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::CreateModelRequest::KIND).isEmpty());
    }

    // Cancel in the build dialog, with a target already chosen: nothing said, nothing created.
    void cancelled_build_dialog_starts_nothing()
    {
        ModelFixture f;
        f.shown.clear();
        bool cancelled = false;
        when_shown<vantrel::BuildModelDialog>([&cancelled](vantrel::BuildModelDialog *dialog) {
            set_combo(dialog->ui.target_combo, QStringLiteral("city"));
            for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
                if (QPushButton *cancel = box->button(QDialogButtonBox::Cancel)) {
                    QTest::mouseClick(cancel, Qt::LeftButton);
                    cancelled = true;
                }
            if (!cancelled)
                dialog->reject();
        });
        trigger(f.tab, QStringLiteral("model"));
        QVERIFY(cancelled);
        QCOMPARE(f.shown.size(), 0);
        QVERIFY(!f.tab->create_and_check_model_thread);
        QVERIFY(!f.tab->wsm->ws->build_model_step);
        QVERIFY(!f.tab->model_build_start_time);
        QVERIFY(f.tab->ready());
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::CreateModelRequest::KIND).isEmpty());
    }

    // Every opening of the build dialog starts from its defaults: what the user left the last
    // time (the advanced options open, a target, an algorithm limit, another modeling type and
    // fewer training rows) is gone.
    void each_build_dialog_opening_starts_afresh()
    {
        ModelFixture f;
        QStringList opened;
        for (int opening = 0; opening < 2; ++opening) {
            when_shown<vantrel::BuildModelDialog>([&opened](vantrel::BuildModelDialog *dialog) {
                const vantrel::Ui_build_model_dialog &ui = dialog->ui;
                opened << QStringList{ui.advanced_frame->isHidden() ? "closed" : "open",
                                      ui.advanced_button->arrowType() == Qt::RightArrow ? "right" : "down",
                                      ui.target_combo->currentText(), ui.modeling_type_combo->currentText(),
                                      ui.training_samples_edit->text(), ui.limit_models_edit->text()}
                              .join(QLatin1Char('|'));
                QTest::mousePress(ui.advanced_button, Qt::LeftButton);
                QTest::mouseRelease(ui.advanced_button, Qt::LeftButton);
                set_combo(ui.target_combo, QStringLiteral("city"));
                ui.modeling_type_combo->setCurrentText(QStringLiteral("Regression"));
                ui.training_samples_edit->setText(QStringLiteral("2"));
                ui.limit_models_edit->setText(QStringLiteral("lr"));
                opened << (ui.advanced_frame->isVisible() ? QStringLiteral("left open") : QStringLiteral("left closed"));
                dialog->reject();
            });
            trigger(f.tab, QStringLiteral("model"));
        }
        const QString defaults = QStringLiteral("closed|right|Please select|Classification|")
                                 + QString::number(f.tab->wsm->ws->df->row_count()) + QStringLiteral("|");
        QCOMPARE(opened, QStringList({defaults, QStringLiteral("left open"), defaults, QStringLiteral("left open")}));
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::CreateModelRequest::KIND).isEmpty());
    }

    // Without an active cloud the command stops at the offer to set one up, whatever the answer:
    // no memory question (the node is low on memory here), no build dialog, nothing started.
    void model_without_an_active_cloud_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("settings_opened");
        QTest::newRow("no") << int(QMessageBox::No) << 0;
        QTest::newRow("yes: the settings") << int(QMessageBox::Yes) << 1;
    }
    void model_without_an_active_cloud()
    {
        QFETCH(int, answer);
        QFETCH(int, settings_opened);
        NodeFixture f;
        int opened = 0;
        f.state->signals->connect_to_on_settings(f.state.get(), [&opened](const QString &) { ++opened; });
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        // The load's own statistics refresh must not overwrite the figure set here.
        QVERIFY(QTest::qWaitFor([tab] { return !tab->refresh_memory_stat_thread; }, 20000));
        tab->node->free_mem_bytes = 1024;
        QStringList dialogs;
        const ModalWatch watch([&dialogs](QWidget *shown) {
            auto *modal = qobject_cast<QDialog *>(shown);
            if (!modal || !modal->isVisible())
                return;
            dialogs << QString::fromLatin1(modal->metaObject()->className());
            modal->reject();
        });
        f.shown.clear();
        f.answer = QMessageBox::StandardButton(answer);
        trigger(tab, QStringLiteral("model"));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Cloud required"));
        QCOMPARE(opened, settings_opened);
        QCOMPARE(dialogs, QStringList());
        QVERIFY(!tab->create_and_check_model_thread);
        QVERIFY(!tab->wsm->ws->build_model_step);
        QVERIFY(tab->ready());
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::CreateModelRequest::KIND).isEmpty());
    }

    // What the build takes from the dialog, each option read as the user left it: the
    // modeling type in capitals, the experiment name typed or, left empty, the model's name,
    // no description and no Excel rows when left out. The build dialog opens over the main
    // window.
    void the_build_reads_the_dialog_data()
    {
        QTest::addColumn<QString>("modeling_type");
        QTest::addColumn<QString>("experiment");  // typed into the experiment name field
        QTest::addColumn<bool>("explain");
        QTest::addColumn<bool>("use_gpu");
        QTest::addColumn<bool>("build_full");
        QTest::addColumn<QString>("logged_as");
        QTest::newRow("regression, explained, experiment left empty")
            << "Regression" << "" << true << false << false << "churn guess";
        QTest::newRow("classification on a GPU, full model, experiment named")
            << "Classification" << "churn runs" << false << true << true << "churn runs";
    }
    void the_build_reads_the_dialog()
    {
        QFETCH(QString, modeling_type);
        QFETCH(QString, experiment);
        QFETCH(bool, explain);
        QFETCH(bool, use_gpu);
        QFETCH(bool, build_full);
        QFETCH(QString, logged_as);
        ModelFixture f;
        const QString user_before = vantrelcore::core_conf_glbl.current_username;
        const auto restore_user = qScopeGuard([user_before] { vantrelcore::core_conf_glbl.current_username = user_before; });
        vantrelcore::core_conf_glbl.current_username = QStringLiteral("ana");
        f.script.answers << Answer{.kind = Answer::FAILURE};
        QWidget *dialog_parent = nullptr;
        when_shown<vantrel::BuildModelDialog>([&](vantrel::BuildModelDialog *dialog) {
            dialog_parent = dialog->parentWidget();
            set_combo(dialog->ui.target_combo, QStringLiteral("city"));
            dialog->ui.model_name_edit->setText(QStringLiteral("churn guess"));
            dialog->ui.log_exp_name_edit->setText(experiment);
            set_combo(dialog->ui.modeling_type_combo, modeling_type);
            dialog->ui.explain_check->setChecked(explain);
            dialog->ui.use_gpu_check->setChecked(use_gpu);
            dialog->ui.build_full_check->setChecked(build_full);
            dialog->ui.training_samples_edit->setText(QStringLiteral("2"));
            press_ok(dialog);
        });
        trigger(f.tab, QStringLiteral("model"));
        QCOMPARE(dialog_parent, static_cast<QWidget *>(f.tab->mainframe()));
        QVERIFY(f.tab->wsm->ws->build_model_step);
        const QVariantMap conf =
            f.tab->wsm->ws->build_model_step->step_params.value(vantrelcore::StepParam::MODEL_CONF).toMap();
        QCOMPARE(conf.value(QStringLiteral("model_name")).toString(), QStringLiteral("churn guess"));
        QVERIFY(conf.value(QStringLiteral("log_experiments")).toBool());
        QCOMPARE(conf.value(QStringLiteral("log_exp_name")).toString(), logged_as);
        QCOMPARE(conf.value(QStringLiteral("problem_type")).toString(), modeling_type.toUpper());
        QCOMPARE(conf.value(QStringLiteral("target")).toString(), QStringLiteral("city"));
        QVERIFY(!conf.value(QStringLiteral("model_desc")).isValid() || conf.value(QStringLiteral("model_desc")).isNull());
        QVERIFY(!conf.value(QStringLiteral("build_for_excel")).toBool());
        QVERIFY(!conf.value(QStringLiteral("excel_rows_to_export")).isValid()
                || conf.value(QStringLiteral("excel_rows_to_export")).isNull());
        QCOMPARE(conf.value(QStringLiteral("explain")).toBool(), explain);
        QCOMPARE(conf.value(QStringLiteral("use_gpu")).toBool(), use_gpu);
        QCOMPARE(conf.value(QStringLiteral("build_full_fledged")).toBool(), build_full);
        QCOMPARE(conf.value(QStringLiteral("re_sample_size")).toLongLong(), 2);
        // The operating-system account that asked for the build.
        QCOMPARE(conf.value(QStringLiteral("user_name")).toString(), QStringLiteral("ana"));
        QVERIFY(f.wait_build_end());
        // A second start replaces the recorded build and the build job.
        const QPointer<vantrel::CreateAndCheckModelThread> first_job = f.tab->create_and_check_model_thread.data();
        f.script.answers << Answer{.kind = Answer::FAILURE};
        f.start_build();
        QVERIFY(f.tab->create_and_check_model_thread);
        QVERIFY(f.tab->create_and_check_model_thread.data() != first_job.data());
        QVERIFY(f.wait_build_end());
        QCOMPARE(f.tab->wsm->ws->build_model_step->step_params.value(vantrelcore::StepParam::MODEL_CONF).toMap()
                     .value(QStringLiteral("model_name")).toString(),
                 QStringLiteral("city prediction"));
    }

    // Row counts a build cannot use are the user's to put right; nothing starts.
    void rows_that_are_not_whole_numbers_data()
    {
        QTest::addColumn<QString>("training_rows");
        QTest::addColumn<bool>("excel");
        QTest::addColumn<QString>("excel_rows");
        QTest::addColumn<QString>("message");
        const QString training = QStringLiteral("The number of training rows must be a whole number above 0.");
        QTest::newRow("empty training rows") << "" << false << "100" << training;
        QTest::newRow("training rows with a letter") << "12a" << false << "100" << training;
        QTest::newRow("training rows 0") << "0" << false << "100" << training;
        QTest::newRow("excel rows empty") << "5" << true << ""
                                          << QStringLiteral("The number of Excel rows must be a whole number above 0.");
    }
    void rows_that_are_not_whole_numbers()
    {
        QFETCH(QString, training_rows);
        QFETCH(bool, excel);
        QFETCH(QString, excel_rows);
        QFETCH(QString, message);
        ModelFixture f;
        f.shown.clear();
        when_shown<vantrel::BuildModelDialog>([&](vantrel::BuildModelDialog *dialog) {
            set_combo(dialog->ui.target_combo, QStringLiteral("city"));
            dialog->ui.training_samples_edit->setText(training_rows);
            dialog->ui.build_excel_check->setChecked(excel);
            dialog->ui.excel_rows_edit->setText(excel_rows);
            // Past the dialog's own check: the command must refuse on its own.
            dialog->done(QDialog::Accepted);
        });
        trigger(f.tab, QStringLiteral("model"));
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(message), qPrintable(f.shown.first().text));
        QVERIFY(f.shown.first().text.startsWith(QStringLiteral("An error occurred:")));
        QVERIFY(!f.tab->create_and_check_model_thread);
        QVERIFY(!f.tab->wsm->ws->build_model_step);
        QVERIFY(f.tab->ready());
    }

    void model_folder_addresses_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("notebook");
        QTest::addColumn<QString>("url");  // empty: refused
        QTest::newRow("notebook") << "churn" << "v2" << true << "http://127.0.0.1:{port}/doc/tree/models/churn/v2/model.ipynb";
        QTest::newRow("build log") << "churn" << "v2" << false << "http://127.0.0.1:{port}/lab/tree/models/churn/v2/build.log";
        QTest::newRow("encoded") << "a b#c" << "v1" << true << "http://127.0.0.1:{port}/doc/tree/models/a%20b%23c/v1/model.ipynb";
        QTest::newRow("climbing out") << ".." << "v1" << true << "";
        QTest::newRow("a slash") << "x/../../etc" << "v1" << false
                                 << "http://127.0.0.1:{port}/lab/tree/models/x%2F..%2F..%2Fetc/v1/build.log";
        QTest::newRow("no version") << "churn" << "" << true << "";
    }
    void model_folder_addresses()
    {
        QFETCH(QString, model);
        QFETCH(QString, version);
        QFETCH(bool, notebook);
        QFETCH(QString, url);
        ModelConfig config;
        config.short_model_name = model;
        config.version_name = version;
        QCOMPARE(WSTab::model_dir_jupyter_url(config, notebook).value_or(QString()), url);
    }
};

QTEST_MAIN(TestWSTabModel)
#include "tst_ws_tab_model.moc"
