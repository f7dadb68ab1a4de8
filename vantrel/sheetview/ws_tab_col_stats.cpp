// The column statistics of a worksheet: when exactly one visible numeric or boolean column is
// selected, its distribution goes to the mini histogram and a count, sum and standard
// deviation line to the status bar. Statistics are computed by jobs and cached per column
// until the next step run. GUI thread; only the computation runs on the jobs' threads.
#include "sheetview/ws_tab.h"

#include "commonwidgets/mini_hist.h"
#include "runtimecontext/app_state.h"
#include "sheetchrome/ws_tab_ui.h"
#include "shared/number_format_util.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

void WSTab::clear_col_stats_cache()
{
    col_stats_cache_list = {};
    ++col_stats_cache_generation;
}

void WSTab::_handle_col_stats_change()
{
    const QStringList selected = get_selected_columns(false, true);
    if (selected.size() != 1) {
        _hide_col_stats();
        return;
    }
    const QString &name = selected.first();
    // The strip's own visibility, not a remembered flag: coming back to the tab puts the strip
    // on the toolbar hidden, and the same column selected again must show it again.
    if (ui->mini_hist_action && ui->mini_hist_action->isVisible() && last_hist_col_name == name)
        return;
    const vantrelcore::DataFramePtr df = wsm->df();
    const QString type = df && df->has_column(name) ? df->type_name(name) : QString();
    if (is_numeric_type_name(type) || type.startsWith(QLatin1String("bool"))) {
        if (!display_col_stats(name))
            _start_col_stats_thread(name);
    } else {
        _hide_col_stats();
    }
}

bool WSTab::display_col_stats(const std::optional<QString> &col_name)
{
    try {
        QString name = col_name.value_or(QString());
        if (name.isEmpty()) {
            const QStringList selected = get_selected_columns(false, true);
            if (selected.size() != 1)
                return false;
            name = selected.first();
        }
        last_hist_col_name = name;
        for (const vantrelcore::ColStats &entry : std::as_const(col_stats_cache_list)) {
            if (entry.col_name != name)
                continue;
            const QVariantMap &stats = entry.stats;
            for (const char *key : {"count", "min", "25%", "50%", "75%", "max", "mean", "std"})
                if (!stats.contains(QLatin1String(key)))
                    throw vantrelcore::VTLError(QStringLiteral("The statistics have no ") + QLatin1String(key));
            bool mean_ok = false;
            bool std_ok = false;
            const double mean = stats.value(QStringLiteral("mean")).toDouble(&mean_ok);
            const double std_var = stats.value(QStringLiteral("std")).toDouble(&std_ok);
            if (!mean_ok || !std_ok)
                throw vantrelcore::VTLError(QStringLiteral("The mean or the standard deviation is not a number"));
            // A count that is no whole number would otherwise show as 0 rows with a sum of 0.
            bool count_ok = false;
            const qint64 count = stats.value(QStringLiteral("count")).toLongLong(&count_ok);
            if (!count_ok)
                throw vantrelcore::VTLError(QStringLiteral("The count is not a whole number"));
            // The strip is shown only once it holds this column's figures.
            ui->mini_hist->update_stats(entry.hist_values, entry.bin_edges, count, stats.value(QStringLiteral("min")),
                                        stats.value(QStringLiteral("25%")), stats.value(QStringLiteral("50%")),
                                        stats.value(QStringLiteral("75%")), stats.value(QStringLiteral("max")),
                                        stats.value(QStringLiteral("mean")), stats.value(QStringLiteral("std")),
                                        entry.is_boolean_field);
            ui->display_mini_hist();
            col_stats_shown = true;
            _display_status_bar_stats(count, mean, std_var);
            return true;
        }
    } catch (const std::exception &e) {
        logger.debug(QStringLiteral("Cannot show histogram"), true);
    }
    _hide_col_stats();
    return false;
}

void WSTab::_display_status_bar_stats(qint64 total_rows, double mean, double std_var)
{
    const NumberFormatUtil &format = *number_format_util;
    show_status_bar2(QStringLiteral(" Count: ") + QString::fromStdString(format.format_number(total_rows))
                     + QStringLiteral("   |   Sum: ") + QString::fromStdString(format.format_number(double(total_rows) * mean))
                     + QStringLiteral("   |   Std Dev: ") + QString::fromStdString(format.format_number(std_var))
                     + QLatin1Char(' '));
}

void WSTab::_start_col_stats_thread(const QString &selected_column_name)
{
    auto *job = new ColStatsThread(mainframe(), runtimecontext, wsm, selected_column_name);
    // The handler runs only while this tab lives: a finished job of a closed tab touches nothing.
    // Figures of a job started before a step run describe the data before that step: kept in
    // the emptied cache they would be shown as the figures of the new data, so they are dropped
    // (the step's end selects the column again, which computes it anew).
    QPointer<WSTab> self(this);
    const int generation = col_stats_cache_generation;
    runtimecontext->thread_manager->start_dynamic_thread(
        job,
        [self, generation](QThread *finished) {
            if (self && !self->deleted && self->col_stats_cache_generation == generation)
                self->_col_stats_thread_finished(static_cast<ColStatsThread *>(finished));
        },
        this);
}

void WSTab::_col_stats_thread_finished(ColStatsThread *col_stats_thread)
{
    if (!col_stats_thread->col_stats)
        return;
    bool replaced = false;
    for (vantrelcore::ColStats &entry : col_stats_cache_list)
        if (entry.col_name == col_stats_thread->col_name) {
            entry = *col_stats_thread->col_stats;
            replaced = true;
        }
    if (!replaced)
        col_stats_cache_list.append(*col_stats_thread->col_stats);
    // The selection may have moved on while the job ran: its figures are kept for later, and
    // shown only while their column is still the one selected. The status-bar line names no
    // column, so showing them beside another selected column would give that column's count,
    // sum and spread wrongly, and the histogram's filter offers would act on a column the
    // user is not looking at.
    const QStringList selected = get_selected_columns(false, true);
    if (selected.size() == 1 && selected.first() == col_stats_thread->col_name)
        display_col_stats(col_stats_thread->col_name);
}

void WSTab::_hide_col_stats()
{
    ui->hide_mini_hist();
    col_stats_shown = false;
    if (statusbar())
        show_status_bar2(QString());
}

}  // namespace vantrel
