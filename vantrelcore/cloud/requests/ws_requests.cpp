/*
 * Converts the worksheet's requests and answers between typed records and the named fields of
 * NodeRequest and NodeResponse. A to_request method writes the record's KIND and fields, and the
 * matching from_request reads them back by the same names; it does not compare the kind, so the
 * caller must choose the record by kind beforehand. The small helpers at the top carry "none" as a
 * null value in both directions, which keeps it apart from an empty text, list or map. Beside the
 * conversions stand the checks for export names and profile ids, which depend on their arguments
 * alone.
 */
#include "vantrelcore/cloud/requests/ws_requests.h"

#include <QRegularExpression>

#include <algorithm>

namespace vantrelcore {

namespace {

const QString K_CONN_CONF = QStringLiteral("conn_conf");
const QString K_ENG_CONF = QStringLiteral("eng_conf");
const QString K_STEP_DICT_LIST = QStringLiteral("step_dict_list");
const QString K_MODEL_CONFIG = QStringLiteral("model_config");
const QString K_LAST_LOG_BYTE = QStringLiteral("last_reported_log_byte");
const QString K_SEARCH_RESULTS = QStringLiteral("model_search_results");

// None becomes an invalid QVariant, while a set value is wrapped even when it is empty or 0. The
// field itself is still written, so a reader finds the key with a null value. The opt_ readers
// below are the counterpart.
template <typename T>
QVariant opt(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// For members that are plain QStrings, where a null string stands for none. The string itself is
// tested because under Qt 6 a QVariant holding a null QString does not report isNull(). An empty
// but non-null text is sent as text.
QVariant opt_text(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

// An absent key arrives here as an invalid variant and gives none, just like a null value. A value
// that is not convertible to a map gives a set but empty map, not none.
std::optional<QVariantMap> opt_map(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? std::nullopt : std::optional<QVariantMap>(v.toMap());
}

std::optional<QVariantList> opt_list(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? std::nullopt : std::optional<QVariantList>(v.toList());
}

// Reverses opt_text: none comes back as a null QString, so callers must test isNull() and not
// isEmpty() to tell it from a text that was sent empty.
QString text_or_null(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

std::optional<QString> opt_string(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? std::nullopt : std::optional<QString>(v.toString());
}

// Keeps "no number" apart from 0: a missing or null entry gives none, a stored 0 gives 0. A text
// that does not parse as a number also reads as 0.
std::optional<qint64> opt_number(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    return v.isNull() || !v.isValid() ? std::nullopt : std::optional<qint64>(v.toLongLong());
}

}  // namespace

NodeRequest LoadWSRequest::to_request() const
{
    return {KIND,
            {{K_CONN_CONF, conn_conf}, {K_ENG_CONF, opt(eng_conf)}, {QStringLiteral("sampling_settings"), sampling_settings}}};
}

LoadWSRequest LoadWSRequest::from_request(const NodeRequest &request)
{
    const QVariantMap &f = request.fields;
    // The values are matched to members by position, so their order must follow the declaration in
    // the header: conn_conf, eng_conf, sampling_settings. Swapping the first and last would still
    // compile, as both are maps.
    return {f.value(K_CONN_CONF).toMap(), opt_map(f.value(K_ENG_CONF)), f.value(QStringLiteral("sampling_settings")).toMap()};
}

NodeRequest RunStepListRequest::to_request() const
{
    return {KIND, {{K_STEP_DICT_LIST, step_dict_list}, {QStringLiteral("reset_steps"), reset_steps}}};
}

RunStepListRequest RunStepListRequest::from_request(const NodeRequest &request)
{
    // Without a reset_steps field the flag reads as false, so replacing the worker's steps has to
    // be asked for explicitly.
    return {request.fields.value(K_STEP_DICT_LIST).toList(), request.fields.value(QStringLiteral("reset_steps")).toBool()};
}

// Only the fields are read. The outcome in op_result stays with the NodeResponse, where the caller
// has to check it; an answer lacking these fields looks like an idle worker with no steps.
GetWSStateResponse GetWSStateResponse::from_response(const NodeResponse &response)
{
    GetWSStateResponse r;
    r.busy = response.value(QStringLiteral("busy")).toBool();
    r.step_dict_list = response.value(K_STEP_DICT_LIST).toList();
    // A list that was sent empty is kept as a set, empty list; only a missing or null one leaves
    // the member none.
    const QVariant issues = response.value(QStringLiteral("async_op_issues_json_list"));
    if (!issues.isNull() && issues.isValid())
        r.async_op_issues_json_list = issues.toStringList();
    return r;
}

// Adds to a response the caller already holds: fields of the same name are replaced, while other
// fields and op_result stay as they are.
void GetWSStateResponse::write_to(NodeResponse &response) const
{
    response.fields.insert(QStringLiteral("busy"), busy);
    response.fields.insert(K_STEP_DICT_LIST, step_dict_list);
    response.fields.insert(QStringLiteral("async_op_issues_json_list"), opt(async_op_issues_json_list));
}

NodeRequest GetDFRequest::to_request() const
{
    return {KIND, {{QStringLiteral("sampling_method"), opt_text(sampling_method)}, {QStringLiteral("sample_size_app"), opt(sample_size_app)}}};
}

GetDFRequest GetDFRequest::from_request(const NodeRequest &request)
{
    GetDFRequest r;
    r.sampling_method = text_or_null(request.fields.value(QStringLiteral("sampling_method")));
    // The size is converted only when one was sent, because toLongLong() on a null value would
    // give 0 and turn "no size given" into a size of 0.
    const QVariant size = request.fields.value(QStringLiteral("sample_size_app"));
    if (!size.isNull() && size.isValid())
        r.sample_size_app = size.toLongLong();
    return r;
}

NodeRequest ExportDataRequest::to_request() const
{
    NodeRequest request{KIND,
                        {{QStringLiteral("source_conn_conf"), opt(source_conn_conf)},
                         {K_CONN_CONF, conn_conf},
                         {K_ENG_CONF, opt(eng_conf)},
                         {K_STEP_DICT_LIST, opt(step_dict_list)}}};
    // Unlike the optional fields above, column_list is left out altogether when none. The reader
    // tests for the key's presence, so a null written here would come back as an empty column list
    // instead of none.
    if (column_list)
        request.fields.insert(QStringLiteral("column_list"), *column_list);
    return request;
}

ExportDataRequest ExportDataRequest::from_request(const NodeRequest &request)
{
    const QVariantMap &f = request.fields;
    // column_list is not among these values and starts as none through its initializer in the
    // header; it is set below only if the key exists.
    ExportDataRequest out{opt_map(f.value(QStringLiteral("source_conn_conf"))), f.value(K_CONN_CONF).toMap(),
                          opt_map(f.value(K_ENG_CONF)), opt_list(f.value(K_STEP_DICT_LIST))};
    if (f.contains(QStringLiteral("column_list")))
        out.column_list = f.value(QStringLiteral("column_list")).toStringList();
    return out;
}

NodeRequest GenerateCodeRequest::to_request() const
{
    // export_name and dag_flow go through opt_text because they are plain strings whose null means
    // none; the other texts are sent as they are, so a null there is not marked as none.
    return {KIND,
            {{QStringLiteral("engine"), engine},
             {QStringLiteral("template_list"), template_list},
             {QStringLiteral("worksheet_name"), worksheet_name},
             {QStringLiteral("app_user_name"), app_user_name},
             {QStringLiteral("params"), opt(params)},
             {QStringLiteral("export_name"), opt_text(export_name)},
             {QStringLiteral("export_data_step_dict"), opt(export_data_step_dict)},
             {QStringLiteral("build_model_step_dict"), opt(build_model_step_dict)},
             {QStringLiteral("dag_flow"), opt_text(dag_flow)},
             {QStringLiteral("save_conn_in_files"), save_conn_in_files},
             {QStringLiteral("save_cloud_credentials"), save_cloud_credentials}}};
}

GenerateCodeRequest GenerateCodeRequest::from_request(const NodeRequest &request)
{
    const QVariantMap &f = request.fields;
    GenerateCodeRequest r;
    r.engine = f.value(QStringLiteral("engine")).toString();
    r.template_list = f.value(QStringLiteral("template_list")).toStringList();
    r.worksheet_name = f.value(QStringLiteral("worksheet_name")).toString();
    r.app_user_name = f.value(QStringLiteral("app_user_name")).toString();
    r.params = opt_map(f.value(QStringLiteral("params")));
    r.export_name = text_or_null(f.value(QStringLiteral("export_name")));
    r.export_data_step_dict = opt_map(f.value(QStringLiteral("export_data_step_dict")));
    r.build_model_step_dict = opt_map(f.value(QStringLiteral("build_model_step_dict")));
    r.dag_flow = text_or_null(f.value(QStringLiteral("dag_flow")));
    r.save_conn_in_files = f.value(QStringLiteral("save_conn_in_files")).toBool();
    r.save_cloud_credentials = f.value(QStringLiteral("save_cloud_credentials")).toBool();
    return r;
}

// Returns the reason for refusal as a message, or none when the name is usable. The two rules
// differ: "my report" passes as a folder name, since a blank is printable and not reserved, but is
// refused with pipeline_id because the blank is outside the pattern's characters. "sales_v1.2"
// passes both.
std::optional<QString> GenerateCodeRequest::export_name_refusal(const QString &export_name, bool pipeline_id)
{
    if (pipeline_id) {
        // \z rather than $: a $ also matches just before a final line break.
        static const QRegularExpression pipeline(QStringLiteral("^[A-Za-z0-9_.-]+\\z"));
        // The pattern needs at least one character, so it refuses an empty name by itself. It does
        // accept dots, which is why "." and ".." need their own tests.
        if (!pipeline.match(export_name).hasMatch() || export_name == QLatin1String(".") || export_name == QLatin1String(".."))
            return QStringLiteral("The export name of a pipeline may hold only letters, digits, \"_\", \".\" and \"-\"");
        return std::nullopt;
    }
    // By code point, so that a letter beyond the basic plane counts as the one letter it is.
    const QList<uint> code_points = export_name.toUcs4();
    const bool unusable_char = std::any_of(code_points.cbegin(), code_points.cend(), [](uint c) {
        // The test c < 128 must come before the cast to char16_t, which keeps only the low 16
        // bits: code point 0x1002F would become 0x002F, the slash, and a harmless letter would be
        // refused. The reserved characters are all ASCII, so nothing is missed by it.
        return !QChar::isPrint(char32_t(c)) || (c < 128 && QLatin1String("/\\:*?\"<>|").contains(QChar(char16_t(c))));
    });
    // The emptiness test is needed on its own, because any_of over no characters is false.
    if (export_name.isEmpty() || export_name == QLatin1String(".") || export_name == QLatin1String("..") || unusable_char)
        return QStringLiteral("The export name names the folder of the generated code: it may not be \".\" or \"..\", nor "
                              "hold a separator, any of : * ? \" < > | or an unprintable character");
    return std::nullopt;
}

GenerateCodeResponse GenerateCodeResponse::from_response(const NodeResponse &response)
{
    // A missing list reads as empty, so no paths alone does not tell a failure; the outcome is in
    // the response's op_result, which is not copied.
    return {response.value(QStringLiteral("generated_file_paths")).toStringList()};
}

NodeRequest CreateModelRequest::to_request() const
{
    // The log position travels under the same key in the request and in the answer, and
    // K_MODEL_CONFIG is shared the same way, so renaming either constant changes both directions
    // at once.
    return {KIND,
            {{K_MODEL_CONFIG, model_config.to_dict()},
             {QStringLiteral("status_check"), status_check},
             {K_LAST_LOG_BYTE, last_reported_log_byte}}};
}

CreateModelRequest CreateModelRequest::from_request(const NodeRequest &request)
{
    const QVariantMap &f = request.fields;
    // Absent fields give status_check false, which means starting a build, and log position 0,
    // which means the log from its beginning.
    return {ModelConfig::from_dict(f.value(K_MODEL_CONFIG).toMap()), f.value(QStringLiteral("status_check")).toBool(),
            f.value(K_LAST_LOG_BYTE).toLongLong()};
}

CreateModelResponse CreateModelResponse::from_response(const NodeResponse &response)
{
    return {ModelConfig::from_dict(response.value(K_MODEL_CONFIG).toMap()), response.value(QStringLiteral("current_log")).toString(),
            response.value(K_LAST_LOG_BYTE).toLongLong()};
}

// Fills only these three fields of the caller's response; setting op_result is left to the caller.
void CreateModelResponse::write_to(NodeResponse &response) const
{
    response.fields.insert(K_MODEL_CONFIG, model_config.to_dict());
    response.fields.insert(QStringLiteral("current_log"), current_log);
    response.fields.insert(K_LAST_LOG_BYTE, last_reported_log_byte);
}

RegisterModelRequest RegisterModelRequest::from_request(const NodeRequest &request)
{
    return {request.fields.value(QStringLiteral("model_dir")).toString()};
}

NodeRequest CreateProfileRequest::to_request() const
{
    return {KIND,
            {{QStringLiteral("profile_uuid"), profile_uuid},
             {QStringLiteral("profile_title"), profile_title},
             {QStringLiteral("compare_to_original"), compare_to_original}}};
}

CreateProfileRequest CreateProfileRequest::from_request(const NodeRequest &request)
{
    const QVariantMap &f = request.fields;
    return {f.value(QStringLiteral("profile_uuid")).toString(), f.value(QStringLiteral("profile_title")).toString(),
            f.value(QStringLiteral("compare_to_original")).toBool()};
}

// Checks characters and length only, not the grouping of a real UUID: "a1-b2" is accepted, while
// an empty id, one of 65 characters, or one with a dot or slash is not. The \z also refuses an id
// that ends in a line break.
bool CreateProfileRequest::is_valid_uuid(const QString &profile_uuid)
{
    static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9-]{1,64}\\z"));
    return id.match(profile_uuid).hasMatch();
}

// Joins the id in unchanged, so "a1-b2" gives "profiles/a1-b2.html". The id should have passed
// is_valid_uuid first, since a slash or dots in it would change which file the path names.
QString CreateProfileRequest::node_path(const QString &profile_uuid)
{
    return QStringLiteral("profiles/") + profile_uuid + QStringLiteral(".html");
}

NodeRequest ExportXLModelRequest::to_request() const
{
    return {KIND,
            {{QStringLiteral("model_conf_path"), model_conf_path},
             {QStringLiteral("xl_path"), xl_path},
             {QStringLiteral("num_rows"), num_rows}}};
}

ExportXLModelRequest ExportXLModelRequest::from_request(const NodeRequest &request)
{
    const QVariantMap &f = request.fields;
    return {f.value(QStringLiteral("model_conf_path")).toString(), f.value(QStringLiteral("xl_path")).toString(),
            f.value(QStringLiteral("num_rows")).toLongLong()};
}

NodeRequest GetModelMetaRequest::to_request() const
{
    return {KIND, {{QStringLiteral("mlflow_tracking_uri"), opt(mlflow_tracking_uri)}, {QStringLiteral("model_uri"), opt(model_uri)}}};
}

GetModelMetaRequest GetModelMetaRequest::from_request(const NodeRequest &request)
{
    const QVariantMap &f = request.fields;
    // For both texts an empty string sent by the caller stays a set value, distinct from none.
    return {opt_string(f.value(QStringLiteral("mlflow_tracking_uri"))), opt_string(f.value(QStringLiteral("model_uri")))};
}

NodeResponse GetModelMetaResponse::to_response() const
{
    // op_result travels beside the fields, and from_response copies it back, so this record
    // carries its own outcome.
    return {.op_result = op_result,
            .fields = {{QStringLiteral("model_config_json"), opt(model_config_json)}, {QStringLiteral("prepare_ws_b64"), opt(prepare_ws_b64)}}};
}

GetModelMetaResponse GetModelMetaResponse::from_response(const NodeResponse &response)
{
    return {response.op_result, opt_string(response.value(QStringLiteral("model_config_json"))),
            opt_string(response.value(QStringLiteral("prepare_ws_b64")))};
}

NodeRequest SearchModelsRequest::to_request() const
{
    return {KIND,
            {{QStringLiteral("mlflow_tracking_uri"), opt(mlflow_tracking_uri)},
             {QStringLiteral("filter_string_b64"), opt(filter_string_b64)},
             {QStringLiteral("max_results"), max_results}}};
}

SearchModelsRequest SearchModelsRequest::from_request(const NodeRequest &request)
{
    const QVariantMap &f = request.fields;
    // The limit of 100 applies only when max_results is absent, and matches the member's default
    // in the header.
    return {opt_string(f.value(QStringLiteral("mlflow_tracking_uri"))), opt_string(f.value(QStringLiteral("filter_string_b64"))),
            f.value(QStringLiteral("max_results"), 100).toInt()};
}

NodeResponse SearchModelsResponse::to_response() const
{
    NodeResponse response{.op_result = op_result};
    // No results at all is written as an explicit null, whereas a search that found nothing is
    // written as a map with an empty "results" list; from_response relies on this difference.
    if (!model_search_results) {
        response.fields.insert(K_SEARCH_RESULTS, QVariant());
        return response;
    }
    QVariantList results;
    for (const ModelSearchResult &r : model_search_results->results) {
        // Each version number and time stamp is optional by itself: a model with version 3 and
        // nothing in staging sends 3 for latest_v and null for both staging entries.
        results << QVariantMap{{QStringLiteral("model_name"), r.model_name},
                               {QStringLiteral("latest_v"), opt(r.latest_v)},
                               {QStringLiteral("latest_v_timestamp"), opt(r.latest_v_timestamp)},
                               {QStringLiteral("latest_staging_v"), opt(r.latest_staging_v)},
                               {QStringLiteral("latest_staging_timestamp"), opt(r.latest_staging_timestamp)},
                               {QStringLiteral("latest_prod_v"), opt(r.latest_prod_v)},
                               {QStringLiteral("latest_prod_timestamp"), opt(r.latest_prod_timestamp)}};
    }
    response.fields.insert(K_SEARCH_RESULTS, QVariantMap{{QStringLiteral("results"), results}});
    return response;
}

SearchModelsResponse SearchModelsResponse::from_response(const NodeResponse &response)
{
    SearchModelsResponse r{.op_result = response.op_result};
    const QVariant found = response.value(K_SEARCH_RESULTS);
    // op_result has already been copied, so a failed search still hands its outcome to the caller,
    // with the results left none.
    if (!found.isValid() || found.isNull())
        return r;
    ModelSearchResults results;
    for (const QVariant &item : found.toMap().value(QStringLiteral("results")).toList()) {
        const QVariantMap m = item.toMap();
        // The entries are matched to members by position, and the six numbers share one type, so a
        // swapped pair would compile and silently mix up versions and time stamps. Keep the order
        // of the struct's declaration.
        results.results << ModelSearchResult{m.value(QStringLiteral("model_name")).toString(),
                                             opt_number(m, QStringLiteral("latest_v")),
                                             opt_number(m, QStringLiteral("latest_v_timestamp")),
                                             opt_number(m, QStringLiteral("latest_staging_v")),
                                             opt_number(m, QStringLiteral("latest_staging_timestamp")),
                                             opt_number(m, QStringLiteral("latest_prod_v")),
                                             opt_number(m, QStringLiteral("latest_prod_timestamp"))};
    }
    // Set even when the loop found no entries, so that an empty search result does not look like a
    // missing one.
    r.model_search_results = results;
    return r;
}

NodeRequest DownloadFilesRequest::to_request() const
{
    return {KIND,
            {{QStringLiteral("node_path_list"), node_path_list},
             {QStringLiteral("node_path_to_cut"), node_path_to_cut},
             {QStringLiteral("recursive"), recursive},
             {QStringLiteral("skip_unmodified_files"), skip_unmodified_files}}};
}

DownloadFilesRequest DownloadFilesRequest::from_request(const NodeRequest &request)
{
    const QVariantMap &f = request.fields;
    // Two texts and lists come first, then the two flags, in declaration order; as both flags are
    // bool, exchanging them would go unnoticed by the compiler.
    return {f.value(QStringLiteral("node_path_list")).toStringList(), f.value(QStringLiteral("node_path_to_cut")).toString(),
            f.value(QStringLiteral("recursive")).toBool(), f.value(QStringLiteral("skip_unmodified_files")).toBool()};
}

}  // namespace vantrelcore
