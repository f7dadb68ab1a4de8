#include "commonwidgets/sampling_row_count.h"

#include <QList>

#include <limits>

namespace vantrel {

QString SamplingRowCount::to_text(qint64 rows)
{
    const QString digits = QString::number(rows < 0 ? -(rows + 1) + quint64(1) : quint64(rows));
    QString text;
    text.reserve(digits.size() + digits.size() / 3 + 1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += QLatin1Char(',');
        text += digits.at(i);
    }
    return rows < 0 ? QLatin1Char('-') + text : text;
}

std::optional<qint64> SamplingRowCount::from_text(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char(','));
    if (digits.isEmpty())
        return std::nullopt;
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    // Any decimal digit counts, not only ASCII ones: a count typed with Arabic-Indic or
    // full-width digits is the same number, and the refresh writes it back in ASCII digits.
    // Other numerals (superscripts, Roman numerals) are no digits.
    for (const char32_t c : digits.toUcs4()) {
        if (!QChar::isDigit(c))
            return std::nullopt;
        const int digit = QChar::digitValue(c);
        value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
    }
    return value;
}

}  // namespace vantrel
