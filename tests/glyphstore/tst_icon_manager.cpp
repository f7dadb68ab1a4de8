// IconManager: which image each icon shows in each mode, when lazy icons are built and rebuilt,
// and that every image the icons name is in the compiled resources.
#include "glyphstore/icon_manager.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QtTest>

#include <functional>
#include <vector>

using vantrel::IconManager;

// The compiled image set is registered at start-up; these take it out and put it back so that a
// test can read icons whose images are missing.
static void unregister_images() { Q_CLEANUP_RESOURCE(vantrel); }
// Both resource macros declare functions at global scope and cannot be used inside a namespace, so
// these two wrappers stay outside the unnamed namespace below. The argument is the base name of
// the resource collection, and registration affects the whole process.
static void register_images() { Q_INIT_RESOURCE(vantrel); }

namespace {

// One expected icon: its name for messages and lookup, a way to read it from a given manager, and
// the image it must show in each mode. The strings point at literals, so rows can be copied
// without ownership concerns.
struct IconRow {
    const char *name;
    // Hides the difference between a field and an accessor, so loops can treat both kinds alike.
    // The manager is passed by non-const reference because reading a lazy icon may build and store
    // it.
    std::function<QIcon(IconManager &)> read;
    const char *light;  // image in light mode
    const char *dark;   // image in dark mode (the light one when both modes share it)
    // True for icons held in fields that reset_icons fills, false for those an accessor builds at
    // its first read. Tests use it to avoid building lazy icons by accident.
    bool eager;
};

// The member name is both turned into the row's text and used to read the field, so the two cannot
// drift apart. Returning the icon by value keeps its cacheKey, because copies of a QIcon share
// their data.
#define EAGER(n, light, dark) IconRow{#n, [](IconManager &m) { return m.n; }, light, dark, true}
// Differs from EAGER in calling the member, so merely invoking read on such a row can change the
// manager's state.
#define LAZY(n, light, dark) IconRow{#n, [](IconManager &m) { return m.n(); }, light, dark, false}

// Every icon of the manager with its images, written out independently of the manager's own
// tables: eager icons in reset order, then lazy icons in definition order.
const std::vector<IconRow> &icon_rows()
{
    // Filled once, at the first call, and never altered afterwards. That keeps row indexes the
    // same between a data slot and its test function.
    static const std::vector<IconRow> rows = {
        EAGER(vantrel_icon, ":/rc/img/vantrel.png", ":/rc/img/vantrel.png"),
        EAGER(vantrel_mini_icon, ":/rc/img/mini/vantrel.png", ":/rc/img/mini/vantrel.png"),
        EAGER(open_icon, ":/rc/img/toolbar/open.png", ":/rc/img/toolbar/open.png"),
        EAGER(save_icon, ":/rc/img/toolbar/save.png", ":/rc/img/toolbar/save.png"),
        EAGER(export_data_icon, ":/rc/img/toolbar/export.png", ":/rc/img/toolbar/export.png"),
        EAGER(close_icon, ":/rc/img/toolbar/close.png", ":/rc/img/toolbar/close.png"),
        EAGER(cloud_icon, ":/rc/img/toolbar/cloud.png", ":/rc/img/toolbar/cloud.png"),
        EAGER(explore_icon, ":/rc/img/toolbar/data_lake.png", ":/rc/img/toolbar/data_lake.png"),
        EAGER(settings_icon, ":/rc/img/toolbar/settings.png", ":/rc/img/toolbar/settings.png"),
        EAGER(help_icon, ":/rc/img/toolbar/help.png", ":/rc/img/toolbar/help.png"),
        EAGER(txt_icon, ":/rc/img/mini/abc.png", ":/rc/img/mini/abc_dark.png"),
        EAGER(int_icon, ":/rc/img/mini/hashtag.png", ":/rc/img/mini/hashtag_dark.png"),
        EAGER(float_icon, ":/rc/img/mini/hashtag2.png", ":/rc/img/mini/hashtag2_dark.png"),
        EAGER(date_icon, ":/rc/img/mini/clock.png", ":/rc/img/mini/clock_dark.png"),
        EAGER(bool_icon, ":/rc/img/mini/check.png", ":/rc/img/mini/check_dark.png"),
        EAGER(sampling_all_icon, ":/rc/img/mini/sampling-all.png", ":/rc/img/mini/sampling-all_dark.png"),
        EAGER(sampling_top_icon, ":/rc/img/mini/sampling-top.png", ":/rc/img/mini/sampling-top_dark.png"),
        EAGER(sampling_bottom_icon, ":/rc/img/mini/sampling-bottom.png", ":/rc/img/mini/sampling-bottom_dark.png"),
        EAGER(sampling_random_icon, ":/rc/img/mini/sampling-random.png", ":/rc/img/mini/sampling-random_dark.png"),
        LAZY(err_icon, ":/rc/img/error.png", ":/rc/img/error.png"),
        LAZY(analyze_icon, ":/rc/img/toolbar/bar-chart.png", ":/rc/img/toolbar/bar-chart.png"),
        LAZY(graph_icon, ":/rc/img/toolbar/line-chart.png", ":/rc/img/toolbar/line-chart.png"),
        LAZY(data_prep_icon, ":/rc/img/toolbar/dataprep.png", ":/rc/img/toolbar/dataprep.png"),
        LAZY(back_icon, ":/rc/img/toolbar/back.png", ":/rc/img/toolbar/back.png"),
        LAZY(steps_icon, ":/rc/img/toolbar/steps.png", ":/rc/img/toolbar/steps.png"),
        LAZY(delete_columns_icon, ":/rc/img/toolbar/delete_column.png", ":/rc/img/toolbar/delete_column.png"),
        LAZY(rename_columns_icon, ":/rc/img/toolbar/rename_column.png", ":/rc/img/toolbar/rename_column.png"),
        LAZY(join_icon, ":/rc/img/toolbar/join.png", ":/rc/img/toolbar/join.png"),
        LAZY(activity_log_icon, ":/rc/img/toolbar/activity_log.png", ":/rc/img/toolbar/activity_log.png"),
        LAZY(formula_icon, ":/rc/img/toolbar/function.png", ":/rc/img/toolbar/function.png"),
        LAZY(groupby_columns_icon, ":/rc/img/toolbar/tree.png", ":/rc/img/toolbar/tree.png"),
        LAZY(split_column_icon, ":/rc/img/toolbar/split_column.png", ":/rc/img/toolbar/split_column.png"),
        LAZY(move_left_column_icon, ":/rc/img/toolbar/move_left.png", ":/rc/img/toolbar/move_left.png"),
        LAZY(move_right_column_icon, ":/rc/img/toolbar/move_right.png", ":/rc/img/toolbar/move_right.png"),
        LAZY(one_hot_icon, ":/rc/img/toolbar/one_hot.png", ":/rc/img/toolbar/one_hot.png"),
        LAZY(categorical_map_icon, ":/rc/img/toolbar/categorical.png", ":/rc/img/toolbar/categorical.png"),
        LAZY(missing_icon, ":/rc/img/toolbar/missing.png", ":/rc/img/toolbar/missing.png"),
        LAZY(convert_column_type_icon, ":/rc/img/toolbar/convert-type.png", ":/rc/img/toolbar/convert-type.png"),
        LAZY(copy_icon, ":/rc/img/toolbar/copy.png", ":/rc/img/toolbar/copy.png"),
        LAZY(paste_icon, ":/rc/img/toolbar/paste.png", ":/rc/img/toolbar/paste.png"),
        LAZY(delete_icon, ":/rc/img/toolbar/delete.png", ":/rc/img/toolbar/delete.png"),
        LAZY(reload_icon, ":/rc/img/toolbar/refresh.png", ":/rc/img/toolbar/refresh.png"),
        LAZY(launch_icon, ":/rc/img/toolbar/launch.png", ":/rc/img/toolbar/launch.png"),
        LAZY(start_icon, ":/rc/img/toolbar/play.png", ":/rc/img/toolbar/play.png"),
        LAZY(start_orange_icon, ":/rc/img/toolbar/play_orange.png", ":/rc/img/toolbar/play_orange.png"),
        LAZY(restart_icon, ":/rc/img/toolbar/restart.png", ":/rc/img/toolbar/restart.png"),
        LAZY(reset_icon, ":/rc/img/toolbar/reset.png", ":/rc/img/toolbar/reset.png"),
        LAZY(stop_icon, ":/rc/img/toolbar/stop.png", ":/rc/img/toolbar/stop.png"),
        LAZY(terminate_icon, ":/rc/img/toolbar/terminate.png", ":/rc/img/toolbar/terminate.png"),
        LAZY(node_log_icon, ":/rc/img/toolbar/activity_log.png", ":/rc/img/toolbar/activity_log.png"),
        LAZY(replicate_icon, ":/rc/img/toolbar/replicate.png", ":/rc/img/toolbar/replicate.png"),
        LAZY(ssh_icon, ":/rc/img/toolbar/ssh.png", ":/rc/img/toolbar/ssh.png"),
        LAZY(toggle_visible_column_icon, ":/rc/img/toolbar/hide_column.png", ":/rc/img/toolbar/hide_column.png"),
        LAZY(filter_column_icon, ":/rc/img/toolbar/filter.png", ":/rc/img/toolbar/filter.png"),
        LAZY(filter_to_show_icon, ":/rc/img/mini/filter_green.png", ":/rc/img/mini/filter_green.png"),
        LAZY(filter_to_remove_icon, ":/rc/img/mini/filter_red.png", ":/rc/img/mini/filter_red.png"),
        LAZY(sort_column_icon, ":/rc/img/toolbar/sort.png", ":/rc/img/toolbar/sort.png"),
        LAZY(sort_asc_icon, ":/rc/img/mini/sort_asc.png", ":/rc/img/mini/sort_asc.png"),
        LAZY(sort_desc_icon, ":/rc/img/mini/sort_desc.png", ":/rc/img/mini/sort_desc.png"),
        LAZY(change_value_icon, ":/rc/img/mini/pencil.png", ":/rc/img/mini/pencil.png"),
        LAZY(undo_icon, ":/rc/img/mini/undo.png", ":/rc/img/mini/undo.png"),
        LAZY(redo_icon, ":/rc/img/mini/redo.png", ":/rc/img/mini/redo.png"),
        LAZY(profile_icon, ":/rc/img/toolbar/profile.png", ":/rc/img/toolbar/profile.png"),
        LAZY(quick_stats_icon, ":/rc/img/toolbar/bellcurve.png", ":/rc/img/toolbar/bellcurve.png"),
        LAZY(quick_pivot_icon, ":/rc/img/toolbar/pivot-table.png", ":/rc/img/toolbar/pivot-table.png"),
        LAZY(model_icon, ":/rc/img/toolbar/crystal-ball.png", ":/rc/img/toolbar/crystal-ball.png"),
        LAZY(predict_icon, ":/rc/img/toolbar/wizard.png", ":/rc/img/toolbar/wizard.png"),
        LAZY(sql_icon, ":/rc/img/toolbar/sql.png", ":/rc/img/toolbar/sql.png"),
        LAZY(code_icon, ":/rc/img/toolbar/python.png", ":/rc/img/toolbar/python.png"),
        LAZY(deploy_icon, ":/rc/img/toolbar/deploy.png", ":/rc/img/toolbar/deploy.png"),
        LAZY(xl_prep_icon, ":/rc/img/toolbar/excel.png", ":/rc/img/toolbar/excel.png"),
        LAZY(test_icon, ":/rc/img/toolbar/play.png", ":/rc/img/toolbar/play.png"),
        LAZY(checked_icon, ":/rc/img/toolbar/checked.png", ":/rc/img/toolbar/checked.png"),
        LAZY(cancel_icon, ":/rc/img/toolbar/cancel.png", ":/rc/img/toolbar/cancel.png"),
        LAZY(upload_icon, ":/rc/img/toolbar/upload.png", ":/rc/img/toolbar/upload.png"),
        LAZY(download_icon, ":/rc/img/toolbar/download.png", ":/rc/img/toolbar/download.png"),
        LAZY(run_script_icon, ":/rc/img/toolbar/script.png", ":/rc/img/toolbar/script.png"),
        LAZY(new_folder_icon, ":/rc/img/toolbar/new_folder.png", ":/rc/img/toolbar/new_folder.png"),
        LAZY(install_driver_icon, ":/rc/img/toolbar/install_driver.png", ":/rc/img/toolbar/install_driver.png"),
        LAZY(jupyter_icon, ":/rc/img/logos/jupyter_logo.png", ":/rc/img/logos/jupyter_logo.png"),
        LAZY(mlflow_icon, ":/rc/img/toolbar/mlflow.png", ":/rc/img/toolbar/mlflow.png"),
        LAZY(airflow_icon, ":/rc/img/logos/airflow_logo.png", ":/rc/img/logos/airflow_logo.png"),
        LAZY(table_mini_icon, ":/rc/img/mini/table_black.png", ":/rc/img/mini/table_white.png"),
        LAZY(xl_mini_icon, ":/rc/img/mini/excel.png", ":/rc/img/mini/excel.png"),
        LAZY(folder_mini_icon, ":/rc/img/mini/folder.png", ":/rc/img/mini/folder.png"),
        LAZY(notebook_mini_icon, ":/rc/img/mini/notebook.png", ":/rc/img/mini/notebook.png"),
        LAZY(script_mini_icon, ":/rc/img/mini/script.png", ":/rc/img/mini/script.png"),
        LAZY(python_mini_icon, ":/rc/img/mini/python.png", ":/rc/img/mini/python.png"),
        LAZY(other_mini_icon, ":/rc/img/mini/other.png", ":/rc/img/mini/other.png"),
        LAZY(browser_icon, ":/rc/img/other/browser.png", ":/rc/img/other/browser.png"),
        LAZY(formula_math_icon, ":/rc/img/formula/calculator.png", ":/rc/img/formula/calculator_light.png"),
        LAZY(formula_text_icon, ":/rc/img/formula/text.png", ":/rc/img/formula/text_light.png"),
        LAZY(formula_statistics_icon, ":/rc/img/formula/statistics.png", ":/rc/img/formula/statistics_light.png"),
        LAZY(formula_datetime_icon, ":/rc/img/formula/calendar.png", ":/rc/img/formula/calendar_light.png"),
        LAZY(formula_logic_icon, ":/rc/img/formula/logical.png", ":/rc/img/formula/logical_light.png"),
        LAZY(formula_udf_icon, ":/rc/img/formula/udf.png", ":/rc/img/formula/udf_light.png"),
        LAZY(graph_plot_icon, ":/rc/img/graph/plot.png", ":/rc/img/graph/plot.png"),
        LAZY(graph_bar_icon, ":/rc/img/graph/bar.png", ":/rc/img/graph/bar.png"),
        LAZY(graph_barh_icon, ":/rc/img/graph/barh.png", ":/rc/img/graph/barh.png"),
        LAZY(graph_hist_icon, ":/rc/img/graph/histogram.png", ":/rc/img/graph/histogram.png"),
        LAZY(graph_boxplot_icon, ":/rc/img/graph/boxplot.png", ":/rc/img/graph/boxplot.png"),
        LAZY(graph_scatter_icon, ":/rc/img/graph/scatter.png", ":/rc/img/graph/scatter.png"),
        LAZY(mini_check_icon, ":/rc/img/mini/check.png", ":/rc/img/mini/check_dark.png"),
        LAZY(mini_link_icon, ":/rc/img/mini/link.png", ":/rc/img/mini/link_dark.png"),
        LAZY(cloud_worker_config_icon, ":/rc/img/toolbar/cloud-worker-config.png", ":/rc/img/toolbar/cloud-worker-config.png"),
        LAZY(rename_icon, ":/rc/img/toolbar/rename.png", ":/rc/img/toolbar/rename.png"),
        LAZY(cloud_data_icon, ":/rc/img/explorer_types/database.png", ":/rc/img/explorer_types/database.png"),
        LAZY(sample_icon, ":/rc/img/toolbar/sample.png", ":/rc/img/toolbar/sample.png"),
        LAZY(engine_icon, ":/rc/img/toolbar/engine.png", ":/rc/img/toolbar/engine.png"),
        LAZY(activity_icon, ":/rc/img/toolbar/activity.png", ":/rc/img/toolbar/activity.png"),
        LAZY(activity_icon_with_comment, ":/rc/img/toolbar/activity_with_comment.png", ":/rc/img/toolbar/activity_with_comment.png"),
        LAZY(tutorial_icon, ":/rc/img/other/tutorial.png", ":/rc/img/other/tutorial.png"),
    };
    // Returned by reference to the static vector, so callers may hold a reference to a row for the
    // rest of the run.
    return rows;
}

#undef EAGER
#undef LAZY

// Finds a row by the name a data table supplies. An unknown name is a mistake in the test data, so
// it ends the program through qFatal instead of returning a substitute; that is also why no return
// follows the loop.
const IconRow &row_named(const char *name)
{
    for (const IconRow &row : icon_rows()) {
        // Compares the characters and not the pointers, as the name being searched for comes from
        // a converted QString.
        if (qstrcmp(row.name, name) == 0)
            return row;
    }
    qFatal("no icon row %s", name);
}

// Loads an expected picture in a fixed pixel format, so that comparisons do not depend on how the
// file stores its colours. A path that cannot be loaded yields a null image.
QImage resource_image(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

// The picture an icon draws at the natural size of the image expected for it.
QImage icon_image(const QIcon &icon, const QSize &size)
{
    // Asking for the natural size avoids scaling, which would change pixels and break an exact
    // comparison. The conversion matches the format used by resource_image.
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// True when the icon draws exactly the pixels of the image at path. It compares content only, so
// two separately built icons can both pass; tests that care about identity compare cacheKey
// instead.
bool shows(const QIcon &icon, const char *path)
{
    const QImage expected = resource_image(QString::fromLatin1(path));
    // The null check matters: with the image missing, an icon that draws nothing would otherwise
    // compare equal to it, as two null images are equal.
    return !expected.isNull() && icon_image(icon, expected.size()) == expected;
}

// An icon that has no picture to draw at any size.
bool shows_nothing(const QIcon &icon)
{
    // Judges by what can be drawn: no size is on offer, and requests at a small and a larger size
    // both give a null pixmap.
    return icon.availableSizes().isEmpty() && icon.pixmap(QSize(16, 16)).isNull()
        && icon.pixmap(QSize(64, 64)).isNull();
}

}  // namespace

// Checks the build rules of IconManager by two kinds of evidence: shows compares pixels and so
// tells which mode an icon was built in, while cacheKey tells whether the same built icon was
// handed out again. Tests needing a manager make a local one, except global_instance. Two tests
// unregister the images for the whole process and must put them back before they end.
class TestIconManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots in the order of declaration, so anything one leaves behind in
    // shared state reaches those after it.
    void table_has_every_icon();
    void construction_builds_nothing();
    void global_instance();
    // A slot ending in _data is not a test itself; it supplies the rows for the slot that has the
    // same name without the suffix.
    void icon_shows_image_of_mode_data();
    void icon_shows_image_of_mode();
    void lazy_icon_built_once_and_rebuilt_after_reset();
    void unbuilt_lazy_icon_takes_mode_of_first_read();
    void reset_forgets_every_lazy_icon();
    void eager_icons_change_only_on_reset();
    void shared_images_are_separate_icons_data();
    void shared_images_are_separate_icons();
    void pair_reads_build_only_their_own_icon_data();
    void pair_reads_build_only_their_own_icon();
    void listed_images_are_in_resources();
    void missing_image_gives_empty_icon_without_error();
};

// Checks the expected table itself, since the tests that loop over it cannot notice a row that is
// absent. Adding or removing an icon means updating these totals.
void TestIconManager::table_has_every_icon()
{
    int eager = 0;
    int themed = 0;
    QSet<QString> names;
    for (const IconRow &row : icon_rows()) {
        names.insert(QString::fromLatin1(row.name));
        eager += row.eager ? 1 : 0;
        themed += qstrcmp(row.light, row.dark) != 0 ? 1 : 0;
    }
    // The set drops duplicates, so this total together with the row count below proves that no
    // name is listed twice.
    QCOMPARE(names.size(), 112);
    QCOMPARE(int(icon_rows().size()), 112);
    // With 19 eager rows out of 112, the other 93 are lazy, the number
    // reset_forgets_every_lazy_icon expects.
    QCOMPARE(eager, 19);
    // Nine eager rows, the five column types and four sampling icons, and nine lazy ones, the
    // table, six formula and two mini icons, have different images per mode.
    QCOMPARE(themed, 18);
}

// A new manager is in dark mode and its eager fields are null until reset_icons is called. The
// other tests therefore reset before they read.
void TestIconManager::construction_builds_nothing()
{
    IconManager m;
    QVERIFY(m.is_dark_mode);
    for (const IconRow &row : icon_rows()) {
        // Lazy rows are left out because reading one would build it, which says nothing about
        // construction.
        if (row.eager)
            QVERIFY2(row.read(m).isNull(), row.name);
    }
}

// Uses the one shared manager of the program, so its changes outlast this test. It leaves the mode
// flag at its default.
void TestIconManager::global_instance()
{
    // Comparing addresses shows that the name and the function reach one object and not two equal
    // ones.
    QCOMPARE(&vantrel::icons_glbl, &vantrel::icons_glbl_instance());
    QVERIFY(vantrel::icons_glbl.is_dark_mode);
    // Needed before reading txt_icon, which is a field the reset fills. The dark image is then
    // expected because the flag was not touched.
    vantrel::icons_glbl.reset_icons();
    QVERIFY(shows(vantrel::icons_glbl.txt_icon, ":/rc/img/mini/abc_dark.png"));
    QVERIFY(shows(vantrel::icons_glbl.tutorial_icon(), ":/rc/img/other/tutorial.png"));
}

// Makes two rows for each icon, 224 in all from the 112 in the table, so a failure names both the
// icon and the mode.
void TestIconManager::icon_shows_image_of_mode_data()
{
    // Passes an index because int is already a type Qt Test can store, whereas IconRow would have
    // to be registered as a metatype.
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("dark");
    for (int i = 0; i < int(icon_rows().size()); ++i) {
        QTest::addRow("%s light", icon_rows()[i].name) << i << false;
        QTest::addRow("%s dark", icon_rows()[i].name) << i << true;
    }
}

// The basic case, with the flag set before the reset and left alone until the read, so eager and
// lazy icons are built under the same mode.
void TestIconManager::icon_shows_image_of_mode()
{
    QFETCH(int, index);
    QFETCH(bool, dark);
    const IconRow &row = icon_rows()[index];

    IconManager m;
    // Must come before reset_icons, which picks the eager images from the flag's value at that
    // moment.
    m.is_dark_mode = dark;
    m.reset_icons();
    const QIcon icon = row.read(m);
    QVERIFY(!icon.isNull());
    QVERIFY(shows(icon, dark ? row.dark : row.light));
}

// Follows one lazy icon through first read, repeated read, mode change and reset. The table icon
// suits this because its light and dark images differ, so the picture reveals the mode it was
// built in.
void TestIconManager::lazy_icon_built_once_and_rebuilt_after_reset()
{
    IconManager m;
    m.is_dark_mode = false;
    m.reset_icons();

    const QIcon first = m.table_mini_icon();
    QVERIFY(shows(first, ":/rc/img/mini/table_black.png"));
    // An equal key shows that the stored icon was returned. Comparing pixels would not do, as a
    // second build would look the same.
    QCOMPARE(m.table_mini_icon().cacheKey(), first.cacheKey());

    // A new mode alone does not rebuild an icon already built.
    m.is_dark_mode = true;
    const QIcon still = m.table_mini_icon();
    QCOMPARE(still.cacheKey(), first.cacheKey());
    QVERIFY(shows(still, ":/rc/img/mini/table_black.png"));

    m.reset_icons();
    const QIcon rebuilt = m.table_mini_icon();
    // The key proves a new icon was made, and the next check proves it was made for the current
    // mode.
    QVERIFY(rebuilt.cacheKey() != first.cacheKey());
    QVERIFY(shows(rebuilt, ":/rc/img/mini/table_white.png"));
    QCOMPARE(m.table_mini_icon().cacheKey(), rebuilt.cacheKey());
    // The icon handed out before the reset keeps its picture.
    QVERIFY(shows(first, ":/rc/img/mini/table_black.png"));
}

// Separates the moment each kind of icon chooses its image: the reset for eager icons, the first
// read for lazy ones. The flag is changed between the two so that the moments give different
// pictures.
void TestIconManager::unbuilt_lazy_icon_takes_mode_of_first_read()
{
    IconManager m;
    m.is_dark_mode = false;
    m.reset_icons();
    // Set after the reset on purpose. Eager icons are now fixed to light, while no lazy icon has
    // been built yet.
    m.is_dark_mode = true;
    QVERIFY(shows(m.formula_udf_icon(), ":/rc/img/formula/udf_light.png"));
    QVERIFY(shows(m.mini_link_icon(), ":/rc/img/mini/link_dark.png"));
    // The eager icons were built before the flag changed.
    QVERIFY(shows(m.txt_icon, ":/rc/img/mini/abc.png"));

    // Every lazy icon, the theme-dependent ones in particular, is built at its first read and
    // not by the reset: read after the flag changed, each shows its dark-mode image.
    for (const IconRow &row : icon_rows()) {
        // Two of these icons were already read above, also in dark mode, so they satisfy the same
        // expectation from their stored copies.
        if (!row.eager)
            QVERIFY2(shows(row.read(m), row.dark), row.name);
    }

    // The same two images, built at different moments: the eager bool_icon by the reset, the
    // lazy mini_check_icon by its first read.
    IconManager fresh;
    // Repeats the check in the other direction, resetting in dark and reading in light, so a rule
    // that simply favoured dark images would fail here.
    fresh.is_dark_mode = true;
    fresh.reset_icons();
    fresh.is_dark_mode = false;
    QVERIFY(shows(fresh.bool_icon, ":/rc/img/mini/check_dark.png"));
    QVERIFY(shows(fresh.mini_check_icon(), ":/rc/img/mini/check.png"));
}

// Reads the lazy icons three times: to build them, after a change of flag alone, and after a
// reset. The first two reads must agree on the key and the third must differ.
void TestIconManager::reset_forgets_every_lazy_icon()
{
    IconManager m;
    m.is_dark_mode = false;
    m.reset_icons();

    QHash<QString, qint64> keys;
    for (const IconRow &row : icon_rows()) {
        if (!row.eager)
            keys.insert(QString::fromLatin1(row.name), row.read(m).cacheKey());
    }
    // Guards the later comparisons. QHash returns 0 for a name it does not hold, and a check that
    // a key differs from 0 could pass without testing anything.
    QCOMPARE(keys.size(), 93);

    // Only the flag changes here, so the loop below must find each lazy icon exactly as it was
    // built in light mode.
    m.is_dark_mode = true;
    for (const IconRow &row : icon_rows()) {
        if (!row.eager)
            QVERIFY2(row.read(m).cacheKey() == keys.value(QString::fromLatin1(row.name)), row.name);
    }

    // One reset has to clear all lazy slots. A slot left out would still return its recorded key
    // in the loop that follows, and the failure message names that icon.
    m.reset_icons();
    for (const IconRow &row : icon_rows()) {
        if (row.eager)
            continue;
        const QIcon icon = row.read(m);
        QVERIFY2(icon.cacheKey() != keys.value(QString::fromLatin1(row.name)), row.name);
        // For icons with one image for both modes this adds little, but for the themed ones it
        // shows that the rebuild used the new flag.
        QVERIFY2(shows(icon, row.dark), row.name);
    }
}

// The counterpart for fields: changing the flag alters neither identity nor picture, and a reset
// replaces the icon even when the mode is the same.
void TestIconManager::eager_icons_change_only_on_reset()
{
    IconManager m;
    m.is_dark_mode = false;
    m.reset_icons();
    QHash<QString, qint64> keys;
    for (const IconRow &row : icon_rows()) {
        if (row.eager)
            keys.insert(QString::fromLatin1(row.name), row.read(m).cacheKey());
    }

    m.is_dark_mode = true;
    for (const IconRow &row : icon_rows()) {
        if (row.eager) {
            QVERIFY2(row.read(m).cacheKey() == keys.value(QString::fromLatin1(row.name)), row.name);
            QVERIFY2(shows(row.read(m), row.light), row.name);
        }
    }

    // Two resets with the same mode: new icons, same pictures.
    m.is_dark_mode = false;
    // The mode is light again, as at the first reset, so the pictures cannot show whether anything
    // happened. Only the changed keys prove that the icons were rebuilt.
    m.reset_icons();
    for (const IconRow &row : icon_rows()) {
        if (row.eager) {
            QVERIFY2(row.read(m).cacheKey() != keys.value(QString::fromLatin1(row.name)), row.name);
            QVERIFY2(shows(row.read(m), row.light), row.name);
        }
    }
}

// Lists pairs that name the same image files. The third pair joins an eager field with a lazy
// accessor, so sharing across the two kinds is covered too.
void TestIconManager::shared_images_are_separate_icons_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("logs") << "activity_log_icon" << "node_log_icon";
    QTest::newRow("play") << "start_icon" << "test_icon";
    QTest::newRow("check") << "bool_icon" << "mini_check_icon";
}

void TestIconManager::shared_images_are_separate_icons()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    const IconRow &a = row_named(qPrintable(first));
    const IconRow &b = row_named(qPrintable(second));
    // The pair is only meaningful while both rows name the same images. If one of them is given
    // its own picture, these checks fail and the pair should be reconsidered.
    QCOMPARE(QString::fromLatin1(a.light), QString::fromLatin1(b.light));
    QCOMPARE(QString::fromLatin1(a.dark), QString::fromLatin1(b.dark));

    // Both modes are tried with a fresh manager each time. The mode matters for the check pair,
    // whose dark image differs; the other two pairs use one image throughout.
    for (bool dark : {false, true}) {
        IconManager m;
        m.is_dark_mode = dark;
        m.reset_icons();
        const QIcon icon_a = a.read(m);
        const QIcon icon_b = b.read(m);
        // Equal pictures with different keys show two icons built separately, not one handed out
        // under two names.
        QVERIFY(icon_a.cacheKey() != icon_b.cacheKey());
        QVERIFY(shows(icon_a, dark ? a.dark : a.light));
        QVERIFY(shows(icon_b, dark ? b.dark : b.light));
    }
}

// Two accessors with one image keep separate slots: the first read of one builds its own icon
// only. The partner, read for the first time once the images are gone, builds an icon that
// draws nothing and keeps handing it out until the next reset.
void TestIconManager::pair_reads_build_only_their_own_icon_data()
{
    // Each pair appears in both orders because a fault could lie in just one accessor: if only the
    // first filled the other's slot, reading them the other way round would not reveal it.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("activity log, then node log") << "activity_log_icon" << "node_log_icon";
    QTest::newRow("node log, then activity log") << "node_log_icon" << "activity_log_icon";
    QTest::newRow("start, then test") << "start_icon" << "test_icon";
    QTest::newRow("test, then start") << "test_icon" << "start_icon";
}

// Detects which slots a read fills by removing the images after the first read. An icon already
// built keeps its picture, while one built from then on comes out blank.
void TestIconManager::pair_reads_build_only_their_own_icon()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    const IconRow &a = row_named(qPrintable(first));
    const IconRow &b = row_named(qPrintable(second));
    IconManager m;
    m.is_dark_mode = false;
    m.reset_icons();

    // Has to happen while the images are registered, or there would be no drawable icon to compare
    // with its blank partner.
    const QIcon built = a.read(m);
    QVERIFY(shows(built, a.light));

    unregister_images();
    // A failing QVERIFY returns from the function at once, so the guard is what restores the
    // images for later tests in that case.
    auto restore = qScopeGuard([] { register_images(); });
    // Confirms that the images are really gone. If they were still readable, the partner would
    // draw a picture for a reason unrelated to its slot.
    QVERIFY(!QFile::exists(QString::fromLatin1(b.light)));
    const QIcon partner = b.read(m);
    // Had the first read also filled this slot, the partner would show the shared picture here
    // instead of nothing.
    QVERIFY(shows_nothing(partner));
    // The icon read before stays the one handed out.
    QCOMPARE(a.read(m).cacheKey(), built.cacheKey());

    // The guard is switched off before the manual registration so that the images are not
    // registered a second time when the function ends.
    restore.dismiss();
    register_images();
    // The blank icon counts as built, so having the images available again does not trigger a new
    // attempt.
    QCOMPARE(b.read(m).cacheKey(), partner.cacheKey());
    QVERIFY(shows_nothing(b.read(m)));

    m.reset_icons();
    QVERIFY(shows(b.read(m), b.light));
    QVERIFY(b.read(m).cacheKey() != partner.cacheKey());
}

// Needs no manager: it checks that each listed path exists and also decodes, since a damaged file
// would pass the first check alone.
void TestIconManager::listed_images_are_in_resources()
{
    for (const IconRow &row : icon_rows()) {
        for (const char *path : {row.light, row.dark}) {
            const QString p = QString::fromLatin1(path);
            QVERIFY2(QFile::exists(p), path);
            QVERIFY2(!QImage(p).isNull(), path);
        }
        // Themed images must differ in pixels and not just in path. If they were the same, the
        // mode tests could not tell a light icon from a dark one.
        if (qstrcmp(row.light, row.dark) != 0) {
            QVERIFY2(resource_image(QString::fromLatin1(row.light))
                         != resource_image(QString::fromLatin1(row.dark)),
                     row.name);
        }
    }
}

// Covers both kinds of icon with the images absent: they come out blank, no warning is printed,
// and they recover only through a reset.
void TestIconManager::missing_image_gives_empty_icon_without_error()
{
    IconManager m;
    m.is_dark_mode = false;
    // The pattern matches any text, so every warning from here to the end of this test function
    // fails it. It is set before the images are removed so that the builds below are covered.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

    unregister_images();
    auto restore = qScopeGuard([] { register_images(); });
    QVERIFY(!QFile::exists(QStringLiteral(":/rc/img/mini/abc.png")));

    // Builds the eager icons while nothing can be loaded, and the three fields checked next are
    // samples of the result.
    m.reset_icons();
    QVERIFY(shows_nothing(m.txt_icon));
    QVERIFY(shows_nothing(m.vantrel_icon));
    QVERIFY(shows_nothing(m.open_icon));
    const QIcon first = m.table_mini_icon();
    QVERIFY(shows_nothing(first));
    // A blank icon is stored like any other, so the second read returns it without building again.
    QCOMPARE(m.table_mini_icon().cacheKey(), first.cacheKey());

    // Once the images are back, the icon already built is still the one handed out until the
    // next reset; the reset builds icons that show their images.
    restore.dismiss();
    register_images();
    // Establishes that the image can be read again, so the unchanged key on the next line is due
    // to the stored icon and not to a file that is still absent.
    QVERIFY(QFile::exists(QStringLiteral(":/rc/img/mini/table_black.png")));
    QCOMPARE(m.table_mini_icon().cacheKey(), first.cacheKey());

    // Clears the blank lazy icon and refills the eager fields, which is why both kinds show their
    // light images below.
    m.reset_icons();
    QVERIFY(m.table_mini_icon().cacheKey() != first.cacheKey());
    QVERIFY(shows(m.table_mini_icon(), ":/rc/img/mini/table_black.png"));
    QVERIFY(shows(m.txt_icon, ":/rc/img/mini/abc.png"));
}

// Creates the application object before the tests run, which QPixmap requires. The icon table is
// filled only when first asked for and holds functions and paths, not icons.
QTEST_MAIN(TestIconManager)
#include "tst_icon_manager.moc"
