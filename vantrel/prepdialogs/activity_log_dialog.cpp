/*
 * Shows a text the caller passes in, opened at its last lines, and records a click on Save for the
 * caller to read.
 */
#include "prepdialogs/activity_log_dialog.h"

#include "glyphstore/icon_manager.h"

#include <QPushButton>
#include <QScrollBar>

namespace vantrel {

ActivityLogDialog::ActivityLogDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                     const QString &activity_log, const QString &title)
    : VTLDialog(parent, runtimecontext)
{
    ui.setupUi(this);
    setWindowIcon(icons->activity_log_icon());
    save_clicked = false;
    setWindowTitle(title);
    this->activity_log = activity_log;
    change_font_size(ui.activityLogsTextEdit, {.increment_size = 1, .family = QStringLiteral("Courier New")});
    // The text goes in before the scroll bar is moved, because the bar's maximum depends on the
    // content.
    ui.activityLogsTextEdit->setPlainText(activity_log);
    // Opening at the end shows the latest entries; a failure here only leaves the position.
    if (QScrollBar *bar = ui.activityLogsTextEdit->verticalScrollBar())
        bar->setSliderPosition(bar->maximum());
    // button() returns null when the box has no Save button; save_clicked then stays false.
    if (QPushButton *save_button = ui.buttonBox->button(QDialogButtonBox::Save))
        connect(save_button, &QPushButton::clicked, this, &ActivityLogDialog::_on_save);
}

void ActivityLogDialog::_on_save() { save_clicked = true; }

}  // namespace vantrel
