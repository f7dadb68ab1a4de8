// The sort dialog driven as a user: preselected columns, chosen rows and orders read back as
// two parallel lists.
#include <QtTest>

#include "prepdialogs/sort_dialog.h"
#include "runtimecontext/app_state.h"

#include <QComboBox>
#include <QPushButton>

using namespace vantrel;

class TestSortDialog : public QObject {
    Q_OBJECT
private:
    runtimecontext::AppState state;
    const QStringList columns{"a", "b", "c", "d", "e", "f", "Select column"};

    static void press(SortDialog &dialog, QDialogButtonBox::StandardButton which)
    {
        dialog.ui->buttonBox->button(which)->click();
    }

private Q_SLOTS:
    void preselected_columns_fill_the_rows_data()
    {
        QTest::addColumn<QStringList>("preselected");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("none") << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("three") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"};
        QTest::newRow("six") << QStringList{"a", "b", "c", "d", "e", "f"} << QStringList{"a", "b", "c", "d", "e"}
                             << QStringList{"a", "b", "c", "d", "e"};
        QTest::newRow("not a column") << QStringList{"a", "zz", "c"} << QStringList{"a", "Select column", "c"}
                                      << QStringList{"a", "c"};
    }
    void preselected_columns_fill_the_rows()
    {
        QFETCH(QStringList, preselected);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, columns);
        SortDialog dialog(nullptr, &state, this->columns, preselected);
        QComboBox *const combos[] = {dialog.ui->columnComboBox_1, dialog.ui->columnComboBox_2,
                                     dialog.ui->columnComboBox_3, dialog.ui->columnComboBox_4,
                                     dialog.ui->columnComboBox_5};
        QComboBox *const orders[] = {dialog.ui->sortOrderComboBox_1, dialog.ui->sortOrderComboBox_2,
                                     dialog.ui->sortOrderComboBox_3, dialog.ui->sortOrderComboBox_4,
                                     dialog.ui->sortOrderComboBox_5};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(combos[i]->currentText(), i < shown.size() ? shown[i] : QStringLiteral("Select column"));
            QCOMPARE(orders[i]->currentText(), i < shown.size() ? QStringLiteral("Sort A to Z") : QString());
            QCOMPARE(combos[i]->count(), 1 + this->columns.size());
        }
        QCOMPARE(dialog.arr_asc, QList<bool>(5, true));
        press(dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.arr_selected_col_name, columns);
        QCOMPARE(dialog.arr_asc, QList<bool>(columns.size(), true));
    }

    // Prefilling one row needs no dialog: the column when it is one, ascending in any case.
    void one_row_is_prefilled_without_a_dialog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a column") << "b" << "b";
        QTest::newRow("no column") << "zz" << "Select column";
    }
    void one_row_is_prefilled_without_a_dialog()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QComboBox column;
        column.addItems({QStringLiteral("Select column"), QStringLiteral("a"), QStringLiteral("b")});
        QComboBox order;
        order.addItems({QString(), QStringLiteral("Sort A to Z"), QStringLiteral("Sort Z to A")});
        SortDialog::pre_populate_combo(&column, name, &order);
        QCOMPARE(column.currentText(), shown);
        QCOMPARE(order.currentText(), QStringLiteral("Sort A to Z"));
    }

    void chosen_rows_and_orders()
    {
        SortDialog dialog(nullptr, &state, columns, {});
        dialog.ui->columnComboBox_1->setCurrentText(QStringLiteral("c"));
        dialog.ui->columnComboBox_3->setCurrentText(QStringLiteral("a"));
        dialog.ui->sortOrderComboBox_3->setCurrentText(QStringLiteral("Sort Z to A"));
        dialog.ui->sortOrderComboBox_2->setCurrentText(QStringLiteral("Sort Z to A"));  // a row without column
        dialog.ui->columnComboBox_4->setCurrentText(QStringLiteral("c"));
        // A column whose name reads like the placeholder is still a column.
        dialog.ui->columnComboBox_5->setCurrentIndex(columns.size());
        press(dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.arr_selected_col_name, (QStringList{"c", "a", "c", "Select column"}));
        QCOMPARE(dialog.arr_asc, (QList<bool>{true, false, true, true}));
    }

    void a_sheet_without_columns_gives_empty_lists()
    {
        SortDialog dialog(nullptr, &state, {}, {"a"});
        for (QComboBox *combo : {dialog.ui->columnComboBox_1, dialog.ui->columnComboBox_5}) {
            QCOMPARE(combo->count(), 1);
            QCOMPARE(combo->currentText(), QStringLiteral("Select column"));
        }
        press(dialog, QDialogButtonBox::Ok);
        QVERIFY(dialog.arr_selected_col_name.isEmpty());
        QVERIFY(dialog.arr_asc.isEmpty());
    }

    void cancel_keeps_the_preselection()
    {
        SortDialog dialog(nullptr, &state, columns, {"b"});
        dialog.ui->columnComboBox_2->setCurrentText(QStringLiteral("d"));
        press(dialog, QDialogButtonBox::Cancel);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.arr_selected_col_name, QStringList{"b"});
        QCOMPARE(dialog.arr_asc, QList<bool>(5, true));
    }
};

QTEST_MAIN(TestSortDialog)
#include "tst_sort_dialog.moc"
