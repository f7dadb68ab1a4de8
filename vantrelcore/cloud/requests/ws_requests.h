#pragma once
// The requests a worksheet sends to its worker on a cloud node: loading the worksheet there,
// running step batches, fetching its state and data, exports, code generation, profiles,
// model builds, registration, metadata and searches, memory figures and file downloads. Each record converts to
// and from the generic NodeRequest form (api_manager.h); "none" travels as a null value.
// Connection configurations travel in their dictionary form with their secrets, because the
// worker needs them to reach the source; the records are never logged.

#include "vantrelcore/cloud/model_config.h"
#include "vantrelcore/cloud/node_request.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace vantrelcore {

// Loads the worksheet's source on the worker, sampled on the node as the settings say.
struct LoadWSRequest {
    static inline const QString KIND = QStringLiteral("LoadWSRequest");
    QVariantMap conn_conf;
    std::optional<QVariantMap> eng_conf;
    QVariantMap sampling_settings;

    NodeRequest to_request() const;
    static LoadWSRequest from_request(const NodeRequest &request);
};

// One batch of steps for the worker's copy of the worksheet. With reset_steps the list
// replaces the worker's steps after LOAD and is applied to the loaded data.
struct RunStepListRequest {
    static inline const QString KIND = QStringLiteral("RunStepListRequest");
    QVariantList step_dict_list;
    bool reset_steps = false;

    NodeRequest to_request() const;
    static RunStepListRequest from_request(const NodeRequest &request);
};

// The state of the worker's worksheet.
struct GetWSStateRequest {
    static inline const QString KIND = QStringLiteral("GetWSStateRequest");

    NodeRequest to_request() const { return {KIND, {}}; }
    static GetWSStateRequest from_request(const NodeRequest &) { return {}; }
};

struct GetWSStateResponse {
    // The worker is still running operations in the background.
    bool busy = false;
    // The worker's steps, LOAD first, in their dictionary form.
    QVariantList step_dict_list;
    // Results of background operations as JSON texts; none when the worker sent none.
    std::optional<QStringList> async_op_issues_json_list;

    static GetWSStateResponse from_response(const NodeResponse &response);
    void write_to(NodeResponse &response) const;
};

// The worker's current data, sampled; data comes back in NodeResponse::df.
struct GetDFRequest {
    static inline const QString KIND = QStringLiteral("GetDFRequest");
    QString sampling_method;  // null: the worker's own setting
    std::optional<qint64> sample_size_app;

    NodeRequest to_request() const;
    static GetDFRequest from_request(const NodeRequest &request);
};

// Export Data (source_conn_conf none: the worker's worksheet) or Apply Steps (the steps
// applied to source_conn_conf); the result goes to conn_conf.
struct ExportDataRequest {
    static inline const QString KIND = QStringLiteral("ExportDataRequest");
    std::optional<QVariantMap> source_conn_conf;
    QVariantMap conn_conf;
    std::optional<QVariantMap> eng_conf;
    std::optional<QVariantList> step_dict_list;
    // The columns in the order the worksheet's table shows them; the file keeps that order.
    std::optional<QStringList> column_list{};

    NodeRequest to_request() const;
    static ExportDataRequest from_request(const NodeRequest &request);
};

// Generates the worksheet's code for one engine from the chosen templates.
struct GenerateCodeRequest {
    static inline const QString KIND = QStringLiteral("GenerateCodeRequest");
    QString engine;
    QStringList template_list;
    QString worksheet_name;
    QString app_user_name;
    std::optional<QVariantMap> params;
    QString export_name;
    std::optional<QVariantMap> export_data_step_dict;
    std::optional<QVariantMap> build_model_step_dict;
    QString dag_flow;  // null when none
    bool save_conn_in_files = true;
    bool save_cloud_credentials = false;

    NodeRequest to_request() const;
    static GenerateCodeRequest from_request(const NodeRequest &request);

    // Why an export name cannot be used, or none; the one rule of the application and the
    // worker. The name becomes the folder of the generated files on the node, so it must name
    // one folder there: not empty, not "." or "..", no separator, no character that file
    // systems reserve and nothing unprintable. Blanks and other letters are fine. When the
    // export makes an Airflow pipeline (`pipeline_id`) the name is also the pipeline's id,
    // which the scheduler accepts only from letters, digits, "_", "." and "-".
    static std::optional<QString> export_name_refusal(const QString &export_name, bool pipeline_id);
};

struct GenerateCodeResponse {
    QStringList generated_file_paths;
    static GenerateCodeResponse from_response(const NodeResponse &response);
};

// Starts a model build (status_check false) or asks for its state; the build log is sent
// from last_reported_log_byte on.
struct CreateModelRequest {
    static inline const QString KIND = QStringLiteral("CreateModelRequest");
    ModelConfig model_config;
    bool status_check = false;
    qint64 last_reported_log_byte = 0;

    NodeRequest to_request() const;
    static CreateModelRequest from_request(const NodeRequest &request);
};

struct CreateModelResponse {
    ModelConfig model_config;
    QString current_log;
    qint64 last_reported_log_byte = 0;

    static CreateModelResponse from_response(const NodeResponse &response);
    void write_to(NodeResponse &response) const;
};

// Registers a built model with the model registry.
struct RegisterModelRequest {
    static inline const QString KIND = QStringLiteral("RegisterModelRequest");
    QString model_dir;

    NodeRequest to_request() const { return {KIND, {{QStringLiteral("model_dir"), model_dir}}}; }
    static RegisterModelRequest from_request(const NodeRequest &request);
};

// Creates a data profile of the worker's worksheet under the given id.
struct CreateProfileRequest {
    static inline const QString KIND = QStringLiteral("CreateProfileRequest");
    QString profile_uuid;
    QString profile_title;
    bool compare_to_original = false;

    NodeRequest to_request() const;
    static CreateProfileRequest from_request(const NodeRequest &request);

    // The ids a node accepts: 1 to 64 letters, digits and "-", so that an id never names
    // another file than its own page.
    static bool is_valid_uuid(const QString &profile_uuid);
    // Where the node keeps the page of a profile, relative to its folder: the node writes it
    // there and the profile tab reads it back by its id.
    static QString node_path(const QString &profile_uuid);
};

// Writes a built model as a spreadsheet on the node; the answer's "node_path" names it.
struct ExportXLModelRequest {
    static inline const QString KIND = QStringLiteral("ExportXLModelRequest");
    QString model_conf_path;
    QString xl_path;
    qint64 num_rows = 0;

    NodeRequest to_request() const;
    static ExportXLModelRequest from_request(const NodeRequest &request);
};

// The metadata of a model kept in MLflow: its configuration and, when it was built from a
// worksheet, that data-preparation worksheet. Texts are none when not given.
struct GetModelMetaRequest {
    static inline const QString KIND = QStringLiteral("GetModelMetaRequest");
    std::optional<QString> mlflow_tracking_uri;
    std::optional<QString> model_uri;

    NodeRequest to_request() const;
    static GetModelMetaRequest from_request(const NodeRequest &request);
};

struct GetModelMetaResponse {
    OPResult op_result;
    // The JSON text of the model's configuration; none or empty when there is none.
    std::optional<QString> model_config_json;
    // The Base64 text of the model's data-preparation worksheet; none when there is none.
    std::optional<QString> prepare_ws_b64;

    NodeResponse to_response() const;
    static GetModelMetaResponse from_response(const NodeResponse &response);
};

// Registered models whose name matches a filter (Base64 text; "" for no filter, none when
// not given), at most max_results of them.
struct SearchModelsRequest {
    static inline const QString KIND = QStringLiteral("SearchModelsRequest");
    std::optional<QString> mlflow_tracking_uri;
    std::optional<QString> filter_string_b64;
    int max_results = 100;

    NodeRequest to_request() const;
    static SearchModelsRequest from_request(const NodeRequest &request);
};

// One registered model: its latest version overall, in staging and in production, each with
// its time stamp (milliseconds since the Unix epoch); none where the model has no such version.
struct ModelSearchResult {
    QString model_name;
    std::optional<qint64> latest_v;
    std::optional<qint64> latest_v_timestamp;
    std::optional<qint64> latest_staging_v;
    std::optional<qint64> latest_staging_timestamp;
    std::optional<qint64> latest_prod_v;
    std::optional<qint64> latest_prod_timestamp;
};

struct ModelSearchResults {
    QList<ModelSearchResult> results;
};

struct SearchModelsResponse {
    OPResult op_result;
    // None unless the search succeeded.
    std::optional<ModelSearchResults> model_search_results;

    NodeResponse to_response() const;
    static SearchModelsResponse from_response(const NodeResponse &response);
};

// The node's memory and disk figures.
struct RefreshSystemStatRequest {
    static inline const QString KIND = QStringLiteral("RefreshSystemStatRequest");

    NodeRequest to_request() const { return {KIND, {}}; }
    static RefreshSystemStatRequest from_request(const NodeRequest &) { return {}; }
};

// One worker's process id and the memory it uses: the answer's "pid" and "used_bytes". A
// worker the node does not know is answered with NOT_FOUND.
struct WorkerStatRequest {
    static inline const QString KIND = QStringLiteral("WorkerStatRequest");
    QString worker_id;

    NodeRequest to_request() const { return {KIND, {{QStringLiteral("worker_id"), worker_id}}}; }
    static WorkerStatRequest from_request(const NodeRequest &request)
    {
        return {request.fields.value(QStringLiteral("worker_id")).toString()};
    }
};

// Files of the node: the answer's "files" is a list of {"path": the node path without
// node_path_to_cut, "content": the bytes}.
struct DownloadFilesRequest {
    static inline const QString KIND = QStringLiteral("DownloadFilesRequest");
    QStringList node_path_list;
    QString node_path_to_cut;
    bool recursive = false;
    bool skip_unmodified_files = true;

    NodeRequest to_request() const;
    static DownloadFilesRequest from_request(const NodeRequest &request);
};

}  // namespace vantrelcore
