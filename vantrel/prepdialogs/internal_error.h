#pragma once
// The error of an operation that meets a value outside its fixed set (an engine, template or
// sampling technique that is none of its members): a fixed text followed by the value.

#include <QString>
#include <stdexcept>

namespace vantrel {

class InternalError : public std::runtime_error {
public:
    explicit InternalError(const QString &msg) : std::runtime_error(msg.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace vantrel
