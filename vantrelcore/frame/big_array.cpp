#include "vantrelcore/frame/big_array.h"

#include <QtGlobal>
#include <cstdint>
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

}  // namespace vantrelcore
