#include "prefs_window/settings_dialog.h"

#include "glyphstore/icon_manager.h"
#include "vantrelcore/conf/auto_config_text.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_region.h"

#include <QPushButton>

namespace vantrel {

using vantrelcore::AutoConfigError;
using vantrelcore::AutoConfigText;

namespace {

// The section of an auto-configuration text that names a cloud user to add.
const QString AUTO_CONFIG_SECTION = QStringLiteral("add_cloud_config");

}  // namespace

SettingsDialog::SettingsDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, CloudRegionDefPtr region,
                               std::optional<QString> auto_config)
    : VTLDialog(parent, runtimecontext), region(std::move(region)), auto_config(std::move(auto_config))
{
    ui.setupUi(this);
    if (runtimecontext && runtimecontext->icons)
        setWindowIcon(runtimecontext->icons->settings_icon);
    _initialize_tabs();
}

void SettingsDialog::_initialize_tabs()
{
    ui.tab_holder->clear();
    const auto on_ui_changed = [this] { _on_ui_changed(); };
    const QString revert = QStringLiteral(" If you manually changed .conf files, please revert your changes.");
    _build_page(nodepane, QStringLiteral("Cloud"), QStringLiteral(":/rc/img/toolbar/cloud.png"),
                QStringLiteral("Could not initialize cloud user settings.") + revert, region, on_ui_changed);
    _build_page(mlflow_tab, QStringLiteral("Mlflow"), QStringLiteral(":/rc/img/toolbar/mlflow.png"),
                QStringLiteral("Could not initialize mlflow settings.") + revert, on_ui_changed);
    _build_page(network_tab, QStringLiteral("Network"), QStringLiteral(":/rc/img/other/network.png"),
                QStringLiteral("Could not initialize network settings.") + revert, on_ui_changed);
    _build_page(general_tab, QStringLiteral("Other"), QStringLiteral(":/rc/img/toolbar/install_driver.png"),
                QStringLiteral("Could not initialize general settings.") + revert, on_ui_changed);
    ui.tab_holder->setCurrentIndex(0);
    // Without a page Save would close the dialog as saved although nothing was stored: the
    // user, who has just been told that the pages could not be built, could take it for a
    // success. Save is offered only when there is a page to save.
    ui.button_box->button(QDialogButtonBox::Save)->setEnabled(!tab_list.isEmpty());
}

template <class Page, class... Args>
void SettingsDialog::_build_page(Page *&field, const QString &tab_name, const QString &icon_path,
                                 const QString &error_msg, Args &&...args)
{
    try {
        if (before_page_built)
            before_page_built(tab_name);
        std::unique_ptr<Page> page = std::make_unique<Page>(this, runtimecontext, std::forward<Args>(args)...);
        field = page.release();
        _add_tab(field, tab_name, icon_path);
    } catch (...) {
        alertbox->error({.msg = error_msg, .exc_info = true});
    }
}

void SettingsDialog::_add_tab(SettingsTab *tab, const QString &tab_name, const std::optional<QString> &icon_path)
{
    // Listed first, then given its tab: Save walks tab_list, not the tab widget, so a page that
    // is listed is verified and saved whether or not it has a tab. QTabWidget::addTab raises
    // nothing, so a listed page without a tab cannot arise here short of running out of memory.
    tab_list.append(tab);
    if (icon_path) {
        QIcon icon;
        icon.addPixmap(QPixmap(*icon_path), QIcon::Normal, QIcon::Off);
        ui.tab_holder->addTab(tab, icon, tab_name);
    } else {
        ui.tab_holder->addTab(tab, tab_name);
    }
}

void SettingsDialog::_on_ui_changed()
{
    logger.debug(QStringLiteral("Adjusting size"));
    adjustSize();
}

void SettingsDialog::show()
{
    // Shown with an auto-configuration text, the dialog is not waited for by whoever opened it:
    // it frees itself when it closes.
    if (auto_config)
        setAttribute(Qt::WA_DeleteOnClose);
    QDialog::show();
    if (auto_config)
        handle_auto_config();
}

void SettingsDialog::accept()
{
    // Page by page in tab order: a page that passes is saved at once; one that refuses is
    // skipped and the others still go on. An error stops Save where it happened.
    bool all_verified = true;
    bool failed = false;
    bool any_saved = false;
    for (SettingsTab *tab : std::as_const(tab_list)) {
        bool passed = false;
        if (!_guarded([tab, &passed] { passed = tab->verify(); })) {
            failed = true;
            break;
        }
        if (!passed) {
            all_verified = false;
            continue;
        }
        any_saved = true;
        if (!_guarded([tab] { tab->on_save(); })) {
            failed = true;
            break;
        }
    }
    // What the pages assigned stays stored, also when Save did not finish. After an error one
    // box has been shown already (the Network page writes the file as it saves, so a failure to
    // write it again would only repeat that box): a failure here is then only logged.
    if (any_saved && !_guarded([] { vantrelcore::core_conf_glbl.save(); }, !failed))
        failed = true;
    if (all_verified && !failed)
        QDialog::accept();
}

bool SettingsDialog::_guarded(const std::function<void()> &step, bool show_box)
{
    try {
        step();
        return true;
    } catch (const std::exception &error) {
        _report_save_failure(vantrelcore::Err::headline(error), show_box);
    } catch (...) {
        _report_save_failure(QStringLiteral("Unknown error"), show_box);
    }
    return false;
}

void SettingsDialog::_report_save_failure(const QString &what, bool show_box)
{
    // Handled here rather than left to the handler of unhandled errors: Qt carries no exception
    // out of the Save button's slot, and the dialog has to stay open with the pages saved so far.
    // The user sees the error's type name and text as that handler would show them; the log line
    // says that it was Save that failed. Called inside the catch, so the error's trace is still
    // at hand for the log and for the box's details, as that handler gives them.
    logger.error(QStringLiteral("Could not save settings. ") + what, true);
    if (show_box)
        alertbox->error({.msg = what, .exc_info = true});
}

void SettingsDialog::handle_auto_config()
{
    try {
        const AutoConfigText text = AutoConfigText::parse(auto_config.value_or(QString()));
        if (!text.has_section(AUTO_CONFIG_SECTION))
            return;
        CloudRegionDefPtr chosen_region = region;
        if (text.has_key(AUTO_CONFIG_SECTION, QStringLiteral("cloud_region"))) {
            try {
                // The lookup raises for a region it does not know (it never answers none); the
                // check keeps the dialog's region should it ever answer none.
                if (CloudRegionDefPtr found = vantrelcore::CloudRegions::find(
                        vantrelcore::CloudRegions::AWS, text.value(AUTO_CONFIG_SECTION, QStringLiteral("cloud_region"))))
                    chosen_region = found;
            } catch (...) {
                // The lookup's own message names the region: only our text is logged.
                logger.error(QStringLiteral("Could not read cloud region from auto config file. Will skip."));
            }
        }
        const auto key_value = [&text](const QString &key) -> std::optional<QString> {
            if (!text.has_key(AUTO_CONFIG_SECTION, key))
                return std::nullopt;
            return text.value(AUTO_CONFIG_SECTION, key);
        };
        const std::optional<QString> access_key = key_value(QStringLiteral("access_key"));
        const std::optional<QString> secret_key = key_value(QStringLiteral("secret_key"));
        if (!nodepane)
            throw vantrelcore::VTLError(QStringLiteral("The Cloud page could not be built."));
        nodepane->cloud_user_widget->show_add_cloud_user_dialog(chosen_region, access_key, secret_key);
    } catch (const AutoConfigError &error) {
        // Reader errors name line numbers only.
        logger.error(QStringLiteral("Could not handle auto config file. ") + error.message());
    } catch (const std::exception &error) {
        // Only the type: the message and the trace of an error from the add-cloud-user dialog
        // may carry the region or a key from the text, and no value of the text is logged.
        logger.error(QStringLiteral("Could not handle auto config file. ") + vantrelcore::Err::type_name(error));
    } catch (...) {
        logger.error(QStringLiteral("Could not handle auto config file."));
    }
}

}  // namespace vantrel
