#include "vantrelcore/io/column_names.h"

namespace vantrelcore {

QString ColumnNamer::next(const QString &name, int position)
{
    QString out = name.isEmpty() ? QStringLiteral("Unnamed: %1").arg(position) : name;
    if (_used.contains(out)) {
        // Names only ever get taken, so the search for a free suffix goes on where the last
        // one for this name stopped: a header of n copies of one name costs n steps, not n².
        int &k = _next_suffix[out];
        if (k == 0)
            k = 1;
        while (_used.contains(out + QLatin1Char('.') + QString::number(k)))
            ++k;
        out += QLatin1Char('.') + QString::number(k);
        ++k;
    }
    _used.insert(out);
    return out;
}

}  // namespace vantrelcore
