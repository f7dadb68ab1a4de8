// The toolbar's node selector: the entries after each refresh, the node it keeps current, the
// announcements, "Launch New" and the debug flag's local test node.
#include <QtTest>

#include "eventhub/signal_registry.h"
#include "nodecommon/cloud_node_select.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "support/log_capture.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QThread>

using namespace vantrel;
using NodePtr = std::shared_ptr<vantrelcore::CloudNode>;

namespace {

NodePtr make_node(const QString &name, bool ready)
{
    auto node = std::make_shared<vantrelcore::CloudNode>();
    node->name = name;
    node->uuid = QStringLiteral("uuid-") + name;
    node->instance_id = QStringLiteral("i-") + name;
    node->ready = ready;
    return node;
}

// Whether a thread other than this one could take the node list's lock right now.
bool lock_free_elsewhere(vantrelcore::CloudManager &manager)
{
    bool free = false;
    std::unique_ptr<QThread> probe(QThread::create([&manager, &free] {
        if (manager.lock().tryLock()) {
            free = true;
            manager.lock().unlock();
        }
    }));
    probe->start();
    probe->wait();
    return free;
}

// The combo box's entries, noting each look-up of an entry by its data (not by its text, as
// the test itself finds an entry to pick).
class LookUpModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    std::function<void()> on_look_up;
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits,
                          Qt::MatchFlags flags) const override
    {
        if (on_look_up && role == Qt::UserRole)
            on_look_up();
        return QStandardItemModel::match(start, role, value, hits, flags);
    }
};

// The combo box's entries in a plain list model (not a standard item model, so the combo box
// inserts each entry through insertRows) that fails to take a node's entry once told to: a
// failure while the selector rebuilds its entries.
class FailingEntriesModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    bool fail_on_node_entry = false;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows.size())
            return {};
        return rows.at(index.row()).value(role == Qt::EditRole ? Qt::DisplayRole : role);
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.row() >= rows.size())
            return false;
        rows[index.row()][role == Qt::EditRole ? Qt::DisplayRole : role] = value;
        Q_EMIT dataChanged(index, index, {role});
        return true;
    }
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override
    {
        if (fail_on_node_entry && row >= 2)  // the two fixed entries come first
            throw vantrelcore::VTLError(QStringLiteral("node list unreadable"));
        beginInsertRows(parent, row, row + count - 1);
        rows.insert(row, count, {});
        endInsertRows();
        return true;
    }
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override
    {
        beginRemoveRows(parent, row, row + count - 1);
        rows.remove(row, count);
        endRemoveRows();
        return true;
    }

private:
    QList<QMap<int, QVariant>> rows;
};

}  // namespace

class TestCloudNodeSelect : public QObject {
    Q_OBJECT

    std::unique_ptr<runtimecontext::AppState> state;
    std::unique_ptr<QWidget> window;
    CloudNodeSelect *select = nullptr;
    int announced = 0;
    int launches = 0;

    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < select->cloud_node_combobox->count(); ++i)
            out << select->cloud_node_combobox->itemText(i);
        return out;
    }
    NodePtr node_named(const QString &name) const
    {
        for (const auto &node : std::as_const(state->cloud_manager->node_list))
            if (node && node->name == name)
                return node;
        return nullptr;
    }
    // Nodes written "a" (ready), "a-" (not ready) or "a*" (ready, listed as a new object with
    // the same uuid, as a cloud manager that rebuilds its nodes would list it).
    void set_nodes(const QStringList &spec)
    {
        QList<NodePtr> nodes;
        for (const QString &entry : spec) {
            const bool fresh = entry.endsWith(QLatin1Char('*'));
            const bool ready = !entry.endsWith(QLatin1Char('-'));
            const QString name = ready && !fresh ? entry : entry.chopped(1);
            NodePtr existing = fresh ? nullptr : node_named(name);
            if (existing) {
                existing->ready = ready;
                nodes << existing;
            } else {
                nodes << make_node(name, ready);
            }
        }
        state->cloud_manager->node_list = nodes;
    }
    void pick(const QString &text)
    {
        const int index = select->cloud_node_combobox->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        select->cloud_node_combobox->setCurrentIndex(index);
    }

private Q_SLOTS:
    void init()
    {
        state = std::make_unique<runtimecontext::AppState>();
        state->signals = new SignalRegistry(state.get());
        state->cloud_manager = std::make_shared<vantrelcore::CloudManager>();
        announced = 0;
        launches = 0;
        state->signals->connect_to_on_selected_cloud_node_changed(this, [this] { ++announced; });
        state->signals->connect_to_on_create_new_node(this, [this] { ++launches; });
        window = std::make_unique<QWidget>();
        select = new CloudNodeSelect(window.get(), state->cloud_manager, state.get());
        window->show();
    }
    void cleanup()
    {
        window.reset();
        state.reset();
        vantrelcore::CoreDef::DEBUG = false;
    }

    void starts_empty_with_its_widgets()
    {
        QCOMPARE(select->cloud_node_combobox->count(), 0);
        QCOMPARE(select->cloud_node_label->text(), QStringLiteral("Cloud Node"));
        QCOMPARE(select->cloud_node_combobox->objectName(), QStringLiteral("cloud_node_combobox"));
        QCOMPARE(select->cloud_node_combobox->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(select->cloud_node_combobox->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(select->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(select->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QVERIFY(select->windowTitle().isEmpty());
        // The selector keeps Qt's default (no name of its own); each part is named as its member.
        QVERIFY(select->objectName().isEmpty());
        QCOMPARE(select->cloud_node_label->objectName(), QStringLiteral("cloud_node_label"));
        QCOMPARE(select->verticalLayout->objectName(), QStringLiteral("verticalLayout"));
        // Spacer, label, combo box from left to right, in one row inside the column.
        QCOMPARE(select->layout(), static_cast<QLayout *>(select->verticalLayout.data()));
        QCOMPARE(select->verticalLayout->itemAt(0)->layout(), static_cast<QLayout *>(select->horizontalLayout.data()));
        QCOMPARE(select->horizontalLayout->objectName(), QStringLiteral("horizontalLayout"));
        QCOMPARE(select->horizontalLayout->count(), 3);
        QSpacerItem *spacer = select->horizontalLayout->itemAt(0)->spacerItem();
        QVERIFY(spacer);
        QCOMPARE(spacer->sizeHint(), QSize(40, 20));
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(select->horizontalLayout->itemAt(1)->widget(), static_cast<QWidget *>(select->cloud_node_label.data()));
        QCOMPARE(select->horizontalLayout->itemAt(2)->widget(), static_cast<QWidget *>(select->cloud_node_combobox.data()));
    }

    // What cannot be selected is logged at debug level and changes nothing: a node without an
    // entry, an entry without data.
    void unselectable_entries_change_nothing()
    {
        set_nodes({"a"});
        select->refresh_cloud_nodes();
        announced = 0;
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        const NodePtr stranger = make_node(QStringLiteral("z"), true);
        select->_update_current_ready_node(stranger);
        QCOMPARE(log.lines.filter(QStringLiteral("Could not find node index in combo ")),
                 QStringList{QStringLiteral("Could not find node index in combo ") + stranger->uuid});
        QCOMPARE(log.levels_of(QStringLiteral("Could not find node index in combo ")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(select->cloud_node_combobox->currentText(), QStringLiteral("a"));
        select->cloud_node_combobox->addItem(QStringLiteral("no data"));
        pick(QStringLiteral("no data"));
        QCOMPARE(log.lines.filter(QStringLiteral("selected_node_uuid should not be none?")).size(), 1);
        QCOMPARE(log.levels_of(QStringLiteral("selected_node_uuid should not be none?")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(state->current_ready_node->name, QStringLiteral("a"));
        QCOMPARE(announced, 0);
        QCOMPARE(launches, 0);
    }

    void refresh_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("picked");  // entry the user picks after the first refresh; empty: none
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("current");  // empty: none
        QTest::addColumn<int>("announced_first");
        QTest::addColumn<int>("announced_after");

        QTest::newRow("no ready node") << QStringList{"a-"} << "" << QStringList{"a-"}
                                       << QStringList{"Please select", "Launch New"} << "Please select" << "" << 0 << 0;
        QTest::newRow("first node in line") << QStringList{"a-", "b", "c"} << "" << QStringList{"a-", "b", "c"}
                                            << QStringList{"Please select", "Launch New", "b", "c"} << "b" << "b" << 1 << 0;
        QTest::newRow("shown node kept") << QStringList{"a", "b"} << "b" << QStringList{"a", "b"}
                                         << QStringList{"Please select", "Launch New", "a", "b"} << "b" << "b" << 1 << 0;
        // The same node as a new object compares unequal to the current one: one announcement.
        QTest::newRow("shown node kept as a new object") << QStringList{"a", "b"} << "b" << QStringList{"a", "b*"}
                                                         << QStringList{"Please select", "Launch New", "a", "b"} << "b" << "b" << 1 << 1;
        QTest::newRow("shown node gone, next in line") << QStringList{"a", "b"} << "" << QStringList{"a-", "b"}
                                                       << QStringList{"Please select", "Launch New", "b"} << "b" << "b" << 1 << 1;
        QTest::newRow("no node left keeps current") << QStringList{"a"} << "" << QStringList{"a-"}
                                                    << QStringList{"Please select", "Launch New"} << "Please select" << "a" << 1 << 0;
        QTest::newRow("please select, then next in line") << QStringList{"a", "b"} << "Please select" << QStringList{"a", "b"}
                                                          << QStringList{"Please select", "Launch New", "a", "b"} << "a" << "a" << 1 << 0;
        QTest::newRow("launch new, then next in line") << QStringList{"a"} << "Launch New" << QStringList{"a", "b"}
                                                       << QStringList{"Please select", "Launch New", "a", "b"} << "a" << "a" << 1 << 0;
    }
    void refresh()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, picked);
        QFETCH(QStringList, after);
        QFETCH(QStringList, entries);
        QFETCH(QString, shown);
        QFETCH(QString, current);
        QFETCH(int, announced_first);
        QFETCH(int, announced_after);
        set_nodes(before);
        select->refresh_cloud_nodes();
        QCOMPARE(announced, announced_first);
        if (!picked.isEmpty())
            pick(picked);
        announced = 0;
        set_nodes(after);
        select->refresh_cloud_nodes();
        QCOMPARE(texts(), entries);
        // Each entry's data under the user role: the two fixed texts, then each node's uuid.
        for (int i = 0; i < entries.size(); ++i) {
            const QString expected = i == 0 ? QStringLiteral("PLEASE_SELECT")
                                   : i == 1 ? QStringLiteral("LAUNCH_NEW")
                                            : QStringLiteral("uuid-") + entries.at(i);
            QCOMPARE(select->cloud_node_combobox->itemData(i, Qt::UserRole).toString(), expected);
        }
        QCOMPARE(select->cloud_node_combobox->currentText(), shown);
        QCOMPARE(state->current_ready_node ? state->current_ready_node->name : QString(), current);
        // The current node is the cloud manager's own object, not one held from before.
        if (!current.isEmpty())
            QCOMPARE(state->current_ready_node, node_named(current));
        QCOMPARE(announced, announced_after);
        QVERIFY(!select->cloud_node_combobox->signalsBlocked());
    }

    void user_picks_nodes_and_launch_new()
    {
        set_nodes({"a", "b"});
        select->refresh_cloud_nodes();
        QCOMPARE(state->current_ready_node->name, QStringLiteral("a"));
        announced = 0;
        pick(QStringLiteral("b"));
        QCOMPARE(state->current_ready_node->name, QStringLiteral("b"));
        QCOMPARE(announced, 1);
        pick(QStringLiteral("b"));
        QCOMPARE(announced, 1);
        pick(QStringLiteral("Launch New"));
        QCOMPARE(launches, 1);
        QCOMPARE(select->cloud_node_combobox->currentText(), QStringLiteral("Launch New"));
        // Picking it again, with no other choice in between, fires nothing.
        pick(QStringLiteral("Launch New"));
        QCOMPARE(launches, 1);
        QCOMPARE(state->current_ready_node->name, QStringLiteral("b"));
        pick(QStringLiteral("Please select"));
        QCOMPARE(state->current_ready_node->name, QStringLiteral("b"));
        QCOMPARE(announced, 1);
        // A node the cloud manager no longer knows changes nothing and is not logged.
        state->cloud_manager->node_list.removeFirst();
        announced = 0;
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        pick(QStringLiteral("a"));
        log.stop();
        QCOMPARE(state->current_ready_node->name, QStringLiteral("b"));
        QCOMPARE(log.lines, QStringList());
        QCOMPARE(announced, 0);
        QCOMPARE(launches, 1);
    }

    void debug_flag_lists_the_local_node_once()
    {
        vantrelcore::CoreDef::DEBUG = true;
        set_nodes({"a-"});
        select->refresh_cloud_nodes();
        select->refresh_cloud_nodes();
        select->refresh_cloud_nodes();
        int local = 0;
        for (const auto &node : std::as_const(state->cloud_manager->node_list))
            local += node && vantrelcore::LocalTestCloudNode::is_local(*node) ? 1 : 0;
        QCOMPARE(local, 1);
        QCOMPARE(texts(), (QStringList{"Please select", "Launch New", vantrelcore::LocalTestCloudNode::NAME}));
        QCOMPARE(state->current_ready_node->instance_id, vantrelcore::LocalTestCloudNode::INSTANCE_ID);
        QCOMPARE(announced, 1);
    }

    // The local test node joins the cloud manager's list behind the nodes already there, ready
    // and running, and is listed after them.
    void debug_flag_appends_a_running_local_node()
    {
        vantrelcore::CoreDef::DEBUG = true;
        set_nodes({"a", "b-"});
        select->refresh_cloud_nodes();
        const auto &nodes = state->cloud_manager->node_list;
        QCOMPARE(nodes.size(), 3);
        QCOMPARE(nodes.at(0)->name, QStringLiteral("a"));
        QCOMPARE(nodes.at(1)->name, QStringLiteral("b"));
        QVERIFY(vantrelcore::LocalTestCloudNode::is_local(*nodes.at(2)));
        QVERIFY(nodes.at(2)->ready);
        QCOMPARE(nodes.at(2)->state, vantrelcore::NodeState::RUNNING);
        QCOMPARE(texts(), (QStringList{"Please select", "Launch New", "a", vantrelcore::LocalTestCloudNode::NAME}));
        QCOMPARE(select->cloud_node_combobox->currentText(), QStringLiteral("a"));
        // Picking it makes the local node current like any other.
        pick(vantrelcore::LocalTestCloudNode::NAME);
        QCOMPARE(state->current_ready_node, nodes.at(2));
    }

    // A node whose entry would be the first one, where "Please select" stands, is never
    // selected: the position 0 is refused like a missing entry.
    void entry_at_the_first_position_is_refused()
    {
        set_nodes({"a"});
        select->refresh_cloud_nodes();
        announced = 0;
        auto impostor = make_node(QStringLiteral("x"), true);
        impostor->uuid = CloudNodeSelect::PLEASE_SELECT;
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        select->_update_current_ready_node(impostor);
        QCOMPARE(log.lines.filter(QStringLiteral("Could not find node index in combo ")),
                 QStringList{QStringLiteral("Could not find node index in combo PLEASE_SELECT")});
        QCOMPARE(select->cloud_node_combobox->currentText(), QStringLiteral("a"));
        QCOMPARE(state->current_ready_node->name, QStringLiteral("a"));
        QCOMPARE(announced, 0);
    }

    // A refresh job rewrites the listed nodes in place under the node list's lock: the selector
    // reads their names and uuids under that lock too, while it lists them and while it looks a
    // node's entry up, both when refreshing and when the user picks a node.
    void listed_nodes_are_read_under_the_list_lock()
    {
        auto *model = new LookUpModel(select->cloud_node_combobox);
        select->cloud_node_combobox->setModel(model);
        QStringList unguarded;
        int node_entries = 0;
        int look_ups = 0;
        connect(model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
            for (int row = first; row <= last; ++row) {
                if (row < 2)
                    continue;  // the two fixed entries name no node
                ++node_entries;
                if (lock_free_elsewhere(*state->cloud_manager))
                    unguarded << QStringLiteral("listing row %1").arg(row);
            }
        });
        model->on_look_up = [&] {
            ++look_ups;
            if (lock_free_elsewhere(*state->cloud_manager))
                unguarded << QStringLiteral("look-up %1").arg(look_ups);
        };
        set_nodes({"a", "b-", "c"});
        select->refresh_cloud_nodes();
        QCOMPARE(texts(), (QStringList{"Please select", "Launch New", "a", "c"}));
        QCOMPARE(state->current_ready_node->name, QStringLiteral("a"));
        pick(QStringLiteral("c"));
        QCOMPARE(state->current_ready_node->name, QStringLiteral("c"));
        QCOMPARE(node_entries, 2);
        QVERIFY(look_ups >= 2);
        QCOMPARE(unguarded, QStringList());
        // Once done, the selector holds the lock no longer.
        QVERIFY(lock_free_elsewhere(*state->cloud_manager));
    }

    // A failure while a refresh rebuilds the entries goes on to the caller, and leaves the
    // combo box answering the user again, the current node as it was and nothing announced.
    void failing_refresh_leaves_the_selector_usable()
    {
        set_nodes({"a", "b"});
        auto *model = new FailingEntriesModel(select->cloud_node_combobox);
        select->cloud_node_combobox->setModel(model);
        select->refresh_cloud_nodes();
        QCOMPARE(texts(), (QStringList{"Please select", "Launch New", "a", "b"}));
        QCOMPARE(state->current_ready_node, node_named(QStringLiteral("a")));
        announced = 0;
        model->fail_on_node_entry = true;
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, select->refresh_cloud_nodes());
        QVERIFY(!select->cloud_node_combobox->signalsBlocked());
        QCOMPARE(state->current_ready_node, node_named(QStringLiteral("a")));
        QCOMPARE(announced, 0);
        QVERIFY(lock_free_elsewhere(*state->cloud_manager));
        // The user's next choice is heard: "Launch New" still asks for a new node.
        QCOMPARE(texts(), (QStringList{"Please select", "Launch New"}));
        pick(QStringLiteral("Launch New"));
        QCOMPARE(launches, 1);
        // Once the nodes can be listed again, the next refresh lists them and keeps the node.
        model->fail_on_node_entry = false;
        select->refresh_cloud_nodes();
        QCOMPARE(texts(), (QStringList{"Please select", "Launch New", "a", "b"}));
        QCOMPARE(state->current_ready_node, node_named(QStringLiteral("a")));
    }

    void empty_entries_in_the_node_list_are_skipped()
    {
        state->cloud_manager->node_list = {nullptr, make_node(QStringLiteral("a"), true)};
        select->refresh_cloud_nodes();
        QCOMPARE(texts(), (QStringList{"Please select", "Launch New", "a"}));
        QCOMPARE(state->current_ready_node->name, QStringLiteral("a"));
    }
};

QTEST_MAIN(TestCloudNodeSelect)
#include "tst_cloud_node_select.moc"
