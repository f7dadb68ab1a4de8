// The steps dialog driven as a user: the list and the edit button, removing steps, editing a
// filter, formula, code or SQL step, a new data source for the loading step, the ".dp" review,
// and the rows' texts and icons.
#include <QtTest>

#include "alertbox/prompt.h"
#include "commonwidgets/vtl_highlighter.h"
#include "commonwidgets/vtl_python_highlighter.h"
#include "commonwidgets/vtl_sql_highlighter.h"
#include "dialog_test_util.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "support/log_capture.h"
#include "prepdialogs/flex_edit_dialog.h"
#include "prepdialogs/steps_dialog.h"
#include "runtimecontext/app_state.h"
#include "browsebase/explore_task.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/conn/relational_conn_conf.h"
#include "vantrelcore/sampling/sampling_settings.h"

#include <QCloseEvent>
#include <QScopeGuard>
#include <QPointer>
#include <QPushButton>

using namespace vantrel;
using namespace vantrelcore;
using testsupport::BoxRecorder;
using testsupport::click_row;

namespace {

// QVariant::fromValue stores exactly the type it is given, so taking a ConnConfPtr here means
// value<ConnConfPtr>() finds the source again later. Wrapping a std::shared_ptr to a concrete
// class directly would store a different type in the variant.
Step load_step(const ConnConfPtr &conf)
{
    return Step(StepType::LOAD, {{StepParam::CONN_CONF, QVariant::fromValue(conf)}});
}

// The std::shared_ptr<LocalFileConnConf> turns into a ConnConfPtr on the way into load_step(), so
// the variant holds the base pointer type for a local file too.
Step local_load(const QString &path) { return load_step(std::make_shared<LocalFileConnConf>(path)); }

// Serves twice: sample_steps() encodes it into the code step, and the tests expect the editor to
// show it back. The line break and the indent make any loss of layout on the way visible.
const QString kCode = QStringLiteral("def clean(df):\n    return df");

// LOAD, filter, formula with two user-defined functions, code, SQL on table sales, sort.
QList<Step> sample_steps()
{
    // The tests address these steps by fixed row: 0 load, 1 filter, 2 formula, 3 code, 4 SQL, 5
    // sort. Reordering or inserting steps breaks those numbers. The sort step has to stay last,
    // because the dialog opens on the last row and several tests count on the edit button being
    // disabled there. The SQL step is encoded but carries no CODE_BLOCK_IS_ENCODED, and its editor
    // must still show plain SQL.
    return {
        local_load(QStringLiteral("/data/sales.csv")),
        Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[A] > 1")}}),
        Step(StepType::RUN_FORMULA,
             {{StepParam::NEW_COLUMN_NAME, QStringLiteral("total")},
              {StepParam::FORMULA_EXPRESSION, QStringLiteral("TWICE(col[A])")},
              {StepParam::UDF_DEF_CODE_LIST, QStringList{QStringLiteral("def TWICE(x):\n    return 2 * x"),
                                                         QStringLiteral("def HALF(x):\n    return x / 2")}}}),
        Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, Step::encode_code(kCode)},
                                  {StepParam::CODE_BLOCK_IS_ENCODED, true}}),
        Step(StepType::NODE_RUN_SQL, {{StepParam::TABLE_NAME, QStringLiteral("sales")},
                                      {StepParam::CODE_BLOCK, Step::encode_code(QStringLiteral("SELECT * FROM sales"))}}),
        Step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("A")}},
                              {StepParam::ASCENDING_LIST, QVariantList{true}}}),
    };
}

// Needs both the strike-out and pure red. A marked row that is edited afterwards stays struck out
// but turns green, so this returns false for it, and such a row has to be checked by its font and
// colour separately.
bool marked_for_removal(const QListWidgetItem *item)
{
    return item->font().strikeOut() && item->foreground().color() == QColor(255, 0, 0);
}

// QIcon has no equality operator, so both icons are rendered at 16x16 and their pixels compared.
// Two null icons count as the same image, which is why callers that compare against a possibly
// missing icon check isNull() as well.
bool same_image(const QIcon &a, const QIcon &b) { return a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage(); }

}  // namespace

// Drives StepsDialog through mouse clicks and then reads its widgets and public fields. Each test
// function and data row gets a fresh AppState from init(), builds a dialog with make() or by hand,
// clicks, and compares the steps the OK callback copied into ok_steps. Editors opened by "Edit
// Step" are modal and block the click that opens them, so a when_modal watcher has to be armed
// before that click and its returned timer kept alive until the click returns. A new loading
// source runs differently: the dialog hides, emits an ExploreTask through the state's signals, and
// the test calls the task's completion handler itself.
class TestStepsDialog : public QObject {
    Q_OBJECT
private:
    // Made in init() and deleted in cleanup(). The dialogs hold this pointer, so they must be gone
    // before cleanup() runs; as locals of the test functions they are, and the tests that create a
    // dialog with new wait for its deletion.
    runtimecontext::AppState *state = nullptr;
    // Number of times the callback from on_ok() ran. Expecting exactly 1 after OK and 0 after a
    // rejection catches both a missed and a doubled call.
    int ok_calls = 0;
    // The steps as the dialog held them when OK was pressed. It is a copy, so it stays readable
    // after the dialog has been destroyed.
    QList<Step> ok_steps;

    // The callback captures the test object, which outlives the dialogs made in its test
    // functions. It copies the list out of the dialog instead of keeping a reference to it.
    StepsDialog::OkCallback on_ok()
    {
        return [this](StepsDialog &dialog) {
            ++ok_calls;
            ok_steps = dialog.updated_step_list;
        };
    }
    // Shows the dialog without exec(), so control returns to the test at once. The show() is
    // needed: isVisible() on a child button is false as long as its window is hidden, and the
    // visibility checks would then say nothing. The default argument is evaluated per call, so
    // each dialog starts from newly built steps.
    std::unique_ptr<StepsDialog> make(const QList<Step> &steps = sample_steps())
    {
        auto dialog = std::make_unique<StepsDialog>(nullptr, state, steps, on_ok());
        dialog->show();
        return dialog;
    }

private Q_SLOTS:
    // QtTest calls this once before the first test function. The icon manager's icons have to
    // exist before a dialog fills its list with them.
    void initTestCase() { vantrel::icons_glbl.reset_icons(); }
    // QtTest calls this before each test function and again before each data row, so rows cannot
    // see each other's callback count, steps or signal connections.
    void init()
    {
        // The registry must be in place before a dialog is built or a test connects to
        // on_start_explore_task, since both reach it through state->signals.
        state = new runtimecontext::AppState;
        state->signals = new SignalRegistry(state);
        ok_calls = 0;
        ok_steps.clear();
        // In test mode the prompts are answered from Prompt::queue_answer() and can be read back
        // from Prompt::requests(). Tests expect exactly one request after their first prompt, so
        // none may be left over from an earlier row.
        Prompt::set_test_mode(true);
    }
    // QtTest also runs this after a test function that failed, so the prompt mode is restored and
    // the state freed in either case.
    void cleanup()
    {
        Prompt::set_test_mode(false);
        delete state;
    }

    // Six steps give rows 0 to 5, and the dialog must open with row 5 current, selected and
    // recorded in selected_step_id. It also pins down the list mode: "Remove all" is visible,
    // while the two buttons of the command review are not.
    void opens_on_the_last_step()
    {
        auto dialog = make();
        QListWidget *list = dialog->ui.stepsListWidget;
        QCOMPARE(list->count(), 6);
        // The text counts from one while rows and selected_step_id count from zero, so row 0 reads
        // "1)" and row 1 reads "2)".
        QCOMPARE(list->item(0)->text(), QStringLiteral("1) Load data from sales.csv"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("2) Filter: col[A] > 1"));
        QCOMPARE(list->currentRow(), 5);
        QVERIFY(list->item(5)->isSelected());
        QCOMPARE(dialog->selected_step_id, 5);
        QVERIFY(!dialog->ui.viewEditStepPushButton->isEnabled());  // a sort step cannot be edited
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Steps"));
        QVERIFY(dialog->ui.removeAllSteps->isVisible());
        QVERIFY(!dialog->ui.editDPPushButton->isVisible());
        QVERIFY(!dialog->ui.showDPErrorsPushButton->isVisible());
        QVERIFY(!dialog->change_made);
        // Measured against a plain QListWidget instead of a fixed number, because the default font
        // size depends on the platform.
        QCOMPARE(list->font().pointSize(), QListWidget().font().pointSize() + 2);
    }

    // Built from the step list alone: no callback, no tab, the list mode with empty texts.
    void defaults_of_a_bare_dialog()
    {
        StepsDialog dialog(nullptr, state, sample_steps());
        QVERIFY(!dialog._on_ok);
        QCOMPARE(dialog.parent_tab_id, std::optional<int>());
        QVERIFY(dialog.dp_content.isEmpty());
        QVERIFY(dialog.dp_errors.isEmpty());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Steps"));
        dialog.show();
        // With no callback set, OK must still close the dialog as accepted instead of trying to
        // call one.
        QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void edit_button_follows_the_step_kind()
    {
        auto dialog = make();
        // Indexed by row of sample_steps(); only the sort step in row 5 is not editable. The
        // dialog opens on that row, so the button has to switch on at the first click and off
        // again at the last.
        const QList<bool> editable{true, true, true, true, true, false};
        for (int row = 0; row < editable.size(); ++row) {
            click_row(dialog->ui.stepsListWidget, row);
            QCOMPARE(dialog->selected_step_id, row);
            QCOMPARE(dialog->ui.viewEditStepPushButton->isEnabled(), editable.at(row));
        }
    }

    // Every kind of step: "Edit Step" opens the loading step and the filter, formula, code and
    // SQL steps, and no other kind.
    void edit_button_for_every_kind_data()
    {
        // The kind travels as an int and is cast back to StepType in the test function.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("editable");
        const QList<StepType> editable{StepType::LOAD, StepType::RUN_FILTER, StepType::RUN_FORMULA, StepType::RUN_CODE,
                                       StepType::NODE_RUN_SQL};
        // Rows come from StepTypes::all(), so a kind added there is tested without touching this
        // table. It is expected not to be editable until it is also put in the list above.
        for (StepType kind : StepTypes::all())
            QTest::newRow(qPrintable(StepTypes::name(kind))) << int(kind) << editable.contains(kind);
    }
    void edit_button_for_every_kind()
    {
        QFETCH(int, kind);
        QFETCH(bool, editable);
        const StepType step_type = StepType(kind);
        // Kinds other than LOAD get no parameters at all: the dialog has to list and select such a
        // step all the same, because the edit button depends on the kind alone and not on what the
        // step holds.
        const Step step = step_type == StepType::LOAD ? local_load(QStringLiteral("/data/sales.csv")) : Step(step_type, {});
        // Opened on a sort step, which cannot be edited, then the user picks the step.
        auto dialog = make({step, Step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("A")}},
                                                         {StepParam::ASCENDING_LIST, QVariantList{true}}})});
        // Confirms the starting state. With two steps the dialog opens on row 1, the sort step, so
        // a button found enabled further down was enabled by the click on row 0.
        QVERIFY(!dialog->ui.viewEditStepPushButton->isEnabled());
        click_row(dialog->ui.stepsListWidget, 0);
        QCOMPARE(dialog->selected_step_id, 0);
        QCOMPARE(dialog->ui.viewEditStepPushButton->isEnabled(), editable);
    }

    // The callback runs on every accepted close, changed or not. It is the two flags, both still
    // false here, that tell the caller nothing has to be redone.
    void ok_without_changes_still_calls_back()
    {
        auto dialog = make();
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(ok_calls, 1);
        QCOMPARE(ok_steps.size(), 6);
        QVERIFY(!dialog->change_made);
        QVERIFY(!dialog->load_step_changed);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    // OK closes the dialog first and only then hands it to the callback: the callback finds it
    // accepted and hidden, the marked rows 2 and 4 gone from the list, the marks themselves kept.
    void callback_sees_the_accepted_dialog()
    {
        const QList<Step> steps = sample_steps();
        // The defaults are the opposite of what is expected, so a callback that never ran, or ran
        // before the dialog closed, leaves a value the comparisons below reject.
        struct Seen {
            int calls = 0;
            int result = -1;
            bool visible = true;
            QList<Step> steps;
            QList<int> removed;
        } seen;
        auto dialog = std::make_unique<StepsDialog>(nullptr, state, steps, [&seen](StepsDialog &d) {
            ++seen.calls;
            seen.result = d.result();
            seen.visible = d.isVisible();
            seen.steps = d.updated_step_list;
            seen.removed = d.removed_step_id_list;
        });
        dialog->show();
        // Marked from the bottom up so that the expected {2, 4} also shows that the marks are
        // sorted. Marking does not take a row out of the list, so row 2 still means the formula
        // step after row 4 was marked.
        for (int row : {4, 2}) {
            click_row(dialog->ui.stepsListWidget, row);
            QTest::mouseClick(dialog->ui.removeStep, Qt::LeftButton);
        }
        // Puts the result at a value that is neither Accepted nor Rejected, so the Accepted seen
        // in the callback can only come from this press of OK.
        dialog->setResult(-1);
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(seen.calls, 1);
        QCOMPARE(seen.result, int(QDialog::Accepted));
        QVERIFY(!seen.visible);
        // Of the rows 0 to 5, the marked 2 and 4 are dropped, which leaves the load, filter, code
        // and sort steps in their old order. The mark numbers still refer to the rows before the
        // drop.
        QCOMPARE(seen.steps, (QList<Step>{steps.at(0), steps.at(1), steps.at(3), steps.at(5)}));
        QCOMPARE(seen.removed, (QList<int>{2, 4}));
        QCOMPARE(dialog->removed_step_id_list, (QList<int>{2, 4}));
    }

    void remove_steps_one_by_one()
    {
        // Has to exist before the first click that may bring up an error box, as its list of texts
        // is what the refusals are checked against.
        BoxRecorder recorder;
        auto dialog = make();
        QListWidget *list = dialog->ui.stepsListWidget;
        click_row(list, 2);
        QTest::mouseClick(dialog->ui.removeStep, Qt::LeftButton);
        QVERIFY(marked_for_removal(list->item(2)));
        QVERIFY(!list->item(2)->isSelected());
        QCOMPARE(dialog->removed_step_id_list, QList<int>{2});
        // After a removal the next row becomes current and selected, so repeated presses walk down
        // the list. Here the mark on row 2 moves the selection to row 3.
        QCOMPARE(list->currentRow(), 3);
        QVERIFY(list->item(3)->isSelected());
        QCOMPARE(dialog->selected_step_id, 3);
        QVERIFY(dialog->change_made);

        // Removing a marked row again records it once; the row stays struck out and the next
        // row becomes current again.
        click_row(list, 2);
        QTest::mouseClick(dialog->ui.removeStep, Qt::LeftButton);
        QCOMPARE(dialog->removed_step_id_list, QList<int>{2});
        QVERIFY(marked_for_removal(list->item(2)));
        QVERIFY(!list->item(2)->isSelected());
        QCOMPARE(list->currentRow(), 3);
        QVERIFY(list->item(3)->isSelected());
        QCOMPARE(dialog->selected_step_id, 3);
        QVERIFY(dialog->change_made);

        // The last row: no current row afterwards, so a second press has nothing selected.
        click_row(list, 5);
        QTest::mouseClick(dialog->ui.removeStep, Qt::LeftButton);
        QCOMPARE(dialog->removed_step_id_list, (QList<int>{2, 5}));
        QVERIFY(!list->currentItem());
        // With row 5 marked there is no next row, so no item is current, but selected_step_id
        // keeps the last row that was picked. The two can differ, and code must not take one for
        // the other.
        QCOMPARE(dialog->selected_step_id, 5);
        QTest::mouseClick(dialog->ui.removeStep, Qt::LeftButton);

        click_row(list, 0);
        QTest::mouseClick(dialog->ui.removeStep, Qt::LeftButton);
        // The two refusals in the order they were caused: the press with nothing selected after
        // row 5, then the press on the loading step in row 0.
        QCOMPARE(recorder.texts(), (QStringList{QStringLiteral("An error occurred:\n\nPlease select a step to remove."),
                                                QStringLiteral("An error occurred:\n\nCannot remove data loading step.")}));
        QVERIFY(!marked_for_removal(list->item(0)));

        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(ok_calls, 1);
        QList<StepType> kinds;
        for (const Step &step : ok_steps)
            kinds << step.step_type;
        // Rows 2 (formula) and 5 (sort) were marked, so of the six steps the load, filter, code
        // and SQL steps are left. The refused removal of row 0 has no effect on the result.
        QCOMPARE(kinds, (QList<StepType>{StepType::LOAD, StepType::RUN_FILTER, StepType::RUN_CODE, StepType::NODE_RUN_SQL}));
    }

    // A refused removal shows its user error (or, with a row selected but none current, does
    // nothing at all) and leaves the list, the marks and the change flag as they were.
    void refused_removals_change_nothing_data()
    {
        QTest::addColumn<int>("row");  // the row made current and selected; -1: nothing selected
        QTest::addColumn<bool>("current");  // false: the row is selected but no row is current
        QTest::addColumn<QString>("message");  // empty: no box either
        QTest::newRow("nothing selected") << -1 << true << "Please select a step to remove.";
        QTest::newRow("the loading step") << 0 << true << "Cannot remove data loading step.";
        // Selection and current row are separate things in a QListWidget. This row pulls them
        // apart to check that a removal needs both.
        QTest::newRow("selected, none current") << 2 << false << "";
    }
    void refused_removals_change_nothing()
    {
        QFETCH(int, row);
        QFETCH(bool, current);
        QFETCH(QString, message);
        BoxRecorder recorder;
        auto dialog = make();
        QListWidget *list = dialog->ui.stepsListWidget;
        // clearSelection() leaves the current row where it is, so the dialog still has row 5
        // current but nothing selected. The "Please select" message must therefore depend on the
        // selection and not on the current row.
        if (row >= 0)
            click_row(list, row);
        else
            list->clearSelection();
        // The current row is cleared first and the row selected afterwards through its item, which
        // does not make it current again. The two comparisons confirm the mixed state, one
        // selected item and currentRow() at -1, before the button is pressed.
        if (!current) {
            list->setCurrentItem(nullptr);
            list->item(row)->setSelected(true);
            QCOMPARE(list->currentRow(), -1);
            QCOMPARE(list->selectedItems().size(), 1);
        }
        QTest::mouseClick(dialog->ui.removeStep, Qt::LeftButton);
        if (message.isEmpty()) {
            QVERIFY(recorder.boxes.isEmpty());
        } else {
            // QCOMPARE leaves the function when it fails, so the title on the next line is read
            // only when exactly one box was recorded.
            QCOMPARE(recorder.texts(), QStringList{QStringLiteral("An error occurred:\n\n") + message});
            QCOMPARE(recorder.boxes.first().title, QStringLiteral("Error"));
        }
        QVERIFY(!dialog->change_made);
        QVERIFY(dialog->removed_step_id_list.isEmpty());
        QCOMPARE(list->count(), 6);
        for (int i = 0; i < list->count(); ++i)
            QVERIFY(!marked_for_removal(list->item(i)));
    }

    // Without a loading step first, row 0 can be removed too; marks made out of order are
    // kept in ascending order. An empty list has nothing to mark.
    void removal_order_and_first_row_without_loading()
    {
        BoxRecorder recorder;
        QList<Step> steps = sample_steps();
        // Drops the loading step, so the rows are now 0 filter, 1 formula, 2 code, 3 SQL and 4
        // sort. The ban on removing row 0 applies to a loading step and not to the position.
        steps.removeFirst();
        auto dialog = make(steps);
        QListWidget *list = dialog->ui.stepsListWidget;
        for (int row : {4, 0, 1}) {
            click_row(list, row);
            QTest::mouseClick(dialog->ui.removeStep, Qt::LeftButton);
            QVERIFY(marked_for_removal(list->item(row)));
        }
        // Marked in the order 4, 0, 1 and kept as 0, 1, 4.
        QCOMPARE(dialog->removed_step_id_list, (QList<int>{0, 1, 4}));
        QVERIFY(recorder.texts().isEmpty());

        auto empty = make({});
        QCOMPARE(empty->ui.stepsListWidget->count(), 0);
        QVERIFY(!empty->change_made);
        QTest::mouseClick(empty->ui.removeAllSteps, Qt::LeftButton);
        QCOMPARE(empty->ui.stepsListWidget->count(), 0);
        QVERIFY(empty->removed_step_id_list.isEmpty());
        // "Remove all" raises the change flag even when there was no row to mark.
        QVERIFY(empty->change_made);
    }

    void remove_all_keeps_the_loading_step_data()
    {
        QTest::addColumn<bool>("starts_with_load");
        QTest::newRow("loading step first") << true;
        QTest::newRow("no loading step") << false;
    }
    void remove_all_keeps_the_loading_step()
    {
        QFETCH(bool, starts_with_load);
        QList<Step> steps = sample_steps();
        // Without the loading step five rows remain and all of them can be marked; with it, row 0
        // has to be spared.
        if (!starts_with_load)
            steps.removeFirst();
        auto dialog = make(steps);
        QListWidget *list = dialog->ui.stepsListWidget;
        if (starts_with_load) {
            // A new source for the loading step first: its row turns green until the rows are
            // made anew.
            ExploreTaskPtr task;
            // Keeps the task the dialog emits, so that the test can finish the selection itself by
            // calling the task's handler.
            state->signals->connect_to_on_start_explore_task(state, [&](const ExploreTaskPtr &t) { task = t; });
            click_row(list, 0);
            QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
            QVERIFY(task);
            // Plays the part of a user who picks another file. The dialog takes the new source,
            // shows itself again and paints row 0 green, which gives "Remove all" a coloured row
            // to reset.
            task->task_complete_handler(
                task, ExploreResult::make({.conn_conf = std::make_shared<LocalFileConnConf>(QStringLiteral("/data/new.csv")),
                                           .sampling_settings = std::make_shared<SamplingSettings>()}));
            QCOMPARE(list->item(0)->foreground().color(), QColor(0, 128, 0));
        }
        // The second press works on rows that are already marked and must give the same list,
        // texts and marks as the first, with no row recorded twice.
        for (int press = 0; press < 2; ++press) {
            QTest::mouseClick(dialog->ui.removeAllSteps, Qt::LeftButton);
            QCOMPARE(list->count(), steps.size());
            QList<int> expected;
            for (int row = 0; row < list->count(); ++row) {
                // The loading step is spared only when it is in row 0. Its foreground must be back
                // at the default brush, which shows that the green from the new source went away
                // when the rows were rebuilt.
                const bool kept = row == 0 && starts_with_load;
                QCOMPARE(marked_for_removal(list->item(row)), !kept);
                if (kept)
                    QCOMPARE(list->item(row)->foreground(), QBrush());
                // Rows rebuilt by "Remove all" carry text but no icon, unlike those of the first
                // filling.
                QVERIFY(list->item(row)->icon().isNull());
                QCOMPARE(list->item(row)->text(), StepsDialog::_get_step_text(dialog->updated_step_list, row));
                if (!kept)
                    expected << row;
            }
            QCOMPARE(dialog->removed_step_id_list, expected);
            // No row is made current or selected, so the edit button keeps the step it had.
            QCOMPARE(list->currentRow(), -1);
            QVERIFY(list->selectedItems().isEmpty());
            // Rebuilding the rows does not touch selected_step_id. It is 0 where the loading step
            // was clicked above, and otherwise the last row the dialog opened on, 5 - 1 = 4.
            QCOMPARE(dialog->selected_step_id, starts_with_load ? 0 : int(steps.size()) - 1);
        }
        QVERIFY(dialog->change_made);
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // The marked steps are dropped on OK: one step is left when the list starts with a loading
        // step, and an empty list is handed back when it does not.
        QCOMPARE(ok_steps.size(), starts_with_load ? 1 : 0);
    }

    // Cancel, Esc and the window's close button all reject: the marked rows stay in the list,
    // and the callback is not called.
    void cancel_hands_nothing_back_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("close button") << "close";
    }
    void cancel_hands_nothing_back()
    {
        QFETCH(QString, way);
        auto dialog = make();
        // Gives the dialog something to lose: five of the six rows are marked, and none of that
        // may reach the caller.
        QTest::mouseClick(dialog->ui.removeAllSteps, Qt::LeftButton);
        // A new QDialog already reports Rejected (0), so without this the check of the result
        // would pass even if nothing had set it.
        dialog->setResult(-1);
        if (way == QLatin1String("cancel")) {
            QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        } else if (way == QLatin1String("escape")) {
            // The key goes to the list and not to the dialog, as it would for a user working in
            // the list. It has to travel up from there to reject the dialog.
            dialog->ui.stepsListWidget->setFocus();
            QTest::keyClick(dialog->ui.stepsListWidget, Qt::Key_Escape);
        } else {
            QCloseEvent close;  // as the window system sends it for the close button
            QCoreApplication::sendEvent(dialog.get(), &close);
        }
        QCOMPARE(ok_calls, 0);
        // Steps are dropped from updated_step_list only on OK. After a rejection all six are still
        // there next to the five marks for rows 1 to 5.
        QCOMPARE(dialog->updated_step_list.size(), 6);
        QCOMPARE(dialog->removed_step_id_list.size(), 5);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
    }

    void edit_a_step_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("wraps");
        // The blanks around the typed filter are deliberate: the text must be stored exactly as
        // typed, without trimming.
        QTest::newRow("filter") << 1 << "Edit Filter Step" << "col[A] > 1" << "  col[A] > 5 or col[B] == 'x'  " << true;
        QTest::newRow("formula") << 2 << "Edit Formula Step" << "TWICE(col[A])" << "HALF(col[A])" << true;
        // The accented letters take two bytes each in UTF-8, so encoding the text as Latin-1
        // instead would give a different Base64 string and fail the comparison.
        QTest::newRow("code") << 3 << "Edit Code Step" << kCode
                              << "def clean(df):\n    # café, naïve\n    return df.head(3)" << false;
        // "sales_2024" still contains the step's table name "sales", which is enough for the
        // statement to be accepted. SQL has no row with an empty text, as that could not contain
        // the name.
        QTest::newRow("sql") << 4 << "Edit SQL Step" << "SELECT * FROM sales" << "SELECT a FROM sales_2024" << false;
        // No text is refused: an emptied one is written back like any other.
        QTest::newRow("empty filter") << 1 << "Edit Filter Step" << "col[A] > 1" << "" << true;
        QTest::newRow("empty formula") << 2 << "Edit Formula Step" << "TWICE(col[A])" << "" << true;
        QTest::newRow("empty code") << 3 << "Edit Code Step" << kCode << "" << false;
    }
    void edit_a_step()
    {
        QFETCH(int, row);
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(bool, wraps);
        BoxRecorder recorder;
        // Kept by the test while the dialog works on its own list, so that the last comparison can
        // show whether an edit wrote through to the caller's steps.
        const QList<Step> original = sample_steps();
        auto dialog = make(original);
        QListWidget *list = dialog->ui.stepsListWidget;
        click_row(list, row);
        QString seen;
        bool first_button_hidden = false;
        QWidget *editor_parent = nullptr;
        // Runs while the click on "Edit Step" below is still blocked in the editor. It records
        // what can be checked after the editor is gone, types the new text and presses OK, which
        // lets that click return.
        auto watcher = testsupport::when_modal<FlexEditDialog>([&](FlexEditDialog *editor) {
            seen = editor->ui.mainPlainTextEdit->toPlainText();
            first_button_hidden = editor->ui.firstPushButton->isHidden();
            editor_parent = editor->parentWidget();
            QCOMPARE(editor->windowTitle(), title);
            QCOMPARE(editor->size(), QSize(600, 400));
            // Filter and formula editors wrap their text; code and SQL editors keep their lines
            // whole.
            QCOMPARE(editor->ui.mainPlainTextEdit->wordWrapMode() != QTextOption::NoWrap, wraps);
            QVERIFY(!editor->ui.secondPushButton->isVisible());
            editor->ui.mainPlainTextEdit->setPlainText(typed);
            QTest::mouseClick(editor->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        // Returns only after the editor was closed, so the variables filled in the watcher can be
        // read from the next line on.
        QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        QCOMPARE(seen, shown);
        // The editor belongs to the steps dialog: it opens over it, not as a window of its own.
        QCOMPARE(editor_parent, static_cast<QWidget *>(dialog.get()));
        // Only the formula step, which carries user-defined functions, offers a button of the form.
        QCOMPARE(first_button_hidden, title != QLatin1String("Edit Formula Step"));
        QVERIFY(recorder.boxes.isEmpty());

        const Step &step = dialog->updated_step_list.at(row);
        switch (step.step_type) {
        case StepType::RUN_FILTER: QCOMPARE(step.param(StepParam::FILTER_EXPRESSION).toString(), typed); break;
        case StepType::RUN_FORMULA:
            QCOMPARE(step.param(StepParam::FORMULA_EXPRESSION).toString(), typed);
            // Editing the expression must leave the functions it calls in place, or the formula
            // could no longer find TWICE or HALF.
            QCOMPARE(step.param(StepParam::UDF_DEF_CODE_LIST), original.at(row).param(StepParam::UDF_DEF_CODE_LIST));
            break;
        default:
            // Stored as Base64 of the UTF-8 bytes; decoding gives the text back.
            QCOMPARE(step.param(StepParam::CODE_BLOCK).toString(), QString::fromLatin1(typed.toUtf8().toBase64()));
            QCOMPARE(step.decoded_code(), typed);
            break;
        }
        QCOMPARE(list->item(row)->text(), StepsDialog::_get_step_text(dialog->updated_step_list, row));
        QCOMPARE(list->item(row)->foreground().color(), QColor(0, 128, 0));
        // An edited row loses its selection, which lets its green text show, but it stays current,
        // so "Edit Step" still refers to the same step.
        QVERIFY(!list->item(row)->isSelected());
        QCOMPARE(list->currentRow(), row);
        QVERIFY(dialog->change_made);
        // The caller's steps are untouched.
        QCOMPARE(original.at(row), sample_steps().at(row));
    }

    // A code step may carry its block as plain code: the editor shows it as it stands, and the
    // edited block is stored in Base64 and marked so, so that the step runs what was typed.
    void plain_code_block_is_shown_and_stored_encoded()
    {
        QList<Step> steps = sample_steps();
        // Replaces only the code step. The flag is false, so the block is plain text, and an
        // editor that tried to decode it would not show kCode.
        steps[3] = Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, kCode}, {StepParam::CODE_BLOCK_IS_ENCODED, false}});
        auto dialog = make(steps);
        click_row(dialog->ui.stepsListWidget, 3);
        const QString typed = QStringLiteral("def clean(df):\n    return df.tail(2)");
        QString seen;
        auto watcher = testsupport::when_modal<FlexEditDialog>([&](FlexEditDialog *editor) {
            seen = editor->ui.mainPlainTextEdit->toPlainText();
            editor->ui.mainPlainTextEdit->setPlainText(typed);
            QTest::mouseClick(editor->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        QCOMPARE(seen, kCode);
        const Step &step = dialog->updated_step_list.at(3);
        QCOMPARE(step.param(StepParam::CODE_BLOCK).toString(), QString::fromLatin1(typed.toUtf8().toBase64()));
        // The flag has to change together with the block. If it stayed false, the Base64 text
        // stored above would be taken for the code itself and decoded_code() would not return what
        // was typed.
        QCOMPARE(step.param(StepParam::CODE_BLOCK_IS_ENCODED).toBool(), true);
        QCOMPARE(step.decoded_code(), typed);
        QVERIFY(dialog->change_made);
    }

    void unchanged_or_cancelled_edit_changes_nothing_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("OK without a change") << int(QDialogButtonBox::Ok);
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel);
    }
    void unchanged_or_cancelled_edit_changes_nothing()
    {
        QFETCH(int, button);
        auto dialog = make();
        click_row(dialog->ui.stepsListWidget, 1);
        // For Cancel the text is changed first, so there is something to discard. For OK it is
        // left alone, so the dialog has to notice that the text is the same and not count it as an
        // edit.
        auto watcher = testsupport::when_modal<FlexEditDialog>([button](FlexEditDialog *editor) {
            if (button == QDialogButtonBox::Cancel)
                editor->ui.mainPlainTextEdit->setPlainText(QStringLiteral("changed"));
            QTest::mouseClick(editor->ui.buttonBox->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
        });
        QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        QCOMPARE(dialog->updated_step_list.at(1), sample_steps().at(1));
        QVERIFY(!dialog->change_made);
        // No brush means the row was not painted green as a changed one.
        QVERIFY(dialog->ui.stepsListWidget->item(1)->foreground().style() == Qt::NoBrush);
    }

    // A row marked for removal can still be edited: it turns green, stays struck out and its
    // step is dropped on OK. A second edit right after the first opens the same step again.
    void edit_of_a_marked_row_and_a_second_edit()
    {
        auto dialog = make();
        QListWidget *list = dialog->ui.stepsListWidget;
        click_row(list, 1);
        QTest::mouseClick(dialog->ui.removeStep, Qt::LeftButton);
        // Marking row 1 moved the selection on to row 2, so row 1 has to be clicked again before
        // it can be edited.
        click_row(list, 1);
        QStringList seen;
        // The second round presses "Edit Step" without clicking the row again, although the first
        // edit deselected it. The button works from selected_step_id, which is still 1, so the
        // second editor opens with the first round's "col[A] > 2".
        for (const QString &typed : {QStringLiteral("col[A] > 2"), QStringLiteral("col[A] > 3")}) {
            auto watcher = testsupport::when_modal<FlexEditDialog>([&seen, typed](FlexEditDialog *editor) {
                seen << editor->ui.mainPlainTextEdit->toPlainText();
                editor->ui.mainPlainTextEdit->setPlainText(typed);
                QTest::mouseClick(editor->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
            QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("col[A] > 1"), QStringLiteral("col[A] > 2")}));
        QCOMPARE(dialog->updated_step_list.at(1).param(StepParam::FILTER_EXPRESSION).toString(),
                 QStringLiteral("col[A] > 3"));
        QCOMPARE(list->item(1)->text(), StepsDialog::_get_step_text(dialog->updated_step_list, 1));
        QVERIFY(list->item(1)->font().strikeOut());
        // Green from the edit replaces the red of the mark, while the strike-out stays. The mark
        // that counts is the entry in removed_step_id_list and not the colour.
        QCOMPARE(list->item(1)->foreground().color(), QColor(0, 128, 0));
        QCOMPARE(dialog->removed_step_id_list, QList<int>{1});
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // Six steps less the marked filter. The edit did not take the mark back.
        QCOMPARE(ok_steps.size(), 5);
        for (const Step &step : std::as_const(ok_steps))
            QVERIFY(step.step_type != StepType::RUN_FILTER);
    }

    void sql_without_its_table_reopens_the_editor()
    {
        BoxRecorder recorder;
        auto dialog = make();
        click_row(dialog->ui.stepsListWidget, 4);
        // The table name appears here only in capitals. That is refused for the table "sales", so
        // the name is compared with regard to case.
        const QString typed = QStringLiteral("SELECT 1 FROM SALES");
        QString reopened_with;
        // Declared outside the first watcher's function because it must stay alive after that
        // function has returned: the second editor opens only after the first has closed.
        std::unique_ptr<QTimer> second;
        // The second watcher is armed before OK is pressed in the first editor. The error box and
        // the reopened editor both come up inside the one click on "Edit Step", so afterwards
        // there would be no chance to arm it.
        auto first = testsupport::when_modal<FlexEditDialog>([&](FlexEditDialog *editor) {
            second = testsupport::when_modal<FlexEditDialog>([&](FlexEditDialog *again) {
                reopened_with = again->ui.mainPlainTextEdit->toPlainText();
                QTest::mouseClick(again->ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            });
            editor->ui.mainPlainTextEdit->setPlainText(typed);
            QTest::mouseClick(editor->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        QCOMPARE(recorder.texts(),
                 QStringList{QStringLiteral("An error occurred:\n\nCould not find table name\nsales\nin the updated SQL "
                                            "statement.\n\nPlease continue using the table name when you first "
                                            "authored the SQL statement")});
        // The reopened editor shows the refused text and not the stored one, so the user can
        // correct it without typing it again.
        QCOMPARE(reopened_with, typed);
        QCOMPARE(dialog->updated_step_list.at(4), sample_steps().at(4));
        QVERIFY(!dialog->change_made);
        // Its row stays as it was: the old statement's text, not marked as changed.
        QListWidgetItem *row = dialog->ui.stepsListWidget->item(4);
        QCOMPARE(row->text(), StepsDialog::_get_step_text(sample_steps(), 4));
        QCOMPARE(row->foreground().style(), Qt::NoBrush);
    }

    void formula_offers_its_user_defined_functions()
    {
        auto dialog = make();
        click_row(dialog->ui.stepsListWidget, 2);
        QString viewer_title;
        QString viewer_text;
        bool viewer_read_only = false;
        QSize viewer_size;
        bool viewer_wraps = true;
        QList<QAbstractButton *> viewer_buttons;
        QWidget *viewer_parent = nullptr;
        // Filled inside the editor's watcher but declared here, so that the timer lives as long as
        // the viewer may need it.
        std::unique_ptr<QTimer> viewer_watch;
        auto editor_watch = testsupport::when_modal<FlexEditDialog>([&](FlexEditDialog *editor) {
            QVERIFY(editor->ui.firstPushButton->isVisible());
            QCOMPARE(editor->ui.firstPushButton->text(), QStringLiteral("View UDF code"));
            // The editor is still modal when this is armed, so the handler can be given the editor
            // itself. It is ignored there, and the checks apply to the viewer alone.
            viewer_watch = testsupport::when_modal<FlexEditDialog>([&, editor](FlexEditDialog *viewer) {
                if (viewer == editor)
                    return;
                viewer_title = viewer->windowTitle();
                viewer_parent = viewer->parentWidget();
                viewer_text = viewer->ui.mainPlainTextEdit->toPlainText();
                viewer_read_only = viewer->ui.mainPlainTextEdit->isReadOnly();
                viewer_size = viewer->size();
                viewer_wraps = viewer->ui.mainPlainTextEdit->wordWrapMode() != QTextOption::NoWrap;
                QVERIFY(!viewer->ui.firstPushButton->isVisible());
                // Both of the form's own buttons are put away, not merely off screen.
                QVERIFY(viewer->ui.firstPushButton->isHidden());
                QVERIFY(viewer->ui.secondPushButton->isHidden());
                viewer_buttons = viewer->ui.buttonBox->buttons();
                // The viewer has no OK or Cancel, only Close, as there is nothing to accept in a
                // read-only text.
                QCOMPARE(viewer_buttons.size(), 1);
                QTest::mouseClick(viewer->ui.buttonBox->button(QDialogButtonBox::Close), Qt::LeftButton);
            });
            // This click returns once the viewer has been closed by its own watcher. Only then is
            // the editor cancelled, so the two windows close in the reverse order of their
            // opening.
            QTest::mouseClick(editor->ui.firstPushButton, Qt::LeftButton);
            QTest::mouseClick(editor->ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        QCOMPARE(viewer_title, QStringLiteral("User Defined Function (UDF) code"));
        // Like the editor, the viewer belongs to the steps dialog.
        QCOMPARE(viewer_parent, static_cast<QWidget *>(dialog.get()));
        // Each function is followed by two line breaks, the last one included, so the text ends in
        // a blank line. The separator is added after every function and not placed between them.
        QCOMPARE(viewer_text, QStringLiteral("def TWICE(x):\n    return 2 * x\n\ndef HALF(x):\n    return x / 2\n\n"));
        QVERIFY(viewer_read_only);
        // Code lines keep their layout: the viewer opens at the editors' size and does not wrap.
        QCOMPARE(viewer_size, QSize(600, 400));
        QVERIFY(!viewer_wraps);
        QCOMPARE(dialog->udf_codes, viewer_text);
    }

    // The key alone offers the viewer, even when its list is empty; the viewer is then empty.
    void formula_with_an_empty_function_list_offers_the_viewer()
    {
        QList<Step> steps{Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, QStringLiteral("t")},
                                                       {StepParam::FORMULA_EXPRESSION, QStringLiteral("1")},
                                                       {StepParam::UDF_DEF_CODE_LIST, QStringList{}}})};
        auto dialog = make(steps);
        // Put there so that the last comparison can tell a field that was reset from one that was
        // never touched.
        dialog->udf_codes = QStringLiteral("left over");
        bool button_visible = false;
        QString button_text;
        // Starts as something other than the expected empty text, so an empty result proves that
        // the viewer opened and was read.
        QString viewer_text = QStringLiteral("unset");
        std::unique_ptr<QTimer> viewer_watch;
        auto watcher = testsupport::when_modal<FlexEditDialog>([&](FlexEditDialog *editor) {
            button_visible = editor->ui.firstPushButton->isVisible();
            button_text = editor->ui.firstPushButton->text();
            viewer_watch = testsupport::when_modal<FlexEditDialog>([&, editor](FlexEditDialog *viewer) {
                if (viewer == editor)
                    return;
                viewer_text = viewer->ui.mainPlainTextEdit->toPlainText();
                viewer->reject();
            });
            if (button_visible)
                QTest::mouseClick(editor->ui.firstPushButton, Qt::LeftButton);
            editor->reject();
        });
        QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        QVERIFY(button_visible);
        QCOMPARE(button_text, QStringLiteral("View UDF code"));
        QCOMPARE(viewer_text, QString());
        QCOMPARE(dialog->udf_codes, QString());
    }

    void formula_without_user_defined_functions_hides_the_button()
    {
        QList<Step> steps{Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, QStringLiteral("t")},
                                                       {StepParam::FORMULA_EXPRESSION, QStringLiteral("1")}})};
        auto dialog = make(steps);
        dialog->udf_codes = QStringLiteral("left over");
        // Starts as true, the wrong answer, so that it becomes false only if the editor really
        // opened and its button was looked at.
        bool button_visible = true;
        auto watcher = testsupport::when_modal<FlexEditDialog>([&](FlexEditDialog *editor) {
            button_visible = editor->ui.firstPushButton->isVisible();
            editor->reject();
        });
        QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        QVERIFY(!button_visible);
        // Opening a formula without functions clears the text of an earlier one; otherwise the
        // viewer could show functions that do not belong to this step.
        QCOMPARE(dialog->udf_codes, QString());
    }

    // A step that cannot be opened is reported before any editor shows; nothing changes.
    void code_that_cannot_be_decoded_is_reported_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantMap>("params");  // by parameter name
        QTest::addColumn<QString>("message");
        QTest::newRow("not Base64") << int(StepType::RUN_CODE)
                                    << QVariantMap{{"CODE_BLOCK", "not Base64!"}, {"CODE_BLOCK_IS_ENCODED", true}}
                                    << "The code block is not valid Base64 text";
        // The Base64 itself is well formed here, but the bytes it decodes to, 0xff 0xfe, cannot
        // occur in UTF-8. This reaches the second check, after the first row has covered the
        // Base64 one.
        QTest::newRow("not UTF-8") << int(StepType::NODE_RUN_SQL)
                                   << QVariantMap{{"CODE_BLOCK", QString::fromLatin1(QByteArray("\xff\xfe").toBase64())},
                                                  {"TABLE_NAME", "sales"}}
                                   << "The code block is not valid UTF-8 text";
        QTest::newRow("filter without its expression") << int(StepType::RUN_FILTER) << QVariantMap{}
                                                       << "The step has no FILTER_EXPRESSION parameter";
        QTest::newRow("loading step without its source") << int(StepType::LOAD) << QVariantMap{}
                                                         << "The loading step has no data source";
        // The statement is valid and encoded, so the missing table name is the only thing that can
        // stop the editor from opening.
        QTest::newRow("SQL without its table name")
            << int(StepType::NODE_RUN_SQL)
            << QVariantMap{{"CODE_BLOCK", Step::encode_code(QStringLiteral("SELECT * FROM sales"))}}
            << "The step has no TABLE_NAME parameter";
    }
    void code_that_cannot_be_decoded_is_reported()
    {
        QFETCH(int, kind);
        QFETCH(QVariantMap, params);
        QFETCH(QString, message);
        BoxRecorder recorder;
        testsupport::LogCapture log(LogLevel::ERROR_LEVEL);
        Step step(StepType(kind), {});
        // QVariantMap has string keys, so each name is turned back into its StepParam. from_name()
        // is dereferenced directly, which requires the names in the table to exist.
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            step.step_params.insert(*StepParams::from_name(it.key()), it.value());
        // The single step is also the last one, so the dialog opens with it selected and no click
        // on the row is needed.
        auto dialog = make({step});
        ExploreTaskPtr task;
        state->signals->connect_to_on_start_explore_task(state, [&task](const ExploreTaskPtr &t) { task = t; });
        bool editor_shown = false;
        // Expected not to fire. Should an editor open after all, it is closed at once, so that the
        // click below returns and the test fails on editor_shown instead of hanging.
        auto watcher = testsupport::when_modal<FlexEditDialog>([&editor_shown](FlexEditDialog *editor) {
            editor_shown = true;
            editor->reject();
        });
        QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        // As the handler of uncaught errors reports it: logged with its trace, the type name,
        // then the text, and the trace in the details.
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral("A system error occurred:\n\nVTLError: ") + message});
        QVERIFY2(recorder.boxes.first().details.startsWith(QLatin1String("Exception traceback:\nVTLError: ") + message),
                 qPrintable(recorder.boxes.first().details));
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.first().startsWith(QLatin1String("Error occurred.\nTraceback:\nVTLError: ") + message),
                 qPrintable(log.lines.first()));
        QVERIFY(!editor_shown);
        // No new source is asked for either, and the dialog stays open.
        QVERIFY(!task);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->change_made);
        QVERIFY(!dialog->load_step_changed);
        // The failed attempt must not have altered the step, not even by filling in the missing
        // parameter.
        QCOMPARE(dialog->updated_step_list.first(), step);
    }

    // Each kind's editor colours its text the way the kind is written; the user-defined
    // function viewer colours triple-quoted strings across lines.
    void editors_colour_their_kind_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("highlighter");
        QTest::newRow("filter") << 1 << "expression";
        QTest::newRow("formula") << 2 << "formula";
        QTest::newRow("code") << 3 << "python";
        QTest::newRow("sql") << 4 << "sql";
        // The same formula row as above, but the colouring is looked up in the viewer opened from
        // its editor and not in the editor itself.
        QTest::newRow("user-defined functions") << 2 << "python, triple strings";
    }
    void editors_colour_their_kind()
    {
        QFETCH(int, row);
        QFETCH(QString, highlighter);
        auto dialog = make();
        click_row(dialog->ui.stepsListWidget, row);
        QStringList found;
        // What colours the editor's text, as the editor holds it: its highlighter is the one
        // on its document.
        // A formula step has no function catalogue: its editor colours every upper-case name
        // directly followed by "(" as a call. The editor's text is the user's to lose here, as
        // the editor is then closed without its text being taken.
        const auto colours_any_call = [](FlexEditDialog *shown, VTLHighlighter *expr) {
            shown->ui.mainPlainTextEdit->setPlainText(QStringLiteral("UNLISTED_CALL(x)"));
            // Taken from the highlighter's own style table, so the check does not depend on which
            // colour the formula style has.
            const QColor call_colour = expr->STYLES.value(QStringLiteral("vtl_formula")).foreground().color();
            const QTextBlock block = shown->ui.mainPlainTextEdit->document()->firstBlock();
            // Looks for the first format range that covers the position. A range runs from start
            // up to but not including start + length, and a position that no range covers counts
            // as not coloured.
            const auto call_at = [&block, &call_colour](int position) {
                for (const QTextLayout::FormatRange &range : block.layout()->formats())
                    if (range.start <= position && position < range.start + range.length)
                        return range.format.foreground().color() == call_colour;
                return false;
            };
            // "UNLISTED_CALL" has 13 letters at positions 0 to 12, so 0 and 12 are its ends and 13
            // is the bracket. All three must have the call colour.
            return call_at(0) && call_at(12) && call_at(13);  // the name's ends and its "("
        };
        // Names each highlighter found on the editor's document. A QSyntaxHighlighter made for a
        // document is its child, so walking the children also finds a second one that the editor
        // does not know of.
        const auto describe = [&colours_any_call](FlexEditDialog *shown) {
            QTextDocument *document = shown->ui.mainPlainTextEdit->document();
            QStringList kinds;
            // An irregularity is added to the list as text, so the comparison with a single
            // expected name fails and its output says what was wrong.
            if (!shown->highlighter || shown->highlighter->document() != document)
                kinds << QStringLiteral("no highlighter held by the editor");
            for (QObject *child : document->children()) {
                if (child != shown->highlighter && dynamic_cast<QSyntaxHighlighter *>(child))
                    kinds << QStringLiteral("a highlighter the editor does not hold");
                if (auto *python = dynamic_cast<VTLPythonHighlighter *>(child))
                    kinds << (python->highlight_triple_string ? QStringLiteral("python, triple strings")
                                                              : QStringLiteral("python"));
                else if (auto *expr = dynamic_cast<VTLHighlighter *>(child))
                    kinds << (!expr->vtl_formula_mode       ? QStringLiteral("expression")
                              : colours_any_call(shown, expr) ? QStringLiteral("formula")
                                                              : QStringLiteral("formula limited to a name list"));
                else if (dynamic_cast<VTLSQLHighlighter *>(child))
                    kinds << QStringLiteral("sql");
            }
            return kinds;
        };
        std::unique_ptr<QTimer> viewer_watch;
        // The only row whose expected name contains "triple" is the one for the function viewer,
        // and it has to go through one more window.
        const bool viewer = highlighter.contains(QLatin1String("triple"));
        auto watcher = testsupport::when_modal<FlexEditDialog>([&](FlexEditDialog *editor) {
            if (viewer) {
                viewer_watch = testsupport::when_modal<FlexEditDialog>([&, editor](FlexEditDialog *shown) {
                    if (shown == editor)
                        return;
                    found = describe(shown);
                    shown->reject();
                });
                QTest::mouseClick(editor->ui.firstPushButton, Qt::LeftButton);
            } else {
                found = describe(editor);
            }
            editor->reject();
        });
        QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        // Exactly one entry is allowed: a second highlighter on the same document would make the
        // list longer and fail here.
        QCOMPARE(found, QStringList{highlighter});
    }

    // Without a tab id (the command review has none) the selection task carries none, so an
    // accepted source opens as a worksheet of its own.
    void new_source_task_without_a_tab()
    {
        ExploreTaskPtr task;
        state->signals->connect_to_on_start_explore_task(state, [&](const ExploreTaskPtr &t) { task = t; });
        auto dialog = make();
        click_row(dialog->ui.stepsListWidget, 0);
        QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        QVERIFY(task);
        QCOMPARE(task->tab_id, std::optional<int>());
        // The dialog steps aside while the user selects a source, and the completion handler
        // brings it back, also after a cancelled selection.
        QVERIFY(!dialog->isVisible());
        task->task_complete_handler(task, ExploreResult::make({.cancelled = true}));
        QVERIFY(dialog->isVisible());
    }

    // The new-source task preselects the kind of the source the loading step holds now.
    void new_source_task_preselects_the_current_source_data()
    {
        QTest::addColumn<ConnConfPtr>("source");
        QTest::addColumn<int>("type");
        // Each pointer is converted to ConnConfPtr explicitly, because a data row must supply
        // exactly the type its column was declared with.
        QTest::newRow("local file") << ConnConfPtr(std::make_shared<LocalFileConnConf>(QStringLiteral("/data/sales.csv")))
                                    << int(VTLConn::LOCAL_FILE);
        QTest::newRow("S3") << ConnConfPtr(std::make_shared<S3ConnConf>()) << int(VTLConn::S3);
        QTest::newRow("SQLite") << ConnConfPtr(std::make_shared<SqLiteConnConf>()) << int(VTLConn::SQLITE);
    }
    void new_source_task_preselects_the_current_source()
    {
        QFETCH(ConnConfPtr, source);
        QFETCH(int, type);
        ExploreTaskPtr task;
        state->signals->connect_to_on_start_explore_task(state, [&](const ExploreTaskPtr &t) { task = t; });
        QList<Step> steps = sample_steps();
        // Only the source of the loading step differs between the rows; the other five steps stay
        // as they are.
        steps.first() = load_step(source);
        auto dialog = make(steps);
        click_row(dialog->ui.stepsListWidget, 0);
        QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        QVERIFY(task);
        QCOMPARE(task->default_conn_type, std::optional<VTLConn>(VTLConn(type)));
        QVERIFY(!dialog->isVisible());
    }

    // A loading step whose stored source cannot be read: the chosen source replaces it and the
    // dialog comes back; nothing escapes the completion handler.
    void unreadable_stored_source_is_replaced()
    {
        QList<Step> steps = sample_steps();
        // A number where a source is expected. Comparing the new source with the stored one must
        // cope with that and treat the source as changed.
        steps.first().step_params.insert(StepParam::CONN_CONF, 42);
        auto dialog = make(steps);
        // Sets up the state the dialog has during a selection, hidden and waiting. The completion
        // is then called directly, without a task, so the check that it becomes visible again has
        // something to show.
        dialog->hide();
        auto settings = std::make_shared<SamplingSettings>();
        const auto chosen = std::make_shared<LocalFileConnConf>(QStringLiteral("/data/new.xlsx"));
        dialog->_explore_task_complete(nullptr, ExploreResult::make({.conn_conf = chosen, .sampling_settings = settings}));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->load_step_changed);
        QCOMPARE(dialog->sampling_settings, settings);
        // Compares pointers: the step must hold the very object that was chosen, not a copy of it.
        QCOMPARE(dialog->updated_step_list.first().param(StepParam::CONN_CONF).value<ConnConfPtr>(), ConnConfPtr(chosen));
        QCOMPARE(dialog->ui.stepsListWidget->item(0)->text(), QStringLiteral("1) Load data from new.xlsx"));
        QCOMPARE(dialog->ui.stepsListWidget->item(0)->foreground().color(), QColor(0, 128, 0));
    }

    void new_source_for_the_loading_step_outlives_exec()
    {
        ExploreTaskPtr task;
        state->signals->connect_to_on_start_explore_task(state, [&](const ExploreTaskPtr &t) { task = t; });
        // Allocated with new because it has to live on after exec() returns. The 7 is the tab id
        // that the task must carry.
        auto *dialog = new StepsDialog(nullptr, state, sample_steps(), on_ok(), QString(), 7);
        QPointer<StepsDialog> guard(dialog);
        // exec() blocks, so the clicks are queued to run inside its event loop. The second one
        // hides the dialog to ask for a new source, which ends exec() with Rejected although the
        // user has not cancelled anything.
        QTimer::singleShot(0, dialog, [dialog] {
            click_row(dialog->ui.stepsListWidget, 0);
            QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        });
        QCOMPARE(dialog->exec(), int(QDialog::Rejected));
        QVERIFY(guard);
        QVERIFY(!dialog->isVisible());
        QVERIFY(task);
        QCOMPARE(task->mode, ExploreMode::SELECT_PATH);
        QCOMPARE(task->tab_id, std::optional<int>(7));
        // Taken from the kind of source the loading step holds, so the selection opens where the
        // current file came from.
        QCOMPARE(task->default_conn_type, std::optional<VTLConn>(VTLConn::LOCAL_FILE));
        QCOMPARE(task->ok_button_text, QStringLiteral("Select input"));
        QCOMPARE(task->toolbar_title, QStringLiteral("Select new source"));
        QCOMPARE(task->tab_name, QStringLiteral("New source"));
        QCOMPARE(task->tag, QStringLiteral("input"));
        QVERIFY(task->temporary_task);
        dialog->release();  // the caller is done with it; it stays for the selection

        // The same source: nothing changes, the dialog comes back.
        task->task_complete_handler(task, ExploreResult::make({.conn_conf = std::make_shared<LocalFileConnConf>(
                                                                   QStringLiteral("/data/sales.csv"))}));
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->load_step_changed);
        dialog->hide();
        // Cancelled, or the temporary explore tab left: the dialog comes back unchanged.
        task->task_complete_handler(task, ExploreResult::make({.cancelled = true}));
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->load_step_changed);
        QCOMPARE(dialog->ui.stepsListWidget->item(0)->text(), QStringLiteral("1) Load data from sales.csv"));
        dialog->hide();

        auto settings = std::make_shared<SamplingSettings>();
        task->task_complete_handler(
            task, ExploreResult::make({.conn_conf = std::make_shared<LocalFileConnConf>(QStringLiteral("/data/new.xlsx")),
                                       .sampling_settings = settings}));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->load_step_changed);
        // A new source is reported through load_step_changed alone; change_made stays for changes
        // to the other steps. A caller has to look at both.
        QVERIFY(!dialog->change_made);
        QCOMPARE(dialog->sampling_settings, settings);
        QListWidgetItem *first = dialog->ui.stepsListWidget->item(0);
        QCOMPARE(first->text(), QStringLiteral("1) Load data from new.xlsx"));
        QCOMPARE(first->foreground().color(), QColor(0, 128, 0));
        QVERIFY(same_image(first->icon(), icons_glbl.xl_mini_icon()));

        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(ok_calls, 1);
        // Read back through the factory from what the callback received, which shows that the new
        // source reached the caller and not just the row's text.
        QCOMPARE(ConnConfFactory::create_or_get(ok_steps.first().param(StepParam::CONN_CONF))->text(
                     QStringLiteral("file_path")),
                 QStringLiteral("/data/new.xlsx"));
        // The dialog is deleted through the event loop and not during the click, so this keeps
        // processing events until the pointer has become null.
        QTRY_VERIFY(guard.isNull());
        // A completion after the dialog is gone does nothing.
        task->task_complete_handler(task, ExploreResult::make({.cancelled = true}));
    }

    // The caller lets the dialog go as soon as exec() returns; while its new source is being
    // chosen it stays, also once pending deletions have run, and it goes when it is closed.
    void a_released_dialog_waits_for_its_new_source()
    {
        ExploreTaskPtr task;
        state->signals->connect_to_on_start_explore_task(state, [&](const ExploreTaskPtr &t) { task = t; });
        auto *dialog = new StepsDialog(nullptr, state, sample_steps(), on_ok(), QString(), 7);
        QPointer<StepsDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [dialog] {
            click_row(dialog->ui.stepsListWidget, 0);
            QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        });
        QCOMPARE(dialog->exec(), int(QDialog::Rejected));
        QVERIFY(task);
        dialog->release();
        // Carries out any deletion that is already pending. If release() had scheduled one while
        // the selection was still open, the dialog would be gone at the next line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard);
        task->task_complete_handler(task, ExploreResult::make({.cancelled = true}));
        QVERIFY(dialog->isVisible());
        // This close ends the wait: the dialog was already released, so once it is closed with no
        // selection pending it deletes itself.
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(ok_calls, 0);
        QTRY_VERIFY(guard.isNull());
    }

    void review_of_a_command_text()
    {
        BoxRecorder recorder;
        const QString dp = QStringLiteral("run_filter filter_expression=\"col[A] > 1\"\n"
                                          "run_code code_block=\"def f(df):\\n    return df\"\n"
                                          "no_such_command x=1\n");
        StepsDialog dialog(nullptr, state, sample_steps(), {}, QStringLiteral("sales"), std::nullopt, dp);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Detected Data Prep steps for sales"));
        QVERIFY(!dialog.ui.removeAllSteps->isVisible());
        QVERIFY(dialog.ui.editDPPushButton->isVisible());
        QVERIFY(dialog.ui.showDPErrorsPushButton->isVisible());
        // True from the start, without any click, because the steps come from the command text and
        // not from the list the dialog was given.
        QVERIFY(dialog.change_made);
        QListWidget *list = dialog.ui.stepsListWidget;
        // Two of the three commands can be parsed. The six steps passed to the constructor do not
        // appear, since a command text takes their place.
        QCOMPARE(list->count(), 2);
        QCOMPARE(dialog.updated_step_list.at(1).step_type, StepType::RUN_CODE);
        // The step that carries code stands out; the filter does not.
        QVERIFY(list->item(1)->background().style() != Qt::NoBrush);
        QVERIFY(!list->item(1)->toolTip().isEmpty());
        QCOMPARE(list->item(0)->background().style(), Qt::NoBrush);
        QVERIFY(dialog.dp_errors.contains(QLatin1String("Line 3")));

        // Typing into the errors box and pressing OK changes nothing.
        const QString errors = dialog.dp_errors;
        // The answer has to be queued before the click, because the prompt is answered while the
        // click is still being handled.
        Prompt::queue_answer({.accepted = true, .value = QStringLiteral("typed")});
        QTest::mouseClick(dialog.ui.showDPErrorsPushButton, Qt::LeftButton);
        QCOMPARE(dialog.dp_errors, errors);
        QCOMPARE(list->count(), 2);
        QCOMPARE(Prompt::requests().size(), 1);
        QCOMPARE(Prompt::requests().first().title, QStringLiteral("Excel Data Prep Errors"));
        QCOMPARE(Prompt::requests().first().label, QStringLiteral("Following errors happened while processing changes:"));
        QCOMPARE(Prompt::requests().first().value.toString(), dialog.dp_errors);
        QCOMPARE(Prompt::requests().first().size, QSize(500, 300));
        // A cancel text that is set but empty, in contrast to the manual edit further down, where
        // it is not set at all.
        QCOMPARE(Prompt::requests().first().cancel_text, std::optional<QString>(QString()));
        QCOMPARE(Prompt::requests().first().parent, static_cast<QWidget *>(&dialog));

        // Cancelling the manual edit keeps everything, the removal mark included.
        click_row(list, 0);
        QTest::mouseClick(dialog.ui.removeStep, Qt::LeftButton);
        Prompt::queue_answer({.accepted = false});
        QTest::mouseClick(dialog.ui.editDPPushButton, Qt::LeftButton);
        QCOMPARE(dialog.dp_content, dp);
        QCOMPARE(dialog.removed_step_id_list, QList<int>{0});
        QCOMPARE(list->count(), 2);
        QVERIFY(marked_for_removal(list->item(0)));
        QCOMPARE(dialog.updated_step_list.at(1).step_type, StepType::RUN_CODE);

        // An accepted edit parses again: no errors now, marks and selection cleared. The text is
        // kept as typed, blanks around it included.
        const QString edited = QStringLiteral("\n  run_filter filter_expression=\"col[A] > 2\"\nsort column_list=[\"A\"] "
                                              "ascending_list=[true]\n\n");
        Prompt::queue_answer({.accepted = true, .value = edited});
        QTest::mouseClick(dialog.ui.editDPPushButton, Qt::LeftButton);
        QCOMPARE(dialog.dp_content, edited);
        QCOMPARE(Prompt::requests().last().title, QStringLiteral("Excel Data Prep"));
        QCOMPARE(Prompt::requests().last().label,
                 QStringLiteral("You can manually edit Data Prep (.dp) commands that has been detected:"));
        QCOMPARE(Prompt::requests().last().value.toString(), dp);
        QCOMPARE(Prompt::requests().last().size, QSize(600, 500));
        QVERIFY(!Prompt::requests().last().cancel_text);
        QCOMPARE(Prompt::requests().last().parent, static_cast<QWidget *>(&dialog));
        QCOMPARE(list->count(), 2);
        QVERIFY(!dialog.ui.showDPErrorsPushButton->isVisible());
        QVERIFY(dialog.removed_step_id_list.isEmpty());
        // The rebuilt list has nothing selected, so the number goes back to -1. The old one could
        // point at a different step or past the end of the new list.
        QCOMPARE(dialog.selected_step_id, -1);
        QVERIFY(!marked_for_removal(list->item(0)));
        QVERIFY(recorder.boxes.isEmpty());

        QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog.updated_step_list.size(), 2);
        QCOMPARE(dialog.updated_step_list.first().param(StepParam::FILTER_EXPRESSION).toString(),
                 QStringLiteral("col[A] > 2"));
    }

    // Accepting the command text unchanged parses it again: the list is rebuilt from the text,
    // so a step changed through "Edit Step" comes back as the text has it. An edit that brings
    // a parse error shows the errors button again.
    void unchanged_command_text_is_parsed_again()
    {
        const QString dp = QStringLiteral("run_filter filter_expression=\"col[A] > 1\"\n");
        StepsDialog dialog(nullptr, state, sample_steps(), {}, QStringLiteral("sales"), std::nullopt, dp);
        dialog.show();
        QListWidget *list = dialog.ui.stepsListWidget;
        QVERIFY(!dialog.ui.showDPErrorsPushButton->isVisible());
        click_row(list, 0);
        auto watcher = testsupport::when_modal<FlexEditDialog>([](FlexEditDialog *editor) {
            editor->ui.mainPlainTextEdit->setPlainText(QStringLiteral("col[A] > 9"));
            QTest::mouseClick(editor->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(dialog.ui.viewEditStepPushButton, Qt::LeftButton);
        // Makes sure the edit really took effect, so that the return to the text's own filter
        // below is the result of parsing again.
        QCOMPARE(list->item(0)->foreground().color(), QColor(0, 128, 0));

        Prompt::queue_answer({.accepted = true, .value = dp});
        QTest::mouseClick(dialog.ui.editDPPushButton, Qt::LeftButton);
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->foreground().style(), Qt::NoBrush);
        QCOMPARE(dialog.updated_step_list.first().param(StepParam::FILTER_EXPRESSION).toString(),
                 QStringLiteral("col[A] > 1"));
        QVERIFY(!dialog.ui.showDPErrorsPushButton->isVisible());

        Prompt::queue_answer({.accepted = true, .value = dp + QStringLiteral("no_such_command x=1\n")});
        QTest::mouseClick(dialog.ui.editDPPushButton, Qt::LeftButton);
        QVERIFY(dialog.ui.showDPErrorsPushButton->isVisible());
        QCOMPARE(list->count(), 1);
    }

    // The errors text the worksheet hands over is the one of an earlier parse: the dialog's own
    // parse replaces it, also with no errors at all.
    void parse_replaces_the_callers_errors_data()
    {
        QTest::addColumn<QString>("dp");
        QTest::addColumn<bool>("errors_shown");
        QTest::newRow("clean text") << "run_filter filter_expression=\"col[A] > 1\"\n" << false;
        QTest::newRow("faulty text") << "no_such_command x=1\n" << true;
    }
    void parse_replaces_the_callers_errors()
    {
        QFETCH(QString, dp);
        QFETCH(bool, errors_shown);
        const QString handed = QStringLiteral("Line 9: handed over by the worksheet");
        StepsDialog dialog(nullptr, state, sample_steps(), {}, QStringLiteral("t"), std::nullopt, dp, handed);
        dialog.show();
        QVERIFY(!dialog.dp_errors.contains(handed));
        QCOMPARE(dialog.dp_errors.isEmpty(), !errors_shown);
        QCOMPARE(dialog.ui.showDPErrorsPushButton->isVisible(), errors_shown);
        if (errors_shown) {
            Prompt::queue_answer({.accepted = true});
            QTest::mouseClick(dialog.ui.showDPErrorsPushButton, Qt::LeftButton);
            QCOMPARE(Prompt::requests().size(), 1);
            QCOMPARE(Prompt::requests().first().value.toString(), dialog.dp_errors);
        }
    }

    // "Show Errors / Warnings" shows what the last parse found: after a manual edit, the errors
    // of the edited text, never those of the text it replaced.
    void errors_box_follows_the_edited_text()
    {
        const QString filter = QStringLiteral("run_filter filter_expression=\"col[A] > 1\"\n");
        StepsDialog dialog(nullptr, state, sample_steps(), {}, QStringLiteral("sales"), std::nullopt,
                           filter + QStringLiteral("no_such_command x=1\n"));
        dialog.show();
        // Queues an answer, opens the errors box and returns the text the box was given. It reads
        // the last request because this test makes several, the manual edits among them.
        const auto errors_shown = [&dialog] {
            Prompt::queue_answer({.accepted = true});
            QTest::mouseClick(dialog.ui.showDPErrorsPushButton, Qt::LeftButton);
            return Prompt::requests().last().value.toString();
        };
        QVERIFY(dialog.ui.showDPErrorsPushButton->isVisible());
        const QString first = errors_shown();
        QVERIFY2(first.contains(QLatin1String("Line 2")), qPrintable(first));

        // The faulty command moved to the top: the box names line 1 only.
        Prompt::queue_answer({.accepted = true, .value = QStringLiteral("other_unknown y=2\n") + filter});
        QTest::mouseClick(dialog.ui.editDPPushButton, Qt::LeftButton);
        QVERIFY(dialog.ui.showDPErrorsPushButton->isVisible());
        const QString second = errors_shown();
        QVERIFY2(second.contains(QLatin1String("Line 1")), qPrintable(second));
        QVERIFY2(!second.contains(QLatin1String("Line 2")), qPrintable(second));
        QVERIFY2(second.contains(QLatin1String("other_unknown")), qPrintable(second));

        // A clean text leaves nothing to show; a later fault is shown alone.
        Prompt::queue_answer({.accepted = true, .value = filter});
        QTest::mouseClick(dialog.ui.editDPPushButton, Qt::LeftButton);
        QVERIFY(!dialog.ui.showDPErrorsPushButton->isVisible());
        QVERIFY(dialog.dp_errors.isEmpty());
        Prompt::queue_answer({.accepted = true, .value = filter + filter + QStringLiteral("third_unknown z=3\n")});
        QTest::mouseClick(dialog.ui.editDPPushButton, Qt::LeftButton);
        const QString third = errors_shown();
        QVERIFY2(third.contains(QLatin1String("Line 3")), qPrintable(third));
        QVERIFY2(!third.contains(QLatin1String("other_unknown")), qPrintable(third));
        QCOMPARE(dialog.ui.stepsListWidget->count(), 2);
    }

    void review_without_steps()
    {
        StepsDialog dialog(nullptr, state, sample_steps(), {}, QStringLiteral("t"), std::nullopt,
                           QStringLiteral("# nothing but a comment\n"));
        // A text with only a comment gives no steps and does not fall back on the six steps passed
        // in.
        QCOMPARE(dialog.ui.stepsListWidget->count(), 0);
        QCOMPARE(dialog.selected_step_id, -1);
        // With no row to select, nothing switches the button off. The click below therefore really
        // reaches the handler, which must cope with selected_step_id being -1.
        QVERIFY(dialog.ui.viewEditStepPushButton->isEnabled());
        QVERIFY(dialog.change_made);
        QTest::mouseClick(dialog.ui.viewEditStepPushButton, Qt::LeftButton);  // nothing to open
        // Accepted, it hands back an empty list as a change.
        QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.updated_step_list.isEmpty());
        QVERIFY(dialog.change_made);
    }

    // The list takes the icon manager's icons anew on every filling, so a change of theme shows.
    void list_follows_the_theme()
    {
        // The icon manager is shared by all tests, so its mode is remembered here and put back at
        // the end.
        const bool dark = icons_glbl.is_dark_mode;
        for (const bool mode : {true, false}) {
            // The mode has to be set before reset_icons(), which builds the icons for the mode in
            // force at that moment. The dialog is made after both.
            icons_glbl.is_dark_mode = mode;
            icons_glbl.reset_icons();
            auto dialog = make();
            QVERIFY(same_image(dialog->ui.stepsListWidget->item(0)->icon(), icons_glbl.table_mini_icon()));
            // Compared with the picture file as well as with the manager. If the manager itself
            // had kept its old icons, the comparison with it alone would still succeed.
            QVERIFY(same_image(dialog->ui.stepsListWidget->item(0)->icon(),
                               QIcon(mode ? QStringLiteral(":/rc/img/mini/table_white.png")
                                          : QStringLiteral(":/rc/img/mini/table_black.png"))));
        }
        icons_glbl.is_dark_mode = dark;
        icons_glbl.reset_icons();
    }

    // Each row of the filled list wears the icon of its own step, not that of a neighbour.
    void every_row_shows_its_own_icon()
    {
        icons_glbl.reset_icons();
        // In row order of sample_steps(), one icon for each step.
        const QList<QIcon> expected{icons_glbl.table_mini_icon(), icons_glbl.filter_column_icon(), icons_glbl.formula_icon(),
                                    icons_glbl.code_icon(), icons_glbl.sql_icon(), icons_glbl.sort_column_icon()};
        auto dialog = make();
        QListWidget *list = dialog->ui.stepsListWidget;
        QCOMPARE(list->count(), expected.size());
        // Collects the texts of all mismatched rows instead of stopping at the first, so a failure
        // names each of them.
        QStringList wrong;
        for (int row = 0; row < list->count(); ++row) {
            const QIcon shown = list->item(row)->icon();
            if (shown.isNull() || !same_image(shown, expected.at(row)))
                wrong << list->item(row)->text();
        }
        QCOMPARE(wrong, QStringList());
    }

    void step_texts()
    {
        QList<Step> steps;
        for (int i = 0; i < 12; ++i)
            steps << Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[A] > %1").arg(i)}});
        QCOMPARE(StepsDialog::_get_step_text(steps, 0), QStringLiteral("1) Filter: col[A] > 0"));
        QCOMPARE(StepsDialog::_get_step_text(steps, 11), QStringLiteral("12) Filter: col[A] > 11"));
        // Twelve steps have the indexes 0 to 11, so 12 is the first one past the end and must
        // throw instead of reading beyond the list.
        QVERIFY_THROWS_EXCEPTION(VTLError, StepsDialog::_get_step_text(steps, 12));
    }

    // Every kind other than loading shows the icon manager's picture of that kind.
    void step_kinds_show_their_icons_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("icon");
        // Two kinds, HANDLE_MISSING and NODE_HANDLE_MISSING_INFER, share one icon. LOAD is left
        // out because its icon depends on its source and is covered by step_icons().
        const QList<std::pair<StepType, const char *>> table{
            {StepType::SAVE, "save"},
            {StepType::JOIN, "join"},
            {StepType::DELETE_COLUMNS, "delete_columns"},
            {StepType::RENAME_COLUMN, "rename_columns"},
            {StepType::CHANGE_COLUMN_TYPE, "convert_column_type"},
            {StepType::RUN_FILTER, "filter_column"},
            {StepType::RUN_FORMULA, "formula"},
            {StepType::ONE_HOT, "one_hot"},
            {StepType::CATEGORICAL_MAP, "categorical_map"},
            {StepType::SPLIT_COLUMN, "split_column"},
            {StepType::HANDLE_MISSING, "missing"},
            {StepType::NODE_HANDLE_MISSING_INFER, "missing"},
            {StepType::UPDATE_VALUES, "change_value"},
            {StepType::RUN_CODE, "code"},
            {StepType::SORT, "sort_column"},
            {StepType::GROUP_BY, "groupby_columns"},
            {StepType::NODE_PREDICT, "predict"},
            {StepType::NODE_MODEL_BUILD, "model"},
            {StepType::NODE_RUN_SQL, "sql"},
        };
        for (const auto &[kind, icon] : table)
            QTest::newRow(qPrintable(StepTypes::name(kind))) << int(kind) << QString::fromLatin1(icon);
    }
    void step_kinds_show_their_icons()
    {
        QFETCH(int, kind);
        QFETCH(QString, icon);
        // The program builds its plain icons once at start-up, before any dialog opens.
        icons_glbl.reset_icons();
        // Turns the names in the data table into icons. It has to be built after reset_icons() so
        // that it holds the current ones. A name missing here gives a null icon, which cannot
        // equal the non-null icon shown.
        const QHash<QString, QIcon> icons{
            {"save", icons_glbl.save_icon},
            {"join", icons_glbl.join_icon()},
            {"delete_columns", icons_glbl.delete_columns_icon()},
            {"rename_columns", icons_glbl.rename_columns_icon()},
            {"convert_column_type", icons_glbl.convert_column_type_icon()},
            {"filter_column", icons_glbl.filter_column_icon()},
            {"formula", icons_glbl.formula_icon()},
            {"one_hot", icons_glbl.one_hot_icon()},
            {"categorical_map", icons_glbl.categorical_map_icon()},
            {"split_column", icons_glbl.split_column_icon()},
            {"missing", icons_glbl.missing_icon()},
            {"change_value", icons_glbl.change_value_icon()},
            {"code", icons_glbl.code_icon()},
            {"sort_column", icons_glbl.sort_column_icon()},
            {"groupby_columns", icons_glbl.groupby_columns_icon()},
            {"predict", icons_glbl.predict_icon()},
            {"model", icons_glbl.model_icon()},
            {"sql", icons_glbl.sql_icon()},
        };
        StepsDialog dialog(nullptr, state, {});
        const QIcon shown = dialog._get_icon(Step(StepType(kind), {}));
        QVERIFY(!shown.pixmap(16, 16).toImage().isNull());
        QVERIFY(same_image(shown, icons.value(icon)));
        // steps_icon() is the fallback for a step without an icon of its own, so a kind that
        // merely fell through to it is caught here.
        QVERIFY(!same_image(shown, icons_glbl.steps_icon()));
    }

    void step_icons_data()
    {
        QTest::addColumn<QString>("case_name");
        QTest::newRow("csv file") << "csv";
        QTest::newRow("part file") << "part";
        QTest::newRow("parquet file") << "parquet";
        QTest::newRow("xls file") << "xls";
        QTest::newRow("json file") << "json";
        QTest::newRow("database") << "database";
        QTest::newRow("spreadsheet file") << "xlsx";
        QTest::newRow("capital suffix") << "CSV";
        QTest::newRow("local file without a path") << "nopath";
        QTest::newRow("node file ending in csv") << "node";
        QTest::newRow("loading step without a source") << "nosource";
        QTest::newRow("inferred missing values") << "infer";
        QTest::newRow("unknown kind") << "unknown";
    }
    void step_icons()
    {
        QFETCH(QString, case_name);
        StepsDialog dialog(nullptr, state, {});
        // Each entry with its level: an unknown kind is an error, a failure inside the guard a
        // warning that carries the failure.
        QList<QPair<LogLevel, QString>> logged;
        // The logger is global. Its output to stderr is switched off for this test, as some rows
        // cause log entries on purpose, and the listener collects the entries instead.
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        logger.set_stderr_enabled(false);
        logger.set_listener([&logged](LogLevel level, const QString &text) {
            if (level >= LogLevel::WARNING)
                logged.append({level, text});
        });
        // Declared after the list the listener writes to, so it is destroyed first and detaches
        // the listener while that list still exists. A scope guard also covers the early return of
        // a failed check.
        const auto restore_log = qScopeGuard([&logger] {
            logger.set_listener({});
            logger.set_stderr_enabled(true);
        });
        QIcon icon;
        QIcon expected;
        if (case_name == QLatin1String("csv") || case_name == QLatin1String("part")
            || case_name == QLatin1String("parquet")) {
            // The case name is the file suffix, so "csv" gives "/d/a.csv". These three suffixes
            // share the table icon.
            icon = dialog._get_icon(local_load(QStringLiteral("/d/a.") + case_name));
            expected = icons_glbl.table_mini_icon();
        } else if (case_name == QLatin1String("xlsx")) {
            icon = dialog._get_icon(local_load(QStringLiteral("/d/a.xlsx")));
            expected = icons_glbl.xl_mini_icon();
        } else if (case_name == QLatin1String("CSV") || case_name == QLatin1String("nopath")
                   || case_name == QLatin1String("xls") || case_name == QLatin1String("json")) {
            // These get the general icon of local files. "CSV" in capitals is among them, so the
            // suffix is matched with regard to case, and an empty path has no suffix to match.
            icon = dialog._get_icon(local_load(case_name == QLatin1String("CSV")      ? QStringLiteral("/d/A.CSV")
                                               : case_name == QLatin1String("nopath") ? QString()
                                                                                      : QStringLiteral("/d/a.") + case_name));
            expected = QIcon(VTLConnIcons::get_icon_path(VTLConn::LOCAL_FILE));
        } else if (case_name == QLatin1String("node")) {
            // The file ends in .csv but is of another source type. The type decides before the
            // suffix does, so the table icon must not appear.
            icon = dialog._get_icon(load_step(std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/a.csv"))));
            expected = QIcon(VTLConnIcons::get_icon_path(VTLConn::NODE_FILE));
        } else if (case_name == QLatin1String("database")) {
            icon = dialog._get_icon(load_step(std::make_shared<vantrelcore::SqLiteConnConf>()));
            expected = QIcon(VTLConnIcons::get_icon_path(VTLConn::SQLITE));
        } else if (case_name == QLatin1String("nosource")) {
            icon = dialog._get_icon(Step(StepType::LOAD, {}));
            expected = icons_glbl.steps_icon();
        } else if (case_name == QLatin1String("infer")) {
            icon = dialog._get_icon(Step(StepType::NODE_HANDLE_MISSING_INFER, {}));
            expected = icons_glbl.missing_icon();
        } else {
            // A value outside the declared kinds, to reach the branch for a kind without an icon.
            // It falls back to the general steps icon and logs an error.
            icon = dialog._get_icon(Step(static_cast<StepType>(999), {}));
            expected = icons_glbl.steps_icon();
        }
        QVERIFY(!icon.isNull());
        QVERIFY(same_image(icon, expected));
        // The rows that expect another icon must also not look like the table icon, which rules
        // out a picture that just happens to be drawn the same.
        if (!QStringList{"csv", "part", "parquet"}.contains(case_name))
            QVERIFY(!same_image(icon, icons_glbl.table_mini_icon()));
        // Both fallbacks show the same icon and differ only in the log: a loading step without a
        // source gives one warning with its cause, an unknown kind gives one error. All other rows
        // must log nothing.
        if (case_name == QLatin1String("nosource")) {
            QCOMPARE(logged.size(), 1);
            QCOMPARE(logged.first().first, LogLevel::WARNING);
            QVERIFY(logged.first().second.startsWith(QStringLiteral("Could not set icon for step\n")));
            // The entry names the failure itself.
            QVERIFY2(logged.first().second.contains(QStringLiteral("The loading step has no data source")),
                     qPrintable(logged.first().second));
        } else if (case_name == QLatin1String("unknown")) {
            QCOMPARE(logged.size(), 1);
            QCOMPARE(logged.first().first, LogLevel::ERROR_LEVEL);
            QCOMPARE(logged.first().second, QStringLiteral("Icon for step UNKNOWN is not defined"));
        } else {
            QVERIFY(logged.isEmpty());
        }
    }
};

// Supplies main() with an application object, which widgets need before they can be created. The
// .moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TestStepsDialog)
#include "tst_steps_dialog.moc"
