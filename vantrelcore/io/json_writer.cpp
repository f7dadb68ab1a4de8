/*
 * Turns frame rows into JSON text, either returned in memory or written to a file, in batches of
 * 16384 rows. Both entry points quote the column names once and then let write_rows append each
 * batch to a string, where append_value picks the form of a cell from its column type. The
 * enclosing array brackets belong to the entry points, since write_rows sees one batch at a time.
 * The file path empties its string after each batch, while to_bytes lets the whole text grow in
 * memory.
 */
#include "vantrelcore/io/json_writer.h"

#include <QSaveFile>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "vantrelcore/frame/value_format.h"
#include "vantrelcore/io/save_file_util.h"

namespace vantrelcore {

namespace {

void append_value(std::string &out, const Column &col, int64_t row)
{
    if (col.is_null(row)) {
        out += "null";
        return;
    }
    // Large enough for the longest 64-bit integer, which takes 20 characters, so the to_chars
    // results below are used without checking for an error.
    char buf[32];
    switch (col.dtype()) {
    case DType::FLOAT32:
    case DType::FLOAT64: {
        const double v = col.double_data()[size_t(row)];
        // NaN and the infinities have no JSON number form. A FLOAT32 value is narrowed back before
        // formatting, because 0.1f widened to double is 0.10000000149011612 and would show those
        // digits.
        if (!std::isfinite(v))
            out += "null";
        else
            out += col.dtype() == DType::FLOAT32 ? ValueFormat::float32_repr(float(v)) : ValueFormat::float_repr(v);
        return;
    }
    case DType::BOOL: out += col.bool_data()[size_t(row)] ? "true" : "false"; return;
    case DType::DATETIME: JsonWriter::append_string(out, ValueFormat::datetime_text(col.int64_data()[size_t(row)])); return;
    case DType::OBJECT: JsonWriter::append_string(out, col.text_at(row)); return;
    // The row holds a code that indexes the categories column. Categories that are not text go
    // through append_value again with the code as the row, so an integer category 7 comes out as 7
    // and not "7".
    case DType::CATEGORY: {
        const ColumnPtr cats = col.categories();
        const int32_t code = col.codes()[size_t(row)];
        if (cats->dtype() == DType::OBJECT)
            JsonWriter::append_string(out, cats->text_at(code));
        else
            append_value(out, *cats, code);
        return;
    }
    // Unsigned values sit in the signed buffer; the cast restores them, so a stored -1 is written
    // as 18446744073709551615.
    case DType::UINT64: {
        auto res = std::to_chars(buf, buf + sizeof buf, uint64_t(col.int64_data()[size_t(row)]));
        out.append(buf, res.ptr);
        return;
    }
    default: {
        auto res = std::to_chars(buf, buf + sizeof buf, col.int64_data()[size_t(row)]);
        out.append(buf, res.ptr);
        return;
    }
    }
}

// Writes rows [from, to); `first` tells whether a separator is needed before the first.
void write_rows(const DataFrame &df, const std::vector<std::string> &keys, int64_t from, int64_t to, bool lines,
                std::string &out)
{
    for (int64_t r = from; r < to; ++r) {
        // The test uses the absolute row number, so a batch starting at row 16384 begins with a
        // comma and only row 0 goes without one. That joins the batches with no trailing comma.
        if (!lines && r > 0)
            out += ",\n";
        out.push_back('{');
        for (int c = 0; c < df.column_count(); ++c) {
            if (c)
                out.push_back(',');
            out += keys[size_t(c)];
            out.push_back(':');
            append_value(out, *df.column(c), r);
        }
        out.push_back('}');
        if (lines)
            out.push_back('\n');
    }
}

std::vector<std::string> quoted_keys(const DataFrame &df)
{
    std::vector<std::string> keys;
    for (const QString &n : df.column_names()) {
        std::string k;
        JsonWriter::append_string(k, n.toStdString());
        keys.push_back(std::move(k));
    }
    return keys;
}

}  // namespace

void JsonWriter::append_string(std::string &out, std::string_view s)
{
    out.push_back('"');
    for (char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            // Without the cast, a platform with signed char would see UTF-8 bytes such as 0xC3 as
            // negative and escape them. Bytes from 0x20 up pass through unchanged, so the output
            // is valid UTF-8 only if the input is.
            if (uint8_t(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(uint8_t(c)));
                out += buf;
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

QByteArray JsonWriter::to_bytes(const DataFrame &df, const JsonWriteOptions &options)
{
    const auto keys = quoted_keys(df);
    std::string out;
    if (!options.lines)
        out += "[\n";
    constexpr int64_t step = 16384;
    for (int64_t r = 0; r < df.row_count(); r += step) {
        options.control.check();
        write_rows(df, keys, r, std::min(df.row_count(), r + step), options.lines, out);
    }
    if (!options.lines)
        out += "\n]\n";
    return QByteArray(out.data(), qsizetype(out.size()));
}

// An exception on the way, cancellation included, destroys the QSaveFile uncommitted, which drops
// the temporary file and leaves the target as it was.
void JsonWriter::write_file(const DataFrame &df, const QString &path, const JsonWriteOptions &options)
{
    QSaveFile file(path);
    auto failed = [&]() {
        return DataWriteError(QStringLiteral("%1: the file cannot be written: %2").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw failed();
    const auto keys = quoted_keys(df);
    std::string out = options.lines ? "" : "[\n";
    constexpr int64_t step = 16384;
    const int64_t n = df.row_count();
    for (int64_t r = 0; r < n; r += step) {
        options.control.check();
        write_rows(df, keys, r, std::min(n, r + step), options.lines, out);
        // The first batch also carries the opening bracket, which was put into the string before
        // the loop. A short write counts as a failure.
        if (file.write(out.data(), qint64(out.size())) != qint64(out.size()))
            throw failed();
        out.clear();
        options.control.report(double(std::min(n, r + step)) / double(n));
    }
    if (!options.lines)
        out += "\n]\n";
    // For a frame without rows the loop never ran, so this write carries the opening bracket too.
    // The commit is tried only after the write succeeded.
    if (file.write(out.data(), qint64(out.size())) != qint64(out.size()) || !SaveFileUtil::commit(file))
        throw failed();
}

}  // namespace vantrelcore
