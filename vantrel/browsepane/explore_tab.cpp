// Construction, page layout, commands and their visibility.
#include "browsepane/explore_tab.h"

#include <QKeyEvent>
#include <QMainWindow>
#include <QToolBar>
#include <algorithm>

#include "alertbox/msg_box.h"
#include "browsepane/run_script_thread.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"

namespace vantrel {

using vantrelcore::VTLConn;

ExploreTab::ExploreTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                       ExploreTaskPtr explore_task, TabState state)
    : Tab(tab_id, tab_name, runtimecontext, {}, state), explore_task(std::move(explore_task))
{
    if (!this->explore_task)
        throw vantrelcore::VTLError(QStringLiteral("An Explore tab needs an explore task"));
    register_thread_member(QStringLiteral("run_script_thread"), &run_script_thread);
}

ExploreTab::~ExploreTab()
{
    // The explorers go first: their widgets hang on the page, and their slots in the
    // application state are cleared as they go.
    connection_explorers.clear();
    if (toolbar_title)
        delete toolbar_title.data();
}

void ExploreTab::_create_widgets()
{
    primary_h_layout = new QHBoxLayout(tab_widget);
    primary_h_layout->setObjectName(QStringLiteral("primary_h_layout"));
    primary_h_layout->setContentsMargins(0, 0, 0, 0);

    conn_type_list_widget = new ExploreListWidget(tab_widget, runtimecontext);
    conn_type_list_widget->setObjectName(QStringLiteral("conn_type_list_widget"));
    conn_type_list_widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    conn_type_list_widget->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QSizePolicy list_policy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    list_policy.setHorizontalStretch(0);
    list_policy.setVerticalStretch(0);
    list_policy.setHeightForWidth(conn_type_list_widget->sizePolicy().hasHeightForWidth());
    conn_type_list_widget->setSizePolicy(list_policy);
    conn_type_list_widget->setMaximumSize(190, 50000);
    conn_type_list_widget->setSpacing(5);
    change_font_size(conn_type_list_widget, {.increment_size = 1});
    conn_type_list_widget->setFrameShape(QFrame::NoFrame);
    conn_type_list_widget->setIconSize(QSize(35, 35));
    connect(conn_type_list_widget, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem *, QListWidgetItem *) { _on_current_conn_type_changed(); });
    primary_h_layout->addWidget(conn_type_list_widget);

    primary_v_layout = new QVBoxLayout();
    primary_v_layout->setObjectName(QStringLiteral("primary_v_layout"));
    primary_v_layout->setContentsMargins(0, 10, 0, 0);
    secondary_v_layout = new QVBoxLayout();
    secondary_v_layout->setObjectName(QStringLiteral("secondary_v_layout"));
    secondary_v_layout->setContentsMargins(13, 0, 0, 0);
    h_layout_inside_secondary_v_layout = new QHBoxLayout();
    h_layout_inside_secondary_v_layout->setObjectName(QStringLiteral("h_layout_inside_secondary_v_layout"));
    selected_key_line_edit = new QLineEdit(tab_widget);
    selected_key_line_edit->setObjectName(QStringLiteral("selected_key_line_edit"));
    selected_key_line_edit->setPlaceholderText(QStringLiteral("Type or select an item above"));
    h_layout_inside_secondary_v_layout->addWidget(selected_key_line_edit);
    button_box = new QDialogButtonBox(tab_widget);
    button_box->setObjectName(QStringLiteral("buttonBox"));
    button_box->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    button_box->setContentsMargins(10, 10, 10, 10);
    button_box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    h_layout_inside_secondary_v_layout->addWidget(button_box, 0, Qt::AlignRight);
    secondary_v_layout->addLayout(h_layout_inside_secondary_v_layout);

    container_v_layout = new QVBoxLayout();
    container_v_layout->setObjectName(QStringLiteral("container_v_layout"));
    container_v_layout->setContentsMargins(0, 10, 0, 0);
    container_v_layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    container_v_layout->addLayout(primary_v_layout);
    container_v_layout->addLayout(secondary_v_layout);
    primary_h_layout->addLayout(container_v_layout);
    primary_h_layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    primary_v_layout->setAlignment(Qt::AlignTop);
    primary_v_layout->addStretch(100);

    toolbar_title = new QLabel(mainframe());
    toolbar_title->setObjectName(QStringLiteral("toolbar_title"));
    toolbar_title->setText(QString());
    toolbar_title->setContentsMargins(10, 10, 10, 10);
    change_font_size(toolbar_title, {.increment_size = 4});
    toolbar_title->hide();
    toolbar_title_action = nullptr;

    // The rest of the construction needs the page: the tab's services, its explorers, its
    // connections and its task. It runs here, before the commands are made, because the tab
    // framework offers no hook after them; nothing below touches a command (the rebuilt list
    // has no current entry, so no visibility is applied), so the order cannot be seen.
    explore_result = nullptr;
    api_manager = std::make_shared<vantrelcore::APIManager>(runtimecontext->cloud_manager);
    source_conn_conf = nullptr;
    preview_manager = std::make_unique<PreviewManager>(tab_widget, runtimecontext, primary_v_layout.data(),
                                                       [this] { on_preview_ready(); });
    connection_explorer_types = default_explorer_types();
    _create_connection_explorers();
    create_event_handlers();
    _connect_to_global_signals();
    setup_visibility();
    update_explore_task(explore_task);
    // The operation goes with the tab: once the tab is gone it answers with no key.
    std::function<QString()> key_of_tab = [tab = QPointer<ExploreTab>(this)] {
        return tab ? tab->_get_selected_key() : QString();
    };
    if (explore_task->temporary_task)
        runtimecontext->get_explorer_selected_key_temp = key_of_tab;
    else
        runtimecontext->get_explorer_selected_key = key_of_tab;
}

bool ExploreTab::open(const std::optional<QVariantMap> &) { return true; }

IExploreConnections *ExploreTab::active_conn_explorer() const
{
    return explore_task && explore_task->temporary_task ? runtimecontext->active_conn_explorer_temp
                                                        : runtimecontext->active_conn_explorer;
}

void ExploreTab::set_active_conn_explorer(IExploreConnections *explorer)
{
    if (explore_task && explore_task->temporary_task)
        runtimecontext->active_conn_explorer_temp = explorer;
    else
        runtimecontext->active_conn_explorer = explorer;
}

void ExploreTab::on_preview_ready() { button_box->button(QDialogButtonBox::Ok)->setEnabled(true); }

void ExploreTab::create_event_handlers()
{
    connect(button_box, &QDialogButtonBox::accepted, this, &ExploreTab::_on_ok);
    connect(button_box, &QDialogButtonBox::rejected, this, &ExploreTab::_on_cancel);
    // Enter in the key field confirms the typed key as OK does. The page is no dialog, so its
    // OK button is no default button: without this, Enter in the field that invites typing a
    // key would do nothing at all.
    connect(selected_key_line_edit, &QLineEdit::returnPressed, this, [this] {
        if (QPushButton *ok = button_box->button(QDialogButtonBox::Ok); ok && ok->isEnabled())
            ok->click();
    });
}

void ExploreTab::_connect_to_global_signals()
{
    signals()->connect_to_on_explore_select_key(this, [this](const QString &key) { _on_explore_select_key(key); });
    // A dialog's tab never quick-loads, whatever task it is handed later: the task it was built
    // for decides once. _on_quick_load also returns for a temporary task of the moment.
    if (!explore_task->temporary_task)
        signals()->connect_to_on_quick_load(this, [this] { _on_quick_load(); });
}

void ExploreTab::_create_actions()
{
    create_action(QStringLiteral("explore_menu"), {.text = QStringLiteral("Explore"), .location = QStringLiteral("main_menu")});
    const QString menu = QStringLiteral("explore_menu");
    IconManager *i = icons();
    create_action(ACTION_NAME_RELOAD, {.text = QStringLiteral("Reload"), .icon = i->reload_icon(),
                                       .on_action = [this] { _on_reload(); }, .tooltip = QStringLiteral("Reload"),
                                       .menu_parent_name = menu});
    create_action(ACTION_NAME_COPY, {.text = QStringLiteral("Copy"), .icon = i->copy_icon(),
                                     .on_action = [this] { _on_copy(); },
                                     .tooltip = QStringLiteral("Copy selected files and folders"),
                                     .menu_parent_name = menu});
    create_action(ACTION_NAME_PASTE, {.text = QStringLiteral("Paste"), .icon = i->copy_icon(),
                                      .on_action = [this] { _on_paste(); },
                                      .tooltip = QStringLiteral("Paste selected files and folders"),
                                      .menu_parent_name = menu});
    create_action(ACTION_NAME_UPLOAD, {.text = QStringLiteral("Upload"), .icon = i->upload_icon(),
                                       .on_action = [this] { _on_upload(); },
                                       .tooltip = QStringLiteral("Upload to this target"),
                                       .shortcut = QStringLiteral("Ctrl+U"), .menu_parent_name = menu});
    create_action(ACTION_NAME_DOWNLOAD, {.text = QStringLiteral("Download"), .icon = i->download_icon(),
                                         .on_action = [this] { _on_download(); },
                                         .tooltip = QStringLiteral("Download this item(s)"),
                                         .shortcut = QStringLiteral("Ctrl+D"), .menu_parent_name = menu});
    create_action(ACTION_NAME_RUN_SCRIPT, {.text = QStringLiteral("Run Script"), .icon = i->run_script_icon(),
                                           .on_action = [this] { _on_run_script(); },
                                           .tooltip = QStringLiteral("Run this script on node"),
                                           .shortcut = QStringLiteral("Ctrl+R"), .menu_parent_name = menu});
    create_action(ACTION_NAME_NEW_FOLDER, {.text = QStringLiteral("New Folder"), .icon = i->new_folder_icon(),
                                           .on_action = [this] { _on_new_folder(); },
                                           .tooltip = QStringLiteral("Add new folder"),
                                           .shortcut = QStringLiteral("Ctrl+N"), .menu_parent_name = menu});
    create_action(ACTION_NAME_DELETE, {.text = QStringLiteral("Delete"), .icon = i->delete_icon(),
                                       .on_action = [this] { _on_delete(); },
                                       .tooltip = QStringLiteral("Delete selected files and folders"),
                                       .menu_parent_name = menu});
    create_action(ACTION_NAME_INSTALL_DRIVER, {.text = QStringLiteral("Install Driver"),
                                               .icon = i->install_driver_icon(),
                                               .on_action = [this] { _on_install_driver(); },
                                               .tooltip = QStringLiteral("Install Driver on Node"),
                                               .shortcut = QStringLiteral("Ctrl+I"), .menu_parent_name = menu});
    // Ctrl+N is also the main window's Cloud key. The same key on two window-wide actions would
    // trigger neither, so the Explore menu's entry answers it only while the menu is open, and
    // the page claims it while the keyboard focus is inside it (see eventFilter).
    if (TabAction *new_folder = _find_action(ACTION_NAME_NEW_FOLDER); new_folder && new_folder->popup_action)
        new_folder->popup_action->setShortcutContext(Qt::WidgetShortcut);
    if (tab_widget)
        tab_widget->installEventFilter(this);
}

bool ExploreTab::_new_folder_key(QEvent *event) const
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto *key_event = static_cast<QKeyEvent *>(event);
    if (key_event->keyCombination() != QKeyCombination(Qt::ControlModifier, Qt::Key_N))
        return false;
    const TabAction *new_folder = _find_action(ACTION_NAME_NEW_FOLDER);
    return new_folder && new_folder->popup_action && new_folder->popup_action->isVisible()
           && new_folder->popup_action->isEnabled();
}

bool ExploreTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != tab_widget || !_new_folder_key(event))
        return Tab::eventFilter(watched, event);
    // Accepting the override turns the key into a key press for the page instead of a shortcut.
    event->accept();
    if (event->type() == QEvent::KeyPress)
        _find_action(ACTION_NAME_NEW_FOLDER)->popup_action->trigger();
    return true;
}

// Copy stays: the window's copy command reaches the tab's own copy of files and folders.
QStringList ExploreTab::mainframe_actions_to_hide()
{
    return {QStringLiteral("save"), QStringLiteral("save_as"), QStringLiteral("save_toolbar"),
            QStringLiteral("rename"), QStringLiteral("export_data"), QStringLiteral("apply_steps")};
}

// ---- Visibility.

void ExploreTab::_set_action_visible(const QString &name, bool visible)
{
    _change_action_visibility(_find_action(name), visible);
}

void ExploreTab::_show_reload_action() { _set_action_visible(ACTION_NAME_RELOAD, true); }
void ExploreTab::_hide_reload_action() { _set_action_visible(ACTION_NAME_RELOAD, false); }
void ExploreTab::_show_upload_action() { _set_action_visible(ACTION_NAME_UPLOAD, true); }
void ExploreTab::_hide_upload_action() { _set_action_visible(ACTION_NAME_UPLOAD, false); }
void ExploreTab::_show_download_action() { _set_action_visible(ACTION_NAME_DOWNLOAD, true); }
void ExploreTab::_hide_download_action() { _set_action_visible(ACTION_NAME_DOWNLOAD, false); }
void ExploreTab::_show_run_script_icon() { _set_action_visible(ACTION_NAME_RUN_SCRIPT, true); }
void ExploreTab::_hide_run_script_icon() { _set_action_visible(ACTION_NAME_RUN_SCRIPT, false); }
void ExploreTab::_show_new_folder_icon() { _set_action_visible(ACTION_NAME_NEW_FOLDER, true); }
void ExploreTab::_hide_new_folder_icon() { _set_action_visible(ACTION_NAME_NEW_FOLDER, false); }
void ExploreTab::_show_install_driver_icon() { _set_action_visible(ACTION_NAME_INSTALL_DRIVER, true); }
void ExploreTab::_hide_install_driver_icon() { _set_action_visible(ACTION_NAME_INSTALL_DRIVER, false); }
void ExploreTab::_show_delete_icon() { _set_action_visible(ACTION_NAME_DELETE, true); }
void ExploreTab::_hide_delete_icon() { _set_action_visible(ACTION_NAME_DELETE, false); }

void ExploreTab::_show_copy_and_paste_actions()
{
    _set_action_visible(ACTION_NAME_COPY, true);
    _set_action_visible(ACTION_NAME_PASTE, true);
}

void ExploreTab::_hide_copy_and_paste_actions()
{
    _set_action_visible(ACTION_NAME_COPY, false);
    _set_action_visible(ACTION_NAME_PASTE, false);
}

void ExploreTab::_change_actions_and_widgets_visibility()
{
    _show_reload_action();
    IExploreConnections *explorer = active_conn_explorer();
    const bool temporary = explore_task->temporary_task;
    auto eligible = [&](std::initializer_list<VTLConn> types) {
        if (temporary || !explorer || !explorer->conn_type)
            return false;
        return std::find(types.begin(), types.end(), *explorer->conn_type) != types.end();
    };
    eligible({VTLConn::S3, VTLConn::NODE_FILE}) ? _show_upload_action() : _hide_upload_action();
    eligible({VTLConn::NODE_FILE, VTLConn::S3}) ? _show_download_action() : _hide_download_action();
    eligible({VTLConn::NODE_FILE}) ? _show_run_script_icon() : _hide_run_script_icon();
    eligible({VTLConn::LOCAL_FILE, VTLConn::NODE_FILE}) ? _show_delete_icon() : _hide_delete_icon();
    if (eligible({VTLConn::S3, VTLConn::NODE_FILE, VTLConn::LOCAL_FILE})) {
        _show_new_folder_icon();
        _show_copy_and_paste_actions();
    } else {
        _hide_new_folder_icon();
        _hide_copy_and_paste_actions();
    }
    eligible({VTLConn::ATHENA, VTLConn::HIVE_HADOOP, VTLConn::MSSQL, VTLConn::ORACLE, VTLConn::AWS_ELASTIC_SEARCH,
              VTLConn::ELASTIC_SEARCH})
        ? _show_install_driver_icon()
        : _hide_install_driver_icon();
    const bool key_field = explorer && explorer->conn_type &&
                           (*explorer->conn_type == VTLConn::LOCAL_FILE || *explorer->conn_type == VTLConn::NODE_FILE ||
                            *explorer->conn_type == VTLConn::S3);
    if (selected_key_line_edit->isVisibleTo(tab_widget) != key_field)
        selected_key_line_edit->setVisible(key_field);
}

QAction *ExploreTab::_toolbar_open_action() const
{
    // The Explore tab does not link the main window's library, so it cannot name the window's
    // action_open member: it finds the tool-bar Open action by its object name instead.
    return mainframe() ? mainframe()->findChild<QAction *>(QStringLiteral("action_main_open_1")) : nullptr;
}

void ExploreTab::reset_toolbar_actions()
{
    if (explore_task->temporary_task && explore_result)
        return;
    Tab::reset_toolbar_actions();
    if (!explore_task->temporary_task)
        return;
    signals()->on_mainframe_toggle_toolbar_action_visibility(false);
    change_actions_visibility(false);
    // The title counts as standing in the tool bar only while an action holds it there: a
    // label shown with no action (it is a child of the main window) is still put in the bar.
    if (toolbar_title_action && toolbar_title->isVisible())
        return;
    toolbar_title->setText(explore_task->toolbar_title);
    toolbar_title->setVisible(true);
    // A window whose tool bar has no Open action still shows the title, at the bar's end.
    if (QAction *open_action = _toolbar_open_action(); open_action && toolbar()->actions().contains(open_action))
        toolbar_title_action = toolbar()->insertWidget(open_action, toolbar_title);
    else
        toolbar_title_action = toolbar()->addWidget(toolbar_title);
}

}  // namespace vantrel
