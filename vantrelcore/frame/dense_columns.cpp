#include "vantrelcore/frame/dense_columns.h"

#include "vantrelcore/frame/parallel_each.h"

#include <algorithm>
#include <thread>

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
    const auto copy_out = [&](size_t k) {
        const Column &c = *views[k];
        switch (c.dtype()) {
        case DType::FLOAT32:
        case DType::FLOAT64: c.double_data(); break;
        case DType::BOOL: c.bool_data(); break;
        case DType::OBJECT: c.text_offsets(); break;
        case DType::CATEGORY: c.codes(); break;
        default: c.int64_data(); break;
        }
    };
    // Fewer columns than cores: one after the other, each copied in row ranges on all cores.
    if (views.size() < std::max(1u, std::thread::hardware_concurrency())) {
        for (size_t k = 0; k < views.size(); ++k)
            copy_out(k);
        return;
    }
    parallel_each(views.size(), work, copy_out);
}

}  // namespace vantrelcore
