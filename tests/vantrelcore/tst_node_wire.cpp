// The wire form of node requests and answers: byte values travel beside the JSON in a binary
// frame, whole and in order, and a frame whose parts do not add up is refused.
#include <QtTest>

#include "vantrelcore/cloud/node_wire.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"
#include "vantrelcore/frame/data_frame.h"

#include <QtEndian>

using namespace vantrelcore;

// QTest::addColumn and QFETCH carry the value in a QVariant, so the type has to be declared to
// Qt's meta-type system, outside any namespace and before its first use below.
Q_DECLARE_METATYPE(vantrelcore::NodeRequest)

namespace {

// Bytes of every value, zeros and high bytes included.
QByteArray all_bytes(qsizetype size)
{
    // The buffer starts with undefined content, which is fine only because the loop writes each
    // byte.
    QByteArray bytes(size, Qt::Uninitialized);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is (1792 + 1) & 0xff = 1. Data that was shifted or put together in the wrong order therefore
    // compares unequal.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// The offset 4096 is checked again in requests_keep_their_bytes, so the two must change together.
NodeRequest upload(const QByteArray &data)
{
    return UploadFileChunkRequest{QStringLiteral("up/data.csv"), 4096, data, false, std::nullopt}.to_request();
}

// A binary frame rebuilt with another JSON part, its data kept.
QByteArray with_header(const QByteArray &message, const QByteArray &header)
{
    // A frame is a 4-byte marker, the JSON length as 4 big-endian bytes, the JSON, then the data.
    // With a 30-byte JSON part the data starts at byte 38.
    const quint32 old_size = qFromBigEndian<quint32>(message.constData() + 4);
    QByteArray rebuilt = message.left(4);
    char length[4];
    // The length is written for the new JSON part, so the frame still adds up there and only the
    // content of the JSON is wrong.
    qToBigEndian<quint32>(quint32(header.size()), length);
    rebuilt.append(length, 4);
    return rebuilt + header + message.mid(8 + old_size);
}

// Reads the length at bytes 4 to 7 unchecked, so it needs a well-formed binary frame.
QByteArray header_of(const QByteArray &message)
{
    return message.mid(8, qFromBigEndian<quint32>(message.constData() + 4));
}

}  // namespace

class TestNodeWire : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requests_keep_their_bytes_data()
    {
        QTest::addColumn<NodeRequest>("request");
        QTest::addColumn<bool>("binary");
        QTest::newRow("no bytes: plain JSON") << NodeRequest{QStringLiteral("GetWSStateRequest"), {{QStringLiteral("n"), 3}}} << false;
        QTest::newRow("a chunk of every byte value") << upload(all_bytes(5 * 1024 * 1024 + 3)) << true;
        // An empty byte value still makes the message binary, so it comes back as bytes.
        QTest::newRow("an empty chunk") << upload(QByteArray("")) << true;
        // The explicit size 3 keeps the zero byte; without it the text would end after "a".
        QTest::newRow("several, nested")
            << NodeRequest{QStringLiteral("X"),
                           {{QStringLiteral("list"), QVariantList{QByteArray("a\0b", 3), QStringLiteral("text"), QByteArray("")}},
                            {QStringLiteral("map"), QVariantMap{{QStringLiteral("inner"), all_bytes(1000)}}}}}
            << true;
    }
    void requests_keep_their_bytes()
    {
        QFETCH(NodeRequest, request);
        QFETCH(bool, binary);
        const QByteArray message = NodeWire::encode_request(42, QStringLiteral("w1"), request);
        // The first byte tells the two forms apart: plain JSON opens with a brace, a binary frame
        // does not.
        QCOMPARE(message.startsWith('{'), !binary);
        QString error;
        const auto decoded = NodeWire::decode_request(message, &error);
        QVERIFY2(decoded, qPrintable(error));
        QCOMPARE(decoded->id, qint64(42));
        QCOMPARE(decoded->worker_id, QStringLiteral("w1"));
        QCOMPARE(decoded->request.kind, request.kind);
        QCOMPARE(decoded->request.fields, request.fields);
        if (request.kind == UploadFileChunkRequest::KIND) {
            const auto chunk = UploadFileChunkRequest::from_request(decoded->request);
            QCOMPARE(chunk.data, request.fields.value(QStringLiteral("data")).toByteArray());
            QCOMPARE(chunk.offset, qint64(4096));
            QVERIFY(!chunk.last);
        }
    }

    void answers_keep_their_bytes_and_frame()
    {
        const QByteArray data = all_bytes(3 * 1024 * 1024);
        NodeResponse response{.op_result = OPResult::ok(), .fields = {{QStringLiteral("data"), data}, {QStringLiteral("eof"), true}}};
        response.df = DataFrame::make({QStringLiteral("name")}, {Column::from_qstrings({QStringLiteral("a"), QStringLiteral("é\n")})});
        const QByteArray message = NodeWire::encode_response(9, response);
        QVERIFY(!message.startsWith('{'));
        qint64 id = 0;
        const NodeResponse decoded = NodeWire::decode_response(message, &id);
        QVERIFY2(decoded.op_result.success, qPrintable(decoded.op_result.full_text()));
        QCOMPARE(id, qint64(9));
        QCOMPARE(decoded.value(QStringLiteral("data")).toByteArray(), data);
        QVERIFY(decoded.value(QStringLiteral("eof")).toBool());
        QVERIFY(decoded.df);
        QCOMPARE(decoded.df->cell(1, QStringLiteral("name")).toString(), QStringLiteral("é\n"));
    }

    // Frames cut short, longer than they say, or naming data they lack: refused as a request,
    // and as an answer a connection failure with no id.
    void damaged_frames_are_refused_data()
    {
        QTest::addColumn<QByteArray>("message");
        // The rows below edit the JSON by exact text. If the encoder spelled it differently,
        // replace() would change nothing, the frame would decode, and the row would fail.
        const QByteArray good = NodeWire::encode_request(5, {}, upload(all_bytes(70000)));
        const QByteArray header = header_of(good);
        QTest::newRow("the last byte missing") << good.chopped(1);
        // 8 bytes of marker and length, then only 12 bytes of JSON.
        QTest::newRow("cut inside the JSON part") << good.left(20);
        QTest::newRow("only the marker") << good.left(4);
        QTest::newRow("a byte too many") << good + 'x';
        QTest::newRow("a JSON part longer than the frame") << with_header(good, header).replace(4, 4, QByteArray("\x7f\xff\xff\xff", 4));
        // 1099511627776 is 2^40, which would turn into 0 if it were cut to 32 bits.
        QTest::newRow("a length beyond the data")
            << with_header(good, QByteArray(header).replace("\"blobs\":[70000]", "\"blobs\":[1099511627776]"));
        // -1 + 70001 is still 70000, so checking the sum alone would let this through; the same
        // holds for 0.5 + 69999.5 in the next row.
        QTest::newRow("a negative length") << with_header(good, QByteArray(header).replace("\"blobs\":[70000]", "\"blobs\":[-1,70001]"));
        QTest::newRow("a fractional length") << with_header(good, QByteArray(header).replace("\"blobs\":[70000]", "\"blobs\":[0.5,69999.5]"));
        QTest::newRow("no list of lengths") << with_header(good, QByteArray(header).replace("\"blobs\"", "\"other\""));
        // The frame holds one value, number 0, so number 1 points past the list.
        QTest::newRow("a value it does not hold") << with_header(good, QByteArray(header).replace("{\"$blob\":0}", "{\"$blob\":1}"));
    }
    void damaged_frames_are_refused()
    {
        QFETCH(QByteArray, message);
        QString error;
        QVERIFY(!NodeWire::decode_request(message, &error));
        QVERIFY(!error.isEmpty());
        // Starts at -1 so that the 0 expected below must have been written by decode_response.
        qint64 id = -1;
        const NodeResponse answer = NodeWire::decode_response(message, &id);
        QVERIFY(is_webs_error(answer.op_result));
        QCOMPARE(id, qint64(0));
    }

    // The token travels as plain JSON only: a binary frame is no hello.
    void a_binary_frame_is_no_hello()
    {
        // The plain hello has to decode, or the refusals below would prove nothing.
        QVERIFY(NodeWire::decode_hello(NodeWire::encode_hello("token")));
        QByteArray framed = NodeWire::encode_request(1, {}, upload("x"));
        QVERIFY(!NodeWire::decode_hello(framed));
        QVERIFY(!NodeWire::is_welcome(framed));
    }
};

QTEST_GUILESS_MAIN(TestNodeWire)
#include "tst_node_wire.moc"
