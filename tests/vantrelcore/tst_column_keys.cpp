// Dense key codes of large columns, which are found block by block on all cores: the codes,
// their order of first appearance and the first rows are those of one pass from the first
// row, for every kind of key and for keys combined over two columns.
#include <QtTest>
#include <cmath>
#include <map>
#include <random>
#include <string>

#include "vantrelcore/steps/column_keys.h"

using namespace vantrelcore;

namespace {

constexpr int64_t kRows = 300000;  // several blocks

// Codes in order of first appearance, from one pass over the keys; missing keys are "".
Factorized reference(const std::vector<std::string> &keys)
{
    Factorized f;
    std::map<std::string, int32_t> seen;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].empty()) {
            f.codes.push_back(-1);
            continue;
        }
        auto [it, fresh] = seen.emplace(keys[i], int32_t(seen.size()));
        if (fresh)
            f.first_row.push_back(int64_t(i));
        f.codes.push_back(it->second);
    }
    return f;
}

// Row i's key text for a kind of column; new values keep appearing in later rows, so later
// blocks see values the first block never saw.
std::string key_of(const QString &kind, int64_t i)
{
    if (i % 13 == 5)
        return {};  // missing
    const int64_t v = (i * 7919) % (50 + i / 1000);
    if (kind == QLatin1String("long text"))
        return "a rather long key text " + std::to_string(v);
    if (kind == QLatin1String("small integers"))
        return std::to_string(v - 20);
    if (kind == QLatin1String("wide integers"))
        return std::to_string(v * 1000000007LL - 3);
    if (kind == QLatin1String("floats"))
        return std::to_string(v == 0 ? (i % 2 ? -0.0 : 0.0) : double(v) / 4.0);
    return "k" + std::to_string(v);
}

ColumnPtr column_of(const QString &kind, const std::vector<std::string> &keys)
{
    std::vector<uint8_t> valid(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        valid[i] = !keys[i].empty();
    if (kind.contains(QLatin1String("text")))
        return Column::from_strings(keys, valid);
    if (kind == QLatin1String("floats")) {
        std::vector<double> v(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            v[i] = keys[i].empty() ? 0.0 : std::stod(keys[i]);
        return Column::from_double(std::move(v), valid);
    }
    std::vector<int64_t> v(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        v[i] = keys[i].empty() ? 0 : std::stoll(keys[i]);
    return Column::from_int64(std::move(v), valid);
}

}  // namespace

class TestColumnKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void factorize_large_columns_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("short text") << "short text";
        QTest::newRow("long text") << "long text";
        QTest::newRow("small integers") << "small integers";
        QTest::newRow("wide integers") << "wide integers";
        QTest::newRow("floats") << "floats";
    }
    void factorize_large_columns()
    {
        QFETCH(QString, kind);
        std::vector<std::string> keys(static_cast<size_t>(kRows));
        for (int64_t i = 0; i < kRows; ++i)
            keys[size_t(i)] = key_of(kind, i);
        if (kind == QLatin1String("floats"))  // -0.0 and 0.0 are one key
            for (std::string &k : keys)
                if (k == "-0.000000")
                    k = "0.000000";
        const Factorized want = reference(keys);
        const Factorized got = ColumnKeys::factorize(*column_of(kind, keys));
        QCOMPARE(got.first_row, want.first_row);
        QVERIFY(got.codes == want.codes);
    }

    void group_codes_of_two_large_columns()
    {
        std::vector<std::string> a(static_cast<size_t>(kRows)), b(static_cast<size_t>(kRows)), pair(static_cast<size_t>(kRows));
        std::mt19937 gen(11);
        for (int64_t i = 0; i < kRows; ++i) {
            a[size_t(i)] = key_of(QStringLiteral("short text"), i);
            b[size_t(i)] = i % 17 == 4 ? std::string() : std::to_string(std::uniform_int_distribution<int>(0, 6)(gen));
            if (!a[size_t(i)].empty() && !b[size_t(i)].empty())
                pair[size_t(i)] = a[size_t(i)] + "|" + b[size_t(i)];
        }
        const ColumnPtr ca = column_of(QStringLiteral("short text"), a);
        const ColumnPtr cb = column_of(QStringLiteral("small integers"), b);
        const Factorized want = reference(pair);
        std::vector<int64_t> first_rows;
        const std::vector<int32_t> codes = ColumnKeys::group_codes({ca.get(), cb.get()}, first_rows);
        QCOMPARE(first_rows, want.first_row);
        QVERIFY(codes == want.codes);
    }
};

QTEST_GUILESS_MAIN(TestColumnKeys)
#include "tst_column_keys.moc"
