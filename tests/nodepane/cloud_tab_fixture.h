#pragma once
// The Cloud Nodes tab over the scripted cloud: a small main window, a default AWS user (or
// none), a test clock for the cloud and the refresh windows, boxes and prompts answered
// through their seams, and refresh passes that never sleep.

#include <QtTest>

#include <QTemporaryDir>

#include "alertbox/prompt.h"
#include "nodepane/cloud_tab.h"
#include "support/box_answers.h"
#include "support/fake_main_win.h"
#include "vantrelcore/cloud/cloud_conf.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/cloud_provider.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/tunnel/tcp_tunnel_manager.h"
#include "vantrelcore/util.h"

namespace nodepane_test {

using vantrelcore::CloudNode;
using vantrelcore::NodeState;
using vantrelcore::OPResult;
using vantrelcore::ScriptedCloudProvider;

class Win : public testsupport::FakeMainWinBase {
public:
    Win()
    {
        toolbar->addAction(action_placeholder_for_tabs);
        resize(1200, 700);
    }
};

struct CloudTabFixture : testsupport::AppStateFixture<Win> {
    explicit CloudTabFixture(bool with_user = true)
    {
        QVERIFY(home.isValid());
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("VANTREL_CONFIG_DIR", QFile::encodeName(home.path() + QStringLiteral("/conf")));
        auto &conf = vantrelcore::core_conf_glbl;
        conf.cloud_config_list.clear();
        conf.cloud.default_config_index = -1;
        conf.cloud.always_wait_until_cloud_vendor_ready = false;
        conf.cloud.never_wait_until_cloud_vendor_ready = false;
        conf.cloud_latest_node_number = 0;
        region = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).first();
        if (with_user) {
            conf.cloud_config_list = {QVariantMap{{QStringLiteral("cloud_name"), QStringLiteral("AWS")},
                                                  {QStringLiteral("user_name"), QStringLiteral("analyst")},
                                                  {QStringLiteral("access_key"), QStringLiteral("AKIAEXAMPLEKEY1")},
                                                  {QStringLiteral("secret_key"), QStringLiteral("secret-part")},
                                                  {QStringLiteral("region"), region->name}}};
            conf.cloud.default_config_index = 0;
        }
        now = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
        cloud = std::make_shared<ScriptedCloudProvider>([this] { return now; });
        vantrelcore::CloudProvider::set_provider(cloud);
        vantrel::CloudTab::set_clock([this] { return now; });
        vantrel::RefreshNodesThread::sleeper = [](QThread &, int) {};
        vantrel::CloudTab::set_detached_starter([this](const QString &program, const QStringList &arguments) {
            started << (QStringList{program} + arguments);
            return true;
        });
        vantrelcore::OSHelper::set_launcher([this](const QUrl &url) {
            opened << url;
            return true;
        });
        vantrel::Prompt::set_test_mode(true);
        boxes.answer = QMessageBox::Yes;
    }

    ~CloudTabFixture()
    {
        if (tab) {
            tab->delete_();
            tab.reset();
        }
        vantrel::Prompt::set_test_mode(false);
        vantrelcore::OSHelper::set_launcher({});
        vantrel::CloudTab::set_detached_starter({});
        vantrel::CloudTab::set_launch_dialog_runner({});
        vantrel::CloudTab::set_clock({});
        vantrel::RefreshNodesThread::sleeper = {};
        vantrelcore::CloudProvider::set_provider(nullptr);
        vantrelcore::core_conf_glbl.cloud_config_list.clear();
        vantrelcore::core_conf_glbl.cloud.default_config_index = -1;
    }

    // Builds and opens the tab as the tab manager does, its page shown.
    void open_tab()
    {
        tab = vantrel::Tab::create<vantrel::CloudTab>(1, QStringLiteral("Cloud Nodes"), state.get(), vantrel::TabState::READY);
        window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
        window->show();
        QVERIFY(tab->open());
    }

    // Until no job of the tab runs or waits for its finish handling (the thread manager keeps
    // the dynamic ones as its children until then) and the refresh window has closed.
    bool idle() const
    {
        return state->thread_manager->running_threads().isEmpty() &&
               state->thread_manager->findChildren<QThread *>(Qt::FindDirectChildrenOnly).isEmpty() && !tab->refresh_nodes_thread &&
               !tab->node_logs_thread;
    }
    void wait_idle() { QTRY_VERIFY_WITH_TIMEOUT(idle(), 10000); }

    // The row of the node named `name`, made current as a click does.
    void select(const QString &name)
    {
        QAbstractItemModel *model = tab->nodes_tree_view->model();
        QVERIFY(model);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 2);
            if (index.data().toString() == name) {
                tab->nodes_tree_view->scrollTo(index);
                QTest::mouseClick(tab->nodes_tree_view->viewport(), Qt::LeftButton, {},
                                  tab->nodes_tree_view->visualRect(index).center());
                QCOMPARE(tab->_get_selected_node()->name, name);
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no row ") + name));
    }

    QStringList row_names() const
    {
        QStringList out;
        QAbstractItemModel *model = tab->nodes_tree_view->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            out << model->index(row, 2).data().toString();
        return out;
    }

    void trigger(const QString &name)
    {
        QAction *action = tab->_find_action(name)->popup_action;
        QVERIFY(action);
        action->trigger();
    }

    // The developer tools' note of the node they work with, as they leave it; its path.
    static QString write_dev_instance_file()
    {
        const QString path = vantrel::CloudTab::dev_instance_file_path(QDir::homePath());
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("i-0123 dev node") != 15)
            qFatal("could not write the developer instance file %s", qPrintable(path));
        return path;
    }

    // A listed node's uuid, which, as for a launched node, is not its instance id.
    static QString uuid_of(const QString &instance_id) { return QStringLiteral("0f3c9a4e-uuid-of-") + instance_id; }

    CloudNode node(const QString &instance_id, const QString &name, NodeState node_state = NodeState::RUNNING)
    {
        CloudNode n;
        n.instance_id = instance_id;
        n.uuid = uuid_of(instance_id);
        n.name = name;
        n.state = node_state;
        n.region = region;
        n.instance_type_def.instance_type = QStringLiteral("m5.large");
        n.instance_type_def.cpu_cores = 2;
        n.instance_type_def.memory_gb = 8;
        return n;
    }

    QTemporaryDir home;
    vantrelcore::CloudRegionDefPtr region;
    QDateTime now;
    std::shared_ptr<ScriptedCloudProvider> cloud;

    // Puts a cloud of the test's own kind, on the fixture's clock, in place of the scripted one.
    template <class Cloud>
    std::shared_ptr<Cloud> use_cloud()
    {
        auto own = std::make_shared<Cloud>([this] { return now; });
        vantrelcore::CloudProvider::set_provider(own);
        cloud = own;
        return own;
    }
    std::unique_ptr<vantrel::CloudTab> tab;
    testsupport::BoxAnswers boxes;
    QList<QStringList> started;
    QList<QUrl> opened;
};

}  // namespace nodepane_test
