#pragma once
// Reads or writes a table file of any supported kind, chosen by the file's extension:
// ".csv"; ".tsv" and ".tab" (tab-separated); ".txt" (tab-separated when its first line holds
// a tab, comma-separated otherwise); ".json" (array of records or JSON lines); ".jsonl" and
// ".ndjson" (JSON lines); ".xlsx" (first worksheet). Runs on the calling thread.

#include <QString>

#include <optional>

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/progress_control.h"
#include "vantrelcore/io/io_errors.h"
#include "vantrelcore/io/row_sampling.h"

namespace vantrelcore {

enum class FileKind { CSV, TSV, TEXT, JSON, JSON_LINES, XLSX, UNKNOWN };

struct FileReadOptions {
    RowSampling sampling;
    ProgressControl control;
    // The kind to read the file as; by the path's extension when none (a path without one,
    // such as an open descriptor's, needs it).
    std::optional<FileKind> kind;
};

class FileReader {
public:
    static FileKind kind_of(const QString &path);
    static bool can_read(const QString &path) { return kind_of(path) != FileKind::UNKNOWN; }
    // Throws DataReadError (an unsupported extension included) or CancelledError.
    static DataFramePtr read(const QString &path, const FileReadOptions &options = {});
};

class FileWriter {
public:
    // Writes by extension (".txt" is tab-separated); DataWriteError for an unsupported one.
    static void write(const DataFrame &df, const QString &path, const ProgressControl &control = {});
};

}  // namespace vantrelcore
