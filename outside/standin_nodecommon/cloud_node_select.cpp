#include "standin_nodecommon/cloud_node_select.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"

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
    const QSignalBlocker blocker(cloud_node_combobox);
    cloud_node_combobox->clear();
    cloud_node_combobox->addItem(QStringLiteral("Please select"), QStringLiteral("PLEASE_SELECT"));
    cloud_node_combobox->addItem(QStringLiteral("Launch New"), QStringLiteral("LAUNCH_NEW"));
    cloud_node_combobox->setCurrentIndex(0);
}

void CloudNodeSelect::_on_selection_changed(int index)
{
    const QString data = cloud_node_combobox->itemData(index).toString();
    if (data == QLatin1String("LAUNCH_NEW")) {
        {
            const QSignalBlocker blocker(cloud_node_combobox);
            cloud_node_combobox->setCurrentIndex(0);
        }
        runtimecontext->signals->on_create_new_node();
    } else if (data == QLatin1String("PLEASE_SELECT")) {
        runtimecontext->current_ready_node.reset();
    }
}

}  // namespace vantrel
