#pragma once
// Code generation on the node: a worksheet's steps as Python for the PANDAS or DASK engine, in
// the three templates (a Jupyter notebook, a Python library module, an Airflow pipeline). Every
// text that comes from a request enters the code as a quoted literal, or as a checked name.
// Any thread.

#include "vantrelcore/steps/step.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vantrelnode {

struct CodeGenInput {
    QString engine;                 // "PANDAS" or "DASK"
    QStringList template_list;      // "JUPYTER", "PYTHON_LIB", "AIRFLOW"
    QString worksheet_name;         // a code-friendly name
    QString export_name;            // checked: one folder's name; a pipeline's id with AIRFLOW
    QString dag_flow;               // code names, "[", "]", "," and ">>"
    bool save_conn_in_files = true;
    // The cloud keys to write into the files; empty unless the user chose to keep them.
    QString access_key_id;
    QString secret_access_key;
    QList<vantrelcore::Step> steps;
    // The node's home, absolute: the pipeline finds the library modules below it.
    QString node_home;
};

struct GeneratedFile {
    // Relative to the node's home.
    QString path;
    QString content;
    // Owner-only: the file holds a connection or keys.
    bool private_file = false;
};

class NodeCodeGen {
public:
    // The files of every template asked for. Throws VTLError for an engine other than PANDAS
    // and DASK, an unusable export name, an unknown template or a flow that is not a run order
    // of names.
    static QList<GeneratedFile> generate(const CodeGenInput &input);

    // A name usable in Python: letters, digits and "_", not starting with a digit.
    static QString code_name(const QString &text);
    // The text as a Python string literal.
    static QString literal(const QString &text);
    // The statements that apply one step to `df`; a comment for a step without code.
    static QStringList step_code(const vantrelcore::Step &step, const QString &engine, bool save_conn_in_files);
};

}  // namespace vantrelnode
