#pragma once
// The save dialog: saves a worksheet, saves it under another path, exports its data or applies
// its steps to another data source, as its operation says. Local files are picked in the
// save-file dialog, everything else through a temporary explore task, during which the dialog
// hides and comes back when the task ends. Create it with new and let it go with release(): it
// deletes itself once it has finally closed with no explore task pending. GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "eventhub/event_types.h"
#include "modeldialogs/save_mode.h"
#include "forms/persist_layout.h"

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vantrelcore {
class WorksheetManager;
enum class VTLConn;
}  // namespace vantrelcore

namespace vantrel {

class SaveDialog : public VTLDialog {
public:
    using OkCallback = std::function<void(SaveDialog &dialog)>;

    SaveDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
               std::shared_ptr<vantrelcore::WorksheetManager> wsm, int parent_tab_id, const QString &tab_name,
               SaveMode save_mode, OkCallback on_dialog_ok, qint64 row_count);
    ~SaveDialog() override;

    // The caller is done with the dialog: it is deleted now, or once it has finally closed
    // and no explore task is pending.
    void release();

    // True while the advanced options are open (the button's down arrow).
    bool advanced_options_on() const;
    // True when the user ticked "Save secrets and passwords".
    bool save_secrets() const;
    // The data source the dialog designates; none for its placeholder, an empty local path or
    // a type never explored.
    ConnConfPtr input_conn_conf() const;
    // The destination; the placeholder counts as a local file. A local destination carries the
    // included-data sampling; std::invalid_argument when the rows text is no whole number.
    ConnConfPtr output_conn_conf() const;
    // The rows text as a whole number; none when it is not one.
    std::optional<qint64> included_rows() const;
    // Mode flags and included data.
    bool save_mode = false;
    bool export_data_mode = false;
    bool apply_steps_mode = false;
    bool include_data = true;

    std::unique_ptr<PersistLayout> ui;
    std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    int parent_tab_id = -1;
    QString tab_name;
    OkCallback on_dialog_ok;
    qint64 row_count = 0;
    ConnConfPtr _input_conn_conf;
    CloudNodePtr input_node;
    EngConfPtr input_eng_conf;
    ConnConfPtr _output_conn_conf;
    CloudNodePtr output_node;
    EngConfPtr output_eng_conf;

    // The operation item's text and picture of a mode; none for a value that is no mode.
    static QString _get_save_mode_combo_text(SaveMode save_mode);
    QIcon _get_save_mode_combo_icon(SaveMode save_mode) const;
    // The application folder (created when nothing of that path exists).
    static QString _get_app_path();
    // "ALL", "TOP", "BOTTOM" or "RANDOM" from the included-data choice.
    QString _get_include_data_sampling_combo_value() const;
    // Turns the mode into flags, title, refilled and preselected combos and visible widgets;
    // throws std::invalid_argument "Unknown mode <value>" for a value that is no mode.
    void _update_mode(int save_mode_value);
    // Ends an explore task: brings the tab back, stores an accepted result and shows the dialog
    // modally again; throws std::invalid_argument for an unknown tag.
    void _explore_task_complete(const ExploreTaskPtr &explore_task, const ExploreResultPtr &explore_result);
    bool explore_pending() const { return _explore_pending; }

private:
    void _populate_combos();
    void _populate_operation_combo();
    void _populate_input_output_combos(bool include_local_file = true);
    void _set_operation_combo_with_mode(SaveMode save_mode);
    void _operation_changed();
    void _handle_widget_visibility();
    void _set_defaults(SaveMode save_mode);
    void _on_advanced_button();
    void _include_data_sampling_combo_changed();
    void _include_data_changed();
    void _display_warning(const QString &warning);
    void _hide_warning();
    // The user's error box for a choice that needs a cloud node on a worksheet without one.
    void _show_needs_cloud_node_error();

    struct Side {
        QComboBox *data_combo;
        QLabel *summary_label;
        QLineEdit *edit;
        QToolButton *browse_button;
    };
    Side _side(bool is_input) const;
    static std::optional<vantrelcore::VTLConn> _combo_conn_type(const QComboBox *data_combo);
    static void _set_combo_selected_data(QComboBox *data_combo, vantrelcore::VTLConn conn_type_to_select);
    // Re-selects the type without running the combo's handler.
    static void _update_data_combo(QComboBox *data_combo, vantrelcore::VTLConn conn_type);
    // Shows the summary, path and browse widgets of a side that suit its current type.
    void _show_side_widgets(bool is_input);
    void _input_data_combo_changed();
    void _output_data_combo_changed();
    void _handle_conn_widgets(bool is_input, QComboBox *data_combo, QLabel *conn_summary_label, QLineEdit *conn_edit,
                              QToolButton *conn_browse_button);
    void _input_conn_browse_button_clicked();
    void _output_conn_browse_button_clicked();
    void _conn_browse_button_clicked(bool is_input, QComboBox *data_combo);
    void _start_explore(bool is_input, std::optional<vantrelcore::VTLConn> conn_type = std::nullopt);
    std::optional<QString> _show_local_file_dialog();
    void _on_ok();
    void _delete_if_done();

    bool _explore_pending = false;
    bool _released = false;
};

}  // namespace vantrel
