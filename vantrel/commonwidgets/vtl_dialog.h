#pragma once
// Base of every dialog: the application state, the logger, message boxes, the icon set
// and a widget animator, with result pop-ups and small cosmetics. GUI thread.

#include "alertbox/msg_box.h"
#include "commonwidgets/widget_animator.h"
#include "vantrelcore/core_conf.h"
#include "vantrelcore/core_def.h"

#include <QDialog>
#include <QFont>
#include <memory>
#include <optional>

class QComboBox;

namespace runtimecontext {
class AppState;
}

namespace vantrel {

class IconManager;

// Texts of a result box; null texts are left out.
struct DialogPopupOptions {
    QString details{};
    QString title{};
    QString intro_msg{};
    // Error boxes only: an error the user can correct ("An error occurred:").
    bool user_error = false;
};
// Font changes; each is applied only when given.
struct DialogFontChange {
    std::optional<int> increment_size{};
    std::optional<int> decrement_size{};
    std::optional<bool> is_bold{};
    std::optional<QString> family{};
    std::optional<QFont::Weight> weight{};
    std::optional<bool> is_italic{};
};

// Construction has two steps: the constructor sets the members; init(), which whoever
// creates the dialog calls right after construction, runs the _create_widgets hook. (A
// virtual call made inside the base constructor would reach the base's own empty hook,
// never a subclass's override; by the time of init() the message box, icons and animator
// exist as well.)
// Subclasses that build their widgets in their own constructor need no init().
class VTLDialog : public QDialog {
public:
    using PopupOptions = DialogPopupOptions;
    using FontChange = DialogFontChange;

    VTLDialog(QWidget *parent, runtimecontext::AppState *runtimecontext);
    ~VTLDialog() override;

    // Runs the construction hooks once.
    void init();

    // In the dark theme a combo box's text is made white. Never raises.
    void fix_dark_mode(QComboBox *combo_widget);
    // One modal box: intro_msg, a blank line and msg (either may be missing).
    void popup_result(bool success, const QString &msg = {}, const PopupOptions &options = {});
    void popup_success(const QString &msg, const PopupOptions &options = {});
    void popup_error(const QString &msg, const PopupOptions &options = {});
    // Nothing is shown without a result, or when intro, message and details are all empty.
    void popup_op_result(const std::optional<vantrelcore::OPResult> &op_result, const QString &intro_msg = {});
    // Never raises; a failure is logged as a warning.
    void change_font_size(QWidget *widget, const FontChange &change);
    void highlight_widget(QWidget *widget, int highlight_for_msec = 3000);

    vantrelcore::Logger &logger;
    runtimecontext::AppState *runtimecontext = nullptr;
    std::unique_ptr<MsgBox> alertbox;
    IconManager *icons = nullptr;
    std::unique_ptr<WidgetAnimator> widget_animator;

protected:
    // Hook run by init(); empty in the base.
    virtual void _create_widgets();
    // A dialog larger than the free area of its screen is shrunk to it and moved into it.
    void showEvent(QShowEvent *event) override;

private:
    bool _initialised = false;
};

}  // namespace vantrel
