#include "vantrelcore/cloud/cloud_region.h"

#include "vantrelcore/core_def.h"

namespace vantrelcore {

namespace {

const QList<CloudRegionDefPtr> &aws_regions()
{
    static const QList<CloudRegionDefPtr> table = [] {
        const QList<QPair<QString, QString>> rows = {
            {QStringLiteral("us-east-1"), QStringLiteral("US East (N. Virginia)")},
            {QStringLiteral("us-east-2"), QStringLiteral("US East (Ohio)")},
            {QStringLiteral("us-west-1"), QStringLiteral("US West (N. California)")},
            {QStringLiteral("us-west-2"), QStringLiteral("US West (Oregon)")},
            {QStringLiteral("ca-central-1"), QStringLiteral("Canada (Central)")},
            {QStringLiteral("eu-west-1"), QStringLiteral("Europe (Ireland)")},
            {QStringLiteral("eu-west-2"), QStringLiteral("Europe (London)")},
            {QStringLiteral("eu-central-1"), QStringLiteral("Europe (Frankfurt)")},
            {QStringLiteral("ap-southeast-1"), QStringLiteral("Asia Pacific (Singapore)")},
            {QStringLiteral("ap-southeast-2"), QStringLiteral("Asia Pacific (Sydney)")},
            {QStringLiteral("ap-northeast-1"), QStringLiteral("Asia Pacific (Tokyo)")},
            {QStringLiteral("ap-south-1"), QStringLiteral("Asia Pacific (Mumbai)")},
        };
        QList<CloudRegionDefPtr> out;
        for (const auto &row : rows)
            out << std::make_shared<const CloudRegionDef>(CloudRegionDef{CloudRegions::AWS, row.first, row.second});
        return out;
    }();
    return table;
}

}  // namespace

QList<CloudRegionDefPtr> CloudRegions::regions(const QString &cloud_name)
{
    if (cloud_name == AWS)
        return aws_regions();
    if (cloud_name == LOCAL)
        return {local_region()};
    return {};
}

QList<CloudRegionDefPtr> CloudRegions::region_list()
{
    return aws_regions() + QList<CloudRegionDefPtr>{local_region()};
}

CloudRegionDefPtr CloudRegions::find(const QString &cloud_name, const QString &region_name)
{
    for (const auto &region : regions(cloud_name)) {
        if (region->name == region_name)
            return region;
    }
    throw VTLError(QStringLiteral("Unknown region %1 of cloud %2").arg(region_name, cloud_name));
}

CloudRegionDefPtr CloudRegions::local_region()
{
    static const CloudRegionDefPtr region =
        std::make_shared<const CloudRegionDef>(CloudRegionDef{LOCAL, QStringLiteral("local"), QStringLiteral("This computer")});
    return region;
}

CloudRegionDefPtr CloudRegions::default_region()
{
    return aws_regions().first();
}

}  // namespace vantrelcore
