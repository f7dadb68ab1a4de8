#pragma once
// Copying out many row-picking columns (views, see Column::take_all) at once, for work that
// reads every column of a frame: with at least as many columns as cores each column is copied
// on one worker, so all of them cost one wait for the threads instead of several per column.
// Any thread.

#include "vantrelcore/frame/column.h"

#include <vector>

namespace vantrelcore {

// Makes every view among the columns copy its rows out; other columns are left as they are.
void make_dense(const std::vector<ColumnPtr> &columns);

}  // namespace vantrelcore
