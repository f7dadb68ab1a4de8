#pragma once
// The one way to show a result, information, a warning, an error or a question: a modal
// QMessageBox with a title and picture by kind, an optional check box and one rule for
// over-long text. GUI thread only. Writes its own diagnostics to standard error.
//
// Calling form: every operation takes an options struct written with designated
// initialisers, msg included, naming only what it sets; the fields must be written in the
// order they are declared below:
//     alertbox->error({.msg = text, .user_error = true});
//     if (alertbox->question({.msg = text, .buttons = MsgBox::Yes | MsgBox::No,
//                             .default_button = MsgBox::No}) == MsgBox::Yes) ...
// f(msg) is short for f({.msg = msg}).

#include <QCheckBox>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace vantrel {

// The kinds of box. ERROR_ carries a trailing underscore: ERROR is a platform macro.
enum class MsgBoxType { INFO = 0, SUCCESS = 1, ERROR_ = 2, WARN = 3, QUESTION = 4 };

class MsgBox {
public:
    // The longest message, in characters, that a box shows whole.
    static constexpr int MAX_MSG_LEN = 500;
    static constexpr QMessageBox::StandardButton Yes = QMessageBox::Yes;
    static constexpr QMessageBox::StandardButton No = QMessageBox::No;

    // For success and information.
    // Details left out are the empty text; a null text stands for absent details, which the
    // failure line on standard error writes as "None".
    struct Args {
        QString msg{};
        QString details = QStringLiteral("");
        QString title{};  // null or empty: the kind's default title
        std::optional<QString> additional_question{};  // given, even empty: a check box
        QString custom_pixmap_resource{};  // e.g. ":/rc/img/toolbar/cloud.png"
    };
    struct ErrorArgs {
        QString msg{};
        QString details = QStringLiteral("");
        QString title{};
        std::optional<QString> additional_question{};
        bool exc_info = false;  // append the trace of the exception being handled
        bool user_error = false;  // an error the user can correct
        QString custom_pixmap_resource{};
    };
    struct WarningArgs {
        QString msg{};
        QString details = QStringLiteral("");
        QString title{};
        std::optional<QString> additional_question{};
        bool exc_info = false;
        QString custom_pixmap_resource{};
    };
    struct QuestionArgs {
        QString msg{};
        QString details = QStringLiteral("");
        QString title{};
        std::optional<QString> additional_question{};
        std::optional<QMessageBox::StandardButtons> buttons{};  // none or empty: one OK button
        std::optional<QMessageBox::StandardButton> default_button{};
        QString custom_pixmap_resource{};
    };

    explicit MsgBox(QWidget *parent = nullptr);
    ~MsgBox();
    MsgBox(const MsgBox &) = delete;
    MsgBox &operator=(const MsgBox &) = delete;

    void success(const Args &args);
    void success(const QString &msg) { success(Args{.msg = msg}); }
    void information(const Args &args);
    void information(const QString &msg) { information(Args{.msg = msg}); }
    void error(const ErrorArgs &args);
    void error(const QString &msg) { error(ErrorArgs{.msg = msg}); }
    void warning(const WarningArgs &args);
    void warning(const QString &msg) { warning(WarningArgs{.msg = msg}); }
    // The standard button clicked (NoButton when Qt reports none), or none when no box
    // could be shown.
    std::optional<QMessageBox::StandardButton> question(const QuestionArgs &args);
    std::optional<QMessageBox::StandardButton> question(const QString &msg) { return question(QuestionArgs{.msg = msg}); }

    // True when the current box has a check box and it is ticked.
    bool additional_question_reply() const;

    QWidget *parent() const { return _parent; }

    // The built-in pictures, loaded once; none when one did not load.
    std::optional<QPixmap> success_pixmap;
    std::optional<QPixmap> err_pixmap;
    std::optional<QPixmap> warning_pixmap;
    std::optional<QPixmap> question_pixmap;
    std::optional<QPixmap> information_pixmap;
    // The picture of the last custom resource asked for; none when it did not load.
    std::optional<QPixmap> custom_pixmap;

    // Test seam: when set, a box is handed to the handler, fully built, instead of being
    // shown; the handler may tick its check box and returns the button "clicked".
    using TestHandler = std::function<QMessageBox::StandardButton(QMessageBox &box)>;
    static void set_test_handler(TestHandler handler);

protected:
    // Builds the current box; shows nothing. Without an application object it writes the
    // message to standard error and leaves no current box.
    void _create_alertbox(MsgBoxType alertbox_type, QString msg, QString details = {}, QString title = {},
                          const std::optional<QString> &additional_question = std::nullopt,
                          const QString &custom_pixmap_resource = {});
    std::optional<QPixmap> _get_pixmap(MsgBoxType alertbox_type, const QString &custom_pixmap_resource = {});
    void _update_custom_pixmap(const QString &custom_pixmap_resource);
    static QString _get_default_title(MsgBoxType alertbox_type);
    static QMessageBox::Icon _get_default_icon(MsgBoxType alertbox_type);
    // Shows the current box modally (or hands it to the test handler).
    std::optional<QMessageBox::StandardButton> _exec_current();

    QPointer<QMessageBox> _q_alertbox;
    QPointer<QCheckBox> _additional_question_checkbox;

private:
    // Builds and shows one box; reports any failure on standard error.
    std::optional<QMessageBox::StandardButton> _show(MsgBoxType alertbox_type, const QString &msg,
                                                     const QString &details, const QString &title,
                                                     const std::optional<QString> &additional_question,
                                                     const QString &custom_pixmap_resource,
                                                     const QuestionArgs *question = nullptr);
    void _retire_current();

    QPointer<QWidget> _parent;
    // Boxes inside their modal loop: a later box never destroys them.
    QList<QPointer<QMessageBox>> _open_boxes;
    // Lets a modal loop notice that this instance went away meanwhile.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// True when nothing is at the path, or the user agreed to replace what is there: a file already
// at a path that the program chose or lengthened (a save dialog asked about the name it returned,
// not a longer one) may be the user's own work, so it is not replaced without asking ("Replace
// file?", No by default).
bool may_replace_file(MsgBox &alertbox, const QString &path);

}  // namespace vantrel
