#pragma once
// VTLToolButton: a tool button whose text and check state are given at construction. GUI thread.

#include <QToolButton>

namespace vantrel {

class VTLToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit VTLToolButton(QWidget *parent = nullptr, const QString &text = QString(), bool checkable = true,
                           bool checked = false);
};

}  // namespace vantrel
