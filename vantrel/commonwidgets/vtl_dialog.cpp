/*
 * Gives dialogs their shared services and the behaviour built on them. The constructor creates the
 * message box and the animator, and init() later runs the subclass hook that may use them. The
 * result pop-ups all end in popup_result, which joins the texts and picks the success or error
 * box. The cosmetic helpers for fonts and dark mode catch their own failures, so a styling problem
 * does not stop a dialog. Showing a dialog also fits it to its screen.
 */
#include "commonwidgets/vtl_dialog.h"

#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"

#include <QComboBox>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace vantrel {

using vantrelcore::CoreDef;
using vantrelcore::log_manager_glbl;

VTLDialog::VTLDialog(QWidget *parent, runtimecontext::AppState *runtimecontext)
    : QDialog(parent), logger(log_manager_glbl.get_logger()), runtimecontext(runtimecontext)
{
    alertbox = std::make_unique<MsgBox>(this);
    icons = &icons_glbl;
    widget_animator = std::make_unique<WidgetAnimator>(runtimecontext);
}

VTLDialog::~VTLDialog() = default;

void VTLDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Some forms are larger than a small screen (the activity log is 1370 x 668): opened as
    // they are, their buttons lie off the screen where no click reaches them. Such a dialog is
    // fitted to the screen's free area, never below its minimum size; one that fits is left
    // as it is.
    const QScreen *shown_on = screen();
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; the size and place the user chose are then kept.
    if (!shown_on || event->spontaneous())
        return;
    const QRect free = shown_on->availableGeometry();
    // resize() sets the size without title bar and borders, so their share is taken off the free
    // area first. With 1366 x 728 free and a frame adding 2 x 30, a 1370 x 668 dialog becomes 1364
    // x 668.
    const QSize frame_extra = frameGeometry().size() - size();
    const QSize fitted = size().boundedTo(free.size() - frame_extra).expandedTo(minimumSize());
    if (fitted != size())
        resize(fitted);
    const QRect frame = frameGeometry();
    QPoint top_left = frame.topLeft();
    // QRect::right() is the last column inside the area, hence the + 1. The outer max makes the
    // left and top edges win when the frame is still larger than the free area, which keeps the
    // title bar reachable.
    top_left.setX(std::max(free.left(), std::min(top_left.x(), free.right() + 1 - frame.width())));
    top_left.setY(std::max(free.top(), std::min(top_left.y(), free.bottom() + 1 - frame.height())));
    if (top_left != frame.topLeft())
        move(top_left);
}

void VTLDialog::init()
{
    if (_initialised)
        return;
    // Set before the hook runs, so an init() call from within _create_widgets returns at once
    // instead of recursing.
    _initialised = true;
    _create_widgets();
}

void VTLDialog::_create_widgets() {}

void VTLDialog::fix_dark_mode(QComboBox *combo_widget)
{
    try {
        if (runtimecontext && runtimecontext->is_dark_mode) {
            // Thrown only to reach the handler below, which logs it in debug mode; outside the
            // dark theme a null combo box is simply ignored.
            if (!combo_widget)
                throw vantrelcore::VTLError(QStringLiteral("No combo box"));
            combo_widget->setStyleSheet(QStringLiteral("color: white;"));
        }
    } catch (...) {
        if (CoreDef::DEBUG)
            logger.error(QStringLiteral("Could not change stylesheet for dark mode"), true);
    }
}

void VTLDialog::popup_result(bool success, const QString &msg, const PopupOptions &options)
{
    QString text;
    if (!options.intro_msg.isEmpty())
        text = options.intro_msg;
    if (!msg.isEmpty()) {
        // The blank line is added only between two texts, so an intro or a message on its own has
        // no stray line breaks.
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += msg;
    }
    if (success)
        alertbox->success({.msg = text, .details = options.details, .title = options.title});
    else
        alertbox->error(
            {.msg = text, .details = options.details, .title = options.title, .user_error = options.user_error});
}

void VTLDialog::popup_success(const QString &msg, const PopupOptions &options)
{
    PopupOptions success_options = options;
    success_options.user_error = false;
    popup_result(true, msg, success_options);
}

void VTLDialog::popup_error(const QString &msg, const PopupOptions &options) { popup_result(false, msg, options); }

void VTLDialog::popup_op_result(const std::optional<vantrelcore::OPResult> &op_result, const QString &intro_msg)
{
    if (!op_result)
        return;
    // An operation that has nothing to say would otherwise open an empty box.
    if (intro_msg.isEmpty() && op_result->msg.isEmpty() && op_result->details.isEmpty())
        return;
    popup_result(!op_result->error, op_result->msg, {.details = op_result->details, .intro_msg = intro_msg});
}

void VTLDialog::change_font_size(QWidget *widget, const FontChange &change)
{
    try {
        if (!widget)
            throw vantrelcore::VTLError(QStringLiteral("No widget"));
        QFont font = widget->font();
        if (change.is_italic)
            font.setItalic(*change.is_italic);
        if (change.weight)
            font.setWeight(*change.weight);
        if (change.family)
            font.setFamily(*change.family);
        // Applied after the weight because setBold() sets the weight too: when both are given,
        // is_bold wins.
        if (change.is_bold)
            font.setBold(*change.is_bold);
        if (change.increment_size)
            font.setPointSize(font.pointSize() + *change.increment_size);
        if (change.decrement_size)
            font.setPointSize(font.pointSize() - *change.decrement_size);
        // The changes gather in a copy of the font and reach the widget in this single call, so a
        // failure before it leaves the widget's font untouched.
        widget->setFont(font);
    } catch (...) {
        logger.warning(QStringLiteral("Could not change font"), true);
    }
}

void VTLDialog::highlight_widget(QWidget *widget, int highlight_for_msec)
{
    widget_animator->highlight_widget(widget, highlight_for_msec);
}

}  // namespace vantrel
