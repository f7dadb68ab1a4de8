// The core engine's yes-or-no questions, answered through a message box.
#include "alertbox/msg_box.h"
#include "mainframe/app_sdk_interaction.h"

#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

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
};

QTEST_MAIN(TestAppSdkInteraction)
#include "tst_app_sdk_interaction.moc"
