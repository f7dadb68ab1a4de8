#pragma once
// Readable names of C++ types, as people know them from the source.

#include <QString>

#include <typeinfo>

namespace vantrelcore {

// A demangled type name without its namespaces: "ns::Box<ns::Inner>" gives "Box<ns::Inner>".
// Only the "::" outside template and function arguments separate namespaces; cutting at the last
// one of the whole text would name a class template by a piece of its last argument.
QString without_namespace(const QString &qualified);

// The fully qualified name of `type` as written in the source; its raw name when the platform
// cannot demangle it.
QString demangled_name(const std::type_info &type);
// A mangled symbol or type name as written in the source; the text unchanged when it cannot be
// demangled, empty for a null or empty one. The one place that calls the C++ ABI's demangler.
QString demangled_symbol(const char *mangled);

// The type of the exception being handled, also when it derives from nothing; null when none is.
const std::type_info *current_exception_type();

}  // namespace vantrelcore
