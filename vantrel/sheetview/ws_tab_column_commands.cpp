// The worksheet's column commands that record steps: rename, type conversion, sort, one-hot
// encoding, categorical mapping, split, value change and group by. Each asks what it needs,
// builds its steps and hands them to the step runner. GUI thread.
#include "sheetview/ws_tab.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "modeldialogs/group_by_dialog.h"
#include "prepdialogs/sort_dialog.h"
#include "shared/app_def.h"

namespace vantrel {

using vantrelcore::ColViewStat;
using vantrelcore::ColViewStatList;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;

bool WSTab::is_numeric_type_name(const QString &type_name)
{
    return type_name.startsWith(QLatin1String("int")) || type_name.startsWith(QLatin1String("uint"))
        || type_name.startsWith(QLatin1String("float"));
}

QStringList WSTab::_numeric_columns() const
{
    QStringList numeric;
    const vantrelcore::DataFramePtr df = wsm->df();
    if (!df)
        return numeric;
    const QStringList types = df->type_names();
    for (int i = 0; i < df->column_count(); ++i)
        if (is_numeric_type_name(types.value(i)))
            numeric << df->column_name(i);
    return numeric;
}

// ---- Rename.

std::pair<QStringList, QStringList> WSTab::_get_old_and_new_rename_col_names()
{
    QStringList old_names;
    QStringList new_names;
    // Names as they are before this command, hidden columns included.
    QStringList existing;
    for (const ColViewStat &stat : wsm->col_view_stat_list())
        existing << stat.col_name;
    for (const QString &current : get_selected_columns()) {
        bool ok = false;
        const QString new_name = Prompt::getText(mainframe(), QStringLiteral("Rename Column"),
                                                 QStringLiteral("New Column Name:"), QLineEdit::Normal, current, &ok);
        if (!ok || new_name == current)
            continue;
        if (existing.contains(new_name)) {
            alertbox->error({.msg = QStringLiteral("Column name ") + new_name + QStringLiteral(" already exists."),
                             .user_error = true});
            continue;
        }
        old_names << current;
        new_names << new_name;
    }
    return {old_names, new_names};
}

void WSTab::on_rename_column()
{
    if (!_ws_ready_check())
        return;
    if (get_selected_columns().isEmpty())
        return;
    const auto [old_names, new_names] = _get_old_and_new_rename_col_names();
    if (old_names.isEmpty())
        return;
    for (int i = 0; i < new_names.size(); ++i)
        for (int j = i + 1; j < new_names.size(); ++j)
            if (new_names[i] == new_names[j]) {
                popup_error(QStringLiteral("Some new columns have the same name '") + new_names[i] + QLatin1Char('\''),
                            {.user_error = true});
                return;
            }
    // The view state and the selection follow the new names once the run succeeded (the
    // worksheet manager and _follow_renames), so a failed rename leaves them as they were and a
    // renamed column stays selected under its new name. Cached statistics cannot be carried
    // over: the step runner drops the whole cache before every run, since the data changes, so
    // the renamed column's figures are computed again under its new name.
    QList<Step> steps;
    _command_renames.clear();
    for (int i = 0; i < old_names.size(); ++i) {
        steps << Step(StepType::RENAME_COLUMN,
                      {{StepParam::FROM_COLUMN_NAME, old_names[i]}, {StepParam::TO_COLUMN_NAME, new_names[i]}});
        _command_renames.append({old_names[i], new_names[i]});
    }
    if (!_run_step_list(steps))
        _command_renames.clear();
}

// ---- Type conversion.

int WSTab::_current_type_choice(const QString &type)
{
    // Case counts: "Int64" and "boolean" are other types and start on text.
    if (type.startsWith(QLatin1String("int")) || type.startsWith(QLatin1String("uint")))
        return 1;
    if (type.startsWith(QLatin1String("float")))
        return 2;
    if (type.startsWith(QLatin1String("datetime")))
        return 3;
    if (type == QLatin1String("bool"))
        return 4;
    return 0;
}

void WSTab::on_convert_column_type()
{
    if (!_ws_ready_check())
        return;
    const QStringList choices{
        QStringLiteral("Text (ABC)"), QStringLiteral("Integer (123)"), QStringLiteral("Decimal (123.45)"),
        QStringLiteral("Date Time (%1)").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
        QStringLiteral("Boolean (True/False)")};
    const QStringList columns = get_selected_columns(false);
    if (columns.isEmpty()) {
        alertbox->error({.msg = QStringLiteral("Please select column(s) to change data type."), .user_error = true});
        return;
    }
    const vantrelcore::DataFramePtr df = wsm->df();
    QList<Step> steps;
    for (const QString &column : columns) {
        const int current = _current_type_choice(df->type_name(column));
        bool ok = false;
        const QString chosen = Prompt::getItem(mainframe(), QStringLiteral("Convert Data Type"),
                                               QLatin1Char('[') + column + QStringLiteral("] new data type:"), choices,
                                               current, false, &ok);
        if (!ok)
            continue;
        // "Integer (123)" gives "Integer": the text before the blank that precedes "(".
        const QString type_value = chosen.left(chosen.indexOf(QLatin1Char('(')) - 1);
        steps << Step(StepType::CHANGE_COLUMN_TYPE,
                      {{StepParam::COLUMN_NAME, column}, {StepParam::COLUMN_TYPE, type_value}});
    }
    if (!steps.isEmpty())
        _run_step_list(steps);
}

// ---- Sort.

void WSTab::on_sort_column(bool quick_sort, bool quick_sort_is_ascending)
{
    if (!_ws_ready_check())
        return;
    QStringList columns = get_selected_columns(false);
    if (columns.size() > 5) {
        alertbox->error({.msg = QStringLiteral("Please select 5 or less columns to sort."), .user_error = true});
        return;
    }
    QVariantList directions;
    if (!quick_sort) {
        const vantrelcore::DataFramePtr df = wsm->df();
        SortDialog dialog(mainframe(), runtimecontext, df ? df->column_names() : QStringList(), columns);
        dialog.init();
        if (!dialog.exec())
            return;
        columns = dialog.arr_selected_col_name;
        for (bool ascending : std::as_const(dialog.arr_asc))
            directions << ascending;
    } else {
        for (qsizetype i = 0; i < columns.size(); ++i)
            directions << quick_sort_is_ascending;
    }
    const Step sort(StepType::SORT, {{StepParam::COLUMN_LIST, QVariant(columns)}, {StepParam::ASCENDING_LIST, directions}});
    const QList<Step> recorded = wsm->step_list();
    const bool sorted_before = std::any_of(recorded.cbegin(), recorded.cend(),
                                           [](const Step &step) { return step.step_type == StepType::SORT; });
    // Without an earlier sort the list stays as it is and the new sort runs on the data as it
    // stands, like any other step.
    if (!sorted_before) {
        _run_step(sort);
        return;
    }
    // A new sort replaces the earlier ones; one without columns only takes them off. The list
    // without them, the new sort appended, is replayed from the loaded data: when the new sort
    // fails, the earlier ones stay off and the data shows the steps that ran.
    QList<Step> steps;
    for (const Step &step : recorded)
        if (step.step_type != StepType::SORT && !vantrelcore::is_load_step(step.step_type))
            steps << step;
    steps << sort;
    _run_step_list(steps, {.reset_steps = true});
}

void WSTab::_on_sort_asc() { on_sort_column(true, true); }

void WSTab::_on_sort_desc() { on_sort_column(true, false); }

// ---- One-hot encoding and categorical mapping.

namespace {

struct EncodingTexts {
    const char *noun;
    StepType step_type;
    StepParam naming_param;
    const char *many_values_tail;
    const char *input_title;
    const char *input_label;
};

}  // namespace

static void run_encoding(WSTab *tab, const EncodingTexts &texts, bool ask_for_non_text)
{
    if (!tab->_ws_ready_check())
        return;
    const QStringList columns = tab->get_selected_columns(false);
    const QString noun = QString::fromUtf8(texts.noun);
    if (columns.isEmpty()) {
        tab->alertbox->error({.msg = QStringLiteral("Please select a column to create ") + noun + QLatin1Char('.'),
                              .user_error = true});
        return;
    }
    if (columns.size() > 1) {
        tab->alertbox->error({.msg = QStringLiteral("Please select only one column to create ") + noun + QLatin1Char('.'),
                              .user_error = true});
        return;
    }
    const QString column = columns.first();
    if (ask_for_non_text && tab->wsm->df()->type_name(column) != QLatin1String("object")) {
        const auto answer = tab->alertbox->question(
            {.msg = QStringLiteral("Categorical mapping is usually done on Text columns. \n\nDo you want to continue?"),
             .title = QStringLiteral("Categorical mapping for non-text?"),
             .buttons = MsgBox::Yes | MsgBox::No,
             .default_button = MsgBox::No});
        if (answer != MsgBox::Yes)
            return;
    }
    const qint64 count = tab->wsm->get_unique_values_count(column);
    if (count > AppDef::ASK_USER_TO_ONE_HOT_IF_UNIQUE_VALUE_MORE_THAN) {
        const auto answer = tab->alertbox->question(
            {.msg = QStringLiteral("Selected column ") + column + QStringLiteral(" has ") + QString::number(count)
                 + QString::fromUtf8(texts.many_values_tail),
             .title = QStringLiteral("Many Unique Values"),
             .buttons = MsgBox::Yes | MsgBox::No,
             .default_button = MsgBox::No});
        if (answer != MsgBox::Yes)
            return;
    }
    bool ok = false;
    const bool one_hot = texts.step_type == StepType::ONE_HOT;
    const QString naming =
        Prompt::getText(tab->mainframe(), QString::fromUtf8(texts.input_title) + column, QString::fromUtf8(texts.input_label),
                        QLineEdit::Normal, one_hot ? column : QStringLiteral("category"), &ok);
    if (!ok)
        return;
    tab->_run_step(Step(texts.step_type, {{StepParam::COLUMN_NAME, column}, {texts.naming_param, naming}}));
}

void WSTab::on_one_hot()
{
    run_encoding(this,
                 {"one hot encoding", StepType::ONE_HOT, StepParam::COLUMN_PREFIX,
                  " unique values.\nA new column will be created for each unique value. \n\nDo you want to continue?",
                  "One Hot Encoding for ", "Please enter a prefix for new column names:"},
                 false);
}

void WSTab::on_categorical_map()
{
    run_encoding(this,
                 {"categorical mapping", StepType::CATEGORICAL_MAP, StepParam::COLUMN_SUFFIX,
                  " unique values. \n\nDo you want to continue?", "Categorical Map for ",
                  "Please enter a suffix for new column name:"},
                 true);
}

// ---- Split and value change.

void WSTab::on_split_column()
{
    if (!_ws_ready_check())
        return;
    const QStringList columns = get_selected_columns(false);
    if (columns.isEmpty()) {
        alertbox->error({.msg = QStringLiteral("Please select a column to split."), .user_error = true});
        return;
    }
    if (columns.size() > 1) {
        alertbox->error({.msg = QStringLiteral("Please select only one column to split."), .user_error = true});
        return;
    }
    bool ok = false;
    const QString delimiter = Prompt::getText(
        mainframe(), QStringLiteral("Split ") + columns.first(),
        QStringLiteral("Please enter a delimiter character, \nor text to use while splitting the column:"),
        QLineEdit::Normal, QStringLiteral(","), &ok);
    if (!ok)
        return;
    _run_step(Step(StepType::SPLIT_COLUMN, {{StepParam::COLUMN_NAME, columns.first()},
                                            {StepParam::SPLIT_USING, delimiter},
                                            {StepParam::NUMBER_OF_SPLITS, -1}}));
}

QVariant WSTab::_new_value_for_column(const QString &text, const QString &type_name)
{
    if (text.isEmpty())
        return QVariant();
    // Text columns keep what was typed: "007" stays "007". Reading every typed number as a
    // number whatever the column holds would write 7 into the cells of a text column where
    // the user asked for "007", or make a text column's cells numbers one change at a time.
    // Category columns hold texts too. Boolean and date-time columns take only their own
    // texts ("True", "2021-03-04") when the step runs and refuse a number and its digits
    // alike, so for them the step keeps the text the user typed.
    if (!is_numeric_type_name(type_name))
        return text;
    QString digits = text.trimmed();
    // Single underscores between digits, as in 1_000.
    static const QRegularExpression underscore(QStringLiteral("(?<=\\d)_(?=\\d)"));
    digits.replace(underscore, QString());
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\z"));
    if (!number.match(digits).hasMatch())
        return text;
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return text;
    // A whole number is handed on as an integer while a 64-bit integer holds it; beyond that
    // range no integer type of ours can carry it, and the double (which already holds the
    // rounded value an integer taken from it would have) goes on instead of an overflowed one.
    // The range is written as powers of two, which doubles hold exactly: -2^63 is the lowest
    // 64-bit integer, 2^63 the first whole number past the largest.
    constexpr double two_to_63 = 9223372036854775808.0;
    if (value == std::floor(value) && value >= -two_to_63 && value < two_to_63)
        return QVariant(qint64(value));
    return value;
}

void WSTab::on_change_value()
{
    if (!_ws_ready_check())
        return;
    const auto [column, old_value] = _get_selected_cell_info();
    if (!column)
        return;
    // The cell's text as the worksheet writes it ("True", "3.0", "2021-03-04 00:00:00"), not the
    // variant's own form ("true", "3", an ISO text with a "T").
    const QString default_text = old_value.isValid() && !old_value.isNull()
        ? wsm->df()->cell_text(table_cell_click_row_index, *column)
        : QString();
    // No later command sees this cell as clicked, whatever the answer.
    table_cell_click_row_index = -1;
    table_cell_click_column_index = -1;
    bool ok = false;
    const QString text = Prompt::getText(mainframe(), QStringLiteral("Change value for ") + *column,
                                         QStringLiteral("ALL rows with the current value for this column \nwill be "
                                                        "replaced with the new one. \n\nPlease enter new value:"),
                                         QLineEdit::Normal, default_text, &ok);
    if (!ok)
        return;
    const QVariant new_value = _new_value_for_column(text, wsm->df()->type_name(*column));
    _run_step(Step(StepType::UPDATE_VALUES,
                   {{StepParam::COLUMN_NAME, *column}, {StepParam::OLD_VALUE, old_value}, {StepParam::NEW_VALUE, new_value}}));
}

// ---- Group by.

void WSTab::on_group_by()
{
    if (!_ws_ready_check())
        return;
    const vantrelcore::DataFramePtr df = wsm->df();
    GroupByDialog dialog(mainframe(), runtimecontext, df ? df->column_names() : QStringList(), _numeric_columns());
    dialog.init();
    if (!dialog.exec())
        return;
    const auto [group_columns, aggregations] = dialog.get_dialog_output();
    if (group_columns.isEmpty()) {
        alertbox->error({.msg = QStringLiteral("Please select one or more columns to group by."), .user_error = true});
        return;
    }
    if (aggregations.empty()) {
        alertbox->error({.msg = QStringLiteral("Please select one or more columns to summarize (aggregate)."),
                         .user_error = true});
        return;
    }
    // The dialog's order is kept: a list of [column, [aggregation codes]] pairs.
    QVariantList agg_pairs;
    for (const auto &[column, codes] : aggregations)
        agg_pairs << QVariant(QVariantList{column, QVariant(codes)});
    Step step(StepType::GROUP_BY, {{StepParam::COLUMN_LIST, QVariant(group_columns)}, {StepParam::GROUP_BY_AGG_DICT, agg_pairs}});
    if (node) {
        const std::optional<vantrelcore::SamplingSettings> settings = sampling_settings();
        // Only two row counts compare: a size the settings leave unset says nothing about which
        // side holds more rows, and the step then runs as any other.
        if (settings && settings->sample_size_node && settings->sample_size_app
            && *settings->sample_size_node > *settings->sample_size_app) {
            show_status_bar(QStringLiteral("Waiting for group by result from cloud node since it has more rows.."));
            step.run_on_node = true;
        }
    }
    _run_step(step);
}

}  // namespace vantrel
