/*
 * Assembles the colouring rules for expressions and hands them to the base class to compile. Each
 * rule pairs a regular expression with the name of a style in STYLES, so a new rule needs its
 * style name there as well. Columns, strings, numbers, operators and braces are coloured in both
 * modes; formula mode adds missing elements and function names.
 */
#include "commonwidgets/vtl_highlighter.h"

namespace vantrel {

// These are regular expressions, not plain texts: characters special in a pattern are escaped, and
// the words carry \b on both sides so that "and" is not matched inside "band".
const QStringList VTLHighlighter::operators = {
    QStringLiteral("=="),    QStringLiteral("!="),    QStringLiteral("<"),        QStringLiteral("<="),
    QStringLiteral(">"),     QStringLiteral(">="),    QStringLiteral("\\+"),      QStringLiteral("-"),
    QStringLiteral("\\*"),   QStringLiteral("/"),     QStringLiteral("//"),       QStringLiteral("\\%"),
    QStringLiteral("\\*\\*"), QStringLiteral("\\band\\b"), QStringLiteral("\\bor\\b"), QStringLiteral("\\bTrue\\b"),
    QStringLiteral("\\bFalse\\b")};

const QStringList VTLHighlighter::braces = {QStringLiteral("\\("), QStringLiteral("\\)")};

VTLHighlighter::VTLHighlighter(QTextDocument *document, bool vtl_formula_mode,
                               const std::optional<QStringList> &arr_function_name)
    : VTLRuleHighlighter(document)
{
    // The parameter hides the member of the same name, so this-> is needed to store it.
    this->vtl_formula_mode = vtl_formula_mode;
    STYLES = {
        {QStringLiteral("operator"), format_text(QStringLiteral("red"))},
        {QStringLiteral("brace"), format_text(QStringLiteral("magenta"))},
        {QStringLiteral("string"), format_text(QStringLiteral("green"))},
        {QStringLiteral("numbers"), format_text(QStringLiteral("green"))},
        {QStringLiteral("vtl_column"), format_text(QStringLiteral("darkCyan"))},
        {QStringLiteral("vtl_formula"), format_text(QStringLiteral("magenta"))},
        {QStringLiteral("vtl_missing_element"), format_text(QStringLiteral("red"), QStringLiteral("bold"))},
    };

    QList<RuleSource> sources;
    sources.append({QStringLiteral("\\bcol\\[.+\\]"), 0, QStringLiteral("vtl_column")});
    // A backslash takes the next character with it, so an escaped quote does not end the string:
    // "a\"b" is one match. The next rule does the same for single quotes.
    sources.append({QStringLiteral(R"re("[^"\\]*(\\.[^"\\]*)*")re"), 0, QStringLiteral("string")});
    sources.append({QStringLiteral(R"re('[^'\\]*(\\.[^'\\]*)*')re"), 0, QStringLiteral("string")});
    // Three number forms follow: whole numbers such as 42 or 42L, hexadecimal ones such as 0x1F,
    // and decimals with an optional exponent such as 1.5e-3.
    sources.append({QStringLiteral("\\b[+-]?[0-9]+[lL]?\\b"), 0, QStringLiteral("numbers")});
    sources.append({QStringLiteral("\\b[+-]?0[xX][0-9A-Fa-f]+[lL]?\\b"), 0, QStringLiteral("numbers")});
    sources.append(
        {QStringLiteral("\\b[+-]?[0-9]+(?:\\.[0-9]+)?(?:[eE][+-]?[0-9]+)?\\b"), 0, QStringLiteral("numbers")});
    for (const QString &op : operators)
        sources.append({op, 0, QStringLiteral("operator")});
    for (const QString &brace : braces)
        sources.append({brace, 0, QStringLiteral("brace")});

    if (vtl_formula_mode) {
        sources.append({QStringLiteral("___.+___"), 0, QStringLiteral("vtl_missing_element")});
        // No list means that any upper-case name directly before "(" counts as a function, such as
        // SUM( or T.TEST(. A list that is given but empty is different: it adds no function rule.
        if (!arr_function_name) {
            sources.append({QStringLiteral("\\b[A-Z]+[A-Z0-9\\.\\_]*\\("), 0, QStringLiteral("vtl_formula")});
        } else {
            // A name goes into its rule unchanged: a pattern character keeps its meaning
            // there, and a name that makes an invalid pattern colours nothing (such a rule
            // is skipped, as is an empty match).
            for (const QString &name : *arr_function_name)
                sources.append({QStringLiteral("\\b") + name + QStringLiteral("\\("), 0, QStringLiteral("vtl_formula")});
        }
    }
    _compile_rules(sources);
}

}  // namespace vantrel
