#pragma once
// Small operating-system questions behind replaceable functions, so that tests answer them
// instead of the system: running a command (a program and its argument list, never a shell
// line, with a time limit), reading a value of the current user's registry (Windows),
// giving the process its taskbar identity (Windows) and whether the program runs as root.
// Any thread; the replaceable functions are installed before use (tests) and then only read.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace vantrelcore {

struct CommandResult {
    bool started = false;    // false: the program could not be started (e.g. not installed)
    bool timed_out = false;  // true: killed when the time limit passed
    int exit_code = -1;
    QByteArray std_out;
    QString error;  // why it did not start or finish; empty otherwise
};

class OSCommand {
public:
    using Runner = std::function<CommandResult(const QString &program, const QStringList &arguments, int timeout_msec)>;
    // Reads value_name of the key (a path under HKEY_CURRENT_USER); none when it is missing.
    using RegistryReader = std::function<std::optional<QVariant>(const QString &key, const QString &value_name)>;
    using RootCheck = std::function<bool()>;
    // Gives the process the explicit application user model id; true when the system took it.
    using AppIdSetter = std::function<bool(const QString &app_id)>;

    // Runs the program directly (no shell), standard output and error captured.
    static CommandResult run(const QString &program, const QStringList &arguments, int timeout_msec);
    static std::optional<QVariant> read_user_registry_value(const QString &key, const QString &value_name);
    // True when the program runs with the effective user id of root; false where there is none.
    static bool is_effective_user_root();
    // The taskbar groups the process's windows under app_id (Windows); false where the shell
    // function is missing or refuses, and always false on other systems.
    static bool set_app_user_model_id(const QString &app_id);

    // Empty functions restore the system's.
    static void set_runner(Runner runner);
    static void set_registry_reader(RegistryReader reader);
    static void set_root_check(RootCheck check);
    static void set_app_id_setter(AppIdSetter setter);

    static CommandResult system_run(const QString &program, const QStringList &arguments, int timeout_msec);
    static std::optional<QVariant> system_read_user_registry_value(const QString &key, const QString &value_name);
    static bool system_is_effective_user_root();
    static bool system_set_app_user_model_id(const QString &app_id);
};

}  // namespace vantrelcore
