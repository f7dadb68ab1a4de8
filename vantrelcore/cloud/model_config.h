#pragma once
// The configuration and progress of one automated model build on a cloud node: what the
// model-building dialog chose, and what the node reports back while it builds and once it has
// built. A plain value; its JSON form travels with the model requests and is kept in the model's
// folder on the node.

#include "vantrelcore/core_def.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace vantrelcore {

class ModelConfig {
public:
    // The notebook a build leaves in its model's folder on the node.
    static inline const QString NOTEBOOK_FILE_NAME = CoreDef::MODEL_NOTEBOOK_NAME;

    // ---- Chosen by the user.
    // The model's name (also its name in the model registry).
    QString model_name;
    std::optional<QString> model_desc;
    // The column to predict.
    QString target;
    // "CLASSIFICATION" or "REGRESSION".
    QString problem_type;
    // The number of rows sampled for training and testing.
    qint64 re_sample_size = 0;
    bool build_full_fledged = true;
    bool build_for_excel = false;
    // The rows of the Excel model's sheet; none unless build_for_excel.
    std::optional<qint64> excel_rows_to_export;
    // The short algorithm names to try ("lr, dt"); none: every algorithm of the problem type.
    std::optional<QString> limit_to_models;
    std::optional<QString> node_name;
    std::optional<QString> node_instance_id;
    bool log_experiments = false;
    std::optional<QString> log_exp_name;
    // The tracking address (none or empty: the node's own folder store).
    std::optional<QString> log_db_conn_str;
    std::optional<QString> log_artifacts_url;
    // Column names for the score per value, separated by commas; empty for none.
    QString sensitive_features;
    bool explain = false;
    QString user_name;
    bool use_gpu = false;

    // ---- Reported by the node.
    // "" before the node has answered, then STARTED, RUNNING and COMPLETED (CoreDef).
    QString state;
    int percent_complete = 0;
    // One line per stage, "<time> - <text>".
    QString summary;
    // What went wrong with the full model and with the Excel model; empty when nothing did.
    QString errors;
    QString excel_errors;
    // Held-out accuracy (a fraction) for classification, mean absolute error for regression;
    // none when that model was not produced.
    std::optional<double> score;
    std::optional<double> excel_score;
    // The algorithm that won, as its short name ("dt").
    QString best_algorithm;
    // The model's folder name in the store (from the model name) and its version folder.
    QString short_model_name;
    QString version_name;
    // The built model's folder on the node; empty until the build has made it.
    QString model_dir;
    // The model's inputs and output: {"inputs": "<JSON text of [{name, type}]>", "outputs": ...}.
    QString model_signature_json;
    // Permutation importance by feature (with explain).
    QVariantMap feature_importances;
    // Per sensitive column: its values, each with its score and row count.
    QVariantMap fairness_scores;
    // The registry's experiment and runs, when the build logs experiments.
    QString log_exp_id;
    QString log_exp_full_final_run_id;
    QString log_exp_excel_final_run_id;

    bool is_complete() const;
    QVariantMap to_dict() const;
    static ModelConfig from_dict(const QVariantMap &dict);
    QString to_json() const;
    // An empty or invalid text gives a default configuration.
    static ModelConfig from_json(const QString &text);

    bool operator==(const ModelConfig &other) const = default;
};

}  // namespace vantrelcore
