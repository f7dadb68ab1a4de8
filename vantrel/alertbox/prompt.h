#pragma once
// The one seam for input boxes and file dialogs: the same calls as QInputDialog's and
// QFileDialog's static functions. Production shows the real dialog; in test mode every
// call records what was asked and takes the next queued answer instead. GUI thread only.

#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

namespace vantrel {

class Prompt {
public:
    Prompt() = delete;

    enum class Kind {
        Text,
        Item,
        Int,
        Double,
        MultiLineText,
        OpenFileName,
        OpenFileNames,
        SaveFileName,
        ExistingDirectory,
    };

    // What a call asked, as a test reads it back.
    struct Request {
        Kind kind = Kind::Text;
        QWidget *parent = nullptr;
        QString title{};  // the title, or a file dialog's caption
        QString label{};
        QVariant value{};  // the proposed text, item index, number or folder
        QStringList items{};
        bool editable = false;
        QVariant minimum{};
        QVariant maximum{};
        int decimals = 0;
        QString dir{};
        QString filter{};
        QLineEdit::EchoMode echo_mode = QLineEdit::Normal;
        QSize size{};                          // a multi-line box's size, when the caller gave one
        std::optional<QString> cancel_text{};  // a multi-line box's own Cancel caption
        QVariant step{};                       // a number box's step, when the caller gave one
        QString selected_filter{};             // the name filter a file dialog opens on (empty: its first)
    };

    // How a multi-line text box looks beyond Qt's defaults: its size (kept when invalid) and
    // the caption of its Cancel button (the standard one when none).
    struct MultiLineLook {
        QSize size{};
        std::optional<QString> cancel_text{};
    };

    // A queued answer: accepted with a value (QString, int, double or QStringList), or
    // cancelled. A non-empty `failure` makes the call throw a std::runtime_error with that text
    // instead, as a dialog that cannot be shown would. `while_open` runs first, standing for
    // whatever else happens while the user still looks at the dialog.
    struct Answer {
        bool accepted = true;
        QVariant value{};
        QString selected_filter{};
        QString failure{};
        std::function<void()> while_open{};
    };

    // Test mode: calls answer from the queue (an empty queue answers as cancelled) and
    // record their requests. Leaving test mode clears both.
    static void set_test_mode(bool enabled);
    static bool test_mode();
    static void queue_answer(const Answer &answer);
    static QList<Request> requests();

    static QString getText(QWidget *parent, const QString &title, const QString &label,
                           QLineEdit::EchoMode mode = QLineEdit::Normal, const QString &text = QString(),
                           bool *ok = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                           Qt::InputMethodHints inputMethodHints = Qt::ImhNone);
    static QString getMultiLineText(QWidget *parent, const QString &title, const QString &label,
                                    const QString &text = QString(), bool *ok = nullptr,
                                    Qt::WindowFlags flags = Qt::WindowFlags(),
                                    Qt::InputMethodHints inputMethodHints = Qt::ImhNone);
    static QString getMultiLineText(QWidget *parent, const QString &title, const QString &label, const QString &text,
                                    bool *ok, const MultiLineLook &look);
    static QString getItem(QWidget *parent, const QString &title, const QString &label, const QStringList &items,
                           int current = 0, bool editable = true, bool *ok = nullptr,
                           Qt::WindowFlags flags = Qt::WindowFlags(),
                           Qt::InputMethodHints inputMethodHints = Qt::ImhNone);
    static int getInt(QWidget *parent, const QString &title, const QString &label, int value = 0,
                      int minValue = -2147483647, int maxValue = 2147483647, int step = 1, bool *ok = nullptr,
                      Qt::WindowFlags flags = Qt::WindowFlags());
    static double getDouble(QWidget *parent, const QString &title, const QString &label, double value = 0,
                            double minValue = -2147483647, double maxValue = 2147483647, int decimals = 1,
                            bool *ok = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(), double step = 1);

    static QString getOpenFileName(QWidget *parent = nullptr, const QString &caption = QString(),
                                   const QString &dir = QString(), const QString &filter = QString(),
                                   QString *selectedFilter = nullptr,
                                   QFileDialog::Options options = QFileDialog::Options());
    static QStringList getOpenFileNames(QWidget *parent = nullptr, const QString &caption = QString(),
                                        const QString &dir = QString(), const QString &filter = QString(),
                                        QString *selectedFilter = nullptr,
                                        QFileDialog::Options options = QFileDialog::Options());
    static QString getSaveFileName(QWidget *parent = nullptr, const QString &caption = QString(),
                                   const QString &dir = QString(), const QString &filter = QString(),
                                   QString *selectedFilter = nullptr,
                                   QFileDialog::Options options = QFileDialog::Options());
    static QString getExistingDirectory(QWidget *parent = nullptr, const QString &caption = QString(),
                                        const QString &dir = QString(),
                                        QFileDialog::Options options = QFileDialog::ShowDirsOnly);

private:
    // In test mode: records the request and takes the next answer.
    static Answer _answer(const Request &request);
};

}  // namespace vantrel
