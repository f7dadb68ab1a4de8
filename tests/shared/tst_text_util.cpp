// Byte sizes, row counts, the similarity ratio, tab names and aggregation names.
#include <QtTest>

#include "shared/text_util.h"
#include "shared/vtl_generic_util.h"

using vantrel::TextUtil;
using vantrel::VTLGenericUtil;

namespace {

// Checks the text helpers of TextUtil and the aggregation names of VTLGenericUtil through tables
// of input and expected result. Sizes and row counts are tested for unit choice and rounding, the
// similarity ratio for its match counts, tab names for their length limit, and aggregation names
// for their codes and Unicode lower-casing. The helpers take and return UTF-8 in std::string while
// the tables hold QString, so each slot converts on the way in and out. The tests are independent
// of each other and can run in any order.
QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

// A 297-character key in which blanks, commas and the letters of "value" are popular.
std::string long_key()
{
    std::string key = "column_";
    // The length adds up to 7 for "column_", 10 times 9 for the one-digit numbers and 20 times 10
    // for the two-digit ones, 297 in all. Digits such as 7 and 9 occur only three times and stay
    // rare, which the rows with this key depend on.
    for (int i = 0; i < 30; ++i)
        key += "value " + std::to_string(i) + ", ";
    return key;
}

// Holds the sentence five times and part of a sixth, so each character in it occurs at least five
// times and none is rare enough to start a match.
const char *long_key_230 =
    "the quick brown fox jumps over the lazy dog the quick brown fox jumps over the lazy dog "
    "the quick brown fox jumps over the lazy dog the quick brown fox jumps over the lazy dog "
    "the quick brown fox jumps over the lazy dog the quick bro";

}  // namespace

class TestTextUtil : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sizes_and_counts_data()
    {
        // kind: "bytes" or "rows"; long_text only matters for rows.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<bool>("estimated");
        QTest::addColumn<bool>("long_text");
        QTest::addColumn<QString>("expected");
        // Byte units grow by 1024, whereas the row counts further down use thousands, millions and
        // billions.
        const qint64 KB = 1024, MB = KB * KB, GB = MB * KB;
        // Zero bytes give an empty text, while zero rows give "0".
        QTest::newRow("0 bytes") << "bytes" << qint64(0) << false << false << "";
        QTest::newRow("1 byte") << "bytes" << qint64(1) << false << false << "1 bytes";
        QTest::newRow("1023 bytes") << "bytes" << qint64(1023) << false << false << "1023 bytes";
        QTest::newRow("1023 bytes estimated, no ~") << "bytes" << qint64(1023) << true << false << "1023 bytes";
        QTest::newRow("negative bytes") << "bytes" << qint64(-5) << false << false << "-5 bytes";
        QTest::newRow("1 KB") << "bytes" << KB << false << false << "1 KB";
        QTest::newRow("1.5 KB rounds up") << "bytes" << qint64(1536) << false << false << "2 KB";
        QTest::newRow("2.5 KB to even") << "bytes" << qint64(2560) << false << false << "2 KB";
        QTest::newRow("3.5 KB to even") << "bytes" << qint64(3584) << false << false << "4 KB";
        // The unit is chosen before rounding. This value is below 1 MB, so it stays in KB, and
        // 1023.5 rounds to 1024 without moving up to the next unit.
        QTest::newRow("1023.5 KB rolls to 1024") << "bytes" << qint64(1023 * KB + 512) << false << false << "1024 KB";
        QTest::newRow("1048575 bytes") << "bytes" << qint64(1048575) << false << false << "1024 KB";
        QTest::newRow("1 MB") << "bytes" << MB << false << false << "1 MB";
        QTest::newRow("2.5 MB to even") << "bytes" << qint64(2 * MB + MB / 2) << false << false << "2 MB";
        QTest::newRow("1 GB") << "bytes" << GB << false << false << "1 GB";
        // 1342177280 divided by 1024 three times is exactly 1.25, a tie at one decimal, and goes
        // to the even digit 2. KB and MB are rounded to whole numbers, and only GB shows a
        // decimal.
        QTest::newRow("1.25 GB to even") << "bytes" << qint64(1342177280) << false << false << "1.2 GB";
        QTest::newRow("1.5 GB") << "bytes" << qint64(GB + GB / 2) << false << false << "1.5 GB";
        QTest::newRow("5 GB estimated") << "bytes" << 5 * GB << true << false << "~5 GB";
        // Every unit above bytes carries the estimate mark.
        QTest::newRow("3 KB estimated") << "bytes" << 3 * KB << true << false << "~3 KB";
        QTest::newRow("7 MB estimated") << "bytes" << 7 * MB << true << false << "~7 MB";
        QTest::newRow("1024 GB, no larger unit") << "bytes" << qint64(1099511627776) << false << false << "1024 GB";
        QTest::newRow("0 rows") << "rows" << qint64(0) << false << false << "0";
        // Below 1000 the count is exact text without a unit, and the estimate mark is dropped just
        // as it is for plain bytes.
        QTest::newRow("999 rows estimated, no ~") << "rows" << qint64(999) << true << false << "999";
        QTest::newRow("1000 short") << "rows" << qint64(1000) << false << false << "1K";
        QTest::newRow("1000 estimated long") << "rows" << qint64(1000) << true << true << "~1 thousand";
        QTest::newRow("1500 up") << "rows" << qint64(1500) << false << false << "2K";
        QTest::newRow("2500 to even") << "rows" << qint64(2500) << false << false << "2K";
        QTest::newRow("3500 to even") << "rows" << qint64(3500) << false << false << "4K";
        QTest::newRow("999.5 thousand rolls to 1000K") << "rows" << qint64(999500) << false << false << "1000K";
        QTest::newRow("1 million short") << "rows" << qint64(1000000) << false << false << "1M";
        QTest::newRow("1 million long") << "rows" << qint64(1000000) << false << true << "1 million";
        QTest::newRow("1.25 million to even") << "rows" << qint64(1250000) << false << false << "1.2M";
        // 1.35 has no exact binary form and is stored slightly above the tie, so it goes up to
        // 1.4, while 1.25 is exact and goes down to the even 1.2.
        QTest::newRow("1.35 million up (double above tie)") << "rows" << qint64(1350000) << false << false << "1.4M";
        QTest::newRow("999.95 million rolls to 1000M") << "rows" << qint64(999950000) << false << false << "1000M";
        QTest::newRow("1 billion") << "rows" << qint64(1000000000) << false << false << "1B";
        QTest::newRow("12 thousand estimated short") << "rows" << qint64(12000) << true << false << "~12K";
        QTest::newRow("1.5 million estimated short") << "rows" << qint64(1500000) << true << false << "~1.5M";
        QTest::newRow("1.5 million estimated long") << "rows" << qint64(1500000) << true << true << "~1.5 million";
        QTest::newRow("3 billion estimated short") << "rows" << qint64(3000000000) << true << false << "~3B";
        QTest::newRow("2.5 billion estimated long") << "rows" << qint64(2500000000) << true << true << "~2.5 billion";
    }
    void sizes_and_counts()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, number);
        QFETCH(bool, estimated);
        QFETCH(bool, long_text);
        QFETCH(QString, expected);
        // Only rows_to_text has a long form, so the byte rows carry long_text as a mere filler.
        const std::string text = kind == QLatin1String("bytes") ? TextUtil::bytes_to_text(number, estimated)
                                                                : TextUtil::rows_to_text(number, estimated, long_text);
        QCOMPARE(qs(text), expected);
    }

    void absent_bytes_are_empty()
    {
        // An absent size reads the same as a size of zero. The second call makes sure that the
        // estimate mark does not appear on its own.
        QCOMPARE(qs(TextUtil::bytes_to_text(std::nullopt)), QString());
        QCOMPARE(qs(TextUtil::bytes_to_text(std::nullopt, true)), QString());
    }

    // Expected match counts M come from the reference implementation of gestalt pattern
    // matching; the ratio is 2*M over both lengths.
    void fuzzy_search_data()
    {
        QTest::addColumn<QString>("search_key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("matches");
        QTest::newRow("equal") << "abc" << "abc" << 3;
        QTest::newRow("both empty") << "" << "" << 0;
        QTest::newRow("empty text") << "abc" << "" << 0;
        // The common run is "bcd", 3 characters, so the ratio is 2 * 3 / 8 = 0.75.
        QTest::newRow("abcd in bcde") << "abcd" << "bcde" << 3;
        // Among equally long runs the one earliest in the text wins. In text "bca" that is the b,
        // which matches the middle of key "aba" and leaves an a on the right of both, 2 in all.
        // With the roles swapped, the first a of the text takes the last character of key "bca",
        // nothing is left to its right, and the count is 1.
        QTest::newRow("asymmetric: key aba") << "aba" << "bca" << 2;
        QTest::newRow("asymmetric: key bca") << "bca" << "aba" << 1;
        QTest::newRow("prefix") << "sum" << "summary" << 3;
        QTest::newRow("case-sensitive code points") << "gr\u00f6\u00dfe" << "Gr\u00f6\u00dfe" << 4;
        QTest::newRow("accents differ") << "na\u00efve caf\u00e9" << "naive cafe" << 8;
        // Here "bc" and "ca" are both longest runs, and "bc" starts earlier in the text. To its
        // right only a single character can still match, which makes 2 + 1 = 3. The next five rows
        // also depend on which of several equal runs is taken.
        QTest::newRow("tie-break 1") << "ccabcbcca" << "bbcaac" << 3;
        QTest::newRow("tie-break 2") << "ccbbcaacacbca" << "acababb" << 5;
        QTest::newRow("tie-break 3") << "cbbccbabaaab" << "bcbcbbcbc" << 5;
        QTest::newRow("tie-break 4") << "ccbcabcabcc" << "cbcccacc" << 5;
        QTest::newRow("tie-break 5") << "ccbbaabcb" << "babaabb" << 6;
        QTest::newRow("tie-break 6") << "aaccabccbcbc" << "abaaaccaa" << 5;
        // Long keys: popular characters cannot start a match.
        const QString key297 = QString::fromStdString(long_key());
        // With 297 characters a key character is popular above three occurrences. Of this text
        // only the 9 is rare, so the match starts there, at the first 9 of the key, and grows to
        // "9, ". The 2 before it meets a blank in the key, and the remaining "alue 2" has no rare
        // character to start from: 3 in all.
        QTest::newRow("200+ key, popular only extend") << key297 << "alue 29, " << 3;
        // The rare "mn_" starts the run, which then grows over the popular neighbours on both
        // sides to cover all 7 characters.
        QTest::newRow("200+ key, rare start") << key297 << "lumn_va" << 7;
        QTest::newRow("200+ key, runs") << key297 << "value 7, value 8" << 16;
        QTest::newRow("200+ key, all popular") << QString::fromLatin1(long_key_230)
                                               << "a lazy dog jumped over the quick brown fox" << 0;
        // Popularity is counted in the key alone, so a long text with a short key still matches
        // normally. The row above has the same two strings in swapped roles and gets 0.
        QTest::newRow("200+ text, short key") << "a lazy dog jumped over the quick brown fox"
                                              << QString::fromLatin1(long_key_230) << 29;
        // Where the rule begins: a key of 200 characters has popular characters, one of 199 has
        // none; in a 200-character key a character is popular from its fourth occurrence on
        // (more than 200 / 100 + 1 times). The x stand at the end of the key, where the empty run
        // at the start of both texts cannot grow into them.
        const auto key_with_x = [](int x_count, int length) {
            // The b's only fill up the length; the text is a single x, so the match count directly
            // tells whether x may start a match.
            return QString(length - x_count, QLatin1Char('b')) + QString(x_count, QLatin1Char('x'));
        };
        QTest::newRow("200 key, x four times: popular") << key_with_x(4, 200) << "x" << 0;
        QTest::newRow("199 key, x four times: no popular") << key_with_x(4, 199) << "x" << 1;
        QTest::newRow("200 key, x three times: not popular") << key_with_x(3, 200) << "x" << 1;
        // For 300 characters the limit is 300 / 100 + 1 = 4, so four occurrences are still allowed
        // and the fifth makes x popular.
        QTest::newRow("300 key, x four times: not popular") << key_with_x(4, 300) << "x" << 1;
        QTest::newRow("300 key, x five times: popular") << key_with_x(5, 300) << "x" << 0;
    }
    void fuzzy_search()
    {
        QFETCH(QString, search_key);
        QFETCH(QString, text);
        QFETCH(int, matches);
        // The lengths are counted in code points, not in UTF-8 bytes: the word in the
        // case-sensitive row counts 5, although two of its letters take two bytes each.
        const auto total = search_key.toUcs4().size() + text.toUcs4().size();
        // Two empty strings count as equal. The separate case also avoids dividing zero by zero.
        const double expected = total == 0 ? 1.0 : 2.0 * matches / static_cast<double>(total);
        const double ratio = TextUtil::fuzzy_search(search_key.toStdString(), text.toStdString());
        // Compared with == on purpose, because QCOMPARE lets doubles differ slightly. The message
        // prints 17 digits, enough to tell any two different doubles apart.
        QVERIFY2(ratio == expected, qPrintable(QStringLiteral("%1 != %2").arg(ratio, 0, 'g', 17).arg(expected, 0, 'g', 17)));
    }

    void fuzzy_search_named_values()
    {
        // The expected ratios are written out here, so they do not rest on the formula that the
        // table-driven test uses.
        QCOMPARE(TextUtil::fuzzy_search("abcd", "bcde"), 0.75);
        QCOMPARE(TextUtil::fuzzy_search("aba", "bca"), 2.0 / 3.0);
        QCOMPARE(TextUtil::fuzzy_search("bca", "aba"), 1.0 / 3.0);
        QCOMPARE(TextUtil::fuzzy_search("", ""), 1.0);
        QCOMPARE(TextUtil::fuzzy_search("abc", ""), 0.0);
    }

    void fuzzy_search_multi_word_data()
    {
        QTest::addColumn<QString>("search_key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // The key is compared with each word and the best ratio is the result; against the whole
        // text "sum" could not reach 1.0.
        QTest::newRow("word among others") << "sum" << "total sum of values" << 1.0;
        // A text without words gives 0.0, as there is no word to compare.
        QTest::newRow("blank only") << "sum" << " \t " << 0.0;
        QTest::newRow("empty") << "sum" << "" << 0.0;
        // The better word is "avg2", with 3 common characters out of 3 + 4, so 6 / 7.
        QTest::newRow("no-break space splits") << "avg" << "average value\u00a0avg2" << 6.0 / 7.0;
        // The winner is "median": "me" and "an" make 4 matches, and 8 / 10 is 0.8. "Mean" reaches
        // only 0.75, because case counts, and "meaning" only 8 / 11.
        QTest::newRow("runs of blanks") << "mean" << "Mean median  meaning" << 0.8;
        // "standard" shares "st" and then "d" with the key, 3 matches over 3 + 8 characters. As
        // one unsplit word the text would be longer and the ratio lower.
        QTest::newRow("em space splits") << "std" << "standard\u2003deviation" << 6.0 / 11.0;
        QTest::newRow("line separator splits") << "avg" << "x\u2028avg" << 1.0;
        QTest::newRow("next line splits") << "avg" << "x\u0085avg" << 1.0;
        QTest::newRow("unit separator splits") << "avg" << "x\u001favg" << 1.0;
        // Not white space: the text stays one word of five characters.
        QTest::newRow("zero-width space joins") << "avg" << "x\u200bavg" << 0.75;
    }
    void fuzzy_search_multi_word()
    {
        QFETCH(QString, search_key);
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(TextUtil::fuzzy_search_multi_word(search_key.toStdString(), text.toStdString()), expected);
    }

    void shorten_tab_name_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("30 unchanged") << "abcdefghijklmnopqrstuvwxyz0123" << "abcdefghijklmnopqrstuvwxyz0123";
        // The first 18 characters, two dots and the last 10 make exactly 30, so the end of a long
        // name, often the part that differs, stays visible.
        QTest::newRow("31 shortened") << "abcdefghijklmnopqrstuvwxyz01234" << "abcdefghijklmnopqr..vwxyz01234";
        QTest::newRow("short") << "Sheet 1" << "Sheet 1";
        // Counted in characters, not bytes: 31 two-byte letters.
        QTest::newRow("31 non-ASCII") << QString(31, QChar(0x00e9)) << QString(18, QChar(0x00e9)) + ".." + QString(10, QChar(0x00e9));
        QTest::newRow("30 non-ASCII unchanged") << QString(30, QChar(0x00e9)) << QString(30, QChar(0x00e9));
    }
    void shorten_tab_name()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString result = qs(TextUtil::shorten_tab_name(name.toStdString()));
        QCOMPARE(result, expected);
        // Holds for each row, shortened or not: no result is longer than 30.
        QVERIFY(result.size() <= 30);
    }

    void aggregation_names()
    {
        const std::vector<std::string> names = VTLGenericUtil::get_aggregation_gui_options();
        QStringList shown;
        for (const auto &n : names)
            shown << qs(n);
        // Compares the whole list, so the order of the options is fixed along with their spelling.
        QCOMPARE(shown, (QStringList{"Sum", "Mean (Average)", "Median", "Min", "Max", "Count", "Std. Dev",
                                     "Variance", "Product", "Skew", "Mean Abs. Dev."}));
        QStringList codes;
        // Each option goes through the conversion in list order, so a new option needs a name
        // above and its code at the same position below.
        for (const auto &n : names)
            codes << qs(VTLGenericUtil::aggregation_gui_to_code_text(n));
        QCOMPARE(codes, (QStringList{"sum", "mean", "median", "min", "max", "count", "std", "var", "prod", "skew",
                                     "mad"}));
    }

    void aggregation_code_text_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        // The plain word is accepted next to the full option text "Mean (Average)", and the
        // following row shows that case does not matter.
        QTest::newRow("average") << "average" << "mean";
        QTest::newRow("AVERAGE upper") << "AVERAGE" << "mean";
        QTest::newRow("Std. Dev") << "Std. Dev" << "std";
        QTest::newRow("Variance") << "Variance" << "var";
        QTest::newRow("Product") << "Product" << "prod";
        QTest::newRow("Mean Abs. Dev.") << "Mean Abs. Dev." << "mad";
        QTest::newRow("Median") << "Median" << "median";
        // A name that is not known is not an error; it comes back in lower case with its blank
        // kept.
        QTest::newRow("unknown comes back lower-cased") << "First Value" << "first value";
        QTest::newRow("Unicode lower-casing") << "\u00c9CART \u0391\u0392\u0393 \u0416" << "\u00e9cart \u03b1\u03b2\u03b3 \u0436";
        // One character becomes two here, an i and a combining dot above, so the lower-cased text
        // can have more characters than the input.
        QTest::newRow("dotted capital I") << "\u0130" << "i\u0307";
        // A capital sigma that ends a word takes the final form; case-ignorable characters
        // (full stop, apostrophe) are looked through on both sides.
        QTest::newRow("sigma ends a word") << "\u039f\u0394\u039f\u03a3" << "\u03bf\u03b4\u03bf\u03c2";
        // No letter comes before this sigma, so it does not end a word and takes the ordinary
        // form.
        QTest::newRow("sigma alone") << "\u03a3" << "\u03c3";
        QTest::newRow("sigma inside a word") << "\u0391\u03a3\u0391" << "\u03b1\u03c3\u03b1";
        QTest::newRow("sigma before a full stop") << "\u0391\u03a3." << "\u03b1\u03c2.";
        // The full stop is looked through to the letter before it, so the sigma counts as ending a
        // word. A digit or a blank, as in later rows, is not looked through and stops the search.
        QTest::newRow("full stop before sigma") << "\u0391.\u03a3" << "\u03b1.\u03c2";
        QTest::newRow("apostrophe then a letter") << "\u0391\u03a3'\u0391" << "\u03b1\u03c3'\u03b1";
        QTest::newRow("digit before sigma") << "1\u03a3" << "1\u03c3";
        QTest::newRow("blank before sigma") << "SUM \u03a3" << "sum \u03c3";
        // Both forms occur in one text: the first word ends in the final form, and the second
        // begins with the ordinary one and ends with the final one. The blank keeps the two words
        // apart.
        QTest::newRow("two words") << "\u039f\u0394\u039f\u03a3 \u03a3\u039f\u03a6\u0399\u0391\u03a3"
                                   << "\u03bf\u03b4\u03bf\u03c2 \u03c3\u03bf\u03c6\u03b9\u03b1\u03c2";
    }
    void aggregation_code_text()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(qs(VTLGenericUtil::aggregation_gui_to_code_text(shown.toStdString())), expected);
    }
};

QTEST_GUILESS_MAIN(TestTextUtil)
#include "tst_text_util.moc"
