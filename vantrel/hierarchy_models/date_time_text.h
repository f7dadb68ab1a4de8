#pragma once
// The date-time text of the listing columns: "2022-10-05  14:03:11 (UTC)", two blanks between
// date and time, the time zone's name in parentheses (empty for a time without zone). Pure.

#include <QDateTime>
#include <QString>

namespace vantrel {

// The time as its own zone shows it. A local time (Qt::LocalTime) counts as a time without
// zone and gives empty parentheses.
QString date_time_text(const QDateTime &value);
// The time in the local time zone, followed by that zone's name.
QString local_date_time_text(const QDateTime &value);

}  // namespace vantrel
