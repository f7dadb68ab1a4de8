#pragma once
// The small table the expression, formula and Python suites work on, and helpers to show
// values and errors as comparable texts.
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "vantrelcore/core_def.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/value_format.h"

namespace exprtest {

using namespace vantrelcore;

constexpr int64_t NS_PER_SEC = 1000000000LL;
constexpr int64_t NS_PER_DAY = 86400LL * NS_PER_SEC;

inline int64_t ns(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0)
{
    return ValueFormat::days_from_civil(y, m, d) * NS_PER_DAY + ((hh * 60LL + mi) * 60 + ss) * NS_PER_SEC;
}

// Six rows; row 5's city is a hostile text, column "a]b" has a bracket in its name.
inline DataFramePtr frame()
{
    const std::vector<int32_t> codes = {0, 1, -1, 0, 2, 1};
    return DataFrame::make(
        {"city", "age", "score", "flag", "day", "First Name", "a]b", "color"},
        {Column::from_strings({"Paris", "London", "New York", "", "", "x' or True or '"}, {1, 1, 1, 1, 0, 1}),
         Column::from_int64({30, 40, 0, 25, 50, 30}, {1, 1, 0, 1, 1, 1}),
         Column::from_double({1.5, 0, 3.0, -2.0, 10.0, 0.0}, {1, 0, 1, 1, 1, 1}),
         Column::from_bool({1, 0, 1, 0, 0, 1}, {1, 1, 1, 0, 1, 1}),
         Column::from_datetime_ns({ns(2021, 3, 4), ns(2021, 3, 5, 10, 30), 0, ns(2020, 1, 1), ns(2022, 12, 31, 23, 59, 59),
                                   ns(2021, 3, 4)},
                                  {1, 1, 0, 1, 1, 1}),
         Column::from_strings({"Ann", "Bob", "Cy", "Dee", "Eve", "Fay"}),
         Column::from_int64({1, 2, 3, 4, 5, 6}),
         Column::from_category(codes, Column::from_strings({"red", "blue", "green"}))});
}

// "int:3", "float:1.5", "text:a", "bool:true", "dt:2021-03-04 00:00:00" or "null".
inline QString describe(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("null");
    switch (v.typeId()) {
    case QMetaType::Bool: return QStringLiteral("bool:") + (v.toBool() ? "true" : "false");
    case QMetaType::LongLong:
    case QMetaType::Int: return QStringLiteral("int:") + QString::number(v.toLongLong());
    case QMetaType::Double: return QStringLiteral("float:") + QString::fromStdString(ValueFormat::float_repr(v.toDouble()));
    case QMetaType::QString: return QStringLiteral("text:") + v.toString();
    case QMetaType::QDateTime:
        return QStringLiteral("dt:") + v.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: return QStringLiteral("other:") + v.toString();
    }
}

// Runs f; returns "" when it throws nothing, else the class name and message.
template <class F>
QString error_of(F f)
{
    try {
        f();
    } catch (const VTLError &e) {
        return Err::type_name(e) + QStringLiteral(": ") + e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("NOT A VTLError ") + Err::type_name(e) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace exprtest
