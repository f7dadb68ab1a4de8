/*
 * Collects sampled records and builds typed columns from them. Callers first obtain column
 * positions, then pass records that refer to columns by position; add() stores each record in the
 * slot the sampler names. finish() lays the kept cells out by column in source order, infers one
 * type per column from its cells and fills the builders. It empties the slots but not the sampler,
 * so it can run only once per table.
 */
#include "vantrelcore/io/record_table.h"

#include <QSet>
#include <cmath>
#include <optional>

#include "vantrelcore/frame/column_builder.h"
#include "vantrelcore/frame/value_format.h"
#include "vantrelcore/io/column_names.h"

namespace vantrelcore {

int RecordTable::column_for(const QString &name)
{
    auto it = _index.constFind(name);
    if (it != _index.constEnd())
        return it.value();
    const int pos = int(_names.size());
    _names << name;
    _index.insert(name, pos);
    return pos;
}

// A repeated name gets a position of its own, while the index keeps the first one: adding "a"
// twice gives 0 and 1, and column_for("a") then returns 0.
int RecordTable::add_column(const QString &name)
{
    const int pos = int(_names.size());
    _names << name;
    if (!_index.contains(name))
        _index.insert(name, pos);
    return pos;
}

int64_t RecordTable::text_bytes_of(const Record &record)
{
    int64_t bytes = 0;
    for (const auto &kv : record)
        bytes += int64_t(kv.second.s.size());
    return bytes;
}

void RecordTable::add(Record &&record)
{
    const int64_t slot = _sampler.offer();
    if (slot < 0)
        return;
    // Counted before the move below, which would leave the record without its texts.
    _text_bytes += text_bytes_of(record);
    // The sampler hands out new slots without gaps, so a slot is either the next free one or an
    // occupied one whose record is replaced.
    if (slot == int64_t(_slots.size())) {
        _slots.push_back(std::move(record));
    } else {
        _text_bytes -= text_bytes_of(_slots[size_t(slot)]);
        _slots[size_t(slot)] = std::move(record);
    }
}

namespace {

std::string cell_text(const Cell &c)
{
    switch (c.kind) {
    case Cell::BOOL: return ValueFormat::bool_text(c.i != 0);
    case Cell::INT: return std::to_string(c.i);
    case Cell::FLOAT: return ValueFormat::float_repr(c.d);
    case Cell::DATETIME: return ValueFormat::datetime_text(c.i);
    default: return c.s;
    }
}

}  // namespace

DataFramePtr RecordTable::finish()
{
    const std::vector<int64_t> order = _sampler.slots_in_order();
    const int nc = int(_names.size());
    const auto nr = int64_t(order.size());
    // Cells laid out by column.
    std::vector<std::vector<const Cell *>> by_col(size_t(nc), std::vector<const Cell *>(size_t(nr), nullptr));
    // The pointers refer into _slots, which must stay untouched until the columns are built. If a
    // record names a column twice, the later non-null cell wins.
    for (int64_t r = 0; r < nr; ++r)
        for (const auto &[col, cell] : _slots[size_t(order[size_t(r)])])
            if (cell.kind != Cell::NUL)
                by_col[size_t(col)][size_t(r)] = &cell;

    const QStringList names = unique_column_names(_names);
    std::vector<ColumnPtr> cols;
    for (int c = 0; c < nc; ++c) {
        const auto &cells = by_col[size_t(c)];
        bool any = false, all_int = true, all_num = true, all_bool = true, all_dt = true, any_missing = false;
        // Integers beyond the signed range: unsigned 64-bit where every value fits, else text.
        bool any_big = false, all_unsigned = true;
        // Each flag starts true and is cleared by the first cell that contradicts it. Values
        // 18446744073709551615 and 5 keep all_unsigned; a further -1 clears it, and the column
        // becomes text.
        for (const Cell *p : cells) {
            if (!p) {
                any_missing = true;
                continue;
            }
            any = true;
            const bool big = p->kind == Cell::BIGINT;
            any_big |= big;
            all_int &= p->kind == Cell::INT || big;
            all_unsigned &= big ? ValueFormat::parse_uint64(p->s).has_value() : p->kind == Cell::INT && p->i >= 0;
            all_num &= p->kind == Cell::INT || p->kind == Cell::FLOAT || big;
            all_bool &= p->kind == Cell::BOOL;
            // Texts are parsed only while the column can still be a date-time, so one ordinary
            // text ends the parsing for the rest of it.
            if (all_dt)
                all_dt = p->kind == Cell::DATETIME || (p->kind == Cell::STR && ValueFormat::parse_datetime(p->s));
        }
        // The order of the tests matters: integers also satisfy all_num, so the integer cases come
        // first. Integers 1, null, 3 become float64, and a column with only nulls is float64 as
        // well.
        DType t = DType::OBJECT;
        if (!any)
            t = nr > 0 ? DType::FLOAT64 : DType::OBJECT;
        else if (all_int && any_big)
            // A float would round their last digits away.
            t = all_unsigned && !any_missing ? DType::UINT64 : DType::OBJECT;
        else if (all_int)
            t = any_missing ? DType::FLOAT64 : DType::INT64;
        else if (all_num)
            t = DType::FLOAT64;
        else if (all_bool)
            t = DType::BOOL;
        else if (all_dt)
            t = DType::DATETIME;
        ColumnBuilder b(t, nr);
        for (const Cell *p : cells) {
            if (!p) {
                b.append_null();
                continue;
            }
            switch (t) {
            case DType::INT64: b.append_int(p->i); break;
            // The parse cannot come back empty here, because UINT64 is chosen only after every big
            // value parsed; the same holds for DATETIME texts below.
            case DType::UINT64: b.append_uint64(p->kind == Cell::BIGINT ? *ValueFormat::parse_uint64(p->s) : uint64_t(p->i)); break;
            // A BIGINT reaches this case when its column also holds floats; it then contributes
            // its nearest double.
            case DType::FLOAT64: b.append_double(p->kind == Cell::INT ? double(p->i) : p->d); break;
            case DType::BOOL: b.append_bool(p->i != 0); break;
            case DType::DATETIME:
                b.append_datetime_ns(p->kind == Cell::DATETIME ? p->i : *ValueFormat::parse_datetime(p->s));
                break;
            default: b.append_text(cell_text(*p)); break;
            }
        }
        cols.push_back(b.finish());
    }
    _slots.clear();
    return DataFrame::make(names, std::move(cols));
}

}  // namespace vantrelcore
