#pragma once
// A worksheet tab on a small main window: the application state, recorded message boxes and
// file prompts, and helpers that wait for the tab's jobs.

#include "support/job_ended.h"
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "pagekeeper/tab_manager.h"
#include "sheetchrome/ws_tab_ui.h"
#include "sheetview/ws_tab.h"
#include "support/file_test_util.h"
#include "tab/tab_fixture.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/frame/data_frame.h"

struct ShownBox {
    QString title;
    QString text;
    QString details;
    QImage picture;  // the box's own picture; null when it shows a standard icon
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
};

struct SheetviewFixture : TabFixture {
    SheetviewFixture()
    {
        vantrel::icons_glbl.reset_icons();
        vantrel::MsgBox::set_test_handler([this](QMessageBox &box) {
            shown.append({box.windowTitle(), box.text(), box.detailedText(),
                          box.icon() == QMessageBox::NoIcon ? box.iconPixmap().toImage() : QImage(),
                          box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton,
                          box.standardButtons()});
            return answer;
        });
        vantrel::Prompt::set_test_mode(true);
        window->show();
    }

    ~SheetviewFixture()
    {
        tm_for_test.reset();
        for (vantrel::WSTab *tab : tabs) {
            if (!tab)
                continue;
            tab->delete_();
            (void)QTest::qWaitFor([&] { return !tab->clean_up_thread || testsupport::job_ended(tab->clean_up_thread); }, 5000);
            delete tab->tab_widget;
            delete tab;
        }
        vantrel::Prompt::set_test_mode(false);
        vantrel::MsgBox::set_test_handler({});
    }

    // A tab in the tab holder, not yet opened.
    vantrel::WSTab *make_tab(const QString &path, const QString &name = QStringLiteral("sales"))
    {
        auto tab = vantrel::Tab::create<vantrel::WSTab>(vantrel::WSTabArgs{
            .tab_id = ++last_id,
            .tab_name = name,
            .runtimecontext = state.get(),
            .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(path)});
        vantrel::WSTab *raw = tab.release();
        window->tab_holder->addTab(raw->tab_widget, name);
        tabs.append(raw);
        return raw;
    }

    // Waits until the tab is ready and none of its jobs runs.
    static bool wait_idle(vantrel::WSTab *tab)
    {
        const auto idle = [tab] {
            return tab->ready() && !tab->load_thread && !(tab->step_thread && tab->step_thread->isRunning())
                && !(tab->step_node_thread && tab->step_node_thread->isRunning())
                && !(tab->get_ws_state_thread && tab->get_ws_state_thread->isRunning())
                && !(tab->get_df_thread && tab->get_df_thread->isRunning());
        };
        if (!QTest::qWaitFor(idle, 20000))
            return false;
        QCoreApplication::processEvents();
        return idle();
    }

    // A worksheet tab made from `args` (on this fixture's application state), in the window's
    // tab area but not opened yet.
    vantrel::WSTab *add_tab(vantrel::WSTabArgs args)
    {
        args.runtimecontext = state.get();
        vantrel::WSTab *raw = vantrel::Tab::create<vantrel::WSTab>(std::move(args)).release();
        window->tab_holder->addTab(raw->tab_widget, raw->tab_name());
        tabs.append(raw);
        return raw;
    }
    // A worksheet tab on the file, in the window's tab area but not opened yet.
    vantrel::WSTab *add_on(const QString &path, const vantrel::CloudNodePtr &on_node,
                           const QString &name = QStringLiteral("sales"))
    {
        return add_tab({.tab_id = ++last_id,
                        .tab_name = name,
                        .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(path),
                        .node = on_node});
    }

    // A tab over a local file on the given node, opened and loaded.
    vantrel::WSTab *open_on(const QString &path, const vantrel::CloudNodePtr &on_node,
                            const QString &name = QStringLiteral("sales"))
    {
        vantrel::WSTab *raw = add_on(path, on_node, name);
        raw->open();
        wait_idle(raw);
        return raw;
    }

    // A default cloud configuration is stored: the commands that need the cloud go ahead.
    void activate_cloud()
    {
        cloud_conf = std::make_unique<vantrelcore::CoreConf>(dir.filePath(QStringLiteral("conf")));
        cloud_conf->cloud_config_list = {QVariantMap{{QStringLiteral("cloud_name"), QStringLiteral("AWS")},
                                                     {QStringLiteral("user_name"), QStringLiteral("analyst")},
                                                     {QStringLiteral("region"), QStringLiteral("eu-north-1")}}};
        cloud_conf->cloud.default_config_index = 0;
        state->cloud_manager = std::make_shared<vantrelcore::CloudManager>(cloud_conf.get());
    }

    vantrel::WSTab *open_loaded(const QString &path, const QString &name = QStringLiteral("sales"))
    {
        vantrel::WSTab *tab = make_tab(path, name);
        tab->open();
        wait_idle(tab);
        return tab;
    }

    QString write_csv(const QString &name, const QByteArray &text)
    {
        const QString path = dir.filePath(name);
        testsupport::write_file(path, text);
        return path;
    }

    QStringList box_texts() const
    {
        QStringList texts;
        for (const ShownBox &box : shown)
            texts << box.text;
        return texts;
    }

    QStringList box_titles() const
    {
        QStringList titles;
        for (const ShownBox &box : shown)
            titles << box.title;
        return titles;
    }

    QTemporaryDir dir;
    // Set by activate_cloud(); outlives the cloud manager that reads it.
    std::unique_ptr<vantrelcore::CoreConf> cloud_conf;
    std::unique_ptr<vantrel::TabManager> tm_for_test;
    QList<QPointer<vantrel::WSTab>> tabs;
    QList<ShownBox> shown;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    int last_id = 10;
};

// A worksheet tab whose worksheet is attached to a cloud node served by the scripted node
// request provider: the node's worker starts and accepts loads and step lists.
struct NodeFixture : SheetviewFixture {
    NodeFixture()
    {
        node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("node-1");
        node->ready = true;
        scripted = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        scripted->set_create_worker_result(vantrelcore::OPResult::ok());
        const vantrelcore::NodeResponse ok{.op_result = vantrelcore::OPResult::ok()};
        scripted->set_response(vantrelcore::LoadWSRequest::KIND, ok);
        scripted->set_response(vantrelcore::RunStepListRequest::KIND, ok);
        vantrelcore::APIManager::set_provider(scripted);
    }
    ~NodeFixture() { vantrelcore::APIManager::set_provider(nullptr); }

    vantrel::WSTab *open_on_node(const QString &path) { return open_on(path, node); }

    std::shared_ptr<vantrelcore::CloudNode> node;
    std::shared_ptr<vantrelcore::ScriptedNodeRequestProvider> scripted;
};

inline const QByteArray SALES_CSV = "city,price,qty\nOslo,12.5,3\nRome,8,1\nLima,20,7\nOslo,3.25,2\nNice,15,4\n";
