// Local file questions and handing files to the desktop.
#include <QtTest>

#include "vantrelcore/core_def.h"
#include "vantrelcore/local_file.h"
#include "vantrelcore/util.h"

using namespace vantrelcore;

// Checks which paths LocalFile lets the application open and which files it takes for zip
// archives, then what OSHelper hands to the desktop. OSHelper keeps its launcher between calls, so
// the tests that open something first install a lambda that records the call and returns a chosen
// result. No real program or browser starts, and the tests compare what was recorded with what
// OSHelper returned or threw.
static const QString data_dir = QStringLiteral(VANTREL_TEST_DATA_DIR "/local_file/");

class TestLocalFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, failed ones included. The
    // launchers capture locals by reference, so none may stay installed once its test has
    // returned.
    void cleanup() { OSHelper::set_launcher({}); }

    void can_app_open_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        // These paths need not exist: for them the suffix decides, in either case of letters.
        QTest::newRow("csv") << "/tmp/sales.csv" << true;
        QTest::newRow("upper case") << "/tmp/SALES.CSV" << true;
        QTest::newRow("tsv") << "/tmp/a.tsv" << true;
        QTest::newRow("txt") << "/tmp/a.txt" << true;
        QTest::newRow("json") << "/tmp/a.json" << true;
        QTest::newRow("xlsx") << "/tmp/a.xlsx" << true;
        QTest::newRow("worksheet") << "/tmp/a.vtl" << true;
        QTest::newRow("log") << "/tmp/app.log" << false;
        QTest::newRow("pdf") << "/tmp/a.pdf" << false;
        // A name that is nothing but a suffix does not count as a table.
        QTest::newRow("suffix alone") << ".csv" << false;
        // Only the last suffix counts.
        QTest::newRow("csv in the middle") << "/tmp/a.csv.exe" << false;
        QTest::newRow("empty") << "" << false;
    }
    void can_app_open()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        QCOMPARE(LocalFile::can_app_open(path), expected);
    }

    void folder_named_like_a_table_cannot_be_opened()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("looks.csv")));
        // The suffix alone would be accepted, so this shows that what is on disk is looked at too.
        QVERIFY(!LocalFile::can_app_open(dir.filePath(QStringLiteral("looks.csv"))));
    }

    void zip_archive_is_recognised_by_content()
    {
        // This file and the next share a suffix and differ only in content. A missing file, an
        // empty path and a folder must answer false, not raise an error.
        QVERIFY(LocalFile::is_zip_file(data_dir + QStringLiteral("worksheet.vtl")));
        QVERIFY(!LocalFile::is_zip_file(data_dir + QStringLiteral("auto_config.vtl")));
        QVERIFY(!LocalFile::is_zip_file(data_dir + QStringLiteral("missing.vtl")));
        QVERIFY(!LocalFile::is_zip_file(QString()));
        QVERIFY(!LocalFile::is_zip_file(data_dir));
    }

    void zip_signature_inside_text_is_no_archive()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fake.vtl"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A record signature followed by too few bytes, or by a wrong comment length.
        file.write(QByteArray("text PK\x05\x06", 9) + QByteArray(30, 'x'));
        // Closing writes out the buffered bytes before the check reads the file by its path.
        file.close();
        // The signature stands at offset 5. A 22-byte end record there would leave 12 bytes for
        // the comment, but its length field holds "xx", which is 0x7878 or 30840, so the two do
        // not agree.
        QVERIFY(!LocalFile::is_zip_file(path));
    }

    void empty_archive_is_a_zip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.zip"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An archive without entries is just its end record: the 4-byte signature and 18 zero
        // bytes, 22 in all, with an entry count and comment length of zero.
        file.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        file.close();
        QVERIFY(LocalFile::is_zip_file(path));
    }

    void open_file_hands_the_file_to_the_launcher()
    {
        QList<QUrl> launched;
        OSHelper::set_launcher([&](const QUrl &url) {
            launched << url;
            return true;
        });
        const QString path = data_dir + QStringLiteral("auto_config.vtl");
        OSHelper::open_file(path);
        // The launcher must get an absolute file URL, even if the test data folder is given as a
        // relative path.
        QCOMPARE(launched, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())});
    }

    void open_file_raises_when_it_cannot_open()
    {
        QList<QUrl> launched;
        OSHelper::set_launcher([&](const QUrl &url) {
            launched << url;
            // The launcher reports failure, which open_file has to turn into an exception.
            return false;
        });
        QVERIFY_THROWS_EXCEPTION(VTLError, OSHelper::open_file(data_dir + QStringLiteral("auto_config.vtl")));
        QCOMPARE(launched.size(), 1);
        QVERIFY_THROWS_EXCEPTION(VTLError, OSHelper::open_file(data_dir + QStringLiteral("missing.log")));
        // The count is still 1, so the missing file was refused before the launcher was called.
        QCOMPARE(launched.size(), 1);
    }

    void programs_and_scripts_are_never_launched_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("executable");
        QTest::newRow("shell script") << "run.sh" << false;
        QTest::newRow("windows program") << "setup.EXE" << false;
        QTest::newRow("python") << "job.py" << false;
        // The suffix is harmless here; the owner's execute permission alone must cause the
        // refusal.
        QTest::newRow("executable bit") << "report.log" << true;
    }
    void programs_and_scripts_are_never_launched()
    {
        QFETCH(QString, name);
        QFETCH(bool, executable);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("echo hi\n");
        file.close();
        if (executable)
            QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        bool launched = false;
        // The assignment also yields true, so the launcher would report success. The exception can
        // then come only from a check made before launching.
        OSHelper::set_launcher([&](const QUrl &) { return launched = true; });
        QVERIFY_THROWS_EXCEPTION(VTLError, OSHelper::open_file(path));
        QVERIFY(!launched);
    }

    void only_web_pages_reach_the_browser_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://docs.vantrel.ai/join/" << true;
        QTest::newRow("http") << "http://127.0.0.1:8080/page" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("empty") << "" << false;
    }
    void only_web_pages_reach_the_browser()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QList<QUrl> launched;
        OSHelper::set_launcher([&](const QUrl &url) {
            launched << url;
            return true;
        });
        // A refused address gives false here, where open_file throws. The launcher must run once
        // for an accepted address and not at all otherwise.
        QCOMPARE(OSHelper::open_web_page(QUrl(address)), opened);
        QCOMPARE(launched.size(), opened ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestLocalFile)
#include "tst_local_file.moc"
