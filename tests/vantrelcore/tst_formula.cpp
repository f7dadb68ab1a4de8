// Formulas: the function catalogue as the formula builder lists it, every function on one
// row (instant_eval) and over whole columns, statistics, warnings and errors.
#include <QRegularExpression>
#include <QtTest>

#include "vantrelcore/expr/data_prep_c.h"
#include "vantrelcore/expr/expr_engine.h"
#include "vantrelcore/expr/function_catalogue.h"
#include "vantrelcore/expr_test_frame.h"

using namespace vantrelcore;
using namespace exprtest;

// Checks formula evaluation by running formula texts against a small frame of six rows and
// comparing the result, written as a tagged text such as int:3 or null, with the expected one. One
// group of tables goes through DataPrepC::instant_eval, which gives the value for a single row;
// another goes through ExprEngine, which gives a whole column or a new frame. Faults are compared
// as full message texts, so a change of wording or of a reported position shows up here. The
// warning filter is set on the class and not on an object, so it carries over from one test to the
// next.
class TestFormula : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void catalogue_entries()
    {
        const DataPrepC dpc;
        QVERIFY2(dpc.arr_f.size() >= 40, qPrintable(QString::number(dpc.arr_f.size())));
        const QStringList categories = {"MATH", "TEXT", "STATISTICS", "DATETIME", "LOGIC"};
        const QStringList kinds = {"Integer", "Decimal", "Text", "Boolean", "DateTime", "Any"};
        QSet<QString> names;
        for (const VTLFunction &f : dpc.arr_f) {
            QVERIFY2(categories.contains(f.category), qPrintable(f.name));
            QCOMPARE(f.name, f.name.toUpper());
            QVERIFY2(!names.contains(f.name), qPrintable(f.name));
            names.insert(f.name);
            QVERIFY(!f.description.isEmpty());
            QVERIFY(!f.return_type.isEmpty());
            for (qsizetype k = 0; k < f.arr_param.size(); ++k) {
                // A parameter is a list of three texts, the marked name first and the accepted
                // kinds second.
                const QStringList &p = f.arr_param.at(k);
                QCOMPARE(p.size(), 3);
                // The marks come off one kind at a time: "*!text" turns into "!text", then "text",
                // which fits the pattern. A digit, a capital or an unknown mark left in the name
                // fails.
                QString bare = p.at(0);
                // A repeatable parameter can only be the last one.
                if (bare.startsWith(QLatin1Char('*'))) {
                    QCOMPARE(k, f.arr_param.size() - 1);
                    bare.remove(QLatin1Char('*'));
                }
                bare.remove(QLatin1Char('!'));
                QVERIFY2(QRegularExpression(QStringLiteral("^[a-z_]+$")).match(bare).hasMatch(), qPrintable(p.at(0)));
                bool named = false;
                for (const QString &kind : kinds)
                    named = named || p.at(1).contains(kind);
                QVERIFY2(named, qPrintable(f.name + QLatin1Char(' ') + p.at(1)));
            }
            // Every listed function is one the evaluation knows.
            QVERIFY(FunctionCatalogue::find(f.name));
        }
        // These names must stay in the catalogue; dropping or renaming one fails here even when
        // the size check at the top still holds.
        for (const char *expected : {"ABS", "ROUND", "SQRT", "POWER", "LOG", "EXP", "MOD", "CEIL", "FLOOR", "UPPER",
                                     "LOWER", "TRIM", "LEN", "LEFT", "RIGHT", "MID", "CONCAT", "REPLACE", "FIND",
                                     "CONTAINS", "STARTSWITH", "ENDSWITH", "IF", "AND", "OR", "NOT", "ISBLANK",
                                     "COALESCE", "IFBLANK", "YEAR", "MONTH", "DAY", "HOUR", "WEEKDAY", "DATE", "NOW",
                                     "TODAY", "DATEDIFF", "MIN", "MAX", "MEAN", "MEDIAN", "SUM", "STD", "COUNT"})
            QVERIFY2(names.contains(QString::fromLatin1(expected)), expected);
    }

    // Ties the marks in a parameter's name to the argument counts. An exclamation mark makes it
    // required and a star lets it repeat: "*!text" gives at least 1 argument and -1, no upper
    // limit, while "!number" with a bare "digits" gives 1 to 2.
    void parameter_marks()
    {
        // The lower-case name checks that the lookup ignores case.
        const BuiltinFunction *concat = FunctionCatalogue::find(QStringLiteral("concat"));
        QVERIFY(concat);
        QCOMPARE(concat->meta.arr_param.at(0).at(0), QStringLiteral("*!text"));
        QCOMPARE(concat->min_args, 1);
        QCOMPARE(concat->max_args, -1);
        const BuiltinFunction *round = FunctionCatalogue::find(QStringLiteral("ROUND"));
        QCOMPARE(round->meta.arr_param.at(0).at(0), QStringLiteral("!number"));
        QCOMPARE(round->meta.arr_param.at(1).at(0), QStringLiteral("digits"));
        QCOMPARE(round->min_args, 1);
        QCOMPARE(round->max_args, 2);
    }

    // The expected text carries the type before the value, so int:3 and float:3.0 are different
    // results. Rows count from 0. The ages read 30, 40, blank, 25, 50, 30 from top to bottom, and
    // the statistics below are worked out from these.
    void row_values_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("value");
        QTest::newRow("ABS int") << "ABS(-3)" << 0 << "int:3";
        QTest::newRow("ABS column") << "ABS(col[score])" << 3 << "float:2.0";
        QTest::newRow("ROUND digits") << "ROUND(3.14159, 2)" << 0 << "float:3.14";
        // Halves move away from zero, so -2.5 becomes -3.0; rounding halves to the even neighbour
        // would give -2.0.
        QTest::newRow("ROUND half away from zero") << "ROUND(-2.5)" << 0 << "float:-3.0";
        QTest::newRow("ROUND int") << "ROUND(col[age])" << 0 << "int:30";
        // Rounded as the value reads (306.945), not as it is stored (306.94499999999994).
        QTest::newRow("ROUND of a product as it reads") << "ROUND(9 * 35.9 * 0.95, 2)" << 0 << "float:306.95";
        QTest::newRow("ROUND of a negative product") << "ROUND(-9 * 35.9 * 0.95, 2)" << 0 << "float:-306.95";
        QTest::newRow("ROUND of a stored half below") << "ROUND(1.005, 2)" << 0 << "float:1.01";
        QTest::newRow("ROUND a half to one") << "ROUND(0.5)" << 0 << "float:1.0";
        QTest::newRow("ROUND below the first digit") << "ROUND(0.0004, 2)" << 0 << "float:0.0";
        // Negative digits round to the left of the point: -2 means hundreds, and the half at 1250
        // goes up to 1300, where rounding to even would give 1200.
        QTest::newRow("ROUND to hundreds") << "ROUND(1250, -2)" << 0 << "float:1300.0";
        // Twenty decimals are more than a double holds, so the value must come back unchanged and
        // not be disturbed by scaling.
        QTest::newRow("ROUND past the digits held") << "ROUND(0.1 + 0.2, 20)" << 0 << "float:0.30000000000000004";
        QTest::newRow("SQRT") << "SQRT(16)" << 0 << "float:4.0";
        // An invalid argument gives a blank value here; warning_filter shows a like case raised as
        // an error.
        QTest::newRow("SQRT negative is blank") << "SQRT(-1)" << 0 << "null";
        QTest::newRow("POWER") << "POWER(2, 10)" << 0 << "float:1024.0";
        QTest::newRow("LOG base 10") << "LOG(100)" << 0 << "float:2.0";
        QTest::newRow("LOG base 2") << "LOG(8, 2)" << 0 << "float:3.0";
        QTest::newRow("LN of EXP") << "LN(EXP(2))" << 0 << "float:2.0";
        // The result takes the sign of the divisor: -7 is -3 times 3 plus 2, so 2 and not the -1
        // of the C++ % operator.
        QTest::newRow("MOD sign of divisor") << "MOD(-7, 3)" << 0 << "int:2";
        QTest::newRow("CEIL") << "CEIL(1.2)" << 0 << "int:2";
        QTest::newRow("FLOOR") << "FLOOR(-1.2)" << 0 << "int:-2";
        QTest::newRow("UPPER column") << "UPPER(col[city])" << 0 << "text:PARIS";
        QTest::newRow("LOWER") << "LOWER('AbC')" << 0 << "text:abc";
        QTest::newRow("TRIM") << "TRIM('  a b  ')" << 0 << "text:a b";
        QTest::newRow("LEN") << "LEN(col[city])" << 2 << "int:8";
        QTest::newRow("LEFT") << "LEFT(col[city], 3)" << 1 << "text:Lon";
        QTest::newRow("LEFT default one") << "LEFT(col[city])" << 1 << "text:L";
        QTest::newRow("RIGHT") << "RIGHT('abcdef', 2)" << 0 << "text:ef";
        // Text positions count from 1, so starting at 2 for 3 characters takes bcd. FIND below
        // counts the same way, which leaves 0 free to mean not found.
        QTest::newRow("MID") << "MID('abcdef', 2, 3)" << 0 << "text:bcd";
        QTest::newRow("CONCAT mixed") << "CONCAT(col[First Name], ' ', col[age])" << 0 << "text:Ann 30";
        // CONCAT passes over the blank age, whereas + with a blank operand gives a blank, as in
        // the last row of this table.
        QTest::newRow("CONCAT skips blanks") << "CONCAT(col[city], '|', col[age])" << 2 << "text:New York|";
        QTest::newRow("REPLACE") << "REPLACE('a-b-c', '-', '+')" << 0 << "text:a+b+c";
        QTest::newRow("FIND") << "FIND('hello', 'l')" << 0 << "int:3";
        QTest::newRow("FIND missing") << "FIND('hello', 'z')" << 0 << "int:0";
        QTest::newRow("CONTAINS") << "CONTAINS(col[city], 'ar')" << 0 << "bool:true";
        QTest::newRow("STARTSWITH") << "STARTSWITH('abc', 'ab')" << 0 << "bool:true";
        QTest::newRow("ENDSWITH") << "ENDSWITH('abc', 'ab')" << 0 << "bool:false";
        QTest::newRow("TEXT decimal") << "TEXT(3.0)" << 0 << "text:3.0";
        QTest::newRow("TEXT date") << "TEXT(col[day])" << 1 << "text:2021-03-05 10:30:00";
        QTest::newRow("VALUE") << "VALUE('12.5') + 1" << 0 << "float:13.5";
        QTest::newRow("VALUE not a number") << "VALUE('abc')" << 0 << "null";
        QTest::newRow("MIN") << "MIN(col[age])" << 0 << "int:25";
        QTest::newRow("MAX") << "MAX(col[age])" << 3 << "int:50";
        QTest::newRow("MAX text") << "MAX(col[city])" << 0 << "text:x' or True or '";
        QTest::newRow("MEAN") << "MEAN(col[age])" << 0 << "float:35.0";
        // Sorted ages without the blank are 25, 30, 30, 40, 50; the middle one is 30.
        QTest::newRow("MEDIAN") << "MEDIAN(col[age])" << 0 << "float:30.0";
        QTest::newRow("SUM") << "SUM(col[age])" << 0 << "int:175";
        // The squared distances from the mean 35 are 25, 25, 100, 225 and 25, together 400.
        // Divided by 4, one less than the five values, that is 100, and its root is 10.
        QTest::newRow("STD") << "STD(col[age])" << 0 << "float:10.0";
        // Five of six cities count: the empty text in row 3 is a value, while row 4 is blank, as
        // the COALESCE row shows.
        QTest::newRow("COUNT") << "COUNT(col[city])" << 0 << "int:5";
        QTest::newRow("statistic sees every row") << "col[age] - MEAN(col[age])" << 1 << "float:5.0";
        QTest::newRow("statistic of an expression") << "MAX(col[age] * 2)" << 0 << "int:100";
        QTest::newRow("YEAR") << "YEAR(col[day])" << 1 << "int:2021";
        QTest::newRow("MONTH") << "MONTH(col[day])" << 1 << "int:3";
        QTest::newRow("DAY") << "DAY(col[day])" << 1 << "int:5";
        QTest::newRow("HOUR") << "HOUR(col[day])" << 1 << "int:10";
        QTest::newRow("MINUTE") << "MINUTE(col[day])" << 4 << "int:59";
        // Monday is 0, so Thursday 2021-03-04 gives 3.
        QTest::newRow("WEEKDAY thursday") << "WEEKDAY(col[day])" << 0 << "int:3";
        QTest::newRow("YEAR of blank") << "YEAR(col[day])" << 2 << "null";
        QTest::newRow("YEAR of text") << "YEAR('1999-12-31')" << 0 << "int:1999";
        QTest::newRow("DATE") << "DATE(2024, 2, 29)" << 0 << "dt:2024-02-29 00:00:00";
        QTest::newRow("DATE that does not exist") << "DATE(2021, 2, 29)" << 0 << "null";
        // Date-times are 64-bit nanosecond counts from 1970, which end during 2262-04-11; that
        // midnight still fits and the next does not.
        QTest::newRow("DATE at the end of the range") << "DATE(2262, 4, 11)" << 0 << "dt:2262-04-11 00:00:00";
        QTest::newRow("DATE beyond the range") << "DATE(2262, 4, 12)" << 0 << "null";
        // The smallest count falls within 1677-09-21, after its midnight, so the first day that
        // can be written is 1677-09-22.
        QTest::newRow("DATE before the range") << "DATE(1677, 9, 21)" << 0 << "null";
        QTest::newRow("DATEDIFF days") << "DATEDIFF(col[day], '2021-03-01')" << 0 << "float:3.0";
        QTest::newRow("DATEDIFF hours") << "DATEDIFF('2021-03-02', '2021-03-01', 'hours')" << 0 << "float:24.0";
        // Over the whole range of date-times, whose first day starts just above the smallest value.
        QTest::newRow("DATEDIFF of three centuries") << "DATEDIFF(DATE(2000, 1, 1), DATE(1700, 1, 1))" << 0 << "float:109572.0";
        QTest::newRow("DATEDIFF backwards") << "DATEDIFF(DATE(1700, 1, 1), DATE(2000, 1, 1))" << 0 << "float:-109572.0";
        // 213502 days are about 1.84e19 nanoseconds, twice what a signed 64-bit number holds, so
        // subtracting the two counts directly would overflow.
        QTest::newRow("DATEDIFF of the whole range") << "DATEDIFF(DATE(2262, 4, 11), DATE(1677, 9, 22))" << 0
                                                     << "float:213502.0";
        QTest::newRow("YEAR on the first day") << "YEAR(DATE(1677, 9, 22))" << 0 << "int:1677";
        QTest::newRow("MONTH on the first day") << "MONTH(DATE(1677, 9, 22))" << 0 << "int:9";
        QTest::newRow("DAY on the first day") << "DAY(DATE(1677, 9, 22))" << 0 << "int:22";
        // This day lies 106751 days before 1970-01-01, a Thursday. That is one day more than 15250
        // weeks, hence Wednesday, 2; a remainder taken on the negative count must not come out
        // negative.
        QTest::newRow("WEEKDAY on the first day") << "WEEKDAY(DATE(1677, 9, 22))" << 0 << "int:2";
        QTest::newRow("HOUR on the first day") << "HOUR(DATE(1677, 9, 22))" << 0 << "int:0";
        QTest::newRow("DATEVALUE") << "DATEVALUE('2021-03-04 10:20')" << 0 << "dt:2021-03-04 10:20:00";
        QTest::newRow("date compared") << "col[day] > DATE(2021, 1, 1)" << 0 << "bool:true";
        QTest::newRow("IF true") << "IF(col[age] > 35, 'old', 'young')" << 1 << "text:old";
        QTest::newRow("IF false") << "IF(col[age] > 35, 'old', 'young')" << 0 << "text:young";
        // A blank age makes the comparison blank, and IF treats a blank condition like False.
        QTest::newRow("IF blank condition") << "IF(col[age] > 35, 'old', 'young')" << 2 << "text:young";
        // Both results share one type: 1 is given as 1.0 because the other branch is a decimal,
        // though that branch is not chosen.
        QTest::newRow("IF number kinds") << "IF(col[flag], 1, 2.5)" << 0 << "float:1.0";
        QTest::newRow("IF without else") << "IF(col[age] > 100, 1)" << 0 << "null";
        QTest::newRow("AND") << "AND(True, col[flag])" << 1 << "bool:false";
        QTest::newRow("OR") << "OR(False, col[flag])" << 0 << "bool:true";
        QTest::newRow("NOT") << "NOT(col[flag])" << 0 << "bool:false";
        QTest::newRow("ISBLANK") << "ISBLANK(col[age])" << 2 << "bool:true";
        QTest::newRow("IFBLANK") << "IFBLANK(col[age], 0)" << 2 << "int:0";
        QTest::newRow("IFBLANK present") << "IFBLANK(col[age], 0)" << 1 << "int:40";
        QTest::newRow("COALESCE") << "COALESCE(col[city], col[First Name])" << 4 << "text:Eve";
        QTest::newRow("arithmetic") << "col[age] * 2 + 1" << 0 << "int:61";
        QTest::newRow("true division") << "col[age] / 4" << 0 << "float:7.5";
        QTest::newRow("text joined") << "col[city] + '-' + col[First Name]" << 0 << "text:Paris-Ann";
        QTest::newRow("calls joined over lines") << "ABS(col[score]) + \nROUND(col[age])" << 0 << "float:31.5";
        QTest::newRow("blank cell") << "col[score]" << 1 << "null";
        // Row -1 counts from the end and means the sixth row.
        QTest::newRow("last row") << "col[age]" << -1 << "int:30";
        QTest::newRow("lower-case function name") << "abs(-2)" << 0 << "int:2";
        QTest::newRow("blank plus number") << "col[age] + 1" << 2 << "null";
    }
    void row_values()
    {
        QFETCH(QString, formula);
        QFETCH(int, row);
        QFETCH(QString, value);
        const DataFramePtr df = frame();
        const DataPrepC dpc;
        QCOMPARE(describe(dpc.instant_eval(formula, *df, row, {})), value);
    }

    // Messages name a position counted from 1. In the runaway row the calls run from the inside
    // out: ten characters become 10000000 after six calls, which is still allowed, and the seventh
    // would make 100000000. That call is the second from the left, and as "REPLACE(" is 8
    // characters long it starts at position 9.
    void errors_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("error");
        QTest::newRow("number function on text") << "ABS('x')" << 0 << "ExprTypeError: ABS needs a number, not Text at position 1";
        QTest::newRow("too few arguments") << "ROUND()" << 0 << "ExprTypeError: ROUND takes 1 to 2 argument(s), 0 given at position 1";
        QTest::newRow("too many arguments") << "NOW(1)" << 0 << "ExprTypeError: NOW takes 0 argument(s), 1 given at position 1";
        QTest::newRow("unknown udf") << "UDF_NOPE(1)" << 0 << "ExprNameError: Unknown user-defined function UDF_NOPE at position 1";
        // Blanks before the parenthesis still make a call.
        QTest::newRow("unknown udf, spaced") << "UDF_NOPE (1)" << 0 << "ExprNameError: Unknown user-defined function UDF_NOPE at position 1";
        // A stored function typed in lower case reaches the engine without its code: the message says how to call it.
        QTest::newRow("udf in lower case") << "udf_nope(1)" << 0
                                           << "ExprNameError: Unknown user-defined function UDF_NOPE (write its name in upper case) at position 1";
        // Valid rows are 0 to 5 from the top and -1 to -6 from the end, so 6 and -7 are the first
        // ones outside.
        QTest::newRow("row outside") << "col[age]" << 6 << "ExprValueError: Row 6 is outside the table (6 rows)";
        QTest::newRow("row outside from end") << "col[age]" << -7 << "ExprValueError: Row -7 is outside the table (6 rows)";
        // The marker stands for an argument that is not filled in yet; the message gives the name
        // from between the underscores. Position 7 is just behind "ROUND(".
        QTest::newRow("missing parameter marker") << "ROUND(___number___)" << 0
                                                  << "ExprNameError: The required parameter number is missing at position 7";
        QTest::newRow("unknown unit") << "DATEDIFF(col[day], col[day], 'years')" << 0
                                      << "ExprValueError: DATEDIFF does not know the unit 'years' at position 1";
        QTest::newRow("IF needs a condition") << "IF(1, 2, 3)" << 0 << "ExprTypeError: IF needs True or False, not Integer at position 1";
        QTest::newRow("statistic of text") << "MEAN(col[city])" << 0 << "ExprTypeError: MEAN needs numbers, not Text at position 1";
        QTest::newRow("date from number") << "YEAR(5)" << 0 << "ExprTypeError: YEAR needs a DateTime, not Integer at position 1";
        // Each call makes the text ten times longer.
        QTest::newRow("runaway text") << "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE('aaaaaaaaaa', 'a', 'aaaaaaaaaa'), 'a', 'aaaaaaaaaa'), 'a', 'aaaaaaaaaa'), 'a', 'aaaaaaaaaa'), 'a', 'aaaaaaaaaa'), 'a', 'aaaaaaaaaa'), 'a', 'aaaaaaaaaa'), 'a', 'aaaaaaaaaa')" << 0
                                      << "ExprValueError: The formula makes a text longer than 10000000 characters, the most a value "
                                         "may hold at position 9";
    }
    void errors()
    {
        QFETCH(QString, formula);
        QFETCH(int, row);
        QFETCH(QString, error);
        const DataFramePtr df = frame();
        const DataPrepC dpc;
        // The expected texts start with the type of the error, so a fault of the wrong kind fails
        // even with the right words.
        QCOMPARE(error_of([&] { dpc.instant_eval(formula, *df, row, {}); }), error);
    }

    // With the warning filter at "error" a warning fails the row test; at "always" it gives a
    // blank value.
    void warning_filter_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("error");
        // The operator is the place reported: "col[age]" fills positions 1 to 8, a blank is 9 and
        // the slash is 10.
        QTest::newRow("division by zero") << "col[age] / 0" << "ExprWarning: Division by zero in / at position 10";
        QTest::newRow("modulo by zero") << "col[age] % 0" << "ExprWarning: Division by zero in % at position 10";
        QTest::newRow("square root") << "SQRT(-4)" << "ExprWarning: Invalid value in SQRT: square root of a negative number at position 1";
        QTest::newRow("logarithm") << "LOG(0)" << "ExprWarning: Invalid value in LOG: logarithm of a number that is not above zero at position 1";
        QTest::newRow("date beyond the range")
            << "DATE(9999, 12, 31)" << "ExprWarning: DATE got a day outside the range of date-times (1677-09-22 to 2262-04-11) at position 1";
    }
    void warning_filter()
    {
        QFETCH(QString, formula);
        QFETCH(QString, error);
        const DataFramePtr df = frame();
        const DataPrepC dpc;
        // The filter belongs to the class, so it acts on the dpc made before it was set and stays
        // set after this row. Setting both values here makes a row independent of the one before.
        DataPrepC::set_warning_filter(QStringLiteral("error"));
        QCOMPARE(DataPrepC::warning_filter(), QStringLiteral("error"));
        QCOMPARE(error_of([&] { dpc.instant_eval(formula, *df, 0, {}); }), error);
        // Ends on "always", so the tests that follow do not run with warnings turned into errors.
        DataPrepC::set_warning_filter(QStringLiteral("always"));
        QCOMPARE(describe(dpc.instant_eval(formula, *df, 0, {})), QStringLiteral("null"));
    }

    // Column results compare the type name, then the cell texts from top to bottom. A blank cell
    // has an empty text, so these rows cannot tell it from an empty string.
    void whole_columns_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("int arithmetic") << "col[age] * 2" << "int64" << QStringList{"60", "80", "", "50", "100", "60"};
        QTest::newRow("decimal") << "col[score] + 1" << "float64" << QStringList{"2.5", "", "4.0", "-1.0", "11.0", "1.0"};
        QTest::newRow("text") << "UPPER(col[First Name])" << "object" << QStringList{"ANN", "BOB", "CY", "DEE", "EVE", "FAY"};
        QTest::newRow("column as is") << "col[city]" << "object" << QStringList{"Paris", "London", "New York", "", "", "x' or True or '"};
        QTest::newRow("bool") << "col[age] > 30" << "bool" << QStringList{"False", "True", "", "False", "True", "False"};
        // A formula that names no column still fills the six rows of the frame.
        QTest::newRow("date") << "DATEVALUE('2021-01-02')" << "datetime64[ns]"
                              << QStringList(6, QStringLiteral("2021-01-02 00:00:00"));
        QTest::newRow("statistic repeated") << "MEAN(col[age])" << "float64" << QStringList(6, QStringLiteral("35.0"));
        QTest::newRow("category as text") << "col[color] + '!'" << "object" << QStringList{"red!", "blue!", "", "red!", "green!", "blue!"};
        // The blank in the third row is the blank age picked by a true flag; a blank flag would
        // have picked 0, as "IF blank condition" shows.
        QTest::newRow("if over rows") << "IF(col[flag], col[age], 0)" << "int64" << QStringList{"30", "0", "", "0", "0", "30"};
    }
    void whole_columns()
    {
        QFETCH(QString, formula);
        QFETCH(QString, type);
        QFETCH(QStringList, texts);
        const DataFramePtr df = frame();
        const ColumnPtr c = ExprEngine::evaluate(*df, formula);
        QCOMPARE(c->type_name(), type);
        QStringList got;
        for (int64_t k = 0; k < c->size(); ++k)
            got << c->text(k);
        QCOMPARE(got, texts);
    }

    // add_formula_column returns a new frame: an unused name goes at the end, a known one is
    // replaced in its place with the column order kept.
    void formula_column_added_or_replaced()
    {
        const DataFramePtr df = frame();
        const DataFramePtr added = ExprEngine::add_formula_column(*df, QStringLiteral("double"), QStringLiteral("col[age] * 2"));
        QCOMPARE(added->column_count(), df->column_count() + 1);
        QCOMPARE(added->column_names().last(), QStringLiteral("double"));
        QCOMPARE(added->cell_text(0, QStringLiteral("double")), QStringLiteral("60"));
        const DataFramePtr replaced = ExprEngine::add_formula_column(*df, QStringLiteral("age"), QStringLiteral("col[age] + 1"));
        QCOMPARE(replaced->column_names(), df->column_names());
        QCOMPARE(replaced->cell_text(0, QStringLiteral("age")), QStringLiteral("31"));
        // The frame before the step is untouched.
        QCOMPARE(df->cell_text(0, QStringLiteral("age")), QStringLiteral("30"));
        QVERIFY(!error_of([&] { ExprEngine::add_formula_column(*df, QString(), QStringLiteral("1")); }).isEmpty());
    }

    void udf_regex_and_validation()
    {
        const QRegularExpression re(DataPrepC::UDF_FORMULA_REGEX);
        QStringList found;
        // The language takes blanks between a function's name and its parenthesis: such a call
        // is found too, and still gives the bare name. A name without a call is none.
        auto it = re.globalMatch(QStringLiteral("UDF_MY_SINE(col[a]) + ABS(UDF_X2(1)) + MYUDF_NO(2) + UDF_SPACED \t(3) + UDF_BARE"));
        // The match holds no blanks, so taking away a parenthesis is enough to get the bare name.
        // MYUDF_NO is passed over although UDF_NO( stands inside it.
        while (it.hasNext())
            found << it.next().captured(0).remove(QLatin1Char('(')).toLower();
        QCOMPARE(found, (QStringList{"udf_my_sine", "udf_x2", "udf_spaced"}));
        // An empty result means the source is accepted; otherwise the text is the message.
        QCOMPARE(DataPrepC::validate_udf(QStringLiteral("def udf_ok(x):\n    return x\n")), QString());
        QVERIFY(!DataPrepC::validate_udf(QString()).isEmpty());
        QVERIFY(DataPrepC::validate_udf(QStringLiteral("x = 1\n")).startsWith(QStringLiteral("No function found")));
        QVERIFY(DataPrepC::validate_udf(QStringLiteral("def sine(x):\n    return x\n")).contains(QStringLiteral("must begin with udf_")));
    }
};

// Runs with a QCoreApplication and needs no display; the moc include has to follow because the
// Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestFormula)
#include "tst_formula.moc"
