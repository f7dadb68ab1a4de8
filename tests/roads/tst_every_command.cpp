// Every command of a worksheet's menus, picked by a user who then thinks better of it and
// presses Escape in whatever dialog the command opens: the program keeps working, says
// nothing is wrong and keeps the worksheet's rows. On a local worksheet and on one on the
// node (whose commands open the node's own dialogs).
#include <QTabBar>

#include "road_fixture.h"

using roads::ORDERS_CSV;
using roads::RoadFixture;

class TestEveryCommand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void every_command_then_escape_data()
    {
        QTest::addColumn<bool>("on_node");
        QTest::newRow("local worksheet") << false;
        QTest::newRow("worksheet on the node") << true;
    }
    void every_command_then_escape()
    {
        QFETCH(bool, on_node);
        RoadFixture f({.with_node = on_node});
        QString sheet;
        if (on_node) {
            sheet = QStringLiteral("orders.csv");
            f.write_node_file(sheet, ORDERS_CSV);
            f.start();
            f.pick_conn_type(QStringLiteral("Node File"));
            QTreeView *tree = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((tree = f.shown<QTreeView>(QStringLiteral("navigate_tree_view")))
                                         && RoadFixture::find_row(tree, sheet).isValid(),
                                     30000);
            RoadFixture::click_row(tree, RoadFixture::find_row(tree, sheet));
            QTRY_VERIFY_WITH_TIMEOUT(f.shown<QTableView>(QStringLiteral("table_view"))
                                         && f.shown<QTableView>(QStringLiteral("table_view"))->model()->rowCount() == 5,
                                     30000);
            QVERIFY(f.wait_quiet());
            f.click_explore_ok();
            QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), sheet, 30000);
            QVERIFY(f.wait_quiet());
            QVERIFY(f.current_sheet()->node);
        } else {
            sheet = QStringLiteral("orders");
            f.write_sample(QStringLiteral("orders.csv"), ORDERS_CSV);
            f.start();
            QVERIFY(f.load_sample(QStringLiteral("orders.csv"), sheet));
        }
        const QPointer<vantrel::WSTab> tab = f.current_sheet();
        QTableView *table = f.sheet_table();
        QVERIFY(tab && table);
        const QString prefix = QStringLiteral("popup_action_tab_%1_both__").arg(tab->tab_id);
        QStringList commands;
        for (QAction *action : f.window->findChildren<QAction *>())
            if (action->objectName().startsWith(prefix) && !commands.contains(action->objectName().mid(prefix.size())))
                commands << action->objectName().mid(prefix.size());
        QVERIFY2(commands.size() > 30, qPrintable(commands.join(QLatin1Char(' '))));

        // Whatever dialog opens is left with Escape; question boxes are answered No.
        QStringList dialogs;
        QTimer escape;
        escape.setInterval(10);
        QObject::connect(&escape, &QTimer::timeout, [&dialogs] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible()) {
                dialogs << modal->objectName();
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        });
        escape.start();
        int picked = 0;
        for (const QString &command : std::as_const(commands)) {
            QAction *action = f.window->findChild<QAction *>(prefix + command);
            if (!action || !action->isEnabled())
                continue;
            // The second column is selected, as most commands want one: a click near the left
            // end of its header (which, once the column is hidden, falls on the next one).
            const QPoint at(table->horizontalHeader()->sectionViewportPosition(1) + 5, 5);
            QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, at);
            const qsizetype boxes_before = f.boxes.size();
            action->trigger();
            ++picked;
            QVERIFY2(f.wait_quiet(30000), qPrintable(command));
            for (const roads::SeenBox &box : f.boxes.mid(boxes_before))
                QVERIFY2(box.title != QStringLiteral("Error") && box.title != QStringLiteral("Warning"),
                         qPrintable(command + QStringLiteral(": ") + box.title + QStringLiteral(": ") + box.text));
            // Commands that open a tab of their own (graph, code, SQL, profile) leave it
            // there; the user goes back to the worksheet's tab.
            QVERIFY2(tab, qPrintable(command + QStringLiteral(" closed the worksheet")));
            int index = -1;
            for (int i = 0; i < f.tab_holder()->count(); ++i)
                if (f.tab_holder()->widget(i) == tab->tab_widget)
                    index = i;
            QVERIFY2(index >= 0, qPrintable(command + QStringLiteral(" closed the worksheet")));
            if (f.tab_holder()->currentIndex() != index) {
                QTabBar *bar = f.tab_holder()->tabBar();
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
                QCOMPARE(f.tab_holder()->currentIndex(), index);
                QVERIFY(f.wait_quiet());
            }
            QCOMPARE(table->model()->rowCount(), 5);
        }
        QVERIFY(picked > 25);
        // The commands' own dialogs were opened, and left.
        for (const char *dialog : {"FilterDialog", "SortDialog", "GroupByDialog", "FormulaDialog", "StepsDialog"})
            QVERIFY2(dialogs.contains(QLatin1String(dialog)), qPrintable(dialogs.join(QLatin1Char(' '))));
        if (on_node)
            for (const char *dialog : {"build_model_dialog", "PredictDialog", "CodeExportDialog", "XLPrepDialog"})
                QVERIFY2(dialogs.contains(QLatin1String(dialog)), qPrintable(dialogs.join(QLatin1Char(' '))));
        QVERIFY(f.wait_quiet());
    }
};

QTEST_MAIN(TestEveryCommand)
#include "tst_every_command.moc"
