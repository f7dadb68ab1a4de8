#pragma once
// Helpers of the reader and writer suites: a frame's rows as comparable texts, and the
// table-driven check that a reader turns a text into the expected frame.

#include <QtTest>

#include <QStringList>

#include "vantrelcore/frame/data_frame.h"

namespace frametest {

// Rows as "a|b|c" texts, "<NA>" for a missing value.
inline QStringList rows_of(const vantrelcore::DataFrame &df)
{
    QStringList out;
    for (int64_t r = 0; r < df.row_count(); ++r) {
        QStringList cells;
        for (int c = 0; c < df.column_count(); ++c)
            cells << (df.is_null(r, c) ? QStringLiteral("<NA>") : df.cell_text(r, c));
        out << cells.join('|');
    }
    return out;
}

// The columns of a read-cases table: the input bytes, then the expected column names and type
// names (comma-separated) and rows (as rows_of gives them).
inline void add_read_case_columns()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("types");
    QTest::addColumn<QStringList>("rows");
}

// Checks the current row of a read-cases table: `read` turns the input bytes into a frame.
template <class Read>
void check_read_case(Read read)
{
    QFETCH(QByteArray, input);
    QFETCH(QString, names);
    QFETCH(QString, types);
    QFETCH(QStringList, rows);
    const auto df = read(input);
    QCOMPARE(df->column_names().join(','), names);
    QCOMPARE(df->type_names().join(','), types);
    QCOMPARE(rows_of(*df), rows);
}

}  // namespace frametest
