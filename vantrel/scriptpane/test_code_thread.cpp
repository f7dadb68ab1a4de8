#include "scriptpane/test_code_thread.h"

#include "vantrelcore/cloud/requests/code_requests.h"
#include "vantrelcore/expr/data_prep_c.h"
#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

using namespace vantrelcore;

TestCodeThread::TestCodeThread(const TestCodeThreadArgs &args)
    : VTLThread(args.parent, args.runtimecontext, args.on_finished, args.success_msg, args.error_msg),
      wsm(args.wsm),
      sampling_method(args.sampling_method),
      sample_size(args.sample_size),
      code_block(args.code_block),
      run_on_node(args.run_on_node),
      is_sql(args.is_sql),
      sql_table_name(args.sql_table_name)
{
}

void TestCodeThread::_run()
{
    if (run_on_node)
        _run_on_node();
    else
        _run_local();
}

void TestCodeThread::_run_local()
{
    if (is_sql.value_or(false))
        throw VTLError(QStringLiteral("Cannot run SQL code locally"));
    DataPrepC runner;
    const DataFramePtr sample = DataPrepC::sample(wsm->ws->df, sampling_method, sample_size);
    const Step step(StepType::RUN_CODE,
                    {{StepParam::CODE_BLOCK, code_block}, {StepParam::CODE_BLOCK_IS_ENCODED, false}});
    try {
        // The code runs in the core's Python child: its standard output comes back as the
        // console text, and this process's own output is never touched.
        QString console;
        ProgressControl control;
        control.is_cancelled = [this] { return isInterruptionRequested(); };
        test_df = runner.run_step(sample, step, &console, control);
        if (!console.isEmpty())
            console.prepend(QStringLiteral("\nConsole Output:\n"));
        op_result = OPResult::ok(QStringLiteral("Completed running ") +
                                 (is_sql.value_or(false) ? QStringLiteral("SQL") : QStringLiteral("code")) +
                                 QStringLiteral(", displaying new data in table..") + console);
    } catch (const std::exception &e) {
        // The user's own failure: its text is the message; what it printed is dropped.
        op_result = OPResult::from_current_exception(QString::fromUtf8(e.what()));
    }
}

void TestCodeThread::_run_on_node()
{
    TestCodeRequest request;
    request.sampling_method = sampling_method;
    request.sample_size = sample_size;
    request.code_block_encoded = QString::fromLatin1(code_block.toUtf8().toBase64());
    request.is_sql = is_sql;
    request.sql_table_name = sql_table_name.isEmpty() ? QString() : sql_table_name;
    if (!wsm->webs_client)
        throw VTLError(QStringLiteral("The worksheet has no worker on its cloud node"));
    const NodeResponse response = wsm->api_manager->get_response(request, *wsm->webs_client);
    op_result = response.op_result;
    if (!op_result.success)
        return;
    // The error carries a text of its own, although a bare one would do: the message shown is
    // error_msg either way, and the text tells in the log and the details what was wrong.
    if (!TestCodeResponse::is_test_code_response(response))
        throw VTLError(QStringLiteral("The cloud node's answer is not a code test result"));
    const QByteArray encoded = TestCodeResponse::from_response(response).test_result_csv_b.toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw VTLError(QStringLiteral("The cloud node's result is not valid Base64"));
    if (decoded.decoded.trimmed().isEmpty())
        throw VTLError(QStringLiteral("The cloud node's result holds no table"));
    test_df = CsvReader::read_bytes(*decoded);
}

}  // namespace vantrel
