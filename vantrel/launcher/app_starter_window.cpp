// The one place that knows the main window's class. Until the main window module is part of
// the build, a plain window titled "Vantrel AI" stands in for it. With that module: add
// mainframe to LOADS in CMakeLists.txt and build the window here from this starter, the dark
// flag and the open-file list (the very list, not a copy), without showing it.
#include "launcher/app_starter.h"

#include "shared/app_def.h"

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
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(APP_NAME);
    window->resize(AppDef::MAIN_WIN_DEF_WIDTH, AppDef::MAIN_WIN_DEF_HEIGHT);
    return window;
}

}  // namespace vantrel
