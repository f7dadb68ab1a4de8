#pragma once
// The body of the "Cloud" page. Without a stored cloud user it shows how to get an AWS
// account and the button that opens the add-cloud-user dialog; with one, a selector of the
// stored configurations (the default marked, a create-new entry last) and the chosen one's
// details, keys shortened and the secret key never shown. Saving stores the chosen default
// and announces its region. GUI thread.

#include "eventhub/event_types.h"
#include "forms/account_layout.h"
#include "vantrelcore/cloud/cloud_conf.h"
#include "vantrelcore/core_conf.h"

#include <QWidget>

#include <functional>
#include <optional>

class TestCloudPage;

namespace runtimecontext {
class AppState;
}

namespace vantrelcore {
class CloudConfManager;
}

namespace vantrel {

class SettingsCloudUserWidget : public QWidget {
public:
    static inline const QString CREATE_NEW_TEXT = QStringLiteral(" (+) Create New  ");
    static inline const QString DEFAULT_MARKER = QStringLiteral("- (Default)");
    static inline const QString SECRET_SHOWN = QStringLiteral("******");
    // The guide link's address in the form; the widget points it at our own guide.
    static inline const QString FORM_GUIDE_URL = QStringLiteral("http://127.0.0.1/setup-guide/#aws-account-creation");

    SettingsCloudUserWidget(QWidget *parent, runtimecontext::AppState *runtimecontext, CloudRegionDefPtr region,
                            std::function<void()> cloud_user_list_changed);

    vantrelcore::CloudConfPtr _get_default_cloud_conf() const;
    // Stores the chosen configuration as the default and announces its region; with nothing
    // chosen (no configuration, or the create-new entry) it changes nothing.
    void save();
    void refresh_ui();
    // Opens the add-cloud-user dialog; a null region stands for the widget's own.
    void show_add_cloud_user_dialog(CloudRegionDefPtr region = nullptr, std::optional<QString> access_key = std::nullopt,
                                    std::optional<QString> secret_key = std::nullopt);

    // A key longer than 6 characters as its first three, "..." and its last three; else empty.
    static QString shortened_key(const QString &key);

    vantrelcore::Logger &logger;
    runtimecontext::AppState *runtimecontext = nullptr;
    CloudRegionDefPtr region;
    std::function<void()> cloud_user_list_changed;
    vantrelcore::CoreConf &core_conf;
    // The form compiler also keeps the two header spacers as members (horizontalSpacer,
    // horizontalSpacer_2) where a hand-written form would make them local: nothing reads them,
    // and the header layouts own them either way.
    Ui_SettingsCloudUserWidget ui;

private:
    // Its tests drive the selector's own steps, some of which the page never reaches by itself
    // (an empty list is never filled in).
    friend class ::TestCloudPage;

    vantrelcore::CloudConfManager &_conf_manager() const;
    void _prepare_ui_for_new_user();
    void _prepare_ui_for_existing_user();
    void _set_new_user_controls_visible(bool visible);
    void _set_existing_user_controls_visible(bool visible);

    // The selector.
    void _populate_cloud_config_combobox();
    void _selected_cloud_config_changed();
    void _set_cloud_combo_default_index();
    std::optional<int> _get_selected_cloud_user_list_index() const;
    void _show_cloud_conf_details(int list_index);
};

}  // namespace vantrel
