#include "vantrelcore/steps/frame_gather.h"

namespace vantrelcore {

std::vector<ColumnPtr> FrameGather::take_columns(const std::vector<ColumnPtr> &columns, std::span<const int64_t> rows)
{
    return Column::take_all(columns, rows);
}

DataFramePtr FrameGather::take(const DataFrame &df, std::span<const int64_t> rows)
{
    if (df.column_count() == 0)
        return df.take(rows);
    return DataFrame::make(df.column_names(), take_columns(df.columns(), rows));
}

}  // namespace vantrelcore
