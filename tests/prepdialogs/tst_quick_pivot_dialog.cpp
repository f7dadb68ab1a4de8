// The quick pivot dialog's presets from the selected columns.
#include <QtTest>

#include "prepdialogs/quick_pivot_dialog.h"
#include "runtimecontext/app_state.h"

#include <QPushButton>

using namespace vantrel;

// Checks which combo each selected column lands in when the quick pivot dialog opens, and that the
// rest of the window stays as the form defines it. With two or more names selected, the last is
// meant for the summary column and the others fill levels 1 to 5 and then the column label, in
// order. A single name goes to level 1. The expected texts come from data rows or from a bare copy
// of the form, and the last test also presses OK and Cancel.
class TestQuickPivotDialog : public QObject {
    Q_OBJECT
private:
    // QtTest runs all slots on one object, so this state is shared by every test and data row and
    // outlives the dialogs that point to it.
    runtimecontext::AppState state;

private Q_SLOTS:
    void presets_follow_the_selection_data()
    {
        QTest::addColumn<QStringList>("selected");
        // Current texts of levels 1-5, column label and summary column; "-" is the form's own item.
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QStringList{} << QStringList{"-", "-", "-", "-", "-", "-", "-"};
        // A lone name becomes level 1 even when it is numeric; the summary column stays unset.
        QTest::newRow("one") << QStringList{"n1"} << QStringList{"n1", "-", "-", "-", "-", "-", "-"};
        QTest::newRow("two, numeric last") << QStringList{"a", "n1"} << QStringList{"a", "-", "-", "-", "-", "-", "n1"};
        // "b" appears nowhere: as the last name it is kept for the summary column, whose combo
        // lists numeric columns only, and it does not fall back to level 2.
        QTest::newRow("two, text last") << QStringList{"a", "b"} << QStringList{"a", "-", "-", "-", "-", "-", "-"};
        QTest::newRow("three") << QStringList{"a", "b", "n2"} << QStringList{"a", "b", "-", "-", "-", "-", "n2"};
        // Five names before the last fill the five levels exactly, so the column label is still
        // free.
        QTest::newRow("six") << QStringList{"a", "b", "c", "d", "e", "n1"}
                             << QStringList{"a", "b", "c", "d", "e", "-", "n1"};
        // The sixth name before the last is the first to reach the column label.
        QTest::newRow("seven") << QStringList{"a", "b", "c", "d", "e", "f", "n1"}
                               << QStringList{"a", "b", "c", "d", "e", "f", "n1"};
        // Only six places exist before the summary column, so "g" and "h" are dropped, while "n2"
        // still counts as the last name.
        QTest::newRow("nine") << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "n2"}
                              << QStringList{"a", "b", "c", "d", "e", "f", "n2"};
        // Names the combos do not hold are not typed in: those combos keep the form's item.
        QTest::newRow("unknown names") << QStringList{"zz", "a", "qq", "n1"}
                                       << QStringList{"-", "a", "-", "-", "-", "-", "n1"};
    }
    void presets_follow_the_selection()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, expected);
        const QStringList all{"a", "b", "c", "d", "e", "f", "g", "h", "n1", "n2"};
        QuickPivotDialog dialog(nullptr, &state, all, QStringList{"n1", "n2"}, selected);
        // Same order as the entries of "expected": the two are matched by index.
        QComboBox *const combos[] = {dialog.ui->groupByL1ComboBox, dialog.ui->groupByL2ComboBox,
                                     dialog.ui->groupByL3ComboBox, dialog.ui->groupByL4ComboBox,
                                     dialog.ui->groupByL5ComboBox, dialog.ui->columnLabelComboBox,
                                     dialog.ui->summaryColumnComboBox};
        for (int i = 0; i < 7; ++i) {
            QComboBox *combo = combos[i];
            // "-" stands for item 0 of that combo, so the data need not repeat the form's wording.
            const QString shown = expected[i] == QLatin1String("-") ? combo->itemText(0) : expected[i];
            QCOMPARE(combo->currentText(), shown);
            // Form items come first, then the columns; every column combo starts on a "select" item.
            QVERIFY(combo->itemText(0).toLower().startsWith(QLatin1String("select")));
        }
        QCOMPARE(dialog.ui->groupByL1ComboBox->count(), 1 + all.size());
        // The form's item plus "n1" and "n2"; the text columns are not offered for the summary.
        QCOMPARE(dialog.ui->summaryColumnComboBox->count(), 3);
        // The column names follow the form's own item, in column order.
        for (QComboBox *combo : combos) {
            QStringList names;
            for (int row = 1; row < combo->count(); ++row)
                names << combo->itemText(row);
            QCOMPARE(names, (combo == dialog.ui->summaryColumnComboBox ? QStringList{"n1", "n2"} : all));
        }
    }

    // Whatever the selection, the window keeps the form's title and size, and the summary
    // method offers the form's methods with the form's first one current.
    void title_size_and_methods_are_the_forms()
    {
        // A plain dialog set up from the same form supplies the reference values, so edits to the
        // form do not break this test.
        QDialog bare;
        CrosstabLayout form;
        form.setupUi(&bare);
        QStringList methods;
        for (int i = 0; i < form.summaryMethodComboBox->count(); ++i)
            methods << form.summaryMethodComboBox->itemText(i);
        QuickPivotDialog dialog(nullptr, &state, {"a", "n1"}, {"n1"}, {"a", "n1"});
        dialog.init();  // as the worksheet's command does
        QCOMPARE(dialog.windowTitle(), bare.windowTitle());
        QCOMPARE(dialog.size(), bare.size());
        QStringList shown;
        for (int i = 0; i < dialog.ui->summaryMethodComboBox->count(); ++i)
            shown << dialog.ui->summaryMethodComboBox->itemText(i);
        QCOMPARE(shown, methods);
        QCOMPARE(dialog.ui->summaryMethodComboBox->currentIndex(), form.summaryMethodComboBox->currentIndex());
    }

    void methods_are_ones_the_pivot_job_knows()
    {
        QuickPivotDialog dialog(nullptr, &state, {}, {}, {});
        const QStringList known{"average", "sum", "median", "min", "max", "std", "var", "prod"};
        // With an empty combo the loop below would check nothing and still pass.
        QVERIFY(dialog.ui->summaryMethodComboBox->count() > 0);
        for (int i = 0; i < dialog.ui->summaryMethodComboBox->count(); ++i) {
            const QString text = dialog.ui->summaryMethodComboBox->itemText(i).toLower();
            // Only the start of the lower-cased item text has to match, so an item may carry more
            // words after the method name.
            QVERIFY2(std::any_of(known.begin(), known.end(), [&](const QString &k) { return text.startsWith(k); }),
                     qPrintable(text));
        }
        // Without numeric columns only the form's own item is left.
        QCOMPARE(dialog.ui->summaryColumnComboBox->count(), 1);
        // click() triggers the button even though the dialog was never shown.
        dialog.ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // A second dialog is needed, because the first one already holds the result Accepted.
        QuickPivotDialog cancelled(nullptr, &state, {}, {}, {});
        cancelled.ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
    }
};

// Provides main() with a QApplication, which must exist before any widget is created.
QTEST_MAIN(TestQuickPivotDialog)
#include "tst_quick_pivot_dialog.moc"
