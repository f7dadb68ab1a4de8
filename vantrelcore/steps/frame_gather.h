#pragma once
// The row selection of sort, filter and join steps: the picked rows of every column as
// views over the source columns (Column::take_all), so a step result costs one list of
// positions instead of a copy of the frame; a column copies its rows out when a later step
// first needs its arrays. Any thread; columns are immutable.

#include "vantrelcore/frame/data_frame.h"

#include <span>
#include <vector>

namespace vantrelcore {

class FrameGather {
public:
    // The frame's rows at the positions, like DataFrame::take.
    static DataFramePtr take(const DataFrame &df, std::span<const int64_t> rows);
    // The same, the views keeping `rows` itself as their list of positions.
    static DataFramePtr take(const DataFrame &df, std::vector<int64_t> &&rows);
};

}  // namespace vantrelcore
