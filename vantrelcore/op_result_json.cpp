/*
 * Turns an operation result into compact JSON text and back. Writer and reader share the same key
 * names, so a key renamed in one must be renamed in the other. The reader replaces absent or
 * wrongly typed values with defaults instead of rejecting the object.
 */
#include "vantrelcore/op_result_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vantrelcore {

QString op_result_to_json(const OPResult &result)
{
    const QJsonObject o{{QStringLiteral("success"), result.success},
                        {QStringLiteral("error"), result.error},
                        {QStringLiteral("msg"), result.msg},
                        {QStringLiteral("details"), result.details},
                        {QStringLiteral("msgs"), QJsonArray::fromStringList(result.msgs)},
                        {QStringLiteral("status"), result.status},
                        {QStringLiteral("error_code"), static_cast<int>(result.error_code)}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

OPResult op_result_from_json(const QString &text)
{
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parse_error);
    // Malformed text ends here too, because fromJson then yields a null document; so does valid
    // JSON whose top level is an array.
    if (!doc.isObject())
        return OPResult::fail(QStringLiteral("The cloud node reported a result that could not be read"), text);
    const QJsonObject o = doc.object();
    OPResult r;
    r.success = o.value(QStringLiteral("success")).toBool();
    // The default depends on success, which must therefore be read first: {"success": true} gives
    // error false, while {} gives error true.
    r.error = o.value(QStringLiteral("error")).toBool(!r.success);
    r.msg = o.value(QStringLiteral("msg")).toString();
    r.details = o.value(QStringLiteral("details")).toString();
    for (const QJsonValue &m : o.value(QStringLiteral("msgs")).toArray())
        r.msgs << m.toString();
    r.status = o.value(QStringLiteral("status")).toString(r.success ? OPResult::STATUS_SUCCESS : OPResult::STATUS_ERROR);
    const int code = o.value(QStringLiteral("error_code")).toInt(0);
    // Checked before the cast, so -1 becomes UNKNOWN. USER_ERROR has to stay the highest
    // enumerator, or codes above it would be lost here.
    r.error_code = code >= 0 && code <= static_cast<int>(OPResultErrorCode::USER_ERROR) ? static_cast<OPResultErrorCode>(code)
                                                                                          : OPResultErrorCode::UNKNOWN;
    return r;
}

OPResult OPResult::from_json(const QString &text)
{
    return op_result_from_json(text);
}

}  // namespace vantrelcore
