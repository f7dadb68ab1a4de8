// The local disk as the local-file explorer sees it: folder levels, the preview figures of a
// file (first rows and row estimate), folder creation and deletion.
#include <QtTest>

#include <QTemporaryDir>

#include "support/file_test_util.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/io/io_errors.h"
#include "vantrelcore/local_file.h"
#include "vantrelcore/local_file_meta_tree.h"

using namespace vantrelcore;

namespace {

// Builds small folders and CSV files in temporary directories and checks what the local storage
// classes report about them. Generated rows feed the preview and estimate checks: row 0 is
// "0,name0," with an empty score, row 1 is "1,name1,0.5", and each row whose number divides by 5
// has no score. The listing tests compare whole keys, so they rely on the temporary directory's
// own path as prefix. Failures are expected as exceptions, with VTLError for path problems and
// DataReadError for a file that cannot be parsed.
QByteArray csv_rows(int rows)
{
    QByteArray text("id,name,score\n");
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i) + ",name" + QByteArray::number(i % 7) + "," + (i % 5 ? QByteArray::number(i * 0.5) : QByteArray()) + "\n";
    return text;
}

}  // namespace

class TestLocalFileBrowse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void levels_list_folders_first_under_full_keys()
    {
        QTemporaryDir dir;
        // These four bytes are the size expected of the last entry below.
        testsupport::write_file(dir.filePath("b.csv"), "x\n1\n");
        testsupport::write_file(dir.filePath("a.txt"), "x\n");
        QVERIFY(QDir(dir.path()).mkpath("zeta/inner"));
        // With depth 0 only the asked level is read, so zeta is marked NOT_LOADED although it
        // holds a folder; that mark keeps "not read yet" apart from "empty".
        const LocalFileMetaTree tree(0, false);
        const QList<ObjectStorageMeta> level = tree.get_tree(dir.path());
        QCOMPARE(level.size(), 3);
        QCOMPARE(level.at(0).name, QStringLiteral("zeta"));
        QVERIFY(level.at(0).is_folder);
        QCOMPARE(level.at(0).children_loaded, StorageMetaChildrenLoadStatus::NOT_LOADED);
        QCOMPARE(level.at(1).key, dir.path() + "/a.txt");
        QCOMPARE(level.at(1).prefix, dir.path());
        QCOMPARE(level.at(2).size, std::optional<int64_t>(4));

        // Depth 1 reads one level further down, and the child again carries its full path as key.
        const LocalFileMetaTree deeper(1, false);
        const auto zeta = deeper.get_tree(dir.path()).first();
        QCOMPARE(zeta.children_loaded, StorageMetaChildrenLoadStatus::LOADED);
        QCOMPARE(zeta.children.first().key, dir.path() + "/zeta/inner");

        QVERIFY_THROWS_EXCEPTION(VTLError, tree.get_tree(dir.filePath("missing")));
    }

    void the_top_level_holds_the_home_folder_under_its_path()
    {
        const auto top = LocalFileMetaTree().get_tree();
        QVERIFY(!top.isEmpty());
        // Only the first entry is pinned, since what follows it may depend on the machine.
        QCOMPARE(top.first().key, QDir::homePath());
        QVERIFY(top.first().is_folder);
    }

    void file_stats_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("preview_rows");
        QTest::addColumn<bool>("exact");
        QTest::newRow("small file read whole") << 10 << 10 << true;
        // The boundary case: a file of exactly 1000 rows fills the preview and still has to report
        // an exact count.
        QTest::newRow("exactly the preview") << 1000 << 1000 << true;
        QTest::newRow("large file estimated") << 5000 << 1000 << false;
    }
    void file_stats()
    {
        QFETCH(int, rows);
        QFETCH(int, preview_rows);
        QFETCH(bool, exact);
        QTemporaryDir dir;
        const QString path = dir.filePath("rows.csv");
        testsupport::write_file(path, csv_rows(rows));
        const FileReadStats stats = LocalFile().get_file_read_stats(path);
        QCOMPARE(stats.preview_df->row_count(), int64_t(preview_rows));
        QCOMPARE(stats.file_size, QFileInfo(path).size());
        // The estimate is optional, so it is checked before the comparisons below dereference it.
        QVERIFY(stats.estimated_rows);
        if (exact)
            QCOMPARE(*stats.estimated_rows, int64_t(rows));
        else
            QVERIFY2(qAbs(*stats.estimated_rows - rows) < rows / 4, qPrintable(QString::number(*stats.estimated_rows)));
    }

    void unreadable_files_raise()
    {
        QTemporaryDir dir;
        const LocalFile local;
        QVERIFY_THROWS_EXCEPTION(VTLError, local.get_file_read_stats(dir.filePath("missing.csv")));
        QVERIFY_THROWS_EXCEPTION(VTLError, local.get_file_read_stats(dir.path()));
        // The last line has three fields under a two-column header, which has to raise rather than
        // give a short preview.
        testsupport::write_file(dir.filePath("broken.csv"), "a,b\n1,2\n3,4,5\n");
        QVERIFY_THROWS_EXCEPTION(DataReadError, local.get_file_read_stats(dir.filePath("broken.csv")));
        testsupport::write_file(dir.filePath("notes.pdf"), "%PDF");
        // A file type without a preview is no error: the call returns, with both the frame and the
        // estimate left out.
        const FileReadStats other = local.get_file_read_stats(dir.filePath("notes.pdf"));
        QVERIFY(!other.preview_df);
        QVERIFY(!other.estimated_rows);
    }

    void folders_are_created_and_keys_deleted()
    {
        QTemporaryDir dir;
        const LocalFile local;
        // The parent "new" does not exist yet, so the call has to create both levels.
        local.create_folder(dir.filePath("new/inner"));
        QVERIFY(QFileInfo(dir.filePath("new/inner")).isDir());
        QVERIFY_THROWS_EXCEPTION(VTLError, local.create_folder(dir.filePath("new")));
        testsupport::write_file(dir.filePath("new/inner/a.csv"), "x\n");

        // Without the recursive flag a folder with content is refused, and the file inside must
        // survive the failed call.
        QVERIFY_THROWS_EXCEPTION(VTLError, local.delete_keys({dir.filePath("new")}, false));
        QVERIFY(QFileInfo::exists(dir.filePath("new/inner/a.csv")));
        local.delete_keys({dir.filePath("new/inner/a.csv")});
        QVERIFY(!QFileInfo::exists(dir.filePath("new/inner/a.csv")));
        local.delete_keys({dir.filePath("new")}, true);
        QVERIFY(!QFileInfo::exists(dir.filePath("new")));
        QVERIFY_THROWS_EXCEPTION(VTLError, local.delete_keys({QString()}));
    }
};

QTEST_GUILESS_MAIN(TestLocalFileBrowse)
#include "tst_local_file_browse.moc"
