// The CSV reader and writer: quotes, line breaks, byte-order mark, header names, type
// inference, sampling, parallel pieces, bad input, and the tab-separated clipboard form.
#include <QtTest>

#include <sys/stat.h>

#include "frame_test_util.h"
#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/io/csv_writer.h"
#include "vantrelcore/io/file_reader.h"
#include "vantrelcore/io/tsv_text.h"

using namespace vantrelcore;
using frametest::rows_of;

namespace {

// Reads CSV texts, fixture files and generated data and compares the names, types and cells of the
// resulting frames, then checks the writers by reading their output back. Expected rows are cells
// joined by "|", with <NA> for a missing one. Much of the input is read in several ways, by thread
// count, chunk_bytes and sampling, and has to give the same frame or the same error each time.
// Failures are checked through the file, line, column and problem of DataReadError. data_path
// joins its macro to a literal at compile time, so the macro has to be a string literal itself.
QString data_path(const QString &name) { return QStringLiteral(VANTREL_TEST_DATA_DIR "/csv/") + name; }

// A CSV text of n rows: id (int), value (float), flag (bool), label (text, some quoted with
// commas, quotes and line breaks), when (datetime).
QByteArray generated_csv(int n, bool stray_quotes = false)
{
    QByteArray out = "id,value,flag,label,when\n";
    for (int i = 0; i < n; ++i) {
        // The quarters print exactly in the default six digits for the sizes used here: row 4999
        // gives 1249.75. Whole ones print without a point, as "1" for row 4, and the column is a
        // float because of its neighbours.
        out += QByteArray::number(i) + ',' + QByteArray::number(i * 0.25) + ',' + (i % 3 ? "True" : "False") + ',';
        // Row 7 is written as "x, ""7""", a line break and line", and reads back as x, "7", a line
        // break and line. This test comes before the one for stray quotes, so row 77 gets the
        // quoted form.
        if (i % 7 == 0)
            out += "\"x, \"\"" + QByteArray::number(i) + "\"\"\nline\"";
        else if (stray_quotes && i % 11 == 0)
            out += "5\" screen " + QByteArray::number(i);
        else
            out += "name" + QByteArray::number(i);
        // The day runs from 1 to 28, which exists in the month, and is padded to two digits: row
        // 30 gives "03".
        out += ",2021-03-" + QByteArray::number(1 + i % 28).rightJustified(2, '0') + " 10:00:00\n";
    }
    return out;
}

}  // namespace

// The slots share no state, so each can be run alone. Table values are fetched by exact type,
// which is why line numbers and counts are written as 3LL and enum values are cast to int.
class TestCsv : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void read_cases_data()
    {
        // The values of each row are the input bytes, the column names, the column types and the
        // expected rows.
        frametest::add_read_case_columns();
        QTest::newRow("plain") << QByteArray("a,b\n1,x\n2,y\n") << "a,b" << "int64,object" << QStringList{"1|x", "2|y"};
        QTest::newRow("no final line break") << QByteArray("a,b\n1,x\n2,y") << "a,b" << "int64,object"
                                             << QStringList{"1|x", "2|y"};
        QTest::newRow("crlf") << QByteArray("a,b\r\n1,x\r\n") << "a,b" << "int64,object" << QStringList{"1|x"};
        QTest::newRow("cr only") << QByteArray("a,b\r1,x\r2,y\r") << "a,b" << "int64,object" << QStringList{"1|x", "2|y"};
        // The quotes keep the comma inside the cell. The result 1,5 is not read as a number, so
        // the column is text.
        QTest::newRow("quoted delimiter") << QByteArray("a,b\n\"1,5\",x\n") << "a,b" << "object,object"
                                          << QStringList{"1,5|x"};
        QTest::newRow("doubled quotes") << QByteArray("a\n\"say \"\"hi\"\"\"\n") << "a" << "object"
                                        << QStringList{"say \"hi\""};
        QTest::newRow("line break in quotes") << QByteArray("a,b\n\"l1\nl2\",2\n") << "a,b" << "object,int64"
                                              << QStringList{"l1\nl2|2"};
        // Quotes do not force text: types are inferred from the content, so "12" is an integer.
        QTest::newRow("quoted number") << QByteArray("a\n\"12\"\n\"3\"\n") << "a" << "int64" << QStringList{"12", "3"};
        // Text after the closing quote is joined to the field instead of being an error, so "ab"cd
        // reads as abcd.
        QTest::newRow("text after closing quote") << QByteArray("a\n\"ab\"cd\n") << "a" << "object" << QStringList{"abcd"};
        // A quote opens a quoted field at the start of the field. Later in an unquoted field it is
        // an ordinary character, or the rest of the file would be swallowed.
        QTest::newRow("quote inside unquoted") << QByteArray("a\n5\" screen\n") << "a" << "object"
                                               << QStringList{"5\" screen"};
        // The three bytes of the mark are dropped. Left in, they would become part of the first
        // column's name.
        QTest::newRow("bom") << QByteArray("\xEF\xBB\xBFid\n1\n") << "id" << "int64" << QStringList{"1"};
        // Blank lines before the header are skipped too, so the names come from the second line
        // here.
        QTest::newRow("blank lines skipped") << QByteArray("\na\n1\n\n2\n\n") << "a" << "int64" << QStringList{"1", "2"};
        // A line of only spaces and tabs is a blank line too, whatever the number of columns;
        // a tab is a blank only where it is not the delimiter.
        QTest::newRow("line of blanks skipped") << QByteArray("a,b\n1,2\n   \n3,4\n") << "a,b" << "int64,int64"
                                                << QStringList{"1|2", "3|4"};
        QTest::newRow("blanks and tabs, crlf") << QByteArray(" \t \r\na,b\r\n1,2\r\n \t \r\n3,4\r\n") << "a,b"
                                               << "int64,int64" << QStringList{"1|2", "3|4"};
        // The last line is a single tab with no line break after it, and it is dropped as well.
        QTest::newRow("line of blanks in one column") << QByteArray("a\n1\n  \n3\n\t") << "a" << "int64"
                                                      << QStringList{"1", "3"};
        QTest::newRow("blanks before a value are kept") << QByteArray("a,b\n  ,2\n") << "a,b" << "object,int64"
                                                        << QStringList{"  |2"};
        QTest::newRow("ints") << QByteArray("a\n-1\n+2\n30\n") << "a" << "int64" << QStringList{"-1", "2", "30"};
        // One missing value turns a column of integers into float64, so 1 shows as 1.0.
        QTest::newRow("ints with missing are floats") << QByteArray("a,b\n1,x\n,y\n3,z\n") << "a,b" << "float64,object"
                                                      << QStringList{"1.0|x", "<NA>|y", "3.0|z"};
        QTest::newRow("floats") << QByteArray("a\n1.5\n2\n1e-05\n") << "a" << "float64" << QStringList{"1.5", "2.0", "1e-05"};
        // Integers beyond the signed 64-bit range never lose digits to a float.
        QTest::newRow("beyond int64 is uint64") << QByteArray("a\n18446744073709551615\n+7\n") << "a" << "uint64"
                                                << QStringList{"18446744073709551615", "7"};
        // The first value has 23 digits and fits no 64-bit integer, so the whole column is kept as
        // text and the 5 stays as it was typed.
        QTest::newRow("beyond uint64 is text") << QByteArray("a\n12345678901234567890123\n5\n") << "a" << "object"
                                               << QStringList{"12345678901234567890123", "5"};
        // The second value is 2^63, one past the largest int64, and -1 does not fit uint64. No
        // integer type holds both, so the column is text.
        QTest::newRow("negative and beyond int64 is text") << QByteArray("a\n-1\n9223372036854775808\n") << "a" << "object"
                                                           << QStringList{"-1", "9223372036854775808"};
        // A missing value turns smaller integers into floats. Here a float would lose digits of
        // 18446744073709551615, so text is chosen instead.
        QTest::newRow("beyond int64 with missing is text") << QByteArray("a,b\n18446744073709551615,1\n,2\n") << "a,b"
                                                           << "object,int64" << QStringList{"18446744073709551615|1", "<NA>|2"};
        // The 0.5 already makes this a column of floats, so the long integer is rounded like the
        // others and shows as 1e+20.
        QTest::newRow("beyond int64 among floats is float") << QByteArray("a\n99999999999999999999\n0.5\n") << "a"
                                                            << "float64" << QStringList{"1e+20", "0.5"};
        QTest::newRow("bools") << QByteArray("a\nTrue\nfalse\nTRUE\n") << "a" << "bool" << QStringList{"True", "False", "True"};
        // A missing value leaves a column of flags as bool, unlike a column of integers, which
        // changes its type.
        QTest::newRow("bools with missing") << QByteArray("a,b\nTrue,1\n,2\n") << "a,b" << "bool,int64"
                                            << QStringList{"True|1", "<NA>|2"};
        // A date alone reads as midnight. Both the date and the form with "T" and a fraction are
        // taken in one column, and .5 seconds show as .500000.
        QTest::newRow("datetimes") << QByteArray("a,b\n2021-03-04,1\n2021-03-04T10:11:12.5,2\n,3\n")
                                   << "a,b" << "datetime64[ns],int64"
                                   << QStringList{"2021-03-04 00:00:00|1", "2021-03-04 10:11:12.500000|2", "<NA>|3"};
        QTest::newRow("mixed stays text") << QByteArray("a\n1\nx\n2.5\n") << "a" << "object" << QStringList{"1", "x", "2.5"};
        QTest::newRow("number and bool is text") << QByteArray("a\n1\nTrue\n") << "a" << "object" << QStringList{"1", "True"};
        // One text makes the column text, and its other cells keep their written form. If 007 were
        // turned into a number first, it would come back as 7.
        QTest::newRow("leading zeros kept in text") << QByteArray("a\n007\nabc\n") << "a" << "object"
                                                    << QStringList{"007", "abc"};
        // A column with no value at all is float64, provided there are rows. With a header alone,
        // as in the "header only" row, the columns are object.
        QTest::newRow("empty column is float") << QByteArray("a,b\n1,\n2,\n") << "a,b" << "int64,float64"
                                               << QStringList{"1|<NA>", "2|<NA>"};
        // A quoted empty field is a text of length zero, which makes the column object. A bare
        // empty field is a missing value, so the two rows differ.
        QTest::newRow("quoted empty is empty text") << QByteArray("a,b\n1,\"\"\n2,\n") << "a,b" << "int64,object"
                                                    << QStringList{"1|", "2|<NA>"};
        // The trailing delimiter stands for a last, empty field, so this row has two fields and is
        // not short.
        QTest::newRow("trailing delimiter") << QByteArray("a,b\n1,\n") << "a,b" << "int64,float64"
                                            << QStringList{"1|<NA>"};
        QTest::newRow("utf8") << QByteArray("name\nZürich\n東京\n") << "name" << "object" << QStringList{"Zürich", "東京"};
        QTest::newRow("header only") << QByteArray("a,b\n") << "a,b" << "object,object" << QStringList{};
        // An empty name becomes "Unnamed: " and its position counted from 0, here 1. Repeats of a
        // get the suffixes .1 and .2.
        QTest::newRow("empty and repeated names") << QByteArray("a,,a,a\n1,2,3,4\n") << "a,Unnamed: 1,a.1,a.2"
                                                  << "int64,int64,int64,int64" << QStringList{"1|2|3|4"};
    }
    void read_cases()
    {
        // The shared helper fetches the row and compares the results, so just the read call is
        // given here.
        frametest::check_read_case([](const QByteArray &input) { return CsvReader::read_bytes(input); });
    }

    void options()
    {
        CsvReadOptions tab;
        tab.delimiter = '\t';
        auto df = CsvReader::read_bytes("a\tb\n1,5\tx y\n", tab);
        // With a tab as the delimiter a comma is an ordinary character, so 1,5 stays one cell of
        // text.
        QCOMPARE(rows_of(*df), QStringList{"1,5|x y"});
        // A tab that is the delimiter makes a record of missing fields, not a blank line.
        df = CsvReader::read_bytes("a\tb\n1\t2\n\t\n \n3\t4\n", tab);
        // The row of missing values turns the integers into floats, hence 1.0. The line with a
        // single space is still dropped, which leaves three rows out of four lines.
        QCOMPARE(rows_of(*df), QStringList({"1.0|2.0", "<NA>|<NA>", "3.0|4.0"}));

        CsvReadOptions no_header;
        no_header.header = false;
        df = CsvReader::read_bytes("1,x\n2,y\n", no_header);
        // Without a header the columns are named by position, from "0", and the first line counts
        // as data.
        QCOMPARE(df->column_names(), QStringList({"0", "1"}));
        QCOMPARE(df->row_count(), 2);

        CsvReadOptions text_only;
        text_only.infer_types = false;
        df = CsvReader::read_bytes("a\n1\n2\n", text_only);
        // With inference off, a column of plain integers stays text.
        QCOMPARE(df->type_names(), QStringList{"object"});
    }

    void fixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("rows");
        // A CRLF inside quotes is kept as two characters in the cell, although outside quotes it
        // ends the record.
        QTest::newRow("bom, quotes and crlf") << "bom_quotes.csv" << QStringList{"1|Smith, J|said \"hi\"\r\nthen left", "2|Zoë|<NA>"};
        QTest::newRow("header only") << "header_only.csv" << QStringList{};
        QTest::newRow("duplicate names") << "duplicate_names.csv" << QStringList{"1|2|3|4|5"};
    }
    void fixtures()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, rows);
        auto df = CsvReader::read_file(data_path(file));
        QCOMPARE(rows_of(*df), rows);
        if (file == "header_only.csv")
            QCOMPARE(df->column_names(), QStringList({"a", "b", "c"}));
        if (file == "duplicate_names.csv")
            QCOMPARE(df->column_names(), QStringList({"a", "b", "a.2", "Unnamed: 3", "a.1"}));
    }

    void bad_input_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qlonglong>("line");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("problem");
        QTest::newRow("long row") << "long_row.csv" << 3LL << QString() << "this row has 4 fields, the header has 3";
        QTest::newRow("unterminated") << "unterminated.csv" << 2LL << "b" << "unterminated quoted field";
        QTest::newRow("invalid utf8") << "invalid_utf8.csv" << 3LL << "b" << "invalid UTF-8";
        QTest::newRow("empty") << "empty.csv" << 0LL << QString() << "the file is empty";
        QTest::newRow("missing file") << "no_such_file.csv" << 0LL << QString() << "the file does not exist";
    }
    void bad_input()
    {
        QFETCH(QString, file);
        QFETCH(qlonglong, line);
        QFETCH(QString, column);
        QFETCH(QString, problem);
        try {
            CsvReader::read_file(data_path(file));
            // QFAIL leaves the slot, so a read that succeeds here fails the case. Without it the
            // catch block would be passed over and nothing checked.
            QFAIL("no error");
        } catch (const DataReadError &e) {
            QCOMPARE(e.file(), data_path(file));
            QCOMPARE(e.line(), line);
            QCOMPARE(e.column(), column);
            QCOMPARE(e.problem(), problem);
            QVERIFY(e.message().startsWith(data_path(file)));
            if (line > 0)
                QVERIFY(e.message().contains(QStringLiteral("line %1").arg(line)));
        }
    }

    // What is not a regular file is refused by its own reason before any reading: a folder, a
    // link to an endless device, a named pipe with no writer (which would block the reader).
    void paths_that_are_not_data_files_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("problem");
        const QString folder = QStringLiteral("this is a folder, not a data file");
        const QString special = QStringLiteral("this is not a regular file (a device, a pipe or a socket)");
        // The same four kinds of path are tried with three extensions, so the refusal has to hold
        // whichever reader the extension would select.
        for (const char *extension : {"csv", "json", "xlsx"}) {
            QTest::addRow("folder .%s", extension) << "folder" << extension << folder;
            QTest::addRow("device .%s", extension) << "device" << extension << special;
            QTest::addRow("pipe .%s", extension) << "pipe" << extension << special;
            QTest::addRow("dangling link .%s", extension) << "dangling" << extension << "the file does not exist";
        }
    }
    void paths_that_are_not_data_files()
    {
        QFETCH(QString, kind);
        QFETCH(QString, extension);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.") + extension);
        // The device is reached through a link because making a device node takes special rights.
        // The link carries the extension under test.
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (kind == QLatin1String("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
        try {
            FileReader::read(path);
            QFAIL("no error");
        } catch (const DataReadError &e) {
            // The error names the path as the caller gave it, not the target of a link.
            QCOMPARE(e.file(), path);
            QCOMPARE(e.problem(), problem);
        }
    }

    void repeated_header_names_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QStringList>("names");
        // A repeat never takes the name of a real column, wherever that column stands.
        QTest::newRow("suffix taken by a later name") << QByteArray("a,a,a.1,a") << QStringList{"a", "a.2", "a.1", "a.3"};
        // The second a cannot become a.1, as that is the first column's name, so it takes a.2. The
        // second a.1 is itself a repeat and becomes a.1.1.
        QTest::newRow("suffix of a suffix") << QByteArray("a.1,a,a,a.1") << QStringList{"a.1", "a", "a.2", "a.1.1"};
        // Once .1 is passed over, the numbering goes on from there: .2, then .3.
        QTest::newRow("suffix taken by an earlier name") << QByteArray("a.1,a,a,a") << QStringList{"a.1", "a", "a.2", "a.3"};
        // The first empty name becomes "Unnamed: 0" by its position, so the real name "Unnamed: 0"
        // after it counts as the repeat and gets .1. The third column is empty at position 2.
        QTest::newRow("empty names") << QByteArray(",Unnamed: 0,") << QStringList{"Unnamed: 0", "Unnamed: 0.1", "Unnamed: 2"};
    }
    void repeated_header_names()
    {
        QFETCH(QByteArray, header);
        QFETCH(QStringList, names);
        // A header line with no rows is enough to get the names.
        QCOMPARE(CsvReader::read_bytes(header + '\n')->column_names(), names);
    }

    // Each repeat of a name costs the same: this header took many minutes while every repeat
    // searched its suffix from ".1" up.
    void a_header_of_many_repeated_names()
    {
        // The read uses the default options, so the default limit on columns has to be at least
        // this number.
        constexpr int copies = 100000;
        QByteArray csv = "id";
        for (int i = 1; i < copies; ++i)
            csv += ",id";
        csv += '\n';
        // Nothing here measures time. Searching from ".1" for each repeat would take about 100000
        // * 100000 / 2, or 5000 million, tries, and would show as a very long run.
        const auto df = CsvReader::read_bytes(csv);
        QCOMPARE(df->column_count(), copies);
        QCOMPARE(df->column_name(1), QStringLiteral("id.1"));
        // The suffixes have no gaps, so the last of the 100000 columns is id.99999.
        QCOMPARE(df->column_name(copies - 1), QStringLiteral("id.%1").arg(copies - 1));
    }

    // Real files leave out empty trailing fields and hold one-field comment lines: such rows
    // read with the fields they leave out missing, and the report counts them, however the
    // file is split into pieces and sampled.
    void short_rows_read_as_missing_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<qlonglong>("chunk");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<qlonglong>("short_rows");
        const QStringList all{"1.0|Ash|2001-02-03 00:00:00|2001-06-01 00:00:00|2003-01-31 00:00:00",
                              "2.0|Birch|2002-02-03 00:00:00|2002-06-01 00:00:00|<NA>",
                              "3.0|Cedar|2003-02-03 00:00:00|<NA>|<NA>", "# the next one is planned|<NA>|<NA>|<NA>|<NA>"};
        // The rows for Birch and Cedar and the comment line leave out fields, which makes three
        // short rows.
        QTest::newRow("whole file") << int(SamplingMethod::ALL) << 0LL << all << 3LL;
        QTest::newRow("small pieces") << int(SamplingMethod::ALL) << 16LL << all << 3LL;
        // Short rows are counted among the rows kept: of the top two just Birch is short, so the
        // count is 1 and not 3.
        QTest::newRow("top two") << int(SamplingMethod::TOP) << 0LL << all.mid(0, 2) << 1LL;
        QTest::newRow("bottom one, small pieces") << int(SamplingMethod::BOTTOM) << 16LL << all.mid(3) << 1LL;
    }
    void short_rows_read_as_missing()
    {
        QFETCH(int, method);
        QFETCH(qlonglong, chunk);
        QFETCH(QStringList, rows);
        QFETCH(qlonglong, short_rows);
        ReadReport report;
        CsvReadOptions opt;
        // The row limit is the number of rows expected. For ALL it has no effect, as the "all" row
        // of sampling_data shows.
        opt.sampling = {.method = SamplingMethod(method), .rows = int64_t(rows.size()), .seed = 1};
        opt.chunk_bytes = chunk;
        // The reader writes its counts into this object through the pointer, so it has to live
        // until the read returns.
        opt.report = &report;
        const auto df = CsvReader::read_file(data_path(QStringLiteral("short_rows.csv")), opt);
        QCOMPARE(df->column_names(), QStringList({"version", "name", "created", "release", "retired"}));
        // Types are compared for the full read alone, because a sample infers them from its own
        // rows. The comment line makes version a text column, and the top two rows do not contain
        // it.
        if (SamplingMethod(method) == SamplingMethod::ALL)
            QCOMPARE(df->type_names(),
                     QStringList({"object", "object", "datetime64[ns]", "datetime64[ns]", "datetime64[ns]"}));
        QCOMPARE(rows_of(*df), rows);
        QCOMPARE(report.short_rows, short_rows);
    }

    // Short rows under a wide header take no bytes for the cells they leave out: past the
    // limit of such cells the file is refused before its columns are made, and below it the
    // cells read as missing, whatever the pieces and the sampling.
    void short_rows_under_a_wide_header_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("method");
        QTest::addColumn<qlonglong>("chunk");
        // 2100 rows of 100000 columns are 210 million cells. Less the 2100 numbers and the 1050
        // values in the third column, 209,996,850 are missing, which is past 200 million.
        QTest::newRow("past the limit") << 100000 << 2100 << int(SamplingMethod::ALL) << 0LL;
        QTest::newRow("past the limit, pieces") << 100000 << 2100 << int(SamplingMethod::ALL) << 4096LL;
        QTest::newRow("past the limit, top rows") << 100000 << 2100 << int(SamplingMethod::TOP) << 0LL;
        QTest::newRow("past the limit, random rows") << 100000 << 2100 << int(SamplingMethod::RANDOM) << 4096LL;
        // Here 300 * 500 = 150,000 cells, less 500 and 250, leave 149,250 missing.
        QTest::newRow("below the limit") << 300 << 500 << int(SamplingMethod::ALL) << 0LL;
        QTest::newRow("below the limit, pieces") << 300 << 500 << int(SamplingMethod::ALL) << 64LL;
        QTest::newRow("below the limit, bottom rows") << 300 << 500 << int(SamplingMethod::BOTTOM) << 64LL;
    }
    void short_rows_under_a_wide_header()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(int, method);
        QFETCH(qlonglong, chunk);
        QByteArray csv = "c0";
        for (int i = 1; i < columns; ++i)
            csv += ",c" + QByteArray::number(i);
        csv += "\n";
        // Each row holds its own number and, every other row, a value in the third column.
        for (int r = 0; r < rows; ++r)
            csv += QByteArray::number(r) + (r % 2 ? ",,x\n" : "\n");
        ReadReport report;
        CsvReadOptions opt;
        // The row limit equals the number of rows in the file, so each sampling method keeps them
        // all and the same counts hold for each.
        opt.sampling = {.method = SamplingMethod(method), .rows = rows, .seed = 1};
        opt.chunk_bytes = chunk;
        opt.report = &report;
        // Each row has one cell for its number, and the odd rows, half of them, one more. Both row
        // counts in the table are even, so rows / 2 is exact. The product is made in 64 bits.
        const qint64 missing = qint64(rows) * columns - rows - rows / 2;
        // This number has to follow the reader's own limit, as it decides whether the case expects
        // an error or a frame.
        if (missing > 200000000) {
            try {
                CsvReader::read_bytes(csv, opt, QStringLiteral("short.csv"));
                QFAIL("no error");
            } catch (const DataReadError &e) {
                QVERIFY2(e.problem().contains(QStringLiteral("beyond the limit of 200 million missing cells")), qPrintable(e.problem()));
            }
            return;
        }
        const auto df = CsvReader::read_bytes(csv, opt, QStringLiteral("short.csv"));
        QCOMPARE(df->column_count(), columns);
        QCOMPARE(df->row_count(), rows);
        // The longest row has three fields under a header of 300, so every row is short.
        QCOMPARE(report.short_rows, qlonglong(rows));
        QCOMPARE(df->type_names().value(0), QStringLiteral("int64"));
        // The second column holds no value in any row: the odd rows have an empty field there and
        // the even ones leave it out. A column without values is float64.
        QCOMPARE(df->type_names().value(1), QStringLiteral("float64"));
        QCOMPARE(df->type_names().value(2), QStringLiteral("object"));
        QCOMPARE(df->column(1)->null_count(), rows);
        // The odd rows hold an x in this column, so 250 of the 500 cells are missing.
        QCOMPARE(df->column(2)->null_count(), rows - rows / 2);
        QCOMPARE(df->column(columns - 1)->null_count(), rows);
        // Row 1 is the first odd row, written as 1,,x.
        QCOMPARE(df->cell_text(1, 2), QStringLiteral("x"));
    }

    // A header of more names than the limit is refused with the count and the limit, and
    // without holding every name first.
    void header_wider_than_the_limit_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("header");
        // The limit itself is allowed: 50 columns pass and 51 are refused.
        QTest::newRow("at the limit") << 50 << true;
        QTest::newRow("one past the limit") << 51 << true;
        QTest::newRow("first row without a header") << 51 << false;
        // The message has to give the full count of 400000, so the reader goes on counting after
        // it has stopped keeping names.
        QTest::newRow("far past the limit") << 400000 << true;
    }
    void header_wider_than_the_limit()
    {
        QFETCH(int, columns);
        QFETCH(bool, header);
        QByteArray csv = "x";
        for (int i = 1; i < columns; ++i)
            csv += ",x";
        csv += "\n";
        CsvReadOptions opt;
        // A low limit lets the edge be tested with short input.
        opt.max_columns = 50;
        opt.header = header;
        if (columns <= opt.max_columns) {
            QCOMPARE(CsvReader::read_bytes(csv, opt)->column_count(), columns);
            return;
        }
        try {
            CsvReader::read_bytes(csv, opt, QStringLiteral("wide.csv"));
            QFAIL("no error");
        } catch (const DataReadError &e) {
            QCOMPARE(e.message(), QStringLiteral("wide.csv: line 1: the %1 has %2 columns, more than the limit of 50 columns")
                                      .arg(header ? QStringLiteral("header") : QStringLiteral("first row"))
                                      .arg(columns));
        }
    }

    void error_lines_count_line_breaks_in_quotes_data()
    {
        QTest::addColumn<QByteArray>("line_end");
        QTest::newRow("lf") << QByteArray("\n");
        QTest::newRow("crlf") << QByteArray("\r\n");
        QTest::newRow("cr") << QByteArray("\r");
    }
    void error_lines_count_line_breaks_in_quotes()
    {
        QFETCH(QByteArray, line_end);
        QByteArray csv = "a,b\n\"x\ny\",1\n2,3,4\n";
        // The break inside the quotes is replaced too, so with CRLF the pair has to count as one
        // line and not two.
        csv.replace("\n", line_end);
        try {
            // The third argument takes the place of a file name in the message, as bytes have no
            // path.
            CsvReader::read_bytes(csv, {}, "pasted");
            QFAIL("no error");
        } catch (const DataReadError &e) {
            QCOMPARE(e.line(), 4);
            QCOMPARE(e.message(), QStringLiteral("pasted: line 4: this row has 3 fields, the header has 2"));
        }
    }

    // Sampling that reads every record anyway rejects a file as the full read does, wherever
    // the bad record lies.
    void sampling_rejects_what_the_full_read_rejects_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("method");
        QTest::newRow("long row, bottom") << "long_row.csv" << int(SamplingMethod::BOTTOM);
        QTest::newRow("long row, random") << "long_row.csv" << int(SamplingMethod::RANDOM);
        QTest::newRow("invalid utf8, bottom") << "invalid_utf8.csv" << int(SamplingMethod::BOTTOM);
        QTest::newRow("invalid utf8, random") << "invalid_utf8.csv" << int(SamplingMethod::RANDOM);
    }
    void sampling_rejects_what_the_full_read_rejects()
    {
        QFETCH(QString, file);
        QFETCH(int, method);
        QString full_error;
        try {
            CsvReader::read_file(data_path(file));
            QFAIL("the full read takes the file");
        } catch (const DataReadError &e) {
            // The message of the full read is the expected value, so the sampled reads have to
            // name the same line and reason.
            full_error = e.message();
        }
        // Pieces of 8 bytes are very small, so the bad record and its line number have to be found
        // across many cuts.
        for (qlonglong chunk : {0LL, 8LL}) {
            CsvReadOptions opt;
            // One row is asked for, so the bad record may well not be part of the sample and still
            // has to be reported.
            opt.sampling = {.method = SamplingMethod(method), .rows = 1, .seed = 3};
            opt.chunk_bytes = chunk;
            try {
                const auto df = CsvReader::read_file(data_path(file), opt);
                QFAIL(qPrintable(QStringLiteral("loaded %1 rows").arg(df->row_count())));
            } catch (const DataReadError &e) {
                QCOMPARE(e.message(), full_error);
            }
        }
    }

    void sampling_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<qlonglong>("n");
        QTest::addColumn<QString>("ids");
        // ALL ignores the row limit: 2 is given and all ten rows come back.
        QTest::newRow("all") << int(SamplingMethod::ALL) << 2LL << "0,1,2,3,4,5,6,7,8,9";
        QTest::newRow("top") << int(SamplingMethod::TOP) << 3LL << "0,1,2";
        QTest::newRow("top more than rows") << int(SamplingMethod::TOP) << 30LL << "0,1,2,3,4,5,6,7,8,9";
        // A limit of zero gives a frame without rows, not an error and not the whole file.
        QTest::newRow("top zero") << int(SamplingMethod::TOP) << 0LL << "";
        QTest::newRow("bottom") << int(SamplingMethod::BOTTOM) << 3LL << "7,8,9";
        QTest::newRow("bottom more than rows") << int(SamplingMethod::BOTTOM) << 12LL << "0,1,2,3,4,5,6,7,8,9";
    }
    void sampling()
    {
        QFETCH(int, method);
        QFETCH(qlonglong, n);
        QFETCH(QString, ids);
        QByteArray csv = "id,label\n";
        // Record 5 holds a line break in quotes, so the sample has to count records and not lines.
        for (int i = 0; i < 10; ++i)
            csv += QByteArray::number(i) + (i == 5 ? ",\"multi\nline\"\n" : ",x\n");
        // With pieces of 16 bytes the wanted rows are spread over several pieces and have to be
        // picked by their place in the whole file.
        for (qlonglong chunk : {0LL, 16LL}) {
            CsvReadOptions opt;
            opt.sampling = {.method = SamplingMethod(method), .rows = n};
            opt.chunk_bytes = chunk;
            auto df = CsvReader::read_bytes(csv, opt);
            QStringList got;
            for (int64_t r = 0; r < df->row_count(); ++r)
                got << df->cell_text(r, "id");
            QCOMPARE(got.join(','), ids);
        }
    }

    void random_sampling_is_seeded_and_ordered()
    {
        const QByteArray csv = generated_csv(2000);
        auto read = [&](uint64_t seed, int64_t chunk) {
            CsvReadOptions opt;
            opt.sampling = {.method = SamplingMethod::RANDOM, .rows = 50, .seed = seed};
            opt.chunk_bytes = chunk;
            return CsvReader::read_bytes(csv, opt);
        };
        // a and b differ in the piece size alone, a and c in the seed alone, so each comparison
        // below tests one thing.
        auto a = read(7, 0), b = read(7, 4096), c = read(8, 0);
        QCOMPARE(a->row_count(), 50);
        QVERIFY(a->equals(*b));   // the pieces do not change the sample
        QVERIFY(!a->equals(*c));  // another seed gives other rows
        auto ids = a->column("id")->int64_data();
        // Strictly rising ids show two things: the sample keeps the order of the file and no row
        // is drawn twice.
        for (size_t i = 1; i < ids.size(); ++i)
            QVERIFY(ids[i - 1] < ids[i]);
        QCOMPARE(a->type_names(), QStringList({"int64", "float64", "bool", "object", "datetime64[ns]"}));
        // A sample of all rows keeps them all.
        CsvReadOptions opt;
        // 5000 rows are asked for and the file has 2000, so the limit is past the end.
        opt.sampling = {.method = SamplingMethod::RANDOM, .rows = 5000, .seed = 1};
        QCOMPARE(CsvReader::read_bytes(csv, opt)->row_count(), 2000);
    }

    void sampled_rows_decide_types()
    {
        // Only the kept rows are inferred: the text row at the end is not in the top rows.
        CsvReadOptions opt;
        opt.sampling = {.method = SamplingMethod::TOP, .rows = 2};
        auto df = CsvReader::read_bytes("a\n1\n2\nx\n", opt);
        QCOMPARE(df->type_names(), QStringList{"int64"});
    }

    void pieces_give_the_same_frame_data()
    {
        QTest::addColumn<bool>("stray_quotes");
        QTest::newRow("well formed") << false;
        QTest::newRow("stray quotes") << true;
    }
    void pieces_give_the_same_frame()
    {
        QFETCH(bool, stray_quotes);
        const QByteArray csv = generated_csv(3000, stray_quotes);
        CsvReadOptions one;
        // The read on one thread is the reference the split reads are compared with.
        one.threads = 1;
        auto whole = CsvReader::read_bytes(csv, one);
        QCOMPARE(whole->row_count(), 3000);
        QCOMPARE(whole->type_names(), QStringList({"int64", "float64", "bool", "object", "datetime64[ns]"}));
        // The sizes are no multiples of one another, so the cuts fall at different places, some of
        // them inside quoted labels with line breaks.
        for (int64_t chunk : {64LL, 1000LL, 7777LL}) {
            CsvReadOptions opt;
            opt.threads = 4;
            opt.chunk_bytes = chunk;
            auto df = CsvReader::read_bytes(csv, opt);
            QVERIFY(df->equals(*whole));
        }
        // Checks one cell against known text, as frames that are equal could still be wrong in the
        // same way.
        QCOMPARE(whole->cell_text(7, "label"), QStringLiteral("x, \"7\"\nline"));
    }

    // Pieces are cut at line ends first; a cut inside a quoted field is found while the
    // pieces are read (those still reading stop early) and the file is cut again.
    void cuts_inside_quoted_fields_data()
    {
        QTest::addColumn<bool>("stray_quotes");
        QTest::newRow("line breaks in quotes") << false;
        QTest::newRow("and stray quotes") << true;
    }
    void cuts_inside_quoted_fields()
    {
        QFETCH(bool, stray_quotes);
        // Every record holds a line break in quotes, so about every other cut falls inside one.
        QByteArray csv = "id,text\n";
        const QByteArray half(40, 'a');
        for (int i = 0; i < 40000; ++i) {
            csv += QByteArray::number(i) + ',';
            // Every thousandth record holds a single quote inside an unquoted field. From there
            // on, counting quotes alone no longer tells whether a position lies inside a quoted
            // field.
            csv += stray_quotes && i % 1000 == 999 ? QByteArray("5\" screen") : '"' + half + '\n' + half + '"';
            csv += '\n';
        }
        CsvReadOptions one;
        one.threads = 1;
        const DataFramePtr whole = CsvReader::read_bytes(csv, one);
        QCOMPARE(whole->row_count(), 40000);
        QCOMPARE(whole->cell_text(0, "text"), QString::fromLatin1(half + '\n' + half));
        CsvReadOptions opt;
        opt.threads = 4;
        // The text is about 3.6 million bytes, so this gives around 18 pieces for the four
        // threads.
        opt.chunk_bytes = 200000;
        QVERIFY(CsvReader::read_bytes(csv, opt)->equals(*whole));
    }

    // One quoted field far longer than a piece, with line breaks (and doubled quotes) all
    // through it: cut in pieces, the read gives the frame of one thread, and the pieces cut
    // inside the field stop at their ends. The first attempt may read the file once more at
    // most, where reading the field to its end in the first piece and then again cost twice.
    void long_quoted_field_across_pieces_data()
    {
        QTest::addColumn<int>("field_kib");
        QTest::addColumn<int>("after");  // records after the field
        QTest::newRow("near the start") << 2048 << 3000;
        QTest::newRow("at the end") << 1024 << 0;
    }
    void long_quoted_field_across_pieces()
    {
        QFETCH(int, field_kib);
        QFETCH(int, after);
        QByteArray csv = "id,text,n\n1,short,1\n2,\"two\nlines\",2\n3,";
        QByteArray field = "\"";
        // Every fiftieth turn adds doubled quotes, a comma and a line break, the others 60 letters
        // and a line break. The field thus looks like ordinary records to a reader that starts in
        // its middle.
        for (int i = 0; field.size() < field_kib * 1024; ++i)
            field += i % 50 == 0 ? QByteArray("say \"\"hi\"\", \n") : QByteArray(60, char('a' + i % 26)) + '\n';
        field += '"';
        csv += field + ",3\n";
        for (int i = 0; i < after; ++i)
            csv += QByteArray::number(4 + i) + ",row" + QByteArray::number(i) + ',' + QByteArray::number(i) + '\n';

        ReadReport one_report;
        CsvReadOptions one;
        one.threads = 1;
        one.report = &one_report;
        const DataFramePtr whole = CsvReader::read_bytes(csv, one);
        // Three records stand before the generated ones: the short one, the one with two lines and
        // the one with the long field.
        QCOMPARE(whole->row_count(), 3 + after);
        QCOMPARE(whole->type_names(), QStringList({"int64", "object", "int64"}));
        // The cell is shorter than the written field by the two enclosing quotes and by one
        // character for each doubled quote.
        QCOMPARE(whole->cell_text(2, "text").size(), field.size() - 2 - field.count("\"\""));
        // The 10 bytes are the header line, "id,text,n" and its line break. Even on one thread the
        // reader goes over the rest at least twice, and the bound below builds on that.
        QVERIFY(one_report.bytes_tokenized >= 2 * (csv.size() - 10));

        // A field of 2048 KiB covers about 64 pieces of this size, so most cuts fall inside it.
        constexpr int64_t piece = 32 * 1024;
        ReadReport report;
        CsvReadOptions opt;
        opt.threads = 4;
        opt.chunk_bytes = piece;
        opt.report = &report;
        QVERIFY(CsvReader::read_bytes(csv, opt)->equals(*whole));
        // One and a half times two passes is three, which leaves room for one lost pass over the
        // file. The four pieces added allow each thread to run on for one more piece.
        QVERIFY2(report.bytes_tokenized <= one_report.bytes_tokenized * 3 / 2 + 4 * piece,
                 qPrintable(QStringLiteral("%1 bytes split into records, %2 on one thread")
                                .arg(report.bytes_tokenized)
                                .arg(one_report.bytes_tokenized)));
    }

    void type_merge_across_pieces()
    {
        // The first piece sees integers only, a later one a float and a text.
        QByteArray csv = "a,b\n";
        for (int i = 0; i < 500; ++i)
            csv += QByteArray::number(i) + ',' + QByteArray::number(i) + '\n';
        csv += "1.5,x\n";
        CsvReadOptions opt;
        // Pieces this small put the float and the text of the last record far from the first
        // integers, so the types have to be merged after the pieces are read.
        opt.chunk_bytes = 256;
        auto df = CsvReader::read_bytes(csv, opt);
        QCOMPARE(df->type_names(), QStringList({"float64", "object"}));
        // The later 1.5 turns the whole column into floats, so the 3 of the first piece shows as
        // 3.0.
        QCOMPARE(df->cell_text(3, "a"), QStringLiteral("3.0"));
        // A negative row counts from the end, so -1 is the last record.
        QCOMPARE(df->cell_text(-1, "b"), QStringLiteral("x"));
        // The second column became text, and its earlier cells show the digits as written, "3",
        // not a number formatted again.
        QCOMPARE(df->cell_text(3, "b"), QStringLiteral("3"));
    }

    void errors_in_later_pieces_name_the_line()
    {
        QByteArray csv = "a,b\n";
        // Each record covers two lines, so a piece has to count the breaks in quotes as well as
        // its records.
        for (int i = 0; i < 500; ++i)
            csv += "\"x\ny\"," + QByteArray::number(i) + '\n';
        csv += "1,2,3\n";
        CsvReadOptions opt;
        opt.chunk_bytes = 300;
        try {
            CsvReader::read_bytes(csv, opt, "big.csv");
            QFAIL("no error");
        } catch (const DataReadError &e) {
            // One header line, 500 records of two lines and then the bad row: 1 + 1000 + 1 = 1002.
            // The line is counted from the start of the text, not of the piece.
            QCOMPARE(e.line(), 1 + 500 * 2 + 1);
        }
    }

    void cancel_and_progress()
    {
        const QByteArray csv = generated_csv(5000);
        CsvReadOptions opt;
        opt.chunk_bytes = 1024;
        opt.control.is_cancelled = [] { return true; };
        // A cancelled read ends in an exception, so a caller cannot mistake part of a file for the
        // whole.
        QVERIFY_THROWS_EXCEPTION(CancelledError, CsvReader::read_bytes(csv, opt));

        QList<double> seen;
        CsvReadOptions opt2;
        opt2.chunk_bytes = 1024;
        opt2.control.progress = [&](double f) { seen << f; };
        CsvReader::read_bytes(csv, opt2);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last(), 1.0);
        // Progress may repeat a value but does not go back, even though the file is read in many
        // pieces.
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY(seen[i - 1] <= seen[i]);
    }

    void write_texts()
    {
        // The second list of a column marks which cells hold a value. The 0 in x is marked
        // missing, so it is written as nothing and not as "0".
        auto df = DataFrame::make(
            {"n", "x", "t", "b"},
            {Column::from_int64({1, 2, 3}), Column::from_double({12.5, 0, 1e-05}, {1, 0, 1}),
             Column::from_strings({"plain", "a,b \"q\"", ""}, {1, 1, 1}), Column::from_bool({1, 0, 0}, {1, 1, 0})});
        // A missing cell is written as nothing and an empty text as two quotes. Without that
        // difference the empty text in the last row would read back as missing.
        QCOMPARE(QString::fromUtf8(CsvWriter::to_bytes(*df)),
                 QStringLiteral("n,x,t,b\n1,12.5,plain,True\n2,,\"a,b \"\"q\"\"\",False\n3,1e-05,\"\",\n"));
        auto back = CsvReader::read_bytes(CsvWriter::to_bytes(*df));
        QVERIFY(back->equals(*df));
    }

    void write_file_round_trip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.csv");
        // These rows hold quotes, commas and line breaks, so the file has to keep them through
        // both the writer and the reader.
        auto df = CsvReader::read_bytes(generated_csv(300));
        CsvWriter::write_file(*df, path);
        QVERIFY(CsvReader::read_file(path)->equals(*df));
        // The writer does not create missing folders: the write fails with an error of its own
        // type.
        QVERIFY_THROWS_EXCEPTION(DataWriteError, CsvWriter::write_file(*df, dir.filePath("no/such/dir/out.csv")));
    }

    void tsv_round_trip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("types");
        // Bob has no age, so the Age column becomes float64 although 31 was written as an integer.
        QTest::newRow("spreadsheet cells") << "Name\tAge\tScore\nAnn\t31\t1.5\nBob\t\t2\n" << "object,float64,float64";
        QTest::newRow("cell with tab") << "a\tb\n\"x\ty\"\t1\n" << "object,int64";
        QTest::newRow("dates and bools") << "d\tok\n2021-03-04 00:00:00\tTrue\n" << "datetime64[ns],bool";
    }
    void tsv_round_trip()
    {
        QFETCH(QString, text);
        QFETCH(QString, types);
        auto df = TsvText::to_frame(text);
        QCOMPARE(df->type_names().join(','), types);
        const QString again = TsvText::from_frame(*df);
        // The check goes from frame to text to frame, so it also holds where the text itself
        // changes.
        QVERIFY(TsvText::to_frame(again)->equals(*df));
        if (!text.contains("Bob"))  // floats from ints write as "31.0"
            QCOMPARE(again, text);
    }

    void file_kinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("csv") << "t.csv" << int(FileKind::CSV);
        // The extension is matched in any letter case.
        QTest::newRow("tsv") << "t.TSV" << int(FileKind::TSV);
        QTest::newRow("txt") << "t.txt" << int(FileKind::TEXT);
        QTest::newRow("json") << "t.json" << int(FileKind::JSON);
        QTest::newRow("json lines") << "t.jsonl" << int(FileKind::JSON_LINES);
        QTest::newRow("xlsx") << "t.xlsx" << int(FileKind::XLSX);
    }
    void file_kinds()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        // The kind follows from the name alone: no file of that name has been made at this point.
        QCOMPARE(int(FileReader::kind_of(name)), kind);
        auto df = CsvReader::read_bytes(generated_csv(40));
        QTemporaryDir dir;
        FileWriter::write(*df, dir.filePath(name));
        // 30 of the 40 rows are asked for, so each kind of file has to honour the sampling and not
        // just the CSV reader.
        auto back = FileReader::read(dir.filePath(name), {.sampling = {.method = SamplingMethod::TOP, .rows = 30}});
        // Equality with the original rows means that each format has to bring back integers,
        // floats, flags, dates and texts with line breaks.
        QVERIFY(back->equals(*df->head(30)));
    }

    void unsupported_file_kind()
    {
        QTemporaryDir dir;
        // An extension that is not handled gives the same error type as a bad file, for reading
        // here and for writing below, so a caller has one type to catch for each direction.
        QVERIFY_THROWS_EXCEPTION(DataReadError, FileReader::read(dir.filePath("x.parquet")));
        QVERIFY_THROWS_EXCEPTION(DataWriteError, FileWriter::write(DataFrame(), dir.filePath("x.parquet")));
    }

    void tsv_errors_name_the_clipboard()
    {
        try {
            TsvText::to_frame("a\tb\n1\t2\t3\n");
            QFAIL("no error");
        } catch (const DataReadError &e) {
            // Pasted text has no path, so "clipboard" takes the place of the file name in the
            // error.
            QCOMPARE(e.file(), QStringLiteral("clipboard"));
            QCOMPARE(e.line(), 2);
        }
    }
};

// Gives these tests a program of their own, again without the need for a display.
QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
