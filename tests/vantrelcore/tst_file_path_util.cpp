// Whether a path names a file with an extension: the last component decides, a leading dot
// (a hidden file's name) or a trailing one is no extension.
#include <QtTest>

#include "vantrelcore/file_path_util.h"

using vantrelcore::FilePathUtil;

// Checks FilePathUtil::has_extension against a table of paths. QtTest runs the _data slot first
// and then calls has_extension once per row, with the path and the expected answer fetched by
// column name. The rows hold Unix and Windows separators, since a dot before the last separator of
// either kind must not count.
class TestFilePathUtil : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void has_extension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        QTest::newRow("notebook in a folder") << "/home/ubuntu/work/a.ipynb" << true;
        QTest::newRow("bare name with a suffix") << "train.py" << true;
        QTest::newRow("two dots, the last one counts") << "data/archive.tar.gz" << true;
        QTest::newRow("no suffix") << "/home/ubuntu/Makefile" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("folder with a trailing slash") << "work/run.d/" << false;
        QTest::newRow("dot in a folder name only") << "work/run.d/notes" << false;
        QTest::newRow("hidden file") << "/home/ubuntu/.bashrc" << false;
        // Both dots lead the name, so neither starts an extension, although the last one sits at
        // index 1 and not at the front.
        QTest::newRow("name of leading dots only") << "scripts/..sh" << false;
        QTest::newRow("hidden file with a suffix") << ".config.json" << true;
        QTest::newRow("trailing dot") << "notes." << false;
        QTest::newRow("windows separators") << "C:\\Users\\ana\\report.xlsx" << true;
        QTest::newRow("windows folder with a dot") << "C:\\Users\\ana.b\\report" << false;
    }
    void has_extension()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        QCOMPARE(FilePathUtil::has_extension(path), expected);
    }
};

QTEST_MAIN(TestFilePathUtil)
#include "tst_file_path_util.moc"
