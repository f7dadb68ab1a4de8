#pragma once
// Operating-system services. The launcher that hands files to the desktop's default
// programs is replaceable, so that tests record instead of launching.

#include <QString>
#include <QUrl>
#include <functional>

namespace vantrelcore {

class OSHelper {
public:
    // Hands a URL to the desktop; returns whether the desktop accepted it.
    using Launcher = std::function<bool(const QUrl &)>;

    // Opens the file (or folder) with the operating system's default application.
    // Raises VTLError when the path does not exist, when it is a program or a script
    // (those are never launched), or when the desktop refuses it.
    static void open_file(const QString &file_path);

    // Opens a web page in the desktop's browser. Only http and https addresses are opened;
    // returns whether the page was handed over.
    static bool open_web_page(const QUrl &url);
    // The same for an address as text; only http and https open.
    static bool open_url(const QString &url);

    // Replaces the launcher; an empty one restores the desktop's (QDesktopServices).
    static void set_launcher(Launcher launcher);
    // True when the file must never be handed to the desktop: executables and scripts.
    static bool is_program_or_script(const QString &file_path);

    // Gives a file the hidden attribute where the file system has one (Windows); elsewhere a
    // leading dot in the name is what hides a file, and nothing is done. Returns whether the
    // file is hidden as far as this system goes.
    using FileHider = std::function<bool(const QString &)>;
    static bool make_windows_file_hidden(const QString &file_path);
    // Replaces the hider; an empty one restores the system's.
    static void set_file_hider(FileHider hider);

    // Which operating system the program runs on. Tests may pretend another one: the name
    // given ("windows", "mac", "linux" or any other) replaces the real one; an empty name
    // restores it.
    static bool is_windows();
    static bool is_mac();
    static bool is_linux();
    static void set_os_name(const QString &name);

    // The operating-system account's user name, as the core configuration read it once at
    // start (USER, USERNAME, LOGNAME, else the home folder's name); tests name the user there.
    static QString get_current_user_name();
};

}  // namespace vantrelcore
