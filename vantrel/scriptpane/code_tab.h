#pragma once
// The custom code or SQL tab of one worksheet: the user writes a Python function over the
// worksheet's data frame or an SQL query over its data, tests it on a sample (locally or on the
// worksheet's cloud node), reads the result table and the console, and applies it to the
// worksheet as a step. GUI thread; the test runs in a TestCodeThread.

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>
#include <optional>

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/sampling/vtl_eng.h"
#include "tab/tab.h"

namespace vantrel {

class WSTab;
class VTLTM;
class TestCodeThread;

class CodeTab : public Tab {
    Q_OBJECT

public:
    static inline const QString RUN_LOCAL = QStringLiteral("Local (Pandas)");
    static inline const QString RUN_ON_NODE = QStringLiteral("Cloud Node");

    CodeTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext, WSTab *parent_sheetview,
            bool is_sql = false, TabState state = TabState::UNKNOWN, const QString &tool_tip = {});
    ~CodeTab() override;

    bool has_changes() override;
    // Also stops a running test and frees the worksheet it held.
    void delete_() override;
    std::optional<QIcon> icon() const override;
    // The list needs no tab, but the framework asks for it through its virtual
    // get_mainframe_actions_to_hide(), which cannot be static: the override hands on the static list.
    static QStringList mainframe_actions_to_hide();
    QStringList get_mainframe_actions_to_hide() const override { return mainframe_actions_to_hide(); }

    void update_gridmodel(const vantrelcore::DataFramePtr &new_df);
    void refresh_model_view();
    QString get_first_numeric_column() const;
    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;

    void add_to_console_text(const QString &message, bool newest_at_top = false);
    bool _node_active_check();
    void _show_no_method_found_err();
    void _on_test();
    // The finish handler of the job in test_code_thread.
    void _on_test_code_finished();
    void _on_apply();
    // Asks the tab manager to close the current tab, this one.
    void _on_cancel();
    void _on_table_double_clicked(int item);

    bool run_on_node() const;
    bool node_available() const;
    QString current_code() const;
    void set_current_code(const QString &code);
    // True from the start of a test until its finish handler has run.
    bool is_testing() const { return _testing; }

    // The Python sample function over column `column_name` and the SQL sample query over
    // `table_name`; names are escaped for the literal or identifier they stand in.
    static QString python_sample(const QString &column_name);
    static QString sql_sample(const QString &table_name);
    // `name` as an SQL identifier between double quotes / a Python text between single quotes.
    static QString sql_quoted_name(const QString &name);
    static QString python_quoted_name(const QString &name);
    // `text` with every character the editor takes for a line break (\n, \r and the Unicode line
    // and paragraph separators) written as its escape, so that it stays on one line.
    static QString one_line(const QString &text);
    // The local time written into the console's start lines; replaced in tests. An empty clock
    // stands for the system's.
    using Clock = std::function<QDateTime()>;
    static void set_clock(Clock clock);

    QPointer<WSTab> parent_sheetview;
    const bool is_sql;
    VTLTM *gridmodel = nullptr;
    TestCodeThread *test_code_thread = nullptr;
    std::optional<vantrelcore::VTLEng> node_engine_type;
    QString sql_table_name;
    QString code_err_icon_resource;
    QString comment_text;
    QString sample_code;

    // The page; every widget is a child of tab_widget.
    QVBoxLayout *vertical_layout = nullptr;
    QSplitter *splitter = nullptr;
    QTableView *code_result_table_view = nullptr;
    QPlainTextEdit *code_text_edit = nullptr;
    QWidget *test_code_group_widget = nullptr;
    QHBoxLayout *test_code_group_h_layout = nullptr;
    QLabel *test_label = nullptr;
    QComboBox *sampling_combo = nullptr;
    QLineEdit *sample_size_edit = nullptr;
    QLabel *rows_label = nullptr;
    QComboBox *engine_combo = nullptr;
    QPushButton *test_button = nullptr;
    QPushButton *apply_button = nullptr;
    QPushButton *cancel_button = nullptr;
    QPlainTextEdit *console_text_edit = nullptr;

protected:
    void _create_widgets() override;
    void _create_actions() override;

private:
    // Test button and action follow whether a test runs.
    void _set_testing(bool testing);
    void _stop_test();

    bool _testing = false;
    // The worksheet tab's id, kept: once that tab is closed its object goes, but the tab
    // manager's placeholder for it still bears this id.
    int _parent_sheetview_id = -1;
    // The model shown last; the view's old model goes when a new one is set.
    std::unique_ptr<VTLTM> _gridmodel_owner;
};

}  // namespace vantrel
