// The two sections, showing and hiding, following the chosen node, and the cloud configuration
// chooser with its typed-key fields.
#include "bucketsource/s3_explorer.h"

#include "bucketsource/s3_widget.h"
#include "eventhub/signal_registry.h"
#include "foldbox/collapsible_box.h"
#include "peekpanel/preview_manager.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

S3Explorer::S3Explorer(const ExplorerArgs &args) : CloudNodeExplorer(args)
{
    conn_type = vantrelcore::VTLConn::S3;
    core_conf = &vantrelcore::core_conf_glbl;
    _connect_to_global_signals();
}

void S3Explorer::_connect_to_global_signals()
{
    runtimecontext->signals->connect_to_on_selected_cloud_node_changed(this, [this] { _on_selected_cloud_node_changed(); });
}

void S3Explorer::_on_selected_cloud_node_changed()
{
    update_node_instance_id_webs_client_dict();
    if (!runtimecontext->current_ready_node)
        hide();
    else if (active_conn_explorer() == this)
        _on_load_buckets(false);
    else
        hide();
}

void S3Explorer::create_widgets_and_event_handlers()
{
    if (widget_box)
        return;
    widget_box = new CollapsibleBox(parent_widget, QStringLiteral("S3 Properties"));
    widget = new S3Widget(parent_widget, explore_task);
    widget_box->setContentLayout(widget->layout());
    // The emptied form widget keeps its form size on the page, above the section: hidden
    // explicitly, it never comes up with the page and takes no clicks meant for the section.
    widget->hide();
    parent_v_layout->insertWidget(0, widget_box, 0, Qt::AlignTop);
    _build_navigate_section(1);
    navigate_widget_box->collapse_layout();
    // Filled before any handler is connected, so filling runs none.
    _setup_ui();
    connect(navigate_tree_view, &QTreeView::expanded, this, &S3Explorer::_on_tree_view_expand);
    connect(navigate_tree_view, &QTreeView::clicked, this, &S3Explorer::_on_tree_view_item_click);
    connect(navigate_tree_view, &QTreeView::doubleClicked, this, &S3Explorer::_on_tree_view_item_double_click);
    connect(widget->ui->browse_bucket_button, &QPushButton::clicked, this, &S3Explorer::_on_browse);
    connect(widget->ui->cloud_config_combo, &QComboBox::activated, this, &S3Explorer::_cloud_config_combo_changed);
    connect(widget->ui->bucket_combo, &QComboBox::currentIndexChanged, this, &S3Explorer::_bucket_combo_changed);
}

void S3Explorer::display()
{
    if (!widget_box)
        create_widgets_and_event_handlers();
    widget_box->setVisible(true);
    widget_box->expand_layout();
    navigate_widget_box->expand_layout();
    navigate_widget_box->setVisible(true);
}

void S3Explorer::hide()
{
    if (preview_manager)
        preview_manager->hide();
    if (!widget_box)
        return;
    widget_box->collapse_layout();
    widget_box->setVisible(false);
    navigate_widget_box->collapse_layout();
    navigate_widget_box->setVisible(false);
}

void S3Explorer::refresh_ui()
{
    if (widget)
        _setup_ui();
}

void S3Explorer::reload() { _on_browse(); }

void S3Explorer::_setup_ui()
{
    _setup_bucket_combo();
    _setup_cloud_config_combo();
    _cloud_config_combo_changed();
}

void S3Explorer::_setup_cloud_config_combo()
{
    QComboBox *combo = widget->ui->cloud_config_combo;
    combo->clear();
    const QList<vantrelcore::CloudConfPtr> configs =
        runtimecontext->cloud_manager ? runtimecontext->cloud_manager->cloud_conf_manager->get_cloud_config_list()
                                      : QList<vantrelcore::CloudConfPtr>();
    const int default_index = core_conf->cloud.default_config_index;
    // The default is the configuration stored at the default index, whatever entries were
    // skipped before it: the index names a place in the stored list, and counting only the
    // offered entries would mark (and preselect) a configuration the user never made the default.
    for (int stored_index = 0; stored_index < configs.size(); ++stored_index) {
        const vantrelcore::CloudConfPtr &conf = configs.at(stored_index);
        if (!conf->cloud_auth) {
            logger.warning(QStringLiteral("Cloud auth is not found for cloud config -> profile : ") + conf->profile +
                           QStringLiteral(" , username: ") + conf->user_name +
                           QStringLiteral(". Discarding to add to cloud config combo..."));
            continue;
        }
        const QString text = conf->user_name + QStringLiteral(" - ") + conf->account_id;
        if (stored_index == default_index) {
            combo->addItem(text + QStringLiteral(" - Default"), QVariant::fromValue(conf));
            combo->setCurrentIndex(combo->count() - 1);
        } else {
            combo->addItem(text, QVariant::fromValue(conf));
        }
    }
    combo->addItem(QStringLiteral("I will enter my credentials"));
}

vantrelcore::CloudConfPtr S3Explorer::selected_cloud_config() const
{
    return widget->ui->cloud_config_combo->currentData().value<vantrelcore::CloudConfPtr>();
}

void S3Explorer::_cloud_config_combo_changed() { _change_access_keys_visible_state(!selected_cloud_config()); }

void S3Explorer::_change_access_keys_visible_state(bool visible)
{
    widget->ui->aws_access_key_edit->setVisible(visible);
    widget->ui->aws_access_key_label->setVisible(visible);
    widget->ui->aws_secret_key_edit->setVisible(visible);
    widget->ui->aws_secret_key_label->setVisible(visible);
}

std::optional<QString> S3Explorer::_default_region() const
{
    if (!runtimecontext->cloud_manager)
        return std::nullopt;
    const vantrelcore::CloudConfPtr conf = runtimecontext->cloud_manager->cloud_conf_manager->get_default_cloud_conf();
    return conf ? conf->cloud_region_name() : std::nullopt;
}

}  // namespace vantrel
