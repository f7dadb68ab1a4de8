// The web page tabs with the embedded browser: a page and our documentation's start page from
// servers on 127.0.0.1, and one real download the page asks for, saved where the user chose.
// Runs offscreen without the GPU and without the engine's sandbox.
#include "support/job_ended.h"
#include <QApplication>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "glyphstore/icon_manager.h"
#include "alertbox/prompt.h"
#include "browserpane/create_tunnel_for_ext_svc_thread.h"
#include "browserpane/ext_svc_tab.h"
#include "browserpane/help_tab.h"
#include "browserpane/web_fixture.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/requests/service_requests.h"
#include "vantrelcore/docs/vtl_docs_page_url.h"

namespace {

const QByteArray PAGE = "<html><head><title>Loopback page</title></head><body>"
                        "<a id=\"get\" href=\"/report.csv\">Get the report</a></body></html>";
const QByteArray REPORT = "id,name\n1,alpha\n2,beta\n";

// A page and a file offered as an attachment, on a free loopback port.
struct PageServer {
    PageServer()
    {
        server.route(QStringLiteral("/"), [] { return QHttpServerResponse("text/html", PAGE); });
        server.route(QStringLiteral("/report.csv"), [] {
            QHttpServerResponse response("text/csv", REPORT);
            response.setHeader("Content-Disposition", "attachment; filename=\"report.csv\"");
            return response;
        });
        port = server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    }

    QHttpServer server;
    int port = 0;
};

QWebEngineView *view_of(WebPageTab *tab) { return qobject_cast<QWebEngineView *>(tab->web_view.data()); }

// The tab's page, shown in a window of its own as the tab holder would show it.
void show_tab(WebPageTab *tab)
{
    tab->tab_widget->resize(640, 480);
    tab->tab_widget->show();
}

// Opens the tab and waits for its page's load to end, however slowly a busy machine starts
// the renderer; true when the page loaded. The load is waited for, not the title.
bool open_and_load(WebPageTab *tab)
{
    QSignalSpy finished(view_of(tab), &QWebEngineView::loadFinished);
    if (!tab->open())
        return false;
    if (finished.isEmpty() && !finished.wait(60000))
        return false;
    return finished.first().first().toBool();
}

}  // namespace

class TestWebEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(WebEngineProbe::built_in());
        QVERIFY(WebEngineProbe::available());
    }

    // A page from a loopback server: the view shows it under the tab's menu and the loading
    // label goes once it is there.
    void page()
    {
        PageServer server;
        QVERIFY(server.port > 0);
        WebFixture f(true);
        auto *tab = f.make<WebPageTab>(3, QStringLiteral("page"), f.state.get(), server.url());
        QVERIFY(tab->has_web_view());
        QStringList menu;
        const auto popup = tab->get_tab_name_right_click_actions().second;
        QVERIFY(popup);
        for (const QAction *action : *popup)
            menu << action->text();
        QCOMPARE(menu, (QStringList{"Back", "Forward", "Reload", "Open in browser"}));
        // The page menu, titled with the page's name, offers the same four; the title menu does
        // not hold the page menu itself.
        QMenu *page_menu = nullptr;
        for (QAction *a : f.window->menubar->actions())
            if (a->menu() && a->text() == tab->page_name())
                page_menu = a->menu();
        QVERIFY(page_menu);
        QStringList entries;
        for (const QAction *a : page_menu->actions())
            if (!a->isSeparator())
                entries << a->text();
        QCOMPARE(entries, (QStringList{"Back", "Forward", "Reload", "Open in browser"}));
        for (const QAction *action : *popup)
            QVERIFY(!action->menu());
        // What the user reads when hovering the page menu's entries; the menu's command carries
        // the cloud picture.
        QStringList tips;
        for (const QAction *a : page_menu->actions())
            if (!a->isSeparator())
                tips << a->toolTip();
        QCOMPARE(tips, (QStringList{"Go to previous page", "Go to next page", "Reload current page",
                                    "Open current web page in browser"}));
        QVERIFY(tab->_find_action(QStringLiteral("web_menu"))->icon);
        QCOMPARE(tab->_find_action(QStringLiteral("web_menu"))->icon->cacheKey(), vantrel::icons_glbl.cloud_icon.cacheKey());
        f.window->show();
        show_tab(tab);
        // Before the page is there, Open in browser hands on the address asked for.
        tab->_on_open_in_browser();
        QCOMPARE(f.launched, QStringList{server.url()});
        // While the first load runs and its label shows, Reload, Back and Forward do nothing:
        // the page loads once.
        QSignalSpy started(view_of(tab), &QWebEngineView::loadStarted);
        QSignalSpy finished(view_of(tab), &QWebEngineView::loadFinished);
        QVERIFY(tab->open());
        QVERIFY(tab->label_working->isVisible());
        tab->_on_reload();
        tab->_on_back();
        tab->_on_forward();
        // The Reload entry, which carries Ctrl+R, does nothing either.
        QAction *reload_entry = tab->_find_action(QStringLiteral("reload"))->popup_action;
        QCOMPARE(reload_entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
        reload_entry->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
        QVERIFY(finished.first().first().toBool());
        QCOMPARE(started.count(), 1);
        QVERIFY(tab->label_working->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(view_of(tab)->title(), QStringLiteral("Loopback page"), 60000);
        QCOMPARE(view_of(tab)->url().toString(), server.url());
        QCOMPARE(f.launched, QStringList{server.url()});
        QVERIFY(f.removed.isEmpty());
        // Once the view has moved on it hands on the page shown, and Back returns.
        QSignalSpy moved(view_of(tab), &QWebEngineView::loadFinished);
        view_of(tab)->setUrl(QUrl(server.url(QStringLiteral("/?moved"))));
        QVERIFY(moved.wait(60000));
        tab->_on_open_in_browser();
        QCOMPARE(f.launched.last(), server.url(QStringLiteral("/?moved")));
        QCOMPARE(tab->web_url, server.url());
        tab->_on_back();
        QTRY_COMPARE_WITH_TIMEOUT(view_of(tab)->url().toString(), server.url(), 60000);
    }

    // The four page commands stand in the main window's toolbar too, each with its own picture,
    // in the order Back, Forward, Reload, Open in browser; only the page menu's Reload entry
    // carries Ctrl+R.
    void page_commands_in_the_toolbar()
    {
        WebFixture f(true);
        auto *tab = f.make<WebPageTab>(12, QStringLiteral("page"), f.state.get());
        QVERIFY(tab->has_web_view());
        const QStringList names{"back", "forward", "reload", "open_in_browser"};
        const QStringList texts{"Back", "Forward", "Reload", "Open in browser"};
        const QList<qint64> pictures{vantrel::icons_glbl.undo_icon().cacheKey(), vantrel::icons_glbl.redo_icon().cacheKey(),
                                     vantrel::icons_glbl.reload_icon().cacheKey(),
                                     vantrel::icons_glbl.browser_icon().cacheKey()};
        QList<QAction *> buttons;
        for (int i = 0; i < names.size(); ++i) {
            vantrel::TabAction *action = tab->_find_action(names.at(i));
            QVERIFY2(action && action->toolbar_action && action->popup_action, qPrintable(names.at(i)));
            QCOMPARE(action->toolbar_action->text(), texts.at(i));
            QCOMPARE(action->toolbar_action->icon().cacheKey(), pictures.at(i));
            QCOMPARE(action->popup_action->icon().cacheKey(), pictures.at(i));
            QVERIFY(action->toolbar_action->shortcut().isEmpty());
            QCOMPARE(action->popup_action->shortcut(),
                     names.at(i) == QLatin1String("reload") ? QKeySequence(QStringLiteral("Ctrl+R")) : QKeySequence());
            buttons << action->toolbar_action;
        }
        const QList<QAction *> bar = f.window->toolbar->actions();
        const qsizetype first = bar.indexOf(buttons.first());
        QVERIFY(first >= 0);
        QCOMPARE(bar.mid(first, 4), buttons);
        // The page menu itself has no button of its own.
        QVERIFY(!tab->_find_action(QStringLiteral("web_menu"))->toolbar_action);
    }

    // Each tab asks whether the engine can run once, when it is built, and keeps that answer:
    // a tab built while the engine could not run still sends its address to the system's
    // browser after the engine became available, one built with the engine keeps its view
    // after the engine went, and the next tab asks again.
    void engine_answer_is_fixed_per_tab()
    {
        WebFixture f(true);
        const QString address = QStringLiteral("http://127.0.0.1:1/fixed");
        WebEngineProbe::set_probe([] { return false; });
        auto *without = f.make<WebPageTab>(14, QStringLiteral("without"), f.state.get(), address);
        WebEngineProbe::set_probe({});
        QVERIFY(WebEngineProbe::available());
        auto *with = f.make<WebPageTab>(15, QStringLiteral("with"), f.state.get(), address);
        WebEngineProbe::set_probe([] { return false; });
        auto *later = f.make<WebPageTab>(16, QStringLiteral("later"), f.state.get(), address);
        WebEngineProbe::set_probe({});

        QVERIFY(!without->web_browser_enabled);
        QVERIFY(!without->web_view);
        QVERIFY(without->tab_action_list.empty());
        QVERIFY(!without->open());
        QCOMPARE(f.launched, QStringList{address});

        QVERIFY(with->web_browser_enabled);
        QVERIFY(with->has_web_view());
        WebEngineProbe::set_probe([] { return false; });
        QVERIFY(with->open());
        QCOMPARE(view_of(with)->url().toString(), address);
        QCOMPARE(f.launched, QStringList{address});
        WebEngineProbe::set_probe({});

        QVERIFY(!later->web_browser_enabled);
        QVERIFY(!later->web_view);
    }

    // Every tab's page hangs under its own view and uses the engine's one default profile, so
    // the pages of all web page tabs share it (and a site's sign-in carries over between them).
    void pages_share_the_default_profile()
    {
        WebFixture f(true);
        auto *first = f.make<WebPageTab>(17, QStringLiteral("first"), f.state.get());
        auto *second = f.make<WebPageTab>(18, QStringLiteral("second"), f.state.get());
        for (WebPageTab *tab : {first, second}) {
            QVERIFY(tab->has_web_view());
            QVERIFY(tab->page);
            QCOMPARE(tab->page->parent(), static_cast<QObject *>(tab->web_view.data()));
            QCOMPARE(view_of(tab)->page(), tab->page);
            QCOMPARE(tab->page->profile(), QWebEngineProfile::defaultProfile());
            QCOMPARE(tab->web_view->parentWidget(), tab->tab_widget.data());
            QCOMPARE(tab->vbox_layout->indexOf(tab->web_view), 1);
        }
    }

    // Gaining focus hides the main window's toolbar, and the page menu, titled with the page's
    // name, still offers the four commands: picking Open in browser there hands on the address.
    void focus_hides_the_toolbar_but_not_the_page_menu()
    {
        WebFixture f(true);
        const QString address = QStringLiteral("http://127.0.0.1:1/focus");
        auto *tab = f.make<WebPageTab>(13, QStringLiteral("page"), f.state.get(), address);
        QVERIFY(tab->has_web_view());
        f.window->show();
        f.window->toolbar->setVisible(true);
        tab->gained_focus();
        QVERIFY(f.window->toolbar->isHidden());
        QAction *menu_entry = nullptr;
        for (QAction *a : f.window->menubar->actions())
            if (a->menu() && a->text() == QLatin1String("Page"))
                menu_entry = a;
        QVERIFY(menu_entry);
        QVERIFY(menu_entry->isVisible());
        QStringList entries;
        QAction *open_entry = nullptr;
        for (QAction *a : menu_entry->menu()->actions()) {
            if (a->isSeparator())
                continue;
            QVERIFY2(a->isVisible() && a->isEnabled(), qPrintable(a->text()));
            entries << a->text();
            if (a->text() == QLatin1String("Open in browser"))
                open_entry = a;
        }
        QCOMPARE(entries, (QStringList{"Back", "Forward", "Reload", "Open in browser"}));
        QVERIFY(open_entry);
        open_entry->trigger();
        QCOMPARE(f.launched, QStringList{address});
    }

    // A Jupyter Lab page's title menu offers Reload and Open in browser only; other service
    // pages, and pages of a service name not known, offer all four commands. The page's entry in the main menu bears the service's name.
    void service_page_title_menu_data()
    {
        QTest::addColumn<QString>("svc");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("menu_title");
        QTest::newRow("jupyter") << "jupyter_lab" << QStringList{"Reload", "Open in browser"} << "Cloud Jupyter Notebook";
        QTest::newRow("airflow") << "airflow" << QStringList{"Back", "Forward", "Reload", "Open in browser"}
                                 << "Cloud Airflow UI";
        QTest::newRow("mlflow") << "mlflow" << QStringList{"Back", "Forward", "Reload", "Open in browser"}
                                << "Cloud MLflow UI";
        // Names compare exactly: another spelling is a plain web page with all four commands.
        QTest::newRow("other name") << "Jupyter_Lab" << QStringList{"Back", "Forward", "Reload", "Open in browser"}
                                    << "Page";
    }
    void service_page_title_menu()
    {
        QFETCH(QString, svc);
        QFETCH(QString, menu_title);
        WebFixture f(true);
        auto *tab = f.make<ExtSvcTab>(ExtSvcTab::Args{.svc_name = svc,
                                                      .local_url = QStringLiteral("http://127.0.0.1:{port}/"),
                                                      .node = std::make_shared<vantrelcore::CloudNode>(),
                                                      .tab_id = 8,
                                                      .tab_name = QStringLiteral("svc"),
                                                      .runtimecontext = f.state.get()});
        QVERIFY(tab->has_web_view());
        const auto title_menu = tab->get_tab_name_right_click_actions();
        QVERIFY(!title_menu.first);
        QStringList entries;
        for (const QAction *action : *title_menu.second)
            entries << action->text();
        QTEST(entries, "entries");
        QMenu *page_menu = tab->_find_action(QStringLiteral("web_menu"))->main_menu;
        QVERIFY(page_menu);
        QStringList page_menus;
        for (const QAction *a : f.window->menubar->actions())
            if (a->menu() == page_menu)
                page_menus << a->text();
        QCOMPARE(page_menus, QStringList{menu_title});
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(tab->create_tunnel_for_ext_svc_thread), 60000);
    }

    // Once its tunnel is up, a node service page shows the service in its own view, at the
    // tunnel's port: the loading text stays until the page is there, nothing goes to the
    // system's browser, no box is shown and the tab stays.
    void service_page_shows_in_its_view()
    {
        PageServer server;
        QVERIFY(server.port > 0);
        WebFixture f(true);
        auto provider = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        provider->set_create_worker_result(vantrelcore::OPResult::ok());
        provider->set_response(vantrelcore::StartKnownServiceRequest::KIND,
                               vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok(),
                                                         .fields = {{vantrelcore::START_KNOWN_SERVICE_PORT, server.port}}});
        vantrelcore::APIManager::set_provider(provider);
        auto node = std::make_shared<vantrelcore::CloudNode>();
        node->instance_id = vantrelcore::LocalTestCloudNode::INSTANCE_ID;
        node->name = QStringLiteral("local");
        auto *tab = f.make<ExtSvcTab>(ExtSvcTab::Args{.svc_name = QStringLiteral("mlflow"),
                                                      .local_url = QStringLiteral("http://127.0.0.1:{port}/"),
                                                      .node = node,
                                                      .tab_id = 12,
                                                      .tab_name = QStringLiteral("svc"),
                                                      .runtimecontext = f.state.get()});
        QVERIFY(tab->has_web_view());
        f.window->show();
        show_tab(tab);
        QSignalSpy finished(view_of(tab), &QWebEngineView::loadFinished);
        QVERIFY(tab->open());
        QVERIFY(tab->label_working->isVisible());
        QCOMPARE(tab->label_working->text(), QStringLiteral(".. Preparing MLflow Service on Cloud Node .."));
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
        QVERIFY(finished.first().first().toBool());
        QCOMPARE(tab->local_url, server.url());
        QCOMPARE(view_of(tab)->url().toString(), server.url());
        QTRY_COMPARE_WITH_TIMEOUT(view_of(tab)->title(), QStringLiteral("Loopback page"), 60000);
        QVERIFY(tab->label_working->isHidden());
        QVERIFY(!tab->web_view->isHidden());
        QVERIFY(f.launched.isEmpty());
        QVERIFY(f.boxes.isEmpty());
        QVERIFY(f.removed.isEmpty());
        QCOMPARE(tab->state(), TabState::UNKNOWN);
    }

    // Once the first page is there, showing another address loads it in the same view and keeps
    // the loading label away; the tab remembers the new address.
    void next_address_keeps_the_label_away()
    {
        PageServer server;
        QVERIFY(server.port > 0);
        WebFixture f(true);
        auto *tab = f.make<WebPageTab>(11, QStringLiteral("page"), f.state.get(), server.url());
        show_tab(tab);
        QVERIFY(open_and_load(tab));
        QVERIFY(tab->label_working->isHidden());
        QSignalSpy finished(view_of(tab), &QWebEngineView::loadFinished);
        const QString next = server.url(QStringLiteral("/?next"));
        tab->display_web_page(next);
        QCOMPARE(tab->web_url, next);
        QVERIFY(tab->label_working->isHidden());
        QVERIFY(finished.wait(60000));
        QCOMPARE(view_of(tab)->url().toString(), next);
        QVERIFY(tab->label_working->isHidden());
        QVERIFY(!tab->web_view->isHidden());
        QVERIFY(f.launched.isEmpty());
        QVERIFY(f.removed.isEmpty());
        QVERIFY(f.boxes.isEmpty());
    }

    // A first load that fails takes the loading label away all the same.
    void failed_load_removes_the_label()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
        probe.close();
        WebFixture f(true);
        auto *tab = f.make<WebPageTab>(9, QStringLiteral("page"), f.state.get(), url);
        f.window->show();
        show_tab(tab);
        QSignalSpy finished(view_of(tab), &QWebEngineView::loadFinished);
        QVERIFY(tab->open());
        QVERIFY(tab->label_working->isVisible());
        QVERIFY(finished.wait(60000));
        QVERIFY(!finished.first().first().toBool());
        QVERIFY(tab->label_working->isHidden());
        QCOMPARE(tab->vbox_layout->indexOf(tab->label_working), -1);
        // The page commands now act on the view: Reload tries the address again.
        QSignalSpy started(view_of(tab), &QWebEngineView::loadStarted);
        QSignalSpy again(view_of(tab), &QWebEngineView::loadFinished);
        tab->_find_action(QStringLiteral("reload"))->popup_action->trigger();
        QVERIFY(again.wait(60000));
        QCOMPARE(started.count(), 1);
    }

    // The Help tab shows our documentation's start page from the built-in server; opened in
    // the embedded browser it stays in the state it was built with.
    void help_root()
    {
        qunsetenv("VANTREL_DOCS_URL");
        WebFixture f(true);
        auto *tab = f.make<HelpTab>(4, QStringLiteral("Docs"), f.state.get());
        QVERIFY(tab->has_web_view());
        QVERIFY(tab->web_url.startsWith(QLatin1String("http://127.0.0.1:")));
        QCOMPARE(tab->state(), TabState::UNKNOWN);
        show_tab(tab);
        QVERIFY(open_and_load(tab));
        QCOMPARE(tab->state(), TabState::UNKNOWN);
        QVERIFY(tab->label_working->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(view_of(tab)->title(), QStringLiteral("Vantrel AI Documentation"), 60000);
        QCOMPARE(view_of(tab)->url().toString(), vantrelcore::VTLDocsPageUrl::root());
        QVERIFY(f.launched.isEmpty());
    }

    // The user closes a page and opens the next one at once, again and again: every page still
    // loads, and so does a reload in a tab that stays open. The pages share one profile, whose
    // cache lives in memory only, so a closed tab leaves nothing of its pages on disk.
    void close_then_open()
    {
        PageServer server;
        QVERIFY(server.port > 0);
        WebFixture f(true);
        auto *kept = f.make<WebPageTab>(6, QStringLiteral("kept"), f.state.get(), server.url());
        show_tab(kept);
        QVERIFY(open_and_load(kept));
        QVERIFY(view_of(kept)->page()->profile()->isOffTheRecord());
        for (int round = 0; round < 6; ++round) {
            auto *tab = f.make<WebPageTab>(7 + round, QStringLiteral("page"), f.state.get(), server.url());
            show_tab(tab);
            QVERIFY2(open_and_load(tab), qPrintable(QStringLiteral("round %1").arg(round)));
            QTRY_COMPARE_WITH_TIMEOUT(view_of(tab)->title(), QStringLiteral("Loopback page"), 60000);
            // The user closes it: the tab manager's delete_, then the view goes.
            const QPointer<QWidget> view = tab->web_view;
            tab->delete_();
            QVERIFY(!tab->has_web_view());
            // Closed again (as the fixture does at its end): nothing more to release.
            tab->delete_();
            QVERIFY(!tab->web_view);
            QTRY_VERIFY_WITH_TIMEOUT(!view, 60000);
        }
        QSignalSpy reloaded(view_of(kept), &QWebEngineView::loadFinished);
        kept->_on_reload();
        QVERIFY(reloaded.wait(60000));
        QVERIFY(reloaded.first().first().toBool());
        QVERIFY(f.launched.isEmpty());
    }

    // The user follows a link to a file: the tab asks where to save it (its own name proposed),
    // the file arrives there, and opening it is offered and declined.
    void download()
    {
        PageServer server;
        QVERIFY(server.port > 0);
        WebFixture f(true);
        Prompt::set_test_mode(true);
        const auto restore = qScopeGuard([] { Prompt::set_test_mode(false); });
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("saved.csv"));
        Prompt::queue_answer({.value = target});
        QStringList questions;
        MsgBox::set_test_handler([&questions](QMessageBox &box) {
            questions << box.windowTitle();
            return QMessageBox::No;
        });

        auto *tab = f.make<WebPageTab>(5, QStringLiteral("page"), f.state.get(), server.url());
        show_tab(tab);
        QVERIFY(open_and_load(tab));
        QTRY_COMPARE_WITH_TIMEOUT(view_of(tab)->title(), QStringLiteral("Loopback page"), 60000);
        // The user follows the link (the page's own click: the offscreen view has no surface
        // that takes mouse events).
        view_of(tab)->page()->runJavaScript(QStringLiteral("document.getElementById('get').click();"));

        QTRY_COMPARE_WITH_TIMEOUT(questions, QStringList{QStringLiteral("Open File?")}, 60000);
        QCOMPARE(Prompt::requests().size(), 1);
        QCOMPARE(Prompt::requests().first().dir, QStringLiteral("report.csv"));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), REPORT);
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Finished downloading ") + target);
        QVERIFY(!tab->downloading_file);
        QVERIFY(f.launched.isEmpty());
    }
};

int main(int argc, char **argv)
{
    // As the program's start does: the engine needs shared contexts before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebEngine test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_web_engine.moc"
