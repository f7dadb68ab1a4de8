/*
 * Builds a dialog with a notice, OK and Cancel; the buttons end it as accepted or rejected, and no
 * setting is stored either way. The region and the auto-configuration text are only kept as
 * members.
 */
#include "standin_prefs_window/settings_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vantrel {

SettingsDialog::SettingsDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, CloudRegionDefPtr region,
                               std::optional<QString> auto_config)
    : QDialog(parent), runtimecontext(runtimecontext), region(std::move(region)), auto_config(std::move(auto_config))
{
    setWindowTitle(QStringLiteral("Settings"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("No settings can be changed yet."), this));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void SettingsDialog::show()
{
    // QWidget::show() is not virtual: a call through a QWidget or QDialog pointer skips this
    // method and with it handle_auto_config(). exec() does not apply the text either.
    QDialog::show();
    if (auto_config)
        handle_auto_config();
}

int SettingsDialog::exec() { return QDialog::exec(); }

void SettingsDialog::handle_auto_config() {}

}  // namespace vantrel
