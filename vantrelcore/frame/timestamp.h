#pragma once
// A date-time value to the nanosecond, as a date-time column holds it: nanoseconds since
// 1970-01-01 00:00:00, no time zone. QDateTime keeps milliseconds only, so values that must
// come back exactly as stored (distinct values a user picks to filter on) travel in this form.
// Plain value; any thread.

#include <QMetaType>
#include <cstdint>

namespace vantrelcore {

struct Timestamp {
    int64_t ns_since_epoch = 0;

    friend bool operator==(const Timestamp &a, const Timestamp &b) { return a.ns_since_epoch == b.ns_since_epoch; }
    friend bool operator<(const Timestamp &a, const Timestamp &b) { return a.ns_since_epoch < b.ns_since_epoch; }
};

}  // namespace vantrelcore

Q_DECLARE_METATYPE(vantrelcore::Timestamp)
