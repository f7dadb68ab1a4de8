// The input-box and file-dialog seam: queued answers, recorded requests, cancelled calls,
// and the real dialog in production mode.
#include <QtTest>

#include "alertbox/prompt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using vantrel::Prompt;

// Checks `Prompt`, which can stand in for Qt's input boxes and file dialogs. In test mode a test
// queues answers, makes the calls a caller would make, then compares the returned values and the
// requests that were recorded. Queued answers are used up in order, so the order of queueing has
// to match the order of the calls. The last two tests switch test mode off and drive a real
// `QInputDialog` from a timer, because the call blocks until the dialog closes.
class TestPrompt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this before each test function and `cleanup` after each, also after a failed
    // one. The exact request counts below depend on every test starting with an empty record.
    void init() { Prompt::set_test_mode(true); }
    void cleanup() { Prompt::set_test_mode(false); }

    void input_boxes_take_queued_answers()
    {
        QWidget owner;
        // One answer per call below, each holding the type its call returns: text, item text, int,
        // double, multi-line text.
        Prompt::queue_answer({.value = QStringLiteral("Sales 2024")});
        Prompt::queue_answer({.value = QStringLiteral("median")});
        Prompt::queue_answer({.value = 250});
        Prompt::queue_answer({.value = 0.75});
        Prompt::queue_answer({.value = QStringLiteral("line 1\nline 2")});

        bool ok = false;
        QCOMPARE(Prompt::getText(&owner, QStringLiteral("Rename"), QStringLiteral("New name:"), QLineEdit::Normal,
                                 QStringLiteral("Sheet 1"), &ok),
                 QStringLiteral("Sales 2024"));
        QVERIFY(ok);
        QCOMPARE(Prompt::getItem(&owner, QStringLiteral("Pick"), QStringLiteral("Aggregation:"),
                                 {QStringLiteral("mean"), QStringLiteral("median")}, 0, false, &ok),
                 QStringLiteral("median"));
        QCOMPARE(Prompt::getInt(&owner, QStringLiteral("Rows"), QStringLiteral("Rows to copy:"), 100, 1, 1000, 1, &ok),
                 250);
        QCOMPARE(Prompt::getDouble(&owner, QStringLiteral("Split"), QStringLiteral("Fraction:"), 0.5, 0, 1, 2, &ok),
                 0.75);
        QCOMPARE(Prompt::getMultiLineText(&owner, QStringLiteral("Edit"), QStringLiteral("Text:"), QString(), &ok),
                 QStringLiteral("line 1\nline 2"));

        const QList<Prompt::Request> asked = Prompt::requests();
        QCOMPARE(asked.size(), 5);
        QCOMPARE(asked[0].kind, Prompt::Kind::Text);
        QCOMPARE(asked[0].parent, &owner);
        QCOMPARE(asked[0].title, QStringLiteral("Rename"));
        QCOMPARE(asked[0].label, QStringLiteral("New name:"));
        // The record keeps what the caller proposed, not what was answered: "Sheet 1" here
        // although the call returned "Sales 2024", and 100 for the row count although 250 came
        // back.
        QCOMPARE(asked[0].value.toString(), QStringLiteral("Sheet 1"));
        QCOMPARE(asked[1].kind, Prompt::Kind::Item);
        QCOMPARE(asked[1].items, (QStringList{QStringLiteral("mean"), QStringLiteral("median")}));
        QVERIFY(!asked[1].editable);
        QCOMPARE(asked[2].kind, Prompt::Kind::Int);
        QCOMPARE(asked[2].value.toInt(), 100);
        QCOMPARE(asked[2].minimum.toInt(), 1);
        QCOMPARE(asked[2].maximum.toInt(), 1000);
        QCOMPARE(asked[3].kind, Prompt::Kind::Double);
        QCOMPARE(asked[3].decimals, 2);
        QCOMPARE(asked[4].kind, Prompt::Kind::MultiLineText);
    }

    void cancelled_answers()
    {
        // Three cancelled answers serve getText, getInt and getSaveFileName; the fourth call then
        // finds the queue empty.
        Prompt::queue_answer({.accepted = false});
        Prompt::queue_answer({.accepted = false});
        Prompt::queue_answer({.accepted = false});
        // Starts as true, so the false checked afterwards can only have been written by the call.
        // It is set to true again before getInt for the same reason.
        bool ok = true;
        QCOMPARE(Prompt::getText(nullptr, QStringLiteral("t"), QStringLiteral("l"), QLineEdit::Normal,
                                 QStringLiteral("proposed"), &ok),
                 QString());
        QVERIFY(!ok);
        ok = true;
        // Cancelling differs by kind: a number box gives back the proposed value, 42, while the
        // text box above gives an empty string and not "proposed".
        QCOMPARE(Prompt::getInt(nullptr, QStringLiteral("t"), QStringLiteral("l"), 42, 0, 100, 1, &ok), 42);
        QVERIFY(!ok);
        QCOMPARE(Prompt::getSaveFileName(nullptr, QStringLiteral("Save")), QString());
        // Nothing queued any more: answered as cancelled, still recorded.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no answer queued")));
        // The expected warning has to be registered before this call, and QtTest fails the test if
        // it never arrives.
        QCOMPARE(Prompt::getExistingDirectory(nullptr, QStringLiteral("Folder")), QString());
        QCOMPARE(Prompt::requests().size(), 4);
    }

    void file_dialogs()
    {
        // Only this answer names a filter, which is written back through the caller's `selected`
        // pointer.
        Prompt::queue_answer({.value = QStringLiteral("/data/in.csv"), .selected_filter = QStringLiteral("CSV (*.csv)")});
        Prompt::queue_answer({.value = QStringList{QStringLiteral("/a.csv"), QStringLiteral("/b.csv")}});
        Prompt::queue_answer({.value = QStringLiteral("/data/out.xlsx")});
        Prompt::queue_answer({.value = QStringLiteral("/data")});
        // The caller's filter is the one the dialog opens on; the answer's replaces it.
        QString selected = QStringLiteral("All (*)");
        QCOMPARE(Prompt::getOpenFileName(nullptr, QStringLiteral("Open"), QStringLiteral("/data"),
                                         QStringLiteral("CSV (*.csv);;All (*)"), &selected),
                 QStringLiteral("/data/in.csv"));
        QCOMPARE(selected, QStringLiteral("CSV (*.csv)"));
        QCOMPARE(Prompt::getOpenFileNames(nullptr, QStringLiteral("Open many")),
                 (QStringList{QStringLiteral("/a.csv"), QStringLiteral("/b.csv")}));
        QCOMPARE(Prompt::getSaveFileName(nullptr, QStringLiteral("Save"), QStringLiteral("/data/out.xlsx"),
                                         QStringLiteral("Excel (*.xlsx)")),
                 QStringLiteral("/data/out.xlsx"));
        QCOMPARE(Prompt::getExistingDirectory(nullptr, QStringLiteral("Folder"), QStringLiteral("/")),
                 QStringLiteral("/data"));
        const QList<Prompt::Request> asked = Prompt::requests();
        QCOMPARE(asked.size(), 4);
        QCOMPARE(asked[0].kind, Prompt::Kind::OpenFileName);
        QCOMPARE(asked[0].dir, QStringLiteral("/data"));
        QCOMPARE(asked[0].filter, QStringLiteral("CSV (*.csv);;All (*)"));
        // Still the filter the caller passed in, although `selected` now holds "CSV (*.csv)": the
        // request is recorded with the value from before the answer replaced it.
        QCOMPARE(asked[0].selected_filter, QStringLiteral("All (*)"));
        QCOMPARE(asked[1].kind, Prompt::Kind::OpenFileNames);
        // That call passed no filter pointer, so the record has an empty one.
        QVERIFY(asked[1].selected_filter.isEmpty());
        QCOMPARE(asked[2].kind, Prompt::Kind::SaveFileName);
        QCOMPARE(asked[2].title, QStringLiteral("Save"));
        QCOMPARE(asked[3].kind, Prompt::Kind::ExistingDirectory);
    }

    // What a test has happen while a dialog is open happens after the request is recorded and
    // before the answer comes back, also for a dialog that then fails.
    void something_happens_while_the_dialog_is_open()
    {
        QStringList events;
        // Makes a callback that notes its label and the number of requests recorded when it runs.
        // The label is captured by value because the callback outlives the argument; `events` is
        // captured by reference and outlives both calls.
        const auto note = [&events](const QString &what) {
            return [&events, what] { events << what + QLatin1Char(' ') + QString::number(Prompt::requests().size()); };
        };
        Prompt::queue_answer({.value = QStringList{QStringLiteral("/a.csv")}, .while_open = note(QStringLiteral("files"))});
        Prompt::queue_answer({.failure = QStringLiteral("no display"), .while_open = note(QStringLiteral("folder"))});
        QCOMPARE(Prompt::getOpenFileNames(nullptr, QStringLiteral("Open")), QStringList{QStringLiteral("/a.csv")});
        // Marks the moment the first call has returned, so the final order shows that its callback
        // ran earlier.
        events << QStringLiteral("answered");
        // An answer with `failure` set makes the call throw instead of returning.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Prompt::getExistingDirectory(nullptr, QStringLiteral("Folder")));
        // "files 1" and "folder 2" show that each call's own request was already counted when its
        // callback ran.
        QCOMPARE(events, (QStringList{"files 1", "answered", "folder 2"}));
    }

    void numbers_stay_in_range()
    {
        // The answer 5000 lies above the maximum of 100 and is clamped to 100.
        Prompt::queue_answer({.value = 5000});
        QCOMPARE(Prompt::getInt(nullptr, QStringLiteral("t"), QStringLiteral("l"), 1, 1, 100), 100);
    }

    // Outside test mode the real dialog appears; the user types and confirms.
    void production_shows_the_dialog()
    {
        Prompt::set_test_mode(false);
        // Queued before getText because that call blocks in the dialog's own event loop, which is
        // what fires this timer while the dialog is the active modal widget.
        QTimer::singleShot(0, this, [] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *edit = dialog->findChild<QLineEdit *>();
            QVERIFY(edit);
            // Selecting everything makes the typed text replace the preset "old" rather than add
            // to it.
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("typed name"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        bool ok = false;
        const QString text = Prompt::getText(nullptr, QStringLiteral("Rename"), QStringLiteral("Name:"),
                                             QLineEdit::Normal, QStringLiteral("old"), &ok);
        QVERIFY(ok);
        QCOMPARE(text, QStringLiteral("typed name"));
        // Calls answered by the real dialog are not recorded.
        QVERIFY(Prompt::requests().isEmpty());
    }

    // A multi-line box of a given size, its Cancel caption replaced; typed text comes back.
    void production_multi_line_box_takes_its_look()
    {
        Prompt::set_test_mode(false);
        QSize shown_size;
        // Starts as a non-empty text, since the expected caption is empty: an unread caption would
        // otherwise pass the final check.
        QString cancel_caption = QStringLiteral("unset");
        // Capturing the locals by reference works because getMultiLineText does not return until
        // the dialog is closed, which this callback does at its end.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shown_size = dialog->size();
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            QVERIFY(buttons && buttons->button(QDialogButtonBox::Cancel));
            cancel_caption = buttons->button(QDialogButtonBox::Cancel)->text();
            auto *edit = dialog->findChild<QPlainTextEdit *>();
            QVERIFY(edit);
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("a = 1"));
            // Confirmed with the button, since Return in a multi-line editor inserts a line break.
            buttons->button(QDialogButtonBox::Ok)->click();
        });
        bool ok = false;
        const QString text = Prompt::getMultiLineText(nullptr, QStringLiteral("Errors"), QStringLiteral("Found:"),
                                                      QStringLiteral("old"), &ok,
                                                      {.size = QSize(500, 300), .cancel_text = QString()});
        QVERIFY(ok);
        QCOMPARE(text, QStringLiteral("a = 1"));
        QCOMPARE(shown_size, QSize(500, 300));
        // An empty `cancel_text` that is given counts as a caption of its own, so the button shows
        // no text instead of its usual one.
        QCOMPARE(cancel_caption, QString());
    }
};

// Supplies a main that creates the application object the widgets need. The moc include after it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPrompt)
#include "tst_prompt.moc"
