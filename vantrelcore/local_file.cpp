#include "vantrelcore/local_file.h"

#include "vantrelcore/core_def.h"

#include <QFile>
#include <QFileInfo>

namespace vantrelcore {

QStringList LocalFile::app_file_suffixes()
{
    return {QStringLiteral(".csv"), QStringLiteral(".tsv"), QStringLiteral(".txt"),
            QStringLiteral(".json"), QStringLiteral(".xlsx"), CoreDef::APP_FILE_TYPE};
}

bool LocalFile::can_app_open(const QString &file_path)
{
    if (file_path.isEmpty() || QFileInfo(file_path).isDir())
        return false;
    const QString lower = file_path.toLower();
    for (const QString &suffix : app_file_suffixes()) {
        if (lower.endsWith(suffix) && lower.size() > suffix.size())
            return true;
    }
    return false;
}

bool LocalFile::is_zip_file(const QString &file_path)
{
    // The end-of-central-directory record (22 bytes plus a comment of at most 65535
    // bytes) closes every zip archive; a file without it is no archive a reader accepts.
    static const QByteArray eocd_signature("PK\x05\x06", 4);
    constexpr qint64 eocd_size = 22;
    constexpr qint64 max_comment = 65535;
    QFile file(file_path);
    if (file_path.isEmpty() || !QFileInfo(file_path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < eocd_size)
        return false;
    const qint64 tail_size = qMin(size, eocd_size + max_comment);
    if (!file.seek(size - tail_size))
        return false;
    const QByteArray tail = file.read(tail_size);
    if (tail.size() != tail_size)
        return false;
    // Search from the end; the record must fit, with its comment, before the file ends.
    for (qsizetype pos = tail.lastIndexOf(eocd_signature); pos >= 0;
         pos = pos > 0 ? tail.lastIndexOf(eocd_signature, pos - 1) : -1) {
        if (tail.size() - pos < eocd_size)
            continue;
        const auto comment_len = static_cast<quint8>(tail[pos + 20]) |
                                 (static_cast<quint8>(tail[pos + 21]) << 8);
        if (pos + eocd_size + comment_len == tail.size())
            return true;
    }
    return false;
}

}  // namespace vantrelcore
