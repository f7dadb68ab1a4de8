#include "modeldialogs/save_dialog.h"

#include "alertbox/prompt.h"
#include "browsebase/explore_task.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "shared/text_util.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QIntValidator>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <climits>
#include <stdexcept>

namespace vantrel {

using vantrelcore::CoreDef;
using vantrelcore::VTLConn;
using vantrelcore::VTLConns;

namespace {

bool starts_with(const QString &text, const char *prefix)
{
    return text.toLower().startsWith(QLatin1String(prefix));
}

// Runs a slot's body; an error that cannot occur in normal use goes to the uncaught-exception
// hook instead of crossing the event loop.
template <class F>
void guarded(const char *origin, F &&body)
{
    try {
        body();
    } catch (...) {
        SignalRegistry::report_exception(QString::fromLatin1(origin), std::current_exception());
    }
}

}  // namespace

SaveDialog::SaveDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                       std::shared_ptr<vantrelcore::WorksheetManager> wsm, int parent_tab_id, const QString &tab_name,
                       SaveMode save_mode, OkCallback on_dialog_ok, qint64 row_count)
    : VTLDialog(parent, runtimecontext), ui(std::make_unique<PersistLayout>())
{
    ui->setupUi(this);
    // OK is checked before the dialog closes: the form's own accept goes, _on_ok accepts.
    disconnect(ui->buttonBox, &QDialogButtonBox::accepted, this, nullptr);
    if (icons)
        setWindowIcon(icons->save_icon);
    this->wsm = std::move(wsm);
    _populate_combos();
    change_font_size(ui->input_data_label, {.is_bold = true, .weight = QFont::Bold});
    change_font_size(ui->input_conn_summary_label, {.is_italic = true});
    change_font_size(ui->output_data_label, {.is_bold = true, .weight = QFont::Bold});
    change_font_size(ui->output_conn_summary_label, {.is_italic = true});
    change_font_size(ui->cloud_node_label, {.weight = QFont::Bold, .is_italic = true});
    change_font_size(ui->warning_label, {.is_bold = true, .weight = QFont::Bold});
    // Paths and the descriptions of chosen sources, destinations and nodes are text from
    // outside: shown as they stand, never as rich text.
    for (QLabel *label : {ui->input_conn_summary_label, ui->output_conn_summary_label, ui->cloud_node_label,
                          ui->warning_label})
        label->setTextFormat(Qt::PlainText);
    this->parent_tab_id = parent_tab_id;
    this->tab_name = tab_name;
    this->on_dialog_ok = std::move(on_dialog_ok);
    this->row_count = row_count;
    // Secrets go into a saved worksheet only when the user asks for it.
    ui->save_secrets_check->setChecked(false);
    // The rows field takes digits only: a mistyped count is refused where it is typed instead of
    // failing as a conversion error after OK, when the save is already under way. Text set by
    // the program is not checked, so included_rows() still refuses what is not a count.
    ui->include_data_rows_edit->setValidator(new QIntValidator(0, INT_MAX, ui->include_data_rows_edit));

    connect(ui->advanced_button, &QToolButton::pressed, this, &SaveDialog::_on_advanced_button);
    change_font_size(ui->advanced_button, {.increment_size = 1});
    connect(ui->operation_combo, &QComboBox::currentIndexChanged, this, [this] {
        guarded("SaveDialog operation", [this] { _operation_changed(); });
    });
    connect(ui->include_data_sampling_combo, &QComboBox::currentTextChanged, this,
            &SaveDialog::_include_data_sampling_combo_changed);
    connect(ui->input_data_combo, &QComboBox::currentTextChanged, this, &SaveDialog::_input_data_combo_changed);
    connect(ui->output_data_combo, &QComboBox::currentTextChanged, this, &SaveDialog::_output_data_combo_changed);
    connect(ui->input_conn_browse_button, &QToolButton::clicked, this, &SaveDialog::_input_conn_browse_button_clicked);
    connect(ui->output_conn_browse_button, &QToolButton::clicked, this, &SaveDialog::_output_conn_browse_button_clicked);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &SaveDialog::_on_ok);

    ui->include_supporting_files_combo->hide();
    _set_operation_combo_with_mode(save_mode);
    _set_defaults(save_mode);
    if (row_count > AppDef::MAX_RECOMMENDED_ROWS_TO_SAVE) {
        ui->include_data_sampling_combo->setCurrentText(QStringLiteral("Include Top"));
        ui->include_data_rows_edit->setText(QString::number(AppDef::MAX_RECOMMENDED_ROWS_TO_SAVE));
        _on_advanced_button();
    } else {
        ui->include_data_rows_edit->setText(QString::number(row_count));
    }
}

SaveDialog::~SaveDialog() = default;

void SaveDialog::release()
{
    _released = true;
    _delete_if_done();
}

void SaveDialog::_delete_if_done()
{
    if (_released && !_explore_pending && !isVisible())
        deleteLater();
}

bool SaveDialog::advanced_options_on() const
{
    return ui->advanced_button->arrowType() == Qt::DownArrow;
}

bool SaveDialog::save_secrets() const
{
    return ui->save_secrets_check->isChecked();
}

void SaveDialog::_on_advanced_button()
{
    ui->advanced_button->setArrowType(advanced_options_on() ? Qt::RightArrow : Qt::DownArrow);
    _handle_widget_visibility();
}

std::optional<VTLConn> SaveDialog::_combo_conn_type(const QComboBox *data_combo)
{
    const QVariant data = data_combo->currentData(Qt::UserRole);
    if (!data.isValid() || data.isNull())
        return std::nullopt;
    return static_cast<VTLConn>(data.toInt());
}

// The rows field read as a whole number, surrounding blanks allowed; none when it holds no
// number or a negative one, which is no number of rows (the reader of output_conn_conf then
// gets a conversion error).
std::optional<qint64> SaveDialog::included_rows() const
{
    bool ok = false;
    const qint64 rows = ui->include_data_rows_edit->text().trimmed().toLongLong(&ok);
    return ok && rows >= 0 ? std::optional<qint64>(rows) : std::nullopt;
}

ConnConfPtr SaveDialog::input_conn_conf() const
{
    const std::optional<VTLConn> type = _combo_conn_type(ui->input_data_combo);
    if (!type)
        return nullptr;
    if (*type == VTLConn::LOCAL_FILE) {
        const QString path = ui->input_conn_edit->text();
        return path.isEmpty() ? nullptr : std::make_shared<vantrelcore::LocalFileConnConf>(path);
    }
    return _input_conn_conf;
}

ConnConfPtr SaveDialog::output_conn_conf() const
{
    const std::optional<VTLConn> type = _combo_conn_type(ui->output_data_combo);
    if (type && *type != VTLConn::LOCAL_FILE)
        return _output_conn_conf;
    const QString path = ui->output_conn_edit->text();
    if (path.isEmpty())
        return nullptr;
    const std::optional<qint64> rows = included_rows();
    if (!rows)
        throw std::invalid_argument(
            QStringLiteral("The number of rows to include is not a whole number: %1").arg(ui->include_data_rows_edit->text()).toStdString());
    auto conf = std::make_shared<vantrelcore::LocalFileConnConf>(path);
    conf->sampling_method = _get_include_data_sampling_combo_value();
    conf->sample_size = *rows;
    return conf;
}

// ---- Operations and modes

void SaveDialog::_populate_combos()
{
    _populate_input_output_combos(true);
    _populate_operation_combo();
}

void SaveDialog::_populate_operation_combo()
{
    for (const SaveMode mode : SaveModes::all())
        ui->operation_combo->addItem(_get_save_mode_combo_icon(mode), _get_save_mode_combo_text(mode), static_cast<int>(mode));
}

QString SaveDialog::_get_save_mode_combo_text(SaveMode save_mode)
{
    switch (save_mode) {
    case SaveMode::SAVE:
        return QStringLiteral("Save Worksheet");
    case SaveMode::SAVE_AS:
        return QStringLiteral("Save Worksheet As");
    case SaveMode::EXPORT_DATA:
        return QStringLiteral("Export Data");
    case SaveMode::APPLY_STEPS:
        return QStringLiteral("Apply Steps to another Data Source");
    }
    return {};
}

QIcon SaveDialog::_get_save_mode_combo_icon(SaveMode save_mode) const
{
    if (!icons)
        return {};
    switch (save_mode) {
    case SaveMode::SAVE:
    case SaveMode::SAVE_AS:
        return icons->save_icon;
    case SaveMode::EXPORT_DATA:
    case SaveMode::APPLY_STEPS:
        return icons->export_data_icon;
    }
    return {};
}

void SaveDialog::_set_operation_combo_with_mode(SaveMode save_mode)
{
    // A change of position runs _operation_changed through the combo; otherwise it runs here,
    // so that every choice is applied (and its error box shown) once.
    if (ui->operation_combo->currentIndex() != static_cast<int>(save_mode))
        ui->operation_combo->setCurrentIndex(static_cast<int>(save_mode));
    else
        _operation_changed();
}

void SaveDialog::_operation_changed()
{
    const SaveMode mode = SaveModes::from_value(ui->operation_combo->currentIndex());
    _update_mode(static_cast<int>(mode));
    if (mode == SaveMode::APPLY_STEPS && !wsm->webs_client)
        _show_needs_cloud_node_error();
}

void SaveDialog::_show_needs_cloud_node_error()
{
    alertbox->error({.msg = QStringLiteral("Selected destination is not supported for Local Files\nPlease upload data to "
                                           "a cloud node and try again"),
                     .user_error = true});
}

void SaveDialog::_update_mode(int save_mode_value)
{
    // A value that is no mode is refused before anything changes: the dialog stays in the mode
    // it was in, with its one flag and its title, rather than being left with no mode at all.
    if (save_mode_value < 0 || save_mode_value > static_cast<int>(SaveMode::APPLY_STEPS))
        throw std::invalid_argument(QStringLiteral("Unknown mode %1").arg(save_mode_value).toStdString());
    const auto mode = static_cast<SaveMode>(save_mode_value);
    save_mode = export_data_mode = apply_steps_mode = false;
    switch (mode) {
    case SaveMode::SAVE:
    case SaveMode::SAVE_AS:
        save_mode = true;
        setWindowTitle(QStringLiteral("Save Worksheet"));
        break;
    case SaveMode::EXPORT_DATA:
        export_data_mode = true;
        setWindowTitle(QStringLiteral("Export Data"));
        _populate_input_output_combos(true);
        break;
    case SaveMode::APPLY_STEPS:
        apply_steps_mode = true;
        setWindowTitle(QStringLiteral("Apply Steps"));
        _populate_input_output_combos(false);
        break;
    }
    ui->cloud_node_label->setText(QString());
    ui->input_data_combo->setCurrentIndex(0);
    if (!wsm->webs_client)
        _set_combo_selected_data(ui->output_data_combo, VTLConn::LOCAL_FILE);
    else
        ui->output_data_combo->setCurrentIndex(0);
    // After the preselection, whose combo handlers reset the side rows.
    _handle_widget_visibility();
}

void SaveDialog::_handle_widget_visibility()
{
    const bool any_data = export_data_mode || apply_steps_mode;
    ui->advanced_button->setVisible(save_mode);
    ui->include_data_frame->setVisible(save_mode && advanced_options_on());
    ui->input_data_label->setVisible(apply_steps_mode);
    ui->input_data_combo->setVisible(apply_steps_mode);
    ui->cloud_node_label->setVisible(apply_steps_mode);
    ui->output_data_label->setVisible(any_data);
    ui->output_data_combo->setVisible(any_data);
    // Offered while saving a worksheet: secrets are left out unless the user ticks it, so the
    // choice has to be on screen (it starts unticked).
    ui->save_secrets_check->setVisible(save_mode);
    ui->warning_label->setVisible(false);
    // The side rows: a worksheet is saved to a typed or picked local path; otherwise each shown
    // side shows what suits the type chosen in its combo.
    for (const bool is_input : {true, false}) {
        const Side side = _side(is_input);
        side.summary_label->setVisible(false);
        side.edit->setVisible(false);
        side.browse_button->setVisible(false);
    }
    if (save_mode) {
        ui->output_conn_edit->setVisible(true);
        ui->output_conn_browse_button->setVisible(true);
    } else {
        if (apply_steps_mode)
            _show_side_widgets(true);
        _show_side_widgets(false);
    }
    adjustSize();
}

QString SaveDialog::_get_app_path()
{
    const QString path = QDir(QDir::homePath()).filePath(QStringLiteral("vantrel"));
    if (!QFileInfo::exists(path) && !QDir().mkpath(path))
        throw std::runtime_error(QStringLiteral("Could not create the folder %1").arg(path).toStdString());
    return path;
}

void SaveDialog::_set_defaults(SaveMode save_mode)
{
    if (save_mode != SaveMode::SAVE && save_mode != SaveMode::SAVE_AS)
        return;
    // The tab name comes from the user: made a safe file name first, so that separators, ".."
    // or control characters cannot put the default path outside the application folder.
    const QString file_name = QString::fromStdString(TextUtil::file_name_from_tab_name(tab_name.toStdString()));
    ui->output_conn_edit->setText(QDir::toNativeSeparators(QDir(_get_app_path()).filePath(file_name + CoreDef::APP_FILE_TYPE)));
}

void SaveDialog::_include_data_sampling_combo_changed()
{
    _include_data_changed();
}

void SaveDialog::_include_data_changed()
{
    const QString text = ui->include_data_sampling_combo->currentText();
    include_data = !starts_with(text, "do not");
    const qint64 limit = AppDef::MAX_RECOMMENDED_ROWS_TO_SAVE;
    const qint64 rows = starts_with(text, "include all") || row_count <= limit ? row_count : limit;
    ui->include_data_rows_edit->setText(QString::number(rows));
    ui->include_data_rows_edit->setVisible(include_data);
    ui->include_data_rows_label->setVisible(include_data);
    if (!include_data) {
        _display_warning(QStringLiteral(
            "Warning: If you do not include any data and loose access to the current data sources, opening the worksheet "
            "later will result in an empty view with steps only. We recommended you to include at least some data."));
        ui->include_data_rows_edit->setText(QStringLiteral("0"));
    } else {
        _hide_warning();
    }
}

QString SaveDialog::_get_include_data_sampling_combo_value() const
{
    const QString text = ui->include_data_sampling_combo->currentText();
    if (starts_with(text, "include all"))
        return QStringLiteral("ALL");
    if (starts_with(text, "include top"))
        return QStringLiteral("TOP");
    if (starts_with(text, "include bottom"))
        return QStringLiteral("BOTTOM");
    if (starts_with(text, "include random"))
        return QStringLiteral("RANDOM");
    return QStringLiteral("ALL");
}

void SaveDialog::_display_warning(const QString &warning)
{
    ui->warning_label->setText(warning);
    ui->warning_label->setVisible(true);
    adjustSize();
}

void SaveDialog::_hide_warning()
{
    ui->warning_label->setVisible(false);
    adjustSize();
}

}  // namespace vantrel
