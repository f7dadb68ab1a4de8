/*
 * Shows a frame through a table model, or a text in an edit box, and turns the table's selection
 * into column names. Every change of content goes through update_df, the constructor's first frame
 * included, which keeps df, gridmodel and the view's model in step. The check box switches column
 * selection on and off, and the selection handler rewrites the summary label.
 */
#include "peekpanel/preview_widget.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>

#include "glyphstore/icon_manager.h"
#include "gridmodel/vtltm.h"

namespace vantrel {

PreviewWidget::PreviewWidget(QWidget *parent_widget, vantrelcore::DataFramePtr first_df, Qt::WindowFlags flags)
    : QWidget(parent_widget, flags)
{
    icons = &icons_glbl;
    ui.setupUi(this);
    ui.selected_columns_label->hide();
    // The summary repeats column names from the user's file: they are shown as written, never
    // taken as markup.
    ui.selected_columns_label->setTextFormat(Qt::PlainText);
    // clicked fires for the user's action only; a setChecked from code would not run the handler
    // or change the selection mode.
    connect(ui.read_all_columns_check, &QCheckBox::clicked, this, &PreviewWidget::_on_read_all_check_box);
    select_columns_message = ui.selected_columns_label->text();
    ui.table_view->setSelectionMode(QAbstractItemView::NoSelection);
    // One mouse click can run this several times, on press and on click. The handler rebuilds the
    // whole text from the current selection, so repeats give the same result.
    auto changed = [this] { _on_column_selection_changed(); };
    connect(ui.table_view->horizontalHeader(), &QHeaderView::sectionPressed, this, changed);
    connect(ui.table_view->horizontalHeader(), &QHeaderView::sectionClicked, this, changed);
    connect(ui.table_view->horizontalHeader(), &QHeaderView::sectionEntered, this, changed);
    connect(ui.table_view, &QTableView::pressed, this, changed);
    connect(ui.table_view, &QTableView::clicked, this, changed);
    connect(ui.table_view->verticalHeader(), &QHeaderView::sectionEntered, this, changed);
    update_df(QString(), std::move(first_df));
}

// gridmodel is destroyed as a member, before QWidget's destructor deletes the child table view, so
// the view outlives the model.
PreviewWidget::~PreviewWidget()
{
    // The view lets go of the model before the model goes.
    ui.table_view->setModel(nullptr);
}

void PreviewWidget::update_df(const QString &preview_text, vantrelcore::DataFramePtr preview_df)
{
    if (preview_df) {
        df = preview_df;
        auto model = std::make_unique<VTLTM>(VTLTMOptions{.df = df, .display_column_types = false});
        // setModel gives the view a new selection model and does not delete the old one, so it is
        // fetched before the switch and deleted after. On the first call it is null, and deleting
        // null does nothing.
        QItemSelectionModel *old_selection = ui.table_view->selectionModel();
        ui.table_view->setModel(model.get());
        delete old_selection;
        // This assignment frees the previous model, so it must follow setModel, when the view no
        // longer uses it.
        gridmodel = std::move(model);
        ui.table_view->setEnabled(true);
        ui.table_view->setVisible(true);
        ui.read_all_columns_check->setEnabled(true);
        ui.text_edit->hide();
        return;
    }
    df = nullptr;
    // The view keeps no pointer to a model that is about to go.
    QItemSelectionModel *old_selection = ui.table_view->selectionModel();
    ui.table_view->setModel(nullptr);
    delete old_selection;
    gridmodel.reset();
    ui.table_view->setEnabled(false);
    ui.read_all_columns_check->setEnabled(false);
    // A non-null empty text still replaces the table with a blank edit box. A null text leaves
    // whichever control was showing in place, only disabled.
    if (!preview_text.isNull()) {
        ui.table_view->hide();
        ui.text_edit->setPlainText(preview_text);
        ui.text_edit->setVisible(true);
        ui.text_edit->setEnabled(true);
    } else {
        ui.text_edit->setEnabled(false);
    }
}

QStringList PreviewWidget::get_selected_column_names() const
{
    QItemSelectionModel *selection = ui.table_view->selectionModel();
    if (!selection || !df)
        return {};
    QList<int> positions;
    // selectedColumns lists only columns selected in every row, so single picked cells do not
    // count.
    for (const QModelIndex &index : selection->selectedColumns())
        positions.append(index.column());
    // The selection need not come in column order: picking column 3 and then column 1 must still
    // give 1, 3.
    std::sort(positions.begin(), positions.end());
    const QStringList names = df->column_names();
    QStringList selected;
    for (int position : positions)
        if (position >= 0 && position < names.size())
            selected.append(names.at(position));
    return selected;
}

void PreviewWidget::_on_column_selection_changed()
{
    const QStringList names = get_selected_column_names();
    if (names.isEmpty())
        return;
    QString text = QStringLiteral("Will read: ");
    // Columns a and b give "Will read:  [a]  [b] ", with two spaces before each bracket.
    for (const QString &name : names)
        text += QStringLiteral(" [") + name + QStringLiteral("] ");
    ui.selected_columns_label->setText(text);
}

void PreviewWidget::_on_read_all_check_box()
{
    const bool read_all = ui.read_all_columns_check->isChecked();
    ui.selected_columns_label->setVisible(!read_all);
    if (read_all) {
        // Clearing from code emits none of the signals the handler listens to, so the next line
        // puts the prompt back by hand.
        ui.table_view->clearSelection();
        ui.selected_columns_label->setText(select_columns_message);
        ui.table_view->setSelectionMode(QAbstractItemView::NoSelection);
    } else {
        ui.table_view->setSelectionMode(QAbstractItemView::MultiSelection);
    }
}

}  // namespace vantrel
