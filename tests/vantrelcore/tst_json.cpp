// The JSON reader and writer: records and JSON lines, key order, types, missing keys,
// nested values, sampling, malformed input and round trips.
#include <QtTest>

#include "frame_test_util.h"
#include "vantrelcore/io/json_reader.h"
#include "vantrelcore/io/json_writer.h"

using namespace vantrelcore;
using frametest::rows_of;

namespace {

// Runs JsonReader and JsonWriter on small inputs and compares the frames as text, or the
// DataReadError they raise. Most cases are byte strings handed to read_bytes; fixed files under
// the test data folder and a temporary folder cover read_file and write_file. A frame is checked
// through its names, types and rows_of, which joins the cells of a row with '|' and shows a
// missing cell as <NA>. The later tests build larger inputs in loops to reach the grid limit, wide
// records and sampling.
QString data_path(const QString &name) { return QStringLiteral(VANTREL_TEST_DATA_DIR "/json/") + name; }

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it fills the table first, and its namesake then runs once per row, fetching columns
// by name.
class TestJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the input, the column names, the types and the rows, in the column order that
    // add_read_case_columns sets up.
    void read_cases_data()
    {
        frametest::add_read_case_columns();
        // Columns follow the order in which keys first appear, so b stays ahead of a.
        QTest::newRow("records") << QByteArray("[{\"b\": 1, \"a\": \"x\"}, {\"b\": 2, \"a\": \"y\"}]") << "b,a" << "int64,object"
                                 << QStringList{"1|x", "2|y"};
        QTest::newRow("lines") << QByteArray("{\"a\": 1}\n{\"a\": 2.5}\n") << "a" << "float64" << QStringList{"1.0", "2.5"};
        // Each record lacks one key and gets a missing cell there. The gap turns the integer
        // column into float64, so 1 reads as 1.0, while the bool column keeps its type.
        QTest::newRow("missing keys") << QByteArray("[{\"a\": 1}, {\"b\": true}]") << "a,b" << "float64,bool"
                                      << QStringList{"1.0|<NA>", "<NA>|True"};
        // A null takes no part in choosing the type: the one date left in a makes the column
        // datetime64[ns], at midnight.
        QTest::newRow("nulls") << QByteArray("[{\"a\": null, \"b\": \"t\"}, {\"a\": \"2021-01-02\", \"b\": null}]") << "a,b"
                               << "datetime64[ns],object" << QStringList{"<NA>|t", "2021-01-02 00:00:00|<NA>"};
        QTest::newRow("escapes") << QByteArray("[{\"a\": \"q\\\"\\\\\\n\\u00e9\\ud83d\\ude00\"}]") << "a" << "object"
                                 << QStringList{"q\"\\\né😀"};
        // A surrogate without its other half is a replacement character; what follows it stays.
        QTest::newRow("lone high surrogate before a letter") << QByteArray("[{\"a\": \"\\ud800\\u0041b\"}]") << "a" << "object"
                                                             << QStringList{"\uFFFDAb"};
        // Only the first unit is replaced. The second high surrogate must not be used up with it,
        // as it still pairs with the low one that follows.
        QTest::newRow("lone high surrogate before a pair") << QByteArray("[{\"a\": \"\\ud800\\ud83d\\ude00\"}]") << "a" << "object"
                                                           << QStringList{"\uFFFD😀"};
        QTest::newRow("two high surrogates") << QByteArray("[{\"a\": \"\\udbff\\udbffz\"}]") << "a" << "object"
                                             << QStringList{"\uFFFD\uFFFDz"};
        QTest::newRow("lone low surrogate") << QByteArray("[{\"a\": \"x\\udc00y\"}]") << "a" << "object"
                                            << QStringList{"x\uFFFDy"};
        // One text value makes the whole column text: numbers keep their written form and true
        // becomes True.
        QTest::newRow("mixed kinds are text") << QByteArray("[{\"a\": 1}, {\"a\": \"x\"}, {\"a\": true}, {\"a\": 0.5}]") << "a"
                                              << "object" << QStringList{"1", "x", "True", "0.5"};
        // Nested values are written again in compact form, so "[ ]" loses its space.
        QTest::newRow("nested values as json") << QByteArray("[{\"a\": {\"k\": [1, 2]}, \"b\": [ ]}]") << "a,b"
                                               << "object,object" << QStringList{"{\"k\":[1,2]}|[]"};
        QTest::newRow("repeated key keeps the last") << QByteArray("[{\"a\": 1, \"a\": 2}]") << "a" << "int64"
                                                     << QStringList{"2"};
        QTest::newRow("empty array") << QByteArray("[]") << "" << "" << QStringList{};
        // An exponent makes a number a float even when its value is whole, so -2E3 reads as
        // -2000.0.
        QTest::newRow("exponent") << QByteArray("[{\"a\": 1e-5}, {\"a\": -2E3}]") << "a" << "float64"
                                  << QStringList{"1e-05", "-2000.0"};
        // Integers beyond the signed 64-bit range never lose digits to a float, as in CSV.
        QTest::newRow("beyond int64 is uint64") << QByteArray("[{\"a\": 18446744073709551615}, {\"a\": 7}]") << "a"
                                                << "uint64" << QStringList{"18446744073709551615", "7"};
        // This is 2^64, one more than uint64 can hold. The column falls back to text, and the
        // plain 5 in it becomes text too.
        QTest::newRow("beyond uint64 is text") << QByteArray("[{\"a\": 18446744073709551616}, {\"a\": 5}]") << "a"
                                               << "object" << QStringList{"18446744073709551616", "5"};
        // No integer type holds both values: -1 rules out uint64, and 2^63 is one past the int64
        // maximum.
        QTest::newRow("negative and beyond int64 is text") << QByteArray("{\"a\": -1}\n{\"a\": 9223372036854775808}\n")
                                                           << "a" << "object" << QStringList{"-1", "9223372036854775808"};
        // A gap normally turns integers into float64, as in column b, but that would round the
        // large value in a, so that column becomes text instead.
        QTest::newRow("beyond int64 with missing is text") << QByteArray("[{\"a\": 18446744073709551615}, {\"b\": 1}]")
                                                           << "a,b" << "object,float64"
                                                           << QStringList{"18446744073709551615|<NA>", "<NA>|1.0"};
        // The 0.5 already makes the column a float, so here the large integer is rounded to 1e+20.
        QTest::newRow("beyond int64 among floats is float") << QByteArray("[{\"a\": 99999999999999999999}, {\"a\": 0.5}]")
                                                            << "a" << "float64" << QStringList{"1e+20", "0.5"};
    }
    void read_cases()
    {
        // The lambda cuts read_bytes down to its input, leaving the options and the file name at
        // their defaults.
        frametest::check_read_case([](const QByteArray &input) { return JsonReader::read_bytes(input); });
    }

    void files()
    {
        auto df = JsonReader::read_file(data_path("records.json"));
        QCOMPARE(df->type_names(), QStringList({"int64", "object", "float64", "bool", "datetime64[ns]"}));
        QCOMPARE(rows_of(*df), QStringList({"1|Ann|1.5|True|2021-03-04 00:00:00", "2|Bob|<NA>|False|2021-03-05 00:00:00"}));
        df = JsonReader::read_file(data_path("lines.jsonl"));
        QCOMPARE(df->column_names(), QStringList({"id", "tags", "extra"}));
        QCOMPARE(rows_of(*df), QStringList({"1|[\"a\",\"b\"]|<NA>", "2|<NA>|x"}));
    }

    void bad_input_data()
    {
        QTest::addColumn<QByteArray>("input");
        // Lines count from 1, and 0 stands for an error that belongs to no line. The character
        // number in the problem text starts again on each line.
        QTest::addColumn<qlonglong>("line");
        QTest::addColumn<QString>("problem");
        // Input of nothing but white space counts as empty.
        QTest::newRow("empty") << QByteArray("  \n") << 0LL << "the file is empty";
        QTest::newRow("not a record") << QByteArray("[{\"a\": 1},\n 5]") << 2LL << "record 2 is not an object at character 2";
        QTest::newRow("missing comma") << QByteArray("[{\"a\": 1}\n{\"a\": 2}]") << 2LL << "expected ']' at character 1";
        // The position is where the bad word starts: the t of tru is the seventh character.
        QTest::newRow("bad value") << QByteArray("{\"a\": tru}") << 1LL << "unexpected character at character 7";
        QTest::newRow("cut short") << QByteArray("[{\"a\": \"x") << 1LL << "unterminated string (the text ends early)";
        QTest::newRow("invalid utf8") << QByteArray("[{\"a\": \"\xff\"}]") << 1LL << "invalid UTF-8 at character 9";
        QTest::newRow("trailing text") << QByteArray("[] x") << 1LL << "unexpected text after the array at character 4";
    }
    void bad_input()
    {
        QFETCH(QByteArray, input);
        QFETCH(qlonglong, line);
        QFETCH(QString, problem);
        try {
            JsonReader::read_bytes(input, {}, "in.json");
            // Without this, input that is read with no error would pass the test.
            QFAIL("no error");
        } catch (const DataReadError &e) {
            // The name given to read_bytes is only a label for errors; no file called in.json is
            // opened.
            QCOMPARE(e.file(), QStringLiteral("in.json"));
            QCOMPARE(e.line(), line);
            QCOMPARE(e.problem(), problem);
        }
    }

    // Records whose keys differ from one to the next make a column each, and every column a
    // cell in every row: past the grid limit the file is refused before the grid is made.
    void keys_that_never_repeat_are_refused_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("refused");
        // 2100 records of 50 new keys make 105,000 columns, and times 2100 rows that is 220.5
        // million cells, over the limit. The 300 records below make 15,000 columns and 4.5 million
        // cells.
        QTest::newRow("all rows") << 2100 << int(SamplingMethod::ALL) << true;
        QTest::newRow("top rows") << 2100 << int(SamplingMethod::TOP) << true;
        QTest::newRow("within the limit") << 300 << int(SamplingMethod::ALL) << false;
    }
    void keys_that_never_repeat_are_refused()
    {
        QFETCH(int, records);
        QFETCH(int, method);
        QFETCH(bool, refused);
        QByteArray lines;
        for (int r = 0; r < records; ++r) {
            lines += '{';
            // The key r * 50 + k is unique over the whole input: record 0 holds 0 to 49, record 1
            // holds 50 to 99.
            for (int k = 0; k < 50; ++k)
                lines += (k ? ",\"" : "\"") + QByteArray::number(r * 50 + k) + "\":1";
            lines += "}\n";
        }
        JsonReadOptions opt;
        // The row limit equals the larger record count, so top sampling drops no record and the
        // grid stays too large.
        opt.sampling = {.method = SamplingMethod(method), .rows = 2100};
        try {
            const DataFramePtr df = JsonReader::read_bytes(lines, opt, "keys.jsonl");
            // Reaching this line means the input was accepted, which is right only for the row
            // within the limit.
            QVERIFY(!refused);
            QCOMPARE(df->column_count(), records * 50);
            QCOMPARE(df->row_count(), records);
        } catch (const DataReadError &e) {
            QVERIFY2(refused, qPrintable(e.message()));
            QVERIFY2(e.problem().contains(QStringLiteral("beyond the limit of 200 million cells")), qPrintable(e.problem()));
        }
    }

    // A record of very many keys is read in one pass over them, its repeated keys still
    // keeping their last value.
    void a_record_of_many_keys_is_read()
    {
        constexpr int keys = 100000;
        QByteArray record = "{";
        for (int k = 0; k < keys; ++k)
            record += (k ? ",\"k" : "\"k") + QByteArray::number(k) + "\":" + QByteArray::number(k);
        // k0 comes back after all the other keys. It must find its first column again: the count
        // stays at 100000 and cell 0 holds -1 instead of 0.
        record += ",\"k0\":-1}";
        const DataFramePtr df = JsonReader::read_bytes(record);
        QCOMPARE(df->column_count(), keys);
        QCOMPARE(df->row_count(), 1);
        QCOMPARE(df->cell_text(0, 0), QStringLiteral("-1"));
        QCOMPARE(df->cell_text(0, keys - 1), QString::number(keys - 1));
    }

    void malformed_file_names_file_and_line()
    {
        try {
            JsonReader::read_file(data_path("malformed.json"));
            QFAIL("no error");
        } catch (const DataReadError &e) {
            // The message has to open with the path as it was passed in, followed by the line.
            QVERIFY(e.message().startsWith(data_path("malformed.json") + ": line 3"));
        }
        // A file that does not exist raises the same error type as a malformed one.
        QVERIFY_THROWS_EXCEPTION(DataReadError, JsonReader::read_file(data_path("none.json")));
    }

    void sampling_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("ids");
        QTest::newRow("top") << int(SamplingMethod::TOP) << "0,1,2";
        QTest::newRow("bottom") << int(SamplingMethod::BOTTOM) << "17,18,19";
    }
    void sampling()
    {
        QFETCH(int, method);
        QFETCH(QString, ids);
        QByteArray lines;
        for (int i = 0; i < 20; ++i)
            lines += "{\"id\": " + QByteArray::number(i) + "}\n";
        JsonReadOptions opt;
        opt.sampling = {.method = SamplingMethod(method), .rows = 3};
        auto df = JsonReader::read_bytes(lines, opt);
        QStringList got;
        for (int64_t r = 0; r < df->row_count(); ++r)
            got << df->cell_text(r, 0);
        QCOMPARE(got.join(','), ids);

        // The same seed must pick the same rows in both reads.
        opt.sampling = {.method = SamplingMethod::RANDOM, .rows = 5, .seed = 3};
        auto a = JsonReader::read_bytes(lines, opt), b = JsonReader::read_bytes(lines, opt);
        QCOMPARE(a->row_count(), 5);
        QVERIFY(a->equals(*b));
        auto id = a->column(0)->int64_data();
        // Strictly rising ids show that sampled rows keep their file order and that no row is
        // picked twice.
        for (size_t i = 1; i < id.size(); ++i)
            QVERIFY(id[i - 1] < id[i]);
    }

    void round_trip_data()
    {
        QTest::addColumn<bool>("lines");
        QTest::newRow("records") << false;
        QTest::newRow("lines") << true;
    }
    void round_trip()
    {
        QFETCH(bool, lines);
        // The second list of a column marks which cells are present, so the value under a 0 is
        // only a filler. The data aims at what a round trip could lose: quotes in a name, a
        // control character, an empty string that must not turn into a missing cell, and a time of
        // 1.5 seconds with its fraction.
        auto df = DataFrame::make(
            {"n", "x", "t", "b", "d", "name \"q\""},
            {Column::from_int64({1, -2, 3}), Column::from_double({12.5, 0, 1e-05}, {1, 0, 1}),
             Column::from_strings({"plain", "a\n\"b\"\t\x01", ""}), Column::from_bool({1, 0, 0}, {1, 1, 0}),
             Column::from_datetime_ns({0, 1500000000, 0}, {1, 1, 0}), Column::from_strings({"é", "東京", "x"})});
        QTemporaryDir dir;
        const QString path = dir.filePath(lines ? "out.jsonl" : "out.json");
        JsonWriter::write_file(*df, path, {.lines = lines});
        auto back = JsonReader::read_file(path);
        QVERIFY(back->equals(*df));
        // Here the reader gets bytes without a name or options, so it has to tell an array from
        // JSON lines by the content.
        QVERIFY(JsonReader::read_bytes(JsonWriter::to_bytes(*df, {.lines = lines}))->equals(*df));
    }

    void written_text()
    {
        auto df = DataFrame::make({"a", "b"}, {Column::from_int64({1, 2}), Column::from_double({0.5, 0}, {1, 0})});
        // A missing cell is written as null rather than left out, so every record carries both
        // keys.
        QCOMPARE(QString::fromUtf8(JsonWriter::to_bytes(*df)), QStringLiteral("[\n{\"a\":1,\"b\":0.5},\n{\"a\":2,\"b\":null}\n]\n"));
        QCOMPARE(QString::fromUtf8(JsonWriter::to_bytes(*df, {.lines = true})),
                 QStringLiteral("{\"a\":1,\"b\":0.5}\n{\"a\":2,\"b\":null}\n"));
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
