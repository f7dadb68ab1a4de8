#pragma once
// Syntax highlighting of filter and formula expressions. GUI thread.

#include "commonwidgets/vtl_rule_highlighter.h"

#include <QStringList>
#include <optional>

namespace vantrel {

// Colours column references, strings, numbers, operators and parentheses; in formula
// mode also the placeholders of missing parameters and function calls.
class VTLHighlighter : public VTLRuleHighlighter {
public:
    static const QStringList operators;
    static const QStringList braces;

    // `arr_function_name`: none colours every upper-case name followed by "("; a list
    // colours only those names (each put into its pattern unchanged, so a dot matches any
    // character); an empty list colours no call.
    explicit VTLHighlighter(QTextDocument *document, bool vtl_formula_mode = true,
                            const std::optional<QStringList> &arr_function_name = std::nullopt);

    bool vtl_formula_mode = true;
};

}  // namespace vantrel
