// The base dialog's pop-ups and cosmetics, and the pick-values dialog driven as a user.
#include <QtTest>

#include "commonwidgets/pick_any_value_dialog.h"
#include "commonwidgets/vtl_dialog.h"
#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "support/log_capture.h"
#include "support/recording_animator.h"
#include "vantrelcore/core_def.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace vantrel;

namespace {

// The handler gets a box that lives only while it is being shown, so its texts are copied out here
// and compared after the popup call has returned.
struct ShownBox {
    QString title;
    QString text;
    QString details;
};

// A dialog that builds a widget in the construction hook and uses the members in its
// constructor, as subclasses do.
class ProbeDialog : public VTLDialog {
public:
    // The base constructor has finished before this body runs, so the body sees what any subclass
    // constructor would find in the members.
    ProbeDialog(runtimecontext::AppState *state) : VTLDialog(nullptr, state)
    {
        // The icons are compared by address: the dialog must point at the global icon manager, and
        // an equal copy would not do. The result is stored because the check has to be made during
        // construction, before init() is called.
        members_ready = alertbox && widget_animator && icons == &icons_glbl;
    }
    bool members_ready = false;
    // Stays null until the construction hook has run, which lets a test tell a dialog that was
    // only constructed from one that was initialised.
    QLabel *built = nullptr;

protected:
    // A virtual call made from the base constructor would not reach this override, so the hook can
    // only run once the object is complete, through init(). The label is a child of the dialog and
    // is deleted with it.
    void _create_widgets() override { built = new QLabel(QStringLiteral("built"), this); }
};

}  // namespace

// Qt Test calls the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row, with init() and
// cleanup() around every such run.
class TestVTLDialog : public QObject {
    Q_OBJECT
private:
    // Boxes in the order they were raised. Several popup calls within one test add up here, so
    // such a test checks the size again and looks at the last entry.
    QList<ShownBox> boxes;
    // Created fresh for each run, so a test may switch on dark mode without affecting the next
    // one. The dialogs are locals of the test functions and are gone before cleanup() deletes the
    // state they point to.
    runtimecontext::AppState *state = nullptr;

private Q_SLOTS:
    void init()
    {
        state = new runtimecontext::AppState;
        boxes.clear();
        // The handler answers Ok in place of a user, so a popup call returns at once and the test
        // can go on to read what was recorded.
        MsgBox::set_test_handler([this](QMessageBox &box) {
            boxes << ShownBox{box.windowTitle(), box.text(), box.detailedText()};
            return QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        // This runs after a failed test as well. It also drops a handler that a test installed
        // over the one from init(), such as the one in boxes_open_over_the_dialog(), which refers
        // to a local variable of a function that has returned.
        MsgBox::set_test_handler({});
        delete state;
    }

    void members_exist_for_subclass_constructors_and_init_runs_the_hook()
    {
        ProbeDialog dialog(state);
        QVERIFY(dialog.members_ready);
        // Construction alone must leave the hook uncalled; only init() on the next line may run
        // it.
        QVERIFY(!dialog.built);
        dialog.init();
        QVERIFY(dialog.built);
        // The hook assigns a new label each time it runs, so an unchanged pointer after the second
        // init() shows that it was not run again.
        QLabel *first = dialog.built;
        dialog.init();  // a second call builds nothing more
        QCOMPARE(dialog.built, first);
        QCOMPARE(dialog.runtimecontext, state);
        // The dialog's boxes open over the dialog itself, and its highlights follow the theme of
        // the state it was given.
        QCOMPARE(dialog.alertbox->parent(), &dialog);
        QCOMPARE(dialog.widget_animator->runtimecontext, state);
    }

    // A dialog larger than the screen's free area opens inside it, shrunk to it but never below
    // its minimum size; one that fits keeps its size and place.
    void dialogs_open_within_the_screen_data()
    {
        // Sizes are relative to the free area, so the rows mean the same on any screen. With a
        // free area of 1000 x 800, an extra of (600, 300) asks for a dialog of 1600 x 1100.
        QTest::addColumn<QSize>("extra");     // over the free area's size
        QTest::addColumn<QSize>("minimum");   // over the free area's size; (-1, -1): none
        QTest::addColumn<QPoint>("offset");   // from the free area's top left
        // False means that the dialog has to be shrunk, moved or both, not only that it is too
        // large.
        QTest::addColumn<bool>("fits");
        QTest::newRow("fits") << QSize(-400, -300) << QSize(-1, -1) << QPoint(30, 20) << true;
        QTest::newRow("wider and taller") << QSize(600, 300) << QSize(-1, -1) << QPoint(50, 40) << false;
        QTest::newRow("wider only") << QSize(200, -300) << QSize(-1, -1) << QPoint(0, 0) << false;
        // The size is fine here and only the place is wrong: the right edge would lie 700 - 400 =
        // 300 pixels past the free area, so the dialog must be moved without being shrunk.
        QTest::newRow("placed past the right") << QSize(-400, -300) << QSize(-1, -1) << QPoint(700, 0) << false;
        // The minimum width is 100 more than the screen offers, so no placement can show the whole
        // dialog. The height has room to spare.
        QTest::newRow("minimum wider than the screen") << QSize(300, -300) << QSize(100, -500) << QPoint(0, 0) << false;
    }
    void dialogs_open_within_the_screen()
    {
        QFETCH(QSize, extra);
        QFETCH(QSize, minimum);
        QFETCH(QPoint, offset);
        QFETCH(bool, fits);
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        ProbeDialog dialog(state);
        if (minimum != QSize(-1, -1))
            dialog.setMinimumSize(free.width() + minimum.width(), free.height() + minimum.height());
        const QSize asked(free.width() + extra.width(), free.height() + extra.height());
        // Size and place are set before show(), because the fitting under test happens when the
        // dialog opens.
        dialog.resize(asked);
        dialog.move(free.topLeft() + offset);
        dialog.show();
        // The window frame's size is known only once the window system has put the window up, and
        // the checks below depend on frameGeometry().
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (fits) {
            QCOMPARE(dialog.size(), asked);
            QCOMPARE(dialog.frameGeometry().topLeft(), free.topLeft() + offset);
            return;
        }
        // The frame has to fit too, so its thickness comes off the free area first. With 1000 x
        // 800 free and a frame adding 10 x 30, the limit is 990 x 770, and a request for 1600 x
        // 1100 ends as 990 x 770. The minimum is applied last so that it wins: asked 1300 x 500
        // with a minimum of 1100 x 300 gives 1100 x 500.
        const QSize expected = asked.boundedTo(free.size() - (dialog.frameGeometry().size() - dialog.size()))
                                   .expandedTo(dialog.minimumSize());
        QCOMPARE(dialog.size(), expected);
        // A dialog held above the screen's size by its minimum cannot lie inside the free area. It
        // must then start at the top left corner, so that the title bar and the first widgets can
        // be reached.
        if (expected.width() <= free.width() && expected.height() <= free.height())
            QVERIFY2(free.contains(dialog.frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(dialog.frameGeometry().x())
                                    .arg(dialog.frameGeometry().y())
                                    .arg(dialog.frameGeometry().width())
                                    .arg(dialog.frameGeometry().height())));
        else
            QCOMPARE(dialog.frameGeometry().topLeft(), free.topLeft());
    }

    // A box raised by a dialog is the dialog's child, so that it stays over the dialog.
    void boxes_open_over_the_dialog()
    {
        QWidget *box_parent = nullptr;
        // Replaces the recording handler from init(), since the parent has to be read while the
        // box exists. The list of boxes therefore stays empty in this test.
        MsgBox::set_test_handler([&box_parent](QMessageBox &box) {
            box_parent = box.parentWidget();
            return QMessageBox::Ok;
        });
        // Declared before the dialog on purpose: locals are destroyed in reverse order, so the
        // dialog goes first and takes itself off its parent. The other way round, the window would
        // try to delete a child that lives on the stack.
        QWidget window;
        VTLDialog dialog(&window, state);
        QCOMPARE(dialog.parentWidget(), &window);
        dialog.popup_error(QStringLiteral("Pick a column"), {.user_error = true});
        QCOMPARE(box_parent, &dialog);
    }

    // Highlighting follows the theme of the dialog's own application state.
    void highlight_widget_in_the_dark()
    {
        state->is_dark_mode = true;
        VTLDialog dialog(nullptr, state);
        QLabel label;
        // A short time of 20 ms keeps the test quick while leaving the style in place for the
        // check that follows directly.
        dialog.highlight_widget(&label, 20);
        QCOMPARE(label.styleSheet(), QStringLiteral("color: orange; font-weight: bold;"));
        // QTRY_COMPARE keeps the event loop running while it waits, which the animator needs in
        // order to take the style off again.
        QTRY_COMPARE(label.styleSheet(), QString());
    }

    void popup_texts_data()
    {
        // call: the operation used (popup_result, popup_error or popup_success); details and
        // box_title are handed through to the box, an empty box_title leaving the kind's default.
        QTest::addColumn<QString>("call");
        // Read only by the popup_result rows; popup_error and popup_success carry the outcome in
        // their names.
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("intro");
        QTest::addColumn<bool>("user_error");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("box_title");
        // The title and text expected on the box, as opposed to box_title, which is what the
        // caller asks for.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("success, message only")
            << "result" << true << "Saved." << "" << false << "" << "" << "Success" << "Saved.";
        // The parts are joined by blank lines: prefix, intro, message. A missing part takes its
        // separator with it, as the next row shows with an intro and no message.
        QTest::newRow("error, intro and message")
            << "result" << false << "disk full" << "Could not save" << false << "" << "" << "Error"
            << "A system error occurred:\n\nCould not save\n\ndisk full";
        QTest::newRow("user error, intro only") << "result" << false << "" << "Pick a column" << true << ""
                                                << "" << "Error" << "An error occurred:\n\nPick a column";
        QTest::newRow("popup_error, intro and message")
            << "error" << false << "disk full" << "Could not save" << false << "" << "" << "Error"
            << "A system error occurred:\n\nCould not save\n\ndisk full";
        // The user-error flag changes only the prefix, from "A system error occurred:" to "An
        // error occurred:". The title given by the caller replaces "Error".
        QTest::newRow("popup_error, user error with details and title")
            << "error" << false << "Name taken" << "Could not rename" << true << "sales.csv exists" << "Rename"
            << "Rename" << "An error occurred:\n\nCould not rename\n\nName taken";
        QTest::newRow("popup_success, intro, details and title")
            << "success" << true << "3 rows" << "Loaded" << false << "from sales.csv" << "Load" << "Load"
            << "Loaded\n\n3 rows";
        // Neither intro nor message: the box still comes, with an empty text; an error box
        // shows its prefix and the blank line alone.
        QTest::newRow("error, neither intro nor message")
            << "result" << false << "" << "" << false << "" << "" << "Error" << "A system error occurred:\n\n";
        QTest::newRow("user error, neither intro nor message")
            << "error" << false << "" << "" << true << "" << "" << "Error" << "An error occurred:\n\n";
        QTest::newRow("success, neither intro nor message")
            << "result" << true << "" << "" << false << "" << "" << "Success" << "";
        // A success box has no user-error form: the flag is dropped.
        QTest::newRow("popup_success ignores the user-error flag")
            << "success" << true << "Saved." << "" << true << "" << "" << "Success" << "Saved.";
    }
    void popup_texts()
    {
        QFETCH(QString, call);
        QFETCH(bool, success);
        QFETCH(QString, msg);
        QFETCH(QString, intro);
        QFETCH(bool, user_error);
        QFETCH(QString, details);
        QFETCH(QString, box_title);
        QFETCH(QString, title);
        QFETCH(QString, text);
        VTLDialog dialog(nullptr, state);
        // One set of options serves all three operations, so a row differs from another only in
        // the call and its values.
        const VTLDialog::PopupOptions options{
            .details = details, .title = box_title, .intro_msg = intro, .user_error = user_error};
        if (call == QLatin1String("error"))
            dialog.popup_error(msg, options);
        else if (call == QLatin1String("success"))
            dialog.popup_success(msg, options);
        else
            dialog.popup_result(success, msg, options);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, title);
        QCOMPARE(boxes.first().text, text);
        QCOMPARE(boxes.first().details, details);
    }

    void popup_op_result_shows_failures_as_system_errors()
    {
        VTLDialog dialog(nullptr, state);
        // The first argument of fail() turns up as the message in the text and the second as the
        // box's details. The string passed next to the result is the intro, and so it comes before
        // the message.
        dialog.popup_op_result(vantrelcore::OPResult::fail(QStringLiteral("Load failed"), QStringLiteral("trace")),
                               QStringLiteral("Loading sales.csv"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, QStringLiteral("A system error occurred:\n\nLoading sales.csv\n\nLoad failed"));
        QCOMPARE(boxes.first().details, QStringLiteral("trace"));
        // No title of its own: the error box's default.
        QCOMPARE(boxes.first().title, QStringLiteral("Error"));

        // A dialog reports every failed result as a system error, also one the engine marked
        // as the user's.
        dialog.popup_op_result(vantrelcore::OPResult({.msg = QStringLiteral("line 3: this row has 3 fields"),
                                                      .status = vantrelcore::OPResult::STATUS_ERROR,
                                                      .error_code = vantrelcore::OPResultErrorCode::USER_ERROR}),
                               QStringLiteral("Loading sales.csv"));
        // The first box is still in the list, hence two entries and the use of last() below.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("A system error occurred:\n\nLoading sales.csv\n\nline 3: this row has 3 fields"));
    }

    // Not an error: a success box with the result's texts, whatever its message says.
    void popup_op_result_shows_successes_as_success_boxes()
    {
        VTLDialog dialog(nullptr, state);
        // The message starts with the word "Error" so that a dialog choosing the kind of box from
        // the text, and not from the result's success flag, would fail here.
        dialog.popup_op_result(vantrelcore::OPResult({.success = true, .msg = QStringLiteral("Error column dropped"),
                                                      .details = QStringLiteral("3 columns left")}));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Success"));
        QCOMPARE(boxes.first().text, QStringLiteral("Error column dropped"));
        QCOMPARE(boxes.first().details, QStringLiteral("3 columns left"));
    }

    void popup_op_result_without_texts_shows_nothing()
    {
        VTLDialog dialog(nullptr, state);
        dialog.popup_op_result(vantrelcore::OPResult::ok());
        // With no result at all, the intro does not bring up a box. This differs from a result
        // without texts, for which an intro is enough, as popup_op_result_with_an_intro_alone()
        // checks.
        dialog.popup_op_result(std::nullopt, QStringLiteral("intro"));
        QVERIFY(boxes.isEmpty());
    }

    // A box comes as soon as any one of intro, message and details has something to say; a
    // result with none of them, successful or failed, shows nothing. Only a result that reports
    // an error gives an error box: one whose outcome is unknown (neither success nor error) is
    // shown as a success.
    void popup_op_result_needs_something_to_say_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("intro");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("success without texts") << "success" << "" << "" << "" << false << "" << "";
        QTest::newRow("failure without texts") << "failure" << "" << "" << "" << false << "" << "";
        QTest::newRow("unknown without texts") << "unknown" << "" << "" << "" << false << "" << "";
        QTest::newRow("success with details only")
            << "success" << "" << "3 rows written" << "" << true << "Success" << "";
        // Details do not become part of the text. An error box with details alone therefore shows
        // just the prefix and the blank line after it.
        QTest::newRow("failure with details only")
            << "failure" << "" << "disk full" << "" << true << "Error" << "A system error occurred:\n\n";
        QTest::newRow("failure with an intro only")
            << "failure" << "" << "" << "Saving sales.csv" << true << "Error"
            << "A system error occurred:\n\nSaving sales.csv";
        QTest::newRow("unknown with details only")
            << "unknown" << "" << "3 rows written" << "" << true << "Success" << "";
        QTest::newRow("unknown with an intro only")
            << "unknown" << "" << "" << "Saving sales.csv" << true << "Success" << "Saving sales.csv";
    }
    void popup_op_result_needs_something_to_say()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, msg);
        QFETCH(QString, details);
        QFETCH(QString, intro);
        QFETCH(bool, shown);
        vantrelcore::OPResultArgs args{.msg = msg, .details = details};
        // Success is left unset for the unknown outcome. Setting it to false would make the result
        // a failure and give an error box.
        if (outcome != QLatin1String("unknown"))
            args.success = outcome == QLatin1String("success");
        const vantrelcore::OPResult result(args);
        // These two checks make sure that the row really stands for its outcome: for "unknown"
        // both flags must be false, which neither of the other outcomes gives.
        QCOMPARE(result.success, outcome == QLatin1String("success"));
        QCOMPARE(result.error, outcome == QLatin1String("failure"));
        VTLDialog dialog(nullptr, state);
        dialog.popup_op_result(result, intro);
        // Rows that show nothing leave the title and text columns empty, and there is no box to
        // compare them with.
        if (!shown) {
            QVERIFY(boxes.isEmpty());
            return;
        }
        QCOMPARE(boxes.size(), 1);
        // QTEST compares with the named column of the current row, so the expected title and text
        // need no QFETCH of their own.
        QTEST(boxes.first().title, "title");
        QTEST(boxes.first().text, "text");
        QCOMPARE(boxes.first().details, details);
    }

    // A result without texts still has something to say when an intro is given: a box with the
    // intro alone.
    void popup_op_result_with_an_intro_alone()
    {
        VTLDialog dialog(nullptr, state);
        dialog.popup_op_result(vantrelcore::OPResult::ok(), QStringLiteral("Saved sales.csv"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Success"));
        QCOMPARE(boxes.first().text, QStringLiteral("Saved sales.csv"));
    }

    void fix_dark_mode_only_in_the_dark()
    {
        VTLDialog dialog(nullptr, state);
        QComboBox combo;
        // A style already in place tells two things apart: in light mode it must survive
        // untouched, and in the dark it is replaced as a whole, not added to.
        combo.setStyleSheet(QStringLiteral("color: red;"));
        dialog.fix_dark_mode(&combo);
        QCOMPARE(combo.styleSheet(), QStringLiteral("color: red;"));
        // The dialog looks at the state on each call, so a switch of theme after construction
        // takes effect without a new dialog.
        state->is_dark_mode = true;
        dialog.fix_dark_mode(&combo);
        QCOMPARE(combo.styleSheet(), QStringLiteral("color: white;"));
        dialog.fix_dark_mode(nullptr);  // never raises
    }

    void change_font_size()
    {
        VTLDialog dialog(nullptr, state);
        QLabel label;
        QFont font = label.font();
        // A fixed starting size makes the sums below independent of the platform's default font:
        // 10 + 3 = 13.
        font.setPointSize(10);
        label.setFont(font);
        dialog.change_font_size(&label, {.increment_size = 3});
        QCOMPARE(label.font().pointSize(), 13);
        QVERIFY(!label.font().bold());
        // Nothing but the size changed.
        QFont grown = font;
        grown.setPointSize(13);
        QCOMPARE(label.font(), grown);
        // Increment and decrement are both applied: 13 + 2 - 1 = 14. The light weight and the bold
        // flag contradict each other, and the bold flag has the last word.
        dialog.change_font_size(&label, {.increment_size = 2, .decrement_size = 1, .is_bold = true,
                                         .weight = QFont::Light});
        QCOMPARE(label.font().pointSize(), 14);
        QVERIFY(label.font().bold());
        dialog.change_font_size(nullptr, {.increment_size = 1});  // logged, never raised
    }

    // Each setting given alone is applied, and nothing else of the font changes.
    void change_font_size_applies_each_setting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("italic") << "italic";
        QTest::newRow("weight") << "weight";
        QTest::newRow("family") << "family";
        QTest::newRow("not bold") << "not bold";
        QTest::newRow("smaller") << "smaller";
    }
    void change_font_size_applies_each_setting()
    {
        QFETCH(QString, setting);
        VTLDialog dialog(nullptr, state);
        QLabel label;
        QFont font = label.font();
        font.setPointSize(12);
        // The font starts out bold so that "not bold" and the light weight are visible changes. On
        // a regular font, clearing bold would alter nothing.
        font.setBold(true);
        font.setFamily(QStringLiteral("Sans"));
        label.setFont(font);
        // Each branch below makes the same single change to the request and to this copy.
        // Comparing whole fonts at the end then also catches a setting that was changed without
        // being asked for.
        QFont expected = font;
        VTLDialog::FontChange change;
        if (setting == QStringLiteral("italic")) {
            change.is_italic = true;
            expected.setItalic(true);
        } else if (setting == QStringLiteral("weight")) {
            change.weight = QFont::Light;
            expected.setWeight(QFont::Light);
        } else if (setting == QStringLiteral("family")) {
            change.family = QStringLiteral("Serif");
            expected.setFamily(QStringLiteral("Serif"));
        } else if (setting == QStringLiteral("not bold")) {
            change.is_bold = false;
            expected.setBold(false);
        } else {
            // 12 - 2 = 10 points.
            change.decrement_size = 2;
            expected.setPointSize(10);
        }
        // Guards the test itself: if a row's change left the font as it was, the comparison below
        // would pass even if the dialog did nothing.
        QVERIFY(expected != font);
        dialog.change_font_size(&label, change);
        QCOMPARE(label.font(), expected);
    }

    // The cosmetic operations never raise: the font change logs a warning, the dark-mode fix
    // an error entry only while debugging.
    void cosmetic_failures_are_logged_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::newRow("debug flag clear") << false;
        QTest::newRow("debug flag set") << true;
    }
    void cosmetic_failures_are_logged()
    {
        QFETCH(bool, debug);
        // The flag is shared by the whole program. It is put back by the guard below, which also
        // works when a failing check returns early, so the tests that follow see the old value.
        const bool saved_debug = vantrelcore::CoreDef::DEBUG;
        vantrelcore::CoreDef::DEBUG = debug;
        const auto restore = qScopeGuard([saved_debug] { vantrelcore::CoreDef::DEBUG = saved_debug; });
        VTLDialog dialog(nullptr, state);
        // In light mode the fix leaves widgets alone, so dark mode is needed for the missing combo
        // box to matter.
        state->is_dark_mode = true;
        // Lines at warning level and up, and those at error level alone: the dark-mode line is
        // an error, the font line a warning.
        QStringList warnings_and_up;
        QStringList errors;
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        // The levels are ordered, so an error line lands in both lists and a warning only in the
        // first.
        logger.set_listener([&](vantrelcore::LogLevel level, const QString &text) {
            if (level >= vantrelcore::LogLevel::WARNING)
                warnings_and_up << text;
            if (level >= vantrelcore::LogLevel::ERROR_LEVEL)
                errors << text;
        });
        logger.set_stderr_enabled(false);
        // The listener refers to the two local lists. This guard is declared after them and so
        // runs before they are destroyed, leaving the global logger without dangling references.
        const auto stop_listening = qScopeGuard([&logger] {
            logger.set_listener({});
            logger.set_stderr_enabled(true);
        });
        dialog.fix_dark_mode(nullptr);
        if (debug) {
            QCOMPARE(errors.size(), 1);
            QVERIFY(errors.first().startsWith(QStringLiteral("Could not change stylesheet for dark mode")));
            // With the failure's own description.
            QVERIFY2(errors.first().contains(QStringLiteral("No combo box")), qPrintable(errors.first()));
        } else {
            // This list takes errors too, so being empty means that neither kind was logged.
            QVERIFY(warnings_and_up.isEmpty());
        }
        warnings_and_up.clear();
        errors.clear();
        // The warning is expected with the debug flag clear as well as set, which is why no
        // condition stands around these checks.
        dialog.change_font_size(nullptr, {.increment_size = 1});
        QCOMPARE(warnings_and_up.size(), 1);
        QVERIFY(warnings_and_up.first().startsWith(QStringLiteral("Could not change font")));
        QVERIFY2(warnings_and_up.first().contains(QStringLiteral("No widget")), qPrintable(warnings_and_up.first()));
        QVERIFY(errors.isEmpty());
    }

    // Without a time the highlight lasts three seconds, as the animator's own default does.
    void highlight_widget_forwards_its_time_data()
    {
        QTest::addColumn<int>("msecs");
        QTest::addColumn<int>("expected");
        // The -1 is a mark for leaving the argument out; it is not passed to the dialog.
        QTest::newRow("default") << -1 << 3000;
        QTest::newRow("given") << 750 << 750;
    }
    void highlight_widget_forwards_its_time()
    {
        QFETCH(int, msecs);
        QFETCH(int, expected);
        VTLDialog dialog(nullptr, state);
        auto animator = std::make_unique<testsupport::RecordingAnimator>(state);
        // The reference is taken while the variable still owns the animator. Moving the pointer
        // into the dialog leaves the animator itself where it is, so the reference stays good for
        // as long as the dialog keeps it.
        auto &asked = animator->asked;
        dialog.widget_animator = std::move(animator);
        QLabel label;
        if (msecs < 0)
            dialog.highlight_widget(&label);
        else
            dialog.highlight_widget(&label, msecs);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first, &label);
        QCOMPARE(asked.first().second, expected);
    }
    void highlight_widget_uses_the_animator()
    {
        VTLDialog dialog(nullptr, state);
        QLabel label;
        dialog.highlight_widget(&label, 20);
        // The light theme's colour. highlight_widget_in_the_dark() expects orange from the same
        // call.
        QCOMPARE(label.styleSheet(), QStringLiteral("color: blue; font-weight: bold;"));
        QTRY_COMPARE(label.styleSheet(), QString());
    }

    void pick_values_ticked_and_confirmed()
    {
        // "Linear" is given twice to show that duplicates get a row each and are not merged.
        PickAnyValueDialog dialog(nullptr, state,
                                  {QStringLiteral("XGBoost"), QStringLiteral("Random Forest"),
                                   QStringLiteral("Linear"), QStringLiteral("Linear")},
                                  QStringLiteral("Choose algorithms"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose algorithms"));
        QCOMPARE(dialog.objectName(), QStringLiteral("PickValuesDialog"));
        QListWidget *list = dialog.ui.listWidget;
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->item(0)->text(), QStringLiteral("XGBoost"));
        QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
        // The full set of flags is compared, so a row that could also be edited or dragged would
        // fail.
        QCOMPARE(list->item(0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        QVERIFY(!list->isSortingEnabled());

        int result = -1;
        // exec() does not return until the dialog is closed, so the user's actions are queued
        // beforehand and run once its event loop has started.
        QTimer::singleShot(0, &dialog, [&] {
            // The user ticks rows 2, 3 and 4 with the keyboard, unticks row 2, and presses OK.
            list->setFocus();
            // Rows count from 0 here. The click makes the row current and Space toggles its tick.
            // Row 1 comes up twice and ends unticked, which leaves rows 2 and 3, the two "Linear"
            // entries.
            for (int row : {1, 2, 3, 1}) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
                QTest::keyClick(list, Qt::Key_Space);
            }
            QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        result = dialog.exec();
        // QCOMPARE wants the same type on both sides, hence the conversion of the enum value.
        QCOMPARE(result, int(QDialog::Accepted));
        // The extra parentheses keep the comma inside the braces from being read as a separator
        // between the macro's arguments.
        QCOMPARE(dialog.get_selected_items(), (QStringList{QStringLiteral("Linear"), QStringLiteral("Linear")}));
    }

    void pick_values_cancelled_and_untitled()
    {
        // An empty list of values is accepted: the dialog opens with no rows, under the form's own
        // title.
        PickAnyValueDialog dialog(nullptr, state, {});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Pick Values"));
        QCOMPARE(dialog.ui.listWidget->count(), 0);
        QTimer::singleShot(0, &dialog, [&] {
            QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(dialog.get_selected_items().isEmpty());
    }

    // The selection comes in the order of the rows, whatever order the user ticked them in,
    // and can still be read after Cancel.
    void picked_values_keep_the_row_order_after_cancel()
    {
        // The values are not in alphabetical order, so a sorted list or selection would be
        // noticed.
        PickAnyValueDialog dialog(nullptr, state,
                                  {QStringLiteral("Gamma"), QStringLiteral("Alpha"), QStringLiteral("Beta")});
        QListWidget *list = dialog.ui.listWidget;
        QTimer::singleShot(0, &dialog, [&] {
            list->setFocus();
            // "Beta" in row 2 is ticked before "Gamma" in row 0, yet the result below has "Gamma"
            // first.
            for (int row : {2, 0}) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
                QTest::keyClick(list, Qt::Key_Space);
            }
            QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(dialog.get_selected_items(), (QStringList{QStringLiteral("Gamma"), QStringLiteral("Beta")}));
    }

    // The window's close button refuses like Cancel: the caller sees a rejection and, should it
    // ask, the rows ticked before the window went away.
    void closing_the_window_rejects_and_keeps_the_ticks()
    {
        PickAnyValueDialog dialog(nullptr, state,
                                  {QStringLiteral("age"), QStringLiteral("gender"), QStringLiteral("region")},
                                  QStringLiteral("Sensitive Columns"));
        QListWidget *list = dialog.ui.listWidget;
        bool closed = false;
        QTimer::singleShot(0, &dialog, [&] {
            list->setFocus();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
            QTest::keyClick(list, Qt::Key_Space);
            // What the window manager sends when the title bar's close button is pressed.
            closed = dialog.close();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        // close() returns false when the dialog refuses to close, so this shows that the request
        // was accepted.
        QVERIFY(closed);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.get_selected_items(), QStringList{QStringLiteral("gender")});
    }

    // Only a title with text replaces the form's own; none and the empty text keep it.
    void pick_values_window_title_data()
    {
        // Leaving the argument out and passing a null string are two different calls, and a
        // QString column alone could not tell them apart.
        QTest::addColumn<bool>("title_given");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("left out") << false << QString() << "Pick Values";
        QTest::newRow("none") << true << QString() << "Pick Values";
        QTest::newRow("empty text") << true << QStringLiteral("") << "Pick Values";
        // The title is not trimmed before the test for emptiness, so a single blank counts as
        // text.
        QTest::newRow("a blank is a title") << true << QStringLiteral(" ") << " ";
        QTest::newRow("given") << true << QStringLiteral("Sensitive Columns") << "Sensitive Columns";
    }
    void pick_values_window_title()
    {
        QFETCH(bool, title_given);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        const QStringList values{QStringLiteral("age"), QStringLiteral("gender")};
        auto dialog = title_given ? std::make_unique<PickAnyValueDialog>(nullptr, state, values, title)
                                  : std::make_unique<PickAnyValueDialog>(nullptr, state, values);
        QCOMPARE(dialog->windowTitle(), expected);
        // The choice of title must not affect the rows, whichever way the dialog was constructed.
        QCOMPARE(dialog->ui.listWidget->count(), 2);
    }

    void nothing_ticked_gives_an_empty_list()
    {
        PickAnyValueDialog dialog(nullptr, state, {QStringLiteral("a"), QStringLiteral("b")}, QString());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Pick Values"));
        QTimer::singleShot(0, &dialog, [&] {
            QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        // OK with nothing ticked is still an acceptance. A caller that needs at least one value
        // has to check the list, not the return code.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(dialog.get_selected_items().isEmpty());
    }
};

// Widgets need an application object, which this macro creates before it runs the slots. The class
// is declared in a source file, so moc's output is included after it.
QTEST_MAIN(TestVTLDialog)
#include "tst_vtl_dialog.moc"
