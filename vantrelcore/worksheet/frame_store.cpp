#include "vantrelcore/worksheet/frame_store.h"

#include "vantrelcore/core_def.h"
#include "vantrelcore/frame/big_array.h"
#include "vantrelcore/frame/parallel_each.h"
#include "vantrelcore/worksheet/zip_expansion.h"

#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <optional>
#include <mutex>
#include <unordered_map>

#include <zlib.h>
#include <zstd.h>

namespace vantrelcore {

namespace {

// Member layout: a fixed header, the blocks, then the index (one compressed frame). All
// numbers little-endian, as this machine writes them; the order mark refuses other machines.
constexpr char kMagic[4] = {'V', 'T', 'L', 'B'};
// Version 2 names, for every block, how its values were laid out before compression (see
// BlockCode); version 1 blocks hold the values as they are.
constexpr uint32_t kVersion = 2;
constexpr uint32_t kOrderMark = 0x01020304;
constexpr uint64_t kHeaderBytes = 40;
// A fast level: columns are large, and saving runs at every auto-save.
constexpr int kLevel = 1;
// What a reader accepts whatever the writer's block size was: it bounds the memory one
// piece of work holds.
constexpr uint64_t kMaxBlockBytes = uint64_t(64) << 20;
constexpr uint64_t kMaxIndexBytes = uint64_t(256) << 20;
constexpr int kMaxDepth = 2;

[[noreturn]] void damaged(const QString &why = QString())
{
    throw VTLError(why.isEmpty() ? QStringLiteral("The saved data is damaged")
                                 : QStringLiteral("The saved data is damaged: %1").arg(why));
}

struct CCtxFree {
    void operator()(ZSTD_CCtx *c) const { ZSTD_freeCCtx(c); }
};
struct DCtxFree {
    void operator()(ZSTD_DCtx *c) const { ZSTD_freeDCtx(c); }
};

ZSTD_CCtx *thread_cctx()
{
    thread_local std::unique_ptr<ZSTD_CCtx, CCtxFree> ctx;
    if (!ctx) {
        ctx.reset(ZSTD_createCCtx());
        if (!ctx)
            throw VTLError(QStringLiteral("Out of memory while saving the data"));
        ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_compressionLevel, kLevel);
        ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_checksumFlag, 1);
    }
    return ctx.get();
}

ZSTD_DCtx *thread_dctx()
{
    thread_local std::unique_ptr<ZSTD_DCtx, DCtxFree> ctx;
    if (!ctx) {
        ctx.reset(ZSTD_createDCtx());
        if (!ctx)
            throw VTLError(QStringLiteral("Out of memory while reading the data"));
    }
    return ctx.get();
}

// Compresses `raw` into `out`, a buffer kept by the calling thread (warm memory, no page
// faults after the first use); returns the compressed size.
size_t compress_into(std::vector<char> &out, const char *raw, size_t size)
{
    const size_t bound = ZSTD_compressBound(size);
    if (out.size() < bound)
        out.resize(bound);
    const size_t got = ZSTD_compress2(thread_cctx(), out.data(), bound, raw, size);
    if (ZSTD_isError(got))
        throw VTLError(QStringLiteral("The data could not be compressed: %1").arg(QString::fromUtf8(ZSTD_getErrorName(got))));
    return got;
}

uint32_t crc_of(const char *data, uint64_t size)
{
    uLong crc = crc32_z(0, nullptr, 0);
    return uint32_t(crc32_z(crc, reinterpret_cast<const Bytef *>(data), size_t(size)));
}

// Decompresses one whole frame of exactly `raw` bytes.
void decompress(const char *comp, size_t comp_size, char *to, size_t raw)
{
    const unsigned long long declared = ZSTD_getFrameContentSize(comp, comp_size);
    if (declared != raw)
        damaged();
    const size_t got = ZSTD_decompressDCtx(thread_dctx(), to, raw, comp, comp_size);
    if (ZSTD_isError(got) || got != raw)
        damaged();
}

template <class T>
void put(std::string &out, T v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

void put_text(std::string &out, const QString &s)
{
    const QByteArray u = s.toUtf8();
    put(out, uint32_t(u.size()));
    out.append(u.constData(), size_t(u.size()));
}

// How a block's values are laid out before compression. Laid out so, numbers leave zstd
// long runs of equal bytes: it works less and fewer bytes reach the disk.
enum class BlockCode : uint8_t {
    // The bytes as they are.
    PLAIN = 0,
    // Values of `width` bytes transposed: every value's first byte, then every second byte...
    SHUFFLE = 1,
    // 64-bit integers: each value minus the one before it in the block (the first minus 0,
    // wrapping), zigzagged so that small steps either way have zero high bytes, then shuffled.
    DELTA = 2,
    // Doubles that are decimals of at most d places (d = code - DECIMAL, up to
    // kMaxDecimalPlaces): each value times 10^d as a 64-bit integer, shuffled, and
    // kNanMark for the quiet NaN that marks a missing value. Taken only when every value of
    // the block comes back bit for bit.
    DECIMAL = 10,
};

constexpr int kMaxDecimalPlaces = 9;
constexpr int64_t kNanMark = std::numeric_limits<int64_t>::min();
constexpr uint64_t kQuietNan = 0x7ff8000000000000ull;
constexpr double kPowersOfTen[kMaxDecimalPlaces + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The double a decimal integer stands for; the writer checks each value with this very
// expression, so that it comes back bit for bit.
double from_decimal(int64_t m, int places)
{
    if (m == kNanMark) {
        double nan;
        std::memcpy(&nan, &kQuietNan, sizeof nan);
        return nan;
    }
    return double(m) / kPowersOfTen[places];
}

// `v` times 10^places when that integer gives `v` back exactly.
std::optional<int64_t> to_decimal(double v, int places)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    if (bits == kQuietNan)
        return kNanMark;
    const double scaled = v * kPowersOfTen[places];
    // Integers beyond 2^53 are not all doubles; NaN and infinities fail this too.
    if (!(std::fabs(scaled) < 9007199254740992.0))
        return std::nullopt;
    const int64_t m = std::llround(scaled);
    const double back = from_decimal(m, places);
    uint64_t back_bits;
    std::memcpy(&back_bits, &back, sizeof back_bits);
    if (back_bits != bits)
        return std::nullopt;
    return m;
}

// The fewest decimal places that hold every value of the block; nullopt when none does.
std::optional<int> decimal_places(const char *in, size_t n)
{
    int places = 0;
    for (size_t i = 0; i < n; ++i) {
        double v;
        std::memcpy(&v, in + i * 8, sizeof v);
        while (!to_decimal(v, places)) {
            if (++places > kMaxDecimalPlaces)
                return std::nullopt;
            // Values already checked are checked again with more places.
            i = 0;
            std::memcpy(&v, in, sizeof v);
        }
    }
    return places;
}

void decimal_encode(const char *in, size_t n, int places, char *out)
{
    for (size_t i = 0; i < n; ++i) {
        double v;
        std::memcpy(&v, in + i * 8, sizeof v);
        const uint64_t m = uint64_t(*to_decimal(v, places));
        for (int j = 0; j < 8; ++j)
            out[size_t(j) * n + i] = char(m >> (8 * j));
    }
}

void decimal_decode(const char *in, size_t n, int places, char *out)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(in);
    for (size_t i = 0; i < n; ++i) {
        uint64_t m = 0;
        for (int j = 0; j < 8; ++j)
            m |= uint64_t(bytes[size_t(j) * n + i]) << (8 * j);
        const double v = from_decimal(int64_t(m), places);
        std::memcpy(out + i * 8, &v, 8);
    }
}

template <int W>
void shuffle(const char *in, size_t n, char *out)
{
    for (size_t i = 0; i < n; ++i)
        for (int j = 0; j < W; ++j)
            out[size_t(j) * n + i] = in[i * W + size_t(j)];
}

template <int W>
void unshuffle(const char *in, size_t n, char *out)
{
    for (size_t i = 0; i < n; ++i)
        for (int j = 0; j < W; ++j)
            out[i * W + size_t(j)] = in[size_t(j) * n + i];
}

uint64_t zigzag(uint64_t d)
{
    return (d << 1) ^ (0 - (d >> 63));
}

uint64_t unzigzag(uint64_t z)
{
    return (z >> 1) ^ (0 - (z & 1));
}

int64_t load_i64(const char *p)
{
    int64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// `n` 64-bit values less `rebase`, as deltas.
void delta_encode(const char *in, size_t n, int64_t rebase, char *out)
{
    uint64_t prev = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t v = uint64_t(load_i64(in + i * 8)) - uint64_t(rebase);
        const uint64_t z = zigzag(v - prev);
        prev = v;
        for (int j = 0; j < 8; ++j)
            out[size_t(j) * n + i] = char(z >> (8 * j));
    }
}

void delta_decode(const char *in, size_t n, char *out)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(in);
    uint64_t prev = 0;
    for (size_t i = 0; i < n; ++i) {
        uint64_t z = 0;
        for (int j = 0; j < 8; ++j)
            z |= uint64_t(bytes[size_t(j) * n + i]) << (8 * j);
        prev += unzigzag(z);
        std::memcpy(out + i * 8, &prev, 8);
    }
}

// Delta for integers that mostly step a little from one to the next (counters, sorted
// times, text offsets), plain shuffle for the rest: whichever leaves more zero high bytes
// (the first value, the same either way, does not count).
BlockCode integer_code(const char *in, size_t n)
{
    uint64_t plain = 0, steps = 0;
    for (size_t i = 1; i < n; ++i) {
        const uint64_t v = uint64_t(load_i64(in + i * 8));
        plain |= zigzag(v);
        steps |= zigzag(v - uint64_t(load_i64(in + (i - 1) * 8)));
    }
    return (std::bit_width(steps) + 7) / 8 < (std::bit_width(plain) + 7) / 8 ? BlockCode::DELTA : BlockCode::SHUFFLE;
}

// Reads the index; every read is bounded by what is left.
class IndexReader {
public:
    explicit IndexReader(const std::vector<char> &bytes) : _p(bytes.data()), _end(bytes.data() + bytes.size()) {}
    template <class T>
    T get()
    {
        T v;
        if (size_t(_end - _p) < sizeof v)
            damaged();
        std::memcpy(&v, _p, sizeof v);
        _p += sizeof v;
        return v;
    }
    QString text()
    {
        const uint32_t n = get<uint32_t>();
        if (size_t(_end - _p) < n)
            damaged();
        const QString s = QString::fromUtf8(_p, qsizetype(n));
        _p += n;
        return s;
    }
    bool at_end() const { return _p == _end; }

private:
    const char *_p;
    const char *_end;
};

// ---- Writing

// How the blocks of an array are laid out (BlockCode): as they are, shuffled, for 64-bit
// integers shuffled or as deltas, whichever suits each block, and for doubles as decimals
// where each value of the block is one (else as they are: zstd finds the repeats of doubles
// with few distinct values better unshuffled).
enum class Layout { AS_IS, SHUFFLED, INTEGERS, DOUBLES };

// One typed array of a column as written: its bytes, its values' width, and for text offsets
// the value to subtract so that they start at 0 (a slice may start anywhere in its buffer).
struct OutBuffer {
    const char *data = nullptr;
    uint64_t bytes = 0;
    int64_t rebase = 0;
    Layout layout = Layout::AS_IS;
    int width = 1;
    size_t first_block = 0;
    size_t block_count = 0;
};

struct OutBlock {
    size_t buffer;
    uint64_t start;
    uint64_t raw;
    uint64_t comp_size = 0;
    BlockCode code = BlockCode::PLAIN;
};

// The bytes to compress for `blk`: its own, or laid out in `scratch`; sets its code. Blocks
// hold whole values: they are cut at multiples of 8 bytes.
const char *lay_out(const OutBuffer &buf, OutBlock &blk, std::vector<char> &scratch)
{
    const char *raw = buf.data + blk.start;
    const size_t size = size_t(blk.raw);
    if (buf.layout == Layout::AS_IS && buf.rebase == 0) {
        blk.code = BlockCode::PLAIN;
        return raw;
    }
    if (scratch.size() < size)
        scratch.resize(size);
    if (buf.layout == Layout::AS_IS) {
        // Text offsets of version 1: rebased, as they are.
        blk.code = BlockCode::PLAIN;
        for (size_t k = 0; k < size / 8; ++k) {
            const int64_t v = load_i64(raw + k * 8) - buf.rebase;
            std::memcpy(scratch.data() + k * 8, &v, 8);
        }
        return scratch.data();
    }
    const size_t n = size / size_t(buf.width);
    if (buf.layout == Layout::DOUBLES) {
        const std::optional<int> places = decimal_places(raw, n);
        if (!places) {
            blk.code = BlockCode::PLAIN;
            return raw;
        }
        blk.code = BlockCode(uint8_t(BlockCode::DECIMAL) + *places);
        decimal_encode(raw, n, *places, scratch.data());
        return scratch.data();
    }
    // Rebased text offsets never fall, so their steps are never wider than they are.
    if (buf.layout != Layout::INTEGERS)
        blk.code = BlockCode::SHUFFLE;
    else
        blk.code = buf.rebase != 0 ? BlockCode::DELTA : integer_code(raw, n);
    if (blk.code == BlockCode::DELTA)
        delta_encode(raw, n, buf.rebase, scratch.data());
    else if (buf.width == 4)
        shuffle<4>(raw, n, scratch.data());
    else
        shuffle<8>(raw, n, scratch.data());
    return scratch.data();
}

class Writer {
public:
    explicit Writer(const FrameStoreLimits &limits)
        : _block(std::max<uint64_t>(8, limits.block_bytes & ~uint64_t(7))), _version(std::clamp<uint32_t>(limits.write_version, 1, kVersion))
    {
    }

    uint32_t version() const { return _version; }

    // Lays out a column's arrays (categories nested); the index names them in this order.
    void add_column(const Column &c)
    {
        _layout.push_back(&c);
        const DType t = c.dtype();
        if (t == DType::CATEGORY) {
            add_span(c.codes(), Layout::SHUFFLED);
            add_column(*c.categories());
            return;
        }
        add_span(c.validity());
        if (dtype_uses_int64_storage(t))
            add_span(c.int64_data(), Layout::INTEGERS);
        else if (dtype_is_float(t))
            add_span(c.double_data(), Layout::DOUBLES);
        else if (t == DType::BOOL)
            add_span(c.bool_data());
        else {
            const auto offs = c.text_offsets();
            const int64_t base = offs.empty() ? 0 : offs.front();
            const int64_t end = offs.empty() ? 0 : offs.back();
            add_span(offs, Layout::INTEGERS, base);
            const std::string_view buf = c.text_buffer().substr(size_t(base), size_t(end - base));
            add_span(std::span<const char>(buf.data(), buf.size()));
        }
    }

    uint64_t raw_bytes() const
    {
        uint64_t sum = 0;
        for (const OutBuffer &b : _buffers)
            sum += b.bytes;
        return sum;
    }

    // The most bytes the blocks can take once compressed.
    uint64_t compressed_bound() const
    {
        uint64_t sum = 0;
        for (const OutBlock &b : _blocks)
            sum += ZSTD_compressBound(size_t(b.raw));
        return sum;
    }

    // Compresses the blocks in parallel and hands each to `out` in order, as soon as the
    // blocks before it are handed over: writing overlaps compressing, and each thread reuses
    // its own buffers. Threads take runs of blocks of a MiB or a block, whichever is more: passing
    // the turn wakes every waiting thread, which costs far more than compressing a few small
    // blocks (blocks of a few bytes would spend minutes on it).
    void compress_all(FrameStore::Out &out)
    {
        const uint64_t most_in_run = std::max<uint64_t>(_block, uint64_t(1) << 20);
        std::vector<size_t> runs{0};
        uint64_t run_bytes = 0;
        for (size_t k = 0; k < _blocks.size(); ++k) {
            run_bytes += _blocks[k].raw;
            if (run_bytes >= most_in_run && k + 1 < _blocks.size()) {
                runs.push_back(k + 1);
                run_bytes = 0;
            }
        }
        runs.push_back(_blocks.size());
        std::mutex lock;
        std::condition_variable turn;
        size_t next = 0;
        bool failed = false;
        parallel_each(runs.size() - 1, size_t(raw_bytes() / 8), [&](size_t r) {
            try {
                thread_local std::vector<char> laid_out;
                thread_local std::vector<char> comp;
                thread_local std::vector<char> run;
                thread_local std::vector<uint32_t> crcs;
                run.clear();
                crcs.clear();
                for (size_t k = runs[r]; k < runs[r + 1]; ++k) {
                    OutBlock &blk = _blocks[k];
                    const char *raw = lay_out(_buffers[blk.buffer], blk, laid_out);
                    blk.comp_size = compress_into(comp, raw, size_t(blk.raw));
                    crcs.push_back(crc_of(comp.data(), blk.comp_size));
                    run.insert(run.end(), comp.data(), comp.data() + blk.comp_size);
                }
                {
                    std::unique_lock<std::mutex> held(lock);
                    turn.wait(held, [&] { return next == r || failed; });
                    if (failed)
                        return;
                }
                size_t at = 0;
                for (size_t k = runs[r]; k < runs[r + 1]; ++k) {
                    out.write(run.data() + at, _blocks[k].comp_size, crcs[k - runs[r]]);
                    at += size_t(_blocks[k].comp_size);
                }
                {
                    std::lock_guard<std::mutex> held(lock);
                    ++next;
                }
                turn.notify_all();
            } catch (...) {
                // The runs after this one wait for a turn that never comes: they stop.
                {
                    std::lock_guard<std::mutex> held(lock);
                    failed = true;
                }
                turn.notify_all();
                throw;
            }
        });
    }

    // The index once every block's place is known (they follow the header in order).
    std::string index(const std::vector<DataFramePtr> &frames, const std::unordered_map<const Column *, uint32_t> &ids,
                      uint32_t column_count)
    {
        std::string out;
        put(out, column_count);
        size_t next_buffer = 0;
        uint64_t at = kHeaderBytes;
        for (const Column *col : _layout) {
            put_text(out, dtype_name(col->dtype()));
            put(out, uint64_t(col->size()));
            const int arrays = col->dtype() == DType::CATEGORY ? 1 : (dtype_uses_int64_storage(col->dtype()) || dtype_is_float(col->dtype()) || col->dtype() == DType::BOOL) ? 2 : 3;
            for (int a = 0; a < arrays; ++a) {
                const OutBuffer &b = _buffers[next_buffer++];
                put(out, b.bytes);
                put(out, uint64_t(b.block_count));
                for (size_t k = b.first_block; k < b.first_block + b.block_count; ++k) {
                    put(out, at);
                    put(out, _blocks[k].comp_size);
                    put(out, _blocks[k].raw);
                    if (_version >= 2)
                        put(out, uint8_t(_blocks[k].code));
                    at += _blocks[k].comp_size;
                }
            }
        }
        put(out, uint32_t(frames.size()));
        for (const DataFramePtr &f : frames) {
            put(out, uint64_t(f->row_count()));
            put(out, uint32_t(f->column_count()));
            for (int i = 0; i < f->column_count(); ++i) {
                put_text(out, f->column_name(i));
                put(out, ids.at(f->column(i).get()));
            }
        }
        return out;
    }

    std::vector<OutBlock> &blocks() { return _blocks; }

private:
    template <class T>
    void add_span(std::span<const T> data, Layout layout = Layout::AS_IS, int64_t rebase = 0)
    {
        OutBuffer b;
        b.data = reinterpret_cast<const char *>(data.data());
        b.bytes = uint64_t(data.size_bytes());
        b.rebase = rebase;
        b.layout = _version >= 2 ? layout : Layout::AS_IS;
        b.width = int(sizeof(T));
        b.first_block = _blocks.size();
        for (uint64_t start = 0; start < b.bytes; start += _block)
            _blocks.push_back({_buffers.size(), start, std::min(_block, b.bytes - start), 0});
        b.block_count = _blocks.size() - b.first_block;
        _buffers.push_back(b);
    }

    uint64_t _block;
    uint32_t _version;
    std::vector<const Column *> _layout;
    std::vector<OutBuffer> _buffers;
    std::vector<OutBlock> _blocks;
};

// ---- Reading

enum class Kind { U8, I32, I64, F64, TEXT };

size_t kind_size(Kind k)
{
    switch (k) {
    case Kind::U8:
    case Kind::TEXT:
        return 1;
    case Kind::I32:
        return 4;
    case Kind::I64:
    case Kind::F64:
        return 8;
    }
    return 1;
}

struct InBlock {
    size_t buffer;
    uint64_t start;
    uint64_t offset;
    uint64_t comp;
    uint64_t raw;
    BlockCode code = BlockCode::PLAIN;
};

// Whether a block of `raw` bytes of an array of `kind` can have been laid out by `code`.
bool code_fits(uint8_t code, Kind kind, uint64_t raw)
{
    switch (code) {
    case uint8_t(BlockCode::PLAIN):
        return true;
    case uint8_t(BlockCode::SHUFFLE):
        return (kind == Kind::I32 || kind == Kind::I64 || kind == Kind::F64) && raw % kind_size(kind) == 0;
    case uint8_t(BlockCode::DELTA):
        return kind == Kind::I64 && raw % 8 == 0;
    default:
        return code >= uint8_t(BlockCode::DECIMAL) && code <= uint8_t(BlockCode::DECIMAL) + kMaxDecimalPlaces
            && kind == Kind::F64 && raw % 8 == 0;
    }
}

// One typed array, allocated in place before its blocks are read into it.
struct InBuffer {
    Kind kind = Kind::U8;
    uint64_t bytes = 0;
    std::vector<uint8_t> u8;
    std::vector<int32_t> i32;
    std::vector<int64_t> i64;
    std::vector<double> f64;
    std::string text;

    // Every byte is overwritten by the blocks: shelved or advised storage, not zeroed.
    void allocate()
    {
        const size_t n = size_t(bytes / kind_size(kind));
        switch (kind) {
        case Kind::U8:
            size_for_overwrite(u8, n);
            break;
        case Kind::I32:
            size_for_overwrite(i32, n);
            break;
        case Kind::I64:
            size_for_overwrite(i64, n);
            break;
        case Kind::F64:
            size_for_overwrite(f64, n);
            break;
        case Kind::TEXT:
            size_for_overwrite(text, n);
            break;
        }
    }
    char *data()
    {
        switch (kind) {
        case Kind::U8:
            return reinterpret_cast<char *>(u8.data());
        case Kind::I32:
            return reinterpret_cast<char *>(i32.data());
        case Kind::I64:
            return reinterpret_cast<char *>(i64.data());
        case Kind::F64:
            return reinterpret_cast<char *>(f64.data());
        case Kind::TEXT:
            return text.data();
        }
        return nullptr;
    }
};

struct InColumn {
    DType type = DType::INT64;
    uint64_t length = 0;
    std::vector<size_t> buffers;
    std::unique_ptr<InColumn> categories;
};

class Reader {
public:
    Reader(uint32_t version, uint64_t data_end, const FrameStoreLimits &limits)
        : _version(version), _data_end(data_end), _limits(limits)
    {
    }

    std::unique_ptr<InColumn> column(IndexReader &in, int depth)
    {
        if (depth > kMaxDepth)
            damaged();
        auto c = std::make_unique<InColumn>();
        const std::optional<DType> type = dtype_from_name(in.text());
        if (!type)
            damaged();
        c->type = *type;
        c->length = in.get<uint64_t>();
        check_limit(c->length);
        const uint64_t n = c->length;
        if (*type == DType::CATEGORY) {
            c->buffers.push_back(buffer(in, Kind::I32, n, false));
            c->categories = column(in, depth + 1);
            return c;
        }
        c->buffers.push_back(buffer(in, Kind::U8, n, true));
        if (dtype_uses_int64_storage(*type))
            c->buffers.push_back(buffer(in, Kind::I64, n, false));
        else if (dtype_is_float(*type))
            c->buffers.push_back(buffer(in, Kind::F64, n, false));
        else if (*type == DType::BOOL)
            c->buffers.push_back(buffer(in, Kind::U8, n, false));
        else {
            c->buffers.push_back(buffer(in, Kind::I64, n + 1, false));
            c->buffers.push_back(buffer(in, Kind::TEXT, 0, false));
        }
        return c;
    }

    // Checks every declared size against the limits and the member before anything is
    // allocated.
    void check_totals(uint64_t stored_size) const
    {
        check_limit(_declared);
        if (zip_expands_too_far(_declared, stored_size))
            throw VTLError(QStringLiteral("The saved data expands far beyond its stored size"));
    }

    void check_limit(uint64_t declared) const
    {
        if (declared > _limits.max_data_bytes)
            throw VTLError(QStringLiteral("The saved data would unpack to %1 MB, more than the %2 MB a worksheet file may hold")
                               .arg(declared >> 20)
                               .arg(_limits.max_data_bytes >> 20));
    }

    void read_all(const FrameStore::ReadAt &read_at)
    {
        parallel_each(_buffers.size(), size_t(_declared / 8), [this](size_t i) { _buffers[i].allocate(); });
        parallel_each(_blocks.size(), size_t(_declared / 8), [this, &read_at](size_t i) {
            const InBlock &b = _blocks[i];
            thread_local std::vector<char> scratch;
            thread_local std::vector<char> laid_out;
            if (scratch.size() < b.comp)
                scratch.resize(size_t(b.comp));
            read_at(b.offset, b.comp, scratch.data());
            char *to = _buffers[b.buffer].data() + b.start;
            if (b.code == BlockCode::PLAIN) {
                decompress(scratch.data(), size_t(b.comp), to, size_t(b.raw));
                return;
            }
            if (laid_out.size() < b.raw)
                laid_out.resize(size_t(b.raw));
            decompress(scratch.data(), size_t(b.comp), laid_out.data(), size_t(b.raw));
            const size_t width = kind_size(_buffers[b.buffer].kind);
            const size_t n = size_t(b.raw) / width;
            if (b.code >= BlockCode::DECIMAL)
                decimal_decode(laid_out.data(), n, int(b.code) - int(BlockCode::DECIMAL), to);
            else if (b.code == BlockCode::DELTA)
                delta_decode(laid_out.data(), n, to);
            else if (width == 4)
                unshuffle<4>(laid_out.data(), n, to);
            else
                unshuffle<8>(laid_out.data(), n, to);
        });
    }

    ColumnPtr build(InColumn &c)
    {
        const auto take_u8 = [this](size_t i) { return std::move(_buffers[i].u8); };
        const auto take_i64 = [this](size_t i) { return std::move(_buffers[i].i64); };
        if (c.type == DType::CATEGORY)
            return Column::from_category(std::move(_buffers[c.buffers[0]].i32), build(*c.categories));
        std::vector<uint8_t> valid = take_u8(c.buffers[0]);
        if (c.type == DType::DATETIME)
            return Column::from_datetime_ns(take_i64(c.buffers[1]), std::move(valid));
        if (c.type == DType::UINT64) {
            std::vector<int64_t> raw = take_i64(c.buffers[1]);
            std::vector<uint64_t> u(raw.size());
            if (!raw.empty())
                std::memcpy(u.data(), raw.data(), raw.size() * sizeof(int64_t));
            return Column::from_uint64(std::move(u), std::move(valid));
        }
        if (dtype_is_integer(c.type))
            return Column::from_int64(take_i64(c.buffers[1]), std::move(valid), c.type);
        if (dtype_is_float(c.type))
            return Column::from_double(std::move(_buffers[c.buffers[1]].f64), std::move(valid), c.type);
        if (c.type == DType::BOOL)
            return Column::from_bool(take_u8(c.buffers[1]), std::move(valid));
        return Column::from_text_buffer(std::move(_buffers[c.buffers[2]].text), take_i64(c.buffers[1]), std::move(valid));
    }

private:
    // `elements`: the count the column's length requires; `optional`: may also be empty.
    size_t buffer(IndexReader &in, Kind kind, uint64_t elements, bool optional)
    {
        InBuffer b;
        b.kind = kind;
        b.bytes = in.get<uint64_t>();
        check_limit(b.bytes);
        check_limit(_declared + b.bytes);
        if (b.bytes % kind_size(kind) != 0)
            damaged();
        if (kind != Kind::TEXT && b.bytes / kind_size(kind) != elements && !(optional && b.bytes == 0))
            damaged();
        _declared += b.bytes;
        const uint64_t count = in.get<uint64_t>();
        if (count > b.bytes)
            damaged();
        const size_t index = _buffers.size();
        uint64_t start = 0;
        for (uint64_t k = 0; k < count; ++k) {
            InBlock blk{index, start, in.get<uint64_t>(), in.get<uint64_t>(), in.get<uint64_t>()};
            // Every block lies in the member before the index, holds part of its array, is
            // no larger than compression can make it, and holds whole values when they are
            // laid out.
            const uint8_t code = _version >= 2 ? in.get<uint8_t>() : uint8_t(BlockCode::PLAIN);
            if (blk.offset < kHeaderBytes || blk.offset > _data_end || blk.comp > _data_end - blk.offset || blk.raw == 0
                || blk.raw > kMaxBlockBytes || blk.raw > b.bytes - start || blk.comp > ZSTD_compressBound(size_t(blk.raw))
                || !code_fits(code, kind, blk.raw))
                damaged();
            blk.code = BlockCode(code);
            start += blk.raw;
            _blocks.push_back(blk);
        }
        if (start != b.bytes)
            damaged();
        _buffers.push_back(std::move(b));
        return index;
    }

    uint32_t _version;
    uint64_t _data_end;
    FrameStoreLimits _limits;
    uint64_t _declared = 0;
    std::vector<InBuffer> _buffers;
    std::vector<InBlock> _blocks;
};

}  // namespace

std::string FrameStore::encode(const std::vector<DataFramePtr> &frames, const FrameStoreLimits &limits, Out &out)
{
    Writer writer(limits);
    std::unordered_map<const Column *, uint32_t> ids;
    uint32_t column_count = 0;
    for (const DataFramePtr &f : frames) {
        for (int i = 0; i < f->column_count(); ++i) {
            const Column *c = f->column(i).get();
            if (ids.emplace(c, column_count).second) {
                ++column_count;
                writer.add_column(*c);
            }
        }
    }
    const uint64_t raw = writer.raw_bytes();
    if (raw > limits.max_data_bytes)
        throw VTLError(QStringLiteral("The data takes %1 MB, more than the %2 MB a worksheet file can hold")
                           .arg(raw >> 20)
                           .arg(limits.max_data_bytes >> 20));
    // The index has the same length whatever the blocks' sizes: its bound is known now.
    const size_t index_bound = ZSTD_compressBound(writer.index(frames, ids, column_count).size());
    out.begin(kHeaderBytes + writer.compressed_bound() + raw / ZIP_EXPANSION_MAX_RATIO + 1 + index_bound);

    const std::string placeholder(size_t(kHeaderBytes), '\0');
    out.write(placeholder.data(), placeholder.size(), crc_of(placeholder.data(), placeholder.size()));
    writer.compress_all(out);
    uint64_t blocks_end = kHeaderBytes;
    for (const OutBlock &b : writer.blocks())
        blocks_end += b.comp_size;
    const std::string index = writer.index(frames, ids, column_count);
    std::vector<char> index_comp;
    const size_t index_comp_size = compress_into(index_comp, index.data(), index.size());
    // Data that compresses beyond what the zip bomb rule lets a reader unpack (long runs of
    // one value) is padded, so that every file written here opens again.
    const uint64_t plain_size = blocks_end + index_comp_size;
    uint64_t padding = 0;
    if (zip_expands_too_far(raw, plain_size))
        padding = raw / ZIP_EXPANSION_MAX_RATIO + 1 - plain_size;
    const uint64_t index_at = blocks_end + padding;
    if (padding) {
        const std::string zeros(size_t(padding), '\0');
        out.write(zeros.data(), padding, crc_of(zeros.data(), padding));
    }
    out.write(index_comp.data(), index_comp_size, crc_of(index_comp.data(), index_comp_size));

    std::string head;
    head.append(kMagic, 4);
    put(head, writer.version());
    put(head, kOrderMark);
    put(head, uint32_t(0));
    put(head, index_at);
    put(head, uint64_t(index_comp_size));
    put(head, uint64_t(index.size()));
    return head;
}

std::vector<DataFramePtr> FrameStore::decode(uint64_t member_size, uint64_t stored_size, const ReadAt &read_at,
                                             const FrameStoreLimits &limits)
{
    if (member_size < kHeaderBytes)
        damaged();
    char head[kHeaderBytes];
    read_at(0, kHeaderBytes, head);
    if (std::memcmp(head, kMagic, 4) != 0)
        throw VTLError(QStringLiteral("The saved data is not in a known form"));
    uint32_t version = 0, order = 0;
    uint64_t index_at = 0, index_comp = 0, index_raw = 0;
    std::memcpy(&version, head + 4, 4);
    std::memcpy(&order, head + 8, 4);
    std::memcpy(&index_at, head + 16, 8);
    std::memcpy(&index_comp, head + 24, 8);
    std::memcpy(&index_raw, head + 32, 8);
    if (order != kOrderMark)
        throw VTLError(QStringLiteral("The saved data was written on a machine of another byte order"));
    if (version > kVersion)
        throw VTLError(QStringLiteral("The saved data was written by a newer version of the application"));
    if (index_at < kHeaderBytes || index_at > member_size || index_comp != member_size - index_at || index_raw > kMaxIndexBytes
        || index_comp > ZSTD_compressBound(size_t(index_raw)) || index_comp == 0)
        damaged();
    if (zip_expands_too_far(index_raw, index_comp))
        throw VTLError(QStringLiteral("The saved data expands far beyond its stored size"));
    std::vector<char> comp(static_cast<size_t>(index_comp));
    read_at(index_at, index_comp, comp.data());
    std::vector<char> index(static_cast<size_t>(index_raw));
    decompress(comp.data(), comp.size(), index.data(), index.size());

    try {
        IndexReader in(index);
        Reader reader(version, index_at, limits);
        const uint32_t column_count = in.get<uint32_t>();
        if (column_count > index_raw)
            damaged();
        std::vector<std::unique_ptr<InColumn>> layout;
        layout.reserve(column_count);
        for (uint32_t i = 0; i < column_count; ++i)
            layout.push_back(reader.column(in, 0));
        reader.check_totals(stored_size);

        struct FrameLayout {
            uint64_t rows;
            QStringList names;
            std::vector<uint32_t> ids;
        };
        const uint32_t frame_count = in.get<uint32_t>();
        if (frame_count > 16)
            damaged();
        std::vector<FrameLayout> frame_layouts(frame_count);
        for (FrameLayout &f : frame_layouts) {
            f.rows = in.get<uint64_t>();
            const uint32_t n = in.get<uint32_t>();
            if (n > index_raw)
                damaged();
            for (uint32_t i = 0; i < n; ++i) {
                f.names << in.text();
                const uint32_t id = in.get<uint32_t>();
                if (id >= column_count || layout[id]->length != f.rows)
                    damaged();
                f.ids.push_back(id);
            }
        }
        if (!in.at_end())
            damaged();

        reader.read_all(read_at);
        std::vector<ColumnPtr> columns(column_count);
        parallel_each(column_count, size_t(column_count) * 100000, [&](size_t i) { columns[i] = reader.build(*layout[i]); });
        std::vector<DataFramePtr> frames;
        for (const FrameLayout &f : frame_layouts) {
            std::vector<ColumnPtr> cols;
            for (uint32_t id : f.ids)
                cols.push_back(columns[id]);
            frames.push_back(DataFrame::make(f.names, std::move(cols)));
        }
        return frames;
    } catch (const FrameError &e) {
        damaged(e.message());
    } catch (const VTLError &) {
        throw;
    } catch (const std::bad_alloc &) {
        throw VTLError(QStringLiteral("Not enough memory to read the saved data"));
    } catch (const std::exception &e) {
        damaged(QString::fromUtf8(e.what()));
    }
}

}  // namespace vantrelcore
