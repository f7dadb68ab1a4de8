/*
 * Shows the outcome of a model build and collects what the user wants done next. The constructor
 * does nearly all the work: it proposes a download path, words the summary, formats the scores by
 * problem type and picks the matching help text. After that, small click handlers keep the check
 * boxes consistent with each other and let the user change the path. The dialog carries out none
 * of the chosen steps itself; the choices stay in the widgets of the public ui member.
 */
#include "modeldialogs/model_result_dialog.h"

#include "alertbox/prompt.h"
#include "runtimecontext/app_state.h"
#include "shared/number_format_util.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

#include <charconv>
#include <cmath>
#include <system_error>

namespace vantrel {

namespace {

// The percentage taken to the nearest hundredth of its exact binary value, exact halves to the
// even neighbour. Scaling by 100 once more before rounding would round twice and turn a value
// just above or below a half into a false tie (12.345000000000001 would show 12.34).
double to_hundredth(double value)
{
    // Infinity and NaN have no hundredths to round and go back unchanged.
    if (!std::isfinite(value))
        return value;
    // The largest double has 309 digits before the point; with a sign, the point and two decimals
    // that makes 313 characters, so 400 hold any finite value.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (written.ec != std::errc())
        return value;
    double rounded = value;
    // Reading the text back gives the double nearest to the two-decimal number: 87.654 is written
    // as "87.65" and returned as 87.65.
    std::from_chars(buffer, written.ptr, rounded);
    return rounded;
}

}  // namespace

ModelResultDialog::ModelResultDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                     const vantrelcore::ModelConfig &model_config, qint64 total_seconds)
    : VTLDialog(parent, runtimecontext), model_config(model_config), total_seconds(total_seconds)
{
    ui.setupUi(this);
    ui.predict_now_check->hide();
    // Nothing acts on removing all files yet, so the choice is not offered.
    ui.line->hide();
    ui.not_good_enough_label->hide();
    ui.delete_all_check->hide();
    ui.header_img_label->setPixmap(QPixmap(QStringLiteral(":/rc/img/toolbar/crystal-ball.png"))
                                       .scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The clicked signal comes from the user's action and not from setChecked(), so handlers that
    // clear each other's boxes cannot set off a chain of calls. For the same reason, a box changed
    // in code needs its follow-up done by hand.
    connect(ui.download_xl_check, &QCheckBox::clicked, this, &ModelResultDialog::_on_xl_check);
    connect(ui.mlflow_check, &QCheckBox::clicked, this, &ModelResultDialog::_on_mlflow_check);
    connect(ui.mlflow_register_model_check, &QCheckBox::clicked, this, &ModelResultDialog::_on_mlflow_register_model_check);
    connect(ui.jupyter_check, &QCheckBox::clicked, this, &ModelResultDialog::_on_jupyter_check);
    connect(ui.delete_all_check, &QCheckBox::clicked, this, &ModelResultDialog::_on_delete_all_check);
    connect(ui.help_button, &QPushButton::clicked, this, &ModelResultDialog::_on_help_button);
    connect(ui.xl_path_button, &QToolButton::clicked, this, &ModelResultDialog::_on_xl_path_button);
    ui.xl_path_frame->hide();
    // The model's and version's names come from the node: made safe as file-name parts, they
    // cannot lead the download out of the Excel models folder.
    ui.xl_path_edit->setText(QDir(vantrelcore::CoreDef::WORKING_DIR)
                                 .filePath(QStringLiteral("models/excel/") + file_name_part(model_config.short_model_name)
                                           + QLatin1Char('_') + file_name_part(model_config.version_name) + QLatin1Char('_')
                                           + vantrelcore::CoreDef::XL_MODEL_FILE_NAME));
    // The model's name comes from the node: plain text.
    ui.model_summary_label->setTextFormat(Qt::PlainText);
    // duration_text() begins with a space and has no full stop, so the name goes directly before
    // it and the stop after it.
    ui.model_summary_label->setText(model_config.model_name + duration_text(total_seconds) + QLatin1Char('.'));

    // Compared in upper case, so the spelling's case does not matter. A type that is neither of
    // the two handled below leaves the score line and the help text empty.
    const QString problem_type = model_config.problem_type.toUpper();
    const bool classification = problem_type == QLatin1String("CLASSIFICATION");
    const NumberFormatUtil number_format;
    const auto score_text = [&](const std::optional<double> &score) -> QString {
        // A missing score becomes an empty string, and the branches below choose their sentence by
        // which of the two strings is empty.
        if (!score)
            return {};
        // A classification score is a fraction shown as a percentage, so 0.9 becomes 90. Other
        // scores are in the units of the predicted value and go to the formatter without this
        // rounding.
        const double value = classification ? to_hundredth(*score * 100.0) : *score;
        return QString::fromStdString(number_format.format_float(value));
    };
    const QString s = score_text(model_config.score);
    const QString e = score_text(model_config.excel_score);
    if (!model_config.excel_score)
        ui.download_xl_check->hide();
    ui.mlflow_check->setVisible(model_config.log_experiments);
    ui.mlflow_register_model_check->setVisible(model_config.log_experiments);
    QString scores;
    if (classification) {
        ui.help_button->setText(QStringLiteral("What is Accuracy%?"));
        if (!s.isEmpty() && !e.isEmpty())
            scores = QStringLiteral("<b>Accuracy</b> of the full fledged model is <b>") + s
                     + QStringLiteral("%</b>, and the accuracy of the Excel model is <b>") + e + QStringLiteral("%</b>.");
        else if (!s.isEmpty())
            scores = QStringLiteral("<b>Accuracy</b> of the model is <b>") + s + QStringLiteral("%</b>.");
        else if (!e.isEmpty())
            scores = QStringLiteral("<b>Accuracy</b> of the Excel model is <b>") + e + QStringLiteral("%</b>.");
        help_text = CLASSIFICATION_HELP;
    } else if (problem_type == QLatin1String("REGRESSION")) {
        ui.help_button->setText(QStringLiteral("What is MAE?"));
        if (!s.isEmpty() && !e.isEmpty())
            scores = QStringLiteral("Mean Absolute Error (<b>MAE</b>) of the full fledged model is <b>") + s
                     + QStringLiteral("</b>, and the MAE for the Excel model is <b>") + e + QStringLiteral("</b>.");
        else if (!s.isEmpty())
            scores = QStringLiteral("Mean Absolute Error (<b>MAE</b>) of the model is <b>") + s + QStringLiteral("</b>.");
        else if (!e.isEmpty())
            scores = QStringLiteral("Mean Absolute Error (<b>MAE</b>) of the Excel model is <b>") + e + QStringLiteral("</b>.");
        help_text = REGRESSION_HELP;
    }
    // The sentences carry bold tags, so this label needs rich text. Only formatted numbers are
    // inserted into them; the model's name stays in the plain-text label above.
    ui.model_summary_label_2->setTextFormat(Qt::RichText);
    ui.model_summary_label_2->setText(scores);
    change_font_size(ui.header_label, {.increment_size = 1});
    adjustSize();
}

ModelResultDialog::~ModelResultDialog() = default;

QString ModelResultDialog::duration_text(qint64 total_seconds)
{
    const qint64 seconds = total_seconds % 60;
    // Whole minutes with the full hours taken off: 3725 seconds are 62 minutes, which leaves 2,
    // next to 1 hour and 5 seconds. Hours are not wrapped into days, so 90000 seconds read as 25
    // hours.
    const qint64 minutes = total_seconds / 60 % 60;
    const qint64 hours = total_seconds / 3600;
    QString text = QStringLiteral(" model build is completed in");
    if (hours > 0)
        text += QStringLiteral(" %1 hours").arg(hours);
    if (minutes > 0)
        text += QStringLiteral(" %1 minutes").arg(minutes);
    if (seconds > 0)
        text += QStringLiteral(" %1 seconds").arg(seconds);
    return text;
}

QString ModelResultDialog::file_name_part(const QString &name)
{
    QString part;
    // Characters are replaced one for one, so names keep their length up to here. A name such as
    // "../a:b" becomes ".._a_b" in this loop and "__a_b" once the double dot is replaced below.
    for (const QChar c : name)
        part += c.isPrint() && !QStringLiteral("/\\:*?\"<>|").contains(c) ? c : QLatin1Char('_');
    part.replace(QStringLiteral(".."), QStringLiteral("_"));
    // Trimmed last, so spaces at either end of the name do not reach the file name. An empty name
    // stays empty.
    return part.trimmed();
}

void ModelResultDialog::_on_xl_check()
{
    // Reads the box's present state instead of taking it from the signal, so
    // _on_delete_all_check() can call this directly after clearing the box.
    ui.xl_path_frame->setVisible(ui.download_xl_check->isChecked());
    adjustSize();
    if (ui.download_xl_check->isChecked())
        ui.delete_all_check->setChecked(false);
}

void ModelResultDialog::_on_mlflow_check()
{
    if (ui.mlflow_check->isChecked())
        ui.delete_all_check->setChecked(false);
}

void ModelResultDialog::_on_mlflow_register_model_check()
{
    if (ui.mlflow_register_model_check->isChecked())
        ui.delete_all_check->setChecked(false);
}

void ModelResultDialog::_on_jupyter_check()
{
    if (ui.jupyter_check->isChecked())
        ui.delete_all_check->setChecked(false);
}

void ModelResultDialog::_on_delete_all_check()
{
    // Only ticking this box clears the others; unticking it does not bring their earlier choices
    // back.
    if (!ui.delete_all_check->isChecked())
        return;
    ui.download_xl_check->setChecked(false);
    // Clearing the box in code sends no clicked signal, so the path row would stay visible without
    // this call.
    _on_xl_check();
    ui.mlflow_check->setChecked(false);
    ui.mlflow_register_model_check->setChecked(false);
    ui.jupyter_check->setChecked(false);
}

void ModelResultDialog::_on_help_button()
{
    alertbox->information({.msg = help_text, .title = QStringLiteral("Help")});
}

void ModelResultDialog::_on_xl_path_button()
{
    // Without an application state the file dialog starts in the home folder, and the chosen
    // folder is not remembered.
    const QString folder = runtimecontext ? runtimecontext->last_used_folder : QDir::homePath();
    const QString path = Prompt::getSaveFileName(this, QStringLiteral("Save Excel File"), QDir(folder).filePath(QStringLiteral("model.xlsx")),
                                                 QStringLiteral("Excel (*.xlsx)"));
    // An empty path means the user cancelled: the proposed path and the remembered folder both
    // stay as they were.
    if (path.isEmpty())
        return;
    if (runtimecontext)
        runtimecontext->last_used_folder = QFileInfo(path).absolutePath();
    // As chosen: the worksheet refuses a destination that is no ".xlsx" workbook before it downloads.
    ui.xl_path_edit->setText(path);
}

}  // namespace vantrel
