#pragma once
// The data member of worksheet files: the columns of one or more frames (a column the
// frames share is stored once), each typed array cut into blocks that are compressed one
// by one, in parallel on the worker pool, and read back in parallel straight into the
// columns' memory. Every block and the index carry a checksum. Any thread.

#include "vantrelcore/frame/data_frame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vantrelcore {

struct FrameStoreLimits {
    // Raw bytes per block the writer makes.
    uint64_t block_bytes = uint64_t(1) << 20;
    // What all the frames of one file may unpack to, when written and when read.
    uint64_t max_data_bytes = uint64_t(1) << 34;
};

class FrameStore {
public:
    // The encoded member as consecutive pieces, valid while the object lives.
    class Encoded {
    public:
        struct Piece {
            const char *data;
            uint64_t size;
        };
        std::vector<Piece> pieces;
        uint64_t size = 0;

    private:
        friend class FrameStore;
        std::vector<std::unique_ptr<char[]>> _owned;
        std::string _head;
        std::string _tail;
    };

    // Throws VTLError when the frames unpack to more than the limits allow (nothing else
    // is done then).
    static std::unique_ptr<Encoded> encode(const std::vector<DataFramePtr> &frames, const FrameStoreLimits &limits);

    // Copies `size` bytes of the member, from `offset`, into `to`; throws VTLError when
    // they cannot be read. Called from several threads at once.
    using ReadAt = std::function<void(uint64_t offset, uint64_t size, char *to)>;
    // The frames in the order they were given. Throws VTLError for a member that is
    // damaged, foreign, newer, or that declares more than `stored_size` can hold.
    static std::vector<DataFramePtr> decode(uint64_t member_size, uint64_t stored_size, const ReadAt &read_at,
                                            const FrameStoreLimits &limits);
};

}  // namespace vantrelcore
