/*
 * Builds the error texts of the expression language: the constructor gives the base class the
 * message with its place appended and keeps the bare message and the offset beside it.
 */
#include "vantrelcore/expr/expr_error.h"

namespace vantrelcore {

static QString with_where(const QString &message, const QString &text, int position)
{
    return message + ExprError::where(text, position);
}

ExprError::ExprError(const QString &message, const QString &text, int position)
    : VTLError(with_where(message, text, position)), _position(position), _bare(message)
{
}

QString ExprError::where(const QString &text, int position)
{
    if (position < 0)
        return {};
    if (!text.contains(QLatin1Char('\n')))
        return QStringLiteral(" at position %1").arg(position + 1);
    int line = 1;
    int column = 1;
    const int end = std::min<int>(position, text.size());
    for (int k = 0; k < end; ++k) {
        if (text.at(k) == QLatin1Char('\n')) {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral(" at line %1, column %2").arg(line).arg(column);
}

}  // namespace vantrelcore
