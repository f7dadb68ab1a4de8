#pragma once
// The settings window: the Cloud, Mlflow, Network and Other pages, each built under its own
// guard. Save verifies and saves the pages one by one, skipping a page that refuses, stopping
// at an error (shown with its kind and text), and writes the core configuration once; it
// closes only when every page passed. Opened with an
// auto-configuration text and show(), it opens the add-cloud-user dialog pre-filled from the
// text. GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "eventhub/event_types.h"
#include "forms/prefs_layout.h"
#include "prefs_window/settings_cloud_tab.h"
#include "prefs_window/settings_pages.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vantrel {

class SettingsDialog : public VTLDialog {
public:
    SettingsDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, CloudRegionDefPtr region = nullptr,
                   std::optional<QString> auto_config = std::nullopt);

    // Shows the dialog without waiting; then, when an auto-configuration text was given (even
    // an empty one), applies it. Such a dialog is deleted once closed.
    void show();
    // Save.
    void accept() override;
    // Opens the add-cloud-user dialog with the region and keys of the text's section
    // "add_cloud_config". Any failure is logged (never a value of the text) and nothing is shown.
    virtual void handle_auto_config();

    // Test seam: called with a page's tab text right before the page is built.
    static inline std::function<void(const QString &tab_name)> before_page_built;

    CloudRegionDefPtr region;
    std::optional<QString> auto_config;
    Ui_SettingsDialog ui;
    QList<SettingsTab *> tab_list;
    SettingsCloudTab *nodepane = nullptr;
    SettingsMlflowTab *mlflow_tab = nullptr;
    SettingsNetworkTab *network_tab = nullptr;
    SettingsGeneralTab *general_tab = nullptr;

    // Appends a page to the tabs and to tab_list, with the icon of `icon_path` when one is given.
    // Public so that tests can add pages the way the constructor does.
    void _add_tab(SettingsTab *tab, const QString &tab_name, const std::optional<QString> &icon_path = std::nullopt);

private:
    void _initialize_tabs();
    void _on_ui_changed();
    // Builds one page under its guard; a failure is shown with `error_msg`.
    template <class Page, class... Args>
    void _build_page(Page *&field, const QString &tab_name, const QString &icon_path, const QString &error_msg,
                     Args &&...args);
    // Runs one step of Save; a failure is logged, shown in a box when `show_box`, and gives
    // false.
    bool _guarded(const std::function<void()> &step, bool show_box = true);
    // Reports a page or the configuration file that could not be saved; called only while the
    // error is being handled.
    void _report_save_failure(const QString &what, bool show_box);
};

}  // namespace vantrel
