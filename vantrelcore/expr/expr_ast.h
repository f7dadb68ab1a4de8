#pragma once
// The syntax tree of a filter or formula text, as the parser builds it. Immutable once
// built; safe to share between threads for reading.

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace vantrelcore {

enum class ExprOp {
    ADD, SUB, MUL, DIV, MOD,
    EQ, NE, LT, LE, GT, GE,
    AND, OR,
    NEG, POS, NOT,
};

// The text of an operator as written ("==", "and", ...).
QString expr_op_text(ExprOp op);

struct ExprNode {
    enum class Kind {
        NUMBER,   // int_value when is_int, else num_value
        STRING,   // text
        BOOL,     // bool_value
        BLANK,    // the missing value
        COLUMN,   // text = the column's name
        LIST,     // children = the elements
        UNARY,    // op, children[0]
        BINARY,   // op, children[0], children[1]
        CALL,     // text = the function's name as written, children = arguments
        METHOD,   // text = the method's name, children[0] = receiver, then the arguments
        NAME,     // text = a bare word that is neither a keyword nor a call
    };

    Kind kind;
    int pos = 0;  // 0-based character offset where the node starts
    int height = 1;  // levels of the tree below and including this node
    ExprOp op = ExprOp::ADD;
    bool is_int = false;
    bool bool_value = false;
    qint64 int_value = 0;
    double num_value = 0.0;
    QString text;
    std::vector<std::unique_ptr<ExprNode>> children;

    ExprNode(Kind k, int p) : kind(k), pos(p) {}
};

using ExprNodePtr = std::unique_ptr<ExprNode>;

}  // namespace vantrelcore
