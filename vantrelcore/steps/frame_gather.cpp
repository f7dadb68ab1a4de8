/*
 * Hands all columns of a frame to Column::take_all in one call and puts the result under the old
 * names; a frame without columns goes to DataFrame::take instead.
 */
#include "vantrelcore/steps/frame_gather.h"

namespace vantrelcore {

DataFramePtr FrameGather::take(const DataFrame &df, std::span<const int64_t> rows)
{
    if (df.column_count() == 0)
        return df.take(rows);
    return DataFrame::make(df.column_names(), Column::take_all(df.columns(), rows));
}

DataFramePtr FrameGather::take(const DataFrame &df, std::vector<int64_t> &&rows)
{
    if (df.column_count() == 0)
        return df.take(rows);
    return DataFrame::make(df.column_names(), Column::take_all(df.columns(), std::move(rows)));
}

}  // namespace vantrelcore
