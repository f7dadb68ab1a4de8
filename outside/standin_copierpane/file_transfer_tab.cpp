/*
 * Shows a fixed notice that no cloud node is reachable; the transfer definition is only kept in
 * the tab, and open() succeeds without starting any work or reading the definition.
 */
#include "standin_copierpane/file_transfer_tab.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantrel {

FileTransferTab::FileTransferTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                                 FileTransferDefPtr file_transfer_def, TabState state)
    : Tab(tab_id, tab_name, runtimecontext, {}, state), file_transfer_def(std::move(file_transfer_def))
{
}

void FileTransferTab::_create_widgets()
{
    auto *layout = new QVBoxLayout(tab_widget);
    layout->addWidget(new QLabel(QStringLiteral("No cloud node is reachable."), tab_widget));
    layout->addStretch();
}

bool FileTransferTab::open(const std::optional<QVariantMap> &) { return true; }

}  // namespace vantrel
