// The worksheet's whole-table commands: quick statistics and quick pivots opened as new
// worksheets, the join with another worksheet, the clipboard copy, custom code and SQL steps,
// and the cloud checks they share. GUI thread; the statistics and pivots run in jobs.
#include "sheetview/ws_tab.h"

#include <QClipboard>
#include <QGuiApplication>

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "eventhub/signal_registry.h"
#include "prepdialogs/join_dialog.h"
#include "prepdialogs/quick_pivot_dialog.h"
#include "runtimecontext/app_state.h"
#include "sheetchrome/ws_colab_entry_widget.h"
#include "sheetchrome/ws_tab_ui.h"
#include "shared/app_def.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/io/tsv_text.h"
#include "vantrelcore/core_def.h"

namespace vantrel {

using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;
using vantrelcore::VTLConn;
using vantrelcore::VTLEng;

namespace {

bool chosen(const QString &combo_text) { return !combo_text.toLower().startsWith(QLatin1String("select")); }

bool read_locally(const ConnConfPtr &conf)
{
    return conf && (conf->conn_type == VTLConn::IN_MEMORY || conf->conn_type == VTLConn::LOCAL_FILE);
}

// Whether a stored connection parameter names a source at all. None, an empty dictionary, list
// or text and an empty configuration pointer do not: the search for the right worksheet's source
// then goes on with the next worksheet instead of failing on them.
bool names_a_source(const QVariant &conn_conf_param)
{
    if (!conn_conf_param.isValid() || conn_conf_param.isNull())
        return false;
    if (conn_conf_param.metaType() == QMetaType::fromType<ConnConfPtr>())
        return conn_conf_param.value<ConnConfPtr>() != nullptr;
    switch (conn_conf_param.typeId()) {
    case QMetaType::QVariantMap:
        return !conn_conf_param.toMap().isEmpty();
    case QMetaType::QVariantHash:
        return !conn_conf_param.toHash().isEmpty();
    case QMetaType::QString:
        return !conn_conf_param.toString().isEmpty();
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return !conn_conf_param.toList().isEmpty();
    default:
        return true;
    }
}

}  // namespace

// ---- Quick statistics and quick pivot.

void WSTab::on_quick_stats()
{
    if (!_ws_ready_check())
        return;
    auto *job = new QuickStatThread(mainframe(), runtimecontext, wsm,
                                    deferred_finish(QStringLiteral("Quick stat generated"),
                                                    QStringLiteral("Could not generate quick stat")));
    bind_finish(this, job, [](WSTab *tab) { tab->_quick_stat_finished(); });
    _replace_job(quick_stat_thread, job);
    set_ready(false);
    job->start();
}

void WSTab::_quick_stat_finished()
{
    set_ready(true);
    notify_thread_result(quick_stat_thread);
    if (quick_stat_thread->op_result.success)
        signals()->on_display_in_memory_conn(quick_stat_thread->quick_stat_df, tab_name() + QStringLiteral(" stats"));
}

void WSTab::on_quick_pivot()
{
    if (!_ws_ready_check())
        return;
    const QStringList selected = get_selected_columns(false);
    const vantrelcore::DataFramePtr df = wsm->df();
    QuickPivotDialog dialog(mainframe(), runtimecontext, df ? df->column_names() : QStringList(), _numeric_columns(),
                            selected);
    dialog.init();
    if (!dialog.exec())
        return;
    const QString value_column = dialog.ui->summaryColumnComboBox->currentText();
    if (!chosen(value_column)) {
        popup_error(QStringLiteral("Please select summary column to calculate the summary for"));
        return;
    }
    const QString label = dialog.ui->columnLabelComboBox->currentText();
    const std::optional<QString> column_name = chosen(label) ? std::optional<QString>(label) : std::nullopt;
    const QString summary_method = dialog.ui->summaryMethodComboBox->currentText();
    const QList<QComboBox *> levels{dialog.ui->groupByL1ComboBox, dialog.ui->groupByL2ComboBox,
                                    dialog.ui->groupByL3ComboBox, dialog.ui->groupByL4ComboBox,
                                    dialog.ui->groupByL5ComboBox};
    if (!chosen(levels.first()->currentText())) {
        popup_error(QStringLiteral("Please select at least one column to group by"));
        return;
    }
    QStringList group_list;
    for (QComboBox *level : levels)
        if (chosen(level->currentText()))
            group_list << level->currentText();
    auto *job = new QuickPivotThread(mainframe(), runtimecontext, wsm, value_column, group_list, column_name,
                                     summary_method,
                                     deferred_finish(QStringLiteral("Quick pivot generated"),
                                                     QStringLiteral("Could not generate quick pivot")));
    bind_finish(this, job, [](WSTab *tab) { tab->_quick_pivot_finished(); });
    _replace_job(quick_pivot_thread, job);
    set_ready(false);
    job->start();
}

void WSTab::_quick_pivot_finished()
{
    set_ready(true);
    notify_thread_result(quick_pivot_thread);
    if (quick_pivot_thread->op_result.success)
        signals()->on_display_in_memory_conn(quick_pivot_thread->quick_pivot_df, tab_name() + QStringLiteral(" pivot"),
                                             quick_pivot_thread->quick_pivot_summary.value_or(QString()));
}

// ---- Join.

void WSTab::on_join()
{
    if (!_ws_ready_check())
        return;
    const JoinDialog::WsmList wsm_list = runtimecontext->get_active_wsm_list();
    if (wsm_list.size() <= 1) {
        popup_error(QStringLiteral("Please open another worksheet to join with."), {.user_error = true});
        return;
    }
    const QStringList selected = get_selected_columns(false);
    // The dialog finds the left worksheet by the worksheet's own name: the tab may show that name
    // shortened, and under the shortened name the dialog would offer no left key columns and list
    // this worksheet among those to join with.
    JoinDialog dialog(mainframe(), runtimecontext, wsm->tab_name, wsm_list,
                      selected.isEmpty() ? std::nullopt : std::optional<QString>(selected.first()));
    dialog.init();
    if (!dialog.exec())
        return;
    QString join_technique = dialog.ui->join_technique_combo->currentText().toLower();
    if (join_technique.contains(QLatin1Char('(')))
        join_technique = join_technique.left(join_technique.indexOf(QLatin1Char('('))).trimmed();
    // A worksheet without an engine configuration has no engine to warn about.
    const bool has_engine = node_eng_conf != nullptr;
    const VTLEng engine = has_engine ? node_eng_conf->eng_type : VTLEng::PANDAS;
    const QString engine_text = vantrelcore::VTLEngs::name(engine);
    const auto ask = [this](const QString &title, const QString &msg) {
        return alertbox->question({.msg = msg, .title = title, .buttons = MsgBox::Yes | MsgBox::No,
                                   .default_button = MsgBox::No})
            == MsgBox::Yes;
    };
    if (join_technique == QLatin1String("right") && has_engine && (engine == VTLEng::RAPIDS || engine == VTLEng::RAPIDS_DASK)
        && !ask(QStringLiteral("Right Join?"),
                engine_text + QStringLiteral(" might not execute right join..\n\nWould you like to try it anyways?")))
        return;
    const bool cross = join_technique == QLatin1String("cross");
    QString left_key_col_name = dialog.ui->left_col_combo->currentData().toString();
    if (left_key_col_name.isEmpty() && !cross) {
        popup_error(QStringLiteral("Please select left worksheet column to join on"), {.user_error = true});
        return;
    }
    QString right_key_col_name = dialog.ui->right_col_combo->currentData().toString();
    if (right_key_col_name.isEmpty() && !cross) {
        popup_error(QStringLiteral("Please select right worksheet column to join on"), {.user_error = true});
        return;
    }
    QString suffix_for_overlap = dialog.ui->suffix_edit->text();
    if (suffix_for_overlap.isEmpty())
        suffix_for_overlap = QStringLiteral("_right");
    const bool summary_column = dialog.ui->add_summary_check->isChecked();
    if (cross) {
        if (has_engine && engine != VTLEng::PANDAS
            && !ask(QStringLiteral("Cross Join?"),
                    engine_text
                        + QStringLiteral(" engine might not execute Cross (Cartesian) join\n\nWould you like to try it "
                                         "anyways?")))
            return;
        left_key_col_name.clear();
        right_key_col_name.clear();
        if (!ask(QStringLiteral("Cross Join?"),
                 QStringLiteral("Cross (Cartesian) join is rarely used and will result in:\n( left rows count x right "
                                "row count )\nnumber of rows, and quite often it will be too big to fit in memory.\n\n"
                                "Would you like to continue with cross join operation?")))
            return;
    }
    // The right worksheet's data source: where it was last exported to, else where it was loaded from.
    const QString right_tab = dialog.ui->right_ws_combo->currentData().toString();
    ConnConfPtr right_conn_conf;
    QString right_ws_uuid;
    QString right_ws_name;
    vantrelcore::DataFramePtr right_df;
    for (const auto &other : wsm_list) {
        if (!other || right_tab.isEmpty() || other->tab_name != right_tab)
            continue;
        // The right worksheet belongs to another tab whose own jobs may be writing it: it is
        // read through the manager's locked copies only.
        right_ws_uuid = other->ws_uuid();
        right_ws_name = other->tab_name;
        const vantrelcore::DataFramePtr right_original = other->original_df();
        right_df = right_original ? right_original : other->df();
        QVariant right_conn_conf_param;
        if (const std::optional<Step> exported = other->export_data_step())
            right_conn_conf_param = exported->param(StepParam::CONN_CONF);
        else
            for (const Step &step : other->step_list())
                if (step.step_type == StepType::LOAD) {
                    right_conn_conf_param = step.param(StepParam::CONN_CONF);
                    break;
                }
        if (names_a_source(right_conn_conf_param)) {
            right_conn_conf = vantrelcore::ConnConfFactory::create_or_get(right_conn_conf_param);
            break;
        }
    }
    if (!right_conn_conf) {
        popup_error(QStringLiteral("Please select a worksheet to join with."), {.user_error = true});
        return;
    }
    const bool left_local = read_locally(conn_conf);
    const bool right_local = read_locally(right_conn_conf);
    if (!left_local && right_local) {
        popup_error(QStringLiteral("Since Left worksheet is loaded using a Cloud Node, Right worksheet also needs to be "
                                   "read using Cloud Node.\n\nPlease consider temporarily uploading the file to a cloud "
                                   "location. Such as: Node file, S3 etc."),
                    {.user_error = true});
        return;
    }
    if (left_local && !right_local) {
        popup_error(QStringLiteral("Since Right worksheet is loaded using a Cloud Node, left worksheet also needs to be "
                                   "read using Cloud Node.\n\nPlease consider temporarily uploading it to a cloud "
                                   "location. Such as: Node file, S3 etc."),
                    {.user_error = true});
        return;
    }
    if (right_conn_conf->conn_type == VTLConn::LOCAL_FILE)
        right_conn_conf = std::make_shared<vantrelcore::InMemoryConnConf>(right_df, right_conn_conf->ws_uuid);
    Step step(StepType::JOIN, {{StepParam::CONN_CONF, QVariant::fromValue(right_conn_conf)},
                               {StepParam::RIGHT_WS_UUID, right_ws_uuid},
                               {StepParam::RIGHT_WS_NAME, right_ws_name},
                               {StepParam::LEFT_KEY_COLUMN_NAME, left_key_col_name},
                               {StepParam::RIGHT_KEY_COLUMN_NAME, right_key_col_name},
                               {StepParam::JOIN_TECHNIQUE, join_technique},
                               {StepParam::JOIN_SUFFIX_FOR_OVERLAP, suffix_for_overlap},
                               {StepParam::JOIN_SUMMARY_COLUMN, summary_column}});
    if (node_eng_conf)
        step.step_params.insert(StepParam::NODE_ENG_CONF, QVariant::fromValue(node_eng_conf));
    const QString left_name = wsm->tab_name;
    _run_step(step, false, QStringLiteral("Join ") + left_name + QStringLiteral(" with ") + right_ws_name
                               + QStringLiteral(" finished."));
    show_status_bar(QStringLiteral("Starting join ") + left_name + QStringLiteral(" with ") + right_ws_name);
}

// ---- Clipboard copy.

void WSTab::copy()
{
    // Text the user selected in an entry of the shown activity panel is what Copy means then;
    // otherwise the worksheet's rows are copied.
    if (ui->colab_widget && ui->colab_widget->isVisible()) {
        for (const WSColabEntryWidget *entry : std::as_const(ui->colab_widget->widgets)) {
            const QLabel *label = entry ? entry->content_label() : nullptr;
            if (!label) {
                logger.error(QStringLiteral("Collaboration widget does not have child ui.content_label"));
                continue;
            }
            const QString selected_text_in_colab_section = label->selectedText();
            if (!selected_text_in_colab_section.isEmpty()) {
                QGuiApplication::clipboard()->setText(selected_text_in_colab_section);
                show_status_bar(QStringLiteral("Copied selected text in the Activity section.."));
                return;
            }
        }
    }
    _copy_df();
}

void WSTab::_copy_df()
{
    const vantrelcore::DataFramePtr df = wsm->df();
    if (!df)
        return;
    const qint64 row_count = df->row_count();
    qint64 rows_to_copy = row_count;
    if (row_count > AppDef::COPY_ROWS_ASK_IF_BIGGER) {
        bool ok = false;
        // The number input counts in int: a longer worksheet offers at most that many rows.
        const int maximum = int(std::min<qint64>(row_count, std::numeric_limits<int>::max()));
        const int answer = Prompt::getInt(mainframe(), QStringLiteral("Copy Worksheet content"),
                                          QStringLiteral("Worksheet has ") + QString::number(row_count)
                                              + QStringLiteral(" rows.\nHow many would you like to copy?"),
                                          AppDef::COPY_ROWS_ASK_IF_BIGGER, 1, maximum, 1000, &ok);
        if (!ok)
            return;
        rows_to_copy = std::min<qint64>(answer, row_count);
    }
    const QStringList selected_columns = get_selected_columns(false, true);
    // Columns first, then rows: the text is built only for what is copied.
    vantrelcore::DataFramePtr temp_df = selected_columns.isEmpty() ? df : df->select(selected_columns);
    if (rows_to_copy != row_count)
        temp_df = temp_df->head(rows_to_copy);
    // The text ends its lines with line feeds; the clipboard gives each platform its own line
    // separator (on Windows, Qt's clipboard writes each one as carriage return and line feed).
    QGuiApplication::clipboard()->setText(vantrelcore::TsvText::from_frame(*temp_df));
    const QString col_count_str = selected_columns.isEmpty()
        ? QStringLiteral(" ")
        : QStringLiteral(" and ") + QString::number(selected_columns.size()) + QStringLiteral(" columns ");
    show_status_bar(QString::number(rows_to_copy) + QStringLiteral(" rows") + col_count_str
                    + QStringLiteral("copied to the clipboard"));
}

// ---- Custom code and SQL.

void WSTab::apply_custom_code(const CustomCodeArgs &args)
{
    // A second run must not start while the worksheet's steps still run.
    if (!_ws_ready_check())
        return;
    // The arguments are typed (text, flag, text, flag): a value of another kind cannot reach here,
    // and a code text that is none arrives as the empty text, which builds a step like any other.
    const QString encoded = Step::encode_code(args.custom_code);
    Step step;
    if (args.is_sql) {
        if (args.sql_table_name.isEmpty())
            throw vantrelcore::VTLError(QStringLiteral("No SQL able name defined"));
        step = Step(StepType::NODE_RUN_SQL, {{StepParam::CODE_BLOCK, encoded}, {StepParam::TABLE_NAME, args.sql_table_name}});
        _update_engine_conf_to_sql_compatible_if_needed();
    } else {
        step = Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, encoded}, {StepParam::CODE_BLOCK_IS_ENCODED, true}});
    }
    if (args.run_on_node)
        step.run_on_node = true;
    _run_step(step);
}

void WSTab::_update_engine_conf_to_sql_compatible_if_needed()
{
    if (!node_eng_conf)
        return;
    if (node_eng_conf->eng_type == VTLEng::PANDAS)
        node_eng_conf = std::make_shared<vantrelcore::DaskEngConf>();
    else if (node_eng_conf->eng_type == VTLEng::RAPIDS)
        node_eng_conf = std::make_shared<vantrelcore::RapidsDaskEngConf>();
}

}  // namespace vantrel
