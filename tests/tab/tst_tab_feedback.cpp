// How a tab reports: message boxes (answered through the MsgBox test seam), status-bar
// messages and their display times, result lists, finished jobs, and opening local files.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <utility>

#include <stdexcept>

#include "alertbox/msg_box.h"
#include "commonwidgets/vtl_thread.h"
#include "commonwidgets/widget_animator.h"
#include "support/recording_animator.h"
#include "sample_tab.h"
#include "tab_fixture.h"
#include "vantrelcore/core_conf.h"
#include "vantrelcore/util.h"

using namespace vantrel;
using vantrelcore::OPResult;
using vantrelcore::OPResultErrorCode;

namespace {

struct ShownBox {
    QString title;
    QString text;
    QString details;
    QMessageBox::StandardButtons buttons{};
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
};

OPResult ok(const QString &msg, const QString &details = {})
{
    return OPResult({.msg = msg, .details = details, .status = OPResult::STATUS_SUCCESS});
}

OPResult failed(const QString &msg, const QString &details = {})
{
    return OPResult({.msg = msg, .details = details, .status = OPResult::STATUS_ERROR});
}

// A job that is never started: the tests fill its result as its work would.
class IdleJob : public VTLThread {
public:
    using VTLThread::VTLThread;
};

using testsupport::RecordingAnimator;

// A worksheet file and a document in `dir`, as the user would find them on disk; empty paths
// when either cannot be written.
std::pair<QString, QString> sheet_and_document(const QTemporaryDir &dir)
{
    const QString csv = dir.filePath(QStringLiteral("sales.csv"));
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    for (const QString &path : {csv, pdf}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("a,b\n1,2\n") < 0)
            return {};
    }
    return {csv, pdf};
}

}  // namespace

class TestTabFeedback : public QObject {
    Q_OBJECT

    QList<ShownBox> boxes;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    QStringList errors;
    QStringList warnings;
    std::unique_ptr<TabFixture> fx;
    std::unique_ptr<SampleTab> tab;

    QString status_text() const { return fx->window->statusbar->currentMessage(); }
    int status_msecs() const { return fx->window->statusbar->hide_status_bar_timer->interval(); }

private Q_SLOTS:
    void init()
    {
        boxes.clear();
        errors.clear();
        warnings.clear();
        answer = QMessageBox::Ok;
        MsgBox::set_test_handler([this](QMessageBox &box) {
            boxes << ShownBox{box.windowTitle(), box.text(), box.detailedText(), box.standardButtons(),
                              box.defaultButton() ? box.standardButton(box.defaultButton())
                                                  : QMessageBox::NoButton};
            return answer;
        });
        vantrelcore::log_manager_glbl.get_logger().set_listener(
            [this](vantrelcore::LogLevel level, const QString &msg) {
                if (level == vantrelcore::LogLevel::ERROR_LEVEL)
                    errors << msg;
                else if (level == vantrelcore::LogLevel::WARNING)
                    warnings << msg;
            });
        fx = std::make_unique<TabFixture>();
        tab = Tab::create<SampleTab>(4, QStringLiteral("Sheet"), fx->state.get());
    }

    void cleanup()
    {
        tab.reset();
        fx.reset();
        MsgBox::set_test_handler({});
        vantrelcore::log_manager_glbl.get_logger().set_listener({});
        vantrelcore::OSHelper::set_launcher({});
    }

    void success_goes_to_the_status_bar()
    {
        tab->notify_op_result(ok(QStringLiteral("Load complete")));
        QCOMPARE(status_text(), QStringLiteral("Load complete"));
        QCOMPARE(status_msecs(), 13 * 90);
        QVERIFY(boxes.isEmpty());
        QVERIFY(errors.isEmpty());
    }

    void failure_goes_to_an_error_box_and_the_log()
    {
        tab->notify_op_result(failed(QStringLiteral("File not found"), QStringLiteral("/data/a.csv")),
                              {.intro_msg = QStringLiteral("Load failed")});
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Error"));
        QCOMPARE(boxes[0].text, QStringLiteral("A system error occurred:\n\nLoad failed\n\nFile not found"));
        QCOMPARE(boxes[0].details, QStringLiteral("/data/a.csv"));
        QCOMPARE(errors, QStringList({"File not found\n/data/a.csv"}));
        QVERIFY(status_text().isEmpty());
    }

    void forced_outputs_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("force_popup");
        QTest::addColumn<bool>("force_status_bar");
        QTest::addColumn<int>("box_count");
        QTest::addColumn<QString>("status");
        QTest::newRow("failure into the status bar") << false << false << true << 0 << "Broken";
        QTest::newRow("popup wins") << false << true << true << 1 << "";
        QTest::newRow("success into a box") << true << true << false << 1 << "";
    }

    void forced_outputs()
    {
        QFETCH(bool, success);
        QFETCH(bool, force_popup);
        QFETCH(bool, force_status_bar);
        tab->notify_op_result(success ? ok(QStringLiteral("Broken")) : failed(QStringLiteral("Broken")),
                              {.force_popup = force_popup, .force_status_bar = force_status_bar});
        QTEST(int(boxes.size()), "box_count");
        QTEST(status_text(), "status");
        // A failure is logged whichever way it is shown.
        QCOMPARE(errors.size(), success ? 0 : 1);
    }

    void list_of_three_successes_is_one_status_message()
    {
        tab->notify_op_result_list({ok(QStringLiteral("a")), ok(QStringLiteral("b")), ok(QStringLiteral("c"))});
        QCOMPARE(status_text(), QStringLiteral("- a\n- b\n- c\n"));
        QVERIFY(boxes.isEmpty());
    }

    void list_with_a_failure_is_one_error_box()
    {
        tab->notify_op_result_list({ok(QStringLiteral("a")), ok(QStringLiteral("b"), QStringLiteral("B details")),
                                    ok(QStringLiteral("c")), failed(QStringLiteral("d")), ok(QStringLiteral("e"))});
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("A system error occurred:\n\n- a\n- b\n- c\n"));
        QCOMPARE(boxes[0].details, QStringLiteral("- d\n- e\nB details\n"));
        QCOMPARE(errors.size(), 1);
    }

    // What did not succeed counts as failed, also a result that never got an outcome.
    void list_with_an_open_result_is_one_error_box()
    {
        tab->notify_op_result_list({ok(QStringLiteral("a")), OPResult(), ok(QStringLiteral("c"))});
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Error"));
        QCOMPARE(boxes[0].text, QStringLiteral("A system error occurred:\n\n- a\n- c\n"));
        QVERIFY(status_text().isEmpty());
    }

    void list_of_two_is_reported_one_by_one()
    {
        tab->notify_op_result_list({failed(QStringLiteral("first")), ok(QStringLiteral("second"))});
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("A system error occurred:\n\nfirst"));
        QCOMPARE(status_text(), QStringLiteral("second"));
    }

    void failure_beyond_the_21st_is_a_failure()
    {
        QList<OPResult> results;
        for (int i = 1; i <= 25; ++i)
            results << (i == 23 ? failed(QStringLiteral("r23 failed")) : ok(QStringLiteral("r%1").arg(i)));
        tab->notify_op_result_list(results);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Error"));
        QCOMPARE(boxes[0].text, QStringLiteral("A system error occurred:\n\n- r1\n- r2\n- r3\n"));
        QVERIFY(boxes[0].details.contains(QStringLiteral("- r23 failed\n")));
        QVERIFY(boxes[0].details.endsWith(QStringLiteral("- r25\n")));
        QVERIFY(status_text().isEmpty());
    }

    void failure_after_three_silent_results_is_reported()
    {
        tab->notify_op_result_list({ok(QString()), ok(QString()), ok(QString()), failed(QStringLiteral("late"))});
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0].details.contains(QStringLiteral("- late")));

        boxes.clear();
        tab->notify_op_result_list({ok(QString()), ok(QString()), ok(QString()), ok(QStringLiteral("quiet"))});
        QVERIFY(boxes.isEmpty());
        QVERIFY(status_text().isEmpty());
    }

    void popup_text_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("intro");
        QTest::addColumn<bool>("user_error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("intro equal to message") << true << "Saved" << "Saved" << false << "Saved" << "Success";
        QTest::newRow("intro and message") << true << "3 rows" << "Saved" << false << "Saved\n\n3 rows" << "Success";
        QTest::newRow("nothing") << true << "" << "" << false << "" << "Success";
        QTest::newRow("user error") << false << "Pick a column" << "" << true
                                    << "An error occurred:\n\nPick a column" << "Error";
    }

    void popup_text()
    {
        QFETCH(bool, success);
        QFETCH(QString, msg);
        QFETCH(QString, intro);
        QFETCH(bool, user_error);
        tab->popup_result(success, msg, {.intro_msg = intro, .user_error = user_error});
        QCOMPARE(boxes.size(), 1);
        QTEST(boxes[0].text, "text");
        QTEST(boxes[0].title, "title");
    }

    // The two shorthands hand every text to the box: the title replaces the kind's own, the
    // details go under "Show Details", the intro stands above the message.
    void popup_shorthands_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("user_error");
        QTest::addColumn<QString>("shown_title");
        QTest::addColumn<QString>("text");
        QTest::newRow("success with title") << true << "Export" << false << "Export" << "Saved\n\n3 rows";
        QTest::newRow("success, default title") << true << "" << false << "Success" << "Saved\n\n3 rows";
        QTest::newRow("error with title") << false << "Export" << false << "Export"
                                          << "A system error occurred:\n\nSaved\n\n3 rows";
        QTest::newRow("the user's error") << false << "" << true << "Error"
                                          << "An error occurred:\n\nSaved\n\n3 rows";
    }
    void popup_shorthands()
    {
        QFETCH(bool, success);
        QFETCH(QString, title);
        QFETCH(bool, user_error);
        const PopupOptions options{.details = QStringLiteral("/data/out.csv"),
                                   .title = title,
                                   .intro_msg = QStringLiteral("Saved"),
                                   .user_error = user_error};
        if (success)
            tab->popup_success(QStringLiteral("3 rows"), options);
        else
            tab->popup_error(QStringLiteral("3 rows"), options);
        QCOMPARE(boxes.size(), 1);
        QTEST(boxes[0].title, "shown_title");
        QTEST(boxes[0].text, "text");
        QCOMPARE(boxes[0].details, QStringLiteral("/data/out.csv"));
    }

    void popup_op_result_needs_something_to_say()
    {
        tab->popup_op_result(OPResult({.status = OPResult::STATUS_ERROR}));
        tab->popup_op_result(std::nullopt);
        QVERIFY(boxes.isEmpty());
        // Not an error: a success box, whatever the message says.
        tab->popup_op_result(OPResult({.success = true, .msg = QStringLiteral("Error 42 fixed")}));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Success"));
        // A failure without texts of its own is still shown when an intro is given.
        tab->popup_op_result(OPResult({.status = OPResult::STATUS_ERROR}), QStringLiteral("Load failed"));
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].title, QStringLiteral("Error"));
        QCOMPARE(boxes[1].text, QStringLiteral("A system error occurred:\n\nLoad failed"));
    }

    // A result whose outcome is still open is neither a success nor an error: a box shows it, as
    // only a success goes to the status bar, and that box is a success box, as only an error
    // makes an error box. Nothing is logged.
    void open_result_data()
    {
        QTest::addColumn<bool>("through_notify");
        QTest::newRow("popup_op_result") << false;
        QTest::newRow("notify_op_result") << true;
    }
    void open_result()
    {
        QFETCH(bool, through_notify);
        OPResult open;
        open.msg = QStringLiteral("3 rows read");
        QVERIFY(!open.success && !open.error);
        if (through_notify)
            tab->notify_op_result(open);
        else
            tab->popup_op_result(open);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Success"));
        QCOMPARE(boxes[0].text, QStringLiteral("3 rows read"));
        QVERIFY(status_text().isEmpty());
        QVERIFY(errors.isEmpty());
    }

    void status_bar_display_time_data()
    {
        QTest::addColumn<std::optional<int>>("timeout");
        QTest::addColumn<int>("msecs");
        QTest::newRow("none") << std::optional<int>() << 450;
        QTest::newRow("zero") << std::optional<int>(0) << 450;
        QTest::newRow("negative") << std::optional<int>(-5) << 450;
        QTest::newRow("given") << std::optional<int>(2000) << 2000;
    }

    void status_bar_display_time()
    {
        QFETCH(std::optional<int>, timeout);
        tab->show_status_bar(QStringLiteral("Ready"), timeout);
        QCOMPARE(status_text(), QStringLiteral("Ready"));
        QTEST(status_msecs(), "msecs");
    }

    // The display time counts characters, not UTF-16 units; an empty message gets 0.
    void status_timeout_by_message_data()
    {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<std::optional<int>>("timeout");
        QTest::addColumn<int>("msecs");
        QTest::newRow("Load complete") << QStringLiteral("Load complete") << std::optional<int>() << 1170;
        QTest::newRow("empty") << QString() << std::optional<int>() << 0;
        QTest::newRow("empty, zero given") << QStringLiteral("") << std::optional<int>(0) << 0;
        QTest::newRow("empty, time given") << QString() << std::optional<int>(700) << 700;
        QTest::newRow("one character off the basic plane") << QString::fromUtf8("\xF0\x9F\x93\x8A ok") << std::optional<int>()
                                                           << 4 * 90;
    }
    void status_timeout_by_message()
    {
        QFETCH(QString, msg);
        QFETCH(std::optional<int>, timeout);
        QTEST(SampleTab::_status_timeout(msg, timeout), "msecs");
    }

    // A missing message or missing details read "None" in the status bar and in the log.
    void warning_with_missing_texts_data()
    {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no message") << QString() << QString() << "Warning: None" << "None None";
        QTest::newRow("no message, details") << QString() << "disk 2" << "Warning: None" << "None disk 2";
        QTest::newRow("empty message") << QStringLiteral("") << "disk 2" << "Warning: " << " disk 2";
    }
    void warning_with_missing_texts()
    {
        QFETCH(QString, msg);
        QFETCH(QString, details);
        QFETCH(QString, status);
        QFETCH(QString, logged);
        tab->show_status_bar_warning(msg, details);
        QCOMPARE(status_text(), status);
        QCOMPARE(status_msecs(), int(status.size()) * 90);
        QCOMPARE(warnings, QStringList{logged});
        // Not logged when asked not to.
        warnings.clear();
        tab->show_status_bar_warning(msg, details, false);
        QVERIFY(warnings.isEmpty());
    }

    void status_bar_result_texts()
    {
        tab->show_status_bar_op_result(ok(QStringLiteral("3 rows")), std::nullopt, QStringLiteral("Loaded"));
        QCOMPARE(status_text(), QStringLiteral("Loaded - 3 rows"));
        tab->show_status_bar_op_result(failed(QString()), std::nullopt, QStringLiteral("Loaded"));
        QCOMPARE(status_text(), QStringLiteral("Loaded"));
        // Neither intro nor message: the status bar keeps what it showed.
        tab->show_status_bar_op_result(ok(QString()));
        tab->show_status_bar_op_result(std::nullopt);
        QCOMPARE(status_text(), QStringLiteral("Loaded"));
    }

    // A display time given with a result reaches the status bar; none, 0 or less gives the
    // time the text's length calls for.
    void status_bar_result_display_time_data()
    {
        QTest::addColumn<std::optional<int>>("timeout");
        QTest::addColumn<int>("msecs");
        QTest::newRow("given") << std::optional<int>(2000) << 2000;
        QTest::newRow("none") << std::optional<int>() << 15 * 90;
        QTest::newRow("zero") << std::optional<int>(0) << 15 * 90;
    }
    void status_bar_result_display_time()
    {
        QFETCH(std::optional<int>, timeout);
        tab->show_status_bar_op_result(ok(QStringLiteral("3 rows")), timeout, QStringLiteral("Loaded"));
        QCOMPARE(status_text(), QStringLiteral("Loaded - 3 rows"));
        QTEST(status_msecs(), "msecs");
    }

    // The forcing flags and the intro given for a list or a finished job decide how each of
    // its results, or the one result made of them, is shown.
    void notify_options_are_passed_on_data()
    {
        // results: "ok:<msg>" or "fail:<msg>"; job: the results are one finished job's
        // ("Load complete" and "Load failed" being its own texts) instead of a list.
        QTest::addColumn<bool>("job");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<bool>("force_popup");
        QTest::addColumn<bool>("force_status_bar");
        QTest::addColumn<QString>("intro");
        QTest::addColumn<QStringList>("box_texts");
        QTest::addColumn<QString>("status");
        QTest::newRow("list of one, forced into a box")
            << false << QStringList{"ok:a"} << true << false << "" << QStringList{"a"} << "";
        QTest::newRow("list of two, with an intro")
            << false << QStringList{"ok:a", "ok:b"} << false << false << "Loaded" << QStringList() << "Loaded - b";
        QTest::newRow("list of two failures, forced into the status bar")
            << false << QStringList{"fail:x", "fail:y"} << false << true << "" << QStringList() << "y";
        QTest::newRow("combined list, forced into a box, with an intro")
            << false << QStringList{"ok:a", "ok:b", "ok:c"} << true << false << "Loaded"
            << QStringList{"Loaded\n\n- a\n- b\n- c\n"} << "";
        QTest::newRow("combined failure, forced into the status bar")
            << false << QStringList{"ok:a", "fail:b", "ok:c"} << false << true << "" << QStringList()
            << "- a\n- b\n- c\n";
        QTest::newRow("job, forced into a box")
            << true << QStringList{"ok:Load complete"} << true << false << "" << QStringList{"Load complete"} << "";
        QTest::newRow("job failure, forced into the status bar")
            << true << QStringList{"fail:No such file"} << false << true << "" << QStringList()
            << "Load failed - No such file";
    }
    void notify_options_are_passed_on()
    {
        QFETCH(bool, job);
        QFETCH(QStringList, results);
        QFETCH(bool, force_popup);
        QFETCH(bool, force_status_bar);
        QFETCH(QString, intro);
        QList<OPResult> op_results;
        for (const QString &entry : results) {
            const QString msg = entry.section(QLatin1Char(':'), 1);
            op_results << (entry.startsWith(QLatin1String("ok:")) ? ok(msg) : failed(msg));
        }
        const NotifyOptions options{.force_popup = force_popup, .force_status_bar = force_status_bar, .intro_msg = intro};
        if (job) {
            IdleJob finished_job(nullptr, fx->state.get(), {}, QStringLiteral("Load complete"),
                                 QStringLiteral("Load failed"));
            finished_job.op_result = op_results.first();
            tab->notify_thread_result(&finished_job, options);
        } else {
            tab->notify_op_result_list(op_results, options);
        }
        QStringList box_texts;
        for (const ShownBox &box : boxes)
            box_texts << box.text;
        QTEST(box_texts, "box_texts");
        QTEST(status_text(), "status");
    }

    void second_channel_uses_the_floating_label()
    {
        fx->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx->window.get()));
        tab->show_status_bar2(QStringLiteral("mean 4.5"));
        QCOMPARE(fx->window->statusbar->floating_status_label->text(), QStringLiteral("mean 4.5"));
        QCOMPARE(status_msecs(), 8 * 90);
    }

    void warning_in_status_bar_and_log()
    {
        tab->show_status_bar_warning(QStringLiteral("0123456789"));
        QCOMPARE(status_text(), QStringLiteral("Warning: 0123456789"));
        QCOMPARE(status_msecs(), 1710);
        QCOMPARE(warnings, QStringList({"0123456789 None"}));
    }

    void finished_job_texts_data()
    {
        QTest::addColumn<QString>("success_msg");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("result_msg");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("user_error");
        QTest::newRow("job's own text") << "Load complete" << true << "Load complete" << "Load complete" << ""
                                        << QStringList() << false;
        QTest::newRow("more specific text") << "Load complete" << true << "3 rows" << "Load complete - 3 rows"
                                            << "" << QStringList() << false;
        QTest::newRow("failure") << "Load complete" << false << "No such file" << ""
                                 << "A system error occurred:\n\nLoad failed\n\nNo such file"
                                 << QStringList({"No such file\nNone"}) << false;
        QTest::newRow("the user's failure") << "Load complete" << false << "line 3: this row has 3 fields" << ""
                                            << "An error occurred:\n\nLoad failed\n\nline 3: this row has 3 fields"
                                            << QStringList({"line 3: this row has 3 fields\nNone"}) << true;
        QTest::newRow("no success text") << QString() << true << "3 rows" << "3 rows" << ""
                                         << QStringList({"Could not generate intro_msg"}) << false;
        // An empty text, unlike a missing one, begins every message: no intro and nothing logged.
        QTest::newRow("empty success text") << QStringLiteral("") << true << "3 rows" << "3 rows" << ""
                                            << QStringList() << false;
        // A message that begins with the job's own text already says it: no intro.
        QTest::newRow("begins with the job's text") << "Load complete" << true << "Load complete: 3 rows"
                                                    << "Load complete: 3 rows" << "" << QStringList() << false;
        // A result without a message of its own takes no intro: a quiet success shows nothing,
        // also for a job without texts, whose missing text is then never looked at; a quiet
        // failure is logged and, having nothing to say, shows no box.
        QTest::newRow("quiet success") << "Load complete" << true << "" << "" << "" << QStringList() << false;
        QTest::newRow("quiet success, no success text")
            << QString() << true << "" << "" << "" << QStringList() << false;
        QTest::newRow("quiet failure") << "Load complete" << false << "" << "" << "" << QStringList({"\nNone"})
                                       << false;
        QTest::newRow("failure that begins with the job's text")
            << "Load complete" << false << "Load failed: no such file" << ""
            << "A system error occurred:\n\nLoad failed: no such file"
            << QStringList({"Load failed: no such file\nNone"}) << false;
    }

    void finished_job_texts()
    {
        QFETCH(QString, success_msg);
        QFETCH(bool, success);
        QFETCH(QString, result_msg);
        QFETCH(bool, user_error);
        IdleJob job(nullptr, fx->state.get(), {}, success_msg, QStringLiteral("Load failed"));
        job.op_result = success ? OPResult({.success = true, .msg = result_msg})
                                : OPResult({.msg = result_msg,
                                            .status = OPResult::STATUS_ERROR,
                                            .error_code = user_error ? OPResultErrorCode::USER_ERROR
                                                                     : OPResultErrorCode::NONE});
        tab->notify_thread_result(&job);
        QTEST(status_text(), "status");
        QTEST(boxes.isEmpty() ? QString() : boxes[0].text, "box");
        QStringList first_lines;
        for (const QString &entry : errors)
            first_lines << entry.section(QLatin1Char('\n'), 0, entry.startsWith(QLatin1String("Could")) ? 0 : 1);
        QTEST(first_lines, "errors");
    }

    // A failed job without a failure text of its own cannot give an intro: that is logged, and
    // the failure is still shown, without intro.
    void finished_failure_without_its_own_text()
    {
        IdleJob job(nullptr, fx->state.get(), {}, QStringLiteral("Load complete"), QString());
        job.op_result = failed(QStringLiteral("No such file"));
        tab->notify_thread_result(&job);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("A system error occurred:\n\nNo such file"));
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors[0].startsWith(QStringLiteral("Could not generate intro_msg\nTraceback:\n")), qPrintable(errors[0]));
        // The entry carries what went wrong.
        QVERIFY2(errors[0].contains(QStringLiteral("the job has no text for this outcome")), qPrintable(errors[0]));
        QCOMPARE(errors[1], QStringLiteral("No such file\nNone"));
    }

    // A given intro is used as it stands; the job's own texts are not read, so a job without
    // them gives no failure to log.
    void finished_job_with_a_given_intro()
    {
        IdleJob job(nullptr, fx->state.get(), {}, QString(), QString());
        job.op_result = OPResult({.success = true, .msg = QStringLiteral("3 rows")});
        tab->notify_thread_result(&job, {.intro_msg = QStringLiteral("Refreshed")});
        QCOMPARE(status_text(), QStringLiteral("Refreshed - 3 rows"));
        QVERIFY(errors.isEmpty());
    }

    void font_changes()
    {
        QLabel label(QStringLiteral("x"));
        QFont font = label.font();
        font.setPointSize(10);
        font.setBold(true);
        label.setFont(font);
        Tab::change_font_size(&label, {.increment_size = 2, .decrement_size = 1, .is_bold = false});
        QCOMPARE(label.font().pointSize(), 11);
        QVERIFY(!label.font().bold());
    }

    // Each argument changes only its own part of the font; absent ones and 0 change nothing.
    void font_changes_by_argument_data()
    {
        QTest::addColumn<bool>("bold_before");
        QTest::addColumn<std::optional<int>>("increment");
        QTest::addColumn<std::optional<int>>("decrement");
        QTest::addColumn<std::optional<bool>>("is_bold");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("bold");
        const std::optional<int> none;
        const std::optional<bool> keep;
        QTest::newRow("nothing given, bold kept") << true << none << none << keep << 10 << true;
        QTest::newRow("nothing given, regular kept") << false << none << none << keep << 10 << false;
        QTest::newRow("made bold") << false << none << none << std::optional<bool>(true) << 10 << true;
        QTest::newRow("larger only") << true << std::optional<int>(3) << none << keep << 13 << true;
        QTest::newRow("smaller only") << false << none << std::optional<int>(2) << keep << 8 << false;
        QTest::newRow("zero steps") << false << std::optional<int>(0) << std::optional<int>(0) << keep << 10 << false;
    }
    void font_changes_by_argument()
    {
        QFETCH(bool, bold_before);
        QFETCH(std::optional<int>, increment);
        QFETCH(std::optional<int>, decrement);
        QFETCH(std::optional<bool>, is_bold);
        QLabel label(QStringLiteral("x"));
        QFont font = label.font();
        font.setPointSize(10);
        font.setBold(bold_before);
        label.setFont(font);
        Tab::change_font_size(&label, {.increment_size = increment, .decrement_size = decrement, .is_bold = is_bold});
        QTEST(label.font().pointSize(), "size");
        QTEST(label.font().bold(), "bold");
    }

    // A highlight is the tab's animator's: the widget is marked, then given its own sheet back.
    void highlight_marks_the_widget_for_a_while()
    {
        QLabel label(QStringLiteral("Rows"));
        label.setStyleSheet(QStringLiteral("margin: 2px;"));
        tab->highlight_widget(&label, 20);
        QCOMPARE(label.styleSheet(), QStringLiteral("margin: 2px;color: blue; font-weight: bold;"));
        QTRY_COMPARE(label.styleSheet(), QStringLiteral("margin: 2px;"));
    }

    // Without a time of its own a highlight lasts three seconds; a given time is handed on.
    void highlight_time_data()
    {
        QTest::addColumn<std::optional<int>>("given");
        QTest::addColumn<int>("msecs");
        QTest::newRow("default") << std::optional<int>() << 3000;
        QTest::newRow("given") << std::optional<int>(750) << 750;
    }
    void highlight_time()
    {
        QFETCH(std::optional<int>, given);
        auto animator = std::make_unique<RecordingAnimator>(fx->state.get());
        QList<std::pair<QWidget *, int>> &asked = animator->asked;
        tab->widget_animator = std::move(animator);
        QLabel label(QStringLiteral("Rows"));
        if (given)
            tab->highlight_widget(&label, *given);
        else
            tab->highlight_widget(&label);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).first, &label);
        QTEST(asked.at(0).second, "msecs");
    }

    // Only Yes opens the file: a box closed without a choice, or one that cannot be shown at
    // all, leaves it unopened like No.
    void open_local_file_needs_a_yes_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("No") << "no";
        QTest::newRow("closed without a choice") << "none";
        QTest::newRow("box cannot be shown") << "fails";
    }
    void open_local_file_needs_a_yes()
    {
        QFETCH(QString, reply);
        QTemporaryDir dir;
        const auto [csv, pdf] = sheet_and_document(dir);
        QVERIFY(!csv.isEmpty());
        int asked = 0;
        MsgBox::set_test_handler([&asked, reply](QMessageBox &) {
            ++asked;
            if (reply == QLatin1String("fails"))
                throw std::runtime_error("no screen for the box");
            return reply == QLatin1String("no") ? QMessageBox::No : QMessageBox::NoButton;
        });
        QStringList opened_sheets;
        fx->signals->connect_to_on_open_sheetview(
            fx->window.get(), [&opened_sheets](const QString &path, const QString &, bool) { opened_sheets << path; });
        QList<QUrl> launched;
        vantrelcore::OSHelper::set_launcher([&launched](const QUrl &url) {
            launched << url;
            return true;
        });
        tab->open_local_file(csv);
        tab->open_local_file(pdf);
        QCOMPARE(asked, 2);
        QCoreApplication::processEvents();
        QVERIFY(opened_sheets.isEmpty());
        QVERIFY(launched.isEmpty());
    }

    // The open question suggests opening a file the program wrote itself, and suggests No for
    // one it did not (a download): the default answer follows the caller; the question is the same.
    void open_local_file_default_answer_data()
    {
        QTest::addColumn<bool>("suggest_open");
        QTest::addColumn<int>("default_button");
        QTest::newRow("suggested") << true << int(QMessageBox::Yes);
        QTest::newRow("not suggested") << false << int(QMessageBox::No);
    }
    void open_local_file_default_answer()
    {
        QFETCH(bool, suggest_open);
        QFETCH(int, default_button);
        QTemporaryDir dir;
        const auto [csv, pdf] = sheet_and_document(dir);
        QVERIFY(!pdf.isEmpty());
        QList<QUrl> launched;
        vantrelcore::OSHelper::set_launcher([&launched](const QUrl &url) {
            launched << url;
            return true;
        });
        answer = QMessageBox::No;
        tab->open_local_file(pdf, true, suggest_open);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Would you like to open the below file?\n\n") + pdf);
        QCOMPARE(boxes[0].buttons, MsgBox::Yes | MsgBox::No);
        QCOMPARE(int(boxes[0].default_button), default_button);
        QVERIFY(launched.isEmpty());
        answer = QMessageBox::Yes;
        tab->open_local_file(pdf, true, suggest_open);
        QCOMPARE(launched, QList<QUrl>({QUrl::fromLocalFile(pdf)}));
    }

    void open_local_file_asks_first()
    {
        QTemporaryDir dir;
        const auto [csv, pdf] = sheet_and_document(dir);
        QVERIFY(!csv.isEmpty());
        QStringList opened_sheets;
        QStringList sheet_names;
        QList<bool> deleted_after_open;
        fx->signals->connect_to_on_open_sheetview(
            fx->window.get(), [&](const QString &path, const QString &tab_name, bool delete_after_open) {
                opened_sheets << path;
                sheet_names << tab_name;
                deleted_after_open << delete_after_open;
            });
        QList<QUrl> launched;
        vantrelcore::OSHelper::set_launcher([&launched](const QUrl &url) {
            launched << url;
            return true;
        });

        // Folders and missing files: nothing is asked.
        tab->open_local_file(dir.path());
        tab->open_local_file(dir.filePath(QStringLiteral("missing.csv")));
        QVERIFY(boxes.isEmpty());

        answer = QMessageBox::No;
        tab->open_local_file(csv);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Open File?"));
        QCOMPARE(boxes[0].text, QStringLiteral("Would you like to open the below file?\n\n") + csv);
        QCOMPARE(boxes[0].buttons, MsgBox::Yes | MsgBox::No);
        QCOMPARE(boxes[0].default_button, QMessageBox::Yes);
        QVERIFY(opened_sheets.isEmpty());

        answer = QMessageBox::Yes;
        tab->open_local_file(pdf);
        tab->open_local_file(csv, false);
        QTRY_COMPARE(opened_sheets, QStringList({csv}));
        // Opened under the tab name of its own, and the user's file is kept.
        QCOMPARE(sheet_names, QStringList({QString()}));
        QCOMPARE(deleted_after_open, QList<bool>({false}));
        QCOMPARE(launched, QList<QUrl>({QUrl::fromLocalFile(pdf)}));

        // A file the system cannot open for us is only logged; a script is never run.
        const QString script = dir.filePath(QStringLiteral("setup.sh"));
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("echo hi\n");
        }
        warnings.clear();
        const qsizetype boxes_before = boxes.size();
        tab->open_local_file(script, false);
        QCOMPARE(launched.size(), 1);
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings[0].startsWith(QStringLiteral("Issue opening ") + script + QStringLiteral(" with OS\nTraceback:\n")));
        // The entry carries the reason the file was not opened.
        QVERIFY2(warnings[0].contains(QStringLiteral("Programs and scripts are not opened")), qPrintable(warnings[0]));
        QCOMPARE(boxes.size(), boxes_before);
    }
};

QTEST_MAIN(TestTabFeedback)
#include "tst_tab_feedback.moc"
