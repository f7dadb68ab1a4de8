/*
 * Fills a set of functions, one for each kind of page or dialog, and keeps one such set for the
 * whole process. The shared set starts out as the result of defaults(), on the first call of
 * installed() or install(); install() then overwrites it. A tab manager copies the set when it is
 * constructed, so an install() reaches only managers made afterwards.
 */
#include "pagekeeper/tab_factory.h"

namespace vantrel {

namespace {

TabFactory &installed_factory()
{
    // Built on the first call, not at program start, so a caller that runs during static
    // initialisation still gets a filled factory.
    static TabFactory factory = TabFactory::defaults();
    return factory;
}

}  // namespace

TabFactory TabFactory::defaults()
{
    TabFactory f;
    // The functions capture nothing: what they need comes in with the argument struct, so copies
    // of the factory share no state.
    f.create_sheetview = [](const WSTabArgs &a) { return Tab::create<WSTab>(a); };
    f.create_explore_tab = [](const ExploreTabArgs &a) {
        return Tab::create<ExploreTab>(a.tab_id, a.tab_name, a.runtimecontext, a.explore_task);
    };
    f.create_nodepane = [](const CloudTabArgs &a) {
        return Tab::create<CloudTab>(a.tab_id, a.tab_name, a.runtimecontext, a.state);
    };
    f.create_chartpane = [](const GraphTab::Args &a) { return Tab::create<GraphTab>(a); };
    f.create_reportpane = [](const ProfileTab::Args &a) { return Tab::create<ProfileTab>(a); };
    f.create_scriptpane = [](const CodeTabArgs &a) {
        return Tab::create<CodeTab>(a.tab_id, a.tab_name, a.runtimecontext, a.parent_sheetview, a.is_sql);
    };
    f.create_web_page_tab = [](const WebPageTabArgs &a) {
        return Tab::create<WebPageTab>(a.tab_id, a.tab_name, a.runtimecontext, a.web_url);
    };
    f.create_ext_svc_tab = [](const ExtSvcTab::Args &a) { return Tab::create<ExtSvcTab>(a); };
    // The Docs and Tutorial tabs keep the state their classes take when built without one.
    f.create_help_tab = [](const DocTabArgs &a) {
        return Tab::create<HelpTab>(a.tab_id, a.tab_name, a.runtimecontext, a.tool_tip, TabState::UNKNOWN,
                                    a.use_development_server);
    };
    f.create_tutorial_tab = [](const DocTabArgs &a) {
        return Tab::create<TutorialTab>(a.tab_id, a.tab_name, a.runtimecontext, a.tool_tip, TabState::UNKNOWN,
                                        a.use_development_server);
    };
    f.create_file_transfer_tab = [](const FileTransferTabArgs &a) {
        return Tab::create<FileTransferTab>(a.tab_id, a.tab_name, a.runtimecontext, a.file_transfer_def, a.state);
    };
    // A plain pointer, unlike the tabs' unique_ptr: the selector's Qt parent deletes it.
    f.create_cloud_node_select = [](QWidget *parent, std::shared_ptr<vantrelcore::CloudManager> cloud_manager,
                                    runtimecontext::AppState *state) {
        return new CloudNodeSelect(parent, std::move(cloud_manager), state);
    };
    f.create_settings_dialog = [](const SettingsDialogArgs &a) {
        return new SettingsDialog(a.parent, a.runtimecontext, a.region, a.auto_config);
    };
    return f;
}

const TabFactory &TabFactory::installed() { return installed_factory(); }

// Assigns into the shared object, so a reference taken earlier from installed() sees the new
// functions too.
void TabFactory::install(TabFactory factory) { installed_factory() = std::move(factory); }

}  // namespace vantrel
