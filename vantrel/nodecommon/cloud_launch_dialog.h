#pragma once
// The launch dialog of a new cloud node: instance family, type and node version, name, disk
// size and automatic shut-down. The caller runs exec() and, when accepted, reads the
// accessors. GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "forms/nodestart_layout.h"
#include "vantrelcore/cloud/cloud_instances.h"
#include "vantrelcore/cloud/cloud_region.h"

#include <QList>
#include <memory>
#include <optional>

namespace vantrelcore {
class CoreConf;
class UserNodeConf;
}  // namespace vantrelcore

namespace vantrel {

class CloudLaunchDialog : public VTLDialog {
public:
    // instance_templates: the region's node versions; none or empty offers no version.
    CloudLaunchDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, vantrelcore::CloudRegionDefPtr region,
                      std::optional<QList<vantrelcore::InstanceTemplate>> instance_templates);
    ~CloudLaunchDialog() override;

    // The chosen instance type; none while the type list is empty.
    std::optional<vantrelcore::CloudInstanceTypeDef> selected_cloud_instance_type_def() const;
    // The chosen node version; none while the version list is empty.
    std::optional<vantrelcore::InstanceTemplate> selected_instance_template() const;
    // The disk size field as a whole number; none when it holds none.
    std::optional<int> entered_disk_size() const;
    QString entered_name() const;

    bool advanced_options_on() const;

    // The short text of a type ("2x | m5.xlarge") or the HTML list of its features.
    static QString _get_instance_type_text(const vantrelcore::CloudInstanceTypeDef &instance_type, bool long_text = false);
    // Reads a release number ("22.10.0") as its components, each a whole number written without
    // leading zeros (any size: "99999999999" is a number too); throws VTLError for any other text.
    static QStringList _parse_version(const QString &text);
    // <0, 0, >0 as a is below, equal to or above b; a missing trailing component counts as 0.
    static int _compare_versions(const QString &a, const QString &b);

    std::unique_ptr<Ui_CloudLaunchDialog> ui;
    vantrelcore::CloudRegionDefPtr region;
    std::optional<QList<vantrelcore::InstanceTemplate>> _instance_templates;
    vantrelcore::CoreConf *core_conf = nullptr;
    vantrelcore::UserNodeConf *user_node_conf = nullptr;

    // Frame.
    void _on_advanced_button();
    void _update_widget_visibility();
    void _create_event_handlers();
    void _create_constraints();
    void _set_defaults();
    void _adjust_last_node_number();
    void _adjust_auto_shutdown();
    void _on_ok();

    // Families, types and node versions.
    void _load_instance_families();
    void _instance_family_changed();
    void _load_instance_types(const QList<vantrelcore::CloudInstanceTypeDef> &instance_types);
    void _instance_type_changed();
    std::optional<QList<vantrelcore::InstanceTemplate>> _get_prepared_instance_templates() const;
    void _populate_instance_template_combobox();
    void _instance_template_changed();

    // Warnings.
    void _compare_selected_version_with_app_version_and_warn_user();
    void _show_version_warning_message(const QString &message);
    void _hide_version_warning_message();
    void _show_instance_type_warning_message(const QString &message);
    void _hide_instance_type_warning_message();

private:
    // What the type and version lists show; an item's data is its position here rather than
    // the definition itself: the definitions stay plain values of the core engine, kept once
    // in these lists that the accessors read, and no item holds a second copy to drift apart.
    QList<vantrelcore::CloudInstanceTypeDef> _listed_types;
    QList<vantrelcore::InstanceTemplate> _listed_templates;
};

}  // namespace vantrel
