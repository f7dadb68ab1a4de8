// Construction, state, properties, the unsaved-changes marker, the busy notice and closing.
#include "sheetview/ws_tab.h"

#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QIcon>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTableView>
#include <stdexcept>

#include "commonwidgets/vtl_status_bar.h"
#include "glyphstore/icon_manager.h"
#include "gridmodel/vtltm.h"
#include "runtimecontext/app_state.h"
#include "sheetchrome/ws_tab_ui.h"
#include "sheetview/ws_tab_jobs.h"
#include "shared/number_format_util.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

namespace {

// The worksheet tabs alive on the GUI thread, in the order they were made.
QList<WSTab *> &open_worksheet_tabs()
{
    static QList<WSTab *> tabs;
    return tabs;
}

std::optional<vantrelcore::SamplingSettings> optional_settings(const SamplingSettingsPtr &settings)
{
    if (!settings)
        return std::nullopt;
    return *settings;
}

}  // namespace

WSTab::WSTab(const WSTabArgs &args)
    : Tab(args.tab_id, args.tab_name, args.runtimecontext, {}, args.state),
      conn_conf(args.conn_conf),
      node(args.node),
      node_eng_conf(args.node_eng_conf)
{
    // A refused worksheet leaves no page or Back action of its own under the window.
    const auto refuse = [this](const char *reason) {
        _discard_base_widgets();
        throw std::invalid_argument(reason);
    };
    if (!conn_conf)
        refuse("ConnConf is mandatory while creating a WSTab");
    const bool local = dynamic_cast<vantrelcore::LocalFileConnConf *>(conn_conf.get())
        || dynamic_cast<vantrelcore::InMemoryConnConf *>(conn_conf.get());
    if (!node && !local)
        refuse("Node is mandatory while creating a WSTab if ConnConf is not LocalFileConnConf or InMemoryConnConf");
    if (auto file = std::dynamic_pointer_cast<vantrelcore::LocalFileConnConf>(conn_conf);
        file && file->file_path().endsWith(vantrelcore::CoreDef::APP_FILE_TYPE))
        save_conn_conf = file;
    wsm = std::make_shared<vantrelcore::WorksheetManager>(
        vantrelcore::WorksheetManagerArgs{.node = node,
                                          .sampling_settings = optional_settings(args.sampling_settings),
                                          .cloud_manager = runtimecontext ? runtimecontext->cloud_manager : nullptr});
    wsm->tab_name = args.tab_name;
    number_format_util = std::make_unique<NumberFormatUtil>();

    register_thread_member(QStringLiteral("load_thread"), &load_thread);
    register_thread_member(QStringLiteral("busy_notification_thread"), &busy_notification_thread);
    register_thread_member(QStringLiteral("step_thread"), &step_thread);
    register_thread_member(QStringLiteral("step_node_thread"), &step_node_thread);
    register_thread_member(QStringLiteral("get_df_thread"), &get_df_thread);
    register_thread_member(QStringLiteral("get_ws_state_thread"), &get_ws_state_thread);
    register_thread_member(QStringLiteral("export_data_thread"), &export_data_thread);
    register_thread_member(QStringLiteral("clean_up_thread"), &clean_up_thread);
    register_thread_member(QStringLiteral("save_ws_thread"), &save_ws_thread);
    register_thread_member(QStringLiteral("quick_stat_thread"), &quick_stat_thread);
    register_thread_member(QStringLiteral("quick_pivot_thread"), &quick_pivot_thread);
    register_thread_member(QStringLiteral("xl_export_thread"), &xl_export_thread);
    register_thread_member(QStringLiteral("xl_import_thread"), &xl_import_thread);
    register_thread_member(QStringLiteral("xl_model_thread"), &xl_model_thread);
    register_thread_member(QStringLiteral("create_profile_thread"), &create_profile_thread);
    register_thread_member(QStringLiteral("export_code_thread"), &export_code_thread);
    register_thread_member(QStringLiteral("download_files_thread"), &download_files_thread);
    register_thread_member(QStringLiteral("refresh_memory_stat_thread"), &refresh_memory_stat_thread);
    register_thread_member(QStringLiteral("reconfigure_worksheet_thread"), &reconfigure_worksheet_thread);
    // The Airflow wait (is_airflow_dag_active) is not a member named as a job: it outlives the
    // tab on purpose and is left out of this list.
    _register_model_build_jobs();
    open_worksheet_tabs().append(this);
    // The application state answers for the open worksheets with the list the tabs keep.
    if (runtimecontext)
        runtimecontext->active_wsm_source = &WSTab::active_wsm_list;
}

QList<std::shared_ptr<vantrelcore::WorksheetManager>> WSTab::active_wsm_list()
{
    QList<std::shared_ptr<vantrelcore::WorksheetManager>> list;
    for (const WSTab *tab : std::as_const(open_worksheet_tabs()))
        if (!tab->deleted && tab->wsm)
            list << tab->wsm;
    return list;
}

WSTab::~WSTab()
{
    open_worksheet_tabs().removeAll(this);
    // A tab destroyed without delete_() (the window closing with the tab manager) still
    // stops its jobs first: none may report to a tab that is going away.
    deleted = true;
    const QList<QThread *> jobs{load_thread.data(), busy_notification_thread.data(), step_thread.data(),
                                step_node_thread.data(), get_df_thread.data(), get_ws_state_thread.data(),
                                export_data_thread.data(), reconfigure_worksheet_thread.data(),
                                refresh_memory_stat_thread.data(), create_profile_thread.data(),
                                export_code_thread.data()};
    for (QThread *job : jobs) {
        if (!job || !job->isRunning())
            continue;
        static_cast<VTLThread *>(job)->on_finished_handler = [] {};
        job->requestInterruption();
        job->wait();
    }
}

void WSTab::_create_widgets()
{
    ui = new WSTabUI(tab_widget, runtimecontext, tab_id, [this] { _on_comment_entry(); });
    QTableView *view = ui->table_view;
    QHeaderView *header = view->horizontalHeader();
    connect(header, &QHeaderView::sectionPressed, this, &WSTab::_on_table_section_pressed);
    connect(header, &QHeaderView::sectionClicked, this, &WSTab::_on_table_section_clicked);
    connect(header, &QHeaderView::sectionEntered, this, &WSTab::_on_table_section_entered);
    connect(header, &QWidget::customContextMenuRequested, this, &WSTab::_on_table_section_right_clicked);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &WSTab::_on_table_vertical_scrolled);
    connect(view->verticalHeader(), &QHeaderView::sectionPressed, this, &WSTab::_on_table_row_pressed);
    connect(view, &QAbstractItemView::clicked, this, &WSTab::_on_table_cell_clicked);
    connect(view, &QWidget::customContextMenuRequested, this, &WSTab::_on_table_cell_right_clicked);
}

void WSTab::_on_comment_entry() { ws_changed(); }

void WSTab::ws_changed()
{
    dirty = true;
    _auto_save_ws();
    _reset_tab_name_with_edited_info();
    _refresh_activity_pane(ColabTask::VIEW_ALL);
}

bool WSTab::has_changes()
{
    // Unsaved work is what changed since the last successful save; the auto-save copy alone
    // cannot tell, since writing it may have failed.
    const vantrelcore::DataFramePtr df = wsm ? wsm->df() : nullptr;
    if (!df || df->row_count() == 0 || df->column_count() == 0)
        return false;
    return dirty || QFile::exists(_get_autosave_path());
}

void WSTab::_reset_tab_name_with_edited_info()
{
    _update_tab_text(has_changes() ? tab_name() + QStringLiteral(" *") : tab_name());
}

std::optional<vantrelcore::SamplingSettings> WSTab::sampling_settings() const
{
    if (!wsm)
        return std::nullopt;
    return wsm->sampling_settings();
}

std::optional<QIcon> WSTab::icon() const
{
    if (!icons())
        return std::nullopt;
    return icons()->table_mini_icon();
}

QString WSTab::tab_name() const { return Tab::tab_name(); }

void WSTab::set_tab_name(const QString &tab_name)
{
    if (wsm)
        wsm->tab_name = tab_name;
    Tab::set_tab_name(tab_name);
}

QString WSTab::get_menu_name() { return QStringLiteral("Worksheet"); }

void WSTab::show_tab_is_busy_msg(const QString &busy_msg)
{
    ui->tab_is_busy_label->setText(busy_msg);
    ui->tab_is_busy_label->setVisible(true);
    if (ui->table_view)
        ui->table_view->setVisible(false);
}

void WSTab::hide_tab_is_busy_msg()
{
    ui->tab_is_busy_label->setText(QString());
    ui->tab_is_busy_label->setVisible(false);
    if (ui->table_view)
        ui->table_view->setVisible(true);
}

void WSTab::update_progress_bar(int percent, const QString &text)
{
    // Equal values are not written again. The bar itself ignores an equal value or text too, so
    // nothing outside can tell the difference; no test can observe it.
    if (ui->progress_bar->value() != percent)
        ui->progress_bar->setValue(percent);
    if (ui->progress_bar->format() != text)
        ui->progress_bar->setFormat(text);
}

void WSTab::_update_data_tab_with_loaded_data()
{
    _update_tab();
    set_state(TabState::READY);
    clear_selection();
}

void WSTab::_stop_jobs()
{
    // The jobs share the worksheet manager: they are asked to stop and waited for (within the
    // thread manager's bound) before its data goes.
    auto *manager = runtimecontext ? runtimecontext->thread_manager : nullptr;
    if (!manager)
        return;
    const QList<QThread *> jobs{load_thread.data(), busy_notification_thread.data(), step_thread.data(),
                                step_node_thread.data(), get_df_thread.data(), get_ws_state_thread.data(),
                                export_data_thread.data(), reconfigure_worksheet_thread.data(),
                                refresh_memory_stat_thread.data(), create_profile_thread.data(),
                                export_code_thread.data()};
    for (QThread *job : jobs)
        if (job)
            manager->kill_thread(job);
    for (QThread *job : {static_cast<QThread *>(xl_model_thread.data()), static_cast<QThread *>(download_files_thread.data())})
        if (job)
            manager->kill_thread(job);
    // The command jobs read the worksheet manager too. A running save is left to finish (the
    // worksheet is kept whole for it), and the Airflow wait outlives its tab on purpose.
    const QList<QThread *> command_jobs{quick_stat_thread.data(), quick_pivot_thread.data(), xl_export_thread.data(),
                                        xl_import_thread.data(), create_and_check_model_thread.data(),
                                        register_model_thread.data()};
    for (QThread *job : command_jobs)
        if (job)
            manager->kill_thread(job);
}

void WSTab::delete_()
{
    deleted = true;
    if (!clean_up_thread) {
        vantrelcore::Logger *log = &logger;
        QPointer<WSTab> self(this);
        auto *job = new CleanUpThread(mainframe(), runtimecontext, wsm, deferred_finish());
        job->on_finished_handler = [self, log, job] {
            if (!job->op_result.success)
                log->warning(QStringLiteral("Could not clean up node after worksheet is closed. Msg: ")
                             + job->op_result.msg);
            if (self)
                self->_on_clean_up_thread_finished();
        };
        clean_up_thread = job;
    }
    if (!clean_up_thread->isRunning())
        clean_up_thread->start();
    _stop_jobs();
    if (gridmodel) {
        gridmodel->delete_();
        gridmodel->deleteLater();
        gridmodel.clear();
    }
    if (ui->table_view) {
        ui->table_view->setModel(nullptr);
        ui->table_view.clear();
    }
    const QString auto_save_path = _get_autosave_path();
    // The auto-save job is let finish rather than stopped with the other jobs: stopped halfway
    // it would leave a torn copy, and a write still running could put the copy back after the
    // removal below. It only writes one local file, so the wait is short.
    _wait_for_auto_save();
    // A running save may not have taken its snapshot yet: the worksheet stays whole for it, and
    // goes with the job's share of the manager once the file is written.
    if (!(save_ws_thread && save_ws_thread->isRunning()))
        wsm->delete_();
    // A copy that cannot be removed is reported in the log and left behind, rather than
    // failing here: the tab manager would then keep a half-closed tab listed as open.
    if (QFile::exists(auto_save_path) && !QFile::remove(auto_save_path))
        logger.warning(QStringLiteral("Could not remove the auto-save copy ") + auto_save_path);
    col_stats_cache_list.clear();
}

void WSTab::_on_clean_up_thread_finished()
{
    Tab::delete_();
    // No collection pass follows: the closed worksheet's frames are shared pointers, freed when
    // the last job holding one has let go.
}

}  // namespace vantrel
