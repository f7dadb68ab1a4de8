#include "vantrelcore/steps/frame_gather.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <sys/mman.h>
#include <thread>

namespace vantrelcore {

namespace {

// Big result arrays are filled right after they are allocated. Asking the kernel for huge
// pages on them first makes that first touch much cheaper (one fault per 2 MiB instead of
// one per 4 KiB); a refusal only costs the hint.
void advise_huge_pages(const void *data, size_t bytes)
{
    if (bytes < (size_t(4) << 20))
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + 4095) & ~uintptr_t(4095);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~uintptr_t(4095);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

template <class T>
std::vector<T> big_vector(size_t n)
{
    std::vector<T> v;
    v.reserve(n);
    advise_huge_pages(v.data(), n * sizeof(T));
    v.resize(n);
    return v;
}

std::vector<uint8_t> gather_valid(const Column &c, std::span<const int64_t> rows)
{
    const auto valid = c.validity();
    bool any_missing = false;
    for (int64_t r : rows)
        if (r < 0) {
            any_missing = true;
            break;
        }
    if (valid.empty() && !any_missing)
        return {};
    std::vector<uint8_t> out(rows.size());
    for (size_t k = 0; k < rows.size(); ++k)
        out[k] = rows[k] >= 0 && (valid.empty() || valid[size_t(rows[k])]);
    return out;
}

// Column::take with the result arrays allocated as above.
ColumnPtr gather(const Column &c, std::span<const int64_t> rows)
{
    const size_t n = rows.size();
    const int64_t length = c.size();
    for (int64_t r : rows)
        if (r < -1 || r >= length)
            return c.take(rows);  // lets the column report the bad position
    switch (c.dtype()) {
    case DType::FLOAT32:
    case DType::FLOAT64: {
        const auto src = c.double_data();
        std::vector<double> out = big_vector<double>(n);
        for (size_t k = 0; k < n; ++k)
            out[k] = rows[k] >= 0 ? src[size_t(rows[k])] : std::numeric_limits<double>::quiet_NaN();
        return Column::from_double(std::move(out), {}, c.dtype());
    }
    case DType::INT8:
    case DType::INT16:
    case DType::INT32:
    case DType::INT64:
    case DType::UINT8:
    case DType::UINT16:
    case DType::UINT32:
    case DType::DATETIME: {
        const auto src = c.int64_data();
        std::vector<int64_t> out = big_vector<int64_t>(n);
        for (size_t k = 0; k < n; ++k)
            out[k] = rows[k] >= 0 ? src[size_t(rows[k])] : 0;
        std::vector<uint8_t> valid = gather_valid(c, rows);
        if (c.dtype() == DType::DATETIME)
            return Column::from_datetime_ns(std::move(out), std::move(valid));
        return Column::from_int64(std::move(out), std::move(valid), c.dtype());
    }
    case DType::BOOL: {
        const auto src = c.bool_data();
        std::vector<uint8_t> out(n);
        for (size_t k = 0; k < n; ++k)
            out[k] = rows[k] >= 0 ? src[size_t(rows[k])] : 0;
        return Column::from_bool(std::move(out), gather_valid(c, rows));
    }
    case DType::OBJECT: {
        const auto offsets = c.text_offsets();
        const std::string_view buffer = c.text_buffer();
        size_t total = 0;
        for (int64_t r : rows)
            if (r >= 0)
                total += size_t(offsets[size_t(r) + 1] - offsets[size_t(r)]);
        std::string text;
        text.reserve(total);
        advise_huge_pages(text.data(), total);
        std::vector<int64_t> out_offsets = big_vector<int64_t>(n + 1);
        out_offsets[0] = 0;
        for (size_t k = 0; k < n; ++k) {
            if (rows[k] >= 0) {
                // Offsets point into the whole shared buffer, also for a slice.
                const int64_t b = offsets[size_t(rows[k])], e = offsets[size_t(rows[k]) + 1];
                text.append(buffer.data() + b, size_t(e - b));
            }
            out_offsets[k + 1] = int64_t(text.size());
        }
        return Column::from_text_buffer(std::move(text), std::move(out_offsets), gather_valid(c, rows));
    }
    case DType::CATEGORY: {
        const auto src = c.codes();
        std::vector<int32_t> out = big_vector<int32_t>(n);
        for (size_t k = 0; k < n; ++k)
            out[k] = rows[k] >= 0 ? src[size_t(rows[k])] : -1;
        return Column::from_category(std::move(out), c.categories());
    }
    default:
        return c.take(rows);
    }
}

}  // namespace

std::vector<ColumnPtr> FrameGather::take_columns(const std::vector<ColumnPtr> &columns, std::span<const int64_t> rows)
{
    std::vector<ColumnPtr> out(columns.size());
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min(columns.size(), cores);
    // Threads only pay for themselves on big selections.
    if (workers <= 1 || rows.size() * columns.size() < 200000) {
        for (size_t c = 0; c < columns.size(); ++c)
            out[c] = gather(*columns[c], rows);
        return out;
    }
    // Text columns cost most: hand them out first.
    std::vector<size_t> order(columns.size());
    for (size_t c = 0; c < order.size(); ++c)
        order[c] = c;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return (columns[a]->dtype() == DType::OBJECT) > (columns[b]->dtype() == DType::OBJECT);
    });
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> errors(workers);
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            try {
                for (size_t k = next++; k < order.size(); k = next++)
                    out[order[k]] = gather(*columns[order[k]], rows);
            } catch (...) {
                errors[w] = std::current_exception();
                next = order.size();
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    for (const std::exception_ptr &e : errors)
        if (e)
            std::rethrow_exception(e);
    return out;
}

DataFramePtr FrameGather::take(const DataFrame &df, std::span<const int64_t> rows)
{
    if (df.column_count() == 0)
        return df.take(rows);
    return DataFrame::make(df.column_names(), take_columns(df.columns(), rows));
}

}  // namespace vantrelcore
