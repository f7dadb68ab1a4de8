#include "vantrelcore/expr/data_prep_c.h"

#include "vantrelcore/expr/expr_engine.h"
#include "vantrelcore/expr/function_catalogue.h"
#include "vantrelcore/pyrun/python_code.h"
#include "vantrelcore/pyrun/udf_store.h"

#include <QDir>
#include <atomic>

namespace vantrelcore {

namespace {
std::atomic<bool> g_warnings_are_errors{false};
}

DataPrepC::DataPrepC()
{
    for (const BuiltinFunction &f : FunctionCatalogue::all())
        arr_f << f.meta;
    populate_arr_udf_related();
}

bool DataPrepC::populate_arr_udf_related()
{
    arr_udf.clear();
    const QStringList names = UdfStore::names();
    for (const QString &name : names)
        arr_udf << udf_function(name, UdfStore::get_code(name));
    return QDir(UdfStore::folder()).exists() || names.isEmpty();
}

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

QVariant DataPrepC::instant_eval(const QString &code, const DataFrame &df, qsizetype row_no,
                                 const QStringList &arr_used_udf) const
{
    ExprRunOptions options;
    options.warnings_as_errors = g_warnings_are_errors.load();
    return ExprEngine::instant_eval(code, df, row_no, arr_used_udf, options);
}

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
    if (!name.toLower().startsWith(QStringLiteral("udf_")) || name.size() <= 4)
        return QStringLiteral("The function name %1 must begin with udf_, such as udf_my_function").arg(name);
    return {};
}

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

}  // namespace vantrelcore
