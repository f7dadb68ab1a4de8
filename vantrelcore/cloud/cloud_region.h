#pragma once
// The cloud regions the application offers: a fixed table per cloud vendor. Plain values,
// shared as std::shared_ptr<const CloudRegionDef>; any thread.

#include <QList>
#include <QString>

#include <memory>

namespace vantrelcore {

class CloudRegionDef {
public:
    QString cloud;      // "AWS"
    QString name;       // "us-east-1"
    QString long_name;  // "US East (N. Virginia)"

    // Two definitions of the same region are equal even when they are separate objects: the
    // settings hand over definitions read back from a saved configuration, not the table's own.
    bool operator==(const CloudRegionDef &) const = default;
};

using CloudRegionDefPtr = std::shared_ptr<const CloudRegionDef>;

class CloudRegions {
public:
    static inline const QString AWS = QStringLiteral("AWS");
    // The cloud of this computer alone: one region, "local", holding only the local test node.
    static inline const QString LOCAL = QStringLiteral("LOCAL");

    // Every region of the cloud, in the table's order; empty for an unknown cloud.
    static QList<CloudRegionDefPtr> regions(const QString &cloud_name);
    // Every region of every cloud: the AWS table, then the local cloud's one region.
    static QList<CloudRegionDefPtr> region_list();
    // The region of that name; throws VTLError when the cloud or the region is unknown.
    static CloudRegionDefPtr find(const QString &cloud_name, const QString &region_name);
    // The region used when a configuration names none.
    static CloudRegionDefPtr default_region();
    // The one region of the LOCAL cloud.
    static CloudRegionDefPtr local_region();
};

}  // namespace vantrelcore
