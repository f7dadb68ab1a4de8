#pragma once
// The quick pivot dialog: group-by levels, column label, summary column and method, preset
// from the worksheet's selected columns; the caller reads the combos after exec(). GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "crosstab_layout/crosstab_layout.h"

#include <QStringList>
#include <memory>

namespace vantrel {

class QuickPivotDialog : public VTLDialog {
public:
    QuickPivotDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, const QStringList &arr_all_columns,
                     const QStringList &arr_numeric_columns, const QStringList &arr_selected_columns);
    ~QuickPivotDialog() override;

    std::unique_ptr<CrosstabLayout> ui;
};

}  // namespace vantrel
