#pragma once
// The completion handler of an explore task that a dialog started: it reaches the dialog only
// while the dialog lives, and hands whatever the dialog raises to the uncaught-error report.
// GUI thread.

#include "browsebase/explore_task.h"
#include "eventhub/signal_registry.h"

#include <QPointer>

namespace vantrel {

template <class Dialog>
ExploreTask::CompleteHandler guarded_explore_handler(Dialog *dialog, const QString &origin)
{
    QPointer<Dialog> guard(dialog);
    return [guard, origin](const ExploreTaskPtr &finished_task, const ExploreResultPtr &result) {
        if (!guard)
            return;
        try {
            guard->_explore_task_complete(finished_task, result);
        } catch (...) {
            SignalRegistry::report_exception(origin, std::current_exception());
        }
    };
}

}  // namespace vantrel
