#include "prefs_window/settings_network_widget.h"

#include "vantrelcore/core_def.h"

#include <algorithm>
#include <iterator>

namespace vantrel {

namespace {

// Letters that Unicode gives a numeric type all the same (Han numerals and their variants, such
// as U+4E00 and U+842C). Qt tells a character's category only, so these are listed here; the
// characters of the number categories are Qt's.
constexpr char32_t NUMERIC_LETTERS[] = {
    0x3405, 0x3483, 0x382A, 0x3B4D, 0x4E00, 0x4E03, 0x4E07, 0x4E09,
    0x4E5D, 0x4E8C, 0x4E94, 0x4E96, 0x4EBF, 0x4EC0, 0x4EDF, 0x4EE8,
    0x4F0D, 0x4F70, 0x5104, 0x5146, 0x5169, 0x516B, 0x516D, 0x5341,
    0x5343, 0x5344, 0x5345, 0x534C, 0x53C1, 0x53C2, 0x53C3, 0x53C4,
    0x56DB, 0x58F1, 0x58F9, 0x5E7A, 0x5EFE, 0x5EFF, 0x5F0C, 0x5F0D,
    0x5F0E, 0x5F10, 0x62FE, 0x634C, 0x67D2, 0x6F06, 0x7396, 0x767E,
    0x8086, 0x842C, 0x8CAE, 0x8CB3, 0x8D30, 0x9621, 0x9646, 0x964C,
    0x9678, 0x96F6, 0xF96B, 0xF973, 0xF978, 0xF9B2, 0xF9D1, 0xF9D3,
    0xF9FD, 0x20001, 0x20064, 0x200E2, 0x20121, 0x2092A, 0x20983, 0x2098C,
    0x2099C, 0x20AEA, 0x20AFD, 0x20B19, 0x22390, 0x22998, 0x23B1B, 0x2626D,
    0x2F890,
};

// True for a character of Unicode numeric type Decimal, Digit or Numeric.
bool has_numeric_type(char32_t c)
{
    return QChar::isNumber(c) || std::binary_search(std::begin(NUMERIC_LETTERS), std::end(NUMERIC_LETTERS), c);
}

}  // namespace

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
        numeric = numeric && has_numeric_type(c);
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
    // The dialog writes the file once every page is saved.
    core_conf.apply_proxy_settings(false);
}

}  // namespace vantrel
