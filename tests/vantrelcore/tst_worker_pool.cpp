// The shared worker pool behind parallel column work: every piece runs once even when
// several threads hand over batches at the same time, work started inside a piece runs,
// and the first exception of a piece reaches the caller with no piece started after it.
#include <QtTest>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "vantrelcore/frame/parallel_each.h"
#include "vantrelcore/frame/worker_pool.h"

using namespace vantrelcore;

class TestWorkerPool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void every_piece_runs_once_with_batches_from_several_threads()
    {
        constexpr size_t kPieces = 500;
        constexpr int kCallers = 4;
        std::vector<std::vector<std::atomic<int>>> runs(kCallers);
        for (auto &r : runs)
            r = std::vector<std::atomic<int>>(kPieces);
        std::vector<std::thread> callers;
        for (int c = 0; c < kCallers; ++c) {
            callers.emplace_back([&, c] {
                for (int round = 0; round < 20; ++round)
                    parallel_each(kPieces, 1000000, [&](size_t i) {
                        // Work started inside a piece runs there, in order.
                        int inner = 0;
                        parallel_each(3, 1000000, [&](size_t) { ++inner; });
                        runs[size_t(c)][i] += inner == 3 ? 1 : 1000;
                    });
            });
        }
        for (std::thread &t : callers)
            t.join();
        for (int c = 0; c < kCallers; ++c)
            for (size_t i = 0; i < kPieces; ++i)
                QCOMPARE(runs[size_t(c)][i].load(), 20);
    }

    void a_batch_without_the_caller_runs_on_workers()
    {
        std::atomic<int> done{0};
        WorkerBatch batch(64, WorkerBatch::pool_size(), false, [&](size_t) { ++done; });
        while (!batch.wait_for(std::chrono::milliseconds(10))) {
        }
        QCOMPARE(done.load(), 64);
        batch.finish();
    }

    void first_exception_reaches_the_caller()
    {
        constexpr size_t kPieces = 100000;
        std::atomic<size_t> ran{0};
        try {
            parallel_each(kPieces, 1000000, [&](size_t i) {
                ++ran;
                if (i == 10)
                    throw std::runtime_error("piece 10");
                // A couple of microseconds each, so the whole batch would take a while.
                const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
                while (std::chrono::steady_clock::now() < until) {
                }
            });
            QFAIL("no exception");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("piece 10"));
        }
        // Pieces already running when the error came end; the rest never start.
        QVERIFY2(ran.load() < kPieces / 2, qPrintable(QString::number(ran.load())));
        // The pool serves the next batch.
        std::atomic<int> after{0};
        parallel_each(50, 1000000, [&](size_t) { ++after; });
        QCOMPARE(after.load(), 50);
    }
};

QTEST_GUILESS_MAIN(TestWorkerPool)
#include "tst_worker_pool.moc"
