#pragma once
// The formula builder: functions of the engine's catalogue and the user's own functions in a
// searchable tree, a parameter grid per function, the final formula with the new column's
// name, row tests of the function and of the formula, and the editor of user-defined
// functions (run in the engine's Python process). The worksheet reads the new column name,
// get_formula_text() and arr_used_udf after an accepted exec(). GUI thread; evaluations and
// test runs block the dialog while they run.

#include "commonwidgets/vtl_dialog.h"
#include "forms/calc_layout.h"
#include "shared/number_format_util.h"
#include "vantrelcore/expr/data_prep_c.h"
#include "vantrelcore/frame/data_frame.h"

#include <QList>
#include <QSizePolicy>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTreeWidgetItem;

class TestFormulaDialog;

namespace vantrel {

class VTLCodeTextEdit;
class VTLHighlighter;

class FormulaDialog : public VTLDialog {
public:
    static inline const QString SELECT_OR_TYPE = QStringLiteral("Select column or type a value");
    static inline const QString SELECT_OR_TYPE_OPTIONAL = QStringLiteral("Select column or type a value (optional)");

    FormulaDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, vantrelcore::DataFramePtr df);
    ~FormulaDialog() override;

    // The formula as the worksheet records it: trimmed, line feeds removed.
    QString get_formula_text() const;

    std::unique_ptr<CalcLayout> ui;
    vantrelcore::DataFramePtr df;
    std::unique_ptr<vantrelcore::DataPrepC> dpc;
    QList<QLabel *> arr_param_label;
    QList<QSizePolicy> arr_param_label_size_policy;
    QList<QComboBox *> arr_param_combo;
    QList<QLabel *> arr_param_test_label;
    std::optional<vantrelcore::VTLFunction> current_vtl_function;
    // Code of the user-defined functions the formula (or the tested call) uses.
    QStringList arr_used_udf;
    NumberFormatUtil vtl_number_format_util;
    int fn_param_grid_last_processed_param_id = -1;
    int fn_param_grid_total_dynamic_param_shown = 0;
    QStringList arr_column;
    qint64 row_count = 0;
    bool new_column_name_edited_by_user = false;
    QSizePolicy h_pref_v_fixed_size_policy;
    VTLCodeTextEdit *udf_code_text_edit = nullptr;
    QHBoxLayout *code_box_layout = nullptr;
    bool edit_udf_mode = false;
    QTreeWidgetItem *cat_math_tree_item = nullptr;
    QTreeWidgetItem *cat_text_tree_item = nullptr;
    QTreeWidgetItem *cat_statistics_tree_item = nullptr;
    QTreeWidgetItem *cat_datetime_tree_item = nullptr;
    QTreeWidgetItem *cat_logic_tree_item = nullptr;
    QTreeWidgetItem *cat_udf_tree_item = nullptr;
    // Owned by the formula editor's document.
    VTLHighlighter *highlighter = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The details text of a function: description, return type and parameters.
    static QString _get_function_details(const vantrelcore::VTLFunction &vtl_function);
    // How close `text` comes to `search_key`: the search's relevance measure, offered on its own
    // (the search itself rates the tree's rows directly).
    static double _fuzzy_search(const QString &search_key, const QString &text);

    // Catalogue (formula_dialog.cpp).
    // Reloads the stored functions, then builds the tree from the engine's lists.
    void _populate_function_tree();
    // The tree and the formula's highlighter from dpc->arr_f and dpc->arr_udf as they stand.
    void _build_function_tree();
    void _on_function_tree_item_selection_changed();
    void _on_formula_help();
    void _on_search_text_changed();
    std::pair<int, int> _find_closest_match_in_function_tree(const QString &search_text);
    void _on_cancel();
    void _on_ok();
    void _add_used_udf_to_list(const QString &formula_text);

    // Parameter grid, values and calls (formula_dialog_params.cpp).
    void _populate_add_function_grid();
    void _add_param_to_function_grid();
    void _add_function_grid_bottom_widgets();
    void _handle_param_combo(QComboBox *param_combo_box, const QString &text = {});
    QString _check_df_param_type(const QString &param_name, vantrelcore::DType dtype, const QString &expected_type);
    QString _check_typed_param_type(const QString &param_name, const QString &typed_text, const QString &expected_type);
    QString _get_val_formatted(const QVariant &value) const;
    // (call text, every required parameter given, proposed column name), built from the
    // parameter rows' current texts: the call Add inserts is the one the function test runs.
    std::tuple<QString, bool, QString> _build_function() const;
    void _on_add_function();
    void _on_new_column_name_edited();

    // Row tests (formula_dialog_tests.cpp).
    // Runs one row-test handler; a row field that holds no whole number ends it where the row
    // is read and is reported once through the uncaught-error report.
    void _run_row_handler(const std::function<void()> &handler);
    void _on_test_function_checkbox_clicked();
    void _switch_test_function();
    void _on_test_formula_checkbox_clicked();
    void _switch_test_formula();
    void _step_row(QLineEdit *row_edit, int step);
    void _on_prev_row_for_test_func_clicked();
    void _on_next_row_for_test_func_clicked();
    void _on_prev_row_for_test_formula_clicked();
    void _on_next_row_for_test_formula_clicked();
    void _on_test_function_row_no_edited();
    void _on_test_formula_row_no_edited();
    void _on_final_formula_text_changed();
    void _test_function();
    void _test_formula();

    // User-defined function editor (formula_dialog_udf.cpp).
    void _toggle_udf_editing_mode(bool udf_components_visible);
    void _on_add_udf();
    void _on_edit_udf();
    void _on_delete_udf();
    void _on_run_udf();
    void _on_register_or_update_udf();
    void _on_ignore_udf();
    void _highlight_error(const QString &udf_code, const QString &err_details);
    // Runs the code (and the test expression) in the Python process and validates it; false,
    // with the failure shown (and its line selected), when it cannot run or is no valid UDF.
    bool _check_udf_code(const QString &code, const QString &test_expression, vantrelcore::UdfTestResult &result);

    // The name of the stored function being edited (lower case), empty for a new one.
    QString _edited_udf_name;

    // The tests reach from there what the window cannot: failure texts of forms the engine never
    // writes, a catalogue build over lists the engine never hands over, and the two helpers.
    friend class ::TestFormulaDialog;
};

}  // namespace vantrel
