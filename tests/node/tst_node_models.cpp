// System requests on the local test node: memory and disk figures and downloads of node files.
// (Models: tst_node_model_builds; profiles and generated code: tst_node_code_gen.)
#include <QtTest>

#include "local_node_fixture.h"
#include "support/file_test_util.h"

#include "vantrelcore/cloud/requests/ws_requests.h"

using namespace vantrelcore;
using testsupport::LocalNodeFixture;

// Checks three requests to a local node from the caller's side. The first test asks through a
// worker's client for the memory and disk figures and reads them from the node object; the other
// two write files below the fixture's folder, download them into a temporary folder and compare
// what arrived. Each test builds its own fixture and worker, so they share no state and their
// order does not matter.
class TestNodeModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void system_figures_are_read()
    {
        LocalNodeFixture f;
        const auto created = f.api->create_worker(f.node);
        const OPResult read = created.webs_client->refresh_system_stat();
        QVERIFY2(read.success, qPrintable(read.full_text()));
        // A figure that was not read counts as 0 here and fails.
        QVERIFY(f.node->disk_total.value_or(0) > 0);
        QVERIFY(f.node->free_mem_gb.value_or(0) > 0);
        // Zero percent free is a valid figure, so a missing one becomes -1 instead.
        QVERIFY(f.node->disk_free_percentage.value_or(-1) >= 0);
    }

    void node_files_are_downloaded()
    {
        LocalNodeFixture f;
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("out/sub"))));
        testsupport::write_file(f.path(QStringLiteral("out/a.txt")), "alpha");
        testsupport::write_file(f.path(QStringLiteral("out/sub/b.txt")), "beta");
        const auto created = f.api->create_worker(f.node);
        QTemporaryDir target;
        // The third path is cut from the front of the node's paths, so out/sub/b.txt arrives as
        // sub/b.txt.
        f.api->download_files({QStringLiteral("out")}, target.path(), f.path(QStringLiteral("out")), true, false, *created.webs_client);
        QCOMPARE(testsupport::read_file(target.filePath(QStringLiteral("a.txt"))), QByteArray("alpha"));
        QCOMPARE(testsupport::read_file(target.filePath(QStringLiteral("sub/b.txt"))), QByteArray("beta"));
        QVERIFY_THROWS_EXCEPTION(VTLError, f.api->download_files({QStringLiteral("../elsewhere")}, target.path(), QString(), false, false,
                                                                 *created.webs_client));
    }

    // A file of the download that cannot be written locally is named with the reason.
    void a_download_that_cannot_be_written_says_why()
    {
        LocalNodeFixture f;
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("out"))));
        testsupport::write_file(f.path(QStringLiteral("out/a.txt")), "alpha");
        const auto created = f.api->create_worker(f.node);
        QTemporaryDir target;
        // A folder stands where the file is to be written.
        QVERIFY(QDir().mkpath(target.filePath(QStringLiteral("a.txt"))));
        // Stays empty if the download does not throw, which fails the prefix check below.
        QString message;
        try {
            f.api->download_files({QStringLiteral("out")}, target.path(), f.path(QStringLiteral("out")), true, false, *created.webs_client);
        } catch (const VTLError &e) {
            message = e.message();
        }
        const QString named = QStringLiteral("Could not write %1: ").arg(target.filePath(QStringLiteral("a.txt")));
        QVERIFY2(message.startsWith(named), qPrintable(message));
        // More than three characters must follow the prefix, so an empty reason fails.
        QVERIFY2(message.mid(named.size()).trimmed().size() > 3, qPrintable(message));
        QVERIFY(QFileInfo(target.filePath(QStringLiteral("a.txt"))).isDir());
    }
};

QTEST_GUILESS_MAIN(TestNodeModels)
#include "tst_node_models.moc"
