#include "foldbox/collapsible_box.h"

#include <QLayout>
#include <QVBoxLayout>

namespace vantrel {

CollapsibleBox::CollapsibleBox(QWidget *parent, const QString &title) : QWidget(parent)
{
    // Built without a parent, so that the point added below goes onto the application's tool
    // button font rather than onto whatever font the explorer's widget carries: every section
    // header reads the same. The box's layout adopts it further down.
    toggle_button = new QToolButton();
    toggle_button->setText(title);
    toggle_button->setCheckable(true);
    toggle_button->setChecked(false);
    toggle_button->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    toggle_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_button->setArrowType(Qt::RightArrow);
    change_font_size(toggle_button, 1);
    connect(toggle_button, &QToolButton::pressed, this, &CollapsibleBox::on_pressed);

    content_area = new QFrame(this);
    content_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    content_area->setFrameShape(QFrame::NoFrame);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toggle_button);
    layout->addWidget(content_area);
}

void CollapsibleBox::setContentLayout(QLayout *layout) { content_area->setLayout(layout); }

void CollapsibleBox::expand_layout() { _set_visible(true); }

void CollapsibleBox::collapse_layout() { _set_visible(false); }

void CollapsibleBox::on_pressed() { _set_visible(!content_area->isVisible()); }

void CollapsibleBox::_set_visible(bool visible)
{
    toggle_button->setChecked(visible);
    toggle_button->setArrowType(visible ? Qt::DownArrow : Qt::RightArrow);
    content_area->setVisible(visible);
}

void CollapsibleBox::change_font_size(QWidget *widget, std::optional<int> increment_size,
                                      std::optional<int> decrement_size, std::optional<bool> is_bold)
{
    QFont font = widget->font();
    if (is_bold)
        font.setBold(*is_bold);
    if (increment_size)
        font.setPointSize(font.pointSize() + *increment_size);
    if (decrement_size)
        font.setPointSize(font.pointSize() - *decrement_size);
    widget->setFont(font);
}

}  // namespace vantrel
