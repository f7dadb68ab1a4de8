// The start script of the program: creates the application object and opens the main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel AI"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel AI"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vantrel AI"));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
