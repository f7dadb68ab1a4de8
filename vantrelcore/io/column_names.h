#pragma once
// Column names as the readers give them.

#include <QHash>
#include <QSet>
#include <QString>

namespace vantrelcore {

// Hands out the column names of one table in column order: "Unnamed: <position>" for an empty
// name; a name already given gets the first free suffix ".1", ".2", ... Each name costs about
// the same however often it repeats.
class ColumnNamer {
public:
    // The name of the column at `position` (from 0).
    QString next(const QString &name, int position);

private:
    QSet<QString> _used;
    // Per repeated name, the suffix to try first: every smaller one is taken.
    QHash<QString, int> _next_suffix;
};

}  // namespace vantrelcore
