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
