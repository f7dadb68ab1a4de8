#pragma once
// Column names as the readers give them.

#include <QString>
#include <QStringList>

namespace vantrelcore {

// The names of one table's columns, unique, in column order: "Unnamed: <position>" (from 0)
// for an empty name; the first column of a name keeps it, and each further column of that
// name gets the first suffix ".1", ".2", ... that no column of the table uses, so a repeated
// "a" never takes the name of a real "a.1" column. Each name costs about the same however
// often it repeats.
QStringList unique_column_names(const QStringList &names);

}  // namespace vantrelcore
