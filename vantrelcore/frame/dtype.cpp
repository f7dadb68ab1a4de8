/*
 * Translates column types to their name texts and back, sorts them into groups and gives the
 * limits of the integer types. Reading a name reuses dtype_name(), so the two directions cannot
 * drift apart. The group tests compare enumerator positions and therefore depend on the order in
 * which DType is declared.
 */
#include "vantrelcore/frame/dtype.h"

#include <limits>

namespace vantrelcore {

QString dtype_name(DType type)
{
    switch (type) {
    case DType::INT8: return QStringLiteral("int8");
    case DType::INT16: return QStringLiteral("int16");
    case DType::INT32: return QStringLiteral("int32");
    case DType::INT64: return QStringLiteral("int64");
    case DType::UINT8: return QStringLiteral("uint8");
    case DType::UINT16: return QStringLiteral("uint16");
    case DType::UINT32: return QStringLiteral("uint32");
    case DType::UINT64: return QStringLiteral("uint64");
    case DType::FLOAT32: return QStringLiteral("float32");
    case DType::FLOAT64: return QStringLiteral("float64");
    case DType::BOOL: return QStringLiteral("bool");
    case DType::OBJECT: return QStringLiteral("object");
    case DType::DATETIME: return QStringLiteral("datetime64[ns]");
    case DType::CATEGORY: return QStringLiteral("category");
    }
    // Reached only by a value that is none of the enumerators, since each case returns.
    return QStringLiteral("object");
}

std::optional<DType> dtype_from_name(const QString &name)
{
    // A new DType must be listed here too, or its own name is not recognised.
    static const DType all[] = {DType::INT8,    DType::INT16,   DType::INT32,  DType::INT64,   DType::UINT8,
                                DType::UINT16,  DType::UINT32,  DType::UINT64, DType::FLOAT32, DType::FLOAT64,
                                DType::BOOL,    DType::OBJECT,  DType::DATETIME, DType::CATEGORY};
    for (DType t : all)
        if (dtype_name(t) == name)
            return t;
    // Short names are tried after the exact ones. They lead to the 64-bit types, so "int" reads
    // back as "int64".
    if (name == QLatin1String("int"))
        return DType::INT64;
    if (name == QLatin1String("float"))
        return DType::FLOAT64;
    if (name == QLatin1String("str") || name == QLatin1String("string"))
        return DType::OBJECT;
    if (name == QLatin1String("datetime") || name == QLatin1String("datetime64"))
        return DType::DATETIME;
    return std::nullopt;
}

// Relies on INT8 to UINT64 being declared in one unbroken run, with the unsigned types last; a
// type inserted among them would count as an integer.
bool dtype_is_integer(DType t) { return t >= DType::INT8 && t <= DType::UINT64; }
bool dtype_is_unsigned(DType t) { return t >= DType::UINT8 && t <= DType::UINT64; }
bool dtype_is_float(DType t) { return t == DType::FLOAT32 || t == DType::FLOAT64; }
bool dtype_is_numeric(DType t) { return dtype_is_integer(t) || dtype_is_float(t); }
bool dtype_uses_int64_storage(DType t) { return dtype_is_integer(t) || t == DType::DATETIME; }

long long dtype_int_min(DType t)
{
    switch (t) {
    case DType::INT8: return std::numeric_limits<int8_t>::min();
    case DType::INT16: return std::numeric_limits<int16_t>::min();
    case DType::INT32: return std::numeric_limits<int32_t>::min();
    case DType::INT64: return std::numeric_limits<int64_t>::min();
    // Zero is the true minimum of the unsigned types; non-integer types get it as well.
    default: return 0;
    }
}

long long dtype_int_max(DType t)
{
    switch (t) {
    case DType::INT8: return std::numeric_limits<int8_t>::max();
    case DType::INT16: return std::numeric_limits<int16_t>::max();
    case DType::INT32: return std::numeric_limits<int32_t>::max();
    case DType::UINT8: return std::numeric_limits<uint8_t>::max();
    case DType::UINT16: return std::numeric_limits<uint16_t>::max();
    case DType::UINT32: return std::numeric_limits<uint32_t>::max();
    // Serves INT64 and also UINT64, whose real maximum does not fit in long long. Values above
    // 9223372036854775807 therefore cannot be range checked with this result.
    default: return std::numeric_limits<int64_t>::max();
    }
}

}  // namespace vantrelcore
