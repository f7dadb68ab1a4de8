#pragma once
// The wire form of node requests and answers between the application and a node's worker:
// one JSON document per web-socket message, versioned (NODE_WIRE_VERSION). A message with byte
// values (file chunks, data frames in their compact binary form) is a binary frame of its own
// form instead: a JSON part, then the bytes as they are (see node_wire.cpp); a byte value inside
// plain JSON (to_json) travels as {"$bytes": base64}. Pure functions; any thread.

#include "vantrelcore/cloud/node_request.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>

namespace vantrelcore {

class NodeWire {
public:
    // Message types.
    static inline const QString HELLO = QStringLiteral("hello");
    static inline const QString WELCOME = QStringLiteral("welcome");
    static inline const QString REQUEST = QStringLiteral("request");
    static inline const QString RESPONSE = QStringLiteral("response");
    // Node-level kinds that are not addressed to a worksheet's worker.
    static inline const QString CREATE_WORKER = QStringLiteral("CreateWorker");
    static inline const QString KILL_WORKERS = QStringLiteral("KillWorkers");
    // The largest message either side accepts.
    static constexpr qint64 MAX_MESSAGE_BYTES = 512LL * 1024 * 1024;
    // The most values (array items, object members, byte values) a request may hold: a node
    // refuses more before building any of them, since each costs many times its bytes.
    static constexpr qint64 MAX_REQUEST_ELEMENTS = 1024 * 1024;
    // The frame size both sides send with: a file chunk goes in one frame, which the receiver
    // takes as its message without gathering (and copying) pieces of it.
    static constexpr qint64 FRAME_BYTES = 16LL * 1024 * 1024;

    struct WireRequest {
        qint64 id = 0;
        QString worker_id;
        NodeRequest request;
    };

    // The first message of a connection: the worker's token.
    static QByteArray encode_hello(const QByteArray &token);
    // The token of a hello message; none when the message is not one.
    static std::optional<QByteArray> decode_hello(const QByteArray &message);
    static QByteArray encode_welcome();
    static bool is_welcome(const QByteArray &message);

    static QByteArray encode_request(qint64 id, const QString &worker_id, const NodeRequest &request);
    // The request of a message; none (with the reason in *error) when it is malformed, of
    // another version, not a request or holds more than MAX_REQUEST_ELEMENTS values.
    static std::optional<WireRequest> decode_request(const QByteArray &message, QString *error = nullptr);

    static QByteArray encode_response(qint64 id, const NodeResponse &response);
    // The answer of a message and its id; a malformed message becomes a CONNECTION failure
    // (id 0), so that is_webs_error recognises it.
    static NodeResponse decode_response(const QByteArray &message, qint64 *id);

    static QJsonValue to_json(const QVariant &value);
    static QVariant from_json(const QJsonValue &value);
    static QJsonObject op_result_to_json(const OPResult &op_result);
    static OPResult op_result_from_json(const QJsonObject &object);
    // A failure of the connection to a worker.
    static OPResult connection_error(const QString &msg, const QString &details = {});
};

}  // namespace vantrelcore
