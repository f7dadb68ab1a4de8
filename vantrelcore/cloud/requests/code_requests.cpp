/*
 * Converts the code test's request and response to and from the generic node messages. The request
 * writes its kind and a field map that from_request reads back by the same keys; the response
 * instead marks itself with a kind inside its fields, because a NodeResponse carries several sorts
 * of answer.
 */
#include "vantrelcore/cloud/requests/code_requests.h"

namespace vantrelcore {

namespace {

const QString K_RESPONSE_KIND = QStringLiteral("response_kind");
const QString K_RESULT = QStringLiteral("test_result_csv_b");

}  // namespace

NodeRequest TestCodeRequest::to_request() const
{
    QVariantMap fields;
    fields.insert(QStringLiteral("sampling_method"), sampling_method);
    // An unset size still gets its key, with an invalid value that travels as JSON null.
    fields.insert(QStringLiteral("sample_size"), sample_size ? QVariant(*sample_size) : QVariant());
    fields.insert(QStringLiteral("code_block_encoded"), code_block_encoded);
    fields.insert(QStringLiteral("is_sql"), is_sql ? QVariant(*is_sql) : QVariant());
    // A QVariant holding a null QString is not itself null in Qt 6, so the null name is turned
    // into an invalid variant to keep it apart from an empty one.
    fields.insert(QStringLiteral("sql_table_name"), sql_table_name.isNull() ? QVariant() : QVariant(sql_table_name));
    return {KIND, fields};
}

TestCodeRequest TestCodeRequest::from_request(const NodeRequest &request)
{
    TestCodeRequest r;
    const QVariantMap &f = request.fields;
    r.sampling_method = f.value(QStringLiteral("sampling_method")).toString();
    const QVariant size = f.value(QStringLiteral("sample_size"));
    if (size.isValid() && !size.isNull())
        r.sample_size = size.toLongLong();
    r.code_block_encoded = f.value(QStringLiteral("code_block_encoded")).toString();
    const QVariant is_sql = f.value(QStringLiteral("is_sql"));
    // Leaves the optional unset for a missing or null field, so "not given" stays distinct from
    // false.
    if (is_sql.isValid() && !is_sql.isNull())
        r.is_sql = is_sql.toBool();
    const QVariant name = f.value(QStringLiteral("sql_table_name"));
    if (name.isValid() && !name.isNull())
        r.sql_table_name = name.toString();
    return r;
}

bool TestCodeResponse::is_test_code_response(const NodeResponse &response)
{
    // Call this before from_response, which would give an empty text for any other answer.
    return response.value(K_RESPONSE_KIND).toString() == KIND && response.fields.contains(K_RESULT);
}

TestCodeResponse TestCodeResponse::from_response(const NodeResponse &response)
{
    return {response.value(K_RESULT).toString()};
}

void TestCodeResponse::write_to(NodeResponse &response) const
{
    response.fields.insert(K_RESPONSE_KIND, KIND);
    response.fields.insert(K_RESULT, test_result_csv_b);
}

}  // namespace vantrelcore
