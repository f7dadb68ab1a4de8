#pragma once
// One entry of a folder or object-storage listing (a file or a folder), as the local folder lister
// and the workers' listings return it. A plain value; any thread.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>

namespace vantrelcore {

// Whether a folder entry carries its own entries already.
enum class StorageMetaChildrenLoadStatus { NOT_LOADED = 0, LOADED = 1 };

class ObjectStorageMeta {
public:
    QString name;
    // The full key or path.
    QString key;
    // The folder that holds the entry.
    QString prefix;
    std::optional<int64_t> size;
    bool is_folder = false;
    std::optional<QDateTime> last_modified;
    StorageMetaChildrenLoadStatus children_loaded = StorageMetaChildrenLoadStatus::NOT_LOADED;
    // The folder's own entries when they were loaded.
    QList<ObjectStorageMeta> children;

    // The JSON-compatible form that node answers carry (dates as ISO 8601 text).
    QVariantMap to_map() const;
    // Missing keys keep their defaults.
    static ObjectStorageMeta from_map(const QVariantMap &map);
};

}  // namespace vantrelcore
