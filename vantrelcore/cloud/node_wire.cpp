#include "vantrelcore/cloud/node_wire.h"

#include "vantrelcore/worksheet/frame_codec.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace vantrelcore {

namespace {

const QString KEY_VERSION = QStringLiteral("v");
const QString KEY_TYPE = QStringLiteral("type");
const QString KEY_ID = QStringLiteral("id");
const QString KEY_TOKEN = QStringLiteral("token");
const QString KEY_WORKER = QStringLiteral("worker_id");
const QString KEY_KIND = QStringLiteral("kind");
const QString KEY_FIELDS = QStringLiteral("fields");
const QString KEY_RESULT = QStringLiteral("op_result");
const QString KEY_DF = QStringLiteral("df");
const QString KEY_BYTES = QStringLiteral("$bytes");

std::optional<QJsonObject> parse_object(const QByteArray &message, QString *error)
{
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(message, &parse_error);
    if (parse_error.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = QStringLiteral("The message is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = doc.object();
    if (object.value(KEY_VERSION).toInt(-1) != NODE_WIRE_VERSION) {
        if (error)
            *error = QStringLiteral("The message is not of wire version %1").arg(NODE_WIRE_VERSION);
        return std::nullopt;
    }
    return object;
}

QByteArray to_bytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject envelope(const QString &type)
{
    return QJsonObject{{KEY_VERSION, NODE_WIRE_VERSION}, {KEY_TYPE, type}};
}

}  // namespace

QByteArray NodeWire::encode_hello(const QByteArray &token)
{
    QJsonObject object = envelope(HELLO);
    object.insert(KEY_TOKEN, QString::fromLatin1(token));
    return to_bytes(object);
}

std::optional<QByteArray> NodeWire::decode_hello(const QByteArray &message)
{
    const auto object = parse_object(message, nullptr);
    if (!object || object->value(KEY_TYPE).toString() != HELLO || !object->value(KEY_TOKEN).isString())
        return std::nullopt;
    return object->value(KEY_TOKEN).toString().toLatin1();
}

QByteArray NodeWire::encode_welcome()
{
    return to_bytes(envelope(WELCOME));
}

bool NodeWire::is_welcome(const QByteArray &message)
{
    const auto object = parse_object(message, nullptr);
    return object && object->value(KEY_TYPE).toString() == WELCOME;
}

QByteArray NodeWire::encode_request(qint64 id, const QString &worker_id, const NodeRequest &request)
{
    QJsonObject object = envelope(REQUEST);
    object.insert(KEY_ID, id);
    object.insert(KEY_WORKER, worker_id);
    object.insert(KEY_KIND, request.kind);
    object.insert(KEY_FIELDS, to_json(request.fields));
    return to_bytes(object);
}

std::optional<NodeWire::WireRequest> NodeWire::decode_request(const QByteArray &message, QString *error)
{
    const auto object = parse_object(message, error);
    if (!object)
        return std::nullopt;
    if (object->value(KEY_TYPE).toString() != REQUEST || !object->value(KEY_ID).isDouble()
        || !object->value(KEY_KIND).isString() || object->value(KEY_KIND).toString().isEmpty()) {
        if (error)
            *error = QStringLiteral("The message is not a request with an id and a kind");
        return std::nullopt;
    }
    const QJsonValue fields = object->value(KEY_FIELDS);
    if (!fields.isObject() && !fields.isUndefined() && !fields.isNull()) {
        if (error)
            *error = QStringLiteral("The request's fields are not an object");
        return std::nullopt;
    }
    WireRequest wire;
    wire.id = object->value(KEY_ID).toInteger();
    wire.worker_id = object->value(KEY_WORKER).toString();
    wire.request.kind = object->value(KEY_KIND).toString();
    wire.request.fields = from_json(fields).toMap();
    return wire;
}

QByteArray NodeWire::encode_response(qint64 id, const NodeResponse &response)
{
    QJsonObject object = envelope(RESPONSE);
    object.insert(KEY_ID, id);
    object.insert(KEY_RESULT, op_result_to_json(response.op_result));
    object.insert(KEY_FIELDS, to_json(response.fields));
    if (response.df)
        object.insert(KEY_DF, QString::fromLatin1(FrameCodec::encode(*response.df).toBase64()));
    return to_bytes(object);
}

NodeResponse NodeWire::decode_response(const QByteArray &message, qint64 *id)
{
    *id = 0;
    QString error;
    const auto object = parse_object(message, &error);
    if (!object || object->value(KEY_TYPE).toString() != RESPONSE || !object->value(KEY_RESULT).isObject())
        return NodeResponse{.op_result = connection_error(QStringLiteral("The node's worker sent a malformed reply"), error)};
    *id = object->value(KEY_ID).toInteger();
    NodeResponse response;
    response.op_result = op_result_from_json(object->value(KEY_RESULT).toObject());
    response.fields = from_json(object->value(KEY_FIELDS)).toMap();
    if (object->value(KEY_DF).isString()) {
        try {
            response.df = FrameCodec::decode(QByteArray::fromBase64(object->value(KEY_DF).toString().toLatin1()));
        } catch (const std::exception &e) {
            return NodeResponse{.op_result = connection_error(QStringLiteral("The node's worker sent damaged data"),
                                                              QString::fromUtf8(e.what()))};
        }
    }
    return response;
}

QJsonValue NodeWire::to_json(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return static_cast<qint64>(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QJsonObject{{KEY_BYTES, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &item : value.toList())
            array.append(to_json(item));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), to_json(it.value()));
        return object;
    }
    default:
        break;
    }
    if (value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString) {
        QJsonArray array;
        for (const QVariant &item : value.value<QVariantList>())
            array.append(to_json(item));
        return array;
    }
    return value.toString();
}

QVariant NodeWire::from_json(const QJsonValue &value)
{
    if (value.isArray()) {
        QVariantList list;
        for (const QJsonValue &item : value.toArray())
            list << from_json(item);
        return list;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.size() == 1 && object.value(KEY_BYTES).isString())
            return QByteArray::fromBase64(object.value(KEY_BYTES).toString().toLatin1());
        QVariantMap map;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            map.insert(it.key(), from_json(it.value()));
        return map;
    }
    if (value.isNull() || value.isUndefined())
        return QVariant();
    return value.toVariant();
}

QJsonObject NodeWire::op_result_to_json(const OPResult &op_result)
{
    return QJsonObject{
        {QStringLiteral("success"), op_result.success},
        {QStringLiteral("error"), op_result.error},
        {QStringLiteral("msg"), op_result.msg},
        {QStringLiteral("details"), op_result.details},
        {QStringLiteral("msgs"), QJsonArray::fromStringList(op_result.msgs)},
        {QStringLiteral("status"), op_result.status},
        {QStringLiteral("error_code"), static_cast<int>(op_result.error_code)},
    };
}

OPResult NodeWire::op_result_from_json(const QJsonObject &object)
{
    OPResult result;
    result.success = object.value(QStringLiteral("success")).toBool();
    result.error = object.value(QStringLiteral("error")).toBool();
    result.msg = object.value(QStringLiteral("msg")).toString();
    result.details = object.value(QStringLiteral("details")).toString();
    for (const QJsonValue &item : object.value(QStringLiteral("msgs")).toArray())
        result.msgs << item.toString();
    result.status = object.value(QStringLiteral("status")).toString(OPResult::STATUS_UNKNOWN);
    const int code = object.value(QStringLiteral("error_code")).toInt();
    result.error_code = code >= 0 && code <= static_cast<int>(OPResultErrorCode::USER_ERROR)
                            ? static_cast<OPResultErrorCode>(code)
                            : OPResultErrorCode::UNKNOWN;
    return result;
}

OPResult NodeWire::connection_error(const QString &msg, const QString &details)
{
    return OPResult::fail(msg, details, OPResultErrorCode::CONNECTION);
}

}  // namespace vantrelcore
