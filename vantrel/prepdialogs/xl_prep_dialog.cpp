/*
 * Turns the user's clicks into a small result that the caller reads once the dialog has been
 * accepted. The constructor fills the form and picks a starting sample, and from then on the
 * sampling combo drives sampling_technique through its change signal, also when the code itself
 * sets the combo. Export and import each check the input, write operation and, where a file is
 * involved, file_name, and only then call accept(). A path that returns early leaves the dialog
 * open for another try. The row count has no field of its own: it stays in the line edit.
 */
#include "prepdialogs/xl_prep_dialog.h"

#include "alertbox/prompt.h"
#include "glyphstore/icon_manager.h"
#include "prepdialogs/internal_error.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "shared/text_util.h"
#include "vantrelcore/core_def.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>

namespace vantrel {

using vantrelcore::CoreDef;

// Built once during static initialisation, with the limit already filled in, and shared by the
// combo handler and the export check.
const QString XLPrepDialog::ERR_EXCEL_MAX_ROWS_ERR =
    QStringLiteral("Excel doesn't support more than %1 rows in a single sheet. \n\nPlease select a sampling technique "
                   "and number of rows to export")
        .arg(CoreDef::MAX_EXCEL_ROWS);

XLPrepDialog::XLPrepDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, const QString &tab_name,
                           qint64 row_count, bool has_webs_client)
    : VTLDialog(parent, runtimecontext), ui(std::make_unique<SpreadsheetLayout>())
{
    ui->setupUi(this);
    if (icons)
        setWindowIcon(icons->xl_prep_icon());
    for (QWidget *heading : {ui->label_10, ui->label_5, ui->label_9})
        change_font_size(heading, {.increment_size = 1, .weight = QFont::Medium});
    // Comes after the heading fonts have grown, so that the size is computed from the larger
    // labels.
    adjustSize();
    // The parameters hide the fields of the same name, so this-> is needed to reach the fields.
    this->row_count = row_count;
    this->tab_name = tab_name;
    this->has_webs_client = has_webs_client;
    const QString padding = QStringLiteral("padding-left: 10px; padding-right: 10px; padding-top: 5px; padding-bottom:5px;");
    ui->exportPushButton->setStyleSheet(padding);
    ui->importPushButton->setStyleSheet(padding);
    // Leaves room for two digits more than the full count has: 12345 rows give the width of
    // "1234500".
    ui->numberofRowsLineEdit->setMaximumWidth(QFontMetrics(ui->numberofRowsLineEdit->font())
                                                  .horizontalAdvance(QString::number(row_count) + QStringLiteral("00")));
    connect(ui->exportPushButton, &QPushButton::clicked, this, &XLPrepDialog::_on_export);
    connect(ui->importPushButton, &QPushButton::clicked, this, &XLPrepDialog::_on_import);
    QComboBox *combo = ui->samplingTechniqueComboBox;
    if (icons) {
        combo->addItem(icons->sampling_top_icon, QStringLiteral("Top"));
        combo->addItem(icons->sampling_random_icon, QStringLiteral("Random"));
        combo->addItem(icons->sampling_bottom_icon, QStringLiteral("Bottom"));
    }
    // Connected after the items are added, so filling the list does not run the handler, while the
    // setCurrentText() below does.
    connect(combo, &QComboBox::currentTextChanged, this, &XLPrepDialog::_sampling_technique_text_changed);
    // A sheet no larger than the default sample is offered whole: sampling_technique keeps its
    // initial "ALL" and the count is locked.
    if (row_count <= AppDef::EXCEL_EXPORT_DEFAULT_SAMPLE_COUNT) {
        ui->numberofRowsLineEdit->setText(QString::number(row_count));
        ui->numberofRowsLineEdit->setEnabled(false);
    } else {
        // Changing the text runs the handler, which sets sampling_technique to "TOP" and enables
        // the row count.
        combo->setCurrentText(QStringLiteral("Top"));
        ui->numberofRowsLineEdit->setText(QString::number(AppDef::EXCEL_EXPORT_DEFAULT_SAMPLE_COUNT));
    }
}

XLPrepDialog::~XLPrepDialog() = default;

// Maps the combo's text to one of the four technique names by an upper-case substring match, so
// "Save All" becomes "SAVE ALL" and matches "AL". An unknown text throws before sampling_technique
// is changed.
void XLPrepDialog::_sampling_technique_text_changed()
{
    const QString text = ui->samplingTechniqueComboBox->currentText().toUpper();
    if (text.contains(QLatin1String("AL")))
        sampling_technique = QStringLiteral("ALL");
    else if (text.contains(QLatin1String("TOP")))
        sampling_technique = QStringLiteral("TOP");
    else if (text.contains(QLatin1String("RANDOM")))
        sampling_technique = QStringLiteral("RANDOM");
    else if (text.contains(QLatin1String("BOTTOM")))
        sampling_technique = QStringLiteral("BOTTOM");
    else
        throw InternalError(QStringLiteral("Unknown sampling technique ") + text);

    if (sampling_technique != QLatin1String("ALL")) {
        ui->numberofRowsLineEdit->setEnabled(true);
        return;
    }
    if (row_count < CoreDef::MAX_EXCEL_ROWS) {
        ui->numberofRowsLineEdit->setText(QString::number(row_count));
        ui->numberofRowsLineEdit->setEnabled(false);
        return;
    }
    alertbox->error(ERR_EXCEL_MAX_ROWS_ERR);
    // Re-enters this handler through the signal; the nested call replaces "ALL" with "RANDOM" and
    // unlocks the row count.
    ui->samplingTechniqueComboBox->setCurrentText(QStringLiteral("Random"));
    ui->numberofRowsLineEdit->setText(QString::number(AppDef::EXCEL_EXPORT_DEFAULT_SAMPLE_COUNT));
}

void XLPrepDialog::_on_export()
{
    bool ok = false;
    qint64 rows = ui->numberofRowsLineEdit->text().trimmed().toLongLong(&ok);
    // Blank text or anything else that is not a whole number fails the conversion.
    if (!ok) {
        alertbox->error({.msg = QStringLiteral("Please enter a number for rows."), .user_error = true});
        return;
    }
    // Asking for more rows than exist means all of them: with 500 rows, an entry of 800 is
    // rewritten to 500. The local value is lowered too, because the limit check below reads it and
    // not the line edit.
    if (rows > row_count) {
        ui->numberofRowsLineEdit->setText(QString::number(row_count));
        ui->samplingTechniqueComboBox->setCurrentText(QStringLiteral("Save All"));
        rows = row_count;
    }
    if (rows > CoreDef::MAX_EXCEL_ROWS) {
        alertbox->error(ERR_EXCEL_MAX_ROWS_ERR);
        ui->samplingTechniqueComboBox->setCurrentText(QStringLiteral("Random"));
        ui->numberofRowsLineEdit->setText(QString::number(AppDef::EXCEL_EXPORT_DEFAULT_SAMPLE_COUNT));
        return;
    }
    const QString folder = runtimecontext ? runtimecontext->last_used_folder : QString();
    // The tab name is the user's own text: made a safe file name first, so that a separator, ".."
    // or a control character in it cannot point the proposal at another folder.
    const QString file_stem = QString::fromStdString(TextUtil::file_name_from_tab_name(tab_name.toStdString()));
    const QString proposed = folder + QDir::separator() + file_stem + QStringLiteral(".xlsx");
    const QString chosen = Prompt::getSaveFileName(this, QStringLiteral("Excel for Data Prep"), proposed,
                                                   QStringLiteral("Excel (*.xlsx)"));
    // An empty name means the file prompt was cancelled.
    if (chosen.isEmpty())
        return;
    file_name = chosen;
    operation = QStringLiteral("export");
    accept();
}

void XLPrepDialog::_on_import()
{
    if (has_webs_client) {
        const QStringList chosen = Prompt::getOpenFileNames(
            this, QStringLiteral("Open Excel or Vantrel AI Data Prep File"),
            runtimecontext ? runtimecontext->last_used_folder : QString(),
            QStringLiteral("Excel or Vantrel AI Data Prep files (*.xlsx *.dp)"));
        // The prompt returns a list, but one import takes exactly one file; none or several leave
        // the dialog open with nothing changed.
        if (chosen.size() != 1)
            return;
        file_name = chosen.first();
        // Keeps the folder for the next file prompt: "/data/in/a.dp" stores "/data/in".
        if (runtimecontext)
            runtimecontext->last_used_folder = QFileInfo(file_name).absolutePath();
        operation = QStringLiteral("import");
        accept();
        return;
    }
    const auto answer = alertbox->question({
        .msg = QStringLiteral("This operation requires a Vantrel AI cloud node.\n\nWould you like to upload your data "
                              "to a cloud node?"),
        .title = QStringLiteral("Cloud node required"),
        .buttons = MsgBox::Yes | MsgBox::No,
        .default_button = MsgBox::Yes,
        .custom_pixmap_resource = QStringLiteral(":/rc/img/toolbar/cloud.png"),
    });
    // Only operation is set here, as no file has been chosen; any other answer returns to the open
    // dialog.
    if (answer == MsgBox::Yes) {
        operation = QStringLiteral("move_to_cloud");
        accept();
    }
}

}  // namespace vantrel
