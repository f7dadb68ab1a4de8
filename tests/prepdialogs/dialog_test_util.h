#pragma once
// Helpers of the dialog suites: the message boxes shown, answering the next modal dialog of a
// kind, and choosing, clicking and ticking as a user does.

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "alertbox/msg_box.h"

namespace testsupport {

struct ShownBox {
    QString title;
    QString text;
    QString details;
};

// Records every message box instead of showing it; answers OK.
class BoxRecorder {
public:
    BoxRecorder()
    {
        vantrel::MsgBox::set_test_handler([this](QMessageBox &box) {
            boxes << ShownBox{box.windowTitle(), box.text(), box.detailedText()};
            return QMessageBox::Ok;
        });
    }
    ~BoxRecorder() { vantrel::MsgBox::set_test_handler({}); }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    QStringList texts() const
    {
        QStringList out;
        for (const ShownBox &box : boxes)
            out << box.text;
        return out;
    }

    QList<ShownBox> boxes;
};

// Once a modal dialog of type T is the active modal widget, runs `action` on it (once). The
// watcher lives as long as the returned object.
template <class T>
std::unique_ptr<QTimer> when_modal(std::function<void(T *)> action)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QTimer *raw = timer.get();
    QObject::connect(raw, &QTimer::timeout, raw, [raw, action] {
        if (T *dialog = dynamic_cast<T *>(QApplication::activeModalWidget())) {
            raw->stop();
            action(dialog);
        }
    });
    timer->start();
    return timer;
}

// Chooses the entry with this text, as a user does in the drop-down list.
inline void choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
}

// Clicks a list row.
inline void click_row(QListWidget *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row)).center());
}

// Clicks the check box of a list row, as a user does with the mouse.
inline void click_check_box(QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    option.checkState = item->checkState();
    const QRect indicator = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, indicator.center());
}

}  // namespace testsupport
