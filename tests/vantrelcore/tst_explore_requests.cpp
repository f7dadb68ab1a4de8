// The explorers' node requests: each record survives the generic form both ways (so a worker
// reads back what the application sent), configurations travel with their secrets, and the
// answers read what a worker writes.
#include <QtTest>

#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"

using namespace vantrelcore;

class TestExploreRequests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each request is written with to_request() and read with from_request() in the same process,
    // so a field that either side forgets shows up as a difference.
    void requests_read_back_what_was_sent()
    {
        // Only two values are filled in, so validation is bypassed.
        S3ConnConf s3({.values = {{"s3_bucket", "sales"}, {"aws_secret_access_key", "top-secret"}},
                       .bypass_validation = true});
        const QVariantMap conf = conn_conf_request_form(s3);
        // Checked first because the comparisons below have conf on both sides and would not notice
        // a secret that was already missing from it.
        QCOMPARE(conf.value("aws_secret_access_key").toString(), QStringLiteral("top-secret"));

        QCOMPARE(PreviewRequest::from_request(PreviewRequest{conf}.to_request()).conn_conf, conf);

        const GetObjectStorageMetaRequest listing{.conn_conf = conf, .prefix = "data/", .element_uuid = "u-1"};
        const NodeRequest listing_form = listing.to_request();
        QCOMPARE(listing_form.kind, GetObjectStorageMetaRequest::KIND);
        const auto listing_back = GetObjectStorageMetaRequest::from_request(listing_form);
        QCOMPARE(listing_back.prefix, std::optional<QString>("data/"));
        // The listing sets no max_size, so 1000 is the default, and it has to arrive like a value
        // that was set.
        QCOMPARE(listing_back.max_size, 1000);
        // An optional field that was never set must come back unset.
        QVERIFY(!listing_back.starting_token);
        QCOMPARE(listing_back.element_uuid, std::optional<QString>("u-1"));
        // The same for the prefix: a request built without one must not come back with an empty
        // text in its place.
        QVERIFY(!GetObjectStorageMetaRequest::from_request(GetObjectStorageMetaRequest{}.to_request()).prefix);

        // These requests are filled by position, so the order of the fields in the struct matters:
        // here the path, then the configuration.
        const auto folder = CreateFolderRequest::from_request(CreateFolderRequest{"a/b", conf}.to_request());
        QCOMPARE(folder.full_path, QStringLiteral("a/b"));
        const auto keys = DeleteKeysRequest::from_request(DeleteKeysRequest{{"a/"}, true, conf}.to_request());
        QCOMPARE(keys.keys, QStringList{"a/"});
        QVERIFY(keys.delete_sub_keys);
        const auto script = RunScriptRequest::from_request(RunScriptRequest{"/home/ubuntu/x.sh", true}.to_request());
        QCOMPARE(script.script_path, QStringLiteral("/home/ubuntu/x.sh"));
        // Only run_as_sudo is given above; wait_for_end is true by default and must still be true
        // after the trip.
        QVERIFY(script.run_as_sudo && script.wait_for_end);
        QCOMPARE(TestRelationalConnRequest::from_request(TestRelationalConnRequest{conf}.to_request()).conn_conf, conf);
        QCOMPARE(ListBucketsRequest::from_request(ListBucketsRequest{conf}.to_request()).conn_conf, conf);
    }

    void answers_read_what_a_worker_writes()
    {
        PreviewResponse preview{.op_result = OPResult::ok(), .csv_str = "a\n1\n",
                                .selection_stats = SelectionStats{1024, 1, 40}};
        const PreviewResponse back = PreviewResponse::from_response(preview.to_response());
        QVERIFY(back.op_result.success);
        QCOMPARE(back.csv_str, std::optional<QString>("a\n1\n"));
        // The 40 is the third value of SelectionStats above.
        QCOMPARE(back.selection_stats->total_rows, std::optional<qint64>(40));
        // An answer without statistics reads as having none, not as statistics full of zeros.
        QVERIFY(!PreviewResponse::from_response(NodeResponse{.op_result = OPResult::ok()}).selection_stats);

        // The folder holds a file, so the form has to carry entries within entries. Only the file
        // has a size.
        ObjectStorageMeta folder{.name = "raw", .key = "data/raw/", .prefix = "data/", .is_folder = true,
                                 .children_loaded = StorageMetaChildrenLoadStatus::LOADED};
        folder.children.append(ObjectStorageMeta{.name = "a.csv", .key = "data/raw/a.csv", .size = 12});
        const auto listing = GetObjectStorageMetaResponse::from_response(
            GetObjectStorageMetaResponse{OPResult::ok(), {folder}}.to_response());
        QCOMPARE(listing.meta_list.size(), 1);
        // The load status must come back as the same enum value after passing through the generic
        // form.
        QCOMPARE(listing.meta_list.first().children_loaded, StorageMetaChildrenLoadStatus::LOADED);
        QCOMPARE(listing.meta_list.first().children.first().size, std::optional<int64_t>(12));

        QCOMPARE(ListBucketsResponse::from_response(ListBucketsResponse{OPResult::ok(), QStringList{"b1", "b2"}}.to_response())
                     .buckets,
                 std::optional(QStringList{"b1", "b2"}));
        // No list at all differs from an empty one.
        QVERIFY(!ListBucketsResponse::from_response(NodeResponse{.op_result = OPResult::ok()}).buckets);
        QCOMPARE(ListBucketsResponse::from_response(ListBucketsResponse{OPResult::ok(), QStringList{}}.to_response()).buckets,
                 std::optional(QStringList{}));
        // A list of none still names its field, so that it reads as a bucket list, of none.
        const NodeResponse of_none = ListBucketsResponse{OPResult::ok(), std::nullopt}.to_response();
        // The field is present but holds no list, so it reads as nullopt, as a missing field does,
        // and not as the empty list above.
        QVERIFY(of_none.fields.contains(QStringLiteral("bucket_list")));
        QVERIFY(!ListBucketsResponse::from_response(of_none).buckets);
    }

    void the_scripted_provider_serves_a_typed_request()
    {
        auto scripted = std::make_shared<ScriptedNodeRequestProvider>();
        // Answers are registered by request kind, in the generic form a worker would send.
        scripted->set_response(PreviewRequest::KIND, PreviewResponse{.op_result = OPResult::ok(), .csv_str = "x\n"}.to_response());
        // The provider is set on the class, not on one object, so it serves every APIManager until
        // it is replaced.
        APIManager::set_provider(scripted);
        APIManager api(nullptr);
        auto node = std::make_shared<CloudNode>();
        node->name = QStringLiteral("n");
        const WebSocketClient client(node, QStringLiteral("w"));
        LocalFileConnConf local(QStringLiteral("/tmp/a.csv"));
        const auto answer = PreviewResponse::from_response(api.get_response(PreviewRequest{conn_conf_request_form(local)}, client));
        QCOMPARE(answer.csv_str, std::optional<QString>("x\n"));
        // The provider keeps the requests it received. Looking into the generic fields shows what
        // was really sent: the configuration as a map under "conn_conf".
        QCOMPARE(scripted->requests_of_kind(PreviewRequest::KIND).first().fields.value("conn_conf").toMap().value("file_path").toString(),
                 QStringLiteral("/tmp/a.csv"));
        // Takes the scripted provider out again, since it would otherwise stay in place for
        // whatever uses APIManager next.
        APIManager::set_provider(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestExploreRequests)
#include "tst_explore_requests.moc"
