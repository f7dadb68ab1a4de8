#pragma once
// The column mini-histogram of the worksheet's tool bar: the bar chart of the selected column
// between two grids of three label/value pairs (quartiles, extremes and mean, or the one or
// two values of a column that has no more). GUI thread.

#include "commonwidgets/mini_hist_chart_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <array>

namespace vantrel {

class MiniHist : public QWidget {
public:
    // on_vtl_click_handler is called, without arguments, when a bar is pressed; the clicked
    // bar is then read from vtl_stats_chart_view.
    explicit MiniHist(QWidget *parent, MiniHistChartView::ClickHandler on_vtl_click_handler = {},
                      runtimecontext::AppState *runtimecontext = nullptr);

    // Redraws the chart and the six pairs and sets the panel's maximum size. The statistics are
    // numbers: a floating-point value is shown through the number formatter, an integer as its
    // plain digits. A histogram whose rows all lie in the first and last bins becomes two bars,
    // one whose rows all lie in the sixth bin one bar; the chart view keeps that reduced form.
    // Throws VTLError for empty hist_values, or when bin_edges is too short for a step; then
    // nothing has changed when hist_values is empty.
    void update_stats(const QList<qint64> &hist_values, const QList<double> &bin_edges, qint64 hist_val_total_count,
                      const QVariant &min_val, const QVariant &p25_val, const QVariant &p50_val,
                      const QVariant &p75_val, const QVariant &max_val, const QVariant &avg_val,
                      const QVariant &std_val, bool is_boolean_field = false);

    // Accepted for callers; the chart keeps the animations it has.
    void set_chart_animation(bool animated);

    runtimecontext::AppState *runtimecontext = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QGridLayout *gridLayoutLeft = nullptr;
    QGridLayout *gridLayoutRight = nullptr;
    QLabel *left1Label = nullptr;
    QLabel *left1ValueLabel = nullptr;
    QLabel *left2Label = nullptr;
    QLabel *left2ValueLabel = nullptr;
    QLabel *left3Label = nullptr;
    QLabel *left3ValueLabel = nullptr;
    QLabel *right1Label = nullptr;
    QLabel *right1ValueLabel = nullptr;
    QLabel *right2Label = nullptr;
    QLabel *right2ValueLabel = nullptr;
    QLabel *right3Label = nullptr;
    QLabel *right3ValueLabel = nullptr;
    MiniHistChartView *vtl_stats_chart_view = nullptr;
    NumberFormatUtil vtl_number_format_util{true};

private:
    using LabelAndValue = QPair<QString, QVariant>;
    // Writes six pairs into the label and value widgets, down the left grid, then the right.
    void _update_bucket_labels(const QList<LabelAndValue> &arr_label_and_value);
    // A fixed-size grid of three rows, each a name label and a value label named after `side`
    // ("left1Label", "left1ValueLabel", ...); `labels` receives them row by row.
    QGridLayout *_create_label_grid(const QString &grid_name, const QString &side, const std::array<QLabel **, 6> &labels,
                                    const QFont &font, const QSizePolicy &size_policy);
    QLabel *_create_label(const QString &object_name, QGridLayout *grid, int row, int column, const QFont &font,
                          const QSizePolicy &size_policy);
};

}  // namespace vantrel
