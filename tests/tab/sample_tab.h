/*
 * Supplies a concrete tab whose commands are either a fixed set or whatever a test's hook creates.
 * A test constructs it, may assign the hook, and then calls init(), which is when the commands get
 * made. The standard handlers append their command's name to one shared list, so a test can
 * compare that list with its clicks. Opening only keeps its argument for inspection.
 */
#pragma once
// A concrete tab for the tests: a two-level toolbar command with a child, a plain toolbar
// command and a pop-up root with one entry. Tests may replace the commands before init().

#include <QStringList>
#include <functional>

#include "tab/tab.h"

class SampleTab : public vantrel::Tab {
public:
    using vantrel::Tab::Tab;

    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override
    {
        opened_with = open_dict;
        return true;
    }

    using vantrel::Tab::register_thread_member;
    using vantrel::Tab::_status_timeout;

    // When set, replaces the standard commands.
    std::function<void(SampleTab &)> actions_hook;
    // The commands run, in order.
    QStringList triggered;
    // Empty before open() and also after open() without a map, so it does not tell the two apart.
    std::optional<QVariantMap> opened_with;

protected:
    void _create_widgets() override {}

    void _create_actions() override
    {
        // Returning here keeps the standard commands out, so tab_action_list holds just what the
        // hook created.
        if (actions_hook) {
            actions_hook(*this);
            return;
        }
        create_action(QStringLiteral("analyze"),
                      {.text = QStringLiteral("Analyze"),
                       .on_action = [this] {
                           triggered << QStringLiteral("analyze");
                           show_toolbar_sub_menu(QStringLiteral("analyze"));
                       },
                       .location = QStringLiteral("both"),
                       .tooltip = QStringLiteral("Analyze the data")});
        // The two parent names are looked up separately: one for the main menu of "analyze", one
        // for its pop-up menu and toolbar level.
        create_action(QStringLiteral("stats"),
                      {.text = QStringLiteral("Statistics"),
                       .on_action = [this] { triggered << QStringLiteral("stats"); },
                       .location = QStringLiteral("both"),
                       .shortcut = QStringLiteral("Ctrl+T"),
                       .menu_parent_name = QStringLiteral("analyze"),
                       .toolbar_parent_name = QStringLiteral("analyze")});
        create_action(QStringLiteral("refresh"),
                      {.text = QStringLiteral("Refresh"),
                       .on_action = [this] { triggered << QStringLiteral("refresh"); },
                       .location = QStringLiteral("toolbar")});
        // Accepted without a handler because it is a pop-up action that names no parent.
        create_action(QStringLiteral("cell_menu"), {.location = QStringLiteral("popup")});
        create_action(QStringLiteral("copy_cell"),
                      {.text = QStringLiteral("Copy"),
                       .on_action = [this] { triggered << QStringLiteral("copy_cell"); },
                       .location = QStringLiteral("popup"),
                       .popup_parent_name = QStringLiteral("cell_menu")});
    }
};
