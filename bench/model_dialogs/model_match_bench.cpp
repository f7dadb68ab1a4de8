// Times FeatureMatcher::match on 200 features and 2,000 columns whose names differ only in
// their numbers and separators, so that most pairs must be scored in full. The best of five
// runs is reported.
#include "modeldialogs/feature_matcher.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>

int main()
{
    QStringList columns, features;
    for (int i = 0; i < 2000; ++i)
        columns << QStringLiteral("sensor_reading_%1").arg(i, 4, 10, QLatin1Char('0'));
    // Every tenth column, named the model's way, in reverse order.
    for (int i = 1999; i >= 0 && features.size() < 200; i -= 10)
        features << QStringLiteral("Sensor Reading %1").arg(i, 4, 10, QLatin1Char('0'));

    qint64 best_ns = -1;
    int matched = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<int> chosen = vantrel::FeatureMatcher::match(features, columns);
        const qint64 ns = timer.nsecsElapsed();
        best_ns = best_ns < 0 ? ns : std::min(best_ns, ns);
        matched = static_cast<int>(std::count_if(chosen.begin(), chosen.end(), [](int c) { return c >= 0; }));
    }
    std::printf("features=%lld columns=%lld matched=%d\n", static_cast<long long>(features.size()),
                static_cast<long long>(columns.size()), matched);
    std::printf("match_ms=%.1f\n", static_cast<double>(best_ns) / 1e6);
    return 0;
}
