// Code generation and data profiles on the local test node: a worksheet's steps in the three
// templates for PANDAS and DASK, names and run orders that would become code refused, files
// with a connection or keys owner-only, and a profile from our engine's statistics, compared
// with the data as loaded when asked and refused for DASK worksheets.
#include <QtTest>

#include "local_node_fixture.h"
#include "support/file_test_util.h"

#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/steps/step.h"

#include <QFileInfo>
#include <QJsonDocument>

using namespace vantrelcore;
using testsupport::LocalNodeFixture;

namespace {

// Takes a small worksheet through a running local node to generated code and profile pages. Each
// test builds a Loaded, which writes a three-row CSV file, opens a worker, loads the file and runs
// two steps; the test then sends its own request over that worker's client and looks at the answer
// and at the files in the node's folder. The order is fixed: the worker must hold the data before
// the steps run, and the steps before code or a profile can describe them. A refusal is checked by
// its answer and by a folder that must not exist afterwards.
struct Loaded {
    LocalNodeFixture f;
    std::shared_ptr<WebSocketClient> client;

    // QVERIFY2 records a failure and returns from this constructor, not from the test that builds
    // the object, so when a case fails several times the first message is the one to read.
    explicit Loaded(VTLEng engine = VTLEng::PANDAS)
    {
        QDir().mkpath(f.path(QStringLiteral("uploads")));
        testsupport::write_file(f.path(QStringLiteral("uploads/sales.csv")), "city,price\nOslo,12\nRome,8\nLima,20\n");
        const auto created = f.api->create_worker(f.node);
        client = created.webs_client;
        // The path is relative to the node's folder, where the file was just written. The library
        // template is later searched for the ending sales.csv, or for its absence when the
        // connection is not saved.
        const NodeResponse loaded = f.api->get_response(
            NodeRequest{QStringLiteral("LoadWSRequest"),
                        {{QStringLiteral("conn_conf"), NodeFileConnConf(QStringLiteral("uploads/sales.csv")).to_dict(true)},
                         {QStringLiteral("eng_conf"), EngConf::create(engine)->to_dict()},
                         {QStringLiteral("sampling_settings"), QVariantMap()}}},
            *client);
        QVERIFY2(loaded.op_result.success, qPrintable(loaded.op_result.full_text()));
        // Sorting by price downwards gives Lima 20, Oslo 12, Rome 8. The new name for city closes
        // a quoted text and carries an import, so it would become code if it were pasted into
        // Python unescaped, and raw markup text if pasted into a page. Neither step changes the
        // number of rows or columns.
        const QList<Step> steps{Step(StepType::SORT, {{StepParam::COLUMN_LIST, QVariantList{"price"}},
                                                      {StepParam::ASCENDING_LIST, QVariantList{false}}}),
                                Step(StepType::RENAME_COLUMN, {{StepParam::FROM_COLUMN_NAME, "city"},
                                                               {StepParam::TO_COLUMN_NAME, "town\"); import os; (\""}})};
        const NodeResponse ran = f.api->get_response(
            NodeRequest{QStringLiteral("RunStepListRequest"),
                        {{QStringLiteral("step_dict_list"), Step::list_to_dicts(steps)}, {QStringLiteral("reset_steps"), false}}},
            *client);
        QVERIFY2(ran.op_result.success, qPrintable(ran.op_result.full_text()));
    }

    // Sends a code request on the loaded worksheet. The worksheet name sales and the export name
    // flow are defaults that the paths expected by the tests are built from.
    NodeResponse generate(const QVariantMap &fields)
    {
        QVariantMap all{{QStringLiteral("worksheet_name"), QStringLiteral("sales")}, {QStringLiteral("export_name"), QStringLiteral("flow")}};
        // insert replaces the value of a key that is already there, so a field given by the test
        // wins over the default; the export name tests depend on this.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            all.insert(it.key(), it.value());
        return f.api->get_response(NodeRequest{QStringLiteral("GenerateCodeRequest"), all}, *client);
    }
};

}  // namespace

// Qt Test runs a slot once for each row of the slot with the same name and the ending _data. Each
// run builds its own Loaded, so rows share no fixture, worker or worksheet and may run alone.
class TestNodeCodeGen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The reader column ties the engine to the module its code must read with: pd for PANDAS and
    // dd for DASK. The engine is carried as an int and cast back to the enum in the test.
    void templates_for_each_engine_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("reader");
        QTest::newRow("pandas") << int(VTLEng::PANDAS) << "pd.read_csv(";
        QTest::newRow("dask") << int(VTLEng::DASK) << "dd.read_csv(";
    }
    // Asks for the three templates in one request, then opens each file and checks the parts that
    // depend on the engine, the steps and the names.
    void templates_for_each_engine()
    {
        QFETCH(int, engine);
        QFETCH(QString, reader);
        Loaded l{VTLEng(engine)};
        const QString name = VTLEngs::name(VTLEng(engine));
        // The run order consists of the worksheet's own name, which comes back as the task id in
        // the DAG.
        const NodeResponse code = l.generate({{QStringLiteral("engine"), name},
                                              {QStringLiteral("template_list"), QStringList{"JUPYTER", "AIRFLOW", "PYTHON_LIB"}},
                                              {QStringLiteral("dag_flow"), QStringLiteral("sales")},
                                              {QStringLiteral("save_conn_in_files"), true}});
        QVERIFY2(code.op_result.success, qPrintable(code.op_result.full_text()));
        const QStringList paths = code.value(QStringLiteral("generated_file_paths")).toStringList();
        // Worksheet and engine form the module name: sales and PANDAS give sales_pandas.
        const QString module = QStringLiteral("sales_") + name.toLower();
        // The paths must come in the order of the template list, because the checks below pick
        // them by position: 0 is the notebook, 1 the DAG, 2 the library. The DAG takes its file
        // name from the export name, while the other two use it as a folder.
        QCOMPARE(paths, (QStringList{l.f.path(QStringLiteral("code/flow/") + module + QStringLiteral(".ipynb")),
                                     l.f.path(QStringLiteral("airflow/dags/flow.py")),
                                     l.f.path(QStringLiteral("code/flow/") + module + QStringLiteral(".py"))}));
        const QString library = QString::fromUtf8(testsupport::read_file(paths.at(2)));
        // The closing quote and bracket right after sales.csv show that the path ends the reading
        // call, with nothing added behind the file name.
        QVERIFY2(library.contains(reader) && library.contains(QStringLiteral("sales.csv\")")), qPrintable(library));
        // The step's false has to appear as Python's False, and the column as a quoted text in a
        // list.
        QVERIFY(library.contains(QStringLiteral("df = df.sort_values(by=[\"price\"], ascending=[False])")));
        // A name from the worksheet stays a quoted text.
        QVERIFY2(library.contains(QStringLiteral("df = df.rename(columns={\"city\": \"town\\\"); import os; (\\\"\"})")), qPrintable(library));
        // The file keeps the source: only its owner reads it.
        QCOMPARE(QFileInfo(paths.at(2)).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        // fromJson returns a null document when the text does not parse, so isObject also proves
        // that the notebook is valid JSON.
        const QJsonDocument notebook = QJsonDocument::fromJson(testsupport::read_file(paths.at(0)));
        QVERIFY(notebook.isObject());
        QCOMPARE(notebook.object().value(QStringLiteral("nbformat")).toInt(), 4);
        const QString dag = QString::fromUtf8(testsupport::read_file(paths.at(1)));
        QVERIFY(dag.contains(QStringLiteral("dag_id=\"flow\"")));
        QVERIFY(dag.contains(QStringLiteral("sales = PythonOperator(task_id=\"sales\"")));
        QVERIFY(dag.contains(QStringLiteral("[\"") + module + QStringLiteral("\"]")));
    }

    // Turns off saving the connection and the keys and searches the library for what must be
    // absent: the source's file name and the two key values handed over as params.
    void without_connection_the_source_is_left_out()
    {
        Loaded l;
        const NodeResponse code = l.generate({{QStringLiteral("engine"), QStringLiteral("PANDAS")},
                                              {QStringLiteral("template_list"), QStringList{"PYTHON_LIB"}},
                                              {QStringLiteral("save_conn_in_files"), false},
                                              {QStringLiteral("save_cloud_credentials"), false},
                                              {QStringLiteral("params"), QVariantMap{{"access_key_id", "AKIA1"}, {"secret_access_key", "s3cr3t"}}}});
        QVERIFY2(code.op_result.success, qPrintable(code.op_result.full_text()));
        // value(0) gives an empty path for an empty list, where at(0) would stop the program with
        // an assertion in a debug build.
        const QString path = code.value(QStringLiteral("generated_file_paths")).toStringList().value(0);
        const QString library = QString::fromUtf8(testsupport::read_file(path));
        QVERIFY(!library.contains(QStringLiteral("sales.csv")));
        QVERIFY(!library.contains(QStringLiteral("AKIA1")) && !library.contains(QStringLiteral("s3cr3t")));
        // The checks above would also pass on an empty file; this one shows that code was written
        // and that it takes the path from a named setting instead.
        QVERIFY(library.contains(QStringLiteral("VANTREL_SOURCE_PATH")));
    }

    // Without a pipeline the export name only names the folder of the generated files: blanks
    // and other letters are written as they are; what would not name one folder is refused
    // before anything is written.
    void export_name_as_the_folder_data()
    {
        QTest::addColumn<QString>("export_name");
        QTest::addColumn<bool>("written");
        // The blanks at both ends matter: the folder looked for later is the name with them kept,
        // not a trimmed one.
        QTest::newRow("blanks") << " my flow " << true;
        QTest::newRow("other letters") << "Übersicht (2024)" << true;
        QTest::newRow("separator") << "my/flow" << false;
        QTest::newRow("backslash") << "my\\flow" << false;
        QTest::newRow("reserved by file systems") << "my:flow" << false;
        QTest::newRow("line break") << "my\nflow" << false;
        // Used as a folder below code, dot dot would lead back to the node's folder itself.
        QTest::newRow("dot dot") << ".." << false;
    }
    // The request has neither a run order nor the AIRFLOW template. That is the difference from
    // the next test, where the similar name my flow is refused.
    void export_name_as_the_folder()
    {
        QFETCH(QString, export_name);
        QFETCH(bool, written);
        Loaded l;
        const NodeResponse code = l.generate({{QStringLiteral("engine"), QStringLiteral("PANDAS")},
                                              {QStringLiteral("export_name"), export_name},
                                              {QStringLiteral("template_list"), QStringList{"JUPYTER", "PYTHON_LIB"}}});
        // The fixture makes no folder named code, so its absence shows that the refusal came
        // before the first write, for the notebook as well as for the library.
        if (!written) {
            QVERIFY(!code.op_result.success);
            QCOMPARE(code.op_result.error_code, OPResultErrorCode::INVALID_INPUT);
            QVERIFY(!QDir(l.f.path(QStringLiteral("code"))).exists());
            return;
        }
        QVERIFY2(code.op_result.success, qPrintable(code.op_result.full_text()));
        const QString folder = l.f.path(QStringLiteral("code/") + export_name);
        QCOMPARE(code.value(QStringLiteral("generated_file_paths")).toStringList(),
                 (QStringList{folder + QStringLiteral("/sales_pandas.ipynb"), folder + QStringLiteral("/sales_pandas.py")}));
        QVERIFY(QFileInfo(folder + QStringLiteral("/sales_pandas.py")).isFile());
    }

    // Each row spoils one of the three values and leaves the other two usable, so a refusal can be
    // traced to that value.
    void unusable_names_and_orders_are_refused_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("export_name");
        QTest::addColumn<QString>("dag_flow");
        QTest::newRow("export name climbs") << "PANDAS" << "../x" << "sales";
        QTest::newRow("export name with a blank") << "PANDAS" << "my flow" << "sales";
        // In many regular expression dialects a closing $ also matches before a final line break,
        // so flow followed by a break slips through unless the whole text is matched. The next row
        // asks the same of the run order.
        QTest::newRow("export name ending in a line break") << "PANDAS" << "flow\n" << "sales";
        QTest::newRow("run order ending in a line break") << "PANDAS" << "flow" << "sales\n";
        QTest::newRow("code in the run order") << "PANDAS" << "flow" << "sales; import os";
        // The >> is Airflow's operator for putting tasks in order; what follows it here is a call
        // instead of a task's name.
        QTest::newRow("call in the run order") << "PANDAS" << "flow" << "sales >> print(1)";
        QTest::newRow("engine not here") << "SPARK" << "flow" << "sales";
    }
    void unusable_names_and_orders_are_refused()
    {
        QFETCH(QString, engine);
        QFETCH(QString, export_name);
        QFETCH(QString, dag_flow);
        Loaded l;
        const NodeResponse code = l.generate({{QStringLiteral("engine"), engine},
                                              {QStringLiteral("export_name"), export_name},
                                              {QStringLiteral("template_list"), QStringList{"AIRFLOW", "PYTHON_LIB"}},
                                              {QStringLiteral("dag_flow"), dag_flow}});
        QVERIFY(!code.op_result.success);
        QCOMPARE(code.op_result.error_code, OPResultErrorCode::INVALID_INPUT);
        // The folder for DAGs must not even be made, since Airflow loads the Python files it finds
        // in such a folder.
        QVERIFY(!QDir(l.f.path(QStringLiteral("airflow"))).exists());
    }

    void profile_describes_the_worksheet_data()
    {
        QTest::addColumn<QString>("profile_uuid");
        QTest::addColumn<int>("engine");
        QTest::addColumn<bool>("compare");
        QTest::addColumn<QString>("refusal");  // empty: the profile is made
        QTest::newRow("an id") << "0b6e-41" << int(VTLEng::PANDAS) << false << "";
        QTest::newRow("compared with the data as loaded") << "0b6e-42" << int(VTLEng::PANDAS) << true << "";
        // Joined to the profiles folder and the ending .html, this id would name a file one level
        // above that folder.
        QTest::newRow("a path") << "../escape" << int(VTLEng::PANDAS) << false << "profile id";
        QTest::newRow("a DASK worksheet") << "0b6e-43" << int(VTLEng::DASK) << true << "DASK";
    }
    // Makes a profile of the worksheet after its steps. A filled refusal column both selects the
    // failing branch and gives the words that the message must contain.
    void profile_describes_the_worksheet()
    {
        QFETCH(QString, profile_uuid);
        QFETCH(int, engine);
        QFETCH(bool, compare);
        QFETCH(QString, refusal);
        Loaded l{VTLEng(engine)};
        const NodeResponse profile = l.f.api->get_response(
            NodeRequest{QStringLiteral("CreateProfileRequest"),
                        {{QStringLiteral("profile_uuid"), profile_uuid},
                         {QStringLiteral("profile_title"), QStringLiteral("sales <Profile>")},
                         {QStringLiteral("compare_to_original"), compare}}},
            *l.client);
        if (!refusal.isEmpty()) {
            QVERIFY(!profile.op_result.success);
            QVERIFY2(profile.op_result.msg.contains(refusal), qPrintable(profile.op_result.msg));
            QVERIFY(!QDir(l.f.path(QStringLiteral("profiles"))).exists());
            return;
        }
        QVERIFY2(profile.op_result.success, qPrintable(profile.op_result.full_text()));
        const QString page = QString::fromUtf8(testsupport::read_file(l.f.path(QStringLiteral("profiles/") + profile_uuid + QStringLiteral(".html"))));
        // The title was sent with angle brackets, so the heading must show them as entities and
        // not open an element.
        QVERIFY(page.contains(QStringLiteral("<h1>sales &lt;Profile&gt;</h1>")));
        QVERIFY(page.contains(QStringLiteral("3 rows, 2 columns")));
        QVERIFY(page.contains(QStringLiteral("<h2>price</h2>")));
        // The prices 12, 8 and 20 add up to 40, and 40 / 3 is 13.3333 with four decimals.
        QVERIFY(page.contains(QStringLiteral("mean: 13.3333")));
        // The steps renamed "city": compared with the data as loaded, it is gone and the new
        // name came; the data as loaded keep its summary.
        QCOMPARE(page.contains(QStringLiteral("<h2>Compared with the original data</h2>")), compare);
        // Comparing the result of contains with the flag checks both directions: the text must be
        // there when a comparison was asked for and absent when it was not.
        QCOMPARE(page.contains(QStringLiteral("Columns removed: city")), compare);
        QCOMPARE(page.contains(QStringLiteral("Columns added: town&quot;); import os; (&quot;")), compare);
        QCOMPARE(page.contains(QStringLiteral("<h3>Original summary</h3>")), compare);
    }
};

// The class carries Q_OBJECT and is declared in this source file, so the moc output has to be
// included below it, where the class is known.
QTEST_MAIN(TestNodeCodeGen)
#include "tst_node_code_gen.moc"
