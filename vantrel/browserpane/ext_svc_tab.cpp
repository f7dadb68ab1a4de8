/*
 * Shows a web service of a cloud node in a web page tab, reached through a tunnel on a local port.
 * The constructor stores the fields, _create_actions() starts the tunnel job, and the job's
 * callback, _tunnel_conn_finished(), puts the port into local_url and passes the result to
 * display_web_page(). The svc_name picks the icon, texts, menu and start arguments; a name without
 * its own icon, text or menu gets WebPageTab's.
 */
#include "browserpane/ext_svc_tab.h"

#include <QHostAddress>
#include <QLabel>
#include <QUrl>

#include "browserpane/create_tunnel_for_ext_svc_thread.h"
#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/conf/core_conf.h"

namespace vantrel {

namespace {

const QString FAILURE_TEXT = QStringLiteral("Could not connect to cloud node and display the page.");

bool on_loopback(const QUrl &url)
{
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    // QHostAddress only parses literal addresses and looks up no names, so any host name other
    // than localhost gives a null address and is refused.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

}  // namespace

// The base gets an empty web_url, so open() has nothing to load and returns true while the tunnel
// is still being set up.
ExtSvcTab::ExtSvcTab(const Args &args)
    : WebPageTab(args.tab_id, args.tab_name, args.runtimecontext, {}, args.tool_tip, args.state),
      svc_name(args.svc_name),
      node(args.node),
      local_url(args.local_url)
{
    additional_start_args = _get_additional_start_args();
    // The member's address is registered because the pointer itself stays null until
    // _create_actions().
    register_thread_member(QStringLiteral("create_tunnel_for_ext_svc_thread"), &create_tunnel_for_ext_svc_thread);
}

void ExtSvcTab::_create_actions()
{
    WebPageTab::_create_actions();
    // The constructor has run by now (init() comes after it): the job gets every field. The
    // page is its parent, so that its finish handler never runs after the tab has gone.
    api_manager = std::make_shared<vantrelcore::APIManager>(runtimecontext->cloud_manager);
    create_tunnel_for_ext_svc_thread =
        new CreateTunnelForExtSvcThread(tab_widget, runtimecontext, svc_name, node, api_manager,
                                        additional_start_args, [this] { _tunnel_conn_finished(); });
    // Started only once the member is assigned, since the finish handler reads the job through it.
    create_tunnel_for_ext_svc_thread->start();
}

void ExtSvcTab::_tunnel_conn_finished()
{
    CreateTunnelForExtSvcThread *job = create_tunnel_for_ext_svc_thread;
    // A failure is told in its box; the page itself stays as it was, with its loading text, until
    // the user closes it. There is no second try.
    if (!job->op_result.success) {
        notify_op_result(job->op_result, {.force_popup = true, .intro_msg = FAILURE_TEXT});
        return;
    }
    // Success does not imply a port, and the value is dereferenced below.
    if (!job->local_port) {
        popup_error(FAILURE_TEXT);
        return;
    }
    QString url = local_url;
    url.replace(QStringLiteral("{port}"), QString::number(*job->local_port));
    // A service page is this computer's tunnel end: any other address is refused.
    if (!on_loopback(QUrl(url))) {
        logger.warning(QStringLiteral("Refused a node service page that is not on the loopback host"));
        popup_error(FAILURE_TEXT);
        return;
    }
    local_url = url;
    // With false, a tab without a web view hands the page to the system's browser and then asks
    // for its own removal.
    display_web_page(local_url, false);
}

std::optional<QString> ExtSvcTab::_get_additional_start_args() const
{
    QString args;
    if (svc_name == QLatin1String("mlflow")) {
        const QString db = vantrelcore::core_conf_glbl.mlflow.db_conn_str;
        if (!db.isEmpty())
            args += QStringLiteral(" --backend-store-uri ") + db + QLatin1Char(' ');
        // One setting feeds both artifact options. Each piece carries its own surrounding spaces,
        // so either setting can be present alone.
        const QString artifacts = vantrelcore::core_conf_glbl.mlflow.artifacts_uri;
        if (!artifacts.isEmpty())
            args += QStringLiteral(" --default-artifact-root ") + artifacts + QStringLiteral(" --artifacts-destination ") +
                    artifacts + QLatin1Char(' ');
    }
    if (args.isEmpty())
        return std::nullopt;
    return args;
}

std::optional<QIcon> ExtSvcTab::icon() const
{
    if (svc_name == QLatin1String("jupyter_lab"))
        return icons()->jupyter_icon();
    if (svc_name == QLatin1String("mlflow"))
        return icons()->mlflow_icon();
    if (svc_name == QLatin1String("airflow"))
        return icons()->airflow_icon();
    return WebPageTab::icon();
}

QString ExtSvcTab::page_name() const
{
    if (svc_name == QLatin1String("jupyter_lab"))
        return QStringLiteral("Cloud Jupyter Notebook");
    if (svc_name == QLatin1String("mlflow"))
        return QStringLiteral("Cloud MLflow UI");
    if (svc_name == QLatin1String("airflow"))
        return QStringLiteral("Cloud Airflow UI");
    return WebPageTab::page_name();
}

// WebPageTab::_create_widgets() puts this text in the label that stays visible until a page load
// finishes.
QString ExtSvcTab::loading_msg() const
{
    if (svc_name == QLatin1String("jupyter_lab"))
        return QStringLiteral(".. Preparing Jupyter Lab Service on Cloud Node ..");
    if (svc_name == QLatin1String("mlflow"))
        return QStringLiteral(".. Preparing MLflow Service on Cloud Node ..");
    if (svc_name == QLatin1String("airflow"))
        return QStringLiteral(".. Preparing Airflow Service on Cloud Node ..");
    return WebPageTab::loading_msg();
}

std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>> ExtSvcTab::get_tab_name_right_click_actions()
{
    // Leaves out the base's back and forward entries. The list is empty when the base made no
    // actions because the embedded browser is unavailable.
    if (svc_name == QLatin1String("jupyter_lab"))
        return {std::nullopt, _popup_actions_of({QStringLiteral("reload"), QStringLiteral("open_in_browser")})};
    return WebPageTab::get_tab_name_right_click_actions();
}

}  // namespace vantrel
