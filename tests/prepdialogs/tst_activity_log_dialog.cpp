// The activity log dialog: its text, font and title, and what Save and OK tell the caller.
#include <QtTest>

#include "dialog_test_util.h"
#include "prepdialogs/activity_log_dialog.h"
#include "runtimecontext/app_state.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>

using namespace vantrel;

// Drives ActivityLogDialog from construction to its end and checks what a caller can read
// afterwards: the result of exec(), save_clicked and activity_log. The init and cleanup slots run
// around each test function, and around each of its data rows, so no run sees the state object of
// another. Tests that need a running dialog queue their input first and then call exec(), which
// blocks until that input ends it.
class TestActivityLogDialog : public QObject {
    Q_OBJECT
private:
    runtimecontext::AppState *state = nullptr;

private Q_SLOTS:
    void init() { state = new runtimecontext::AppState; }
    // Dialogs are locals of the test functions, so they are already destroyed when the state they
    // point to goes; a failed check only returns early from the test function, and this still
    // runs.
    void cleanup() { delete state; }

    void shows_the_text_in_a_larger_fixed_width_font()
    {
        ActivityLogDialog dialog(nullptr, state, QStringLiteral("first line\nsecond line"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Activity Log"));
        QCOMPARE(dialog.ui.activityLogsTextEdit->toPlainText(), QStringLiteral("first line\nsecond line"));
        QCOMPARE(dialog.ui.activityLogsTextEdit->font().family(), QStringLiteral("Courier New"));
        QPlainTextEdit plain;
        // Measured against an untouched editor because the default point size depends on the
        // platform and its settings.
        QCOMPARE(dialog.ui.activityLogsTextEdit->font().pointSize(), plain.font().pointSize() + 1);
        QVERIFY(!dialog.windowIcon().isNull());
        QVERIFY(!dialog.save_clicked);
    }

    void a_long_text_opens_at_its_end()
    {
        QStringList lines;
        // Enough lines to overflow the visible area; with a short text the scroll bar's maximum
        // would be 0 and the comparison of value and maximum would hold at any rate.
        for (int i = 0; i < 500; ++i)
            lines << QStringLiteral("entry %1").arg(i);
        ActivityLogDialog dialog(nullptr, state, lines.join(QLatin1Char('\n')), QStringLiteral("Cloud node Log"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QScrollBar *bar = dialog.ui.activityLogsTextEdit->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Cloud node Log"));
    }

    void buttons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("save_clicked");
        QTest::newRow("Save") << int(QDialogButtonBox::Save) << int(QDialog::Accepted) << true;
        QTest::newRow("OK") << int(QDialogButtonBox::Ok) << int(QDialog::Accepted) << false;
    }
    void buttons()
    {
        QFETCH(int, button);
        QFETCH(int, result);
        QFETCH(bool, save_clicked);
        ActivityLogDialog dialog(nullptr, state, QString());
        // An empty log is an empty area, and Save still counts.
        QCOMPARE(dialog.ui.activityLogsTextEdit->toPlainText(), QString());
        // An empty QTextDocument still counts one character, its closing paragraph separator, so 1
        // means that not even a blank line was added.
        QCOMPARE(dialog.ui.activityLogsTextEdit->document()->characterCount(), 1);
        // Typing into the area does not matter to the caller.
        QTimer::singleShot(0, &dialog, [&] {
            // Runs inside the event loop of exec(), as the zero timer fires only once that loop
            // turns. Capturing by reference is sound because exec() returns before the locals go
            // out of scope.
            QTest::keyClicks(dialog.ui.activityLogsTextEdit, QStringLiteral("typed"));
            QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), result);
        QCOMPARE(dialog.save_clicked, save_clicked);
        // Still the empty text passed in, although "typed" now stands in the editor.
        QCOMPARE(dialog.activity_log, QString());
    }

    // Esc, or the window's close button (a close event from the window system): rejected,
    // and Save was not asked for.
    void leaving_without_a_button_rejects_data()
    {
        QTest::addColumn<bool>("by_close_button");
        QTest::newRow("Esc") << false;
        QTest::newRow("close button") << true;
    }
    void leaving_without_a_button_rejects()
    {
        QFETCH(bool, by_close_button);
        ActivityLogDialog dialog(nullptr, state, QStringLiteral("text"));
        QTimer::singleShot(0, &dialog, [&] {
            if (by_close_button) {
                QCloseEvent close;
                // Delivered synchronously to the dialog, so its close handling has finished when
                // sendEvent returns and exec() can then leave its loop.
                QCoreApplication::sendEvent(&dialog, &close);
            } else {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            }
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(dialog.isHidden());
        QVERIFY(!dialog.save_clicked);
    }
};

QTEST_MAIN(TestActivityLogDialog)
#include "tst_activity_log_dialog.moc"
