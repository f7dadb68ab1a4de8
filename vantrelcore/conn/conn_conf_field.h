#pragma once
// What a connection configuration declares about each of its fields: the name, how the
// value is held, whether it is required or secret, and the form metadata (UIMap) from which
// the database explorers build their input rows.

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace vantrelcore {

// Form metadata of one field, stored in the field's metadata under "ui_map".
struct UIMap {
    // The field gets a form row.
    bool auto_display = true;
    // The label; may be empty.
    QString visible_name{};
    bool is_required = false;
    // Initial text of the input; may be empty.
    QString default_value{};
    // Placeholder text of the input; may be empty.
    QString tip{};
    // The input hides what is typed.
    bool is_password = false;

    bool operator==(const UIMap &other) const = default;
};

enum class ConnFieldKind {
    TEXT,       // a text (QString)
    TEXT_LIST,  // a list of texts (QStringList)
    PORT,       // a text holding a TCP port, 1 to 65535
};

class ConnConfField {
public:
    static inline const QString UI_MAP_KEY = QStringLiteral("ui_map");

    QString name;
    // May hold UI_MAP_KEY with a UIMap.
    QVariantMap metadata;
    ConnFieldKind kind = ConnFieldKind::TEXT;
    // Validation refuses an empty value.
    bool is_required = false;
    // Passwords, keys, tokens and connection strings: masked in every text form and left
    // out of dictionary forms unless asked for.
    bool is_secret = false;

    // A field with a form row; required and secret follow the UIMap.
    static ConnConfField form(const QString &name, const UIMap &ui_map, ConnFieldKind kind = ConnFieldKind::TEXT);
    // A field without a form row.
    static ConnConfField plain(const QString &name, ConnFieldKind kind = ConnFieldKind::TEXT, bool is_required = false,
                               bool is_secret = false);

    // The UIMap under UI_MAP_KEY, or none.
    std::optional<UIMap> ui_map() const;
    // The UIMap's visible name when it has one, else the field name.
    QString visible_name() const;
    // The value of a new configuration: the UIMap's default text, an empty list or text.
    QVariant default_value() const;
};

}  // namespace vantrelcore

Q_DECLARE_METATYPE(vantrelcore::UIMap)
