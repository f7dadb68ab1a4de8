// The preview figures of a local file, its folder creation and its deletion.
#include "vantrelcore/local_file.h"

#include "vantrelcore/core_def.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/io/file_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantrelcore {

namespace {

// Bytes taken by the first `lines` lines of a line-based file; none when the file ends first.
std::optional<int64_t> bytes_of_first_lines(const QString &file_path, int64_t lines)
{
    // The file is opened without text translation, so line ends count with their real size and the
    // sum can be compared with the file size. A blank line still returns its line break; an empty
    // result therefore means the end of the file or a read error.
    QFile file(file_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    int64_t read = 0;
    for (int64_t i = 0; i < lines; ++i) {
        const QByteArray line = file.readLine();
        if (line.isEmpty())
            return std::nullopt;
        read += line.size();
    }
    return read;
}

// Only for these kinds does get_file_read_stats() treat a row as a line, which its estimate from
// bytes rests on. Longer files of other kinds get no estimate.
bool is_line_based(FileKind kind)
{
    return kind == FileKind::CSV || kind == FileKind::TSV || kind == FileKind::TEXT || kind == FileKind::JSON_LINES;
}

}  // namespace

FileReadStats LocalFile::get_file_read_stats(const QString &file_path) const
{
    const QFileInfo info(file_path);
    if (file_path.isEmpty() || !info.exists())
        throw VTLError(QStringLiteral("File not found: ") + file_path);
    if (!info.isFile())
        throw VTLError(QStringLiteral("Not a file: ") + file_path);
    FileReadStats stats;
    stats.file_size = info.size();
    const FileKind kind = FileReader::kind_of(file_path);
    // An unknown kind is not an error: the caller gets the file size, with no preview and no row
    // count.
    if (kind == FileKind::UNKNOWN)
        return stats;
    // One row more than shown tells whether the file goes on after the preview.
    FileReadOptions options;
    options.sampling = RowSampling{.method = SamplingMethod::TOP, .rows = PREVIEW_ROWS + 1};
    DataFramePtr df = FileReader::read(file_path, options);
    const int64_t read_rows = df->row_count();
    // A file of exactly 1000 rows ends up here with an exact count; one of 1001 rows goes on to
    // the estimate.
    if (read_rows <= PREVIEW_ROWS) {
        stats.preview_df = df;
        stats.estimated_rows = read_rows;
        return stats;
    }
    stats.preview_df = df->head(PREVIEW_ROWS);
    if (is_line_based(kind)) {
        // The header line (when there is one) plus the preview rows, scaled to the whole file.
        const int64_t header_lines = kind == FileKind::JSON_LINES ? 0 : 1;
        if (const auto used = bytes_of_first_lines(file_path, header_lines + PREVIEW_ROWS); used && *used > 0) {
            const double rows_per_byte = double(PREVIEW_ROWS) / double(*used);
            // If the header and 1000 rows take 50,000 bytes of a 1,000,000-byte file, the estimate
            // is 20,000 rows. The lower bound holds because 1001 rows were really read: 10,000
            // bytes used of 10,005 would otherwise give 1000.
            stats.estimated_rows = std::max<int64_t>(PREVIEW_ROWS + 1, int64_t(double(stats.file_size) * rows_per_byte));
        }
    }
    return stats;
}

void LocalFile::create_folder(const QString &full_path) const
{
    if (full_path.trimmed().isEmpty())
        throw VTLError(QStringLiteral("No folder name given"));
    // mkpath() also succeeds for a folder that already exists, so that case needs its own test. A
    // regular file at this path passes here and makes mkpath() fail.
    if (QFileInfo(full_path).isDir())
        throw VTLError(QStringLiteral("The folder already exists: ") + full_path);
    if (!QDir().mkpath(full_path))
        throw VTLError(QStringLiteral("Could not create the folder ") + full_path);
}

void LocalFile::delete_keys(const QStringList &key_list, bool delete_sub_keys) const
{
    // Keys are deleted in order and the first failure throws, so the keys before it are already
    // gone by then.
    for (const QString &key : key_list) {
        if (key.trimmed().isEmpty())
            throw VTLError(QStringLiteral("No file or folder given to delete"));
        const QFileInfo info(key);
        // exists() follows links and is false for a dangling one; the second test lets such a link
        // be deleted.
        if (!info.exists() && !info.isSymLink())
            throw VTLError(QStringLiteral("Not found: ") + key);
        bool removed = false;
        // A link to a folder goes to the file branch, which removes the link and leaves the folder
        // it points to untouched. Without this test, removeRecursively() could empty the target.
        if (info.isDir() && !info.isSymLink()) {
            QDir dir(key);
            removed = delete_sub_keys ? dir.removeRecursively() : QDir().rmdir(key);
        } else {
            removed = QFile::remove(key);
        }
        if (!removed)
            throw VTLError(QStringLiteral("Could not delete ") + key);
    }
}

}  // namespace vantrelcore
