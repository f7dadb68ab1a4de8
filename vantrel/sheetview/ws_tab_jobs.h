#pragma once
// How the worksheet tab starts its jobs: the completion handler is bound to the job that
// finished and runs only while the tab lives. GUI thread.

#include <QMainWindow>
#include <QPointer>
#include <concepts>
#include <functional>

#include "runtimecontext/app_state.h"
#include "sheetview/auto_save_thread.h"
#include "sheetjobs/busy_notification_thread.h"
#include "sheetjobs/clean_up_thread.h"
#include "sheetjobs/col_stats_thread.h"
#include "sheetjobs/create_and_check_model_thread.h"
#include "sheetjobs/create_profile_thread.h"
#include "sheetjobs/download_files_thread.h"
#include "sheetjobs/export_code_thread.h"
#include "sheetjobs/export_data_thread.h"
#include "sheetjobs/get_df_thread.h"
#include "sheetjobs/get_ws_state_thread.h"
#include "sheetjobs/is_airflow_dag_active_thread.h"
#include "sheetjobs/job_finish.h"
#include "sheetjobs/loader_thread.h"
#include "sheetjobs/quick_pivot_thread.h"
#include "sheetjobs/quick_stat_thread.h"
#include "sheetjobs/reconfigure_worksheet_thread.h"
#include "sheetview/save_ws_thread.h"
#include "sheetjobs/refresh_memory_stat_thread.h"
#include "sheetjobs/register_model_thread.h"
#include "sheetjobs/step_on_node_thread.h"
#include "sheetjobs/step_thread.h"
#include "sheetjobs/xl_export_thread.h"
#include "sheetjobs/xl_import_thread.h"
#include "sheetjobs/xl_model_thread.h"

namespace vantrel {


// The job's completion is wired at construction; the handler proper is set once the job exists.
inline JobFinish deferred_finish(const QString &success_msg = {}, const QString &error_msg = {})
{
    return {.on_finished = [] {}, .success_msg = success_msg, .error_msg = error_msg};
}

template <class Job, class Tab>
void bind_finish(Tab *tab, Job *job, void (Tab::*handler)(Job *))
{
    QPointer<Tab> self(tab);
    job->on_finished_handler = [self, job, handler] {
        // A closed tab takes no results any more.
        if (self && !self->deleted) {
            const typename Tab::HandlerScope scope(self.data());
            (self.data()->*handler)(job);
        }
    };
}

// For a handler that reads the job from its slot.
template <class Job, class Tab, class Handler>
    requires std::invocable<Handler, Tab *>
void bind_finish(Tab *tab, Job *job, Handler handler)
{
    QPointer<Tab> self(tab);
    job->on_finished_handler = [self, handler] {
        if (self && !self->deleted) {
            const typename Tab::HandlerScope scope(self.data());
            handler(self.data());
        }
    };
}

}  // namespace vantrel
