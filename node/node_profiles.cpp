/*
 * Turns a worker's current data frame into a standalone HTML page and saves it beneath the node's
 * home. A request arrives through the dispatcher at create_profile, which checks the id, the
 * worker and its data before anything is written, then has profile_page build the whole text in
 * memory. That page is put together from small helpers that return HTML fragments, so text from
 * the data or the request has to be escaped where it enters a fragment. Problems found on the way
 * are answered as a failed OPResult, while a path that the home refuses surfaces as the exception
 * of NodePaths::resolve.
 */
#include "node_profiles.h"

#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/io/save_file_util.h"
#include "vantrelcore/stats/col_stats.h"
#include "vantrelcore/stats/data_stats.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

// The result is ready to be placed in HTML: text is escaped here, so callers must not escape it
// again. Invalid and null values become an empty cell.
QString cell(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Six significant digits keep the tables narrow, so 1234567.0 shows as 1.23457e+06. NaN counts
    // as missing and leaves the cell empty like a null.
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        return std::isnan(d) ? QString() : QString::number(d, 'g', 6);
    }
    return value.toString().toHtmlEscaped();
}

QString table(const DataFrame &df)
{
    QString html = QStringLiteral("<table>\n<tr>");
    for (const QString &name : df.column_names())
        html += QStringLiteral("<th>") + name.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr>\n");
    // Row numbers are int64_t because the frame's row count may exceed an int. A frame without
    // rows still gives a table with its header line.
    for (int64_t row = 0; row < df.row_count(); ++row) {
        html += QStringLiteral("<tr>");
        for (int col = 0; col < df.column_count(); ++col)
            html += QStringLiteral("<td>") + cell(df.column(col)->variant(row)) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}

// Column names of `a` that `b` lacks, escaped and joined; "none" when there are none.
QString missing_from(const DataFrame &a, const DataFrame &b)
{
    QStringList names;
    // Columns are matched by name alone, so a renamed column appears both as added and as removed.
    for (const QString &name : a.column_names())
        if (!b.has_column(name))
            names << name.toHtmlEscaped();
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

// The current data beside the data as loaded: both sizes, the columns the steps added or
// removed, and the summary of the data as loaded, to read against the current summary.
QString comparison(const DataFrame &df, const DataFrame &original)
{
    QString html = QStringLiteral("<h2>Compared with the original data</h2>\n");
    html += QStringLiteral("<p>Original: %1 rows, %2 columns. Current: %3 rows, %4 columns.</p>\n")
                .arg(original.row_count())
                .arg(original.column_count())
                .arg(df.row_count())
                .arg(df.column_count());
    // The order of the arguments decides the meaning. With original columns a, b and current
    // columns b, c, the first call finds c (added) and the second finds a (removed).
    html += QStringLiteral("<p>Columns added: ") + missing_from(df, original) + QStringLiteral("</p>\n");
    html += QStringLiteral("<p>Columns removed: ") + missing_from(original, df) + QStringLiteral("</p>\n");
    html += QStringLiteral("<h3>Original summary</h3>\n") + table(*DataStats::describe(original));
    return html;
}

// The page: the size, the summary table, the comparison with the data as loaded when asked
// for, then each column with its distinct values and, for numbers, its histogram.
QString profile_page(const QString &title, const DataFrame &df, const DataFrame *original)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + title.toHtmlEscaped()
                   + QStringLiteral("</title></head><body>\n<h1>") + title.toHtmlEscaped() + QStringLiteral("</h1>\n");
    html += QStringLiteral("<p>%1 rows, %2 columns</p>\n").arg(df.row_count()).arg(df.column_count());
    html += QStringLiteral("<h2>Summary</h2>\n") + table(*DataStats::describe(df));
    if (original)
        html += comparison(df, *original);
    for (const QString &name : df.column_names()) {
        html += QStringLiteral("<h2>") + name.toHtmlEscaped() + QStringLiteral("</h2>\n");
        // The distinct count stands outside the try block, so columns without number statistics
        // still show it.
        html += QStringLiteral("<p>%1 distinct values</p>\n").arg(DataStats::unique_values_count(df, name));
        try {
            // Compute runs before the list is opened. When it throws for a column, no half-written
            // list is left in the page.
            const ColStats stats = ColStats::compute(df, name);
            html += QStringLiteral("<ul>\n");
            for (auto it = stats.stats.cbegin(); it != stats.stats.cend(); ++it)
                html += QStringLiteral("<li>") + it.key().toHtmlEscaped() + QStringLiteral(": ") + cell(it.value()) + QStringLiteral("</li>\n");
            html += QStringLiteral("</ul>\n<p>Histogram:");
            // A bin needs two edges, so n counts go with n + 1 edges: edges 0, 5, 10 with counts
            // 3, 4 print as [0, 5): 3 [5, 10): 4.
            for (qsizetype i = 0; i < stats.hist_values.size(); ++i)
                html += QStringLiteral(" [%1, %2): %3").arg(cell(stats.bin_edges.value(i)), cell(stats.bin_edges.value(i + 1))).arg(stats.hist_values.at(i));
            html += QStringLiteral("</p>\n");
        } catch (const VTLError &) {
            // Text and date columns have no number statistics.
        }
    }
    return html + QStringLiteral("</body></html>\n");
}

NodeResponse create_profile(NodeContext &context, const NodeCall &call)
{
    const CreateProfileRequest request = CreateProfileRequest::from_request(call.request);
    // The id becomes part of a file name below, so it is checked before any path is built from it.
    if (!CreateProfileRequest::is_valid_uuid(request.profile_uuid))
        return {.op_result = OPResult::fail(QStringLiteral("The profile id may hold only letters, digits and \"-\""), {},
                                            OPResultErrorCode::INVALID_INPUT)};
    const auto worker = context.workers.find(call.worker_id);
    if (!worker)
        return {.op_result = OPResult::fail(QStringLiteral("The node has no worker %1").arg(call.worker_id), {}, OPResultErrorCode::NOT_FOUND)};
    if (worker->dask_worksheet())
        return {.op_result = OPResult::fail(QStringLiteral("Data profiles of DASK worksheets cannot be made on this node"))};
    const DataFramePtr df = worker->wsm ? worker->wsm->df() : nullptr;
    if (!df)
        return {.op_result = OPResult::fail(QStringLiteral("The worksheet has no data to profile"))};
    // The data as loaded, before any step; a worksheet without steps compares with itself.
    const DataFramePtr original = request.compare_to_original ? (worker->wsm->ws->original_df ? worker->wsm->ws->original_df : df) : nullptr;
    const QString path = context.paths.resolve(NodeProfiles::profile_path(request.profile_uuid));
    if (!context.paths.make_folders(QFileInfo(path).absolutePath()))
        return {.op_result = OPResult::fail(QStringLiteral("Could not write the profile"))};
    // QSaveFile writes to a temporary file and replaces the target at the commit. Leaving early
    // therefore keeps an earlier profile of the same id intact, and a failed write is remembered
    // and refuses the commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {.op_result = OPResult::fail(QStringLiteral("Could not write the profile"))};
    file.write(profile_page(request.profile_title, *df, original.get()).toUtf8());
    if (!vantrelcore::SaveFileUtil::commit(file))
        return {.op_result = OPResult::fail(QStringLiteral("Could not write the profile"))};
    return {.op_result = OPResult::ok(QStringLiteral("Profile created")), .fields = {{QStringLiteral("node_path"), path}}};
}

}  // namespace

QString NodeProfiles::profile_path(const QString &profile_uuid)
{
    // The layout comes from the request class, so a change there also moves the place where
    // create_profile writes.
    return CreateProfileRequest::node_path(profile_uuid);
}

void NodeProfiles::register_handlers(NodeDispatcher &dispatcher)
{
    dispatcher.add(CreateProfileRequest::KIND, create_profile, true);
}

}  // namespace vantrelnode
