#pragma once
// The job of one code test: runs the user's Python function or SQL query once on a sample of a
// worksheet's data, locally in the core's Python child process (what the code prints is the
// console) or on the worksheet's cloud node, and leaves the result table in test_df. Created
// and finished on the GUI thread; _run() on the job's own thread.

#include <optional>

#include "commonwidgets/vtl_thread.h"
#include "vantrelcore/frame/data_frame.h"

namespace vantrelcore {
class WorksheetManager;
}

namespace vantrel {

struct TestCodeThreadArgs {
    QObject *parent = nullptr;
    runtimecontext::AppState *runtimecontext = nullptr;
    std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    // Upper case; "ALL" means every row.
    QString sampling_method;
    // None with "ALL".
    std::optional<qint64> sample_size;
    QString code_block;
    bool run_on_node = false;
    std::optional<bool> is_sql;
    QString sql_table_name{};
    std::function<void()> on_finished{};
    QString success_msg{};
    QString error_msg{};
};

class TestCodeThread : public VTLThread {
public:
    explicit TestCodeThread(const TestCodeThreadArgs &args);

    // Inputs, unchanged once the job started.
    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    const QString sampling_method;
    const std::optional<qint64> sample_size;
    const QString code_block;
    const bool run_on_node;
    const std::optional<bool> is_sql;
    const QString sql_table_name;

    // The result table; none until a test produced one (and for code that returned no table).
    vantrelcore::DataFramePtr test_df;

protected:
    void _run() override;

private:
    void _run_local();
    void _run_on_node();
};

}  // namespace vantrel
