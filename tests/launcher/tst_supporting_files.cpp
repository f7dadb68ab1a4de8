// The home folder and the unpacking of supporting_files.zip: prefixes, skipped entries,
// hostile member paths, overwriting, the samples marker and the failures; and the samples
// that our documentation pages name.
#include <QtTest>

#include "launcher/app_starter.h"
#include "support/file_test_util.h"
#include "support/log_capture.h"
#include "vantrelcore/core_def.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zip.h>

using namespace vantrel;
using testsupport::read_file;

namespace {

// Builds an archive with the given members (a name ending with "/" is a folder entry).
bool make_zip(const QString &path, const QList<QPair<QByteArray, QByteArray>> &members,
              zip_int32_t method = ZIP_CM_DEFAULT)
{
    int error = 0;
    // ZIP_TRUNCATE starts from an empty archive even when a file of that name exists, so no member
    // of an earlier archive is carried over.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto &member : members) {
        // A folder entry has no data: its content in the list is ignored, and the name is handed
        // over with its trailing slash.
        if (member.first.endsWith('/')) {
            if (zip_dir_add(archive, member.first.constData(), ZIP_FL_ENC_UTF_8) < 0)
                return false;
            continue;
        }
        // libzip keeps the pointer until the archive is written: copy into its own buffer.
        void *copy = std::malloc(static_cast<size_t>(member.second.size()) + 1);
        // The buffer is one byte larger than the content, so the allocation is not of size zero
        // for an empty member.
        std::memcpy(copy, member.second.constData(), static_cast<size_t>(member.second.size()));
        // The last argument, 1, hands the buffer to libzip, which releases it with free(); that is
        // why it comes from malloc() and not from new.
        zip_source_t *source = zip_source_buffer(archive, copy, static_cast<zip_uint64_t>(member.second.size()), 1);
        // Once the member is added, the archive owns the source. With ZIP_FL_OVERWRITE a repeated
        // name replaces the earlier member instead of failing.
        const zip_int64_t index =
            source ? zip_file_add(archive, member.first.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        // The method applies to each file member separately; the 0 asks for that method's default
        // level. ZIP_CM_STORE keeps the content byte for byte, which the damaged member test needs
        // in order to find its marker.
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0) < 0)
            return false;
    }
    // The archive is written to disk only here, and the member buffers are read at this point, so
    // a write failure shows up as a false result of this call.
    return zip_close(archive) == 0;
}

}  // namespace

// Each test builds its own archive in a temporary folder, points AppStarter at it and then checks
// the files on disk and the console lines. The console sink, the library folder and HOME are
// process-wide, so init() and cleanup() set and restore them around each test and each data row.
class TestSupportingFiles : public QObject {
    Q_OBJECT
    QStringList stderr_lines;
    QStringList stdout_lines;
    QByteArray saved_home;

private Q_SLOTS:
    // Several tests point HOME at a temporary folder, so the real value is taken once, before the
    // first of them runs.
    void initTestCase() { saved_home = qgetenv("HOME"); }
    void init()
    {
        // The test object lives through the whole run, so lines left by the previous test would
        // spoil the counts of the next one.
        stderr_lines.clear();
        stdout_lines.clear();
        // The sink sorts the lines by stream, so a test can check what went to standard error
        // apart from standard output. It captures this object and is therefore taken out again in
        // cleanup().
        AppStarter::set_console_sink([this](bool to_stderr, const QString &line) {
            (to_stderr ? stderr_lines : stdout_lines) << line;
        });
    }
    // Qt Test calls this after a failed test too. A failing QVERIFY returns from the test function
    // at once, so a reset at the end of the test itself would be passed over.
    void cleanup()
    {
        AppStarter::set_console_sink({});
        // The library folder of a test is temporary and gone by now, so its path must not stay set
        // for the next test.
        AppStarter::set_library_dir(QString());
        qputenv("HOME", saved_home);
    }

    // Each member stands for one naming rule. The prefix is dropped at the start of a name and
    // also below another folder: "docs/supporting_files/b.txt" becomes "docs/b.txt". A name
    // without the prefix is kept as it is.
    void members_land_where_they_belong()
    {
        QTemporaryDir lib;
        QTemporaryDir root;
        const QString home = root.filePath(QStringLiteral("vantrel"));
        // unpack_supporting_files() is called directly here, not through verify_create_folders(),
        // so the test makes the home folder itself.
        QVERIFY(QDir().mkpath(home));
        QVERIFY(make_zip(lib.filePath(QStringLiteral("supporting_files.zip")), {
            {"supporting_files/", {}},
            {"supporting_files/samples/", {}},
            {"supporting_files/samples/data/a.csv", "x,y\n1,2\n"},
            {"readme.txt", "read me"},
            {"docs/supporting_files/b.txt", "b"},
            {"supporting_files/supporting_files/c.txt", "c"},
            {"supporting_files/empty_folder/", {}},
            {"__MACOSX/supporting_files/._a.csv", "junk"},
            {"supporting_files/samples/.DS_store", "junk"},
            {"supporting_files/samples/.DS_Store", "kept"},
        }));
        AppStarter::set_library_dir(lib.path());
        AppStarter::unpack_supporting_files(home);
        QCOMPARE(read_file(home + QStringLiteral("/samples/data/a.csv")), QByteArray("x,y\n1,2\n"));
        QCOMPARE(read_file(home + QStringLiteral("/readme.txt")), QByteArray("read me"));
        QCOMPARE(read_file(home + QStringLiteral("/docs/b.txt")), QByteArray("b"));
        // The member was "supporting_files/supporting_files/c.txt": one prefix goes, the second
        // stays as an ordinary folder.
        QCOMPARE(read_file(home + QStringLiteral("/supporting_files/c.txt")), QByteArray("c"));
        // The skipped name is matched with its exact case: ".DS_store" is left out while
        // ".DS_Store" is unpacked. The two checks need a file system that tells the two names
        // apart.
        QCOMPARE(read_file(home + QStringLiteral("/samples/.DS_Store")), QByteArray("kept"));
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/samples/.DS_store")));
        // Folder entries create nothing by themselves; a folder appears only when a file is
        // unpacked into it.
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/empty_folder")));
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/__MACOSX")));
        // Skipped entries are passed over in silence, unlike the hostile names further down, which
        // give one line each.
        QVERIFY(stderr_lines.isEmpty());
        // Only the finished files remain: no temporary names are left behind.
        QCOMPARE(QDir(home + QStringLiteral("/samples/data")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.csv")});
    }

    // Only the first "supporting_files/" of a name is dropped, also when a later one stands
    // deeper in the path.
    void only_the_first_prefix_is_dropped()
    {
        QTemporaryDir lib;
        QTemporaryDir root;
        const QString home = root.filePath(QStringLiteral("vantrel"));
        QVERIFY(QDir().mkpath(home));
        QVERIFY(make_zip(lib.filePath(QStringLiteral("supporting_files.zip")), {
            {"supporting_files/docs/supporting_files/d.txt", "d"},
        }));
        AppStarter::set_library_dir(lib.path());
        AppStarter::unpack_supporting_files(home);
        QCOMPARE(read_file(home + QStringLiteral("/docs/supporting_files/d.txt")), QByteArray("d"));
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/supporting_files")));
        QVERIFY(stderr_lines.isEmpty());
    }

    // A member whose data is damaged fails while it is copied: its line goes to standard
    // error, the members around it are still unpacked, and the file in its place is neither
    // left half written nor emptied.
    void damaged_member_leaves_its_target_as_it_was_data()
    {
        // The same damage is tried with and without a file already at the target, since the two
        // cases end differently: the old content stays, or no file appears.
        QTest::addColumn<bool>("had_old_file");
        QTest::newRow("old file kept") << true;
        QTest::newRow("no file made") << false;
    }
    void damaged_member_leaves_its_target_as_it_was()
    {
        QFETCH(bool, had_old_file);
        QTemporaryDir lib;
        QTemporaryDir root;
        const QString home = root.filePath(QStringLiteral("vantrel"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/samples")));
        const QString target = home + QStringLiteral("/samples/big.txt");
        // The file object ends with this block, which closes the file and flushes "old" to disk
        // before the unpacking starts.
        if (had_old_file) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // Larger than one copy buffer, stored uncompressed, so that one byte can be spoilt.
        QByteArray big(200 * 1024, 'v');
        // The marker lies at byte 153600 of 204800, so good data comes before the damage. Six
        // bytes replace six, which leaves the size unchanged.
        big.replace(150 * 1024, 6, "MARKER");
        const QString zip = lib.filePath(QStringLiteral("supporting_files.zip"));
        // The damaged member stands between two good ones: a.txt shows that earlier work is kept,
        // z.txt that the loop goes on after the failure.
        QVERIFY(make_zip(zip, {{"supporting_files/samples/a.txt", "a"},
                               {"supporting_files/samples/big.txt", big},
                               {"supporting_files/samples/z.txt", "z"}}, ZIP_CM_STORE));
        QByteArray bytes = read_file(zip);
        const qsizetype at = bytes.indexOf("MARKER");
        QVERIFY(at > 0);
        // "MARKER" becomes "NARKER". No length or offset changes, so the archive still opens, but
        // the member's data no longer matches its stored CRC-32, and the error shows only when the
        // data is read.
        bytes[at] = 'N';
        QFile spoilt(zip);
        QVERIFY(spoilt.open(QIODevice::WriteOnly));
        QCOMPARE(spoilt.write(bytes), bytes.size());
        // The changed bytes must be on disk before the archive is opened for unpacking.
        spoilt.close();

        AppStarter::set_library_dir(lib.path());
        AppStarter::unpack_supporting_files(home);
        QCOMPARE(stderr_lines.size(), 1);
        QVERIFY2(stderr_lines.at(0).startsWith(
                     QStringLiteral("Could not extract supporting_files/samples/big.txt from supporting_files.zip. ")),
                 qPrintable(stderr_lines.at(0)));
        // Something must follow the fixed text, namely the reason for the failure. Its wording is
        // left open, so only the length is compared.
        QVERIFY(stderr_lines.at(0).size() > QStringLiteral("Could not extract supporting_files/samples/big.txt "
                                                          "from supporting_files.zip. ").size());
        QCOMPARE(read_file(home + QStringLiteral("/samples/a.txt")), QByteArray("a"));
        QCOMPARE(read_file(home + QStringLiteral("/samples/z.txt")), QByteArray("z"));
        if (had_old_file)
            QCOMPARE(read_file(target), QByteArray("old"));
        else
            QVERIFY(!QFileInfo::exists(target));
        // No temporary file is left beside them.
        QStringList expected{QStringLiteral("a.txt"), QStringLiteral("z.txt")};
        // The listing below is sorted by name, so big.txt belongs between a.txt and z.txt, at
        // index 1.
        if (had_old_file)
            expected.insert(1, QStringLiteral("big.txt"));
        // QDir::Hidden is included so that a leftover temporary file with a leading dot would be
        // listed as well.
        QCOMPARE(QDir(home + QStringLiteral("/samples")).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }

    void hostile_members_are_skipped_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("absolute") << QByteArray("/tmp/vantrel_evil.txt");
        // Without its prefix this name is "/evil.txt": it turns absolute only after the prefix is
        // dropped, so a check of the raw name would not catch it.
        QTest::newRow("absolute after prefix") << QByteArray("supporting_files//evil.txt");
        QTest::newRow("parent") << QByteArray("../evil.txt");
        // The name starts harmlessly, and "../evil.txt" remains once the prefix is gone.
        QTest::newRow("parent after prefix") << QByteArray("supporting_files/../evil.txt");
        // One step down and two steps up end one level above the home folder, although the name
        // does not begin with "..".
        QTest::newRow("deep parent") << QByteArray("samples/../../evil.txt");
        QTest::newRow("drive letter") << QByteArray("C:/evil.txt");
        // Backslashes separate folders on Windows only, yet the name must be refused on every
        // platform the test runs on.
        QTest::newRow("backslash parent") << QByteArray("samples\\..\\..\\evil.txt");
    }
    void hostile_members_are_skipped()
    {
        QFETCH(QByteArray, name);
        QTemporaryDir lib;
        QTemporaryDir root;
        // The home folder lies two levels deep, so that a member climbing out still lands inside
        // the temporary root, where the checks can see it: from inner/vantrel, "../evil.txt" would
        // become inner/evil.txt.
        const QString home = root.filePath(QStringLiteral("inner/vantrel"));
        QVERIFY(QDir().mkpath(home));
        QVERIFY(make_zip(lib.filePath(QStringLiteral("supporting_files.zip")), {
            {name, "evil"},
            {"supporting_files/samples/ok.txt", "ok"},
        }));
        AppStarter::set_library_dir(lib.path());
        AppStarter::unpack_supporting_files(home);
        // The good member is still unpacked; nothing lands outside the home folder.
        QCOMPARE(read_file(home + QStringLiteral("/samples/ok.txt")), QByteArray("ok"));
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("evil.txt"))));
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("inner/evil.txt"))));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/vantrel_evil.txt")));
        // Exactly one line is expected: the refused member is reported under its full archive
        // name, prefix included, and the good member adds nothing.
        QCOMPARE(stderr_lines.size(), 1);
        QVERIFY(stderr_lines.at(0).startsWith(QStringLiteral("Could not extract ") + QString::fromUtf8(name)
                                              + QStringLiteral(" from supporting_files.zip. ")));
    }

    // A file that is a link is replaced by the unpacked file, never written through.
    void file_link_is_replaced_not_followed()
    {
        QTemporaryDir lib;
        QTemporaryDir root;
        QTemporaryDir outside;
        const QString home = root.filePath(QStringLiteral("vantrel"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/samples")));
        // The link target lies in a temporary folder of its own, outside the home folder, so a
        // write through the link would change this file.
        const QString victim = outside.filePath(QStringLiteral("precious.txt"));
        QFile precious(victim);
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("keep me");
        precious.close();
        QVERIFY(QFile::link(victim, home + QStringLiteral("/samples/x.txt")));
        QVERIFY(make_zip(lib.filePath(QStringLiteral("supporting_files.zip")), {{"supporting_files/samples/x.txt", "x"}}));
        AppStarter::set_library_dir(lib.path());
        AppStarter::unpack_supporting_files(home);
        QCOMPARE(read_file(victim), QByteArray("keep me"));
        // Reading x.txt alone would prove little, since a write through the link would give "x"
        // too. The link must be gone and its former target unchanged.
        QVERIFY(!QFileInfo(home + QStringLiteral("/samples/x.txt")).isSymLink());
        QCOMPARE(read_file(home + QStringLiteral("/samples/x.txt")), QByteArray("x"));
        QVERIFY(stderr_lines.isEmpty());
    }

    // Here a folder on the way to the member is the link, not the file itself. The link is not
    // replaced: the member is refused with one line on standard error.
    void folder_link_leading_out_is_not_followed()
    {
        QTemporaryDir lib;
        QTemporaryDir root;
        QTemporaryDir outside;
        const QString home = root.filePath(QStringLiteral("vantrel"));
        QVERIFY(QDir().mkpath(home));
        QVERIFY(QFile::link(outside.path(), home + QStringLiteral("/samples")));
        QVERIFY(make_zip(lib.filePath(QStringLiteral("supporting_files.zip")), {{"supporting_files/samples/x.txt", "x"}}));
        AppStarter::set_library_dir(lib.path());
        AppStarter::unpack_supporting_files(home);
        QVERIFY(!QFileInfo::exists(outside.filePath(QStringLiteral("x.txt"))));
        QCOMPARE(stderr_lines.size(), 1);
    }

    void verify_create_folders_unpacks_once()
    {
        QTemporaryDir lib;
        QTemporaryDir fake_home;
        // home_app_path() follows HOME, so this keeps verify_create_folders() away from the real
        // home folder of whoever runs the tests.
        qputenv("HOME", fake_home.path().toLocal8Bit());
        QCOMPARE(AppStarter::home_app_path(), fake_home.filePath(QStringLiteral("vantrel")));
        const QString zip = lib.filePath(QStringLiteral("supporting_files.zip"));
        QVERIFY(make_zip(zip, {{"supporting_files/samples/data/a.csv", "first"}}));
        AppStarter::set_library_dir(lib.path());
        AppStarter::verify_create_folders();
        const QString a_csv = fake_home.filePath(QStringLiteral("vantrel/samples/data/a.csv"));
        QCOMPARE(read_file(a_csv), QByteArray("first"));

        // With samples present the archive is not opened: a damaged one changes nothing.
        QFile::remove(zip);
        QFile damaged(zip);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("this is not a zip archive");
        damaged.close();
        // Removing the unpacked file makes a second unpacking visible. The folder samples/data
        // stays, so it is the samples folder, not its content, that counts as the marker.
        QFile::remove(a_csv);
        AppStarter::verify_create_folders();
        QVERIFY(!QFileInfo::exists(a_csv));

        // Without samples the damaged archive reaches the caller.
        QVERIFY(QDir(fake_home.filePath(QStringLiteral("vantrel/samples"))).removeRecursively());
        // An archive that cannot be opened throws, whereas a single bad member only gives a line
        // on standard error and a missing archive is reported without an exception.
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, AppStarter::verify_create_folders());
    }

    // A home folder whose own parents are missing too is made with them, and unpacked into.
    void home_folder_made_with_its_missing_parents()
    {
        QTemporaryDir lib;
        QTemporaryDir root;
        // Neither "users" nor "ada" exists, so HOME itself names a missing folder and three levels
        // have to be made, "vantrel" included.
        const QString home_dir = root.filePath(QStringLiteral("users/ada"));
        qputenv("HOME", home_dir.toLocal8Bit());
        QVERIFY(make_zip(lib.filePath(QStringLiteral("supporting_files.zip")), {{"supporting_files/samples/data/a.csv", "a"}}));
        AppStarter::set_library_dir(lib.path());
        AppStarter::verify_create_folders();
        QVERIFY(QFileInfo(home_dir + QStringLiteral("/vantrel")).isDir());
        QCOMPARE(read_file(home_dir + QStringLiteral("/vantrel/samples/data/a.csv")), QByteArray("a"));
        QVERIFY(stderr_lines.isEmpty());
    }

    void existing_files_are_overwritten_others_stay()
    {
        QTemporaryDir lib;
        QTemporaryDir fake_home;
        qputenv("HOME", fake_home.path().toLocal8Bit());
        const QString home = AppStarter::home_app_path();
        // The home folder exists but has no samples folder, so verify_create_folders() still
        // unpacks: an existing home folder alone does not stop it.
        QVERIFY(QDir().mkpath(home));
        QFile old(home + QStringLiteral("/readme.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old text is longer than the new one on purpose. Written over without truncation, the
        // file would read "new text that is longer".
        old.write("old text that is longer");
        old.close();
        QFile mine(home + QStringLiteral("/mine.txt"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.close();
        QVERIFY(make_zip(lib.filePath(QStringLiteral("supporting_files.zip")),
                         {{"supporting_files/readme.txt", "new"}, {"supporting_files/samples/s.txt", "s"}}));
        AppStarter::set_library_dir(lib.path());
        AppStarter::verify_create_folders();
        QCOMPARE(read_file(home + QStringLiteral("/readme.txt")), QByteArray("new"));
        // mine.txt is not in the archive; unpacking adds and replaces files but does not clear the
        // folder first.
        QVERIFY(QFileInfo::exists(home + QStringLiteral("/mine.txt")));
    }

    // A home folder that cannot be made (here a file stands where its parent folder should be)
    // reaches the caller, and nothing is unpacked anywhere.
    void uncreatable_home_folder_reaches_the_caller()
    {
        QTemporaryDir lib;
        QTemporaryDir root;
        const QString not_a_folder = root.filePath(QStringLiteral("plain_file"));
        QFile blocker(not_a_folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("x");
        blocker.close();
        // With HOME naming a plain file, no folder "vantrel" can be created below it.
        qputenv("HOME", not_a_folder.toLocal8Bit());
        QVERIFY(make_zip(lib.filePath(QStringLiteral("supporting_files.zip")), {{"supporting_files/samples/a.txt", "a"}}));
        AppStarter::set_library_dir(lib.path());
        QString why;
        // The exception is caught by hand because its text is checked as well. If nothing is
        // thrown, the text stays empty and the next check fails.
        try {
            AppStarter::verify_create_folders();
        } catch (const vantrelcore::VTLError &error) {
            why = QString::fromUtf8(error.what());
        }
        // The message has to name the folder that could not be made, so that the user can tell
        // which path is in the way.
        QVERIFY2(why.contains(QDir(not_a_folder).filePath(QStringLiteral("vantrel"))), qPrintable(why));
        // The archive lies in a separate temporary folder, so the blocking file must be the only
        // entry here.
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("plain_file")});
        QCOMPARE(read_file(not_a_folder), QByteArray("x"));
        QVERIFY(stderr_lines.isEmpty());
    }

    // The tests run from the build tree: a development run, not a packaged build.
    void a_run_from_the_build_tree_is_not_frozen() { QVERIFY(!AppStarter::is_frozen()); }

    void missing_archive()
    {
        QTemporaryDir lib;
        QTemporaryDir fake_home;
        qputenv("HOME", fake_home.path().toLocal8Bit());
        AppStarter::set_library_dir(lib.path());
        QStringList logged;
        {
            // The block limits the capture to this one call; DEBUG_LEVEL is used so that low-level
            // log messages would be noticed too.
            testsupport::LogCapture log(logged, vantrelcore::LogLevel::DEBUG_LEVEL);
            AppStarter::verify_create_folders();
        }
        QVERIFY(QFileInfo(AppStarter::home_app_path()).isDir());
        // The home folder is made but no samples folder, so the marker is absent and a later call
        // looks for the archive again.
        QVERIFY(!QFileInfo::exists(AppStarter::home_app_path() + QStringLiteral("/samples")));
        // The one line on standard error and nothing else.
        QCOMPARE(stderr_lines, QStringList{QStringLiteral("Could not locate supporting_files.zip in library dir")});
        QCOMPARE(stdout_lines, QStringList());
        QCOMPARE(logged, QStringList());
    }

    void built_archive_holds_the_samples()
    {
        // The archive built with the program: unpacked, it gives the samples folder.
        AppStarter::set_library_dir(QString());
        const QString zip = QDir(AppStarter::library_dir()).filePath(QStringLiteral("supporting_files.zip"));
        if (!QFileInfo::exists(zip))
            QSKIP("the archive lies beside installed programs only");
        // The root itself serves as the home folder here, so the samples are expected directly
        // below it, without a "vantrel" level.
        QTemporaryDir root;
        AppStarter::unpack_supporting_files(root.path());
        QVERIFY(QFileInfo(root.filePath(QStringLiteral("samples/data"))).isDir());
        QVERIFY(!QDir(root.filePath(QStringLiteral("samples/data"))).entryList(QDir::Files).isEmpty());
        QVERIFY(stderr_lines.isEmpty());
    }

    void pages_name_only_unpacked_samples()
    {
        // Every sample file that our documentation pages name is one the archive unpacks.
        AppStarter::set_library_dir(QString());
        if (!QFileInfo::exists(QDir(AppStarter::library_dir()).filePath(QStringLiteral("supporting_files.zip"))))
            QSKIP("the archive lies beside installed programs only");
        QTemporaryDir root;
        AppStarter::unpack_supporting_files(root.path());
        const QDir samples(root.filePath(QStringLiteral("samples/data")));
        // Resources linked in from a static library may not be registered by themselves; this call
        // makes the pages reachable under ":/".
        Q_INIT_RESOURCE(docs_pages);
        // Only a bare file name that fills the whole code element counts: "<code>a.csv</code>"
        // matches, while "<code>data/a.csv</code>" does not, because the slash is outside the
        // character class.
        static const QRegularExpression named_file(
            QStringLiteral("<code>([\\w.-]+\\.(?:csv|tsv|json|xlsx|sqlite))</code>"));
        QStringList named;
        QDirIterator pages(QStringLiteral(":/vantrel_docs"), {QStringLiteral("*.html")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (pages.hasNext()) {
            const QString page = pages.next();
            QFile file(page);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            for (const QRegularExpressionMatch &match : named_file.globalMatch(html)) {
                named << match.captured(1);
                // The name is looked up directly in samples/data, so a sample unpacked into
                // another folder would not satisfy a page that names it.
                QVERIFY2(samples.exists(match.captured(1)), qPrintable(page + QStringLiteral(": ") + match.captured(1)));
            }
        }
        // Without this check the test would pass with no pages found or with a pattern that
        // matches nothing.
        QVERIFY(!named.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSupportingFiles)
#include "tst_supporting_files.moc"
