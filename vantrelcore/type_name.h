#pragma once
// Readable names of C++ types, as people know them from the source.

#include <QString>

namespace vantrelcore {

// A demangled type name without its namespaces: "ns::Box<ns::Inner>" gives "Box<ns::Inner>".
// Only the "::" outside template and function arguments separate namespaces; cutting at the last
// one of the whole text would name a class template by a piece of its last argument.
QString without_namespace(const QString &qualified);

}  // namespace vantrelcore
