// The upload road on the local test node: a new user with an empty node folder opens Node File,
// finds the node's folder as the tree's top row, uploads a local file into it through the
// transfer tab, sees it listed on coming back, and is asked before the same upload would
// replace it.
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
    void upload_into_an_empty_node_folder()
    {
        RoadFixture f({.with_node = true});
        const QString local = f.write_sample(QStringLiteral("people.csv"), "name,age\nAda,36\n");
        f.start();
        const QString explore = f.current_tab_name();

        f.pick_conn_type(QStringLiteral("Node File"));
        const QString folder = QFileInfo(f.node_home).canonicalFilePath();
        QTreeView *tree = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tree = f.shown<QTreeView>(QStringLiteral("navigate_tree_view")))
                                     && RoadFixture::top_level_texts(tree) == QStringList{folder},
                                 30000);
        QVERIFY(f.wait_quiet());
        RoadFixture::click_row(tree, RoadFixture::find_row(tree, folder));
        QCOMPARE(f.shown<QLineEdit>(QStringLiteral("selected_key_line_edit"))->text(), folder + QLatin1Char('/'));

        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringList{local}});
        f.pick_tab_menu(QStringLiteral("upload"));
        QTRY_VERIFY_WITH_TIMEOUT(f.current_tab_name().startsWith(QStringLiteral("File Transfer")), 30000);
        QPushButton *start = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((start = f.shown<QPushButton>(QStringLiteral("start_transfer_button"))) && start->isEnabled(),
                                 30000);
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(start->text(), QStringLiteral("File transfer completed - close tab"), 30000);
        QVERIFY(f.wait_quiet());
        QCOMPARE(testsupport::read_file(f.node_home + QStringLiteral("/people.csv")), QByteArray("name,age\nAda,36\n"));

        // Back on the Explore tab, the node's folder lists the new file.
        show_tab(f, explore);
        tree = f.shown<QTreeView>(QStringLiteral("navigate_tree_view"));
        QVERIFY(tree);
        QTRY_VERIFY_WITH_TIMEOUT(RoadFixture::find_row(tree, QStringLiteral("people.csv")).isValid(), 30000);

        // The same upload again would replace it: the user is asked and says No.
        const int tabs = f.tab_holder()->count();
        RoadFixture::click_row(tree, RoadFixture::find_row(tree, folder));
        f.answers.insert(QStringLiteral("Replace files"), QMessageBox::No);
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringList{local}});
        f.pick_tab_menu(QStringLiteral("upload"));
        QVERIFY(f.wait_quiet());
        QVERIFY2(f.box_titles().contains(QStringLiteral("Replace files")), qPrintable(f.box_titles().join('|')));
        QCOMPARE(f.tab_holder()->count(), tabs);
        QCOMPARE(f.current_tab_name(), explore);
    }
};

QTEST_MAIN(TestNodeUploadRoad)
#include "tst_node_upload.moc"
