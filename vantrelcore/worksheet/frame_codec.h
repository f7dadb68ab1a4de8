#pragma once
// The compact binary form of a dataframe inside worksheet files: every column's type,
// presence bytes and values, exactly as held, so a saved frame comes back equal. Pure
// functions; any thread.

#include "vantrelcore/frame/data_frame.h"

#include <QByteArray>

namespace vantrelcore {

class FrameCodec {
public:
    static QByteArray encode(const DataFrame &df);
    // Throws VTLError for bytes that are not a frame of this form (damaged or foreign).
    static DataFramePtr decode(const QByteArray &bytes);
    // Test seam: the largest piece one raw read or write of an array handles (arrays over
    // 2 GiB go in pieces).
    static void set_chunk_bytes(qint64 bytes);
};

}  // namespace vantrelcore
