#pragma once
// IconManager: the holder of the application's shared icons, each in a light-mode and a
// dark-mode variant chosen by is_dark_mode. Lives on the GUI thread; holds no lock, so theme
// changes, reset_icons() and reads must not overlap.

#include <QIcon>

#include <optional>

// The lazy icons in the order they are defined (and emptied by reset_icons()): each entry names
// its accessor and its image, ICON(name, image) for one image in both themes,
// THEMED(name, light-mode image, dark-mode image) otherwise.
#define VANTREL_LAZY_ICONS(ICON, THEMED) \
    ICON(err_icon,                   ":/rc/img/error.png") \
    ICON(analyze_icon,               ":/rc/img/toolbar/bar-chart.png") \
    ICON(graph_icon,                 ":/rc/img/toolbar/line-chart.png") \
    ICON(data_prep_icon,             ":/rc/img/toolbar/dataprep.png") \
    ICON(back_icon,                  ":/rc/img/toolbar/back.png") \
    ICON(steps_icon,                 ":/rc/img/toolbar/steps.png") \
    ICON(delete_columns_icon,        ":/rc/img/toolbar/delete_column.png") \
    ICON(rename_columns_icon,        ":/rc/img/toolbar/rename_column.png") \
    ICON(join_icon,                  ":/rc/img/toolbar/join.png") \
    ICON(activity_log_icon,          ":/rc/img/toolbar/activity_log.png") \
    ICON(formula_icon,               ":/rc/img/toolbar/function.png") \
    ICON(groupby_columns_icon,       ":/rc/img/toolbar/tree.png") \
    ICON(split_column_icon,          ":/rc/img/toolbar/split_column.png") \
    ICON(move_left_column_icon,      ":/rc/img/toolbar/move_left.png") \
    ICON(move_right_column_icon,     ":/rc/img/toolbar/move_right.png") \
    ICON(one_hot_icon,               ":/rc/img/toolbar/one_hot.png") \
    ICON(categorical_map_icon,       ":/rc/img/toolbar/categorical.png") \
    ICON(missing_icon,               ":/rc/img/toolbar/missing.png") \
    ICON(convert_column_type_icon,   ":/rc/img/toolbar/convert-type.png") \
    ICON(copy_icon,                  ":/rc/img/toolbar/copy.png") \
    ICON(paste_icon,                 ":/rc/img/toolbar/paste.png") \
    ICON(delete_icon,                ":/rc/img/toolbar/delete.png") \
    ICON(reload_icon,                ":/rc/img/toolbar/refresh.png") \
    ICON(launch_icon,                ":/rc/img/toolbar/launch.png") \
    ICON(start_icon,                 ":/rc/img/toolbar/play.png") \
    ICON(start_orange_icon,          ":/rc/img/toolbar/play_orange.png") \
    ICON(restart_icon,               ":/rc/img/toolbar/restart.png") \
    ICON(reset_icon,                 ":/rc/img/toolbar/reset.png") \
    ICON(stop_icon,                  ":/rc/img/toolbar/stop.png") \
    ICON(terminate_icon,             ":/rc/img/toolbar/terminate.png") \
    ICON(node_log_icon,              ":/rc/img/toolbar/activity_log.png") \
    ICON(replicate_icon,             ":/rc/img/toolbar/replicate.png") \
    ICON(ssh_icon,                   ":/rc/img/toolbar/ssh.png") \
    ICON(toggle_visible_column_icon, ":/rc/img/toolbar/hide_column.png") \
    ICON(filter_column_icon,         ":/rc/img/toolbar/filter.png") \
    ICON(filter_to_show_icon,        ":/rc/img/mini/filter_green.png") \
    ICON(filter_to_remove_icon,      ":/rc/img/mini/filter_red.png") \
    ICON(sort_column_icon,           ":/rc/img/toolbar/sort.png") \
    ICON(sort_asc_icon,              ":/rc/img/mini/sort_asc.png") \
    ICON(sort_desc_icon,             ":/rc/img/mini/sort_desc.png") \
    ICON(change_value_icon,          ":/rc/img/mini/pencil.png") \
    ICON(undo_icon,                  ":/rc/img/mini/undo.png") \
    ICON(redo_icon,                  ":/rc/img/mini/redo.png") \
    ICON(profile_icon,               ":/rc/img/toolbar/profile.png") \
    ICON(quick_stats_icon,           ":/rc/img/toolbar/bellcurve.png") \
    ICON(quick_pivot_icon,           ":/rc/img/toolbar/pivot-table.png") \
    ICON(model_icon,                 ":/rc/img/toolbar/crystal-ball.png") \
    ICON(predict_icon,               ":/rc/img/toolbar/wizard.png") \
    ICON(sql_icon,                   ":/rc/img/toolbar/sql.png") \
    ICON(code_icon,                  ":/rc/img/toolbar/python.png") \
    ICON(deploy_icon,                ":/rc/img/toolbar/deploy.png") \
    ICON(xl_prep_icon,               ":/rc/img/toolbar/excel.png") \
    ICON(test_icon,                  ":/rc/img/toolbar/play.png") \
    ICON(checked_icon,               ":/rc/img/toolbar/checked.png") \
    ICON(cancel_icon,                ":/rc/img/toolbar/cancel.png") \
    ICON(upload_icon,                ":/rc/img/toolbar/upload.png") \
    ICON(download_icon,              ":/rc/img/toolbar/download.png") \
    ICON(run_script_icon,            ":/rc/img/toolbar/script.png") \
    ICON(new_folder_icon,            ":/rc/img/toolbar/new_folder.png") \
    ICON(install_driver_icon,        ":/rc/img/toolbar/install_driver.png") \
    ICON(jupyter_icon,               ":/rc/img/logos/jupyter_logo.png") \
    ICON(mlflow_icon,                ":/rc/img/toolbar/mlflow.png") \
    ICON(airflow_icon,               ":/rc/img/logos/airflow_logo.png") \
    THEMED(table_mini_icon,          ":/rc/img/mini/table_black.png", ":/rc/img/mini/table_white.png") \
    ICON(xl_mini_icon,               ":/rc/img/mini/excel.png") \
    ICON(folder_mini_icon,           ":/rc/img/mini/folder.png") \
    ICON(notebook_mini_icon,         ":/rc/img/mini/notebook.png") \
    ICON(script_mini_icon,           ":/rc/img/mini/script.png") \
    ICON(python_mini_icon,           ":/rc/img/mini/python.png") \
    ICON(other_mini_icon,            ":/rc/img/mini/other.png") \
    ICON(browser_icon,               ":/rc/img/other/browser.png") \
    THEMED(formula_math_icon,        ":/rc/img/formula/calculator.png", ":/rc/img/formula/calculator_light.png") \
    THEMED(formula_text_icon,        ":/rc/img/formula/text.png", ":/rc/img/formula/text_light.png") \
    THEMED(formula_statistics_icon,  ":/rc/img/formula/statistics.png", ":/rc/img/formula/statistics_light.png") \
    THEMED(formula_datetime_icon,    ":/rc/img/formula/calendar.png", ":/rc/img/formula/calendar_light.png") \
    THEMED(formula_logic_icon,       ":/rc/img/formula/logical.png", ":/rc/img/formula/logical_light.png") \
    THEMED(formula_udf_icon,         ":/rc/img/formula/udf.png", ":/rc/img/formula/udf_light.png") \
    ICON(graph_plot_icon,            ":/rc/img/graph/plot.png") \
    ICON(graph_bar_icon,             ":/rc/img/graph/bar.png") \
    ICON(graph_barh_icon,            ":/rc/img/graph/barh.png") \
    ICON(graph_hist_icon,            ":/rc/img/graph/histogram.png") \
    ICON(graph_boxplot_icon,         ":/rc/img/graph/boxplot.png") \
    ICON(graph_scatter_icon,         ":/rc/img/graph/scatter.png") \
    THEMED(mini_check_icon,          ":/rc/img/mini/check.png", ":/rc/img/mini/check_dark.png") \
    THEMED(mini_link_icon,           ":/rc/img/mini/link.png", ":/rc/img/mini/link_dark.png") \
    ICON(cloud_worker_config_icon,   ":/rc/img/toolbar/cloud-worker-config.png") \
    ICON(rename_icon,                ":/rc/img/toolbar/rename.png") \
    ICON(cloud_data_icon,            ":/rc/img/explorer_types/database.png") \
    ICON(sample_icon,                ":/rc/img/toolbar/sample.png") \
    ICON(engine_icon,                ":/rc/img/toolbar/engine.png") \
    ICON(activity_icon,              ":/rc/img/toolbar/activity.png") \
    ICON(activity_icon_with_comment, ":/rc/img/toolbar/activity_with_comment.png") \
    ICON(tutorial_icon,              ":/rc/img/other/tutorial.png")

namespace vantrel {

class IconManager {
public:
    IconManager();

    IconManager(const IconManager &) = delete;
    IconManager &operator=(const IconManager &) = delete;

    // Builds the eager icons under the current is_dark_mode and forgets every lazy icon, so the
    // next read of each builds it anew.
    void reset_icons();

    // Chooses the image of every theme-dependent icon built from now on; set it, then call
    // reset_icons().
    bool is_dark_mode = true;

    // The eager icons, built by reset_icons() (null before the first reset).
    QIcon vantrel_icon;
    QIcon vantrel_mini_icon;
    QIcon open_icon;
    QIcon save_icon;
    QIcon export_data_icon;
    QIcon close_icon;
    QIcon cloud_icon;
    QIcon explore_icon;
    QIcon settings_icon;
    QIcon help_icon;
    QIcon txt_icon;
    QIcon int_icon;
    QIcon float_icon;
    QIcon date_icon;
    QIcon bool_icon;
    QIcon sampling_all_icon;
    QIcon sampling_top_icon;
    QIcon sampling_bottom_icon;
    QIcon sampling_random_icon;

    // The lazy icons: one accessor per entry of VANTREL_LAZY_ICONS, named as the entry
    // (err_icon(), analyze_icon(), ... tutorial_icon()). Each builds its icon on its first read
    // and returns that same icon until the next reset_icons().
#define VANTREL_DECLARE_ICON(name, ...) QIcon name();
    VANTREL_LAZY_ICONS(VANTREL_DECLARE_ICON, VANTREL_DECLARE_ICON)
#undef VANTREL_DECLARE_ICON

private:
    // Returns the icon in slot, building it first when the slot is empty. dark_path is null for
    // an icon with one image in both themes.
    QIcon lazy_icon(std::optional<QIcon> &slot, const char *light_path, const char *dark_path);

    // One slot per lazy icon (_err_icon, ... _tutorial_icon): empty until the icon is built.
#define VANTREL_DECLARE_SLOT(name, ...) std::optional<QIcon> _##name;
    VANTREL_LAZY_ICONS(VANTREL_DECLARE_SLOT, VANTREL_DECLARE_SLOT)
#undef VANTREL_DECLARE_SLOT
};

// The one icon manager of the application. It is created on first use and never destroyed,
// so no icon outlives the application object's platform resources at exit, and its
// construction does not depend on the order in which static objects are initialised. Code that
// runs before main() (static initialisers) must call icons_glbl_instance() rather than read
// icons_glbl.
IconManager &icons_glbl_instance();
extern IconManager &icons_glbl;

}  // namespace vantrel
