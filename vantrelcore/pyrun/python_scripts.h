#pragma once
// The Python programs the runner hands to the interpreter. Each reads "in.json" from the
// folder named by its first argument and writes "out.json" there.

#include <QString>

namespace vantrelcore::pyscripts {

// Runs the user's code on a table (RUN_CODE steps and the code test).
QString run_code();
// A long-lived Dask session: reads one JSON request per line on its standard input (a source,
// operations and what to compute, on Dask's threaded scheduler in its own process or at a
// Dask scheduler's address) and writes one JSON answer per line; its first line says it is ready.
QString dask_session();
// Calls a user-defined function once per row.
QString call_udf();
// Runs a user-defined function's code and evaluates a test expression (the UDF editor).
QString test_udf();
// Starts the program named by its arguments and, once that ends (or on SIGTERM), ends
// every process it left behind, also those that left its process group: it is their
// "child subreaper", so orphans become its children. Exits with the program's status.
QString reaper();

}  // namespace vantrelcore::pyscripts
