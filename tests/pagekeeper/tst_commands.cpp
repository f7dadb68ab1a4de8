// The main window's commands routed through the tab manager, the clipboard paste, the status
// message, the settings dialog, and the checks of web addresses before a page opens.
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QPointer>
#include <QtTest>

#include "browsebase/i_explore_connections.h"
#include "browsepane/explore_tab.h"
#include "nodepane/cloud_tab.h"
#include "pagekeeper/web_address.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/cloud/cloud_provider.h"
#include "vantrelcore/conf/core_conf.h"
#include "pagekeeper_fixture.h"
#include "vantrelcore/frame/data_frame.h"

using namespace vantrel;

namespace {

// A settings dialog that answers by itself: exec() returns at once instead of waiting for a click,
// so a test that reaches a modal run does not block. What it was asked to do is counted.
class AnsweringSettingsDialog : public SettingsDialog {
public:
    using SettingsDialog::SettingsDialog;
    int exec() override
    {
        ++*exec_count;
        return accept_it ? QDialog::Accepted : QDialog::Rejected;
    }
    // Counts the call instead of running the dialog's own automatic configuration, so the test
    // sees only that this path was taken.
    void handle_auto_config() override { ++*auto_config_count; }
    bool accept_it = true;
    // The counters sit behind shared pointers so that a test can keep a copy of the pointer and
    // read the count after the dialog is gone.
    std::shared_ptr<int> exec_count = std::make_shared<int>(0);
    std::shared_ptr<int> auto_config_count = std::make_shared<int>(0);
};

// An Explore tab that counts its own paste commands.
class CountingExploreTab : public ExploreTab {
public:
    using ExploreTab::ExploreTab;
    // Dereferences the counter without a check, so whoever creates the tab must set pastes before
    // a paste can arrive; the factory in the test does so right after creation.
    void paste() override { ++*pastes; }
    std::shared_ptr<int> pastes;
};

}  // namespace

// Slots that need a window build their own PagekeeperFixture, so tabs, message boxes and factories
// do not carry over from one to the next. The clipboard is outside the fixture and does carry
// over, which is why each pasting test sets its text first. A slot with a partner ending in _data
// runs once for each row of it. Pastes and loads finish in the background, so their results are
// awaited with the QTRY macros.
class TestCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commands_reach_the_current_worksheet()
    {
        PagekeeperFixture f;
        f.tm->on_save();  // no tab: nothing
        f.tm->on_copy();
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        f.tm->on_copy();
        QCOMPARE(sheet->copy_count, 1);
        // Without a mode, the command is the plain Save.
        f.tm->on_save();
        QCOMPARE(sheet->saved_modes, QStringList{"save"});
        // Emptied so that the next comparison, and the count of four at the end, cover only the
        // saves with an explicit mode.
        sheet->saved_modes.clear();
        f.tm->on_save(SaveMode::SAVE);
        f.tm->on_save(SaveMode::SAVE_AS);
        f.tm->on_save(SaveMode::EXPORT_DATA);
        f.tm->on_save(SaveMode::APPLY_STEPS);
        QCOMPARE(sheet->saved_modes, (QStringList{"save", "save_as", "export_data", "apply_steps"}));
        f.tm->on_delete_key_pressed();
        QCOMPARE(sheet->delete_column_count, 1);
        const auto pair = f.tm->get_get_tab_name_right_click_actions(0);
        QCOMPARE(pair.first, std::optional(QStringList{"save", "save_as", "rename"}));
        // Only one page is open, so index 3 is past the end: both halves of the pair must come
        // back empty.
        const auto none = f.tm->get_get_tab_name_right_click_actions(3);
        QVERIFY(!none.first && !none.second);
        // A page in the tab holder whose tab is not in the list has no actions either.
        auto *stray = new QWidget;
        // The name has the form of a tab page's, but its id lies seven past the last one handed
        // out, so no listed tab can match it.
        stray->setObjectName(QLatin1String(AppDef::TAB_WIDGET_NAME_PREFIX) + QString::number(f.tm->last_tab_id + 7));
        const int stray_index = f.window->tab_holder->addTab(stray, QStringLiteral("stray"));
        QVERIFY(stray_index > 0);
        const auto unlisted = f.tm->get_get_tab_name_right_click_actions(stray_index);
        QVERIFY(!unlisted.first && !unlisted.second);
        // QTabWidget's removeTab takes the page out without deleting it, so the widget has to be
        // deleted by hand afterwards.
        f.window->tab_holder->removeTab(stray_index);
        delete stray;
        // The probe is displayed at once and becomes the current tab. It is no worksheet, so the
        // delete, copy and save that follow must leave the sheet's counts at 1, 1 and 4.
        f.add_probe(QStringLiteral("other"));
        f.tm->on_delete_key_pressed();
        f.tm->on_copy();
        f.tm->on_save(SaveMode::SAVE);
        QCOMPARE(sheet->delete_column_count, 1);
        QCOMPARE(sheet->copy_count, 1);
        QCOMPARE(sheet->saved_modes.size(), 4);
        QVERIFY(!f.tm->get_current_sheetview());
    }

    void paste_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("columns");
        // A value of -1 marks a text that must be refused. In such a row the columns field holds
        // no column names: if it is not empty, its first entry is text expected in the details of
        // the message box.
        QTest::addColumn<int>("rows");
        QTest::newRow("numbers") << "a\tb\n1\t2\n" << QStringList{"a", "b"} << 1;
        // Each line ends in a tab, which makes a third field that is empty in the header and in
        // both data rows. That column goes, and a and b stay with two rows.
        QTest::newRow("trailing tab column dropped") << "a\tb\t\n1\t2\t\n3\t4\t\n" << QStringList{"a", "b"} << 2;
        // The third line is a lone tab, which is two empty fields. Three data rows are read and
        // two are left.
        QTest::newRow("empty row dropped") << "a\tb\n1\t2\n\t\n3\t4\n" << QStringList{"a", "b"} << 2;
        // With no data line at all the paste is refused, unlike the next case, where a line of
        // empty fields still opens a worksheet with 0 rows.
        QTest::newRow("header only") << "a\tb\n" << QStringList{} << -1;
        // A data row is there when the text is read; emptying it afterwards still opens the sheet.
        QTest::newRow("only empty fields") << "a\tb\n\t\n" << QStringList{} << 0;
        QTest::newRow("empty") << "" << QStringList{} << -1;
        // Text that is no table has nothing to paste; the details say what is wrong with it.
        QTest::newRow("ragged") << "a\tb\n1\t2\n3\t4\t5\n" << QStringList{"clipboard: line 3: this row has 3 fields, the header has 2"} << -1;
    }
    void paste()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, columns);
        QFETCH(int, rows);
        PagekeeperFixture f;
        ProbeSheetview *existing = f.open_sheet(QStringLiteral("Sheet"));
        // The sheet loads in the background, and its data must be there before the columns, row
        // count and log length are noted for the comparison at the end.
        QTRY_COMPARE(existing->state(), TabState::READY);
        const QStringList existing_columns = existing->wsm->df()->column_names();
        const qsizetype existing_rows = existing->wsm->df()->row_count();
        const qsizetype existing_log = existing->wsm->activity_log_list().size();
        QGuiApplication::clipboard()->setText(text);
        f.tm->on_paste();
        // The text is read by a job: nothing has happened yet when the command returns.
        QCOMPARE(f.tm->tab_list.size(), 1);
        QVERIFY(f.shown.isEmpty());
        // For a refused text the test ends in this branch: one error box, no new tab, and the
        // earlier worksheet still current.
        if (rows < 0) {
            QTRY_COMPARE(f.shown.size(), 1);
            QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
            QCOMPARE(f.shown.first().text, QStringLiteral("An error occurred:\n\nNothing to paste"));
            if (!columns.isEmpty())
                QVERIFY2(f.shown.first().details.contains(columns.first()), qPrintable(f.shown.first().details));
            QCOMPARE(f.tm->tab_list.size(), 1);
            QCOMPARE(f.tm->get_current_tab(), existing);
            return;
        }
        QTRY_COMPARE(f.tm->tab_list.size(), 2);
        // ProbeSheetview declares no Q_OBJECT, so qobject_cast cannot tell it from WSTab; the cast
        // goes through the C++ type information instead.
        auto *pasted = dynamic_cast<ProbeSheetview *>(f.tm->get_current_tab());
        QVERIFY(pasted && pasted != existing);
        QCOMPARE(pasted->tab_name(), QStringLiteral("Sheet 2"));
        QTRY_COMPARE(pasted->state(), TabState::READY);
        // Kept in a local so that both iterators of the search belong to the same list.
        const auto log = pasted->wsm->activity_log_list();
        QVERIFY(std::any_of(log.cbegin(), log.cend(), [](const vantrelcore::ActivityLog &entry) {
            return entry.text == QLatin1String("Pasted from clipboard");
        }));
        QCOMPARE(pasted->wsm->df()->column_names(), columns);
        // Cast to int because QCOMPARE wants both sides to have the same type.
        QCOMPARE(int(pasted->wsm->df()->row_count()), rows);
        QCOMPARE(f.tm->get_all_sheetview_names(), (QStringList{"Sheet", "Sheet 2"}));
        QCOMPARE(f.tm->get_all_sheetviews_column_names().last(), columns);
        // The worksheet that was current is left as it was.
        QCOMPARE(existing->tab_name(), QStringLiteral("Sheet"));
        QCOMPARE(existing->wsm->df()->column_names(), existing_columns);
        QCOMPARE(existing->wsm->df()->row_count(), existing_rows);
        QCOMPARE(existing->wsm->activity_log_list().size(), existing_log);
    }

    // With no worksheet open, the first paste is named "Sheet" and the second "Sheet 2"; each
    // holds the activity entry of its paste.
    void pasting_twice_without_a_sheet()
    {
        PagekeeperFixture f;
        QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\n1\t2\n"));
        f.tm->on_paste();
        // The second paste waits for the first worksheet to be listed, since the name "Sheet 2"
        // depends on "Sheet" being taken already.
        QTRY_COMPARE(f.tm->tab_list.size(), 1);
        f.tm->on_paste();
        QTRY_COMPARE(f.tm->tab_list.size(), 2);
        QCOMPARE(f.tm->get_all_sheetview_names(), (QStringList{"Sheet", "Sheet 2"}));
        for (Tab *tab : f.tm->tab_list) {
            auto *pasted = qobject_cast<WSTab *>(tab);
            QVERIFY(pasted);
            QTRY_COMPARE(pasted->state(), TabState::READY);
            const auto log = pasted->wsm->activity_log_list();
            QVERIFY2(std::any_of(log.cbegin(), log.cend(),
                                 [](const vantrelcore::ActivityLog &entry) { return entry.text == QLatin1String("Pasted from clipboard"); }),
                     qPrintable(pasted->tab_name()));
        }
        QVERIFY(f.shown.isEmpty());
    }

    // Paste in the Explore tab with files copied there is the Explore tab's own paste.
    void paste_in_explore_with_copied_files_is_the_tabs_own()
    {
        PagekeeperFixture f;
        auto pastes = std::make_shared<int>(0);
        // Replaced before on_explore(), because that call is what builds the Explore tab. The
        // counter is captured by value, so the factory and the tab share ownership of it.
        f.tm->tab_factory.create_explore_tab = [pastes](const ExploreTabArgs &a) -> std::unique_ptr<ExploreTab> {
            auto tab = Tab::create<CountingExploreTab>(a.tab_id, a.tab_name, a.runtimecontext, a.explore_task);
            tab->pastes = pastes;
            return tab;
        };
        f.tm->on_explore();
        // A source_conn_conf that is set is what marks files as copied in the Explore tab; the
        // test further down leaves it null and gets the clipboard read instead.
        f.tm->single_explore_tab->source_conn_conf =
            std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("copied")));
        // The clipboard holds a valid table as well, so the test shows that the copied files take
        // precedence over it.
        QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\n1\t2\n"));
        const qsizetype listed = f.tm->tab_list.size();
        f.tm->on_paste();
        QCOMPARE(*pastes, 1);
        QCOMPARE(f.tm->tab_list.size(), listed);
        QCOMPARE(f.tm->get_current_tab(), f.tm->single_explore_tab);
        QVERIFY(f.shown.isEmpty());
    }

    // The main window's Copy with the Explore tab current is the Explore tab's own copy: the
    // user gets its answer for the chosen connection type, and no worksheet copy runs.
    void copy_in_explore_is_the_tabs_own_data()
    {
        // The connection type travels as an int and is turned back into the enum where the list is
        // searched.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("PostgreSQL") << int(vantrelcore::VTLConn::POSTGRESQL)
                                    << "A system error occurred:\n\nTarget explore type to copy is not supported yet";
        QTest::newRow("local files, nothing selected")
            << int(vantrelcore::VTLConn::LOCAL_FILE) << "An error occurred:\n\nYou must select a directory or file to copy";
    }
    void copy_in_explore_is_the_tabs_own()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        PagekeeperFixture f;
        // Opened only so that a copy sent to the wrong place would show in its copy_count.
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        f.tm->on_explore();
        ExploreTab *explore = f.tm->single_explore_tab;
        QVERIFY(explore);
        QCOMPARE(f.tm->get_current_tab(), explore);
        // Choosing a type that needs the cloud asks for it first; No keeps the type chosen.
        f.answer = QMessageBox::No;
        // The row is found by the type stored in its user data, so the test does not depend on the
        // order of the list. Making the row current is what selects the explorer.
        QListWidget *types = explore->conn_type_list_widget;
        for (int row = 0; row < types->count(); ++row)
            if (types->item(row)->data(Qt::UserRole).value<vantrelcore::VTLConn>() == vantrelcore::VTLConn(type))
                types->setCurrentRow(row);
        QVERIFY(explore->active_conn_explorer());
        QCOMPARE(explore->active_conn_explorer()->conn_type, std::optional(vantrelcore::VTLConn(type)));
        // A ready node is put into the application state so that the copy starts with one
        // available and its answer concerns the type or the selection.
        auto node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("n1");
        node->instance_id = QStringLiteral("i-n1");
        node->ready = true;
        f.state->current_ready_node = node;
        // Choosing the type may have shown a box of its own; dropping it makes the count of one
        // below belong to the copy alone.
        f.shown.clear();
        f.tm->on_copy();
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
        QCOMPARE(f.shown.first().text, text);
        QCOMPARE(sheet->copy_count, 0);
        // A refused copy must leave no source behind, or a later paste would count as one of
        // copied files.
        QVERIFY(!explore->source_conn_conf);
        f.state->current_ready_node = nullptr;
    }

    // Paste in the Explore tab with no files copied there reads the clipboard as a table.
    void paste_in_explore_without_copied_files_reads_the_clipboard()
    {
        PagekeeperFixture f;
        f.tm->on_explore();
        QVERIFY(!f.tm->single_explore_tab->source_conn_conf);
        QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\n1\t2\n"));
        f.tm->on_paste();
        // While the Explore tab is current there is no current worksheet, so this waits for the
        // pasted one to be opened and displayed.
        QTRY_VERIFY(f.tm->get_current_sheetview());
        QCOMPARE(f.tm->get_current_sheetview()->tab_name(), QStringLiteral("Sheet"));
        QTRY_COMPARE(f.tm->get_current_sheetview()->state(), TabState::READY);
        QCOMPARE(f.tm->get_current_sheetview()->wsm->df()->type_names(), (QStringList{"int64", "int64"}));
        QVERIFY(f.shown.isEmpty());
    }

    void status_message_timeouts_data()
    {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<std::optional<int>>("given");
        QTest::addColumn<int>("expected");
        const QString saved = QStringLiteral("Successfully saved settings");
        // The time by length is 90 ms for each character: the message has 27 characters, and 27
        // times 90 is 2430.
        QTest::newRow("by length") << saved << std::optional<int>() << 2430;
        // Zero and negative times count as not given, so both fall back to the time by length.
        QTest::newRow("zero") << saved << std::optional<int>(0) << 2430;
        QTest::newRow("negative") << saved << std::optional<int>(-5) << 2430;
        QTest::newRow("given") << saved << std::optional<int>(5000) << 5000;
        // Characters, not UTF-16 units: three emoji count three.
        QTest::newRow("characters outside the basic plane")
            << QString::fromUtf8("\xF0\x9F\x93\x88\xF0\x9F\x93\x88\xF0\x9F\x93\x88") << std::optional<int>() << 270;
    }
    void status_message_timeouts()
    {
        QFETCH(QString, msg);
        QFETCH(std::optional<int>, given);
        QFETCH(int, expected);
        QCOMPARE(TabManager::status_timeout_msec(msg, given), expected);
        PagekeeperFixture f;
        // The timer must be idle beforehand, or its being active later would not show that the
        // message started it.
        QVERIFY(!f.window->statusbar->hide_status_bar_timer->isActive());
        f.tm->show_status_bar(msg, given);
        QCOMPARE(f.window->statusbar->currentMessage(), msg);
        // The bar hides itself after the time it was handed.
        QVERIFY(f.window->statusbar->hide_status_bar_timer->isActive());
        QCOMPARE(f.window->statusbar->hide_status_bar_timer->interval(), expected);
    }

    void settings_dialog()
    {
        PagekeeperFixture f;
        // A modal run deletes its dialog: what it recorded is kept apart from it.
        QPointer<AnsweringSettingsDialog> last;
        std::shared_ptr<int> exec_count;
        // The factory captures this by reference and each on_settings call builds a new dialog, so
        // changing it between calls sets the answer of the next one.
        bool accept_it = true;
        f.tm->tab_factory.create_settings_dialog = [&](const SettingsDialogArgs &a) {
            // The QPointer becomes null once the dialog is deleted, so last must be checked before
            // use after a modal run; exec_count stays readable.
            last = new AnsweringSettingsDialog(a.parent, a.runtimecontext, a.region, a.auto_config);
            last->accept_it = accept_it;
            exec_count = last->exec_count;
            return last.data();
        };
        f.signals->on_settings(QString());
        QVERIFY(exec_count);
        QCOMPARE(*exec_count, 1);
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Successfully saved settings"));

        // Cleared so that the success text of the accepted run cannot be mistaken for one from the
        // rejected run.
        f.window->statusbar->clearMessage();
        accept_it = false;
        f.signals->on_settings(QString());
        QVERIFY(f.window->statusbar->currentMessage().isEmpty());

        // A text instead of an empty string takes the other path: the dialog is shown without
        // exec(), and handle_auto_config() runs once. The counts belong to a new dialog and start
        // from 0.
        f.signals->on_settings(QStringLiteral("[auto]"));
        QVERIFY(last);
        // Shown over the main window, which keeps it while the user works in it.
        QCOMPARE(last->parentWidget(), static_cast<QWidget *>(f.window.get()));
        QCOMPARE(*last->exec_count, 0);
        QCOMPARE(*last->auto_config_count, 1);
        QVERIFY(last->isVisible());
        QCOMPARE(last->auto_config, std::optional(QStringLiteral("[auto]")));
        QVERIFY(f.window->statusbar->currentMessage().isEmpty());
        last->close();
    }

    // The settings dialog is given the region chosen in the Cloud Nodes tab.
    void settings_get_the_cloud_tabs_region()
    {
        // Declared before the fixture so that it is destroyed after it: the scripted provider and
        // its configuration stay in place until the tabs using them are gone.
        const ScriptedCloudConfig configured;
        const auto &region = configured.region;
        PagekeeperFixture f;
        f.tm->on_explore();
        QVERIFY(f.tm->single_nodepane);
        // Opening Explore also brings up the nodes tab, whose refresh runs in a thread. The
        // pointer being null again means that refresh has ended.
        QTRY_VERIFY(!f.tm->single_nodepane->refresh_nodes_thread);
        // The optional around the pointer keeps two failures apart: empty means the dialog was
        // never requested, a null pointer inside means it was requested without a region.
        std::optional<CloudRegionDefPtr> given;
        f.tm->tab_factory.create_settings_dialog = [&given](const SettingsDialogArgs &a) {
            given = a.region;
            auto *dialog = new AnsweringSettingsDialog(a.parent, a.runtimecontext, a.region, a.auto_config);
            dialog->accept_it = false;
            return dialog;
        };
        f.signals->on_settings(QString());
        QVERIFY(given);
        QVERIFY(*given);
        QCOMPARE((*given)->name, region->name);
    }

    void web_urls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("web");
        QTest::addColumn<bool>("service");
        QTest::newRow("https") << "https://example.org/docs" << true << false;
        QTest::newRow("http upper case") << "HTTP://example.org" << true << false;
        QTest::newRow("file") << "file:///etc/passwd" << false << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
        QTest::newRow("no scheme") << "example.org" << false << false;
        QTest::newRow("ftp") << "ftp://example.org" << false << false;
        QTest::newRow("empty") << "" << false << false;
        // The web column tells whether the address may open as a page, the service column whether
        // it points at this machine. The {port} part is a placeholder that the service check must
        // accept as it stands.
        QTest::newRow("localhost port placeholder") << "http://localhost:{port}/lab" << true << true;
        QTest::newRow("ipv4 loopback") << "http://127.0.0.1:{port}/" << true << true;
        QTest::newRow("ipv6 loopback") << "http://[::1]:8888/" << true << true;
        QTest::newRow("other host") << "http://10.0.0.5:{port}/" << true << false;
        // Everything before the @ is user information, so the host here is evil.example although
        // the text starts with localhost.
        QTest::newRow("user info hides the host") << "http://localhost@evil.example:{port}/" << true << false;
        // The host has to match as a whole: beginning with localhost is not enough.
        QTest::newRow("lookalike host") << "http://localhost.evil.example/" << true << false;
    }
    void web_urls()
    {
        QFETCH(QString, url);
        QFETCH(bool, web);
        QFETCH(bool, service);
        // The placeholder is no valid port number, so this check gets 80 in its place. The
        // replacement works on a copy, because the service check below needs the address with the
        // placeholder.
        QCOMPARE(WebAddress::is_web_url(QString(url).replace(QStringLiteral("{port}"), QStringLiteral("80"))), web);
        QCOMPARE(WebAddress::is_loopback_service_url(url), service);
    }

    void pages_open_only_for_allowed_addresses()
    {
        PagekeeperFixture f;
        f.signals->on_open_web_page(QStringLiteral("page"), QStringLiteral("file:///etc/passwd"));
        // This address is plain http and would pass as a web page, but a service page also needs a
        // loopback host, so it is refused like the file address above.
        f.signals->on_open_ext_svc_web_page(QStringLiteral("jupyter_lab"), QStringLiteral("http://10.1.1.1:{port}/lab"),
                                            nullptr, QStringLiteral("Jupyter"));
        QCOMPARE(f.tm->tab_list.size(), 0);
        QCOMPARE(f.shown.size(), 2);
        QCOMPARE(f.tm->last_tab_id, 1);

        f.signals->on_open_web_page(QStringLiteral("page"), QStringLiteral("https://example.org/"));
        // It asks for the name "page", which the first tab already has, so it is listed as "page
        // 2"; the last argument becomes the tooltip.
        f.signals->on_open_ext_svc_web_page(QStringLiteral("jupyter_lab"), QStringLiteral("http://localhost:{port}/lab"),
                                            nullptr, QStringLiteral("page"), QStringLiteral("Jupyter Lab"));
        QCOMPARE(f.page_titles(), (QStringList{"page", "page 2"}));
        QCOMPARE(f.window->tab_holder->tabToolTip(1), QStringLiteral("Jupyter Lab"));
        QVERIFY(qobject_cast<ExtSvcTab *>(f.tm->get_current_tab()));
    }

    // What the clipboard reader makes of a text: numbers become numeric columns, anything else
    // text, empty fields missing values; a column or row with no value at all goes.
    void clipboard_tables_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<int>("rows");
        QTest::newRow("numbers") << "a\tb\n1\t2\n" << QStringList{"int64", "int64"} << 1;
        // The 1.5 makes the whole qty column decimal, the 2 included.
        QTest::newRow("decimals and text") << "name\tqty\nx\t1.5\ny\t2\n" << QStringList{"object", "float64"} << 2;
        // In b the first value is missing and the other is 3.5, giving float64; a has both its
        // whole numbers and stays int64.
        QTest::newRow("a missing number") << "a\tb\n1\t\n2\t3.5\n" << QStringList{"int64", "float64"} << 2;
        // Types are read before the empty row goes: its missing number makes the column decimal.
        QTest::newRow("empty column and row") << "a\tb\t\n1\tx\t\n\t\t\n" << QStringList{"float64", "object"} << 1;
        // Only the tab separates fields: commas and semicolons copied from a sheet stay in their value.
        QTest::newRow("commas inside values") << "name\tamount\nSmith, John\t1,234\nDoe, Jane\t5\n"
                                              << QStringList{"object", "object"} << 2;
        // The header "a;b" is one column name and "1;2" is one value, which is no number, so that
        // column is text while c stays int64.
        QTest::newRow("semicolons inside a header") << "a;b\tc\n1;2\t3\n" << QStringList{"object", "int64"} << 1;
    }
    void clipboard_tables()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, types);
        QFETCH(int, rows);
        // Called directly with the text, so neither the system clipboard nor a window or tab
        // manager is involved.
        const vantrelcore::DataFramePtr df = TabManager::_create_df_from_clipboard(text);
        QVERIFY(df);
        QCOMPARE(df->type_names(), types);
        QCOMPARE(int(df->row_count()), rows);
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
