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

    // The suffixes of files still being written (an upload's chunks, a DASK export) before they
    // are renamed to their final names.
    static inline const QString PARTIAL_SUFFIX = QStringLiteral(".uploading");
    static inline const QString EXPORTING_SUFFIX = QStringLiteral(".exporting");
    // Removes what a stopped node left under those names anywhere in its home (links are not
    // followed). The number removed.
    static int remove_stale_partials(const NodePaths &paths);
};

}  // namespace vantrelnode
