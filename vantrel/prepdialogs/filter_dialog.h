#pragma once
// Composes the expression of a filter step: one condition at a time from a column, a condition
// and a value, appended to the filter text, which the user may also edit freely. Values and
// column names are written as literals and references of the filter language, so nothing from
// the data can change the expression. The caller reads ui.filterTextEdit after an accepted
// exec(). GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "prepdialogs/pick_unique_value_dialog.h"
#include "sieve_layout/sieve_layout.h"

#include <QStringList>
#include <QVariant>
#include <optional>

namespace vantrel {

class VTLHighlighter;

class FilterDialog : public VTLDialog {
public:
    static inline const QString SELECT_COLUMN = QStringLiteral("Select column");

    // `col_type_list` holds the type-name text of each column of `column_list` ("int64",
    // "object", "datetime64[ns]", "bool", ...). `cell_value` is the clicked cell's value (the
    // text "BLANK" for an empty cell) or an invalid QVariant when no cell was clicked.
    FilterDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, UniqueValueProvider unique_value_provider,
                 const QString &selected_column, const QVariant &cell_value, const QStringList &column_list,
                 const QStringList &col_type_list);

    // OK: with an empty filter text the pending condition is added first; the dialog is
    // accepted in every case (a failed add leaves the expression empty, so no step is made).
    void _on_ok();

    // The conditions offered for a column of that type-name text, in order.
    static QStringList conditions_for_type(const QString &column_type);

    SieveLayout ui;
    UniqueValueProvider unique_value_provider;
    QStringList arr_column;
    QStringList arr_type;
    QString selected_column;
    QString selected_column_type;
    QVariant selected_cell_value;
    // Colours the filter text; owned by the text's document. Kept here rather than on the text
    // editor: the editor is a plain QTextEdit of the outside form and has no member to hold it.
    VTLHighlighter *highlighter = nullptr;

private:
    enum class ColumnKind { BOOL, DATE, TEXT, NUMERIC };
    static ColumnKind _kind_of(const QString &column_type);
    // A value from the data (a picked value or the clicked cell) as a literal for this column:
    // numbers of a numeric column stay as they are, anything else is quoted, so that a value
    // such as a category text can never be read as part of the expression.
    QString _data_literal(const QString &text) const;

    void _on_tip_button();
    void _on_column_name_changed();
    void _on_filter_condition_changed();
    void _on_pick_value();
    // True when a condition was appended.
    bool _on_add();
    // Puts a value into the line edit; `literal` when it already is a literal of the filter
    // language, otherwise it is a value from the data that Add writes as a literal.
    void _set_value_from_data(const QString &text, bool literal);

    // What the picker or the clicked cell last put into the line edit.
    struct DataValue {
        QString text;
        bool literal = false;
    };
    std::optional<DataValue> _data_value;
};

}  // namespace vantrel
