#pragma once
// Collects the records of a JSON or workbook source through a row sampling and turns them
// into typed columns. Internal to the readers; one per read, on the reading thread.

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/io/row_sampling.h"

namespace vantrelcore {

struct Cell {
    // BIGINT: an integer beyond the signed 64-bit range, kept exactly as its digits.
    enum Kind : uint8_t { NUL, BOOL, INT, FLOAT, STR, DATETIME, RAW, BIGINT };
    Kind kind = NUL;
    int64_t i = 0;  // BOOL (0/1), INT, DATETIME (ns)
    double d = 0;   // FLOAT, BIGINT (the nearest double)
    std::string s;  // STR (UTF-8), RAW (compact JSON), BIGINT (the digits as written)
};

// One record: (column position, value) pairs; absent columns are missing.
using Record = std::vector<std::pair<int, Cell>>;

class RecordTable {
public:
    explicit RecordTable(const RowSampling &sampling) : _sampler(sampling) {}

    // The position of a column, added at the end when new.
    int column_for(const QString &name);
    // Adds a column at the end whatever its name (positional sources such as worksheets).
    int add_column(const QString &name);
    int column_count() const { return int(_names.size()); }
    // Offers a record to the sampling; it is kept or dropped.
    void add(Record &&record);
    int64_t seen() const { return _sampler.seen(); }
    // The bytes of text the kept records hold.
    int64_t text_bytes() const { return _text_bytes; }
    static int64_t text_bytes_of(const Record &record);

    // The frame of the kept records, in source order. Column names left empty become
    // "Unnamed: <position>"; repeated names get ".1", ".2", ...
    DataFramePtr finish();

private:
    RowSampler _sampler;
    QStringList _names;
    QHash<QString, int> _index;
    std::vector<Record> _slots;
    int64_t _text_bytes = 0;
};

}  // namespace vantrelcore
