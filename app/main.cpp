// The start script of the program: creates the application object, loads the user's
// settings, installs the uncaught-exception hook where handlers run, prepares the home
// folder and hands over to AppStarter, which runs the program until its window closes.
#include "browserpane/web_engine_probe.h"
#include "eventhub/signal_registry.h"
#include "launcher/app_starter.h"
#include "launcher/uncaught_exc_hook.h"
#include "launcher/vtl_application.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/local_node_provider.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/core_def.h"

#include <exception>

int main(int argc, char *argv[])
{
    // The embedded browser shares the window's OpenGL contexts; set before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Run as root, the embedded browser would end the program at its first page unless its
    // sandbox is off; decided before anything can start it.
    vantrel::WebEngineProbe::prepare_engine_start();
    vantrel::VTLApplication app(argc, argv);
    try {
        vantrelcore::core_conf_glbl.load();
        vantrelcore::core_conf_glbl.start_logging();
    } catch (const std::exception &e) {
        vantrel::AppStarter::print_line(true, QStringLiteral("Could not read the settings. ") + QString::fromUtf8(e.what()));
    }
    // With the debug flag (VANTREL_DEBUG=1) the local test node serves the node requests.
    if (vantrelcore::CoreDef::read_debug_flag_from_env())
        vantrelcore::APIManager::set_provider(std::make_shared<vantrelcore::LocalNodeRequestProvider>());
    vantrel::SignalRegistry::set_exception_hook(&vantrel::UncaughtExcHook::registry_exception_hook);
    vantrel::AppStarter starter(&app);
    // Without its home folder or sample data the program still runs, and says so in its window.
    starter.prepare_home_folder();
    starter.start();
    // Ends the provider's connection thread while the application object still exists.
    vantrelcore::APIManager::set_provider(nullptr);
    return 0;
}
