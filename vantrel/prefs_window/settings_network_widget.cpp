#include "prefs_window/settings_network_widget.h"

#include "commonwidgets/numeric_chars.h"
#include "vantrelcore/core_def.h"

namespace vantrel {

SettingsNetworkWidget::SettingsNetworkWidget(QWidget *parent, runtimecontext::AppState *runtimecontext)
    : QWidget(parent), runtimecontext(runtimecontext), core_conf(vantrelcore::core_conf_glbl)
{
    ui.setupUi(this);
    refresh_ui();
    // Connected after the first filling, so the stored flag is shown as it was saved.
    connect(ui.proxy_host_edit, &QLineEdit::textChanged, this, [this] { _on_proxy_host_edit(); });
}

void SettingsNetworkWidget::_on_proxy_host_edit()
{
    const QString host = ui.proxy_host_edit->text();
    if (host.isEmpty()) {
        ui.proxy_disable_ssl_check->setChecked(false);
        return;
    }
    QString rest = host;
    rest.remove(QLatin1Char('.'));
    bool numeric = !rest.isEmpty();
    for (const char32_t c : rest.toUcs4())
        numeric = numeric && is_numeric_char(c);
    if (numeric) {
        ui.proxy_disable_ssl_check->setChecked(false);
        return;
    }
    // A host name never ticks the box: turning certificate checks off must be the user's own
    // choice, not a side effect of naming the proxy by its host name.
}

void SettingsNetworkWidget::refresh_ui()
{
    const auto &net = core_conf.network;
    ui.aws_vpc_edit->setText(net.aws_custom_vpc);
    ui.aws_subnet_edit->setText(net.aws_custom_subnet);
    ui.proxy_host_edit->setText(net.proxy_host);
    ui.proxy_port_edit->setText(net.proxy_port);
    ui.proxy_user_edit->setText(net.proxy_user);
    ui.proxy_password_edit->setText(net.proxy_pwd);
    ui.proxy_password_repeat_edit->setText(net.proxy_pwd);
    // Stored as typed: the core keeps texts verbatim, so a "%" needs no doubling.
    ui.proxy_custom_ssh_edit->setText(net.proxy_custom_ssh);
    // Last: setting the host above may run the host rule, and the stored flag has to win.
    ui.proxy_disable_ssl_check->setChecked(net.disable_ssl_check);
}

std::optional<QString> SettingsNetworkWidget::verify() const
{
    if (ui.proxy_password_edit->text() != ui.proxy_password_repeat_edit->text())
        return PASSWORD_MISMATCH_MSG;
    // A port that is no number from 1 to 65535 is refused by the core when it applies a proxy
    // with a host, after the form was assigned: checked first, so that a refused port is not
    // stored. It is refused without a host too, since it would be refused once one is typed.
    const QString port = ui.proxy_port_edit->text().trimmed();
    if (!port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        if (!ok || number < 1 || number > 65535)
            return BAD_PORT_MSG;
    }
    return std::nullopt;
}

void SettingsNetworkWidget::save()
{
    // A form that cannot be saved raises before anything is assigned, not after: the dialog
    // writes what its pages assigned even when a save raised, so a mismatched password would
    // otherwise be stored and applied while the user is told it was refused.
    if (const std::optional<QString> fault = verify())
        throw ValueError(*fault);
    auto &net = core_conf.network;
    net.aws_custom_vpc = ui.aws_vpc_edit->text();
    net.aws_custom_subnet = ui.aws_subnet_edit->text();
    net.proxy_host = ui.proxy_host_edit->text();
    net.proxy_port = ui.proxy_port_edit->text();
    net.proxy_user = ui.proxy_user_edit->text();
    net.proxy_pwd = ui.proxy_password_edit->text();
    // Kept as typed: our configuration file stores texts verbatim (no "%" interpolation), so
    // doubling each "%" here would show the user a changed text after a restart.
    net.proxy_custom_ssh = ui.proxy_custom_ssh_edit->text();
    net.disable_ssl_check = ui.proxy_disable_ssl_check->isChecked();
    // Written first, then applied: the page's values are stored even when the proxy they name
    // cannot be applied.
    core_conf.apply_proxy_settings(true);
}

}  // namespace vantrel
