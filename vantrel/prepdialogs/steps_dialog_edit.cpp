// The steps dialog: viewing and editing one step, and a new data source for the loading step.
#include "prepdialogs/steps_dialog.h"

#include "commonwidgets/vtl_highlighter.h"
#include "commonwidgets/vtl_python_highlighter.h"
#include "commonwidgets/vtl_sql_highlighter.h"
#include "eventhub/signal_registry.h"
#include "prepdialogs/flex_edit_dialog.h"
#include "runtimecontext/app_state.h"
#include "browsebase/explore_task.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/core_def.h"

#include <QColor>
#include <QPointer>
#include <QTextOption>

namespace vantrel {

using vantrelcore::ConnConfFactory;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepParams;
using vantrelcore::StepType;
using vantrelcore::VTLError;

namespace {

// The parameter a step kind shows in the editor.
StepParam edited_param(StepType type)
{
    switch (type) {
    case StepType::RUN_FILTER: return StepParam::FILTER_EXPRESSION;
    case StepType::RUN_FORMULA: return StepParam::FORMULA_EXPRESSION;
    default: return StepParam::CODE_BLOCK;
    }
}

QString editor_title(StepType type)
{
    switch (type) {
    case StepType::RUN_FILTER: return QStringLiteral("Edit Filter Step");
    case StepType::RUN_FORMULA: return QStringLiteral("Edit Formula Step");
    case StepType::RUN_CODE: return QStringLiteral("Edit Code Step");
    default: return QStringLiteral("Edit SQL Step");
    }
}

}  // namespace

void StepsDialog::_on_view_edit()
{
    if (selected_step_id < 0 || selected_step_id >= updated_step_list.size())
        return;
    const Step &step = updated_step_list.at(selected_step_id);
    try {
        if (step.step_type == StepType::LOAD)
            _start_source_selection(step);
        else if (is_editable_kind(step.step_type))
            _edit_step_text(selected_step_id);
    } catch (const std::exception &e) {
        // Reported as the handler of uncaught errors would (logged, "type name: text", the
        // trace in the details), but here, so that the dialog stays open and usable; nothing
        // has changed yet.
        logger.error(QStringLiteral("Error occurred."), true);
        alertbox->error({.msg = vantrelcore::Err::headline(e), .exc_info = true});
    }
}

void StepsDialog::_start_source_selection(const Step &step)
{
    if (!step.has(StepParam::CONN_CONF))
        throw VTLError(QStringLiteral("The loading step has no data source"));
    if (!runtimecontext || !runtimecontext->signals)
        throw VTLError(QStringLiteral("No explore tab can be asked for a new source"));
    const vantrelcore::ConnConfPtr current = ConnConfFactory::create_or_get(step.param(StepParam::CONN_CONF));
    // The handler may run after this dialog is gone; then it does nothing.
    QPointer<StepsDialog> guard(this);
    const ExploreTaskPtr task = ExploreTask::new_source_task(
        parent_tab_id, current->conn_type, [guard](const ExploreTaskPtr &finished_task, const ExploreResultPtr &result) {
            if (guard)
                guard->_explore_task_complete(finished_task, result);
        });
    runtimecontext->signals->on_start_explore_task(task);
    _awaiting_source = true;
    // Ends the caller's modal run; the completion handler shows the dialog again.
    hide();
}

void StepsDialog::_explore_task_complete(const ExploreTaskPtr &, const ExploreResultPtr &explore_result)
{
    _awaiting_source = false;
    if (explore_result && explore_result->conn_conf && !updated_step_list.isEmpty()) {
        Step &load_step = updated_step_list.first();
        bool same = false;
        try {
            same = load_step.has(StepParam::CONN_CONF)
                && *ConnConfFactory::create_or_get(load_step.param(StepParam::CONN_CONF)) == *explore_result->conn_conf;
        } catch (const VTLError &) {
            // The dialog must come back whatever the result holds, so nothing may leave this
            // handler; and a stored source that cannot be read is no source worth keeping:
            // the one just chosen replaces it.
            same = false;
        }
        if (!same) {
            load_step_changed = true;
            sampling_settings = explore_result->sampling_settings;
            load_step.step_params.insert(StepParam::CONN_CONF, QVariant::fromValue(explore_result->conn_conf));
            if (QListWidgetItem *item = ui.stepsListWidget->item(0)) {
                item->setText(_get_step_text(updated_step_list, 0));
                item->setForeground(QColor(QStringLiteral("green")));
                item->setIcon(_get_icon(load_step));
            }
        }
    }
    show();
}

void StepsDialog::_edit_step_text(int step_id)
{
    Step &step = updated_step_list[step_id];
    const StepType type = step.step_type;
    const StepParam param = edited_param(type);
    const bool is_code = type == StepType::RUN_CODE || type == StepType::NODE_RUN_SQL;
    if (!step.has(param))
        throw VTLError(QStringLiteral("The step has no %1 parameter").arg(StepParams::name(param)));
    QString table;
    // The table name is needed only when the edit is written back, but a step without one could
    // never take an edit: refused before the editor opens, so that nothing typed is lost.
    if (type == StepType::NODE_RUN_SQL) {
        if (!step.has(StepParam::TABLE_NAME))
            throw VTLError(QStringLiteral("The step has no %1 parameter").arg(StepParams::name(StepParam::TABLE_NAME)));
        table = step.param(StepParam::TABLE_NAME).toString();
    }
    // Our engine also keeps plain code blocks (CODE_BLOCK_IS_ENCODED false, as a code tab's test
    // run writes them); decoding those as Base64 would show nonsense, so the block is shown as the
    // step itself reads it.
    const QString opening_text = is_code ? step.decoded_code() : step.param(param).toString();
    if (type == StepType::RUN_FORMULA) {
        udf_codes.clear();
        for (const QString &code : step.param(StepParam::UDF_DEF_CODE_LIST).toStringList())
            udf_codes += code + QStringLiteral("\n\n");
    }

    QString text = opening_text;
    while (true) {
        FlexEditDialog editor(this, runtimecontext);
        editor.resize(600, 400);
        editor.ui.firstPushButton->hide();
        editor.ui.secondPushButton->hide();
        editor.setWindowTitle(editor_title(type));
        QTextDocument *document = editor.ui.mainPlainTextEdit->document();
        // Each highlighter is a child of the editor's document, which keeps it alive for the
        // editor's life; the editor holds it as its highlighter.
        if (type == StepType::RUN_FILTER)
            editor.highlighter = new VTLHighlighter(document, false);
        else if (type == StepType::RUN_FORMULA)
            editor.highlighter = new VTLHighlighter(document, true);
        else if (type == StepType::RUN_CODE)
            editor.highlighter = new VTLPythonHighlighter(document, false);
        else
            editor.highlighter = new VTLSQLHighlighter(document);
        editor.ui.mainPlainTextEdit->setPlainText(text);
        if (is_code)
            editor.ui.mainPlainTextEdit->setWordWrapMode(QTextOption::NoWrap);
        if (type == StepType::RUN_FORMULA && step.has(StepParam::UDF_DEF_CODE_LIST)) {
            editor.ui.firstPushButton->setText(QStringLiteral("View UDF code"));
            editor.ui.firstPushButton->show();
            connect(editor.ui.firstPushButton, &QPushButton::clicked, this, &StepsDialog::_on_display_udf_code);
        }
        if (editor.exec() != QDialog::Accepted)
            return;
        text = editor.ui.mainPlainTextEdit->toPlainText();
        if (text == opening_text)
            return;
        // A statement without its table name cannot run: the user corrects it in a new editor
        // that keeps what was typed. Handled here, it is the user's mistake to put right, so it
        // is shown as such rather than as an uncaught error with its type name.
        if (type == StepType::NODE_RUN_SQL && !text.contains(table)) {
            alertbox->error({.msg = QStringLiteral("Could not find table name\n") + table
                                    + QStringLiteral("\nin the updated SQL statement.\n\nPlease continue using the "
                                                     "table name when you first authored the SQL statement"),
                             .user_error = true});
            continue;
        }
        break;
    }

    if (type == StepType::RUN_CODE) {
        // Stored in Base64 whatever the block was before, and marked so: a plain block keeping its
        // old mark would run the Base64 text as code.
        step.step_params.insert(StepParam::CODE_BLOCK, Step::encode_code(text));
        step.step_params.insert(StepParam::CODE_BLOCK_IS_ENCODED, true);
    } else if (type == StepType::NODE_RUN_SQL) {
        step.step_params.insert(StepParam::CODE_BLOCK, Step::encode_code(text));
    } else {
        step.step_params.insert(param, text);
    }
    if (QListWidgetItem *item = ui.stepsListWidget->item(step_id)) {
        item->setText(_get_step_text(updated_step_list, step_id));
        item->setForeground(QColor(QStringLiteral("green")));
        item->setSelected(false);
    }
    change_made = true;
}

void StepsDialog::_on_display_udf_code()
{
    FlexEditDialog viewer(this, runtimecontext);
    viewer.resize(600, 400);
    viewer.setWindowTitle(QStringLiteral("User Defined Function (UDF) code"));
    viewer.ui.firstPushButton->hide();
    viewer.ui.secondPushButton->hide();
    viewer.ui.mainPlainTextEdit->setPlainText(udf_codes);
    // As in the step editor, the document is the highlighter's parent and keeps it alive while
    // the viewer is open; nothing reads it afterwards, so no member holds it.
    viewer.highlighter = new VTLPythonHighlighter(viewer.ui.mainPlainTextEdit->document(), true);
    viewer.ui.mainPlainTextEdit->setReadOnly(true);
    viewer.ui.mainPlainTextEdit->setWordWrapMode(QTextOption::NoWrap);
    viewer.ui.buttonBox->setStandardButtons(QDialogButtonBox::Close);
    viewer.exec();
}

}  // namespace vantrel
