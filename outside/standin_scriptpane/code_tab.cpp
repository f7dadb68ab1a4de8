/*
 * Offers an editor for code or SQL and sends its text to the parent worksheet through the signal
 * registry. open() sets the starting text and remembers it in _opened_code, the baseline for
 * has_changes().
 */
#include "standin_scriptpane/code_tab.h"

#include <QVBoxLayout>

#include "eventhub/signal_registry.h"
#include "sheetview/ws_tab.h"

namespace vantrel {

CodeTab::CodeTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                 WSTab *parent_sheetview, bool is_sql, TabState state, const QString &tool_tip)
    : Tab(tab_id, tab_name, runtimecontext, tool_tip, state), parent_sheetview(parent_sheetview), is_sql(is_sql)
{
}

void CodeTab::_create_widgets()
{
    auto *layout = new QVBoxLayout(tab_widget);
    code_edit = new QPlainTextEdit(tab_widget);
    code_edit->setObjectName(QStringLiteral("code_edit"));
    apply_pushbutton = new QPushButton(QStringLiteral("Apply"), tab_widget);
    apply_pushbutton->setObjectName(QStringLiteral("apply_pushbutton"));
    layout->addWidget(code_edit);
    layout->addWidget(apply_pushbutton);
    connect(apply_pushbutton, &QPushButton::clicked, this, &CodeTab::_on_apply);
}

bool CodeTab::open(const std::optional<QVariantMap> &)
{
    // Remembering the prefilled query means that a fresh SQL tab counts as unchanged. Calling
    // open() again replaces what the user typed.
    _opened_code = is_sql ? QStringLiteral("SELECT * FROM df") : QString();
    code_edit->setPlainText(_opened_code);
    return true;
}

// Applying does not move the baseline, so edited code still counts as changed after Apply.
bool CodeTab::has_changes() { return code_edit && code_edit->toPlainText() != _opened_code; }

void CodeTab::_on_apply()
{
    // The QPointer turns null once the worksheet tab is deleted; Apply then does nothing.
    if (!parent_sheetview)
        return;
    signals()->on_apply_code(parent_sheetview->tab_id, tab_id, code_edit->toPlainText(), is_sql,
                             is_sql ? QStringLiteral("df") : QString(), false);
}

}  // namespace vantrel
