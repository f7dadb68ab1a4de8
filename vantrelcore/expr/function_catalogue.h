#pragma once
// The built-in functions of the formula language: their catalogue entries (what the formula
// builder lists) and their column-at-a-time implementations. Immutable after first use;
// safe from any thread.

#include "vantrelcore/expr/expr_ops.h"
#include "vantrelcore/expr/vtl_function.h"

#include <functional>
#include <memory>
#include <vector>

namespace vantrelcore {

using ExprVecPtr = std::shared_ptr<const ExprVec>;

// One call of a built-in function, as its implementation sees it.
struct FnCall {
    ExprCtx &ctx;
    const std::vector<ExprVecPtr> &args;
    int pos;         // where the call starts in the text
    QString name;    // the catalogue name

    qsizetype count() const { return qsizetype(args.size()); }
    const ExprVec &arg(qsizetype k) const { return *args[size_t(k)]; }
    bool has(qsizetype k) const { return k < count(); }
};

struct BuiltinFunction {
    VTLFunction meta;
    int min_args = 0;
    int max_args = 0;          // -1: no limit (a repeatable last parameter)
    bool aggregate = false;    // works on whole columns: arguments are never cut to one row
    std::function<ExprVec(FnCall &)> impl;
};

class FunctionCatalogue {
public:
    // Every built-in function, in catalogue order (MATH, TEXT, STATISTICS, DATETIME, LOGIC).
    static const std::vector<BuiltinFunction> &all();
    // By name, upper or lower case; nullptr when unknown.
    static const BuiltinFunction *find(const QString &name);
};

}  // namespace vantrelcore
