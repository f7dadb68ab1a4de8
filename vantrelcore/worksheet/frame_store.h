#pragma once
// The data member of worksheet files: the columns of one or more frames (a column the
// frames share is stored once), each typed array cut into blocks that are laid out for
// compression (doubles as decimals, integers as deltas or shuffled) and compressed one by
// one, in parallel on the worker pool, and read back in parallel into the columns' memory.
// Every block and the index carry a checksum. Any thread.

#include "vantrelcore/frame/data_frame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantrelcore {

struct FrameStoreLimits {
    // Raw bytes per block the writer makes.
    uint64_t block_bytes = uint64_t(1) << 20;
    // What all the frames of one file may unpack to, when written and when read.
    uint64_t max_data_bytes = uint64_t(1) << 34;
    // Test seam: the block version written; 1 writes every block as it is, as versions of
    // the application before 2 did.
    uint32_t write_version = 2;
};

class FrameStore {
public:
    // Where encode() puts the member: its bytes in order, as they are made.
    class Out {
    public:
        virtual ~Out() = default;
        // Called once, before the first write: the member takes at most `most` bytes.
        virtual void begin(uint64_t most) = 0;
        // The next bytes; `crc`: their CRC-32 (as zip archives use). Called from several
        // threads, one call at a time, in the member's order; whatever it throws ends encode().
        virtual void write(const char *data, uint64_t size, uint32_t crc) = 0;
    };

    // Writes the member in one pass: each block goes to `out` as soon as it and those before
    // it are compressed. Returns the member's real first bytes: the first write holds as many
    // placeholder bytes, whose values are known only at the end. Throws VTLError when the
    // frames unpack to more than the limits allow (before `out` is called at all).
    static std::string encode(const std::vector<DataFramePtr> &frames, const FrameStoreLimits &limits, Out &out);

    // Copies `size` bytes of the member, from `offset`, into `to`; throws VTLError when
    // they cannot be read. Called from several threads at once.
    using ReadAt = std::function<void(uint64_t offset, uint64_t size, char *to)>;
    // The frames in the order they were given. Throws VTLError for a member that is
    // damaged, foreign, newer, or that declares more than `stored_size` can hold.
    static std::vector<DataFramePtr> decode(uint64_t member_size, uint64_t stored_size, const ReadAt &read_at,
                                            const FrameStoreLimits &limits);
};

}  // namespace vantrelcore
