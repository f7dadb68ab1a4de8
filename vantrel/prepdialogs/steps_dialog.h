#pragma once
// Reviews data-preparation steps as a numbered list: marks steps for removal, changes the data
// source of the loading step or the text of a filter, formula, code or SQL step, and hands the
// changed list back. Two modes: the recorded steps of a worksheet (step-list mode), or the steps
// parsed from a ".dp" command text (command-review mode, which marks steps that carry code or
// SQL). The worksheet's own step list is never touched. GUI thread.
//
// Choosing a new data source hides the dialog, which ends its modal run, and shows it again when
// the explore task completes; so create it with new and let it go with release() once read.

#include "commonwidgets/vtl_dialog.h"
#include "eventhub/event_types.h"
#include "forms/recipe_layout.h"
#include "vantrelcore/steps/step.h"

#include <QIcon>
#include <QList>
#include <functional>
#include <optional>

class TestStepsDialog;

namespace vantrel {

class StepsDialog : public VTLDialog {
public:
    // Called once with the dialog after OK.
    using OkCallback = std::function<void(StepsDialog &dialog)>;

    // A non-empty `dp_content` selects command-review mode. A failing parse of it leaves the
    // constructor.
    StepsDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                const QList<vantrelcore::Step> &original_step_list, OkCallback on_ok = {},
                const QString &tab_name = {}, std::optional<int> tab_id = std::nullopt,
                const QString &dp_content = {}, const QString &dp_error_and_warning = {});

    // Lets go of the dialog once its caller has read it: now when it has finished, or after its
    // final OK or Cancel while a data-source selection keeps it in use.
    void release();

    // The icon of a step's kind; for the loading step, of its data source. Never fails: a
    // faulty step gets the generic steps icon.
    QIcon _get_icon(const vantrelcore::Step &step);
    // Completion of the data-source selection for the loading step (also when cancelled).
    void _explore_task_complete(const ExploreTaskPtr &explore_task, const ExploreResultPtr &explore_result);
    // Shows the user-defined function code of the formula step being edited, read-only.
    void _on_display_udf_code();
    // True for the kinds that "Edit Step" opens.
    static bool is_editable_kind(vantrelcore::StepType step_type);

    RecipeLayout ui;
    OkCallback _on_ok;
    QList<vantrelcore::Step> updated_step_list;
    QList<int> removed_step_id_list;
    std::optional<int> parent_tab_id;
    QString dp_content;
    QString dp_errors;
    int selected_step_id = -1;
    bool change_made = false;
    bool load_step_changed = false;
    QString udf_codes;
    SamplingSettingsPtr sampling_settings;

private:
    // "3) " and the step's friendly name for position 2. Throws VTLError for a position
    // outside the list.
    static QString _get_step_text(const QList<vantrelcore::Step> &step_list, int step_id);
    // ---- List, removal and OK.
    void _update_new_steps();
    void _on_ok_clicked();
    void _enable_disable_edit_button();
    void _on_steps_list_current_item_changed(QListWidgetItem *current, QListWidgetItem *previous);
    void _display_steps();
    void _on_remove_step();
    void _on_remove_all_steps();
    void _mark_for_removal(QListWidgetItem *item);
    void _mark_code_step(QListWidgetItem *item, const vantrelcore::Step &step);

    // ---- View and edit (steps_dialog_edit.cpp).
    void _on_view_edit();
    void _start_source_selection(const vantrelcore::Step &step);
    void _edit_step_text(int step_id);

    // ---- Command review (steps_dialog_dp.cpp).
    void _update_steps_from_dp();
    void _on_edit_dp();
    void _on_show_dp_errors();

    bool _review_mode = false;
    // Between hiding for a data-source selection and the task's completion.
    bool _awaiting_source = false;

    // The row texts are checked against the numbering rule itself.
    friend class ::TestStepsDialog;
};

}  // namespace vantrel
