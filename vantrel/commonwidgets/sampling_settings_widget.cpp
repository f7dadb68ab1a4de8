/*
 * Keeps one sampling record and the controls that show it in step. A change of rows or percentage
 * runs a handler that alters the record, after which _apply_data writes the whole record back into
 * the controls. Those two controls are refilled with their signals blocked, whereas the technique
 * box keeps its signals, so refilling it can run the technique handler in the middle of a refresh.
 * The handlers for user input cope with a missing record; the _apply_ methods dereference it and
 * need one.
 */
#include "commonwidgets/sampling_settings_widget.h"

#include "commonwidgets/advanced_settings_dialog.h"
#include "commonwidgets/sampling_row_count.h"
#include "glyphstore/icon_manager.h"

#include <QSignalBlocker>

namespace vantrel {

using vantrelcore::VTLEng;

SamplingSettingsWidget::SamplingSettingsWidget(QWidget *parent_widget, runtimecontext::AppState *runtimecontext,
                                               vantrelcore::SamplingSettingsPtr sampling_settings,
                                               Qt::WindowFlags flags)
    : QWidget(parent_widget, flags), runtimecontext(runtimecontext), _sampling_settings(std::move(sampling_settings))
{
    ui.setupUi(this);
    icons = &icons_glbl;

    // The upper-case user data is what a record's technique is looked up by; the visible text is
    // what gets stored in the record.
    ui.sampling_technique_combobox->addItem(icons->sampling_all_icon, QStringLiteral("All"), QStringLiteral("ALL"));
    ui.sampling_technique_combobox->addItem(icons->sampling_top_icon, QStringLiteral("Top"), QStringLiteral("TOP"));
    ui.sampling_technique_combobox->addItem(icons->sampling_random_icon, QStringLiteral("Random"),
                                            QStringLiteral("RANDOM"));
    ui.sampling_technique_combobox->addItem(icons->sampling_bottom_icon, QStringLiteral("Bottom"),
                                            QStringLiteral("BOTTOM"));
    ui.read_rows_app_line_edit->setText(SamplingRowCount::to_text(10000));

    // Connected only after the entries and the default count are set: a record passed to the
    // constructor is already held here, and a live textChanged would write 10,000 into it.
    _create_event_handlers();
    initialize(_sampling_settings);
}

void SamplingSettingsWidget::initialize(vantrelcore::SamplingSettingsPtr sampling_settings)
{
    if (!sampling_settings)
        return;
    _sampling_settings = std::move(sampling_settings);
    _apply_data();
    // Run explicitly because the combo box emits nothing when its entry stays the same: a panel
    // already at "All" that is given an "ALL" record would otherwise keep its rows edit enabled.
    _sampling_technique_changed();
}

vantrelcore::SamplingSettingsPtr SamplingSettingsWidget::get_selected_sampling_settings() const
{
    return _sampling_settings;
}

void SamplingSettingsWidget::_create_event_handlers()
{
    // The signals' arguments are dropped; each handler reads the control it needs, so it can also
    // be called directly, as initialize() does with the technique change.
    connect(ui.read_rows_app_line_edit, &QLineEdit::textChanged, this, [this] { _row_count_value_changed(); });
    connect(ui.read_percentage_app_spin_box, &QSpinBox::valueChanged, this,
            [this] { _read_percentage_value_changed(); });
    connect(ui.sampling_technique_combobox, &QComboBox::currentTextChanged, this,
            [this] { _sampling_technique_changed(); });
    connect(ui.advanced_settings_push_button, &QPushButton::clicked, this, [this] { _advanced_settings_clicked(); });
}

QString SamplingSettingsWidget::_get_selected_sampling_technique() const
{
    return ui.sampling_technique_combobox->currentText();
}

void SamplingSettingsWidget::_sampling_technique_changed()
{
    // The record gets the new technique before the percentage is touched. Setting 100 can lead
    // into _apply_data, which selects the entry named by the record and would otherwise jump back
    // to the old one.
    const QString technique = _get_selected_sampling_technique();
    // Stored as shown, without the record's own technique rules: loading reads it as it is.
    if (_sampling_settings)
        _sampling_settings->sampling_technique = technique;
    if (technique.toUpper() == QLatin1String("ALL")) {
        ui.read_rows_app_line_edit->setEnabled(false);
        // Signals live: a change of value applies 100 percent to the record.
        ui.read_percentage_app_spin_box->setValue(100);
    } else {
        ui.read_rows_app_line_edit->setEnabled(true);
    }
}

void SamplingSettingsWidget::_row_count_value_changed()
{
    // Empty text or text such as "12a" gives no number, so a half-finished entry stays in the edit
    // and the record keeps its last count.
    const std::optional<qint64> rows = SamplingRowCount::from_text(ui.read_rows_app_line_edit->text());
    // A panel without a record shows an enabled rows edit: what is typed there has no record
    // to go to and is left as typed, rather than failing on the missing record.
    if (!rows || !_sampling_settings)
        return;
    _sampling_settings->change_with_sample_size_app(*rows, false);
    _apply_data();
}

void SamplingSettingsWidget::_read_percentage_value_changed()
{
    // Without a record there is nothing to apply the percentage to.
    if (!_sampling_settings)
        return;
    // The percentage goes through the record's own method, and the refresh then shows whatever
    // rows and percentage the record holds afterwards.
    _sampling_settings->change_with_percentage(ui.read_percentage_app_spin_box->value());
    _apply_data();
}

void SamplingSettingsWidget::_advanced_settings_clicked()
{
    // Without a record there is nothing to copy into the dialog: the button does nothing.
    if (!_sampling_settings)
        return;
    // The dialog edits a copy, so that Cancel leaves the record as it was.
    AdvancedSettingsDialog dialog(this, runtimecontext, _sampling_settings->clone());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // From here on the panel edits a different object from the one given to initialize(), so a
    // caller has to fetch the record again to see later changes.
    _sampling_settings = dialog.selected_sampling_settings();
    _apply_data();
}

// The technique goes first because its live signal may still change the record, for instance to
// 100 percent for "All"; rows, percentage and summary are then read from the final state. Needs a
// record.
void SamplingSettingsWidget::_apply_data()
{
    _apply_data_to_sampling_technique();
    _apply_data_to_sample_size_app();
    _apply_data_to_percentage_spin_box();
    _apply_description_text();
}

void SamplingSettingsWidget::_apply_data_to_sampling_technique()
{
    // Signals stay live: moving to another entry runs the technique change.
    const int index = ui.sampling_technique_combobox->findData(_sampling_settings->sampling_technique.toUpper());
    // A stored "Top" is looked up as "TOP" and selects index 1. A technique that is not in the
    // list gives -1 and leaves the current entry selected.
    if (index >= 0)
        ui.sampling_technique_combobox->setCurrentIndex(index);
}

void SamplingSettingsWidget::_apply_data_to_sample_size_app()
{
    // A record without a row count leaves the text in the edit as it was.
    if (!_sampling_settings->sample_size_app)
        return;
    // Unblocked, the new text would come back through _row_count_value_changed and be applied to
    // the record a second time.
    const QSignalBlocker blocker(ui.read_rows_app_line_edit);
    ui.read_rows_app_line_edit->setText(SamplingRowCount::to_text(*_sampling_settings->sample_size_app));
}

void SamplingSettingsWidget::_apply_data_to_percentage_spin_box()
{
    // Blocked so that showing a percentage never applies it. A value outside the spin box's range
    // is clamped on display only, and the record keeps its own.
    const QSignalBlocker blocker(ui.read_percentage_app_spin_box);
    ui.read_percentage_app_spin_box->setValue(_sampling_settings->sample_size_app_percentage);
}

void SamplingSettingsWidget::_apply_description_text()
{
    const std::optional<QString> text = _get_advanced_settings_description_text();
    if (text)
        ui.selected_advanced_settings_description_label->setText(*text);
    else
        ui.selected_advanced_settings_description_label->clear();
}

std::optional<QString> SamplingSettingsWidget::_get_advanced_settings_description_text() const
{
    const vantrelcore::SamplingSettings &s = *_sampling_settings;
    QStringList parts;
    // Mentioned only when the node reads more than the application: 50000 against 10000 gives
    // "Read Rows in Node: 50000", while equal counts or a missing one give nothing.
    if (s.sample_size_node && s.sample_size_app && *s.sample_size_node > *s.sample_size_app)
        parts << QStringLiteral("Read Rows in Node: ") + QString::number(*s.sample_size_node);
    if (s.engine && *s.engine != VTLEng::PANDAS)
        parts << QStringLiteral("Engine : ") + vantrelcore::VTLEngs::name(*s.engine);
    // With nothing to mention there is no text at all rather than an empty pair of braces, and the
    // caller clears the label.
    if (parts.isEmpty())
        return std::nullopt;
    return QStringLiteral("{ ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

}  // namespace vantrel
