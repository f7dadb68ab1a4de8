#pragma once
// Column names as the readers give them.

#include <QSet>
#include <QString>

namespace vantrelcore {

// The name of the column at `position` (from 0): "Unnamed: <position>" for an empty name; a
// name already in `used` gets the first free suffix ".1", ".2", ... The result is added to
// `used`.
QString unique_column_name(const QString &name, int position, QSet<QString> &used);

}  // namespace vantrelcore
