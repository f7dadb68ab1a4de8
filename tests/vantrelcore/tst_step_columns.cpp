// Column steps run on the local sample: delete, rename, change type, split, one-hot,
// categorical map and update values, with their error paths.
#include <QtTest>

#include "step_test_util.h"
#include "vantrelcore/steps/step_runner.h"

using namespace vantrelcore;
using namespace steptest;

namespace {

// Row 0 is complete, and each column has its one missing cell in a different row: a in row 2, b in
// row 3, c in row 1. The value 2 occurs twice in a and "x" twice in b, so replacing and encoding
// are seen on repeated values.
DataFramePtr sample()
{
    return frame({{QStringLiteral("a"), col({1, 2, NA, 2})},
                  {QStringLiteral("b"), col({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x"), NA})},
                  {QStringLiteral("c"), col({1.5, NA, 3.0, -2.0})}});
}

// Runs the step and expects a VTLError whose message holds every needle.
void expect_error(const DataFrame &df, const Step &step, const QStringList &needles)
{
    // QFAIL and QVERIFY2 return from this helper, not from the slot that called it, so a caller
    // goes on after a recorded failure. An exception of another type is not caught here and leaves
    // the helper.
    try {
        run_step(df, step);
        QFAIL("the step did not fail");
    } catch (const VTLError &e) {
        for (const QString &n : needles)
            QVERIFY2(e.message().contains(n), qPrintable(e.message() + QStringLiteral(" lacks ") + n));
    }
}

}  // namespace

// Tables give expected cells as one text with "|" between rows and <NA> for a missing cell. Error
// tables use the same separator between needles, all of which must occur in the message.
class TestStepColumns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void delete_columns()
    {
        const DataFramePtr df = sample();
        // The names are listed in another order than the frame has them, which must make no
        // difference to the result.
        const DataFramePtr out = run_step(*df, Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"c", "a"}}}));
        QCOMPARE(out->column_names(), QStringList{"b"});
        QCOMPARE(df->column_count(), 3);  // the input stays
        // One unknown name fails the step although "a" exists, and the message has to name the
        // unknown one.
        expect_error(*df, Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"a", "zz"}}}), {"zz"});
    }

    void rename_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("names");  // result, or empty when it fails
        QTest::addColumn<QString>("error");
        QTest::newRow("plain") << "a" << "alpha" << "alpha|b|c" << "";
        // Blanks at the ends are part of a column name and must not be trimmed.
        QTest::newRow("blanks kept") << "b" << " b 2 " << "a| b 2 |c" << "";
        // Renaming a column to its own name is allowed, so the check for a taken name has to leave
        // out the column being renamed.
        QTest::newRow("same name") << "a" << "a" << "a|b|c" << "";
        QTest::newRow("taken") << "a" << "b" << "" << "Column name b already exists.";
        QTest::newRow("unknown") << "q" << "r" << "" << "q";
        QTest::newRow("empty") << "a" << "" << "" << "empty";
    }
    void rename()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, names);
        QFETCH(QString, error);
        const Step step(StepType::RENAME_COLUMN, {{StepParam::FROM_COLUMN_NAME, from}, {StepParam::TO_COLUMN_NAME, to}});
        // A filled error text marks a row that must fail. The return ends the slot there, since
        // names is empty and there is no frame to compare.
        if (!error.isEmpty())
            return expect_error(*sample(), step, {error});
        const DataFramePtr out = run_step(*sample(), step);
        QCOMPARE(out->column_names(), parts(names));
        // The renamed column is read under its new name and compared with the untouched sample, so
        // a rename that lost or shifted cells would show.
        QCOMPARE(texts(*out, to), texts(*sample(), from));
    }

    void change_type_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("type_name");
        QTest::addColumn<QString>("expected");
        // Text may have blanks around the number, and "4.0" passes because its value is whole.
        // Empty text becomes missing instead of an error.
        QTest::newRow("text to integer") << QVariantList{"12", " -3 ", NA, "4.0", ""} << "Integer" << "int64" << "12|-3|<NA>|4|<NA>";
        // Truncation goes toward zero: -1.5 becomes -1, where rounding down would give -2.
        QTest::newRow("float to integer truncates") << QVariantList{2.7, -1.5, NA} << "Integer" << "int64" << "2|-1|<NA>";
        QTest::newRow("bool to integer") << QVariantList{true, false} << "Integer" << "int64" << "1|0";
        QTest::newRow("int to decimal") << QVariantList{1, NA, 3} << "Decimal" << "float64" << "1.0|<NA>|3.0";
        QTest::newRow("text to decimal") << QVariantList{"1e3", "2.5", NA} << "Decimal" << "float64" << "1000.0|2.5|<NA>";
        QTest::newRow("int to text") << QVariantList{1, NA, 30} << "Text" << "object" << "1|<NA>|30";
        QTest::newRow("float to text") << QVariantList{12.5, 3.0} << "Text" << "object" << "12.5|3.0";
        QTest::newRow("bool to text") << QVariantList{true, false} << "Text" << "object" << "True|False";
        // A date without a time becomes midnight of that day, and both forms may stand in one
        // column.
        QTest::newRow("text to date time") << QVariantList{"2021-03-04", "2021-03-04 10:20:30", NA}
                                           << "Date Time" << "datetime64[ns]" << "2021-03-04 00:00:00|2021-03-04 10:20:30|<NA>";
        // Number-like and word-like texts are both understood, here "1" as True and "no" as False.
        // The missing cell stays missing even though the type name is bool.
        QTest::newRow("text to boolean") << QVariantList{"True", "false", "1", "no", NA} << "Boolean" << "bool" << "True|False|True|False|<NA>";
        // Zero gives False, while 2 and -1 give True, so the sign plays no part.
        QTest::newRow("number to boolean") << QVariantList{0, 2, -1} << "Boolean" << "bool" << "False|True|True";
        QTest::newRow("integer stays") << QVariantList{5, 6} << "Integer" << "int64" << "5|6";
    }
    void change_type()
    {
        QFETCH(QVariantList, values);
        QFETCH(QString, target);
        QFETCH(QString, type_name);
        QFETCH(QString, expected);
        // The extra key column stands before v, so the name check at the end can show that the
        // converted column keeps its place.
        QVariantList keys;
        for (int i = 0; i < values.size(); ++i)
            keys << i;
        const DataFramePtr df = frame({{QStringLiteral("k"), col(keys)}, {QStringLiteral("v"), col(values)}});
        const DataFramePtr out =
            run_step(*df, Step(StepType::CHANGE_COLUMN_TYPE, {{StepParam::COLUMN_NAME, "v"}, {StepParam::COLUMN_TYPE, target}}));
        QCOMPARE(out->type_name(QStringLiteral("v")), type_name);
        QCOMPARE(texts(*out, QStringLiteral("v")), parts(expected));
        QCOMPARE(out->column_names(), df->column_names());
    }

    void change_type_errors_name_the_row_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("needles");
        // Row numbers in messages count from zero: 'abc' is the third value and is reported as row
        // 2. The column and the target type have to be named too.
        QTest::newRow("text to integer") << QVariantList{"1", "2", "abc"} << "Integer" << "'abc'|row 2|'Price'|Integer";
        // Text with a fraction is refused, unlike a float column, where 2.7 is cut to 2.
        QTest::newRow("fraction text to integer") << QVariantList{"2.5"} << "Integer" << "'2.5'|row 0";
        // A comma is not taken as a decimal sign, so "1,5" fails instead of turning into 1.5 or
        // 15.
        QTest::newRow("text to decimal") << QVariantList{"1", "1,5"} << "Decimal" << "'1,5'|row 1|Decimal";
        // The text has the right shape, but February has no 30th day, so the calendar has to be
        // checked as well.
        QTest::newRow("text to date") << QVariantList{"2021-02-30"} << "Date Time" << "row 0|Date Time";
        QTest::newRow("text to boolean") << QVariantList{"maybe"} << "Boolean" << "'maybe'|row 0";
        QTest::newRow("unknown type") << QVariantList{"1"} << "Money" << "Money|Price";
        // Infinity has no integer value, so truncating cannot apply and the step must report the
        // row.
        QTest::newRow("infinite to integer") << QVariantList{std::numeric_limits<double>::infinity()} << "Integer" << "row 0";
    }
    void change_type_errors_name_the_row()
    {
        QFETCH(QVariantList, values);
        QFETCH(QString, target);
        QFETCH(QString, needles);
        const DataFramePtr df = frame({{QStringLiteral("Price"), col(values)}});
        expect_error(*df, Step(StepType::CHANGE_COLUMN_TYPE, {{StepParam::COLUMN_NAME, "Price"}, {StepParam::COLUMN_TYPE, target}}),
                     parts(needles));
        // This second check does not use the row's data; it shows that an unknown column is named
        // in the message.
        expect_error(*df, Step(StepType::CHANGE_COLUMN_TYPE, {{StepParam::COLUMN_NAME, "Nope"}, {StepParam::COLUMN_TYPE, "Text"}}),
                     {"Nope"});
    }

    void split_data()
    {
        QTest::addColumn<QString>("delimiter");
        // -1 sets no limit on the number of splits. A limit of 1 gives at most two pieces.
        QTest::addColumn<int>("splits");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QStringList>("columns");  // one "a|b|c" text per new column
        // The longest value decides how many columns appear: "a,b,c" needs three. Shorter rows are
        // filled with missing cells, while ",x" starts with an empty piece, which is empty text
        // and not missing.
        QTest::newRow("comma") << "," << -1 << "id|s|s_0|s_1|s_2"
                               << QStringList{"a|d|<NA>|", "b|<NA>|<NA>|x", "c|<NA>|<NA>|<NA>"};
        // No value contains this delimiter, so each goes whole into s_0. The commas inside stay,
        // which shows that the delimiter is matched as one text and not character by character.
        QTest::newRow("several characters") << " - " << -1 << "id|s|s_0"
                                            << QStringList{"a,b,c|d|<NA>|,x"};
        // Splitting stops after the first comma, so the rest of "a,b,c" stays together as "b,c".
        QTest::newRow("at most one split") << "," << 1 << "id|s|s_0|s_1"
                                           << QStringList{"a|d|<NA>|", "b,c|<NA>|<NA>|x"};
    }
    void split()
    {
        QFETCH(QString, delimiter);
        QFETCH(int, splits);
        QFETCH(QString, names);
        QFETCH(QStringList, columns);
        const DataFramePtr df = frame({{QStringLiteral("id"), col({1, 2, 3, 4})},
                                       {QStringLiteral("s"), col({QStringLiteral("a,b,c"), QStringLiteral("d"), NA, QStringLiteral(",x")})}});
        const DataFramePtr out = run_step(*df, Step(StepType::SPLIT_COLUMN, {{StepParam::COLUMN_NAME, "s"},
                                                                             {StepParam::SPLIT_USING, delimiter},
                                                                             {StepParam::NUMBER_OF_SPLITS, splits}}));
        QCOMPARE(out->column_names(), parts(names));
        // QString::split keeps empty parts, so "a|d|<NA>|" still gives four cells, the last one
        // empty. The name check before the loop catches surplus columns.
        for (int k = 0; k < columns.size(); ++k)
            QCOMPARE(texts(*out, QStringLiteral("s_%1").arg(k)), columns[k].split(QLatin1Char('|')));
    }

    void split_errors()
    {
        // An empty delimiter cannot cut anything, so the step must refuse it and name the column
        // in quotes.
        expect_error(*sample(), Step(StepType::SPLIT_COLUMN, {{StepParam::COLUMN_NAME, "b"}, {StepParam::SPLIT_USING, ""},
                                                              {StepParam::NUMBER_OF_SPLITS, -1}}),
                     {"empty delimiter", "'b'"});
        expect_error(*sample(), Step(StepType::SPLIT_COLUMN, {{StepParam::COLUMN_NAME, "zz"}, {StepParam::SPLIT_USING, ","},
                                                              {StepParam::NUMBER_OF_SPLITS, -1}}),
                     {"zz"});
    }

    void one_hot_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("names");
        QTest::newRow("prefix") << "b" << "a|b_x|b_y|c";
        QTest::newRow("other prefix") << "code" << "a|code_x|code_y|c";
        // With no prefix the underscore goes too, giving "x" and not "_x".
        QTest::newRow("empty prefix") << "" << "a|x|y|c";
    }
    void one_hot()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, names);
        const DataFramePtr out = run_step(*sample(), Step(StepType::ONE_HOT, {{StepParam::COLUMN_NAME, "b"}, {StepParam::COLUMN_PREFIX, prefix}}));
        QCOMPARE(out->column_names(), parts(names));
        const QStringList n = parts(names);
        // The new columns take the place of b, right after a, so they are entries 1 and 2 of the
        // names. Row 3 has no value in b and gets 0 in both columns.
        QCOMPARE(texts(*out, n[1]), parts("1|0|1|0"));
        QCOMPARE(texts(*out, n[2]), parts("0|1|0|0"));
        QCOMPARE(out->type_name(n[1]), QStringLiteral("uint8"));
    }

    void one_hot_of_numbers_orders_by_value()
    {
        const DataFramePtr df = frame({{QStringLiteral("n"), col({10, 2, 10, NA})}});
        const DataFramePtr out = run_step(*df, Step(StepType::ONE_HOT, {{StepParam::COLUMN_NAME, "n"}, {StepParam::COLUMN_PREFIX, "n"}}));
        // Sorted as text, "10" would come before "2"; the expected order shows that the values are
        // compared as numbers. The missing cell gets no column of its own.
        QCOMPARE(out->column_names(), parts("n_2|n_10"));
        QCOMPARE(texts(*out, "n_10"), parts("1|0|1|0"));
    }

    void categorical_map()
    {
        const DataFramePtr out = run_step(*sample(), Step(StepType::CATEGORICAL_MAP, {{StepParam::COLUMN_NAME, "b"},
                                                                                     {StepParam::COLUMN_SUFFIX, "category"}}));
        QCOMPARE(out->column_names(), parts("a|b|b_category|c"));
        // Codes start at 0, with x before y, and a missing cell gets -1.
        QCOMPARE(texts(*out, "b_category"), parts("0|1|0|-1"));
        // Only the start of the name is tested, so the width may vary, but an unsigned type would
        // fail. It could not hold the -1.
        QVERIFY(out->type_name(QStringLiteral("b_category")).startsWith(QStringLiteral("int")));
        // Mapping again replaces the column made before.
        const DataFramePtr again = run_step(*out, Step(StepType::CATEGORICAL_MAP, {{StepParam::COLUMN_NAME, "b"},
                                                                                  {StepParam::COLUMN_SUFFIX, "category"}}));
        QCOMPARE(again->column_names(), parts("a|b|b_category|c"));
        expect_error(*sample(), Step(StepType::CATEGORICAL_MAP, {{StepParam::COLUMN_NAME, "nope"}, {StepParam::COLUMN_SUFFIX, "x"}}), {"nope"});
    }

    // A null QVariant stands for a missing cell, both as the value to look for and as the new one.
    // Column a is 1, 2, missing, 2 before the step.
    void update_values_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("old_value");
        QTest::addColumn<QVariant>("new_value");
        QTest::addColumn<QString>("type_name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integer") << "a" << QVariant(2) << QVariant(5) << "int64" << "1|5|<NA>|5";
        QTest::newRow("missing to value") << "a" << QVariant() << QVariant(0) << "int64" << "1|2|0|2";
        QTest::newRow("value to missing") << "a" << QVariant(1) << QVariant() << "int64" << "<NA>|2|<NA>|2";
        // 2.5 does not fit an integer column, so the whole column becomes float64 and the
        // untouched 1 reads 1.0.
        QTest::newRow("fraction makes decimal") << "a" << QVariant(2) << QVariant(2.5) << "float64" << "1.0|2.5|<NA>|2.5";
        QTest::newRow("text") << "b" << QVariant("x") << QVariant("z") << "object" << "z|y|z|<NA>";
        // A text column takes the number and stays a text column; its type does not change to fit
        // the new value.
        QTest::newRow("number into text column") << "b" << QVariant("y") << QVariant(5) << "object" << "x|5|x|<NA>";
        QTest::newRow("float") << "c" << QVariant(3.0) << QVariant(4) << "float64" << "1.5|<NA>|4.0|-2.0";
        QTest::newRow("no match") << "a" << QVariant(99) << QVariant(5) << "int64" << "1|2|<NA>|2";
        // An old value of the wrong type is not an error. It matches nothing, and the column keeps
        // its cells and its type.
        QTest::newRow("text never matches a number") << "a" << QVariant("abc") << QVariant(5) << "int64" << "1|2|<NA>|2";
    }
    void update_values()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, old_value);
        QFETCH(QVariant, new_value);
        QFETCH(QString, type_name);
        QFETCH(QString, expected);
        const DataFramePtr out = run_step(*sample(), Step(StepType::UPDATE_VALUES, {{StepParam::COLUMN_NAME, column},
                                                                                   {StepParam::OLD_VALUE, old_value},
                                                                                   {StepParam::NEW_VALUE, new_value}}));
        QCOMPARE(out->type_name(column), type_name);
        QCOMPARE(texts(*out, column), parts(expected));
    }

    void update_values_errors()
    {
        // A new value is treated more strictly than an old one: text that is no number cannot go
        // into an integer column, and the message quotes both the value and the column.
        expect_error(*sample(), Step(StepType::UPDATE_VALUES, {{StepParam::COLUMN_NAME, "a"}, {StepParam::OLD_VALUE, 2},
                                                               {StepParam::NEW_VALUE, "abc"}}),
                     {"'abc'", "'a'"});
        expect_error(*sample(), Step(StepType::UPDATE_VALUES, {{StepParam::COLUMN_NAME, "q"}, {StepParam::OLD_VALUE, 2},
                                                               {StepParam::NEW_VALUE, 1}}),
                     {"q"});
    }
};

QTEST_GUILESS_MAIN(TestStepColumns)
#include "tst_step_columns.moc"
