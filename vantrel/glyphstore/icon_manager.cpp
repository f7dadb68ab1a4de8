/*
 * Keeps the application's icons in one shared object, in two groups. reset_icons fills the first
 * group at once and empties the slots of the second, whose accessors build each icon through
 * lazy_icon when it is first asked for. Both groups choose between light and dark pictures by
 * is_dark_mode, so a change of that flag shows only after reset_icons has run again.
 */
#include "glyphstore/icon_manager.h"

#include <QString>

namespace vantrel {

namespace {

QIcon icon_from(const char *path)
{
    QIcon icon;
    icon.addFile(QString::fromLatin1(path));
    return icon;
}

}  // namespace

IconManager::IconManager() = default;

void IconManager::reset_icons()
{
    vantrel_icon = QIcon(QStringLiteral(":/rc/img/vantrel.png"));
    vantrel_mini_icon = QIcon(QStringLiteral(":/rc/img/mini/vantrel.png"));

    open_icon = icon_from(":/rc/img/toolbar/open.png");
    save_icon = icon_from(":/rc/img/toolbar/save.png");
    export_data_icon = icon_from(":/rc/img/toolbar/export.png");
    close_icon = icon_from(":/rc/img/toolbar/close.png");
    cloud_icon = icon_from(":/rc/img/toolbar/cloud.png");
    explore_icon = icon_from(":/rc/img/toolbar/data_lake.png");
    settings_icon = icon_from(":/rc/img/toolbar/settings.png");
    help_icon = icon_from(":/rc/img/toolbar/help.png");

    // The flag is read now and the chosen picture stays in the member; a QIcon copied out before a
    // later reset keeps its old picture.
    txt_icon = icon_from(is_dark_mode ? ":/rc/img/mini/abc_dark.png" : ":/rc/img/mini/abc.png");
    int_icon = icon_from(is_dark_mode ? ":/rc/img/mini/hashtag_dark.png" : ":/rc/img/mini/hashtag.png");
    float_icon = icon_from(is_dark_mode ? ":/rc/img/mini/hashtag2_dark.png" : ":/rc/img/mini/hashtag2.png");
    date_icon = icon_from(is_dark_mode ? ":/rc/img/mini/clock_dark.png" : ":/rc/img/mini/clock.png");
    bool_icon = icon_from(is_dark_mode ? ":/rc/img/mini/check_dark.png" : ":/rc/img/mini/check.png");
    sampling_all_icon = icon_from(is_dark_mode ? ":/rc/img/mini/sampling-all_dark.png"
                                               : ":/rc/img/mini/sampling-all.png");
    sampling_top_icon = icon_from(is_dark_mode ? ":/rc/img/mini/sampling-top_dark.png"
                                               : ":/rc/img/mini/sampling-top.png");
    sampling_bottom_icon = icon_from(is_dark_mode ? ":/rc/img/mini/sampling-bottom_dark.png"
                                                  : ":/rc/img/mini/sampling-bottom.png");
    sampling_random_icon = icon_from(is_dark_mode ? ":/rc/img/mini/sampling-random_dark.png"
                                                  : ":/rc/img/mini/sampling-random.png");

// The variadic tail lets one macro serve both kinds of list entry, with one path or with two,
// since clearing a slot needs only the name.
#define VANTREL_EMPTY_SLOT(name, ...) _##name.reset();
    VANTREL_LAZY_ICONS(VANTREL_EMPTY_SLOT, VANTREL_EMPTY_SLOT)
#undef VANTREL_EMPTY_SLOT
}

// A null dark_path means the icon has one picture for both themes: in dark mode it still gets
// light_path. A filled slot ignores both paths and the flag.
QIcon IconManager::lazy_icon(std::optional<QIcon> &slot, const char *light_path, const char *dark_path)
{
    // The slot counts as built once it holds an icon, even one whose image is missing: such an
    // icon shows nothing, reports nothing and is not built again before the next reset.
    if (!slot) {
        slot.emplace();
        slot->addFile(QString::fromLatin1(dark_path && is_dark_mode ? dark_path : light_path));
    }
    return *slot;
}

// Each list entry becomes an accessor tied to the slot of the same name with a leading underscore.
#define VANTREL_DEFINE_ICON(name, path) \
    QIcon IconManager::name() { return lazy_icon(_##name, path, nullptr); }
#define VANTREL_DEFINE_THEMED_ICON(name, light_path, dark_path) \
    QIcon IconManager::name() { return lazy_icon(_##name, light_path, dark_path); }
VANTREL_LAZY_ICONS(VANTREL_DEFINE_ICON, VANTREL_DEFINE_THEMED_ICON)
#undef VANTREL_DEFINE_ICON
#undef VANTREL_DEFINE_THEMED_ICON

IconManager &icons_glbl_instance()
{
    // Deliberately never destroyed: see the header.
    static IconManager *const instance = new IconManager();
    return *instance;
}

// Bound during static initialisation, so an initialiser in another source file that may run
// earlier must call icons_glbl_instance() instead.
IconManager &icons_glbl = icons_glbl_instance();

}  // namespace vantrel
