#pragma once
// Runs steps on the local sample: one step on a frame gives a new frame; a list of steps
// gives the last frame and one OPResult per step. Runs on the calling thread (a job's
// worker thread); reads only the immutable input frames, so it needs no lock.

#include "vantrelcore/core_def.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/progress_control.h"
#include "vantrelcore/steps/step.h"

#include <QList>
#include <functional>

namespace vantrelcore {

struct StepRunOptions {
    // Cancel and progress callbacks; cancellation ends the run with CancelledError.
    ProgressControl control;
    // The right data of a JOIN step (what its CONN_CONF and RIGHT_WS_UUID stand for).
    std::function<DataFramePtr(const Step &)> join_right_data;
    // The data a LOAD step stands for.
    std::function<DataFramePtr(const Step &)> load_data;
    // True on a node's worker: steps marked to run on the node run here.
    bool on_node = false;
    // On a node's worker: scores the frame with a NODE_PREDICT step's model.
    std::function<DataFramePtr(const DataFrame &, const Step &)> node_predict;
};

// The outcome of a step list: the frame after the last step that succeeded (the input
// frame when the first step failed) and one result per step that was attempted.
struct StepListResult {
    DataFramePtr df;
    QList<OPResult> results;
    bool success = true;
    // Position of the step that failed; -1 when every step succeeded.
    int failed_index = -1;
};

class StepRunner {
public:
    explicit StepRunner(StepRunOptions options = {}) : _options(std::move(options)) {}

    // The frame after the step. Bad input (an unknown column, a value that does not convert,
    // a node-only kind) throws VTLError (or a subclass) whose message names the column, row or
    // position; the input frame is never changed.
    DataFramePtr run_step(const DataFrame &df, const Step &step) const;
    // Runs the steps in order and stops at the first failure.
    StepListResult run_step_list(DataFramePtr df, const QList<Step> &steps) const;

    const StepRunOptions &options() const { return _options; }

private:
    StepRunOptions _options;
};

// Shorthands for a StepRunner with the given options.
DataFramePtr run_step(const DataFrame &df, const Step &step, const StepRunOptions &options = {});
StepListResult run_step_list(DataFramePtr df, const QList<Step> &steps, const StepRunOptions &options = {});

}  // namespace vantrelcore
