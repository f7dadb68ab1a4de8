/*
 * Fills the about form with a scaled picture and the version text, then adjusts the window to its
 * content.
 */
#include "prepdialogs/about_dialog.h"

#include "shared/app_def.h"

#include <QPixmap>

namespace vantrel {

AboutDialog::AboutDialog(QWidget *parent, runtimecontext::AppState *runtimecontext)
    : VTLDialog(parent, runtimecontext), ui(std::make_unique<Ui_about_dialog>())
{
    ui->setupUi(this);
    ui->header_img_label->setPixmap(fit_picture(QPixmap(QStringLiteral(":/rc/img/vantrel_app.png"))));
    ui->header_label->setText(QStringLiteral("Vantrel AI version ") + QString::fromLatin1(AppDef::APP_VERSION));
    adjustSize();
}

AboutDialog::~AboutDialog() = default;

QPixmap AboutDialog::fit_picture(const QPixmap &picture)
{
    // A null pixmap stays null instead of being scaled; a 200 x 100 picture becomes 50 x 25.
    return picture.isNull() ? QPixmap() : picture.scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace vantrel
