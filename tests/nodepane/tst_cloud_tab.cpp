// The Cloud Nodes tab over the scripted cloud with a test clock: opening, the launch road up to
// "Your cloud node is ready: ", a node that never gets ready, the node commands against node
// states and answers, the refresh window, capacity warnings, replication, logs, the terminal
// command lines and the service page events.
#include "cloud_tab_fixture.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHeaderView>
#include <QSslCertificate>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>

#include "commonwidgets/widget_animator.h"
#include "support/recording_animator.h"
#include "eventhub/signal_registry.h"
#include "hierarchy_models/vtl_cloud_node_tree_model.h"
#include "nodecommon/cloud_launch_dialog.h"
#include "glyphstore/icon_manager.h"
#include "support/local_cloud_rows.h"
#include "support/log_capture.h"
#include "runtimecontext/app_state.h"
#include "tab/tab_action.h"
#include "vantrelcore/cloud/instance_files_manager.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/node_def.h"

using namespace nodepane_test;
using vantrel::CloudTab;
using vantrel::LaunchChoice;

namespace {

using testsupport::RecordingAnimator;

// A tab with a second command named "launch".
class TwoLaunches : public CloudTab {
public:
    using CloudTab::CloudTab;

protected:
    void _create_actions() override
    {
        CloudTab::_create_actions();
        create_action(QStringLiteral("launch"), {.text = QStringLiteral("Launch Again"), .on_action = [] {}});
    }
};

// A tab whose region lookup, once armed, first lets the default cloud configuration go: the
// configuration is there for the launch's cloud check and gone when the launch reads it again.
class ConfigurationGoesTab : public CloudTab {
public:
    using CloudTab::CloudTab;
    mutable bool forget_configuration = false;
    vantrelcore::CloudRegionDefPtr selected_cloud_region_def() const override
    {
        if (forget_configuration) {
            forget_configuration = false;
            vantrelcore::core_conf_glbl.cloud.default_config_index = -1;
        }
        return CloudTab::selected_cloud_region_def();
    }
};

// A cloud whose log reading waits until the test lets it go and then notes the name of the
// node it was asked about; while `renamed` is set, its node listing names every node anew.
class HeldLogsCloud : public vantrelcore::ScriptedCloudProvider {
public:
    using ScriptedCloudProvider::ScriptedCloudProvider;
    std::atomic<bool> renamed{false};
    QSemaphore entered;
    QSemaphore release;
    QString asked_name;
    QList<std::shared_ptr<CloudNode>> list_nodes(const vantrelcore::CloudRegionDefPtr &region, const vantrelcore::CloudAuth &auth,
                                                 const QString &username) override
    {
        auto nodes = ScriptedCloudProvider::list_nodes(region, auth, username);
        if (renamed)
            for (const auto &node : nodes)
                node->name += QStringLiteral(" renamed");
        return nodes;
    }
    std::tuple<QString, QString, OPResult> view_logs(const CloudNode &node, int worker_id) override
    {
        entered.release();
        release.acquire();
        asked_name = node.name;
        return ScriptedCloudProvider::view_logs(node, worker_id);
    }
};

// A cloud whose node listing waits, while `hold` is set, until the test lets it go.
class HoldingCloud : public vantrelcore::ScriptedCloudProvider {
public:
    using ScriptedCloudProvider::ScriptedCloudProvider;
    std::atomic<bool> hold{false};
    QSemaphore entered;
    QSemaphore release;
    QList<std::shared_ptr<CloudNode>> list_nodes(const vantrelcore::CloudRegionDefPtr &region, const vantrelcore::CloudAuth &auth,
                                                 const QString &username) override
    {
        if (hold) {
            entered.release();
            release.acquire();
        }
        return ScriptedCloudProvider::list_nodes(region, auth, username);
    }
};

// A cloud whose template listing of the region named `held_region` waits until the test lets
// it go; every other region is answered at once.
class HeldTemplatesCloud : public vantrelcore::ScriptedCloudProvider {
public:
    using ScriptedCloudProvider::ScriptedCloudProvider;
    QString held_region;
    QSemaphore entered;
    QSemaphore release;
    QList<vantrelcore::InstanceTemplate> list_instance_templates(const vantrelcore::CloudRegionDefPtr &region,
                                                                 const vantrelcore::CloudAuth &auth, bool is_public) override
    {
        if (region && region->name == held_region) {
            entered.release();
            release.acquire();
        }
        return ScriptedCloudProvider::list_instance_templates(region, auth, is_public);
    }
};

// The held cloud of the template-fetch tests: one template everywhere, and the fetch of the
// second AWS region held until the test lets it go.
std::shared_ptr<HeldTemplatesCloud> hold_second_region_fetch(CloudTabFixture &f)
{
    auto held = f.use_cloud<HeldTemplatesCloud>();
    held->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
    held->held_region = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(1)->name;
    return held;
}

// A cloud whose node listing and log reading, while `hold` is set, go on until their job is
// asked to stop.
class UntilStoppedCloud : public vantrelcore::ScriptedCloudProvider {
public:
    using ScriptedCloudProvider::ScriptedCloudProvider;
    std::atomic<bool> hold{false};
    // Lets the held calls go, asked to stop or not (a test that failed).
    std::atomic<bool> give_up{false};
    QSemaphore entered;
    std::atomic<int> stopped{0};
    QList<std::shared_ptr<CloudNode>> list_nodes(const vantrelcore::CloudRegionDefPtr &region, const vantrelcore::CloudAuth &auth,
                                                 const QString &username) override
    {
        wait_for_stop();
        return ScriptedCloudProvider::list_nodes(region, auth, username);
    }
    std::tuple<QString, QString, OPResult> view_logs(const CloudNode &node, int worker_id) override
    {
        wait_for_stop();
        return ScriptedCloudProvider::view_logs(node, worker_id);
    }

private:
    void wait_for_stop()
    {
        if (!hold)
            return;
        entered.release();
        while (!QThread::currentThread()->isInterruptionRequested() && !give_up)
            QThread::msleep(1);
        if (QThread::currentThread()->isInterruptionRequested())
            ++stopped;
    }
};

// A cloud whose replications each wait until the test lets them go; the copy to "i-3" fails.
class HoldingReplicationCloud : public vantrelcore::ScriptedCloudProvider {
public:
    using ScriptedCloudProvider::ScriptedCloudProvider;
    QSemaphore entered;
    QSemaphore release;
    std::optional<OPResult> replicate_node(const CloudNode &source_node, const CloudNode &target_node) override
    {
        ScriptedCloudProvider::replicate_node(source_node, target_node);
        entered.release();
        release.acquire();
        if (target_node.instance_id == QLatin1String("i-3")) {
            OPResult failed = OPResult::fail(QStringLiteral("Replication failed"));
            failed.msgs = QStringList{QStringLiteral("copy to i-3 failed")};
            return failed;
        }
        return OPResult::ok();
    }
};

// A cloud that, while a replication is under way, rewrites the listed nodes in place as a
// refresh job does, and notes the names of the two nodes the request carries after that.
class RewritingReplicationCloud : public vantrelcore::ScriptedCloudProvider {
public:
    using ScriptedCloudProvider::ScriptedCloudProvider;
    std::shared_ptr<vantrelcore::CloudManager> manager;
    QMutex seen_mutex;
    QStringList seen;
    std::optional<OPResult> replicate_node(const CloudNode &source_node, const CloudNode &target_node) override
    {
        {
            QMutexLocker lock(&manager->lock());
            for (const auto &listed : std::as_const(manager->node_list))
                listed->name = QStringLiteral("renamed");
        }
        {
            QMutexLocker lock(&seen_mutex);
            seen = QStringList{source_node.name, target_node.name};
        }
        return ScriptedCloudProvider::replicate_node(source_node, target_node);
    }
};

// A cloud whose readiness wait gives the answer the test sets, whatever its node list shows.
class FixedAnswerCloud : public vantrelcore::ScriptedCloudProvider {
public:
    using ScriptedCloudProvider::ScriptedCloudProvider;
    bool wait_until_node_to_be_ready(const vantrelcore::CloudRegionDefPtr &region, const vantrelcore::CloudAuth &auth,
                                     const QString &instance_id, const QString &username, std::optional<int> initial_wait_secs,
                                     bool wait_until_cloud_provider_ready) override
    {
        ScriptedCloudProvider::wait_until_node_to_be_ready(region, auth, instance_id, username, initial_wait_secs,
                                                           wait_until_cloud_provider_ready);
        return answer;
    }
    std::atomic<bool> answer{true};
};

// A cloud whose readiness wait holds until the test opens the gate (or 10 seconds pass), and
// records the thread it was asked on.
class GatedWaitCloud : public vantrelcore::ScriptedCloudProvider {
public:
    using ScriptedCloudProvider::ScriptedCloudProvider;
    bool wait_until_node_to_be_ready(const vantrelcore::CloudRegionDefPtr &region, const vantrelcore::CloudAuth &auth,
                                     const QString &instance_id, const QString &username, std::optional<int> initial_wait_secs,
                                     bool wait_until_cloud_provider_ready) override
    {
        asked_on = QThread::currentThread();
        entered.release();
        opened = gate.tryAcquire(1, 10000);
        ended = true;
        return ScriptedCloudProvider::wait_until_node_to_be_ready(region, auth, instance_id, username, initial_wait_secs,
                                                                  wait_until_cloud_provider_ready);
    }
    QSemaphore entered;
    QSemaphore gate;
    std::atomic<QThread *> asked_on{nullptr};
    std::atomic<bool> opened{false};
    std::atomic<bool> ended{false};
};

// A cloud whose start (or reboot) request also holds until the test opens its own gate (or 10
// seconds pass), before the cloud acts on it.
class GatedStartCloud : public GatedWaitCloud {
public:
    using GatedWaitCloud::GatedWaitCloud;
    void start_node(const vantrelcore::CloudRegionDefPtr &region, const vantrelcore::CloudAuth &auth, const QString &instance_id,
                    bool wait_until_cloud_provider_ready, bool reboot) override
    {
        start_entered.release();
        start_gate.tryAcquire(1, 10000);
        ScriptedCloudProvider::start_node(region, auth, instance_id, wait_until_cloud_provider_ready, reboot);
    }
    QSemaphore start_entered;
    QSemaphore start_gate;
};

// A cloud whose first launch holds until the test opens the gate (or 10 seconds pass); later
// launches go through at once.
class GatedFirstLaunchCloud : public vantrelcore::ScriptedCloudProvider {
public:
    using ScriptedCloudProvider::ScriptedCloudProvider;
    std::pair<std::shared_ptr<CloudNode>, OPResult> launch_node(const vantrelcore::LaunchNodeRequest &request) override
    {
        if (launches.fetch_add(1) == 0) {
            entered.release();
            gate.tryAcquire(1, 10000);
        }
        return ScriptedCloudProvider::launch_node(request);
    }
    std::atomic<int> launches{0};
    QSemaphore entered;
    QSemaphore gate;
};

// A cloud that refuses to make a key pair.
class NoKeyPairCloud : public vantrelcore::ScriptedCloudProvider {
public:
    using ScriptedCloudProvider::ScriptedCloudProvider;
    std::tuple<QString, QByteArray, OPResult> create_key_pair(const vantrelcore::CloudRegionDefPtr &, const vantrelcore::CloudAuth &,
                                                              const QString &) override
    {
        return {QString(), QByteArray(), OPResult::fail(QStringLiteral("key pair quota reached"))};
    }
};

// A launch that names "Node 1" on a CPU node version, as the dialog proposes it.
void choose_node_1()
{
    CloudTab::set_launch_dialog_runner([](CloudTab &, const vantrelcore::CloudRegionDefPtr &, const QList<vantrelcore::InstanceTemplate> &) {
        LaunchChoice choice;
        choice.instance_type_def.instance_type = QStringLiteral("m5.large");
        choice.node_name = QStringLiteral("Node 1");
        choice.instance_template = vantrelcore::InstanceTemplate{QStringLiteral("ami-1"), QStringLiteral("base"), false};
        return std::optional<LaunchChoice>(choice);
    });
}

// Presses Save in the log window as soon as it shows, for as long as it lives.
// Gives every cell of its column one content width, whatever the font: the widening of the
// fitted columns can then be checked against exact figures.
class FixedWidthDelegate : public QStyledItemDelegate {
public:
    explicit FixedWidthDelegate(int width, QObject *parent) : QStyledItemDelegate(parent), width(width) {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {width, 16}; }
    const int width;
};

struct SaveWhenTheLogShows {
    QTimer poll;
    SaveWhenTheLogShows()
    {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
        });
        poll.start();
    }
};

// Counts the launch dialogs the tab asks for, each answered as cancelled.
void count_cancelled_launch_dialogs(int &dialogs)
{
    CloudTab::set_launch_dialog_runner(
        [&dialogs](CloudTab &, const vantrelcore::CloudRegionDefPtr &, const QList<vantrelcore::InstanceTemplate> &) {
            ++dialogs;
            return std::optional<LaunchChoice>();
        });
}

// Answers the launch dialog that opens while `poll` runs, with `answer`: the timer stops at the
// first dialog it finds, so a later launch is answered after poll.start() again.
void answer_launch_dialog(QTimer &poll, QObject *context, std::function<void(vantrel::CloudLaunchDialog *)> answer)
{
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, context, [&poll, answer = std::move(answer)] {
        auto *dialog = dynamic_cast<vantrel::CloudLaunchDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        answer(dialog);
    });
}

}  // namespace

// The rows of a test that runs for a stop and for a terminate alike (column "command").
static void add_stop_and_terminate_rows()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("stop") << "stop";
    QTest::newRow("terminate") << "terminate";
}

class TestCloudTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void open_lists_regions_and_refreshes_once()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("alpha")));
        f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        {
            testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
            f.open_tab();
            log.stop();
            QCOMPARE(log.lines.count(QStringLiteral("Loading regions finished")), 1);
            QCOMPARE(log.levels_of(QStringLiteral("Loading regions finished")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        }
        f.wait_idle();
        QComboBox *combo = f.tab->cloud_region_combo;
        QCOMPARE(combo->objectName(), QStringLiteral("aws_region_combobox"));
        QCOMPARE(combo->itemText(0), QStringLiteral("Please select"));
        QCOMPARE(combo->currentText(), f.region->long_name + QStringLiteral("  [") + f.region->name + QStringLiteral("] "));
        QCOMPARE(f.row_names(), QStringList{QStringLiteral("alpha")});
        // The region change and open asked together: one refresh job, one template fetch.
        QStringList calls = f.cloud->call_names();
        calls.sort();
        QCOMPARE(calls, (QStringList{QStringLiteral("list_instance_templates"), QStringLiteral("list_nodes")}));
        // The pass lists the chosen region's nodes for the default cloud user, with that user's
        // credentials.
        for (const auto &call : f.cloud->calls()) {
            if (call.name != QStringLiteral("list_nodes"))
                continue;
            QCOMPARE(call.args.value(QStringLiteral("region")).toString(), f.region->name);
            QCOMPARE(call.args.value(QStringLiteral("username")).toString(), QStringLiteral("analyst"));
            vantrelcore::CloudAuth expected_auth;
            expected_auth.access_key = QStringLiteral("AKIAEXAMPLEKEY1");
            expected_auth.secret_key = QStringLiteral("secret-part");
            QCOMPARE(call.args.value(QStringLiteral("auth")).toString(), expected_auth.describe());
        }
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
        // They are the "Cloud" menu's own entries; the header's Reload lists the nodes again.
        QCOMPARE(actions->at(0), f.tab->_find_action(QStringLiteral("reload"))->popup_action);
        QCOMPARE(actions->at(1), f.tab->_find_action(QStringLiteral("launch"))->popup_action);
        f.cloud->clear_calls();
        actions->at(0)->trigger();
        f.wait_idle();
        QCOMPARE(f.cloud->call_names(), QStringList{QStringLiteral("list_nodes")});
    }

    // The thirteen node commands: one tool-bar button each and one entry each in the "Cloud"
    // menu, in this order, with the same icon and tooltip; the menu itself has no button.
    void commands_in_the_tool_bar_and_the_cloud_menu()
    {
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        vantrel::IconManager &i = vantrel::icons_glbl;
        const QList<std::tuple<QString, QString, QIcon>> commands{
            {"Reload", "Reload cloud nodes", i.reload_icon()},
            {"Launch New", "Launch a new cloud node", i.launch_icon()},
            {"Start", "Start selected cloud node", i.start_icon()},
            {"Stop", "Stop the selected cloud node", i.stop_icon()},
            {"Reboot", "Reboot the selected cloud node OS", i.restart_icon()},
            {"Reset", "Reset the Vantrel AI Service on selected Cloud Node (faster than reboot)", i.reset_icon()},
            {"Terminate", "Terminate the selected cloud node", i.terminate_icon()},
            {"Replicate", "Copy all user files of one cloud node to another", i.replicate_icon()},
            {"Terminal", "Open SSH terminal", i.ssh_icon()},
            {"Notebook", "Start and connect Jupyter Lab Server and connect on Cloud Node\nConsumes ~100MB RAM", i.jupyter_icon()},
            {"MLflow", "Start and connect MLflow Web Server on Cloud Node\nConsumes ~200MB RAM", i.mlflow_icon()},
            {"Airflow", "Start and connect Airflow Web Server on Cloud Node\nConsumes ~400MB RAM, *for development purposes only*",
             i.airflow_icon()},
            {"Node Log", "Display cloud node logs", i.node_log_icon()},
        };
        const auto image = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
        const auto entries = [](const QList<QAction *> &actions) {
            QList<QAction *> out;
            for (QAction *a : actions)
                if (!a->isSeparator() && !a->text().isEmpty())
                    out << a;
            return out;
        };
        QMenu *cloud_menu = nullptr;
        for (QAction *a : f.window->menubar->actions())
            if (a->menu() && a->text() == QStringLiteral("Cloud"))
                cloud_menu = a->menu();
        QVERIFY(cloud_menu);
        QCOMPARE(image(cloud_menu->icon()), image(i.cloud_icon));
        const QList<QAction *> in_menu = entries(cloud_menu->actions());
        QList<QAction *> buttons;
        for (QAction *a : entries(f.window->toolbar->actions()))
            for (const auto &command : commands)
                if (a->text() == std::get<0>(command))
                    buttons << a;
        QCOMPARE(in_menu.size(), commands.size());
        QCOMPARE(buttons.size(), commands.size());
        for (qsizetype n = 0; n < commands.size(); ++n) {
            const auto &[text, tooltip, icon] = commands[n];
            for (QAction *a : {in_menu[n], buttons[n]}) {
                QCOMPARE(a->text(), text);
                QCOMPARE(a->toolTip(), tooltip);
                QCOMPARE(image(a->icon()), image(icon));
                QVERIFY(a->isEnabled());
                QVERIFY(!a->isCheckable());
                QVERIFY(a->shortcut().isEmpty());
            }
        }
        for (QAction *a : f.window->toolbar->actions())
            QVERIFY(a->text() != QStringLiteral("Cloud"));
        // The window's commands hidden while the tab has focus: paste stays.
        QCOMPARE(f.tab->get_mainframe_actions_to_hide(),
                 (QStringList{"copy", "save", "save_as", "save_toolbar", "rename", "export_data", "apply_steps"}));
        // The same list without a tab.
        QCOMPARE(CloudTab::mainframe_actions_to_hide(), f.tab->get_mainframe_actions_to_hide());
    }

    // The header row, and the launch button switched off and on while the menu entry stays.
    void page_layout_and_launch_button()
    {
        CloudTabFixture f;
        // Built but not opened: the page is there, its region box still empty.
        {
            std::unique_ptr<CloudTab> built(
                vantrel::Tab::create<CloudTab>(3, QStringLiteral("Cloud Nodes"), f.state.get(), vantrel::TabState::READY));
            QCOMPARE(built->cloud_region_combo->count(), 0);
            // No item at all: no region either.
            QVERIFY(!built->selected_cloud_region_def());
            QCOMPARE(built->tab_widget->layout(), static_cast<QLayout *>(built->primary_v_layout));
            // The page leaves the header label and the node tree as Qt makes them: the tree
            // has no model yet and Qt's own selection, menu and sorting settings.
            QCOMPARE(built->header_label->sizePolicy(), QLabel().sizePolicy());
            const QTreeView plain_tree;
            QTreeView *tree = built->nodes_tree_view;
            QVERIFY(!tree->model());
            QCOMPARE(tree->selectionMode(), plain_tree.selectionMode());
            QCOMPARE(tree->selectionBehavior(), plain_tree.selectionBehavior());
            QCOMPARE(tree->contextMenuPolicy(), plain_tree.contextMenuPolicy());
            QCOMPARE(tree->isSortingEnabled(), plain_tree.isSortingEnabled());
            QCOMPARE(tree->header()->stretchLastSection(), plain_tree.header()->stretchLastSection());
            // The region box keeps its size however the row grows, with no stretch of its own.
            const QSizePolicy combo_policy = built->cloud_region_combo->sizePolicy();
            QCOMPARE(combo_policy.horizontalStretch(), 0);
            QCOMPARE(combo_policy.verticalStretch(), 0);
            QCOMPARE(combo_policy.hasHeightForWidth(), QComboBox().sizePolicy().hasHeightForWidth());
            built->delete_();
        }
        f.open_tab();
        f.wait_idle();
        // The page: the header row above the node tree, neither stretched.
        QCOMPARE(f.tab->tab_widget->layout(), static_cast<QLayout *>(f.tab->primary_v_layout));
        QCOMPARE(f.tab->primary_v_layout->count(), 2);
        QCOMPARE(f.tab->primary_v_layout->itemAt(0)->layout(), static_cast<QLayout *>(f.tab->horizontal_layout));
        QCOMPARE(f.tab->primary_v_layout->itemAt(1)->widget(), static_cast<QWidget *>(f.tab->nodes_tree_view));
        QCOMPARE(f.tab->primary_v_layout->stretch(0), 0);
        QCOMPARE(f.tab->primary_v_layout->stretch(1), 0);
        for (QWidget *w : QList<QWidget *>{f.tab->header_label, f.tab->region_label, f.tab->cloud_region_combo, f.tab->nodes_tree_view})
            QCOMPARE(w->parentWidget(), f.tab->tab_widget.data());
        QCOMPARE(f.tab->horizontalSpacer->sizeHint(), QSize(40, 20));
        QCOMPARE(f.tab->horizontalSpacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(f.tab->horizontalSpacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QHBoxLayout *row = f.tab->horizontal_layout;
        QCOMPARE(row->count(), 4);
        QCOMPARE(row->itemAt(0)->widget(), f.tab->header_label);
        QVERIFY(row->itemAt(1)->spacerItem());
        QCOMPARE(row->itemAt(2)->widget(), f.tab->region_label);
        QCOMPARE(row->itemAt(3)->widget(), f.tab->cloud_region_combo);
        QCOMPARE(f.tab->header_label->text(), QStringLiteral("Vantrel AI Cloud Nodes"));
        QCOMPARE(f.tab->region_label->text(), QStringLiteral("AWS Cloud Region"));
        QCOMPARE(f.tab->header_label->font().pointSize(), QLabel().font().pointSize() + 2);
        QCOMPARE(f.tab->nodes_tree_view->font().pointSize(), QTreeView().font().pointSize() + 1);
        QCOMPARE(f.tab->cloud_region_combo->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(f.tab->cloud_region_combo->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(f.tab->tab_widget->findChild<QComboBox *>(QStringLiteral("aws_region_combobox")), f.tab->cloud_region_combo);
        // Every widget is named after its field, but the region box.
        QCOMPARE(f.tab->header_label->objectName(), QStringLiteral("header_label"));
        QCOMPARE(f.tab->region_label->objectName(), QStringLiteral("region_label"));
        QCOMPARE(f.tab->nodes_tree_view->objectName(), QStringLiteral("nodes_tree_view"));
        QCOMPARE(f.tab->primary_v_layout->objectName(), QStringLiteral("primary_v_layout"));
        QCOMPARE(f.tab->horizontal_layout->objectName(), QStringLiteral("horizontal_layout"));
        QAction *button = f.tab->_find_action(QStringLiteral("launch"))->toolbar_action;
        QAction *entry = f.tab->_find_action(QStringLiteral("launch"))->popup_action;
        // Neither switch changes the button: disabling leaves it on, enabling leaves it off.
        const auto switches_leave_the_button = [&] {
            f.tab->_disable_launch_action();
            QVERIFY(button->isEnabled());
            button->setEnabled(false);
            f.tab->_enable_launch_action();
            QVERIFY(!button->isEnabled());
            button->setEnabled(true);
        };
        // Without actions both switches do nothing.
        {
            auto actions = std::move(f.tab->tab_action_list);
            f.tab->tab_action_list.clear();
            switches_leave_the_button();
            f.tab->tab_action_list = std::move(actions);
        }
        // Without a command named "launch" both switches do nothing either.
        {
            vantrel::TabAction *launch = f.tab->_find_action(QStringLiteral("launch"));
            launch->name = QStringLiteral("launch_new");
            switches_leave_the_button();
            launch->name = QStringLiteral("launch");
        }
        f.tab->_disable_launch_action();
        QVERIFY(!button->isEnabled());
        QVERIFY(entry->isEnabled());
        // Only the launch button is switched: every other tool bar button stays as it was.
        for (const auto &action : f.tab->tab_action_list)
            if (action->name != QStringLiteral("launch") && action->toolbar_action)
                QVERIFY2(action->toolbar_action->isEnabled(), qPrintable(action->name));
        for (const auto &action : f.tab->tab_action_list)
            if (action->name != QStringLiteral("launch") && action->toolbar_action)
                action->toolbar_action->setEnabled(false);
        f.tab->_enable_launch_action();
        QVERIFY(button->isEnabled());
        for (const auto &action : f.tab->tab_action_list)
            if (action->name != QStringLiteral("launch") && action->toolbar_action) {
                QVERIFY2(!action->toolbar_action->isEnabled(), qPrintable(action->name));
                action->toolbar_action->setEnabled(true);
            }
        f.tab->_disable_launch_action();
        QVERIFY(!button->isEnabled());
        // Every command named "launch" is switched.
        {
            std::unique_ptr<CloudTab> twice(vantrel::Tab::create<TwoLaunches>(2, QStringLiteral("Cloud Nodes"), f.state.get()));
            QList<QAction *> launch_buttons;
            for (const auto &action : twice->tab_action_list)
                if (action->name == QStringLiteral("launch"))
                    launch_buttons << action->toolbar_action;
            QCOMPARE(launch_buttons.size(), 2);
            twice->_disable_launch_action();
            for (QAction *b : launch_buttons)
                QVERIFY(!b->isEnabled());
            twice->_enable_launch_action();
            for (QAction *b : launch_buttons)
                QVERIFY(b->isEnabled());
            twice->delete_();
        }
        int dialogs = 0;
        count_cancelled_launch_dialogs(dialogs);
        f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        f.tab->instance_templates_holder.add(f.region, {{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        entry->trigger();
        QCOMPARE(dialogs, 1);
        f.tab->_enable_launch_action();
        QVERIFY(button->isEnabled());
    }

    // The two application events reach the opened tab through the signal registry.
    void application_events_reach_the_tab()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("alpha")));
        f.open_tab();
        f.wait_idle();
        QComboBox *combo = f.tab->cloud_region_combo;
        const auto other = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(1);
        // The settings hand over a definition of their own: the region is found by its name.
        f.signals->on_cloud_set_current_region(std::make_shared<vantrelcore::CloudRegionDef>(*other));
        f.wait_idle();
        QCOMPARE(combo->currentText(), other->long_name + QStringLiteral("  [") + other->name + QStringLiteral("] "));
        f.cloud->clear_calls();
        const int regions = combo->count();
        f.signals->on_cloud_configuration_ready();
        f.wait_idle();
        // The regions are loaded again and the configuration's own region is chosen; then the
        // nodes are listed, of that region and no other.
        QCOMPARE(combo->count(), regions);
        QCOMPARE(combo->currentText(), f.region->long_name + QStringLiteral("  [") + f.region->name + QStringLiteral("] "));
        QStringList listed_regions;
        for (const auto &call : f.cloud->calls())
            if (call.name == QLatin1String("list_nodes"))
                listed_regions << call.args.value(QStringLiteral("region")).toString();
        QCOMPARE(listed_regions, QStringList{f.region->name});
    }

    // Before open neither the region box nor the application events reach the tab.
    void nothing_reaches_the_tab_before_open()
    {
        CloudTabFixture f;
        f.tab = vantrel::Tab::create<CloudTab>(1, QStringLiteral("Cloud Nodes"), f.state.get());
        QCOMPARE(f.tab->state(), vantrel::TabState::UNKNOWN);
        f.signals->on_cloud_configuration_ready();
        f.signals->on_cloud_set_current_region(f.region);
        f.tab->cloud_region_combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        f.tab->cloud_region_combo->setCurrentIndex(1);
        f.wait_idle();
        QCOMPARE(f.tab->cloud_region_combo->count(), 2);
        QVERIFY(f.cloud->calls().isEmpty());
    }

    // "Please select" and the region already shown change nothing: the recorded region stays,
    // and nothing is fetched or refreshed.
    void region_choices_that_change_nothing()
    {
        CloudTabFixture f;
        f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        f.open_tab();
        f.wait_idle();
        const vantrelcore::CloudRegionDefPtr shown = f.tab->selected_cloud_region_def();
        QVERIFY(shown);
        QCOMPARE(f.tab->core_conf->cloud_config_region, shown);
        f.cloud->clear_calls();
        f.signals->on_cloud_set_current_region(shown);
        f.wait_idle();
        QVERIFY(f.cloud->calls().isEmpty());
        f.tab->cloud_region_combo->setCurrentIndex(0);
        f.wait_idle();
        QVERIFY(!f.tab->selected_cloud_region_def());
        QCOMPARE(f.tab->core_conf->cloud_config_region, shown);
        QVERIFY(f.cloud->calls().isEmpty());
        // A region without a list is fetched; one with a list is not fetched again.
        const auto other = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(1);
        f.signals->on_cloud_set_current_region(other);
        f.wait_idle();
        QCOMPARE(f.tab->core_conf->cloud_config_region->name, other->name);
        QStringList calls = f.cloud->call_names();
        calls.sort();
        QCOMPARE(calls, (QStringList{QStringLiteral("list_instance_templates"), QStringLiteral("list_nodes")}));
        f.cloud->clear_calls();
        f.signals->on_cloud_set_current_region(shown);
        f.wait_idle();
        QCOMPARE(f.cloud->call_names(), QStringList{QStringLiteral("list_nodes")});
        // None from the settings shows "Please select" and asks nothing.
        f.cloud->clear_calls();
        f.signals->on_cloud_set_current_region(nullptr);
        f.wait_idle();
        QCOMPARE(f.tab->cloud_region_combo->currentIndex(), 0);
        QVERIFY(f.cloud->calls().isEmpty());
    }

    // The local region is never offered, and asking for it leaves the choice alone.
    void local_region_is_not_listed()
    {
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        QComboBox *combo = f.tab->cloud_region_combo;
        const auto local = vantrelcore::CloudRegions::local_region();
        QCOMPARE(combo->count(), 1 + int(vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).size()));
        for (int i = 1; i < combo->count(); ++i)
            QVERIFY(!combo->itemData(i).value<vantrelcore::CloudRegionDefPtr>()->cloud.toLower().startsWith(QStringLiteral("local")));
        const int before = combo->currentIndex();
        f.cloud->clear_calls();
        f.signals->on_cloud_set_current_region(local);
        f.wait_idle();
        QCOMPARE(combo->currentIndex(), before);
        QVERIFY(f.cloud->calls().isEmpty());
    }

    // A region handed over is chosen when an item carries an equal definition, also a separate
    // copy; a definition that differs in any field leaves the choice alone and asks nothing.
    void region_handed_over_is_found_by_equal_definition_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("copy") << "" << true;
        QTest::newRow("other long name") << "long_name" << false;
        QTest::newRow("other cloud") << "cloud" << false;
        QTest::newRow("other name") << "name" << false;
    }
    void region_handed_over_is_found_by_equal_definition()
    {
        QFETCH(QString, change);
        QFETCH(bool, chosen);
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        QComboBox *combo = f.tab->cloud_region_combo;
        const auto other = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(1);
        auto handed = std::make_shared<vantrelcore::CloudRegionDef>(*other);
        if (change == QLatin1String("long_name"))
            handed->long_name += QStringLiteral(" (old)");
        else if (change == QLatin1String("cloud"))
            handed->cloud = QStringLiteral("OTHER");
        else if (change == QLatin1String("name"))
            handed->name += QStringLiteral("-x");
        const int before = combo->currentIndex();
        QVERIFY(before > 0);
        f.cloud->clear_calls();
        f.signals->on_cloud_set_current_region(handed);
        f.wait_idle();
        if (chosen) {
            QCOMPARE(combo->currentText(), other->long_name + QStringLiteral("  [") + other->name + QStringLiteral("] "));
            QCOMPARE(f.tab->core_conf->cloud_config_region, other);
        } else {
            QCOMPARE(combo->currentIndex(), before);
            QCOMPARE(f.tab->core_conf->cloud_config_region, f.tab->selected_cloud_region_def());
            QVERIFY(f.cloud->calls().isEmpty());
        }
    }

    // Behind "Please select", every region the engine knows (the local one left out) in the
    // engine's order, each as its long name and "  [name] ", carrying its own definition; a
    // second fill offers the same items.
    void listed_regions_follow_the_engines_list()
    {
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        QComboBox *combo = f.tab->cloud_region_combo;
        QStringList expected_texts{QStringLiteral("Please select")};
        QList<vantrelcore::CloudRegionDefPtr> expected_defs{nullptr};
        for (const auto &def : vantrelcore::CloudRegions::region_list()) {
            if (def->cloud.toLower().startsWith(QStringLiteral("local")))
                continue;
            expected_texts << def->long_name + QStringLiteral("  [") + def->name + QStringLiteral("] ");
            expected_defs << def;
        }
        QVERIFY(expected_defs.size() > 2);
        for (int fill = 0; fill < 2; ++fill) {
            QStringList texts;
            QList<vantrelcore::CloudRegionDefPtr> defs;
            for (int i = 0; i < combo->count(); ++i) {
                texts << combo->itemText(i);
                defs << combo->itemData(i).value<vantrelcore::CloudRegionDefPtr>();
            }
            QCOMPARE(texts, expected_texts);
            QCOMPARE(defs, expected_defs);
            f.tab->_on_cloud_configuration_ready();
            f.wait_idle();
        }
    }

    // Which clouds the selector offers: a cloud whose name begins with "local", in any letter
    // case, is left out; "local" elsewhere in the name does not count.
    void regions_offered_by_cloud_data() { testsupport::add_local_cloud_rows(); }
    void regions_offered_by_cloud()
    {
        QFETCH(QString, cloud);
        QFETCH(bool, listed);
        const vantrelcore::CloudRegionDef region{cloud, QStringLiteral("r-1"), QStringLiteral("Region one")};
        QCOMPARE(CloudTab::_region_is_listed(region), listed);
    }

    // The cache per region: none without a region or a list, the later of two lists, an empty
    // list kept but fetched again on the next choice of its region.
    void template_cache()
    {
        vantrel::InstanceTemplatesHolder holder;
        const auto regions = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS);
        QVERIFY(!holder.get(nullptr));
        QVERIFY(!holder.get(regions.at(0)));
        holder.add(regions.at(0), {{QStringLiteral("ami-1"), QStringLiteral("first"), false}});
        holder.add(regions.at(0), {{QStringLiteral("ami-2"), QStringLiteral("second"), true}});
        QCOMPARE(holder.get(regions.at(0))->size(), 1);
        QCOMPARE(holder.get(regions.at(0))->first().friendly_name, QStringLiteral("second"));
        holder.add(regions.at(1), {});
        QVERIFY(holder.get(regions.at(1)));
        QVERIFY(holder.get(regions.at(1))->isEmpty());

        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        // No templates offered: an empty list is stored, and choosing the region again fetches.
        QVERIFY(f.tab->instance_templates_holder.get(f.region));
        QVERIFY(f.tab->instance_templates_holder.get(f.region)->isEmpty());
        f.tab->cloud_region_combo->setCurrentIndex(0);
        f.cloud->clear_calls();
        f.tab->cloud_region_combo->setCurrentIndex(1);
        f.wait_idle();
        QCOMPARE(f.cloud->call_names().count(QStringLiteral("list_instance_templates")), 1);
    }

    // Two fetches at once: each list goes under the region that was fetched, also when the
    // choice moved on meanwhile; the first to end switches the launch button on again.
    void overlapping_template_fetches()
    {
        CloudTabFixture f;
        f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        f.open_tab();
        f.wait_idle();
        QAction *button = f.tab->_find_action(QStringLiteral("launch"))->toolbar_action;
        const auto regions = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS);
        QList<bool> states;
        const QMetaObject::Connection watch =
            connect(button, &QAction::changed, f.window.get(), [&] { states << button->isEnabled(); });
        // Two picks without a list, one right after the other: two fetches run side by side.
        f.cloud->clear_calls();
        f.tab->cloud_region_combo->setCurrentIndex(2);
        f.tab->cloud_region_combo->setCurrentIndex(3);
        f.wait_idle();
        disconnect(watch);
        QCOMPARE(states.first(), false);
        QVERIFY(button->isEnabled());
        // A finishing fetch switches the button on whatever else still runs.
        f.tab->_disable_launch_action();
        f.tab->_disable_launch_action();
        f.tab->_get_instance_templates_thread_finished(nullptr);
        QVERIFY(button->isEnabled());
        QVERIFY(f.tab->instance_templates_holder.get(regions.at(1)));
        QVERIFY(f.tab->instance_templates_holder.get(regions.at(2)));
        QStringList fetched;
        for (const auto &call : f.cloud->calls())
            if (call.name == QStringLiteral("list_instance_templates"))
                fetched << call.args.value(QStringLiteral("region")).toString();
        fetched.sort();
        QCOMPARE(fetched, (QStringList{regions.at(1)->name, regions.at(2)->name}));
    }

    // Of two fetches that overlap, the one that ends first switches the launch button on while
    // the other still runs: there is no count of running fetches.
    void first_fetch_to_end_enables_the_launch_button()
    {
        CloudTabFixture f;
        auto held = hold_second_region_fetch(f);
        const auto regions = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS);
        // A failing check still lets the held fetch end before the tab goes.
        const auto letting_go = qScopeGuard([held] { held->release.release(); });
        f.open_tab();
        f.wait_idle();
        QAction *button = f.tab->_find_action(QStringLiteral("launch"))->toolbar_action;
        QVERIFY(button->isEnabled());
        f.tab->cloud_region_combo->setCurrentIndex(2);
        QVERIFY(held->entered.tryAcquire(1, 10000));
        QVERIFY(!button->isEnabled());
        f.tab->cloud_region_combo->setCurrentIndex(3);
        QTRY_VERIFY_WITH_TIMEOUT(f.tab->instance_templates_holder.get(regions.at(2)), 10000);
        QVERIFY(!f.tab->instance_templates_holder.get(regions.at(1)));
        QVERIFY(button->isEnabled());
        held->release.release();
        f.wait_idle();
        // Stored under the region it fetched, although another is selected by now.
        QVERIFY(f.tab->instance_templates_holder.get(regions.at(1)));
        QCOMPARE(f.tab->instance_templates_holder.get(regions.at(1))->size(), 1);
        QVERIFY(button->isEnabled());
    }

    // A second fetch of a region whose fetch still runs is started all the same: no running
    // fetch is reused and none is refused.
    void fetch_of_a_region_already_being_fetched()
    {
        CloudTabFixture f;
        auto held = hold_second_region_fetch(f);
        const auto regions = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS);
        // A failing check still lets both held fetches end before the tab goes.
        const auto letting_go = qScopeGuard([held] { held->release.release(2); });
        f.open_tab();
        f.wait_idle();
        f.tab->cloud_region_combo->setCurrentIndex(2);
        QVERIFY(held->entered.tryAcquire(1, 10000));
        f.tab->_start_get_instance_templates_thread();
        QVERIFY(held->entered.tryAcquire(1, 10000));
        QVERIFY(!f.tab->_find_action(QStringLiteral("launch"))->toolbar_action->isEnabled());
        held->release.release(2);
        f.wait_idle();
        QStringList fetched;
        for (const auto &call : held->calls())
            if (call.name == QStringLiteral("list_instance_templates"))
                fetched << call.args.value(QStringLiteral("region")).toString();
        QCOMPARE(fetched.count(regions.at(1)->name), 2);
        QCOMPARE(f.tab->instance_templates_holder.get(regions.at(1))->size(), 1);
        QVERIFY(f.tab->_find_action(QStringLiteral("launch"))->toolbar_action->isEnabled());
    }

    // The tab keeps no hold on a template fetch: deleting the tab while one waits for the cloud
    // does not stop it; the job still gets the cloud's answer, ends without a word and is let go.
    void template_fetch_outlives_the_deleted_tab()
    {
        CloudTabFixture f;
        auto held = hold_second_region_fetch(f);
        const auto regions = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS);
        const auto letting_go = qScopeGuard([held] { held->release.release(); });
        f.open_tab();
        f.wait_idle();
        f.tab->cloud_region_combo->setCurrentIndex(2);
        QVERIFY(held->entered.tryAcquire(1, 10000));
        QPointer<vantrel::GetInstanceTemplatesThread> fetch;
        for (QThread *job : f.state->thread_manager->findChildren<QThread *>(Qt::FindDirectChildrenOnly))
            if (auto *templates_job = dynamic_cast<vantrel::GetInstanceTemplatesThread *>(job))
                fetch = templates_job;
        QVERIFY(fetch);

        f.state->thread_manager->kill_wait_msec = 0;
        f.tab->delete_();
        QVERIFY(fetch && !fetch->isInterruptionRequested());
        f.tab.reset();
        QVERIFY(fetch && fetch->isRunning() && !fetch->isInterruptionRequested());

        held->release.release();
        QTRY_VERIFY_WITH_TIMEOUT(!fetch, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.state->thread_manager->running_threads().isEmpty(), 10000);
        QStringList fetched;
        for (const auto &call : held->calls())
            if (call.name == QStringLiteral("list_instance_templates"))
                fetched << call.args.value(QStringLiteral("region")).toString();
        QCOMPARE(fetched.count(regions.at(1)->name), 1);
        QVERIFY(f.boxes.texts.isEmpty());
    }

    void template_fetch_data()
    {
        QTest::addColumn<bool>("development");
        QTest::addColumn<bool>("fails");
        QTest::newRow("public versions") << false << false;
        QTest::newRow("development versions") << true << false;
        QTest::newRow("failed fetch") << false << true;
    }
    void template_fetch()
    {
        QFETCH(bool, development);
        QFETCH(bool, fails);
        CloudTabFixture f;
        auto &ami = vantrelcore::core_conf_glbl.development_settings.use_development_ami;
        const auto restore = qScopeGuard([&ami, before = ami] { ami = before; });
        ami = development;
        f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        f.open_tab();
        f.wait_idle();
        QAction *button = f.tab->_find_action(QStringLiteral("launch"))->toolbar_action;
        QList<bool> states;
        const QMetaObject::Connection watch =
            connect(button, &QAction::changed, f.window.get(), [&] { states << button->isEnabled(); });
        if (fails)
            f.cloud->fail(QStringLiteral("list_instance_templates"), QStringLiteral("throttled"));
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        const auto other = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(1);
        f.tab->cloud_region_combo->setCurrentIndex(2);
        f.wait_idle();
        disconnect(watch);
        QCOMPARE(states, (QList<bool>{false, true}));
        const auto calls = f.cloud->calls();
        const auto fetch = std::find_if(calls.cbegin(), calls.cend(), [](const auto &c) { return c.name == QStringLiteral("list_instance_templates"); });
        QVERIFY(fetch != calls.cend());
        QCOMPARE(fetch->args.value(QStringLiteral("region")).toString(), other->name);
        QCOMPARE(fetch->args.value(QStringLiteral("is_public")).toBool(), !development);
        QCOMPARE(f.tab->instance_templates_holder.get(other).has_value(), !fails);
        QVERIFY(f.boxes.texts.isEmpty());
    }

    void open_without_cloud_user_starts_nothing()
    {
        CloudTabFixture f(false);
        const auto recorded = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(3);
        vantrelcore::core_conf_glbl.cloud_config_region = recorded;
        f.open_tab();
        f.wait_idle();
        QCOMPARE(vantrelcore::core_conf_glbl.cloud_config_region, recorded);
        QVERIFY(!f.tab->refresh_nodes_thread);
        QVERIFY(f.tab->_find_action(QStringLiteral("launch"))->toolbar_action->isEnabled());
        QCOMPARE(f.tab->cloud_region_combo->currentIndex(), 0);
        QVERIFY(!f.tab->selected_cloud_region_def());
        QVERIFY(f.cloud->calls().isEmpty());
        f.trigger(QStringLiteral("launch"));
        QCOMPARE(f.boxes.titles, QStringList{QStringLiteral("Cloud required")});
    }

    // open handles no error of its own: the cloud configuration cannot be read while the
    // regions are loaded, so open ends there with the error and the node list is never asked
    // for. The connections of the steps before stay: once the configuration can be read again,
    // a region handed over by the settings lists that region's nodes.
    void open_stops_at_a_failing_step()
    {
        CloudTabFixture f;
        auto manager = std::move(f.state->cloud_manager->cloud_conf_manager);
        f.tab = vantrel::Tab::create<CloudTab>(1, QStringLiteral("Cloud Nodes"), f.state.get(), vantrel::TabState::READY);
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, f.tab->open());
        f.state->cloud_manager->cloud_conf_manager = std::move(manager);
        f.wait_idle();
        QVERIFY(!f.tab->refresh_nodes_thread);
        QVERIFY(f.cloud->calls().isEmpty());
        QComboBox *combo = f.tab->cloud_region_combo;
        QVERIFY(combo->count() > 1);
        QCOMPARE(combo->currentIndex(), 0);
        f.signals->on_cloud_set_current_region(f.region);
        f.wait_idle();
        QVERIFY(f.tab->selected_cloud_region_def());
        QCOMPARE(f.tab->selected_cloud_region_def()->name, f.region->name);
        QVERIFY(f.cloud->call_names().contains(QStringLiteral("list_nodes")));
    }

    // No region from the settings while "Please select" is current already: nothing at all
    // follows, with or without a cloud user: no region recorded, nothing fetched or listed.
    void no_region_while_none_is_shown_data()
    {
        QTest::addColumn<bool>("with_user");
        QTest::newRow("cloud user, region put back to none") << true;
        QTest::newRow("no cloud user") << false;
    }
    void no_region_while_none_is_shown()
    {
        QFETCH(bool, with_user);
        CloudTabFixture f(with_user);
        // Without a cloud user, the region recorded by an earlier session stays recorded.
        vantrelcore::core_conf_glbl.cloud_config_region = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(3);
        f.open_tab();
        f.wait_idle();
        QComboBox *combo = f.tab->cloud_region_combo;
        QVERIFY(f.tab->core_conf->cloud_config_region);
        if (with_user) {
            QVERIFY(combo->currentIndex() > 0);
            combo->setCurrentIndex(0);
            f.wait_idle();
        }
        QCOMPARE(combo->currentIndex(), 0);
        const vantrelcore::CloudRegionDefPtr recorded = f.tab->core_conf->cloud_config_region;
        const int count = combo->count();
        f.cloud->clear_calls();
        int index_changes = 0;
        const QMetaObject::Connection watch =
            connect(combo, &QComboBox::currentIndexChanged, f.window.get(), [&index_changes] { ++index_changes; });
        f.signals->on_cloud_set_current_region(nullptr);
        f.wait_idle();
        disconnect(watch);
        QCOMPARE(index_changes, 0);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->count(), count);
        QVERIFY(!f.tab->selected_cloud_region_def());
        QCOMPARE(f.tab->core_conf->cloud_config_region, recorded);
        QVERIFY(f.cloud->calls().isEmpty());
    }

    // A region picked while the user has no cloud configuration: its template list is missing,
    // yet no fetch starts and the launch button is never switched off.
    void region_picked_without_cloud_user_fetches_nothing()
    {
        CloudTabFixture f(false);
        f.open_tab();
        f.wait_idle();
        QAction *button = f.tab->_find_action(QStringLiteral("launch"))->toolbar_action;
        QList<bool> states;
        const QMetaObject::Connection watch =
            connect(button, &QAction::changed, f.window.get(), [&] { states << button->isEnabled(); });
        f.tab->cloud_region_combo->setCurrentIndex(1);
        f.wait_idle();
        disconnect(watch);
        QVERIFY(f.tab->selected_cloud_region_def());
        QVERIFY(!f.tab->instance_templates_holder.get(f.tab->selected_cloud_region_def()));
        QVERIFY(f.cloud->calls().isEmpty());
        QVERIFY(!states.contains(false));
        QVERIFY(button->isEnabled());
        // Asked for directly, the fetch is refused just the same.
        f.tab->_start_get_instance_templates_thread();
        f.wait_idle();
        QVERIFY(f.cloud->calls().isEmpty());
        QVERIFY(button->isEnabled());
    }

    void launch_request_checks_data()
    {
        QTest::addColumn<bool>("with_user");
        QTest::addColumn<bool>("region_chosen");
        QTest::addColumn<int>("templates");
        QTest::addColumn<QString>("title");  // of the one box shown; empty: none
        QTest::addColumn<QString>("text");   // that box's whole text
        QTest::addColumn<int>("settings");
        QTest::addColumn<int>("fetches");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<bool>("answer_yes");  // the answer to a question box
        const QString cloud_required =
            QStringLiteral("This operation requires Vantrel AI Cloud.\n\nYou can use the free tier and configure in 2-5 minutes.\n\n"
                           "Would you like to activate Vantrel AI Cloud?");
        QTest::newRow("no cloud user, settings opened") << false << false << 1 << "Cloud required" << cloud_required << 1 << 0 << 0 << true;
        QTest::newRow("no cloud user, answered no") << false << false << 1 << "Cloud required" << cloud_required << 0 << 0 << 0 << false;
        QTest::newRow("no region") << true << false << 1 << "No Cloud region selected"
                                   << "Please select a cloud region closest to you (upper right) to launch cloud nodes." << 0 << 0 << 0
                                   << true;
        QTest::newRow("empty list: fetched again") << true << true << 0 << "Error"
                                                   << "A system error occurred:\n\nAre you connected to the internet? \n\nUnable to "
                                                      "receive cloud node instance information. \n\nIf the problem persists, please "
                                                      "check logs clicking File > Application Log\nor open directly from\n"
                                                   << 0 << 1 << 0 << true;
        QTest::newRow("dialog cancelled") << true << true << 1 << QString() << QString() << 0 << 0 << 1 << true;
    }
    void launch_request_checks()
    {
        QFETCH(bool, with_user);
        QFETCH(bool, region_chosen);
        QFETCH(int, templates);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, settings);
        QFETCH(int, fetches);
        QFETCH(int, dialogs);
        QFETCH(bool, answer_yes);
        CloudTabFixture f(with_user);
        if (templates)
            f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        int dialogs_shown = 0;
        count_cancelled_launch_dialogs(dialogs_shown);
        int settings_opened = 0;
        f.signals->connect_to_on_settings(f.window.get(), [&settings_opened](const QString &) { ++settings_opened; });
        f.open_tab();
        f.wait_idle();
        if (!region_chosen)
            f.tab->cloud_region_combo->setCurrentIndex(0);
        f.wait_idle();
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        f.boxes.titles.clear();
        f.boxes.pictures.clear();
        f.boxes.defaults.clear();
        f.boxes.buttons.clear();
        f.boxes.answer = answer_yes ? QMessageBox::Yes : QMessageBox::No;
        f.trigger(QStringLiteral("launch"));
        f.wait_idle();
        QCOMPARE(f.boxes.texts.size(), text.isEmpty() ? 0 : 1);
        if (!text.isEmpty()) {
            QCOMPARE(f.boxes.titles.first(), title);
            // The error box ends with the log file's path.
            QCOMPARE(f.boxes.texts.first(), fetches ? text + vantrelcore::core_conf_glbl.log_path : text);
            // The two cloud boxes show the cloud picture; the question defaults to Yes.
            QCOMPARE(f.boxes.pictures.first() == QPixmap(QStringLiteral(":/rc/img/toolbar/cloud.png")).toImage(), !fetches);
            if (title == QLatin1String("Cloud required")) {
                QCOMPARE(f.boxes.defaults.first(), QMessageBox::Yes);
                QCOMPARE(f.boxes.buttons.first(), QMessageBox::Yes | QMessageBox::No);
            }
        }
        if (title == QStringLiteral("No Cloud region selected")) {
            QVERIFY(!f.tab->region_label->styleSheet().isEmpty());
            QVERIFY(!f.tab->cloud_region_combo->styleSheet().isEmpty());
        }
        QCOMPARE(settings_opened, settings);
        QCOMPARE(f.cloud->call_names().count(QStringLiteral("list_instance_templates")), fetches);
        QCOMPARE(dialogs_shown, dialogs);
        QVERIFY(!f.cloud->call_names().contains(QStringLiteral("launch_node")));
    }

    // A configuration that cannot be read counts as none for the launch: logged as a warning
    // that carries the failure itself, then the cloud question.
    void launch_when_the_configuration_cannot_be_read()
    {
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        f.boxes.titles.clear();
        auto manager = std::move(f.state->cloud_manager->cloud_conf_manager);
        const auto restore = qScopeGuard([&] { f.state->cloud_manager->cloud_conf_manager = std::move(manager); });
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        f.trigger(QStringLiteral("launch"));
        QCOMPARE(log.lines.filter(QStringLiteral("Could not get default cloud conf")).size(), 1);
        QCOMPARE(log.levels_of(QStringLiteral("Could not get default cloud conf")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::WARNING});
        // The warning names what went wrong, not only that something did.
        const QString warning = log.lines.filter(QStringLiteral("Could not get default cloud conf")).value(0);
        QVERIFY2(warning.contains(QStringLiteral("There is no cloud configuration manager")), qPrintable(warning));
        QCOMPARE(f.boxes.titles, QStringList{QStringLiteral("Cloud required")});
    }

    // The configuration is gone when the launch reads it again after its cloud check: the
    // "Cloud required", answered Yes, and the cloud set up in the settings that open: the launch
    // still ends there (no region box, no fetch, no launch dialog); started again it goes on.
    void launch_ends_after_the_cloud_is_set_up_in_the_settings()
    {
        CloudTabFixture f;
        f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        f.open_tab();
        f.wait_idle();
        QVERIFY(f.tab->instance_templates_holder.get(f.tab->selected_cloud_region_def()));
        auto &conf = vantrelcore::core_conf_glbl;
        const QList<QVariantMap> users = conf.cloud_config_list;
        conf.cloud_config_list.clear();
        conf.cloud.default_config_index = -1;
        int dialogs = 0;
        count_cancelled_launch_dialogs(dialogs);
        int settings_opened = 0;
        f.signals->connect_to_on_settings(f.window.get(), [&](const QString &) {
            ++settings_opened;
            conf.cloud_config_list = users;
            conf.cloud.default_config_index = 0;
        });
        f.cloud->clear_calls();
        f.boxes.titles.clear();
        f.boxes.texts.clear();
        f.boxes.answer = QMessageBox::Yes;
        f.trigger(QStringLiteral("launch"));
        f.wait_idle();
        QCOMPARE(settings_opened, 1);
        QCOMPARE(f.boxes.titles, QStringList{QStringLiteral("Cloud required")});
        QCOMPARE(dialogs, 0);
        QCOMPARE(f.cloud->call_names().count(QStringLiteral("list_instance_templates")), 0);
        // The user starts it again, now with the cloud set up.
        f.trigger(QStringLiteral("launch"));
        f.wait_idle();
        QCOMPARE(f.boxes.titles, QStringList{QStringLiteral("Cloud required")});
        QCOMPARE(dialogs, 1);
    }

    // "Cloud setup" question, Yes opening the settings, and the launch ends after either answer
    // without a template fetch or the launch dialog.
    void launch_after_the_configuration_went_away_data()
    {
        QTest::addColumn<bool>("answer_yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void launch_after_the_configuration_went_away()
    {
        QFETCH(bool, answer_yes);
        CloudTabFixture f;
        f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        auto own = vantrel::Tab::create<ConfigurationGoesTab>(1, QStringLiteral("Cloud Nodes"), f.state.get(), vantrel::TabState::READY);
        ConfigurationGoesTab *tab = own.get();
        f.tab = std::move(own);
        f.window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
        f.window->show();
        QVERIFY(tab->open());
        f.wait_idle();
        QVERIFY(tab->instance_templates_holder.get(tab->selected_cloud_region_def()));
        int dialogs = 0;
        count_cancelled_launch_dialogs(dialogs);
        int settings_opened = 0;
        f.signals->connect_to_on_settings(f.window.get(), [&settings_opened](const QString &) { ++settings_opened; });
        f.cloud->clear_calls();
        f.boxes.titles.clear();
        f.boxes.texts.clear();
        f.boxes.buttons.clear();
        f.boxes.defaults.clear();
        f.boxes.pictures.clear();
        f.boxes.answer = answer_yes ? QMessageBox::Yes : QMessageBox::No;
        tab->forget_configuration = true;
        f.trigger(QStringLiteral("launch"));
        QCOMPARE(f.boxes.titles, QStringList{QStringLiteral("Cloud setup")});
        QCOMPARE(f.boxes.texts.first(), QStringLiteral("You need a cloud account activated for this feature (free tier available)\n\n"
                                                       "Would you like to open cloud settings to activate?"));
        QCOMPARE(f.boxes.buttons.first(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(f.boxes.defaults.first(), QMessageBox::Yes);
        QCOMPARE(f.boxes.pictures.first(), QPixmap(QStringLiteral(":/rc/img/toolbar/cloud.png")).toImage());
        QCOMPARE(settings_opened, answer_yes ? 1 : 0);
        f.wait_idle();
        QCOMPARE(dialogs, 0);
        QCOMPARE(f.cloud->call_names(), QStringList());
    }

    // The launch without templates names why they are missing in the box's details: a cloud
    // user without keys (the fetch can never succeed), or the failure of the last fetch.
    void launch_without_templates_names_the_cause_data()
    {
        QTest::addColumn<bool>("keys");
        QTest::addColumn<QString>("cause");
        QTest::newRow("no credentials") << false << "holds no usable credentials";
        QTest::newRow("failed fetch") << true << "throttled by the provider";
    }
    void launch_without_templates_names_the_cause()
    {
        QFETCH(bool, keys);
        QFETCH(QString, cause);
        CloudTabFixture f;
        if (!keys) {
            QVariantMap user = QVariant(vantrelcore::core_conf_glbl.cloud_config_list.first()).toMap();
            user.remove(QStringLiteral("access_key"));
            user.remove(QStringLiteral("secret_key"));
            vantrelcore::core_conf_glbl.cloud_config_list = {user};
        } else {
            f.cloud->fail(QStringLiteral("list_instance_templates"), QStringLiteral("throttled by the provider"));
        }
        int dialogs = 0;
        count_cancelled_launch_dialogs(dialogs);
        f.open_tab();
        f.wait_idle();
        // The new fetch is under way (the launch button switched off) when the box is shown.
        QAction *button = f.tab->_find_action(QStringLiteral("launch"))->toolbar_action;
        QStringList texts;
        QStringList details;
        QList<bool> enabled_at_box;
        vantrel::MsgBox::set_test_handler([&](QMessageBox &box) {
            texts << box.text();
            details << box.detailedText();
            enabled_at_box << button->isEnabled();
            return QMessageBox::Ok;
        });
        f.cloud->clear_calls();
        f.trigger(QStringLiteral("launch"));
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().contains(QStringLiteral("Are you connected to the internet? \n\nUnable to receive cloud node instance information.")));
        QVERIFY2(details.first().contains(cause), qPrintable(details.first()));
        QCOMPARE(enabled_at_box, QList<bool>{false});
        f.wait_idle();
        QVERIFY(button->isEnabled());
        // No list in the cache: a new fetch is started and no launch dialog is offered.
        if (keys)
            QCOMPARE(f.cloud->call_names().count(QStringLiteral("list_instance_templates")), 1);
        QCOMPARE(dialogs, 0);
    }

    // The region hint: the box first, then both widgets highlighted; the highlight ends by
    // itself and the widgets get their own look back.
    void region_highlight_follows_the_box()
    {
        CloudTabFixture f;
        f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        f.open_tab();
        f.wait_idle();
        f.tab->cloud_region_combo->setCurrentIndex(0);
        f.wait_idle();
        const QString label_sheet = f.tab->region_label->styleSheet();
        const QString combo_sheet = f.tab->cloud_region_combo->styleSheet();
        QStringList at_box;
        vantrel::MsgBox::set_test_handler([&](QMessageBox &box) {
            at_box << box.windowTitle() << f.tab->region_label->styleSheet() << f.tab->cloud_region_combo->styleSheet();
            return QMessageBox::Ok;
        });
        f.trigger(QStringLiteral("launch"));
        QCOMPARE(at_box, (QStringList{QStringLiteral("No Cloud region selected"), label_sheet, combo_sheet}));
        QVERIFY(f.tab->region_label->styleSheet().contains(QStringLiteral("font-weight: bold")));
        QVERIFY(f.tab->cloud_region_combo->styleSheet().contains(QStringLiteral("font-weight: bold")));
        QTRY_COMPARE_WITH_TIMEOUT(f.tab->region_label->styleSheet(), label_sheet, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(f.tab->cloud_region_combo->styleSheet(), combo_sheet, 15000);

        // What the tab asks of its animator, without waiting for the highlight to end: the
        // caption first, then the selector, each for five seconds, and only after the box.
        auto recording = std::make_unique<RecordingAnimator>(f.state.get());
        RecordingAnimator *animator = recording.get();
        f.tab->widget_animator = std::move(recording);
        int asked_at_box = -1;
        vantrel::MsgBox::set_test_handler([&](QMessageBox &) {
            asked_at_box = int(animator->asked.size());
            return QMessageBox::Ok;
        });
        f.trigger(QStringLiteral("launch"));
        QCOMPARE(asked_at_box, 0);
        QCOMPARE(animator->asked, (QList<std::pair<QWidget *, int>>{{f.tab->region_label, 5000}, {f.tab->cloud_region_combo, 5000}}));
    }

    void launch_road_data()
    {
        QTest::addColumn<int>("gpu_cores");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("vendor_wait");
        QTest::addColumn<bool>("gpu_version");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("disk_size");  // -1: the field held no number
        QTest::newRow("cpu") << 0 << QString() << false << false << "Node 1" << 100;
        QTest::newRow("gpu") << 1 << QString() << true << true << "Node 1" << 100;
        QTest::newRow("cpu, always wait") << 0 << QStringLiteral("always") << true << false << "Node 1" << 100;
        QTest::newRow("gpu, never wait") << 1 << QStringLiteral("never") << false << true << "Node 1" << 100;
        QTest::newRow("both set: always wins") << 0 << QStringLiteral("both") << true << false << "Node 1" << 100;
        QTest::newRow("gpu type, cpu version, own name, no size") << 1 << QString() << true << false << "etl box" << -1;
        QTest::newRow("lower-case prefix keeps the counter") << 0 << QString() << false << false << "node 1" << 20;
    }
    void launch_road()
    {
        QFETCH(int, gpu_cores);
        QFETCH(QString, setting);
        QFETCH(bool, vendor_wait);
        QFETCH(bool, gpu_version);
        QFETCH(QString, name);
        QFETCH(int, disk_size);
        CloudTabFixture f;
        auto &conf = vantrelcore::core_conf_glbl;
        conf.cloud.always_wait_until_cloud_vendor_ready = setting == QStringLiteral("always") || setting == QStringLiteral("both");
        conf.cloud.never_wait_until_cloud_vendor_ready = setting == QStringLiteral("never") || setting == QStringLiteral("both");
        const vantrelcore::InstanceTemplate base{QStringLiteral("ami-1"), QStringLiteral("base"), gpu_version};
        f.cloud->set_templates({base});
        QList<vantrelcore::InstanceTemplate> offered;
        int refreshes_at_dialog = -1;
        CloudTab::set_launch_dialog_runner([&](CloudTab &, const vantrelcore::CloudRegionDefPtr &, const QList<vantrelcore::InstanceTemplate> &t) {
            offered = t;
            refreshes_at_dialog = f.state->userprefs_center.refresh_count();
            LaunchChoice choice;
            choice.instance_type_def.instance_type = gpu_cores ? QStringLiteral("g4dn.xlarge") : QStringLiteral("m5.large");
            choice.instance_type_def.gpu_cores = gpu_cores;
            if (disk_size >= 0)
                choice.disk_size = disk_size;
            choice.node_name = name;
            choice.instance_template = base;
            return std::optional<LaunchChoice>(choice);
        });
        f.open_tab();
        f.wait_idle();
        // The tab's own per-user node settings go to the node.
        vantrelcore::UserNodeConf user_node_conf;
        user_node_conf.user_settings.auto_shut_down_minutes = 15;
        f.tab->user_node_conf = &user_node_conf;
        f.cloud->clear_calls();
        QStringList statuses;
        connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) { statuses << text; });
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.trigger(QStringLiteral("launch"));
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.texts.contains(QStringLiteral("Your cloud node is ready: ") + name), 10000);
        QVERIFY2(statuses.contains(QStringLiteral("Launching ") + name), qPrintable(statuses.join(QLatin1Char('|'))));
        // The launch job's own success text reaches the status bar.
        QVERIFY2(std::any_of(statuses.cbegin(), statuses.cend(),
                             [](const QString &s) { return s.startsWith(QStringLiteral("Launching cloud node is successful")); }),
                 qPrintable(statuses.join(QLatin1Char('|'))));
        QCOMPARE(log.lines.filter(QStringLiteral("Will wait for cloud vendor ready since this is GPU instance")).size(),
                 setting.isEmpty() && gpu_cores > 0 ? 1 : 0);
        // The setting that decided is logged; with both set only the one that wins.
        QCOMPARE(log.lines.filter(QStringLiteral("cloud__always_wait_until_cloud_vendor_ready=True")).size(),
                 setting == QStringLiteral("always") || setting == QStringLiteral("both") ? 1 : 0);
        QCOMPARE(log.lines.filter(QStringLiteral("cloud__never_wait_until_cloud_vendor_ready=True")).size(),
                 setting == QStringLiteral("never") ? 1 : 0);
        // The launch's refresh window closes once the clock has passed it; its first pass
        // waits longer for a GPU version.
        QVERIFY(f.tab->refresh_nodes_thread);
        QCOMPARE(f.tab->refresh_nodes_thread->initial_sleep, std::optional<int>(gpu_version ? 8 : 4));
        f.now = f.now.addSecs(31);
        f.wait_idle();
        QCOMPARE(offered.size(), 1);
        const auto calls = f.cloud->calls();
        const auto launch = std::find_if(calls.cbegin(), calls.cend(), [](const auto &c) { return c.name == QStringLiteral("launch_node"); });
        QVERIFY(launch != calls.cend());
        QCOMPARE(launch->args.value(QStringLiteral("wait_until_cloud_provider_ready")).toBool(), vendor_wait);
        QCOMPARE(launch->args.value(QStringLiteral("disk_size")), disk_size < 0 ? QVariant() : QVariant(disk_size));
        QCOMPARE(launch->args.value(QStringLiteral("settings")).toStringList(),
                 (QStringList{QStringLiteral("app_ca.crt"), QStringLiteral("srv.crt"), QStringLiteral("srv.key"), QStringLiteral("user_node.conf")}));
        QCOMPARE(launch->args.value(QStringLiteral("user_node_conf")).toString(), user_node_conf.get_conf_text());
        // The configuration names no instance profile, and the launch carries none: a null
        // text, not an empty name the cloud would be asked to find.
        QVERIFY(launch->args.value(QStringLiteral("instance_profile_name")).toString().isNull());
        QVERIFY(user_node_conf.get_conf_text().contains(QStringLiteral("= 15")));
        const auto wait = std::find_if(calls.cbegin(), calls.cend(),
                                       [](const auto &c) { return c.name == QStringLiteral("wait_until_node_to_be_ready"); });
        QVERIFY(wait != calls.cend());
        QCOMPARE(wait->args.value(QStringLiteral("wait_until_cloud_provider_ready")).toBool(), vendor_wait);
        QVERIFY(!wait->args.value(QStringLiteral("initial_wait_secs")).isValid());
        QCOMPARE(conf.cloud_latest_node_number, name.startsWith(QStringLiteral("Node ")) ? 1 : 0);
        // The configuration names no instance profile: the preferences were asked to refresh,
        // at once and before the dialog opened.
        QCOMPARE(f.state->userprefs_center.refresh_count(), 1);
        QCOMPARE(refreshes_at_dialog, 1);
        QCOMPARE(f.state->userprefs_center.last_wait_secs(), 0);
        QCOMPARE(f.row_names(), QStringList{name});
        const auto launched = f.tab->api_manager->cloud_manager->find_node_by_instance_id(wait->instance_id);
        QVERIFY(launched->ready);
        // The confirmation follows the node version.
        const bool gpu = gpu_version;
        QVERIFY2(f.boxes.texts.contains(QStringLiteral("Launching ") + (gpu ? QStringLiteral("GPU powered ") : QString()) + name
                                        + QStringLiteral("!\n\nPlease hang tight..\nIt should be ready in around ")
                                        + (gpu ? QStringLiteral("3-4 minutes.") : QStringLiteral("1-2 minutes."))),
                 qPrintable(f.boxes.texts.join(QLatin1Char('|'))));
        // The launch's private key is recorded with the node's files, for the SSH command later.
        QFile key_record(QDir(vantrelcore::InstanceFilesManager().instance_dir(launched->uuid)).filePath(QStringLiteral("key_pair_path")));
        QVERIFY(key_record.open(QIODevice::ReadOnly));
        const QString key_path = QString::fromUtf8(key_record.readAll());
        QVERIFY(QFileInfo::exists(key_path));
        // Each certificate goes where it belongs: the node gets its own certificate, key and the
        // application CA; this computer keeps the node's root CA and the application user's one.
        const QVariantMap sent = launch->args.value(QStringLiteral("setting_texts")).toMap();
        const auto common_name = [](const QByteArray &pem) {
            const QSslCertificate cert(pem, QSsl::Pem);
            return cert.isNull() ? QString() : cert.subjectInfo(QSslCertificate::CommonName).value(0);
        };
        QCOMPARE(common_name(sent.value(QStringLiteral("srv.crt")).toString().toUtf8()), QStringLiteral("Vantrel node"));
        QCOMPARE(common_name(sent.value(QStringLiteral("app_ca.crt")).toString().toUtf8()), QStringLiteral("Vantrel application CA"));
        QVERIFY(sent.value(QStringLiteral("srv.key")).toString().startsWith(QStringLiteral("-----BEGIN PRIVATE KEY-----")));
        QCOMPARE(sent.value(QStringLiteral("user_node.conf")).toString(), user_node_conf.get_conf_text());
        const auto saved = [&launched](const QString &name) {
            QFile file(QDir(vantrelcore::InstanceFilesManager().instance_dir(launched->uuid)).filePath(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QCOMPARE(common_name(saved(QStringLiteral("server_root_ca.crt"))), QStringLiteral("Vantrel node root CA"));
        QCOMPARE(common_name(saved(QStringLiteral("app_user.crt"))), QStringLiteral("Vantrel application user"));
        // The node is launched with that key pair and the chosen node version.
        QCOMPARE(launch->args.value(QStringLiteral("key_pair_name")).toString(), QFileInfo(key_path).completeBaseName());
        QCOMPARE(launch->args.value(QStringLiteral("template_id")).toString(), QStringLiteral("ami-1"));
    }

    // A region whose only node version does not suit the proposed type: the dialog offers no
    // version and its OK still launches; the launch then counts as one of a CPU node.
    void launch_without_a_node_version()
    {
        CloudTabFixture f;
        vantrelcore::InstanceTemplate gpu_only{QStringLiteral("ami-g"), QStringLiteral("gpu image"), true};
        gpu_only.min_app_version = gpu_only.rec_app_version = QStringLiteral("1.0.0");
        f.cloud->set_templates({gpu_only});
        f.open_tab();
        f.wait_idle();
        f.cloud->clear_calls();
        int versions = -1;
        QTimer poll;
        answer_launch_dialog(poll, f.window.get(), [&](vantrel::CloudLaunchDialog *dialog) {
            versions = dialog->ui->instance_template_combobox->count();
            QTest::mouseClick(dialog->ui->button_box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        poll.start();
        f.trigger(QStringLiteral("launch"));
        QCOMPARE(versions, 0);
        QVERIFY2(f.boxes.texts.contains(QStringLiteral("Launching Node 1!\n\nPlease hang tight..\nIt should be ready in around 1-2 minutes.")),
                 qPrintable(f.boxes.texts.join(QLatin1Char('|'))));
        QVERIFY(f.tab->refresh_nodes_thread);
        QCOMPARE(f.tab->refresh_nodes_thread->initial_sleep, std::optional<int>(4));
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.texts.contains(QStringLiteral("Your cloud node is ready: Node 1")), 10000);
        f.now = f.now.addSecs(31);
        f.wait_idle();
        QVERIFY(f.cloud->call_names().contains(QStringLiteral("launch_node")));
    }

    // The launch dialog itself, answered through its fields: accepted, the launch carries the
    // chosen type, version, name and disk size and the cloud user's instance profile; cancelled,
    // nothing is launched.
    void launch_through_the_dialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void launch_through_the_dialog()
    {
        QFETCH(bool, accept);
        CloudTabFixture f;
        // This cloud user names an instance profile: the launch carries it, and the preferences
        // are not asked to look for one.
        QVariantMap user = QVariant(vantrelcore::core_conf_glbl.cloud_config_list.first()).toMap();
        user.insert(QStringLiteral("instance_profile_name"), QStringLiteral("vantrel-node-role"));
        vantrelcore::core_conf_glbl.cloud_config_list = {user};
        vantrelcore::InstanceTemplate base{QStringLiteral("ami-1"), QStringLiteral("base"), false};
        base.min_app_version = base.rec_app_version = QStringLiteral("1.0.0");
        f.cloud->set_templates({base});
        f.open_tab();
        f.wait_idle();
        f.cloud->clear_calls();
        bool answered = false;
        QWidget *dialog_parent = nullptr;
        QImage dialog_icon;
        QStringList versions;
        QString chosen_type;
        QTimer poll;
        answer_launch_dialog(poll, f.window.get(), [&](vantrel::CloudLaunchDialog *dialog) {
            answered = true;
            dialog_parent = dialog->parentWidget();
            dialog_icon = dialog->windowIcon().pixmap(16, 16).toImage();
            for (int i = 0; i < dialog->ui->instance_template_combobox->count(); ++i)
                versions << dialog->ui->instance_template_combobox->itemText(i);
            if (const auto type = dialog->selected_cloud_instance_type_def())
                chosen_type = type->instance_type;
            if (!dialog->advanced_options_on())
                QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
            dialog->ui->disk_size_edit->clear();
            QTest::keyClicks(dialog->ui->disk_size_edit, QStringLiteral("37"));
            dialog->ui->name_edit->clear();
            QTest::keyClicks(dialog->ui->name_edit, QStringLiteral("etl box"));
            QTest::mouseClick(dialog->ui->button_box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        poll.start();
        f.trigger(QStringLiteral("launch"));
        QVERIFY(answered);
        QCOMPARE(dialog_parent, f.tab->tab_widget);
        // The dialog carries the cloud icon.
        QCOMPARE(dialog_icon, vantrel::icons_glbl.cloud_icon.pixmap(16, 16).toImage());
        QCOMPARE(versions, QStringList{QStringLiteral("base")});
        QVERIFY(!chosen_type.isEmpty());
        QCOMPARE(f.state->userprefs_center.refresh_count(), 0);
        if (!accept) {
            f.wait_idle();
            QVERIFY(!f.cloud->call_names().contains(QStringLiteral("launch_node")));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.texts.contains(QStringLiteral("Your cloud node is ready: etl box")), 10000);
        f.now = f.now.addSecs(31);
        f.wait_idle();
        const auto calls = f.cloud->calls();
        const auto launch = std::find_if(calls.cbegin(), calls.cend(), [](const auto &c) { return c.name == QStringLiteral("launch_node"); });
        QVERIFY(launch != calls.cend());
        QCOMPARE(launch->args.value(QStringLiteral("node_name")).toString(), QStringLiteral("etl box"));
        QCOMPARE(launch->args.value(QStringLiteral("instance_type")).toString(), chosen_type);
        QCOMPARE(launch->args.value(QStringLiteral("disk_size")), QVariant(37));
        QCOMPARE(launch->args.value(QStringLiteral("instance_profile_name")).toString(), QStringLiteral("vantrel-node-role"));
        // The node version the dialog listed goes to the launch.
        QCOMPARE(launch->args.value(QStringLiteral("template_id")).toString(), QStringLiteral("ami-1"));
        QCOMPARE(f.row_names(), QStringList{QStringLiteral("etl box")});
    }

    // The name the launch dialog proposes after a launch, both dialogs answered through their
    // fields: a launch under a name that begins with the default prefix moves the proposal on by
    // one, whatever number was typed after it; any other name leaves it where it was.
    void next_dialog_after_a_launch_data()
    {
        QTest::addColumn<QString>("typed");  // null: the proposed name is kept
        QTest::addColumn<QString>("launched");
        QTest::addColumn<QString>("proposed_next");
        QTest::newRow("proposed name kept") << QString() << "Node 1" << "Node 2";
        QTest::newRow("prefix typed with a number of its own") << "Node 99" << "Node 99" << "Node 2";
        QTest::newRow("prefix without its blank") << "Node7" << "Node7" << "Node 1";
        QTest::newRow("own name") << "etl box" << "etl box" << "Node 1";
    }
    void next_dialog_after_a_launch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, launched);
        QFETCH(QString, proposed_next);
        CloudTabFixture f;
        vantrelcore::InstanceTemplate base{QStringLiteral("ami-1"), QStringLiteral("base"), false};
        base.min_app_version = base.rec_app_version = QStringLiteral("1.0.0");
        f.cloud->set_templates({base});
        f.open_tab();
        f.wait_idle();
        QStringList proposals;
        bool launch = true;
        QTimer poll;
        answer_launch_dialog(poll, f.window.get(), [&](vantrel::CloudLaunchDialog *dialog) {
            proposals << dialog->ui->name_edit->text();
            if (launch && !typed.isNull()) {
                if (!dialog->advanced_options_on())
                    QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
                dialog->ui->name_edit->selectAll();
                QTest::keyClicks(dialog->ui->name_edit, typed);
            }
            QTest::mouseClick(dialog->ui->button_box->button(launch ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        poll.start();
        f.trigger(QStringLiteral("launch"));
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.texts.contains(QStringLiteral("Your cloud node is ready: ") + launched), 10000);
        f.now = f.now.addSecs(31);
        f.wait_idle();
        launch = false;
        poll.start();
        f.trigger(QStringLiteral("launch"));
        QCOMPARE(proposals, (QStringList{QStringLiteral("Node 1"), proposed_next}));
        QCOMPARE(f.cloud->call_names().count(QStringLiteral("launch_node")), 1);
    }

    // A failed launch: one error box, no readiness wait, and the list is still watched.
    void failed_launch()
    {
        CloudTabFixture f;
        f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        f.cloud->fail(QStringLiteral("launch_node"), QStringLiteral("no capacity"));
        CloudTab::set_launch_dialog_runner([](CloudTab &, const vantrelcore::CloudRegionDefPtr &, const QList<vantrelcore::InstanceTemplate> &) {
            LaunchChoice choice;
            choice.instance_type_def.instance_type = QStringLiteral("m5.large");
            choice.node_name = QStringLiteral("Node 1");
            return std::optional<LaunchChoice>(choice);
        });
        f.open_tab();
        f.wait_idle();
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        f.trigger(QStringLiteral("launch"));
        QVERIFY(f.tab->refresh_nodes_thread);
        QCOMPARE(*f.tab->refresh_nodes_thread->auto_refresh_until, f.now.addSecs(30));
        QTRY_VERIFY(std::any_of(f.boxes.texts.cbegin(), f.boxes.texts.cend(),
                                [](const QString &t) { return t.contains(QStringLiteral("no capacity")); }));
        // The box opens with the launch job's own error text.
        QVERIFY2(std::any_of(f.boxes.texts.cbegin(), f.boxes.texts.cend(),
                             [](const QString &t) {
                                 return t.startsWith(QStringLiteral("A system error occurred:\n\nCould not launch cloud node"));
                             }),
                 qPrintable(f.boxes.texts.join(QLatin1Char('|'))));
        f.now = f.now.addSecs(31);
        f.wait_idle();
        QCOMPARE(std::count_if(f.boxes.texts.cbegin(), f.boxes.texts.cend(),
                               [](const QString &t) { return t.contains(QStringLiteral("no capacity")); }),
                 1);
        QVERIFY(!f.cloud->call_names().contains(QStringLiteral("wait_until_node_to_be_ready")));
        QVERIFY(f.cloud->call_names().contains(QStringLiteral("list_nodes")));
        log.stop();
        QCOMPARE(log.lines.filter(QStringLiteral("Launch was unsuccessful. Error msg : ")),
                 QStringList{QStringLiteral("Launch was unsuccessful. Error msg : no capacity")});
    }

    // The confirmation comes once the launch job is on its way and the proposed name has used up
    // its number; the node list is watched only from when the user closed the box, for 30
    // seconds from then.
    void launch_confirmation_comes_before_the_watch()
    {
        CloudTabFixture f;
        f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        choose_node_1();
        f.open_tab();
        f.wait_idle();
        QStringList statuses;
        connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) { statuses << text; });
        struct AtBox {
            qsizetype launch_jobs = -1;
            int node_number = -1;
            bool watching = true;
            QStringList statuses;
        };
        std::optional<AtBox> at_box;
        QStringList texts;
        const QDateTime closed_at = f.now.addSecs(12);
        vantrel::MsgBox::set_test_handler([&](QMessageBox &box) {
            texts << box.text();
            if (box.text().startsWith(QStringLiteral("Launching Node 1!"))) {
                at_box = AtBox{f.state->thread_manager->findChildren<vantrel::LaunchNodeThread *>(Qt::FindDirectChildrenOnly).size(),
                               vantrelcore::core_conf_glbl.cloud_latest_node_number, bool(f.tab->refresh_nodes_thread), statuses};
                // The user reads the box for a while.
                f.now = closed_at;
            }
            return QMessageBox::Ok;
        });
        f.trigger(QStringLiteral("launch"));
        QVERIFY2(at_box, qPrintable(texts.join(QLatin1Char('|'))));
        QCOMPARE(at_box->launch_jobs, 1);
        QCOMPARE(at_box->node_number, 1);
        QVERIFY(!at_box->watching);
        QVERIFY2(at_box->statuses.contains(QStringLiteral("Launching Node 1")), qPrintable(at_box->statuses.join(QLatin1Char('|'))));
        QVERIFY(f.tab->refresh_nodes_thread);
        QCOMPARE(f.tab->refresh_nodes_thread->auto_refresh_until, std::optional<QDateTime>(closed_at.addSecs(30)));
        QTRY_VERIFY_WITH_TIMEOUT(texts.contains(QStringLiteral("Your cloud node is ready: Node 1")), 10000);
        f.now = f.now.addSecs(31);
        f.wait_idle();
    }

    // An engine error while the launch is prepared (here the key pair) ends it before anything
    // starts: it reaches the handler of uncaught errors, and no job, status, box or watch follows.
    void launch_preparation_error_starts_nothing()
    {
        CloudTabFixture f;
        f.use_cloud<NoKeyPairCloud>();
        f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        choose_node_1();
        f.open_tab();
        f.wait_idle();
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        QStringList statuses;
        connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) { statuses << text; });
        QStringList reported;
        vantrel::SignalRegistry::set_exception_hook([&reported](std::exception_ptr error, const QString &origin) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                reported << origin + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
        });
        const auto unhook = qScopeGuard([] { vantrel::SignalRegistry::set_exception_hook({}); });
        f.trigger(QStringLiteral("launch"));
        QCOMPARE(reported, QStringList{QStringLiteral("launch: key pair quota reached")});
        QVERIFY(f.state->thread_manager->findChildren<vantrel::LaunchNodeThread *>().isEmpty());
        QVERIFY(!f.tab->refresh_nodes_thread);
        QVERIFY2(statuses.filter(QStringLiteral("Launching")).isEmpty(), qPrintable(statuses.join(QLatin1Char('|'))));
        QVERIFY2(f.boxes.texts.isEmpty(), qPrintable(f.boxes.texts.join(QLatin1Char('|'))));
        QCOMPARE(vantrelcore::core_conf_glbl.cloud_latest_node_number, 0);
        f.wait_idle();
        QVERIFY(!f.cloud->call_names().contains(QStringLiteral("launch_node")));
    }

    // A launch reported done without naming its node leaves nothing to wait for, and a refused
    // launch that names one is still refused: both end in the log, and no readiness wait starts.
    void launch_done_without_a_node_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("named");
        QTest::newRow("done, no node") << true << false;
        QTest::newRow("refused, node named") << false << true;
    }
    void launch_done_without_a_node()
    {
        QFETCH(bool, success);
        QFETCH(bool, named);
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        f.cloud->clear_calls();
        const auto conf = f.tab->_get_default_cloud_conf();
        vantrel::LaunchNodeThread job(f.tab->tab_widget, f.state.get(), f.tab->api_manager, f.region, conf->cloud_auth, {}, {},
                                      conf->user_name, false, {}, QStringLiteral("Launching cloud node is successful"),
                                      QStringLiteral("Could not launch cloud node"));
        job.op_result = success ? OPResult::ok(QStringLiteral("Launched")) : OPResult::fail(QStringLiteral("no capacity"));
        if (named) {
            job.node = std::make_shared<CloudNode>(f.node(QStringLiteral("i-9"), QStringLiteral("Node 9")));
            f.cloud->add_node(*job.node);
        }
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        f.tab->_on_launch_finished(&job);
        f.wait_idle();
        log.stop();
        QCOMPARE(log.lines.filter(QStringLiteral("Launch was unsuccessful. Error msg : ")).size(), 1);
        QVERIFY(!f.cloud->call_names().contains(QStringLiteral("wait_until_node_to_be_ready")));
    }

    // A launch goes to the region the tab shows, not to the cloud user's own region, and the
    // node is then waited for there.
    void launch_in_the_region_the_tab_shows()
    {
        CloudTabFixture f;
        f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        choose_node_1();
        f.open_tab();
        f.wait_idle();
        f.tab->cloud_region_combo->setCurrentIndex(2);
        f.wait_idle();
        const auto shown_region = f.tab->selected_cloud_region_def();
        QVERIFY(shown_region && shown_region->name != f.region->name);
        f.cloud->clear_calls();
        f.trigger(QStringLiteral("launch"));
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.texts.contains(QStringLiteral("Your cloud node is ready: Node 1")), 10000);
        f.now = f.now.addSecs(31);
        f.wait_idle();
        QStringList asked;
        for (const auto &call : f.cloud->calls())
            if (call.name == QStringLiteral("launch_node") || call.name == QStringLiteral("wait_until_node_to_be_ready"))
                asked << call.name + QLatin1Char(' ') + call.args.value(QStringLiteral("region")).toString();
        QCOMPARE(asked, (QStringList{QStringLiteral("launch_node ") + shown_region->name,
                                     QStringLiteral("wait_until_node_to_be_ready ") + shown_region->name}));
        QCOMPARE(f.row_names(), QStringList{QStringLiteral("Node 1")});
    }

    // The wait after a launch is the launch's own: its region, user, node and vendor-wait flag,
    // even when the tab has moved to another region and the default user is someone else.
    void launch_end_waits_with_the_launchs_own_values()
    {
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        const auto launch_region = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(1);
        QVERIFY(launch_region->name != f.tab->selected_cloud_region_def()->name);
        const auto conf = f.tab->_get_default_cloud_conf();
        QVERIFY(conf->user_name != QStringLiteral("launcher"));
        vantrel::LaunchNodeThread job(f.tab->tab_widget, f.state.get(), f.tab->api_manager, launch_region, conf->cloud_auth, {}, {},
                                      QStringLiteral("launcher"), true, {}, QStringLiteral("Launching cloud node is successful"),
                                      QStringLiteral("Could not launch cloud node"));
        job.op_result = OPResult::ok(QStringLiteral("Launched"));
        job.node = std::make_shared<CloudNode>(f.node(QStringLiteral("i-9"), QStringLiteral("Node 9")));
        f.cloud->add_node(*job.node);
        f.cloud->clear_calls();
        f.tab->_on_launch_finished(&job);
        f.wait_idle();
        const auto calls = f.cloud->calls();
        QList<vantrelcore::ScriptedCloudProvider::Call> waits;
        std::copy_if(calls.cbegin(), calls.cend(), std::back_inserter(waits),
                     [](const auto &c) { return c.name == QStringLiteral("wait_until_node_to_be_ready"); });
        QCOMPARE(waits.size(), 1);
        QCOMPARE(waits.first().instance_id, QStringLiteral("i-9"));
        QCOMPARE(waits.first().args.value(QStringLiteral("region")).toString(), launch_region->name);
        QCOMPARE(waits.first().args.value(QStringLiteral("username")).toString(), QStringLiteral("launcher"));
        QCOMPARE(waits.first().args.value(QStringLiteral("wait_until_cloud_provider_ready")).toBool(), true);
        QVERIFY(!waits.first().args.value(QStringLiteral("initial_wait_secs")).isValid());
    }

    // A wait ends like a launch: the ready box titled "Cloud node ready" and the warm-up note;
    // two waits for one node report twice.
    void readiness_reports()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.open_tab();
        f.wait_idle();
        f.boxes.texts.clear();
        f.boxes.titles.clear();
        const auto conf = f.tab->_get_default_cloud_conf();
        {
            testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
            f.tab->start_wait_node_until_ready_thread(f.region, conf->cloud_auth, QStringLiteral("i-1"), conf->user_name, QStringLiteral("n1"));
            f.tab->start_wait_node_until_ready_thread(f.region, conf->cloud_auth, QStringLiteral("i-1"), conf->user_name, QStringLiteral("n1"));
            QCOMPARE(log.lines.filter(QStringLiteral("Waiting instance to be ready")).size(), 2);
            QCOMPARE(log.levels_of(QStringLiteral("Waiting instance to be ready")), QList<vantrelcore::LogLevel>(2, vantrelcore::LogLevel::DEBUG_LEVEL));
        }
        f.wait_idle();
        QCOMPARE(f.boxes.texts, (QStringList{QStringLiteral("Your cloud node is ready: n1"), QStringLiteral("Your cloud node is ready: n1")}));
        QCOMPARE(f.boxes.titles, (QStringList{QStringLiteral("Cloud node ready"), QStringLiteral("Cloud node ready")}));
        QCOMPARE(f.window->statusbar->currentMessage(),
                 QStringLiteral("Please note that fresh cloud nodes need to warm up for a few minutes before they reach peak performance."));

        // Ready, but not in the list read after the wait (it lies in another region): only the
        // result is reported.
        CloudNode away = f.node(QStringLiteral("i-2"), QStringLiteral("away"));
        away.region = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(1);
        f.cloud->add_node(away);
        f.boxes.texts.clear();
        f.window->statusbar->clearMessage();
        f.tab->start_wait_node_until_ready_thread(f.region, conf->cloud_auth, QStringLiteral("i-2"), conf->user_name, QStringLiteral("away"));
        f.wait_idle();
        QVERIFY(!f.tab->api_manager->cloud_manager->find_node_by_instance_id(QStringLiteral("i-2")));
        QVERIFY2(f.boxes.texts.isEmpty(), qPrintable(f.boxes.texts.join(QLatin1Char('|'))));
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("New Cloud Node is ready"));

        // The wait raises: the error box with the cause, the tree rebuilt, and the ready check
        // still made: the list holds n1 ready, so its ready box follows.
        f.cloud->fail(QStringLiteral("wait_until_node_to_be_ready"), QStringLiteral("throttled"));
        f.boxes.details.clear();
        f.tab->start_wait_node_until_ready_thread(f.region, conf->cloud_auth, QStringLiteral("i-1"), conf->user_name, QStringLiteral("n1"));
        f.wait_idle();
        QCOMPARE(f.boxes.texts, (QStringList{QStringLiteral("A system error occurred:\n\nCould not get cloud node ready"),
                                             QStringLiteral("Your cloud node is ready: n1")}));
        QVERIFY2(f.boxes.details.first().contains(QStringLiteral("throttled")), qPrintable(f.boxes.details.first()));
        QCOMPARE(f.row_names(), QStringList{QStringLiteral("n1")});
    }

    // The end of a wait shows the node list as the wait left it, and tells the application once,
    // whether or not the node got ready.
    void wait_end_rebuilds_the_tree_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::newRow("ready") << true;
        QTest::newRow("not ready") << false;
    }
    void wait_end_rebuilds_the_tree()
    {
        QFETCH(bool, ready);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        if (!ready)
            f.cloud->set_never_ready(QStringLiteral("i-1"));
        f.open_tab();
        f.wait_idle();
        QCOMPARE(f.row_names(), QStringList{QStringLiteral("n1")});
        // Launched elsewhere meanwhile: only a fresh read of the list shows it.
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("n2")));
        int changed = 0;
        f.signals->connect_to_on_cloud_nodes_changed(f.window.get(), [&changed] { ++changed; });
        const auto conf = f.tab->_get_default_cloud_conf();
        f.tab->start_wait_node_until_ready_thread(f.region, conf->cloud_auth, QStringLiteral("i-1"), conf->user_name, QStringLiteral("n1"));
        f.wait_idle();
        QCOMPARE(f.row_names(), (QStringList{QStringLiteral("n1"), QStringLiteral("n2")}));
        QCOMPARE(changed, 1);
    }

    // A wait asked for with its required arguments only: no name, no initial wait, no vendor
    // wait; the ready message then names no node.
    void readiness_defaults()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.open_tab();
        f.wait_idle();
        const auto conf = f.tab->_get_default_cloud_conf();
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        f.boxes.titles.clear();
        f.tab->start_wait_node_until_ready_thread(f.region, conf->cloud_auth, QStringLiteral("i-1"), conf->user_name);
        f.wait_idle();
        const auto calls = f.cloud->calls();
        const auto wait = std::find_if(calls.cbegin(), calls.cend(),
                                       [](const auto &c) { return c.name == QStringLiteral("wait_until_node_to_be_ready"); });
        QVERIFY(wait != calls.cend());
        QVERIFY(!wait->args.value(QStringLiteral("initial_wait_secs")).isValid());
        QCOMPARE(wait->args.value(QStringLiteral("wait_until_cloud_provider_ready")).toBool(), false);
        QCOMPARE(f.boxes.texts, QStringList{QStringLiteral("Your cloud node is ready: ")});
    }

    // A second launch accepted while the first launch job is still at the cloud runs beside it:
    // the first is neither stopped nor replaced, and each ends in its own readiness wait and
    // ready box; both proposed names use up their number.
    void two_launches_run_side_by_side()
    {
        CloudTabFixture f;
        auto cloud = f.use_cloud<GatedFirstLaunchCloud>();
        cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
        int asked = 0;
        CloudTab::set_launch_dialog_runner([&asked](CloudTab &, const vantrelcore::CloudRegionDefPtr &,
                                                    const QList<vantrelcore::InstanceTemplate> &) {
            LaunchChoice choice;
            choice.instance_type_def.instance_type = QStringLiteral("m5.large");
            choice.node_name = QStringLiteral("Node %1").arg(++asked);
            choice.instance_template = vantrelcore::InstanceTemplate{QStringLiteral("ami-1"), QStringLiteral("base"), false};
            return std::optional<LaunchChoice>(choice);
        });
        f.open_tab();
        f.wait_idle();
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        const auto opens = qScopeGuard([&cloud] { cloud->gate.release(); });
        f.trigger(QStringLiteral("launch"));
        QVERIFY(cloud->entered.tryAcquire(1, 10000));
        f.trigger(QStringLiteral("launch"));
        // The second launch has finished at the cloud while the first is still held there.
        QTRY_COMPARE_WITH_TIMEOUT(f.cloud->call_names().count(QStringLiteral("launch_node")), 1, 10000);
        // The first job is still registered and running at the cloud; the second may have ended
        // already, as its finish is handled while the count above is awaited.
        const auto launches = f.state->thread_manager->findChildren<vantrel::LaunchNodeThread *>(Qt::FindDirectChildrenOnly);
        QVERIFY(std::any_of(launches.cbegin(), launches.cend(), [](const auto *job) { return job->isRunning(); }));
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.texts.contains(QStringLiteral("Your cloud node is ready: Node 2")), 10000);
        cloud->gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.texts.contains(QStringLiteral("Your cloud node is ready: Node 1")), 10000);
        f.now = f.now.addSecs(31);
        f.wait_idle();
        QCOMPARE(f.boxes.texts.count(QStringLiteral("Your cloud node is ready: Node 1")), 1);
        QCOMPARE(f.boxes.texts.count(QStringLiteral("Your cloud node is ready: Node 2")), 1);
        QCOMPARE(f.cloud->call_names().count(QStringLiteral("launch_node")), 2);
        QCOMPARE(f.cloud->call_names().count(QStringLiteral("wait_until_node_to_be_ready")), 2);
        QCOMPARE(vantrelcore::core_conf_glbl.cloud_latest_node_number, 2);
        QStringList rows = f.row_names();
        rows.sort();
        QCOMPARE(rows, (QStringList{QStringLiteral("Node 1"), QStringLiteral("Node 2")}));
    }

    // A launch accepted after the cloud configuration went away is refused as the user's error.
    void launch_accepted_without_configuration()
    {
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        vantrelcore::core_conf_glbl.cloud.default_config_index = -1;
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        LaunchChoice choice;
        choice.node_name = QStringLiteral("Node 1");
        f.tab->_launch_accepted(choice);
        QCOMPARE(f.boxes.texts, QStringList{QStringLiteral("An error occurred:\n\nYou must configure a cloud configuration first. Please open "
                                                           "settings/preferences to enter your cloud credentials.")});
        QVERIFY(f.cloud->calls().isEmpty());
        QVERIFY(!f.tab->refresh_nodes_thread);
    }

    void node_never_ready()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("slow")));
        f.cloud->set_never_ready(QStringLiteral("i-1"));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("slow"));
        QStringList statuses;
        connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) { statuses << text; });
        f.boxes.texts.clear();
        f.trigger(QStringLiteral("reboot"));
        f.wait_idle();
        // Told in the status bar, with no error box and no ready message.
        QVERIFY2(statuses.contains(QStringLiteral("Cloud node did not get ready, please try again later: slow")),
                 qPrintable(statuses.join(QLatin1Char('|'))));
        QVERIFY2(f.boxes.texts.filter(QStringLiteral("did not get ready")).isEmpty(), qPrintable(f.boxes.texts.join(QLatin1Char('|'))));
        QVERIFY(!f.boxes.texts.join(QString()).contains(QStringLiteral("Your cloud node is ready")));
    }

    // The engine says the node is not ready while the list it then reads shows it ready: the
    // not-ready sentence, then the ready message and the warm-up note. The tree shows the list
    // read after the wait by the time the ready box appears.
    void not_ready_answer_beside_a_ready_list()
    {
        CloudTabFixture f;
        auto cloud = f.use_cloud<FixedAnswerCloud>();
        cloud->answer = false;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.open_tab();
        f.wait_idle();
        QStringList statuses;
        connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) {
            if (!text.isEmpty())
                statuses << text;
        });
        // The status line as the ready box finds it: the note comes once the box is closed.
        QStringList status_under_box;
        QStringList rows_under_box;
        vantrel::MsgBox::set_test_handler([&f, &status_under_box, &rows_under_box](QMessageBox &box) {
            f.boxes.texts << box.text();
            status_under_box << f.window->statusbar->currentMessage();
            rows_under_box << f.row_names().join(QLatin1Char(','));
            return QMessageBox::Ok;
        });
        // Also when a check below gives up early: no box may reach this test's gone locals.
        const auto plain_answers = qScopeGuard([] { vantrel::MsgBox::set_test_handler({}); });
        f.boxes.texts.clear();
        const auto conf = f.tab->_get_default_cloud_conf();
        // Launched elsewhere meanwhile: only the list read after the wait holds it.
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("n2")));
        QCOMPARE(f.row_names(), QStringList{QStringLiteral("n1")});
        f.tab->start_wait_node_until_ready_thread(f.region, conf->cloud_auth, QStringLiteral("i-1"), conf->user_name, QStringLiteral("n1"));
        f.wait_idle();
        QCOMPARE(f.boxes.texts, QStringList{QStringLiteral("Your cloud node is ready: n1")});
        QCOMPARE(rows_under_box, QStringList{QStringLiteral("n1,n2")});
        QCOMPARE(status_under_box, QStringList{QStringLiteral("Cloud node did not get ready, please try again later: n1")});
        QCOMPARE(statuses, (QStringList{QStringLiteral("Cloud node did not get ready, please try again later: n1"),
                                        QStringLiteral("Please note that fresh cloud nodes need to warm up for a few minutes before they "
                                                       "reach peak performance.")}));
    }

    // The ready message follows the node list read after the wait, not the engine's answer; the
    // status bar shows the answer either way, and the warm-up note only follows the ready box.
    void ready_message_follows_the_list_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("listed_ready");
        QTest::newRow("ready answer, ready in the list") << true << true;
        QTest::newRow("ready answer, not ready in the list") << true << false;
        QTest::newRow("not-ready answer, ready in the list") << false << true;
        QTest::newRow("not-ready answer, not ready in the list") << false << false;
    }
    void ready_message_follows_the_list()
    {
        QFETCH(bool, answer);
        QFETCH(bool, listed_ready);
        CloudTabFixture f;
        auto cloud = f.use_cloud<FixedAnswerCloud>();
        cloud->answer = answer;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")), listed_ready);
        if (!listed_ready)
            f.cloud->set_never_ready(QStringLiteral("i-1"));
        f.open_tab();
        f.wait_idle();
        QStringList statuses;
        connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) {
            if (!text.isEmpty())
                statuses << text;
        });
        f.boxes.texts.clear();
        const auto conf = f.tab->_get_default_cloud_conf();
        f.tab->start_wait_node_until_ready_thread(f.region, conf->cloud_auth, QStringLiteral("i-1"), conf->user_name, QStringLiteral("n1"));
        f.wait_idle();
        QStringList expected_statuses{answer ? QStringLiteral("New Cloud Node is ready")
                                             : QStringLiteral("Cloud node did not get ready, please try again later: n1")};
        if (listed_ready)
            expected_statuses << QStringLiteral("Please note that fresh cloud nodes need to warm up for a few minutes before they reach "
                                                "peak performance.");
        QCOMPARE(statuses, expected_statuses);
        QCOMPARE(f.boxes.texts, listed_ready ? QStringList{QStringLiteral("Your cloud node is ready: n1")} : QStringList{});
    }

    // Asking for the wait returns at once: the engine waits on a job's own thread, registered
    // with the thread manager, and the report comes once the engine has answered.
    void waiting_never_blocks_the_window()
    {
        CloudTabFixture f;
        auto cloud = f.use_cloud<GatedWaitCloud>();
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.open_tab();
        f.wait_idle();
        f.boxes.texts.clear();
        // Open the gate whatever happens below, so that no job outlives the fixture waiting on it.
        const auto open_gate = qScopeGuard([&cloud] { cloud->gate.release(); });
        const auto conf = f.tab->_get_default_cloud_conf();
        f.tab->start_wait_node_until_ready_thread(f.region, conf->cloud_auth, QStringLiteral("i-1"), conf->user_name, QStringLiteral("n1"));
        QVERIFY(!cloud->ended);
        QVERIFY(cloud->entered.tryAcquire(1, 10000));
        QVERIFY(cloud->asked_on.load() != QCoreApplication::instance()->thread());
        const QList<QThread *> running = f.state->thread_manager->running_threads();
        QVERIFY(std::any_of(running.cbegin(), running.cend(),
                            [](QThread *thread) { return dynamic_cast<vantrel::WaitNodeUntilReadyThread *>(thread) != nullptr; }));
        QVERIFY(f.boxes.texts.isEmpty());
        cloud->gate.release();
        f.wait_idle();
        QVERIFY(cloud->opened);
        QCOMPARE(f.boxes.texts, QStringList{QStringLiteral("Your cloud node is ready: n1")});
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
        // Neither start nor stop looks at the node's state first.
        QTest::newRow("start running") << "start" << running << true << QStringList{"start_node i-1", "list_nodes", "wait_until_node_to_be_ready i-1", "list_nodes"}
                                       << "Your cloud node is ready: n1" << false << false;
        QTest::newRow("stop stopped") << "stop" << stopped << true << QStringList{"stop_node i-1", "list_nodes", "list_nodes"} << QString() << true << true;
        QTest::newRow("terminate, answered no") << "terminate" << running << false << QStringList{} << QString() << false << false;
        QTest::newRow("terminate running") << "terminate" << running << true << QStringList{"terminate_node i-1", "list_nodes", "list_nodes"}
                                           << QString() << true << true;
        QTest::newRow("terminate terminated") << "terminate" << terminated << true << QStringList{} << "Cloud node is not selected, please select a node to terminate." << false << false;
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
        f.state->tcp_tunnel_manager->add_tcp_tunnel({.node_uuid = CloudTabFixture::uuid_of(QStringLiteral("i-1")), .remote_port = 8888, .local_port = 40001,
                                                     .close = [&closed] { closed = true; }, .instance_id = QStringLiteral("i-1")});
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
            // Each pass of the window first sleeps 3 seconds.
            QCOMPARE(f.tab->refresh_nodes_thread->initial_sleep, std::optional<int>(3));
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
        // The readiness wait after a start or reboot waits first; after a reset it is given a
        // wait of 0, which is not the same as none (the engine's own choice).
        for (const auto &call : f.cloud->calls())
            if (call.name == QStringLiteral("wait_until_node_to_be_ready"))
                QCOMPARE(call.args.value(QStringLiteral("initial_wait_secs")),
                         QVariant(command == QStringLiteral("reset") ? 0 : vantrelcore::CoreDef::STARTING_NODE_INITIAL_SLEEP_SEC));
        if (!box.isEmpty()) {
            QVERIFY2(f.boxes.texts.contains(box), qPrintable(f.boxes.texts.join(QLatin1Char('|'))));
            // The ready message has its own title; a refusal is an information box.
            QCOMPARE(f.boxes.titles.value(f.boxes.texts.indexOf(box)),
                     box.startsWith(QLatin1String("Your cloud node is ready")) ? QStringLiteral("Cloud node ready")
                                                                               : QStringLiteral("Info"));
        }
        QCOMPARE(closed, tunnel_closed);
    }

    // What the node commands do before the cloud is asked: the status text, the node marked not
    // ready (all but start; reset keeps the workers, the others forget them) and announced at
    // once; start and reboot wait for the vendor by the settings, then by the GPU count.
    void node_commands_before_the_cloud_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("gpu_cores");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("vendor_wait");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("logged");  // the debug line that decided; empty: none
        QTest::newRow("start, cpu") << "start" << 0 << "" << false << "Starting n1" << "";
        QTest::newRow("start, gpu") << "start" << 1 << "" << true << "Starting n1"
                                    << "Will wait for cloud vendor ready since this is GPU instance";
        QTest::newRow("reboot, both settings") << "reboot" << 0 << "both" << true << "Rebooting n1"
                                               << "cloud__always_wait_until_cloud_vendor_ready=True";
        QTest::newRow("reboot, gpu, never wait") << "reboot" << 1 << "never" << false << "Rebooting n1"
                                                 << "cloud__never_wait_until_cloud_vendor_ready=True";
        QTest::newRow("reset") << "reset" << 0 << "" << false << "Resetting cloud node service .." << "";
        QTest::newRow("stop") << "stop" << 0 << "" << false << "Stopping n1" << "";
        QTest::newRow("terminate") << "terminate" << 0 << "" << false << "Terminating n1" << "";
    }
    void node_commands_before_the_cloud()
    {
        QFETCH(QString, command);
        QFETCH(int, gpu_cores);
        QFETCH(QString, setting);
        QFETCH(bool, vendor_wait);
        QFETCH(QString, status);
        QFETCH(QString, logged);
        CloudTabFixture f;
        auto &conf = vantrelcore::core_conf_glbl;
        conf.cloud.always_wait_until_cloud_vendor_ready = setting == QStringLiteral("both");
        conf.cloud.never_wait_until_cloud_vendor_ready = !setting.isEmpty();
        CloudNode n = f.node(QStringLiteral("i-1"), QStringLiteral("n1"));
        n.instance_type_def.gpu_cores = gpu_cores;
        n.worker_id_list = {QStringLiteral("w1"), QStringLiteral("w2")};
        f.cloud->add_node(n);
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        const std::shared_ptr<CloudNode> node = f.tab->_get_selected_node();
        QVERIFY(node && node->ready);
        QCOMPARE(node->worker_id_list.size(), 2);
        // The node as the first announcement finds it.
        std::optional<std::pair<bool, qsizetype>> at_first_announcement;
        f.signals->connect_to_on_cloud_nodes_changed(f.window.get(), [&] {
            if (!at_first_announcement)
                at_first_announcement = std::make_pair(node->ready, node->worker_id_list.size());
        });
        QStringList statuses;
        connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) { statuses << text; });
        f.cloud->clear_calls();
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.trigger(command);
        const bool marks = command != QStringLiteral("start");
        // Reboot and reset announce the node at once, before any answer of the cloud.
        QCOMPARE(bool(at_first_announcement), marks);
        if (marks)
            QCOMPARE(*at_first_announcement, std::make_pair(false, qsizetype(command == QStringLiteral("reset") ? 2 : 0)));
        QVERIFY(!statuses.isEmpty());
        QCOMPARE(statuses.first(), status);
        if (command == QStringLiteral("stop") || command == QStringLiteral("terminate")) {
            // Their refresh window closes once the clock has passed it.
            QTRY_VERIFY(f.tab->refresh_nodes_thread && f.tab->refresh_nodes_thread->auto_refresh_until);
            QTest::qWait(0);
            f.now = f.now.addSecs(91);
        }
        f.wait_idle();
        log.stop();
        if (command == QStringLiteral("stop") || command == QStringLiteral("terminate")) {
            // A stop or terminate that went well says nothing when its job ends: the command's
            // own text stays the only one, and no box follows (terminate's question aside).
            QCOMPARE(statuses, QStringList{status});
            QCOMPARE(f.boxes.texts.size(), command == QStringLiteral("terminate") ? 1 : 0);
        }
        const QStringList decided = log.lines.filter(QRegularExpression(QStringLiteral("wait_until_cloud_vendor_ready=True|Will wait")));
        QCOMPARE(decided, logged.isEmpty() ? QStringList() : QStringList{logged});
        if (!logged.isEmpty())
            QCOMPARE(log.levels_of(logged), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        if (command == QStringLiteral("start") || command == QStringLiteral("reboot")) {
            const auto calls = f.cloud->calls();
            QVERIFY(!calls.isEmpty());
            QCOMPARE(calls.first().name, QStringLiteral("start_node"));
            QCOMPARE(calls.first().args.value(QStringLiteral("wait_until_cloud_provider_ready")).toBool(), vendor_wait);
            QCOMPARE(calls.first().args.value(QStringLiteral("reboot")).toBool(), command == QStringLiteral("reboot"));
        }
        // The readiness wait that follows a start, a reboot or a reset never waits for the
        // vendor, whatever the start itself was told.
        if (command == QStringLiteral("start") || command == QStringLiteral("reboot") || command == QStringLiteral("reset")) {
            const auto calls = f.cloud->calls();
            const auto wait = std::find_if(calls.cbegin(), calls.cend(),
                                           [](const auto &c) { return c.name == QStringLiteral("wait_until_node_to_be_ready"); });
            QVERIFY(wait != calls.cend());
            QCOMPARE(wait->args.value(QStringLiteral("wait_until_cloud_provider_ready")).toBool(), false);
            // It waits in the node's region as the default cloud user, with that user's credentials.
            QCOMPARE(wait->instance_id, QStringLiteral("i-1"));
            QCOMPARE(wait->args.value(QStringLiteral("region")).toString(), f.region->name);
            QCOMPARE(wait->args.value(QStringLiteral("username")).toString(), QStringLiteral("analyst"));
            vantrelcore::CloudAuth expected_auth;
            expected_auth.access_key = QStringLiteral("AKIAEXAMPLEKEY1");
            expected_auth.secret_key = QStringLiteral("secret-part");
            QCOMPARE(wait->args.value(QStringLiteral("auth")).toString(), expected_auth.describe());
            // It ends like a launch: the wait's result in the status bar, the ready box, then
            // the warm-up note.
            const qsizetype reported = statuses.indexOf(QStringLiteral("New Cloud Node is ready"));
            const qsizetype warm_up = statuses.indexOf(QStringLiteral(
                "Please note that fresh cloud nodes need to warm up for a few minutes before they reach peak performance."));
            QVERIFY2(reported > 0 && warm_up > reported, qPrintable(statuses.join(QLatin1Char('|'))));
            QCOMPARE(f.boxes.texts.filter(QStringLiteral("Your cloud node is ready: n1")).size(), 1);
            // The command's own job ends without a word: a start, reboot or reset that went well
            // says nothing of its own between the command's text and the wait's.
            QCOMPARE(statuses, (QStringList{status, QStringLiteral("New Cloud Node is ready"),
                                            QStringLiteral("Please note that fresh cloud nodes need to warm up for a few minutes before "
                                                           "they reach peak performance.")}));
            QCOMPARE(f.boxes.texts, QStringList{QStringLiteral("Your cloud node is ready: n1")});
        }
    }

    // Stop asks only for a node with local SSD; a refused reset and a failed stop are shown,
    // and the stop's tunnels stay closed and the list is still watched for 90 seconds.
    void stop_and_reset_answers_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("ssd");
        QTest::addColumn<bool>("answer_yes");
        QTest::addColumn<QString>("failure");  // the engine's failure; empty: none
        QTest::addColumn<QString>("box");      // a box's text begins so; empty: no box
        QTest::addColumn<QString>("first_call");  // empty: the cloud is not asked
        QTest::addColumn<bool>("tunnel_closed");
        QTest::newRow("stop, no ssd: no question") << "stop" << 0 << false << QString() << QString() << "stop_node i-1" << true;
        QTest::newRow("stop, ssd, no") << "stop" << 2 << false << QString()
                                       << "This cloud node has 2GB SSD temporary storage.\n\nStopping the node" << QString() << false;
        QTest::newRow("stop, ssd, yes") << "stop" << 2 << true << QString() << "This cloud node has 2GB SSD" << "stop_node i-1" << true;
        QTest::newRow("stop fails") << "stop" << 0 << false << "quota exceeded" << "A system error occurred:\n\nCould not stop cloud node"
                                    << "stop_node i-1" << true;
        // After the question answered Yes, the job's own error box.
        QTest::newRow("terminate fails") << "terminate" << 0 << true << "instance locked"
                                         << "A system error occurred:\n\nCould not terminate cloud node" << "terminate_node i-1" << true;
        // The terminate question answered No: nothing after it.
        QTest::newRow("terminate, no") << "terminate" << 0 << false << QString() << QString() << QString() << false;
        QTest::newRow("reset refused") << "reset" << 0 << false << "service busy"
                                       << "A system error occurred:\n\nCould not reset cloud node service" << "restart_node_svc i-1" << false;
    }
    void stop_and_reset_answers()
    {
        QFETCH(QString, command);
        QFETCH(int, ssd);
        QFETCH(bool, answer_yes);
        QFETCH(QString, failure);
        QFETCH(QString, box);
        QFETCH(QString, first_call);
        QFETCH(bool, tunnel_closed);
        CloudTabFixture f;
        CloudNode n = f.node(QStringLiteral("i-1"), QStringLiteral("n1"));
        n.instance_type_def.local_ssd = ssd;
        n.worker_id_list = {QStringLiteral("w1")};
        f.cloud->add_node(n);
        if (!failure.isEmpty() && command == QStringLiteral("stop"))
            f.cloud->fail(QStringLiteral("stop_node"), failure);
        if (!failure.isEmpty() && command == QStringLiteral("reset"))
            f.cloud->set_restart_result(OPResult::fail(failure));
        if (!failure.isEmpty() && command == QStringLiteral("terminate"))
            f.cloud->fail(QStringLiteral("terminate_node"), failure);
        bool closed = false;
        f.state->tcp_tunnel_manager->add_tcp_tunnel({.node_uuid = CloudTabFixture::uuid_of(QStringLiteral("i-1")), .remote_port = 8888, .local_port = 40001,
                                                     .close = [&closed] { closed = true; }, .instance_id = QStringLiteral("i-1")});
        const QString dev_file = CloudTabFixture::write_dev_instance_file();
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        f.boxes.titles.clear();
        f.boxes.defaults.clear();
        f.boxes.answer = answer_yes ? QMessageBox::Yes : QMessageBox::No;
        QStringList statuses;
        connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) { statuses << text; });
        f.trigger(command);
        const bool watched = (command == QStringLiteral("stop") || command == QStringLiteral("terminate")) && !first_call.isEmpty();
        if (watched) {
            QTRY_VERIFY(f.tab->refresh_nodes_thread);
            QCOMPARE(*f.tab->refresh_nodes_thread->auto_refresh_until, f.now.addSecs(90));
            QTest::qWait(0);
            f.now = f.now.addSecs(91);
        }
        f.wait_idle();
        const QStringList calls = f.cloud->call_names(true);
        QCOMPARE(calls.isEmpty() ? QString() : calls.first(), first_call);
        // Terminate always asks first; the box of the row is the one after that question.
        const QStringList shown = command == QStringLiteral("terminate") ? f.boxes.texts.mid(1) : f.boxes.texts;
        if (box.isEmpty())
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('|'))));
        else
            QVERIFY2(!shown.isEmpty() && shown.first().startsWith(box), qPrintable(shown.join(QLatin1Char('|'))));
        if (ssd) {
            // The SSD question whole, with No as its default.
            QCOMPARE(f.boxes.titles.first(), QStringLiteral("Stopping cloud node with local SSD"));
            QCOMPARE(f.boxes.buttons.first(), QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(f.boxes.defaults.first(), QMessageBox::No);
            QCOMPARE(f.boxes.texts.first(),
                     QStringLiteral("This cloud node has 2GB SSD temporary storage.\n\nStopping the node will most likely remove all data "
                                    "in your temp folders. Your data in default (persistent EBS) drive will not be lost.\n\nWould you "
                                    "like to stop this cloud node?"));
        }
        QCOMPARE(closed, tunnel_closed);
        // Only a stop that went ahead empties the developer file; an unanswered one keeps the node ready.
        QCOMPARE(QFileInfo(dev_file).size(), watched ? qint64(0) : qint64(15));
        if (first_call.isEmpty()) {
            // Refused at the question: the node keeps its state and workers, and no status says it is going.
            const auto kept = f.tab->api_manager->cloud_manager->find_node_by_instance_id(QStringLiteral("i-1"));
            QVERIFY(kept->ready);
            QCOMPARE(kept->worker_id_list, QStringList{QStringLiteral("w1")});
            QVERIFY2(statuses.filter(QStringLiteral("n1")).isEmpty(), qPrintable(statuses.join(QLatin1Char('|'))));
        } else if (command == QStringLiteral("stop")) {
            QCOMPARE(statuses.value(0), QStringLiteral("Stopping n1"));
        }
        if (command == QStringLiteral("reset"))
            QVERIFY(!calls.contains(QStringLiteral("wait_until_node_to_be_ready i-1")));
    }

    // A stop or terminate asks in the region the tab shows, not in the node's own, for the
    // default cloud user: the job's own listing right after the request says so.
    void stop_and_terminate_ask_in_the_tabs_region_data() { add_stop_and_terminate_rows(); }
    void stop_and_terminate_ask_in_the_tabs_region()
    {
        QFETCH(QString, command);
        CloudTabFixture f;
        CloudNode n = f.node(QStringLiteral("i-1"), QStringLiteral("n1"));
        // A node without a region of its own is listed in every region.
        n.region = nullptr;
        f.cloud->add_node(n);
        f.open_tab();
        f.wait_idle();
        f.tab->cloud_region_combo->setCurrentIndex(2);
        f.wait_idle();
        const auto shown_region = f.tab->selected_cloud_region_def();
        QVERIFY(shown_region && shown_region->name != f.region->name);
        f.select(QStringLiteral("n1"));
        f.cloud->clear_calls();
        // The calls made before the refresh window's first sleep are the job's own.
        std::atomic<qsizetype> calls_before_window{-1};
        vantrel::RefreshNodesThread::sleeper = [&f, &calls_before_window](QThread &, int) {
            qsizetype unset = -1;
            calls_before_window.compare_exchange_strong(unset, f.cloud->calls().size());
        };
        f.trigger(command);
        QTRY_VERIFY(f.tab->refresh_nodes_thread);
        QTest::qWait(0);
        f.now = f.now.addSecs(91);
        f.wait_idle();
        const auto calls = f.cloud->calls();
        qsizetype asked = -1;
        for (qsizetype i = 0; i < calls.size(); ++i)
            if (calls.at(i).name == command + QStringLiteral("_node"))
                asked = i;
        QVERIFY(asked >= 0 && asked + 1 < calls_before_window.load());
        QCOMPARE(calls.at(asked).instance_id, QStringLiteral("i-1"));
        const auto &listing = calls.at(asked + 1);
        QCOMPARE(listing.name, QStringLiteral("list_nodes"));
        QCOMPARE(listing.args.value(QStringLiteral("region")).toString(), shown_region->name);
        QCOMPARE(listing.args.value(QStringLiteral("username")).toString(), QStringLiteral("analyst"));
    }

    // The developer file is emptied as soon as a stop or terminate is under way, not when its job
    // ends: here the job is held in its own listing of the nodes while the file is looked at.
    void dev_file_emptied_while_the_job_runs_data() { add_stop_and_terminate_rows(); }
    void dev_file_emptied_while_the_job_runs()
    {
        QFETCH(QString, command);
        CloudTabFixture f;
        auto cloud = f.use_cloud<HoldingCloud>();
        const auto release = qScopeGuard([&cloud] {
            cloud->hold = false;
            cloud->release.release(100);
        });
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        const QString dev_file = CloudTabFixture::write_dev_instance_file();
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        f.cloud->clear_calls();
        cloud->hold = true;
        f.trigger(command);
        QVERIFY(cloud->entered.tryAcquire(1, 10000));
        QCOMPARE(f.cloud->call_names(true).value(0), command + QStringLiteral("_node i-1"));
        QCOMPARE(f.state->thread_manager->running_threads().size(), 1);
        QCOMPARE(QFileInfo(dev_file).size(), qint64(0));
        cloud->hold = false;
        cloud->release.release();
        QTRY_VERIFY(f.tab->refresh_nodes_thread);
        QTest::qWait(0);
        f.now = f.now.addSecs(91);
        f.wait_idle();
    }

    // Without a developer file a stop or terminate leaves the home folder as it was: no file at
    // the path and none of the folders above it, while the command itself goes ahead.
    void no_dev_file_stop_or_terminate_creates_nothing_data() { add_stop_and_terminate_rows(); }
    void no_dev_file_stop_or_terminate_creates_nothing()
    {
        QFETCH(QString, command);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        const QString path = CloudTab::dev_instance_file_path(QDir::homePath());
        const QString developer_folder =
            QDir(QDir::homePath()).filePath(QDir(QDir::homePath()).relativeFilePath(path).section(QLatin1Char('/'), 0, 0));
        QVERIFY(developer_folder != QDir::homePath());
        f.open_tab();
        f.wait_idle();
        QVERIFY(!QFileInfo::exists(developer_folder));
        f.select(QStringLiteral("n1"));
        f.cloud->clear_calls();
        f.boxes.answer = QMessageBox::Yes;
        f.trigger(command);
        QTRY_VERIFY(f.tab->refresh_nodes_thread);
        QTest::qWait(0);
        f.now = f.now.addSecs(91);
        f.wait_idle();
        QCOMPARE(f.cloud->call_names(true).value(0), command + QStringLiteral("_node i-1"));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY2(!QFileInfo::exists(developer_folder), qPrintable(developer_folder));
    }

    // A developer file that is there but cannot be emptied is not swallowed: the error goes to
    // the handler of uncaught errors under the command's name, once the job is already on its
    // way. A running program cannot be opened for writing, not even by root, so a copy of a
    // small system program running from the file's place keeps the file from being emptied.
    void dev_file_that_cannot_be_emptied_is_reported_data() { add_stop_and_terminate_rows(); }
    void dev_file_that_cannot_be_emptied_is_reported()
    {
        QFETCH(QString, command);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        const QString dev_file = CloudTabFixture::write_dev_instance_file();
        const QString program = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        if (program.isEmpty())
            QSKIP("no sleep program to keep the file busy");
        QVERIFY(QFile::remove(dev_file));
        QVERIFY(QFile::copy(program, dev_file));
        QVERIFY(QFile::setPermissions(dev_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QProcess busy;
        busy.start(dev_file, {QStringLiteral("600")});
        if (!busy.waitForStarted(10000))
            QSKIP("the test's home folder does not allow running programs");
        const auto end_busy = qScopeGuard([&busy] {
            busy.kill();
            busy.waitForFinished(10000);
        });
        const qint64 size = QFileInfo(dev_file).size();
        {
            QFile probe(dev_file);
            QVERIFY2(!probe.open(QIODevice::WriteOnly | QIODevice::Append), "the staged file could still be written");
        }
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        f.boxes.answer = QMessageBox::Yes;
        QStringList reported;
        qsizetype jobs_when_reported = -1;
        vantrel::SignalRegistry::set_exception_hook([&](std::exception_ptr error, const QString &origin) {
            jobs_when_reported = f.state->thread_manager->findChildren<vantrel::StopNodeThread *>().size();
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                reported << origin + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
        });
        const auto unhook = qScopeGuard([] { vantrel::SignalRegistry::set_exception_hook({}); });
        f.trigger(command);
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.first().startsWith(command + QStringLiteral(": Could not empty ") + dev_file), qPrintable(reported.first()));
        QCOMPARE(jobs_when_reported, qsizetype(1));
        QCOMPARE(QFileInfo(dev_file).size(), size);
        QTRY_VERIFY(f.tab->refresh_nodes_thread);
        QTest::qWait(0);
        f.now = f.now.addSecs(91);
        f.wait_idle();
        QCOMPARE(f.cloud->call_names(true).filter(command + QStringLiteral("_node")), QStringList{command + QStringLiteral("_node i-1")});
    }

    // A stop or terminate the vendor refuses is told first; only then is the tree rebuilt and
    // another node's low capacity warned about.
    void refusal_told_before_the_capacity_warnings_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("error");
        QTest::newRow("stop") << "stop" << "Could not stop cloud node";
        QTest::newRow("terminate") << "terminate" << "Could not terminate cloud node";
    }
    void refusal_told_before_the_capacity_warnings()
    {
        QFETCH(QString, command);
        QFETCH(QString, error);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        CloudNode low = f.node(QStringLiteral("i-2"), QStringLiteral("low"));
        low.disk_free_percentage = 1.0;
        f.cloud->add_node(low);
        f.cloud->fail(command + QStringLiteral("_node"), QStringLiteral("quota exceeded"));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        f.boxes.texts.clear();
        f.boxes.details.clear();
        f.boxes.answer = QMessageBox::Yes;
        f.trigger(command);
        QTRY_VERIFY(f.tab->refresh_nodes_thread);
        QTest::qWait(0);
        f.now = f.now.addSecs(91);
        f.wait_idle();
        // Terminate asks first; the boxes after that question are the ones of the job's end.
        const qsizetype asked = command == QStringLiteral("terminate") ? 1 : 0;
        const QStringList shown = f.boxes.texts.mid(asked);
        QVERIFY2(shown.size() >= 2, qPrintable(shown.join(QLatin1Char('|'))));
        QCOMPARE(shown.at(0), QStringLiteral("A system error occurred:\n\n") + error);
        QVERIFY2(f.boxes.details.value(asked).contains(QStringLiteral("quota exceeded")), qPrintable(f.boxes.details.value(asked)));
        QCOMPARE(shown.at(1), QStringLiteral("Your cloud node : low is running low on disk space. \nPlease free up some space to work "
                                             "with node as expected."));
    }

    // A stop or terminate that has ended shows the vendor's answer at once: its finish rebuilds
    // the tree from the list the job read and announces the change, before the refresh window's
    // first pass (held in its sleep here) lists the nodes again.
    void ended_stop_or_terminate_shows_the_new_state_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("state");
        QTest::newRow("stop") << "stop" << "Stopped";
        QTest::newRow("terminate") << "terminate" << "Terminated";
    }
    void ended_stop_or_terminate_shows_the_new_state()
    {
        QFETCH(QString, command);
        QFETCH(QString, state);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        const auto state_shown = [&f] { return f.tab->nodes_tree_view->model()->index(0, 0).data().toString(); };
        QCOMPARE(state_shown(), QStringLiteral("Running"));
        QSemaphore hold;
        const auto release = qScopeGuard([&hold] { hold.release(100); });
        vantrel::RefreshNodesThread::sleeper = [&hold](QThread &, int) { hold.acquire(); };
        // The state the tree shows at each announcement.
        QStringList announced;
        f.signals->connect_to_on_cloud_nodes_changed(f.window.get(), [&] { announced << state_shown(); });
        f.cloud->clear_calls();
        f.boxes.answer = QMessageBox::Yes;
        f.trigger(command);
        // The window is asked for last, once the finish has done the rest.
        QTRY_VERIFY_WITH_TIMEOUT(f.tab->refresh_nodes_thread, 10000);
        QCOMPARE(f.cloud->call_names(true), (QStringList{command + QStringLiteral("_node i-1"), QStringLiteral("list_nodes")}));
        QCOMPARE(state_shown(), state);
        // Once when the command marks the node, once when the job has ended.
        QCOMPARE(announced.size(), 2);
        QCOMPARE(announced.last(), state);
        f.now = f.now.addSecs(91);
        hold.release();
        f.wait_idle();
    }

    // Deleting the tab asks the jobs it holds to stop: the node list refresh and the log request.
    void deleting_the_tab_stops_its_jobs()
    {
        CloudTabFixture f;
        auto cloud = f.use_cloud<UntilStoppedCloud>();
        const auto release = qScopeGuard([&cloud] { cloud->give_up = true; });
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        cloud->hold = true;
        f.trigger(QStringLiteral("reload"));
        f.trigger(QStringLiteral("node_log"));
        QVERIFY(f.tab->refresh_nodes_thread);
        QVERIFY(f.tab->node_logs_thread);
        QVERIFY(cloud->entered.tryAcquire(2, 10000));
        QCOMPARE(cloud->stopped.load(), 0);
        // The log window of the ended request, should its finish come, is closed at once.
        QTimer close;
        close.setInterval(10);
        connect(&close, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        close.start();
        f.tab->delete_();
        QTRY_COMPARE_WITH_TIMEOUT(cloud->stopped.load(), 2, 10000);
        cloud->hold = false;
        f.wait_idle();
    }

    // A reset asks the node's service with the user's reason; a refusal is shown with the
    // node's details, no wait follows and the node list is read again. A restart that raises
    // ends the same way, with the error in the details.
    void reset_refusal_shows_the_details_data()
    {
        QTest::addColumn<bool>("raises");
        QTest::addColumn<QString>("details");
        QTest::newRow("refused") << false << "port 8080 still in use";
        QTest::newRow("raises") << true << "node service unreachable";
    }
    void reset_refusal_shows_the_details()
    {
        QFETCH(bool, raises);
        QFETCH(QString, details);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        if (raises)
            f.cloud->fail(QStringLiteral("restart_node_svc"), details);
        else
            f.cloud->set_restart_result(OPResult::fail(QStringLiteral("service busy"), details));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        f.boxes.details.clear();
        f.trigger(QStringLiteral("reset"));
        f.wait_idle();
        const auto calls = f.cloud->calls();
        QVERIFY(!calls.isEmpty());
        QCOMPARE(calls.first().name, QStringLiteral("restart_node_svc"));
        QCOMPARE(calls.first().args.value(QStringLiteral("reason")).toString(), QStringLiteral("Service restart requested by the user"));
        // No readiness wait; the list is read again so the node is not left shown as not ready.
        QCOMPARE(f.cloud->call_names(), (QStringList{QStringLiteral("restart_node_svc"), QStringLiteral("list_nodes")}));
        QCOMPARE(f.boxes.texts, QStringList{QStringLiteral("A system error occurred:\n\nCould not reset cloud node service")});
        QVERIFY2(f.boxes.details.value(0).contains(details), qPrintable(f.boxes.details.value(0)));
    }

    // A node command with no node chosen says so and asks nothing of the cloud.
    void command_without_a_node_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("box");
        const QString prefix = QStringLiteral("Cloud node is not selected, please select a cloud node to ");
        QTest::newRow("start") << "start" << prefix + QStringLiteral("start.");
        QTest::newRow("reboot") << "reboot" << prefix + QStringLiteral("reboot.");
        QTest::newRow("reset") << "reset" << prefix + QStringLiteral("reset");
        QTest::newRow("stop") << "stop" << prefix + QStringLiteral("stop.");
        QTest::newRow("terminate") << "terminate" << QStringLiteral("Cloud node is not selected, please select a node to terminate.");
        QTest::newRow("node log") << "node_log" << prefix + QStringLiteral("view its log.");
    }
    void command_without_a_node()
    {
        QFETCH(QString, command);
        QFETCH(QString, box);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.open_tab();
        f.wait_idle();
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        f.boxes.titles.clear();
        f.trigger(command);
        f.wait_idle();
        QCOMPARE(f.boxes.texts, QStringList{box});
        // An information box, under its own title.
        QCOMPARE(f.boxes.titles, QStringList{QStringLiteral("Info")});
        QVERIFY(f.cloud->calls().isEmpty());
    }

    // A start or reboot the vendor refuses: the job's own error text in the box, no wait, and
    // the list read again.
    void failed_start_refreshes_the_list_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("box");
        QTest::newRow("start") << "start" << int(NodeState::STOPPED) << "A system error occurred:\n\nCould not start node";
        QTest::newRow("reboot") << "reboot" << int(NodeState::RUNNING) << "A system error occurred:\n\nCould not reboot node";
    }
    void failed_start_refreshes_the_list()
    {
        QFETCH(QString, command);
        QFETCH(int, state);
        QFETCH(QString, box);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1"), NodeState(state)));
        f.cloud->fail(QStringLiteral("start_node"), QStringLiteral("insufficient capacity"));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        f.trigger(command);
        QTRY_COMPARE(f.cloud->call_names(true), (QStringList{QStringLiteral("start_node i-1"), QStringLiteral("list_nodes")}));
        f.wait_idle();
        // Once every job has ended: no readiness wait followed the failure.
        QCOMPARE(f.cloud->call_names(true), (QStringList{QStringLiteral("start_node i-1"), QStringLiteral("list_nodes")}));
        QCOMPARE(f.boxes.texts, QStringList{box});
        QVERIFY2(f.boxes.details.last().contains(QStringLiteral("insufficient capacity")), qPrintable(f.boxes.details.last()));
    }

    // A start or reboot the cloud took: the tab shows the list its job read and announces it
    // before the readiness wait begins, and the wait asks as whoever is the default cloud user
    // by then, with the credentials the command was made with.
    void ended_start_shows_its_list_before_the_wait_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("shown");  // the row's state and readiness while the wait runs
        QTest::newRow("start") << "start" << int(NodeState::STOPPED) << QStringList{"Pending", ""};
        QTest::newRow("reboot") << "reboot" << int(NodeState::RUNNING) << QStringList{"Running", "Waiting.."};
    }
    void ended_start_shows_its_list_before_the_wait()
    {
        QFETCH(QString, command);
        QFETCH(int, state);
        QFETCH(QStringList, shown);
        CloudTabFixture f;
        auto cloud = f.use_cloud<GatedStartCloud>();
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1"), NodeState(state)));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        const auto row_cells = [&f] {
            QAbstractItemModel *model = f.tab->nodes_tree_view->model();
            return QStringList{model->index(0, 0).data().toString(), model->index(0, 1).data().toString()};
        };
        const QStringList before = row_cells();
        QVERIFY(before != shown);
        // Open both gates whatever happens below, so that no job outlives the fixture waiting on one.
        const auto open_gates = qScopeGuard([&cloud] {
            cloud->start_gate.release();
            cloud->gate.release();
        });
        int announced = 0;
        f.signals->connect_to_on_cloud_nodes_changed(f.window.get(), [&announced] { ++announced; });
        f.cloud->clear_calls();
        f.trigger(command);
        QTRY_VERIFY(cloud->start_entered.available() > 0);
        // Another cloud user becomes the default while the cloud works on the command.
        auto &conf = vantrelcore::core_conf_glbl;
        conf.cloud_config_list << QVariantMap{{QStringLiteral("cloud_name"), QStringLiteral("AWS")},
                                              {QStringLiteral("user_name"), QStringLiteral("reviewer")},
                                              {QStringLiteral("access_key"), QStringLiteral("AKIAREVIEWKEY2")},
                                              {QStringLiteral("secret_key"), QStringLiteral("other-secret")},
                                              {QStringLiteral("region"), f.region->name}};
        conf.cloud.default_config_index = 1;
        const int announced_at_the_command = announced;
        QCOMPARE(row_cells(), before);
        cloud->start_gate.release();
        QTRY_VERIFY(cloud->entered.available() > 0);
        // The readiness wait is under way: the tree already shows what the start's listing read,
        // and the node selector has heard of it once more.
        QCOMPARE(row_cells(), shown);
        QCOMPARE(announced, announced_at_the_command + 1);
        cloud->gate.release();
        f.wait_idle();
        const auto calls = f.cloud->calls();
        const auto start = std::find_if(calls.cbegin(), calls.cend(), [](const auto &c) { return c.name == QStringLiteral("start_node"); });
        const auto wait = std::find_if(calls.cbegin(), calls.cend(),
                                       [](const auto &c) { return c.name == QStringLiteral("wait_until_node_to_be_ready"); });
        QVERIFY(start != calls.cend() && wait != calls.cend());
        QCOMPARE(wait->args.value(QStringLiteral("username")).toString(), QStringLiteral("reviewer"));
        vantrelcore::CloudAuth first_auth;
        first_auth.access_key = QStringLiteral("AKIAEXAMPLEKEY1");
        first_auth.secret_key = QStringLiteral("secret-part");
        QCOMPARE(start->args.value(QStringLiteral("auth")).toString(), first_auth.describe());
        QCOMPARE(wait->args.value(QStringLiteral("auth")).toString(), first_auth.describe());
        QCOMPARE(wait->instance_id, QStringLiteral("i-1"));
    }

    // Start and reboot ask in the region the tab shows, also for the wait that follows; a
    // reset waits in the node's own region. The node here is listed in every region, and its
    // own region is neither the tab's first one nor the one shown.
    void start_reboot_and_reset_ask_in_their_regions_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("in_the_nodes_region");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("start") << "start" << false
                               << QStringList{"start_node", "list_nodes", "wait_until_node_to_be_ready", "list_nodes"};
        QTest::newRow("reboot") << "reboot" << false
                                << QStringList{"start_node", "list_nodes", "wait_until_node_to_be_ready", "list_nodes"};
        QTest::newRow("reset") << "reset" << true << QStringList{"restart_node_svc", "wait_until_node_to_be_ready", "list_nodes"};
    }
    void start_reboot_and_reset_ask_in_their_regions()
    {
        QFETCH(QString, command);
        QFETCH(bool, in_the_nodes_region);
        QFETCH(QStringList, calls);
        CloudTabFixture f;
        CloudNode n = f.node(QStringLiteral("i-1"), QStringLiteral("n1"), command == QStringLiteral("start") ? NodeState::STOPPED
                                                                                                             : NodeState::RUNNING);
        n.region = nullptr;
        f.cloud->add_node(n);
        f.open_tab();
        f.wait_idle();
        f.tab->cloud_region_combo->setCurrentIndex(2);
        f.wait_idle();
        const auto shown_region = f.tab->selected_cloud_region_def();
        const auto nodes_region = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(3);
        QVERIFY(shown_region && shown_region->name != f.region->name);
        QVERIFY(nodes_region->name != shown_region->name && nodes_region->name != f.region->name);
        f.select(QStringLiteral("n1"));
        {
            QMutexLocker lock(&f.tab->api_manager->cloud_manager->lock());
            f.tab->_get_selected_node()->region = nodes_region;
        }
        f.cloud->clear_calls();
        f.trigger(command);
        f.wait_idle();
        QCOMPARE(f.cloud->call_names(), calls);
        QStringList listed_in;
        for (const auto &call : f.cloud->calls())
            if (call.name == QStringLiteral("list_nodes"))
                listed_in << call.args.value(QStringLiteral("region")).toString();
        QCOMPARE(listed_in, QStringList(calls.count(QStringLiteral("list_nodes")),
                                        in_the_nodes_region ? nodes_region->name : shown_region->name));
        QVERIFY2(f.boxes.texts.contains(QStringLiteral("Your cloud node is ready: n1")), qPrintable(f.boxes.texts.join(QLatin1Char('|'))));
    }

    // A reset of a listed node that is not ready yet only says so: no status text, no
    // announcement, the node as it was, and nothing asked of the node or the cloud.
    void reset_of_a_node_not_ready_changes_nothing()
    {
        CloudTabFixture f;
        CloudNode n = f.node(QStringLiteral("i-1"), QStringLiteral("n1"));
        n.worker_id_list = {QStringLiteral("w1")};
        f.cloud->add_node(n, false);
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        const std::shared_ptr<CloudNode> node = f.tab->_get_selected_node();
        QVERIFY(!node->ready);
        int announced = 0;
        f.signals->connect_to_on_cloud_nodes_changed(f.window.get(), [&announced] { ++announced; });
        QStringList statuses;
        connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) { statuses << text; });
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        f.boxes.titles.clear();
        f.trigger(QStringLiteral("reset"));
        f.wait_idle();
        QCOMPARE(f.boxes.texts, QStringList{QStringLiteral("Cloud node is not in ready state. Please wait until it is ready or reboot instead")});
        QCOMPARE(f.boxes.titles, QStringList{QStringLiteral("Info")});
        QCOMPARE(announced, 0);
        QVERIFY2(statuses.isEmpty(), qPrintable(statuses.join(QLatin1Char('|'))));
        QVERIFY(f.cloud->calls().isEmpty());
        QCOMPARE(node->worker_id_list, QStringList{QStringLiteral("w1")});
        QCOMPARE(f.tab->_get_selected_node(), node);
    }

    void dev_instance_file_emptied_only_when_regular()
    {
        CloudTabFixture f;
        const QString path = CloudTab::dev_instance_file_path(QDir::homePath());
        // Where the developer tools look for it: one folder of our own below the home folder,
        // then pyroot/dply/shell_scripts.
        const QStringList steps = QDir(QDir::homePath()).relativeFilePath(path).split(QLatin1Char('/'));
        QCOMPARE(steps.size(), 5);
        QVERIFY(!steps.first().isEmpty() && steps.first() != QStringLiteral(".."));
        QCOMPARE(steps.mid(1), (QStringList{QStringLiteral("pyroot"), QStringLiteral("dply"), QStringLiteral("shell_scripts"),
                                            QStringLiteral("vantrelnode_instance.txt")}));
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
        QCOMPARE(CloudTabFixture::write_dev_instance_file(), path);
        CloudTab::_clean_dev_instance_info();
        QCOMPARE(QFileInfo(path).size(), qint64(0));
    }

    // Something at the path that is no file cannot be emptied: the caller hears of it, and the
    // entry is left as it was (a pipe is not opened, so nothing waits for a reader).
    void dev_instance_entry_that_is_no_file_is_reported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("pipe") << "pipe";
    }
    void dev_instance_entry_that_is_no_file_is_reported()
    {
        QFETCH(QString, kind);
        CloudTabFixture f;
        const QString path = CloudTab::dev_instance_file_path(QDir::homePath());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (kind == QStringLiteral("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            const QString mkfifo = QStandardPaths::findExecutable(QStringLiteral("mkfifo"));
            if (mkfifo.isEmpty())
                QSKIP("no mkfifo program to make a pipe");
            QCOMPARE(QProcess::execute(mkfifo, {path}), 0);
        }
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, CloudTab::_clean_dev_instance_info());
        const QFileInfo after(path);
        QVERIFY(after.exists());
        QCOMPARE(after.isDir(), kind == QStringLiteral("folder"));
        QVERIFY(!after.isFile());
    }

    void refresh_deadline_moves_on_running_job()
    {
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        // A pass that does not end until the test lets it.
        QSemaphore hold;
        std::atomic<int> sleeps{0};
        vantrel::RefreshNodesThread::sleeper = [&hold, &sleeps](QThread &, int) {
            ++sleeps;
            hold.acquire();
        };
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
        // Another region while the job runs: no second job, and the job keeps its region, also
        // for the pass it repeats.
        const auto job_region = job->region;
        QVERIFY(job_region);
        f.cloud->clear_calls();
        f.tab->cloud_region_combo->setCurrentIndex(2);
        const auto new_region = f.tab->selected_cloud_region_def();
        QVERIFY(new_region && new_region->name != job_region->name);
        QCOMPARE(f.tab->refresh_nodes_thread.data(), job);
        QCOMPARE(job->region, job_region);
        const auto listed_regions = [&f] {
            QStringList out;
            for (const auto &call : f.cloud->calls())
                if (call.name == QStringLiteral("list_nodes"))
                    out << call.args.value(QStringLiteral("region")).toString();
            return out;
        };
        hold.release();
        // The repetition waits in its sleep for the test again.
        QTRY_COMPARE_WITH_TIMEOUT(sleeps.load(), 2, 10000);
        QCOMPARE(listed_regions().size(), 1);
        QCOMPARE(f.tab->refresh_nodes_thread.data(), job);
        QCOMPARE(job->region, job_region);
        f.now = f.now.addSecs(31);
        hold.release();
        f.wait_idle();
        QCOMPARE(listed_regions(), QStringList(2, job_region->name));
        // The first request after the job has ended lists the new region.
        f.tab->_refresh_nodes_async();
        f.wait_idle();
        QCOMPARE(listed_regions(), (QStringList{job_region->name, job_region->name, new_region->name}));
    }

    // Reload asks for one listing at once: no refresh window, no sleep before it; without a cloud
    // user it asks for nothing.
    void reload_lists_once_at_once_data()
    {
        QTest::addColumn<bool>("with_user");
        QTest::newRow("cloud user") << true;
        QTest::newRow("no cloud user") << false;
    }
    void reload_lists_once_at_once()
    {
        QFETCH(bool, with_user);
        CloudTabFixture f(with_user);
        f.open_tab();
        f.wait_idle();
        f.cloud->clear_calls();
        f.trigger(QStringLiteral("reload"));
        // The job's finish handling, which lets go of it, runs only once this test waits.
        QCOMPARE(bool(f.tab->refresh_nodes_thread), with_user);
        if (with_user) {
            QVERIFY(!f.tab->refresh_nodes_thread->auto_refresh_until);
            QVERIFY(!f.tab->refresh_nodes_thread->initial_sleep);
        }
        f.wait_idle();
        QCOMPARE(f.cloud->call_names(), with_user ? QStringList{QStringLiteral("list_nodes")} : QStringList());
    }

    // Reload clicked while a watched refresh runs: the same job keeps its window and its sleep,
    // and no extra pass lists the nodes.
    void reload_while_a_refresh_runs_changes_nothing()
    {
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        QSemaphore hold;
        const auto release = qScopeGuard([&hold] { hold.release(100); });
        vantrel::RefreshNodesThread::sleeper = [&hold](QThread &, int) { hold.acquire(); };
        f.tab->_refresh_nodes_async(90, 3);
        vantrel::RefreshNodesThread *job = f.tab->refresh_nodes_thread;
        QVERIFY(job);
        f.cloud->clear_calls();
        QAction *reload = f.tab->_find_action(QStringLiteral("reload"))->popup_action;
        QVERIFY(reload->isEnabled());
        f.trigger(QStringLiteral("reload"));
        QCOMPARE(f.tab->refresh_nodes_thread.data(), job);
        QCOMPARE(*job->auto_refresh_until, f.now.addSecs(90));
        QCOMPARE(job->initial_sleep, std::optional<int>(3));
        f.now = f.now.addSecs(91);
        hold.release();
        f.wait_idle();
        QCOMPARE(f.cloud->call_names(), QStringList{QStringLiteral("list_nodes")});
        QVERIFY(!f.tab->refresh_nodes_thread);
    }

    // A request made while the ended job's finish handling still shows its boxes starts no
    // second job; its deadline is the one the finishing job then honours.
    void request_during_finish_handling()
    {
        CloudTabFixture f;
        CloudNode low = f.node(QStringLiteral("i-1"), QStringLiteral("low"));
        low.disk_free_percentage = 2.0;
        f.cloud->add_node(low);
        f.open_tab();
        f.wait_idle();
        f.cloud->clear_calls();
        int boxes = 0;
        vantrel::RefreshNodesThread *handled = nullptr;
        bool handled_running = true;
        vantrel::RefreshNodesThread *after_request = nullptr;
        vantrel::MsgBox::set_test_handler([&](QMessageBox &) {
            if (++boxes == 1) {
                handled = f.tab->refresh_nodes_thread.data();
                handled_running = handled && handled->isRunning();
                f.tab->_refresh_nodes_async(30, 4);
                after_request = f.tab->refresh_nodes_thread.data();
            } else {
                // The repeated pass's warning: let the deadline lapse.
                f.now = f.now.addSecs(31);
            }
            return QMessageBox::Ok;
        });
        f.trigger(QStringLiteral("reload"));
        f.wait_idle();
        QVERIFY(handled);
        QVERIFY(!handled_running);
        QCOMPARE(after_request, handled);
        QCOMPARE(boxes, 2);
        QCOMPARE(f.cloud->call_names(), (QStringList{QStringLiteral("list_nodes"), QStringLiteral("list_nodes")}));
        QVERIFY(!f.tab->refresh_nodes_thread);
    }

    // Without a default cloud configuration a refresh request starts no job and shows nothing,
    // plain or with an auto-refresh window: the tree keeps the rows it showed.
    void refresh_without_a_cloud_configuration_data()
    {
        QTest::addColumn<bool>("auto_refresh");
        QTest::newRow("reload action") << false;
        QTest::newRow("auto-refresh after a node command") << true;
    }
    void refresh_without_a_cloud_configuration()
    {
        QFETCH(bool, auto_refresh);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("kept")));
        f.open_tab();
        f.wait_idle();
        QCOMPARE(f.row_names(), QStringList{QStringLiteral("kept")});
        vantrelcore::core_conf_glbl.cloud.default_config_index = -1;
        QVERIFY(!f.tab->_get_default_cloud_conf());
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        f.boxes.titles.clear();
        int changed = 0;
        f.signals->connect_to_on_cloud_nodes_changed(f.window.get(), [&changed] { ++changed; });
        if (auto_refresh)
            f.tab->_refresh_nodes_async(90, 3);
        else
            f.trigger(QStringLiteral("reload"));
        QVERIFY(!f.tab->refresh_nodes_thread);
        f.wait_idle();
        QVERIFY2(f.boxes.texts.isEmpty(), qPrintable(f.boxes.texts.join(QLatin1Char('|'))));
        QVERIFY(f.cloud->calls().isEmpty());
        QCOMPARE(changed, 0);
        QCOMPARE(f.row_names(), QStringList{QStringLiteral("kept")});
    }

    // An auto-refresh whose first pass fails: the error box, then a restart after 10 seconds
    // (the request gave no sleep, or one of 0) whose good pass shows nothing; each pass tells
    // the application that the nodes changed.
    void auto_refresh_reports_each_pass_data()
    {
        QTest::addColumn<int>("initial_sleep");  // -1: none given
        QTest::newRow("no sleep given") << -1;
        QTest::newRow("sleep of 0") << 0;
    }
    void auto_refresh_reports_each_pass()
    {
        QFETCH(int, initial_sleep);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("alpha")));
        f.open_tab();
        f.wait_idle();
        int changed = 0;
        f.signals->connect_to_on_cloud_nodes_changed(f.window.get(), [&changed] { ++changed; });
        QMutex sleeps_mutex;
        QList<int> sleeps;
        QSemaphore hold;
        vantrel::RefreshNodesThread::sleeper = [&](QThread &, int seconds) {
            {
                QMutexLocker lock(&sleeps_mutex);
                sleeps << seconds;
            }
            hold.acquire();
        };
        f.cloud->fail(QStringLiteral("list_nodes"), QStringLiteral("request throttled"));
        f.boxes.texts.clear();
        f.boxes.details.clear();
        f.tab->_refresh_nodes_async(90, initial_sleep < 0 ? std::nullopt : std::optional<int>(initial_sleep));
        QTRY_VERIFY_WITH_TIMEOUT(([&] { QMutexLocker lock(&sleeps_mutex); return !sleeps.isEmpty(); }()), 10000);
        {
            QMutexLocker lock(&sleeps_mutex);
            QCOMPARE(sleeps, QList<int>{10});
        }
        QCOMPARE(f.boxes.texts.size(), 1);
        QVERIFY2(f.boxes.texts.first().contains(QStringLiteral("Could not refresh cloud nodes")), qPrintable(f.boxes.texts.first()));
        QVERIFY2(f.boxes.details.first().contains(QStringLiteral("request throttled")), qPrintable(f.boxes.details.first()));
        QCOMPARE(changed, 1);
        f.cloud->clear_failure(QStringLiteral("list_nodes"));
        // The good pass says nothing, in a box or in the status bar (cleared first: a text
        // shown again unchanged would not be signalled).
        f.window->statusbar->clearMessage();
        QStringList statuses;
        connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) {
            if (!text.isEmpty())
                statuses << text;
        });
        f.now = f.now.addSecs(91);
        hold.release();
        f.wait_idle();
        QCOMPARE(f.boxes.texts.size(), 1);
        QCOMPARE(statuses, QStringList());
        QCOMPARE(changed, 2);
        QVERIFY(!f.tab->refresh_nodes_thread);
    }

    // A 90-second window with 3-second sleeps: each repetition sleeps 3 seconds and warns again
    // about the same low node; once the deadline has passed the job is gone.
    void auto_refresh_repeats_with_its_sleep()
    {
        CloudTabFixture f;
        CloudNode low = f.node(QStringLiteral("i-1"), QStringLiteral("low"));
        low.disk_free_percentage = 10.0;
        f.cloud->add_node(low);
        f.open_tab();
        f.wait_idle();
        QMutex sleeps_mutex;
        QList<int> sleeps;
        QSemaphore hold;
        vantrel::RefreshNodesThread::sleeper = [&](QThread &, int seconds) {
            {
                QMutexLocker lock(&sleeps_mutex);
                sleeps << seconds;
            }
            hold.acquire();
        };
        const auto slept = [&] {
            QMutexLocker lock(&sleeps_mutex);
            return sleeps;
        };
        f.boxes.texts.clear();
        f.tab->_refresh_nodes_async(90, 3);
        QTRY_COMPARE(slept(), QList<int>{3});
        hold.release();
        QTRY_COMPARE(slept(), (QList<int>{3, 3}));
        QCOMPARE(f.boxes.texts.size(), 1);
        f.now = f.now.addSecs(60);
        hold.release();
        QTRY_COMPARE(slept(), (QList<int>{3, 3, 3}));
        QCOMPARE(f.boxes.texts.size(), 2);
        QCOMPARE(f.boxes.texts.at(0), f.boxes.texts.at(1));
        f.now = f.now.addSecs(31);
        hold.release();
        f.wait_idle();
        QCOMPARE(slept().size(), 3);
        QCOMPARE(f.boxes.texts.size(), 3);
        QVERIFY(!f.tab->refresh_nodes_thread);
    }

    // A job without deadline and without sleep is given a deadline while it runs: when it ends it
    // starts again after 10 seconds, until the deadline.
    void deadline_given_to_a_job_without_sleep()
    {
        CloudTabFixture f;
        auto held = f.use_cloud<HoldingCloud>();
        f.open_tab();
        f.wait_idle();
        QMutex sleeps_mutex;
        QList<int> sleeps;
        QSemaphore asleep;
        vantrel::RefreshNodesThread::sleeper = [&](QThread &, int seconds) {
            {
                QMutexLocker lock(&sleeps_mutex);
                sleeps << seconds;
            }
            asleep.acquire();
        };
        const auto slept = [&] {
            QMutexLocker lock(&sleeps_mutex);
            return sleeps;
        };
        held->hold = true;
        f.tab->_refresh_nodes_async();
        QVERIFY(held->entered.tryAcquire(1, 10000));
        vantrel::RefreshNodesThread *job = f.tab->refresh_nodes_thread;
        QVERIFY(job && !job->auto_refresh_until && !job->initial_sleep);
        f.tab->_refresh_nodes_async(60);
        QCOMPARE(*job->auto_refresh_until, f.now.addSecs(60));
        QVERIFY(!job->initial_sleep);
        held->hold = false;
        held->release.release();
        QTRY_COMPARE(slept(), QList<int>{10});
        QCOMPARE(f.tab->refresh_nodes_thread.data(), job);
        f.now = f.now.addSecs(61);
        asleep.release();
        f.wait_idle();
        QCOMPARE(slept(), QList<int>{10});
        QVERIFY(!f.tab->refresh_nodes_thread);
    }

    // Closing the tab while an auto-refresh waits before its next pass ends the refresh: the
    // stopped job is not started again, lists nothing, and the closed tab shows no box.
    void closing_ends_the_auto_refresh()
    {
        CloudTabFixture f;
        CloudNode low = f.node(QStringLiteral("i-1"), QStringLiteral("low"));
        low.disk_free_percentage = 2.0;
        f.cloud->add_node(low);
        f.open_tab();
        f.wait_idle();
        std::atomic<int> sleeps{0};
        vantrel::RefreshNodesThread::sleeper = [&sleeps](QThread &job, int) {
            ++sleeps;
            while (!job.isInterruptionRequested())
                QThread::msleep(1);
        };
        f.tab->_refresh_nodes_async(90, 3);
        QPointer<vantrel::RefreshNodesThread> job = f.tab->refresh_nodes_thread.data();
        QVERIFY(job);
        QTRY_COMPARE_WITH_TIMEOUT(sleeps.load(), 1, 10000);
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        int changed = 0;
        f.signals->connect_to_on_cloud_nodes_changed(f.window.get(), [&changed] { ++changed; });
        f.tab->delete_();
        QVERIFY(job);
        QVERIFY(job->wait(10000));
        // The job's end reaches the tab (its finish is queued by now).
        QCoreApplication::sendPostedEvents();
        QVERIFY(job);
        QVERIFY(!job->isRunning());
        QCOMPARE(sleeps.load(), 1);
        QVERIFY(f.boxes.texts.isEmpty());
        QCOMPARE(changed, 0);
        QCOMPARE(f.cloud->call_names(), QStringList());
        QVERIFY(!f.tab->refresh_nodes_thread);
        // A request that still reaches the closed tab (a node command ending late) starts nothing.
        f.tab->_refresh_nodes_async(90, 3);
        QVERIFY(!f.tab->refresh_nodes_thread);
    }

    // A deadline of 0 seconds is the moment of the request: one pass, no repetition.
    void auto_refresh_of_zero_seconds_runs_once()
    {
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        f.cloud->clear_calls();
        f.tab->_refresh_nodes_async(0, 3);
        f.wait_idle();
        QCOMPARE(f.cloud->call_names(), QStringList{QStringLiteral("list_nodes")});
        QVERIFY(!f.tab->refresh_nodes_thread);
    }

    // A pass needs usable credentials, also when no region is chosen.
    void refresh_without_credentials_fails()
    {
        CloudTabFixture f;
        QVariantMap user = QVariant(vantrelcore::core_conf_glbl.cloud_config_list.first()).toMap();
        user.remove(QStringLiteral("access_key"));
        user.remove(QStringLiteral("secret_key"));
        user.insert(QStringLiteral("region"), QStringLiteral("xx-nowhere-1"));
        vantrelcore::core_conf_glbl.cloud_config_list = {user};
        f.open_tab();
        f.wait_idle();
        QVERIFY(!f.tab->selected_cloud_region_def());
        QCOMPARE(f.boxes.texts.size(), 1);
        QVERIFY2(f.boxes.texts.first().contains(QStringLiteral("Could not refresh cloud nodes")), qPrintable(f.boxes.texts.first()));
        QVERIFY2(f.boxes.details.first().contains(QStringLiteral("no usable AWS credentials")), qPrintable(f.boxes.details.first()));
    }

    // The widening is a tenth of the content width up to 20 pixels: a name column wider than
    // 200 pixels gains exactly 20, the narrow ready column a tenth of its width.
    void wide_columns_gain_at_most_20_pixels()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QString(60, QLatin1Char('W'))));
        f.open_tab();
        f.wait_idle();
        QTreeView *view = f.tab->nodes_tree_view;
        const int name_column = vantrel::VTLCloudNodeTreeModel::COLUMN_INDEX_NAME;
        const int ready_column = vantrel::VTLCloudNodeTreeModel::COLUMN_INDEX_READY;
        const int name_width = view->columnWidth(name_column);
        const int ready_width = view->columnWidth(ready_column);
        view->resizeColumnToContents(name_column);
        view->resizeColumnToContents(ready_column);
        const int name_content = view->columnWidth(name_column);
        const int ready_content = view->columnWidth(ready_column);
        QVERIFY2(name_content > 200, qPrintable(QString::number(name_content)));
        QCOMPARE(name_width, name_content + 20);
        QVERIFY2(ready_content < 200, qPrintable(QString::number(ready_content)));
        QCOMPARE(ready_width, ready_content + ready_content / 10);
    }

    // One row per node, each leading to its own node; a rebuild leaves no row current; every
    // column but the last gets a tenth of its content width, at most 20 pixels.
    void node_rows_and_selection()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("twin")));
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("twin")));
        f.open_tab();
        f.wait_idle();
        QTreeView *view = f.tab->nodes_tree_view;
        QCOMPARE(view->model()->columnCount(), 14);
        QList<int> widths;
        for (int column = 0; column < 13; ++column)
            widths << view->columnWidth(column);
        for (int column = 0; column < 13; ++column) {
            view->resizeColumnToContents(column);
            const int content = view->columnWidth(column);
            QCOMPARE(widths.at(column), content + std::min(content / 10, 20));
        }
        const auto click_row = [view](int row) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 2)).center());
        };
        click_row(1);
        QCOMPARE(f.tab->_get_selected_node()->instance_id, QStringLiteral("i-2"));
        click_row(0);
        QCOMPARE(f.tab->_get_selected_node()->instance_id, QStringLiteral("i-1"));
        f.tab->_cloud_nodes_changed();
        QVERIFY(!f.tab->_get_selected_node());
        // A row whose node has left the list leads nowhere.
        click_row(0);
        {
            QMutexLocker lock(&f.tab->api_manager->cloud_manager->lock());
            f.tab->api_manager->cloud_manager->node_list.removeFirst();
        }
        QVERIFY(!f.tab->_get_selected_node());
    }

    // Each rebuild hands the view a new model and lets the old one go once the view shows the
    // new one: a refresh every few seconds keeps one model alive, not one per pass. The rows
    // are leaves.
    void rebuild_releases_the_previous_model()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("first")));
        f.open_tab();
        f.wait_idle();
        QTreeView *view = f.tab->nodes_tree_view;
        QPointer<QAbstractItemModel> before(view->model());
        QVERIFY(before);
        QCOMPARE(before->rowCount(before->index(0, 0)), 0);
        QVERIFY(!before->hasChildren(before->index(0, 0)));
        QList<QPointer<QAbstractItemModel>> shown;
        connect(before.data(), &QObject::destroyed, this, [&shown, view] { shown << QPointer<QAbstractItemModel>(view->model()); });
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("second")));
        f.trigger(QStringLiteral("reload"));
        f.wait_idle();
        QVERIFY(!before);
        // When the old model went, the view already showed its successor.
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first());
        QCOMPARE(shown.first().data(), view->model());
        QCOMPARE(view->model()->rowCount(), 2);
        QCOMPARE(view->model()->index(1, 2).data().toString(), QStringLiteral("second"));
        for (int row = 0; row < 2; ++row)
            QVERIFY(!view->model()->hasChildren(view->model()->index(row, 0)));
        QPointer<QAbstractItemModel> second(view->model());
        f.tab->_cloud_nodes_changed();
        QVERIFY(!second);
        QVERIFY(view->model());
    }

    // Empty entries of the engine's list get no row; the nodes before and after them keep
    // theirs, each leading to its own node.
    void empty_list_entries_get_no_row()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("first")));
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("second")));
        f.open_tab();
        f.wait_idle();
        {
            QMutexLocker lock(&f.tab->api_manager->cloud_manager->lock());
            auto &list = f.tab->api_manager->cloud_manager->node_list;
            list.insert(1, nullptr);
            list.prepend(nullptr);
            list.append(nullptr);
        }
        f.tab->_cloud_nodes_changed();
        QTreeView *view = f.tab->nodes_tree_view;
        QAbstractItemModel *model = view->model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("first"));
        QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("second"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(1, 2)).center());
        QVERIFY(f.tab->_get_selected_node());
        QCOMPARE(f.tab->_get_selected_node()->instance_id, QStringLiteral("i-2"));
    }

    // Each row reads its node's own figures, each in its own column: a figure shown under
    // another column's header (free memory as total memory, GPUs as CPUs) is caught.
    void node_rows_show_their_nodes_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("reported");  // the node has reported its memory, disk and workers
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("ready, figures reported")
            << int(NodeState::RUNNING) << true << true
            << QStringList{"Running", "Ready!", "alpha", "g4dn.xlarge", "4", "1", "16.0 GB", "6.5 GB", "40.5",
                           "100 GB", "30.5 GB", "30", "3", "i-1"};
        QTest::newRow("running, not ready yet")
            << int(NodeState::RUNNING) << false << false
            << QStringList{"Running", "Waiting..", "alpha", "g4dn.xlarge", "4", "1", "16.0 GB", "", "", "", "", "", "0", "i-1"};
        QTest::newRow("stopped")
            << int(NodeState::STOPPED) << false << false
            << QStringList{"Stopped", "", "alpha", "g4dn.xlarge", "4", "1", "16.0 GB", "", "", "", "", "", "0", "i-1"};
    }
    void node_rows_show_their_nodes()
    {
        QFETCH(int, state);
        QFETCH(bool, ready);
        QFETCH(bool, reported);
        QFETCH(QStringList, cells);
        CloudTabFixture f;
        CloudNode node = f.node(QStringLiteral("i-1"), QStringLiteral("alpha"), NodeState(state));
        node.instance_type_def.instance_type = QStringLiteral("g4dn.xlarge");
        node.instance_type_def.cpu_cores = 4;
        node.instance_type_def.gpu_cores = 1;
        node.instance_type_def.memory_gb = 16;
        if (reported) {
            node.free_mem_gb = 6.5;
            node.free_mem_percentage = 40.5;
            node.disk_total = qint64(100) * 1073741824;
            node.disk_free = qint64(61) * 1073741824 / 2;
            node.disk_free_percentage = 30.0;
            node.workers_count = 3;
        }
        f.cloud->add_node(node, ready);
        f.open_tab();
        f.wait_idle();
        QAbstractItemModel *model = f.tab->nodes_tree_view->model();
        QCOMPARE(model->rowCount(), 1);
        QStringList shown;
        for (int column = 0; column < model->columnCount(); ++column)
            shown << model->index(0, column).data().toString();
        QCOMPARE(shown, cells);
    }

    // An empty list: the fourteen headers, no row, and the widths stay as they were; with rows
    // the last column ("Instance Id") is never widened.
    void empty_list_and_the_last_column()
    {
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        QTreeView *view = f.tab->nodes_tree_view;
        // The last column would stretch to the view's edge: kept at its own width here, so that
        // a change by the rebuild shows.
        view->header()->setStretchLastSection(false);
        QCOMPARE(view->model()->columnCount(), 14);
        QCOMPARE(view->model()->rowCount(), 0);
        QCOMPARE(view->model()->headerData(13, Qt::Horizontal).toString(), QStringLiteral("Instance Id"));
        for (int column = 0; column < 14; ++column)
            view->setColumnWidth(column, 33);
        f.tab->_cloud_nodes_changed();
        for (int column = 0; column < 14; ++column)
            QCOMPARE(view->columnWidth(column), 33);
        f.cloud->add_node(f.node(QStringLiteral("i-0123456789abcdef0"), QStringLiteral("n1")));
        f.trigger(QStringLiteral("reload"));
        f.wait_idle();
        QCOMPARE(view->model()->rowCount(), 1);
        QCOMPARE(view->columnWidth(13), 33);
        QVERIFY(view->columnWidth(2) != 33);
    }

    // Each fitted column is widened by a tenth of its width, at most by 20 pixels: a wide
    // column (a long node name) gets the 20, a narrow one its tenth.
    void fitted_columns_get_a_tenth_more_up_to_twenty_pixels()
    {
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        f.cloud->add_node(f.node(QStringLiteral("i-0123456789abcdef0"), QString(80, QLatin1Char('W'))));
        f.trigger(QStringLiteral("reload"));
        f.wait_idle();
        QTreeView *view = f.tab->nodes_tree_view;
        QCOMPARE(view->model()->rowCount(), 1);
        bool capped = false;
        bool tenth = false;
        for (int column = 0; column < 13; ++column) {
            const int shown = view->columnWidth(column);
            view->resizeColumnToContents(column);
            const int fitted = view->columnWidth(column);
            const int expected_margin = std::min(fitted / 10, 20);
            QCOMPARE(shown, fitted + expected_margin);
            capped = capped || (fitted >= 210 && expected_margin == 20);
            tenth = tenth || (fitted >= 30 && fitted < 200);
        }
        QVERIFY(capped);
        QVERIFY(tenth);
    }

    // A fitted column gains a tenth of its content width, cut to a whole pixel and at most 20;
    // the "Instance Id" column keeps its width whatever its content.
    void fitted_column_widths_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("widened");
        QTest::newRow("150 gains 15") << 150 << 165;
        QTest::newRow("300 gains the capped 20") << 300 << 320;
        QTest::newRow("9 gains nothing") << 9 << 9;
        QTest::newRow("39 gains 3, not 4") << 39 << 42;
        QTest::newRow("200 gains exactly 20") << 200 << 220;
    }
    void fitted_column_widths()
    {
        QFETCH(int, content);
        QFETCH(int, widened);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.open_tab();
        f.wait_idle();
        QTreeView *view = f.tab->nodes_tree_view;
        // The header's own width would count in the fit: hidden, the cells alone decide.
        view->header()->hide();
        view->header()->setStretchLastSection(false);
        view->header()->setMinimumSectionSize(0);
        const int column = vantrel::VTLCloudNodeTreeModel::COLUMN_INDEX_NAME;
        const int last = vantrel::VTLCloudNodeTreeModel::COLUMN_INDEX_INSTANCE_ID;
        view->setItemDelegateForColumn(column, new FixedWidthDelegate(content, view));
        view->setItemDelegateForColumn(last, new FixedWidthDelegate(content, view));
        view->setColumnWidth(last, 33);
        f.tab->_refresh_nodes_tree_view();
        QCOMPARE(view->model()->rowCount(), 1);
        QCOMPARE(view->columnWidth(column), widened);
        QCOMPARE(view->columnWidth(last), 33);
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
        // The percentage as the node reported it, every digit kept.
        CloudNode tight = f.node(QStringLiteral("i-4"), QStringLiteral("tight"));
        tight.free_mem_percentage = 4.123456789;
        // Exactly at the memory threshold is low as well.
        CloudNode edge = f.node(QStringLiteral("i-5"), QStringLiteral("edge"));
        edge.free_mem_percentage = vantrelcore::CoreDef::LOW_MEMORY_WARNING_LEVEL_PERCENTAGE;
        edge.disk_free_percentage = vantrelcore::CoreDef::LOW_DISK_WARNING_LEVEL_PERCENTAGE + 0.5;
        // Running but still starting: its readiness decides, not its state.
        CloudNode starting = f.node(QStringLiteral("i-7"), QStringLiteral("starting"));
        starting.disk_free_percentage = 1.0;
        starting.free_mem_percentage = 1.0;
        f.cloud->add_node(low);
        f.cloud->add_node(off);
        f.cloud->add_node(starting, false);
        f.cloud->set_never_ready(QStringLiteral("i-7"));
        f.cloud->add_node(fine);
        f.cloud->add_node(tight);
        // A tiny percentage in plain decimal form, not with an exponent.
        CloudNode sliver = f.node(QStringLiteral("i-6"), QStringLiteral("sliver"));
        sliver.free_mem_percentage = 0.00005;
        f.cloud->add_node(edge);
        f.cloud->add_node(sliver);
        f.open_tab();
        f.wait_idle();
        QVERIFY(f.row_names().contains(QStringLiteral("starting")));
        // Shown as a running node that is not ready yet.
        QCOMPARE(f.tab->nodes_tree_view->model()->index(f.row_names().indexOf(QStringLiteral("starting")), 1).data().toString(),
                 QStringLiteral("Waiting.."));
        QCOMPARE(f.boxes.texts, (QStringList{QStringLiteral("Your cloud node : low is running low on disk space. \nPlease free up some space to work with node as expected."),
                                             QStringLiteral("Your cloud node : low is running low on memory (% 5.5) \nPlease consider launching a new cloud node with more memory capacity"),
                                             QStringLiteral("Your cloud node : tight is running low on memory (% 4.123456789) \nPlease consider launching a new cloud node with more memory capacity"),
                                             QStringLiteral("Your cloud node : edge is running low on memory (% 10) \nPlease consider launching a new cloud node with more memory capacity"),
                                             QStringLiteral("Your cloud node : sliver is running low on memory (% 0.00005) \nPlease consider launching a new cloud node with more memory capacity")}));
        // Each a warning box under the warning's own title.
        QCOMPARE(f.boxes.titles, QStringList(5, QStringLiteral("Warning")));
        // Nothing is remembered: the next pass warns again.
        f.boxes.texts.clear();
        f.trigger(QStringLiteral("reload"));
        f.wait_idle();
        QCOMPARE(f.boxes.texts.size(), 5);
    }

    // A changed list is shown first, then announced, then warned about: whoever hears of the
    // change finds the new rows, and the warnings come last.
    void changed_nodes_rebuild_announce_then_warn()
    {
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        QStringList events;
        f.signals->connect_to_on_cloud_nodes_changed(f.window.get(), [&] {
            events << QStringLiteral("announced, rows: ") + f.row_names().join(QLatin1Char(','));
        });
        vantrel::MsgBox::set_test_handler([&](QMessageBox &box) {
            events << QStringLiteral("box, rows: ") + f.row_names().join(QLatin1Char(','));
            Q_UNUSED(box);
            return QMessageBox::Ok;
        });
        CloudNode low = f.node(QStringLiteral("i-1"), QStringLiteral("low"));
        low.disk_free_percentage = 1.0;
        f.cloud->add_node(low);
        f.trigger(QStringLiteral("reload"));
        f.wait_idle();
        QCOMPARE(events, (QStringList{QStringLiteral("announced, rows: low"), QStringLiteral("box, rows: low")}));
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
        QCOMPARE(f.boxes.buttons, QList<QMessageBox::StandardButtons>{QMessageBox::Yes | QMessageBox::No});
        QCOMPARE(f.boxes.defaults, QList<QMessageBox::StandardButton>{QMessageBox::No});
        QVERIFY2(f.boxes.texts.first().contains(says), qPrintable(f.boxes.texts.first()));
        if (instance_id == QLatin1String("i-1"))
            QCOMPARE(f.boxes.texts.first(), QStringLiteral("[ You will lose the data stored on this cloud node ]\n\nName: n1\nInstance-id: "
                                                           "i-1\n\nWould you like to terminate this cloud node?"));
        QVERIFY(!f.boxes.texts.first().contains(never_says));
        QVERIFY(f.cloud->calls().isEmpty());
    }

    void replication_data()
    {
        QTest::addColumn<QString>("outcome");  // the engine's answer: "ok", "none", "failed", "raises" or "unsettled"
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("details");  // part of the box's details; empty: none
        // The whole text shown: the failures are error boxes of the system, not of the user.
        const QString system_error = QStringLiteral("A system error occurred:\n\n");
        QTest::newRow("done") << "ok" << QStringLiteral("Replicating finished successfully") << QString();
        QTest::newRow("no result") << "none" << system_error + QStringLiteral("Replication unsuccessful.") << QString();
        QTest::newRow("failed") << "failed" << system_error + QStringLiteral("Replication finished with errors. Check the details...")
                                << QStringLiteral("copy of sales.csv failed");
        QTest::newRow("raises") << "raises" << system_error + QStringLiteral("Replication finished with errors. Check the details...")
                                << QStringLiteral("volume unreachable");
        // Neither an error nor a success, and no messages of its own: no success is announced,
        // and the details are the result's text.
        QTest::newRow("unsettled") << "unsettled"
                                   << system_error + QStringLiteral("Replication finished with errors. Check the details...")
                                   << QStringLiteral("copy not confirmed");
    }
    void replication()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, box);
        QFETCH(QString, details);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("source")));
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("a (b)")));
        f.cloud->add_node(f.node(QStringLiteral("i-3"), QStringLiteral("a (b) (c)")));
        OPResult failed = OPResult::fail(QStringLiteral("Replication failed"));
        failed.msgs = QStringList{QStringLiteral("copy of sales.csv failed")};
        OPResult unsettled;
        unsettled.msg = QStringLiteral("copy not confirmed");
        f.cloud->set_replicate_result(outcome == QLatin1String("ok")          ? std::optional<OPResult>(OPResult::ok())
                                      : outcome == QLatin1String("failed")    ? std::optional<OPResult>(failed)
                                      : outcome == QLatin1String("unsettled") ? std::optional<OPResult>(unsettled)
                                                                              : std::nullopt);
        if (outcome == QLatin1String("raises"))
            f.cloud->fail(QStringLiteral("replicate_node"), QStringLiteral("volume unreachable"));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("source"));
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringLiteral("a (b) (c) (i-3)")});
        f.cloud->clear_calls();
        QStringList statuses;
        connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) { statuses << text; });
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        f.trigger(QStringLiteral("replicate"));
        QCOMPARE(statuses.value(0), QStringLiteral("Replicating ..."));
        f.wait_idle();
        log.stop();
        // A copy that raised is logged at error level with its cause; an answer is not.
        QCOMPARE(log.levels_of(QStringLiteral("volume unreachable")),
                 outcome == QLatin1String("raises") ? QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::ERROR_LEVEL}
                                                    : QList<vantrelcore::LogLevel>{});
        QCOMPARE(vantrel::Prompt::requests().last().items,
                 (QStringList{QStringLiteral("a (b) (i-2)"), QStringLiteral("a (b) (c) (i-3)")}));
        // The first candidate is proposed and the list cannot be edited.
        QCOMPARE(vantrel::Prompt::requests().last().value.toInt(), 0);
        QVERIFY(!vantrel::Prompt::requests().last().editable);
        QCOMPARE(vantrel::Prompt::requests().last().title, QStringLiteral("Select target cloud node for replication"));
        QCOMPARE(vantrel::Prompt::requests().last().label, QStringLiteral("Source Cloud Node : source \nTarget Cloud Node : "));
        QCOMPARE(f.cloud->calls().size(), 1);
        QCOMPARE(f.cloud->calls().first().args.value(QStringLiteral("target")).toString(), QStringLiteral("i-3"));
        QCOMPARE(f.boxes.texts, QStringList{box});
        if (details.isEmpty())
            QVERIFY(f.boxes.details.first().isEmpty());
        else
            QVERIFY2(f.boxes.details.first().contains(details), qPrintable(f.boxes.details.first()));
    }

    // A refresh that rewrites the listed nodes while the copy runs changes nothing of the
    // request: it carries the two nodes as they were chosen.
    void replication_works_on_the_nodes_as_chosen()
    {
        CloudTabFixture f;
        auto rewriting = f.use_cloud<RewritingReplicationCloud>();
        rewriting->manager = f.state->cloud_manager;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("source")));
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("target")));
        f.cloud->set_replicate_result(OPResult::ok());
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("source"));
        f.boxes.texts.clear();
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringLiteral("target (i-2)")});
        f.trigger(QStringLiteral("replicate"));
        f.wait_idle();
        {
            QMutexLocker lock(&rewriting->seen_mutex);
            QCOMPARE(rewriting->seen, (QStringList{QStringLiteral("source"), QStringLiteral("target")}));
        }
        QCOMPARE(f.boxes.texts, QStringList{QStringLiteral("Replicating finished successfully")});
    }

    // Requests that end before a job: each shows at most its one box and copies nothing.
    void replication_refused_data()
    {
        QTest::addColumn<QString>("selected");  // empty: no node selected
        QTest::addColumn<int>("source_state");
        QTest::addColumn<bool>("other_ready");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("box");  // the whole text of the box shown; empty: none
        QTest::addColumn<int>("guides");
        QTest::addColumn<QString>("title");
        const QString not_running = QStringLiteral("You can only replicate the files of a running cloud node. \n\nIf the node does start "
                                                   "after you try rebooting a few times you can still manually copy your files. \nWould "
                                                   "you like to open a guide explaining how this is done?");
        QTest::newRow("nothing selected") << QString() << int(NodeState::RUNNING) << true << int(QMessageBox::Yes)
                                          << QStringLiteral("Cloud node is not selected, please select a cloud node to replicate") << 0
                                          << QStringLiteral("Info");
        QTest::newRow("stopped, guide declined") << "source" << int(NodeState::STOPPED) << true << int(QMessageBox::No) << not_running << 0
                                                 << QStringLiteral("Cloud node is not running");
        QTest::newRow("stopped, guide opened") << "source" << int(NodeState::STOPPED) << true << int(QMessageBox::Yes) << not_running << 1
                                               << QStringLiteral("Cloud node is not running");
        QTest::newRow("starting, guide declined") << "source" << int(NodeState::STARTING) << true << int(QMessageBox::No) << not_running
                                                  << 0 << QStringLiteral("Cloud node is not running");
        QTest::newRow("no other ready node") << "source" << int(NodeState::RUNNING) << false << int(QMessageBox::Yes)
                                             << QStringLiteral("To replicate a cloud node to another, you must have at least 2 cloud nodes. "
                                                               "\nPlease launch another.")
                                             << 0 << QStringLiteral("Please launch another cloud node");
        QTest::newRow("choice cancelled") << "source" << int(NodeState::RUNNING) << true << int(QMessageBox::Yes) << QString() << 0
                                          << QString();
    }
    void replication_refused()
    {
        QFETCH(QString, selected);
        QFETCH(int, source_state);
        QFETCH(bool, other_ready);
        QFETCH(int, answer);
        QFETCH(QString, box);
        QFETCH(int, guides);
        QFETCH(QString, title);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("source"), NodeState(source_state)));
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("other")), other_ready);
        f.open_tab();
        f.wait_idle();
        if (!selected.isEmpty())
            f.select(selected);
        f.boxes.texts.clear();
        f.boxes.titles.clear();
        f.boxes.defaults.clear();
        f.boxes.buttons.clear();
        f.boxes.answer = QMessageBox::StandardButton(answer);
        f.window->statusbar->clearMessage();
        f.cloud->clear_calls();
        vantrel::Prompt::queue_answer({.accepted = false});
        f.trigger(QStringLiteral("replicate"));
        f.wait_idle();
        QCOMPARE(f.boxes.texts, box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(f.boxes.titles, title.isEmpty() ? QStringList() : QStringList{title});
        // The question offers Yes and No and proposes the guide.
        if (title == QLatin1String("Cloud node is not running")) {
            QCOMPARE(f.boxes.buttons.first(), QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
            QCOMPARE(f.boxes.defaults.first(), QMessageBox::Yes);
        }
        QCOMPARE(f.opened.size(), guides);
        QVERIFY(!f.cloud->call_names().contains(QStringLiteral("replicate_node")));
        QVERIFY(f.window->statusbar->currentMessage().isEmpty());
    }

    // The chosen target is no longer listed when it is looked up (a refresh dropped it while the
    // choice was open): the request ends without a message, a status text or a copy.
    void replication_target_no_longer_listed()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("source")));
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("other")));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("source"));
        f.boxes.texts.clear();
        f.window->statusbar->clearMessage();
        f.cloud->clear_calls();
        QStringList statuses;
        connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) {
            if (!text.isEmpty())
                statuses << text;
        });
        // The application's node list as it stands after the refresh: neither node is in it.
        const auto listed = f.state->cloud_manager;
        f.state->cloud_manager = std::make_shared<vantrelcore::CloudManager>();
        const auto restore = qScopeGuard([&f, listed] { f.state->cloud_manager = listed; });
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringLiteral("other (i-2)")});
        f.trigger(QStringLiteral("replicate"));
        // The choice was offered, and nothing followed it.
        QCOMPARE(vantrel::Prompt::requests().last().items, QStringList{QStringLiteral("other (i-2)")});
        QVERIFY(statuses.isEmpty());
        QVERIFY(f.tab->tab_widget->findChildren<vantrel::ReplicateNodeThread *>().isEmpty());
        QVERIFY(f.state->thread_manager->running_threads().isEmpty());
        f.wait_idle();
        QVERIFY(f.boxes.texts.isEmpty());
        QVERIFY(!f.cloud->call_names().contains(QStringLiteral("replicate_node")));
    }

    // Closing the tab stops the jobs it holds, not a replication: that one is the thread
    // manager's, copies on and still reports its outcome.
    void replication_outlives_closing_the_tab()
    {
        CloudTabFixture f;
        auto held = f.use_cloud<HoldingReplicationCloud>();
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("source")));
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("good")));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("source"));
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        const auto let_go = qScopeGuard([&held] { held->release.release(1); });
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringLiteral("good (i-2)")});
        f.trigger(QStringLiteral("replicate"));
        QVERIFY(held->entered.tryAcquire(1, 10000));
        QList<QThread *> copies;
        for (QThread *thread : f.state->thread_manager->running_threads())
            if (dynamic_cast<vantrel::ReplicateNodeThread *>(thread))
                copies << thread;
        QCOMPARE(copies.size(), 1);
        f.tab->delete_();
        QVERIFY(!copies.first()->isInterruptionRequested());
        held->release.release(1);
        f.wait_idle();
        QCOMPARE(f.cloud->call_names(), QStringList{QStringLiteral("replicate_node")});
        QCOMPARE(f.boxes.texts.size(), 1);
        QVERIFY(f.boxes.texts.first().endsWith(QStringLiteral("Replicating finished successfully")));
    }

    // The thread manager stops a replication before its copy began: nothing is copied and
    // the user is told the replication was unsuccessful.
    void replication_stopped_before_the_copy()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("source")));
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("other")));
        f.cloud->set_replicate_result(OPResult::ok());
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("source"));
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        // The job takes the node list's lock before it asks for the copy: holding it keeps the
        // job short of the copy while it is stopped.
        QRecursiveMutex &list_lock = f.tab->api_manager->cloud_manager->lock();
        list_lock.lock();
        auto unlock = qScopeGuard([&list_lock] { list_lock.unlock(); });
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringLiteral("other (i-2)")});
        f.trigger(QStringLiteral("replicate"));
        // The thread manager holds the job from its start on.
        const auto copies = f.state->thread_manager->findChildren<vantrel::ReplicateNodeThread *>();
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies.first()->isRunning());
        copies.first()->requestInterruption();
        unlock.dismiss();
        list_lock.unlock();
        f.wait_idle();
        QVERIFY(!f.cloud->call_names().contains(QStringLiteral("replicate_node")));
        QCOMPARE(f.boxes.texts, QStringList{QStringLiteral("A system error occurred:\n\nReplication unsuccessful.")});
    }

    // A second replication asked for while the first still copies: both run at once and each
    // reports its own outcome.
    void replications_run_side_by_side()
    {
        CloudTabFixture f;
        auto held = f.use_cloud<HoldingReplicationCloud>();
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("source")));
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("good")));
        f.cloud->add_node(f.node(QStringLiteral("i-3"), QStringLiteral("bad")));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("source"));
        f.cloud->clear_calls();
        f.boxes.texts.clear();
        f.boxes.details.clear();
        const auto let_go = qScopeGuard([&held] { held->release.release(2); });
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringLiteral("good (i-2)")});
        f.trigger(QStringLiteral("replicate"));
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringLiteral("bad (i-3)")});
        f.trigger(QStringLiteral("replicate"));
        // Both copies are under way before either may end.
        QVERIFY(held->entered.tryAcquire(2, 10000));
        QVERIFY(f.boxes.texts.isEmpty());
        held->release.release(2);
        f.wait_idle();
        QStringList targets;
        for (const auto &call : f.cloud->calls())
            if (call.name == QLatin1String("replicate_node"))
                targets << call.args.value(QStringLiteral("target")).toString();
        targets.sort();
        QCOMPARE(targets, (QStringList{"i-2", "i-3"}));
        QCOMPARE(f.boxes.texts.size(), 2);
        const qsizetype failed_at = f.boxes.texts.first().endsWith(QStringLiteral("Check the details...")) ? 0 : 1;
        QVERIFY(f.boxes.texts.at(failed_at).endsWith(QStringLiteral("Replication finished with errors. Check the details...")));
        QVERIFY2(f.boxes.details.at(failed_at).contains(QStringLiteral("copy to i-3 failed")), qPrintable(f.boxes.details.at(failed_at)));
        QVERIFY(f.boxes.texts.at(1 - failed_at).endsWith(QStringLiteral("Replicating finished successfully")));
    }

    void logs_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("typed_path");
        QTest::addColumn<bool>("desktop_accepts");  // whether the desktop has an application for the file
        QTest::addColumn<QString>("saved_name");
        QTest::addColumn<bool>("older_file");  // a longer file of that name is there already
        QTest::newRow("saved as .log") << true << QStringLiteral("node.log") << true << QStringLiteral("node.log") << false;
        QTest::newRow("saved with .log forced") << true << QStringLiteral("node-log.txt") << true << QStringLiteral("node-log.txt.log") << false;
        QTest::newRow("script name made a log") << true << QStringLiteral("node-log.sh") << true << QStringLiteral("node-log.sh.log") << false;
        QTest::newRow("desktop cannot open it") << true << QStringLiteral("node.log") << false << QStringLiteral("node.log") << false;
        QTest::newRow("failed: the answer shown, save cancelled") << false << QString() << true << QString() << false;
        QTest::newRow("over an older, longer log") << true << QStringLiteral("node.log") << true << QStringLiteral("node.log") << true;
        // Empty path: the window is closed with OK, and no file is asked for.
        QTest::newRow("closed with OK") << true << QString() << true << QString() << false;
    }
    void logs()
    {
        QFETCH(bool, success);
        QFETCH(QString, typed_path);
        QFETCH(bool, desktop_accepts);
        QFETCH(QString, saved_name);
        QFETCH(bool, older_file);
        CloudTabFixture f;
        if (older_file) {
            QFile older(f.home.filePath(saved_name));
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write(QByteArray(4096, 'x'));
        }
        vantrelcore::OSHelper::set_launcher([&f, desktop_accepts](const QUrl &url) {
            f.opened << url;
            return desktop_accepts;
        });
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        // Node logs carry text beyond ASCII (user names, file names): it is saved as UTF-8.
        f.cloud->set_logs(QStringLiteral("core\\nline für Jürgen ✓"), QStringLiteral("audit\\ntrail"),
                          success ? OPResult::ok() : OPResult::fail(QStringLiteral("node unreachable"), QStringLiteral("timeout")));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        const bool press_ok = success && typed_path.isEmpty();
        const QString path = f.home.filePath(typed_path);
        if (success && !press_ok)
            vantrel::Prompt::queue_answer({.accepted = true, .value = path});
        else if (!success)
            vantrel::Prompt::queue_answer({.accepted = false});
        QString shown;
        QString title;
        QStringList statuses;
        // What the user had been told when the log window came up.
        QStringList boxes_before_window;
        QStringList statuses_before_window;
        // The log window, answered with Save (or OK) as soon as it shows; what the user types
        // into it first never reaches the file.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            boxes_before_window = f.boxes.texts;
            statuses_before_window = statuses;
            title = dialog->windowTitle();
            if (auto *text = dialog->findChild<QPlainTextEdit *>()) {
                shown = text->toPlainText();
                text->appendPlainText(QStringLiteral("typed by hand"));
            }
            dialog->findChild<QDialogButtonBox *>()->button(press_ok ? QDialogButtonBox::Ok : QDialogButtonBox::Save)->click();
        });
        poll.start();
        connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) { statuses << text; });
        f.trigger(QStringLiteral("node_log"));
        QCOMPARE(statuses.value(0), QStringLiteral("Loading logs of n1"));
        // A second request while the first runs is refused and starts no job.
        const QPointer<vantrel::NodeLogsThread> first = f.tab->node_logs_thread.data();
        QVERIFY(first);
        f.trigger(QStringLiteral("node_log"));
        QCOMPARE(f.boxes.texts.value(f.boxes.texts.size() - 1),
                 QStringLiteral("A system error occurred:\n\nView log is busy.\nAlready working on reading node logs.."));
        QCOMPARE(f.tab->node_logs_thread.data(), first.data());
        QTRY_VERIFY(!f.tab->node_logs_thread);
        QVERIFY2(statuses.contains(QStringLiteral("Completed loading cloud node logs")), qPrintable(statuses.join(QLatin1Char('|'))));
        QCOMPARE(title, QStringLiteral("Cloud node Log"));
        // The outcome is reported and the loading said to be over before the window opens.
        QCOMPARE(statuses_before_window.value(statuses_before_window.size() - 1), QStringLiteral("Completed loading cloud node logs"));
        QCOMPARE(boxes_before_window.join(QString()).contains(QStringLiteral("node unreachable")), !success);
        if (press_ok) {
            QVERIFY(vantrel::Prompt::requests().isEmpty());
            QVERIFY(f.opened.isEmpty());
            QCOMPARE(QDir(f.home.path()).entryList({QStringLiteral("*.log")}, QDir::Files), QStringList());
            return;
        }
        if (!success) {
            // The error box first, then the window with the node's answer; a cancelled save writes nothing.
            QVERIFY(f.boxes.texts.join(QString()).contains(QStringLiteral("node unreachable")));
            QCOMPARE(shown, QStringLiteral("Could not view cloud node logs. Message:\nnode unreachable\n\ntimeout"));
            QCOMPARE(vantrel::Prompt::requests().size(), 1);
            QVERIFY(f.opened.isEmpty());
            return;
        }
        // Both texts carry the node's escaped line breaks as real ones.
        QCOMPARE(shown, QStringLiteral("Audit Log:\naudit\ntrail\nCore Log:\ncore\nline für Jürgen ✓"));
        // The save dialog asked for a log file.
        const auto asked = vantrel::Prompt::requests();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().kind, vantrel::Prompt::Kind::SaveFileName);
        QCOMPARE(asked.first().filter, QStringLiteral("Log File (*.log)"));
        // A bare save dialog: no parent, no caption, no start folder or proposed name.
        QCOMPARE(asked.first().parent, static_cast<QWidget *>(nullptr));
        QVERIFY(asked.first().title.isEmpty());
        QVERIFY(asked.first().dir.isEmpty());
        const QString saved_path = f.home.filePath(saved_name);
        QFile saved(saved_path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // UTF-8 without a byte order mark; the line ends are the system's own.
        QByteArray bytes = saved.readAll();
        bytes.replace("\r\n", "\n");
        QCOMPARE(bytes, shown.toUtf8());
        QCOMPARE(QDir(f.home.path()).entryList(QDir::Files), QStringList{saved_name});
        // Whether or not the desktop could open it, the user is told where the log is.
        QCOMPARE(f.boxes.texts.last(), QStringLiteral("Cloud node log saved to ") + saved_path + QStringLiteral("\n\nOpening file."));
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(QFileInfo(f.opened.first().toLocalFile()).canonicalFilePath(), QFileInfo(saved_path).canonicalFilePath());
        QVERIFY(!f.tab->node_logs_thread);
    }

    // A name typed without ".log" is saved under that suffix: the save dialog only asked about the
    // name as typed, so a log file of the suffixed name is replaced only when the user says so.
    void log_saved_under_its_suffix_asks_before_replacing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("replaced") << int(QMessageBox::Yes);
        QTest::newRow("kept") << int(QMessageBox::No);
    }
    void log_saved_under_its_suffix_asks_before_replacing()
    {
        QFETCH(int, answer);
        CloudTabFixture f;
        const QString path = f.home.filePath(QStringLiteral("node.log"));
        {
            QFile older(path);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("older log");
        }
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.cloud->set_logs(QStringLiteral("core"), QStringLiteral("audit"), OPResult::ok());
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        vantrel::Prompt::queue_answer({.accepted = true, .value = f.home.filePath(QStringLiteral("node"))});
        const SaveWhenTheLogShows save_log;
        f.boxes.answer = QMessageBox::StandardButton(answer);
        f.boxes.texts.clear();
        f.boxes.buttons.clear();
        f.boxes.defaults.clear();
        f.trigger(QStringLiteral("node_log"));
        QTRY_VERIFY(!f.tab->node_logs_thread);
        const bool replaced = answer == QMessageBox::Yes;
        QCOMPARE(f.boxes.texts.value(0), path + QStringLiteral(" already exists.\nDo you want to replace it?"));
        QCOMPARE(f.boxes.buttons.value(0), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(f.boxes.defaults.value(0), QMessageBox::No);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QByteArray bytes = saved.readAll();
        bytes.replace("\r\n", "\n");
        QCOMPARE(bytes, replaced ? QByteArray("Audit Log:\naudit\nCore Log:\ncore") : QByteArray("older log"));
        QCOMPARE(f.opened.size(), replaced ? 1 : 0);
        QCOMPARE(f.boxes.texts.size(), replaced ? 2 : 1);
        if (replaced)
            QCOMPARE(f.boxes.texts.last(), QStringLiteral("Cloud node log saved to ") + path + QStringLiteral("\n\nOpening file."));
        QVERIFY(!QFileInfo::exists(f.home.filePath(QStringLiteral("node"))));
    }

    // A log request that raises: the error box carries the job's own text with the cause in its
    // details, the status bar still says the loading is over, there is no log to show, and the
    // tab takes the next request.
    void log_request_that_raises()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.cloud->fail(QStringLiteral("view_logs"), QStringLiteral("connection reset"));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        QStringList windows;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&windows] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                windows << dialog->windowTitle();
                dialog->reject();
            }
        });
        poll.start();
        QStringList statuses;
        connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) { statuses << text; });
        f.boxes.texts.clear();
        f.trigger(QStringLiteral("node_log"));
        QVERIFY(f.tab->node_logs_thread);
        QTRY_VERIFY(!f.tab->node_logs_thread);
        QCOMPARE(f.boxes.texts, QStringList{QStringLiteral("A system error occurred:\n\nCould not complete loading cloud node logs")});
        QVERIFY2(f.boxes.details.first().contains(QStringLiteral("connection reset")), qPrintable(f.boxes.details.first()));
        QCOMPARE(statuses.value(statuses.size() - 1), QStringLiteral("Completed loading cloud node logs"));
        QVERIFY(windows.isEmpty());
        f.trigger(QStringLiteral("node_log"));
        QVERIFY(f.tab->node_logs_thread);
        QTRY_VERIFY(!f.tab->node_logs_thread);
        QCOMPARE(f.boxes.texts.size(), 2);
    }

    // A refresh that rewrites the listed node while its log is being read: the request goes on
    // with the node as it was asked for, not with the object the refresh is rewriting.
    void log_request_reads_the_node_as_asked()
    {
        CloudTabFixture f;
        auto cloud = f.use_cloud<HeldLogsCloud>();
        const auto release = qScopeGuard([&cloud] { cloud->release.release(); });
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        poll.start();
        f.trigger(QStringLiteral("node_log"));
        QVERIFY(cloud->entered.tryAcquire(1, 10000));
        cloud->renamed = true;
        f.trigger(QStringLiteral("reload"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.tab->refresh_nodes_thread, 10000);
        QCOMPARE(f.row_names(), QStringList{QStringLiteral("n1 renamed")});
        cloud->release.release();
        QTRY_VERIFY_WITH_TIMEOUT(!f.tab->node_logs_thread, 10000);
        QCOMPARE(cloud->asked_name, QStringLiteral("n1"));
    }

    // A log that cannot be written: the failure goes on to the application's handler, nothing is
    // opened or confirmed, and the next request is accepted.
    void log_that_cannot_be_written()
    {
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.cloud->set_logs(QStringLiteral("core"), QStringLiteral("audit"), OPResult::ok());
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        auto *job = new vantrel::NodeLogsThread(f.tab->tab_widget, f.state.get(), f.tab->api_manager, f.tab->_get_selected_node(), {},
                                                QString(), QStringLiteral("Could not complete loading cloud node logs"));
        job->start();
        QVERIFY(job->wait(20000));
        QCoreApplication::processEvents();
        f.tab->node_logs_thread = job;
        const QString path = f.home.filePath(QStringLiteral("missing/node.log"));
        vantrel::Prompt::queue_answer({.accepted = true, .value = path});
        const SaveWhenTheLogShows save_log;
        f.boxes.texts.clear();
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, f.tab->_on_node_log_finished());
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(f.opened.isEmpty());
        QVERIFY(f.boxes.texts.filter(QStringLiteral("Cloud node log saved to")).isEmpty());
        QVERIFY(!f.tab->node_logs_thread);
        // The next request is accepted.
        QTimer close;
        close.setInterval(10);
        connect(&close, &QTimer::timeout, [&close] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                close.stop();
                dialog->reject();
            }
        });
        close.start();
        f.trigger(QStringLiteral("node_log"));
        QVERIFY(f.tab->node_logs_thread);
        QTRY_VERIFY(!f.tab->node_logs_thread);
    }

    // A finish without a log job in hand only logs the fault: no box, no status text, no
    // window, and the tab stays ready for the next request.
    void log_finish_without_a_job()
    {
        CloudTabFixture f;
        f.open_tab();
        f.wait_idle();
        f.boxes.texts.clear();
        f.window->statusbar->clearMessage();
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        f.tab->_on_node_log_finished();
        QCOMPARE(log.lines.filter(QStringLiteral("no node_logs_thread")).size(), 1);
        QVERIFY(f.boxes.texts.isEmpty());
        QVERIFY(f.window->statusbar->currentMessage().isEmpty());
        QVERIFY(!f.tab->node_logs_thread);
    }

    // The path reaches the terminal as one argument. On Windows the command interpreter reads
    // it as part of its command line, so a path holding one of its command characters is refused
    // (empty command) instead of being split into a second command.
    void terminal_commands_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("command");
        const QString plain = QStringLiteral("/p/it's here.sh");
        QTest::newRow("linux") << "linux" << plain
                               << QStringList{"gnome-terminal", "--", "bash", "-c", "\"$1\"; exec bash", "bash", plain};
        QTest::newRow("mac") << "mac" << plain << QStringList{"open", "-a", "Terminal", plain};
        QTest::newRow("windows") << "windows" << plain << QStringList{"cmd", "/c", "start", "cmd", "/k", plain};
        QTest::newRow("linux, ampersand") << "linux" << "/p/a&b.sh"
                                          << QStringList{"gnome-terminal", "--", "bash", "-c", "\"$1\"; exec bash", "bash", "/p/a&b.sh"};
        QTest::newRow("windows, ampersand") << "windows" << "C:/Users/A&B/ssh.sh" << QStringList{};
        QTest::newRow("windows, pipe") << "windows" << "C:/p|x/ssh.sh" << QStringList{};
        QTest::newRow("windows, redirection") << "windows" << "C:/p>x/ssh.sh" << QStringList{};
        QTest::newRow("windows, caret") << "windows" << "C:/p^x/ssh.sh" << QStringList{};
        QTest::newRow("windows, variable") << "windows" << "C:/%TEMP%/ssh.sh" << QStringList{};
    }
    void terminal_commands()
    {
        QFETCH(QString, os);
        QFETCH(QString, path);
        QFETCH(QStringList, command);
        if (command.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, CloudTab::terminal_command(os, path));
            return;
        }
        const auto [program, arguments] = CloudTab::terminal_command(os, path);
        QCOMPARE(QStringList{program} + arguments, command);
    }
    void terminal_unknown_os_and_ssh()
    {
        QVERIFY_THROWS_EXCEPTION(vantrel::cloud_tab_errors::SystemError,
                                 CloudTab::terminal_command(QStringLiteral("beos"), QStringLiteral("/p")));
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

    // The terminal follows the operating system the program runs on; on any other system the
    // command file is written, nothing is started and the error names its type for the
    // handler of uncaught errors. A terminal that cannot be started is an error too, and the
    // status bar does not say it is opening.
    void ssh_on_each_system_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("program");  // empty: nothing is started
        QTest::addColumn<QString>("error");    // type and text; empty: none
        QTest::newRow("linux") << "linux" << true << "gnome-terminal" << QString();
        QTest::newRow("mac") << "mac" << true << "open" << QString();
        QTest::newRow("windows") << "windows" << true << "cmd" << QString();
        QTest::newRow("other system") << "beos" << true << QString()
                                      << "SystemError: Don't know how to open ssh terminal for your OS";
        QTest::newRow("terminal does not start") << "linux" << false << "gnome-terminal"
                                                 << "VTLError: Could not open a terminal (gnome-terminal)";
    }
    void ssh_on_each_system()
    {
        QFETCH(QString, os);
        QFETCH(bool, starts);
        QFETCH(QString, program);
        QFETCH(QString, error);
        CloudTabFixture f;
        CloudNode n = f.node(QStringLiteral("i-1"), QStringLiteral("n1"));
        n.dns_address = QStringLiteral("ec2-1-2-3-4.compute.example.com");
        f.cloud->add_node(n);
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        vantrelcore::OSHelper::set_os_name(os);
        const auto restore = qScopeGuard([] { vantrelcore::OSHelper::set_os_name(QString()); });
        QStringList tried;
        QList<bool> executable_when_started;
        vantrel::CloudTab::set_detached_starter([&tried, &executable_when_started, starts](const QString &started_program,
                                                                                          const QStringList &arguments) {
            tried << started_program;
            executable_when_started << QFileInfo(arguments.last()).isExecutable();
            return starts;
        });
        f.window->statusbar->clearMessage();
        QString raised;
        try {
            f.tab->_on_ssh();
        } catch (const std::exception &e) {
            raised = vantrelcore::Err::type_name(e) + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
        QCOMPARE(raised, error);
        QCOMPARE(tried, program.isEmpty() ? QStringList() : QStringList{program});
        // The file is made executable before the terminal runs it, except on Windows, where
        // the one command runs the file as it is.
        QCOMPARE(executable_when_started, program.isEmpty() ? QList<bool>() : QList<bool>{os != QLatin1String("windows")});
        QCOMPARE(f.window->statusbar->currentMessage(), error.isEmpty() ? QStringLiteral("Opening terminal for node n1") : QString());
        // The command file is written before the system is looked at.
        bool written = false;
        QDirIterator it(f.home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("ubuntu@ec2-1-2-3-4.compute.example.com"))
                written = true;
        }
        QVERIFY(written);
    }

    // The engine cannot write the command file (here: the node has no usable address): the
    // error leaves the handler before any terminal is started, and nothing is announced.
    void ssh_command_file_fails()
    {
        CloudTabFixture f;
        CloudNode n = f.node(QStringLiteral("i-1"), QStringLiteral("n1"));
        n.dns_address = QStringLiteral("-o ProxyCommand=x");
        f.cloud->add_node(n);
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("n1"));
        vantrelcore::OSHelper::set_os_name(QStringLiteral("linux"));
        const auto restore = qScopeGuard([] { vantrelcore::OSHelper::set_os_name(QString()); });
        QStringList tried;
        vantrel::CloudTab::set_detached_starter([&tried](const QString &program, const QStringList &) {
            tried << program;
            return true;
        });
        f.window->statusbar->clearMessage();
        QString raised;
        try {
            f.tab->_on_ssh();
        } catch (const std::exception &e) {
            raised = QString::fromUtf8(e.what());
        }
        QCOMPARE(raised, QStringLiteral("The node has no usable DNS name"));
        QVERIFY(tried.isEmpty());
        QVERIFY(f.window->statusbar->currentMessage().isEmpty());
    }

    // Any selected node gets its terminal, ready or not; without a selection only the box.
    void ssh_terminal_data()
    {
        QTest::addColumn<QString>("selected");  // empty: none
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("status");
        QTest::newRow("nothing selected") << QString() << QStringLiteral("Node is not selected, please select a node to use ssh connection.")
                                          << QString();
        QTest::newRow("stopped node") << "off" << QString() << QStringLiteral("Opening terminal for node off");
    }
    void ssh_terminal()
    {
        QFETCH(QString, selected);
        QFETCH(QString, box);
        QFETCH(QString, status);
        CloudTabFixture f;
        CloudNode n = f.node(QStringLiteral("i-2"), QStringLiteral("off"), NodeState::STOPPED);
        n.dns_address = QStringLiteral("ec2-5-6-7-8.compute.example.com");
        f.cloud->add_node(n);
        f.open_tab();
        f.wait_idle();
        if (!selected.isEmpty())
            f.select(selected);
        f.boxes.texts.clear();
        f.window->statusbar->clearMessage();
        f.trigger(QStringLiteral("ssh"));
        QCOMPARE(f.boxes.texts, box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(f.started.size(), status.isEmpty() ? 0 : 1);
        QCOMPARE(f.window->statusbar->currentMessage(), status);
        // The node's command file exists exactly when a node was selected, ready or not.
        bool written = false;
        QDirIterator it(f.home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("ec2-5-6-7-8.compute.example.com"))
                written = true;
        }
        QCOMPARE(written, !selected.isEmpty());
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
        // Nothing selected: each handler answers with its message and opens nothing.
        f.boxes.texts.clear();
        f.trigger(QStringLiteral("notebook"));
        f.trigger(QStringLiteral("mlflow"));
        f.trigger(QStringLiteral("airflow"));
        QTest::qWait(0);
        QVERIFY(events.isEmpty());
        QCOMPARE(f.boxes.texts, (QStringList{QStringLiteral("Please select a cloud node which is ready to use Jupyter Notebook"),
                                             QStringLiteral("Please select a cloud node which is ready to use Mlflow"),
                                             QStringLiteral("Please select a cloud node which is ready to use Airflow")}));
        f.select(QStringLiteral("n1"));
        f.trigger(QStringLiteral("notebook"));
        f.trigger(QStringLiteral("mlflow"));
        f.trigger(QStringLiteral("airflow"));
        QTest::qWait(0);
        QCOMPARE(events, (QStringList{"jupyter_lab|http://127.0.0.1:{port}/lab|n1|n1 notebook|jupyter notebook on n1",
                                      "mlflow|http://127.0.0.1:{port}|n1|n1 MLflow|MLflow UI on n1",
                                      "airflow|http://127.0.0.1:{port}|n1|n1 Airflow|Airflow UI on n1"}));
        // A second click is a second event.
        f.trigger(QStringLiteral("notebook"));
        QTest::qWait(0);
        QCOMPARE(events.size(), 4);
        QCOMPARE(events.at(3), events.at(0));
        // The pages are the event's receiver's to open: the window still holds this tab alone.
        QCOMPARE(f.window->tab_holder->count(), 1);
        QCOMPARE(f.window->tab_holder->widget(0), f.tab->tab_widget);
        f.select(QStringLiteral("n2"));
        f.trigger(QStringLiteral("notebook"));
        QTest::qWait(0);
        QCOMPARE(events.size(), 4);
        QCOMPARE(f.boxes.texts.last(), QStringLiteral("Please select a cloud node which is ready to use Jupyter Notebook"));
        f.trigger(QStringLiteral("mlflow"));
        f.trigger(QStringLiteral("airflow"));
        QTest::qWait(0);
        QCOMPARE(events.size(), 4);
        QCOMPARE(f.boxes.texts.mid(f.boxes.texts.size() - 2),
                 (QStringList{QStringLiteral("Please select a cloud node which is ready to use Mlflow"),
                              QStringLiteral("Please select a cloud node which is ready to use Airflow")}));
        // Nor is the log of a node that is not ready read.
        f.window->statusbar->clearMessage();
        f.trigger(QStringLiteral("node_log"));
        QCOMPARE(f.boxes.texts.last(),
                 QStringLiteral("An error occurred:\n\nCloud node is not ready.\nPlease select a cloud node which is in ready state to view its logs."));
        QVERIFY(!f.tab->node_logs_thread);
        QVERIFY(f.window->statusbar->currentMessage().isEmpty());
    }

    // A node that runs but whose worker is not up yet is not ready: its pages are refused like
    // those of a stopped node, while its terminal opens all the same.
    void a_running_node_not_yet_ready_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("box");  // empty: no box, a terminal opens
        QTest::newRow("notebook") << "notebook" << "Please select a cloud node which is ready to use Jupyter Notebook";
        QTest::newRow("mlflow") << "mlflow" << "Please select a cloud node which is ready to use Mlflow";
        QTest::newRow("airflow") << "airflow" << "Please select a cloud node which is ready to use Airflow";
        QTest::newRow("terminal") << "ssh" << QString();
    }
    void a_running_node_not_yet_ready()
    {
        QFETCH(QString, action);
        QFETCH(QString, box);
        CloudTabFixture f;
        CloudNode n = f.node(QStringLiteral("i-3"), QStringLiteral("booting"));
        n.dns_address = QStringLiteral("ec2-9-9-9-9.compute.example.com");
        f.cloud->add_node(n, false);
        f.cloud->set_never_ready(QStringLiteral("i-3"));
        QStringList events;
        f.signals->connect_to_on_open_ext_svc_web_page(
            f.window.get(), [&events](const QString &svc, const QString &, const vantrel::CloudNodePtr &, const QString &,
                                      const QString &) { events << svc; });
        f.open_tab();
        f.wait_idle();
        f.select(QStringLiteral("booting"));
        const auto node = f.tab->_get_selected_node();
        QVERIFY(node);
        QCOMPARE(f.tab->_fields_of(*node).state, NodeState::RUNNING);
        QVERIFY(!f.tab->_fields_of(*node).ready);
        f.boxes.texts.clear();
        f.window->statusbar->clearMessage();
        f.trigger(action);
        QTest::qWait(0);
        QVERIFY(events.isEmpty());
        QCOMPARE(f.boxes.texts, box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(f.started.size(), box.isEmpty() ? 1 : 0);
        QCOMPARE(f.window->statusbar->currentMessage(),
                 box.isEmpty() ? QStringLiteral("Opening terminal for node booting") : QString());
    }
};

QTEST_MAIN(TestCloudTab)
#include "tst_cloud_tab.moc"
