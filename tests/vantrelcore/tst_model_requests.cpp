// The model lookup records on the wire: what the application sends is what a worker reads back
// (none and empty texts kept apart), and the answers carry the search results a worker writes.
// A model configuration survives its JSON form; a ".conf" text is parsed and checked.
#include <QtTest>

#include "vantrelcore/cloud/model_conf_parser.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/core_def.h"

using namespace vantrelcore;

// Turns request, response and configuration records into their transport form and back, then
// compares the fields. Most checks concern optional values, where an empty text, a zero or an
// empty list must not be confused with a value that is absent. The second half checks the short
// algorithm names and feeds good and bad configuration texts to the parser, which answers with an
// error text that is empty when the configuration is valid. No test needs a running server, since
// both directions of each conversion are called directly.
class TestModelRequests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requests_read_back_what_was_sent()
    {
        const GetModelMetaRequest meta{QStringLiteral("http://127.0.0.1:5000"), QStringLiteral("runs:/abc/model")};
        const NodeRequest meta_form = meta.to_request();
        // The kind carries the record's type name.
        QCOMPARE(meta_form.kind, QStringLiteral("GetModelMetaRequest"));
        const auto meta_back = GetModelMetaRequest::from_request(meta_form);
        QCOMPARE(meta_back.mlflow_tracking_uri, meta.mlflow_tracking_uri);
        QCOMPARE(meta_back.model_uri, meta.model_uri);
        // A request with no fields set must come back with no address, not with an empty one.
        QVERIFY(!GetModelMetaRequest::from_request(GetModelMetaRequest{}.to_request()).mlflow_tracking_uri);

        // The filter is set, though to an empty text, while the tracking address is left unset;
        // both states are checked after the round trip.
        const NodeRequest search_form = SearchModelsRequest{.filter_string_b64 = QString()}.to_request();
        QCOMPARE(search_form.kind, QStringLiteral("SearchModelsRequest"));
        const auto search = SearchModelsRequest::from_request(search_form);
        QVERIFY(!search.mlflow_tracking_uri);
        // The empty filter (latest models, no name filter) stays empty, not none.
        QCOMPARE(search.filter_string_b64, std::optional<QString>(QString()));
        // Nothing was set here, so this is the default of 100 as it arrives on the other side.
        QCOMPARE(search.max_results, 100);
        // Leaving the filter out altogether gives none, unlike the empty filter above.
        QVERIFY(!SearchModelsRequest::from_request(SearchModelsRequest{.max_results = 5}.to_request()).filter_string_b64);
        QCOMPARE(SearchModelsRequest::from_request(SearchModelsRequest{.max_results = 5}.to_request()).max_results, 5);
    }

    void answers_read_what_a_worker_writes()
    {
        const auto meta = GetModelMetaResponse::from_response(
            GetModelMetaResponse{OPResult::ok(), QStringLiteral("{\"model_name\": \"churn\"}"), QString()}.to_response());
        QVERIFY(meta.op_result.success);
        QCOMPARE(meta.model_config_json, std::optional<QString>(QStringLiteral("{\"model_name\": \"churn\"}")));
        // An empty script is still a value, so the optional has to come back filled.
        QCOMPARE(meta.prepare_ws_b64, std::optional<QString>(QString()));
        // An answer that holds only a success result leaves the other fields at none instead of
        // raising.
        QVERIFY(!GetModelMetaResponse::from_response(NodeResponse{.op_result = OPResult::ok()}).prepare_ws_b64);

        // The staging fields are left unset on purpose of the check further down. The timestamps
        // need 64 bits: 1700000000123 is far above the 32-bit limit of 2147483647.
        ModelSearchResult churn{.model_name = QStringLiteral("churn"), .latest_v = 7, .latest_v_timestamp = 1700000000123LL,
                                .latest_prod_v = 5, .latest_prod_timestamp = 1690000000000LL};
        const auto search = SearchModelsResponse::from_response(
            SearchModelsResponse{OPResult::ok(), ModelSearchResults{{churn, ModelSearchResult{.model_name = QStringLiteral("empty")}}}}
                .to_response());
        QVERIFY(search.model_search_results);
        // Both entries return in the order sent, which the checks on the first and last one rely
        // on.
        QCOMPARE(search.model_search_results->results.size(), 2);
        const ModelSearchResult &first = search.model_search_results->results.first();
        QCOMPARE(first.model_name, QStringLiteral("churn"));
        QCOMPARE(first.latest_v, std::optional<qint64>(7));
        QCOMPARE(first.latest_v_timestamp, std::optional<qint64>(1700000000123LL));
        QVERIFY(!first.latest_staging_v && !first.latest_staging_timestamp);
        QCOMPARE(first.latest_prod_v, std::optional<qint64>(5));
        // A model with a name but no version is valid and must not be given version 0.
        QVERIFY(!search.model_search_results->results.last().latest_v);

        // A success with no model found differs from a failure, which carries no results.
        const auto nothing = SearchModelsResponse::from_response(SearchModelsResponse{OPResult::ok(), ModelSearchResults{}}.to_response());
        // The first operand guards the second, which would otherwise dereference an empty
        // optional.
        QVERIFY(nothing.model_search_results && nothing.model_search_results->results.isEmpty());
        QVERIFY(!SearchModelsResponse::from_response(SearchModelsResponse{OPResult::fail(QStringLiteral("no"))}.to_response()).model_search_results);
    }

    void model_config_survives_its_json_form()
    {
        // The description is set to an empty text, while limit_to_models and excel_score are not
        // set at all; the checks below look at both kinds.
        ModelConfig sent{.model_name = QStringLiteral("Churn"), .model_desc = QString(), .target = QStringLiteral("churn"),
                         .problem_type = QStringLiteral("CLASSIFICATION"), .re_sample_size = 1000, .build_for_excel = true,
                         .excel_rows_to_export = 100, .log_experiments = true, .sensitive_features = QStringLiteral("city")};
        sent.score = 0.5;
        sent.fairness_scores = {{QStringLiteral("city"), QVariantMap{{QStringLiteral("a"), 1.0}}}};
        const ModelConfig back = ModelConfig::from_json(sent.to_json());
        // Compares the whole record, nested fairness scores included.
        QCOMPARE(back, sent);
        // None and empty stay apart; a score of none is not zero.
        QCOMPARE(back.model_desc, std::optional<QString>(QString()));
        QVERIFY(!back.limit_to_models && !back.excel_score);
        // Unreadable text does not raise; it gives a configuration that does not count as
        // complete.
        QVERIFY(!ModelConfig::from_json(QStringLiteral("not json")).is_complete());
        // The completed state alone is enough, even with no name or target set.
        QVERIFY(ModelConfig{.state = CoreDef::MODEL_STATE_COMPLETED}.is_complete());
        // Through the wire form of the build request as well.
        QCOMPARE(CreateModelRequest::from_request(CreateModelRequest{sent, true, 42}.to_request()).model_config, sent);
    }

    void algorithm_lists_give_short_names()
    {
        QCOMPARE(CoreDef::model_algo_short_name(CoreDef::MODEL_CLASSIFICATION_ALGO_LIST.first()), QStringLiteral("lr"));
        // The short name is the part before " - ".
        QCOMPARE(CoreDef::model_algo_short_name(QStringLiteral("dt - DecisionTreeRegressor")), QStringLiteral("dt"));
        // A text without the separator is returned as it is, so a name that is already short can
        // be passed again.
        QCOMPARE(CoreDef::model_algo_short_name(QStringLiteral("knn")), QStringLiteral("knn"));
        for (const QStringList *list : {&CoreDef::MODEL_CLASSIFICATION_ALGO_LIST, &CoreDef::MODEL_REGRESSION_ALGO_LIST}) {
            QStringList names;
            for (const QString &entry : *list)
                names << CoreDef::model_algo_short_name(entry);
            // A set drops duplicates, so equal sizes prove that no two algorithms of a list share
            // a short name.
            QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
            QVERIFY(names.contains(QStringLiteral("lr")) && names.contains(QStringLiteral("dt")));
        }
    }

    void model_conf_is_verified_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // Two features with a single help text: fewer help texts than features are allowed, and
        // only more are an error.
        const QString good = QStringLiteral(R"({"name": "Churn", "desc": "d", "predicted_label_name": "churn_predicted",
            "features_list": ["age", "city"], "features_help_list": ["years"], "model_dir": "models/churn/v1"})");
        // An empty error column marks a row that must be accepted; in the other rows it holds a
        // part of the expected message.
        QTest::newRow("valid") << good << "";
        QTest::newRow("not json") << "{name" << "not valid JSON";
        QTest::newRow("not an object") << "[1]" << "not a JSON object";
        // A name made of a blank counts as no name.
        QTest::newRow("no name") << QString(good).replace("\"Churn\"", "\" \"") << "names no model";
        QTest::newRow("no features") << R"({"name": "a", "features_list": [], "model_dir": "models/a/v1"})" << "lists no features";
        // Numbers are feature names too (read as their text, below); other values are not.
        QTest::newRow("features not texts") << R"({"name": "a", "features_list": [true], "model_dir": "models/a/v1"})" << "not a list of texts";
        QTest::newRow("feature of a list") << R"({"name": "a", "features_list": [["x"]], "model_dir": "models/a/v1"})" << "not a list of texts";
        QTest::newRow("twice") << R"({"name": "a", "features_list": ["x", "x"], "model_dir": "models/a/v1"})" << "listed twice";
        QTest::newRow("too many helps") << R"({"name": "a", "features_list": ["x"], "features_help_list": ["1", "2"], "model_dir": "models/a/v1"})"
                                        << "more feature help texts";
        QTest::newRow("outside the store") << R"({"name": "a", "features_list": ["x"], "model_dir": "/etc/passwd"})" << "store";
        // This has the same three parts as a valid directory, so counting them is not enough; ".."
        // has to be refused as well.
        QTest::newRow("climbing") << R"({"name": "a", "features_list": ["x"], "model_dir": "models/../v1"})" << "store";
        // Four parts, one more than in models/churn/v1.
        QTest::newRow("too deep") << R"({"name": "a", "features_list": ["x"], "model_dir": "models/a/v1/x"})" << "store";
    }

    void model_conf_is_verified()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        // The test creates no file at this path; the parser works on the text passed beside it.
        const ModelConfParser conf(QStringLiteral("/tmp/x.conf"), text);
        const QString found = conf.verify_model_conf();
        // The two cases are split because contains() is true for an empty text, so a valid row
        // would pass whatever error was found.
        QVERIFY2(error.isEmpty() ? found.isEmpty() : found.contains(error), qPrintable(found));
        if (error.isEmpty()) {
            QCOMPARE(conf.features_list, (QStringList{QStringLiteral("age"), QStringLiteral("city")}));
            QCOMPARE(conf.features_help_list, QStringList{QStringLiteral("years")});
            QCOMPARE(conf.predicted_label_name, QStringLiteral("churn_predicted"));
            // What the node writes, the parser reads back.
            const ModelConfParser again(QString(), conf.to_json());
            // The written form has to pass the same checks as the original before its fields are
            // compared.
            QCOMPARE(again.verify_model_conf(), QString());
            QCOMPARE(again.model_dir, conf.model_dir);
            QCOMPARE(again.desc, QStringLiteral("d"));
        }
    }
};

QTEST_GUILESS_MAIN(TestModelRequests)
#include "tst_model_requests.moc"
