// The Run Script road on the local test node: a user opens Node File, picks a shell script in
// the node's folder, runs it from the tab's menu without super-user rights, and the script runs
// on the node (in its own folder) and the run is reported as finished; a file that is no
// script is refused before anything reaches the node.
#include "road_fixture.h"

#include "commonwidgets/vtl_status_bar.h"

using roads::RoadFixture;

class TestRunScriptRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_node_script_runs_from_the_menu()
    {
        RoadFixture f({.with_node = true});
        f.write_node_file(QStringLiteral("hello.sh"), "echo ran > ran.txt\n");
        f.write_node_file(QStringLiteral("notes.txt"), "not a script\n");
        f.start();

        f.pick_conn_type(QStringLiteral("Node File"));
        QTreeView *tree = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tree = f.shown<QTreeView>(QStringLiteral("navigate_tree_view")))
                                     && RoadFixture::find_row(tree, QStringLiteral("hello.sh")).isValid(),
                                 30000);
        QVERIFY(f.wait_quiet());

        // A file that is no script: refused, and nothing runs.
        RoadFixture::click_row(tree, RoadFixture::find_row(tree, QStringLiteral("notes.txt")));
        f.pick_tab_menu(QStringLiteral("run_script"));
        QVERIFY(f.wait_quiet());
        QVERIFY2(f.box_texts().join('|').contains(QStringLiteral("You must select a script file")),
                 qPrintable(f.box_texts().join('|')));
        f.boxes.clear();

        // The script, run without super-user rights.
        RoadFixture::click_row(tree, RoadFixture::find_row(tree, QStringLiteral("hello.sh")));
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringLiteral("No")});
        f.pick_tab_menu(QStringLiteral("run_script"));
        QTRY_VERIFY_WITH_TIMEOUT(f.window->statusbar->currentMessage().startsWith(QStringLiteral("Run script finished")), 30000);
        QCOMPARE(testsupport::read_file(f.node_home + QStringLiteral("/ran.txt")), QByteArray("ran\n"));
        QVERIFY2(f.box_texts().isEmpty(), qPrintable(f.box_texts().join('|')));
    }
};

QTEST_MAIN(TestRunScriptRoad)
#include "tst_run_script_road.moc"
