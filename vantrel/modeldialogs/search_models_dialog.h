#pragma once
// The model search dialog: searches the node's registered models by name, lists their latest,
// staging and production versions, and lets the user pick a model and the version to use, or
// ask for the registry's own pages instead. GUI thread; the search runs as a job.

#include "commonwidgets/vtl_dialog.h"
#include "forms/modelfinder_layout.h"
#include "modeldialogs/search_models_thread.h"

#include <QPointer>
#include <memory>
#include <optional>

namespace vantrelcore {
class WorksheetManager;
}

namespace vantrel {

class SearchModelsDialog : public VTLDialog {
public:
    static inline const QString MLFLOW_UI_HELP = QStringLiteral(
        "You can explore MLflow UI (User Interface) to find registered models OR experimental models that are not "
        "registered yet.\n\nOnce an ideal resource is found, please copy the URI (Uniform Resource Identifier) in one of "
        "the following formats: \n\nFor Registered models-\nmodels:/model_name/version\nSuch as  models:/My fav "
        "model/3\nOr  models:/My fav model/latest\n\nFor experiments-\nruns:/run_id/model\nSuch as  "
        "runs:/b848a61.../model\n\nTip: If you do not see a 'Register Model' button in the experiment details, chances "
        "are high the resource will not predict.");

    SearchModelsDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                       std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                       const std::optional<QString> &mlflow_tracking_uri = std::nullopt);
    ~SearchModelsDialog() override;

    // " <version>  " and, for a time stamp from 2015 up to now, "(Mon dd yyyy hh:mm) "; "" without
    // a version. The time stamp counts milliseconds (or seconds) since the Unix epoch.
    QString _get_version_str(std::optional<qint64> version = std::nullopt,
                             std::optional<qint64> version_timestamp = std::nullopt) const;

    Ui_search_models_dialog ui;
    std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    std::optional<QString> mlflow_tracking_uri;
    QPointer<SearchModelsThread> search_models_thread;
    std::optional<QList<vantrelcore::ModelSearchResult>> model_search_result_list;
    std::optional<QString> selected_model;
    bool open_mlflow_ui = false;

    void _reset_dialog();
    void _on_search();
    void _search_finished(SearchModelsThread &job);
    void _on_result_tree_changed();
    void _on_open_mlflow_ui_button();
    void _on_open_mlflow_ui_help();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

}  // namespace vantrel
