#pragma once
// Gathers rows of many columns at once, one column per worker thread: the row selection
// of sort, filter and join steps on large frames. Runs on the calling thread and uses
// short-lived worker threads internally; the columns are immutable, so no lock is needed.

#include "vantrelcore/frame/data_frame.h"

#include <span>
#include <vector>

namespace vantrelcore {

class FrameGather {
public:
    // Column::take for every column (position -1 gives a missing value), in parallel when
    // the work is large enough to pay for the threads.
    static std::vector<ColumnPtr> take_columns(const std::vector<ColumnPtr> &columns, std::span<const int64_t> rows);
    // The frame's rows at the positions, like DataFrame::take.
    static DataFramePtr take(const DataFrame &df, std::span<const int64_t> rows);
};

}  // namespace vantrelcore
