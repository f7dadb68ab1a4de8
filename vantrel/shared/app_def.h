/*
 * Holds compile-time values in one struct without state, so code that includes the header reads
 * them as AppDef::NAME and no set-up call has to come first.
 */
#pragma once
// The application's fixed constants: limits, sizes, timings, fixed tab ids and names,
// graph kinds and default names. Read-only, from any thread; never instantiated.

#include <cstdint>

namespace vantrel {

struct AppDef {
    // Every member is static, so an object would hold nothing; a declaration such as AppDef d;
    // fails to compile.
    AppDef() = delete;

    // Application
    static constexpr const char *CONFIG_DIR = ".vantrel";
    // Text, not a number: compared character by character, "9.0.0" would sort after "22.10.0", so
    // ordering versions means comparing their parts as numbers.
    static constexpr const char *APP_VERSION = "22.10.0";
    static constexpr bool WARN_WHILE_GUI_CLOSING = true;
    static constexpr bool TRACE_MEMORY = false;
    static constexpr int APP_LOG_TO_VIEW_MAX_BYTES = 25600;

    // Window and tabs
    static constexpr int MAIN_WIN_DEF_WIDTH = 1456;
    static constexpr int MAIN_WIN_DEF_HEIGHT = 791;
    static constexpr const char *TAB_WIDGET_NAME_PREFIX = "tabwidget_";
    static constexpr int MAX_OPEN_WS = 100;
    // Zero is a real tab id, so an absent tab needs another mark; CodeTab starts its kept
    // worksheet id at -1.
    static constexpr int TAB_ID_EXPLORE = 0;
    static constexpr int TAB_ID_CLOUD = 1;
    static constexpr const char *HELP_TAB_NAME = "Docs";
    static constexpr const char *TUTORIAL_TAB_NAME = "Tutorial";
    static constexpr int ASK_TO_SHOW_TUTORIALS_IN_DAYS = 90;
    static constexpr int STATUS_DISPLAY_LETTER_PER_MSEC = 90;
    static constexpr int SLEEP_TO_DISPLAY_TAB_IS_BUSY_SEC = 2;
    static constexpr int NAVIGATE_BOX_MIN_HEIGHT = 200;

    // Worksheet
    static constexpr double DONT_PREVIEW_IF_LOAD_TIME_LESS_THAN_SECS = 0.5;
    static constexpr int COPY_ROWS_ASK_IF_BIGGER = 100000;
    static constexpr int ROWS_TO_DISPLAY_UP_AND_DOWN_ON_COLUMN_CLICK = 100;
    static constexpr int ASK_USER_TO_ONE_HOT_IF_UNIQUE_VALUE_MORE_THAN = 50;
    static constexpr int MAX_UNIQUE_VALUES_TO_GET = 50000;
    static constexpr int TBL_VIEW_FONT_SIZE_INCREMENT = 0;
    static constexpr int TBL_VIEW_VERTICAL_HEADER_INCREMENT = 10;
    static constexpr int MAX_RECOMMENDED_ROWS_TO_SAVE = 50000;
    // A fraction of the screen width (0.75 is three quarters), not a percentage.
    static constexpr double SHEETVIEW_LEFT_SECTION_SCREEN_PERCENT = 0.75;

    // Graphs
    static constexpr const char *GRAPH_HIST = "Histogram";
    // These kinds are plain char pointers: == between two of them compares addresses, so turn one
    // into a QString to compare the text.
    static constexpr const char *GRAPH_BOXPLOT = "Boxplot";
    static constexpr const char *GRAPH_PLOT = "Plot";
    // Match kinds as whole strings: a search for "Bar" also hits "Horizontal Bar", and "Plot" also
    // hits "Scatter Plot".
    static constexpr const char *GRAPH_BAR = "Bar";
    static constexpr const char *GRAPH_BARH = "Horizontal Bar";
    static constexpr const char *GRAPH_SCATTER = "Scatter Plot";
    static constexpr double GRAPH_HIST_R_WIDTH = 0.7;
    static constexpr const char *GRAPH_SCATTER_SIZE_LOC = "lower right";
    static constexpr const char *GRAPH_SCATTER_COLOR_LOC = "upper left";
    static constexpr double GRAPH_MULTI_LAYER_ALPHA = 0.9;
    // Matplotlib measures a figure in inches, so 8 by 6 at 100 dots per inch gives 800 by 600
    // pixels.
    static constexpr int GRAPH_FIG_SIZE_WIDTH = 8;
    static constexpr int GRAPH_FIG_SIZE_HEIGHT = 6;
    static constexpr int GRAPH_MATPLOTLIB_CHUNK_SIZE = 5000;

    // Mini histogram
    static constexpr int M_HIST_MAX_WIDTH = 200;
    static constexpr int M_HIST_MIN_WIDTH = 50;
    static constexpr int M_HIST_WITH_LABELS_MAX_WIDTH = 300;
    static constexpr int M_HIST_MIN_MAX_HEIGHT = 52;
    // Qt takes tool tip durations in milliseconds: 60000 is one minute.
    static constexpr int M_HIST_TOOL_TIP_DURATION = 60000;

    // Formula
    static constexpr int MAX_CHAR_LEN_FOR_GENERATED_FORMULA_NAME = 50;
    static constexpr const char *FORMULA_MISSING_PARAM_PLACEHOLDER = "___";

    // Spreadsheet and models
    static constexpr int EXCEL_EXPORT_DEFAULT_SAMPLE_COUNT = 1000;
    static constexpr int RECOMMENDED_TRAINING_SIZE = 100000;
    static constexpr int RECOMMENDED_EXCEL_ROWS_TO_EXPORT_IN_MODEL = 100;
    static constexpr int CHECK_IF_MODEL_COMPLETED_SEC = 2;
    static constexpr int MAX_SUBSEQUENT_WEBS_ERRORS_ACCEPTED = 10;
    // 4 GiB: one more than the largest 32-bit unsigned value, so always compared as 64 bits.
    static constexpr std::int64_t WARN_FOR_LOW_RAM = 4294967296LL;
    static constexpr int MODEL_DETAILS_DIALOG_REFRESH_INTERVAL_MSEC = 1000;

    // Cloud
    static constexpr const char *CLOUD_INSTANCE_DEFAULT_NAME_PREFIX = "Node ";
    static constexpr int SLEEP_TO_RECHECK_NODE_WS_IS_NOT_BUSY_MSEC = 1000;
    // A whole percentage, unlike the 0.75 screen fraction above, so divide by 100: a width of 150
    // gives 15, while 300 gives 30, which is over the maximum of 20 below.
    static constexpr int NODEPANE_COLUMN_PADDING_PERCENT = 10;
    static constexpr int NODEPANE_COLUMN_MAX_PADDING = 20;
    static constexpr int SLEEP_TO_RECHECK_PROFILE = 3;
};

}  // namespace vantrel
