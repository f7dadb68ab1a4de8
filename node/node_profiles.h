#pragma once
// Data profiles on vantrel-node: a worker's worksheet described column by column with our
// engine's statistics, optionally beside the data as loaded, written as a page below the node's
// home under the profile's id. DASK worksheets are refused: their data never sit whole in the
// worker. Runs on the worker's own thread.

#include "node_dispatcher.h"

namespace vantrelnode {

class NodeProfiles {
public:
    // Where a profile is written, relative to the home: "profiles/<id>.html".
    static QString profile_path(const QString &profile_uuid);

    static void register_handlers(NodeDispatcher &dispatcher);
};

}  // namespace vantrelnode
