#pragma once
// The Python programs the runner hands to the interpreter. Each reads "in.json" from the
// folder named by its first argument and writes "out.json" there.

#include <QString>

namespace vantrelcore::pyscripts {

// Runs the user's code on a table (RUN_CODE steps and the code test).
QString run_code();
// Calls a user-defined function once per row.
QString call_udf();
// Runs a user-defined function's code and evaluates a test expression (the UDF editor).
QString test_udf();

}  // namespace vantrelcore::pyscripts
