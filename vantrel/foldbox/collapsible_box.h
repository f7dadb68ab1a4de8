#pragma once
// CollapsibleBox: a section of the Explore tab's explorer area, a flat header button with an arrow
// above a content area that pressing the header shows or hides. GUI thread.

#include <QFrame>
#include <QToolButton>
#include <QWidget>
#include <optional>

class QLayout;

namespace vantrel {

class CollapsibleBox : public QWidget {
    Q_OBJECT
public:
    explicit CollapsibleBox(QWidget *parent = nullptr, const QString &title = QString());

    // Installs the section's content (the layout may still belong to another widget: Qt hands
    // it over with the widgets it manages). A second call is refused by Qt.
    void setContentLayout(QLayout *layout);
    void expand_layout();
    void collapse_layout();
    // Flips the section.
    void on_pressed();

    static void change_font_size(QWidget *widget, std::optional<int> increment_size = std::nullopt,
                                 std::optional<int> decrement_size = std::nullopt,
                                 std::optional<bool> is_bold = std::nullopt);

    QToolButton *toggle_button = nullptr;
    QFrame *content_area = nullptr;

private:
    // The one place where the section's state changes: header check state, arrow, content.
    void _set_visible(bool visible);
};

}  // namespace vantrel
