// A tab's page and Back action, its state, name and focus, what delete_() does with its
// jobs and actions, and when a closed tab is destroyed.
#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QSemaphore>

#include "alertbox/msg_box.h"

#include "commonwidgets/vtl_thread.h"
#include "glyphstore/icon_manager.h"
#include "sample_tab.h"
#include "tab_fixture.h"

using namespace vantrel;

namespace {

// A job that runs until it is asked to stop.
class SpinJob : public VTLThread {
public:
    using VTLThread::VTLThread;
    // Released from the job's own thread once _run() is entered, so a test that acquires it knows
    // the job is really inside its loop and not merely started.
    QSemaphore started;

protected:
    void _run() override
    {
        started.release();
        // The flag is looked at about every 2 ms and is the one way out of the loop, so a test
        // that starts this job must see to it that an interruption is requested.
        while (!isInterruptionRequested())
            QThread::msleep(2);
    }
};

// A tab with job members, as worksheet and cloud tabs keep them.
class JobTab : public SampleTab {
public:
    JobTab(int tab_id, runtimecontext::AppState *state) : SampleTab(tab_id, QStringLiteral("Jobs"), state)
    {
        // The address of the member is registered, not its value, so a job assigned long after
        // construction is still the one that is found. The registration works for a QPointer
        // member and for a raw pointer alike.
        register_thread_member(QStringLiteral("loader_thread"), &loader_thread);
        register_thread_member(QStringLiteral("refresh_nodes_thread"), &refresh_nodes_thread);
        // A member can also be registered as a callable. It reads not_a_thread when it is called,
        // so it sees what a test has put there since, and it captures this, so it must not be
        // called once the tab is gone.
        register_thread_member(QStringLiteral("busy_thread"), [this]() -> QObject * { return not_a_thread; });
    }
    // Turns null by itself when the job is destroyed, which the raw pointer below does not do.
    QPointer<SpinJob> loader_thread;
    SpinJob *refresh_nodes_thread = nullptr;
    QObject *not_a_thread = nullptr;
};

// Notes the order in which its jobs are asked to stop.
class NamedJob : public VTLThread {
public:
    // Inside the initializer list the plain names mean the parameters, so name is moved from the
    // argument and not from the member. The list behind stopped stays with the caller and must
    // outlive the job.
    NamedJob(QObject *parent, runtimecontext::AppState *state, QString name, QStringList *stopped)
        : VTLThread(parent, state), name(std::move(name)), stopped(stopped)
    {
    }
    QString name;
    // Shared by several jobs and appended to from their threads without a lock, so two of them
    // must not end at the same moment, and the list may be read only while no job is about to
    // append.
    QStringList *stopped;
    QSemaphore started;

protected:
    void _run() override
    {
        started.release();
        while (!isInterruptionRequested())
            QThread::msleep(2);
        *stopped << name;  // the GUI thread waits for this job before it asks the next
    }
};

// Job members registered out of name order, and one whose name only contains "thread".
class NamedJobsTab : public SampleTab {
public:
    NamedJobsTab(int tab_id, runtimecontext::AppState *state) : SampleTab(tab_id, QStringLiteral("Jobs"), state)
    {
        // The registration order is zip, helper, apply, while the name order is apply_thread,
        // thread_helper, zip_thread. A result of apply before zip can therefore not come from the
        // order of registration.
        register_thread_member(QStringLiteral("zip_thread"), &zip_thread);
        register_thread_member(QStringLiteral("thread_helper"), &thread_helper);
        register_thread_member(QStringLiteral("apply_thread"), &apply_thread);
    }
    NamedJob *zip_thread = nullptr;
    NamedJob *thread_helper = nullptr;
    NamedJob *apply_thread = nullptr;
};

// Notes what each construction hook finds when it runs: a subclass builds its page content on
// the base's page, its commands may use that content, and their placement sees them set up.
class HookOrderTab : public SampleTab {
public:
    using SampleTab::SampleTab;
    // Filled while the tab is being constructed, one entry for each hook call, so a hook that ran
    // twice or out of turn shows up when the whole list is compared.
    QStringList seen;
    QPointer<QLabel> content;

    void insert_actions() override
    {
        // Set up already: the toolbar child waits hidden for its parent's second level.
        const TabAction *child = _find_action(QStringLiteral("stats"));
        // A bool goes into the text as 1 or 0, so a missing child and a child that is already
        // visible both give "child set up 0".
        seen << QStringLiteral("insert: child set up %1").arg(child && !child->toolbar_action->isVisible());
        // The base does the actual placing in the toolbar. Without this call the note would still
        // be made, but the commands would not be in the toolbar.
        Tab::insert_actions();
    }

protected:
    void _create_widgets() override
    {
        // Both values are read before any command exists: the four base objects must be there
        // already, giving 1, and the list of commands must still be empty, giving 0.
        seen << QStringLiteral("widgets: base %1, commands %2")
                    .arg(tab_widget && back_toolbar_action && alertbox && widget_animator)
                    .arg(tab_action_list.size());
        // The page is the label's parent and so owns it; the QPointer only watches it and turns
        // null if the page is deleted.
        content = new QLabel(QStringLiteral("Rows"), tab_widget);
    }
    void _create_actions() override
    {
        // Noted ahead of the base call, so the entry shows what was available before the first
        // command was made.
        seen << QStringLiteral("actions: content %1").arg(!content.isNull());
        SampleTab::_create_actions();
    }
};

// Raises from the construction step it is told to, and notes the steps that ran.
class FailingHookTab : public SampleTab {
public:
    // The moved failing_step is the parameter, which hides the member of the same name here.
    FailingHookTab(int tab_id, runtimecontext::AppState *state, QString failing_step)
        : SampleTab(tab_id, QStringLiteral("Sheet"), state), failing_step(std::move(failing_step))
    {
    }
    QString failing_step;
    QStringList ran;

    void insert_actions() override
    {
        // Runs ahead of the base call, so a failure at this step leaves the toolbar as it was.
        step(QStringLiteral("insert"));
        Tab::insert_actions();
    }

protected:
    void step(const QString &name)
    {
        // The name is noted before the throw, so the failing step is itself the last entry in ran.
        ran << name;
        if (name == failing_step)
            throw std::runtime_error(("broken " + name).toStdString());
    }
    void _create_widgets() override { step(QStringLiteral("widgets")); }
    void _create_actions() override
    {
        step(QStringLiteral("actions"));
        SampleTab::_create_actions();
    }
};

}  // namespace

// Qt Test runs the private slots as separate tests, and a slot ending in _data supplies the rows
// for the one it is named after. Each test builds its own TabFixture before its tab, so a tab held
// by a local smart pointer is destroyed while the window and the state it uses still exist.
class TestTabLifecycle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void page_and_back_action()
    {
        TabFixture fx;
        auto tab = Tab::create<SampleTab>(7, QStringLiteral("Sheet"), fx.state.get(), QStringLiteral("tip"));
        QCOMPARE(tab->tab_widget->objectName(), QStringLiteral("tabwidget_7"));
        QCOMPARE(tab->tab_widget->parent(), fx.window->tab_holder);
        QVERIFY(!tab->back_toolbar_action->icon().isNull());
        // Equal cache keys mean that both icons share the same data, which is stricter than two
        // icons that merely look alike.
        QCOMPARE(tab->back_toolbar_action->icon().cacheKey(), fx.state->icons->back_icon().cacheKey());
        QCOMPARE(tab->back_toolbar_action->objectName(), QStringLiteral("action_tab_7__back"));
        QCOMPARE(tab->back_toolbar_action->parent(), fx.window->toolbar);
        QCOMPARE(tab->back_toolbar_action->text(), QStringLiteral("Back"));
        QCOMPARE(tab->back_toolbar_action->toolTip(), QStringLiteral("Return to main menu (Cmd + B)"));
        // Qt maps Ctrl in a key sequence to the Command key on macOS, which is how this shortcut
        // and the "Cmd + B" of the tool tip can name the same keys.
        QCOMPARE(tab->back_toolbar_action->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
        // Its message boxes come up over its own page.
        QCOMPARE(tab->alertbox->parent(), tab->tab_widget.data());
        QCOMPARE(tab->tool_tip, QStringLiteral("tip"));
        QVERIFY(tab->is_hidden_tab);
        QCOMPARE(tab->state(), TabState::READY);
        // The focus has three values: it stays empty until set_has_focus() is called, which is
        // different from false.
        QVERIFY(!tab->has_focus().has_value());
        QCOMPARE(tab->mainframe(), fx.window.get());
        QCOMPARE(tab->signals(), fx.signals.get());
    }

    void construction_runs_the_hooks_in_order()
    {
        TabFixture fx;
        // create() hands back a tab whose hooks have already run. The tests that use make_unique
        // or new have to call init() themselves to get that far.
        auto tab = Tab::create<HookOrderTab>(5, QStringLiteral("Sheet"), fx.state.get());
        QCOMPARE(tab->seen, (QStringList{QStringLiteral("widgets: base 1, commands 0"),
                                         QStringLiteral("actions: content 1"),
                                         QStringLiteral("insert: child set up 1")}));
        QCOMPARE(tab->content->parentWidget(), tab->tab_widget.data());
        // The commands went into the toolbar once, after they were set up.
        const TabAction *refresh = tab->_find_action(QStringLiteral("refresh"));
        // A failed QVERIFY returns from the test, so the null check here also guards the use of
        // refresh in the next line.
        QVERIFY(refresh && fx.window->toolbar->actions().contains(refresh->toolbar_action));
        QCOMPARE(fx.window->toolbar->actions().count(refresh->toolbar_action), 1);
    }

    void ready_follows_state_data()
    {
        QTest::addColumn<TabState>("state");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("ready");
        QTest::newRow("unknown") << TabState::UNKNOWN << 0 << false;
        QTest::newRow("loading") << TabState::LOADING << 1 << false;
        QTest::newRow("ready") << TabState::READY << 2 << true;
        QTest::newRow("processing") << TabState::PROCESSING << 3 << false;
        QTest::newRow("error") << TabState::ERROR_STATE << 4 << false;
        QTest::newRow("deleted") << TabState::DELETED << 5 << false;
    }

    void ready_follows_state()
    {
        QFETCH(TabState, state);
        // The states keep their fixed values.
        QTEST(static_cast<int>(state), "value");
        TabFixture fx;
        // The starting state is handed to create(), so construction must leave it alone. If it
        // switched the tab to READY, the five rows that expect false would fail.
        auto tab = Tab::create<SampleTab>(2, QStringLiteral("t"), fx.state.get(), QString(), state);
        QTEST(tab->ready(), "ready");
        // The result does not depend on the state before: from every row, DELETED included, false
        // leads to PROCESSING and true to READY.
        tab->set_ready(false);
        QCOMPARE(tab->state(), TabState::PROCESSING);
        tab->set_ready(true);
        QCOMPARE(tab->state(), TabState::READY);
    }

    void names_are_shortened_on_assignment_only()
    {
        TabFixture fx;
        // 26 letters, 10 digits and 4 more letters make 40 characters, enough to be shortened.
        const QString forty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789WXYZ");
        auto tab = Tab::create<SampleTab>(3, forty, fx.state.get());
        // The name given at construction is kept at its full 40 characters; only a later
        // assignment shortens.
        QCOMPARE(tab->tab_name(), forty);

        fx.window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
        tab->update_tab_name(forty);
        const int index = fx.window->tab_holder->indexOf(tab->tab_widget);
        QCOMPARE(fx.window->tab_holder->tabText(index), forty);
        // The first 18 characters, two dots and the last 10 make 30 in all: "abcdefghijklmnopqr",
        // "..", "456789WXYZ".
        QCOMPARE(tab->tab_name(), QStringLiteral("abcdefghijklmnopqr..456789WXYZ"));

        // Exactly 30 characters is the edge case: it equals the length of a shortened name and is
        // kept whole.
        tab->set_tab_name(QString(30, QLatin1Char('x')));
        QCOMPARE(tab->tab_name(), QString(30, QLatin1Char('x')));

        // A page that is not in the tab holder leaves every header untouched and raises nothing.
        QWidget other_page;
        fx.window->tab_holder->addTab(&other_page, QStringLiteral("Other page"));
        // removeTab() takes the page out of the holder without deleting it, so tab_widget can
        // still be used below. The other page moves down to index 0, where a rename aimed at a
        // wrong index would hit it.
        fx.window->tab_holder->removeTab(index);
        QCOMPARE(fx.window->tab_holder->count(), 1);
        tab->update_tab_name(QStringLiteral("Other"));
        QCOMPARE(tab->tab_name(), QStringLiteral("Other"));
        QCOMPARE(fx.window->tab_holder->count(), 1);
        QCOMPARE(fx.window->tab_holder->tabText(0), QStringLiteral("Other page"));
        QCOMPARE(fx.window->tab_holder->indexOf(tab->tab_widget), -1);
        // The other page is a local variable that goes before the fixture does, so it is taken out
        // of the holder while both still exist.
        fx.window->tab_holder->removeTab(0);
    }

    void gaining_focus_shows_the_toolbar()
    {
        TabFixture fx;
        auto tab = Tab::create<SampleTab>(3, QStringLiteral("t"), fx.state.get());
        // A toolbar counts as visible only when its window is visible too, so the checks below
        // would fail with a window that was never shown.
        fx.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.window.get()));
        fx.window->toolbar->hide();
        tab->set_has_focus(true);
        tab->gained_focus();
        QVERIFY(fx.window->toolbar->isVisible());
        QCOMPARE(tab->has_focus(), std::optional<bool>(true));
        // Already visible: left as it is.
        QSignalSpy toggled(fx.window->toolbar->toggleViewAction(), &QAction::toggled);
        // The spy catches a toolbar that is hidden and shown again, which the check of the final
        // visibility would miss.
        tab->gained_focus();
        QVERIFY(fx.window->toolbar->isVisible());
        QCOMPARE(toggled.count(), 0);
        tab->set_has_focus(false);
        tab->lost_focus();
        QCOMPARE(tab->has_focus(), std::optional<bool>(false));
    }

    void base_hooks_do_nothing()
    {
        TabFixture fx;
        auto tab = Tab::create<SampleTab>(3, QStringLiteral("t"), fx.state.get());
        const auto [commands, actions] = tab->get_tab_name_right_click_actions();
        QVERIFY(!commands.has_value());
        QVERIFY(!actions.has_value());
        QVERIFY(!tab->icon().has_value());
        QVERIFY(!tab->has_changes());

        // The base's save, copy and paste touch neither the clipboard, nor the tab, nor the user.
        int boxes = 0;
        // Counts a box and answers it with Ok, so an unexpected box shows up as a wrong number and
        // does not leave the test waiting for a click.
        MsgBox::set_test_handler([&boxes](QMessageBox &) {
            ++boxes;
            return QMessageBox::Ok;
        });
        // The handler is shared by the whole program and refers to the local boxes, so it has to
        // be cleared on every way out, including the early return of a failed check.
        auto restore = qScopeGuard([] { MsgBox::set_test_handler({}); });
        fx.window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
        // A known text is needed first; otherwise an unchanged clipboard could not be told from
        // one that copy() had overwritten.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        tab->save();
        tab->save(QStringLiteral("save_as"));
        tab->copy();
        tab->paste();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        QCOMPARE(boxes, 0);
        QCOMPARE(tab->state(), TabState::READY);
        QVERIFY(!tab->has_changes());
        QCOMPARE(tab->tab_name(), QStringLiteral("t"));
        QCOMPARE(fx.window->tab_holder->tabText(fx.window->tab_holder->indexOf(tab->tab_widget)),
                 QStringLiteral("t"));
        QVERIFY(!tab->has_focus().has_value());
    }

    void delete_stops_the_tabs_jobs()
    {
        TabFixture fx;
        auto tab = std::make_unique<JobTab>(9, fx.state.get());
        tab->init();
        auto *job = new SpinJob(tab->tab_widget, fx.state.get());
        tab->loader_thread = job;
        // The spy is connected before the job starts, so its end cannot slip by unnoticed.
        QSignalSpy finished(job, &QThread::finished);
        job->start();
        // Waits up to 10 seconds for the job to enter its loop. Without this delete_() might meet
        // a job that has not begun, and the test would show nothing about stopping one.
        QVERIFY(job->started.tryAcquire(1, 10000));
        QVERIFY(job->isRunning());
        // Open menus close too.
        fx.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.window.get()));
        int open_menus = 0;
        for (const auto &tab_action : tab->tab_action_list) {
            if (tab_action->popup_menu) {
                // popup() returns at once, unlike exec(), so the test can go on while the menus
                // are open.
                tab_action->popup_menu->popup(fx.window->mapToGlobal(QPoint(10, 10)));
                QVERIFY(tab_action->popup_menu->isVisible());
                ++open_menus;
            }
        }
        // Makes sure that at least one menu was really opened, or the checks after delete_() would
        // pass without having tested anything.
        QVERIFY(open_menus > 0);

        tab->delete_();
        // The count is looked at first because wait() only notices a signal that arrives after it
        // was called; a job that ended inside delete_() would otherwise run into the timeout.
        QVERIFY(finished.count() == 1 || finished.wait(10000));
        QVERIFY(!job->isRunning());

        // Every Qt object of every command is hidden; the page stays.
        for (const auto &tab_action : tab->tab_action_list) {
            // A command need not have all four objects, so each is tested for null before it is
            // asked whether it is visible.
            if (tab_action->toolbar_action)
                QVERIFY(!tab_action->toolbar_action->isVisible());
            if (tab_action->popup_action)
                QVERIFY(!tab_action->popup_action->isVisible());
            if (tab_action->main_menu)
                QVERIFY(!tab_action->main_menu->isVisible());
            if (tab_action->popup_menu)
                QVERIFY(!tab_action->popup_menu->isVisible());
        }
        QVERIFY(tab->tab_widget);
        QCOMPARE(tab->state(), TabState::READY);
    }

    // A command's own menu in the menu bar that is open when the tab goes is closed as well.
    void delete_closes_an_open_main_menu()
    {
        TabFixture fx;
        auto tab = Tab::create<SampleTab>(9, QStringLiteral("Sheet"), fx.state.get());
        TabAction *analyze = tab->_find_action(QStringLiteral("analyze"));
        QVERIFY(analyze && analyze->main_menu);
        fx.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.window.get()));
        analyze->main_menu->popup(fx.window->mapToGlobal(QPoint(10, 10)));
        QVERIFY(analyze->main_menu->isVisible());
        // The command is read again after this call, so the test relies on delete_() hiding the
        // menu while the TabAction and its menu stay alive.
        tab->delete_();
        QVERIFY(!analyze->main_menu->isVisible());
    }

    // Renaming shows the whole new name in the page's header, while the tab keeps it shortened.
    void header_shows_the_whole_new_name()
    {
        TabFixture fx;
        auto tab = Tab::create<SampleTab>(3, QStringLiteral("Sheet"), fx.state.get());
        const int index = fx.window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
        const QString forty = QStringLiteral("quarterly_sales_by_region_and_product_v2");
        // Guards the test text itself: if someone edits it down to 30 characters or fewer, the
        // shortening below would no longer take place.
        QCOMPARE(forty.size(), 40);
        tab->update_tab_name(forty);
        QCOMPARE(fx.window->tab_holder->tabText(index), forty);
        // Here the kept name comes to "quarterly_sales_by..product_v2", while the header above
        // shows all 40 characters.
        QCOMPARE(tab->tab_name(), forty.left(18) + QStringLiteral("..") + forty.right(10));
        fx.window->tab_holder->removeTab(index);
    }

    // A command whose modal box runs the events that close its tab (as the end of a replace
    // does): the tab and its page outlive the box's loop and go once the command returns.
    void a_tab_closed_inside_its_command_goes_after_it()
    {
        TabFixture fx;
        // Held by a plain pointer because destroy_later() makes the tab destroy itself; a smart
        // pointer would delete it a second time.
        auto *tab = new SampleTab(7, QStringLiteral("Sheet"), fx.state.get());
        const QPointer<Tab> alive(tab);
        bool whole_after_the_box = false;
        // Has to be set before init(), which is when the commands are created.
        tab->actions_hook = [&](SampleTab &t) {
            t.create_action(QStringLiteral("run"), {.on_action = [&] {
                                                        // Called while this very lambda, which belongs to
                                                        // one of the tab's commands, is still running.
                                                        // Destroying the tab on the spot would take away the
                                                        // code's own captures.
                                                        t.destroy_later();
                                                        // What the box's own loop does meanwhile.
                                                        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                                                        // Taken after the pending deferred deletes were
                                                        // delivered, so a tab that had relied on a plain
                                                        // deleteLater() would already be gone and the value
                                                        // would be false.
                                                        whole_after_the_box = alive && t.tab_widget;
                                                    },
                                                    .location = QStringLiteral("toolbar")});
        };
        tab->init();
        const QPointer<QWidget> page(tab->tab_widget);
        // The hook above creates the tab's only command, so index 0 is "run". trigger() returns
        // after the lambda has finished.
        tab->tab_action_list[0]->toolbar_action->trigger();
        QVERIFY(whole_after_the_box);
        // The destruction needs the event loop, which this macro keeps running until both pointers
        // are null or 10 seconds have passed.
        QTRY_VERIFY_WITH_TIMEOUT(!alive && !page, 10000);
    }

    // An error in any construction step reaches whoever creates the tab, and the steps after
    // it do not run.
    void construction_error_reaches_the_creator_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("ran");
        // Each row lists the steps up to and including the failing one, so a later step that ran
        // anyway makes the lists differ.
        QTest::newRow("page content") << "widgets" << QStringList{"widgets"};
        QTest::newRow("commands") << "actions" << QStringList{"widgets", "actions"};
        QTest::newRow("placement") << "insert" << QStringList{"widgets", "actions", "insert"};
    }
    void construction_error_reaches_the_creator()
    {
        QFETCH(QString, failing);
        TabFixture fx;
        // Construction and init() are kept apart so that the tab is still there to be examined
        // after init() has thrown.
        auto tab = std::make_unique<FailingHookTab>(6, fx.state.get(), failing);
        QString raised;
        try {
            tab->init();
        } catch (const std::runtime_error &e) {
            raised = QString::fromUtf8(e.what());
        }
        // The text arrives unchanged, for example "broken widgets". If nothing was thrown, raised
        // is empty and the comparison fails.
        QCOMPARE(raised, QStringLiteral("broken ") + failing);
        QTEST(tab->ran, "ran");
        // The placement never ran: the Back action is not in the toolbar.
        QVERIFY(!fx.window->toolbar->actions().contains(tab->back_toolbar_action.data()));
    }

    void delete_visits_job_members_by_name()
    {
        TabFixture fx;
        // The order check needs one job to have ended before the next is asked. A wait of 20
        // seconds is far above the 2 ms polling, so a slow machine does not upset it.
        fx.state->thread_manager->kill_wait_msec = 20000;
        auto tab = std::make_unique<NamedJobsTab>(9, fx.state.get());
        tab->init();
        QStringList stopped;
        NamedJob *jobs[] = {new NamedJob(tab->tab_widget, fx.state.get(), QStringLiteral("zip"), &stopped),
                            new NamedJob(tab->tab_widget, fx.state.get(), QStringLiteral("helper"), &stopped),
                            new NamedJob(tab->tab_widget, fx.state.get(), QStringLiteral("apply"), &stopped)};
        tab->zip_thread = jobs[0];
        tab->thread_helper = jobs[1];
        tab->apply_thread = jobs[2];
        for (NamedJob *job : jobs) {
            // All three jobs are confirmed to be running before delete_() is called, so the order
            // of stopping has nothing to do with how quickly they started.
            job->start();
            QVERIFY(job->started.tryAcquire(1, 10000));
        }
        tab->delete_();
        QCOMPARE(stopped, (QStringList{"apply", "zip"}));
        QVERIFY(jobs[1]->isRunning());  // "thread_helper" does not end in "thread"
        // The job left running has to be ended by the test, since destroying a running QThread
        // aborts the program. Waiting for it also keeps the stopped list alive until the job has
        // made its last append.
        jobs[1]->requestInterruption();
        QVERIFY(jobs[1]->wait(20000));
    }

    void delete_without_jobs_skips_empty_members()
    {
        TabFixture fx;
        auto tab = std::make_unique<JobTab>(9, fx.state.get());
        tab->init();
        QObject plain;
        // The registered name busy_thread does end in "thread", so it is the kind of object that
        // must make delete_() pass it over. The other two members are null, one as a QPointer and
        // one as a raw pointer.
        tab->not_a_thread = &plain;
        tab->delete_();
        QVERIFY(fx.state->thread_manager->running_threads().isEmpty());
    }

    void delete_on_a_bare_tab_does_nothing()
    {
        TabFixture fx;
        auto tab = std::make_unique<SampleTab>(4, QStringLiteral("Bare"), fx.state.get());
        // An empty hook in place of the usual commands leaves the tab with its page and Back
        // action alone.
        tab->actions_hook = [](SampleTab &) {};
        tab->init();
        QVERIFY(tab->tab_action_list.empty());
        fx.window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
        fx.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.window.get()));

        // Lists the object name and text of what is visible in both the toolbar and the menu bar,
        // so an action that was hidden, removed or renamed changes the result.
        auto visible_actions = [&fx] {
            QStringList names;
            const QList<QAction *> actions =
                fx.window->toolbar->actions() + fx.window->menuBar()->actions();
            for (QAction *action : actions) {
                if (action->isVisible())
                    names << action->objectName() + QLatin1Char(':') + action->text();
            }
            return names;
        };
        const QStringList before = visible_actions();
        // Two empty lists would be equal as well, so there has to be something visible for the
        // comparison to mean anything.
        QVERIFY(!before.isEmpty());

        tab->delete_();
        QCOMPARE(visible_actions(), before);
        QVERIFY(tab->tab_widget);
        QVERIFY(tab->tab_widget->isVisible());
        QCOMPARE(fx.window->tab_holder->indexOf(tab->tab_widget), 0);
        QCOMPARE(tab->state(), TabState::READY);
        QVERIFY(fx.state->thread_manager->running_threads().isEmpty());
    }
};

// Widgets need a full application object, which this main creates. The .moc include below is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTabLifecycle)
#include "tst_tab_lifecycle.moc"
