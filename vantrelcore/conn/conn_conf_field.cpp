#include "vantrelcore/conn/conn_conf_field.h"

#include <QStringList>

namespace vantrelcore {

ConnConfField ConnConfField::form(const QString &name, const UIMap &ui_map, ConnFieldKind kind)
{
    ConnConfField f;
    f.name = name;
    f.kind = kind;
    f.metadata.insert(UI_MAP_KEY, QVariant::fromValue(ui_map));
    f.is_required = ui_map.is_required;
    f.is_secret = ui_map.is_password;
    return f;
}

ConnConfField ConnConfField::plain(const QString &name, ConnFieldKind kind, bool is_required, bool is_secret)
{
    ConnConfField f;
    f.name = name;
    f.kind = kind;
    f.is_required = is_required;
    f.is_secret = is_secret;
    return f;
}

std::optional<UIMap> ConnConfField::ui_map() const
{
    const auto it = metadata.constFind(UI_MAP_KEY);
    if (it == metadata.constEnd() || !it->canConvert<UIMap>())
        return std::nullopt;
    return it->value<UIMap>();
}

QString ConnConfField::visible_name() const
{
    const auto map = ui_map();
    return map && !map->visible_name.isEmpty() ? map->visible_name : name;
}

QVariant ConnConfField::default_value() const
{
    if (kind == ConnFieldKind::TEXT_LIST)
        return QStringList();
    const auto map = ui_map();
    return map ? map->default_value : QString();
}

}  // namespace vantrelcore
