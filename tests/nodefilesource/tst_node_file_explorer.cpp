// The node-file explorer against the scripted node provider: the Navigate section and its
// listings, folders opened once, clicks that preview data files, double clicks that quick-load,
// following the chosen node, stale folder listings, new folders and deletion with their errors.
#include <QtTest>

#include <QHeaderView>

#include <QMessageBox>
#include <QScopeGuard>
#include <QSemaphore>
#include <QVBoxLayout>
#include <atomic>

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "eventhub/signal_registry.h"
#include "foldbox/collapsible_box.h"
#include "glyphstore/icon_manager.h"
#include "nodefilesource/node_file_explorer.h"
#include "peekpanel/preview_manager.h"
#include "runtimecontext/app_state.h"
#include "support/log_capture.h"
#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "peekpanel/preview_widget.h"
#include "hierarchy_models/vtl_directory_tree_model.h"
#include "vantrelcore/io/csv_reader.h"

using namespace vantrel;
using vantrelcore::ObjectStorageMeta;
using vantrelcore::ScriptedNodeRequestProvider;

namespace {

const QString LIST = vantrelcore::GetObjectStorageMetaRequest::KIND;
const QString PREVIEW = vantrelcore::PreviewRequest::KIND;

ObjectStorageMeta file(const QString &key) { return {.name = key.section('/', -1), .key = key, .size = 10}; }
ObjectStorageMeta folder(const QString &key) { return {.name = key, .key = key, .is_folder = true}; }

// An entry of the folder `prefix`, as a node lists it.
ObjectStorageMeta in_folder(const QString &prefix, const QString &name, bool is_folder)
{
    ObjectStorageMeta meta{.name = name, .key = prefix + name, .prefix = prefix, .is_folder = is_folder};
    if (!is_folder)
        meta.size = 10;
    return meta;
}

vantrelcore::NodeResponse listing(const QList<ObjectStorageMeta> &metas)
{
    return vantrelcore::GetObjectStorageMetaResponse{vantrelcore::OPResult::ok(), metas}.to_response();
}

std::shared_ptr<vantrelcore::CloudNode> make_node(const QString &name)
{
    auto node = std::make_shared<vantrelcore::CloudNode>();
    node->name = name;
    node->instance_id = QStringLiteral("i-") + name;
    node->ready = true;
    return node;
}

struct Fixture {
    explicit Fixture(ExploreMode mode = ExploreMode::LOAD)
    {
        icons_glbl.reset_icons();
        state.icons = &icons_glbl;
        state.signals = &signals;
        state.current_ready_node = make_node(QStringLiteral("n1"));
        state.active_tab_is_explore = true;
        state.get_explorer_selected_key = [this] { return key; };
        signals.connect_to_on_explore_select_key(&page, [this](const QString &k) { key = k; });
        signals.connect_to_on_quick_load(&page, [this] { ++quick_loads; });
        signals.connect_to_on_show_status_bar(&page, [this](const QString &msg, int timeout) {
            status << msg;
            status_timeouts << timeout;
        });
        signals.connect_to_on_create_new_node(&page, [this] { ++launches; });
        scripted = std::make_shared<ScriptedNodeRequestProvider>();
        set_listing({folder("data/"), file("a.csv"), file("notes.txt")});
        vantrelcore::APIManager::set_provider(scripted);
        layout = new QVBoxLayout(&page);
        layout->addStretch(100);
        preview = std::make_unique<PreviewManager>(&page, &state, layout, [] {});
        explorer = std::make_unique<NodeFileExplorer>(ExplorerArgs{&page, layout, preview.get(),
                                                                   std::make_shared<vantrelcore::APIManager>(nullptr),
                                                                   &state, ExploreTask::make({.mode = mode})});
        state.active_conn_explorer = explorer.get();
        MsgBox::set_test_handler([this](QMessageBox &box) {
            boxes << box.text() + QLatin1Char('|') + box.detailedText();
            return answer;
        });
        Prompt::set_test_mode(true);
        page.resize(900, 700);
        page.show();
    }
    ~Fixture()
    {
        MsgBox::set_test_handler({});
        Prompt::set_test_mode(false);
        QTRY_VERIFY(state.thread_manager->running_threads().isEmpty());
        explorer.reset();
        vantrelcore::APIManager::set_provider(nullptr);
    }

    // What the node lists next, whatever the folder.
    void set_listing(const QList<ObjectStorageMeta> &metas)
    {
        scripted->set_handler(LIST, [answer = listing(metas)](const vantrelcore::CloudNode &, const QString &,
                                                              const vantrelcore::NodeRequest &) { return answer; });
    }
    // Shows the explorer and waits for its top level.
    void show_listed()
    {
        explorer->create_widgets_and_event_handlers();
        explorer->display();
        QTRY_VERIFY(explorer->tree_model());
    }
    QModelIndex index_of(const QString &k) const { return explorer->tree_model()->find_by_key(k); }
    void click(const QString &k, bool twice = false)
    {
        QTreeView *view = explorer->navigate_tree_view;
        const QModelIndex index = index_of(k);
        QVERIFY2(index.isValid(), qPrintable(k));
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    // Every job started so far has ended and its finish handler has run. A job started a moment
    // ago is not yet among the running ones, so the jobs are waited for first.
    void wait_idle()
    {
        state.thread_manager->wait_for_running_threads(30000);
        QCoreApplication::processEvents();
        QTRY_VERIFY(state.thread_manager->running_threads().isEmpty());
    }
    int sent(const QString &kind) const { return scripted->requests_of_kind(kind).size(); }

    runtimecontext::AppState state;
    SignalRegistry signals;
    QWidget page;
    QVBoxLayout *layout = nullptr;
    std::unique_ptr<PreviewManager> preview;
    std::shared_ptr<ScriptedNodeRequestProvider> scripted;
    std::unique_ptr<NodeFileExplorer> explorer;
    QString key;
    int quick_loads = 0;
    int launches = 0;
    QStringList status;
    QList<int> status_timeouts;
    QStringList boxes;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

QStringList row_keys(QAbstractItemModel *model, const QModelIndex &parent = {})
{
    QStringList keys;
    for (int row = 0; row < model->rowCount(parent); ++row)
        keys << static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(model->index(row, 0, parent)))->ref->key;
    return keys;
}

}  // namespace

class TestNodeFileExplorer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_navigate_section_lists_the_top_level()
    {
        Fixture f;
        // Hidden before anything is built: only the shared preview goes.
        f.preview->display_simple(QString(), vantrelcore::CsvReader::read_bytes("a\n1\n"));
        QVERIFY(f.preview->is_visible());
        f.explorer->hide();
        QVERIFY(!f.preview->is_visible());
        QVERIFY(!f.explorer->navigate_widget_box && !f.explorer->navigate_tree_view);
        QCOMPARE(f.explorer->get_name().isEmpty(), false);
        f.explorer->create_widgets_and_event_handlers();
        f.explorer->create_widgets_and_event_handlers();
        QCOMPARE(f.layout->count(), 3);  // the section, the preview and the stretch
        QCOMPARE(f.layout->itemAt(0)->widget(), f.explorer->navigate_widget_box.data());
        // It keeps to the top of the explorer area and takes no spare height; the tree sits in it.
        QCOMPARE(f.layout->stretch(0), 0);
        QCOMPARE(f.layout->itemAt(0)->alignment(), Qt::Alignment(Qt::AlignTop));
        QCOMPARE(f.explorer->navigate_tree_view->parentWidget(), f.explorer->navigate_widget_box->content_area);
        QCOMPARE(f.explorer->navigate_v_layout->objectName(), QStringLiteral("navigate_v_layout"));
        QCOMPARE(f.explorer->navigate_v_layout->contentsMargins(), QMargins(15, 5, 10, 0));
        QCOMPARE(f.explorer->navigate_widget_box->toggle_button->text(), QStringLiteral("Navigate"));
        QTreeView *tree = f.explorer->navigate_tree_view;
        QCOMPARE(tree->objectName(), QStringLiteral("navigate_tree_view"));
        QCOMPARE(tree->minimumHeight(), 200);
        QCOMPARE(tree->sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);
        QCOMPARE(tree->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(tree->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QVERIFY(f.explorer->conn_type == vantrelcore::VTLConn::NODE_FILE);
        QVERIFY(!f.explorer->navigate_tree_view->hasAutoScroll());
        QVERIFY(f.explorer->navigate_widget_box->isHidden());
        // Collapsed as well: header unchecked, arrow to the right, content hidden.
        QVERIFY(!f.explorer->navigate_widget_box->toggle_button->isChecked());
        QCOMPARE(f.explorer->navigate_widget_box->toggle_button->arrowType(), Qt::RightArrow);
        QVERIFY(f.explorer->navigate_widget_box->content_area->isHidden());

        // Asked to show with nothing listed: the hint, and the section stays closed and hidden.
        f.explorer->_show_widget(true);
        QCOMPARE(f.status, QStringList{QStringLiteral("Please select or create a new cloud node")});
        // Shown for as long as the status bar shows a message of that length by itself.
        QCOMPARE(f.status_timeouts, QList<int>{-1});
        QVERIFY(f.explorer->navigate_widget_box->isHidden());
        QVERIFY(!f.explorer->navigate_widget_box->toggle_button->isChecked());
        QVERIFY(f.explorer->navigate_widget_box->content_area->isHidden());
        f.status.clear();

        // Nothing listed yet: a hint instead of an empty section, then the listing shows it.
        f.explorer->display();
        QCOMPARE(f.status.first(), QStringLiteral("Please select or create a new cloud node"));
        QVERIFY(f.explorer->navigate_widget_box->isHidden());
        QTRY_VERIFY(f.explorer->tree_model());
        QVERIFY(f.explorer->navigate_widget_box->isVisible());
        // The top level's entries are the tree's root rows, in the order listed, none opened.
        QCOMPARE(row_keys(f.explorer->tree_model()), (QStringList{"data/", "a.csv", "notes.txt"}));
        QCOMPARE(f.explorer->tree_model()->root_elements.size(), 3);
        QVERIFY(!f.explorer->navigate_tree_view->isExpanded(f.index_of(QStringLiteral("data/"))));
        QVERIFY(!f.scripted->requests_of_kind(LIST).first().fields.contains(QStringLiteral("prefix")));

        // Shown again: the same tree, nothing listed.
        f.explorer->hide();
        QVERIFY(f.explorer->navigate_widget_box->isHidden());
        f.explorer->display();
        // A listing would be sent from its job: the jobs have ended before the count is read.
        f.wait_idle();
        QCOMPARE(f.sent(LIST), 1);

        // No node: the tree is emptied.
        f.state.current_ready_node = nullptr;
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.explorer->display();
        log.stop();
        QVERIFY(!f.explorer->tree_model());
        QVERIFY(!f.explorer->navigate_tree_view->model());
        const QStringList reset = log.lines.filter(QStringLiteral("Resetting UI"));
        QCOMPARE(reset, (QStringList{QStringLiteral("Resetting UI started"), QStringLiteral("Resetting UI finished")}));
        QCOMPARE(log.levels_of(QStringLiteral("Resetting UI")),
                 (QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL, vantrelcore::LogLevel::DEBUG_LEVEL}));
    }

    // Once listed, showing the section opens it (content shown, arrow down, header checked),
    // also after the user folded it; hiding folds it again.
    void showing_a_listed_section_opens_it()
    {
        Fixture f;
        f.show_listed();
        CollapsibleBox *box = f.explorer->navigate_widget_box;
        const auto is_open = [box] {
            return box->isVisible() && box->content_area->isVisible() && box->toggle_button->arrowType() == Qt::DownArrow
                   && box->toggle_button->isChecked();
        };
        QVERIFY(is_open());
        QTest::mouseClick(box->toggle_button, Qt::LeftButton);
        QVERIFY(box->content_area->isHidden());
        f.explorer->display();
        QVERIFY(is_open());
        f.explorer->hide();
        QVERIFY(box->isHidden() && box->content_area->isHidden());
        QCOMPARE(box->toggle_button->arrowType(), Qt::RightArrow);
        f.explorer->display();
        QVERIFY(is_open());
    }

    // Showing the explorer notes in the log which tab its task serves, "None" for a task without one.
    void display_names_the_tab_in_the_log_data()
    {
        QTest::addColumn<int>("tab_id");  // -1: the task names no tab
        QTest::addColumn<QString>("logged");
        QTest::newRow("no tab") << -1 << "Explore opening for tab: None";
        QTest::newRow("tab 7") << 7 << "Explore opening for tab: 7";
    }
    void display_names_the_tab_in_the_log()
    {
        QFETCH(int, tab_id);
        QFETCH(QString, logged);
        Fixture f;
        f.explorer->update_explore_task(ExploreTask::make(
            {.mode = ExploreMode::LOAD, .tab_id = tab_id < 0 ? std::nullopt : std::optional<int>(tab_id)}));
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.explorer->display();
        log.stop();
        QCOMPARE(log.lines.filter(QStringLiteral("Explore opening for tab: ")), QStringList{logged});
        QCOMPARE(log.levels_of(logged), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        f.wait_idle();
    }

    // A folder's level that arrives after the folder was opened fits the name, date and size
    // columns to what it brought; the row-count column keeps its width.
    void an_arriving_level_fits_the_columns()
    {
        Fixture f;
        f.show_listed();
        auto release = std::make_shared<QSemaphore>();
        f.scripted->set_handler(LIST, [release](const vantrelcore::CloudNode &, const QString &,
                                                const vantrelcore::NodeRequest &) {
            release->tryAcquire(1, 20000);
            return listing({file(QStringLiteral("data/a_rather_long_file_name_for_the_name_column.csv"))});
        });
        const auto let_go = qScopeGuard([release] { release->release(); });
        QTreeView *view = f.explorer->navigate_tree_view;
        view->expand(f.index_of(QStringLiteral("data/")));
        QTRY_COMPARE(f.sent(LIST), 2);
        view->header()->setStretchLastSection(false);
        view->header()->setMinimumSectionSize(1);
        for (int column = 0; column < 4; ++column)
            view->setColumnWidth(column, 7);
        release->release();
        QTRY_VERIFY(f.index_of(QStringLiteral("data/a_rather_long_file_name_for_the_name_column.csv")).isValid());
        for (int column : {VTLDirectoryTreeModel::COLUMN_INDEX_NAME, VTLDirectoryTreeModel::COLUMN_INDEX_LAST_MODIFIED,
                           VTLDirectoryTreeModel::COLUMN_INDEX_SIZE})
            QVERIFY2(view->columnWidth(column) > 7, qPrintable(QString::number(column)));
        QCOMPARE(view->columnWidth(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS), 7);
    }

    // Whatever the answer, no section is built and nothing is listed; Yes alone asks for a node.
    void browsing_without_a_node_asks_for_one_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("launches");
        QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
        QTest::newRow("no") << int(QMessageBox::No) << 0;
    }
    void browsing_without_a_node_asks_for_one()
    {
        QFETCH(int, answer);
        QFETCH(int, launches);
        Fixture f;
        f.answer = QMessageBox::StandardButton(answer);
        f.state.current_ready_node = nullptr;
        f.explorer->reload();
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(f.launches, launches);
        QVERIFY(f.boxes.first().contains(QStringLiteral("You need a cloud node for this operation.")));
        QVERIFY(!f.explorer->navigate_widget_box);
        QCOMPARE(f.sent(LIST), 0);
    }

    void a_folder_is_listed_when_first_opened()
    {
        Fixture f;
        f.show_listed();
        f.set_listing({file("data/b.parquet")});
        const QModelIndex data = f.index_of(QStringLiteral("data/"));
        f.explorer->navigate_tree_view->expand(data);
        QTRY_COMPARE(row_keys(f.explorer->tree_model(), data), QStringList{"data/b.parquet"});
        const QVariantMap sent = f.scripted->requests_of_kind(LIST).last().fields;
        QCOMPARE(sent.value("prefix").toString(), QStringLiteral("data/"));
        QVERIFY(!sent.value("element_uuid").toString().isEmpty());
        f.explorer->navigate_tree_view->collapse(data);
        // Opened again it lists nothing, but the columns still fit what it shows.
        QTreeView *view = f.explorer->navigate_tree_view;
        view->header()->setStretchLastSection(false);
        view->header()->setMinimumSectionSize(1);
        for (int column = 0; column < 4; ++column)
            view->setColumnWidth(column, 7);
        f.explorer->navigate_tree_view->expand(data);
        for (int column : {VTLDirectoryTreeModel::COLUMN_INDEX_NAME, VTLDirectoryTreeModel::COLUMN_INDEX_LAST_MODIFIED,
                           VTLDirectoryTreeModel::COLUMN_INDEX_SIZE})
            QVERIFY2(view->columnWidth(column) > 7, qPrintable(QString::number(column)));
        QCOMPARE(view->columnWidth(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS), 7);
        f.wait_idle();
        QCOMPARE(f.sent(LIST), 2);

        // An empty folder loses its placeholder and stays loaded.
        f.set_listing({folder("empty/")});
        f.explorer->reload();
        QTRY_VERIFY(f.index_of(QStringLiteral("empty/")).isValid());
        f.set_listing({});
        f.explorer->navigate_tree_view->expand(f.index_of(QStringLiteral("empty/")));
        QTRY_COMPARE(f.explorer->tree_model()->rowCount(f.index_of(QStringLiteral("empty/"))), 0);
        // Marked loaded although it brought nothing: opening it again lists nothing. The view
        // need not report the opening of a row without children, so its signal is also given as
        // the view would give it.
        f.wait_idle();
        const int listed = f.sent(LIST);
        f.explorer->navigate_tree_view->collapse(f.index_of(QStringLiteral("empty/")));
        f.explorer->navigate_tree_view->expand(f.index_of(QStringLiteral("empty/")));
        Q_EMIT f.explorer->navigate_tree_view->expanded(f.index_of(QStringLiteral("empty/")));
        f.wait_idle();
        QCOMPARE(f.sent(LIST), listed);
    }

    // A folder whose listing failed keeps its placeholder and stays unloaded, so the next
    // opening asks the node again and fills it.
    void a_failed_folder_listing_is_asked_again_on_the_next_opening()
    {
        Fixture f;
        f.show_listed();
        std::atomic<bool> refuse{true};
        f.scripted->set_handler(LIST, [&refuse](const vantrelcore::CloudNode &, const QString &,
                                                const vantrelcore::NodeRequest &) {
            if (refuse)
                return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::fail(QStringLiteral("node busy"))};
            return listing({file("data/b.parquet")});
        });
        const QString could_not = QStringLiteral(
            "Could not read tree elements. Please check the app log for more info if the problem persists.");
        QTreeView *view = f.explorer->navigate_tree_view;
        view->expand(f.index_of(QStringLiteral("data/")));
        QTRY_VERIFY(f.status.contains(could_not));
        f.wait_idle();
        QCOMPARE(f.sent(LIST), 2);
        QCOMPARE(row_keys(f.explorer->tree_model(), f.index_of(QStringLiteral("data/"))), QStringList{QString()});
        const auto folder_element = [&f] {
            return static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(f.index_of(QStringLiteral("data/"))))->ref;
        };
        QVERIFY(!folder_element()->children_loaded);

        refuse = false;
        view->collapse(f.index_of(QStringLiteral("data/")));
        view->expand(f.index_of(QStringLiteral("data/")));
        QTRY_COMPARE(row_keys(f.explorer->tree_model(), f.index_of(QStringLiteral("data/"))),
                     QStringList{"data/b.parquet"});
        QCOMPARE(f.sent(LIST), 3);
        QCOMPARE(f.scripted->requests_of_kind(LIST).last().fields.value("prefix").toString(), QStringLiteral("data/"));
        QVERIFY(folder_element()->children_loaded);
    }

    void a_folder_listing_overtaken_by_a_new_top_level_is_dropped()
    {
        Fixture f;
        f.show_listed();
        QSemaphore release;
        f.scripted->set_handler(LIST, [&release](const vantrelcore::CloudNode &, const QString &,
                                                 const vantrelcore::NodeRequest &request) {
            if (request.fields.value("prefix").toString() == QLatin1String("data/")) {
                release.acquire();
                return listing({file("data/late.csv")});
            }
            return listing({folder("data/"), file("new.csv")});
        });
        f.explorer->navigate_tree_view->expand(f.index_of(QStringLiteral("data/")));
        f.explorer->reload();
        QTRY_VERIFY(f.index_of(QStringLiteral("new.csv")).isValid());
        release.release();
        f.wait_idle();
        QVERIFY(!f.index_of(QStringLiteral("data/late.csv")).isValid());
        QCOMPARE(row_keys(f.explorer->tree_model(), f.index_of(QStringLiteral("data/"))), QStringList{QString()});
    }

    void clicks_preview_data_files_and_folders_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("previews");
        const int load = int(ExploreMode::LOAD);
        QTest::newRow("csv") << load << "a.csv" << true;
        QTest::newRow("parquet") << load << "b.parquet" << true;
        QTest::newRow("part") << load << "c.part" << true;
        QTest::newRow("folder") << load << "data/" << true;
        QTest::newRow("text file") << load << "notes.txt" << false;
        QTest::newRow("capital suffix") << load << "D.CSV" << false;
        // The ending counts, not a data ending inside the key.
        QTest::newRow("csv inside the key") << load << "a.csv.bak" << false;
        QTest::newRow("part inside the key") << load << "c.part.gz" << false;
        QTest::newRow("path pick") << int(ExploreMode::SELECT_PATH) << "a.csv" << true;
        QTest::newRow("save") << int(ExploreMode::SAVE) << "a.csv" << false;
    }
    void clicks_preview_data_files_and_folders()
    {
        QFETCH(int, mode);
        QFETCH(QString, key);
        QFETCH(bool, previews);
        Fixture f{ExploreMode(mode)};
        f.set_listing({folder("data/"), file("a.csv"), file("b.parquet"), file("c.part"), file("notes.txt"),
                       file("D.CSV"), file("a.csv.bak"), file("c.part.gz")});
        f.scripted->set_response(PREVIEW, vantrelcore::PreviewResponse{.op_result = vantrelcore::OPResult::ok(),
                                                                       .csv_str = "x,y\n1,2\n",
                                                                       .selection_stats = vantrelcore::SelectionStats{50, 1, 40}}
                                              .to_response());
        f.show_listed();
        f.preview->display_simple(QString(), vantrelcore::CsvReader::read_bytes("a\n1\n"));
        f.click(key);
        // Emptied on every click, in a saving task too, before any new preview arrives.
        QVERIFY(!f.preview->widget->df);
        QCOMPARE(f.key, key);
        QCOMPARE(f.explorer->selected_tree_element->key, key);
        // A preview's request leaves from its job: once every job has ended, a click that must
        // start none has sent none.
        f.wait_idle();
        QCOMPARE(f.sent(PREVIEW), previews ? 1 : 0);
        if (previews) {
            QCOMPARE(f.scripted->requests_of_kind(PREVIEW).first().fields.value("conn_conf").toMap().value("file_path").toString(), key);
            QTRY_COMPARE(f.explorer->selected_tree_element->total_rows, std::optional<int64_t>(40));
        }
    }

    // An explorer given no preview section: a click on a data file still sends its key and asks
    // for the preview, whose answer has nowhere to go; it is said at debug level only and the
    // row keeps its empty count.
    void a_click_without_a_preview_section()
    {
        Fixture f;
        f.explorer = std::make_unique<NodeFileExplorer>(ExplorerArgs{&f.page, f.layout, nullptr,
                                                                     std::make_shared<vantrelcore::APIManager>(nullptr),
                                                                     &f.state, ExploreTask::make({.mode = ExploreMode::LOAD})});
        f.state.active_conn_explorer = f.explorer.get();
        f.scripted->set_response(PREVIEW, vantrelcore::PreviewResponse{.op_result = vantrelcore::OPResult::ok(),
                                                                       .csv_str = "x,y\n1,2\n",
                                                                       .selection_stats = vantrelcore::SelectionStats{50, 1, 40}}
                                              .to_response());
        f.show_listed();
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.click(QStringLiteral("a.csv"));
        QCOMPARE(f.key, QStringLiteral("a.csv"));
        QTRY_COMPARE(f.sent(PREVIEW), 1);
        const QString said = QStringLiteral("Could not preview a.csv");
        QTRY_COMPARE(log.levels_of(said), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        f.wait_idle();
        QCOMPARE(f.explorer->selected_tree_element->total_rows, std::nullopt);
        QVERIFY(f.boxes.isEmpty());
    }

    void double_clicks_quick_load_files_only()
    {
        Fixture f;
        f.show_listed();
        f.click(QStringLiteral("a.csv"), true);
        QCOMPARE(f.quick_loads, 1);
        f.click(QStringLiteral("data/"), true);
        QCOMPARE(f.quick_loads, 1);
        QCOMPARE(f.explorer->selected_tree_element->key, QStringLiteral("data/"));

        // The double click selects by itself, without the click before it, and sends no key:
        // a file is selected and quick-loaded, a folder only selected.
        f.key = QStringLiteral("untouched");
        f.explorer->_on_tree_view_item_double_click(f.index_of(QStringLiteral("notes.txt")));
        QCOMPARE(f.explorer->selected_tree_element->key, QStringLiteral("notes.txt"));
        QCOMPARE(f.quick_loads, 2);
        f.explorer->_on_tree_view_item_double_click(f.index_of(QStringLiteral("data/")));
        QCOMPARE(f.explorer->selected_tree_element->key, QStringLiteral("data/"));
        QCOMPARE(f.quick_loads, 2);
        QCOMPARE(f.key, QStringLiteral("untouched"));

        Fixture save(ExploreMode::SAVE);
        save.show_listed();
        save.key = QStringLiteral("untouched");
        save.explorer->_on_tree_view_item_double_click(save.index_of(QStringLiteral("a.csv")));
        QCOMPARE(save.quick_loads, 0);
        QVERIFY(!save.explorer->selected_tree_element);
        QCOMPARE(save.key, QStringLiteral("untouched"));
    }

    // The entry clicked last stays the selected one while the tree is listed anew, by a reload or
    // by a change of node, until the next click.
    void the_selection_outlives_a_new_top_level()
    {
        Fixture f{ExploreMode::SAVE};  // a click previews nothing here
        f.show_listed();
        f.click(QStringLiteral("data/"));
        const VTLDirectoryTreeElementPtr clicked = f.explorer->selected_tree_element;
        QVERIFY(clicked);

        f.set_listing({folder("data/"), file("fresh.csv")});
        f.explorer->reload();
        QTRY_VERIFY(f.index_of(QStringLiteral("fresh.csv")).isValid());
        QCOMPARE(f.explorer->selected_tree_element, clicked);

        f.set_listing({file("other.csv")});
        f.state.current_ready_node = make_node(QStringLiteral("n2"));
        f.signals.on_selected_cloud_node_changed();
        QTRY_VERIFY(f.index_of(QStringLiteral("other.csv")).isValid());
        QCOMPARE(f.explorer->selected_tree_element, clicked);
        QCOMPARE(f.explorer->selected_tree_element->key, QStringLiteral("data/"));

        f.click(QStringLiteral("other.csv"));
        QCOMPARE(f.explorer->selected_tree_element->key, QStringLiteral("other.csv"));
    }

    // An index without a tree entry is no entry: the selection, the key, the preview and the
    // tree stay as they were, and nothing is listed, previewed or quick-loaded.
    void an_index_without_an_entry_changes_nothing()
    {
        Fixture f;
        f.show_listed();
        f.click(QStringLiteral("a.csv"));
        f.wait_idle();
        const int listed = f.sent(LIST);
        const int previewed = f.sent(PREVIEW);
        f.preview->display_simple(QString(), vantrelcore::CsvReader::read_bytes("a\n1\n"));
        f.explorer->_on_tree_view_item_click(QModelIndex());
        f.explorer->_on_tree_view_item_double_click(QModelIndex());
        Q_EMIT f.explorer->navigate_tree_view->expanded(QModelIndex());
        f.wait_idle();
        QCOMPARE(f.explorer->selected_tree_element->key, QStringLiteral("a.csv"));
        QCOMPARE(f.key, QStringLiteral("a.csv"));
        QVERIFY(f.preview->widget->df);
        QCOMPARE(f.quick_loads, 0);
        QCOMPARE(f.sent(LIST), listed);
        QCOMPARE(f.sent(PREVIEW), previewed);
    }

    // Every click selects, sends its key and empties the preview table, a placeholder row too
    // (with an empty key and no preview); every opening fits the first three columns; a new
    // top level (also one given an empty parent) closes the folders and has no current row;
    // hiding collapses the section with a tree in it.
    void clicks_openings_and_new_top_levels()
    {
        Fixture f;
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.show_listed();
        QVERIFY(!log.lines.filter(QStringLiteral("Explore opening for tab: None")).isEmpty());
        QCOMPARE(f.explorer->get_conn_conf().first->conn_type, vantrelcore::VTLConn::NODE_FILE);
        QCOMPARE(static_cast<vantrelcore::NodeFileConnConf &>(*f.explorer->get_conn_conf().first).file_path(), QString());
        QVERIFY(f.explorer->get_conn_conf().second.isEmpty());

        f.preview->display_simple(QString(), vantrelcore::CsvReader::read_bytes("a\n1\n"));
        const QModelIndex data = f.index_of(QStringLiteral("data/"));
        const QModelIndex placeholder = f.explorer->tree_model()->index(0, 0, data);
        f.key = QStringLiteral("before");
        f.explorer->_on_tree_view_item_click(placeholder);
        QCOMPARE(f.key, QString());
        QCOMPARE(f.explorer->selected_tree_element->key, QString());
        QVERIFY(!f.preview->widget->df);
        f.wait_idle();
        QCOMPARE(f.sent(PREVIEW), 0);

        QTreeView *view = f.explorer->navigate_tree_view;
        // The last column would otherwise stretch over what the others leave, and no column
        // could be narrower than the header's minimum.
        view->header()->setStretchLastSection(false);
        view->header()->setMinimumSectionSize(1);
        for (int column = 0; column < 4; ++column)
            view->setColumnWidth(column, 7);
        f.set_listing({file("data/b.parquet")});
        view->expand(data);
        for (int column : {VTLDirectoryTreeModel::COLUMN_INDEX_NAME, VTLDirectoryTreeModel::COLUMN_INDEX_LAST_MODIFIED,
                           VTLDirectoryTreeModel::COLUMN_INDEX_SIZE})
            QVERIFY2(view->columnWidth(column) > 7, qPrintable(QString::number(column)));
        QCOMPARE(view->columnWidth(VTLDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS), 7);
        QTRY_COMPARE(row_keys(f.explorer->tree_model(), data), QStringList{"data/b.parquet"});
        view->setCurrentIndex(f.index_of(QStringLiteral("data/b.parquet")));

        f.set_listing({folder("data/"), file("fresh.csv")});
        f.explorer->reload();
        QTRY_VERIFY(f.index_of(QStringLiteral("fresh.csv")).isValid());
        QVERIFY(!view->isExpanded(f.index_of(QStringLiteral("data/"))));
        QVERIFY(!view->currentIndex().isValid());

        // An empty parent is the top level.
        auto element = std::make_shared<VTLDirectoryTreeElement>(QStringLiteral("only.csv"), QStringLiteral("only.csv"), QString(),
                                                                 10, false, std::nullopt, QList<VTLDirectoryTreeElementPtr>{}, true);
        f.explorer->on_tree_view_elements_ready({element}, QString());
        QVERIFY(f.index_of(QStringLiteral("only.csv")).isValid());
        QVERIFY(!f.index_of(QStringLiteral("fresh.csv")).isValid());

        f.explorer->_show_widget(false);
        QVERIFY(f.explorer->navigate_widget_box->isHidden());
        QVERIFY(f.explorer->navigate_widget_box->content_area->isHidden());
        QCOMPARE(f.explorer->navigate_widget_box->toggle_button->arrowType(), Qt::RightArrow);
    }

    // A level handed in without a folder, as none or as the empty text, is the top level and
    // replaces the whole tree; a level for a listed folder goes under that folder alone.
    void a_level_without_a_folder_is_the_top_level_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<bool>("as_none");
        QTest::addColumn<bool>("top_level");
        QTest::newRow("none") << QString() << true << true;
        QTest::newRow("empty text") << QStringLiteral("") << false << true;
        QTest::newRow("a listed folder") << QStringLiteral("data/") << false << false;
    }
    void a_level_without_a_folder_is_the_top_level()
    {
        QFETCH(QString, parent);
        QFETCH(bool, as_none);
        QFETCH(bool, top_level);
        QCOMPARE(parent.isNull(), as_none);
        Fixture f;
        f.show_listed();
        f.wait_idle();
        const QModelIndex data = f.index_of(QStringLiteral("data/"));
        const QString uuid =
            parent.isEmpty() ? parent : static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(data))->ref->uuid;
        auto element = std::make_shared<VTLDirectoryTreeElement>(QStringLiteral("only.csv"), QStringLiteral("only.csv"), QString(),
                                                                 10, false, std::nullopt, QList<VTLDirectoryTreeElementPtr>{}, true);
        f.explorer->on_tree_view_elements_ready({element}, uuid);
        const QModelIndex only = f.index_of(QStringLiteral("only.csv"));
        QVERIFY(only.isValid());
        QCOMPARE(f.index_of(QStringLiteral("a.csv")).isValid(), !top_level);
        // A top level's entries are root rows of their own; a folder's go under it.
        QCOMPARE(only.parent().isValid(), !top_level);
        if (top_level)
            QCOMPARE(row_keys(f.explorer->tree_model()), QStringList{"only.csv"});
        else
            QCOMPARE(only.parent(), f.index_of(QStringLiteral("data/")));
    }

    // A level handed in before the section was ever built builds it instead of touching a tree
    // view that is not there: a folder's level finds no tree to go into, the top level fills it.
    void a_level_before_the_section_exists_builds_it()
    {
        Fixture f;
        QVERIFY(!f.explorer->navigate_widget_box);
        auto element = std::make_shared<VTLDirectoryTreeElement>(QStringLiteral("only.csv"), QStringLiteral("only.csv"), QString(),
                                                                 10, false, std::nullopt, QList<VTLDirectoryTreeElementPtr>{}, true);
        f.explorer->on_tree_view_elements_ready({element}, QStringLiteral("no-such-folder"));
        QVERIFY(f.explorer->navigate_tree_view);
        QVERIFY(!f.explorer->tree_model());
        f.explorer->on_tree_view_elements_ready({element}, QString());
        QVERIFY(f.explorer->tree_model());
        QCOMPARE(f.explorer->navigate_tree_view->model(), f.explorer->tree_model());
        QVERIFY(f.index_of(QStringLiteral("only.csv")).isValid());
        QCOMPARE(f.sent(LIST), 0);
    }

    // An empty node gives an empty model: only the header shows, nothing can be made current,
    // and Delete has nothing to ask about.
    void an_empty_node_shows_no_row()
    {
        Fixture f;
        f.set_listing({});
        f.show_listed();
        QCOMPARE(f.explorer->tree_model()->rowCount(), 0);
        QVERIFY(f.explorer->tree_model()->root_elements.isEmpty());
        QVERIFY(f.explorer->navigate_widget_box->isVisible());
        QVERIFY(!f.explorer->navigate_tree_view->header()->isHidden());
        QVERIFY(!f.explorer->navigate_tree_view->currentIndex().isValid());
        f.explorer->on_delete();
        QCOMPARE(f.sent(vantrelcore::DeleteKeysRequest::KIND), 0);
        QVERIFY(f.boxes.isEmpty());
    }

    // New Folder takes its place from the selection: a selected root folder, or else the folder
    // the top level lists (the empty text on an empty node); a new folder at the top level lists
    // the top level again as a new tree, one in a folder lists that folder.
    void new_folder_targets_data()
    {
        QTest::addColumn<QList<ObjectStorageMeta>>("top");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<bool>("in_folder");
        const QString home = QStringLiteral("/srv/node/");
        const QList<ObjectStorageMeta> top{in_folder(home, QStringLiteral("data/"), true),
                                           in_folder(home, QStringLiteral("a.csv"), false)};
        QTest::newRow("nothing selected") << top << QString() << home << false;
        QTest::newRow("root folder selected") << top << "/srv/node/data/" << "/srv/node/data/" << true;
        QTest::newRow("root file selected") << top << "/srv/node/a.csv" << home << false;
        QTest::newRow("empty node") << QList<ObjectStorageMeta>{} << QString() << QString() << false;
    }
    void new_folder_targets()
    {
        QFETCH(QList<ObjectStorageMeta>, top);
        QFETCH(QString, selected);
        QFETCH(QString, parent);
        QFETCH(bool, in_folder);
        // Saving previews nothing: a click only selects.
        Fixture f(ExploreMode::SAVE);
        f.set_listing(top);
        f.show_listed();
        if (!selected.isEmpty())
            f.click(selected);
        f.wait_idle();
        const int listed = f.sent(LIST);
        Prompt::queue_answer({.value = QStringLiteral("x")});
        f.explorer->on_new_folder();
        QCOMPARE(Prompt::requests().last().label, QStringLiteral("Create New Folder under : \n ") + parent);
        const auto made = f.scripted->requests_of_kind(vantrelcore::CreateFolderRequest::KIND);
        QCOMPARE(made.size(), 1);
        QCOMPARE(made.first().fields.value("full_path").toString(), parent + QStringLiteral("x"));
        QTRY_COMPARE(f.sent(LIST), listed + 1);
        const auto relist = f.scripted->requests_of_kind(LIST).last();
        QCOMPARE(relist.fields.value("prefix").toString(), parent);
        QCOMPARE(relist.fields.value("element_uuid").toString().isEmpty(), !in_folder);
        f.wait_idle();
        QVERIFY(f.boxes.isEmpty());
    }

    void the_explorer_follows_the_chosen_node()
    {
        Fixture f;
        f.show_listed();
        // No node any more: the section hides and nothing is listed.
        f.state.current_ready_node = nullptr;
        f.signals.on_selected_cloud_node_changed();
        QVERIFY(f.explorer->navigate_widget_box->isHidden());
        QCOMPARE(f.sent(LIST), 1);

        // A new node while shown: its top level replaces the tree.
        f.set_listing({file("other.csv")});
        f.state.current_ready_node = make_node(QStringLiteral("n2"));
        f.signals.on_selected_cloud_node_changed();
        QTRY_VERIFY(f.index_of(QStringLiteral("other.csv")).isValid());
        QCOMPARE(f.scripted->requests_of_kind(LIST).last().node_name, QStringLiteral("n2"));
        QVERIFY(f.explorer->navigate_widget_box->isVisible());

        // While another explorer is shown: only hidden.
        f.state.active_conn_explorer = nullptr;
        f.state.current_ready_node = make_node(QStringLiteral("n3"));
        f.signals.on_selected_cloud_node_changed();
        QVERIFY(f.explorer->navigate_widget_box->isHidden());
        f.wait_idle();
        QCOMPARE(f.sent(LIST), 2);
    }

    // The section is built only once node files are used: a change of the chosen node before
    // then builds it (and lists the node) only while this explorer is the one shown.
    void a_node_change_before_the_section_exists_data()
    {
        QTest::addColumn<bool>("node_ready");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("built");
        QTest::newRow("another explorer shown") << true << false << false;
        QTest::newRow("no ready node") << false << true << false;
        QTest::newRow("this explorer shown") << true << true << true;
    }
    void a_node_change_before_the_section_exists()
    {
        QFETCH(bool, node_ready);
        QFETCH(bool, shown);
        QFETCH(bool, built);
        Fixture f;
        const int items = f.layout->count();
        if (!shown)
            f.state.active_conn_explorer = nullptr;
        f.state.current_ready_node = node_ready ? make_node(QStringLiteral("n2")) : nullptr;
        f.signals.on_selected_cloud_node_changed();
        f.wait_idle();
        QCOMPARE(bool(f.explorer->navigate_widget_box), built);
        QCOMPARE(bool(f.explorer->navigate_tree_view), built);
        QCOMPARE(f.layout->count(), items + (built ? 1 : 0));
        if (built)
            QCOMPARE(f.layout->itemAt(0)->widget(), f.explorer->navigate_widget_box.data());
        QCOMPARE(f.sent(LIST), built ? 1 : 0);
        QVERIFY(f.boxes.isEmpty());
        if (built) {
            QTRY_VERIFY(f.explorer->tree_model());
            QVERIFY(f.explorer->navigate_widget_box->isVisible());
        }
    }

    // A change of the chosen node forgets the workers of nodes that are no longer ready.
    void a_node_change_forgets_workers_of_nodes_no_longer_ready()
    {
        Fixture f;
        f.show_listed();
        const QString first = f.state.current_ready_node->instance_id;
        QVERIFY(f.explorer->node_instance_id_webs_client_dict.contains(first));
        f.state.current_ready_node->ready = false;
        f.state.current_ready_node = nullptr;
        f.signals.on_selected_cloud_node_changed();
        QVERIFY(f.explorer->node_instance_id_webs_client_dict.isEmpty());
    }

    // A listing that arrives after the user picked another connection type fills the tree but
    // does not bring the section back.
    void a_listing_after_switching_away_stays_hidden()
    {
        Fixture f;
        f.show_listed();
        QSemaphore release;
        f.scripted->set_handler(LIST, [&release](const vantrelcore::CloudNode &, const QString &,
                                                 const vantrelcore::NodeRequest &) {
            release.acquire();
            return listing({file("late.csv")});
        });
        f.explorer->reload();
        f.state.active_conn_explorer = nullptr;
        f.explorer->hide();
        release.release();
        QTRY_VERIFY(f.index_of(QStringLiteral("late.csv")).isValid());
        f.wait_idle();
        QVERIFY(f.explorer->navigate_widget_box->isHidden());
    }

    void new_folders_are_made_on_the_node()
    {
        Fixture f;
        f.show_listed();
        f.click(QStringLiteral("data/"));
        f.wait_idle();
        Prompt::queue_answer({.value = QStringLiteral("reports")});
        f.explorer->on_new_folder();
        const auto made = f.scripted->requests_of_kind(vantrelcore::CreateFolderRequest::KIND);
        QCOMPARE(made.size(), 1);
        QCOMPARE(made.first().fields.value("full_path").toString(), QStringLiteral("data/reports"));
        QTRY_COMPARE(f.scripted->requests_of_kind(LIST).last().fields.value("prefix").toString(), QStringLiteral("data/"));
        QVERIFY(f.boxes.isEmpty());

        // A refused name sends nothing; a failure on the node is shown.
        Prompt::queue_answer({.value = QStringLiteral("../up")});
        f.explorer->on_new_folder();
        QCOMPARE(f.sent(vantrelcore::CreateFolderRequest::KIND), 1);
        f.scripted->set_response(vantrelcore::CreateFolderRequest::KIND,
                                 vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::fail(QStringLiteral("disk full"))});
        Prompt::queue_answer({.value = QStringLiteral("more")});
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.explorer->on_new_folder();
        log.stop();
        QVERIFY(f.boxes.last().contains(QStringLiteral("Couldn't create folder : data/more")));
        QVERIFY(f.boxes.last().contains(QStringLiteral("disk full")));
        // The answer goes to the debug log as well.
        QVERIFY2(!log.lines.filter(QStringLiteral("disk full")).isEmpty(), qPrintable(log.lines.join('\n')));
        QCOMPARE(log.levels_of(QStringLiteral("disk full")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
    }

    // A folder request that breaks on its way is said like a folder the node did not make: the
    // error box with the cause, no error escaping the command, and the folder listed again.
    void a_broken_folder_request_is_reported()
    {
        Fixture f;
        f.show_listed();
        f.click(QStringLiteral("data/"));
        f.wait_idle();
        f.scripted->set_handler(vantrelcore::CreateFolderRequest::KIND,
                                [](const vantrelcore::CloudNode &, const QString &,
                                   const vantrelcore::NodeRequest &) -> vantrelcore::NodeResponse {
                                    throw vantrelcore::VTLError(QStringLiteral("connection dropped"));
                                });
        const int listed = f.sent(LIST);
        Prompt::queue_answer({.value = QStringLiteral("reports")});
        f.explorer->on_new_folder();
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY2(f.boxes.first().startsWith(
                     QStringLiteral("A system error occurred:\n\nCouldn't create folder : data/reports. Check for details.|")),
                 qPrintable(f.boxes.first()));
        QVERIFY2(f.boxes.first().contains(QStringLiteral("connection dropped")), qPrintable(f.boxes.first()));
        QTRY_COMPARE(f.sent(LIST), listed + 1);
        QCOMPARE(f.scripted->requests_of_kind(LIST).last().fields.value("prefix").toString(), QStringLiteral("data/"));
    }

    void deleting_asks_the_node_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("is_folder");
        QTest::addColumn<bool>("worker_agrees");
        QTest::addColumn<QStringList>("logged");      // at info level, in this order
        QTest::addColumn<QStringList>("logged_error"); // at error level
        QTest::newRow("file") << "a.csv" << false << true
                              << QStringList{"Deleting file a.csv in node : n1", "Deleted file a.csv in node : n1"}
                              << QStringList{};
        QTest::newRow("folder") << "data/" << true << true
                                << QStringList{"Deleting folder data/ in node : n1", "Deleted folder data/ in node : n1"}
                                << QStringList{};
        QTest::newRow("refused") << "a.csv" << false << false << QStringList{"Deleting file a.csv in node : n1"}
                                 << QStringList{"Couldn't delete file a.csv in node : n1. op_result.msg : permission denied"};
    }
    void deleting_asks_the_node()
    {
        QFETCH(QString, key);
        QFETCH(bool, is_folder);
        QFETCH(bool, worker_agrees);
        QFETCH(QStringList, logged);
        QFETCH(QStringList, logged_error);
        Fixture f;
        f.show_listed();
        // Each entry with its level: the deletion's lines are told apart by it.
        QStringList info_lines;
        QStringList error_lines;
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        logger.set_stderr_enabled(false);
        logger.set_listener([&](vantrelcore::LogLevel level, const QString &text) {
            if (level == vantrelcore::LogLevel::INFO && text.contains(QStringLiteral(" in node : ")))
                info_lines << text;
            else if (level == vantrelcore::LogLevel::ERROR_LEVEL)
                error_lines << text;
        });
        const auto restore_log = qScopeGuard([&logger] {
            logger.set_listener({});
            logger.set_stderr_enabled(true);
        });
        if (!worker_agrees)
            f.scripted->set_response(vantrelcore::DeleteKeysRequest::KIND,
                                     vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::fail(QStringLiteral("permission denied"))});
        f.wait_idle();
        // The entries are root rows: a root row is deleted like any other.
        QStringList kept = row_keys(f.explorer->tree_model());
        QVERIFY(kept.contains(key));
        const int listed = f.sent(LIST);
        f.explorer->navigate_tree_view->setCurrentIndex(f.index_of(key));
        f.explorer->on_delete();
        const auto sent = f.scripted->requests_of_kind(vantrelcore::DeleteKeysRequest::KIND);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().fields.value("keys").toStringList(), QStringList{key});
        QCOMPARE(sent.first().fields.value("delete_sub_keys").toBool(), is_folder);
        QCOMPARE(f.index_of(key).isValid(), !worker_agrees);
        // Only the deleted row leaves the tree, its siblings stay in their order, and the folder
        // is not listed again.
        if (worker_agrees)
            kept.removeOne(key);
        f.wait_idle();
        QCOMPARE(row_keys(f.explorer->tree_model()), kept);
        QCOMPARE(f.sent(LIST), listed);
        QCOMPARE(info_lines, logged);
        QCOMPARE(error_lines, logged_error);
        // The question first; a refusal then is a system error box whose details are the worker's
        // message.
        QCOMPARE(f.boxes.size(), worker_agrees ? 1 : 2);
        if (!worker_agrees)
            QCOMPARE(f.boxes.last(), QStringLiteral("A system error occurred:\n\nCouldn't delete : a.csv. "
                                                    "Check for details.|permission denied"));
    }

    // A deletion request that breaks on its way is reported like a refusal: error line, the
    // system error box with the cause, the row kept.
    void a_broken_deletion_request_is_reported()
    {
        Fixture f;
        f.show_listed();
        f.scripted->set_handler(vantrelcore::DeleteKeysRequest::KIND,
                                [](const vantrelcore::CloudNode &, const QString &,
                                   const vantrelcore::NodeRequest &) -> vantrelcore::NodeResponse {
                                    throw vantrelcore::VTLError(QStringLiteral("connection dropped"));
                                });
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        QVERIFY(!f.explorer->_delete_key(QStringLiteral("a.csv"), false));
        QCOMPARE(log.lines, QStringList{QStringLiteral(
                                "Couldn't delete file a.csv in node : n1. op_result.msg : connection dropped")});
        QCOMPARE(f.boxes, QStringList{QStringLiteral(
                              "A system error occurred:\n\nCouldn't delete : a.csv. Check for details.|connection dropped")});
        QVERIFY(f.index_of(QStringLiteral("a.csv")).isValid());
    }

    // A value that is missing is written as "None" in the deletion's log lines and in its box: a
    // refusal without a message, a node without a name, a row without a key (the "Loading..."
    // placeholder of a folder not yet listed).
    void deletion_texts_write_missing_values_as_none_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("node_name");
        QTest::addColumn<bool>("worker_agrees");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("logged");  // info and error lines, in order
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("refusal without a message")
            << "a.csv" << "n1" << false << QString()
            << QStringList{"Deleting file a.csv in node : n1",
                           "Couldn't delete file a.csv in node : n1. op_result.msg : None"}
            << QStringList{"A system error occurred:\n\nCouldn't delete : a.csv. Check for details.|"};
        QTest::newRow("node without a name")
            << "data/" << QString() << true << QString()
            << QStringList{"Deleting folder data/ in node : None", "Deleted folder data/ in node : None"}
            << QStringList{};
        QTest::newRow("row without a key")
            << QString() << "n1" << false << "The node's folder itself cannot be deleted"
            << QStringList{"Deleting file None in node : n1",
                           "Couldn't delete file None in node : n1. op_result.msg : The node's folder itself cannot be deleted"}
            << QStringList{"A system error occurred:\n\nCouldn't delete : None. Check for details.|"
                           "The node's folder itself cannot be deleted"};
    }
    void deletion_texts_write_missing_values_as_none()
    {
        QFETCH(QString, key);
        QFETCH(QString, node_name);
        QFETCH(bool, worker_agrees);
        QFETCH(QString, refusal);
        QFETCH(QStringList, logged);
        QFETCH(QStringList, shown);
        Fixture f;
        f.show_listed();
        f.state.current_ready_node->name = node_name;
        if (!worker_agrees)
            f.scripted->set_response(vantrelcore::DeleteKeysRequest::KIND,
                                     vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::fail(refusal)});
        testsupport::LogCapture log(vantrelcore::LogLevel::INFO);
        QCOMPARE(f.explorer->_delete_key(key, key.endsWith(QLatin1Char('/'))), worker_agrees);
        log.stop();
        QCOMPARE(f.sent(vantrelcore::DeleteKeysRequest::KIND), 1);
        QCOMPARE(log.lines.filter(QStringLiteral(" in node : ")), logged);
        QCOMPARE(f.boxes, shown);
    }

    // Without a worker, or without a ready node, neither edit is sent: the base has said why in
    // a box for each, the deletion answers false and the tree keeps its rows. The deletion's
    // first line still names the node, "None" when there is none.
    void edits_without_a_worker_send_nothing_data()
    {
        QTest::addColumn<bool>("node_ready");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no worker") << true << "worker did not start" << "Deleting file a.csv in node : n1";
        QTest::newRow("no ready node") << false << "An error occurred:\n\nYou must select a cloud node for this operation"
                                       << "Deleting file a.csv in node : None";
    }
    void edits_without_a_worker_send_nothing()
    {
        QFETCH(bool, node_ready);
        QFETCH(QString, said);
        QFETCH(QString, logged);
        Fixture f;
        f.show_listed();
        f.scripted->set_create_worker_result(vantrelcore::OPResult::fail(QStringLiteral("worker did not start")));
        f.explorer->node_instance_id_webs_client_dict.clear();
        if (!node_ready)
            f.state.current_ready_node = nullptr;
        testsupport::LogCapture log(vantrelcore::LogLevel::INFO);
        QVERIFY(!f.explorer->_delete_key(QStringLiteral("a.csv"), false));
        f.explorer->_create_folder(QStringLiteral("x"));
        log.stop();
        QCOMPARE(f.sent(vantrelcore::DeleteKeysRequest::KIND) + f.sent(vantrelcore::CreateFolderRequest::KIND), 0);
        QVERIFY(f.index_of(QStringLiteral("a.csv")).isValid());
        QCOMPARE(f.boxes.size(), 2);
        for (const QString &box : std::as_const(f.boxes))
            QVERIFY2(box.contains(said), qPrintable(box));
        QCOMPARE(log.lines.filter(QStringLiteral(" in node : ")), QStringList{logged});
    }

    // The configuration is the key field of the Explore tab that serves the task, as it stands
    // at each call and taken as it is: a file, a folder, a path typed with blanks. A temporary
    // task reads the temporary tab's field, never the shared tab's.
    void the_configuration_is_the_tabs_key_as_it_stands_data()
    {
        QTest::addColumn<bool>("temporary");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("a file, then a folder") << false << "data/b.parquet" << "data/";
        QTest::newRow("a typed path, then nothing") << false << " /srv/my data/x.csv " << "";
        QTest::newRow("temporary tab") << true << "out/result.csv" << "out/";
    }
    void the_configuration_is_the_tabs_key_as_it_stands()
    {
        QFETCH(bool, temporary);
        QFETCH(QString, first);
        QFETCH(QString, second);
        Fixture f;
        QString temp_key;
        f.state.get_explorer_selected_key_temp = [&temp_key] { return temp_key; };
        f.explorer->update_explore_task(ExploreTask::make({.mode = ExploreMode::SAVE, .temporary_task = temporary}));
        QString &field = temporary ? temp_key : f.key;
        // The other tab's field holds something else, which must never show.
        (temporary ? f.key : temp_key) = QStringLiteral("other tab/elsewhere.csv");
        const auto path_of = [](const ConnConfPtr &conf) {
            return static_cast<vantrelcore::NodeFileConnConf &>(*conf).file_path();
        };
        field = first;
        const auto [conf_1, error_1] = f.explorer->get_conn_conf();
        QVERIFY(conf_1);
        QVERIFY(error_1.isEmpty());
        QCOMPARE(conf_1->conn_type, vantrelcore::VTLConn::NODE_FILE);
        QCOMPARE(path_of(conf_1), first);
        field = second;
        const auto [conf_2, error_2] = f.explorer->get_conn_conf();
        QVERIFY(error_2.isEmpty());
        QCOMPARE(path_of(conf_2), second);
        // A new configuration each time: the first one still names what was selected then.
        QVERIFY(conf_2 != conf_1);
        QCOMPARE(path_of(conf_1), first);
    }

    // New folder and Delete send the explorer's configuration with their request: a node file
    // configuration of the key selected in the Explore tab.
    void edits_carry_the_selected_key_configuration_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("kind");
        QTest::newRow("new folder") << "folder" << vantrelcore::CreateFolderRequest::KIND;
        QTest::newRow("file deletion") << "file" << vantrelcore::DeleteKeysRequest::KIND;
        QTest::newRow("folder deletion") << "tree" << vantrelcore::DeleteKeysRequest::KIND;
    }
    void edits_carry_the_selected_key_configuration()
    {
        QFETCH(QString, edit);
        QFETCH(QString, kind);
        Fixture f;
        f.show_listed();
        f.wait_idle();
        f.key = QStringLiteral("data/picked.csv");
        if (edit == QLatin1String("folder"))
            f.explorer->_create_folder(QStringLiteral("data/reports"));
        else
            QVERIFY(f.explorer->_delete_key(QStringLiteral("data/"), edit == QLatin1String("tree")));
        const auto sent = f.scripted->requests_of_kind(kind);
        QCOMPARE(sent.size(), 1);
        const QVariantMap conf = sent.first().fields.value(QStringLiteral("conn_conf")).toMap();
        QCOMPARE(conf.value(QStringLiteral("conn_type")).toString(), vantrelcore::VTLConns::name(vantrelcore::VTLConn::NODE_FILE));
        QCOMPARE(conf.value(QStringLiteral("file_path")).toString(), QStringLiteral("data/picked.csv"));
    }
};

QTEST_MAIN(TestNodeFileExplorer)
#include "tst_node_file_explorer.moc"
