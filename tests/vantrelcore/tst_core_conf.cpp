// The core configuration: typed settings stored per user, secrets only encrypted with an
// owner-only key file, the cloud user list, the node counter and the process proxy.
#include <QtTest>

#include "support/file_test_util.h"
#include "support/log_capture.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/conf/secret_box.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/log_manager.h"

#include <QNetworkProxy>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace vantrelcore;
using testsupport::LogCapture;
using testsupport::read_file;

namespace {

void fill(CoreConf &conf)
{
    conf.network.proxy_host = QStringLiteral("proxy.example.org");
    conf.network.proxy_port = QStringLiteral("3128");
    conf.network.proxy_user = QStringLiteral("pat");
    conf.network.proxy_pwd = QStringLiteral("Pr0xy-S3cret!");
    conf.network.proxy_custom_ssh = QStringLiteral("ProxyCommand nc -X connect -x proxy:3128 %h %p");
    conf.network.aws_custom_vpc = QStringLiteral("vpc-0a1b2c");
    conf.network.aws_custom_subnet = QStringLiteral("subnet-9f8e");
    conf.network.disable_ssl_check = true;
    conf.mlflow.db_conn_str = QStringLiteral("postgresql://ml:Db-Pa55word@db.local/mlflow");
    conf.mlflow.artifacts_uri = QStringLiteral("s3://bucket/artifacts");
    conf.cloud.default_config_index = 0;
    conf.cloud.default_cpu_node_disk_size = 150;
    conf.cloud.default_gpu_node_disk_size = 400;
    conf.cloud.always_wait_until_cloud_vendor_ready = true;
    conf.cloud.never_wait_until_cloud_vendor_ready = false;
    conf.development_settings.use_development_ami = true;
    conf.reading.max_columns = 2500;
    conf.cloud_latest_node_number = 7;
    conf.cloud_config_region = CloudRegions::find(CloudRegions::AWS, QStringLiteral("eu-west-1"));
    conf.cloud_config_list = {QVariantMap{{QStringLiteral("user_name"), QStringLiteral("ana")},
                                          {QStringLiteral("access_key"), QStringLiteral("AKIAEXAMPLEKEY01")},
                                          {QStringLiteral("secret_key"), QStringLiteral("wJalrXUtnFEMI/K7MDENG/SecretKey")},
                                          {QStringLiteral("mfa_device"), QStringLiteral("arn:aws:iam::1:mfa/ana")}}};
}

}  // namespace

class TestCoreConf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaults_without_file()
    {
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        conf.load();
        QCOMPARE(conf.file_path(), dir.filePath(QStringLiteral("core.conf")));
        QVERIFY(conf.network.proxy_host.isEmpty());
        QCOMPARE(conf.network.disable_ssl_check, false);
        QCOMPARE(conf.cloud.default_config_index, -1);
        QCOMPARE(conf.reading.max_columns, 100000);
        QVERIFY(conf.cloud.default_cpu_node_disk_size > 0);
        QVERIFY(conf.cloud.default_gpu_node_disk_size > 0);
        QVERIFY(conf.cloud_config_list.isEmpty());
        QVERIFY(!conf.cloud_config_region);
        QVERIFY(!conf.log_path.isEmpty());
        QVERIFY(!conf.current_username.isEmpty());
        // Reading makes nothing: no file and no key until something is saved.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("core.conf"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("core.key"))));
    }

    // The user's name is the operating system's: the first of USER, USERNAME and LOGNAME that is
    // set; a saved configuration does not change it.
    void user_name_is_the_systems()
    {
        const QByteArray user = qgetenv("USER");
        qputenv("USER", "os-user-name");
        const auto restore = qScopeGuard([user] { qputenv("USER", user); });
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        conf.load();
        QCOMPARE(conf.current_username, QStringLiteral("os-user-name"));
    }

    void round_trip()
    {
        QTemporaryDir dir;
        {
            CoreConf conf(dir.path());
            conf.load();
            fill(conf);
            conf.save();
        }
        CoreConf again(dir.path());
        again.load();
        CoreConf expected(dir.path());
        fill(expected);
        QCOMPARE(again.network.proxy_host, expected.network.proxy_host);
        QCOMPARE(again.network.proxy_port, expected.network.proxy_port);
        QCOMPARE(again.network.proxy_user, expected.network.proxy_user);
        QCOMPARE(again.network.proxy_pwd, expected.network.proxy_pwd);
        QCOMPARE(again.network.proxy_custom_ssh, expected.network.proxy_custom_ssh);
        QCOMPARE(again.network.aws_custom_vpc, expected.network.aws_custom_vpc);
        QCOMPARE(again.network.aws_custom_subnet, expected.network.aws_custom_subnet);
        QCOMPARE(again.network.disable_ssl_check, true);
        QCOMPARE(again.mlflow.db_conn_str, expected.mlflow.db_conn_str);
        QCOMPARE(again.mlflow.artifacts_uri, expected.mlflow.artifacts_uri);
        QCOMPARE(again.cloud.default_config_index, 0);
        QCOMPARE(again.cloud.default_cpu_node_disk_size, 150);
        QCOMPARE(again.cloud.default_gpu_node_disk_size, 400);
        QCOMPARE(again.cloud.always_wait_until_cloud_vendor_ready, true);
        QCOMPARE(again.cloud.never_wait_until_cloud_vendor_ready, false);
        QCOMPARE(again.development_settings.use_development_ami, true);
        QCOMPARE(again.reading.max_columns, 2500);
        QCOMPARE(again.cloud_latest_node_number, 7);
        QVERIFY(again.cloud_config_region);
        QCOMPARE(again.cloud_config_region->name, QStringLiteral("eu-west-1"));
        QCOMPARE(again.cloud_config_list, expected.cloud_config_list);
    }

    void secrets_never_in_the_clear()
    {
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        conf.load();
        fill(conf);
        conf.save();
        const QByteArray text = read_file(dir.filePath(QStringLiteral("core.conf")));
        QVERIFY(text.contains("proxy.example.org"));  // what is not secret stays readable
        for (const QByteArray &secret : {QByteArray("Pr0xy-S3cret"), QByteArray("Db-Pa55word"), QByteArray("SecretKey")})
            QVERIFY2(!text.contains(secret), secret.constData());
        QCOMPARE(text.count(SecretBox::PREFIX.toLatin1()), 3);

        // The key lives in its own file that only the owner may read or write.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(dir.filePath(QStringLiteral("core.key"))).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QCOMPARE(st.st_size, 32);
        QVERIFY(!read_file(dir.filePath(QStringLiteral("core.key"))).isEmpty());
    }

    void another_key_cannot_read_the_secrets()
    {
        QTemporaryDir dir;
        {
            CoreConf conf(dir.path());
            conf.load();
            fill(conf);
            conf.save();
        }
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("core.key"))));
        LogCapture log(LogLevel::WARNING);
        CoreConf again(dir.path());
        again.load();
        QVERIFY(again.network.proxy_pwd.isEmpty());
        QVERIFY(again.mlflow.db_conn_str.isEmpty());
        QVERIFY(again.cloud_config_list.at(0).value(QStringLiteral("secret_key")).toString().isEmpty());
        QCOMPARE(again.network.proxy_host, QStringLiteral("proxy.example.org"));
        QCOMPARE(log.lines.size(), 3);
        for (const QString &w : log.lines)
            QVERIFY2(!w.contains(QStringLiteral("Secret")) && !w.contains(QStringLiteral("Pa55")), qPrintable(w));
    }

    // Secrets that could not be read are never written over: restoring the key brings them back.
    void unreadable_secrets_survive_a_save_data()
    {
        QTest::addColumn<QByteArray>("key_now");  // "missing" or the damaged key file's bytes
        QTest::newRow("key file missing") << QByteArray("missing");
        QTest::newRow("key file truncated") << QByteArray("short");
        QTest::newRow("another key") << QByteArray(32, 'k');
    }
    void unreadable_secrets_survive_a_save()
    {
        QFETCH(QByteArray, key_now);
        QTemporaryDir dir;
        const QString key_path = dir.filePath(QStringLiteral("core.key"));
        {
            CoreConf conf(dir.path());
            conf.load();
            fill(conf);
            conf.save();
        }
        const QByteArray key = read_file(key_path);
        QVERIFY(QFile::remove(key_path));
        if (key_now != "missing")
            testsupport::write_file(key_path, key_now);
        {
            LogCapture log(LogLevel::WARNING);
            CoreConf damaged(dir.path());
            damaged.load();
            QVERIFY(damaged.network.proxy_pwd.isEmpty());
            QCOMPARE(damaged.unreadable_secrets(), (QStringList{QStringLiteral("network: proxy_pwd"), QStringLiteral("mlflow: db_conn_str"),
                                                                QStringLiteral("cloud_config_0: secret_key")}));
            damaged.network.proxy_port = QStringLiteral("8080");
            damaged.save();
            QVERIFY(!log.lines.isEmpty());
        }
        QFile::remove(key_path);
        testsupport::write_file(key_path, key);
        CoreConf restored(dir.path());
        restored.load();
        QVERIFY(restored.unreadable_secrets().isEmpty());
        QCOMPARE(restored.network.proxy_port, QStringLiteral("8080"));
        QCOMPARE(restored.network.proxy_pwd, QStringLiteral("Pr0xy-S3cret!"));
        QCOMPARE(restored.mlflow.db_conn_str, QStringLiteral("postgresql://ml:Db-Pa55word@db.local/mlflow"));
        QCOMPARE(restored.cloud_config_list.at(0).value(QStringLiteral("secret_key")).toString(),
                 QStringLiteral("wJalrXUtnFEMI/K7MDENG/SecretKey"));
    }

    void changed_cipher_text_is_refused()
    {
        QTemporaryDir dir;
        SecretBox box(dir.filePath(QStringLiteral("k.key")));
        const QString stored = box.encrypt(QStringLiteral("hunter2"));
        QCOMPARE(box.decrypt(stored), QStringLiteral("hunter2"));
        QVERIFY(box.encrypt(QStringLiteral("hunter2")) != stored);  // a fresh nonce each time
        QCOMPARE(box.encrypt(QString()), QString());
        QByteArray raw = QByteArray::fromBase64(stored.mid(SecretBox::PREFIX.size()).toLatin1());
        raw[raw.size() / 2] = static_cast<char>(raw.at(raw.size() / 2) ^ 0x01);
        const QString changed = SecretBox::PREFIX + QString::fromLatin1(raw.toBase64());
        QVERIFY_THROWS_EXCEPTION(ConfError, box.decrypt(changed));
        QVERIFY_THROWS_EXCEPTION(ConfError, box.decrypt(QStringLiteral("hunter2")));
    }

    void hand_typed_secret_is_encrypted_at_next_save()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("core.conf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[network]\nproxy_host = p.local\nproxy_pwd = typed-by-hand\n\n[cloud]\ndefault_cpu_node_disk_size = many\n");
        f.close();
        LogCapture log(LogLevel::WARNING);
        CoreConf conf(dir.path());
        conf.load();
        QCOMPARE(conf.network.proxy_pwd, QStringLiteral("typed-by-hand"));
        QCOMPARE(conf.cloud.default_cpu_node_disk_size, CoreConf::Cloud().default_cpu_node_disk_size);
        QCOMPARE(log.lines.size(), 1);
        conf.save();
        QVERIFY(!read_file(dir.filePath(QStringLiteral("core.conf"))).contains("typed-by-hand"));
    }

    void cloud_config_added_as_default_and_counter()
    {
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        conf.load();
        QCOMPARE(conf.add_cloud_config_as_default({{QStringLiteral("user_name"), QStringLiteral("a")}}), 0);
        QCOMPARE(conf.add_cloud_config_as_default({{QStringLiteral("user_name"), QStringLiteral("b")}}), 1);
        conf.increment_cloud_latest_node_number();
        conf.increment_cloud_latest_node_number();
        CoreConf again(dir.path());
        again.load();
        QCOMPARE(again.cloud_config_list.size(), 2);
        QCOMPARE(again.cloud_config_list.at(1).value(QStringLiteral("user_name")).toString(), QStringLiteral("b"));
        QCOMPARE(again.cloud.default_config_index, 1);
        QCOMPARE(again.cloud_latest_node_number, 2);
        // A shorter list leaves no stale entries behind.
        again.cloud_config_list.removeLast();
        again.save();
        CoreConf third(dir.path());
        third.load();
        QCOMPARE(third.cloud_config_list.size(), 1);
    }

    void key_pairs_dir_under_config_dir()
    {
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        const QString kp = conf.get_key_pairs_dir();
        QVERIFY(kp.startsWith(dir.path()));
        QVERIFY(QFileInfo(kp).isDir());
    }

    void switch_debug_mode()
    {
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        QStringList seen;
        {
            LogCapture log(seen, LogLevel::DEBUG_LEVEL);
            conf.set_switch_debug_mode(false);
            QCOMPARE(conf.switch_debug_mode(), QStringLiteral("INFO"));
            log_manager_glbl.get_logger().debug(QStringLiteral("hidden"));
            conf.set_switch_debug_mode(true);
            QCOMPARE(conf.switch_debug_mode(), QStringLiteral("DEBUG"));
            log_manager_glbl.get_logger().debug(QStringLiteral("shown"));
        }
        QCOMPARE(seen, QStringList{QStringLiteral("shown")});
    }

    void apply_proxy_settings_sets_the_application_proxy()
    {
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        conf.network.proxy_host = QStringLiteral(" proxy.example.org ");
        conf.network.proxy_port = QStringLiteral("8080");
        conf.network.proxy_user = QStringLiteral("pat");
        conf.network.proxy_pwd = QStringLiteral("pw");
        conf.apply_proxy_settings();
        const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
        QCOMPARE(proxy.type(), QNetworkProxy::HttpProxy);
        QCOMPARE(proxy.hostName(), QStringLiteral("proxy.example.org"));
        QCOMPARE(proxy.port(), quint16(8080));
        QCOMPARE(proxy.user(), QStringLiteral("pat"));
        QCOMPARE(proxy.password(), QStringLiteral("pw"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("core.conf"))));

        // Empty settings remove the proxy again.
        conf.network.proxy_host.clear();
        conf.apply_proxy_settings(true);
        QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("core.conf"))));
    }

    void apply_proxy_settings_refuses_bad_ports_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("empty") << QString();
        QTest::newRow("text") << QStringLiteral("eighty");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("too big") << QStringLiteral("65536");
    }
    void apply_proxy_settings_refuses_bad_ports()
    {
        QFETCH(QString, port);
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        conf.network.proxy_host = QStringLiteral("proxy.local");
        conf.network.proxy_port = port;
        QVERIFY_THROWS_EXCEPTION(VTLError, conf.apply_proxy_settings());
        QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    }
};

QTEST_GUILESS_MAIN(TestCoreConf)
#include "tst_core_conf.moc"
