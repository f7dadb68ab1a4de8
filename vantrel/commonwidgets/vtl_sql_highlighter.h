#pragma once
// Syntax highlighting of SQL, line by line. GUI thread.

#include "commonwidgets/vtl_rule_highlighter.h"

#include <QStringList>

namespace vantrel {

// Keywords (upper, capitalised and lower case), operators, parentheses, quoted text,
// numbers and "--" line comments. Nothing spans lines.
class VTLSQLHighlighter : public VTLRuleHighlighter {
public:
    static const QStringList base_keywords;
    // The 132 keyword patterns built from base_keywords.
    static const QStringList &keywords();
    static const QStringList operators;
    static const QStringList braces;

    explicit VTLSQLHighlighter(QTextDocument *document);
};

}  // namespace vantrel
