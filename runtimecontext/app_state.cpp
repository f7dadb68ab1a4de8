#include "runtimecontext/app_state.h"

#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/tunnel/tcp_tunnel_manager.h"

namespace runtimecontext {

static AppStateHooks &hooks_storage()
{
    static AppStateHooks storage;
    return storage;
}

void AppState::set_hooks(AppStateHooks hooks) { hooks_storage() = std::move(hooks); }

const AppStateHooks &AppState::hooks() { return hooks_storage(); }

AppState::AppState(QObject *parent)
    : QObject(parent),
      thread_manager(new ThreadManager(this)),
      cloud_manager(std::make_shared<vantrelcore::CloudManager>()),
      tcp_tunnel_manager(std::make_shared<vantrelcore::TCPTunnelManager>())
{
    if (hooks_storage().create_signal_registry)
        signals = hooks_storage().create_signal_registry(*this);
}

AppState::~AppState()
{
    // Running jobs must stop before the objects they were given go away.
    thread_manager->kill_running_threads();
}

}  // namespace runtimecontext
