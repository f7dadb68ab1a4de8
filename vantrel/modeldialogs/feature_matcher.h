#pragma once
// Pairs a model's input features with worksheet columns by the similarity of their names:
// greedy and one-to-one, best pairs first, never below MIN_SCORE. Stateless; any thread.

#include <QList>
#include <QString>
#include <QStringList>

namespace vantrel {

class FeatureMatcher {
public:
    FeatureMatcher() = delete;

    // A pair scoring less than this is never taken.
    static constexpr double MIN_SCORE = 0.6;
    // At most this many passes plus one consider a pair.
    static constexpr int MAX_PASSES = 10000;

    // For each feature, the index of its column in `columns`, or -1 when it got none. Names are
    // compared lower-cased with the gestalt similarity ratio (TextUtil::fuzzy_search, the column
    // name as the text and the feature name as the search key). Pairs are taken in descending
    // order of similarity, ties by feature and then column position; a pair whose feature or
    // column is taken already is passed over.
    static QList<int> match(const QStringList &features, const QStringList &columns);

    // The similarity ratio of two lower-cased names (text first, search key second).
    static double similarity(const std::u32string &text, const std::u32string &search_key);
};

}  // namespace vantrel
