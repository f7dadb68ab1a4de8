#pragma once
// Parser of the filter and formula language: turns text into an ExprNode tree or throws
// ExprSyntaxError with the position of the fault. Pure function of its input; any thread.
//
// The language:
//   col[Name]             a column; the name runs to the first unescaped "]". A "]" or "\" inside a
//                         name is written "\]" or "\\" (ExprParser::column_ref writes that form).
//                         When the table's column names are known, a name written without
//                         escapes (as the filter dialog writes it) is recognised too, when
//                         the name up to the first "]" is no column.
//   12  -3.5  1e3         numbers
//   'text'  "text"        text; inside it \' \" \\ \n \t are escapes
//   True False BLANK      the truth values and the missing value
//   == != < <= > >=       comparisons; against a [list]: == is "in the list", != "not in"
//   and or not ( )        logic and grouping
//   + - * / %             arithmetic; + joins texts
//   x.startswith('a')     also .endswith(...) and .contains(...)
//   NAME(a, b)            a function of the catalogue, or a user-defined function UDF_...

#include "vantrelcore/expr/expr_ast.h"
#include "vantrelcore/expr/expr_error.h"

#include <QStringList>

namespace vantrelcore {

class ExprParser {
public:
    // Deepest nesting of brackets and operators the parser accepts.
    static constexpr int MAX_DEPTH = 200;
    // Highest tree the parser builds (long chains such as a and b and c ... count too), so
    // that evaluating and freeing a tree never runs out of stack.
    static constexpr int MAX_HEIGHT = 1000;

    // `column_names`: the table's columns, used to recognise names written without escapes.
    static ExprNodePtr parse(const QString &text, const QStringList &column_names = {});

    // "col[" + name with "\" and "]" escaped + "]".
    static QString column_ref(const QString &name);
    // The value as a text literal in single quotes with "\" and "'" escaped, so that
    // whatever the value holds it stays one literal.
    static QString quote_text(const QString &value);
};

}  // namespace vantrelcore
