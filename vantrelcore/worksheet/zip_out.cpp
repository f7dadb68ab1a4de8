/*
 * Lays out a zip archive on a file descriptor, front to back, and remembers each ended member so
 * that the directory can be written after them. A stored member takes begin_stored, one or more
 * append calls, then end_stored, which goes back to fill in its first piece and its header. A
 * deflated member needs one call, made while no stored member is open, since its bytes would land
 * inside that member. Offsets come from a running count of bytes written, so the file must be
 * empty at the start and finish must come last.
 */
#include "vantrelcore/worksheet/zip_out.h"

#include "vantrelcore/core_def.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace vantrelcore {

namespace {

constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kEnd64Sig = 0x06064b50;
constexpr uint32_t kEnd64LocatorSig = 0x07064b50;
constexpr uint16_t kUtf8Names = 0x0800;
constexpr uint16_t kNeeds20 = 20;
constexpr uint16_t kNeeds45 = 45;
// Made on Unix, to version 4.5 of the format: the external attributes carry the mode.
constexpr uint16_t kMadeBy = (3 << 8) | 45;
// Doubles as the zip64 marker: a 32-bit field holding it sends the reader to the 64-bit value, so
// a real size or offset must stay below it.
constexpr uint32_t kMax32 = 0xffffffffu;
constexpr uint64_t kLocalFixedBytes = 30;
// Tag and length take 2 bytes each, then two 64-bit sizes: 4 + 16 = 20. The central record adds
// the offset: 4 + 24 = 28.
constexpr uint16_t kLocalZip64Extra = 20;
constexpr uint16_t kCentralZip64Extra = 28;
// How much is handed to the file before the disk is asked to start writing it.
constexpr uint64_t kWritebackStep = uint64_t(16) << 20;

std::atomic<uint64_t> g_zip64_from{kMax32};

// The type of the argument sets the field's width, so callers cast to the exact size; a wider type
// would shift every field after it.
template <class T>
void put(std::string &out, T v)
{
    // The format is little-endian, as this machine.
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

QString why_not_written(int error)
{
    return QStringLiteral("the disk may be full (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
}

QByteArray deflate_raw(const QByteArray &bytes)
{
    z_stream z{};
    // Negative window bits give a raw deflate stream without zlib header or trailer, as zip
    // members need.
    if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw VTLError(QStringLiteral("The data could not be compressed"));
    // Room for the worst case lets a single deflate call with Z_FINISH complete the stream.
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const qsizetype size = qsizetype(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw VTLError(QStringLiteral("The data could not be compressed"));
    out.truncate(size);
    return out;
}

}  // namespace

void ZipOut::set_zip64_from(uint64_t bytes) { g_zip64_from = std::clamp<uint64_t>(bytes, 1, kMax32); }

// The threshold is copied here, so a later set_zip64_from leaves this writer consistent. All
// members share one timestamp, with seconds halved to fit five bits: 14:35:50 is stored as 14, 35
// and 25.
ZipOut::ZipOut(int fd) : _fd(fd), _zip64_from(g_zip64_from)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    _time = uint16_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    _date = uint16_t(((std::clamp(d.year(), 1980, 2107) - 1980) << 9) | (d.month() << 5) | d.day());
}

// The length depends only on the name and sizes64, which is what lets end_stored overwrite a
// header in place.
std::string ZipOut::_local_header(const Entry &e) const
{
    std::string head;
    put(head, kLocalSig);
    put(head, e.sizes64 ? kNeeds45 : kNeeds20);
    put(head, kUtf8Names);
    put(head, uint16_t(e.deflated ? 8 : 0));
    put(head, _time);
    put(head, _date);
    put(head, e.crc);
    put(head, e.sizes64 ? kMax32 : uint32_t(e.comp));
    put(head, e.sizes64 ? kMax32 : uint32_t(e.raw));
    put(head, uint16_t(e.name.size()));
    put(head, e.sizes64 ? kLocalZip64Extra : uint16_t(0));
    head.append(e.name.constData(), size_t(e.name.size()));
    if (e.sizes64) {
        put(head, uint16_t(1));
        put(head, uint16_t(16));
        put(head, e.raw);
        put(head, e.comp);
    }
    return head;
}

void ZipOut::_write(const char *data, uint64_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(_fd, data, size_t(std::min<uint64_t>(size, uint64_t(1) << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of zero sets no errno, so it is reported as a full disk.
        if (n <= 0)
            throw VTLError(why_not_written(n < 0 ? errno : ENOSPC));
        data += n;
        size -= uint64_t(n);
        _at += uint64_t(n);
    }
#ifdef __linux__
    // Only a hint: the final flush waits for everything and reports any failure.
    if (_at - _writeback_from >= kWritebackStep) {
        ::sync_file_range(_fd, off64_t(_writeback_from), off64_t(_at - _writeback_from), SYNC_FILE_RANGE_WRITE);
        _writeback_from = _at;
    }
#endif
}

// pwrite leaves the file position and _at alone, so later writes still go to the end. On Linux it
// ignores the offset if the descriptor was opened with O_APPEND.
void ZipOut::_write_at(uint64_t offset, const std::string &bytes)
{
    const char *data = bytes.data();
    uint64_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::pwrite(_fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw VTLError(why_not_written(n < 0 ? errno : ENOSPC));
        data += n;
        size -= uint64_t(n);
        offset += uint64_t(n);
    }
}

void ZipOut::begin_stored(const QByteArray &name, uint64_t most)
{
    _open = Entry{};
    _open.name = name;
    _open.offset = _at;
    // Decided before the sizes are known: records for the largest size the member may reach.
    _open.sizes64 = most >= _zip64_from;
    // Provisional: CRC and sizes are still zero and are filled in by end_stored.
    const std::string head = _local_header(_open);
    _write(head.data(), head.size());
    _open.data_at = _at;
    _is_open = true;
    _first_seen = false;
    _rest_crc = uint32_t(crc32_z(0, nullptr, 0));
    _rest_size = 0;
}

void ZipOut::append(const char *data, uint64_t size, uint32_t crc)
{
    // The first piece is a placeholder of the final length; its CRC is ignored because end_stored
    // replaces its bytes.
    if (!_first_seen) {
        _first_seen = true;
        _first_size = size;
    } else {
        _rest_crc = uint32_t(crc32_combine64(_rest_crc, crc, z_off64_t(size)));
        _rest_size += size;
    }
    _write(data, size);
}

void ZipOut::end_stored(const std::string &head)
{
    if (!_is_open || !_first_seen || head.size() != _first_size)
        throw VTLError(QStringLiteral("The archive's data member is incomplete"));
    _is_open = false;
    _write_at(_open.data_at, head);
    const uint32_t head_crc = uint32_t(crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef *>(head.data()), head.size()));
    // Joins the two CRCs without rereading the file. With a first piece of 100 bytes, then 400 and
    // 500, _rest_size is 900 and the result covers all 1000.
    _open.crc = uint32_t(crc32_combine64(head_crc, _rest_crc, z_off64_t(_rest_size)));
    _open.raw = _open.comp = _at - _open.data_at;
    // The header has no room for zip64 sizes and cannot grow, as the data follows it directly.
    if (!_open.sizes64 && _open.comp >= _zip64_from)
        throw VTLError(QStringLiteral("The archive's data member outgrew its bound"));
    _write_at(_open.offset, _local_header(_open));
    _done.push_back(_open);
}

void ZipOut::add_deflated(const QByteArray &name, const QByteArray &bytes)
{
    Entry e;
    e.name = name;
    e.deflated = true;
    e.offset = _at;
    e.raw = uint64_t(bytes.size());
    e.crc = uint32_t(crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef *>(bytes.constData()), size_t(bytes.size())));
    const QByteArray packed = deflate_raw(bytes);
    e.comp = uint64_t(packed.size());
    // Incompressible data can grow when deflated, so both sizes are tested.
    e.sizes64 = e.raw >= _zip64_from || e.comp >= _zip64_from;
    const std::string head = _local_header(e);
    _write(head.data(), head.size());
    e.data_at = _at;
    _write(packed.constData(), e.comp);
    _done.push_back(e);
}

void ZipOut::finish()
{
    const uint64_t central_at = _at;
    std::string central;
    for (const Entry &e : _done) {
        // A small member behind a large one needs zip64 here for its offset alone, though its
        // local header does without.
        const bool zip64 = e.sizes64 || e.offset >= _zip64_from;
        put(central, kCentralSig);
        put(central, kMadeBy);
        put(central, zip64 ? kNeeds45 : kNeeds20);
        put(central, kUtf8Names);
        put(central, uint16_t(e.deflated ? 8 : 0));
        put(central, _time);
        put(central, _date);
        put(central, e.crc);
        // With zip64 records all three 64-bit values stand in the extra field.
        put(central, zip64 ? kMax32 : uint32_t(e.comp));
        put(central, zip64 ? kMax32 : uint32_t(e.raw));
        put(central, uint16_t(e.name.size()));
        put(central, zip64 ? kCentralZip64Extra : uint16_t(0));
        put(central, uint16_t(0));  // comment
        put(central, uint16_t(0));  // disk
        put(central, uint16_t(0));  // internal attributes
        // The upper half holds the Unix mode: a regular file, rw-r--r--.
        put(central, uint32_t(0100644) << 16);
        put(central, zip64 ? kMax32 : uint32_t(e.offset));
        central.append(e.name.constData(), size_t(e.name.size()));
        if (zip64) {
            put(central, uint16_t(1));
            put(central, uint16_t(24));
            put(central, e.raw);
            put(central, e.comp);
            put(central, e.offset);
        }
    }
    const uint64_t central_size = central.size();
    const uint64_t entries = _done.size();
    const bool end64 = central_at >= _zip64_from || central_size >= _zip64_from;
    if (end64) {
        const uint64_t end64_at = central_at + central_size;
        put(central, kEnd64Sig);
        // Counts the record's bytes after this field: 56 in all, less 12.
        put(central, uint64_t(44));
        put(central, kMadeBy);
        put(central, kNeeds45);
        put(central, uint32_t(0));
        put(central, uint32_t(0));
        put(central, entries);
        put(central, entries);
        put(central, central_size);
        put(central, central_at);
        // The locator must stand directly before the end record, where readers look for it to find
        // the zip64 record.
        put(central, kEnd64LocatorSig);
        put(central, uint32_t(0));
        put(central, end64_at);
        put(central, uint32_t(1));
    }
    put(central, kEndSig);
    put(central, uint16_t(0));
    put(central, uint16_t(0));
    put(central, uint16_t(entries));
    put(central, uint16_t(entries));
    put(central, end64 ? kMax32 : uint32_t(central_size));
    put(central, end64 ? kMax32 : uint32_t(central_at));
    put(central, uint16_t(0));
    _write(central.data(), central.size());
}

}  // namespace vantrelcore
