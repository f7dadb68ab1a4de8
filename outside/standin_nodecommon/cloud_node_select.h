#pragma once
// Stand-in of the toolbar's cloud node selector: "Cloud Node" and a combo of "Please select",
// "Launch New" and the ready nodes (none without a cloud). GUI thread.

#include <QComboBox>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace vantrelcore {
class CloudManager;
}
namespace runtimecontext {
class AppState;
}

namespace vantrel {

class CloudNodeSelect : public QWidget {
    Q_OBJECT

public:
    CloudNodeSelect(QWidget *parent, std::shared_ptr<vantrelcore::CloudManager> cloud_manager,
                    runtimecontext::AppState *runtimecontext);

    // Rebuilds the combo with its signals blocked, then shows the node shown before when it is
    // still ready, else the first ready node, and makes it the current ready node.
    virtual void refresh_cloud_nodes();

    std::shared_ptr<vantrelcore::CloudManager> cloud_manager;
    runtimecontext::AppState *runtimecontext;
    QPointer<QComboBox> cloud_node_combobox;

private:
    void _on_selection_changed(int index);
};

}  // namespace vantrel
