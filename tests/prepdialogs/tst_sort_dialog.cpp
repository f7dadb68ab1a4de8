// The sort dialog driven as a user: preselected columns, chosen rows and orders read back as
// two parallel lists.
#include <QtTest>

#include "prepdialogs/sort_dialog.h"
#include "runtimecontext/app_state.h"

#include <QCloseEvent>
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
        QTest::mouseClick(dialog.ui->buttonBox->button(which), Qt::LeftButton);
    }

    // Picks the entry at this position with the keyboard, as a user does on a closed combo:
    // Home for the first entry, then one Down per entry.
    static void pick(QComboBox *combo, int index)
    {
        QVERIFY2(index >= 0 && index < combo->count(), qPrintable(QString::number(index)));
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), index);
    }
    static void pick(QComboBox *combo, const QString &text)
    {
        const int index = combo->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        pick(combo, index);
    }

private Q_SLOTS:
    // "picked" is the entry each prefilled row shows: its position in the column combo, 0 for
    // the placeholder.
    void preselected_columns_fill_the_rows_data()
    {
        QTest::addColumn<QStringList>("preselected");
        QTest::addColumn<QList<int>>("picked");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("none") << QStringList{} << QList<int>{} << QStringList{};
        QTest::newRow("three") << QStringList{"a", "b", "c"} << QList<int>{1, 2, 3} << QStringList{"a", "b", "c"};
        QTest::newRow("six") << QStringList{"a", "b", "c", "d", "e", "f"} << QList<int>{1, 2, 3, 4, 5}
                             << QStringList{"a", "b", "c", "d", "e"};
        QTest::newRow("not a column") << QStringList{"a", "zz", "c"} << QList<int>{1, 0, 3} << QStringList{"a", "c"};
        // A selected column named like the placeholder shows as that column and is sorted by.
        QTest::newRow("named like the placeholder") << QStringList{"Select column", "b"} << QList<int>{7, 2}
                                                    << QStringList{"Select column", "b"};
    }
    void preselected_columns_fill_the_rows()
    {
        QFETCH(QStringList, preselected);
        QFETCH(QList<int>, picked);
        QFETCH(QStringList, columns);
        SortDialog dialog(nullptr, &state, this->columns, preselected);
        dialog.show();
        QComboBox *const combos[] = {dialog.ui->columnComboBox_1, dialog.ui->columnComboBox_2,
                                     dialog.ui->columnComboBox_3, dialog.ui->columnComboBox_4,
                                     dialog.ui->columnComboBox_5};
        QComboBox *const orders[] = {dialog.ui->sortOrderComboBox_1, dialog.ui->sortOrderComboBox_2,
                                     dialog.ui->sortOrderComboBox_3, dialog.ui->sortOrderComboBox_4,
                                     dialog.ui->sortOrderComboBox_5};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(combos[i]->currentIndex(), i < picked.size() ? picked[i] : 0);
            QCOMPARE(combos[i]->currentText(),
                     i < picked.size() && picked[i] > 0 ? this->columns[picked[i] - 1] : QStringLiteral("Select column"));
            QCOMPARE(orders[i]->currentText(), i < picked.size() ? QStringLiteral("Sort A to Z") : QString());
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
        QTest::addColumn<int>("shown");
        QTest::newRow("a column") << "b" << 2;
        QTest::newRow("no column") << "zz" << 0;
        QTest::newRow("named like the placeholder") << "Select column" << 3;
    }
    void one_row_is_prefilled_without_a_dialog()
    {
        QFETCH(QString, name);
        QFETCH(int, shown);
        QComboBox column;
        column.addItems({QStringLiteral("Select column"), QStringLiteral("a"), QStringLiteral("b"),
                         QStringLiteral("Select column")});
        QComboBox order;
        order.addItems({QString(), QStringLiteral("Sort A to Z"), QStringLiteral("Sort Z to A")});
        SortDialog::pre_populate_combo(&column, name, &order);
        QCOMPARE(column.currentIndex(), shown);
        QCOMPARE(order.currentText(), QStringLiteral("Sort A to Z"));
    }

    void chosen_rows_and_orders()
    {
        SortDialog dialog(nullptr, &state, columns, {});
        dialog.show();
        pick(dialog.ui->columnComboBox_1, QStringLiteral("c"));
        pick(dialog.ui->columnComboBox_3, QStringLiteral("a"));
        pick(dialog.ui->sortOrderComboBox_3, QStringLiteral("Sort Z to A"));
        pick(dialog.ui->sortOrderComboBox_2, QStringLiteral("Sort Z to A"));  // a row without column
        pick(dialog.ui->columnComboBox_4, QStringLiteral("c"));
        // A column whose name reads like the placeholder is still a column.
        pick(dialog.ui->columnComboBox_5, int(columns.size()));
        press(dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.arr_selected_col_name, (QStringList{"c", "a", "c", "Select column"}));
        QCOMPARE(dialog.arr_asc, (QList<bool>{true, false, true, true}));
    }

    // The window is the form's as the sort command shows it: its title, size and fonts, and the
    // three order items with the empty one current in every row.
    void window_is_the_forms()
    {
        QDialog bare;
        OrderingLayout form;
        form.setupUi(&bare);
        SortDialog dialog(nullptr, &state, columns, {"b", "c"});
        dialog.init();  // as the worksheet's command does
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Sort"));
        QCOMPARE(dialog.windowTitle(), bare.windowTitle());
        QCOMPARE(dialog.size(), bare.size());
        QCOMPARE(dialog.font(), bare.font());
        QVERIFY(!dialog.testAttribute(Qt::WA_SetFont));
        const QStringList orders{QString(), QStringLiteral("Sort A to Z"), QStringLiteral("Sort Z to A")};
        for (QComboBox *order : {dialog.ui->sortOrderComboBox_3, dialog.ui->sortOrderComboBox_5}) {
            QStringList items;
            for (int i = 0; i < order->count(); ++i)
                items << order->itemText(i);
            QCOMPARE(items, orders);
            QCOMPARE(order->currentIndex(), 0);
        }
    }

    void a_sheet_without_columns_gives_empty_lists()
    {
        SortDialog dialog(nullptr, &state, {}, {"a"});
        dialog.show();
        for (QComboBox *combo : {dialog.ui->columnComboBox_1, dialog.ui->columnComboBox_5}) {
            QCOMPARE(combo->count(), 1);
            QCOMPARE(combo->currentText(), QStringLiteral("Select column"));
        }
        press(dialog, QDialogButtonBox::Ok);
        QVERIFY(dialog.arr_selected_col_name.isEmpty());
        QVERIFY(dialog.arr_asc.isEmpty());
    }

    // Cancel, Esc and the window's close button all reject after rows were changed: both lists
    // keep what the dialog was opened with.
    void cancel_keeps_the_preselection_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("close button") << "close";
    }
    void cancel_keeps_the_preselection()
    {
        QFETCH(QString, way);
        SortDialog dialog(nullptr, &state, columns, {"b"});
        dialog.show();
        pick(dialog.ui->columnComboBox_2, QStringLiteral("d"));
        pick(dialog.ui->sortOrderComboBox_1, QStringLiteral("Sort Z to A"));
        if (way == QLatin1String("cancel")) {
            press(dialog, QDialogButtonBox::Cancel);
        } else if (way == QLatin1String("escape")) {
            QTest::keyClick(dialog.ui->sortOrderComboBox_1, Qt::Key_Escape);
        } else {
            QCloseEvent close;  // as the window system sends it for the close button
            QCoreApplication::sendEvent(&dialog, &close);
        }
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.arr_selected_col_name, QStringList{"b"});
        QCOMPARE(dialog.arr_asc, QList<bool>(5, true));
    }
};

QTEST_MAIN(TestSortDialog)
#include "tst_sort_dialog.moc"
