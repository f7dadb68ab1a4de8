#pragma once
// How the tab manager builds each kind of tab, the node selector and the settings dialog: one
// function per kind. The installed factory builds the application's kinds; tests and the
// modules that bring their own kinds install others. Every tab comes back initialised. GUI thread.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "chartpane/graph_tab.h"
#include "eventhub/event_types.h"
#include "reportpane/profile_tab.h"
#include "browsebase/explore_task.h"
#include "browsepane/explore_tab.h"
#include "browserpane/ext_svc_tab.h"
#include "browserpane/help_tab.h"
#include "browserpane/tutorial_tab.h"
#include "browserpane/web_page_tab.h"
#include "copierpane/file_transfer_tab.h"
#include "nodecommon/cloud_node_select.h"
#include "nodepane/cloud_tab.h"
#include "prefs_window/settings_dialog.h"
#include "scriptpane/code_tab.h"
#include "sheetview/ws_tab.h"

namespace vantrel {

struct ExploreTabArgs {
    int tab_id = -1;
    QString tab_name{};
    runtimecontext::AppState *runtimecontext = nullptr;
    ExploreTaskPtr explore_task{};
};

struct CloudTabArgs {
    int tab_id = -1;
    QString tab_name{};
    runtimecontext::AppState *runtimecontext = nullptr;
    TabState state = TabState::UNKNOWN;
};

struct CodeTabArgs {
    int tab_id = -1;
    QString tab_name{};
    runtimecontext::AppState *runtimecontext = nullptr;
    WSTab *parent_sheetview = nullptr;
    bool is_sql = false;
};

struct WebPageTabArgs {
    int tab_id = -1;
    QString tab_name{};
    runtimecontext::AppState *runtimecontext = nullptr;
    QString web_url{};
};

// The documentation and the tutorial tab.
struct DocTabArgs {
    int tab_id = -1;
    QString tab_name{};
    runtimecontext::AppState *runtimecontext = nullptr;
    QString tool_tip{};
    bool use_development_server = false;
};

struct FileTransferTabArgs {
    int tab_id = -1;
    QString tab_name{};
    runtimecontext::AppState *runtimecontext = nullptr;
    FileTransferDefPtr file_transfer_def{};
    TabState state = TabState::READY;
};

struct SettingsDialogArgs {
    QWidget *parent = nullptr;
    runtimecontext::AppState *runtimecontext = nullptr;
    CloudRegionDefPtr region{};
    std::optional<QString> auto_config{};
};

struct TabFactory {
    std::function<std::unique_ptr<WSTab>(const WSTabArgs &)> create_sheetview;
    std::function<std::unique_ptr<ExploreTab>(const ExploreTabArgs &)> create_explore_tab;
    std::function<std::unique_ptr<CloudTab>(const CloudTabArgs &)> create_nodepane;
    std::function<std::unique_ptr<GraphTab>(const GraphTab::Args &)> create_chartpane;
    std::function<std::unique_ptr<ProfileTab>(const ProfileTab::Args &)> create_reportpane;
    std::function<std::unique_ptr<CodeTab>(const CodeTabArgs &)> create_scriptpane;
    std::function<std::unique_ptr<WebPageTab>(const WebPageTabArgs &)> create_web_page_tab;
    std::function<std::unique_ptr<ExtSvcTab>(const ExtSvcTab::Args &)> create_ext_svc_tab;
    std::function<std::unique_ptr<HelpTab>(const DocTabArgs &)> create_help_tab;
    std::function<std::unique_ptr<TutorialTab>(const DocTabArgs &)> create_tutorial_tab;
    std::function<std::unique_ptr<FileTransferTab>(const FileTransferTabArgs &)> create_file_transfer_tab;
    // The selector is a child of `parent`.
    std::function<CloudNodeSelect *(QWidget *parent, std::shared_ptr<vantrelcore::CloudManager>,
                                    runtimecontext::AppState *)>
        create_cloud_node_select;
    std::function<SettingsDialog *(const SettingsDialogArgs &)> create_settings_dialog;

    // The application's kinds.
    static TabFactory defaults();
    // The factory new tab managers start with; defaults() until another is installed.
    static const TabFactory &installed();
    static void install(TabFactory factory);
};

}  // namespace vantrel
