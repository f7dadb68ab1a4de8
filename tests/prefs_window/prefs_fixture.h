#pragma once
// The settings over a temporary configuration folder: the core configuration loaded from it,
// an application state with a signal registry and a cloud manager, message boxes recorded,
// the add-cloud-user dialog and the preferences refresh replaced by recorders, and every log
// line kept.

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include "eventhub/signal_registry.h"
#include "prefs_window/settings_hooks.h"
#include "runtimecontext/app_state.h"
#include "support/box_answers.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/core_conf.h"
#include "vantrelcore/util.h"

namespace prefstest {

// The add-cloud-user dialog as the settings see it: exec() runs the scripted act and answers.
class FakeAddCloudUserDialog : public QDialog {
public:
    using QDialog::QDialog;
    int exec() override
    {
        if (act)
            act();
        return answer;
    }
    std::function<void()> act;
    int answer = QDialog::Rejected;
};

struct DialogCall {
    vantrel::CloudRegionDefPtr region;
    std::optional<QString> access_key;
    std::optional<QString> secret_key;
    QWidget *parent = nullptr;
};

// A stored cloud user configuration.
inline QVariantMap cloud_conf(const QString &user, const QString &account, const QString &access_key = {},
                              const QString &secret_key = {}, const QString &mfa = {}, const QString &region = {})
{
    QVariantMap conf{{QStringLiteral("cloud_name"), QStringLiteral("AWS")},
                     {QStringLiteral("user_name"), user},
                     {QStringLiteral("account_id"), account},
                     {QStringLiteral("profile"), QStringLiteral("profile_") + user},
                     {QStringLiteral("access_key"), access_key},
                     {QStringLiteral("secret_key"), secret_key},
                     {QStringLiteral("mfa_device"), mfa}};
    if (!region.isEmpty())
        conf.insert(QStringLiteral("region"), region);
    return conf;
}

class PrefsFixture {
public:
    PrefsFixture()
    {
        QVERIFY(dir.isValid());
        saved_config_dir = qgetenv("VANTREL_CONFIG_DIR");
        qputenv("VANTREL_CONFIG_DIR", QFile::encodeName(dir.path()));
        conf().load();
        state.signals = &signals;
        state.cloud_manager = std::make_shared<vantrelcore::CloudManager>(&conf());
        signals.connect_to_on_cloud_set_current_region(
            &state, [this](const vantrel::CloudRegionDefPtr &region) { announced_regions.append(region); });
        vantrel::SettingsHooks::install(
            {.create_add_cloud_user_dialog =
                 [this](const vantrel::AddCloudUserDialogArgs &a) -> std::unique_ptr<QDialog> {
                     dialog_calls.append({a.region, a.access_key, a.secret_key, a.parent});
                     auto dialog = std::make_unique<FakeAddCloudUserDialog>(a.parent);
                     dialog->answer = dialog_answer;
                     dialog->act = dialog_act;
                     return dialog;
                 },
             .refresh_async = [this](runtimecontext::AppState *, int secs) { refresh_waits.append(secs); }});
        // Every line is kept, debug lines too.
        vantrelcore::log_manager_glbl.get_logger().set_level(vantrelcore::LogLevel::DEBUG_LEVEL);
        vantrelcore::log_manager_glbl.get_logger().set_listener(
            [this](vantrelcore::LogLevel level, const QString &line) {
                log_lines.append(line);
                log_entries.append({level, line});
            });
        vantrelcore::OSHelper::set_launcher([this](const QUrl &url) {
            opened_urls.append(url);
            return true;
        });
    }
    ~PrefsFixture()
    {
        vantrelcore::OSHelper::set_launcher({});
        // Every line is kept, debug lines too.
        vantrelcore::log_manager_glbl.get_logger().set_level(vantrelcore::LogLevel::DEBUG_LEVEL);
        vantrelcore::log_manager_glbl.get_logger().set_listener({});
        vantrel::SettingsHooks::install({});
        conf().set_switch_debug_mode(false);
        // Leaves no proxy behind for the next test.
        conf().network = {};
        conf().apply_proxy_settings(false);
        if (saved_config_dir.isNull())
            qunsetenv("VANTREL_CONFIG_DIR");
        else
            qputenv("VANTREL_CONFIG_DIR", saved_config_dir);
    }
    PrefsFixture(const PrefsFixture &) = delete;
    PrefsFixture &operator=(const PrefsFixture &) = delete;

    static vantrelcore::CoreConf &conf() { return vantrelcore::core_conf_glbl; }

    // Stores the configurations with that default, as a restart would find them.
    void store_cloud_configs(const QList<QVariantMap> &confs, int default_index)
    {
        conf().cloud_config_list = confs;
        conf().cloud.default_config_index = default_index;
        conf().save();
        conf().load();
    }
    // Writes the configuration and reads it back, as a restart does.
    void restart()
    {
        conf().save();
        conf().network = {};
        conf().mlflow = {};
        conf().set_switch_debug_mode(false);
        conf().load();
    }
    QByteArray conf_file() const
    {
        QFile file(dir.filePath(vantrelcore::CoreConf::FILE_NAME));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString log_text() const { return log_lines.join(QLatin1Char('\n')); }
    // The levels of every entry so far (clearing log_lines keeps them) holding `part`, in order.
    QList<vantrelcore::LogLevel> levels_of(const QString &part) const
    {
        QList<vantrelcore::LogLevel> levels;
        for (const auto &[level, line] : log_entries)
            if (line.contains(part))
                levels.append(level);
        return levels;
    }

    QTemporaryDir dir;
    QByteArray saved_config_dir;
    runtimecontext::AppState state;
    vantrel::SignalRegistry signals;
    testsupport::BoxAnswers boxes;
    QList<vantrel::CloudRegionDefPtr> announced_regions;
    QList<DialogCall> dialog_calls;
    int dialog_answer = QDialog::Rejected;
    std::function<void()> dialog_act;
    QList<int> refresh_waits;
    QStringList log_lines;
    QList<std::pair<vantrelcore::LogLevel, QString>> log_entries;
    QList<QUrl> opened_urls;
};

}  // namespace prefstest
