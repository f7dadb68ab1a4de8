#pragma once
// Shared set-up of the worksheet job suites: an application state, a worksheet loaded from a
// small CSV file, a cloud node answered by the scripted provider, and running one job to its end.

#include <QtTest>

#include "commonwidgets/vtl_thread.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include "support/file_test_util.h"
#include "vantrelcore/cloud/requests/ws_requests.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <memory>

namespace jobtest {

using vantrelcore::CloudNode;
using vantrelcore::OPResult;
using vantrelcore::ScriptedNodeRequestProvider;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;
using vantrelcore::WorksheetManager;

inline const QByteArray SALES_CSV = "region,year,amount\nNorth,2019,10\nSouth,2019,20\nNorth,2020,30\nSouth,2020,\n";

// The application state of one test function; the no-cloud provider comes back after it.
struct JobFixture {
    std::unique_ptr<runtimecontext::AppState> app_state;
    runtimecontext::AppState *begin()
    {
        app_state = std::make_unique<runtimecontext::AppState>();
        return app_state.get();
    }
    void end()
    {
        app_state.reset();
        vantrelcore::APIManager::set_provider(nullptr);
    }
};

// Waits until the spied signal has come at least once. A signal that came before the wait
// counts too (a plain QSignalSpy::wait only counts signals that come while it waits).
inline bool wait_for_signal(QSignalSpy &spy, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    while (spy.count() == 0 && !deadline.hasExpired())
        spy.wait(20);
    return spy.count() > 0;
}

// Starts the job and waits until it has finished and its finish handling has run.
inline bool run_job(vantrel::VTLThread *job, int timeout_ms = 20000)
{
    QSignalSpy finished(job, &QThread::finished);
    job->start();
    if (!wait_for_signal(finished, timeout_ms))
        return false;
    // `finished` comes from the job's thread just before that thread ends; a job started
    // again must have ended first.
    if (!job->wait(timeout_ms))
        return false;
    // Lets the queued finish handlers run.
    QCoreApplication::processEvents();
    return true;
}

inline Step sort_step(const QString &col, bool asc = true)
{
    return Step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{col}}, {StepParam::ASCENDING_LIST, QVariantList{asc}}});
}

inline Step delete_step(const QString &col)
{
    return Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{col}}});
}

inline std::shared_ptr<CloudNode> make_node(const QString &name = QStringLiteral("node-a"), const QString &instance_id = QStringLiteral("i-a"))
{
    auto node = std::make_shared<CloudNode>();
    node->name = name;
    node->instance_id = instance_id;
    node->ready = true;
    return node;
}

// A worksheet loaded from SALES_CSV in `dir`.
inline std::shared_ptr<WorksheetManager> loaded_wsm(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("sales.csv"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(SALES_CSV);
    f.close();
    auto wsm = std::make_shared<WorksheetManager>();
    const OPResult loaded = wsm->load(std::make_shared<vantrelcore::LocalFileConnConf>(path));
    if (!loaded.success)
        qWarning() << "fixture load failed:" << loaded.msg;
    return wsm;
}

// A worksheet on a node with a worker already connected, answered by `provider`.
inline std::shared_ptr<WorksheetManager> node_wsm(const std::shared_ptr<CloudNode> &node)
{
    auto wsm = std::make_shared<WorksheetManager>(vantrelcore::WorksheetManagerArgs{.node = node});
    wsm->webs_client = std::make_shared<vantrelcore::WebSocketClient>(node, QStringLiteral("worker-7"));
    return wsm;
}

// Installs a fresh scripted provider for the test; the no-cloud one comes back in cleanup().
inline std::shared_ptr<ScriptedNodeRequestProvider> install_scripted()
{
    auto scripted = std::make_shared<ScriptedNodeRequestProvider>();
    vantrelcore::APIManager::set_provider(scripted);
    return scripted;
}

}  // namespace jobtest
