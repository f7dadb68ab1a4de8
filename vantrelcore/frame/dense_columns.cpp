#include "vantrelcore/frame/dense_columns.h"

#include "vantrelcore/frame/parallel_each.h"

#include <algorithm>

namespace vantrelcore {

void make_dense(const std::vector<ColumnPtr> &columns)
{
    std::vector<const Column *> views;
    size_t work = 0;
    for (const ColumnPtr &c : columns) {
        if (c && c->is_view() && std::find(views.begin(), views.end(), c.get()) == views.end()) {
            views.push_back(c.get());
            work += size_t(c->size());
        }
    }
    // The first bulk read of a view copies its rows out.
    parallel_each(views.size(), work, [&](size_t k) {
        const Column &c = *views[k];
        switch (c.dtype()) {
        case DType::FLOAT32:
        case DType::FLOAT64: c.double_data(); break;
        case DType::BOOL: c.bool_data(); break;
        case DType::OBJECT: c.text_offsets(); break;
        case DType::CATEGORY: c.codes(); break;
        default: c.int64_data(); break;
        }
    });
}

}  // namespace vantrelcore
