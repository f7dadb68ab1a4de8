#pragma once
// The file requests of vantrel-node: listings, previews, new folders, deletions and the
// chunks of file transfers, all confined to the node home. Handlers run on pool threads.

#include "node_dispatcher.h"

#include "vantrelcore/conn/conn_conf.h"

namespace vantrelnode {

class NodeFiles {
public:
    static void register_handlers(NodeDispatcher &dispatcher);

    // The data a preview shows of a source: at most the configuration's sample of its first
    // rows (TOP 1000 unless it says otherwise). Throws on failure.
    struct PreviewData {
        vantrelcore::DataFramePtr df;
        qint64 total_size_in_bytes = 0;
        qint64 total_rows = 0;
    };
    static PreviewData preview_node_file(NodeContext &context, const vantrelcore::ConnConf &conn_conf);
};

}  // namespace vantrelnode
