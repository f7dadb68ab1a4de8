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

    // Without the product picture the picture label shows nothing (not the form's placeholder
    // text), and the box is built all the same with its header.
    void without_its_picture_shows_nothing_there()
    {
        struct Unregistered {
            Unregistered() { Q_CLEANUP_RESOURCE(vantrel); }
            ~Unregistered() { Q_INIT_RESOURCE(vantrel); }
        } unregistered;
        QVERIFY(!QFile::exists(QStringLiteral(":/rc/img/vantrel_app.png")));
        runtimecontext::AppState state;
        AboutDialog dialog(nullptr, &state);
        QVERIFY(dialog.ui->header_img_label->pixmap().isNull());
        QCOMPARE(dialog.ui->header_img_label->text(), QString());
        QCOMPARE(dialog.ui->header_label->text(), QStringLiteral("Vantrel AI version 22.10.0"));
    }

    // The box fits its contents instead of keeping the size its form was drawn at.
    void fits_its_contents()
    {
        runtimecontext::AppState state;
        AboutDialog dialog(nullptr, &state);
        QDialog drawn;
        vantrel::Ui_about_dialog form;
        form.setupUi(&drawn);
        // Only a drawn size that differs from the fitted one tells the two apart.
        if (drawn.size() == dialog.sizeHint())
            QSKIP("the form is drawn at the size its contents need");
        QCOMPARE(dialog.size(), dialog.sizeHint());
    }

    void pictures_fit_within_fifty_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("wide") << QSize(200, 100) << QSize(50, 25);
        QTest::newRow("tall") << QSize(100, 200) << QSize(25, 50);
        QTest::newRow("small, scaled up") << QSize(20, 10) << QSize(50, 25);
        QTest::newRow("none") << QSize() << QSize();
    }
    void pictures_fit_within_fifty()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, shown);
        QPixmap picture(size);
        if (!picture.isNull())
            picture.fill(Qt::red);
        const QPixmap fitted = AboutDialog::fit_picture(picture);
        QCOMPARE(fitted.isNull(), picture.isNull());
        if (!fitted.isNull())
            QCOMPARE(fitted.size(), shown);
    }
};

QTEST_MAIN(TestAboutDialog)
#include "tst_about_dialog.moc"
