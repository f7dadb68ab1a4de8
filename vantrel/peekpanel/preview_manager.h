#pragma once
// PreviewManager: the one "Preview" section of an Explore tab, shared by all its explorers. An
// explorer hands it a preview (a frame or a text, with the source's sizes); the manager shows it,
// tells the tab that a preview is ready and keeps the sampling settings derived from the sizes in
// the sampling panel under the preview. Built on first use. GUI thread.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/sampling/sampling_settings.h"

class QVBoxLayout;
class QWidget;

namespace runtimecontext {
class AppState;
}

namespace vantrel {

class CollapsibleBox;
class PreviewWidget;
class SamplingSettingsWidget;

class PreviewManager {
public:
    PreviewManager(QWidget *parent_widget, runtimecontext::AppState *runtimecontext, QVBoxLayout *parent_v_layout,
                   std::function<void()> on_preview_ready);

    // Builds the section once, just before the explorer area's trailing stretch.
    void create_widgets_and_event_handlers();
    // The settings the sampling panel edits (the object itself); none before the first preview
    // with sizes.
    vantrelcore::SamplingSettingsPtr get_selected_sampling_settings() const;
    // Shows a preview and rebuilds the sampling settings from the source's sizes.
    void display(const QString &preview_text = QString(), vantrelcore::DataFramePtr df = nullptr,
                 std::optional<int64_t> total_size_in_bytes = std::nullopt,
                 std::optional<int64_t> sample_size = std::nullopt,
                 std::optional<int64_t> estimated_total_rows = std::nullopt);
    // Builds the section, hidden, when it does not exist yet.
    void display_start();
    // Shows a preview without touching the sampling settings; with neither a text nor a frame
    // hides the section.
    void display_simple(const QString &preview_text = QString(), vantrelcore::DataFramePtr df = nullptr);
    void hide();
    // Empties the preview (its controls disabled); the section stays as it is.
    void hide_data();
    bool is_visible() const;

    QWidget *parent_widget = nullptr;
    runtimecontext::AppState *runtimecontext = nullptr;
    QVBoxLayout *parent_v_layout = nullptr;
    std::function<void()> on_preview_ready;
    QPointer<CollapsibleBox> widget_box;
    QPointer<PreviewWidget> widget;
    QPointer<SamplingSettingsWidget> sampling_settings_widget;

private:
    void _update_preview_df(const QString &preview_text, vantrelcore::DataFramePtr df);
    void _initialize_sampling_settings();

    std::optional<int64_t> _estimated_total_rows;
    std::optional<int64_t> _total_size_in_bytes;
    std::optional<int64_t> _sample_size;
    vantrelcore::SamplingSettingsPtr _sampling_settings;
};

}  // namespace vantrel
