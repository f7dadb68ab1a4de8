// The Navigate section, showing and hiding, reloading and the default folder.
#include "disksource/local_file_explorer.h"

#include <QDir>

#include "foldbox/collapsible_box.h"
#include "peekpanel/preview_manager.h"

namespace vantrel {

LocalFileExplorer::LocalFileExplorer(const ExplorerArgs &args)
    : CloudNodeExplorer(args), local_file_meta_tree(0, false)
{
    conn_type = vantrelcore::VTLConn::LOCAL_FILE;
}

void LocalFileExplorer::create_widgets_and_event_handlers()
{
    if (navigate_widget_box)
        return;
    _build_navigate_section(0);
    _show_widget(false);
    connect(navigate_tree_view, &QTreeView::expanded, this, &LocalFileExplorer::_on_tree_view_expand);
    connect(navigate_tree_view, &QTreeView::clicked, this, &LocalFileExplorer::_on_tree_view_item_click);
    connect(navigate_tree_view, &QTreeView::doubleClicked, this, &LocalFileExplorer::_on_tree_view_item_double_click);
}

void LocalFileExplorer::_show_widget(bool show)
{
    if (show) {
        if (!navigate_tree_view->model())
            return;
        navigate_widget_box->expand_layout();
        navigate_widget_box->setVisible(true);
    } else {
        navigate_widget_box->collapse_layout();
        navigate_widget_box->setVisible(false);
    }
}

void LocalFileExplorer::display()
{
    if (!navigate_widget_box)
        create_widgets_and_event_handlers();
    _show_widget(true);
}

void LocalFileExplorer::hide()
{
    // An explorer may be given no preview section; leaving its type still hides its own section.
    if (preview_manager)
        preview_manager->hide();
    if (navigate_widget_box)
        _show_widget(false);
}

void LocalFileExplorer::display_default_data()
{
    _on_browse();
    _set_default_key();
}

// Our lister's top level always holds the home folder under its own path, so the first level is
// always found here; a home folder missing from the top level cannot happen with it.
void LocalFileExplorer::_set_default_key()
{
    QString path = QDir::homePath();
    if (!_go_to_path(path))
        return;
    for (const QString &folder : {QStringLiteral("vantrel"), QStringLiteral("samples"), QStringLiteral("data")}) {
        // Qt writes paths with '/' on every platform, and the lister's keys are joined the same
        // way: joining with the native separator would find nothing where the two differ.
        path = path + QLatin1Char('/') + folder;
        if (!_go_to_path(path))
            return;
    }
}

bool LocalFileExplorer::_go_to_path(const QString &path)
{
    // Before the first listing there is no tree to look in: the path is simply not found.
    if (!_tree_model)
        return false;
    const QModelIndex index = _tree_model->find_by_key(path);
    if (!index.isValid())
        return false;
    navigate_tree_view->expand(index);
    return true;
}

void LocalFileExplorer::_on_browse()
{
    // Every caller builds the widgets first; a listing into a tree that does not exist yet
    // would have nowhere to go, so it builds them rather than fail.
    if (!navigate_widget_box)
        create_widgets_and_event_handlers();
    get_tree_view_elements();
}

void LocalFileExplorer::reload() { _on_browse(); }

}  // namespace vantrel
