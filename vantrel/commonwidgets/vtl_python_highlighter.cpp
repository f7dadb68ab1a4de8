/*
 * Builds an ordered rule list for Python source and hands it to the shared rule pass, which paints
 * each block from it. The constructor fills the style table first, then adds keywords, operators,
 * brackets, strings, definition names, comments and numbers, in an order that matters because a
 * later rule repaints what an earlier one coloured. A separate routine follows a triple-quoted
 * string from one block to the next through the block state.
 */
#include "commonwidgets/vtl_python_highlighter.h"

namespace vantrel {

// These are regular expressions, not literal text, so characters such as + and * carry a
// backslash. Longer operators overlap shorter ones ("<=" contains "<"), which changes nothing on
// screen because they share one format.
const QStringList VTLPythonHighlighter::operators = {
    QStringLiteral("="),    QStringLiteral("=="),   QStringLiteral("!="),   QStringLiteral("<"),
    QStringLiteral("<="),   QStringLiteral(">"),    QStringLiteral(">="),   QStringLiteral("\\+"),
    QStringLiteral("-"),    QStringLiteral("\\*"),  QStringLiteral("/"),    QStringLiteral("//"),
    QStringLiteral("\\%"),  QStringLiteral("\\*\\*"), QStringLiteral("\\+="), QStringLiteral("-="),
    QStringLiteral("\\*="), QStringLiteral("/="),   QStringLiteral("\\%="), QStringLiteral("\\^"),
    QStringLiteral("\\|"),  QStringLiteral("\\&"),  QStringLiteral("\\~"),  QStringLiteral(">>"),
    QStringLiteral("<<")};

const QStringList VTLPythonHighlighter::braces = {QStringLiteral("\\{"), QStringLiteral("\\}"),
                                                  QStringLiteral("\\("), QStringLiteral("\\)"),
                                                  QStringLiteral("\\["), QStringLiteral("\\]")};

const QStringList VTLPythonHighlighter::python_keywords = {
    QStringLiteral("False"),  QStringLiteral("None"),     QStringLiteral("True"),    QStringLiteral("and"),
    QStringLiteral("as"),     QStringLiteral("assert"),   QStringLiteral("async"),   QStringLiteral("await"),
    QStringLiteral("break"),  QStringLiteral("class"),    QStringLiteral("continue"), QStringLiteral("def"),
    QStringLiteral("del"),    QStringLiteral("elif"),     QStringLiteral("else"),    QStringLiteral("except"),
    QStringLiteral("finally"), QStringLiteral("for"),     QStringLiteral("from"),    QStringLiteral("global"),
    QStringLiteral("if"),     QStringLiteral("import"),   QStringLiteral("in"),      QStringLiteral("is"),
    QStringLiteral("lambda"), QStringLiteral("nonlocal"), QStringLiteral("not"),     QStringLiteral("or"),
    QStringLiteral("pass"),   QStringLiteral("raise"),    QStringLiteral("return"),  QStringLiteral("try"),
    QStringLiteral("while"),  QStringLiteral("with"),     QStringLiteral("yield")};

VTLPythonHighlighter::VTLPythonHighlighter(QTextDocument *document, bool highlight_triple_string)
    : VTLRuleHighlighter(document)
{
    // Must be filled before the code below: tri_double and the compiled rules copy their formats
    // from this table by key, and a missing key would silently give a default format.
    STYLES = {
        {QStringLiteral("keyword"), format_text(QStringLiteral("green"))},
        {QStringLiteral("operator"), format_text(QStringLiteral("red"))},
        {QStringLiteral("brace"), format_text(QStringLiteral("darkGray"))},
        {QStringLiteral("defclass"), format_text(QStringLiteral("red"))},
        {QStringLiteral("string"), format_text(QStringLiteral("darkGreen"))},
        {QStringLiteral("string2"), format_text(QStringLiteral("darkGreen"))},
        {QStringLiteral("comment"), format_text(QStringLiteral("darkCyan"), QStringLiteral("italic"))},
        {QStringLiteral("self"), format_text(QStringLiteral("green"))},
        {QStringLiteral("numbers"), format_text(QStringLiteral("green"))},
    };
    tri_double = MultilineDelimiter{QRegularExpression(QStringLiteral("\"\"\"")), 1, STYLES.value(QStringLiteral("string2"))};
    // The parameter hides the member of the same name, hence the explicit this.
    this->highlight_triple_string = highlight_triple_string;

    QList<RuleSource> sources;
    // The word boundaries keep "in" from matching inside "print".
    for (const QString &word : python_keywords)
        sources.append({QStringLiteral("\\b%1\\b").arg(word), 0, QStringLiteral("keyword")});
    for (const QString &op : operators)
        sources.append({op, 0, QStringLiteral("operator")});
    for (const QString &brace : braces)
        sources.append({brace, 0, QStringLiteral("brace")});
    const QString string = QStringLiteral("string");
    sources.append({QStringLiteral("\\bself\\b"), 0, QStringLiteral("self")});
    // A backslash takes the next character with it, so in "a\"b" the escaped quote does not end
    // the string and all six characters are matched.
    sources.append({QStringLiteral(R"re("[^"\\]*(\\.[^"\\]*)*")re"), 0, string});
    sources.append({QStringLiteral(R"re('[^'\\]*(\\.[^'\\]*)*')re"), 0, string});
    // Matches a single quote mark, so a string still open at the end of the line at least shows
    // its opening quote in the string colour.
    sources.append({QStringLiteral("\""), 0, string});
    sources.append({QStringLiteral("\\'"), 0, string});
    // Group 1 limits the colour to the name: in "def run(self)" the match is "def run", but only
    // "run" is painted and "def" keeps its keyword colour.
    sources.append({QStringLiteral("\\bdef\\b\\s*(\\w+)"), 1, QStringLiteral("defclass")});
    sources.append({QStringLiteral("\\bclass\\b\\s*(\\w+)"), 1, QStringLiteral("defclass")});
    sources.append({QStringLiteral("#[^\\n]*"), 0, QStringLiteral("comment")});
    // "0x1F" needs the hex pattern below because no word boundary follows its 0. In "1.5e-3" this
    // pattern finds only pieces, and the last one covers the whole number.
    sources.append({QStringLiteral("\\b[+-]?[0-9]+[lL]?\\b"), 0, QStringLiteral("numbers")});
    sources.append({QStringLiteral("\\b[+-]?0[xX][0-9A-Fa-f]+[lL]?\\b"), 0, QStringLiteral("numbers")});
    sources.append(
        {QStringLiteral("\\b[+-]?[0-9]+(?:\\.[0-9]+)?(?:[eE][+-]?[0-9]+)?\\b"), 0, QStringLiteral("numbers")});
    _compile_rules(sources);
}

// Paints the spans of one line in turn and updates the block state after each. In x = """a""" +
// """b the first span is 7 characters from position 4; the second starts at 14 and runs to the
// end, leaving the block in in_state. It must run during a block pass, since the state and format
// calls act on the current block.
bool VTLPythonHighlighter::match_multiline(const QString &text, const QRegularExpression &delimiter, int in_state,
                                           const QTextCharFormat &style)
{
    qsizetype start = -1;
    qsizetype add = 0;
    // A line that begins inside a string has no opening delimiter to skip: start and add are both
    // 0, so quotes in the first column close it.
    if (previousBlockState() == in_state) {
        start = 0;
    } else {
        const QRegularExpressionMatch first = delimiter.match(text);
        if (first.hasMatch()) {
            start = first.capturedStart();
            add = first.capturedLength();
        }
    }
    while (start >= 0) {
        const QRegularExpressionMatch end = delimiter.match(text, start + add);
        qsizetype length;
        if (end.hasMatch()) {
            length = end.capturedEnd() - start;
            setCurrentBlockState(0);
        } else {
            setCurrentBlockState(in_state);
            length = text.size() - start;
        }
        setFormat(static_cast<int>(start), static_cast<int>(length), style);
        // Moves on by at least one character even when the span is empty, as on a blank line
        // inside a string.
        const QRegularExpressionMatch next = delimiter.match(text, start + qMax<qsizetype>(length, 1));
        start = next.hasMatch() ? next.capturedStart() : -1;
        // A span found here starts with its own opening delimiter, so the search for its close
        // skips that delimiter. Keeping the skip of the first span (none, on a line that began
        // inside a string) would take the opening quotes for the closing ones.
        add = next.hasMatch() ? next.capturedLength() : 0;
    }
    // If the line had no span, the state was not touched here, and the result depends on what the
    // block held before the call.
    return currentBlockState() == in_state;
}

}  // namespace vantrel
