/*
 * Turns a cell's display value into a progress bar and paints it in the application's style.
 * bar_for() decides whether there is a bar, and paint() draws only what it returns.
 */
#include "copierpane/progress_delegate.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <optional>

namespace vantrel {

std::optional<QStyleOptionProgressBar> ProgressDelegate::bar_for(const QStyleOptionViewItem &option,
                                                                const QVariant &value)
{
    // Truncated toward zero: 42.9 reads 42 %.
    const double number = value.toDouble();
    // Large values are capped first, as casting a double too big for int is undefined.
    const int progress = number >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                           : int(number);
    // 0.9 truncates to 0 and gets no bar; text that is no number reads as 0 too.
    if (progress <= 0)
        return std::nullopt;
    QStyleOptionProgressBar bar;
    bar.rect = option.rect;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = progress;
    bar.text = QString::number(progress) + QLatin1Char('%');
    bar.textVisible = true;
    return bar;
}

void ProgressDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (const auto bar = bar_for(option, index.data(Qt::DisplayRole)))
        QApplication::style()->drawControl(QStyle::CE_ProgressBar, &*bar, painter);
}

}  // namespace vantrel
