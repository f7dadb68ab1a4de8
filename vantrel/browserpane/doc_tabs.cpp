// The documentation and tutorial tabs.
#include "browserpane/help_tab.h"
#include "browserpane/tutorial_tab.h"
#include "glyphstore/icon_manager.h"
#include "shared/app_def.h"
#include "vantrelcore/docs/vtl_docs_page_url.h"

namespace vantrel {

namespace {

// It ends without a slash, so a path joined to it must bring its own leading one, as the
// tutorial's does.
const QString DEVELOPMENT_SERVER = QStringLiteral("http://127.0.0.1:8000");

}  // namespace

// The address is worked out before the base class is constructed, when no member of the tab exists
// yet, so page_address must depend on its argument alone and not on the state of the object.
HelpTab::HelpTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                 const QString &tool_tip, TabState state, bool use_development_server)
    : WebPageTab(tab_id, tab_name, runtimecontext, page_address(use_development_server), tool_tip, state)
{
}

QString HelpTab::page_address(bool use_development_server)
{
    return use_development_server ? DEVELOPMENT_SERVER : vantrelcore::VTLDocsPageUrl::root();
}

QString HelpTab::page_name() const { return QString::fromLatin1(AppDef::HELP_TAB_NAME); }

std::optional<QIcon> HelpTab::icon() const { return icons()->help_icon; }

TutorialTab::TutorialTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                         const QString &tool_tip, TabState state, bool use_development_server)
    : WebPageTab(tab_id, tab_name, runtimecontext, page_address(use_development_server), tool_tip, state)
{
}

// Both choices lead to the tutorial's start page: the development address is joined here from
// server and path, while the other comes complete from VTLDocsPageUrl. A changed path on one side
// has to be matched on the other.
QString TutorialTab::page_address(bool use_development_server)
{
    return use_development_server ? DEVELOPMENT_SERVER + QStringLiteral("/tutorial/start/")
                                  : vantrelcore::VTLDocsPageUrl::tutorial_start();
}

QString TutorialTab::page_name() const { return QString::fromLatin1(AppDef::TUTORIAL_TAB_NAME); }

std::optional<QIcon> TutorialTab::icon() const { return icons()->tutorial_icon(); }

}  // namespace vantrel
