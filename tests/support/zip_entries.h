#pragma once
// Reads and replaces single entries of a zip archive (an XLSX workbook, say), so that a test
// can edit a workbook as a spreadsheet program would.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <zip.h>

namespace testsupport {

// Replaces one entry of a zip archive by new bytes.
inline bool replace_entry(const QString &path, const char *name, const QByteArray &bytes)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), 0, &err);
    if (!z)
        return false;
    zip_source_t *src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    const bool ok = src && zip_file_add(z, name, src, ZIP_FL_OVERWRITE) >= 0;
    return zip_close(z) == 0 && ok;
}

inline QByteArray read_entry(const QString &path, const char *name)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    zip_stat_t st;
    zip_stat_init(&st);
    QByteArray out;
    if (zip_stat(z, name, 0, &st) == 0) {
        out.resize(qsizetype(st.size));
        zip_file_t *f = zip_fopen(z, name, 0);
        zip_fread(f, out.data(), st.size);
        zip_fclose(f);
    }
    zip_discard(z);
    return out;
}

}  // namespace testsupport
