#include "runtimecontext/app_state.h"

#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/conf/core_conf.h"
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
    // A default cloud configuration may be stored by a job on its thread: the event is
    // announced on this object's (the GUI) thread.
    _cloud_config_listener_id = vantrelcore::core_conf_glbl.add_default_cloud_config_listener([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (hooks_storage().cloud_configuration_ready)
                    hooks_storage().cloud_configuration_ready(*this);
            },
            Qt::QueuedConnection);
    });
}

AppState::~AppState()
{
    vantrelcore::core_conf_glbl.remove_default_cloud_config_listener(_cloud_config_listener_id);
    // Running jobs must stop before the objects they were given go away.
    thread_manager->kill_running_threads();
}

QRecursiveMutex *AppState::node_list_lock() const
{
    return cloud_manager ? &cloud_manager->lock() : nullptr;
}

}  // namespace runtimecontext
