#include "userprefs/app_conf.h"


#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <charconv>
#include <cmath>

namespace vantrel {

QString AppConf::get_default_config_dir() const
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

QString AppConf::get_conf_file_name() const
{
    return QStringLiteral("app.conf");
}

QString AppConf::per_user_dir()
{
    // Without an application name the location would be the bare configuration root.
    if (QCoreApplication::applicationName().isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vantrel");
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

bool AppConf::is_writable_dir(const QString &dir) const
{
    const QFileInfo folder(dir);
    if (!folder.isDir() || !folder.isWritable())
        return false;
    const QFileInfo file(QDir(dir).filePath(get_conf_file_name()));
    return !file.exists() || file.isWritable();
}

QString AppConf::get_conf_file_path() const
{
    const QString program_dir = get_default_config_dir();
    const QString user_file = QDir(per_user_dir()).filePath(get_conf_file_name());
    if (program_dir.isEmpty())
        return user_file;
    const QString program_file = QDir(program_dir).filePath(get_conf_file_name());
    if (is_writable_dir(program_dir))
        return program_file;
    // Values written since live in the per-user file; before any, the installed file counts.
    if (QFileInfo::exists(user_file) || !QFileInfo::exists(program_file))
        return user_file;
    return program_file;
}

QString AppConf::get_save_file_path() const
{
    const QString program_dir = get_default_config_dir();
    if (!program_dir.isEmpty() && is_writable_dir(program_dir))
        return QDir(program_dir).filePath(get_conf_file_name());
    return QDir(per_user_dir()).filePath(get_conf_file_name());
}

bool AppConf::Help::development_mode() const
{
    try {
        return _conf._get<bool>(QStringLiteral("help"), QStringLiteral("development_mode"));
    } catch (...) {
        return false;
    }
}

std::optional<bool> AppConf::display_welcome_dialog() const
{
    try {
        return _get<bool>(QStringLiteral("general"), QStringLiteral("display_welcome_dialog"));
    } catch (...) {
        return std::nullopt;
    }
}

void AppConf::set_display_welcome_dialog(bool is_default)
{
    _set_and_save(QStringLiteral("general"), QStringLiteral("display_welcome_dialog"),
                  is_default ? QStringLiteral("True") : QStringLiteral("False"));
}

std::optional<AppConf::TimePoint> AppConf::opt_out_dates_tutorial() const
{
    try {
        return timestamp_from_seconds(_get<double>(QStringLiteral("opt_out_dates"), QStringLiteral("tutorial")));
    } catch (...) {
        return std::nullopt;
    }
}

void AppConf::set_opt_out_dates_tutorial(TimePoint opt_out_date)
{
    _set_and_save(QStringLiteral("opt_out_dates"), QStringLiteral("tutorial"), timestamp_text(opt_out_date));
}

QString AppConf::timestamp_text(TimePoint moment)
{
    // Whole microseconds since the epoch are exact in a double for any date of interest,
    // so one division gives the correctly rounded number of seconds.
    const double seconds = static_cast<double>(moment.time_since_epoch().count()) / 1e6;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buf, res.ptr - buf);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<AppConf::TimePoint> AppConf::timestamp_from_seconds(double seconds)
{
    // About 300,000 years either way: beyond that no calendar date is meant.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e13)
        return std::nullopt;
    double whole = 0.0;
    const double frac = std::modf(seconds, &whole);
    // Round half to even, as the stored text was written from whole microseconds.
    auto micros = static_cast<long long>(std::nearbyint(frac * 1e6));
    auto secs = static_cast<long long>(whole);
    if (micros >= 1000000) {
        secs += 1;
        micros -= 1000000;
    } else if (micros < 0) {
        secs -= 1;
        micros += 1000000;
    }
    return TimePoint(std::chrono::seconds(secs) + std::chrono::microseconds(micros));
}

void AppConf::_set_and_save(const QString &section, const QString &key, const QString &value)
{
    if (!config.has_section(section))
        config.add_section(section);
    config[section][key] = value;
    // A failed write goes on to the caller, which reports it: the preference was not kept.
    _save();
}

AppConf &userprefs()
{
    static AppConf conf;
    static const bool loaded = (conf.init(), true);
    (void)loaded;
    return conf;
}

}  // namespace vantrel
