#pragma once
// Memory-allocation tracing: while started, every block handed out by the global operator new
// is recorded with the code location that asked for it, until it is deleted. A snapshot groups
// the live blocks by location. Any thread; recording is lock-guarded and costs one relaxed
// atomic load per allocation while tracing is off.
//
// Limits: only operator new is traced (malloc and allocators of C libraries are not); in
// builds with AddressSanitizer the sanitizer owns operator new, so start() succeeds but nothing
// is recorded (records_allocations() says which); where the binary carries no line tables the
// location is the function and its module, with line 0.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vantrelcore::memtrace {

// True when this build records allocations at all (false under AddressSanitizer).
bool records_allocations();

// Starts tracing, keeping up to nframe return addresses per allocation (at least 1). Blocks
// that already exist are not traced, and deleting them later is ignored. Starting again while
// tracing keeps the blocks recorded so far and applies the new depth to later ones.
void start(int nframe = 1);
// Stops tracing and forgets every recorded block.
void stop();
bool is_tracing();
// Depth given to the last start(); 0 when not tracing.
int traceback_limit();

// One code location. lineno is 0 when the line is not known; function is then the
// (demangled) function name when one is known, and filename the module that holds it.
struct Frame {
    QString filename;
    int lineno = 0;
    QString function;
    bool operator==(const Frame &other) const = default;
};

// The frames of one allocation, the allocating location first, then its callers.
class Traceback {
public:
    Traceback() = default;
    explicit Traceback(QList<Frame> frames) : frames(std::move(frames)) {}

    // Lines in the order a stack trace is read (outermost caller first): for each frame
    // '  File "<file>", line <n>', followed by '    <source line>' when the file can be read
    // and that line is not blank.
    QStringList format() const;
    // The allocating location as "<file>:<line>".
    QString str() const;

    QList<Frame> frames;
    bool operator==(const Traceback &other) const = default;
};

// The live blocks of one group: total size in bytes and number of blocks.
struct Statistic {
    Traceback traceback;
    std::int64_t size = 0;
    std::int64_t count = 0;
    // "<file>:<line>: size=<size>, count=<count>, average=<size/count>", sizes in B, KiB,
    // MiB, ... as in "12.3 KiB" or "3150 B"; no average for a group without blocks.
    QString str() const;
};

// How a snapshot groups its blocks.
enum class GroupBy {
    lineno,     // by allocating location; each statistic's traceback is that one frame
    traceback,  // by the whole recorded traceback
};

// The traced blocks alive at one moment, resolved to code locations.
class Snapshot {
public:
    // Fails with VTLError when tracing is not started.
    static Snapshot take();

    // Groups ordered by total size, largest first (then by count, then by location).
    QList<Statistic> statistics(GroupBy group_by = GroupBy::lineno) const;

    int traceback_limit = 0;

    struct Trace {
        Traceback traceback;
        std::int64_t size = 0;
    };
    QList<Trace> traces;
};

// A size as the statistics write it: "512 B", "12.3 KiB", "4096 KiB", "1.5 MiB".
QString format_size(double size);

}  // namespace vantrelcore::memtrace
