#pragma once
// Statistics of one numeric or boolean column for the mini histogram and the status bar:
// a ten-bin histogram and the summary "count", "min", "25%", "50%", "75%", "max", "mean",
// "std". A value record; computed on a job's worker thread, read on the GUI thread.

#include "vantrelcore/frame/data_frame.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace vantrelcore {

class ColStats {
public:
    QString col_name;
    // Number of values in each bin; bin_edges has one entry more (bin i covers
    // [edge i, edge i+1), the last bin includes its upper edge).
    QList<qint64> hist_values;
    QList<double> bin_edges;
    // "count" (qint64, values present) and the doubles "min", "25%", "50%", "75%", "max",
    // "mean", "std" (divisor n - 1; NaN with fewer than two values).
    QVariantMap stats;
    bool is_boolean_field = false;

    // The statistics of a column of `df`. Throws ColumnNotFoundError for an unknown name and
    // VTLError for a column that is neither numeric nor boolean.
    static ColStats compute(const DataFrame &df, const QString &col_name, int bins = 10);
};

}  // namespace vantrelcore
