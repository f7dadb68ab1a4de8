#include "prepdialogs/quick_pivot_dialog.h"

#include "glyphstore/icon_manager.h"

namespace vantrel {

QuickPivotDialog::QuickPivotDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                   const QStringList &arr_all_columns, const QStringList &arr_numeric_columns,
                                   const QStringList &arr_selected_columns)
    : VTLDialog(parent, runtimecontext), ui(std::make_unique<CrosstabLayout>())
{
    ui->setupUi(this);
    if (icons)
        setWindowIcon(icons->quick_pivot_icon());

    const qsizetype n = arr_selected_columns.size();
    // With two or more names the last is the summary candidate; the names before it fill
    // group-by levels 1 to 5 and then the column label. A single name goes to level 1.
    struct Preset {
        QComboBox *combo;
        qsizetype min_selected;
    };
    const Preset presets[] = {{ui->groupByL1ComboBox, 1}, {ui->groupByL2ComboBox, 3}, {ui->groupByL3ComboBox, 4},
                              {ui->groupByL4ComboBox, 5}, {ui->groupByL5ComboBox, 6}, {ui->columnLabelComboBox, 7}};
    for (qsizetype k = 0; k < qsizetype(std::size(presets)); ++k) {
        presets[k].combo->addItems(arr_all_columns);
        if (n >= presets[k].min_selected)
            presets[k].combo->setCurrentText(arr_selected_columns.at(k));
    }
    ui->summaryColumnComboBox->addItems(arr_numeric_columns);
    if (n >= 2 && arr_numeric_columns.contains(arr_selected_columns.last()))
        ui->summaryColumnComboBox->setCurrentText(arr_selected_columns.last());
}

QuickPivotDialog::~QuickPivotDialog() = default;

}  // namespace vantrel
