#include "tab/deleted_tab.h"

#include <QWidget>

namespace vantrel {

DeletedTab::DeletedTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext)
    : Tab(tab_id, tab_name, runtimecontext, QString(), TabState::DELETED)
{
    // The page is a child of the tab holder without being one of its pages. Made while the
    // holder is not yet visible, Qt would show it together with the holder, as an empty patch
    // over the tab bar; hidden explicitly, it stays hidden whenever it was made.
    if (tab_widget)
        tab_widget->hide();
}

bool DeletedTab::open(const std::optional<QVariantMap> &) { return true; }

void DeletedTab::_create_actions() {}

void DeletedTab::_create_widgets() {}

}  // namespace vantrel
