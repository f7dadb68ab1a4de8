// The explorer contract against the scripted node provider: explore tasks, worker clients per
// node, the cloud-node question, tree listings (order, placeholders, child levels, stale and
// failed listings), previews (shown, stale, failed), deleting and creating folders.
#include <QtTest>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QTreeView>
#include <QVBoxLayout>

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "browsebase/cloud_node_explorer.h"
#include "browsebase/get_navigate_tree_view_elements_thread.h"
#include "browsebase/preview_thread.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "peekpanel/preview_manager.h"
#include "peekpanel/preview_widget.h"
#include "runtimecontext/app_state.h"
#include "support/failed_worker_start.h"
#include "support/log_capture.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/core_def.h"

using namespace vantrel;
using vantrelcore::ObjectStorageMeta;

// Every requester names the task's mode: arguments that leave it out must not compile.
static_assert(!std::is_default_constructible_v<ExploreTask::Args>);
static_assert(!std::is_default_constructible_v<ExploreTask::RequiredMode>);
static_assert(std::is_convertible_v<ExploreMode, ExploreTask::RequiredMode>);

namespace {

// A folder-tree explorer whose storage edits are recorded.
class ProbeTreeExplorer : public CloudNodeExplorer {
public:
    explicit ProbeTreeExplorer(const ExplorerArgs &args) : CloudNodeExplorer(args)
    {
        conn_type = vantrelcore::VTLConn::NODE_FILE;
        navigate_tree_view = new QTreeView(parent_widget);
    }
    void create_widgets_and_event_handlers() override {}
    void display() override {}
    void hide() override {}
    void on_tree_view_elements_ready(const QList<VTLDirectoryTreeElementPtr> &elements,
                                     const QString &parent_element_uuid) override
    {
        placed << QStringLiteral("placed:") + parent_element_uuid;
        _place_tree_view_elements(elements, parent_element_uuid);
    }
    void show_ui() override { placed << QStringLiteral("show_ui"); }
    void _create_folder(const QString &full_path) override { created << full_path; }
    bool _delete_key(const QString &key, bool is_folder) override
    {
        deleted << key + (is_folder ? QStringLiteral(" (folder)") : QString());
        return delete_succeeds;
    }
    std::pair<ConnConfPtr, QString> get_conn_conf() override
    {
        if (conn_throws)
            throw vantrelcore::VTLError(QStringLiteral("no configuration"));
        if (!conn_error.isEmpty())
            return {nullptr, conn_error};
        if (s3_without_keys)
            return {std::make_shared<vantrelcore::S3ConnConf>(), QString()};
        auto conf = std::make_shared<vantrelcore::NodeFileConnConf>(key);
        conf->sampling_method = sampling_method;
        conf->sample_size = sample_size;
        return {conf, QString()};
    }
    void on_preview_ready(const QString &ready_key, std::optional<int64_t> total_rows) override
    {
        ready << ready_key;
        CloudNodeExplorer::on_preview_ready(ready_key, total_rows);
    }
    quint64 tree_generation() const { return _tree_generation; }

    QString key = QStringLiteral("data/a.csv");
    QString conn_error;
    bool conn_throws = false;
    bool s3_without_keys = false;
    bool delete_succeeds = true;
    QString sampling_method;
    std::optional<qint64> sample_size;
    QStringList created;
    QStringList deleted;
    QStringList ready;
    // Each placed listing ("placed:" and the parent uuid) and each show_ui, in call order.
    QStringList placed;
};

ObjectStorageMeta file(const QString &key) { return {.name = key.section('/', -1), .key = key, .size = 10}; }
ObjectStorageMeta folder(const QString &key) { return {.name = key, .key = key, .is_folder = true}; }

vantrelcore::NodeResponse listing(const QList<ObjectStorageMeta> &metas)
{
    return vantrelcore::GetObjectStorageMetaResponse{vantrelcore::OPResult::ok(), metas}.to_response();
}

struct Fixture {
    Fixture()
    {
        icons_glbl.reset_icons();
        state.icons = &icons_glbl;
        state.signals = &signals;
        node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("n1");
        node->instance_id = QStringLiteral("i-1");
        node->ready = true;
        state.current_ready_node = node;
        state.active_tab_is_explore = true;
        scripted = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        vantrelcore::APIManager::set_provider(scripted);
        layout = new QVBoxLayout(&page);
        layout->addStretch(100);
        preview = std::make_unique<PreviewManager>(&page, &state, layout, [] {});
        task = ExploreTask::make({.mode = ExploreMode::LOAD});
        explorer = std::make_unique<ProbeTreeExplorer>(
            ExplorerArgs{&page, layout, preview.get(), std::make_shared<vantrelcore::APIManager>(nullptr), &state, task});
        state.active_conn_explorer = explorer.get();
        MsgBox::set_test_handler([this](QMessageBox &box) {
            boxes << box.text();
            details << box.detailedText();
            titles << box.windowTitle();
            defaults << (box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton);
            buttons << box.standardButtons();
            return answer;
        });
        Prompt::set_test_mode(true);
    }
    ~Fixture()
    {
        MsgBox::set_test_handler({});
        Prompt::set_test_mode(false);
        vantrelcore::APIManager::set_provider(nullptr);
        explorer.reset();
    }

    runtimecontext::AppState state;
    SignalRegistry signals;
    QWidget page;
    QVBoxLayout *layout = nullptr;
    std::unique_ptr<PreviewManager> preview;
    ExploreTaskPtr task;
    std::shared_ptr<vantrelcore::CloudNode> node;
    std::shared_ptr<vantrelcore::ScriptedNodeRequestProvider> scripted;
    std::unique_ptr<ProbeTreeExplorer> explorer;
    QStringList boxes;
    QStringList details;
    QStringList titles;
    QList<QMessageBox::StandardButton> defaults;
    QList<QMessageBox::StandardButtons> buttons;
    QMessageBox::StandardButton answer = QMessageBox::Yes;

    // Lists `metas` in the tree, then selects its row `row` (none when negative).
    [[nodiscard]] bool list_and_select(const QList<ObjectStorageMeta> &metas, int row = 0)
    {
        scripted->set_response(vantrelcore::GetObjectStorageMetaRequest::KIND, listing(metas));
        explorer->get_tree_view_elements();
        if (!QTest::qWaitFor([this] { return explorer->tree_model() != nullptr; }))
            return false;
        if (row >= 0)
            explorer->selected_tree_element =
                static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(explorer->tree_model()->index(row, 0)))->ref;
        return true;
    }
};

using testsupport::FailedWorkerStart;

QStringList row_keys(QAbstractItemModel *model, const QModelIndex &parent = {})
{
    QStringList keys;
    for (int row = 0; row < model->rowCount(parent); ++row)
        keys << static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(model->index(row, 0, parent)))->ref->key;
    return keys;
}

}  // namespace

class TestExplorerContract : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void explore_task_defaults_and_lists()
    {
        auto task = ExploreTask::make({.mode = ExploreMode::LOAD});
        QVERIFY(!task->tab_id && !task->default_conn_type && !task->enabled_conn_type_list);
        QVERIFY(!task->task_complete_handler && !task->allowed_file_type_list && !task->disabled_conn_type_list);
        QVERIFY(task->toolbar_title.isEmpty() && task->tag.isEmpty());
        QCOMPARE(task->ok_button_text, QStringLiteral("Load"));
        QCOMPARE(task->tab_name, QStringLiteral("Explore"));
        QVERIFY(!task->temporary_task);
        const ExploreResult none;
        QVERIFY(!none.cancelled && !none.conn_conf && !none.node && !none.eng_conf && !none.sampling_settings && !none.filter_str);
        QVERIFY(ExploreResult({.cancelled = true}).cancelled);
    }

    // Both connection-type lists may not be given; an empty list counts as not given.
    void explore_task_conn_type_lists_data()
    {
        using vantrelcore::VTLConn;
        using Types = std::optional<QList<VTLConn>>;
        QTest::addColumn<Types>("enabled");
        QTest::addColumn<Types>("disabled");
        QTest::addColumn<bool>("refused");
        QTest::newRow("both with one type") << Types(QList{VTLConn::S3}) << Types(QList{VTLConn::MYSQL}) << true;
        QTest::newRow("empty enabled list") << Types(QList<VTLConn>{}) << Types(QList{VTLConn::MYSQL}) << false;
        QTest::newRow("empty disabled list") << Types(QList{VTLConn::S3}) << Types(QList<VTLConn>{}) << false;
        QTest::newRow("enabled only") << Types(QList{VTLConn::S3}) << Types() << false;
    }

    void explore_task_conn_type_lists()
    {
        using Types = std::optional<QList<vantrelcore::VTLConn>>;
        QFETCH(Types, enabled);
        QFETCH(Types, disabled);
        QFETCH(bool, refused);
        const ExploreTask::Args args{.mode = ExploreMode::LOAD, .enabled_conn_type_list = enabled, .disabled_conn_type_list = disabled};
        if (refused) {
            try {
                ExploreTask::make(args);
                QFAIL("the task was built");
            } catch (const std::invalid_argument &error) {
                QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Cannot provide both enabled and disabled connection "
                                                                         "types. Pick one only, or provide neither to show all"));
            }
        } else {
            QCOMPARE(ExploreTask::make(args)->disabled_conn_type_list, disabled);
        }
    }

    void worker_clients_are_made_once_per_node()
    {
        Fixture f;
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        const auto first = f.explorer->get_explore_webs_client();
        QVERIFY(first);
        QCOMPARE(f.explorer->get_explore_webs_client(), first);
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::CREATE_WORKER).size(), 1);
        // Each worker is told in the log: started once, then reused. The probe has no meta-object
        // of its own, so it goes by the name of the explorer class it derives from.
        const QString explorer_name = QStringLiteral("CloudNodeExplorer");
        QCOMPARE(log.lines.filter(QStringLiteral("worker for node")),
                 (QStringList{QStringLiteral("New worker for node : i-1 - worker_id: ") + first->worker_id
                                  + QStringLiteral(" - explorer : ") + explorer_name,
                              QStringLiteral("Using existing worker for node : i-1 - worker_id: ") + first->worker_id
                                  + QStringLiteral(" - explorer : ") + explorer_name}));
        QCOMPARE(log.levels_of(QStringLiteral("worker for node")),
                 (QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL, vantrelcore::LogLevel::DEBUG_LEVEL}));
        log.stop();

        f.node->ready = false;
        f.explorer->update_node_instance_id_webs_client_dict();
        QVERIFY(f.explorer->node_instance_id_webs_client_dict.isEmpty());
        // Forgotten only: the worker of the node that is no longer ready is not ended.
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::KILL_WORKERS).isEmpty());
        f.node->ready = true;
        QVERIFY(f.explorer->get_explore_webs_client() != first);

        f.state.current_ready_node = nullptr;
        QVERIFY(!f.explorer->get_explore_webs_client(false));
        QVERIFY(f.boxes.isEmpty());
        QVERIFY(!f.explorer->get_explore_webs_client());
        QVERIFY(f.boxes.last().contains(QStringLiteral("You must select a cloud node for this operation")));

        // The cloud-node question: Yes asks for a new node, and the operation still stops.
        int launches = 0;
        f.signals.connect_to_on_create_new_node(&f.page, [&launches] { ++launches; });
        QVERIFY(!f.explorer->_verify_cloud_node());
        QCOMPARE(launches, 1);
        f.answer = QMessageBox::No;
        QVERIFY(!f.explorer->_verify_cloud_node());
        QCOMPARE(launches, 1);
    }

    // A temporary task's explorer reads the temporary slots of the application state; a new
    // ordinary task moves it back to the others. Font sizes change by the net step.
    void temporary_tasks_read_their_own_slots()
    {
        Fixture f;
        ProbeTreeExplorer other(ExplorerArgs{&f.page, f.layout, f.preview.get(), std::make_shared<vantrelcore::APIManager>(nullptr),
                                             &f.state, f.task});
        f.state.active_conn_explorer_temp = &other;
        f.state.get_explorer_selected_key = [] { return QStringLiteral("main"); };
        f.state.get_explorer_selected_key_temp = [] { return QStringLiteral("temp"); };
        QCOMPARE(f.explorer->active_conn_explorer(), f.explorer.get());
        QCOMPARE(f.explorer->get_explorer_selected_key()(), QStringLiteral("main"));
        f.explorer->update_explore_task(ExploreTask::make({.mode = ExploreMode::SELECT_PATH, .temporary_task = true}));
        QCOMPARE(f.explorer->active_conn_explorer(), &other);
        QCOMPARE(f.explorer->get_explorer_selected_key()(), QStringLiteral("temp"));
        f.explorer->update_explore_task(ExploreTask::make({.mode = ExploreMode::LOAD}));
        QCOMPARE(f.explorer->active_conn_explorer(), f.explorer.get());
        QCOMPARE(f.explorer->get_explorer_selected_key()(), QStringLiteral("main"));

        QLabel label;
        QFont font = label.font();
        font.setPointSize(10);
        label.setFont(font);
        IExploreConnections::change_font_size(&label, 2, 1);
        QCOMPARE(label.font().pointSize(), 11);
        IExploreConnections::change_font_size(&label);
        QCOMPARE(label.font().pointSize(), 11);
        QVERIFY(!label.font().bold());
        IExploreConnections::change_font_size(&label, std::nullopt, std::nullopt, true);
        QVERIFY(label.font().bold());
        QCOMPARE(label.font().pointSize(), 11);
        IExploreConnections::change_font_size(&label, 1, std::nullopt, false);
        QVERIFY(!label.font().bold());
        QCOMPARE(label.font().pointSize(), 12);
    }

    // A node that stops being ready takes only its own client out of the cache: the client of a
    // node still ready stays and is handed out again without a new worker.
    void only_clients_of_nodes_no_longer_ready_are_forgotten()
    {
        Fixture f;
        const auto first = f.explorer->get_explore_webs_client();
        QVERIFY(first);
        auto other_node = std::make_shared<vantrelcore::CloudNode>();
        other_node->name = QStringLiteral("n2");
        other_node->instance_id = QStringLiteral("i-2");
        other_node->ready = true;
        f.state.current_ready_node = other_node;
        const auto second = f.explorer->get_explore_webs_client();
        QVERIFY(second && second != first);
        QCOMPARE(f.explorer->node_instance_id_webs_client_dict.size(), 2);

        other_node->ready = false;
        f.explorer->update_node_instance_id_webs_client_dict();
        QCOMPARE(f.explorer->node_instance_id_webs_client_dict.keys(), QStringList{QStringLiteral("i-1")});
        QCOMPARE(f.explorer->node_instance_id_webs_client_dict.value(QStringLiteral("i-1")), first);

        f.state.current_ready_node = f.node;
        QCOMPARE(f.explorer->get_explore_webs_client(), first);
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::CREATE_WORKER).size(), 2);
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::KILL_WORKERS).isEmpty());
        QVERIFY(f.boxes.isEmpty());
    }

    // Two explorers on the same node each start and keep a worker of their own: neither is handed
    // the other's client, and forgetting one explorer's clients leaves the other's in place.
    void explorers_on_one_node_run_a_worker_each()
    {
        Fixture f;
        ProbeTreeExplorer other(ExplorerArgs{&f.page, f.layout, f.preview.get(), std::make_shared<vantrelcore::APIManager>(nullptr),
                                             &f.state, f.task});
        const auto mine = f.explorer->get_explore_webs_client();
        const auto theirs = other.get_explore_webs_client();
        QVERIFY(mine && theirs);
        QVERIFY(mine != theirs);
        QVERIFY(mine->worker_id != theirs->worker_id);
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::CREATE_WORKER).size(), 2);
        // Each reuses its own from now on.
        QCOMPARE(f.explorer->get_explore_webs_client(), mine);
        QCOMPARE(other.get_explore_webs_client(), theirs);
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::CREATE_WORKER).size(), 2);
        QCOMPARE(f.explorer->node_instance_id_webs_client_dict.value(f.node->instance_id), mine);
        QCOMPARE(other.node_instance_id_webs_client_dict.value(f.node->instance_id), theirs);

        f.node->ready = false;
        f.explorer->update_node_instance_id_webs_client_dict();
        QVERIFY(f.explorer->node_instance_id_webs_client_dict.isEmpty());
        QCOMPARE(other.node_instance_id_webs_client_dict.value(f.node->instance_id), theirs);
        QVERIFY(f.boxes.isEmpty());
    }

    // A failed worker start leaves no client; a worker the node named all the same is ended,
    // and the start's failure is still what the user is told, also when ending it fails.
    void a_failed_worker_start_leaves_no_client_data()
    {
        QTest::addColumn<QString>("named");  // the worker the failed start names; "" none
        QTest::addColumn<bool>("kill_throws");
        QTest::addColumn<bool>("show_error");
        QTest::newRow("no worker named, silent") << "" << false << false;
        QTest::newRow("no worker named, shown") << "" << false << true;
        QTest::newRow("worker named, silent") << "worker-9" << false << false;
        QTest::newRow("worker named, shown") << "worker-9" << false << true;
        QTest::newRow("worker named, ending it fails") << "worker-9" << true << true;
    }
    void a_failed_worker_start_leaves_no_client()
    {
        QFETCH(QString, named);
        QFETCH(bool, kill_throws);
        QFETCH(bool, show_error);
        Fixture f;
        auto failing = std::make_shared<FailedWorkerStart>(named, kill_throws);
        vantrelcore::APIManager::set_provider(failing);
        f.explorer->api_manager = std::make_shared<vantrelcore::APIManager>(nullptr);
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        QVERIFY(!f.explorer->get_explore_webs_client(show_error));
        QVERIFY(f.explorer->node_instance_id_webs_client_dict.isEmpty());
        QCOMPARE(f.boxes, show_error ? QStringList{QStringLiteral("A system error occurred:\n\nno memory")} : QStringList());
        const auto kills = failing->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::KILL_WORKERS);
        QCOMPARE(kills.size(), named.isEmpty() ? 0 : 1);
        if (!named.isEmpty()) {
            QCOMPARE(kills.first().worker_id_list, QStringList{named});
            QCOMPARE(kills.first().node_name, f.node->name);
        }
        QCOMPARE(quiet.lines.filter(QStringLiteral("Could not end the worker of a failed start")).size(), kill_throws ? 1 : 0);
    }

    // The display name and icon are worked out once: a later change of the type shows neither.
    void names_and_icons_are_worked_out_once()
    {
        Fixture f;
        const QString name = f.explorer->get_name();
        const qint64 icon_key = f.explorer->get_icon().cacheKey();
        QVERIFY(!name.isEmpty());
        f.explorer->conn_type = vantrelcore::VTLConn::S3;
        QCOMPARE(f.explorer->get_name(), name);
        QCOMPARE(f.explorer->get_icon().cacheKey(), icon_key);
        ProbeTreeExplorer s3(ExplorerArgs{&f.page, f.layout, f.preview.get(), std::make_shared<vantrelcore::APIManager>(nullptr),
                                          &f.state, f.task});
        s3.conn_type = vantrelcore::VTLConn::S3;
        QVERIFY(s3.get_name() != name);
    }

    // The boxes of the worker client and of the node question, and a client whose node was
    // replaced: its worker is ended and a new one started.
    void worker_client_boxes_and_replaced_nodes()
    {
        Fixture f;
        QVERIFY(f.explorer->_verify_cloud_node());
        QVERIFY(f.boxes.isEmpty());

        const auto first = f.explorer->get_explore_webs_client();
        QVERIFY(first);
        auto replaced = std::make_shared<vantrelcore::CloudNode>(*f.node);
        f.state.current_ready_node = replaced;
        const auto second = f.explorer->get_explore_webs_client();
        QVERIFY(second && second != first);
        QCOMPARE(second->node, replaced);
        const auto kills = f.scripted->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::KILL_WORKERS);
        QCOMPARE(kills.size(), 1);
        QCOMPARE(kills.first().worker_id_list, QStringList{first->worker_id});
        QCOMPARE(f.explorer->node_instance_id_webs_client_dict.value(f.node->instance_id), second);

        // A failed start is shown as a system error; the replaced client is gone all the same.
        f.state.current_ready_node = std::make_shared<vantrelcore::CloudNode>(*f.node);
        f.scripted->set_create_worker_result(vantrelcore::OPResult::fail(QStringLiteral("no memory")));
        QVERIFY(!f.explorer->get_explore_webs_client());
        QCOMPARE(f.boxes, QStringList{QStringLiteral("A system error occurred:\n\nno memory")});
        QVERIFY(f.explorer->node_instance_id_webs_client_dict.isEmpty());
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::KILL_WORKERS).size(), 2);

        f.state.current_ready_node = nullptr;
        QVERIFY(!f.explorer->get_explore_webs_client());
        QCOMPARE(f.boxes.last(), QStringLiteral("An error occurred:\n\nYou must select a cloud node for this operation"));
        f.answer = QMessageBox::No;
        QVERIFY(!f.explorer->_verify_cloud_node());
        QCOMPARE(f.boxes.last(), QStringLiteral("You need a cloud node for this operation.\n\nWould you like to launch a new one?"));
        QCOMPARE(f.titles.last(), QStringLiteral("Cloud node needed"));
        QCOMPARE(f.defaults.last(), QMessageBox::Yes);
        QCOMPARE(f.buttons.last(), QMessageBox::Yes | QMessageBox::No);
    }

    void listings_fill_the_tree_folders_first()
    {
        Fixture f;
        f.scripted->set_response(vantrelcore::GetObjectStorageMetaRequest::KIND,
                                 listing({file("a"), folder("b/"), file("c"), folder("d/")}));
        QVERIFY(f.explorer->get_tree_view_elements());
        QTRY_VERIFY(f.explorer->tree_model());
        QCOMPARE(row_keys(f.explorer->tree_model()), (QStringList{"b/", "d/", "a", "c"}));
        // A top-level listing names no element, and only the first page is ever asked for.
        const auto top = f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).last().fields;
        QVERIFY(!top.contains(QStringLiteral("element_uuid")));
        QVERIFY(!top.contains(QStringLiteral("starting_token")));
        // The explorer shows its navigation once the listing is in the tree.
        QCOMPARE(f.explorer->placed, (QStringList{"placed:", "show_ui"}));
        const QModelIndex b = f.explorer->tree_model()->index(0, 0);
        QCOMPARE(row_keys(f.explorer->tree_model(), b), QStringList{QString()});  // the placeholder

        // A child level goes under the folder it was asked for, which becomes loaded.
        const QString b_uuid = static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(b))->ref->uuid;
        f.scripted->set_response(vantrelcore::GetObjectStorageMetaRequest::KIND, listing({file("b/x"), folder("b/y/")}));
        QVERIFY(f.explorer->get_tree_view_elements(QStringLiteral("b/"), b_uuid));
        QTRY_COMPARE(row_keys(f.explorer->tree_model(), f.explorer->tree_model()->index(0, 0)),
                     (QStringList{"b/y/", "b/x"}));
        QCOMPARE(f.explorer->placed, (QStringList{"placed:", "show_ui", "placed:" + b_uuid, "show_ui"}));
        const auto sent = f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).last().fields;
        QCOMPARE(sent.value("prefix").toString(), QStringLiteral("b/"));
        QCOMPARE(sent.value("max_size").toInt(), 1000);
        QCOMPARE(sent.value("element_uuid").toString(), b_uuid);
        QVERIFY(!sent.contains(QStringLiteral("starting_token")));
    }

    // Folders opened one after the other are listed at the same time; each answer goes under
    // the folder its own listing was started for, in the order the answers come back, and
    // leaves the other folder as it was.
    void child_listings_in_flight_at_once_each_reach_their_folder()
    {
        Fixture f;
        auto b_may_answer = std::make_shared<QSemaphore>();
        auto c_may_answer = std::make_shared<QSemaphore>();
        const auto let_go = qScopeGuard([b_may_answer, c_may_answer] {
            b_may_answer->release();
            c_may_answer->release();
        });
        f.scripted->set_handler(vantrelcore::GetObjectStorageMetaRequest::KIND,
                                [b_may_answer, c_may_answer](const vantrelcore::CloudNode &, const QString &,
                                                             const vantrelcore::NodeRequest &request) {
                                    const QString prefix = request.fields.value(QStringLiteral("prefix")).toString();
                                    if (prefix == QLatin1String("b/")) {
                                        b_may_answer->tryAcquire(1, 20000);
                                        return listing({file("b/x")});
                                    }
                                    if (prefix == QLatin1String("c/")) {
                                        c_may_answer->tryAcquire(1, 20000);
                                        return listing({file("c/z"), folder("c/w/")});
                                    }
                                    return listing({folder("b/"), folder("c/")});
                                });
        QVERIFY(f.explorer->get_tree_view_elements());
        QTRY_VERIFY(f.explorer->tree_model());
        VTLDirectoryTreeModel *model = f.explorer->tree_model();
        const QModelIndex b = model->index(0, 0);
        const QModelIndex c = model->index(1, 0);
        const VTLDirectoryTreeElementPtr b_element = static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(b))->ref;
        const VTLDirectoryTreeElementPtr c_element = static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(c))->ref;
        f.explorer->placed.clear();

        QVERIFY(f.explorer->get_tree_view_elements(b_element->key, b_element->uuid));
        QVERIFY(f.explorer->get_tree_view_elements(c_element->key, c_element->uuid));
        // Both are with the worker before either has its answer.
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size(), 3);

        c_may_answer->release();
        QTRY_COMPARE(row_keys(model, c), (QStringList{"c/w/", "c/z"}));
        QVERIFY(c_element->children_loaded);
        QCOMPARE(row_keys(model, b), QStringList{QString()});
        QVERIFY(b_element->needs_load());

        b_may_answer->release();
        QTRY_COMPARE(row_keys(model, b), QStringList{"b/x"});
        QVERIFY(b_element->children_loaded);
        QCOMPARE(row_keys(model, c), (QStringList{"c/w/", "c/z"}));
        QCOMPARE(f.explorer->tree_model(), model);
        QCOMPARE(f.explorer->placed,
                 (QStringList{"placed:" + c_element->uuid, "show_ui", "placed:" + b_element->uuid, "show_ui"}));
    }

    // A folder opened just before the tree is listed again keeps its own answer while it is still
    // in the tree: when that newer top-level listing fails, or comes back after the folder's,
    // the folder shows its entries instead of staying on "Loading...".
    void a_folder_level_outlives_a_newer_top_level_listing_data()
    {
        QTest::addColumn<bool>("top_level_fails");
        QTest::newRow("newer top-level listing fails") << true;
        QTest::newRow("newer top-level listing answers afterwards") << false;
    }
    void a_folder_level_outlives_a_newer_top_level_listing()
    {
        QFETCH(bool, top_level_fails);
        Fixture f;
        auto b_may_answer = std::make_shared<QSemaphore>();
        auto top_may_answer = std::make_shared<QSemaphore>();
        auto top_listings = std::make_shared<QAtomicInt>(0);
        const auto let_go = qScopeGuard([b_may_answer, top_may_answer] {
            b_may_answer->release();
            top_may_answer->release();
        });
        f.scripted->set_handler(
            vantrelcore::GetObjectStorageMetaRequest::KIND,
            [b_may_answer, top_may_answer, top_listings, top_level_fails](
                const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
                if (request.fields.value(QStringLiteral("prefix")).toString() == QLatin1String("b/")) {
                    b_may_answer->tryAcquire(1, 20000);
                    return listing({file("b/x")});
                }
                if (top_listings->fetchAndAddOrdered(1) == 0)
                    return listing({folder("b/"), folder("c/")});
                if (top_level_fails)
                    return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::fail(QStringLiteral("gone"))};
                top_may_answer->tryAcquire(1, 20000);
                return listing({folder("b/"), folder("c/")});
            });
        QVERIFY(f.explorer->get_tree_view_elements());
        QTRY_VERIFY(f.explorer->tree_model());
        VTLDirectoryTreeModel *model = f.explorer->tree_model();
        const QModelIndex b = model->index(0, 0);
        const VTLDirectoryTreeElementPtr b_element = static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(b))->ref;
        QStringList status;
        f.signals.connect_to_on_show_status_bar(&f.page, [&status](const QString &msg, int) { status << msg; });

        QVERIFY(f.explorer->get_tree_view_elements(b_element->key, b_element->uuid));
        QVERIFY(f.explorer->get_tree_view_elements());
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size(), 3);
        if (top_level_fails)
            QTRY_VERIFY(status.contains(QStringLiteral("Could not read tree elements. Please check the app log for "
                                                       "more info if the problem persists.")));
        QCOMPARE(f.explorer->tree_model(), model);

        b_may_answer->release();
        QTRY_COMPARE(row_keys(model, b), QStringList{"b/x"});
        QVERIFY(b_element->children_loaded);
        QVERIFY(!b_element->needs_load());
        if (!top_level_fails) {
            // The newer top level still replaces the whole tree once it answers.
            top_may_answer->release();
            QTRY_VERIFY(f.explorer->tree_model() != model);
            QCOMPARE(row_keys(f.explorer->tree_model()), (QStringList{"b/", "c/"}));
        }
    }

    // Folders first; a folder whose children came along lists them (by the same rules), any
    // other folder holds the one "Loading..." placeholder; files hold nothing.
    void listing_records_become_tree_elements()
    {
        ObjectStorageMeta empty_loaded = folder("e/");
        empty_loaded.children_loaded = vantrelcore::StorageMetaChildrenLoadStatus::LOADED;
        ObjectStorageMeta loaded = folder("l/");
        loaded.children_loaded = vantrelcore::StorageMetaChildrenLoadStatus::LOADED;
        loaded.children = {file("l/x"), folder("l/y/")};
        // A folder not marked loaded holds the placeholder alone, even when records came along.
        ObjectStorageMeta unloaded_with_children = folder("u/");
        unloaded_with_children.children = {file("u/x"), folder("u/y/")};
        // A file stays a leaf, whatever load status and records come with it.
        ObjectStorageMeta loaded_file = file("f");
        loaded_file.children_loaded = vantrelcore::StorageMetaChildrenLoadStatus::LOADED;
        loaded_file.children = {file("f/x"), folder("f/y/")};
        QVERIFY(CloudNodeExplorer::_convert_to_tree_element_list({}).isEmpty());
        const auto elements = CloudNodeExplorer::_convert_to_tree_element_list(
            {loaded_file, empty_loaded, folder("n/"), loaded, unloaded_with_children});
        QStringList got;
        for (const auto &element : elements) {
            QStringList subs;
            for (const auto &sub : element->sub_elements)
                subs << sub->name + (sub->children_loaded ? "+" : "") + QString::number(sub->sub_elements.size());
            got << element->key + (element->children_loaded ? " loaded " : " ") + subs.join(',');
        }
        QCOMPARE(got, (QStringList{"e/ loaded ", "n/ Loading...0", "l/ loaded l/y/1,x0", "u/ Loading...0", "f "}));
        QCOMPARE(elements.at(4)->sub_elements.size(), 0);
        // The placeholder: not a folder, with an empty key and prefix.
        const VTLDirectoryTreeElement &placeholder = *elements.at(3)->sub_elements.first();
        QVERIFY(!placeholder.is_folder);
        QCOMPARE(placeholder.key, QString());
        QCOMPARE(placeholder.prefix, QString());

        // Each element carries the record's own name, key, folder, size and date.
        ObjectStorageMeta dated{.name = QStringLiteral("q1.csv"), .key = QStringLiteral("sales/q1.csv"),
                                .prefix = QStringLiteral("sales/"), .size = 2048,
                                .last_modified = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC)};
        const auto converted = CloudNodeExplorer::_convert_to_tree_element_list({dated});
        QCOMPARE(converted.size(), 1);
        const VTLDirectoryTreeElement &element = *converted.first();
        QCOMPARE(element.name, dated.name);
        QCOMPARE(element.key, dated.key);
        QCOMPARE(element.prefix, dated.prefix);
        QCOMPARE(element.size, std::optional<int64_t>(2048));
        QCOMPARE(element.last_modified, dated.last_modified);
        QVERIFY(!element.is_folder);
        QVERIFY(!element.children_loaded);
    }

    // Folders go before files, and inside each group the worker's order stays: no sorting by
    // name, size or date, at the top level and inside a folder that came loaded alike.
    void conversion_keeps_the_workers_order_data()
    {
        QTest::addColumn<QStringList>("records");  // a trailing "/" marks a folder
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("inside_a_loaded_folder");
        const QStringList records{"z.csv", "m/", "a.csv", "b/", "k.parquet", "c/"};
        const QStringList expected{"m/", "b/", "c/", "z.csv", "a.csv", "k.parquet"};
        QTest::newRow("top level") << records << expected << false;
        QTest::newRow("inside a loaded folder") << records << expected << true;
        QTest::newRow("only files") << QStringList{"y", "x", "w"} << QStringList{"y", "x", "w"} << false;
        QTest::newRow("only folders") << QStringList{"y/", "x/", "w/"} << QStringList{"y/", "x/", "w/"} << true;
        // A listing long enough that an ordering which is not stable would shuffle each group.
        QStringList long_records;
        QStringList long_folders;
        QStringList long_files;
        for (int i = 0; i < 40; ++i) {
            const QString name = QString::number(97 - (i * 7) % 40);
            const QString key = i % 3 == 0 ? name + QLatin1Char('/') : name + QStringLiteral(".csv");
            long_records << key;
            (i % 3 == 0 ? long_folders : long_files) << key;
        }
        QTest::newRow("long listing") << long_records << long_folders + long_files << false;
        QTest::newRow("long listing inside a loaded folder") << long_records << long_folders + long_files << true;
    }
    void conversion_keeps_the_workers_order()
    {
        QFETCH(QStringList, records);
        QFETCH(QStringList, expected);
        QFETCH(bool, inside_a_loaded_folder);
        QList<ObjectStorageMeta> metas;
        for (const QString &key : std::as_const(records)) {
            ObjectStorageMeta meta = key.endsWith(QLatin1Char('/')) ? folder(key) : file(key);
            // Sizes against the order too, so that a sort by size would show.
            meta.size = 100 - metas.size();
            metas << meta;
        }
        QList<VTLDirectoryTreeElementPtr> elements;
        if (inside_a_loaded_folder) {
            ObjectStorageMeta parent = folder(QStringLiteral("p/"));
            parent.children_loaded = vantrelcore::StorageMetaChildrenLoadStatus::LOADED;
            parent.children = metas;
            const auto top = CloudNodeExplorer::_convert_to_tree_element_list({file(QStringLiteral("f")), parent});
            QCOMPARE(top.size(), 2);
            QCOMPARE(top.first()->key, QStringLiteral("p/"));
            elements = top.first()->sub_elements;
        } else {
            elements = CloudNodeExplorer::_convert_to_tree_element_list(metas);
        }
        QStringList keys;
        for (const auto &element : std::as_const(elements))
            keys << element->key;
        QCOMPARE(keys, expected);
    }

    // In the core engine's debug mode an answer of another kind is a fault: it leaves the
    // handler instead of a note in the log, and the tree stays as it was.
    void an_answer_that_is_no_listing_raises_in_debug_mode()
    {
        Fixture f;
        f.scripted->set_response(vantrelcore::GetObjectStorageMetaRequest::KIND, listing({file("first")}));
        QVERIFY(f.explorer->get_tree_view_elements());
        QTRY_VERIFY(f.explorer->tree_model());
        VTLDirectoryTreeModel *model = f.explorer->tree_model();
        GetNavigateTreeViewElementsThread other(&f.page, &f.state, nullptr, nullptr, nullptr, std::nullopt, std::nullopt);
        other.response = vantrelcore::GetObjectStorageMetaResponse{vantrelcore::OPResult::ok(), {}};
        other.response_is_listing = false;
        other.node_instance_id = f.node->instance_id;
        other.generation = f.explorer->tree_generation();
        const bool saved_debug = vantrelcore::CoreDef::DEBUG;
        const auto restore = qScopeGuard([saved_debug] { vantrelcore::CoreDef::DEBUG = saved_debug; });
        vantrelcore::CoreDef::DEBUG = true;
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, f.explorer->_on_api_get_tree_view_elements(&other));
        QCOMPARE(f.explorer->tree_model(), model);
        QCOMPARE(row_keys(model), QStringList{"first"});
    }

    // A listing that cannot start says why only where the user can act: the configuration's
    // error in a box; no ready node, or a failure while starting, only in the log.
    void listing_that_cannot_start_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("level");  // the level of the logged line
        // The configuration's error is shown as a system error.
        QTest::newRow("configuration error") << "conf" << "A system error occurred:\n\nChoose a file first" << "" << 0;
        QTest::newRow("node not ready") << "node" << ""
                                        << "Node does not exist or not ready. Aborting to get object storage meta."
                                        << int(vantrelcore::LogLevel::DEBUG_LEVEL);
        QTest::newRow("no node chosen") << "no node" << ""
                                        << "Node does not exist or not ready. Aborting to get object storage meta."
                                        << int(vantrelcore::LogLevel::DEBUG_LEVEL);
        QTest::newRow("failure while starting") << "throw" << ""
                                                << "Exception occurred while getting object storage meta. prefix: None "
                                                   "element_uuid: None"
                                                << int(vantrelcore::LogLevel::ERROR_LEVEL);
    }
    void listing_that_cannot_start()
    {
        QFETCH(QString, cause);
        QFETCH(QString, box);
        QFETCH(QString, logged);
        QFETCH(int, level);
        Fixture f;
        if (cause == QLatin1String("conf"))
            f.explorer->conn_error = QStringLiteral("Choose a file first");
        else if (cause == QLatin1String("node"))
            f.node->ready = false;
        else if (cause == QLatin1String("no node"))
            f.state.current_ready_node = nullptr;
        else
            f.explorer->conn_throws = true;
        QStringList status;
        f.signals.connect_to_on_show_status_bar(&f.page, [&status](const QString &msg, int) { status << msg; });
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        QVERIFY(!f.explorer->get_tree_view_elements());
        log.stop();
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).isEmpty());
        QVERIFY(status.isEmpty());
        QCOMPARE(f.boxes.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty())
            QCOMPARE(f.boxes.first(), box);
        if (!logged.isEmpty())
            QCOMPARE(log.levels_of(logged), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel(level)});
        // A failure while starting is logged with its trace, to find where it came from.
        if (level == int(vantrelcore::LogLevel::ERROR_LEVEL)) {
            const QStringList lines = log.lines.filter(logged);
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith(logged + QStringLiteral("\nTraceback:\n")), qPrintable(lines.first()));
        }
        QVERIFY(!f.explorer->tree_model());
    }

    void stale_and_failed_listings_leave_the_tree_alone()
    {
        Fixture f;
        f.scripted->set_response(vantrelcore::GetObjectStorageMetaRequest::KIND, listing({file("first")}));
        QVERIFY(f.explorer->get_tree_view_elements());
        QTRY_VERIFY(f.explorer->tree_model());
        VTLDirectoryTreeModel *model = f.explorer->tree_model();

        // A listing overtaken by a newer one of the tree is dropped.
        auto *old = new GetNavigateTreeViewElementsThread(&f.page, &f.state, nullptr, nullptr, nullptr, std::nullopt, std::nullopt);
        old->response = vantrelcore::GetObjectStorageMetaResponse{vantrelcore::OPResult::ok(), {file("old")}};
        old->node_instance_id = f.node->instance_id;
        old->generation = f.explorer->tree_generation() - 1;
        f.explorer->_on_api_get_tree_view_elements(old);
        QCOMPARE(f.explorer->tree_model(), model);
        // So is one of another node.
        old->generation = f.explorer->tree_generation();
        old->node_instance_id = QStringLiteral("i-other");
        f.explorer->_on_api_get_tree_view_elements(old);
        QCOMPARE(f.explorer->tree_model(), model);
        // And a child level for a folder that is gone.
        old->node_instance_id = f.node->instance_id;
        old->element_uuid = QStringLiteral("no-such-uuid");
        f.explorer->_on_api_get_tree_view_elements(old);
        QCOMPARE(row_keys(model), QStringList{"first"});
        delete old;

        f.explorer->placed.clear();
        vantrelcore::OPResult refused = vantrelcore::OPResult::fail(QStringLiteral("denied"));
        refused.msgs = QStringList{QStringLiteral("no access to raw/"), QStringLiteral("token expired")};
        f.scripted->set_response(vantrelcore::GetObjectStorageMetaRequest::KIND, vantrelcore::NodeResponse{.op_result = refused});
        QStringList status;
        QList<int> timeouts;
        f.signals.connect_to_on_show_status_bar(&f.page, [&status, &timeouts](const QString &msg, int timeout) {
            status << msg;
            timeouts << timeout;
        });
        testsupport::LogCapture warned(vantrelcore::LogLevel::WARNING);
        QVERIFY(f.explorer->get_tree_view_elements());
        QTRY_COMPARE(status.size(), 2);
        warned.stop();
        QVERIFY2(!warned.lines.filter(QRegularExpression(QStringLiteral("^get_tree_view_elements error .*denied"))).isEmpty(),
                 qPrintable(warned.lines.join(QLatin1Char('|'))));
        // The line carries every message of the result.
        const QStringList error_lines = warned.lines.filter(QStringLiteral("get_tree_view_elements error "));
        QCOMPARE(error_lines.size(), 1);
        for (const QString &part : {QStringLiteral("no access to raw/"), QStringLiteral("token expired")})
            QVERIFY2(error_lines.first().contains(part), qPrintable(error_lines.first()));
        QCOMPARE(warned.levels_of(QStringLiteral("get_tree_view_elements error ")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::WARNING});
        QCOMPARE(status.first(), QStringLiteral("Reading files list from cloud node.."));
        QCOMPARE(status.last(), QStringLiteral("Could not read tree elements. Please check the app log for more info if "
                                               "the problem persists."));
        QCOMPARE(timeouts.last(), 3000);
        // The reading notice keeps the status bar's own timeout.
        QCOMPARE(timeouts.first(), -1);
        QCOMPARE(f.explorer->tree_model(), model);
        // A failed listing places nothing and shows no navigation.
        QVERIFY(f.explorer->placed.isEmpty());

        f.state.current_ready_node = nullptr;
        QVERIFY(!f.explorer->get_tree_view_elements());
    }

    // A successful answer that carries no listing (a record of another kind) is no empty folder:
    // the tree stays as it was and the log says why.
    void an_answer_that_is_no_listing_leaves_the_tree()
    {
        Fixture f;
        f.scripted->set_response(vantrelcore::GetObjectStorageMetaRequest::KIND, listing({file("first")}));
        QVERIFY(f.explorer->get_tree_view_elements());
        QTRY_VERIFY(f.explorer->tree_model());
        VTLDirectoryTreeModel *model = f.explorer->tree_model();

        f.scripted->set_response(vantrelcore::GetObjectStorageMetaRequest::KIND,
                                 vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok()});
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        QVERIFY(f.explorer->get_tree_view_elements());
        QTRY_VERIFY(!log.lines.filter(QStringLiteral("response is None or not isinstance(response, "
                                                     "GetObjectStorageMetaResponse)")).isEmpty());
        log.stop();
        QCOMPARE(log.levels_of(QStringLiteral("response is None or not isinstance")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(f.explorer->tree_model(), model);
        QCOMPARE(row_keys(model), QStringList{"first"});
    }

    void previews_show_and_count_rows()
    {
        Fixture f;
        QVERIFY(f.list_and_select({file("data/a.csv")}));
        f.scripted->set_response(vantrelcore::PreviewRequest::KIND,
                                 vantrelcore::PreviewResponse{.op_result = vantrelcore::OPResult::ok(),
                                                              .csv_str = "a,b\n1,2\n3,4\n",
                                                              .selection_stats = vantrelcore::SelectionStats{100, 2, 500}}
                                     .to_response());
        f.explorer->get_preview_data();
        QTRY_VERIFY(f.preview->get_selected_sampling_settings());
        QCOMPARE(f.preview->widget->df->row_count(), int64_t(2));
        QCOMPARE(f.preview->get_selected_sampling_settings()->total_rows, std::optional<qint64>(500));
        // The sample's rows and the selection's size go to the sampling settings as well.
        QCOMPARE(f.preview->get_selected_sampling_settings()->sample_size_app, std::optional<qint64>(2));
        QCOMPARE(f.preview->get_selected_sampling_settings()->total_size_in_bytes, std::optional<qint64>(100));
        QCOMPARE(f.explorer->selected_tree_element->total_rows, std::optional<int64_t>(500));
        const QVariantMap sent = f.scripted->requests_of_kind(vantrelcore::PreviewRequest::KIND).last().fields.value("conn_conf").toMap();
        QCOMPARE(sent.value("sampling_method").toString(), QStringLiteral("TOP"));
        QCOMPARE(sent.value("sample_size").toInt(), 1000);

        // A worker failure is shown, its message under the details, and logged; the panel keeps
        // what it showed.
        testsupport::LogCapture failed(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.scripted->set_response(vantrelcore::PreviewRequest::KIND,
                                 vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::fail(QStringLiteral("bad file"),
                                                                                                    QStringLiteral("line 3"))});
        f.explorer->get_preview_data();
        QTRY_COMPARE(f.boxes.size(), 1);
        QCOMPARE(f.boxes.first(), QStringLiteral("A system error occurred:\n\nExplore preview error. Please try again.\n\nIf the "
                                                 "problem persists please consider rebooting your cloud node."));
        QCOMPARE(f.titles.first(), QStringLiteral("Error"));
        QVERIFY2(f.details.first().contains(QStringLiteral("bad file")), qPrintable(f.details.first()));
        failed.stop();
        QVERIFY2(!failed.lines.filter(QRegularExpression(QStringLiteral("^Preview error .*bad file"),
                                                         QRegularExpression::DotMatchesEverythingOption))
                      .isEmpty(),
                 qPrintable(failed.lines.join(QLatin1Char('|'))));
        // The log line gives the worker's message, then its details on the next line.
        QVERIFY2(failed.lines.contains(QStringLiteral("Preview error bad file\nline 3")),
                 qPrintable(failed.lines.join(QLatin1Char('|'))));
        QCOMPARE(failed.levels_of(QStringLiteral("Preview error ")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(f.preview->widget->df->column_names(), (QStringList{"a", "b"}));

        // Answers that come after the user left the tab are dropped, with a note in the log.
        testsupport::LogCapture left(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.scripted->set_response(vantrelcore::PreviewRequest::KIND,
                                 vantrelcore::PreviewResponse{.op_result = vantrelcore::OPResult::ok(), .csv_str = "z\n9\n"}.to_response());
        f.state.active_tab_is_explore = false;
        f.explorer->get_preview_data();
        QTRY_VERIFY(!left.lines.filter(QStringLiteral("Active tab is not Explorer Tab. Preview will not be shown")).isEmpty());
        left.stop();
        QCOMPARE(left.levels_of(QStringLiteral("Active tab is not Explorer Tab. Preview will not be shown")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QTRY_VERIFY(f.state.thread_manager->running_threads().isEmpty());
        QCOMPARE(f.preview->widget->df->column_names(), (QStringList{"a", "b"}));
    }

    // The sampling sent with a preview, and which answers are shown and counted on the tree.
    void preview_answers_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<qint64>("size");  // -1: none given
        QTest::addColumn<QString>("csv");
        QTest::addColumn<bool>("with_stats");
        QTest::addColumn<QString>("sent_method");
        QTest::addColumn<qint64>("sent_size");
        QTest::addColumn<QStringList>("shown_columns");  // empty: nothing shown
        QTest::addColumn<bool>("counted");
        QTest::newRow("sampling kept") << "BOTTOM" << qint64(500) << "a,b\n1,2\n" << true << "BOTTOM" << qint64(500)
                                       << QStringList{"a", "b"} << true;
        QTest::newRow("sampling defaults") << "" << qint64(-1) << "a,b\n1,2\n" << true << "TOP" << qint64(1000)
                                           << QStringList{"a", "b"} << true;
        QTest::newRow("three characters") << "" << qint64(-1) << "a,b" << true << "TOP" << qint64(1000) << QStringList{} << false;
        QTest::newRow("four characters") << "" << qint64(-1) << "a\n1\n" << true << "TOP" << qint64(1000) << QStringList{"a"}
                                         << true;
        QTest::newRow("zero sample size") << "" << qint64(0) << "a,b\n1,2\n" << true << "TOP" << qint64(1000)
                                          << QStringList{"a", "b"} << true;
        QTest::newRow("no statistics") << "" << qint64(-1) << "a,b\n1,2\n" << false << "TOP" << qint64(1000)
                                       << QStringList{"a", "b"} << false;
    }

    void preview_answers()
    {
        QFETCH(QString, method);
        QFETCH(qint64, size);
        QFETCH(QString, csv);
        QFETCH(bool, with_stats);
        QFETCH(QString, sent_method);
        QFETCH(qint64, sent_size);
        QFETCH(QStringList, shown_columns);
        QFETCH(bool, counted);
        Fixture f;
        QVERIFY(f.list_and_select({file("data/a.csv")}));
        f.explorer->sampling_method = method;
        if (size >= 0)
            f.explorer->sample_size = size;
        vantrelcore::PreviewResponse answer{.op_result = vantrelcore::OPResult::ok(), .csv_str = csv};
        if (with_stats)
            answer.selection_stats = vantrelcore::SelectionStats{100, 1, 700};
        f.scripted->set_response(vantrelcore::PreviewRequest::KIND, answer.to_response());
        f.explorer->get_preview_data();
        // The job goes once its answer has been handled.
        QPointer<QObject> job;
        for (QObject *child : f.state.thread_manager->children())
            if (dynamic_cast<PreviewThread *>(child))
                job = child;
        QVERIFY(job);
        QTRY_VERIFY_WITH_TIMEOUT(!job, 20000);
        const auto requests = f.scripted->requests_of_kind(vantrelcore::PreviewRequest::KIND);
        QCOMPARE(requests.size(), 1);
        const QVariantMap sent = requests.first().fields.value("conn_conf").toMap();
        QCOMPARE(sent.value("sampling_method").toString(), sent_method);
        QCOMPARE(sent.value("sample_size").toLongLong(), sent_size);
        QCOMPARE(f.preview->widget && f.preview->widget->df ? f.preview->widget->df->column_names() : QStringList(), shown_columns);
        QCOMPARE(f.explorer->ready, counted ? QStringList{"data/a.csv"} : QStringList());
        QCOMPARE(f.explorer->selected_tree_element->total_rows, counted ? std::optional<int64_t>(700) : std::nullopt);
        // Sampling settings come only with the selection's statistics: an answer without them
        // shows the rows alone.
        const vantrelcore::SamplingSettingsPtr settings = f.preview->get_selected_sampling_settings();
        QCOMPARE(bool(settings), with_stats && !shown_columns.isEmpty());
        if (settings)
            QCOMPARE(settings->total_rows, std::optional<qint64>(700));
        QVERIFY(f.boxes.isEmpty());
    }

    // Previews that never start: the configuration's error in a box; an S3 selection without
    // keys silently; a failure while preparing only in the log.
    void previews_that_never_start_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("logged");
        QTest::newRow("configuration error") << "conf" << QStringList{"A system error occurred:\n\nPick a file first"} << "";
        QTest::newRow("S3 without keys") << "s3" << QStringList{} << "";
        QTest::newRow("failure while preparing") << "throw" << QStringList{}
                                                 << "Exception occurred while getting preview data";
        QTest::newRow("no cloud node")
            << "no node" << QStringList{"An error occurred:\n\nYou must select a cloud node for this operation"} << "";
        QTest::newRow("worker does not start") << "no worker" << QStringList{"A system error occurred:\n\nno memory"} << "";
    }
    void previews_that_never_start()
    {
        QFETCH(QString, cause);
        QFETCH(QStringList, boxes);
        QFETCH(QString, logged);
        Fixture f;
        f.explorer->conn_error = cause == QLatin1String("conf") ? QStringLiteral("Pick a file first") : QString();
        f.explorer->s3_without_keys = cause == QLatin1String("s3");
        f.explorer->conn_throws = cause == QLatin1String("throw");
        if (cause == QLatin1String("no node"))
            f.state.current_ready_node = nullptr;
        if (cause == QLatin1String("no worker"))
            f.scripted->set_create_worker_result(vantrelcore::OPResult::fail(QStringLiteral("no memory")));
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.explorer->get_preview_data();
        log.stop();
        QCOMPARE(f.boxes, boxes);
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::PreviewRequest::KIND).isEmpty());
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::CREATE_WORKER).size(),
                 cause == QLatin1String("no worker") ? 1 : 0);
        QVERIFY(f.state.thread_manager->running_threads().isEmpty());
        if (!logged.isEmpty()) {
            QVERIFY2(!log.lines.filter(logged).isEmpty(), qPrintable(log.lines.join(QLatin1Char('|'))));
            QCOMPARE(log.levels_of(logged), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::ERROR_LEVEL});
            // With its trace, to find where the failure came from.
            const QStringList lines = log.lines.filter(logged);
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith(logged + QStringLiteral("\nTraceback:\n")), qPrintable(lines.first()));
        }
    }

    // Answers that are not shown: another explorer chosen meanwhile, or a newer preview asked
    // for (only the last click's answer reaches the panel). A request that fails on its way is
    // told like a worker's failure.
    void previews_dropped_or_failed_on_the_way()
    {
        Fixture f;
        QVERIFY(f.list_and_select({file("data/a.csv")}));
        // The first of two previews answers only after the second is on screen.
        auto second_shown = std::make_shared<std::atomic<bool>>(false);
        f.scripted->set_handler(vantrelcore::PreviewRequest::KIND,
                                [second_shown](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
                                    const QString path =
                                        request.fields.value("conn_conf").toMap().value("file_path").toString();
                                    if (path == QLatin1String("broken.csv"))
                                        throw vantrelcore::VTLError(QStringLiteral("connection dropped"));
                                    if (path == QLatin1String("data/first.csv"))
                                        for (int i = 0; i < 2000 && !*second_shown; ++i)
                                            QThread::msleep(10);
                                    const QString column = path.section('/', -1).section('.', 0, 0);
                                    return vantrelcore::PreviewResponse{.op_result = vantrelcore::OPResult::ok(),
                                                                        .csv_str = column + "\n1\n"}
                                        .to_response();
                                });
        auto wait_for_jobs = [&f] {
            return QTest::qWaitFor([&f] { return f.state.thread_manager->running_threads().isEmpty(); }, 20000);
        };
        auto shown = [&f] { return f.preview->widget && f.preview->widget->df ? f.preview->widget->df->column_names() : QStringList(); };

        ProbeTreeExplorer other(ExplorerArgs{&f.page, f.layout, f.preview.get(), std::make_shared<vantrelcore::APIManager>(nullptr),
                                             &f.state, f.task});
        f.state.active_conn_explorer = &other;
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.explorer->get_preview_data();
        QVERIFY(wait_for_jobs());
        QTRY_VERIFY(!log.lines.filter(QStringLiteral("Active connection explorer changed. Preview will not be shown")).isEmpty());
        log.stop();
        QCOMPARE(log.levels_of(QStringLiteral("Active connection explorer changed. Preview will not be shown")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(shown(), QStringList());
        f.state.active_conn_explorer = f.explorer.get();

        testsupport::LogCapture dropped(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.explorer->key = QStringLiteral("data/first.csv");
        f.explorer->get_preview_data();
        f.explorer->key = QStringLiteral("data/second.csv");
        f.explorer->get_preview_data();
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringList{"second"}, 15000);
        *second_shown = true;
        QVERIFY(wait_for_jobs());
        QTRY_VERIFY(!dropped.lines.filter(QStringLiteral("A newer preview was asked for")).isEmpty());
        dropped.stop();
        QCOMPARE(shown(), QStringList{"second"});

        f.explorer->key = QStringLiteral("broken.csv");
        f.explorer->get_preview_data();
        QTRY_COMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes.first().contains(QStringLiteral("Explore preview error. Please try again.\n\nIf the problem persists "
                                                        "please consider rebooting your cloud node.")));
        QCOMPARE(shown(), QStringList{"second"});
    }

    // A preview with nothing selected in a tree (a query's preview) is shown but counts nothing.
    void a_preview_without_a_tree_element_counts_nothing()
    {
        Fixture f;
        f.scripted->set_response(vantrelcore::PreviewRequest::KIND,
                                 vantrelcore::PreviewResponse{.op_result = vantrelcore::OPResult::ok(),
                                                              .csv_str = "q\n7\n",
                                                              .selection_stats = vantrelcore::SelectionStats{10, 1, 40}}
                                     .to_response());
        QVERIFY(!f.explorer->selected_tree_element);
        f.explorer->get_preview_data();
        QTRY_VERIFY(f.preview->widget && f.preview->widget->df);
        QCOMPARE(f.preview->widget->df->column_names(), QStringList{"q"});
        QCOMPARE(f.preview->get_selected_sampling_settings()->total_rows, std::optional<qint64>(40));
        QVERIFY(f.explorer->ready.isEmpty());
    }

    // The worker's figures for the whole selection reach the sampling settings as it sent them:
    // the sample size is the rows the worker says it sampled, not the rows of the CSV text.
    void preview_figures_come_from_the_worker_data()
    {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<qint64>("size_in_bytes");
        QTest::addColumn<qint64>("sample_rows");
        QTest::addColumn<qint64>("total_rows");
        QTest::newRow("sample larger than the text") << "a\n1\n2\n" << qint64(4096) << qint64(1000) << qint64(250000);
        QTest::newRow("sample smaller than the text") << "a\n1\n2\n3\n" << qint64(64) << qint64(1) << qint64(9);
    }
    void preview_figures_come_from_the_worker()
    {
        QFETCH(QString, csv);
        QFETCH(qint64, size_in_bytes);
        QFETCH(qint64, sample_rows);
        QFETCH(qint64, total_rows);
        Fixture f;
        QVERIFY(f.list_and_select({file("data/a.csv")}));
        f.scripted->set_response(vantrelcore::PreviewRequest::KIND,
                                 vantrelcore::PreviewResponse{.op_result = vantrelcore::OPResult::ok(),
                                                              .csv_str = csv,
                                                              .selection_stats = vantrelcore::SelectionStats{size_in_bytes, sample_rows,
                                                                                                             total_rows}}
                                     .to_response());
        f.explorer->get_preview_data();
        QTRY_VERIFY(f.preview->get_selected_sampling_settings());
        QVERIFY(f.preview->widget->df->row_count() != sample_rows);
        const vantrelcore::SamplingSettingsPtr settings = f.preview->get_selected_sampling_settings();
        QCOMPARE(settings->sample_size_app, std::optional<qint64>(sample_rows));
        QCOMPARE(settings->total_size_in_bytes, std::optional<qint64>(size_in_bytes));
        QCOMPARE(settings->total_rows, std::optional<qint64>(total_rows));
        QCOMPARE(f.explorer->ready, QStringList{"data/a.csv"});
        QCOMPARE(f.explorer->selected_tree_element->total_rows, std::optional<int64_t>(total_rows));
    }

    // Row counts go to the element of their key: a second preview replaces the count, a key no
    // longer in the tree changes nothing.
    void preview_counts_follow_their_key()
    {
        Fixture f;
        f.scripted->set_response(vantrelcore::GetObjectStorageMetaRequest::KIND, listing({file("a.csv"), file("b.csv")}));
        f.explorer->get_tree_view_elements();
        QTRY_VERIFY(f.explorer->tree_model());
        VTLDirectoryTreeModel *model = f.explorer->tree_model();
        auto element = [model](int row) { return static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(model->index(row, 0)))->ref; };
        f.explorer->on_preview_ready(QStringLiteral("a.csv"), 10);
        f.explorer->on_preview_ready(QStringLiteral("a.csv"), 20);
        f.explorer->on_preview_ready(QStringLiteral("gone.csv"), 30);
        QCOMPARE(element(0)->total_rows, std::optional<int64_t>(20));
        QCOMPARE(element(1)->total_rows, std::nullopt);
        QCOMPARE(row_keys(model), (QStringList{"a.csv", "b.csv"}));
    }

    // The user clicks another row (one that asks for no preview of its own) while a preview is on
    // its way: the answer's count still goes to the row that was clicked for it.
    void a_count_goes_to_the_row_it_was_asked_for()
    {
        Fixture f;
        QVERIFY(f.list_and_select({file("a.csv"), file("b.csv")}, 0));
        VTLDirectoryTreeModel *model = f.explorer->tree_model();
        auto element = [model](int row) { return static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(model->index(row, 0)))->ref; };
        f.scripted->set_response(vantrelcore::PreviewRequest::KIND,
                                 vantrelcore::PreviewResponse{.op_result = vantrelcore::OPResult::ok(),
                                                              .csv_str = "a\n1\n",
                                                              .selection_stats = vantrelcore::SelectionStats{10, 1, 700}}
                                     .to_response());
        f.explorer->get_preview_data();
        // The answer is handled on the GUI thread, so it cannot arrive before this line.
        f.explorer->selected_tree_element = element(1);
        QTRY_VERIFY(f.preview->widget && f.preview->widget->df);
        QVERIFY(QTest::qWaitFor([&f] { return f.state.thread_manager->running_threads().isEmpty(); }, 20000));
        QCOMPARE(f.explorer->ready, QStringList{"a.csv"});
        QCOMPARE(element(0)->total_rows, std::optional<int64_t>(700));
        QCOMPARE(element(1)->total_rows, std::nullopt);
    }

    // A count after a preview scrolls the tree back to its current row, also for a key the tree
    // does not hold (which stores nothing); a count stored alone leaves the view where it is.
    void counts_and_the_current_row_in_view()
    {
        Fixture f;
        QList<ObjectStorageMeta> many;
        for (int i = 0; i < 200; ++i)
            many << file(QStringLiteral("f%1.csv").arg(i, 3, 10, QLatin1Char('0')));
        f.scripted->set_response(vantrelcore::GetObjectStorageMetaRequest::KIND, listing(many));
        f.explorer->get_tree_view_elements();
        QTRY_VERIFY(f.explorer->tree_model());
        QTreeView *view = f.explorer->navigate_tree_view;
        f.page.resize(400, 300);
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        view->setGeometry(0, 0, 300, 150);
        view->show();
        QTRY_VERIFY(view->isVisible() && view->verticalScrollBar()->maximum() > 0);
        view->setCurrentIndex(f.explorer->tree_model()->index(150, 0));
        view->scrollToTop();
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        f.explorer->on_preview_ready(QStringLiteral("gone.csv"), 30);
        QTRY_VERIFY(view->verticalScrollBar()->value() > 0);
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
        const auto element = [&f](int row) {
            return static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(f.explorer->tree_model()->index(row, 0)))->ref;
        };
        for (int row = 0; row < f.explorer->tree_model()->rowCount(); ++row)
            QVERIFY(!element(row)->total_rows);

        view->scrollToTop();
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        f.explorer->_set_estimated_total_rows_for_key(QStringLiteral("f010.csv"), 5);
        QCOMPARE(element(10)->total_rows, std::optional<int64_t>(5));
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        QVERIFY(!view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
    }

    // A stored row count makes the views repaint the tree; a key the tree does not hold stores
    // nothing and repaints nothing.
    void a_stored_count_repaints_the_tree()
    {
        Fixture f;
        f.scripted->set_response(vantrelcore::GetObjectStorageMetaRequest::KIND, listing({file("a.csv"), file("b.csv")}));
        f.explorer->get_tree_view_elements();
        QTRY_VERIFY(f.explorer->tree_model());
        QSignalSpy repainted(f.explorer->tree_model(), &QAbstractItemModel::dataChanged);
        f.explorer->on_preview_ready(QStringLiteral("gone.csv"), 30);
        QCOMPARE(repainted.size(), 0);
        f.explorer->_set_estimated_total_rows_for_key(QStringLiteral("b.csv"), 12);
        QCOMPARE(repainted.size(), 1);
        f.explorer->on_preview_ready(QStringLiteral("a.csv"), 40);
        QCOMPARE(repainted.size(), 2);
        // The whole tree is told: from the first top-level cell to the last.
        const QModelIndex first = repainted.last().at(0).value<QModelIndex>();
        const QModelIndex last = repainted.last().at(1).value<QModelIndex>();
        QCOMPARE(first, f.explorer->tree_model()->index(0, 0));
        QCOMPARE(last.row(), 1);
        QCOMPARE(last.column(), f.explorer->tree_model()->columnCount() - 1);
    }

    void delete_asks_and_removes_one_row()
    {
        Fixture f;
        f.scripted->set_response(vantrelcore::GetObjectStorageMetaRequest::KIND, listing({folder("data/"), file("a.csv")}));
        f.explorer->get_tree_view_elements();
        QTRY_VERIFY(f.explorer->tree_model());
        QTreeView *view = f.explorer->navigate_tree_view;
        // The placeholder row stands for nothing.
        view->setCurrentIndex(f.explorer->tree_model()->index(0, 0, f.explorer->tree_model()->index(0, 0)));
        f.explorer->on_delete();
        QVERIFY(f.boxes.last().contains(QStringLiteral("Please select a file or folder to delete.")));
        QVERIFY(f.explorer->deleted.isEmpty());

        view->setCurrentIndex(f.explorer->tree_model()->index(0, 0));
        f.answer = QMessageBox::No;
        testsupport::LogCapture declined(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.explorer->on_delete();
        declined.stop();
        QCOMPARE(f.boxes.last(), QStringLiteral("Are you sure to delete\nall files and folders under:\ndata/"));
        QCOMPARE(f.titles.last(), QStringLiteral("Confirm delete"));
        QCOMPARE(f.buttons.last(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(f.defaults.last(), QMessageBox::No);
        QCOMPARE(declined.lines.filter(QStringLiteral("Selected")), QStringList{"None Selected"});
        // Each answer goes to the debug log only.
        QCOMPARE(declined.levels_of(QStringLiteral("None Selected")), QList{vantrelcore::LogLevel::DEBUG_LEVEL});
        QVERIFY(f.explorer->deleted.isEmpty());
        QCOMPARE(row_keys(f.explorer->tree_model()), (QStringList{"data/", "a.csv"}));

        // The storage refuses: the tree stays as it was.
        f.answer = QMessageBox::Yes;
        f.explorer->delete_succeeds = false;
        view->setCurrentIndex(f.explorer->tree_model()->index(1, 0));
        testsupport::LogCapture refused(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.explorer->on_delete();
        refused.stop();
        QCOMPARE(f.explorer->deleted, QStringList{"a.csv"});
        QCOMPARE(refused.lines.filter(QStringLiteral("Selected")), QStringList{"Yes Selected"});
        QVERIFY(refused.lines.filter(QStringLiteral("Delete successful")).isEmpty());
        QCOMPARE(row_keys(f.explorer->tree_model()), (QStringList{"data/", "a.csv"}));

        f.explorer->delete_succeeds = true;
        f.explorer->deleted.clear();
        testsupport::LogCapture done(vantrelcore::LogLevel::DEBUG_LEVEL);
        f.explorer->on_delete();
        done.stop();
        QCOMPARE(f.boxes.last(), QStringLiteral("Are you sure to delete\na.csv"));
        QCOMPARE(f.buttons.last(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(f.defaults.last(), QMessageBox::Yes);
        QCOMPARE(f.explorer->deleted, QStringList{"a.csv"});
        QCOMPARE(done.lines.filter(QRegularExpression(QStringLiteral("Selected|Delete successful"))),
                 (QStringList{"Yes Selected", "Delete successful. Refreshing"}));
        QCOMPARE(done.levels_of(QStringLiteral("Yes Selected")), QList{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(done.levels_of(QStringLiteral("Delete successful. Refreshing")), QList{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(row_keys(f.explorer->tree_model()), QStringList{"data/"});
        // Only the row goes: no listing follows a delete.
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size(), 1);
    }

    // Without a listed tree Delete and New folder do nothing, nor does Delete without a current
    // row; a configuration error stops New folder before the name is asked; the row removed
    // after a delete is the deleted element's, even when the current row moved while the
    // question was open.
    void edits_without_a_tree_or_under_a_moving_selection()
    {
        Fixture f;
        f.explorer->on_delete();
        f.explorer->on_new_folder();
        QVERIFY(f.boxes.isEmpty());
        QVERIFY(Prompt::requests().isEmpty());
        QVERIFY(f.explorer->deleted.isEmpty() && f.explorer->created.isEmpty());

        // A listed tree with an element clicked earlier but no current row: Delete asks nothing
        // and deletes nothing.
        QVERIFY(f.list_and_select({file("a.csv"), file("b.csv")}, 0));
        QVERIFY(f.explorer->selected_tree_element);
        QVERIFY(!f.explorer->navigate_tree_view->currentIndex().isValid());
        f.explorer->on_delete();
        QVERIFY(f.boxes.isEmpty());
        QVERIFY(f.explorer->deleted.isEmpty());
        QCOMPARE(row_keys(f.explorer->tree_model()), (QStringList{"a.csv", "b.csv"}));

        f.explorer->conn_error = QStringLiteral("Choose a bucket first");
        f.explorer->on_new_folder();
        QCOMPARE(f.boxes, QStringList{QStringLiteral("A system error occurred:\n\nChoose a bucket first")});
        QVERIFY(Prompt::requests().isEmpty());
        QVERIFY(f.explorer->created.isEmpty());

        QTreeView *view = f.explorer->navigate_tree_view;
        view->setCurrentIndex(f.explorer->tree_model()->index(0, 0));
        MsgBox::set_test_handler([view](QMessageBox &) {
            view->setCurrentIndex(view->model()->index(1, 0));
            return QMessageBox::Yes;
        });
        f.explorer->on_delete();
        QCOMPARE(f.explorer->deleted, QStringList{"a.csv"});
        QCOMPARE(row_keys(f.explorer->tree_model()), QStringList{"b.csv"});
    }

    // Where a new folder goes: under a selected folder (a slash added to its key), else under
    // the top level's prefix, which may be empty.
    void new_folder_parent_paths_data()
    {
        QTest::addColumn<QString>("listed");  // "prefix|key", a trailing slash marks a folder
        QTest::addColumn<int>("selected");    // the row selected, -1 for none
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label_end");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("listed_again");
        QTest::addColumn<bool>("in_folder");  // listed again as the selected folder's level, else as the top level
        QTest::newRow("folder without a slash") << "|data" << 0 << "New_Folder" << "\n data/" << "data/New_Folder" << "data/"
                                                << true;
        QTest::newRow("top of a bucket") << "|a.csv" << -1 << "x" << "\n " << "x" << "" << false;
        QTest::newRow("file selected") << "data/raw/|data/raw/a.csv" << 0 << "x" << "\n data/raw/" << "data/raw/x"
                                       << "data/raw/" << false;
    }

    void new_folder_parent_paths()
    {
        QFETCH(QString, listed);
        QFETCH(int, selected);
        QFETCH(QString, name);
        QFETCH(QString, label_end);
        QFETCH(QString, created);
        QFETCH(QString, listed_again);
        QFETCH(bool, in_folder);
        Fixture f;
        const QString key = listed.section('|', 1);
        ObjectStorageMeta meta = key == QLatin1String("data") ? folder(key) : file(key);
        meta.prefix = listed.section('|', 0, 0);
        QVERIFY(f.list_and_select({meta}, selected));
        Prompt::queue_answer({.value = name});
        f.explorer->on_new_folder();
        QVERIFY2(Prompt::requests().last().label.endsWith(label_end), qPrintable(Prompt::requests().last().label));
        QCOMPARE(f.explorer->created, QStringList{created});
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size(), 2);
        const QVariantMap sent = f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).last().fields;
        QCOMPARE(sent.value("prefix").toString(), listed_again);
        // A top-level listing names no element: its answer replaces the whole tree.
        QCOMPARE(sent.value("element_uuid").toString(), in_folder ? f.explorer->selected_tree_element->uuid : QString());
        QCOMPARE(sent.contains("element_uuid"), in_folder);
    }

    void new_folder_names_are_checked_and_the_parent_listed_again()
    {
        Fixture f;
        ObjectStorageMeta raw_file = file("data/raw/x.csv");
        raw_file.prefix = QStringLiteral("data/raw/");
        f.scripted->set_response(vantrelcore::GetObjectStorageMetaRequest::KIND, listing({raw_file}));
        f.explorer->get_tree_view_elements();
        QTRY_VERIFY(f.explorer->tree_model());

        Prompt::queue_answer({.value = QStringLiteral("x")});
        f.explorer->on_new_folder();
        QCOMPARE(Prompt::requests().last().title, QStringLiteral("Create new folder"));
        QCOMPARE(Prompt::requests().last().label, QStringLiteral("Create New Folder under : \n data/raw/"));
        QCOMPARE(Prompt::requests().last().value.toString(), QStringLiteral("New_Folder"));
        // Asked over the explorer's own page, with the name shown as typed.
        QCOMPARE(Prompt::requests().last().parent, f.explorer->parent_widget.data());
        QCOMPARE(Prompt::requests().last().echo_mode, QLineEdit::Normal);
        QCOMPARE(f.explorer->created, QStringList{"data/raw/x"});
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size(), 2);
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).last().fields.value("prefix").toString(),
                 QStringLiteral("data/raw/"));

        for (const QString &bad : {QStringLiteral(""), QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("a\\b")}) {
            Prompt::queue_answer({.value = bad});
            f.explorer->on_new_folder();
        }
        QCOMPARE(f.explorer->created.size(), 1);
        // A name that would make nothing, or a folder elsewhere than under the parent, is refused.
        QCOMPARE(f.boxes, (QStringList{"An error occurred:\n\nPlease enter a folder name.",
                                       "An error occurred:\n\nA folder name must not contain \"/\", \"\\\" or \"..\".",
                                       "An error occurred:\n\nA folder name must not contain \"/\", \"\\\" or \"..\".",
                                       "An error occurred:\n\nA folder name must not contain \"/\", \"\\\" or \"..\"."}));
        QCOMPARE(f.titles, QStringList(4, QStringLiteral("Create new folder")));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size(), 2);
        // Cancelled: nothing is made and the tree is not listed again.
        QTRY_VERIFY(f.state.thread_manager->running_threads().isEmpty());
        const quint64 generation = f.explorer->tree_generation();
        const qsizetype asked = Prompt::requests().size();
        Prompt::queue_answer({.accepted = false});
        f.explorer->on_new_folder();
        QCOMPARE(Prompt::requests().size(), asked + 1);
        QCOMPARE(f.explorer->created.size(), 1);
        QCOMPARE(f.explorer->tree_generation(), generation);
        QVERIFY(f.state.thread_manager->running_threads().isEmpty());
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size(), 2);
    }

    // A listing that never brings an answer back, because its request raised on the job's thread
    // or the job had no worker client to ask, changes nothing: the tree keeps its rows, no box
    // is shown and no failure text reaches the status bar.
    void listings_without_an_answer_change_nothing_data()
    {
        QTest::addColumn<bool>("request_raises");  // else: the job runs without a worker client
        QTest::newRow("the request raises") << true;
        QTest::newRow("no worker client at run time") << false;
    }
    void listings_without_an_answer_change_nothing()
    {
        QFETCH(bool, request_raises);
        Fixture f;
        QVERIFY(f.list_and_select({folder("data/"), file("a.csv")}, -1));
        VTLDirectoryTreeModel *model = f.explorer->tree_model();
        const QModelIndex data = model->index(0, 0);
        const VTLDirectoryTreeElementPtr data_element = static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(data))->ref;
        QStringList status;
        f.signals.connect_to_on_show_status_bar(&f.page, [&status](const QString &msg, int) { status << msg; });
        if (request_raises) {
            // The worker is up; from now on every call to the node raises on its way.
            f.scripted->set_throws(f.node->name);
            QVERIFY(f.explorer->get_tree_view_elements(data_element->key, data_element->uuid));
        } else {
            auto *job = new GetNavigateTreeViewElementsThread(&f.page, &f.state, nullptr, f.explorer->api_manager,
                                                              f.explorer->get_conn_conf().first, data_element->key,
                                                              data_element->uuid);
            job->node_instance_id = f.node->instance_id;
            job->generation = f.explorer->tree_generation();
            f.state.thread_manager->start_dynamic_thread(
                job, [&f](QThread *finished) {
                    f.explorer->_on_api_get_tree_view_elements(static_cast<GetNavigateTreeViewElementsThread *>(finished));
                },
                f.explorer.get());
        }
        // The job goes once its finish handler has run.
        QPointer<QObject> job;
        for (QObject *child : f.state.thread_manager->children())
            if (dynamic_cast<GetNavigateTreeViewElementsThread *>(child))
                job = child;
        QVERIFY(job);
        QTRY_VERIFY_WITH_TIMEOUT(!job, 20000);
        QCOMPARE(f.explorer->tree_model(), model);
        QCOMPARE(row_keys(model), (QStringList{"data/", "a.csv"}));
        // The folder keeps its placeholder and stays to be listed at its next opening.
        QCOMPARE(row_keys(model, data), QStringList{QString()});
        QVERIFY(data_element->needs_load());
        QVERIFY(f.boxes.isEmpty());
        QVERIFY2(status.filter(QStringLiteral("Could not read tree elements")).isEmpty(), qPrintable(status.join('|')));
        // Only the job with a worker client asked the node.
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size(), request_raises ? 2 : 1);
    }

    // A new folder made in a selected folder lists that folder again as a level of its own: its
    // uuid goes with the request, and the answer replaces its children while the rest of the
    // tree stays as it was.
    void a_new_folder_in_a_selected_folder_lists_that_folder_again()
    {
        Fixture f;
        QVERIFY(f.list_and_select({folder("data/"), file("a.csv")}, 0));
        VTLDirectoryTreeModel *model = f.explorer->tree_model();
        const VTLDirectoryTreeElementPtr data_element = f.explorer->selected_tree_element;
        QCOMPARE(data_element->key, QStringLiteral("data/"));
        f.scripted->set_response(vantrelcore::GetObjectStorageMetaRequest::KIND,
                                 listing({file("data/old.csv"), folder("data/x/")}));
        Prompt::queue_answer({.value = QStringLiteral("x")});
        f.explorer->on_new_folder();
        QCOMPARE(f.explorer->created, QStringList{"data/x"});
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).size(), 2);
        const QVariantMap sent = f.scripted->requests_of_kind(vantrelcore::GetObjectStorageMetaRequest::KIND).last().fields;
        QCOMPARE(sent.value("prefix").toString(), QStringLiteral("data/"));
        QCOMPARE(sent.value("element_uuid").toString(), data_element->uuid);
        const QModelIndex data = model->index(0, 0);
        QTRY_COMPARE(row_keys(model, data), (QStringList{"data/x/", "data/old.csv"}));
        QCOMPARE(f.explorer->tree_model(), model);
        QCOMPARE(row_keys(model), (QStringList{"data/", "a.csv"}));
        QVERIFY(data_element->children_loaded);
    }

    // An explorer that goes takes itself out of the application state's explorer slots, so no
    // reader is left pointing at it.
    void an_explorer_that_goes_leaves_the_state_slots_data()
    {
        QTest::addColumn<bool>("temporary");
        QTest::newRow("shared tab's slot") << false;
        QTest::newRow("temporary tab's slot") << true;
    }
    void an_explorer_that_goes_leaves_the_state_slots()
    {
        QFETCH(bool, temporary);
        Fixture f;
        auto other = std::make_unique<ProbeTreeExplorer>(ExplorerArgs{
            &f.page, f.layout, f.preview.get(), std::make_shared<vantrelcore::APIManager>(nullptr), &f.state, f.task});
        IExploreConnections *&slot = temporary ? f.state.active_conn_explorer_temp : f.state.active_conn_explorer;
        IExploreConnections *&other_slot = temporary ? f.state.active_conn_explorer : f.state.active_conn_explorer_temp;
        slot = other.get();
        other_slot = f.explorer.get();
        other.reset();
        QVERIFY(!slot);
        QCOMPARE(other_slot, f.explorer.get());
    }
};

QTEST_MAIN(TestExplorerContract)
#include "tst_explorer_contract.moc"
