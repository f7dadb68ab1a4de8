// The signal registry: every event reaches its own handlers with the emitter's defaults and
// objects, direct delivery on the GUI thread, queued delivery from worker threads, handlers
// that throw, and handlers whose owner is gone.
#include <QtTest>

#include "eventhub/signal_registry.h"
#include "support/log_capture.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/steps/step.h"

#include <atomic>
#include <stdexcept>

using namespace vantrel;

namespace {

// The registry only carries the engine's objects, never looks inside them: a distinct
// address that no one dereferences stands in for each of them.
template <class T>
std::shared_ptr<T> token()
{
    // The aliasing constructor makes the result share ownership of the int while pointing at the
    // same address typed as T. When the last copy goes, the int is deleted as an int, so T's
    // destructor does not run and T may stay an incomplete type. The int lives as long as the
    // token, so no other live token can have the same address.
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<T>(owner, reinterpret_cast<T *>(owner.get()));
}

struct Objects {
    CloudNodePtr node = token<vantrelcore::CloudNode>();
    CloudRegionDefPtr region = token<const vantrelcore::CloudRegionDef>();
    ConnConfPtr conn_conf = token<vantrelcore::ConnConf>();
    EngConfPtr eng_conf = token<vantrelcore::EngConf>();
    SamplingSettingsPtr sampling = token<vantrelcore::SamplingSettings>();
    FileTransferDefPtr transfer = token<vantrelcore::FileTransferDef>();
    ExploreTaskPtr task = token<ExploreTask>();
    ExploreResultPtr result = token<ExploreResult>();
    DataFramePtr df = token<const vantrelcore::DataFrame>();
    // Unlike its neighbours this is a real list, holding one default-constructed Step. The tests
    // still compare just its address, so a copy of the list made during delivery would be noticed.
    StepListPtr steps = std::make_shared<const StepList>(StepList{vantrelcore::Step()});
    int tab_storage = 0;
    // The pointer refers to the member declared just above it, which therefore has to come first.
    // It also ties the tab to this one Objects instance: a copy would still point into the
    // instance it was copied from.
    WSTab *tab = reinterpret_cast<WSTab *>(&tab_storage);
};

const Objects &objects()
{
    // Built on the first call and kept until the program ends. The data rows capture it by
    // reference and run long after the function that made them has returned, so a local Objects
    // would leave them with dangling references.
    static const Objects instance;
    return instance;
}

// An object is logged as the number of its address, which QVariant can compare and print without
// knowing the type. A null pointer becomes 0, still a valid value, so rows can expect id(nullptr).
// A literal nullptr picks this overload because the template below cannot deduce T from it.
QVariant id(const void *p) { return QVariant::fromValue<qulonglong>(reinterpret_cast<quintptr>(p)); }
template <class T>
QVariant id(const std::shared_ptr<T> &p)
{
    // The log keeps the bare address and no share in the object, so recording does not extend its
    // life. Comparing addresses later is meaningful because objects() keeps the originals alive.
    return id(static_cast<const void *>(p.get()));
}
// A null text is recorded as an invalid value, so that "none" and "empty" stay apart.
QVariant txt(const QString &s) { return s.isNull() ? QVariant() : QVariant(s); }

using Log = QList<QVariantList>;
using Emit = std::function<void(SignalRegistry &)>;

// Connects a recording handler to every event except `skip`.
void connect_all(SignalRegistry &r, QObject *ctx, Log *log, const QString &skip = QString())
{
    // The default skip is a null string, which equals none of the event names, so everything gets
    // connected. The names tested here must match the first element of the expected rows exactly,
    // because event_without_handler_does_nothing passes that element as skip.
    auto want = [&](const char *event) { return skip != QLatin1String(event); };
    // The handlers below copy the log pointer, not the log, so the Log must outlive any delivery
    // to them. Their records share one layout: the event's name first, then the arguments in the
    // handler's order, which is what the rows are compared with.
    if (want("close_current_tab"))
        r.connect_to_on_close_current_tab(ctx, [=] { log->append({"close_current_tab"}); });
    if (want("display_tab"))
        r.connect_to_on_display_tab(ctx, [=](int tab_id) { log->append({"display_tab", tab_id}); });
    if (want("remove_tab"))
        r.connect_to_on_remove_tab(ctx, [=](int tab_id) { log->append({"remove_tab", tab_id}); });
    if (want("mainframe_toggle_toolbar_action_visibility"))
        r.connect_to_on_mainframe_toggle_toolbar_action_visibility(
            ctx, [=](bool v) { log->append({"mainframe_toggle_toolbar_action_visibility", v}); });
    // The list of names is stored as a single nested value, so this record has two elements
    // however many actions are named.
    if (want("mainframe_toggle_actions"))
        r.connect_to_on_mainframe_toggle_actions(
            ctx, [=](const QStringList &names) { log->append({"mainframe_toggle_actions", names}); });
    if (want("file_transfer_request"))
        r.connect_to_on_file_transfer_request(
            ctx, [=](const FileTransferDefPtr &d) { log->append({"file_transfer_request", id(d)}); });
    if (want("start_explore_task"))
        r.connect_to_on_start_explore_task(
            ctx, [=](const ExploreTaskPtr &t) { log->append({"start_explore_task", id(t)}); });
    if (want("explore_task_finished"))
        r.connect_to_on_explore_task_finished(ctx, [=](const ExploreTaskPtr &t, const ExploreResultPtr &res) {
            log->append({"explore_task_finished", id(t), id(res)});
        });
    if (want("cloud_nodes_changed"))
        r.connect_to_on_cloud_nodes_changed(ctx, [=] { log->append({"cloud_nodes_changed"}); });
    if (want("create_chartpane"))
        r.connect_to_on_create_chartpane(ctx, [=](WSTab *tab) { log->append({"create_chartpane", id(tab)}); });
    if (want("create_scriptpane"))
        r.connect_to_on_create_scriptpane(
            ctx, [=](WSTab *tab, bool is_sql) { log->append({"create_scriptpane", id(tab), is_sql}); });
    // Two ints, two texts and two flags could be swapped without a compile error. The record keeps
    // them in handler order, so the rows can tell them apart by using different values in the
    // like-typed places.
    if (want("apply_code"))
        r.connect_to_on_apply_code(ctx, [=](int ws, int sp, const QString &code, bool sql, const QString &table,
                                            bool node) {
            log->append({"apply_code", ws, sp, txt(code), sql, txt(table), node});
        });
    if (want("create_reportpane"))
        r.connect_to_on_create_reportpane(ctx, [=](const CloudNodePtr &n, const QString &name, const QString &uuid) {
            log->append({"create_reportpane", id(n), txt(name), txt(uuid)});
        });
    if (want("display_in_memory_conn"))
        r.connect_to_on_display_in_memory_conn(
            ctx, [=](const DataFramePtr &df, const QString &name, const QString &activity) {
                log->append({"display_in_memory_conn", id(df), txt(name), txt(activity)});
            });
    if (want("create_new_node"))
        r.connect_to_on_create_new_node(ctx, [=] { log->append({"create_new_node"}); });
    if (want("selected_cloud_node_changed"))
        r.connect_to_on_selected_cloud_node_changed(ctx, [=] { log->append({"selected_cloud_node_changed"}); });
    if (want("open_web_page"))
        r.connect_to_on_open_web_page(ctx, [=](const QString &name, const QString &url) {
            log->append({"open_web_page", txt(name), txt(url)});
        });
    if (want("open_help"))
        r.connect_to_on_open_help(ctx, [=](bool dev) { log->append({"open_help", dev}); });
    if (want("open_tutorial"))
        r.connect_to_on_open_tutorial(ctx, [=](bool dev) { log->append({"open_tutorial", dev}); });
    if (want("open_ext_svc_web_page"))
        r.connect_to_on_open_ext_svc_web_page(ctx, [=](const QString &svc, const QString &url, const CloudNodePtr &n,
                                                       const QString &name, const QString &tip) {
            log->append({"open_ext_svc_web_page", txt(svc), txt(url), id(n), txt(name), txt(tip)});
        });
    if (want("quick_load"))
        r.connect_to_on_quick_load(ctx, [=] { log->append({"quick_load"}); });
    if (want("open_sheetview"))
        r.connect_to_on_open_sheetview(ctx, [=](const QString &path, const QString &name, bool del) {
            log->append({"open_sheetview", txt(path), txt(name), del});
        });
    // The connecting function is spelled connect_on_ here, without the "to" that the other events
    // have. The record has eight elements: the name, the tab id, five addresses and the flag.
    if (want("replace_sheetview"))
        r.connect_on_replace_sheetview(ctx, [=](int tab_id, const CloudNodePtr &n, const ConnConfPtr &c,
                                                const EngConfPtr &e, const SamplingSettingsPtr &s,
                                                const StepListPtr &steps, bool replicate) {
            log->append({"replace_sheetview", tab_id, id(n), id(c), id(e), id(s), id(steps), replicate});
        });
    if (want("replace_sheetview_finished"))
        r.connect_to_on_replace_sheetview_finished(ctx, [=](int old_id, int new_id, bool ok, bool replicate) {
            log->append({"replace_sheetview_finished", old_id, new_id, ok, replicate});
        });
    if (want("open_sheetview_from_node"))
        r.connect_to_on_open_sheetview_from_node(
            ctx, [=](const CloudNodePtr &n, const QString &path, const QString &name, bool del) {
                log->append({"open_sheetview_from_node", id(n), txt(path), txt(name), del});
            });
    if (want("cloud_configuration_ready"))
        r.connect_to_on_cloud_configuration_ready(ctx, [=] { log->append({"cloud_configuration_ready"}); });
    if (want("explore_select_key"))
        r.connect_to_on_explore_select_key(ctx,
                                           [=](const QString &key) { log->append({"explore_select_key", txt(key)}); });
    if (want("cloud_set_current_region"))
        r.connect_to_on_cloud_set_current_region(
            ctx, [=](const CloudRegionDefPtr &reg) { log->append({"cloud_set_current_region", id(reg)}); });
    if (want("show_status_bar"))
        r.connect_to_on_show_status_bar(
            ctx, [=](const QString &msg, int timeout) { log->append({"show_status_bar", txt(msg), timeout}); });
    if (want("settings"))
        r.connect_to_on_settings(ctx, [=](const QString &conf) { log->append({"settings", txt(conf)}); });
    if (want("rename_tab"))
        r.connect_to_on_rename_tab(
            ctx, [=](int tab_id, const QString &name) { log->append({"rename_tab", tab_id, txt(name)}); });
}

// A handler's owner with member-function handlers.
class Receiver : public QObject {
public:
    // Must be set before an event is delivered, since both handlers append through it unchecked.
    // The list belongs to the test and has to outlive the deliveries.
    QStringList *calls = nullptr;
    void on_display_tab(int tab_id) { calls->append(QStringLiteral("member:%1").arg(tab_id)); }
    // Message and number are joined with nothing between them: "Saved" with a timeout of -1 gives
    // "Saved-1".
    void on_show_status_bar(const QString &msg, int timeout) { calls->append(msg + QString::number(timeout)); }
};

// The two lists grow together, one entry each per reported failure, so the same index in both
// describes the same failure.
struct HookRecord {
    QStringList events;
    QStringList errors;
};

}  // namespace

// Each test builds its own registry, owners and log on the stack, so connections do not leak from
// one test to the next. The exception hook is the exception: it is static in SignalRegistry, so
// init and cleanup install and remove it around each test function and data row.
class TestSignalRegistry : public QObject {
    Q_OBJECT

private:
    HookRecord _hook;

    void _record_hook()
    {
        // The hook captures this and writes into _hook, so it must not stay installed longer than
        // the test object lives. The exception is turned into text at once, which lets the tests
        // compare plain strings instead of rethrowing.
        SignalRegistry::set_exception_hook([this](std::exception_ptr error, const QString &event) {
            _hook.events << event;
            _hook.errors << vantrelcore::Err::describe(error);
        });
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so the failure
    // counts start from zero every time.
    void init()
    {
        _hook = {};
        _record_hook();
    }

    // An empty hook puts the registry back to its default, which logs failures. This also keeps
    // the static hook from holding a pointer to the test object after its last test.
    void cleanup() { SignalRegistry::set_exception_hook({}); }

    // A row pairs a closure that emits one event with the one record that connect_all's handler
    // should write for it. For example r.on_display_tab(4) makes the display_tab handler append
    // {"display_tab", 4}, which is the row's expected value. The first element has a second use as
    // the event to leave unconnected in event_without_handler_does_nothing.
    void events_reach_their_handlers_data()
    {
        QTest::addColumn<Emit>("emit_event");
        QTest::addColumn<QVariantList>("expected");
        const Objects &o = objects();
        const QString msg = QStringLiteral("Listing the bucket...");

        QTest::newRow("close_current_tab") << Emit([](SignalRegistry &r) { r.on_close_current_tab(); })
                                           << QVariantList{"close_current_tab"};
        QTest::newRow("display_tab") << Emit([](SignalRegistry &r) { r.on_display_tab(4); })
                                     << QVariantList{"display_tab", 4};
        QTest::newRow("remove_tab") << Emit([](SignalRegistry &r) { r.on_remove_tab(5); })
                                    << QVariantList{"remove_tab", 5};
        QTest::newRow("mainframe_toggle_toolbar_action_visibility")
            << Emit([](SignalRegistry &r) { r.on_mainframe_toggle_toolbar_action_visibility(true); })
            << QVariantList{"mainframe_toggle_toolbar_action_visibility", true};
        // With the flag tested in both states, a handler that got a constant instead of the
        // emitted value would fail one of the two rows.
        QTest::newRow("mainframe_toggle_toolbar_action_visibility off")
            << Emit([](SignalRegistry &r) { r.on_mainframe_toggle_toolbar_action_visibility(false); })
            << QVariantList{"mainframe_toggle_toolbar_action_visibility", false};
        QTest::newRow("mainframe_toggle_actions")
            << Emit([](SignalRegistry &r) { r.on_mainframe_toggle_actions({"copy", "paste"}); })
            << QVariantList{"mainframe_toggle_actions", QStringList{"copy", "paste"}};
        QTest::newRow("file_transfer_request")
            << Emit([&o](SignalRegistry &r) { r.on_file_transfer_request(o.transfer); })
            << QVariantList{"file_transfer_request", id(o.transfer)};
        // Called without an argument, the emitter passes a null task. The handler still runs once
        // and records address 0; a missing task does not suppress the event.
        QTest::newRow("start_explore_task without a task")
            << Emit([](SignalRegistry &r) { r.on_start_explore_task(); })
            << QVariantList{"start_explore_task", id(nullptr)};
        QTest::newRow("start_explore_task") << Emit([&o](SignalRegistry &r) { r.on_start_explore_task(o.task); })
                                            << QVariantList{"start_explore_task", id(o.task)};
        QTest::newRow("explore_task_finished")
            << Emit([&o](SignalRegistry &r) { r.on_explore_task_finished(o.task, o.result); })
            << QVariantList{"explore_task_finished", id(o.task), id(o.result)};
        QTest::newRow("cloud_nodes_changed") << Emit([](SignalRegistry &r) { r.on_cloud_nodes_changed(); })
                                             << QVariantList{"cloud_nodes_changed"};
        QTest::newRow("create_chartpane") << Emit([&o](SignalRegistry &r) { r.on_create_chartpane(o.tab); })
                                          << QVariantList{"create_chartpane", id(o.tab)};
        QTest::newRow("create_scriptpane without is_sql")
            << Emit([&o](SignalRegistry &r) { r.on_create_scriptpane(o.tab); })
            << QVariantList{"create_scriptpane", id(o.tab), false};
        QTest::newRow("create_scriptpane for SQL")
            << Emit([&o](SignalRegistry &r) { r.on_create_scriptpane(o.tab, true); })
            << QVariantList{"create_scriptpane", id(o.tab), true};
        // The ids 3 and 8 differ, and so do the flags true and false, so exchanging either pair
        // changes the record. The next row turns both flags round.
        QTest::newRow("apply_code")
            << Emit([](SignalRegistry &r) { r.on_apply_code(3, 8, "df = df.head()", true, "t1", false); })
            << QVariantList{"apply_code", 3, 8, "df = df.head()", true, "t1", false};
        QTest::newRow("apply_code as code on the node")
            << Emit([](SignalRegistry &r) { r.on_apply_code(6, 2, "df['x'] = 1", false, "", true); })
            << QVariantList{"apply_code", 6, 2, "df['x'] = 1", false, "", true};
        QTest::newRow("create_reportpane")
            << Emit([&o](SignalRegistry &r) { r.on_create_reportpane(o.node, "Profile", "9f1c"); })
            << QVariantList{"create_reportpane", id(o.node), "Profile", "9f1c"};
        // The left-out activity log must arrive as an empty text, not a null one. The literal ""
        // makes an empty string value, whereas txt would have recorded a null string as an invalid
        // value.
        QTest::newRow("display_in_memory_conn without activity log")
            << Emit([&o](SignalRegistry &r) { r.on_display_in_memory_conn(o.df, "Stats of sales"); })
            << QVariantList{"display_in_memory_conn", id(o.df), "Stats of sales", ""};
        QTest::newRow("display_in_memory_conn with activity log")
            << Emit([&o](SignalRegistry &r) { r.on_display_in_memory_conn(o.df, "Pivot", "rows: a"); })
            << QVariantList{"display_in_memory_conn", id(o.df), "Pivot", "rows: a"};
        QTest::newRow("create_new_node") << Emit([](SignalRegistry &r) { r.on_create_new_node(); })
                                         << QVariantList{"create_new_node"};
        QTest::newRow("selected_cloud_node_changed")
            << Emit([](SignalRegistry &r) { r.on_selected_cloud_node_changed(); })
            << QVariantList{"selected_cloud_node_changed"};
        QTest::newRow("open_web_page")
            << Emit([](SignalRegistry &r) { r.on_open_web_page("Docs", "https://example.org/docs"); })
            << QVariantList{"open_web_page", "Docs", "https://example.org/docs"};
        QTest::newRow("open_help without flag") << Emit([](SignalRegistry &r) { r.on_open_help(); })
                                                << QVariantList{"open_help", false};
        QTest::newRow("open_help on the development server")
            << Emit([](SignalRegistry &r) { r.on_open_help(true); }) << QVariantList{"open_help", true};
        QTest::newRow("open_tutorial without flag") << Emit([](SignalRegistry &r) { r.on_open_tutorial(); })
                                                    << QVariantList{"open_tutorial", false};
        QTest::newRow("open_tutorial on the development server")
            << Emit([](SignalRegistry &r) { r.on_open_tutorial(true); }) << QVariantList{"open_tutorial", true};
        // The {port} placeholder is expected back unchanged: the registry hands the address
        // pattern on as it is and leaves filling it in to the handler's side.
        QTest::newRow("open_ext_svc_web_page without tool tip")
            << Emit([&o](SignalRegistry &r) {
                   r.on_open_ext_svc_web_page("mlflow", "http://127.0.0.1:{port}/", o.node, "MLflow");
               })
            << QVariantList{"open_ext_svc_web_page", "mlflow", "http://127.0.0.1:{port}/", id(o.node), "MLflow", ""};
        QTest::newRow("open_ext_svc_web_page with tool tip")
            << Emit([&o](SignalRegistry &r) {
                   r.on_open_ext_svc_web_page("airflow", "http://127.0.0.1:{port}/", o.node, "Airflow", "On node 1");
               })
            << QVariantList{"open_ext_svc_web_page", "airflow", "http://127.0.0.1:{port}/", id(o.node), "Airflow",
                            "On node 1"};
        QTest::newRow("quick_load") << Emit([](SignalRegistry &r) { r.on_quick_load(); })
                                    << QVariantList{"quick_load"};
        QTest::newRow("open_sheetview with a path alone")
            << Emit([](SignalRegistry &r) { r.on_open_sheetview("/data/sales.csv"); })
            << QVariantList{"open_sheetview", "/data/sales.csv", "", false};
        QTest::newRow("open_sheetview with every argument")
            << Emit([](SignalRegistry &r) { r.on_open_sheetview("/tmp/m.vtl", "Model", true); })
            << QVariantList{"open_sheetview", "/tmp/m.vtl", "Model", true};
        // The four left-out arguments arrive as three null pointers, recorded as 0, and a false
        // flag. The handler therefore has to cope with missing engine settings, sampling settings
        // and steps.
        QTest::newRow("replace_sheetview with tab, node and connection alone")
            << Emit([&o](SignalRegistry &r) { r.on_replace_sheetview(3, o.node, o.conn_conf); })
            << QVariantList{"replace_sheetview", 3, id(o.node), id(o.conn_conf), id(nullptr), id(nullptr),
                            id(nullptr), false};
        QTest::newRow("replace_sheetview with every argument")
            << Emit([&o](SignalRegistry &r) {
                   r.on_replace_sheetview(3, o.node, o.conn_conf, o.eng_conf, o.sampling, o.steps, true);
               })
            << QVariantList{"replace_sheetview", 3, id(o.node), id(o.conn_conf), id(o.eng_conf), id(o.sampling),
                            id(o.steps), true};
        QTest::newRow("replace_sheetview_finished")
            << Emit([](SignalRegistry &r) { r.on_replace_sheetview_finished(3, 9, true, false); })
            << QVariantList{"replace_sheetview_finished", 3, 9, true, false};
        // The failed case still carries a new tab id, 12, next to the old one, 4. Both flags are
        // the reverse of the row above, so swapping ok and replicate would fail in either row.
        QTest::newRow("replace_sheetview_finished failed replica")
            << Emit([](SignalRegistry &r) { r.on_replace_sheetview_finished(4, 12, false, true); })
            << QVariantList{"replace_sheetview_finished", 4, 12, false, true};
        QTest::newRow("open_sheetview_from_node with a path alone")
            << Emit([&o](SignalRegistry &r) { r.on_open_sheetview_from_node(o.node, "/home/ubuntu/a.csv"); })
            << QVariantList{"open_sheetview_from_node", id(o.node), "/home/ubuntu/a.csv", "", false};
        QTest::newRow("open_sheetview_from_node with every argument")
            << Emit([&o](SignalRegistry &r) {
                   r.on_open_sheetview_from_node(o.node, "/home/ubuntu/b.vtl", "Orders", true);
               })
            << QVariantList{"open_sheetview_from_node", id(o.node), "/home/ubuntu/b.vtl", "Orders", true};
        QTest::newRow("cloud_configuration_ready")
            << Emit([](SignalRegistry &r) { r.on_cloud_configuration_ready(); })
            << QVariantList{"cloud_configuration_ready"};
        QTest::newRow("explore_select_key") << Emit([](SignalRegistry &r) { r.on_explore_select_key("data/a.csv"); })
                                            << QVariantList{"explore_select_key", "data/a.csv"};
        // A null key goes in and an empty one must come out. If the null reached the handler, txt
        // would record an invalid value and the row would not match.
        QTest::newRow("explore_select_key with none")
            << Emit([](SignalRegistry &r) { r.on_explore_select_key(QString()); })
            << QVariantList{"explore_select_key", ""};
        QTest::newRow("cloud_set_current_region")
            << Emit([&o](SignalRegistry &r) { r.on_cloud_set_current_region(o.region); })
            << QVariantList{"cloud_set_current_region", id(o.region)};
        // Without a timeout the handler receives -1, so -1 is the value a status bar handler has
        // to understand as "none given".
        QTest::newRow("show_status_bar with a message alone")
            << Emit([msg](SignalRegistry &r) { r.on_show_status_bar(msg); })
            << QVariantList{"show_status_bar", msg, -1};
        QTest::newRow("show_status_bar with a timeout")
            << Emit([msg](SignalRegistry &r) { r.on_show_status_bar(msg, 3000); })
            << QVariantList{"show_status_bar", msg, 3000};
        // This row and the next two pass nothing, a null string and an empty string, and expect
        // the same empty text. A handler of settings thus needs no separate case for a null
        // string.
        QTest::newRow("settings without text") << Emit([](SignalRegistry &r) { r.on_settings(); })
                                               << QVariantList{"settings", ""};
        QTest::newRow("settings with none") << Emit([](SignalRegistry &r) { r.on_settings(QString()); })
                                            << QVariantList{"settings", ""};
        QTest::newRow("settings with the empty text") << Emit([](SignalRegistry &r) { r.on_settings(""); })
                                                      << QVariantList{"settings", ""};
        QTest::newRow("settings with a text")
            << Emit([](SignalRegistry &r) { r.on_settings("[add_cloud_config]\nregion=eu-west-1"); })
            << QVariantList{"settings", "[add_cloud_config]\nregion=eu-west-1"};
        QTest::newRow("rename_tab") << Emit([](SignalRegistry &r) { r.on_rename_tab(2, "sales"); })
                                    << QVariantList{"rename_tab", 2, "sales"};
    }

    // Each emitter reaches exactly its own event's handlers, with the defaults filled in and
    // the very objects it was given.
    void events_reach_their_handlers()
    {
        QFETCH(Emit, emit_event);
        QFETCH(QVariantList, expected);
        // Registry, owner and log are fresh for the row. The emission comes from the thread that
        // owns them, so delivery is direct and the log can be checked without running an event
        // loop.
        SignalRegistry registry;
        QObject owner;
        Log log;
        connect_all(registry, &owner, &log);
        emit_event(registry);
        // The whole log is compared with a list of exactly one record. A second call, or a call to
        // the handler of a different event, would add an entry and fail even when the right record
        // is there too.
        QCOMPARE(log, Log{expected});
        // A handler's exception goes to the hook and does not come out of the emitter, so this is
        // where an unexpected one would be seen.
        QVERIFY(_hook.events.isEmpty());
    }

    // Sharing the table means a row added for a new event is tested both with and without its
    // handler.
    void event_without_handler_does_nothing_data() { events_reach_their_handlers_data(); }
    void event_without_handler_does_nothing()
    {
        QFETCH(Emit, emit_event);
        QFETCH(QVariantList, expected);
        SignalRegistry registry;
        QObject owner;
        Log log;
        // The row's first element names the event to leave out, so handlers for the other events
        // stay connected. If the emission strayed to one of them, the log would not be empty.
        connect_all(registry, &owner, &log, expected.first().toString());
        emit_event(registry);
        QCOMPARE(log, Log{});
        QVERIFY(_hook.events.isEmpty());
    }

    // Direct delivery: every handler, once per connection, in connection order, before the
    // emitter returns; std::function and member-function handlers alike.
    void handlers_run_in_connection_order_before_emitter_returns()
    {
        SignalRegistry registry;
        QStringList calls;
        Receiver receiver;
        receiver.calls = &calls;
        // The same callable is connected twice, with a member function in between. The expected
        // "first:7", "member:7", "first:7" shows that the repeated connection is neither merged
        // with the first nor moved next to it.
        auto first = [&calls](int tab_id) { calls << QStringLiteral("first:%1").arg(tab_id); };
        registry.connect_to_on_display_tab(&receiver, first);
        registry.connect_to_on_display_tab(&receiver, &Receiver::on_display_tab);
        registry.connect_to_on_display_tab(&receiver, first);
        registry.connect_to_on_show_status_bar(&receiver, &Receiver::on_show_status_bar);

        registry.on_display_tab(7);
        QCOMPARE(calls, (QStringList{"first:7", "member:7", "first:7"}));
        // The timeout is left to its default, so the member function appends "Saved" and "-1" as
        // one string. The check follows immediately, with no event loop in between, because
        // delivery is direct.
        registry.on_show_status_bar(QStringLiteral("Saved"));
        QCOMPARE(calls.last(), QStringLiteral("Saved-1"));
    }

    // Queued delivery: emitted on a worker thread, the call waits for the GUI thread's event
    // loop and then brings the very objects to the handler there.
    void worker_thread_emit_is_queued_to_gui_thread()
    {
        const Objects &o = objects();
        SignalRegistry registry;
        QObject owner;
        // Atomic because the worker reads it right after emitting while the handler that
        // increments it belongs to the GUI thread. The log and handler_thread are written by
        // handlers on the GUI thread and need no such protection.
        std::atomic<int> calls{0};
        QThread *handler_thread = nullptr;
        Log log;
        // This counting handler is connected before the recording one from connect_all, so the
        // event has two handlers here. The first tells when and on which thread the call ran, the
        // second what it carried.
        registry.connect_on_replace_sheetview(&owner, [&](int, const CloudNodePtr &, const ConnConfPtr &,
                                                          const EngConfPtr &, const SamplingSettingsPtr &,
                                                          const StepListPtr &, bool) {
            handler_thread = QThread::currentThread();
            ++calls;
        });
        connect_all(registry, &owner, &log);

        // Starts at -1 so that the later comparison with 0 also proves that the worker got past
        // the emitter and took the reading.
        int calls_when_emitter_returned = -1;
        QThread *emitting_thread = nullptr;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            emitting_thread = QThread::currentThread();
            registry.on_replace_sheetview(11, o.node, o.conn_conf, o.eng_conf, o.sampling, o.steps, true);
            calls_when_emitter_returned = calls.load();
        }));
        worker->start();
        // The GUI thread processes no events while it waits, so no handler can run before the
        // emitter returns on the worker.
        QVERIFY(worker->wait());
        // The plain variables written by the worker can be read here because wait() has returned,
        // so the thread has finished. Zero means the emitter came back without running the handler
        // itself.
        QCOMPARE(calls_when_emitter_returned, 0);
        QVERIFY(emitting_thread != QThread::currentThread());

        // QTRY_COMPARE runs the event loop while it waits, and that is what lets the queued calls
        // through. A plain QCOMPARE would still see 0.
        QTRY_COMPARE(calls.load(), 1);
        QCOMPARE(handler_thread, QThread::currentThread());
        // The recording handler gets a queued call of its own, which need not have run when the
        // counter reaches 1, so it is waited for separately.
        QTRY_COMPARE(log.size(), 1);
        QCOMPARE(log.first(), (QVariantList{"replace_sheetview", 11, id(o.node), id(o.conn_conf), id(o.eng_conf),
                                            id(o.sampling), id(o.steps), true}));
    }

    // Queued delivery keeps the order of the connections too, and each connection gets its
    // own call: a handler connected twice runs twice.
    void queued_handlers_run_in_connection_order()
    {
        SignalRegistry registry;
        // The two owners alternate on purpose. Delivery grouped by owner would give a, c, b, b,
        // while connection order gives a, b, c, b, so the final comparison tells the two apart.
        QObject first_owner;
        QObject second_owner;
        QStringList calls;
        registry.connect_to_on_rename_tab(&second_owner, [&calls](int id, const QString &name) {
            calls << QStringLiteral("a:%1:%2").arg(id).arg(name);
        });
        registry.connect_to_on_rename_tab(&first_owner, [&calls](int, const QString &) { calls << QStringLiteral("b"); });
        registry.connect_to_on_rename_tab(&second_owner, [&calls](int, const QString &) { calls << QStringLiteral("c"); });
        registry.connect_to_on_rename_tab(&first_owner, [&calls](int, const QString &) { calls << QStringLiteral("b"); });
        std::unique_ptr<QThread> worker(
            QThread::create([&registry] { registry.on_rename_tab(4, QStringLiteral("orders")); }));
        worker->start();
        QVERIFY(worker->wait());
        // No events have been processed on this thread since the emission, so the four calls are
        // still waiting. The next line then runs the loop until they have arrived.
        QVERIFY(calls.isEmpty());
        QTRY_COMPARE(calls.size(), 4);
        QCOMPARE(calls, (QStringList{"a:4:orders", "b", "c", "b"}));
    }

    void throwing_handler_does_not_stop_the_next_data()
    {
        // The same expectations hold for both kinds of delivery, so the thread that emits is the
        // one thing that varies between the rows.
        QTest::addColumn<bool>("from_worker");
        QTest::newRow("GUI thread") << false;
        QTest::newRow("worker thread") << true;
    }
    void throwing_handler_does_not_stop_the_next()
    {
        QFETCH(bool, from_worker);
        SignalRegistry registry;
        QObject owner;
        QStringList calls;
        // Three handlers share the event: one throws a standard exception, one records, one throws
        // an int. The middle one shows that the first failure does not end the delivery, and the
        // int shows that exceptions not derived from std::exception are caught as well.
        registry.connect_to_on_show_status_bar(&owner, [](const QString &, int) {
            throw std::runtime_error("status bar is gone");
        });
        registry.connect_to_on_show_status_bar(&owner, [&calls](const QString &msg, int) { calls << msg; });
        registry.connect_to_on_show_status_bar(&owner, [](const QString &, int) { throw 42; });

        if (from_worker) {
            // The thread object is destroyed at the end of this block, before the queued calls are
            // delivered. They wait in the GUI thread's queue and do not depend on the worker any
            // longer.
            std::unique_ptr<QThread> worker(
                QThread::create([&registry] { registry.on_show_status_bar(QStringLiteral("Loaded")); }));
            worker->start();
            QVERIFY(worker->wait());
        } else {
            registry.on_show_status_bar(QStringLiteral("Loaded"));
        }
        // With direct delivery both failures are already recorded and this passes at once; with
        // queued delivery it runs the event loop. The second failure comes from the last handler,
        // so the recording one in the middle has run by then and needs no wait.
        QTRY_COMPARE(_hook.events.size(), 2);
        QCOMPARE(calls, QStringList{"Loaded"});
        QCOMPARE(_hook.events, (QStringList{"show_status_bar", "show_status_bar"}));
        QCOMPARE(_hook.errors.first(), QStringLiteral("runtime_error: status bar is gone"));
        // A thrown int has neither a type name nor a message to report, so just the start of the
        // text is checked.
        QVERIFY(_hook.errors.last().startsWith(QStringLiteral("Unknown error")));
    }

    // Until start-up points the hook at the uncaught-exception handler, failures are logged.
    void default_hook_logs_the_failure()
    {
        // init has just installed the recording hook. It has to be emptied before the emission, or
        // the failure would go to _hook and nothing would be logged.
        SignalRegistry::set_exception_hook({});
        QStringList errors;
        testsupport::LogCapture log(errors, vantrelcore::LogLevel::ERROR_LEVEL);
        SignalRegistry registry;
        QObject owner;
        bool next_ran = false;
        registry.connect_to_on_rename_tab(&owner, [](int, const QString &) {
            throw vantrelcore::VTLError("name taken");
        });
        registry.connect_to_on_rename_tab(&owner, [&next_ran](int, const QString &) { next_ran = true; });
        registry.on_rename_tab(3, QStringLiteral("sales"));
        log.stop();

        QVERIFY(next_ran);
        // One failing handler must give one entry at error level; the handler that succeeds after
        // it adds none. The entry has to name both the event and the error, so that a log reader
        // can tell which delivery failed.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("rename_tab")), qPrintable(errors.first()));
        QVERIFY2(errors.first().contains(QStringLiteral("VTLError: name taken")), qPrintable(errors.first()));
    }

    void handler_of_deleted_context_is_not_called_data()
    {
        QTest::addColumn<bool>("from_worker");
        QTest::newRow("GUI thread") << false;
        QTest::newRow("worker thread, deleted while queued") << true;
    }
    void handler_of_deleted_context_is_not_called()
    {
        QFETCH(bool, from_worker);
        SignalRegistry registry;
        // Created on the heap so that the test can choose the moment of deletion. The handler
        // captures a counter of the test and not this object, so an unwanted late call would be
        // counted instead of touching freed memory.
        auto *gone = new QObject;
        QObject alive;
        int gone_calls = 0;
        int alive_calls = 0;
        registry.connect_to_on_cloud_nodes_changed(gone, [&gone_calls] { ++gone_calls; });
        registry.connect_to_on_cloud_nodes_changed(&alive, [&alive_calls] { ++alive_calls; });

        if (from_worker) {
            std::unique_ptr<QThread> worker(QThread::create([&registry] { registry.on_cloud_nodes_changed(); }));
            worker->start();
            QVERIFY(worker->wait());
            // Deleted after the worker has emitted but before the event loop runs again, so the
            // owner disappears with its call still pending. The other branch deletes it before the
            // event is emitted at all.
            delete gone;
        } else {
            delete gone;
            registry.on_cloud_nodes_changed();
        }
        // Queued calls run in connection order: once the later one ran, the earlier is settled.
        QTRY_COMPARE(alive_calls, 1);
        // Safe to check without waiting because of the order of the two connections. Were the
        // living owner connected first, its call could arrive while the other was still pending,
        // and 0 would prove nothing.
        QCOMPARE(gone_calls, 0);
        QVERIFY(_hook.events.isEmpty());
    }

    // The class declares one signal per event, "_on_" and the event's name, in the order of
    // the event table, and no other.
    void signals_follow_the_event_table()
    {
        // The order matters as well as the names, because the lists are compared element by
        // element. Adding, renaming or moving an event in the registry means changing this list in
        // the same way.
        const QStringList events = {
            "close_current_tab", "display_tab", "remove_tab", "mainframe_toggle_toolbar_action_visibility",
            "mainframe_toggle_actions", "file_transfer_request", "start_explore_task", "explore_task_finished",
            "cloud_nodes_changed", "create_chartpane", "create_scriptpane", "apply_code", "create_reportpane",
            "display_in_memory_conn", "create_new_node", "selected_cloud_node_changed", "open_web_page",
            "open_help", "open_tutorial", "open_ext_svc_web_page", "quick_load", "open_sheetview",
            "replace_sheetview", "replace_sheetview_finished", "open_sheetview_from_node",
            "cloud_configuration_ready", "explore_select_key", "cloud_set_current_region", "show_status_bar",
            "settings", "rename_tab"};
        QStringList declared;
        const QMetaObject &meta = SignalRegistry::staticMetaObject;
        // Starting at methodOffset leaves out what is inherited from QObject, such as its
        // destroyed signal.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            // Slots and invokable methods are passed over. moc lists a signal again for each
            // default argument it can be called without, so a default on a signal would put its
            // name here twice and fail the comparison; defaults belong on the on_ emitters.
            if (method.methodType() == QMetaMethod::Signal)
                declared << QString::fromLatin1(method.name());
        }
        QStringList expected;
        for (const QString &event : events)
            expected << QStringLiteral("_on_") + event;
        QCOMPARE(declared, expected);
    }

    // The registry is an ordinary child of the object it is given: it goes when its owner (the
    // application state) goes, and so do the connections it holds.
    void registry_belongs_to_its_parent()
    {
        // Both objects are on the heap, and the test deletes just the owner. The registry must not
        // be deleted here as well, since its parent does that.
        auto *owner = new QObject;
        auto *registry = new SignalRegistry(owner);
        QCOMPARE(registry->parent(), owner);
        // The spy must be attached before the owner is deleted. It is a separate object on the
        // stack, so its count can still be read when the registry pointer no longer refers to
        // anything.
        QSignalSpy gone(registry, &QObject::destroyed);
        delete owner;
        QCOMPARE(gone.count(), 1);
    }

    // A connection without an owner could outlive it and would run on the emitting thread.
    void connection_without_context_is_refused()
    {
        SignalRegistry registry;
        int calls = 0;
        // The connecting call returns normally and does not throw, but makes no connection. The
        // emission that follows is on the same thread, so a handler connected after all would have
        // raised the count before the check.
        registry.connect_to_on_quick_load(nullptr, [&calls] { ++calls; });
        registry.on_quick_load();
        QCOMPARE(calls, 0);
    }
};

// Supplies a main with a QCoreApplication, which is enough for the event loop that queued delivery
// needs and requires no display. What the tests call the GUI thread is the thread running this
// main. The moc include after it is needed because a class with Q_OBJECT is defined in this source
// file.
QTEST_GUILESS_MAIN(TestSignalRegistry)
#include "tst_signal_registry.moc"
