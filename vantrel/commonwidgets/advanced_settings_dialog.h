#pragma once
// The advanced sampling settings: technique, rows in the application and on the node,
// percentage, data engine and the run-steps-only-on-cloud flag of one sampling settings
// record. Every edit goes straight to the record's own change operations, then every control
// is filled again from the record; the caller hands in a copy when it wants to be able to
// drop the edits. GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "subsetmore_layout/subsetmore_layout.h"
#include "vantrelcore/sampling/sampling_settings.h"

#ifndef Q_MOC_RUN
#include "shared/number_format_util.h"
#endif

class QPushButton;

namespace vantrel {

class AdvancedSettingsDialog : public VTLDialog {
public:
    // Edits `sampling_settings` itself (it must not be null).
    AdvancedSettingsDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                           vantrelcore::SamplingSettingsPtr sampling_settings);

    // Sets the record's run_steps_only_on_cloud from the check box and returns the record
    // given to the constructor.
    vantrelcore::SamplingSettingsPtr selected_sampling_settings();

    Ui::AdvancedSamplingSettingsDialogBase ui;

private:
    void _create_ui();
    void _create_event_handlers();

    QString _get_selected_sampling_technique() const;
    std::optional<vantrelcore::VTLEng> _get_selected_engine() const;

    void _sampling_technique_changed();
    void _read_percentage_value_changed();
    void _read_rows_app_line_edit_value_changed();
    void _read_rows_node_combo_value_changed();
    void _engine_changed();
    void _on_help_button(QPushButton *btn_clicked);

    // Fills every control from the record, in a fixed order.
    void _apply_data();
    void _apply_data_to_sampling_technique();
    void _apply_data_to_engine();
    void _apply_data_to_sample_size_app();
    void _apply_data_to_sample_size_node();
    void _apply_data_to_percentage_spin_box();
    void _apply_data_to_total_rows_label();
    void _apply_data_to_file_size();

    vantrelcore::SamplingSettingsPtr _sampling_settings;
    NumberFormatUtil _number_formatter{false, true};
};

}  // namespace vantrel
