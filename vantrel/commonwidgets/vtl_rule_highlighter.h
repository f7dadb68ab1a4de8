#pragma once
// The rule pass shared by the Python, filter-and-formula and SQL highlighters. GUI thread.

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace vantrel {

// Holds a table of named formats and an ordered list of rules (pattern, capture group,
// format) compiled once; each block is coloured on its own, a later rule winning where
// matches overlap.
class VTLRuleHighlighter : public QSyntaxHighlighter {
public:
    struct Rule {
        QRegularExpression expression;
        int nth = 0;
        QTextCharFormat rule_format;
    };
    // A rule before compilation: pattern text, capture group, style key.
    struct RuleSource {
        QString pattern;
        int nth = 0;
        QString style;
    };

    // A format with the named foreground colour, bold when `style` contains "bold" and
    // italic when it contains "italic".
    static QTextCharFormat format_text(const QString &color, const QString &style = {});

    QHash<QString, QTextCharFormat> STYLES;
    QList<Rule> rules;

protected:
    explicit VTLRuleHighlighter(QTextDocument *document);
    void highlightBlock(const QString &text) override;
    // Compiles the rules in order, each with the format of its style key.
    void _compile_rules(const QList<RuleSource> &sources);
};

}  // namespace vantrel
