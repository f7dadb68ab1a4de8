// The worksheet file: the binary frame forms of every column type, the document, files of
// the first format, and the answers to damaged, foreign, newer, oversized and expanding files.

#include "step_test_util.h"
#include "support/zip_entries.h"

#include "vantrelcore/worksheet/frame_codec.h"
#include "vantrelcore/worksheet/worksheet_file.h"
#include "vantrelcore/worksheet/zip_out.h"

#include <QDataStream>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <limits>

#include <zip.h>
#include <zstd.h>

using namespace vantrelcore;
using steptest::NA;
using steptest::col;
using steptest::frame;

namespace {

// Checks that worksheet data survives saving and reopening, and that files which cannot be read
// are refused with a VTLError. The helpers build frames (every_type, table, encoding_edges), take
// archives and their bytes apart or put them together again, and compare columns bit by bit. A
// typical test writes a WorksheetFileContent into a temporary folder, perhaps alters the file,
// then reads it back and compares, or looks at the error's message. Data limits, the codec's chunk
// size and the zip64 threshold are set through static calls and outlast a test, so a test that
// changes them holds a scope guard that puts them back.
DataFramePtr every_type()
{
    const QDateTime t1(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
    return frame({
        {QStringLiteral("i64"), col({1, NA, -3})},
        {QStringLiteral("i8"), col({1, 2, NA}, DType::INT8)},
        {QStringLiteral("u64"), Column::from_uint64({1, 18446744073709551615ull, 0}, {1, 1, 0})},
        {QStringLiteral("f64"), col({1.5, NA, -0.25})},
        {QStringLiteral("f32"), col({1.5, 2.0, NA}, DType::FLOAT32)},
        {QStringLiteral("b"), col({true, NA, false})},
        {QStringLiteral("text"), col({QStringLiteral("a, \"b\""), NA, QStringLiteral("ünï\ncode")})},
        {QStringLiteral("dt"), col({t1, NA, t1.addDays(1)})},
        {QStringLiteral("cat"), Column::from_category({0, -1, 1}, col({QStringLiteral("x"), QStringLiteral("y")}))},
    });
}

// Saved data of one int64 column whose validity array declares `declared` entries and
// holds none of them.
QByteArray declaring_array(quint64 declared)
{
    // Follows by hand the byte layout that FrameCodec::decode reads, so a change of that layout
    // has to be made here too. Otherwise decode would fail on some earlier field and never reach
    // the declared length.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version fixes how the QString fields are laid out, so the bytes stay the same
    // whichever Qt 6 builds the test.
    out.setVersion(QDataStream::Qt_6_0);
    out.setByteOrder(QDataStream::LittleEndian);
    // Goes out through writeRawData, which passes by the stream's byte order: the two bytes land
    // as this machine keeps them, 02 01 on a little-endian one.
    const quint16 order_marker = 0x0102;
    out << quint32(0x56544c46) << quint32(1);
    out.writeRawData(reinterpret_cast<const char *>(&order_marker), 2);
    out << qint32(1) << qint64(0) << QStringLiteral("a") << dtype_name(DType::INT64) << qint64(0) << declared;
    return bytes;
}

// Builds an archive from name and content pairs, in the order given, which lets tests choose which
// member comes first. The members are deflated by libzip's default unless `stored` is set. The
// QVERIFY and QCOMPARE lines return from this helper only: the test is marked as failed, but its
// caller runs on.
void write_zip(const QString &path, const QList<QPair<QString, QByteArray>> &members, bool stored = false)
{
    int err = 0;
    // ZIP_TRUNCATE drops whatever archive was at the path. Callers that reuse members of that same
    // file pass them as arguments, so they are read into memory before this line runs.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    QVERIFY(z);
    for (const auto &m : members) {
        // The source only points at the caller's bytes (the last argument, 0, leaves ownership
        // with the caller), so `members` must live until zip_close has written them.
        zip_source_t *src = zip_source_buffer(z, m.second.constData(), zip_uint64_t(m.second.size()), 0);
        const zip_int64_t index = zip_file_add(z, m.first.toUtf8().constData(), src, ZIP_FL_OVERWRITE);
        QVERIFY(index >= 0);
        if (stored)
            QCOMPARE(zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0), 0);
    }
    // libzip does its compressing and writing here, so a failure to create the file shows up at
    // this call and not at the adds above.
    QCOMPARE(zip_close(z), 0);
}

QByteArray read_member(const QString &path, const QString &name)
{
    return testsupport::read_entry(path, name.toUtf8().constData());
}

// Gives an empty array when the file cannot be opened. field() then reads zeros from it, so such a
// failure shows as a wrong value in the caller's comparison.
QByteArray read_all(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file. A failed check leaves this helper only, as in write_zip, and the caller
// goes on with what is on disk.
void write_all(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Reads a T from any byte position. memcpy is used because the places in a file need not be
// aligned for T. A place outside the bytes gives T's zero value instead of reading past the end:
// with 27 bytes, a quint16 at 26 gives 0. The bytes are taken in the machine's order, which
// matches the little-endian zip fields on little-endian machines only.
template <class T>
T field(const QByteArray &bytes, qsizetype at)
{
    T v{};
    if (at >= 0 && at + qsizetype(sizeof v) <= bytes.size())
        std::memcpy(&v, bytes.constData() + at, sizeof v);
    return v;
}

// Where the saved data starts in a file written here: right after the archive's first
// local header (30 bytes, the member's name, its extra field).
qsizetype data_start(const QByteArray &file)
{
    // In a zip local header the name's length stands at byte 26 and the extra field's at byte 28.
    // A name of 10 bytes and an extra field of 20 would put the data at 60. This holds for the
    // first member only, so it suits files in which the data member comes first, not those
    // write_zip makes with the document in front.
    return 30 + field<quint16>(file, 26) + field<quint16>(file, 28);
}

// Frames for the round trips, by name.
DataFramePtr table(const QString &which)
{
    // The names are matched one after the other, and any name not matched falls through to the
    // large frame at the end. A misspelt name in a test row therefore gives that frame, not an
    // error.
    if (which == QLatin1String("every type"))
        return every_type();
    // Rows 1 and 2 of three, so the arrays, text offsets among them, begin in the middle of the
    // original ones.
    if (which == QLatin1String("a slice"))
        return every_type()->slice(1, 2);
    if (which == QLatin1String("no rows"))
        return every_type()->head(0);
    if (which == QLatin1String("no columns"))
        return DataFrame::empty();
    if (which == QLatin1String("picked rows")) {
        const DataFramePtr df = every_type();
        std::vector<ColumnPtr> cols;
        for (int i = 0; i < df->column_count(); ++i)
            cols.push_back(df->column(i));
        // Row 2 comes twice and out of order, and -1 names no row of the source, so the result is
        // no contiguous part of every_type().
        const std::vector<int64_t> rows{2, 0, -1, 2};
        return DataFrame::make(df->column_names(), Column::take_all(cols, rows));
    }
    // Two rows in 300 columns. Odd columns hold integers with a null in the second row (c1 is 1,
    // null), even ones texts (c4 is "x", "4").
    if (which == QLatin1String("wide")) {
        QStringList names;
        std::vector<ColumnPtr> cols;
        for (int i = 0; i < 300; ++i) {
            names << QStringLiteral("c%1").arg(i);
            cols.push_back(i % 2 ? Column::from_int64({i, -i}, {1, 0}) : Column::from_strings({"x", std::to_string(i)}));
        }
        return DataFrame::make(names, std::move(cols));
    }
    // Larger than one block at the default block size (1 MiB per block).
    const int64_t n = 300000;
    // At 8 bytes a value the integers come to about 2.4 MB, which takes three blocks of 1 MiB.
    std::vector<int64_t> ints(static_cast<size_t>(n));
    std::vector<uint8_t> valid(size_t(n), 1);
    std::vector<std::string> texts(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        ints[size_t(i)] = i * 7919 % 100003;
        texts[size_t(i)] = std::to_string(i * 31);
        // Rows 3, 1003, 2003 and so on are null in both columns, 300 in all. Their numbers and
        // texts stay in the arrays underneath. `valid` is passed on as a copy because both columns
        // need it.
        if (i % 1000 == 3)
            valid[size_t(i)] = 0;
    }
    return DataFrame::make({QStringLiteral("n"), QStringLiteral("t")},
                           {Column::from_int64(std::move(ints), valid), Column::from_strings(texts, valid)})
        ->slice(which == QLatin1String("over a block, sliced") ? 5 : 0, n - 10);
}

// Values each column encoding must bring back bit for bit, `rows` long (0, 1 or more). The
// numbers cycle through the extremes of their type, so that a long table crosses blocks
// with them; the third text is 3 MiB long.
DataFramePtr encoding_edges(int64_t rows)
{
    // Makes a double from its exact bit pattern. Going through a literal or arithmetic could lose
    // a NaN's payload or sign, which are what these values are here to test.
    const auto bits = [](uint64_t b) {
        double d;
        std::memcpy(&d, &b, sizeof d);
        return d;
    };
    // Holds both zeros, a quiet NaN with a payload and a negative signalling NaN, besides the
    // infinities and the smallest and largest magnitudes. An encoding that compares with == or
    // does arithmetic on them would change some of these.
    const std::vector<double> doubles{0.0, -0.0, bits(0x7ff8000000000123ull), bits(0xfff0000000000001ull),
                                      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(), -1.5};
    // Minimum and maximum stand side by side, so the difference between neighbours does not fit in
    // 64 signed bits. A delta layout has to wrap around and come back exactly.
    const std::vector<int64_t> ints{std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 0, -1,
                                    std::numeric_limits<int64_t>::min(), 1, std::numeric_limits<int64_t>::max()};
    const std::vector<uint64_t> uints{0, std::numeric_limits<uint64_t>::max(), uint64_t(1) << 63, 1};
    const std::string long_text = std::string(size_t(3) << 20, 'x') + "\xc3\xbc end";
    const size_t n = size_t(rows);
    // `f`, `f32` and `dec` are separate columns of doubles: extremes, values that are exact as
    // floats, and decimals with exceptions.
    std::vector<double> f(n), f32(n), dec(n);
    std::vector<int64_t> i(n), seq(n), i8(n), dt(n);
    std::vector<uint64_t> u(n);
    std::vector<uint8_t> valid(n), b(n);
    std::vector<std::string> texts(n);
    std::vector<int32_t> codes(n);
    for (int64_t r = 0; r < rows; ++r) {
        const size_t k = size_t(r);
        f[k] = doubles[k % doubles.size()];
        // The division is done in float and then widened, so storing the value as float32 loses
        // nothing. Each third row, beginning with row 0, is -0.0.
        f32[k] = k % 3 ? double(float(r) / 3.0f) : -0.0;
        // Decimals, the NaN of a missing value among them; a third and a NaN with its sign set
        // are none.
        dec[k] = r % 11 == 0 ? std::nan("") : double((r % 2 ? -1 : 1) * (r * 7 % 100000)) / 100.0;
        // One third has no short decimal form, and row 250 puts it among values that do: row 2 is
        // 0.14, row 3 is -0.21. Tables of 300 rows reach this row, but not row 777 below.
        if (r == 250)
            dec[k] = 1.0 / 3.0;
        if (r == 777)
            dec[k] = bits(0xfff8000000000000ull);
        i[k] = ints[k % ints.size()];
        // Rises by 3 in every row, the steady case for deltas, while `i` above jumps between
        // extremes.
        seq[k] = 1000000000000 + r * 3;
        i8[k] = r % 2 ? -128 : 127;
        // Each fifth row is set back from the base time by as much as the others are set forward:
        // row 4 lies 4000000028 ns after it, row 5 lies 5000000035 ns before it. The deltas thus
        // take both signs.
        dt[k] = 1600000000000000000 + r * 1000000007 * (r % 5 ? 1 : -1);
        u[k] = uints[k % uints.size()];
        // Rows 5, 12, 19 and so on are null, but the values written above stay under them, and
        // bit_difference compares those too.
        valid[k] = r % 7 != 5;
        b[k] = r % 3 == 0;
        // Row 2 holds the long text, rows 1, 5, 9 and so on an empty one, and row 3 "t23757".
        // Offsets thus stand still in some places and leap by 3 MiB in another.
        texts[k] = r == 2 ? long_text : r % 4 == 1 ? std::string() : "t" + std::to_string(r * 7919);
        // A code of -1 marks a missing value, in rows 4, 10, 16 and so on. The others point at the
        // three categories made below, one of which is an empty text and one 5000 characters long.
        codes[k] = r % 6 == 4 ? -1 : int32_t(r % 3);
    }
    return DataFrame::make({QStringLiteral("f64"), QStringLiteral("f32"), QStringLiteral("dec"), QStringLiteral("i64"), QStringLiteral("seq"),
                            QStringLiteral("i8"), QStringLiteral("dt"), QStringLiteral("u64"), QStringLiteral("b"),
                            QStringLiteral("text"), QStringLiteral("cat")},
                           {Column::from_double(f, valid), Column::from_double(f32, valid, DType::FLOAT32), Column::from_double(dec),
                            Column::from_int64(i, valid), Column::from_int64(seq), Column::from_int64(i8, valid, DType::INT8),
                            Column::from_datetime_ns(dt, valid), Column::from_uint64(u, valid), Column::from_bool(b, valid),
                            Column::from_strings(texts, valid),
                            Column::from_category(codes, Column::from_strings({"a", "", std::string(5000, 'c')}))});
}

// Where two columns' stored bytes differ (every value, those under nulls too, NaN payloads
// and the sign of zero included); empty when they are the same.
QString bit_difference(const Column &a, const Column &b)
{
    // Sizes are compared first, so memcmp never reads past the shorter array. Empty arrays count
    // as the same without a call, since their data pointer may be null.
    const auto same = [](auto x, auto y) {
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size_bytes()) == 0);
    };
    // Has to come before the rest: the branches below choose the array by a's type only, and the
    // text loop uses a's length for both columns.
    if (a.dtype() != b.dtype() || a.size() != b.size())
        return QStringLiteral("type or length");
    // Codes carry their own nulls as -1, so this returns before validity is looked at. The
    // categories are a column themselves and go through this same function.
    if (a.dtype() == DType::CATEGORY)
        return !same(a.codes(), b.codes()) ? QStringLiteral("codes") : bit_difference(*a.categories(), *b.categories());
    // Checked for all the remaining types, before their values, so a lost null is reported as
    // validity even when the value under it survived.
    if (!same(a.validity(), b.validity()))
        return QStringLiteral("validity");
    if (dtype_uses_int64_storage(a.dtype()))
        return same(a.int64_data(), b.int64_data()) ? QString() : QStringLiteral("integers");
    if (dtype_is_float(a.dtype()))
        return same(a.double_data(), b.double_data()) ? QString() : QStringLiteral("floats");
    if (a.dtype() == DType::BOOL)
        return same(a.bool_data(), b.bool_data()) ? QString() : QStringLiteral("booleans");
    // Texts are compared one by one through their offsets, not as whole arrays. The offsets of a
    // slice may begin beyond 0 while those of the column read back begin elsewhere, and the texts
    // are still the same.
    for (int64_t i = 0; i < a.size(); ++i) {
        const auto text = [i](const Column &c) {
            const auto offs = c.text_offsets();
            return c.text_buffer().substr(size_t(offs[size_t(i)]), size_t(offs[size_t(i) + 1] - offs[size_t(i)]));
        };
        if (text(a) != text(b))
            return QStringLiteral("text %1").arg(i);
    }
    return QString();
}

// Stops at the first column that differs and names it, for example "dec: floats". Equal name lists
// also mean equal column counts, so the loop can index both frames by a's count.
QString bit_difference(const DataFrame &a, const DataFrame &b)
{
    if (a.column_names() != b.column_names())
        return QStringLiteral("names");
    for (int i = 0; i < a.column_count(); ++i) {
        const QString why = bit_difference(*a.column(i), *b.column(i));
        if (!why.isEmpty())
            return a.column_name(i) + QStringLiteral(": ") + why;
    }
    return QString();
}

// Brings the data limits back to their defaults when a test ends, passed or not.
auto reset_limits_at_end()
{
    // The caller must keep the returned guard in a named variable. A guard that is dropped at once
    // would reset the limits immediately, before the test has used them.
    return qScopeGuard([] { WorksheetFile::set_data_limits(FrameStoreLimits()); });
}

}  // namespace

// Each private slot is a test that Qt Test runs by itself, and a slot named X_data fills the table
// of rows with which X is run. QFETCH takes the values by column name and type, so the two slots
// of a pair must agree on both.
class TestWsFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codec_round_trip_data()
    {
        // `which` chooses how the test cuts every_type(): 0 leaves it whole, 1 slices it, 2 keeps
        // no rows and 3 takes a frame without columns.
        QTest::addColumn<int>("which");
        QTest::addColumn<qint64>("chunk");
        // Pieces of 1 GiB are far larger than these arrays, so each is handled in one go. At 3
        // bytes the 24 bytes of the int64 values take eight pieces, and most cuts fall inside a
        // value.
        QTest::newRow("every type") << 0 << qint64(1 << 30);
        QTest::newRow("a slice of it") << 1 << qint64(1 << 30);
        QTest::newRow("no rows") << 2 << qint64(1 << 30);
        QTest::newRow("no columns") << 3 << qint64(1 << 30);
        // Arrays are written and read in pieces (as those over 2 GiB are).
        QTest::newRow("every type, in pieces of 3 bytes") << 0 << qint64(3);
    }

    void codec_round_trip()
    {
        QFETCH(int, which);
        QFETCH(qint64, chunk);
        FrameCodec::set_chunk_bytes(chunk);
        // The chunk size is shared by all users of FrameCodec. The guard puts 1 GiB back even when
        // a check below returns early, or later tests would run with tiny pieces.
        const auto reset = qScopeGuard([] { FrameCodec::set_chunk_bytes(qint64(1) << 30); });
        DataFramePtr df = every_type();
        if (which == 1)
            df = df->slice(1, 2);
        else if (which == 2)
            df = df->head(0);
        else if (which == 3)
            df = DataFrame::empty();
        const DataFramePtr back = FrameCodec::decode(FrameCodec::encode(*df));
        QVERIFY(back->equals(*df));
        // Types are compared by name as well, so an int8 column that came back as int64 with the
        // same numbers is caught whatever equals() makes of it.
        QCOMPARE(back->type_names(), df->type_names());
    }

    void codec_refuses_damage_data()
    {
        // Zero and above is the number of bytes kept. The negative values are marks that the test
        // resolves once it knows the encoded length: -2 keeps half, -1 drops the last byte.
        QTest::addColumn<int>("cut");
        QTest::newRow("empty") << 0;
        // In the layout of declaring_array the two leading numbers and the order marker take 10
        // bytes, so 12 bytes end in the middle of the field that follows.
        QTest::newRow("header only") << 12;
        QTest::newRow("half") << -2;
        QTest::newRow("one byte short") << -1;
    }

    void codec_refuses_damage()
    {
        QFETCH(int, cut);
        QByteArray bytes = FrameCodec::encode(*every_type());
        bytes = cut == -2 ? bytes.left(bytes.size() / 2) : cut == -1 ? bytes.left(bytes.size() - 1) : bytes.left(cut);
        QVERIFY_THROWS_EXCEPTION(VTLError, FrameCodec::decode(bytes));
    }

    // A declared length is checked against the bytes present before anything is allocated.
    void codec_refuses_lengths_beyond_the_bytes_data()
    {
        // No byte follows the declared length, so even the row with 1 asks for more than is there.
        // That row would pass through any allocation unnoticed, the larger ones would not: 1 << 39
        // entries are 512 GiB even at one byte each.
        QTest::addColumn<quint64>("declared");
        QTest::newRow("4 GB") << (quint64(1) << 32);
        QTest::newRow("beyond memory") << (quint64(1) << 39);
        QTest::newRow("one more than present") << quint64(1);
    }
    void codec_refuses_lengths_beyond_the_bytes()
    {
        QFETCH(quint64, declared);
        try {
            FrameCodec::decode(declaring_array(declared));
            QFAIL("damaged data was read");
        } catch (const VTLError &e) {
            // Refused by the check, not by a failed allocation.
            QCOMPARE(e.message(), QStringLiteral("The saved data is damaged"));
        }
    }

    // A tiny archive whose document unpacks to far more than a document ever holds.
    void document_bomb_refused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bomb") + CoreDef::APP_FILE_TYPE);
        // The spaces stand between the last value and the closing brace, so the document is still
        // valid JSON. Only its size can be the reason for refusing it.
        const QByteArray doc = "{\"format\": \"" + WorksheetFile::FORMAT_NAME.toUtf8() + "\", \"format_version\": 1"
            + QByteArray(80 << 20, ' ') + "}";
        write_zip(path, {{WorksheetFile::DOC_ENTRY, doc}});
        // Makes sure the premise holds: deflate shrinks the run of spaces about a thousandfold, so
        // 80 MiB end up well below 1 MiB.
        QVERIFY(QFileInfo(path).size() < (1 << 20));
        try {
            WorksheetFile::read(path);
            QFAIL("the document was read");
        } catch (const VTLError &e) {
            // The size in the message shows that the refusal came from the check of the unpacked
            // size, not from a failed parse.
            QVERIFY2(e.message().contains(QStringLiteral("would unpack to 80 MB")), qPrintable(e.message()));
        }
    }

    void document_round_trip()
    {
        QTemporaryDir dir;
        // First saved without frames, to see the document by itself and the format version it
        // gets, then saved again with both frames.
        WorksheetFileContent c;
        c.ws_uuid = QStringLiteral("u-1");
        c.name = QStringLiteral("sales");
        c.source_conn_conf = {{QStringLiteral("conn_type"), QStringLiteral("LOCAL_FILE")}, {QStringLiteral("file_path"), QStringLiteral("/x.csv")}};
        c.sampling_settings.sampling_technique = QStringLiteral("Top");
        c.sampling_settings.sample_size_app = 7;
        c.step_dicts = Step::list_to_dicts({Step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("a")}},
                                                                   {StepParam::ASCENDING_LIST, QVariantList{false}}})});
        ColViewStat v;
        v.col_name = QStringLiteral("a");
        v.is_hidden = true;
        v.width = 321;
        c.col_view_stat_list << v;
        // The time includes 6 milliseconds, so a format that keeps whole seconds only would fail
        // the comparison of the log below.
        c.activity_log_list << ActivityLog{ActivityLog::TYPE_COMMENT, QStringLiteral("note"), QStringLiteral("ann"),
                                           QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC)};
        const QString path = dir.filePath(QStringLiteral("doc") + CoreDef::APP_FILE_TYPE);
        WorksheetFile::write(path, c);
        WorksheetFileContent back = WorksheetFile::read(path);
        QCOMPARE(back.ws_uuid, c.ws_uuid);
        QCOMPARE(back.name, c.name);
        QCOMPARE(back.source_conn_conf, c.source_conn_conf);
        QCOMPARE(back.sampling_settings, c.sampling_settings);
        // Compared as parsed steps, not as raw dicts: the document is JSON, from which a
        // QStringList comes back as a list of variants. What counts is that both give the same
        // steps.
        QCOMPARE(Step::list_from_dicts(back.step_dicts), Step::list_from_dicts(c.step_dicts));
        QCOMPARE(back.col_view_stat_list.size(), 1);
        QCOMPARE(back.col_view_stat_list[0].width, 321);
        QVERIFY(back.col_view_stat_list[0].is_hidden);
        QCOMPARE(back.activity_log_list, c.activity_log_list);
        QVERIFY(!back.df);
        // Without data the file is one of the first format, which older versions open.
        const QJsonObject doc = QJsonDocument::fromJson(read_member(path, WorksheetFile::DOC_ENTRY)).object();
        QCOMPARE(doc.value(QStringLiteral("format_version")).toInt(), 1);

        // Written over the same path, so this also replaces a file without data by one with data.
        // The frames have three rows and one row, which would reveal them being swapped.
        c.df = every_type();
        c.original_df = every_type()->head(1);
        WorksheetFile::write(path, c);
        back = WorksheetFile::read(path);
        QVERIFY(back.df->equals(*c.df));
        QVERIFY(back.original_df->equals(*c.original_df));
    }

    void file_round_trip_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("original");
        // Block size and zip64 threshold change how the file is laid out and must not change what
        // is read back.
        QTest::addColumn<quint64>("block_bytes");
        QTest::addColumn<quint64>("zip64_from");  // 0: at 4 GiB, as normally
        const quint64 normal = FrameStoreLimits().block_bytes;
        QTest::newRow("every type") << "every type" << "a slice" << normal << quint64(0);
        QTest::newRow("no rows") << "no rows" << "every type" << normal << quint64(0);
        QTest::newRow("no columns") << "no columns" << "no columns" << normal << quint64(0);
        QTest::newRow("picked rows") << "picked rows" << "every type" << normal << quint64(0);
        QTest::newRow("wide") << "wide" << "wide" << normal << quint64(0);
        QTest::newRow("over a block") << "over a block" << "no rows" << normal << quint64(0);
        QTest::newRow("over a block, sliced") << "over a block, sliced" << "over a block" << normal << quint64(0);
        // Every array in many pieces, text offsets of a slice among them.
        QTest::newRow("blocks of 64 bytes") << "every type" << "a slice" << quint64(64) << quint64(0);
        // A block of 8 bytes holds a single int64 or double, the smallest size at which such a
        // value still fits whole.
        QTest::newRow("blocks of 8 bytes") << "a slice" << "picked rows" << quint64(8) << quint64(0);
        QTest::newRow("sliced, blocks of 4 KiB") << "over a block, sliced" << "no columns" << quint64(4096) << quint64(0);
        // The records of archives past 4 GiB: sizes and places in 64 bits.
        QTest::newRow("zip64 sizes") << "over a block" << "every type" << normal << quint64(1000);
        QTest::newRow("zip64 places too") << "every type" << "wide" << normal << quint64(1);
    }

    void file_round_trip()
    {
        QFETCH(QString, current);
        QFETCH(QString, original);
        QFETCH(quint64, block_bytes);
        QFETCH(quint64, zip64_from);
        const auto reset = reset_limits_at_end();
        // The fields not named keep their defaults. The guard above was made first, so the limits
        // return to normal however the test ends.
        WorksheetFile::set_data_limits({.block_bytes = block_bytes});
        if (zip64_from)
            ZipOut::set_zip64_from(zip64_from);
        // Stands outside the condition above: putting the normal threshold back does no harm when
        // it was never changed. The value is the largest that a 32-bit zip field can hold.
        const auto normal_zip = qScopeGuard([] { ZipOut::set_zip64_from(0xffffffffu); });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t") + CoreDef::APP_FILE_TYPE);
        WorksheetFileContent c;
        c.name = QStringLiteral("round trip");
        c.df = table(current);
        c.original_df = table(original);
        WorksheetFile::write(path, c);
        // Version 4.5 of the format is needed exactly when zip64 records are there.
        QCOMPARE(field<quint16>(read_all(path), 4), quint16(zip64_from ? 45 : 20));
        const WorksheetFileContent back = WorksheetFile::read(path);
        QCOMPARE(back.name, c.name);
        QVERIFY(back.df && back.original_df);
        // The two frames are checked separately, and in most rows they are different tables, so
        // one taken for the other would show.
        QVERIFY(back.df->equals(*c.df));
        QCOMPARE(back.df->type_names(), c.df->type_names());
        QVERIFY(back.original_df->equals(*c.original_df));
        QCOMPARE(back.original_df->type_names(), c.original_df->type_names());
    }

    // A column both frames hold is stored once and comes back shared; each frame keeps its own.
    void shared_columns_stored_once()
    {
        QTemporaryDir dir;
        const QString shared_path = dir.filePath(QStringLiteral("shared") + CoreDef::APP_FILE_TYPE);
        const QString apart_path = dir.filePath(QStringLiteral("apart") + CoreDef::APP_FILE_TYPE);
        const DataFramePtr big = table(QStringLiteral("over a block"));
        WorksheetFileContent c;
        c.original_df = big;
        // Takes the very column object of `big`, under the same name but in another position, next
        // to a column that only this frame has.
        c.df = DataFrame::make({QStringLiteral("t"), QStringLiteral("flag")},
                               {big->column(1), Column::nulls(DType::BOOL, big->row_count())});
        WorksheetFile::write(shared_path, c);
        // Builds the table anew: equal values, but other column objects. The file is expected to
        // grow, since sharing goes by the object and not by comparing contents.
        c.original_df = table(QStringLiteral("over a block"));
        WorksheetFile::write(apart_path, c);
        QVERIFY(QFileInfo(shared_path).size() < QFileInfo(apart_path).size());
        const WorksheetFileContent back = WorksheetFile::read(shared_path);
        QVERIFY(back.df->equals(*c.df));
        QVERIFY(back.original_df->equals(*big));
        // Compares pointers, not values: column 0 of the one frame and column 1 of the other must
        // be the same object after reading, so the values are held in memory once as well.
        QCOMPARE(back.df->column(0).get(), back.original_df->column(1).get());
    }

    // A file saved in the first format (two deflated frames) opens as it did.
    void first_format_still_opens()
    {
        // The fixture is a file kept with the tests and is compared with every_type() below. A
        // change to the values, names or order of columns in every_type() makes this test fail
        // although reading still works.
        const WorksheetFileContent back = WorksheetFile::read(QStringLiteral(VANTREL_TEST_DATA_DIR "/worksheet/format1.vtl"));
        QCOMPARE(back.ws_uuid, QStringLiteral("fixture-1"));
        QCOMPARE(back.name, QStringLiteral("every type"));
        QCOMPARE(back.source_conn_conf.value(QStringLiteral("file_path")).toString(), QStringLiteral("/data/every.csv"));
        QCOMPARE(back.step_dicts.size(), 1);
        QVERIFY(back.df && back.original_df);
        QVERIFY(back.df->equals(*every_type()));
        QCOMPARE(back.df->type_names(), every_type()->type_names());
        QVERIFY(back.original_df->equals(*every_type()->head(2)));
    }

    // Every column is laid out before compression (doubles as decimals where they are, codes
    // shuffled, integers shuffled or as deltas, text offsets as lengths); each comes back bit for bit, with
    // blocks that cut the arrays anywhere a value ends. Data of the first block version (the
    // bytes as they are) still opens bit for bit.
    void laid_out_blocks_round_trip_data()
    {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<qint64>("from");  // the frame saved is a slice from this row
        QTest::addColumn<quint64>("block_bytes");
        QTest::addColumn<quint32>("version");
        const quint64 normal = FrameStoreLimits().block_bytes;
        // Both block versions run through the same rows, and the version is part of the row's name
        // so that a failure tells which one broke.
        for (const quint32 version : {2u, 1u}) {
            const QByteArray v = " (version " + QByteArray::number(version) + ")";
            QTest::newRow("no rows" + v) << qint64(0) << qint64(0) << normal << version;
            QTest::newRow("one row" + v) << qint64(1) << qint64(0) << normal << version;
            QTest::newRow("one row, blocks of 8 bytes" + v) << qint64(1) << qint64(0) << quint64(8) << version;
            // 1000 rows reach both exceptions in the decimals, at 250 and 777. The 300 rows used
            // with tiny blocks reach the first only.
            QTest::newRow("extremes, a long text" + v) << qint64(1000) << qint64(0) << normal << version;
            QTest::newRow("extremes, blocks of 8 bytes" + v) << qint64(300) << qint64(0) << quint64(8) << version;
            // Three 8-byte values to a block, so a block has neighbours to take deltas from, yet
            // the arrays are still cut in very many places.
            QTest::newRow("extremes, blocks of 24 bytes" + v) << qint64(300) << qint64(0) << quint64(24) << version;
            // Row 7 is past the long text in row 2, so the slice's first text offset lies more
            // than 3 MiB into the buffer while the whole frame is saved beside it.
            QTest::newRow("a slice, blocks of 4 KiB" + v) << qint64(5000) << qint64(7) << quint64(4096) << version;
            QTest::newRow("many blocks" + v) << qint64(400000) << qint64(1) << normal << version;
        }
    }

    void laid_out_blocks_round_trip()
    {
        QFETCH(qint64, rows);
        QFETCH(qint64, from);
        QFETCH(quint64, block_bytes);
        QFETCH(quint32, version);
        const auto reset = reset_limits_at_end();
        WorksheetFile::set_data_limits({.block_bytes = block_bytes, .write_version = version});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t") + CoreDef::APP_FILE_TYPE);
        WorksheetFileContent c;
        // The two frames come from separate calls and share no columns, so slice and whole are
        // each laid out and written in full.
        c.df = encoding_edges(rows)->slice(from, rows - from);
        c.original_df = encoding_edges(rows);
        WorksheetFile::write(path, c);
        const QByteArray file = read_all(path);
        // The version stands in bytes 4 to 7 of the data, after the four-byte mark. Without this
        // check the rows for version 1 would also pass if the setting were ignored and version 2
        // written.
        QCOMPARE(field<quint32>(file, data_start(file) + 4), version);
        const WorksheetFileContent back = WorksheetFile::read(path);
        // Uses bit_difference because a comparison by value cannot do the job: a NaN equals
        // nothing, and -0.0 equals 0.0. An empty string means no difference.
        QCOMPARE(bit_difference(*back.df, *c.df), QString());
        QCOMPARE(back.df->type_names(), c.df->type_names());
        QCOMPARE(bit_difference(*back.original_df, *c.original_df), QString());
    }

    // Laid out, numbers take far fewer bytes than zstd alone makes of them: steady counters
    // next to nothing, decimals about the bytes their digits need.
    void laid_out_numbers_take_little_room_data()
    {
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<qint64>("most_bytes");
        // The 500000 numbers take 4 MB as they are, so the limit of 20000 bytes asks for a
        // two-hundredth of that.
        QTest::newRow("a counter") << "counter" << qint64(20000);
        QTest::newRow("times a second apart") << "times" << qint64(20000);
        QTest::newRow("short texts") << "texts" << qint64(400000);
        // Comes to 1.8 bytes for each double of 8. The values have four digits at most, 0.00 to
        // 99.99, which two bytes can hold.
        QTest::newRow("doubles of two decimals") << "doubles" << qint64(900000);
    }

    void laid_out_numbers_take_little_room()
    {
        QFETCH(QString, numbers);
        QFETCH(qint64, most_bytes);
        const size_t n = 500000;
        ColumnPtr column;
        if (numbers == QLatin1String("counter") || numbers == QLatin1String("times")) {
            std::vector<int64_t> v(n);
            // The counter starts at -700000 and crosses zero on its way, so the sign changes while
            // the step stays 3. The times step by 1000000000 ns, one second.
            for (size_t i = 0; i < n; ++i)
                v[i] = numbers == QLatin1String("counter") ? int64_t(i) * 3 - 700000 : 1600000000000000000 + int64_t(i) * 1000000000;
            column = numbers == QLatin1String("counter") ? Column::from_int64(std::move(v)) : Column::from_datetime_ns(std::move(v));
        } else if (numbers == QLatin1String("texts")) {
            std::vector<std::string> v(n);
            // Lengths run 0, 1, 2, 3, 4 and begin again. The text itself is a single repeated
            // letter, so what is really measured is how the offsets are stored.
            for (size_t i = 0; i < n; ++i)
                v[i] = std::string(i % 5, 'a');
            column = Column::from_strings(v);
        } else {
            std::vector<double> v(n);
            // 7919 has no factor in common with 10000, so the values jump about and take each of
            // the 10000 decimals before repeating: 0, 79.19, 58.38 and so on. Neighbours give no
            // help, only the short digits do.
            for (size_t i = 0; i < n; ++i)
                v[i] = double(i * 7919 % 10000) / 100.0;
            column = Column::from_double(std::move(v));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t") + CoreDef::APP_FILE_TYPE);
        WorksheetFileContent c;
        c.df = DataFrame::make({QStringLiteral("a")}, {column});
        WorksheetFile::write(path, c);
        // Counts the whole data member, with its header and index, so growth there uses up the
        // limit too.
        const qint64 stored = read_member(path, WorksheetFile::DATA_ENTRY).size();
        QVERIFY2(stored <= most_bytes, qPrintable(QString::number(stored)));
        // A small file proves nothing if values were lost, so the same file must also read back
        // bit for bit.
        QCOMPARE(bit_difference(*WorksheetFile::read(path).df, *c.df), QString());
    }

    // A block whose layout cannot be that of its array is refused as damaged before it is
    // unpacked: the index is rewritten here (and its checksum made right), as a forger would.
    void impossible_layout_refused_data()
    {
        QTest::addColumn<QString>("type");
        // Used to make sure the right byte is about to be changed: the test stops if the layout
        // found in the index is not this one.
        QTest::addColumn<int>("written");  // the layout written: as is 0, shuffled 1, decimals 10 on
        QTest::addColumn<int>("code");
        QTest::newRow("an unknown layout") << "float64" << 10 << 3;
        QTest::newRow("another unknown layout") << "int64" << 1 << 255;
        QTest::newRow("doubles as deltas") << "float64" << 10 << 2;
        // Decimal layouts are 10 plus the number of places, so 20 stands for ten places and the 12
        // in the next row for two.
        QTest::newRow("decimals of ten places") << "float64" << 10 << 20;
        QTest::newRow("integers as decimals") << "int64" << 1 << 12;
        QTest::newRow("booleans shuffled") << "bool" << 0 << 1;
        QTest::newRow("booleans as deltas") << "bool" << 0 << 2;
        QTest::newRow("text bytes shuffled") << "object" << 0 << 1;
        QTest::newRow("category codes as deltas") << "category" << 1 << 2;
    }

    void impossible_layout_refused()
    {
        QFETCH(QString, type);
        QFETCH(int, written);
        QFETCH(int, code);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t") + CoreDef::APP_FILE_TYPE);
        const size_t n = 1000;
        // Columns of nulls do for the numeric and boolean types. The names in the rows above must
        // be ones dtype_from_name knows, since its result is dereferenced unchecked. Category and
        // text columns are replaced below by ones with real content.
        ColumnPtr column = Column::nulls(*dtype_from_name(type), int64_t(n));
        if (type == QLatin1String("category"))
            column = Column::from_category(std::vector<int32_t>(n, 1), Column::from_strings({"x", "y"}));
        else if (type == QLatin1String("object"))
            column = Column::from_strings(std::vector<std::string>(n, "xy"));
        WorksheetFileContent c;
        c.df = DataFrame::make({QStringLiteral("a")}, {column});
        // The same frame serves as both, so the column is stored once while the index lists two
        // frames. The position worked out below counts on exactly two.
        c.original_df = c.df;
        WorksheetFile::write(path, c);
        QByteArray data = read_member(path, WorksheetFile::DATA_ENTRY);
        // Header fields used here: the index's place at byte 16, counted from the start of the
        // data, its compressed size at 24 and its unpacked size at 32. The index runs to the end
        // of the data.
        const quint64 index_at = field<quint64>(data, 16);
        std::string index(size_t(field<quint64>(data, 32)), '\0');
        // On failure ZSTD_decompress returns an error code, a huge number as size_t, so this one
        // comparison covers both a failed and a short result.
        QCOMPARE(ZSTD_decompress(index.data(), index.size(), data.constData() + index_at, size_t(data.size()) - index_at),
                 index.size());
        // The last block of the column's last array comes just before the frames' layout:
        // their count, then for each of the two, rows, column count, the name "a" and its
        // column number. A category's codes come before its categories: their one block is
        // the first array's.
        qsizetype at = qsizetype(index.size()) - (4 + 2 * (8 + 4 + 5 + 4)) - 1;
        // Counted from the front: 4 + 4 + 8 for the name "category", then 8 + 8 + 8 + 24, which
        // gives byte 64. The other types are counted from the back, 46 bytes of frame layout and
        // one more. Any change to the index's form moves both places.
        if (type == QLatin1String("category"))
            at = 4 + 4 + qsizetype(std::strlen("category")) + 8 + 8 + 8 + 24;
        // Guards the arithmetic above. If the index's form changes, the test fails here and does
        // not go on to alter some unrelated byte.
        QCOMPARE(int(quint8(index[size_t(at)])), written);
        index[size_t(at)] = char(code);
        std::string comp(ZSTD_compressBound(index.size()), '\0');
        comp.resize(ZSTD_compress(comp.data(), comp.size(), index.data(), index.size(), 1));
        // The old index is cut off and the new one put in the same place, so the header's index
        // place still holds, as does its unpacked size, since one byte was exchanged for another.
        data.truncate(qsizetype(index_at));
        data.append(comp.data(), qsizetype(comp.size()));
        const quint64 comp_size = comp.size();
        // Only the compressed size can have changed. If it were left as it was, the file might be
        // refused for that and the layout check never reached.
        std::memcpy(data.data() + 24, &comp_size, 8);
        // Writing a new archive also gives the member a fresh zip checksum, so the altered byte is
        // not caught there. Both members are complete in memory before the file is replaced.
        write_zip(path, {{WorksheetFile::DOC_ENTRY, read_member(path, WorksheetFile::DOC_ENTRY)}, {WorksheetFile::DATA_ENTRY, data}});
        try {
            WorksheetFile::read(path);
            QFAIL("an impossible layout was read");
        } catch (const VTLError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("damaged")), qPrintable(e.message()));
        }
    }

    // Another zip tool may move the data member or compress it: it still opens.
    void repacked_file_opens()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t") + CoreDef::APP_FILE_TYPE);
        const QString repacked = dir.filePath(QStringLiteral("r") + CoreDef::APP_FILE_TYPE);
        WorksheetFileContent c;
        c.df = every_type();
        c.original_df = table(QStringLiteral("over a block"));
        WorksheetFile::write(path, c);
        // Puts the document first and lets libzip deflate both members. The reader can therefore
        // rely neither on the data's usual place nor on finding its bytes uncompressed in the
        // file.
        write_zip(repacked, {{WorksheetFile::DOC_ENTRY, read_member(path, WorksheetFile::DOC_ENTRY)},
                             {WorksheetFile::DATA_ENTRY, read_member(path, WorksheetFile::DATA_ENTRY)}});
        const WorksheetFileContent back = WorksheetFile::read(repacked);
        QVERIFY(back.df->equals(*c.df));
        QVERIFY(back.original_df->equals(*c.original_df));
    }

    // Damage anywhere in the saved data is a clear error, never a crash or part of a table.
    void damaged_data_refused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a byte of a block changed") << "block";
        QTest::newRow("a byte of the index changed") << "index";
        QTest::newRow("the header's mark changed") << "header";
        QTest::newRow("the index said to lie beyond the data") << "index place";
        QTest::newRow("the file cut in the data") << "cut";
        QTest::newRow("the file cut in the data, directory kept") << "hole";
    }

    void damaged_data_refused()
    {
        QFETCH(QString, damage);
        const auto reset = reset_limits_at_end();
        // Small blocks give the table hundreds of them, so the byte changed in the middle is far
        // from both header and index.
        WorksheetFile::set_data_limits({.block_bytes = 4096});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t") + CoreDef::APP_FILE_TYPE);
        WorksheetFileContent c;
        c.df = table(QStringLiteral("over a block"));
        WorksheetFile::write(path, c);
        QByteArray file = read_all(path);
        const qsizetype data = data_start(file);
        // The place in the header counts from the start of the data, so adding `data` turns it
        // into a position in the file.
        const qsizetype index = data + qsizetype(field<quint64>(file, data + 16));
        // Confirms that data_start found the data. With a wrong position the damage below would
        // hit other bytes and the test would prove something else.
        QCOMPARE(file.mid(data, 4), QByteArray("VTLB"));
        // Flipping a bit with ^ changes the byte whatever it was, which writing a fixed value
        // would not guarantee. The zip directory is left alone here, so the archive still opens
        // and the damage has to be found in the data.
        if (damage == QLatin1String("block"))
            file[data + (index - data) / 2] = char(file[data + (index - data) / 2] ^ 0x10);
        else if (damage == QLatin1String("index"))
            file[index + 20] = char(file[index + 20] ^ 0x01);
        else if (damage == QLatin1String("header"))
            file[data + 1] = 'X';
        else if (damage == QLatin1String("index place")) {
            // Moves the index's place 1000 bytes past the true one, while the index itself is
            // untouched.
            const quint64 beyond = quint64(index - data) + 1000;
            std::memcpy(file.data() + data + 16, &beyond, 8);
        } else if (damage == QLatin1String("cut"))
            file.truncate(index - 100);
        else
            std::memset(file.data() + data + 100, 0, size_t(index - data - 200));
        // In the last case zeros fill the data from byte 100 up to 100 bytes before the index.
        // File length, header, index and directory stay intact, as when a part of a file never
        // reached the disk.
        write_all(path, file);
        try {
            WorksheetFile::read(path);
            QFAIL("damaged data was read");
        } catch (const VTLError &e) {
            // Either wording is accepted, since the kinds of damage are noticed at different
            // stages of reading. Any other VTLError fails the test.
            QVERIFY2(e.message().contains(QStringLiteral("damaged")) || e.message().contains(QStringLiteral("not in a known form")),
                     qPrintable(e.message()));
        }
    }

    // Data beyond what a worksheet file may hold is refused before anything is written: the
    // file saved before stays as it was, and no temporary file is left. Opening a file that
    // holds more than the limit is refused the same way.
    void data_beyond_the_limit_refused()
    {
        const auto reset = reset_limits_at_end();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t") + CoreDef::APP_FILE_TYPE);
        WorksheetFileContent c;
        c.df = every_type();
        WorksheetFile::write(path, c);
        // Keeps the good file's bytes, against which the file is compared after the refused save.
        const QByteArray before = read_all(path);

        // A limit of 1 MiB, which the large table's integers alone pass with about 2.4 MB.
        WorksheetFile::set_data_limits({.max_data_bytes = 1 << 20});
        c.df = table(QStringLiteral("over a block"));
        try {
            WorksheetFile::write(path, c);
            QFAIL("data beyond the limit was saved");
        } catch (const VTLError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("more than the 1 MB a worksheet file can hold")), qPrintable(e.message()));
        }
        QCOMPARE(read_all(path), before);
        // Hidden files are listed too, because a temporary file may be one. The good file must be
        // the only entry.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("t.vtl")});

        // The limit is lifted to get a file that is too large for it, then lowered again, so the
        // reader meets a file that was properly written.
        WorksheetFile::set_data_limits(FrameStoreLimits());
        WorksheetFile::write(path, c);
        WorksheetFile::set_data_limits({.max_data_bytes = 1 << 20});
        try {
            WorksheetFile::read(path);
            QFAIL("data beyond the limit was read");
        } catch (const VTLError &e) {
            // Reading says "may hold" where writing says "can hold", so each check makes sure the
            // refusal came from its own side.
            QVERIFY2(e.message().contains(QStringLiteral("more than the 1 MB a worksheet file may hold")), qPrintable(e.message()));
        }
    }

    // A small file whose data declares far more than its stored bytes can hold is refused
    // before anything is unpacked; long runs of one value saved here still reopen.
    void expansion_refused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opens");
        QTest::newRow("zeros saved here") << "saved" << true;
        QTest::newRow("zeros, padding taken out") << "unpadded" << false;
        QTest::newRow("zeros, data deflated by another tool") << "deflated" << false;
        QTest::newRow("zeros in the first format") << "first format" << false;
    }

    void expansion_refused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t") + CoreDef::APP_FILE_TYPE);
        WorksheetFileContent c;
        // Five million zeros are 40 MB unpacked and next to nothing when compressed, the strongest
        // honest case of expansion.
        c.df = DataFrame::make({QStringLiteral("z")}, {Column::from_int64(std::vector<int64_t>(5000000, 0))});
        WorksheetFile::write(path, c);
        if (kind == QLatin1String("unpadded")) {
            // The data without the zeros that pad it: header, blocks, index.
            QByteArray member = read_member(path, WorksheetFile::DATA_ENTRY);
            const qsizetype index = qsizetype(field<quint64>(member, 16));
            // Walks back from the index over the zero bytes in front of it. The bound of 40 keeps
            // the loop out of the header.
            qsizetype end = index;
            while (end > 40 && member[end - 1] == 0)
                --end;
            const quint64 moved = quint64(end);
            // Joins the index directly to the blocks. The header's index place must then be set to
            // the new position, or the file would be refused as damaged and not for its expansion.
            member = member.left(end) + member.mid(index);
            std::memcpy(member.data() + 16, &moved, 8);
            // Stored without compression and with the data first, as the writer has it, so the
            // missing padding is the only thing that differs.
            write_zip(path, {{WorksheetFile::DATA_ENTRY, member}, {WorksheetFile::DOC_ENTRY, read_member(path, WorksheetFile::DOC_ENTRY)}},
                      true);
        } else if (kind == QLatin1String("deflated")) {
            // The data keeps its padding, but deflate shrinks those zeros away, so the bytes
            // stored in the archive are few again.
            write_zip(path, {{WorksheetFile::DOC_ENTRY, read_member(path, WorksheetFile::DOC_ENTRY)},
                             {WorksheetFile::DATA_ENTRY, read_member(path, WorksheetFile::DATA_ENTRY)}});
        } else if (kind == QLatin1String("first format")) {
            // The same frame is given as original and current data, and both are deflated by
            // write_zip.
            const QByteArray frame = FrameCodec::encode(*c.df);
            const QByteArray doc = "{\"format\": \"" + WorksheetFile::FORMAT_NAME.toUtf8() + "\", \"format_version\": 1, \"has_data\": true}";
            write_zip(path, {{WorksheetFile::DOC_ENTRY, doc}, {WorksheetFile::ORIGINAL_DATA_ENTRY, frame}, {WorksheetFile::CURRENT_DATA_ENTRY, frame}});
        }
        // Holds for each kind, also for the padded file that must open: 40 MB from less than 1 MiB
        // is more than 38 times its size.
        QVERIFY(QFileInfo(path).size() < (1 << 20));
        if (opens) {
            QVERIFY(WorksheetFile::read(path).df->equals(*c.df));
            // Needed because the code below expects a refusal and would report the successful read
            // as a failure.
            return;
        }
        try {
            WorksheetFile::read(path);
            QFAIL("an expanding file was read");
        } catch (const VTLError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("expands far beyond its stored size")), qPrintable(e.message()));
        }
    }

    void write_into_missing_folder_fails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("no/such/folder/x") + CoreDef::APP_FILE_TYPE);
        // Empty content leaves nothing else to object to, so the missing folder is the only cause
        // of the error. The check after it makes sure that no file appeared at the path.
        QVERIFY_THROWS_EXCEPTION(VTLError, WorksheetFile::write(path, WorksheetFileContent()));
        QVERIFY(!QFileInfo::exists(path));
    }

    void damaged_data_entry()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d") + CoreDef::APP_FILE_TYPE);
        WorksheetFileContent c;
        c.df = every_type();
        WorksheetFile::write(path, c);
        // Cut the archive short: its directory at the end is gone.
        QFile f(path);
        // Read and resized through one handle, which is closed before reading starts so that the
        // reader sees the shortened file.
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray bytes = f.readAll();
        // A zip archive is opened by the directory at its end, so half a file fails already at
        // opening, before any member is reached.
        f.resize(bytes.size() / 2);
        f.close();
        try {
            WorksheetFile::read(path);
            QFAIL("a damaged file was read");
        } catch (const VTLError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("damaged")), qPrintable(e.message()));
        }
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWsFile)
#include "tst_wsfile.moc"
