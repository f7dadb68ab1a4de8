#pragma once
// Writes a DataFrame as JSON: an array of records, one record per line inside the brackets,
// or JSON lines (one record per line). Keys are the column names in order; integers and
// floats as numbers (floats in their shortest text; infinities, which JSON lacks, as null),
// booleans as true/false, texts and categories as strings, date-times as strings
// "2021-03-04 00:00:00", missing values as null. UTF-8; written through a temporary file.

#include <QByteArray>
#include <QString>

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/progress_control.h"
#include "vantrelcore/io/io_errors.h"

namespace vantrelcore {

struct JsonWriteOptions {
    bool lines = false;
    ProgressControl control;
};

class JsonWriter {
public:
    static void write_file(const DataFrame &df, const QString &path, const JsonWriteOptions &options = {});
    static QByteArray to_bytes(const DataFrame &df, const JsonWriteOptions &options = {});
    // Appends s as a JSON string (quoted and escaped).
    static void append_string(std::string &out, std::string_view s);
};

}  // namespace vantrelcore
