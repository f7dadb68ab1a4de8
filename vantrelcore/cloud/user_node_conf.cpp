/*
 * Formats the node settings as INI text; the default gives the line "auto_shut_down_minutes = 90".
 */
#include "vantrelcore/cloud/user_node_conf.h"

namespace vantrelcore {

UserNodeConf user_node_conf_glbl;

QString UserNodeConf::get_conf_text() const
{
    return QStringLiteral("[user_settings]\nauto_shut_down_minutes = %1\n").arg(user_settings.auto_shut_down_minutes);
}

}  // namespace vantrelcore
