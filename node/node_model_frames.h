#pragma once
// The binary form in which the node hands a frame to the model program and takes its answer
// back, on the program's standard input and output: no text round trip for numbers. Pure
// functions; any thread.
//
// A request is the request's JSON (u64 byte count, then the bytes) followed by a frame; the
// program answers with two such blocks: its answer's JSON, then a frame (the block empty after
// an error). A frame: u64 rows, u32 columns, then per column u32 name bytes, the name
// (UTF-8), a type byte, a presence byte (1: a presence mask of one byte per row follows, 1 =
// present), and the values: 'f' rows float64 (NaN = missing), 'i' rows int64, 'b' rows bytes
// (0/1), 's' rows+1 int64 offsets from 0 into the UTF-8 bytes that follow them, 'c' rows int32
// codes (-1: missing), a u64 count of texts and those texts as a column of type 's' without a
// name (type byte, presence byte, values). Every number is little-endian.

#include "vantrelcore/frame/column.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <utility>
#include <vector>

namespace vantrelnode {

class NodeModelFrames {
public:
    // How a column travels: as float64 numbers (numeric and bool columns only) or as the
    // texts the worksheet shows (and a CSV file of it would hold).
    enum class Wire { NUMBERS, TEXTS };
    // The request followed by the columns, named, each in its wire form, in parts to be written
    // one after another; a part may be a view of a column's own memory, so the columns must
    // outlive the parts.
    static QList<QByteArray> request(const QJsonObject &request, const QStringList &names,
                                     const std::vector<vantrelcore::ColumnPtr> &columns, const std::vector<Wire> &wires);
    // The columns of a frame, their texts `typed` as typed_as_read types them when asked; throws
    // VTLError when the bytes are no whole frame.
    static std::vector<std::pair<QString, vantrelcore::ColumnPtr>> read_frame(QByteArrayView bytes, bool typed = false);
    // A text column typed as the CSV reader types what it reads: integers, numbers, booleans,
    // date-times or text; an empty text is missing.
    static vantrelcore::ColumnPtr typed_as_read(const vantrelcore::Column &texts);
};

}  // namespace vantrelnode
