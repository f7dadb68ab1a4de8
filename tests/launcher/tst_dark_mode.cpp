// Operating-system and dark-mode detection through the replaceable command runner, registry
// reader and taskbar identity: output parsing, failures, the time limit and the fallbacks.
#include <QtTest>
#include <QFileInfo>
#include <QStandardPaths>

#include "launcher/app_starter.h"
#include "support/log_capture.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/os_command.h"

using namespace vantrel;
using vantrelcore::CommandResult;
using vantrelcore::OSCommand;

// Drives the system and dark-mode detection of AppStarter without asking the real desktop, except
// in the few tests that use the real system on purpose. A test plants an answer in the static
// hooks of OSCommand, sets a system flag on a fresh starter, and compares the returned bool with
// the lines caught by the console sink. The planted runner also records its calls, so the exact
// command and time limit can be checked. init() empties the records and cleanup() removes the
// hooks, which would otherwise carry over into the next test or data row.
Q_DECLARE_METATYPE(vantrelcore::CommandResult)

namespace {

// One request as the planted runner received it; the time limit is kept so that tests can check it
// along with the command.
struct Call {
    QString program;
    QStringList arguments;
    int timeout_msec;
};

}  // namespace

class TestDarkMode : public QObject {
    Q_OBJECT
    QList<Call> calls;
    QStringList stdout_lines;
    QStringList stderr_lines;
    // The planted runner reads this member at the moment it is called, so it has to stay in place
    // while the runner is set.
    CommandResult answer;
    // What the logger received during a test: detection reports on standard output only.
    std::unique_ptr<testsupport::LogCapture> log;

    // The runner captures this object and is held statically, so cleanup() has to take it away.
    // Calls add up until the next init().
    void answer_with(const CommandResult &result)
    {
        answer = result;
        OSCommand::set_runner([this](const QString &program, const QStringList &arguments, int timeout_msec) {
            calls << Call{program, arguments, timeout_msec};
            return answer;
        });
    }

private Q_SLOTS:
    // Qt Test calls this before every data row and not just once per test function, so a check
    // such as calls.size() being 1 counts a single row.
    void init()
    {
        calls.clear();
        stdout_lines.clear();
        stderr_lines.clear();
        AppStarter::set_console_sink([this](bool to_stderr, const QString &line) { (to_stderr ? stderr_lines : stdout_lines) << line; });
        log = std::make_unique<testsupport::LogCapture>(vantrelcore::LogLevel::DEBUG_LEVEL);
    }
    void cleanup()
    {
        // The lines are copied out before reset() destroys the capture that owns them.
        log->stop();
        const QStringList logged = log->lines;
        log.reset();
        OSCommand::set_runner({});
        OSCommand::set_registry_reader({});
        OSCommand::set_app_id_setter({});
        AppStarter::set_console_sink({});
        // This check comes last on purpose: a failing QCOMPARE returns at once, and the hooks
        // above would then stay set for later tests.
        QCOMPARE(logged, QStringList());
    }

    void detect_os_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");  // 0 windows, 1 mac, 2 linux
        QTest::addColumn<bool>("identity");  // whether the taskbar identity is asked for
        QTest::newRow("Windows") << QStringLiteral("Windows") << 0 << true;
        QTest::newRow("windows in capitals") << QStringLiteral("WINDOWS") << 0 << true;
        QTest::newRow("Darwin") << QStringLiteral("Darwin") << 1 << false;
        QTest::newRow("Linux") << QStringLiteral("Linux") << 2 << false;
        // Counted as Windows, but it is none: no Windows shell to ask.
        QTest::newRow("FreeBSD") << QStringLiteral("FreeBSD") << 0 << false;
        QTest::newRow("empty") << QString() << 0 << false;
    }
    // The flag and the taskbar identity are checked apart, since they follow different rules.
    // FreeBSD ends with is_windows set, yet app_ids must stay empty, so the identity depends on
    // the name and not on the flag.
    void detect_os()
    {
        QFETCH(QString, name);
        QFETCH(int, expected);
        QFETCH(bool, identity);
        QStringList app_ids;
        OSCommand::set_app_id_setter([&app_ids](const QString &app_id) {
            app_ids << app_id;
            return true;
        });
        AppStarter starter(nullptr);
        starter._detect_os_from(name);
        // One number stands for all three flags: with expected 2, is_linux must be true and the
        // other two false, so two flags set together would fail the row.
        QCOMPARE(starter.is_windows, expected == 0);
        QCOMPARE(starter.is_mac, expected == 1);
        QCOMPARE(starter.is_linux, expected == 2);
        QCOMPARE(app_ids, identity ? QStringList{QStringLiteral("vantrel")} : QStringList());
        QVERIFY(stdout_lines.isEmpty());
    }

    // The shell refusing the identity, lacking the function or failing outright changes nothing
    // and writes nothing.
    void windows_identity_failures_are_silent_data()
    {
        QTest::addColumn<bool>("raises");
        QTest::newRow("refused or missing") << false;
        QTest::newRow("failing") << true;
    }
    // The setter either returns false or throws; in both cases the exception must not leave
    // _detect_os_from() and the flags must come out as for a normal Windows start.
    void windows_identity_failures_are_silent()
    {
        QFETCH(bool, raises);
        int asked = 0;
        OSCommand::set_app_id_setter([&asked, raises](const QString &) -> bool {
            // Counted before the throw, so both rows expect exactly one request.
            ++asked;
            if (raises)
                throw vantrelcore::VTLError(QStringLiteral("shell32 could not be loaded"));
            return false;
        });
        AppStarter starter(nullptr);
        starter._detect_os_from(QStringLiteral("Windows"));
        QCOMPARE(asked, 1);
        QVERIFY(starter.is_windows);
        QVERIFY(!starter.is_mac);
        QVERIFY(!starter.is_linux);
        QVERIFY(stdout_lines.isEmpty());
        QVERIFY(stderr_lines.isEmpty());
    }

    void detect_os_of_this_system()
    {
        AppStarter starter(nullptr);
        starter._detect_os();
        // The flags add up as 0 or 1 each, so a sum of 1 means that exactly one is set, whatever
        // system runs the test.
        QCOMPARE(int(starter.is_windows) + int(starter.is_mac) + int(starter.is_linux), 1);
#ifdef Q_OS_LINUX
        QVERIFY(starter.is_linux);
#endif
    }

    void linux_output_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<bool>("dark");
        // The trailing newline goes first, then the two quotes, which leaves Adwaita-dark; the
        // theme counts as dark because the name contains "dark".
        QTest::newRow("Adwaita-dark") << QByteArray("'Adwaita-dark'\n") << 0 << true;
        QTest::newRow("Adwaita") << QByteArray("'Adwaita'\n") << 0 << false;
        QTest::newRow("upper case") << QByteArray("'Yaru-DARK'\n") << 0 << true;
        // With no characters there are no ends to drop; this must give a plain light answer,
        // without a message.
        QTest::newRow("empty") << QByteArray() << 0 << false;
        QTest::newRow("first and last character dropped") << QByteArray("xdarkx") << 0 << true;
        // Dropping the first and last character turns dark into ar, which no longer contains the
        // word.
        QTest::newRow("unquoted dark loses its ends") << QByteArray("dark") << 0 << false;
        // Blanks go before the ends are dropped, so they never stand in for the quotes.
        QTest::newRow("blanks around unquoted dark") << QByteArray(" dark \n") << 0 << false;
        // Only the output counts: a failing exit status neither hides a dark theme nor is a
        // failure of the test.
        QTest::newRow("dark theme, failing exit status") << QByteArray("'Adwaita-dark'\n") << 1 << true;
        QTest::newRow("light theme, failing exit status") << QByteArray("'Adwaita'\n") << 1 << false;
    }
    void linux_output()
    {
        QFETCH(QByteArray, output);
        QFETCH(int, exit_code);
        QFETCH(bool, dark);
        // The values in order are started, timed out, exit status, output and error text.
        answer_with(CommandResult{true, false, exit_code, output, {}});
        AppStarter starter(nullptr);
        starter.is_linux = true;
        QCOMPARE(starter.detect_dark_mode(), dark);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).program, QStringLiteral("gsettings"));
        QCOMPARE(calls.at(0).arguments, (QStringList{QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("gtk-theme")}));
        QCOMPARE(calls.at(0).timeout_msec, 2000);
        QVERIFY(stdout_lines.isEmpty());
    }

    // On Linux a failed detection answers dark, unlike macOS and Windows, where it answers light.
    // Three kinds of failure are covered: a program that never started, one that ran out of time,
    // and output that cannot be decoded.
    void linux_failures_count_as_dark_data()
    {
        QTest::addColumn<CommandResult>("result");
        QTest::newRow("not installed") << CommandResult{false, false, -1, {}, QStringLiteral("No such file or directory")};
        QTest::newRow("time-out") << CommandResult{true, true, -1, {}, QStringLiteral("gsettings did not answer within 2000 ms")};
        QTest::newRow("not UTF-8") << CommandResult{true, false, 0, QByteArray("'\xff\xfe'"), {}};
    }
    void linux_failures_count_as_dark()
    {
        QFETCH(CommandResult, result);
        answer_with(result);
        AppStarter starter(nullptr);
        starter.is_linux = true;
        QCOMPARE(starter.detect_dark_mode(), true);
        QCOMPARE(stdout_lines.size(), 1);
        QVERIFY(stdout_lines.at(0).startsWith(QStringLiteral("Could not detect dark mode for Linux.  ")));
        // In the row with bad UTF-8 the runner itself succeeded and gave no error text, so just
        // the start of the message is checked there.
        if (!result.error.isEmpty())
            QVERIFY(stdout_lines.at(0).endsWith(result.error));
    }

    void mac_data()
    {
        QTest::addColumn<CommandResult>("result");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("message");
        QTest::newRow("Dark") << CommandResult{true, false, 0, QByteArray("Dark\n"), {}} << true << false;
        QTest::newRow("empty, key missing") << CommandResult{true, false, 1, {}, {}} << false << false;
        // The shell runs, finds no defaults program and says so on its error channel only.
        QTest::newRow("empty, no defaults program") << CommandResult{true, false, 127, {}, {}} << false << false;
        // The exit status is not looked at: the output alone decides.
        QTest::newRow("Dark, failing exit status") << CommandResult{true, false, 1, QByteArray("Dark\n"), {}} << true << false;
        // Unlike the Linux test, this one is case-sensitive.
        QTest::newRow("lower case") << CommandResult{true, false, 0, QByteArray("dark\n"), {}} << false << false;
        // A leading blank is not stripped, so the output does not match, while the newline after
        // Dark in the first row does no harm.
        QTest::newRow("blank first") << CommandResult{true, false, 0, QByteArray(" Dark"), {}} << false << false;
        // A failure here answers light and prints one line, whereas empty output answers light in
        // silence.
        QTest::newRow("time-out") << CommandResult{true, true, -1, {}, QStringLiteral("late")} << false << true;
        QTest::newRow("not started") << CommandResult{false, false, -1, {}, QStringLiteral("missing")} << false << true;
    }
    void mac()
    {
        QFETCH(CommandResult, result);
        QFETCH(bool, dark);
        QFETCH(bool, message);
        answer_with(result);
        AppStarter starter(nullptr);
        starter.is_mac = true;
        QCOMPARE(starter.detect_dark_mode(), dark);
        QCOMPARE(calls.size(), 1);
        // One command line for the system shell, not a program with arguments.
        QCOMPARE(calls.at(0).program, QStringLiteral("/bin/sh"));
        QCOMPARE(calls.at(0).arguments, (QStringList{QStringLiteral("-c"), QStringLiteral("defaults read -g AppleInterfaceStyle")}));
        QCOMPARE(calls.at(0).timeout_msec, 2000);
        QCOMPARE(stdout_lines.size(), message ? 1 : 0);
        if (message)
            QCOMPARE(stdout_lines.at(0), QStringLiteral("Could not detect dark mode for MacOS.  ") + result.error);
    }

    void windows_data()
    {
        QTest::addColumn<QVariant>("value");  // invalid: missing
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("message");
        QTest::addColumn<QString>("failure");  // the failure's text that the message carries
        QTest::newRow("0") << QVariant(0) << true << false << QString();
        QTest::newRow("1") << QVariant(1) << false << false << QString();
        // Only 0 means dark; any other number is light.
        QTest::newRow("2") << QVariant(2) << false << false << QString();
        QTest::newRow("-1") << QVariant(-1) << false << false << QString();
        // Text is accepted when it converts to a number, so "0" counts as 0 and means dark.
        QTest::newRow("text 0") << QVariant(QStringLiteral("0")) << true << false << QString();
        QTest::newRow("not a number") << QVariant(QStringLiteral("light")) << false << true
                                      << QStringLiteral("The registry value AppsUseLightTheme is not a number");
        QTest::newRow("missing") << QVariant() << false << true
                                 << QStringLiteral("The registry value AppsUseLightTheme is missing");
    }
    void windows()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, dark);
        QFETCH(bool, message);
        QFETCH(QString, failure);
        QStringList asked;
        // An empty optional reports a missing value, which must lead to a different message from a
        // value that is present but not a number.
        OSCommand::set_registry_reader([&](const QString &key, const QString &name) -> std::optional<QVariant> {
            // Key and name are joined into one entry, so a single comparison later checks both of
            // them and that the registry was read just once.
            asked << key + QLatin1Char('|') + name;
            if (!value.isValid())
                return std::nullopt;
            return value;
        });
        // Any command run by mistake would land in calls instead of starting a real program, and
        // the check that calls is empty would then fail.
        answer_with(CommandResult{});
        AppStarter starter(nullptr);
        starter.is_windows = true;
        QCOMPARE(starter.detect_dark_mode(), dark);
        QCOMPARE(asked, QStringList{QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize|AppsUseLightTheme")});
        QVERIFY(calls.isEmpty());
        QCOMPARE(stdout_lines.size(), message ? 1 : 0);
        if (message)
            QCOMPARE(stdout_lines.at(0), QStringLiteral("Could not detect dark mode for Windows.  ") + failure);
    }

    // Both planted sources would answer dark, the runner with a dark theme name and the registry
    // with 0. A false result together with zero calls and reads shows that neither was consulted.
    void no_flag_asks_nothing()
    {
        answer_with(CommandResult{true, false, 0, QByteArray("'dark'"), {}});
        int registry_reads = 0;
        OSCommand::set_registry_reader([&registry_reads](const QString &, const QString &) -> std::optional<QVariant> {
            ++registry_reads;
            return QVariant(0);
        });
        AppStarter starter(nullptr);
        QCOMPARE(starter.detect_dark_mode(), false);
        QVERIFY(calls.isEmpty());
        QCOMPARE(registry_reads, 0);
        QVERIFY(stdout_lines.isEmpty());
    }

    // The command line really goes through the shell: on a system without a defaults program the
    // shell itself reports the missing command, so the answer is light and nothing is written.
    void mac_test_through_the_real_shell()
    {
#ifdef Q_OS_WIN
        QSKIP("no POSIX shell");
#endif
        if (!QFileInfo(QStringLiteral("/bin/sh")).isExecutable())
            QSKIP("no /bin/sh");
        // A real defaults program would report the setting of the machine, and the expected answer
        // could not be known beforehand.
        if (!QStandardPaths::findExecutable(QStringLiteral("defaults")).isEmpty())
            QSKIP("this system has a defaults program");
        AppStarter starter(nullptr);
        starter.is_mac = true;
        QCOMPARE(starter.detect_dark_mode(), false);
        QVERIFY2(stdout_lines.isEmpty(), qPrintable(stdout_lines.join(QLatin1Char('|'))));
        QVERIFY(stderr_lines.isEmpty());
    }

    // Calls system_run() directly, so no planted runner is involved.
    void real_runner_times_out()
    {
        // The system runner itself: a program that outlives the limit is stopped.
        const CommandResult slow = OSCommand::system_run(QStringLiteral("sleep"), {QStringLiteral("5")}, 200);
        if (!slow.started)
            QSKIP("no sleep program");
        // The program would sleep for 5 seconds against a limit of 200 ms, which leaves a wide
        // margin on a slow machine.
        QVERIFY(slow.timed_out);
        const CommandResult missing = OSCommand::system_run(QStringLiteral("no-such-program-vantrel"), {}, 2000);
        QVERIFY(!missing.started);
        // Detection appends this text to its console message, so a failed start has to supply one.
        QVERIFY(!missing.error.isEmpty());
    }
};

// No GUI application is created, which is why the starters in these tests are built with a null
// pointer.
QTEST_GUILESS_MAIN(TestDarkMode)
#include "tst_dark_mode.moc"
