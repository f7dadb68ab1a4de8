#pragma once
// One entry of the formula function catalogue, as the formula builder lists it. Plain data.

#include <QList>
#include <QString>
#include <QStringList>

namespace vantrelcore {

struct VTLFunction {
    // Upper case; a user-defined function's name begins with "UDF_".
    QString name;
    // "MATH", "TEXT", "STATISTICS", "DATETIME", "LOGIC", "UDF" or "DELETED".
    QString category;
    QString description;
    // "Integer", "Decimal", "Text", "Boolean", "DateTime" or "Any" (or several, joined).
    QString return_type;
    QString help_url;
    // One entry per parameter in call order: {name, type text, description}. A name that
    // begins with "*" is repeatable; one that begins with "!" (after the "*") is required.
    QList<QStringList> arr_param;
};

}  // namespace vantrelcore
