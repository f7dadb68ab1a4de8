// The worker road with the debug flag: the user picks the Local Test Node in the tool bar's node
// selector, opens and filters a local CSV, moves the worksheet to the node through Worker (the
// filter comes along), filters it there and exports its code, which the node writes into its
// folder. Query and Model on a local worksheet take the same move after their upload question.
#include "road_fixture.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>

using roads::RoadFixture;

namespace {

const QByteArray MOVED_ORDERS_CSV = "id,city,qty,price\n"
                              "1,Oslo,3,2.5\n"
                              "2,Lima,1,4\n"
                              "3,Oslo,7,1.25\n"
                              "4,Nice,2,8\n";

QStringList files_below(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// Worker's dialog: the user picks the local test node and presses OK.
void pick_local_node_in_worker_dialog()
{
    RoadFixture::when_dialog(QStringLiteral("CloudWorkerConfigDialogBase"), [](QDialog *dialog) {
        RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("cloud_nodes_combo")), QStringLiteral("Local Test Node"));
        RoadFixture::press_ok(dialog);
    });
}

// After the upload of the filtered orders: one worksheet, under the old name and still unsaved,
// now on the node, where the next step runs. The upload's box was read while the worksheet was
// replaced behind it.
void moved_worksheet_runs_a_step(const RoadFixture &f)
{
    QTRY_VERIFY_WITH_TIMEOUT(f.box_titles().contains(QStringLiteral("Upload completed")), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(f.current_sheet() && f.current_sheet()->node, 60000);
    QVERIFY(f.wait_quiet());
    QCOMPARE(f.kept_open_quiet, QList<bool>{true});
    QCOMPARE(f.tab_names().filter(QStringLiteral("orders")), QStringList{QStringLiteral("orders *")});
    const QString uploaded = f.boxes.at(f.box_titles().indexOf(QStringLiteral("Upload completed"))).text;
    QVERIFY2(uploaded.contains(QStringLiteral("orders.csv")), qPrintable(uploaded));
    QTableView *table = f.sheet_table();
    QVERIFY(table);
    QCOMPARE(column_texts(table, 0), (QStringList{"1", "3", "4"}));

    f.filter_through_dialog(QStringLiteral("col[price] > 2"));
    QVERIFY(f.wait_quiet());
    QCOMPARE(column_texts(table, 0), (QStringList{"1", "4"}));
}

}  // namespace

class TestWorkerRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void local_worksheet_moves_to_the_node_and_exports_code()
    {
        RoadFixture f({.with_node = true});
        f.write_sample(QStringLiteral("orders.csv"), MOVED_ORDERS_CSV);
        f.start();

        // The node selector of the tool bar lists the local test node once.
        QComboBox *selector = f.node_selector();
        QVERIFY(selector);
        QStringList entries;
        for (int i = 0; i < selector->count(); ++i)
            entries << selector->itemText(i);
        QCOMPARE(entries.count(QStringLiteral("Local Test Node")), 1);
        RoadFixture::choose(selector, QStringLiteral("Local Test Node"));
        QCOMPARE(selector->currentText(), QStringLiteral("Local Test Node"));

        QVERIFY(f.load_sample(QStringLiteral("orders.csv"), QStringLiteral("orders")));
        QVERIFY(!f.current_sheet()->node);
        // A step on this computer first: the move carries it.
        f.filter_through_dialog(QStringLiteral("col[qty] > 1"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(column_texts(f.sheet_table(), 0), (QStringList{"1", "3", "4"}));

        // Worker: the dialog opens to upload the local data; the user picks the node and OK. The
        // user reads the upload's box while the worksheet is replaced behind it.
        f.kept_open << QStringLiteral("Upload completed");
        pick_local_node_in_worker_dialog();
        f.pick_sheet_menu(QStringLiteral("cloud_worker_config"));
        moved_worksheet_runs_a_step(f);
        if (QTest::currentTestFailed())
            return;

        // Deploy: the Python library for Pandas, without opening the files.
        const qsizetype boxes_before = f.boxes.size();
        RoadFixture::when_dialog(QStringLiteral("CodeExportDialog"), [](QDialog *dialog) {
            auto *library = dialog->findChild<QCheckBox *>(QStringLiteral("pythonLibCheckBox"));
            if (!library->isChecked())
                QTest::mouseClick(library, Qt::LeftButton, {}, QPoint(4, library->height() / 2));
            auto *view = dialog->findChild<QCheckBox *>(QStringLiteral("view_exported_code_check"));
            if (view->isChecked())
                QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(4, view->height() / 2));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("export_name_edit"));
            name->clear();
            QTest::keyClicks(name, QStringLiteral("orders_flow"));
            RoadFixture::press_ok(dialog);
        });
        f.pick_sheet_menu(QStringLiteral("export_code"));
        QTRY_VERIFY_WITH_TIMEOUT(f.box_texts().mid(boxes_before).join(QLatin1Char('\n')).contains(QStringLiteral("Code location")), 60000);
        QVERIFY(f.wait_quiet());
        const QString folder = f.node_home + QStringLiteral("/code/orders_flow");
        const QStringList written = files_below(folder);
        QCOMPARE(written, QStringList{QStringLiteral("orders_pandas.py")});
        const QString library = QString::fromUtf8(testsupport::read_file(folder + QLatin1Char('/') + written.at(0)));
        QVERIFY2(library.contains(QStringLiteral("df = df.query(\"`qty` > 1\")")), qPrintable(library));
        QVERIFY2(library.contains(QStringLiteral("df = df.query(\"`price` > 2\")")), qPrintable(library));
    }

    // Query and Model on a local worksheet offer to upload it first; after Yes the worksheet
    // moves to the node, carrying its step, and the next step runs there.
    void a_local_worksheet_moves_to_the_node_from_the_upload_question_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("query") << QStringLiteral("sql");
        QTest::newRow("model") << QStringLiteral("model");
    }
    void a_local_worksheet_moves_to_the_node_from_the_upload_question()
    {
        QFETCH(QString, command);
        RoadFixture f({.with_node = true});
        f.write_sample(QStringLiteral("orders.csv"), MOVED_ORDERS_CSV);
        f.start();
        QVERIFY(f.load_sample(QStringLiteral("orders.csv"), QStringLiteral("orders")));
        f.filter_through_dialog(QStringLiteral("col[qty] > 1"));
        QVERIFY(f.wait_quiet());

        f.answers.insert(QStringLiteral("Cloud node required"), QMessageBox::Yes);
        f.kept_open << QStringLiteral("Upload completed");
        pick_local_node_in_worker_dialog();
        f.pick_sheet_menu(command);
        QVERIFY(f.box_titles().contains(QStringLiteral("Cloud node required")));
        moved_worksheet_runs_a_step(f);
        if (QTest::currentTestFailed())
            return;
    }
};

QTEST_MAIN(TestWorkerRoad)
#include "tst_worker.moc"
