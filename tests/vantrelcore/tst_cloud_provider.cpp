// The cloud provider seam: the no-cloud provider answers every call clearly; the scripted one
// moves nodes through their states by its clock, fails the calls it is told to and logs them.
// Also the files a launch keeps on this computer: certificates, key pairs and the SSH command
// file (owner-only, quoted, checked), and the AWS profile names of the user's files.
#include <QtTest>

#include <QScopeGuard>
#include <QTemporaryDir>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include "vantrelcore/cloud/cloud_conf_manager.h"
#include "vantrelcore/cloud/cloud_provider.h"
#include "vantrelcore/cloud/instance_files_manager.h"
#include "vantrelcore/cloud/key_pair_manager.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/ssl_session_manager.h"
#include "vantrelcore/cloud/user_manager.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/util.h"

using namespace vantrelcore;

class TestCloudProvider : public QObject {
    Q_OBJECT

    static CloudNode running(const QString &id)
    {
        CloudNode node;
        node.instance_id = id;
        node.name = id;
        node.state = NodeState::RUNNING;
        return node;
    }

private Q_SLOTS:
    void no_cloud_answers_every_call()
    {
        NoCloudProvider cloud;
        const CloudAuth auth;
        const auto region = CloudRegions::default_region();
        QVERIFY_THROWS_EXCEPTION(VTLError, cloud.list_nodes(region, auth, QString()));
        QVERIFY_THROWS_EXCEPTION(VTLError, cloud.start_node(region, auth, QStringLiteral("i-1"), false, false));
        QVERIFY_THROWS_EXCEPTION(VTLError, cloud.stop_node(region, auth, QStringLiteral("i-1")));
        QVERIFY_THROWS_EXCEPTION(VTLError, cloud.terminate_node(region, auth, QStringLiteral("i-1")));
        QCOMPARE(cloud.launch_node({}).second.msg, NoCloudProvider::ERROR_MSG);
        QCOMPARE(cloud.who_am_i(region, auth).second.msg, NoCloudProvider::ERROR_MSG);
        QCOMPARE(cloud.replicate_node(running(QStringLiteral("a")), running(QStringLiteral("b")))->msg, NoCloudProvider::ERROR_MSG);
        QCOMPARE(std::get<2>(cloud.view_logs(running(QStringLiteral("a")), 0)).success, false);
        // The process-wide default is the no-cloud provider.
        CloudProvider::set_provider(nullptr);
        QVERIFY(std::dynamic_pointer_cast<NoCloudProvider>(CloudProvider::provider()));
    }

    void scripted_states_follow_the_clock()
    {
        QDateTime now(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
        ScriptedCloudProvider cloud([&now] { return now; });
        cloud.set_boot_seconds(60);
        const auto region = CloudRegions::default_region();
        LaunchNodeRequest request;
        request.region = region;
        request.instance_config.node_name = QStringLiteral("Node 1");
        const auto [node, result] = cloud.launch_node(request);
        QVERIFY(result.success);
        QCOMPARE(cloud.node(node->instance_id)->state, NodeState::PENDING);
        now = now.addSecs(61);
        QCOMPARE(cloud.node(node->instance_id)->state, NodeState::RUNNING);
        QVERIFY(cloud.node(node->instance_id)->ready);
        cloud.start_node(region, {}, node->instance_id, false, true);
        QVERIFY(!cloud.node(node->instance_id)->ready);
        QCOMPARE(cloud.node(node->instance_id)->state, NodeState::RUNNING);
        cloud.stop_node(region, {}, node->instance_id);
        QCOMPARE(cloud.node(node->instance_id)->state, NodeState::STOPPED);
        QVERIFY(!cloud.wait_until_node_to_be_ready(region, {}, node->instance_id, {}, 0, false));
        cloud.start_node(region, {}, node->instance_id, false, false);
        QCOMPARE(cloud.node(node->instance_id)->state, NodeState::PENDING);
        QVERIFY(cloud.wait_until_node_to_be_ready(region, {}, node->instance_id, {}, 30, false));
        cloud.terminate_node(region, {}, node->instance_id);
        QVERIFY_THROWS_EXCEPTION(VTLError, cloud.start_node(region, {}, node->instance_id, false, false));
        QCOMPARE(cloud.call_names(),
                 (QStringList{"launch_node", "start_node", "stop_node", "wait_until_node_to_be_ready", "start_node",
                              "wait_until_node_to_be_ready", "terminate_node", "start_node"}));
        QCOMPARE(cloud.calls().at(5).args.value(QStringLiteral("initial_wait_secs")).toInt(), 30);
    }

    void scripted_failures_and_waits()
    {
        QDateTime now(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
        ScriptedCloudProvider cloud([&now] { return now; });
        cloud.add_node(running(QStringLiteral("i-1")));
        cloud.fail(QStringLiteral("stop_node"), QStringLiteral("vendor said no"));
        try {
            cloud.stop_node(nullptr, {}, QStringLiteral("i-1"));
            QFAIL("no failure");
        } catch (const VTLError &error) {
            QCOMPARE(error.message(), QStringLiteral("vendor said no"));
        }
        QCOMPARE(cloud.node(QStringLiteral("i-1"))->state, NodeState::RUNNING);
        cloud.set_never_ready(QStringLiteral("i-1"));
        QVERIFY(!cloud.wait_until_node_to_be_ready(nullptr, {}, QStringLiteral("i-1"), {}, std::nullopt, false));
        // A boot longer than the wait gives up.
        cloud.set_boot_seconds(900);
        cloud.set_wait_seconds(600);
        cloud.add_node(running(QStringLiteral("i-2")), false);
        QVERIFY(!cloud.wait_until_node_to_be_ready(nullptr, {}, QStringLiteral("i-2"), {}, std::nullopt, false));
        now = now.addSecs(400);
        QVERIFY(cloud.wait_until_node_to_be_ready(nullptr, {}, QStringLiteral("i-2"), {}, std::nullopt, false));
    }

    void launch_files_are_private()
    {
        QTemporaryDir dir;
        const SSLPackage package = SSLSessionManager().get_final_package();
        for (const QByteArray &pem : {package.server_cert, package.server_root_ca, package.app_ca_cert, package.app_user_cert}) {
            BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
            X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
            QVERIFY(cert);
            X509_free(cert);
            BIO_free(bio);
        }
        QVERIFY(package.server_key.startsWith("-----BEGIN PRIVATE KEY-----"));
        // The server certificate is signed by the root CA.
        BIO *root_bio = BIO_new_mem_buf(package.server_root_ca.constData(), int(package.server_root_ca.size()));
        BIO *server_bio = BIO_new_mem_buf(package.server_cert.constData(), int(package.server_cert.size()));
        X509 *root = PEM_read_bio_X509(root_bio, nullptr, nullptr, nullptr);
        X509 *server = PEM_read_bio_X509(server_bio, nullptr, nullptr, nullptr);
        QCOMPARE(X509_verify(server, X509_get0_pubkey(root)), 1);
        X509_free(root);
        X509_free(server);
        BIO_free(root_bio);
        BIO_free(server_bio);

        InstanceFilesManager files(dir.path());
        files.save_certificates(QStringLiteral("abc-1"), package.server_root_ca, package.app_user_cert);
        QCOMPARE(QFile::permissions(dir.filePath(QStringLiteral("abc-1/server_root_ca.crt"))) & 0x0077, QFileDevice::Permissions());
        QVERIFY_THROWS_EXCEPTION(VTLError, files.save_certificates(QStringLiteral("../escape"), {}, {}));

        auto cloud = std::make_shared<ScriptedCloudProvider>();
        CloudProvider::set_provider(cloud);
        KeyPairManager keys(dir.filePath(QStringLiteral("keys")));
        const auto auth = std::make_shared<const CloudAuth>();
        const auto [name, path, created] = keys.get_latest_key_pair_name_and_path(CloudRegions::default_region(), auth, QStringLiteral("ann/../x"));
        QVERIFY(created);
        QVERIFY(QFileInfo(path).absolutePath() == QFileInfo(dir.filePath(QStringLiteral("keys"))).absoluteFilePath());
        QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
        QVERIFY(!std::get<2>(keys.get_latest_key_pair_name_and_path(CloudRegions::default_region(), auth, QStringLiteral("ann/../x"))));
        QCOMPARE(cloud->call_names(), QStringList{QStringLiteral("create_key_pair")});
        CloudProvider::set_provider(nullptr);
        Q_UNUSED(name);
    }

    // The package's parts belong together: the server key is the key of the server
    // certificate, and the application user certificate is issued by the application CA, so
    // the node's worker can serve with the one and check the application with the other.
    void launch_package_pairs_its_keys_and_issuers()
    {
        const SSLPackage package = SSLSessionManager().get_final_package();
        const auto read_cert = [](const QByteArray &pem) {
            BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
            X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
            BIO_free(bio);
            return std::unique_ptr<X509, decltype(&X509_free)>(cert, &X509_free);
        };
        const auto server = read_cert(package.server_cert);
        const auto app_ca = read_cert(package.app_ca_cert);
        const auto app_user = read_cert(package.app_user_cert);
        QVERIFY(server && app_ca && app_user);
        BIO *key_bio = BIO_new_mem_buf(package.server_key.constData(), int(package.server_key.size()));
        EVP_PKEY *server_key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
        BIO_free(key_bio);
        QVERIFY(server_key);
        const auto free_key = qScopeGuard([server_key] { EVP_PKEY_free(server_key); });
        QCOMPARE(X509_check_private_key(server.get(), server_key), 1);
        QCOMPARE(X509_verify(app_user.get(), X509_get0_pubkey(app_ca.get())), 1);
    }

    void ssh_command_file_data()
    {
        QTest::addColumn<QString>("dns");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("line");
        QTest::newRow("host") << "ec2-1-2.example.com" << QString() << "exec ssh -o StrictHostKeyChecking=yes 'ubuntu@ec2-1-2.example.com'";
        QTest::newRow("key with a quote") << "h.example.com" << "/k/it's.pem"
                                          << "exec ssh -o StrictHostKeyChecking=yes -i '/k/it'\\''s.pem' 'ubuntu@h.example.com'";
        QTest::newRow("shell in the name") << "h;rm -rf ~" << QString() << QString();
        QTest::newRow("line break after the name") << "h.example.com\n" << QString() << QString();
        QTest::newRow("no name") << "" << QString() << QString();
    }
    void ssh_command_file()
    {
        QFETCH(QString, dns);
        QFETCH(QString, key);
        QFETCH(QString, line);
        QTemporaryDir dir;
        InstanceFilesManager files(dir.path());
        if (line.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(VTLError, files.save_ssh_connection_file(QStringLiteral("i-1"), dns, key));
            return;
        }
        QFile file(files.save_ssh_connection_file(QStringLiteral("i-1"), dns, key));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("#!/bin/sh\n") + line + QLatin1Char('\n'));
    }

    // On Windows the terminal runs the file with cmd: it is a command script, its paths in
    // Windows form and double quotes (cmd's operators stay literal, "%" is doubled); a path
    // that cannot be quoted so is refused. The local test node's window stays in its folder.
    void ssh_command_file_on_windows_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("line");  // the command line after the script's head; empty: refused
        QTest::newRow("host") << "i-1" << QString() << "ssh -o StrictHostKeyChecking=yes \"ubuntu@h.example.com\"";
        QTest::newRow("key with cmd's characters") << "i-1" << "C:/Users/Ann & Bo/50% keys/k.pem"
                                                   << "ssh -o StrictHostKeyChecking=yes -i \"C:\\Users\\Ann & Bo\\50%% keys\\k.pem\" "
                                                      "\"ubuntu@h.example.com\"";
        QTest::newRow("key with a double quote") << "i-1" << "C:/k/\"x\".pem" << QString();
        QTest::newRow("local test node") << LocalTestCloudNode::INSTANCE_ID << QString()
                                         << "cd /d \"" + QString(LocalTestCloudNode::node_home()).replace('/', '\\').replace("%", "%%") + '"';
    }
    void ssh_command_file_on_windows()
    {
        QFETCH(QString, uuid);
        QFETCH(QString, key);
        QFETCH(QString, line);
        OSHelper::set_os_name(QStringLiteral("windows"));
        const auto restore = qScopeGuard([] { OSHelper::set_os_name(QString()); });
        QTemporaryDir dir;
        InstanceFilesManager files(dir.path());
        if (line.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(VTLError, files.save_ssh_connection_file(uuid, QStringLiteral("h.example.com"), key));
            return;
        }
        const QString path = files.save_ssh_connection_file(uuid, QStringLiteral("h.example.com"), key);
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("ssh_connect.cmd"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("@echo off\r\nchcp 65001 >nul\r\n") + line + QStringLiteral("\r\n"));
    }

    // The launch records where its private key lies; the command file made later for that
    // node uses it.
    void ssh_command_file_uses_the_launch_key()
    {
        QTemporaryDir dir;
        InstanceFilesManager files(dir.path());
        files.save_certificates(QStringLiteral("abc-1"), "ca", "user", QStringLiteral("/keys/node key.pem"));
        QCOMPARE(QFile::permissions(dir.filePath(QStringLiteral("abc-1/key_pair_path"))) & 0x0077, QFileDevice::Permissions());
        QFile file(files.save_ssh_connection_file(QStringLiteral("abc-1"), QStringLiteral("h.example.com")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("#!/bin/sh\nexec ssh -o StrictHostKeyChecking=yes -i '/keys/node key.pem' 'ubuntu@h.example.com'\n"));
    }

    // A launch after the first finds the key file in the folder: it gets the same key pair name
    // and key file back without asking the cloud again, since the cloud knows the pair only
    // under the name it was created with. Another user or region gets a pair of its own.
    void key_pairs_are_reused_under_their_name_data()
    {
        QTest::addColumn<QString>("first_user");
        QTest::addColumn<QString>("second_user");
        QTest::addColumn<bool>("other_region");
        QTest::addColumn<bool>("reused");
        QTest::newRow("same user and region") << "ann" << "ann" << false << true;
        QTest::newRow("same user with separators") << "ann/../x" << "ann/../x" << false << true;
        QTest::newRow("another user") << "ann" << "bob" << false << false;
        QTest::newRow("another region") << "ann" << "ann" << true << false;
    }
    void key_pairs_are_reused_under_their_name()
    {
        QFETCH(QString, first_user);
        QFETCH(QString, second_user);
        QFETCH(bool, other_region);
        QFETCH(bool, reused);
        QTemporaryDir dir;
        auto cloud = std::make_shared<ScriptedCloudProvider>();
        CloudProvider::set_provider(cloud);
        const auto restore = qScopeGuard([] { CloudProvider::set_provider(nullptr); });
        const QString folder = dir.filePath(QStringLiteral("keys"));
        const auto auth = std::make_shared<const CloudAuth>();
        const CloudRegionDefPtr first_region = CloudRegions::default_region();
        CloudRegionDefPtr second_region = first_region;
        if (other_region)
            for (const CloudRegionDefPtr &region : CloudRegions::regions(first_region->cloud))
                if (region->name != first_region->name) {
                    second_region = region;
                    break;
                }
        QVERIFY(second_region->name != first_region->name || !other_region);

        const auto [first_name, first_path, first_created] =
            KeyPairManager(folder).get_latest_key_pair_name_and_path(first_region, auth, first_user);
        QVERIFY(first_created);
        QVERIFY(!first_name.isEmpty());
        // The pair the cloud was asked to create is the one named to the caller.
        QCOMPARE(cloud->call_names(), QStringList{QStringLiteral("create_key_pair")});
        QCOMPARE(cloud->calls().first().args.value(QStringLiteral("name")).toString(), first_name);
        QVERIFY(QFileInfo::exists(first_path));

        const auto [second_name, second_path, second_created] =
            KeyPairManager(folder).get_latest_key_pair_name_and_path(second_region, auth, second_user);
        QCOMPARE(second_created, !reused);
        QCOMPARE(second_name == first_name, reused);
        QCOMPARE(second_path == first_path, reused);
        QCOMPARE(cloud->call_names(), QStringList(reused ? 1 : 2, QStringLiteral("create_key_pair")));
        if (!reused)
            QCOMPARE(cloud->calls().last().args.value(QStringLiteral("name")).toString(), second_name);
    }

    void aws_profiles_by_name_only()
    {
        QTemporaryDir dir;
        const QString credentials = dir.filePath(QStringLiteral("credentials"));
        const QString config = dir.filePath(QStringLiteral("config"));
        QFile c(credentials);
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.write("[work]\naws_access_key_id = AKIAWORK\naws_secret_access_key = s3cr3t\n[nokeys]\nregion = x\n");
        c.close();
        QFile g(config);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write("[default]\nregion = eu-west-1\n[profile dev]\nregion = us-east-1\n[sso-session corp]\nsso_region = x\n");
        g.close();
        qputenv("AWS_SHARED_CREDENTIALS_FILE", QFile::encodeName(credentials));
        qputenv("AWS_CONFIG_FILE", QFile::encodeName(config));
        QCOMPARE(aws_profile_names(), (QStringList{"default", "dev", "nokeys", "work"}));
        CoreConf conf(dir.filePath(QStringLiteral("conf")));
        CloudConfManager manager(conf);
        const auto work = manager.from_profile(QStringLiteral("work"));
        QVERIFY(work->is_ready);
        // The profile is named, its keys are not copied.
        QCOMPARE(work->cloud_auth->profile, QStringLiteral("work"));
        QVERIFY(work->cloud_auth->secret_key.isEmpty());
        QVERIFY(!work->cloud_auth->describe().contains(QStringLiteral("s3cr3t")));
        QVERIFY(!manager.from_profile(QStringLiteral("nokeys"))->is_ready);
        QVERIFY(!manager.from_profile(QStringLiteral("absent"))->is_ready);
        qunsetenv("AWS_SHARED_CREDENTIALS_FILE");
        qunsetenv("AWS_CONFIG_FILE");
    }

    void default_config_listeners_hear_every_store()
    {
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        std::atomic<int> heard{0};
        const int id = conf.add_default_cloud_config_listener([&heard] { ++heard; });
        QThread *worker = QThread::create([&conf] { conf.add_cloud_config_as_default({{QStringLiteral("user_name"), QStringLiteral("a")}}); });
        worker->start();
        QVERIFY(worker->wait(10000));
        delete worker;
        QCOMPARE(heard.load(), 1);
        conf.remove_default_cloud_config_listener(id);
        conf.add_cloud_config_as_default({{QStringLiteral("user_name"), QStringLiteral("b")}});
        QCOMPARE(heard.load(), 1);
        QCOMPARE(conf.cloud.default_config_index, 1);
    }
};

QTEST_MAIN(TestCloudProvider)
#include "tst_cloud_provider.moc"
