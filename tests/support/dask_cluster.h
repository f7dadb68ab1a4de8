#pragma once
// A real Dask cluster on loopback for tests: Debian's dask-scheduler and dask-worker
// (python3-distributed), each program in a process group of its own (ending the group ends
// all it started) that also ends when the test process dies.

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

class DaskCluster {
public:
    static inline const QString SCHEDULER_PROGRAM = QStringLiteral("/usr/bin/dask-scheduler");
    static inline const QString WORKER_PROGRAM = QStringLiteral("/usr/bin/dask-worker");

    // Why no cluster can be started here; empty when one can.
    static QString missing()
    {
        for (const QString &program : {SCHEDULER_PROGRAM, WORKER_PROGRAM})
            if (!QFileInfo(program).isExecutable())
                return program + QStringLiteral(" is not installed (Debian's python3-distributed): there is no cluster to run on");
        return {};
    }

    DaskCluster() = default;
    DaskCluster(const DaskCluster &) = delete;
    DaskCluster &operator=(const DaskCluster &) = delete;
    ~DaskCluster()
    {
        for (const auto &worker : workers)
            end_group(*worker);
        if (scheduler)
            end_group(*scheduler);
    }

    // Starts the scheduler and `worker_count` workers and waits until all are registered;
    // false (with the scheduler's log in log()) when that fails.
    bool start(int worker_count = 2)
    {
        if (!folder.isValid())
            return false;
        scheduler = start_process(SCHEDULER_PROGRAM,
                                  {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0"),
                                   QStringLiteral("--no-dashboard")});
        const bool listening = QTest::qWaitFor(
            [&] {
                read_scheduler();
                const auto match = QRegularExpression(QStringLiteral("Scheduler at:\\s*(tcp://127\\.0\\.0\\.1:[0-9]+)"))
                                       .match(QString::fromUtf8(scheduler_log));
                if (match.hasMatch())
                    address = match.captured(1);
                return scheduler->state() == QProcess::NotRunning || !address.isEmpty();
            },
            120000);
        if (!listening || address.isEmpty())
            return false;
        for (int i = 0; i < worker_count; ++i)
            start_worker();
        return wait_for_workers(worker_count);
    }

    // A worker of the cluster, started through `wrapper` (a program and its arguments) when
    // one is given.
    QProcess &start_worker(const QStringList &wrapper = {})
    {
        const QStringList arguments{address, QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--nthreads"), QStringLiteral("1"),
                                    QStringLiteral("--no-nanny"), QStringLiteral("--no-dashboard"), QStringLiteral("--local-directory"),
                                    folder.path()};
        if (wrapper.isEmpty())
            workers.push_back(start_process(WORKER_PROGRAM, arguments));
        else
            workers.push_back(start_process(wrapper.first(), wrapper.mid(1) + QStringList{WORKER_PROGRAM} + arguments));
        return *workers.back();
    }

    // Waits until the scheduler has registered `count` workers in all; false when it or the
    // process `watched` ended first.
    bool wait_for_workers(qsizetype count, const QProcess *watched = nullptr)
    {
        const bool settled = QTest::qWaitFor(
            [&] {
                read_scheduler();
                return scheduler_log.count("Register worker") >= count || scheduler->state() == QProcess::NotRunning
                    || (watched && watched->state() == QProcess::NotRunning);
            },
            120000);
        return settled && scheduler_log.count("Register worker") >= count;
    }

    // How many tasks the cluster's workers have run, all together; -1 when it cannot be asked.
    qint64 tasks_done() const
    {
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sys\n"
                                    "from dask.distributed import Client\n"
                                    "with Client(sys.argv[1], timeout=30) as client:\n"
                                    "    print(sum(client.run(lambda dask_worker: dask_worker.state.executed_count).values()))\n"),
                     address});
        if (!probe.waitForFinished(120000) || probe.exitCode() != 0)
            return -1;
        bool ok = false;
        const qint64 done = probe.readAllStandardOutput().trimmed().toLongLong(&ok);
        return ok ? done : -1;
    }

    // Everything the scheduler has written so far.
    const QByteArray &log()
    {
        read_scheduler();
        return scheduler_log;
    }

    // Ends the scheduler (the cluster is lost to its clients).
    void end_scheduler()
    {
        if (scheduler)
            end_group(*scheduler);
    }

    static void end_group(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(-pid_t(process.processId()), SIGKILL);
        process.waitForFinished(10000);
    }

    // "tcp://127.0.0.1:<port>" once started.
    QString address;
    QTemporaryDir folder;

private:
    std::unique_ptr<QProcess> start_process(const QString &program, const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setWorkingDirectory(folder.path());
        process->setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        process->start(program, arguments);
        return process;
    }

    void read_scheduler()
    {
        if (scheduler)
            scheduler_log += scheduler->readAll();
    }

    std::unique_ptr<QProcess> scheduler;
    std::vector<std::unique_ptr<QProcess>> workers;
    QByteArray scheduler_log;
};

}  // namespace testsupport
