#pragma once
// The about box: the product picture, the product name with the application version and the
// form's links. GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "forms/credits_layout.h"

#include <QPixmap>
#include <memory>

namespace vantrel {

class AboutDialog : public VTLDialog {
public:
    AboutDialog(QWidget *parent, runtimecontext::AppState *runtimecontext);
    ~AboutDialog() override;
    // The product picture as the header shows it: fitted within 50 x 50, proportions kept.
    static QPixmap fit_picture(const QPixmap &picture);

    std::unique_ptr<Ui_about_dialog> ui;
};

}  // namespace vantrel
