/*
 * Tries out a piece of code on a worker's worksheet: it takes a sample of the worksheet's data,
 * runs the code on it as a single step and sends the resulting table back as text. Refusals and
 * errors of the step come back as a failed result with a message. The result goes only into the
 * answer; the handler doesn't put it back into the worksheet.
 */
#include "node_code_tests.h"

#include "vantrelcore/cloud/requests/code_requests.h"
#include "vantrelcore/expr/data_prep_c.h"
#include "vantrelcore/io/csv_writer.h"
#include "vantrelcore/steps/step.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrelnode {

using namespace vantrelcore;

namespace {

NodeResponse test_code(NodeContext &context, const NodeCall &call)
{
    const auto worker = context.workers.find(call.worker_id);
    if (!worker)
        return {.op_result = OPResult::fail(QStringLiteral("The node has no worker %1").arg(call.worker_id))};
    const TestCodeRequest request = TestCodeRequest::from_request(call.request);
    if (worker->dask_worksheet())
        return {.op_result = OPResult::fail(QStringLiteral("Code tests run on the PANDAS engine; this worksheet is on DASK"))};
    const DataFramePtr df = worker->wsm->df();
    if (!df)
        return {.op_result = OPResult::fail(QStringLiteral("The worksheet on the node holds no data"))};
    const QString code = Step::decode_code(request.code_block_encoded);
    const bool is_sql = request.is_sql.value_or(false);
    const DataFramePtr sample = DataPrepC::sample(df, request.sampling_method, request.sample_size);
    Step step;
    if (is_sql) {
        if (request.sql_table_name.isEmpty())
            return {.op_result = OPResult::fail(QStringLiteral("No SQL table name given"))};
        // The query sees the sample under the table name, which the step quotes as an identifier.
        step = Step(StepType::NODE_RUN_SQL, {{StepParam::CODE_BLOCK, request.code_block_encoded},
                                             {StepParam::TABLE_NAME, request.sql_table_name}});
    } else {
        // The code is already decoded here, so the step is told not to decode it again; the SQL
        // step above is given the encoded text instead.
        step = Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, code}, {StepParam::CODE_BLOCK_IS_ENCODED, false}});
    }
    // Declared outside the try block because both the "no table" failure and the success message
    // pass it on.
    QString console;
    DataFramePtr result;
    try {
        result = DataPrepC().run_step(sample, step, &console);
    } catch (const std::exception &e) {
        return {.op_result = OPResult::fail(QString::fromUtf8(e.what()))};
    }
    if (!result)
        return {.op_result = OPResult::fail(QStringLiteral("The code returned no table"), console)};
    QString msg = QStringLiteral("Completed running %1, displaying new data in table..").arg(is_sql ? QStringLiteral("SQL") : QStringLiteral("code"));
    // Appended after arg() has run, so a "%1" in the printed text stays as it is.
    if (!console.isEmpty())
        msg += QStringLiteral("\nConsole Output:\n") + console;
    NodeResponse response{.op_result = OPResult::ok(msg)};
    // Base64 is plain ASCII, so fromLatin1 keeps it intact whatever characters the CSV holds.
    TestCodeResponse{QString::fromLatin1(CsvWriter::to_bytes(*result).toBase64())}.write_to(response);
    return response;
}

}  // namespace

void NodeCodeTests::register_handlers(NodeDispatcher &dispatcher) { dispatcher.add(TestCodeRequest::KIND, test_code, true); }

}  // namespace vantrelnode
