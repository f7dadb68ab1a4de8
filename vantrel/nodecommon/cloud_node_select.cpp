#include "nodecommon/cloud_node_select.h"

#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/log_manager.h"

#include <QSpacerItem>
#include <algorithm>

namespace vantrel {

CloudNodeSelect::CloudNodeSelect(QWidget *parent, std::shared_ptr<vantrelcore::CloudManager> cloud_manager,
                                 runtimecontext::AppState *runtimecontext)
    : QWidget(parent), logger(vantrelcore::log_manager_glbl.get_logger()), cloud_manager(std::move(cloud_manager)),
      runtimecontext(runtimecontext)
{
    _setup_ui();
    connect(cloud_node_combobox, &QComboBox::currentIndexChanged, this, &CloudNodeSelect::_selected_cloud_node_changed);
}

void CloudNodeSelect::_setup_ui()
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
    setSizePolicy(policy);
    setWindowTitle(QString());
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cloud_node_label = new QLabel(QStringLiteral("Cloud Node"), this);
    cloud_node_label->setObjectName(QStringLiteral("cloud_node_label"));
    horizontalLayout->addWidget(cloud_node_label);
    cloud_node_combobox = new QComboBox(this);
    cloud_node_combobox->setObjectName(QStringLiteral("cloud_node_combobox"));
    QSizePolicy combo_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    combo_policy.setHorizontalStretch(0);
    combo_policy.setVerticalStretch(0);
    combo_policy.setHeightForWidth(cloud_node_combobox->sizePolicy().hasHeightForWidth());
    cloud_node_combobox->setSizePolicy(combo_policy);
    horizontalLayout->addWidget(cloud_node_combobox);
    verticalLayout->addLayout(horizontalLayout);
}

void CloudNodeSelect::add_default_items()
{
    cloud_node_combobox->clear();
    cloud_node_combobox->addItem(QStringLiteral("Please select"), PLEASE_SELECT);
    if (vantrelcore::CoreDef::DEBUG && cloud_manager) {
        // The local test node joins the list once: a new one at every refresh would list the
        // same node again and again. The list is shared with the refresh jobs: under its lock.
        QMutexLocker lock(&cloud_manager->lock());
        const bool listed = std::any_of(cloud_manager->node_list.cbegin(), cloud_manager->node_list.cend(), [](const auto &node) {
            return node && vantrelcore::LocalTestCloudNode::is_local(*node);
        });
        if (!listed) {
            auto node = std::make_shared<vantrelcore::LocalTestCloudNode>(vantrelcore::NodeState::RUNNING);
            node->ready = true;
            cloud_manager->node_list.append(node);
        }
    }
    cloud_node_combobox->addItem(QStringLiteral("Launch New"), LAUNCH_NEW);
}

void CloudNodeSelect::refresh_cloud_nodes()
{
    cloud_node_combobox->blockSignals(true);
    std::shared_ptr<vantrelcore::CloudNode> chosen;
    bool notify = true;
    try {
        const QVariant remembered = cloud_node_combobox->currentData();
        cloud_node_combobox->clear();
        add_default_items();
        if (cloud_manager) {
            // A refresh job rewrites the listed nodes in place, under the list's lock, on its own
            // thread: their flags and texts are read under that lock too, or a name could be read
            // while it is being replaced. The lock is let go before the chosen node is selected
            // below, whose announcement runs other handlers.
            QMutexLocker lock(&cloud_manager->lock());
            for (const auto &node : std::as_const(cloud_manager->node_list))
                if (node && node->ready)
                    cloud_node_combobox->addItem(node->name, node->uuid);
            const QString remembered_text = remembered.toString();
            if (remembered.isValid() && (remembered_text == PLEASE_SELECT || remembered_text == LAUNCH_NEW)) {
                chosen = cloud_manager->get_ready_node_next_in_line();
            } else {
                const auto kept = cloud_manager->find_node_by_uuid(remembered_text);
                if (kept && kept->ready) {
                    chosen = kept;
                    notify = false;
                } else {
                    chosen = cloud_manager->get_ready_node_next_in_line();
                }
            }
        }
    } catch (...) {
        // The combo never stays blocked, whatever failed while its entries were rebuilt or the
        // node was chosen; no node was chosen, so the current one stays, and the failure goes
        // on to the caller.
        cloud_node_combobox->blockSignals(false);
        cloud_node_combobox->adjustSize();
        throw;
    }
    cloud_node_combobox->blockSignals(false);
    // Selecting the chosen entry runs _selected_cloud_node_changed, which announces a change.
    _update_current_ready_node(chosen, notify);
    cloud_node_combobox->adjustSize();
}

void CloudNodeSelect::_update_current_ready_node(const std::shared_ptr<vantrelcore::CloudNode> &new_node, bool notify_others)
{
    if (!new_node)
        return;
    bool changed = false;
    QString uuid;
    int index = -1;
    {
        // The node may be a listed one, which a refresh job rewrites under the list's lock.
        QMutexLocker lock(cloud_manager ? &cloud_manager->lock() : nullptr);
        uuid = new_node->uuid;
        index = cloud_node_combobox->findData(uuid);
    }
    if (index > 0) {
        cloud_node_combobox->setCurrentIndex(index);
        changed = runtimecontext->current_ready_node != new_node;
        runtimecontext->current_ready_node = new_node;
    } else {
        logger.debug(QStringLiteral("Could not find node index in combo ") + uuid);
    }
    if (changed && notify_others && runtimecontext->signals)
        runtimecontext->signals->on_selected_cloud_node_changed();
}

void CloudNodeSelect::_selected_cloud_node_changed()
{
    const QVariant data = cloud_node_combobox->currentData();
    if (!data.isValid()) {
        logger.debug(QStringLiteral("selected_node_uuid should not be none?"));
        return;
    }
    const QString uuid = data.toString();
    if (uuid == LAUNCH_NEW) {
        if (runtimecontext->signals)
            runtimecontext->signals->on_create_new_node();
        return;
    }
    if (uuid == PLEASE_SELECT || !cloud_manager)
        return;
    if (const auto node = cloud_manager->find_node_by_uuid(uuid))
        _update_current_ready_node(node);
}

}  // namespace vantrel
