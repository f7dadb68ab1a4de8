// The Cloud Nodes road with the debug flag and the real local test node: the Cloud command
// shows the tab, which lists the local test node; its log is shown and saved (asking before it
// replaces a file), a reset restarts its worker, Stop ends it and Start brings it back, each
// through the tab's own menu.
#include "road_fixture.h"

#include "vantrelcore/cloud/local_node_process.h"

using roads::RoadFixture;
using roads::SeenBox;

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

        // The log saved under a name typed without its suffix, where a file of the suffixed
        // name already stands: the first time the user keeps that file (the question's default),
        // the second time replaces it with the log.
        const QString typed = f.home + QStringLiteral("/node");
        QFile old(typed + QStringLiteral(".log"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept");
        old.close();
        // The first box the save brings, in `seen`.
        const auto save_log = [&](SeenBox &seen) {
            RoadFixture::when_dialog(QStringLiteral("node_log_dialog"), [](QDialog *dialog) {
                for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
                    if (QPushButton *save = box->button(QDialogButtonBox::Save))
                        QTest::mouseClick(save, Qt::LeftButton);
            });
            vantrel::Prompt::queue_answer({.accepted = true, .value = typed});
            const qsizetype before = f.boxes.size();
            select();
            f.pick_tab_menu(QStringLiteral("node_log"));
            QTRY_VERIFY_WITH_TIMEOUT(f.boxes.size() > before, 20000);
            seen = f.boxes.at(before);
        };
        const auto read_saved = [&typed] {
            QFile saved(typed + QStringLiteral(".log"));
            return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
        };
        SeenBox asked;
        save_log(asked);
        QCOMPARE(asked.text, typed + QStringLiteral(".log already exists.\nDo you want to replace it?"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(read_saved(), QByteArray("kept"));
        f.answers.insert(asked.title, QMessageBox::Yes);
        SeenBox asked_again;
        save_log(asked_again);
        QCOMPARE(asked_again.text, asked.text);
        QTRY_VERIFY_WITH_TIMEOUT(f.box_texts().contains(QStringLiteral("Cloud node log saved to ") + typed +
                                                        QStringLiteral(".log\n\nOpening file.")),
                                 20000);
        QVERIFY(read_saved().startsWith("Audit Log:\n"));
        f.answers.remove(asked.title);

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
