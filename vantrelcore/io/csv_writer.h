#pragma once
// Writes a DataFrame as CSV or other delimited text: a header line with the column names,
// then one line per row, "\n" line ends, UTF-8 without a byte-order mark. Each value is
// written as its default text (Column::text: "12.5", "True", "2021-03-04 00:00:00"); a
// missing value is an empty field and an empty text is written as "" so that the reader
// tells them apart (unless the options say otherwise). A field holding the delimiter, a quote or a line break is quoted, with
// quotes doubled. Files are written through a temporary file and replaced only when
// complete. Runs on the calling thread.

#include <QByteArray>
#include <QString>

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/progress_control.h"
#include "vantrelcore/io/io_errors.h"

namespace vantrelcore {

struct CsvWriteOptions {
    char delimiter = ',';
    bool header = true;
    // Values as a worksheet shows them, for files written for people: a whole real number
    // without ".0" ("5", not "5.0"), and the dates of a date-time column none of whose values
    // has a time of day without one ("2021-03-04"). Otherwise every value keeps its default
    // text, which reads back as the same type.
    bool as_shown = false;
    // An empty text is written as "" so that the reader tells it from a missing value. Text
    // meant to be pasted (the clipboard) leaves it an empty field, as spreadsheets copy one.
    bool quote_empty_text = true;
    ProgressControl control;
};

class CsvWriter {
public:
    // Throws DataWriteError when the file cannot be written, CancelledError on cancellation
    // (the file is then left as it was).
    static void write_file(const DataFrame &df, const QString &path, const CsvWriteOptions &options = {});
    static QByteArray to_bytes(const DataFrame &df, const CsvWriteOptions &options = {});

    // Appends the text of one cell, quoted when needed, to out.
    static void append_cell(std::string &out, const Column &column, int64_t row, char delimiter,
                            bool quote_empty_text = true);
    // Appends a text field, quoted when it holds the delimiter, a quote or a line break, or
    // when `quote_empty` and it is empty.
    static void append_field(std::string &out, std::string_view text, char delimiter, bool quote_empty);
};

}  // namespace vantrelcore
