/*
 * Converts the requests and answers for browsing storage and connections, and for running scripts,
 * to and from the generic node messages. Each to_request pairs its kind with a field map, and the
 * matching from_request reads the same keys; the kind is not checked there, so the caller must
 * pick the right type first. Answers keep the operation's result beside the fields, not in them.
 * Optional values go through the small helpers below, which leave out the key when there is no
 * value.
 */
#include "vantrelcore/cloud/requests/explore_requests.h"

#include "vantrelcore/conn/conn_conf.h"

#include <QVariantList>

namespace vantrelcore {

namespace {

const QString CONN_CONF = QStringLiteral("conn_conf");

// Leaves the map untouched for an unset value; an empty text is set and is therefore written.
void insert_optional(QVariantMap &map, const QString &key, const std::optional<QString> &value)
{
    if (value)
        map.insert(key, *value);
}

void insert_optional(QVariantMap &map, const QString &key, const std::optional<qint64> &value)
{
    if (value)
        map.insert(key, *value);
}

// Treats a missing key and a null value alike, so it reads what insert_optional wrote as well as a
// sender that writes nulls.
std::optional<QString> optional_text(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> optional_number(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    // A value that does not convert to a number counts as not given instead of turning into 0.
    const qint64 number = value.toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

}  // namespace

QVariantMap conn_conf_request_form(const ConnConf &conn_conf) { return conn_conf.to_dict(true); }

NodeRequest PreviewRequest::to_request() const { return {KIND, {{CONN_CONF, conn_conf}}}; }

PreviewRequest PreviewRequest::from_request(const NodeRequest &request)
{
    return {request.fields.value(CONN_CONF).toMap()};
}

NodeResponse PreviewResponse::to_response() const
{
    NodeResponse response{.op_result = op_result};
    insert_optional(response.fields, QStringLiteral("csv_str"), csv_str);
    // The statistics get their own nested map, written even if none of its three numbers is set.
    // The reader can thus tell statistics without numbers, an empty map, from no statistics at
    // all.
    if (selection_stats) {
        QVariantMap stats;
        insert_optional(stats, QStringLiteral("total_size_in_bytes"), selection_stats->total_size_in_bytes);
        insert_optional(stats, QStringLiteral("sample_rows"), selection_stats->sample_rows);
        insert_optional(stats, QStringLiteral("total_rows"), selection_stats->total_rows);
        response.fields.insert(QStringLiteral("selection_stats"), stats);
    }
    return response;
}

PreviewResponse PreviewResponse::from_response(const NodeResponse &response)
{
    PreviewResponse preview{.op_result = response.op_result};
    preview.csv_str = optional_text(response.fields, QStringLiteral("csv_str"));
    const QVariant stats = response.fields.value(QStringLiteral("selection_stats"));
    if (stats.isValid() && !stats.isNull()) {
        const QVariantMap map = stats.toMap();
        // Filled by position, so the three lines must keep the order of the members in
        // SelectionStats.
        preview.selection_stats = SelectionStats{optional_number(map, QStringLiteral("total_size_in_bytes")),
                                                 optional_number(map, QStringLiteral("sample_rows")),
                                                 optional_number(map, QStringLiteral("total_rows"))};
    }
    return preview;
}

NodeRequest GetObjectStorageMetaRequest::to_request() const
{
    // The connection and `max_size` are always sent; the three members below only when set.
    QVariantMap fields{{CONN_CONF, conn_conf}, {QStringLiteral("max_size"), max_size}};
    insert_optional(fields, QStringLiteral("prefix"), prefix);
    insert_optional(fields, QStringLiteral("starting_token"), starting_token);
    insert_optional(fields, QStringLiteral("element_uuid"), element_uuid);
    return {KIND, fields};
}

GetObjectStorageMetaRequest GetObjectStorageMetaRequest::from_request(const NodeRequest &request)
{
    const QVariantMap &f = request.fields;
    GetObjectStorageMetaRequest r{.conn_conf = f.value(CONN_CONF).toMap()};
    r.prefix = optional_text(f, QStringLiteral("prefix"));
    // The default of 1000 applies only when the key is missing; a value that is present but not a
    // number becomes 0.
    r.max_size = f.value(QStringLiteral("max_size"), 1000).toInt();
    r.starting_token = optional_text(f, QStringLiteral("starting_token"));
    r.element_uuid = optional_text(f, QStringLiteral("element_uuid"));
    return r;
}

NodeResponse GetObjectStorageMetaResponse::to_response() const
{
    QVariantList list;
    for (const ObjectStorageMeta &meta : meta_list)
        list.append(meta.to_map());
    NodeResponse response{.op_result = op_result};
    // Written even when the list is empty. The reader treats a missing list as empty too, so it
    // has to look at the result to tell a failure from an empty folder.
    response.fields.insert(QStringLiteral("meta_list"), list);
    return response;
}

GetObjectStorageMetaResponse GetObjectStorageMetaResponse::from_response(const NodeResponse &response)
{
    GetObjectStorageMetaResponse listing{.op_result = response.op_result};
    for (const QVariant &entry : response.fields.value(QStringLiteral("meta_list")).toList())
        listing.meta_list.append(ObjectStorageMeta::from_map(entry.toMap()));
    return listing;
}

NodeRequest CreateFolderRequest::to_request() const
{
    return {KIND, {{QStringLiteral("full_path"), full_path}, {CONN_CONF, conn_conf}}};
}

CreateFolderRequest CreateFolderRequest::from_request(const NodeRequest &request)
{
    // Members are set by position here and in the other from_request methods that return a braced
    // list, so reordering a struct's members means changing these too.
    return {request.fields.value(QStringLiteral("full_path")).toString(), request.fields.value(CONN_CONF).toMap()};
}

NodeRequest DeleteKeysRequest::to_request() const
{
    return {KIND,
            {{QStringLiteral("keys"), keys},
             {QStringLiteral("delete_sub_keys"), delete_sub_keys},
             {CONN_CONF, conn_conf}}};
}

DeleteKeysRequest DeleteKeysRequest::from_request(const NodeRequest &request)
{
    // After the trip through JSON the keys arrive as a list of variants, which toStringList turns
    // back into strings. A missing `delete_sub_keys` reads as false, so sub-keys are deleted only
    // on an explicit request.
    return {request.fields.value(QStringLiteral("keys")).toStringList(),
            request.fields.value(QStringLiteral("delete_sub_keys")).toBool(), request.fields.value(CONN_CONF).toMap()};
}

NodeRequest RunScriptRequest::to_request() const
{
    return {KIND,
            {{QStringLiteral("script_path"), script_path},
             {QStringLiteral("run_as_sudo"), run_as_sudo},
             {QStringLiteral("wait_for_end"), wait_for_end}}};
}

RunScriptRequest RunScriptRequest::from_request(const NodeRequest &request)
{
    // The two flags have different defaults: without its key `wait_for_end` is true, while
    // `run_as_sudo` is false.
    return {request.fields.value(QStringLiteral("script_path")).toString(),
            request.fields.value(QStringLiteral("run_as_sudo")).toBool(),
            request.fields.value(QStringLiteral("wait_for_end"), true).toBool()};
}

// Carries the same single field as PreviewRequest and ListBucketsRequest; only the kind tells the
// three apart.
NodeRequest TestRelationalConnRequest::to_request() const { return {KIND, {{CONN_CONF, conn_conf}}}; }

TestRelationalConnRequest TestRelationalConnRequest::from_request(const NodeRequest &request)
{
    return {request.fields.value(CONN_CONF).toMap()};
}

NodeRequest ListBucketsRequest::to_request() const { return {KIND, {{CONN_CONF, conn_conf}}}; }

ListBucketsRequest ListBucketsRequest::from_request(const NodeRequest &request)
{
    return {request.fields.value(CONN_CONF).toMap()};
}

NodeResponse ListBucketsResponse::to_response() const
{
    NodeResponse response{.op_result = op_result};
    // A list of none still travels as a bucket list, so the reader can tell it from an answer of
    // another kind.
    response.fields.insert(QStringLiteral("bucket_list"), buckets ? QVariant(*buckets) : QVariant());
    return response;
}

ListBucketsResponse ListBucketsResponse::from_response(const NodeResponse &response)
{
    const QVariant buckets = response.fields.value(QStringLiteral("bucket_list"));
    // A missing or null list gives no list, while an empty one comes back as a list with no
    // buckets, so the caller can tell the two cases apart.
    if (!buckets.isValid() || buckets.isNull())
        return {response.op_result, std::nullopt};
    return {response.op_result, buckets.toStringList()};
}

}  // namespace vantrelcore
