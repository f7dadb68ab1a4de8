// Focus switching: the current tab's commands stand before the placeholders, every other tab's
// are out, and the main window hides the commands the tab names.
#include <QTabBar>
#include <QtTest>

#include "pagekeeper_fixture.h"
#include "support/log_capture.h"
#include <QScopeGuard>
#include "nodepane/cloud_tab.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/cloud/cloud_provider.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"

using namespace vantrel;

namespace {

// The texts of the actions standing between the main window's item `start` and `anchor`.
QStringList texts_between(QWidget *widget, QAction *start, QAction *anchor)
{
    const QList<QAction *> actions = widget->actions();
    QStringList texts;
    for (qsizetype i = actions.indexOf(start) + 1; i < actions.indexOf(anchor); ++i)
        texts << actions.at(i)->text();
    return texts;
}

QStringList visible_mainframe_actions(FakeMainWin *window)
{
    QStringList names;
    for (const QString &name : MAINFRAME_ACTION_NAMES) {
        if (window->actions_by_name.value(name)->isVisible())
            names << name;
    }
    return names;
}

void click_title(QTabWidget *holder, int index)
{
    QTabBar *bar = holder->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

class RefusingCloudTab : public CloudTab {
public:
    using CloudTab::CloudTab;
    bool open(const std::optional<QVariantMap> & = std::nullopt) override { return false; }
    void delete_() override
    {
        ++deletions;
        CloudTab::delete_();
    }
    // How many refused tabs ran their own clean-up.
    static inline int deletions = 0;
};

class ThrowingTab : public ProbeTab {
public:
    using ProbeTab::ProbeTab;
    void gained_focus() override { throw std::runtime_error("focus broke"); }
};

// Writes every focus call into a log shared by the tabs of a test, with the tab's focus flag
// as it stands at the call and whether the status bar still shows a message.
class OrderTab : public ProbeTab {
public:
    using ProbeTab::ProbeTab;
    QStringList *calls = nullptr;
    std::function<QString()> status_message;

    void remove_actions() override
    {
        record(QStringLiteral("remove"));
        ProbeTab::remove_actions();
    }
    void insert_actions() override
    {
        record(QStringLiteral("insert"));
        ProbeTab::insert_actions();
    }
    void reset_toolbar_actions() override
    {
        record(QStringLiteral("reset"));
        ProbeTab::reset_toolbar_actions();
    }
    void lost_focus() override
    {
        record(QStringLiteral("lost"));
        ProbeTab::lost_focus();
    }
    void gained_focus() override
    {
        record(QStringLiteral("gained"));
        ProbeTab::gained_focus();
    }

private:
    void record(const QString &call)
    {
        if (!calls)
            return;
        const std::optional<bool> focus = has_focus();
        const QString flag = !focus ? QStringLiteral("unset") : *focus ? QStringLiteral("focus") : QStringLiteral("no focus");
        const QString status = status_message && !status_message().isEmpty() ? QStringLiteral(", message shown") : QString();
        *calls << QStringLiteral("%1 %2 (%3%4)").arg(tab_name(), call, flag, status);
    }
};

}  // namespace

class TestTabFocus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void actions_follow_the_current_tab()
    {
        PagekeeperFixture f;
        ProbeTab *a = f.add_probe(QStringLiteral("a"));
        ProbeTab *b = f.add_probe(QStringLiteral("b"));
        QAction *menu_anchor = f.window->menu_placeholder_for_tabs->menuAction();

        QCOMPARE(texts_between(f.window->toolbar, f.window->actions_by_name.value("save"), f.window->action_placeholder_for_tabs),
                 (QStringList{"Back", "Probe 3"}));
        QCOMPARE(texts_between(f.window->menubar, f.window->file_menu->menuAction(), menu_anchor), QStringList{"Probe 3"});
        QCOMPARE(b->has_focus(), std::optional<bool>(true));
        QCOMPARE(a->has_focus(), std::optional<bool>(false));

        click_title(f.window->tab_holder, 0);
        QCOMPARE(f.tm->get_current_tab(), a);
        QCOMPARE(texts_between(f.window->toolbar, f.window->actions_by_name.value("save"), f.window->action_placeholder_for_tabs),
                 (QStringList{"Back", "Probe 2"}));
        QCOMPARE(texts_between(f.window->menubar, f.window->file_menu->menuAction(), menu_anchor), QStringList{"Probe 2"});
        QCOMPARE(f.tm->active_tab_id, a->tab_id);
        QCOMPARE(f.tm->previous_tab_id, b->tab_id);
        QCOMPARE(b->events.last(), QStringLiteral("lost"));
        QCOMPARE(a->events.last(), QStringLiteral("gained"));
        // The back button stays hidden at the top level of the tab's commands.
        QVERIFY(!a->back_toolbar_action->isVisible());
    }

    // One switch in its steps' order: the status message goes first; every tab loses its
    // commands, the one that was current losing the focus (flag first, then its handler); then
    // the new current tab takes the focus, puts its commands in, comes back at its top level,
    // hears it has the focus, and only then does the window hide what the tab names.
    void a_switch_runs_its_steps_in_order()
    {
        PagekeeperFixture f;
        QStringList calls;
        const auto add = [&f, &calls](const QString &name) {
            auto tab = Tab::create<OrderTab>(++f.tm->last_tab_id, name, f.state.get());
            tab->calls = &calls;
            tab->status_message = [&f] { return f.window->statusbar->currentMessage(); };
            tab->hide_list = QStringList{name + QStringLiteral("_hidden")};
            OrderTab *raw = tab.release();
            f.tm->add_tab(raw);
            return raw;
        };
        const QList<OrderTab *> tabs{add(QStringLiteral("a")), add(QStringLiteral("b"))};
        // The tabs outlive this test's log: they stop writing before the fixture takes them down.
        const auto detach = qScopeGuard([&tabs] {
            for (OrderTab *tab : tabs) {
                tab->calls = nullptr;
                tab->status_message = nullptr;
            }
        });
        QObject context;
        f.signals->connect_to_on_mainframe_toggle_actions(
            &context, [&calls](const QStringList &names) { calls << QStringLiteral("toggle ") + names.join(','); });
        f.window->statusbar->showMessage(QStringLiteral("working"), 60000);
        calls.clear();

        click_title(f.window->tab_holder, 0);
        QCOMPARE(calls, (QStringList{QStringLiteral("a remove (no focus)"), QStringLiteral("b remove (focus)"),
                                     QStringLiteral("b lost (no focus)"), QStringLiteral("a insert (focus)"),
                                     QStringLiteral("a reset (focus)"), QStringLiteral("a gained (focus)"),
                                     QStringLiteral("toggle a_hidden")}));
    }

    // Every listed entry that bears the id of the page left, or of the page shown, takes part in
    // the switch: neither walk stops at its first match.
    void every_entry_bearing_the_id_switches()
    {
        PagekeeperFixture f;
        ProbeTab *a = f.add_probe(QStringLiteral("a"));
        ProbeTab *b = f.add_probe(QStringLiteral("b"), false);
        // A second entry bearing a's id, listed after b, with no page of its own.
        ProbeTab *twin = Tab::create<ProbeTab>(a->tab_id, QStringLiteral("twin"), f.state.get()).release();
        twin->hide_list = QStringList{QStringLiteral("help")};
        f.tm->tab_list.append(twin);
        QCOMPARE(f.tm->get_current_tab(), a);
        a->events.clear();
        twin->events.clear();

        click_title(f.window->tab_holder, 1);
        QCOMPARE(f.tm->get_current_tab(), b);
        QCOMPARE(a->events, QStringList{"lost"});
        QCOMPARE(twin->events, QStringList{"lost"});
        QCOMPARE(twin->has_focus(), std::optional<bool>(false));

        const qsizetype toggles = f.toggled.size();
        click_title(f.window->tab_holder, 0);
        QCOMPARE(a->events, (QStringList{"lost", "gained"}));
        QCOMPARE(twin->events, (QStringList{"lost", "gained"}));
        QCOMPARE(twin->has_focus(), std::optional<bool>(true));
        // One toggle for each entry, in list order: the twin's list decides last.
        QCOMPARE(f.toggled.mid(toggles), (QList<QStringList>{a->hide_list, twin->hide_list}));
    }

    // A tab deleted without ever having had the focus takes the commands it put on the main
    // window at its construction with it, although no change of page follows.
    void a_deleted_background_tab_takes_its_commands_along()
    {
        PagekeeperFixture f;
        ProbeTab *a = f.add_probe(QStringLiteral("a"));
        ProbeTab *b = f.add_probe(QStringLiteral("b"), false);
        QAction *save = f.window->actions_by_name.value("save");
        QAction *menu_anchor = f.window->menu_placeholder_for_tabs->menuAction();
        const QString b_text = QStringLiteral("Probe ") + QString::number(b->tab_id);
        QVERIFY(texts_between(f.window->toolbar, save, f.window->action_placeholder_for_tabs).contains(b_text));
        QVERIFY(texts_between(f.window->menubar, f.window->file_menu->menuAction(), menu_anchor).contains(b_text));

        f.tm->close_tab({.tab = b});
        QCOMPARE(f.tm->get_current_tab(), a);
        QVERIFY(!texts_between(f.window->toolbar, save, f.window->action_placeholder_for_tabs).contains(b_text));
        QCOMPARE(texts_between(f.window->menubar, f.window->file_menu->menuAction(), menu_anchor),
                 QStringList{QStringLiteral("Probe ") + QString::number(a->tab_id)});
    }

    // A tab left while its toolbar showed a sub-level comes back at its top level.
    void a_tab_comes_back_at_its_top_level()
    {
        PagekeeperFixture f;
        ProbeTab *a = f.add_probe(QStringLiteral("a"));
        f.add_probe(QStringLiteral("b"), false);
        QAction *probe = a->_find_action(QStringLiteral("probe"))->toolbar_action;
        QVERIFY(probe);
        a->show_toolbar_sub_menu(QStringLiteral("probe"));
        QVERIFY(a->back_toolbar_action->isVisible());
        QVERIFY(!probe->isVisible());

        click_title(f.window->tab_holder, 1);
        click_title(f.window->tab_holder, 0);
        QCOMPARE(f.tm->get_current_tab(), a);
        QVERIFY(!a->back_toolbar_action->isVisible());
        QVERIFY(probe->isVisible());
    }

    void mainframe_actions_named_by_the_tab_are_hidden()
    {
        PagekeeperFixture f;
        ProbeTab *a = f.add_probe(QStringLiteral("a"));
        QCOMPARE(visible_mainframe_actions(f.window.get()),
                 (QStringList{"paste", "save_as", "rename", "export_data", "apply_steps", "settings", "help", "about"}));
        ProbeTab *b = f.add_probe(QStringLiteral("b"), false);
        b->hide_list = QStringList{QStringLiteral("help"), QStringLiteral("settings")};
        click_title(f.window->tab_holder, 1);
        QCOMPARE(visible_mainframe_actions(f.window.get()),
                 (QStringList{"copy", "paste", "save", "save_as", "rename", "export_data", "apply_steps", "about"}));
        QCOMPARE(f.toggled.last(), b->hide_list);
        click_title(f.window->tab_holder, 0);
        QCOMPARE(f.toggled.last(), a->hide_list);
    }

    void last_page_leaving_takes_the_focus_away()
    {
        PagekeeperFixture f;
        ProbeTab *a = f.add_probe(QStringLiteral("a"));
        const int toggles = f.toggled.size();
        f.tm->remove_tab(a);
        QCOMPARE(f.tm->active_tab_id, -1);
        QCOMPARE(f.tm->previous_tab_id, a->tab_id);
        QCOMPARE(a->has_focus(), std::optional<bool>(false));
        QCOMPARE(a->events.last(), QStringLiteral("lost"));
        QCOMPARE(f.toggled.size(), toggles);
        QVERIFY(texts_between(f.window->toolbar, f.window->actions_by_name.value("save"), f.window->action_placeholder_for_tabs).isEmpty());
        QVERIFY(a->is_hidden_tab);
        // The removed tab is still listed and comes back with its commands.
        f.tm->add_tab(a);
        QCOMPARE(f.tm->tab_list.size(), 1);
        QCOMPARE(texts_between(f.window->toolbar, f.window->actions_by_name.value("save"), f.window->action_placeholder_for_tabs),
                 (QStringList{"Back", "Probe 2"}));
    }

    // A page taken out before the current one moves its index: the same tab stays current but
    // goes through the switch again (lost, then gained, the main-window actions toggled again),
    // and the status bar's message is cleared.
    void a_moved_current_page_is_switched_again()
    {
        PagekeeperFixture f;
        ProbeTab *a = f.add_probe(QStringLiteral("a"));
        ProbeTab *b = f.add_probe(QStringLiteral("b"));
        QCOMPARE(f.tm->get_current_tab(), b);
        b->events.clear();
        const int toggles = f.toggled.size();
        f.window->statusbar->showMessage(QStringLiteral("working"), 60000);
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("working"));
        f.tm->remove_tab(a);
        QCOMPARE(f.tm->get_current_tab(), b);
        QCOMPARE(b->events, (QStringList{"lost", "gained"}));
        QCOMPARE(f.toggled.size(), toggles + 1);
        QCOMPARE(f.tm->previous_tab_id, b->tab_id);
        QCOMPARE(f.tm->active_tab_id, b->tab_id);
        QVERIFY(f.window->statusbar->currentMessage().isEmpty());
    }

    // The first switch of a run takes the focus from no tab. A listed tab without a page never
    // gains the focus, yet loses any commands it put in at every switch. Switching leaves the
    // Shift and Ctrl flags alone.
    void pageless_tabs_and_key_flags_at_a_switch()
    {
        PagekeeperFixture f;
        ProbeTab *a = f.add_probe(QStringLiteral("a"));
        QCOMPARE(f.tm->previous_tab_id, -1);
        QCOMPARE(a->events, QStringList{"gained"});
        f.add_probe(QStringLiteral("b"));
        f.tm->remove_tab(a);
        a->events.clear();
        a->insert_actions();
        QAction *save = f.window->actions_by_name.value("save");
        QVERIFY(texts_between(f.window->toolbar, save, f.window->action_placeholder_for_tabs).contains("Probe 2"));
        f.add_probe(QStringLiteral("c"));
        f.state->shift_pressed = true;
        f.state->ctl_pressed = true;
        click_title(f.window->tab_holder, 0);
        QCOMPARE(texts_between(f.window->toolbar, save, f.window->action_placeholder_for_tabs),
                 (QStringList{"Back", "Probe 3"}));
        QVERIFY(a->events.isEmpty());
        QCOMPARE(a->has_focus(), std::optional<bool>(false));
        QVERIFY(f.state->shift_pressed);
        QVERIFY(f.state->ctl_pressed);
    }

    // A tab closed while current is still listed when its page leaves, so it loses the focus.
    void a_tab_closed_while_current_loses_the_focus()
    {
        PagekeeperFixture f;
        f.add_probe(QStringLiteral("a"));
        ProbeTab *b = f.add_probe(QStringLiteral("b"));
        const QPointer<ProbeTab> alive(b);
        b->events.clear();
        f.tm->close_tab();
        QVERIFY(alive);
        QCOMPARE(b->events, QStringList{"lost"});
        QCOMPARE(f.tm->previous_tab_id, b->tab_id);
        QCOMPARE(b->has_focus(), std::optional<bool>(false));
    }

    void node_selector_shows_only_with_an_explore_tab()
    {
        PagekeeperFixture f;
        f.tm->on_explore();
        QVERIFY(f.tm->single_cloud_node_select);
        QVERIFY(f.tm->single_cloud_node_select_action->isVisible());
        QCOMPARE(f.tm->single_cloud_node_select->cloud_node_combobox->itemText(1), QStringLiteral("Launch New"));
        f.add_probe(QStringLiteral("a"));
        QVERIFY(!f.tm->single_cloud_node_select_action->isVisible());
        click_title(f.window->tab_holder, 0);
        QVERIFY(f.tm->single_cloud_node_select_action->isVisible());
        // The selector stays at the end of the toolbar: tab commands go in before it.
        QCOMPARE(f.window->toolbar->actions().last(), f.tm->single_cloud_node_select_action.data());
        // The Cloud command puts the cloud page after the Explore tab; while it is current the
        // selector is hidden. A second Cloud command only makes it current again.
        f.tm->on_cloud();
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "Cloud Nodes", "a"}));
        QCOMPARE(f.tm->get_current_tab(), f.tm->single_nodepane);
        QVERIFY(!f.tm->single_cloud_node_select_action->isVisible());
        click_title(f.window->tab_holder, 0);
        f.tm->on_cloud();
        QCOMPARE(f.window->tab_holder->count(), 3);
        QCOMPARE(f.tm->get_current_tab(), f.tm->single_nodepane);
        // With no page left the selector is hidden.
        click_title(f.window->tab_holder, 0);
        QVERIFY(f.tm->single_cloud_node_select_action->isVisible());
        while (f.window->tab_holder->count() > 0)
            f.tm->close_tab({.tab_holder_index = 0});
        QVERIFY(!f.tm->single_cloud_node_select_action->isVisible());
    }

    // The Explore tab as the one page: when its page leaves, no page is current, yet the switch
    // still looks at the selector and hides it with the Explore tab gone.
    void the_selector_hides_when_the_last_explore_page_leaves()
    {
        PagekeeperFixture f;
        f.tm->on_explore();
        QCOMPARE(f.window->tab_holder->count(), 1);
        QVERIFY(f.tm->single_cloud_node_select_action->isVisible());
        f.tm->close_tab({.tab_holder_index = 0});
        QCOMPARE(f.window->tab_holder->count(), 0);
        QCOMPARE(f.tm->active_tab_id, -1);
        QVERIFY(!f.tm->single_cloud_node_select_action->isVisible());
        // The same selector comes back with the Explore tab.
        f.tm->on_explore();
        QVERIFY(f.tm->single_cloud_node_select_action->isVisible());
    }

    // The Cloud tab, when it is the first page ever made current, already brings the selector:
    // filled and at the end of the toolbar, hidden while the Cloud tab is current, and reached by
    // node-list changes from then on. An Explore tab shown later uses that same selector.
    void the_first_current_cloud_tab_builds_a_hidden_selector()
    {
        PagekeeperFixture f;
        QVERIFY(!f.tm->single_cloud_node_select);
        f.tm->on_cloud();
        QCOMPARE(f.tm->get_current_tab(), f.tm->single_nodepane);
        const QPointer<CloudNodeSelect> selector = f.tm->single_cloud_node_select;
        QVERIFY(selector);
        QVERIFY(f.tm->single_cloud_node_select_action);
        QCOMPARE(f.window->toolbar->actions().last(), f.tm->single_cloud_node_select_action.data());
        QVERIFY(!f.tm->single_cloud_node_select_action->isVisible());
        QComboBox *combo = selector->cloud_node_combobox;
        QCOMPARE(combo->itemText(1), QStringLiteral("Launch New"));
        vantrelcore::CoreDef::DEBUG = true;
        auto restore = qScopeGuard([] { vantrelcore::CoreDef::DEBUG = false; });
        f.state->signals->on_cloud_nodes_changed();
        QCOMPARE(combo->itemText(2), vantrelcore::LocalTestCloudNode::NAME);

        f.tm->on_explore();
        QCOMPARE(f.tm->single_cloud_node_select.data(), selector.data());
        QVERIFY(f.tm->single_cloud_node_select_action->isVisible());
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "Cloud Nodes"}));
    }

    // Where the Cloud page goes when the Explore tab is out; the selector shows for the temporary
    // Explore tab too, and a node-list change refreshes it while it is hidden.
    void cloud_page_place_and_a_hidden_selector()
    {
        PagekeeperFixture f;
        f.tm->on_explore();
        f.add_probe(QStringLiteral("a"));
        f.tm->close_tab({.tab = f.tm->single_explore_tab});
        f.tm->on_cloud();
        QCOMPARE(f.page_titles(), (QStringList{"Cloud Nodes", "a"}));
        QCOMPARE(f.window->tab_holder->tabIcon(0).cacheKey(), icons_glbl.cloud_icon.cacheKey());
        QVERIFY(!icons_glbl.cloud_icon.isNull());

        auto task = ExploreTask::make({.mode = ExploreMode::SELECT_PATH,
                                       .default_conn_type = vantrelcore::VTLConn::LOCAL_FILE,
                                       .tab_name = QStringLiteral("Pick"),
                                       .temporary_task = true});
        f.signals->on_start_explore_task(task);
        QCOMPARE(f.tm->get_current_tab(), f.tm->single_explore_temp_tab);
        QVERIFY(f.tm->single_cloud_node_select_action->isVisible());

        click_title(f.window->tab_holder, 1);
        QVERIFY(!f.tm->single_cloud_node_select_action->isVisible());
        vantrelcore::CoreDef::DEBUG = true;
        auto restore = qScopeGuard([] { vantrelcore::CoreDef::DEBUG = false; });
        QComboBox *combo = f.tm->single_cloud_node_select->cloud_node_combobox;
        QCOMPARE(combo->count(), 2);
        f.state->signals->on_cloud_nodes_changed();
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(2), vantrelcore::LocalTestCloudNode::NAME);
    }

    // "Launch New" in the toolbar's selector after the user closed the Cloud tab: the same tab
    // comes back after the Explore tab, is current, and its launch command runs (with no cloud
    // set up it asks for one first).
    void launch_new_brings_a_closed_cloud_tab_back()
    {
        PagekeeperFixture f;
        f.tm->on_explore();
        f.tm->on_cloud();
        const QPointer<CloudTab> cloud = f.tm->single_nodepane;
        QVERIFY(cloud);
        f.tm->close_tab({.tab = cloud.data()});
        QCOMPARE(f.page_titles(), QStringList{"Explore"});
        QVERIFY(cloud->is_hidden_tab);
        QVERIFY(f.tm->single_cloud_node_select_action->isVisible());
        QComboBox *combo = f.tm->single_cloud_node_select->cloud_node_combobox;
        f.answer = QMessageBox::No;
        combo->setCurrentIndex(combo->findText(QStringLiteral("Launch New")));
        QCOMPARE(f.tm->single_nodepane, cloud.data());
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "Cloud Nodes"}));
        QCOMPARE(f.tm->get_current_tab(), cloud.data());
        QVERIFY(!cloud->is_hidden_tab);
        QCOMPARE(f.tm->tab_list.count(cloud.data()), 1);
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Cloud required"));
        QVERIFY(!f.tm->single_cloud_node_select_action->isVisible());
    }

    // A Cloud tab that cannot open is dropped without a word and tried again on the next request;
    // a tab of another kind has no singleton place.
    void cloud_tab_that_cannot_open_and_unknown_singletons()
    {
        PagekeeperFixture f;
        bool refuse = true;
        f.tm->tab_factory.create_nodepane = [&refuse](const CloudTabArgs &a) -> std::unique_ptr<CloudTab> {
            if (refuse)
                return Tab::create<RefusingCloudTab>(a.tab_id, a.tab_name, a.runtimecontext, a.state);
            return Tab::create<CloudTab>(a.tab_id, a.tab_name, a.runtimecontext, a.state);
        };
        RefusingCloudTab::deletions = 0;
        const int counter = f.tm->last_tab_id;
        const QStringList commands_before = f.shown_commands();
        f.tm->on_cloud();
        QVERIFY(!f.tm->single_nodepane);
        // The refused tab's buttons and menu-bar entries are not left behind.
        QCOMPARE(f.shown_commands(), commands_before);
        QVERIFY(f.tm->tab_list.isEmpty());
        QCOMPARE(f.window->tab_holder->count(), 0);
        QVERIFY(f.shown.isEmpty());
        // The refused tab ran its own clean-up; the attempt used up an id all the same.
        QCOMPARE(RefusingCloudTab::deletions, 1);
        QCOMPARE(f.tm->last_tab_id, counter + 1);
        refuse = false;
        f.tm->on_cloud();
        QVERIFY(f.tm->single_nodepane);
        QCOMPARE(f.page_titles(), QStringList{"Cloud Nodes"});
        QCOMPARE(f.tm->get_current_tab(), f.tm->single_nodepane);
        QCOMPARE(f.tm->single_nodepane->tab_id, AppDef::TAB_ID_CLOUD);
        QCOMPARE(f.tm->single_nodepane->state(), TabState::READY);

        auto other = Tab::create<ProbeTab>(++f.tm->last_tab_id, QStringLiteral("other"), f.state.get());
        other->is_hidden_tab = true;
        try {
            f.tm->_display_singleton_tab(other.get());
            QFAIL("the tab was shown");
        } catch (const SystemError &error) {
            QCOMPARE(QString::fromStdString(error.what()), QStringLiteral("Unknown singleton tab type"));
        }
        // Marked as shown before the kind was found unknown; nothing was inserted.
        QVERIFY(!other->is_hidden_tab);
        QCOMPARE(f.window->tab_holder->count(), 1);
    }

    // "Launch New" in the selector brings the closed Cloud tab back, current, and runs its
    // launch command, which here (no cloud set up) asks first.
    void launch_new_brings_back_the_cloud_tab()
    {
        PagekeeperFixture f;
        f.answer = QMessageBox::No;
        f.tm->on_explore();
        Tab *cloud = f.tm->single_nodepane;
        QVERIFY(cloud && cloud->is_hidden_tab);
        // Shown and closed by the user first.
        f.tm->on_cloud();
        f.tm->close_tab({.tab = cloud});
        QVERIFY(cloud->is_hidden_tab);
        f.tm->_display_tab(f.tm->single_explore_tab);
        QCOMPARE(f.page_titles(), QStringList{"Explore"});
        QVERIFY(f.shown.isEmpty());
        f.tm->single_cloud_node_select->cloud_node_combobox->setCurrentIndex(1);
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "Cloud Nodes"}));
        QCOMPARE(f.tm->get_current_tab(), cloud);
        QCOMPARE(f.tm->single_nodepane, cloud);
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Cloud required"));
    }

    // "Launch New" in the selector, with the Cloud tab closed, runs the tab's whole launch
    // command: each of its checks stops it with the same box as the tab's own button would show,
    // and with every check passed the launch dialog opens on the selected region's node versions.
    void launch_new_in_the_selector_runs_the_launch_checks_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("region_chosen");
        QTest::addColumn<bool>("templates");
        QTest::addColumn<QString>("box");  // title of the one box shown; empty: none
        QTest::addColumn<int>("dialogs");
        QTest::newRow("no cloud") << false << true << true << "Cloud required" << 0;
        QTest::newRow("no region") << true << false << true << "No Cloud region selected" << 0;
        QTest::newRow("no node versions") << true << true << false << "Error" << 0;
        QTest::newRow("all set: the launch dialog") << true << true << true << QString() << 1;
    }
    void launch_new_in_the_selector_runs_the_launch_checks()
    {
        QFETCH(bool, configured);
        QFETCH(bool, region_chosen);
        QFETCH(bool, templates);
        QFETCH(QString, box);
        QFETCH(int, dialogs);
        std::optional<ScriptedCloudConfig> cloud_config;
        if (configured) {
            cloud_config.emplace();
            if (templates)
                cloud_config->cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false}});
            else
                cloud_config->cloud->fail(QStringLiteral("list_instance_templates"), QStringLiteral("no answer"));
        }
        int dialogs_shown = 0;
        QStringList offered;
        QString dialog_region;
        CloudTab::set_launch_dialog_runner([&](CloudTab &, const vantrelcore::CloudRegionDefPtr &region,
                                               const QList<vantrelcore::InstanceTemplate> &t) {
            ++dialogs_shown;
            dialog_region = region ? region->name : QString();
            for (const auto &version : t)
                offered << version.template_id;
            return std::optional<LaunchChoice>();
        });
        const auto restore = qScopeGuard([] { CloudTab::set_launch_dialog_runner({}); });
        PagekeeperFixture f;
        f.answer = QMessageBox::No;
        f.tm->on_explore();
        CloudTab *cloud = f.tm->single_nodepane;
        QVERIFY(cloud);
        if (configured) {
            // The start-up fetch of the region's node versions has ended, one way or the other.
            QTRY_VERIFY(cloud->instance_templates_holder.get(cloud->selected_cloud_region_def())
                        || !cloud->_templates_failure.isEmpty());
            QTRY_VERIFY(!cloud->refresh_nodes_thread);
        }
        if (!region_chosen)
            cloud->cloud_region_combo->setCurrentIndex(0);
        f.tm->on_cloud();
        f.tm->close_tab({.tab = cloud});
        f.tm->_display_tab(f.tm->single_explore_tab);
        f.shown.clear();
        QComboBox *combo = f.tm->single_cloud_node_select->cloud_node_combobox;
        combo->setCurrentIndex(combo->findText(QStringLiteral("Launch New")));
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "Cloud Nodes"}));
        QCOMPARE(f.tm->get_current_tab(), cloud);
        QStringList titles;
        for (const ShownBox &shown : std::as_const(f.shown))
            titles << shown.title;
        QCOMPARE(titles, box.isEmpty() ? QStringList() : QStringList{box});
        if (box == QLatin1String("Error"))
            QVERIFY(f.shown.first().text.contains(QStringLiteral("Are you connected to the internet?")));
        QCOMPARE(dialogs_shown, dialogs);
        if (dialogs) {
            QCOMPARE(offered, QStringList{QStringLiteral("ami-1")});
            QCOMPARE(dialog_region, cloud_config->region->name);
        }
    }

    // The Cloud Nodes tab is built and opened at start-up with its page out of sight: its region
    // box is filled with the user's region and the first listing runs before the user looks.
    void the_cloud_tab_opens_out_of_sight()
    {
        const ScriptedCloudConfig configured;
        const auto &region = configured.region;
        const auto &cloud = configured.cloud;
        PagekeeperFixture f;
        f.tm->on_explore();
        CloudTab *cloud_tab = f.tm->single_nodepane;
        QVERIFY(cloud_tab && cloud_tab->is_hidden_tab);
        QVERIFY(!cloud_tab->tab_widget->isVisible());
        QCOMPARE(f.page_titles(), QStringList{"Explore"});
        QVERIFY(cloud_tab->selected_cloud_region_def());
        QCOMPARE(cloud_tab->selected_cloud_region_def()->name, region->name);
        QTRY_VERIFY(cloud->call_names().contains(QStringLiteral("list_nodes")));
        QTRY_VERIFY(!cloud_tab->refresh_nodes_thread);
        QCOMPARE(f.page_titles(), QStringList{"Explore"});
        // Shown by the Cloud command and current: the window hides the tab's list, paste stays.
        f.tm->on_cloud();
        QCOMPARE(f.tm->get_current_tab(), cloud_tab);
        QVERIFY(!f.toggled.isEmpty());
        QCOMPARE(f.toggled.last(), CloudTab::mainframe_actions_to_hide());
        QVERIFY(f.toggled.last().contains(QStringLiteral("save_toolbar")));
        QVERIFY(!f.toggled.last().contains(QStringLiteral("paste")));
    }

    void the_debug_flag_lists_the_local_test_node_once()
    {
        PagekeeperFixture f;
        vantrelcore::CoreDef::DEBUG = true;
        auto restore = qScopeGuard([] { vantrelcore::CoreDef::DEBUG = false; });
        f.tm->on_explore();
        f.state->signals->on_cloud_nodes_changed();
        f.state->signals->on_cloud_nodes_changed();
        QComboBox *combo = f.tm->single_cloud_node_select->cloud_node_combobox;
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(2), vantrelcore::LocalTestCloudNode::NAME);
        QCOMPARE(f.state->cloud_manager->node_list.size(), 1);
        // The ready node is shown and handed on at once.
        QCOMPARE(combo->currentIndex(), 2);
        QVERIFY(f.state->current_ready_node);
        QVERIFY(vantrelcore::LocalTestCloudNode::is_local(*f.state->current_ready_node));
        int changes = 0;
        f.state->signals->connect_to_on_selected_cloud_node_changed(f.tm.get(), [&changes] { ++changes; });
        // "Please select" keeps the current node; the next refresh shows it again, unannounced.
        combo->setCurrentIndex(0);
        QVERIFY(f.state->current_ready_node);
        f.state->signals->on_cloud_nodes_changed();
        QCOMPARE(combo->currentIndex(), 2);
        QCOMPARE(changes, 0);
        // A node made current anew is announced once.
        f.state->current_ready_node.reset();
        f.state->signals->on_cloud_nodes_changed();
        QCOMPARE(combo->currentIndex(), 2);
        QCOMPARE(changes, 1);
    }

    // A selector that cannot be built fails the page change like any other step of the switch.
    void a_failing_selector_is_reported_as_a_failed_switch()
    {
        PagekeeperFixture f;
        f.tm->tab_factory.create_cloud_node_select = [](QWidget *, std::shared_ptr<vantrelcore::CloudManager>,
                                                        runtimecontext::AppState *) -> CloudNodeSelect * {
            throw std::runtime_error("selector broke");
        };
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        ProbeTab *a = f.add_probe(QStringLiteral("a"));
        log.stop();
        QCOMPARE(log.lines.size(), 1);
        QVERIFY(log.lines.first().startsWith(QStringLiteral("Could not handle tab change\n")));
        QVERIFY(log.lines.first().contains(QStringLiteral("selector broke")));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
        QCOMPARE(f.shown.first().text, QStringLiteral("A system error occurred:\n\nCould not handle tab change"));
        QVERIFY(f.shown.first().details.contains(QStringLiteral("selector broke")));
        // The switch itself was done before the selector step; no selector was kept.
        QCOMPARE(a->has_focus(), std::optional(true));
        QVERIFY(!f.tm->single_cloud_node_select);
    }

    // A code tab taking the focus: the main window hides the eight commands the tab stands in
    // for, paste and the toolbar's save among them (the framework's own list lacks those two).
    void a_code_tab_hides_its_main_window_commands_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::newRow("code") << false;
        QTest::newRow("sql") << true;
    }
    void a_code_tab_hides_its_main_window_commands()
    {
        QFETCH(bool, is_sql);
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        QTRY_COMPARE(sheet->state(), TabState::READY);
        const qsizetype toggles = f.toggled.size();
        f.tm->create_scriptpane(sheet, is_sql);
        QVERIFY(qobject_cast<vantrel::CodeTab *>(f.tm->get_current_tab()));
        QVERIFY(f.toggled.size() > toggles);
        QCOMPARE(f.toggled.last(), (QStringList{"copy", "paste", "save", "save_as", "save_toolbar", "rename", "export_data",
                                                "apply_steps"}));
    }

    // A code tab's menu and its Test, Apply and Cancel buttons stand in the main window, before
    // the placeholders, only while the code tab is current: they leave when its worksheet is
    // chosen and come back with the code tab.
    void a_code_tabs_commands_follow_its_focus_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("kind");
        QTest::newRow("code") << false << "Custom Code" << "Code";
        QTest::newRow("sql") << true << "SQL" << "SQL";
    }
    void a_code_tabs_commands_follow_its_focus()
    {
        QFETCH(bool, is_sql);
        QFETCH(QString, menu);
        QFETCH(QString, kind);
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        QTRY_COMPARE(sheet->state(), TabState::READY);
        QAction *save = f.window->actions_by_name.value(QStringLiteral("save"));
        QAction *menu_anchor = f.window->menu_placeholder_for_tabs->menuAction();
        const QStringList sheet_buttons = texts_between(f.window->toolbar, save, f.window->action_placeholder_for_tabs);
        const QStringList sheet_menus = texts_between(f.window->menubar, f.window->file_menu->menuAction(), menu_anchor);
        QVERIFY(!sheet_menus.contains(menu));

        f.tm->create_scriptpane(sheet, is_sql);
        auto *code_tab = qobject_cast<vantrel::CodeTab *>(f.tm->get_current_tab());
        QVERIFY(code_tab);
        const QStringList code_buttons{QStringLiteral("Test ") + kind, QStringLiteral("Apply ") + kind,
                                       QStringLiteral("Cancel")};
        const auto code_tab_shown = [&] {
            const QStringList buttons = texts_between(f.window->toolbar, save, f.window->action_placeholder_for_tabs);
            QCOMPARE(buttons.mid(buttons.size() - 3), code_buttons);
            QCOMPARE(texts_between(f.window->menubar, f.window->file_menu->menuAction(), menu_anchor), QStringList{menu});
            for (const char *name : {"test", "apply", "cancel"})
                QVERIFY2(f.window->toolbar->actions().contains(code_tab->_find_action(QString::fromLatin1(name))->toolbar_action.data()),
                         qPrintable(name));
        };
        code_tab_shown();
        if (QTest::currentTestFailed())
            return;

        click_title(f.window->tab_holder, f.window->tab_holder->indexOf(sheet->tab_widget));
        QCOMPARE(f.tm->get_current_tab(), sheet);
        QCOMPARE(texts_between(f.window->toolbar, save, f.window->action_placeholder_for_tabs), sheet_buttons);
        QCOMPARE(texts_between(f.window->menubar, f.window->file_menu->menuAction(), menu_anchor), sheet_menus);
        for (const char *name : {"test", "apply", "cancel"})
            QVERIFY2(!f.window->toolbar->actions().contains(code_tab->_find_action(QString::fromLatin1(name))->toolbar_action.data()),
                     qPrintable(name));

        click_title(f.window->tab_holder, f.window->tab_holder->indexOf(code_tab->tab_widget));
        QCOMPARE(f.tm->get_current_tab(), code_tab);
        code_tab_shown();
    }

    void a_failing_switch_is_reported_once()
    {
        PagekeeperFixture f;
        ++f.tm->last_tab_id;
        auto tab = Tab::create<ThrowingTab>(f.tm->last_tab_id, QStringLiteral("bad"), f.state.get());
        const int toggles = f.toggled.size();
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        f.tm->add_tab(tab.release());
        log.stop();
        // One error entry: the message, then the failure's trace.
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.first().startsWith(QStringLiteral("Could not handle tab change\nTraceback:\n")),
                 qPrintable(log.lines.first()));
        QVERIFY(log.lines.first().contains(QStringLiteral("focus broke")));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
        QCOMPARE(f.shown.first().text, QStringLiteral("A system error occurred:\n\nCould not handle tab change"));
        // The steps after the failing one are not done: the main window's commands stay as they were.
        QCOMPARE(f.toggled.size(), toggles);
        QVERIFY(f.shown.first().details.contains(QStringLiteral("focus broke")));
        QCOMPARE(f.tm->active_tab_id, f.tm->last_tab_id);

        // The failure went no further: the page stays, and the next page change runs the switch
        // afresh. A healthy tab takes the focus without a box; coming back to the failing tab
        // shows one box more.
        const int bad_id = f.tm->active_tab_id;
        QCOMPARE(f.page_titles(), QStringList{QStringLiteral("bad")});
        ProbeTab *healthy = f.add_probe(QStringLiteral("ok"));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(healthy->has_focus(), std::optional<bool>(true));
        QCOMPARE(f.toggled.size(), toggles + 1);
        click_title(f.window->tab_holder, 0);
        QCOMPARE(f.tm->active_tab_id, bad_id);
        QCOMPARE(f.shown.size(), 2);
        QCOMPARE(f.shown.last().text, QStringLiteral("A system error occurred:\n\nCould not handle tab change"));
        QCOMPARE(f.toggled.size(), toggles + 1);
    }
};

QTEST_MAIN(TestTabFocus)
#include "tst_tab_focus.moc"
