#pragma once
// Draws the completion column of the file transfer list as progress bars: nothing below 1 %,
// else a bar with the whole percentage as its text. GUI thread.

#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>
#include <optional>

namespace vantrel {

class ProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The bar a cell shows; none for a value below 1.
    static std::optional<QStyleOptionProgressBar> bar_for(const QStyleOptionViewItem &option, const QVariant &value);
};

}  // namespace vantrel
