/*
 * Edits one sampling settings object through a form, keeping the two in step in both directions. A
 * change in a widget runs a handler that writes the value into the settings, and most handlers
 * then call _apply_data, which copies the settings back into the widgets so that values changed
 * along with it show up too. Edits reach the settings object as they are made, not when the dialog
 * is accepted; the cloud checkbox alone is read later, in selected_sampling_settings. The widgets
 * must be filled before the handlers are connected, and the settings applied after that.
 */
#include "commonwidgets/advanced_settings_dialog.h"

#include "commonwidgets/sampling_row_count.h"
#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "shared/text_util.h"
#include "vantrelcore/sampling/number_util.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <stdexcept>

namespace vantrel {

using vantrelcore::VTLEng;

AdvancedSettingsDialog::AdvancedSettingsDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                               vantrelcore::SamplingSettingsPtr sampling_settings)
    : VTLDialog(parent, runtimecontext), _sampling_settings(std::move(sampling_settings))
{
    // Every handler and applier dereferences the settings without a check, so a null pointer is
    // refused here, before any widget is built.
    if (!_sampling_settings)
        throw std::invalid_argument("AdvancedSettingsDialog needs sampling settings");
    ui.setupUi(this);
    IconManager *icon_set = runtimecontext && runtimecontext->icons ? runtimecontext->icons : icons;
    setWindowIcon(icon_set->settings_icon);
    // The combos are filled before any handler is connected. The first entry added to an empty
    // combo becomes current, so with live handlers the stored technique would be overwritten with
    // "All" and the engine with Pandas.
    _create_ui();
    _create_event_handlers();
    _apply_data();
    ui.run_steps_only_on_cloud_checkbox->setChecked(_sampling_settings->run_steps_only_on_cloud);
    adjustSize();
}

// Call this to get the result: the checkbox has no change handler, so its state enters the
// settings here. The object returned is the one the dialog has been editing, not a copy.
vantrelcore::SamplingSettingsPtr AdvancedSettingsDialog::selected_sampling_settings()
{
    _sampling_settings->run_steps_only_on_cloud = ui.run_steps_only_on_cloud_checkbox->isChecked();
    return _sampling_settings;
}

void AdvancedSettingsDialog::_create_ui()
{
    // These texts are also the values: the current text is handed to the settings as the
    // technique, and _apply_data_to_sampling_technique looks the stored name up with exact case.
    // Changing a text changes what is stored.
    ui.sampling_technique_combobox->addItem(icons->sampling_all_icon, QStringLiteral("All"));
    ui.sampling_technique_combobox->addItem(icons->sampling_top_icon, QStringLiteral("Top"));
    ui.sampling_technique_combobox->addItem(icons->sampling_random_icon, QStringLiteral("Random"));
    ui.sampling_technique_combobox->addItem(icons->sampling_bottom_icon, QStringLiteral("Bottom"));

    // Engines are stored and found by the enum value attached to each entry, so their texts serve
    // display alone.
    ui.engine_combo_box->addItem(QStringLiteral("Pandas"), QVariant::fromValue(VTLEng::PANDAS));
    ui.engine_combo_box->addItem(QStringLiteral("DASK"), QVariant::fromValue(VTLEng::DASK));
    ui.engine_combo_box->addItem(QStringLiteral("RAPIDS"), QVariant::fromValue(VTLEng::RAPIDS));
    ui.engine_combo_box->addItem(QStringLiteral("RAPIDS+DASK"), QVariant::fromValue(VTLEng::RAPIDS_DASK));
    ui.engine_combo_box->addItem(QStringLiteral("Spark"), QVariant::fromValue(VTLEng::SPARK));

    ui.read_rows_node_combo->addItem(QStringLiteral("All"), QStringLiteral("All"));
}

void AdvancedSettingsDialog::_create_event_handlers()
{
    connect(ui.button_box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui.read_percentage_app_spin_box, &QSpinBox::valueChanged, this,
            [this] { _read_percentage_value_changed(); });
    connect(ui.read_rows_app_line_edit, &QLineEdit::textChanged, this,
            [this] { _read_rows_app_line_edit_value_changed(); });
    connect(ui.read_rows_node_combo, &QComboBox::currentTextChanged, this,
            [this] { _read_rows_node_combo_value_changed(); });
    connect(ui.engine_combo_box, &QComboBox::currentIndexChanged, this, [this] { _engine_changed(); });
    connect(ui.sampling_technique_combobox, &QComboBox::currentIndexChanged, this,
            [this] { _sampling_technique_changed(); });
    QPushButton *help_button = ui.run_steps_only_on_cloud_help_button;
    connect(help_button, &QPushButton::clicked, this, [this, help_button] { _on_help_button(help_button); });
}

QString AdvancedSettingsDialog::_get_selected_sampling_technique() const
{
    return ui.sampling_technique_combobox->currentText();
}

std::optional<VTLEng> AdvancedSettingsDialog::_get_selected_engine() const
{
    const QVariant data = ui.engine_combo_box->currentData();
    // Without a current entry the data is an invalid QVariant, which cannot be converted; the
    // engine is then none.
    if (!data.canConvert<VTLEng>())
        return std::nullopt;
    return data.value<VTLEng>();
}

void AdvancedSettingsDialog::_sampling_technique_changed()
{
    _sampling_settings->change_with_sampling_technique(_get_selected_sampling_technique());
    _apply_data();
}

void AdvancedSettingsDialog::_read_percentage_value_changed()
{
    _sampling_settings->change_with_percentage(ui.read_percentage_app_spin_box->value());
    _apply_data();
}

void AdvancedSettingsDialog::_read_rows_app_line_edit_value_changed()
{
    const std::optional<qint64> rows = SamplingRowCount::from_text(ui.read_rows_app_line_edit->text());
    // Text that gives no row count, such as a half-typed entry, leaves the settings and the field
    // alone, so the user can go on typing.
    if (!rows)
        return;
    _sampling_settings->change_with_sample_size_app(*rows, false);
    _apply_data();
}

void AdvancedSettingsDialog::_read_rows_node_combo_value_changed()
{
    const std::optional<qint64> rows = SamplingRowCount::from_text(ui.read_rows_node_combo->currentText());
    if (!rows) {
        // "All" or text that is no number: every row on the node; the field keeps its text.
        _sampling_settings->change_with_sample_size_node(_sampling_settings->total_rows, false);
        // Leaves without _apply_data, which would write a known row count over the user's "All".
        // When the total is unknown, the node's sample size becomes none too.
        return;
    }
    _sampling_settings->change_with_sample_size_node(*rows, false);
    _apply_data();
}

void AdvancedSettingsDialog::_engine_changed()
{
    // Nothing is applied back, as this assignment touches no other value of the settings.
    _sampling_settings->engine = _get_selected_engine();
}

void AdvancedSettingsDialog::_on_help_button(QPushButton *btn_clicked)
{
    // The help text is the button's own tool tip, so another help button needs just a tool tip and
    // a connection to this method.
    alertbox->information({.msg = btn_clicked->toolTip(), .title = QStringLiteral("Help")});
}

void AdvancedSettingsDialog::_apply_data()
{
    // Runs first because it may start a nested pass: if the combo shows "All" and the settings say
    // "Random", moving it runs _sampling_technique_changed, which calls _apply_data again. In that
    // inner pass the combo is already on "Random", no signal follows and the recursion ends. The
    // steps below then write the settings as the inner pass left them.
    _apply_data_to_sampling_technique();
    _apply_data_to_engine();
    _apply_data_to_sample_size_app();
    _apply_data_to_sample_size_node();
    _apply_data_to_percentage_spin_box();
    _apply_data_to_total_rows_label();
    _apply_data_to_file_size();
}

void AdvancedSettingsDialog::_apply_data_to_sampling_technique()
{
    // Signals stay live: moving to another entry runs the technique change for it.
    const int index = ui.sampling_technique_combobox->findText(_sampling_settings->sampling_technique,
                                                               Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An unknown technique gives -1, which would clear the combo's selection; the current entry is
    // kept instead.
    if (index >= 0)
        ui.sampling_technique_combobox->setCurrentIndex(index);
}

void AdvancedSettingsDialog::_apply_data_to_engine()
{
    if (!_sampling_settings->engine)
        return;
    for (int i = 0; i < ui.engine_combo_box->count(); ++i) {
        const QVariant data = ui.engine_combo_box->itemData(i);
        if (data.canConvert<VTLEng>() && data.value<VTLEng>() == *_sampling_settings->engine) {
            // Signals are live here as well, but _engine_changed just stores the same engine
            // again.
            ui.engine_combo_box->setCurrentIndex(i);
            return;
        }
    }
}

void AdvancedSettingsDialog::_apply_data_to_sample_size_app()
{
    if (!_sampling_settings->sample_size_app)
        return;
    // Without the block, the text written here would come back through textChanged as if the user
    // had typed it, and start another change and another pass.
    const QSignalBlocker blocker(ui.read_rows_app_line_edit);
    ui.read_rows_app_line_edit->setText(SamplingRowCount::to_text(*_sampling_settings->sample_size_app));
}

void AdvancedSettingsDialog::_apply_data_to_sample_size_node()
{
    if (!_sampling_settings->sample_size_node)
        return;
    // Blocked so that showing a stored size does not run the node handler, which would set the
    // size again.
    const QSignalBlocker blocker(ui.read_rows_node_combo);
    ui.read_rows_node_combo->setCurrentText(SamplingRowCount::to_text(*_sampling_settings->sample_size_node));
}

void AdvancedSettingsDialog::_apply_data_to_percentage_spin_box()
{
    // A spin box limits a value to its range. Blocked, such an adjusted value is merely shown;
    // otherwise it would be written back as a new percentage and change the sample size.
    const QSignalBlocker blocker(ui.read_percentage_app_spin_box);
    ui.read_percentage_app_spin_box->setValue(_sampling_settings->sample_size_app_percentage);
}

void AdvancedSettingsDialog::_apply_data_to_total_rows_label()
{
    QString rows;
    // The "~" marks the number as rounded for reading. When the total is unknown the label is
    // still rewritten, with empty text, so no older number stays behind.
    if (_sampling_settings->total_rows)
        rows = QStringLiteral("~") + SamplingRowCount::to_text(vantrelcore::NumberUtil::round_number_to_readable_number(
                                         *_sampling_settings->total_rows));
    ui.estimated_total_rows_label->setText(QStringLiteral("<html><head/><body><p><span style=\" font-weight:600;\">") + rows
                                           + QStringLiteral("</span></p></body></html>"));
}

void AdvancedSettingsDialog::_apply_data_to_file_size()
{
    const QString size = QString::fromStdString(TextUtil::bytes_to_text(_sampling_settings->total_size_in_bytes));
    ui.file_size_label->setText(QStringLiteral("<html><head/><body><p><span style=\" font-weight:600;\">") + size
                                + QStringLiteral("</span></p></body></html>"));
}

}  // namespace vantrel
