// The Cloud Nodes tab over the scripted cloud with a test clock: opening, the launch road up to
// "Your cloud node is ready: ", a node that never gets ready, the node commands against node
// states and answers, the refresh window, capacity warnings, replication, logs, the terminal
// command lines and the service page events.
#include "cloud_tab_fixture.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"
#include "tab/tab_action.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"

using namespace nodepane_test;
using vantrel::CloudTab;
using vantrel::LaunchChoice;

class TestCloudTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void open_lists_regions_and_refreshes_once()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("alpha")));
        f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        f.open_tab();
        f.wait_idle();
        QComboBox *combo = f.tab->cloud_region_combo;
        QCOMPARE(combo->objectName(), QStringLiteral("aws_region_combobox"));
        QCOMPARE(combo->itemText(0), QStringLiteral("Please select"));
        QCOMPARE(combo->currentText(), f.region->display_name + QStringLiteral("  [") + f.region->name + QStringLiteral("] "));
        QCOMPARE(f.row_names(), QStringList{QStringLiteral("alpha")});
        // The region change and open asked together: one refresh job, one template fetch.
        QStringList calls = f.cloud->call_names();
        calls.sort();
        QCOMPARE(calls, (QStringList{QStringLiteral("list_instance_templates"), QStringLiteral("list_nodes")}));
        // A second fill keeps one "Please select" and the region.
        const int count = combo->count();
        f.tab->_on_cloud_configuration_ready();
        f.wait_idle();
        QCOMPARE(combo->count(), count);
        QCOMPARE(combo->currentIndex() > 0, true);
        // The header menu: Reload, then Launch New.
        const auto [names, actions] = f.tab->get_tab_name_right_click_actions();
        QVERIFY(!names);
        QCOMPARE(actions->size(), 2);
        QCOMPARE(actions->at(0)->text(), QStringLiteral("Reload"));
        QCOMPARE(actions->at(1)->text(), QStringLiteral("Launch New"));
    }

    void open_without_cloud_user_starts_nothing()
    {
        CloudTabFixture f(false);
        f.open_tab();
        f.wait_idle();
        QCOMPARE(f.tab->cloud_region_combo->currentIndex(), 0);
        QVERIFY(!f.tab->selected_cloud_region_def());
        QVERIFY(f.cloud->calls().isEmpty());
        f.trigger(QStringLiteral("launch"));
        QCOMPARE(f.boxes.titles, QStringList{QStringLiteral("Cloud required")});
    }

    void launch_without_templates_names_the_cause()
    {
        // A cloud user without keys: the template fetch can never succeed.
        CloudTabFixture f;
        QVariantMap user = QVariant(vantrelcore::core_conf_glbl.cloud_config_list.first()).toMap();
        user.remove(QStringLiteral("access_key"));
        user.remove(QStringLiteral("secret_key"));
        vantrelcore::core_conf_glbl.cloud_config_list = {user};
        f.open_tab();
        f.wait_idle();
        const qsizetype before = f.boxes.texts.size();
        f.trigger(QStringLiteral("launch"));
        QCOMPARE(f.boxes.texts.size(), before + 1);
        QVERIFY(f.boxes.texts.last().contains(QStringLiteral("Are you connected to the internet? \n\nUnable to receive cloud node instance information.")));
        QVERIFY2(f.boxes.details.last().contains(QStringLiteral("holds no usable credentials")), qPrintable(f.boxes.details.last()));
        f.wait_idle();
    }

    void launch_road_data()
    {
        QTest::addColumn<int>("gpu_cores");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("vendor_wait");
        QTest::newRow("cpu") << 0 << QString() << false;
        QTest::newRow("gpu") << 1 << QString() << true;
        QTest::newRow("cpu, always wait") << 0 << QStringLiteral("always") << true;
        QTest::newRow("gpu, never wait") << 1 << QStringLiteral("never") << false;
        QTest::newRow("both set: always wins") << 0 << QStringLiteral("both") << true;
    }
    void launch_road()
    {
        QFETCH(int, gpu_cores);
        QFETCH(QString, setting);
        QFETCH(bool, vendor_wait);
        CloudTabFixture f;
        auto &conf = vantrelcore::core_conf_glbl;
        conf.cloud.always_wait_until_cloud_vendor_ready = setting == QStringLiteral("always") || setting == QStringLiteral("both");
        conf.cloud.never_wait_until_cloud_vendor_ready = setting == QStringLiteral("never") || setting == QStringLiteral("both");
        const vantrelcore::InstanceTemplate base{QStringLiteral("ami-1"), QStringLiteral("base"), gpu_cores > 0};
        f.cloud->set_templates({base});
        QList<vantrelcore::InstanceTemplate> offered;
        CloudTab::set_launch_dialog_runner([&](CloudTab &, const vantrelcore::CloudRegionDefPtr &, const QList<vantrelcore::InstanceTemplate> &t) {
            offered = t;
            LaunchChoice choice;
            choice.instance_type_def.instance_type = gpu_cores ? QStringLiteral("g4dn.xlarge") : QStringLiteral("m5.large");
            choice.instance_type_def.gpu_cores = gpu_cores;
            choice.disk_size = 100;
            choice.node_name = QStringLiteral("Node 1");
            choice.instance_template = base;
            return std::optional<LaunchChoice>(choice);
        });
        f.open_tab();
        f.wait_idle();
        f.cloud->clear_calls();
        f.trigger(QStringLiteral("launch"));
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.texts.contains(QStringLiteral("Your cloud node is ready: Node 1")), 10000);
        // The launch's refresh window closes once the clock has passed it.
        QVERIFY(f.tab->refresh_nodes_thread);
        f.now = f.now.addSecs(31);
        f.wait_idle();
        QCOMPARE(offered.size(), 1);
        const auto calls = f.cloud->calls();
        const auto launch = std::find_if(calls.cbegin(), calls.cend(), [](const auto &c) { return c.name == QStringLiteral("launch_node"); });
        QVERIFY(launch != calls.cend());
        QCOMPARE(launch->args.value(QStringLiteral("wait_until_cloud_provider_ready")).toBool(), vendor_wait);
        QCOMPARE(launch->args.value(QStringLiteral("settings")).toStringList(),
                 (QStringList{QStringLiteral("app_ca.crt"), QStringLiteral("srv.crt"), QStringLiteral("srv.key"), QStringLiteral("user_node.conf")}));
        const auto wait = std::find_if(calls.cbegin(), calls.cend(),
                                       [](const auto &c) { return c.name == QStringLiteral("wait_until_node_to_be_ready"); });
        QVERIFY(wait != calls.cend());
        QCOMPARE(wait->args.value(QStringLiteral("wait_until_cloud_provider_ready")).toBool(), vendor_wait);
        QVERIFY(f.boxes.texts.contains(QStringLiteral("Your cloud node is ready: Node 1")));
        QCOMPARE(conf.cloud_latest_node_number, 1);
        // The configuration names no instance profile: the preferences were asked to refresh.
        QCOMPARE(f.state->userprefs_center.refresh_count(), 1);
        QCOMPARE(f.row_names(), QStringList{QStringLiteral("Node 1")});
        QVERIFY(f.tab->api_manager->cloud_manager->find_node_by_instance_id(wait->instance_id)->ready);
    }

    void node_never_ready()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("slow")));
        f.cloud->set_never_ready(QStringLiteral("i-1"));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("slow"));
        f.trigger(QStringLiteral("reboot"));
        f.wait_idle();
        QVERIFY(f.boxes.texts.join(QLatin1Char('|')).contains(QStringLiteral("Cloud node did not get ready, please try again later: slow")));
        QVERIFY(!f.boxes.texts.join(QString()).contains(QStringLiteral("Your cloud node is ready")));
    }

    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("answer_yes");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("tunnel_closed");
        QTest::addColumn<bool>("refresh_window");
        const int running = int(NodeState::RUNNING);
        const int stopped = int(NodeState::STOPPED);
        const int terminated = int(NodeState::TERMINATED);
        QTest::newRow("start stopped") << "start" << stopped << true << QStringList{"start_node i-1", "list_nodes", "wait_until_node_to_be_ready i-1", "list_nodes"}
                                       << "Your cloud node is ready: n1" << false << false;
        QTest::newRow("reboot running") << "reboot" << running << true << QStringList{"start_node i-1", "list_nodes", "wait_until_node_to_be_ready i-1", "list_nodes"}
                                        << "Your cloud node is ready: n1" << false << false;
        QTest::newRow("reset running") << "reset" << running << true << QStringList{"restart_node_svc i-1", "wait_until_node_to_be_ready i-1", "list_nodes"}
                                       << "Your cloud node is ready: n1" << false << false;
        QTest::newRow("reset stopped") << "reset" << stopped << true << QStringList{}
                                       << "Cloud node is not in ready state. Please wait until it is ready or reboot instead" << false << false;
        QTest::newRow("stop running") << "stop" << running << true << QStringList{"stop_node i-1", "list_nodes", "list_nodes"} << QString() << true << true;
        QTest::newRow("terminate, answered no") << "terminate" << running << false << QStringList{} << QString() << false << false;
        QTest::newRow("terminate running") << "terminate" << running << true << QStringList{"terminate_node i-1", "list_nodes", "list_nodes"}
                                           << QString() << true << true;
        QTest::newRow("terminate terminated") << "terminate" << terminated << true << QStringList{} << "Cloud node is already terminated." << false << false;
    }
    void commands()
    {
        QFETCH(QString, command);
        QFETCH(int, state);
        QFETCH(bool, answer_yes);
        QFETCH(QStringList, calls);
        QFETCH(QString, box);
        QFETCH(bool, tunnel_closed);
        QFETCH(bool, refresh_window);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1"), NodeState(state)));
        bool closed = false;
        f.state->tcp_tunnel_manager->add_tcp_tunnel({.node_uuid = QStringLiteral("i-1"), .remote_port = 8888, .local_port = 40001,
                                                     .close = [&closed] { closed = true; }});
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        f.cloud->clear_calls();
        f.boxes.answer = answer_yes ? QMessageBox::Yes : QMessageBox::No;
        f.trigger(command);
        if (refresh_window) {
            QTRY_VERIFY(f.tab->refresh_nodes_thread);
            QVERIFY(f.tab->refresh_nodes_thread->auto_refresh_until);
            QCOMPARE(*f.tab->refresh_nodes_thread->auto_refresh_until, f.now.addSecs(90));
            // The window closes once the clock has passed it.
            QTest::qWait(0);
            f.now = f.now.addSecs(91);
        }
        f.wait_idle();
        QStringList seen = f.cloud->call_names(true);
        // Passes of the refresh window may repeat the listing: count it once.
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
        QCOMPARE(seen, calls);
        if (!box.isEmpty())
            QVERIFY2(f.boxes.texts.contains(box), qPrintable(f.boxes.texts.join(QLatin1Char('|'))));
        QCOMPARE(closed, tunnel_closed);
    }

    void failed_start_refreshes_the_list()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1"), NodeState::STOPPED));
        f.cloud->fail(QStringLiteral("start_node"), QStringLiteral("insufficient capacity"));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        f.cloud->clear_calls();
        f.trigger(QStringLiteral("start"));
        QTRY_COMPARE(f.cloud->call_names(true), (QStringList{QStringLiteral("start_node i-1"), QStringLiteral("list_nodes")}));
        f.wait_idle();
        QVERIFY(f.boxes.texts.join(QLatin1Char('|')).contains(QStringLiteral("Could not start node")));
    }

    void dev_instance_file_emptied_only_when_regular()
    {
        CloudTabFixture f;
        const QString path = CloudTab::dev_instance_file_path(QDir::homePath());
        CloudTab::_clean_dev_instance_info();
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        const QString target = f.home.filePath(QStringLiteral("elsewhere.txt"));
        QFile t(target);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("keep me");
        t.close();
        QVERIFY(QFile::link(target, path));
        CloudTab::_clean_dev_instance_info();
        QCOMPARE(QFileInfo(target).size(), qint64(7));
        QVERIFY(QFile::remove(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("i-0123 dev node");
        file.close();
        CloudTab::_clean_dev_instance_info();
        QCOMPARE(QFileInfo(path).size(), qint64(0));
    }

    void refresh_deadline_moves_on_running_job()
    {
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        // A pass that does not end until the test lets it.
        QSemaphore hold;
        vantrel::RefreshNodesThread::sleeper = [&hold](QThread &, int) { hold.acquire(); };
        f.tab->_refresh_nodes_async(90, 3);
        vantrel::RefreshNodesThread *job = f.tab->refresh_nodes_thread;
        QVERIFY(job);
        QCOMPARE(*job->auto_refresh_until, f.now.addSecs(90));
        f.tab->_refresh_nodes_async();
        QCOMPARE(*job->auto_refresh_until, f.now.addSecs(90));
        f.tab->_refresh_nodes_async(30, 8);
        QCOMPARE(f.tab->refresh_nodes_thread.data(), job);
        QCOMPARE(*job->auto_refresh_until, f.now.addSecs(30));
        QCOMPARE(job->initial_sleep, std::optional<int>(3));
        f.now = f.now.addSecs(31);
        hold.release();
        f.wait_idle();
    }

    void capacity_warnings()
    {
        CloudTabFixture f;
        CloudNode low = f.node(QStringLiteral("i-1"), QStringLiteral("low"));
        low.disk_free_percentage = 10.0;
        low.free_mem_percentage = 5.5;
        CloudNode off = f.node(QStringLiteral("i-2"), QStringLiteral("off"), NodeState::STOPPED);
        off.disk_free_percentage = 1.0;
        CloudNode fine = f.node(QStringLiteral("i-3"), QStringLiteral("fine"));
        fine.disk_free_percentage = 10.5;
        f.cloud->add_node(low);
        f.cloud->add_node(off);
        f.cloud->add_node(fine);
        f.open_tab();
        f.wait_idle();
        QCOMPARE(f.boxes.texts, (QStringList{QStringLiteral("Your cloud node : low is running low on disk space. \nPlease free up some space to work with node as expected."),
                                             QStringLiteral("Your cloud node : low is running low on memory (% 5.5) \nPlease consider launching a new cloud node with more memory capacity")}));
    }

    // Terminate warns of lost data on a cloud node, and says the local test node's folder stays.
    void terminate_warning_data()
    {
        QTest::addColumn<QString>("instance_id");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("never_says");
        QTest::newRow("cloud node") << "i-1" << "[ You will lose the data stored on this cloud node ]" << "are kept";
        QTest::newRow("local test node") << vantrelcore::LocalTestCloudNode::INSTANCE_ID
                                         << "its folder and the files in it are kept" << "You will lose the data";
    }
    void terminate_warning()
    {
        QFETCH(QString, instance_id);
        QFETCH(QString, says);
        QFETCH(QString, never_says);
        CloudTabFixture f;
        f.cloud->add_node(f.node(instance_id, QStringLiteral("n1")));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        f.cloud->clear_calls();
        f.boxes.answer = QMessageBox::No;
        f.trigger(QStringLiteral("terminate"));
        QCOMPARE(f.boxes.titles, QStringList{QStringLiteral("Terminating cloud node")});
        QVERIFY2(f.boxes.texts.first().contains(says), qPrintable(f.boxes.texts.first()));
        QVERIFY(!f.boxes.texts.first().contains(never_says));
        QVERIFY(f.cloud->calls().isEmpty());
    }

    void replication_data()
    {
        QTest::addColumn<bool>("has_result");
        QTest::addColumn<QString>("box");
        QTest::newRow("done") << true << QStringLiteral("Replicating finished successfully");
        QTest::newRow("no result") << false << QStringLiteral("Replication unsuccessful.");
    }
    void replication()
    {
        QFETCH(bool, has_result);
        QFETCH(QString, box);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("source")));
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("a (b)")));
        f.cloud->add_node(f.node(QStringLiteral("i-3"), QStringLiteral("a (b) (c)")));
        f.cloud->set_replicate_result(has_result ? std::optional<OPResult>(OPResult::ok()) : std::nullopt);
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("source"));
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringLiteral("a (b) (c) (i-3)")});
        f.cloud->clear_calls();
        f.trigger(QStringLiteral("replicate"));
        f.wait_idle();
        QCOMPARE(vantrel::Prompt::requests().last().items,
                 (QStringList{QStringLiteral("a (b) (i-2)"), QStringLiteral("a (b) (c) (i-3)")}));
        QCOMPARE(f.cloud->calls().size(), 1);
        QCOMPARE(f.cloud->calls().first().args.value(QStringLiteral("target")).toString(), QStringLiteral("i-3"));
        QCOMPARE(f.boxes.texts.size(), 1);
        QVERIFY(f.boxes.texts.first().endsWith(box));
    }

    void logs_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("typed_path");
        QTest::newRow("saved with .log forced") << true << QStringLiteral("node-log.txt");
        QTest::newRow("failed: no save") << false << QString();
    }
    void logs()
    {
        QFETCH(bool, success);
        QFETCH(QString, typed_path);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.cloud->set_logs(QStringLiteral("core\\nline"), QStringLiteral("audit"),
                          success ? OPResult::ok() : OPResult::fail(QStringLiteral("node unreachable"), QStringLiteral("timeout")));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        const QString path = f.home.filePath(typed_path);
        if (success)
            vantrel::Prompt::queue_answer({.accepted = true, .value = path});
        QString shown;
        // The log window, answered with Save as soon as it shows.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            if (auto *text = dialog->findChild<QPlainTextEdit *>())
                shown = text->toPlainText();
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
        });
        poll.start();
        f.trigger(QStringLiteral("node_log"));
        // A second request while the first runs is refused.
        if (f.tab->node_logs_thread) {
            f.trigger(QStringLiteral("node_log"));
            QVERIFY(f.boxes.texts.contains(QStringLiteral("A system error occurred:\n\nView log is busy.\nAlready working on reading node logs..")) ||
                    f.boxes.texts.join(QString()).contains(QStringLiteral("View log is busy.")));
        }
        QTRY_VERIFY(!f.tab->node_logs_thread);
        if (!success) {
            QVERIFY(f.boxes.texts.join(QString()).contains(QStringLiteral("node unreachable")));
            QVERIFY(shown.isEmpty());
            QVERIFY(vantrel::Prompt::requests().isEmpty());
            return;
        }
        QCOMPARE(shown, QStringLiteral("Audit Log:\naudit\nCore Log:\ncore\nline"));
        QVERIFY(QFile::exists(path + QStringLiteral(".log")));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(f.opened.size(), 1);
        QVERIFY(f.opened.first().toLocalFile().endsWith(QStringLiteral(".log")));
    }

    void terminal_commands_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QStringList>("command");
        QTest::newRow("linux") << "linux" << QStringList{"gnome-terminal", "--", "/p/it's here.sh"};
        QTest::newRow("mac") << "mac" << QStringList{"open", "-a", "Terminal", "/p/it's here.sh"};
        QTest::newRow("windows") << "windows" << QStringList{"cmd", "/c", "start", "cmd", "/k", "/p/it's here.sh"};
    }
    void terminal_commands()
    {
        QFETCH(QString, os);
        QFETCH(QStringList, command);
        const auto [program, arguments] = CloudTab::terminal_command(os, QStringLiteral("/p/it's here.sh"));
        QCOMPARE(QStringList{program} + arguments, command);
    }
    void terminal_unknown_os_and_ssh()
    {
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, CloudTab::terminal_command(QStringLiteral("beos"), QStringLiteral("/p")));
        CloudTabFixture f;
        CloudNode n = f.node(QStringLiteral("i-1"), QStringLiteral("n1"));
        n.dns_address = QStringLiteral("ec2-1-2-3-4.compute.example.com");
        f.cloud->add_node(n);
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        f.trigger(QStringLiteral("ssh"));
        QCOMPARE(f.started.size(), 1);
        const QString file = f.started.first().last();
        QVERIFY(QFileInfo(file).isExecutable());
        QFile script(file);
        QVERIFY(script.open(QIODevice::ReadOnly));
        QVERIFY(script.readAll().contains("ssh -o StrictHostKeyChecking=yes 'ubuntu@ec2-1-2-3-4.compute.example.com'"));
    }

    void service_pages()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("n2"), NodeState::STOPPED));
        QStringList events;
        f.signals->connect_to_on_open_ext_svc_web_page(
            f.window.get(), [&events](const QString &svc, const QString &url, const vantrel::CloudNodePtr &node, const QString &tab_name,
                                      const QString &tip) { events << QStringList{svc, url, node->name, tab_name, tip}.join(QLatin1Char('|')); });
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        f.trigger(QStringLiteral("notebook"));
        f.trigger(QStringLiteral("mlflow"));
        f.trigger(QStringLiteral("airflow"));
        QTest::qWait(0);
        QCOMPARE(events, (QStringList{"jupyter_lab|http://127.0.0.1:{port}/lab|n1|n1 notebook|jupyter notebook on n1",
                                      "mlflow|http://127.0.0.1:{port}|n1|n1 MLflow|MLflow UI on n1",
                                      "airflow|http://127.0.0.1:{port}|n1|n1 Airflow|Airflow UI on n1"}));
        f.select(QStringLiteral("n2"));
        f.trigger(QStringLiteral("notebook"));
        QTest::qWait(0);
        QCOMPARE(events.size(), 3);
        QCOMPARE(f.boxes.texts.last(), QStringLiteral("Please select a cloud node which is ready to use Jupyter Notebook"));
    }
};

QTEST_MAIN(TestCloudTab)
#include "tst_cloud_tab.moc"
