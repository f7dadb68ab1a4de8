#include "vantrelcore/steps/column_keys.h"

#include "vantrelcore/frame/big_array.h"
#include "vantrelcore/frame/parallel_each.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <string_view>

namespace vantrelcore {

namespace {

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
    uint64_t h = 0x243f6a8885a308d3ULL ^ len;
    while (len >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = mix64(h ^ w);
        p += 8;
        len -= 8;
    }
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
    explicit CodeTable(size_t expected)
    {
        size_t cap = 16;
        while (cap < expected * 2)
            cap <<= 1;
        _codes.assign(cap, -1);
        _hashes.assign(cap, 0);
        _mask = cap - 1;
    }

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
                if (++_used * 2 > _codes.size())
                    grow();
                return fresh;
            }
            if (_hashes[i] == h && eq(row, first_row[static_cast<size_t>(code)]))
                return code;
            i = (i + 1) & _mask;
        }
    }

private:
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

Factorized factorize_int64(const Column &c)
{
    const auto data = c.int64_data();
    const auto valid = c.validity();
    const int64_t n = c.size();
    Factorized f;
    size_for_fill(f.codes, static_cast<size_t>(n), int32_t(-1));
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
    if (!any)
        return f;
    const unsigned __int128 range = static_cast<unsigned __int128>(static_cast<__int128>(hi) - lo) + 1;
    if (range <= static_cast<unsigned __int128>(std::max<int64_t>(n * 2, 1 << 16))) {
        // A small range: a direct table instead of hashing.
        std::vector<int32_t> slot(static_cast<size_t>(range), -1);
        for (int64_t i = 0; i < n; ++i) {
            if (!valid.empty() && !valid[static_cast<size_t>(i)])
                continue;
            int32_t &s = slot[static_cast<size_t>(data[static_cast<size_t>(i)] - lo)];
            if (s < 0) {
                s = static_cast<int32_t>(f.first_row.size());
                f.first_row.push_back(i);
            }
            f.codes[static_cast<size_t>(i)] = s;
        }
        return f;
    }
    CodeTable table(1024);
    for (int64_t i = 0; i < n; ++i) {
        if (!valid.empty() && !valid[static_cast<size_t>(i)])
            continue;
        const int64_t v = data[static_cast<size_t>(i)];
        f.codes[static_cast<size_t>(i)] = table.find_or_insert(mix64(static_cast<uint64_t>(v)), i, f.first_row,
                                                               [&](int64_t a, int64_t b) {
                                                                   return data[static_cast<size_t>(a)] == data[static_cast<size_t>(b)];
                                                               });
    }
    return f;
}

Factorized factorize_double(const Column &c)
{
    const auto data = c.double_data();
    const int64_t n = c.size();
    Factorized f;
    size_for_fill(f.codes, static_cast<size_t>(n), int32_t(-1));
    CodeTable table(1024);
    for (int64_t i = 0; i < n; ++i) {
        double v = data[static_cast<size_t>(i)];
        if (std::isnan(v))
            continue;
        if (v == 0.0)
            v = 0.0;  // -0.0 and 0.0 are one value
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        f.codes[static_cast<size_t>(i)] = table.find_or_insert(mix64(bits), i, f.first_row, [&](int64_t a, int64_t b) {
            return data[static_cast<size_t>(a)] == data[static_cast<size_t>(b)];
        });
    }
    return f;
}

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

Factorized factorize_text(const Column &c)
{
    const auto valid = c.validity();
    const int64_t n = c.size();
    Factorized f;
    size_for_fill(f.codes, static_cast<size_t>(n), int32_t(-1));
    CodeTable table(1024);
    const char *buffer = c.text_buffer().data();
    const int64_t *offsets = c.text_offsets().data();
    auto text = [&](int64_t i) {
        return std::string_view(buffer + offsets[i], static_cast<size_t>(offsets[i + 1] - offsets[i]));
    };
    for (int64_t i = 0; i < n; ++i) {
        if (!valid.empty() && !valid[static_cast<size_t>(i)])
            continue;
        const std::string_view v = text(i);
        f.codes[static_cast<size_t>(i)] =
            table.find_or_insert(hash_text(v.data(), v.size()), i, f.first_row,
                                 [&](int64_t a, int64_t b) { return text(a) == text(b); });
    }
    return f;
}

Factorized factorize_category(const Column &c)
{
    const auto codes = c.codes();
    const int64_t n = c.size();
    const ColumnPtr cats = c.categories();
    Factorized f;
    size_for_fill(f.codes, static_cast<size_t>(n), int32_t(-1));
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

template <class T>
int cmp3(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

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
        return compare_rows(*cats, c.codes()[static_cast<size_t>(a)], c.codes()[static_cast<size_t>(b)]);
    }
    case DType::UINT64:
        return cmp3(static_cast<uint64_t>(c.int64_data()[static_cast<size_t>(a)]),
                    static_cast<uint64_t>(c.int64_data()[static_cast<size_t>(b)]));
    default:
        return cmp3(c.int64_data()[static_cast<size_t>(a)], c.int64_data()[static_cast<size_t>(b)]);
    }
}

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

std::vector<int64_t> ColumnKeys::sort_order(const std::vector<const Column *> &keys, const std::vector<bool> &ascending)
{
    const int64_t n = keys.empty() ? 0 : keys.front()->size();
    std::vector<int64_t> perm(static_cast<size_t>(n));
    std::iota(perm.begin(), perm.end(), 0);
    if (keys.empty())
        return perm;
    std::vector<int64_t> next(static_cast<size_t>(n));
    std::vector<int32_t> row_rank(static_cast<size_t>(n));
    // Least significant key first: each stable counting pass keeps the order of the later keys
    // among equal values of the earlier one.
    for (size_t k = keys.size(); k-- > 0;) {
        const Column &col = *keys[k];
        const Factorized f = factorize(col);
        const std::vector<int32_t> rank = code_ranks(col, f);
        const int32_t m = f.count();
        const bool asc = k < ascending.size() ? ascending[k] : true;
        for (int64_t i = 0; i < n; ++i) {
            const int32_t code = f.codes[static_cast<size_t>(i)];
            row_rank[static_cast<size_t>(i)] = code < 0 ? m : (asc ? rank[static_cast<size_t>(code)] : m - 1 - rank[static_cast<size_t>(code)]);
        }
        std::vector<int64_t> start(static_cast<size_t>(m) + 2, 0);
        for (int64_t i = 0; i < n; ++i)
            ++start[static_cast<size_t>(row_rank[static_cast<size_t>(i)]) + 1];
        for (size_t j = 1; j < start.size(); ++j)
            start[j] += start[j - 1];
        for (int64_t i = 0; i < n; ++i) {
            const int64_t row = perm[static_cast<size_t>(i)];
            next[static_cast<size_t>(start[static_cast<size_t>(row_rank[static_cast<size_t>(row)])]++)] = row;
        }
        perm.swap(next);
    }
    return perm;
}

std::vector<int32_t> ColumnKeys::group_codes(const std::vector<const Column *> &keys, std::vector<int64_t> &group_rows)
{
    group_rows.clear();
    if (keys.empty())
        return {};
    // Each key on its own, in parallel, then combined in order.
    std::vector<Factorized> each(keys.size());
    parallel_each(keys.size(), keys.size() * static_cast<size_t>(keys.front()->size()),
                  [&](size_t k) { each[k] = factorize(*keys[k]); });
    Factorized acc = std::move(each.front());
    for (size_t k = 1; k < keys.size(); ++k) {
        const Factorized &next = each[k];
        const int64_t n = static_cast<int64_t>(acc.codes.size());
        const int64_t width = std::max<int32_t>(next.count(), 1);
        const int64_t space = static_cast<int64_t>(std::max<int32_t>(acc.count(), 1)) * width;
        Factorized combined;
        size_for_fill(combined.codes, static_cast<size_t>(n), int32_t(-1));
        if (space <= std::max<int64_t>(n * 2, 1 << 20)) {
            std::vector<int32_t> slot(static_cast<size_t>(space), -1);
            for (int64_t i = 0; i < n; ++i) {
                const int32_t a = acc.codes[static_cast<size_t>(i)], b = next.codes[static_cast<size_t>(i)];
                if (a < 0 || b < 0)
                    continue;
                int32_t &s = slot[static_cast<size_t>(a * width + b)];
                if (s < 0) {
                    s = static_cast<int32_t>(combined.first_row.size());
                    combined.first_row.push_back(i);
                }
                combined.codes[static_cast<size_t>(i)] = s;
            }
        } else {
            CodeTable table(1024);
            std::vector<int64_t> key(static_cast<size_t>(n), -1);
            for (int64_t i = 0; i < n; ++i) {
                const int32_t a = acc.codes[static_cast<size_t>(i)], b = next.codes[static_cast<size_t>(i)];
                if (a < 0 || b < 0)
                    continue;
                key[static_cast<size_t>(i)] = a * width + b;
                combined.codes[static_cast<size_t>(i)] =
                    table.find_or_insert(mix64(static_cast<uint64_t>(key[static_cast<size_t>(i)])), i, combined.first_row,
                                         [&](int64_t x, int64_t y) { return key[static_cast<size_t>(x)] == key[static_cast<size_t>(y)]; });
            }
        }
        acc = std::move(combined);
    }
    group_rows = std::move(acc.first_row);
    return std::move(acc.codes);
}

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
