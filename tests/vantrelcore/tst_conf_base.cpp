// The configuration-file base: reading, typed values and their errors, damaged files,
// and whole-file atomic saves.
#include <QtTest>

#include "support/file_size_limit.h"
#include "support/file_test_util.h"
#include "support/log_capture.h"
#include "vantrelcore/conf/conf_base.h"
#include "vantrelcore/log_manager.h"

#include <sys/stat.h>

using namespace vantrelcore;
using testsupport::LogCapture;
using testsupport::read_file;
using testsupport::write_file;

namespace {

class TestConf : public ConfBase {
public:
    TestConf(const QString &dir, const QString &name = QStringLiteral("test.conf")) : _dir(dir), _name(name) {}
    QString get_default_config_dir() const override { return _dir; }
    QString get_conf_file_name() const override { return _name; }

private:
    QString _dir;
    QString _name;
};

}  // namespace

class TestConfBase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missing_file_gives_empty_document()
    {
        QTemporaryDir dir;
        TestConf conf(dir.filePath(QStringLiteral("not/yet")));
        conf.init();
        QVERIFY(conf.config.sections().isEmpty());
        QCOMPARE(conf.file_path(), dir.filePath(QStringLiteral("not/yet/test.conf")));
        // The first save creates the folder and the file.
        conf.config.add_section(QStringLiteral("general"));
        conf.config[QStringLiteral("general")][QStringLiteral("name")] = QStringLiteral("x");
        conf._save();
        QCOMPARE(read_file(conf.file_path()), QByteArray("[general]\nname = x\n\n"));
    }

    void reads_sections_keys_and_comments()
    {
        QTemporaryDir dir;
        write_file(dir.filePath(QStringLiteral("test.conf")),
                   "# comment\n[general]\nname = Sales data\n; another comment\nsize: 12\n\n"
                   "[notes]\ntext = first\n\tsecond\n\t\n\tthird\nempty =\n");
        TestConf conf(dir.path());
        conf.init();
        QCOMPARE(conf.config.sections(), (QStringList{QStringLiteral("general"), QStringLiteral("notes")}));
        QCOMPARE(conf._get<QString>(QStringLiteral("general"), QStringLiteral("name")), QStringLiteral("Sales data"));
        QCOMPARE(conf._get<int>(QStringLiteral("general"), QStringLiteral("size")), 12);
        QCOMPARE(conf._get<QString>(QStringLiteral("notes"), QStringLiteral("text")),
                 QStringLiteral("first\nsecond\n\nthird"));
        QCOMPARE(conf._get<QString>(QStringLiteral("notes"), QStringLiteral("empty")), QString());

        // What is written reads back the same.
        conf._save();
        TestConf again(dir.path());
        again.init();
        QCOMPARE(again.config.sections(), conf.config.sections());
        QCOMPARE(again._get<QString>(QStringLiteral("notes"), QStringLiteral("text")),
                 QStringLiteral("first\nsecond\n\nthird"));
        QCOMPARE(again.config[QStringLiteral("general")].keys(),
                 (QStringList{QStringLiteral("name"), QStringLiteral("size")}));
    }

    void typed_values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("expected");  // invalid: the read fails
        QTest::newRow("True") << "True" << "bool" << QVariant(true);
        QTest::newRow("False") << "False" << "bool" << QVariant(false);
        QTest::newRow("yes") << "yes" << "bool" << QVariant(true);
        QTest::newRow("0") << "0" << "bool" << QVariant(false);
        QTest::newRow("OFF") << "OFF" << "bool" << QVariant(false);
        QTest::newRow("maybe") << "maybe" << "bool" << QVariant();
        QTest::newRow("empty bool") << "" << "bool" << QVariant();
        QTest::newRow("float") << "1718000000.123456" << "double" << QVariant(1718000000.123456);
        QTest::newRow("float whole") << "2.0" << "double" << QVariant(2.0);
        QTest::newRow("float exponent") << "1e-3" << "double" << QVariant(0.001);
        QTest::newRow("not a float") << "soon" << "double" << QVariant();
        QTest::newRow("float with comma") << "1,5" << "double" << QVariant();
        QTest::newRow("int") << "-42" << "int" << QVariant(-42);
        QTest::newRow("int from float text") << "4.5" << "int" << QVariant();
        QTest::newRow("int64") << "4294967296" << "int64" << QVariant(qint64(4294967296LL));
    }
    void typed_values()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(QVariant, expected);
        QTemporaryDir dir;
        TestConf conf(dir.path());
        conf.init();
        conf.config.add_section(QStringLiteral("s"));
        conf.config[QStringLiteral("s")][QStringLiteral("k")] = text;
        const QString s = QStringLiteral("s"), k = QStringLiteral("k");
        const auto read = [&]() -> QVariant {
            if (type == QLatin1String("bool"))
                return conf._get<bool>(s, k);
            if (type == QLatin1String("double"))
                return conf._get<double>(s, k);
            if (type == QLatin1String("int"))
                return conf._get<int>(s, k);
            return conf._get<qint64>(s, k);
        };
        if (!expected.isValid()) {
            QVERIFY_THROWS_EXCEPTION(ConfError, read());
        } else {
            QCOMPARE(read(), expected);
        }
    }

    void missing_section_or_key_fails()
    {
        QTemporaryDir dir;
        TestConf conf(dir.path());
        conf.init();
        conf.config.add_section(QStringLiteral("help"));
        try {
            conf._get<bool>(QStringLiteral("general"), QStringLiteral("x"));
            QFAIL("no error for a missing section");
        } catch (const ConfError &e) {
            QCOMPARE(e.message(), QStringLiteral("No section: 'general'"));
        }
        try {
            conf._get<bool>(QStringLiteral("help"), QStringLiteral("development_mode"));
            QFAIL("no error for a missing key");
        } catch (const ConfError &e) {
            QCOMPARE(e.message(), QStringLiteral("No option 'development_mode' in section: 'help'"));
        }
        QVERIFY_THROWS_EXCEPTION(ConfError, conf.config[QStringLiteral("general")]);
        QVERIFY_THROWS_EXCEPTION(ConfError, conf.config.add_section(QStringLiteral("help")));
        QVERIFY_THROWS_EXCEPTION(ConfError, conf.config.add_section(QStringLiteral("bad]name")));
        QVERIFY(!conf.config.has_section(QStringLiteral("general")));
    }

    void damaged_file_is_logged_and_empty_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("value before any section") << QByteArray("name = x\n[general]\n");
        QTest::newRow("line without delimiter") << QByteArray("[general]\njust words\n");
        QTest::newRow("unclosed section") << QByteArray("[general\nname = x\n");
        QTest::newRow("section twice") << QByteArray("[a]\nx = 1\n[a]\ny = 2\n");
        QTest::newRow("key twice") << QByteArray("[a]\nx = 1\nx = 2\n");
        QTest::newRow("not UTF-8") << QByteArray("[a]\nx = \xff\xfe\n");
        QTest::newRow("binary") << QByteArray("\x00\x01\x02[\x03", 5);
    }
    void damaged_file_is_logged_and_empty()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        write_file(dir.filePath(QStringLiteral("test.conf")), bytes);
        LogCapture log(LogLevel::WARNING);
        TestConf conf(dir.path());
        conf.init();
        QVERIFY(conf.config.sections().isEmpty());
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines[0].contains(dir.filePath(QStringLiteral("test.conf"))), qPrintable(log.lines[0]));
        QVERIFY_THROWS_EXCEPTION(ConfError, conf._get<bool>(QStringLiteral("a"), QStringLiteral("x")));
    }

    void unreadable_file_is_logged_and_empty()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("test.conf")));  // a folder where the file should be
        LogCapture log(LogLevel::WARNING);
        TestConf conf(dir.path());
        conf.init();
        QVERIFY(conf.config.sections().isEmpty());
        QCOMPARE(log.lines.size(), 1);
    }

    // The new text replaces the old file in one rename: a reader that opened the old file
    // keeps reading the whole old text, never a mix.
    void save_replaces_the_file_atomically()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("test.conf"));
        const QByteArray old_text = "[general]\nname = old\n\n";
        write_file(path, old_text);
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        QFile reader(path);
        QVERIFY(reader.open(QIODevice::ReadOnly));

        TestConf conf(dir.path());
        conf.init();
        conf.config[QStringLiteral("general")][QStringLiteral("name")] = QStringLiteral("new");
        conf.config.add_section(QStringLiteral("more"));
        conf.config[QStringLiteral("more")][QStringLiteral("a")] = QStringLiteral("1");
        conf._save();

        QCOMPARE(reader.readAll(), old_text);
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QVERIFY(before.st_ino != after.st_ino);
        QCOMPARE(read_file(path), QByteArray("[general]\nname = new\n\n[more]\na = 1\n\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("test.conf")});
    }

    void failed_save_raises_and_keeps_old_file()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        write_file(blocker, "a file where a folder should be");
        TestConf conf(blocker + QStringLiteral("/sub"));
        conf.init();
        conf.config.add_section(QStringLiteral("general"));
        QVERIFY_THROWS_EXCEPTION(ConfError, conf._save());
        QCOMPARE(read_file(blocker), QByteArray("a file where a folder should be"));

        // A key that could not be read back is refused before anything is written.
        const QString path = dir.filePath(QStringLiteral("test.conf"));
        write_file(path, "[general]\nname = kept\n");
        TestConf keys(dir.path());
        keys.init();
        keys.config[QStringLiteral("general")][QStringLiteral("a = b")] = QStringLiteral("1");
        QVERIFY_THROWS_EXCEPTION(ConfError, keys._save());
        QCOMPARE(read_file(path), QByteArray("[general]\nname = kept\n"));
    }

    // A disk that fills up while the file is written: the save raises saying why, and the old
    // file stays whole (not a cut copy of the new text in its place).
    void save_on_a_full_disk_raises_and_keeps_old_file()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("test.conf"));
        const QByteArray old_text = "[general]\nname = old\n\n";
        write_file(path, old_text);
        TestConf conf(dir.path());
        conf.init();
        conf.config[QStringLiteral("general")][QStringLiteral("name")] = QStringLiteral("a new name longer than the room left");
        {
            testsupport::FileSizeLimit full(old_text.size());
            if (!full.active)
                QSKIP("this system cannot limit the size of a file");
            QVERIFY_THROWS_EXCEPTION(ConfError, conf._save());
        }
        QCOMPARE(read_file(path), old_text);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("test.conf")});
    }
};

QTEST_GUILESS_MAIN(TestConfBase)
#include "tst_conf_base.moc"
