#pragma once
// The node templates of each region, as last fetched, keyed by the region's name. GUI thread.

#include "vantrelcore/cloud/cloud_instance_config.h"
#include "vantrelcore/cloud/cloud_region.h"

#include <QHash>
#include <QList>

#include <optional>

namespace vantrel {

class InstanceTemplatesHolder {
public:
    void add(const vantrelcore::CloudRegionDefPtr &region, const QList<vantrelcore::InstanceTemplate> &instance_templates)
    {
        if (region)
            _holder.insert(region->name, instance_templates);
    }
    // None without a region or without a list stored for it; the stored list may be empty.
    std::optional<QList<vantrelcore::InstanceTemplate>> get(const vantrelcore::CloudRegionDefPtr &region) const
    {
        if (!region || !_holder.contains(region->name))
            return std::nullopt;
        return _holder.value(region->name);
    }

private:
    QHash<QString, QList<vantrelcore::InstanceTemplate>> _holder;
};

}  // namespace vantrel
