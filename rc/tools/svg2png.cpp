// Build-time helper: renders one SVG image to a PNG whose longer side is the given size, keeping
// the image's aspect ratio. Usage: vantrel_svg2png <in.svg> <out.png> <size>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

QtMessageHandler default_handler = nullptr;

// Keeps the build log readable: the platform's start-up remarks about the user's runtime
// folder concern windows, and this program shows none. Everything else (SVG warnings) passes.
void message_handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (msg.startsWith(QLatin1String("QStandardPaths:")))
        return;
    default_handler(type, context, msg);
}

}  // namespace

int main(int argc, char *argv[])
{
    default_handler = qInstallMessageHandler(message_handler);
    // No window is ever shown; the offscreen platform keeps this runnable on build machines
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = QCoreApplication::arguments();
    bool size_ok = false;
    const int size = args.size() == 4 ? args.at(3).toInt(&size_ok) : 0;
    if (args.size() != 4 || !size_ok || size <= 0 || size > 4096) {
        std::fprintf(stderr, "usage: vantrel_svg2png <in.svg> <out.png> <size>\n");
        return 2;
    }
    const QString in_path = args.at(1);
    const QString out_path = args.at(2);

    QSvgRenderer renderer(in_path);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "vantrel_svg2png: cannot read %s\n", qPrintable(in_path));
        return 1;
    }

    const QSizeF natural = renderer.viewBoxF().size();
    QSize out_size(size, size);
    if (natural.width() > 0 && natural.height() > 0)
        out_size = natural.scaled(size, size, Qt::KeepAspectRatio).toSize();

    QImage image(out_size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), out_size));
    }

    QDir().mkpath(QFileInfo(out_path).absolutePath());
    if (!image.save(out_path, "PNG")) {
        std::fprintf(stderr, "vantrel_svg2png: cannot write %s\n", qPrintable(out_path));
        return 1;
    }
    return 0;
}
