// Companion tabs of a worksheet (graph, profile, code) and the applying of code; web page,
// node service, documentation, tutorial and file transfer tabs.
#include "pagekeeper/tab_manager.h"

#include "alertbox/msg_box.h"
#include "pagekeeper/web_address.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

// ---- Graph, profile and code tabs.

void TabManager::create_chartpane(WSTab *parent_sheetview)
{
    ++last_tab_id;
    if (!_check_open_tab_limit())
        return;
    const DataFramePtr df = parent_sheetview->wsm->df();
    QStringList column_list;
    QStringList type_list;
    // A worksheet asks for a graph only once it is ready, and so has a table; should it have
    // none, the graph tab opens with no columns to offer rather than failing the request.
    if (df) {
        column_list = df->column_names();
        type_list = df->type_names();
    }
    const QStringList selected_col_list = parent_sheetview->get_selected_columns(false);
    const QString tab_name = _get_session_unique_tab_name(parent_sheetview->tab_name() + QStringLiteral(" graph"));
    _open_and_add(tab_factory.create_chartpane({.tab_id = last_tab_id,
                                                .tab_name = tab_name,
                                                .runtimecontext = runtimecontext,
                                                .df = df,
                                                .parent_tab_name = parent_sheetview->tab_name(),
                                                .column_list = column_list,
                                                .type_list = type_list,
                                                .selected_col_list = selected_col_list}));
}

void TabManager::create_reportpane(const CloudNodePtr &cloud_node, const QString &tab_name, const QString &profile_uuid)
{
    ++last_tab_id;
    if (!_check_open_tab_limit())
        return;
    const QString unique_name = _get_session_unique_tab_name(tab_name);
    _open_and_add(tab_factory.create_reportpane({.tab_id = last_tab_id,
                                                 .tab_name = unique_name,
                                                 .runtimecontext = runtimecontext,
                                                 .cloud_node = cloud_node,
                                                 .profile_uuid = profile_uuid}));
}

void TabManager::create_scriptpane(WSTab *parent_sheetview, bool is_sql)
{
    ++last_tab_id;
    const QString tab_name = _generate_scriptpane_name(parent_sheetview->tab_name(), is_sql);
    _open_and_add(tab_factory.create_scriptpane({.tab_id = last_tab_id,
                                                 .tab_name = tab_name,
                                                 .runtimecontext = runtimecontext,
                                                 .parent_sheetview = parent_sheetview,
                                                 .is_sql = is_sql}));
}

QString TabManager::_generate_scriptpane_name(const QString &parent_tab_name, bool is_sql) const
{
    return _get_session_unique_tab_name(parent_tab_name + (is_sql ? QStringLiteral(" sql") : QStringLiteral(" code")));
}

void TabManager::_on_apply_code(int sheetview_id, int scriptpane_id, const QString &custom_code, bool is_sql,
                                const QString &sql_table_name, bool run_on_node)
{
    Tab *tab = get_tab(sheetview_id);
    if (!tab) {
        logger.debug(QStringLiteral("Could not find sheetview_id: ") + QString::number(sheetview_id));
        return;
    }
    if (tab->is_hidden_tab)
        throw MemoryError(QStringLiteral(
            "Cannot apply code to removed worksheet tab. Please load data into a new worksheet and try again."));
    auto *sheetview = qobject_cast<WSTab *>(tab);
    if (!sheetview)
        throw SystemError(QStringLiteral("Code can only be applied to a worksheet tab"));
    // A busy worksheet refuses the code with its own busy box; the code tab then stays open and
    // current, or the user's code would be lost with it.
    const bool accepted = sheetview->ready();
    sheetview->apply_custom_code(
        {.custom_code = custom_code, .is_sql = is_sql, .sql_table_name = sql_table_name, .run_on_node = run_on_node});
    if (!accepted)
        return;
    _display_tab(sheetview);
    if (Tab *scriptpane = get_tab(scriptpane_id))
        delete_tab(scriptpane);
    else
        logger.debug(QStringLiteral("Could not find scriptpane_id: ") + QString::number(scriptpane_id));
}

// ---- Web page, service, documentation, tutorial and file transfer tabs.

void TabManager::_on_open_web_page(const QString &tab_name, const QString &web_url)
{
    // Only http and https pages are shown: a file: or script address in a tab would read or run
    // local content.
    if (!WebAddress::is_web_url(web_url)) {
        logger.warning(QStringLiteral("Refused to open a web page that is not an http or https address"));
        alertbox->error({.msg = QStringLiteral("Only web addresses that start with http:// or https:// can be opened."),
                         .user_error = true});
        return;
    }
    ++last_tab_id;
    if (!_check_open_tab_limit())
        return;
    const QString unique_name = _get_session_unique_tab_name(tab_name);
    _open_and_add(tab_factory.create_web_page_tab(
        {.tab_id = last_tab_id, .tab_name = unique_name, .runtimecontext = runtimecontext, .web_url = web_url}));
}

void TabManager::_on_open_ext_svc_web_page(const QString &ext_svc_name, const QString &local_url,
                                           const CloudNodePtr &node, const QString &tab_name, const QString &tool_tip)
{
    // A node service is reached only through its local tunnel end: any other host would be
    // shown as if it were the node's service.
    if (!WebAddress::is_loopback_service_url(local_url)) {
        logger.warning(QStringLiteral("Refused to open a node service page that is not on this computer"));
        alertbox->error({.msg = QStringLiteral("A cloud node service can only be shown through an http or https "
                                               "address on this computer (localhost).")});
        return;
    }
    ++last_tab_id;
    if (!_check_open_tab_limit())
        return;
    const QString unique_name = _get_session_unique_tab_name(tab_name);
    _open_and_add(tab_factory.create_ext_svc_tab({.svc_name = ext_svc_name,
                                                  .local_url = local_url,
                                                  .node = node,
                                                  .tab_id = last_tab_id,
                                                  .tab_name = unique_name,
                                                  .runtimecontext = runtimecontext,
                                                  .tool_tip = tool_tip}));
}

Tab *TabManager::_find_doc_tab(bool help) const
{
    for (Tab *tab : tab_list) {
        if (help ? qobject_cast<HelpTab *>(tab) != nullptr : qobject_cast<TutorialTab *>(tab) != nullptr)
            return tab;
    }
    return nullptr;
}

void TabManager::_open_doc_tab(bool help, bool use_development_server)
{
    // Found by kind: a worksheet that happens to bear the name "Docs" is not the documentation.
    Tab *tab = _find_doc_tab(help);
    if (!tab) {
        ++last_tab_id;
        const DocTabArgs args{.tab_id = last_tab_id,
                              .tab_name = help ? QString::fromLatin1(AppDef::HELP_TAB_NAME)
                                               : QString::fromLatin1(AppDef::TUTORIAL_TAB_NAME),
                              .runtimecontext = runtimecontext,
                              .tool_tip = help ? QStringLiteral("Vantrel AI documentation")
                                               : QStringLiteral("Vantrel AI tutorial"),
                              .use_development_server = use_development_server};
        std::unique_ptr<Tab> created;
        if (help)
            created = tab_factory.create_help_tab(args);
        else
            created = tab_factory.create_tutorial_tab(args);
        tab = _open_and_add(std::move(created));
        if (!tab)
            return;
    } else if (tab->is_hidden_tab) {
        // Its page was taken out (no embedded browser): put it back.
        add_tab(tab);
        return;
    }
    _display_tab(tab);
}

void TabManager::_on_open_help(bool use_development_server) { _open_doc_tab(true, use_development_server); }

void TabManager::_on_open_tutorial(bool use_development_server) { _open_doc_tab(false, use_development_server); }

void TabManager::_on_file_transfer_request(const FileTransferDefPtr &file_transfer_def)
{
    try {
        ++last_tab_id;
        const QString tab_name = _get_session_unique_tab_name(QStringLiteral("File Transfer"));
        // Listed only once open() succeeded: a transfer that cannot start leaves no entry behind.
        _open_and_add(tab_factory.create_file_transfer_tab({.tab_id = last_tab_id,
                                                            .tab_name = tab_name,
                                                            .runtimecontext = runtimecontext,
                                                            .file_transfer_def = file_transfer_def,
                                                            .state = TabState::READY}));
    } catch (...) {
        const QString trace = vantrelcore::Err::get_err_traceback();
        logger.error(QStringLiteral("Could not start file transfer request"), true);
        alertbox->error({.msg = QStringLiteral("Could not start file transfer request"), .details = trace});
    }
}

}  // namespace vantrel
