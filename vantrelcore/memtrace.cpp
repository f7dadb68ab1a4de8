#include "vantrelcore/memtrace.h"

#include "vantrelcore/core_def.h"
#include "vantrelcore/type_name.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#if defined(VANTRELCORE_HAVE_LIBBACKTRACE)
#include <backtrace.h>
#endif

// AddressSanitizer replaces operator new itself; a second replacement would fight it.
#if defined(__SANITIZE_ADDRESS__)
#define VANTRELCORE_MEMTRACE_RECORDS 0
#else
#define VANTRELCORE_MEMTRACE_RECORDS 1
#endif

namespace vantrelcore::memtrace {

namespace {

constexpr int MAX_FRAMES = 64;

// Everything operator new may touch is constant-initialised, so that allocations made while
// other translation units are still being initialised find it ready. The table lives in
// malloc'd memory only: going through operator new from inside the tracer would recurse.
constinit std::atomic<bool> tracing{false};
constinit std::atomic<int> frames_per_block{0};
pthread_mutex_t table_lock = PTHREAD_MUTEX_INITIALIZER;
// Set while this thread is inside the tracer, where an allocation must not be recorded.
constinit thread_local bool in_tracer = false;

// Open addressing with linear probing over slots of `stride` words:
// [block address, size, frame count, frames...]; address 0 marks a free slot.
struct Table {
    std::uintptr_t *slots;
    std::size_t capacity;  // a power of two, or 0 before the first block
    std::size_t used;
    std::size_t stride;
};
constinit Table table{nullptr, 0, 0, 0};

constexpr std::size_t HEADER_WORDS = 3;

std::size_t home_slot(std::uintptr_t address, std::size_t capacity)
{
    // Blocks are at least 16-byte aligned: the low bits carry nothing.
    return static_cast<std::size_t>(((address >> 4) * 0x9E3779B97F4A7C15ULL) >> 20) & (capacity - 1);
}

std::uintptr_t *slot_at(std::uintptr_t *slots, std::size_t stride, std::size_t index)
{
    return slots + index * stride;
}

// Moves the blocks into a table of the given size and slot width (lock held). A table that
// cannot be had leaves the old one in place.
bool rebuild(std::size_t capacity, std::size_t stride)
{
    auto *slots = static_cast<std::uintptr_t *>(std::calloc(capacity, stride * sizeof(std::uintptr_t)));
    if (!slots)
        return false;
    const std::size_t keep_frames = std::min(table.stride, stride) - HEADER_WORDS;
    for (std::size_t i = 0; i < table.capacity; ++i) {
        const std::uintptr_t *from = slot_at(table.slots, table.stride, i);
        if (!from[0])
            continue;
        std::size_t j = home_slot(from[0], capacity);
        while (slot_at(slots, stride, j)[0])
            j = (j + 1) & (capacity - 1);
        std::uintptr_t *to = slot_at(slots, stride, j);
        to[0] = from[0];
        to[1] = from[1];
        to[2] = std::min<std::uintptr_t>(from[2], keep_frames);
        std::memcpy(to + HEADER_WORDS, from + HEADER_WORDS, keep_frames * sizeof(std::uintptr_t));
    }
    std::free(table.slots);
    table.slots = slots;
    table.capacity = capacity;
    table.stride = stride;
    return true;
}

void clear_table()
{
    std::free(table.slots);
    table = Table{nullptr, 0, 0, table.stride};
}

#if VANTRELCORE_MEMTRACE_RECORDS

void insert(std::uintptr_t address, std::size_t size, void *const *frames, int nframe)
{
    if ((table.used + 1) * 2 > table.capacity && !rebuild(table.capacity ? table.capacity * 2 : 4096, table.stride))
        return;  // out of memory for the table: this block goes unrecorded
    std::size_t i = home_slot(address, table.capacity);
    std::uintptr_t *slot = slot_at(table.slots, table.stride, i);
    while (slot[0] && slot[0] != address) {
        i = (i + 1) & (table.capacity - 1);
        slot = slot_at(table.slots, table.stride, i);
    }
    if (!slot[0])
        ++table.used;
    const int kept = std::min<int>(nframe, static_cast<int>(table.stride - HEADER_WORDS));
    slot[0] = address;
    slot[1] = size;
    slot[2] = static_cast<std::uintptr_t>(kept);
    for (int k = 0; k < kept; ++k)
        slot[HEADER_WORDS + k] = reinterpret_cast<std::uintptr_t>(frames[k]);
}

void erase(std::uintptr_t address)
{
    if (!table.capacity)
        return;
    const std::size_t mask = table.capacity - 1;
    std::size_t i = home_slot(address, table.capacity);
    while (true) {
        const std::uintptr_t here = slot_at(table.slots, table.stride, i)[0];
        if (!here)
            return;  // not traced: allocated before start, or while the tracer was busy
        if (here == address)
            break;
        i = (i + 1) & mask;
    }
    // Backward-shift deletion keeps every probe chain unbroken without tombstones.
    std::size_t j = i;
    while (true) {
        j = (j + 1) & mask;
        std::uintptr_t *next = slot_at(table.slots, table.stride, j);
        if (!next[0])
            break;
        const std::size_t k = home_slot(next[0], table.capacity);
        const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
        if (stays)
            continue;
        std::memcpy(slot_at(table.slots, table.stride, i), next, table.stride * sizeof(std::uintptr_t));
        i = j;
    }
    slot_at(table.slots, table.stride, i)[0] = 0;
    --table.used;
}

// The return addresses from `site` outwards, at most `limit` of them. backtrace() also sees
// the tracer's own frames, so the stack is cut where it reaches the allocating call.
int collect_frames(void *site, void **frames, int limit)
{
    void *stack[MAX_FRAMES + 8];
    const int got = backtrace(stack, MAX_FRAMES + 8);
    for (int i = 0; i < got; ++i) {
        if (stack[i] != site)
            continue;
        const int n = std::min(limit, got - i);
        std::copy(stack + i, stack + i + n, frames);
        return n;
    }
    frames[0] = site;
    return 1;
}

[[gnu::noinline]] void record(void *block, std::size_t size, void *site)
{
    if (in_tracer)
        return;
    in_tracer = true;
    void *frames[MAX_FRAMES];
    int nframe = 1;
    frames[0] = site;
    const int limit = frames_per_block.load(std::memory_order_relaxed);
    if (limit > 1)
        nframe = collect_frames(site, frames, limit);
    pthread_mutex_lock(&table_lock);
    if (tracing.load(std::memory_order_relaxed) && table.stride)
        insert(reinterpret_cast<std::uintptr_t>(block), size, frames, nframe);
    pthread_mutex_unlock(&table_lock);
    in_tracer = false;
}

[[gnu::noinline]] void forget(void *block)
{
    // Inside the tracer this thread may hold the lock already; the slot is then reused when
    // the address comes back.
    if (in_tracer)
        return;
    pthread_mutex_lock(&table_lock);
    erase(reinterpret_cast<std::uintptr_t>(block));
    pthread_mutex_unlock(&table_lock);
}

[[gnu::always_inline]] inline void *allocate(std::size_t size, std::size_t alignment, void *site)
{
    if (size == 0)
        size = 1;
    while (true) {
        void *block = nullptr;
        if (alignment) {
            if (posix_memalign(&block, std::max(alignment, sizeof(void *)), size) != 0)
                block = nullptr;
        } else {
            block = std::malloc(size);
        }
        if (block) [[likely]] {
            if (tracing.load(std::memory_order_relaxed)) [[unlikely]]
                record(block, size, site);
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

[[gnu::always_inline]] inline void *allocate_nothrow(std::size_t size, std::size_t alignment, void *site) noexcept
{
    try {
        return allocate(size, alignment, site);
    } catch (...) {
        return nullptr;
    }
}

[[gnu::always_inline]] inline void release(void *block) noexcept
{
    if (!block)
        return;
    // Forgotten before it is freed: once freed, another thread may be handed the address.
    if (tracing.load(std::memory_order_relaxed)) [[unlikely]]
        forget(block);
    std::free(block);
}

#endif  // VANTRELCORE_MEMTRACE_RECORDS

// --- Resolution (snapshot time, outside the lock) ---

#if defined(VANTRELCORE_HAVE_LIBBACKTRACE)
void ignore_backtrace_error(void *, const char *, int) {}

backtrace_state *backtrace_state_once()
{
    // Made once and never freed, as libbacktrace requires; it reads the program's and each
    // loaded library's debug information on first use.
    static backtrace_state *state = backtrace_create_state(nullptr, 1, ignore_backtrace_error, nullptr);
    return state;
}
#endif

// The location of a return address. A return address points after its call, so the call
// itself is looked up one byte earlier.
Frame resolve(std::uintptr_t return_address)
{
    const std::uintptr_t pc = return_address - 1;
    Frame frame;
#if defined(VANTRELCORE_HAVE_LIBBACKTRACE)
    if (backtrace_state *state = backtrace_state_once()) {
        // The first answer is the innermost function inlined at that address.
        backtrace_pcinfo(
            state, pc,
            [](void *data, std::uintptr_t, const char *filename, int lineno, const char *function) -> int {
                auto *found = static_cast<Frame *>(data);
                if (!filename || lineno <= 0)
                    return 0;
                found->filename = QString::fromUtf8(filename);
                found->lineno = lineno;
                found->function = demangled_symbol(function);
                return 1;
            },
            ignore_backtrace_error, &frame);
        if (frame.lineno > 0)
            return frame;
        backtrace_syminfo(
            state, pc,
            [](void *data, std::uintptr_t, const char *symname, std::uintptr_t, std::uintptr_t) {
                static_cast<Frame *>(data)->function = demangled_symbol(symname);
            },
            ignore_backtrace_error, &frame);
    }
#endif
    // Without line tables (our Release builds carry none) the location is the function, in
    // the module that holds it, with line 0: blocks then group by function.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(pc), &info) != 0) {
        if (info.dli_fname)
            frame.filename = QString::fromUtf8(info.dli_fname);
        if (frame.function.isEmpty())
            frame.function = demangled_symbol(info.dli_sname);
        if (frame.function.isEmpty() && info.dli_fbase)
            frame.function = QStringLiteral("0x%1").arg(pc - reinterpret_cast<std::uintptr_t>(info.dli_fbase), 0, 16);
    }
    if (frame.filename.isEmpty())
        frame.filename = QStringLiteral("<unknown>");
    if (frame.function.isEmpty())
        frame.function = QStringLiteral("0x%1").arg(pc, 0, 16);
    return frame;
}

// Fixed-point digits as printf writes them in the C locale (ties to even: 2.5 gives "2"),
// whatever locale the application runs in.
QString fixed(double value, int precision)
{
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
    return QString::fromLatin1(digits, result.ptr - digits);
}

QString frame_str(const Frame &frame)
{
    QString text = frame.filename + QLatin1Char(':') + QString::number(frame.lineno);
    if (frame.lineno == 0 && !frame.function.isEmpty())
        text += QStringLiteral(" (") + frame.function + QLatin1Char(')');
    return text;
}

QString group_key(const Traceback &traceback)
{
    QString key;
    for (const Frame &frame : traceback.frames) {
        key += frame.filename + QChar(0x1f) + QString::number(frame.lineno) + QChar(0x1f) + frame.function +
               QChar(0x1e);
    }
    return key;
}

}  // namespace

bool records_allocations()
{
    return VANTRELCORE_MEMTRACE_RECORDS != 0;
}

void start(int nframe)
{
    nframe = std::clamp(nframe, 1, MAX_FRAMES);
    if (nframe > 1) {
        // The unwinder loads itself on its first call; that happens here rather than inside an
        // allocation.
        void *warm[2];
        in_tracer = true;
        backtrace(warm, 2);
        in_tracer = false;
    }
    in_tracer = true;
    pthread_mutex_lock(&table_lock);
    const std::size_t stride = HEADER_WORDS + static_cast<std::size_t>(nframe);
    if (tracing.load(std::memory_order_relaxed)) {
        // Recorded blocks move to slots of the new width; should that fail, later blocks keep
        // as many frames as the old width holds.
        if (table.stride != stride && (!table.capacity || rebuild(table.capacity, stride)))
            table.stride = stride;
    } else {
        clear_table();
        table.stride = stride;
    }
    frames_per_block.store(nframe, std::memory_order_relaxed);
    tracing.store(true, std::memory_order_relaxed);
    pthread_mutex_unlock(&table_lock);
    in_tracer = false;
}

void stop()
{
    in_tracer = true;
    pthread_mutex_lock(&table_lock);
    tracing.store(false, std::memory_order_relaxed);
    frames_per_block.store(0, std::memory_order_relaxed);
    clear_table();
    table.stride = 0;
    pthread_mutex_unlock(&table_lock);
    in_tracer = false;
}

bool is_tracing()
{
    return tracing.load(std::memory_order_relaxed);
}

int traceback_limit()
{
    return frames_per_block.load(std::memory_order_relaxed);
}

QString format_size(double size)
{
    static const char *const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    for (int i = 0; i < 5; ++i) {
        if (std::abs(size) < 100 && i > 0)
            return fixed(size, 1) + QLatin1Char(' ') + QLatin1String(units[i]);
        if (std::abs(size) < 10 * 1024 || i == 4)
            return fixed(size, 0) + QLatin1Char(' ') + QLatin1String(units[i]);
        size /= 1024;
    }
    return {};  // not reached: the last unit always answers
}

QString Traceback::str() const
{
    if (frames.isEmpty())
        return QStringLiteral("<unknown>:0");
    return frame_str(frames.first());
}

QStringList Traceback::format() const
{
    QStringList lines;
    QHash<QString, QList<QByteArray>> sources;
    for (auto it = frames.crbegin(); it != frames.crend(); ++it) {
        const Frame &frame = *it;
        QString head = QStringLiteral("  File \"%1\", line %2").arg(frame.filename).arg(frame.lineno);
        if (frame.lineno == 0 && !frame.function.isEmpty())
            head += QStringLiteral(", in ") + frame.function;
        lines << head;
        if (frame.lineno <= 0)
            continue;
        if (!sources.contains(frame.filename)) {
            QFile file(frame.filename);
            sources.insert(frame.filename, file.open(QIODevice::ReadOnly) ? file.readAll().split('\n')
                                                                          : QList<QByteArray>());
        }
        const QList<QByteArray> &source = sources[frame.filename];
        if (frame.lineno <= source.size()) {
            const QString line = QString::fromUtf8(source.at(frame.lineno - 1)).trimmed();
            if (!line.isEmpty())
                lines << QStringLiteral("    ") + line;
        }
    }
    return lines;
}

QString Statistic::str() const
{
    QString text = traceback.str() + QStringLiteral(": size=") + format_size(static_cast<double>(size)) +
                   QStringLiteral(", count=") + QString::number(count);
    if (count)
        text += QStringLiteral(", average=") + format_size(static_cast<double>(size) / static_cast<double>(count));
    return text;
}

Snapshot Snapshot::take()
{
    // The blocks are copied under the lock into malloc'd memory; everything slow (reading debug
    // information, building strings) happens after the lock is released.
    in_tracer = true;
    pthread_mutex_lock(&table_lock);
    if (!tracing.load(std::memory_order_relaxed)) {
        pthread_mutex_unlock(&table_lock);
        in_tracer = false;
        throw VTLError(QStringLiteral("Memory allocations are not being traced: start the memory trace first"));
    }
    const int limit = frames_per_block.load(std::memory_order_relaxed);
    const std::size_t stride = table.stride;
    std::size_t count = 0;
    auto *copy = table.used ? static_cast<std::uintptr_t *>(std::malloc(table.used * stride * sizeof(std::uintptr_t)))
                            : nullptr;
    if (copy) {
        for (std::size_t i = 0; i < table.capacity; ++i) {
            const std::uintptr_t *slot = slot_at(table.slots, stride, i);
            if (slot[0])
                std::memcpy(slot_at(copy, stride, count++), slot, stride * sizeof(std::uintptr_t));
        }
    }
    pthread_mutex_unlock(&table_lock);
    in_tracer = false;
    struct FreeCopy {
        std::uintptr_t *words;
        ~FreeCopy() { std::free(words); }
    } free_copy{copy};

    Snapshot snapshot;
    snapshot.traceback_limit = limit;
    snapshot.traces.reserve(static_cast<qsizetype>(count));
    QHash<std::uintptr_t, Frame> resolved;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uintptr_t *slot = slot_at(copy, stride, i);
        Trace trace;
        trace.size = static_cast<std::int64_t>(slot[1]);
        for (std::uintptr_t k = 0; k < slot[2]; ++k) {
            const std::uintptr_t address = slot[HEADER_WORDS + k];
            auto found = resolved.constFind(address);
            if (found == resolved.constEnd())
                found = resolved.insert(address, resolve(address));
            trace.traceback.frames << *found;
        }
        snapshot.traces << std::move(trace);
    }
    return snapshot;
}

QList<Statistic> Snapshot::statistics(GroupBy group_by) const
{
    QList<Statistic> stats;
    QHash<QString, qsizetype> index_of;
    for (const Trace &trace : traces) {
        Traceback key = trace.traceback;
        if (group_by == GroupBy::lineno && key.frames.size() > 1)
            key.frames.resize(1);
        const QString text = group_key(key);
        auto found = index_of.constFind(text);
        if (found == index_of.constEnd()) {
            found = index_of.insert(text, stats.size());
            stats << Statistic{std::move(key), 0, 0};
        }
        Statistic &stat = stats[*found];
        stat.size += trace.size;
        stat.count += 1;
    }
    std::sort(stats.begin(), stats.end(), [](const Statistic &a, const Statistic &b) {
        if (a.size != b.size)
            return a.size > b.size;
        if (a.count != b.count)
            return a.count > b.count;
        return a.traceback.str() < b.traceback.str();
    });
    return stats;
}

}  // namespace vantrelcore::memtrace

#if VANTRELCORE_MEMTRACE_RECORDS

// The program's global allocation functions: the library's own behaviour (malloc, the new
// handler, bad_alloc), plus a record of each block while the memory trace runs. The allocating
// site is the return address into whoever called operator new.
using vantrelcore::memtrace::allocate;
using vantrelcore::memtrace::allocate_nothrow;
using vantrelcore::memtrace::release;

[[gnu::noinline]] void *operator new(std::size_t size)
{
    return allocate(size, 0, __builtin_return_address(0));
}
[[gnu::noinline]] void *operator new[](std::size_t size)
{
    return allocate(size, 0, __builtin_return_address(0));
}
[[gnu::noinline]] void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return allocate_nothrow(size, 0, __builtin_return_address(0));
}
[[gnu::noinline]] void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return allocate_nothrow(size, 0, __builtin_return_address(0));
}
[[gnu::noinline]] void *operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}
[[gnu::noinline]] void *operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}
[[gnu::noinline]] void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocate_nothrow(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}
[[gnu::noinline]] void *operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocate_nothrow(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}

void operator delete(void *block) noexcept { release(block); }
void operator delete[](void *block) noexcept { release(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { release(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { release(block); }
void operator delete(void *block, std::size_t) noexcept { release(block); }
void operator delete[](void *block, std::size_t) noexcept { release(block); }
void operator delete(void *block, std::align_val_t) noexcept { release(block); }
void operator delete[](void *block, std::align_val_t) noexcept { release(block); }
void operator delete(void *block, std::align_val_t, const std::nothrow_t &) noexcept { release(block); }
void operator delete[](void *block, std::align_val_t, const std::nothrow_t &) noexcept { release(block); }
void operator delete(void *block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void *block, std::size_t, std::align_val_t) noexcept { release(block); }

#endif  // VANTRELCORE_MEMTRACE_RECORDS
