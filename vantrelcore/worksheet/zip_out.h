#pragma once
// Writes a small zip archive in one pass to an open, empty file: stored members written piece
// by piece as their bytes are made, small members deflated whole, and the zip64 records that
// sizes and offsets past 4 GiB need. The disk is asked to start writing behind the pieces, so
// that the final flush finds little left to do. One thread at a time.

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

namespace vantrelcore {

class ZipOut {
public:
    explicit ZipOut(int fd);

    // Starts a stored member of at most `most` bytes.
    void begin_stored(const QByteArray &name, uint64_t most);
    // Appends bytes to it; `crc`: their CRC-32.
    void append(const char *data, uint64_t size, uint32_t crc);
    // Ends it. `head` replaces the bytes of its first append (as many), known only now.
    void end_stored(const std::string &head);
    // A whole member at once, deflated.
    void add_deflated(const QByteArray &name, const QByteArray &bytes);
    // The central directory and the end records. Every method throws VTLError when the
    // file cannot be written.
    void finish();

    // Test seam: members and offsets from this size on get zip64 records (normally 4 GiB).
    static void set_zip64_from(uint64_t bytes);

private:
    struct Entry {
        QByteArray name;
        bool deflated = false;
        bool sizes64 = false;
        uint64_t offset = 0;
        uint64_t data_at = 0;
        uint64_t raw = 0;
        uint64_t comp = 0;
        uint32_t crc = 0;
    };

    std::string _local_header(const Entry &e) const;
    void _write(const char *data, uint64_t size);
    void _write_at(uint64_t offset, const std::string &bytes);

    int _fd;
    uint64_t _zip64_from;
    uint16_t _time = 0;
    uint16_t _date = 0;
    uint64_t _at = 0;
    uint64_t _writeback_from = 0;
    std::vector<Entry> _done;
    // The stored member being written: its first append, and the CRC of what follows it.
    Entry _open;
    bool _is_open = false;
    uint64_t _first_size = 0;
    uint32_t _rest_crc = 0;
    uint64_t _rest_size = 0;
    bool _first_seen = false;
};

}  // namespace vantrelcore
