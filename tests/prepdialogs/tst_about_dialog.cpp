// The about box: the product picture within 50 x 50 and the version in the header.
#include "support/url_catcher.h"
#include <QtTest>

#include "prepdialogs/about_dialog.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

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
        // What is shown is the product picture itself, fitted: not a placeholder or another image.
        QCOMPARE(picture.toImage(),
                 AboutDialog::fit_picture(QPixmap(QStringLiteral(":/rc/img/vantrel_app.png"))).toImage());
    }

    // The picture label takes exactly the size of the picture put into it, however the box is
    // resized: the picture is neither cropped nor stretched.
    void the_picture_label_fits_the_picture()
    {
        runtimecontext::AppState state;
        AboutDialog dialog(nullptr, &state);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLabel *label = dialog.ui->header_img_label;
        const QSize picture = label->pixmap().deviceIndependentSize().toSize();
        QVERIFY(!picture.isEmpty());
        for (const QSize &size : {dialog.size(), QSize(900, 500), QSize(dialog.width(), dialog.height() + 300)}) {
            dialog.resize(size);
            dialog.layout()->activate();
            QCOMPARE(label->size(), picture);
            QCOMPARE(label->contentsRect().size(), picture);
        }
    }

    // Scaling blends neighbouring pixels instead of repeating them: a red and a blue pixel side
    // by side, scaled up, meet in shades between the two.
    void pictures_are_scaled_smoothly()
    {
        QImage two(2, 1, QImage::Format_RGB32);
        two.setPixelColor(0, 0, Qt::red);
        two.setPixelColor(1, 0, Qt::blue);
        const QImage fitted = AboutDialog::fit_picture(QPixmap::fromImage(two)).toImage();
        QCOMPARE(fitted.size(), QSize(50, 25));
        int blended = 0;
        for (int x = 0; x < fitted.width(); ++x) {
            const QColor colour = fitted.pixelColor(x, 12);
            if (colour != QColor(Qt::red) && colour != QColor(Qt::blue))
                ++blended;
        }
        QVERIFY2(blended > 0, "the scaled picture holds only the two original colours");
    }

    // The form's links, clicked in the about box, go to the desktop's web browser; the box
    // stays open.
    void links_open_in_the_web_browser()
    {
        UrlCatcher catcher;
        runtimecontext::AppState state;
        AboutDialog dialog(nullptr, &state);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLabel *links = dialog.ui->summary_label_2;
        catcher.click_first_link(links);
        QCOMPARE(catcher.opened.size(), 1);
        QVERIFY2(links->text().contains(catcher.opened.first().toString()),
                 qPrintable(catcher.opened.first().toString()));
        QVERIFY(dialog.isVisible());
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
