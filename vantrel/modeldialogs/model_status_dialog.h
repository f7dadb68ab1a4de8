#pragma once
// Follows a model build on the node: the build summary and its log, refreshed every second
// from the opener's status function, with Abort, Save log and the notebook of all logs.
// GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "forms/trainprogress_layout.h"

#include <QTimer>
#include <functional>
#include <utility>

namespace vantrel {

class ModelStatusDialog : public VTLDialog {
public:
    // (summary, build log) of the build now.
    using StatusHandler = std::function<std::pair<QString, QString>()>;

    ModelStatusDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                      StatusHandler get_current_model_build_status_handler);
    ~ModelStatusDialog() override;

    void stop_timer();
    // Ends the dialog and its refresh: the status function belongs to the opener, which may be
    // gone once the dialog has ended.
    void done(int result) override;

    Ui_model_status_dialog ui;
    StatusHandler get_current_model_build_status_handler;
    QString current_summary;
    QString current_details;
    bool saving_logs = false;
    bool abort_requested = false;
    bool open_log_folder_requested = false;
    QTimer _update_text_edits_timer;

    void _update_text_edits();
    void _on_abort_button();
    void _open_log_folder_button();
    void _on_save_logs_button();
    void _on_tab_holder_changed();

protected:
    // Save log after its flag is set: asks for the file, writes it, hands it to the desktop;
    // raises when the log cannot be written.
    void _save_logs();
    void closeEvent(QCloseEvent *event) override;
};

}  // namespace vantrel
