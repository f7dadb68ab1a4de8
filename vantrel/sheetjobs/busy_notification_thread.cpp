/*
 * Waits out a fixed time on the job's own thread and then returns, so the job's completion is the
 * signal; an interruption request ends the wait early.
 */
#include "sheetjobs/busy_notification_thread.h"

#include "shared/app_def.h"

#include <QElapsedTimer>
#include <algorithm>

namespace vantrel {

BusyNotificationThread::BusyNotificationThread(QObject *parent, runtimecontext::AppState *runtimecontext, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg)
{
}

void BusyNotificationThread::_run()
{
    // Slept in slices so that closing the tab stops the timer at once.
    const qint64 until = static_cast<qint64>(AppDef::SLEEP_TO_DISPLAY_TAB_IS_BUSY_SEC) * 1000;
    QElapsedTimer clock;
    clock.start();
    while (!isInterruptionRequested()) {
        // Sleeping at most 50 ms, or just the rest (20 ms left sleeps 20), avoids overshooting the
        // end.
        const qint64 remaining = until - clock.elapsed();
        if (remaining <= 0)
            break;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(50, remaining)));
    }
}

}  // namespace vantrel
