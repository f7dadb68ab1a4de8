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
    // An auto-configuration file is judged in a job; the files after it, the sign-in check and
    // the tutorial offer wait for its answer, as they would for any modal question, so that no
    // other question or tab comes between the file and what the user answers about it.
    bool files_done = false;
    _run_start_step("open initial files", [this, &files_done] {
        _open_initial_files([this] {
            _run_start_step("multi-factor sign-in", [this] { _execute_mfa_if_needed(); });
            _run_start_step("tutorial offer", [this] { _ask_to_show_tutorial(); });
        });
        files_done = true;
    });
    if (!files_done) {
        _run_start_step("multi-factor sign-in", [this] { _execute_mfa_if_needed(); });
        _run_start_step("tutorial offer", [this] { _ask_to_show_tutorial(); });
    }
}

void MainWin::_display_local_file_in_explore()
{
    if (auto *explore_tab = pagekeeper->single_explore_tab)
        display_default_local_data(explore_tab);
}

void MainWin::_open_initial_files(std::function<void()> then)
{
    auto cursor = std::make_shared<InitialFilesCursor>();
    cursor->then = std::move(then);
    _open_remaining_initial_files(cursor);
}

void MainWin::_open_remaining_initial_files(const std::shared_ptr<InitialFilesCursor> &cursor)
{
    for (;;) {
        QString path;
        if (cursor->next_arg < command_line_args.size()) {
            path = command_line_args.at(cursor->next_arg++);
        } else if (qt_open_file_requests && cursor->next_request < qt_open_file_requests->size()) {
            // Read by index: the list belongs to the application object, which may add to it
            // while a question is open.
            path = qt_open_file_requests->at(cursor->next_request++);
            if (command_line_args.contains(path))
                continue;
        } else {
            break;
        }
        if (_open_initial_file_or_wait(path, [this, cursor] { _open_remaining_initial_files(cursor); }))
            return;
    }
    if (cursor->then) {
        // Run once: the continuation is not kept for a second pass.
        const std::function<void()> then = std::move(cursor->then);
        cursor->then = nullptr;
        then();
    }
}

void MainWin::_open_initial_file(const QString &file_path)
{
    _open_initial_file_or_wait(file_path, {});
}

bool MainWin::_open_initial_file_or_wait(const QString &file_path, const std::function<void()> &resume)
{
    if (skipped_suffixes().contains(last_suffix(file_path)))
        return false;
    if (file_path.endsWith(QStringLiteral("start_app")))
        return false;
    if (!QFileInfo::exists(file_path))
        return false;
    // One file that cannot be handled is reported and does not stop the others: otherwise the
    // files named after it would silently stay unopened.
    try {
        if (_handle_auto_config(file_path, resume))
            return static_cast<bool>(resume);
        runtimecontext->signals->on_open_sheetview(file_path);
    } catch (...) {
        _report_failure(QStringLiteral("Couldn't open file ") + file_path);
    }
    return false;
}

bool MainWin::_handle_auto_config(const QString &file_path, std::function<void()> after_answer)
{
    if (!file_path.endsWith(CoreDef::APP_FILE_TYPE))
        return false;
    if (vantrelcore::LocalFile::is_zip_file(file_path))
        return false;
    // Not a worksheet to open: the file is read and judged off the GUI thread, so a large or slow
    // file does not freeze the window, and the question, or why the file cannot be used, comes
    // once that has ended; `after_answer` lets the caller hold back what must follow the answer.
    auto alertbox = std::make_shared<std::unique_ptr<MsgBox>>();
    AutoConfigReadThread::start(
        this, runtimecontext, file_path,
        [this, alertbox]() -> MsgBox & {
            *alertbox = std::make_unique<MsgBox>(this);
            return **alertbox;
        },
        [this](const QString &text) { runtimecontext->signals->on_settings(text); }, std::move(after_answer));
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
    // A box that failed gives no answer: whatever its check box shows, nothing was declined.
    if (answer && alertbox.additional_question_reply())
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
