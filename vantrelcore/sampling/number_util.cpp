#include "vantrelcore/sampling/number_util.h"

#include <limits>

namespace vantrelcore {

qint64 NumberUtil::round_number_to_readable_number(qint64 value)
{
    if (value == std::numeric_limits<qint64>::min())
        ++value;  // its magnitude has no qint64 form; the rounding below is unaffected
    const bool negative = value < 0;
    quint64 magnitude = quint64(negative ? -value : value);
    if (magnitude < 1000)
        return value;
    quint64 unit = 1;
    while (magnitude / unit >= 1000)
        unit *= 10;
    quint64 rounded = (magnitude / unit) * unit;
    if (magnitude % unit >= unit / 2)
        rounded += unit;
    // Rounding up near the top of the range must not overflow.
    if (rounded > quint64(std::numeric_limits<qint64>::max()))
        rounded = (magnitude / unit) * unit;
    return negative ? -qint64(rounded) : qint64(rounded);
}

}  // namespace vantrelcore
