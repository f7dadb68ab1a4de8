#pragma once
// Small frames for the step and statistics suites.

#include "vantrelcore/frame/data_frame.h"

#include <QStringList>
#include <QVariantList>
#include <optional>
#include <utility>

namespace steptest {

using vantrelcore::Column;
using vantrelcore::ColumnPtr;
using vantrelcore::DataFrame;
using vantrelcore::DataFramePtr;
using vantrelcore::DType;

inline const QVariant NA;  // a missing value

inline ColumnPtr col(const QVariantList &values, std::optional<DType> type = std::nullopt)
{
    return Column::from_variants(values, type);
}

inline DataFramePtr frame(const std::vector<std::pair<QString, ColumnPtr>> &columns)
{
    QStringList names;
    std::vector<ColumnPtr> cols;
    for (const auto &c : columns) {
        names << c.first;
        cols.push_back(c.second);
    }
    return DataFrame::make(names, cols);
}

// The cells of a column as texts, "<NA>" for a missing value.
inline QStringList texts(const DataFrame &df, const QString &name)
{
    QStringList out;
    const ColumnPtr &c = df.column(name);
    for (int64_t i = 0; i < c->size(); ++i)
        out << (c->is_null(i) ? QStringLiteral("<NA>") : c->text(i));
    return out;
}

inline QStringList parts(const QString &s)
{
    return s.isEmpty() ? QStringList() : s.split(QLatin1Char('|'));
}

}  // namespace steptest
