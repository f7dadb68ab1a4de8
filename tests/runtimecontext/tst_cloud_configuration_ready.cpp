// A default cloud configuration stored by a job on its own thread is announced once, on the
// GUI thread, through the application state's hook.
#include <QtTest>

#include <QTemporaryDir>

#include "runtimecontext/app_state.h"
#include "vantrelcore/conf/core_conf.h"

class TestCloudConfigurationReady : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void announced_on_the_gui_thread()
    {
        QTemporaryDir dir;
        qputenv("VANTREL_CONFIG_DIR", QFile::encodeName(dir.path()));
        QList<QThread *> seen_on;
        runtimecontext::AppState::set_hooks({.cloud_configuration_ready = [&seen_on](runtimecontext::AppState &) {
            seen_on << QThread::currentThread();
        }});
        {
            runtimecontext::AppState state;
            QThread *job = QThread::create([] {
                vantrelcore::core_conf_glbl.add_cloud_config_as_default({{QStringLiteral("user_name"), QStringLiteral("ann")}});
            });
            job->start();
            QVERIFY(job->wait(10000));
            delete job;
            QTRY_COMPARE(seen_on.size(), 1);
            QCOMPARE(seen_on.first(), QThread::currentThread());
        }
        // Once the state is gone nothing is announced.
        vantrelcore::core_conf_glbl.add_cloud_config_as_default({{QStringLiteral("user_name"), QStringLiteral("bo")}});
        QTest::qWait(20);
        QCOMPARE(seen_on.size(), 1);
        runtimecontext::AppState::set_hooks({});
        vantrelcore::core_conf_glbl.cloud_config_list.clear();
        vantrelcore::core_conf_glbl.cloud.default_config_index = -1;
    }
};

QTEST_MAIN(TestCloudConfigurationReady)
#include "tst_cloud_configuration_ready.moc"
