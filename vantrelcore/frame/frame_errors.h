#pragma once
// Errors raised by the dataframe: an unknown column, a position out of range, a malformed
// frame (columns of different lengths, duplicate names) or a value that does not fit a type.

#include "vantrelcore/core_def.h"

namespace vantrelcore {

// Base of every dataframe error.
class FrameError : public VTLError {
public:
    using VTLError::VTLError;
};

// A column name that the frame does not have. Message: "Column not found: <name>".
class ColumnNotFoundError : public FrameError {
public:
    explicit ColumnNotFoundError(const QString &column)
        : FrameError(QStringLiteral("Column not found: %1").arg(column)), _column(column) {}
    QString column() const { return _column; }

private:
    QString _column;
};

// A row or column position outside the frame (after negative positions were counted from the end).
class PositionError : public FrameError {
public:
    using FrameError::FrameError;
};

// A reading or writing job stopped because its caller asked it to.
class CancelledError : public VTLError {
public:
    CancelledError() : VTLError(QStringLiteral("Operation cancelled")) {}
};

}  // namespace vantrelcore
