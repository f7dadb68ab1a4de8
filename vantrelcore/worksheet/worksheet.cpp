/*
 * Turns activity log entries into dictionaries and back, and finds a worksheet's source connection
 * through its first LOAD step.
 */
#include "vantrelcore/worksheet/worksheet.h"

#include "vantrelcore/conn/conn_conf_factory.h"

#include <QUuid>

namespace vantrelcore {

QVariantMap ActivityLog::to_dict() const
{
    // Written in UTC, so 10:00 at UTC+2 becomes 08:00 with a trailing Z; an invalid time becomes
    // an empty text.
    return {{QStringLiteral("log_type"), log_type},
            {QStringLiteral("text"), text},
            {QStringLiteral("user_name"), user_name},
            {QStringLiteral("created_at"), created_at.toUTC().toString(Qt::ISODateWithMs)}};
}

ActivityLog ActivityLog::from_dict(const QVariantMap &dict)
{
    ActivityLog a;
    a.log_type = dict.value(QStringLiteral("log_type")).toString();
    a.text = dict.value(QStringLiteral("text")).toString();
    a.user_name = dict.value(QStringLiteral("user_name")).toString();
    // An absent or malformed time gives an invalid date-time instead of an error.
    a.created_at = QDateTime::fromString(dict.value(QStringLiteral("created_at")).toString(), Qt::ISODateWithMs);
    return a;
}

Worksheet::Worksheet() : ws_uuid(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

const Step *Worksheet::load_step() const
{
    // The result points into step_list, so it must not be kept across a change to the list.
    for (const Step &s : step_list)
        if (is_load_step(s.step_type))
            return &s;
    return nullptr;
}

ConnConfPtr Worksheet::load_step_conn_conf() const
{
    const Step *s = load_step();
    if (!s || !s->has(StepParam::CONN_CONF))
        return nullptr;
    try {
        return ConnConfFactory::create_or_get(s->param(StepParam::CONN_CONF));
    } catch (const VTLError &) {
        // A configuration rejected with VTLError looks the same to callers as an absent one.
        return nullptr;
    }
}

}  // namespace vantrelcore
