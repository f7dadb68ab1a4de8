// Making, closing, deleting and replacing tabs: placeholders, questions about unsaved work,
// the open-tab limit over live tabs, tabs that cannot open, applied code and replacements.
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "pagekeeper_fixture.h"
#include "support/log_capture.h"
#include "tab/deleted_tab.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/docs/vtl_docs_page_url.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/util.h"

using namespace vantrel;

namespace {

// A graph tab with a menu of its own in the menu bar and a toolbar button, that refuses to open.
class RefusingGraphTab : public GraphTab {
public:
    using GraphTab::GraphTab;
    bool open(const std::optional<QVariantMap> & = std::nullopt) override { return false; }
    void delete_() override
    {
        ++*delete_count;
        GraphTab::delete_();
    }
    std::shared_ptr<int> delete_count;

protected:
    void _create_actions() override
    {
        create_action(QStringLiteral("chart_menu"), {.text = QStringLiteral("Chart"), .location = QStringLiteral("main_menu")});
        create_action(QStringLiteral("redraw"),
                      {.text = QStringLiteral("Redraw"), .on_action = [] {}, .location = QStringLiteral("toolbar")});
    }
};

class RefusingTransferTab : public FileTransferTab {
public:
    using FileTransferTab::FileTransferTab;
    bool open(const std::optional<QVariantMap> & = std::nullopt) override { return false; }
};

// A transfer tab that is built but whose opening fails.
class FailingTransferTab : public FileTransferTab {
public:
    using FileTransferTab::FileTransferTab;
    bool open(const std::optional<QVariantMap> & = std::nullopt) override
    {
        throw vantrelcore::VTLError(QStringLiteral("preparation could not start"));
    }
};

// A tab whose page title carries an icon.
class IconTab : public ProbeTab {
public:
    using ProbeTab::ProbeTab;
    std::optional<QIcon> icon() const override
    {
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    }
};

// Records, for each clean-up step a deletion runs on it, whether its page is still shown and
// whether its list entry is still the tab itself.
class RecordingTab : public ProbeTab {
public:
    using ProbeTab::ProbeTab;
    QStringList *calls = nullptr;
    std::function<QString()> where;

    void remove_actions() override
    {
        if (calls)
            *calls << QStringLiteral("remove_actions ") + where();
        ProbeTab::remove_actions();
    }
    void delete_() override
    {
        if (calls)
            *calls << QStringLiteral("delete ") + where();
        ProbeTab::delete_();
    }
};

const QString LIMIT_TEXT = QStringLiteral("You can have a maximum of 100 number of worksheets.");

}  // namespace

// The errors the registry's handlers leave to the handler of uncaught errors, while it lives: each
// as "<kind>: <text>" in `reported`, and its text alone in `texts`.
struct UncaughtErrors {
    QStringList reported;
    QStringList texts;
    UncaughtErrors()
    {
        SignalRegistry::set_exception_hook([this](std::exception_ptr error, const QString &) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                reported << vantrelcore::Err::type_name(e) + QStringLiteral(": ") + QString::fromUtf8(e.what());
                texts << QString::fromUtf8(e.what());
            }
        });
    }
    ~UncaughtErrors() { SignalRegistry::set_exception_hook({}); }
    UncaughtErrors(const UncaughtErrors &) = delete;
    UncaughtErrors &operator=(const UncaughtErrors &) = delete;
};

// `sheet` once ready, then its code tab (its query tab with `is_sql`) opened through the registry
// as the window asks for it; none when the tab that comes up is no code tab.
CodeTab *open_code_tab(PagekeeperFixture &f, ProbeSheetview *sheet, bool is_sql = false)
{
    if (!QTest::qWaitFor([sheet] { return sheet->state() == TabState::READY; }))
        return nullptr;
    f.signals->on_create_scriptpane(sheet, is_sql);
    return qobject_cast<CodeTab *>(f.tm->get_current_tab());
}

// The texts of the toolbar buttons and menu-bar entries the user sees, in window order.
QStringList visible_commands(PagekeeperFixture &f)
{
    QStringList texts;
    const QList<QAction *> actions = f.window->toolbar->actions() + f.window->menubar->actions();
    for (QAction *action : actions) {
        if (action->isVisible())
            texts << action->text();
    }
    return texts;
}

class TestTabLifecycle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closing_leaves_a_placeholder()
    {
        PagekeeperFixture f;
        f.open_sheet(QStringLiteral("other"));
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("Sales"));
        const int id = sales->tab_id;
        const qsizetype length = f.tm->tab_list.size();
        f.tm->close_tab();
        QCOMPARE(f.tm->tab_list.size(), length);
        auto *placeholder = qobject_cast<DeletedTab *>(f.tm->tab_list.at(1));
        QVERIFY(placeholder);
        QCOMPARE(placeholder->tab_id, id);
        QCOMPARE(placeholder->tab_name(), QStringLiteral("Sales_deleted"));
        QCOMPARE(placeholder->state(), TabState::DELETED);
        QCOMPARE(f.tm->get_tab(id), placeholder);
        QCOMPARE(f.page_titles(), QStringList{"other"});
        // Showing a closed tab's id changes nothing; closing its placeholder only puts a new
        // placeholder of the same id in its place, and every page stays.
        ProbeSheetview *third = f.open_sheet(QStringLiteral("third"));
        f.tm->_display_tab(f.tm->tab_list.at(0));
        f.signals->on_display_tab(id);
        QCOMPARE(f.page_titles(), (QStringList{"other", "third"}));
        QCOMPARE(f.tm->get_current_tab(), f.tm->tab_list.at(0));
        Q_UNUSED(third);
        f.tm->close_tab({.tab = placeholder});
        QCOMPARE(f.tm->tab_list.size(), length + 1);
        auto *again = qobject_cast<DeletedTab *>(f.tm->tab_list.at(1));
        QVERIFY(again);
        QCOMPARE(again->tab_id, id);
        QCOMPARE(again->tab_name(), QStringLiteral("Sales_deleted_deleted"));
        QCOMPARE(f.page_titles(), (QStringList{"other", "third"}));
    }

    // Every entry bearing the closed tab's id becomes a placeholder, not only the first one;
    // each takes the closed tab's name, and entries of other ids stay as they were.
    void every_entry_of_a_closed_id_becomes_a_placeholder()
    {
        PagekeeperFixture f;
        ProbeTab *sales = f.add_probe(QStringLiteral("Sales"));
        ProbeTab *other = f.add_probe(QStringLiteral("other"), false);
        ProbeTab *twin = Tab::create<ProbeTab>(sales->tab_id, QStringLiteral("twin"), f.state.get()).release();
        f.tm->tab_list.append(twin);
        const int id = sales->tab_id;
        f.tm->close_tab({.tab = sales});
        QCOMPARE(f.tm->tab_list.size(), 3);
        QCOMPARE(f.tm->tab_list.at(1), other);
        for (const qsizetype position : {qsizetype(0), qsizetype(2)}) {
            auto *placeholder = qobject_cast<DeletedTab *>(f.tm->tab_list.at(position));
            QVERIFY2(placeholder, qPrintable(QString::number(position)));
            QCOMPARE(placeholder->tab_id, id);
            QCOMPARE(placeholder->tab_name(), QStringLiteral("Sales_deleted"));
        }
        QVERIFY(f.tm->tab_list.at(0) != f.tm->tab_list.at(2));
        QCOMPARE(f.page_titles(), QStringList{"other"});
    }

    // Where add_tab puts a page and whether it becomes current; a listed tab is not listed twice.
    void adding_places_and_shows_pages()
    {
        PagekeeperFixture f;
        // The first page of an empty tab area becomes current by the tab widget's own rule.
        ProbeTab *a = f.add_probe(QStringLiteral("a"), false);
        QCOMPARE(f.tm->get_current_tab(), a);
        // ... and that page change is a focus switch like any other.
        QCOMPARE(a->events, QStringList{"gained"});
        QCOMPARE(a->has_focus(), std::optional(true));
        QCOMPARE(f.tm->active_tab_id, a->tab_id);
        ProbeTab *b = f.add_probe(QStringLiteral("b"), false);
        QCOMPARE(f.tm->get_current_tab(), a);
        QVERIFY(!b->has_focus().value_or(false));
        QCOMPARE(a->events, QStringList{"gained"});
        auto first = Tab::create<ProbeTab>(++f.tm->last_tab_id, QStringLiteral("c"), f.state.get());
        ProbeTab *c = first.release();
        f.tm->add_tab(c, {.tab_index = 0});
        QCOMPARE(f.page_titles(), (QStringList{"c", "a", "b"}));
        QCOMPARE(f.tm->get_current_tab(), c);
        // Shown again after being taken out: same entry, same name, placed last.
        f.tm->remove_tab(a);
        QCOMPARE(f.tm->_get_tab_index_of(a), std::nullopt);
        f.tm->add_tab(a);
        QCOMPARE(f.tm->tab_list.size(), 3);
        QCOMPARE(f.page_titles(), (QStringList{"c", "b", "a"}));
        QCOMPARE(f.tm->_get_tab_index_of(a), std::optional(2));
        QCOMPARE(f.tm->get_current_tab(), a);
        QVERIFY(!a->is_hidden_tab);
        Q_UNUSED(b);
    }

    // A listed tab shown again keeps the name it has, even one that another listed tab bears
    // (shown or taken out): only a tab added for the first time is given a free name.
    void a_listed_tab_added_again_keeps_its_name_data()
    {
        QTest::addColumn<bool>("namesake_shown");
        QTest::newRow("namesake shown") << true;
        QTest::newRow("namesake taken out") << false;
    }
    void a_listed_tab_added_again_keeps_its_name()
    {
        QFETCH(bool, namesake_shown);
        PagekeeperFixture f;
        ProbeTab *a = f.add_probe(QStringLiteral("a"));
        ProbeTab *b = f.add_probe(QStringLiteral("b"));
        if (!namesake_shown)
            f.tm->remove_tab(b);
        f.tm->remove_tab(a);
        a->set_tab_name(QStringLiteral("b"));
        const qsizetype listed = f.tm->tab_list.size();
        f.tm->add_tab(a);
        QCOMPARE(f.tm->tab_list.size(), listed);
        QCOMPARE(a->tab_name(), QStringLiteral("b"));
        QCOMPARE(f.window->tab_holder->tabText(f.tm->_get_tab_index_of(a).value()), QStringLiteral("b"));
        QCOMPARE(f.tm->get_current_tab(), a);
    }

    // Lookups while no worksheet is current, titles with and without an icon, and the tool tip
    // that a singleton page's title gets as well.
    void lookups_icons_and_tool_tips()
    {
        PagekeeperFixture f;
        QVERIFY(f.tm->tab_list.isEmpty());
        QCOMPARE(f.tm->previous_tab_id, -1);
        // The tab manager's boxes belong to the main window.
        QCOMPARE(f.tm->alertbox->parent(), static_cast<QWidget *>(f.window.get()));
        QVERIFY(!f.tm->get_current_sheetview());
        // The node selector, made at the first page change, works on the API manager's cloud manager.
        QVERIFY(f.tm->api_manager);
        QCOMPARE(f.tm->api_manager->cloud_manager, f.state->cloud_manager);
        std::shared_ptr<vantrelcore::CloudManager> selector_cloud_manager;
        const auto make_selector = f.tm->tab_factory.create_cloud_node_select;
        f.tm->tab_factory.create_cloud_node_select =
            [&](QWidget *parent, std::shared_ptr<vantrelcore::CloudManager> cloud_manager,
                runtimecontext::AppState *state) {
                selector_cloud_manager = cloud_manager;
                return make_selector(parent, std::move(cloud_manager), state);
            };
        f.tm->on_explore();
        QCOMPARE(selector_cloud_manager, f.tm->api_manager->cloud_manager);
        QCOMPARE(f.tm->get_current_tab_id(), AppDef::TAB_ID_EXPLORE);
        QCOMPARE(f.tm->get_current_tab(), f.tm->single_explore_tab);
        QVERIFY(!f.tm->get_current_sheetview());

        ExploreTab *explore = f.tm->single_explore_tab;
        f.tm->remove_tab(explore);
        QCOMPARE(f.tm->_get_tab_index_of(explore), std::nullopt);
        explore->tool_tip = QStringLiteral("Browse the sources");
        const qsizetype listed = f.tm->tab_list.size();
        f.tm->add_tab(explore);
        QCOMPARE(f.tm->tab_list.size(), listed);
        QCOMPARE(f.window->tab_holder->tabToolTip(f.tm->_get_tab_index_of(explore).value()),
                 QStringLiteral("Browse the sources"));

        ProbeTab *plain = f.add_probe(QStringLiteral("plain"));
        ++f.tm->last_tab_id;
        IconTab *with_icon = Tab::create<IconTab>(f.tm->last_tab_id, QStringLiteral("plain"), f.state.get()).release();
        f.tm->add_tab(with_icon, {.tab_index = 0});
        QCOMPARE(f.window->tab_holder->indexOf(with_icon->tab_widget), 0);
        QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("plain 2"));
        // The page shows the tab's own icon (a red square).
        QCOMPARE(f.window->tab_holder->tabIcon(0).pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::red));
        QVERIFY(f.window->tab_holder->tabIcon(f.tm->_get_tab_index_of(plain).value()).isNull());
        QCOMPARE(f.tm->get_current_tab(), with_icon);
    }

    void closing_the_last_page_shows_the_toolbar()
    {
        PagekeeperFixture f;
        f.add_probe(QStringLiteral("a"));
        ProbeTab *b = f.add_probe(QStringLiteral("b"));
        QCOMPARE(f.tm->get_current_tab(), b);
        f.tm->close_tab({.tab_id = 99});  // no tab has that id: the current tab
        QCOMPARE(f.page_titles(), QStringList{"a"});
        f.window->toolbar->setVisible(false);
        f.tm->close_tab({.tab_holder_index = 5});  // no page there: the current tab
        QCOMPARE(f.window->tab_holder->count(), 0);
        QVERIFY(f.window->toolbar->isVisible());
        f.tm->close_tab();  // nothing left: nothing happens
        QCOMPARE(f.tm->tab_list.size(), 2);
    }

    // Deleting a tab takes its page out first, then its actions, then runs its own clean-up,
    // and only then puts the placeholder in its list entry.
    void deleting_runs_its_steps_in_order()
    {
        PagekeeperFixture f;
        f.add_probe(QStringLiteral("a"));
        ++f.tm->last_tab_id;
        auto made = Tab::create<RecordingTab>(f.tm->last_tab_id, QStringLiteral("b"), f.state.get());
        RecordingTab *tab = made.release();
        f.tm->add_tab(tab, {.display_immediately = true});
        QCOMPARE(f.tm->get_current_tab(), tab);
        const int id = tab->tab_id;
        const qsizetype position = f.tm->tab_list.indexOf(tab);
        QStringList calls;
        tab->calls = &calls;
        tab->where = [&f, tab, position] {
            const bool shown = f.window->tab_holder->indexOf(tab->tab_widget) > -1;
            const bool listed = f.tm->tab_list.at(position) == tab;
            return QString::fromLatin1(shown ? "shown" : "out") + QLatin1Char('|')
                + QString::fromLatin1(listed ? "listed" : "replaced")
                + QString::fromLatin1(tab->is_hidden_tab ? "|hidden" : "");
        };
        f.tm->close_tab();
        // The focus moving to the next page takes the actions out once already, while the page
        // leaves; the deletion's own steps follow once the tab is hidden.
        QCOMPARE(calls, (QStringList{QStringLiteral("remove_actions out|listed"),
                                     QStringLiteral("remove_actions out|listed|hidden"),
                                     QStringLiteral("delete out|listed|hidden")}));
        QCOMPARE(tab->delete_count, 1);
        auto *placeholder = qobject_cast<DeletedTab *>(f.tm->tab_list.at(position));
        QVERIFY(placeholder);
        QCOMPARE(placeholder->tab_id, id);
        QCOMPARE(placeholder->tab_name(), QStringLiteral("b_deleted"));
        QCOMPARE(f.page_titles(), QStringList{QStringLiteral("a")});
    }

    // A tab named by its page's index (a middle click on its title) or by its id is the one
    // closed, not the current one; the index wins over an id given with it.
    void closing_the_tab_named_by_index_or_id_data()
    {
        QTest::addColumn<QString>("by");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("index of the first page") << "index 0" << QStringList{"b", "c"};
        QTest::newRow("index of the middle page") << "index 1" << QStringList{"a", "c"};
        QTest::newRow("id of the first tab") << "id a" << QStringList{"b", "c"};
        QTest::newRow("index and another tab's id") << "index 0, id b" << QStringList{"b", "c"};
    }
    void closing_the_tab_named_by_index_or_id()
    {
        QFETCH(QString, by);
        QFETCH(QStringList, left);
        PagekeeperFixture f;
        ProbeTab *a = f.add_probe(QStringLiteral("a"));
        ProbeTab *b = f.add_probe(QStringLiteral("b"));
        ProbeTab *c = f.add_probe(QStringLiteral("c"));
        QCOMPARE(f.tm->get_current_tab(), c);
        CloseTabOptions options;
        if (by.startsWith(QLatin1String("index")))
            options.tab_holder_index = by.mid(6, 1).toInt();
        if (by.endsWith(QLatin1String("id a")))
            options.tab_id = a->tab_id;
        else if (by.endsWith(QLatin1String("id b")))
            options.tab_id = b->tab_id;
        f.tm->close_tab(options);
        QCOMPARE(f.page_titles(), left);
        QCOMPARE(f.tm->get_current_tab(), c);
    }

    // Taking out without naming a tab takes the current page out; the tab stays listed, hidden.
    void removing_without_a_tab_takes_the_current_page_out()
    {
        PagekeeperFixture f;
        ProbeTab *a = f.add_probe(QStringLiteral("a"));
        ProbeTab *b = f.add_probe(QStringLiteral("b"), false);
        f.tm->_display_tab(a);
        f.tm->remove_tab();
        QCOMPARE(f.page_titles(), QStringList{"b"});
        QVERIFY(a->is_hidden_tab);
        QVERIFY(!b->is_hidden_tab);
        QCOMPARE(f.tm->tab_list, (QList<Tab *>{a, b}));
        QCOMPARE(a->delete_count, 0);
    }

    // The registry's close, show and take-out requests reach the manager; ids that no listed tab
    // bears change nothing.
    void registry_requests_and_unknown_ids()
    {
        PagekeeperFixture f;
        ProbeTab *a = f.add_probe(QStringLiteral("a"));
        ProbeTab *b = f.add_probe(QStringLiteral("b"));
        const int unknown = f.tm->last_tab_id + 50;
        f.signals->on_display_tab(unknown);
        f.signals->on_remove_tab(unknown);
        QCOMPARE(f.page_titles(), (QStringList{"a", "b"}));
        QCOMPARE(f.tm->get_current_tab(), b);
        f.signals->on_display_tab(a->tab_id);
        QCOMPARE(f.tm->get_current_tab(), a);
        // Closing the current tab through the registry asks first, like the menu does.
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("data"));
        sheet->changed = true;
        f.answer = QMessageBox::No;
        f.signals->on_close_current_tab();
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Not Saved"));
        QCOMPARE(f.tm->get_current_tab(), sheet);
        f.answer = QMessageBox::Yes;
        f.signals->on_close_current_tab();
        QCOMPARE(f.shown.size(), 2);
        QCOMPARE(f.page_titles(), (QStringList{"a", "b"}));
        QVERIFY(qobject_cast<DeletedTab *>(f.tm->get_tab(sheet->tab_id)));
    }

    // A request for a new cloud node, wherever it comes from, shows the Cloud tab and starts its
    // launch command, which first asks for a cloud when none is set up.
    void a_new_node_request_shows_the_cloud_tab_and_launches()
    {
        PagekeeperFixture f;
        f.open_sheet(QStringLiteral("sales"));
        f.answer = QMessageBox::No;
        f.signals->on_create_new_node();
        QVERIFY(f.tm->single_nodepane);
        QCOMPARE(f.tm->get_current_tab(), f.tm->single_nodepane);
        QCOMPARE(f.page_titles(), (QStringList{"Cloud Nodes", "sales"}));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Cloud required"));
        // A second request reuses the same Cloud tab.
        CloudTab *cloud = f.tm->single_nodepane;
        f.signals->on_create_new_node();
        QCOMPARE(f.tm->single_nodepane, cloud);
        QCOMPARE(f.page_titles(), (QStringList{"Cloud Nodes", "sales"}));
        QCOMPARE(f.shown.size(), 2);
    }

    // Only worksheet pages answer as the current worksheet.
    void current_sheetview_only_for_worksheets()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("data"));
        QCOMPARE(f.tm->get_current_sheetview(), sheet);
        f.add_probe(QStringLiteral("graph"));
        QVERIFY(!f.tm->get_current_sheetview());
        f.tm->_display_tab(sheet);
        QCOMPARE(f.tm->get_current_sheetview(), sheet);
    }

    void unsaved_worksheet_asks_first()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("data"));
        sheet->changed = true;
        f.answer = QMessageBox::No;
        f.tm->close_tab();
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Not Saved"));
        QCOMPARE(f.shown.first().text, QStringLiteral("Worksheet is not saved.\n\nDo you still want to close it?"));
        QCOMPARE(f.shown.first().default_button, QMessageBox::No);
        QCOMPARE(f.shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(f.tm->get_current_tab(), sheet);
        f.tm->close_tab({.ask_close_confirmation = false});
        QCOMPARE(f.shown.size(), 1);
        QVERIFY(qobject_cast<DeletedTab *>(f.tm->tab_list.first()));
    }

    // The code tab's name and closing question follow its language; a second tab on the same
    // worksheet gets the next unique form of the name.
    void changed_code_tab_asks_with_yes_as_default_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("second_name");
        QTest::addColumn<QString>("language");
        QTest::newRow("python") << false << "sales code" << "sales code 2" << "code";
        QTest::newRow("sql") << true << "sales sql" << "sales sql 2" << "SQL";
    }
    void changed_code_tab_asks_with_yes_as_default()
    {
        QFETCH(bool, is_sql);
        QFETCH(QString, name);
        QFETCH(QString, second_name);
        QFETCH(QString, language);
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        QTRY_COMPARE(sheet->state(), TabState::READY);
        f.tm->create_scriptpane(sheet, is_sql);
        auto *code_tab = qobject_cast<CodeTab *>(f.tm->get_current_tab());
        QVERIFY(code_tab);
        QCOMPARE(code_tab->tab_name(), name);
        QTest::keyClicks(code_tab->code_text_edit, QStringLiteral("df = df"));
        f.answer = QMessageBox::No;
        f.tm->close_tab();
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Code not Applied"));
        QCOMPARE(f.shown.first().text,
                 QStringLiteral("Your ") + language + QStringLiteral(" is not applied to the worksheet.\nAre you sure you want to close it?"));
        QCOMPARE(f.shown.first().default_button, QMessageBox::Yes);
        QCOMPARE(f.shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(f.tm->get_current_tab(), code_tab);
        f.tm->create_scriptpane(sheet, is_sql);
        auto *second = qobject_cast<CodeTab *>(f.tm->get_current_tab());
        QVERIFY(second && second != code_tab);
        QCOMPARE(second->tab_name(), second_name);
        // Cancel on a tab still holding its sample code closes it without a question.
        const int second_id = second->tab_id;
        QTest::mouseClick(second->cancel_button, Qt::LeftButton);
        QCOMPARE(f.shown.size(), 1);
        QVERIFY(qobject_cast<DeletedTab *>(f.tm->get_tab(second_id)));
        // Yes to the question closes the changed tab: its page goes and its entry is a placeholder.
        const int first_id = code_tab->tab_id;
        f.answer = QMessageBox::Yes;
        f.tm->close_tab({.tab = code_tab});
        QCOMPARE(f.shown.size(), 2);
        QCOMPARE(f.shown.last().title, QStringLiteral("Code not Applied"));
        QVERIFY(qobject_cast<DeletedTab *>(f.tm->get_tab(first_id)));
        QCOMPARE(f.page_titles(), QStringList{QStringLiteral("sales")});
    }

    // A worksheet named with capitals and a blank: the code tab's header keeps the worksheet's
    // name as written, a second tab takes its next unique form, and only an SQL tab's table
    // name is the lower-cased name.
    void code_tab_names_keep_the_worksheet_name_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("second_name");
        QTest::addColumn<QString>("table_name");
        QTest::newRow("python") << false << "Sales Q1 code" << "Sales Q1 code 2" << "";
        QTest::newRow("sql") << true << "Sales Q1 sql" << "Sales Q1 sql 2" << "sales q1";
    }
    void code_tab_names_keep_the_worksheet_name()
    {
        QFETCH(bool, is_sql);
        QFETCH(QString, name);
        QFETCH(QString, second_name);
        QFETCH(QString, table_name);
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("Sales Q1"));
        QVERIFY(sheet);
        QCOMPARE(sheet->tab_name(), QStringLiteral("Sales Q1"));
        CodeTab *first = open_code_tab(f, sheet, is_sql);
        QVERIFY(first);
        CodeTab *second = open_code_tab(f, sheet, is_sql);
        QVERIFY(second && second != first);
        QCOMPARE(f.page_titles(), (QStringList{QStringLiteral("Sales Q1"), name, second_name}));
        QCOMPARE(first->sql_table_name, table_name);
        QCOMPARE(second->sql_table_name, table_name);
    }

    void closing_the_application()
    {
        PagekeeperFixture f;
        f.tm->on_explore();
        QList<ProbeSheetview *> sheets{f.open_sheet(QStringLiteral("a")), f.open_sheet(QStringLiteral("b")),
                                       f.open_sheet(QStringLiteral("c"))};
        for (ProbeSheetview *sheet : sheets)
            sheet->changed = true;
        f.answer = QMessageBox::No;
        QVERIFY(!f.tm->close_all_tabs_with_confirmation());
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().text, QStringLiteral("You have unsaved work.\n\nDo you still want to close the app?"));
        QCOMPARE(f.shown.first().title, QStringLiteral("Not Saved"));
        QCOMPARE(f.shown.first().default_button, QMessageBox::No);
        QCOMPARE(f.shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(f.window->tab_holder->count(), 4);

        f.answer = QMessageBox::Yes;
        QVERIFY(f.tm->close_all_tabs_with_confirmation());
        QCOMPARE(f.shown.size(), 2);
        QCOMPARE(f.window->tab_holder->count(), 0);
        // Explore and Cloud tabs are only taken out; the worksheets are placeholders.
        QVERIFY(f.tm->single_explore_tab && f.tm->single_explore_tab->is_hidden_tab);
        QVERIFY(f.tm->single_nodepane && f.tm->single_nodepane->is_hidden_tab);
        QCOMPARE(f.tm->live_tab_count(), 2);
        QCOMPARE(f.tm->tab_list.size(), 5);
    }

    // Code typed into a code tab and not applied is unsaved work when the application closes,
    // whichever its language; the code as the tab was filled with is not. The worksheet itself
    // holds no unsaved work here.
    void closing_the_application_weighs_the_code_tabs_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<bool>("edited");
        QTest::newRow("python, edited") << false << true;
        QTest::newRow("sql, edited") << true << true;
        QTest::newRow("python, as filled") << false << false;
    }
    void closing_the_application_weighs_the_code_tabs()
    {
        QFETCH(bool, is_sql);
        QFETCH(bool, edited);
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        CodeTab *code_tab = open_code_tab(f, sheet, is_sql);
        QVERIFY(code_tab);
        if (edited) {
            code_tab->code_text_edit->setFocus();
            QTest::keyClicks(code_tab->code_text_edit, QStringLiteral(" -- mine"));
        }
        const QString typed = code_tab->current_code();
        f.answer = QMessageBox::No;
        QCOMPARE(f.tm->close_all_tabs_with_confirmation(), !edited);
        if (!edited) {
            QVERIFY(f.shown.isEmpty());
            QCOMPARE(f.window->tab_holder->count(), 0);
            return;
        }
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Not Saved"));
        // Refused: both tabs stay, the typed code with them.
        QCOMPARE(f.page_titles(), (QStringList{QStringLiteral("sales"), is_sql ? QStringLiteral("sales sql") : QStringLiteral("sales code")}));
        QCOMPARE(code_tab->current_code(), typed);
    }

    // Without unsaved work nothing is asked; the Explore tab is only taken out, and the Explore
    // command shows that same tab again.
    void closing_the_application_without_unsaved_work()
    {
        PagekeeperFixture f;
        f.tm->on_explore();
        ExploreTab *explore = f.tm->single_explore_tab;
        f.open_sheet(QStringLiteral("a"));
        QVERIFY(f.tm->close_all_tabs_with_confirmation());
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(f.window->tab_holder->count(), 0);
        QCOMPARE(f.tm->single_explore_tab, explore);
        QVERIFY(f.tm->tab_list.contains(explore));
        QVERIFY(explore->is_hidden_tab);
        f.tm->on_explore();
        QCOMPARE(f.tm->get_current_tab(), explore);
        QVERIFY(!explore->is_hidden_tab);
    }

    // Placeholders of closed tabs are closed like any other tab: one named by its id gives way
    // to a new placeholder with the same id and "_deleted" added to its name (the current page
    // stays), and closing the application does the same to each of them, in place, asking
    // nothing; with no page left the toolbar comes back.
    void closing_the_application_over_closed_tabs()
    {
        PagekeeperFixture f;
        ProbeTab *a = f.add_probe(QStringLiteral("a"));
        ProbeTab *b = f.add_probe(QStringLiteral("b"));
        ProbeTab *c = f.add_probe(QStringLiteral("c"));
        const int a_id = a->tab_id;
        const int b_id = b->tab_id;
        f.tm->close_tab({.tab = a});
        f.tm->close_tab({.tab = b});
        QCOMPARE(f.tm->get_current_tab(), c);

        Tab *first = f.tm->tab_list.at(0);
        f.tm->close_tab({.tab_id = a_id});
        QCOMPARE(f.page_titles(), QStringList{"c"});
        QCOMPARE(f.tm->get_current_tab(), c);
        auto *again = qobject_cast<DeletedTab *>(f.tm->tab_list.at(0));
        QVERIFY(again);
        QVERIFY(again != first);
        QCOMPARE(again->tab_id, a_id);
        QCOMPARE(again->tab_name(), QStringLiteral("a_deleted_deleted"));
        QCOMPARE(f.tm->get_tab(a_id), again);

        f.tm->close_tab({.tab = c});
        const QList<Tab *> placeholders = f.tm->tab_list;
        QCOMPARE(placeholders.size(), 3);
        QCOMPARE(f.window->tab_holder->count(), 0);
        f.window->toolbar->setVisible(false);
        QVERIFY(f.tm->close_all_tabs_with_confirmation());
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(f.tm->tab_list.size(), 3);
        const QList<int> ids{a_id, b_id, placeholders.at(2)->tab_id};
        const QStringList names{"a_deleted_deleted_deleted", "b_deleted_deleted", "c_deleted_deleted"};
        for (int i = 0; i < 3; ++i) {
            auto *placeholder = qobject_cast<DeletedTab *>(f.tm->tab_list.at(i));
            QVERIFY2(placeholder, qPrintable(QString::number(i)));
            QVERIFY(placeholder != placeholders.at(i));
            QCOMPARE(placeholder->tab_id, ids.at(i));
            QCOMPARE(placeholder->tab_name(), names.at(i));
            QCOMPARE(placeholder->state(), TabState::DELETED);
        }
        QVERIFY(f.window->toolbar->isVisible());
    }

    void a_tab_that_cannot_open_leaves_no_entry()
    {
        PagekeeperFixture f;
        auto delete_count = std::make_shared<int>(0);
        f.tm->tab_factory.create_chartpane = [delete_count](const GraphTab::Args &args) {
            auto tab = Tab::create<RefusingGraphTab>(args);
            tab->delete_count = delete_count;
            return std::unique_ptr<GraphTab>(std::move(tab));
        };
        f.tm->tab_factory.create_file_transfer_tab = [](const FileTransferTabArgs &a) {
            return std::unique_ptr<FileTransferTab>(
                Tab::create<RefusingTransferTab>(a.tab_id, a.tab_name, a.runtimecontext, a.file_transfer_def, a.state));
        };
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        const QStringList commands_before = visible_commands(f);
        f.signals->on_create_chartpane(sheet);
        f.signals->on_file_transfer_request(nullptr);
        QCOMPARE(*delete_count, 1);
        QCOMPARE(f.tm->tab_list.size(), 1);
        QCOMPARE(f.page_titles(), QStringList{"sales"});
        QVERIFY(f.shown.isEmpty());
        // The refused graph tab's button and menu-bar entry are not left behind.
        QCOMPARE(visible_commands(f), commands_before);

        // A transfer tab that cannot be built is told in a system error box with the cause.
        f.tm->tab_factory.create_file_transfer_tab = [](const FileTransferTabArgs &) -> std::unique_ptr<FileTransferTab> {
            throw vantrelcore::VTLError(QStringLiteral("no transfer manager"));
        };
        testsupport::LogCapture capture(vantrelcore::LogLevel::ERROR_LEVEL);
        f.signals->on_file_transfer_request(nullptr);
        capture.stop();
        QCOMPARE(capture.lines.size(), 1);
        QVERIFY(capture.lines.first().startsWith(QStringLiteral("Could not start file transfer request\n")));
        QVERIFY(capture.lines.first().contains(QStringLiteral("no transfer manager")));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
        QCOMPARE(f.shown.first().text, QStringLiteral("A system error occurred:\n\nCould not start file transfer request"));
        QVERIFY2(f.shown.first().details.contains(QStringLiteral("no transfer manager")), qPrintable(f.shown.first().details));
        QCOMPARE(f.tm->tab_list.size(), 1);
        QCOMPARE(f.page_titles(), QStringList{"sales"});
    }

    // A transfer tab that is built but fails while it opens is caught like one that cannot be
    // built: the error line and the system error box with the cause, no page added, and the
    // application's handler of uncaught errors is not reached.
    void a_transfer_tab_that_fails_to_open()
    {
        PagekeeperFixture f;
        UncaughtErrors uncaught;
        f.tm->tab_factory.create_file_transfer_tab = [](const FileTransferTabArgs &a) {
            return std::unique_ptr<FileTransferTab>(
                Tab::create<FailingTransferTab>(a.tab_id, a.tab_name, a.runtimecontext, nullptr, a.state));
        };
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        QVERIFY(sheet);
        const int counter = f.tm->last_tab_id;
        testsupport::LogCapture capture(vantrelcore::LogLevel::ERROR_LEVEL);
        f.signals->on_file_transfer_request(nullptr);
        capture.stop();
        QVERIFY(uncaught.texts.isEmpty());
        QCOMPARE(capture.lines.size(), 1);
        QVERIFY(capture.lines.first().startsWith(QStringLiteral("Could not start file transfer request\n")));
        QVERIFY(capture.lines.first().contains(QStringLiteral("preparation could not start")));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
        QCOMPARE(f.shown.first().text, QStringLiteral("A system error occurred:\n\nCould not start file transfer request"));
        QVERIFY2(f.shown.first().details.contains(QStringLiteral("preparation could not start")),
                 qPrintable(f.shown.first().details));
        QCOMPARE(f.tm->last_tab_id, counter + 1);
        QCOMPARE(f.page_titles(), QStringList{"sales"});
        QCOMPARE(f.tm->get_current_tab(), sheet);
    }

    // A code tab whose open() fails (its worksheet has no frame): the error reaches the caller
    // and no tab is listed or shown; the next request on a healthy worksheet opens normally.
    void a_code_tab_that_fails_to_open_is_not_added()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        QTRY_COMPARE(sheet->state(), TabState::READY);
        const QStringList commands_before = visible_commands(f);
        const auto pages_before = f.window->tab_holder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        const auto saved = sheet->wsm->ws->df;
        sheet->wsm->ws->df = nullptr;
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, f.tm->create_scriptpane(sheet, false));
        sheet->wsm->ws->df = saved;
        QCOMPARE(f.tm->tab_list.size(), 1);
        QCOMPARE(f.page_titles(), QStringList{"sales"});
        QCOMPARE(f.tm->get_current_tab(), sheet);
        // The failed tab leaves none of its commands in the toolbar or the menu bar, and its page
        // goes with it.
        QCOMPARE(visible_commands(f), commands_before);
        QTRY_COMPARE(f.window->tab_holder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly), pages_before);
        f.tm->create_scriptpane(sheet, false);
        QVERIFY(qobject_cast<CodeTab *>(f.tm->get_current_tab()));
        QCOMPARE(f.page_titles(), (QStringList{"sales", "sales code"}));
    }

    void limit_counts_live_tabs()
    {
        PagekeeperFixture f;
        QList<ProbeTab *> probes;
        for (int i = 0; i < 99; ++i)
            probes << f.add_probe(QStringLiteral("p"), false);
        QVERIFY(f.open_sheet(QStringLiteral("last")));
        const int id_before = f.tm->last_tab_id;
        QVERIFY(!f.open_sheet(QStringLiteral("refused")));
        QCOMPARE(f.tm->last_tab_id, id_before + 1);
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
        QCOMPARE(f.shown.first().text, QStringLiteral("A system error occurred:\n\n") + LIMIT_TEXT);
        // Graph and web page requests are refused as well; a code tab is not limited.
        ProbeSheetview *sheet = dynamic_cast<ProbeSheetview *>(f.tm->tab_list.last());
        f.signals->on_create_chartpane(sheet);
        const int before_page = f.tm->last_tab_id;
        f.signals->on_open_web_page(QStringLiteral("site"), QStringLiteral("https://example.org/"));
        // The refused page used up its id all the same.
        QCOMPARE(f.tm->last_tab_id, before_page + 1);
        f.signals->on_create_reportpane(nullptr, QStringLiteral("sales profile"), QStringLiteral("p-1"));
        QCOMPARE(f.shown.size(), 4);
        QCOMPARE(f.shown.last().text, QStringLiteral("A system error occurred:\n\n") + LIMIT_TEXT);
        QCOMPARE(f.tm->tab_list.size(), 100);
        QTRY_COMPARE(sheet->state(), TabState::READY);  // a code tab needs the worksheet's data
        f.signals->on_create_scriptpane(sheet, false);
        QCOMPARE(f.tm->tab_list.size(), 101);
        QVERIFY(qobject_cast<CodeTab *>(f.tm->get_current_tab()));
        QCOMPARE(f.shown.size(), 4);

        // Closed tabs free their places: only their placeholders remain.
        for (ProbeTab *probe : std::as_const(probes))
            f.tm->close_tab({.tab = probe});
        QCOMPARE(f.tm->tab_list.size(), 101);
        QCOMPARE(f.tm->live_tab_count(), 2);
        ProbeSheetview *next = f.open_sheet(QStringLiteral("next"));
        QVERIFY(next);
        QCOMPARE(next->tab_id, id_before + 6);
        QCOMPARE(f.shown.size(), 4);
    }

    // At the limit every way of opening a worksheet stops after the one message: nothing is
    // built, listed or shown, and the request used up an id.
    void worksheet_requests_at_the_limit_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("local file") << "local file";
        QTest::newRow("node file") << "node file";
        QTest::newRow("frame in memory") << "frame in memory";
        QTest::newRow("replacement") << "replacement";
        QTest::newRow("paste") << "paste";
    }
    void worksheet_requests_at_the_limit()
    {
        QFETCH(QString, request);
        PagekeeperFixture f;
        ProbeSheetview::skip_load = true;
        const auto restore = qScopeGuard([] { ProbeSheetview::skip_load = false; });
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("sales"));
        QVERIFY(sales);
        for (int i = 0; i < 99; ++i)
            f.add_probe(QStringLiteral("p"), false);
        f.record_built_sheetviews();
        const int counter = f.tm->last_tab_id;
        const qsizetype listed = f.tm->tab_list.size();
        const int pages = f.window->tab_holder->count();
        const QString path = f.csv_path(QStringLiteral("more"));
        if (request == QLatin1String("local file"))
            f.signals->on_open_sheetview(path, QString(), false);
        else if (request == QLatin1String("node file"))
            f.signals->on_open_sheetview_from_node(std::make_shared<vantrelcore::CloudNode>(),
                                                   QStringLiteral("/home/ubuntu/more.csv"), QString(), false);
        else if (request == QLatin1String("frame in memory"))
            f.signals->on_display_in_memory_conn(
                vantrelcore::DataFrame::make({"a"}, {vantrelcore::Column::from_int64({1})}), QStringLiteral("Sheet"),
                QStringLiteral("Pasted from clipboard"));
        else if (request == QLatin1String("paste")) {
            QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\n1\t2\n"));
            f.tm->on_paste();
            // The clipboard is read by a job; its end shows the limit box and nothing of its own.
            QTRY_COMPARE(f.shown.size(), 1);
            QTRY_VERIFY(f.state->thread_manager->running_threads().isEmpty());
        } else
            f.signals->on_replace_sheetview(sales->tab_id, nullptr, std::make_shared<vantrelcore::LocalFileConnConf>(path));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().text, QStringLiteral("A system error occurred:\n\n") + LIMIT_TEXT);
        QVERIFY(f.built_sheetviews.isEmpty());
        QCOMPARE(f.tm->tab_list.size(), listed);
        QCOMPARE(f.window->tab_holder->count(), pages);
        QCOMPARE(f.tm->get_current_tab(), sales);
        QCOMPARE(f.tm->last_tab_id, counter + 1);
    }

    void applying_code_replaces_the_code_tab()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        auto *code_tab = open_code_tab(f, sheet);
        QVERIFY(code_tab);
        QCOMPARE(code_tab->tab_name(), QStringLiteral("sales code"));
        const int code_id = code_tab->tab_id;
        const QString sample = code_tab->sample_code;
        QTest::mouseClick(code_tab->apply_button, Qt::LeftButton);
        QCOMPARE(sheet->applied_code, QStringList{sample});
        QCOMPARE(f.tm->get_current_tab(), sheet);
        QVERIFY(qobject_cast<DeletedTab *>(f.tm->get_tab(code_id)));
        QVERIFY(f.shown.isEmpty());

        // Code that differs from the sample goes without a question too.
        f.signals->on_create_scriptpane(sheet, false);
        auto *changed_tab = qobject_cast<CodeTab *>(f.tm->get_current_tab());
        QVERIFY(changed_tab);
        const int changed_id = changed_tab->tab_id;
        changed_tab->code_text_edit->setFocus();
        QTest::keyClick(changed_tab->code_text_edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(changed_tab->code_text_edit, Qt::Key_Return);
        QTest::keyClicks(changed_tab->code_text_edit, QStringLiteral("# mine"));
        QVERIFY(changed_tab->has_changes());
        const QString changed_code = changed_tab->current_code();
        QVERIFY(changed_code != sample);
        QTest::mouseClick(changed_tab->apply_button, Qt::LeftButton);
        QCOMPARE(sheet->applied_code, (QStringList{sample, changed_code}));
        QVERIFY(qobject_cast<DeletedTab *>(f.tm->get_tab(changed_id)));
        QCOMPARE(f.tm->get_current_tab(), sheet);
        QVERIFY(f.shown.isEmpty());

        // A closed worksheet takes no code.
        f.tm->create_scriptpane(sheet);
        const int second_code_id = f.tm->get_current_tab()->tab_id;
        const int sheet_id = sheet->tab_id;
        f.tm->close_tab({.tab = sheet});
        QString refusal;
        try {
            f.tm->_on_apply_code(sheet_id, second_code_id, QStringLiteral("x"), false, QString(), false);
        } catch (const MemoryError &e) {
            refusal = QString::fromUtf8(e.what());
        }
        QCOMPARE(refusal, QStringLiteral("Cannot apply code to removed worksheet tab. Please load data into a new worksheet and try again."));
        QVERIFY(!qobject_cast<DeletedTab *>(f.tm->get_tab(second_code_id)));
        QCOMPARE(f.tm->get_current_tab()->tab_id, second_code_id);
        QCOMPARE(sheet->applied_code.size(), 2);
        // A worksheet whose page was only taken out takes no code either.
        ProbeSheetview *other = f.open_sheet(QStringLiteral("other"));
        // As for a user, the code tab is asked for once the worksheet has loaded.
        QTRY_COMPARE(other->state(), TabState::READY);
        f.tm->create_scriptpane(other);
        const int other_code_id = f.tm->get_current_tab()->tab_id;
        f.tm->remove_tab(other);
        QVERIFY_THROWS_EXCEPTION(MemoryError, f.tm->_on_apply_code(other->tab_id, other_code_id, QStringLiteral("x"),
                                                                  false, QString(), false));
        QVERIFY(other->applied_code.isEmpty());
        QCOMPARE(f.tm->get_current_tab()->tab_id, other_code_id);
    }

    // Code applied while the worksheet is busy is refused by the worksheet; the code tab stays
    // open and current with the user's code, and applies once the worksheet is ready again.
    void applying_code_to_a_busy_worksheet_keeps_the_code_tab()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        auto *code_tab = open_code_tab(f, sheet);
        QVERIFY(code_tab);
        const int code_id = code_tab->tab_id;
        sheet->set_ready(false);
        QTest::mouseClick(code_tab->apply_button, Qt::LeftButton);
        QCOMPARE(f.tm->get_tab(code_id), code_tab);
        QCOMPARE(f.tm->get_current_tab(), code_tab);
        QCOMPARE(code_tab->current_code(), code_tab->sample_code);

        sheet->set_ready(true);
        QTest::mouseClick(code_tab->apply_button, Qt::LeftButton);
        QCOMPARE(sheet->applied_code.size(), 2);
        QVERIFY(qobject_cast<DeletedTab *>(f.tm->get_tab(code_id)));
        QCOMPARE(f.tm->get_current_tab(), sheet);
    }

    // A worksheet or code tab that no longer exists leaves only a debug line: no box, no other
    // log line, and the worksheet still takes the code when only the code tab is gone.
    void applying_code_to_missing_tabs()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        QTRY_COMPARE(sheet->state(), TabState::READY);
        using Written = QList<QPair<vantrelcore::LogLevel, QString>>;
        Written written;
        vantrelcore::log_manager_glbl.get_logger().set_listener([&written](vantrelcore::LogLevel level, const QString &msg) {
            written << qMakePair(level, msg);
        });
        const auto quiet = qScopeGuard([] { vantrelcore::log_manager_glbl.get_logger().set_listener({}); });
        const int unknown = sheet->tab_id + 1000;
        f.tm->_on_apply_code(unknown, unknown + 1, QStringLiteral("x"), false, QString(), false);
        QCOMPARE(written, (Written{{vantrelcore::LogLevel::DEBUG_LEVEL,
                                    QStringLiteral("Could not find sheetview_id: ") + QString::number(unknown)}}));
        QVERIFY(sheet->applied_code.isEmpty());
        written.clear();
        f.tm->_on_apply_code(sheet->tab_id, unknown + 1, QStringLiteral("y"), false, QString(), false);
        QCOMPARE(sheet->applied_code, QStringList{QStringLiteral("y")});
        QCOMPARE(written, (Written{{vantrelcore::LogLevel::DEBUG_LEVEL,
                                    QStringLiteral("Could not find scriptpane_id: ") + QString::number(unknown + 1)}}));
        QCOMPARE(f.tm->get_current_tab(), sheet);
        QVERIFY(f.shown.isEmpty());
    }

    // Code sent for a tab that is not a worksheet is refused with an internal error: nothing
    // is applied and the code tab stays open and current.
    void applying_code_to_a_tab_that_is_no_worksheet()
    {
        PagekeeperFixture f;
        ProbeTab *probe = f.add_probe(QStringLiteral("not a worksheet"), false);
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        CodeTab *code_tab = open_code_tab(f, sheet);
        QVERIFY(code_tab);
        const int code_id = code_tab->tab_id;
        QVERIFY_THROWS_EXCEPTION(SystemError, f.tm->_on_apply_code(probe->tab_id, code_id, QStringLiteral("df = df"),
                                                                  false, QString(), false));
        QVERIFY(sheet->applied_code.isEmpty());
        QCOMPARE(f.tm->get_tab(code_id), code_tab);
        QCOMPARE(f.tm->get_current_tab(), code_tab);
        QVERIFY(f.shown.isEmpty());
    }

    void replacing_a_worksheet()
    {
        PagekeeperFixture f;
        f.open_sheet(QStringLiteral("a"));
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("sales"));
        f.open_sheet(QStringLiteral("b"));
        const int old_id = sales->tab_id;
        testsupport::LogCapture capture(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.signals->on_replace_sheetview(old_id, nullptr,
                                        std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("sales2"))));
        QCOMPARE(f.page_titles(), (QStringList{"a", "sales 2", "sales", "b"}));
        QCOMPARE(f.tm->get_current_tab()->tab_name(), QStringLiteral("sales 2"));
        const int new_id = f.tm->get_current_tab_id();
        // The new worksheet's load ends and reports back.
        QTRY_VERIFY(qobject_cast<DeletedTab *>(f.tm->get_tab(old_id)));
        QCOMPARE(f.page_titles(), (QStringList{"a", "sales", "b"}));
        QCOMPARE(f.tm->get_tab(new_id)->tab_name(), QStringLiteral("sales"));
        QCOMPARE(f.tm->get_current_tab_id(), new_id);
        QVERIFY(capture.lines.contains(QStringLiteral("Deleting old one after replace finished.")));
        // Logged once, at debug level.
        QCOMPARE(capture.levels_of(QStringLiteral("Deleting old one after replace finished.")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
    }

    // The reconfiguration job asks for the replacement from its own thread: the tab manager
    // builds the new tab on the GUI thread once that thread handles its events, never on the
    // job's thread while the job is still emitting.
    void replacing_from_a_worker_thread()
    {
        PagekeeperFixture f;
        ProbeSheetview::skip_load = true;
        const auto restore = qScopeGuard([] { ProbeSheetview::skip_load = false; });
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("sales"));
        const auto conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("sales2")));
        QStringList titles_when_emitted;
        std::unique_ptr<QThread> job(QThread::create([&] {
            f.signals->on_replace_sheetview(sales->tab_id, nullptr, conn_conf);
            titles_when_emitted = f.page_titles();
        }));
        job->start();
        // The GUI thread handles no events while it waits here.
        QVERIFY(job->wait(60000));
        QCOMPARE(titles_when_emitted, QStringList{"sales"});
        QCOMPARE(f.page_titles(), QStringList{"sales"});
        QTRY_COMPARE(f.page_titles(), (QStringList{"sales 2", "sales"}));
        Tab *replacement = f.tm->get_current_tab();
        QVERIFY(replacement && replacement != sales);
        QCOMPARE(replacement->thread(), QThread::currentThread());
        QCOMPARE(replacement->tab_widget->thread(), QThread::currentThread());
    }

    // The open request of a replacing worksheet names the old tab and the replicate flag, and
    // carries the steps to run only when there are some.
    void replacement_open_request_data()
    {
        QTest::addColumn<int>("steps");  // -1: no list
        QTest::addColumn<bool>("replicate");
        QTest::newRow("no list") << -1 << false;
        QTest::newRow("empty list") << 0 << false;
        QTest::newRow("two steps, replicate") << 2 << true;
    }
    void replacement_open_request()
    {
        QFETCH(int, steps);
        QFETCH(bool, replicate);
        PagekeeperFixture f;
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("sales"));
        ProbeSheetview::open_requests.clear();
        ProbeSheetview::skip_load = true;
        const auto restore = qScopeGuard([] { ProbeSheetview::skip_load = false; });
        StepListPtr list;
        if (steps >= 0)
            list = std::make_shared<const StepList>(StepList(steps));
        f.signals->on_replace_sheetview(sales->tab_id, nullptr,
                                        std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("s"))),
                                        nullptr, nullptr, list, replicate);
        QCOMPARE(ProbeSheetview::open_requests.size(), 1);
        const QVariantMap request = ProbeSheetview::open_requests.first().value_or(QVariantMap());
        QCOMPARE(request.value(QStringLiteral("replacing_current_tab_id")).toInt(), sales->tab_id);
        QCOMPARE(request.value(QStringLiteral("replicate")).toBool(), replicate);
        QCOMPARE(request.contains(QStringLiteral("initial_steps")), steps > 0);
        if (steps > 0)
            QCOMPARE(request.value(QStringLiteral("initial_steps")).value<StepListPtr>()->size(), steps);
    }

    // A replacing worksheet that does not open is cleaned up and never listed; the old one stays
    // listed, shown, current and named as it was.
    void a_replacement_that_cannot_open_changes_nothing()
    {
        PagekeeperFixture f;
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("sales"));
        f.open_sheet(QStringLiteral("b"));
        f.tm->_display_tab(sales);
        const QStringList commands_before = visible_commands(f);
        ProbeSheetview::refuse_open = true;
        ProbeSheetview::deleted_names.clear();
        const auto restore = qScopeGuard([] {
            ProbeSheetview::refuse_open = false;
            ProbeSheetview::deleted_names.clear();
        });
        f.signals->on_replace_sheetview(sales->tab_id, nullptr,
                                        std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("s"))));
        QCOMPARE(ProbeSheetview::deleted_names, QStringList{QStringLiteral("Sheet")});
        QCOMPARE(f.tm->tab_list.size(), 2);
        QCOMPARE(f.page_titles(), (QStringList{"sales", "b"}));
        QCOMPARE(f.tm->get_current_tab(), sales);
        QCOMPARE(sales->tab_name(), QStringLiteral("sales"));
        QVERIFY(f.shown.isEmpty());
        // The refused worksheet's buttons and menu-bar entry are not left behind.
        QCOMPARE(visible_commands(f), commands_before);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(visible_commands(f), commands_before);
    }

    // The replacing worksheet is built on what the reconfiguration asked for: its data source,
    // cloud node, engine and sampling, unchanged, under the next id and "Sheet" made unique
    // until it takes the old tab's numbered name.
    void a_replacement_is_built_with_the_requested_settings()
    {
        PagekeeperFixture f;
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("sales"));
        f.record_built_sheetviews();
        const QList<WSTabArgs> &built = f.built_sheetviews;
        const auto conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("s")));
        const auto node = std::make_shared<vantrelcore::CloudNode>();
        const auto eng_conf = vantrelcore::EngConf::create(vantrelcore::VTLEng::DASK);
        const auto sampling = std::make_shared<vantrelcore::SamplingSettings>(qint64(5000), qint64(1000));
        const int next_id = f.tm->last_tab_id + 1;
        f.signals->on_replace_sheetview(sales->tab_id, node, conn_conf, eng_conf, sampling);
        QCOMPARE(built.size(), 1);
        const WSTabArgs &args = built.first();
        QCOMPARE(args.tab_id, next_id);
        QCOMPARE(args.tab_name, QStringLiteral("Sheet"));
        QCOMPARE(args.runtimecontext, f.state.get());
        QCOMPARE(args.conn_conf, ConnConfPtr(conn_conf));
        QCOMPARE(args.node, node);
        QCOMPARE(args.node_eng_conf, eng_conf);
        QCOMPARE(args.sampling_settings, sampling);
        auto *replacement = qobject_cast<WSTab *>(f.tm->get_current_tab());
        QVERIFY(replacement && replacement != sales);
        QCOMPARE(replacement->tab_id, next_id);
        QCOMPARE(replacement->tab_name(), QStringLiteral("sales 2"));
        QCOMPARE(replacement->node, node);
        QCOMPARE(replacement->node_eng_conf, eng_conf);
    }

    // Files opened through the registry: names from the file or the request, made unique; a node
    // file's worksheet reads from the node and an empty path opens nothing.
    void opening_files_names_worksheets()
    {
        PagekeeperFixture f;
        ProbeSheetview::skip_load = true;
        const auto restore = qScopeGuard([] { ProbeSheetview::skip_load = false; });
        const QString path = f.csv_path(QStringLiteral("data"));
        f.signals->on_open_sheetview(QString(), QStringLiteral("named"), false);
        QCOMPARE(f.tm->last_tab_id, 1);
        QVERIFY(f.tm->tab_list.isEmpty());
        f.signals->on_open_sheetview(path, QString(), false);
        f.signals->on_open_sheetview(path, QString(), false);
        f.signals->on_open_sheetview(path, QStringLiteral("Sales"), false);
        f.signals->on_open_sheetview(path, QStringLiteral("Sales"), false);
        QCOMPARE(f.page_titles(), (QStringList{"data", "data 2", "Sales", "Sales 2"}));

        auto node = std::make_shared<vantrelcore::CloudNode>();
        f.signals->on_open_sheetview_from_node(node, QStringLiteral("/home/ubuntu/orders.parquet"), QString(), true);
        auto *from_node = qobject_cast<WSTab *>(f.tm->get_current_tab());
        QVERIFY(from_node);
        QCOMPARE(from_node->tab_name(), QStringLiteral("orders"));
        QVERIFY(from_node->node == node);
        auto conf = std::dynamic_pointer_cast<const vantrelcore::NodeFileConnConf>(from_node->conn_conf);
        QVERIFY(conf);
        QCOMPARE(conf->file_path(), QStringLiteral("/home/ubuntu/orders.parquet"));
        const int counter = f.tm->last_tab_id;
        f.signals->on_open_sheetview_from_node(node, QString(), QString(), false);
        QCOMPARE(f.tm->last_tab_id, counter);
        QCOMPARE(f.window->tab_holder->count(), 5);
    }

    // A frame shown in memory takes the asked name made unique, and the activity entry only when
    // one is given.
    void frames_in_memory_open_as_worksheets()
    {
        PagekeeperFixture f;
        const auto df = vantrelcore::DataFrame::make({"a"}, {vantrelcore::Column::from_int64({1, 2})});
        f.signals->on_display_in_memory_conn(df, QStringLiteral("cars stats"), QString());
        f.signals->on_display_in_memory_conn(df, QStringLiteral("cars stats"), QStringLiteral("Made from cars"));
        QCOMPARE(f.page_titles(), (QStringList{"cars stats", "cars stats 2"}));
        auto *first = dynamic_cast<ProbeSheetview *>(f.tm->tab_list.at(0));
        auto *second = dynamic_cast<ProbeSheetview *>(f.tm->tab_list.at(1));
        QVERIFY(first && second);
        QCOMPARE(f.tm->get_current_tab(), second);
        QTRY_COMPARE(second->state(), TabState::READY);
        QTRY_COMPARE(first->state(), TabState::READY);
        const auto texts = [](WSTab *tab) {
            QStringList list;
            for (const vantrelcore::ActivityLog &entry : tab->wsm->activity_log_list())
                list << entry.text;
            return list;
        };
        QVERIFY(!texts(first).contains(QStringLiteral("Made from cars")));
        // An empty text adds no entry.
        QVERIFY(!texts(first).contains(QString()));
        QVERIFY(texts(second).contains(QStringLiteral("Made from cars")));
        // The given text is a success entry written by the system.
        for (const vantrelcore::ActivityLog &entry : second->wsm->activity_log_list()) {
            if (entry.text == QStringLiteral("Made from cars"))
                QCOMPARE(entry.log_type, vantrelcore::ActivityLog::TYPE_SYS_SUCCESS);
        }
    }

    // A frame whose worksheet cannot open is deleted and never listed; the worksheet it came
    // from stays as it was, current and ready.
    void frame_in_memory_that_cannot_open_is_deleted()
    {
        PagekeeperFixture f;
        ProbeSheetview *cars = f.open_sheet(QStringLiteral("cars"));
        QVERIFY(cars);
        QTRY_COMPARE(cars->state(), TabState::READY);
        const int steps = cars->wsm->step_list().size();
        const QStringList commands_before = visible_commands(f);
        ProbeSheetview::refuse_open = true;
        ProbeSheetview::deleted_names.clear();
        const auto restore = qScopeGuard([] {
            ProbeSheetview::refuse_open = false;
            ProbeSheetview::deleted_names.clear();
        });
        const auto df = vantrelcore::DataFrame::make({"a"}, {vantrelcore::Column::from_int64({1, 2})});
        f.signals->on_display_in_memory_conn(df, QStringLiteral("cars pivot"), QStringLiteral("Quick pivot summary: "));
        QCOMPARE(ProbeSheetview::deleted_names, QStringList{QStringLiteral("cars pivot")});
        QCOMPARE(f.tm->tab_list.size(), 1);
        QCOMPARE(f.page_titles(), QStringList{QStringLiteral("cars")});
        QCOMPARE(f.tm->get_current_tab(), cars);
        QCOMPARE(cars->state(), TabState::READY);
        QCOMPARE(cars->wsm->step_list().size(), steps);
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(visible_commands(f), commands_before);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(visible_commands(f), commands_before);
    }

    // A worksheet that raises while it opens, whichever way it came in: the error goes on to the
    // handler of uncaught errors, the worksheet is cleaned up and never listed, and none of its
    // buttons or menu-bar entries stay in the window.
    void a_worksheet_that_raises_while_opening_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("local file") << "local file";
        QTest::newRow("node file") << "node file";
        QTest::newRow("frame in memory") << "frame in memory";
        QTest::newRow("replacement") << "replacement";
    }
    void a_worksheet_that_raises_while_opening()
    {
        QFETCH(QString, request);
        PagekeeperFixture f;
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("sales"));
        QVERIFY(sales);
        QTRY_COMPARE(sales->state(), TabState::READY);
        const QStringList commands_before = visible_commands(f);
        const qsizetype listed = f.tm->tab_list.size();
        UncaughtErrors uncaught;
        ProbeSheetview::raise_on_open = true;
        ProbeSheetview::deleted_names.clear();
        const auto restore = qScopeGuard([] {
            ProbeSheetview::raise_on_open = false;
            ProbeSheetview::deleted_names.clear();
        });
        const QString path = f.csv_path(QStringLiteral("more"));
        if (request == QLatin1String("local file"))
            f.signals->on_open_sheetview(path, QStringLiteral("more"), false);
        else if (request == QLatin1String("node file"))
            f.signals->on_open_sheetview_from_node(std::make_shared<vantrelcore::CloudNode>(),
                                                   QStringLiteral("/home/ubuntu/more.csv"), QStringLiteral("more"),
                                                   false);
        else if (request == QLatin1String("frame in memory"))
            f.signals->on_display_in_memory_conn(
                vantrelcore::DataFrame::make({"a"}, {vantrelcore::Column::from_int64({1})}), QStringLiteral("more"),
                QString());
        else
            f.signals->on_replace_sheetview(sales->tab_id, nullptr,
                                            std::make_shared<vantrelcore::LocalFileConnConf>(path));
        QCOMPARE(uncaught.texts, QStringList{QStringLiteral("the source vanished")});
        // The failed worksheet ran its own clean-up.
        QCOMPARE(ProbeSheetview::deleted_names.size(), 1);
        QCOMPARE(f.tm->tab_list.size(), listed);
        QCOMPARE(f.page_titles(), QStringList{QStringLiteral("sales")});
        QCOMPARE(f.tm->get_current_tab(), sales);
        QCOMPARE(visible_commands(f), commands_before);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(visible_commands(f), commands_before);
    }

    // An end-of-replacement report naming no tab is ignored; a failure while ending one is logged.
    void replacement_ends_that_are_ignored_or_fail()
    {
        PagekeeperFixture f;
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("sales"));
        ProbeSheetview *copy = f.open_sheet(QStringLiteral("sales copy"));
        QTRY_COMPARE(copy->state(), TabState::READY);
        testsupport::LogCapture capture(vantrelcore::LogLevel::ERROR_LEVEL);
        f.signals->on_replace_sheetview_finished(sales->tab_id, 99, true, false);
        f.signals->on_replace_sheetview_finished(-1, copy->tab_id, true, false);
        f.signals->on_replace_sheetview_finished(sales->tab_id, -1, false, false);
        // An old id naming no tab leaves a live new tab alone, a failed load included.
        f.signals->on_replace_sheetview_finished(99, copy->tab_id, false, false);
        f.signals->on_replace_sheetview_finished(99, copy->tab_id, true, false);
        QCOMPARE(f.tm->get_tab(copy->tab_id), copy);
        QCOMPARE(copy->tab_name(), QStringLiteral("sales copy"));
        QCOMPARE(f.page_titles(), (QStringList{"sales", "sales copy"}));
        QVERIFY(capture.lines.isEmpty());

        ProbeSheetview::throw_on_delete = true;
        const auto restore = qScopeGuard([] { ProbeSheetview::throw_on_delete = false; });
        f.signals->on_replace_sheetview_finished(sales->tab_id, copy->tab_id, false, false);
        QCOMPARE(capture.lines, QStringList{QStringLiteral("Couldn't replace tab id : %1 with the new : %2")
                                                .arg(sales->tab_id)
                                                .arg(copy->tab_id)});
        QCOMPARE(f.tm->get_tab(sales->tab_id), sales);
    }

    void replicating_and_failing_replacements()
    {
        PagekeeperFixture f;
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("sales"));
        f.open_sheet(QStringLiteral("b"));
        testsupport::LogCapture capture(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.signals->on_replace_sheetview(sales->tab_id, nullptr,
                                        std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("s"))),
                                        nullptr, nullptr, nullptr, true);
        QCOMPARE(f.page_titles(), (QStringList{"sales", "sales 2", "b"}));
        const int copy_id = f.tm->get_current_tab_id();
        QTRY_COMPARE(qobject_cast<WSTab *>(f.tm->get_tab(copy_id))->state(), TabState::READY);
        QCOMPARE(f.page_titles(), (QStringList{"sales", "sales 2", "b"}));
        QVERIFY(capture.lines.contains(QStringLiteral("Replicating tab finished. Will not delete the old one")));
        QCOMPARE(capture.levels_of(QStringLiteral("Replicating tab finished. Will not delete the old one")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});

        // A failed load deletes the new tab and leaves the old one.
        f.signals->on_replace_sheetview(sales->tab_id, nullptr,
                                        std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("s"))));
        const int failed_id = f.tm->get_current_tab_id();
        f.signals->on_replace_sheetview_finished(sales->tab_id, failed_id, false, false);
        QVERIFY(qobject_cast<DeletedTab *>(f.tm->get_tab(failed_id)));
        QVERIFY(capture.lines.contains(QStringLiteral("Replacing tab is not success. Deleting new tab.")));
        QCOMPARE(capture.levels_of(QStringLiteral("Replacing tab is not success. Deleting new tab.")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(f.tm->get_tab(sales->tab_id), sales);
        QCOMPARE(f.page_titles(), (QStringList{"sales", "sales 2", "b"}));

        // A request for a closed tab creates nothing.
        const int sales_id = sales->tab_id;
        f.tm->close_tab({.tab = sales});
        const qsizetype length = f.tm->tab_list.size();
        // The worksheet queries skip placeholders and keep worksheets whose page is hidden.
        ProbeSheetview *b = dynamic_cast<ProbeSheetview *>(f.tm->tab_list.at(1));
        QTRY_COMPARE(b->state(), TabState::READY);
        f.tm->remove_tab(b);
        QCOMPARE(f.tm->get_all_sheetview_names(), (QStringList{"b", "sales 2"}));
        QCOMPARE(f.tm->get_all_sheetviews_column_names(), (QList<QStringList>{{"city", "qty"}, {"city", "qty"}}));
        QCOMPARE(f.tm->get_active_wsm_list(),
                 (QList<decltype(WSTab::wsm)>{b->wsm, qobject_cast<WSTab *>(f.tm->get_tab(copy_id))->wsm}));
        // Neither a closed tab's id nor an id no tab bears builds a worksheet or uses up an id.
        const int counter = f.tm->last_tab_id;
        f.record_built_sheetviews();
        const auto restore_load = qScopeGuard([] { ProbeSheetview::skip_load = false; });
        for (const int old_id : {sales_id, counter + 40})
            f.signals->on_replace_sheetview(old_id, nullptr,
                                            std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("s"))));
        QCOMPARE(f.tm->tab_list.size(), length);
        QVERIFY(f.built_sheetviews.isEmpty());
        QCOMPARE(f.tm->last_tab_id, counter);
        QTest::qWait(0);
    }

    // The end of a replicate: a loaded copy stays next to its original and stays current; a copy
    // whose load failed goes and the original is left as it was.
    void replicate_ends_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("logged");
        QTest::newRow("loaded") << true << QStringList{"sales", "sales 2", "b"}
                                << "Replicating tab finished. Will not delete the old one";
        QTest::newRow("load failed") << false << QStringList{"sales", "b"}
                                     << "Replacing tab is not success. Deleting new tab.";
    }
    void replicate_ends()
    {
        QFETCH(bool, success);
        QFETCH(QStringList, titles);
        QFETCH(QString, logged);
        PagekeeperFixture f;
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("sales"));
        f.open_sheet(QStringLiteral("b"));
        QTRY_COMPARE(sales->state(), TabState::READY);
        ProbeSheetview::skip_load = true;
        const auto restore = qScopeGuard([] { ProbeSheetview::skip_load = false; });
        f.signals->on_replace_sheetview(sales->tab_id, nullptr,
                                        std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("s"))),
                                        nullptr, nullptr, nullptr, true);
        const int copy_id = f.tm->get_current_tab_id();
        QCOMPARE(f.page_titles(), (QStringList{"sales", "sales 2", "b"}));
        testsupport::LogCapture capture(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.signals->on_replace_sheetview_finished(sales->tab_id, copy_id, success, true);
        QCOMPARE(f.page_titles(), titles);
        QCOMPARE(f.tm->get_tab(sales->tab_id), sales);
        QCOMPARE(sales->tab_name(), QStringLiteral("sales"));
        QCOMPARE(qobject_cast<DeletedTab *>(f.tm->get_tab(copy_id)) != nullptr, !success);
        if (success)
            QCOMPARE(f.tm->get_current_tab_id(), copy_id);
        QCOMPARE(capture.levels_of(logged), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QVERIFY(!capture.lines.contains(QStringLiteral("Deleting old one after replace finished.")));
        QVERIFY(f.shown.isEmpty());
    }

    // A replacing worksheet whose source cannot be read tells the user once, reports the failure
    // itself, and the tab manager deletes it: the old worksheet stays where it was, with its name.
    void a_replacement_whose_source_cannot_be_read()
    {
        PagekeeperFixture f;
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("sales"));
        ProbeSheetview *b = f.open_sheet(QStringLiteral("b"));
        QTRY_COMPARE(sales->state(), TabState::READY);
        QTRY_COMPARE(b->state(), TabState::READY);
        const int old_id = sales->tab_id;
        testsupport::LogCapture capture(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.signals->on_replace_sheetview(
            old_id, nullptr, std::make_shared<vantrelcore::LocalFileConnConf>(f.data_dir.filePath(QStringLiteral("gone.csv"))));
        const int new_id = f.tm->get_current_tab_id();
        QVERIFY(new_id != old_id);
        QCOMPARE(f.page_titles(), (QStringList{"sales 2", "sales", "b"}));
        QTRY_VERIFY(qobject_cast<DeletedTab *>(f.tm->get_tab(new_id)));
        QCOMPARE(f.tm->get_tab(old_id), sales);
        QCOMPARE(sales->tab_name(), QStringLiteral("sales"));
        QCOMPARE(f.page_titles(), (QStringList{"sales", "b"}));
        QVERIFY2(capture.lines.contains(QStringLiteral("Replacing tab is not success. Deleting new tab.")),
                 qPrintable(capture.lines.join(QLatin1Char('|'))));
        QVERIFY(!capture.lines.contains(QStringLiteral("Deleting old one after replace finished.")));
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Load failed")), qPrintable(f.shown.first().text));
    }

    // The replaced worksheet's page is not in the tab area (hidden): the new page goes to the end.
    void replacing_a_worksheet_whose_page_is_hidden()
    {
        PagekeeperFixture f;
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("sales"));
        f.open_sheet(QStringLiteral("b"));
        f.open_sheet(QStringLiteral("c"));
        QTRY_COMPARE(sales->state(), TabState::READY);
        f.tm->remove_tab(sales);
        QCOMPARE(f.page_titles(), (QStringList{"b", "c"}));
        ProbeSheetview::skip_load = true;
        const auto restore = qScopeGuard([] { ProbeSheetview::skip_load = false; });
        f.signals->on_replace_sheetview(sales->tab_id, nullptr,
                                        std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("s"))));
        QCOMPARE(f.page_titles(), (QStringList{"b", "c", "sales 2"}));
        QCOMPARE(f.tm->get_current_tab()->tab_name(), QStringLiteral("sales 2"));
    }

    // A replacement whose old tab was closed while the new one loaded keeps the new tab under
    // its own name when the load succeeded and deletes it when it failed; a new tab closed
    // meanwhile leaves the old one alone.
    void replacement_ending_after_a_tab_was_closed_data()
    {
        QTest::addColumn<bool>("close_old");
        QTest::addColumn<bool>("success");
        QTest::newRow("old closed, load succeeded") << true << true;
        QTest::newRow("old closed, load failed") << true << false;
        QTest::newRow("new closed, load succeeded") << false << true;
    }
    void replacement_ending_after_a_tab_was_closed()
    {
        QFETCH(bool, close_old);
        QFETCH(bool, success);
        PagekeeperFixture f;
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("sales"));
        f.open_sheet(QStringLiteral("b"));
        QTRY_COMPARE(sales->state(), TabState::READY);
        const int old_id = sales->tab_id;
        ProbeSheetview::skip_load = true;
        const auto restore = qScopeGuard([] { ProbeSheetview::skip_load = false; });
        f.signals->on_replace_sheetview(old_id, nullptr,
                                        std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("s"))));
        const int new_id = f.tm->get_current_tab_id();
        QCOMPARE(f.page_titles(), (QStringList{"sales 2", "sales", "b"}));
        testsupport::LogCapture capture(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.tm->close_tab({.tab = f.tm->get_tab(close_old ? old_id : new_id), .ask_close_confirmation = false});
        f.signals->on_replace_sheetview_finished(old_id, new_id, success, false);
        if (close_old) {
            QVERIFY2(capture.lines.contains(QStringLiteral("Replaced tab is gone. Keeping the new one.")),
                     qPrintable(capture.lines.join(QLatin1Char('|'))));
            QCOMPARE(qobject_cast<DeletedTab *>(f.tm->get_tab(new_id)) != nullptr, !success);
            QCOMPARE(f.page_titles(), success ? (QStringList{"sales 2", "b"}) : QStringList{"b"});
        } else {
            QCOMPARE(f.tm->get_tab(old_id), sales);
            QCOMPARE(f.page_titles(), (QStringList{"sales", "b"}));
            QVERIFY(!capture.lines.contains(QStringLiteral("Deleting old one after replace finished.")));
        }
        QVERIFY(f.shown.isEmpty());
    }

    // A worksheet file opened to be deleted afterwards is no place to save to: Save asks where.
    // Opened normally, the file is where Save writes.
    void a_worksheet_file_opened_for_deletion_is_not_saved_to_data()
    {
        QTest::addColumn<bool>("delete_after_open");
        QTest::newRow("kept") << false;
        QTest::newRow("deleted after open") << true;
    }
    void a_worksheet_file_opened_for_deletion_is_not_saved_to()
    {
        QFETCH(bool, delete_after_open);
        PagekeeperFixture f;
        ProbeSheetview::skip_load = true;
        const auto restore = qScopeGuard([] { ProbeSheetview::skip_load = false; });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prep") + vantrelcore::CoreDef::APP_FILE_TYPE);
        f.signals->on_open_sheetview(path, QString(), delete_after_open);
        auto *sheet = qobject_cast<WSTab *>(f.tm->get_current_tab());
        QVERIFY(sheet);
        QCOMPARE(sheet->tab_name(), QStringLiteral("prep"));
        QCOMPARE(sheet->save_conn_conf == nullptr, delete_after_open);
        if (!delete_after_open)
            QCOMPARE(sheet->save_conn_conf->file_path(), path);
    }

    void a_file_opened_for_deletion_goes_with_its_worksheet()
    {
        PagekeeperFixture f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("model prep.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a\n1\n");
        file.close();
        f.signals->on_open_sheetview(path, QString(), true);
        auto *sheet = f.tm->get_current_tab();
        QVERIFY(sheet);
        QCOMPARE(sheet->tab_name(), QStringLiteral("model prep"));
        // The load reads the file after open() returned: it stays while the worksheet is open.
        QTRY_COMPARE(sheet->state(), TabState::READY);
        QVERIFY(QFileInfo::exists(path));
        f.tm->close_tab();
        QVERIFY(!QFileInfo::exists(path));
        // An empty path opens nothing and uses up no id.
        const int counter = f.tm->last_tab_id;
        f.signals->on_open_sheetview(QString(), QString(), false);
        QCOMPARE(f.tm->last_tab_id, counter);
    }

    // A path opened from a cloud node names a file on the node: asking for it to go after the
    // open never removes a local file that happens to have the same path, neither while the
    // worksheet is open nor when it is closed or the tab manager goes.
    void a_node_file_opened_for_deletion_leaves_the_local_namesake()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("orders.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a\n1\n");
        file.close();
        {
            PagekeeperFixture f;
            ProbeSheetview::skip_load = true;
            const auto restore = qScopeGuard([] { ProbeSheetview::skip_load = false; });
            f.signals->on_open_sheetview_from_node(std::make_shared<vantrelcore::CloudNode>(), path, QString(), true);
            f.signals->on_open_sheetview_from_node(std::make_shared<vantrelcore::CloudNode>(), path, QString(), true);
            QCOMPARE(f.page_titles(), (QStringList{"orders", "orders 2"}));
            f.tm->close_tab({.ask_close_confirmation = false});
            QCOMPARE(f.page_titles(), QStringList{"orders"});
            QVERIFY(QFileInfo::exists(path));
        }
        QVERIFY(QFileInfo::exists(path));
    }

    // At the limit, web page and service requests are refused; documentation, tutorial and file
    // transfer tabs are still built.
    void pages_at_the_tab_limit()
    {
        PagekeeperFixture f;
        while (f.tm->tab_list.size() < AppDef::MAX_OPEN_WS)
            f.add_probe(QStringLiteral("p"), false);
        const int counter = f.tm->last_tab_id;
        f.signals->on_open_ext_svc_web_page(QStringLiteral("jupyter_lab"), QStringLiteral("http://localhost:{port}/lab"),
                                            nullptr, QStringLiteral("Notebook"));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().text, QStringLiteral("A system error occurred:\n\n") + LIMIT_TEXT);
        QCOMPARE(f.tm->last_tab_id, counter + 1);
        QCOMPARE(f.tm->tab_list.size(), AppDef::MAX_OPEN_WS);
        f.signals->on_open_help(false);
        f.signals->on_open_tutorial(false);
        f.signals->on_file_transfer_request(nullptr);
        QCOMPARE(f.page_titles().mid(AppDef::MAX_OPEN_WS), (QStringList{"Docs", "Tutorial", "File Transfer"}));
        QCOMPARE(f.shown.size(), 1);
    }

    // Without the embedded browser, documentation, tutorial and web pages go to the system's
    // browser and leave no tab; a service tab that asks to be removed leaves the tab area and
    // stays listed.
    void pages_without_the_embedded_browser()
    {
        PagekeeperFixture f;
        QStringList launched;
        vantrelcore::OSHelper::set_launcher([&launched](const QUrl &url) {
            launched << url.toString();
            return true;
        });
        const auto restore = qScopeGuard([] { vantrelcore::OSHelper::set_launcher({}); });
        const TabFactory defaults = TabFactory::defaults();
        f.tm->tab_factory.create_help_tab = defaults.create_help_tab;
        f.tm->tab_factory.create_tutorial_tab = defaults.create_tutorial_tab;
        f.tm->tab_factory.create_web_page_tab = defaults.create_web_page_tab;
        f.signals->on_open_help(false);
        f.signals->on_open_tutorial(false);
        f.signals->on_open_web_page(QStringLiteral("site"), QStringLiteral("https://example.org/"));
        QCOMPARE(launched.size(), 3);
        QCOMPARE(launched.last(), QStringLiteral("https://example.org/"));
        QVERIFY(f.tm->tab_list.isEmpty());
        QCOMPARE(f.window->tab_holder->count(), 0);
        QVERIFY(f.shown.isEmpty());

        f.signals->on_open_ext_svc_web_page(QStringLiteral("jupyter_lab"), QStringLiteral("http://localhost:{port}/lab"),
                                            nullptr, QStringLiteral("Notebook"), QStringLiteral("Jupyter Lab"));
        Tab *service = f.tm->get_current_tab();
        QVERIFY(qobject_cast<ExtSvcTab *>(service));
        f.signals->on_remove_tab(service->tab_id);
        QCOMPARE(f.window->tab_holder->count(), 0);
        QVERIFY(f.tm->tab_list.contains(service));
        QVERIFY(service->is_hidden_tab);
    }

    // Web page and service tabs take the asked name made unique and the id the counter was
    // raised to; the web page tab has no tool tip, the service tab carries its service,
    // address, node and tool tip.
    void web_and_service_pages_are_named_uniquely()
    {
        PagekeeperFixture f;
        f.add_probe(QStringLiteral("x"));
        const int counter = f.tm->last_tab_id;
        f.signals->on_open_web_page(QStringLiteral("x"), QStringLiteral("https://example.org/"));
        auto *web = qobject_cast<WebPageTab *>(f.tm->get_current_tab());
        QVERIFY(web);
        QCOMPARE(web->tab_name(), QStringLiteral("x 2"));
        QCOMPARE(web->tab_id, counter + 1);
        QCOMPARE(f.tm->get_tab(counter + 1), web);
        QCOMPARE(web->web_url, QStringLiteral("https://example.org/"));
        QCOMPARE(web->tool_tip, QString());
        QCOMPARE(f.window->tab_holder->tabToolTip(f.window->tab_holder->currentIndex()), QString());
        auto node = std::make_shared<vantrelcore::CloudNode>();
        f.signals->on_open_ext_svc_web_page(QStringLiteral("mlflow"), QStringLiteral("http://localhost:{port}/"), node,
                                            QStringLiteral("x"), QStringLiteral("MLflow on the node"));
        auto *service = qobject_cast<ExtSvcTab *>(f.tm->get_current_tab());
        QVERIFY(service);
        QCOMPARE(service->tab_name(), QStringLiteral("x 3"));
        QCOMPARE(service->tab_id, counter + 2);
        QCOMPARE(f.tm->get_tab(counter + 2), service);
        QCOMPARE(service->svc_name, QStringLiteral("mlflow"));
        QCOMPARE(service->local_url, QStringLiteral("http://localhost:{port}/"));
        QCOMPARE(service->node, node);
        QCOMPARE(f.window->tab_holder->tabToolTip(f.window->tab_holder->currentIndex()),
                 QStringLiteral("MLflow on the node"));
        QVERIFY(f.shown.isEmpty());
    }

    // Addresses that would show local content, or another host as if it were the node's
    // service, are refused before any tab is made.
    void refused_page_addresses_data()
    {
        QTest::addColumn<bool>("service");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("log");
        const QString web = QStringLiteral("An error occurred:\n\nOnly web addresses that start with http:// or "
                                           "https:// can be opened.");
        const QString web_log = QStringLiteral("Refused to open a web page that is not an http or https address");
        const QString svc = QStringLiteral("A system error occurred:\n\nA cloud node service can only be shown "
                                           "through an http or https address on this computer (localhost).");
        const QString svc_log = QStringLiteral("Refused to open a node service page that is not on this computer");
        QTest::newRow("local file") << false << "file:///etc/passwd" << web << web_log;
        QTest::newRow("script") << false << "javascript:alert(1)" << web << web_log;
        QTest::newRow("service elsewhere") << true << "http://example.org:{port}/lab" << svc << svc_log;
        QTest::newRow("service as a file") << true << "file:///tmp/lab" << svc << svc_log;
    }
    void refused_page_addresses()
    {
        QFETCH(bool, service);
        QFETCH(QString, url);
        QFETCH(QString, text);
        QFETCH(QString, log);
        PagekeeperFixture f;
        testsupport::LogCapture capture(vantrelcore::LogLevel::WARNING);
        if (service)
            f.signals->on_open_ext_svc_web_page(QStringLiteral("jupyter_lab"), url, nullptr, QStringLiteral("Notebook"));
        else
            f.signals->on_open_web_page(QStringLiteral("page"), url);
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
        QCOMPARE(f.shown.first().text, text);
        QCOMPARE(capture.lines, QStringList{log});
        QVERIFY(f.tm->tab_list.isEmpty());
        QCOMPARE(f.tm->last_tab_id, 1);
        QCOMPARE(f.window->tab_holder->count(), 0);
    }

    // The Docs and Tutorial tabs the manager makes keep their own UNKNOWN state, not the tab
    // framework's READY; the development switch reaches the tab's address.
    void documentation_tabs_keep_their_state_data()
    {
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("development");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::newRow("docs") << true << false << "Docs" << vantrelcore::VTLDocsPageUrl::root();
        QTest::newRow("docs, development") << true << true << "Docs" << "http://127.0.0.1:8000";
        QTest::newRow("tutorial") << false << false << "Tutorial" << vantrelcore::VTLDocsPageUrl::tutorial_start();
        QTest::newRow("tutorial, development") << false << true << "Tutorial" << "http://127.0.0.1:8000/tutorial/start/";
    }
    void documentation_tabs_keep_their_state()
    {
        QFETCH(bool, help);
        QFETCH(bool, development);
        QFETCH(QString, name);
        QFETCH(QString, address);
        PagekeeperFixture f;
        QStringList launched;
        vantrelcore::OSHelper::set_launcher([&launched](const QUrl &url) {
            launched << url.toString();
            return true;
        });
        const auto restore = qScopeGuard([] { vantrelcore::OSHelper::set_launcher({}); });
        // The real factory makes the tab; the wrapper only records what it made.
        const TabFactory defaults = TabFactory::defaults();
        QList<std::tuple<QString, TabState, QString>> made;
        f.tm->tab_factory.create_help_tab = [&](const DocTabArgs &a) {
            auto tab = defaults.create_help_tab(a);
            made.append({tab->tab_name(), tab->state(), tab->web_url});
            return tab;
        };
        f.tm->tab_factory.create_tutorial_tab = [&](const DocTabArgs &a) {
            auto tab = defaults.create_tutorial_tab(a);
            made.append({tab->tab_name(), tab->state(), tab->web_url});
            return tab;
        };
        if (help)
            f.signals->on_open_help(development);
        else
            f.signals->on_open_tutorial(development);
        QCOMPARE(made.size(), 1);
        QCOMPARE(std::get<0>(made.first()), name);
        QCOMPARE(std::get<1>(made.first()), TabState::UNKNOWN);
        QCOMPARE(std::get<2>(made.first()), address);
        // Without the embedded browser the address went to the system's browser.
        QCOMPARE(launched, QStringList{address});
    }

    void documentation_is_found_by_kind()
    {
        PagekeeperFixture f;
        f.add_probe(QStringLiteral("Docs"));
        f.signals->on_open_help(false);
        auto *help = qobject_cast<HelpTab *>(f.tm->get_current_tab());
        QVERIFY(help);
        QCOMPARE(help->tab_name(), QStringLiteral("Docs 2"));
        QCOMPARE(help->tool_tip, QStringLiteral("Vantrel AI documentation"));
        const int counter = f.tm->last_tab_id;
        f.tm->_display_tab(f.tm->tab_list.first());
        f.signals->on_open_help(false);
        QCOMPARE(f.tm->get_current_tab(), help);
        QCOMPARE(f.tm->last_tab_id, counter);
        f.tm->close_tab();
        f.signals->on_open_help(false);
        QVERIFY(qobject_cast<HelpTab *>(f.tm->get_current_tab()));
        QCOMPARE(f.tm->last_tab_id, counter + 1);
        f.signals->on_open_tutorial(false);
        QCOMPARE(f.tm->get_current_tab()->tab_name(), QStringLiteral("Tutorial"));
        QCOMPARE(f.window->tab_holder->tabToolTip(f.window->tab_holder->currentIndex()),
                 QStringLiteral("Vantrel AI tutorial"));
    }

    // A documentation tab whose page was taken out comes back with its page on the next
    // request: the same tab, shown and current, without a new id.
    void a_removed_documentation_page_comes_back()
    {
        PagekeeperFixture f;
        f.open_sheet(QStringLiteral("sales"));
        f.signals->on_open_help(false);
        auto *help = qobject_cast<HelpTab *>(f.tm->get_current_tab());
        QVERIFY(help);
        const int counter = f.tm->last_tab_id;
        f.signals->on_remove_tab(help->tab_id);
        QVERIFY(help->is_hidden_tab);
        QCOMPARE(f.page_titles(), QStringList{"sales"});

        f.signals->on_open_help(false);
        QCOMPARE(f.page_titles(), (QStringList{"sales", "Docs"}));
        QCOMPARE(f.tm->get_current_tab(), help);
        QVERIFY(!help->is_hidden_tab);
        QCOMPARE(f.tm->last_tab_id, counter);
    }

    // A listed documentation or tutorial tab is shown again by the next request: the same tab,
    // no new id, no second page. Once closed, the next request builds a new tab under the fixed
    // name with the next id.
    void a_listed_page_tab_is_shown_again_data()
    {
        QTest::addColumn<bool>("help");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tip");
        QTest::newRow("documentation") << true << "Docs" << "Vantrel AI documentation";
        QTest::newRow("tutorial") << false << "Tutorial" << "Vantrel AI tutorial";
    }
    void a_listed_page_tab_is_shown_again()
    {
        QFETCH(bool, help);
        QFETCH(QString, name);
        QFETCH(QString, tip);
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        const auto request = [&] {
            if (help)
                f.signals->on_open_help(false);
            else
                f.signals->on_open_tutorial(false);
        };
        const auto is_page_tab = [help](Tab *tab) {
            return help ? qobject_cast<HelpTab *>(tab) != nullptr : qobject_cast<TutorialTab *>(tab) != nullptr;
        };
        request();
        Tab *first = f.tm->get_current_tab();
        QVERIFY(is_page_tab(first));
        const int counter = f.tm->last_tab_id;
        QCOMPARE(first->tab_id, counter);
        QCOMPARE(first->tab_name(), name);
        QCOMPARE(f.window->tab_holder->tabToolTip(f.window->tab_holder->currentIndex()), tip);

        f.tm->_display_tab(sheet);
        request();
        QCOMPARE(f.tm->get_current_tab(), first);
        QCOMPARE(f.tm->last_tab_id, counter);
        QCOMPARE(f.tm->tab_list.size(), 2);
        QCOMPARE(f.page_titles(), (QStringList{"sales", name}));

        f.tm->close_tab({.tab = first});
        QCOMPARE(f.page_titles(), QStringList{"sales"});
        request();
        Tab *second = f.tm->get_current_tab();
        QVERIFY(is_page_tab(second));
        QCOMPARE(second->tab_id, counter + 1);
        QCOMPARE(second->tab_name(), name);
        QCOMPARE(f.page_titles(), (QStringList{"sales", name}));
        QVERIFY(f.shown.isEmpty());
    }

    // A page tab that cannot be built is not handled by the tab manager: the failure reaches the
    // handler of uncaught errors, no box is shown and nothing is listed.
    void a_page_tab_that_cannot_be_built_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("web page") << "web";
        QTest::newRow("service") << "service";
        QTest::newRow("documentation") << "help";
        QTest::newRow("tutorial") << "tutorial";
    }
    void a_page_tab_that_cannot_be_built()
    {
        QFETCH(QString, kind);
        PagekeeperFixture f;
        UncaughtErrors uncaught;
        const auto fail = [](auto &&...) -> std::nullptr_t { throw vantrelcore::VTLError(QStringLiteral("no page")); };
        f.tm->tab_factory.create_web_page_tab = [fail](const WebPageTabArgs &a) -> std::unique_ptr<WebPageTab> {
            return fail(a);
        };
        f.tm->tab_factory.create_ext_svc_tab = [fail](const ExtSvcTab::Args &a) -> std::unique_ptr<ExtSvcTab> {
            return fail(a);
        };
        f.tm->tab_factory.create_help_tab = [fail](const DocTabArgs &a) -> std::unique_ptr<HelpTab> { return fail(a); };
        f.tm->tab_factory.create_tutorial_tab = [fail](const DocTabArgs &a) -> std::unique_ptr<TutorialTab> {
            return fail(a);
        };
        if (kind == QLatin1String("web"))
            f.signals->on_open_web_page(QStringLiteral("site"), QStringLiteral("https://example.org/"));
        else if (kind == QLatin1String("service"))
            f.signals->on_open_ext_svc_web_page(QStringLiteral("mlflow"), QStringLiteral("http://localhost:{port}/"),
                                                nullptr, QStringLiteral("MLflow"));
        else if (kind == QLatin1String("help"))
            f.signals->on_open_help(false);
        else
            f.signals->on_open_tutorial(false);
        QCOMPARE(uncaught.texts, QStringList{"no page"});
        QVERIFY(f.shown.isEmpty());
        QVERIFY(f.tm->tab_list.isEmpty());
        QCOMPARE(f.window->tab_holder->count(), 0);
    }

    // Code applied from the registry to a closed worksheet: the refusal is left to the
    // application's handler of uncaught errors, which names it by its kind; the code tab stays.
    void applying_code_to_a_closed_worksheet_reaches_the_error_handler()
    {
        PagekeeperFixture f;
        UncaughtErrors uncaught;
        const QStringList &reported = uncaught.reported;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        Tab *code_tab = open_code_tab(f, sheet);
        QVERIFY(code_tab);
        const int code_id = code_tab->tab_id;
        const int sheet_id = sheet->tab_id;
        f.tm->close_tab({.tab = sheet});
        f.signals->on_apply_code(sheet_id, code_id, QStringLiteral("df = df"), false, QString(), false);
        QCOMPARE(reported, QStringList{QStringLiteral("MemoryError: Cannot apply code to removed worksheet tab. Please "
                                                      "load data into a new worksheet and try again.")});
        QVERIFY(sheet->applied_code.isEmpty());
        QCOMPARE(f.tm->get_tab(code_id), code_tab);
        QCOMPARE(f.tm->get_current_tab(), code_tab);
        QVERIFY(f.shown.isEmpty());
    }

    // The user closes the worksheet, its object goes, then clicks Apply in its code tab: the
    // refusal names the removed worksheet and the code tab stays, with the user's code.
    void apply_button_after_the_worksheet_has_gone()
    {
        PagekeeperFixture f;
        UncaughtErrors uncaught;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        CodeTab *code_tab = open_code_tab(f, sheet);
        QVERIFY(code_tab);
        const int code_id = code_tab->tab_id;
        QPointer<ProbeSheetview> gone = sheet;
        f.tm->close_tab({.tab = sheet});
        QTRY_VERIFY(!gone);
        QTest::mouseClick(code_tab->apply_button, Qt::LeftButton);
        QCOMPARE(uncaught.reported, QStringList{QStringLiteral("MemoryError: Cannot apply code to removed worksheet tab. "
                                                               "Please load data into a new worksheet and try again.")});
        QCOMPARE(f.tm->get_tab(code_id), code_tab);
        QCOMPARE(f.tm->get_current_tab(), code_tab);
    }

    // SQL applied without a table name: the worksheet's refusal reaches the handler of uncaught
    // errors before the worksheet is shown again, and the code tab with the user's query stays.
    void sql_without_a_table_name_keeps_the_code_tab()
    {
        PagekeeperFixture f;
        UncaughtErrors uncaught;
        const QStringList &reported = uncaught.texts;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        sheet->real_apply = true;
        Tab *code_tab = open_code_tab(f, sheet, true);
        QVERIFY(code_tab);
        const int code_id = code_tab->tab_id;
        f.signals->on_apply_code(sheet->tab_id, code_id, QStringLiteral("select * from t"), true, QString(), false);
        QCOMPARE(reported, QStringList{QStringLiteral("No SQL able name defined")});
        QCOMPARE(f.tm->get_tab(code_id), code_tab);
        QCOMPARE(f.tm->get_current_tab(), code_tab);
        QVERIFY(!sheet->step_thread);
        QVERIFY(f.shown.isEmpty());
    }

    // Companion tabs of a worksheet with no selection and of one with a long name; the query tab.
    void companion_tabs_without_selection_and_with_long_names()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        QTRY_COMPARE(sheet->state(), TabState::READY);
        f.signals->on_create_scriptpane(sheet, true);
        QCOMPARE(f.tm->get_current_tab()->tab_name(), QStringLiteral("sales sql"));
        // The worksheet's own selection, with no column selected: asked without its message.
        sheet->real_selection = true;
        QVERIFY(sheet->wsm->df()->column_count() > 0);
        f.signals->on_create_chartpane(sheet);
        auto *graph = qobject_cast<GraphTab *>(f.tm->get_current_tab());
        QVERIFY(graph);
        QVERIFY(graph->selected_col_list.isEmpty());
        QCOMPARE(graph->column_list, (QStringList{"city", "qty"}));
        // The worksheet's own table goes to the graph, with its column types in column order.
        QCOMPARE(graph->df, sheet->wsm->df());
        QCOMPARE(graph->type_list, sheet->wsm->df()->type_names());
        QCOMPARE(graph->parent_tab_name, QStringLiteral("sales"));
        QVERIFY(f.shown.isEmpty());

        ProbeSheetview *long_sheet = f.open_sheet(QStringLiteral("northern region quarterly figures 2021"));
        QCOMPARE(long_sheet->tab_name(), QStringLiteral("northern region qu..gures 2021"));
        // A code tab needs the worksheet's data: wait for the load.
        QTRY_COMPARE(long_sheet->state(), TabState::READY);
        f.signals->on_create_chartpane(long_sheet);
        QCOMPARE(f.tm->get_current_tab()->tab_name(), QStringLiteral("northern region qu..2021 graph"));
        f.signals->on_create_scriptpane(long_sheet, false);
        QCOMPARE(f.tm->get_current_tab()->tab_name(), QStringLiteral("northern region qu.. 2021 code"));
    }

    // Applying code: a changed code tab goes without a question; a worksheet or code tab that is
    // not listed leaves a debug line.
    void applying_code_with_tabs_missing()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        QTRY_COMPARE(sheet->state(), TabState::READY);
        // A page between the worksheet and the code tab: it would become current if the code
        // tab went while it was still the current page.
        ProbeTab *between = f.add_probe(QStringLiteral("between"), false);
        f.signals->on_create_scriptpane(sheet, false);
        auto *code_tab = qobject_cast<CodeTab *>(f.tm->get_current_tab());
        QVERIFY(code_tab);
        code_tab->code_text_edit->setPlainText(QStringLiteral("df = df"));
        QVERIFY(code_tab->has_changes());
        testsupport::LogCapture capture(vantrelcore::LogLevel::DEBUG_LEVEL);
        between->events.clear();
        f.signals->on_apply_code(sheet->tab_id, code_tab->tab_id, QStringLiteral("df = df"), false, QString(), false);
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(f.tm->get_current_tab(), sheet);
        QVERIFY(!between->events.contains(QStringLiteral("gained")));
        QVERIFY(qobject_cast<DeletedTab *>(f.tm->get_tab(code_tab->tab_id)));

        f.signals->on_apply_code(sheet->tab_id, 77, QStringLiteral("x = 1"), false, QString(), false);
        QCOMPARE(sheet->applied_code, (QStringList{"df = df", "x = 1"}));
        QVERIFY(capture.lines.contains(QStringLiteral("Could not find scriptpane_id: 77")));
        f.signals->on_apply_code(88, 77, QStringLiteral("y = 2"), false, QString(), false);
        QCOMPARE(sheet->applied_code.size(), 2);
        QVERIFY(capture.lines.contains(QStringLiteral("Could not find sheetview_id: 88")));

        // A listed code tab whose worksheet no tab bears stays open and current, with its code.
        f.signals->on_create_scriptpane(sheet, false);
        auto *kept = qobject_cast<CodeTab *>(f.tm->get_current_tab());
        QVERIFY(kept);
        kept->code_text_edit->setPlainText(QStringLiteral("z = 3"));
        f.signals->on_apply_code(99, kept->tab_id, QStringLiteral("z = 3"), false, QString(), false);
        QVERIFY(capture.lines.contains(QStringLiteral("Could not find sheetview_id: 99")));
        QCOMPARE(f.tm->get_tab(kept->tab_id), kept);
        QCOMPARE(f.tm->get_current_tab(), kept);
        QCOMPARE(kept->current_code(), QStringLiteral("z = 3"));
        QCOMPARE(sheet->applied_code.size(), 2);
        QVERIFY(f.shown.isEmpty());
    }

    // The tab manager hands the worksheet every value of the apply request unchanged: the
    // kind of code, the table the SQL reads and where it is to run.
    void applied_code_reaches_the_worksheet_as_sent_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("run_on_node");
        QTest::newRow("python, locally") << "df = df" << false << "" << false;
        QTest::newRow("python, on the node") << "df = df.head()" << false << "" << true;
        QTest::newRow("sql, locally") << "select * from sales" << true << "sales" << false;
        QTest::newRow("sql, on the node") << "select * from t1" << true << "t1" << true;
    }
    void applied_code_reaches_the_worksheet_as_sent()
    {
        QFETCH(QString, code);
        QFETCH(bool, is_sql);
        QFETCH(QString, table);
        QFETCH(bool, run_on_node);
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        QTRY_COMPARE(sheet->state(), TabState::READY);
        Tab *code_tab = open_code_tab(f, sheet, is_sql);
        QVERIFY(code_tab);
        f.signals->on_apply_code(sheet->tab_id, code_tab->tab_id, code, is_sql, table, run_on_node);
        QCOMPARE(sheet->applied_args.size(), 1);
        const vantrel::CustomCodeArgs &got = sheet->applied_args.first();
        QCOMPARE(got.custom_code, code);
        QCOMPARE(got.is_sql, is_sql);
        QCOMPARE(got.sql_table_name, table);
        QCOMPARE(got.run_on_node, run_on_node);
        QCOMPARE(f.tm->get_current_tab(), sheet);
        QVERIFY(f.shown.isEmpty());
    }

    void companion_tab_names()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        sheet->selected = QStringList{QStringLiteral("b")};
        f.signals->on_create_chartpane(sheet);
        f.tm->_display_tab(sheet);
        f.signals->on_create_chartpane(sheet);
        auto node = std::make_shared<vantrelcore::CloudNode>();
        f.signals->on_create_reportpane(node, QStringLiteral("sales profile"), QStringLiteral("p-1"));
        QCOMPARE(f.page_titles(), (QStringList{"sales", "sales graph", "sales graph 2", "sales profile"}));
        auto *profile = qobject_cast<ProfileTab *>(f.tm->get_current_tab());
        QVERIFY(profile);
        QCOMPARE(profile->cloud_node, node);
        QCOMPARE(profile->profile_uuid, QStringLiteral("p-1"));
        auto *graph = qobject_cast<GraphTab *>(f.tm->get_tab(f.tm->get_tab_id(1)));
        QCOMPARE(graph->selected_col_list, QStringList{"b"});
        QCOMPARE(graph->parent_tab_name, QStringLiteral("sales"));
        for (int i = 0; i < 3; ++i)
            f.signals->on_file_transfer_request(nullptr);
        QCOMPARE(f.page_titles().mid(4), (QStringList{"File Transfer", "File Transfer 2", "File Transfer 3"}));
        // Each transfer tab is made ready at once.
        for (int index = 4; index < 7; ++index) {
            auto *transfer = qobject_cast<FileTransferTab *>(f.tm->get_tab(f.tm->get_tab_id(index)));
            QVERIFY(transfer);
            QCOMPARE(transfer->state(), TabState::READY);
        }
    }
    // Each companion tab bears the id the counter was raised to for it, so that the tab manager
    // finds it under that id, as the apply flow finds a code tab.
    void companion_tabs_bear_the_raised_id_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("graph") << "graph";
        QTest::newRow("profile") << "profile";
        QTest::newRow("code") << "code";
        QTest::newRow("query") << "sql";
    }
    void companion_tabs_bear_the_raised_id()
    {
        QFETCH(QString, kind);
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        QTRY_COMPARE(sheet->state(), TabState::READY);
        const int counter = f.tm->last_tab_id;
        if (kind == QLatin1String("graph"))
            f.signals->on_create_chartpane(sheet);
        else if (kind == QLatin1String("profile"))
            f.signals->on_create_reportpane(std::make_shared<vantrelcore::CloudNode>(), QStringLiteral("sales profile"),
                                            QStringLiteral("p-1"));
        else
            f.signals->on_create_scriptpane(sheet, kind == QLatin1String("sql"));
        Tab *made = f.tm->get_current_tab();
        QVERIFY(made && made != sheet);
        QCOMPARE(made->tab_id, counter + 1);
        QCOMPARE(f.tm->last_tab_id, counter + 1);
        QCOMPARE(f.tm->get_tab(counter + 1), made);
        QCOMPARE(f.tm->tab_list.size(), 2);
    }

    // Each companion tab is built already bearing its final name: unique among the listed tabs
    // and shortened as a whole, so the tab sees the name it will be shown under while it opens.
    void companion_tabs_are_built_with_their_unique_names_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sheet_name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("graph") << "graph" << "sales" << "sales graph" << "sales graph 2";
        QTest::newRow("profile") << "profile" << "sales" << "sales profile" << "sales profile 2";
        QTest::newRow("code") << "code" << "sales" << "sales code" << "sales code 2";
        QTest::newRow("query") << "sql" << "sales" << "sales sql" << "sales sql 2";
        QTest::newRow("long graph") << "graph" << "northern region quarterly figures 2021"
                                    << "northern region qu..2021 graph" << "northern region qu..2021 graph 2";
        QTest::newRow("long profile") << "profile" << "northern region quarterly figures 2021"
                                      << "northern region qu..21 profile" << "northern region qu..21 profile 2";
    }
    void companion_tabs_are_built_with_their_unique_names()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sheet_name);
        QFETCH(QString, first);
        QFETCH(QString, second);
        PagekeeperFixture f;
        QStringList built;
        auto &factory = f.tm->tab_factory;
        factory.create_chartpane = [&built, make = factory.create_chartpane](const GraphTab::Args &a) {
            built << a.tab_name;
            return make(a);
        };
        factory.create_reportpane = [&built, make = factory.create_reportpane](const ProfileTab::Args &a) {
            built << a.tab_name;
            return make(a);
        };
        factory.create_scriptpane = [&built, make = factory.create_scriptpane](const CodeTabArgs &a) {
            built << a.tab_name;
            return make(a);
        };
        ProbeSheetview *sheet = f.open_sheet(sheet_name);
        QTRY_COMPARE(sheet->state(), TabState::READY);
        // The worksheet sends its own tab name followed by " profile".
        const QString profile_name = sheet->tab_name() + QStringLiteral(" profile");
        for (int i = 0; i < 2; ++i) {
            if (kind == QLatin1String("graph"))
                f.signals->on_create_chartpane(sheet);
            else if (kind == QLatin1String("profile"))
                f.signals->on_create_reportpane(std::make_shared<vantrelcore::CloudNode>(), profile_name,
                                                QStringLiteral("p-1"));
            else
                f.signals->on_create_scriptpane(sheet, kind == QLatin1String("sql"));
            f.tm->_display_tab(sheet);
        }
        QCOMPARE(built, (QStringList{first, second}));
        QCOMPARE(f.page_titles().first(), sheet->tab_name());
        QCOMPARE(f.page_titles().at(1), first);
    }

    // A transfer request hands its definition, unchanged, to the transfer tab it makes, with the
    // next id and the unique name; the tab is listed once.
    void a_transfer_request_hands_on_its_definition()
    {
        PagekeeperFixture f;
        f.add_probe(QStringLiteral("File Transfer"));
        QList<FileTransferTabArgs> made;
        f.tm->tab_factory.create_file_transfer_tab = [&made](const FileTransferTabArgs &a) {
            made << a;
            // Built without the definition, so that opening it starts no listing here.
            return Tab::create<FileTransferTab>(a.tab_id, a.tab_name, a.runtimecontext, nullptr, a.state);
        };
        const auto def = std::make_shared<vantrelcore::FileTransferDef>();
        def->source_path_list = {QStringLiteral("/data/a.csv")};
        const int counter = f.tm->last_tab_id;
        f.signals->on_file_transfer_request(def);
        QCOMPARE(made.size(), 1);
        QCOMPARE(made.first().file_transfer_def, def);
        QCOMPARE(made.first().tab_id, counter + 1);
        QCOMPARE(made.first().tab_name, QStringLiteral("File Transfer 2"));
        QCOMPARE(made.first().state, TabState::READY);
        Tab *transfer = f.tm->get_current_tab();
        QVERIFY(qobject_cast<FileTransferTab *>(transfer));
        QCOMPARE(transfer->tab_id, counter + 1);
        QCOMPARE(transfer->tool_tip, QString());
        QCOMPARE(f.window->tab_holder->tabToolTip(f.window->tab_holder->currentIndex()), QString());
        QCOMPARE(f.tm->tab_list.count(transfer), 1);
        QCOMPARE(f.page_titles(), (QStringList{"File Transfer", "File Transfer 2"}));
    }

    // Taking a page out, deleting a tab and closing the Explore tab all forget the Shift and Ctrl
    // keys, whose release the tab that had them will never see.
    void leaving_tabs_forget_the_held_keys_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("remove") << "remove";
        QTest::newRow("delete") << "delete";
        QTest::newRow("close worksheet") << "close worksheet";
        QTest::newRow("close explore") << "close explore";
    }
    void leaving_tabs_forget_the_held_keys()
    {
        QFETCH(QString, how);
        PagekeeperFixture f;
        ProbeTab *probe = f.add_probe(QStringLiteral("a"));
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("data"));
        f.tm->on_explore();
        f.state->shift_pressed = true;
        f.state->ctl_pressed = true;
        if (how == QLatin1String("remove"))
            f.tm->remove_tab(probe);
        else if (how == QLatin1String("delete"))
            f.tm->delete_tab(probe);
        else if (how == QLatin1String("close worksheet"))
            f.tm->close_tab({.tab = sheet});
        else
            f.tm->close_tab();
        QVERIFY(!f.state->shift_pressed);
        QVERIFY(!f.state->ctl_pressed);
    }
};

QTEST_MAIN(TestTabLifecycle)
#include "tst_tab_lifecycle.moc"
