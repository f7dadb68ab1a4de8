#include "vantrelcore/io/csv_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "vantrelcore/frame/big_array.h"
#include "vantrelcore/io/column_names.h"
#include "vantrelcore/frame/value_format.h"
#include "vantrelcore/io/parallel_runner.h"
#include "vantrelcore/io/utf8_check.h"

namespace vantrelcore {

namespace {

constexpr int64_t NAT = std::numeric_limits<int64_t>::min();

// One field of a record. Quoted fields without escapes point at their content; fields with
// doubled quotes or text after the closing quote ("escaped") point at the raw text from the
// opening quote and are unescaped when needed.
struct Field {
    const char *p = nullptr;
    int64_t len = 0;
    bool quoted = false;
    bool escaped = false;
    bool high = false;  // holds a byte >= 0x80
};

// The fields of one record. Holds at most its capacity (fields beyond it are counted only,
// which is enough to report a ragged record) unless it may grow, and then at most `most`.
class FieldList {
public:
    explicit FieldList(size_t capacity, bool grow, size_t most = std::numeric_limits<size_t>::max())
        : _store(std::max<size_t>(capacity, 1)), _grow(grow), _most(most)
    {
    }
    void clear() { _count = 0; }
    void push(const Field &f)
    {
        if (_count < _store.size())
            _store[_count] = f;
        else if (_grow && _store.size() < _most)
            _store.push_back(f);
        ++_count;
    }
    size_t size() const { return _count; }
    const Field &operator[](size_t i) const { return _store[i]; }

private:
    std::vector<Field> _store;
    size_t _count = 0;
    bool _grow;
    size_t _most;
};

// A field a short record leaves out: missing.
const Field MISSING_FIELD;

// OVERRUN: a quoted field reached the limit the caller set (the end of a piece, which
// always follows a line end): the piece was cut inside quotes.
enum class RecordStatus { OK, BLANK, END, UNTERMINATED, OVERRUN };

class Tokenizer {
public:
    Tokenizer(const char *data, int64_t size, char delimiter) : _d(data), _n(size), _delim(delimiter)
    {
        _stop.fill(0);
        _stop[uint8_t('\n')] = 1;
        _stop[uint8_t('\r')] = 1;
        _stop[uint8_t(delimiter)] = 1;
    }

    // Reads the record at pos; pos moves past it and nl counts the line breaks passed. On an
    // unterminated quote, nl counts the breaks up to the opening quote and the last field is
    // the unterminated one. A quoted field that reaches `limit` before the input's end stops
    // the record there (OVERRUN, pos at the limit).
    RecordStatus next(int64_t &pos, FieldList &fields, int64_t &nl, int64_t limit = -1) const
    {
        if (limit < 0 || limit > _n)
            limit = _n;
        fields.clear();
        int64_t i = pos;
        if (i >= _n)
            return RecordStatus::END;
        // A line of nothing but spaces and tabs (other than the delimiter) is a blank line too.
        if ((_d[i] == ' ' || _d[i] == '\t') && _d[i] != _delim) {
            int64_t j = i + 1;
            while (j < _n && (_d[j] == ' ' || _d[j] == '\t') && _d[j] != _delim)
                ++j;
            if (j >= _n) {
                pos = _n;
                return RecordStatus::BLANK;
            }
            if (_d[j] == '\n' || _d[j] == '\r')
                i = j;
        }
        if (_d[i] == '\n' || _d[i] == '\r') {
            if (_d[i] == '\r' && i + 1 < _n && _d[i + 1] == '\n')
                ++i;
            pos = i + 1;
            ++nl;
            return RecordStatus::BLANK;
        }
        for (;;) {
            Field f;
            if (i < _n && _d[i] == '"') {
                const int64_t open = i;
                const int64_t nl_open = nl;
                ++i;
                uint8_t hi = 0;
                bool esc = false;
                int64_t local_nl = 0;
                for (;;) {
                    while (i < limit && _d[i] != '"') {
                        const auto c = uint8_t(_d[i]);
                        // A line break is LF, CRLF (counted at its LF) or a lone CR.
                        local_nl += c == '\n' || (c == '\r' && (i + 1 >= _n || _d[i + 1] != '\n'));
                        hi |= c;
                        ++i;
                    }
                    if (i >= limit && limit < _n) {
                        pos = limit;
                        return RecordStatus::OVERRUN;
                    }
                    if (i >= _n) {
                        f.quoted = true;
                        fields.push(f);
                        nl = nl_open;
                        pos = _n;
                        return RecordStatus::UNTERMINATED;
                    }
                    if (i + 1 < _n && _d[i + 1] == '"') {
                        esc = true;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                nl += local_nl;
                const int64_t close_end = i;
                while (i < _n && !_stop[uint8_t(_d[i])]) {
                    hi |= uint8_t(_d[i]);
                    ++i;
                }
                if (i != close_end)
                    esc = true;
                f.quoted = true;
                f.escaped = esc;
                f.high = hi & 0x80;
                if (esc) {
                    f.p = _d + open;
                    f.len = i - open;
                } else {
                    f.p = _d + open + 1;
                    f.len = close_end - open - 2;
                }
            } else {
                const int64_t s = i;
                uint8_t hi = 0;
                while (i < _n && !_stop[uint8_t(_d[i])]) {
                    hi |= uint8_t(_d[i]);
                    ++i;
                }
                f.p = _d + s;
                f.len = i - s;
                f.high = hi & 0x80;
            }
            fields.push(f);
            if (i >= _n) {
                pos = _n;
                return RecordStatus::OK;
            }
            const char c = _d[i];
            if (c == _delim) {
                ++i;
                continue;
            }
            if (c == '\r' && i + 1 < _n && _d[i + 1] == '\n')
                ++i;
            ++i;
            ++nl;
            pos = i;
            return RecordStatus::OK;
        }
    }

private:
    const char *_d;
    int64_t _n;
    char _delim;
    std::array<uint8_t, 256> _stop{};
};

// The content of an escaped field: doubled quotes become one, the closing quote is dropped,
// text after it is kept. Writes to out when given; returns the length.
int64_t unescape(const Field &f, char *out)
{
    const char *p = f.p;
    const int64_t len = f.len;
    int64_t i = 1, o = 0;
    while (i < len) {
        if (p[i] == '"') {
            if (i + 1 < len && p[i + 1] == '"') {
                if (out)
                    out[o] = '"';
                ++o;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        if (out)
            out[o] = p[i];
        ++o;
        ++i;
    }
    const int64_t rest = len - i;
    if (out && rest > 0)
        std::memcpy(out + o, p + i, size_t(rest));
    return o + std::max<int64_t>(0, rest);
}

// What a value can be read as. B_DIGITS: an integer written out (optional sign, digits) of
// any size; B_UINT: one that fits an unsigned 64-bit integer and has no minus sign.
enum Bits : uint8_t { B_INT = 1, B_FLOAT = 2, B_BOOL = 4, B_DT = 8, B_UINT = 16, B_DIGITS = 32, B_ALL = 63 };

bool is_integer_text(std::string_view s)
{
    size_t i = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i >= s.size())
        return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

uint8_t classify(uint8_t mask, std::string_view s)
{
    uint8_t r = 0;
    if ((mask & B_INT) && ValueFormat::parse_int(s)) {
        r |= B_INT | B_DIGITS | B_FLOAT;
        if (s[0] != '-')
            r |= B_UINT;
    } else if ((mask & B_DIGITS) && is_integer_text(s)) {
        // Beyond the signed range: kept exactly, as unsigned or as text, never as a float.
        r |= B_DIGITS;
        if ((mask & B_UINT) && ValueFormat::parse_uint64(s))
            r |= B_UINT;
    }
    if (!(r & B_FLOAT) && (mask & B_FLOAT) && ValueFormat::parse_float(s))
        r |= B_FLOAT;
    if ((mask & B_BOOL) && ValueFormat::parse_bool(s))
        r |= B_BOOL;
    if ((mask & B_DT) && s.size() >= 10 && ValueFormat::parse_datetime(s))
        r |= B_DT;
    return r & mask;
}

struct ColScan {
    uint8_t mask = B_ALL;
    int64_t nulls = 0;
    int64_t values = 0;
    int64_t text_bytes = 0;
};

// Which records of a chunk are kept: local record numbers [lo, hi), or the sorted picks.
struct ChunkSelection {
    int64_t lo = 0;
    int64_t hi = std::numeric_limits<int64_t>::max();
    std::vector<int64_t> picks;
    bool use_picks = false;
    bool none() const { return use_picks ? picks.empty() : hi <= lo; }
    int64_t last_needed() const { return use_picks ? (picks.empty() ? -1 : picks.back()) : hi - 1; }
};

struct ChunkResult {
    int64_t records = 0;
    int64_t newlines = 0;
    int64_t end_pos = 0;
    bool complete = false;  // tokenized to the chunk's end (newlines and end_pos are final)
    bool has_error = false;
    int64_t err_nl = 0;
    QString err_column;  // null when the problem has no column
    QString err_problem;
    int64_t selected = 0;
    // Kept records with fewer fields than the header; how many end after each number of
    // fields (the columns from there on are missing), and the cells they leave out.
    int64_t short_records = 0;
    std::vector<int64_t> short_ending_at;
    int64_t missing_cells = 0;
    std::vector<ColScan> scans;
};

// The most cells that short records may leave out: they take no bytes in the file, so a few
// kilobytes of short lines under a wide header would otherwise make a grid of any size.
constexpr int64_t MAX_MISSING_CELLS = int64_t(200) * 1000 * 1000;

struct ColumnOut {
    DType type = DType::OBJECT;
    std::vector<int64_t> i64;
    std::vector<uint64_t> u64;
    std::vector<double> f64;
    std::vector<uint8_t> b8;
    std::string text;
    std::vector<int64_t> offsets;
    std::vector<uint8_t> valid;
};

enum class Pass { COUNT, SCAN, FILL };

// A readable view of the input: a memory map of the file, or bytes held in memory.
class Input {
public:
    const char *data = nullptr;
    int64_t size = 0;
    bool mapped = false;

    // Lets the kernel drop the mapped pages of a range already parsed; they are read
    // again from the page cache if needed, so memory stays near the size of the result.
    void release(int64_t from, int64_t to) const
    {
#ifdef Q_OS_UNIX
        if (!mapped || to <= from)
            return;
        static const int64_t page = sysconf(_SC_PAGESIZE);
        const auto base = reinterpret_cast<uintptr_t>(data);
        uintptr_t a = (base + uintptr_t(from) + uintptr_t(page) - 1) & ~uintptr_t(page - 1);
        const uintptr_t b = (base + uintptr_t(to)) & ~uintptr_t(page - 1);
        if (b > a)
            madvise(reinterpret_cast<void *>(a), b - a, MADV_DONTNEED);
#else
        Q_UNUSED(from);
        Q_UNUSED(to);
#endif
    }
};

class CsvParse {
public:
    CsvParse(const Input &in, const CsvReadOptions &opt, const QString &source)
        : _in(in), _opt(opt), _src(source), _tok(in.data, in.size, opt.delimiter), _runner(opt.threads, opt.control)
    {
    }

    DataFramePtr run();

private:
    [[noreturn]] void fail(int64_t line, const QString &column, const QString &problem) const
    {
        throw DataReadError(_src, line, column, problem);
    }
    void read_header();
    int64_t chunk_size() const;
    void split_at_line_ends();
    void split_by_quote_parity();
    void split_sequentially();
    void run_pass(Pass pass, const std::vector<int64_t> &chunks);
    void chunk_pass(Pass pass, int64_t k);
    // Checks chunk alignment and data errors in file order; false when a chunk boundary
    // turned out not to be a record boundary.
    bool verify(const std::vector<int64_t> &chunks);
    int64_t line_of_chunk(int64_t k) const;
    void record_problem(ChunkResult &r, int64_t nl, const QString &column, const QString &problem) const
    {
        if (r.has_error)
            return;
        r.has_error = true;
        r.err_nl = nl;
        r.err_column = column;
        r.err_problem = problem;
    }
    // False, with the problem recorded, for a record with more fields than the header or a
    // field that is not valid UTF-8. A record with fewer fields is fine: the fields it leaves
    // out are missing.
    bool check_record(const FieldList &fields, ChunkResult &r, int64_t rec_nl, std::string &scratch) const;
    double progress_of(Pass pass);

    const Input &_in;
    const CsvReadOptions &_opt;
    QString _src;
    Tokenizer _tok;
    ParallelRunner _runner;

    QStringList _names;
    int _ncols = 0;
    int64_t _body_start = 0;
    int64_t _body_line = 1;
    std::vector<int64_t> _bounds;  // chunk k is [_bounds[k], _bounds[k+1])
    std::vector<ChunkResult> _res;
    std::vector<ChunkSelection> _sel;
    std::vector<int64_t> _row_base;
    std::vector<std::vector<int64_t>> _text_base;
    std::vector<ColumnOut> _out;
    std::atomic<int64_t> _bytes_done{0};
    // A chunk of the running pass read past its end: a cut was not at a record's start.
    std::atomic<bool> _overran{false};
    // Whether the chunks of a scan then stop early: only where the pass runs again when a
    // cut was wrong.
    bool _may_give_up = false;
    // The bytes split into records, over every pass.
    std::atomic<int64_t> _tokenized{0};
    int _pass_index = 0;
    double _reported = 0;  // progress only moves forward
    int _pass_total = 2;
    // Whether counting records also checks them: sampling that reads the whole file anyway
    // rejects what the full read rejects.
    bool _check_every_record = false;
};

bool CsvParse::check_record(const FieldList &fields, ChunkResult &r, int64_t rec_nl, std::string &scratch) const
{
    if (fields.size() > size_t(_ncols)) {
        record_problem(r, rec_nl, QString(),
                       QStringLiteral("this row has %1 fields, the header has %2").arg(fields.size()).arg(_ncols));
        return false;
    }
    for (int j = 0; j < int(fields.size()); ++j) {
        const Field &f = fields[size_t(j)];
        if (!f.high)
            continue;
        bool valid;
        if (f.escaped) {
            scratch.resize(size_t(f.len));
            scratch.resize(size_t(unescape(f, scratch.data())));
            valid = is_valid_utf8(scratch.data(), scratch.size());
        } else {
            valid = is_valid_utf8(f.p, size_t(f.len));
        }
        if (!valid) {
            record_problem(r, rec_nl, _names[j], QStringLiteral("invalid UTF-8"));
            return false;
        }
    }
    return true;
}

void CsvParse::read_header()
{
    int64_t pos = 0;
    if (_in.size >= 3 && std::memcmp(_in.data, "\xEF\xBB\xBF", 3) == 0)
        pos = 3;
    int64_t nl = 0;
    // Fields past the limit are only counted: a header of millions of names costs no memory.
    const size_t limit = size_t(std::max(1, _opt.max_columns));
    FieldList fields(16, true, limit + 1);
    RecordStatus st;
    int64_t start = pos;
    int64_t nl_before = 0;
    do {
        start = pos;
        nl_before = nl;
        st = _tok.next(pos, fields, nl);
    } while (st == RecordStatus::BLANK);
    if (st == RecordStatus::END)
        fail(0, QString(), QStringLiteral("the file is empty"));
    if (st == RecordStatus::UNTERMINATED)
        fail(1 + nl, QString(), QStringLiteral("unterminated quoted field"));
    if (fields.size() > limit)
        fail(1 + nl_before, QString(),
             QStringLiteral("the %1 has %2 columns, more than the limit of %3 columns")
                 .arg(_opt.header ? QStringLiteral("header") : QStringLiteral("first row"))
                 .arg(fields.size())
                 .arg(limit));
    _ncols = int(fields.size());
    if (!_opt.header) {
        for (int j = 0; j < _ncols; ++j)
            _names << QString::number(j);
        _body_start = start;
        _body_line = 1;
        // Count the blank lines skipped before the first record.
        for (int64_t i = 0; i < start; ++i)
            _body_line += _in.data[i] == '\n' || (_in.data[i] == '\r' && (i + 1 >= start || _in.data[i + 1] != '\n'));
        return;
    }
    QStringList raw_names;
    for (int j = 0; j < _ncols; ++j) {
        const Field &f = fields[size_t(j)];
        std::string raw;
        if (f.escaped) {
            raw.resize(size_t(unescape(f, nullptr)));
            unescape(f, raw.data());
        } else {
            raw.assign(f.p, size_t(f.len));
        }
        if (f.high && !is_valid_utf8(raw.data(), raw.size()))
            fail(1, QString(), QStringLiteral("invalid UTF-8 in the name of column %1").arg(j + 1));
        raw_names << QString::fromStdString(raw);
    }
    _names = unique_column_names(raw_names);
    _body_start = pos;
    _body_line = 1 + nl;
}

namespace {

// Quotes are rare in most files: the C library's vector search skips to each.
int64_t count_quotes(const char *p, const char *end)
{
    int64_t n = 0;
    while (p < end) {
        const void *q = std::memchr(p, '"', size_t(end - p));
        if (!q)
            break;
        ++n;
        p = static_cast<const char *>(q) + 1;
    }
    return n;
}

}  // namespace

int64_t CsvParse::chunk_size() const
{
    const int64_t len = _in.size - _body_start;
    const int threads = _runner.threads();
    int64_t chunk = std::clamp<int64_t>(len / (int64_t(threads) * 8), int64_t(1) << 20, int64_t(32) << 20);
    if (len < (int64_t(4) << 20) || threads == 1)
        chunk = std::max<int64_t>(len, 1);
    if (_opt.chunk_bytes > 0)
        chunk = _opt.chunk_bytes;
    return chunk;
}

void CsvParse::split_at_line_ends()
{
    // The first line end at or after each nominal place: right unless a quoted field spans
    // it, which the scan of the chunk before finds (it ends past its chunk's end).
    const int64_t chunk = chunk_size();
    _bounds.clear();
    _bounds.push_back(_body_start);
    for (int64_t at = _body_start + chunk; at < _in.size; at = _bounds.back() + chunk) {
        const void *nl = std::memchr(_in.data + at, '\n', size_t(_in.size - at));
        if (!nl)
            break;
        const int64_t next = static_cast<const char *>(nl) - _in.data + 1;
        if (next >= _in.size)
            break;
        _bounds.push_back(next);
    }
    _bounds.push_back(_in.size);
}

void CsvParse::split_by_quote_parity()
{
    const int64_t len = _in.size - _body_start;
    const int64_t chunk = chunk_size();
    const int64_t nominal = std::max<int64_t>(1, (len + chunk - 1) / chunk);
    std::vector<int64_t> quotes(size_t(nominal), 0);
    // Quote counts of each nominal piece, in parallel: a boundary lies outside quotes when
    // the number of quotes before it is even.
    _runner.run(nominal, [&](int64_t k) {
        const int64_t a = _body_start + k * chunk;
        const int64_t b = std::min(_in.size, a + chunk);
        quotes[size_t(k)] = count_quotes(_in.data + a, _in.data + b);
    });
    _bounds.clear();
    _bounds.push_back(_body_start);
    int64_t before = 0;
    for (int64_t k = 1; k < nominal; ++k) {
        before += quotes[size_t(k - 1)];
        int64_t i = _body_start + k * chunk;
        if (i <= _bounds.back())
            continue;
        bool inside = before % 2 == 1;
        // To the first line end outside quotes; a quoted field, however long, is passed over
        // in one search for its closing quote.
        while (i < _in.size) {
            if (inside) {
                const void *q = std::memchr(_in.data + i, '"', size_t(_in.size - i));
                i = q ? static_cast<const char *>(q) - _in.data + 1 : _in.size;
                inside = false;
                continue;
            }
            const char c = _in.data[i];
            if (c == '"')
                inside = true;
            else if (c == '\n')
                break;
            ++i;
        }
        if (i >= _in.size)
            break;
        if (i + 1 > _bounds.back() && i + 1 < _in.size)
            _bounds.push_back(i + 1);
    }
    _bounds.push_back(_in.size);
}

void CsvParse::split_sequentially()
{
    // Walk the records with the real tokenizer and cut at the first record start past each
    // nominal boundary (used when stray quotes made the fast split wrong).
    const int64_t len = _in.size - _body_start;
    const int64_t pieces = std::max<int64_t>(1, int64_t(_bounds.size()) - 1);
    const int64_t chunk = std::max<int64_t>(1, len / pieces);
    std::vector<int64_t> bounds{_body_start};
    int64_t pos = _body_start, nl = 0, next_cut = _body_start + chunk;
    FieldList fields(size_t(_ncols) + 1, false);
    int64_t count = 0;
    while (pos < _in.size) {
        if (pos >= next_cut) {
            bounds.push_back(pos);
            next_cut = pos + chunk;
        }
        const auto st = _tok.next(pos, fields, nl);
        if (st == RecordStatus::END || st == RecordStatus::UNTERMINATED)
            break;
        if ((++count & 4095) == 0)
            _opt.control.check();
    }
    _tokenized += pos - _body_start;
    bounds.push_back(_in.size);
    _bounds = std::move(bounds);
}

int64_t CsvParse::line_of_chunk(int64_t k) const
{
    int64_t line = _body_line;
    for (int64_t i = 0; i < k; ++i)
        line += _res[size_t(i)].newlines;
    return line;
}

double CsvParse::progress_of(Pass)
{
    const double total = double(std::max<int64_t>(1, _in.size - _body_start));
    const double inside = std::min(1.0, double(_bytes_done.load()) / total);
    _reported = std::clamp((_pass_index + inside) / _pass_total, _reported, 1.0);
    return _reported;
}

void CsvParse::run_pass(Pass pass, const std::vector<int64_t> &chunks)
{
    _bytes_done = 0;
    _overran = false;
    _runner.run(
        int64_t(chunks.size()), [&](int64_t i) { chunk_pass(pass, chunks[size_t(i)]); },
        [&] { return progress_of(pass); });
    ++_pass_index;
    _reported = std::clamp(double(_pass_index) / _pass_total, _reported, 1.0);
    _opt.control.report(_reported);
}

void CsvParse::chunk_pass(Pass pass, int64_t k)
{
    ChunkResult &r = _res[size_t(k)];
    const ChunkSelection &sel = _sel[size_t(k)];
    const int64_t start = _bounds[size_t(k)];
    const int64_t end = _bounds[size_t(k) + 1];
    const bool need_all = pass == Pass::COUNT || (pass == Pass::SCAN && !r.complete);
    const int64_t last_needed = sel.last_needed();
    if (pass == Pass::SCAN) {
        r.scans.assign(size_t(_ncols), ColScan());
        r.selected = 0;
        r.short_records = 0;
        r.short_ending_at.assign(size_t(_ncols), 0);
        r.missing_cells = 0;
        r.has_error = false;
    }
    if (pass == Pass::COUNT)
        r = ChunkResult();

    // A piece of a scan that is to be run again anyway is not read at all.
    if (_may_give_up && _overran.load(std::memory_order_relaxed)) {
        r.end_pos = -1;
        r.complete = false;
        return;
    }
    FieldList fields(size_t(_ncols) + 1, false);
    int64_t pos = start, nl = 0, rec = 0;
    // Every piece ends after a line end: a quoted field that runs past it shows a cut inside
    // quotes, and the piece stops there instead of reading the field to its end. The pieces
    // of the last pass were checked before.
    const int64_t limit = pass == Pass::FILL ? -1 : end;
    const auto tokenized = qScopeGuard([&] { _tokenized += pos - start; });
    size_t pick = 0;
    int64_t row = pass == Pass::FILL ? _row_base[size_t(k)] : 0;
    std::vector<int64_t> text_pos;
    if (pass == Pass::FILL)
        text_pos = _text_base[size_t(k)];
    std::string scratch;

    while (pos < end) {
        if (!need_all && rec > last_needed)
            break;
        const int64_t rec_nl = nl;
        const RecordStatus st = _tok.next(pos, fields, nl, limit);
        if (st == RecordStatus::BLANK)
            continue;
        if (st == RecordStatus::END)
            break;
        if (st == RecordStatus::OVERRUN) {
            _overran = true;
            r.end_pos = -1;
            r.complete = false;
            return;
        }
        if (st == RecordStatus::UNTERMINATED) {
            record_problem(r, nl, _names.value(int(fields.size()) - 1), QStringLiteral("unterminated quoted field"));
            break;
        }
        const int64_t this_rec = rec++;
        if ((this_rec & 1023) == 1023) {
            if (_runner.abort_requested())
                throw ParallelRunner::Aborted();
            // The cuts are wrong and the pass is to be run again: the rest is wasted work.
            if (_may_give_up && _overran.load(std::memory_order_relaxed)) {
                r.end_pos = -1;
                r.complete = false;
                return;
            }
        }
        if (pass == Pass::COUNT) {
            if (_check_every_record && !check_record(fields, r, rec_nl, scratch))
                break;
            continue;
        }
        bool selected;
        if (sel.use_picks) {
            while (pick < sel.picks.size() && sel.picks[pick] < this_rec)
                ++pick;
            selected = pick < sel.picks.size() && sel.picks[pick] == this_rec;
        } else {
            selected = this_rec >= sel.lo && this_rec < sel.hi;
        }
        if (!selected)
            continue;
        if (pass == Pass::SCAN) {
            if (!check_record(fields, r, rec_nl, scratch))
                break;
            ++r.selected;
            // The fields a short record leaves out are counted once per record here, and per
            // column after the scan: a wide header costs the short records nothing.
            const int present = int(std::min<size_t>(fields.size(), size_t(_ncols)));
            if (present < _ncols) {
                ++r.short_records;
                ++r.short_ending_at[size_t(present)];
                r.missing_cells += _ncols - present;
            }
            for (int j = 0; j < present; ++j) {
                const Field &f = fields[size_t(j)];
                ColScan &cs = r.scans[size_t(j)];
                if (f.len == 0 && !f.quoted) {
                    ++cs.nulls;
                    continue;
                }
                ++cs.values;
                if (f.escaped) {
                    cs.mask = 0;
                    cs.text_bytes += unescape(f, nullptr);
                    continue;
                }
                cs.text_bytes += f.len;
                if (f.high) {
                    cs.mask = 0;
                    continue;
                }
                if (cs.mask && _opt.infer_types)
                    cs.mask = f.len == 0 ? 0 : classify(cs.mask, std::string_view(f.p, size_t(f.len)));
            }
            continue;
        }
        // FILL (the scan refused records with more fields than the header)
        for (int j = 0; j < _ncols; ++j) {
            const Field &f = size_t(j) < fields.size() ? fields[size_t(j)] : MISSING_FIELD;
            ColumnOut &o = _out[size_t(j)];
            const bool null = f.len == 0 && !f.quoted;
            const std::string_view s(f.p, size_t(f.len));
            switch (o.type) {
            case DType::INT64:
                o.i64[size_t(row)] = *ValueFormat::parse_int(s);
                break;
            case DType::UINT64:
                o.u64[size_t(row)] = *ValueFormat::parse_uint64(s);
                break;
            case DType::FLOAT64:
                o.f64[size_t(row)] = null ? std::numeric_limits<double>::quiet_NaN() : *ValueFormat::parse_float(s);
                break;
            case DType::BOOL:
                if (null)
                    o.valid[size_t(row)] = 0;
                else
                    o.b8[size_t(row)] = *ValueFormat::parse_bool(s) ? 1 : 0;
                break;
            case DType::DATETIME:
                if (null) {
                    o.valid[size_t(row)] = 0;
                    o.i64[size_t(row)] = NAT;
                } else {
                    o.i64[size_t(row)] = *ValueFormat::parse_datetime(s);
                }
                break;
            default: {
                int64_t &tp = text_pos[size_t(j)];
                if (null) {
                    o.valid[size_t(row)] = 0;
                } else if (f.escaped) {
                    tp += unescape(f, o.text.data() + tp);
                } else if (f.len > 0) {
                    std::memcpy(o.text.data() + tp, f.p, size_t(f.len));
                    tp += f.len;
                }
                o.offsets[size_t(row) + 1] = tp;
                break;
            }
            }
        }
        ++row;
    }
    if (pass != Pass::FILL && pos > end)
        _overran = true;
    if (pass != Pass::FILL && (need_all || pos >= end)) {
        r.end_pos = pos;
        r.newlines = nl;
        r.records = rec;
        r.complete = !r.has_error;
    }
    _bytes_done += end - start;
    _in.release(start, std::min(pos, end));
}

bool CsvParse::verify(const std::vector<int64_t> &chunks)
{
    for (int64_t k : chunks) {
        const ChunkResult &r = _res[size_t(k)];
        if (r.has_error)
            fail(line_of_chunk(k) + r.err_nl, r.err_column, r.err_problem);
        if (r.end_pos != _bounds[size_t(k) + 1])
            return false;
    }
    return true;
}

DataFramePtr CsvParse::run()
{
    read_header();
    const SamplingMethod method = _opt.sampling.method;
    const bool sampled = method != SamplingMethod::ALL;
    _check_every_record = sampled && method != SamplingMethod::TOP;
    _pass_total = sampled ? 3 : 2;
    if (sampled && _opt.sampling.rows <= 0) {
        std::vector<ColumnPtr> none;
        for (int j = 0; j < _ncols; ++j)
            none.push_back(Column::nulls(DType::OBJECT, 0));
        _opt.control.report(1.0);
        return DataFrame::make(_names, std::move(none));
    }

    auto all_chunks = [&] {
        std::vector<int64_t> v(_bounds.size() - 1);
        std::iota(v.begin(), v.end(), 0);
        return v;
    };
    std::vector<int64_t> chunks;
    const auto resplit = [&](void (CsvParse::*how)()) {
        (this->*how)();
        chunks = all_chunks();
        _res.assign(chunks.size(), ChunkResult());
        _sel.assign(chunks.size(), ChunkSelection());
    };

    if (!sampled) {
        // Cut at line ends first (the quotes need not be counted). Where a quoted field spans
        // a cut, the cuts follow the parity of the quotes before them; where stray quotes
        // make that wrong too, the records themselves.
        _may_give_up = true;
        resplit(&CsvParse::split_at_line_ends);
        run_pass(Pass::SCAN, chunks);
        if (!verify(chunks)) {
            resplit(&CsvParse::split_by_quote_parity);
            --_pass_index;
            run_pass(Pass::SCAN, chunks);
            _may_give_up = false;
            if (!verify(chunks)) {
                resplit(&CsvParse::split_sequentially);
                --_pass_index;
                run_pass(Pass::SCAN, chunks);
                verify(chunks);
            }
        }
    } else {
        resplit(&CsvParse::split_by_quote_parity);
        // Count the records of each chunk (for TOP only as far as needed), then choose.
        auto count_until_enough = [&]() {
            std::vector<int64_t> counted;
            if (method != SamplingMethod::TOP) {
                run_pass(Pass::COUNT, chunks);
                return chunks;
            }
            const int64_t wave = std::max(1, _runner.threads());
            int64_t total = 0;
            for (size_t a = 0; a < chunks.size() && total < _opt.sampling.rows; a += size_t(wave)) {
                std::vector<int64_t> part(chunks.begin() + int64_t(a),
                                          chunks.begin() + int64_t(std::min(chunks.size(), a + size_t(wave))));
                --_pass_index;
                run_pass(Pass::COUNT, part);
                if (!verify(part))
                    return std::vector<int64_t>();
                for (int64_t k : part)
                    total += _res[size_t(k)].records;
                counted.insert(counted.end(), part.begin(), part.end());
            }
            ++_pass_index;
            return counted;
        };
        std::vector<int64_t> counted = count_until_enough();
        if (counted.empty() || !verify(counted)) {
            split_sequentially();
            chunks = all_chunks();
            _res.assign(chunks.size(), ChunkResult());
            _sel.assign(chunks.size(), ChunkSelection());
            _pass_index = 0;
            counted = count_until_enough();
            verify(counted);
        }
        int64_t total = 0;
        for (int64_t k : counted)
            total += _res[size_t(k)].records;
        const std::vector<int64_t> keep = sample_row_numbers(_opt.sampling, total);
        // Distribute the kept record numbers to the chunks.
        int64_t base = 0;
        size_t at = 0;
        for (size_t k = 0; k < _sel.size(); ++k) {
            ChunkSelection &s = _sel[k];
            s.use_picks = true;
            const bool was_counted = std::find(counted.begin(), counted.end(), int64_t(k)) != counted.end();
            if (!was_counted)
                continue;
            const int64_t n = _res[k].records;
            while (at < keep.size() && keep[at] < base + n)
                s.picks.push_back(keep[at++] - base);
            base += n;
        }
        std::vector<int64_t> busy;
        for (size_t k = 0; k < _sel.size(); ++k)
            if (!_sel[k].none())
                busy.push_back(int64_t(k));
        run_pass(Pass::SCAN, busy);
        for (int64_t k : busy) {
            const ChunkResult &r = _res[size_t(k)];
            if (r.has_error)
                fail(line_of_chunk(k) + r.err_nl, r.err_column, r.err_problem);
        }
        chunks = busy;
    }
    int64_t missing_cells = 0;
    for (int64_t k : chunks)
        missing_cells += _res[size_t(k)].missing_cells;
    if (missing_cells > MAX_MISSING_CELLS)
        fail(0, QString(),
             QStringLiteral("rows with fewer fields than the header's %1 leave out %2 cells, beyond the limit of %3 million "
                            "missing cells that can be loaded")
                 .arg(_ncols)
                 .arg(missing_cells)
                 .arg(MAX_MISSING_CELLS / 1000000));
    // The columns each chunk's short records leave out are missing values of those columns.
    for (int64_t k : chunks) {
        ChunkResult &r = _res[size_t(k)];
        int64_t ended = 0;
        for (int j = 0; j < _ncols && r.short_records > 0; ++j) {
            ended += r.short_ending_at[size_t(j)];
            r.scans[size_t(j)].nulls += ended;
        }
    }
    if (_opt.report) {
        _opt.report->bytes_tokenized = 0;
        _opt.report->short_rows = 0;
        for (int64_t k : chunks)
            _opt.report->short_rows += _res[size_t(k)].short_records;
    }

    // Merge the per-chunk findings into one type per column and place each chunk's rows.
    int64_t rows = 0;
    _row_base.assign(_res.size(), 0);
    for (int64_t k : chunks) {
        _row_base[size_t(k)] = rows;
        rows += _res[size_t(k)].selected;
    }
    _out.assign(size_t(_ncols), ColumnOut());
    _text_base.assign(_res.size(), std::vector<int64_t>(size_t(_ncols), 0));
    std::vector<int64_t> text_total(static_cast<size_t>(_ncols)), null_total(static_cast<size_t>(_ncols));
    for (int j = 0; j < _ncols; ++j) {
        uint8_t mask = B_ALL;
        int64_t values = 0, nulls = 0, text = 0;
        for (int64_t k : chunks) {
            const ColScan &cs = _res[size_t(k)].scans[size_t(j)];
            mask &= cs.mask;
            values += cs.values;
            nulls += cs.nulls;
            _text_base[size_t(k)][size_t(j)] = text;
            text += cs.text_bytes;
        }
        DType t = DType::OBJECT;
        if (_opt.infer_types && rows > 0) {
            if (values == 0)
                t = DType::FLOAT64;
            else if (mask & B_INT)
                t = nulls > 0 ? DType::FLOAT64 : DType::INT64;
            else if (mask & B_DIGITS)
                // Integers beyond the signed 64-bit range: a float would round their last
                // digits away, so they stay exact as uint64 where that holds them all (and no
                // value is missing), as text otherwise.
                t = (mask & B_UINT) && nulls == 0 ? DType::UINT64 : DType::OBJECT;
            else if (mask & B_FLOAT)
                t = DType::FLOAT64;
            else if (mask & B_BOOL)
                t = DType::BOOL;
            else if (mask & B_DT)
                t = DType::DATETIME;
        }
        _out[size_t(j)].type = t;
        text_total[size_t(j)] = text;
        null_total[size_t(j)] = nulls;
    }
    // Allocating (and so first touching) the result columns in parallel.
    auto allocate_column = [&](int64_t j) {
        ColumnOut &o = _out[size_t(j)];
        const auto n = size_t(rows);
        switch (o.type) {
        case DType::INT64:
        case DType::DATETIME: size_for_fill(o.i64, n); break;
        case DType::UINT64: size_for_fill(o.u64, n); break;
        case DType::FLOAT64: size_for_fill(o.f64, n); break;
        case DType::BOOL: size_for_fill(o.b8, n); break;
        default:
            size_for_fill(o.text, size_t(text_total[size_t(j)]));
            size_for_fill(o.offsets, n + 1);
            break;
        }
        if (null_total[size_t(j)] > 0 && o.type != DType::FLOAT64)
            size_for_fill(o.valid, n, uint8_t(1));
    };
    if (rows >= 65536) {
        _runner.run(_ncols, allocate_column);
    } else {
        for (int j = 0; j < _ncols; ++j)
            allocate_column(j);
    }
    if (rows > 0)
        run_pass(Pass::FILL, chunks);

    std::vector<ColumnPtr> cols;
    cols.reserve(size_t(_ncols));
    for (auto &o : _out) {
        switch (o.type) {
        case DType::INT64: cols.push_back(Column::from_int64(std::move(o.i64), std::move(o.valid))); break;
        case DType::UINT64: cols.push_back(Column::from_uint64(std::move(o.u64), std::move(o.valid))); break;
        case DType::DATETIME: cols.push_back(Column::from_datetime_ns(std::move(o.i64), std::move(o.valid))); break;
        case DType::FLOAT64: cols.push_back(Column::from_double(std::move(o.f64))); break;
        case DType::BOOL: cols.push_back(Column::from_bool(std::move(o.b8), std::move(o.valid))); break;
        default:
            if (o.offsets.empty())
                o.offsets.push_back(0);
            cols.push_back(Column::from_text_buffer(std::move(o.text), std::move(o.offsets), std::move(o.valid)));
            break;
        }
        o = ColumnOut();
    }
    if (_opt.report)
        _opt.report->bytes_tokenized = _tokenized.load();
    _opt.control.report(1.0);
    return DataFrame::make(_names, std::move(cols));
}

}  // namespace

DataFramePtr CsvReader::read_bytes(QByteArrayView data, const CsvReadOptions &options, const QString &source_name)
{
    if (options.delimiter == '"' || options.delimiter == '\n' || options.delimiter == '\r' || uint8_t(options.delimiter) >= 0x80)
        throw DataReadError(source_name, 0, QString(), QStringLiteral("unusable delimiter"));
    Input in;
    in.data = data.data();
    in.size = data.size();
    CsvParse parse(in, options, source_name);
    return parse.run();
}

DataFramePtr CsvReader::read_file(const QString &path, const CsvReadOptions &options)
{
    QFile file(path);
    require_data_file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataReadError(path, 0, QString(), QStringLiteral("the file cannot be opened: %1").arg(file.errorString()));
    if (options.delimiter == '"' || options.delimiter == '\n' || options.delimiter == '\r' || uint8_t(options.delimiter) >= 0x80)
        throw DataReadError(path, 0, QString(), QStringLiteral("unusable delimiter"));
    const qint64 size = file.size();
    Input in;
    QByteArray held;
    uchar *map = size > 0 ? file.map(0, size) : nullptr;
    if (map) {
        in.data = reinterpret_cast<const char *>(map);
        in.size = size;
        in.mapped = true;
    } else {
        held = file.readAll();
        in.data = held.constData();
        in.size = held.size();
    }
    CsvParse parse(in, options, path);
    DataFramePtr df = parse.run();
    if (map)
        file.unmap(map);
    return df;
}

}  // namespace vantrelcore
