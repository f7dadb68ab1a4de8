// Seeded random damage to the binary frame form that worksheet files of the first format hold
// (a crafted file reaches the decoder with a valid archive around it): every damaged form gives
// a frame or the decoder's own error, never a crash, an overrun or another exception.
#include <QtTest>
#include <random>

#include "step_test_util.h"
#include "vantrelcore/worksheet/frame_codec.h"

using namespace vantrelcore;
using steptest::NA;
using steptest::col;
using steptest::frame;

namespace {

DataFramePtr sample()
{
    const QDateTime t1(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
    return frame({
        {QStringLiteral("i64"), col({1, NA, -3})},
        {QStringLiteral("i8"), col({1, 2, NA}, DType::INT8)},
        {QStringLiteral("f64"), col({1.5, NA, -0.25})},
        {QStringLiteral("b"), col({true, NA, false})},
        {QStringLiteral("text"), col({QStringLiteral("a, \"b\""), NA, QStringLiteral("ünï\ncode")})},
        {QStringLiteral("dt"), col({t1, NA, t1.addDays(1)})},
        {QStringLiteral("cat"), Column::from_category({0, -1, 1}, col({QStringLiteral("x"), QStringLiteral("y")}))},
    });
}

// One random change: a byte set, a run of bytes set to 0x00 or 0xff (lengths and counts made
// huge or zero), the form cut short, or a stretch repeated.
QByteArray damaged(QByteArray bytes, std::mt19937_64 &rng)
{
    std::uniform_int_distribution<int> kind(0, 4);
    if (bytes.isEmpty())
        return bytes;
    const auto at = [&](qsizetype size) { return qsizetype(rng() % quint64(std::max<qsizetype>(size, 1))); };
    switch (kind(rng)) {
    case 0:
        bytes[at(bytes.size())] = char(rng());
        break;
    case 1:
    case 2: {
        const qsizetype from = at(bytes.size());
        const qsizetype length = std::min<qsizetype>(1 + qsizetype(rng() % 8), bytes.size() - from);
        bytes.replace(from, length, QByteArray(length, kind(rng) % 2 ? '\xff' : '\0'));
        break;
    }
    case 3:
        bytes.truncate(at(bytes.size()));
        break;
    default: {
        const qsizetype from = at(bytes.size());
        const qsizetype length = std::min<qsizetype>(1 + qsizetype(rng() % 32), bytes.size() - from);
        bytes.insert(from, bytes.mid(from, length));
        break;
    }
    }
    return bytes;
}

}  // namespace

class TestFrameCodecFuzz : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void damaged_forms_are_refused_or_read()
    {
        const QByteArray good = FrameCodec::encode(*sample());
        QVERIFY(FrameCodec::decode(good)->equals(*sample()));
        std::mt19937_64 rng(20261218);
        int refused = 0;
        for (int i = 0; i < 4000; ++i) {
            QByteArray bytes = good;
            for (int changes = 1 + int(rng() % 3); changes > 0; --changes)
                bytes = damaged(bytes, rng);
            try {
                const DataFramePtr df = FrameCodec::decode(bytes);
                // What is read is a whole frame: every column as long as the frame.
                for (int c = 0; c < int(df->column_count()); ++c)
                    QCOMPARE(df->column(c)->size(), df->row_count());
            } catch (const VTLError &) {
                ++refused;
            }
        }
        // Most damage is seen; the rest changed only values.
        QVERIFY2(refused > 1000, qPrintable(QString::number(refused)));
    }
};

QTEST_GUILESS_MAIN(TestFrameCodecFuzz)
#include "tst_frame_codec_fuzz.moc"
