// The dataframe: types and their names, missing values, default texts, cell access and the
// operations that build new frames sharing columns.
#include <QtTest>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "vantrelcore/frame/column_builder.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/value_format.h"

using namespace vantrelcore;

namespace {
// Checks the frame layer from single values up to whole tables: number and date texts written and
// parsed by ValueFormat, then typed columns with missing cells, then frames built from them.
// Number and date texts are tested both ways, from value to text and back. Many frame tests start
// from a fresh sample_frame(), whose ids 1 to 4 let a result be traced to its source row, and
// compare column pointers where a new frame must share data. The constant turns a day count into
// nanoseconds since 1970, the unit of date-time columns.
constexpr int64_t NS_PER_DAY = 86400LL * 1000000000LL;

// Builds four rows with one column per main type. The second list given to a factory marks present
// cells with 1 and missing ones with 0: name holds an empty text in row 1 and a missing one in row
// 2, and price lacks its last value. The final date-time, -1, is one nanosecond before 1970.
DataFramePtr sample_frame()
{
    return DataFrame::make(
        {"id", "price", "ok", "name", "when"},
        {Column::from_int64({1, 2, 3, 4}), Column::from_double({12.5, 0.1, 3.0, 0}, {1, 1, 1, 0}),
         Column::from_bool({1, 0, 1, 0}, {1, 1, 0, 1}), Column::from_strings({"a", "", "ccc", "Zürich"}, {1, 1, 0, 1}),
         Column::from_datetime_ns({ValueFormat::days_from_civil(2021, 3, 4) * NS_PER_DAY, 0, 0, -1}, {1, 0, 1, 1})});
}
}  // namespace

class TestFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Numbers are written with the fewest digits that read back the same, and a whole one keeps
    // its ".0". Fixed notation runs from 0.0001 up to below 1e16; outside that an exponent of at
    // least two digits is used.
    void float_repr_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("twelve and a half") << 12.5 << "12.5";
        QTest::newRow("whole") << 3.0 << "3.0";
        QTest::newRow("hundred") << 100.0 << "100.0";
        QTest::newRow("small fixed") << 0.0001 << "0.0001";
        QTest::newRow("small exponent") << 1e-05 << "1e-05";
        QTest::newRow("small exponent digits") << 2.5e-07 << "2.5e-07";
        QTest::newRow("largest fixed") << 1e15 << "1000000000000000.0";
        QTest::newRow("large exponent") << 1e16 << "1e+16";
        QTest::newRow("large exponent digits") << 1.2345678901234568e+17 << "1.2345678901234568e+17";
        QTest::newRow("huge") << 1.5e300 << "1.5e+300";
        QTest::newRow("sum rounding") << (0.1 + 0.2) << "0.30000000000000004";
        QTest::newRow("negative") << -1234.5678 << "-1234.5678";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "inf";
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "-inf";
    }
    void float_repr()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(ValueFormat::float_repr(value)), text);
        // Reads the text back. Infinities are left out, and QCOMPARE allows doubles a tiny
        // difference, so the bit-exact check is made further down.
        if (std::isfinite(value))
            QCOMPARE(*ValueFormat::parse_float(ValueFormat::float_repr(value)), value);
    }

    // The shortest digits are chosen for 32 bits: 0.1f is stored as about 0.100000001490116 and
    // still reads "0.1". The value is rounded to 32 bits when the column is built, which is why
    // double_data gives double(0.1f) and not 0.1.
    void float32_repr()
    {
        QCOMPARE(QString::fromStdString(ValueFormat::float32_repr(0.1f)), QStringLiteral("0.1"));
        auto c = Column::from_double({0.1, 2.5}, {}, DType::FLOAT32);
        QCOMPARE(c->type_name(), QStringLiteral("float32"));
        QCOMPARE(c->text(0), QStringLiteral("0.1"));
        QCOMPARE(c->double_data()[0], double(0.1f));
    }

    // Lists of texts written as Python writes them, as log lines and summaries show them.
    void text_list_repr_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("repr");
        QTest::newRow("empty") << QStringList{} << "[]";
        QTest::newRow("two") << QStringList{"a", "b c"} << "['a', 'b c']";
        QTest::newRow("single quote") << QStringList{"it's"} << "[\"it's\"]";
        // Single quotes are the default, and double ones are used when the text has single quotes
        // alone. With both present, the single ones are escaped, as here.
        QTest::newRow("both quotes") << QStringList{"it's \"x\""} << "['it\\'s \"x\"']";
        QTest::newRow("backslash and break") << QStringList{"a\\b\nc"} << "['a\\\\b\\nc']";
    }
    void text_list_repr()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, repr);
        QCOMPARE(ValueFormat::text_list_repr(texts), repr);
    }

    void datetime_text_data()
    {
        QTest::addColumn<qlonglong>("ns");
        QTest::addColumn<QString>("text");
        const qlonglong day = ValueFormat::days_from_civil(2021, 3, 4) * NS_PER_DAY;
        QTest::newRow("midnight") << day << "2021-03-04 00:00:00";
        QTest::newRow("time") << day + (13 * 3600 + 5 * 60 + 9) * 1000000000LL << "2021-03-04 13:05:09";
        QTest::newRow("half second") << day + 500000000LL << "2021-03-04 00:00:00.500000";
        QTest::newRow("nanosecond") << day + 1 << "2021-03-04 00:00:00.000000001";
        // One second before 1970 belongs to the day before, so the day has to be found by rounding
        // down; rounding toward zero would give 1970-01-01.
        QTest::newRow("before epoch") << -1000000000LL << "1969-12-31 23:59:59";
        QTest::newRow("leap day") << qlonglong(ValueFormat::days_from_civil(2000, 2, 29) * NS_PER_DAY) << "2000-02-29 00:00:00";
    }
    void datetime_text()
    {
        QFETCH(qlonglong, ns);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(ValueFormat::datetime_text(ns)), text);
        QCOMPARE(*ValueFormat::parse_datetime(text.toStdString()), ns);
    }

    // A text may fit several parsers, so kind names the first that accepts it in the order int,
    // float, bool, datetime; "42" would also pass as a float.
    void parse_forms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");  // what the text parses as, most specific first
        QTest::newRow("int") << "42" << "int";
        QTest::newRow("signed int") << "-7" << "int";
        QTest::newRow("plus int") << "+7" << "int";
        // This is 2 to the 63rd, one more than the largest signed 64-bit number.
        QTest::newRow("int overflow is float") << "9223372036854775808" << "float";
        QTest::newRow("decimal") << "12.5" << "float";
        QTest::newRow("leading dot") << ".5" << "float";
        QTest::newRow("exponent") << "1e-05" << "float";
        QTest::newRow("inf") << "inf" << "float";
        QTest::newRow("nan is text") << "nan" << "text";
        QTest::newRow("double sign") << "+-5" << "text";
        QTest::newRow("lone minus") << "-" << "text";
        QTest::newRow("blank inside") << "1 2" << "text";
        QTest::newRow("True") << "True" << "bool";
        QTest::newRow("false") << "false" << "bool";
        QTest::newRow("yes is text") << "yes" << "text";
        QTest::newRow("date") << "2021-03-04" << "datetime";
        QTest::newRow("date time T") << "2021-03-04T10:11" << "datetime";
        QTest::newRow("date time fraction") << "2021-03-04 10:11:12.123456789" << "datetime";
        QTest::newRow("bad day") << "2021-02-30" << "text";
        QTest::newRow("bad hour") << "2021-02-03 24:00:00" << "text";
        QTest::newRow("fraction too long") << "2021-02-03 10:00:00.1234567891" << "text";
        QTest::newRow("slash date") << "2021/03/04" << "text";
        QTest::newRow("last day of the calendar is text") << "9999-12-31" << "text";
        QTest::newRow("beyond the last date-time") << "2262-04-12" << "text";
        // The largest count is 2262-04-11 23:47:16.854775807, so this whole second fits and the
        // next does not.
        QTest::newRow("last date-time") << "2262-04-11 23:47:16" << "datetime";
        QTest::newRow("a second beyond it") << "2262-04-11 23:47:17" << "text";
        QTest::newRow("before the first date-time") << "1677-09-21" << "text";
        QTest::newRow("first midnight") << "1677-09-22" << "datetime";
    }
    void parse_forms()
    {
        QFETCH(QString, text);
        QFETCH(QString, kind);
        const std::string s = text.toStdString();
        QString got = QStringLiteral("text");
        if (ValueFormat::parse_int(s))
            got = QStringLiteral("int");
        else if (ValueFormat::parse_float(s))
            got = QStringLiteral("float");
        else if (ValueFormat::parse_bool(s))
            got = QStringLiteral("bool");
        else if (ValueFormat::parse_datetime(s))
            got = QStringLiteral("datetime");
        QCOMPARE(got, kind);
    }

    // Short plain numbers are read without the library; they must read exactly as the
    // library reads them, to the last bit, on both sides of where the short reading ends.
    void numbers_read_as_the_library_reads_them_data()
    {
        QTest::addColumn<QString>("text");
        // The list mixes limits and broken forms: the largest and smallest int64, 2 to the 53rd
        // plus one (9007199254740993), which no double holds exactly, and texts such as "1.2.3",
        // "5-" and "." that must be refused.
        for (const char *t : {"0", "-0", "+0", "7", "-7", "123456789012345678", "-123456789012345678",
                              "1234567890123456789", "9223372036854775807", "-9223372036854775808", "0000000000000000001",
                              "1.", ".5", "-.5", "-0.0", "0.1", "0.3", "2.675", "123456789012345", "12345678901234.5",
                              "1234567890123456", "1.234567890123456", "0.000000000000001", "9007199254740993",
                              "999999999999999.", "1.2.3", "1..", "5-", "1e5", ".", "+.", "00000000000000.1"})
            QTest::newRow(t) << QString::fromLatin1(t);
        // A fixed seed gives the same rows in every run, so a failing random row can be repeated.
        std::mt19937_64 rng(7);
        for (int i = 0; i < 300; ++i) {
            // The remainder has up to 16 digits and the cut keeps the first 1 to 17 of them;
            // substr stops at the end of a shorter text.
            std::string digits = std::to_string(rng() % 10000000000000000ull).substr(0, 1 + rng() % 17);
            const size_t point = rng() % (digits.size() + 1);
            // Two rows in three get a point, which may land at either end: "123" with point 0
            // gives ".123", with point 3 "123.".
            if (i % 3)
                digits = digits.substr(0, point) + "." + digits.substr(point);
            QTest::addRow("random %d", i) << QString::fromStdString((i % 5 ? "" : "-") + digits);
        }
    }
    void numbers_read_as_the_library_reads_them()
    {
        QFETCH(QString, text);
        const std::string s = text.toStdString();
        // std::from_chars takes a minus but no plus, so a leading plus is skipped before the
        // library is asked.
        const char *b = s.data() + (s[0] == '+' ? 1 : 0);
        const char *e = s.data() + s.size();

        int64_t i = 0;
        const auto ri = std::from_chars(b, e, i);
        // The whole text must be used up, so "5-" fails as the reading stops at the minus. The
        // last condition refuses a minus behind a skipped plus, which the library alone would
        // accept in "+-5".
        const bool int_ok = ri.ec == std::errc() && ri.ptr == e && !(b != s.data() && *b == '-');
        QCOMPARE(ValueFormat::parse_int(s).has_value(), int_ok);
        if (int_ok)
            QCOMPARE(*ValueFormat::parse_int(s), i);

        // The float side removes the minus itself and puts it back on the result, so "-0.0" still
        // gives a negative zero.
        const bool neg = *b == '-';
        const char *fb = b + (neg ? 1 : 0);
        double d = 0;
        const auto rd = std::from_chars(fb, e, d, std::chars_format::general);
        // Testing fb < e first keeps the next two conditions from reading past the end when a text
        // is a sign and nothing more.
        const bool float_ok = fb < e && *fb != '+' && *fb != '-' && rd.ec == std::errc() && rd.ptr == e;
        QCOMPARE(ValueFormat::parse_float(s).has_value(), float_ok);
        if (float_ok) {
            const double want = neg ? -d : d;
            const double got = *ValueFormat::parse_float(s);
            // Bytes are compared because QCOMPARE accepts nearly equal doubles and takes -0.0 for
            // 0.0.
            QVERIFY2(std::memcmp(&got, &want, sizeof got) == 0, qPrintable(QString::number(got, 'g', 17)));
        }
    }

    // A number beyond the range of doubles reads as infinity when it is too large and as zero
    // when it is too small, whether its size is in the digits or in the exponent.
    void numbers_beyond_the_range_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // A power of ten with 400 zeros is beyond a double, whose range ends near 1.8e308 at the
        // top and 4.9e-324 at the bottom. std::from_chars reports such texts as out of range, so
        // the expected values are written out here rather than taken from it.
        const QString zeros(400, QLatin1Char('0'));
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("large exponent") << QStringLiteral("1e400") << inf;
        QTest::newRow("small exponent") << QStringLiteral("-1e-400") << -0.0;
        QTest::newRow("many leading zeros") << QStringLiteral("0.") + zeros + QStringLiteral("1") << 0.0;
        QTest::newRow("negative, many leading zeros") << QStringLiteral("-0.") + zeros + QStringLiteral("5") << -0.0;
        QTest::newRow("leading zeros and an exponent") << QStringLiteral(".") + zeros + QStringLiteral("1e5") << 0.0;
        // A 1 with 400 zeros times 1e-10 is 1e390, still too large, although the exponent on its
        // own is small.
        QTest::newRow("many digits, small exponent") << QStringLiteral("1") + zeros + QStringLiteral("e-10") << inf;
        QTest::newRow("many digits, point") << QStringLiteral("-1") + zeros + QStringLiteral(".5") << -inf;
        QTest::newRow("zeros before the digits") << QStringLiteral("000") + QStringLiteral("9") + zeros << inf;
        // This exponent does not fit 64 bits; it must outweigh the 400 digits and not wrap around
        // to another size.
        QTest::newRow("huge negative exponent, many digits") << QStringLiteral("1") + zeros + QStringLiteral("e-99999999999999999999") << 0.0;
        QTest::newRow("huge exponent, many zeros") << QStringLiteral("0.") + zeros + QStringLiteral("1e+99999999999999999999") << inf;
    }
    void numbers_beyond_the_range()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        const std::optional<double> got = ValueFormat::parse_float(text.toStdString());
        QVERIFY(got.has_value());
        QCOMPARE(*got, value);
        // -0.0 and 0.0 compare equal, so the sign is checked on its own.
        QCOMPARE(std::signbit(*got), std::signbit(value));
    }

    void type_names_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("int8") << int(DType::INT8) << "int8";
        QTest::newRow("int64") << int(DType::INT64) << "int64";
        QTest::newRow("uint16") << int(DType::UINT16) << "uint16";
        QTest::newRow("uint64") << int(DType::UINT64) << "uint64";
        QTest::newRow("float32") << int(DType::FLOAT32) << "float32";
        QTest::newRow("float64") << int(DType::FLOAT64) << "float64";
        QTest::newRow("bool") << int(DType::BOOL) << "bool";
        QTest::newRow("object") << int(DType::OBJECT) << "object";
        QTest::newRow("datetime") << int(DType::DATETIME) << "datetime64[ns]";
        QTest::newRow("category") << int(DType::CATEGORY) << "category";
    }
    void type_names()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(dtype_name(DType(type)), name);
        QCOMPARE(int(*dtype_from_name(name)), type);
        // A column made of missing cells alone works for each of these types, the whole-number
        // ones included. A missing cell gives an empty text and an invalid QVariant, and row -1 is
        // the last.
        auto col = Column::nulls(DType(type), 3);
        QCOMPARE(col->type_name(), name);
        QCOMPARE(col->size(), 3);
        QCOMPARE(col->null_count(), 3);
        QCOMPARE(col->text(1), QString());
        QVERIFY(!col->variant(-1).isValid());
    }

    void cell_texts_data()
    {
        QTest::addColumn<qlonglong>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("int") << 0LL << "id" << "1";
        QTest::newRow("float") << 0LL << "price" << "12.5";
        QTest::newRow("float whole") << 2LL << "price" << "3.0";
        QTest::newRow("float missing") << 3LL << "price" << "";
        QTest::newRow("bool") << 0LL << "ok" << "True";
        QTest::newRow("bool false") << 1LL << "ok" << "False";
        QTest::newRow("bool missing") << 2LL << "ok" << "";
        QTest::newRow("text") << 0LL << "name" << "a";
        QTest::newRow("empty text") << 1LL << "name" << "";
        QTest::newRow("utf8 text") << 3LL << "name" << "Zürich";
        QTest::newRow("datetime") << 0LL << "when" << "2021-03-04 00:00:00";
        QTest::newRow("datetime missing") << 1LL << "when" << "";
        QTest::newRow("negative row") << -1LL << "when" << "1969-12-31 23:59:59.999999999";
        QTest::newRow("negative row int") << -4LL << "id" << "1";
    }
    void cell_texts()
    {
        QFETCH(qlonglong, row);
        QFETCH(QString, column);
        QFETCH(QString, text);
        auto df = sample_frame();
        QCOMPARE(df->cell_text(row, column), text);
        QCOMPARE(df->cell_text(row, df->column_index(column)), text);
    }

    void cell_variants()
    {
        auto df = sample_frame();
        QCOMPARE(df->cell(1, "id").toLongLong(), 2LL);
        QCOMPARE(df->cell(0, "price").toDouble(), 12.5);
        QVERIFY(!df->cell(3, "price").isValid());
        // The metatype is checked, since toBool would also convert a number or a text.
        QCOMPARE(df->cell(0, "ok").metaType().id(), int(QMetaType::Bool));
        QCOMPARE(df->cell(3, "name").toString(), QStringLiteral("Zürich"));
        QVERIFY(df->cell(1, "name").isValid());  // empty text is a value, not a missing one
        QVERIFY(!df->cell(2, "name").isValid());
        // Cells come back in UTC; an expected value in local time would differ on a machine in
        // another zone.
        QCOMPARE(df->cell(0, "when").toDateTime(), QDateTime(QDate(2021, 3, 4), QTime(0, 0), QTimeZone::utc()));
    }

    // Shows how missing cells are marked: decimals by NaN, date-times by the smallest int64, texts
    // by a 0 in validity(). The validity list stays empty where it is not needed, as for the full
    // id column and for price, whose NaN says enough.
    void missing_values()
    {
        auto df = sample_frame();
        QCOMPARE(df->column("price")->null_count(), 1);
        QVERIFY(std::isnan(df->column("price")->double_data()[3]));
        QVERIFY(df->column("price")->validity().empty());
        QCOMPARE(df->column("when")->int64_data()[1], std::numeric_limits<int64_t>::min());
        QCOMPARE(df->column("name")->validity()[2], uint8_t(0));
        QVERIFY(df->column("id")->validity().empty());
        QVERIFY(df->is_null(2, 2));
        QVERIFY(!df->is_null(1, 3));
    }

    void shape_and_names()
    {
        auto df = sample_frame();
        QCOMPARE(df->row_count(), 4);
        QCOMPARE(df->column_count(), 5);
        QCOMPARE(df->type_names(), QStringList({"int64", "float64", "bool", "object", "datetime64[ns]"}));
        QCOMPARE(df->column_name(-1), QStringLiteral("when"));
        // An unknown name gives -1 here, while column() throws for it.
        QCOMPARE(df->column_index("nope"), -1);
        QVERIFY_THROWS_EXCEPTION(ColumnNotFoundError, df->column("nope"));
        QVERIFY_THROWS_EXCEPTION(PositionError, df->cell_text(4, 0));
        // Valid rows are -4 to 3, and column positions end at 4.
        QVERIFY_THROWS_EXCEPTION(PositionError, df->cell_text(-5, 0));
        QVERIFY_THROWS_EXCEPTION(PositionError, df->column(5));
    }

    void malformed_frames()
    {
        QVERIFY_THROWS_EXCEPTION(FrameError, DataFrame({"a", "a"}, {Column::from_int64({1}), Column::from_int64({2})}));
        QVERIFY_THROWS_EXCEPTION(FrameError, DataFrame({"a", "b"}, {Column::from_int64({1}), Column::from_int64({2, 3})}));
        QVERIFY_THROWS_EXCEPTION(FrameError, DataFrame({"a"}, {}));
        // 300 does not fit the int8 range of -128 to 127 and is refused, not wrapped.
        QVERIFY_THROWS_EXCEPTION(FrameError, Column::from_int64({300}, {}, DType::INT8));
        QVERIFY_THROWS_EXCEPTION(FrameError, Column::from_int64({1, 2}, {1}));
        QVERIFY_THROWS_EXCEPTION(FrameError, Column::from_int64({1})->double_data());
        // Offsets must not fall: a text from 2 to 1 would have a negative length.
        QVERIFY_THROWS_EXCEPTION(FrameError, Column::from_text_buffer("abc", {0, 2, 1}));
    }

    void head_tail_slice_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<qlonglong>("n");
        QTest::addColumn<QString>("ids");
        QTest::newRow("head 2") << "head" << 2LL << "1,2";
        QTest::newRow("head more") << "head" << 10LL << "1,2,3,4";
        // A negative count leaves rows out instead: head(-1) drops the last one, and tail(-3)
        // below drops the first three, leaving id 4.
        QTest::newRow("head negative") << "head" << -1LL << "1,2,3";
        QTest::newRow("head zero") << "head" << 0LL << "";
        QTest::newRow("tail 2") << "tail" << 2LL << "3,4";
        QTest::newRow("tail negative") << "tail" << -3LL << "4";
        QTest::newRow("slice 1") << "slice" << 1LL << "2,3";
        // The slice asks for 2 rows; from -1 it starts at the last row and is cut to the one that
        // remains.
        QTest::newRow("slice from end") << "slice" << -1LL << "4";
    }
    // The id of a row in the result, less one, is its row in the sample, so the last loop can
    // compare a slice with its source: tail(2) starts with id 3, which is row 2.
    void head_tail_slice()
    {
        QFETCH(QString, op);
        QFETCH(qlonglong, n);
        QFETCH(QString, ids);
        auto df = sample_frame();
        DataFramePtr out = op == "head" ? df->head(n) : op == "tail" ? df->tail(n) : df->slice(n, 2);
        QStringList got;
        for (int64_t r = 0; r < out->row_count(); ++r)
            got << out->cell_text(r, "id");
        QCOMPARE(got.join(','), ids);
        QCOMPARE(out->column_names(), df->column_names());
        // Slices keep the texts and the missing values of their rows.
        for (int64_t r = 0; r < out->row_count(); ++r)
            for (int c = 0; c < df->column_count(); ++c)
                QCOMPARE(out->cell_text(r, c), df->cell_text(out->cell(r, 0).toLongLong() - 1, c));
    }

    void take_rows()
    {
        auto df = sample_frame();
        // Here -1 does not count from the end as it does for cells: it makes a row of missing
        // values, id included. Rows may repeat and come in any order.
        auto t = df->take(std::vector<int64_t>{3, 0, -1, 3});
        QCOMPARE(t->row_count(), 4);
        QCOMPARE(t->cell_text(0, "name"), QStringLiteral("Zürich"));
        QCOMPARE(t->cell_text(1, "price"), QStringLiteral("12.5"));
        QVERIFY(t->is_null(2, 0));
        QVERIFY(t->is_null(2, 3));
        QCOMPARE(t->cell_text(3, "id"), QStringLiteral("4"));
        QCOMPARE(t->column("id")->null_count(), 1);
        QVERIFY_THROWS_EXCEPTION(PositionError, df->take(std::vector<int64_t>{4}));
    }

    void column_operations_share_columns()
    {
        auto df = sample_frame();
        auto sel = df->select({"name", "id"});
        QCOMPARE(sel->column_names(), QStringList({"name", "id"}));
        // The same pointer proves the column was shared and not copied.
        QCOMPARE(sel->column("id").get(), df->column("id").get());

        auto added = df->with_column("extra", Column::from_int64({9, 9, 9, 9}));
        QCOMPARE(added->column_count(), 6);
        QCOMPARE(added->column("price").get(), df->column("price").get());
        QCOMPARE(df->column_count(), 5);  // the original is unchanged

        // An existing name keeps its position but may change its type, whereas with_column_at
        // refuses a name that is in use.
        auto replaced = df->with_column("id", Column::from_strings({"w", "x", "y", "z"}));
        QCOMPARE(replaced->column_index("id"), 0);
        QCOMPARE(replaced->type_name("id"), QStringLiteral("object"));

        auto inserted = df->with_column_at(1, "first", Column::from_bool({1, 1, 1, 1}));
        QCOMPARE(inserted->column_name(1), QStringLiteral("first"));
        QVERIFY_THROWS_EXCEPTION(FrameError, df->with_column_at(0, "id", Column::from_int64({1, 2, 3, 4})));
        QVERIFY_THROWS_EXCEPTION(FrameError, df->with_column("short", Column::from_int64({1})));

        auto renamed = df->renamed("price", "cost");
        QCOMPARE(renamed->column_name(1), QStringLiteral("cost"));
        QCOMPARE(renamed->column("cost").get(), df->column("price").get());
        QVERIFY_THROWS_EXCEPTION(FrameError, df->renamed("price", "id"));
        QVERIFY_THROWS_EXCEPTION(ColumnNotFoundError, df->renamed("nope", "x"));

        auto dropped = df->dropped({"ok", "when"});
        QCOMPARE(dropped->column_names(), QStringList({"id", "price", "name"}));
        QVERIFY_THROWS_EXCEPTION(ColumnNotFoundError, df->dropped({"nope"}));
    }

    // Values are converted to the column's type: the text "7" becomes a number in INT32, 1 reads
    // "1.0" in FLOAT64, and a QDate becomes midnight of its day. An empty QVariant is a missing
    // cell.
    void builder_and_variants_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("ints") << int(DType::INT32) << QVariantList{1, QVariant(), "7"} << QStringList{"1", "", "7"};
        QTest::newRow("floats") << int(DType::FLOAT64) << QVariantList{1, 2.5, "1e-05", QVariant()}
                                << QStringList{"1.0", "2.5", "1e-05", ""};
        QTest::newRow("bools") << int(DType::BOOL) << QVariantList{true, "False", QVariant()} << QStringList{"True", "False", ""};
        QTest::newRow("texts") << int(DType::OBJECT) << QVariantList{"a", 2.5, true, QVariant()}
                               << QStringList{"a", "2.5", "True", ""};
        QTest::newRow("datetimes") << int(DType::DATETIME)
                                   << QVariantList{"2021-03-04", QDate(2020, 1, 2), QVariant(),
                                                   QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc())}
                                   << QStringList{"2021-03-04 00:00:00", "2020-01-02 00:00:00", "", "2020-01-02 03:04:05"};
        QTest::newRow("category") << int(DType::CATEGORY) << QVariantList{"b", "a", "b", QVariant()}
                                  << QStringList{"b", "a", "b", ""};
    }
    void builder_and_variants()
    {
        QFETCH(int, type);
        QFETCH(QVariantList, values);
        QFETCH(QStringList, texts);
        auto col = Column::from_variants(values, DType(type));
        QCOMPARE(int(col->dtype()), type);
        QStringList got;
        for (int64_t i = 0; i < col->size(); ++i)
            got << col->text(i);
        QCOMPARE(got, texts);
        // The variants build the same column again.
        QVariantList back;
        for (int64_t i = 0; i < col->size(); ++i)
            back << col->variant(i);
        QVERIFY(Column::from_variants(back, DType(type))->equals(*col));
    }

    // Without a given type one is chosen from the values: whole numbers stay int64 and a missing
    // one does not change that, a decimal among them makes float64, and a mix of number and text
    // falls back to object.
    void variant_type_inference()
    {
        QCOMPARE(Column::from_variants({1, 2LL, QVariant()})->type_name(), QStringLiteral("int64"));
        QCOMPARE(Column::from_variants({1, 2.5})->type_name(), QStringLiteral("float64"));
        QCOMPARE(Column::from_variants({true, false})->type_name(), QStringLiteral("bool"));
        QCOMPARE(Column::from_variants({1, "x"})->type_name(), QStringLiteral("object"));
        QCOMPARE(Column::from_variants({QDate(2020, 1, 1)})->type_name(), QStringLiteral("datetime64[ns]"));
        QVERIFY_THROWS_EXCEPTION(FrameError, Column::from_variants({"x"}, DType::INT64));
        // A fraction is refused rather than cut off to 1.
        QVERIFY_THROWS_EXCEPTION(FrameError, Column::from_variants({1.5}, DType::INT64));
        QVERIFY_THROWS_EXCEPTION(FrameError, Column::from_variants({1000}, DType::INT8));
    }

    void category_codes()
    {
        // A code is an index into the list of categories and -1 is a missing cell: the codes 1, 0,
        // -1, 1 read high, low, missing, high.
        auto col = Column::from_category({1, 0, -1, 1}, Column::from_strings({"low", "high"}));
        QCOMPARE(col->type_name(), QStringLiteral("category"));
        QCOMPARE(col->text(0), QStringLiteral("high"));
        QCOMPARE(col->null_count(), 1);
        auto decoded = col->decode_category();
        QCOMPARE(decoded->type_name(), QStringLiteral("object"));
        QCOMPARE(decoded->text(3), QStringLiteral("high"));
        QVERIFY(decoded->is_null(2));
        // One category allows code 0 alone beside -1; 2 points outside the list.
        QVERIFY_THROWS_EXCEPTION(FrameError, Column::from_category({2}, Column::from_strings({"a"})));
    }

    void unsigned_values()
    {
        // The largest unsigned 64-bit number; read as signed it would be -1.
        auto col = Column::from_uint64({18446744073709551615ULL, 1});
        QCOMPARE(col->text(0), QStringLiteral("18446744073709551615"));
        QCOMPARE(col->variant(0).toULongLong(), 18446744073709551615ULL);
        QCOMPARE(col->as_double(1), 1.0);
    }

    void text_storage_is_one_buffer()
    {
        auto col = Column::from_strings({"ab", "", "cde"});
        QCOMPARE(col->text_buffer(), std::string_view("abcde"));
        // Offsets hold one entry more than there are texts: 0, 2, 2, 5, where the pair 2, 2 is the
        // empty text.
        auto offs = col->text_offsets();
        QCOMPARE(offs.size(), size_t(4));
        auto sl = col->slice(1, 2);
        QCOMPARE(sl->text_at(1), std::string_view("cde"));
        // A slice keeps the whole buffer and the offsets counted from its start, so its first
        // offset is 2 and not 0.
        QCOMPARE(sl->text_offsets()[0], offs[1]);
        QCOMPARE(sl->text_buffer().data(), col->text_buffer().data());
    }
};

QTEST_GUILESS_MAIN(TestFrame)
#include "tst_frame.moc"
