/*
 * Builds a panel with a bar chart between two label grids and fills it from a column's statistics.
 * The constructor creates the widgets once; update_stats() then reduces the histogram to two bars
 * or one where it can, hands the result to the chart view and picks six label/value pairs to match
 * the number of bars left. _update_bucket_labels() writes those pairs by position, so their order
 * decides where each one appears. Label visibility carries over between calls, which is why each
 * layout sets it again.
 */
#include "commonwidgets/mini_hist.h"

#include "shared/app_def.h"
#include "vantrelcore/core_def.h"

#include <QChart>
#include <QFont>
#include <QPainter>

namespace vantrel {

namespace {

// Entry i of a sequence, or an error naming what was missing; nothing past the end is read.
template <class T>
T entry_at(const QList<T> &list, qsizetype i, const char *what)
{
    // The index is signed, so the last entry of an empty list, asked for as size() - 1 = -1, is
    // caught here too.
    if (i < 0 || i >= list.size())
        throw vantrelcore::VTLError(QStringLiteral("No entry %1 in %2 of length %3").arg(i).arg(QLatin1String(what)).arg(list.size()));
    return list.at(i);
}

bool is_floating(const QVariant &value)
{
    // Tells values that go through the number formatter from integers and texts, which are shown
    // through toString().
    const int type_id = value.metaType().id();
    return type_id == QMetaType::Double || type_id == QMetaType::Float;
}

}  // namespace

MiniHist::MiniHist(QWidget *parent, MiniHistChartView::ClickHandler on_vtl_click_handler,
                   runtimecontext::AppState *runtimecontext)
    : QWidget(parent), runtimecontext(runtimecontext)
{
    QFont font;
    // One point smaller than the default font. A font sized in pixels reports -1 for both point
    // sizes and stays as it is; the tests also keep the new size above zero.
    if (font.pointSize() > 1)
        font.setPointSize(font.pointSize() - 1);
    else if (font.pointSizeF() > 1.0)
        font.setPointSizeF(font.pointSizeF() - 1.0);

    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    QSizePolicy label_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label_policy.setHorizontalStretch(0);
    label_policy.setVerticalStretch(0);

    gridLayoutLeft = _create_label_grid(
        QStringLiteral("gridLayoutLeft"), QStringLiteral("left"),
        {&left1Label, &left1ValueLabel, &left2Label, &left2ValueLabel, &left3Label, &left3ValueLabel}, font, label_policy);
    horizontalLayout->addLayout(gridLayoutLeft);

    vtl_stats_chart_view = new MiniHistChartView(new QChart, this, std::move(on_vtl_click_handler), runtimecontext);
    vtl_stats_chart_view->setMaximumSize(AppDef::M_HIST_MAX_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);
    vtl_stats_chart_view->setMinimumSize(AppDef::M_HIST_MIN_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);
    vtl_stats_chart_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    vtl_stats_chart_view->setRenderHint(QPainter::Antialiasing);
    vtl_stats_chart_view->setViewportMargins(0, 0, 0, 0);
    vtl_stats_chart_view->setContentsMargins(0, 0, 0, 0);
    horizontalLayout->addWidget(vtl_stats_chart_view);

    gridLayoutRight = _create_label_grid(
        QStringLiteral("gridLayoutRight"), QStringLiteral("right"),
        {&right1Label, &right1ValueLabel, &right2Label, &right2ValueLabel, &right3Label, &right3ValueLabel}, font,
        label_policy);
    horizontalLayout->addLayout(gridLayoutRight);
}

QGridLayout *MiniHist::_create_label_grid(const QString &grid_name, const QString &side,
                                          const std::array<QLabel **, 6> &labels, const QFont &font,
                                          const QSizePolicy &size_policy)
{
    auto *grid = new QGridLayout;
    grid->setObjectName(grid_name);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Row r fills entries 2r and 2r + 1: for the left side, row 1 creates left2Label and
    // left2ValueLabel and stores them through entries 2 and 3.
    for (int row = 0; row < 3; ++row) {
        const QString number = QString::number(row + 1);
        *labels[size_t(2 * row)] = _create_label(side + number + QStringLiteral("Label"), grid, row, 0, font, size_policy);
        *labels[size_t(2 * row + 1)] =
            _create_label(side + number + QStringLiteral("ValueLabel"), grid, row, 1, font, size_policy);
    }
    return grid;
}

QLabel *MiniHist::_create_label(const QString &object_name, QGridLayout *grid, int row, int column, const QFont &font,
                                const QSizePolicy &size_policy)
{
    auto *label = new QLabel(this);
    label->setObjectName(object_name);
    QSizePolicy policy = size_policy;
    policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(policy);
    label->setFont(font);
    grid->addWidget(label, row, column, 1, 1);
    return label;
}

void MiniHist::update_stats(const QList<qint64> &hist_values, const QList<double> &bin_edges,
                            qint64 hist_val_total_count, const QVariant &min_val, const QVariant &p25_val,
                            const QVariant &p50_val, const QVariant &p75_val, const QVariant &max_val,
                            const QVariant &avg_val, const QVariant &std_val, bool is_boolean_field)
{
    if (hist_values.isEmpty())
        throw vantrelcore::VTLError(QStringLiteral("Wrong len for hist_values: %1").arg(hist_values.size()));

    QList<qint64> counts = hist_values;
    QList<double> edges = bin_edges;
    // Ten bins {4, 0, ..., 0, 6} with total 10 become {4, 6} with edges 0, 1 and 10. The middle
    // edge only keeps the list one longer than the counts: the lower bar stands for edge 0, the
    // upper for edge 2 of the reduced list, here and in the chart's tool tip. A total of 0 with
    // empty end bins also lands here.
    if (hist_values.first() + hist_values.last() == hist_val_total_count) {
        counts = {hist_values.first(), hist_values.last()};
        edges = {entry_at(bin_edges, 0, "bin_edges"), entry_at(bin_edges, 1, "bin_edges"),
                 entry_at(bin_edges, bin_edges.size() - 1, "bin_edges")};
    } else if (hist_values.size() >= 6 && hist_values.at(5) == hist_val_total_count) {
        // Edge 5 becomes the single value shown: with ten equal bins from 6.5 to 7.5 it is 7.0. In
        // a histogram of just six bins this bin is also the last, so the branch above has already
        // taken it.
        counts = {hist_values.at(5)};
        edges = {entry_at(bin_edges, 5, "bin_edges"), entry_at(bin_edges, 6, "bin_edges")};
    }

    vtl_stats_chart_view->update_chart(counts, edges, hist_val_total_count, avg_val.toDouble(), std_val.toDouble());

    const QString blank = QStringLiteral(" ");
    const QString empty = QString();
    QList<LabelAndValue> pairs;
    if (counts.size() >= 3) {
        pairs = {{QStringLiteral("Min"), min_val},
                 {QStringLiteral("25%"), p25_val},
                 {QStringLiteral("50%"), p50_val},
                 {QStringLiteral("75%"), p75_val},
                 {QStringLiteral("Max"), max_val}};
        const double avg = avg_val.toDouble();
        // Avg goes in where it keeps the row ascending. With quartiles 2, 5 and 9 and a mean of 6
        // the position is 3, giving Min, 25%, 50%, Avg, 75%, Max. Positions stay within 1 to 4, so
        // Min stays first and Max last; a mean equal to a quartile comes after it.
        qsizetype avg_position = 4;
        if (avg < p25_val.toDouble())
            avg_position = 1;
        else if (avg < p50_val.toDouble())
            avg_position = 2;
        else if (avg < p75_val.toDouble())
            avg_position = 3;
        pairs.insert(avg_position, {QStringLiteral("Avg"), avg_val});
        left2Label->setVisible(true);
        left2ValueLabel->setVisible(true);
    } else if (counts.size() == 2) {
        QVariant upper;
        QVariant lower;
        if (is_boolean_field) {
            upper = QStringLiteral("True");
            lower = QStringLiteral("False");
        } else {
            upper = entry_at(edges, 2, "bin_edges");
            lower = entry_at(edges, 0, "bin_edges");
        }
        // The upper value comes first because horizontal bars count upwards from the bottom: slot
        // 0 sits beside the top bar and slot 2 beside the bottom one. The left middle row is
        // hidden, and Avg takes the right middle row.
        pairs = {{blank, upper}, {blank, blank}, {blank, lower}, {blank, empty}, {QStringLiteral("Avg"), avg_val},
                 {blank, blank}};
        left2Label->setVisible(false);
        left2ValueLabel->setVisible(false);
    } else {
        // One bar puts its value in the left middle row. For a boolean column an edge of 1.0 reads
        // True and 0.0 reads False.
        const double edge = entry_at(edges, 0, "bin_edges");
        QVariant value = edge;
        if (is_boolean_field)
            value = edge > 0.5 ? QStringLiteral("True") : QStringLiteral("False");
        pairs = {{blank, blank}, {empty, value}, {blank, blank}, {blank, blank}, {blank, blank}, {blank, blank}};
        left2Label->setVisible(true);
        left2ValueLabel->setVisible(true);
    }
    _update_bucket_labels(pairs);

    // With fewer than three bars the panel may grow to only 80 percent of the full width (1 /
    // 1.25).
    if (counts.size() >= 3)
        setMaximumSize(AppDef::M_HIST_WITH_LABELS_MAX_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);
    else
        setMaximumSize(int(AppDef::M_HIST_WITH_LABELS_MAX_WIDTH / 1.25), AppDef::M_HIST_MIN_MAX_HEIGHT);
}

void MiniHist::set_chart_animation(bool animated)
{
    Q_UNUSED(animated);
}

void MiniHist::_update_bucket_labels(const QList<LabelAndValue> &arr_label_and_value)
{
    QLabel *const label_widgets[] = {left1Label, left2Label, left3Label, right1Label, right2Label, right3Label};
    QLabel *const value_widgets[] = {left1ValueLabel, left2ValueLabel, left3ValueLabel,
                                     right1ValueLabel, right2ValueLabel, right3ValueLabel};
    // Slots 0 to 2 run down the left grid and 3 to 5 down the right; a shorter list would leave
    // the remaining labels with their old text.
    for (qsizetype slot = 0; slot < 6 && slot < arr_label_and_value.size(); ++slot) {
        const LabelAndValue &pair = arr_label_and_value.at(slot);
        label_widgets[slot]->setText(pair.first);
        if (is_floating(pair.second))
            value_widgets[slot]->setText(QString::fromStdString(vtl_number_format_util.format_number(pair.second.toDouble())));
        else
            value_widgets[slot]->setText(pair.second.toString());
    }
}

}  // namespace vantrel
