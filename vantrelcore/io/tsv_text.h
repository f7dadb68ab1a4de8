#pragma once
// The clipboard form of a table: tab-separated text, as spreadsheet programs copy and paste
// cells. Runs on the calling thread.

#include <QString>

#include "vantrelcore/frame/data_frame.h"

namespace vantrelcore {

class TsvText {
public:
    // A header line with the column names (when `header`), then one line per row; cells
    // separated by tabs, each line ended by "\n"; values as their default texts, a missing
    // value and an empty text both an empty field; a cell holding a tab, a quote or a line
    // break is quoted as in CSV.
    static QString from_frame(const DataFrame &df, bool header = true);
    // Pasted tab-separated text back into a frame, with the CSV reader's type inference and
    // errors (DataReadError with source name "clipboard").
    static DataFramePtr to_frame(const QString &text, bool header = true);
};

}  // namespace vantrelcore
