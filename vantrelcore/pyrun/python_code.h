#pragma once
// Reading the user's Python code without running it: the name of the function it defines
// and that function's parameters, types and description. Pure text work; any thread.

#include "vantrelcore/expr/vtl_function.h"

#include <optional>

namespace vantrelcore {

struct PyFunctionInfo {
    QString name;          // as written
    QString description;   // the docstring's text before its ":param" lines
    QString return_type;   // a catalogue type text: "Integer", "Decimal", "Text", ... or "Any"
    // {name with "!" when it has no default and "*" for *args, type text, description}
    QList<QStringList> params;
};

class PythonCode {
public:
    // The name of the function the code defines ("" when none); the same rule as
    // Step::get_method_name_in_code, which RUN_CODE steps and the code test use.
    static QString get_method_name_in_code(const QString &code);
    // The first top-level function's signature and docstring; nullopt when there is none.
    static std::optional<PyFunctionInfo> function_info(const QString &code);
    // The catalogue type text of a Python annotation ("float" -> "Integer, Decimal").
    static QString type_text(const QString &annotation);
};

}  // namespace vantrelcore
