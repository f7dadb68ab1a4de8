/*
 * Formats times for display through one shared helper; the two functions differ in which zone they
 * show.
 */
#include "hierarchy_models/date_time_text.h"

namespace vantrel {

namespace {

QString with_zone(const QDateTime &value, const QString &zone)
{
    return value.toString(QStringLiteral("yyyy-MM-dd  HH:mm:ss")) + QStringLiteral(" (") + zone + QLatin1Char(')');
}

}  // namespace

QString date_time_text(const QDateTime &value)
{
    if (value.timeSpec() == Qt::LocalTime)
        return with_zone(value, QString());
    return with_zone(value, value.timeZoneAbbreviation());
}

QString local_date_time_text(const QDateTime &value)
{
    // The converted time is a Qt::LocalTime one, for which date_time_text() would leave the
    // parentheses empty.
    const QDateTime local = value.toLocalTime();
    return with_zone(local, local.timeZoneAbbreviation());
}

}  // namespace vantrel
