// The launch request of the Cloud Nodes tab: the cloud, region and template checks, the launch
// dialog, the launch job and the readiness wait that every launch, start, reboot and reset ends in.
#include "nodepane/cloud_tab.h"

#include "eventhub/signal_registry.h"
#include "nodecommon/cloud_launch_dialog.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "tab/cloud_gate.h"
#include "tab/tab_action.h"
#include "vantrelcore/cloud/cloud_conf.h"
#include "vantrelcore/cloud/instance_files_manager.h"
#include "vantrelcore/cloud/key_pair_manager.h"
#include "vantrelcore/cloud/ssl_session_manager.h"
#include "vantrelcore/cloud/user_node_conf.h"
#include "vantrelcore/conf/core_conf.h"

namespace vantrel {


namespace {

CloudTab::LaunchDialogRunner &launch_dialog_runner()
{
    static CloudTab::LaunchDialogRunner runner;
    return runner;
}

// The launch dialog, run modally; the user's choices once accepted with a node type.
std::optional<LaunchChoice> run_launch_dialog(CloudTab &tab, const CloudRegionDefPtr &region,
                                              const QList<vantrelcore::InstanceTemplate> &templates)
{
    CloudLaunchDialog dialog(tab.tab_widget, tab.runtimecontext, region, templates);
    if (!dialog.exec())
        return std::nullopt;
    const auto type = dialog.selected_cloud_instance_type_def();
    // The dialog's OK refuses to close without a type, so this holds; should it ever be
    // accepted without one, nothing is launched rather than a node of no type.
    if (!type)
        return std::nullopt;
    LaunchChoice choice;
    choice.instance_type_def = *type;
    choice.instance_template = dialog.selected_instance_template();
    choice.disk_size = dialog.entered_disk_size();
    choice.node_name = dialog.entered_name();
    return choice;
}

}  // namespace

void CloudTab::set_launch_dialog_runner(LaunchDialogRunner runner)
{
    launch_dialog_runner() = std::move(runner);
}

bool CloudTab::_is_cloud_active()
{
    try {
        return _get_default_cloud_conf() != nullptr;
    } catch (const std::exception &) {
        logger.warning(QStringLiteral("Could not get default cloud conf"), true);
        return false;
    }
}

bool CloudTab::_verify_cloud_is_active()
{
    return _is_cloud_active() ||
           offer_cloud_settings(*alertbox, signals(),
                                QStringLiteral("This operation requires Vantrel AI Cloud.\n\nYou can use the free tier and configure in "
                                               "2-5 minutes.\n\nWould you like to activate Vantrel AI Cloud?"));
}

void CloudTab::on_launch()
{
    if (!_verify_cloud_is_active())
        return;
    if (cloud_region_combo->currentIndex() == 0) {
        alertbox->information({.msg = QStringLiteral("Please select a cloud region closest to you (upper right) to launch cloud nodes."),
                               .title = QStringLiteral("No Cloud region selected"),
                               .custom_pixmap_resource = QStringLiteral(":/rc/img/toolbar/cloud.png")});
        // Both widgets are highlighted once the box is closed, for five seconds on the
        // animator's wall-clock timer.
        highlight_widget(region_label, 5000);
        highlight_widget(cloud_region_combo, 5000);
        return;
    }
    const auto templates = instance_templates_holder.get(selected_cloud_region_def());
    // Read again: reached only when the configuration went away since the cloud check above of
    // this same command.
    if (!_get_default_cloud_conf()) {
        const auto answer = alertbox->question(
            {.msg = QStringLiteral("You need a cloud account activated for this feature (free tier available)\n\n"
                                   "Would you like to open cloud settings to activate?"),
             .title = QStringLiteral("Cloud setup"),
             .buttons = MsgBox::Yes | MsgBox::No,
             .default_button = MsgBox::Yes,
             .custom_pixmap_resource = QStringLiteral(":/rc/img/toolbar/cloud.png")});
        if (answer == MsgBox::Yes && signals())
            signals()->on_settings();
        return;
    }
    if (!templates || templates->isEmpty()) {
        // The box names the usual cause; the details name this one: a configuration without keys
        // never gets a template list, and a failed fetch says why it failed.
        const QString cause = !_get_default_cloud_conf()->cloud_auth
                                  ? QStringLiteral("The cloud configuration holds no usable credentials. Please enter the cloud "
                                                   "user's access key and secret key in Settings.")
                                  : _templates_failure;
        _start_get_instance_templates_thread();
        alertbox->error({.msg = QStringLiteral("Are you connected to the internet? \n\nUnable to receive cloud node instance information. \n\n"
                                               "If the problem persists, please check logs clicking File > Application Log\n"
                                               "or open directly from\n") +
                                core_conf->log_path,
                         .details = cause});
        return;
    }
    if (_get_default_cloud_conf()->instance_profile_name.isEmpty())
        runtimecontext->userprefs_center.refresh_async();
    const std::optional<LaunchChoice> choice = launch_dialog_runner() ? launch_dialog_runner()(*this, selected_cloud_region_def(), *templates)
                                                                      : run_launch_dialog(*this, selected_cloud_region_def(), *templates);
    if (choice)
        _launch_accepted(*choice);
}

QString CloudTab::_get_instance_profile_name() const
{
    const auto conf = _get_default_cloud_conf();
    return conf ? conf->instance_profile_name : QString();
}

void CloudTab::_launch_accepted(const LaunchChoice &choice)
{
    const auto conf = _get_default_cloud_conf();
    if (!conf) {
        popup_error(QStringLiteral("You must configure a cloud configuration first. Please open settings/preferences to enter "
                                   "your cloud credentials."),
                    {.user_error = true});
        return;
    }
    const CloudRegionDefPtr region = selected_cloud_region_def();
    // The launch settings carry a private key: they go to the launch job only, never to a log.
    // Kept in key order rather than the order they are filled in: each entry becomes a file of
    // its own name on the node, so their order carries no meaning.
    const vantrelcore::SSLPackage package = vantrelcore::SSLSessionManager().get_final_package();
    const QMap<QString, QString> launch_settings{
        {QStringLiteral("srv.crt"), QString::fromUtf8(package.server_cert)},
        {QStringLiteral("srv.key"), QString::fromUtf8(package.server_key)},
        {QStringLiteral("app_ca.crt"), QString::fromUtf8(package.app_ca_cert)},
        {QStringLiteral("user_node.conf"), user_node_conf->get_conf_text()}};
    const auto [key_pair_name, key_path, created] =
        vantrelcore::KeyPairManager(core_conf->get_key_pairs_dir()).get_latest_key_pair_name_and_path(region, conf->cloud_auth, conf->user_name);
    Q_UNUSED(created);
    vantrelcore::CloudInstanceConfig instance_config;
    instance_config.disk_size = choice.disk_size;
    instance_config.node_name = choice.node_name;
    if (choice.instance_template)
        instance_config.instance_template = *choice.instance_template;
    instance_config.key_pair_name = key_pair_name;
    instance_config.instance_profile_name = _get_instance_profile_name();
    instance_config.launch_settings = launch_settings;
    vantrelcore::InstanceFilesManager().save_certificates(instance_config.uuid, package.server_root_ca, package.app_user_cert,
                                                          key_path);
    show_status_bar(QStringLiteral("Launching ") + choice.node_name);

    const bool wait = _wait_until_vendor_ready(choice.instance_type_def.gpu_cores);
    auto *job = new LaunchNodeThread(tab_widget, runtimecontext, api_manager, region, conf->cloud_auth, choice.instance_type_def,
                                     instance_config, conf->user_name, wait, {}, QStringLiteral("Launching cloud node is successful"),
                                     QStringLiteral("Could not launch cloud node"));
    runtimecontext->thread_manager->start_dynamic_thread(
        job, [this](QThread *thread) { _on_launch_finished(static_cast<LaunchNodeThread *>(thread)); }, this);
    if (choice.node_name.startsWith(QString::fromLatin1(AppDef::CLOUD_INSTANCE_DEFAULT_NAME_PREFIX)))
        core_conf->increment_cloud_latest_node_number();
    // The node version decides the wording and the first refresh; without one it counts as a CPU node.
    const bool is_gpu = choice.instance_template && choice.instance_template->is_gpu;
    popup_success(QStringLiteral("Launching ") + (is_gpu ? QStringLiteral("GPU powered ") : QString()) + choice.node_name
                      + QStringLiteral("!\n\nPlease hang tight..\nIt should be ready in around ")
                      + (is_gpu ? QStringLiteral("3-4 minutes.") : QStringLiteral("1-2 minutes.")));
    _refresh_nodes_async(30, is_gpu ? 8 : 4);
}

void CloudTab::_on_launch_finished(LaunchNodeThread *thread)
{
    notify_thread_result(thread);
    // A success that names no node leaves nothing to wait for: it ends here like a failure
    // rather than reading the instance id of a node that is not there.
    if (!thread->op_result.success || !thread->node) {
        logger.error(QStringLiteral("Launch was unsuccessful. Error msg : ") + thread->op_result.msg);
        return;
    }
    _cloud_nodes_changed();
    // Once listed, the launched node is rewritten by every refresh job: read its copy.
    const CloudNode launched = _fields_of(*thread->node);
    start_wait_node_until_ready_thread(thread->region, thread->cloud_auth, launched.instance_id, thread->username, launched.name,
                                       std::nullopt, thread->wait_until_cloud_provider_ready);
}

void CloudTab::start_wait_node_until_ready_thread(const CloudRegionDefPtr &region, const vantrelcore::CloudAuthPtr &auth,
                                                  const QString &instance_id, const QString &username,
                                                  const std::optional<QString> &node_name, std::optional<int> initial_wait_secs,
                                                  bool wait_until_cloud_provider_ready)
{
    logger.debug(QStringLiteral("Waiting instance to be ready"));
    auto *job = new WaitNodeUntilReadyThread(tab_widget, runtimecontext, api_manager, region, auth, instance_id, username, node_name,
                                             initial_wait_secs, wait_until_cloud_provider_ready, {},
                                             QStringLiteral("New Cloud Node is ready"), QStringLiteral("Could not get cloud node ready"));
    runtimecontext->thread_manager->start_dynamic_thread(
        job, [this](QThread *thread) { _on_wait_for_node_after_launch_finished(static_cast<WaitNodeUntilReadyThread *>(thread)); },
        this);
}

void CloudTab::_on_wait_for_node_after_launch_finished(WaitNodeUntilReadyThread *thread)
{
    notify_thread_result(thread);
    _cloud_nodes_changed();
    // The list as the wait left it (the engine's wait reads it afresh when it ends), so the ready
    // message follows the list, not the wait's answer.
    const auto node = api_manager->cloud_manager->find_node_by_instance_id(thread->instance_id);
    bool ready = false;
    {
        QMutexLocker lock(&api_manager->cloud_manager->lock());
        ready = node && node->ready;
    }
    if (!ready)
        return;
    // A wait asked for without a name still tells the user: the sentence then ends after its
    // colon, as the not-ready sentence of the job does, rather than failing on the missing name
    // or naming the node "None".
    alertbox->information({.msg = QStringLiteral("Your cloud node is ready: ") + thread->node_name.value_or(QString()),
                           .title = QStringLiteral("Cloud node ready")});
    show_status_bar(QStringLiteral("Please note that fresh cloud nodes need to warm up for a few minutes before they reach peak performance."));
}

}  // namespace vantrel
