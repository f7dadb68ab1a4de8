/*
 * Shows a worksheet's columns as a checkable list under a title naming the parent tab. The
 * constructor only stores the arguments; _create_widgets reads them once to build the list.
 */
#include "chartpane/graph_tab.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vantrel {

GraphTab::GraphTab(const Args &args)
    : Tab(args.tab_id, args.tab_name, args.runtimecontext),
      df(args.df),
      parent_tab_name(args.parent_tab_name),
      column_list(args.column_list),
      type_list(args.type_list),
      selected_col_list(args.selected_col_list)
{
}

void GraphTab::_create_widgets()
{
    auto *layout = new QVBoxLayout(tab_widget);
    auto *title = new QLabel(tab_widget);
    // Keeps markup characters in a tab name from being rendered as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setText(QStringLiteral("Columns of ") + parent_tab_name);
    auto *columns = new QListWidget(tab_widget);
    columns->setObjectName(QStringLiteral("column_listwidget"));
    for (qsizetype i = 0; i < column_list.size(); ++i) {
        // A type list shorter than the column list leaves empty parentheses, as in "price ()",
        // instead of reading past its end.
        const QString type = i < type_list.size() ? type_list.at(i) : QString();
        auto *item = new QListWidgetItem(column_list.at(i) + QStringLiteral(" (") + type + QStringLiteral(")"), columns);
        item->setCheckState(selected_col_list.contains(column_list.at(i)) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(title);
    layout->addWidget(columns);
}

bool GraphTab::open(const std::optional<QVariantMap> &) { return true; }

}  // namespace vantrel
