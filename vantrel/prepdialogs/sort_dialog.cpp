#include "prepdialogs/sort_dialog.h"

#include "glyphstore/icon_manager.h"

#include <QComboBox>

namespace vantrel {

namespace {
const QString SELECT_COLUMN = QStringLiteral("Select column");
}

SortDialog::SortDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                       const QStringList &arr_all_column_names, const QStringList &arr_selected_col_name)
    : VTLDialog(parent, runtimecontext), ui(std::make_unique<OrderingLayout>())
{
    ui->setupUi(this);
    if (icons)
        setWindowIcon(icons->sort_column_icon());
    // The form's own connection accepts first; the lists are rebuilt before exec() returns.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &SortDialog::_on_ok);
    this->arr_all_column_names = arr_all_column_names;
    this->arr_selected_col_name = arr_selected_col_name;
    arr_asc = QList<bool>(5, true);
    const auto rows = _rows();
    for (const auto &[column_combo, order_combo] : rows)
        populate_column_combo(column_combo);
    for (qsizetype i = 0; i < arr_selected_col_name.size() && i < rows.size(); ++i)
        pre_populate_combo(rows[i].first, arr_selected_col_name[i], rows[i].second);
}

SortDialog::~SortDialog() = default;

QList<std::pair<QComboBox *, QComboBox *>> SortDialog::_rows() const
{
    return {{ui->columnComboBox_1, ui->sortOrderComboBox_1},
            {ui->columnComboBox_2, ui->sortOrderComboBox_2},
            {ui->columnComboBox_3, ui->sortOrderComboBox_3},
            {ui->columnComboBox_4, ui->sortOrderComboBox_4},
            {ui->columnComboBox_5, ui->sortOrderComboBox_5}};
}

void SortDialog::pre_populate_combo(QComboBox *column_combo, const QString &selected_col_name,
                                    QComboBox *sort_order_combo)
{
    // Looked for among the columns only, after the placeholder: a selected column named like the
    // placeholder must show as that column, or OK would drop it as a row left empty. A name that
    // is no column leaves the placeholder current.
    for (int i = 1; i < column_combo->count(); ++i) {
        if (column_combo->itemText(i) == selected_col_name) {
            column_combo->setCurrentIndex(i);
            break;
        }
    }
    sort_order_combo->setCurrentText(QStringLiteral("Sort A to Z"));
}

void SortDialog::populate_column_combo(QComboBox *column_combo)
{
    column_combo->addItem(SELECT_COLUMN);
    column_combo->addItems(arr_all_column_names);
}

void SortDialog::handle_column_combo(QComboBox *column_combo, QComboBox *sort_order_combo)
{
    // The placeholder is the first item; a column of the same name is still a column. Judging
    // by the text would silently drop a key the user chose, and sort by the others alone.
    if (column_combo->currentIndex() <= 0)
        return;
    arr_selected_col_name << column_combo->currentText();
    arr_asc << (sort_order_combo->currentText() != QLatin1String("Sort Z to A"));
}

void SortDialog::_on_ok()
{
    arr_selected_col_name.clear();
    arr_asc.clear();
    for (const auto &[column_combo, order_combo] : _rows())
        handle_column_combo(column_combo, order_combo);
}

}  // namespace vantrel
