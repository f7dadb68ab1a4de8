// Data exports and the spreadsheet round trip of WorksheetManager.
#include "vantrelcore/worksheet/worksheet_manager.h"

#include "vantrelcore/dp/dp_commands.h"
#include "vantrelcore/io/csv_writer.h"
#include "vantrelcore/io/json_writer.h"
#include "vantrelcore/io/xlsx_writer.h"
#include "vantrelcore/worksheet/source_loader.h"
#include "vantrelcore/worksheet/xl_prep_workbook.h"

#include <QDir>

#include <algorithm>

namespace vantrelcore {

namespace {

// Turns a missing frame into a VTLError, so the exports below can dereference the result without a
// test of their own. export_to_xl(args) catches it and hands it back as a failed result.
DataFramePtr require_df(const DataFramePtr &df)
{
    if (!df)
        throw VTLError(QStringLiteral("The worksheet has no data to export"));
    return df;
}

}  // namespace

namespace {

// Whether `names` holds every column of `df` once.
bool same_columns(const DataFrame &df, QStringList names)
{
    QStringList frame = df.column_names();
    // Both lists are sorted copies, so order does not count but repeats do: "b, a" matches a frame
    // with a and b, while "a, a, b" does not.
    std::sort(frame.begin(), frame.end());
    std::sort(names.begin(), names.end());
    return frame == names;
}

}  // namespace

// The frame and the view state are two snapshots taken one after the other, so a step run may
// change the data in between. The closing check catches that: names that do not match the frame
// give an empty list.
QStringList WorksheetManager::shown_column_order() const
{
    const DataFramePtr data = df();
    QList<std::pair<int, QString>> shown;
    for (const ColViewStat &column : col_view_stat_list())
        shown.append({column.view_index, column.col_name});
    // Columns that share a view_index keep their order in the view state.
    std::stable_sort(shown.begin(), shown.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList names;
    for (const auto &[index, name] : std::as_const(shown))
        names << name;
    return data && same_columns(*data, names) ? names : QStringList();
}

void WorksheetManager::export_to_csv(const QString &path, const QStringList &column_order) const
{
    const DataFramePtr data = require_df(df());
    const QStringList names = same_columns(*data, column_order) ? column_order : shown_column_order();
    // An empty list here means that neither order fits the data, and the frame's own column order
    // is written. The select is skipped when it would change nothing.
    const DataFramePtr ordered = !names.isEmpty() && names != data->column_names() ? data->select(names) : data;
    CsvWriter::write_file(*ordered, path, {.as_shown = true});
}

void WorksheetManager::export_to_json(const QString &path) const
{
    JsonWriter::write_file(*require_df(df()), path);
}

void WorksheetManager::export_to_xl(const QString &path, bool for_xl_prep) const
{
    if (for_xl_prep) {
        // The other overload reports failure as a result while this one promises to throw, so the
        // message is rethrown below.
        const OPResult r = export_to_xl(XLExportArgs{.export_file_path = path, .sampling_method = QStringLiteral("all"),
                                                     .sample_size = std::nullopt, .for_xl_prep = true});
        if (!r.success)
            throw VTLError(r.msg);
        return;
    }
    const DataFramePtr d = require_df(df());
    if (d->row_count() > CoreDef::MAX_EXCEL_ROWS)
        throw VTLError(QStringLiteral("Excel doesn't support more than %1 rows in a single sheet").arg(CoreDef::MAX_EXCEL_ROWS));
    XlsxWriter::write_file(*d, path);
}

OPResult WorksheetManager::export_to_xl(const XLExportArgs &args) const
{
    try {
        if (args.export_file_path.isEmpty())
            throw VTLError(QStringLiteral("No file path given for the Excel export"));
        const DataFramePtr d = require_df(df());
        RowSampling sampling;
        const std::optional<SamplingMethod> m = RowSampling::method_from_text(args.sampling_method);
        if (!m)
            throw VTLError(QStringLiteral("Unknown sampling technique '%1'").arg(args.sampling_method));
        sampling.method = *m;
        // ALL ignores sample_size. For the other methods a missing size means 50000 rows, and zero
        // or a negative size is refused.
        if (*m != SamplingMethod::ALL) {
            const qint64 rows = args.sample_size.value_or(50000);
            if (rows < 1)
                throw VTLError(QStringLiteral("The number of rows to export must be at least 1"));
            sampling.rows = rows;
        }
        const DataFramePtr sample = SourceLoader::sample(d, sampling);
        // The limit applies to the sample, not to the data: a frame of three million rows passes
        // when 50000 of them are exported.
        if (sample->row_count() > CoreDef::MAX_EXCEL_ROWS)
            throw VTLError(QStringLiteral("Excel doesn't support more than %1 rows in a single sheet").arg(CoreDef::MAX_EXCEL_ROWS));
        if (!args.for_xl_prep) {
            XlsxWriter::write_file(*sample, args.export_file_path);
        } else {
            XLPrepWorkbook::write(args.export_file_path, *sample, step_list());
        }
        return OPResult::ok(QStringLiteral("Excel export completed: %1").arg(QDir::toNativeSeparators(args.export_file_path)));
    } catch (const std::exception &e) {
        return OPResult::fail(QStringLiteral("Could not export to Excel: %1").arg(QString::fromUtf8(e.what())),
                              Err::get_err_traceback());
    }
}

// Only a failure to read gives INVALID_INPUT and empty texts. A workbook that was read but has
// unusable edits or commands still comes back as a success, so the caller must look at the second
// text too.
std::tuple<QString, QString, OPResult> WorksheetManager::import_from_xl(const QString &import_file_path) const
{
    try {
        const XLPrepResult r = XLPrepWorkbook::read(import_file_path);
        return {r.dp_content, r.errors_and_warnings, OPResult::ok(QStringLiteral("Excel Prep completed"))};
    } catch (const std::exception &e) {
        return {QString(), QString(),
                OPResult::fail(QStringLiteral("Could not import from Excel: %1").arg(QString::fromUtf8(e.what())),
                               Err::get_err_traceback(), OPResultErrorCode::INVALID_INPUT)};
    }
}

}  // namespace vantrelcore
