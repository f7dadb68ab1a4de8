/*
 * Gives the formula builder and the code test one place to reach the function catalogue, the store
 * of user-defined functions, the expression engine and the Python runner. Construction fills both
 * function lists. Saving and deleting change only the store, so populate_arr_udf_related must be
 * called again before arr_udf shows the change. The warning filter is shared by all instances and
 * affects instant_eval, but it is not passed on to run_udf_test or run_step.
 */
#include "vantrelcore/expr/data_prep_c.h"

#include "vantrelcore/expr/expr_engine.h"
#include "vantrelcore/expr/function_catalogue.h"
#include "vantrelcore/io/row_sampling.h"
#include "vantrelcore/pyrun/python_code.h"
#include "vantrelcore/pyrun/udf_store.h"
#include "vantrelcore/steps/step_runner.h"

#include <QDir>
#include <atomic>

namespace vantrelcore {

namespace {
// Atomic because instances may live on different threads while sharing this one setting.
std::atomic<bool> g_warnings_are_errors{false};
}

DataPrepC::DataPrepC()
{
    for (const BuiltinFunction &f : FunctionCatalogue::all())
        arr_f << f.meta;
    populate_arr_udf_related();
}

// Rebuilds the list from nothing, so functions deleted from the store drop out. A missing folder
// still counts as success when there are no names, as is the case before anything has been stored.
bool DataPrepC::populate_arr_udf_related()
{
    arr_udf.clear();
    const QStringList names = UdfStore::names();
    for (const QString &name : names)
        arr_udf << udf_function(name, UdfStore::get_code(name));
    return QDir(UdfStore::folder()).exists() || names.isEmpty();
}

// Code that yields no function information still gets an entry, with the return type "Any", no
// parameters and the stock description, so it stays visible in the list.
VTLFunction DataPrepC::udf_function(const QString &name, const QString &code)
{
    VTLFunction f;
    f.name = name.toUpper();
    f.category = QStringLiteral("UDF");
    f.return_type = QStringLiteral("Any");
    const std::optional<PyFunctionInfo> info = PythonCode::function_info(code);
    if (info) {
        f.description = info->description;
        f.return_type = info->return_type;
        f.arr_param = info->params;
    }
    if (f.description.isEmpty())
        f.description = QStringLiteral("User defined function");
    return f;
}

// Reads the filter anew on each call, so a change applies from the next evaluation on.
QVariant DataPrepC::instant_eval(const QString &code, const DataFrame &df, qsizetype row_no,
                                 const QStringList &arr_used_udf) const
{
    ExprRunOptions options;
    options.warnings_as_errors = g_warnings_are_errors.load();
    return ExprEngine::instant_eval(code, df, row_no, arr_used_udf, options);
}

// The comparison is exact: any text other than "error" turns the strict mode off, and
// warning_filter then reports "always" rather than the text that was given.
void DataPrepC::set_warning_filter(const QString &action)
{
    g_warnings_are_errors = action == QLatin1String("error");
}

QString DataPrepC::warning_filter()
{
    return g_warnings_are_errors ? QStringLiteral("error") : QStringLiteral("always");
}

QString DataPrepC::get_udf_code(const QString &name)
{
    return UdfStore::get_code(name);
}

QString DataPrepC::validate_udf(const QString &code)
{
    if (code.trimmed().isEmpty())
        return QStringLiteral("The code is empty. Define a function such as: def udf_my_function(value):");
    const QString name = PythonCode::get_method_name_in_code(code);
    if (name.isEmpty())
        return QStringLiteral("No function found. Define one at the start of a line, such as: def udf_my_function(value):");
    // The prefix may be in any letter case, but something must follow it: udf_ has 4 characters
    // and is refused, udf_x has 5 and passes.
    if (!name.toLower().startsWith(QStringLiteral("udf_")) || name.size() <= 4)
        return QStringLiteral("The function name %1 must begin with udf_, such as udf_my_function").arg(name);
    return {};
}

// Collects the code of all stored functions, which can include an older copy of the one being
// edited. As the tested code runs after them, its definition replaces a stored one of the same
// name.
UdfTestResult DataPrepC::run_udf_test(const QString &code, const QString &test_expression, const PyRunOptions &options)
{
    QStringList stored;
    for (const QString &name : UdfStore::names())
        stored << UdfStore::get_code(name);
    return PythonRunner::test_udf(code, test_expression, stored, options);
}

bool DataPrepC::save_udf(const QString &name, const QString &code)
{
    return UdfStore::save(name, code);
}

bool DataPrepC::delete_udf(const QString &name)
{
    return UdfStore::remove(name);
}

DataFramePtr DataPrepC::sample(const DataFramePtr &df, const QString &sampling_method, std::optional<int64_t> sample_size)
{
    if (!df)
        throw VTLError(QStringLiteral("There is no data to sample"));
    const std::optional<SamplingMethod> method = RowSampling::method_from_text(sampling_method);
    if (!method)
        throw VTLError(QStringLiteral("Unknown sampling method: %1").arg(sampling_method));
    // Decided before the size is looked at, so "ALL" works without a sample size.
    if (*method == SamplingMethod::ALL)
        return df;
    if (!sample_size || *sample_size < 0)
        throw VTLError(QStringLiteral("The sampling method %1 needs a sample size of 0 or more").arg(sampling_method));
    const int64_t n = *sample_size;
    // Beyond this point n is at least 0 and smaller than the row count, so head, tail and the
    // random draw are never asked for more rows than exist. A frame of 100 rows with a size of 100
    // returns the same pointer.
    if (n >= df->row_count())
        return df;
    switch (*method) {
    case SamplingMethod::TOP: return df->head(n);
    case SamplingMethod::BOTTOM: return df->tail(n);
    case SamplingMethod::RANDOM: {
        // A fixed seed: testing the same code twice sees the same rows.
        const RowSampling sampling{.method = SamplingMethod::RANDOM, .rows = n, .seed = 42};
        return df->take(sample_row_numbers(sampling, df->row_count()));
    }
    // Not reached, because "ALL" has returned above; it keeps the switch complete for the enum.
    case SamplingMethod::ALL: break;
    }
    return df;
}

// Code steps go straight to PythonRunner, while other kinds go through StepRunner and write
// nothing to `console`. Of `control`, the code path passes on only the cancel check.
DataFramePtr DataPrepC::run_step(const DataFramePtr &df, const Step &step, QString *console,
                                 const ProgressControl &control) const
{
    if (!df)
        throw VTLError(QStringLiteral("There is no data to run the step on"));
    // Cleared before anything runs, so a step that throws or prints nothing does not leave an
    // earlier run's output behind.
    if (console)
        console->clear();
    if (step.step_type == StepType::RUN_CODE) {
        // Unlike a step of a step list, the code test shows whatever the code returned, so a
        // result that is no table is no failure here.
        PyRunOptions options;
        options.cancelled = control.is_cancelled;
        FrameCodeResult result = PythonRunner::run_code(*df, step.decoded_code(), options);
        if (console)
            *console = result.console;
        return result.df;
    }
    return StepRunner(StepRunOptions{.control = control}).run_step(*df, step);
}

}  // namespace vantrelcore
