// The about box: the product picture within 50 x 50 and the version in the header.
#include <QtTest>

#include "prepdialogs/about_dialog.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"

using namespace vantrel;

class TestAboutDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shows_the_picture_and_the_version()
    {
        runtimecontext::AppState state;
        AboutDialog dialog(nullptr, &state);
        QCOMPARE(dialog.ui->header_label->text(), QStringLiteral("Vantrel AI version 22.10.0"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Vantrel AI"));
        const QPixmap picture = dialog.ui->header_img_label->pixmap();
        QVERIFY(!picture.isNull());
        QCOMPARE(std::max(picture.width(), picture.height()), 50);
    }
};

QTEST_MAIN(TestAboutDialog)
#include "tst_about_dialog.moc"
