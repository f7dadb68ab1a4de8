#include "node_dispatcher.h"

#include "vantrelcore/log_manager.h"

namespace vantrelnode {

using vantrelcore::NodeResponse;
using vantrelcore::OPResult;
using vantrelcore::OPResultErrorCode;

NodeDispatcher::NodeDispatcher(NodeContext &node_context) : context(node_context) {}

void NodeDispatcher::add(const QString &kind, Handler handler, bool on_worker_thread)
{
    _handlers.insert(kind, std::move(handler));
    if (on_worker_thread)
        _worker_kinds.insert(kind);
}

namespace {

// The connection flag of the call the thread is handling, for work deep below its handler.
thread_local const std::atomic<bool> *t_closed = nullptr;

}  // namespace

bool NodeDispatcher::call_closed()
{
    return t_closed && t_closed->load();
}

NodeResponse NodeDispatcher::handle(const NodeCall &call)
{
    t_closed = call.closed.get();
    const auto forget = qScopeGuard([] { t_closed = nullptr; });
    const auto found = _handlers.constFind(call.request.kind);
    if (found == _handlers.constEnd())
        return {.op_result = OPResult::fail(QStringLiteral("This node does not serve requests of the kind %1").arg(call.request.kind), {},
                                            OPResultErrorCode::INVALID_INPUT)};
    try {
        return (*found)(context, call);
    } catch (const NodePathError &e) {
        return {.op_result = OPResult::fail(e.message(), {}, OPResultErrorCode::ACCESS_DENIED)};
    } catch (const vantrelcore::VTLUserError &e) {
        // A file or value the user chose cannot be used: the application tells them so.
        return {.op_result = OPResult::fail(e.message(), {}, OPResultErrorCode::USER_ERROR)};
    } catch (const std::exception &e) {
        // Only the kind is logged: the fields may carry passwords or keys.
        vantrelcore::log_manager_glbl.get_logger().error(QStringLiteral("Request %1 failed: %2").arg(call.request.kind, QString::fromUtf8(e.what())));
        return {.op_result = OPResult::fail(QString::fromUtf8(e.what()))};
    } catch (...) {
        return {.op_result = OPResult::fail(QStringLiteral("The request %1 failed").arg(call.request.kind))};
    }
}

}  // namespace vantrelnode
