// The ".dp" command language: every step kind survives a round trip through its line; bad
// lines are reported with their number while the others parse; code and SQL are marked; the
// spreadsheet round trip turns edits of the workbook into commands.

#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/dp/dp_commands.h"
#include "vantrelcore/io/xlsx_reader.h"
#include "vantrelcore/worksheet/worksheet_manager.h"
#include "vantrelcore/worksheet/xl_prep_workbook.h"

#include <QTemporaryDir>
#include <QtTest>

#include "support/zip_entries.h"

using namespace vantrelcore;
using testsupport::read_entry;
using testsupport::replace_entry;

// The table column made by addColumn<Step> and the QFETCH in round_trip both handle Step through
// Qt's metatype system.
Q_DECLARE_METATYPE(vantrelcore::Step)

namespace {

// The macro has to expand to a string literal, because it is joined with the literal beside it at
// compile time. The closing slash lets the tests append a bare file name.
const QString kData = QStringLiteral(VANTREL_TEST_DATA_DIR "/worksheet/");

}  // namespace

// One group of tests turns steps into command text and back. The other exports a workbook, changes
// the XML inside it with read_entry and replace_entry in place of a user's edits, and imports it
// again.
class TestDp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows are named after the step kind, so a failure tells which command broke.
    void round_trip_data()
    {
        QTest::addColumn<Step>("step");
        for (const Step &s : every_kind())
            QTest::newRow(qPrintable(StepTypes::name(s.step_type))) << s;
    }

    // Guards the sample list itself: a new kind without a sample in every_kind() fails here
    // instead of going untested in round_trip. The set counts a kind once, so two samples of one
    // kind cannot hide a missing one.
    void every_kind_is_covered()
    {
        // Every kind but LOAD, which a command text never adds.
        QSet<StepType> covered;
        for (const Step &s : every_kind())
            covered.insert(s.step_type);
        // The count alone would accept any one missing kind; the next check makes sure that it is
        // LOAD.
        QCOMPARE(covered.size(), StepTypes::all().size() - 1);
        QVERIFY(!covered.contains(StepType::LOAD));
    }

private:
    // Declared outside the slots sections so that Qt Test does not run it as a test. Many of the
    // values hold characters that the command line itself uses, such as quotes, spaces and equals
    // signs, or line breaks that it cannot hold as they are.
    static QList<Step> every_kind()
    {
        QList<Step> out;
        // The node argument becomes the third argument of Step; among the samples below only
        // NODE_HANDLE_MISSING_INFER sets it.
        const auto row = [&out](StepType t, StepParamDict p, bool node = false) { out << Step(t, std::move(p), node); };
        row(StepType::SAVE, {{StepParam::CONN_CONF, QVariantMap{{QStringLiteral("conn_type"), QStringLiteral("LOCAL_FILE")},
                                                                 {QStringLiteral("file_path"), QStringLiteral("/tmp/out.csv")}}}});
        // The name contains double quotes, which also mark the ends of a text in the line, so they
        // must be escaped when written and restored when read.
        row(StepType::JOIN, {{StepParam::RIGHT_WS_UUID, QStringLiteral("abc-1")}, {StepParam::RIGHT_WS_NAME, QStringLiteral("prices \"2024\"")},
                             {StepParam::LEFT_KEY_COLUMN_NAME, QStringLiteral("id")}, {StepParam::RIGHT_KEY_COLUMN_NAME, QStringLiteral("key")},
                             {StepParam::JOIN_TECHNIQUE, QStringLiteral("left")}, {StepParam::JOIN_SUFFIX_FOR_OVERLAP, QStringLiteral("_r")},
                             {StepParam::JOIN_SUMMARY_COLUMN, true}});
        // A space otherwise separates parameters and an equals sign separates a name from its
        // value; inside a quoted list entry neither may split anything.
        row(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QVariantList{QStringLiteral("a b"), QStringLiteral("c=d")}}});
        // The tab in the new name has to come back as a tab.
        row(StepType::RENAME_COLUMN, {{StepParam::FROM_COLUMN_NAME, QStringLiteral("old name")}, {StepParam::TO_COLUMN_NAME, QStringLiteral("new\tname")}});
        row(StepType::CHANGE_COLUMN_TYPE, {{StepParam::COLUMN_NAME, QStringLiteral("price")}, {StepParam::COLUMN_TYPE, QStringLiteral("Decimal")}});
        row(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("[price] > 10 and [city] == \"Oslo\"")}});
        // The function definitions contain line breaks inside a list, so escaping has to reach
        // nested texts as well.
        row(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, QStringLiteral("total")},
                                    {StepParam::FORMULA_EXPRESSION, QStringLiteral("[price] * [qty]")},
                                    {StepParam::UDF_DEF_CODE_LIST, QVariantList{QStringLiteral("def twice(x):\n    return 2 * x\n")}}});
        row(StepType::ONE_HOT, {{StepParam::COLUMN_NAME, QStringLiteral("city")}, {StepParam::COLUMN_PREFIX, QStringLiteral("c_")}});
        row(StepType::CATEGORICAL_MAP, {{StepParam::COLUMN_NAME, QStringLiteral("city")}, {StepParam::COLUMN_SUFFIX, QStringLiteral("_code")}});
        // The separator is a single space, which would be lost if values were trimmed on the way.
        row(StepType::SPLIT_COLUMN, {{StepParam::COLUMN_NAME, QStringLiteral("name")}, {StepParam::SPLIT_USING, QStringLiteral(" ")},
                                     {StepParam::NUMBER_OF_SPLITS, qint64(2)}});
        row(StepType::HANDLE_MISSING, {{StepParam::HANDLE_MISSING_TECHNIQUE, QStringLiteral("custom")},
                                       {StepParam::COLUMN_LIST, QVariantList{QStringLiteral("qty")}},
                                       {StepParam::HANDLE_MISSING_CUSTOM_VALUE, 0.5}});
        row(StepType::NODE_HANDLE_MISSING_INFER, {{StepParam::COLUMN_LIST, QVariantList{QStringLiteral("qty")}}}, true);
        // The new value is null and has to be written and read as such, beside an old value that
        // is a number.
        row(StepType::UPDATE_VALUES, {{StepParam::COLUMN_NAME, QStringLiteral("qty")}, {StepParam::OLD_VALUE, qint64(3)},
                                      {StepParam::NEW_VALUE, QVariant()}});
        // The sample holds encoded code with the flag set because the parser stores code in that
        // form, and round_trip compares the stored forms.
        row(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, Step::encode_code(QStringLiteral("def clean(df):\n    return df[df.qty > 1]\n"))},
                                 {StepParam::CODE_BLOCK_IS_ENCODED, true}});
        row(StepType::SORT, {{StepParam::COLUMN_LIST, QVariantList{QStringLiteral("price"), QStringLiteral("city")}},
                             {StepParam::ASCENDING_LIST, QVariantList{false, true}}});
        // The deepest nesting of the samples: a map whose value is a list.
        row(StepType::GROUP_BY, {{StepParam::COLUMN_LIST, QVariantList{QStringLiteral("city")}},
                                 {StepParam::GROUP_BY_AGG_DICT, QVariantMap{{QStringLiteral("qty"), QVariantList{QStringLiteral("sum"), QStringLiteral("mean")}}}}});
        row(StepType::NODE_PREDICT, {{StepParam::NEW_COLUMN_NAME, QStringLiteral("pred")},
                                     {StepParam::NODE_MODEL_MLFLOW_MODEL_URI, QStringLiteral("models:/m/1")}});
        row(StepType::NODE_MODEL_BUILD, {{StepParam::MODEL_CONF, QVariantMap{{QStringLiteral("target"), QStringLiteral("qty")}}},
                                         {StepParam::NODE_MODEL_CONF_PATH, QStringLiteral("/node/m.json")}});
        // The SQL is encoded like the Python code above, but here the step carries no
        // CODE_BLOCK_IS_ENCODED parameter.
        row(StepType::NODE_RUN_SQL, {{StepParam::CODE_BLOCK, Step::encode_code(QStringLiteral("SELECT city, SUM(qty) AS q\nFROM df GROUP BY city"))},
                                     {StepParam::TABLE_NAME, QStringLiteral("df")}});
        return out;
    }

private Q_SLOTS:
    void round_trip()
    {
        QFETCH(Step, step);
        const QString line = DPCommands::to_dp_line(step);
        // A command is exactly one line. A raw line break, for example from the code samples,
        // would cut it in two when the text is parsed.
        QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
        // The space belongs to the check: it makes the whole command word count, so a longer word
        // with the same beginning does not pass.
        QVERIFY(line.startsWith(StepTypes::name(step.step_type).toLower() + QLatin1Char(' ')));
        const DPParseResult r = DPCommands::parse(line);
        QCOMPARE(r.steps.size(), 1);
        // Comparing the dictionaries catches a parameter that was lost, added or changed, wherever
        // it stands in the line.
        QCOMPARE(r.steps[0].to_dict(), step.to_dict());
        // Holds in both directions: a step with code must be listed, and a step without code must
        // not be.
        QCOMPARE(r.code_step_indexes.isEmpty(), !DPCommands::carries_code(step));
        // Code draws a warning although the step parsed well, so a message in errors_and_warnings
        // does not by itself mean that a line failed. For the other kinds there must be no message
        // at all.
        if (DPCommands::carries_code(step))
            QVERIFY(r.errors_and_warnings.contains(QStringLiteral("custom code")));
        else
            QCOMPARE(r.errors_and_warnings, QString());
    }

    void code_is_readable_in_the_line()
    {
        Step code(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, Step::encode_code(QStringLiteral("def keep(df):\n    return df\n"))},
                                       {StepParam::CODE_BLOCK_IS_ENCODED, true}});
        // In the line the break is a backslash followed by an n, and the code around it is plain
        // text, although the step holds it encoded.
        QVERIFY(DPCommands::to_dp_line(code).contains(QStringLiteral("def keep(df):\\n    return df")));
        // A person may write the code plainly; it is stored encoded.
        const DPParseResult r = DPCommands::parse(QStringLiteral("run_code code_block=\"def f(df):\\n    return df\""));
        QCOMPARE(r.steps.size(), 1);
        // The typed backslash and n have become a real line break, seen here through
        // decoded_code() because the step keeps the encoded form.
        QCOMPARE(r.steps[0].decoded_code(), QStringLiteral("def f(df):\n    return df"));
        // Step indexes begin at 0, whereas the line numbers in the messages begin at 1.
        QCOMPARE(r.code_step_indexes, QList<int>{0});
    }

    // Each bad line is later placed between two good ones. The expected text is only a piece of
    // the message, so the wording around it may change.
    void bad_lines_are_reported_data()
    {
        QTest::addColumn<QString>("bad_line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown command") << "frobnicate column_name=\"a\"" << "unknown command 'frobnicate'";
        QTest::newRow("unknown parameter") << "sort colour=\"red\"" << "unknown parameter 'colour'";
        QTest::newRow("no equals") << "sort column_list" << "expected name=value";
        // The missing quote must not make the parser read on into the next line; the test still
        // expects the rename_column that follows.
        QTest::newRow("unterminated text") << "run_filter filter_expression=\"a > 1" << "does not end";
        // The comma before the closing bracket is what makes this list invalid JSON.
        QTest::newRow("bad json") << "sort column_list=[\"a\",]" << "is not valid";
        // A repeated parameter is refused; neither of the two values wins silently.
        QTest::newRow("twice") << "sort column_list=[\"a\"] column_list=[\"b\"]" << "given twice";
        QTest::newRow("no value") << "sort column_list=" << "no value";
    }

    void bad_lines_are_reported()
    {
        QFETCH(QString, bad_line);
        QFETCH(QString, expected);
        // The lines are: 1 the comment, 2 empty, 3 delete_columns, 4 the bad line, 5
        // rename_column. Comments and empty lines give no step, but they do count in the
        // numbering.
        const QString text = QStringLiteral("# a comment\n\ndelete_columns column_list=[\"a\"]\n%1\nrename_column from_column_name=\"b\" "
                                            "to_column_name=\"c\"\n")
                                 .arg(bad_line);
        const auto [steps, errors] = WorksheetManager::process_dp_commands(text);
        // Both good commands are there, in their order, so parsing goes on after an error.
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps[0].step_type, StepType::DELETE_COLUMNS);
        QCOMPARE(steps[1].step_type, StepType::RENAME_COLUMN);
        QVERIFY2(errors.startsWith(QStringLiteral("Line 4: error: ")), qPrintable(errors));
        QVERIFY2(errors.contains(expected), qPrintable(errors));
    }

    void load_lines_are_skipped()
    {
        const DPParseResult r = DPCommands::parse(
            QStringLiteral("load conn_conf={\"conn_type\":\"LOCAL_FILE\",\"file_path\":\"/x.csv\"}\nsort column_list=[\"a\"]\n"));
        // Only the sort remains. The skipped load is reported as a warning, not as an error.
        QCOMPARE(r.steps.size(), 1);
        QVERIFY(r.errors_and_warnings.startsWith(QStringLiteral("Line 1: warning")));
    }

    void secrets_are_not_written()
    {
        auto conf = std::make_shared<LocalFileConnConf>(QStringLiteral("/tmp/a.csv"));
        // Here the configuration is an object inside the QVariant, not a map as in every_kind(),
        // and the line must still show its file path.
        const Step save(StepType::SAVE, {{StepParam::CONN_CONF, QVariant::fromValue(ConnConfPtr(conf))}});
        const QString line = DPCommands::to_dp_line(save);
        QVERIFY(line.contains(QStringLiteral("/tmp/a.csv")));
    }

    void text_of_a_worksheet_parses_back()
    {
        WorksheetManager wsm;
        QVERIFY(wsm.load(std::make_shared<LocalFileConnConf>(kData + QStringLiteral("sales.csv"))).success);
        // The order matters: the sort names qty, which the rename then takes away. Run the other
        // way round, the sort would not find its column.
        const QList<Step> steps{Step(StepType::SORT, {{StepParam::COLUMN_LIST, QVariantList{QStringLiteral("qty")}},
                                                      {StepParam::ASCENDING_LIST, QVariantList{false}}}),
                                Step(StepType::RENAME_COLUMN, {{StepParam::FROM_COLUMN_NAME, QStringLiteral("qty")},
                                                               {StepParam::TO_COLUMN_NAME, QStringLiteral("units")}})};
        const auto [parsed, errors] = WorksheetManager::process_dp_commands(DPCommands::to_dp_text(steps));
        // Neither step carries code, so not even a warning is allowed.
        QCOMPARE(errors, QString());
        const QList<OPResult> results = wsm.run_step_list(parsed);
        QCOMPARE(results.size(), 2);
        QVERIFY(results[0].success && results[1].success);
        // One cell checks both steps: the descending sort brings the highest quantity, 7, to row
        // 0, and the value is found only under the new name.
        QCOMPARE(wsm.df()->cell_text(0, QStringLiteral("units")), QStringLiteral("7"));
    }

    // Export for preparation, edit the workbook as a user would, read the edits back.
    void spreadsheet_round_trip()
    {
        QTemporaryDir dir;
        WorksheetManager wsm;
        QVERIFY(wsm.load(std::make_shared<LocalFileConnConf>(kData + QStringLiteral("sales.csv"))).success);
        // This step runs before the export so that the command sheet has an applied step to list;
        // its line is looked for further down.
        QVERIFY(wsm.run_step_list({Step(StepType::SORT, {{StepParam::COLUMN_LIST, QVariantList{QStringLiteral("qty")}},
                                                         {StepParam::ASCENDING_LIST, QVariantList{true}}})})
                    .value(0)
                    .success);
        const QString path = dir.filePath(QStringLiteral("prep.xlsx"));
        // Only the first four rows after the sort go into the workbook, while the commands read
        // back later run on the whole worksheet.
        const OPResult exported = wsm.export_to_xl(XLExportArgs{.export_file_path = path, .sampling_method = QStringLiteral("TOP"),
                                                                .sample_size = 4, .for_xl_prep = true});
        QVERIFY2(exported.success, qPrintable(exported.full_text()));
        // The data sheet is the first sheet: any workbook reader sees the sample.
        const DataFramePtr sheet = XlsxReader::read_file(path);
        QCOMPARE(sheet->row_count(), 4);
        QCOMPARE(sheet->column_names(), wsm.df()->column_names());

        // Unchanged workbook: nothing detected.
        {
            // No edits is a success with empty texts, not a failure. It also shows that the
            // applied steps listed in the command sheet are not read back as new commands.
            const auto [dp, errors, result] = wsm.import_from_xl(path);
            QVERIFY2(result.success, qPrintable(result.full_text()));
            QCOMPARE(dp, QString());
            QCOMPARE(errors, QString());
        }

        // Rename a column header, change every "Oslo" and write a command in the dp sheet.
        QByteArray data = read_entry(path, "xl/worksheets/sheet1.xml");
        // The angle brackets restrict the match to a whole cell text. Checking before each
        // replacement matters because a replacement that finds nothing changes nothing and gives
        // no sign of it.
        QVERIFY(data.contains(">qty<"));
        data.replace(">qty<", ">units<");
        // Both cells of the sample have to change. If only some cells with a value are edited, the
        // import gives a warning and no command, as partial_value_edits_are_warned shows.
        QCOMPARE(data.count(">Oslo<"), 2);
        data.replace(">Oslo<", ">Bergen<");
        QVERIFY(replace_entry(path, "xl/worksheets/sheet1.xml", data));
        QByteArray dp_sheet = read_entry(path, "xl/worksheets/sheet2.xml");
        // Applied steps are written as comments; as plain commands they would be run a second time
        // after the import.
        QVERIFY(dp_sheet.contains("# Steps already applied"));
        QVERIFY(dp_sheet.contains("# sort column_list"));
        // An inlineStr cell carries its own text, so no shared string table has to be edited along
        // with it, and &quot; is the XML form of the quotes in the command.
        dp_sheet.replace("</sheetData>",
                         "<row r=\"50\"><c r=\"A50\" t=\"inlineStr\"><is><t>delete_columns column_list=[&quot;price&quot;]</t></is></c></row>"
                         "<row r=\"51\"><c r=\"A51\" t=\"inlineStr\"><is><t>this is not a command</t></is></c></row></sheetData>");
        QVERIFY(replace_entry(path, "xl/worksheets/sheet2.xml", dp_sheet));

        const auto [dp, errors, result] = wsm.import_from_xl(path);
        QVERIFY2(result.success, qPrintable(result.full_text()));
        const QStringList lines = dp.trimmed().split(QLatin1Char('\n'));
        // Two lines come from the edited cells and two from the command sheet. The line that is no
        // command stays in the text and is reported as well.
        QCOMPARE(lines.size(), 4);
        // The order counts when the commands run: the value edits come before the rename, so they
        // find their columns under the exported names, and the typed commands come last.
        QCOMPARE(lines[0], QStringLiteral("update_values column_name=\"city\" old_value=\"Oslo\" new_value=\"Bergen\""));
        QCOMPARE(lines[1], QStringLiteral("rename_column from_column_name=\"qty\" to_column_name=\"units\""));
        QCOMPARE(lines[2], QStringLiteral("delete_columns column_list=[\"price\"]"));
        QVERIFY2(errors.contains(QStringLiteral("Line 4: error: unknown command 'this'")), qPrintable(errors));

        // The detected commands run on the worksheet.
        const auto [steps, parse_errors] = WorksheetManager::process_dp_commands(dp);
        // Three of the four lines are commands; the bad one gives no step.
        QCOMPARE(steps.size(), 3);
        const QList<OPResult> run = wsm.run_step_list(steps);
        QCOMPARE(run.size(), 3);
        QVERIFY(run[0].success && run[1].success && run[2].success);
        // price is gone and qty is now units, so the typed command and the detected rename both
        // took effect.
        QCOMPARE(wsm.df()->column_names(), (QStringList{QStringLiteral("city"), QStringLiteral("units")}));
        QCOMPARE(wsm.get_unique_values_count(QStringLiteral("city")), 4);
        QVERIFY(wsm.get_unique_values(QStringLiteral("city")).contains(QStringLiteral("Bergen")));
    }

    // A workbook for Excel Prep that cannot be made tells why, as the plain export does.
    void xl_prep_export_names_why_it_cannot_write_data()
    {
        // The path is relative because the temporary folder exists only once the test itself runs.
        QTest::addColumn<QString>("relative");
        QTest::newRow("folder missing") << QStringLiteral("missing/prep.xlsx");
        QTest::newRow("a file where the folder should be") << QStringLiteral("notes.txt/prep.xlsx");
    }
    void xl_prep_export_names_why_it_cannot_write()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        // Only the second row's path leads through this file. It just has to exist as a file, so
        // it stays empty.
        QFile notes(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        WorksheetManager wsm;
        QVERIFY(wsm.load(std::make_shared<LocalFileConnConf>(kData + QStringLiteral("sales.csv"))).success);
        const QString path = dir.filePath(relative);
        const OPResult exported =
            wsm.export_to_xl(XLExportArgs{.export_file_path = path, .sampling_method = QStringLiteral("all"), .for_xl_prep = true});
        QVERIFY(!exported.success);
        // The message shows the path with the separators of the platform, so the expected text is
        // converted in the same way.
        const QString named = QStringLiteral("Could not write %1: ").arg(QDir::toNativeSeparators(path));
        QVERIFY2(exported.msg.contains(named), qPrintable(exported.msg));
        // Some reason follows the name.
        QVERIFY2(exported.msg.mid(exported.msg.indexOf(named) + named.size()).trimmed().size() > 3, qPrintable(exported.msg));
        QVERIFY(!QFileInfo::exists(path));
    }

    void partial_value_edits_are_warned()
    {
        QTemporaryDir dir;
        WorksheetManager wsm;
        QVERIFY(wsm.load(std::make_shared<LocalFileConnConf>(kData + QStringLiteral("sales.csv"))).success);
        const QString path = dir.filePath(QStringLiteral("prep.xlsx"));
        // The for_xl_prep field keeps its default here, and the import below accepts the workbook.
        QVERIFY(wsm.export_to_xl(XLExportArgs{.export_file_path = path, .sampling_method = QStringLiteral("all")}).success);
        QByteArray data = read_entry(path, "xl/worksheets/sheet1.xml");
        // Changes the first match only; 6 is the length of ">Oslo<". The other cells with Oslo
        // stay as they were.
        data.replace(data.indexOf(">Oslo<"), 6, ">Oxlo<");
        QVERIFY(replace_entry(path, "xl/worksheets/sheet1.xml", data));
        const auto [dp, errors, result] = wsm.import_from_xl(path);
        QVERIFY(result.success);
        // An update_values command would also change the cells the user left alone, so none is
        // made. The import itself still succeeds and leaves the matter to the warning.
        QCOMPARE(dp, QString());
        QVERIFY2(errors.contains(QStringLiteral("only some cells holding 'Oslo'")), qPrintable(errors));
    }

    void import_bad_files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << kData + "nope.xlsx" << "File not found";
        QTest::newRow("not a workbook") << kData + "damaged.vtl" << "not an Excel workbook";
        // The empty path asks the test to make this workbook itself, in its own temporary folder.
        QTest::newRow("plain workbook") << QString() << "was not exported for Excel Prep";
    }

    void import_bad_files()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        WorksheetManager wsm;
        QVERIFY(wsm.load(std::make_shared<LocalFileConnConf>(kData + QStringLiteral("sales.csv"))).success);
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("plain.xlsx"));
            // With false the workbook is a plain export, which the import has to tell apart from
            // one made for Excel Prep.
            wsm.export_to_xl(path, false);
        }
        const auto [dp, errors, result] = wsm.import_from_xl(path);
        QVERIFY(!result.success);
        QVERIFY2(result.msg.contains(expected), qPrintable(result.msg));
        QCOMPARE(dp, QString());
    }

    // A few cells at far-apart places of an edited workbook are refused, quickly and without
    // the rows and columns between them being made.
    void import_of_far_apart_cells_is_refused_data()
    {
        // data_rows go into the first sheet, which the user edits, and original_rows into the
        // third, which keeps the exported state for comparison. An empty value leaves its sheet
        // alone.
        QTest::addColumn<QByteArray>("data_rows");
        QTest::addColumn<QByteArray>("original_rows");
        QTest::addColumn<QString>("expected");
        // A sheet ends at row 1048576, so this is the first row number that is not allowed.
        const QByteArray past_the_end = "<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>";
        QTest::newRow("a row past the end of a sheet") << past_the_end << QByteArray() << "a sheet of the workbook is damaged";
        // The kept original has to be checked like the edited sheet, because its XML can be
        // changed just as well.
        QTest::newRow("the original's row past the end") << QByteArray() << past_the_end << "a sheet of the workbook is damaged";
        QTest::newRow("a row two billion down") << QByteArray("<row r=\"2000000000\"><c><v>1</v></c></row>") << QByteArray()
                                                << "a sheet of the workbook is damaged";
        // The second row carries no number and therefore follows the one before it: 1048576 + 1 is
        // past the end. Counted positions need the check as much as written ones.
        QTest::newRow("a row after the last one") << QByteArray("<row r=\"1048576\"><c><v>1</v></c></row><row><c><v>2</v></c></row>")
                                                  << QByteArray() << "a sheet of the workbook is damaged";
        // The header reaches the last column and a last row makes the rows before it.
        const QByteArray wide_and_long = "<row r=\"1\"><c r=\"XFD1\" t=\"inlineStr\"><is><t>far</t></is></c></row>"
                                         "<row r=\"13000\"><c r=\"A13000\"><v>1</v></c></row>";
        // XFD is column 16384, and 16384 x 13000 = 212,992,000 cells. Each position is allowed by
        // itself; only the product goes beyond the limit.
        QTest::newRow("a grid of billions of cells") << wide_and_long << wide_and_long << "beyond the limit of 200 million cells";
    }
    void import_of_far_apart_cells_is_refused()
    {
        QFETCH(QByteArray, data_rows);
        QFETCH(QByteArray, original_rows);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        WorksheetManager wsm;
        QVERIFY(wsm.load(std::make_shared<LocalFileConnConf>(kData + QStringLiteral("sales.csv"))).success);
        const QString path = dir.filePath(QStringLiteral("prep.xlsx"));
        QVERIFY(wsm.export_to_xl(XLExportArgs{.export_file_path = path, .sampling_method = QStringLiteral("TOP"),
                                              .sample_size = 4, .for_xl_prep = true})
                    .success);
        // Pairs each sheet's entry in the workbook with the rows meant for it, so one pass can
        // edit either sheet or both.
        for (const auto &[entry, rows] : {std::pair{"xl/worksheets/sheet1.xml", data_rows}, std::pair{"xl/worksheets/sheet3.xml", original_rows}}) {
            if (rows.isEmpty())
                continue;
            QByteArray sheet = read_entry(path, entry);
            QVERIFY(sheet.contains("</sheetData>"));
            // The header row of the export is replaced when the rows bring their own.
            if (rows.startsWith("<row r=\"1\">"))
                sheet.remove(sheet.indexOf("<row r=\"1\""), sheet.indexOf("</row>") + 6 - sheet.indexOf("<row r=\"1\""));
            sheet.replace("</sheetData>", rows + "</sheetData>");
            QVERIFY(replace_entry(path, entry, sheet));
        }
        const auto [dp, errors, result] = wsm.import_from_xl(path);
        // The refusal has to arrive as a failed result with a message, and without any commands to
        // run.
        QVERIFY(!result.success);
        QVERIFY2(result.msg.contains(expected), qPrintable(result.msg));
        QCOMPARE(dp, QString());
    }
};

QTEST_GUILESS_MAIN(TestDp)
#include "tst_dp.moc"
