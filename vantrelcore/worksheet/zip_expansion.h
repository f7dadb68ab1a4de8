#pragma once
// The zip bomb rule shared by every archive the engine reads: a part larger than a small
// allowance that unpacks to more than a hundredfold the bytes it takes in the file is
// refused before anything is unpacked.

#include <algorithm>
#include <cstdint>

namespace vantrelcore {

inline constexpr uint64_t ZIP_EXPANSION_FREE_BYTES = uint64_t(16) << 20;
inline constexpr uint64_t ZIP_EXPANSION_MAX_RATIO = 100;

inline bool zip_expands_too_far(uint64_t unpacked, uint64_t stored)
{
    return unpacked > ZIP_EXPANSION_FREE_BYTES && unpacked / std::max<uint64_t>(stored, 1) > ZIP_EXPANSION_MAX_RATIO;
}

}  // namespace vantrelcore
