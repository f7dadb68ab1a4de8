#pragma once
// A label that floats over the bottom-right corner of the main window and hides itself
// when clicked. GUI thread.

#include <QLabel>

namespace vantrel {

class VTLFloatingLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Hides the label; its text stays.
    void mousePressEvent(QMouseEvent *event) override;
};

}  // namespace vantrel
