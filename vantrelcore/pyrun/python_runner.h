#pragma once
// Runs the user's Python code in a separate interpreter process (never inside this
// program): RUN_CODE steps and the code test, user-defined functions of formulas, and the
// test run of the UDF editor. The table travels as JSON files in a private temporary
// folder. Calls block the calling thread (a job's worker thread, or the GUI thread for the
// short UDF test) until the process ends, its time limit passes or the caller cancels.

#include "vantrelcore/expr/expr_value.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/frame/data_frame.h"

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QMutex>
#include <functional>
#include <optional>

namespace vantrelcore {

// Where the interpreter is and how long it may run. Read and written from any thread.
class PythonSettings {
public:
    static inline const QString DEFAULT_PYTHON = QStringLiteral("/usr/bin/python3");
    static constexpr int DEFAULT_TIMEOUT_SECONDS = 300;

    // The interpreter that has pandas; "/usr/bin/python3" unless set.
    static QString python_exe();
    static void set_python_exe(const QString &path);
    static int timeout_seconds();
    static void set_timeout_seconds(int seconds);

private:
    static QMutex &mutex();
};

// The user's code failed: the Python error's type, its message, the line of the user's
// code it names (0 when none) and the traceback of the user's own lines. what() is the
// summary line ("ZeroDivisionError (line 3): division by zero"), an empty line and the
// traceback; "line N)" is where the UDF editor finds the line to select.
class PythonError : public VTLError {
public:
    PythonError(const QString &type, const QString &message, int line, const QString &summary,
                const QString &traceback);
    QString type() const { return _type; }
    QString python_message() const { return _message; }
    int line() const { return _line; }
    QString summary() const { return _summary; }
    QString traceback() const { return _traceback; }

private:
    QString _type;
    QString _message;
    int _line;
    QString _summary;
    QString _traceback;
};

// The interpreter could not be started, lacks pandas, or ended without an answer.
class PythonStartError : public VTLError {
public:
    using VTLError::VTLError;
};

// The code ran past its time limit and was stopped.
class PythonTimeoutError : public VTLError {
public:
    using VTLError::VTLError;
};

// The caller cancelled the run and the process was stopped.
class PythonCancelledError : public CancelledError {
public:
    using CancelledError::CancelledError;
};

struct PyRunOptions {
    // 0: PythonSettings::timeout_seconds().
    int timeout_seconds = 0;
    // Asked about every 50 ms while the process runs; true stops it.
    std::function<bool()> cancelled;
    // Empty: PythonSettings::python_exe().
    QString python_exe;
};

// A table as it crosses the process boundary: one typed array per column. `dtypes` holds
// the type names ("int64", "float64", "bool", "object", "datetime64[ns]", "category", ...);
// a category column travels as text.
struct PyTable {
    qsizetype rows = 0;
    QStringList names;
    QStringList dtypes;
    std::vector<ExprVec> columns;
};

struct PyCodeResult {
    // The table the code returned; nullopt when it returned something else.
    std::optional<PyTable> table;
    // Python's name of the returned value's type ("DataFrame", "NoneType", ...).
    QString result_type;
    // What the code printed.
    QString console;
};

// What a RUN_CODE step or the code test gets back.
struct FrameCodeResult {
    // The table the code returned; nullptr when it returned something else.
    DataFramePtr df;
    QString result_type;
    QString console;
};

// Outcome of the UDF editor's test run.
struct UdfTestResult {
    // Running the code failed: the traceback text (the UDF editor selects the line it names).
    std::optional<QString> code_error;
    // Evaluating the test expression failed: its traceback text.
    std::optional<QString> test_error;
    // str() of the test expression's value; empty when no test was given.
    QString result;
};

class PythonRunner {
public:
    // Runs a RUN_CODE code block on `table`: the code's first top-level function is called
    // with the table as a pandas DataFrame `df` and returns the new table; code without a
    // function works on `df` directly. Throws PythonError, PythonStartError,
    // PythonTimeoutError or PythonCancelledError.
    static PyCodeResult run_code(const PyTable &table, const QString &code, const PyRunOptions &options = {});

    // The same on a dataframe: every column type crosses with its blanks; the returned
    // pandas types come back as the frame's types (a column pandas holds as float64 because
    // of blanks stays float64). A table with duplicate column names is refused (FrameError).
    static FrameCodeResult run_code(const DataFrame &df, const QString &code, const PyRunOptions &options = {});
    static PyTable to_py_table(const DataFrame &df);
    // What an interpreter needs of this program's environment and nothing else (no keys or
    // tokens), with TMPDIR set to `work_dir`.
    static QProcessEnvironment minimal_environment(const QString &work_dir);

    // A table in the JSON form the Python programs write ({"rows": n, "columns": [...]}).
    static PyTable table_from_json(const QJsonObject &table);
    // The reverse: `table` in that form, appended to `out`.
    static void append_table_json(QByteArray &out, const PyTable &table);
    static DataFramePtr from_py_table(const PyTable &table);

    // Calls `function_name`, defined by `code`, once per row with the arguments' values
    // (missing values as None); returns one value per row, or a scalar for rows == 1 and
    // scalar arguments.
    static ExprVec call_udf(const QString &code, const QString &function_name,
                            const std::vector<std::shared_ptr<const ExprVec>> &args, qsizetype rows,
                            const PyRunOptions &options = {});

    // Runs `code` after the `stored` codes, then evaluates `test_expression` (when not
    // empty) and returns str() of its value or the failure.
    static UdfTestResult test_udf(const QString &code, const QString &test_expression,
                                  const QStringList &stored = {}, const PyRunOptions &options = {});

    // Runs one of the programs of python_scripts.h with `request` as in.json; returns the
    // parsed out.json.
    static QJsonObject run_script(const QString &script, const QByteArray &request, const PyRunOptions &options);
};

}  // namespace vantrelcore
