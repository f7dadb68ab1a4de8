// Group by and join.
#include "vantrelcore/steps/step_ops.h"

#include "vantrelcore/frame/big_array.h"
#include "vantrelcore/frame/column_builder.h"
#include "vantrelcore/frame/parallel_each.h"
#include "vantrelcore/steps/column_keys.h"
#include "vantrelcore/steps/group_aggregator.h"

#include <QSet>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <span>

namespace vantrelcore {

namespace {

// Brings rows together by key, within one frame for group_by and across two for join. group_by
// numbers the groups, aggregates against those numbers in parallel and puts keys and results in
// one sorted order. join turns both key columns into JoinKeys of the same kind, builds a JoinIndex
// over one side and probes it with the other, which yields two parallel lists of row numbers, li
// and ri. Columns are taken by these lists only at the end, and the lists are given away there, so
// whatever else reads them must come before.
const ColumnPtr &require_column(const DataFrame &df, const QString &name)
{
    if (!df.has_column(name))
        throw ColumnNotFoundError(name);
    return df.column(name);
}

// The splitmix64 mixing step. The index uses only the low bits of a hash, so keys that differ only
// in their high bits would share a slot without it. The mapping is one to one, so two different
// integers get different 64-bit hashes.
inline uint64_t mix64(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Key values of one join side in a form both sides share.
struct JoinKeys {
    enum Kind { INT, DOUBLE, TEXT } kind = INT;
    // Not owned: the column must outlive the keys, as text is read from it on each comparison.
    const Column *column = nullptr;
    // INT keys: the column's own integers, or `own_ints` for a bool column.
    std::span<const int64_t> ints;
    // For a bool column `ints` points into this vector. Moving the struct keeps the buffer and the
    // span valid, whereas a copy would still point into the original.
    std::vector<int64_t> own_ints;
    std::vector<double> doubles;
    // Empty when every key is present.
    std::vector<uint8_t> present;

    // Keys that equal_keys calls equal must hash alike on both sides, so both sides have to be of
    // the same kind. The hash does not look at `present`; callers test that first.
    uint64_t hash(int64_t i) const
    {
        switch (kind) {
        case INT:
            return mix64(static_cast<uint64_t>(ints[static_cast<size_t>(i)]));
        case DOUBLE: {
            double v = doubles[static_cast<size_t>(i)];
            // Not a no-op: -0.0 compares equal to 0.0 but has other bits, so both are set to +0.0
            // before the bits are hashed.
            if (v == 0.0)
                v = 0.0;
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            return mix64(bits);
        }
        case TEXT:
            return std::hash<std::string_view>()(column->text_at(i));
        }
        return 0;
    }
    bool is_present(int64_t i) const { return present.empty() || present[static_cast<size_t>(i)] != 0; }
};

// Reads the kind from the first side only and expects the second to match. Missing keys are not
// checked here, so callers must have ruled them out.
bool equal_keys(const JoinKeys &a, int64_t i, const JoinKeys &b, int64_t j)
{
    switch (a.kind) {
    case JoinKeys::INT:
        return a.ints[static_cast<size_t>(i)] == b.ints[static_cast<size_t>(j)];
    case JoinKeys::DOUBLE:
        return a.doubles[static_cast<size_t>(i)] == b.doubles[static_cast<size_t>(j)];
    case JoinKeys::TEXT:
        return a.column->text_at(i) == b.column->text_at(j);
    }
    return false;
}

enum class KeyFamily { INTEGER, FLOAT, TEXT, DATETIME, BOOL };

// Text is what remains after the other tests. join decodes category columns beforehand, so they
// are judged by the type of their values.
KeyFamily family_of(DType t)
{
    if (dtype_is_integer(t))
        return KeyFamily::INTEGER;
    if (dtype_is_float(t))
        return KeyFamily::FLOAT;
    if (t == DType::DATETIME)
        return KeyFamily::DATETIME;
    if (t == DType::BOOL)
        return KeyFamily::BOOL;
    return KeyFamily::TEXT;
}

// Fills only the storage its kind needs. The caller picks one kind for both columns, and INT also
// covers dates and booleans.
JoinKeys make_keys(const Column &c, JoinKeys::Kind kind)
{
    JoinKeys k;
    k.kind = kind;
    k.column = &c;
    const int64_t n = c.size();
    // Without nulls the flag list stays empty, which is_present reads as "all present".
    if (c.has_nulls()) {
        k.present.assign(static_cast<size_t>(n), 1);
        for (int64_t i = 0; i < n; ++i)
            if (c.is_null(i))
                k.present[static_cast<size_t>(i)] = 0;
    }
    if (kind == JoinKeys::DOUBLE) {
        k.doubles = ColumnKeys::to_doubles(c);
    } else if (kind == JoinKeys::INT) {
        if (c.dtype() == DType::BOOL) {
            const auto b = c.bool_data();
            k.own_ints.resize(static_cast<size_t>(n));
            for (int64_t i = 0; i < n; ++i)
                k.own_ints[static_cast<size_t>(i)] = b[static_cast<size_t>(i)] ? 1 : 0;
            // Set only after the vector has its final size, because resizing may move the storage
            // the span points to.
            k.ints = k.own_ints;
        } else {
            k.ints = c.int64_data();
        }
    }
    return k;
}

// Row chains of the build side by key: `find` gives the first build row equal to a probe row.
// Integer keys in a small range are looked up in a table indexed by the key itself.
class JoinIndex {
public:
    // Row numbers are threaded into chains, one per distinct key, whose heads sit in either the
    // direct table or the hash slots. Only a reference to the build keys is kept, so they must
    // outlive the index.
    explicit JoinIndex(const JoinKeys &build) : _build(build)
    {
        const int64_t n = build.column->size();
        _next.assign(static_cast<size_t>(n), -1);
        // Holds the last row of a chain, stored under the row number of its head, so that
        // appending need not walk the chain.
        std::vector<int64_t> tail(static_cast<size_t>(n), -1);
        if (build.kind == JoinKeys::INT && use_direct_table(n)) {
            for (int64_t j = 0; j < n; ++j) {
                // A row with a missing key enters no chain and can therefore not be found, so
                // missing keys do not match each other.
                if (!build.is_present(j))
                    continue;
                int64_t &head = _direct[static_cast<size_t>(build.ints[static_cast<size_t>(j)] - _low)];
                if (head < 0) {
                    head = j;
                    tail[static_cast<size_t>(j)] = j;
                } else {
                    append(tail, head, j);
                }
            }
            return;
        }
        // A power of two, so the mask can replace a modulo, and at least twice the row count: 100
        // rows give 256 slots. At least half the slots stay empty, which is what ends the search
        // loops here and in find.
        size_t cap = 16;
        while (cap < static_cast<size_t>(n) * 2)
            cap <<= 1;
        _slots.assign(cap, -1);
        _mask = cap - 1;
        for (int64_t j = 0; j < n; ++j) {
            if (!build.is_present(j))
                continue;
            size_t s = build.hash(j) & _mask;
            while (true) {
                const int64_t head = _slots[s];
                if (head < 0) {
                    _slots[s] = j;
                    tail[static_cast<size_t>(j)] = j;
                    break;
                }
                // The slot holds the head of the chain for the same key; a different key in it
                // means trying the next slot, wrapping round at the end.
                if (equal_keys(build, head, build, j)) {
                    append(tail, head, j);
                    break;
                }
                s = (s + 1) & _mask;
            }
        }
    }
    // Returns the head of the chain, or -1 when the key is unknown. The probe keys must be of the
    // same kind as the build keys and present at row i. It changes nothing, so probe_unique can
    // call it from several threads.
    int64_t find(const JoinKeys &probe, int64_t i) const
    {
        if (!_direct.empty()) {
            // Unsigned subtraction lets one comparison cover both ends. With a low of 10 and 5
            // entries, key 12 gives 2, key 15 gives 5 and is out, and key 7 wraps to a huge number
            // and is out as well.
            const uint64_t at = static_cast<uint64_t>(probe.ints[static_cast<size_t>(i)]) - static_cast<uint64_t>(_low);
            return at < _direct.size() ? _direct[at] : -1;
        }
        size_t s = probe.hash(i) & _mask;
        while (true) {
            const int64_t head = _slots[s];
            if (head < 0)
                return -1;
            if (equal_keys(probe, i, _build, head))
                return head;
            s = (s + 1) & _mask;
        }
    }
    // Gives the next row of the same key in the build side's order, or -1 at the end.
    int64_t next(int64_t j) const { return _next[static_cast<size_t>(j)]; }
    // No key appears twice on the build side: a probe row meets at most one build row.
    bool unique() const { return _unique; }

private:
    // Prepares the direct table when the present keys span a range of at most a few times
    // their number.
    bool use_direct_table(int64_t n)
    {
        // `any` makes the first present key set both bounds; starting from 0 would stretch the
        // range for keys that all lie far from zero.
        bool any = false;
        int64_t low = 0, high = 0;
        for (int64_t j = 0; j < n; ++j) {
            if (!_build.is_present(j))
                continue;
            const int64_t v = _build.ints[static_cast<size_t>(j)];
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
        // With no key present the hash table is used, and since nothing is put in it, each search
        // ends at once.
        if (!any)
            return false;
        // The limit is four entries per row but at least 65536, so a small build side may still
        // use a table of that size. A result of 0 sends the caller to the hash table.
        const int64_t range = ColumnKeys::small_int_range(low, high, std::max<int64_t>(4 * n, 1 << 16));
        if (range == 0)
            return false;
        _low = low;
        _direct.assign(static_cast<size_t>(range), -1);
        return true;
    }
    // Appends j to the chain of `head`, keeping the build side's row order within a key.
    void append(std::vector<int64_t> &tail, int64_t head, int64_t j)
    {
        // For rows 2, 5 and 9 with one key, next[2] becomes 5, next[5] becomes 9, and tail[2]
        // moves from 2 to 5 to 9. Only the tail entry of a head is read.
        _next[static_cast<size_t>(tail[static_cast<size_t>(head)])] = j;
        tail[static_cast<size_t>(head)] = j;
        _unique = false;
    }

    const JoinKeys &_build;
    std::vector<int64_t> _slots;
    std::vector<int64_t> _next;
    size_t _mask = 0;
    std::vector<int64_t> _direct;
    int64_t _low = 0;
    bool _unique = true;
};

// Left and inner joins against unique build keys: each probe row meets at most one build
// row, so the match of every row is found on all cores at once. `unmatched` counts the rows
// without one.
std::vector<int64_t> probe_unique(const JoinIndex &index, const JoinKeys &probe, int64_t n, int64_t &unmatched)
{
    std::vector<int64_t> match;
    // The elements need no starting value, as the blocks together write each one exactly once.
    size_for_overwrite(match, static_cast<size_t>(n));
    constexpr int64_t kBlock = 65536;
    // Rounds up so that the last, shorter block counts too: 100000 rows make 2 blocks, the second
    // covering rows 65536 to 99999.
    const size_t blocks = static_cast<size_t>((n + kBlock - 1) / kBlock);
    // One counter per block, added up at the end, so the threads do not write to a shared total.
    std::vector<int64_t> missed(blocks, 0);
    parallel_each(blocks, static_cast<size_t>(n), [&](size_t b) {
        const int64_t first = static_cast<int64_t>(b) * kBlock, last = std::min(n, first + kBlock);
        int64_t m = 0;
        for (int64_t i = first; i < last; ++i) {
            // find must not be asked about a missing key, whose stored value could equal a real
            // one.
            const int64_t j = probe.is_present(i) ? index.find(probe, i) : -1;
            match[static_cast<size_t>(i)] = j;
            m += j < 0;
        }
        missed[b] = m;
    });
    unmatched = std::accumulate(missed.begin(), missed.end(), int64_t(0));
    return match;
}

}  // namespace

// Column names and aggregation codes are all checked first, so a bad request fails before any
// grouping is done.
DataFramePtr StepOps::group_by(const DataFrame &df, const QStringList &keys, const AggList &aggs,
                               const ProgressControl &control)
{
    if (keys.isEmpty())
        throw VTLError(QStringLiteral("Please select one or more columns to group by."));
    if (aggs.isEmpty())
        throw VTLError(QStringLiteral("Please select one or more columns to summarize (aggregate)."));
    std::vector<const Column *> key_cols;
    QStringList key_names;
    for (const QString &k : keys) {
        if (key_names.contains(k))
            continue;  // a column chosen twice groups once
        // Plain pointers are enough here, because the frame holds the columns for the whole call.
        key_cols.push_back(require_column(df, k).get());
        key_names << k;
    }
    for (const auto &a : aggs) {
        require_column(df, a.first);
        for (const QString &code : a.second)
            if (!GroupAggregator::is_known(code))
                throw VTLError(QStringLiteral("Unknown aggregation '%1' for column '%2'").arg(code, a.first));
    }
    control.check();
    std::vector<int64_t> group_rows;
    // Gives the group number of each row, and in group_rows one row of each group, from which the
    // key values are read back.
    std::vector<int32_t> codes = ColumnKeys::group_codes(key_cols, group_rows);
    const int32_t g_count = static_cast<int32_t>(group_rows.size());

    // Groups in ascending key order.
    std::vector<ColumnPtr> group_keys;
    std::vector<const Column *> group_key_ptrs;
    for (const Column *c : key_cols) {
        // The pointers collected for sorting refer to columns owned by group_keys, which has to
        // stay alive for as long as they are used.
        group_keys.push_back(c->take(group_rows));
        group_key_ptrs.push_back(group_keys.back().get());
    }
    // Aggregated by group code (first appearance), then put in that order.
    const std::vector<int64_t> order = ColumnKeys::sort_order(group_key_ptrs, std::vector<bool>(key_cols.size(), true));

    QStringList names;
    std::vector<ColumnPtr> columns;
    for (size_t k = 0; k < key_cols.size(); ++k) {
        names << key_names[static_cast<qsizetype>(k)];
        columns.push_back(group_keys[k]->take(order));
    }
    struct Job {
        const Column *values;
        QString code;
        QString column_name;
    };
    std::vector<Job> jobs;
    for (const auto &a : aggs) {
        // Starts afresh for each entry of aggs. A code repeated within one entry is skipped, but
        // the same column and code in two entries runs into the name check below and is an error.
        QStringList done;
        for (const QString &code : a.second) {
            if (done.contains(code))
                continue;  // the same aggregation twice gives one column
            done << code;
            const QString name = a.first + QLatin1Char('_') + code;
            // This also catches a key column that already has such a name: grouping by "price_sum"
            // while summing "price" is refused.
            if (names.contains(name))
                throw VTLError(QStringLiteral("Group by would create two columns named '%1'").arg(name));
            names << name;
            jobs.push_back({df.column(a.first).get(), code, a.first});
        }
    }
    // The aggregations are independent of each other.
    const size_t first_aggregate = columns.size();
    // All places are made before the parallel part, so each job writes only its own element and
    // the vector does not move under the threads. The jobs share `codes` for reading.
    columns.resize(first_aggregate + jobs.size());
    control.check();
    parallel_each(jobs.size(), jobs.size() * codes.size(), [&](size_t k) {
        columns[first_aggregate + k] =
            GroupAggregator::aggregate(*jobs[k].values, codes, g_count, jobs[k].code, jobs[k].column_name)->take(order);
    });
    // Given back only now, because all the jobs read it until parallel_each has returned.
    recycle_big(codes);
    return DataFrame::make(names, std::move(columns));
}

// Works in two stages: the first fills li and ri with pairs of row numbers according to the
// technique, the second builds the result columns from them and settles their names.
DataFramePtr StepOps::join(const DataFrame &left, const DataFrame &right, const QString &left_key,
                           const QString &right_key, const QString &technique, const QString &suffix,
                           bool summary_column, const ProgressControl &control)
{
    // Blanks around the technique and its letter case do not matter, so " Left " is accepted.
    const QString how = technique.trimmed().toLower();
    const bool cross = how == QLatin1String("cross");
    if (!cross && how != QLatin1String("left") && how != QLatin1String("right") && how != QLatin1String("inner")
        && how != QLatin1String("outer"))
        throw VTLError(QStringLiteral("Unknown join technique '%1'").arg(technique));

    std::vector<int64_t> li, ri;  // pairs of rows; -1 = no row on that side
    // Set when the pairs hold every left row once, in order: `li` then stays empty.
    bool left_identity = false;
    // Set when both keys have the same name; the result then has a single key column. It stays
    // false for a cross join, which ignores the key names.
    bool merged_key = false;
    ColumnPtr lkey_col, rkey_col;
    if (cross) {
        const int64_t nl = left.row_count(), nr = right.row_count();
        // Every pair of rows is a row of the result: refuse what cannot fit in memory.
        constexpr int64_t kMaxCrossRows = 50000000;
        // Dividing avoids a product that could overflow, and the zero tests keep the divisor
        // valid. For 3000 right rows the quotient is 16666, so 16667 left rows are refused.
        if (nl > 0 && nr > 0 && nl > kMaxCrossRows / nr)
            throw VTLError(QStringLiteral("Cross join of %1 by %2 rows would give more than %3 rows")
                               .arg(nl).arg(nr).arg(kMaxCrossRows));
        li.reserve(static_cast<size_t>(nl * nr));
        ri.reserve(static_cast<size_t>(nl * nr));
        for (int64_t i = 0; i < nl; ++i)
            for (int64_t j = 0; j < nr; ++j)
                li.push_back(i), ri.push_back(j);
    } else {
        if (left_key.isEmpty())
            throw VTLError(QStringLiteral("Please select left worksheet column to join on"));
        if (right_key.isEmpty())
            throw VTLError(QStringLiteral("Please select right worksheet column to join on"));
        // Held as shared pointers because decoding may replace them, and the JoinKeys below point
        // into these columns.
        lkey_col = require_column(left, left_key);
        if (!right.has_column(right_key))
            throw VTLError(QStringLiteral("Column not found in the right worksheet: %1").arg(right_key));
        rkey_col = right.column(right_key);
        if (lkey_col->dtype() == DType::CATEGORY)
            lkey_col = lkey_col->decode_category();
        if (rkey_col->dtype() == DType::CATEGORY)
            rkey_col = rkey_col->decode_category();
        const KeyFamily lf = family_of(lkey_col->dtype()), rf = family_of(rkey_col->dtype());
        JoinKeys::Kind kind;
        // Keys of one family are compared in their own form, which keeps integers and dates exact.
        // Only a mix of integer and float goes through doubles; any other mix is an error.
        if (lf == rf)
            kind = lf == KeyFamily::FLOAT ? JoinKeys::DOUBLE : (lf == KeyFamily::TEXT ? JoinKeys::TEXT : JoinKeys::INT);
        else if ((lf == KeyFamily::INTEGER || lf == KeyFamily::FLOAT) && (rf == KeyFamily::INTEGER || rf == KeyFamily::FLOAT))
            kind = JoinKeys::DOUBLE;
        else
            throw VTLError(QStringLiteral("Cannot join column '%1' of type %2 with column '%3' of type %4")
                               .arg(left_key, lkey_col->type_name(), right_key, rkey_col->type_name()));
        merged_key = left_key == right_key;
        const JoinKeys lk = make_keys(*lkey_col, kind);
        const JoinKeys rk = make_keys(*rkey_col, kind);
        control.check();
        const int64_t nl = left.row_count(), nr = right.row_count();
        // The index is built over the left side here, so the result follows the order of the right
        // rows, and several left matches for one right row come in left order.
        if (how == QLatin1String("right")) {
            li.reserve(static_cast<size_t>(nr));
            ri.reserve(static_cast<size_t>(nr));
            const JoinIndex index(lk);
            for (int64_t j = 0; j < nr; ++j) {
                int64_t i = rk.is_present(j) ? index.find(rk, j) : -1;
                if (i < 0) {
                    // An unmatched right row stays, with no left row beside it; a missing key
                    // counts as unmatched.
                    li.push_back(-1), ri.push_back(j);
                    continue;
                }
                for (; i >= 0; i = index.next(i))
                    li.push_back(i), ri.push_back(j);
            }
        } else {
            // For the other techniques the right side is indexed and the left rows set the order.
            const JoinIndex index(rk);
            const bool outer = how == QLatin1String("outer");
            const bool keep_unmatched = outer || how == QLatin1String("left");
            // An outer join is kept out of this path because it must also record which right rows
            // were used.
            if (!outer && index.unique()) {
                // Every left row meets at most one right row: the pairs keep the left rows in
                // order, so a left join (or an inner join where every row matches) takes the
                // left columns as they are.
                int64_t unmatched = 0;
                ri = probe_unique(index, lk, nl, unmatched);
                // When no row is dropped, entry i of ri belongs to left row i, so no left list is
                // needed.
                if (keep_unmatched || unmatched == 0) {
                    left_identity = true;
                } else {
                    // An inner join drops the unmatched rows by moving the others forward in ri
                    // itself. The write position is never ahead of the read position: matches 4,
                    // -1, 7 give li 0, 2 and ri 4, 7.
                    li.reserve(static_cast<size_t>(nl - unmatched));
                    size_t kept = 0;
                    for (int64_t i = 0; i < nl; ++i) {
                        const int64_t j = ri[static_cast<size_t>(i)];
                        if (j >= 0) {
                            li.push_back(i);
                            ri[kept++] = j;
                        }
                    }
                    ri.resize(kept);
                }
            } else {
                li.reserve(static_cast<size_t>(nl));
                ri.reserve(static_cast<size_t>(nl));
                std::vector<uint8_t> right_used;
                if (outer)
                    right_used.assign(static_cast<size_t>(nr), 0);
                for (int64_t i = 0; i < nl; ++i) {
                    if ((i & 0xFFFFF) == 0)
                        control.check();
                    int64_t j = lk.is_present(i) ? index.find(lk, i) : -1;
                    if (j < 0) {
                        if (keep_unmatched)
                            li.push_back(i), ri.push_back(-1);
                        continue;
                    }
                    // A left row that meets three right rows yields three pairs. Only the outer
                    // join marks the right rows it has used.
                    for (; j >= 0; j = index.next(j)) {
                        li.push_back(i), ri.push_back(j);
                        if (outer)
                            right_used[static_cast<size_t>(j)] = 1;
                    }
                }
                // The right rows left over go at the end, in their own order. Those with a missing
                // key are among them, since the index does not hold them.
                if (outer)
                    for (int64_t j = 0; j < nr; ++j)
                        if (!right_used[static_cast<size_t>(j)])
                            li.push_back(-1), ri.push_back(j);
            }
        }
    }
    control.check();

    QStringList names;
    std::vector<ColumnPtr> columns;
    // Counted from ri, as li may be empty, and before ri is moved away.
    const size_t result_rows = ri.size();
    const bool left_missing_rows = !left_identity && std::find(li.begin(), li.end(), -1) != li.end();
    ColumnPtr merged_key_column;
    // Needed only when some row has no left side; otherwise the key taken from the left column is
    // already complete.
    if (merged_key && left_missing_rows) {
        // One key column for both sides: rows that only the right side has take its key.
        const bool same_type = lkey_col->dtype() == rkey_col->dtype();
        // Keys of two different types meet as decimals; with equal types the values are copied in
        // their own type.
        const DType type = same_type ? lkey_col->dtype() : DType::FLOAT64;
        ColumnBuilder b(type, static_cast<int64_t>(result_rows));
        for (size_t r = 0; r < result_rows; ++r) {
            const Column &src = li[r] >= 0 ? *lkey_col : *rkey_col;
            const int64_t row = li[r] >= 0 ? li[r] : ri[r];
            if (row < 0 || src.is_null(row))
                b.append_null();
            else if (same_type)
                b.append_from(src, row);
            else
                b.append_double(src.as_double(row));
        }
        merged_key_column = b.finish();
    }
    std::vector<int32_t> merge_codes;
    if (summary_column) {
        // The codes are positions in the label list given to from_category: 0 left only, 1 right
        // only, 2 both. The identity flag is tested before li, which is empty in that case.
        merge_codes.resize(result_rows);
        for (size_t r = 0; r < result_rows; ++r)
            merge_codes[r] = !left_identity && li[r] < 0 ? 1 : (ri[r] < 0 ? 0 : 2);
    }
    // Leaves out the right key when it is merged. The naming loop below must skip the same column,
    // or `taken` would pair names with the wrong data.
    std::vector<ColumnPtr> right_cols;
    for (int c = 0; c < right.column_count(); ++c)
        if (!(merged_key && right.column_name(c) == right_key))
            right_cols.push_back(right.column(c));
    // The views keep the lists of rows themselves.
    const std::vector<ColumnPtr> left_taken = left_identity ? left.columns() : Column::take_all(left.columns(), std::move(li));
    const std::vector<ColumnPtr> right_taken = Column::take_all(right_cols, std::move(ri));
    for (int c = 0; c < left.column_count(); ++c) {
        const QString &name = left.column_name(c);
        names << name;
        columns.push_back(merged_key_column && name == left_key ? merged_key_column : left_taken[size_t(c)]);
    }
    size_t taken = 0;
    for (int c = 0; c < right.column_count(); ++c) {
        QString name = right.column_name(c);
        if (merged_key && name == right_key)
            continue;
        // Only right columns take the suffix, and names given to earlier right columns count too.
        // With "a" on the left, suffix "_r" and "a", "a_r" on the right, the right columns become
        // "a_r" and "a_r_r".
        if (names.contains(name))
            name += suffix;
        // Still taken after the suffix, for instance when the suffix is empty, so the join is
        // refused.
        if (names.contains(name))
            throw VTLError(QStringLiteral("The joined data would have two columns named '%1'; please choose another suffix").arg(name));
        names << name;
        columns.push_back(right_taken[taken++]);
    }
    if (summary_column) {
        QString name = QStringLiteral("_merge");
        if (names.contains(name))
            throw VTLError(QStringLiteral("The joined data already has a column named '%1'").arg(name));
        names << name;
        columns.push_back(Column::from_category(
            std::move(merge_codes),
            Column::from_qstrings({QStringLiteral("left_only"), QStringLiteral("right_only"), QStringLiteral("both")})));
    }
    return DataFrame::make(names, std::move(columns));
}

}  // namespace vantrelcore
