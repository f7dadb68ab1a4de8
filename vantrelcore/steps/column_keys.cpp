/*
 * Turns column values into dense codes numbered by first appearance, and builds sorting and
 * grouping on those codes. Integers in a small range and combined group codes use a direct table,
 * and most other keys an open addressing hash table; long columns may be cut into blocks that are
 * coded in parallel and then merged. A code leads back to its value through first_row, so ranking
 * compares one row per distinct value instead of every row. A missing value carries code -1, which
 * has to be tested before a code is used as an index.
 */
#include "vantrelcore/steps/column_keys.h"

#include "vantrelcore/frame/big_array.h"
#include "vantrelcore/frame/parallel_each.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>
#include <span>
#include <string_view>
#include <thread>

namespace vantrelcore {

namespace {

// Each step can be undone, so different inputs give different results. The tables take the low
// bits of a hash as the slot, and this spreads consecutive integers that would otherwise fill
// neighbouring slots.
inline uint64_t mix64(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// A hash of a short text: eight bytes at a time, each word mixed in.
inline uint64_t hash_text(const char *p, size_t len)
{
    // The length is part of the seed, so texts that differ only in trailing zero bytes start from
    // different states.
    uint64_t h = 0x243f6a8885a308d3ULL ^ len;
    while (len >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = mix64(h ^ w);
        p += 8;
        len -= 8;
    }
    // The last one to seven bytes go into a zeroed word, as reading eight would run past the text.
    // The length goes into the top byte.
    if (len > 0) {
        uint64_t w = 0;
        std::memcpy(&w, p, len);
        h = mix64(h ^ w ^ (uint64_t(len) << 56));
    }
    return h;
}

// Open addressing table from a key hash to a dense code; equality is decided by the caller
// against the first row of a code.
class CodeTable {
public:
    // The capacity is a power of two, so `h & _mask` can stand for a remainder, and at least twice
    // the expected count: 1024 expected keys give 2048 slots.
    explicit CodeTable(size_t expected)
    {
        size_t cap = 16;
        while (cap < expected * 2)
            cap <<= 1;
        _codes.assign(cap, -1);
        _hashes.assign(cap, 0);
        _mask = cap - 1;
    }

    // Linear probing from the hash's slot until the key or a free slot turns up. The search ends
    // because at most half of the slots are taken between calls. A new code is the size of
    // first_row, so a table must be given the same list on every call, with nothing else appending
    // to it.
    template <class Eq>
    int32_t find_or_insert(uint64_t h, int64_t row, std::vector<int64_t> &first_row, Eq &&eq)
    {
        size_t i = h & _mask;
        while (true) {
            const int32_t code = _codes[i];
            if (code < 0) {
                const int32_t fresh = static_cast<int32_t>(first_row.size());
                _codes[i] = fresh;
                _hashes[i] = h;
                first_row.push_back(row);
                // With 2048 slots the 1025th key makes the table grow. The slot index `i` is stale
                // after that, but `fresh` still holds the right code.
                if (++_used * 2 > _codes.size())
                    grow();
                return fresh;
            }
            // The stored hash is compared first, so `eq` reads the column only for a likely match;
            // it still decides, since different keys can share a hash.
            if (_hashes[i] == h && eq(row, first_row[static_cast<size_t>(code)]))
                return code;
            i = (i + 1) & _mask;
        }
    }

private:
    // Doubles the table and places the entries again from their stored hashes. The keys are known
    // to differ, so none is compared, and the codes stay as they were.
    void grow()
    {
        std::vector<int32_t> old_codes = std::move(_codes);
        std::vector<uint64_t> old_hashes = std::move(_hashes);
        const size_t cap = old_codes.size() * 2;
        _codes.assign(cap, -1);
        _hashes.assign(cap, 0);
        _mask = cap - 1;
        for (size_t j = 0; j < old_codes.size(); ++j) {
            if (old_codes[j] < 0)
                continue;
            size_t i = old_hashes[j] & _mask;
            while (_codes[i] >= 0)
                i = (i + 1) & _mask;
            _codes[i] = old_codes[j];
            _hashes[i] = old_hashes[j];
        }
    }

    std::vector<int32_t> _codes;
    std::vector<uint64_t> _hashes;
    size_t _mask = 0;
    size_t _used = 0;
};

// Codes in order of first appearance. `make_table()` gives a table whose
// `code(row, first_row)` returns -1 for a missing key and otherwise the code of the row's
// key, numbering a new key next and appending its row to first_row. A large column is cut
// into blocks that are coded on all cores, each with its own table; the blocks' codes are
// then mapped to those of the first block's table, block after block, in the order the keys
// first appear in them, which gives exactly the codes of one pass from the first row.
template <class MakeTable>
Factorized factorize_rows(int64_t n, MakeTable &&make_table)
{
    Factorized f;
    size_for_overwrite(f.codes, static_cast<size_t>(n));
    constexpr int64_t kMinBlock = 65536;
    // hardware_concurrency may return 0 when the number is unknown; this then counts as one core.
    const int64_t cores = std::max(1u, std::thread::hardware_concurrency());
    // Fewer than 131072 rows make one block, as does a call from inside a parallel piece. With
    // 200000 rows and at least three cores there are three blocks.
    const int64_t blocks = in_parallel_piece ? 1 : std::clamp<int64_t>(n / kMinBlock, 1, cores);
    if (blocks == 1) {
        auto table = make_table();
        for (int64_t i = 0; i < n; ++i)
            f.codes[static_cast<size_t>(i)] = table.code(i, f.first_row);
        return f;
    }
    // Neighbouring blocks share a border, so no row is left out or coded twice: 200000 rows in
    // three blocks start at 0, 66666 and 133333, and the last one ends at 200000.
    const auto block_begin = [&](int64_t b) { return n * b / blocks; };
    using Table = decltype(make_table());
    // Optional, so that each table is built inside its own piece of work and can be dropped there.
    std::vector<std::optional<Table>> tables(static_cast<size_t>(blocks));
    std::vector<std::vector<int64_t>> local_first(static_cast<size_t>(blocks));
    // The pieces share no written data: each one fills its own range of f.codes and its own entry
    // of `tables` and `local_first`. Only the first block's table is kept, as the merge looks up
    // the other blocks' keys in it.
    parallel_each(static_cast<size_t>(blocks), static_cast<size_t>(n), [&](size_t b) {
        Table &table = tables[b].emplace(make_table());
        for (int64_t i = block_begin(int64_t(b)), e = block_begin(int64_t(b) + 1); i < e; ++i)
            f.codes[static_cast<size_t>(i)] = table.code(i, local_first[b]);
        if (b > 0)
            tables[b].reset();
    });
    Table &global = *tables.front();
    // The table and its list of first rows belong together: the next new code is the size of this
    // list, and equality is tested against its rows.
    f.first_row = std::move(local_first.front());
    std::vector<std::vector<int32_t>> to_global(static_cast<size_t>(blocks));
    // This merge runs on one thread, but it looks up only the distinct keys of each block. If
    // block 0 has the keys x, y and block 1 has y, z, then block 1 maps its codes 0, 1 to 1, 2 and
    // the first row of z is appended. Taking the blocks out of order would change the numbering.
    for (size_t b = 1; b < size_t(blocks); ++b) {
        to_global[b].reserve(local_first[b].size());
        bool same = true;
        for (const int64_t row : local_first[b]) {
            to_global[b].push_back(global.code(row, f.first_row));
            same &= to_global[b].back() == int32_t(to_global[b].size() - 1);
        }
        if (same)
            to_global[b].clear();  // the block's codes are the global ones already
    }
    parallel_each(static_cast<size_t>(blocks), static_cast<size_t>(n), [&](size_t b) {
        const std::vector<int32_t> &map = to_global[b];
        // An empty map means nothing to rewrite: the first block, a block whose codes already
        // agree, or one with no present key.
        if (map.empty())
            return;
        for (int64_t i = block_begin(int64_t(b)), e = block_begin(int64_t(b) + 1); i < e; ++i) {
            int32_t &code = f.codes[static_cast<size_t>(i)];
            // Missing rows keep their -1, which must not index the map.
            if (code >= 0)
                code = map[static_cast<size_t>(code)];
        }
    });
    return f;
}

// Keys that hash: `hash(row, h)` says whether the row has a key and gives its hash,
// `equal(a, b)` compares the keys of two rows.
template <class Hash, class Equal>
struct HashedKeys {
    Hash hash;
    Equal equal;
    CodeTable table{1024};

    // When `hash` returns false, `h` may be unset and is not read.
    int32_t code(int64_t row, std::vector<int64_t> &first_row)
    {
        uint64_t h;
        if (!hash(row, h))
            return -1;
        return table.find_or_insert(h, row, first_row, equal);
    }
};

// Every table gets its own copies of `hash` and `equal`, and these can run on several threads at
// once, so they should only read what they capture.
template <class Hash, class Equal>
Factorized factorize_hashed(int64_t n, Hash hash, Equal equal)
{
    return factorize_rows(n, [&] { return HashedKeys<Hash, Equal>{hash, equal}; });
}

// Keys that are small numbers in [0, space): `key(row)` gives the number, or -1 for no key.
template <class Key>
struct SlotKeys {
    Key key;
    // Indexed by the key's number; holds its code, or -1 until the key is first seen. It needs one
    // entry for every number that `key` can return.
    std::vector<int32_t> slot;

    int32_t code(int64_t row, std::vector<int64_t> &first_row)
    {
        const int64_t k = key(row);
        if (k < 0)
            return -1;
        int32_t &s = slot[static_cast<size_t>(k)];
        if (s < 0) {
            s = static_cast<int32_t>(first_row.size());
            first_row.push_back(row);
        }
        return s;
    }
};

// Codes of small-number keys; large spaces are coded in one pass, as a table per block
// would cost more than the keys.
template <class Key>
Factorized factorize_slots(int64_t n, int64_t space, Key key)
{
    const auto make = [&] { return SlotKeys<Key>{key, std::vector<int32_t>(static_cast<size_t>(space), -1)}; };
    // Up to this limit a block's table takes at most 65536 entries of four bytes, or 256 KiB.
    if (space > (int64_t(1) << 16)) {
        Factorized f;
        size_for_overwrite(f.codes, static_cast<size_t>(n));
        auto table = make();
        for (int64_t i = 0; i < n; ++i)
            f.codes[static_cast<size_t>(i)] = table.code(i, f.first_row);
        return f;
    }
    return factorize_rows(n, make);
}

// A first pass finds the lowest and highest present value, and their distance chooses between a
// direct table and hashing. Unsigned columns are handled through the same signed 64-bit view,
// which is enough because codes depend on equality alone.
Factorized factorize_int64(const Column &c)
{
    const auto data = c.int64_data();
    const auto valid = c.validity();
    const int64_t n = c.size();
    bool any = false;
    int64_t lo = 0, hi = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (!valid.empty() && !valid[static_cast<size_t>(i)])
            continue;
        const int64_t v = data[static_cast<size_t>(i)];
        if (!any) {
            lo = hi = v;
            any = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // With no present value there is no range to measure: every row gets -1 and first_row stays
    // empty.
    if (!any) {
        Factorized f;
        size_for_fill(f.codes, static_cast<size_t>(n), int32_t(-1));
        return f;
    }
    // The limit is twice the row count, but at least 65536, so the table stays in proportion to
    // the column. Values from 100 to 105 give a range of 6, and 103 then uses slot 3.
    if (const int64_t range = ColumnKeys::small_int_range(lo, hi, std::max<int64_t>(n * 2, 1 << 16))) {
        // A small range: a direct table instead of hashing.
        return factorize_slots(n, range, [data, valid, lo](int64_t i) -> int64_t {
            if (!valid.empty() && !valid[static_cast<size_t>(i)])
                return -1;
            // This cannot overflow, as the accepted range bounds the distance from `lo`.
            return data[static_cast<size_t>(i)] - lo;
        });
    }
    return factorize_hashed(
        n,
        [data, valid](int64_t i, uint64_t &h) {
            if (!valid.empty() && !valid[static_cast<size_t>(i)])
                return false;
            h = mix64(static_cast<uint64_t>(data[static_cast<size_t>(i)]));
            return true;
        },
        [data](int64_t a, int64_t b) { return data[static_cast<size_t>(a)] == data[static_cast<size_t>(b)]; });
}

// NaN is the missing value here, so the validity array is not consulted. The hash is taken from
// the bits while equality uses ==, so values that compare equal must first be given the same bits.
Factorized factorize_double(const Column &c)
{
    const auto data = c.double_data();
    return factorize_hashed(
        c.size(),
        [data](int64_t i, uint64_t &h) {
            double v = data[static_cast<size_t>(i)];
            if (std::isnan(v))
                return false;
            if (v == 0.0)
                v = 0.0;  // -0.0 and 0.0 are one value
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            h = mix64(bits);
            return true;
        },
        [data](int64_t a, int64_t b) { return data[static_cast<size_t>(a)] == data[static_cast<size_t>(b)]; });
}

// Two slots, for false and true, replace a hash table. The rows true, missing, false, true get the
// codes 0, -1, 1, 0, with first rows 0 and 2.
Factorized factorize_bool(const Column &c)
{
    const auto data = c.bool_data();
    const auto valid = c.validity();
    const int64_t n = c.size();
    Factorized f;
    size_for_fill(f.codes, static_cast<size_t>(n), int32_t(-1));
    int32_t slot[2] = {-1, -1};
    for (int64_t i = 0; i < n; ++i) {
        if (!valid.empty() && !valid[static_cast<size_t>(i)])
            continue;
        int32_t &s = slot[data[static_cast<size_t>(i)] ? 1 : 0];
        if (s < 0) {
            s = static_cast<int32_t>(f.first_row.size());
            f.first_row.push_back(i);
        }
        f.codes[static_cast<size_t>(i)] = s;
    }
    return f;
}

// Text keys: a table of their hashes that also holds the length and, for texts of up to
// eight bytes (most keys), the bytes themselves, so that most lookups compare in the table
// without reading the texts again.
class TextKeys {
public:
    // Only pointers and a view are kept, so the column's arrays must outlive the table. `_mask`
    // has to stay one less than the number of slots.
    TextKeys(std::string_view buffer, const int64_t *offsets, std::span<const uint8_t> valid)
        : _buffer(buffer.data()), _end(buffer.data() + buffer.size()), _offsets(offsets), _valid(valid), _slots(1024),
          _mask(1023)
    {
    }

    int32_t code(int64_t row, std::vector<int64_t> &first_row)
    {
        if (!_valid.empty() && !_valid[static_cast<size_t>(row)])
            return -1;
        // A text ends where the next one starts, so the offsets need one entry more than there are
        // rows.
        const char *p = _buffer + _offsets[row];
        const size_t len = static_cast<size_t>(_offsets[row + 1] - _offsets[row]);
        uint64_t word = 0;
        if (len <= 8) {
            // Eight bytes read at once and cut to the text, where the buffer has them.
            if (p + 8 <= _end) {
                // For a length of 3 the mask is 0xFFFFFF, which keeps the first three bytes on a
                // little-endian machine. Length 8 is handled apart because a shift by 64 bits is
                // undefined.
                std::memcpy(&word, p, 8);
                word = len == 8 ? word : word & ((uint64_t(1) << (8 * len)) - 1);
            } else {
                // Near the end of the buffer only the text's own bytes are read; the rest of
                // `word` is already zero, so the result equals the masked one.
                std::memcpy(&word, p, len);
            }
        }
        const uint64_t h = len <= 8 ? short_hash(word, len) : hash_text(p, len);
        size_t i = h & _mask;
        while (true) {
            Slot &s = _slots[i];
            if (s.code < 0) {
                s = {h, word, static_cast<int32_t>(first_row.size()), static_cast<uint32_t>(len)};
                first_row.push_back(row);
                // Growing replaces `_slots` and leaves `s` dangling, which is why the code is then
                // taken from first_row instead of from the slot.
                if (++_used * 2 > _slots.size())
                    grow();
                return static_cast<int32_t>(first_row.size() - 1);
            }
            // The length must match too: a text "a" and a text of "a" plus a zero byte hold the
            // same `word`.
            if (s.hash == h && s.len == len) {
                // Longer texts are compared with the text in the first row of the code, so
                // first_row must be the list this table has been filling.
                if (len <= 8 ? s.word == word : std::memcmp(p, _buffer + _offsets[first_row[static_cast<size_t>(s.code)]], len) == 0)
                    return s.code;
            }
            i = (i + 1) & _mask;
        }
    }

private:
    // A slot is free while `code` is negative. The order of the fields matters, as `code` fills a
    // slot by position.
    struct Slot {
        uint64_t hash = 0;
        uint64_t word = 0;  // the text itself when it has at most eight bytes
        int32_t code = -1;
        uint32_t len = 0;
    };

    // The hash hash_text gives a text of up to eight bytes held in `word`.
    static uint64_t short_hash(uint64_t word, size_t len)
    {
        // Length 8 is one full word with no tail, and length 0 mixes in nothing, so both differ
        // from the lengths between them.
        const uint64_t h = 0x243f6a8885a308d3ULL ^ len;
        if (len == 8)
            return mix64(h ^ word);
        return len == 0 ? h : mix64(h ^ word ^ (uint64_t(len) << 56));
    }

    // Works from the stored hashes without reading the texts. Each slot moves whole, so its code
    // is unchanged.
    void grow()
    {
        std::vector<Slot> old = std::move(_slots);
        _slots.assign(old.size() * 2, Slot());
        _mask = _slots.size() - 1;
        for (const Slot &s : old) {
            if (s.code < 0)
                continue;
            size_t i = s.hash & _mask;
            while (_slots[i].code >= 0)
                i = (i + 1) & _mask;
            _slots[i] = s;
        }
    }

    const char *_buffer;
    // One past the last byte of the buffer; limits the eight-byte read in `code`.
    const char *_end;
    const int64_t *_offsets;
    std::span<const uint8_t> _valid;
    std::vector<Slot> _slots;
    size_t _mask;
    size_t _used = 0;
};

Factorized factorize_text(const Column &c)
{
    const std::string_view buffer = c.text_buffer();
    const int64_t *offsets = c.text_offsets().data();
    const auto valid = c.validity();
    return factorize_rows(c.size(), [&] { return TextKeys(buffer, offsets, valid); });
}

// Renumbers the category numbers by first appearance, without reading the category values: rows
// with categories 2, 0, 2 get the codes 0, 1, 0. Categories that occur in no row get no code, so
// the result stays dense.
Factorized factorize_category(const Column &c)
{
    const auto codes = c.codes();
    const int64_t n = c.size();
    const ColumnPtr cats = c.categories();
    Factorized f;
    size_for_fill(f.codes, static_cast<size_t>(n), int32_t(-1));
    // Without a categories column there are no slots, so each code must then be negative.
    std::vector<int32_t> slot(static_cast<size_t>(cats ? cats->size() : 0), -1);
    for (int64_t i = 0; i < n; ++i) {
        const int32_t k = codes[static_cast<size_t>(i)];
        if (k < 0)
            continue;
        int32_t &s = slot[static_cast<size_t>(k)];
        if (s < 0) {
            s = static_cast<int32_t>(f.first_row.size());
            f.first_row.push_back(i);
        }
        f.codes[static_cast<size_t>(i)] = s;
    }
    return f;
}

// Uses only <, so a NaN would count as equal to everything; callers should pass present values.
template <class T>
int cmp3(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// Types without a case of their own are read through int64_data.
Factorized ColumnKeys::factorize(const Column &column)
{
    switch (column.dtype()) {
    case DType::FLOAT32:
    case DType::FLOAT64:
        return factorize_double(column);
    case DType::BOOL:
        return factorize_bool(column);
    case DType::OBJECT:
        return factorize_text(column);
    case DType::CATEGORY:
        return factorize_category(column);
    default:
        return factorize_int64(column);
    }
}

// Both rows must hold a value; missing ones are not checked for here.
int ColumnKeys::compare_rows(const Column &c, int64_t a, int64_t b)
{
    switch (c.dtype()) {
    case DType::FLOAT32:
    case DType::FLOAT64:
        return cmp3(c.double_data()[static_cast<size_t>(a)], c.double_data()[static_cast<size_t>(b)]);
    case DType::BOOL:
        return cmp3(c.bool_data()[static_cast<size_t>(a)] != 0, c.bool_data()[static_cast<size_t>(b)] != 0);
    case DType::OBJECT: {
        const int r = c.text_at(a).compare(c.text_at(b));
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case DType::CATEGORY: {
        const ColumnPtr cats = c.categories();
        // A category code is a row number in the categories column, so the categories are compared
        // by value. A code of -1 would index outside it.
        return compare_rows(*cats, c.codes()[static_cast<size_t>(a)], c.codes()[static_cast<size_t>(b)]);
    }
    // Values from 2^63 up are held as negative int64, and a signed comparison would put them
    // before 0.
    case DType::UINT64:
        return cmp3(static_cast<uint64_t>(c.int64_data()[static_cast<size_t>(a)]),
                    static_cast<uint64_t>(c.int64_data()[static_cast<size_t>(b)]));
    default:
        return cmp3(c.int64_data()[static_cast<size_t>(a)], c.int64_data()[static_cast<size_t>(b)]);
    }
}

// Sorts the codes by the value in their first rows, then inverts that order. For values first seen
// as b, c, a the sorted order is 2, 0, 1 and the ranks are 1, 2, 0.
std::vector<int32_t> ColumnKeys::code_ranks(const Column &column, const Factorized &f)
{
    std::vector<int32_t> order(static_cast<size_t>(f.count()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
        return compare_rows(column, f.first_row[static_cast<size_t>(x)], f.first_row[static_cast<size_t>(y)]) < 0;
    });
    std::vector<int32_t> rank(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        rank[static_cast<size_t>(order[i])] = static_cast<int32_t>(i);
    return rank;
}

// Replaces each key by its ranks and runs one counting sort per key. The row count comes from the
// first key, so the columns must have equal lengths.
std::vector<int64_t> ColumnKeys::sort_order(const std::vector<const Column *> &keys, const std::vector<bool> &ascending)
{
    const int64_t n = keys.empty() ? 0 : keys.front()->size();
    std::vector<int64_t> perm;
    size_for_overwrite(perm, static_cast<size_t>(n));
    std::iota(perm.begin(), perm.end(), 0);
    if (keys.empty())
        return perm;
    // Every pass overwrites these in full.
    std::vector<int64_t> next;
    size_for_overwrite(next, static_cast<size_t>(n));
    std::vector<int32_t> row_rank;
    size_for_overwrite(row_rank, static_cast<size_t>(n));
    // Least significant key first: each stable counting pass keeps the order of the later keys
    // among equal values of the earlier one.
    for (size_t k = keys.size(); k-- > 0;) {
        const Column &col = *keys[k];
        Factorized f = factorize(col);
        const std::vector<int32_t> rank = code_ranks(col, f);
        const int32_t m = f.count();
        // Keys beyond the end of `ascending` sort upwards.
        const bool asc = k < ascending.size() ? ascending[k] : true;
        for (int64_t i = 0; i < n; ++i) {
            const int32_t code = f.codes[static_cast<size_t>(i)];
            // Present values take ranks 0 to m - 1 and missing ones m, outside the reversal, which
            // keeps them last. With m = 3, descending turns 0, 1, 2 into 2, 1, 0.
            row_rank[static_cast<size_t>(i)] = code < 0 ? m : (asc ? rank[static_cast<size_t>(code)] : m - 1 - rank[static_cast<size_t>(code)]);
        }
        // Ranks run from 0 to m and are counted one place higher, hence m + 2 entries. Ranks 1, 0,
        // 1 with m = 2 sum up to 0, 1, 3, 3: rank 0 starts at position 0 and rank 1 at position 1.
        std::vector<int64_t> start(static_cast<size_t>(m) + 2, 0);
        for (int64_t i = 0; i < n; ++i)
            ++start[static_cast<size_t>(row_rank[static_cast<size_t>(i)]) + 1];
        for (size_t j = 1; j < start.size(); ++j)
            start[j] += start[j - 1];
        // Rows are visited in the order of the previous pass, not by row number; this makes the
        // pass stable.
        for (int64_t i = 0; i < n; ++i) {
            const int64_t row = perm[static_cast<size_t>(i)];
            next[static_cast<size_t>(start[static_cast<size_t>(row_rank[static_cast<size_t>(row)])]++)] = row;
        }
        perm.swap(next);
        recycle_big(f.codes);
    }
    recycle_big(next);
    recycle_big(row_rank);
    return perm;
}

// Folds the keys from left to right: the codes so far and those of the next key form one number
// per row, which is coded again. Each round is dense, so the space for the next depends on the
// combinations that occur, not on the product of all keys.
std::vector<int32_t> ColumnKeys::group_codes(const std::vector<const Column *> &keys, std::vector<int64_t> &group_rows)
{
    group_rows.clear();
    if (keys.empty())
        return {};
    // Each key on its own (each on all cores), then combined in order.
    Factorized acc = factorize(*keys.front());
    for (size_t k = 1; k < keys.size(); ++k) {
        Factorized next = factorize(*keys[k]);
        const int64_t n = static_cast<int64_t>(acc.codes.size());
        // A key with no present value has a count of 0; taking 1 keeps both factors of `space`
        // positive.
        const int64_t width = std::max<int32_t>(next.count(), 1);
        const int64_t space = static_cast<int64_t>(std::max<int32_t>(acc.count(), 1)) * width;
        const int32_t *a = acc.codes.data();
        const int32_t *b = next.codes.data();
        const auto pair = [a, b, width](int64_t i) -> int64_t {
            // `b` is below `width`, so each pair has its own number: with a width of 3, the codes
            // 2 and 1 give 7. The product is formed in 64 bits. One missing key makes the whole
            // row missing.
            return a[i] < 0 || b[i] < 0 ? -1 : a[i] * width + b[i];
        };
        Factorized combined;
        if (space <= std::max<int64_t>(n * 2, 1 << 20))
            combined = factorize_slots(n, space, pair);
        else
            combined = factorize_hashed(
                n,
                [pair](int64_t i, uint64_t &h) {
                    const int64_t key = pair(i);
                    h = mix64(static_cast<uint64_t>(key));
                    return key >= 0;
                },
                [pair](int64_t x, int64_t y) { return pair(x) == pair(y); });
        // `pair` reads both arrays through raw pointers, so they can be given up only once
        // `combined` is finished.
        recycle_big(acc.codes);
        recycle_big(next.codes);
        acc = std::move(combined);
    }
    group_rows = std::move(acc.first_row);
    return std::move(acc.codes);
}

// From -2 to 3 the span is 5, so a limit of 6 gives 6 and a limit of 5 gives 0. As low <= high
// makes a real count at least 1, 0 is free to mean too large. The limit must not be negative,
// since it is compared as unsigned.
int64_t ColumnKeys::small_int_range(int64_t low, int64_t high, int64_t limit)
{
    // The difference of two int64 values always fits an unsigned 64-bit one.
    const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
    return span < static_cast<uint64_t>(limit) ? static_cast<int64_t>(span) + 1 : 0;
}

// Integers beyond 2^53 may be rounded, as a double cannot hold each of them.
std::vector<double> ColumnKeys::to_doubles(const Column &column)
{
    const int64_t n = column.size();
    std::vector<double> out(static_cast<size_t>(n));
    switch (column.dtype()) {
    case DType::FLOAT32:
    case DType::FLOAT64: {
        const auto d = column.double_data();
        std::copy(d.begin(), d.end(), out.begin());
        return out;
    }
    case DType::BOOL: {
        const auto d = column.bool_data();
        const auto valid = column.validity();
        for (int64_t i = 0; i < n; ++i)
            out[static_cast<size_t>(i)] = (!valid.empty() && !valid[static_cast<size_t>(i)]) ? NAN : (d[static_cast<size_t>(i)] ? 1.0 : 0.0);
        return out;
    }
    case DType::OBJECT:
    case DType::CATEGORY:
        throw FrameError(QStringLiteral("Column of type %1 is not numeric").arg(column.type_name()));
    default: {
        const auto d = column.int64_data();
        const auto valid = column.validity();
        // Unsigned values are cast back before conversion; otherwise those from 2^63 up would come
        // out negative.
        const bool is_u64 = column.dtype() == DType::UINT64;
        for (int64_t i = 0; i < n; ++i) {
            if (!valid.empty() && !valid[static_cast<size_t>(i)])
                out[static_cast<size_t>(i)] = NAN;
            else
                out[static_cast<size_t>(i)] = is_u64 ? static_cast<double>(static_cast<uint64_t>(d[static_cast<size_t>(i)]))
                                                     : static_cast<double>(d[static_cast<size_t>(i)]);
        }
        return out;
    }
    }
}

}  // namespace vantrelcore
