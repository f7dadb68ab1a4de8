// Shows boxes where none can appear, for tst_msg_box to read standard error:
//   no-app        no application object: information, then error with details
//   core-app      the same with only a QCoreApplication
//   gui-app       the same with only a QGuiApplication
//   failing-show  an application whose box fails while being shown
#include "alertbox/msg_box.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

using vantrel::MsgBox;

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    std::unique_ptr<QCoreApplication> app;
    if (std::strcmp(argv[1], "core-app") == 0)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else if (std::strcmp(argv[1], "gui-app") == 0)
        app = std::make_unique<QGuiApplication>(argc, argv);
    if (app || std::strcmp(argv[1], "no-app") == 0) {
        MsgBox box;
        box.information({.msg = QStringLiteral("Saved 3 files")});
        box.error({.msg = QStringLiteral("Disk full"), .details = QStringLiteral("/tmp/x")});
        const auto answer = box.question({.msg = QStringLiteral("Continue?")});
        std::printf("answer:%s\n", answer ? "button" : "none");
        return 0;
    }
    if (std::strcmp(argv[1], "failing-show") == 0) {
        QApplication app(argc, argv);
        MsgBox::set_test_handler([](QMessageBox &) -> QMessageBox::StandardButton {
            throw std::runtime_error("display is gone");
        });
        MsgBox box;
        box.warning({.msg = QStringLiteral("Low memory"), .details = QStringLiteral("2 GB free")});
        // An error reports its prefixed text whole (not cut to 500 characters) and its details
        // with the trace of the exception being handled.
        try {
            throw std::runtime_error("disk gone");
        } catch (...) {
            box.error({.msg = QString(600, QLatin1Char('m')), .details = QStringLiteral("file a.csv"),
                       .exc_info = true, .user_error = true});
        }
        box.information({.msg = QStringLiteral("No details"), .details = QString()});
        const auto answer = box.question({.msg = QStringLiteral("Continue?"), .buttons = MsgBox::Yes | MsgBox::No});
        std::printf("answer:%s\n", answer ? "button" : "none");
        return 0;
    }
    return 2;
}
