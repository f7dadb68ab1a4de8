// The start sequence that runs once the window is shown: the sample folder in the Explore
// tab, the files named on the command line or by the operating system, auto-configuration
// files, the multi-factor sign-in and the tutorial offer.
#include "mainframe/main_win.h"

#include "alertbox/msg_box.h"
#include "commonwidgets/auto_config_read_thread.h"
#include "browsepane/explore_tab.h"
#include "eventhub/signal_registry.h"
#include "pagekeeper/tab_manager.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "userprefs/app_conf.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/local_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

namespace vantrel {

using vantrelcore::CoreDef;
using vantrelcore::VTLError;

namespace {

// The Explore tab shows its first connection type (the local files when all are listed) and
// that explorer's default folder.
void display_default_local_data(ExploreTab *explore_tab)
{
    if (explore_tab->conn_type_list_widget->count() < 1)
        return;
    explore_tab->conn_type_list_widget->setCurrentItem(explore_tab->conn_type_list_widget->item(0));
    if (IExploreConnections *explorer = explore_tab->active_conn_explorer())
        explorer->display_default_data();
}

const QStringList &skipped_suffixes()
{
    static const QStringList suffixes = {QStringLiteral(".py"), QStringLiteral(".app"), QStringLiteral(".so"),
                                         QStringLiteral(".dll"), QStringLiteral(".exe")};
    return suffixes;
}

// The suffix of the path's last component from its last dot on; empty without a dot.
QString last_suffix(const QString &file_path)
{
    // A folder named with a trailing separator, as a shell's completion writes it, is still
    // named by its last component: "Tool.app/" is the bundle "Tool.app".
    QString path = QDir::fromNativeSeparators(file_path);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

}  // namespace

void MainWin::_run_start_step(const char *step_name, const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        _report_failure(QStringLiteral("Start step failed: ") + QString::fromLatin1(step_name));
    }
}

void MainWin::_delayed_start_tasks()
{
    // Each step stands on its own: a failure in one is reported and leaves the next to run, so
    // one unreadable start file does not cost the sign-in check and the tutorial offer.
    _run_start_step("display local files", [this] { _display_local_file_in_explore(); });
    _run_start_step("open initial files", [this] { _open_initial_files(); });
    _run_start_step("multi-factor sign-in", [this] { _execute_mfa_if_needed(); });
    _run_start_step("tutorial offer", [this] { _ask_to_show_tutorial(); });
}

void MainWin::_display_local_file_in_explore()
{
    if (auto *explore_tab = pagekeeper->single_explore_tab)
        display_default_local_data(explore_tab);
}

void MainWin::_open_initial_files()
{
    for (qsizetype i = 1; i < command_line_args.size(); ++i)
        _open_initial_file(command_line_args.at(i));
    if (!qt_open_file_requests)
        return;
    // Read by index: the list belongs to the application object.
    for (qsizetype i = 0; i < qt_open_file_requests->size(); ++i) {
        const QString path = qt_open_file_requests->at(i);
        if (command_line_args.contains(path))
            continue;
        _open_initial_file(path);
    }
}

void MainWin::_open_initial_file(const QString &file_path)
{
    if (skipped_suffixes().contains(last_suffix(file_path)))
        return;
    if (file_path.endsWith(QStringLiteral("start_app")))
        return;
    if (!QFileInfo::exists(file_path))
        return;
    // One file that cannot be handled is reported and does not stop the others: otherwise the
    // files named after it would silently stay unopened.
    try {
        if (_handle_auto_config(file_path))
            return;
        runtimecontext->signals->on_open_sheetview(file_path);
    } catch (...) {
        _report_failure(QStringLiteral("Couldn't open file ") + file_path);
    }
}

bool MainWin::_handle_auto_config(const QString &file_path)
{
    if (!file_path.endsWith(CoreDef::APP_FILE_TYPE))
        return false;
    if (vantrelcore::LocalFile::is_zip_file(file_path))
        return false;
    // Not a worksheet to open: the file is read and judged off the GUI thread, so a large or slow
    // file does not freeze the window, and the question, or why the file cannot be used, comes
    // once that has ended.
    auto alertbox = std::make_shared<std::unique_ptr<MsgBox>>();
    AutoConfigReadThread::start(
        this, runtimecontext, file_path,
        [this, alertbox]() -> MsgBox & {
            *alertbox = std::make_unique<MsgBox>(this);
            return **alertbox;
        },
        [this](const QString &text) { runtimecontext->signals->on_settings(text); });
    return true;
}

void MainWin::_ask_to_show_tutorial()
{
    using namespace std::chrono;
    const auto opt_out = userprefs().opt_out_dates_tutorial();
    if (opt_out) {
        // The days are counted on the time that has passed, not on the wall clock: across a
        // change of daylight-saving time the two differ by that hour, which moves the offer by
        // an hour at most and keeps the count free of the machine's time zone.
        const auto passed = floor<days>(time_point_cast<microseconds>(system_clock::now()) - *opt_out);
        if (passed.count() <= AppDef::ASK_TO_SHOW_TUTORIALS_IN_DAYS)
            return;
    }
    MsgBox alertbox;
    const auto answer = alertbox.question(
        {.msg = QStringLiteral("Would you like to view a quick tutorial to learn how to use Vantrel AI?\n"),
         .title = QStringLiteral("Tutorial"),
         .additional_question = QStringLiteral("Do not ask again"),
         .buttons = MsgBox::Yes | MsgBox::No,
         .default_button = MsgBox::Yes,
         .custom_pixmap_resource = QStringLiteral(":/rc/img/other/tutorial.png")});
    if (answer && *answer == MsgBox::Yes) {
        runtimecontext->signals->on_open_tutorial(userprefs().help.development_mode());
        return;
    }
    if (alertbox.additional_question_reply())
        userprefs().set_opt_out_dates_tutorial(time_point_cast<microseconds>(system_clock::now()));
}

void MainWin::_dev_open()
{
    const QString path = QDir(QDir::homePath()).filePath(QStringLiteral("vantrel/samples/data/boston.csv"));
    if (!QFileInfo::exists(path))
        return;
    auto conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(path);
    auto tab = pagekeeper->create_sheetview({.conn_conf = conn_conf, .tab_name = QStringLiteral("boston")});
    if (!tab)
        return;
    tab->open();
    pagekeeper->add_tab(tab.release());
}

}  // namespace vantrel
