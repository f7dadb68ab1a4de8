/*
 * Holds a fixed table of instance types and answers which of them a region offers. The table is
 * built once, on the first call of catalogue(), and only read afterwards; CloudInstances::filter
 * copies the matching entries out in table order. The local test type sits in the same table and
 * is told apart by its cloud field, which keeps it out of the AWS regions.
 */
#include "vantrelcore/cloud/cloud_instances.h"

#include "vantrelcore/cloud/cloud_region.h"

namespace vantrelcore {

namespace {

// The last two members have defaults, so a row gives them only where it differs. A row that names
// missing regions must state the development flag first.
struct CatalogueEntry {
    CloudInstanceFamily family;
    CloudInstanceTypeDef def;
    bool development = false;
    // Regions where the type is not offered.
    QStringList missing_in{};
};

// The five numbers convert freely between int and double, so a swapped pair would still compile.
// For "m5d.4xlarge" the values 8, 16, 0, 64, 600 mean power 8, 16 CPU cores, no GPU, 64 GiB of
// memory and 600 GB of SSD.
CloudInstanceTypeDef type(const char *name, double power, int cpu, int gpu, double memory, int ssd, const char *network)
{
    CloudInstanceTypeDef def;
    def.instance_type = QString::fromLatin1(name);
    def.power = power;
    def.cpu_cores = cpu;
    def.gpu_cores = gpu;
    def.memory_gb = memory;
    def.local_ssd = ssd;
    def.network = QString::fromLatin1(network);
    return def;
}

const QList<CatalogueEntry> &catalogue()
{
    using F = CloudInstanceFamily;
    static const QList<CatalogueEntry> entries = [] {
        QList<CatalogueEntry> list{
            {F::GENERAL_PURPOSE, type("t3.small", 0.5, 2, 0, 2, 0, "~5"), true},
            {F::GENERAL_PURPOSE, type("m5.large", 1, 2, 0, 8, 0, "~10")},
            {F::GENERAL_PURPOSE, type("m5.xlarge", 2, 4, 0, 16, 0, "~10")},
            {F::GENERAL_PURPOSE, type("m5.2xlarge", 4, 8, 0, 32, 0, "~10")},
            {F::GENERAL_PURPOSE, type("m5d.4xlarge", 8, 16, 0, 64, 600, "~10")},
            {F::COMPUTE_OPTIMIZED, type("c5.2xlarge", 4, 8, 0, 16, 0, "~10")},
            {F::COMPUTE_OPTIMIZED, type("c5d.4xlarge", 8, 16, 0, 32, 400, "~10")},
            {F::COMPUTE_OPTIMIZED, type("c5.9xlarge", 18, 36, 0, 72, 0, "12")},
            {F::MEMORY_OPTIMIZED, type("r5.xlarge", 2, 4, 0, 32, 0, "~10")},
            {F::MEMORY_OPTIMIZED, type("r5.4xlarge", 8, 16, 0, 128, 0, "~10")},
            {F::MEMORY_OPTIMIZED, type("r5d.8xlarge", 16, 32, 0, 256, 1200, "10")},
            {F::GPU_ACCELERATED, type("g4dn.xlarge", 2, 4, 1, 16, 125, "~25")},
            {F::GPU_ACCELERATED, type("g5.xlarge", 2, 4, 1, 16, 250, "~10"), false, {QStringLiteral("ca-central-1")}},
            {F::GPU_ACCELERATED, type("g4dn.12xlarge", 24, 48, 4, 192, 900, "50")},
            {F::GPU_ACCELERATED, type("p3.8xlarge", 16, 32, 4, 244, 0, "10"), false, {QStringLiteral("ca-central-1")}},
        };
        CloudInstanceTypeDef local = type("local", 1, 1, 0, 1, 0, "1");
        // type() leaves the cloud at its "AWS" default; without this line filter would offer the
        // test type in AWS regions and not in the local one.
        local.cloud = CloudRegions::LOCAL;
        list.append({F::GENERAL_PURPOSE, local});
        return list;
    }();
    return entries;
}

}  // namespace

QList<CloudInstanceFamily> CloudInstanceFamilies::to_list()
{
    // A new family needs an entry here as well as a case in value().
    return {CloudInstanceFamily::GENERAL_PURPOSE, CloudInstanceFamily::COMPUTE_OPTIMIZED,
            CloudInstanceFamily::MEMORY_OPTIMIZED, CloudInstanceFamily::GPU_ACCELERATED};
}

QString CloudInstanceFamilies::value(CloudInstanceFamily family)
{
    switch (family) {
    case CloudInstanceFamily::GENERAL_PURPOSE:
        return QStringLiteral("General Purpose");
    case CloudInstanceFamily::COMPUTE_OPTIMIZED:
        return QStringLiteral("Compute Optimized");
    case CloudInstanceFamily::MEMORY_OPTIMIZED:
        return QStringLiteral("Memory Optimized");
    case CloudInstanceFamily::GPU_ACCELERATED:
        return QStringLiteral("GPU Accelerated");
    }
    // Reached only by a family without a case above; its text is empty.
    return {};
}

QList<CloudInstanceTypeDef> CloudInstances::filter(CloudInstanceFamily family, const QString &region_name,
                                                   bool include_development_instances)
{
    QList<CloudInstanceTypeDef> result;
    const CloudRegionDefPtr local = CloudRegions::local_region();
    const bool is_local = local && region_name == local->name;
    bool known = is_local;
    if (!known) {
        for (const CloudRegionDefPtr &region : CloudRegions::regions(CloudRegions::AWS))
            known = known || (region && region->name == region_name);
    }
    // Without this check a misspelt region would get the AWS types, since no missing_in list would
    // name it.
    if (!known)
        return result;
    for (const CatalogueEntry &entry : catalogue()) {
        if (entry.family != family || (entry.development && !include_development_instances))
            continue;
        if ((entry.def.cloud == CloudRegions::LOCAL) != is_local)
            continue;
        // For GPU_ACCELERATED in "ca-central-1" this drops g5.xlarge and p3.8xlarge and leaves
        // g4dn.xlarge and g4dn.12xlarge.
        if (entry.missing_in.contains(region_name))
            continue;
        result.append(entry.def);
    }
    return result;
}

}  // namespace vantrelcore
