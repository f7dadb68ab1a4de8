#pragma once
// The core configuration: the user's own settings (network proxy, MLflow, cloud defaults,
// development switches, the stored cloud user configurations), kept in "core.conf" in the
// per-user configuration folder. Settings are typed members of one struct per file section:
// the key "proxy_host" of section "network" is `network.proxy_host`. Assigning a member
// changes this run; save() stores every member. Secrets (the proxy password, the MLflow
// database connection text, the cloud keys) are stored only encrypted (SecretBox), with the
// key in a separate owner-only file beside the configuration.
// Members are read and written on the GUI thread; save(), the cloud user list and the node
// counter also serve the cloud user jobs on their worker threads and are locked.

#include "vantrelcore/cloud/cloud_region.h"
#include "vantrelcore/conf/conf_base.h"
#include "vantrelcore/conf/secret_box.h"
#include "vantrelcore/log_manager.h"

#include <QList>
#include <QMap>
#include <QRecursiveMutex>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace vantrelcore {

class CoreConf : public ConfBase {
public:
    static inline const QString FILE_NAME = QStringLiteral("core.conf");
    static inline const QString KEY_FILE_NAME = QStringLiteral("core.key");
    // The section of the i-th stored cloud user configuration is this prefix and i.
    static inline const QString CLOUD_CONFIG_SECTION_PREFIX = QStringLiteral("cloud_config_");
    // Keys of a cloud user configuration that are secrets.
    static const QStringList CLOUD_CONFIG_SECRET_KEYS;

    // config_dir: where the file and its key live; empty for the per-user folder
    // (the folder vantrel under the user's configuration folder, or VANTREL_CONFIG_DIR).
    explicit CoreConf(const QString &config_dir = {});

    QString get_default_config_dir() const override;
    QString get_conf_file_name() const override;

    // Reads the file into the members; missing or unreadable values keep their defaults
    // (an unreadable one is logged). Call once after construction.
    void load();
    // Writes every member; secrets encrypted. Throws ConfError when the file cannot be written.
    void save();

    struct Network {
        QString proxy_host;
        QString proxy_port;
        QString proxy_user;
        QString proxy_pwd;  // secret
        QString proxy_custom_ssh;
        QString aws_custom_vpc;
        QString aws_custom_subnet;
        bool disable_ssl_check = false;
    } network;

    struct Mlflow {
        QString db_conn_str;  // secret: usually carries the database password
        QString artifacts_uri;
    } mlflow;

    struct Cloud {
        // Position of the default configuration in cloud_config_list; negative: none.
        int default_config_index = -1;
        int default_cpu_node_disk_size = 100;
        int default_gpu_node_disk_size = 200;
        bool always_wait_until_cloud_vendor_ready = false;
        bool never_wait_until_cloud_vendor_ready = false;
    } cloud;

    struct DevelopmentSettings {
        bool use_development_ami = false;
    } development_settings;

    // Reading data files. Read by load jobs when they start.
    struct Reading {
        // The most columns a delimited text file may have; a wider header is refused.
        int max_columns = 100000;
    } reading;

    // The stored cloud user configurations, in stored order (their dictionary form).
    QList<QVariantMap> cloud_config_list;
    // The region chosen in the Cloud Nodes tab; null while none.
    CloudRegionDefPtr cloud_config_region;
    // The number of the newest node launched under a default name.
    int cloud_latest_node_number = 0;
    // The application log file.
    QString log_path;
    // The name of the user running the program.
    QString current_username;

    // Applies the stored proxy to the whole process (Qt's application proxy): none when
    // network.proxy_host is empty. With save_first the settings are stored before.
    // Throws VTLError for a port that is not a number from 1 to 65535.
    void apply_proxy_settings(bool save_first = false);
    // Points the application logger at log_path.
    void start_logging();
    // Debug-level logging on or off; switch_debug_mode() reads "DEBUG" while on, else "INFO".
    void set_switch_debug_mode(bool on);
    QString switch_debug_mode() const;
    // Raises cloud_latest_node_number by one and saves.
    void increment_cloud_latest_node_number();
    // Appends the configuration, makes it the default and saves; returns its position. Any
    // thread; then tells the listeners, on this thread.
    int add_cloud_config_as_default(const QVariantMap &conf_dict);
    // Listeners of add_cloud_config_as_default; they run on the storing thread and must only
    // hand the news on (post it). Returns an id for removal.
    int add_default_cloud_config_listener(std::function<void()> listener);
    void remove_default_cloud_config_listener(int id);
    // The folder of the cloud key pairs (created when missing).
    QString get_key_pairs_dir() const;

    const SecretBox &secret_box() const { return *_secret_box; }

    // The secrets the last load() found stored but could not decrypt (the key file is missing,
    // damaged or another one), as "section: key". They read as empty; while one stays empty,
    // save() writes its stored form back untouched, so restoring the key file brings it back.
    // Entering a new value replaces it (encrypted with a usable key).
    QStringList unreadable_secrets() const;

private:
    QString _read_text(const QString &section, const QString &key, const QString &fallback) const;
    QString _read_secret(const QString &section, const QString &key, const QString &slot) const;
    QString _stored_secret(const QString &slot, const QString &value) const;
    bool _read_bool(const QString &section, const QString &key, bool fallback) const;
    int _read_int(const QString &section, const QString &key, int fallback) const;

    QString _config_dir;
    std::unique_ptr<SecretBox> _secret_box;
    // Stored forms of the secrets that could not be decrypted, by slot (see _read_secret).
    mutable QList<QPair<QString, QString>> _unreadable;
    mutable QStringList _unreadable_names;
    mutable QRecursiveMutex _mutex;
    bool _debug_mode = false;
    QMap<int, std::function<void()>> _cloud_config_listeners;
    int _next_listener_id = 1;
};

// The one core configuration of the program; the start script loads it.
extern CoreConf core_conf_glbl;

}  // namespace vantrelcore
