#include "commonwidgets/mini_hist_chart_view.h"

#include "runtimecontext/app_state.h"
#include "shared/app_def.h"

#include <QBarSeries>
#include <QColor>
#include <QGraphicsLayout>
#include <QHorizontalBarSeries>
#include <QMouseEvent>
#include <QToolTip>
#include <charconv>
#include <cmath>
#include <limits>

namespace vantrel {

namespace {

// 100 * count / total rounded to one decimal, an exact tie going to the even digit, written
// with at most six significant digits and no trailing zeros; 50 when there is no total.
QString percentage_text(qint64 count, qint64 total)
{
    if (total <= 0)
        return QStringLiteral("50");
    const double percentage = 100.0 * double(count) / double(total);
    // to_chars rounds the exact binary value correctly (ties to even) and ignores the locale.
    char buf[64];
    auto fixed = std::to_chars(buf, buf + sizeof buf, percentage, std::chars_format::fixed, 1);
    double rounded = 0.0;
    std::from_chars(buf, fixed.ptr, rounded);
    auto general = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::general, 6);
    return QString::fromLatin1(buf, int(general.ptr - buf));
}

QString number_text(const NumberFormatUtil &util, double value)
{
    return QString::fromStdString(util.format_number(value));
}

QString number_text(const NumberFormatUtil &util, qint64 value)
{
    return QString::fromStdString(util.format_number(value));
}

}  // namespace

MiniHistChartView::MiniHistChartView(QChart *chart, QWidget *parent, ClickHandler on_vtl_click_handler,
                                     runtimecontext::AppState *runtimecontext)
    : QChartView(chart, parent),
      on_vtl_click_handler(std::move(on_vtl_click_handler)),
      runtimecontext(runtimecontext)
{
    setToolTipDuration(AppDef::M_HIST_TOOL_TIP_DURATION);

    QSizePolicy size_policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    size_policy.setHorizontalStretch(0);
    size_policy.setVerticalStretch(0);
    chart->setSizePolicy(size_policy);
    chart->setMaximumSize(AppDef::M_HIST_MAX_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);
    chart->setMinimumSize(AppDef::M_HIST_MIN_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);

    chart->setAnimationOptions(QChart::AllAnimations);
    chart->legend()->hide();

    // The colours are chosen once; the bars keep the chart's default series colour.
    if (runtimecontext && runtimecontext->is_dark_mode) {
        chart->setBackgroundVisible(false);
        chart->setBackgroundBrush(QColor(QStringLiteral("transparent")));
    } else {
        chart->setBackgroundVisible(true);
        chart->setBackgroundBrush(QColor(QStringLiteral("White")));
    }

    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setContentsMargins(0, 0, 0, 0);
    chart->setWindowFrameMargins(0, 0, 0, 0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);

    bar_set = new QBarSet(QStringLiteral("VTLBarSet"));
    series = new QBarSeries;
    series->append(bar_set);
    chart->addSeries(series);
}

void MiniHistChartView::update_chart(const QList<qint64> &hist_values, const QList<double> &bin_edges,
                                     qint64 hist_val_total_count, double avg_val, double std_val)
{
    this->hist_values = hist_values;
    this->bin_edges = bin_edges;
    this->hist_val_total_count = hist_val_total_count;
    this->avg_val = avg_val;
    this->std_val = std_val;

    QChart *the_chart = chart();
    if (series) {
        the_chart->removeSeries(series);
        delete series;  // and its bar set with it
        series = nullptr;
        bar_set = nullptr;
    }

    bar_set = new QBarSet(QStringLiteral("VTLBarSet"));
    for (qint64 value : hist_values)
        bar_set->append(double(value));

    if (hist_values.size() < 3)
        series = new QHorizontalBarSeries;
    else
        series = new QBarSeries;
    the_chart->setMaximumSize(AppDef::M_HIST_MAX_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);

    series->append(bar_set);
    the_chart->addSeries(series);
}

int MiniHistChartView::_bar_index_at(const QPointF &position) const
{
    const QPointF value = chart()->mapToValue(position);
    const double category = qobject_cast<QBarSeries *>(series) ? value.x() : value.y();
    // nearbyint rounds half to even in the default rounding mode.
    const double rounded = std::nearbyint(category);
    // The index is otherwise stored as it comes, but an int cannot hold every double: a chart
    // without a plot area (not laid out yet, or shrunk to nothing) maps to infinity or
    // not-a-number, whose conversion would be undefined. Such a point lies beside every bar, so
    // it becomes -1, and a huge value the nearest int; both stay outside the bars.
    if (!std::isfinite(rounded))
        return -1;
    if (rounded > double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded < double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(rounded);
}

void MiniHistChartView::mousePressEvent(QMouseEvent *event)
{
    if (!on_vtl_click_handler)
        return;
    current_series_pos = _bar_index_at(event->position());
    on_vtl_click_handler();
}

QString MiniHistChartView::_tool_tip_text(int i) const
{
    const NumberFormatUtil &util = vtl_number_format_util;
    const qint64 count = hist_values.at(i);
    const QString percentage = percentage_text(count, hist_val_total_count);
    if (hist_values.size() >= 3) {
        const bool last_bar = i + 2 == bin_edges.size();
        return QStringLiteral("<b>&ge;") + number_text(util, bin_edges.at(i)) + QStringLiteral("</b> to <b>")
               + (last_bar ? QStringLiteral("&le;") : QStringLiteral("&lt;")) + number_text(util, bin_edges.at(i + 1))
               + QStringLiteral("</b> <br><b>") + number_text(util, count) + QStringLiteral("</b> samples, <b>")
               + percentage + QStringLiteral("%</b> ");
    }
    const double value = i == 0 ? bin_edges.at(0) : bin_edges.at(i + 1);
    return QStringLiteral("<b>") + number_text(util, value) + QStringLiteral("</b> has <b>") + number_text(util, count)
           + QStringLiteral("</b> samples <b>") + percentage + QStringLiteral("%</b>");
}

void MiniHistChartView::mouseMoveEvent(QMouseEvent *event)
{
    const int i = _bar_index_at(event->position());
    current_series_pos = i;
    // The edges the text needs must exist too, so a caller's short edge list is never read past.
    const qsizetype edges_needed = hist_values.size() >= 3 ? qsizetype(i) + 2 : (i == 0 ? 1 : qsizetype(i) + 2);
    if (i < 0 || qsizetype(i) + 1 > hist_values.size() || edges_needed > bin_edges.size()) {
        setToolTip(QString());
        QToolTip::hideText();
        return;
    }
    const QString text = _tool_tip_text(i);
    QToolTip::showText(mapToGlobal(event->position().toPoint()), text);
    setToolTip(text);
    chart()->setToolTip(text);
}

}  // namespace vantrel
