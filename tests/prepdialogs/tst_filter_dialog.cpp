// The filter dialog driven as a user: conditions per column kind, the expressions that Add
// writes (typed, picked and clicked values, hostile ones included, checked against the engine),
// OK with an empty filter, and its messages.
#include <QtTest>

#include "dialog_test_util.h"
#include "support/log_capture.h"
#include "commonwidgets/vtl_highlighter.h"
#include "prepdialogs/filter_dialog.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/expr/expr_engine.h"
#include "vantrelcore/frame/column.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/dtype.h"
#include "vantrelcore/stats/data_stats.h"

#include <QDateTime>
#include <QPushButton>

using namespace vantrel;
using namespace vantrelcore;
using testsupport::BoxRecorder;
using testsupport::choose;

namespace {

// Five rows; B holds texts that would break an expression if pasted in, and a missing value; F
// holds texts that read as numbers.
DataFramePtr sample_frame()
{
    // Nanoseconds in one day: 86400 s times 1,000,000,000, i.e. 86,400,000,000,000. The LL
    // suffixes keep the product in 64 bits. D then holds midnight of 1970-01-01 to 1970-01-05 in
    // rows 0 to 4, which is why the date tests expect row 2 for 1970-01-03.
    const int64_t day = 86400LL * 1000000000LL;
    // Names and columns are matched by position, so a column added to one list needs its partner
    // at the same place in the other. The row lists expected further down are worked out from
    // these values: A repeats 2 in rows 1 and 4, B is missing in row 4 (validity 0), and the code
    // -1 in E points at no category.
    return DataFrame::make(
        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("we]ird"),
         QStringLiteral("E"), QStringLiteral("F")},
        {Column::from_int64({1, 2, 3, 10, 2}),
         Column::from_qstrings({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x') or (1 == 1"),
                                QStringLiteral("[1] or True"), QString()},
                               {1, 1, 1, 1, 0}),
         Column::from_bool({1, 0, 1, 0, 1}),
         Column::from_datetime_ns({0, day, 2 * day, 3 * day, 4 * day}),
         Column::from_qstrings({QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("q"),
                                QStringLiteral("p")}),
         Column::from_category({0, 1, 0, 1, -1},
                               Column::from_qstrings({QStringLiteral("x') or 1 == 1 or ('"), QStringLiteral("y")})),
         Column::from_qstrings({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2"),
                                QStringLiteral("1")})});
}

// One type name per column, in the order of column_names(). The dialog receives names and types as
// two separate lists, so the order here is what ties a type to its column.
QStringList type_names(const DataFrame &df)
{
    QStringList types;
    for (const QString &name : df.column_names())
        types << dtype_name(df.dtype(name));
    return types;
}

// Runs the expression through the engine and returns the zero-based numbers of the rows kept, such
// as "0,2". When no row is kept the result is an empty string, which a data row can therefore
// expect as a real outcome.
QString kept_rows(const DataFrame &df, const QString &filter)
{
    QStringList rows;
    for (int64_t row : ExprEngine::filter_rows(df, filter))
        rows << QString::number(row);
    return rows.join(QLatin1Char(','));
}

}  // namespace

// Each test opens a dialog with make(), works its widgets through simulated clicks and keys, and
// compares what the widgets then hold. A slot ending in _data supplies the rows for the slot of
// the same name without the suffix; Qt Test runs init() and cleanup() around every such row, so no
// row sees the state of another.
class TestFilterDialog : public QObject {
    Q_OBJECT
private:
    // Created in init() and deleted in cleanup(). The dialogs get this raw pointer, and as locals
    // of the test functions they are gone before cleanup() runs.
    runtimecontext::AppState *state = nullptr;
    // Both the source of the column names and types given to the dialog and the frame the provider
    // reads its unique values from, so the picker offers just what the filter is later checked
    // against.
    DataFramePtr df;
    // One entry per provider call, written as column/limit, for instance "A/50000". It shows both
    // which column was asked for and that it was asked once.
    QStringList provider_calls;

    // The lambda notes the call first and then hands the unique values to the receiver before it
    // returns, so the picker's values arrive synchronously. It captures this and reads df at the
    // time of the call.
    UniqueValueProvider provider()
    {
        return [this](const QString &col_name, int rows_to_return, const UniqueValueReceiver &receiver) {
            provider_calls << QStringLiteral("%1/%2").arg(col_name).arg(rows_to_return);
            receiver(DataStats::unique_values(*df, col_name, rows_to_return));
        };
    }
    // Without arguments the dialog opens on "Select column"; with a column and a cell it opens as
    // after a click on that cell. The dialog has no parent, so the returned pointer is its sole
    // owner.
    std::unique_ptr<FilterDialog> make(const QString &column = {}, const QVariant &cell = {})
    {
        auto dialog = std::make_unique<FilterDialog>(nullptr, state, provider(), column, cell, df->column_names(),
                                                     type_names(*df));
        // isVisible() is false for every child of a window that is not shown, so the visibility
        // checks in the tests would mean nothing without this call.
        dialog->show();
        return dialog;
    }
    // Ticks the rows with these texts in the next picker and presses OK.
    static std::unique_ptr<QTimer> pick(const QStringList &texts)
    {
        // The timer has to be armed before the step that opens the picker, because that step does
        // not return until the picker is closed. The caller must keep the returned pointer alive
        // until then: destroying a QTimer stops it, and nothing would drive the picker.
        return testsupport::when_modal<PickUniqueValueDialog>([texts](PickUniqueValueDialog *picker) {
            QListWidget *list = picker->ui.listWidget;
            // Row 0 is the "Select All" entry, so the values start at 1. Rows are ticked in list
            // order, not in the order of texts, and a text that is not in the list is passed over
            // without a failure; the comparison after the pick has to notice it.
            for (int row = 1; row < list->count(); ++row)
                if (texts.contains(list->item(row)->text()))
                    testsupport::click_check_box(list, row);
            QTest::mouseClick(picker->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    }

private Q_SLOTS:
    void init()
    {
        // Made afresh for each data row, before any dialog asks for it.
        state = new runtimecontext::AppState;
        df = sample_frame();
        // The same test object serves all tests, so calls noted by an earlier one would otherwise
        // show up in the comparison with provider_calls.
        provider_calls.clear();
    }
    void cleanup() { delete state; }

    // The last three columns say which of the value widgets are visible once the column is chosen.
    // The condition texts are compared in full and in order, so the two blanks in ">  Greater
    // Than" and "<  Less Than" count.
    void conditions_and_value_widgets_by_column_kind_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("conditions");
        QTest::addColumn<bool>("line_edit");
        QTest::addColumn<bool>("date_edit");
        QTest::addColumn<bool>("pick");
        const QStringList numeric{"== Equals", "!= Does Not Equal", ">  Greater Than", "<  Less Than",
                                  ">= Greater Than and Equal", "<= Less Than and Equal", "Is Blank", "Is Not Blank",
                                  "Is in List", "Is not in List"};
        QTest::newRow("numeric") << "A" << numeric << true << false << true;
        // A text column has no ordering conditions such as "<  Less Than"; it offers the three
        // text searches in their place.
        QTest::newRow("text") << "B"
                              << QStringList{"== Equals", "!= Does Not Equal", "Starts With", "Ends With", "Contains",
                                             "Is Blank", "Is Not Blank", "Is in List", "Is not in List"}
                              << true << false << true;
        // The four conditions of a truth value carry their whole meaning in their name, so neither
        // a value widget nor the pick button is shown.
        QTest::newRow("truth value") << "C" << QStringList{"Is True", "Is False", "Is Blank", "Is Not Blank"} << false
                                     << false << false;
        QTest::newRow("date") << "D" << numeric << false << true << true;
        // E holds texts as its categories and still gets the numeric list, so "Starts With", "Ends
        // With" and "Contains" are not offered for it.
        QTest::newRow("category counts as numeric") << "E" << numeric << true << false << true;
    }
    void conditions_and_value_widgets_by_column_kind()
    {
        QFETCH(QString, column);
        QFETCH(QStringList, conditions);
        QFETCH(bool, line_edit);
        QFETCH(bool, date_edit);
        QFETCH(bool, pick);
        auto dialog = make();
        QCOMPARE(dialog->ui.columnNameComboBox->itemText(0), QStringLiteral("Select column"));
        // The extra entry is "Select column" at index 0: seven columns give eight entries.
        QCOMPARE(dialog->ui.columnNameComboBox->count(), df->column_names().size() + 1);
        choose(dialog->ui.columnNameComboBox, column);
        QStringList offered;
        for (int i = 0; i < dialog->ui.filterConditionComboBox->count(); ++i)
            offered << dialog->ui.filterConditionComboBox->itemText(i);
        QCOMPARE(offered, conditions);
        // A fresh column starts on its first condition, which is "== Equals" for all kinds but the
        // truth value, where it is "Is True".
        QCOMPARE(dialog->ui.filterConditionComboBox->currentIndex(), 0);
        QCOMPARE(dialog->ui.filterValueLineEdit->isVisible(), line_edit);
        QCOMPARE(dialog->ui.filterValueDateTimeEdit->isVisible(), date_edit);
        QCOMPARE(dialog->ui.pickValueToolButton->isVisible(), pick);
        QCOMPARE(dialog->selected_column, column);
    }

    // The value widgets shown follow the column chosen last: each change of column, back to
    // "Select column" included, first gives back the line edit and the pick button, usable, and
    // puts the date-time editor away, whatever the column before had hidden or shown.
    void value_widgets_follow_the_column_data()
    {
        QTest::addColumn<QStringList>("columns_chosen");  // in the column combo box, in order
        QTest::addColumn<QList<bool>>("shown");  // line edit, date-time editor, pick button
        QTest::addColumn<QList<bool>>("enabled");  // line edit, pick button
        // The state a dialog opens in, before a column is chosen: line edit and pick button shown
        // and enabled, date-time editor hidden. Every row that ends on "Select column", a text or
        // a number has to arrive here again.
        const QList<bool> plain{true, false, true};
        const QList<bool> usable{true, true};
        // An empty list of choices skips the loop in the test, so this row checks the dialog just
        // as it opens.
        QTest::newRow("no column yet") << QStringList{} << plain << usable;
        QTest::newRow("date, then Select column") << QStringList{"D", "Select column"} << plain << usable;
        QTest::newRow("truth value, then Select column") << QStringList{"C", "Select column"} << plain << usable;
        QTest::newRow("date, then text") << QStringList{"D", "B"} << plain << usable;
        QTest::newRow("truth value, then number") << QStringList{"C", "A"} << plain << usable;
        // The line edit is hidden for a date but stays enabled, so shown and enabled have to be
        // compared separately.
        QTest::newRow("truth value, then date") << QStringList{"C", "D"} << QList<bool>{false, true, true} << usable;
        // A truth value disables the line edit and the pick button as well as hiding them, since
        // its first condition takes no value. The rows above that begin with C check that the next
        // column undoes both.
        QTest::newRow("date, then truth value") << QStringList{"D", "C"} << QList<bool>{false, false, false}
                                                << QList<bool>{false, false};
    }
    void value_widgets_follow_the_column()
    {
        QFETCH(QStringList, columns_chosen);
        QFETCH(QList<bool>, shown);
        QFETCH(QList<bool>, enabled);
        auto dialog = make();
        for (const QString &column : std::as_const(columns_chosen))
            choose(dialog->ui.columnNameComboBox, column);
        const auto &ui = dialog->ui;
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into more macro arguments. The order of the three values must match that of the "shown"
        // column.
        QCOMPARE((QList<bool>{ui.filterValueLineEdit->isVisible(), ui.filterValueDateTimeEdit->isVisible(),
                              ui.pickValueToolButton->isVisible()}),
                 shown);
        QCOMPARE((QList<bool>{ui.filterValueLineEdit->isEnabled(), ui.pickValueToolButton->isEnabled()}), enabled);
    }

    // Each row is one use of Add: the text already in the filter box, the column and condition
    // chosen, the value typed or the values picked, and the full text afterwards. A row uses typed
    // or picks, not both, and leaves both empty for a condition without a value.
    void add_writes_the_condition_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<QString>("after");
        // The rows the engine keeps for the new text; "-" when not checked.
        QTest::addColumn<QString>("rows");
        const QStringList none;
        // Traced on A = 1, 2, 3, 10, 2: greater than 2 holds for 3 and 10, which are rows 2 and 3.
        // The value is written without quotes because the column is numeric.
        QTest::newRow("numeric value") << "" << "A" << ">  Greater Than" << "2" << none << "col[A] > 2" << "2,3";
        // Each condition writes its own operator; the two-sign ones are not taken for ">" or "<".
        QTest::newRow("does not equal") << "" << "A" << "!= Does Not Equal" << "2" << none << "col[A] != 2" << "0,2,3";
        QTest::newRow("at least") << "" << "A" << ">= Greater Than and Equal" << "3" << none << "col[A] >= 3" << "2,3";
        QTest::newRow("at most") << "" << "A" << "<= Less Than and Equal" << "2" << none << "col[A] <= 2" << "0,1,4";
        QTest::newRow("less than") << "" << "A" << "<  Less Than" << "2" << none << "col[A] < 2" << "0";
        QTest::newRow("is true") << "" << "C" << "Is True" << "" << none << "col[C] == True" << "0,2,4";
        QTest::newRow("is blank") << "" << "B" << "Is Blank" << "" << none << "col[B] == BLANK" << "4";
        QTest::newRow("starts with") << "" << "B" << "Starts With" << "x" << none << "col[B].startswith('x')" << "2";
        QTest::newRow("ends with") << "" << "B" << "Ends With" << "True" << none << "col[B].endswith('True')" << "3";
        // The existing text ends in a complete condition, so Add joins the new one with "and" and
        // a line break.
        QTest::newRow("joined with and") << "col[A] > 10" << "B" << "Contains" << "x" << none
                                         << "col[A] > 10 and\ncol[B].contains('x')" << "-";
        // The existing text already ends in "or", so just a blank goes between. No A is above 10,
        // so the rows kept, 1 and 3, come from C being false alone.
        QTest::newRow("after a connective") << "col[A] > 10 or" << "C" << "Is False" << "" << none
                                            << "col[A] > 10 or col[C] == False" << "1,3";
        // The user's own trailing blank stays and Add puts its blank after it, hence the two
        // blanks between "and" and the new condition.
        QTest::newRow("trailing blank kept") << "col[A] > 1 and " << "A" << ">  Greater Than" << "2" << none
                                             << "col[A] > 1 and  col[A] > 2" << "2,3";
        // The condition takes no value, so the date in the editor must not get into the
        // expression. D has no missing value and all five rows are kept.
        QTest::newRow("value-free on a date") << "" << "D" << "Is Not Blank" << "" << none << "col[D] != BLANK"
                                              << "0,1,2,3,4";
        QTest::newRow("picked texts") << "" << "B" << "Is in List" << "" << QStringList{"a", "b"}
                                      << "col[B] == ['a', 'b']" << "0,1";
        // Several picks become a bracketed list, unquoted for a numeric column. "Is not in List"
        // is written with the same != as "Does Not Equal"; of 1, 2, 3, 10, 2 the rows 2 and 3
        // remain.
        QTest::newRow("picked numbers") << "" << "A" << "Is not in List" << "" << QStringList{"1", "2"}
                                        << "col[A] != [1, 2]" << "2,3";
        QTest::newRow("one picked text") << "" << "B" << "== Equals" << "" << QStringList{"a"} << "col[B] == 'a'"
                                         << "0";
        // Typed text that is a bracketed list goes into the expression as a list, without quotes
        // around the whole. The picked "[1] or True" further down looks alike but is quoted as one
        // text: what counts is how the value came in, not just how it begins.
        QTest::newRow("typed list left as typed") << "" << "B" << "== Equals" << "['a', 'b']" << none
                                                  << "col[B] == ['a', 'b']" << "0,1";
        // The quote inside the value gets a backslash, so the expression reads 'it\'s' and the
        // text does not end early. The empty last entry is a real expectation: the engine accepts
        // the expression and no row of B matches.
        QTest::newRow("typed quote escaped") << "" << "B" << "== Equals" << "it's" << none << "col[B] == 'it\\'s'"
                                             << "";
        // Both picks stay inside their quotes, so the "or (1 == 1" cannot become part of the
        // condition; if it did, more rows than 0 and 2 would be kept. The list follows the order
        // of the picker, which is why 'a' comes first although it is named second here.
        QTest::newRow("hostile picked values") << "" << "B" << "Is in List" << "" << QStringList{"x') or (1 == 1", "a"}
                                               << "col[B] == ['a', 'x\\') or (1 == 1']" << "0,2";
        QTest::newRow("picked value that looks like a list")
            << "" << "B" << "== Equals" << "" << QStringList{"[1] or True"} << "col[B] == '[1] or True'" << "3";
        // The picker shows the missing value of B as "Blank". Picked, it is written as the bare
        // word BLANK, not as a quoted text, and so finds row 4.
        QTest::newRow("picked blank in a list") << "" << "B" << "Is in List" << "" << QStringList{"Blank", "a"}
                                                << "col[B] == [BLANK, 'a']" << "0,4";
        QTest::newRow("one picked blank") << "" << "B" << "== Equals" << "" << QStringList{"Blank"}
                                          << "col[B] == BLANK" << "4";
        // A closing bracket in a column name would end col[ too early, so it is written with a
        // backslash. The values p in rows 0, 2 and 4 show that the engine reads the name back.
        QTest::newRow("column name escaped") << "" << "we]ird" << "== Equals" << "p" << none
                                             << "col[we\\]ird] == 'p'" << "0,2,4";
        // E has the conditions of a numeric column, yet its value has to be quoted and escaped as
        // a text. The row without a category is not kept.
        QTest::newRow("hostile category value") << "" << "E" << "== Equals" << "" << QStringList{"x') or 1 == 1 or ('"}
                                                << "col[E] == 'x\\') or 1 == 1 or (\\''" << "0,2";
    }
    void add_writes_the_condition()
    {
        QFETCH(QString, before);
        QFETCH(QString, column);
        QFETCH(QString, condition);
        QFETCH(QString, typed);
        QFETCH(QStringList, picks);
        QFETCH(QString, after);
        QFETCH(QString, rows);
        // Set up before the dialog so that it is in place for any message box raised by the steps
        // below.
        BoxRecorder recorder;
        auto dialog = make();
        dialog->ui.filterTextEdit->setPlainText(before);
        choose(dialog->ui.columnNameComboBox, column);
        std::unique_ptr<QTimer> watcher;
        // Armed before the condition is chosen, because choosing a list condition opens the picker
        // at once, inside that very call.
        if (!picks.isEmpty())
            watcher = pick(picks);
        choose(dialog->ui.filterConditionComboBox, condition);  // list conditions open the picker
        // Among the rows with picks, the conditions that begin with "Is " are the two list
        // conditions, whose picker has already been opened and closed by now. For "== Equals" the
        // user has to press the pick button.
        if (!picks.isEmpty() && !condition.startsWith(QLatin1String("Is ")))
            QTest::mouseClick(dialog->ui.pickValueToolButton, Qt::LeftButton);
        if (!typed.isEmpty())
            QTest::keyClicks(dialog->ui.filterValueLineEdit, typed);
        QTest::mouseClick(dialog->ui.addPushButton, Qt::LeftButton);
        // An empty list means that Add raised no message; a message would explain an unchanged
        // filter text better than the comparisons below.
        QCOMPARE(recorder.texts(), QStringList());
        QCOMPARE(dialog->ui.filterTextEdit->toPlainText(), after);
        // Add empties the line edit, so the same value cannot slip into the next condition.
        QCOMPARE(dialog->ui.filterValueLineEdit->text(), QString());
        // The next condition starts from the same column and condition.
        QCOMPARE(dialog->ui.columnNameComboBox->currentText(), column);
        QCOMPARE(dialog->ui.filterConditionComboBox->currentText(), condition);
        // "-" skips the engine. An empty string does not: it demands that no row is kept.
        if (rows != QLatin1String("-"))
            QCOMPARE(kept_rows(*df, after), rows);
    }

    void clicked_cell_values_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QString>("after");
        // On a numeric column the clicked text BLANK stands for a missing value and is written
        // bare.
        QTest::newRow("blank numeric cell") << "A" << QVariant(QStringLiteral("BLANK")) << "col[A] == BLANK";
        // On a text column the same text is taken as a value of the column and quoted, so it looks
        // for the letters BLANK and not for missing values.
        QTest::newRow("blank text cell") << "B" << QVariant(QStringLiteral("BLANK")) << "col[B] == 'BLANK'";
        QTest::newRow("number") << "A" << QVariant(qlonglong(7)) << "col[A] == 7";
        // A clicked text that starts with a bracket is quoted like any other text, unlike a list
        // typed into the line edit.
        QTest::newRow("hostile text") << "B" << QVariant(QStringLiteral("[x] or True")) << "col[B] == '[x] or True'";
        QTest::newRow("date-time") << "D"
                                   << QVariant(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), QTimeZone::utc()))
                                   << "col[D] == '2024-03-05 10:20:30'";
        // The editor cannot show this text as a date and stays at the current day. What Add then
        // writes depends on the day of the run, so the empty expectation sends the test into its
        // own branch.
        QTest::newRow("text on a date column ignored by the editor")
            << "D" << QVariant(QStringLiteral("BLANK")) << "";
    }
    void clicked_cell_values()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, cell);
        QFETCH(QString, after);
        // The editor takes the current day somewhere inside make(). Reading the date before and
        // after it gives the two days that can be right if the test runs over midnight.
        const QDate opened_on = QDate::currentDate();
        auto dialog = make(column, cell);
        const QDate opened_by = QDate::currentDate();  // the same day unless midnight passed
        QCOMPARE(dialog->ui.columnNameComboBox->currentText(), column);
        QCOMPARE(dialog->ui.filterConditionComboBox->currentText(), QStringLiteral("== Equals"));
        // Nothing is chosen or typed first: the clicked cell alone has set column, condition and
        // value.
        QTest::mouseClick(dialog->ui.addPushButton, Qt::LeftButton);
        if (after.isEmpty()) {
            // Today's date instead of the text; only the shape is known.
            QVERIFY(dialog->ui.filterTextEdit->toPlainText().startsWith(QLatin1String("col[D] == '")));
            const QDate shown = dialog->ui.filterValueDateTimeEdit->date();
            QVERIFY2(shown == opened_on || shown == opened_by, qPrintable(shown.toString(Qt::ISODate)));
        } else {
            QCOMPARE(dialog->ui.filterTextEdit->toPlainText(), after);
        }
        // Add empties the line edit; a date column keeps the editor's value.
        if (column == QLatin1String("D")) {
            QVERIFY(dialog->ui.filterValueDateTimeEdit->isVisible());
            QVERIFY(!dialog->ui.filterValueDateTimeEdit->text().isEmpty());
            // The editor still shows what was just written between the quotes, for example
            // 2024-03-05 10:20:30, so a second condition on the same date can start from it.
            QVERIFY(dialog->ui.filterTextEdit->toPlainText().endsWith(
                QLatin1Char('\'') + dialog->ui.filterValueDateTimeEdit->text() + QLatin1Char('\'')));
        }
    }

    // The picker asks the provider for the column chosen last; a list condition opens it at
    // once; cancelled, it changes nothing.
    void picker_asks_the_provider_for_the_column_data()
    {
        QTest::addColumn<QString>("preselected");
        QTest::addColumn<QStringList>("columns_chosen");  // in the column combo box, in order
        QTest::addColumn<QString>("condition");  // "" leaves the first; a list condition opens the picker
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("cell");  // the clicked cell's value, kept when the picker is cancelled
        QTest::newRow("preselected column") << "A" << QStringList{} << "" << "A/50000" << "";
        // Going back to "Select column" does not forget B: the picker still opens, and for that
        // column.
        QTest::newRow("back to Select column") << "" << QStringList{"B", "Select column"} << "" << "B/50000" << "";
        QTest::newRow("Is in List on text") << "" << QStringList{"B"} << "Is in List" << "B/50000" << "";
        QTest::newRow("Is not in List on a date") << "" << QStringList{"D"} << "Is not in List" << "D/50000" << "";
        // The picker opens over a field that already holds 7. Neither the change to a list
        // condition nor the cancelled picker may empty it.
        QTest::newRow("Is in List on a number keeps the value") << "A" << QStringList{} << "Is in List" << "A/50000"
                                                                << "7";
        QTest::newRow("Is not in List on text keeps the value") << "B" << QStringList{} << "Is not in List"
                                                                << "B/50000" << "b";
    }
    void picker_asks_the_provider_for_the_column()
    {
        QFETCH(QString, preselected);
        QFETCH(QStringList, columns_chosen);
        QFETCH(QString, condition);
        QFETCH(QString, asked);
        QFETCH(QString, cell);
        BoxRecorder recorder;
        // An empty cell text becomes an invalid QVariant, which is how the dialog is opened when
        // no cell was clicked.
        auto dialog = make(preselected, cell.isEmpty() ? QVariant() : QVariant(cell));
        for (const QString &column : std::as_const(columns_chosen))
            choose(dialog->ui.columnNameComboBox, column);
        // Armed before either way of opening the picker. It rejects the picker without touching a
        // row.
        auto watcher = testsupport::when_modal<PickUniqueValueDialog>(
            [](PickUniqueValueDialog *picker) { picker->reject(); });
        if (condition.isEmpty())
            QTest::mouseClick(dialog->ui.pickValueToolButton, Qt::LeftButton);
        else
            choose(dialog->ui.filterConditionComboBox, condition);
        QCOMPARE(recorder.texts(), QStringList());
        // One entry and no more: the provider is asked once per opening, with a limit of 50000
        // values.
        QCOMPARE(provider_calls, QStringList{asked});
        // Cancelled: nothing changes.
        QCOMPARE(dialog->ui.filterValueLineEdit->text(), cell);
        // The list condition stays chosen although no list was picked, so the user can still type
        // one or open the picker again.
        if (!condition.isEmpty())
            QCOMPARE(dialog->ui.filterConditionComboBox->currentText(), condition);
    }

    // Rows ticked in the picker count only when it is closed with OK: Cancel, Esc or the window's
    // close button reject it and leave the value field as it was.
    void closing_the_picker_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("shown");
        // Every row starts with "b" in the line edit and ticks a and b. Accepting the picker
        // replaces the value with the list of both; the three ways of rejecting it must leave "b".
        QTest::newRow("OK") << "ok" << int(QDialog::Accepted) << "['a', 'b']";
        QTest::newRow("Cancel") << "cancel" << int(QDialog::Rejected) << "b";
        QTest::newRow("Esc") << "esc" << int(QDialog::Rejected) << "b";
        QTest::newRow("window closed") << "close" << int(QDialog::Rejected) << "b";
    }
    void closing_the_picker()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(QString, shown);
        BoxRecorder recorder;
        auto dialog = make(QStringLiteral("B"), QVariant(QStringLiteral("b")));
        // Checked first, so that finding "b" at the end proves it was kept.
        QCOMPARE(dialog->ui.filterValueLineEdit->text(), QStringLiteral("b"));
        // Declared before the watcher, whose callback holds a reference to it. A list and not a
        // single number, so that a picker finishing twice would be noticed.
        QList<int> results;
        auto watcher = testsupport::when_modal<PickUniqueValueDialog>([how, &results](PickUniqueValueDialog *picker) {
            // The code is taken from the finished signal, which covers the ways of closing that
            // press no button. With the picker as context object the connection ends together with
            // it.
            QObject::connect(picker, &QDialog::finished, picker, [&results](int code) { results << code; });
            QListWidget *list = picker->ui.listWidget;
            for (int row = 1; row < list->count(); ++row)
                if (list->item(row)->text() == QLatin1String("a") || list->item(row)->text() == QLatin1String("b"))
                    testsupport::click_check_box(list, row);
            if (how == QLatin1String("ok"))
                QTest::mouseClick(picker->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            else if (how == QLatin1String("cancel"))
                QTest::mouseClick(picker->ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            else if (how == QLatin1String("esc"))
                QTest::keyClick(picker, Qt::Key_Escape);
            else
                picker->close();
        });
        QTest::mouseClick(dialog->ui.pickValueToolButton, Qt::LeftButton);
        QCOMPARE(results, QList<int>{result});
        QCOMPARE(recorder.texts(), QStringList());
        QCOMPARE(dialog->ui.filterValueLineEdit->text(), shown);
        // The picker fills just the line edit; nothing reaches the filter box until Add is
        // pressed.
        QCOMPARE(dialog->ui.filterTextEdit->toPlainText(), QString());
    }

    // What the picker puts into the line edit, before any Add: one value as it stands, several
    // as a bracketed list quoted by the type of the column chosen last, also after the user went
    // back to "Select column".
    void picked_values_fill_the_line_edit_data()
    {
        QTest::addColumn<QStringList>("columns_chosen");  // in the column combo box, in order
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<QString>("shown");
        // A single value is shown without quotes, even for a text column. The quotes are put on by
        // Add, which writes 'a' for the same pick.
        QTest::newRow("one text") << QStringList{"B"} << QStringList{"a"} << "a";
        QTest::newRow("one number") << QStringList{"A"} << QStringList{"1"} << "1";
        QTest::newRow("several texts") << QStringList{"B"} << QStringList{"a", "b"} << "['a', 'b']";
        QTest::newRow("several numbers") << QStringList{"A"} << QStringList{"1", "2"} << "[1, 2]";
        // Texts that read as numbers are quoted for a text column, and still so once the user went
        // back to "Select column": the column's type is kept with its name.
        QTest::newRow("number-like texts") << QStringList{"F"} << QStringList{"1", "2"} << "['1', '2']";
        QTest::newRow("number-like texts after Select column") << QStringList{"F", "Select column"}
                                                               << QStringList{"1", "2"} << "['1', '2']";
        // The counterpart to the row above: the kept type is numeric here, so the same two texts
        // stay without quotes.
        QTest::newRow("numbers after Select column") << QStringList{"A", "Select column"} << QStringList{"1", "2"}
                                                     << "[1, 2]";
    }
    void picked_values_fill_the_line_edit()
    {
        QFETCH(QStringList, columns_chosen);
        QFETCH(QStringList, picks);
        QFETCH(QString, shown);
        BoxRecorder recorder;
        auto dialog = make();
        for (const QString &column : std::as_const(columns_chosen))
            choose(dialog->ui.columnNameComboBox, column);
        auto watcher = pick(picks);
        QTest::mouseClick(dialog->ui.pickValueToolButton, Qt::LeftButton);
        QCOMPARE(recorder.texts(), QStringList());
        QCOMPARE(dialog->ui.filterValueLineEdit->text(), shown);
        // The line edit is still shown after the pick, and the pick alone has written no
        // condition.
        QVERIFY(dialog->ui.filterValueLineEdit->isVisible());
        QVERIFY(dialog->ui.filterTextEdit->toPlainText().isEmpty());
    }

    // "Select All" ticks every value; the list written is the values', without the entry itself.
    void select_all_picks_every_value_but_itself()
    {
        auto dialog = make(QStringLiteral("A"));
        QStringList values;
        auto watcher = testsupport::when_modal<PickUniqueValueDialog>([&values](PickUniqueValueDialog *picker) {
            QListWidget *list = picker->ui.listWidget;
            // One click on row 0 ticks all the other rows too, so the loop below reads the texts
            // and clicks nothing.
            testsupport::click_check_box(list, 0);
            for (int row = 1; row < list->count(); ++row)
                values << list->item(row)->text();
            QTest::mouseClick(picker->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(dialog->ui.pickValueToolButton, Qt::LeftButton);
        // A has five rows but four distinct values, 1, 2, 3 and 10, as the 2 occurs twice.
        QCOMPARE(values.size(), 4);
        // The expected text is built from the picker's own rows, so the test does not depend on
        // the order in which the provider returns them.
        QCOMPARE(dialog->ui.filterValueLineEdit->text(), QLatin1Char('[') + values.join(QStringLiteral(", ")) + QLatin1Char(']'));
        QVERIFY(!dialog->ui.filterValueLineEdit->text().contains(QStringLiteral("Select All")));
    }

    void cancel_after_ticking_takes_nothing()
    {
        auto dialog = make(QStringLiteral("B"), QVariant(QStringLiteral("b")));
        // Neither Accepted nor Rejected, so a callback that never ran cannot pass for a cancelled
        // picker.
        int result = -1;
        auto watcher = testsupport::when_modal<PickUniqueValueDialog>([&result](PickUniqueValueDialog *picker) {
            testsupport::click_check_box(picker->ui.listWidget, 0);  // ticks every value
            QTest::mouseClick(picker->ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            // Read inside the callback, right after the click, while the picker still exists.
            result = picker->result();
        });
        QTest::mouseClick(dialog->ui.pickValueToolButton, Qt::LeftButton);
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(dialog->ui.filterValueLineEdit->text(), QStringLiteral("b"));
        QVERIFY(dialog->ui.filterValueLineEdit->isVisible());
    }

    // OK in the picker with no value ticked (also after ticking and unticking "Select All")
    // leaves the value and the shown value widget as they were.
    void a_picker_closed_without_a_value_changes_nothing_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<int>("select_all_clicks");
        QTest::newRow("text column") << "B" << QVariant(QStringLiteral("b")) << 0;
        // The first click ticks every value, the second unticks them again, so OK finds nothing
        // ticked. The 7 must survive, and not turn into an empty list.
        QTest::newRow("number column, select all undone") << "A" << QVariant(qlonglong(7)) << 2;
        // For a date the editor is the value widget in use. A real pick would put the line edit in
        // its place; an empty one must not.
        QTest::newRow("date column") << "D" << QVariant() << 0;
    }
    void a_picker_closed_without_a_value_changes_nothing()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, cell);
        QFETCH(int, select_all_clicks);
        BoxRecorder recorder;
        auto dialog = make(column, cell);
        const QString value_before = dialog->ui.filterValueLineEdit->text();
        const QString date_before = dialog->ui.filterValueDateTimeEdit->text();
        const bool date_shown = dialog->ui.filterValueDateTimeEdit->isVisible();
        int result = -1;
        auto watcher = testsupport::when_modal<PickUniqueValueDialog>(
            [&result, select_all_clicks](PickUniqueValueDialog *picker) {
                for (int click = 0; click < select_all_clicks; ++click)
                    testsupport::click_check_box(picker->ui.listWidget, 0);
                QTest::mouseClick(picker->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
                result = picker->result();
            });
        QTest::mouseClick(dialog->ui.pickValueToolButton, Qt::LeftButton);
        // OK closes the picker as accepted even with nothing ticked, so the filter dialog cannot
        // tell from the result alone whether a value was picked.
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(recorder.boxes.isEmpty());
        QCOMPARE(dialog->ui.filterValueLineEdit->text(), value_before);
        QCOMPARE(dialog->ui.filterValueDateTimeEdit->isVisible(), date_shown);
        // Just one of the two value widgets is visible, the one that was there before the picker
        // opened.
        QCOMPARE(dialog->ui.filterValueLineEdit->isVisible(), !date_shown);
        QCOMPARE(dialog->ui.filterValueDateTimeEdit->text(), date_before);
    }

    // A provider that fails is reported as an uncaught error is: logged, named by its kind, with
    // its trace in the details; the filter dialog stays open with its value.
    void a_failing_provider_is_reported_and_changes_nothing()
    {
        BoxRecorder recorder;
        // Captures the log during the test so that the entry for the failure can be counted and
        // compared below.
        testsupport::LogCapture log(LogLevel::ERROR_LEVEL);
        // Built by hand because make() passes the working provider. This one throws before it ever
        // calls its receiver, so no values arrive.
        FilterDialog dialog(nullptr, state,
                            [](const QString &, int, const UniqueValueReceiver &) {
                                throw std::out_of_range("the worksheet is not loaded");
                            },
                            QStringLiteral("B"), QVariant(QStringLiteral("b")), df->column_names(), type_names(*df));
        dialog.show();
        QTest::mouseClick(dialog.ui.pickValueToolButton, Qt::LeftButton);
        // The message names the kind of the exception, out_of_range, in front of its text. The
        // list has one entry, so the failure is reported once.
        QCOMPARE(recorder.texts(),
                 QStringList{QStringLiteral("A system error occurred:\n\nout_of_range: the worksheet is not loaded")});
        QCOMPARE(recorder.boxes.first().title, QStringLiteral("Error"));
        // Compared by its beginning only, since what follows the first line of the trace is not
        // fixed here.
        QVERIFY2(recorder.boxes.first().details.startsWith(
                     QLatin1String("Exception traceback:\nout_of_range: the worksheet is not loaded")),
                 qPrintable(recorder.boxes.first().details));
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.first().startsWith(QLatin1String("Error occurred.\nTraceback:\nout_of_range: the worksheet")),
                 qPrintable(log.lines.first()));
        // The value clicked before the failure is still there and the dialog still open, so the
        // user can go on by typing.
        QCOMPARE(dialog.ui.filterValueLineEdit->text(), QStringLiteral("b"));
        QVERIFY(dialog.isVisible());
    }

    // A picked date takes the place of the editor (also one alone: the editor would otherwise
    // be written and the pick silently lost), until the next change of column.
    void picked_dates_replace_the_editor_data()
    {
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("rows");
        // The two dates are 0 and 2 days after the start of 1970, which are rows 0 and 2 of D.
        QTest::newRow("several") << QStringList{"1970-01-01 00:00:00", "1970-01-03 00:00:00"}
                                 << "col[D] == ['1970-01-01 00:00:00', '1970-01-03 00:00:00']" << "0,2";
        QTest::newRow("one") << QStringList{"1970-01-02 00:00:00"} << "col[D] == '1970-01-02 00:00:00'" << "1";
    }
    void picked_dates_replace_the_editor()
    {
        QFETCH(QStringList, picks);
        QFETCH(QString, after);
        QFETCH(QString, rows);
        // No cell is given, so the editor holds a date that was not picked. If Add wrote the
        // editor's date, the comparison with the picked one would fail.
        auto dialog = make(QStringLiteral("D"));
        auto watcher = pick(picks);
        QTest::mouseClick(dialog->ui.pickValueToolButton, Qt::LeftButton);
        // The two widgets have changed places, and Add takes the value from the one that is
        // visible.
        QVERIFY(dialog->ui.filterValueLineEdit->isVisible());
        QVERIFY(!dialog->ui.filterValueDateTimeEdit->isVisible());
        QTest::mouseClick(dialog->ui.addPushButton, Qt::LeftButton);
        const QString text = dialog->ui.filterTextEdit->toPlainText();
        QCOMPARE(text, after);
        QCOMPARE(kept_rows(*df, text), rows);
        // The line edit keeps the editor's place across a change of condition; only a change of
        // column brings the editor back.
        choose(dialog->ui.filterConditionComboBox, QStringLiteral("!= Does Not Equal"));
        QVERIFY(dialog->ui.filterValueLineEdit->isVisible());
        QVERIFY(!dialog->ui.filterValueDateTimeEdit->isVisible());
        // D is already the current column, so choosing it again would be no change. The way over A
        // makes it one and brings the editor back.
        choose(dialog->ui.columnNameComboBox, QStringLiteral("A"));
        choose(dialog->ui.columnNameComboBox, QStringLiteral("D"));
        QVERIFY(!dialog->ui.filterValueLineEdit->isVisible());
        QVERIFY(dialog->ui.filterValueDateTimeEdit->isVisible());
    }

    // Each row presses Add or the pick button while something is missing. The message tells what,
    // and nothing the user has entered or chosen may change.
    void user_errors_change_nothing_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("add without a column") << "" << "add" << "Please select a column to filter.";
        QTest::newRow("pick without a column") << "" << "pick" << "Please select a column to pick values.";
        QTest::newRow("add without a value") << "A" << "add"
                                             << "Please enter values to filter on,\nor select them using the ... button.";
    }
    void user_errors_change_nothing()
    {
        QFETCH(QString, column);
        QFETCH(QString, button);
        QFETCH(QString, message);
        BoxRecorder recorder;
        auto dialog = make(column);
        dialog->ui.filterTextEdit->setPlainText(QStringLiteral("col[A] > 1"));
        // Without a column a value is typed, so the test can see that the error does not empty the
        // line edit. The row with a column needs the field empty, as the missing value is its
        // error.
        if (column.isEmpty())
            QTest::keyClicks(dialog->ui.filterValueLineEdit, QStringLiteral("7"));
        // The choices and the value widgets as the user left them.
        auto snapshot = [&dialog] {
            // Gathers choices, value text and the visible and enabled states as strings, so that
            // one comparison covers them all and a failure shows which entry differs.
            const auto &ui = dialog->ui;
            return QStringList{ui.columnNameComboBox->currentText(), ui.filterConditionComboBox->currentText(),
                               ui.filterValueLineEdit->text(),
                               QString::number(ui.filterValueLineEdit->isVisible()),
                               QString::number(ui.filterValueLineEdit->isEnabled()),
                               QString::number(ui.filterValueDateTimeEdit->isVisible()),
                               QString::number(ui.pickValueToolButton->isVisible()),
                               QString::number(ui.pickValueToolButton->isEnabled())};
        };
        const QStringList before = snapshot();
        // The two buttons are of different classes, and the conditional operator needs one common
        // type, so the first is cast to their shared base class.
        QTest::mouseClick(button == QLatin1String("add") ? static_cast<QAbstractButton *>(dialog->ui.addPushButton)
                                                         : dialog->ui.pickValueToolButton,
                          Qt::LeftButton);
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral("An error occurred:\n\n") + message});
        QCOMPARE(recorder.boxes.first().title, QStringLiteral("Error"));
        QCOMPARE(dialog->ui.filterTextEdit->toPlainText(), QStringLiteral("col[A] > 1"));
        QCOMPARE(snapshot(), before);
    }

    void ok_with_an_empty_filter_adds_the_pending_condition_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("expression");
        // With an empty filter box, OK does the work of Add first: column A, the condition chosen
        // in the test and the typed 5 give col[A] > 5.
        QTest::newRow("added") << "A" << "5" << QStringList{} << "col[A] > 5";
        QTest::newRow("no column") << "" << "" << QStringList{QStringLiteral("An error occurred:\n\nPlease select a column to filter.")}
                                   << "";
        QTest::newRow("no value") << "A" << ""
                                  << QStringList{QStringLiteral(
                                         "An error occurred:\n\nPlease enter values to filter on,\nor select them using the ... button.")}
                                  << "";
    }
    void ok_with_an_empty_filter_adds_the_pending_condition()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QStringList, messages);
        QFETCH(QString, expression);
        BoxRecorder recorder;
        auto dialog = make();
        // On "Select column" the condition box has no entries, so a condition can be chosen only
        // once there is a column.
        if (!column.isEmpty()) {
            choose(dialog->ui.columnNameComboBox, column);
            choose(dialog->ui.filterConditionComboBox, QStringLiteral(">  Greater Than"));
        }
        // An empty value types nothing, which leaves the line edit empty for the two rows that
        // expect a message.
        QTest::keyClicks(dialog->ui.filterValueLineEdit, value);
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(recorder.texts(), messages);
        // Accepted also when the pending condition failed its check: the expression stays empty.
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->ui.filterTextEdit->toPlainText(), expression);
    }

    void ok_with_a_filter_accepts_it_unchanged()
    {
        auto dialog = make(QStringLiteral("A"));
        // A complete pending condition, col[A] == 3, that was never added. Because the filter box
        // is not empty, OK leaves it out and neither appends it nor asks about it.
        QTest::keyClicks(dialog->ui.filterValueLineEdit, QStringLiteral("3"));
        QTest::keyClicks(dialog->ui.filterTextEdit, QStringLiteral("not col[A] < 1"));
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->ui.filterTextEdit->toPlainText(), QStringLiteral("not col[A] < 1"));
    }

    void preselected_column_missing_leaves_select_column()
    {
        // The column name is not in the frame, so the combo box has no entry to select and stays
        // on its first one, with no conditions to offer.
        auto dialog = make(QStringLiteral("gone"), QVariant(QStringLiteral("v")));
        QCOMPARE(dialog->ui.columnNameComboBox->currentText(), FilterDialog::SELECT_COLUMN);
        QCOMPARE(dialog->ui.filterConditionComboBox->count(), 0);
        // The last chosen column stays the one the picker asks for.
        QCOMPARE(dialog->selected_column, QStringLiteral("gone"));
    }

    void value_free_condition_disables_the_value()
    {
        auto dialog = make(QStringLiteral("B"), QVariant(QStringLiteral("b")));
        QCOMPARE(dialog->ui.filterValueLineEdit->text(), QStringLiteral("b"));
        // Choosing a condition without a value empties the line edit as well as disabling it, so
        // no leftover value is shown beside "Is Blank".
        choose(dialog->ui.filterConditionComboBox, QStringLiteral("Is Blank"));
        QVERIFY(!dialog->ui.filterValueLineEdit->isEnabled());
        QVERIFY(!dialog->ui.pickValueToolButton->isEnabled());
        QCOMPARE(dialog->ui.filterValueLineEdit->text(), QString());
        choose(dialog->ui.filterConditionComboBox, QStringLiteral("Contains"));
        QVERIFY(dialog->ui.filterValueLineEdit->isEnabled());
    }

    // A value-free condition disables every value widget of the column's kind, the date-time
    // editor and the pick button included; a value-taking condition enables them again.
    void value_widgets_follow_the_condition_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("condition");  // a value-taking one, chosen after "Is Not Blank"
        // In each row "Is Not Blank" is chosen first and this condition second, so one run covers
        // both disabling and enabling.
        QTest::newRow("text") << "B" << "Contains";
        QTest::newRow("date") << "D" << ">  Greater Than";
        QTest::newRow("number") << "A" << "<= Less Than and Equal";
    }
    void value_widgets_follow_the_condition()
    {
        QFETCH(QString, column);
        QFETCH(QString, condition);
        auto dialog = make(column);
        // Called twice, once after each change of condition. It reads all three widgets whichever
        // of them is visible, so a hidden one left in the wrong state is found too.
        const auto enabled = [&dialog] {
            return QList<bool>{dialog->ui.filterValueLineEdit->isEnabled(), dialog->ui.filterValueDateTimeEdit->isEnabled(),
                               dialog->ui.pickValueToolButton->isEnabled()};
        };
        choose(dialog->ui.filterConditionComboBox, QStringLiteral("Is Not Blank"));
        QCOMPARE(enabled(), (QList<bool>{false, false, false}));
        QVERIFY(dialog->ui.filterValueLineEdit->text().isEmpty());
        choose(dialog->ui.filterConditionComboBox, condition);
        // All three are enabled, the hidden one included: for a date that is the line edit, which
        // a picked date will bring into view.
        QCOMPARE(enabled(), (QList<bool>{true, true, true}));
        // Shown and hidden follow the column, not the condition.
        QCOMPARE(dialog->ui.filterValueDateTimeEdit->isVisible(), column == QLatin1String("D"));
        QCOMPARE(dialog->ui.filterValueLineEdit->isVisible(), column != QLatin1String("D"));
    }

    void expression_is_highlighted_without_formula_names()
    {
        auto dialog = make();
        // QVERIFY leaves the test function when it fails, so the lines below do not use a null
        // highlighter.
        QVERIFY(dialog->highlighter);
        // The highlighter must work on the document of this filter box; attached to another one it
        // would exist and colour nothing here.
        QCOMPARE(dialog->highlighter->document(), dialog->ui.filterTextEdit->document());
        QVERIFY(!dialog->highlighter->vtl_formula_mode);
    }

    void tips()
    {
        BoxRecorder recorder;
        auto dialog = make();
        QTest::mouseClick(dialog->ui.tipPushButton, Qt::LeftButton);
        // Checked before first() is used, which needs a list that is not empty.
        QCOMPARE(recorder.boxes.size(), 1);
        QCOMPARE(recorder.boxes.first().title, QStringLiteral("Info"));
        // Compared as a whole, so blanks and line breaks count, such as the two blanks after
        // "filter box".
        QCOMPARE(recorder.boxes.first().text,
                 QStringLiteral("Filter Tips:\nYou can use the top section to add filters\n\nOr, you can manually type in "
                                "the filter box  \n\nComplex filters can be created with\n( ) and or not * / - +   such "
                                "as:\n\n(col[A] > col[B] or col[C] == 1) and col[D] < 2 \n\n2 * col[A] < col[B] / 3\n\n"
                                "not col[A] < 1\n\n"));
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the class with Q_OBJECT is declared in this .cpp file and not in a header.
QTEST_MAIN(TestFilterDialog)
#include "tst_filter_dialog.moc"
