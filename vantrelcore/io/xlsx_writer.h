#pragma once
// Writes a DataFrame as an XLSX workbook with one worksheet: a header row with the column
// names, then one row per frame row; numbers as numbers, booleans as booleans, date-times as
// dates with the format "yyyy-mm-dd hh:mm:ss" (to the millisecond), texts and categories as shared strings,
// missing values (and infinities) as empty cells. The workbook is complete before it
// replaces an existing file. Runs on the calling thread.

#include <QString>

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/progress_control.h"
#include "vantrelcore/io/io_errors.h"

namespace vantrelcore {

struct XlsxWriteOptions {
    QString sheet_name = QStringLiteral("Sheet1");
    ProgressControl control;
};

class XlsxWriter {
public:
    // Throws DataWriteError when the file cannot be written or the frame has more rows or
    // columns than a worksheet holds (1,048,575 data rows, 16,384 columns).
    static void write_file(const DataFrame &df, const QString &path, const XlsxWriteOptions &options = {});
};

}  // namespace vantrelcore
