#pragma once
// Column types of the dataframe and their type-name texts ("int64", "float64", "object",
// "datetime64[ns]", ...), which the application tests by prefix. Pure functions; any thread.

#include <QString>
#include <optional>

namespace vantrelcore {

// The logical type of a column. Physical storage (see Column):
//   INT8..INT64, UINT8..UINT32  -> int64_t values (always within the type's range)
//   UINT64                      -> uint64_t values stored bit for bit in the int64_t array
//   FLOAT32, FLOAT64            -> double values (FLOAT32 values are rounded to float)
//   BOOL                        -> uint8_t 0/1
//   OBJECT                      -> text: one UTF-8 buffer plus int64_t offsets
//   DATETIME                    -> int64_t nanoseconds since 1970-01-01 00:00:00 (no time zone)
//   CATEGORY                    -> int32_t codes into a categories column (-1 = missing)
enum class DType {
    INT8,
    INT16,
    INT32,
    INT64,
    UINT8,
    UINT16,
    UINT32,
    UINT64,
    FLOAT32,
    FLOAT64,
    BOOL,
    OBJECT,
    DATETIME,
    CATEGORY,
};

// The type-name text: "int8".."int64", "uint8".."uint64", "float32", "float64", "bool",
// "object", "datetime64[ns]", "category".
QString dtype_name(DType type);
// The type for a type-name text (exact, lower case); also accepts "int", "float", "str",
// "string", "datetime" and "datetime64" as the obvious types. nullopt when unknown.
std::optional<DType> dtype_from_name(const QString &name);

// Signed or unsigned integer of any width.
bool dtype_is_integer(DType type);
bool dtype_is_unsigned(DType type);
bool dtype_is_float(DType type);
// Integer or float (bool is not numeric, as in the quick statistics).
bool dtype_is_numeric(DType type);
// Stored in the int64_t array (integers and datetimes).
bool dtype_uses_int64_storage(DType type);
// The smallest and largest value an integer type holds (as int64_t; UINT64 gives 0 and INT64_MAX).
long long dtype_int_min(DType type);
long long dtype_int_max(DType type);

}  // namespace vantrelcore
