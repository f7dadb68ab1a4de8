/*
 * Answers one explore task with a typed local path or with a cancellation. The task comes in
 * through the constructor or update_explore_task(); OK, Cancel and the loss of focus all lead to
 * end_task(), which keeps the result and emits it with its task. Gaining and losing focus also set
 * and clear active_tab_is_explore in the shared application state.
 */
#include "standin_browsepane/explore_tab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "alertbox/msg_box.h"
#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/conn/file_conn_conf.h"

namespace vantrel {

ExploreTab::ExploreTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                       ExploreTaskPtr explore_task, TabState state)
    : Tab(tab_id, tab_name, runtimecontext, {}, state), explore_task(std::move(explore_task))
{
}

void ExploreTab::_create_widgets()
{
    auto *layout = new QVBoxLayout(tab_widget);
    auto *label = new QLabel(QStringLiteral("Local file"), tab_widget);
    path_lineedit = new QLineEdit(tab_widget);
    path_lineedit->setObjectName(QStringLiteral("path_lineedit"));
    auto *buttons = new QHBoxLayout();
    ok_pushbutton = new QPushButton(tab_widget);
    ok_pushbutton->setObjectName(QStringLiteral("ok_pushbutton"));
    cancel_pushbutton = new QPushButton(QStringLiteral("Cancel"), tab_widget);
    cancel_pushbutton->setObjectName(QStringLiteral("cancel_pushbutton"));
    buttons->addStretch();
    buttons->addWidget(ok_pushbutton);
    buttons->addWidget(cancel_pushbutton);
    layout->addWidget(label);
    layout->addWidget(path_lineedit);
    layout->addLayout(buttons);
    layout->addStretch();
    connect(ok_pushbutton, &QPushButton::clicked, this, &ExploreTab::_on_ok);
    connect(cancel_pushbutton, &QPushButton::clicked, this, &ExploreTab::_on_cancel);
    // The constructor could only store the task, as there was no button yet; passing it again here
    // gives OK its label.
    if (explore_task)
        update_explore_task(explore_task);
}

bool ExploreTab::open(const std::optional<QVariantMap> &) { return true; }

void ExploreTab::update_explore_task(const ExploreTaskPtr &task)
{
    explore_task = task;
    // Before _create_widgets() has run there is no button, so the task is only stored. A label
    // text of "Open" would show as "  Open  ".
    if (ok_pushbutton && task)
        ok_pushbutton->setText(QStringLiteral("  ") + task->ok_button_text + QStringLiteral("  "));
}

void ExploreTab::end_task(const ExploreResultPtr &result)
{
    // Stored before the signal goes out: if a handler moves the focus away from the tab,
    // lost_focus() finds a result and does not end the task a second time.
    explore_result = result;
    signals()->on_explore_task_finished(explore_task, result);
}

void ExploreTab::_on_ok()
{
    const QString path = path_lineedit->text().trimmed();
    // A path of blanks only is empty after trimming; the press is then ignored and the task stays
    // open.
    if (!explore_task || path.isEmpty())
        return;
    // If building the configuration throws, end_task() is not reached: the user sees the message,
    // and the task still waits for a corrected path.
    try {
        auto conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(path);
        end_task(ExploreResult::make({.conn_conf = conn_conf}));
    } catch (const std::exception &error) {
        alertbox->error({.msg = QString::fromUtf8(error.what()), .user_error = true});
    }
}

void ExploreTab::_on_cancel()
{
    if (explore_task)
        end_task(ExploreResult::make({.cancelled = true}));
}

void ExploreTab::gained_focus()
{
    Tab::gained_focus();
    runtimecontext->active_tab_is_explore = true;
}

void ExploreTab::lost_focus()
{
    // A LOAD task survives the loss of focus and can be answered later; in other modes a task
    // without a result ends as cancelled.
    if (explore_task && explore_task->mode != ExploreMode::LOAD && !explore_result)
        end_task(ExploreResult::make({.cancelled = true}));
    runtimecontext->active_tab_is_explore = false;
}

void ExploreTab::copy() {}
void ExploreTab::paste() {}

}  // namespace vantrel
