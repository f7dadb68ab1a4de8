// Running step lists: one result per step, the stop at the first failure with the data from
// before it kept, node-only kinds refused with a clear message, loading and cancelling.
#include <QtTest>

#include "step_test_util.h"
#include "vantrelcore/steps/step_runner.h"

using namespace vantrelcore;
using namespace steptest;

namespace {

// Checks run_step_list from the outside. The tests build a list of steps, run it over a small
// frame or over no frame at all, and read the StepListResult that comes back: the success flag,
// the index of the failing step, the results of the steps that were tried, and the frame as it
// stood at the end. The sample frame is built anew on each call, so one test cannot change what
// another one reads. Loading and cancelling are steered through callbacks in StepRunOptions.
DataFramePtr sample()
{
    return frame({{QStringLiteral("a"), col({3, 1, 2})}, {QStringLiteral("b"), col({"x", "y", "z"})}});
}

}  // namespace

class TestStepRunner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void list_runs_every_step()
    {
        const QList<Step> steps{
            Step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{"a"}}, {StepParam::ASCENDING_LIST, QVariantList{true}}}),
            Step(StepType::RENAME_COLUMN, {{StepParam::FROM_COLUMN_NAME, "b"}, {StepParam::TO_COLUMN_NAME, "c"}}),
            Step(StepType::SAVE, {{StepParam::CONN_CONF, QVariantMap{}}}),
        };
        const StepListResult r = run_step_list(sample(), steps);
        QVERIFY(r.success);
        QCOMPARE(r.failed_index, -1);
        // The SAVE step counts as a step of its own and succeeds even with an empty connection,
        // leaving the frame to the next reader.
        QCOMPARE(r.results.size(), 3);
        for (const OPResult &res : r.results)
            QVERIFY(res.success);
        QCOMPARE(r.df->column_names(), (QStringList{"a", "c"}));
        // Sorting column a turns 3, 1, 2 into 1, 2, 3 and whole rows move along, so x, y, z
        // becomes y, z, x. The rename afterwards changes the name but not this order.
        QCOMPARE(texts(*r.df, "c"), parts("y|z|x"));
    }

    void failure_keeps_the_data_from_before_it()
    {
        const DataFramePtr df = sample();
        const QList<Step> steps{
            Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"b"}}}),
            Step(StepType::CHANGE_COLUMN_TYPE, {{StepParam::COLUMN_NAME, "b"}, {StepParam::COLUMN_TYPE, "Integer"}}),
            Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"a"}}}),
        };
        const StepListResult r = run_step_list(df, steps);
        QVERIFY(!r.success);
        // The index counts from zero while the message counts from one, so index 1 goes with the
        // text "Step 2" checked below.
        QCOMPARE(r.failed_index, 1);
        // The third step is not tried after the failure and therefore leaves no result behind.
        QCOMPARE(r.results.size(), 2);
        QVERIFY(r.results[0].success);
        QVERIFY(r.results[1].error);
        QVERIFY2(r.results[1].msg.contains(QStringLiteral("Step 2")), qPrintable(r.results[1].msg));
        QVERIFY2(r.results[1].msg.contains(QStringLiteral("b")), qPrintable(r.results[1].msg));
        QVERIFY(!r.results[1].details.isEmpty());
        QCOMPARE(r.df->column_names(), QStringList{"a"});  // after step 1, before step 2
        // The caller's frame still has both columns: steps hand back a new frame and do not change
        // the one passed in.
        QCOMPARE(df->column_names(), (QStringList{"a", "b"}));
    }

    void node_only_kinds_are_refused_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("technique");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("needle");
        QTest::newRow("predict") << int(StepType::NODE_PREDICT) << "" << false << "NODE_PREDICT step runs only on a cloud node";
        QTest::newRow("model build") << int(StepType::NODE_MODEL_BUILD) << "" << false << "NODE_MODEL_BUILD step runs only on a cloud node";
        QTest::newRow("infer missing") << int(StepType::NODE_HANDLE_MISSING_INFER) << "" << false
                                       << "NODE_HANDLE_MISSING_INFER step runs only on a cloud node";
        // HANDLE_MISSING is refused here because of its technique, and GROUP_BY in the next row
        // because of its run_on_node mark, not because of the step type.
        QTest::newRow("polynomial") << int(StepType::HANDLE_MISSING) << "polynomial" << false << "Polynomial";
        QTest::newRow("marked for the node") << int(StepType::GROUP_BY) << "" << true << "marked to run on the cloud node";
    }
    void node_only_kinds_are_refused()
    {
        QFETCH(int, type);
        QFETCH(QString, technique);
        QFETCH(bool, marked);
        QFETCH(QString, needle);
        Step step(static_cast<StepType>(type), {{StepParam::HANDLE_MISSING_TECHNIQUE, technique}, {StepParam::COLUMN_LIST, QStringList{"a"}}});
        step.run_on_node = marked;
        const StepListResult r = run_step_list(sample(), {step});
        QVERIFY(!r.success);
        QVERIFY2(r.results[0].msg.contains(needle), qPrintable(r.results[0].msg));
        QVERIFY(r.df->equals(*sample()));
    }

    void load_uses_the_loader()
    {
        StepRunOptions options;
        // The loader sees the whole step and picks out the path itself. For another path it
        // returns null, so the test passes only if the step's own connection reaches it.
        options.load_data = [](const Step &step) {
            return step.param(StepParam::CONN_CONF).toMap().value("file_path") == QLatin1String("/x.csv") ? sample() : nullptr;
        };
        const QList<Step> steps{Step(StepType::LOAD, {{StepParam::CONN_CONF, QVariantMap{{"file_path", "/x.csv"}}}}),
                                Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"a"}}})};
        // A null starting frame is fine here because the first step is the LOAD that supplies the
        // data.
        const StepListResult r = run_step_list(nullptr, steps, options);
        QVERIFY(r.success);
        QCOMPARE(r.df->column_names(), QStringList{"b"});
        // Without a loader the LOAD step fails clearly.
        const StepListResult none = run_step_list(nullptr, steps);
        QVERIFY(!none.success);
        QVERIFY(none.results[0].msg.contains(QStringLiteral("loader")));
    }

    void missing_parameter_is_named()
    {
        const StepListResult r = run_step_list(sample(), {Step(StepType::RENAME_COLUMN, {{StepParam::FROM_COLUMN_NAME, "a"}})});
        QVERIFY(!r.success);
        QVERIFY2(r.results[0].msg.contains(QStringLiteral("TO_COLUMN_NAME")), qPrintable(r.results[0].msg));
    }

    void cancelling_stops_the_list()
    {
        int calls = 0;
        StepRunOptions options;
        // The first poll answers false and the later ones true. The expected failure at index 1
        // therefore relies on the first step polling no more than once.
        options.control.is_cancelled = [&calls] { return ++calls > 1; };
        const QList<Step> steps{Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"b"}}}),
                                Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"a"}}})};
        const StepListResult r = run_step_list(sample(), steps, options);
        QVERIFY(!r.success);
        QCOMPARE(r.failed_index, 1);
        QCOMPARE(r.results[1].error_code, OPResultErrorCode::CANCELLED);
        QCOMPARE(r.df->column_names(), QStringList{"a"});
    }
};

QTEST_GUILESS_MAIN(TestStepRunner)
#include "tst_step_runner.moc"
