// The unique value picker: its rows in order (mixed kinds and blanks included), "Select All",
// the title and the limit message.
#include <QtTest>

#include "dialog_test_util.h"
#include "prepdialogs/pick_unique_value_dialog.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/stats/data_stats.h"

#include <QDateTime>
#include <cmath>
#include <functional>
#include <limits>

using namespace vantrel;
using testsupport::BoxRecorder;

namespace {

// Tests the unique value picker by constructing it with different provider callbacks and reading
// its list widget and title back. The provider is called inside the dialog's constructor and hands
// its values to a receiver. A provider from giving() answers during that call, so the finished
// rows can be checked at once, while the loading test keeps the receiver and answers later. Once
// values have arrived, row 0 is "Select All" and the values follow from row 1, so row counts are
// one above value counts. The AppState is new for every slot and data row.
UniqueValueProvider giving(const QVariantList &values)
{
    // The list is captured by value, so the provider stays usable after the caller's list, often a
    // temporary, is gone.
    return [values](const QString &, int, const UniqueValueReceiver &receiver) { receiver(values); };
}

QStringList row_texts(const PickUniqueValueDialog &dialog)
{
    // Row 0 is included, so expected lists start with "Select All", or with the loading text
    // before an answer.
    QStringList texts;
    for (int row = 0; row < dialog.ui.listWidget->count(); ++row)
        texts << dialog.ui.listWidget->item(row)->text();
    return texts;
}

}  // namespace

class TestPickUniqueValueDialog : public QObject {
    Q_OBJECT
private:
    // Owned by init() and cleanup(). The dialogs are locals of the test slots, so they are
    // destroyed before the state they point to, even when a failed check returns early.
    runtimecontext::AppState *state = nullptr;

private Q_SLOTS:
    // QtTest calls init() and cleanup() by name around each test slot, and around each data row of
    // a data-driven one.
    void init() { state = new runtimecontext::AppState; }
    void cleanup() { delete state; }

    void rows_in_order_data()
    {
        // "values" is what the provider hands over, deliberately unsorted; "rows" is the complete
        // list expected, top to bottom.
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("none") << QVariantList{} << QStringList{"Select All"};
        // Sorted as text, "10" would come before "2"; the numeric values decide.
        QTest::newRow("integers in numeric order")
            << QVariantList{qlonglong(10), qlonglong(2), qlonglong(3)} << QStringList{"Select All", "2", "3", "10"};
        // An invalid QVariant and a NaN both count as missing, and they are not merged: two
        // missing values give two "Blank" rows.
        QTest::newRow("blanks first")
            << QVariantList{QStringLiteral("b"), QVariant(), QStringLiteral("a"),
                            std::numeric_limits<double>::quiet_NaN()}
            << QStringList{"Select All", "Blank", "Blank", "a", "b"};
        // A date-time that is not a time is missing too: a "Blank" row, not a date text.
        QTest::newRow("not-a-time is blank")
            << QVariantList{QDateTime(QDate(2022, 1, 2), QTime(0, 0), QTimeZone::utc()), QDateTime()}
            << QStringList{"Select All", "Blank", "2022-01-02 00:00:00"};
        // The fraction appears only when it is not zero: 250 ms reads ".250000", while a whole
        // second has no fraction at all.
        QTest::newRow("date-times in time order")
            << QVariantList{QDateTime(QDate(2022, 1, 2), QTime(0, 0), QTimeZone::utc()),
                            QDateTime(QDate(2021, 12, 31), QTime(23, 59, 59), QTimeZone::utc()),
                            QDateTime(QDate(2022, 1, 1), QTime(12, 0, 0, 250), QTimeZone::utc())}
            << QStringList{"Select All", "2021-12-31 23:59:59", "2022-01-01 12:00:00.250000", "2022-01-02 00:00:00"};
        // By code point: a character beyond the basic plane comes after every one within it.
        QTest::newRow("texts by code point")
            << QVariantList{QStringLiteral("\U0001F600"), QStringLiteral("\uFFFD"), QStringLiteral("b"),
                            QStringLiteral("B"), QStringLiteral("\u00E9"), QStringLiteral("\U0001F600a")}
            << QStringList{"Select All", "B", "b", QStringLiteral("\u00E9"), QStringLiteral("\uFFFD"),
                           QStringLiteral("\U0001F600"), QStringLiteral("\U0001F600a")};
        // A whole floating-point value is no integer: it keeps its fraction in its text.
        QTest::newRow("whole floats keep their fraction")
            << QVariantList{10.0, 2.5, 3.0, -0.0} << QStringList{"Select All", "-0.0", "2.5", "3.0", "10.0"};
        // Kinds that do not compare with each other are grouped: blanks, booleans with False
        // first, numbers, date-times, then texts. Signed, unsigned and floating-point numbers
        // share one order by value. The last number is the largest unsigned 64-bit value; forced
        // into a signed one it would read as -1.
        QTest::newRow("mixed kinds never fail")
            << QVariantList{QStringLiteral("z"), 2.5, qlonglong(-1), true,
                            QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 500), QTimeZone::utc()), false, QVariant(),
                            qulonglong(18446744073709551615ULL)}
            << QStringList{"Select All", "Blank", "False", "True", "-1", "2.5", "18446744073709551615",
                           "2021-03-04 05:06:07.500000", "z"};
    }
    void rows_in_order()
    {
        QFETCH(QVariantList, values);
        QFETCH(QStringList, rows);
        // Created before the dialog, because a message box can come up while the constructor is
        // still running.
        BoxRecorder recorder;
        PickUniqueValueDialog dialog(nullptr, state, giving(values), QStringLiteral("price"));
        QCOMPARE(row_texts(dialog), rows);
        // The title counts the values received, blanks included, and leaves out "Select All": the
        // "blanks first" data gives 4 for five rows.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("price (%1 unique values)").arg(values.size()));
        for (int row = 0; row < dialog.ui.listWidget->count(); ++row) {
            QListWidgetItem *item = dialog.ui.listWidget->item(row);
            QCOMPARE(item->checkState(), Qt::Unchecked);
            // The flags must match exactly. A new QListWidgetItem can also be dragged, so this
            // fails if a row keeps its default flags.
            QCOMPARE(item->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            // No data row holds a text value "Blank", so here the text alone identifies the
            // missing values. Row 0 is never one of them.
            QCOMPARE(dialog.is_blank_row(row), row > 0 && item->text() == QLatin1String("Blank"));
        }
        QVERIFY(recorder.boxes.isEmpty());
    }

    // The worksheet's values of a date-time column keep their full precision: times that
    // differ below a millisecond list as different rows, each with its whole fraction, so a
    // picked text still names its rows.
    void date_times_keep_their_whole_fraction()
    {
        // The fractions are 500 microseconds and 250 nanoseconds, both below what a QDateTime can
        // hold. The fourth record has no day, the fifth repeats the first, and the last lies one
        // nanosecond before 1970.
        const vantrelcore::DataFramePtr df = vantrelcore::CsvReader::read_bytes(
            "day,n\n2021-03-04 10:00:00.000500,1\n2021-03-04 10:00:00.000000250,2\n2021-03-04 10:00:00,3\n"
            ",4\n2021-03-04 10:00:00.000500,5\n1969-12-31 23:59:59.999999999,6\n");
        // Checked first because a column read as plain text could show the same strings without
        // any date-time being formatted.
        QCOMPARE(df->type_name(0), QStringLiteral("datetime64[ns]"));
        const UniqueValueProvider from_frame = [df](const QString &column, int rows, const UniqueValueReceiver &receiver) {
            receiver(vantrelcore::DataStats::unique_values(*df, column, rows));
        };
        PickUniqueValueDialog dialog(nullptr, state, from_frame, QStringLiteral("day"));
        QCOMPARE(row_texts(dialog), (QStringList{"Select All", "Blank", "1969-12-31 23:59:59.999999999",
                                                 "2021-03-04 10:00:00", "2021-03-04 10:00:00.000000250",
                                                 "2021-03-04 10:00:00.000500"}));
        // Six records give five values: the repeated time counts once and the blank counts as a
        // value.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("day (5 unique values)"));
    }

    void loading_row_until_the_provider_answers()
    {
        // Declared outside the lambda, which fills it by reference, so that the receiver can be
        // called after the constructor has returned.
        UniqueValueReceiver later;
        PickUniqueValueDialog dialog(nullptr, state,
                                     [&later](const QString &, int, const UniqueValueReceiver &receiver) {
                                         later = receiver;
                                     },
                                     QStringLiteral("city"));
        // While loading, this is the only row; "Select All" arrives together with the values.
        QCOMPARE(row_texts(dialog), QStringList{QStringLiteral("Calculating unique values")});
        // The loading row keeps a new row's flags and shows no check box.
        QCOMPARE(dialog.ui.listWidget->item(0)->flags(), QListWidgetItem().flags());
        QVERIFY(!dialog.ui.listWidget->item(0)->data(Qt::CheckStateRole).isValid());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Loading unique values for city.."));
        // The answer replaces the loading row instead of adding to it.
        later(QVariantList{QStringLiteral("Oslo")});
        QCOMPARE(row_texts(dialog), (QStringList{QStringLiteral("Select All"), QStringLiteral("Oslo")}));
    }

    void select_all_by_its_row()
    {
        // A value whose text is "Select All" is an ordinary value.
        PickUniqueValueDialog dialog(nullptr, state,
                                     giving({QStringLiteral("b"), QStringLiteral("Select All"), QStringLiteral("a")}),
                                     QStringLiteral("name"));
        dialog.show();
        // The clicks below need a list that is laid out on screen, so the test waits until the
        // window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QListWidget *list = dialog.ui.listWidget;
        // By code point "S" sorts before the lower-case letters, so the rows are the command, the
        // value "Select All", "a" and "b".
        QCOMPARE(list->item(1)->text(), QStringLiteral("Select All"));
        // Ticking the value must not tick the others: the command is known by its position, not by
        // its text.
        testsupport::click_check_box(list, 1);
        QCOMPARE(list->item(1)->checkState(), Qt::Checked);
        QCOMPARE(list->item(2)->checkState(), Qt::Unchecked);
        QCOMPARE(list->item(3)->checkState(), Qt::Unchecked);

        testsupport::click_check_box(list, 0);
        for (int row = 0; row < list->count(); ++row)
            QCOMPARE(list->item(row)->checkState(), Qt::Checked);
        // Unticking one value leaves "Select All" as it is.
        testsupport::click_check_box(list, 2);
        QCOMPARE(list->item(2)->checkState(), Qt::Unchecked);
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        // A click on the words "Select All", beside its box, leaves the box as it is and hands
        // its state to every row again.
        testsupport::click_row(list, 0);
        // Row 2 was unticked just before, so finding it ticked again shows that the state of row 0
        // was handed out anew.
        for (int row = 0; row < list->count(); ++row)
            QCOMPARE(list->item(row)->checkState(), Qt::Checked);
        testsupport::click_check_box(list, 0);
        for (int row = 0; row < list->count(); ++row)
            QCOMPARE(list->item(row)->checkState(), Qt::Unchecked);
    }

    void many_values_are_listed_with_a_message()
    {
        BoxRecorder recorder;
        QVariantList values;
        // Fills the list to exactly the limit, not beyond it: reaching the limit is already enough
        // for the message.
        for (int i = 0; i < AppDef::MAX_UNIQUE_VALUES_TO_GET; ++i)
            values << qlonglong(i);
        PickUniqueValueDialog dialog(nullptr, state, giving(values), QStringLiteral("id"));
        QCOMPARE(dialog.ui.listWidget->count(), AppDef::MAX_UNIQUE_VALUES_TO_GET + 1);
        // Comparing the whole list of texts also proves that just one box was raised.
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral(
                                       "A system error occurred:\n\nid column has many unique values.\nOnly displaying "
                                       "first 50000.")});
        QCOMPARE(recorder.boxes.first().title, QStringLiteral("Error"));
    }

    void a_failing_provider_fails_the_constructor()
    {
        // The exception has to pass through the constructor unchanged, so the caller gets the
        // provider's own error and no dialog.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 PickUniqueValueDialog(nullptr, state,
                                                       [](const QString &, int, const UniqueValueReceiver &) {
                                                           throw std::runtime_error("no such column");
                                                       },
                                                       QStringLiteral("x")));
    }

    // Without a provider there are no values to wait for: the constructor fails instead of
    // leaving the loading row up for good.
    void no_provider_fails_the_constructor()
    {
        // Calling an empty std::function throws std::bad_function_call, and the constructor lets
        // it through.
        QVERIFY_THROWS_EXCEPTION(std::bad_function_call,
                                 PickUniqueValueDialog(nullptr, state, UniqueValueProvider(), QStringLiteral("x")));
    }
};

// Supplies main() with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPickUniqueValueDialog)
#include "tst_pick_unique_value_dialog.moc"
