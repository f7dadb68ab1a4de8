// The core engine's yes-or-no questions, answered through a message box.
#include "alertbox/msg_box.h"
#include "mainframe/app_sdk_interaction.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace vantrel;

class TestAppSdkInteraction : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { MsgBox::set_test_handler({}); }

    void answers_data()
    {
        QTest::addColumn<bool>("default_yes");
        QTest::addColumn<QString>("user");  // "enter", "yes", "no" or "escape"
        QTest::addColumn<bool>("answer");
        QTest::newRow("enter, default yes") << true << "enter" << true;
        QTest::newRow("enter, default no") << false << "enter" << false;
        QTest::newRow("yes") << false << "yes" << true;
        QTest::newRow("no") << true << "no" << false;
        QTest::newRow("escape") << true << "escape" << false;
        QTest::newRow("the box cannot be shown") << true << "failure" << false;
    }
    void answers()
    {
        QFETCH(bool, default_yes);
        QFETCH(QString, user);
        QFETCH(bool, answer);
        QString asked;
        // The box as the user sees it: a plain question over no window, only Yes and No.
        QString title;
        bool shown = false;
        QWidget *parent = nullptr;
        bool check_box = false;
        QString details;
        QMessageBox::StandardButtons buttons;
        QImage picture;
        MsgBox::set_test_handler([&](QMessageBox &box) {
            shown = true;
            asked = box.text();
            title = box.windowTitle();
            parent = box.parentWidget();
            check_box = box.checkBox() != nullptr;
            details = box.detailedText();
            buttons = box.standardButtons();
            picture = box.iconPixmap().toImage();
            if (user == QStringLiteral("enter"))
                return box.standardButton(box.defaultButton());
            if (user == QStringLiteral("yes"))
                return QMessageBox::Yes;
            if (user == QStringLiteral("no"))
                return QMessageBox::No;
            if (user == QStringLiteral("failure"))
                throw std::runtime_error("no display");
            return QMessageBox::NoButton;
        });
        AppSdkInteraction interaction;
        QCOMPARE(interaction.yes_no_question(QStringLiteral("Stop the node?"), default_yes), answer);
        QVERIFY(shown);
        QCOMPARE(asked, QStringLiteral("Stop the node?"));
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(parent, nullptr);
        // No title of its own: the message box's default for a question.
        QCOMPARE(title, QStringLiteral("Question"));
        QVERIFY(!check_box);
        QCOMPARE(details, QString());
        // The standard question picture, not a custom one.
        const QImage question_picture = QPixmap(QStringLiteral(":/rc/img/question.png")).toImage();
        QVERIFY(!question_picture.isNull());
        QCOMPARE(picture, question_picture);
    }

    // A question asked without saying which answer Enter gives makes Yes the default, both on
    // the callback itself and through the engine's interface, which is how the engine asks.
    void enter_answers_yes_when_no_default_is_given_data()
    {
        QTest::addColumn<bool>("through_engine");
        QTest::newRow("on the callback") << false;
        QTest::newRow("through the engine's interface") << true;
    }
    void enter_answers_yes_when_no_default_is_given()
    {
        QFETCH(bool, through_engine);
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        MsgBox::set_test_handler([&default_button](QMessageBox &box) {
            default_button = box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton;
            // Enter presses the default button.
            return default_button;
        });
        AppSdkInteraction interaction;
        vantrelcore::SdkInteraction &engine_side = interaction;
        const bool answer = through_engine ? engine_side.yes_no_question(QStringLiteral("Stop the node?"))
                                           : interaction.yes_no_question(QStringLiteral("Stop the node?"));
        QCOMPARE(default_button, QMessageBox::Yes);
        QVERIFY(answer);
    }

    // The box in its own modal loop, answered from the keyboard or by closing it, as the user
    // would: Enter presses the default button, Escape and closing the window answer No.
    void keyboard_answers_data()
    {
        QTest::addColumn<bool>("default_yes");
        QTest::addColumn<QString>("user");  // "enter", "escape" or "close"
        QTest::addColumn<bool>("answer");
        QTest::newRow("enter, default yes") << true << "enter" << true;
        QTest::newRow("enter, default no") << false << "enter" << false;
        QTest::newRow("escape, default yes") << true << "escape" << false;
        QTest::newRow("box closed, default yes") << true << "close" << false;
    }
    void keyboard_answers()
    {
        QFETCH(bool, default_yes);
        QFETCH(QString, user);
        QFETCH(bool, answer);
        MsgBox::set_test_handler({});
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *box = qobject_cast<QMessageBox *>(modal);
            seen = box != nullptr;
            if (!box) {
                // Not the message box: close whatever is modal, and QVERIFY(seen) reports it.
                if (modal)
                    modal->close();
                return;
            }
            if (user == QStringLiteral("enter"))
                QTest::keyClick(box, Qt::Key_Return);
            else if (user == QStringLiteral("escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
            // Should the box still be open, end its loop so that the test does not hang; the
            // answer is then no button, which the comparison below reports.
            if (box->isVisible())
                box->done(QMessageBox::NoButton);
        });
        AppSdkInteraction interaction;
        QCOMPARE(interaction.yes_no_question(QStringLiteral("Stop the node?"), default_yes), answer);
        QVERIFY(seen);
    }
};

QTEST_MAIN(TestAppSdkInteraction)
#include "tst_app_sdk_interaction.moc"
