// The XLSX reader and writer: round trips of every column type, and reading workbook
// features the writer does not produce (inline and rich strings, custom date formats, the
// 1904 date system, gaps, formulas, errors), sampling and damaged files.
#include <QtTest>
#include <zip.h>

#include "frame_test_util.h"
#include "vantrelcore/frame/value_format.h"
#include "vantrelcore/io/xlsx_common.h"
#include "vantrelcore/io/xlsx_reader.h"
#include "vantrelcore/io/xlsx_writer.h"

using namespace vantrelcore;
using frametest::rows_of;

namespace {

// Writes a workbook from its parts (name -> XML).
void write_zip(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    // ZIP_TRUNCATE empties any archive already at the path, so a test can call this twice on one
    // file and the second workbook holds no parts of the first.
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    QVERIFY(z);
    for (const auto &p : parts) {
        // The final 0 leaves ownership of the bytes with the caller: libzip keeps only a pointer
        // and reads through it at zip_close, so the parts must stay alive and unchanged until
        // then.
        zip_source_t *src = zip_source_buffer(z, p.second.constData(), zip_uint64_t(p.second.size()), 0);
        QVERIFY(zip_file_add(z, p.first.toUtf8().constData(), src, ZIP_FL_OVERWRITE) >= 0);
    }
    // The archive is written here, not as parts are added, so a compression or disk error shows up
    // in this result.
    QCOMPARE(zip_close(z), 0);
}

const QByteArray NS = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// Builds a two-sheet workbook around the given rows. Tests edit it by position, parts[1] being the
// relationships and parts[2] the shared strings, so the order of the list must stay as it is.
QList<QPair<QString, QByteArray>> workbook_parts(const QByteArray &sheet_data, bool date1904)
{
    // The first sheet is rId7, which is listed second among the relationships and has an absolute
    // target, so the reader must follow the id rather than take the first entry. Shared strings 0
    // to 2 are "name", "Rich" (two runs, with its phonetic text left out) and " a\nb ". Cell
    // styles 1 and 2 are dates (built-in format 14 and dd/mm/yyyy), while style 3 is a plain
    // number whose format merely quotes the word days.
    return {
        {"xl/workbook.xml",
         "<workbook " + NS + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             + (date1904 ? "<workbookPr date1904=\"1\"/>" : "")
             + "<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId7\"/><sheet name=\"Other\" sheetId=\"2\" r:id=\"rId8\"/>"
               "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId8\" Type=\"x\" Target=\"worksheets/other.xml\"/>"
         "<Relationship Id=\"rId7\" Type=\"x\" Target=\"/xl/worksheets/data.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml",
         "<sst " + NS + "><si><t>name</t></si><si><r><t>Ri</t></r><r><t>ch</t></r><rPh><t>skip</t></rPh></si>"
                        "<si><t xml:space=\"preserve\"> a_x000A_b </t></si></sst>"},
        {"xl/styles.xml",
         "<styleSheet " + NS + "><numFmts><numFmt numFmtId=\"170\" formatCode=\"dd/mm/yyyy\"/>"
                               "<numFmt numFmtId=\"171\" formatCode=\"&quot;days&quot; 0.0\"/></numFmts>"
                               "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"170\"/><xf numFmtId=\"171\"/>"
                               "</cellXfs></styleSheet>"},
        {"xl/worksheets/data.xml", "<worksheet " + NS + "><sheetData>" + sheet_data + "</sheetData></worksheet>"},
        {"xl/worksheets/other.xml", "<worksheet " + NS + "><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>"},
    };
}

}  // namespace

// Slots ending in _data supply the rows for the slot of the same name without the suffix, which
// then runs once per row. Files go into a temporary directory made by each test, so tests share no
// state.
class TestXlsx : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void round_trip()
    {
        // Midnight of 4 March 2021 in nanoseconds since 1970. The second date below adds 45296.5
        // seconds, that is 12:34:56.5, so fractions of a second are covered too.
        const int64_t day = ValueFormat::days_from_civil(2021, 3, 4) * 86400LL * 1000000000LL;
        // The second list given to a column marks which values are present, 0 meaning null. The
        // text column holds what XML would damage: markup characters, a line break, a control
        // character, outer spaces, and a literal _x0041_ that must not come back as "A".
        auto df = DataFrame::make(
            {"n", "x", "t", "b", "d", "name & <more>"},
            {Column::from_int64({1, -2, 3}), Column::from_double({12.5, 0, 1e-05}, {1, 0, 1}),
             Column::from_strings({"plain", "a\n\"b\" & <c>\x01 _x0041_", " padded "}),
             Column::from_bool({1, 0, 0}, {1, 1, 0}),
             Column::from_datetime_ns({day, day + 45296500000000LL, 0}, {1, 1, 0}),
             Column::from_category({0, 1, 0}, Column::from_strings({"lo", "hi"}))});
        QTemporaryDir dir;
        const QString path = dir.filePath("out.xlsx");
        XlsxWriter::write_file(*df, path);
        auto back = XlsxReader::read_file(path);
        QCOMPARE(back->column_names(), df->column_names());
        // A category column is read back as plain text, hence "object" for the last column. The
        // bool and datetime columns keep their types in spite of their nulls.
        QCOMPARE(back->type_names(), QStringList({"int64", "float64", "object", "bool", "datetime64[ns]", "object"}));
        // Comparing rendered rows instead of the frames lets the category column match by its
        // labels although its type has changed.
        QCOMPARE(rows_of(*back), rows_of(*df));
        // Writing over an existing workbook replaces it.
        XlsxWriter::write_file(*df->head(1), path);
        QCOMPARE(XlsxReader::read_file(path)->row_count(), 1);
    }

    void workbook_features()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("made.xlsx");
        // D1 and D4 are absent, row 3 is skipped and row 5 has no cells. The boolean in row 4 has
        // no reference, so it must land in the column after B4, which is C.
        const QByteArray rows =
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>when</t></is></c>"
            "<c r=\"C1\" t=\"s\"><v>1</v></c><c r=\"E1\"><v>2019</v></c></row>"
            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" s=\"1\"><v>44259.5</v></c>"
            "<c r=\"C2\" t=\"e\"><v>#DIV/0!</v></c><c r=\"D2\"><v>7</v></c><c r=\"E2\" s=\"3\"><v>2.5</v></c></row>"
            "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>A1</f><v>calc</v></c><c r=\"B4\" s=\"2\"><v>1</v></c>"
            "<c t=\"b\"><v>1</v></c><c r=\"E4\"><v>3</v></c></row>"
            "<row r=\"5\"></row>";
        write_zip(path, workbook_parts(rows, false));
        auto df = XlsxReader::read_file(path);
        // The missing D1 is named from its zero-based position, giving "Unnamed: 3", and the
        // numeric header 2019 becomes text.
        QCOMPARE(df->column_names(), QStringList({"name", "when", "Rich", "Unnamed: 3", "2019"}));
        // The third column mixes an error with a boolean, so it falls back to text. The fourth
        // holds the whole number 7 and a gap, and is therefore float64.
        QCOMPARE(df->type_names(), QStringList({"object", "datetime64[ns]", "object", "float64", "float64"}));
        // Only two rows come back, so neither the skipped row 3 nor the empty row 5 yields a row
        // of nulls. Serial 1 is 1900-01-01 although 44259 is 2021-03-04: the 1900 system counts a
        // 29 February 1900 that never was, so serials before it need a base one day later than
        // those after it.
        QCOMPARE(rows_of(*df), QStringList({" a\nb |2021-03-04 12:00:00|#DIV/0!|7.0|2.5",
                                            "calc|1900-01-01 00:00:00|True|<NA>|3.0"}));

        // In the 1904 system serial 0 is the first of January 1904. None of these rows and cells
        // has a reference, so their places come from their order alone.
        write_zip(path, workbook_parts("<row><c><v>1</v></c></row><row><c s=\"1\"><v>0</v></c></row>", true));
        XlsxReadOptions no_header;
        no_header.header = false;
        df = XlsxReader::read_file(path, no_header);
        QCOMPARE(df->column_names(), QStringList({"0"}));
        // One column holding both a number and a date becomes text, with each value written in its
        // own form.
        QCOMPARE(rows_of(*df), QStringList({"1", "1904-01-01 00:00:00"}));
    }

    void date_formats_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("is_date");
        QTest::newRow("iso") << "yyyy-mm-dd hh:mm:ss" << true;
        QTest::newRow("time") << "h:mm AM/PM" << true;
        QTest::newRow("general") << "General" << false;
        QTest::newRow("number") << "#,##0.00" << false;
        // From here on the codes contain letters that would look like date fields if taken alone:
        // d, y and s inside quotes, the d of a colour name, a d after a backslash, and the E of an
        // exponent.
        QTest::newRow("quoted letters") << "\"days\" 0" << false;
        QTest::newRow("colour bracket") << "[Red]0.00" << false;
        QTest::newRow("escaped") << "0\\d" << false;
        QTest::newRow("scientific") << "0.00E+00" << false;
    }
    void date_formats()
    {
        QFETCH(QString, code);
        QFETCH(bool, is_date);
        QCOMPARE(XlsxCommon::is_date_format(code), is_date);
    }

    // A date beyond the range of date-times keeps its column text rather than wrapping.
    void dates_beyond_the_range()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("far.xlsx");
        // Both columns start with the same ordinary date, so only the second data row can make
        // their types differ. Serial 2958465 is 9999-12-31, whereas 64-bit nanoseconds since 1970
        // run out in the year 2262.
        write_zip(path, workbook_parts("<row><c t=\"inlineStr\"><is><t>when</t></is></c><c t=\"inlineStr\"><is><t>near</t></is></c></row>"
                                       "<row><c s=\"1\"><v>44256</v></c><c s=\"1\"><v>44256</v></c></row>"
                                       "<row><c s=\"1\"><v>2958465</v></c><c s=\"1\"><v>44257.5</v></c></row>",
                                       false));
        const DataFramePtr df = XlsxReader::read_file(path);
        // One date out of range turns its whole column to text, but the neighbouring column
        // remains a date column.
        QCOMPARE(df->type_names(), (QStringList{"object", "datetime64[ns]"}));
        QCOMPARE(df->cell_text(1, "when"), QStringLiteral("9999-12-31 00:00:00"));
        QCOMPARE(df->cell_text(1, "near"), QStringLiteral("2021-03-02 12:00:00"));
        QVERIFY(!XlsxCommon::serial_to_ns(2958465, false));
        // Serial 25569 is 1 January 1970, so 44256 lies 18687 days later; times 86400 that is
        // 1614556800 seconds, or 1 March 2021.
        QCOMPARE(*XlsxCommon::serial_to_ns(44256, false), qint64(1614556800) * 1000000000);
    }

    void cell_references()
    {
        QCOMPARE(XlsxCommon::column_of_ref("A1"), 0);
        // Letters count in base 26 with A as 1, and the result is zero-based: AB is 1 * 26 + 2 - 1
        // = 27. XFD, the last column the format allows, gives 16383 in the same way.
        QCOMPARE(XlsxCommon::column_of_ref("AB12"), 27);
        QCOMPARE(XlsxCommon::column_of_ref("XFD1"), 16383);
        // A reference without letters names no column and gives -1.
        QCOMPARE(XlsxCommon::column_of_ref("12"), -1);
        // These are the columns where the number of letters changes, Z to AA (25, 26) and ZZ to
        // AAA (701, 702), together with the two ends of the range.
        for (int c : {0, 25, 26, 701, 702, 16383})
            QCOMPARE(XlsxCommon::column_of_ref(XlsxCommon::column_letters(c) + "3"), c);
        // Encoding has to protect text that already looks like an escape; otherwise decoding would
        // turn _x0041_ into "A".
        QCOMPARE(XlsxCommon::decode_escapes(XlsxCommon::encode_escapes("a_x0041_\x01")), QStringLiteral("a_x0041_\x01"));
    }

    void sampling()
    {
        // The header row is not part of the population sampled, so the 30 data rows hold the ids 0
        // to 29.
        QByteArray rows = "<row><c t=\"inlineStr\"><is><t>id</t></is></c></row>";
        for (int i = 0; i < 30; ++i)
            rows += "<row><c><v>" + QByteArray::number(i) + "</v></c></row>";
        QTemporaryDir dir;
        const QString path = dir.filePath("s.xlsx");
        write_zip(path, workbook_parts(rows, false));
        XlsxReadOptions opt;
        opt.sampling = {.method = SamplingMethod::BOTTOM, .rows = 2};
        // The last rows are kept in file order, not reversed.
        QCOMPARE(rows_of(*XlsxReader::read_file(path, opt)), QStringList({"28", "29"}));
        opt.sampling = {.method = SamplingMethod::RANDOM, .rows = 4, .seed = 9};
        auto a = XlsxReader::read_file(path, opt);
        QCOMPARE(a->row_count(), 4);
        // The same seed must pick the same rows on every read.
        QVERIFY(a->equals(*XlsxReader::read_file(path, opt)));
    }

    void bad_files_data()
    {
        QTest::addColumn<QString>("kind");
        // Only the start of the message is compared, since some messages go on with figures such
        // as the expanded size.
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << "missing" << "the file does not exist";
        QTest::newRow("not a zip") << "text" << "the file is not a workbook";
        QTest::newRow("no workbook part") << "noparts" << "the workbook has no part xl/workbook.xml";
        QTest::newRow("malformed sheet") << "malformed" << "the workbook part xl/worksheets/data.xml is malformed";
        QTest::newRow("empty sheet") << "empty" << "the first worksheet is empty";
        QTest::newRow("bad shared string") << "badstring" << "the worksheet refers to a missing shared string";
        QTest::newRow("sheet outside the archive") << "escape" << "the workbook names a worksheet outside the workbook";
        QTest::newRow("sheet of compressed blanks") << "blanks" << "the workbook part xl/worksheets/data.xml expands to";
        QTest::newRow("cell grid beyond the limit") << "widegrid" << "the worksheet's cells span 16384 columns";
    }
    void bad_files()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.xlsx");
        // The kind "missing" has no branch: nothing is created, so the path does not exist when it
        // is read.
        if (kind == "text") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("a,b\n1,2\n");
        } else if (kind == "noparts") {
            write_zip(path, {{"hello.txt", "hi"}});
        } else if (kind == "malformed") {
            // The row is closed while its cell is still open, which makes the XML ill-formed.
            write_zip(path, workbook_parts("<row><c><v>1</v></row>", false));
        } else if (kind == "empty") {
            write_zip(path, workbook_parts("", false));
        } else if (kind == "badstring") {
            // The table has entries 0 to 2, so index 99 points past its end.
            write_zip(path, workbook_parts("<row><c t=\"s\"><v>99</v></c></row>", false));
        } else if (kind == "escape") {
            auto parts = workbook_parts("<row><c><v>1</v></c></row>", false);
            // Targets are relative to the xl folder, so two steps up lead above the root of the
            // archive.
            parts[1].second.replace("/xl/worksheets/data.xml", "../../x.xml");
            write_zip(path, parts);
        } else if (kind == "blanks") {
            // 40 MiB of spaces compress to very little, so the refusal has to rest on the expanded
            // size and not on the size of the file.
            write_zip(path, workbook_parts("<row><c><v>1</v></c></row>" + QByteArray(40 << 20, ' '), false));
        } else if (kind == "widegrid") {
            // Only 13000 cells exist, but each sits in the last column, so a full grid would need
            // 13000 * 16384, about 213 million cells.
            QByteArray rows;
            for (int r = 1; r <= 13000; ++r)
                rows += "<row><c r=\"XFD" + QByteArray::number(r) + "\"><v>1</v></c></row>";
            write_zip(path, workbook_parts(rows, false));
        }
        try {
            XlsxReader::read_file(path);
            QFAIL("no error");
        } catch (const DataReadError &e) {
            QCOMPARE(e.file(), path);
            QVERIFY2(e.problem().startsWith(problem), qPrintable(e.message()));
        }
    }

    // A shared string is stored once and each cell naming it holds a copy: past the limit of
    // text the kept cells may hold the workbook is refused, however few bytes it takes.
    void one_shared_string_in_many_cells_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cells_per_row");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("refused");
        // Each copy is 64 KiB and the limit is 1 MiB, so 16 copies fit: 10 rows come to 640 KiB,
        // while 20 come to 1.25 MiB. The kept count has no effect when all rows are read.
        QTest::newRow("within the limit") << 10 << 1 << int(SamplingMethod::ALL) << 0 << false;
        QTest::newRow("past the limit over many rows") << 20 << 1 << int(SamplingMethod::ALL) << 0 << true;
        QTest::newRow("past the limit in one row") << 1 << 20 << int(SamplingMethod::ALL) << 0 << true;
        // A hundred copies would be 6.25 MiB, but five kept rows hold 320 KiB. These cases pass
        // only if rows that are passed over or dropped during sampling do not count towards the
        // limit.
        QTest::newRow("many rows, few kept from the top") << 100 << 1 << int(SamplingMethod::TOP) << 5 << false;
        QTest::newRow("many rows, few kept from the bottom") << 100 << 1 << int(SamplingMethod::BOTTOM) << 5 << false;
        QTest::newRow("many rows, few kept at random") << 100 << 1 << int(SamplingMethod::RANDOM) << 5 << false;
        QTest::newRow("too many kept from the bottom") << 100 << 1 << int(SamplingMethod::BOTTOM) << 20 << true;
    }
    void one_shared_string_in_many_cells()
    {
        QFETCH(int, rows);
        QFETCH(int, cells_per_row);
        QFETCH(int, method);
        QFETCH(int, kept);
        QFETCH(bool, refused);
        const QByteArray text(64 << 10, 'a');
        QByteArray sheet;
        for (int r = 0; r < rows; ++r) {
            sheet += "<row>";
            for (int c = 0; c < cells_per_row; ++c)
                sheet += "<c t=\"s\"><v>3</v></c>";
            sheet += "</row>";
        }
        auto parts = workbook_parts(sheet, false);
        // Appended after the three existing strings, the long text gets index 3, the one every
        // cell above refers to.
        parts[2].second.replace("</sst>", "<si><t>" + text + "</t></si></sst>");
        QTemporaryDir dir;
        const QString path = dir.filePath("strings.xlsx");
        write_zip(path, parts);
        XlsxReadOptions opt;
        // With a header the first row would become column names, and the row counts checked below
        // would be one short.
        opt.header = false;
        opt.sampling = {.method = SamplingMethod(method), .rows = kept, .seed = 1};
        opt.max_text_bytes = 1 << 20;
        try {
            const DataFramePtr df = XlsxReader::read_file(path, opt);
            QVERIFY(!refused);
            // A kept count of 0 stands for reading every row.
            QCOMPARE(df->row_count(), kept ? kept : rows);
            QCOMPARE(df->column_count(), cells_per_row);
            QCOMPARE(df->cell_text(df->row_count() - 1, cells_per_row - 1), QString::fromLatin1(text));
        } catch (const DataReadError &e) {
            // Reaching this point in a case that should be accepted is a failure, and the reader's
            // message is shown with it.
            QVERIFY2(refused, qPrintable(e.message()));
            QVERIFY2(e.problem().startsWith(QStringLiteral("the worksheet's cells hold more than 1 MB of text")), qPrintable(e.message()));
        }
    }

    void uncalculated_formulas_are_missing_values()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("formulas.xlsx");
        // The first row, though numeric, is taken as the header. The formula has an empty cached
        // value, and the reader does not work out A2*2 itself, so the cell is null rather than 6.
        write_zip(path, workbook_parts("<row><c><v>1</v></c><c><v>2</v></c></row>"
                                       "<row><c><v>3</v></c><c><f>A2*2</f><v></v></c></row>", false));
        const auto df = XlsxReader::read_file(path);
        QCOMPARE(df->row_count(), 1);
        QCOMPARE(df->cell_text(0, 0), QStringLiteral("3"));
        QVERIFY(df->is_null(0, 1));
    }

    void write_errors()
    {
        auto df = DataFrame::make({"a"}, {Column::from_int64({1})});
        QTemporaryDir dir;
        // The parent directories do not exist and the writer does not create them; it must throw
        // instead of returning quietly without a file.
        QVERIFY_THROWS_EXCEPTION(DataWriteError, XlsxWriter::write_file(*df, dir.filePath("no/dir/x.xlsx")));
    }
};

// The guiless main runs on a QCoreApplication, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestXlsx)
#include "tst_xlsx.moc"
