/*
 * Shows each preview in one shared collapsible box that is built on first use. A preview with
 * sizes goes through display, which lets display_simple fill and open the box, then stores the
 * sizes and rebuilds the sampling settings for the panel. Hiding the box or emptying the preview
 * leaves the widgets in place for the next one.
 */
#include "peekpanel/preview_manager.h"

#include <QVBoxLayout>

#include "commonwidgets/sampling_settings_widget.h"
#include "foldbox/collapsible_box.h"
#include "peekpanel/preview_widget.h"

namespace vantrel {

PreviewManager::PreviewManager(QWidget *parent_widget, runtimecontext::AppState *runtimecontext,
                               QVBoxLayout *parent_v_layout, std::function<void()> on_preview_ready)
    : parent_widget(parent_widget), runtimecontext(runtimecontext), parent_v_layout(parent_v_layout),
      on_preview_ready(std::move(on_preview_ready))
{
}

void PreviewManager::create_widgets_and_event_handlers()
{
    // A second run would insert another box into the layout. The pointer is a QPointer, so it
    // reads null again if the box is destroyed, and the section can then be rebuilt.
    if (widget_box)
        return;
    widget_box = new CollapsibleBox(nullptr, QStringLiteral("Preview"));
    widget = new PreviewWidget(parent_widget);
    // Its controls move into the box below; the widget itself stays behind as an empty,
    // page-sized child. Hidden explicitly, it never comes up with the page and takes no clicks
    // meant for the explorer's sections.
    widget->hide();
    sampling_settings_widget = new SamplingSettingsWidget(parent_widget, runtimecontext);
    widget->ui.widget_vertical_Layout->addWidget(sampling_settings_widget);
    widget_box->setContentLayout(widget->ui.widget_vertical_Layout);
    // Just before the trailing stretch, so the shown explorer's sections stay above.
    parent_v_layout->insertWidget(parent_v_layout->count() - 1, widget_box, 0, Qt::AlignTop);
    widget->ui.read_all_columns_check->hide();
}

vantrelcore::SamplingSettingsPtr PreviewManager::get_selected_sampling_settings() const
{
    if (!sampling_settings_widget)
        return nullptr;
    return sampling_settings_widget->get_selected_sampling_settings();
}

void PreviewManager::_update_preview_df(const QString &preview_text, vantrelcore::DataFramePtr df)
{
    if (!widget_box)
        create_widgets_and_event_handlers();
    widget->update_df(preview_text, std::move(df));
}

void PreviewManager::display(const QString &preview_text, vantrelcore::DataFramePtr df,
                             std::optional<int64_t> total_size_in_bytes, std::optional<int64_t> sample_size,
                             std::optional<int64_t> estimated_total_rows)
{
    // Goes first because it builds a missing section; _initialize_sampling_settings uses
    // sampling_settings_widget without a null check.
    display_simple(preview_text, std::move(df));
    _estimated_total_rows = estimated_total_rows;
    _total_size_in_bytes = total_size_in_bytes;
    _sample_size = sample_size;
    _initialize_sampling_settings();
}

void PreviewManager::display_start()
{
    // Without arguments display_simple builds the section and then takes its hide branch. An
    // existing section, shown or not, is left alone.
    if (!widget)
        display_simple();
}

void PreviewManager::_initialize_sampling_settings()
{
    // Each display makes a new object, so choices made in the panel for the previous preview do
    // not carry over.
    _sampling_settings = std::make_shared<vantrelcore::SamplingSettings>(_estimated_total_rows, _sample_size,
                                                                         _sample_size, _total_size_in_bytes);
    _sampling_settings->initialize();
    sampling_settings_widget->initialize(_sampling_settings);
}

void PreviewManager::display_simple(const QString &preview_text, vantrelcore::DataFramePtr df)
{
    if (!widget_box)
        create_widgets_and_event_handlers();
    // A text preview never shows the sampling settings.
    sampling_settings_widget->setVisible(df != nullptr);
    // Tests for null, not empty: a non-null "" still counts as a text and opens the box. On this
    // path the old content stays in the widget and on_preview_ready is not called.
    if (preview_text.isNull() && !df) {
        widget_box->setVisible(false);
        widget_box->collapse_layout();
        return;
    }
    _update_preview_df(preview_text, std::move(df));
    // Runs after the new content is set but before the box is shown, so on a first preview
    // is_visible() is still false inside the callback.
    if (on_preview_ready)
        on_preview_ready();
    widget_box->setVisible(true);
    widget_box->expand_layout();
}

void PreviewManager::hide()
{
    if (!widget_box)
        return;
    widget_box->collapse_layout();
    widget_box->setVisible(false);
}

void PreviewManager::hide_data()
{
    if (widget)
        widget->update_df();
}

// QWidget::isVisible also needs every ancestor to be shown, so this is false while the page itself
// is hidden, even if the box was not.
bool PreviewManager::is_visible() const { return widget_box && widget_box->isVisible(); }

}  // namespace vantrel
