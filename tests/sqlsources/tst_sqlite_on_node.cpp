// The SQLite explorer against a real local node: the connection test, a query previewed from a
// database in the node's folder, the node's own error for a bad query and for a file outside
// its folder.
#include <QtTest>

#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "commonwidgets/vtl_sql_text_edit.h"
#include "node/local_node_fixture.h"
#include "peekpanel/preview_widget.h"
#include "sql_explorer_fixture.h"
#include "sqlsources/relational_widget.h"
#include "sqlsources/sql_query_widget.h"

using namespace vantrel;

// Drives the SQLite explorer through its own field, editor and buttons, and reads results from the
// preview widget and the recorded message boxes. One explorer serves the whole test, so the steps
// depend on their order: the box count goes 1, 2, 3 as the connection test, the bad query and the
// refused path each add a box. The good query must add none, or the later counts would not match.
class TestSqliteOnNode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void test_and_query_a_database_on_the_node()
    {
        // Declared before the explorer fixture, so it is destroyed after it.
        testsupport::LocalNodeFixture node;
        {
            // The inner scope ends both the connection object and its query before removeDatabase,
            // which Qt requires to be called with neither still open.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
            db.setDatabaseName(node.path(QStringLiteral("music.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("create table artists(Name text, albums integer)")));
            QVERIFY(q.exec(QStringLiteral("insert into artists values ('Queen', 15), ('Muse', 9), ('Air', 7)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));

        SqlExplorerFixture<SqLiteExplorer> f(ExploreMode::LOAD, node.provider, node.node);
        f.explorer->display();
        QPushButton *test_button = f.explorer->widget->ui.test_connection_button;
        // A bare file name, although the database was created through the node's full path: the
        // name is resolved on the node's side.
        f.type_into(f.field_edit(QStringLiteral("file_path")), QStringLiteral("music.db"));
        QTest::mouseClick(test_button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.boxes.size(), 1, 60000);
        QCOMPARE(f.boxes.last().text, QStringLiteral("Connection Successful."));
        // The button must be enabled again before it is clicked a second time below, since a
        // disabled button ignores clicks.
        QTRY_VERIFY(test_button->isEnabled());

        // The sample query as the editor starts with it.
        QTest::mouseClick(f.explorer->sql_query_widget->run_query_button, Qt::LeftButton);
        // Both the widget and its frame are tested for null, so the checks below can dereference
        // them.
        QTRY_VERIFY_WITH_TIMEOUT(f.preview->widget && f.preview->widget->df, 60000);
        QCOMPARE(f.preview->widget->df->row_count(), int64_t(3));
        QCOMPARE(f.preview->widget->df->column_names(), (QStringList{"Name", "albums"}));

        VTLSQLTextEdit *editor = f.explorer->sql_query_widget->sql_query_text_edit;
        // Without this the typed query would be added to the sample text.
        editor->clear();
        QTest::keyClicks(editor, QStringLiteral("select * from nope"));
        QTest::mouseClick(f.explorer->sql_query_widget->run_query_button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.boxes.size(), 2, 60000);
        QVERIFY(f.boxes.last().text.contains(QStringLiteral("Explore preview error. Please try again.")));
        QVERIFY2(f.boxes.last().details.contains(QStringLiteral("no such table")), qPrintable(f.boxes.last().details));

        // The node refuses a database file outside its folder.
        f.type_into(f.field_edit(QStringLiteral("file_path")), QStringLiteral("/etc/passwd"));
        QTest::mouseClick(test_button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.boxes.size(), 3, 60000);
        // Only the heading is compared; the text after the line break is left open.
        QVERIFY(f.boxes.last().text.contains(QStringLiteral("Connection error.\n")));
        QTRY_VERIFY(test_button->isEnabled());
    }
};

QTEST_MAIN(TestSqliteOnNode)
#include "tst_sqlite_on_node.moc"
