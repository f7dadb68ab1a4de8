#pragma once
// The predict dialog: where the model lies (the node's model registry, a local ".conf" file or
// cloud storage), its path or URI, its details, and one worksheet column per model feature,
// pre-matched by name. OK hands the dialog to the opener's callback. Create it with new and let
// it go with release(): it outlives the cloud-storage explore round trip. GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "forms/scoring_layout.h"
#include "modeldialogs/get_model_meta_thread.h"
#include "vantrelcore/cloud/model_conf_parser.h"
#include "vantrelcore/cloud/model_config.h"

#include <QPointer>
#include <QSizePolicy>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QComboBox;
class QLabel;

namespace vantrelcore {
class WorksheetManager;
}

namespace vantrel {

class ExploreResult;
class ExploreTask;

class PredictDialog : public VTLDialog {
public:
    using OkCallback = std::function<void(PredictDialog &dialog)>;
    // A model from a local file, or the configuration the registry returned.
    using ModelConf = std::variant<std::monostate, vantrelcore::ModelConfParser, vantrelcore::ModelConfig>;

    // The most bytes of a model's data-preparation worksheet that are written to a file.
    static constexpr qsizetype MAX_MODEL_WORKSHEET_BYTES = 256LL * 1024 * 1024;
    // A model file larger than this is no model configuration: it is refused before it is read.
    static constexpr qint64 MAX_CONF_BYTES = 16LL * 1024 * 1024;

    PredictDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                  std::shared_ptr<vantrelcore::WorksheetManager> wsm, int parent_tab_id,
                  const QStringList &arr_all_columns, OkCallback on_dialog_ok,
                  const std::optional<QString> &mlflow_tracking_uri = std::nullopt);
    ~PredictDialog() override;

    // The caller is done with the dialog: it is deleted now, or once it has finally closed and
    // no explore task is pending.
    void release();

    bool is_mlflow_location() const;
    bool is_s3_location() const;
    // One entry per feature row, in feature order: the chosen column, "" where none is chosen.
    // An unchosen feature keeps its place, so that every later column still lines up with its
    // own feature by position. A gap never predicts silently: for a model file the worksheet
    // asks first, and the node refuses a registered model's feature that has no column.
    QStringList get_selected_features() const;
    bool explore_pending() const { return _explore_pending; }

    ScoringLayout ui;
    std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    int parent_tab_id = 0;
    QStringList arr_all_columns;
    OkCallback on_dialog_ok;
    std::optional<QString> mlflow_tracking_uri;
    std::optional<QString> last_used_folder;
    // The whole text of the last model file read; none when no local model is loaded.
    std::optional<QString> model_conf_data;
    ModelConf model_conf;
    QStringList features_list;
    QStringList features_types_list;
    QStringList features_help_list;
    QList<QLabel *> feature_label_list;
    QList<QComboBox *> feature_combo_list;
    QList<QLabel *> feature_help_label_list;
    bool open_mlflow_ui = false;
    QPointer<GetModelMetaThread> get_model_meta_thread;
    // The Base64 worksheet the newest finished metadata job returned.
    std::optional<QByteArray> prepare_ws_binary;
    QSizePolicy h_expanding_size_policy;
    QSizePolicy fixed_size_policy;

    // Handlers, public so that the opener's tests can reach the same paths the buttons do.
    // True when the predicted column is new, or the user agreed to replace the existing one.
    bool _output_column_may_be_written();
    void _on_ok();
    void _on_cancel();
    void _model_location_combo_changed();
    void _pick_model_path();
    void _explore_task_complete(const std::shared_ptr<ExploreTask> &task, const std::shared_ptr<ExploreResult> &result);
    void _load_mlflow_model_meta();
    void _get_model_meta_finished(GetModelMetaThread &job);
    void _load_model_details();
    void _resize_dialog();
    void _clean_model_details_widgets();
    void _display_features();
    void _display_mlflow_model(GetModelMetaThread &job);
    void _on_open_model_ws();
    void _display_model();
    void _fuzzy_match_features();

private:
    void _delete_if_done();
    // Clears the model and everything shown of it.
    void _forget_model();
    bool _explore_pending = false;
    bool _released = false;
    QString _loaded_model_name;
};

}  // namespace vantrel
