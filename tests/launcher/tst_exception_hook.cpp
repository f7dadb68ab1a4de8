// The uncaught-exception hook: the message and trace texts, the log entry, the error box on
// the GUI thread (also for exceptions of worker threads), and the exceptions that reach it
// from event handlers through the application object. The application object is ours.
#include <QtTest>

#include "alertbox/msg_box.h"
#include "launcher/uncaught_exc_hook.h"
#include "launcher/vtl_application.h"
#include "support/log_capture.h"
#include "support/stream_capture.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/log_manager.h"

#include <QFileOpenEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace vantrel;

// Class templates in a namespace, thrown as they are: their names keep the template arguments.
namespace shapes {
// Used only as a template argument. The expected names, such as "Box<shapes::Inner>", drop the
// namespace of the outer class but keep that of the argument.
struct Inner {};
template <class T>
struct Box {};
// Has a what() text through its base, unlike Box above, so its message goes on after the colon:
// "Tagged<shapes::Inner>: tagged".
template <class T>
class Tagged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
}  // namespace shapes

namespace {

// Lives in an unnamed namespace, yet the expected messages start with plain "ValueError", with no
// namespace in front.
class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Has no std::exception base and so no what() text; the expected message stops after the colon and
// the space.
struct NotAnException {
    int code = 3;
};

// Throws from inside event delivery, for User events only; other events take the normal QObject
// path, so the object can be created and destroyed as usual.
class Thrower : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw ValueError("thrown by a handler");
        return QObject::event(e);
    }
};

// Turns a throwing function into an exception_ptr, the form in which the hook takes its errors.
// The exception is really thrown and caught, so its dynamic type is kept; a function that returns
// normally gives a null pointer.
std::exception_ptr make_error(const std::function<void()> &thrower)
{
    try {
        thrower();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// A copy of the texts of one message box, taken inside the test handler, so that the checks don't
// depend on the box still existing afterwards.
struct Box {
    QString title;
    QString text;
    QString details;
};

}  // namespace

// Each test passes an exception to the hook, directly or through the application object, and then
// checks two records: errors, filled by the log capture, and boxes, filled by the message box
// handler. Both are emptied and connected again in init(), so counts start at zero in every test.
class TestExceptionHook : public QObject {
    Q_OBJECT
    QList<Box> boxes;
    QStringList errors;
    // Optional, so that each test gets a capture of its own and cleanup() can end it while the
    // test object lives on.
    std::optional<testsupport::LogCapture> log;

private Q_SLOTS:
    void init()
    {
        boxes.clear();
        errors.clear();
        // Records the box and answers Ok at once. The lambda holds this, so cleanup() has to
        // remove it before the test object goes away.
        MsgBox::set_test_handler([this](QMessageBox &box) {
            boxes << Box{box.windowTitle(), box.text(), box.detailedText()};
            return QMessageBox::Ok;
        });
        log.emplace(errors, vantrelcore::LogLevel::ERROR_LEVEL);
    }
    void cleanup()
    {
        MsgBox::set_test_handler({});
        log.reset();
    }

    // The kind column picks the case in the switch of message_text(), so row numbers and cases
    // must stay in step; 5 has no case of its own and reaches the default.
    void message_text_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("own type") << 0 << QStringLiteral("ValueError: bad value");
        QTest::newRow("empty text") << 1 << QStringLiteral("ValueError: ");
        QTest::newRow("engine error without namespace") << 2 << QStringLiteral("VTLError: engine said no");
        QTest::newRow("not an exception class") << 3 << QStringLiteral("NotAnException: ");
        QTest::newRow("exception class template") << 4 << QStringLiteral("Tagged<shapes::Inner>: tagged");
        QTest::newRow("class template, not an exception") << 5 << QStringLiteral("Box<shapes::Inner>: ");
    }
    void message_text()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        const std::exception_ptr error = make_error([kind] {
            switch (kind) {
            case 0: throw ValueError("bad value");
            case 1: throw ValueError("");
            case 2: throw vantrelcore::VTLError(QStringLiteral("engine said no"));
            case 3: throw NotAnException{};
            case 4: throw shapes::Tagged<shapes::Inner>("tagged");
            default: throw shapes::Box<shapes::Inner>{};
            }
        });
        QCOMPARE(UncaughtExcHook::exception_message(error), message);
        // The details open with a heading and the context indented by two spaces, and close with
        // the same text as the message plus a newline. For kind 1 that end is "ValueError: " and a
        // line break.
        const QString details = UncaughtExcHook::exception_details(error, QStringLiteral("while testing"));
        QVERIFY(details.startsWith(QStringLiteral("Traceback:\n  while testing\n")));
        QVERIFY(details.endsWith(message + QLatin1Char('\n')));
    }

    void nested_causes_come_first_in_the_trace()
    {
        const std::exception_ptr error = make_error([] {
            try {
                throw ValueError("disk full");
            } catch (...) {
                // throw_with_nested() stores the exception being handled inside the new one, so it
                // has to be called within the catch block. The message then names only the outer
                // error, while the details go through both.
                std::throw_with_nested(vantrelcore::VTLError(QStringLiteral("Could not save")));
            }
        });
        QCOMPARE(UncaughtExcHook::exception_message(error), QStringLiteral("VTLError: Could not save"));
        const QString details = UncaughtExcHook::exception_details(error, {});
        QVERIFY(details.indexOf(QStringLiteral("ValueError: disk full")) < details.indexOf(QStringLiteral("VTLError: Could not save")));
        QVERIFY(details.endsWith(QStringLiteral("VTLError: Could not save\n")));
    }

    void hook_logs_and_shows_a_box()
    {
        // Called on the GUI thread, the hook shows the box before it returns, so the counts can be
        // checked without running the event loop.
        qt_exception_hook.exception_hook(make_error([] { throw ValueError("bad value"); }), QStringLiteral("here"));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.at(0).startsWith(QStringLiteral("Error occurred.")));
        QVERIFY(errors.at(0).contains(QStringLiteral("ValueError: bad value")));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).title, QStringLiteral("Error"));
        QCOMPARE(boxes.at(0).text, QStringLiteral("A system error occurred:\n\nValueError: bad value"));
        QVERIFY(boxes.at(0).details.contains(QStringLiteral("  here\n")));
        // Each exception gets its own entry and box.
        qt_exception_hook.exception_hook(make_error([] { throw ValueError("again"); }));
        QCOMPARE(errors.size(), 2);
        QCOMPARE(boxes.size(), 2);
    }

    // Splits the hook's work in two: the log entry is written on the calling thread, and the box
    // is left for the GUI thread's event loop.
    void worker_thread_logs_at_once_and_box_follows_on_gui_thread()
    {
        QThread *gui = QThread::currentThread();
        QThread *box_thread = nullptr;
        // Replaces the handler from init() with one that also notes the thread it runs on;
        // cleanup() removes it as usual.
        MsgBox::set_test_handler([&](QMessageBox &box) {
            box_thread = QThread::currentThread();
            boxes << Box{box.windowTitle(), box.text(), box.detailedText()};
            return QMessageBox::Ok;
        });
        bool logged_before_return = false;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            qt_exception_hook.exception_hook(make_error([] { throw ValueError("on a worker"); }));
            logged_before_return = !errors.isEmpty();
        }));
        worker->start();
        // Blocks the GUI thread without handling events, so no box can appear yet. A hook that
        // waited for its box would hold the worker here until the 10 seconds ran out. Once wait()
        // succeeds, the flag written by the worker can be read without a race.
        QVERIFY(worker->wait(10000));
        QVERIFY(logged_before_return);
        // Runs the event loop, which lets the queued box come up on this thread.
        QTRY_COMPARE(boxes.size(), 1);
        QCOMPARE(box_thread, gui);
        QCOMPARE(boxes.at(0).text, QStringLiteral("A system error occurred:\n\nValueError: on a worker"));
    }

    void failing_logger_gives_no_box()
    {
        // Makes writing the log entry itself throw, so the hook meets a second exception while it
        // handles the first.
        vantrelcore::log_manager_glbl.get_logger().set_listener([](vantrelcore::LogLevel, const QString &) {
            throw std::runtime_error("log is gone");
        });
        testsupport::StreamCapture console(STDERR_FILENO);
        qt_exception_hook.exception_hook(make_error([] { throw ValueError("lost"); }));
        // The hook returns normally and, the logging having failed, shows nothing: one line
        // on standard error names the new failure.
        QCOMPARE(console.text(), QStringLiteral("Error occurred while handling previous error. log is gone\n"));
        QVERIFY(boxes.isEmpty());
    }

    // The error box guards its own showing: a box that cannot be shown is told once on
    // standard error, with the message and the details, and nothing is raised.
    void a_box_that_cannot_be_shown_is_told_on_stderr()
    {
        // The return type is spelled out because a lambda that only throws would be deduced as
        // void and would not fit the handler's signature.
        MsgBox::set_test_handler([](QMessageBox &) -> QMessageBox::StandardButton {
            throw std::runtime_error("no screen");
        });
        testsupport::StreamCapture console(STDERR_FILENO);
        UncaughtExcHook::show_exception_box(QStringLiteral("ValueError: bad"), QStringLiteral("trace"));
        QCOMPARE(console.text(), QStringLiteral("Error occurred while displaying message. no screen. Message: "
                                                "A system error occurred:\n\nValueError: bad\nDetails: trace\n"));
    }

    // Covers two ways into the application's event delivery: an event handler that throws by
    // itself, and a slot that throws while a button handles a mouse event.
    void application_notify_hands_exceptions_to_the_hook()
    {
        Thrower thrower;
        QEvent event(QEvent::User);
        // The throw cuts the handler off before it can return a result, so the delivery reports
        // the event as not handled.
        const bool handled = QCoreApplication::sendEvent(&thrower, &event);
        QVERIFY(!handled);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).text, QStringLiteral("A system error occurred:\n\nValueError: thrown by a handler"));
        QVERIFY(boxes.at(0).details.contains(QStringLiteral("while delivering the event User to a QObject")));
        QCOMPARE(errors.size(), 1);
        // The application keeps running: posted events are still delivered.
        QPushButton button;
        int clicks = 0;
        connect(&button, &QPushButton::clicked, this, [&] {
            ++clicks;
            throw ValueError("thrown by a slot");
        });
        // Sends a press and a release. Only the release emits clicked, so the slot runs once and
        // adds one box to the one from the first half.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(1).text, QStringLiteral("A system error occurred:\n\nValueError: thrown by a slot"));
    }

    void registry_hook_names_the_event()
    {
        // The second argument, the name of the event, has to turn up in the details so that the
        // failing handler can be traced.
        UncaughtExcHook::registry_exception_hook(make_error([] { throw ValueError("bad"); }), QStringLiteral("open_sheetview"));
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.at(0).details.contains(QStringLiteral("open_sheetview")));
    }

    // An exception that leaves a worker thread's outermost function ends the program, which
    // cannot go on without that thread's work; the failure is logged with its type and text
    // first. Run in a child copy of this test program, as it ends that process.
    void exception_leaving_a_thread_is_logged_before_the_end()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // main() looks for this variable before it runs any test, so the child takes the throwing
        // branch and doesn't start the test suite again. The rest of the environment is passed on
        // unchanged.
        env.insert(QStringLiteral("VTL_TEST_THROW_IN_THREAD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        // An exception that leaves the function of a std::thread calls std::terminate(), which
        // ends the process abnormally instead of with an exit code.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("Error occurred.")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("left by a worker")), qPrintable(err));
        // The child writes this line after join(), so its absence shows that the main thread never
        // got past the worker.
        QVERIFY2(!err.contains(QStringLiteral("worker went on")), qPrintable(err));
    }

    // An exception before the application object exists: the hook still logs it first and,
    // with no box to show, writes the message and the details to standard error, then returns.
    // Run in a child copy of this test program, which makes no application object.
    void exception_before_the_application_goes_to_stderr()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VTL_TEST_THROW_BEFORE_APP"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString err = QString::fromUtf8(child.readAllStandardError());
        // Finds the start of the log entry by its level. Since this position must be at least 0
        // and the message must lie behind it, a missing message, with position -1, fails the check
        // too.
        const qsizetype logged = err.indexOf(QStringLiteral(" ERROR ["));
        const qsizetype told = err.indexOf(QStringLiteral("A system error occurred:\n\nValueError: before the application\n"
                                                          "Details: Traceback:\n"));
        QVERIFY2(logged >= 0 && err.indexOf(QStringLiteral("] Error occurred."), logged) > logged, qPrintable(err));
        QVERIFY2(told > logged, qPrintable(err));
        // The details already end in a newline and the hook writes one more, hence the empty line
        // before the text that main() prints once the hook has returned.
        QVERIFY2(err.endsWith(QStringLiteral("ValueError: before the application\n\nthe hook returned\n")), qPrintable(err));
    }

    void file_open_events_are_collected()
    {
        auto *app = qobject_cast<VTLApplication *>(qApp);
        QVERIFY(app);
        // Holds the list that the application had before the events. The last check compares the
        // pointers: events must be added to this same list, not to a new one, because other
        // holders of the pointer read it.
        const std::shared_ptr<QStringList> list = app->open_file_event_list;
        list->clear();
        QFileOpenEvent first(QStringLiteral("/data/one.csv"));
        // Built from a URL instead of a path; the list must still receive the plain local path.
        QFileOpenEvent second(QUrl::fromLocalFile(QStringLiteral("/data/two.vtl")));
        QCoreApplication::sendEvent(app, &first);
        QCoreApplication::sendEvent(app, &second);
        QCOMPARE(*list, (QStringList{QStringLiteral("/data/one.csv"), QStringLiteral("/data/two.vtl")}));
        QCOMPARE(app->open_file_event_list.get(), list.get());
    }
};

// Written out instead of using QTEST_MAIN, because the tests need a VTLApplication and the two
// child runs must branch off before the test run, one of them before any application object
// exists.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("VTL_TEST_THROW_BEFORE_APP")) {
        // The child of exception_before_the_application_goes_to_stderr.
        qt_exception_hook.exception_hook(make_error([] { throw ValueError("before the application"); }));
        std::fputs("the hook returned\n", stderr);
        return 0;
    }
    VTLApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("VTL_TEST_THROW_IN_THREAD")) {
        // The child of exception_leaving_a_thread_is_logged_before_the_end.
        std::thread worker([] { throw ValueError("left by a worker"); });
        // The worker's exception ends the process while the main thread waits here, so the lines
        // below are not reached.
        worker.join();
        std::fputs("worker went on\n", stderr);
        return 0;
    }
    TestExceptionHook test;
    // qExec() returns the number of failed tests, which becomes the exit code.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_exception_hook.moc"
