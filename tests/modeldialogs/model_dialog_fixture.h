#pragma once
// What the model dialog suites share: an application state with a signal registry, a
// worksheet on a node whose worker the scripted provider answers, message boxes and file
// prompts answered without windows, and waiting for a dialog's job to be handled.
#include <QtTest>

#include "alertbox/prompt.h"
#include "runtimecontext/app_state.h"
#include "support/box_answers.h"
#include "support/job_ended.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <memory>

namespace modeltest {

struct ModelDialogFixture {
    std::unique_ptr<runtimecontext::AppState> state;
    std::shared_ptr<vantrelcore::ScriptedNodeRequestProvider> provider;
    std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    std::unique_ptr<testsupport::BoxAnswers> boxes;

    void begin()
    {
        state = std::make_unique<runtimecontext::AppState>();
        state->signals = new vantrel::SignalRegistry(state.get());
        provider = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        vantrelcore::APIManager::set_provider(provider);
        auto node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("node-a");
        node->instance_id = QStringLiteral("i-a");
        node->ready = true;
        wsm = std::make_shared<vantrelcore::WorksheetManager>(vantrelcore::WorksheetManagerArgs{.node = node});
        wsm->webs_client = std::make_shared<vantrelcore::WebSocketClient>(node, QStringLiteral("worker-1"));
        boxes = std::make_unique<testsupport::BoxAnswers>();
        vantrel::Prompt::set_test_mode(true);
    }
    void end()
    {
        vantrel::Prompt::set_test_mode(false);
        boxes.reset();
        wsm.reset();
        vantrelcore::APIManager::set_provider(nullptr);
        state.reset();
    }
};

// Waits until the job in `slot` has ended and its finish handling has run (the job deletes
// itself afterwards, which empties the slot's pointer).
template <class Job>
bool wait_handled(QPointer<Job> &slot, int timeout_ms = 20000)
{
    QPointer<Job> job = slot;
    QDeadlineTimer deadline(timeout_ms);
    while (job && !testsupport::job_ended(job) && !deadline.hasExpired())
        QTest::qWait(5);
    if (job && !testsupport::job_ended(job))
        return false;
    // The finish handlers are queued to this thread.
    for (int i = 0; i < 5; ++i)
        QTest::qWait(1);
    return true;
}

// A frame of the given columns; every column holds `rows` values.
inline vantrelcore::DataFramePtr frame(const QStringList &names, std::vector<vantrelcore::ColumnPtr> columns)
{
    return vantrelcore::DataFrame::make(names, std::move(columns));
}

}  // namespace modeltest
