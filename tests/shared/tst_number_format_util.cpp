// Number texts: value bands, use_less_space, the locale's decimal point, format_number's
// kinds of input and its failure path.
#include <QtTest>

#include "shared/number_format_util.h"

#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

using vantrel::NumberFormatUtil;

namespace {

// Checks the texts NumberFormatUtil makes from numbers, from plain rows of value and expected text
// up to failing conversions. QtTest feeds the rows of each "_data" slot to the slot of the same
// name, which builds a util and compares its texts as QString. Two things outlive a single test:
// the process-wide LC_NUMERIC setting, and the reader functions installed through static calls for
// the decimal point and the debug flag. A test that changes one of them puts it back, since later
// tests build their utils from the same state.
QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

// Fails every float conversion, to drive format_number's recovery path.
class FailingFormatUtil : public NumberFormatUtil {
public:
    using NumberFormatUtil::NumberFormatUtil;
    // The throw reaches format_number only because that method calls format_float through virtual
    // dispatch.
    std::string format_float(double) const override { throw std::runtime_error("conversion failed"); }
};

bool debug_on()
{
    return true;
}

// The locale queries the default constructor can be handed; the test picks one by name.
QString locale_query_name;

// The reader is a plain function pointer and cannot capture anything, so its answer is chosen
// through locale_query_name. Names without a branch of their own, such as "point", fall through to
// ".".
std::string scripted_decimal_point()
{
    if (locale_query_name == QLatin1String("fails"))
        throw std::runtime_error("no numeric conventions");
    if (locale_query_name == QLatin1String("comma"))
        return ",";
    // This answer and the empty one are not exactly one character long, which is what a separator
    // must be; the constructor has to keep "." for both.
    if (locale_query_name == QLatin1String("two characters"))
        return "::";
    if (locale_query_name == QLatin1String("empty"))
        return "";
    return ".";
}

// Builds, into `dir`, a locale whose numeric conventions have "," as decimal point and "."
// grouping three digits, and returns its name; empty when localedef cannot build it.
QString build_comma_locale(const QTemporaryDir &dir)
{
    const QString name = QStringLiteral("xx_XX.UTF-8");
    QFile source(dir.filePath(QStringLiteral("comma_numeric")));
    // In locale source syntax <U002C> is the comma and <U002E> the full stop. QFile::write returns
    // -1 on error, so a failed write also ends in the empty name.
    if (!source.open(QIODevice::WriteOnly)
        || source.write("LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                        "grouping 3;3\nEND LC_NUMERIC\n") < 0)
        return {};
    // Closing flushes QFile's buffer; localedef is another process and could otherwise read an
    // empty or partial source.
    source.close();
    QProcess localedef;
    // -c: the source holds the numeric category only, which localedef warns about.
    localedef.start(QStringLiteral("localedef"), {QStringLiteral("-c"), QStringLiteral("-i"), source.fileName(),
                                                  QStringLiteral("-f"), QStringLiteral("UTF-8"), dir.filePath(name)});
    // The -1 removes the default time limit of 30 seconds for the build. A program that is not
    // installed already fails in waitForStarted.
    if (!localedef.waitForStarted() || !localedef.waitForFinished(-1))
        return {};
    // Success is judged by the compiled category on disk and not by the exit code, because
    // localedef may report mere warnings through a non-zero code.
    return QFileInfo::exists(dir.filePath(name + QStringLiteral("/LC_NUMERIC"))) ? name : QString();
}

}  // namespace

// A failing QCOMPARE or QVERIFY returns from its slot at once, so slots that change process-wide
// state mostly undo the change before they compare anything.
class TestNumberFormatUtil : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first test. On Unix the application object made by QTEST_GUILESS_MAIN
    // adopts the user's locale, so the reset has to happen here, after that object exists.
    void initTestCase()
    {
        // The suite's own texts assume the C conventions unless a case sets a separator.
        std::setlocale(LC_NUMERIC, "C");
    }

    // A value picks the first band whose upper limit it is below, is rounded to that band's
    // decimals, and then loses trailing zeros of the fraction along with a bare point. Negative
    // values are below 0.01 and so land in the first band whatever their size: -1234567.891 has 5
    // decimals available and keeps all three of its digits.
    void format_float_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("less_space");
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("expected");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        struct Case {
            const char *name;
            double value;
            bool less;
            const char *point;
            const char *expected;
        };
        // Two rows show the order of steps. 999.9999 is below 1000, so it gets 3 decimals, becomes
        // 1000.000 and is trimmed to "1000"; choosing the band after rounding would give 4
        // decimals and "999.9999". 2.125 is exact in binary and a true tie, going to 2.12, while
        // 2.675 is stored slightly below the tie and gives 2.67 for that reason.
        const Case cases[] = {
            {"zero", 0.0, false, ".", "0"},
            {"half", 0.5, false, ".", "0.5"},
            {"below 1: 4 decimals", 0.123456, false, ".", "0.1235"},
            {"0.01 starts second band", 0.01, false, ".", "0.01"},
            {"below 0.01: 5 decimals", 0.004, false, ".", "0.004"},
            {"tiny rounds to 0", 0.000001, false, ".", "0"},
            {"below 1k: 3 decimals", 12.3456, false, ".", "12.346"},
            {"integer part zeros stay", 100.0, false, ".", "100"},
            {"1000", 1000.0, false, ".", "1000"},
            {"below 10k: 4 decimals", 1234.56789, false, ".", "1234.5679"},
            {"below 100k: 3 decimals", 12345.6789, false, ".", "12345.679"},
            {"below 9999999: 2 decimals", 123456.789, false, ".", "123456.79"},
            {"just below last limit", 9999998.75, false, ".", "9999998.75"},
            {"9999999 is last band", 9999999.0, false, ".", "9999999"},
            {"last band: 1 decimal", 12345678.96, false, ".", "12345679"},
            // The last band starts at 9999999, not at 10000000: a value between the two already
            // has one decimal (the exact tie goes to the even digit).
            {"between 9999999 and 10000000: 1 decimal", 9999999.25, false, ".", "9999999.2"},
            {"negative: first band, no grouping", -5000.25, false, ".", "-5000.25"},
            {"negative large", -1234567.891, false, ".", "-1234567.891"},
            {"negative tiny", -0.000001, false, ".", "-0"},
            {"negative zero", -0.0, false, ".", "-0"},
            {"band chosen before rounding", 999.9999, false, ".", "1000"},
            {"exact tie goes to even (down)", 2.125, true, ".", "2.12"},
            {"exact tie goes to even (up)", 2.375, true, ".", "2.38"},
            {"not a tie in binary", 2.675, true, ".", "2.67"},
            {"inf", inf, false, ".", "inf"},
            {"-inf", -inf, false, ".", "-inf"},
            {"nan", nan, false, ".", "nan"},
            {"less space below 1", 0.123456, true, ".", "0.123"},
            {"less space below 1k", 12.3456, true, ".", "12.35"},
            {"less space below 10k", 1234.56789, true, ".", "1234.6"},
            {"less space below 9999999", 9999998.75, true, ".", "9999998.8"},
            {"less space negative", -5000.25, true, ".", "-5000.25"},
            {"comma locale", 1234.5, false, ",", "1234,5"},
            {"comma locale whole", 2.0, false, ",", "2"},
            {"comma locale fraction", 0.25, false, ",", "0,25"},
            {"multi-character point is ignored", 0.25, false, "::", "0.25"},
            {"one non-ASCII character is taken", 0.25, false, "\u066b", "0\u066b25"},
        };
        // Point and expected text go through fromUtf8 because one row uses U+066B, which takes two
        // bytes in UTF-8 but counts as a single character.
        for (const Case &c : cases)
            QTest::newRow(c.name) << c.value << c.less << QString::fromUtf8(c.point) << QString::fromUtf8(c.expected);
    }
    void format_float()
    {
        QFETCH(double, value);
        QFETCH(bool, less_space);
        QFETCH(QString, point);
        QFETCH(QString, expected);
        // Passing the point explicitly keeps the locale out of these rows. The second argument
        // asks for thousands separators, yet no expected text has any.
        const NumberFormatUtil util(less_space, true, point.toStdString());
        QCOMPARE(qs(util.format_float(value)), expected);
        // A double given to format_number has to take the same path as format_float, so one
        // expected text serves both calls.
        QCOMPARE(qs(util.format_number(value)), expected);
    }

    // The prepared band formats carry the decimals of their band and the locale's separator.
    void band_formats_data()
    {
        QTest::addColumn<bool>("less_space");
        QTest::addColumn<QList<int>>("decimals");
        // One entry per band, from the smallest values to the largest. The count is not monotonic:
        // it rises from 3 to 4 again for values from 1000 up to 10000.
        QTest::newRow("default") << false << QList<int>{5, 4, 3, 4, 3, 2, 1};
        QTest::newRow("less space") << true << QList<int>{4, 3, 2, 1, 1, 1, 1};
    }
    void band_formats()
    {
        QFETCH(bool, less_space);
        QFETCH(QList<int>, decimals);
        const NumberFormatUtil util(less_space, true, ",");
        // The pointers refer to formats held by util, in the same order as the expected decimals;
        // swapping two entries would make the list comparison fail.
        const NumberFormatUtil::FloatFormat *bands[] = {
            &util.float_formatter_up_to_001(), &util.float_formatter_up_to_1(),   &util.float_formatter_up_to_1k(),
            &util.float_formatter_up_to_10k(), &util.float_formatter_up_to_100k(), &util.float_formatter_up_to_10m(),
            &util.float_formatter_above_10m()};
        // The decimals are gathered first and compared as one list, so the whole sequence of bands
        // is checked in a single comparison.
        QList<int> got;
        for (const auto *band : bands) {
            got << band->decimals;
            QCOMPARE(qs(band->decimal_point), QStringLiteral(","));
        }
        QCOMPARE(got, decimals);
        // The integer format keeps an empty thousands separator although the constructor was given
        // true for it.
        QCOMPARE(qs(util.int_formatter().thousands_sep), QString());
    }

    // The default constructor reads the C library's own numeric conventions. The comma locale
    // is built for the test, so the read does not rely on the locales a machine has installed;
    // its grouping of three digits with "." must not reach any text either.
    void reads_decimal_point_of_current_locale()
    {
        // Sets the conventions again instead of relying on earlier tests, so the first instance
        // certainly reads ".".
        std::setlocale(LC_NUMERIC, "C");
        const NumberFormatUtil plain;
        QCOMPARE(qs(plain.decimal_point()), QStringLiteral("."));
        QCOMPARE(qs(plain.thousands_sep()), QString());
        QCOMPARE(qs(plain.format_float(2.5)), QStringLiteral("2.5"));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString name = build_comma_locale(dir);
        // A machine without the locale tools skips the rest; the comparisons made above still
        // count.
        if (name.isEmpty())
            QSKIP("localedef or its UTF-8 character map is missing (Debian package locales)");
        const QByteArray saved_locpath = qgetenv("LOCPATH");
        // The GNU C library looks up locales under LOCPATH when setlocale is called, so the
        // variable must be set first.
        qputenv("LOCPATH", QFile::encodeName(dir.path()));
        // setlocale returns null and leaves the current conventions alone when it cannot load the
        // name. The result is only stored here, so the environment can be restored before it is
        // checked.
        const bool switched = std::setlocale(LC_NUMERIC, name.toLatin1().constData()) != nullptr;
        // The optional puts off construction until the comma locale is active, and keeps the
        // instance alive after the switch back to "C".
        std::optional<NumberFormatUtil> comma;
        if (switched)
            comma.emplace();
        // The restoring comes before QVERIFY2, because a failure there leaves the slot and would
        // hand the comma locale and the changed LOCPATH to later tests.
        std::setlocale(LC_NUMERIC, "C");
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing, so each of the two states is restored as it was.
        if (saved_locpath.isNull())
            qunsetenv("LOCPATH");
        else
            qputenv("LOCPATH", saved_locpath);
        QVERIFY2(switched, "the C library did not take the locale built for the test");

        QCOMPARE(qs(comma->decimal_point()), QStringLiteral(","));
        QCOMPARE(qs(comma->format_float(1234.5)), QStringLiteral("1234,5"));
        // 1234567.891 is below 9999999 and gets 2 decimals. The locale's grouping would have made
        // it 1.234.567,89, so this row shows that only the decimal point is taken over.
        QCOMPARE(qs(comma->format_float(1234567.891)), QStringLiteral("1234567,89"));
        QCOMPARE(qs(comma->format_number(2.0)), QStringLiteral("2"));
        QCOMPARE(qs(comma->format_int(1234567)), QStringLiteral("1234567"));
        // Read once, at construction: the conventions are back to "C", the instance keeps its comma.
        QCOMPARE(qs(comma->format_float(0.25)), QStringLiteral("0,25"));
        // A new instance reads "." again, so the comma belonged to the earlier instance and was
        // not kept for the whole class.
        QCOMPARE(qs(NumberFormatUtil().format_float(0.25)), QStringLiteral("0.25"));
    }

    // The default constructor takes its separator from the locale query, once: a later
    // change of the conventions leaves an instance as it was built.
    void default_constructor_asks_the_locale_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("expected");
        QTest::newRow("comma") << "comma" << "," << "1234,5";
        QTest::newRow("point") << "point" << "." << "1234.5";
        QTest::newRow("two characters are ignored") << "two characters" << "." << "1234.5";
        QTest::newRow("empty is ignored") << "empty" << "." << "1234.5";
        // The scripted query throws here; the constructor must absorb that and fall back to ".",
        // without passing the exception on.
        QTest::newRow("failing query leaves the point") << "fails" << "." << "1234.5";
    }
    void default_constructor_asks_the_locale()
    {
        QFETCH(QString, query);
        QFETCH(QString, point);
        QFETCH(QString, expected);
        // The answer and the reader must both be in place before the two constructors run, as that
        // is when the query is made.
        locale_query_name = query;
        NumberFormatUtil::set_locale_decimal_point_reader(&scripted_decimal_point);
        const NumberFormatUtil util;
        const NumberFormatUtil less_space(true);
        // Turns the answer into a different one after construction. An instance that asked again
        // while formatting would now show the wrong separator.
        locale_query_name = query == QLatin1String("comma") ? QStringLiteral("point") : QStringLiteral("comma");
        // Takes the scripted reader out before the comparisons, since a failed one would leave the
        // slot with the reader still installed for later tests.
        NumberFormatUtil::set_locale_decimal_point_reader(nullptr);
        QCOMPARE(qs(util.decimal_point()), point);
        QCOMPARE(qs(util.format_float(1234.5)), expected);
        QCOMPARE(qs(util.format_number(2.0)), QStringLiteral("2"));
        // Looks at a prepared band format of the instance built with less space, to show that this
        // constructor form asks the locale as well.
        QCOMPARE(qs(less_space.float_formatter_up_to_1().decimal_point), point);
    }

    void format_int_data()
    {
        // Both rows expect the same texts: the flag is accepted but does not group the digits.
        QTest::addColumn<bool>("thousand_sep");
        QTest::newRow("without separator") << false;
        QTest::newRow("with separator") << true;
    }
    void format_int()
    {
        QFETCH(bool, thousand_sep);
        const NumberFormatUtil util(false, thousand_sep);
        QCOMPARE(qs(util.format_int(-1234567)), QStringLiteral("-1234567"));
        // The largest unsigned 64-bit value does not fit a signed one; a conversion to int64 on
        // the way would print -1.
        QCOMPARE(qs(util.format_int(std::numeric_limits<std::uint64_t>::max())),
                 QStringLiteral("18446744073709551615"));
    }

    void format_number_kinds()
    {
        const NumberFormatUtil util;
        QCOMPARE(qs(util.format_number(3)), QStringLiteral("3"));
        // std::int8_t is a character type in C++, so without care it would be written as a
        // character and not as the number -7.
        QCOMPARE(qs(util.format_number(std::int8_t{-7})), QStringLiteral("-7"));
        QCOMPARE(qs(util.format_number(std::uint64_t{12345678901234ULL})), QStringLiteral("12345678901234"));
        QCOMPARE(qs(util.format_number(true)), QStringLiteral("1"));
        QCOMPARE(qs(util.format_number(false)), QStringLiteral("0"));
        QCOMPARE(qs(util.format_number("abc")), QStringLiteral("abc"));
        QCOMPARE(qs(util.format_number(std::string("x y"))), QStringLiteral("x y"));
        QCOMPARE(qs(util.format_number(2.50)), QStringLiteral("2.5"));
        // 32-bit floats keep their own shortest digits, without band rounding.
        QCOMPARE(qs(util.format_number(0.123456f)), QStringLiteral("0.123456"));
        // Unlike a double, which would give "3" here, a whole float keeps ".0", as its text comes
        // from its shortest digits and not from a band.
        QCOMPARE(qs(util.format_number(3.0f)), QStringLiteral("3.0"));
        QCOMPARE(qs(util.format_number(1e-5f)), QStringLiteral("1e-05"));
    }

    // The default text has the fewest digits that still give back the same double, and whole
    // numbers end in ".0". The rows mark where notation changes: 0.0001 is still positional and
    // 0.00001 is not, 1234567890123456 with its 16 digits is written out and 1e16 turns
    // scientific.
    void default_text_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fraction") << 0.123456 << "0.123456";
        QTest::newRow("whole") << 100.0 << "100.0";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("small positional") << 0.0001 << "0.0001";
        QTest::newRow("small scientific") << 0.00001 << "1e-05";
        QTest::newRow("large positional") << 1234567890123456.0 << "1234567890123456.0";
        QTest::newRow("large scientific") << 1e16 << "1e+16";
        QTest::newRow("scientific digits") << 1.5e300 << "1.5e+300";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
    }
    void default_text()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(qs(NumberFormatUtil::default_text(value)), expected);
    }

    // A failed conversion gives the value's default text, never the band text and never
    // nothing; with the debug flag set the failure reaches the caller.
    void failure_gives_default_text_unless_debug()
    {
        const FailingFormatUtil util;
        NumberFormatUtil::set_debug_flag_reader(nullptr);
        // The band text would be "0.1235", so the six decimals prove that the recovery used the
        // default text.
        QCOMPARE(qs(util.format_number(0.123456)), QStringLiteral("0.123456"));
        QCOMPARE(qs(util.format_number(7)), QStringLiteral("7"));
        // The reader belongs to the class and not to an instance, so it also acts on util, which
        // was built before it was set.
        NumberFormatUtil::set_debug_flag_reader(&debug_on);
        // The exception must arrive as the std::runtime_error that format_float threw, not as some
        // other type.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, util.format_number(0.123456));
        NumberFormatUtil::set_debug_flag_reader(nullptr);
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The moc file included after it
// holds the meta-object code of the class, which is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestNumberFormatUtil)
#include "tst_number_format_util.moc"
