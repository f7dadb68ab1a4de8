// The memory trace: blocks attributed to the file and line that allocated them, with their
// total size and count; freed blocks, blocks from before start and after stop left out; the
// text forms of a statistic, a size and a traceback. This file is built with line tables (-g)
// so that the allocating lines can be checked.
#include <QtTest>

#include "vantrelcore/core_def.h"
#include "vantrelcore/memtrace.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace vantrelcore;
using namespace vantrelcore::memtrace;

namespace {

// Blocks kept alive until the snapshot; the vector is reserved up front so that it allocates
// nothing while the trace runs.
struct Blocks {
    Blocks() { arrays.reserve(64); }
    // Frees what is still listed, so a test that deletes blocks itself has to clear the list
    // first.
    ~Blocks()
    {
        for (char *block : arrays)
            delete[] block;
    }
    std::vector<char *> arrays;
};

// Each allocation sits on the line that reports its number; the store after it keeps the call
// from becoming a tail call, which would hide this function from the return address.
[[gnu::noinline]] int allocate_arrays(Blocks &blocks, int count, std::size_t size)
{
    int line = 0;
    for (int i = 0; i < count; ++i) {
        line = __LINE__; char *block = new char[size]; block[0] = 1; blocks.arrays.push_back(block);
    }
    return line;
}

// Covers plain single-object new. The caller reserves the vector beforehand, because growing it
// here would be one more allocation during the trace.
[[gnu::noinline]] int allocate_objects(std::vector<std::unique_ptr<std::uint64_t>> &objects, int count)
{
    int line = 0;
    for (int i = 0; i < count; ++i) {
        // The statements share one line so that __LINE__ gives the line of the new expression.
        line = __LINE__; auto *object = new std::uint64_t(7); objects.emplace_back(object);
    }
    return line;
}

// The alignment of 64 is above what ordinary operator new promises on common platforms, so new
// Wide goes through the aligned form. The size of 256 is a multiple of 64, so no padding is added.
struct alignas(64) Wide {
    char bytes[256];
};

[[gnu::noinline]] int allocate_aligned(std::vector<std::unique_ptr<Wide>> &objects)
{
    int line = __LINE__; auto *object = new Wide{}; objects.emplace_back(object);
    return line;
}

[[gnu::noinline]] int allocate_nothrow(Blocks &blocks, std::size_t size)
{
    int line = __LINE__; char *block = new (std::nothrow) char[size]; blocks.arrays.push_back(block);
    return line;
}

// Compares only the end of the path, so the result does not depend on the directory the file was
// built from.
bool same_line(const Frame &frame, int line)
{
    return frame.filename.endsWith(QStringLiteral("tst_memtrace.cpp")) && frame.lineno == line;
}

// Finds the statistic whose innermost frame, the first in the list, is at the given line of this
// file. It returns a copy, so callers may pass the list of a temporary snapshot; no match gives
// nullopt.
std::optional<Statistic> statistic_at(const QList<Statistic> &stats, int line)
{
    for (const Statistic &stat : stats) {
        if (!stat.traceback.frames.isEmpty() && same_line(stat.traceback.frames.first(), line))
            return stat;
    }
    return std::nullopt;
}

}  // namespace

// Tests of the trace, which is switched by free functions and so is shared by all the tests here.
// Most of them follow one order: prepare containers, start, allocate through a helper that returns
// its line, take a snapshot while the blocks are alive, then look that line up.
class TestMemTrace : public QObject {
    Q_OBJECT

    void needs_records()
    {
        if (!records_allocations())
            QSKIP("This build leaves operator new to AddressSanitizer, so the memory trace records nothing");
    }

private Q_SLOTS:
    // Qt Test calls this after each test function and data row, also when a check has failed and
    // returned early, so no trace runs on into the next test. It also runs when nothing was
    // started, so stop() has to accept that.
    void cleanup() { stop(); }

    void start_and_stop_switch_tracing()
    {
        QVERIFY(!is_tracing());
        QCOMPARE(traceback_limit(), 0);
        start();
        QVERIFY(is_tracing());
        QCOMPARE(traceback_limit(), 1);
        stop();
        QVERIFY(!is_tracing());
        QCOMPARE(traceback_limit(), 0);
        // A limit of 0 is raised to 1 frame; 0 is reported only while no trace runs.
        start(0);
        QCOMPARE(traceback_limit(), 1);
    }

    void snapshot_needs_tracing()
    {
        // The trace is off here, so a snapshot has to raise instead of coming back empty.
        QVERIFY_THROWS_EXCEPTION(VTLError, Snapshot::take());
    }

    void blocks_attributed_to_their_line_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::newRow("one block") << 1 << 1000;
        QTest::newRow("several blocks") << 5 << 4096;
        QTest::newRow("large blocks") << 3 << 3 * 1024 * 1024;
    }
    void blocks_attributed_to_their_line()
    {
        needs_records();
        QFETCH(int, count);
        QFETCH(int, size);
        Blocks blocks;
        start();
        const int line = allocate_arrays(blocks, count, static_cast<std::size_t>(size));
        const Snapshot snapshot = Snapshot::take();
        const std::optional<Statistic> stat = statistic_at(snapshot.statistics(), line);
        QVERIFY2(stat, qPrintable(QStringLiteral("nothing at line %1").arg(line)));
        QCOMPARE(stat->count, count);
        // The total covers all blocks of the line: the large row expects 3 x 3145728 = 9437184
        // bytes.
        QCOMPARE(stat->size, std::int64_t(count) * size);
        QCOMPARE(stat->traceback.frames.size(), 1);
    }

    // Every form of operator new records; the single-object, aligned and nothrow ones too.
    void other_forms_of_new_are_traced()
    {
        needs_records();
        Blocks blocks;
        std::vector<std::unique_ptr<std::uint64_t>> objects;
        // Both vectors get their room before start(), so their own buffers stay out of the trace.
        objects.reserve(8);
        std::vector<std::unique_ptr<Wide>> wide;
        wide.reserve(1);
        start();
        const int object_line = allocate_objects(objects, 3);
        const int aligned_line = allocate_aligned(wide);
        const int nothrow_line = allocate_nothrow(blocks, 77);
        const QList<Statistic> stats = Snapshot::take().statistics();

        const auto object_stat = statistic_at(stats, object_line);
        QVERIFY(object_stat);
        QCOMPARE(object_stat->count, 3);
        // Three objects of 8 bytes each give 24.
        QCOMPARE(object_stat->size, 3 * std::int64_t(sizeof(std::uint64_t)));
        const auto aligned_stat = statistic_at(stats, aligned_line);
        QVERIFY(aligned_stat);
        QCOMPARE(aligned_stat->size, std::int64_t(sizeof(Wide)));
        // Recording a block must not shift its address: it still has to be a multiple of 64.
        QCOMPARE(reinterpret_cast<std::uintptr_t>(wide.front().get()) % alignof(Wide), 0u);
        const auto nothrow_stat = statistic_at(stats, nothrow_line);
        QVERIFY(nothrow_stat);
        // The size asked for is what counts, not a figure rounded up by the allocator.
        QCOMPARE(nothrow_stat->size, 77);
    }

    void freed_blocks_are_not_counted()
    {
        needs_records();
        Blocks kept;
        int line = 0;
        start();
        {
            // These four blocks are freed at the end of the scope, before the snapshot. The kept
            // block comes from the same line, so the statistic must fall from 5 blocks and 2500
            // bytes to 1 block and 500 bytes.
            Blocks freed;
            line = allocate_arrays(freed, 4, 500);
            allocate_arrays(kept, 1, 500);
        }
        const auto stat = statistic_at(Snapshot::take().statistics(), line);
        QVERIFY(stat);
        QCOMPARE(stat->count, 1);
        QCOMPARE(stat->size, 500);
    }

    void nothing_recorded_outside_the_trace()
    {
        needs_records();
        Blocks before;
        // All three groups of blocks in this test come from the same line, so a block wrongly
        // recorded before start or after stop would raise the count above 1.
        const int line = allocate_arrays(before, 2, 300);
        start();
        stop();
        Blocks after_stop;
        allocate_arrays(after_stop, 3, 300);
        start();
        // Deleting blocks the trace never saw leaves its table alone.
        Blocks traced;
        allocate_arrays(traced, 1, 300);
        for (char *block : before.arrays)
            delete[] block;
        // Without this the destructor of before would delete the same blocks again.
        before.arrays.clear();
        const auto stat = statistic_at(Snapshot::take().statistics(), line);
        QVERIFY(stat);
        QCOMPARE(stat->count, 1);
        QCOMPARE(stat->size, 300);
    }

    void stop_forgets_the_blocks()
    {
        needs_records();
        Blocks blocks;
        start();
        const int line = allocate_arrays(blocks, 2, 100);
        stop();
        // The two blocks are still alive, yet the new trace must not know them: stop() drops the
        // records, not only the switch.
        start();
        QVERIFY(!statistic_at(Snapshot::take().statistics(), line));
    }

    // Many blocks live at once: the table grows and deletes out of order keep it consistent.
    void many_blocks_grow_the_table()
    {
        needs_records();
        constexpr int total = 20000;
        std::vector<char *> blocks;
        // Reserved before start(), as a growing vector would allocate during the trace.
        blocks.reserve(total);
        start();
        int line = 0;
        for (int i = 0; i < total; ++i) {
            line = __LINE__; char *block = new char[16]; block[0] = 0; blocks.push_back(block);
        }
        // Frees the even indexes only, which leaves 10000 blocks of 16 bytes, 160000 in total,
        // scattered over the whole range.
        for (int i = 0; i < total; i += 2)
            delete[] blocks[static_cast<std::size_t>(i)];
        // Has to be taken before the next loop frees the remaining blocks.
        const auto stat = statistic_at(Snapshot::take().statistics(), line);
        for (int i = 1; i < total; i += 2)
            delete[] blocks[static_cast<std::size_t>(i)];
        // Checked only after all blocks are freed, because a failing QVERIFY returns at once and
        // would leak them.
        QVERIFY(stat);
        QCOMPARE(stat->count, total / 2);
        QCOMPARE(stat->size, std::int64_t(total / 2) * 16);
    }

    void statistics_are_ordered_by_size()
    {
        needs_records();
        Blocks small;
        Blocks large;
        start();
        const int small_line = allocate_arrays(small, 10, 64);
        // One block of 1048576 bytes against 10 x 64 = 640, so size decides the order here and not
        // the number of blocks.
        const int large_line = __LINE__; large.arrays.push_back(new char[1 << 20]); large.arrays.back()[0] = 0;
        const QList<Statistic> stats = Snapshot::take().statistics();
        QVERIFY(!stats.isEmpty());
        QVERIFY(same_line(stats.first().traceback.frames.first(), large_line));
        // Neighbours may be equal in size; only an increase is an error.
        for (qsizetype i = 1; i < stats.size(); ++i)
            QVERIFY(stats.at(i - 1).size >= stats.at(i).size);
        QVERIFY(statistic_at(stats, small_line));
    }

    // With two frames per block the caller of the allocating function is kept as well.
    void deeper_tracebacks_keep_the_caller()
    {
        needs_records();
        Blocks blocks;
        start(2);
        int call_line = 0;
        int line = 0;
        // The call shares its line with __LINE__, so call_line is the line expected in the second
        // frame.
        call_line = __LINE__; line = allocate_arrays(blocks, 2, 128); QVERIFY(line > 0);
        const Snapshot snapshot = Snapshot::take();
        QCOMPARE(snapshot.traceback_limit, 2);
        // Grouping by line cuts each traceback to the allocating frame, even though two frames
        // were recorded.
        const auto by_line = statistic_at(snapshot.statistics(GroupBy::lineno), line);
        QVERIFY(by_line);
        QCOMPARE(by_line->traceback.frames.size(), 1);
        // Grouping by traceback keeps both frames. The two blocks come from the same call, so they
        // still fall into one statistic.
        const auto by_traceback = statistic_at(snapshot.statistics(GroupBy::traceback), line);
        QVERIFY(by_traceback);
        QCOMPARE(by_traceback->count, 2);
        QCOMPARE(by_traceback->traceback.frames.size(), 2);
        QVERIFY(same_line(by_traceback->traceback.frames.at(1), call_line));
    }

    void format_size_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0 B");
        QTest::newRow("bytes") << 512.0 << QStringLiteral("512 B");
        // A unit is used until the figure reaches 10 of the next one: 10239 stays in bytes, and
        // 10240 = 10 x 1024 becomes KiB.
        QTest::newRow("largest in bytes") << 10239.0 << QStringLiteral("10239 B");
        QTest::newRow("first KiB") << 10240.0 << QStringLiteral("10.0 KiB");
        QTest::newRow("tenths of KiB") << 12595.2 << QStringLiteral("12.3 KiB");
        // 4 MiB is 4096 KiB, still below the 10240 at which MiB begins. A figure this large is
        // shown without tenths.
        QTest::newRow("whole KiB") << 4.0 * 1024 * 1024 << QStringLiteral("4096 KiB");
        QTest::newRow("MiB") << 15.5 * 1024 * 1024 << QStringLiteral("15.5 MiB");
        // TiB is the last unit, so the figure just grows past 10240.
        QTest::newRow("TiB") << 20000.0 * 1024 * 1024 * 1024 * 1024 << QStringLiteral("20000 TiB");
        QTest::newRow("fraction of a byte") << 2.5 << QStringLiteral("2 B");
    }
    void format_size()
    {
        QFETCH(double, size);
        QFETCH(QString, text);
        // The qualified name is needed because this test function has the same name and hides the
        // one under test.
        QCOMPARE(memtrace::format_size(size), text);
    }

    void statistic_text_data()
    {
        QTest::addColumn<Frame>("frame");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        // 12600 / 1024 is about 12.3, and the average is 12600 / 4 = 3150. The function name is
        // left out because the line is known.
        QTest::newRow("line known") << Frame{QStringLiteral("/src/a.cpp"), 12, QStringLiteral("f()")} << qint64(12600)
                                    << qint64(4) << QStringLiteral("/src/a.cpp:12: size=12.3 KiB, count=4, average=3150 B");
        QTest::newRow("function only") << Frame{QStringLiteral("/usr/bin/prog"), 0, QStringLiteral("g(int)")}
                                       << qint64(100) << qint64(3)
                                       << QStringLiteral("/usr/bin/prog:0 (g(int)): size=100 B, count=3, average=33 B");
        // With a count of 0 the average is left out, as there is nothing to divide by.
        QTest::newRow("no blocks") << Frame{QStringLiteral("b.cpp"), 1, {}} << qint64(0) << qint64(0)
                                   << QStringLiteral("b.cpp:1: size=0 B, count=0");
    }
    void statistic_text()
    {
        QFETCH(Frame, frame);
        QFETCH(qint64, size);
        QFETCH(qint64, count);
        QFETCH(QString, text);
        const Statistic stat{Traceback({frame}), size, count};
        QCOMPARE(stat.str(), text);
    }

    // Outermost caller first; a source line follows its frame when the file has that line.
    void traceback_lines()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("src.cpp"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("int first;\n\n    auto *p = new int[3];   \n");
        // Closed first so that the written text is in the file when format() reads it.
        file.close();
        // Frames are given innermost first. Only the first has source text to show: the others
        // point to a blank line, a library without a line number, a missing file and a line past
        // the end.
        const Traceback traceback({
            Frame{source, 3, {}},
            Frame{source, 2, {}},
            Frame{QStringLiteral("/usr/lib/libq.so"), 0, QStringLiteral("q::run()")},
            Frame{dir.filePath(QStringLiteral("missing.cpp")), 8, {}},
            Frame{source, 40, {}},
        });
        const QStringList expected = {
            QStringLiteral("  File \"%1\", line 40").arg(source),
            QStringLiteral("  File \"%1\", line 8").arg(dir.filePath(QStringLiteral("missing.cpp"))),
            QStringLiteral("  File \"/usr/lib/libq.so\", line 0, in q::run()"),
            QStringLiteral("  File \"%1\", line 2").arg(source),
            QStringLiteral("  File \"%1\", line 3").arg(source),
            QStringLiteral("    auto *p = new int[3];"),
        };
        QCOMPARE(traceback.format(), expected);
        // The short form names the innermost frame alone.
        QCOMPARE(traceback.str(), source + QStringLiteral(":3"));
    }

    // A real allocation's traceback shows this file's line and its source text.
    void recorded_traceback_shows_the_source()
    {
        needs_records();
        Blocks blocks;
        start();
        const int line = allocate_arrays(blocks, 1, 40);
        const auto stat = statistic_at(Snapshot::take().statistics(), line);
        QVERIFY(stat);
        const QStringList lines = stat->traceback.format();
        // One recorded frame gives two lines, the location and its source, so the source file has
        // to be readable at the recorded path when the test runs.
        QVERIFY2(lines.size() == 2, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.at(0).startsWith(QStringLiteral("  File \"")));
        QVERIFY(lines.at(0).endsWith(QStringLiteral("tst_memtrace.cpp\", line %1").arg(line)));
        // Repeats the start of the allocating line in allocate_arrays; whoever edits that line has
        // to change this text too.
        QVERIFY(lines.at(1).startsWith(QStringLiteral("    line = __LINE__; char *block = new char[size];")));
    }
};

QTEST_GUILESS_MAIN(TestMemTrace)
#include "tst_memtrace.moc"
