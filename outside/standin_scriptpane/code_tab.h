#pragma once
// Stand-in of the custom code tab (or SQL query tab) of one worksheet: an editor and an Apply
// button that sends the code to the worksheet. GUI thread.

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "tab/tab.h"

namespace vantrel {

class WSTab;

class CodeTab : public Tab {
    Q_OBJECT

public:
    CodeTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext, WSTab *parent_sheetview,
            bool is_sql = false, TabState state = TabState::READY, const QString &tool_tip = {});

    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;
    // True when the code differs from the code the tab opened with.
    bool has_changes() override;

    QPointer<WSTab> parent_sheetview;
    const bool is_sql;
    QPointer<QPlainTextEdit> code_edit;
    QPointer<QPushButton> apply_pushbutton;

protected:
    void _create_actions() override {}
    void _create_widgets() override;
    void _on_apply();

    QString _opened_code;
};

}  // namespace vantrel
