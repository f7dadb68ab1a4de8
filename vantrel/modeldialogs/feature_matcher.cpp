#include "modeldialogs/feature_matcher.h"

#include "shared/text_util.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace vantrel {

namespace {

// Lower-cased with the shared full mapping rather than QString::toLower, which has no context
// rules: a capital sigma ending a word must become the final form, or "ΟΔΟΣ" would pair with a
// column spelt "οδοσ" ahead of one spelt "οδος".
std::u32string lower_code_points(const QString &text)
{
    const QList<uint> ucs4 = QString::fromStdString(TextUtil::to_lower(text.toStdString())).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

// Names this long make the ratio treat frequent characters as popular; the shared
// implementation handles them.
constexpr size_t SHORT_NAME = 200;

struct Block {
    int alo, ahi, blo, bhi;
};

// The characters matched by gestalt pattern matching of two short texts: the longest common
// run (the earliest in a, then in b, on ties), then the same on both sides of it.
int matched_characters(const char32_t *a, int la, const char32_t *b, int lb)
{
    // run[j + 1]: length of the common run ending at a[i], b[j] for the row being built; the
    // row is built from the right so that run[j] still holds the previous row's value.
    std::array<int, SHORT_NAME + 1> run{};
    std::array<Block, 2 * SHORT_NAME + 2> todo{};
    int pending = 0;
    todo[pending++] = {0, la, 0, lb};
    int matched = 0;
    while (pending > 0) {
        const Block blk = todo[--pending];
        int best_i = blk.alo, best_j = blk.blo, best = 0, best_row = -1;
        std::fill(run.begin() + blk.blo, run.begin() + blk.bhi + 1, 0);
        for (int i = blk.alo; i < blk.ahi; ++i) {
            const char32_t c = a[i];
            for (int j = blk.bhi - 1; j >= blk.blo; --j) {
                const int k = b[j] == c ? run[j] + 1 : 0;
                run[j + 1] = k;
                // Scanning from the right, an equal run further left in the same row wins.
                if (k > best || (k == best && k > 0 && best_row == i && j + 1 - k < best_j)) {
                    best = k;
                    best_i = i + 1 - k;
                    best_j = j + 1 - k;
                    best_row = i;
                }
            }
        }
        if (best == 0)
            continue;
        matched += best;
        if (blk.alo < best_i && blk.blo < best_j)
            todo[pending++] = {blk.alo, best_i, blk.blo, best_j};
        if (best_i + best < blk.ahi && best_j + best < blk.bhi)
            todo[pending++] = {best_i + best, blk.ahi, best_j + best, blk.bhi};
    }
    return matched;
}

// An upper bound of the ratio from the characters both texts hold, whatever their order; the
// texts come sorted.
double shared_characters_bound(const std::u32string &sa, const std::u32string &sb)
{
    size_t shared = 0;
    for (size_t i = 0, j = 0; i < sa.size() && j < sb.size();) {
        if (sa[i] == sb[j]) {
            ++shared, ++i, ++j;
        } else if (sa[i] < sb[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return 2.0 * static_cast<double>(shared) / static_cast<double>(sa.size() + sb.size());
}

std::u32string sorted(std::u32string text)
{
    std::sort(text.begin(), text.end());
    return text;
}

// A pair with its score, or with an upper bound of it until `scored`.
struct Cell {
    double score;
    int feature;
    int column;
    bool scored;
};

}  // namespace

double FeatureMatcher::similarity(const std::u32string &text, const std::u32string &search_key)
{
    const size_t total = text.size() + search_key.size();
    if (total == 0)
        return 1.0;
    if (text.size() >= SHORT_NAME || search_key.size() >= SHORT_NAME)
        return TextUtil::sequence_ratio(text, search_key);
    return 2.0 * matched_characters(text.data(), static_cast<int>(text.size()), search_key.data(), static_cast<int>(search_key.size()))
        / static_cast<double>(total);
}

QList<int> FeatureMatcher::match(const QStringList &features, const QStringList &columns)
{
    std::vector<std::u32string> feature_names, column_names, feature_sorted, column_sorted;
    for (const QString &f : features) {
        feature_names.push_back(lower_code_points(f));
        feature_sorted.push_back(sorted(feature_names.back()));
    }
    for (const QString &c : columns) {
        column_names.push_back(lower_code_points(c));
        column_sorted.push_back(sorted(column_names.back()));
    }

    // Every pair starts with an upper bound of its ratio (lengths and shared characters), and
    // is scored in full only when it comes to the top: a pair on top with its full score is the
    // best one left, since no bound is below its pair's score. So the pairs come out in the
    // order of scoring them all, at the cost of scoring the few that compete.
    std::vector<Cell> heap;
    for (int f = 0; f < static_cast<int>(feature_names.size()); ++f) {
        const std::u32string &key = feature_names[static_cast<size_t>(f)];
        for (int c = 0; c < static_cast<int>(column_names.size()); ++c) {
            const std::u32string &text = column_names[static_cast<size_t>(c)];
            const size_t total = key.size() + text.size();
            double bound = 1.0;
            if (total > 0) {
                bound = 2.0 * static_cast<double>(std::min(key.size(), text.size())) / static_cast<double>(total);
                if (bound >= MIN_SCORE)
                    bound = std::min(bound, shared_characters_bound(column_sorted[static_cast<size_t>(c)], feature_sorted[static_cast<size_t>(f)]));
            }
            if (bound >= MIN_SCORE)
                heap.push_back({bound, f, c, false});
        }
    }
    // Lower pairs sink: a smaller score, then a full score under a bound of the same value, then
    // a later feature and column.
    const auto sinks = [](const Cell &x, const Cell &y) {
        if (x.score != y.score)
            return x.score < y.score;
        if (x.scored != y.scored)
            return x.scored;
        if (x.feature != y.feature)
            return x.feature > y.feature;
        return x.column > y.column;
    };
    std::make_heap(heap.begin(), heap.end(), sinks);

    QList<int> chosen(features.size(), -1);
    std::vector<bool> column_taken(static_cast<size_t>(columns.size()), false);
    qsizetype features_left = features.size();
    qsizetype columns_left = columns.size();
    int passes = 0;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), sinks);
        Cell cell = heap.back();
        heap.pop_back();
        if (!cell.scored) {
            cell.score = similarity(column_names[static_cast<size_t>(cell.column)], feature_names[static_cast<size_t>(cell.feature)]);
            cell.scored = true;
            heap.push_back(cell);
            std::push_heap(heap.begin(), heap.end(), sinks);
            continue;
        }
        // One pass: the best pair left; one that lost its feature or column is passed over.
        if (cell.score < MIN_SCORE)
            break;
        if (chosen[cell.feature] < 0 && !column_taken[static_cast<size_t>(cell.column)]) {
            chosen[cell.feature] = cell.column;
            column_taken[static_cast<size_t>(cell.column)] = true;
            --features_left;
            --columns_left;
        }
        if (features_left == 0 || columns_left == 0)
            break;
        if (++passes > MAX_PASSES)
            break;
    }
    return chosen;
}

}  // namespace vantrel
