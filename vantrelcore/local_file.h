#pragma once
// Files on the local disk: what the application can open, the figures and preview of a file,
// and folder creation and deletion. Safe to use from any thread.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace vantrelcore {

class DataFrame;

// What a quick read of a file tells: its first rows, its size and an estimate of its rows.
struct FileReadStats {
    // The first rows (at most LocalFile::PREVIEW_ROWS); none for a kind that is not a table.
    std::shared_ptr<const DataFrame> preview_df;
    // A text preview for files that are not tables; empty otherwise.
    QString preview_text;
    int64_t file_size = 0;
    // Exact when the whole file fitted into the preview, otherwise estimated from the bytes the
    // preview rows take; none when it cannot be told.
    std::optional<int64_t> estimated_rows;
};

class LocalFile {
public:
    // Rows read for a preview.
    static constexpr int64_t PREVIEW_ROWS = 1000;

    // Reads the first rows of an existing regular file with the local engine. Throws VTLError
    // (a missing file, a folder) or the reader's DataReadError (a damaged file).
    FileReadStats get_file_read_stats(const QString &file_path) const;
    // Creates the folder (and missing parents). Throws VTLError when it cannot.
    void create_folder(const QString &full_path) const;
    // Deletes files, and folders with everything under them when delete_sub_keys is set (an
    // empty folder otherwise). Throws VTLError for an empty key or a failed deletion.
    void delete_keys(const QStringList &key_list, bool delete_sub_keys = false) const;

    // The suffixes (lower case, with the dot) of the files the application loads as
    // worksheets: text tables, JSON, spreadsheets and its own worksheet files.
    static QStringList app_file_suffixes();
    // True when the application can open the file as a worksheet: a path that is not a
    // folder and ends (in any case) with one of app_file_suffixes().
    static bool can_app_open(const QString &file_path);
    // True for a readable zip archive (judged by its end-of-archive record, as zip readers
    // find it), whatever its name.
    static bool is_zip_file(const QString &file_path);
};

}  // namespace vantrelcore
