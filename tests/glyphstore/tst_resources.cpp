// The compiled image resources: registered at start-up in an executable that merely links the
// resource library, every image loads, no two images are the same picture, and the dark-mode
// variants are drawn in light colours.
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QColor>
#include <QCryptographicHash>
#include <QtTest>

namespace {

// Walks the resource tree recursively and sorts the result, so the order of checks and data rows
// does not depend on the iterator. If nothing is registered under the prefix the list is empty,
// which a loop over it would not notice.
QStringList all_images()
{
    QStringList paths;
    QDirIterator it(QStringLiteral(":/rc/img"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    return paths;
}

// Mean lightness (0..1) of the drawn pixels, each weighted by its opacity.
double mean_lightness(const QImage &image)
{
    // A PNG may decode to a palette, grey or premultiplied format. Converting first guarantees one
    // unpremultiplied QRgb per pixel, which the cast of the scan line below relies on.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    double weight = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const double alpha = qAlpha(line[x]) / 255.0;
            // QColor built from a QRgb ignores its alpha, so opacity counts only through the
            // weight. An opaque white pixel and a black one of alpha 51 give sum 1, weight 1.2 and
            // a mean of about 0.83.
            sum += alpha * QColor(line[x]).lightnessF();
            weight += alpha;
        }
    }
    // A null or fully transparent image has no weight; it counts as black instead of dividing by
    // zero.
    return weight > 0 ? sum / weight : 0;
}

// The share of pixels that are not fully transparent.
double drawn_fraction(const QImage &image)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    qint64 drawn = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            drawn += qAlpha(line[x]) > 0 ? 1 : 0;
    }
    // The image must have pixels: a null one would give 0/0, so callers check isNull() first.
    return double(drawn) / (qint64(img.width()) * img.height());
}

}  // namespace

class TestResources : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void named_images_exist_data();
    void named_images_exist();
    void every_image_loads();
    void every_image_is_its_own_picture();
    void dark_mode_variants_are_light_data();
    void dark_mode_variants_are_light();
};

void TestResources::named_images_exist_data()
{
    QTest::addColumn<QString>("path");
    // Images loaded directly rather than through the icon manager: the application logos, the
    // message-box pictures and those of a few dialogs and tabs.
    for (const char *path : {
             ":/rc/img/vantrel.png", ":/rc/img/vantrel_app.png", ":/rc/img/vantrel_app_win.png",
             ":/rc/img/error.png", ":/rc/img/information.png", ":/rc/img/question.png",
             ":/rc/img/toolbar/checked.png", ":/rc/img/toolbar/cloud.png",
             ":/rc/img/other/tutorial.png", ":/rc/img/other/aws.png", ":/rc/img/other/network.png",
             ":/rc/img/other/table.png", ":/rc/img/formula/brain.png", ":/rc/img/formula/clock.png",
             ":/rc/img/formula/down-chevron.png", ":/rc/img/formula/up-chevron.png",
             ":/rc/img/logos/dask_logo.png", ":/rc/img/logos/pandas_logo.png",
             ":/rc/img/logos/rapids_logo.png", ":/rc/img/logos/spark_logo.png",
             ":/rc/img/xl_prep/excel_export.png", ":/rc/img/xl_prep/excel_import.png"}) {
        QTest::newRow(path) << QString::fromLatin1(path);
    }
}

void TestResources::named_images_exist()
{
    QFETCH(QString, path);
    // Checked apart from decoding, so a failure tells a path that is not registered from a file
    // that cannot be read as an image.
    QVERIFY(QFile::exists(path));
    QVERIFY(!QImage(path).isNull());
}

void TestResources::every_image_loads()
{
    const QStringList paths = all_images();
    // A lower bound, so that new images need no change here, while an empty or partly registered
    // tree cannot pass by leaving the loop with little to do.
    QVERIFY(paths.size() >= 140);
    for (const QString &path : paths) {
        QVERIFY2(path.endsWith(QLatin1String(".png")), qPrintable(path));
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QVERIFY2(qMin(image.width(), image.height()) >= 64, qPrintable(path));
        // Catches pictures that decode but are practically blank. At 64 by 64 pixels, at least 205
        // of the 4096 must be drawn.
        QVERIFY2(drawn_fraction(image) > 0.05, qPrintable(path));
    }
    const QImage logo(QStringLiteral(":/rc/img/vantrel.png"));
    QVERIFY(logo.width() >= 256);
}

void TestResources::every_image_is_its_own_picture()
{
    QHash<QByteArray, QString> seen;
    for (const QString &path : all_images()) {
        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
        // Rows of four-byte pixels carry no padding, so the hash sees pixel data alone. Files that
        // differ only in compression or metadata therefore still count as the same picture.
        const QByteArray bits(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
        const QByteArray key = QCryptographicHash::hash(bits, QCryptographicHash::Sha1);
        QVERIFY2(!seen.contains(key), qPrintable(path + QLatin1String(" repeats ") + seen.value(key)));
        seen.insert(key, path);
    }
}

void TestResources::dark_mode_variants_are_light_data()
{
    QTest::addColumn<QString>("light_mode");
    QTest::addColumn<QString>("dark_mode");
    int pairs = 0;
    for (const QString &path : all_images()) {
        QString light_mode;
        // The suffix is 9 characters long, so "hashtag_dark.png" becomes "hashtag.png". In the
        // next branch "_light" describes the drawing's colour, not the mode: such a file is the
        // dark-mode variant too.
        if (path.endsWith(QLatin1String("_dark.png")))
            light_mode = path.chopped(9) + QLatin1String(".png");
        else if (path.endsWith(QLatin1String("_light.png")))
            light_mode = path.chopped(10) + QLatin1String(".png");
        else if (path == QLatin1String(":/rc/img/mini/table_white.png"))
            light_mode = QStringLiteral(":/rc/img/mini/table_black.png");
        else
            continue;
        QTest::newRow(qPrintable(path)) << light_mode << path;
        ++pairs;
    }
    // An exact count: adding, removing or renaming a variant must change it, otherwise a pair
    // could silently drop out of the comparison.
    QCOMPARE(pairs, 17);
}

void TestResources::dark_mode_variants_are_light()
{
    QFETCH(QString, light_mode);
    QFETCH(QString, dark_mode);
    const QImage light_image(light_mode);
    const QImage dark_image(dark_mode);
    // The light-mode path was only derived from the variant's name, so this is where a variant
    // without a counterpart shows up.
    QVERIFY(!light_image.isNull());
    QVERIFY(!dark_image.isNull());
    QCOMPARE(dark_image.size(), light_image.size());
    // Meant for a dark background: clearly lighter on average than the light-mode picture.
    QVERIFY2(mean_lightness(dark_image) > mean_lightness(light_image) + 0.1,
             qPrintable(QStringLiteral("%1 vs %2").arg(mean_lightness(dark_image)).arg(mean_lightness(light_image))));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
