#pragma once
// The model-building dialog: target column, model name and description, and the advanced build
// options. The opener reads the form's widgets after OK; OK stays refused while the target, the
// row counts or the algorithm names cannot be built with. GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "forms/trainer_layout.h"

#include <QStringList>
#include <memory>

class QToolButton;

namespace vantrelcore {
class WorksheetManager;
}

namespace vantrel {

class BuildModelDialog : public VTLDialog {
public:
    BuildModelDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                     std::shared_ptr<vantrelcore::WorksheetManager> wsm, const QString &tab_name);
    ~BuildModelDialog() override;

    // True while the advanced options are open (the button's down arrow).
    bool advanced_options_on() const;
    // What is wrong with the choices for a build, as the user is told; empty when nothing is.
    QString validation_error() const;
    // The algorithm list of the modeling type shown; empty for an unknown type.
    QStringList current_algo_list() const;

    // Accepts only choices a build can use; otherwise says why and stays open.
    void accept() override;

    Ui_build_model_dialog ui;
    std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    QString tab_name;

    void _update_limit_models_button_help();
    void _on_limit_models_select_button();
    void _on_fairness_lookup_button();
    void _on_advanced_button();
    void _on_target_combo_changed();
    void _on_modeling_type_combo_changed();
    void _on_model_name_edit_changed();
    void _on_help_button(QToolButton *btn_clicked);

private:
    qint64 _row_count() const;
};

}  // namespace vantrel
