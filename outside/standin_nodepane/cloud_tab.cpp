/*
 * Shows a fixed notice that no cloud is reachable; open() succeeds without loading anything, and
 * the launch command answers with the same message as a user error.
 */
#include "standin_nodepane/cloud_tab.h"

#include <QLabel>
#include <QVBoxLayout>

#include "alertbox/msg_box.h"

namespace vantrel {

CloudTab::CloudTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext, TabState state)
    : Tab(tab_id, tab_name, runtimecontext, {}, state)
{
}

void CloudTab::_create_widgets()
{
    auto *layout = new QVBoxLayout(tab_widget);
    layout->addWidget(new QLabel(QStringLiteral("No cloud is reachable."), tab_widget));
    layout->addStretch();
}

bool CloudTab::open(const std::optional<QVariantMap> &) { return true; }

void CloudTab::on_launch() { alertbox->error({.msg = QStringLiteral("No cloud is reachable."), .user_error = true}); }

// The answer is null on every call, so a caller must test the pointer before reading a region from
// it.
CloudRegionDefPtr CloudTab::selected_cloud_region_def() const { return nullptr; }

}  // namespace vantrel
