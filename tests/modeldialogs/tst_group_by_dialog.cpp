// The group-by dialog driven as a user: rows grow as the last row gets a column, and the
// output lists grouping columns and aggregation codes in row order.
#include <QtTest>

#include "glyphstore/icon_manager.h"
#include "modeldialogs/group_by_dialog.h"
#include "runtimecontext/app_state.h"

#include <QComboBox>

using namespace vantrel;

class TestGroupByDialog : public QObject {
    Q_OBJECT
private:
    runtimecontext::AppState state;
    const QStringList all{"city", "Selected", "price", "qty"};
    const QStringList numeric{"price", "qty", "Selected"};
    // Every aggregation combo offers these, in this order, with no placeholder.
    const QStringList aggregation_names{"Sum", "Mean (Average)", "Median", "Min", "Max", "Count",
                                        "Std. Dev", "Variance", "Product", "Skew", "Mean Abs. Dev."};

    static QStringList items_of(const QComboBox *combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

private Q_SLOTS:
    void initial_output_is_row_one_alone()
    {
        GroupByDialog dialog(nullptr, &state, all, numeric);
        const auto [group_by, aggregations] = dialog.get_dialog_output();
        QVERIFY(group_by.isEmpty());
        QVERIFY(aggregations.empty());
        QCOMPARE(dialog.ui->summaryMethod1ComboBox->currentText(), QStringLiteral("Sum"));
        QCOMPARE(items_of(dialog.ui->summaryMethod1ComboBox), aggregation_names);
    }

    void group_by_rows_grow_at_the_end()
    {
        GroupByDialog dialog(nullptr, &state, all, numeric);
        dialog.ui->groupBy1ComboBox->setCurrentText(QStringLiteral("city"));
        QCOMPARE(dialog.arr_group_by_combo.size(), 1);
        QComboBox *row2 = dialog.findChild<QComboBox *>(QStringLiteral("group_by_combo_2"));
        QVERIFY(row2);
        QCOMPARE(row2->currentText(), QStringLiteral("Select (optional)"));
        // Row 2 still on its placeholder: another change of row 1 adds nothing.
        dialog.ui->groupBy1ComboBox->setCurrentText(QStringLiteral("price"));
        QCOMPARE(dialog.arr_group_by_combo.size(), 1);
        // A column named like a placeholder is still a column: it grows the list and is output.
        row2->setCurrentText(QStringLiteral("Selected"));
        QCOMPARE(dialog.arr_group_by_combo.size(), 2);
        QComboBox *row3 = dialog.arr_group_by_combo.last();
        QCOMPARE(row3->objectName(), QStringLiteral("group_by_combo_3"));
        QCOMPARE(row3->toolTip(), QStringLiteral("Group by this column, after grouping by with the previous 2 columns"));
        row3->setCurrentText(QStringLiteral("price"));
        QCOMPARE(dialog.arr_group_by_combo.size(), 3);
        // Setting the last filled row back to its placeholder removes nothing; it is left out.
        row3->setCurrentIndex(0);
        QCOMPARE(dialog.arr_group_by_combo.size(), 3);
        QCOMPARE(dialog.get_dialog_output().first, (QStringList{"price", "Selected"}));
    }

    // A column chosen in two rows is grouped by twice, in row order.
    void a_column_chosen_twice_is_listed_twice()
    {
        GroupByDialog dialog(nullptr, &state, all, numeric);
        dialog.ui->groupBy1ComboBox->setCurrentText(QStringLiteral("city"));
        dialog.arr_group_by_combo.last()->setCurrentText(QStringLiteral("price"));
        dialog.arr_group_by_combo.last()->setCurrentText(QStringLiteral("city"));
        QCOMPARE(dialog.arr_group_by_combo.size(), 3);
        QCOMPARE(dialog.get_dialog_output().first, (QStringList{"city", "price", "city"}));
    }

    void summaries_collect_codes_per_column()
    {
        GroupByDialog dialog(nullptr, &state, all, numeric);
        dialog.ui->groupBy1ComboBox->setCurrentText(QStringLiteral("city"));
        dialog.ui->summary1ComboBox->setCurrentText(QStringLiteral("price"));
        QCOMPARE(dialog.arr_summary_combo.size(), 1);
        dialog.arr_summary_method_combo[0]->setCurrentText(QStringLiteral("Mean (Average)"));
        QCOMPARE(dialog.arr_summary_combo.size(), 1);  // aggregations never add rows
        dialog.arr_summary_combo[0]->setCurrentText(QStringLiteral("price"));
        dialog.arr_summary_combo[1]->setCurrentText(QStringLiteral("qty"));
        dialog.arr_summary_method_combo[1]->setCurrentText(QStringLiteral("Mean Abs. Dev."));
        dialog.arr_summary_combo[2]->setCurrentText(QStringLiteral("price"));
        dialog.arr_summary_method_combo[2]->setCurrentText(QStringLiteral("Std. Dev"));
        QCOMPARE(dialog.arr_summary_combo.size(), 4);
        QCOMPARE(dialog.last_summary_id, 5);
        // Added summary row 4 lies on grid row 3.
        int row = -1, column = -1, rs = 0, cs = 0;
        QComboBox *row4 = dialog.findChild<QComboBox *>(QStringLiteral("summary_method_combo_4"));
        dialog.ui->summaryGridLayout->getItemPosition(dialog.ui->summaryGridLayout->indexOf(row4), &row, &column, &rs, &cs);
        QCOMPARE(row, 3);
        QCOMPARE(column, 1);

        const auto [group_by, aggregations] = dialog.get_dialog_output();
        QCOMPARE(group_by, QStringList{"city"});
        QCOMPARE(aggregations.size(), size_t(2));
        QCOMPARE(aggregations[0].first, QStringLiteral("price"));
        QCOMPARE(aggregations[0].second, (QStringList{"sum", "mean", "std"}));
        QCOMPARE(aggregations[1].first, QStringLiteral("qty"));
        QCOMPARE(aggregations[1].second, QStringList{"mad"});
        // The same aggregation twice for one column is kept twice, in row order.
        dialog.arr_summary_method_combo[2]->setCurrentText(QStringLiteral("Sum"));
        QCOMPARE(dialog.get_dialog_output().second[0].second, (QStringList{"sum", "mean", "sum"}));
        // Its column combo lies in column 0 of the same grid row.
        QComboBox *column4 = dialog.findChild<QComboBox *>(QStringLiteral("summary_combo_4"));
        dialog.ui->summaryGridLayout->getItemPosition(dialog.ui->summaryGridLayout->indexOf(column4), &row, &column, &rs, &cs);
        QCOMPARE(row, 3);
        QCOMPARE(column, 0);
        QCOMPARE(rs, 1);
        QCOMPARE(cs, 1);
        // Changing the first row's aggregation adds no row either.
        dialog.ui->summaryMethod1ComboBox->setCurrentText(QStringLiteral("Max"));
        QCOMPARE(dialog.arr_summary_combo.size(), 4);
        QCOMPARE(dialog.get_dialog_output().second[0].second, (QStringList{"max", "mean", "sum"}));
    }

    void window_shows_the_group_by_icon()
    {
        GroupByDialog dialog(nullptr, &state, all, numeric);
        const QImage shown = dialog.windowIcon().pixmap(16, 16).toImage();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown, icons_glbl.groupby_columns_icon().pixmap(16, 16).toImage());
    }

    // Both headings are one point larger than the form makes them.
    void headings_are_one_point_larger()
    {
        GroupByDialog dialog(nullptr, &state, all, numeric);
        QDialog plain;
        GroupingLayout form;
        form.setupUi(&plain);
        QCOMPARE(dialog.ui->groupByHeaderLabel->font().pointSize(), form.groupByHeaderLabel->font().pointSize() + 1);
        QCOMPARE(dialog.ui->summaryHeaderLabel->font().pointSize(), form.summaryHeaderLabel->font().pointSize() + 1);
    }

    // Added rows: their combos' looks, and a column chosen twice listed twice.
    void added_rows_as_built()
    {
        GroupByDialog dialog(nullptr, &state, all, numeric);
        dialog.ui->groupBy1ComboBox->setCurrentText(QStringLiteral("city"));
        dialog.arr_group_by_combo[0]->setCurrentText(QStringLiteral("city"));
        QCOMPARE(dialog.get_dialog_output().first, (QStringList{"city", "city"}));
        QComboBox *row2 = dialog.arr_group_by_combo[0];
        QCOMPARE(row2->toolTip(), QStringLiteral("Group by this column, after grouping by with the previous 1 columns"));
        QCOMPARE(row2->parentWidget(), dialog.ui->groupByFrame);
        QCOMPARE(dialog.ui->groupByLayout->indexOf(row2), dialog.ui->groupByLayout->count() - 2);

        dialog.ui->summary1ComboBox->setCurrentText(QStringLiteral("qty"));
        QComboBox *column = dialog.arr_summary_combo[0];
        QComboBox *method = dialog.arr_summary_method_combo[0];
        QCOMPARE(column->objectName(), QStringLiteral("summary_combo_2"));
        QCOMPARE(column->toolTip(), QStringLiteral("Column to summarize (aggregate) \nOnly showing numeric columns"));
        QCOMPARE(column->parentWidget(), dialog.ui->summaryFrame);
        QCOMPARE(method->parentWidget(), dialog.ui->summaryFrame);
        QCOMPARE(column->itemText(0), QStringLiteral("Select (optional)"));
        QCOMPARE(column->count(), 1 + numeric.size());
        QCOMPARE(items_of(method), aggregation_names);
        QCOMPARE(method->currentText(), QStringLiteral("Sum"));
        QVERIFY(!method->toolTip().isEmpty());
        for (QComboBox *combo : {row2, column, method}) {
            QVERIFY(!combo->isEditable());
            QCOMPARE(combo->toolTipDuration(), 5000);
            QCOMPARE(combo->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
            QCOMPARE(combo->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        }
        // A summary row left on its placeholder adds nothing, whatever its aggregation.
        method->setCurrentText(QStringLiteral("Max"));
        const auto aggregations = dialog.get_dialog_output().second;
        QCOMPARE(aggregations.size(), size_t(1));
        QCOMPARE(aggregations[0].second, QStringList{"sum"});
    }

    void dark_mode_reaches_only_the_added_combos()
    {
        state.is_dark_mode = true;
        GroupByDialog dialog(nullptr, &state, all, numeric);
        dialog.ui->groupBy1ComboBox->setCurrentText(QStringLiteral("qty"));
        state.is_dark_mode = false;
        QCOMPARE(dialog.arr_group_by_combo[0]->styleSheet(), QStringLiteral("color: white;"));
        QVERIFY(dialog.ui->groupBy1ComboBox->styleSheet().isEmpty());
    }

    // Without numeric columns no summary combo offers a column: row 1 keeps only what the form
    // gives it, and a row added by a change of row 1 offers only its placeholder.
    void no_numeric_columns_offer_no_summary_column()
    {
        GroupByDialog dialog(nullptr, &state, {"a"}, {});
        QComboBox *row1 = dialog.ui->summary1ComboBox;
        QStringList form_items;
        for (int i = 0; i < row1->count(); ++i)
            form_items << row1->itemText(i);
        QDialog plain;
        GroupingLayout form;
        form.setupUi(&plain);
        QStringList plain_items;
        for (int i = 0; i < form.summary1ComboBox->count(); ++i)
            plain_items << form.summary1ComboBox->itemText(i);
        QCOMPARE(form_items, plain_items);
        // Row 1 has nothing else to choose; clearing its choice is the change left to make.
        row1->setCurrentIndex(-1);
        QCOMPARE(dialog.arr_summary_combo.size(), 1);
        QComboBox *row2 = dialog.arr_summary_combo[0];
        QCOMPARE(row2->count(), 1);
        QCOMPARE(row2->itemText(0), QStringLiteral("Select (optional)"));
        QCOMPARE(row2->currentText(), QStringLiteral("Select (optional)"));
        QVERIFY(dialog.get_dialog_output().second.empty());
    }

    // A numeric column named like a placeholder is a column in the summary list too: choosing it
    // in the last row adds a row, and it is summarised.
    void summary_column_named_like_a_placeholder()
    {
        GroupByDialog dialog(nullptr, &state, all, numeric);
        dialog.ui->summary1ComboBox->setCurrentText(QStringLiteral("price"));
        QCOMPARE(dialog.arr_summary_combo.size(), 1);
        dialog.arr_summary_combo[0]->setCurrentText(QStringLiteral("Selected"));
        QCOMPARE(dialog.arr_summary_combo[0]->currentText(), QStringLiteral("Selected"));
        QCOMPARE(dialog.arr_summary_combo.size(), 2);
        dialog.arr_summary_method_combo[0]->setCurrentText(QStringLiteral("Max"));
        const auto aggregations = dialog.get_dialog_output().second;
        QCOMPARE(aggregations.size(), size_t(2));
        QCOMPARE(aggregations[1].first, QStringLiteral("Selected"));
        QCOMPARE(aggregations[1].second, QStringList{"max"});
    }
};

QTEST_MAIN(TestGroupByDialog)
#include "tst_group_by_dialog.moc"
