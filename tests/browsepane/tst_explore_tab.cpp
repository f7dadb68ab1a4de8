// The Explore tab: its connection-type list for each task, the commands and key field shown per
// type and kind of task, OK in each mode (results, refusals and their messages), Cancel and
// leaving the tab, quick load, files the application cannot read, configuration files and
// notebook pages of node files.
#include <QtTest>

#include <QToolBar>

#include "eventhub/signal_registry.h"
#include "explore_tab_fixture.h"
#include "nodefilesource/node_file_explorer.h"
#include "runtimecontext/app_state.h"
#include "foldbox/collapsible_box.h"
#include "sqlsources/db_explorers.h"
#include "sqlsources/relational_widget.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/cloud/local_node_provider.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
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
        QVERIFY(qobject_cast<LocalFileExplorer *>(tab->active_conn_explorer()));
        QCOMPARE(ExploreTabFixture::ok_button(tab)->text(), QStringLiteral("  Load  "));

        tab->update_explore_task(ExploreTask::make({.mode = ExploreMode::LOAD,
                                                    .enabled_conn_type_list = QList{VTLConn::NODE_FILE, VTLConn::LOCAL_FILE}}));
        QCOMPARE(listed_types(tab), (QList{VTLConn::LOCAL_FILE, VTLConn::NODE_FILE}));
        tab->update_explore_task(ExploreTask::make({.mode = ExploreMode::LOAD, .disabled_conn_type_list = QList{VTLConn::LOCAL_FILE}}));
        QCOMPARE(tab->conn_type_list_widget->count(), all_types - 1);
        QCOMPARE(listed_types(tab).first(), VTLConn::NODE_FILE);
        tab->update_explore_task(ExploreTask::make({.mode = ExploreMode::LOAD, .enabled_conn_type_list = QList<VTLConn>{}}));
        QCOMPARE(tab->conn_type_list_widget->count(), 0);
        // The explorer shown before stays the active one.
        QVERIFY(tab->active_conn_explorer());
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

        // The node's files: the commands that work on a node show.
        auto node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("n1");
        node->instance_id = QStringLiteral("i-1");
        node->ready = true;
        f.state->current_ready_node = node;
        tab->conn_type_list_widget->setCurrentRow(1);
        QVERIFY(qobject_cast<NodeFileExplorer *>(tab->active_conn_explorer()));
        for (const QString &shown : {ExploreTab::ACTION_NAME_UPLOAD, ExploreTab::ACTION_NAME_DOWNLOAD, ExploreTab::ACTION_NAME_RUN_SCRIPT,
                                     ExploreTab::ACTION_NAME_DELETE, ExploreTab::ACTION_NAME_NEW_FOLDER})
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
        QVERIFY(!action_visible(temp, ExploreTab::ACTION_NAME_DELETE));
        QVERIFY(temp->selected_key_line_edit->isVisible());
        temp->reset_toolbar_actions();
        QCOMPARE(f.window->toolbar->actions().count(temp->toolbar_title_action), 1);
        // The temporary tab has slots of its own.
        QVERIFY(f.state->active_conn_explorer_temp && f.state->active_conn_explorer_temp != f.state->active_conn_explorer);
    }

    // The Explore menu holds the nine commands in their order; each has its text and tool tip on
    // its button and entry, and only five have keys.
    void the_explore_menu_and_its_commands_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("reload") << ExploreTab::ACTION_NAME_RELOAD << "Reload" << "Reload" << "";
        QTest::newRow("copy") << ExploreTab::ACTION_NAME_COPY << "Copy" << "Copy selected files and folders" << "";
        QTest::newRow("paste") << ExploreTab::ACTION_NAME_PASTE << "Paste" << "Paste selected files and folders" << "";
        QTest::newRow("upload") << ExploreTab::ACTION_NAME_UPLOAD << "Upload" << "Upload to this target" << "Ctrl+U";
        QTest::newRow("download") << ExploreTab::ACTION_NAME_DOWNLOAD << "Download" << "Download this item(s)" << "Ctrl+D";
        QTest::newRow("run script") << ExploreTab::ACTION_NAME_RUN_SCRIPT << "Run Script" << "Run this script on node"
                                    << "Ctrl+R";
        QTest::newRow("new folder") << ExploreTab::ACTION_NAME_NEW_FOLDER << "New Folder" << "Add new folder" << "Ctrl+N";
        QTest::newRow("delete") << ExploreTab::ACTION_NAME_DELETE << "Delete" << "Delete selected files and folders" << "";
        QTest::newRow("install driver") << ExploreTab::ACTION_NAME_INSTALL_DRIVER << "Install Driver"
                                        << "Install Driver on Node" << "Ctrl+I";
    }
    void the_explore_menu_and_its_commands()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        QFETCH(QString, shortcut);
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
        if (name == ExploreTab::ACTION_NAME_PASTE)
            QCOMPARE(command->popup_action->icon().cacheKey(),
                     tab->_find_action(ExploreTab::ACTION_NAME_COPY)->popup_action->icon().cacheKey());
    }

    // Which commands (tool-bar button and Explore-menu entry alike) and whether the key field
    // show for each connection type of the shared tab, and with no explorer shown at all.
    void commands_follow_the_connection_type_data()
    {
        QTest::addColumn<int>("type");  // -1: no explorer has been shown yet
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("key_field");
        const QString reload = ExploreTab::ACTION_NAME_RELOAD;
        const QString driver = ExploreTab::ACTION_NAME_INSTALL_DRIVER;
        QTest::newRow("S3") << int(VTLConn::S3)
                            << QStringList{reload, ExploreTab::ACTION_NAME_UPLOAD, ExploreTab::ACTION_NAME_DOWNLOAD,
                                           ExploreTab::ACTION_NAME_NEW_FOLDER, ExploreTab::ACTION_NAME_COPY,
                                           ExploreTab::ACTION_NAME_PASTE}
                            << true;
        QTest::newRow("PostgreSQL") << int(VTLConn::POSTGRESQL) << QStringList{reload} << false;
        QTest::newRow("Redshift") << int(VTLConn::REDSHIFT) << QStringList{reload} << false;
        QTest::newRow("custom database") << int(VTLConn::CUSTOM_DB) << QStringList{reload} << false;
        QTest::newRow("Oracle") << int(VTLConn::ORACLE) << QStringList{reload, driver} << false;
        QTest::newRow("Athena") << int(VTLConn::ATHENA) << QStringList{reload, driver} << false;
        QTest::newRow("Hive") << int(VTLConn::HIVE_HADOOP) << QStringList{reload, driver} << false;
        QTest::newRow("Elasticsearch") << int(VTLConn::ELASTIC_SEARCH) << QStringList{reload, driver} << false;
        QTest::newRow("no explorer") << -1 << QStringList{reload} << false;
    }
    void commands_follow_the_connection_type()
    {
        QFETCH(int, type);
        QFETCH(QStringList, shown);
        QFETCH(bool, key_field);
        ExploreTabFixture f;
        f.answer = QMessageBox::No;
        // Without a default type no explorer is shown until the user picks one.
        ExploreTab *tab = f.open_tab(ExploreTask::make({.mode = ExploreMode::LOAD}));
        QVERIFY(!tab->active_conn_explorer());
        if (type >= 0) {
            // From the local files, the commands of the type chosen replace theirs at once.
            tab->conn_type_list_widget->setCurrentRow(0);
            QVERIFY(tab->selected_key_line_edit->isVisible());
            const QList<VTLConn> types = listed_types(tab);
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

    // Every type but the local files needs a cloud configuration: without one, each choice asks
    // once and Yes opens the settings; the chosen explorer stays shown whatever the answer.
    void choosing_a_type_asks_for_the_cloud_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::newRow("local files") << int(VTLConn::LOCAL_FILE) << int(QMessageBox::Yes) << false;
        QTest::newRow("node files, no") << int(VTLConn::NODE_FILE) << int(QMessageBox::No) << true;
        QTest::newRow("S3, yes") << int(VTLConn::S3) << int(QMessageBox::Yes) << true;
        QTest::newRow("PostgreSQL, yes") << int(VTLConn::POSTGRESQL) << int(QMessageBox::Yes) << true;
    }
    void choosing_a_type_asks_for_the_cloud()
    {
        QFETCH(int, type);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(ExploreTask::make({.mode = ExploreMode::LOAD}));
        int settings = 0;
        f.signals->connect_to_on_settings(f.window.get(), [&settings](const QString &) { ++settings; });
        f.answer = QMessageBox::StandardButton(answer);
        f.shown.clear();
        tab->conn_type_list_widget->setCurrentRow(int(listed_types(tab).indexOf(VTLConn(type))));
        QList<ShownBox> questions;
        for (const ShownBox &box : std::as_const(f.shown))
            if (box.title == QStringLiteral("Cloud required"))
                questions << box;
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(questions.first().text,
                     QStringLiteral("This operation requires Vantrel AI Cloud.\n\nWould you like to activate Vantrel AI Cloud?"));
            QCOMPARE(questions.first().default_button, QMessageBox::Yes);
        }
        QCOMPARE(settings, asked && answer == QMessageBox::Yes ? 1 : 0);
        QCOMPARE(tab->active_conn_explorer()->conn_type, std::optional(VTLConn(type)));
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
            tab->conn_type_list_widget->setCurrentRow(int(listed_types(tab).indexOf(VTLConn(picked))));
            QVERIFY(tab->selected_key_line_edit->text().isEmpty());
        }
        // Leaving a task that is not a load ends it; the tab is handed the same task again.
        tab->lost_focus();
        tab->explore_result = nullptr;
        f.focus(tab);
        QCOMPARE(current_type(tab), after);
        if (after >= 0)
            QCOMPARE(tab->active_conn_explorer()->conn_type, std::optional(VTLConn(after)));
    }

    void ok_refuses_what_cannot_be_loaded()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        f.ok_with_key(tab, QString());
        f.ok_with_key(tab, f.data_dir + QStringLiteral("/missing.csv"));
        f.ok_with_key(tab, f.data_dir);
        QCOMPARE(f.shown.size(), 3);
        QVERIFY(f.shown.at(0).text.contains(QStringLiteral("Please select a file to load.")));
        QVERIFY(f.shown.at(1).text.contains(QStringLiteral("The file does not exist:")));
        QVERIFY(f.shown.at(2).text.contains(QStringLiteral("A folder cannot be loaded.")));
        QVERIFY(f.endings.isEmpty());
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
        QCOMPARE(first->sampling_settings->sample_size_app, std::optional<qint64>(vantrelcore::CoreDef::SAMPLING_SIZE_DEFAULT));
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
    }

    // The chosen sampling goes into the local file's configuration with the application's row
    // count; "All" in any letter case leaves the configuration as the explorer made it.
    void ok_applies_the_sampling_technique_data()
    {
        QTest::addColumn<QString>("technique");
        QTest::addColumn<bool>("applied");
        QTest::newRow("top") << "Top" << true;
        QTest::newRow("all") << "aLL" << false;
    }
    void ok_applies_the_sampling_technique()
    {
        QFETCH(QString, technique);
        QFETCH(bool, applied);
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        tab->preview_manager->display(QString(), nullptr, 100, 3, 3);
        const auto settings = tab->preview_manager->get_selected_sampling_settings();
        settings->sampling_technique = technique;
        settings->sample_size_app = 5000;
        settings->sample_size_node = 20000;
        f.ok_with_key(tab, f.data_dir + QStringLiteral("/orders.csv"));
        QCOMPARE(f.endings.size(), 1);
        const auto conf = f.endings.first().second->conn_conf;
        if (applied) {
            QCOMPARE(conf->sampling_method, QStringLiteral("Top"));
            QCOMPARE(conf->sample_size, std::optional<qint64>(5000));
            QCOMPARE(conf->sample_size_app, std::optional<qint64>(5000));
        } else {
            QVERIFY(conf->sampling_method != technique);
            QVERIFY(conf->sample_size != std::optional<qint64>(20000) && conf->sample_size != std::optional<qint64>(5000));
            QVERIFY(conf->sample_size_app != std::optional<qint64>(5000));
        }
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
        QVERIFY(f.shown.first().text.contains(QStringLiteral("Selected output must end with \n .csv .parquet or .part")));
        QVERIFY(f.endings.isEmpty());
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

    void quick_load_needs_a_sample()
    {
        ExploreTabFixture f;
        ExploreTab *tab = f.open_tab(load_task());
        tab->selected_key_line_edit->setText(f.data_dir + QStringLiteral("/orders.csv"));
        f.signals->on_quick_load();
        QCOMPARE(f.shown.last().title, QStringLiteral("No sampling"));
        QVERIFY(f.endings.isEmpty());
        tab->preview_manager->display(QString(), nullptr, 10, 3, 3);
        tab->preview_manager->get_selected_sampling_settings()->engine = vantrelcore::VTLEng::DASK;
        f.signals->on_quick_load();
        QCOMPARE(f.endings.size(), 1);
        QCOMPARE(f.endings.first().second->conn_conf->sampling_method, QStringLiteral("ALL"));
        QCOMPARE(f.endings.first().second->eng_conf->eng_type, vantrelcore::VTLEng::PANDAS);
    }

    // A double-click in the shared tab: data is loaded at once; an unreadable local file goes to
    // the desktop without the "Opening file" notice; a configuration file is data here; a node
    // file a notebook opens goes to the node's notebook page. A temporary tab does nothing.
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
        QTest::newRow("temporary tab") << local << "/orders.csv" << true << false << false << QString();
        QTest::newRow("node notebook") << node << "/home/ubuntu/work/a.ipynb" << false << false << false
                                       << "http://127.0.0.1:{port}/doc/tree/work/a.ipynb";
        QTest::newRow("node script") << node << "/home/ubuntu/train.py" << false << false << false
                                     << "http://127.0.0.1:{port}/doc/tree/train.py";
        QTest::newRow("node data") << node << "/home/ubuntu/data.parquet" << false << true << false << QString();
        QTest::newRow("node folder") << node << "/home/ubuntu/work/" << false << true << false << QString();
        QTest::newRow("node file without extension") << node << "/home/ubuntu/README" << false << true << false << QString();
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
        QCOMPARE(urls, QStringList{"http://127.0.0.1:{port}/doc/tree/work/home/ubuntu/a%20b.ipynb"});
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
};

QTEST_MAIN(TestExploreTab)
#include "tst_explore_tab.moc"
