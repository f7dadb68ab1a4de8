// The light and dark palettes of AppStarter and the palette dump.
#include "launcher/app_starter.h"

#include <QMetaEnum>
#include <QStringList>

namespace vantrel {

namespace {

using G = QPalette::ColorGroup;
using R = QPalette::ColorRole;

// One entry of a palette table: a role, its colour and, if the colour holds for a single group,
// that group. The field order matters, since the tables below fill the fields by position.
struct Row {
    std::optional<G> group;  // none: every group
    R role;
    // Red, green and blue from 0 to 255; QColor turns a value outside that range into an invalid
    // colour.
    int r, g, b;
};

// Writes the rows into the palette in the order given, so a later row for the same group and role
// replaces an earlier one. Roles without a row keep what the palette already had.
void set_rows(QPalette &palette, std::initializer_list<Row> rows)
{
    for (const Row &row : rows) {
        const QColor color(row.r, row.g, row.b);
        // The overload without a group sets the role for all groups at once. The group is
        // therefore read only after the test that there is one.
        if (row.group)
            palette.setColor(*row.group, row.role, color);
        else
            palette.setColor(row.role, color);
    }
}

// Stands in the group column of the tables and means an empty optional, not the enumerator of
// QPalette, so such rows take the branch without a group in set_rows.
constexpr std::optional<G> ALL = std::nullopt;

}  // namespace

// Switches the whole application to the light look. The palette is built on the first call and
// kept in light_palette, so later switches only apply it.
void AppStarter::set_light_theme()
{
    if (!light_palette) {
        QPalette palette;
        // G::Current is no fourth set of colours: Qt maps it to the palette's current group, which
        // is Active in a new palette. Its rows come after the Active ones and overwrite them, so
        // the two must carry the same numbers, such as 165, 205, 255 for Highlight.
        set_rows(palette, {
            {ALL, R::WindowText, 0, 0, 0},
            {ALL, R::Button, 236, 236, 236},
            {ALL, R::Light, 255, 255, 255},
            {ALL, R::Midlight, 245, 245, 245},
            {ALL, R::Dark, 191, 191, 191},
            {ALL, R::Mid, 169, 169, 169},
            {ALL, R::Text, 0, 0, 0},
            {ALL, R::BrightText, 255, 255, 255},
            {ALL, R::ButtonText, 0, 0, 0},
            {G::Active, R::Base, 255, 255, 255},
            {G::Disabled, R::Base, 236, 236, 236},
            {G::Inactive, R::Base, 255, 255, 255},
            {G::Current, R::Base, 255, 255, 255},
            {ALL, R::Window, 236, 236, 236},
            {ALL, R::Shadow, 0, 0, 0},
            {G::Active, R::Highlight, 165, 205, 255},
            {G::Disabled, R::Highlight, 212, 212, 212},
            {G::Inactive, R::Highlight, 212, 212, 212},
            {G::Current, R::Highlight, 165, 205, 255},
            {ALL, R::HighlightedText, 0, 0, 0},
            {G::Active, R::Link, 9, 79, 209},
            {G::Disabled, R::Link, 0, 0, 255},
            {G::Inactive, R::Link, 0, 0, 255},
            {G::Current, R::Link, 9, 79, 209},
            {ALL, R::LinkVisited, 255, 0, 255},
            {ALL, R::AlternateBase, 245, 245, 245},
            {ALL, R::ToolTipBase, 255, 255, 255},
            {ALL, R::ToolTipText, 0, 0, 0},
            {ALL, R::PlaceholderText, 0, 0, 0},
            {ALL, R::NoRole, 0, 0, 0},
        });
        light_palette = palette;
    }
    QApplication::setPalette(*light_palette);
    // An empty style sheet removes the one set_dark_theme() installed; otherwise the dark tooltip
    // style would outlast the switch to light.
    app->setStyleSheet(QString());
}

// Counterpart of set_light_theme(): it builds dark_palette once, then applies it together with a
// style sheet for the tooltips.
void AppStarter::set_dark_theme()
{
    if (!dark_palette) {
        QPalette palette;
        set_rows(palette, {
            {ALL, R::WindowText, 255, 255, 255},
            {ALL, R::Button, 50, 50, 50},
            {ALL, R::Light, 55, 55, 55},
            {ALL, R::Midlight, 52, 52, 52},
            {ALL, R::Dark, 191, 191, 191},
            {ALL, R::Mid, 36, 36, 36},
            {ALL, R::Text, 255, 255, 255},
            {ALL, R::BrightText, 55, 55, 55},
            {G::Active, R::ButtonText, 255, 255, 255},
            {G::Disabled, R::ButtonText, 255, 255, 255},
            {G::Inactive, R::ButtonText, 0, 0, 0},
            {G::Current, R::ButtonText, 255, 255, 255},
            {G::Active, R::Base, 23, 23, 23},
            {G::Disabled, R::Base, 50, 50, 50},
            {G::Inactive, R::Base, 23, 23, 23},
            {G::Current, R::Base, 23, 23, 23},
            {ALL, R::Window, 50, 50, 50},
            {ALL, R::Shadow, 0, 0, 0},
            {G::Active, R::Highlight, 49, 79, 120},
            {G::Disabled, R::Highlight, 54, 54, 54},
            {G::Inactive, R::Highlight, 54, 54, 54},
            {G::Current, R::Highlight, 49, 79, 120},
            {ALL, R::HighlightedText, 255, 255, 255},
            {G::Active, R::Link, 53, 134, 255},
            {G::Disabled, R::Link, 48, 140, 198},
            {G::Inactive, R::Link, 48, 140, 198},
            {G::Current, R::Link, 53, 134, 255},
            {ALL, R::LinkVisited, 255, 0, 255},
            {ALL, R::AlternateBase, 152, 152, 152},
            {ALL, R::ToolTipBase, 255, 255, 255},
            {ALL, R::ToolTipText, 0, 0, 0},
            {ALL, R::NoRole, 0, 0, 0},
        });
        dark_palette = palette;
    }
    // The table above has no row for the placeholder text. Its grey is written into the kept
    // palette on each call, which changes nothing after the first.
    set_rows(*dark_palette, {{ALL, R::PlaceholderText, 95, 95, 95}});
    app->setStyleSheet(DARK_TOOLTIP_STYLE_SHEET);
    QApplication::setPalette(*dark_palette);
}

// Prints the application's present palette as setColor statements, one for a role whose groups
// agree and one per group otherwise. The colours come from the palette in use, while the detected
// mode only picks the variable name in the output.
void AppStarter::_print_palette()
{
    const bool is_dark_mode = detect_dark_mode();
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    const QMetaEnum groups = QMetaEnum::fromType<QPalette::ColorGroup>();
    // Ascending values, each once (the enumerations hold aliases), without the counters.
    const auto values = [](const QMetaEnum &meta, const QStringList &skip) {
        QList<int> out;
        for (int i = 0; i < meta.keyCount(); ++i) {
            // A value already in the list is an alias: Normal equals Active, so it is dropped. For
            // the groups this leaves Active, Disabled, Inactive and Current.
            if (skip.contains(QString::fromLatin1(meta.key(i))) || out.contains(meta.value(i)))
                continue;
            out << meta.value(i);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const QList<int> role_values = values(roles, {QStringLiteral("NColorRoles")});
    const QList<int> group_values = values(groups, {QStringLiteral("NColorGroups"), QStringLiteral("All")});
    const QPalette palette = app->palette();
    for (int role : role_values) {
        const auto plt = static_cast<QPalette::ColorRole>(role);
        std::optional<QColor> first_color;
        bool group_has_different_color = false;
        for (int group : group_values) {
            const QColor color = palette.color(static_cast<QPalette::ColorGroup>(group), plt);
            // The first group is the reference for the others. Only red, green and blue are
            // compared, so a difference in alpha alone does not count.
            if (!first_color)
                first_color = color;
            else if (color.red() != first_color->red() || color.green() != first_color->green()
                     || color.blue() != first_color->blue())
                group_has_different_color = true;
        }
        // With the dark palette, Base is 23, 50, 23 and 23 across the groups and gives four lines;
        // Window is 50 in each and gives one.
        if (group_has_different_color) {
            for (int group : group_values)
                _print_palette_entry(plt, is_dark_mode, static_cast<QPalette::ColorGroup>(group));
        } else {
            _print_palette_entry(plt, is_dark_mode);
        }
    }
}

// Builds one statement as text. Without a group it reads the colour of the current group, which
// stands for the rest because _print_palette() found them equal.
void AppStarter::_print_palette_entry(QPalette::ColorRole plt, bool is_dark_mode, std::optional<QPalette::ColorGroup> group)
{
    const QColor color = group ? app->palette().color(*group, plt) : app->palette().color(plt);
    const QString name = is_dark_mode ? QStringLiteral("dark_palette") : QStringLiteral("light_palette");
    const QString role_name = QString::fromLatin1(QMetaEnum::fromType<QPalette::ColorRole>().valueToKey(plt));
    // The second closing parenthesis ends the setColor call that the text built below opens.
    const QString rgb = QStringLiteral("QColor(%1, %2, %3))").arg(color.red()).arg(color.green()).arg(color.blue());
    if (group) {
        const QString group_name = QString::fromLatin1(QMetaEnum::fromType<QPalette::ColorGroup>().valueToKey(*group));
        print_line(false, QStringLiteral("self.") + name + QStringLiteral(".setColor(QPalette.ColorGroup.") + group_name
                              + QStringLiteral(", QPalette.ColorRole.") + role_name + QStringLiteral(", ") + rgb
                              + QStringLiteral("  # generated code - changes by color group!"));
    } else {
        print_line(false, QStringLiteral("self.") + name + QStringLiteral(".setColor(QPalette.ColorRole.") + role_name
                              + QStringLiteral(", ") + rgb + QStringLiteral("  # generated code"));
    }
}

}  // namespace vantrel
