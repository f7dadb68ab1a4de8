/*
 * Lets the user set up a cloud node: its name, type, template, disk size and auto shut-down time.
 * The constructor fills the form from two global configurations and then connects the handlers.
 * The type and template boxes carry positions into _listed_types and _listed_templates, which the
 * selection accessors turn back into definitions. A template's version demands are compared with
 * the application's version as dotted numbers, and a minimum above it switches OK off. Accepting
 * stores the shut-down time in the user settings; the other entries are read through the
 * accessors.
 */
#include "nodecommon/cloud_launch_dialog.h"

#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "vantrelcore/cloud/user_node_conf.h"
#include "vantrelcore/conf/core_conf.h"

#include <QIntValidator>
#include <QRegularExpression>

#include <algorithm>
#include <QPushButton>

namespace vantrel {

namespace {

// The integer validator alone lets a leading "+" in ("+5" passes as 5): the disk size field
// takes digits only, so that no sign of either kind can be typed or pasted into it.
class DiskSizeValidator : public QIntValidator {
public:
    using QIntValidator::QIntValidator;
    // Invalid makes the line edit refuse the change outright. An empty text passes the loop and
    // comes back from QIntValidator as Intermediate, so the field can be cleared;
    // entered_disk_size() then gives nullopt.
    State validate(QString &input, int &pos) const override
    {
        // input is a non-const reference, and a range loop over it could detach the shared string;
        // as_const avoids that copy.
        for (const QChar c : std::as_const(input))
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        return QIntValidator::validate(input, pos);
    }
};

}  // namespace

CloudLaunchDialog::CloudLaunchDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                     vantrelcore::CloudRegionDefPtr region,
                                     std::optional<QList<vantrelcore::InstanceTemplate>> instance_templates)
    : VTLDialog(parent, runtimecontext), ui(std::make_unique<Ui_CloudLaunchDialog>()), region(std::move(region)),
      _instance_templates(std::move(instance_templates)), core_conf(&vantrelcore::core_conf_glbl),
      user_node_conf(&vantrelcore::user_node_conf_glbl)
{
    ui->setupUi(this);
    if (runtimecontext && runtimecontext->icons)
        setWindowIcon(runtimecontext->icons->cloud_icon);
    change_font_size(ui->advanced_button, {.increment_size = 1});
    _update_widget_visibility();
    _create_constraints();
    _set_defaults();
    _load_instance_families();
    _adjust_last_node_number();
    _adjust_auto_shutdown();
    // Connected after the set-up above, so that index changes made during it do not reach the
    // handlers. Those signals are therefore missed, and the two calls below run the family and
    // template handlers once by hand.
    _create_event_handlers();
    _instance_family_changed();
    _instance_template_changed();
}

CloudLaunchDialog::~CloudLaunchDialog() = default;

// The arrow itself is the state: down means the options are open, right means closed, so no
// separate flag has to be kept in step.
bool CloudLaunchDialog::advanced_options_on() const
{
    return ui->advanced_button->arrowType() == Qt::DownArrow;
}

void CloudLaunchDialog::_on_advanced_button()
{
    // Flipped before the update, because _update_widget_visibility() reads the arrow back.
    ui->advanced_button->setArrowType(advanced_options_on() ? Qt::RightArrow : Qt::DownArrow);
    _update_widget_visibility();
}

void CloudLaunchDialog::_update_widget_visibility()
{
    ui->advanced_options_widget->setVisible(advanced_options_on());
    adjustSize();
}

void CloudLaunchDialog::_create_event_handlers()
{
    connect(ui->advanced_button, &QToolButton::pressed, this, &CloudLaunchDialog::_on_advanced_button);
    connect(ui->button_box, &QDialogButtonBox::accepted, this, &CloudLaunchDialog::_on_ok);
    // The form already sends rejected to reject.
    connect(ui->instance_type_combo, &QComboBox::currentIndexChanged, this, &CloudLaunchDialog::_instance_type_changed);
    connect(ui->instance_family_combo, &QComboBox::currentIndexChanged, this, &CloudLaunchDialog::_instance_family_changed);
    connect(ui->instance_template_combobox, &QComboBox::currentIndexChanged, this,
            &CloudLaunchDialog::_instance_template_changed);
}

void CloudLaunchDialog::_create_constraints()
{
    ui->disk_size_edit->setValidator(new DiskSizeValidator(0, 999, this));
}

void CloudLaunchDialog::_set_defaults()
{
    ui->instance_type_warning_label->setText(QString());
    ui->instance_template_warning_label->setText(QString());
    ui->instance_details_label->setText(QString());
    ui->disk_size_edit->setText(QString::number(core_conf->cloud.default_cpu_node_disk_size));
}

// Suggests the next name: with a latest number of 4, the prefix is followed by 5. The counter is
// read here, not advanced.
void CloudLaunchDialog::_adjust_last_node_number()
{
    ui->name_edit->setText(QString::fromLatin1(AppDef::CLOUD_INSTANCE_DEFAULT_NAME_PREFIX)
                           + QString::number(core_conf->cloud_latest_node_number + 1));
}

// Zero and negative minutes mean no shut-down, which matches the -1 that _on_ok() stores; the box
// is then unticked and the line edit keeps the text it had.
void CloudLaunchDialog::_adjust_auto_shutdown()
{
    if (user_node_conf->user_settings.auto_shut_down_minutes > 0)
        ui->auto_shutdown_line_edit->setText(QString::number(user_node_conf->user_settings.auto_shut_down_minutes));
    else
        ui->auto_shutdown_check->setChecked(false);
}

std::optional<vantrelcore::CloudInstanceTypeDef> CloudLaunchDialog::selected_cloud_instance_type_def() const
{
    bool ok = false;
    // With nothing selected, currentData() is an invalid QVariant and toInt() yields 0, so ok is
    // what tells that case from the first entry. The range check keeps at() within the list.
    const int position = ui->instance_type_combo->currentData().toInt(&ok);
    if (!ok || position < 0 || position >= _listed_types.size())
        return std::nullopt;
    return _listed_types.at(position);
}

std::optional<vantrelcore::InstanceTemplate> CloudLaunchDialog::selected_instance_template() const
{
    bool ok = false;
    const int position = ui->instance_template_combobox->currentData().toInt(&ok);
    if (!ok || position < 0 || position >= _listed_templates.size())
        return std::nullopt;
    return _listed_templates.at(position);
}

// 0 is a possible entry, so a missing or unreadable number is reported as nullopt rather than as
// 0.
std::optional<int> CloudLaunchDialog::entered_disk_size() const
{
    bool ok = false;
    const int size = ui->disk_size_edit->text().trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(size) : std::nullopt;
}

QString CloudLaunchDialog::entered_name() const
{
    return ui->name_edit->text();
}

// Without a node type the dialog stays open and the settings are untouched. Otherwise "30" with
// the box ticked stores 30, while an unticked box, an empty field or "99999999999" stores -1.
void CloudLaunchDialog::_on_ok()
{
    _hide_instance_type_warning_message();
    if (!selected_cloud_instance_type_def()) {
        alertbox->error({.msg = QStringLiteral("Please select a cloud node type"), .user_error = true});
        return;
    }
    int minutes = -1;
    const QString text = ui->auto_shutdown_line_edit->text();
    // Anchored at the very end: "$" would also pass digits followed by a line break, which a
    // paste leaves in the field.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    if (digits.match(text).hasMatch() && ui->auto_shutdown_check->isChecked()) {
        // Digits beyond the setting's integer range cannot be stored; such a wait is no shut-down
        // in practice, so it counts as none rather than as a wrapped, much shorter number.
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok)
            minutes = value;
    }
    // Set before accept(), so that whatever runs on acceptance already finds the new value in the
    // shared settings.
    user_node_conf->user_settings.auto_shut_down_minutes = minutes;
    accept();
}

void CloudLaunchDialog::_compare_selected_version_with_app_version_and_warn_user()
{
    QPushButton *ok_button = ui->button_box->button(QDialogButtonBox::Ok);
    // The previous choice's verdict is cleared first: OK would otherwise stay off after switching
    // from a template that is too new to a suitable one or to none.
    ok_button->setEnabled(true);
    _hide_version_warning_message();
    const std::optional<vantrelcore::InstanceTemplate> chosen = selected_instance_template();
    if (!chosen)
        return;
    const QString app_version = QString::fromLatin1(AppDef::APP_VERSION);
    try {
        // The minimum is checked first and returns, so the milder recommendation below, which
        // leaves OK enabled, cannot overwrite its message. With the application at 1.9, a minimum
        // of 1.10 blocks the launch.
        if (_compare_versions(chosen->min_app_version, app_version) > 0) {
            ok_button->setEnabled(false);
            _show_version_warning_message(
                QStringLiteral("A new cloud node version is available but not compatible with your app\nCurrent App version : ")
                + app_version + QStringLiteral("\nMin required App version : ") + chosen->min_app_version
                + QStringLiteral(" \nPlease upgrade your app, or choose an older cloud node version"));
            return;
        }
        if (_compare_versions(chosen->rec_app_version, app_version) > 0) {
            _show_version_warning_message(QStringLiteral("A new Vantrel AI cloud node version is available\nYour App version : ")
                                          + app_version + QStringLiteral(" \nRecommended App version : ")
                                          + chosen->rec_app_version
                                          + QStringLiteral(" \nPlease consider upgrading your app to the latest version"));
        }
    } catch (const std::exception &) {
        // A comparison that throws has not switched OK off, so the template stays usable and the
        // failure shows in the log alone.
        logger.error(QStringLiteral("Unable to parse and compare versions."), true);
    }
}

// "1.02.0" gives "1", "2" and "0"; texts such as "", "1..2" or "1.2b" throw. The \z refuses a
// trailing line break, which "$" would let through.
QStringList CloudLaunchDialog::_parse_version(const QString &text)
{
    static const QRegularExpression release(QStringLiteral("^[0-9]+(\\.[0-9]+)*\\z"));
    if (!release.match(text).hasMatch())
        throw vantrelcore::VTLError(QStringLiteral("Not a version: '%1'").arg(text));
    QStringList parts;
    for (const QString &part : text.split(QLatin1Char('.'))) {
        qsizetype first = 0;
        // Stops one short of the end, so that "000" keeps a single "0". Without the stripping,
        // _compare_versions() would rank "02" above "9" for its length.
        while (first < part.size() - 1 && part.at(first) == QLatin1Char('0'))
            ++first;
        parts << part.mid(first);
    }
    return parts;
}

// Gives -1, 0 or 1 as a is lower than, equal to or higher than b, and throws when either is not a
// version.
int CloudLaunchDialog::_compare_versions(const QString &a, const QString &b)
{
    const QStringList left = _parse_version(a);
    const QStringList right = _parse_version(b);
    // Components are compared as numbers of any size, not as machine integers: a node that asks
    // for a version beyond the integer range still asks for more than this application is.
    const auto number_order = [](const QString &x, const QString &y) {
        // With leading zeros gone, the longer number is the larger one: in 1.10 against 1.9, "10"
        // beats "9". At equal length the text order of digits is their numeric order.
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        const int order = x.compare(y);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    };
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // A missing component counts as 0, so 1.2 equals 1.2.0 and is lower than 1.2.1.
        const QString x = i < left.size() ? left.at(i) : QStringLiteral("0");
        const QString y = i < right.size() ? right.at(i) : QStringLiteral("0");
        if (const int order = number_order(x, y); order != 0)
            return order;
    }
    return 0;
}

void CloudLaunchDialog::_show_version_warning_message(const QString &message)
{
    // The handler toggles, so calling it unchecked would close options that are already open.
    // Going through it keeps the arrow and the visibility in step.
    if (!advanced_options_on())
        _on_advanced_button();
    ui->instance_template_warning_label->setText(message);
    ui->instance_template_warning_label->setVisible(true);
}

// Advanced options that a warning opened stay open.
void CloudLaunchDialog::_hide_version_warning_message()
{
    ui->instance_template_warning_label->setVisible(false);
}

void CloudLaunchDialog::_show_instance_type_warning_message(const QString &message)
{
    ui->instance_type_warning_label->setText(message);
    ui->instance_type_warning_label->setStyleSheet(QStringLiteral("color: red"));
    ui->instance_type_warning_label->setVisible(true);
}

void CloudLaunchDialog::_hide_instance_type_warning_message()
{
    ui->instance_type_warning_label->setVisible(false);
}

}  // namespace vantrel
