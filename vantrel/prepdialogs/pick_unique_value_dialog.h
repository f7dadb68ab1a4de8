#pragma once
// Lists the distinct values of one worksheet column as check-box rows below a "Select All" row;
// the filter dialog reads the ticked rows after an accepted exec(). The values come from a
// provider of the caller's choosing. GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "forms/valuechooser_layout.h"

#include <QVariantList>
#include <functional>

namespace vantrel {

// Hands the distinct values to its receiver, once, before the provider returns.
using UniqueValueReceiver = std::function<void(const QVariantList &unique_values)>;
// (column name, largest number of values wanted, receiver).
using UniqueValueProvider =
    std::function<void(const QString &col_name, int rows_to_return, const UniqueValueReceiver &unique_value_receiver)>;

class PickUniqueValueDialog : public VTLDialog {
public:
    // Roles of the list rows.
    enum class Role { IS_BLANK = Qt::UserRole };

    // Asks the provider for the values before it returns; a failing provider's error leaves
    // the constructor.
    PickUniqueValueDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                          UniqueValueProvider unique_value_provider, const QString &selected_column);

    // The receiver handed to the provider: lists the values.
    void _on_unique_value_received(const QVariantList &unique_values);

    // The row text of a value: "Blank" for a missing one, else its usual text form.
    static QString value_text(const QVariant &value);
    // A null, invalid or not-a-number value.
    static bool is_missing(const QVariant &value);
    // An order over values of any kinds that never fails: missing values first, then truth
    // values, numbers, date-times, texts and anything else, each kind in its own order.
    static bool value_less(const QVariant &a, const QVariant &b);
    // True for a row that stands for missing values.
    bool is_blank_row(int row) const;

    ValuechooserLayout ui;
    UniqueValueProvider unique_value_provider;
    QString selected_column;
    // The delivered values, sorted here. The dialog sorts its own copy (values are shared, so
    // the copy is cheap); the provider's sequence is left in its order, which no caller reads.
    QVariantList unique_values;

private:
    void _on_list_widget_clicked(QListWidgetItem *item);

    bool _click_connected = false;
};

}  // namespace vantrel
