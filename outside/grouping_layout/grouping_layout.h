#pragma once
// The group-by window: grouping columns on the left, summarised columns with their aggregations on the right.

#include "ui_grouping_layout.h"

namespace vantrel {
using GroupingLayout = Ui::GroupingLayout;
}
