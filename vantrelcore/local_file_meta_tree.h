#pragma once
// Lists the local disk as a folder tree, one level (or max_level + 1 levels) per call. The top
// level holds the user's home folder and every drive root, each under its own full path; a
// deeper entry's key is its folder's key joined with its name by "/". Any thread.

#include "vantrelcore/storage_meta.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace vantrelcore {

class LocalFileMetaTree {
public:
    // max_level 0: each listing returns one level; n: n more levels come loaded with it.
    // get_dates_in_utc: modification dates in UTC rather than in the system's time zone; either
    // way a date carries its zone.
    explicit LocalFileMetaTree(int max_level = 0, bool get_dates_in_utc = false);

    // The entries of the folder `prefix` (none or empty: the top level), folders first, each
    // group by name. Hidden entries are listed too. Throws VTLError when the folder cannot be read.
    QList<ObjectStorageMeta> get_tree(const std::optional<QString> &prefix = std::nullopt) const;

    const int max_level;
    const bool get_dates_in_utc;

private:
    QList<ObjectStorageMeta> _list_folder(const QString &folder, int level) const;
    QDateTime _dated(const QDateTime &modified) const;
    ObjectStorageMeta _folder_entry(const QString &name, const QString &key, const QString &prefix) const;
};

}  // namespace vantrelcore
