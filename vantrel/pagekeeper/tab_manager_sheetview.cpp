// Worksheet tabs: creation under the open-tab limit, opening local, node and in-memory data,
// replacing or replicating a worksheet, and the worksheet queries.
#include "pagekeeper/tab_manager.h"

#include <QTabWidget>

#include "alertbox/msg_box.h"
#include "shared/app_def.h"
#include "tab/deleted_tab.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/steps/step.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

bool TabManager::_check_open_tab_limit()
{
    // Placeholders of closed tabs do not count: only live tabs hold resources.
    if (live_tab_count() < AppDef::MAX_OPEN_WS)
        return true;
    alertbox->error(QStringLiteral("You can have a maximum of ") + QString::number(AppDef::MAX_OPEN_WS)
                    + QStringLiteral(" number of worksheets."));
    return false;
}

std::unique_ptr<WSTab> TabManager::create_sheetview(const CreateSheetviewArgs &args)
{
    ++last_tab_id;
    if (!_check_open_tab_limit())
        return nullptr;
    const QString tab_name = _get_session_unique_tab_name(args.tab_name);
    std::unique_ptr<WSTab> tab = tab_factory.create_sheetview({.tab_id = last_tab_id,
                                                               .tab_name = tab_name,
                                                               .runtimecontext = runtimecontext,
                                                               .conn_conf = args.conn_conf,
                                                               .node = args.node,
                                                               .node_eng_conf = args.eng_conf,
                                                               .sampling_settings = args.sampling_settings});
    // A worksheet whose source could not be read does not stay behind as an empty tab.
    if (tab)
        tab->on_load_failed = [this](WSTab *failed) {
            if (get_tab(failed->tab_id) == failed)
                close_tab({.tab = failed, .ask_close_confirmation = false});
        };
    return tab;
}

void TabManager::_on_open_sheetview(const QString &file_path, const QString &tab_name, bool delete_after_open)
{
    if (file_path.isEmpty())
        return;
    const QString name = tab_name.isEmpty() ? generate_tab_name_from_file_path(file_path) : tab_name;
    auto tab = create_sheetview(
        {.conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(file_path), .tab_name = name});
    if (!tab)
        return;
    // A file that goes when its worksheet goes is no place to save to: Save asks where.
    if (delete_after_open)
        tab->save_conn_conf.reset();
    Tab *listed = _open_and_add(std::move(tab));
    // The load reads the file on a worker thread after open() returned: the file goes when
    // its worksheet goes (or at shut-down), never earlier.
    if (listed && delete_after_open)
        _delete_after_open_files.insert(listed, file_path);
}

void TabManager::_on_open_sheetview_from_node(const CloudNodePtr &node, const QString &file_path,
                                              const QString &tab_name, bool delete_after_open)
{
    // A path on a node is never removed from here, and no local file of that name is touched.
    Q_UNUSED(delete_after_open);
    if (file_path.isEmpty())
        return;
    const QString name = tab_name.isEmpty() ? generate_tab_name_from_file_path(file_path) : tab_name;
    auto tab = create_sheetview(
        {.conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(file_path), .tab_name = name, .node = node});
    if (!tab)
        return;
    _open_and_add(std::move(tab));
}

void TabManager::_display_in_memory_conn(const DataFramePtr &df, const QString &tab_name, const QString &activity_log)
{
    const QString name = _get_session_unique_tab_name(tab_name);
    auto tab = create_sheetview({.conn_conf = std::make_shared<vantrelcore::InMemoryConnConf>(df), .tab_name = name});
    if (!tab)
        return;
    tab = _open_unlisted(std::move(tab));
    if (!tab)
        return;
    if (!activity_log.isEmpty())
        tab->wsm->add_sys_log_success(activity_log);
    WSTab *listed = tab.release();
    add_tab(listed);
    tab_holder()->setCurrentWidget(listed->tab_widget);
}

namespace {

// A closed tab's placeholder stands for no tab.
Tab *live_or_null(Tab *tab) { return qobject_cast<DeletedTab *>(tab) ? nullptr : tab; }

}  // namespace

void TabManager::_on_replace_sheetview(int current_tab_id, const CloudNodePtr &node, const ConnConfPtr &conn_conf,
                                       const EngConfPtr &eng_conf, const SamplingSettingsPtr &sampling_settings,
                                       const StepListPtr &initial_steps, bool replicate)
{
    Tab *current_tab = live_or_null(get_tab(current_tab_id));
    if (!current_tab)
        return;
    auto tab = create_sheetview(
        {.conn_conf = conn_conf, .node = node, .eng_conf = eng_conf, .sampling_settings = sampling_settings});
    if (!tab)
        return;
    QVariantMap open_dict{{QStringLiteral("replacing_current_tab_id"), current_tab_id},
                          {QStringLiteral("replicate"), replicate}};
    if (initial_steps && !initial_steps->isEmpty())
        open_dict.insert(QStringLiteral("initial_steps"), QVariant::fromValue(initial_steps));
    tab = _open_unlisted(std::move(tab), open_dict);
    if (!tab)
        return;
    tab->set_tab_name(_get_session_unique_tab_name(current_tab->tab_name()));
    std::optional<int> tab_index = _get_tab_index_of(current_tab);
    if (tab_index && replicate)
        *tab_index += 1;
    add_tab(tab.release(), {.tab_index = tab_index});
}

void TabManager::_on_replace_sheetview_finished(int replacing_current_tab_id, int replacing_new_tab_id, bool success,
                                                bool replicate)
{
    if (replacing_current_tab_id < 0 || replacing_new_tab_id < 0)
        return;
    try {
        // An id that names no tab at all is a stale or foreign report: ignore it, whatever it says.
        Tab *listed_current_tab = get_tab(replacing_current_tab_id);
        if (!listed_current_tab)
            return;
        Tab *current_tab = live_or_null(listed_current_tab);
        Tab *new_tab = live_or_null(get_tab(replacing_new_tab_id));
        if (!new_tab)
            return;
        if (!current_tab) {
            // The old tab was closed meanwhile (only its placeholder is listed): there is nothing
            // to delete or to take the name from, so the new one stays under its own name, or goes
            // when its load failed.
            logger.debug(QStringLiteral("Replaced tab is gone. Keeping the new one."));
            if (!success)
                delete_tab(new_tab);
            return;
        }
        if (success && replicate) {
            logger.debug(QStringLiteral("Replicating tab finished. Will not delete the old one"));
        } else if (success) {
            const QString old_name = current_tab->tab_name();
            delete_tab(current_tab);
            new_tab->update_tab_name(_get_session_unique_tab_name(old_name));
            logger.debug(QStringLiteral("Deleting old one after replace finished."));
        } else {
            delete_tab(new_tab);
            logger.debug(QStringLiteral("Replacing tab is not success. Deleting new tab."));
        }
    } catch (...) {
        logger.error(QStringLiteral("Couldn't replace tab id : ") + QString::number(replacing_current_tab_id)
                     + QStringLiteral(" with the new : ") + QString::number(replacing_new_tab_id));
    }
}

QStringList TabManager::get_all_sheetview_names() const
{
    QStringList names;
    for (Tab *tab : tab_list) {
        if (auto *sheetview = qobject_cast<WSTab *>(tab))
            names.append(sheetview->tab_name());
    }
    return names;
}

QList<QStringList> TabManager::get_all_sheetviews_column_names() const
{
    QList<QStringList> column_names;
    for (Tab *tab : tab_list) {
        if (auto *sheetview = qobject_cast<WSTab *>(tab)) {
            const auto df = sheetview->wsm->df();
            column_names.append(df ? df->column_names() : QStringList());
        }
    }
    return column_names;
}

QList<decltype(WSTab::wsm)> TabManager::get_active_wsm_list() const
{
    QList<decltype(WSTab::wsm)> wsm_list;
    for (Tab *tab : tab_list) {
        if (auto *sheetview = qobject_cast<WSTab *>(tab))
            wsm_list.append(sheetview->wsm);
    }
    return wsm_list;
}

}  // namespace vantrel
