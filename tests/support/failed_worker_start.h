#pragma once
// A node whose worker starts fail, naming the worker it started or not; ending a worker may
// fail too.
#include <utility>

#include <QString>

#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/core_def.h"

namespace testsupport {

class FailedWorkerStart : public vantrelcore::ScriptedNodeRequestProvider {
public:
    FailedWorkerStart(QString named, bool kill_throws) : _named(std::move(named)), _kill_throws(kill_throws) {}
    std::pair<QString, vantrelcore::OPResult> create_worker(const vantrelcore::CloudNode &node) override
    {
        ScriptedNodeRequestProvider::create_worker(node);
        return {_named, vantrelcore::OPResult::fail(QStringLiteral("no memory"))};
    }
    vantrelcore::OPResult kill_workers(const vantrelcore::CloudNode &node, const QStringList &worker_id_list) override
    {
        const vantrelcore::OPResult result = ScriptedNodeRequestProvider::kill_workers(node, worker_id_list);
        if (_kill_throws)
            throw vantrelcore::VTLError(QStringLiteral("connection lost"));
        return result;
    }

private:
    QString _named;
    bool _kill_throws;
};

}  // namespace testsupport
