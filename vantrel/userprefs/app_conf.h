#pragma once
// The preferences file "app.conf": whether to show the welcome dialog, whether help pages
// come from the local development server, and when the user last declined the tutorial.
// The file lies in the program's own folder; where that folder cannot be written, new
// values go to the per-user configuration folder, which is read first from then on.
// GUI thread only.

#include "vantrelcore/conf/conf_base.h"

#include <QString>

#include <chrono>
#include <optional>

namespace vantrel {

class AppConf : public vantrelcore::ConfBase {
public:
    // A moment to the microsecond.
    using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

    AppConf() = default;

    // The program's own folder (empty before an application object exists).
    QString get_default_config_dir() const override;
    QString get_conf_file_name() const override;
    QString get_conf_file_path() const override;
    QString get_save_file_path() const override;

    // The "help" section.
    class Help {
    public:
        explicit Help(const AppConf &conf) : _conf(conf) {}
        // False when absent or unreadable.
        bool development_mode() const;

    private:
        const AppConf &_conf;
    };
    const Help help{*this};

    // None when absent or unreadable.
    std::optional<bool> display_welcome_dialog() const;
    void set_display_welcome_dialog(bool is_default);
    // When the user last declined the tutorial offer; none when absent or unreadable.
    std::optional<TimePoint> opt_out_dates_tutorial() const;
    void set_opt_out_dates_tutorial(TimePoint opt_out_date);

    // The per-user folder that takes the file where the program's folder is read-only.
    static QString per_user_dir();
    // The stored text of a moment: POSIX seconds, the shortest decimal that reads back to
    // the same double, with at least one decimal.
    static QString timestamp_text(TimePoint moment);
    static std::optional<TimePoint> timestamp_from_seconds(double seconds);

protected:
    // Whether the file can be written in dir (replaced by tests, which run as any user).
    virtual bool is_writable_dir(const QString &dir) const;

private:
    // Sets one value and saves at once; a failed save throws, the value stays in memory.
    void _set_and_save(const QString &section, const QString &key, const QString &value);
};

// The one AppConf of the program, read on first use rather than at program load: its folder
// is the program's own, which is known only once the application object exists.
AppConf &userprefs();

}  // namespace vantrel
