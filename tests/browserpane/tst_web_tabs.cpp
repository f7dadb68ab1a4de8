// The web page tabs without the embedded browser (the probe answers no): where addresses go,
// the documentation addresses and our documentation server, the download guards through a
// small request, and the node service page's start arguments, port and failures.
#include "support/job_ended.h"
#include <atomic>
#include <stdexcept>
#include <utility>

#include <QMessageBox>
#include <QPushButton>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "browserpane/create_tunnel_for_ext_svc_thread.h"
#include "browserpane/ext_svc_tab.h"
#include "browserpane/help_tab.h"
#include "browserpane/tutorial_tab.h"
#include "browserpane/web_engine_probe.h"
#include "browserpane/web_fixture.h"
#include "support/log_capture.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/requests/service_requests.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/docs/vtl_docs_page_url.h"
#include "vantrelcore/tunnel/tcp_tunnel_manager.h"
#include "vantrelcore/util.h"

using namespace vantrel;
using namespace vantrelcore;

namespace {

// A download request as a page makes it.
class FakeDownload : public WebDownload {
public:
    FakeDownload(const QObject *page, QString name) : _page(page), _name(std::move(name)) {}
    QString downloadFileName() const override { return _name; }
    void setDownloadFileName(const QString &path) override
    {
        target = path;
        calls << QStringLiteral("target");
    }
    void accept() override
    {
        accepted = true;
        calls << QStringLiteral("accept");
    }
    const QObject *page() const override { return _page; }
    void on_state_changed(QObject *, std::function<void(State)> handler) override
    {
        state_handler = handler;
        calls << QStringLiteral("state");
    }

    // What the tab did with the request, in order.
    QStringList calls;
    QString target;
    bool accepted = false;
    std::function<void(State)> state_handler;

private:
    const QObject *_page;
    QString _name;
};

// A request during whose handling the page asks for another download: the engine delivers it
// while the tab is still busy with this one (its save dialog runs its own event loop).
class ReenteringDownload : public FakeDownload {
public:
    ReenteringDownload(const QObject *page, QString name, std::function<void()> meanwhile)
        : FakeDownload(page, std::move(name)), _meanwhile(std::move(meanwhile))
    {
    }
    QString downloadFileName() const override
    {
        if (_meanwhile)
            std::exchange(_meanwhile, {})();
        return FakeDownload::downloadFileName();
    }

private:
    mutable std::function<void()> _meanwhile;
};

}  // namespace

class TestWebTabs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void without_engine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("web page") << "web";
        QTest::newRow("help") << "help";
        QTest::newRow("tutorial") << "tutorial";
    }
    // Without the engine an address goes to the system browser: open() answers false (the tab
    // is never shown); a later display says so and asks for the tab's removal.
    void without_engine()
    {
        QFETCH(QString, kind);
        WebFixture f;
        WebPageTab *tab = kind == QLatin1String("help")     ? f.make<HelpTab>(3, QStringLiteral("Docs"), f.state.get())
                          : kind == QLatin1String("tutorial") ? f.make<TutorialTab>(3, QStringLiteral("Tutorial"), f.state.get())
                                                              : f.make<WebPageTab>(3, QStringLiteral("page"), f.state.get(),
                                                                                   QStringLiteral("https://example.org/a"));
        QVERIFY(!tab->web_browser_enabled);
        QVERIFY(tab->tab_action_list.empty());
        QCOMPARE(tab->state(), TabState::UNKNOWN);
        // No commands, so the title's menu offers nothing.
        const auto title_menu = tab->get_tab_name_right_click_actions();
        QVERIFY(!title_menu.first);
        QVERIFY(title_menu.second && title_menu.second->isEmpty());
        const QString address = tab->web_url;
        QVERIFY(address.startsWith(QLatin1String("http")));
        QVERIFY(!tab->open());
        QCOMPARE(tab->state(), TabState::UNKNOWN);
        QCOMPARE(f.launched, QStringList{address});
        QVERIFY(f.boxes.isEmpty());
        QVERIFY(f.removed.isEmpty());
        tab->display_web_page(QStringLiteral("http://127.0.0.1:1/x"));
        QCOMPARE(f.launched.last(), QStringLiteral("http://127.0.0.1:1/x"));
        QCOMPARE(f.boxes, QStringList{"Opening in your browser"});
        QCOMPARE(f.removed, QList<int>{3});
        // Shown on behalf of open(): the message, but the tab is not asked to go.
        tab->display_web_page(QStringLiteral("http://127.0.0.1:2/y"), true);
        QCOMPARE(f.launched.last(), QStringLiteral("http://127.0.0.1:2/y"));
        QCOMPARE(f.boxes, (QStringList{"Opening in your browser", "Opening in your browser"}));
        QCOMPARE(f.removed, QList<int>{3});
        // Only http and https addresses open anywhere.
        tab->display_web_page(QStringLiteral("file:///etc/passwd"));
        QCOMPARE(f.launched.size(), 3);
        QVERIFY(!WebPageTab::open_in_external_browser(QStringLiteral("javascript:alert(1)")));
        QCOMPARE(f.launched.size(), 3);
        // Closing a tab without a view twice (here and again by the fixture) is harmless.
        tab->delete_();
        QVERIFY(!tab->has_web_view());
        QCOMPARE(f.removed, QList<int>{3});
    }

    // A node service page shown once its tunnel is up, with neither the engine nor a browser
    // on the computer: the user learns that nothing opened and where the page is, never that
    // it is opening.
    void display_without_any_browser()
    {
        WebFixture f;
        OSHelper::set_launcher([&f](const QUrl &url) {
            f.launched << url.toString();
            return false;
        });
        auto *tab = f.make<WebPageTab>(5, QStringLiteral("page"), f.state.get());
        tab->display_web_page(QStringLiteral("http://127.0.0.1:5555/lab"));
        QCOMPARE(f.launched, QStringList{QStringLiteral("http://127.0.0.1:5555/lab")});
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY2(f.boxes.first().contains(QStringLiteral("no web browser on this computer accepted it")) &&
                     f.boxes.first().contains(QStringLiteral("The embedded browser cannot run here.")) &&
                     f.boxes.first().contains(QStringLiteral("http://127.0.0.1:5555/lab")),
                 qPrintable(f.boxes.first()));
        QCOMPARE(f.removed, QList<int>{5});
    }

    // The page as built: its name, white page, the loading label in both themes, and the main
    // window's toolbar hidden when the tab gains focus.
    void page_construction_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("label_style");
        QTest::newRow("light") << false << "padding: 5px;";
        QTest::newRow("dark") << true << "padding: 5px; color: gray";
    }
    void page_construction()
    {
        QFETCH(bool, dark);
        QFETCH(QString, label_style);
        WebFixture f;
        f.state->is_dark_mode = dark;
        auto *tab = f.make<WebPageTab>(4, QStringLiteral("page"), f.state.get());
        QCOMPARE(tab->tab_widget->objectName(), QStringLiteral("tabwidget_4"));
        // The page lives in the main window's tab area, never as a window of its own.
        QCOMPARE(tab->tab_widget->parentWidget(), static_cast<QWidget *>(f.window->tab_holder));
        QVERIFY(!tab->tab_widget->isWindow());
        QVERIFY(tab->tab_widget->autoFillBackground());
        QCOMPARE(tab->tab_widget->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(tab->label_working->objectName(), QStringLiteral("labelLoading_4"));
        QCOMPARE(tab->label_working->text(), QStringLiteral("Loading.."));
        QCOMPARE(tab->label_working->alignment(), Qt::AlignCenter | Qt::AlignTop);
        QCOMPARE(tab->label_working->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(tab->label_working->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(tab->label_working->styleSheet(), label_style);
        // The page fills its tab edge to edge, the label at its top.
        QCOMPARE(tab->tab_widget->contentsMargins(), QMargins());
        QCOMPARE(tab->tab_widget->layout(), static_cast<QLayout *>(tab->vbox_layout));
        QCOMPARE(tab->vbox_layout->contentsMargins(), QMargins());
        QCOMPARE(tab->vbox_layout->indexOf(tab->label_working), 0);
        QCOMPARE(tab->label_working->parentWidget(), tab->tab_widget);
        QCOMPARE(tab->page_name(), QStringLiteral("Page"));
        QCOMPARE(tab->icon()->cacheKey(), icons_glbl.browser_icon().cacheKey());
        // Nothing to show yet: the tab is added and keeps its label.
        QVERIFY(tab->open());
        QVERIFY(f.launched.isEmpty());
        QCOMPARE(tab->state(), TabState::UNKNOWN);
        f.window->toolbar->setVisible(true);
        tab->gained_focus();
        QVERIFY(f.window->toolbar->isHidden());
    }

    void open_in_browser_without_address()
    {
        WebFixture f;
        auto *tab = f.make<WebPageTab>(4, QStringLiteral("page"), f.state.get());
        QVERIFY(tab->open());
        tab->_on_open_in_browser();
        QVERIFY(f.launched.isEmpty());
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("This page has no address yet"));
    }

    void docs_addresses_data()
    {
        QTest::addColumn<bool>("tutorial");
        QTest::addColumn<bool>("development");
        QTest::addColumn<QString>("docs_url");
        QTest::addColumn<QString>("expected");  // "{server}" stands for our server's base
        QTest::newRow("help") << false << false << "" << "{server}";
        QTest::newRow("help, development") << false << true << "" << "http://127.0.0.1:8000";
        QTest::newRow("tutorial") << true << false << "" << "{server}tutorial/start/";
        QTest::newRow("tutorial, development") << true << true << "" << "http://127.0.0.1:8000/tutorial/start/";
        QTest::newRow("help, other site") << false << false << "https://docs.example.org/v1" << "https://docs.example.org/v1/";
        QTest::newRow("tutorial, other site") << true << false << "https://docs.example.org/v1/"
                                              << "https://docs.example.org/v1/tutorial/start/";
        QTest::newRow("not a web address") << false << false << "file:///tmp/docs" << "{server}";
    }
    void docs_addresses()
    {
        QFETCH(bool, tutorial);
        QFETCH(bool, development);
        QFETCH(QString, docs_url);
        QFETCH(QString, expected);
        qputenv("VANTREL_DOCS_URL", docs_url.toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("VANTREL_DOCS_URL"); });
        WebFixture f;
        WebPageTab *tab = tutorial ? static_cast<WebPageTab *>(
                                         f.make<TutorialTab>(5, QStringLiteral("Tutorial"), f.state.get(), QString(),
                                                             TabState::UNKNOWN, development))
                                   : f.make<HelpTab>(5, QStringLiteral("Docs"), f.state.get(), QString(),
                                                     TabState::UNKNOWN, development);
        expected.replace(QStringLiteral("{server}"),
                         QStringLiteral("http://127.0.0.1:%1/").arg(VTLDocsPageUrl::server_port()));
        QCOMPARE(tab->web_url, expected);
        QCOMPARE(tab->page_name(), tutorial ? QStringLiteral("Tutorial") : QStringLiteral("Docs"));
        QCOMPARE(tab->loading_msg(), tutorial ? QStringLiteral(".. Loading Vantrel AI Tutorial ..")
                                              : QStringLiteral(".. Loading Vantrel AI Documentation .."));
        QCOMPARE(tab->label_working->text(), tab->loading_msg());
        QCOMPARE(tab->icon()->cacheKey(), (tutorial ? icons_glbl.tutorial_icon() : icons_glbl.help_icon).cacheKey());
    }

    void docs_server_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contains");
        QTest::newRow("start page") << "/" << QByteArray("GET") << 200 << "Vantrel AI Documentation";
        QTest::newRow("tutorial") << "/tutorial/start/" << QByteArray("GET") << 200 << "Load a sample";
        QTest::newRow("cloud guide") << "/guides/cloud-setup/" << QByteArray("GET") << 200 << "local test node";
        QTest::newRow("join help") << "/join/" << QByteArray("GET") << 200 << "Join styles";
        QTest::newRow("style") << "/style.css" << QByteArray("GET") << 200 << "font-family";
        QTest::newRow("unknown page") << "/nothing/" << QByteArray("GET") << 404 << "";
        QTest::newRow("out of the pages") << "/%2e%2e/%2e%2e/etc/passwd" << QByteArray("GET") << 404 << "";
        QTest::newRow("writing") << "/" << QByteArray("POST") << 405 << "";
    }
    void docs_server()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, verb);
        qunsetenv("VANTREL_DOCS_URL");
        const QString base = VTLDocsPageUrl::root();
        QVERIFY(base.startsWith(QLatin1String("http://127.0.0.1:")));
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(base.chopped(1) + path));
        QNetworkReply *reply = network.sendCustomRequest(request, verb, QByteArray("x"));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(10000));
        QTEST(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), "status");
        QFETCH(QString, contains);
        if (!contains.isEmpty())
            QVERIFY(QString::fromUtf8(reply->readAll()).contains(contains));
        reply->deleteLater();
    }

    // Downloads: only the asking page's tab answers, one at a time; the proposed name is cut
    // to its file name; cancel, interruption and completion free the tab; opening the file is
    // offered with No first.
    void download_guards()
    {
        WebFixture f;
        Prompt::set_test_mode(true);
        const auto restore = qScopeGuard([] { Prompt::set_test_mode(false); });
        auto *tab = f.make<WebPageTab>(6, QStringLiteral("page"), f.state.get());
        QObject own_page;
        QObject other_page;
        tab->web_browser_enabled = true;  // as with the engine: this tab's page is own_page
        tab->download_origin = &own_page;
        QTemporaryDir dir;

        FakeDownload foreign(&other_page, QStringLiteral("report.csv"));
        tab->_on_download_requested(foreign);
        QVERIFY(Prompt::requests().isEmpty());

        // The user cancels the dialog: nothing accepted, the tab stays free.
        Prompt::queue_answer({.accepted = false});
        FakeDownload cancelled(&own_page, QStringLiteral("../../report.csv"));
        tab->_on_download_requested(cancelled);
        QCOMPARE(Prompt::requests().size(), 1);
        QCOMPARE(Prompt::requests().last().dir, QStringLiteral("report.csv"));
        QCOMPARE(Prompt::requests().last().filter, QStringLiteral("*.csv"));
        QVERIFY(!cancelled.accepted);
        QVERIFY(!tab->downloading_file);
        QCOMPARE(tab->download_file_path, std::optional<QString>(QString()));
        QVERIFY(!cancelled.state_handler);
        QVERIFY(cancelled.target.isEmpty());
        QVERIFY(cancelled.calls.isEmpty());
        QVERIFY(!tab->starting_download);

        const QString target = dir.filePath(QStringLiteral("saved.csv"));
        Prompt::queue_answer({.value = target});
        FakeDownload accepted(&own_page, QStringLiteral("report.csv"));
        {
            testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
            tab->_on_download_requested(accepted);
            // Noted in the log at debug level, then asked in the main window's save dialog.
            QCOMPARE(log.levels_of(QStringLiteral("Download requested")),
                     QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        }
        QCOMPARE(Prompt::requests().last().title, QStringLiteral("Save File"));
        QCOMPARE(Prompt::requests().last().parent, static_cast<QWidget *>(tab->mainframe()));
        QVERIFY(tab->mainframe());
        QVERIFY(accepted.accepted);
        QCOMPARE(accepted.target, target);
        // The state handler is in place before the target is set and the request accepted, so
        // no state change of the running download can pass unseen.
        QCOMPARE(accepted.calls, (QStringList{"state", "target", "accept"}));
        QVERIFY(tab->downloading_file);
        QVERIFY(!tab->starting_download);

        // A second one while the first runs is skipped, with its warning; so is one while the
        // save dialog is still open.
        {
            testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
            FakeDownload second(&own_page, QStringLiteral("other.csv"));
            tab->_on_download_requested(second);
            QVERIFY(!second.accepted);
            QCOMPARE(Prompt::requests().size(), 2);
            QVERIFY(!tab->starting_download);
            QCOMPARE(log.lines.filter(QStringLiteral("Download requested, but still active. Skipping")).size(), 1);
            QCOMPARE(log.levels_of(QStringLiteral("Download requested, but still active. Skipping")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::WARNING});
            tab->starting_download = true;
            FakeDownload third(&own_page, QStringLiteral("third.csv"));
            tab->_on_download_requested(third);
            QVERIFY(!third.accepted);
            QCOMPARE(Prompt::requests().size(), 2);
            QVERIFY(tab->starting_download);
            QCOMPARE(log.lines.filter(QStringLiteral("User has already started a download file process")).size(), 1);
            QCOMPARE(log.levels_of(QStringLiteral("User has already started a download file process")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::WARNING});
            tab->starting_download = false;
        }

        // The engine cancels it: the full path is named and the tab is free again.
        accepted.state_handler(WebDownload::State::CANCELLED);
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Cancelled downloading ") + target);
        QVERIFY(!tab->downloading_file);
        QVERIFY(!tab->download_file_path);

        // A name without a dot: the filter is "*." alone.
        Prompt::queue_answer({.accepted = false});
        FakeDownload plain(&own_page, QStringLiteral("README"));
        tab->_on_download_requested(plain);
        QCOMPARE(Prompt::requests().last().filter, QStringLiteral("*."));

        Prompt::queue_answer({.value = target});
        tab->_on_download_requested(accepted);
        QVERIFY(tab->downloading_file);

        accepted.state_handler(WebDownload::State::IN_PROGRESS);
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Downloading saved.csv"));
        accepted.state_handler(WebDownload::State::INTERRUPTED);
        QVERIFY(!tab->downloading_file);
        QVERIFY(!tab->download_file_path);

        // Completed: the open offer defaults to No.
        Prompt::queue_answer({.value = target});
        FakeDownload done(&own_page, QStringLiteral("report.csv"));
        tab->_on_download_requested(done);
        QFile(target).open(QIODevice::WriteOnly);
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        MsgBox::set_test_handler([&](QMessageBox &box) {
            default_button = box.standardButton(box.defaultButton());
            return QMessageBox::No;
        });
        done.state_handler(WebDownload::State::COMPLETED);
        QCOMPARE(default_button, QMessageBox::No);
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Finished downloading ") + target);
        QVERIFY(!tab->downloading_file);
        QVERIFY(f.launched.isEmpty());
        MsgBox::set_test_handler({});

        // Free again: the next download is taken, and Yes opens the saved file.
        const QString text_target = dir.filePath(QStringLiteral("notes.pdf"));
        Prompt::queue_answer({.value = text_target});
        FakeDownload next(&own_page, QStringLiteral("notes.pdf"));
        tab->_on_download_requested(next);
        QVERIFY(next.accepted);
        QFile(text_target).open(QIODevice::WriteOnly);
        MsgBox::set_test_handler([](QMessageBox &) { return QMessageBox::Yes; });
        next.state_handler(WebDownload::State::COMPLETED);
        QCOMPARE(f.launched, QStringList{QUrl::fromLocalFile(text_target).toString()});

        // A saved program is never offered for opening.
        const QString program = dir.filePath(QStringLiteral("tool.sh"));
        Prompt::queue_answer({.value = program});
        FakeDownload script(&own_page, QStringLiteral("tool.sh"));
        tab->_on_download_requested(script);
        QFile(program).open(QIODevice::WriteOnly);
        int asked = 0;
        MsgBox::set_test_handler([&asked](QMessageBox &) {
            ++asked;
            return QMessageBox::Yes;
        });
        script.state_handler(WebDownload::State::COMPLETED);
        QCOMPARE(asked, 0);
        QCOMPARE(f.launched.size(), 1);
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Finished downloading ") + program);


    }

    // The open offer is made only for a download that completed, and only for the file that was
    // saved: when the path holds no file (removed meanwhile, or a folder) nothing is asked and
    // nothing opens. A download the engine cancelled or interrupted is never offered, even with a
    // file at its path. The status bar names the whole path and the tab is free again either way.
    void open_offer_needs_the_saved_file_data()
    {
        QTest::addColumn<int>("ending");       // the download's last state
        QTest::addColumn<QString>("on_disk");  // what the chosen path holds: "file", "folder" or "nothing"
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("status");   // begins the status bar's text, before the path
        const int completed = int(WebDownload::State::COMPLETED);
        QTest::newRow("saved file") << completed << "file" << 1 << "Finished downloading ";
        QTest::newRow("nothing there") << completed << "nothing" << 0 << "Finished downloading ";
        QTest::newRow("a folder") << completed << "folder" << 0 << "Finished downloading ";
        QTest::newRow("cancelled, file there") << int(WebDownload::State::CANCELLED) << "file" << 0 << "Cancelled downloading ";
        QTest::newRow("interrupted, file there") << int(WebDownload::State::INTERRUPTED) << "file" << 0
                                                 << "Interrupted downloading ";
    }
    void open_offer_needs_the_saved_file()
    {
        QFETCH(int, ending);
        QFETCH(QString, on_disk);
        QFETCH(int, questions);
        QFETCH(QString, status);
        WebFixture f;
        Prompt::set_test_mode(true);
        const auto restore = qScopeGuard([] {
            Prompt::set_test_mode(false);
            MsgBox::set_test_handler({});
        });
        auto *tab = f.make<WebPageTab>(10, QStringLiteral("page"), f.state.get());
        QObject own_page;
        tab->web_browser_enabled = true;  // as with the engine: this tab's page is own_page
        tab->download_origin = &own_page;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("notes.pdf"));
        Prompt::queue_answer({.value = target});
        FakeDownload download(&own_page, QStringLiteral("notes.pdf"));
        tab->_on_download_requested(download);
        QVERIFY(download.accepted);
        if (on_disk == QLatin1String("file"))
            QVERIFY(QFile(target).open(QIODevice::WriteOnly));
        else if (on_disk == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target));
        QStringList asked;
        MsgBox::set_test_handler([&asked](QMessageBox &box) {
            asked << box.text();
            return QMessageBox::Yes;
        });
        download.state_handler(WebDownload::State(ending));
        QCOMPARE(asked.size(), questions);
        if (questions)
            QCOMPARE(asked.first(), QStringLiteral("Would you like to open the below file?\n\n") + target);
        QCOMPARE(f.launched.size(), questions);
        QCOMPARE(f.window->statusbar->currentMessage(), status + target);
        QVERIFY(!tab->downloading_file);
        QVERIFY(!tab->download_file_path);
    }

    // A second request while the first is still being asked about is refused at once: only the
    // first request gets the save dialog, and the tab stays busy with it until it is handled.
    void download_requested_while_asking()
    {
        WebFixture f;
        Prompt::set_test_mode(true);
        const auto restore = qScopeGuard([] { Prompt::set_test_mode(false); });
        auto *tab = f.make<WebPageTab>(9, QStringLiteral("page"), f.state.get());
        QObject own_page;
        tab->web_browser_enabled = true;  // as with the engine: this tab's page is own_page
        tab->download_origin = &own_page;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("saved.csv"));

        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        FakeDownload second(&own_page, QStringLiteral("other.csv"));
        bool asking_meanwhile = false;
        ReenteringDownload first(&own_page, QStringLiteral("report.csv"), [&] {
            asking_meanwhile = tab->starting_download;
            tab->_on_download_requested(second);
        });
        Prompt::queue_answer({.value = target});
        tab->_on_download_requested(first);

        QVERIFY(asking_meanwhile);
        QCOMPARE(log.lines.filter(QStringLiteral("User has already started a download file process")).size(), 1);
        QVERIFY(log.lines.filter(QStringLiteral("Download requested, but still active. Skipping")).isEmpty());
        QVERIFY(!second.accepted);
        QVERIFY(!second.state_handler);
        QVERIFY(second.target.isEmpty());
        // The one dialog shown belongs to the first request, which gets the chosen path.
        QCOMPARE(Prompt::requests().size(), 1);
        QCOMPARE(Prompt::requests().first().dir, QStringLiteral("report.csv"));
        QVERIFY(first.accepted);
        QCOMPARE(first.target, target);
        QVERIFY(tab->downloading_file);
        QVERIFY(!tab->starting_download);
    }

    // A failure while a download's state is reported is logged as a warning with its traceback,
    // and the tab is free again: its next request gets the save dialog and is accepted.
    void download_state_failure_frees_the_tab_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("in progress") << int(WebDownload::State::IN_PROGRESS);
        QTest::newRow("completed") << int(WebDownload::State::COMPLETED);
        QTest::newRow("cancelled") << int(WebDownload::State::CANCELLED);
    }
    void download_state_failure_frees_the_tab()
    {
        QFETCH(int, state);
        WebFixture f;
        Prompt::set_test_mode(true);
        const auto restore = qScopeGuard([] { Prompt::set_test_mode(false); });
        auto *tab = f.make<WebPageTab>(13, QStringLiteral("page"), f.state.get());
        QObject own_page;
        tab->web_browser_enabled = true;  // as with the engine: this tab's page is own_page
        tab->download_origin = &own_page;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("saved.csv"));
        Prompt::queue_answer({.value = target});
        FakeDownload first(&own_page, QStringLiteral("report.csv"));
        tab->_on_download_requested(first);
        QVERIFY(first.accepted && tab->downloading_file);

        // The status bar fails as the message is put up.
        const QMetaObject::Connection failing =
            QObject::connect(f.window->statusbar, &QStatusBar::messageChanged, tab,
                             [](const QString &) { throw std::runtime_error("status bar gone"); });
        {
            testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
            first.state_handler(WebDownload::State(state));
            const QStringList warnings = log.lines.filter(QStringLiteral("Could not handle download"));
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings.first().contains(QStringLiteral("status bar gone")), qPrintable(warnings.first()));
        }
        QObject::disconnect(failing);
        QVERIFY(!tab->downloading_file);
        QVERIFY(!tab->download_file_path);

        Prompt::queue_answer({.value = target});
        FakeDownload next(&own_page, QStringLiteral("next.csv"));
        tab->_on_download_requested(next);
        QCOMPARE(Prompt::requests().size(), 2);
        QVERIFY(next.accepted);
        QVERIFY(tab->downloading_file);
    }

    // A save dialog that fails passes its error on to the caller: the request is left alone,
    // the tab no longer counts as asking and handles its next request as usual.
    void download_dialog_failure()
    {
        WebFixture f;
        Prompt::set_test_mode(true);
        const auto restore = qScopeGuard([] { Prompt::set_test_mode(false); });
        auto *tab = f.make<WebPageTab>(8, QStringLiteral("page"), f.state.get());
        QObject own_page;
        tab->web_browser_enabled = true;  // as with the engine: this tab's page is own_page
        tab->download_origin = &own_page;

        Prompt::queue_answer({.failure = QStringLiteral("the dialog could not be shown")});
        FakeDownload failing(&own_page, QStringLiteral("report.csv"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, tab->_on_download_requested(failing));
        QVERIFY(!tab->starting_download);
        QVERIFY(!tab->downloading_file);
        QVERIFY(!tab->download_file_path);
        QVERIFY(!failing.accepted);
        QVERIFY(!failing.state_handler);
        QVERIFY(failing.target.isEmpty());

        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("saved.csv"));
        Prompt::queue_answer({.value = target});
        FakeDownload next(&own_page, QStringLiteral("report.csv"));
        tab->_on_download_requested(next);
        QCOMPARE(Prompt::requests().size(), 2);
        QVERIFY(next.accepted);
        QCOMPARE(next.target, target);
        QVERIFY(tab->downloading_file);
        QVERIFY(!tab->starting_download);
        next.state_handler(WebDownload::State::CANCELLED);
        QVERIFY(!tab->downloading_file);
    }

    // A tab without the web engine refuses a download with a warning in the log; the user sees
    // no dialog and the tab's download state is left as it was.
    void download_without_engine()
    {
        WebFixture f;
        Prompt::set_test_mode(true);
        const auto restore = qScopeGuard([] { Prompt::set_test_mode(false); });
        auto *tab = f.make<WebPageTab>(7, QStringLiteral("page"), f.state.get());
        QObject own_page;
        tab->download_origin = &own_page;
        QVERIFY(!tab->web_browser_enabled);
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        // A save dialog, were one shown, would get a path.
        Prompt::queue_answer({.value = QStringLiteral("/tmp/never.csv")});
        FakeDownload request(&own_page, QStringLiteral("report.csv"));
        tab->_on_download_requested(request);
        QCOMPARE(log.lines.filter(QStringLiteral("Web browser not enabled")).size(), 1);
        QCOMPARE(log.levels_of(QStringLiteral("Web browser not enabled")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::WARNING});
        QVERIFY(Prompt::requests().isEmpty());
        QVERIFY(!request.accepted);
        QVERIFY(!request.state_handler);
        QVERIFY(!tab->starting_download);
        QVERIFY(!tab->downloading_file);
        QVERIFY(!tab->download_file_path);
    }

    void service_start_arguments_data()
    {
        QTest::addColumn<QString>("svc");
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("artifacts");
        QTest::addColumn<QString>("expected");  // "<none>" for none
        // Never stored: the core configuration holds null texts, which differ from stored empty ones.
        QTest::newRow("mlflow, nothing set") << "mlflow" << QString() << QString() << "<none>";
        QTest::newRow("mlflow, database") << "mlflow" << "postgresql://u:p@h/db" << QString()
                                          << " --backend-store-uri postgresql://u:p@h/db ";
        QTest::newRow("mlflow, artifacts") << "mlflow" << QString() << "s3://b/a"
                                           << " --default-artifact-root s3://b/a --artifacts-destination s3://b/a ";
        QTest::newRow("mlflow, both") << "mlflow" << "sqlite:///m.db" << "s3://b/a"
                                      << " --backend-store-uri sqlite:///m.db  --default-artifact-root s3://b/a "
                                         "--artifacts-destination s3://b/a ";
        QTest::newRow("jupyter ignores them") << "jupyter_lab" << "sqlite:///m.db" << "s3://b/a" << "<none>";
        QTest::newRow("airflow ignores them") << "airflow" << "sqlite:///m.db" << "s3://b/a" << "<none>";
        QTest::newRow("mlflow, empty settings") << "mlflow" << QStringLiteral("") << QStringLiteral("") << "<none>";
        QTest::newRow("mlflow, empty database, artifacts") << "mlflow" << QStringLiteral("") << "s3://b/a"
                                                           << " --default-artifact-root s3://b/a --artifacts-destination s3://b/a ";
    }
    void service_start_arguments()
    {
        QFETCH(QString, svc);
        QFETCH(QString, db);
        QFETCH(QString, artifacts);
        QFETCH(QString, expected);
        core_conf_glbl.mlflow.db_conn_str = db;
        core_conf_glbl.mlflow.artifacts_uri = artifacts;
        const auto restore = qScopeGuard([] { core_conf_glbl.mlflow = {}; });
        WebFixture f;
        auto provider = std::make_shared<ScriptedNodeRequestProvider>();
        provider->set_create_worker_result(OPResult::ok());
        provider->set_response(StartKnownServiceRequest::KIND,
                               NodeResponse{.op_result = OPResult::ok(), .fields = {{START_KNOWN_SERVICE_PORT, 5555}}});
        APIManager::set_provider(provider);
        auto node = std::make_shared<CloudNode>();
        node->instance_id = LocalTestCloudNode::INSTANCE_ID;
        node->name = QStringLiteral("local");
        auto *tab = f.make<ExtSvcTab>(ExtSvcTab::Args{.svc_name = svc,
                                                      .local_url = QStringLiteral("http://127.0.0.1:{port}/"),
                                                      .node = node,
                                                      .tab_id = 8,
                                                      .tab_name = QStringLiteral("svc"),
                                                      .runtimecontext = f.state.get()});
        QCOMPARE(tab->additional_start_args.value_or(QStringLiteral("<none>")), expected);
        QTRY_VERIFY(testsupport::job_ended(tab->create_tunnel_for_ext_svc_thread));
        // The job hands the same arguments to the node, and asks for one service per node.
        const auto requests = provider->requests_of_kind(StartKnownServiceRequest::KIND);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().fields.value(QStringLiteral("svc_name")).toString(), svc);
        QCOMPARE(requests.first().fields.value(QStringLiteral("additional_start_args")).toStringList(),
                 expected == QLatin1String("<none>") ? QStringList() : expected.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        QVERIFY(requests.first().fields.value(QStringLiteral("singleton_service_per_node")).toBool());
    }

    // Each service's menu name, loading text and icon; another name gets the web page's.
    void service_texts_data()
    {
        QTest::addColumn<QString>("svc");
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("loading");
        QTest::addColumn<QString>("icon");
        QTest::newRow("jupyter") << "jupyter_lab" << "Cloud Jupyter Notebook" << ".. Preparing Jupyter Lab Service on Cloud Node .."
                                 << "jupyter";
        QTest::newRow("mlflow") << "mlflow" << "Cloud MLflow UI" << ".. Preparing MLflow Service on Cloud Node .." << "mlflow";
        QTest::newRow("airflow") << "airflow" << "Cloud Airflow UI" << ".. Preparing Airflow Service on Cloud Node .." << "airflow";
        QTest::newRow("other name") << "Jupyter_Lab" << "Page" << "Loading.." << "browser";
    }
    void service_texts()
    {
        QFETCH(QString, svc);
        QFETCH(QString, page_name);
        QFETCH(QString, loading);
        QFETCH(QString, icon);
        WebFixture f;
        auto *tab = f.make<ExtSvcTab>(ExtSvcTab::Args{.svc_name = svc,
                                                      .local_url = QStringLiteral("http://127.0.0.1:{port}/"),
                                                      .node = std::make_shared<CloudNode>(),
                                                      .tab_id = 8,
                                                      .tab_name = QStringLiteral("svc"),
                                                      .runtimecontext = f.state.get()});
        QCOMPARE(tab->page_name(), page_name);
        QCOMPARE(tab->loading_msg(), loading);
        QCOMPARE(tab->label_working->text(), loading);
        const QIcon expected = icon == QLatin1String("jupyter") ? icons_glbl.jupyter_icon()
                               : icon == QLatin1String("mlflow") ? icons_glbl.mlflow_icon()
                               : icon == QLatin1String("airflow") ? icons_glbl.airflow_icon()
                                                                  : icons_glbl.browser_icon();
        QCOMPARE(tab->icon()->cacheKey(), expected.cacheKey());
        // Without the engine there are no commands, so the title menu is empty.
        QVERIFY(tab->get_tab_name_right_click_actions().second->isEmpty());
        QCOMPARE(tab->create_tunnel_for_ext_svc_thread->svc_name, svc);
        QTRY_VERIFY(testsupport::job_ended(tab->create_tunnel_for_ext_svc_thread));
    }

    // The documentation tabs hand their id, name, tool tip and state on as given; only the
    // development switch stays with them, to choose the address.
    void docs_tabs_keep_what_they_are_given_data()
    {
        QTest::addColumn<bool>("tutorial");
        QTest::addColumn<TabState>("state");
        QTest::addColumn<QString>("tool_tip");
        QTest::newRow("help, loading") << false << TabState::LOADING << "Vantrel AI documentation";
        QTest::newRow("help, ready, no tip") << false << TabState::READY << "";
        QTest::newRow("tutorial, error") << true << TabState::ERROR_STATE << "Vantrel AI tutorial";
        QTest::newRow("tutorial, processing") << true << TabState::PROCESSING << "tip";
    }
    void docs_tabs_keep_what_they_are_given()
    {
        QFETCH(bool, tutorial);
        QFETCH(TabState, state);
        QFETCH(QString, tool_tip);
        WebFixture f;
        const QString name = tutorial ? QStringLiteral("Tutorial 2") : QStringLiteral("Docs 2");
        WebPageTab *tab = tutorial ? static_cast<WebPageTab *>(f.make<TutorialTab>(17, name, f.state.get(), tool_tip, state, true))
                                   : f.make<HelpTab>(17, name, f.state.get(), tool_tip, state, true);
        QCOMPARE(tab->tab_id, 17);
        QCOMPARE(tab->tab_name(), name);
        QCOMPARE(tab->tool_tip, tool_tip);
        QCOMPARE(tab->state(), state);
        QCOMPARE(tab->web_url, tutorial ? QStringLiteral("http://127.0.0.1:8000/tutorial/start/")
                                        : QStringLiteral("http://127.0.0.1:8000"));
        QVERIFY(!tab->open());
        QCOMPARE(tab->state(), state);
    }

    // Every web page tab asks the icon set for its header picture each time: once the set is
    // rebuilt (a change of theme does that), the tab shows the new picture.
    void header_icon_follows_the_icon_set_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("icon");
        QTest::newRow("web page") << "web" << "browser";
        QTest::newRow("help") << "help" << "help";
        QTest::newRow("tutorial") << "tutorial" << "tutorial";
        QTest::newRow("jupyter") << "jupyter_lab" << "jupyter";
        QTest::newRow("mlflow") << "mlflow" << "mlflow";
        QTest::newRow("airflow") << "airflow" << "airflow";
        QTest::newRow("other service") << "other" << "browser";
    }
    void header_icon_follows_the_icon_set()
    {
        QFETCH(QString, kind);
        QFETCH(QString, icon);
        WebFixture f;
        WebPageTab *tab = nullptr;
        ExtSvcTab *service = nullptr;
        if (kind == QLatin1String("web"))
            tab = f.make<WebPageTab>(3, QStringLiteral("page"), f.state.get());
        else if (kind == QLatin1String("help"))
            tab = f.make<HelpTab>(3, QStringLiteral("Docs"), f.state.get());
        else if (kind == QLatin1String("tutorial"))
            tab = f.make<TutorialTab>(3, QStringLiteral("Tutorial"), f.state.get());
        else
            tab = service = f.make<ExtSvcTab>(ExtSvcTab::Args{.svc_name = kind,
                                                              .local_url = QStringLiteral("http://127.0.0.1:{port}/"),
                                                              .node = std::make_shared<CloudNode>(),
                                                              .tab_id = 3,
                                                              .tab_name = QStringLiteral("svc"),
                                                              .runtimecontext = f.state.get()});
        const auto expected = [&icon] {
            return icon == QLatin1String("help")       ? icons_glbl.help_icon
                   : icon == QLatin1String("tutorial") ? icons_glbl.tutorial_icon()
                   : icon == QLatin1String("jupyter")  ? icons_glbl.jupyter_icon()
                   : icon == QLatin1String("mlflow")   ? icons_glbl.mlflow_icon()
                   : icon == QLatin1String("airflow")  ? icons_glbl.airflow_icon()
                                                       : icons_glbl.browser_icon();
        };
        const qint64 before = tab->icon()->cacheKey();
        QCOMPARE(before, expected().cacheKey());
        icons_glbl.reset_icons();
        QVERIFY(expected().cacheKey() != before);
        QCOMPARE(tab->icon()->cacheKey(), expected().cacheKey());
        if (service)
            QTRY_VERIFY(testsupport::job_ended(service->create_tunnel_for_ext_svc_thread));
    }

    // While any web page tab has focus the main window hides the same eight commands, paste and
    // the toolbar's save among them; the node service and documentation tabs inherit the list.
    void hidden_main_window_actions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("web page") << "web";
        QTest::newRow("help") << "help";
        QTest::newRow("tutorial") << "tutorial";
        QTest::newRow("service") << "service";
    }
    void hidden_main_window_actions()
    {
        QFETCH(QString, kind);
        WebFixture f;
        Tab *tab = nullptr;
        ExtSvcTab *service = nullptr;
        if (kind == QLatin1String("web"))
            tab = f.make<WebPageTab>(3, QStringLiteral("page"), f.state.get());
        else if (kind == QLatin1String("help"))
            tab = f.make<HelpTab>(3, QStringLiteral("Docs"), f.state.get());
        else if (kind == QLatin1String("tutorial"))
            tab = f.make<TutorialTab>(3, QStringLiteral("Tutorial"), f.state.get());
        else
            tab = service = f.make<ExtSvcTab>(ExtSvcTab::Args{.svc_name = QStringLiteral("mlflow"),
                                                              .local_url = QStringLiteral("http://127.0.0.1:{port}/"),
                                                              .node = std::make_shared<CloudNode>(),
                                                              .tab_id = 3,
                                                              .tab_name = QStringLiteral("svc"),
                                                              .runtimecontext = f.state.get()});
        const QStringList expected{"copy", "paste", "save", "save_as", "save_toolbar", "rename", "export_data", "apply_steps"};
        QCOMPARE(tab->get_mainframe_actions_to_hide(), expected);
        QCOMPARE(WebPageTab::mainframe_actions_to_hide(), expected);
        if (service)
            QTRY_VERIFY(testsupport::job_ended(service->create_tunnel_for_ext_svc_thread));
    }

    // Closing a node service page while its tunnel is still being made stops the job; the page
    // that is gone shows nothing afterwards, neither a box nor a browser.
    void closing_stops_the_tunnel_job()
    {
        WebFixture f;
        auto provider = std::make_shared<ScriptedNodeRequestProvider>();
        provider->set_create_worker_result(OPResult::ok());
        std::atomic<bool> entered = false;
        std::atomic<bool> stopped = false;
        provider->set_handler(StartKnownServiceRequest::KIND,
                              [&entered, &stopped](const CloudNode &, const QString &, const NodeRequest &) -> NodeResponse {
                                  entered = true;
                                  // The node answers only once the job is asked to stop.
                                  while (!QThread::currentThread()->isInterruptionRequested())
                                      QThread::yieldCurrentThread();
                                  stopped = true;
                                  return NodeResponse{.op_result = OPResult::ok(), .fields = {{START_KNOWN_SERVICE_PORT, 5555}}};
                              });
        APIManager::set_provider(provider);
        auto node = std::make_shared<CloudNode>();
        node->instance_id = LocalTestCloudNode::INSTANCE_ID;
        node->name = QStringLiteral("local");
        auto *tab = f.make<ExtSvcTab>(ExtSvcTab::Args{.svc_name = QStringLiteral("jupyter_lab"),
                                                      .local_url = QStringLiteral("http://127.0.0.1:{port}/lab"),
                                                      .node = node,
                                                      .tab_id = 10,
                                                      .tab_name = QStringLiteral("svc"),
                                                      .runtimecontext = f.state.get()});
        QVERIFY(tab->open());
        QTRY_VERIFY(entered.load());
        QPointer<CreateTunnelForExtSvcThread> job = tab->create_tunnel_for_ext_svc_thread;
        // Should closing not stop it, the job is let go here, so that a failure does not hang.
        const auto let_go = qScopeGuard([&job] {
            if (job) {
                job->requestInterruption();
                job->wait();
            }
        });
        f.tabs.removeOne(tab);
        tab->delete_();
        QVERIFY(stopped.load());
        delete tab->tab_widget;
        delete tab;
        QTRY_VERIFY(!job || testsupport::job_ended(job));
        QCoreApplication::sendPostedEvents();
        QVERIFY(f.boxes.isEmpty());
        QVERIFY(f.launched.isEmpty());
    }

    void service_page_data()
    {
        QTest::addColumn<QString>("local_url");
        QTest::addColumn<int>("port");            // the node's answer; 0: none
        QTest::addColumn<bool>("node_fails");
        QTest::addColumn<QString>("launched");    // "" when nothing opens
        QTest::addColumn<QString>("kept");        // the page's address afterwards
        QTest::newRow("port put in twice") << "http://127.0.0.1:{port}/lab?x={port}" << 5555 << false
                                           << "http://127.0.0.1:5555/lab?x=5555" << "http://127.0.0.1:5555/lab?x=5555";
        QTest::newRow("braces elsewhere kept") << "http://localhost:{port}/tree/{a}" << 6001 << false
                                               << "http://localhost:6001/tree/%7Ba%7D" << "http://localhost:6001/tree/{a}";
        QTest::newRow("no placeholder") << "http://127.0.0.1:7000/lab" << 5555 << false << "http://127.0.0.1:7000/lab"
                                        << "http://127.0.0.1:7000/lab";
        QTest::newRow("not on loopback") << "http://example.org:{port}/" << 5555 << false << "" << "http://example.org:{port}/";
        QTest::newRow("no port") << "http://127.0.0.1:{port}/" << 0 << false << "" << "http://127.0.0.1:{port}/";
        QTest::newRow("not installed") << "http://127.0.0.1:{port}/" << 0 << true << "" << "http://127.0.0.1:{port}/";
    }
    void service_page()
    {
        QFETCH(QString, local_url);
        QFETCH(int, port);
        QFETCH(bool, node_fails);
        QFETCH(QString, launched);
        QFETCH(QString, kept);
        WebFixture f;
        auto provider = std::make_shared<ScriptedNodeRequestProvider>();
        provider->set_create_worker_result(OPResult::ok());
        provider->set_response(StartKnownServiceRequest::KIND,
                               node_fails ? NodeResponse{.op_result = OPResult::fail(
                                                             QStringLiteral("Jupyter Lab is not installed on this node"))}
                                          : NodeResponse{.op_result = OPResult::ok(),
                                                         .fields = {{START_KNOWN_SERVICE_PORT, port}}});
        APIManager::set_provider(provider);
        auto node = std::make_shared<CloudNode>();
        node->instance_id = LocalTestCloudNode::INSTANCE_ID;
        node->name = QStringLiteral("local");
        auto *tab = f.make<ExtSvcTab>(ExtSvcTab::Args{.svc_name = QStringLiteral("jupyter_lab"),
                                                      .local_url = local_url,
                                                      .node = node,
                                                      .tab_id = 9,
                                                      .tab_name = QStringLiteral("svc"),
                                                      .runtimecontext = f.state.get()});
        QCOMPARE(tab->page_name(), QStringLiteral("Cloud Jupyter Notebook"));
        testsupport::LogCapture errors(vantrelcore::LogLevel::ERROR_LEVEL);
        QVERIFY(tab->open());
        QTRY_VERIFY(!f.boxes.isEmpty());
        errors.stop();
        if (launched.isEmpty()) {
            QVERIFY(f.launched.isEmpty());
            // Nothing else changes: the address keeps its placeholder, the tab its state.
            QCOMPARE(tab->local_url, kept);
            QCOMPARE(tab->state(), TabState::UNKNOWN);
            // A failed job is logged by the job; a missing or refused port is only shown.
            QCOMPARE(errors.lines.isEmpty(), !node_fails);
            // One box with the page's failure text alone: the job has no error text of its own
            // that a failed tunnel would add to it.
            QCOMPARE(f.boxes, QStringList{"A system error occurred:\n\nCould not connect to cloud node and display the page."});
            // The node's reason stands in the box's details.
            if (node_fails)
                QCOMPARE(f.details.first().contains(QStringLiteral("Jupyter Lab is not installed on this node")), true);
            // The page itself stays as it was: open, showing its loading text.
            QCOMPARE(tab->label_working->text(), QStringLiteral(".. Preparing Jupyter Lab Service on Cloud Node .."));
            QVERIFY(!tab->label_working->isHidden());
            QVERIFY(f.removed.isEmpty());
            return;
        }
        QCOMPARE(f.launched, QStringList{launched});
        // The page keeps the address it was shown at, with the port in place.
        QCOMPARE(tab->local_url, kept);
        QCOMPARE(f.boxes, QStringList{"Opening in your browser"});
        QCOMPARE(f.removed, QList<int>{9});
        const auto requests = provider->requests_of_kind(StartKnownServiceRequest::KIND);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().fields.value(QStringLiteral("svc_name")).toString(), QStringLiteral("jupyter_lab"));
    }
};

QTEST_MAIN(TestWebTabs)
#include "tst_web_tabs.moc"
