#include "vantrelcore/io/column_names.h"

#include <QHash>
#include <QSet>

namespace vantrelcore {

QStringList unique_column_names(const QStringList &names)
{
    QStringList out;
    out.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        out << (names[i].isEmpty() ? QStringLiteral("Unnamed: %1").arg(i) : names[i]);
    // Every name the table holds is taken before any suffix is chosen.
    QSet<QString> used;
    std::vector<qsizetype> repeats;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (used.contains(out[i]))
            repeats.push_back(i);
        else
            used.insert(out[i]);
    }
    // Per repeated name, the suffix to try first: every smaller one is taken, so n copies of
    // one name cost n steps, not n².
    QHash<QString, int> next_suffix;
    for (const qsizetype i : repeats) {
        int &k = next_suffix[out[i]];
        if (k == 0)
            k = 1;
        QString candidate = out[i] + QLatin1Char('.') + QString::number(k);
        while (used.contains(candidate))
            candidate = out[i] + QLatin1Char('.') + QString::number(++k);
        ++k;
        used.insert(candidate);
        out[i] = candidate;
    }
    return out;
}

}  // namespace vantrelcore
