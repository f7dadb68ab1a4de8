#pragma once
// Reads CSV and other delimited text (tab-separated files, pasted spreadsheet cells) into a
// DataFrame: RFC 4180 quotes ("" inside a quoted field is one quote; quoted fields may hold
// delimiters and line breaks), a UTF-8 byte-order mark, LF, CRLF or CR line ends, a header
// line. Large inputs are split at record boundaries and parsed on all cores. Runs on the
// calling thread (a job's thread) and uses worker threads internally.
//
// Types are inferred per column from the kept rows: all values integers -> int64; integers
// beyond the signed 64-bit range -> uint64 when every value fits 0 .. 2^64-1 and none is
// missing, object (text) otherwise, so no digit is ever rounded away; numbers -> float64 (an
// int64 column with missing values is float64 too); True/False/true/false/
// TRUE/FALSE -> bool; ISO date-times ("2021-03-04", "2021-03-04 10:11:12.5",
// "2021-03-04T10:11") -> datetime64[ns]; anything else, or a mix, -> object (text, kept
// exactly as in the file). An unquoted empty field is a missing value; a quoted empty field
// ("") is an empty text. A column with no values at all is float64 (all missing).
//
// Header: names come from the first record; an empty name becomes "Unnamed: <position>",
// a repeated name gets the first free suffix ".1", ".2", ... (unique_column_names). A file
// with only a header gives a frame with those object columns and no rows. Blank lines, and
// lines of nothing but spaces and tabs (other than the delimiter), are skipped. A record with
// fewer fields than the header (real files leave out empty trailing fields, or hold one-field
// comment lines) is read with the fields it leaves out missing and counted in the report.
//
// Errors (DataReadError naming the file, line and column): a missing or unreadable file, an
// empty file (no header), a header of more than max_columns names, a record with more fields
// than the header, an unterminated quoted field, invalid UTF-8. BOTTOM and RANDOM sampling read every record and report the
// same errors; TOP reads only as far as it keeps rows. Cancellation through the control
// throws CancelledError.

#include <QByteArrayView>
#include <QString>

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/progress_control.h"
#include "vantrelcore/io/io_errors.h"
#include "vantrelcore/io/read_report.h"
#include "vantrelcore/io/row_sampling.h"

namespace vantrelcore {

struct CsvReadOptions {
    // ',' for CSV, '\t' for tab-separated text; any single ASCII byte except quote and line ends.
    char delimiter = ',';
    // Without a header the columns are named "0", "1", ...
    bool header = true;
    RowSampling sampling;
    // When false, every column stays text (object).
    bool infer_types = true;
    // Worker threads; 0 uses every core.
    int threads = 0;
    // Bytes per parallel piece; 0 chooses from the input size (small inputs are one piece).
    int64_t chunk_bytes = 0;
    ProgressControl control;
    // The most columns a file may have: a header past it is refused before it costs memory.
    int max_columns = DEFAULT_MAX_COLUMNS;
    // Filled with what the read met, when given.
    ReadReport *report = nullptr;

    static constexpr int DEFAULT_MAX_COLUMNS = 100000;
};

class CsvReader {
public:
    static DataFramePtr read_file(const QString &path, const CsvReadOptions &options = {});
    // Reads bytes held in memory (UTF-8); `source_name` stands for the file in messages.
    static DataFramePtr read_bytes(QByteArrayView data, const CsvReadOptions &options = {},
                                   const QString &source_name = QStringLiteral("text"));
};

}  // namespace vantrelcore
