// Message boxes: the 500-character rule, error prefixes, exception traces, titles,
// pictures, the check box, questions through the test seam and through a real modal loop,
// and standard error where no box can be shown.
#include <QtTest>

#include "alertbox/msg_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>
#include <vector>

using vantrel::MsgBox;
using vantrel::MsgBoxType;

namespace loading {
struct BadHeader : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct LoadFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};
template <typename T>
struct Wrapped : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace loading

namespace {

// What the user would have seen of one box.
struct Shown {
    QString title;
    QString text;
    QString details;
    bool has_check = false;
    QString check_text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QSize pixmap_size;
    QImage pixmap_image;
};

Shown record(QMessageBox &box)
{
    Shown s;
    s.title = box.windowTitle();
    s.text = box.text();
    s.details = box.detailedText();
    s.has_check = box.checkBox() != nullptr;
    s.check_text = box.checkBox() ? box.checkBox()->text() : QString();
    s.buttons = box.standardButtons();
    s.default_button = box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton;
    s.icon = box.icon();
    s.pixmap_size = box.iconPixmap().size();
    s.pixmap_image = box.iconPixmap().toImage();
    return s;
}

// Reaches the builder directly, for kinds that no public operation uses.
class BareMsgBox : public MsgBox {
public:
    using MsgBox::MsgBox;
    void build(MsgBoxType type, const QString &msg) { _create_alertbox(type, msg); }
    QMessageBox *current() const { return _q_alertbox; }
};

}  // namespace

class TestMsgBox : public QObject {
    Q_OBJECT
    QList<Shown> shown;
    QMessageBox::StandardButton reply = QMessageBox::Ok;
    bool tick = false;

private Q_SLOTS:
    void init()
    {
        shown.clear();
        reply = QMessageBox::Ok;
        tick = false;
        MsgBox::set_test_handler([this](QMessageBox &box) {
            shown << record(box);
            if (tick && box.checkBox())
                box.checkBox()->setChecked(true);
            return reply;
        });
    }
    void cleanup() { MsgBox::set_test_handler({}); }

    void long_message_rule_data()
    {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("expected_text");
        QTest::addColumn<QString>("expected_details");
        const QString m500 = QString(500, QLatin1Char('a'));
        const QString m501 = m500 + QLatin1Char('b');
        const QString cut = m500 + QStringLiteral("...\n...");
        QTest::newRow("500 shown whole") << m500 << QString() << m500 << QString();
        QTest::newRow("500 keeps details") << m500 << "prev" << m500 << "prev";
        QTest::newRow("501 without details") << m501 << QString() << cut << m501 + "\n\n";
        QTest::newRow("501 with empty details") << m501 << "" << cut << m501 + "\n\n";
        QTest::newRow("501 with details") << m501 << "prev" << cut << m501 + "\n\nprev";
        // Counted in characters: 501 characters outside the basic plane take 1002 UTF-16 units.
        const QString face = QString::fromUcs4(U"\U0001F600");
        const QString faces501 = face.repeated(501);
        QTest::newRow("501 wide characters") << faces501 << QString() << face.repeated(500) + "...\n..."
                                             << faces501 + "\n\n";
        QTest::newRow("500 wide characters whole") << face.repeated(500) << QString() << face.repeated(500)
                                                   << QString();
    }
    void long_message_rule()
    {
        QFETCH(QString, msg);
        QFETCH(QString, details);
        QFETCH(QString, expected_text);
        QFETCH(QString, expected_details);
        MsgBox box;
        box.information({.msg = msg, .details = details});
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, expected_text);
        QCOMPARE(shown[0].details, expected_details);
    }

    // A traceback looks like markup to Qt; it is shown as written, line breaks and all.
    void text_is_shown_as_written()
    {
        Qt::TextFormat format = Qt::RichText;
        MsgBox::set_test_handler([&format](QMessageBox &box) {
            format = box.textFormat();
            return QMessageBox::Ok;
        });
        MsgBox box;
        box.warning({.msg = QStringLiteral("Traceback:\n  File \"<string>\", line 2, in <module>\nZeroDivisionError")});
        QCOMPARE(format, Qt::PlainText);
    }

    void error_prefixes_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("user_error");
        QTest::addColumn<QString>("expected_start");
        QTest::addColumn<bool>("cut");
        QTest::newRow("system error") << 10 << false << "A system error occurred:\n\n" << false;
        QTest::newRow("user error") << 10 << true << "An error occurred:\n\n" << false;
        QTest::newRow("user error 480 + prefix = 500") << 480 << true << "An error occurred:\n\n" << false;
        QTest::newRow("user error 481 + prefix = 501") << 481 << true << "An error occurred:\n\n" << true;
        QTest::newRow("system error 474 + prefix = 500") << 474 << false << "A system error occurred:\n\n" << false;
        QTest::newRow("system error 475 + prefix = 501") << 475 << false << "A system error occurred:\n\n" << true;
    }
    void error_prefixes()
    {
        QFETCH(int, length);
        QFETCH(bool, user_error);
        QFETCH(QString, expected_start);
        QFETCH(bool, cut);
        const QString msg(length, QLatin1Char('x'));
        MsgBox box;
        box.error({.msg = msg, .user_error = user_error});
        QCOMPARE(shown.size(), 1);
        const QString full = expected_start + msg;
        QCOMPARE(shown[0].title, QStringLiteral("Error"));
        if (cut) {
            QCOMPARE(shown[0].text, full.left(500) + QStringLiteral("...\n..."));
            QCOMPARE(shown[0].details, full + QStringLiteral("\n\n"));
        } else {
            QCOMPARE(shown[0].text, full);
            QCOMPARE(shown[0].details, QString());
        }
    }

    void exception_trace_is_appended_data()
    {
        QTest::addColumn<bool>("is_error");
        QTest::addColumn<QString>("details");
        QTest::newRow("error with details") << true << "file: a.csv";
        QTest::newRow("warning with details") << false << "file: a.csv";
        QTest::newRow("error without details") << true << QString();
    }
    void exception_trace_is_appended()
    {
        QFETCH(bool, is_error);
        QFETCH(QString, details);
        MsgBox box;
        try {
            throw loading::BadHeader("bad header in line 1");
        } catch (...) {
            if (is_error)
                box.error({.msg = QStringLiteral("Load failed"), .details = details, .exc_info = true});
            else
                box.warning({.msg = QStringLiteral("Load failed"), .details = details, .exc_info = true});
        }
        QCOMPARE(shown.size(), 1);
        // No separator between the caller's details and the trace.
        QCOMPARE(shown[0].details, details + QStringLiteral("Exception traceback:\nBadHeader: bad header in line 1"));
        QCOMPARE(shown[0].text, is_error ? QStringLiteral("A system error occurred:\n\nLoad failed")
                                         : QStringLiteral("Load failed"));
        QCOMPARE(shown[0].title, is_error ? QStringLiteral("Error") : QStringLiteral("Warning"));
    }

    // The trace names the class as written, without its namespace (template arguments keep
    // theirs), and every cause an error carries, outermost first.
    void exception_trace_describes_the_error_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("trace");
        QTest::newRow("with its cause") << 0
                                        << "LoadFailed: cannot load a.csv\nThe above was caused by:\n"
                                           "BadHeader: bad header in line 1";
        QTest::newRow("template class") << 1 << "Wrapped<std::vector<int, std::allocator<int> > >: no rows";
        QTest::newRow("not a standard exception")
            << 2 << "Unknown error: an exception of a type that carries no message";
    }
    void exception_trace_describes_the_error()
    {
        QFETCH(int, kind);
        QFETCH(QString, trace);
        MsgBox box;
        try {
            if (kind == 0) {
                try {
                    throw loading::BadHeader("bad header in line 1");
                } catch (...) {
                    std::throw_with_nested(loading::LoadFailed("cannot load a.csv"));
                }
            } else if (kind == 1) {
                throw loading::Wrapped<std::vector<int>>("no rows");
            } else {
                throw 42;
            }
        } catch (...) {
            box.error({.msg = QStringLiteral("Load failed"), .exc_info = true});
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].details, QStringLiteral("Exception traceback:\n") + trace);
    }

    void titles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("info default") << 0 << QString() << "Info";
        QTest::newRow("success default") << 1 << QString() << "Success";
        QTest::newRow("error empty") << 2 << "" << "Error";
        QTest::newRow("warning default") << 3 << QString() << "Warning";
        QTest::newRow("question default") << 4 << QString() << "Question";
        QTest::newRow("given title") << 1 << "Export" << "Export";
    }
    void titles()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        MsgBox box;
        const QString msg = QStringLiteral("m");
        switch (kind) {
        case 0: box.information({.msg = msg, .title = title}); break;
        case 1: box.success({.msg = msg, .title = title}); break;
        case 2: box.error({.msg = msg, .title = title}); break;
        case 3: box.warning({.msg = msg, .title = title}); break;
        default: box.question({.msg = msg, .title = title}); break;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, expected);
    }

    void kind_outside_the_five()
    {
        BareMsgBox box;
        box.build(static_cast<MsgBoxType>(9), QStringLiteral("odd"));
        QVERIFY(box.current());
        QCOMPARE(box.current()->windowTitle(), QStringLiteral("Info"));
        QCOMPARE(box.current()->icon(), QMessageBox::Information);
        QCOMPARE(box.current()->text(), QStringLiteral("odd"));
    }

    void pictures()
    {
        MsgBox box;
        // A custom picture that does not load gives the standard icon of the kind.
        box.error({.msg = QStringLiteral("m"), .custom_pixmap_resource = QStringLiteral(":/rc/img/no/such.png")});
        QCOMPARE(shown.last().icon, QMessageBox::Warning);
        QVERIFY(!box.custom_pixmap.has_value());
        box.question({.msg = QStringLiteral("m"), .custom_pixmap_resource = QStringLiteral("/no/such/file.png")});
        QCOMPARE(shown.last().icon, QMessageBox::Question);

        // One that loads is shown instead of any icon.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cloud.png"));
        QPixmap picture(24, 20);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(path));
        box.information({.msg = QStringLiteral("m"), .custom_pixmap_resource = path});
        QCOMPARE(shown.last().icon, QMessageBox::NoIcon);
        QCOMPARE(shown.last().pixmap_size, QSize(24, 20));
        QVERIFY(box.custom_pixmap.has_value());

        // Built-in pictures where the resources carry them, else the kind's standard icon.
        struct Builtin {
            int kind;
            const char *resource;
            QMessageBox::Icon fallback;
        };
        const Builtin builtins[] = {{1, ":/rc/img/toolbar/checked.png", QMessageBox::Information},
                                    {2, ":/rc/img/error.png", QMessageBox::Warning},
                                    {3, ":/rc/img/error.png", QMessageBox::Warning},
                                    {4, ":/rc/img/question.png", QMessageBox::Question},
                                    {0, ":/rc/img/information.png", QMessageBox::Information}};
        for (const Builtin &b : builtins) {
            const QString msg = QStringLiteral("m");
            switch (b.kind) {
            case 0: box.information(msg); break;
            case 1: box.success(msg); break;
            case 2: box.error(msg); break;
            case 3: box.warning(msg); break;
            default: box.question(msg); break;
            }
            const QPixmap expected(QString::fromLatin1(b.resource));
            if (expected.isNull()) {
                QCOMPARE(shown.last().icon, b.fallback);
            } else {
                QCOMPARE(shown.last().icon, QMessageBox::NoIcon);
                QCOMPARE(shown.last().pixmap_size, expected.size());
                QCOMPARE(shown.last().pixmap_image, expected.toImage());
            }
        }
    }

    // A custom picture is read again for every box: one that was missing shows once it exists,
    // and a replaced file shows its new picture.
    void custom_picture_read_anew_each_time()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("later.png"));
        MsgBox box;
        box.question({.msg = QStringLiteral("m"), .custom_pixmap_resource = path});
        QCOMPARE(shown.last().icon, QMessageBox::Question);
        QVERIFY(!box.custom_pixmap.has_value());

        QPixmap first(16, 12);
        first.fill(Qt::red);
        QVERIFY(first.save(path));
        box.question({.msg = QStringLiteral("m"), .custom_pixmap_resource = path});
        QCOMPARE(shown.last().icon, QMessageBox::NoIcon);
        QCOMPARE(shown.last().pixmap_size, QSize(16, 12));

        QVERIFY(QFile::remove(path));
        QPixmap second(30, 10);
        second.fill(Qt::green);
        QVERIFY(second.save(path));
        box.question({.msg = QStringLiteral("m"), .custom_pixmap_resource = path});
        QCOMPARE(shown.last().pixmap_size, QSize(30, 10));
        QCOMPARE(box.custom_pixmap->size(), QSize(30, 10));

        // Gone again: the kind's standard icon, and no picture kept from before.
        QVERIFY(QFile::remove(path));
        box.question({.msg = QStringLiteral("m"), .custom_pixmap_resource = path});
        QCOMPARE(shown.last().icon, QMessageBox::Question);
        QVERIFY(!box.custom_pixmap.has_value());
    }

    // The suite carries the application's images, so the built-in pictures are really shown
    // above; one that did not load gives the standard icon of its kind.
    void missing_builtin_picture_gives_standard_icon_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<int>("fallback");
        QTest::newRow("success") << 1 << ":/rc/img/toolbar/checked.png" << int(QMessageBox::Information);
        QTest::newRow("error") << 2 << ":/rc/img/error.png" << int(QMessageBox::Warning);
        QTest::newRow("warning") << 3 << ":/rc/img/error.png" << int(QMessageBox::Warning);
        QTest::newRow("question") << 4 << ":/rc/img/question.png" << int(QMessageBox::Question);
        QTest::newRow("information") << 0 << ":/rc/img/information.png" << int(QMessageBox::Information);
    }
    void missing_builtin_picture_gives_standard_icon()
    {
        QFETCH(int, kind);
        QFETCH(QString, resource);
        QFETCH(int, fallback);
        QVERIFY2(!QPixmap(resource).isNull(), qPrintable(resource));
        MsgBox box;
        const QString msg = QStringLiteral("m");
        const auto show = [&] {
            switch (kind) {
            case 0: box.information(msg); break;
            case 1: box.success(msg); break;
            case 2: box.error(msg); break;
            case 3: box.warning(msg); break;
            default: box.question(msg); break;
            }
        };
        show();
        QCOMPARE(shown.last().icon, QMessageBox::NoIcon);
        QCOMPARE(shown.last().pixmap_image, QPixmap(resource).toImage());

        // Only the member of its own kind counts: the others stay loaded.
        std::optional<QPixmap> *members[] = {&box.information_pixmap, &box.success_pixmap, &box.err_pixmap,
                                             &box.warning_pixmap, &box.question_pixmap};
        members[kind]->reset();
        show();
        QCOMPARE(int(shown.last().icon), fallback);
        QVERIFY(shown.last().pixmap_image != QPixmap(resource).toImage());
    }

    void check_box_and_reply()
    {
        MsgBox box;
        QVERIFY(!box.additional_question_reply());  // before any box
        box.information(QStringLiteral("no check box"));
        QVERIFY(!shown.last().has_check);
        QVERIFY(!box.additional_question_reply());

        box.question({.msg = QStringLiteral("q"), .additional_question = QString()});
        QVERIFY(shown.last().has_check);  // an empty text still adds one
        QCOMPARE(shown.last().check_text, QString());
        QVERIFY(!box.additional_question_reply());  // left unticked

        tick = true;
        box.question({.msg = QStringLiteral("Open the tutorial?"), .additional_question = QStringLiteral("Do not ask again"),
                      .buttons = MsgBox::Yes | MsgBox::No, .default_button = MsgBox::Yes});
        QCOMPARE(shown.last().check_text, QStringLiteral("Do not ask again"));
        QVERIFY(box.additional_question_reply());

        box.information(QStringLiteral("next box replaces the check box"));
        QVERIFY(!box.additional_question_reply());
    }

    void question_through_seam()
    {
        MsgBox box;
        reply = QMessageBox::No;
        const auto answer = box.question({.msg = QStringLiteral("Delete the tab?"),
                                          .buttons = MsgBox::Yes | MsgBox::No, .default_button = MsgBox::No});
        QCOMPARE(answer, std::optional<QMessageBox::StandardButton>(QMessageBox::No));
        QVERIFY(answer != MsgBox::Yes);
        QCOMPARE(shown.last().buttons, MsgBox::Yes | MsgBox::No);
        QCOMPARE(shown.last().default_button, QMessageBox::No);
        QCOMPARE(shown.last().text, QStringLiteral("Delete the tab?"));
        QCOMPARE(shown.last().title, QStringLiteral("Question"));
    }

    // In a real modal loop: a question shows the buttons it was given, or Qt's single OK button,
    // and answers with the one clicked; every other kind of box shows the single OK button.
    void real_modal_loop_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("with_buttons");
        QTest::addColumn<int>("click");
        QTest::newRow("question without buttons: one OK") << 4 << false << int(QMessageBox::Ok);
        QTest::newRow("question yes/no, click no") << 4 << true << int(QMessageBox::No);
        QTest::newRow("question yes/no, click yes") << 4 << true << int(QMessageBox::Yes);
        // Closed without any button clicked: Qt reports none, which is an answer (NoButton),
        // not the failed box's none.
        QTest::newRow("question yes/no, closed without a click") << 4 << true << int(QMessageBox::NoButton);
        QTest::newRow("information: one OK") << 0 << false << int(QMessageBox::Ok);
        QTest::newRow("success: one OK") << 1 << false << int(QMessageBox::Ok);
        QTest::newRow("error: one OK") << 2 << false << int(QMessageBox::Ok);
        QTest::newRow("warning: one OK") << 3 << false << int(QMessageBox::Ok);
    }
    void real_modal_loop()
    {
        QFETCH(int, kind);
        QFETCH(bool, with_buttons);
        QFETCH(int, click);
        MsgBox::set_test_handler({});
        QWidget owner;
        MsgBox box(&owner);
        QList<QAbstractButton *> seen_buttons;
        QWidget *seen_parent = nullptr;
        bool clicked = false;
        // Checked once the box is gone: a failed check in here would leave the box open.
        QTimer::singleShot(0, this, [&] {
            auto *shown_box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!shown_box)
                return;
            seen_parent = shown_box->parentWidget();
            seen_buttons = shown_box->buttons();
            if (QAbstractButton *button = shown_box->button(static_cast<QMessageBox::StandardButton>(click))) {
                QTest::mouseClick(button, Qt::LeftButton);
                clicked = true;
            } else {
                shown_box->done(QMessageBox::Cancel);
            }
        });
        const QString msg = QStringLiteral("Go?");
        std::optional<QMessageBox::StandardButton> answer;
        switch (kind) {
        case 0: box.information(msg); break;
        case 1: box.success(msg); break;
        case 2: box.error(msg); break;
        case 3: box.warning(msg); break;
        default:
            answer = with_buttons ? box.question({.msg = msg, .buttons = MsgBox::Yes | MsgBox::No})
                                  : box.question(msg);
            QCOMPARE(answer,
                     std::optional<QMessageBox::StandardButton>(static_cast<QMessageBox::StandardButton>(click)));
            break;
        }
        QCOMPARE(seen_parent, &owner);
        QCOMPARE(clicked, click != int(QMessageBox::NoButton));
        QCOMPARE(seen_buttons.size(), with_buttons ? 2 : 1);
    }

    // A box still in its modal loop survives a later box of the same instance, and the
    // question answers with its own button.
    void open_box_survives_later_box()
    {
        MsgBox box;
        QPointer<QMessageBox> outer;
        bool outer_alive_after_inner = false;
        MsgBox::set_test_handler([&](QMessageBox &b) {
            shown << record(b);
            if (b.text() == QStringLiteral("outer")) {
                outer = &b;
                box.information(QStringLiteral("inner"));
                outer_alive_after_inner = !outer.isNull() && outer->text() == QStringLiteral("outer");
                return QMessageBox::Yes;
            }
            return QMessageBox::Ok;
        });
        const auto answer = box.question({.msg = QStringLiteral("outer"), .buttons = MsgBox::Yes | MsgBox::No});
        QVERIFY(outer_alive_after_inner);
        QCOMPARE(answer, std::optional<QMessageBox::StandardButton>(QMessageBox::Yes));
        QCOMPARE(shown.size(), 2);
        QTRY_VERIFY(outer.isNull());  // no longer current: released once its loop ended
    }

    // Only a widget application can show a box: with a core or a GUI application alone the
    // boxes go to standard error as when there is none, and the process lives on.
    void without_application_writes_stderr_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("no application") << QStringLiteral("no-app");
        QTest::newRow("core application only") << QStringLiteral("core-app");
        QTest::newRow("GUI application only") << QStringLiteral("gui-app");
    }
    void without_application_writes_stderr()
    {
        QFETCH(QString, mode);
        // A runtime folder of its own keeps Qt's note about a missing one off standard error.
        QTemporaryDir runtime_dir;
        QVERIFY(runtime_dir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_dir.path());
        QProcess helper;
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(ALERTBOX_STDERR_HELPER), {mode});
        QVERIFY(helper.waitForFinished(60000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(helper.readAllStandardError()),
                 QStringLiteral("Error occurred. Saved 3 files\n"
                                "Error occurred. A system error occurred:\n\nDisk full\nDetails: /tmp/x\n"
                                "Error occurred. Continue?\n"));
        QCOMPARE(QString::fromUtf8(helper.readAllStandardOutput()), QStringLiteral("answer:none\n"));
    }

    void failure_while_showing_writes_stderr()
    {
        QProcess helper;
        helper.start(QStringLiteral(ALERTBOX_STDERR_HELPER), {QStringLiteral("failing-show")});
        QVERIFY(helper.waitForFinished(60000));
        QCOMPARE(helper.exitCode(), 0);
        const QString err = QString::fromUtf8(helper.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("Error occurred while displaying message. display is gone. "
                                             "Message: Low memory\nDetails: 2 GB free\n")),
                 qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("Error occurred while displaying message. display is gone. "
                                             "Message: An error occurred:\n\n")
                              + QString(600, QLatin1Char('m'))
                              + QStringLiteral("\nDetails: file a.csvException traceback:\nruntime_error: disk gone\n")),
                 qPrintable(err));
        // Details left out are the empty text; absent (null) details read "None".
        QVERIFY2(err.contains(QStringLiteral("Error occurred while displaying message. display is gone. "
                                             "Message: Continue?\nDetails: \n")),
                 qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("Error occurred while displaying message. display is gone. "
                                             "Message: No details\nDetails: None\n")),
                 qPrintable(err));
        QCOMPARE(QString::fromUtf8(helper.readAllStandardOutput()), QStringLiteral("answer:none\n"));
    }
};

QTEST_MAIN(TestMsgBox)
#include "tst_msg_box.moc"
