#pragma once
// The sort dialog: up to five sort keys, each a column and a direction. OK turns the rows into
// two parallel lists the worksheet's sort command reads after exec(). GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "forms/ordering_layout.h"

#include <QList>
#include <QStringList>
#include <memory>

class QComboBox;

namespace vantrel {

class SortDialog : public VTLDialog {
public:
    SortDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, const QStringList &arr_all_column_names,
               const QStringList &arr_selected_col_name);
    ~SortDialog() override;

    // Makes the column current (when it is one, the placeholder never counting as one) and the
    // order ascending.
    static void pre_populate_combo(QComboBox *column_combo, const QString &selected_col_name,
                                   QComboBox *sort_order_combo);
    void populate_column_combo(QComboBox *column_combo);
    // Appends the row's column and direction unless it is on the placeholder.
    void handle_column_combo(QComboBox *column_combo, QComboBox *sort_order_combo);

    std::unique_ptr<OrderingLayout> ui;
    QStringList arr_all_column_names;
    // The preselected names until OK, then the chosen columns in row order. A copy of the
    // caller's list, not the list itself: the sort command reads the result here after exec(),
    // so no caller needs its own list to change with it.
    QStringList arr_selected_col_name;
    // True for ascending, one per chosen column after OK (five true values before).
    QList<bool> arr_asc;

private:
    void _on_ok();
    QList<std::pair<QComboBox *, QComboBox *>> _rows() const;
};

}  // namespace vantrel
