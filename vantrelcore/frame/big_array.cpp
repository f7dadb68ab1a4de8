#include "vantrelcore/frame/big_array.h"

#include "vantrelcore/frame/parallel_each.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace vantrelcore {

void advise_huge_pages([[maybe_unused]] const void *data, [[maybe_unused]] size_t bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    if (bytes < huge)
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

namespace {

// Arrays under this size are left to the allocator.
constexpr size_t kShelfMinBytes = size_t(1) << 20;
// What the shelf holds at most, all types together.
constexpr size_t kShelfMaxBytes = size_t(256) << 20;

template <class C>
size_t bytes_of(const C &c)
{
    return c.capacity() * sizeof(typename C::value_type);
}

// Every type's shelf under one lock, so the bound holds for all of them together. The
// oldest arrays leave first when the bound is reached.
struct Shelf {
    std::mutex lock;
    size_t bytes = 0;
    std::vector<std::vector<int64_t>> i64;
    std::vector<std::vector<double>> f64;
    std::vector<std::vector<int32_t>> i32;
    std::vector<std::vector<uint8_t>> u8;
    std::vector<std::string> text;

    // Frees shelved arrays of any type, oldest first, until `freed` reaches `bytes`.
    void drop_until(size_t bytes, size_t freed)
    {
        const auto drop = [&](auto &list) {
            while (freed < bytes && !list.empty()) {
                freed += bytes_of(list.front());
                this->bytes -= bytes_of(list.front());
                list.erase(list.begin());
            }
        };
        drop(i64);
        drop(f64);
        drop(text);
        drop(i32);
        drop(u8);
    }

    std::vector<std::vector<int64_t>> &list(std::vector<int64_t> *) { return i64; }
    std::vector<std::vector<double>> &list(std::vector<double> *) { return f64; }
    std::vector<std::vector<int32_t>> &list(std::vector<int32_t> *) { return i32; }
    std::vector<std::vector<uint8_t>> &list(std::vector<uint8_t> *) { return u8; }
    std::vector<std::string> &list(std::string *) { return text; }
};

Shelf &shelf()
{
    static Shelf *s = new Shelf;  // never destroyed: columns may be freed during exit
    return *s;
}

template <class C>
void recycle(C &c)
{
    if (bytes_of(c) < kShelfMinBytes || bytes_of(c) > kShelfMaxBytes) {
        C().swap(c);
        return;
    }
    std::vector<C> dropped;  // freed outside the lock
    {
        Shelf &s = shelf();
        std::lock_guard<std::mutex> guard(s.lock);
        auto &list = s.list(static_cast<C *>(nullptr));
        while (s.bytes + bytes_of(c) > kShelfMaxBytes && !list.empty()) {
            s.bytes -= bytes_of(list.front());
            dropped.push_back(std::move(list.front()));
            list.erase(list.begin());
        }
        if (s.bytes + bytes_of(c) <= kShelfMaxBytes) {
            s.bytes += bytes_of(c);
            list.push_back(std::move(c));
        } else {
            dropped.push_back(std::move(c));
        }
    }
    C().swap(c);
}

// The smallest shelved array holding at least n values, swapped into c. On a miss the
// shelved arrays of the type that are too small are freed, so that fresh storage does not
// come on top of memory the shelf cannot use.
template <class C>
bool take_shelved(C &c, size_t n)
{
    std::vector<C> dropped;
    Shelf &s = shelf();
    std::lock_guard<std::mutex> guard(s.lock);
    auto &list = s.list(static_cast<C *>(nullptr));
    auto best = list.end();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->size() >= n && (best == list.end() || it->size() < best->size()))
            best = it;
    if (best == list.end()) {
        size_t freed = 0;
        for (auto it = list.begin(); it != list.end();) {
            if (it->capacity() < n) {
                freed += bytes_of(*it);
                s.bytes -= bytes_of(*it);
                dropped.push_back(std::move(*it));
                it = list.erase(it);
            } else {
                ++it;
            }
        }
        // Other types' arrays too, oldest first, until as much is freed as is asked for.
        s.drop_until(n * sizeof(typename C::value_type), freed);
        return false;
    }
    s.bytes -= bytes_of(*best);
    c.swap(*best);
    list.erase(best);
    return true;
}

template <class C>
void overwrite(C &c, size_t n)
{
    const size_t bytes = n * sizeof(typename C::value_type);
    if (bytes >= kShelfMinBytes && c.size() < n && take_shelved(c, n)) {
        c.resize(n);  // shrinks: nothing is written
        return;
    }
    if (c.capacity() < n) {
        C fresh;
        fresh.reserve(n);
        advise_huge_pages(fresh.data(), bytes);
        // First touch on several threads: each fault zeroes its page on the core that takes it.
        auto *raw = reinterpret_cast<unsigned char *>(fresh.data());
        constexpr size_t kPiece = size_t(4) << 20;
        parallel_each((bytes + kPiece - 1) / kPiece, bytes / 8, [&](size_t k) {
            const size_t b = k * kPiece, e = std::min(bytes, b + kPiece);
            std::memset(raw + b, 0, e - b);
        });
        c.swap(fresh);
    }
    c.resize(n);
}

}  // namespace

void recycle_big(std::vector<int64_t> &c) { recycle(c); }
void recycle_big(std::vector<double> &c) { recycle(c); }
void recycle_big(std::vector<int32_t> &c) { recycle(c); }
void recycle_big(std::vector<uint8_t> &c) { recycle(c); }
void recycle_big(std::string &c) { recycle(c); }

void size_for_overwrite(std::vector<int64_t> &c, size_t n) { overwrite(c, n); }
void size_for_overwrite(std::vector<double> &c, size_t n) { overwrite(c, n); }
void size_for_overwrite(std::vector<int32_t> &c, size_t n) { overwrite(c, n); }
void size_for_overwrite(std::vector<uint8_t> &c, size_t n) { overwrite(c, n); }
void size_for_overwrite(std::string &c, size_t n) { overwrite(c, n); }

}  // namespace vantrelcore
