#pragma once
// Whether a job has ended for those who wait on it. QThread::isFinished() turns true as soon as
// the thread begins to finish, before it emits `finished`; a test waiting on it alone can go on
// before the finish handlers are even queued, and lose the job's outcome to the next test. The
// thread drops its running state only after `finished` was emitted, and a wait that does not
// block reads that state.
#include <QDeadlineTimer>
#include <QThread>

namespace testsupport {

inline bool job_ended(QThread *job)
{
    return job->isFinished() && job->wait(QDeadlineTimer(0));
}

}  // namespace testsupport
