// Steps: kinds, parameter keys, the dictionary and JSON forms, friendly names and code blocks.
#include <QtTest>

#include "vantrelcore/core_def.h"
#include "vantrelcore/steps/step.h"
#include "vantrelcore/cloud/mlflow_conn.h"
#include "vantrelcore/conf/core_conf.h"

#include <QJsonDocument>

using namespace vantrelcore;

namespace {

// One step of every kind, with the parameters the commands build.
QList<Step> sample_steps()
{
    // The same connection map serves the load, save and join steps, which puts a nested dictionary
    // into the round trip.
    QVariantMap conn;
    conn.insert(QStringLiteral("conn_type"), QStringLiteral("LOCAL_FILE"));
    conn.insert(QStringLiteral("file_path"), QStringLiteral("/data/sales.csv"));
    QVariantMap agg;
    agg.insert(QStringLiteral("Price"), QStringList{QStringLiteral("sum"), QStringLiteral("mean")});
    // Built apart from the list because run_on_node is set after construction. It is the one
    // sample with the flag on, so a round trip that dropped the flag would fail here.
    Step sql(StepType::NODE_RUN_SQL, {{StepParam::CODE_BLOCK, Step::encode_code(QStringLiteral("SELECT * FROM \"t\""))},
                                      {StepParam::TABLE_NAME, QStringLiteral("t")}});
    sql.run_on_node = true;
    // Many entries carry awkward values on purpose: an empty name, a trailing blank in the filter,
    // an empty list, a null old value, -1 as a count and code with line breaks. A new step kind
    // needs an entry here to be covered by the round trip and the friendly name test.
    return {
        Step(StepType::LOAD, {{StepParam::CONN_CONF, conn}}),
        Step(StepType::SAVE, {{StepParam::CONN_CONF, conn}}),
        Step(StepType::JOIN, {{StepParam::CONN_CONF, conn},
                              {StepParam::RIGHT_WS_UUID, QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427")},
                              {StepParam::RIGHT_WS_NAME, QStringLiteral("Regions")},
                              {StepParam::LEFT_KEY_COLUMN_NAME, QStringLiteral("id")},
                              {StepParam::RIGHT_KEY_COLUMN_NAME, QStringLiteral("rid")},
                              {StepParam::JOIN_TECHNIQUE, QStringLiteral("left")},
                              {StepParam::JOIN_SUFFIX_FOR_OVERLAP, QStringLiteral("_right")},
                              {StepParam::JOIN_SUMMARY_COLUMN, true}}),
        Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("b"), QStringLiteral("a")}}}),
        Step(StepType::RENAME_COLUMN, {{StepParam::FROM_COLUMN_NAME, QStringLiteral("a")}, {StepParam::TO_COLUMN_NAME, QString()}}),
        Step(StepType::CHANGE_COLUMN_TYPE, {{StepParam::COLUMN_NAME, QStringLiteral("a")}, {StepParam::COLUMN_TYPE, QStringLiteral("Date Time")}}),
        Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[city] == 'Paris' ")}}),
        Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, QStringLiteral("x2")},
                                     {StepParam::FORMULA_EXPRESSION, QStringLiteral("col[x] * 2")},
                                     {StepParam::UDF_DEF_CODE_LIST, QStringList{QStringLiteral("def f(x):\n    return x")}}}),
        Step(StepType::ONE_HOT, {{StepParam::COLUMN_NAME, QStringLiteral("c")}, {StepParam::COLUMN_PREFIX, QStringLiteral("c")}}),
        Step(StepType::CATEGORICAL_MAP, {{StepParam::COLUMN_NAME, QStringLiteral("c")}, {StepParam::COLUMN_SUFFIX, QStringLiteral("category")}}),
        Step(StepType::SPLIT_COLUMN, {{StepParam::COLUMN_NAME, QStringLiteral("c")}, {StepParam::SPLIT_USING, QStringLiteral(" - ")},
                                      {StepParam::NUMBER_OF_SPLITS, -1}}),
        Step(StepType::HANDLE_MISSING, {{StepParam::HANDLE_MISSING_TECHNIQUE, QStringLiteral("custom")},
                                        {StepParam::COLUMN_LIST, QStringList{}},
                                        {StepParam::HANDLE_MISSING_CUSTOM_VALUE, QStringLiteral("0")}}),
        Step(StepType::NODE_HANDLE_MISSING_INFER, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("a")}}}),
        Step(StepType::UPDATE_VALUES, {{StepParam::COLUMN_NAME, QStringLiteral("a")}, {StepParam::OLD_VALUE, QVariant()},
                                       {StepParam::NEW_VALUE, 42}}),
        Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, Step::encode_code(QStringLiteral("def f(df):\n    return df\n"))},
                                  {StepParam::CODE_BLOCK_IS_ENCODED, true}}),
        Step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("b"), QStringLiteral("a")}},
                              {StepParam::ASCENDING_LIST, QVariantList{true, false}}}),
        Step(StepType::GROUP_BY, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("g")}}, {StepParam::GROUP_BY_AGG_DICT, agg}}),
        Step(StepType::NODE_PREDICT, {{StepParam::NODE_MODEL_CONF_PATH, QStringLiteral("/m/model.conf")},
                                      {StepParam::NEW_COLUMN_NAME, QStringLiteral("prediction")},
                                      {StepParam::COLUMN_LIST, QStringList{QStringLiteral("a"), QString()}}}),
        Step(StepType::NODE_MODEL_BUILD, {{StepParam::MODEL_CONF, QVariantMap{{QStringLiteral("target"), QStringLiteral("y")}}}}),
        sql,
    };
}

}  // namespace

// Most slots here build steps and read them back without running them on data. sample_steps is the
// shared input of the round trip and friendly name tests.
class TestStepDict : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void every_kind_has_a_stable_name()
    {
        // Pinning the count makes a newly added kind fail here until the number is raised, a
        // reminder to extend the samples too.
        QCOMPARE(StepTypes::all().size(), 20);
        for (StepType t : StepTypes::all()) {
            const QString name = StepTypes::name(t);
            QVERIFY(!name.isEmpty());
            // from_name returns an optional, and QCOMPARE wants both sides of one type, so the
            // expected kind is wrapped as well. Two kinds sharing a name would fail for at least
            // one of them.
            QCOMPARE(StepTypes::from_name(name), std::optional<StepType>(t));
        }
        for (StepParam p : StepParams::all())
            QCOMPARE(StepParams::from_name(StepParams::name(p)), std::optional<StepParam>(p));
        // The dictionary form stores these names as text, so a changed spelling would make steps
        // saved earlier unreadable. The literals catch a rename that the loops above would let
        // through.
        QCOMPARE(StepTypes::name(StepType::NODE_HANDLE_MISSING_INFER), QStringLiteral("NODE_HANDLE_MISSING_INFER"));
        QCOMPARE(StepParams::name(StepParam::GROUP_BY_AGG_DICT), QStringLiteral("GROUP_BY_AGG_DICT"));
        // Names are matched with their case, so "sort" is not SORT.
        QVERIFY(!StepTypes::from_name(QStringLiteral("sort")).has_value());
    }

    void round_trip_data()
    {
        // The table holds a position instead of the step itself. round_trip builds the list again
        // and looks the step up, which works because sample_steps returns the same order on each
        // call.
        QTest::addColumn<int>("index");
        const QList<Step> steps = sample_steps();
        for (int i = 0; i < steps.size(); ++i)
            QTest::newRow(qPrintable(StepTypes::name(steps[i].step_type))) << i;
    }
    void round_trip()
    {
        QFETCH(int, index);
        const Step step = sample_steps().at(index);
        // Dictionary form.
        const Step back = Step::from_dict(step.to_dict());
        QCOMPARE(back.step_type, step.step_type);
        QCOMPARE(back.run_on_node, step.run_on_node);
        QCOMPARE(back.step_params.keys().size(), step.step_params.keys().size());
        QVERIFY(back == step);
        // Through JSON text, as a saved worksheet or a node request carries it.
        const QByteArray text = QJsonDocument(step.to_json()).toJson(QJsonDocument::Compact);
        const Step from_text = Step::from_json(QJsonDocument::fromJson(text).object());
        QVERIFY(from_text == step);
        QCOMPARE(from_text.to_dict(), step.to_dict());
        QCOMPARE(from_text.get_friendly_name(), step.get_friendly_name());
    }

    void dictionary_layout()
    {
        // The flag list is a typed QList<bool> here, while the samples use a QVariantList; both
        // have to end up in the same written form.
        const Step sort(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("b")}},
                                         {StepParam::ASCENDING_LIST, QVariant::fromValue(QList<bool>{false})}});
        const QVariantMap d = sort.to_dict();
        QCOMPARE(d.value(QStringLiteral("step_type")).toString(), QStringLiteral("SORT"));
        QCOMPARE(d.value(QStringLiteral("run_on_node")).toBool(), false);
        const QVariantMap p = d.value(QStringLiteral("step_params")).toMap();
        QCOMPARE(p.value(QStringLiteral("COLUMN_LIST")).toList(), QVariantList{QStringLiteral("b")});
        // A typed list of flags is written as a plain list.
        QCOMPARE(p.value(QStringLiteral("ASCENDING_LIST")).toList(), QVariantList{false});
    }

    void null_values_survive_json()
    {
        // A null old value means "replace the missing cells", so it must not vanish on the way
        // through JSON.
        const Step s(StepType::UPDATE_VALUES, {{StepParam::COLUMN_NAME, QStringLiteral("a")},
                                               {StepParam::OLD_VALUE, QVariant()}, {StepParam::NEW_VALUE, 2.5}});
        const QByteArray text = QJsonDocument(s.to_json()).toJson();
        const Step back = Step::from_json(QJsonDocument::fromJson(text).object());
        // has() tells a stored null from an absent key. param() being null would not be enough to
        // prove that the key survived.
        QVERIFY(back.has(StepParam::OLD_VALUE));
        QVERIFY(back.param(StepParam::OLD_VALUE).isNull());
        QCOMPARE(back.param(StepParam::NEW_VALUE).toDouble(), 2.5);
    }

    void bad_dictionaries_data()
    {
        QTest::addColumn<QVariantMap>("dict");
        QTest::addColumn<QString>("needle");
        QTest::newRow("unknown kind") << QVariantMap{{QStringLiteral("step_type"), QStringLiteral("MAGIC")}} << "MAGIC";
        // With no step_type entry the kind reads as empty, which must be refused like any unknown
        // name.
        QTest::newRow("missing kind") << QVariantMap{} << "Unknown step type";
        QTest::newRow("unknown key") << QVariantMap{{QStringLiteral("step_type"), QStringLiteral("SORT")},
                                                    {QStringLiteral("step_params"), QVariantMap{{QStringLiteral("BOGUS_KEY"), 1}}}}
                                     << "BOGUS_KEY";
        // Parameters of the wrong shape must raise an error instead of being read as an empty set,
        // which would give a SORT step without columns.
        QTest::newRow("params not a dictionary") << QVariantMap{{QStringLiteral("step_type"), QStringLiteral("SORT")},
                                                                {QStringLiteral("step_params"), QStringLiteral("x")}}
                                                 << "not a dictionary";
    }
    void bad_dictionaries()
    {
        QFETCH(QVariantMap, dict);
        QFETCH(QString, needle);
        try {
            // The returned step is ignored because only the error matters. An exception other than
            // VTLError would not be caught here.
            Step::from_dict(dict);
            QFAIL("no error");
        } catch (const VTLError &e) {
            QVERIFY2(e.message().contains(needle), qPrintable(e.message()));
        }
    }

    void kinds_that_only_a_node_runs_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("technique");
        // The last two columns differ: "marked" is the run_on_node flag put on the step,
        // "node_only" the expected answer, which may also follow from the kind or the technique.
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("node_only");
        QTest::newRow("sort") << int(StepType::SORT) << "" << false << false;
        // Despite its name this kind does not need a node; without the mark it counts as local.
        QTest::newRow("sql stays local") << int(StepType::NODE_RUN_SQL) << "" << false << false;
        QTest::newRow("predict") << int(StepType::NODE_PREDICT) << "" << false << true;
        QTest::newRow("model build") << int(StepType::NODE_MODEL_BUILD) << "" << false << true;
        QTest::newRow("infer missing") << int(StepType::NODE_HANDLE_MISSING_INFER) << "" << false << true;
        QTest::newRow("average") << int(StepType::HANDLE_MISSING) << "average" << false << false;
        // The kind is the same as in the row before, so here the technique alone decides.
        QTest::newRow("polynomial") << int(StepType::HANDLE_MISSING) << "polynomial" << false << true;
        // The mark makes a step node-only even when its kind could run locally.
        QTest::newRow("marked group by") << int(StepType::GROUP_BY) << "" << true << true;
    }
    void kinds_that_only_a_node_runs()
    {
        QFETCH(int, type);
        QFETCH(QString, technique);
        QFETCH(bool, marked);
        QFETCH(bool, node_only);
        // The technique is set on all kinds, empty where it has no meaning, so it must not affect
        // those other kinds.
        Step s(static_cast<StepType>(type), {{StepParam::HANDLE_MISSING_TECHNIQUE, technique}});
        s.run_on_node = marked;
        QCOMPARE(s.is_node_only(), node_only);
        // An unmarked sort stands first, so the answer rests on the second step. One node-only
        // step anywhere is enough, and a check of the first step alone would fail.
        QCOMPARE(has_node_only_step({Step(StepType::SORT, {}), s}), node_only);
    }

    void load_kind()
    {
        QVERIFY(is_load_step(StepType::LOAD));
        QVERIFY(StepTypes::is_load_step(StepType::LOAD));
        QVERIFY(!is_load_step(StepType::SAVE));
        // A join also carries a connection, as the samples show, but that does not make it a load
        // step.
        QVERIFY(!is_load_step(StepType::JOIN));
    }

    void code_block_encoding()
    {
        // Umlauts and line breaks are both in the code, so the test covers the UTF-8 conversion as
        // well as the single-line result.
        const QString code = QStringLiteral("def straße(df):\n    return df  # ünïcødé\n");
        const QString enc = Step::encode_code(code);
        QCOMPARE(enc, QString::fromLatin1(code.toUtf8().toBase64()));
        QVERIFY(!enc.contains(QLatin1Char('\n')));
        QCOMPARE(Step::decode_code(enc), code);
        // Empty code encodes to empty text, not to an error.
        QCOMPARE(Step::encode_code(QString()), QString());
        // With the flag set to false the block comes back as it is, without a decoding attempt.
        const Step plain(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, code}, {StepParam::CODE_BLOCK_IS_ENCODED, false}});
        QCOMPARE(plain.decoded_code(), code);
        // No flag is given here, and the block is still decoded, so a missing flag counts as
        // encoded.
        const Step sql(StepType::NODE_RUN_SQL, {{StepParam::CODE_BLOCK, Step::encode_code(QStringLiteral("SELECT 1"))}});
        QCOMPARE(sql.decoded_code(), QStringLiteral("SELECT 1"));
        // The blank and the exclamation mark are not Base64 characters, and the decoder must
        // refuse them instead of skipping them.
        QVERIFY_THROWS_EXCEPTION(VTLError, Step::decode_code(QStringLiteral("not base64!")));
        // These two bytes are proper Base64 once encoded, but neither can occur in UTF-8. The
        // second stage of decoding has to fail by itself.
        QVERIFY_THROWS_EXCEPTION(VTLError, Step::decode_code(QString::fromLatin1(QByteArray("\xff\xfe").toBase64())));
    }

    void method_name_in_code_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("sample") << "def some_operation(df):\n    return df\n" << "some_operation";
        // Names starting with an underscore are passed over, so the search goes on to the next def
        // and finds main.
        QTest::newRow("helper first") << "def _helper(x):\n    return x\n\ndef main(df):\n    return df\n" << "main";
        QTest::newRow("only private") << "def _f(df):\n    return df\n" << "";
        // An indented def does not count, even when no other one exists, and the result is empty.
        QTest::newRow("nested def is not top level") << "x = 1\n    def inner(df):\n        pass\n" << "";
        QTest::newRow("none") << "print(1)\n" << "";
    }
    void method_name_in_code()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(Step::get_method_name_in_code(code), name);
        // Whatever the search finds must also pass the name check, and an empty result must not.
        QCOMPARE(Step::is_valid_method_name(Step::get_method_name_in_code(code)), !name.isEmpty());
        // In Perl-style patterns "$" also matches just before a final line break, so a check built
        // on it would let this name through.
        if (!name.isEmpty())
            QVERIFY(!Step::is_valid_method_name(name + QLatin1Char('\n')));
    }

    void friendly_names_are_one_line_and_hide_the_tracking_address()
    {
        for (const Step &s : sample_steps()) {
            const QString name = s.get_friendly_name();
            QVERIFY(!name.isEmpty());
            // The samples include code with line breaks, so a name copying a parameter unchanged
            // could spill over to a second line.
            QVERIFY(!name.contains(QLatin1Char('\n')));
        }
        const Step f(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[a] > 1\nand col[b] < 2")}});
        // The line break in the expression turns into a single blank.
        QCOMPARE(f.get_friendly_name(), QStringLiteral("Filter: col[a] > 1 and col[b] < 2"));
        // The address still has its password here, so the friendly name must not show it even when
        // the step was stored with the full address.
        const Step p(StepType::NODE_PREDICT, {{StepParam::NODE_MODEL_MLFLOW_TRACKING_URI, QStringLiteral("postgresql://u:secret@h/db")},
                                              {StepParam::NEW_COLUMN_NAME, QStringLiteral("prediction")}});
        QVERIFY(!p.get_friendly_name().contains(QStringLiteral("secret")));
    }

    // A recorded prediction step keeps the MLflow address without its password; the steps sent
    // to the node carry the configured address again.
    void mlflow_address_without_password_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("recorded");
        QTest::newRow("user and password") << "postgresql://ml:s3cret@db:5432/mlflow" << "postgresql://ml@db:5432/mlflow";
        // The password itself contains "@" and "/", so the host starts after the last "@". Cutting
        // at the first one would leave "b/c@db" in the address. The query part stays.
        QTest::newRow("password with @ and /") << "mysql://ml:a@b/c@db/mlflow?ssl=1" << "mysql://ml@db/mlflow?ssl=1";
        QTest::newRow("user only") << "postgresql://ml@db/mlflow" << "postgresql://ml@db/mlflow";
        // The colon here belongs to the port. With no "@" there is no user part, so nothing may be
        // cut.
        QTest::newRow("port, no user") << "http://db:5000/mlflow" << "http://db:5000/mlflow";
        QTest::newRow("file store") << "sqlite:///home/me/mlflow.db" << "sqlite:///home/me/mlflow.db";
        QTest::newRow("empty") << "" << "";
    }
    void mlflow_address_without_password()
    {
        QFETCH(QString, configured);
        QFETCH(QString, recorded);
        QCOMPARE(MlflowConn::without_password(configured), recorded);
        // The configuration object is global, so its value is kept here and put back right after
        // the call. That happens before the comparisons because a failing QCOMPARE leaves the slot
        // at once and would pass the changed address on to later rows.
        const QString saved = core_conf_glbl.mlflow.db_conn_str;
        core_conf_glbl.mlflow.db_conn_str = configured;
        // The first step carries the recorded form of the configured address and must get the full
        // one back. The second points to another server and must stay as it is, or it would be
        // sent to the wrong one.
        const QList<Step> sent = MlflowConn::steps_for_sending(
            {Step(StepType::NODE_PREDICT, {{StepParam::NODE_MODEL_MLFLOW_TRACKING_URI, recorded}}),
             Step(StepType::NODE_PREDICT, {{StepParam::NODE_MODEL_MLFLOW_TRACKING_URI, QStringLiteral("http://other/")}})});
        core_conf_glbl.mlflow.db_conn_str = saved;
        QCOMPARE(sent.at(0).param(StepParam::NODE_MODEL_MLFLOW_TRACKING_URI).toString(), configured);
        QCOMPARE(sent.at(1).param(StepParam::NODE_MODEL_MLFLOW_TRACKING_URI).toString(), QStringLiteral("http://other/"));
        // What the node reports back is kept without the password again.
        QCOMPARE(MlflowConn::steps_as_recorded(sent).at(0).param(StepParam::NODE_MODEL_MLFLOW_TRACKING_URI).toString(), recorded);
    }

    void copies_are_independent()
    {
        Step a(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[a] > 1")}});
        // Changing the copy's parameters must not reach the original, which is read again below.
        Step b = a;
        b.step_params[StepParam::FILTER_EXPRESSION] = QStringLiteral("col[a] > 2");
        QCOMPARE(a.param(StepParam::FILTER_EXPRESSION).toString(), QStringLiteral("col[a] > 1"));
        // The two steps have the same kind and differ in one value, so equality has to look at
        // parameter values too.
        QVERIFY(!(a == b));
    }
};

QTEST_GUILESS_MAIN(TestStepDict)
#include "tst_step_dict.moc"
