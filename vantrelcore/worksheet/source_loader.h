#pragma once
// Reads the sample of a data source the application reads itself: a local file (csv, tsv,
// txt, json, xlsx), data in memory, or a SQLite database (through Qt SQL, on a connection
// of the calling thread's own). Runs on the calling thread (a job's worker thread).

#include "vantrelcore/conn/conn_conf.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/progress_control.h"
#include "vantrelcore/io/read_report.h"
#include "vantrelcore/io/row_sampling.h"

class QSqlQuery;

namespace vantrelcore {

class SourceLoader {
public:
    // True for the kinds read here (the rest need a cloud node).
    static bool can_load(VTLConn conn_type);
    // Throws VTLUserError (a reader's DataReadError among them) with a message naming the
    // source when the source the user chose cannot be read, VTLError for other failures. A
    // SQLite source runs its query read-only (SELECT or WITH, nothing reaching other files).
    // What a reader met and read anyway goes to `report` when given.
    // The read stops with CancelledError when `control` asks; a SQLite query also stops at
    // query_time_limit_seconds() with a VTLUserError saying so.
    static DataFramePtr load(const ConnConf &conn_conf, const RowSampling &sampling, ReadReport *report = nullptr,
                             const ProgressControl &control = {});
    // A local file named `name` read from `read_path`, an opened descriptor's /proc/self/fd
    // path when the caller opened the file itself: the name's extension picks the reader and
    // the messages name the file by its name. Throws as load() does.
    static DataFramePtr load_file(const QString &name, const QString &read_path, const RowSampling &sampling,
                                  ReadReport *report = nullptr, const ProgressControl &control = {});
    // The sampling applied to a frame already in memory.
    static DataFramePtr sample(const DataFramePtr &df, const RowSampling &sampling);
    // The rows of an executed query as a frame, sampled as they come: a TOP sample stops
    // reading when it has its rows, BOTTOM and RANDOM hold no more rows than they keep.
    // Throws CancelledError when `control` asks, VTLError when the query fails part way or
    // the rows kept need more than query_memory_limit_bytes().
    static DataFramePtr read_query(QSqlQuery &query, const RowSampling &sampling, const ProgressControl &control = {});

    // How long a SQLite source's query may run before it is stopped.
    static constexpr int QUERY_TIME_LIMIT_SECONDS_DEFAULT = 300;
    static int query_time_limit_seconds();
    // 0 or less restores the default.
    static void set_query_time_limit_seconds(int seconds);
    // The most memory the rows a query read keeps may take (about): by default an eighth of
    // the computer's memory, at least 256 MB. 0 restores the default.
    static int64_t query_memory_limit_bytes();
    static void set_query_memory_limit_bytes(int64_t bytes);
};

}  // namespace vantrelcore
