// The feature matcher's own ratio against the shared gestalt implementation, on names with
// repeated characters where the tie rules matter, and the greedy pairing on a larger table.
#include <QtTest>

#include "modeldialogs/feature_matcher.h"
#include "shared/text_util.h"

#include <QSet>
#include <vector>

using vantrel::FeatureMatcher;

namespace {

std::u32string code_points(const QString &text)
{
    const QList<uint> ucs4 = text.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

// The pairing as the dialog describes it: pass after pass the best cell left (ties to the first
// feature, then column) is consumed, and taken when its feature and column are both free.
QList<int> reference_match(const QStringList &features, const QStringList &columns)
{
    std::vector<std::vector<double>> score(features.size(), std::vector<double>(columns.size()));
    for (int f = 0; f < features.size(); ++f)
        for (int c = 0; c < columns.size(); ++c)
            score[f][c] = vantrel::TextUtil::sequence_ratio(code_points(columns[c].toLower()), code_points(features[f].toLower()));
    QList<int> chosen(features.size(), -1);
    QSet<int> taken;
    for (int pass = 0;; ++pass) {
        double best = 0;
        int bf = -1, bc = -1;
        for (int f = 0; f < features.size(); ++f)
            for (int c = 0; c < columns.size(); ++c)
                if (score[f][c] > best)
                    best = score[f][c], bf = f, bc = c;
        if (best < FeatureMatcher::MIN_SCORE || bf < 0)
            break;
        score[bf][bc] = -1;
        if (chosen[bf] < 0 && !taken.contains(bc)) {
            chosen[bf] = bc;
            taken.insert(bc);
        }
        if (!chosen.contains(-1) || taken.size() == columns.size() || pass + 1 > FeatureMatcher::MAX_PASSES)
            break;
    }
    return chosen;
}

}  // namespace

class TestFeatureMatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every pair of names over a small alphabet (many equal runs) scores as the shared
    // implementation scores it.
    void same_ratio_as_the_shared_one()
    {
        QStringList names{"", "a", "ab", "ba", "abab", "baba", "aabb", "abcabc", "cabbac", "sales_2021", "2021_sales", "aaaa",
                          "abcdefghij", "jihgfedcba", "amount", "amount_usd", "prévision", "Äge"};
        // A fixed walk over the alphabet gives further names with repeats.
        quint32 seed = 7;
        for (int n = 0; n < 60; ++n) {
            QString name;
            const int length = 1 + n % 14;
            for (int i = 0; i < length; ++i) {
                seed = seed * 1103515245u + 12345u;
                name += QChar(u'a' + (seed >> 16) % 4);
            }
            names << name;
        }
        for (const QString &a : names) {
            for (const QString &b : names) {
                const double expected = vantrel::TextUtil::sequence_ratio(code_points(a), code_points(b));
                QCOMPARE(FeatureMatcher::similarity(code_points(a), code_points(b)), expected);
            }
        }
    }

    // Tables of short names over three letters, full of equal scores, pair as the plain pass
    // loop pairs them.
    void same_pairs_as_the_pass_loop()
    {
        quint32 seed = 11;
        const auto name = [&seed] {
            QString text;
            seed = seed * 1103515245u + 12345u;
            const int length = 2 + (seed >> 16) % 4;
            for (int i = 0; i < length; ++i) {
                seed = seed * 1103515245u + 12345u;
                text += QChar(u'a' + (seed >> 16) % 3);
            }
            return text;
        };
        for (int table = 0; table < 40; ++table) {
            QStringList features, columns;
            for (int i = 0; i < 1 + table % 7; ++i)
                features << name();
            for (int i = 0; i < 1 + table % 5; ++i)
                columns << name();
            QCOMPARE(FeatureMatcher::match(features, columns), reference_match(features, columns));
        }
    }

    // The matching gives up after 10001 passes: every duplicate of the first feature costs a
    // pass (its one good column is taken already), so a feature behind 10000 of them is still
    // reached by the last pass and one behind 10001 is not.
    void pass_limit_data()
    {
        QTest::addColumn<int>("duplicates");
        QTest::addColumn<int>("last_column");
        QTest::newRow("reached by the 10001st pass") << FeatureMatcher::MAX_PASSES << 1;
        QTest::newRow("one pass too many") << FeatureMatcher::MAX_PASSES + 1 << -1;
    }
    void pass_limit()
    {
        QFETCH(int, duplicates);
        QFETCH(int, last_column);
        QStringList features;
        for (int i = 0; i < duplicates; ++i)
            features << QStringLiteral("aaaa");
        features << QStringLiteral("zzzz");
        const QList<int> chosen = FeatureMatcher::match(features, {QStringLiteral("aaaa"), QStringLiteral("zzzz")});
        QCOMPARE(chosen.size(), features.size());
        QCOMPARE(chosen.first(), 0);
        QCOMPARE(chosen.count(0), 1);
        QCOMPARE(chosen.last(), last_column);
    }

    // One column per feature, best pairs first, nothing under the threshold.
    void greedy_pairs()
    {
        QStringList columns, features;
        for (int i = 0; i < 50; ++i)
            columns << QStringLiteral("col_%1").arg(i);
        for (int i = 49; i >= 0; i -= 2)
            features << QStringLiteral("COL %1").arg(i);
        features << QStringLiteral("unrelated");
        const QList<int> chosen = FeatureMatcher::match(features, columns);
        QCOMPARE(chosen.size(), features.size());
        for (int f = 0; f < features.size() - 1; ++f)
            QCOMPARE(columns[chosen[f]].mid(4), features[f].mid(4));
        QCOMPARE(chosen.last(), -1);
    }
};

QTEST_MAIN(TestFeatureMatcher)
#include "tst_feature_matcher.moc"
