/*
 * Keeps the application's settings as typed fields and moves them to and from the INI document of
 * ConfBase. load() has init() read the file and fills the fields, with defaults for missing or
 * unusable entries; save() copies the fields back into config and lets _save() write it. Secrets
 * are plain text in the fields; _read_secret() and _stored_secret() convert them and share the
 * _unreadable list, through which text that did not decrypt can be written back unchanged. Methods
 * that hold _mutex call save(), which locks it again, so the mutex must allow relocking by its
 * owner.
 */
#include "vantrelcore/conf/core_conf.h"

#include "vantrelcore/core_def.h"

#include <QDir>
#include <algorithm>
#include <QNetworkProxy>
#include <QStandardPaths>

namespace vantrelcore {

// load(), save() and cloud_slot() all consult this list. When a key is added to it, a plain value
// already in the file is still accepted by _read_secret() and becomes encrypted at the next save.
const QStringList CoreConf::CLOUD_CONFIG_SECRET_KEYS = {
    QStringLiteral("secret_key"), QStringLiteral("session_token"), QStringLiteral("password")};

// Built during static initialisation, before the section name constants below it, so the
// constructor must not use them or call load(), which does.
CoreConf core_conf_glbl;

namespace {

const QString NETWORK = QStringLiteral("network");
const QString MLFLOW = QStringLiteral("mlflow");
const QString CLOUD = QStringLiteral("cloud");
const QString DEVELOPMENT_SETTINGS = QStringLiteral("development_settings");
const QString READING = QStringLiteral("reading");
const QString LOGGING = QStringLiteral("logging");

// The environment variable is taken as the complete folder, with nothing appended. Otherwise
// "vantrel" is added to the base: /home/guest/.config gives /home/guest/.config/vantrel.
QString default_config_dir()
{
    const QString env = qEnvironmentVariable("VANTREL_CONFIG_DIR");
    if (!env.isEmpty())
        return env;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(base).filePath(QStringLiteral("vantrel"));
}

// The first variable that is set and not empty wins. With none, the last part of the home path
// serves, so /home/guest gives guest.
QString default_user_name()
{
    for (const char *var : {"USER", "USERNAME", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(var);
        if (!name.isEmpty())
            return name;
    }
    return QDir::home().dirName();
}

// Writes words that _get<bool>() accepts, so that _read_bool() gets the same value back.
QString bool_text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

// Reads the environment but no configuration file; the stored settings arrive with load().
CoreConf::CoreConf(const QString &config_dir)
    : _config_dir(config_dir)
{
    const QString env_log = qEnvironmentVariable("VANTREL_LOG_PATH");
    log_path = env_log.isEmpty() ? LogManager::default_log_path() : env_log;
    current_username = default_user_name();
}

// An empty _config_dir means the default folder, which is worked out anew on each call.
QString CoreConf::get_default_config_dir() const
{
    return _config_dir.isEmpty() ? default_config_dir() : _config_dir;
}

QString CoreConf::get_conf_file_name() const
{
    return FILE_NAME;
}

// The fallback stands in only for a missing key. A key stored with an empty value returns the
// empty text, so a cleared setting does not turn back into its default.
QString CoreConf::_read_text(const QString &section, const QString &key, const QString &fallback) const
{
    if (!config.has_section(section) || !config[section].has_key(key))
        return fallback;
    return config[section].value(key);
}

// A slot names where a secret lives: its section and key, and for a cloud user the user's
// other values too (the list may be reordered before the next save).
QString CoreConf::_read_secret(const QString &section, const QString &key, const QString &slot) const
{
    const QString stored = _read_text(section, key, QString());
    if (stored.isEmpty())
        return stored;
    // A value typed into the file by hand is taken as it is and encrypted at the next save.
    if (!SecretBox::is_encrypted(stored))
        return stored;
    try {
        // Needs _secret_box, which load() creates before it reads the first secret.
        return _secret_box->decrypt(stored);
    } catch (const ConfError &e) {
        log_manager_glbl.get_logger().warning(
            QStringLiteral("The stored value of %1 in section %2 could not be read (%3); it is kept as stored until the key "
                           "file is restored or a new value is entered.")
                .arg(key, section, e.message()));
        // Keeps the encrypted text under its slot, where _stored_secret() looks for it at the next
        // save. The field itself becomes empty, which there means that nothing new was entered.
        _unreadable << qMakePair(slot, stored);
        _unreadable_names << section + QStringLiteral(": ") + key;
        return QString();
    }
}

// An empty value may mean no secret or one that could not be read; a matching slot in _unreadable
// tells the two apart and returns the old encrypted text. A value that is not empty is encrypted,
// even if its slot is listed.
QString CoreConf::_stored_secret(const QString &slot, const QString &value) const
{
    if (value.isEmpty())
        for (const auto &entry : std::as_const(_unreadable))
            if (entry.first == slot)
                return entry.second;
    return _secret_box->encrypt(value);
}

QStringList CoreConf::unreadable_secrets() const
{
    QMutexLocker lock(&_mutex);
    return _unreadable_names;
}

namespace {

// The line break keeps the two parts apart: neither a section name nor a key that can be written
// to the file contains one, so different pairs give different slots.
QString fixed_slot(const QString &section, const QString &key)
{
    return section + QLatin1Char('\n') + key;
}

// A cloud user's secret: the user's values that are no secrets, then the key.
QString cloud_slot(const QVariantMap &entry, const QStringList &secret_keys, const QString &key)
{
    // QVariantMap iterates in key order, so the result does not depend on the order of the lines
    // in the file.
    QStringList parts;
    for (auto it = entry.cbegin(); it != entry.cend(); ++it)
        if (!secret_keys.contains(it.key()))
            parts << it.key() + QLatin1Char('=') + it.value().toString();
    // An entry with name=a and region=b gives, for secret_key, the lines cloud, name=a, region=b,
    // an empty line and secret_key. The section number is left out, so the slot still matches
    // after the entry moves in the list, as long as its plain values are unchanged.
    return QStringLiteral("cloud\n") + parts.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + key;
}

}  // namespace

// Testing for presence first keeps an absent setting silent; only stored text that does not
// convert is logged.
bool CoreConf::_read_bool(const QString &section, const QString &key, bool fallback) const
{
    if (!config.has_section(section) || !config[section].has_key(key))
        return fallback;
    try {
        return _get<bool>(section, key);
    } catch (const ConfError &e) {
        log_manager_glbl.get_logger().warning(
            QStringLiteral("Setting %1 of section %2 is not a truth value (%3); using the default.").arg(key, section, e.message()));
        return fallback;
    }
}

// A number too large for int, such as 3000000000, also ends in the fallback, because _get<int>()
// throws for it.
int CoreConf::_read_int(const QString &section, const QString &key, int fallback) const
{
    if (!config.has_section(section) || !config[section].has_key(key))
        return fallback;
    try {
        return _get<int>(section, key);
    } catch (const ConfError &e) {
        log_manager_glbl.get_logger().warning(
            QStringLiteral("Setting %1 of section %2 is not a whole number (%3); using the default.").arg(key, section, e.message()));
        return fallback;
    }
}

// The order matters: the secret box must exist and the lists of unreadable secrets must be empty
// before any secret is read, and init() must fill config before any field is taken from it. Fields
// are overwritten whether or not the file has them, so a second call drops unsaved changes to
// them.
void CoreConf::load()
{
    QMutexLocker lock(&_mutex);
    _secret_box = std::make_unique<SecretBox>(QDir(get_default_config_dir()).filePath(KEY_FILE_NAME));
    _unreadable.clear();
    _unreadable_names.clear();
    init();

    const Network net_defaults;
    network.proxy_host = _read_text(NETWORK, QStringLiteral("proxy_host"), net_defaults.proxy_host);
    network.proxy_port = _read_text(NETWORK, QStringLiteral("proxy_port"), net_defaults.proxy_port);
    network.proxy_user = _read_text(NETWORK, QStringLiteral("proxy_user"), net_defaults.proxy_user);
    network.proxy_pwd = _read_secret(NETWORK, QStringLiteral("proxy_pwd"), fixed_slot(NETWORK, QStringLiteral("proxy_pwd")));
    network.proxy_custom_ssh = _read_text(NETWORK, QStringLiteral("proxy_custom_ssh"), net_defaults.proxy_custom_ssh);
    network.aws_custom_vpc = _read_text(NETWORK, QStringLiteral("aws_custom_vpc"), net_defaults.aws_custom_vpc);
    network.aws_custom_subnet = _read_text(NETWORK, QStringLiteral("aws_custom_subnet"), net_defaults.aws_custom_subnet);
    network.disable_ssl_check = _read_bool(NETWORK, QStringLiteral("disable_ssl_check"), net_defaults.disable_ssl_check);

    mlflow.db_conn_str = _read_secret(MLFLOW, QStringLiteral("db_conn_str"), fixed_slot(MLFLOW, QStringLiteral("db_conn_str")));
    mlflow.artifacts_uri = _read_text(MLFLOW, QStringLiteral("artifacts_uri"), Mlflow().artifacts_uri);

    const Cloud cloud_defaults;
    cloud.default_config_index = _read_int(CLOUD, QStringLiteral("default_config_index"), cloud_defaults.default_config_index);
    cloud.default_cpu_node_disk_size =
        _read_int(CLOUD, QStringLiteral("default_cpu_node_disk_size"), cloud_defaults.default_cpu_node_disk_size);
    cloud.default_gpu_node_disk_size =
        _read_int(CLOUD, QStringLiteral("default_gpu_node_disk_size"), cloud_defaults.default_gpu_node_disk_size);
    cloud.always_wait_until_cloud_vendor_ready = _read_bool(
        CLOUD, QStringLiteral("always_wait_until_cloud_vendor_ready"), cloud_defaults.always_wait_until_cloud_vendor_ready);
    cloud.never_wait_until_cloud_vendor_ready = _read_bool(
        CLOUD, QStringLiteral("never_wait_until_cloud_vendor_ready"), cloud_defaults.never_wait_until_cloud_vendor_ready);
    cloud_latest_node_number = _read_int(CLOUD, QStringLiteral("latest_node_number"), 0);
    // Reset first, so that an empty or unknown name leaves no region and not the one from an
    // earlier load.
    cloud_config_region = nullptr;
    const QString region_name = _read_text(CLOUD, QStringLiteral("config_region"), QString());
    if (!region_name.isEmpty()) {
        try {
            cloud_config_region = CloudRegions::find(CloudRegions::AWS, region_name);
        } catch (const VTLError &) {
            log_manager_glbl.get_logger().warning(QStringLiteral("Unknown stored region %1 ignored.").arg(region_name));
        }
    }

    development_settings.use_development_ami =
        _read_bool(DEVELOPMENT_SETTINGS, QStringLiteral("use_development_ami"), DevelopmentSettings().use_development_ami);
    // Holds the column count at 1 or more: a stored 0 or -5 becomes 1.
    reading.max_columns = std::max(1, _read_int(READING, QStringLiteral("max_columns"), Reading().max_columns));
    // Only a stored choice changes the level: without one the logger keeps the level it has.
    if (config.has_section(LOGGING) && config[LOGGING].has_key(QStringLiteral("debug_mode")))
        set_switch_debug_mode(_read_bool(LOGGING, QStringLiteral("debug_mode"), _debug_mode));

    cloud_config_list.clear();
    // Entries must be numbered from 0 without a gap, as save() writes them: with sections 0, 1 and
    // 3 the loop stops at 2 and reads two entries.
    for (int i = 0;; ++i) {
        const QString section = CLOUD_CONFIG_SECTION_PREFIX + QString::number(i);
        if (!config.has_section(section))
            break;
        QVariantMap entry;
        // Two passes are needed because the slot of a secret is made of all plain values of the
        // entry, and a secret may stand before some of them in the section.
        for (const QString &key : config[section].keys())
            if (!CLOUD_CONFIG_SECRET_KEYS.contains(key))
                entry.insert(key, config[section].value(key));
        const QVariantMap plain = entry;
        for (const QString &key : config[section].keys())
            if (CLOUD_CONFIG_SECRET_KEYS.contains(key))
                entry.insert(key, _read_secret(section, key, cloud_slot(plain, CLOUD_CONFIG_SECRET_KEYS, key)));
        cloud_config_list << entry;
    }
}

// Updates the document that init() read and does not build a new one, which is what keeps foreign
// sections. Without an earlier load() nothing is carried over from the file on disk. A failed
// write throws ConfError out of _save().
void CoreConf::save()
{
    QMutexLocker lock(&_mutex);
    // Lets save() encrypt even when load() has not run.
    if (!_secret_box)
        _secret_box = std::make_unique<SecretBox>(QDir(get_default_config_dir()).filePath(KEY_FILE_NAME));
    // Sections this class does not know stay as they were read.
    const auto put = [this](const QString &section, const QString &key, const QString &value) {
        // config[section] throws for a missing section, so the section has to be added first.
        if (!config.has_section(section))
            config.add_section(section);
        config[section][key] = value;
    };
    put(NETWORK, QStringLiteral("proxy_host"), network.proxy_host);
    put(NETWORK, QStringLiteral("proxy_port"), network.proxy_port);
    put(NETWORK, QStringLiteral("proxy_user"), network.proxy_user);
    put(NETWORK, QStringLiteral("proxy_pwd"), _stored_secret(fixed_slot(NETWORK, QStringLiteral("proxy_pwd")), network.proxy_pwd));
    put(NETWORK, QStringLiteral("proxy_custom_ssh"), network.proxy_custom_ssh);
    put(NETWORK, QStringLiteral("aws_custom_vpc"), network.aws_custom_vpc);
    put(NETWORK, QStringLiteral("aws_custom_subnet"), network.aws_custom_subnet);
    put(NETWORK, QStringLiteral("disable_ssl_check"), bool_text(network.disable_ssl_check));

    put(MLFLOW, QStringLiteral("db_conn_str"), _stored_secret(fixed_slot(MLFLOW, QStringLiteral("db_conn_str")), mlflow.db_conn_str));
    put(MLFLOW, QStringLiteral("artifacts_uri"), mlflow.artifacts_uri);

    put(CLOUD, QStringLiteral("default_config_index"), QString::number(cloud.default_config_index));
    put(CLOUD, QStringLiteral("default_cpu_node_disk_size"), QString::number(cloud.default_cpu_node_disk_size));
    put(CLOUD, QStringLiteral("default_gpu_node_disk_size"), QString::number(cloud.default_gpu_node_disk_size));
    put(CLOUD, QStringLiteral("always_wait_until_cloud_vendor_ready"), bool_text(cloud.always_wait_until_cloud_vendor_ready));
    put(CLOUD, QStringLiteral("never_wait_until_cloud_vendor_ready"), bool_text(cloud.never_wait_until_cloud_vendor_ready));
    put(CLOUD, QStringLiteral("latest_node_number"), QString::number(cloud_latest_node_number));
    // No region is stored as an empty name, which load() takes as none.
    put(CLOUD, QStringLiteral("config_region"), cloud_config_region ? cloud_config_region->name : QString());

    put(DEVELOPMENT_SETTINGS, QStringLiteral("use_development_ami"), bool_text(development_settings.use_development_ami));
    put(READING, QStringLiteral("max_columns"), QString::number(reading.max_columns));
    put(LOGGING, QStringLiteral("debug_mode"), bool_text(_debug_mode));

    // Old entries go first, because add_section() throws for a name that exists and a list that
    // shrank from three to two would otherwise leave the third behind. sections() returns a list
    // of its own, so removing inside the loop does not disturb it.
    for (const QString &section : config.sections()) {
        if (section.startsWith(CLOUD_CONFIG_SECTION_PREFIX))
            config.remove_section(section);
    }
    for (qsizetype i = 0; i < cloud_config_list.size(); ++i) {
        const QString section = CLOUD_CONFIG_SECTION_PREFIX + QString::number(i);
        const QVariantMap &entry = cloud_config_list.at(i);
        config.add_section(section);
        // entry holds its secrets here, unlike the map used in load(), but cloud_slot() skips
        // them, so unchanged plain values lead to the same slot.
        for (auto it = entry.cbegin(); it != entry.cend(); ++it) {
            const QString value = it.value().toString();
            config[section][it.key()] = CLOUD_CONFIG_SECRET_KEYS.contains(it.key())
                ? _stored_secret(cloud_slot(entry, CLOUD_CONFIG_SECRET_KEYS, it.key()), value)
                : value;
        }
    }
    _save();
}

// Sets the proxy for the whole application from the network fields. With save_first the settings
// are written before the port is checked, so a bad port throws after the save and leaves the proxy
// that was in force.
void CoreConf::apply_proxy_settings(bool save_first)
{
    if (save_first)
        save();
    const QString host = network.proxy_host.trimmed();
    // A blank host means a direct connection, and the port is then not looked at.
    if (host.isEmpty()) {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    bool ok = false;
    const int port = network.proxy_port.trimmed().toInt(&ok);
    // "8080" passes, while an empty text, "0" and "70000" are refused. The range also guarantees
    // that the cast to quint16 below loses nothing.
    if (!ok || port < 1 || port > 65535)
        throw VTLError(QStringLiteral("The proxy port must be a number from 1 to 65535"));
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, host, static_cast<quint16>(port), network.proxy_user, network.proxy_pwd);
    QNetworkProxy::setApplicationProxy(proxy);
}

// Hands over log_path as it is now, so a different path has to be set before this call.
void CoreConf::start_logging()
{
    log_manager_glbl.get_logger().set_log_path(log_path);
}

// Changes the flag and the logger level together, so that switch_debug_mode() agrees with the
// level set here. The choice reaches the file only with the next save().
void CoreConf::set_switch_debug_mode(bool on)
{
    _debug_mode = on;
    log_manager_glbl.get_logger().set_level(on ? LogLevel::DEBUG_LEVEL : LogLevel::INFO);
}

QString CoreConf::switch_debug_mode() const
{
    return _debug_mode ? QStringLiteral("DEBUG") : QStringLiteral("INFO");
}

// One lock spans the increment and the write, so no other locked method runs between them. If
// save() throws, the number in memory stays raised.
void CoreConf::increment_cloud_latest_node_number()
{
    QMutexLocker lock(&_mutex);
    ++cloud_latest_node_number;
    save();
}

// The new entry goes to the end, so with two entries present it gets index 2. Listeners run on the
// calling thread and only after save() has succeeded; if it throws, none is called.
int CoreConf::add_cloud_config_as_default(const QVariantMap &conf_dict)
{
    QMutexLocker lock(&_mutex);
    cloud_config_list << conf_dict;
    cloud.default_config_index = static_cast<int>(cloud_config_list.size() - 1);
    save();
    // Under the lock, so that a listener removed meanwhile is never called.
    for (const auto &listener : std::as_const(_cloud_config_listeners))
        listener();
    return cloud.default_config_index;
}

// Ids count up and are not reused after a removal, so an old id cannot remove a later listener.
int CoreConf::add_default_cloud_config_listener(std::function<void()> listener)
{
    QMutexLocker lock(&_mutex);
    const int id = _next_listener_id++;
    _cloud_config_listeners.insert(id, std::move(listener));
    return id;
}

void CoreConf::remove_default_cloud_config_listener(int id)
{
    QMutexLocker lock(&_mutex);
    _cloud_config_listeners.remove(id);
}

// Creates the folder on demand; mkpath() leaves an existing one as it is.
QString CoreConf::get_key_pairs_dir() const
{
    const QString dir = QDir(get_default_config_dir()).filePath(QStringLiteral("key_pairs"));
    QDir().mkpath(dir);
    return dir;
}

}  // namespace vantrelcore
