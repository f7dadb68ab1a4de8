// Closing tabs: removing a page, deleting a tab (its list entry becomes a placeholder), the
// questions about unsaved work, and closing every tab when the application closes.
#include "pagekeeper/tab_manager.h"

#include <QTabWidget>
#include <QToolBar>

#include "alertbox/msg_box.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "tab/deleted_tab.h"

namespace vantrel {

// Picks the tab in a fixed order: options.tab, then the page at tab_holder_index, then tab_id,
// then the current tab. With tab_holder_index 2 and tab_id 7, where page 2 belongs to tab 5, tab 5
// is closed. Explore and Cloud tabs only lose their page and stay listed for reuse; other kinds
// are deleted.
void TabManager::close_tab(const CloseTabOptions &options)
{
    Tab *tab = options.tab;
    if (!tab) {
        int tab_id = options.tab_id;
        if (options.tab_holder_index >= 0)
            tab_id = get_tab_id(options.tab_holder_index);
        if (tab_id >= 0)
            tab = get_tab(tab_id);
        if (!tab)
            tab = get_current_tab();
        if (!tab)
            return;
    }
    // Only worksheets and code tabs have a question here; another kind with changes closes without
    // one.
    if (tab->has_changes() && AppDef::WARN_WHILE_GUI_CLOSING && options.ask_close_confirmation) {
        if (qobject_cast<WSTab *>(tab)) {
            const auto answer = alertbox->question(
                {.msg = QStringLiteral("Worksheet is not saved.\n\nDo you still want to close it?"),
                 .title = QStringLiteral("Not Saved"),
                 .buttons = MsgBox::Yes | MsgBox::No,
                 .default_button = MsgBox::No});
            if (answer != MsgBox::Yes)
                return;
        } else if (auto *code_tab = qobject_cast<CodeTab *>(tab)) {
            const QString kind = code_tab->is_sql ? QStringLiteral("SQL") : QStringLiteral("code");
            const auto answer = alertbox->question(
                {.msg = QStringLiteral("Your ") + kind
                     + QStringLiteral(" is not applied to the worksheet.\nAre you sure you want to close it?"),
                 .title = QStringLiteral("Code not Applied"),
                 .buttons = MsgBox::Yes | MsgBox::No,
                 .default_button = MsgBox::Yes});
            if (answer != MsgBox::Yes)
                return;
        }
    }

    // Placeholders of closed tabs are deleted like any other tab: each gives way to a new one.
    if (qobject_cast<ExploreTab *>(tab) || qobject_cast<CloudTab *>(tab))
        remove_tab(tab);
    else
        delete_tab(tab);

    // Counts pages, not list entries: hidden tabs and placeholders may still be in tab_list when
    // this reaches 0.
    if (tab_holder()->count() == 0)
        runtimecontext->toolbar->setVisible(true);
}

// Asks at most one question for all tabs together. False means the user declined and no tab was
// closed.
bool TabManager::close_all_tabs_with_confirmation()
{
    bool needs_question = false;
    for (Tab *tab : std::as_const(tab_list)) {
        if (tab && tab->has_changes() && AppDef::WARN_WHILE_GUI_CLOSING) {
            needs_question = true;
            break;
        }
    }
    if (needs_question) {
        const auto answer = alertbox->question(
            {.msg = QStringLiteral("You have unsaved work.\n\nDo you still want to close the app?"),
             .title = QStringLiteral("Not Saved"),
             .buttons = MsgBox::Yes | MsgBox::No,
             .default_button = MsgBox::No});
        if (answer != MsgBox::Yes)
            return false;
    }
    _close_all_tabs_without_confirmation();
    return true;
}

void TabManager::_close_all_tabs_without_confirmation()
{
    // Entries are replaced in place while the walk goes on: each position is visited once.
    const qsizetype count = tab_list.size();
    for (qsizetype i = 0; i < count && i < tab_list.size(); ++i) {
        // A null entry must be skipped, because close_tab() would take a null tab as a request to
        // close the current one.
        if (Tab *tab = tab_list.at(i))
            close_tab({.tab = tab, .ask_close_confirmation = false});
    }
}

// Takes the page out of the tab holder without destroying it; the tab keeps its list entry and can
// be shown again.
void TabManager::remove_tab(Tab *tab)
{
    if (!tab)
        tab = get_current_tab();
    if (!tab)
        return;
    // The index is -1 for a tab that is already hidden, which then only has its flags set.
    const int index = tab_holder()->indexOf(tab->tab_widget);
    if (index > -1)
        tab_holder()->removeTab(index);
    tab->is_hidden_tab = true;
    runtimecontext->shift_pressed = false;
    runtimecontext->ctl_pressed = false;
}

void TabManager::delete_tab(Tab *tab)
{
    if (!tab)
        return;
    // The page goes first, while the tab is still listed: removing the current page makes Qt emit
    // currentChanged, and the focus switch finds the tab losing focus by walking tab_list.
    remove_tab(tab);
    tab->remove_actions();
    tab->delete_();
    _replace_with_deleted_tab(tab);
    runtimecontext->shift_pressed = false;
    runtimecontext->ctl_pressed = false;
}

// Swaps the tab for a placeholder with the same id at the same position, so the list keeps its
// length and order. Tab 5 named "Sheet" at position 2 becomes a DeletedTab with id 5, named
// "Sheet_deleted", at position 2.
void TabManager::_replace_with_deleted_tab(Tab *tab)
{
    const int tab_id = tab->tab_id;
    const QString deleted_name = tab->tab_name() + QStringLiteral("_deleted");
    QList<Tab *> replaced;
    const qsizetype count = tab_list.size();
    for (qsizetype i = 0; i < count; ++i) {
        Tab *entry = tab_list.at(i);
        if (!entry || entry->tab_id != tab_id)
            continue;
        auto placeholder = Tab::create<DeletedTab>(tab_id, deleted_name, runtimecontext);
        // The list takes over the placeholder here; the old entry is now held only by `replaced`
        // until it is disposed of below.
        tab_list[i] = placeholder.release();
        // Each pointer is collected once, so a tab listed twice is not disposed of twice.
        if (!replaced.contains(entry))
            replaced.append(entry);
    }
    // A tab that was not in the list gets the same clean-up.
    if (!replaced.contains(tab))
        replaced.append(tab);
    for (Tab *entry : std::as_const(replaced)) {
        _remove_delete_after_open_file(entry);
        if (entry == single_explore_tab)
            single_explore_tab = nullptr;
        if (entry == single_explore_temp_tab)
            single_explore_temp_tab = nullptr;
        if (entry == single_nodepane)
            single_nodepane = nullptr;
        // Comes last, after the temporary file entry keyed by this pointer and the single_*
        // pointers are cleared, so none of them outlives the tab.
        _dispose(entry);
    }
}

}  // namespace vantrel
