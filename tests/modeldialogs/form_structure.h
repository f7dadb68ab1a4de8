#pragma once
// Reads a generated form's structure as a test table states it: what the user reads on an
// object, and where the object sits in its layouts.
#include <QtTest>

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMap>
#include <QMetaEnum>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTreeWidget>

#include <initializer_list>
#include <tuple>

namespace formstructure {

inline QString standard_buttons(const QDialogButtonBox *box)
{
    QStringList names;
    if (box->standardButtons() & QDialogButtonBox::Ok)
        names << QStringLiteral("Ok");
    if (box->standardButtons() & QDialogButtonBox::Cancel)
        names << QStringLiteral("Cancel");
    // Every other standard button is named too, so that a box holding more than its table
    // says does not read like the box the table states.
    const QMetaEnum kinds = QMetaEnum::fromType<QDialogButtonBox::StandardButtons>();
    for (int i = 0; i < kinds.keyCount(); ++i) {
        const int value = kinds.value(i);
        if (value == QDialogButtonBox::NoButton || value == QDialogButtonBox::Ok || value == QDialogButtonBox::Cancel)
            continue;
        if ((box->standardButtons() & QDialogButtonBox::StandardButton(value)) == QDialogButtonBox::StandardButton(value))
            names << QString::fromLatin1(kinds.key(i));
    }
    return names.join(QLatin1Char(','));
}

// What the user reads on an object: a title, a label, an item list, a placeholder.
inline QString key_text(const QObject *obj)
{
    if (auto *dialog = qobject_cast<const QDialog *>(obj))
        return dialog->windowTitle();
    if (auto *label = qobject_cast<const QLabel *>(obj))
        return label->text();
    if (auto *box = qobject_cast<const QDialogButtonBox *>(obj))
        return standard_buttons(box);
    if (auto *button = qobject_cast<const QAbstractButton *>(obj))
        return button->text();
    if (auto *group = qobject_cast<const QGroupBox *>(obj))
        return group->title();
    if (auto *edit = qobject_cast<const QLineEdit *>(obj))
        return edit->text() + QLatin1Char('|') + edit->placeholderText();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(obj))
        return edit->toPlainText() + QLatin1Char('|') + edit->placeholderText();
    if (auto *tabs = qobject_cast<const QTabWidget *>(obj)) {
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        return titles.join(QLatin1Char('|'));
    }
    if (auto *tree = qobject_cast<const QTreeWidget *>(obj)) {
        QStringList headers;
        for (int i = 0; i < tree->columnCount(); ++i)
            headers << tree->headerItem()->text(i);
        return headers.join(QLatin1Char('|'));
    }
    if (auto *combo = qobject_cast<const QComboBox *>(obj)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items.join(QLatin1Char('|'));
    }
    return {};
}

// Where an object sits: "on <widget>" for a widget's own layout, "<layout> <n>" for the n-th
// item (from 1) of a box layout, "<layout> <row>,<column>" in a grid, "<layout> <row> label"
// or "field" in a form layout.
inline QString place_of(const QObject *obj, const QWidget *root)
{
    if (auto *layout = qobject_cast<const QLayout *>(obj); layout && layout->parentWidget()
        && layout->parentWidget()->layout() == layout)
        return QStringLiteral("on ") + layout->parentWidget()->objectName();
    QList<QLayout *> layouts = root->findChildren<QLayout *>();
    if (root->layout())
        layouts.prepend(root->layout());
    for (QLayout *layout : std::as_const(layouts)) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (item->widget() != obj && item->layout() != obj)
                continue;
            if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
                int row = 0, column = 0, row_span = 0, column_span = 0;
                grid->getItemPosition(i, &row, &column, &row_span, &column_span);
                return QStringLiteral("%1 %2,%3 %4x%5").arg(layout->objectName()).arg(row).arg(column).arg(row_span).arg(column_span);
            }
            if (auto *form = qobject_cast<QFormLayout *>(layout)) {
                int row = 0;
                QFormLayout::ItemRole role{};
                form->getItemPosition(i, &row, &role);
                return QStringLiteral("%1 %2 %3").arg(layout->objectName()).arg(row).arg(role == QFormLayout::LabelRole ? "label" : "field");
            }
            return QStringLiteral("%1 %2").arg(layout->objectName()).arg(i + 1);
        }
    }
    return {};
}

// Every text a user reads on the dialog and its widgets, tool tips included, by object name.
inline QMap<QString, QString> texts_of(QDialog *dialog)
{
    QMap<QString, QString> texts;
    texts.insert(QStringLiteral("window"), key_text(dialog));
    for (QWidget *widget : dialog->findChildren<QWidget *>()) {
        if (widget->objectName().isEmpty())
            continue;
        texts.insert(widget->objectName(), key_text(widget));
        texts.insert(widget->objectName() + QStringLiteral(" tip"), widget->toolTip());
    }
    return texts;
}

// Puts `text` in place of every text of the dialog and its widgets that texts_of reads.
inline void overwrite_texts(QDialog *dialog, const QString &text)
{
    dialog->setWindowTitle(text);
    for (QWidget *widget : dialog->findChildren<QWidget *>()) {
        widget->setToolTip(text);
        if (auto *label = qobject_cast<QLabel *>(widget))
            label->setText(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setText(text);
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            group->setTitle(text);
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            edit->setPlaceholderText(text);
        else if (auto *edit = qobject_cast<QPlainTextEdit *>(widget))
            edit->setPlaceholderText(text);
        else if (auto *tabs = qobject_cast<QTabWidget *>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                tabs->setTabText(i, text);
        else if (auto *tree = qobject_cast<QTreeWidget *>(widget))
            for (int i = 0; i < tree->columnCount(); ++i)
                tree->headerItem()->setText(i, text);
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            for (int i = 0; i < combo->count(); ++i)
                combo->setItemText(i, text);
    }
}

inline QObject *find_object(QDialog *dialog, const QString &name)
{
    if (dialog->objectName() == name)
        return dialog;
    return dialog->findChild<QObject *>(name);
}

inline QSpacerItem *spacer_at(QLayout *layout, int position)
{
    return layout->itemAt(position - 1)->spacerItem();
}


// Every item of a layout in the order it was added: "name" (a widget's or a nested layout's
// object name, "spacer WxH" for a spacer), in a grid followed by "@row,column" and any span
// other than one cell, in a box by any stretch other than 0; then "left" for the left
// alignment, "align 0x.." for any other.
inline QStringList layout_items(QLayout *layout)
{
    QStringList items;
    auto *grid = qobject_cast<QGridLayout *>(layout);
    auto *box = qobject_cast<QBoxLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        QString cell;
        if (QSpacerItem *spacer = item->spacerItem())
            cell = QStringLiteral("spacer %1x%2").arg(spacer->sizeHint().width()).arg(spacer->sizeHint().height());
        else if (item->widget())
            cell = item->widget()->objectName();
        else if (item->layout())
            cell = item->layout()->objectName();
        if (grid) {
            int row = -1, column = -1, row_span = 0, column_span = 0;
            grid->getItemPosition(i, &row, &column, &row_span, &column_span);
            cell += QStringLiteral("@%1,%2").arg(row).arg(column);
            if (row_span != 1 || column_span != 1)
                cell += QStringLiteral(" span %1x%2").arg(row_span).arg(column_span);
        } else if (box && box->stretch(i) != 0) {
            cell += QStringLiteral(" stretch %1").arg(box->stretch(i));
        }
        if (item->alignment() == Qt::AlignLeft)
            cell += QStringLiteral(" left");
        else if (item->alignment() != Qt::Alignment())
            cell += QStringLiteral(" align 0x%1").arg(int(item->alignment()), 0, 16);
        items << cell;
    }
    return items;
}

// The columns of an object table: form, object, class, parent, place and text.
inline void add_object_columns()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("text");
}

using ObjectRow = std::tuple<const char *, const char *, const char *, const char *, const char *>;

// One table row per object of a form: name, class, parent widget, place and text.
inline void add_object_rows(const char *form, std::initializer_list<ObjectRow> rows)
{
    for (const auto &[object, cls, parent, place, text] : rows)
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(form, object)))
            << QString::fromLatin1(form) << QString::fromLatin1(object) << QString::fromLatin1(cls) << QString::fromLatin1(parent)
            << QString::fromLatin1(place) << QString::fromUtf8(text);
}

// Checks the current row of an object table on a dialog with its form built on it.
inline void check_object_row(QDialog *dialog)
{
    QFETCH(QString, object);
    QFETCH(QString, cls);
    QFETCH(QString, parent);
    QFETCH(QString, place);
    QFETCH(QString, text);
    QObject *obj = find_object(dialog, object);
    QVERIFY2(obj, qPrintable(object));
    QCOMPARE(QString::fromLatin1(obj->metaObject()->className()), cls);
    auto *widget = qobject_cast<QWidget *>(obj);
    if (widget && widget != dialog)
        QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(place_of(obj, dialog), place);
    QCOMPARE(key_text(obj), text);
    // Nothing is hidden or disabled by the form itself.
    if (widget && widget != dialog) {
        QVERIFY(!widget->isHidden());
        QVERIFY(widget->isEnabled());
    }
}

}  // namespace formstructure
