// A file named like a worksheet that is no zip archive, judged before anyone is asked to add it
// as a configuration: a configuration, a worksheet cut short, or neither; and the bounds that
// keep a few bytes of fanned-out references from growing without end.
#include <QtTest>

#include "vantrelcore/conf/auto_config_file.h"
#include "vantrelcore/conf/auto_config_text.h"
#include "vantrelcore/core_def.h"

#include <sys/resource.h>

using namespace vantrelcore;
using Kind = AutoConfigFile::Kind;

namespace {

const QString data_dir = QStringLiteral(VANTREL_TEST_DATA_DIR "/local_file/");

QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `fan_out` references on each of `levels` levels: the value read would be fan_out^levels
// copies of `leaf`, from a text of a few hundred bytes.
QByteArray reference_bomb(int fan_out, int levels, const QByteArray &leaf, const QByteArray &key = "access_key")
{
    QByteArray text = "[add_cloud_config]\nl0 = " + leaf + "\n";
    for (int level = 1; level <= levels; ++level) {
        text += "l" + QByteArray::number(level) + " = ";
        for (int i = 0; i < fan_out; ++i)
            text += "%(l" + QByteArray::number(level - 1) + ")s";
        text += "\n";
    }
    text += key + " = %(l" + QByteArray::number(levels) + ")s\n";
    return text;
}

// The process's peak resident size so far, in KiB.
long peak_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

class TestAutoConfigFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // bytes ("folder": a folder of that name), the kind judged, and words the reason holds.
    void judged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        const QByteArray worksheet = file_bytes(data_dir + QStringLiteral("worksheet.vtl"));
        QVERIFY(worksheet.size() > 40);
        QByteArray random(4096, '\0');
        for (int i = 0; i < random.size(); ++i)
            random[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("configuration") << file_bytes(data_dir + QStringLiteral("auto_config.vtl")) << int(Kind::CONFIGURATION) << "";
        QTest::newRow("configuration, crlf") << QByteArray("[add_cloud_config]\r\naccess_key = a\r\n") << int(Kind::CONFIGURATION)
                                             << "";
        QTest::newRow("configuration, carriage returns alone")
            << QByteArray("[add_cloud_config]\raccess_key = a\r") << int(Kind::CONFIGURATION) << "";
        QTest::newRow("first half of a worksheet") << worksheet.left(worksheet.size() / 2) << int(Kind::DAMAGED_WORKSHEET)
                                                   << "cut short";
        QTest::newRow("random bytes") << random << int(Kind::NOT_CONFIGURATION) << "binary data";
        QTest::newRow("empty") << QByteArray() << int(Kind::NOT_CONFIGURATION) << "no section [add_cloud_config]";
        QTest::newRow("other text") << QByteArray("city,price\nOslo,12\n") << int(Kind::NOT_CONFIGURATION) << "Line 1";
        QTest::newRow("other section") << QByteArray("[other]\naccess_key = a\n") << int(Kind::NOT_CONFIGURATION)
                                       << "no section [add_cloud_config]";
        QTest::newRow("too large") << QByteArray("[add_cloud_config]\n# ") + QByteArray(AutoConfigFile::MAX_FILE_SIZE, 'x')
                                   << int(Kind::NOT_CONFIGURATION) << "64 KB";
        QTest::newRow("folder") << QByteArray("folder") << int(Kind::NOT_CONFIGURATION) << "folder";
        QTest::newRow("references fanning out") << reference_bomb(10, 9, "x") << int(Kind::REFUSED_CONFIGURATION)
                                                << "more than 1000 times";
        QTest::newRow("long values fanning out") << reference_bomb(10, 9, QByteArray(1000, 'x'))
                                                 << int(Kind::REFUSED_CONFIGURATION) << "more than 65536 characters";
        QTest::newRow("references to empty values") << reference_bomb(10, 9, "") << int(Kind::REFUSED_CONFIGURATION)
                                                    << "more than 1000 times";
        QTest::newRow("a region fanning out") << reference_bomb(10, 9, "x", "cloud_region") << int(Kind::REFUSED_CONFIGURATION)
                                              << "more than 1000 times";
        // Keys never read are never substituted.
        QTest::newRow("fan-out in a key not read") << reference_bomb(10, 9, "x", "other_key") << int(Kind::CONFIGURATION) << "";
        QTest::newRow("lone percent left to the settings") << QByteArray("[add_cloud_config]\naccess_key = 5%\n")
                                                           << int(Kind::CONFIGURATION) << "";
    }
    void judged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file") + CoreDef::APP_FILE_TYPE);
        if (bytes == "folder") {
            QVERIFY(QDir(dir.path()).mkdir(QFileInfo(path).fileName()));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const AutoConfigFile judged = AutoConfigFile::read(path);
        QCOMPARE(int(judged.kind), kind);
        QVERIFY2(judged.reason.contains(reason), qPrintable(judged.reason));
        if (kind == int(Kind::CONFIGURATION)) {
            QCOMPARE(judged.text, QString::fromUtf8(bytes)
                                      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                      .replace(QLatin1Char('\r'), QLatin1Char('\n')));
        } else {
            QVERIFY(judged.text.isEmpty());
            QVERIFY(!judged.reason.isEmpty());
        }
    }

    // The 653-byte file that fans out ten times over nine levels is refused without building
    // what it describes: the process grows by far less than its billion characters would take.
    void fan_out_is_refused_with_small_memory()
    {
        const QByteArray bomb = reference_bomb(10, 9, "x");
        QVERIFY(bomb.size() < 1000);
        const AutoConfigText text = AutoConfigText::parse(QString::fromUtf8(bomb));
        const long before = peak_kib();
        QVERIFY_THROWS_EXCEPTION(AutoConfigLimitError, text.value(QStringLiteral("add_cloud_config"), QStringLiteral("access_key")));
        QVERIFY2(peak_kib() - before < 32 * 1024, qPrintable(QString::number(peak_kib() - before)));
    }

    void unreadable_file()
    {
        const AutoConfigFile judged = AutoConfigFile::read(QStringLiteral("/nonexistent/dir/file.vtl"));
        QCOMPARE(judged.kind, Kind::UNREADABLE);
        QVERIFY(!judged.reason.isEmpty());
    }
};

QTEST_MAIN(TestAutoConfigFile)
#include "tst_auto_config_file.moc"
