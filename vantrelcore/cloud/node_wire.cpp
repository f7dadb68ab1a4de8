/*
 * Encodes and decodes the messages exchanged with a node's worker. An encoder starts from an
 * envelope holding version and type and adds its members; for requests and responses the QVariant
 * fields become JSON while their byte values gather in a list that is written behind the JSON
 * part. Decoding runs the other way: parse_object splits and checks the message, the decoder
 * checks the type, and from_json_with puts the byte values back by index. One list serves a whole
 * message, because the indexes count across all its parts. Failures come back as an empty
 * optional, false or a failed NodeResponse.
 */
#include "vantrelcore/cloud/node_wire.h"

#include "vantrelcore/worksheet/frame_codec.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtEndian>

#include <cmath>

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
// Marks a byte value written as base64 text. An object with this as its only member and a text in
// it reads back as bytes, so the name is reserved inside field maps.
const QString KEY_BYTES = QStringLiteral("$bytes");
const QString KEY_BLOB = QStringLiteral("$blob");
const QString KEY_BLOBS = QStringLiteral("blobs");

// A message that carries byte values is a binary frame: these four bytes, the JSON part's
// length (32 bits, big-endian), the JSON part, then the byte values one after another, their
// lengths listed under "blobs" and each value written {"$blob": index}. The bytes travel as
// they are: no base64, and no multi-megabyte string for the JSON parser.
constexpr char BLOB_MAGIC[] = {'V', 'T', 'L', 'B'};
// Four marker bytes plus four length bytes; the JSON part starts at this offset.
constexpr qsizetype BLOB_PREFIX_BYTES = 8;

// The first bytes are enough to tell the two forms apart, since no JSON text can begin with the
// letter V. A message shorter than the marker counts as JSON and is left to the parser.
bool is_blob_message(const QByteArray &message)
{
    return message.startsWith(QByteArrayView(BLOB_MAGIC, sizeof BLOB_MAGIC));
}

// The byte values of one message, in order. When writing, to_json appends to `out`; when
// reading, from_json takes them from `in` and marks `bad` for a reference to none.
struct Blobs {
    // Neither list is owned: both are locals of the encoder or decoder that fills in this struct,
    // and must outlive the conversion. One direction is set at a time.
    QList<QByteArray> *out = nullptr;
    const QList<QByteArray> *in = nullptr;
    bool bad = false;
};

// Declared ahead because the encoders and decoders use them before their definitions. With `blobs`
// null, byte values are written as base64 inside the JSON and blob references are not resolved.
QJsonValue to_json_with(const QVariant &value, Blobs *blobs);
QVariant from_json_with(const QJsonValue &value, Blobs *blobs);

// At least the number of values (array items, object members) a JSON text holds: its commas
// and its openings outside strings. Counted before parsing, since a parsed value costs many
// times the bytes it was written in.
qint64 count_elements(QByteArrayView json)
{
    // For {"a":[1,2],"b":"x,y"} this gives 4: two openings and two commas, the comma in the text
    // being skipped. That matches the members a and b and the items 1 and 2. An empty container
    // still counts one, so the result can be too high but not too low.
    qint64 count = 0;
    bool in_string = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (in_string) {
            // Steps over the escaped character, so that an escaped quote does not end the string
            // and shift what counts as inside or outside.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == ',' || c == '[' || c == '{') {
            ++count;
        }
    }
    return count;
}

// A negative limit switches the check off before anything is counted; a count equal to the limit
// still passes. On refusal the reason goes to `error`, if there is one.
bool too_many_elements(QByteArrayView json, qint64 max_elements, QString *error)
{
    if (max_elements < 0 || count_elements(json) <= max_elements)
        return false;
    if (error)
        *error = QStringLiteral("The message holds more than %1 values").arg(max_elements);
    return true;
}

// The JSON part and the byte values of a binary message; none (with the reason) when its
// parts do not add up to the message exactly or hold more than `max_elements` values (none: any).
std::optional<QJsonObject> split_blob_message(const QByteArray &message, QList<QByteArray> &blobs, QString *error, qint64 max_elements)
{
    const auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // Must come before the length is read, since that read touches bytes 4 to 7.
    if (message.size() < BLOB_PREFIX_BYTES)
        return refuse(QStringLiteral("The message is cut short"));
    // Widened from 32 unsigned bits to a signed 64-bit number, so it cannot be negative and the
    // sums with it below do not overflow.
    const qint64 header_bytes = qFromBigEndian<quint32>(message.constData() + sizeof BLOB_MAGIC);
    if (header_bytes > message.size() - BLOB_PREFIX_BYTES)
        return refuse(QStringLiteral("The message is cut short"));
    const QByteArrayView header(message.constData() + BLOB_PREFIX_BYTES, header_bytes);
    // Runs on a view of the JSON part, before the parser builds anything from it.
    if (too_many_elements(header, max_elements, error))
        return std::nullopt;
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(message.sliced(BLOB_PREFIX_BYTES, header_bytes), &parse_error);
    if (parse_error.error != QJsonParseError::NoError || !doc.isObject())
        return refuse(QStringLiteral("The message is not a JSON object"));
    const QJsonObject object = doc.object();
    const QJsonValue sizes = object.value(KEY_BLOBS);
    if (!sizes.isArray())
        return refuse(QStringLiteral("The message lists no data"));
    // Walks through the data behind the JSON part. With a JSON part of 20 bytes and sizes 3 and 5,
    // it goes from 28 to 31 to 36, and the message must then be exactly 36 bytes long.
    qint64 at = BLOB_PREFIX_BYTES + header_bytes;
    for (const QJsonValue &size : sizes.toArray()) {
        // An entry that is not a number becomes -1 and is refused. The comparison is made in
        // doubles and is written so that NaN fails too; only a whole number within the remaining
        // bytes reaches the conversion to qint64.
        const double bytes = size.toDouble(-1);
        // Each length is checked against the bytes present before anything is copied.
        if (!(bytes >= 0 && bytes <= double(message.size() - at)) || bytes != std::floor(bytes))
            return refuse(QStringLiteral("The message's data are cut short"));
        blobs.append(message.sliced(at, qint64(bytes)));
        at += qint64(bytes);
    }
    // Bytes left over mean that sizes and data disagree, so the message is refused as a whole
    // instead of dropping the rest.
    if (at != message.size())
        return refuse(QStringLiteral("The message holds more data than it lists"));
    return object;
}

// `blobs` none: a binary message is refused (the hello and the welcome carry no bytes).
// `max_elements` negative: any number of values.
std::optional<QJsonObject> parse_object(const QByteArray &message, QString *error, QList<QByteArray> *blobs = nullptr,
                                        qint64 max_elements = -1)
{
    QJsonObject object;
    if (is_blob_message(message)) {
        // Without a list there is nowhere to put byte values, so the binary form is refused before
        // its parts are looked at.
        if (!blobs) {
            if (error)
                *error = QStringLiteral("The message is not a JSON object");
            return std::nullopt;
        }
        const auto split = split_blob_message(message, *blobs, error, max_elements);
        if (!split)
            return std::nullopt;
        object = *split;
    } else {
        if (too_many_elements(message, max_elements, error))
            return std::nullopt;
        QJsonParseError parse_error;
        const QJsonDocument doc = QJsonDocument::fromJson(message, &parse_error);
        if (parse_error.error != QJsonParseError::NoError || !doc.isObject()) {
            if (error)
                *error = QStringLiteral("The message is not a JSON object");
            return std::nullopt;
        }
        object = doc.object();
    }
    // Checked for both forms, before any decoder looks at the type. A missing or non-integer
    // version reads as -1.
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

// A message without byte values stays plain JSON.
QByteArray to_message(QJsonObject object, const QList<QByteArray> &blobs)
{
    // The object is taken by value because the sizes are added to it below; they are left out when
    // there are no byte values.
    if (blobs.isEmpty())
        return to_bytes(object);
    QJsonArray sizes;
    qint64 data_bytes = 0;
    for (const QByteArray &blob : blobs) {
        sizes.append(qint64(blob.size()));
        data_bytes += blob.size();
    }
    // The sizes must be in the object before it is serialised, because the length prefix covers
    // the finished JSON part. They stand in the order of the data behind it, which is also the
    // order of the `$blob` indexes.
    object.insert(KEY_BLOBS, sizes);
    const QByteArray header = to_bytes(object);
    QByteArray message;
    message.reserve(BLOB_PREFIX_BYTES + header.size() + data_bytes);
    message.append(BLOB_MAGIC, sizeof BLOB_MAGIC);
    char length[4];
    qToBigEndian<quint32>(quint32(header.size()), length);
    message.append(length, sizeof length);
    message.append(header);
    for (const QByteArray &blob : blobs)
        message.append(blob);
    return message;
}

// Every encoder starts here, which gives each message the version and type that the decoders test
// first.
QJsonObject envelope(const QString &type)
{
    return QJsonObject{{KEY_VERSION, NODE_WIRE_VERSION}, {KEY_TYPE, type}};
}

}  // namespace

QByteArray NodeWire::encode_hello(const QByteArray &token)
{
    QJsonObject object = envelope(HELLO);
    // Latin-1 maps each byte to one character and back, so decode_hello returns the same bytes,
    // including those above 127.
    object.insert(KEY_TOKEN, QString::fromLatin1(token));
    return to_bytes(object);
}

std::optional<QByteArray> NodeWire::decode_hello(const QByteArray &message)
{
    // The reason for a refusal is dropped: the caller only learns that this is no hello. A token
    // that is not a text is refused too, while an empty one is passed on for the caller to judge.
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
    // False for a welcome of another wire version as well, since parse_object refuses it.
    const auto object = parse_object(message, nullptr);
    return object && object->value(KEY_TYPE).toString() == WELCOME;
}

QByteArray NodeWire::encode_request(qint64 id, const QString &worker_id, const NodeRequest &request)
{
    QJsonObject object = envelope(REQUEST);
    object.insert(KEY_ID, id);
    object.insert(KEY_WORKER, worker_id);
    object.insert(KEY_KIND, request.kind);
    QList<QByteArray> data;
    Blobs blobs{.out = &data};
    // Fills `data` as a side effect, so it has to run before to_message takes the list.
    object.insert(KEY_FIELDS, to_json_with(request.fields, &blobs));
    return to_message(object, data);
}

std::optional<NodeWire::WireRequest> NodeWire::decode_request(const QByteArray &message, QString *error)
{
    QList<QByteArray> data;
    // The only decoder that sets a limit on values; responses, hello and welcome are parsed
    // without one.
    const auto object = parse_object(message, error, &data, MAX_REQUEST_ELEMENTS);
    if (!object)
        return std::nullopt;
    // A number is required for the id and a non-empty text for the kind. The worker id is not
    // required: if missing or not a text it becomes an empty string.
    if (object->value(KEY_TYPE).toString() != REQUEST || !object->value(KEY_ID).isDouble()
        || !object->value(KEY_KIND).isString() || object->value(KEY_KIND).toString().isEmpty()) {
        if (error)
            *error = QStringLiteral("The message is not a request with an id and a kind");
        return std::nullopt;
    }
    const QJsonValue fields = object->value(KEY_FIELDS);
    // Missing or null fields are accepted and become an empty map through toMap below.
    if (!fields.isObject() && !fields.isUndefined() && !fields.isNull()) {
        if (error)
            *error = QStringLiteral("The request's fields are not an object");
        return std::nullopt;
    }
    WireRequest wire;
    wire.id = object->value(KEY_ID).toInteger();
    wire.worker_id = object->value(KEY_WORKER).toString();
    wire.request.kind = object->value(KEY_KIND).toString();
    Blobs blobs{.in = &data};
    wire.request.fields = from_json_with(fields, &blobs).toMap();
    // Tested after the whole tree is converted, because a bad reference only leaves an invalid
    // value in its place and the conversion goes on.
    if (blobs.bad) {
        if (error)
            *error = QStringLiteral("The request names data it does not hold");
        return std::nullopt;
    }
    return wire;
}

QByteArray NodeWire::encode_response(qint64 id, const NodeResponse &response)
{
    QJsonObject object = envelope(RESPONSE);
    object.insert(KEY_ID, id);
    object.insert(KEY_RESULT, op_result_to_json(response.op_result));
    QList<QByteArray> data;
    Blobs blobs{.out = &data};
    object.insert(KEY_FIELDS, to_json_with(response.fields, &blobs));
    // Uses the same Blobs as the fields, so the frame's index follows theirs: after two byte
    // values in the fields it is 2. Without a frame the member is left out.
    if (response.df)
        object.insert(KEY_DF, to_json_with(FrameCodec::encode(*response.df), &blobs));
    return to_message(object, data);
}

NodeResponse NodeWire::decode_response(const QByteArray &message, qint64 *id)
{
    *id = 0;
    QString error;
    QList<QByteArray> data;
    const auto object = parse_object(message, &error, &data);
    // Captures `error` by reference, so the failure carries whatever reason is set when it is
    // called: the one from parse_object or the one about missing data below. It is empty when only
    // the type or the result is wrong.
    const auto malformed = [&error] {
        return NodeResponse{.op_result = connection_error(QStringLiteral("The node's worker sent a malformed reply"), error)};
    };
    if (!object || object->value(KEY_TYPE).toString() != RESPONSE || !object->value(KEY_RESULT).isObject())
        return malformed();
    NodeResponse response;
    response.op_result = op_result_from_json(object->value(KEY_RESULT).toObject());
    Blobs blobs{.in = &data};
    response.fields = from_json_with(object->value(KEY_FIELDS), &blobs).toMap();
    const QJsonValue df = object->value(KEY_DF);
    // Older nodes sent the frame as a base64 text.
    const QVariant df_bytes = df.isString() ? QVariant(QByteArray::fromBase64(df.toString().toLatin1())) : from_json_with(df, &blobs);
    // Comes before the id is set, so a malformed reply leaves it at 0.
    if (blobs.bad) {
        error = QStringLiteral("The reply names data it does not hold");
        return malformed();
    }
    *id = object->value(KEY_ID).toInteger();
    // An absent or null frame gives an invalid variant and leaves `response.df` unset.
    if (df_bytes.typeId() == QMetaType::QByteArray) {
        // Decoding errors become a failed response instead of leaving this function. The id is
        // already set here, so the caller can still match the failure to its request.
        try {
            response.df = FrameCodec::decode(df_bytes.toByteArray());
        } catch (const std::exception &e) {
            return NodeResponse{.op_result = connection_error(QStringLiteral("The node's worker sent damaged data"),
                                                              QString::fromUtf8(e.what()))};
        }
    }
    return response;
}

QJsonValue NodeWire::to_json(const QVariant &value)
{
    return to_json_with(value, nullptr);
}

QVariant NodeWire::from_json(const QJsonValue &value)
{
    return from_json_with(value, nullptr);
}

namespace {

QJsonValue to_json_with(const QVariant &value, Blobs *blobs)
{
    // An invalid variant becomes JSON null and is read back as an invalid variant, which is how an
    // unset field travels.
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
        // Appends first, then writes the position: the first byte value of a message becomes
        // {"$blob": 0}, the next {"$blob": 1}. Without an output list the bytes go into the JSON
        // as base64.
        if (blobs && blobs->out) {
            blobs->out->append(value.toByteArray());
            return QJsonObject{{KEY_BLOB, blobs->out->size() - 1}};
        }
        return QJsonObject{{KEY_BYTES, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        // Dates and times have no marker of their own, so from_json_with returns them as text and
        // the reader has to parse them.
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        // Both list types become a plain array, which is read back as a QVariantList; a reader
        // that wants strings converts it with toStringList.
        QJsonArray array;
        for (const QVariant &item : value.toList())
            array.append(to_json_with(item, blobs));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), to_json_with(it.value(), blobs));
        return object;
    }
    default:
        break;
    }
    // Catches other containers that Qt can view as a list, such as a registered QList of numbers.
    // What is left falls through to its text form.
    if (value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString) {
        QJsonArray array;
        for (const QVariant &item : value.value<QVariantList>())
            array.append(to_json_with(item, blobs));
        return array;
    }
    return value.toString();
}

QVariant from_json_with(const QJsonValue &value, Blobs *blobs)
{
    if (value.isArray()) {
        QVariantList list;
        for (const QJsonValue &item : value.toArray())
            list << from_json_with(item, blobs);
        return list;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // The member count matters: an object with further members beside `$bytes` is an ordinary
        // map.
        if (object.size() == 1 && object.value(KEY_BYTES).isString())
            return QByteArray::fromBase64(object.value(KEY_BYTES).toString().toLatin1());
        // Without an input list, a `$blob` object is kept as an ordinary map.
        if (object.size() == 1 && object.contains(KEY_BLOB) && blobs && blobs->in) {
            const double index = object.value(KEY_BLOB).toDouble(-1);
            // With two byte values, 0 and 1 are good, while 2, 1.5 and a text (read as -1) set
            // `bad`. The range is tested on the double, before the conversion to an integer.
            if (!(index >= 0 && index < double(blobs->in->size())) || index != std::floor(index)) {
                blobs->bad = true;
                return QVariant();
            }
            return blobs->in->at(qsizetype(index));
        }
        QVariantMap map;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            map.insert(it.key(), from_json_with(it.value(), blobs));
        return map;
    }
    if (value.isNull() || value.isUndefined())
        return QVariant();
    return value.toVariant();
}

}  // namespace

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

// Missing members take the defaults of the JSON accessors: false, empty text or an empty list.
// Only the status has a default of its own.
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
    // Codes outside 0 to USER_ERROR become UNKNOWN, so no number from the wire is cast to an
    // enumerator that does not exist. An enumerator added after USER_ERROR needs this bound moved,
    // or it reads back as UNKNOWN.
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
