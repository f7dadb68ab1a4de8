#pragma once
// The join dialog: the right worksheet among the other open ones, the key column on each side,
// the join style, the suffix for overlapping names and the summary column, with a note on which
// data of the right worksheet the join uses. The worksheet's join command reads the widgets
// after exec(). GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "forms/merge_layout.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace vantrelcore {
class WorksheetManager;
}

namespace vantrel {

class JoinDialog : public VTLDialog {
public:
    using WsmList = QList<std::shared_ptr<vantrelcore::WorksheetManager>>;

    JoinDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, const QString &tab_name,
               const WsmList &wsm_list, const std::optional<QString> &selected_col_name = std::nullopt);
    ~JoinDialog() override;

    // A tab name of 20 or more characters as its first 20 and "..".
    static QString shortened(const QString &tab_name);

    // True while the advanced options are open (the button shows the down arrow).
    bool advanced_options_on() const;

    std::unique_ptr<Ui_join_dialog> ui;
    // A copy of the caller's list, which the caller builds for this dialog and changes no more;
    // the managers themselves are shared, so each right-worksheet change reads their current data.
    WsmList wsm_list;
    QString tab_name;
    QString tab_name_to_display;
    bool left_wsm_is_on_node = false;

    void _on_advanced_button();
    void _on_help_button();

private:
    void _left_column_changed();
    void _right_worksheet_changed();
};

}  // namespace vantrel
