#pragma once
// Generated forms are plain structs of object pointers. A form made without an initialiser must
// refer to nothing until setupUi runs, whatever its storage held before: these make one over
// storage filled with other bytes and say whether all of its bytes are zero then.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <new>

namespace testsupport {

// Makes a `Form` over storage filled with 0xA5, hands it to `use` and destroys it again.
// True when every byte of the new form was zero, before `use` ran.
template <typename Form, typename Use>
bool made_over_other_bytes_refers_to_nothing(Use &&use)
{
    alignas(Form) unsigned char storage[sizeof(Form)];
    volatile unsigned char *fill = storage;
    for (std::size_t i = 0; i < sizeof storage; ++i)
        fill[i] = 0xA5;
    auto *form = new (storage) Form;
    const bool zero = std::all_of(std::begin(storage), std::end(storage), [](unsigned char b) { return b == 0; });
    use(*form);
    form->~Form();
    return zero;
}

}  // namespace testsupport
