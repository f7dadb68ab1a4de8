#pragma once
// The model, profile and system requests of vantrel-node. Models are built, registered, looked
// up, searched, exported as Excel workbooks and used for predictions with scikit-learn, each
// build in a Python child of its own that ends with its worker; the registry is the node's MLflow
// folder store (NodeModelStore). Also the node's memory and disk figures and downloads of node
// files. (Data profiles: NodeProfiles.)

#include "node_dispatcher.h"

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/steps/step.h"

namespace vantrelnode {

class NodeWorker;

class NodeModels {
public:
    static void register_handlers(NodeDispatcher &dispatcher);
    // A NODE_PREDICT step on the worker's data: the frame with the prediction column added.
    // Throws VTLError naming what is wrong (model, unmapped feature, unknown column).
    static vantrelcore::DataFramePtr predict(NodeContext &context, const NodeCall &call, NodeWorker &worker,
                                             const vantrelcore::DataFrame &df, const vantrelcore::Step &step);
    // The most build log one status answer carries.
    static constexpr qint64 MAX_LOG_CHUNK = 1024 * 1024;
    // The time limit of one build, and of one prediction or workbook.
    static constexpr int BUILD_TIME_LIMIT_S = 6 * 3600;
    static constexpr int SCORE_TIME_LIMIT_S = 3600;
    // A model program is kept started for the next prediction after a model is built, looked
    // up or used; it ends after this many seconds without one.
    static constexpr int SPARE_IDLE_S = 900;
    // Ends the kept model program (at the node's end).
    static void stop_spare();
};

}  // namespace vantrelnode
