/*
 * Builds the rule list for SQL text and leaves the painting to the shared rule pass. Keywords are
 * expanded once into patterns for three letter cases, then joined by operators, parentheses,
 * quoted text, numbers and finally line comments. The order matters: a later rule replaces the
 * whole format of an earlier one, so a keyword inside a comment loses its bold as well as its
 * colour.
 */
#include "commonwidgets/vtl_sql_highlighter.h"

namespace vantrel {

const QStringList VTLSQLHighlighter::base_keywords = {
    QStringLiteral("SELECT"),    QStringLiteral("FROM"),      QStringLiteral("WHERE"),    QStringLiteral("LIMIT"),
    QStringLiteral("AND"),       QStringLiteral("ORDER BY"),  QStringLiteral("OR"),       QStringLiteral("NOT"),
    QStringLiteral("BETWEEN"),   QStringLiteral("IN"),        QStringLiteral("IS"),       QStringLiteral("EXISTS"),
    QStringLiteral("ANY"),       QStringLiteral("TOP"),       QStringLiteral("ASC"),      QStringLiteral("DESC"),
    QStringLiteral("GROUP BY"),  QStringLiteral("HAVING"),    QStringLiteral("LIKE"),     QStringLiteral("UNION"),
    QStringLiteral("VALUES"),    QStringLiteral("ALL"),       QStringLiteral("SOME"),     QStringLiteral("AS"),
    QStringLiteral("DISTINCT"),  QStringLiteral("COUNT"),     QStringLiteral("MIN"),      QStringLiteral("MAX"),
    QStringLiteral("AVG"),       QStringLiteral("SUM"),       QStringLiteral("SIMILAR"),  QStringLiteral("OFFSET"),
    QStringLiteral("FETCH"),     QStringLiteral("DISTRIBUTE"), QStringLiteral("MEMBER"),  QStringLiteral("SUBMULTISET"),
    QStringLiteral("CONTAINS"),  QStringLiteral("EQUALS"),    QStringLiteral("PRECEDES"), QStringLiteral("SUCCEEDS"),
    QStringLiteral("MULTISET"),  QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"),   QStringLiteral("MINUS")};

// Matching is case-sensitive, so each base word is added in two more spellings: "ORDER BY" also
// gives "Order by" and "order by", while "Order By" is not covered. The table is built on the
// first call and shared by later ones.
const QStringList &VTLSQLHighlighter::keywords()
{
    static const QStringList table = [] {
        QStringList words = base_keywords;
        // Walks the constant base list while appending to the copy; looping over the list being
        // extended would invalidate the iteration.
        for (const QString &word : base_keywords) {
            words.append(word.left(1).toUpper() + word.mid(1).toLower());
            words.append(word.toLower());
        }
        QStringList patterns;
        // The boundaries keep "IN" from matching inside "INNER". The space in a two-word keyword
        // is literal, so exactly one space must separate the words.
        for (const QString &word : words)
            patterns.append(QStringLiteral("\\b") + word + QStringLiteral("\\b"));
        return patterns;
    }();
    return table;
}

// Used as regular expressions, which is why + and * are escaped.
const QStringList VTLSQLHighlighter::operators = {
    QStringLiteral("="),   QStringLiteral("<>"), QStringLiteral("<"), QStringLiteral("<="),
    QStringLiteral(">"),   QStringLiteral(">="), QStringLiteral("\\+"), QStringLiteral("-"),
    QStringLiteral("\\*"), QStringLiteral("/"),  QStringLiteral("//"), QStringLiteral("\\%")};

const QStringList VTLSQLHighlighter::braces = {QStringLiteral("\\("), QStringLiteral("\\)")};

VTLSQLHighlighter::VTLSQLHighlighter(QTextDocument *document) : VTLRuleHighlighter(document)
{
    // Needs to be complete before _compile_rules runs, since the formats are looked up by key
    // there.
    STYLES = {
        {QStringLiteral("keyword"), format_text(QStringLiteral("darkGreen"), QStringLiteral("bold"))},
        {QStringLiteral("operator"), format_text(QStringLiteral("darkGray"), QStringLiteral("bold"))},
        {QStringLiteral("brace"), format_text(QStringLiteral("gray"), QStringLiteral("bold"))},
        {QStringLiteral("string"), format_text(QStringLiteral("red"))},
        {QStringLiteral("string2"), format_text(QStringLiteral("magenta"))},
        {QStringLiteral("numbers"), format_text(QStringLiteral("red"))},
        {QStringLiteral("comment"), format_text(QStringLiteral("darkCyan"), QStringLiteral("italic"))},
    };
    QList<RuleSource> sources;
    for (const QString &keyword : keywords())
        sources.append({keyword, 0, QStringLiteral("keyword")});
    for (const QString &op : operators)
        sources.append({op, 0, QStringLiteral("operator")});
    for (const QString &brace : braces)
        sources.append({brace, 0, QStringLiteral("brace")});
    // A doubled quote works without a special case: 'it''s' is matched as 'it' and then 's', two
    // adjacent spans that together colour all seven characters.
    sources.append({QStringLiteral(R"re('[^'\\]*(\\.[^'\\]*)*')re"), 0, QStringLiteral("string")});
    sources.append({QStringLiteral(R"re("[^"\\]*(\\.[^"\\]*)*")re"), 0, QStringLiteral("string2")});
    sources.append({QStringLiteral("\\b[+-]?[0-9]+[lL]?\\b"), 0, QStringLiteral("numbers")});
    sources.append({QStringLiteral("\\b[+-]?0[xX][0-9A-Fa-f]+[lL]?\\b"), 0, QStringLiteral("numbers")});
    sources.append(
        {QStringLiteral("\\b[+-]?[0-9]+(?:\\.[0-9]+)?(?:[eE][+-]?[0-9]+)?\\b"), 0, QStringLiteral("numbers")});
    // Comes last so that it repaints what the earlier rules coloured: in "LIMIT 5 -- top 10"
    // everything from position 8 takes the comment format, including the two dashes already
    // painted as operators.
    sources.append({QStringLiteral("--[^\\n]*"), 0, QStringLiteral("comment")});
    _compile_rules(sources);
}

}  // namespace vantrel
