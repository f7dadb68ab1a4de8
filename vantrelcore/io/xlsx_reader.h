#pragma once
// Reads the first worksheet of an XLSX workbook into a DataFrame: shared and inline strings,
// numbers (integers when written without a fraction), booleans, error values (as their text)
// and dates (numbers whose cell style has a date or time number format, in the 1900 or 1904
// date system). The first row holds the column names (an empty name becomes
// "Unnamed: <position>", repeated names get ".1", ".2"); completely empty rows are skipped.
// Types per column follow the JSON reader's rules. Runs on the calling thread.
//
// Errors (DataReadError naming the file): a missing file, a file that is not a workbook or
// lacks its parts, a malformed part (with its line), an empty first sheet.

#include <QString>
#include <cstdint>

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/progress_control.h"
#include "vantrelcore/io/io_errors.h"
#include "vantrelcore/io/row_sampling.h"

namespace vantrelcore {

struct XlsxReadOptions {
    RowSampling sampling;
    // Without a header row the columns are named "0", "1", ...
    bool header = true;
    ProgressControl control;
    // The most bytes of text the kept cells may hold: a shared string is written once and may
    // be named by any number of cells, each of which holds a copy.
    int64_t max_text_bytes = DEFAULT_MAX_TEXT_BYTES;

    static constexpr int64_t DEFAULT_MAX_TEXT_BYTES = int64_t(2) << 30;
};

class XlsxReader {
public:
    // False when the library was built without workbook support.
    static bool is_available();
    static DataFramePtr read_file(const QString &path, const XlsxReadOptions &options = {});
};

}  // namespace vantrelcore
