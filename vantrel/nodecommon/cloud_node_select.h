#pragma once
// The toolbar's cloud node selector: "Cloud Node" and a combo of "Please select", "Launch New"
// and the ready nodes. It keeps the application's current ready node and announces changes
// through the signal registry. GUI thread.

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace vantrelcore {
class CloudManager;
class CloudNode;
class Logger;
}  // namespace vantrelcore
namespace runtimecontext {
class AppState;
}

namespace vantrel {

class CloudNodeSelect : public QWidget {
    Q_OBJECT

public:
    static inline const QString PLEASE_SELECT = QStringLiteral("PLEASE_SELECT");
    static inline const QString LAUNCH_NEW = QStringLiteral("LAUNCH_NEW");

    CloudNodeSelect(QWidget *parent, std::shared_ptr<vantrelcore::CloudManager> cloud_manager,
                    runtimecontext::AppState *runtimecontext);

    // Rebuilds the entries from the cloud manager's ready nodes, then shows the node shown
    // before when it is still ready, else the next node in line, and makes it current.
    virtual void refresh_cloud_nodes();
    void add_default_items();

    vantrelcore::Logger &logger;
    std::shared_ptr<vantrelcore::CloudManager> cloud_manager;
    runtimecontext::AppState *runtimecontext;

    QPointer<QVBoxLayout> verticalLayout;
    QPointer<QHBoxLayout> horizontalLayout;
    QPointer<QLabel> cloud_node_label;
    QPointer<QComboBox> cloud_node_combobox;

    void _update_current_ready_node(const std::shared_ptr<vantrelcore::CloudNode> &new_node = nullptr,
                                    bool notify_others = true);
    void _selected_cloud_node_changed();

private:
    void _setup_ui();
};

}  // namespace vantrel
