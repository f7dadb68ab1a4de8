#pragma once
// The group-by dialog: grouping columns and summarised columns with their aggregations. Each
// list grows a row whenever its last row receives a column. GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "grouping_layout/grouping_layout.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class QComboBox;

namespace vantrel {

class GroupByDialog : public VTLDialog {
public:
    // Summarised columns in the order of their first row, each with its aggregation codes in row order.
    using Aggregations = std::vector<std::pair<QString, QStringList>>;

    GroupByDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, const QStringList &arr_all_columns,
                  const QStringList &arr_numeric_columns);
    ~GroupByDialog() override;

    // (grouping columns in row order, aggregations). Reads the combos only.
    std::pair<QStringList, Aggregations> get_dialog_output() const;

    std::unique_ptr<GroupingLayout> ui;
    QStringList arr_all_columns;
    QStringList arr_numeric_columns;
    int last_group_by_id = 1;
    QList<QComboBox *> arr_group_by_combo;
    int last_summary_id = 1;
    QList<QComboBox *> arr_summary_combo;
    QList<QComboBox *> arr_summary_method_combo;

private:
    void _add_group_by_combo();
    void _add_summary_combos();
    void _handle_group_by_combo();
    void _handle_summary_combo();
    // A new row's combo: parent, name, dark-mode fix, size policy, tool tip and items.
    QComboBox *_new_row_combo(QWidget *parent, const QString &object_name, const QString &tool_tip,
                              const QStringList &items);
    // True when the combo's current item is one of `columns` (its last items) rather than a
    // placeholder before them; a column's name, whatever it begins with, is always a choice.
    static bool _has_choice(const QComboBox *combo, const QStringList &columns);
};

}  // namespace vantrel
