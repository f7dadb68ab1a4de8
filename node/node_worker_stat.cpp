/*
 * Answers a statistics request from the process itself: the handler checks that the worker is
 * registered, then reports the process id and the resident memory read from /proc. The worker id
 * decides only whether the request is answered, not which figures it gets.
 */
#include "node_worker_stat.h"

#include "vantrelcore/cloud/requests/ws_requests.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

NodeResponse worker_stat(NodeContext &context, const NodeCall &call)
{
    const auto request = WorkerStatRequest::from_request(call.request);
    const QString worker_id = request.worker_id.isEmpty() ? call.worker_id : request.worker_id;
    if (worker_id.isEmpty() || !context.workers.find(worker_id))
        return {.op_result = OPResult::fail(QStringLiteral("The node has no worker %1").arg(worker_id), {}, OPResultErrorCode::NOT_FOUND)};
    QVariantMap fields{{QStringLiteral("pid"), QCoreApplication::applicationPid()}};
    // An unreadable figure leaves the field out and the request still succeeds, so unknown is not
    // mistaken for zero.
    if (const auto used = NodeWorkerStat::resident_bytes())
        fields.insert(QStringLiteral("used_bytes"), *used);
    return {.op_result = OPResult::ok(), .fields = fields};
}

}  // namespace

std::optional<qint64> NodeWorkerStat::resident_bytes()
{
    // /proc/self/statm: total and resident size, in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> parts = statm.readAll().simplified().split(' ');
    bool ok = false;
    // With fewer than two fields ok stays false, so this 0 is never returned as a measurement. For
    // example, 2560 pages of 4096 bytes give 10485760.
    const qint64 pages = parts.size() > 1 ? parts[1].toLongLong(&ok) : 0;
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (!ok || page_size <= 0)
        return std::nullopt;
    return pages * page_size;
}

QString NodeWorkerStat::version()
{
    return QStringLiteral("vantrel-node %1").arg(NODE_WIRE_VERSION);
}

void NodeWorkerStat::register_handlers(NodeDispatcher &dispatcher)
{
    dispatcher.add(WorkerStatRequest::KIND, worker_stat);
}

}  // namespace vantrelnode
