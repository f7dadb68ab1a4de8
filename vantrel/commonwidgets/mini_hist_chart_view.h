#pragma once
// The small bar chart of a column's histogram: one bar per bin, a rich-text tool tip for the
// bar under the pointer, and a click handler told which bar was pressed. GUI thread.

#ifndef Q_MOC_RUN
#include "shared/number_format_util.h"
#endif

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QList>
#include <QPointF>
#include <functional>

namespace runtimecontext {
class AppState;
}

namespace vantrel {

// Draws at most one series (`series`, holding `bar_set`). With three or more bins the bars
// are vertical ranges; one or two bins are single values drawn as horizontal bars.
class MiniHistChartView : public QChartView {
public:
    using ClickHandler = std::function<void()>;

    // The view takes ownership of `chart` (a new, empty one). Only runtimecontext's dark-mode
    // flag is read, once, here; without a state the light colours are used.
    MiniHistChartView(QChart *chart, QWidget *parent, ClickHandler on_vtl_click_handler,
                      runtimecontext::AppState *runtimecontext = nullptr);

    // Replaces the drawn histogram. bin_edges holds one entry more than hist_values.
    void update_chart(const QList<qint64> &hist_values, const QList<double> &bin_edges,
                      qint64 hist_val_total_count, double avg_val, double std_val);

    // The panel lays the view out without margins.
    using QAbstractScrollArea::setViewportMargins;

    // -1 placeholders until the first update_chart.
    QList<double> bin_edges{-1};
    QList<qint64> hist_values{-1};
    qint64 hist_val_total_count = -1;
    double avg_val = -1.0;
    double std_val = -1.0;

    ClickHandler on_vtl_click_handler;
    runtimecontext::AppState *runtimecontext = nullptr;
    // The bar index of the last mouse press or move; not range-checked.
    int current_series_pos = 0;
    QBarSet *bar_set = nullptr;
    // A QBarSeries (vertical) or a QHorizontalBarSeries.
    QAbstractBarSeries *series = nullptr;
    NumberFormatUtil vtl_number_format_util;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // The bar index under a view position: the category value rounded half to even.
    int _bar_index_at(const QPointF &position) const;
    // The tool-tip text of bar i (which lies within the bars).
    QString _tool_tip_text(int i) const;
};

}  // namespace vantrel
