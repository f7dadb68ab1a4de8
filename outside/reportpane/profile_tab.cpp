#include "reportpane/profile_tab.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantrel {

ProfileTab::ProfileTab(const Args &args)
    : Tab(args.tab_id, args.tab_name, args.runtimecontext), cloud_node(args.cloud_node), profile_uuid(args.profile_uuid)
{
}

void ProfileTab::_create_widgets()
{
    auto *layout = new QVBoxLayout(tab_widget);
    auto *label = new QLabel(tab_widget);
    label->setTextFormat(Qt::PlainText);
    label->setText(QStringLiteral("Profile ") + profile_uuid + QStringLiteral(": no cloud node is reachable."));
    layout->addWidget(label);
    layout->addStretch();
}

bool ProfileTab::open(const std::optional<QVariantMap> &) { return true; }

}  // namespace vantrel
