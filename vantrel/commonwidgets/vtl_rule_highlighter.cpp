/*
 * Turns pattern sources into compiled rules and runs them over each text block in list order.
 * Subclasses fill STYLES, then call _compile_rules, which copies each format into its rule, so
 * later changes to STYLES have no effect until the rules are compiled again.
 */
#include "commonwidgets/vtl_rule_highlighter.h"

#include <QColor>
#include <QFont>

namespace vantrel {

VTLRuleHighlighter::VTLRuleHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

QTextCharFormat VTLRuleHighlighter::format_text(const QString &color, const QString &style)
{
    QColor q_color;
    q_color.setNamedColor(color);
    QTextCharFormat format;
    format.setForeground(q_color);
    // The two tests are independent, so "bold italic" sets both.
    if (style.contains(QStringLiteral("bold")))
        format.setFontWeight(QFont::Bold);
    if (style.contains(QStringLiteral("italic")))
        format.setFontItalic(true);
    return format;
}

void VTLRuleHighlighter::_compile_rules(const QList<RuleSource> &sources)
{
    rules.clear();
    rules.reserve(sources.size());
    for (const RuleSource &source : sources)
        rules.append(Rule{QRegularExpression(source.pattern), source.nth, STYLES.value(source.style)});
}

void VTLRuleHighlighter::highlightBlock(const QString &text)
{
    if (text.isEmpty())
        return;
    for (const Rule &rule : rules) {
        // A pattern that does not compile stays in the list and is skipped here, so the other
        // rules still run.
        if (!rule.expression.isValid())
            continue;
        QRegularExpressionMatch match = rule.expression.match(text, 0);
        while (match.hasMatch()) {
            qsizetype start = match.capturedStart(rule.nth);
            const qsizetype length = match.capturedLength(rule.nth);
            if (start >= 0)
                setFormat(static_cast<int>(start), static_cast<int>(length), rule.rule_format);
            else
                start = match.capturedStart(0);  // the group took no part in this match
            // The search resumes after the painted group, not after the whole match, so text
            // behind the group can match again.
            qsizetype next = start + length;
            // A match that consumed nothing would be found again at the same place.
            if (next <= match.capturedStart(0) || match.capturedLength(0) == 0)
                next = qMax(next, match.capturedStart(0) + qMax<qsizetype>(match.capturedLength(0), 1));
            // A position equal to the size still gets one last search; only a position past the
            // end stops the loop.
            if (next > text.size())
                break;
            match = rule.expression.match(text, next);
        }
    }
    setCurrentBlockState(0);
}

}  // namespace vantrel
