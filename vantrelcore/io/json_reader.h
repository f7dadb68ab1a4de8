#pragma once
// Reads JSON tables into a DataFrame: an array of records ([{"a": 1, "b": "x"}, ...]) or JSON
// lines (one record object per line). Columns appear in the order their keys are first seen;
// a record without a key has a missing value there. Types per column: all integers -> int64
// (float64 when some are missing), numbers -> float64, true/false -> bool, texts that are all
// ISO date-times -> datetime64[ns], other texts -> object; null is missing; a mix of kinds,
// or nested arrays and objects, -> object holding each value's text (nested values as
// compact JSON). Runs on the calling thread.
//
// Errors (DataReadError naming the file and line): a missing file, an empty file, malformed
// JSON (the message gives the character position in the line), a record that is not an
// object, invalid UTF-8.

#include <QByteArrayView>
#include <QString>

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/progress_control.h"
#include "vantrelcore/io/io_errors.h"
#include "vantrelcore/io/row_sampling.h"

namespace vantrelcore {

enum class JsonFormat {
    AUTO,     // an array when the text starts with "[", JSON lines otherwise
    RECORDS,  // an array of record objects
    LINES,    // one record object per line
};

struct JsonReadOptions {
    JsonFormat format = JsonFormat::AUTO;
    RowSampling sampling;
    ProgressControl control;
};

class JsonReader {
public:
    static DataFramePtr read_file(const QString &path, const JsonReadOptions &options = {});
    static DataFramePtr read_bytes(QByteArrayView data, const JsonReadOptions &options = {},
                                   const QString &source_name = QStringLiteral("text"));
};

}  // namespace vantrelcore
