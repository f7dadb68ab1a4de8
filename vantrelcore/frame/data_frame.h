#pragma once
// The worksheet's data: an immutable table of named, typed columns. Shared as DataFramePtr
// (std::shared_ptr<const DataFrame>); every operation returns a new frame that shares the
// unchanged columns, so readers on any thread never need a lock.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vantrelcore/frame/column.h"

namespace vantrelcore {

class DataFrame;
using DataFramePtr = std::shared_ptr<const DataFrame>;

// Column names are unique (the constructor refuses duplicates: FrameError); every column
// has the same length. Row and column positions count from the end when negative; a
// position outside the frame throws PositionError, an unknown name ColumnNotFoundError.
// Cell texts and variants follow Column::text() and Column::variant(): a missing value is
// the empty text and an invalid QVariant.
class DataFrame {
public:
    // No columns and no rows.
    DataFrame() = default;
    DataFrame(QStringList names, std::vector<ColumnPtr> columns);
    static DataFramePtr make(QStringList names, std::vector<ColumnPtr> columns);
    static DataFramePtr empty();

    // ---- Shape.
    int64_t row_count() const { return _row_count; }
    int column_count() const { return int(_columns.size()); }
    // No rows (a frame may have columns and no rows).
    bool is_empty() const { return _row_count == 0; }
    const QStringList &column_names() const { return _names; }
    QString column_name(int pos) const;
    // -1 when the frame has no such column.
    int column_index(const QString &name) const;
    bool has_column(const QString &name) const { return column_index(name) >= 0; }

    // ---- Columns and types.
    const ColumnPtr &column(int pos) const;
    const ColumnPtr &column(const QString &name) const;
    const std::vector<ColumnPtr> &columns() const { return _columns; }
    DType dtype(int pos) const { return column(pos)->dtype(); }
    DType dtype(const QString &name) const { return column(name)->dtype(); }
    QString type_name(int pos) const { return column(pos)->type_name(); }
    QString type_name(const QString &name) const { return column(name)->type_name(); }
    // One type name per column, in column order.
    QStringList type_names() const;

    // ---- Cells.
    QString cell_text(int64_t row, int col) const;
    QString cell_text(int64_t row, const QString &name) const;
    QVariant cell(int64_t row, int col) const;
    QVariant cell(int64_t row, const QString &name) const;
    bool is_null(int64_t row, int col) const;

    // ---- New frames. Columns are shared; only take() copies values.
    // The first n rows (n < 0: all rows but the last -n).
    DataFramePtr head(int64_t n = 5) const;
    // The last n rows (n < 0: all rows but the first -n).
    DataFramePtr tail(int64_t n = 5) const;
    // Rows [start, start+length), clipped to the frame; start may be negative (from the end).
    DataFramePtr slice(int64_t start, int64_t length) const;
    // The rows at the given positions, in that order (a position may repeat; -1 gives a row of
    // missing values). Throws PositionError for positions outside the frame.
    DataFramePtr take(std::span<const int64_t> rows) const;
    DataFramePtr take(const std::vector<int64_t> &rows) const { return take(std::span<const int64_t>(rows)); }
    // The named columns in the given order.
    DataFramePtr select(const QStringList &names) const;
    // The column replaced when the name exists (same position), appended otherwise. The
    // column must have row_count() values, unless the frame has no columns yet.
    DataFramePtr with_column(const QString &name, ColumnPtr column) const;
    // The column inserted at `pos` (0..column_count()); the name must be new.
    DataFramePtr with_column_at(int pos, const QString &name, ColumnPtr column) const;
    // One column renamed (the new name must not exist yet, unless it is the old one).
    DataFramePtr renamed(const QString &old_name, const QString &new_name) const;
    // Several columns renamed at once, old name -> new name.
    DataFramePtr renamed(const QHash<QString, QString> &mapping) const;
    // The frame without the named columns.
    DataFramePtr dropped(const QStringList &names) const;

    // Same names, order, types and values (see Column::equals).
    bool equals(const DataFrame &other) const;
    // Bytes held by the columns' storage.
    int64_t memory_bytes() const;

private:
    QStringList _names;
    std::vector<ColumnPtr> _columns;
    QHash<QString, int> _index;
    int64_t _row_count = 0;
};

}  // namespace vantrelcore
