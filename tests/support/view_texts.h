#pragma once
// What a table shows, read as the user reads it: the cells of a column top to bottom and the
// headers left to right.

#include <QAbstractItemView>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>

inline QStringList column_texts(QAbstractItemView *view, int column)
{
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts << view->model()->index(row, column).data().toString();
    return texts;
}

// The headers the user sees, left to right (a hidden column stays as a thin marker).
inline QStringList header_texts(QTableView *view)
{
    QStringList texts;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (view->columnWidth(c) > 1)
            texts << view->model()->headerData(c, Qt::Horizontal).toString();
    return texts;
}
