#pragma once
// Errors of the filter and formula language. Each carries the position in the expression
// text (0-based character offset, -1 when none) and a message that shows the position as
// people count it. Thrown from any thread; plain values.

#include "vantrelcore/core_def.h"

namespace vantrelcore {

// Base of every error of the expression language.
class ExprError : public VTLError {
public:
    // `message` is the text without the position; the position is appended as
    // " at position N" (one-line text) or " at line L, column C" (text of several lines).
    ExprError(const QString &message, const QString &text, int position);

    // 0-based character offset into the expression text, or -1.
    int position() const { return _position; }
    // The message without the position part.
    QString bare_message() const { return _bare; }

    // " at position N" / " at line L, column C" for `position` in `text`; empty for -1.
    static QString where(const QString &text, int position);

private:
    int _position;
    QString _bare;
};

// The text is not a valid expression: unexpected character or word, unclosed bracket or quote.
class ExprSyntaxError : public ExprError {
public:
    using ExprError::ExprError;
};

// A column, function or method name that is not known.
class ExprNameError : public ExprError {
public:
    ExprNameError(const QString &message, const QString &text, int position, const QString &name)
        : ExprError(message, text, position), _name(name) {}
    // The unknown name (for a column: its name as written between the brackets).
    QString name() const { return _name; }

private:
    QString _name;
};

// An operator or function applied to values of a kind it does not take.
class ExprTypeError : public ExprError {
public:
    using ExprError::ExprError;
};

// A value that cannot be used: a text that is no date, a row outside the table, a function
// argument outside its range.
class ExprValueError : public ExprError {
public:
    using ExprError::ExprError;
};

// A warning of the evaluation (division by zero, invalid value for a function) raised as an
// error because the warning filter is "error".
class ExprWarning : public ExprError {
public:
    using ExprError::ExprError;
};

}  // namespace vantrelcore
