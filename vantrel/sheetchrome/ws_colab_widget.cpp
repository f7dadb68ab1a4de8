#include "sheetchrome/ws_colab_widget.h"

#include <QScrollBar>

#include "sheetchrome/ws_colab_activity_widget.h"
#include "sheetchrome/ws_colab_inbound_msg_widget.h"
#include "sheetchrome/ws_colab_outbound_msg_widget.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

WSColabWidget::WSColabWidget(QWidget *parent, runtimecontext::AppState *runtimecontext,
                             std::function<void()> on_comment_entry)
    : QWidget(parent), logger(vantrelcore::log_manager_glbl.get_logger()), runtimecontext(runtimecontext), _on_comment_entry(std::move(on_comment_entry))
{
    ui.setupUi(this);
    connect(ui.add_msg_tool_button, &QToolButton::clicked, this, &WSColabWidget::_add_msg_button_clicked);
    connect(ui.scroll_area->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &WSColabWidget::_scroll_bar_move_to_bottom);
}

void WSColabWidget::initialize(std::shared_ptr<vantrelcore::WorksheetManager> wsm, std::optional<ColabTask> task)
{
    this->wsm = std::move(wsm);
    if (task)
        this->task = *task;
    _clear_activity_widgets();
    for (const vantrelcore::ActivityLog &entry : _get_filtered_logs())
        _append_activity_widget(entry);
}

QList<vantrelcore::ActivityLog> WSColabWidget::_get_filtered_logs() const
{
    QList<vantrelcore::ActivityLog> shown;
    if (!wsm)
        return shown;
    for (const vantrelcore::ActivityLog &entry : wsm->activity_log_list())
        if (_filter_log_by_task(entry))
            shown << entry;
    return shown;
}

bool WSColabWidget::_filter_log_by_task(const vantrelcore::ActivityLog &activity_log) const
{
    switch (task) {
    case ColabTask::VIEW_COMMENTS:
        return activity_log.is_comment();
    case ColabTask::VIEW_SYS_ALL_ACTIVITY:
        return activity_log.is_sys_log();
    case ColabTask::VIEW_SYS_ERR_ACTIVITY:
        return activity_log.is_sys_log() && activity_log.activity_state() == vantrelcore::ActivityState::ERROR_;
    case ColabTask::VIEW_ALL:
        break;
    }
    return true;
}

void WSColabWidget::_clear_activity_widgets()
{
    for (WSColabEntryWidget *widget : std::as_const(widgets)) {
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    widgets.clear();
}

void WSColabWidget::_append_activity_widget(const vantrelcore::ActivityLog &activity_log)
{
    WSColabEntryWidget *widget = nullptr;
    if (activity_log.is_comment() && activity_log.belongs_to(vantrelcore::core_conf_glbl.current_username))
        widget = new WSColabOutboundMsgWidget(this, runtimecontext, activity_log);
    else if (activity_log.is_comment())
        widget = new WSColabInboundMsgWidget(this, runtimecontext, activity_log);
    else
        widget = new WSColabActivityWidget(this, runtimecontext, activity_log);
    // Added with an alignment, an entry gets the height it asks for and no more: the trail's
    // spare height stays above the entries, never between an entry's time and its text. The
    // entry forms cannot take spare height themselves: their box layout holds the non-expanding
    // top spacer at its 1 pixel and spreads any extra height over the gaps between the rows.
    ui.scroll_area_vl->setAlignment(Qt::AlignBottom);
    ui.scroll_area_vl->addWidget(widget, 0, Qt::AlignBottom);
    widgets << widget;
}

void WSColabWidget::_add_msg_button_clicked()
{
    const QString text = ui.msg_text_edit->toPlainText();
    // Without a worksheet (before the owner's first initialize) there is nothing to record
    // into: the typed text stays in the editor rather than the button failing.
    if (text.isEmpty() || !wsm)
        return;
    // The editor is emptied and the owner told only after the comment is in the log: a raise
    // from the core leaves the typed text in place. (Adding a comment only appends to the log
    // in memory, so that path cannot be driven from a test.)
    wsm->add_comment(text);
    ui.msg_text_edit->setText(QString());
    if (_on_comment_entry)
        _on_comment_entry();
}

void WSColabWidget::_scroll_bar_move_to_bottom(int, int max_index)
{
    ui.scroll_area->verticalScrollBar()->setValue(max_index);
}

}  // namespace vantrel
