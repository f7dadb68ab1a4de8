// The Cloud Nodes road with the debug flag and the real local test node: the Cloud command
// shows the tab, which lists the local test node; its log is shown, a reset restarts its
// worker, Stop ends it and Start brings it back, each through the tab's own menu.
#include "road_fixture.h"

#include "vantrelcore/cloud/local_node_process.h"

using roads::RoadFixture;

namespace {

// The row of the node of that name (the Name column), or an invalid index.
QModelIndex node_row(QTreeView *tree, const QString &name)
{
    QAbstractItemModel *model = tree ? tree->model() : nullptr;
    for (int row = 0; model && row < model->rowCount(); ++row)
        if (model->index(row, 2).data().toString() == name)
            return model->index(row, 2);
    return {};
}

QString node_status(QTreeView *tree, const QString &name)
{
    const QModelIndex index = node_row(tree, name);
    return index.isValid() ? index.siblingAtColumn(0).data().toString() : QString();
}

}  // namespace

class TestCloudRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void local_test_node_through_the_cloud_tab()
    {
        RoadFixture f({.with_node = true});
        f.start();
        const QString node = QStringLiteral("Local Test Node");
        f.click_toolbar(QStringLiteral("cloud"));
        QTreeView *tree = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tree = f.shown<QTreeView>(QStringLiteral("nodes_tree_view"))) && node_row(tree, node).isValid(), 20000);
        QCOMPARE(node_status(tree, node), QStringLiteral("Running"));
        const auto select = [&] {
            QTRY_VERIFY(node_row(tree, node).isValid());
            RoadFixture::click_row(tree, node_row(tree, node));
        };

        // The log, read and closed with OK.
        QString shown;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->windowTitle() != QStringLiteral("Cloud node Log"))
                return;
            poll.stop();
            shown = dialog->findChild<QPlainTextEdit *>()->toPlainText();
            RoadFixture::press_ok(dialog);
        });
        // The node writes its log once it has been started by a first request.
        select();
        f.pick_tab_menu(QStringLiteral("reset"));
        QTRY_VERIFY_WITH_TIMEOUT(f.box_texts().contains(QStringLiteral("Your cloud node is ready: ") + node), 30000);
        const auto first = vantrelcore::LocalNodeProcess::read_endpoint(f.node_home);
        QVERIFY(first);
        poll.start();
        select();
        f.pick_tab_menu(QStringLiteral("node_log"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20000);
        QVERIFY(shown.startsWith(QStringLiteral("Audit Log:\n")));
        QVERIFY(shown.contains(QStringLiteral("\nCore Log:\n")));

        // Reset: a new worker process, and the node is ready again.
        const qsizetype boxes_before = f.boxes.size();
        select();
        f.pick_tab_menu(QStringLiteral("reset"));
        QTRY_VERIFY_WITH_TIMEOUT(f.box_texts().mid(boxes_before).contains(QStringLiteral("Your cloud node is ready: ") + node), 30000);
        const auto second = vantrelcore::LocalNodeProcess::read_endpoint(f.node_home);
        QVERIFY(second && second->pid != first->pid);

        // Stop ends the worker; the list says so.
        select();
        f.pick_tab_menu(QStringLiteral("stop"));
        QTRY_VERIFY_WITH_TIMEOUT(node_status(tree, node) == QStringLiteral("Stopped"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!vantrelcore::LocalNodeProcess::read_endpoint(f.node_home), 20000);

        // Start brings it back and reports it ready.
        const qsizetype boxes_stopped = f.boxes.size();
        select();
        f.pick_tab_menu(QStringLiteral("start"));
        QTRY_VERIFY_WITH_TIMEOUT(f.box_texts().mid(boxes_stopped).contains(QStringLiteral("Your cloud node is ready: ") + node), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(node_status(tree, node) == QStringLiteral("Running"), 30000);
        QVERIFY(vantrelcore::LocalNodeProcess::read_endpoint(f.node_home));
    }
};

QTEST_MAIN(TestCloudRoad)
#include "tst_cloud_road.moc"
