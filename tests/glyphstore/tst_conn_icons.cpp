// The connection-type images: for every kind the configuration factory makes, the image path
// the core gives for that kind names a picture in the compiled resources, loadable as a pixmap
// and as an icon, and no two kinds share a picture.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QtTest>

#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/conn/vtl_conn.h"

using namespace vantrelcore;

class TestConnIcons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void every_kind_has_its_image_data();
    void every_kind_has_its_image();
    void kinds_do_not_share_images();
};

void TestConnIcons::every_kind_has_its_image_data()
{
    QTest::addColumn<VTLConn>("kind");
    for (VTLConn kind : VTLConns::all())
        QTest::newRow(qPrintable(VTLConns::name(kind))) << kind;
}

void TestConnIcons::every_kind_has_its_image()
{
    QFETCH(VTLConn, kind);
    // The kind as a configuration carries it: the path is asked for the way the step lists and
    // dialogs ask for it, from a configuration's conn_type.
    const ConnConfPtr conf = ConnConfFactory::create(kind);
    QVERIFY(conf);
    QCOMPARE(conf->conn_type, kind);
    const QString path = VTLConnIcons::get_icon_path(conf->conn_type);

    QVERIFY2(QFile::exists(path), qPrintable(path));
    const QPixmap pixmap(path);
    QVERIFY2(!pixmap.isNull(), qPrintable(path));
    QCOMPARE(pixmap.size(), QSize(64, 64));

    QIcon icon;
    icon.addFile(path);
    QVERIFY(!icon.isNull());
    const QPixmap small = icon.pixmap(QSize(16, 16));
    QVERIFY2(!small.isNull(), qPrintable(path));
    // Something is drawn at list size, not a blank square.
    const QImage image = small.toImage().convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    QVERIFY2(drawn > image.width() * image.height() / 10, qPrintable(path));
}

void TestConnIcons::kinds_do_not_share_images()
{
    QSet<QString> paths;
    QSet<QByteArray> pictures;
    const QList<VTLConn> kinds = VTLConns::all();
    for (VTLConn kind : kinds) {
        const QString path = VTLConnIcons::get_icon_path(kind);
        paths.insert(path);
        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!image.isNull(), qPrintable(path));
        pictures.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
    }
    QCOMPARE(paths.size(), kinds.size());
    QCOMPARE(pictures.size(), kinds.size());
}

QTEST_MAIN(TestConnIcons)
#include "tst_conn_icons.moc"
