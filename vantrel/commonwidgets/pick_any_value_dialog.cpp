/*
 * Builds one unticked row for each given text and later collects the ticked ones; the ticks live
 * only in the list widget, so a repeated text gets its own row each time and is returned once for
 * each ticked row.
 */
#include "commonwidgets/pick_any_value_dialog.h"

namespace vantrel {

PickAnyValueDialog::PickAnyValueDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                       const QStringList &text_list, const QString &title)
    : VTLDialog(parent, runtimecontext)
{
    ui.setupUi(this);
    if (!title.isEmpty())
        setWindowTitle(title);
    ui.listWidget->clear();
    for (const QString &text : text_list) {
        auto *item = new QListWidgetItem;
        item->setText(text);
        item->setCheckState(Qt::Unchecked);
        // Qt::ItemIsEditable is left out, so a user can tick a row but not alter the text it
        // returns.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        ui.listWidget->addItem(item);
    }
}

QStringList PickAnyValueDialog::get_selected_items() const
{
    QStringList selected;
    for (int row = 0; row < ui.listWidget->count(); ++row) {
        const QListWidgetItem *item = ui.listWidget->item(row);
        if (item->checkState() == Qt::Checked)
            selected.append(item->text());
    }
    return selected;
}

}  // namespace vantrel
