/*
 * Sends one model build or status request per run and folds a successful answer into the job's
 * configuration, log text and log position. A status run first waits, then checks that the node is
 * still ready. Results that the GUI may read during a run are replaced under a mutex, and the
 * copying readers take the same mutex.
 */
#include "sheetjobs/create_and_check_model_thread.h"

#include "shared/app_def.h"
#include "vantrelcore/cloud/requests/ws_requests.h"

#include <QElapsedTimer>

#include <algorithm>

namespace vantrel {

CreateAndCheckModelThread::CreateAndCheckModelThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                                     std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                                                     const vantrelcore::ModelConfig &model_config, bool status_check,
                                                     JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), model_config(model_config), status_check(status_check)
{
}

// Both texts are copied under one lock, so the summary and the log belong to the same answer.
std::pair<QString, QString> CreateAndCheckModelThread::status_copy() const
{
    QMutexLocker lock(&_status_mutex);
    return {model_config.summary, build_log};
}

vantrelcore::ModelConfig CreateAndCheckModelThread::model_config_copy() const
{
    QMutexLocker lock(&_status_mutex);
    return model_config;
}

QString CreateAndCheckModelThread::get_last_summary_log_msg() const
{
    QString msg = QStringLiteral("Starting to build AI model");
    const QString summary = status_copy().first;
    if (summary.isEmpty())
        return msg;
    const QStringList summary_messages = summary.split(QLatin1Char('\n'));
    msg = summary_messages.last();
    // Only the first separator is cut at: "10:05 - Fit - step 2" gives "Fit - step 2", and a line
    // without one is returned whole.
    const QString seperator = QStringLiteral(" - ");
    const qsizetype at = msg.indexOf(seperator);
    if (!msg.isEmpty() && at >= 0)
        msg = msg.mid(at + seperator.size());
    return msg;
}

void CreateAndCheckModelThread::_run()
{
    if (status_check) {
        // The wait comes before the node lookup, so the lookup sees the node as it is after it.
        // Stopping the program interrupts the wait: a job being stopped asks the node nothing.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < poll_wait_msec) {
            if (isInterruptionRequested())
                return;
            // Time passes between the loop test and this subtraction, so the rest can be zero or
            // negative; the floor of 1 keeps a negative value from becoming a huge unsigned sleep.
            QThread::msleep(std::min<qint64>(20, std::max<qint64>(poll_wait_msec - clock.elapsed(), 1)));
        }
    }
    if (!wsm->node)
        throw vantrelcore::VTLError(QStringLiteral("This worksheet is not on a cloud node"));
    const std::shared_ptr<vantrelcore::CloudManager> cloud_manager = wsm->api_manager->cloud_manager;
    const std::shared_ptr<vantrelcore::CloudNode> node =
        cloud_manager ? cloud_manager->find_node_by_instance_id(wsm->node->instance_id) : nullptr;
    // A vanished node is reported through node_is_active, not as a failure: op_result stays as it
    // was.
    if (!node || !node->ready) {
        node_is_active = false;
        logger.info(QStringLiteral("Node is no longer active. Will not check..."));
        return;
    }
    const std::shared_ptr<vantrelcore::WebSocketClient> client = wsm->webs_client;
    if (!client)
        throw vantrelcore::VTLError(QStringLiteral("This worksheet has no worker on its cloud node"));
    const vantrelcore::NodeResponse response = wsm->api_manager->get_response(
        vantrelcore::CreateModelRequest{model_config, status_check, last_reported_log_byte}, *client);
    if (response.op_result.success) {
        const auto answer = vantrelcore::CreateModelResponse::from_response(response);
        // Locked only after the blocking request has returned, so status_copy() never waits for
        // the node.
        QMutexLocker lock(&_status_mutex);
        model_config = answer.model_config;
        if (!answer.current_log.isEmpty())
            build_log += answer.current_log;
        // An answer without a positive position keeps the old one, from which the next request
        // continues.
        if (answer.last_reported_log_byte > 0)
            last_reported_log_byte = answer.last_reported_log_byte;
        return;
    }
    op_result = response.op_result;
    // Counts connection errors in a row: 2 becomes 3 on another one, while a failure of a
    // different kind sets it to 0.
    subsequent_webs_error_count = vantrelcore::is_webs_error(op_result) ? subsequent_webs_error_count + 1 : 0;
}

}  // namespace vantrel
