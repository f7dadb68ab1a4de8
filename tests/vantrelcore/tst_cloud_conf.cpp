// Cloud user configurations and their default, the security-token manager with its two
// providers, and the tunnel registry closed at shut-down.
#include <QtTest>

#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/cloud_conf_manager.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/requests/service_requests.h"
#include "vantrelcore/cloud/security_token.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/tunnel/tcp_tunnel_manager.h"

#include <QTemporaryDir>
#include <QtConcurrent>

using namespace vantrelcore;

namespace {

QVariantMap entry(const QString &user, const QString &mfa, const QString &region)
{
    return {{QStringLiteral("user_name"), user},
            {QStringLiteral("account_id"), QStringLiteral("123456789012")},
            {QStringLiteral("access_key"), QStringLiteral("AKIA") + user},
            {QStringLiteral("secret_key"), QStringLiteral("s3cr3t-") + user},
            {QStringLiteral("mfa_device"), mfa},
            {QStringLiteral("region"), region}};
}

// Restores the no-cloud provider when a test ends.
struct ProviderGuard {
    ~ProviderGuard() { SecurityTokenManager::set_provider(nullptr); }
};

}  // namespace

class TestCloudConf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void default_cloud_conf_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("user");  // empty: no default
        QTest::newRow("none") << -1 << QString();
        QTest::newRow("first") << 0 << QStringLiteral("ana");
        QTest::newRow("second") << 1 << QStringLiteral("ben");
        QTest::newRow("past the end") << 2 << QString();
    }
    void default_cloud_conf()
    {
        QFETCH(int, index);
        QFETCH(QString, user);
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        conf.cloud_config_list = {entry(QStringLiteral("ana"), QStringLiteral("arn:aws:iam::1:mfa/ana"), QStringLiteral("eu-west-1")),
                                  entry(QStringLiteral("ben"), QString(), QString())};
        conf.cloud.default_config_index = index;
        CloudConfManager manager(conf);
        // One configuration per stored entry, in the stored order.
        QStringList listed;
        for (const CloudConfPtr &listed_conf : manager.get_cloud_config_list())
            listed << listed_conf->user_name;
        QCOMPARE(listed, (QStringList{QStringLiteral("ana"), QStringLiteral("ben")}));
        const CloudConfPtr found = manager.get_default_cloud_conf();
        if (user.isEmpty()) {
            QVERIFY(!found);
            return;
        }
        QVERIFY(found);
        QCOMPARE(found->user_name, user);
        QVERIFY(found->cloud_auth);
        QCOMPARE(found->cloud_auth->secret_key, QStringLiteral("s3cr3t-") + user);
        if (user == QLatin1String("ana")) {
            QCOMPARE(found->mfa_device, QStringLiteral("arn:aws:iam::1:mfa/ana"));
            QVERIFY(found->cloud_region_def);
            QCOMPARE(found->cloud_region_def->name, QStringLiteral("eu-west-1"));
        } else {
            QVERIFY(found->mfa_device.isEmpty());
            QVERIFY(!found->cloud_region_def);
        }
    }

    void conf_dict_round_trip()
    {
        const CloudConfPtr conf = CloudConf::from_conf_dict(entry(QStringLiteral("ana"), QStringLiteral("dev"), QStringLiteral("us-west-2")));
        QCOMPARE(CloudConf::from_conf_dict(conf->to_conf_dict())->to_conf_dict(), conf->to_conf_dict());
        // Credentials that cannot be used give no auth.
        QVERIFY(!CloudConf::from_conf_dict({{QStringLiteral("user_name"), QStringLiteral("x")}})->cloud_auth);
        QVERIFY(!CloudConf::from_conf_dict({{QStringLiteral("region"), QStringLiteral("mars-1")}})->cloud_region_def);
    }

    void auth_description_hides_secrets()
    {
        const CloudAuth auth{{}, QStringLiteral("AKIAABCDEFGH1234"), QStringLiteral("very-secret-key"), QStringLiteral("tok")};
        QCOMPARE(auth.describe(), QStringLiteral("access key ****1234"));
        QVERIFY(!auth.describe().contains(QStringLiteral("secret")));
        const CloudAuth profile_auth{QStringLiteral("work"), {}, {}, {}};
        QCOMPARE(profile_auth.describe(), QStringLiteral("profile work"));
    }

    void profile_keys_come_from_the_shared_credentials_file()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("credentials"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[work]\naws_access_key_id = AKIAWORK\naws_secret_access_key = work-secret\n"
                   "[other]\naws_access_key_id = AKIAOTHER\n");
        file.close();
        const QByteArray old = qgetenv("AWS_SHARED_CREDENTIALS_FILE");
        qputenv("AWS_SHARED_CREDENTIALS_FILE", QFile::encodeName(path));
        const CloudAuth work = CloudAuth{QStringLiteral("work"), {}, {}, {}}.with_profile_keys();
        const CloudAuth missing = CloudAuth{QStringLiteral("gone"), {}, {}, {}}.with_profile_keys();
        const CloudAuth pair = CloudAuth{{}, QStringLiteral("AKIAOWN"), QStringLiteral("own"), {}}.with_profile_keys();
        qputenv("AWS_SHARED_CREDENTIALS_FILE", old);
        QCOMPARE(work.access_key, QStringLiteral("AKIAWORK"));
        QCOMPARE(work.secret_key, QStringLiteral("work-secret"));
        QVERIFY(work.session_token.isEmpty());
        QVERIFY(missing.access_key.isEmpty() && missing.secret_key.isEmpty());
        QCOMPARE(pair.access_key, QStringLiteral("AKIAOWN"));

        // The instance profile name is kept with the configuration.
        QVariantMap dict = entry(QStringLiteral("ana"), QString(), QStringLiteral("eu-west-1"));
        dict.insert(QStringLiteral("instance_profile_name"), QStringLiteral("vantrel-node"));
        const CloudConfPtr conf = CloudConf::from_conf_dict(dict);
        QCOMPARE(conf->instance_profile_name, QStringLiteral("vantrel-node"));
        QCOMPARE(conf->cloud_region_name(), std::optional<QString>(QStringLiteral("eu-west-1")));
        QVERIFY(!CloudConf::from_conf_dict(entry(QStringLiteral("ben"), QString(), QString()))->cloud_region_name());
    }

    void security_tokens_kept_per_device()
    {
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        CloudConfManager manager(conf);
        QVERIFY(!manager.get_saved_security_token(QStringLiteral("dev")));
        auto token = std::make_shared<const SecurityToken>(SecurityToken{QStringLiteral("ASIA1"), QStringLiteral("sk"), QStringLiteral("st"), {}});
        manager.save_security_token(QStringLiteral("dev"), token);
        QCOMPARE(manager.get_saved_security_token(QStringLiteral("dev")), token);
        QVERIFY(!manager.get_saved_security_token(QStringLiteral("other")));
        manager.save_security_token(QStringLiteral("dev"), nullptr);
        QVERIFY(!manager.get_saved_security_token(QStringLiteral("dev")));
        // Tokens are never written anywhere.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void no_cloud_provider_answers_with_a_clear_error()
    {
        ProviderGuard guard;
        SecurityTokenManager::set_provider(nullptr);
        SecurityTokenManager manager;
        const auto [result, token] = manager.get_security_token(CloudRegions::default_region(), CloudAuth{}, QStringLiteral("dev"), QStringLiteral("123456"));
        QVERIFY(!result.success);
        QVERIFY(result.msg.contains(QStringLiteral("No cloud is reachable")));
        QVERIFY(!token);
    }

    void scripted_provider_answers_in_order_from_a_worker_thread()
    {
        ProviderGuard guard;
        auto scripted = std::make_shared<ScriptedSecurityTokenProvider>();
        auto token = std::make_shared<const SecurityToken>(SecurityToken{QStringLiteral("ASIA1"), QStringLiteral("sk"), QStringLiteral("st"), {}});
        scripted->push_failure(QStringLiteral("Invalid MFA code"));
        scripted->push_success(token);
        SecurityTokenManager::set_provider(scripted);
        SecurityTokenManager manager;  // made on this thread, used on a worker as the sign-in job does
        const CloudAuth auth{{}, QStringLiteral("AKIAABCDEFGH1234"), QStringLiteral("sk"), {}};
        const auto region = CloudRegions::find(CloudRegions::AWS, QStringLiteral("us-east-2"));
        auto first = QtConcurrent::run([&] { return manager.get_security_token(region, auth, QStringLiteral("dev"), QStringLiteral("111111")); }).result();
        auto second = QtConcurrent::run([&] { return manager.get_security_token(region, auth, QStringLiteral("dev"), QStringLiteral("222222")); }).result();
        auto third = manager.get_security_token(region, auth, QStringLiteral("dev"), QStringLiteral("333333"));
        QVERIFY(!first.first.success);
        QCOMPARE(first.first.msg, QStringLiteral("Invalid MFA code"));
        QVERIFY(second.first.success);
        QCOMPARE(second.second, token);
        QVERIFY(!third.first.success);  // nothing scripted is left
        const auto requests = scripted->requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(0).mfa_token, QStringLiteral("111111"));
        QCOMPARE(requests.at(1).region_name, QStringLiteral("us-east-2"));
        QCOMPARE(requests.at(1).auth_text, QStringLiteral("access key ****1234"));
    }

    void failing_provider_becomes_a_failed_result()
    {
        ProviderGuard guard;
        struct Throwing : SecurityTokenProvider {
            SecurityTokenAnswer get_security_token(const CloudRegionDefPtr &, const CloudAuth &, const QString &, const QString &) override
            {
                throw VTLError(QStringLiteral("socket closed"));
            }
        };
        SecurityTokenManager::set_provider(std::make_shared<Throwing>());
        SecurityTokenManager manager;
        const auto [result, token] = manager.get_security_token(nullptr, CloudAuth{}, QStringLiteral("d"), QStringLiteral("123456"));
        QVERIFY(!result.success);
        QVERIFY(result.details.contains(QStringLiteral("socket closed")));
        QVERIFY(!token);
    }

    // The local test node's built-in configuration: offered as the default only while the
    // debug flag is set and no configuration exists, and never stored.
    void local_configuration_with_the_debug_flag_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("expected");  // "local", "ana" or empty: none
        QTest::newRow("debug, nothing configured") << true << false << QStringLiteral("local");
        QTest::newRow("debug, a configuration exists") << true << true << QStringLiteral("ana");
        QTest::newRow("no debug, nothing configured") << false << false << QString();
    }
    void local_configuration_with_the_debug_flag()
    {
        QFETCH(bool, debug);
        QFETCH(bool, configured);
        QFETCH(QString, expected);
        const bool was_debug = CoreDef::DEBUG;
        CoreDef::DEBUG = debug;
        auto restore = qScopeGuard([was_debug] { CoreDef::DEBUG = was_debug; });
        QTemporaryDir dir;
        {
            CoreConf conf(dir.path());
            if (configured) {
                conf.cloud_config_list = {entry(QStringLiteral("ana"), QString(), QStringLiteral("eu-west-1"))};
                conf.cloud.default_config_index = 0;
            }
            CloudConfManager manager(conf);
            const CloudConfPtr found = manager.get_default_cloud_conf();
            QCOMPARE(found ? found->user_name : QString(), expected);
            if (expected == QLatin1String("local")) {
                QCOMPARE(found->cloud_name, CloudRegions::LOCAL);
                QVERIFY(found->cloud_region_def);
                QCOMPARE(found->cloud_region_def->name, QStringLiteral("local"));
                QVERIFY(found->access_key.isEmpty() && found->secret_key.isEmpty());
                QVERIFY(!found->cloud_auth);
                QVERIFY(manager.get_cloud_config_list().isEmpty());
            }
            conf.save();
        }
        CoreConf reread(dir.path());
        reread.load();
        QCOMPARE(reread.cloud_config_list.size(), configured ? 1 : 0);
    }

    void regions()
    {
        QVERIFY(CloudRegions::default_region());
        QCOMPARE(CloudRegions::find(CloudRegions::AWS, QStringLiteral("eu-central-1"))->cloud, CloudRegions::AWS);
        QVERIFY_THROWS_EXCEPTION(VTLError, CloudRegions::find(CloudRegions::AWS, QStringLiteral("nowhere-1")));
        QVERIFY(CloudRegions::regions(QStringLiteral("other")).isEmpty());
        QCOMPARE(CloudRegions::find(CloudRegions::LOCAL, QStringLiteral("local")), CloudRegions::local_region());
        // The whole list: every AWS region in the table's order, then the local one.
        QCOMPARE(CloudRegions::region_list(),
                 CloudRegions::regions(CloudRegions::AWS) + QList<CloudRegionDefPtr>{CloudRegions::local_region()});
    }

    // Region definitions compare by value: a copy (as the settings hand one over) equals the
    // table's own; another region or another cloud does not.
    void region_equality_data()
    {
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("long_name");  // empty: the table's own
        QTest::addColumn<bool>("equal");
        QTest::newRow("copy of the table's entry") << CloudRegions::AWS << "eu-central-1" << "" << true;
        QTest::newRow("another region") << CloudRegions::AWS << "eu-west-1" << "" << false;
        QTest::newRow("same name, another cloud") << CloudRegions::LOCAL << "eu-central-1" << "" << false;
        QTest::newRow("another long name") << CloudRegions::AWS << "eu-central-1" << "Frankfurt" << false;
    }
    void region_equality()
    {
        QFETCH(QString, cloud);
        QFETCH(QString, name);
        QFETCH(QString, long_name);
        QFETCH(bool, equal);
        const CloudRegionDefPtr listed = CloudRegions::find(CloudRegions::AWS, QStringLiteral("eu-central-1"));
        CloudRegionDef other{cloud, name, long_name.isEmpty() ? listed->long_name : long_name};
        const auto copy = std::make_shared<const CloudRegionDef>(other);
        QVERIFY(copy != listed);
        QCOMPARE(*copy == *listed, equal);
        QCOMPARE(*listed == *copy, equal);
        QCOMPARE(*copy != *listed, !equal);
    }

    void tunnels_closed_per_node_and_all()
    {
        QStringList closed;
        TCPTunnelManager manager;
        // A node's uuid is not its instance id: tunnels are found by the port under the uuid and
        // closed by the instance id.
        const auto tunnel = [&closed](const QString &node, int remote, int local) {
            return TCPTunnel{node, remote, local, [&closed, node, remote] { closed << node + QLatin1Char(':') + QString::number(remote); },
                             QStringLiteral("i-") + node};
        };
        manager.add_tcp_tunnel(tunnel(QStringLiteral("n1"), 8888, 50001));
        manager.add_tcp_tunnel(tunnel(QStringLiteral("n1"), 5000, 50002));
        manager.add_tcp_tunnel(tunnel(QStringLiteral("n2"), 8888, 50003));
        QCOMPARE(manager.get_local_port(QStringLiteral("n2"), 8888), 50003);
        // The same node and port again replaces (and closes) the older tunnel.
        manager.add_tcp_tunnel(tunnel(QStringLiteral("n2"), 8888, 50004));
        QCOMPARE(closed, QStringList{QStringLiteral("n2:8888")});
        QCOMPARE(manager.get_local_port(QStringLiteral("n2"), 8888), 50004);

        closed.clear();
        manager.disconnect_all_tcp_tunnels(QStringLiteral("i-n1"));
        QCOMPARE(closed, (QStringList{QStringLiteral("n1:8888"), QStringLiteral("n1:5000")}));
        QCOMPARE(manager.tcp_tunnels().size(), 1);

        closed.clear();
        manager.add_tcp_tunnel(TCPTunnel{QStringLiteral("n3"), 1, 2, [] { throw VTLError(QStringLiteral("already gone")); }});
        log_manager_glbl.get_logger().set_stderr_enabled(false);
        manager.disconnect_all_tcp_tunnels();
        log_manager_glbl.get_logger().set_stderr_enabled(true);
        QCOMPARE(closed, QStringList{QStringLiteral("n2:8888")});
        QVERIFY(manager.tcp_tunnels().isEmpty());
        QCOMPARE(manager.get_local_port(QStringLiteral("n2"), 8888), 0);
    }

    // The tunnel to a node's service is found again under the node's uuid and closed with the
    // node's instance id, as a stop or terminate of that node closes it; another id leaves it.
    void a_service_tunnel_closes_with_its_node()
    {
        auto provider = std::make_shared<ScriptedNodeRequestProvider>();
        provider->set_response(StartKnownServiceRequest::KIND,
                               NodeResponse{.op_result = OPResult::ok(), .fields = {{START_KNOWN_SERVICE_PORT, 5555}}});
        APIManager::set_provider(provider);
        const auto restore = qScopeGuard([] { APIManager::set_provider(nullptr); });
        auto node = std::make_shared<CloudNode>();
        node->instance_id = LocalTestCloudNode::INSTANCE_ID;
        node->uuid = QStringLiteral("a-uuid-that-is-not-the-instance-id");
        node->name = QStringLiteral("local");
        TCPTunnelManager manager;
        QCOMPARE(manager.get_or_start_known_service(QStringLiteral("mlflow"), node, std::make_shared<APIManager>(nullptr)),
                 std::optional<int>(5555));
        QCOMPARE(manager.get_local_port(node->uuid, 5555), 5555);

        manager.disconnect_all_tcp_tunnels(node->uuid);
        manager.disconnect_all_tcp_tunnels(QStringLiteral("i-another"));
        QCOMPARE(manager.tcp_tunnels().size(), 1);
        manager.disconnect_all_tcp_tunnels(node->instance_id);
        QVERIFY(manager.tcp_tunnels().isEmpty());
        QCOMPARE(manager.get_local_port(node->uuid, 5555), 0);
    }
};

QTEST_GUILESS_MAIN(TestCloudConf)
#include "tst_cloud_conf.moc"
