/*
 * Turns folders on the local disk into lists of storage entries. get_tree() either builds the top
 * level from the home folder and the drives, or hands the given folder to _list_folder(), which
 * calls itself for subfolders until max_level is reached. Each entry's key is a full path that can
 * be passed back to get_tree() to list the next level. The object holds just its two constant
 * settings, so calls share no changing state.
 */
#include "vantrelcore/local_file_meta_tree.h"

#include "vantrelcore/core_def.h"

#include <QDir>
#include <QTimeZone>
#include <QFileInfo>

namespace vantrelcore {

namespace {

// The check keeps a root from getting a double slash: "/" and "home" give "/home", while "/home"
// and "ann" give "/home/ann".
QString join_key(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace

LocalFileMetaTree::LocalFileMetaTree(int max_level, bool get_dates_in_utc)
    : max_level(max_level), get_dates_in_utc(get_dates_in_utc)
{
}

QDateTime LocalFileMetaTree::_dated(const QDateTime &modified) const
{
    if (get_dates_in_utc)
        return modified.toUTC();
    // A file time carries the zone it is read in, so that its text can name that zone.
    return modified.toTimeZone(QTimeZone::systemTimeZone());
}

QList<ObjectStorageMeta> LocalFileMetaTree::get_tree(const std::optional<QString> &prefix) const
{
    if (prefix && !prefix->isEmpty())
        return _list_folder(*prefix, 0);
    QList<ObjectStorageMeta> top;
    const QString home = QDir::homePath();
    top.append(_folder_entry(home, home, QString()));
    for (const QFileInfo &drive : QDir::drives()) {
        const QString root = drive.absoluteFilePath();
        // A home folder that is itself a drive root would otherwise be listed twice.
        if (root != home)
            top.append(_folder_entry(root, root, QString()));
    }
    return top;
}

ObjectStorageMeta LocalFileMetaTree::_folder_entry(const QString &name, const QString &key, const QString &prefix) const
{
    ObjectStorageMeta meta;
    meta.name = name;
    meta.key = key;
    meta.prefix = prefix;
    meta.is_folder = true;
    const QFileInfo info(key);
    // A path that is missing, such as a home folder not yet created, is still listed, but without
    // a date.
    if (info.exists()) {
        const QDateTime modified = info.lastModified();
        meta.last_modified = _dated(modified);
    }
    return meta;
}

QList<ObjectStorageMeta> LocalFileMetaTree::_list_folder(const QString &folder, int level) const
{
    const QDir dir(folder);
    if (!dir.exists())
        throw VTLError(QStringLiteral("Folder not found: ") + folder);
    if (!QFileInfo(folder).isReadable())
        throw VTLError(QStringLiteral("Could not read the folder ") + folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::DirsFirst | QDir::Name);
    QList<ObjectStorageMeta> list;
    list.reserve(entries.size());
    for (const QFileInfo &entry : entries) {
        ObjectStorageMeta meta;
        meta.name = entry.fileName();
        meta.key = join_key(folder, entry.fileName());
        meta.prefix = folder;
        meta.is_folder = entry.isDir();
        if (!meta.is_folder)
            meta.size = entry.size();
        const QDateTime modified = entry.lastModified();
        // A dangling link, for example, has no valid time; its date then stays unset.
        if (modified.isValid())
            meta.last_modified = _dated(modified);
        // With max_level 1, the listing at level 0 loads its subfolders at level 1, and those load
        // nothing further. An unreadable subfolder is listed without children, because the nested
        // call would throw and lose the whole listing. LOADED tells an empty folder from one not
        // yet looked into.
        if (meta.is_folder && level < max_level && entry.isReadable()) {
            meta.children = _list_folder(meta.key, level + 1);
            meta.children_loaded = StorageMetaChildrenLoadStatus::LOADED;
        }
        list.append(meta);
    }
    return list;
}

}  // namespace vantrelcore
