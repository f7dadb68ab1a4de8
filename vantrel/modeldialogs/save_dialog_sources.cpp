// The save dialog's data source and destination: the data combos, local files through the
// save-file dialog, every other type through a temporary explore task, and OK.
#include "modeldialogs/save_dialog.h"

#include "modeldialogs/explore_guard.h"

#include "alertbox/prompt.h"
#include "browsebase/explore_task.h"
#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/conn/conn_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QFileInfo>
#include <QPointer>
#include <QSignalBlocker>
#include <stdexcept>

namespace vantrel {

using vantrelcore::CoreDef;
using vantrelcore::VTLConn;
using vantrelcore::VTLConns;

namespace {

const QString PLEASE_CLICK = QStringLiteral("Please click ... to select");

// Suffixes in any letter case: a worksheet named a.VTL is still a worksheet file, not data to
// export. A data suffix in capitals never gets this far while saving: can_write_locally()
// refuses it first, since the export job tells the data types by their exact endings.
bool ends_with(const QString &path, const QString &suffix)
{
    return path.endsWith(suffix, Qt::CaseInsensitive);
}

// The suffix a file-type filter names, such as ".csv" of "Comma Separated (*.csv)"; empty when
// it names none.
QString filter_suffix(const QString &filter)
{
    const qsizetype open = filter.indexOf(QStringLiteral("(*."));
    const qsizetype close = open < 0 ? -1 : filter.indexOf(QLatin1Char(')'), open);
    return close < 0 ? QString() : filter.mid(open + 2, close - open - 2).trimmed();
}

// The types a local file picked while saving can be written as: the worksheet itself (any
// name), or its data exported by the export job, which tells the types by these exact endings.
bool can_write_locally(const QString &path)
{
    if (ends_with(path, CoreDef::APP_FILE_TYPE))
        return true;
    for (const char *suffix : {".csv", ".xlsx", ".json", ".parquet"})
        if (path.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

}  // namespace

SaveDialog::Side SaveDialog::_side(bool is_input) const
{
    if (is_input)
        return {ui->input_data_combo, ui->input_conn_summary_label, ui->input_conn_edit, ui->input_conn_browse_button};
    return {ui->output_data_combo, ui->output_conn_summary_label, ui->output_conn_edit, ui->output_conn_browse_button};
}

void SaveDialog::_populate_input_output_combos(bool include_local_file)
{
    ui->input_data_combo->clear();
    ui->input_data_combo->addItem(QString());
    ui->input_data_combo->setItemText(0, QStringLiteral("Please select source"));
    ui->output_data_combo->clear();
    ui->output_data_combo->addItem(QString());
    ui->output_data_combo->setItemText(0, QStringLiteral("Please select destination"));
    for (const VTLConn type : VTLConns::all()) {
        if (type == VTLConn::IN_MEMORY || (type == VTLConn::LOCAL_FILE && !include_local_file))
            continue;
        QIcon icon;
        icon.addFile(vantrelcore::VTLConnIcons::get_icon_path(type));
        const QString name = vantrelcore::VTLConnNames::get_name(type);
        ui->input_data_combo->addItem(icon, name, static_cast<int>(type));
        ui->output_data_combo->addItem(icon, name, static_cast<int>(type));
    }
}

void SaveDialog::_set_combo_selected_data(QComboBox *data_combo, VTLConn conn_type_to_select)
{
    const int index = data_combo->findData(static_cast<int>(conn_type_to_select), Qt::UserRole);
    if (index >= 0)
        data_combo->setCurrentIndex(index);
}

void SaveDialog::_update_data_combo(QComboBox *data_combo, VTLConn conn_type)
{
    if (_combo_conn_type(data_combo) == conn_type)
        return;
    // The side's texts were just set from a chosen connection: re-selecting its type must not
    // reset them or start another explore task.
    const QSignalBlocker blocker(data_combo);
    data_combo->setCurrentIndex(data_combo->findData(static_cast<int>(conn_type), Qt::UserRole));
}

void SaveDialog::_show_side_widgets(bool is_input)
{
    const Side side = _side(is_input);
    const std::optional<VTLConn> type = _combo_conn_type(side.data_combo);
    side.summary_label->setVisible(type && *type != VTLConn::LOCAL_FILE);
    side.edit->setVisible(type && *type == VTLConn::LOCAL_FILE);
    side.browse_button->setVisible(type.has_value());
}

void SaveDialog::_input_data_combo_changed()
{
    _handle_conn_widgets(true, ui->input_data_combo, ui->input_conn_summary_label, ui->input_conn_edit,
                         ui->input_conn_browse_button);
}

void SaveDialog::_output_data_combo_changed()
{
    _handle_conn_widgets(false, ui->output_data_combo, ui->output_conn_summary_label, ui->output_conn_edit,
                         ui->output_conn_browse_button);
}

void SaveDialog::_input_conn_browse_button_clicked() { _conn_browse_button_clicked(true, ui->input_data_combo); }

void SaveDialog::_output_conn_browse_button_clicked() { _conn_browse_button_clicked(false, ui->output_data_combo); }

void SaveDialog::_handle_conn_widgets(bool is_input, QComboBox *data_combo, QLabel *conn_summary_label,
                                      QLineEdit *conn_edit, QToolButton *conn_browse_button)
{
    conn_summary_label->hide();
    conn_summary_label->setText(PLEASE_CLICK);
    conn_edit->hide();
    conn_edit->setPlaceholderText(QStringLiteral("Please type path or click ... to select"));
    conn_edit->clear();
    conn_browse_button->hide();
    const std::optional<VTLConn> type = _combo_conn_type(data_combo);
    if (!type)
        return;
    conn_browse_button->show();
    if (*type == VTLConn::LOCAL_FILE) {
        conn_edit->show();
        return;
    }
    conn_summary_label->show();
    if (!wsm->webs_client) {
        _show_needs_cloud_node_error();
        return;
    }
    _start_explore(is_input, type);
}

void SaveDialog::_conn_browse_button_clicked(bool is_input, QComboBox *data_combo)
{
    // A worksheet is always saved to a local file, whatever the hidden combo holds.
    const std::optional<VTLConn> type = save_mode ? std::nullopt : _combo_conn_type(data_combo);
    _start_explore(is_input, type);
}

void SaveDialog::_start_explore(bool is_input, std::optional<VTLConn> conn_type)
{
    if (!conn_type || *conn_type == VTLConn::LOCAL_FILE) {
        const std::optional<QString> path = _show_local_file_dialog();
        if (!path || path->isEmpty())
            return;
        if (save_mode) {
            if (!can_write_locally(*path)) {
                alertbox->error({.msg = QStringLiteral("%1 cannot be written: a worksheet is saved as a Vantrel AI Worksheet (*%2) "
                                                       "file, and its data is exported to a .csv, .xlsx or .json file.\n"
                                                       "Please choose one of these types.")
                                            .arg(QFileInfo(*path).fileName(), CoreDef::APP_FILE_TYPE),
                                 .title = QStringLiteral("Unsupported file type"),
                                 .user_error = true});
                return;
            }
            if (!ends_with(*path, CoreDef::APP_FILE_TYPE))
                ui->operation_combo->setCurrentText(_get_save_mode_combo_text(SaveMode::EXPORT_DATA));
            if (ends_with(*path, QStringLiteral(".parquet"))) {
                alertbox->error({.msg = QStringLiteral("Parquet files need to be processed on a cloud node. \nPlease select a cloud file "
                                                       "as data destination"),
                                 .title = QStringLiteral("Cloud node needed"),
                                 .user_error = true});
                return;
            }
            if (ends_with(*path, QStringLiteral(".csv")) || ends_with(*path, QStringLiteral(".xlsx"))
                || ends_with(*path, QStringLiteral(".json"))) {
                _update_data_combo(ui->output_data_combo, VTLConn::LOCAL_FILE);
                _handle_widget_visibility();
            }
        }
        const Side side = _side(is_input);
        side.summary_label->setText(*path);
        side.edit->setText(*path);
        return;
    }
    if (!runtimecontext || !runtimecontext->signals)
        throw std::runtime_error("No explore tab can be asked for a data source");
    const ExploreTaskPtr task = ExploreTask::make({
        .mode = ExploreMode::SAVE,
        .tab_id = parent_tab_id,
        .task_complete_handler = guarded_explore_handler(this, QStringLiteral("SaveDialog explore task")),
        .default_conn_type = *conn_type,
        .ok_button_text = is_input ? QStringLiteral("Select input") : QStringLiteral("Select output"),
        .toolbar_title = is_input ? QStringLiteral("Select input data") : QStringLiteral("Select output destination"),
        .tab_name = is_input ? QStringLiteral("Input") : QStringLiteral("Output destination"),
        .tag = is_input ? QStringLiteral("input") : QStringLiteral("output"),
        .temporary_task = true,
    });
    _explore_pending = true;
    runtimecontext->signals->on_start_explore_task(task);
    // Ends the caller's modal run; the completion handler shows the dialog again.
    hide();
}

std::optional<QString> SaveDialog::_show_local_file_dialog()
{
    const QString worksheet_filter = QStringLiteral("Vantrel AI Worksheet (*") + CoreDef::APP_FILE_TYPE + QLatin1Char(')');
    QString selected_filter = export_data_mode || apply_steps_mode ? QStringLiteral("Comma Separated (*.csv)") : worksheet_filter;
    const QString filter = worksheet_filter
        + QStringLiteral(";; Comma Separated (*.csv);; Excel (*.xlsx);; Parquet (*.parquet);; Csv Part (*.part);; JavaScript "
                         "Object Notation (*.json);;");
    const QString start = runtimecontext ? runtimecontext->last_used_folder : QString();
    QString path = Prompt::getSaveFileName(this, QStringLiteral("Save File"), start, filter, &selected_filter);
    if (path.isEmpty())
        return std::nullopt;
    // A name typed without a suffix is of the type chosen in the dialog: without it a worksheet
    // save would turn into an export that has no type to write.
    if (QFileInfo(path).suffix().isEmpty()) {
        if (path.endsWith(QLatin1Char('.')))
            path.chop(1);
        path += filter_suffix(selected_filter);
    }
    if (runtimecontext)
        runtimecontext->last_used_folder = QFileInfo(path).absolutePath();
    return path;
}

void SaveDialog::_explore_task_complete(const ExploreTaskPtr &explore_task, const ExploreResultPtr &explore_result)
{
    _explore_pending = false;
    if (runtimecontext && runtimecontext->signals)
        runtimecontext->signals->on_display_tab(parent_tab_id);
    // An accepted result always names the chosen connection; one without it has nothing to
    // describe or store, so the side keeps what it had, as after a cancel.
    if (explore_result && !explore_result->cancelled && explore_result->conn_conf) {
        const ConnConfPtr conf = explore_result->conn_conf;
        if (explore_task->tag == QLatin1String("input")) {
            _input_conn_conf = conf;
            input_node = explore_result->node;
            input_eng_conf = explore_result->eng_conf;
            ui->input_conn_summary_label->setText(conf->friendly_desc());
            ui->input_conn_edit->setText(conf->friendly_desc());
            _update_data_combo(ui->input_data_combo, conf->conn_type);
        } else if (explore_task->tag == QLatin1String("output")) {
            _output_conn_conf = conf;
            output_node = explore_result->node;
            output_eng_conf = explore_result->eng_conf;
            ui->output_conn_summary_label->setText(conf->friendly_long_desc());
            ui->output_conn_edit->setText(conf->friendly_desc());
            _update_data_combo(ui->output_data_combo, conf->conn_type);
        } else {
            _delete_if_done();
            throw std::invalid_argument(QStringLiteral("Unknown explore task tag %1").arg(explore_task->tag).toStdString());
        }
        if (input_node && input_eng_conf)
            ui->cloud_node_label->setText(input_node->short_desc() + QStringLiteral(" Cloud Node and ") + input_eng_conf->friendly_desc()
                                          + QStringLiteral(" engine will be used to apply steps."));
        // The re-selection above runs without the combo's handler, so the side rows are laid out
        // again here; this also takes away a warning of an earlier answer, so that the line only
        // ever shows a warning that holds for what both sides hold now.
        _handle_widget_visibility();
        if (input_node && output_node && input_node->instance_id != output_node->instance_id)
            _display_warning(QStringLiteral("Warning: Data source and destination Cloud Nodes are different. \nSource: ")
                             + input_node->short_desc() + QStringLiteral(" (will be used)\nDestination: ") + output_node->short_desc()
                             + QStringLiteral(" (will be ignored)"));
        if (input_eng_conf && output_eng_conf && !(*input_eng_conf == *output_eng_conf))
            _display_warning(QStringLiteral("Warning: Data processing engines are different. \nSource: ") + input_eng_conf->friendly_desc()
                             + QStringLiteral(" (will be used)\nDestination: ") + output_eng_conf->friendly_desc()
                             + QStringLiteral(" (will be ignored)"));
    }
    adjustSize();
    exec();
    _delete_if_done();
}

void SaveDialog::_on_ok()
{
    // The caller reads and checks what the dialog designates: a missing destination or source
    // reaches it as none. A local destination whose rows text is no whole number cannot even be
    // read (output_conn_conf throws), so that alone is refused here, with the dialog left as the
    // user left it.
    const std::optional<VTLConn> output_type = _combo_conn_type(ui->output_data_combo);
    const bool local_output = !output_type || *output_type == VTLConn::LOCAL_FILE;
    if (local_output && !ui->output_conn_edit->text().isEmpty() && !included_rows()) {
        alertbox->error({.msg = QStringLiteral("Please enter a whole number of rows to include"), .user_error = true});
        return;
    }
    accept();
    if (on_dialog_ok)
        on_dialog_ok(*this);
}

}  // namespace vantrel
