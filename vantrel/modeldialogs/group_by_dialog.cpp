/*
 * Lets the user build a group-by from rows of combo boxes and turns the rows into a list of
 * grouping columns and a list of aggregations per column. The first row of each list comes from
 * the layout; later rows are created in code, appended to the member lists and wired to the same
 * handler as the first, which adds another row once the last one holds a column. Nothing is stored
 * while the user chooses: get_dialog_output() reads the combos at the moment it is called, so it
 * must run while the dialog still exists.
 */
#include "modeldialogs/group_by_dialog.h"

#include "glyphstore/icon_manager.h"
#include "shared/vtl_generic_util.h"

#include <QComboBox>

namespace vantrel {

namespace {

// Stands at index 0 of the combos added in code. It is recognised by its position and never by its
// text, so rewording it changes no result.
const QString SELECT_OPTIONAL = QStringLiteral("Select (optional)");

QStringList aggregation_names()
{
    QStringList names;
    for (const std::string &name : VTLGenericUtil::get_aggregation_gui_options())
        names << QString::fromStdString(name);
    return names;
}

// The method combos hold display texts only, so the chosen text is translated back to its code
// when the output is read.
QString aggregation_code(const QString &gui_text)
{
    return QString::fromStdString(VTLGenericUtil::aggregation_gui_to_code_text(gui_text.toStdString()));
}

}  // namespace

GroupByDialog::GroupByDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                             const QStringList &arr_all_columns, const QStringList &arr_numeric_columns)
    : VTLDialog(parent, runtimecontext), ui(std::make_unique<GroupingLayout>())
{
    ui->setupUi(this);
    if (icons)
        setWindowIcon(icons->groupby_columns_icon());
    change_font_size(ui->groupByHeaderLabel, {.increment_size = 1});
    change_font_size(ui->summaryHeaderLabel, {.increment_size = 1});
    this->arr_all_columns = arr_all_columns;
    this->arr_numeric_columns = arr_numeric_columns;

    // Every connection is made after its combo is filled, so filling never adds a row.
    ui->groupBy1ComboBox->addItems(arr_all_columns);
    connect(ui->groupBy1ComboBox, &QComboBox::currentTextChanged, this, &GroupByDialog::_handle_group_by_combo);
    ui->summary1ComboBox->addItems(arr_numeric_columns);
    connect(ui->summary1ComboBox, &QComboBox::currentTextChanged, this, &GroupByDialog::_handle_summary_combo);
    ui->summaryMethod1ComboBox->clear();
    ui->summaryMethod1ComboBox->addItems(aggregation_names());
}

GroupByDialog::~GroupByDialog() = default;

// With three columns behind one placeholder the count is 4, so indexes 1 to 3 are choices and 0 is
// not. With no columns the placeholder fails as well (0 >= 1 is false), and an empty combo fails
// on its index of -1. Items appended after the columns would break this rule.
bool GroupByDialog::_has_choice(const QComboBox *combo, const QStringList &columns)
{
    // The columns are the combo's last items; whatever stands before them is a placeholder.
    // Judged by position, not by a text beginning with "select": a worksheet column named
    // "Selected" can be grouped and summarised like any other instead of being dropped.
    return combo->currentIndex() >= 0 && combo->currentIndex() >= combo->count() - columns.size();
}

QComboBox *GroupByDialog::_new_row_combo(QWidget *parent, const QString &object_name, const QString &tool_tip,
                                         const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(object_name);
    fix_dark_mode(combo);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    policy.setHeightForWidth(combo->sizePolicy().hasHeightForWidth());
    combo->setSizePolicy(policy);
    combo->setEditable(false);
    combo->setToolTip(tool_tip);
    combo->setToolTipDuration(5000);
    combo->addItems(items);
    return combo;
}

void GroupByDialog::_add_group_by_combo()
{
    // The layout's own row counts as number 1, so the first row added here is number 2 and its
    // tool tip speaks of the previous 1 columns.
    const int n = ++last_group_by_id;
    QComboBox *combo = _new_row_combo(
        ui->groupByFrame, QStringLiteral("group_by_combo_%1").arg(n),
        QStringLiteral("Group by this column, after grouping by with the previous %1 columns").arg(n - 1),
        QStringList{SELECT_OPTIONAL} + arr_all_columns);
    connect(combo, &QComboBox::currentTextChanged, this, &GroupByDialog::_handle_group_by_combo);
    arr_group_by_combo << combo;
    ui->groupByLayout->addWidget(combo);
}

void GroupByDialog::_add_summary_combos()
{
    const int n = ++last_summary_id;
    QComboBox *column = _new_row_combo(ui->summaryFrame, QStringLiteral("summary_combo_%1").arg(n),
                                       QStringLiteral("Column to summarize (aggregate) \nOnly showing numeric columns"),
                                       QStringList{SELECT_OPTIONAL} + arr_numeric_columns);
    connect(column, &QComboBox::currentTextChanged, this, &GroupByDialog::_handle_summary_combo);
    arr_summary_combo << column;
    QComboBox *method = _new_row_combo(ui->summaryFrame, QStringLiteral("summary_method_combo_%1").arg(n),
                                       QStringLiteral("How the column's values are summarized in each group"),
                                       aggregation_names());
    // Appended in step with arr_summary_combo: get_dialog_output() pairs a column with its method
    // by index alone, so the two lists must keep the same length and order.
    arr_summary_method_combo << method;
    // Row numbers start at 1 and grid rows at 0, so row 2 goes to grid row 1, with the column on
    // the left and its method beside it.
    ui->summaryGridLayout->addWidget(column, n - 1, 0, 1, 1);
    ui->summaryGridLayout->addWidget(method, n - 1, 1, 1, 1);
}

void GroupByDialog::_handle_group_by_combo()
{
    // Only the last row is tested, so changing an earlier one adds nothing while a spare row is
    // still waiting at the end. With no added rows yet, a change in the layout's row is enough to
    // create the second. Rows are never removed; one set back to its placeholder is skipped on
    // output.
    if (arr_group_by_combo.isEmpty() || _has_choice(arr_group_by_combo.last(), arr_all_columns))
        _add_group_by_combo();
}

void GroupByDialog::_handle_summary_combo()
{
    if (arr_summary_combo.isEmpty() || _has_choice(arr_summary_combo.last(), arr_numeric_columns))
        _add_summary_combos();
}

std::pair<QStringList, GroupByDialog::Aggregations> GroupByDialog::get_dialog_output() const
{
    QStringList arr_group_by;
    for (const QComboBox *combo : QList<QComboBox *>{ui->groupBy1ComboBox} + arr_group_by_combo) {
        if (_has_choice(combo, arr_all_columns))
            arr_group_by << combo->currentText();
    }
    Aggregations dict_aggregations;
    // A linear search instead of a map keeps the columns in the order of their first row. Rows
    // A/x, B/y, A/z give A with x and z, then B with y; a method repeated for the same column is
    // listed twice.
    const auto add = [&dict_aggregations](const QString &column, const QString &code) {
        for (auto &entry : dict_aggregations) {
            if (entry.first == column) {
                entry.second << code;
                return;
            }
        }
        dict_aggregations.emplace_back(column, QStringList{code});
    };
    // The layout's first row is not in the member lists, so it is put in front of both to keep the
    // indexes aligned.
    const QList<QComboBox *> columns = QList<QComboBox *>{ui->summary1ComboBox} + arr_summary_combo;
    const QList<QComboBox *> methods = QList<QComboBox *>{ui->summaryMethod1ComboBox} + arr_summary_method_combo;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (_has_choice(columns[i], arr_numeric_columns))
            add(columns[i]->currentText(), aggregation_code(methods[i]->currentText()));
    }
    return {arr_group_by, dict_aggregations};
}

}  // namespace vantrel
