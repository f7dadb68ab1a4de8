#pragma once
// A small panel that edits one sampling settings record in place: technique, rows read into
// the application (as a count and as a percentage) and, behind its advanced button, what the
// advanced dialog edits, summarised on one line. Embedded by the preview panel and the cloud
// worker configuration dialog, which read the record back through
// get_selected_sampling_settings(). GUI thread.

#include "subsetpanel_layout/subsetpanel_layout.h"
#include "vantrelcore/sampling/sampling_settings.h"

#include <QWidget>
#include <optional>

namespace runtimecontext {
class AppState;
}

namespace vantrel {

class IconManager;

class SamplingSettingsWidget : public QWidget {
public:
    // Without a record the panel shows "All" and 10,000 until initialize() gives it one.
    SamplingSettingsWidget(QWidget *parent_widget, runtimecontext::AppState *runtimecontext,
                           vantrelcore::SamplingSettingsPtr sampling_settings = nullptr,
                           Qt::WindowFlags flags = Qt::WindowFlags());

    // Points the panel at `sampling_settings` (the same object, not a copy) and fills the
    // controls from it; null is ignored and the record held before stays.
    void initialize(vantrelcore::SamplingSettingsPtr sampling_settings);
    // The record held now (after an accepted advanced dialog, that dialog's copy); null while
    // the panel never had one.
    vantrelcore::SamplingSettingsPtr get_selected_sampling_settings() const;

    runtimecontext::AppState *runtimecontext = nullptr;
    Ui::SamplingSettingsWidgetBase ui;
    IconManager *icons = nullptr;

private:
    void _create_event_handlers();
    QString _get_selected_sampling_technique() const;

    void _sampling_technique_changed();
    void _row_count_value_changed();
    void _read_percentage_value_changed();
    void _advanced_settings_clicked();

    // Fills the technique, rows, percentage and summary from the record.
    void _apply_data();
    void _apply_data_to_sampling_technique();
    void _apply_data_to_sample_size_app();
    void _apply_data_to_percentage_spin_box();
    void _apply_description_text();
    std::optional<QString> _get_advanced_settings_description_text() const;

    vantrelcore::SamplingSettingsPtr _sampling_settings;
};

}  // namespace vantrel
