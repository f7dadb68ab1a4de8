// The model lookup records on the wire: what the application sends is what a worker reads back
// (none and empty texts kept apart), and the answers carry the search results a worker writes.
#include <QtTest>

#include "vantrelcore/cloud/requests/ws_requests.h"

using namespace vantrelcore;

class TestModelRequests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requests_read_back_what_was_sent()
    {
        const GetModelMetaRequest meta{QStringLiteral("http://127.0.0.1:5000"), QStringLiteral("runs:/abc/model")};
        const NodeRequest meta_form = meta.to_request();
        QCOMPARE(meta_form.kind, QStringLiteral("GetModelMetaRequest"));
        const auto meta_back = GetModelMetaRequest::from_request(meta_form);
        QCOMPARE(meta_back.mlflow_tracking_uri, meta.mlflow_tracking_uri);
        QCOMPARE(meta_back.model_uri, meta.model_uri);
        QVERIFY(!GetModelMetaRequest::from_request(GetModelMetaRequest{}.to_request()).mlflow_tracking_uri);

        const NodeRequest search_form = SearchModelsRequest{.filter_string_b64 = QString()}.to_request();
        QCOMPARE(search_form.kind, QStringLiteral("SearchModelsRequest"));
        const auto search = SearchModelsRequest::from_request(search_form);
        QVERIFY(!search.mlflow_tracking_uri);
        // The empty filter (latest models, no name filter) stays empty, not none.
        QCOMPARE(search.filter_string_b64, std::optional<QString>(QString()));
        QCOMPARE(search.max_results, 100);
        QVERIFY(!SearchModelsRequest::from_request(SearchModelsRequest{.max_results = 5}.to_request()).filter_string_b64);
        QCOMPARE(SearchModelsRequest::from_request(SearchModelsRequest{.max_results = 5}.to_request()).max_results, 5);
    }

    void answers_read_what_a_worker_writes()
    {
        const auto meta = GetModelMetaResponse::from_response(
            GetModelMetaResponse{OPResult::ok(), QStringLiteral("{\"model_name\": \"churn\"}"), QString()}.to_response());
        QVERIFY(meta.op_result.success);
        QCOMPARE(meta.model_config_json, std::optional<QString>(QStringLiteral("{\"model_name\": \"churn\"}")));
        QCOMPARE(meta.prepare_ws_b64, std::optional<QString>(QString()));
        QVERIFY(!GetModelMetaResponse::from_response(NodeResponse{.op_result = OPResult::ok()}).prepare_ws_b64);

        ModelSearchResult churn{.model_name = QStringLiteral("churn"), .latest_v = 7, .latest_v_timestamp = 1700000000123LL,
                                .latest_prod_v = 5, .latest_prod_timestamp = 1690000000000LL};
        const auto search = SearchModelsResponse::from_response(
            SearchModelsResponse{OPResult::ok(), ModelSearchResults{{churn, ModelSearchResult{.model_name = QStringLiteral("empty")}}}}
                .to_response());
        QVERIFY(search.model_search_results);
        QCOMPARE(search.model_search_results->results.size(), 2);
        const ModelSearchResult &first = search.model_search_results->results.first();
        QCOMPARE(first.model_name, QStringLiteral("churn"));
        QCOMPARE(first.latest_v, std::optional<qint64>(7));
        QCOMPARE(first.latest_v_timestamp, std::optional<qint64>(1700000000123LL));
        QVERIFY(!first.latest_staging_v && !first.latest_staging_timestamp);
        QCOMPARE(first.latest_prod_v, std::optional<qint64>(5));
        QVERIFY(!search.model_search_results->results.last().latest_v);

        // A success with no model found differs from a failure, which carries no results.
        const auto nothing = SearchModelsResponse::from_response(SearchModelsResponse{OPResult::ok(), ModelSearchResults{}}.to_response());
        QVERIFY(nothing.model_search_results && nothing.model_search_results->results.isEmpty());
        QVERIFY(!SearchModelsResponse::from_response(SearchModelsResponse{OPResult::fail(QStringLiteral("no"))}.to_response()).model_search_results);
    }
};

QTEST_GUILESS_MAIN(TestModelRequests)
#include "tst_model_requests.moc"
