/*
 * Shows a worksheet's data source, sampling settings and cloud node in one window and passes the
 * whole dialog object to a callback when the user accepts. Construction stores the arguments,
 * fills the node combo, binds the labels and then arranges the widgets for the task; later steps
 * rely on what earlier ones set up. Picking another data source hides the window, raises a task
 * through the application signals and shows the window again when that task reports back. Two
 * flags, one for a pending task and one for a caller that has let go, decide together when the
 * object deletes itself.
 */
#include "modeldialogs/cloud_worker_config_dialog.h"

#include "browsebase/explore_task.h"
#include "commonwidgets/sampling_settings_widget.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "shared/text_util.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/conn/conn_conf.h"
#include "vantrelcore/log_manager.h"

#include <QLabel>
#include <QMutexLocker>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <cmath>

namespace vantrel {

using vantrelcore::VTLConn;

namespace {

// Both texts stay in place for each task that _initialize_ui_with_reason gives no wording of its
// own.
const QString DEFAULT_TITLE = QStringLiteral("Cloud Node Worker Configuration");
const QString DEFAULT_SUB_TITLE = QStringLiteral(
    "View and edit the cloud node worker configuration that powers your worksheet. Change sampling settings or load a "
    "different data source. Move to an entirely new cloud node if you need more capacity.");

// An empty optional is passed on as it is, so TextUtil chooses the text for an unknown size.
QString bytes_text(std::optional<qint64> bytes)
{
    return QString::fromStdString(TextUtil::bytes_to_text(bytes));
}

}  // namespace

// The parameters share their names with members and hide them in this body, hence the explicit
// this->. Several are moved from, so anything added below should read the members. conn_conf must
// not be null, since binding the data source dereferences it.
CloudWorkerConfigDialog::CloudWorkerConfigDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                                 OkCallback on_cloud_worker_config_ok, int parent_tab_id, ConnConfPtr conn_conf,
                                                 SamplingSettingsPtr sampling_settings, CloudWorkerConfigTask task,
                                                 CloudNodePtr node, std::optional<QString> worker_id)
    : VTLDialog(parent, runtimecontext), ui(std::make_unique<Ui_CloudWorkerConfigDialogBase>())
{
    ui->setupUi(this);
    if (icons)
        setWindowIcon(icons->cloud_icon);
    this->on_cloud_worker_config_ok = std::move(on_cloud_worker_config_ok);
    this->parent_tab_id = parent_tab_id;
    this->conn_conf = std::move(conn_conf);
    _sampling_settings = std::move(sampling_settings);
    this->task = task;
    this->node = std::move(node);
    this->worker_id = std::move(worker_id);
    ui->header_img_label->setPixmap(QPixmap(QStringLiteral(":/rc/img/toolbar/cloud-worker-config.png"))
                                        .scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // What the data source and the node say about themselves (file names, node names, ids,
    // versions) is text from outside: shown as it stands, never as rich text.
    for (QLabel *label : {ui->data_source_label, ui->region_name_value_label, ui->cloud_node_name_value_label,
                          ui->instance_id_value_label, ui->instance_type_value_label, ui->cloud_node_state_value_label,
                          ui->node_version_value_label, ui->worker_id_value_label, ui->process_id_value_label})
        label->setTextFormat(Qt::PlainText);
    change_font_size(ui->node_details_button, {.increment_size = 1});
    connect(ui->node_details_button, &QToolButton::pressed, this, &CloudWorkerConfigDialog::_on_node_details_button);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &CloudWorkerConfigDialog::_on_ok);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &CloudWorkerConfigDialog::_on_cancel);
    connect(ui->reload_button, &QPushButton::clicked, this, &CloudWorkerConfigDialog::_on_reload);
    connect(ui->replicate_button, &QPushButton::clicked, this, &CloudWorkerConfigDialog::_on_replicate);
    connect(ui->cloud_nodes_combo, &QComboBox::currentIndexChanged, this, &CloudWorkerConfigDialog::_selected_cloud_node_changed);
    connect(ui->data_source_tool_button, &QToolButton::clicked, this, &CloudWorkerConfigDialog::_data_source_tool_button_clicked);
    // Needs node to be stored already, because the matching entry is marked and selected by its
    // instance id. The combo's change signal is connected by now, so filling it also runs
    // _selected_cloud_node_changed.
    _populate_cloud_nodes_combo();
    // Must come before _initialize_ui_with_reason: this creates sampling_settings_widget, which
    // the CHANGE_ENGINE layout dereferences.
    refresh_ui();
    _initialize_ui_with_reason();
}

CloudWorkerConfigDialog::~CloudWorkerConfigDialog() = default;

// Letting go while an explore task is pending just records the wish; _explore_task_complete
// repeats the check after the reopened dialog closes.
void CloudWorkerConfigDialog::release()
{
    _released = true;
    _delete_if_done();
}

void CloudWorkerConfigDialog::_delete_if_done()
{
    // All three conditions must hold: the caller has let go, no explore task will reopen the
    // dialog, and it is not on screen. Deletion goes through deleteLater because this can run
    // inside the dialog's own handlers, which must still return through a live object.
    if (_released && !_explore_pending && !isVisible())
        deleteLater();
}

// Rebinds from the members and can be repeated. The node combo is left alone, so the user's choice
// there survives a refresh.
void CloudWorkerConfigDialog::refresh_ui()
{
    _bind_data_source_info();
    _bind_sampling_settings();
    bind_node_info();
}

void CloudWorkerConfigDialog::_initialize_ui_with_reason()
{
    QString title = DEFAULT_TITLE;
    QString sub_title = DEFAULT_SUB_TITLE;
    // Each case emphasises the widgets its task is about or hides those that do not serve it;
    // cases that leave title and sub_title alone keep the defaults.
    switch (task) {
    case CloudWorkerConfigTask::UPLOAD_TO_CLOUD:
        title = QStringLiteral("Move to Cloud");
        sub_title = QStringLiteral("Please select a cloud node below to upload the data and start using cloud features right away");
        // With the details button hidden here and the frame collapsed further down, the node combo
        // remains as the choice to make.
        for (QWidget *w : {static_cast<QWidget *>(ui->data_source_group_box), static_cast<QWidget *>(ui->sampling_settings_groupbox),
                           static_cast<QWidget *>(ui->reload_button), static_cast<QWidget *>(ui->replicate_button),
                           static_cast<QWidget *>(ui->node_details_button)})
            w->setVisible(false);
        break;
    case CloudWorkerConfigTask::LOAD_FROM_ORIGINAL_SOURCE:
        title = QStringLiteral("Load from original source");
        sub_title = QStringLiteral(
            "Please select a cloud node below in order to load fresh data and re-apply steps. You can switch to an entirely new "
            "data source as well.");
        ui->reload_button->setVisible(false);
        ui->node_details_button->setVisible(false);
        highlight_widget(ui->cloud_node_settings_group_box);
        highlight_widget(ui->cloud_nodes_combo);
        break;
    case CloudWorkerConfigTask::CHANGE_DATA_SOURCE:
        highlight_widget(ui->data_source_group_box);
        highlight_widget(ui->data_source_label);
        highlight_widget(ui->data_source_tool_button);
        break;
    case CloudWorkerConfigTask::CHANGE_SAMPLING_SETTINGS:
        highlight_widget(ui->sampling_settings_groupbox);
        break;
    case CloudWorkerConfigTask::CHANGE_ENGINE:
        // Reaches into the child widget's own form, because the engine choice sits among its
        // advanced settings.
        highlight_widget(sampling_settings_widget->ui.advanced_settings_push_button);
        highlight_widget(sampling_settings_widget->ui.selected_advanced_settings_description_label);
        highlight_widget(ui->sampling_settings_groupbox);
        break;
    case CloudWorkerConfigTask::CHANGE_NODE:
        highlight_widget(ui->cloud_node_settings_group_box);
        highlight_widget(ui->cloud_nodes_combo);
        break;
    case CloudWorkerConfigTask::REPLICATE:
        highlight_widget(ui->replicate_button);
        break;
    case CloudWorkerConfigTask::VIEW_NODE_DETAILS:
        highlight_widget(ui->node_details_button);
        _show_cloud_node_details();
        break;
    case CloudWorkerConfigTask::DEFAULT:
        break;
    }
    // Sets arrow and frame together, so the first press of the details button finds them in
    // agreement and opens the frame.
    if (task != CloudWorkerConfigTask::VIEW_NODE_DETAILS)
        _hide_cloud_node_details();
    setWindowTitle(title);
    ui->title_label->setText(sub_title);
    // Comes last, so that the size fits the widgets left visible and the final texts.
    adjustSize();
}

void CloudWorkerConfigDialog::_bind_data_source_info()
{
    // Clears the former picture first, so a failed lookup below does not leave the previous
    // source's icon beside the new description.
    ui->conn_img_label->setText(QString());
    try {
        // A path without a picture is no error: the label then shows an empty picture. Every
        // listed connection type has its picture among the resources, so only an unknown type
        // (which has no path at all, logged below) leaves the label empty from the window.
        const QString path = vantrelcore::VTLConnIcons::get_icon_path(conn_conf->conn_type);
        ui->conn_img_label->setPixmap(QPixmap(path).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } catch (...) {
        // A missing icon is cosmetic: it is logged and the description below is still set.
        logger.debug(QStringLiteral("Could not set connection icon"), true);
    }
    ui->data_source_label->setText(conn_conf->friendly_long_desc());
}

void CloudWorkerConfigDialog::_bind_sampling_settings()
{
    // The widget is created once, with the dialog as its parent, and afterwards loaded with new
    // settings. Creating another on each call would stack a second widget in the layout and lose
    // the highlights set on the first.
    if (!sampling_settings_widget) {
        sampling_settings_widget = new SamplingSettingsWidget(this, runtimecontext, _sampling_settings);
        ui->sampling_settings_vertical_layout->addWidget(sampling_settings_widget);
    } else {
        sampling_settings_widget->initialize(_sampling_settings);
    }
}

void CloudWorkerConfigDialog::_bind_worker_status()
{
    // Called from bind_node_info while the node list's lock is held.
    if (!node)
        return;
    ui->worker_id_value_label->setText(worker_id ? *worker_id : QStringLiteral("None"));
    // Asked also without a worker id: the node object answers that itself, with no figures and
    // no request on the wire, so the labels keep what they show. From outside, the call cannot
    // be told apart from no call; the tests assert the labels and that the node gets no request.
    const auto [process_id, memory] = node->get_worker_stat(worker_id);
    // Either figure may be missing on its own; its label then keeps the text it had.
    if (memory)
        ui->worker_memory_value_label->setText(bytes_text(memory));
    if (process_id)
        ui->process_id_value_label->setText(QString::number(*process_id));
}

// ---- Node choice and details

void CloudWorkerConfigDialog::_populate_cloud_nodes_combo()
{
    QComboBox *combo = ui->cloud_nodes_combo;
    combo->clear();
    // Goes in first, at index 0, so an untouched combo yields no node.
    combo->addItem(QStringLiteral("Please select"), PLEASE_SELECT);
    // Remembered in the loop and applied after the lock is released, so the change handler that
    // setCurrentIndex triggers does not run under the lock.
    std::optional<int> selected;
    // Without a cloud manager the combo holds just its two fixed entries.
    if (runtimecontext && runtimecontext->cloud_manager) {
        // A refresh job swaps the list and rewrites the listed nodes in place under the list's
        // lock, on its own thread: the list and the nodes' flags and texts are read under it.
        QMutexLocker lock(&runtimecontext->cloud_manager->lock());
        // Counts entries added, not nodes listed. It starts at 0 for "Please select"; if the first
        // listed node is not ready and the second is, the second gets index 1.
        int position = combo->count() - 1;
        for (const CloudNodePtr &listed : std::as_const(runtimecontext->cloud_manager->node_list)) {
            if (!listed || !listed->ready)
                continue;
            ++position;
            QString text = listed->name;
            if (node && node->instance_id == listed->instance_id) {
                selected = position;
                text += QStringLiteral(" - current");
            }
            // The entry carries the node pointer as its data, and get_selected_node tells nodes
            // from the two text entries by that type.
            combo->addItem(text, QVariant::fromValue(listed));
        }
    }
    if (selected)
        combo->setCurrentIndex(*selected);
    // Added last, when the combo already has a current entry. Adding it to an empty combo would
    // make it current, and the change handler would then cancel the dialog.
    combo->addItem(QStringLiteral("Launch New"), LAUNCH_NEW);
}

void CloudWorkerConfigDialog::bind_node_info()
{
    if (!node)
        return;
    // A listed node's figures are rewritten by refresh jobs under the node list's lock.
    QMutexLocker lock(runtimecontext ? runtimecontext->node_list_lock() : nullptr);
    // A reference into the node, so it is to be used just while the lock above is held.
    const vantrelcore::CloudInstanceTypeDef &type = node->instance_type_def;
    ui->region_name_value_label->setText(node->region_name());
    ui->cloud_node_name_value_label->setText(node->name);
    ui->instance_id_value_label->setText(node->instance_id);
    ui->instance_type_value_label->setText(type.instance_type);
    ui->cloud_node_state_value_label->setText(vantrelcore::to_display_state(node->state).value);
    ui->node_version_value_label->setText(node->version);
    ui->cpu_value_label->setText(QString::number(type.cpu_cores));
    ui->gpu_value_label->setText(QString::number(type.gpu_cores));
    ui->total_memory_value_label->setText(QString::number(type.memory_gb) + QStringLiteral(" GB"));
    // Without system statistics the free memory and worker count labels keep what they show.
    if (node->system_stat) {
        ui->free_memory_value_label->setText(bytes_text(node->free_mem_bytes));
        // No percentage without a known total.
        const double total_bytes = type.memory_gb * 1024.0 * 1024.0 * 1024.0;
        // Truncated, not rounded: 5 GB free of 16 GB is 31.25 percent and shows as 31. An unknown
        // free figure or a total of 0 gives an empty text, which also avoids a division by zero.
        ui->free_memory_percentage_value_label->setText(
            total_bytes > 0 && node->free_mem_bytes
                ? QString::number(static_cast<qint64>(std::trunc(double(*node->free_mem_bytes) * 100.0 / total_bytes)))
                : QString());
        ui->workers_value_label->setText(QString::number(node->workers_count));
    }
    _bind_worker_status();
}

// Reads the arrow rather than the frame's isVisible(), which is false for any child while the
// dialog itself is not shown, as during construction. Arrow and frame must therefore be changed
// together, as the two methods below do.
bool CloudWorkerConfigDialog::is_node_details_visible() const
{
    return ui->node_details_button->arrowType() == Qt::DownArrow;
}

void CloudWorkerConfigDialog::_show_cloud_node_details()
{
    ui->node_details_button->setArrowType(Qt::DownArrow);
    ui->cloud_node_details_frame->setVisible(true);
    adjustSize();
}

void CloudWorkerConfigDialog::_hide_cloud_node_details()
{
    ui->node_details_button->setArrowType(Qt::RightArrow);
    ui->cloud_node_details_frame->setVisible(false);
    adjustSize();
}

void CloudWorkerConfigDialog::_on_node_details_button()
{
    if (is_node_details_visible())
        _hide_cloud_node_details();
    else
        _show_cloud_node_details();
}

// Requires the exact stored type, not just a possible conversion, so the text entries at both ends
// of the combo give null.
CloudNodePtr CloudWorkerConfigDialog::get_selected_node() const
{
    const QVariant data = ui->cloud_nodes_combo->currentData();
    return data.canConvert<CloudNodePtr>() && data.metaType() == QMetaType::fromType<CloudNodePtr>() ? data.value<CloudNodePtr>() : nullptr;
}

// Takes the choices from the widget as they stand now; _sampling_settings holds what was last
// loaded into it.
SamplingSettingsPtr CloudWorkerConfigDialog::get_selected_sampling_settings() const
{
    return sampling_settings_widget->get_selected_sampling_settings();
}

// Treats "Launch New" as a command rather than a choice. The type check makes sure the match is
// with the text entry and not with a node's data.
void CloudWorkerConfigDialog::_selected_cloud_node_changed()
{
    if (ui->cloud_nodes_combo->currentData().toString() == LAUNCH_NEW
        && ui->cloud_nodes_combo->currentData().metaType() == QMetaType::fromType<QString>()) {
        // Closes first, so the launch request is raised with this dialog already out of the way.
        // It ends as a cancel, so the OK callback does not run.
        _on_cancel();
        if (runtimecontext && runtimecontext->signals)
            runtimecontext->signals->on_create_new_node();
    }
}

// Falls back to the application's current ready node. If there is none, or the combo does not list
// it, the selection stays as it is.
void CloudWorkerConfigDialog::_set_current_node_as_selected()
{
    const CloudNodePtr current = runtimecontext ? runtimecontext->current_ready_node : nullptr;
    if (!current)
        return;
    // Entries are matched by instance id: the selector and the list may hold distinct objects.
    for (int i = 0; i < ui->cloud_nodes_combo->count(); ++i) {
        const QVariant data = ui->cloud_nodes_combo->itemData(i);
        // Skips the two text entries, which hold no node to compare.
        if (data.metaType() != QMetaType::fromType<CloudNodePtr>())
            continue;
        const CloudNodePtr entry = data.value<CloudNodePtr>();
        if (entry && entry->instance_id == current->instance_id) {
            ui->cloud_nodes_combo->setCurrentIndex(i);
            return;
        }
    }
}

void CloudWorkerConfigDialog::_set_selected_node_as_none()
{
    // Looks the entry up by its data, so neither its position nor its shown text matters here.
    const int index = ui->cloud_nodes_combo->findData(PLEASE_SELECT);
    if (index > -1)
        ui->cloud_nodes_combo->setCurrentIndex(index);
}

// ---- Buttons

void CloudWorkerConfigDialog::_on_ok()
{
    // Accepting comes first, so the callback runs with the dialog hidden. It can read the selected
    // node, the sampling settings and the request flags from the reference, and may call
    // release(), because the deletion is deferred.
    accept();
    if (on_cloud_worker_config_ok)
        on_cloud_worker_config_ok(*this);
}

void CloudWorkerConfigDialog::_on_cancel()
{
    reject();
}

void CloudWorkerConfigDialog::_on_reload()
{
    // Set before _on_ok, since the callback runs inside that call and would otherwise miss the
    // request.
    reload_requested = true;
    _on_ok();
}

void CloudWorkerConfigDialog::_on_replicate()
{
    // As with reload, the flag has to be in place before the callback runs.
    replicate_requested = true;
    _on_ok();
}

// ---- Data source

void CloudWorkerConfigDialog::_data_source_tool_button_clicked()
{
    // With no signals to carry the task, the dialog stays open and unchanged.
    if (!runtimecontext || !runtimecontext->signals)
        return;
    // The handler may run after this dialog is gone; then it does nothing.
    QPointer<CloudWorkerConfigDialog> guard(this);
    const ExploreTaskPtr explore_task = ExploreTask::new_source_task(
        parent_tab_id, conn_conf->conn_type, [guard](const ExploreTaskPtr &finished_task, const ExploreResultPtr &result) {
            if (guard)
                guard->_explore_task_complete(finished_task, result);
        });
    // Must be set before hide(), which ends a running exec(). The opener then gets control back
    // and may call release(), and this flag keeps the dialog alive for the task's result.
    _explore_pending = true;
    runtimecontext->signals->on_start_explore_task(explore_task);
    hide();
}

// Reopens the dialog whether or not a source was chosen. A cancelled or empty result leaves the
// former connection and sampling settings in place.
void CloudWorkerConfigDialog::_explore_task_complete(const ExploreTaskPtr &, const ExploreResultPtr &explore_result)
{
    // Cleared before the dialog is shown again, or the check at the end would refuse to delete it.
    _explore_pending = false;
    if (runtimecontext && runtimecontext->signals)
        runtimecontext->signals->on_display_tab(parent_tab_id);
    if (explore_result && !explore_result->cancelled && explore_result->conn_conf) {
        conn_conf = explore_result->conn_conf;
        _sampling_settings = explore_result->sampling_settings;
        // A local file or in-memory source drops the node choice. For example, going from a
        // database to a local file puts the combo back on "Please select" and folds the details
        // away.
        if (conn_conf->conn_type == VTLConn::LOCAL_FILE || conn_conf->conn_type == VTLConn::IN_MEMORY) {
            _set_selected_node_as_none();
            _hide_cloud_node_details();
        } else if (!get_selected_node()) {
            // Runs just when no node is selected, so a choice the user already made is kept.
            // Coming back from a local file to another kind of source selects the current ready
            // node, if it is listed.
            _set_current_node_as_selected();
        }
    }
    // Just these two parts depend on the explore result. The node member is unchanged, so its
    // labels need no new binding.
    _bind_data_source_info();
    _bind_sampling_settings();
    adjustSize();
    // Blocks until the dialog closes again. The opener's own exec() ended when the dialog hid, so
    // an acceptance now reaches it through the callback rather than a return value.
    exec();
    // Carries out a release() made while the task was pending. If the user started another explore
    // task from the reopened dialog, the pending flag is set again, so nothing is deleted here and
    // that task's completion repeats the check.
    _delete_if_done();
}

}  // namespace vantrel
