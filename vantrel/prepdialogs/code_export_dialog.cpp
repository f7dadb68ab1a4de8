/*
 * Keeps the export form's choices consistent while the dialog is open. Push buttons and check
 * boxes lead to the same two handlers, one for the engine and one for the template; each clears
 * its group and ticks the one match, so the check boxes hold the choice. The constructor runs the
 * engine handler once for the default engine, while the template boxes start as the form sets them
 * up.
 */
#include "prepdialogs/code_export_dialog.h"

#include "glyphstore/icon_manager.h"
#include "prepdialogs/internal_error.h"
#include "runtimecontext/app_state.h"

#include <QPixmap>

namespace vantrel {

using vantrelcore::VTLEng;

CodeExportDialog::CodeExportDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                   const QString &export_name, VTLEng default_engine)
    : VTLDialog(parent, runtimecontext), ui(std::make_unique<ScriptoutLayout>())
{
    // The form class is compiled into this library rather than bound on first use, so a form
    // that cannot be bound stops the build, not a construction: there is no such failure to
    // meet here.
    ui->setupUi(this);
    if (icons)
        setWindowIcon(icons->code_icon());
    setWindowTitle(QStringLiteral("Export Code and Deploy to Production"));
    change_font_size(ui->title_label, {.increment_size = 1});
    const QPixmap header(QStringLiteral(":/rc/img/toolbar/deploy.png"));
    if (!header.isNull())
        ui->header_img_label->setPixmap(header.scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    change_font_size(ui->data_platform_label, {.increment_size = 1, .weight = QFont::Medium});
    change_font_size(ui->code_template_label, {.increment_size = 1, .weight = QFont::Medium});
    ui->export_name_edit->setText(export_name);

    // The value is captured by copy, since the lambda outlives this call. The signal is clicked,
    // which setChecked() does not emit, so the handler can change the boxes without calling itself
    // again.
    const auto engine = [this](QAbstractButton *widget, VTLEng value) {
        connect(widget, &QAbstractButton::clicked, this, [this, value] { _handle_data_engine_selection(value); });
    };
    engine(ui->pandasPushButton, VTLEng::PANDAS);
    engine(ui->daskPushButton, VTLEng::DASK);
    engine(ui->rapidsPushButton, VTLEng::RAPIDS);
    engine(ui->sparkPushButton, VTLEng::SPARK);
    engine(ui->pandasCheckBox, VTLEng::PANDAS);
    engine(ui->daskCheckBox, VTLEng::DASK);
    engine(ui->rapidsCheckBox, VTLEng::RAPIDS);
    // This engine is reached through its check box alone; the push buttons above cover the other
    // four.
    engine(ui->rapidsDaskCheckBox, VTLEng::RAPIDS_DASK);
    engine(ui->sparkCheckBox, VTLEng::SPARK);
    const auto code_template = [this](QAbstractButton *widget, const QString &value) {
        connect(widget, &QAbstractButton::clicked, this, [this, value] { _handle_data_template_selection(value); });
    };
    code_template(ui->jupyterPushButton, JUPYTER);
    code_template(ui->pythonLibPushButton, PYTHON_LIB);
    code_template(ui->airflowPushButton, AIRFLOW);
    code_template(ui->jupyterCheckBox, JUPYTER);
    code_template(ui->pythonLibCheckBox, PYTHON_LIB);
    code_template(ui->airflowCheckBox, AIRFLOW);
    connect(ui->save_cloud_credentials_check, &QCheckBox::clicked, this,
            &CodeExportDialog::_on_save_cloud_credentials_clicked);

    _handle_data_engine_selection(default_engine);
    adjustSize();
}

CodeExportDialog::~CodeExportDialog() = default;

void CodeExportDialog::_handle_data_engine_selection(VTLEng selected_engine)
{
    // boxes and engines are parallel arrays: index i in one belongs to index i in the other, and
    // the bound 5 below must change with them. DASK matches at i = 1 and ticks daskCheckBox.
    QCheckBox *const boxes[] = {ui->pandasCheckBox, ui->daskCheckBox, ui->rapidsCheckBox, ui->rapidsDaskCheckBox,
                                ui->sparkCheckBox};
    const VTLEng engines[] = {VTLEng::PANDAS, VTLEng::DASK, VTLEng::RAPIDS, VTLEng::RAPIDS_DASK, VTLEng::SPARK};
    // Clearing first and ticking afterwards also covers a click on the box that is already ticked:
    // the click unticks it and the loop ticks it again, so the group does not end up empty.
    for (QCheckBox *box : boxes)
        box->setChecked(false);
    for (int i = 0; i < 5; ++i) {
        if (selected_engine == engines[i]) {
            boxes[i]->setChecked(true);
            return;
        }
    }
    throw InternalError(QStringLiteral("Unknown engine ") + QString::number(int(selected_engine)));
}

void CodeExportDialog::_handle_data_template_selection(const QString &selected_template)
{
    QCheckBox *const boxes[] = {ui->jupyterCheckBox, ui->pythonLibCheckBox, ui->airflowCheckBox};
    const QString templates[] = {JUPYTER, PYTHON_LIB, AIRFLOW};
    for (QCheckBox *box : boxes)
        box->setChecked(false);
    // The text must match exactly, case included; "PYTHON_LIB" matches at i = 1.
    for (int i = 0; i < 3; ++i) {
        if (selected_template == templates[i]) {
            boxes[i]->setChecked(true);
            return;
        }
    }
    throw InternalError(QStringLiteral("Unknown template ") + selected_template);
}

void CodeExportDialog::_on_save_cloud_credentials_clicked(bool checked)
{
    if (!checked)
        return;
    // Credentials written into code travel with it wherever it is copied; keep them out
    // unless the user confirms.
    const auto answer = alertbox->question({
        .msg = QStringLiteral("The exported code will contain your cloud access keys in readable form. "
                              "Anyone who can read the code can use them.\n\nInclude cloud credentials anyway?"),
        .title = QStringLiteral("Include cloud credentials?"),
        .buttons = MsgBox::Yes | MsgBox::No,
        .default_button = MsgBox::No,
    });
    // Anything but Yes counts as a refusal. setChecked() emits no clicked signal, so the question
    // is not asked twice.
    if (answer != MsgBox::Yes)
        ui->save_cloud_credentials_check->setChecked(false);
}

}  // namespace vantrel
