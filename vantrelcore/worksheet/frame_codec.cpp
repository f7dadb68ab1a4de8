/*
 * Turns a DataFrame into one byte array and back. encode writes a short header and then each
 * column in turn through put_column, put_array and write_chunked; decode mirrors it with
 * get_column, get_array and read_chunked. The form has no table of positions, so every read must
 * match the type and order of the write it answers, and a change on one side needs the same change
 * on the other. The only shared state is the atomic piece size, which never affects the bytes
 * produced. Input that fails a check ends in a VTLError.
 */
#include "vantrelcore/worksheet/frame_codec.h"

#include "vantrelcore/core_def.h"

#include <QDataStream>
#include <algorithm>
#include <atomic>
#include <cstring>

namespace vantrelcore {

namespace {

const quint32 kMagic = 0x56544c46;  // "VTLF"
// decode refuses any number above this one, so raising it with a change of layout makes builds
// that know only the old layout stop with a clear message.
const quint32 kVersion = 1;

// The stream's raw reads and writes take an int: larger arrays go in pieces of this size.
std::atomic<qint64> g_chunk_bytes{qint64(1) << 30};

bool write_chunked(QDataStream &out, const char *data, qint64 size)
{
    // Loaded once, so a concurrent set_chunk_bytes cannot change the size in the middle of an
    // array. Piece boundaries are not stored, so a reader may use another size than the writer
    // did.
    const qint64 chunk = g_chunk_bytes;
    while (size > 0) {
        const int n = int(std::min(size, chunk));
        if (out.writeRawData(data, n) != n)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool read_chunked(QDataStream &in, char *data, qint64 size)
{
    const qint64 chunk = g_chunk_bytes;
    while (size > 0) {
        const int n = int(std::min(size, chunk));
        if (in.readRawData(data, n) != n)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Element count first, then the elements as raw memory. The stream's byte order setting applies to
// the count but not to the raw bytes, which is why encode also writes an order marker.
template <class T>
void put_array(QDataStream &out, std::span<const T> data)
{
    out << quint64(data.size());
    if (!write_chunked(out, reinterpret_cast<const char *>(data.data()), qint64(data.size_bytes())))
        throw VTLError(QStringLiteral("The data could not be written"));
}

template <class T>
std::vector<T> get_array(QDataStream &in, quint64 limit)
{
    // Checked before anything is allocated, so a damaged count cannot ask for a huge vector.
    // Dividing the bytes left, rather than multiplying n, avoids overflow: with 80 bytes left, at
    // most 10 eight-byte values are accepted.
    quint64 n = 0;
    in >> n;
    // The declared length must fit in the bytes that are actually left.
    if (in.status() != QDataStream::Ok || n > limit || n > quint64(in.device()->bytesAvailable()) / sizeof(T))
        throw VTLError(QStringLiteral("The saved data is damaged"));
    std::vector<T> v(n);
    if (!read_chunked(in, reinterpret_cast<char *>(v.data()), qint64(n * sizeof(T))))
        throw VTLError(QStringLiteral("The saved data is damaged"));
    return v;
}

void put_column(QDataStream &out, const Column &c)
{
    // The type goes by name, not by enum number: reordering DType leaves saved data readable,
    // while changing what dtype_name returns does not.
    out << dtype_name(c.dtype()) << qint64(c.size());
    const DType t = c.dtype();
    // A category column has no presence array of its own here: its codes are followed by the
    // categories as a complete nested column.
    if (t == DType::CATEGORY) {
        put_array(out, c.codes());
        put_column(out, *c.categories());
        return;
    }
    put_array(out, c.validity());
    if (dtype_uses_int64_storage(t))
        put_array(out, c.int64_data());
    else if (dtype_is_float(t))
        put_array(out, c.double_data());
    else if (t == DType::BOOL)
        put_array(out, c.bool_data());
    else {
        // Offsets rebased to start at 0 (a slice may start anywhere in its buffer).
        const auto offs = c.text_offsets();
        // Offsets 5, 8, 12 have base 5 and end 12: they are written as 0, 3, 7, followed by the 7
        // bytes of text from position 5.
        const int64_t base = offs.empty() ? 0 : offs.front();
        const int64_t end = offs.empty() ? 0 : offs.back();
        std::vector<int64_t> rebased(offs.begin(), offs.end());
        for (int64_t &o : rebased)
            o -= base;
        put_array(out, std::span<const int64_t>(rebased));
        const std::string_view buf = c.text_buffer().substr(size_t(base), size_t(end - base));
        put_array(out, std::span<const char>(buf.data(), buf.size()));
    }
}

ColumnPtr get_column(QDataStream &in, int depth)
{
    // Categories nest by recursion, so damaged bytes could otherwise recurse without a bound. The
    // outer column is depth 0, and two nested levels are accepted.
    if (depth > 2)
        throw VTLError(QStringLiteral("The saved data is damaged"));
    QString type_name;
    qint64 length = 0;
    in >> type_name >> length;
    const std::optional<DType> type = dtype_from_name(type_name);
    if (in.status() != QDataStream::Ok || !type || length < 0)
        throw VTLError(QStringLiteral("The saved data is damaged"));
    const quint64 limit = quint64(1) << 40;
    if (*type == DType::CATEGORY) {
        // Codes and categories are read in separate statements because C++ does not fix the order
        // in which call arguments are evaluated, and the stream must be read in the order it was
        // written.
        std::vector<int32_t> codes = get_array<int32_t>(in, limit);
        ColumnPtr cats = get_column(in, depth + 1);
        return Column::from_category(std::move(codes), std::move(cats));
    }
    std::vector<uint8_t> valid = get_array<uint8_t>(in, limit);
    if (*type == DType::DATETIME)
        return Column::from_datetime_ns(get_array<int64_t>(in, limit), std::move(valid));
    if (*type == DType::UINT64) {
        std::vector<int64_t> raw = get_array<int64_t>(in, limit);
        // UINT64 values were saved through the int64 storage; copying the bits restores those
        // above the int64 maximum unchanged.
        std::vector<uint64_t> u(raw.size());
        if (!raw.empty())
            std::memcpy(u.data(), raw.data(), raw.size() * sizeof(int64_t));
        return Column::from_uint64(std::move(u), std::move(valid));
    }
    if (dtype_is_integer(*type))
        return Column::from_int64(get_array<int64_t>(in, limit), std::move(valid), *type);
    if (dtype_is_float(*type))
        return Column::from_double(get_array<double>(in, limit), std::move(valid), *type);
    if (*type == DType::BOOL)
        return Column::from_bool(get_array<uint8_t>(in, limit), std::move(valid));
    std::vector<int64_t> offsets = get_array<int64_t>(in, limit);
    std::vector<char> buf = get_array<char>(in, limit);
    // Text of n rows needs n + 1 offsets, the last one marking the end: 3 rows have 4.
    if (offsets.size() != size_t(length) + 1)
        throw VTLError(QStringLiteral("The saved data is damaged"));
    return Column::from_text_buffer(std::string(buf.begin(), buf.end()), std::move(offsets), std::move(valid));
}

}  // namespace

void FrameCodec::set_chunk_bytes(qint64 bytes)
{
    // A piece size of 0 would keep the loops from ever advancing, and the upper bound keeps each
    // piece within an int.
    g_chunk_bytes = std::clamp<qint64>(bytes, 1, qint64(1) << 30);
}

QByteArray FrameCodec::encode(const DataFrame &df)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out.setByteOrder(QDataStream::LittleEndian);
    // Raw arrays are written in the machine's order; the marker lets a reader refuse others.
    const quint16 order_marker = 0x0102;
    // The magic number and version go through the stream, so they read the same on any machine.
    // The marker is raw: a machine of the other byte order sees 0x0201 and refuses.
    out << kMagic << kVersion;
    out.writeRawData(reinterpret_cast<const char *>(&order_marker), 2);
    out << qint32(df.column_count()) << qint64(df.row_count());
    for (int i = 0; i < df.column_count(); ++i) {
        out << df.column_name(i);
        put_column(out, *df.column(i));
    }
    return bytes;
}

DataFramePtr FrameCodec::decode(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 magic = 0, version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic)
        throw VTLError(QStringLiteral("The saved data is not in a known form"));
    if (version > kVersion)
        throw VTLError(QStringLiteral("The saved data was written by a newer version of the application"));
    quint16 order_marker = 0;
    if (in.readRawData(reinterpret_cast<char *>(&order_marker), 2) != 2 || order_marker != 0x0102)
        throw VTLError(QStringLiteral("The saved data was written on a machine of another byte order"));
    qint32 ncols = 0;
    qint64 nrows = 0;
    in >> ncols >> nrows;
    if (in.status() != QDataStream::Ok || ncols < 0 || nrows < 0)
        throw VTLError(QStringLiteral("The saved data is damaged"));
    QStringList names;
    std::vector<ColumnPtr> cols;
    try {
        // ncols needs no upper bound: once the bytes run out, the stream's status stays bad and
        // get_column throws at the first missing column.
        for (int i = 0; i < ncols; ++i) {
            QString name;
            in >> name;
            names << name;
            cols.push_back(get_column(in, 0));
            if (cols.back()->size() != nrows)
                throw VTLError(QStringLiteral("The saved data is damaged"));
        }
    } catch (const VTLError &) {
        // Passed on as it is, so its message stays whole; other standard exceptions, such as a
        // failed allocation, become a VTLError below.
        throw;
    } catch (const std::exception &e) {
        throw VTLError(QStringLiteral("The saved data is damaged: %1").arg(QString::fromUtf8(e.what())));
    }
    if (in.status() != QDataStream::Ok)
        throw VTLError(QStringLiteral("The saved data is damaged"));
    return DataFrame::make(names, std::move(cols));
}

}  // namespace vantrelcore
