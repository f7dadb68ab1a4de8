/*
 * Fills a combo box with two fixed rows and the ready cloud nodes, and keeps the application's
 * current ready node in step with the row chosen. refresh_cloud_nodes() rebuilds the rows silently
 * and then selects a node with signals on, so that a refresh and a click by the user both pass
 * through _on_selection_changed(). Each row carries a string, a fixed word or a node's uuid, and
 * that handler decides by it.
 */
#include "standin_nodecommon/cloud_node_select.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"

namespace vantrel {

CloudNodeSelect::CloudNodeSelect(QWidget *parent, std::shared_ptr<vantrelcore::CloudManager> cloud_manager,
                                 runtimecontext::AppState *runtimecontext)
    : QWidget(parent), cloud_manager(std::move(cloud_manager)), runtimecontext(runtimecontext)
{
    setObjectName(QStringLiteral("cloud_node_select"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Cloud Node"), this));
    cloud_node_combobox = new QComboBox(this);
    cloud_node_combobox->setObjectName(QStringLiteral("cloud_node_combobox"));
    layout->addWidget(cloud_node_combobox);
    connect(cloud_node_combobox, &QComboBox::currentIndexChanged, this, &CloudNodeSelect::_on_selection_changed);
}

void CloudNodeSelect::refresh_cloud_nodes()
{
    std::shared_ptr<vantrelcore::CloudNode> kept;
    std::shared_ptr<vantrelcore::CloudNode> next_in_line;
    {
        // Clearing and refilling move the current index, and each move would reach
        // _on_selection_changed() with a half-built list. The blocker must end with this block,
        // since the selection made after it has to be heard.
        const QSignalBlocker blocker(cloud_node_combobox);
        // Has to be read before clear(), which drops the row data along with the rows.
        const QString remembered = cloud_node_combobox->currentData().toString();
        cloud_node_combobox->clear();
        cloud_node_combobox->addItem(QStringLiteral("Please select"), QStringLiteral("PLEASE_SELECT"));
        if (vantrelcore::CoreDef::DEBUG && cloud_manager) {
            // The local test node joins the list once, not at every refresh.
            const bool listed = std::any_of(cloud_manager->node_list.cbegin(), cloud_manager->node_list.cend(),
                                            [](const auto &node) { return node && vantrelcore::LocalTestCloudNode::is_local(*node); });
            if (!listed) {
                auto node = std::make_shared<vantrelcore::LocalTestCloudNode>(vantrelcore::NodeState::RUNNING);
                // Marked ready here because the loop below leaves out nodes that are not.
                node->ready = true;
                cloud_manager->node_list.append(node);
            }
        }
        cloud_node_combobox->addItem(QStringLiteral("Launch New"), QStringLiteral("LAUNCH_NEW"));
        if (cloud_manager) {
            for (const auto &node : std::as_const(cloud_manager->node_list)) {
                if (!node || !node->ready)
                    continue;
                cloud_node_combobox->addItem(node->name, node->uuid);
                // The node shown before stays when it is still ready; otherwise the first
                // ready node is next in line.
                if (node->uuid == remembered)
                    kept = node;
                else if (!next_in_line)
                    next_in_line = node;
            }
        }
        // The combo has to stand at row 0 when signals come back: currentIndexChanged is emitted
        // only when the index really changes, so selecting a node's row below then reaches the
        // handler even if it had the same row before.
        cloud_node_combobox->setCurrentIndex(0);
    }
    // Without a ready node the selector shows "Please select" and the application keeps the
    // node it held. Showing the chosen node makes it current (announced when it changed).
    const std::shared_ptr<vantrelcore::CloudNode> chosen = kept ? kept : next_in_line;
    if (!chosen)
        return;
    const int index = cloud_node_combobox->findData(chosen->uuid);
    // Rows 0 and 1 are the fixed entries, so two ready nodes sit at rows 2 and 3; findData() gives
    // -1 when nothing matches.
    if (index > 1)
        cloud_node_combobox->setCurrentIndex(index);
}

void CloudNodeSelect::_on_selection_changed(int index)
{
    const QString data = cloud_node_combobox->itemData(index).toString();
    if (data == QLatin1String("LAUNCH_NEW")) {
        {
            // Launch New is a command, not a lasting choice. Going back to row 0 lets the user
            // pick it again, as a second pick of the same row would change no index; the blocker
            // keeps this step from calling the handler again.
            const QSignalBlocker blocker(cloud_node_combobox);
            cloud_node_combobox->setCurrentIndex(0);
        }
        runtimecontext->signals->on_create_new_node();
    } else if (data == QLatin1String("PLEASE_SELECT")) {
        // The application keeps its current node.
        return;
    } else if (cloud_manager) {
        // The row holds only the uuid, so the node object is looked up in the manager's list.
        for (const auto &node : std::as_const(cloud_manager->node_list)) {
            if (node && node->uuid == data) {
                // Compares the pointers, not the uuids: a new object for the same node counts as a
                // change. The current node is set before the signal, so handlers already read the
                // new one.
                const bool changed = runtimecontext->current_ready_node != node;
                runtimecontext->current_ready_node = node;
                if (changed)
                    runtimecontext->signals->on_selected_cloud_node_changed();
                return;
            }
        }
    }
}

}  // namespace vantrel
