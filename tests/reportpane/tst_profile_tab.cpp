// The data profile tab: it fetches the page a node made by the profile's id and shows it, says
// "loading" meanwhile and what went wrong on failure; ids that could name another file are never
// sent, a page is put together from every chunk, and what the page names (scripts, files, links
// other than web pages) stays inert.
#include "support/job_ended.h"
#include <QtTest>

#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include "node/local_node_fixture.h"
#include "reportpane/fetch_profile_thread.h"
#include "reportpane/profile_tab.h"
#include "support/file_test_util.h"
#include "tab/tab_fixture.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"
#include "vantrelcore/util.h"

using namespace vantrel;
using vantrelcore::APIManager;
using vantrelcore::DownloadFileChunkRequest;
using vantrelcore::NodeResponse;
using vantrelcore::OPResult;
using vantrelcore::ScriptedNodeRequestProvider;

namespace {

// A well-formed id of 36 characters. The tests expect it to become the path profiles/<id>.html on
// the node, so the same constant names the file written, the file asked for and the file in the
// error text.
const QString UUID = QStringLiteral("0f6c2b3e-8a51-4d7e-9a3c-2b1d5e7f9a10");

// The city line spells its u-umlaut as the two UTF-8 bytes c3 bc, as a node would send them, while
// the tests look for the decoded character. Reading the bytes in another encoding would therefore
// fail the comparison.
const QByteArray PAGE = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>orders Profile</title></head><body>\n"
                        "<h1>orders Profile</h1>\n<p>5 rows, 2 columns</p>\n"
                        "<h2>qty</h2>\n<ul>\n<li>mean: 3.4</li>\n<li>max: 7</li>\n</ul>\n"
                        "<h2>city</h2>\n<p>3 distinct values: Z\xc3\xbcrich, Lima, Nice</p>\n</body></html>\n";

// One profile tab shown in the window's tab holder, as the tab manager shows it.
struct ProfileFixture : TabFixture {
    ProfileFixture()
    {
        // Replaces the desktop's opener before any tab exists, so a clicked link ends up in
        // `launched` instead of starting a browser. Returning true reports the address as opened.
        vantrelcore::OSHelper::set_launcher([this](const QUrl &url) {
            launched << url.toString();
            return true;
        });
        window->show();
    }
    ~ProfileFixture()
    {
        // The order matters: delete_() runs while the widget still exists, the widget is deleted
        // through the pointer the tab holds, and only then is the tab itself released. `tab` is
        // null when a test never called open().
        if (tab) {
            tab->delete_();
            delete tab->tab_widget;
        }
        tab.reset();
        // The launcher captured `this`, so it must go before the fixture does. The provider is
        // process-wide too; clearing it here keeps one test's scripted answers out of the next.
        vantrelcore::OSHelper::set_launcher({});
        APIManager::set_provider(nullptr);
    }

    ProfileTab *open(const CloudNodePtr &node, const QString &uuid)
    {
        // The fixture keeps ownership and callers get a plain pointer. The tab stays in `tab` even
        // when open() returns null, so the destructor still cleans it up.
        tab = Tab::create<ProfileTab>(ProfileTab::Args{
            .tab_id = 7, .tab_name = QStringLiteral("orders profile"), .runtimecontext = state.get(), .cloud_node = node, .profile_uuid = uuid});
        window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
        // The tab is made visible and current before open() runs, so the loading text and the
        // result appear in a shown page, which the visibility check and the mouse clicks need.
        tab->is_hidden_tab = false;
        window->tab_holder->setCurrentWidget(tab->tab_widget);
        if (!tab->open())
            return nullptr;
        return tab.get();
    }
    QTextBrowser *browser() const { return tab->tab_widget->findChild<QTextBrowser *>(QStringLiteral("profile_text_browser")); }
    QString shown() const { return browser() ? browser()->toPlainText() : QString(); }
    // Tells only that the fetch job has ended. Its result reaches the browser through the event
    // loop, so tests wait for the text separately afterwards.
    bool fetched() const { return tab->fetch_profile_thread && testsupport::job_ended(tab->fetch_profile_thread); }

    // Clicks the middle of the first place the page shows `text`.
    void click_text(const QString &text) const
    {
        QTextBrowser *view = browser();
        const QTextCursor found = view->document()->find(text);
        // In a helper, a failed QVERIFY2 returns from the helper alone: the test is marked failed,
        // but the caller runs on.
        QVERIFY2(!found.isNull(), qPrintable(text));
        QTextCursor at(view->document());
        // Aims inside the match rather than at its edge, where the click could miss the link: a
        // match from 10 to 18 gives position 14. cursorRect is in viewport coordinates, hence the
        // click goes to the viewport.
        at.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        view->ensureCursorVisible();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(at).center());
    }

    std::unique_ptr<ProfileTab> tab;
    QStringList launched;
};

std::shared_ptr<vantrelcore::CloudNode> scripted_node()
{
    // A plain record with no process behind it; whatever is sent to this node is answered by the
    // provider the test installs.
    auto node = std::make_shared<vantrelcore::CloudNode>();
    node->name = QStringLiteral("node-a");
    node->ready = true;
    return node;
}

// Answers chunk requests from `page`, `step` bytes at a time whatever was asked for.
ScriptedNodeRequestProvider::Handler serve(const QByteArray &page, qint64 step)
{
    // Captures by value because the handler is called long after serve() has returned. The
    // requested offset is honoured but the requested length is ignored, so the reader has to
    // advance by what it received.
    return [page, step](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
        const DownloadFileChunkRequest asked = DownloadFileChunkRequest::from_request(request);
        const QByteArray data = page.mid(asked.offset, step);
        return NodeResponse{.op_result = OPResult::ok(),
                            .fields = {{QStringLiteral("data"), data},
                                       {QStringLiteral("file_size"), qint64(page.size())},
                                       {QStringLiteral("eof"), asked.offset + data.size() >= page.size()}}};
    };
}

}  // namespace

// Each test installs its provider or starts its node first, then opens a tab through
// ProfileFixture, because opening starts the fetch. It then waits for the job or the text and
// compares what the browser shows, and where it matters what the provider recorded. The data
// functions feed the test of the same name, one run per row.
class TestProfileTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shows_what_the_node_holds_data()
    {
        QTest::addColumn<bool>("page_written");
        QTest::addColumn<QStringList>("expected");  // texts the page shows once fetched
        QTest::newRow("the profile") << true << QStringList{"orders Profile", "qty", "mean: 3.4", "max: 7", "Z\u00fcrich, Lima, Nice"};
        // The expected text carries the path relative to the node's folder, so this row also pins
        // how the id is turned into a file name.
        QTest::newRow("no such profile")
            << false << QStringList{ProfileTab::FAILURE_TEXT + QStringLiteral("Could not read profiles/") + UUID + QStringLiteral(".html")};
    }
    // Against a real vantrel-node: the page the node keeps for the id, as it wrote it.
    void shows_what_the_node_holds()
    {
        QFETCH(bool, page_written);
        QFETCH(QStringList, expected);
        testsupport::LocalNodeFixture node;
        // Without the page not even the profiles folder is made, so the read fails on the node
        // itself and its message has to travel back to the tab.
        if (page_written) {
            QVERIFY(QDir().mkpath(node.path(QStringLiteral("profiles"))));
            testsupport::write_file(node.path(QStringLiteral("profiles/") + UUID + QStringLiteral(".html")), PAGE);
        }
        // Declared after the node so that it is destroyed first: the tab is gone before the node
        // it talks to.
        ProfileFixture f;
        QVERIFY(f.open(node.node, UUID));
        QVERIFY(f.browser() && f.browser()->isVisible() && f.browser()->isReadOnly());
        // The answer comes back through the event loop, which has not run yet.
        QCOMPARE(f.shown(), ProfileTab::LOADING_TEXT);
        QTRY_VERIFY_WITH_TIMEOUT(f.fetched(), 30000);
        // A second wait, since the job can have ended before its result was handled and the
        // loading text replaced.
        QTRY_VERIFY(f.shown() != ProfileTab::LOADING_TEXT);
        for (const QString &text : expected)
            QVERIFY2(f.shown().contains(text), qPrintable(f.shown()));
        // Shown as a page, not as its markup.
        QVERIFY2(!f.shown().contains(QStringLiteral("<h2>")), qPrintable(f.shown()));
    }

    void failures_are_told_in_the_tab_data()
    {
        // Rows must stream their values in this column order and with these exact types, which is
        // why file sizes are written as qint64(0) and not as a plain 0.
        QTest::addColumn<bool>("scripted");  // else no cloud is reachable
        QTest::addColumn<bool>("with_node");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("refusal");   // a scripted answer to the chunk request; empty: none
        QTest::addColumn<qint64>("file_size");  // declared by the scripted answer
        QTest::addColumn<bool>("worker_starts");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("sent");  // kinds of what reached the node, in order
        const QString create = ScriptedNodeRequestProvider::CREATE_WORKER;
        const QString kill = ScriptedNodeRequestProvider::KILL_WORKERS;
        const QString chunk = DownloadFileChunkRequest::KIND;
        const QString invalid = QStringLiteral("This is not a valid profile id.");
        // The scripted provider is never installed for this row, so its request list stays empty
        // and the reason comes from the provider that stands for having no cloud.
        QTest::newRow("no cloud is reachable") << false << true << UUID << "" << qint64(0) << true
                                               << vantrelcore::NoCloudNodeRequestProvider::ERROR_MSG << QStringList{};
        QTest::newRow("no node") << true << false << UUID << "" << qint64(0) << true << "No cloud node holds this profile."
                                 << QStringList{};
        // For the refused ids `sent` is empty: the check comes before a worker is even created,
        // not just before the read.
        QTest::newRow("id climbing out") << true << true << "../node.conf" << "" << qint64(0) << true << invalid << QStringList{};
        QTest::newRow("id with a folder") << true << true << "models/a" << "" << qint64(0) << true << invalid << QStringList{};
        QTest::newRow("empty id") << true << true << "" << "" << qint64(0) << true << invalid << QStringList{};
        // 65 characters are refused, while the 36 of UUID pass.
        QTest::newRow("id too long") << true << true << QString(65, QLatin1Char('a')) << "" << qint64(0) << true << invalid
                                     << QStringList{};
        // No worker came into being, so neither a chunk request nor a kill may follow.
        QTest::newRow("no worker") << true << true << UUID << "" << qint64(0) << false << "The node is busy" << QStringList{create};
        // Once a worker exists it has to be ended on failure too, so the kill follows the refused
        // read. A single chunk entry also shows that the read is not retried.
        QTest::newRow("node refuses the read") << true << true << UUID << "Could not read the page" << qint64(0) << true
                                               << "Could not read the page" << QStringList{create, chunk, kill};
        // One byte over the limit, by declared size only: the answer carries just three bytes. The
        // fetch must give up after this first chunk, as a second one would show up in `sent`.
        QTest::newRow("page too large") << true << true << UUID << "" << FetchProfileThread::MAX_PAGE_BYTES + 1 << true
                                        << "The profile is too large to show (more than 64 MB)." << QStringList{create, chunk, kill};
    }
    void failures_are_told_in_the_tab()
    {
        QFETCH(bool, scripted);
        QFETCH(bool, with_node);
        QFETCH(QString, uuid);
        QFETCH(QString, refusal);
        QFETCH(qint64, file_size);
        QFETCH(bool, worker_starts);
        QFETCH(QString, reason);
        QFETCH(QStringList, sent);
        auto provider = std::make_shared<ScriptedNodeRequestProvider>();
        if (!worker_starts)
            provider->set_create_worker_result(OPResult::fail(QStringLiteral("The node is busy")));
        if (!refusal.isEmpty())
            provider->set_response(DownloadFileChunkRequest::KIND, {.op_result = OPResult::fail(refusal)});
        else
            provider->set_response(DownloadFileChunkRequest::KIND,
                                   {.op_result = OPResult::ok(),
                                    .fields = {{QStringLiteral("data"), QByteArray("<p>")},
                                               {QStringLiteral("file_size"), file_size},
                                               {QStringLiteral("eof"), false}}});
        // Has to happen before open(), which starts the fetch.
        if (scripted)
            APIManager::set_provider(provider);
        ProfileFixture f;
        // Opening succeeds even for a bad id or a missing node; the failure is shown inside the
        // tab, not returned.
        QVERIFY(f.open(with_node ? scripted_node() : nullptr, uuid));
        QTRY_VERIFY_WITH_TIMEOUT(f.fetched(), 30000);
        QTRY_COMPARE(f.shown(), ProfileTab::FAILURE_TEXT + reason);
        QStringList kinds;
        for (const ScriptedNodeRequestProvider::Request &request : provider->requests())
            kinds << request.kind;
        // Not retried, so the closing kill must already be recorded when the failure text is on
        // screen. The comparison covers order as well as kinds.
        QCOMPARE(kinds, sent);
    }

    // A page comes in as many chunks as the node sends, each asked for where the last one ended;
    // a character split between two chunks is read whole.
    void a_page_is_read_in_chunks()
    {
        auto provider = std::make_shared<ScriptedNodeRequestProvider>();
        provider->set_handler(DownloadFileChunkRequest::KIND, serve(PAGE, 7));
        APIManager::set_provider(provider);
        ProfileFixture f;
        QVERIFY(f.open(scripted_node(), UUID));
        QTRY_VERIFY_WITH_TIMEOUT(f.fetched(), 30000);
        QTRY_VERIFY2(f.shown().contains(QStringLiteral("Z\u00fcrich, Lima, Nice")), qPrintable(f.shown()));
        QList<qint64> offsets;
        for (const auto &request : provider->requests_of_kind(DownloadFileChunkRequest::KIND)) {
            QCOMPARE(request.fields.value(QStringLiteral("node_path")).toString(), QStringLiteral("profiles/") + UUID + QStringLiteral(".html"));
            offsets << request.fields.value(QStringLiteral("offset")).toLongLong();
        }
        QList<qint64> expected;
        // The last offset is the last multiple of 7 below the size: 20 bytes would give 0, 7 and
        // 14. Equal lists mean that no part was skipped or asked for twice, and that nothing was
        // requested after the end.
        for (qint64 at = 0; at < PAGE.size(); at += 7)
            expected << at;
        QCOMPARE(offsets, expected);
        // The worker the fetch started is ended.
        const auto killed = provider->requests_of_kind(ScriptedNodeRequestProvider::KILL_WORKERS);
        QCOMPARE(killed.size(), 1);
        QCOMPARE(killed.first().worker_id_list, QStringList{QStringLiteral("worker-1")});
    }

    void what_the_page_names_stays_inert_data()
    {
        QTest::addColumn<QString>("link_text");
        QTest::addColumn<QStringList>("launched");
        // The only row that expects a launch; the others prove that a click on such a link does
        // nothing outside the program.
        QTest::newRow("web page") << "the docs" << QStringList{"https://example.org/docs"};
        QTest::newRow("script address") << "run me" << QStringList{};
        QTest::newRow("local file") << "the passwords" << QStringList{};
        QTest::newRow("relative address") << "next part" << QStringList{};
    }
    // Scripts never run, files the page names are never read, and of its links only web pages
    // open, in the browser.
    void what_the_page_names_stays_inert()
    {
        QFETCH(QString, link_text);
        QFETCH(QStringList, launched);
        QTemporaryDir local;
        const QString image = local.filePath(QStringLiteral("secret.png"));
        // A real, readable image, so that an empty result further down means the file was not
        // loaded rather than that it was missing.
        QImage(4, 4, QImage::Format_RGB32).save(image);
        const QUrl image_url = QUrl::fromLocalFile(image);
        const QByteArray page = "<html><body><h1>orders Profile</h1>"
                                "<script>document.write('injected')</script>"
                                "<p><img src=\"" + image_url.toEncoded() + "\"></p>"
                                "<p><a href=\"https://example.org/docs\">the docs</a></p>"
                                "<p><a href=\"javascript:alert(1)\">run me</a></p>"
                                "<p><a href=\"file:///etc/passwd\">the passwords</a></p>"
                                "<p><a href=\"other.html\">next part</a></p></body></html>";
        auto provider = std::make_shared<ScriptedNodeRequestProvider>();
        // 1 << 20 is 1048576 bytes, far more than this page, so it arrives whole in the first
        // answer.
        provider->set_handler(DownloadFileChunkRequest::KIND, serve(page, 1 << 20));
        APIManager::set_provider(provider);
        ProfileFixture f;
        QVERIFY(f.open(scripted_node(), UUID));
        QTRY_VERIFY_WITH_TIMEOUT(f.shown().contains(QStringLiteral("the docs")), 30000);
        QVERIFY2(!f.shown().contains(QStringLiteral("injected")), qPrintable(f.shown()));
        // Asks the document the way its layout does: a resource not yet cached is requested from
        // the browser. The url must equal the one in the page's img tag.
        const QVariant read = f.browser()->document()->resource(QTextDocument::ImageResource, image_url);
        QVERIFY(read.typeId() != QMetaType::QImage && read.typeId() != QMetaType::QPixmap);
        // A browser may also hand over a file's raw bytes instead of a decoded picture, so ruling
        // out the image types is not enough.
        QVERIFY(read.toByteArray().isEmpty());
        f.click_text(link_text);
        QCOMPARE(f.launched, launched);
        // The tab still shows the profile: no link navigates inside it.
        QVERIFY(f.shown().contains(QStringLiteral("orders Profile")));
    }
};

// Q_OBJECT is used in a .cpp here, so the generated moc file has to be included after the class
// for the test slots to be found.
QTEST_MAIN(TestProfileTab)
#include "tst_profile_tab.moc"
