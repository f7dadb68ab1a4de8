#include "vantrelcore/cloud/local_test_cloud_node.h"

#include "vantrelcore/cloud/local_node_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>

#include <cmath>

namespace vantrelcore {

namespace {

// "MemTotal" and "MemAvailable" of /proc/meminfo, in kibibytes; none when unreadable.
std::optional<std::pair<double, double>> read_meminfo()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    double total = -1;
    double available = -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "MemTotal:")
            total = parts[1].toDouble();
        else if (parts[0] == "MemAvailable:")
            available = parts[1].toDouble();
    }
    if (total <= 0 || available < 0)
        return std::nullopt;
    return std::make_pair(total, available);
}

// Memory figures are shown as they are: two decimals are all a reader needs.
double two_decimals(double value)
{
    return std::round(value * 100.0) / 100.0;
}

}  // namespace

LocalTestCloudNode::LocalTestCloudNode(NodeState node_state)
{
    uuid = INSTANCE_ID;
    instance_id = INSTANCE_ID;
    name = NAME;
    state = node_state;
    instance_type_def.instance_type = QStringLiteral("local");
    instance_type_def.cloud = CloudRegions::LOCAL;
    instance_type_def.cpu_cores = QThread::idealThreadCount();
    if (const auto mem = read_meminfo())
        instance_type_def.memory_gb = two_decimals(mem->first / (1024.0 * 1024.0));
}

bool LocalTestCloudNode::is_local(const CloudNode &node)
{
    return node.instance_id == INSTANCE_ID;
}

QString LocalTestCloudNode::node_home()
{
    QString home = CoreDef::NODE_HOME_LOCAL;
    if (const auto local = std::dynamic_pointer_cast<LocalNodeRequestProvider>(APIManager::provider()))
        home = local->options().node_home;
    // The node names its files by their resolved path.
    const QString canonical = QFileInfo(home).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(home).absoluteFilePath()) : canonical;
}

OPResult LocalTestCloudNode::refresh_system_stat(const QString &node_home)
{
    const auto mem = read_meminfo();
    if (!mem)
        return OPResult::fail(QStringLiteral("Could not read the memory figures of this computer"));
    free_mem_gb = two_decimals(mem->second / (1024.0 * 1024.0));
    free_mem_percentage = two_decimals(100.0 * mem->second / mem->first);
    free_mem_bytes = static_cast<int64_t>(mem->second * 1024.0);
    QDir().mkpath(node_home);
    const QStorageInfo storage(node_home);
    if (!storage.isValid())
        return OPResult::fail(QStringLiteral("Could not read the disk figures of the node's folder"));
    disk_total = storage.bytesTotal();
    disk_free = storage.bytesAvailable();
    disk_free_percentage = storage.bytesTotal() > 0 ? 100.0 * double(storage.bytesAvailable()) / double(storage.bytesTotal()) : 0.0;
    return OPResult::ok();
}

}  // namespace vantrelcore
