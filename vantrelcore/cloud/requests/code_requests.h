#pragma once
// The code test a code tab sends to its worksheet's worker on a cloud node: the worker samples
// its own data, runs the Python function (in its Python child) or the SQL query (through the
// engine's SQL step) on the sample and answers with the result table as Base64 of UTF-8 CSV.

#include "vantrelcore/cloud/node_request.h"

#include <optional>

namespace vantrelcore {

struct TestCodeRequest {
    static inline const QString KIND = QStringLiteral("TestCodeRequest");
    QString sampling_method;
    // None with "ALL".
    std::optional<qint64> sample_size;
    // Base64 of the UTF-8 bytes of the code or query.
    QString code_block_encoded;
    std::optional<bool> is_sql;
    // The name under which the query sees the data; null when not given. It travels as a
    // name: the worker quotes it as an identifier, never pastes it into SQL.
    QString sql_table_name;

    NodeRequest to_request() const;
    static TestCodeRequest from_request(const NodeRequest &request);
};

struct TestCodeResponse {
    static inline const QString KIND = QStringLiteral("TestCodeResponse");
    // Base64 of the UTF-8 CSV text of the result table.
    QString test_result_csv_b;

    // True when the answer carries a code test result.
    static bool is_test_code_response(const NodeResponse &response);
    static TestCodeResponse from_response(const NodeResponse &response);
    void write_to(NodeResponse &response) const;
};

}  // namespace vantrelcore
