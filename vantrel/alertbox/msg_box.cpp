#include "alertbox/msg_box.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace vantrel {

namespace {

MsgBox::TestHandler &test_handler()
{
    static MsgBox::TestHandler handler;
    return handler;
}

void write_stderr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// Absent (null) details are written as "None"; left-out details are the empty text.
QString details_text(const QString &details)
{
    return details.isNull() ? QStringLiteral("None") : details;
}

// A message box is a widget, and Qt ends the process when a widget is made without a
// QApplication. A process that has only a QCoreApplication or a QGuiApplication (a command-line
// tool, a helper) can show no box either, so it is treated as having no application: the
// message goes to standard error instead of taking the process down.
bool has_widget_application()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

// The UTF-16 length of the first max_chars code points of text, or -1 when text has no
// more than max_chars code points.
qsizetype cut_position(const QString &text, qsizetype max_chars)
{
    qsizetype chars = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (chars == max_chars)
            return i;
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
        ++chars;
    }
    return -1;
}

// The class name of an exception as people know it: demangled, without its namespace, and the
// thrown type rather than the wrapper that std::throw_with_nested puts around it.
QString exception_type_name(const std::exception &error)
{
    const char *mangled = typeid(error).name();
    int status = 0;
    const std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                            std::free);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
    static const QString nested = QStringLiteral("_Nested_exception<");
    const qsizetype wrap = name.indexOf(nested);
    if (wrap >= 0 && name.endsWith(QLatin1Char('>')))
        name = name.mid(wrap + nested.size(), name.size() - wrap - nested.size() - 1);
    // The last "::" outside template arguments and parameter lists ends the namespace.
    qsizetype cut = -1;
    int depth = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('<') || c == QLatin1Char('('))
            ++depth;
        else if ((c == QLatin1Char('>') || c == QLatin1Char(')')) && depth > 0)
            --depth;
        else if (depth == 0 && QStringView(name).sliced(i).startsWith(QLatin1String("::"))) {
            cut = i + 2;
            ++i;
        }
    }
    return cut >= 0 ? name.mid(cut) : name;
}

// One line per exception: "Type: message", then each cause it carries.
void describe_exception(const std::exception_ptr &error, QStringList &lines, int depth)
{
    if (!error || depth > 16)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        lines << exception_type_name(e) + QStringLiteral(": ") + QString::fromUtf8(e.what());
        try {
            std::rethrow_if_nested(e);
        } catch (...) {
            lines << QStringLiteral("The above was caused by:");
            describe_exception(std::current_exception(), lines, depth + 1);
        }
    } catch (...) {
        lines << QStringLiteral("Unknown error: an exception of a type that carries no message");
    }
}

// Message boxes depend on Qt alone (the core engine shows none and is not called from here),
// so the exception being handled is described here rather than by the engine.
// Describing it only fails when memory runs out, which no test can provoke; the box is then
// still shown with the failure in its details.
QString exception_trace()
{
    try {
        QStringList lines;
        describe_exception(std::current_exception(), lines, 0);
        return QStringLiteral("Exception traceback:\n") + lines.join(QLatin1Char('\n'));
    } catch (const std::exception &e) {
        return QStringLiteral("Could not receive error details. ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Could not receive error details. Unknown error");
    }
}

std::optional<QPixmap> load_pixmap(const QString &resource)
{
    try {
        QPixmap pixmap(resource);
        // A picture missing from the resources counts as absent: the box then shows the
        // standard icon of its kind.
        if (pixmap.width() > 0)
            return pixmap;
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace

MsgBox::MsgBox(QWidget *parent) : _parent(parent)
{
    // A pixmap needs a GUI application; without one every box goes to standard error anyway.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    success_pixmap = load_pixmap(QStringLiteral(":/rc/img/toolbar/checked.png"));
    err_pixmap = load_pixmap(QStringLiteral(":/rc/img/error.png"));
    warning_pixmap = load_pixmap(QStringLiteral(":/rc/img/error.png"));
    question_pixmap = load_pixmap(QStringLiteral(":/rc/img/question.png"));
    information_pixmap = load_pixmap(QStringLiteral(":/rc/img/information.png"));
}

MsgBox::~MsgBox()
{
    *_alive = false;
    for (const QPointer<QMessageBox> &box : std::as_const(_open_boxes)) {
        // Still in its modal loop: it goes away once the user closes it.
        if (box)
            box->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (_q_alertbox && !_open_boxes.contains(_q_alertbox.data()))
        delete _q_alertbox.data();
}

void MsgBox::set_test_handler(TestHandler handler)
{
    test_handler() = std::move(handler);
}

void MsgBox::_retire_current()
{
    QMessageBox *previous = _q_alertbox.data();
    _q_alertbox = nullptr;
    _additional_question_checkbox = nullptr;
    if (previous && !_open_boxes.contains(previous))
        delete previous;
}

void MsgBox::_create_alertbox(MsgBoxType alertbox_type, QString msg, QString details, QString title,
                              const std::optional<QString> &additional_question,
                              const QString &custom_pixmap_resource)
{
    _retire_current();
    if (!has_widget_application()) {
        QString text = QStringLiteral("Error occurred. ") + msg + QLatin1Char('\n');
        if (!details.isEmpty())
            text += QStringLiteral("Details: ") + details + QLatin1Char('\n');
        write_stderr(text);
        return;
    }
    auto *box = new QMessageBox(_parent.data());
    _q_alertbox = box;
    if (additional_question.has_value()) {
        auto *check = new QCheckBox(*additional_question, box);
        _additional_question_checkbox = check;
        box->setCheckBox(check);
    }
    const std::optional<QPixmap> pixmap = _get_pixmap(alertbox_type, custom_pixmap_resource);
    if (pixmap && !pixmap->isNull())
        box->setIconPixmap(*pixmap);
    else
        box->setIcon(_get_default_icon(alertbox_type));

    const qsizetype cut = cut_position(msg, MAX_MSG_LEN);
    if (cut >= 0) {
        details = msg + QStringLiteral("\n\n") + details;
        msg = msg.left(cut) + QStringLiteral("...\n...");
    }
    if (title.isEmpty())
        title = _get_default_title(alertbox_type);
    box->setWindowTitle(title);
    // Messages carry other programs' texts (a Python traceback names "<module>"): read as
    // rich text they would lose their line breaks and tags.
    box->setTextFormat(Qt::PlainText);
    box->setText(msg);
    if (!details.isEmpty())
        box->setDetailedText(details);
}

std::optional<QPixmap> MsgBox::_get_pixmap(MsgBoxType alertbox_type, const QString &custom_pixmap_resource)
{
    if (!custom_pixmap_resource.isEmpty()) {
        _update_custom_pixmap(custom_pixmap_resource);
        return custom_pixmap;
    }
    switch (alertbox_type) {
    case MsgBoxType::SUCCESS: return success_pixmap;
    case MsgBoxType::ERROR_: return err_pixmap;
    case MsgBoxType::WARN: return warning_pixmap;
    case MsgBoxType::QUESTION: return question_pixmap;
    case MsgBoxType::INFO: return information_pixmap;
    }
    return std::nullopt;
}

void MsgBox::_update_custom_pixmap(const QString &custom_pixmap_resource)
{
    custom_pixmap = load_pixmap(custom_pixmap_resource);
}

QString MsgBox::_get_default_title(MsgBoxType alertbox_type)
{
    switch (alertbox_type) {
    case MsgBoxType::INFO: return QStringLiteral("Info");
    case MsgBoxType::SUCCESS: return QStringLiteral("Success");
    case MsgBoxType::ERROR_: return QStringLiteral("Error");
    case MsgBoxType::WARN: return QStringLiteral("Warning");
    case MsgBoxType::QUESTION: return QStringLiteral("Question");
    }
    return QStringLiteral("Info");
}

QMessageBox::Icon MsgBox::_get_default_icon(MsgBoxType alertbox_type)
{
    switch (alertbox_type) {
    case MsgBoxType::INFO:
    case MsgBoxType::SUCCESS: return QMessageBox::Information;
    case MsgBoxType::ERROR_:
    case MsgBoxType::WARN: return QMessageBox::Warning;
    case MsgBoxType::QUESTION: return QMessageBox::Question;
    }
    return QMessageBox::Information;
}

std::optional<QMessageBox::StandardButton> MsgBox::_exec_current()
{
    QPointer<QMessageBox> box = _q_alertbox;
    if (!box)
        return std::nullopt;
    const std::shared_ptr<bool> alive = _alive;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    _open_boxes.append(box);
    // Other events run during the modal loop and may show further boxes through this
    // instance; they never destroy this one, and its answer is read from it alone.
    struct LoopExit {
        MsgBox *self;
        QPointer<QMessageBox> box;
        std::shared_ptr<bool> alive;
        ~LoopExit()
        {
            if (!*alive)
                return;
            self->_open_boxes.removeAll(box);
            self->_open_boxes.removeAll(nullptr);
            if (box && box != self->_q_alertbox)
                box->deleteLater();
        }
    } loop_exit{this, box, alive};
    const TestHandler handler = test_handler();
    if (handler) {
        answer = handler(*box);
    } else {
        box->exec();
        if (box)
            answer = box->standardButton(box->clickedButton());
    }
    return answer;
}

std::optional<QMessageBox::StandardButton> MsgBox::_show(MsgBoxType alertbox_type, const QString &msg,
                                                         const QString &details, const QString &title,
                                                         const std::optional<QString> &additional_question,
                                                         const QString &custom_pixmap_resource,
                                                         const QuestionArgs *question)
{
    try {
        _create_alertbox(alertbox_type, msg, details, title, additional_question, custom_pixmap_resource);
        if (!_q_alertbox)
            return std::nullopt;
        if (question) {
            if (question->buttons && *question->buttons != QMessageBox::NoButton)
                _q_alertbox->setStandardButtons(*question->buttons);
            if (question->default_button && *question->default_button != QMessageBox::NoButton)
                _q_alertbox->setDefaultButton(*question->default_button);
        }
        return _exec_current();
    } catch (const std::exception &e) {
        write_stderr(QStringLiteral("Error occurred while displaying message. ") + QString::fromUtf8(e.what())
                     + QStringLiteral(". Message: ") + msg + QStringLiteral("\nDetails: ") + details_text(details)
                     + QLatin1Char('\n'));
    } catch (...) {
        write_stderr(QStringLiteral("Error occurred while displaying message. Unknown error. Message: ") + msg
                     + QStringLiteral("\nDetails: ") + details_text(details) + QLatin1Char('\n'));
    }
    return std::nullopt;
}

void MsgBox::success(const Args &args)
{
    _show(MsgBoxType::SUCCESS, args.msg, args.details, args.title, args.additional_question,
          args.custom_pixmap_resource);
}

void MsgBox::information(const Args &args)
{
    _show(MsgBoxType::INFO, args.msg, args.details, args.title, args.additional_question,
          args.custom_pixmap_resource);
}

void MsgBox::error(const ErrorArgs &args)
{
    const QString msg = (args.user_error ? QStringLiteral("An error occurred:\n\n")
                                         : QStringLiteral("A system error occurred:\n\n"))
        + args.msg;
    QString details = args.details;
    if (args.exc_info)
        details += exception_trace();
    _show(MsgBoxType::ERROR_, msg, details, args.title, args.additional_question, args.custom_pixmap_resource);
}

void MsgBox::warning(const WarningArgs &args)
{
    QString details = args.details;
    if (args.exc_info)
        details += exception_trace();
    _show(MsgBoxType::WARN, args.msg, details, args.title, args.additional_question, args.custom_pixmap_resource);
}

std::optional<QMessageBox::StandardButton> MsgBox::question(const QuestionArgs &args)
{
    return _show(MsgBoxType::QUESTION, args.msg, args.details, args.title, args.additional_question,
                 args.custom_pixmap_resource, &args);
}

bool MsgBox::additional_question_reply() const
{
    return _q_alertbox && _additional_question_checkbox && _additional_question_checkbox->isChecked();
}

bool may_replace_file(MsgBox &alertbox, const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    return alertbox.question({.msg = path + QStringLiteral(" already exists.\n\nWould you like to replace it?"),
                              .title = QStringLiteral("Replace file?"),
                              .buttons = MsgBox::Yes | MsgBox::No,
                              .default_button = MsgBox::No})
        == MsgBox::Yes;
}

}  // namespace vantrel
