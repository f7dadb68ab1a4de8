// The preferences file: defaults, stored texts, the opt-out moment to the microsecond, and
// the per-user file where the program's folder cannot be written, and a failed write reported to the caller.
#include <QtTest>

#include "support/file_test_util.h"
#include "support/log_capture.h"
#include "userprefs/app_conf.h"
#include "vantrelcore/log_manager.h"

#include <random>

using vantrel::AppConf;
using testsupport::read_file;
using testsupport::write_file;

namespace {

// An AppConf whose program folder is a test folder, writable or not as the test says (the
// suite may run as root, for whom permission bits do not stop a write).
class FolderAppConf : public AppConf {
public:
    FolderAppConf(const QString &dir, bool writable) : _dir(dir), _writable(writable) {}
    QString get_default_config_dir() const override { return _dir; }

protected:
    // The folder asked about is ignored, so with false the per-user folder counts as unwritable
    // too. Saving there must not depend on this answer, or the read-only test would fail.
    bool is_writable_dir(const QString &) const override { return _writable; }

private:
    QString _dir;
    bool _writable;
};

// Built from a whole number, so the expected moments carry no rounding of their own:
// 1700000000500000 stands for the stored text 1700000000.5.
AppConf::TimePoint at_micros(long long micros)
{
    return AppConf::TimePoint(std::chrono::microseconds(micros));
}

}  // namespace

// The round-trip tests save through one object and read back through a second one on the same
// folder, which shows that the value came from the file and not from memory.
class TestAppConf : public QObject {
    Q_OBJECT
    QString user_file;

private Q_SLOTS:
    void initTestCase()
    {
        // Must come before the per-user folder is asked for. It moves the standard locations to
        // test folders; without it init() would delete the preferences of whoever runs the tests.
        QStandardPaths::setTestModeEnabled(true);
        user_file = QDir(AppConf::per_user_dir()).filePath(QStringLiteral("app.conf"));
        // If the path is not a test path this fails, and Qt Test then runs none of the tests, so
        // init() does not get to remove a real file.
        QVERIFY(user_file.contains(QStringLiteral(".qttest")));
    }
    // Runs before every test and every data row, so a per-user file saved by one cannot be read by
    // the next.
    void init() { QFile::remove(user_file); }
    void cleanupTestCase() { QFile::remove(user_file); }

    void defaults_when_values_are_missing_data()
    {
        QTest::addColumn<QByteArray>("content");  // null: no file
        QTest::newRow("no file") << QByteArray();
        // Empty but not null, which is how the test tells an existing empty file from no file at
        // all.
        QTest::newRow("empty file") << QByteArray("");
        QTest::newRow("other sections") << QByteArray("[other]\nx = 1\n");
        QTest::newRow("unreadable values") << QByteArray(
            "[general]\ndisplay_welcome_dialog = sometimes\n[help]\ndevelopment_mode = maybe\n"
            "[opt_out_dates]\ntutorial = soon\n");
        // The key stands before any section header, so the file as a whole cannot be parsed.
        QTest::newRow("damaged file") << QByteArray("tutorial = 5\n");
        // Numbers that read but name no moment: the second step, the date, fails.
        QTest::newRow("tutorial not a number value") << QByteArray("[opt_out_dates]\ntutorial = nan\n");
        QTest::newRow("tutorial infinite") << QByteArray("[opt_out_dates]\ntutorial = inf\n");
        // This number is finite, so a check for nan and inf alone would let it through; as a count
        // of microseconds it is far beyond 64 bits.
        QTest::newRow("tutorial beyond any date") << QByteArray("[opt_out_dates]\ntutorial = 1e300\n");
    }
    void defaults_when_values_are_missing()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        if (!content.isNull())
            write_file(dir.filePath(QStringLiteral("app.conf")), content);
        // Reading a damaged file may log something, so the output is silenced for init() alone.
        // The capture starts afterwards and therefore holds only what the readers log.
        vantrelcore::log_manager_glbl.get_logger().set_stderr_enabled(false);
        FolderAppConf conf(dir.path(), true);
        conf.init();
        vantrelcore::log_manager_glbl.get_logger().set_stderr_enabled(true);
        // The readers fall back quietly: nothing is logged.
        QStringList logged;
        testsupport::LogCapture log(logged, vantrelcore::LogLevel::DEBUG_LEVEL);
        QCOMPARE(conf.help.development_mode(), false);
        // Empty means that no usable answer is stored, which a caller can tell apart from a stored
        // false.
        QCOMPARE(conf.display_welcome_dialog(), std::optional<bool>());
        QVERIFY(!conf.opt_out_dates_tutorial().has_value());
        log.stop();
        QCOMPARE(logged, QStringList());
    }

    void reads_stored_values()
    {
        QTemporaryDir dir;
        write_file(dir.filePath(QStringLiteral("app.conf")),
                   "[general]\ndisplay_welcome_dialog = True\n[help]\ndevelopment_mode = True\n"
                   "[opt_out_dates]\ntutorial = 1700000000.5\n");
        FolderAppConf conf(dir.path(), true);
        conf.init();
        QCOMPARE(conf.help.development_mode(), true);
        QCOMPARE(conf.display_welcome_dialog(), std::optional<bool>(true));
        // The half second becomes 500000 microseconds.
        QCOMPARE(conf.opt_out_dates_tutorial(), std::optional<AppConf::TimePoint>(at_micros(1700000000500000LL)));
    }

    void welcome_false_is_written_and_read_back()
    {
        QTemporaryDir dir;
        FolderAppConf conf(dir.path(), true);
        conf.init();
        conf.set_display_welcome_dialog(false);
        QCOMPARE(conf.display_welcome_dialog(), std::optional<bool>(false));
        // The bytes are compared exactly: only the section that was set is written, False has a
        // capital letter, and a blank line follows the section.
        QCOMPARE(read_file(dir.filePath(QStringLiteral("app.conf"))),
                 QByteArray("[general]\ndisplay_welcome_dialog = False\n\n"));
        FolderAppConf again(dir.path(), true);
        again.init();
        QCOMPARE(again.display_welcome_dialog(), std::optional<bool>(false));
        // Replaces a value that was loaded from the file, whereas the first assignment started
        // without one.
        again.set_display_welcome_dialog(true);
        QCOMPARE(again.display_welcome_dialog(), std::optional<bool>(true));
    }

    void opt_out_round_trip_data()
    {
        QTest::addColumn<qlonglong>("micros");
        QTest::addColumn<QString>("stored");
        // A whole second still gets a fraction, so the text ends in ".0".
        QTest::newRow("whole second") << qlonglong(1700000000000000LL) << "1700000000.0";
        QTest::newRow("microseconds") << qlonglong(1718035200123456LL) << "1718035200.123456";
        // The fraction needs its leading zeros: without padding, 1 microsecond would read as a
        // tenth of a second.
        QTest::newRow("one microsecond") << qlonglong(1718035200000001LL) << "1718035200.000001";
        QTest::newRow("last microsecond of a second") << qlonglong(1718035200999999LL) << "1718035200.999999";
        // The minus sign covers seconds and fraction together. Rounding the seconds down would
        // split this moment into -86401 and .876543, and joining those two as text would name
        // another moment.
        QTest::newRow("before 1970") << qlonglong(-86400123457LL) << "-86400.123457";
    }
    void opt_out_round_trip()
    {
        QFETCH(qlonglong, micros);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        {
            FolderAppConf conf(dir.path(), true);
            conf.init();
            conf.set_opt_out_dates_tutorial(at_micros(micros));
            QCOMPARE(conf.opt_out_dates_tutorial(), std::optional<AppConf::TimePoint>(at_micros(micros)));
        }
        QCOMPARE(read_file(dir.filePath(QStringLiteral("app.conf"))),
                 QByteArray("[opt_out_dates]\ntutorial = ") + stored.toLatin1() + "\n\n");
        FolderAppConf again(dir.path(), true);
        again.init();
        QCOMPARE(again.opt_out_dates_tutorial(), std::optional<AppConf::TimePoint>(at_micros(micros)));
    }

    // Every microsecond moment of the next centuries survives its stored text.
    void opt_out_round_trip_many()
    {
        // The fixed seed gives the same sequence on each run, so a failure can be repeated.
        std::mt19937_64 gen(20240611);
        std::uniform_int_distribution<long long> dist(0, 4102444800000000LL);  // 1970 to 2100
        for (int i = 0; i < 20000; ++i) {
            const AppConf::TimePoint moment = at_micros(dist(gen));
            // Near the year 2100 neighbouring doubles are about 0.48 microseconds apart, so the
            // parsed value can be off by up to a quarter of a microsecond. Going back must round
            // to the nearest microsecond; cutting off would sometimes land one too low.
            const double seconds = AppConf::timestamp_text(moment).toDouble();
            QCOMPARE(AppConf::timestamp_from_seconds(seconds), std::optional<AppConf::TimePoint>(moment));
        }
    }

    void read_only_program_folder_writes_per_user_file()
    {
        QTemporaryDir program;
        const QString program_file = program.filePath(QStringLiteral("app.conf"));
        const QByteArray installed = "[help]\ndevelopment_mode = True\n";
        write_file(program_file, installed);

        FolderAppConf conf(program.path(), false);
        conf.init();
        QCOMPARE(conf.file_path(), program_file);  // read from the program's folder
        QCOMPARE(conf.help.development_mode(), true);
        const AppConf::TimePoint moment = at_micros(1718035200123456LL);
        // The setter saves at once, and it has to save what was read from the program's folder
        // along with the new moment, because the next start reads only one file.
        conf.set_opt_out_dates_tutorial(moment);

        QCOMPARE(read_file(program_file), installed);  // untouched
        QCOMPARE(conf.save_file_path(), user_file);
        const QByteArray user_text = read_file(user_file);
        QVERIFY2(user_text.contains("tutorial = 1718035200.123456"), user_text.constData());

        // The next start reads the per-user file, which holds everything.
        FolderAppConf next(program.path(), false);
        next.init();
        // Once the per-user file exists it is preferred to the one in the program's folder, which
        // is still there.
        QCOMPARE(next.file_path(), user_file);
        QCOMPARE(next.opt_out_dates_tutorial(), std::optional<AppConf::TimePoint>(moment));
        QCOMPARE(next.help.development_mode(), true);
    }

    void writable_program_folder_keeps_the_file_there()
    {
        QTemporaryDir program;
        FolderAppConf conf(program.path(), true);
        conf.init();
        conf.set_display_welcome_dialog(true);
        QVERIFY(QFileInfo::exists(program.filePath(QStringLiteral("app.conf"))));
        // This holds only because init() removed any per-user file before the test.
        QVERIFY(!QFileInfo::exists(user_file));
    }

    // A preference that could not be written is not reported as kept: the failure reaches the
    // caller, for both assignments, and the value still holds for this run.
    void failed_write_reaches_the_caller_data()
    {
        QTest::addColumn<bool>("welcome");
        QTest::newRow("opt-out moment") << false;
        QTest::newRow("welcome dialog") << true;
    }
    void failed_write_reaches_the_caller()
    {
        QFETCH(bool, welcome);
        QTemporaryDir dir;
        // A plain file where a folder is needed makes the save fail even for root, whom permission
        // bits would not stop.
        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        write_file(blocker, "x");
        // Claimed writable, but the folder lies under a plain file: the save fails.
        FolderAppConf conf(blocker + QStringLiteral("/sub"), true);
        // Stands outside the try block, so a folder that does not exist must count as having no
        // file and must not raise an error.
        conf.init();
        QString error;
        try {
            if (welcome)
                conf.set_display_welcome_dialog(false);
            else
                conf.set_opt_out_dates_tutorial(at_micros(1000000));
        } catch (const vantrelcore::ConfError &e) {
            error = QString::fromUtf8(e.what());
        }
        // Only the beginning of the message is fixed. If nothing was thrown, error is empty and
        // this fails too.
        QVERIFY2(error.startsWith(QStringLiteral("Could not")), qPrintable(error));
        QVERIFY(!QFileInfo::exists(blocker + QStringLiteral("/sub/app.conf")));
        // The value is assigned in memory even though the save threw, so the readers return the
        // new value and not the default.
        if (welcome)
            QCOMPARE(conf.display_welcome_dialog(), std::optional<bool>(false));
        else
            QCOMPARE(conf.opt_out_dates_tutorial(), std::optional<AppConf::TimePoint>(at_micros(1000000)));
    }

    void module_instance_uses_program_folder()
    {
        // This object uses the real program folder, so the test only reads from it; a setter would
        // write a file beside the test program.
        AppConf &prefs = vantrel::userprefs();
        QCOMPARE(&prefs, &vantrel::userprefs());
        QCOMPARE(prefs.get_default_config_dir(), QCoreApplication::applicationDirPath());
        QCOMPARE(prefs.get_conf_file_name(), QStringLiteral("app.conf"));
        // Only the file name is compared, since the folder can be the program's or the per-user
        // one.
        QCOMPARE(QFileInfo(prefs.file_path()).fileName(), QStringLiteral("app.conf"));
    }
};

// No window is needed, but applicationDirPath() needs an application object, and this main
// supplies a QCoreApplication.
QTEST_GUILESS_MAIN(TestAppConf)
#include "tst_app_conf.moc"
