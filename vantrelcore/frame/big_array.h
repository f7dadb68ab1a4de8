#pragma once
// Large arrays that are written right after they are allocated. Fresh memory costs one page
// fault per 4 KiB page on first touch, which dominates simple column work on millions of
// rows; asking the kernel for huge pages first costs one fault per 2 MiB instead. The
// advice is only a hint: where huge pages are off or refused, nothing changes.
//
// Better still is memory that has been touched already: the large arrays of columns that
// are freed wait on a shelf (bounded in total) and are handed to the next large array that
// is to be overwritten in full (size_for_overwrite), so a result copied out after an
// earlier one was dropped writes into resident pages instead of faulting in fresh ones.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vantrelcore {

struct ColumnStorage;

// Advises huge pages for the whole 2 MiB pages inside [data, data + bytes); does nothing
// for ranges under 2 MiB.
void advise_huge_pages(const void *data, size_t bytes);

// Gives c (a vector or a string) room for n values in fresh, advised storage when it has
// less; its contents are to be replaced next.
template <class C>
void reserve_advised(C &c, size_t n)
{
    if (n <= c.capacity())
        return;
    C fresh;
    fresh.reserve(n);
    advise_huge_pages(fresh.data(), n * sizeof(typename C::value_type));
    c.swap(fresh);
}

// A new, empty column storage whose large arrays go on the shelf when it is freed.
std::shared_ptr<ColumnStorage> new_storage();

// Puts c's storage on the shelf when it is large (c is left empty); frees it otherwise or
// when the shelf is full.
void recycle_big(std::vector<int64_t> &c);
void recycle_big(std::vector<double> &c);
void recycle_big(std::vector<int32_t> &c);
void recycle_big(std::vector<uint8_t> &c);
void recycle_big(std::string &c);

// c resized to n values that the caller overwrites in full next (their values are
// unspecified): a shelved array when one is large enough, otherwise fresh storage whose
// pages are touched on several threads.
void size_for_overwrite(std::vector<int64_t> &c, size_t n);
void size_for_overwrite(std::vector<double> &c, size_t n);
void size_for_overwrite(std::vector<int32_t> &c, size_t n);
void size_for_overwrite(std::vector<uint8_t> &c, size_t n);
void size_for_overwrite(std::string &c, size_t n);

// v resized to n copies of `value`, its storage advised before it is filled.
template <class T>
void size_for_fill(std::vector<T> &v, size_t n, const T &value = T())
{
    reserve_advised(v, n);
    v.assign(n, value);
}

inline void size_for_fill(std::string &s, size_t n, char value = '\0')
{
    reserve_advised(s, n);
    s.assign(n, value);
}

// v holding a copy of [first, last), its storage advised before the copy.
template <class T, class It>
void assign_big(std::vector<T> &v, It first, It last)
{
    reserve_advised(v, size_t(last - first));
    v.assign(first, last);
}

}  // namespace vantrelcore
