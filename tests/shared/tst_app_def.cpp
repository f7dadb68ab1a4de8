// The constants keep their kinds and values where readers compute with them.
#include <QtTest>

#include "shared/app_def.h"

#include <cstdint>
#include <limits>
#include <type_traits>

using vantrel::AppDef;

// Pins the constants of AppDef by using them in the same kind of arithmetic and string joins as
// their readers do, so a changed type, unit or trailing blank shows up as a wrong result. Types
// are checked at compile time by static_assert, values at run time, and the slots share no state.
class TestAppDef : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void low_ram_limit_needs_64_bits()
    {
        static_assert(std::is_same_v<std::remove_cv_t<decltype(AppDef::WARN_FOR_LOW_RAM)>, std::int64_t>);
        // The operand is widened to 64 bits before 1 is added, because the largest 32-bit value,
        // 4294967295, would otherwise wrap to 0.
        QCOMPARE(AppDef::WARN_FOR_LOW_RAM, std::int64_t(std::numeric_limits<std::uint32_t>::max()) + 1);
        const std::int64_t free_bytes = 4294967295LL;
        QVERIFY(free_bytes < AppDef::WARN_FOR_LOW_RAM);
        QCOMPARE(AppDef::WARN_FOR_LOW_RAM / (1024LL * 1024 * 1024), std::int64_t(4));
    }

    void fraction_and_percentage()
    {
        QCOMPARE(AppDef::SHEETVIEW_LEFT_SECTION_SCREEN_PERCENT, 0.75);
        // Multiplying before dividing keeps the integer percentage exact: a width of 150 gives 15,
        // while 300 would give 30 and is cut to the cap of 20.
        const auto padding = [](int width) {
            return std::min(width * AppDef::NODEPANE_COLUMN_PADDING_PERCENT / 100, AppDef::NODEPANE_COLUMN_MAX_PADDING);
        };
        QCOMPARE(padding(300), 20);
        QCOMPARE(padding(150), 15);
    }

    void texts_keep_their_blanks()
    {
        QCOMPARE(QString::fromUtf8(AppDef::CLOUD_INSTANCE_DEFAULT_NAME_PREFIX) + QString::number(2 + 1),
                 QStringLiteral("Node 3"));
        QCOMPARE(QString::fromUtf8(AppDef::FORMULA_MISSING_PARAM_PLACEHOLDER), QStringLiteral("___"));
        QCOMPARE(QString::fromUtf8(AppDef::APP_VERSION).split(QLatin1Char('.')).size(), 3);
        QCOMPARE(20 * AppDef::STATUS_DISPLAY_LETTER_PER_MSEC, 1800);
    }

    void fixed_tab_ids_and_kinds()
    {
        QCOMPARE(AppDef::TAB_ID_EXPLORE, 0);
        QCOMPARE(AppDef::TAB_ID_CLOUD, 1);
        static_assert(std::is_same_v<std::remove_cv_t<decltype(AppDef::WARN_WHILE_GUI_CLOSING)>, bool>);
        static_assert(std::is_same_v<std::remove_cv_t<decltype(AppDef::DONT_PREVIEW_IF_LOAD_TIME_LESS_THAN_SECS)>, double>);
        QCOMPARE(QString::fromUtf8(AppDef::TAB_WIDGET_NAME_PREFIX) + QString::number(5), QStringLiteral("tabwidget_5"));
    }
};

QTEST_GUILESS_MAIN(TestAppDef)
#include "tst_app_def.moc"
