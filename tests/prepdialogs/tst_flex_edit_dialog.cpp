// The free-text edit dialog: its larger editor font and its buttons ending the modal run.
#include <QtTest>

#include "prepdialogs/flex_edit_dialog.h"
#include "runtimecontext/app_state.h"

#include <QPushButton>

using namespace vantrel;

// Measures the dialog against a FreetextLayout built on a plain QDialog, so the font size, labels
// and hidden flags are compared with the form's own values, not with fixed ones. Qt Test runs init
// before and cleanup after every data row, so no row sees an AppState another row used; each
// FlexEditDialog is a local of its test and is gone before cleanup deletes the state it was given.
class TestFlexEditDialog : public QObject {
    Q_OBJECT
private:
    runtimecontext::AppState *state = nullptr;

private Q_SLOTS:
    void init() { state = new runtimecontext::AppState; }
    void cleanup() { delete state; }

    void editor_font_is_three_points_larger()
    {
        QDialog plain;
        FreetextLayout form;
        form.setupUi(&plain);
        FlexEditDialog dialog(nullptr, state);
        // Relative to the form, so any default font will do: 13 points there means 16 here.
        QCOMPARE(dialog.ui.mainPlainTextEdit->font().pointSize(), form.mainPlainTextEdit->font().pointSize() + 3);
        QVERIFY(dialog.ui.firstPushButton && dialog.ui.secondPushButton);
        // The extra buttons are left as the form made them: shown or hidden, with its labels.
        QCOMPARE(dialog.ui.firstPushButton->isHidden(), form.firstPushButton->isHidden());
        QCOMPARE(dialog.ui.secondPushButton->isHidden(), form.secondPushButton->isHidden());
        QCOMPARE(dialog.ui.firstPushButton->text(), form.firstPushButton->text());
        QCOMPARE(dialog.ui.secondPushButton->text(), form.secondPushButton->text());
    }

    void buttons_end_the_run_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
    }
    void buttons_end_the_run()
    {
        QFETCH(int, button);
        QFETCH(int, result);
        FlexEditDialog dialog(nullptr, state);
        // exec() does not return until the dialog ends, so the typing and the click are queued
        // first and run inside its event loop.
        QTimer::singleShot(0, &dialog, [&] {
            QTest::keyClicks(dialog.ui.mainPlainTextEdit, QStringLiteral("text"));
            QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), result);
        QCOMPARE(dialog.ui.mainPlainTextEdit->toPlainText(), QStringLiteral("text"));
    }
};

QTEST_MAIN(TestFlexEditDialog)
#include "tst_flex_edit_dialog.moc"
