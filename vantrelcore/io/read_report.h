#pragma once
// What a reader met in a file and read anyway, for the status of the load that asked.

#include <QString>
#include <cstdint>

namespace vantrelcore {

struct ReadReport {
    // Rows with fewer fields than the header, read with the fields they leave out missing.
    int64_t short_rows = 0;
    // The bytes a delimited-text read split into records, over all its passes (a read on one
    // thread reads the body twice: once to learn the types, once to fill the columns). What
    // the read cost; not part of the summary.
    int64_t bytes_tokenized = 0;

    // One sentence for the load's status; empty when there is nothing to tell.
    QString summary() const
    {
        if (short_rows <= 0)
            return {};
        if (short_rows == 1)
            return QStringLiteral("1 row had fewer fields than the header; its missing fields are empty");
        return QStringLiteral("%1 rows had fewer fields than the header; their missing fields are empty").arg(short_rows);
    }
};

}  // namespace vantrelcore
