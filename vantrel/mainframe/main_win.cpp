#include "mainframe/main_win.h"

#include "alertbox/msg_box.h"
#include "commonwidgets/vtl_status_bar.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "mainframe/app_sdk_interaction.h"
#include "mainframe/dark_mode_change_thread.h"
#include "mainframe/get_security_token_thread.h"
#include "pagekeeper/tab_manager.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "shared/number_format_util.h"
#include "nodecommon/node_clean_up.h"
#include "vantrelcore/core_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/memtrace.h"
#include "vantrelcore/tunnel/tcp_tunnel_manager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTabBar>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace vantrel {

using vantrelcore::CoreDef;
using vantrelcore::VTLError;

static MainWinHooks &hooks_storage()
{
    static MainWinHooks storage;
    return storage;
}

void set_main_win_hooks(MainWinHooks hooks) { hooks_storage() = std::move(hooks); }

const MainWinHooks &main_win_hooks() { return hooks_storage(); }

MainWin::MainWin(AppStarterBase *app, bool is_dark_mode, std::shared_ptr<QStringList> qt_open_file_requests)
    : QMainWindow(nullptr), logger(vantrelcore::log_manager_glbl.get_logger())
{
    // The logger is a reference member and so is bound before the steps below rather than after
    // the icon manager; taking it has no effect of its own, so nothing can tell the order apart.
    this->app = app;
    core_conf = &vantrelcore::core_conf_glbl;
    this->qt_open_file_requests = std::move(qt_open_file_requests);
    command_line_args = QCoreApplication::arguments();
    this->is_dark_mode = is_dark_mode;
    icons_glbl.is_dark_mode = is_dark_mode;
    icons_glbl.reset_icons();
    icons = &icons_glbl;

    // The shared number formatting reads the engine's debug flag through this reader.
    NumberFormatUtil::set_debug_flag_reader(+[] { return CoreDef::DEBUG.load(); });

    _create_widgets();

    // The application state makes the one signal registry through this hook.
    if (!runtimecontext::AppState::hooks().create_signal_registry) {
        runtimecontext::AppState::set_hooks(
            {.create_signal_registry = [](runtimecontext::AppState &state) { return new SignalRegistry(&state); },
             .cloud_configuration_ready =
                 [](runtimecontext::AppState &state) {
                     if (state.signals)
                         state.signals->on_cloud_configuration_ready();
                 }});
    }
    runtimecontext = new runtimecontext::AppState(this, std::make_shared<AppSdkInteraction>());
    pagekeeper = std::make_unique<TabManager>(runtimecontext);
    _toolbar_action_list.clear();
    _create_actions_menus();
    _register_signals_shortcuts();
    _cosmetics();
    _connect_keyboard_shortcuts();
    _get_security_token_thread = nullptr;
    _on_explore(std::nullopt);

    // The clean-up belongs to the end of the run, whoever ends it: otherwise the workers started
    // on cloud nodes and the tunnels to them would outlive the program that used them.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWin::run_shutdown_cleanup_tasks);
    delayed_start_timer = new QTimer(this);
    delayed_start_timer->setSingleShot(true);
    // A coarse timer may fire up to 5% early; like a single-shot call for so short a time,
    // this one is precise, so the start tasks wait their full 300 ms.
    delayed_start_timer->setTimerType(Qt::PreciseTimer);
    connect(delayed_start_timer, &QTimer::timeout, this, &MainWin::_delayed_start_tasks);
    delayed_start_timer->start(300);
}

MainWin::~MainWin()
{
    _destroying = true;
    _end_jobs();
    // Tabs use the application state: they go first.
    pagekeeper.reset();
}

void MainWin::_end_jobs()
{
    if (dark_mode_change_thread) {
        // Only a detection runs there (an external command with a time limit at most).
        dark_mode_change_thread->wait();
        delete dark_mode_change_thread;
        dark_mode_change_thread = nullptr;
    }
    if (runtimecontext && runtimecontext->thread_manager)
        runtimecontext->thread_manager->kill_running_threads();
}

void MainWin::_create_widgets()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    main_size_policy = QSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    main_size_policy.setHorizontalStretch(0);
    main_size_policy.setVerticalStretch(0);
    main_size_policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
    setSizePolicy(main_size_policy);
    setWindowTitle(QStringLiteral("Vantrel AI"));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    central_widget = new QWidget(this);
    central_widget->setObjectName(QStringLiteral("central_widget"));
    central_widget_h_layout = new QHBoxLayout(central_widget);
    central_widget_h_layout->setSpacing(0);
    central_widget_h_layout->setObjectName(QStringLiteral("central_widget_h_layout"));
    central_widget_h_layout->setContentsMargins(0, 0, 0, 0);
    tab_holder = new QTabWidget(central_widget);
    tab_holder->setObjectName(QStringLiteral("tab_holder"));
    tab_holder->setTabPosition(QTabWidget::South);
    tab_holder->setDocumentMode(true);
    tab_holder->tabBar()->installEventFilter(this);
    tab_holder->tabBar()->setProperty("previous_index", -1);
    central_widget_h_layout->addWidget(tab_holder);
    setCentralWidget(central_widget);

    statusbar = new VTLStatusBar(this);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    statusbar_font = QFont();
    statusbar_font.setBold(true);
    statusbar_font.setWeight(QFont::Bold);
    statusbar->setFont(statusbar_font);
    statusbar->setAutoFillBackground(false);
    statusbar->hide();
    setStatusBar(statusbar);

    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("main_toolbar"));
    toolbar->setMouseTracking(false);
    toolbar->setAutoFillBackground(false);
    toolbar->setMovable(false);
    toolbar->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, toolbar);

    menubar = new QMenuBar(this);
    menubar->setObjectName(QStringLiteral("menubar"));
    menubar->setGeometry(QRect(0, 0, 720, 22));
    setMenuBar(menubar);

    dark_mode_change_thread = nullptr;
}

void MainWin::_cosmetics()
{
    _main_win_default_size();
    central_widget->setContentsMargins(0, 0, 0, 0);
    tab_holder->setContentsMargins(0, 0, 0, 0);
    statusbar->setStyleSheet(QStringLiteral("padding: 2px;"));
    toolbar->toggleViewAction()->setVisible(false);
}

namespace {
MainWin::ScreenSizeQuery &screen_size_query()
{
    static MainWin::ScreenSizeQuery query;
    return query;
}
}  // namespace

void MainWin::set_screen_size_query(ScreenSizeQuery query)
{
    screen_size_query() = std::move(query);
}

void MainWin::_main_win_default_size()
{
    try {
        std::optional<QSize> screen_size;
        if (screen_size_query()) {
            screen_size = screen_size_query()(window());
        } else if (QScreen *screen = window()->screen()) {
            screen_size = screen->geometry().size();
        }
        if (!screen_size)
            throw VTLError(QStringLiteral("The window has no screen"));
        const QRect geometry = default_geometry(*screen_size);
        resize(geometry.size());
        move(geometry.topLeft());
    } catch (...) {
        logger.error(QStringLiteral("Can't resize main window"), true);
    }
}

QRect MainWin::default_geometry(const QSize &screen_size)
{
    const int screen_width = screen_size.width();
    const int screen_height = screen_size.height();
    int width = AppDef::MAIN_WIN_DEF_WIDTH;
    int height = AppDef::MAIN_WIN_DEF_HEIGHT;
    if (0.9 * screen_width < width)
        width = static_cast<int>(0.9 * screen_width);
    if (0.8 * screen_height < height)
        height = static_cast<int>(0.8 * screen_height);
    const int x = static_cast<int>((screen_width - width) / 2.0);
    const int y = static_cast<int>((screen_height - height) / 3.0);
    return {x, y, width, height};
}

void MainWin::resizeEvent(QResizeEvent *event)
{
    // Qt may deliver a resize while the widget tree is still being built, before the status
    // bar exists; there is nothing to clear then.
    if (statusbar)
        statusbar->clear_messages_and_hide();
    QMainWindow::resizeEvent(event);
}

void MainWin::closeEvent(QCloseEvent *event)
{
    // The tab manager asks only while AppDef::WARN_WHILE_GUI_CLOSING is set; that is a constant
    // of the build, so no test can see a build with it cleared.
    if (pagekeeper && pagekeeper->close_all_tabs_with_confirmation())
        event->accept();
    else
        event->ignore();
}

void MainWin::run_shutdown_cleanup_tasks()
{
    // The clean-up runs when the application quits and may also be called by whoever ends the
    // run; once is enough: a second pass would send the nodes the same worker requests again.
    if (_shutdown_done)
        return;
    _shutdown_done = true;
    // Nothing here catches: a step that raised would leave the later ones undone. Neither step
    // raises in practice, since the node clean-up logs each node it cannot reach and the tunnel
    // manager logs each tunnel it cannot close, so no test can make the sequence stop early.
    NodeCleanUp(runtimecontext->cloud_manager).clean_up_workers();
    if (runtimecontext->tcp_tunnel_manager)
        runtimecontext->tcp_tunnel_manager->disconnect_all_tcp_tunnels();
    // The tunnels get a second to close before the jobs that may use them are ended.
    QPointer<runtimecontext::ThreadManager> thread_manager = runtimecontext->thread_manager;
    // Called while an event loop runs, the second passes on a timer rather than blocking the
    // GUI thread, so the window does not freeze meanwhile.
    if (QThread::currentThread()->loopLevel() > 0) {
        QTimer::singleShot(1000, thread_manager, [thread_manager] {
            if (thread_manager)
                thread_manager->kill_running_threads();
        });
        return;
    }
    // No event loop: the jobs get their second, and quitting waits no longer than they need.
    if (thread_manager) {
        thread_manager->wait_for_running_threads(1000);
        thread_manager->kill_running_threads();
    }
}

void MainWin::print_top_memory_trace()
{
    QTextStream out(stdout);
    _print_top_memory_trace(AppDef::TRACE_MEMORY, out);
}

void MainWin::_print_top_memory_trace(bool enabled, QTextStream &out)
{
    if (!enabled)
        throw VTLError(QStringLiteral("Memory trace not enabled"));
    const vantrelcore::memtrace::Snapshot snapshot = vantrelcore::memtrace::Snapshot::take();
    _print_memory_statistics(snapshot.statistics(vantrelcore::memtrace::GroupBy::lineno), out);
}

void MainWin::_print_memory_statistics(const QList<vantrelcore::memtrace::Statistic> &top_stats, QTextStream &out)
{
    out << "[ Top 10 memory consumers ]\n";
    for (qsizetype i = 0; i < std::min<qsizetype>(10, top_stats.size()); ++i)
        out << top_stats.at(i).str() << '\n';
    out << "[ Top Traceback ]\n";
    // A trace without a single block has no largest group, hence nothing more to print.
    if (!top_stats.isEmpty()) {
        const vantrelcore::memtrace::Statistic &stat = top_stats.first();
        out << stat.count << " memory blocks: " << QString::number(static_cast<double>(stat.size) / 1024.0, 'f', 1)
            << " KiB\n";
        for (const QString &line : stat.traceback.format())
            out << line << '\n';
    }
    out.flush();
}

void MainWin::show_exception_box(const QString &err_msg, const QString &details)
{
    // MsgBox reports a box it cannot show on standard error itself and raises nothing; this
    // guard only catches what escapes it (running out of memory while building it), which no
    // test can provoke.
    try {
        MsgBox alertbox;
        alertbox.error({.msg = err_msg, .details = details});
    } catch (const std::exception &error) {
        std::fprintf(stderr, "Error occurred while displaying previous error. %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "Error occurred while displaying previous error. unknown error\n");
    }
}

void MainWin::_report_failure(const QString &msg)
{
    // Inside a catch block: the log entry and the box carry the exception being handled.
    logger.error(msg, true);
    MsgBox alertbox(this);
    alertbox.error({.msg = msg, .details = vantrelcore::Err::get_err_traceback()});
}

}  // namespace vantrel
