/*
 * Converts a listing entry to a variant map and back, including the tree of entries below it. Both
 * directions recurse through the children, and the key texts must stay the same in both. Optional
 * values are left out of the map when unset and stay unset when read back.
 */
#include "vantrelcore/storage_meta.h"

#include <QVariantList>

namespace vantrelcore {

QVariantMap ObjectStorageMeta::to_map() const
{
    QVariantMap map{{QStringLiteral("name"), name},
                    {QStringLiteral("key"), key},
                    {QStringLiteral("prefix"), prefix},
                    {QStringLiteral("is_folder"), is_folder},
                    {QStringLiteral("children_loaded"), children_loaded == StorageMetaChildrenLoadStatus::LOADED}};
    // Leaving the key out keeps an unknown size apart from a size of 0, which is written.
    if (size)
        map.insert(QStringLiteral("size"), qint64(*size));
    if (last_modified)
        map.insert(QStringLiteral("last_modified"), last_modified->toString(Qt::ISODateWithMs));
    // A loaded but empty folder writes no "children" key; only "children_loaded" then tells it
    // from a folder that was not loaded.
    if (!children.isEmpty()) {
        QVariantList list;
        for (const ObjectStorageMeta &child : children)
            list.append(child.to_map());
        map.insert(QStringLiteral("children"), list);
    }
    return map;
}

ObjectStorageMeta ObjectStorageMeta::from_map(const QVariantMap &map)
{
    ObjectStorageMeta meta;
    meta.name = map.value(QStringLiteral("name")).toString();
    meta.key = map.value(QStringLiteral("key")).toString();
    meta.prefix = map.value(QStringLiteral("prefix")).toString();
    meta.is_folder = map.value(QStringLiteral("is_folder")).toBool();
    if (map.value(QStringLiteral("children_loaded")).toBool())
        meta.children_loaded = StorageMetaChildrenLoadStatus::LOADED;
    const QVariant size = map.value(QStringLiteral("size"));
    if (size.isValid() && !size.isNull())
        meta.size = size.toLongLong();
    const QString modified = map.value(QStringLiteral("last_modified")).toString();
    if (!modified.isEmpty()) {
        // Text that does not parse as a date leaves last_modified unset instead of storing an
        // invalid date.
        const QDateTime when = QDateTime::fromString(modified, Qt::ISODateWithMs);
        if (when.isValid())
            meta.last_modified = when;
    }
    for (const QVariant &child : map.value(QStringLiteral("children")).toList())
        meta.children.append(from_map(child.toMap()));
    return meta;
}

}  // namespace vantrelcore
