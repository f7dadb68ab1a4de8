#pragma once
// Syntax highlighting of Python code, block by block. GUI thread.

#include "commonwidgets/vtl_rule_highlighter.h"

namespace vantrel {

class VTLPythonHighlighter : public VTLRuleHighlighter {
public:
    // The delimiter of a triple-quoted string, the block state while inside one and its
    // format.
    struct MultilineDelimiter {
        QRegularExpression delimiter;
        int in_state = 1;
        QTextCharFormat style;
    };

    static const QStringList operators;
    static const QStringList braces;
    // The reserved words of the Python language, in the language's own order.
    static const QStringList python_keywords;

    explicit VTLPythonHighlighter(QTextDocument *document, bool highlight_triple_string = false);

    // Colours a multi-line string span from `delimiter` to its closing match, carrying
    // `in_state` to the next block while the string stays open; true when the block ends
    // inside the string. The block pass does not call it: every block is coloured on its
    // own.
    bool match_multiline(const QString &text, const QRegularExpression &delimiter, int in_state,
                         const QTextCharFormat &style);

    bool highlight_triple_string = false;
    MultilineDelimiter tri_double;
};

}  // namespace vantrel
