#pragma once
// Closes a model build: which model was built and in how long, its scores with a help text on
// the measure, and the next steps the opener carries out after OK (download the Excel model,
// open or register in the model registry, open the notebook). GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "forms/trainresult_layout.h"
#include "vantrelcore/cloud/model_config.h"

namespace vantrel {

class ModelResultDialog : public VTLDialog {
public:
    static inline const QString CLASSIFICATION_HELP = QStringLiteral(
        "Classification Accuracy % in plain English: \n\nLet's say you make predictions today and save the results. \nAfter "
        "the real event happens, you compare the actual classes and the predicted ones. Your model estimates that "
        "'accuracy %' times out of 100, you prediction will be correct.\n\nHigh Accuracy % = better classification model.");
    static inline const QString REGRESSION_HELP = QStringLiteral(
        "Regression MAE in plain English: \n\nLet's say you make several predictions today and save the results. \nAfter "
        "the real event happens, you compare the actual and the predicted values to get the errors (always as a positive "
        "value) in your prediction. Then you calculate the 'average' of these errors, which will give you the MAE.\n\nLow "
        "MAE = better regression model.");

    ModelResultDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                      const vantrelcore::ModelConfig &model_config, qint64 total_seconds);
    ~ModelResultDialog() override;

    // " model build is completed in" with the hours, minutes and seconds that are not 0.
    static QString duration_text(qint64 total_seconds);
    // A file-name part from a model's or version's name: no folder separators, "..", reserved
    // or control characters.
    static QString file_name_part(const QString &name);

    Ui_model_result_dialog ui;
    vantrelcore::ModelConfig model_config;
    qint64 total_seconds = 0;
    QString help_text;

    void _on_xl_check();
    void _on_mlflow_check();
    void _on_mlflow_register_model_check();
    void _on_jupyter_check();
    void _on_delete_all_check();
    void _on_help_button();
    void _on_xl_path_button();
};

}  // namespace vantrel
