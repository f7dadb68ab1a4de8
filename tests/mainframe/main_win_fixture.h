#pragma once
// A main window for tests: a recording application starter, answers for every question box
// and input dialog, and recorders of the application events the window raises.

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "eventhub/signal_registry.h"
#include "mainframe/app_starter_base.h"
#include "mainframe/main_win.h"
#include "pagekeeper/tab_manager.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/util.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace vantrel::test {

class RecordingStarter : public AppStarterBase {
public:
    std::atomic<bool> desktop_dark{false};
    mutable std::atomic<int> detections{0};
    int dark_themes = 0;
    int light_themes = 0;

    bool detect_dark_mode() const override
    {
        ++detections;
        return desktop_dark;
    }
    void set_dark_theme() override { ++dark_themes; }
    void set_light_theme() override { ++light_themes; }
};

// One question or message box as the test handler saw it.
struct SeenBox {
    QString title;
    QString text;
    bool has_check_box = false;
    QMessageBox::StandardButtons buttons{};
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QWidget *parent = nullptr;
    QImage picture{};  // the box's own picture (none: a standard icon)
};

// Answers every box through the MsgBox seam: `answer` decides (default: No, check box left
// alone), and every box is recorded. Pages and files handed to the desktop are recorded in
// `opened` instead of reaching the system's browser.
struct BoxAnswers {
    QList<SeenBox> seen;
    QList<QUrl> opened;
    std::function<QMessageBox::StandardButton(QMessageBox &)> answer;

    void install()
    {
        vantrelcore::OSHelper::set_launcher([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
        MsgBox::set_test_handler([this](QMessageBox &box) {
            seen.append({box.windowTitle(), box.text(), box.checkBox() != nullptr, box.standardButtons(),
                         box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton,
                         box.parentWidget(), box.icon() == QMessageBox::NoIcon ? box.iconPixmap().toImage() : QImage()});
            if (answer)
                return answer(box);
            return box.standardButtons().testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        });
    }
    static void uninstall()
    {
        MsgBox::set_test_handler({});
        vantrelcore::OSHelper::set_launcher({});
    }
    QStringList titles() const
    {
        QStringList result;
        for (const SeenBox &box : seen)
            result << box.title;
        return result;
    }
};

// Records the events the window raises, as "<event>:<argument>" texts in order.
struct EventLog : QObject {
    QStringList events;

    void attach(SignalRegistry *signals)
    {
        // A tab name or a delete flag sent with the path shows in the event: the window opens the
        // user's own files, under their own names, and never asks for them to be deleted.
        signals->connect_to_on_open_sheetview(this, [this](const QString &path, const QString &tab_name, bool delete_file) {
            QString event = QStringLiteral("open:") + path;
            if (!tab_name.isEmpty() || delete_file)
                event += QStringLiteral(" as \"%1\", delete %2").arg(tab_name).arg(delete_file);
            events << event;
        });
        signals->connect_to_on_settings(this,
                                        [this](const QString &text) { events << QStringLiteral("settings:") + text; });
        signals->connect_to_on_open_tutorial(
            this, [this](bool dev) { events << QStringLiteral("tutorial:") + (dev ? "dev" : "live"); });
        signals->connect_to_on_open_help(
            this, [this](bool dev) { events << QStringLiteral("help:") + (dev ? "dev" : "live"); });
        signals->connect_to_on_rename_tab(this, [this](int tab_id, const QString &name) {
            events << QStringLiteral("rename:%1:%2").arg(tab_id).arg(name);
        });
    }
};

// The delayed start tasks are stopped unless a test asks for them.
inline std::unique_ptr<MainWin> make_main_win(RecordingStarter *app,
                                              std::shared_ptr<QStringList> open_requests = nullptr,
                                              bool is_dark_mode = false, bool run_start_tasks = false)
{
    auto window = std::make_unique<MainWin>(app, is_dark_mode, open_requests);
    if (!run_start_tasks)
        window->delayed_start_timer->stop();
    // Tests name their own command line.
    window->command_line_args = {QStringLiteral("vantrel")};
    return window;
}

}  // namespace vantrel::test
