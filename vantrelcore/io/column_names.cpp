#include "vantrelcore/io/column_names.h"

namespace vantrelcore {

QString unique_column_name(const QString &name, int position, QSet<QString> &used)
{
    QString out = name.isEmpty() ? QStringLiteral("Unnamed: %1").arg(position) : name;
    if (used.contains(out)) {
        int k = 1;
        while (used.contains(out + QLatin1Char('.') + QString::number(k)))
            ++k;
        out += QLatin1Char('.') + QString::number(k);
    }
    used.insert(out);
    return out;
}

}  // namespace vantrelcore
