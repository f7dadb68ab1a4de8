#include "tab/deleted_tab.h"

namespace vantrel {

DeletedTab::DeletedTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext)
    : Tab(tab_id, tab_name, runtimecontext, QString(), TabState::DELETED)
{
}

bool DeletedTab::open(const std::optional<QVariantMap> &) { return true; }

void DeletedTab::_create_actions() {}

void DeletedTab::_create_widgets() {}

}  // namespace vantrel
