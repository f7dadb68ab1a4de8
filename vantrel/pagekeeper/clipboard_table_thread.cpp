#include "pagekeeper/clipboard_table_thread.h"

#include "vantrelcore/io/io_errors.h"
#include "vantrelcore/io/tsv_text.h"

#include <vector>

namespace vantrel {

using vantrelcore::DataFramePtr;

ClipboardTableThread::ClipboardTableThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                           const QString &text)
    : VTLThread(parent, runtimecontext, {}, {}, QStringLiteral("Could not read the clipboard as a table")), text(text)
{
}

DataFramePtr ClipboardTableThread::table_from_text(const QString &text)
{
    // An empty clipboard holds nothing to paste; it is no broken table.
    if (text.trimmed().isEmpty())
        return nullptr;
    DataFramePtr df = vantrelcore::TsvText::to_frame(text, true);
    if (!df || df->row_count() == 0)
        return nullptr;
    QStringList empty_columns;
    for (int col = 0; col < df->column_count(); ++col) {
        if (df->column(col)->null_count() == df->row_count())
            empty_columns.append(df->column_name(col));
    }
    if (!empty_columns.isEmpty())
        df = df->dropped(empty_columns);
    std::vector<int64_t> kept_rows;
    for (int64_t row = 0; row < df->row_count(); ++row) {
        bool all_missing = true;
        for (int col = 0; col < df->column_count() && all_missing; ++col)
            all_missing = df->is_null(row, col);
        if (!all_missing)
            kept_rows.push_back(row);
    }
    if (int64_t(kept_rows.size()) != df->row_count())
        df = df->take(kept_rows);
    return df;
}

void ClipboardTableThread::_run()
{
    try {
        df = table_from_text(text);
    } catch (const vantrelcore::DataReadError &e) {
        // The reader's own words (line and problem) tell the user what is wrong with the text.
        op_result = vantrelcore::OPResult::fail(e.message());
    }
}

}  // namespace vantrel
