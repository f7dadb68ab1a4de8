// The upload road on the local test node: a new user with an empty node folder opens Node File
// and finds an empty tree; Upload with nothing selected asks for a folder, New Folder with
// nothing selected makes one at the top level, which then shows as the tree's one top row. The
// user uploads a local file into it through the transfer tab, sees it listed on coming back,
// and is asked before the same upload would replace it.
#include "road_fixture.h"

#include <QTabBar>

using roads::RoadFixture;

class TestNodeUploadRoad : public QObject {
    Q_OBJECT

    static void show_tab(RoadFixture &f, const QString &name)
    {
        QTabBar *bar = f.tab_holder()->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == name) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                QTRY_COMPARE(f.current_tab_name(), name);
                return;
            }
        QFAIL(qPrintable(name));
    }

private Q_SLOTS:
    void upload_into_a_new_folder_of_an_empty_node()
    {
        RoadFixture f({.with_node = true});
        const QString local = f.write_sample(QStringLiteral("people.csv"), "name,age\nAda,36\n");
        f.start();
        const QString explore = f.current_tab_name();

        // The empty node folder lists nothing: the tree has its model and no row.
        f.pick_conn_type(QStringLiteral("Node File"));
        QTreeView *tree = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tree = f.shown<QTreeView>(QStringLiteral("navigate_tree_view"))) && tree->model(), 30000);
        QVERIFY(f.wait_quiet());
        QCOMPARE(RoadFixture::top_level_texts(tree), QStringList());

        // Upload needs a folder to go to.
        const int tabs = f.tab_holder()->count();
        qsizetype boxes_before = f.boxes.size();
        f.pick_tab_menu(QStringLiteral("upload"));
        QVERIFY(f.wait_quiet());
        QVERIFY2(f.box_texts().mid(boxes_before).join('|').contains(QStringLiteral("You must select a directory to upload")),
                 qPrintable(f.box_texts().join('|')));
        QCOMPARE(f.tab_holder()->count(), tabs);

        // New Folder with nothing selected goes to the top level, which is listed again.
        boxes_before = f.boxes.size();
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringLiteral("inbox")});
        f.pick_tab_menu(QStringLiteral("new_folder"));
        QTRY_COMPARE_WITH_TIMEOUT(RoadFixture::top_level_texts(tree), QStringList{"inbox"}, 30000);
        QVERIFY(f.wait_quiet());
        QVERIFY2(f.box_texts().mid(boxes_before).isEmpty(), qPrintable(f.box_texts().join('|')));
        QVERIFY(QFileInfo(f.node_home + QStringLiteral("/inbox")).isDir());

        const QString folder = QFileInfo(f.node_home).canonicalFilePath() + QStringLiteral("/inbox/");
        RoadFixture::click_row(tree, RoadFixture::find_row(tree, QStringLiteral("inbox")));
        QCOMPARE(f.shown<QLineEdit>(QStringLiteral("selected_key_line_edit"))->text(), folder);

        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringList{local}});
        f.pick_tab_menu(QStringLiteral("upload"));
        QTRY_VERIFY_WITH_TIMEOUT(f.current_tab_name().startsWith(QStringLiteral("File Transfer")), 30000);
        QPushButton *start = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((start = f.shown<QPushButton>(QStringLiteral("start_transfer_button"))) && start->isEnabled(),
                                 30000);
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(start->text(), QStringLiteral("File transfer completed - close tab"), 30000);
        QVERIFY(f.wait_quiet());
        QCOMPARE(testsupport::read_file(f.node_home + QStringLiteral("/inbox/people.csv")), QByteArray("name,age\nAda,36\n"));

        // Back on the Explore tab, the folder opened lists the new file.
        show_tab(f, explore);
        tree = f.shown<QTreeView>(QStringLiteral("navigate_tree_view"));
        QVERIFY(tree);
        const QModelIndex inbox = RoadFixture::find_row(tree, QStringLiteral("inbox"));
        RoadFixture::click_row(tree, inbox);
        QTest::keyClick(tree, Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(RoadFixture::find_row(tree, QStringLiteral("people.csv")).isValid(), 30000);
        QCOMPARE(RoadFixture::find_row(tree, QStringLiteral("people.csv")).parent().data().toString(), QStringLiteral("inbox"));
        QVERIFY(f.wait_quiet());

        // The same upload again would replace it: the user is asked and says No.
        const int tabs_now = f.tab_holder()->count();
        RoadFixture::click_row(tree, RoadFixture::find_row(tree, QStringLiteral("inbox")));
        f.answers.insert(QStringLiteral("Replace files"), QMessageBox::No);
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringList{local}});
        f.pick_tab_menu(QStringLiteral("upload"));
        QVERIFY(f.wait_quiet());
        QVERIFY2(f.box_titles().contains(QStringLiteral("Replace files")), qPrintable(f.box_titles().join('|')));
        QCOMPARE(f.tab_holder()->count(), tabs_now);
        QCOMPARE(f.current_tab_name(), explore);
    }
};

QTEST_MAIN(TestNodeUploadRoad)
#include "tst_node_upload.moc"
