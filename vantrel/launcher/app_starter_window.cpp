// The one place that knows the main window's class: the window is built from this starter,
// the dark flag and the open-file list (the very list, not a copy), without showing it.
// Tests may install a factory that builds another window.
#include "launcher/app_starter.h"

#include "mainframe/main_win.h"

#include <QMutex>

namespace vantrel {

namespace {

QMutex factory_mutex;
AppStarter::MainWindowFactory window_factory;

}  // namespace

void AppStarter::set_main_window_factory(MainWindowFactory factory)
{
    QMutexLocker lock(&factory_mutex);
    window_factory = std::move(factory);
}

std::unique_ptr<QMainWindow> AppStarter::_create_main_window(bool is_dark_mode,
                                                             std::shared_ptr<QStringList> open_file_event_list)
{
    MainWindowFactory factory;
    {
        QMutexLocker lock(&factory_mutex);
        factory = window_factory;
    }
    if (factory)
        return factory(*this, is_dark_mode, std::move(open_file_event_list));
    return std::make_unique<MainWin>(this, is_dark_mode, std::move(open_file_event_list));
}

}  // namespace vantrel
