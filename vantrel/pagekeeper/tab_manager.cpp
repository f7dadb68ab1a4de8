// The tab registry: construction, the event wiring, lookups, adding and showing tabs, and the
// focus switch that runs at every change of the current page.
#include "pagekeeper/tab_manager.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTabWidget>

#include "alertbox/msg_box.h"
#include "commonwidgets/vtl_status_bar.h"
#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "tab/deleted_tab.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

TabManager::TabManager(runtimecontext::AppState *runtimecontext)
    : logger(vantrelcore::log_manager_glbl.get_logger()),
      runtimecontext(runtimecontext),
      api_manager(std::make_shared<vantrelcore::APIManager>(runtimecontext->cloud_manager)),
      alertbox(std::make_unique<MsgBox>(runtimecontext->mainframe)),
      tab_factory(TabFactory::installed())
{
    _connect_actions();
    _connect_to_global_signals();
}

TabManager::~TabManager()
{
    for (Tab *tab : std::as_const(tab_list))
        _remove_delete_after_open_file(tab);
    const QList<Tab *> tabs = std::exchange(tab_list, {});
    for (Tab *tab : tabs)
        delete tab;
}

QMainWindow *TabManager::mainframe() const { return runtimecontext->mainframe; }
QTabWidget *TabManager::tab_holder() const { return runtimecontext->tab_holder; }

void TabManager::_connect_actions()
{
    connect(tab_holder(), &QTabWidget::currentChanged, this, [this](int) { _on_tab_holder_changed(); });
}

void TabManager::_connect_to_global_signals()
{
    SignalRegistry *s = runtimecontext->signals;
    s->connect_to_on_close_current_tab(this, [this] { close_tab(); });
    s->connect_to_on_display_tab(this, &TabManager::_on_display_tab);
    s->connect_to_on_remove_tab(this, &TabManager::_on_remove_tab);
    s->connect_to_on_file_transfer_request(this, &TabManager::_on_file_transfer_request);
    s->connect_to_on_start_explore_task(this, &TabManager::_on_start_explore_task);
    s->connect_to_on_explore_task_finished(this, &TabManager::_on_explore_task_finished);
    s->connect_to_on_create_chartpane(this, &TabManager::create_chartpane);
    s->connect_to_on_create_scriptpane(this, &TabManager::create_scriptpane);
    s->connect_to_on_apply_code(this, &TabManager::_on_apply_code);
    s->connect_to_on_create_reportpane(this, &TabManager::create_reportpane);
    s->connect_to_on_display_in_memory_conn(this, &TabManager::_display_in_memory_conn);
    s->connect_to_on_create_new_node(this, &TabManager::_on_create_new_node);
    s->connect_to_on_open_web_page(this, &TabManager::_on_open_web_page);
    s->connect_to_on_open_ext_svc_web_page(this, &TabManager::_on_open_ext_svc_web_page);
    s->connect_to_on_open_help(this, &TabManager::_on_open_help);
    s->connect_to_on_open_tutorial(this, &TabManager::_on_open_tutorial);
    s->connect_to_on_open_sheetview(this, &TabManager::_on_open_sheetview);
    s->connect_to_on_open_sheetview_from_node(this, &TabManager::_on_open_sheetview_from_node);
    s->connect_on_replace_sheetview(this, &TabManager::_on_replace_sheetview);
    s->connect_to_on_replace_sheetview_finished(this, &TabManager::_on_replace_sheetview_finished);
    s->connect_to_on_cloud_nodes_changed(this, &TabManager::_on_cloud_nodes_changed);
    s->connect_to_on_settings(this, &TabManager::on_settings);
    s->connect_to_on_rename_tab(this, &TabManager::_on_rename_tab);
}

// ---- Lookups.

Tab *TabManager::get_tab(int tab_id) const
{
    for (Tab *tab : tab_list) {
        if (tab && tab->tab_id == tab_id)
            return tab;
    }
    return nullptr;
}

namespace {

// A page the tab framework did not name (no number after its first "_") has no tab id: it
// answers -1 like an index without a page, rather than failing the lookup.
int tab_id_of_page(const QWidget *page)
{
    const QString name = page->objectName();
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    bool ok = false;
    const int tab_id = name.mid(underscore + 1).toInt(&ok);
    return (underscore >= 0 && ok) ? tab_id : -1;
}

}  // namespace

int TabManager::get_tab_id(int tab_holder_index) const
{
    const QWidget *page = tab_holder()->widget(tab_holder_index);
    return page ? tab_id_of_page(page) : -1;
}

int TabManager::get_current_tab_id() const
{
    const int index = tab_holder()->currentIndex();
    return index >= 0 ? get_tab_id(index) : -1;
}

Tab *TabManager::get_current_tab() const
{
    const int tab_id = get_current_tab_id();
    return tab_id >= 0 ? get_tab(tab_id) : nullptr;
}

WSTab *TabManager::get_current_sheetview() const { return qobject_cast<WSTab *>(get_current_tab()); }

std::optional<int> TabManager::_get_tab_index_of(Tab *tab) const
{
    const int index = tab_holder()->indexOf(tab->tab_widget);
    if (index > -1)
        return index;
    return std::nullopt;
}

int TabManager::live_tab_count() const
{
    int count = 0;
    for (Tab *tab : tab_list) {
        if (tab && !qobject_cast<DeletedTab *>(tab))
            ++count;
    }
    return count;
}

// ---- Adding and showing.

void TabManager::add_tab(Tab *tab, const AddTabOptions &options)
{
    if (!tab_list.contains(tab)) {
        tab_list.append(tab);
        _update_tab_name_to_be_session_unique(tab);
    }
    QTabWidget *holder = tab_holder();
    if (qobject_cast<CloudTab *>(tab) || qobject_cast<ExploreTab *>(tab)) {
        _display_singleton_tab(tab);
    } else {
        const std::optional<QIcon> icon = tab->icon();
        if (icon && options.tab_index)
            holder->insertTab(*options.tab_index, tab->tab_widget, *icon, tab->tab_name());
        else if (icon)
            holder->addTab(tab->tab_widget, *icon, tab->tab_name());
        else if (options.tab_index)
            holder->insertTab(*options.tab_index, tab->tab_widget, tab->tab_name());
        else
            holder->addTab(tab->tab_widget, tab->tab_name());
        tab->is_hidden_tab = false;
    }
    holder->setTabToolTip(holder->indexOf(tab->tab_widget), tab->tool_tip);
    if (options.display_immediately)
        holder->setCurrentWidget(tab->tab_widget);
}

void TabManager::_display_tab(Tab *tab) { tab_holder()->setCurrentWidget(tab->tab_widget); }

void TabManager::_on_display_tab(int tab_id)
{
    if (Tab *tab = get_tab(tab_id))
        _display_tab(tab);
}

void TabManager::_on_remove_tab(int tab_id)
{
    if (Tab *tab = get_tab(tab_id))
        remove_tab(tab);
}

Tab *TabManager::_open_and_add(std::unique_ptr<Tab> tab)
{
    tab = _open_unlisted(std::move(tab));
    if (!tab)
        return nullptr;
    Tab *listed = tab.release();
    add_tab(listed);
    return listed;
}

bool TabManager::_open_or_discard(Tab *tab, const std::optional<QVariantMap> &open_dict)
{
    bool opened = false;
    try {
        opened = tab->open(open_dict);
    } catch (...) {
        // The failure still goes to the caller, but the tab's commands are already in the main
        // window and its page in the tab holder: without its clean-up they would stay there,
        // shown and dead, once the tab is gone.
        _discard_unlisted(tab);
        throw;
    }
    if (!opened)
        _discard_unlisted(tab);
    return opened;
}

void TabManager::_discard_unlisted(Tab *tab)
{
    // A tab puts its commands into the main window when it is made. Its delete() only hides
    // them, and hiding a top-level menu does not take its entry off the menu bar: they come out
    // first, as when a listed tab is deleted. Then its own clean-up, then it goes.
    tab->remove_actions();
    tab->delete_();
    _dispose(tab);
}

void TabManager::_dispose(Tab *tab)
{
    if (!tab)
        return;
    // The tab may be inside one of its own handlers (a code tab's apply, a job's finish handler
    // showing a box): destroy it once they have returned.
    tab->destroy_later();
}

// ---- Focus switching.

void TabManager::_on_tab_holder_changed()
{
    try {
        const int changed_tab_id = get_current_tab_id();
        previous_tab_id = active_tab_id;
        active_tab_id = changed_tab_id;
        runtimecontext->statusbar->clearMessage();
        // Index-based walks: a tab's focus handlers may end an explore task, which can change the list.
        for (qsizetype i = 0; i < tab_list.size(); ++i) {
            Tab *tab = tab_list.at(i);
            if (!tab)
                continue;
            tab->remove_actions();
            if (tab->tab_id == previous_tab_id) {
                tab->set_has_focus(false);
                tab->lost_focus();
            }
        }
        for (qsizetype i = 0; i < tab_list.size(); ++i) {
            Tab *tab = tab_list.at(i);
            if (!tab || tab->tab_id != active_tab_id)
                continue;
            tab->set_has_focus(true);
            tab->insert_actions();
            tab->reset_toolbar_actions();
            tab->gained_focus();
            runtimecontext->signals->on_mainframe_toggle_actions(tab->get_mainframe_actions_to_hide());
        }
        _prepare_cloud_node_select_tool_bar();
    } catch (...) {
        const QString trace = vantrelcore::Err::get_err_traceback();
        logger.error(QStringLiteral("Could not handle tab change"), true);
        alertbox->error({.msg = QStringLiteral("Could not handle tab change"), .details = trace});
    }
}

void TabManager::_remove_delete_after_open_file(Tab *tab)
{
    const QString path = _delete_after_open_files.take(tab);
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.isFile() && !info.isSymLink() && !QFile::remove(path))
        logger.warning(QStringLiteral("Could not remove the temporary file ") + path);
}

}  // namespace vantrel
