// The explore cycle with the Explore tab: the shared tab and its fixed place, worksheets opened
// from results, cancelled tasks, temporary tasks of dialogs and the Cloud tab made on the way.
#include <QtTest>

#include <QScopeGuard>
#include <QTemporaryDir>

#include "pagekeeper_fixture.h"
#include "support/file_test_util.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/frame/data_frame.h"

using namespace vantrel;

namespace {

QPushButton *ok_button(ExploreTab *tab) { return tab->button_box->button(QDialogButtonBox::Ok); }
QPushButton *cancel_button(ExploreTab *tab) { return tab->button_box->button(QDialogButtonBox::Cancel); }

// The icon shown on a page of the tab holder is the very icon the application keeps.
bool shows_icon(QTabWidget *holder, int index, const QIcon &icon)
{
    return index >= 0 && !icon.isNull() && holder->tabIcon(index).cacheKey() == icon.cacheKey();
}

struct HandlerCalls {
    QList<std::pair<ExploreTaskPtr, ExploreResultPtr>> calls;
    ExploreTask::CompleteHandler handler()
    {
        return [this](const ExploreTaskPtr &task, const ExploreResultPtr &result) { calls.append({task, result}); };
    }
};

class RefusingExploreTab : public ExploreTab {
public:
    using ExploreTab::ExploreTab;
    bool open(const std::optional<QVariantMap> & = std::nullopt) override { return false; }
    void delete_() override
    {
        ++delete_count;
        ExploreTab::delete_();
    }
    // How many refused tabs ran their own clean-up.
    static inline int delete_count = 0;
};

}  // namespace

class TestExploreTasks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void explore_command_shows_the_shared_tab()
    {
        PagekeeperFixture f;
        f.tm->on_explore();
        ExploreTab *explore = f.tm->single_explore_tab;
        QVERIFY(explore);
        QCOMPARE(explore->tab_id, AppDef::TAB_ID_EXPLORE);
        QCOMPARE(f.page_titles(), QStringList{"Explore"});
        QCOMPARE(f.tm->get_current_tab(), explore);
        // The Cloud tab exists, hidden, and both fixed-id tabs moved the counter.
        QVERIFY(f.tm->single_nodepane && f.tm->single_nodepane->is_hidden_tab);
        QCOMPARE(f.tm->last_tab_id, 3);
        QCOMPARE(explore->explore_task->mode, ExploreMode::LOAD);
        QCOMPARE(explore->explore_task->default_conn_type, std::optional(vantrelcore::VTLConn::LOCAL_FILE));
        QCOMPARE(ok_button(explore)->text(), QStringLiteral("  Load  "));

        const ExploreTaskPtr first_task = explore->explore_task;
        f.tm->on_explore();
        QVERIFY(explore->explore_task != first_task);
        QCOMPARE(f.tm->single_explore_tab, explore);
        QCOMPARE(f.tm->tab_list.size(), 2);
        QCOMPARE(f.page_titles(), QStringList{"Explore"});
        QCOMPARE(f.tm->get_current_tab(), explore);

        f.tm->on_cloud();
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "Cloud Nodes"}));
        f.tm->close_tab({.tab = explore});
        f.tm->close_tab();
        QCOMPARE(f.window->tab_holder->count(), 0);
        f.tm->on_cloud();
        QCOMPARE(f.page_titles(), QStringList{"Cloud Nodes"});
        const ExploreTaskPtr before = explore->explore_task;
        f.signals->on_start_explore_task(nullptr);
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "Cloud Nodes"}));
        QCOMPARE(f.tm->single_explore_tab, explore);
        QCOMPARE(f.tm->get_current_tab(), explore);
        QVERIFY(shows_icon(f.window->tab_holder, 0, icons_glbl.explore_icon));
        QVERIFY(!shows_icon(f.window->tab_holder, 1, icons_glbl.explore_icon));
        QVERIFY(shows_icon(f.window->tab_holder, 1, icons_glbl.cloud_icon));
        // A request without a task is a new load task from local files.
        QVERIFY(explore->explore_task != before);
        QCOMPARE(explore->explore_task->mode, ExploreMode::LOAD);
        QCOMPARE(explore->explore_task->default_conn_type, std::optional(vantrelcore::VTLConn::LOCAL_FILE));
    }

    // The first explore request of a run, whichever Explore tab serves it, makes the Cloud tab
    // first, hidden: it is listed before the Explore tab and takes the first raised id, and only
    // the Explore tab's page is shown.
    void first_request_makes_the_cloud_tab_first_data()
    {
        QTest::addColumn<bool>("temporary");
        QTest::newRow("shared Explore tab") << false;
        QTest::newRow("temporary Explore tab") << true;
    }
    void first_request_makes_the_cloud_tab_first()
    {
        QFETCH(bool, temporary);
        PagekeeperFixture f;
        QVERIFY(!f.tm->single_nodepane);
        f.tm->on_explore(temporary ? ExploreTask::make({.mode = ExploreMode::SELECT_PATH,
                                                        .tab_name = QStringLiteral("Pick"),
                                                        .temporary_task = true})
                                   : nullptr);
        ExploreTab *explore = temporary ? f.tm->single_explore_temp_tab : f.tm->single_explore_tab;
        QVERIFY(explore);
        QVERIFY(f.tm->single_nodepane);
        QVERIFY(f.tm->single_nodepane->is_hidden_tab);
        QCOMPARE(f.tm->single_nodepane->tab_id, AppDef::TAB_ID_CLOUD);
        QCOMPARE(f.tm->tab_list, (QList<Tab *>{f.tm->single_nodepane, explore}));
        QCOMPARE(f.tm->last_tab_id, 3);
        QCOMPARE(explore->tab_id, temporary ? 3 : AppDef::TAB_ID_EXPLORE);
        QCOMPARE(f.page_titles(), QStringList{temporary ? QStringLiteral("Pick") : QStringLiteral("Explore")});
        QCOMPARE(f.tm->get_current_tab(), explore);
        // Another request makes no second Cloud tab.
        CloudTab *cloud = f.tm->single_nodepane;
        f.tm->on_explore(ExploreTask::make({.mode = ExploreMode::SELECT_PATH,
                                            .tab_name = QStringLiteral("Pick"),
                                            .temporary_task = !temporary}));
        QCOMPARE(f.tm->single_nodepane, cloud);
        QCOMPARE(f.tm->tab_list.size(), 3);
        QVERIFY(cloud->is_hidden_tab);
    }

    void ok_opens_a_worksheet_named_after_the_file()
    {
        PagekeeperFixture f;
        f.tm->on_explore();
        ExploreTab *explore = f.tm->single_explore_tab;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sales.csv"));
        testsupport::write_file(path, "a,b\n1,2\n");
        QTest::keyClicks(explore->selected_key_line_edit, path);
        QTest::mouseClick(ok_button(explore), Qt::LeftButton);
        auto *sheet = qobject_cast<WSTab *>(f.tm->get_current_tab());
        QVERIFY(sheet);
        QCOMPARE(sheet->tab_name(), QStringLiteral("sales"));
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "sales"}));

        f.tm->_display_tab(explore);
        f.tm->on_explore();
        // A new task lists the connection types again, which empties the key field.
        QVERIFY(explore->selected_key_line_edit->text().isEmpty());
        QTest::keyClicks(explore->selected_key_line_edit, path);
        QTest::mouseClick(ok_button(explore), Qt::LeftButton);
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "sales", "sales 2"}));
    }

    // A source that is no local file names its worksheet by its description, made unique.
    void ok_on_another_source_names_the_worksheet_by_its_description()
    {
        PagekeeperFixture f;
        f.tm->on_explore();
        const auto df = vantrelcore::DataFrame::make({"a"}, {vantrelcore::Column::from_int64({1, 2})});
        for (int i = 0; i < 2; ++i)
            f.signals->on_explore_task_finished(
                ExploreTask::make({.mode = ExploreMode::LOAD}),
                ExploreResult::make({.conn_conf = std::make_shared<vantrelcore::InMemoryConnConf>(df)}));
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "In-memory data", "In-memory data 2"}));
        QCOMPARE(f.tm->get_current_tab()->tab_name(), QStringLiteral("In-memory data 2"));
    }

    // The worksheet opened from an accepted answer works where the answer says: on its cloud
    // node, with its engine and its sampling, all handed over unchanged.
    void an_answer_opens_its_worksheet_with_its_node_engine_and_sampling()
    {
        PagekeeperFixture f;
        f.tm->on_explore();
        f.record_built_sheetviews();
        const QList<WSTabArgs> &built = f.built_sheetviews;
        const auto conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("orders")));
        const auto node = std::make_shared<vantrelcore::CloudNode>();
        const auto eng_conf = vantrelcore::EngConf::create(vantrelcore::VTLEng::DASK);
        const auto sampling = std::make_shared<vantrelcore::SamplingSettings>(qint64(5000), qint64(1000));
        f.signals->on_explore_task_finished(ExploreTask::make({.mode = ExploreMode::LOAD}), ExploreResult::make({.conn_conf = conn_conf,
                                                                                        .node = node,
                                                                                        .eng_conf = eng_conf,
                                                                                        .sampling_settings = sampling}));
        QCOMPARE(built.size(), 1);
        QCOMPARE(built.first().conn_conf, ConnConfPtr(conn_conf));
        QCOMPARE(built.first().node, node);
        QCOMPARE(built.first().node_eng_conf, eng_conf);
        QCOMPARE(built.first().sampling_settings, sampling);
        auto *sheet = qobject_cast<WSTab *>(f.tm->get_current_tab());
        QVERIFY(sheet);
        QCOMPARE(sheet->tab_name(), QStringLiteral("orders"));
        QCOMPARE(sheet->node, node);
        QCOMPARE(sheet->node_eng_conf, eng_conf);
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "orders"}));
    }

    // Each task handed to the shared Explore tab starts unanswered, also after an earlier task
    // there was answered: leaving the tab then ends the new one too, cancelled, once.
    void a_new_task_of_the_shared_tab_starts_unanswered()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        HandlerCalls first_calls;
        HandlerCalls second_calls;
        auto first =
            ExploreTask::make({.mode = ExploreMode::SELECT_PATH, .task_complete_handler = first_calls.handler()});
        f.signals->on_start_explore_task(first);
        ExploreTab *explore = f.tm->single_explore_tab;
        QVERIFY(explore);
        QCOMPARE(f.tm->get_current_tab(), explore);
        QTest::mouseClick(cancel_button(explore), Qt::LeftButton);
        QCOMPARE(first_calls.calls.size(), 1);
        QVERIFY(explore->is_hidden_tab);

        auto second =
            ExploreTask::make({.mode = ExploreMode::SELECT_PATH, .task_complete_handler = second_calls.handler()});
        f.signals->on_start_explore_task(second);
        QCOMPARE(f.tm->get_current_tab(), explore);
        f.tm->_display_tab(sheet);
        QCOMPARE(second_calls.calls.size(), 1);
        QCOMPARE(second_calls.calls.first().first, second);
        QVERIFY(second_calls.calls.first().second->cancelled);
        QCOMPARE(first_calls.calls.size(), 1);
    }

    // The same task asked for again is not handed over again (its OK text is not read anew),
    // while a new task is.
    void the_same_task_again_is_not_handed_over_data()
    {
        QTest::addColumn<bool>("temporary");
        QTest::newRow("shared Explore tab") << false;
        QTest::newRow("temporary Explore tab") << true;
    }
    void the_same_task_again_is_not_handed_over()
    {
        QFETCH(bool, temporary);
        PagekeeperFixture f;
        auto task = ExploreTask::make(
            {.mode = ExploreMode::LOAD, .tab_name = QStringLiteral("Pick"), .temporary_task = temporary});
        f.signals->on_start_explore_task(task);
        ExploreTab *tab = temporary ? f.tm->single_explore_temp_tab : f.tm->single_explore_tab;
        QVERIFY(tab);
        QCOMPARE(ok_button(tab)->text(), QStringLiteral("  Load  "));
        task->ok_button_text = QStringLiteral("Choose");
        f.signals->on_start_explore_task(task);
        QCOMPARE(tab->explore_task, task);
        QCOMPARE(ok_button(tab)->text(), QStringLiteral("  Load  "));
        QCOMPARE(f.tm->get_current_tab(), tab);
        f.signals->on_start_explore_task(ExploreTask::make({.mode = ExploreMode::LOAD,
                                                            .ok_button_text = QStringLiteral("Choose"),
                                                            .tab_name = QStringLiteral("Pick"),
                                                            .temporary_task = temporary}));
        QCOMPARE(ok_button(tab)->text(), QStringLiteral("  Choose  "));
    }

    void cancel_hides_the_shared_tab()
    {
        PagekeeperFixture f;
        f.open_sheet(QStringLiteral("a"));
        f.tm->on_explore();
        QTest::mouseClick(cancel_button(f.tm->single_explore_tab), Qt::LeftButton);
        QCOMPARE(f.page_titles(), QStringList{"a"});
        QVERIFY(f.tm->single_explore_tab->is_hidden_tab);
        QCOMPARE(f.tm->live_tab_count(), 3);
    }

    // An Explore tab that cannot open is dropped without a word; the next request tries again.
    // The shared tab takes its fixed id, the temporary one the raised counter.
    void an_explore_tab_that_cannot_open_data()
    {
        QTest::addColumn<bool>("temporary");
        QTest::newRow("shared Explore tab") << false;
        QTest::newRow("temporary Explore tab") << true;
    }
    void an_explore_tab_that_cannot_open()
    {
        QFETCH(bool, temporary);
        PagekeeperFixture f;
        bool refuse = true;
        f.tm->tab_factory.create_explore_tab = [&refuse](const ExploreTabArgs &a) -> std::unique_ptr<ExploreTab> {
            if (refuse)
                return Tab::create<RefusingExploreTab>(a.tab_id, a.tab_name, a.runtimecontext, a.explore_task);
            return Tab::create<ExploreTab>(a.tab_id, a.tab_name, a.runtimecontext, a.explore_task);
        };
        const auto request = [&] {
            if (temporary)
                f.tm->on_explore(ExploreTask::make({.mode = ExploreMode::SELECT_PATH,
                                                    .tab_name = QStringLiteral("Pick"),
                                                    .temporary_task = true}));
            else
                f.tm->on_explore();
        };
        const auto created = [&] { return temporary ? f.tm->single_explore_temp_tab : f.tm->single_explore_tab; };
        RefusingExploreTab::delete_count = 0;
        // The hidden Cloud tab an Explore tab relies on comes first, with its own page change.
        f.tm->_prepare_nodepane(false);
        const QStringList commands_before = f.shown_commands();
        request();
        QCOMPARE(RefusingExploreTab::delete_count, 1);
        // The refused tab's buttons and menu-bar entries are not left behind.
        QCOMPARE(f.shown_commands(), commands_before);
        QVERIFY(!f.tm->single_explore_tab);
        QVERIFY(!f.tm->single_explore_temp_tab);
        QVERIFY(f.shown.isEmpty());
        QVERIFY(f.page_titles().isEmpty());
        QCOMPARE(f.tm->tab_list.size(), 1);  // the Cloud tab, hidden
        const int counter = f.tm->last_tab_id;
        refuse = false;
        request();
        QVERIFY(created());
        QCOMPARE(f.page_titles(), QStringList{temporary ? QStringLiteral("Pick") : QStringLiteral("Explore")});
        QCOMPARE(f.tm->get_current_tab(), created());
        QCOMPARE(f.tm->last_tab_id, counter + 1);
        QCOMPARE(created()->tab_id, temporary ? counter + 1 : AppDef::TAB_ID_EXPLORE);
        QCOMPARE(f.tm->tab_list.size(), 2);
        // The refused tab was handed over for deletion later: let it go while the state it
        // refers to is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // At the open-tab limit an accepted answer opens no worksheet; the temporary tab still goes
    // and the requester still hears the answer.
    void an_answer_at_the_tab_limit()
    {
        PagekeeperFixture f;
        f.tm->on_explore();
        HandlerCalls calls;
        auto task = ExploreTask::make({.mode = ExploreMode::SELECT_PATH,
                                       .task_complete_handler = calls.handler(),
                                       .default_conn_type = vantrelcore::VTLConn::LOCAL_FILE,
                                       .tab_name = QStringLiteral("Pick"),
                                       .temporary_task = true});
        f.signals->on_start_explore_task(task);
        ExploreTab *temp = f.tm->single_explore_temp_tab;
        QVERIFY(temp);
        while (f.tm->tab_list.size() < AppDef::MAX_OPEN_WS)
            f.add_probe(QStringLiteral("p"), false);
        const qsizetype pages = f.window->tab_holder->count();
        // The answer as the Explore tab gives it: its result is set before it ends the task.
        const ExploreResultPtr answer = ExploreResult::make(
            {.conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("sales")))});
        temp->explore_result = answer;
        f.signals->on_explore_task_finished(task, answer);
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().text,
                 QStringLiteral("A system error occurred:\n\nYou can have a maximum of 100 number of worksheets."));
        QCOMPARE(f.tm->tab_list.size(), AppDef::MAX_OPEN_WS);
        QVERIFY(temp->is_hidden_tab);
        QCOMPARE(f.window->tab_holder->count(), pages - 1);
        QCOMPARE(calls.calls.size(), 1);
        QVERIFY(!calls.calls.first().second->cancelled);
    }

    void temporary_task_round_trip()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        f.tm->on_explore();
        HandlerCalls calls;
        auto task = ExploreTask::make({.mode = ExploreMode::SAVE,
                                       .tab_id = sheet->tab_id,
                                       .task_complete_handler = calls.handler(),
                                       .default_conn_type = vantrelcore::VTLConn::LOCAL_FILE,
                                       .ok_button_text = QStringLiteral("Save"),
                                       .tab_name = QStringLiteral("Save to"),
                                       .temporary_task = true});
        f.signals->on_start_explore_task(task);
        ExploreTab *temp = f.tm->single_explore_temp_tab;
        QVERIFY(temp && temp != f.tm->single_explore_tab);
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "sales", "Save to"}));
        QCOMPARE(f.tm->get_current_tab(), temp);
        QVERIFY(shows_icon(f.window->tab_holder, 2, icons_glbl.explore_icon));
        QCOMPARE(ok_button(temp)->text(), QStringLiteral("  Save  "));

        QTest::keyClicks(temp->selected_key_line_edit, QStringLiteral("/out/result.csv"));
        QTest::mouseClick(ok_button(temp), Qt::LeftButton);
        QCOMPARE(calls.calls.size(), 1);
        QCOMPARE(calls.calls.first().first, task);
        QVERIFY(!calls.calls.first().second->cancelled);
        QVERIFY(calls.calls.first().second->conn_conf);
        QCOMPARE(f.tm->get_current_tab(), sheet);
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "sales"}));
        QVERIFY(temp->is_hidden_tab);

        // The next temporary task reuses the same tab, with its answer cleared.
        auto second = ExploreTask::make({.mode = ExploreMode::SELECT_PATH,
                                         .task_complete_handler = calls.handler(),
                                         .tab_name = QStringLiteral("Pick a path"),
                                         .temporary_task = true});
        f.tm->on_explore(second);
        QCOMPARE(f.tm->single_explore_temp_tab, temp);
        QVERIFY(!temp->explore_result);
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "sales", "Pick a path"}));
        QVERIFY(shows_icon(f.window->tab_holder, 2, icons_glbl.explore_icon));
        QTest::mouseClick(cancel_button(temp), Qt::LeftButton);
        QCOMPARE(calls.calls.size(), 2);
        QCOMPARE(calls.calls.last().first, second);
        QVERIFY(calls.calls.last().second->cancelled);
        QVERIFY(!calls.calls.last().second->conn_conf);
        QVERIFY(temp->is_hidden_tab);
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "sales"}));
        // The shared Explore tab is not hidden by a temporary task.
        QVERIFY(!f.tm->single_explore_tab->is_hidden_tab);
    }

    // The requester hears of the end only once the temporary Explore tab has left the tab
    // holder, whether the task was answered or cancelled.
    void requester_hears_after_the_temporary_tab_left_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("answered") << true;
        QTest::newRow("cancelled") << false;
    }
    void requester_hears_after_the_temporary_tab_left()
    {
        QFETCH(bool, accept);
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        QStringList titles_seen;
        bool hidden_seen = false;
        int calls = 0;
        auto task = ExploreTask::make(
            {.mode = ExploreMode::SAVE,
             .tab_id = sheet->tab_id,
             .task_complete_handler =
                 [&](const ExploreTaskPtr &, const ExploreResultPtr &result) {
                     ++calls;
                     QCOMPARE(result->cancelled, !accept);
                     titles_seen = f.page_titles();
                     hidden_seen = f.tm->single_explore_temp_tab->is_hidden_tab;
                 },
             .default_conn_type = vantrelcore::VTLConn::LOCAL_FILE,
             .tab_name = QStringLiteral("Save to"),
             .temporary_task = true});
        f.signals->on_start_explore_task(task);
        ExploreTab *temp = f.tm->single_explore_temp_tab;
        QCOMPARE(f.page_titles(), (QStringList{"sales", "Save to"}));
        if (accept) {
            QTest::keyClicks(temp->selected_key_line_edit, QStringLiteral("/out/result.csv"));
            QTest::mouseClick(ok_button(temp), Qt::LeftButton);
        } else {
            QTest::mouseClick(cancel_button(temp), Qt::LeftButton);
        }
        QCOMPARE(calls, 1);
        QCOMPARE(titles_seen, QStringList{"sales"});
        QVERIFY(hidden_seen);
    }

    // A reused temporary Explore tab takes each task's name as it is given, only shortened:
    // it is not made unique against the other tabs.
    void a_reused_temporary_tab_takes_the_task_name()
    {
        PagekeeperFixture f;
        f.open_sheet(QStringLiteral("sales"));
        const auto request = [&](const QString &name) {
            f.tm->on_explore(
                ExploreTask::make({.mode = ExploreMode::SAVE, .tab_name = name, .temporary_task = true}));
        };
        request(QStringLiteral("Pick"));
        ExploreTab *temp = f.tm->single_explore_temp_tab;
        QTest::mouseClick(cancel_button(temp), Qt::LeftButton);
        request(QStringLiteral("sales"));
        QCOMPARE(f.tm->single_explore_temp_tab, temp);
        QCOMPARE(temp->tab_name(), QStringLiteral("sales"));
        QCOMPARE(f.page_titles(), (QStringList{"sales", "sales"}));
        QTest::mouseClick(cancel_button(temp), Qt::LeftButton);
        const QString long_name = QStringLiteral("Choose where the monthly sales go");  // 33 characters
        request(long_name);
        QCOMPARE(temp->tab_name(), QStringLiteral("Choose where the m..y sales go"));
        QCOMPARE(f.page_titles(), (QStringList{"sales", "Choose where the m..y sales go"}));
    }

    // The temporary Explore tab made for a task joins the tabs under a name no other tab bears,
    // which its page shows: a task named like an open worksheet gets a numbered header. The tab
    // then takes the task's name as given, as for every later task; the header keeps the
    // numbered name until the page is inserted again.
    void a_new_temporary_tab_takes_a_name_of_its_own()
    {
        PagekeeperFixture f;
        f.open_sheet(QStringLiteral("sales"));
        HandlerCalls calls;
        f.tm->on_explore(ExploreTask::make({.mode = ExploreMode::SAVE,
                                            .task_complete_handler = calls.handler(),
                                            .tab_name = QStringLiteral("sales"),
                                            .temporary_task = true}));
        ExploreTab *temp = f.tm->single_explore_temp_tab;
        QVERIFY(temp);
        QCOMPARE(f.page_titles(), (QStringList{"sales", "sales 2"}));
        QCOMPARE(temp->tab_name(), QStringLiteral("sales"));
        QCOMPARE(f.tm->get_current_tab(), temp);
        QVERIFY(calls.calls.isEmpty());
        // Ended and asked for again under the same name: inserted again, now under the name as given.
        QTest::mouseClick(cancel_button(temp), Qt::LeftButton);
        QCOMPARE(calls.calls.size(), 1);
        f.tm->on_explore(ExploreTask::make({.mode = ExploreMode::SAVE,
                                            .tab_name = QStringLiteral("sales"),
                                            .temporary_task = true}));
        QCOMPARE(f.tm->single_explore_temp_tab, temp);
        QCOMPARE(f.page_titles(), (QStringList{"sales", "sales"}));
    }

    // The end of a task runs all its steps: a requester id that names no tab makes nothing
    // current; a cancel in the shared Explore tab also takes the temporary one away.
    void end_of_a_task_with_an_unknown_requester_and_a_cancel()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        f.tm->on_explore();
        HandlerCalls calls;
        auto task = ExploreTask::make({.mode = ExploreMode::SELECT_PATH,
                                       .tab_id = 999,
                                       .task_complete_handler = calls.handler(),
                                       .default_conn_type = vantrelcore::VTLConn::LOCAL_FILE,
                                       .tab_name = QStringLiteral("Pick"),
                                       .temporary_task = true});
        f.tm->on_explore(task);
        ExploreTab *temp = f.tm->single_explore_temp_tab;
        // (A path picked as a source must exist.)
        QTemporaryDir files;
        QFile picked(files.filePath(QStringLiteral("a.csv")));
        QVERIFY(picked.open(QIODevice::WriteOnly) && picked.write("x\n1\n") > 0);
        picked.close();
        QTest::keyClicks(temp->selected_key_line_edit, picked.fileName());
        QTest::mouseClick(ok_button(temp), Qt::LeftButton);
        QCOMPARE(calls.calls.size(), 1);
        QVERIFY(!calls.calls.first().second->cancelled);
        QVERIFY(temp->is_hidden_tab);
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "sales"}));

        // The temporary tab is shown again; a cancel in the shared Explore tab removes both.
        // (A load task does not end when its tab loses focus.)
        auto again = ExploreTask::make({.mode = ExploreMode::LOAD, .tab_name = QStringLiteral("Pick"),
                                        .temporary_task = true});
        f.tm->on_explore(again);
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "sales", "Pick"}));
        f.tm->_display_tab(f.tm->single_explore_tab);
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "sales", "Pick"}));
        QTest::mouseClick(cancel_button(f.tm->single_explore_tab), Qt::LeftButton);
        QCOMPARE(f.page_titles(), QStringList{"sales"});
        QVERIFY(f.tm->single_explore_tab->is_hidden_tab);
        QVERIFY(temp->is_hidden_tab);
        QCOMPARE(f.tm->get_current_tab(), sheet);
    }

    // OK on a task that names its requester's tab shows that tab again, whatever page stands
    // beside the Explore tab, and opens no worksheet. The requester is current while the
    // temporary Explore tab is still in the holder, and hears the answer once it has gone; the
    // shared Explore tab stays.
    void an_answer_shows_the_requesting_tab_again_data()
    {
        QTest::addColumn<bool>("temporary");
        QTest::newRow("temporary task") << true;
        QTest::newRow("task of the Explore tab") << false;
    }
    void an_answer_shows_the_requesting_tab_again()
    {
        QFETCH(bool, temporary);
        PagekeeperFixture f;
        ProbeSheetview *sales = f.open_sheet(QStringLiteral("sales"));
        f.open_sheet(QStringLiteral("other"));
        f.tm->on_explore();
        HandlerCalls calls;
        auto task = ExploreTask::make({.mode = ExploreMode::LOAD,
                                       .tab_id = sales->tab_id,
                                       .task_complete_handler = calls.handler(),
                                       .default_conn_type = vantrelcore::VTLConn::LOCAL_FILE,
                                       .tab_name = QStringLiteral("Pick"),
                                       .temporary_task = temporary});
        f.tm->on_explore(task);
        ExploreTab *serving = temporary ? f.tm->single_explore_temp_tab : f.tm->single_explore_tab;
        QVERIFY(serving);
        QCOMPARE(f.tm->get_current_tab(), serving);
        const QStringList before = f.page_titles();
        QCOMPARE(before, temporary ? (QStringList{"Explore", "sales", "other", "Pick"})
                                   : (QStringList{"Explore", "sales", "other"}));

        // Each change of current page as it happens: the page made current and whether the
        // temporary Explore tab was still in the holder then.
        QStringList changes;
        QObject context;
        connect(f.window->tab_holder, &QTabWidget::currentChanged, &context, [&f, &changes](int index) {
            const ExploreTab *temp = f.tm->single_explore_temp_tab;
            const bool temp_shown = temp && f.window->tab_holder->indexOf(temp->tab_widget) >= 0;
            changes << f.window->tab_holder->tabText(index) + (temp_shown ? QStringLiteral(" (Pick shown)") : QString());
        });
        QTest::keyClicks(serving->selected_key_line_edit, f.csv_path(QStringLiteral("picked")));
        QTest::mouseClick(ok_button(serving), Qt::LeftButton);

        QCOMPARE(changes, QStringList{temporary ? QStringLiteral("sales (Pick shown)") : QStringLiteral("sales")});
        QCOMPARE(f.tm->get_current_tab(), sales);
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "sales", "other"}));
        QVERIFY(!f.tm->single_explore_tab->is_hidden_tab);
        QCOMPARE(calls.calls.size(), 1);
        QCOMPARE(calls.calls.first().first, task);
        QVERIFY(!calls.calls.first().second->cancelled);
        QVERIFY(calls.calls.first().second->conn_conf);
    }

    void a_replaced_temporary_task_ends_cancelled()
    {
        PagekeeperFixture f;
        HandlerCalls first_calls;
        HandlerCalls second_calls;
        auto first = ExploreTask::make(
            {.mode = ExploreMode::LOAD, .task_complete_handler = first_calls.handler(), .temporary_task = true});
        auto second = ExploreTask::make(
            {.mode = ExploreMode::LOAD, .task_complete_handler = second_calls.handler(), .temporary_task = true});
        f.tm->on_explore(first);
        f.tm->on_explore(second);
        QCOMPARE(first_calls.calls.size(), 1);
        QVERIFY(first_calls.calls.first().second->cancelled);
        QVERIFY(second_calls.calls.isEmpty());
        QCOMPARE(f.tm->single_explore_temp_tab->explore_task, second);
        // Asking again with the same task cancels nothing.
        f.tm->on_explore(second);
        QVERIFY(second_calls.calls.isEmpty());
    }

    // A dialog's task replaced while it waits ends once, cancelled, although its handler shows
    // the dialog's tab again and so takes the focus from the Explore tab that still holds it.
    void a_replaced_dialog_task_ends_once_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("save") << int(ExploreMode::SAVE);
        QTest::newRow("select path") << int(ExploreMode::SELECT_PATH);
    }

    void a_replaced_dialog_task_ends_once()
    {
        QFETCH(int, mode);
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        f.tm->on_explore();
        HandlerCalls first_calls;
        HandlerCalls second_calls;
        // As the dialogs do: note the answer, then show their own tab.
        auto first = ExploreTask::make(
            {.mode = ExploreMode(mode),
             .tab_id = sheet->tab_id,
             .task_complete_handler =
                 [&](const ExploreTaskPtr &task, const ExploreResultPtr &result) {
                     first_calls.calls.append({task, result});
                     f.signals->on_display_tab(sheet->tab_id);
                 },
             .tab_name = QStringLiteral("First"),
             .temporary_task = true});
        f.tm->on_explore(first);
        ExploreTab *temp = f.tm->single_explore_temp_tab;
        QCOMPARE(f.tm->get_current_tab(), temp);

        auto second = ExploreTask::make({.mode = ExploreMode::SELECT_PATH,
                                         .task_complete_handler = second_calls.handler(),
                                         .tab_name = QStringLiteral("Second"),
                                         .temporary_task = true});
        f.tm->on_explore(second);
        QCOMPARE(first_calls.calls.size(), 1);
        QCOMPARE(first_calls.calls.first().first, first);
        QVERIFY(first_calls.calls.first().second->cancelled);
        QVERIFY(second_calls.calls.isEmpty());
        QCOMPARE(f.tm->single_explore_temp_tab, temp);
        QCOMPARE(temp->explore_task, second);
        QVERIFY(!temp->explore_result);
        QCOMPARE(f.tm->get_current_tab(), temp);
        // The page never left the holder: it keeps its header until it is inserted again.
        QCOMPARE(temp->tab_name(), QStringLiteral("Second"));
        QCOMPARE(f.page_titles(), (QStringList{"Explore", "sales", "First"}));

        // The new task still ends as usual, and only once.
        QTest::mouseClick(cancel_button(temp), Qt::LeftButton);
        QCOMPARE(second_calls.calls.size(), 1);
        QCOMPARE(second_calls.calls.first().first, second);
        QCOMPARE(first_calls.calls.size(), 1);
        QVERIFY(temp->is_hidden_tab);
    }

    // Going to another tab while a dialog's task waits in the temporary tab ends that task once,
    // cancelled, from inside the change of tab: the temporary tab leaves and the requester hears.
    void leaving_a_waiting_dialog_task_ends_it_once()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        f.open_sheet(QStringLiteral("other"));
        HandlerCalls calls;
        auto task = ExploreTask::make(
            {.mode = ExploreMode::SELECT_PATH,
             .tab_id = sheet->tab_id,
             .task_complete_handler =
                 [&](const ExploreTaskPtr &t, const ExploreResultPtr &result) {
                     calls.calls.append({t, result});
                     f.signals->on_display_tab(sheet->tab_id);
                 },
             .tab_name = QStringLiteral("Pick"),
             .temporary_task = true});
        f.signals->on_start_explore_task(task);
        ExploreTab *temp = f.tm->single_explore_temp_tab;
        QCOMPARE(f.tm->get_current_tab(), temp);
        QCOMPARE(f.page_titles(), (QStringList{"sales", "other", "Pick"}));

        f.window->tab_holder->setCurrentIndex(1);
        QCOMPARE(calls.calls.size(), 1);
        QCOMPARE(calls.calls.first().first, task);
        QVERIFY(calls.calls.first().second->cancelled);
        QVERIFY(temp->is_hidden_tab);
        QCOMPARE(f.page_titles(), (QStringList{"sales", "other"}));
        // The handler showed the requester's tab last.
        QCOMPARE(f.tm->get_current_tab(), sheet);
        // Coming back to the tabs later ends nothing again.
        f.window->tab_holder->setCurrentIndex(1);
        f.window->tab_holder->setCurrentIndex(0);
        QCOMPARE(calls.calls.size(), 1);
    }

    // An accepted answer whose worksheet cannot open adds nothing; the rest of the end still runs.
    void an_answer_whose_worksheet_cannot_open()
    {
        PagekeeperFixture f;
        HandlerCalls calls;
        auto task = ExploreTask::make({.mode = ExploreMode::LOAD,
                                       .task_complete_handler = calls.handler(),
                                       .tab_name = QStringLiteral("Pick"),
                                       .temporary_task = true});
        f.tm->on_explore(task);
        ExploreTab *temp = f.tm->single_explore_temp_tab;
        QVERIFY(temp && !temp->is_hidden_tab);
        const qsizetype listed = f.tm->tab_list.size();
        ProbeSheetview::refuse_open = true;
        ProbeSheetview::deleted_names.clear();
        const auto restore = qScopeGuard([] { ProbeSheetview::refuse_open = false; });
        const ExploreResultPtr answer = ExploreResult::make(
            {.conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(f.csv_path(QStringLiteral("sales")))});
        f.signals->on_explore_task_finished(task, answer);
        // The refused worksheet ran its own clean-up.
        QCOMPARE(ProbeSheetview::deleted_names, QStringList{"sales"});
        QCOMPARE(f.tm->tab_list.size(), listed);
        QVERIFY(f.tm->get_all_sheetview_names().isEmpty());
        QVERIFY(temp->is_hidden_tab);
        QCOMPARE(calls.calls.size(), 1);
        QCOMPARE(calls.calls.first().second, answer);
        QVERIFY(f.shown.isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A cancelled task of the shared Explore tab while there is none (it could not open) takes
    // no other tab's page out; the requester still hears the answer.
    void a_cancel_without_an_explore_tab_leaves_the_pages()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("sales"));
        QVERIFY(!f.tm->single_explore_tab);
        HandlerCalls calls;
        auto task = ExploreTask::make({.mode = ExploreMode::SELECT_PATH, .task_complete_handler = calls.handler()});
        f.signals->on_explore_task_finished(task, ExploreResult::make({.cancelled = true}));
        QCOMPARE(f.page_titles(), QStringList{"sales"});
        QCOMPARE(f.tm->get_current_tab(), sheet);
        QVERIFY(!sheet->is_hidden_tab);
        QCOMPARE(calls.calls.size(), 1);
        QVERIFY(calls.calls.first().second->cancelled);
    }

    void an_answer_without_a_source_is_refused()
    {
        PagekeeperFixture f;
        auto task = ExploreTask::make({.mode = ExploreMode::LOAD});
        QVERIFY_THROWS_EXCEPTION(SystemError,
                                 f.tm->_on_explore_task_finished(task, ExploreResult::make({.cancelled = false})));
        QCOMPARE(f.tm->tab_list.size(), 0);
        // With a temporary task shown: no worksheet, the temporary tab stays, the requester hears nothing.
        HandlerCalls calls;
        auto temporary = ExploreTask::make({.mode = ExploreMode::LOAD,
                                            .task_complete_handler = calls.handler(),
                                            .tab_name = QStringLiteral("Pick"),
                                            .temporary_task = true});
        f.tm->on_explore(temporary);
        const qsizetype listed = f.tm->tab_list.size();
        QVERIFY_THROWS_EXCEPTION(
            SystemError, f.tm->_on_explore_task_finished(temporary, ExploreResult::make({.cancelled = false})));
        QCOMPARE(f.tm->tab_list.size(), listed);
        QVERIFY(!f.tm->single_explore_temp_tab->is_hidden_tab);
        QVERIFY(calls.calls.isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 ExploreTask::make({.mode = ExploreMode::LOAD, .enabled_conn_type_list = QList{vantrelcore::VTLConn::S3},
                                                    .disabled_conn_type_list = QList{vantrelcore::VTLConn::MYSQL}}));
    }
};

QTEST_MAIN(TestExploreTasks)
#include "tst_explore_tasks.moc"
