#pragma once
// Worksheets on vantrel-node: each worker's worksheet manager loads a source of the node (a node
// file, an uploaded local file, a database), runs step lists on the full data, reports its state,
// sends sampled data back, exports and generates code. Loads, step runs and exports run on the
// worker's own thread; state and data requests on pool threads, so they answer while it works.

#include "node_dispatcher.h"

namespace vantrelnode {

class NodeWorksheets {
public:
    // Kinds served here.
    static inline const QString LOAD = QStringLiteral("LoadWSRequest");
    static inline const QString RUN_STEPS = QStringLiteral("RunStepListRequest");
    static inline const QString GET_STATE = QStringLiteral("GetWSStateRequest");
    static inline const QString GET_DF = QStringLiteral("GetDFRequest");
    static inline const QString EXPORT_DATA = QStringLiteral("ExportDataRequest");
    static inline const QString GENERATE_CODE = QStringLiteral("GenerateCodeRequest");

    static void register_handlers(NodeDispatcher &dispatcher);
};

}  // namespace vantrelnode
