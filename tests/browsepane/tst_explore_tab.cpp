// The Explore tab: its connection-type list for each task, the commands and key field shown per
// type and kind of task, OK in each mode (results, refusals and their messages), Cancel and
// leaving the tab, quick load, files the application cannot read, configuration files and
// notebook pages of node files.
#include <QtTest>

#include <QScopeGuard>
#include <QToolBar>

#include "browsebase/cloud_node_explorer.h"
#include "browsepane/run_script_thread.h"
#include "bucketsource/s3_explorer.h"
#include "bucketsource/s3_widget.h"
#include "eventhub/signal_registry.h"
#include "explore_tab_fixture.h"
#include "support/log_capture.h"
#include "nodefilesource/node_file_explorer.h"
#include "runtimecontext/app_state.h"
#include "foldbox/collapsible_box.h"
#include "hierarchy_models/vtl_directory_tree_model.h"
#include "sqlsources/db_explorers.h"
#include "sqlsources/relational_widget.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/cloud/local_node_provider.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/conn/relational_conn_conf.h"
#include "vantrelcore/core_def.h"

using namespace vantrel;
using vantrelcore::VTLConn;

namespace {

ExploreTaskPtr load_task() { return ExploreTask::make({.mode = ExploreMode::LOAD, .default_conn_type = VTLConn::LOCAL_FILE}); }

// The connection types the list shows, top to bottom.
QList<VTLConn> listed_types(ExploreTab *tab)
{
    QList<VTLConn> types;
    for (int row = 0; row < tab->conn_type_list_widget->count(); ++row)
        types << tab->conn_type_list_widget->item(row)->data(Qt::UserRole).value<VTLConn>();
    return types;
}

bool action_visible(ExploreTab *tab, const QString &name) { return tab->_find_action(name)->toolbar_action->isVisible(); }

QString local_path(const ExploreResultPtr &result)
{
    return static_cast<vantrelcore::LocalFileConnConf &>(*result->conn_conf).file_path();
}

}  // namespace

class TestExploreTab : public QObject {
    Q_OBJECT

private:
    // The addresses of the notebook pages the tab asks to open, in order.
    QStringList notebook_urls;
    const QStringList &record_notebook_urls(ExploreTabFixture &f)
    {
        notebook_urls.clear();
        f.signals->connect_to_on_open_ext_svc_web_page(
            f.window.get(), [this](const QString &, const QString &url, const CloudNodePtr &, const QString &, const QString &) {
                notebook_urls << url;
            });
        return notebook_urls;
    }

private Q_SLOTS:
    void the_list_follows_the_task()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        QStringList listed;
        for (int row = 0; row < tab->conn_type_list_widget->count(); ++row)
            listed << tab->conn_type_list_widget->item(row)->text();
        QCOMPARE(listed.first(), QStringLiteral("Local File"));
        // The databases close the list, in their fixed order.
        QStringList databases;
        for (VTLConn type : {VTLConn::REDSHIFT, VTLConn::SNOWFLAKE, VTLConn::POSTGRESQL, VTLConn::MYSQL, VTLConn::SQLITE,
                             VTLConn::ATHENA, VTLConn::HIVE_HADOOP, VTLConn::MSSQL, VTLConn::ORACLE, VTLConn::ELASTIC_SEARCH,
                             VTLConn::AWS_ELASTIC_SEARCH, VTLConn::CUSTOM_DB})
            databases << vantrelcore::VTLConnNames::get_name(type);
        QCOMPARE(listed.mid(listed.size() - databases.size()), databases);
        const int all_types = int(listed.size());
        QCOMPARE(listed_types(tab).mid(0, 3), (QList{VTLConn::LOCAL_FILE, VTLConn::NODE_FILE, VTLConn::S3}));
        QCOMPARE(all_types, 3 + int(databases.size()));
        QCOMPARE(tab->conn_type_list_widget->iconSize(), QSize(35, 35));
        // Each entry shows the picture of its own explorer's type.
        const auto image = [](const QIcon &icon) { return icon.pixmap(QSize(35, 35)).toImage(); };
        for (int row = 0; row < tab->conn_type_list_widget->count(); ++row) {
            const VTLConn type = listed_types(tab).at(row);
            const auto owner = std::find_if(tab->connection_explorers.cbegin(), tab->connection_explorers.cend(),
                                            [type](const auto &explorer) { return explorer->conn_type == type; });
            QVERIFY(owner != tab->connection_explorers.cend());
            const QImage shown = image(tab->conn_type_list_widget->item(row)->icon());
            QVERIFY2(!shown.isNull(), qPrintable(listed.at(row)));
            QVERIFY2(shown == image((*owner)->get_icon()), qPrintable(listed.at(row)));
        }
        QVERIFY(image(tab->conn_type_list_widget->item(0)->icon()) != image(tab->conn_type_list_widget->item(2)->icon()));
        QVERIFY(qobject_cast<LocalFileExplorer *>(tab->active_conn_explorer()));
        QCOMPARE(ExploreTabFixture::ok_button(tab)->text(), QStringLiteral("  Load  "));

        auto *local = qobject_cast<LocalFileExplorer *>(tab->active_conn_explorer());
        QVERIFY(local && local->navigate_widget_box);
        // The folder tree is listed in the background; the section shows once it is there.
        local->reload();
        QTRY_VERIFY(local->navigate_widget_box->isVisibleTo(tab->tab_widget));
        // The key chosen for the former task does not carry over: emptying the list, which had a
        // current entry, clears the key field.
        QVERIFY(tab->conn_type_list_widget->currentItem());
        tab->selected_key_line_edit->setText(QStringLiteral("/data/for_the_former_task.csv"));
        tab->update_explore_task(ExploreTask::make({.mode = ExploreMode::LOAD,
                                                    .enabled_conn_type_list = QList{VTLConn::NODE_FILE, VTLConn::LOCAL_FILE},
                                                    .default_conn_type = VTLConn::NODE_FILE}));
        QVERIFY(tab->selected_key_line_edit->text().isEmpty());
        QCOMPARE(listed_types(tab), (QList{VTLConn::LOCAL_FILE, VTLConn::NODE_FILE}));
        // A new task chooses no entry, not even its default, until the tab comes to the front:
        // the explorer shown before stays shown and active, and the commands stay its own.
        QVERIFY(!tab->conn_type_list_widget->currentItem());
        QCOMPARE(tab->active_conn_explorer(), local);
        QVERIFY(local->navigate_widget_box->isVisibleTo(tab->tab_widget));
        QVERIFY(action_visible(tab, ExploreTab::ACTION_NAME_NEW_FOLDER));
        QVERIFY(!action_visible(tab, ExploreTab::ACTION_NAME_UPLOAD));
        const auto without_local = ExploreTask::make({.mode = ExploreMode::LOAD, .disabled_conn_type_list = QList{VTLConn::LOCAL_FILE}});
        // With no entry current, rebuilding the list leaves the typed key alone.
        tab->selected_key_line_edit->setText(QStringLiteral("typed.csv"));
        tab->update_explore_task(without_local);
        QCOMPARE(tab->selected_key_line_edit->text(), QStringLiteral("typed.csv"));
        QCOMPARE(tab->conn_type_list_widget->count(), all_types - 1);
        QCOMPARE(listed_types(tab).first(), VTLConn::NODE_FILE);
        // Every explorer serves the task, listed or not.
        for (const auto &explorer : tab->connection_explorers)
            QCOMPARE(explorer->explore_task, without_local);
        // An entry names its type in its text and tip, and can only be chosen.
        QListWidgetItem *entry = tab->conn_type_list_widget->item(0);
        QCOMPARE(entry->toolTip(), entry->text());
        QCOMPARE(entry->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QVERIFY(!entry->icon().isNull());
        IExploreConnections *shown_before = tab->active_conn_explorer();
        tab->update_explore_task(ExploreTask::make({.mode = ExploreMode::LOAD, .enabled_conn_type_list = QList<VTLConn>{}}));
        QCOMPARE(tab->conn_type_list_widget->count(), 0);
        QVERIFY(!tab->conn_type_list_widget->currentItem());
        // The explorer shown before stays the active one.
        QVERIFY(shown_before);
        QCOMPARE(tab->active_conn_explorer(), shown_before);
    }

    // An explorer type that makes no explorer, or one without a connection type, stops the
    // building of the explorers with the reason.
    void explorer_types_must_be_explorers_data()
    {
        QTest::addColumn<bool>("makes_one");
        QTest::addColumn<QString>("error");
        QTest::newRow("no explorer") << false << "NotAnExplorer doesn't implement IExploreConnections";
        QTest::newRow("no connection type")
            << true << "All non-ABC IExploreConnections child classes need to define conn_type. Not defined for NotAnExplorer";
    }
    void explorer_types_must_be_explorers()
    {
        QFETCH(bool, makes_one);
        QFETCH(QString, error);
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        tab->connection_explorer_types = {
            {QStringLiteral("NotAnExplorer"), [makes_one](const ExplorerArgs &args) -> std::unique_ptr<IExploreConnections> {
                 if (!makes_one)
                     return nullptr;
                 auto explorer = std::make_unique<LocalFileExplorer>(args);
                 explorer->conn_type.reset();
                 return explorer;
             }}};
        QString raised;
        try {
            tab->_create_connection_explorers();
        } catch (const vantrelcore::VTLError &e) {
            raised = e.message();
        }
        QCOMPARE(raised, error);
        QVERIFY(tab->connection_explorers.empty());
    }

    // A tab as its constructor leaves it, before it is shown: its slots, its page and its fields.
    void a_new_tab_as_built_data()
    {
        QTest::addColumn<bool>("temporary");
        QTest::newRow("shared") << false;
        QTest::newRow("temporary") << true;
    }
    void a_new_tab_as_built()
    {
        QFETCH(bool, temporary);
        ExploreTabFixture f;
        auto tab = Tab::create<ExploreTab>(3, QStringLiteral("Explore"), f.state.get(),
                                           ExploreTask::make({.mode = ExploreMode::LOAD, .temporary_task = temporary}));
        // Building the tab starts no job: no listing or preview runs before a type is chosen.
        QVERIFY(f.state->thread_manager->running_threads().isEmpty());
        QVERIFY(f.state->thread_manager->findChildren<QThread *>().isEmpty());
        tab->selected_key_line_edit->setText(QStringLiteral("typed.csv"));
        QCOMPARE(bool(f.state->get_explorer_selected_key_temp), temporary);
        QCOMPARE(bool(f.state->get_explorer_selected_key), !temporary);
        const auto &slot = temporary ? f.state->get_explorer_selected_key_temp : f.state->get_explorer_selected_key;
        QCOMPARE(slot(), QStringLiteral("typed.csv"));
        // The other kind's explorer slot is not read.
        IExploreConnections *of_other_kind = tab->connection_explorers.at(2).get();
        (temporary ? f.state->active_conn_explorer : f.state->active_conn_explorer_temp) = of_other_kind;
        QVERIFY(tab->active_conn_explorer() != of_other_kind);
        tab->set_active_conn_explorer(tab->connection_explorers.at(1).get());
        QCOMPARE(temporary ? f.state->active_conn_explorer_temp : f.state->active_conn_explorer,
                 tab->connection_explorers.at(1).get());
        QCOMPARE(temporary ? f.state->active_conn_explorer : f.state->active_conn_explorer_temp, of_other_kind);
        QCOMPARE(tab->active_conn_explorer(), tab->connection_explorers.at(1).get());
        (temporary ? f.state->active_conn_explorer : f.state->active_conn_explorer_temp) = nullptr;

        // Made as the tab manager makes it, with no state: the tab's own default, not the base's.
        QCOMPARE(tab->state(), TabState::UNKNOWN);
        QVERIFY(!tab->ready());
        QVERIFY(tab->open());
        QVERIFY(tab->open(std::nullopt));
        QVERIFY(tab->open(QVariantMap{{QStringLiteral("any"), 1}}));
        QVERIFY(ExploreTabFixture::ok_button(tab.get())->isEnabled());
        QVERIFY(ExploreTabFixture::cancel_button(tab.get())->isEnabled());
        tab->on_preview_ready();
        QVERIFY(ExploreTabFixture::ok_button(tab.get())->isEnabled());
        // The tab's preview panel calls it: a preview shown there enables OK again.
        ExploreTabFixture::ok_button(tab.get())->setEnabled(false);
        tab->preview_manager->display(QStringLiteral("id,qty"), nullptr, 10, 3, 3);
        QVERIFY(ExploreTabFixture::ok_button(tab.get())->isEnabled());
        QVERIFY(tab->toolbar_title->isHidden());
        QCOMPARE(tab->toolbar_title->text(), QString());
        QCOMPARE(tab->toolbar_title->parent(), f.window.get());
        QVERIFY(!tab->toolbar_title_action);
        QVERIFY(!tab->explore_result);
        QVERIFY(!tab->source_conn_conf);
        QCOMPARE(tab->connection_explorers.size(), size_t(15));
        // Every type is listed, none chosen yet: the main window or the focus chooses one.
        QCOMPARE(tab->conn_type_list_widget->count(), 15);
        QVERIFY(!tab->conn_type_list_widget->currentItem());
        QCOMPARE(tab->selected_key_line_edit->placeholderText(), QStringLiteral("Type or select an item above"));
        QCOMPARE(tab->button_box->objectName(), QStringLiteral("buttonBox"));
        QCOMPARE(tab->conn_type_list_widget->maximumSize(), QSize(190, 50000));
        QCOMPARE(tab->conn_type_list_widget->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(tab->conn_type_list_widget->iconSize(), QSize(35, 35));
        QCOMPARE(tab->conn_type_list_widget->spacing(), 5);
        QCOMPARE(tab->conn_type_list_widget->frameShape(), QFrame::NoFrame);
        // The type names one point above the list's own font; the task's title four above a label's.
        const QListWidget plain_list(tab->tab_widget);
        const QLabel plain_label(f.window.get());
        QCOMPARE(tab->conn_type_list_widget->font().pointSize(), plain_list.font().pointSize() + 1);
        QCOMPARE(tab->toolbar_title->font().pointSize(), plain_label.font().pointSize() + 4);
        QCOMPARE(tab->toolbar_title->contentsMargins(), QMargins(10, 10, 10, 10));
        QCOMPARE(tab->button_box->contentsMargins(), QMargins(10, 10, 10, 10));
        QCOMPARE(tab->tab_widget->layout(), tab->primary_h_layout.data());
        QCOMPARE(tab->primary_v_layout->contentsMargins(), QMargins(0, 10, 0, 0));
        QCOMPARE(tab->secondary_v_layout->contentsMargins(), QMargins(13, 0, 0, 0));
        QCOMPARE(tab->container_v_layout->contentsMargins(), QMargins(0, 10, 0, 0));
        QCOMPARE(tab->container_v_layout->itemAt(0)->layout(), tab->primary_v_layout.data());
        QCOMPARE(tab->container_v_layout->itemAt(1)->layout(), tab->secondary_v_layout.data());
        QCOMPARE(tab->h_layout_inside_secondary_v_layout->indexOf(tab->button_box), 1);
        QCOMPARE(tab->h_layout_inside_secondary_v_layout->itemAt(1)->alignment(), Qt::AlignRight);
        QCOMPARE(tab->h_layout_inside_secondary_v_layout->stretch(1), 0);
        QCOMPARE(tab->h_layout_inside_secondary_v_layout->indexOf(tab->selected_key_line_edit), 0);
        QCOMPARE(tab->secondary_v_layout->itemAt(0)->layout(), tab->h_layout_inside_secondary_v_layout.data());
        // The page's layouts under the names road tests and style rules look for, with their
        // margins and alignments: the list and the right-hand column keep to the top left.
        QCOMPARE(tab->primary_h_layout->objectName(), QStringLiteral("primary_h_layout"));
        QCOMPARE(tab->primary_v_layout->objectName(), QStringLiteral("primary_v_layout"));
        QCOMPARE(tab->secondary_v_layout->objectName(), QStringLiteral("secondary_v_layout"));
        QCOMPARE(tab->h_layout_inside_secondary_v_layout->objectName(),
                 QStringLiteral("h_layout_inside_secondary_v_layout"));
        QCOMPARE(tab->container_v_layout->objectName(), QStringLiteral("container_v_layout"));
        QCOMPARE(tab->conn_type_list_widget->objectName(), QStringLiteral("conn_type_list_widget"));
        QCOMPARE(tab->toolbar_title->objectName(), QStringLiteral("toolbar_title"));
        QCOMPARE(tab->primary_h_layout->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(tab->primary_h_layout->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(tab->primary_v_layout->alignment(), Qt::AlignTop);
        QCOMPARE(tab->container_v_layout->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(tab->primary_h_layout->indexOf(tab->conn_type_list_widget), 0);
        QCOMPARE(tab->primary_h_layout->itemAt(1)->layout(), tab->container_v_layout.data());
        // The explorer area holds one stretch of 100, made before any explorer or preview widget.
        QList<int> stretches;
        for (int i = 0; i < tab->primary_v_layout->count(); ++i)
            if (tab->primary_v_layout->itemAt(i)->spacerItem())
                stretches << tab->primary_v_layout->stretch(i);
        QCOMPARE(stretches, QList<int>{100});
        QCOMPARE(tab->conn_type_list_widget->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(tab->conn_type_list_widget->sizePolicy().horizontalStretch(), 0);
        QCOMPARE(tab->conn_type_list_widget->sizePolicy().verticalStretch(), 0);
        QCOMPARE(tab->conn_type_list_widget->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(tab->conn_type_list_widget->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(tab->conn_type_list_widget->parentWidget(), tab->tab_widget.data());
        QCOMPARE(tab->conn_type_list_widget->runtimecontext, f.state.get());
        QCOMPARE(tab->button_box->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(tab->button_box->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(tab->button_box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // Shown on a wide window, the list still keeps to its width.
        f.window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
        f.window->tab_holder->setCurrentWidget(tab->tab_widget);
        QTRY_VERIFY(tab->conn_type_list_widget->isVisible());
        QVERIFY(tab->conn_type_list_widget->width() <= 190);
    }

    // The slot that active_conn_explorer reads and writes follows the task the tab serves at the
    // moment, not the one it was built for.
    void the_active_explorer_slot_follows_the_task_of_the_moment_data()
    {
        QTest::addColumn<bool>("built_temporary");
        QTest::newRow("built for the shared task") << false;
        QTest::newRow("built for a dialog's task") << true;
    }
    void the_active_explorer_slot_follows_the_task_of_the_moment()
    {
        QFETCH(bool, built_temporary);
        ExploreTabFixture f;
        auto tab = Tab::create<ExploreTab>(3, QStringLiteral("Explore"), f.state.get(),
                                           ExploreTask::make({.mode = ExploreMode::LOAD, .temporary_task = built_temporary}));
        IExploreConnections *in_plain = tab->connection_explorers.at(0).get();
        IExploreConnections *in_temp = tab->connection_explorers.at(2).get();
        IExploreConnections *chosen = tab->connection_explorers.at(1).get();
        const auto clear = qScopeGuard([&f] {
            f.state->active_conn_explorer = nullptr;
            f.state->active_conn_explorer_temp = nullptr;
        });
        for (const bool temporary : {!built_temporary, built_temporary}) {
            tab->update_explore_task(ExploreTask::make({.mode = ExploreMode::LOAD, .temporary_task = temporary}));
            f.state->active_conn_explorer = in_plain;
            f.state->active_conn_explorer_temp = in_temp;
            QCOMPARE(tab->active_conn_explorer(), temporary ? in_temp : in_plain);
            tab->set_active_conn_explorer(chosen);
            QCOMPARE(f.state->active_conn_explorer, temporary ? in_plain : chosen);
            QCOMPARE(f.state->active_conn_explorer_temp, temporary ? chosen : in_temp);
            QCOMPARE(tab->active_conn_explorer(), chosen);
        }
    }

    // Each Explore tab builds one preview section and one node client (on the application's
    // cloud manager) and hands both to every explorer, together with its page and explorer area:
    // previews from different explorers land in the one section, and another tab has its own.
    void the_explorers_share_the_tabs_preview_and_node_client()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        ExploreTab *other = f.open_tab(ExploreTask::make({.mode = ExploreMode::SAVE, .temporary_task = true}), 5);
        for (ExploreTab *t : {tab, other}) {
            QVERIFY(t->api_manager && t->preview_manager);
            QCOMPARE(t->api_manager->cloud_manager, f.state->cloud_manager);
            QCOMPARE(t->connection_explorers.size(), size_t(15));
            for (const auto &explorer : t->connection_explorers) {
                QCOMPARE(explorer->preview_manager, t->preview_manager.get());
                QCOMPARE(explorer->api_manager, t->api_manager);
                QCOMPARE(explorer->parent_widget.data(), t->tab_widget.data());
                QCOMPARE(explorer->parent_v_layout, t->primary_v_layout.data());
                QCOMPARE(explorer->runtimecontext, f.state.get());
            }
        }
        QVERIFY(tab->api_manager != other->api_manager);
        QVERIFY(tab->preview_manager.get() != other->preview_manager.get());

        tab->connection_explorers.at(0)->preview_manager->display_simple(QStringLiteral("from local files"));
        tab->connection_explorers.at(2)->preview_manager->display_simple(QStringLiteral("from S3"));
        QList<CollapsibleBox *> previews;
        for (CollapsibleBox *box : tab->tab_widget->findChildren<CollapsibleBox *>())
            if (box->toggle_button->text() == QLatin1String("Preview"))
                previews << box;
        QCOMPARE(previews.size(), 1);
        QCOMPARE(tab->preview_manager->widget->ui.text_edit->toPlainText(), QStringLiteral("from S3"));
        QCOMPARE(tab->tool_tip, QString());
    }

    // A tab is always built for a task: without one the construction is refused with the reason
    // rather than reading the kind of a task that is not there.
    void a_tab_without_a_task_is_refused()
    {
        ExploreTabFixture f;
        try {
            Tab::create<ExploreTab>(3, QStringLiteral("Explore"), f.state.get(), nullptr);
            QFAIL("an Explore tab was built without a task");
        } catch (const vantrelcore::VTLError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("An Explore tab needs an explore task"));
        }
        QVERIFY(!f.state->get_explorer_selected_key);
        QVERIFY(!f.state->get_explorer_selected_key_temp);
    }

    // Choosing a database type shows its form; OK hands on the form read into a configuration.
    void a_database_type_hands_on_its_form()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        QListWidget *list = tab->conn_type_list_widget;
        const QList<QListWidgetItem *> items = list->findItems(QStringLiteral("SQLite"), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        auto *explorer = qobject_cast<SqLiteExplorer *>(tab->active_conn_explorer());
        QVERIFY(explorer);
        QVERIFY(explorer->widget_box->isVisible() && explorer->sql_query_widget_box->isVisible());

        f.shown.clear();
        QTest::mouseClick(ExploreTabFixture::ok_button(tab), Qt::LeftButton);
        QVERIFY(f.endings.isEmpty());
        QCOMPARE(f.shown.size(), 1);
        QVERIFY(f.shown.first().text.contains(QStringLiteral("Database File Path field is not valid.")));

        QLineEdit *path = explorer->widget->ui.dynamic_field_line_edits.first();
        QTest::keyClicks(path, QStringLiteral("data/music.db"));
        QTest::mouseClick(ExploreTabFixture::ok_button(tab), Qt::LeftButton);
        QCOMPARE(f.endings.size(), 1);
        auto *conf = dynamic_cast<vantrelcore::SqLiteConnConf *>(f.endings.first().second->conn_conf.get());
        QVERIFY(conf);
        QCOMPARE(conf->text(QStringLiteral("file_path")), QStringLiteral("data/music.db"));
        QCOMPARE(conf->sql_query(), explorer->get_sample_sql());

        // Back on local files, the database boxes are out of sight.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QVERIFY(!explorer->widget_box->isVisible());
    }

    // Picking a type puts away whatever explorer was on screen, also one that a new task has
    // taken out of the list meanwhile: only the chosen explorer's sections stay in sight.
    void picking_a_type_leaves_only_its_explorer_in_sight_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("first_filtered_out");  // a new task drops the first type before the second pick
        QTest::newRow("one database after another") << "SQLite" << "PostgreSQL" << false;
        QTest::newRow("back up the list") << "Oracle" << "MySQL" << false;
        QTest::newRow("shown type dropped by the next task") << "SQLite" << "PostgreSQL" << true;
        QTest::newRow("dropped type after the pick") << "MySQL" << "Oracle" << true;
        QTest::newRow("bucket store, then a database") << "S3" << "SQLite" << false;
        QTest::newRow("bucket store dropped by the next task") << "S3" << "SQLite" << true;
    }
    void picking_a_type_leaves_only_its_explorer_in_sight()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, first_filtered_out);
        ExploreTabFixture f;
        f.answer = QMessageBox::No;
        ExploreTab *tab = f.open_tab(ExploreTask::make({.mode = ExploreMode::LOAD}));
        QListWidget *list = tab->conn_type_list_widget;
        const auto pick = [list](const QString &text) {
            const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            list->scrollToItem(items.first());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        };
        // The explorer sections in sight: every widget of the explorer area but the preview.
        const auto in_sight = [tab] {
            QSet<QWidget *> widgets;
            for (int i = 0; i < tab->primary_v_layout->count(); ++i) {
                QWidget *widget = tab->primary_v_layout->itemAt(i)->widget();
                if (widget && widget != tab->preview_manager->widget_box && widget->isVisibleTo(tab->tab_widget))
                    widgets.insert(widget);
            }
            return widgets;
        };
        QVERIFY(in_sight().isEmpty());
        pick(first);
        IExploreConnections *first_explorer = tab->active_conn_explorer();
        QVERIFY(first_explorer);
        QCOMPARE(first_explorer->get_name(), first);
        const QSet<QWidget *> first_sections = in_sight();
        QVERIFY(!first_sections.isEmpty());

        if (first_filtered_out) {
            const VTLConn dropped = *first_explorer->conn_type;
            tab->update_explore_task(ExploreTask::make({.mode = ExploreMode::LOAD, .disabled_conn_type_list = QList{dropped}}));
            f.focus(tab);
            QVERIFY(!listed_types(tab).contains(dropped));
            // Until the user picks another type, the explorer shown stays shown.
            QCOMPARE(tab->active_conn_explorer(), first_explorer);
            QCOMPARE(in_sight(), first_sections);
        }

        pick(second);
        QVERIFY(tab->active_conn_explorer());
        QCOMPARE(tab->active_conn_explorer()->get_name(), second);
        const QSet<QWidget *> second_sections = in_sight();
        QVERIFY(!second_sections.isEmpty());
        QVERIFY(!second_sections.intersects(first_sections));
        if (!first_filtered_out) {
            // And back: the second explorer goes out of sight in turn.
            pick(first);
            QCOMPARE(in_sight(), first_sections);
        }
    }

    // A new task whose default is the type already on screen switches in full: every explorer
    // is hidden before the chosen one shows again, so the preview left from before goes away.
    void choosing_the_type_on_screen_puts_the_preview_away()
    {
        ExploreTabFixture f;
        f.answer = QMessageBox::No;
        ExploreTab *tab = f.open_tab(load_task());
        QListWidget *list = tab->conn_type_list_widget;
        const QList<QListWidgetItem *> items = list->findItems(QStringLiteral("SQLite"), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        auto *sqlite = qobject_cast<SqLiteExplorer *>(tab->active_conn_explorer());
        QVERIFY(sqlite);
        tab->preview_manager->display_simple(QStringLiteral("id,name\n1,Oslo"));
        QVERIFY(tab->preview_manager->widget_box->isVisibleTo(tab->tab_widget));

        tab->update_explore_task(ExploreTask::make({.mode = ExploreMode::LOAD, .default_conn_type = VTLConn::SQLITE}));
        f.focus(tab);
        QCOMPARE(list->currentItem()->data(Qt::UserRole).value<VTLConn>(), VTLConn::SQLITE);
        QCOMPARE(tab->active_conn_explorer(), sqlite);
        QVERIFY(sqlite->widget_box->isVisibleTo(tab->tab_widget));
        QVERIFY(!tab->preview_manager->widget_box->isVisibleTo(tab->tab_widget));
    }

    void commands_and_key_field_per_type_and_task()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        for (const QString &shown : {ExploreTab::ACTION_NAME_RELOAD, ExploreTab::ACTION_NAME_DELETE, ExploreTab::ACTION_NAME_NEW_FOLDER,
                                     ExploreTab::ACTION_NAME_COPY, ExploreTab::ACTION_NAME_PASTE})
            QVERIFY2(action_visible(tab, shown), qPrintable(shown));
        for (const QString &hidden : {ExploreTab::ACTION_NAME_UPLOAD, ExploreTab::ACTION_NAME_DOWNLOAD,
                                      ExploreTab::ACTION_NAME_RUN_SCRIPT, ExploreTab::ACTION_NAME_INSTALL_DRIVER})
            QVERIFY2(!action_visible(tab, hidden), qPrintable(hidden));
        QVERIFY(tab->selected_key_line_edit->isVisible());
        QCOMPARE(tab->get_mainframe_actions_to_hide(),
                 (QStringList{"save", "save_as", "save_toolbar", "rename", "export_data", "apply_steps"}));
        // The same list without a tab.
        QCOMPARE(ExploreTab::mainframe_actions_to_hide(),
                 (QStringList{"save", "save_as", "save_toolbar", "rename", "export_data", "apply_steps"}));

        // The node's files: the commands that work on a node show.
        auto node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("n1");
        node->instance_id = QStringLiteral("i-1");
        node->ready = true;
        f.state->current_ready_node = node;
        tab->conn_type_list_widget->setCurrentRow(1);
        QVERIFY(qobject_cast<NodeFileExplorer *>(tab->active_conn_explorer()));
        for (const QString &shown : {ExploreTab::ACTION_NAME_RELOAD, ExploreTab::ACTION_NAME_UPLOAD, ExploreTab::ACTION_NAME_DOWNLOAD,
                                     ExploreTab::ACTION_NAME_RUN_SCRIPT, ExploreTab::ACTION_NAME_DELETE,
                                     ExploreTab::ACTION_NAME_NEW_FOLDER, ExploreTab::ACTION_NAME_COPY, ExploreTab::ACTION_NAME_PASTE})
            QVERIFY2(action_visible(tab, shown), qPrintable(shown));
        QVERIFY(!action_visible(tab, ExploreTab::ACTION_NAME_INSTALL_DRIVER));
        QVERIFY(tab->selected_key_line_edit->isVisible());
        tab->conn_type_list_widget->setCurrentRow(0);
        f.state->current_ready_node = nullptr;

        // A dialog's temporary task: its title in the tool bar before Open, Reload as the only command.
        ExploreTab *temp = f.open_tab(ExploreTask::make({.mode = ExploreMode::SAVE,
                                                         .default_conn_type = VTLConn::LOCAL_FILE,
                                                         .toolbar_title = QStringLiteral("Select output destination"),
                                                         .tab_name = QStringLiteral("Save to"),
                                                         .temporary_task = true}),
                                      7);
        QCOMPARE(temp->toolbar_title->text(), QStringLiteral("Select output destination"));
        const QList<QAction *> actions = f.window->toolbar->actions();
        QCOMPARE(actions.indexOf(temp->toolbar_title_action) + 1, actions.indexOf(f.window->action_open));
        QVERIFY(action_visible(temp, ExploreTab::ACTION_NAME_RELOAD));
        for (const QString &hidden : {ExploreTab::ACTION_NAME_UPLOAD, ExploreTab::ACTION_NAME_DOWNLOAD,
                                      ExploreTab::ACTION_NAME_RUN_SCRIPT, ExploreTab::ACTION_NAME_NEW_FOLDER,
                                      ExploreTab::ACTION_NAME_INSTALL_DRIVER, ExploreTab::ACTION_NAME_COPY,
                                      ExploreTab::ACTION_NAME_PASTE, ExploreTab::ACTION_NAME_DELETE}) {
            QVERIFY2(!action_visible(temp, hidden), qPrintable(hidden));
            QVERIFY2(!temp->_find_action(hidden)->popup_action->isVisible(), qPrintable(hidden));
        }
        QVERIFY(temp->selected_key_line_edit->isVisible());
        // Prepared again while the title stands in the tool bar (shown once the bar has laid it
        // out): it is not put in a second time.
        QTRY_VERIFY(temp->toolbar_title->isVisible());
        QAction *title_action = temp->toolbar_title_action;
        const qsizetype tool_bar_actions = f.window->toolbar->actions().size();
        temp->reset_toolbar_actions();
        QCOMPARE(temp->toolbar_title_action, title_action);
        QCOMPARE(f.window->toolbar->actions().size(), tool_bar_actions);
        QCOMPARE(f.window->toolbar->actions().count(temp->toolbar_title_action), 1);
        // The temporary tab has slots of its own.
        QVERIFY(f.state->active_conn_explorer_temp && f.state->active_conn_explorer_temp != f.state->active_conn_explorer);
    }

    // A dialog's temporary tab has a local-disk explorer of its own, which nothing lists for it:
    // shown on the local files, its Navigate section stays folded and out of sight until the
    // user presses Reload, which lists the top level only (the default folder stays closed).
    void a_temporary_tab_lists_the_local_disk_on_reload_only_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("path pick") << int(ExploreMode::SELECT_PATH);
        QTest::newRow("save") << int(ExploreMode::SAVE);
    }
    void a_temporary_tab_lists_the_local_disk_on_reload_only()
    {
        QFETCH(int, mode);
        ExploreTabFixture f;
        ExploreTab *shared = f.open_tab(load_task());
        auto *shared_local = qobject_cast<LocalFileExplorer *>(shared->active_conn_explorer());
        QVERIFY(shared_local);
        ExploreTab *temp = f.open_tab(ExploreTask::make({.mode = static_cast<ExploreMode>(mode),
                                                         .default_conn_type = VTLConn::LOCAL_FILE,
                                                         .tab_name = QStringLiteral("Pick"),
                                                         .temporary_task = true}),
                                      7);
        auto *local = qobject_cast<LocalFileExplorer *>(temp->active_conn_explorer());
        QVERIFY(local);
        QVERIFY(local != shared_local);
        QVERIFY(local->navigate_widget_box);
        QCoreApplication::processEvents();
        QVERIFY(!local->navigate_tree_view->model());
        QVERIFY(!local->navigate_widget_box->isVisibleTo(temp->tab_widget));
        QVERIFY(local->navigate_widget_box->content_area->isHidden());

        QAction *reload = temp->_find_action(ExploreTab::ACTION_NAME_RELOAD)->toolbar_action;
        QVERIFY(reload->isVisible());
        QWidget *button = f.window->toolbar->widgetForAction(reload);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(local->navigate_widget_box->isVisibleTo(temp->tab_widget));
        QVERIFY(local->navigate_widget_box->content_area->isVisibleTo(temp->tab_widget));
        const QModelIndex home = local->tree_model()->find_by_key(f.home.path());
        QVERIFY(home.isValid());
        QVERIFY(!local->navigate_tree_view->isExpanded(home));
        QVERIFY(!local->tree_model()->find_by_key(f.data_dir).isValid());
        QVERIFY(f.shown.isEmpty());
    }

    // A dialog's temporary tab hides the main window's own buttons when it takes the tool bar;
    // once its task has ended, preparing the tool bar again does nothing at all.
    void a_temporary_tab_takes_the_tool_bar_until_its_task_ends()
    {
        ExploreTabFixture f;
        QList<bool> toggles;
        // Whether the tab's Reload button still showed when the window was told to hide its own.
        QList<bool> reload_shown_at_toggle;
        f.signals->connect_to_on_mainframe_toggle_toolbar_action_visibility(
            f.window.get(), [&](bool visible) {
                toggles << visible;
                reload_shown_at_toggle << action_visible(f.tabs.back().get(), ExploreTab::ACTION_NAME_RELOAD);
            });
        ExploreTab *temp = f.open_tab(ExploreTask::make({.mode = ExploreMode::SELECT_PATH,
                                                         .default_conn_type = VTLConn::LOCAL_FILE,
                                                         .toolbar_title = QStringLiteral("Select input"),
                                                         .temporary_task = true}),
                                      5);
        // Shown by the tab framework, then hidden for the dialog's task: the window's own buttons
        // go first, while the tab's commands still show, and the tab's commands after them.
        QCOMPARE(toggles, (QList<bool>{true, false}));
        QCOMPARE(reload_shown_at_toggle, (QList<bool>{true, true}));
        QVERIFY(action_visible(temp, ExploreTab::ACTION_NAME_RELOAD));
        QVERIFY(f.window->toolbar->actions().contains(temp->toolbar_title_action));
        temp->lost_focus();
        QCOMPARE(f.endings.size(), 1);
        QVERIFY(!f.window->toolbar->actions().contains(temp->toolbar_title_action));
        temp->reset_toolbar_actions();
        QCOMPARE(toggles, (QList<bool>{true, false}));
        QVERIFY(!f.window->toolbar->actions().contains(temp->toolbar_title_action));
        QVERIFY(!temp->toolbar_title->isVisible());
    }

    // A dialog's task that leaving the tab does not end (a load) gives its title up with the
    // focus; coming back puts it in the tool bar again, once, before Open, with Reload alone.
    void a_temporary_task_puts_its_title_back_when_the_tab_comes_back()
    {
        ExploreTabFixture f;
        ExploreTab *temp = f.open_tab(ExploreTask::make({.mode = ExploreMode::LOAD,
                                                         .default_conn_type = VTLConn::LOCAL_FILE,
                                                         .toolbar_title = QStringLiteral("Select new source"),
                                                         .temporary_task = true}),
                                      6);
        QTRY_VERIFY(temp->toolbar_title->isVisible());
        const auto title_before_open = [&f, temp] {
            const QList<QAction *> actions = f.window->toolbar->actions();
            return actions.indexOf(temp->toolbar_title_action) >= 0
                   && actions.indexOf(temp->toolbar_title_action) + 1 == actions.indexOf(f.window->action_open);
        };
        QVERIFY(title_before_open());

        temp->lost_focus();
        QVERIFY(f.endings.isEmpty());
        QVERIFY(!f.window->toolbar->actions().contains(temp->toolbar_title_action));
        QVERIFY(!temp->toolbar_title->isVisible());
        // Out of the bar, the label stays the main window's, hidden until it is put back.
        QCOMPARE(temp->toolbar_title->parent(), f.window.get());
        QVERIFY(temp->toolbar_title->isHidden());

        f.focus(temp);
        QVERIFY(title_before_open());
        QCOMPARE(f.window->toolbar->actions().count(temp->toolbar_title_action), 1);
        QTRY_VERIFY(temp->toolbar_title->isVisible());
        QCOMPARE(temp->toolbar_title->text(), QStringLiteral("Select new source"));
        // The bar holds this title once: no other widget action carries the label.
        for (QAction *action : f.window->toolbar->actions())
            if (action != temp->toolbar_title_action)
                QVERIFY(f.window->toolbar->widgetForAction(action) != temp->toolbar_title.data());
        for (const QString &name : {ExploreTab::ACTION_NAME_RELOAD, ExploreTab::ACTION_NAME_DELETE,
                                    ExploreTab::ACTION_NAME_NEW_FOLDER, ExploreTab::ACTION_NAME_COPY})
            QVERIFY2(action_visible(temp, name) == (name == ExploreTab::ACTION_NAME_RELOAD), qPrintable(name));
        QVERIFY(temp->selected_key_line_edit->isVisible());
    }

    // The Explore menu holds the nine commands in their order; each has its text and tool tip on
    // its button and entry, and only five have keys.
    void the_explore_menu_and_its_commands_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("picture");
        QTest::newRow("reload") << ExploreTab::ACTION_NAME_RELOAD << "Reload" << "Reload" << ""
                                << ":/rc/img/toolbar/refresh.png";
        QTest::newRow("copy") << ExploreTab::ACTION_NAME_COPY << "Copy" << "Copy selected files and folders" << ""
                              << ":/rc/img/toolbar/copy.png";
        QTest::newRow("paste") << ExploreTab::ACTION_NAME_PASTE << "Paste" << "Paste selected files and folders" << ""
                               << ":/rc/img/toolbar/copy.png";
        QTest::newRow("upload") << ExploreTab::ACTION_NAME_UPLOAD << "Upload" << "Upload to this target" << "Ctrl+U"
                                << ":/rc/img/toolbar/upload.png";
        QTest::newRow("download") << ExploreTab::ACTION_NAME_DOWNLOAD << "Download" << "Download this item(s)" << "Ctrl+D"
                                  << ":/rc/img/toolbar/download.png";
        QTest::newRow("run script") << ExploreTab::ACTION_NAME_RUN_SCRIPT << "Run Script" << "Run this script on node"
                                    << "Ctrl+R" << ":/rc/img/toolbar/script.png";
        QTest::newRow("new folder") << ExploreTab::ACTION_NAME_NEW_FOLDER << "New Folder" << "Add new folder" << "Ctrl+N"
                                    << ":/rc/img/toolbar/new_folder.png";
        QTest::newRow("delete") << ExploreTab::ACTION_NAME_DELETE << "Delete" << "Delete selected files and folders" << ""
                                << ":/rc/img/toolbar/delete.png";
        QTest::newRow("install driver") << ExploreTab::ACTION_NAME_INSTALL_DRIVER << "Install Driver"
                                        << "Install Driver on Node" << "Ctrl+I" << ":/rc/img/toolbar/install_driver.png";
    }
    void the_explore_menu_and_its_commands()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        QFETCH(QString, shortcut);
        QFETCH(QString, picture);
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        const TabAction *menu = tab->_find_action(QStringLiteral("explore_menu"));
        QVERIFY(menu && menu->main_menu);
        QCOMPARE(menu->main_menu->title(), QStringLiteral("Explore"));
        const QList<QAction *> entries = menu->main_menu->actions();
        QCOMPARE(entries.size(), 9);
        const TabAction *command = tab->_find_action(name);
        const QStringList order{"reload", "copy", "paste", "upload", "download", "run_script", "new_folder", "delete",
                                "install_driver"};
        QCOMPARE(entries.indexOf(command->popup_action), order.indexOf(name));
        for (const QAction *action : {command->popup_action.data(), command->toolbar_action.data()}) {
            QCOMPARE(action->text(), text);
            QCOMPARE(action->toolTip(), tooltip);
        }
        QCOMPARE(command->popup_action->shortcut(), QKeySequence(shortcut));
        QVERIFY(!command->popup_action->icon().isNull());
        // Each command shows its own picture (Paste the one of Copy).
        const QImage expected = QIcon(picture).pixmap(QSize(16, 16)).toImage();
        QVERIFY(!expected.isNull());
        QCOMPARE(command->popup_action->icon().pixmap(QSize(16, 16)).toImage(), expected);
        if (name == ExploreTab::ACTION_NAME_PASTE)
            QCOMPARE(command->popup_action->icon().cacheKey(),
                     tab->_find_action(ExploreTab::ACTION_NAME_COPY)->popup_action->icon().cacheKey());
    }

    // Closing the tab hides its commands: every tool-bar button and every menu entry.
    void deleting_the_tab_hides_its_commands()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        QCOMPARE(tab->tab_action_list.size(), 10);
        QVERIFY(tab->_find_action(ExploreTab::ACTION_NAME_RELOAD)->toolbar_action->isVisible());
        QVERIFY(tab->_find_action(ExploreTab::ACTION_NAME_RELOAD)->popup_action->isVisible());
        tab->delete_();
        for (const auto &action : tab->tab_action_list) {
            if (action->name == QLatin1String("explore_menu"))
                continue;
            QVERIFY2(action->toolbar_action && !action->toolbar_action->isVisible(), qPrintable(action->name));
            QVERIFY2(action->popup_action && !action->popup_action->isVisible(), qPrintable(action->name));
        }
    }

    // Each show or hide member switches its commands' button and menu entry together (Copy before
    // Paste), the same when called twice, and never the main window's actions of the same names;
    // it sends no application event and touches nothing else.
    void show_and_hide_members_switch_both_places_data()
    {
        QTest::addColumn<int>("pair");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("reload") << 0 << QStringList{ExploreTab::ACTION_NAME_RELOAD};
        QTest::newRow("upload") << 1 << QStringList{ExploreTab::ACTION_NAME_UPLOAD};
        QTest::newRow("download") << 2 << QStringList{ExploreTab::ACTION_NAME_DOWNLOAD};
        QTest::newRow("copy and paste") << 3 << QStringList{ExploreTab::ACTION_NAME_COPY, ExploreTab::ACTION_NAME_PASTE};
        QTest::newRow("run script") << 4 << QStringList{ExploreTab::ACTION_NAME_RUN_SCRIPT};
        QTest::newRow("new folder") << 5 << QStringList{ExploreTab::ACTION_NAME_NEW_FOLDER};
        QTest::newRow("install driver") << 6 << QStringList{ExploreTab::ACTION_NAME_INSTALL_DRIVER};
        QTest::newRow("delete") << 7 << QStringList{ExploreTab::ACTION_NAME_DELETE};
    }
    void show_and_hide_members_switch_both_places()
    {
        QFETCH(int, pair);
        QFETCH(QStringList, names);
        using Member = void (ExploreTab::*)();
        // Picked by a switch, not from an array of member pointers: in the sanitizer build such
        // an array gave every row the first pair's members.
        const auto member_pair = [](int row) -> std::pair<Member, Member> {
            switch (row) {
            case 0: return {&ExploreTab::_show_reload_action, &ExploreTab::_hide_reload_action};
            case 1: return {&ExploreTab::_show_upload_action, &ExploreTab::_hide_upload_action};
            case 2: return {&ExploreTab::_show_download_action, &ExploreTab::_hide_download_action};
            case 3: return {&ExploreTab::_show_copy_and_paste_actions, &ExploreTab::_hide_copy_and_paste_actions};
            case 4: return {&ExploreTab::_show_run_script_icon, &ExploreTab::_hide_run_script_icon};
            case 5: return {&ExploreTab::_show_new_folder_icon, &ExploreTab::_hide_new_folder_icon};
            case 6: return {&ExploreTab::_show_install_driver_icon, &ExploreTab::_hide_install_driver_icon};
            default: return {&ExploreTab::_show_delete_icon, &ExploreTab::_hide_delete_icon};
            }
        };
        const std::pair<Member, Member> members = member_pair(pair);
        ExploreTabFixture f;
        auto *main_copy = new QAction(QStringLiteral("Copy"), f.window.get());
        main_copy->setObjectName(QStringLiteral("copy"));
        f.window->toolbar->addAction(main_copy);
        ExploreTab *tab = f.open_tab(load_task());
        QStringList all;
        for (const auto &action : tab->tab_action_list)
            all << action->name;
        auto visible = [tab, &all] {
            QStringList shown;
            for (const QString &name : std::as_const(all)) {
                const TabAction *action = tab->_find_action(name);
                if (!action->toolbar_action || name == QLatin1String("explore_menu"))
                    continue;
                // A button and an entry that disagree show up as a name of their own.
                if (action->toolbar_action->isVisible() != action->popup_action->isVisible())
                    shown << QStringLiteral("split:") + name;
                if (action->toolbar_action->isVisible())
                    shown << name;
            }
            return shown;
        };
        // Every switch of a button or entry, in the order made ("copy:bar", "copy:menu", ...).
        auto switched_list = std::make_shared<QStringList>();
        QStringList &switched = *switched_list;
        for (const QString &name : std::as_const(all)) {
            const TabAction *action = tab->_find_action(name);
            if (!action->toolbar_action || name == QLatin1String("explore_menu"))
                continue;
            connect(action->toolbar_action, &QAction::changed, this, [switched_list, name] { *switched_list << name + ":bar"; });
            connect(action->popup_action, &QAction::changed, this, [switched_list, name] { *switched_list << name + ":menu"; });
        }
        const QStringList before = visible();
        // What the members leave alone: the Explore menu itself, the main window's own tool-bar
        // actions, the tab's key field, and the application's events (none is sent).
        const TabAction *explore_menu = tab->_find_action(QStringLiteral("explore_menu"));
        QVERIFY(explore_menu && explore_menu->main_menu);
        QAction *menu_entry = explore_menu->main_menu->menuAction();
        const auto untouched = [&] {
            QStringList state;
            state << QStringLiteral("menu:%1%2").arg(int(menu_entry->isVisible())).arg(int(menu_entry->isEnabled()));
            for (const QAction *own : f.window->toolbar->actions()) {
                bool of_tab = false;
                for (const auto &action : tab->tab_action_list)
                    of_tab = of_tab || action->toolbar_action == own;
                if (!of_tab)
                    state << QStringLiteral("bar:%1:%2%3").arg(own->text()).arg(int(own->isVisible())).arg(int(own->isEnabled()));
            }
            state << QStringLiteral("key field:%1").arg(int(tab->selected_key_line_edit->isVisible()));
            return state;
        };
        const QStringList untouched_before = untouched();
        QCOMPARE(untouched_before.filter(QStringLiteral("bar:Copy:")).size(), 1);
        std::vector<std::unique_ptr<QSignalSpy>> events;
        const QMetaObject *registry = f.signals->metaObject();
        vantrel::SignalRegistry *const app_events = f.signals.get();
        for (int i = registry->methodOffset(); i < registry->methodCount(); ++i)
            if (registry->method(i).methodType() == QMetaMethod::Signal)
                events.push_back(std::make_unique<QSignalSpy>(app_events, registry->method(i)));
        QVERIFY(events.size() > 20);
        const auto sent_events = [&events] {
            QStringList sent;
            for (const auto &spy : events)
                if (!spy->isEmpty())
                    sent << QString::fromLatin1(spy->signal());
            return sent;
        };
        // Hiding switches, in the member's order, those that were shown; showing then switches all.
        QStringList hide_order;
        QStringList show_order;
        for (const QString &name : names) {
            if (before.contains(name))
                hide_order << name + ":bar" << name + ":menu";
            show_order << name + ":bar" << name + ":menu";
        }
        for (int round = 0; round < 2; ++round) {
            switched.clear();
            (tab->*members.second)();
            QCOMPARE(switched, round == 0 ? hide_order : QStringList());
            QStringList expected = before;
            for (const QString &name : names)
                expected.removeAll(name);
            QCOMPARE(visible(), expected);
            QCOMPARE(untouched(), untouched_before);
        }
        for (int round = 0; round < 2; ++round) {
            switched.clear();
            (tab->*members.first)();
            QCOMPARE(switched, round == 0 ? show_order : QStringList());
            QStringList expected = before;
            for (const QString &name : names)
                if (!expected.contains(name))
                    expected << name;
            QStringList got = visible();
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
            QCOMPARE(got, expected);
            QCOMPARE(untouched(), untouched_before);
        }
        QVERIFY(main_copy->isVisible());
        QCOMPARE(sent_events(), QStringList());
    }

    // A member whose action the tab does not have does nothing, and an action with only one of
    // its two Qt actions (button or menu entry) gets only that one switched.
    void members_with_missing_actions()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        TabAction *copy = tab->_find_action(ExploreTab::ACTION_NAME_COPY);
        TabAction *paste = tab->_find_action(ExploreTab::ACTION_NAME_PASTE);
        QVERIFY(copy && paste && copy->popup_action && paste->popup_action);
        const QPointer<QAction> paste_button = paste->toolbar_action;
        const QPointer<QAction> paste_entry = paste->popup_action;
        tab->_show_copy_and_paste_actions();
        QVERIFY(copy->toolbar_action->isVisible() && copy->popup_action->isVisible());
        QVERIFY(paste_button->isVisible() && paste_entry->isVisible());

        // No action is named "copy" any more, and Paste has lost its menu entry.
        copy->name = QStringLiteral("copy_renamed");
        paste->popup_action = nullptr;
        tab->_hide_copy_and_paste_actions();
        QVERIFY(copy->toolbar_action->isVisible() && copy->popup_action->isVisible());
        QVERIFY(!paste_button->isVisible());
        QVERIFY(paste_entry->isVisible());

        // Paste with its menu entry only: the entry is switched, the button left as it was.
        paste->popup_action = paste_entry;
        paste->toolbar_action = nullptr;
        tab->_hide_copy_and_paste_actions();
        QVERIFY(!paste_entry->isVisible());
        tab->_show_copy_and_paste_actions();
        QVERIFY(paste_entry->isVisible());
        QVERIFY(!paste_button->isVisible());
        QVERIFY(copy->toolbar_action->isVisible() && copy->popup_action->isVisible());

        // No action of that name at all: every member does nothing.
        TabAction *reload = tab->_find_action(ExploreTab::ACTION_NAME_RELOAD);
        reload->name = QStringLiteral("reload_renamed");
        tab->_hide_reload_action();
        QVERIFY(reload->toolbar_action->isVisible() && reload->popup_action->isVisible());

        paste->toolbar_action = paste_button;
        copy->name = ExploreTab::ACTION_NAME_COPY;
        reload->name = ExploreTab::ACTION_NAME_RELOAD;
    }

    // A hidden command cannot be reached by its key either; shown, the key reaches it.
    void a_hidden_command_ignores_its_key()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        QVERIFY(!action_visible(tab, ExploreTab::ACTION_NAME_DOWNLOAD));
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        tab->selected_key_line_edit->setFocus();
        QTRY_VERIFY(tab->selected_key_line_edit->hasFocus());
        f.shown.clear();
        QTest::keyClick(tab->selected_key_line_edit, Qt::Key_D, Qt::ControlModifier);
        QVERIFY(f.shown.isEmpty());
        tab->_show_download_action();
        QTest::keyClick(tab->selected_key_line_edit, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(f.shown.size(), 1);
        QVERIFY(f.shown.first().text.contains(QStringLiteral("Target explore type to download is not supported yet")));
    }

    // Each command with a key, once shown, answers that key with the page focused: on the local
    // files, Upload and Download refuse the type and Run Script asks for a script file.
    void each_shown_command_answers_its_key_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("box");
        QTest::newRow("upload") << ExploreTab::ACTION_NAME_UPLOAD << int(Qt::Key_U)
                                << "Target explore type to upload is not supported yet";
        QTest::newRow("download") << ExploreTab::ACTION_NAME_DOWNLOAD << int(Qt::Key_D)
                                  << "Target explore type to download is not supported yet";
        QTest::newRow("run script") << ExploreTab::ACTION_NAME_RUN_SCRIPT << int(Qt::Key_R)
                                    << "You must select a script file ( .sh | .py | .command ) to run";
    }
    void each_shown_command_answers_its_key()
    {
        QFETCH(QString, name);
        QFETCH(int, key);
        QFETCH(QString, box);
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        tab->selected_key_line_edit->setFocus();
        QTRY_VERIFY(tab->selected_key_line_edit->hasFocus());
        TabAction *command = tab->_find_action(name);
        command->toolbar_action->setVisible(true);
        command->popup_action->setVisible(true);
        f.shown.clear();
        QTest::keyClick(tab->selected_key_line_edit, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.endsWith(box), qPrintable(f.shown.first().text));
    }

    // Install Driver's key, once the command is shown, starts the installer of the type shown.
    void install_driver_answers_its_key()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        tab->selected_key_line_edit->setFocus();
        QTRY_VERIFY(tab->selected_key_line_edit->hasFocus());
        QVERIFY(!action_visible(tab, ExploreTab::ACTION_NAME_INSTALL_DRIVER));
        QTest::keyClick(tab->selected_key_line_edit, Qt::Key_I, Qt::ControlModifier);
        QVERIFY(!tab->run_script_thread);
        tab->_show_install_driver_icon();
        QSignalSpy told(f.state->statusbar, &QStatusBar::messageChanged);
        QTest::keyClick(tab->selected_key_line_edit, Qt::Key_I, Qt::ControlModifier);
        QVERIFY(told.size() >= 1);
        QVERIFY2(told.first().first().toString().startsWith(QStringLiteral("Starting to install ")),
                 qPrintable(told.first().first().toString()));
        QPointer<RunScriptThread> job = tab->run_script_thread;
        QVERIFY(job);
        QTRY_VERIFY_WITH_TIMEOUT(!job || job->isFinished(), 20000);
    }

    // Which commands (tool-bar button and Explore-menu entry alike) and whether the key field
    // show for each connection type of the shared tab, and with no explorer shown at all.
    void commands_follow_the_connection_type_data()
    {
        QTest::addColumn<int>("type");  // -1: no explorer has been shown yet
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("key_field");
        QTest::addColumn<int>("from");  // the type shown before the switch
        const int local = int(VTLConn::LOCAL_FILE);
        const QString reload = ExploreTab::ACTION_NAME_RELOAD;
        const QString driver = ExploreTab::ACTION_NAME_INSTALL_DRIVER;
        QTest::newRow("S3") << int(VTLConn::S3)
                            << QStringList{reload, ExploreTab::ACTION_NAME_UPLOAD, ExploreTab::ACTION_NAME_DOWNLOAD,
                                           ExploreTab::ACTION_NAME_NEW_FOLDER, ExploreTab::ACTION_NAME_COPY,
                                           ExploreTab::ACTION_NAME_PASTE}
                            << true << local;
        QTest::newRow("PostgreSQL") << int(VTLConn::POSTGRESQL) << QStringList{reload} << false << local;
        QTest::newRow("Redshift") << int(VTLConn::REDSHIFT) << QStringList{reload} << false << local;
        QTest::newRow("custom database") << int(VTLConn::CUSTOM_DB) << QStringList{reload} << false << local;
        QTest::newRow("Oracle") << int(VTLConn::ORACLE) << QStringList{reload, driver} << false << local;
        QTest::newRow("Athena") << int(VTLConn::ATHENA) << QStringList{reload, driver} << false << local;
        QTest::newRow("Hive") << int(VTLConn::HIVE_HADOOP) << QStringList{reload, driver} << false << local;
        QTest::newRow("Elasticsearch") << int(VTLConn::ELASTIC_SEARCH) << QStringList{reload, driver} << false << local;
        QTest::newRow("SQL Server") << int(VTLConn::MSSQL) << QStringList{reload, driver} << false << local;
        QTest::newRow("AWS Elasticsearch") << int(VTLConn::AWS_ELASTIC_SEARCH) << QStringList{reload, driver} << false << local;
        QTest::newRow("Snowflake") << int(VTLConn::SNOWFLAKE) << QStringList{reload} << false << local;
        QTest::newRow("MySQL") << int(VTLConn::MYSQL) << QStringList{reload} << false << local;
        QTest::newRow("SQLite") << int(VTLConn::SQLITE) << QStringList{reload} << false << local;
        QTest::newRow("node files") << int(VTLConn::NODE_FILE)
                                    << QStringList{reload, ExploreTab::ACTION_NAME_UPLOAD, ExploreTab::ACTION_NAME_DOWNLOAD,
                                                   ExploreTab::ACTION_NAME_RUN_SCRIPT, ExploreTab::ACTION_NAME_DELETE,
                                                   ExploreTab::ACTION_NAME_NEW_FOLDER, ExploreTab::ACTION_NAME_COPY,
                                                   ExploreTab::ACTION_NAME_PASTE}
                                    << true << local;
        QTest::newRow("local files") << local
                                     << QStringList{reload, ExploreTab::ACTION_NAME_DELETE, ExploreTab::ACTION_NAME_NEW_FOLDER,
                                                    ExploreTab::ACTION_NAME_COPY, ExploreTab::ACTION_NAME_PASTE}
                                     << true << int(VTLConn::S3);
        QTest::newRow("Redshift after S3") << int(VTLConn::REDSHIFT) << QStringList{reload} << false << int(VTLConn::S3);
        QTest::newRow("no explorer") << -1 << QStringList{reload} << false << local;
    }
    void commands_follow_the_connection_type()
    {
        QFETCH(int, type);
        QFETCH(QStringList, shown);
        QFETCH(bool, key_field);
        QFETCH(int, from);
        ExploreTabFixture f;
        f.answer = QMessageBox::No;
        // Without a default type no explorer is shown until the user picks one.
        ExploreTab *tab = f.open_tab(ExploreTask::make({.mode = ExploreMode::LOAD}));
        QVERIFY(!tab->active_conn_explorer());
        if (type >= 0) {
            // From the type shown first, the commands of the type chosen replace theirs at once.
            const QList<VTLConn> types = listed_types(tab);
            tab->conn_type_list_widget->setCurrentRow(int(types.indexOf(VTLConn(from))));
            QCOMPARE(tab->active_conn_explorer()->conn_type, std::optional(VTLConn(from)));
            QVERIFY(tab->selected_key_line_edit->isVisible());
            QVERIFY(action_visible(tab, ExploreTab::ACTION_NAME_NEW_FOLDER));
            QCOMPARE(action_visible(tab, ExploreTab::ACTION_NAME_UPLOAD), from == int(VTLConn::S3));
            tab->conn_type_list_widget->setCurrentRow(int(types.indexOf(VTLConn(type))));
            QCOMPARE(tab->active_conn_explorer()->conn_type, std::optional(VTLConn(type)));
        }
        for (const QString &name : {ExploreTab::ACTION_NAME_RELOAD, ExploreTab::ACTION_NAME_UPLOAD,
                                    ExploreTab::ACTION_NAME_DOWNLOAD, ExploreTab::ACTION_NAME_RUN_SCRIPT,
                                    ExploreTab::ACTION_NAME_NEW_FOLDER, ExploreTab::ACTION_NAME_INSTALL_DRIVER,
                                    ExploreTab::ACTION_NAME_COPY, ExploreTab::ACTION_NAME_PASTE,
                                    ExploreTab::ACTION_NAME_DELETE}) {
            QCOMPARE(action_visible(tab, name), shown.contains(name));
            QCOMPARE(tab->_find_action(name)->popup_action->isVisible(), shown.contains(name));
        }
        QCOMPARE(tab->selected_key_line_edit->isVisible(), key_field);
    }

    // A dialog's temporary task offers Reload alone whatever its type, the file stores' commands
    // included; the key field shows for the file stores only, as in the shared tab.
    void a_temporary_task_offers_reload_and_the_key_field_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("key_field");
        QTest::newRow("save, local files") << int(ExploreMode::SAVE) << int(VTLConn::LOCAL_FILE) << true;
        QTest::newRow("save, node files") << int(ExploreMode::SAVE) << int(VTLConn::NODE_FILE) << true;
        QTest::newRow("select path, S3") << int(ExploreMode::SELECT_PATH) << int(VTLConn::S3) << true;
        QTest::newRow("save, PostgreSQL") << int(ExploreMode::SAVE) << int(VTLConn::POSTGRESQL) << false;
        QTest::newRow("select path, Oracle") << int(ExploreMode::SELECT_PATH) << int(VTLConn::ORACLE) << false;
    }
    void a_temporary_task_offers_reload_and_the_key_field()
    {
        QFETCH(int, mode);
        QFETCH(int, type);
        QFETCH(bool, key_field);
        ExploreTabFixture f;
        f.answer = QMessageBox::No;
        ExploreTab *temp = f.open_tab(ExploreTask::make({.mode = ExploreMode(mode),
                                                         .default_conn_type = VTLConn(type),
                                                         .toolbar_title = QStringLiteral("Select output destination"),
                                                         .temporary_task = true}),
                                      4);
        QVERIFY(temp->active_conn_explorer());
        QCOMPARE(temp->active_conn_explorer()->conn_type, std::optional(VTLConn(type)));
        for (const QString &name : {ExploreTab::ACTION_NAME_RELOAD, ExploreTab::ACTION_NAME_UPLOAD,
                                    ExploreTab::ACTION_NAME_DOWNLOAD, ExploreTab::ACTION_NAME_RUN_SCRIPT,
                                    ExploreTab::ACTION_NAME_NEW_FOLDER, ExploreTab::ACTION_NAME_INSTALL_DRIVER,
                                    ExploreTab::ACTION_NAME_COPY, ExploreTab::ACTION_NAME_PASTE,
                                    ExploreTab::ACTION_NAME_DELETE}) {
            const bool shown = name == ExploreTab::ACTION_NAME_RELOAD;
            QVERIFY2(action_visible(temp, name) == shown, qPrintable(name));
            QVERIFY2(temp->_find_action(name)->popup_action->isVisible() == shown, qPrintable(name));
        }
        QCOMPARE(temp->selected_key_line_edit->isVisible(), key_field);
    }

    // Every type but the local files needs a cloud configuration: without one, each choice asks
    // once and Yes opens the settings; the chosen explorer stays shown whatever the answer.
    void choosing_a_type_asks_for_the_cloud_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("unreadable");  // reading the default configuration fails
        QTest::addColumn<bool>("configured");  // a default cloud configuration is stored
        QTest::newRow("local files") << int(VTLConn::LOCAL_FILE) << int(QMessageBox::Yes) << false << false << false;
        QTest::newRow("node files, no") << int(VTLConn::NODE_FILE) << int(QMessageBox::No) << true << false << false;
        QTest::newRow("S3, yes") << int(VTLConn::S3) << int(QMessageBox::Yes) << true << false << false;
        QTest::newRow("PostgreSQL, yes") << int(VTLConn::POSTGRESQL) << int(QMessageBox::Yes) << true << false << false;
        QTest::newRow("PostgreSQL, unreadable configuration")
            << int(VTLConn::POSTGRESQL) << int(QMessageBox::No) << true << true << false;
        QTest::newRow("S3 with a default configuration") << int(VTLConn::S3) << int(QMessageBox::Yes) << false << false
                                                         << true;
        QTest::newRow("node files with a default configuration")
            << int(VTLConn::NODE_FILE) << int(QMessageBox::Yes) << false << false << true;
    }
    void choosing_a_type_asks_for_the_cloud()
    {
        QFETCH(int, type);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, unreadable);
        QFETCH(bool, configured);
        // Declared before the fixture, so that it outlives the cloud manager that reads it.
        QTemporaryDir conf_dir;
        vantrelcore::CoreConf cloud_conf(conf_dir.filePath(QStringLiteral("conf")));
        ExploreTabFixture f;
        if (configured) {
            cloud_conf.cloud_config_list = {QVariantMap{{QStringLiteral("cloud_name"), QStringLiteral("AWS")},
                                                        {QStringLiteral("user_name"), QStringLiteral("analyst")},
                                                        {QStringLiteral("region"), QStringLiteral("eu-north-1")}}};
            cloud_conf.cloud.default_config_index = 0;
            f.state->cloud_manager = std::make_shared<vantrelcore::CloudManager>(&cloud_conf);
        }
        ExploreTab *tab = f.open_tab(ExploreTask::make({.mode = ExploreMode::LOAD}));
        int settings = 0;
        // The settings are asked for without a configuration text: the tab manager then runs
        // the dialog modally, inside the question's handling.
        QStringList settings_texts;
        f.signals->connect_to_on_settings(f.window.get(), [&settings, &settings_texts](const QString &text) {
            ++settings;
            settings_texts << text;
        });
        f.answer = QMessageBox::StandardButton(answer);
        f.shown.clear();
        // A store that cannot be read counts as no configuration, and the log says why.
        if (unreadable)
            f.state->cloud_manager->cloud_conf_manager.reset();
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        tab->conn_type_list_widget->setCurrentRow(int(listed_types(tab).indexOf(VTLConn(type))));
        log.stop();
        QCOMPARE(log.lines.filter(QStringLiteral("Could not get default cloud conf")).isEmpty(), !unreadable);
        if (unreadable) {
            // A warning, not an error, and it carries the failure's traceback.
            QCOMPARE(log.levels_of(QStringLiteral("Could not get default cloud conf")),
                     QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::WARNING});
            QVERIFY2(log.lines.filter(QStringLiteral("Could not get default cloud conf")).first().contains(QStringLiteral("\nTraceback:\n")),
                     qPrintable(log.lines.filter(QStringLiteral("Could not get default cloud conf")).first()));
        }
        QList<ShownBox> questions;
        for (const ShownBox &box : std::as_const(f.shown))
            if (box.title == QStringLiteral("Cloud required"))
                questions << box;
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(questions.first().text,
                     QStringLiteral("This operation requires Vantrel AI Cloud.\n\nWould you like to activate Vantrel AI Cloud?"));
            QCOMPARE(questions.first().default_button, QMessageBox::Yes);
            QVERIFY(!questions.first().picture.isNull());
            // The cloud picture itself, not merely a picture of its size.
            QCOMPARE(questions.first().picture, QPixmap(QStringLiteral(":/rc/img/toolbar/cloud.png")).toImage());
        }
        QCOMPARE(settings, asked && answer == QMessageBox::Yes ? 1 : 0);
        QCOMPARE(tab->active_conn_explorer()->conn_type, std::optional(VTLConn(type)));

        // The question comes with every choice, not only the first: choosing another type and
        // then this one again asks again; going back to the local files never asks.
        const VTLConn other = VTLConn(type) == VTLConn::LOCAL_FILE ? VTLConn::NODE_FILE : VTLConn::LOCAL_FILE;
        const auto questions_so_far = [&f] {
            int count = 0;
            for (const ShownBox &box : std::as_const(f.shown))
                count += box.title == QStringLiteral("Cloud required") ? 1 : 0;
            return count;
        };
        tab->conn_type_list_widget->setCurrentRow(int(listed_types(tab).indexOf(other)));
        QCOMPARE(tab->active_conn_explorer()->conn_type, std::optional(other));
        const int after_other = questions_so_far();
        QCOMPARE(after_other, (asked ? 1 : 0) + (other == VTLConn::LOCAL_FILE ? 0 : 1));
        tab->conn_type_list_widget->setCurrentRow(int(listed_types(tab).indexOf(VTLConn(type))));
        QCOMPARE(tab->active_conn_explorer()->conn_type, std::optional(VTLConn(type)));
        QCOMPARE(questions_so_far(), after_other + (asked ? 1 : 0));
        QCOMPARE(settings, answer == QMessageBox::Yes ? questions_so_far() : 0);
        QCOMPARE(settings_texts, QStringList(settings, QString()));
    }

    // Coming back to the tab: a load task keeps the user's choice, other tasks go back to their
    // default type; a default the task filters out, or none, selects nothing. Each choice clears
    // the key field first.
    void the_default_type_when_the_tab_comes_back_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("default_type");  // -1: none
        QTest::addColumn<QList<VTLConn>>("enabled");  // empty: every type
        QTest::addColumn<int>("first");  // the type current after the first focus, -1: none
        QTest::addColumn<int>("picked");  // -1: the user picks nothing
        QTest::addColumn<int>("after");  // the type current after leaving and coming back
        QTest::newRow("load keeps the pick") << int(ExploreMode::LOAD) << int(VTLConn::S3) << QList<VTLConn>{}
                                             << int(VTLConn::S3) << int(VTLConn::POSTGRESQL) << int(VTLConn::POSTGRESQL);
        QTest::newRow("save goes back") << int(ExploreMode::SAVE) << int(VTLConn::LOCAL_FILE) << QList<VTLConn>{}
                                        << int(VTLConn::LOCAL_FILE) << int(VTLConn::S3) << int(VTLConn::LOCAL_FILE);
        QTest::newRow("select path goes back")
            << int(ExploreMode::SELECT_PATH) << int(VTLConn::NODE_FILE) << QList<VTLConn>{} << int(VTLConn::NODE_FILE)
            << int(VTLConn::LOCAL_FILE) << int(VTLConn::NODE_FILE);
        QTest::newRow("default filtered out") << int(ExploreMode::LOAD) << int(VTLConn::LOCAL_FILE)
                                              << QList<VTLConn>{VTLConn::S3, VTLConn::NODE_FILE} << -1 << -1 << -1;
        QTest::newRow("no default") << int(ExploreMode::SAVE) << -1 << QList<VTLConn>{} << -1 << -1 << -1;
    }
    void the_default_type_when_the_tab_comes_back()
    {
        QFETCH(int, mode);
        QFETCH(int, default_type);
        QFETCH(QList<VTLConn>, enabled);
        QFETCH(int, first);
        QFETCH(int, picked);
        QFETCH(int, after);
        ExploreTabFixture f;
        f.answer = QMessageBox::No;
        auto current_type = [](ExploreTab *tab) {
            QListWidgetItem *item = tab->conn_type_list_widget->currentItem();
            return item ? int(item->data(Qt::UserRole).value<VTLConn>()) : -1;
        };
        ExploreTab *tab = f.open_tab(ExploreTask::make(
            {.mode = ExploreMode(mode),
             .enabled_conn_type_list = enabled.isEmpty() ? std::nullopt : std::optional(enabled),
             .default_conn_type = default_type < 0 ? std::nullopt : std::optional(VTLConn(default_type))}));
        QCOMPARE(current_type(tab), first);
        if (first >= 0)
            QCOMPARE(tab->active_conn_explorer()->conn_type, std::optional(VTLConn(first)));
        else
            QVERIFY(!tab->active_conn_explorer());
        if (picked >= 0) {
            tab->selected_key_line_edit->setText(QStringLiteral("typed/before.csv"));
            // The key is cleared while the explorer chosen before is still the active one.
            QList<int> active_when_cleared;
            {
                const QObject listening;
                f.signals->connect_to_on_explore_select_key(&listening, [&active_when_cleared, tab](const QString &key) {
                    if (key.isEmpty())
                        active_when_cleared << int(tab->active_conn_explorer()->conn_type.value());
                });
                tab->conn_type_list_widget->setCurrentRow(int(listed_types(tab).indexOf(VTLConn(picked))));
            }
            QVERIFY(tab->selected_key_line_edit->text().isEmpty());
            QCOMPARE(active_when_cleared, QList<int>{first});
            QCOMPARE(tab->active_conn_explorer()->conn_type, std::optional(VTLConn(picked)));
        }
        // Leaving a task that is not a load ends it; the tab is handed the same task again.
        tab->lost_focus();
        tab->explore_result = nullptr;
        f.focus(tab);
        QCOMPARE(current_type(tab), after);
        if (after >= 0)
            QCOMPARE(tab->active_conn_explorer()->conn_type, std::optional(VTLConn(after)));
    }

    // Leaving the shared tab's load task and coming back ends nothing and keeps the type the
    // user chose; the tab manager's reset shows every command on the way back, and the tab then
    // hides again those the type does not offer.
    void coming_back_to_the_shared_tab_keeps_its_type_and_commands_data()
    {
        QTest::addColumn<int>("picked");
        QTest::addColumn<QStringList>("shown");
        const QString reload = ExploreTab::ACTION_NAME_RELOAD;
        QTest::newRow("local files") << int(VTLConn::LOCAL_FILE)
                                     << QStringList{reload, ExploreTab::ACTION_NAME_DELETE, ExploreTab::ACTION_NAME_NEW_FOLDER,
                                                    ExploreTab::ACTION_NAME_COPY, ExploreTab::ACTION_NAME_PASTE};
        QTest::newRow("node files") << int(VTLConn::NODE_FILE)
                                    << QStringList{reload, ExploreTab::ACTION_NAME_UPLOAD, ExploreTab::ACTION_NAME_DOWNLOAD,
                                                   ExploreTab::ACTION_NAME_RUN_SCRIPT, ExploreTab::ACTION_NAME_DELETE,
                                                   ExploreTab::ACTION_NAME_NEW_FOLDER, ExploreTab::ACTION_NAME_COPY,
                                                   ExploreTab::ACTION_NAME_PASTE};
        QTest::newRow("Oracle") << int(VTLConn::ORACLE) << QStringList{reload, ExploreTab::ACTION_NAME_INSTALL_DRIVER};
    }
    void coming_back_to_the_shared_tab_keeps_its_type_and_commands()
    {
        QFETCH(int, picked);
        QFETCH(QStringList, shown);
        ExploreTabFixture f;
        f.answer = QMessageBox::No;
        ExploreTab *tab = f.open_tab(load_task());
        tab->conn_type_list_widget->setCurrentRow(int(listed_types(tab).indexOf(VTLConn(picked))));
        QCOMPARE(tab->active_conn_explorer()->conn_type, std::optional(VTLConn(picked)));
        const QStringList names{ExploreTab::ACTION_NAME_RELOAD,      ExploreTab::ACTION_NAME_UPLOAD,
                                ExploreTab::ACTION_NAME_DOWNLOAD,    ExploreTab::ACTION_NAME_RUN_SCRIPT,
                                ExploreTab::ACTION_NAME_NEW_FOLDER,  ExploreTab::ACTION_NAME_INSTALL_DRIVER,
                                ExploreTab::ACTION_NAME_COPY,        ExploreTab::ACTION_NAME_PASTE,
                                ExploreTab::ACTION_NAME_DELETE};
        const auto visible_commands = [&names, tab] {
            QStringList visible;
            for (const QString &name : names)
                if (action_visible(tab, name))
                    visible << name;
            visible.sort();
            return visible;
        };
        shown.sort();
        QStringList every = names;
        every.sort();
        QCOMPARE(visible_commands(), shown);

        tab->lost_focus();
        QVERIFY(!f.state->active_tab_is_explore);
        // Back again, as the tab manager makes a tab current: the reset first, then the focus.
        tab->reset_toolbar_actions();
        QCOMPARE(visible_commands(), every);
        tab->gained_focus();
        QCOMPARE(visible_commands(), shown);
        QCOMPARE(tab->active_conn_explorer()->conn_type, std::optional(VTLConn(picked)));
        QVERIFY(f.state->active_tab_is_explore);
        QVERIFY(f.endings.isEmpty());
        QVERIFY(!tab->explore_result);
    }

    void ok_refuses_what_cannot_be_loaded()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        f.ok_with_key(tab, QString());
        f.ok_with_key(tab, f.data_dir + QStringLiteral("/missing.csv"));
        f.ok_with_key(tab, f.data_dir);
        QCOMPARE(f.shown.size(), 3);
        QCOMPARE(f.shown.at(0).text, QStringLiteral("An error occurred:\n\nPlease select a file to load."));
        QCOMPARE(f.shown.at(1).text,
                 QStringLiteral("An error occurred:\n\nThe file does not exist:\n\n") + f.data_dir + QStringLiteral("/missing.csv"));
        QCOMPARE(f.shown.at(2).text,
                 QStringLiteral("An error occurred:\n\nA folder cannot be loaded. Please select a file in it:\n\n") + f.data_dir);
        for (const ShownBox &box : std::as_const(f.shown))
            QCOMPARE(box.title, QStringLiteral("Nothing to load"));
        QVERIFY(f.endings.isEmpty());
        // The task stays open: the key field keeps what was typed.
        QCOMPARE(tab->selected_key_line_edit->text(), f.data_dir);
    }

    // Reload lists the active explorer again and forgets the element clicked before.
    void reload_lists_again_and_forgets_the_click()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        auto *local = dynamic_cast<CloudNodeExplorer *>(tab->active_conn_explorer());
        QVERIFY(local);
        local->display_default_data();
        QTRY_VERIFY(local->tree_model());
        const QPointer<VTLDirectoryTreeModel> before = local->tree_model();
        const QModelIndex first = before->index(0, 0);
        local->selected_tree_element = static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(first))->ref;
        QVERIFY(local->selected_tree_element);
        tab->_find_action(ExploreTab::ACTION_NAME_RELOAD)->toolbar_action->trigger();
        QVERIFY(!local->selected_tree_element);
        // A top-level listing brings a new model for the tree.
        QTRY_VERIFY(local->tree_model() && local->tree_model() != before.data());
        QVERIFY(local->tree_model()->rowCount() > 0);
        QVERIFY(f.shown.isEmpty());
    }

    void ok_loads_with_default_or_previewed_sampling()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        const QString path = f.data_dir + QStringLiteral("/orders.csv");
        f.ok_with_key(tab, path);
        QCOMPARE(f.endings.size(), 1);
        const ExploreResultPtr first = f.endings.first().second;
        QCOMPARE(local_path(first), path);
        QVERIFY(!first->node && !first->cancelled);
        // New settings: the default row count in the application and on the node, the default
        // technique, and that technique is the one applied to the configuration.
        QCOMPARE(first->sampling_settings->sample_size_app, std::optional<qint64>(vantrelcore::CoreDef::SAMPLING_SIZE_DEFAULT));
        QCOMPARE(first->sampling_settings->sample_size_node, std::optional<qint64>(vantrelcore::CoreDef::SAMPLING_SIZE_DEFAULT));
        QCOMPARE(first->sampling_settings->sampling_technique, vantrelcore::CoreDef::SAMPLING_METHOD_DEFAULT);
        QCOMPARE(first->conn_conf->sampling_method, vantrelcore::CoreDef::SAMPLING_METHOD_DEFAULT);
        QCOMPARE(first->eng_conf->eng_type, vantrelcore::VTLEng::PANDAS);

        // After a preview the panel's settings go out as a copy; another engine is warned about.
        tab->preview_manager->display(QString(), nullptr, 100, 3, 3);
        tab->preview_manager->get_selected_sampling_settings()->engine = vantrelcore::VTLEng::DASK;
        f.ok_with_key(tab, path);
        QCOMPARE(f.endings.size(), 2);
        const ExploreResultPtr second = f.endings.last().second;
        QVERIFY(second->sampling_settings != tab->preview_manager->get_selected_sampling_settings());
        QCOMPARE(second->sampling_settings->total_rows, std::optional<qint64>(3));
        QCOMPARE(second->eng_conf->eng_type, vantrelcore::VTLEng::DASK);
        QCOMPARE(f.shown.last().text, QStringLiteral("Ignoring engine : DASK \nOnly Pandas engine is supported for Local files. "));
        QCOMPARE(f.shown.last().title, QStringLiteral("Warning"));
        // The warning comes after the result has gone out, not before.
        QCOMPARE(f.shown.last().endings_before, qsizetype(2));
    }

    // Only a local data file read with another engine than Pandas is warned about: a worksheet
    // file, the Pandas engine, no engine and every other source take the choice silently.
    void engine_warning_by_source_and_engine_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("engine");  // -1: none chosen
        QTest::addColumn<QString>("warned");  // the engine's name in the box; empty: no box
        const int local = int(VTLConn::LOCAL_FILE);
        QTest::newRow("local csv, dask") << local << "/d/a.csv" << int(vantrelcore::VTLEng::DASK) << "DASK";
        QTest::newRow("local csv, spark") << local << "/d/a.csv" << int(vantrelcore::VTLEng::SPARK) << "SPARK";
        QTest::newRow("local csv, pandas") << local << "/d/a.csv" << int(vantrelcore::VTLEng::PANDAS) << "";
        QTest::newRow("local csv, no engine") << local << "/d/a.csv" << -1 << "";
        QTest::newRow("local worksheet, dask")
            << local << QStringLiteral("/d/a") + vantrelcore::CoreDef::APP_FILE_TYPE << int(vantrelcore::VTLEng::DASK) << "";
        QTest::newRow("node file, dask") << int(VTLConn::NODE_FILE) << "data/a.csv" << int(vantrelcore::VTLEng::DASK) << "";
    }
    void engine_warning_by_source_and_engine()
    {
        QFETCH(int, type);
        QFETCH(QString, path);
        QFETCH(int, engine);
        QFETCH(QString, warned);
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        f.shown.clear();
        vantrelcore::ConnConfPtr conf;
        if (VTLConn(type) == VTLConn::LOCAL_FILE)
            conf = std::make_shared<vantrelcore::LocalFileConnConf>(path);
        else
            conf = std::make_shared<vantrelcore::NodeFileConnConf>(path);
        tab->_warn_user_if_incompatible_engine_selected(
            conf, engine < 0 ? std::nullopt : std::optional<vantrelcore::VTLEng>(vantrelcore::VTLEng(engine)));
        QCOMPARE(f.shown.size(), warned.isEmpty() ? 0 : 1);
        if (!warned.isEmpty()) {
            QCOMPARE(f.shown.first().text, QStringLiteral("Ignoring engine : ") + warned +
                                               QStringLiteral(" \nOnly Pandas engine is supported for Local files. "));
            QCOMPARE(f.shown.first().title, QStringLiteral("Warning"));
        }
        QVERIFY(f.endings.isEmpty());
    }

    // The chosen sampling goes into the local file's configuration with the application's row
    // count; "All" in any letter case leaves the configuration as the explorer made it.
    void ok_applies_the_sampling_technique_data()
    {
        QTest::addColumn<QString>("technique");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("on_node");
        QTest::newRow("top") << "Top" << true << false;
        QTest::newRow("all") << "aLL" << false << false;
        QTest::newRow("top, node file") << "Top" << true << true;
        QTest::newRow("all, node file") << "ALL" << false << true;
        QTest::newRow("no technique") << "" << false << false;
    }
    void ok_applies_the_sampling_technique()
    {
        QFETCH(QString, technique);
        QFETCH(bool, applied);
        QFETCH(bool, on_node);
        ExploreTabFixture f;
        auto node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("n1");
        f.state->current_ready_node = node;
        ExploreTab *tab = f.open_tab(ExploreTask::make(
            {.mode = ExploreMode::LOAD, .default_conn_type = on_node ? VTLConn::NODE_FILE : VTLConn::LOCAL_FILE}));
        tab->preview_manager->display(QString(), nullptr, 100, 3, 3);
        const auto settings = tab->preview_manager->get_selected_sampling_settings();
        settings->sampling_technique = technique;
        settings->sample_size_app = 5000;
        settings->sample_size_node = 20000;
        f.ok_with_key(tab, on_node ? QStringLiteral("data/orders.csv") : f.data_dir + QStringLiteral("/orders.csv"));
        QCOMPARE(f.endings.size(), 1);
        const auto conf = f.endings.first().second->conn_conf;
        QCOMPARE(f.endings.first().second->node, on_node ? node : nullptr);
        if (applied) {
            QCOMPARE(conf->sampling_method, QStringLiteral("Top"));
            QCOMPARE(conf->sample_size, std::optional<qint64>(on_node ? 20000 : 5000));
            QCOMPARE(conf->sample_size_app, std::optional<qint64>(5000));
        } else {
            // As the explorer made it: no sampling of its own.
            QVERIFY2(conf->sampling_method.isEmpty(), qPrintable(conf->sampling_method));
            QVERIFY(conf->sample_size != std::optional<qint64>(20000) && conf->sample_size != std::optional<qint64>(5000));
            QVERIFY(conf->sample_size_app != std::optional<qint64>(5000));
        }
    }

    // OK ends the task by its mode: a load result for LOAD and SELECT_PATH (with an engine and
    // sampling settings), a bare place for SAVE; the notification carries the task served.
    void ok_ends_the_task_by_its_mode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("temporary");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("load") << int(ExploreMode::LOAD) << false << true;
        QTest::newRow("select path") << int(ExploreMode::SELECT_PATH) << true << true;
        QTest::newRow("save") << int(ExploreMode::SAVE) << true << false;
    }
    void ok_ends_the_task_by_its_mode()
    {
        QFETCH(int, mode);
        QFETCH(bool, temporary);
        QFETCH(bool, loaded);
        ExploreTabFixture f;
        const auto task = ExploreTask::make(
            {.mode = ExploreMode(mode), .default_conn_type = VTLConn::LOCAL_FILE, .temporary_task = temporary});
        ExploreTab *tab = f.open_tab(task);
        f.shown.clear();
        const QString path = f.data_dir + QStringLiteral("/orders.csv");
        f.ok_with_key(tab, path);
        QVERIFY2(f.shown.isEmpty(), f.shown.isEmpty() ? "" : qPrintable(f.shown.first().text));
        QCOMPARE(f.endings.size(), 1);
        QCOMPARE(f.endings.first().first, task);
        const ExploreResultPtr result = f.endings.first().second;
        QCOMPARE(result, tab->explore_result);
        QVERIFY(!result->cancelled);
        QCOMPARE(local_path(result), path);
        QCOMPARE(bool(result->eng_conf), loaded);
        QCOMPARE(bool(result->sampling_settings), loaded);
        // Only a load applies the sampling: the default technique and row count.
        if (loaded)
            QCOMPARE(result->conn_conf->sampling_method, vantrelcore::CoreDef::SAMPLING_METHOD_DEFAULT);
        else
            QVERIFY(result->conn_conf->sampling_method.isEmpty() && !result->conn_conf->sample_size_app);
    }

    // Enter in the key field does what OK does with the typed key.
    void enter_in_the_key_field_is_ok_data()
    {
        QTest::addColumn<QString>("typed");  // relative to the samples folder
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("box");
        QTest::newRow("an existing file") << "/orders.csv" << true << QString();
        QTest::newRow("a missing file") << "/nothing.csv" << false << "The file does not exist:";
    }
    void enter_in_the_key_field_is_ok()
    {
        QFETCH(QString, typed);
        QFETCH(bool, loaded);
        QFETCH(QString, box);
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        f.shown.clear();
        tab->selected_key_line_edit->clear();
        QTest::keyClicks(tab->selected_key_line_edit, f.data_dir + typed);
        QTest::keyClick(tab->selected_key_line_edit, Qt::Key_Return);
        QCOMPARE(f.endings.size(), loaded ? 1 : 0);
        if (loaded)
            QCOMPARE(local_path(f.endings.first().second), f.data_dir + typed);
        QCOMPARE(f.shown.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty())
            QVERIFY2(f.shown.first().text.contains(box), qPrintable(f.shown.first().text));
    }

    // The keys a file store accepts as a place to save, tested on the key's exact ending.
    void save_keys_by_ending_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accepted");
        const int local = int(VTLConn::LOCAL_FILE);
        QTest::newRow("csv") << local << "/out/a.csv" << true;
        QTest::newRow("parquet") << local << "/out/a.parquet" << true;
        QTest::newRow("part") << local << "/out/a.part" << true;
        QTest::newRow("folder") << local << "/out/" << true;
        QTest::newRow("xlsx") << local << "/out/a.xlsx" << false;
        QTest::newRow("capital CSV") << local << "/out/a.CSV" << false;
        QTest::newRow("no ending") << local << "/out/a" << false;
        // The other two file stores test the key the same way.
        const int s3 = int(VTLConn::S3);
        QTest::newRow("S3, csv") << s3 << "out/a.csv" << true;
        QTest::newRow("S3, parquet") << s3 << "out/a.parquet" << true;
        QTest::newRow("S3, part") << s3 << "out/a.part" << true;
        QTest::newRow("S3, folder") << s3 << "out/" << true;
        QTest::newRow("S3, xlsx") << s3 << "out/a.xlsx" << false;
        QTest::newRow("S3, capital CSV") << s3 << "out/a.CSV" << false;
        QTest::newRow("node files, csv") << int(VTLConn::NODE_FILE) << "/out/a.csv" << true;
        QTest::newRow("node files, xlsx") << int(VTLConn::NODE_FILE) << "/out/a.xlsx" << false;
    }
    void save_keys_by_ending()
    {
        QFETCH(int, type);
        QFETCH(QString, key);
        QFETCH(bool, accepted);
        ExploreTabFixture f;
        f.answer = QMessageBox::No;
        ExploreTab *tab = f.open_tab(ExploreTask::make(
            {.mode = ExploreMode::SAVE, .default_conn_type = VTLConn(type), .temporary_task = true}));
        QCOMPARE(tab->active_conn_explorer()->conn_type, std::optional(VTLConn(type)));
        // The bucket's form is complete: the key alone decides.
        if (auto *s3 = qobject_cast<S3Explorer *>(tab->active_conn_explorer())) {
            QTest::keyClicks(s3->widget->ui->aws_access_key_edit, QStringLiteral("AKIATYPED"));
            QTest::keyClicks(s3->widget->ui->aws_secret_key_edit, QStringLiteral("typed-secret"));
            s3->widget->ui->bucket_combo->setEditText(QStringLiteral("b1"));
        }
        f.shown.clear();
        f.ok_with_key(tab, key);
        QCOMPARE(f.endings.size(), accepted ? 1 : 0);
        if (accepted) {
            const vantrelcore::ConnConfPtr conf = f.endings.first().second->conn_conf;
            QCOMPARE(conf->conn_type, VTLConn(type));
            if (auto *s3 = dynamic_cast<vantrelcore::S3ConnConf *>(conf.get()))
                QCOMPARE(s3->s3_keys(), QStringList{key});
            else if (auto *node_file = dynamic_cast<vantrelcore::NodeFileConnConf *>(conf.get()))
                QCOMPARE(node_file->file_path(), key);
            else
                QCOMPARE(local_path(f.endings.first().second), key);
            QVERIFY(!f.endings.first().second->eng_conf && !f.endings.first().second->sampling_settings);
            QVERIFY(f.shown.isEmpty());
        } else {
            QCOMPARE(f.shown.size(), 1);
            QCOMPARE(f.shown.first().text,
                     QStringLiteral("A system error occurred:\n\nSelected output must end with \n .csv .parquet or .part"));
            QCOMPARE(tab->selected_key_line_edit->text(), key);
        }
    }

    // A place to save goes out with the node it lies on: the chosen cloud node for the node's
    // files and for a database, none for a local file even while a node is chosen.
    void save_results_carry_the_node_for_the_task_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("on_node");
        QTest::newRow("node files") << int(VTLConn::NODE_FILE) << true;
        QTest::newRow("local files") << int(VTLConn::LOCAL_FILE) << false;
        QTest::newRow("database") << int(VTLConn::SQLITE) << true;
    }
    void save_results_carry_the_node_for_the_task()
    {
        QFETCH(int, type);
        QFETCH(bool, on_node);
        ExploreTabFixture f;
        f.answer = QMessageBox::No;
        auto node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("n1");
        f.state->current_ready_node = node;
        ExploreTab *tab = f.open_tab(ExploreTask::make(
            {.mode = ExploreMode::SAVE, .default_conn_type = VTLConn(type), .temporary_task = true}));
        QCOMPARE(tab->active_conn_explorer()->conn_type, std::optional(VTLConn(type)));
        if (auto *database = qobject_cast<SqLiteExplorer *>(tab->active_conn_explorer()))
            QTest::keyClicks(database->widget->ui.dynamic_field_line_edits.first(), QStringLiteral("data/music.db"));
        f.shown.clear();
        f.ok_with_key(tab, QStringLiteral("/out/a.csv"));
        QVERIFY2(f.shown.isEmpty(), f.shown.isEmpty() ? "" : qPrintable(f.shown.first().text));
        QCOMPARE(f.endings.size(), 1);
        const ExploreResultPtr result = f.endings.first().second;
        QVERIFY(result->conn_conf && !result->cancelled);
        QCOMPARE(result->conn_conf->conn_type, VTLConn(type));
        QCOMPARE(result->node, on_node ? node : nullptr);
    }

    // An invalid database form stops a save at the explorer's own box: no result, the task
    // stays open.
    void save_stops_at_the_explorers_error()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(ExploreTask::make(
            {.mode = ExploreMode::SAVE, .default_conn_type = VTLConn::SQLITE, .temporary_task = true}));
        QVERIFY(qobject_cast<SqLiteExplorer *>(tab->active_conn_explorer()));
        f.shown.clear();
        f.ok_with_key(tab, QStringLiteral("sales"));
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Database File Path field is not valid.")),
                 qPrintable(f.shown.first().text));
        QVERIFY(f.endings.isEmpty());
        QVERIFY(!tab->explore_result);
    }

    // A database's place to save takes any name: the key endings are not tested there.
    void save_to_a_database_takes_any_key()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(ExploreTask::make(
            {.mode = ExploreMode::SAVE, .default_conn_type = VTLConn::SQLITE, .temporary_task = true}));
        auto *explorer = qobject_cast<SqLiteExplorer *>(tab->active_conn_explorer());
        QVERIFY(explorer);
        QTest::keyClicks(explorer->widget->ui.dynamic_field_line_edits.first(), QStringLiteral("data/music.db"));
        f.shown.clear();
        f.ok_with_key(tab, QStringLiteral("sales.xlsx"));
        QVERIFY2(f.shown.isEmpty(), f.shown.isEmpty() ? "" : qPrintable(f.shown.first().text));
        QCOMPARE(f.endings.size(), 1);
        QVERIFY(dynamic_cast<vantrelcore::SqLiteConnConf *>(f.endings.first().second->conn_conf.get()));
    }

    // The key a tree click announces fills the field exactly, in the shared tab and in a dialog's
    // tab alike; an empty one clears it.
    void the_selected_key_event_fills_the_field_data()
    {
        QTest::addColumn<bool>("temporary");
        QTest::newRow("shared") << false;
        QTest::newRow("temporary") << true;
    }
    void the_selected_key_event_fills_the_field()
    {
        QFETCH(bool, temporary);
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(temporary ? ExploreTask::make({.mode = ExploreMode::SAVE,
                                                                    .default_conn_type = VTLConn::LOCAL_FILE,
                                                                    .temporary_task = true})
                                               : load_task());
        f.signals->on_explore_select_key(QStringLiteral(" data/a b.csv"));
        QCOMPARE(tab->selected_key_line_edit->text(), QStringLiteral(" data/a b.csv"));
        const auto &key_of = temporary ? f.state->get_explorer_selected_key_temp : f.state->get_explorer_selected_key;
        QCOMPARE(key_of(), QStringLiteral(" data/a b.csv"));
        f.signals->on_explore_select_key(QString());
        QCOMPARE(tab->selected_key_line_edit->text(), QString());
    }

    void save_keys_cancel_and_leaving()
    {
        ExploreTabFixture f;
        auto task = ExploreTask::make({.mode = ExploreMode::SAVE, .default_conn_type = VTLConn::LOCAL_FILE,
                                       .ok_button_text = QStringLiteral("Save"), .temporary_task = true});
        ExploreTab *tab = f.open_tab(task);
        QCOMPARE(ExploreTabFixture::ok_button(tab)->text(), QStringLiteral("  Save  "));
        for (const QString &refused : {QStringLiteral("/out/a.xlsx"), QStringLiteral("/out/a.CSV")})
            f.ok_with_key(tab, refused);
        QCOMPARE(f.shown.size(), 2);
        // No title of its own and not the user's error: the system wording under "Error".
        for (const ShownBox &box : std::as_const(f.shown)) {
            QCOMPARE(box.text, QStringLiteral("A system error occurred:\n\nSelected output must end with \n .csv .parquet or .part"));
            QCOMPARE(box.title, QStringLiteral("Error"));
        }
        QVERIFY(f.endings.isEmpty());
        QCOMPARE(tab->selected_key_line_edit->text(), QStringLiteral("/out/a.CSV"));
        f.ok_with_key(tab, QStringLiteral("/out/a.csv"));
        QCOMPARE(f.endings.size(), 1);
        QCOMPARE(local_path(f.endings.first().second), QStringLiteral("/out/a.csv"));
        // A task with a result does not end again when the tab loses focus.
        tab->lost_focus();
        QCOMPARE(f.endings.size(), 1);

        auto second = ExploreTask::make({.mode = ExploreMode::SELECT_PATH, .temporary_task = true});
        tab->explore_result = nullptr;
        tab->update_explore_task(second);
        tab->lost_focus();
        QCOMPARE(f.endings.size(), 2);
        QVERIFY(f.endings.last().second->cancelled);

        ExploreTab *shared = f.open_tab(load_task());
        shared->lost_focus();
        QCOMPARE(f.endings.size(), 2);
        QVERIFY(!f.state->active_tab_is_explore);
        f.focus(shared);
        QTest::mouseClick(ExploreTabFixture::cancel_button(shared), Qt::LeftButton);
        QCOMPARE(f.endings.size(), 3);
        QVERIFY(f.endings.last().second->cancelled);
    }

    // Whether the tab quick-loads is decided once, by the task it was built for: a tab built for
    // a dialog's temporary task stays deaf to double-clicks even after it is handed a task that
    // is not temporary; a tab built for the shared task loads.
    void quick_load_follows_the_first_task_data()
    {
        QTest::addColumn<bool>("first_temporary");
        QTest::newRow("built for the shared task") << false;
        QTest::newRow("built for a dialog's task") << true;
    }
    void quick_load_follows_the_first_task()
    {
        QFETCH(bool, first_temporary);
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(first_temporary ? ExploreTask::make({.mode = ExploreMode::SELECT_PATH,
                                                                           .default_conn_type = VTLConn::LOCAL_FILE,
                                                                           .temporary_task = true})
                                                     : load_task());
        tab->update_explore_task(load_task());
        f.focus(tab);
        QVERIFY(qobject_cast<LocalFileExplorer *>(tab->active_conn_explorer()));
        // The key the explorers of a task that is not temporary read.
        f.state->get_explorer_selected_key = [tab] { return tab->_get_selected_key(); };
        tab->selected_key_line_edit->setText(f.data_dir + QStringLiteral("/orders.csv"));
        tab->preview_manager->display(QStringLiteral("id,qty"), nullptr, 10, 3, 3);
        f.signals->on_quick_load();
        QCOMPARE(f.endings.size(), first_temporary ? 0 : 1);
        QVERIFY(f.shown.isEmpty());
    }

    void quick_load_needs_a_sample()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        tab->selected_key_line_edit->setText(f.data_dir + QStringLiteral("/orders.csv"));
        f.signals->on_quick_load();
        QCOMPARE(f.shown.last().title, QStringLiteral("No sampling"));
        // Marked as the user's error, not the system's.
        QCOMPARE(f.shown.last().text,
                 QStringLiteral("An error occurred:\n\nDo not have any sample yet. Please retry in a moment."));
        QVERIFY(f.endings.isEmpty());
        tab->preview_manager->display(QString(), nullptr, 10, 3, 3);
        tab->preview_manager->get_selected_sampling_settings()->engine = vantrelcore::VTLEng::DASK;
        const qsizetype boxes = f.shown.size();
        f.signals->on_quick_load();
        QCOMPARE(f.endings.size(), 1);
        // A local CSV file with the Dask engine chosen, yet no engine warning follows a quick load.
        QCOMPARE(f.shown.size(), boxes);
        QCOMPARE(f.endings.first().second->conn_conf->sampling_method, QStringLiteral("ALL"));
        QCOMPARE(f.endings.first().second->eng_conf->eng_type, vantrelcore::VTLEng::PANDAS);
    }

    // Quick load reads every row: it names the method "ALL" and leaves the configuration's
    // sample sizes as the explorer made them, whatever sizes the preview's settings carry.
    void quick_load_leaves_the_sample_sizes()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        tab->selected_key_line_edit->setText(f.data_dir + QStringLiteral("/orders.csv"));
        tab->preview_manager->display(QString(), nullptr, 10, 3, 3);
        const vantrelcore::SamplingSettingsPtr previewed = tab->preview_manager->get_selected_sampling_settings();
        QVERIFY(previewed);
        previewed->sampling_technique = QStringLiteral("Top");
        previewed->sample_size_app = 7;
        previewed->sample_size_node = 9;
        const ConnConfPtr as_made = tab->active_conn_explorer()->get_conn_conf().first;
        QVERIFY(as_made);
        QVERIFY(as_made->sample_size_app != std::optional<qint64>(7) && as_made->sample_size != std::optional<qint64>(9));
        f.signals->on_quick_load();
        QCOMPARE(f.endings.size(), 1);
        const ConnConfPtr loaded = f.endings.first().second->conn_conf;
        QCOMPARE(loaded->sampling_method, QStringLiteral("ALL"));
        QCOMPARE(loaded->sample_size_app, as_made->sample_size_app);
        QCOMPARE(loaded->sample_size, as_made->sample_size);
        // The worksheet still gets the preview's sampling settings, as they stood at the
        // double-click.
        const vantrelcore::SamplingSettingsPtr handed = f.endings.first().second->sampling_settings;
        QVERIFY(handed);
        QCOMPARE(handed->sampling_technique, QStringLiteral("Top"));
        QCOMPARE(handed->sample_size_app, std::optional<qint64>(7));
        QCOMPARE(handed->sample_size_node, std::optional<qint64>(9));
    }

    // A double-click while the explorer's own form is not valid: the explorer tells the user,
    // the tab adds nothing and the task stays open.
    void a_double_click_stops_at_the_explorers_error()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(ExploreTask::make({.mode = ExploreMode::LOAD, .default_conn_type = VTLConn::SQLITE}));
        QVERIFY(qobject_cast<SqLiteExplorer *>(tab->active_conn_explorer()));
        tab->preview_manager->display(QString(), nullptr, 10, 3, 3);
        f.shown.clear();
        f.signals->on_quick_load();
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Database File Path field is not valid.")),
                 qPrintable(f.shown.first().text));
        QVERIFY(f.endings.isEmpty());
        QVERIFY(!tab->explore_result);
    }

    // A double-click in the shared tab: data is loaded at once; an unreadable local file goes to
    // the desktop without the "Opening file" notice; a configuration file is data here; a node
    // file a notebook opens goes to the node's notebook page. A local folder is no source and a
    // temporary tab does nothing.
    void a_double_click_routes_the_selection_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");  // local keys relative to the samples folder
        QTest::addColumn<bool>("temporary");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("launched");
        QTest::addColumn<QString>("page");
        const int local = int(VTLConn::LOCAL_FILE);
        const int node = int(VTLConn::NODE_FILE);
        QTest::newRow("local data") << local << "/orders.csv" << false << true << false << QString();
        QTest::newRow("local, unreadable") << local << "/notes.pdf" << false << false << true << QString();
        QTest::newRow("local configuration")
            << local << "/team" + vantrelcore::CoreDef::APP_FILE_TYPE << false << true << false << QString();
        QTest::newRow("local folder") << local << "" << false << false << false << QString();
        QTest::newRow("temporary tab") << local << "/orders.csv" << true << false << false << QString();
        QTest::newRow("node notebook") << node << "/home/ubuntu/work/a.ipynb" << false << false << false
                                       << "http://127.0.0.1:{port}/doc/tree/work/a.ipynb";
        QTest::newRow("node script") << node << "/home/ubuntu/train.py" << false << false << false
                                     << "http://127.0.0.1:{port}/doc/tree/train.py";
        QTest::newRow("node data") << node << "/home/ubuntu/data.parquet" << false << true << false << QString();
        QTest::newRow("node folder") << node << "/home/ubuntu/work/" << false << true << false << QString();
        QTest::newRow("node file without extension") << node << "/home/ubuntu/README" << false << true << false << QString();
        // Any name ending in the seven letters "parquet" counts as data, with or without a dot.
        QTest::newRow("node file ending in parquet") << node << "/home/ubuntu/sales.gparquet" << false << true << false
                                                     << QString();
    }
    void a_double_click_routes_the_selection()
    {
        QFETCH(int, type);
        QFETCH(QString, key);
        QFETCH(bool, temporary);
        QFETCH(bool, loaded);
        QFETCH(bool, launched);
        QFETCH(QString, page);
        ExploreTabFixture f;
        testsupport::write_file(f.data_dir + QStringLiteral("/notes.pdf"), "%PDF-1.4");
        testsupport::write_file(f.data_dir + QStringLiteral("/team") + vantrelcore::CoreDef::APP_FILE_TYPE, "[add_cloud_config]\n");
        f.answer = QMessageBox::No;
        const auto task = ExploreTask::make({.mode = temporary ? ExploreMode::SELECT_PATH : ExploreMode::LOAD,
                                             .default_conn_type = VTLConn(type),
                                             .temporary_task = temporary});
        ExploreTab *tab = f.open_tab(task);
        const QStringList &urls = record_notebook_urls(f);
        auto node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("n1");
        f.state->current_ready_node = node;
        tab->preview_manager->display(QString(), nullptr, 10, 3, 3);
        tab->preview_manager->get_selected_sampling_settings()->engine = vantrelcore::VTLEng::DASK;
        const QString path = type == int(VTLConn::LOCAL_FILE) ? f.data_dir + key : key;
        tab->selected_key_line_edit->setText(path);
        f.shown.clear();
        // The desktop is asked before it gets a file the application cannot read.
        f.answer = QMessageBox::Yes;
        f.signals->on_quick_load();
        if (temporary)
            tab->_on_quick_load();

        QCOMPARE(f.endings.size(), loaded ? 1 : 0);
        if (temporary) {
            // The temporary tab answers for its own key slot only.
            QVERIFY(!f.state->get_explorer_selected_key);
            QCOMPARE(f.state->get_explorer_selected_key_temp(), path);
        }
        if (loaded) {
            const ExploreResultPtr result = f.endings.first().second;
            QCOMPARE(result->conn_conf->sampling_method, QStringLiteral("ALL"));
            QCOMPARE(result->eng_conf->eng_type, vantrelcore::VTLEng::PANDAS);
            QCOMPARE(result->node, type == int(VTLConn::LOCAL_FILE) ? nullptr : node);
        }
        QCOMPARE(f.launched, launched ? QStringList{path} : QStringList());
        QCOMPARE(urls, page.isEmpty() ? QStringList() : QStringList{page});
        // No engine warning, no configuration question, no notice after the desktop has the file.
        for (const ShownBox &box : std::as_const(f.shown))
            QVERIFY2(box.title == QStringLiteral("Opening file") && box.default_button == QMessageBox::No,
                     qPrintable(box.title + QLatin1Char(':') + box.text));
        QCOMPARE(f.shown.size(), launched ? 1 : 0);
    }

    // OK on a configuration file asks about the settings and loads nothing, whatever the
    // answer; a worksheet file (a zip archive with the same ending) is data and loads.
    void ok_on_a_configuration_file_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("loaded");
        // The smallest zip archive: its end-of-central-directory record alone.
        const QByteArray empty_zip = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
        QTest::newRow("configuration, no") << QByteArray("[add_cloud_config]\n") << int(QMessageBox::No) << true << false
                                           << false;
        QTest::newRow("configuration, yes") << QByteArray("[add_cloud_config]\n") << int(QMessageBox::Yes) << true
                                            << true << false;
        QTest::newRow("worksheet file") << empty_zip << int(QMessageBox::Yes) << false << false << true;
    }
    void ok_on_a_configuration_file()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, settings);
        QFETCH(bool, loaded);
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        const QString file = f.data_dir + QStringLiteral("/team") + vantrelcore::CoreDef::APP_FILE_TYPE;
        testsupport::write_file(file, content);
        QStringList texts;
        f.signals->connect_to_on_settings(f.window.get(), [&texts](const QString &text) { texts << text; });
        f.answer = QMessageBox::StandardButton(answer);
        f.shown.clear();
        f.ok_with_key(tab, file);
        if (asked) {
            QTRY_COMPARE(f.shown.size(), 1);
            QCOMPARE(f.shown.first().title, QStringLiteral("Add configuration?"));
            QCOMPARE(f.shown.first().text,
                     QStringLiteral("The file you are about to open contains some configuration, which can help you "
                                    "setup quicker.\n\nWould you like to open app settings to view this configuration?"));
            QCOMPARE(f.shown.first().default_button, QMessageBox::Yes);
            QTRY_COMPARE(texts.size(), settings ? 1 : 0);
        } else {
            QVERIFY(f.shown.isEmpty());
        }
        QCOMPARE(texts, settings ? QStringList{QString::fromUtf8(content)} : QStringList());
        QCOMPARE(f.endings.size(), loaded ? 1 : 0);
    }

    // OK on a node file that a notebook opens shows it in the node's notebook page and sends no
    // result: the task stays open. The node's data, its folders and its files without an
    // extension load as a worksheet.
    void ok_on_node_files_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("page");  // empty: no page, a load result instead
        QTest::newRow("notebook") << "/home/ubuntu/work/a.ipynb" << "http://127.0.0.1:{port}/doc/tree/work/a.ipynb";
        QTest::newRow("script") << "/home/ubuntu/train.py" << "http://127.0.0.1:{port}/doc/tree/train.py";
        QTest::newRow("data") << "/home/ubuntu/data.csv" << QString();
        QTest::newRow("parquet data") << "/home/ubuntu/data.parquet" << QString();
        QTest::newRow("folder") << "/home/ubuntu/work/" << QString();
        QTest::newRow("no extension") << "/home/ubuntu/README" << QString();
    }
    // A node notebook file confirmed while no cloud node is current: the user is told to pick
    // one, and nothing else happens, neither a page nor a worksheet, whichever way it came.
    void a_node_notebook_without_a_node_data()
    {
        QTest::addColumn<bool>("double_click");
        QTest::newRow("double-click") << true;
        QTest::newRow("OK") << false;
    }
    void a_node_notebook_without_a_node()
    {
        QFETCH(bool, double_click);
        ExploreTabFixture f;
        f.answer = QMessageBox::No;
        ExploreTab *tab = f.open_tab(ExploreTask::make({.mode = ExploreMode::LOAD, .default_conn_type = VTLConn::NODE_FILE}));
        QVERIFY(qobject_cast<NodeFileExplorer *>(tab->active_conn_explorer()));
        QVERIFY(!f.state->current_ready_node);
        const QStringList &urls = record_notebook_urls(f);
        tab->preview_manager->display(QString(), nullptr, 10, 3, 3);
        f.shown.clear();
        if (double_click) {
            tab->selected_key_line_edit->setText(QStringLiteral("/home/ubuntu/work/a.ipynb"));
            f.signals->on_quick_load();
        } else {
            f.ok_with_key(tab, QStringLiteral("/home/ubuntu/work/a.ipynb"));
        }
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().text, QStringLiteral("An error occurred:\n\nPlease select a Cloud Node to use Jupyter Notebook"));
        QVERIFY(urls.isEmpty());
        QVERIFY(f.endings.isEmpty());
        QVERIFY(!tab->explore_result);
    }

    void ok_on_node_files()
    {
        QFETCH(QString, key);
        QFETCH(QString, page);
        ExploreTabFixture f;
        auto node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("n1");
        f.state->current_ready_node = node;
        ExploreTab *tab = f.open_tab(ExploreTask::make({.mode = ExploreMode::LOAD, .default_conn_type = VTLConn::NODE_FILE}));
        QVERIFY(qobject_cast<NodeFileExplorer *>(tab->active_conn_explorer()));
        const QStringList &urls = record_notebook_urls(f);
        tab->preview_manager->display(QString(), nullptr, 10, 3, 3);
        f.ok_with_key(tab, key);
        QCOMPARE(urls, page.isEmpty() ? QStringList() : QStringList{page});
        QCOMPARE(f.endings.size(), page.isEmpty() ? 1 : 0);
        QCOMPARE(bool(tab->explore_result), page.isEmpty());
        if (page.isEmpty()) {
            QCOMPARE(f.endings.first().second->node, node);
            QCOMPARE(static_cast<vantrelcore::NodeFileConnConf &>(*f.endings.first().second->conn_conf).file_path(), key);
        }
    }

    // When the desktop refuses the file, only the log says so; a file with the configuration
    // ending that holds no configuration is refused with the reason and opens no settings.
    void routes_that_fail()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        const QString pdf = f.data_dir + QStringLiteral("/notes.pdf");
        testsupport::write_file(pdf, "%PDF-1.4");
        vantrelcore::OSHelper::set_launcher([](const QUrl &) { return false; });
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        f.ok_with_key(tab, pdf);
        log.stop();
        const QString issue = QStringLiteral("Issue opening ") + pdf + QStringLiteral(" with OS");
        qsizetype at = -1;
        for (qsizetype i = 0; i < log.lines.size() && at < 0; ++i)
            if (log.lines[i].contains(issue))
                at = i;
        QVERIFY2(at >= 0, qPrintable(log.lines.join(QLatin1Char('|'))));
        // A warning, carrying why the desktop refused.
        QCOMPARE(log.levels.at(at), vantrelcore::LogLevel::WARNING);
        QVERIFY2(log.lines[at].contains(QStringLiteral("The operating system could not open ") + pdf),
                 qPrintable(log.lines[at]));
        QCOMPARE(f.shown.size(), 1);  // the question only, no notice
        QCOMPARE(f.shown.first().title, QStringLiteral("Opening file"));
        QVERIFY(f.endings.isEmpty());

        const QString conf = f.data_dir + QStringLiteral("/notes") + vantrelcore::CoreDef::APP_FILE_TYPE;
        testsupport::write_file(conf, "just a note\n");
        QStringList settings;
        f.signals->connect_to_on_settings(f.window.get(), [&settings](const QString &text) { settings << text; });
        f.ok_with_key(tab, conf);
        QTRY_COMPARE(f.shown.size(), 2);
        QCOMPARE(f.shown.last().title, QStringLiteral("Cannot open file"));
        QVERIFY(f.shown.last().text.contains(QStringLiteral("is neither a worksheet file nor a configuration file.")));
        QVERIFY(settings.isEmpty());
        QVERIFY(f.endings.isEmpty());
    }

    void files_the_application_cannot_read()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        const QString pdf = f.data_dir + QStringLiteral("/notes.pdf");
        testsupport::write_file(pdf, "%PDF-1.4");
        f.answer = QMessageBox::No;
        f.ok_with_key(tab, pdf);
        QCOMPARE(f.shown.last().default_button, QMessageBox::No);
        QVERIFY(f.launched.isEmpty());
        f.answer = QMessageBox::Yes;
        f.ok_with_key(tab, pdf);
        QCOMPARE(f.launched, QStringList{pdf});
        QCOMPARE(f.shown.last().title, QStringLiteral("Opening file"));
        QCOMPARE(f.shown.last().text, QStringLiteral("Opening the below file with external app:\n\n") + pdf);
        QVERIFY(f.endings.isEmpty());

        const QString script = f.data_dir + QStringLiteral("/setup.sh");
        testsupport::write_file(script, "echo hi\n");
        f.ok_with_key(tab, script);
        QCOMPARE(f.launched.size(), 1);
        QVERIFY(f.shown.last().text.contains(QStringLiteral("Programs and scripts are not opened")));

        // A configuration file leads to the settings, never to a worksheet.
        const QString conf = f.data_dir + QStringLiteral("/team") + vantrelcore::CoreDef::APP_FILE_TYPE;
        testsupport::write_file(conf, "[add_cloud_config]\nregion=eu\n");
        QStringList settings;
        f.signals->connect_to_on_settings(f.window.get(), [&settings](const QString &text) { settings << text; });
        f.ok_with_key(tab, conf);
        // Read off the GUI thread: the question comes once the file has been judged.
        QTRY_COMPARE(f.shown.last().title, QStringLiteral("Add configuration?"));
        QTRY_COMPARE(settings, QStringList{"[add_cloud_config]\nregion=eu\n"});
        QVERIFY(f.endings.isEmpty());
    }

    void notebook_pages_of_node_files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("notebook");
        QTest::newRow("notebook") << "notes.ipynb" << true;
        QTest::newRow("python") << "train.py" << true;
        QTest::newRow("csv") << "data.csv" << false;
        QTest::newRow("parquet") << "data.parquet" << false;
        QTest::newRow("folder") << "work/" << false;
        QTest::newRow("no extension") << "README" << false;
        QTest::newRow("empty") << "" << false;
        // "parquet" is excluded as an ending of seven letters, with or without a dot before it.
        QTest::newRow("ending parquet without its dot") << "x.myparquet" << false;
        // The endings are compared case-sensitively: DATA.CSV is not taken for data.
        QTest::newRow("capital CSV") << "DATA.CSV" << true;
        QTest::newRow("hidden file without extension") << "/home/ubuntu/.bashrc" << false;
        QTest::newRow("dotted folder, file without extension") << "/home/ubuntu/run.d/notes" << false;
    }
    void notebook_pages_of_node_files()
    {
        QFETCH(QString, path);
        QFETCH(bool, notebook);
        QCOMPARE(ExploreTab::_can_be_opened_with_notebook(path), notebook);
    }

    void a_notebook_address_is_encoded()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        const QStringList &urls = record_notebook_urls(f);
        tab->_on_open_node_file_with_notebook(QStringLiteral("/home/ubuntu/work/a b.ipynb"));
        QVERIFY(urls.isEmpty());
        QVERIFY(f.shown.last().text.contains(QStringLiteral("Please select a Cloud Node to use Jupyter Notebook")));
        auto node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("n1");
        f.state->current_ready_node = node;
        tab->_on_open_node_file_with_notebook(QStringLiteral("/home/ubuntu/work/home/ubuntu/a b.ipynb"));
        // A "#", "?" or "%" in a name stays part of the path instead of ending it or being decoded.
        tab->_on_open_node_file_with_notebook(QStringLiteral("/home/ubuntu/work/run#2?100%.ipynb"));
        QCOMPARE(urls, (QStringList{"http://127.0.0.1:{port}/doc/tree/work/home/ubuntu/a%20b.ipynb",
                                    "http://127.0.0.1:{port}/doc/tree/work/run%232%3F100%25.ipynb"}));
    }

    // The page is asked of the node's notebook service, in a tab named after the node. Without
    // a node the user is told, as an error of their own, and no page is asked for.
    void a_notebook_page_names_its_service_node_and_tab()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        QList<QStringList> pages;
        QList<CloudNodePtr> nodes;
        f.signals->connect_to_on_open_ext_svc_web_page(
            f.window.get(), [&](const QString &service, const QString &url, const CloudNodePtr &node,
                                const QString &tab_name, const QString &tool_tip) {
                pages << QStringList{service, url, tab_name, tool_tip};
                nodes << node;
            });
        f.shown.clear();
        tab->_on_open_node_file_with_notebook(QStringLiteral("/home/ubuntu/notes.ipynb"));
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().text,
                 QStringLiteral("An error occurred:\n\nPlease select a Cloud Node to use Jupyter Notebook"));
        QVERIFY(pages.isEmpty());

        auto node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("gpu-7");
        f.state->current_ready_node = node;
        f.shown.clear();
        tab->_on_open_node_file_with_notebook(QStringLiteral("/home/ubuntu/notes.ipynb"));
        QCOMPARE(pages, (QList<QStringList>{{"jupyter_lab", "http://127.0.0.1:{port}/doc/tree/notes.ipynb",
                                             "gpu-7 notebook", "jupyter notebook on gpu-7"}}));
        QCOMPARE(nodes, QList<CloudNodePtr>{node});
        QVERIFY(f.shown.isEmpty());
        QVERIFY(f.endings.isEmpty());
    }

    // The local test node's notebook server is rooted at its node folder: a notebook there is
    // addressed by its path inside that folder, whatever the user's home is.
    void a_notebook_on_the_local_test_node_is_addressed_inside_its_folder()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        const QStringList &urls = record_notebook_urls(f);
        QTemporaryDir node_dir;
        const QString node_home = QFileInfo(node_dir.path()).canonicalFilePath() + QStringLiteral("/node");
        QVERIFY(QDir().mkpath(node_home + QStringLiteral("/work")));
        auto provider = std::make_shared<vantrelcore::LocalNodeRequestProvider>(
            vantrelcore::LocalNodeProviderOptions{.node_home = node_home});
        vantrelcore::APIManager::set_provider(provider);
        f.state->current_ready_node = std::make_shared<vantrelcore::LocalTestCloudNode>();
        tab->_on_open_node_file_with_notebook(node_home + QStringLiteral("/work/a b.ipynb"));
        vantrelcore::APIManager::set_provider(nullptr);
        QCOMPARE(urls, QStringList{"http://127.0.0.1:{port}/doc/tree/work/a%20b.ipynb"});
    }

    // A tab that is gone hears no more of the application's events: a key announced afterwards
    // fills no field, a double-click loads nothing, and its key operation answers with no key.
    void a_deleted_tab_hears_no_more_events_data()
    {
        QTest::addColumn<bool>("temporary");
        QTest::newRow("shared") << false;
        QTest::newRow("temporary") << true;
    }
    void a_deleted_tab_hears_no_more_events()
    {
        QFETCH(bool, temporary);
        ExploreTabFixture f;
        auto tab = Tab::create<ExploreTab>(4, QStringLiteral("Explore"), f.state.get(),
                                           ExploreTask::make({.mode = temporary ? ExploreMode::SELECT_PATH : ExploreMode::LOAD,
                                                              .default_conn_type = VTLConn::LOCAL_FILE,
                                                              .temporary_task = temporary}));
        f.window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
        f.focus(tab.get());
        // Alive, the shared tab quick-loads the announced file once a sample exists.
        tab->preview_manager->display(QString(), nullptr, 10, 3, 3);
        f.signals->on_explore_select_key(f.data_dir + QStringLiteral("/orders.csv"));
        QCOMPARE(tab->selected_key_line_edit->text(), f.data_dir + QStringLiteral("/orders.csv"));
        const auto &key_of = temporary ? f.state->get_explorer_selected_key_temp : f.state->get_explorer_selected_key;
        QCOMPARE(key_of(), f.data_dir + QStringLiteral("/orders.csv"));
        if (!temporary) {
            f.signals->on_quick_load();
            QCOMPARE(f.endings.size(), 1);
        }
        f.endings.clear();
        f.shown.clear();

        // A handler left connected would run on the freed tab, which the sanitizer build reports.
        tab.reset();
        f.signals->on_explore_select_key(f.data_dir + QStringLiteral("/later.csv"));
        f.signals->on_quick_load();
        QVERIFY(f.endings.isEmpty());
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(key_of(), QString());
    }

    // The Explore tab marks itself current for the previews while it has focus; a dialog's tab
    // whose task has ended does nothing more when it gets focus again: the flag stays down and
    // the type the list shows is not reset to the task's default.
    void focus_marks_the_tab_current_until_its_task_has_ended()
    {
        ExploreTabFixture f;
        ExploreTab *shared = f.open_tab(load_task());
        QVERIFY(f.state->active_tab_is_explore);
        shared->lost_focus();
        QVERIFY(!f.state->active_tab_is_explore);
        f.focus(shared);
        QVERIFY(f.state->active_tab_is_explore);
        // Coming back brings a hidden tool bar back.
        f.window->toolbar->hide();
        shared->gained_focus();
        QVERIFY(f.window->toolbar->isVisible());
        shared->lost_focus();

        ExploreTab *temp = f.open_tab(ExploreTask::make({.mode = ExploreMode::SELECT_PATH,
                                                         .default_conn_type = VTLConn::LOCAL_FILE,
                                                         .temporary_task = true}),
                                      6);
        QVERIFY(f.state->active_tab_is_explore);
        QCOMPARE(temp->active_conn_explorer()->conn_type, std::optional(VTLConn::LOCAL_FILE));
        // The user picks another type; leaving the tab then ends the task as cancelled.
        f.answer = QMessageBox::No;
        temp->conn_type_list_widget->setCurrentRow(int(listed_types(temp).indexOf(VTLConn::POSTGRESQL)));
        temp->lost_focus();
        QCOMPARE(f.endings.size(), 1);
        QVERIFY(f.endings.last().second->cancelled);
        QVERIFY(!f.state->active_tab_is_explore);
        f.focus(temp);
        QVERIFY(!f.state->active_tab_is_explore);
        QCOMPARE(temp->active_conn_explorer()->conn_type, std::optional(VTLConn::POSTGRESQL));
        QCOMPARE(f.endings.size(), 1);
        // Nor is the tool bar brought back for a tab on its way out.
        f.window->toolbar->hide();
        temp->gained_focus();
        QVERIFY(f.window->toolbar->isHidden());
    }

    // Leaving the tab ends a dialog's save task that has no answer yet, cancelled and once; the
    // shared tab's load task goes on after an OK: leaving it ends nothing, and coming back makes
    // it the current Explore tab again with its commands worked out anew, ready for the next OK.
    void leaving_and_coming_back_by_task_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("temporary");
        QTest::addColumn<bool>("answered");  // OK pressed before the tab is left
        QTest::addColumn<bool>("still_served");  // coming back does the tab's focus work
        QTest::newRow("save task without an answer") << int(ExploreMode::SAVE) << true << false << false;
        QTest::newRow("shared load task after an OK") << int(ExploreMode::LOAD) << false << true << true;
    }
    void leaving_and_coming_back_by_task()
    {
        QFETCH(int, mode);
        QFETCH(bool, temporary);
        QFETCH(bool, answered);
        QFETCH(bool, still_served);
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(ExploreTask::make(
            {.mode = ExploreMode(mode), .default_conn_type = VTLConn::LOCAL_FILE, .temporary_task = temporary}));
        const QString path = f.data_dir + QStringLiteral("/orders.csv");
        if (answered) {
            f.ok_with_key(tab, path);
            QCOMPARE(f.endings.size(), 1);
            QVERIFY(!f.endings.first().second->cancelled);
        }
        const qsizetype before = f.endings.size();
        tab->lost_focus();
        tab->lost_focus();
        QVERIFY(!f.state->active_tab_is_explore);
        // A task with an answer ends no more; one without ends cancelled, only the first time.
        QCOMPARE(f.endings.size(), answered ? before : before + 1);
        if (!answered) {
            QVERIFY(f.endings.last().second->cancelled);
            QCOMPARE(f.endings.last().second, tab->explore_result);
        }

        f.focus(tab);
        QCOMPARE(f.state->active_tab_is_explore, still_served);
        QCOMPARE(f.endings.size(), answered ? before : before + 1);
        if (still_served) {
            // The tool-bar reset shows every command; the tab's own rules then hide again those
            // that local files do not offer.
            QVERIFY(action_visible(tab, ExploreTab::ACTION_NAME_DELETE));
            QVERIFY(!action_visible(tab, ExploreTab::ACTION_NAME_UPLOAD));
            f.ok_with_key(tab, path);
            QCOMPARE(f.endings.size(), 2);
            QVERIFY(!f.endings.last().second->cancelled);
            QCOMPARE(local_path(f.endings.last().second), path);
        }
    }
};

QTEST_MAIN(TestExploreTab)
#include "tst_explore_tab.moc"
