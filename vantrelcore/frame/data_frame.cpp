/*
 * Builds immutable frames and derives new ones from them. Each derived frame passes through make()
 * into the checking constructor, so methods that pick, replace or rename columns leave duplicate
 * names and unequal lengths for it to refuse. The constructor also fills the name index and the
 * row count that name lookups and row clipping rely on later. Columns are held by shared pointer,
 * so copying the column list copies no values.
 */
#include "vantrelcore/frame/data_frame.h"

#include <algorithm>

namespace vantrelcore {

DataFrame::DataFrame(QStringList names, std::vector<ColumnPtr> columns)
    : _names(std::move(names)), _columns(std::move(columns))
{
    if (qsizetype(_columns.size()) != _names.size())
        throw FrameError(QStringLiteral("%1 column names for %2 columns").arg(_names.size()).arg(_columns.size()));
    for (int i = 0; i < int(_columns.size()); ++i) {
        // The null test comes before the size() calls below, which dereference the pointer.
        if (!_columns[size_t(i)])
            throw FrameError(QStringLiteral("Column %1 has no data").arg(_names[i]));
        if (_index.contains(_names[i]))
            throw FrameError(QStringLiteral("Duplicate column name: %1").arg(_names[i]));
        _index.insert(_names[i], i);
        // The first column sets the row count that later ones must match. Without columns it stays
        // 0, so selecting no columns or dropping them all also loses the rows.
        if (i == 0)
            _row_count = _columns[0]->size();
        else if (_columns[size_t(i)]->size() != _row_count)
            throw FrameError(QStringLiteral("Column %1 has %2 rows, expected %3")
                                 .arg(_names[i]).arg(_columns[size_t(i)]->size()).arg(_row_count));
    }
}

DataFramePtr DataFrame::make(QStringList names, std::vector<ColumnPtr> columns)
{
    return std::make_shared<const DataFrame>(std::move(names), std::move(columns));
}

DataFramePtr DataFrame::empty() { return std::make_shared<const DataFrame>(); }

QString DataFrame::column_name(int pos) const
{
    return _names[int(Column::normalize_position(pos, column_count()))];
}

int DataFrame::column_index(const QString &name) const { return _index.value(name, -1); }

// The reference points into this frame's own vector; copy the ColumnPtr to keep the column after
// the frame is gone.
const ColumnPtr &DataFrame::column(int pos) const
{
    return _columns[size_t(Column::normalize_position(pos, column_count()))];
}

const ColumnPtr &DataFrame::column(const QString &name) const
{
    const int i = column_index(name);
    if (i < 0)
        throw ColumnNotFoundError(name);
    return _columns[size_t(i)];
}

QStringList DataFrame::type_names() const
{
    QStringList out;
    out.reserve(column_count());
    for (const auto &c : _columns)
        out << c->type_name();
    return out;
}

QString DataFrame::cell_text(int64_t row, int col) const { return column(col)->text(row); }
QString DataFrame::cell_text(int64_t row, const QString &name) const { return column(name)->text(row); }
QVariant DataFrame::cell(int64_t row, int col) const { return column(col)->variant(row); }
QVariant DataFrame::cell(int64_t row, const QString &name) const { return column(name)->variant(row); }
bool DataFrame::is_null(int64_t row, int col) const { return column(col)->is_null(row); }

DataFramePtr DataFrame::slice(int64_t start, int64_t length) const
{
    // With 10 rows, a start of -3 becomes 7 and -20 stops at 0.
    if (start < 0)
        start = std::max<int64_t>(0, start + _row_count);
    start = std::min(start, _row_count);
    // start is at most _row_count by now, so the upper bound cannot be negative, which std::clamp
    // needs. With 10 rows, slice(8, 5) keeps 2.
    length = std::clamp<int64_t>(length, 0, _row_count - start);
    std::vector<ColumnPtr> cols;
    cols.reserve(_columns.size());
    for (const auto &c : _columns)
        cols.push_back(c->slice(start, length));
    return make(_names, std::move(cols));
}

DataFramePtr DataFrame::head(int64_t n) const
{
    if (n < 0)
        return slice(0, std::max<int64_t>(0, _row_count + n));
    return slice(0, n);
}

DataFramePtr DataFrame::tail(int64_t n) const
{
    // With 10 rows, tail(-3) asks for slice(3, 10) and slice() cuts the length to 7.
    if (n < 0)
        return slice(std::min(_row_count, -n), _row_count);
    // Limiting k keeps the start from going negative, which slice() would count from the end:
    // tail(12) of 10 rows would otherwise start at 8 instead of 0.
    const int64_t k = std::min(n, _row_count);
    return slice(_row_count - k, k);
}

DataFramePtr DataFrame::take(std::span<const int64_t> rows) const
{
    std::vector<ColumnPtr> cols;
    cols.reserve(_columns.size());
    for (const auto &c : _columns)
        cols.push_back(c->take(rows));
    // With no columns, no Column::take() has checked the positions. The row count is then 0, so
    // only -1 passes.
    if (cols.empty())
        for (int64_t r : rows)
            if (r < -1 || r >= _row_count)
                throw PositionError(QStringLiteral("Row %1 is outside 0..%2").arg(r).arg(_row_count - 1));
    return make(_names, std::move(cols));
}

// A name listed twice is refused by the constructor as a duplicate, and an unknown one throws from
// column().
DataFramePtr DataFrame::select(const QStringList &names) const
{
    std::vector<ColumnPtr> cols;
    cols.reserve(size_t(names.size()));
    for (const auto &n : names)
        cols.push_back(column(n));
    return make(names, std::move(cols));
}

DataFramePtr DataFrame::with_column(const QString &name, ColumnPtr col) const
{
    QStringList names = _names;
    std::vector<ColumnPtr> cols = _columns;
    const int i = column_index(name);
    if (i >= 0) {
        cols[size_t(i)] = std::move(col);
    } else {
        names << name;
        cols.push_back(std::move(col));
    }
    return make(std::move(names), std::move(cols));
}

// Unlike column(), a negative pos is refused here rather than counted from the end; pos equal to
// column_count() appends.
DataFramePtr DataFrame::with_column_at(int pos, const QString &name, ColumnPtr col) const
{
    if (pos < 0 || pos > column_count())
        throw PositionError(QStringLiteral("Column position %1 is outside 0..%2").arg(pos).arg(column_count()));
    QStringList names = _names;
    std::vector<ColumnPtr> cols = _columns;
    names.insert(pos, name);
    cols.insert(cols.begin() + pos, std::move(col));
    return make(std::move(names), std::move(cols));
}

DataFramePtr DataFrame::renamed(const QString &old_name, const QString &new_name) const
{
    QHash<QString, QString> m;
    m.insert(old_name, new_name);
    return renamed(m);
}

DataFramePtr DataFrame::renamed(const QHash<QString, QString> &mapping) const
{
    QStringList names = _names;
    for (auto it = mapping.begin(); it != mapping.end(); ++it) {
        // Old names are looked up in this frame's index, not in the list being edited, so the
        // hash's order does not matter and a swap works: a to b and b to a exchange the two names.
        // Clashes are judged only on the finished list.
        const int i = column_index(it.key());
        if (i < 0)
            throw ColumnNotFoundError(it.key());
        names[i] = it.value();
    }
    return make(std::move(names), _columns);
}

DataFramePtr DataFrame::dropped(const QStringList &drop) const
{
    for (const auto &n : drop)
        if (!has_column(n))
            throw ColumnNotFoundError(n);
    QStringList names;
    std::vector<ColumnPtr> cols;
    for (int i = 0; i < column_count(); ++i) {
        if (drop.contains(_names[i]))
            continue;
        names << _names[i];
        cols.push_back(_columns[size_t(i)]);
    }
    return make(std::move(names), std::move(cols));
}

bool DataFrame::equals(const DataFrame &o) const
{
    // Equal name lists also mean equal column counts, so the loop can index both vectors.
    if (_names != o._names || _row_count != o._row_count)
        return false;
    for (size_t i = 0; i < _columns.size(); ++i)
        if (!_columns[i]->equals(*o._columns[i]))
            return false;
    return true;
}

int64_t DataFrame::memory_bytes() const
{
    int64_t n = 0;
    // A column held under two names is counted twice.
    for (const auto &c : _columns)
        n += c->memory_bytes();
    return n;
}

}  // namespace vantrelcore
