#pragma once
// The per-user node settings that every new cloud node receives as "user_node.conf". One
// process-wide object (user_node_conf_glbl); read and changed on the GUI thread.

#include <QString>

namespace vantrelcore {

class UserNodeConf {
public:
    struct UserSettings {
        // Minutes of inactivity after which a node shuts itself down; 0 or less: never.
        int auto_shut_down_minutes = 90;
    } user_settings;

    // The settings as the INI text a node reads.
    QString get_conf_text() const;
};

extern UserNodeConf user_node_conf_glbl;

}  // namespace vantrelcore
