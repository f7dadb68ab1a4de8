// Start-up with a plain application object, one that collects no file-open events: the main
// window gets a list of its own, empty.
#include <QtTest>

#include "launcher/app_starter.h"
#include "vantrelcore/os_command.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

using namespace vantrel;

// Runs start() with an ordinary QApplication and a planted window factory, keeps the list the
// factory receives, and checks afterwards that it exists and is empty.
class TestAppStarterPlain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void window_gets_an_empty_list_of_its_own()
    {
        vantrelcore::OSCommand::set_runner([](const QString &, const QStringList &, int) {
            return vantrelcore::CommandResult{true, false, 0, QByteArray("'Adwaita'"), {}};
        });
        std::shared_ptr<QStringList> handed;
        bool called = false;
        AppStarter::set_main_window_factory([&](AppStarter &, bool, std::shared_ptr<QStringList> list) {
            called = true;
            handed = list;
            auto window = std::make_unique<QMainWindow>();
            // The zero timer fires once the event loop runs; closing the only window then ends
            // that loop, so start() can return.
            QTimer::singleShot(0, window.get(), [w = window.get()] { w->close(); });
            return window;
        });
        AppStarter::set_console_sink([](bool, const QString &) {});
        AppStarter starter(qobject_cast<QApplication *>(qApp));
        starter.start();
        // The hooks are static and are removed before the checks, because a failing QVERIFY
        // returns from the function at once.
        AppStarter::set_main_window_factory({});
        AppStarter::set_console_sink({});
        vantrelcore::OSCommand::set_runner({});
        QVERIFY(called);
        QVERIFY(handed);
        QVERIFY(handed->isEmpty());
    }
};

QTEST_MAIN(TestAppStarterPlain)
#include "tst_app_starter_plain.moc"
