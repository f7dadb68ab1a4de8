#pragma once
// Row counts as the sampling controls show and read them: "," between groups of three digits
// whatever the locale, and typed text read after removing every ",". Stateless.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace vantrel {

class SamplingRowCount {
public:
    SamplingRowCount() = delete;

    // 1234567 gives "1,234,567".
    static QString to_text(qint64 rows);
    // The number in a typed text once every "," is removed, when what remains is one or more
    // decimal digits and nothing else; none otherwise. Digits beyond the largest count give
    // the largest count.
    static std::optional<qint64> from_text(const QString &text);
};

}  // namespace vantrel
