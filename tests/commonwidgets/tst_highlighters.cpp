// The Python, filter-and-formula and SQL highlighters: which format each piece of a
// line takes.
#include <QtTest>

#include "commonwidgets/vtl_highlighter.h"
#include "commonwidgets/vtl_python_highlighter.h"
#include "commonwidgets/vtl_sql_highlighter.h"
#include "highlight_probe.h"


using namespace vantrel;

namespace {

// The position of the n-th occurrence (from 0) of `piece` in `line`.
int position_of(const QString &line, const QString &piece, int occurrence)
{
    int pos = -1;
    for (int i = 0; i <= occurrence; ++i) {
        pos = static_cast<int>(line.indexOf(piece, pos + 1));
        if (pos < 0)
            return -1;
    }
    return pos;
}

// Every character of the n-th `piece` of the line has the style `expected`.
void check_piece(QTextDocument &doc, const QHash<QString, QTextCharFormat> &styles, const QString &line,
                 const QString &piece, int occurrence, const QString &expected)
{
    const int pos = position_of(line, piece, occurrence);
    QVERIFY2(pos >= 0, qPrintable(piece));
    for (int i = pos; i < pos + piece.size(); ++i) {
        const QString got = style_of(styles, format_at(doc, 0, i), expected);
        QVERIFY2(got == expected, qPrintable(QStringLiteral("'%1' at %2 in \"%3\": %4, expected %5")
                                                 .arg(piece).arg(i).arg(line, got, expected)));
    }
}

void add_columns()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("piece");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QString>("style");
}

// Runs the triple-quoted string routine after the ordinary pass, as a highlighter that engaged
// it would, and records what it answered per line.
class TripleStringProbe : public VTLPythonHighlighter {
public:
    using VTLPythonHighlighter::VTLPythonHighlighter;
    QMap<int, bool> inside;

protected:
    void highlightBlock(const QString &text) override
    {
        VTLPythonHighlighter::highlightBlock(text);
        inside[currentBlock().blockNumber()] =
            match_multiline(text, tri_double.delimiter, tri_double.in_state, tri_double.style);
    }
};

}  // namespace

class TestHighlighters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void python_data()
    {
        add_columns();
        QTest::newRow("def keyword") << "def load_rows(path):" << "def" << 0 << "keyword";
        QTest::newRow("function name") << "def load_rows(path):" << "load_rows" << 0 << "defclass";
        QTest::newRow("parenthesis") << "def load_rows(path):" << "(" << 0 << "brace";
        QTest::newRow("class name") << "class Loader(object):" << "Loader" << 0 << "defclass";
        QTest::newRow("truth value") << "done = True" << "True" << 0 << "keyword";
        QTest::newRow("assignment") << "done = True" << "=" << 0 << "operator";
        QTest::newRow("self") << "self.rows = None" << "self" << 0 << "self";
        QTest::newRow("keyword in string") << "msg = 'if not ready'" << "'if not ready'" << 0 << "string";
        QTest::newRow("double quotes") << "msg = \"for all\"" << "\"for all\"" << 0 << "string";
        QTest::newRow("operators and brackets in string") << "s = 'a + (b[0]) * c'" << "'a + (b[" << 0 << "string";
        QTest::newRow("escaped quote") << "s = 'it\\'s here'" << "'it\\'s here'" << 0 << "string";
        QTest::newRow("escaped quote in double quotes") << "s = \"say \\\"hi\\\" now\""
                                                        << "\"say \\\"hi\\\" now\"" << 0 << "string";
        QTest::newRow("keyword after an escaped double quote") << "s = \"a \\\" if b\"" << "if" << 0 << "string";
        QTest::newRow("comment") << "x = 1  # step two" << "# step two" << 0 << "comment";
        QTest::newRow("comment sign in string") << "s = 'a # b'" << "# b'" << 0 << "comment";
        QTest::newRow("digits in comment") << "x = 1  # step 2" << "2" << 0 << "numbers";
        QTest::newRow("digits in string") << "s = 'step 2 of 3'" << "2" << 0 << "numbers";
        QTest::newRow("None") << "x = None" << "None" << 0 << "keyword";
        QTest::newRow("False") << "x = False" << "False" << 0 << "keyword";
        QTest::newRow("number") << "x = 42" << "42" << 0 << "numbers";
        QTest::newRow("float") << "x = 4.5e3" << "4.5e3" << 0 << "numbers";
        QTest::newRow("hex") << "x = 0xFF" << "0xFF" << 0 << "numbers";
        // A long suffix is part of the number: no other rule takes "10L" or "0X1fL" whole.
        QTest::newRow("long suffix") << "x = 10L" << "10L" << 0 << "numbers";
        QTest::newRow("hex with long suffix") << "x = 0X1fl" << "0X1fl" << 0 << "numbers";
        // The number rules come after the operators: the exponent's sign is part of the number.
        QTest::newRow("signed exponent") << "x = 1e-5" << "1e-5" << 0 << "numbers";
        QTest::newRow("sign after word") << "y = x-1" << "-1" << 0 << "numbers";
        QTest::newRow("sign after space") << "y = x -1" << "-" << 0 << "operator";
        QTest::newRow("digits after a spaced sign") << "y = x -1" << "1" << 0 << "numbers";
        QTest::newRow("plus sign after word") << "y = x+1" << "+1" << 0 << "numbers";
        QTest::newRow("plus sign after space") << "y = x +1" << "+" << 0 << "operator";
        QTest::newRow("digits after a spaced plus") << "y = x +1" << "1" << 0 << "numbers";
        QTest::newRow("unterminated string") << "s = 'open" << "'" << 0 << "string";
        QTest::newRow("rest of unterminated") << "s = 'open" << "open" << 0 << "none";
        QTest::newRow("unterminated double quotes") << "s = \"open" << "\"" << 0 << "string";
        QTest::newRow("rest of unterminated double quotes") << "s = \"open" << "open" << 0 << "none";
        // Reserved words and self count only as whole words, not inside a name.
        QTest::newRow("in inside a name") << "index = 1" << "in" << 0 << "none";
        QTest::newRow("or inside a name") << "fmt = format" << "or" << 0 << "none";
        QTest::newRow("def inside a name") << "undefined = 1" << "def" << 0 << "none";
        QTest::newRow("is at the start of a name") << "island = 1" << "is" << 0 << "none";
        QTest::newRow("self inside a name") << "myself = 1" << "self" << 0 << "none";
        QTest::newRow("keyword after a dot") << "x.in_ = 1" << "in" << 0 << "none";
        QTest::newRow("keyword between operators") << "y = x if z else w" << "if" << 0 << "keyword";
    }
    void python()
    {
        QFETCH(QString, line);
        QFETCH(QString, piece);
        QFETCH(int, occurrence);
        QFETCH(QString, style);
        QTextDocument doc;
        VTLPythonHighlighter highlighter(&doc);
        doc.setPlainText(line);
        highlighter.rehighlight();
        check_piece(doc, highlighter.STYLES, line, piece, occurrence, style);
    }

    // Every reserved word of the language, every operator and every bracket, written out here
    // apart from the highlighter's own lists, takes its format between plain names.
    void python_words_operators_braces_data()
    {
        add_columns();
        const char *const words[] = {"False", "None", "True", "and", "as", "assert", "async", "await", "break",
                                     "class", "continue", "def", "del", "elif", "else", "except", "finally",
                                     "for", "from", "global", "if", "import", "in", "is", "lambda", "nonlocal",
                                     "not", "or", "pass", "raise", "return", "try", "while", "with", "yield"};
        for (const char *word : words)
            QTest::addRow("keyword %s", word) << QStringLiteral("a %1 b").arg(QLatin1String(word))
                                              << QString::fromLatin1(word) << 0 << "keyword";
        const char *const operators[] = {"=",  "==", "!=", "<",  "<=", ">",  ">=", "+", "-",
                                         "*",  "/",  "//", "%",  "**", "+=", "-=", "*=", "/=",
                                         "%=", "^",  "|",  "&",  "~",  ">>", "<<"};
        for (const char *op : operators)
            QTest::addRow("operator %s", op) << QStringLiteral("a %1 b").arg(QLatin1String(op))
                                             << QString::fromLatin1(op) << 0 << "operator";
        for (const char *brace : {"{", "}", "(", ")", "[", "]"})
            QTest::addRow("brace %s", brace) << "f({[a]})" << QString::fromLatin1(brace) << 0 << "brace";
        QTest::newRow("plain name") << "a in b" << "a" << 0 << "none";
    }
    void python_words_operators_braces()
    {
        python();  // the same check, on this table's rows
    }

    void python_rules_and_block_states()
    {
        QTextDocument doc;
        VTLPythonHighlighter highlighter(&doc);
        QCOMPARE(highlighter.rules.size(), 77);
        QVERIFY(highlighter.STYLES.value(QStringLiteral("comment")).fontItalic());
        // Keywords, self and numbers share the colour; numbers stand upright.
        for (const char *name : {"keyword", "self", "numbers"})
            QCOMPARE(highlighter.STYLES.value(QString::fromLatin1(name)).foreground().color(), QColor(QStringLiteral("green")));
        QVERIFY(!highlighter.STYLES.value(QStringLiteral("numbers")).fontItalic());
        doc.setPlainText(QStringLiteral("x = 1\n\ny = 2"));
        highlighter.rehighlight();
        QCOMPARE(doc.findBlockByNumber(0).userState(), 0);
        QCOMPARE(doc.findBlockByNumber(1).userState(), -1);
        QVERIFY(doc.findBlockByNumber(1).layout()->formats().isEmpty());
        QCOMPARE(doc.findBlockByNumber(2).userState(), 0);

        // An empty line keeps whatever state it had before, not only Qt's -1 of a new block.
        doc.findBlockByNumber(1).setUserState(7);
        highlighter.rehighlight();
        QCOMPARE(doc.findBlockByNumber(0).userState(), 0);
        QCOMPARE(doc.findBlockByNumber(1).userState(), 7);
        QCOMPARE(doc.findBlockByNumber(2).userState(), 0);
    }

    // The block pass moves on after every match, also after one that consumed nothing or
    // whose capture group took no part, and passes over a pattern that does not compile: each
    // line ends with the later rule's colour and block state 0. '#' marks the characters the
    // row's rule paints.
    void rule_pass_always_advances_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("nth");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("painted");
        QTest::newRow("empty or longer matches") << "x*" << 0 << "xx + x" << "##...#";
        QTest::newRow("only empty matches") << "\\b" << 0 << "ab cd" << ".....";
        QTest::newRow("group left out") << "a(b)?" << 1 << "ab a ab" << ".#....#";
        QTest::newRow("empty group") << "a(b*)" << 1 << "ab a" << ".#..";
        QTest::newRow("pattern that does not compile") << "(" << 0 << "(a)" << "...";
    }
    void rule_pass_always_advances()
    {
        QFETCH(QString, pattern);
        QFETCH(int, nth);
        QFETCH(QString, line);
        QFETCH(QString, painted);
        QTextDocument doc;
        VTLPythonHighlighter highlighter(&doc);
        const QColor paint(1, 2, 3);
        const QColor later(4, 5, 6);
        QTextCharFormat paint_format;
        paint_format.setForeground(paint);
        QTextCharFormat later_format;
        later_format.setForeground(later);
        highlighter.rules = {{QRegularExpression(pattern), nth, paint_format},
                             {QRegularExpression(QStringLiteral("=")), 0, later_format}};
        doc.setPlainText(line + QStringLiteral(" ="));
        highlighter.rehighlight();
        for (int i = 0; i < line.size(); ++i)
            QVERIFY2((format_at(doc, 0, i).foreground().color() == paint) == (painted.at(i) == QLatin1Char('#')),
                     qPrintable(QStringLiteral("position %1").arg(i)));
        QCOMPARE(format_at(doc, 0, static_cast<int>(line.size()) + 1).foreground().color(), later);
        QCOMPARE(doc.findBlockByNumber(0).userState(), 0);
    }

    // The block pass colours every line on its own, whatever the flag; the triple-quoted
    // string routine carries an open string over to the next lines and closes it at the
    // next delimiter.
    void triple_quoted_strings()
    {
        const QString text = QStringLiteral("x = \"\"\"start\nmiddle\nend\"\"\" + y\na = \"\"\"one\"\"\" b");
        QTextDocument plain_doc;
        VTLPythonHighlighter plain(&plain_doc, true);
        plain_doc.setPlainText(text);
        plain.rehighlight();
        QCOMPARE(style_of(plain.STYLES, format_at(plain_doc, 1, 0)), QStringLiteral("none"));
        QCOMPARE(plain_doc.findBlockByNumber(0).userState(), 0);

        QTextDocument doc;
        TripleStringProbe probe(&doc, true);
        doc.setPlainText(text);
        probe.rehighlight();
        QCOMPARE(probe.inside, (QMap<int, bool>{{0, true}, {1, true}, {2, false}, {3, false}}));
        QCOMPARE(doc.findBlockByNumber(0).userState(), 1);
        QCOMPARE(doc.findBlockByNumber(1).userState(), 1);
        QCOMPARE(doc.findBlockByNumber(2).userState(), 0);
        const QColor string_colour = probe.tri_double.style.foreground().color();
        const auto colour_at = [&doc](int line, int pos) { return format_at(doc, line, pos).foreground().color(); };
        QVERIFY(format_at(doc, 0, 0).foreground().color() != string_colour);  // x
        QCOMPARE(colour_at(0, 4), string_colour);                              // the opening quotes
        QCOMPARE(colour_at(0, 8), string_colour);                              // start
        QCOMPARE(colour_at(1, 0), string_colour);                              // middle
        QCOMPARE(colour_at(1, 5), string_colour);
        QCOMPARE(colour_at(2, 5), string_colour);                              // the closing quotes
        QCOMPARE(style_of(probe.STYLES, format_at(doc, 2, 7), QStringLiteral("operator")), QStringLiteral("operator"));  // +
        QCOMPARE(colour_at(3, 7), string_colour);                              // one
        QCOMPARE(style_of(probe.STYLES, format_at(doc, 3, 14)), QStringLiteral("none"));     // b
    }

    // A line that closes a string carried over from the line before and then opens another:
    // the new string runs on to the end of the line and into the next one.
    void triple_quoted_string_reopened_on_its_closing_line()
    {
        QTextDocument doc;
        TripleStringProbe probe(&doc, true);
        doc.setPlainText(QStringLiteral("a = \"\"\"one\nend\"\"\" + \"\"\"more\nstill\"\"\" z"));
        probe.rehighlight();
        QCOMPARE(probe.inside, (QMap<int, bool>{{0, true}, {1, true}, {2, false}}));
        QCOMPARE(doc.findBlockByNumber(1).userState(), 1);
        QCOMPARE(doc.findBlockByNumber(2).userState(), 0);
        const QColor string_colour = probe.tri_double.style.foreground().color();
        const auto colour_at = [&doc](int line, int pos) { return format_at(doc, line, pos).foreground().color(); };
        QCOMPARE(colour_at(1, 0), string_colour);   // end
        QCOMPARE(colour_at(1, 9), string_colour);   // the opening quotes
        QCOMPARE(colour_at(1, 12), string_colour);  // more
        QCOMPARE(colour_at(2, 0), string_colour);   // still
        QVERIFY(colour_at(2, 9) != string_colour);  // z
    }

    // The colours and font of every style of the three highlighters, the same in either theme.
    void style_tables_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        const struct {
            const char *kind;
            const char *key;
            const char *color;
            bool bold;
            bool italic;
        } rows[] = {
            {"python", "keyword", "green", false, false},      {"python", "operator", "red", false, false},
            {"python", "brace", "darkGray", false, false},     {"python", "defclass", "red", false, false},
            {"python", "string", "darkGreen", false, false},   {"python", "string2", "darkGreen", false, false},
            {"python", "comment", "darkCyan", false, true},    {"python", "self", "green", false, false},
            {"python", "numbers", "green", false, false},      {"formula", "operator", "red", false, false},
            {"formula", "brace", "magenta", false, false},     {"formula", "string", "green", false, false},
            {"formula", "numbers", "green", false, false},     {"formula", "vtl_column", "darkCyan", false, false},
            {"formula", "vtl_formula", "magenta", false, false},
            {"formula", "vtl_missing_element", "red", true, false},
            {"sql", "keyword", "darkGreen", true, false},      {"sql", "operator", "darkGray", true, false},
            {"sql", "brace", "gray", true, false},             {"sql", "string", "red", false, false},
            {"sql", "string2", "magenta", false, false},       {"sql", "numbers", "red", false, false},
            {"sql", "comment", "darkCyan", false, true},
        };
        for (const auto &r : rows)
            QTest::addRow("%s %s", r.kind, r.key) << QString::fromLatin1(r.kind) << QString::fromLatin1(r.key)
                                                  << QString::fromLatin1(r.color) << r.bold << r.italic;
    }
    void style_tables()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, color);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QTextDocument doc;
        std::unique_ptr<VTLRuleHighlighter> highlighter;
        if (kind == QStringLiteral("python"))
            highlighter = std::make_unique<VTLPythonHighlighter>(&doc);
        else if (kind == QStringLiteral("formula"))
            highlighter = std::make_unique<VTLHighlighter>(&doc, true);
        else
            highlighter = std::make_unique<VTLSQLHighlighter>(&doc);
        QCOMPARE(highlighter->STYLES.size(), kind == QStringLiteral("python") ? 9 : 7);
        QVERIFY(highlighter->STYLES.contains(key));
        const QTextCharFormat format = highlighter->STYLES.value(key);
        QCOMPARE(format.foreground().color(), QColor(color));
        QCOMPARE(format.fontWeight() == QFont::Bold, bold);
        QCOMPARE(format.fontItalic(), italic);
        QVERIFY(!format.hasProperty(QTextFormat::BackgroundBrush));
    }

    // The style words are looked for anywhere in the text; colour names are the SVG ones,
    // read without regard to case.
    void format_text_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QColor>("expected_color");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::newRow("plain") << "red" << "" << QColor(255, 0, 0) << false << false;
        QTest::newRow("bold") << "darkGreen" << "bold" << QColor(0, 100, 0) << true << false;
        QTest::newRow("italic") << "darkCyan" << "italic" << QColor(0, 139, 139) << false << true;
        QTest::newRow("both words") << "gray" << "bolditalic" << QColor(128, 128, 128) << true << true;
        QTest::newRow("inside other text") << "magenta" << "semi-bold, not italics" << QColor(255, 0, 255) << true
                                           << true;
        QTest::newRow("case of the colour name") << "DarkCyan" << "" << QColor(0, 139, 139) << false << false;
        QTest::newRow("case of the style word") << "red" << "Bold" << QColor(255, 0, 0) << false << false;
    }
    void format_text()
    {
        QFETCH(QString, color);
        QFETCH(QString, style);
        QFETCH(QColor, expected_color);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        for (const QTextCharFormat &format : {VTLPythonHighlighter::format_text(color, style),
                                              VTLHighlighter::format_text(color, style),
                                              VTLSQLHighlighter::format_text(color, style)}) {
            QCOMPARE(format.foreground().color(), expected_color);
            QCOMPARE(format.fontWeight() == QFont::Bold, bold);
            QCOMPARE(format.fontItalic(), italic);
            QVERIFY(!format.hasProperty(QTextFormat::FontPointSize));
            QVERIFY(!format.hasProperty(QTextFormat::FontFamilies));
        }
    }

    void formula_data()
    {
        add_columns();
        QTest::addColumn<bool>("formula_mode");
        QTest::newRow("column reference") << "col['price'] > 10" << "col[" << 0 << "vtl_column" << false;
        QTest::newRow("string inside column") << "col['price'] > 10" << "'price'" << 0 << "string" << false;
        QTest::newRow("comparison") << "col['price'] > 10" << ">" << 0 << "operator" << false;
        QTest::newRow("number") << "col['price'] > 10" << "10" << 0 << "numbers" << false;
        QTest::newRow("logical word") << "a == 1 and b != 2" << "and" << 0 << "operator" << false;
        QTest::newRow("single equals") << "a = 1" << "=" << 0 << "none" << false;
        QTest::newRow("not") << "not a" << "not" << 0 << "none" << false;
        QTest::newRow("parenthesis") << "(a)" << "(" << 0 << "brace" << false;
        QTest::newRow("square bracket") << "a[1]" << "[" << 0 << "none" << false;
        QTest::newRow("minus inside string") << "'a-b'" << "-" << 0 << "operator" << false;
        QTest::newRow("parenthesis inside column reference") << "col['f(x)'] > 1" << "(" << 0 << "brace" << false;
        QTest::newRow("placeholder off") << "ROUND(___value___)" << "___value___" << 0 << "none" << false;
        QTest::newRow("call off") << "ROUND(x)" << "ROUND" << 0 << "none" << false;
        QTest::newRow("placeholder on") << "ROUND(___value___, ___digits___)" << "___value___, ___digits___" << 0
                                        << "vtl_missing_element" << true;
        QTest::newRow("call on") << "ROUND(x, 2)" << "ROUND(" << 0 << "vtl_formula" << true;
        // The placeholder comes last but for the calls: it wins over the operator, the number and
        // the string inside it.
        QTest::newRow("placeholder over what it holds") << "ROUND(___x-1 'a'___)" << "___x-1 'a'___" << 0
                                                        << "vtl_missing_element" << true;
        QTest::newRow("dotted call") << "STR.UPPER(x)" << "STR.UPPER(" << 0 << "vtl_formula" << true;
        QTest::newRow("lower-case call") << "Round(x)" << "Round" << 0 << "none" << true;
        QTest::newRow("space before parenthesis") << "ROUND (x)" << "ROUND" << 0 << "none" << true;
        QTest::newRow("two column references") << "col['a'] + col['b']" << " + " << 0 << "vtl_column" << false;
        QTest::newRow("reference without closing bracket") << "col['a' > 1" << "col[" << 0 << "none" << false;
        QTest::newRow("logical word inside a word") << "android == 1" << "and" << 0 << "none" << false;
        QTest::newRow("truth value inside a word") << "Trueish" << "True" << 0 << "none" << false;
        QTest::newRow("double equals") << "a == 1" << "==" << 0 << "operator" << false;
        QTest::newRow("or as a word") << "a or b" << "or" << 0 << "operator" << false;
        QTest::newRow("False as a word") << "a == False" << "False" << 0 << "operator" << false;
        QTest::newRow("closing parenthesis") << "(a)" << ")" << 0 << "brace" << false;
        // Double quotes, hexadecimal and decimal numbers each have a rule of their own: no
        // other rule would colour these pieces whole.
        QTest::newRow("double-quoted string") << "col['region'] == \"north\"" << "\"north\"" << 0 << "string"
                                              << false;
        QTest::newRow("escaped quote in double quotes") << "a == \"say \\\"hi\\\" now\""
                                                        << "\"say \\\"hi\\\" now\"" << 0 << "string" << false;
        QTest::newRow("minus inside double quotes") << "\"a-b\"" << "-" << 0 << "operator" << false;
        QTest::newRow("hexadecimal number") << "col['flags'] == 0xFF" << "0xFF" << 0 << "numbers" << false;
        QTest::newRow("hexadecimal with suffix") << "a == 0X1fL" << "0X1fL" << 0 << "numbers" << false;
        QTest::newRow("decimal number") << "col['price'] > 4.75" << "4.75" << 0 << "numbers" << false;
        QTest::newRow("exponent number") << "a < 1e5" << "1e5" << 0 << "numbers" << false;
        QTest::newRow("decimal with exponent") << "a < 2.5e3" << "2.5e3" << 0 << "numbers" << false;
        QTest::newRow("letters after digits") << "a == 1abc" << "1abc" << 0 << "none" << false;
        // The number rules take a sign with them; the operator rules come later and recolour it.
        QTest::newRow("sign of a number after a name") << "a-1" << "-" << 0 << "operator" << false;
        QTest::newRow("digits after that sign") << "a-1" << "1" << 0 << "numbers" << false;
        QTest::newRow("sign of an exponent") << "a < 1e-5" << "-" << 0 << "operator" << false;
        QTest::newRow("number inside column reference") << "col[0] > 1" << "0" << 0 << "numbers" << false;
    }
    void formula()
    {
        QFETCH(QString, line);
        QFETCH(QString, piece);
        QFETCH(int, occurrence);
        QFETCH(QString, style);
        QFETCH(bool, formula_mode);
        QTextDocument doc;
        VTLHighlighter highlighter(&doc, formula_mode);
        doc.setPlainText(line);
        highlighter.rehighlight();
        // The blanks around "+" between two references keep the column format; the
        // operator itself is recoloured.
        if (QTest::currentDataTag() == QByteArray("two column references")) {
            check_piece(doc, highlighter.STYLES, line, QStringLiteral(" "), 1, style);
            check_piece(doc, highlighter.STYLES, line, QStringLiteral("+"), 0, QStringLiteral("operator"));
            return;
        }
        check_piece(doc, highlighter.STYLES, line, piece, occurrence, style);
    }

    // Every operator and logical word, written out here apart from the highlighter's own table,
    // takes the operator format between plain names, with formula mode off and on.
    void formula_operators_data()
    {
        add_columns();
        QTest::addColumn<bool>("formula_mode");
        for (const char *op : {"==", "!=", "<", "<=", ">", ">=", "+", "-", "*", "/", "//", "%", "**", "and", "or",
                               "True", "False"}) {
            for (const bool formula_mode : {false, true})
                QTest::addRow("%s, formula mode %s", op, formula_mode ? "on" : "off")
                    << QStringLiteral("x %1 y").arg(QLatin1String(op)) << QString::fromLatin1(op) << 0 << "operator"
                    << formula_mode;
        }
    }
    void formula_operators()
    {
        formula();  // the same check, on this table's rows
    }

    void formula_rule_counts()
    {
        // "//" and "**" look no different from two single operators, so their patterns are
        // checked in the table itself, in its order.
        QCOMPARE(VTLHighlighter::operators,
                 (QStringList{"==", "!=", "<", "<=", ">", ">=", "\\+", "-", "\\*", "/", "//", "\\%", "\\*\\*",
                              "\\band\\b", "\\bor\\b", "\\bTrue\\b", "\\bFalse\\b"}));
        QCOMPARE(VTLHighlighter::braces, (QStringList{"\\(", "\\)"}));
        QTextDocument doc;
        QCOMPARE(VTLHighlighter(&doc, false).rules.size(), 25);
        QCOMPARE(VTLHighlighter(&doc, true).rules.size(), 27);
        QCOMPARE(VTLHighlighter(&doc, true, QStringList{}).rules.size(), 26);
        QCOMPARE(VTLHighlighter(&doc, true, QStringList{QStringLiteral("A"), QStringLiteral("B")}).rules.size(), 28);
        // An empty name list colours no call at all, not even an upper-case one.
        QTextDocument empty_list_doc;
        VTLHighlighter empty_list(&empty_list_doc, true, QStringList{});
        const QString line = QStringLiteral("ROUND(x, 2)");
        empty_list_doc.setPlainText(line);
        empty_list.rehighlight();
        check_piece(empty_list_doc, empty_list.STYLES, line, QStringLiteral("ROUND"), 0, QStringLiteral("none"));
    }

    // Built with the document alone, the highlighter is in formula mode with the generic call rule.
    void formula_mode_is_on_by_default()
    {
        QTextDocument doc;
        VTLHighlighter highlighter(&doc);
        QVERIFY(highlighter.vtl_formula_mode);
        QCOMPARE(highlighter.rules.size(), 27);
        const QString line = QStringLiteral("ROUND(___value___)");
        doc.setPlainText(line);
        highlighter.rehighlight();
        check_piece(doc, highlighter.STYLES, line, QStringLiteral("ROUND("), 0, QStringLiteral("vtl_formula"));
        check_piece(doc, highlighter.STYLES, line, QStringLiteral("___value___"), 0,
                    QStringLiteral("vtl_missing_element"));
    }

    // A listed name goes into its pattern as it is: a pattern character keeps its meaning, and
    // a name that makes an invalid pattern colours nothing while the other names still work.
    // Only listed names are calls (no generic upper-case rule), matched with regard to case and
    // only at the start of a word.
    void listed_function_names_are_patterns_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QString>("style");
        const QStringList dotted{"A.B", "ROUND"};
        QTest::newRow("dot matches itself") << dotted << "A.B(1) + 2" << "A.B(" << "vtl_formula";
        QTest::newRow("dot matches any character") << dotted << "AxB(1) + 2" << "AxB(" << "vtl_formula";
        const QStringList broken{"X+(", "ROUND"};
        QTest::newRow("invalid pattern colours nothing") << broken << "X+((3) + ROUND(5)" << "X" << "none";
        QTest::newRow("name after an invalid one") << broken << "X+((3) + ROUND(5)" << "ROUND(" << "vtl_formula";
        QTest::newRow("plus repeats the letter") << QStringList{"AB+"} << "ABBB(1)" << "ABBB(" << "vtl_formula";
        QTest::newRow("lower case not listed") << dotted << "round(4)" << "round" << "none";
        QTest::newRow("unlisted upper-case call") << dotted << "MAX(6)" << "MAX" << "none";
        QTest::newRow("listed name ending a word") << dotted << "XROUND(7)" << "XROUND" << "none";
    }
    void listed_function_names_are_patterns()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, line);
        QFETCH(QString, piece);
        QFETCH(QString, style);
        QTextDocument doc;
        VTLHighlighter highlighter(&doc, true, names);
        QCOMPARE(highlighter.rules.size(), 26 + names.size());
        doc.setPlainText(line);
        highlighter.rehighlight();
        check_piece(doc, highlighter.STYLES, line, piece, 0, style);
    }

    void sql_data()
    {
        add_columns();
        QTest::newRow("upper keyword") << "SELECT a FROM t" << "SELECT" << 0 << "keyword";
        QTest::newRow("capitalised keyword") << "Select a From t" << "From" << 0 << "keyword";
        QTest::newRow("lower keyword") << "select a from t" << "select" << 0 << "keyword";
        QTest::newRow("mixed case") << "sElect a" << "sElect" << 0 << "none";
        QTest::newRow("two-word keyword") << "a order by b" << "order by" << 0 << "keyword";
        QTest::newRow("two-word mixed") << "a Order By b" << "Order" << 0 << "none";
        QTest::newRow("two spaces") << "ORDER  BY b" << "ORDER" << 0 << "none";
        QTest::newRow("two spaces, second word") << "ORDER  BY b" << "BY" << 0 << "none";
        QTest::newRow("two-word capitalised") << "a Group by b" << "Group by" << 0 << "keyword";
        QTest::newRow("two-word title case") << "a Group By b" << "Group By" << 0 << "none";
        QTest::newRow("inside a word") << "SELECTED" << "SELECTED" << 0 << "none";
        QTest::newRow("after underscore") << "MY_SUM" << "SUM" << 0 << "none";
        QTest::newRow("after dot") << "t.sum" << "sum" << 0 << "keyword";
        QTest::newRow("operator") << "a <> 1" << "<>" << 0 << "operator";
        QTest::newRow("parenthesis") << "COUNT(a)" << "(" << 0 << "brace";
        QTest::newRow("keyword in string") << "x = 'SELECT'" << "'SELECT'" << 0 << "string";
        // Quoted text comes after the operators and parentheses, so it colours them too.
        QTest::newRow("operator in string") << "x = 'a+b<>c'" << "'a+b<>c'" << 0 << "string";
        QTest::newRow("parenthesis in string") << "x = '(a)'" << "'(a)'" << 0 << "string";
        QTest::newRow("operator in double quotes") << "x = \"a<=b\"" << "\"a<=b\"" << 0 << "string2";
        // A backslash escapes the next character: an escaped quote stays inside the text, and
        // the text closes at the next plain quote.
        QTest::newRow("escaped quote in string") << "x = 'it\\'s' AND y = 'b'" << "'it\\'s'" << 0 << "string";
        QTest::newRow("keyword after escaped quote") << "x = 'it\\'s' AND y = 'b'" << "AND" << 0 << "keyword";
        QTest::newRow("escaped quote in double quotes") << "\"say \\\"hi\\\" now\" OR b" << "\"say \\\"hi\\\" now\""
                                                        << 0 << "string2";
        QTest::newRow("keyword after escaped double quote") << "\"a\\\"b\" OR \"c\"" << "OR" << 0 << "keyword";
        QTest::newRow("comment over string") << "WHERE a = 'x -- y'" << "-- y'" << 0 << "comment";
        QTest::newRow("keyword before comment") << "WHERE a = 'x -- y'" << "WHERE" << 0 << "keyword";
        QTest::newRow("equals before comment") << "WHERE a = 'x -- y'" << "=" << 0 << "operator";
        QTest::newRow("double quotes") << "\"year 2024\"" << "year" << 0 << "string2";
        QTest::newRow("number in double quotes") << "\"year 2024\"" << "2024" << 0 << "numbers";
        QTest::newRow("digit ending a name") << "\"col1\"" << "1" << 0 << "string2";
        // A comment is the last rule: it wins over a number, and double-quoted text wins over a
        // keyword.
        QTest::newRow("number in comment") << "LIMIT 5 -- 10 rows" << "10" << 0 << "comment";
        QTest::newRow("number before comment") << "LIMIT 5 -- 10 rows" << "5" << 0 << "numbers";
        QTest::newRow("keyword in double quotes") << "x = \"SELECT\"" << "\"SELECT\"" << 0 << "string2";
        // The double-quoted rule comes after the single-quoted one, so double-quoted text inside a
        // single-quoted string keeps its own format.
        QTest::newRow("double quotes inside single quotes") << "x = 'say \"hi\" now'" << "\"hi\"" << 0 << "string2";
        QTest::newRow("block comment") << "/* SELECT */" << "/*" << 0 << "operator";
        QTest::newRow("unclosed string") << "a = 'open" << "open" << 0 << "none";
        // Each number rule on its own: a hexadecimal or an exponent number is one word that the
        // plain-digits rule cannot take.
        QTest::newRow("hexadecimal number") << "WHERE flags = 0x1F" << "0x1F" << 0 << "numbers";
        QTest::newRow("hexadecimal with suffix") << "LIMIT 0XffL" << "0XffL" << 0 << "numbers";
        QTest::newRow("exponent number") << "WHERE x > 1e5" << "1e5" << 0 << "numbers";
        QTest::newRow("decimal with exponent") << "WHERE x > 2.5E10" << "2.5E10" << 0 << "numbers";
        QTest::newRow("digits with suffix") << "LIMIT 10L" << "10L" << 0 << "numbers";
        QTest::newRow("letters after digits") << "WHERE x = 1abc" << "1abc" << 0 << "none";
        QTest::newRow("modulo") << "a % 2" << "%" << 0 << "operator";
        QTest::newRow("greater or equal") << "a >= 2" << ">=" << 0 << "operator";
    }
    void sql()
    {
        QFETCH(QString, line);
        QFETCH(QString, piece);
        QFETCH(int, occurrence);
        QFETCH(QString, style);
        QTextDocument doc;
        VTLSQLHighlighter highlighter(&doc);
        doc.setPlainText(line);
        highlighter.rehighlight();
        if (style == QStringLiteral("operator") && piece == QStringLiteral("/*")) {
            check_piece(doc, highlighter.STYLES, line, QStringLiteral("SELECT"), 0, QStringLiteral("keyword"));
        }
        check_piece(doc, highlighter.STYLES, line, piece, occurrence, style);
    }

    // Every keyword in its three spellings (upper case, capitalised, lower case) and every
    // operator, written out here apart from the highlighter's own tables, takes its format
    // between plain names.
    void sql_words_and_operators_data()
    {
        add_columns();
        const char *const words[] = {
            "SELECT",   "FROM",     "WHERE",     "LIMIT",    "AND",        "ORDER BY",    "OR",
            "NOT",      "BETWEEN",  "IN",        "IS",       "EXISTS",     "ANY",         "TOP",
            "ASC",      "DESC",     "GROUP BY",  "HAVING",   "LIKE",       "UNION",       "VALUES",
            "ALL",      "SOME",     "AS",        "DISTINCT", "COUNT",      "MIN",         "MAX",
            "AVG",      "SUM",      "SIMILAR",   "OFFSET",   "FETCH",      "DISTRIBUTE",  "MEMBER",
            "SUBMULTISET", "CONTAINS", "EQUALS", "PRECEDES", "SUCCEEDS",   "MULTISET",    "INTERSECT",
            "EXCEPT",   "MINUS"};
        for (const char *upper : words) {
            const QString word = QString::fromLatin1(upper);
            const QString capitalised = word.left(1) + word.mid(1).toLower();
            for (const QString &form : {word, capitalised, word.toLower()})
                QTest::addRow("keyword %s", qPrintable(form)) << QStringLiteral("x %1 y").arg(form) << form << 0
                                                              << "keyword";
        }
        for (const char *op : {"=", "<>", "<", "<=", ">", ">=", "+", "-", "*", "/", "//", "%"})
            QTest::addRow("operator %s", op) << QStringLiteral("x %1 y").arg(QLatin1String(op))
                                             << QString::fromLatin1(op) << 0 << "operator";
    }
    void sql_words_and_operators()
    {
        sql();  // the same check, on this table's rows
    }

    // Nothing spans lines: a two-word keyword split over lines is two plain words, and an
    // empty line keeps no format and no block state.
    void sql_lines_are_coloured_alone()
    {
        QTextDocument doc;
        VTLSQLHighlighter highlighter(&doc);
        doc.setPlainText(QStringLiteral("ORDER\nBY b\n\n'open\nclose'"));
        highlighter.rehighlight();
        QCOMPARE(style_of(highlighter.STYLES, format_at(doc, 0, 0)), QStringLiteral("none"));
        QCOMPARE(style_of(highlighter.STYLES, format_at(doc, 1, 0)), QStringLiteral("none"));
        QVERIFY(doc.findBlockByNumber(2).layout()->formats().isEmpty());
        QCOMPARE(doc.findBlockByNumber(2).userState(), -1);
        QCOMPARE(doc.findBlockByNumber(1).userState(), 0);
        QCOMPARE(style_of(highlighter.STYLES, format_at(doc, 3, 1)), QStringLiteral("none"));
        QCOMPARE(style_of(highlighter.STYLES, format_at(doc, 4, 0)), QStringLiteral("none"));
    }

    void sql_tables()
    {
        QCOMPARE(VTLSQLHighlighter::keywords().size(), 132);
        QCOMPARE(VTLSQLHighlighter::keywords().at(44), QStringLiteral("\\bSelect\\b"));
        QCOMPARE(VTLSQLHighlighter::keywords().at(55), QStringLiteral("\\border by\\b"));
        QTextDocument doc;
        QCOMPARE(VTLSQLHighlighter(&doc).rules.size(), 152);
    }

    // The document owns its highlighter: an editor that made one need not delete it, and it
    // goes with the document.
    void sql_highlighter_belongs_to_its_document()
    {
        auto *doc = new QTextDocument;
        QPointer<VTLSQLHighlighter> highlighter = new VTLSQLHighlighter(doc);
        QCOMPARE(highlighter->parent(), doc);
        QCOMPARE(highlighter->document(), doc);
        delete doc;
        QVERIFY(highlighter.isNull());
    }
};

QTEST_MAIN(TestHighlighters)
#include "tst_highlighters.moc"
