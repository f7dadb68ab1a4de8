/*
 * Decides which rows to keep, in two forms. RowSampler assigns slots while rows stream past and
 * the total is unknown; sample_row_numbers works out the whole selection at once from a known
 * total. The sampler records the source row behind each slot, so slots_in_order() can restore
 * source order after slots were overwritten. The two forms draw random rows differently, so one
 * seed need not select the same rows in both.
 */
#include "vantrelcore/io/row_sampling.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace vantrelcore {

std::optional<SamplingMethod> RowSampling::method_from_text(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("all"))
        return SamplingMethod::ALL;
    if (t == QLatin1String("top"))
        return SamplingMethod::TOP;
    if (t == QLatin1String("bottom"))
        return SamplingMethod::BOTTOM;
    if (t == QLatin1String("random"))
        return SamplingMethod::RANDOM;
    return std::nullopt;
}

QString RowSampling::method_text(SamplingMethod m)
{
    switch (m) {
    case SamplingMethod::TOP: return QStringLiteral("Top");
    case SamplingMethod::BOTTOM: return QStringLiteral("Bottom");
    case SamplingMethod::RANDOM: return QStringLiteral("Random");
    case SamplingMethod::ALL: break;
    }
    return QStringLiteral("All");
}

RowSampler::RowSampler(const RowSampling &s) : _sampling(s), _rng(s.seed)
{
    _limit = s.method == SamplingMethod::ALL ? -1 : std::max<int64_t>(0, s.rows);
}

int64_t RowSampler::offer()
{
    const int64_t row = _seen++;
    switch (_sampling.method) {
    case SamplingMethod::ALL:
        _row_of_slot.push_back(row);
        return row;
    case SamplingMethod::TOP:
        if (row >= _limit)
            return -1;
        _row_of_slot.push_back(row);
        return row;
    case SamplingMethod::BOTTOM: {
        // Also keeps the modulo below from dividing by zero.
        if (_limit == 0)
            return -1;
        // The slots form a ring. With a limit of 3 and rows 0 to 4, rows 3 and 4 overwrite slots 0
        // and 1, leaving rows 3, 4, 2; slots_in_order() then returns 2, 0, 1.
        const int64_t slot = row % _limit;
        if (int64_t(_row_of_slot.size()) <= slot)
            _row_of_slot.push_back(row);
        else
            _row_of_slot[size_t(slot)] = row;
        return slot;
    }
    case SamplingMethod::RANDOM: {
        if (row < _limit) {
            _row_of_slot.push_back(row);
            return row;
        }
        // Row number `row` stays with probability _limit / (row + 1) and replaces an evenly chosen
        // slot: with a limit of 10, row 99 gets in 10 times out of 100. This keeps every row seen
        // so far equally likely.
        std::uniform_int_distribution<int64_t> pick(0, row);
        const int64_t j = pick(_rng);
        if (j >= _limit)
            return -1;
        _row_of_slot[size_t(j)] = row;
        return j;
    }
    }
    return -1;
}

std::vector<int64_t> RowSampler::slots_in_order() const
{
    std::vector<int64_t> slots(_row_of_slot.size());
    std::iota(slots.begin(), slots.end(), 0);
    std::sort(slots.begin(), slots.end(),
              [&](int64_t a, int64_t b) { return _row_of_slot[size_t(a)] < _row_of_slot[size_t(b)]; });
    return slots;
}

std::vector<int64_t> sample_row_numbers(const RowSampling &s, int64_t total)
{
    // Asking for 50 rows of 20 gives 20, and a negative count gives 0.
    const int64_t n = s.method == SamplingMethod::ALL ? total : std::clamp<int64_t>(s.rows, 0, total);
    std::vector<int64_t> out;
    switch (s.method) {
    case SamplingMethod::ALL:
    case SamplingMethod::TOP:
        out.resize(size_t(n));
        std::iota(out.begin(), out.end(), 0);
        break;
    case SamplingMethod::BOTTOM:
        out.resize(size_t(n));
        std::iota(out.begin(), out.end(), total - n);
        break;
    case SamplingMethod::RANDOM: {
        if (n == total) {
            out.resize(size_t(n));
            std::iota(out.begin(), out.end(), 0);
            break;
        }
        std::mt19937_64 rng(s.seed);
        std::unordered_set<int64_t> chosen;
        chosen.reserve(size_t(n) * 2);
        // For 3 of 10 rows, j runs over 7, 8, 9. When the drawn number is already taken, j goes in
        // instead; it cannot be there yet, since earlier rounds only drew numbers below it. Each
        // round therefore adds exactly one row.
        for (int64_t j = total - n; j < total; ++j) {
            std::uniform_int_distribution<int64_t> pick(0, j);
            const int64_t t = pick(rng);
            if (!chosen.insert(t).second)
                chosen.insert(j);
        }
        out.assign(chosen.begin(), chosen.end());
        // The set has no useful order, and callers expect ascending row numbers.
        std::sort(out.begin(), out.end());
        break;
    }
    }
    return out;
}

}  // namespace vantrelcore
