#pragma once
// Running script files of the node home as child processes: an argument list, never a shell
// command line. Each script starts in a session and process group of its own, with the
// parent-death signal set, so that the time limit, the end of its worker or connection and the
// end of the node end everything it started; output is read as it comes and only its end is
// kept. Scripts the request waits for run on pool threads; the others on the main thread.

#include "node_dispatcher.h"

namespace vantrelnode {

class NodeScripts {
public:
    static void register_handlers(NodeDispatcher &dispatcher);
    // The main-thread object that owns the scripts no request waits for; it must go before
    // the node's context does.
    static void set_host(QObject *host);
    // The most output of each stream an answer carries: its end.
    static constexpr qsizetype MAX_OUTPUT = 1024 * 1024;
    // The time limit of a script whose request gives none.
    static constexpr int DEFAULT_TIME_LIMIT_S = 3600;
};

}  // namespace vantrelnode
