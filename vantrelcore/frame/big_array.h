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
