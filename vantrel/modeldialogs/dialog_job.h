#pragma once
// One background job per result slot of a dialog: a new job discards the result of the one
// still running (which is asked to stop, never terminated), the finish handler runs on the GUI
// thread only while the dialog lives and only for the newest job, and every job deletes itself
// once it has ended.

#include <QPointer>
#include <QThread>

#include <functional>

namespace vantrel {

template <class Job>
void start_dialog_job(QObject *dialog, QPointer<Job> &slot, Job *job, std::function<void(Job &)> on_finished)
{
    if (slot && slot->isRunning())
        slot->requestInterruption();
    slot = job;
    QPointer<Job> guard(job);
    QObject::connect(job, &QThread::finished, dialog, [&slot, guard, on_finished] {
        if (!guard || slot != guard)
            return;
        on_finished(*guard);
    });
    QObject::connect(job, &QThread::finished, job, &QObject::deleteLater);
    job->start();
}

}  // namespace vantrel
