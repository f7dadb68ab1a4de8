/*
 * Turns a request and its columns into the byte parts written to the model program, and the frame
 * bytes it answers with back into columns. On the way out the columns' headers and values are
 * appended to the last part of a list, except that a float64 column can go in as a view of its own
 * memory. On the way back a FrameReader moves one position through the bytes, and each count is
 * checked against what remains before it is used. Texts may then be typed in two passes: the first
 * narrows a mask of possible kinds, the second parses every text as the type chosen.
 */
#include "node_model_frames.h"

#include "vantrelcore/core_def.h"
#include "vantrelcore/frame/column_builder.h"
#include "vantrelcore/frame/value_format.h"

#include <QJsonDocument>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

// Appends exactly sizeof(T) bytes, so T sets the width on the wire: callers name it where the
// value's own type could differ from the field's.
template<typename T>
void put(QByteArray &out, T value)
{
    const T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof(T));
}

template<typename T>
void put_array(QByteArray &out, std::span<const T> values)
{
    // On a little-endian machine the values already lie in memory as the wire wants them, so they
    // go out in one copy.
    if constexpr (std::endian::native == std::endian::little) {
        out.append(reinterpret_cast<const char *>(values.data()), qsizetype(values.size_bytes()));
    } else {
        for (const T v : values)
            put(out, v);
    }
}

void put_name(QByteArray &out, const QString &name)
{
    // The length counts UTF-8 bytes, not characters: "né" is written as 3.
    const QByteArray utf8 = name.toUtf8();
    put<quint32>(out, quint32(utf8.size()));
    out.append(utf8);
}

// Numbers as float64, a missing value NaN (as the model program's numeric features hold it);
// float64 columns as views of their own memory.
void put_numbers(QList<QByteArray> &parts, const Column &c)
{
    const int64_t rows = c.size();
    // The presence byte stays 0 even when values are missing, since NaN marks them within the
    // numbers.
    parts.back().append('f');
    parts.back().append(char(0));
    if (c.dtype() == DType::FLOAT64 && std::endian::native == std::endian::little) {
        const auto data = c.double_data();
        parts << QByteArray::fromRawData(reinterpret_cast<const char *>(data.data()), qsizetype(data.size_bytes()));
        // The view holds the column's memory without a copy. The empty part after it takes
        // whatever is appended next; appending to the view itself would first copy all its data.
        parts << QByteArray();
        return;
    }
    std::vector<double> values(size_t(rows), std::numeric_limits<double>::quiet_NaN());
    if (dtype_is_float(c.dtype())) {
        const auto data = c.double_data();
        std::copy(data.begin(), data.end(), values.begin());
    } else if (c.dtype() == DType::BOOL) {
        const auto data = c.bool_data();
        for (int64_t i = 0; i < rows; ++i)
            values[size_t(i)] = data[size_t(i)] ? 1.0 : 0.0;
    } else {
        // A UINT64 column keeps its bits in the int64 data, so without the cast
        // 18446744073709551615 would go out as -1. Integers beyond 2^53 may be rounded to the
        // nearest double.
        const auto data = c.int64_data();
        const bool is_unsigned = c.dtype() == DType::UINT64;
        for (int64_t i = 0; i < rows; ++i)
            values[size_t(i)] = is_unsigned ? double(uint64_t(data[size_t(i)])) : double(data[size_t(i)]);
    }
    // An integer or bool slot of a missing row holds some ordinary value, which NaN must replace.
    // Float columns are skipped because they carry their own NaN.
    if (c.has_nulls() && !dtype_is_float(c.dtype())) {
        for (int64_t i = 0; i < rows; ++i) {
            if (c.is_null(i))
                values[size_t(i)] = std::numeric_limits<double>::quiet_NaN();
        }
    }
    put_array(parts.back(), std::span<const double>(values));
}

// The texts the worksheet shows, with a presence mask when a value is missing.
void put_texts(QByteArray &out, const Column &c)
{
    const int64_t rows = c.size();
    out.append('s');
    out.append(char(c.has_nulls() ? 1 : 0));
    if (c.has_nulls()) {
        const qsizetype at = out.size();
        out.resize(at + qsizetype(rows));
        for (int64_t i = 0; i < rows; ++i)
            out[at + qsizetype(i)] = char(c.is_null(i) ? 0 : 1);
    }
    std::string bytes;
    std::vector<int64_t> offsets;
    // One offset more than rows, so that row i runs from offsets[i] to offsets[i + 1]. The texts
    // "ab", missing, "c" give 0, 2, 2, 3; the mask tells the missing row from an empty text.
    offsets.reserve(size_t(rows) + 1);
    offsets.push_back(0);
    const bool text = c.dtype() == DType::OBJECT;
    for (int64_t i = 0; i < rows; ++i) {
        if (text) {
            bytes.append(c.text_at(i));
        } else if (!c.is_null(i)) {
            const QByteArray utf8 = c.text(i).toUtf8();
            bytes.append(utf8.constData(), size_t(utf8.size()));
        }
        offsets.push_back(int64_t(bytes.size()));
    }
    // The offsets go before the bytes because the reader learns the byte count from the last of
    // them.
    put_array(out, std::span<const int64_t>(offsets));
    out.append(bytes.data(), qsizetype(bytes.size()));
}

// Reads a frame front to back, refusing any size the bytes present do not hold.
class FrameReader {
public:
    // Keeps a view only: the bytes must outlive the reader and the views take_bytes returns.
    explicit FrameReader(QByteArrayView bytes)
        : _bytes(bytes)
    {
    }

    template<typename T>
    T take()
    {
        const char *p = need(sizeof(T));
        return qFromLittleEndian<T>(p);
    }

    template<typename T>
    std::vector<T> take_array(uint64_t count)
    {
        // Dividing avoids an overflow: 2^61 values of 8 bytes would multiply to 0 and pass. The
        // test also comes before the allocation, so a false count cannot ask for huge memory.
        if (count > uint64_t(remaining()) / sizeof(T))
            malformed();
        std::vector<T> out(static_cast<size_t>(count));
        const char *p = need(qsizetype(count * sizeof(T)));
        if constexpr (std::endian::native == std::endian::little) {
            // An empty vector may give a null pointer, which memcpy must not be handed even for
            // zero bytes.
            if (count)
                std::memcpy(out.data(), p, count * sizeof(T));
        } else {
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = qFromLittleEndian<T>(p + i * sizeof(T));
        }
        return out;
    }

    QByteArrayView take_bytes(uint64_t count)
    {
        // Compared while still unsigned, before the cast to qsizetype could turn a huge count
        // negative.
        if (count > uint64_t(remaining()))
            malformed();
        return {need(qsizetype(count)), qsizetype(count)};
    }

    qsizetype remaining() const { return _bytes.size() - _at; }

    [[noreturn]] static void malformed() { throw VTLError(QStringLiteral("The model program gave a malformed answer")); }

private:
    // The one place that advances the position. The pointer it returns can be unaligned, as names
    // and texts have any length, so callers copy from it rather than read through a cast pointer.
    const char *need(qsizetype count)
    {
        if (count < 0 || count > remaining())
            malformed();
        const char *p = _bytes.data() + _at;
        _at += count;
        return p;
    }

    QByteArrayView _bytes;
    qsizetype _at = 0;
};

// `codes`: whether the column may be of type 'c' (the texts of one may not); `typed`: texts are
// typed as the CSV reader types them.
ColumnPtr read_column(FrameReader &in, uint64_t rows, bool codes, bool typed)
{
    const char type = in.take<char>();
    const char masked = in.take<char>();
    if (masked != 0 && masked != 1)
        FrameReader::malformed();
    // Stays empty when the frame has no mask; otherwise it holds one byte per row, 1 for present.
    std::vector<uint8_t> valid;
    if (masked)
        valid = in.take_array<uint8_t>(rows);
    switch (type) {
    case 'f': return Column::from_double(in.take_array<double>(rows), std::move(valid));
    case 'i': return Column::from_int64(in.take_array<int64_t>(rows), std::move(valid));
    case 'b': return Column::from_bool(in.take_array<uint8_t>(rows), std::move(valid));
    case 's': {
        // rows + 1 would wrap to 0 and leave no offset for front() to read.
        if (rows == std::numeric_limits<uint64_t>::max())
            FrameReader::malformed();
        std::vector<int64_t> offsets = in.take_array<int64_t>(rows + 1);
        if (offsets.front() != 0)
            FrameReader::malformed();
        // Offsets that start at 0 and never fall lie between 0 and the last one, so the bytes
        // taken for the last offset hold every row's text.
        for (size_t i = 1; i < offsets.size(); ++i) {
            if (offsets[i] < offsets[i - 1])
                FrameReader::malformed();
        }
        const QByteArrayView text = in.take_bytes(uint64_t(offsets.back()));
        ColumnPtr texts = Column::from_text_buffer(std::string(text.data(), size_t(text.size())), std::move(offsets), std::move(valid));
        return typed ? NodeModelFrames::typed_as_read(*texts) : texts;
    }
    case 'c': {
        // Codes into texts that follow as a column of their own.
        if (!codes)
            FrameReader::malformed();
        const std::vector<int32_t> picks = in.take_array<int32_t>(rows);
        const auto count = in.take<quint64>();
        // Passing false for codes stops the recursion after one level. The texts stay untyped here
        // because their type also depends on whether a row is missing, which the codes show.
        ColumnPtr texts = read_column(in, count, false, false);
        // A code of -1 is the only way to mark a missing row in this type, so a presence mask
        // beside the codes is refused.
        if (texts->dtype() != DType::OBJECT || !valid.empty())
            FrameReader::malformed();
        std::vector<int64_t> picked(picks.size());
        bool any_missing = false;
        for (size_t i = 0; i < picks.size(); ++i) {
            // With 3 texts the codes -1 to 2 are accepted. The sign is tested first, as -1 cast to
            // unsigned would look like a huge index.
            if (picks[i] < -1 || (picks[i] >= 0 && uint64_t(picks[i]) >= count))
                FrameReader::malformed();
            picked[i] = picks[i];
            any_missing = any_missing || picks[i] < 0;
        }
        if (typed) {
            // Each distinct text typed once (with a missing one when a row is missing: every
            // text is used, so the type is the one all rows give), then picked for the rows.
            std::vector<int64_t> distinct(count);
            std::iota(distinct.begin(), distinct.end(), int64_t(0));
            // Texts "1", "2" with codes 0, -1, 1 give distinct 0, 1, -1 and picks 0, 2, 1. The
            // added missing entry makes the type FLOAT64, and the rows become 1.0, missing, 2.0.
            if (any_missing) {
                distinct.push_back(-1);
                for (int64_t &pick : picked)
                    pick = pick < 0 ? int64_t(count) : pick;
            }
            texts = NodeModelFrames::typed_as_read(*texts->take(distinct));
        }
        return texts->take(picked);
    }
    default: FrameReader::malformed();
    }
}

// What the CSV reader sees in one text: the kinds of value it could be.
enum Kind : uint8_t { K_INT = 1, K_DIGITS = 2, K_UINT = 4, K_FLOAT = 8, K_BOOL = 16, K_DT = 32, K_ALL = 63 };

// An optional sign and at least one digit, of any length; a lone "+" is refused.
bool is_integer_text(std::string_view s)
{
    size_t i = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i >= s.size())
        return false;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
    }
    return true;
}

// Returns the kinds in `mask` that `s` also fits. Fed its own result for each next text, it leaves
// the kinds common to all of them.
uint8_t kinds_of(uint8_t mask, std::string_view s)
{
    uint8_t r = 0;
    if ((mask & K_INT) && ValueFormat::parse_int(s)) {
        r |= K_INT | K_DIGITS | K_FLOAT;
        if (s[0] != '-')
            r |= K_UINT;
    } else if ((mask & K_DIGITS) && is_integer_text(s)) {
        // Integers too large for int64 arrive here, and so do small ones once K_INT has left the
        // mask. After "5", the text 18446744073709551615 drops K_INT but keeps K_UINT; after "-5"
        // K_UINT is gone as well.
        r |= K_DIGITS;
        if ((mask & K_UINT) && ValueFormat::parse_uint64(s))
            r |= K_UINT;
    }
    if (!(r & K_FLOAT) && (mask & K_FLOAT) && ValueFormat::parse_float(s))
        r |= K_FLOAT;
    if ((mask & K_BOOL) && ValueFormat::parse_bool(s))
        r |= K_BOOL;
    if ((mask & K_DT) && s.size() >= 10 && ValueFormat::parse_datetime(s))
        r |= K_DT;
    // The first branch sets kinds without looking at the mask, so this keeps a dropped kind from
    // returning: "5" after "-1" must not bring K_UINT back.
    return r & mask;
}

}  // namespace

QList<QByteArray> NodeModelFrames::request(const QJsonObject &request, const QStringList &names, const std::vector<ColumnPtr> &columns,
                                           const std::vector<Wire> &wires)
{
    Q_ASSERT(names.size() == qsizetype(columns.size()) && columns.size() == wires.size());
    const QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    const int64_t rows = columns.empty() ? 0 : columns.front()->size();
    QList<QByteArray> parts(1);
    put<quint64>(parts.back(), quint64(json.size()));
    parts.back().append(json);
    put<quint64>(parts.back(), quint64(rows));
    put<quint32>(parts.back(), quint32(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column &c = *columns[i];
        if (c.size() != rows)
            throw VTLError(QStringLiteral("The columns for the model differ in length"));
        put_name(parts.back(), names[qsizetype(i)]);
        const bool numeric = dtype_is_numeric(c.dtype()) || c.dtype() == DType::BOOL;
        // A column that is not numeric goes as texts even if NUMBERS was asked for. A category
        // column is decoded first, so its texts are sent rather than its codes.
        if (wires[i] == Wire::NUMBERS && numeric)
            put_numbers(parts, c);
        else
            put_texts(parts.back(), c.dtype() == DType::CATEGORY ? *c.decode_category() : c);
    }
    // A view at the very end leaves an empty part behind it, and a column without rows may give an
    // empty view. Dropping them does not change the joined bytes.
    parts.removeAll(QByteArray());
    return parts;
}

std::vector<std::pair<QString, ColumnPtr>> NodeModelFrames::read_frame(QByteArrayView bytes, bool typed)
{
    FrameReader in(bytes);
    const auto rows = in.take<quint64>();
    const auto count = in.take<quint32>();
    std::vector<std::pair<QString, ColumnPtr>> columns;
    for (quint32 i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(in.take_bytes(in.take<quint32>()));
        columns.emplace_back(name, read_column(in, rows, true, typed));
    }
    // Bytes left over mean the counts and the data disagree, so the whole frame is refused.
    if (in.remaining() != 0)
        FrameReader::malformed();
    return columns;
}

ColumnPtr NodeModelFrames::typed_as_read(const Column &texts)
{
    const int64_t rows = texts.size();
    const auto missing = [&](int64_t i) { return texts.is_null(i) || texts.text_at(i).empty(); };
    uint8_t mask = K_ALL;
    int64_t values = 0;
    // Stops once no kind is left. `values` is then incomplete, which does no harm: an empty mask
    // gives OBJECT whatever any_missing says.
    for (int64_t i = 0; i < rows && mask; ++i) {
        if (missing(i))
            continue;
        ++values;
        mask = kinds_of(mask, texts.text_at(i));
    }
    const bool any_missing = values < rows;
    DType type = DType::OBJECT;
    // The order of the tests matters: "1" and "0" become integers before booleans are considered.
    // "1", "", "3" become FLOAT64, since a missing value rules out INT64. Digits too long for
    // uint64, or for int64 with a value missing, stay text rather than lose digits as a double.
    if (values == 0 && rows > 0)
        type = DType::FLOAT64;
    else if (mask & K_INT)
        type = any_missing ? DType::FLOAT64 : DType::INT64;
    else if (mask & K_DIGITS)
        type = (mask & K_UINT) && !any_missing ? DType::UINT64 : DType::OBJECT;
    else if (mask & K_FLOAT)
        type = DType::FLOAT64;
    else if (mask & K_BOOL)
        type = DType::BOOL;
    else if (mask & K_DT)
        type = DType::DATETIME;
    ColumnBuilder out(type, rows);
    for (int64_t i = 0; i < rows; ++i) {
        if (missing(i)) {
            out.append_null();
            continue;
        }
        // The parsed values are used without a test because the first pass matched every present
        // text to this type. For integers K_FLOAT was set without calling parse_float, so
        // parse_float must accept whatever parse_int does.
        const std::string_view s = texts.text_at(i);
        switch (type) {
        case DType::INT64: out.append_int(*ValueFormat::parse_int(s)); break;
        case DType::UINT64: out.append_uint64(*ValueFormat::parse_uint64(s)); break;
        case DType::FLOAT64: out.append_double(*ValueFormat::parse_float(s)); break;
        case DType::BOOL: out.append_bool(*ValueFormat::parse_bool(s)); break;
        case DType::DATETIME: out.append_datetime_ns(*ValueFormat::parse_datetime(s)); break;
        default: out.append_text(s); break;
        }
    }
    return out.finish();
}

}  // namespace vantrelnode
