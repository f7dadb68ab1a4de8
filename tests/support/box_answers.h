#pragma once
// Message boxes answered without a window while the object lives: each box's title, text and
// details are recorded, and every box is answered with `answer`.

#include "alertbox/msg_box.h"

#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace testsupport {

class BoxAnswers {
public:
    BoxAnswers()
    {
        vantrel::MsgBox::set_test_handler([this](QMessageBox &box) {
            titles << box.windowTitle();
            texts << box.text();
            details << box.detailedText();
            buttons << box.standardButtons();
            defaults << box.standardButton(box.defaultButton());
            pictures << (box.icon() == QMessageBox::NoIcon ? box.iconPixmap().toImage() : QImage());
            return answer;
        });
    }
    ~BoxAnswers() { vantrel::MsgBox::set_test_handler({}); }
    BoxAnswers(const BoxAnswers &) = delete;
    BoxAnswers &operator=(const BoxAnswers &) = delete;

    QStringList titles;
    QStringList texts;
    QStringList details;
    QList<QMessageBox::StandardButtons> buttons;
    QList<QMessageBox::StandardButton> defaults;
    QList<QImage> pictures;  // a box's own picture; null when it shows a standard icon
    QMessageBox::StandardButton answer = QMessageBox::No;
};

}  // namespace testsupport
