/*
 * Turns a worksheet's recorded steps into Python source for pandas or Dask, as a notebook, an
 * importable module or an Airflow pipeline. generate() checks the engine and the export name,
 * reduces the worksheet name to an identifier and passes the result to one builder per requested
 * template. The notebook and the module share the preamble, the imports of joined worksheets and
 * step_code(), which writes a step as a statement on the variable df. Values from the request
 * enter the Python code as quoted literals, as names reduced by code_name(), or after a check of
 * their form.
 */
#include "node_code_gen.h"

#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/core_def.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

// The template kinds as they appear in the request's template list; generate() compares them
// exactly, case included.
const QString JUPYTER = QStringLiteral("JUPYTER");
const QString PYTHON_LIB = QStringLiteral("PYTHON_LIB");
const QString AIRFLOW = QStringLiteral("AIRFLOW");

// Writes a Python list of strings: the items a and b give ["a", "b"], and no items give [].
QString list_literal(const QStringList &items)
{
    QStringList quoted;
    for (const QString &item : items)
        quoted << NodeCodeGen::literal(item);
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QStringList texts(const QVariant &value)
{
    QStringList out;
    for (const QVariant &v : value.toList())
        out << v.toString();
    // Covers a value that toList() gives nothing for, such as a lone string, which converts to a
    // list of one. An invalid value stays an empty list.
    if (out.isEmpty() && value.canConvert<QStringList>())
        out = value.toStringList();
    return out;
}

// The worksheet's filter language on column names in brackets ("[price] > 10", "col[price]")
// as a query expression with the names in backquotes.
QString query_expression(const QString &expression)
{
    QString out = expression;
    // The optional col prefix is consumed with the brackets, so col[price] > 50 becomes `price` >
    // 50. A name that holds a backquote is not matched, because it would end the quoted name
    // early.
    static const QRegularExpression column(QStringLiteral("(?:col)?\\[([^\\]`]+)\\]"));
    out.replace(column, QStringLiteral("`\\1`"));
    return out;
}

// Maps a worksheet column type to a dtype name, ignoring case. Int64 and boolean are the pandas
// types that can hold missing values, unlike int64 and bool. A type that matches none of the tests
// becomes string.
QString dtype_of(const QString &column_type)
{
    const QString type = column_type.toLower();
    if (type.startsWith(QLatin1String("int")))
        return QStringLiteral("Int64");
    if (type == QLatin1String("decimal") || type.startsWith(QLatin1String("float")) || type == QLatin1String("number"))
        return QStringLiteral("float64");
    if (type.startsWith(QLatin1String("bool")))
        return QStringLiteral("boolean");
    return QStringLiteral("string");
}

// Gives sales_pandas for sales and PANDAS. The file names, the imports of joined worksheets and
// the pipeline's tasks all take the module name from here, so that they find each other.
QString module_name(const QString &worksheet, const QString &engine)
{
    return worksheet + QLatin1Char('_') + engine.toLower();
}

// The preamble: imports, and the keys only when the user chose to keep them.
QStringList preamble(const CodeGenInput &input)
{
    QStringList lines;
    // The name stands unquoted in a Python comment, where a line break would start a new
    // statement. It has to be the reduced name that generate() puts into the input.
    lines << QStringLiteral("# Data preparation of the worksheet %1 for the %2 engine.").arg(input.worksheet_name, input.engine);
    lines << QStringLiteral("import os");
    if (input.engine == QLatin1String("DASK"))
        lines << QStringLiteral("import dask.dataframe as dd") << QStringLiteral("import pandas as pd");
    else
        lines << QStringLiteral("import pandas as pd");
    // One key without the other is of no use, so both must be present or neither is written.
    if (!input.access_key_id.isEmpty() && !input.secret_access_key.isEmpty()) {
        // setdefault keeps a value that the environment already has, so the keys in the file are
        // only a fallback.
        lines << QStringLiteral("os.environ.setdefault(\"AWS_ACCESS_KEY_ID\", %1)").arg(NodeCodeGen::literal(input.access_key_id));
        lines << QStringLiteral("os.environ.setdefault(\"AWS_SECRET_ACCESS_KEY\", %1)").arg(NodeCodeGen::literal(input.secret_access_key));
    }
    return lines;
}

// Writes one import per joined worksheet and renames its run function, for example "from
// orders_pandas import run as run_orders". The JOIN case of step_code() calls it by that name.
QStringList joined_imports(const CodeGenInput &input)
{
    QStringList lines;
    QStringList seen;
    for (const Step &step : input.steps) {
        if (step.step_type != StepType::JOIN)
            continue;
        const QString right = NodeCodeGen::code_name(step.param(StepParam::RIGHT_WS_NAME).toString());
        // Compared after the name is reduced, so two joins with the same worksheet share one
        // import.
        if (seen.contains(right))
            continue;
        seen << right;
        lines << QStringLiteral("from %1 import run as run_%2").arg(module_name(right, input.engine), right);
    }
    return lines;
}

// Indents by list entry, not by line of text, so an entry must not contain a line break. The
// entries from step_code() keep to this because literal() escapes line breaks.
QStringList indented(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << QStringLiteral("    ") + line;
    return out;
}

QString library_module(const CodeGenInput &input)
{
    QStringList lines = preamble(input);
    lines << joined_imports(input) << QString() << QString();
    // The function must be called run and take no arguments: the imports of joined worksheets and
    // the pipeline's tasks call it that way.
    lines << QStringLiteral("def run():") << QStringLiteral("    \"\"\"The worksheet's data after its steps.\"\"\"");
    // Gives df a value even when the steps yield nothing but comments, so that the return
    // statement still works.
    lines << QStringLiteral("    df = None");
    for (const Step &step : input.steps)
        lines << indented(NodeCodeGen::step_code(step, input.engine, input.save_conn_in_files));
    lines << QStringLiteral("    return df") << QString() << QString();
    lines << QStringLiteral("if __name__ == \"__main__\":");
    // A Dask frame is lazy; without compute() the script would print its structure instead of the
    // rows.
    if (input.engine == QLatin1String("DASK"))
        lines << QStringLiteral("    print(run().compute())");
    else
        lines << QStringLiteral("    print(run())");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Builds a notebook cell that has not been run: no outputs and a null execution count.
QJsonObject code_cell(const QStringList &lines)
{
    QJsonArray source;
    // The notebook format keeps the line breaks inside the entries, with none after the last: the
    // lines a and b become "a\n" and "b".
    for (qsizetype i = 0; i < lines.size(); ++i)
        source.append(lines.at(i) + (i + 1 < lines.size() ? QStringLiteral("\n") : QString()));
    return {{QStringLiteral("cell_type"), QStringLiteral("code")},
            {QStringLiteral("execution_count"), QJsonValue::Null},
            {QStringLiteral("metadata"), QJsonObject{}},
            {QStringLiteral("outputs"), QJsonArray{}},
            {QStringLiteral("source"), source}};
}

QString notebook(const CodeGenInput &input)
{
    QJsonArray cells;
    cells.append(QJsonObject{{QStringLiteral("cell_type"), QStringLiteral("markdown")},
                             {QStringLiteral("metadata"), QJsonObject{}},
                             {QStringLiteral("source"), QJsonArray{QStringLiteral("# ") + input.worksheet_name}}});
    // Imports and the first value of df share a cell, which must run before the step cells below
    // it.
    cells.append(code_cell(preamble(input) + joined_imports(input) + QStringList{QStringLiteral("df = None")}));
    for (const Step &step : input.steps)
        cells.append(code_cell(NodeCodeGen::step_code(step, input.engine, input.save_conn_in_files)));
    // head() makes Dask compute the first rows; a bare df would show just the structure of the
    // lazy frame.
    cells.append(code_cell({input.engine == QLatin1String("DASK") ? QStringLiteral("df.head()") : QStringLiteral("df")}));
    const QJsonObject document{
        {QStringLiteral("cells"), cells},
        {QStringLiteral("metadata"),
         QJsonObject{{QStringLiteral("kernelspec"), QJsonObject{{QStringLiteral("display_name"), QStringLiteral("Python 3")},
                                                               {QStringLiteral("language"), QStringLiteral("python")},
                                                               {QStringLiteral("name"), QStringLiteral("python3")}}}}},
        {QStringLiteral("nbformat"), 4},
        {QStringLiteral("nbformat_minor"), 5}};
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
}

// The pipeline: one task per worksheet of the flow, run in the flow's order.
QString airflow_dag(const CodeGenInput &input, const QString &library_folder)
{
    // Without a flow the pipeline has a single task, this worksheet, whose name generate() has
    // already reduced to an identifier.
    QString flow = input.dag_flow.isEmpty() ? input.worksheet_name : input.dag_flow;
    // The flow is later written into the Python code as it stands, so its characters are limited
    // here. \z, unlike $, does not let a trailing line break through.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_ ,\\[\\]>]+\\z"));
    static const QRegularExpression name(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    if (!allowed.match(flow).hasMatch() || flow.contains(QLatin1String(">>>")))
        throw VTLError(QStringLiteral("The pipeline's run order is not a list of worksheet names"));
    // Collects the names in order of first appearance and without repeats: "a >> [b, c] >> d"
    // gives a, b, c and d, and a name used twice still gets one task.
    QStringList tasks;
    for (auto it = name.globalMatch(flow); it.hasNext();) {
        const QString task = it.next().captured(0);
        if (!tasks.contains(task))
            tasks << task;
    }
    // What is left after the names must be the operators alone.
    QString rest = flow;
    // Taking the names out exposes what is not a full identifier: "1a >> b" leaves "1 >> ", and
    // the digit fails the check below.
    rest.remove(name);
    static const QRegularExpression operators(QStringLiteral("^[ ,\\[\\]>]*\\z"));
    if (!operators.match(rest).hasMatch() || tasks.isEmpty())
        throw VTLError(QStringLiteral("The pipeline's run order is not a list of worksheet names"));
    QStringList lines;
    lines << QStringLiteral("# The pipeline %1: the worksheets' code in their run order.").arg(input.export_name);
    lines << QStringLiteral("import importlib") << QStringLiteral("import sys") << QStringLiteral("from datetime import datetime")
          << QString() << QStringLiteral("from airflow import DAG") << QStringLiteral("from airflow.operators.python import PythonOperator")
          << QString();
    // The tasks import their modules by name, so this folder must hold one for each task. The
    // PYTHON_LIB template writes this worksheet's module there.
    lines << QStringLiteral("sys.path.insert(0, %1)").arg(NodeCodeGen::literal(library_folder)) << QString() << QString();
    // The import sits inside the function, so a worksheet's module is loaded when its task runs
    // and not each time Airflow parses the pipeline file.
    lines << QStringLiteral("def _run(module_name):");
    lines << QStringLiteral("    importlib.import_module(module_name).run()") << QString() << QString();
    lines << QStringLiteral("with DAG(dag_id=%1, start_date=datetime(2026, 1, 1), schedule=None, catchup=False) as dag:")
                 .arg(NodeCodeGen::literal(input.export_name));
    // The Python variable has the same name as the worksheet in the flow, which lets the flow be
    // written below unchanged as an expression on the tasks.
    for (const QString &task : std::as_const(tasks))
        lines << QStringLiteral("    %1 = PythonOperator(task_id=%2, python_callable=_run, op_args=[%3])")
                     .arg(task, NodeCodeGen::literal(task), NodeCodeGen::literal(module_name(task, input.engine)));
    // A single name without >> needs no order line, since creating the operator already adds the
    // task to the pipeline.
    if (tasks.size() > 1 || flow.contains(QLatin1String(">>")))
        lines << QStringLiteral("    ") + flow;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace

// Reduces a text to ASCII letters, digits and underscores, for use in Python names and file names:
// "Sales 2024" gives Sales_2024. The result is never empty and never starts with a digit, so "2024
// sales" gives ws_2024_sales.
QString NodeCodeGen::code_name(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') ? c : QLatin1Char('_');
    if (out.isEmpty())
        return QStringLiteral("worksheet");
    if (out.front().isDigit())
        out.prepend(QStringLiteral("ws_"));
    return out;
}

QString NodeCodeGen::literal(const QString &text)
{
    // A JSON string is a Python string literal.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // A JSON document holds an array or an object at its top, so the text was wrapped in an array.
    // Cutting the first and last byte drops the brackets: ["a"] becomes "a", with its quotes.
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// Returns the code lines for one step, each without a line break or indent, as code_cell() and
// indented() expect. The code reads and assigns df, so the steps must be written in their
// worksheet order.
QStringList NodeCodeGen::step_code(const Step &step, const QString &engine, bool save_conn_in_files)
{
    const bool dask = engine == QLatin1String("DASK");
    const QString reader = dask ? QStringLiteral("dd") : QStringLiteral("pd");
    const QString column = literal(step.param(StepParam::COLUMN_NAME).toString());
    switch (step.step_type) {
    case StepType::LOAD: {
        const ConnConfPtr conf = ConnConfFactory::create_or_get(step.param(StepParam::CONN_CONF));
        // A missing connection and one without a file path end the same way: a comment that tells
        // the user to read the data.
        const QString path = conf ? conf->text(QStringLiteral("file_path")) : QString();
        if (path.isEmpty())
            return {QStringLiteral("# Load: this source is not a file; read it into df here.")};
        // Unless the user chose to keep connections in the files, the path stays out of the code,
        // which then reads it from the environment when it runs. The reader is still picked from
        // the real path.
        const QString source = save_conn_in_files ? literal(path) : QStringLiteral("os.environ[\"VANTREL_SOURCE_PATH\"]");
        const QString lower = path.toLower();
        if (lower.endsWith(QLatin1String(".parquet")))
            return {QStringLiteral("df = %1.read_parquet(%2)").arg(reader, source)};
        if (lower.endsWith(QLatin1String(".xlsx")) && !dask)
            return {QStringLiteral("df = pd.read_excel(%1)").arg(source)};
        return {QStringLiteral("df = %1.read_csv(%2)").arg(reader, source)};
    }
    case StepType::DELETE_COLUMNS:
        return {QStringLiteral("df = df.drop(columns=%1)").arg(list_literal(texts(step.param(StepParam::COLUMN_LIST))))};
    case StepType::RENAME_COLUMN:
        // Both names go in through one arg() call, which does not look for place markers in the
        // inserted text. With chained calls, a column named "%2" would be replaced by the next
        // value.
        return {QStringLiteral("df = df.rename(columns={%1: %2})")
                    .arg(literal(step.param(StepParam::FROM_COLUMN_NAME).toString()),
                         literal(step.param(StepParam::TO_COLUMN_NAME).toString()))};
    case StepType::SORT: {
        QStringList ascending;
        for (const QVariant &v : step.param(StepParam::ASCENDING_LIST).toList())
            ascending << (v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        const QStringList columns = texts(step.param(StepParam::COLUMN_LIST));
        // pandas needs as many flags as sort columns. If the counts differ, the flags are dropped:
        // two columns with one flag sort as [True, True].
        if (ascending.size() != columns.size())
            ascending = QStringList(columns.size(), QStringLiteral("True"));
        return {QStringLiteral("df = df.sort_values(by=%1, ascending=[%2])").arg(list_literal(columns), ascending.join(QStringLiteral(", ")))};
    }
    case StepType::RUN_FILTER:
        return {QStringLiteral("df = df.query(%1)").arg(literal(query_expression(step.param(StepParam::FILTER_EXPRESSION).toString())))};
    case StepType::CHANGE_COLUMN_TYPE:
        return {QStringLiteral("df = df.astype({%1: %2})").arg(column, literal(dtype_of(step.param(StepParam::COLUMN_TYPE).toString())))};
    case StepType::UPDATE_VALUES:
        return {QStringLiteral("df[%1] = df[%1].replace(%2, %3)")
                    .arg(column, literal(step.param(StepParam::OLD_VALUE).toString()), literal(step.param(StepParam::NEW_VALUE).toString()))};
    case StepType::JOIN: {
        // Must be reduced exactly as in joined_imports(), or the call would name a function that
        // was not imported.
        const QString right = code_name(step.param(StepParam::RIGHT_WS_NAME).toString());
        const QString how = step.param(StepParam::JOIN_TECHNIQUE).toString().toLower();
        // A technique outside the four known ones, an empty one included, becomes an inner join;
        // "LEFT" is lowercased first and matches left.
        const QString technique = QStringList{"left", "right", "inner", "outer"}.contains(how) ? how : QStringLiteral("inner");
        return {QStringLiteral("df = df.merge(run_%1(), left_on=%2, right_on=%3, how=%4)")
                    .arg(right, literal(step.param(StepParam::LEFT_KEY_COLUMN_NAME).toString()),
                         literal(step.param(StepParam::RIGHT_KEY_COLUMN_NAME).toString()), literal(technique))};
    }
    default:
        // Only the step's kind, a name of ours, goes into the comment.
        return {QStringLiteral("# Not generated as code; apply this step by hand: ") + StepTypes::name(step.step_type)};
    }
}

QList<GeneratedFile> NodeCodeGen::generate(const CodeGenInput &input)
{
    // Checked first because the engine's name goes on into module names, file paths and generated
    // comments.
    if (input.engine != QLatin1String("PANDAS") && input.engine != QLatin1String("DASK"))
        throw VTLError(QStringLiteral("Code for this engine cannot be generated on this node"));
    // The export name becomes a folder name, and for Airflow also a file name and the pipeline's
    // id, so it is checked before a path is built from it.
    if (const auto refusal = GenerateCodeRequest::export_name_refusal(input.export_name, input.template_list.contains(AIRFLOW)))
        throw VTLError(*refusal);
    const QString worksheet = code_name(input.worksheet_name);
    // The builders get this copy, so the worksheet name in the generated text agrees with the
    // module's name.
    CodeGenInput named = input;
    named.worksheet_name = worksheet;
    // Marks files that may carry the source path or access keys. The pipeline file gets false
    // below, because airflow_dag() writes neither.
    const bool private_file = input.save_conn_in_files || !input.access_key_id.isEmpty();
    const QString folder = QStringLiteral("code/") + input.export_name;
    const QString module = module_name(worksheet, input.engine);
    QList<GeneratedFile> files;
    for (const QString &kind : input.template_list) {
        if (kind == JUPYTER) {
            files << GeneratedFile{folder + QLatin1Char('/') + module + QStringLiteral(".ipynb"), notebook(named), private_file};
        } else if (kind == PYTHON_LIB) {
            files << GeneratedFile{folder + QLatin1Char('/') + module + QStringLiteral(".py"), library_module(named), private_file};
        } else if (kind == AIRFLOW) {
            // One pipeline per export: its id is the export name.
            files << GeneratedFile{QStringLiteral("airflow/dags/") + input.export_name + QStringLiteral(".py"),
                                   airflow_dag(named, input.node_home + QLatin1Char('/') + folder), false};
        } else {
            // An unknown kind fails the whole request: the files already built for earlier kinds
            // are dropped with the list.
            throw VTLError(QStringLiteral("Unknown code template"));
        }
    }
    return files;
}

}  // namespace vantrelnode
