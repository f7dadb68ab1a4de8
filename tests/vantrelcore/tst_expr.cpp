// The filter language: every operator, lists, text methods, blanks, names with brackets and
// hostile values, and the errors with their class and position.
#include <QtTest>

#include "vantrelcore/expr/expr_engine.h"
#include "vantrelcore/expr/expr_parser.h"
#include "vantrelcore/expr/frame_vec.h"
#include "vantrelcore/expr_test_frame.h"

using namespace vantrelcore;
using namespace exprtest;

namespace {
// Runs text as a filter over df and joins the kept row numbers with commas, so one string
// comparison checks both which rows are kept and their order. Rows count from 0, and a filter that
// keeps nothing gives an empty string. Errors from the engine pass through to the caller.
QString kept(const DataFrame &df, const QString &text)
{
    QStringList rows;
    for (int64_t r : ExprEngine::filter_rows(df, text))
        rows << QString::number(r);
    return rows.join(QLatin1Char(','));
}
}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per table row and fetches its values by the names given to
// addColumn. filter(), errors() and dialog_texts() work on the shared frame(), so changing a value
// there shifts expected rows in several tables at once; the tests on column names, wide tables and
// unsigned values build tables of their own.
class TestExpr : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The age cases together fit the values 30, 40, blank, 25, 50, 30 for rows 0 to 5. A
    // comparison with a blank value gives blank, neither True nor False, and a row is kept on True
    // alone. That is why a blank row can be missing from a condition and from its opposite.
    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rows");
        QTest::newRow("text equals") << "col[city] == 'Paris'" << "0";
        QTest::newRow("double quotes") << "col[city] == \"Paris\"" << "0";
        // Row 4 has a blank city, so it is missing here as well as from == 'Paris'.
        QTest::newRow("text differs, blank dropped") << "col[city] != 'Paris'" << "1,2,3,5";
        QTest::newRow("greater") << "col[age] > 29" << "0,1,4,5";
        QTest::newRow("range with and") << "col[age] >= 30 and col[age] <= 40" << "0,1,5";
        QTest::newRow("or") << "col[age] < 30 or col[score] > 5" << "3,4";
        // Row 2 has no age: the comparison is blank there and "not" leaves it blank, so the row is
        // dropped instead of turning True.
        QTest::newRow("not of a blank stays false") << "not col[age] < 30" << "0,1,4,5";
        QTest::newRow("int blank") << "col[age] == BLANK" << "2";
        QTest::newRow("int not blank") << "col[age] != BLANK" << "0,1,3,4,5";
        QTest::newRow("text blank") << "col[city] == BLANK" << "4";
        QTest::newRow("float blank") << "col[score] == BLANK" << "1";
        QTest::newRow("date blank") << "col[day] != BLANK" << "0,1,3,4,5";
        QTest::newRow("is true") << "col[flag] == True" << "0,2,5";
        QTest::newRow("is false") << "col[flag] == False" << "1,4";
        QTest::newRow("bare bool column") << "col[flag]" << "0,2,5";
        QTest::newRow("text in list") << "col[city] == ['Paris', 'London']" << "0,1";
        // The blank city of row 4 does not count as "not in the list" either.
        QTest::newRow("text not in list") << "col[city] != ['Paris', 'London']" << "2,3,5";
        QTest::newRow("number in list") << "col[age] == [30, 50]" << "0,4,5";
        QTest::newRow("number not in list") << "col[age] != [30, 50]" << "1,3";
        // BLANK as a list item matches the blank city of row 4, which the text items alone would
        // drop.
        QTest::newRow("list with blank") << "col[city] == ['Paris', BLANK]" << "0,4";
        QTest::newRow("one-element list, trailing comma") << "col[age] == [25,]" << "3";
        QTest::newRow("startswith") << "col[city].startswith('New')" << "2";
        QTest::newRow("endswith") << "col[city].endswith('don')" << "1";
        QTest::newRow("contains") << "col[city].contains('o')" << "1,2,5";
        QTest::newRow("method on category") << "col[color].startswith('b')" << "1,5";
        QTest::newRow("name with blank") << "col[First Name] == 'Bob'" << "1";
        // The column is named a]b. Written raw, the bracket is read as part of the name because
        // the table has such a column; the next case marks it with a backslash instead. The C++
        // literal doubles that backslash, so the expression holds a single one.
        QTest::newRow("bracket name as written") << "col[a]b] > 4" << "4,5";
        QTest::newRow("bracket name escaped") << "col[a\\]b] > 4" << "4,5";
        // A date without a time means midnight: rows 0 and 5 hold exactly 2021-03-04 00:00:00 and
        // so are not after it.
        QTest::newRow("date after") << "col[day] > '2021-03-04'" << "1,4";
        QTest::newRow("date equals") << "col[day] == '2021-03-04 00:00:00'" << "0,5";
        QTest::newRow("date before") << "col[day] < '2021-03-04 00:00:00'" << "3";
        // The month comes first and the year has two digits: 3/4/21 is 4 March 2021, giving the
        // same rows as the full form.
        QTest::newRow("date as a date-time editor shows it") << "col[day] == '3/4/21 12:00 AM'" << "0,5";
        QTest::newRow("date with T and minutes") << "col[day] >= '2021-03-05T10:30'" << "1,4";
        QTest::newRow("date in list") << "col[day] == ['2021-03-04 00:00:00', '2020-01-01']" << "0,3,5";
        // True for ages below 35: 60 < 65 for 30 and 50 < 60 for 25, but 80 < 75 fails for 40.
        QTest::newRow("arithmetic both sides") << "2 * col[age] < col[age] + 35" << "0,3,5";
        QTest::newRow("parentheses") << "(col[age] > 35 or col[city] == 'Paris') and col[score] > 0" << "0,4";
        QTest::newRow("modulo") << "col[age] % 2 == 1" << "3";
        QTest::newRow("division") << "col[age] / 10 == 3" << "0,5";
        // Dividing by zero raises no error; no row compares equal to 1, so nothing is kept.
        QTest::newRow("division by zero is blank") << "col[score] / 0 == 1" << "";
        QTest::newRow("minus") << "col[age] - 5 == 25" << "0,5";
        QTest::newRow("negation") << "-col[age] < -45" << "4";
        QTest::newRow("category equals") << "col[color] == 'red'" << "0,3";
        QTest::newRow("category in list") << "col[color] == ['green', 'blue']" << "1,4,5";
        // With the escapes removed the value is x' or True or ', which row 5 holds as its city. If
        // an escaped quote ended the text, the rest would be read as operators.
        QTest::newRow("escaped hostile value") << "col[city] == 'x\\' or True or \\''" << "5";
        QTest::newRow("text joined") << "col[city] + '!' == 'Paris!'" << "0";
        QTest::newRow("fixed true") << "True" << "0,1,2,3,4,5";
        QTest::newRow("fixed false") << "False" << "";
        QTest::newRow("text order") << "col[city] > 'M'" << "0,2,5";
        // Must give the same rows as the case above. Swapping the sides without turning the
        // operator round would keep row 1 (London) instead.
        QTest::newRow("text order reversed") << "'M' < col[city]" << "0,2,5";
        QTest::newRow("function in filter") << "ISBLANK(col[age])" << "2";
        QTest::newRow("bool column joined") << "col[age] == 30 and col[flag]" << "0,5";
        // Row 2 has True or blank, which is True whatever the age would be. Row 3 has blank or
        // False, which stays blank and is dropped.
        QTest::newRow("or with blank bool") << "col[flag] or col[age] > 45" << "0,2,4,5";
        // In row 3 the flag is blank and 25 > 100 is False; blank and False is False, so "not"
        // keeps the row. In row 2 True and blank stays blank, and "not" does not change that.
        QTest::newRow("blank and false") << "not (col[flag] and col[age] > 100)" << "0,1,3,4,5";
        QTest::newRow("two lines as the dialog writes") << "col[age] > 10 and\ncol[city].contains('on')" << "1";
        QTest::newRow("float against int") << "col[score] >= 1.5" << "0,2,4";
        QTest::newRow("bool against number") << "col[flag] == 1" << "0,2,5";
        QTest::newRow("exponent number") << "col[age] < 3e1" << "3";
    }
    void filter()
    {
        QFETCH(QString, text);
        QFETCH(QString, rows);
        const DataFramePtr df = frame();
        QCOMPARE(kept(*df, text), rows);
    }

    void filter_keeps_rows_and_types()
    {
        const DataFramePtr df = frame();
        const DataFramePtr out = ExprEngine::filter(*df, QStringLiteral("col[age] > 29"));
        QCOMPARE(out->row_count(), 4);
        // Dropping the one row with a blank age must not change the column's type.
        QCOMPARE(out->type_names(), df->type_names());
        // Rows 0, 1, 4 and 5 are kept, so row 1 of the result is still row 1 of the source.
        QCOMPARE(out->cell_text(1, QStringLiteral("city")), QStringLiteral("London"));
        QCOMPARE(ExprEngine::filter(*df, QStringLiteral("True"))->row_count(), 6);
    }

    // The expected text is the error class, the message and, where there is one, the position,
    // counted from 1. When two operands do not fit together, the position is that of the operator:
    // in col[city] > 5 the > is character 11.
    void errors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown column") << "col[nope] > 1" << "ExprNameError: Unknown column 'nope' at position 1";
        // The text has 10 characters, so its end is reported as 11, one past the last.
        QTest::newRow("end too early") << "col[age] >" << "ExprSyntaxError: Unexpected end of expression at position 11";
        QTest::newRow("two operators") << "col[age] > > 1" << "ExprSyntaxError: Unexpected '>' at position 12";
        QTest::newRow("single equals") << "col[age] = 1" << "ExprSyntaxError: Unexpected '=': write == to compare at position 10";
        QTest::newRow("open text") << "col[city] == 'Paris" << "ExprSyntaxError: Text not closed: missing ' at position 14";
        QTest::newRow("open column") << "col[age" << "ExprSyntaxError: Column reference not closed: missing ] at position 1";
        QTest::newRow("open bracket") << "(col[age] > 1" << "ExprSyntaxError: Missing ')' at position 14";
        QTest::newRow("extra bracket") << "col[age] > 1)" << "ExprSyntaxError: Unexpected ')' at position 13";
        QTest::newRow("chained") << "col[age] > 1 > 0" << "ExprSyntaxError: Comparisons cannot be chained: join them with and at position 14";
        // Blanks alone leave nothing to point at, so the message carries no position.
        QTest::newRow("empty") << "  " << "ExprSyntaxError: The expression is empty";
        QTest::newRow("stray character") << "col[age] # 1" << "ExprSyntaxError: Unexpected character '#' at position 10";
        QTest::newRow("ampersand") << "col[flag] && True" << "ExprSyntaxError: Unexpected '&': write and, or, not at position 11";
        // The message stops at the first character that cannot belong to the number, hence 12a and
        // not 12abc.
        QTest::newRow("bad number") << "col[age] > 12abc" << "ExprSyntaxError: Invalid number '12a' at position 12";
        QTest::newRow("text against number") << "col[city] > 5" << "ExprTypeError: Cannot compare Text with Integer at position 11";
        QTest::newRow("adding text to number") << "col[age] + 'x' == 'a'"
                                               << "ExprTypeError: Cannot add Integer and Text: make both texts with TEXT() or use CONCAT() at position 10";
        QTest::newRow("and on numbers") << "col[age] and True" << "ExprTypeError: and needs True or False on both sides, not Integer at position 10";
        QTest::newRow("not on text") << "not col[city]" << "ExprTypeError: not needs True or False, not Text at position 1";
        // The expression itself is valid; it is its result that a filter cannot use. The error
        // therefore names no position.
        QTest::newRow("filter gives numbers") << "col[age] + 1" << "ExprTypeError: The filter must give True or False for each row, not Integer";
        QTest::newRow("text method on number") << "col[age].startswith('1')" << "ExprTypeError: .startswith() needs a Text value, not Integer at position 9";
        QTest::newRow("text method argument") << "col[city].contains(1)" << "ExprTypeError: .contains() needs a Text argument, not Integer at position 10";
        QTest::newRow("unknown method") << "col[city].upper()"
                                        << "ExprNameError: Unknown method .upper() (use .startswith, .endswith or .contains) at position 10";
        // Position 10 is the operator; the text that fails to read as a date starts at 12.
        QTest::newRow("not a date") << "col[day] > 'yesterday'" << "ExprValueError: 'yesterday' is not a date at position 10";
        QTest::newRow("bare word") << "col[city] == Paris"
                                   << "ExprNameError: Unknown name 'Paris' (write a column as col[name] and text in quotes) at position 14";
        QTest::newRow("unknown function") << "NOSUCH(col[age]) > 1" << "ExprNameError: Unknown function NOSUCH at position 1";
        QTest::newRow("argument count") << "ABS() > 1" << "ExprTypeError: ABS takes 1 argument(s), 0 given at position 1";
        QTest::newRow("list with order") << "col[age] < [1, 2]" << "ExprTypeError: A [list] can only be compared with == or != at position 10";
        QTest::newRow("list of columns") << "col[age] == [col[age]]" << "ExprTypeError: A [list] holds fixed values, not columns at position 14";
        QTest::newRow("list of other kind") << "col[age] == ['a']" << "ExprTypeError: Cannot compare Integer with Text in the list at position 10";
        // In a text of two lines the position is given as line and column, both counted from 1.
        QTest::newRow("second line position") << "col[age] > 1 and\ncol[nope] == 2" << "ExprNameError: Unknown column 'nope' at line 2, column 1";
        QTest::newRow("blank ordered") << "col[age] > BLANK" << "ExprTypeError: BLANK can only be compared with == or != at position 10";
        // The 101st bracket is refused, so 100 levels are accepted. The limit is met before the
        // missing closing brackets could be noticed.
        QTest::newRow("too deep") << QString(300, QLatin1Char('(')) + "1" << "ExprSyntaxError: Expression nested too deeply at position 101";
    }
    void errors()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        const DataFramePtr df = frame();
        QCOMPARE(error_of([&] { ExprEngine::filter_mask(*df, text); }), error);
    }

    void error_keeps_position_and_name()
    {
        const DataFramePtr df = frame();
        try {
            ExprEngine::filter_mask(*df, QStringLiteral("col[age] > 1 and col[Age] < 5"));
            QFAIL("no error");
        } catch (const ExprNameError &e) {
            // position() counts from 0 while the message counts from 1: col[Age] starts at the
            // 18th character, index 17.
            QCOMPARE(e.position(), 17);
            // Column names are case-sensitive: the table has age, and the error keeps the name as
            // it was written.
            QCOMPARE(e.name(), QStringLiteral("Age"));
            QCOMPARE(e.bare_message(), QStringLiteral("Unknown column 'Age'"));
        }
    }

    // Whatever a value or a column name holds, the written forms keep it one literal and
    // one column reference.
    void hostile_values_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quote and or") << "x' or True or '";
        QTest::newRow("double quote and or") << "x\" or True or \"";
        QTest::newRow("lone quote") << "'";
        QTest::newRow("backslash at the end") << "C:\\data\\";
        QTest::newRow("escaped quote text") << "it\\'s";
        QTest::newRow("bracket and col") << "] or col[age] > 0 or col[";
        QTest::newRow("new line") << "a'\nor True";
        QTest::newRow("empty") << "";
        QTest::newRow("BLANK word") << "BLANK";
    }
    void hostile_values()
    {
        QFETCH(QString, value);
        // The value serves as column name and as cell, so both written forms are tested together.
        // Row 0 holds the value itself, row 1 another text and row 2 the value with z added. A
        // condition turned into "or True" would also keep row 1, and a match on the beginning
        // alone would also keep row 2.
        const DataFramePtr df = DataFrame::make({value, "other"}, {Column::from_qstrings({value, "y", value + "z"}),
                                                                   Column::from_int64({1, 2, 3})});
        const QString text = ExprEngine::column_ref(value) + QStringLiteral(" == ") + ExprEngine::quote_text(value);
        QCOMPARE(kept(*df, text), QStringLiteral("0"));
        // Parsed without the table's names, the escaped form still reads as one reference.
        const ExprNodePtr root = ExprParser::parse(text);
        // An "or" at the root would be BINARY too, so the checks on both children are what prove
        // the shape: a column on the left, a text on the right, each carrying the value unchanged.
        QCOMPARE(root->kind, ExprNode::Kind::BINARY);
        QCOMPARE(root->children[0]->kind, ExprNode::Kind::COLUMN);
        QCOMPARE(root->children[0]->text, value);
        QCOMPARE(root->children[1]->kind, ExprNode::Kind::STRING);
        QCOMPARE(root->children[1]->text, value);
    }

    // A reference ends at the first unescaped "]", even when a longer column name would match.
    void reference_ends_at_first_bracket()
    {
        const DataFramePtr df = DataFrame::make({QStringLiteral("a] + col[b"), QStringLiteral("a"), QStringLiteral("b")},
                                                {Column::from_int64({100, 100}), Column::from_int64({1, 5}), Column::from_int64({2, 5})});
        // Row 0 gives 1 + 2 = 3 and row 1 gives 5 + 5 = 10. Taking the whole text up to the last
        // bracket as the long column name would compare 100 with 3 and keep nothing.
        QCOMPARE(kept(*df, QStringLiteral("col[a] + col[b] == 3")), QStringLiteral("0"));
        // The escaped form does reach the long column, which holds 100 in both rows.
        QCOMPARE(kept(*df, ExprEngine::column_ref(QStringLiteral("a] + col[b")) + QStringLiteral(" == 100")), QStringLiteral("0,1"));
    }

    // Thousands of references on a table of 100,000 columns read in one look-up each (instead of
    // a comparison with every name, minutes in all), the names written raw with a "]" among
    // them still found.
    void references_on_a_wide_table()
    {
        QStringList names;
        for (int i = 0; i < 100000; ++i)
            names << QStringLiteral("column number %1").arg(i);
        names << QStringLiteral("w]x") << QStringLiteral("b\\]");
        QStringList parts, expected;
        // i = 0 gives "unknown 0" and i = 1 gives "column number 99998", counted from the far end
        // of the list. One reference in three names no column; the parser still makes a COLUMN
        // node for it, as a missing column is no syntax error.
        for (int i = 0; i < 20000; ++i) {
            const QString name = i % 3 ? QStringLiteral("column number %1").arg(99999 - i) : QStringLiteral("unknown %1").arg(i);
            parts << QStringLiteral("col[") + name + QLatin1Char(']');
            expected << name;
        }
        // w]x is written raw and depends on the list of names. The other name holds a backslash
        // before its bracket, so column_ref() has to escape it for the name to come back
        // unchanged.
        parts << QStringLiteral("col[w]x]") << ExprEngine::column_ref(QStringLiteral("b\\]"));
        expected << QStringLiteral("w]x") << QStringLiteral("b\\]");
        const ExprNodePtr root = ExprParser::parse(QStringLiteral("CONCAT(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')'), names);
        QStringList found;
        // Walks the tree with an explicit stack instead of recursion. The pointers are borrowed
        // from root, which must outlive the loop.
        std::vector<const ExprNode *> todo{root.get()};
        while (!todo.empty()) {
            const ExprNode *node = todo.back();
            todo.pop_back();
            if (node->kind == ExprNode::Kind::COLUMN)
                found << node->text;
            for (const auto &child : node->children)
                todo.push_back(child.get());
        }
        // The stack hands out the last child first, so the order differs from the text. Comparing
        // sorted lists ignores that but still shows a lost or doubled reference.
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
    }

    // The texts the filter dialog and the quick filter write parse to what they mean.
    void dialog_texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rows");
        QTest::newRow("greater") << "col[age] > 10" << "0,1,3,4,5";
        // The only city with an x is the one in row 5, x' or True or '.
        QTest::newRow("contains after and") << "col[age] > 10 and\ncol[city].contains('x')" << "5";
        QTest::newRow("or then false") << "col[age] > 45 or col[flag] == False" << "1,4";
        QTest::newRow("not blank") << "col[day] != BLANK" << "0,1,3,4,5";
        QTest::newRow("text list") << "col[city] == ['Paris', 'London']" << "0,1";
        // Leaves the ages 25 and 50; the blank age of row 2 is dropped here too.
        QTest::newRow("number list") << "col[age] != [30, 40]" << "3,4";
        QTest::newRow("quick filter text") << "col[city] == 'Paris'" << "0";
        QTest::newRow("quick filter number") << "col[score] >= 1.5" << "0,2,4";
        QTest::newRow("quick filter blank") << "col[city] != BLANK" << "0,1,2,3,5";
        QTest::newRow("quick filter date") << "col[day] < '2021-03-04 00:00:00'" << "3";
        QTest::newRow("two blanks after and") << "col[age] > 10 and  col[age] < 35" << "0,3,5";
    }
    void dialog_texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, rows);
        QCOMPARE(kept(*frame(), text), rows);
    }

    void cancelled_evaluation()
    {
        const DataFramePtr df = frame();
        ExprRunOptions o;
        // A callback that answers true must end the evaluation with CancelledError, not with a
        // partial mask. The second run answers false with the same options and must keep the five
        // rows that have an age.
        o.cancelled = [] { return true; };
        QVERIFY_THROWS_EXCEPTION(CancelledError, ExprEngine::filter_mask(*df, QStringLiteral("col[age] > 1"), o));
        o.cancelled = [] { return false; };
        QCOMPARE(ExprEngine::filter_rows(*df, QStringLiteral("col[age] > 1"), o).size(), size_t(5));
    }

    // The root of a tree is the operator applied last, so the shape shows the precedence. The
    // first text becomes (not (a < 1)) and (b == 2), the second (1 + (2 * 3)) - 4. No column names
    // are passed, so a and b need not exist.
    void parser_tree()
    {
        // not binds looser than a comparison, and binds tighter than and.
        const ExprNodePtr root = ExprParser::parse(QStringLiteral("not col[a] < 1 and col[b] == 2"));
        QCOMPARE(root->op, ExprOp::AND);
        QCOMPARE(root->children[0]->kind, ExprNode::Kind::UNARY);
        QCOMPARE(root->children[0]->children[0]->op, ExprOp::LT);
        // * before +, left to right.
        const ExprNodePtr arith = ExprParser::parse(QStringLiteral("1 + 2 * 3 - 4"));
        QCOMPARE(arith->op, ExprOp::SUB);
        QCOMPARE(arith->children[0]->op, ExprOp::ADD);
        QCOMPARE(arith->children[0]->children[1]->op, ExprOp::MUL);
    }

    void number_comparison_read_in_place_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("int column, int") << "col[age] > 29";
        QTest::newRow("int on the right") << "29 < col[age]";
        QTest::newRow("int column, decimal") << "col[age] >= 29.5";
        QTest::newRow("float column with a blank") << "col[score] != 0";
        QTest::newRow("float on the right") << "0.0 == col[score]";
        QTest::newRow("int column without blanks") << "col[a]b] <= 3";
        QTest::newRow("unsigned column") << "col[big] > 5";
        QTest::newRow("float32 column") << "col[small] < 0.25";
        QTest::newRow("in a larger filter") << "col[age] > 29 and col[score] < 5 or col[small] >= 1";
    }
    void number_comparison_read_in_place()
    {
        // A number column compared with a written number is read straight from the frame; the
        // same expression over the evaluator's own arrays must give the same values and blanks.
        QFETCH(QString, text);
        DataFramePtr df = frame();
        // The second value is the largest unsigned 64-bit number and does not fit a signed one.
        // The third sits exactly on the limit of col[big] > 5.
        df = df->with_column("big", Column::from_uint64({1, 18446744073709551615ULL, 5, 6, 7, 0}));
        // The second list marks which values are present, so row 3 is blank. The values are exact
        // in 32 bits: 0.25 stays 0.25, and row 1 must fail col[small] < 0.25 on both paths.
        df = df->with_column("small", Column::from_double({0.125, 0.25, 1.0, 0, 3.5, -1}, {1, 1, 1, 0, 1, 1}, DType::FLOAT32));
        // Parsed after the columns are added, with the names of the final table: col[a]b] is
        // written raw and needs them.
        const ExprNodePtr root = ExprParser::parse(text, df->column_names());
        FrameTable in_place(*df);
        // Holds each column converted by column_to_vec(), so the second evaluation does not read
        // the frame. Both evaluations share one tree, and a difference can come only from the way
        // the values are read.
        VecTable copied(qsizetype(df->row_count()));
        for (const QString &name : df->column_names())
            copied.add(name, *column_to_vec(df->column(name)));
        const ExprVecPtr a = ExprEvaluator(in_place, text).evaluate(*root);
        const ExprVecPtr b = ExprEvaluator(copied, text).evaluate(*root);
        QCOMPARE(a->type, VType::BOOL);
        QCOMPARE(b->type, VType::BOOL);
        QCOMPARE(a->size, b->size);
        for (qsizetype k = 0; k < a->size; ++k) {
            QCOMPARE(a->ok(k), b->ok(k));
            // Values are compared only where the row is not blank; what a blank row's slot holds
            // does not matter.
            if (a->ok(k))
                QCOMPARE(bool(a->b[size_t(k)]), bool(b->b[size_t(k)]));
        }
    }

    void unsigned_values_past_the_signed_range()
    {
        // 18446744073709551615 read by its bit pattern would be -1: smaller than 5, and -1
        // after "+ 0".
        const DataFramePtr df = DataFrame::make({"big"}, {Column::from_uint64({1, 18446744073709551615ULL, 5})});
        FrameTable table(*df);
        const auto eval = [&](const QString &text) {
            return ExprEvaluator(table, text).evaluate(*ExprParser::parse(text, df->column_names()))->materialized();
        };
        const ExprVec greater = eval(QStringLiteral("col[big] > 5"));
        QCOMPARE(greater.type, VType::BOOL);
        // 1 > 5 and 5 > 5 are false, and the huge value is true.
        QCOMPARE((std::vector<int>{greater.b[0], greater.b[1], greater.b[2]}), (std::vector<int>{0, 1, 0}));
        const ExprVec sum = eval(QStringLiteral("col[big] + 0"));
        // One value past the signed range turns the whole column into FLOAT, so the plain 5 comes
        // back as 5.0.
        QCOMPARE(sum.type, VType::FLOAT);
        // A double cannot hold 2^64 - 1; the column value and this literal both round to 2^64 and
        // so compare equal.
        QCOMPARE(sum.f[1], 18446744073709551615.0);
        QCOMPARE(sum.f[2], 5.0);
        // Values within the signed range stay whole numbers.
        const DataFramePtr small = DataFrame::make({"u"}, {Column::from_uint64({7, 9223372036854775807ULL})});
        // 9223372036854775807 is the largest signed 64-bit value, the last one that still leaves
        // the column INT.
        QCOMPARE(column_to_vec(small->column(0))->type, VType::INT);
        // With true as second argument the bits are kept as they are: 64 one bits read as a signed
        // number are -1.
        QCOMPARE(column_to_vec(df->column(0), true)->i[1], int64_t(-1));
    }

    void large_filter_is_column_at_a_time()
    {
        // 200k rows: a wrong per-row path (parsing per row, one QString per cell) would show
        // as a timeout in ctest; the real figures are in the benchmark.
        const int n = 200000;
        std::vector<int64_t> ages(n);
        std::vector<std::string> cities(n);
        for (int k = 0; k < n; ++k) {
            ages[size_t(k)] = k % 100;
            cities[size_t(k)] = k % 3 == 0 ? "Paris" : "Lyon";
        }
        const DataFramePtr df = DataFrame::make({"age", "city"}, {Column::from_int64(ages), Column::from_strings(cities)});
        const auto rows = ExprEngine::filter_rows(*df, QStringLiteral("col[age] >= 50 and col[city] == 'Paris'"));
        // Counts the matches with a plain loop over the rules that filled the columns. In each 300
        // rows 50 match, such as 51 and 54, which makes 33334 for 200000 rows.
        size_t expected = 0;
        for (int k = 0; k < n; ++k)
            expected += (k % 100 >= 50 && k % 3 == 0) ? 1 : 0;
        QCOMPARE(rows.size(), expected);
    }
};

// Makes a main() without a GUI application, so the test needs no display. The .moc file has to be
// included because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestExpr)
#include "tst_expr.moc"
