#pragma once
// Number helpers of the engine. Usable on any thread.

#include <QtGlobal>

namespace vantrelcore {

class NumberUtil {
public:
    // A whole number rounded for display: numbers below 1000 (in size) stay as they are,
    // larger ones keep their three leading digits, rounded half away from zero
    // (1234567 gives 1230000, 98765 gives 98800, 999 stays 999).
    static qint64 round_number_to_readable_number(qint64 value);
};

}  // namespace vantrelcore
