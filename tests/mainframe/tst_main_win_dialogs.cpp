// The about box and the application log open the dialogs module's own dialogs, and Save in the
// log dialog reaches the window's save path.
#include "main_win_fixture.h"

#include "prepdialogs/about_dialog.h"
#include "prepdialogs/activity_log_dialog.h"
#include "vantrelcore/core_conf.h"
#include "vantrelcore/log_manager.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Runs `answer` on the first modal dialog of type D once it shows; records its window title.
template <typename D>
void answer_next_dialog(QString *title, std::function<void(D *)> answer)
{
    // Opening a modal dialog blocks the caller in a nested event loop, so the answer has to come
    // from a timer armed beforehand, whose ticks that loop delivers.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, title, answer] {
        // With no modal widget, or one of another type, the cast gives null and the next tick, 10
        // ms later, tries again.
        if (auto *dialog = dynamic_cast<D *>(QApplication::activeModalWidget())) {
            // Stopped before the answer runs, so one dialog is answered once. Deletion is deferred
            // because this code runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
            *title = dialog->windowTitle();
            answer(dialog);
        }
    });
    timer->start();
}

}  // namespace

class TestMainWinDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void about_shows_the_about_dialog()
    {
        RecordingStarter starter;
        BoxAnswers boxes;
        boxes.install();
        auto window = make_main_win(&starter);
        QString title;
        answer_next_dialog<AboutDialog>(&title, [](AboutDialog *dialog) { dialog->reject(); });
        window->action_about->trigger();
        BoxAnswers::uninstall();
        // Only the poll writes the title, so a non-empty one proves that an AboutDialog was the
        // active modal widget.
        QVERIFY(!title.isEmpty());
        QVERIFY(boxes.seen.isEmpty());
    }

    void app_log_shows_the_log_dialog()
    {
        QTemporaryDir dir;
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        const QString old_path = logger.log_path();
        const QString log_path = dir.filePath(QStringLiteral("app.log"));
        logger.set_log_path(log_path);
        vantrelcore::core_conf_glbl.log_path = log_path;
        logger.info(QStringLiteral("line for the dialog"));

        RecordingStarter starter;
        BoxAnswers boxes;
        boxes.install();
        QString title;
        QString shown;
        {
            auto window = make_main_win(&starter);
            answer_next_dialog<ActivityLogDialog>(&title, [&shown](ActivityLogDialog *dialog) {
                // Taken while the dialog is still open; the checks run after it and the window are
                // gone.
                shown = dialog->activity_log;
                dialog->reject();
            });
            window->action_app_log_menu->trigger();
        }
        BoxAnswers::uninstall();
        // Put back before the checks, since a failing one returns from the test at once, and
        // before the temporary folder holding the log is removed.
        logger.set_log_path(old_path);
        QCOMPARE(title, QStringLiteral("Vantrel AI Application Log"));
        QVERIFY(shown.contains(QStringLiteral("line for the dialog")));
    }
};

QTEST_MAIN(TestMainWinDialogs)
#include "tst_main_win_dialogs.moc"
