#include "modeldialogs/model_status_dialog.h"

#include "alertbox/prompt.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "vantrelcore/io/save_file_util.h"
#include "vantrelcore/util.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScrollBar>

namespace vantrel {

namespace {

// Shows `text` in the pane that shows `shown`, as a whole new document when it changed. Appending
// only what grew would break lines differently: a "\r\n" split between two refreshes would show
// as two line breaks.
void show_plain_text(QPlainTextEdit *pane, QString &shown, const QString &text)
{
    if (text == shown)
        return;
    shown = text;
    pane->setPlainText(text);
}

void scroll_to_end(QPlainTextEdit *pane)
{
    QScrollBar *bar = pane->verticalScrollBar();
    bar->setSliderPosition(bar->maximum());
}

}  // namespace

ModelStatusDialog::ModelStatusDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                     StatusHandler get_current_model_build_status_handler)
    : VTLDialog(parent, runtimecontext), get_current_model_build_status_handler(std::move(get_current_model_build_status_handler))
{
    ui.setupUi(this);
    if (icons)
        setWindowIcon(icons->model_icon());
    _update_text_edits();
    // Wired by hand: no handler is named on_<object>_<signal>, so the form's connect-by-name
    // adds nothing and each click reaches its handler once.
    connect(ui.abort_button, &QPushButton::clicked, this, &ModelStatusDialog::_on_abort_button);
    connect(ui.open_log_folder_button, &QPushButton::clicked, this, &ModelStatusDialog::_open_log_folder_button);
    connect(ui.save_logs_button, &QPushButton::clicked, this, &ModelStatusDialog::_on_save_logs_button);
    ui.open_log_folder_button->hide();
    ui.save_logs_button->hide();
    change_font_size(ui.summary_text_edit, {.increment_size = 1});
    connect(ui.tab_holder, &QTabWidget::currentChanged, this, &ModelStatusDialog::_on_tab_holder_changed);
    connect(&_update_text_edits_timer, &QTimer::timeout, this, &ModelStatusDialog::_update_text_edits);
    _update_text_edits_timer.start(AppDef::MODEL_DETAILS_DIALOG_REFRESH_INTERVAL_MSEC);
}

ModelStatusDialog::~ModelStatusDialog()
{
    stop_timer();
}

void ModelStatusDialog::stop_timer()
{
    _update_text_edits_timer.stop();
}

void ModelStatusDialog::done(int result)
{
    stop_timer();
    VTLDialog::done(result);
}

void ModelStatusDialog::closeEvent(QCloseEvent *event)
{
    stop_timer();
    VTLDialog::closeEvent(event);
}

void ModelStatusDialog::_update_text_edits()
{
    const auto [summary, details] = get_current_model_build_status_handler();
    show_plain_text(ui.summary_text_edit, current_summary, summary);
    scroll_to_end(ui.summary_text_edit);
    show_plain_text(ui.details_text_edit, current_details, details);
    scroll_to_end(ui.details_text_edit);
}

void ModelStatusDialog::_on_tab_holder_changed()
{
    switch (ui.tab_holder->currentIndex()) {
    case 0:
        ui.open_log_folder_button->hide();
        ui.save_logs_button->hide();
        break;
    case 1:
        ui.open_log_folder_button->show();
        ui.save_logs_button->show();
        break;
    default:
        logger.error(QStringLiteral("Unknown tab id"));
    }
}

void ModelStatusDialog::_on_abort_button()
{
    abort_requested = true;
    accept();
}

void ModelStatusDialog::_open_log_folder_button()
{
    open_log_folder_requested = true;
    accept();
}

void ModelStatusDialog::_on_save_logs_button()
{
    saving_logs = true;
    // Cleared however the save ends, so the opener may close the dialog again.
    struct ClearFlag {
        bool &flag;
        ~ClearFlag() { flag = false; }
    } clear_flag{saving_logs};
    // What fails here (a log that cannot be written) is not handled by the dialog: it goes to the
    // handler of uncaught errors rather than across the event loop.
    try {
        _save_logs();
    } catch (...) {
        SignalRegistry::report_exception(QStringLiteral("ModelStatusDialog save log"), std::current_exception());
    }
}

void ModelStatusDialog::_save_logs()
{
    const QString folder = runtimecontext ? runtimecontext->last_used_folder : QDir::homePath();
    QString path = Prompt::getSaveFileName(this, QStringLiteral("Save Log File"), QDir(folder).filePath(QStringLiteral("model_build.log")),
                                           QStringLiteral("Log (*.log)"));
    if (path.isEmpty())
        return;
    // Only a ".log" file is handed to the desktop afterwards.
    if (!path.endsWith(QLatin1String(".log"), Qt::CaseInsensitive))
        path += QStringLiteral(".log");
    if (runtimecontext)
        runtimecontext->last_used_folder = QFileInfo(path).absolutePath();
    QSaveFile file(path);
    const QByteArray bytes = current_details.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(bytes) != bytes.size() || !vantrelcore::SaveFileUtil::commit(file))
        throw vantrelcore::VTLError(QStringLiteral("Could not write the model build log to ") + path + QStringLiteral(": ")
                                    + file.errorString());
    try {
        vantrelcore::OSHelper::open_file(path);
        alertbox->information(QStringLiteral("Model build log saved to : ") + path + QStringLiteral("\n\nOpening file."));
    } catch (...) {
        // Opening the saved file is a convenience; the file is written.
    }
}

}  // namespace vantrel
