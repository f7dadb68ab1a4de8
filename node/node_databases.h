#pragma once
// Databases reached from vantrel-node through the Qt SQL drivers: SQLite files inside the node
// home, PostgreSQL and Redshift (QPSQL), MySQL (QMYSQL) and SQL Server (QODBC). A kind without
// a driver on this node is answered so. Each call opens and removes its own named connection
// on its own thread; passwords are never logged.

#include "node_dispatcher.h"

#include "vantrelcore/conn/conn_conf.h"
#include "vantrelcore/io/row_sampling.h"

namespace vantrelnode {

class NodeDatabases {
public:
    static void register_handlers(NodeDispatcher &dispatcher);

    static bool is_database(vantrelcore::VTLConn conn_type);
    // The rows of the configuration's query, sampled. Throws VTLError.
    static vantrelcore::DataFramePtr query(NodeContext &context, const vantrelcore::ConnConf &conn_conf,
                                           const vantrelcore::RowSampling &sampling);
    // Opens the database and closes it again. Throws VTLError when it cannot be reached.
    static void test_connection(NodeContext &context, const vantrelcore::ConnConf &conn_conf);
};

}  // namespace vantrelnode
