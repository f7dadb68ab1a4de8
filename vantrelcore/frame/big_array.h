#pragma once
// Large arrays that are written right after they are allocated. Fresh memory costs one page
// fault per 4 KiB page on first touch, which dominates simple column work on millions of
// rows; asking the kernel for huge pages first costs one fault per 2 MiB instead. The
// advice is only a hint: where huge pages are off or refused, nothing changes.

#include <cstddef>
#include <string>
#include <vector>

namespace vantrelcore {

// Advises huge pages for the whole 2 MiB pages inside [data, data + bytes); does nothing
// for small ranges.
void advise_huge_pages(const void *data, size_t bytes);

// v resized to n copies of `value`, its storage advised before it is filled.
template <class T>
void size_for_fill(std::vector<T> &v, size_t n, const T &value = T())
{
    if (n > v.capacity()) {
        std::vector<T> fresh;
        fresh.reserve(n);
        advise_huge_pages(fresh.data(), n * sizeof(T));
        v.swap(fresh);
    }
    v.assign(n, value);
}

inline void size_for_fill(std::string &s, size_t n, char value = '\0')
{
    if (n > s.capacity()) {
        std::string fresh;
        fresh.reserve(n);
        advise_huge_pages(fresh.data(), n);
        s.swap(fresh);
    }
    s.assign(n, value);
}

// v holding a copy of [first, last), its storage advised before the copy.
template <class T, class It>
void assign_big(std::vector<T> &v, It first, It last)
{
    const auto n = size_t(last - first);
    if (n > v.capacity()) {
        std::vector<T> fresh;
        fresh.reserve(n);
        advise_huge_pages(fresh.data(), n * sizeof(T));
        v.swap(fresh);
    }
    v.assign(first, last);
}

}  // namespace vantrelcore
