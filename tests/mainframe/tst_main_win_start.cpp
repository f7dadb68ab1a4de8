// The delayed start tasks: which initial files open, in which order, auto-configuration
// files, a file that fails among them, and the tutorial offer.
#include "main_win_fixture.h"
#include "support/log_capture.h"

#include "browsepane/explore_tab.h"
#include "disksource/local_file_explorer.h"
#include "foldbox/collapsible_box.h"
#include "prefs_window/settings_hooks.h"
#include "sheetview/ws_tab.h"
#include "userprefs/app_conf.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/conn/file_conn_conf.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <stdexcept>

using namespace vantrel;
using namespace vantrel::test;

namespace {

const QString DATA_DIR = QStringLiteral(VANTREL_TEST_DATA_DIR);

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a,b\n1,2\n");
}

AppConf::TimePoint days_ago(int days, int extra_hours = 1)
{
    using namespace std::chrono;
    return time_point_cast<microseconds>(system_clock::now()) - hours(24 * days + extra_hours);
}

// The titles among `titles` that belong to `wanted`, in order.
QStringList only(const QStringList &titles, const QStringList &wanted)
{
    QStringList result;
    for (const QString &title : titles) {
        if (wanted.contains(title))
            result << title;
    }
    return result;
}

// How many multi-factor sign-in prompts have been asked so far.
qsizetype sign_in_prompts()
{
    qsizetype count = 0;
    for (const Prompt::Request &request : Prompt::requests())
        count += request.title == QStringLiteral("Multi-factor Authentication") ? 1 : 0;
    return count;
}

}  // namespace

class TestMainWinStart : public QObject {
    Q_OBJECT
    RecordingStarter starter;
    BoxAnswers boxes;
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

    // Answers Yes to the questions named, OK to everything else; never ticks.
    void answer_yes_to(const QStringList &titles)
    {
        boxes.answer = [titles](QMessageBox &box) {
            if (titles.contains(box.windowTitle()))
                return QMessageBox::Yes;
            return box.standardButtons().testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        };
    }

    void clear_opt_out() { userprefs().config.remove_section(QStringLiteral("opt_out_dates")); }

    // A default cloud configuration with an MFA device, so that the start asks for a sign-in code.
    static void use_mfa_cloud_config(vantrelcore::CoreConf &core_conf)
    {
        core_conf.cloud_config_list = {QVariantMap{{QStringLiteral("cloud_name"), QStringLiteral("AWS")},
                                                   {QStringLiteral("user_name"), QStringLiteral("analyst")},
                                                   {QStringLiteral("access_key"), QStringLiteral("AKIAEXAMPLEKEY1")},
                                                   {QStringLiteral("secret_key"), QStringLiteral("secret-part")},
                                                   {QStringLiteral("mfa_device"), QStringLiteral("arn:aws:iam::1:mfa/a")},
                                                   {QStringLiteral("region"), QStringLiteral("us-east-1")}}};
        core_conf.cloud.default_config_index = 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        Prompt::set_test_mode(true);
        boxes.install();
        for (const char *name : {"a.csv", "b.csv", "c.json", "tool.py", "run.exe", "lib.so", "x.dll", "Bundle.app",
                                 "TOOL.PY", "start_app", "run_start_app", "SETTINGS.VTL"})
            touch(path(QString::fromLatin1(name)));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Tool.app")));
        // An auto-configuration file that cannot be read: a folder of that name.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("broken.vtl")));
    }
    void init()
    {
        boxes.seen.clear();
        boxes.answer = nullptr;
        clear_opt_out();
    }
    void cleanupTestCase()
    {
        clear_opt_out();
        QFile::remove(userprefs().save_file_path());
        BoxAnswers::uninstall();
        Prompt::set_test_mode(false);
    }

    void command_line_filter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("requested");
        QTest::newRow("csv") << "a.csv" << true;
        QTest::newRow("python") << "tool.py" << false;
        QTest::newRow("exe") << "run.exe" << false;
        QTest::newRow("so") << "lib.so" << false;
        QTest::newRow("dll") << "x.dll" << false;
        QTest::newRow("app") << "Bundle.app" << false;
        // A bundle named with the trailing separator a shell's completion adds.
        QTest::newRow("app folder with a trailing separator") << "Tool.app/" << false;
        QTest::newRow("folder with a trailing separator") << "folder/" << true;
        QTest::newRow("capital suffix") << "TOOL.PY" << true;
        QTest::newRow("start script") << "start_app" << false;
        // Any path that ends with the start script's name, not only the script itself.
        QTest::newRow("ends with the start script's name") << "run_start_app" << false;
        QTest::newRow("missing") << "missing.csv" << false;
        QTest::newRow("folder") << "folder" << true;
        // The worksheet suffix in capitals is no configuration file: it is opened as a worksheet.
        QTest::newRow("worksheet suffix in capitals") << "SETTINGS.VTL" << true;
    }
    void command_line_filter()
    {
        QFETCH(QString, name);
        QFETCH(bool, requested);
        auto window = make_main_win(&starter);
        EventLog log;
        log.attach(window->runtimecontext->signals);
        testsupport::LogCapture lines(vantrelcore::LogLevel::DEBUG_LEVEL);
        window->_open_initial_file(path(name));
        lines.stop();
        QCOMPARE(log.events, requested ? QStringList{QStringLiteral("open:") + path(name)} : QStringList{});
        // A skipped path is dropped without a word: no box, no log line.
        if (!requested) {
            QVERIFY(boxes.seen.isEmpty());
            QVERIFY2(lines.lines.isEmpty(), qPrintable(lines.lines.join(QLatin1Char('|'))));
        }
    }

    void auto_config_files_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("answer");  // "Yes" or "No"
        QTest::addColumn<QStringList>("events");
        const QString config = DATA_DIR + QStringLiteral("/local_file/auto_config.vtl");
        const QString worksheet = DATA_DIR + QStringLiteral("/local_file/worksheet.vtl");
        QFile file(config);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(file.readAll());
        QTest::newRow("configuration, yes") << config << "Yes" << QStringList{QStringLiteral("settings:") + text};
        QTest::newRow("configuration, no") << config << "No" << QStringList{};
        // A question box that cannot be shown counts as any answer but Yes: the file is handled
        // and neither opened nor handed to the settings.
        QTest::newRow("configuration, box cannot be shown") << config << "fails" << QStringList{};
        QTest::newRow("zipped worksheet") << worksheet << "Yes" << QStringList{QStringLiteral("open:") + worksheet};
    }
    void auto_config_files()
    {
        QFETCH(QString, file);
        QFETCH(QString, answer);
        QFETCH(QStringList, events);
        auto window = make_main_win(&starter);
        EventLog log;
        log.attach(window->runtimecontext->signals);
        if (answer == QStringLiteral("Yes"))
            answer_yes_to({QStringLiteral("Add configuration?")});
        if (answer == QStringLiteral("fails"))
            boxes.answer = [](QMessageBox &box) -> QMessageBox::StandardButton {
                if (box.windowTitle() == QStringLiteral("Add configuration?"))
                    throw std::runtime_error("no screen for the box");
                return QMessageBox::Ok;
            };
        // The cloud user dialog that the settings open for the text is cancelled.
        struct CancelledDialog : QDialog {
            using QDialog::QDialog;
            int exec() override { return QDialog::Rejected; }
        };
        vantrel::SettingsHooks::install(
            {.create_add_cloud_user_dialog = [](const vantrel::AddCloudUserDialogArgs &a) -> std::unique_ptr<QDialog> {
                return std::make_unique<CancelledDialog>(a.parent);
            }});
        window->_open_initial_file(file);
        // The file is read off the GUI thread; the question comes once it has been judged.
        const bool asked = file.endsWith(QStringLiteral("auto_config.vtl"));
        QTRY_COMPARE(boxes.titles().contains(QStringLiteral("Add configuration?")), asked);
        QTRY_COMPARE(log.events, events);
        if (asked) {
            const auto question = std::find_if(boxes.seen.cbegin(), boxes.seen.cend(), [](const SeenBox &box) {
                return box.title == QStringLiteral("Add configuration?");
            });
            QCOMPARE(question->text, QStringLiteral("The file you are about to open contains some configuration, which "
                                                    "can help you setup quicker.\n\nWould you like to open app "
                                                    "settings to view this configuration?"));
            QCOMPARE(question->buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(question->default_button, QMessageBox::Yes);
            QCOMPARE(question->parent, window.get());
        }
        vantrel::SettingsHooks::install({});
    }

    void start_tasks_in_order_with_a_bad_file()
    {
        auto open_requests =
            std::make_shared<QStringList>(QStringList{path("a.csv"), path("c.json"), path("tool.py")});
        auto window = make_main_win(&starter, open_requests, false, true);
        window->command_line_args = {QStringLiteral("vantrel"), path("a.csv"),        path("tool.py"),
                                     path("broken.vtl"),       path("missing.csv"), path("b.csv"),
                                     path("start_app")};
        // The operating system may add paths until the start tasks run.
        *open_requests << path("b.csv") << path("TOOL.PY");
        EventLog log;
        log.attach(window->runtimecontext->signals);
        answer_yes_to({QStringLiteral("Add configuration?"), QStringLiteral("Tutorial")});
        // The start tasks come from the window's timer, once the event loop runs.
        QTRY_VERIFY(log.events.contains(QStringLiteral("tutorial:live")));
        QCOMPARE(log.events, (QStringList{QStringLiteral("open:") + path("a.csv"),
                                          QStringLiteral("open:") + path("b.csv"),
                                          QStringLiteral("open:") + path("c.json"),
                                          QStringLiteral("open:") + path("TOOL.PY"), QStringLiteral("tutorial:live")}));
        // The folder named like a worksheet was reported as no configuration, without the
        // question, and the rest went on.
        const auto reported = [&] {
            for (const SeenBox &box : boxes.seen)
                if (box.title == QStringLiteral("Cannot open file") && box.text.contains(path("broken.vtl")))
                    return true;
            return false;
        };
        QTRY_VERIFY(reported());
        QCOMPARE(only(boxes.titles(), {"Add configuration?", "Cannot open file", "Tutorial"}).size(), 2);
        QVERIFY(!boxes.titles().contains(QStringLiteral("Add configuration?")));
    }

    // The files named at start are requested as often as they are named; an open-file request
    // is dropped only when it equals a command-line argument, the program's own path included.
    void initial_files_are_requested_as_named()
    {
        auto open_requests = std::make_shared<QStringList>(
            QStringList{path("b.csv"), path("c.json"), path("c.json"), path("a.csv")});
        auto window = make_main_win(&starter, open_requests);
        // An existing file as the program's path, so that only the comparison can drop it.
        window->command_line_args = {path("b.csv"), path("a.csv"), path("a.csv")};
        EventLog log;
        log.attach(window->runtimecontext->signals);
        window->_open_initial_files();
        QCOMPARE(log.events, (QStringList{QStringLiteral("open:") + path("a.csv"), QStringLiteral("open:") + path("a.csv"),
                                          QStringLiteral("open:") + path("c.json"),
                                          QStringLiteral("open:") + path("c.json")}));
    }

    // The operating system may ask to open files after the window is built and before its start
    // tasks run: the window reads the application object's own list, so those files open too.
    void files_requested_after_construction_are_opened_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("empty list filled later") << QStringList{} << QStringList{QStringLiteral("a.csv")};
        QTest::newRow("one more request")
            << QStringList{QStringLiteral("a.csv")} << QStringList{QStringLiteral("c.json")};
    }
    void files_requested_after_construction_are_opened()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        auto open_requests = std::make_shared<QStringList>();
        for (const QString &name : std::as_const(before))
            open_requests->append(path(name));
        auto window = make_main_win(&starter, open_requests);
        for (const QString &name : std::as_const(after))
            open_requests->append(path(name));
        EventLog log;
        log.attach(window->runtimecontext->signals);
        window->_open_initial_files();
        QStringList expected;
        for (const QString &name : before + after)
            expected << QStringLiteral("open:") + path(name);
        QCOMPARE(log.events, expected);
    }

    // The start tasks wait for the event loop and their timer: nothing of theirs has happened
    // when the constructor returns, nor while the thread is busy elsewhere past the timer's
    // time; once the loop runs they run once, and no earlier than 300 ms after construction.
    void start_tasks_wait_for_the_event_loop_and_run_once_data()
    {
        QTest::addColumn<bool>("busy_first");
        QTest::newRow("event loop at once") << false;
        QTest::newRow("busy past the timer's time") << true;
    }
    void start_tasks_wait_for_the_event_loop_and_run_once()
    {
        QFETCH(bool, busy_first);
        auto open_requests = std::make_shared<QStringList>(QStringList{path("a.csv")});
        auto window = make_main_win(&starter, open_requests, false, true);
        // Started just after the window's timer: the time it reads is a hair short of the
        // timer's own, hence the millisecond spared below.
        QElapsedTimer clock;
        clock.start();
        EventLog log;
        log.attach(window->runtimecontext->signals);
        // The first start task turns the Explore tab to the local files.
        ExploreTab *explore = window->pagekeeper->single_explore_tab;
        QVERIFY(explore && explore->conn_type_list_widget->count() > 1);
        explore->conn_type_list_widget->setCurrentRow(1);
        qint64 first_task_after_msecs = -1;
        connect(explore->conn_type_list_widget, &QListWidget::currentRowChanged, &log,
                [&clock, &first_task_after_msecs] {
                    if (first_task_after_msecs < 0)
                        first_task_after_msecs = clock.elapsed();
                });
        const auto tutorial_questions = [this] { return boxes.titles().count(QStringLiteral("Tutorial")); };
        QCOMPARE(tutorial_questions(), 0);
        QCOMPARE(window->tab_holder->count(), 1);
        QCOMPARE(window->delayed_start_timer->timerType(), Qt::PreciseTimer);
        if (busy_first) {
            // Past the timer's time without the event loop: still nothing.
            QThread::msleep(350);
            QCOMPARE(tutorial_questions(), 0);
            QCOMPARE(window->tab_holder->count(), 1);
            QVERIFY(log.events.isEmpty());
        }

        QTRY_COMPARE(tutorial_questions(), 1);
        QCOMPARE(explore->conn_type_list_widget->currentRow(), 0);
        if (!busy_first)
            QVERIFY2(first_task_after_msecs >= 299, qPrintable(QString::number(first_task_after_msecs)));
        QCOMPARE(log.events, QStringList{QStringLiteral("open:") + path("a.csv")});
        // Given the time for another round, they do not run again.
        QTest::qWait(700);
        QCOMPARE(tutorial_questions(), 1);
        QCOMPARE(log.events.size(), 1);
        QVERIFY(!window->delayed_start_timer->isActive());
    }

    // Nothing to open: the Explore tab still turns to the local files and the tutorial is
    // still offered.
    void quiet_start_shows_samples_and_offers_the_tutorial()
    {
        auto window = make_main_win(&starter, nullptr, false, true);
        ExploreTab *explore = window->pagekeeper->single_explore_tab;
        QVERIFY(explore && explore->conn_type_list_widget->count() > 1);
        explore->conn_type_list_widget->setCurrentRow(1);
        EventLog log;
        log.attach(window->runtimecontext->signals);
        QTRY_VERIFY(boxes.titles().contains(QStringLiteral("Tutorial")));
        QCOMPARE(explore->conn_type_list_widget->currentRow(), 0);
        QVERIFY(log.events.filter(QStringLiteral("open:")).isEmpty());
    }

    // The four start steps in their order: the Explore tab shows the sample folder, the files
    // named at start open, the sign-in asks for its code (cancelled here), and only then comes the
    // tutorial offer.
    void start_sequence_runs_its_steps_in_order()
    {
        QTemporaryDir conf_dir;
        QVERIFY(conf_dir.isValid());
        vantrelcore::CoreConf core_conf(conf_dir.path());
        use_mfa_cloud_config(core_conf);
        auto window = make_main_win(&starter);
        window->runtimecontext->cloud_manager = std::make_shared<vantrelcore::CloudManager>(&core_conf);
        window->command_line_args = {QStringLiteral("vantrel"), path("a.csv")};
        ExploreTab *explore = window->pagekeeper->single_explore_tab;
        QVERIFY(explore && explore->conn_type_list_widget->count() > 1);
        explore->conn_type_list_widget->setCurrentRow(1);

        const qsizetype prompts_before = sign_in_prompts();
        QStringList order;
        QObject context;
        window->runtimecontext->signals->connect_to_on_open_sheetview(
            &context, [&](const QString &file, const QString &, bool) {
                order << QStringLiteral("open %1 after %2 sign-in prompts")
                             .arg(QFileInfo(file).fileName())
                             .arg(sign_in_prompts() - prompts_before);
            });
        boxes.answer = [&](QMessageBox &box) {
            if (box.windowTitle() == QStringLiteral("Tutorial"))
                order << QStringLiteral("tutorial after %1 sign-in prompts").arg(sign_in_prompts() - prompts_before);
            return box.standardButtons().testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        };
        // Boxes that come while the window goes must not reach this test's records.
        const auto restore = qScopeGuard([this] { boxes.answer = nullptr; });
        Prompt::queue_answer({.accepted = false});
        window->_delayed_start_tasks();

        QCOMPARE(order, (QStringList{QStringLiteral("open a.csv after 0 sign-in prompts"),
                                     QStringLiteral("tutorial after 1 sign-in prompts")}));
        // The sample folder was listed in the local-file explorer, not only its row chosen.
        QCOMPARE(explore->conn_type_list_widget->currentRow(), 0);
        auto *local = qobject_cast<LocalFileExplorer *>(explore->active_conn_explorer());
        QVERIFY(local);
        QVERIFY(local->navigate_widget_box);
        QVERIFY(!local->navigate_widget_box->isHidden());
    }

    // A start file that cannot be handled is reported and the files after it still open; a start
    // step that fails (here the sign-in prompt cannot be shown) is reported and the steps after
    // it still run.
    void failures_are_reported_and_the_start_goes_on()
    {
        QTemporaryDir conf_dir;
        QVERIFY(conf_dir.isValid());
        vantrelcore::CoreConf core_conf(conf_dir.path());
        use_mfa_cloud_config(core_conf);
        auto window = make_main_win(&starter);
        window->runtimecontext->cloud_manager = std::make_shared<vantrelcore::CloudManager>(&core_conf);
        const QString config = DATA_DIR + QStringLiteral("/local_file/auto_config.vtl");
        window->command_line_args = {QStringLiteral("vantrel"), config, path("b.csv")};

        QStringList order;
        QObject context;
        window->runtimecontext->signals->connect_to_on_open_sheetview(
            &context, [&order](const QString &file, const QString &, bool) {
                order << QStringLiteral("open ") + QFileInfo(file).fileName();
            });
        // Without a thread manager the configuration file cannot be checked; the manager is back
        // once that failure has been shown, so the next file opens as usual.
        runtimecontext::ThreadManager *const thread_manager = window->runtimecontext->thread_manager;
        window->runtimecontext->thread_manager = nullptr;
        boxes.answer = [&order, &window, thread_manager](QMessageBox &box) {
            window->runtimecontext->thread_manager = thread_manager;
            order << box.windowTitle() + QStringLiteral(": ") + box.text();
            return box.standardButtons().testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        };
        const auto restore = qScopeGuard([&] {
            boxes.answer = nullptr;
            window->runtimecontext->thread_manager = thread_manager;
        });
        Prompt::queue_answer({.failure = QStringLiteral("no display")});
        window->_delayed_start_tasks();

        QCOMPARE(order,
                 (QStringList{QStringLiteral("Error: A system error occurred:\n\nCouldn't open file ") + config,
                              QStringLiteral("open b.csv"),
                              QStringLiteral("Error: A system error occurred:\n\nStart step failed: multi-factor sign-in"),
                              QStringLiteral("Tutorial: Would you like to view a quick tutorial to learn how to use "
                                             "Vantrel AI?\n")}));
    }

    // An auto-configuration file among the start files holds the start back until its question
    // has been answered: the file after it, the sign-in prompt and the tutorial offer come only
    // then, and a path the operating system adds meanwhile is still read.
    void start_waits_for_the_auto_configuration_answer()
    {
        QTemporaryDir conf_dir;
        QVERIFY(conf_dir.isValid());
        vantrelcore::CoreConf core_conf(conf_dir.path());
        use_mfa_cloud_config(core_conf);
        auto open_requests = std::make_shared<QStringList>();
        auto window = make_main_win(&starter, open_requests);
        window->runtimecontext->cloud_manager = std::make_shared<vantrelcore::CloudManager>(&core_conf);
        const QString config = DATA_DIR + QStringLiteral("/local_file/auto_config.vtl");
        window->command_line_args = {QStringLiteral("vantrel"), config, path("b.csv")};

        const qsizetype prompts_before = sign_in_prompts();
        QStringList order;
        QObject context;
        window->runtimecontext->signals->connect_to_on_open_sheetview(
            &context, [&order](const QString &file, const QString &, bool) {
                order << QStringLiteral("open ") + QFileInfo(file).fileName();
            });
        boxes.answer = [&](QMessageBox &box) {
            // The questions only: the worksheets opened meanwhile report their own loads.
            const QString title = box.windowTitle();
            if (title == QStringLiteral("Add configuration?") || title == QStringLiteral("Tutorial"))
                order << QStringLiteral("%1 after %2 sign-in prompts")
                             .arg(title)
                             .arg(sign_in_prompts() - prompts_before);
            return box.standardButtons().testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        };
        const auto restore = qScopeGuard([this] { boxes.answer = nullptr; });
        Prompt::queue_answer({.accepted = false});
        window->_delayed_start_tasks();
        // The file is being read: nothing after it has happened yet.
        QCOMPARE(order, QStringList{});
        *open_requests << path("a.csv");

        QTRY_COMPARE(order.size(), 4);
        QCOMPARE(order, (QStringList{QStringLiteral("Add configuration? after 0 sign-in prompts"),
                                     QStringLiteral("open b.csv"), QStringLiteral("open a.csv"),
                                     QStringLiteral("Tutorial after 1 sign-in prompts")}));
    }

    // The development sample opens as a worksheet tab named "boston" when it is there.
    void development_sample()
    {
        QTemporaryDir home;
        const QByteArray saved_home = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        const auto restore = qScopeGuard([&saved_home] { qputenv("HOME", saved_home); });
        auto window = make_main_win(&starter);
        window->_dev_open();
        QCOMPARE(window->tab_holder->count(), 1);
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("vantrel/samples/data")));
        QFile sample(home.filePath(QStringLiteral("vantrel/samples/data/boston.csv")));
        QVERIFY(sample.open(QIODevice::WriteOnly));
        sample.write("crim,zn\n0.1,18\n");
        sample.close();
        window->_dev_open();
        QCOMPARE(window->tab_holder->count(), 2);
        QCOMPARE(window->pagekeeper->get_current_tab()->tab_name(), QStringLiteral("boston"));
        // The tab is built on that file and opened: it loads the sample's row.
        WSTab *sheet = window->pagekeeper->get_current_sheetview();
        QVERIFY(sheet);
        const auto conn = std::dynamic_pointer_cast<vantrelcore::LocalFileConnConf>(sheet->conn_conf);
        QVERIFY(conn);
        QCOMPARE(conn->file_path(), sample.fileName());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->ready() && !sheet->load_thread && sheet->wsm->df(), 20000);
        QCOMPARE(sheet->wsm->df()->column_names(), (QStringList{QStringLiteral("crim"), QStringLiteral("zn")}));
        QCOMPARE(sheet->wsm->df()->row_count(), 1);
    }

    void tutorial_offer_data()
    {
        QTest::addColumn<int>("days");  // -1: never declined; -2: declined in the future
        QTest::addColumn<bool>("offered");
        QTest::newRow("never declined") << -1 << true;
        QTest::newRow("90 days ago") << 90 << false;
        QTest::newRow("91 days ago") << 91 << true;
        QTest::newRow("yesterday") << 1 << false;
        QTest::newRow("clock set back") << -2 << false;
    }
    void tutorial_offer()
    {
        QFETCH(int, days);
        QFETCH(bool, offered);
        if (days == -2)
            userprefs().set_opt_out_dates_tutorial(days_ago(-3));
        else if (days >= 0)
            userprefs().set_opt_out_dates_tutorial(days_ago(days));
        auto window = make_main_win(&starter);
        window->_ask_to_show_tutorial();
        QCOMPARE(boxes.titles().contains(QStringLiteral("Tutorial")), offered);
    }

    void tutorial_answers_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("development_mode");  // the help preference at the time of the answer
        QTest::addColumn<bool>("box_fails");         // the box cannot be shown: no button comes back
        QTest::newRow("no, ticked") << false << true << true << QStringList{} << false << false;
        QTest::newRow("yes, ticked") << true << true << false << QStringList{QStringLiteral("tutorial:live")}
                                     << false << false;
        QTest::newRow("no") << false << false << false << QStringList{} << false << false;
        QTest::newRow("yes, development server")
            << true << false << false << QStringList{QStringLiteral("tutorial:dev")} << true << false;
        // Even had it been answered Yes, a box that cannot be shown opens no tutorial.
        QTest::newRow("box cannot be shown") << true << false << false << QStringList{} << false << true;
        // A box that fails leaves no answer, so a tick it shows declines nothing.
        QTest::newRow("box fails after a tick") << false << true << false << QStringList{} << false << true;
    }
    void tutorial_answers()
    {
        QFETCH(bool, yes);
        QFETCH(bool, tick);
        QFETCH(bool, stored);
        QFETCH(QStringList, events);
        QFETCH(bool, development_mode);
        QFETCH(bool, box_fails);
        AppConf &prefs = userprefs();
        const bool had_help = prefs.config.has_section(QStringLiteral("help"));
        if (!had_help)
            prefs.config.add_section(QStringLiteral("help"));
        const bool had_mode = prefs.config[QStringLiteral("help")].has_key(QStringLiteral("development_mode"));
        const QString saved_mode =
            had_mode ? prefs.config[QStringLiteral("help")].value(QStringLiteral("development_mode")) : QString();
        prefs.config[QStringLiteral("help")][QStringLiteral("development_mode")] =
            development_mode ? QStringLiteral("True") : QStringLiteral("False");
        const auto restore_help = qScopeGuard([&prefs, had_help, had_mode, saved_mode] {
            if (!had_help)
                prefs.config.remove_section(QStringLiteral("help"));
            else if (had_mode)
                prefs.config[QStringLiteral("help")][QStringLiteral("development_mode")] = saved_mode;
            else
                prefs.config[QStringLiteral("help")].remove_key(QStringLiteral("development_mode"));
        });
        auto window = make_main_win(&starter);
        EventLog log;
        log.attach(window->runtimecontext->signals);
        QString check_text;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        boxes.answer = [yes, tick, box_fails, &check_text, &default_button](QMessageBox &box) {
            if (box.checkBox())
                check_text = box.checkBox()->text();
            default_button = box.standardButton(box.defaultButton());
            if (tick && box.checkBox())
                box.checkBox()->setChecked(true);
            if (box_fails)
                throw std::runtime_error("no screen for the box");
            return yes ? QMessageBox::Yes : QMessageBox::No;
        };
        using namespace std::chrono;
        const auto before = time_point_cast<microseconds>(system_clock::now());
        window->_ask_to_show_tutorial();
        const auto after = time_point_cast<microseconds>(system_clock::now());
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY(boxes.seen.first().has_check_box);
        QCOMPARE(boxes.seen.first().title, QStringLiteral("Tutorial"));
        QCOMPARE(boxes.seen.first().text,
                 QStringLiteral("Would you like to view a quick tutorial to learn how to use Vantrel AI?\n"));
        QCOMPARE(check_text, QStringLiteral("Do not ask again"));
        QCOMPARE(default_button, QMessageBox::Yes);
        QCOMPARE(boxes.seen.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(boxes.seen.first().parent, nullptr);
        const QImage tutorial_picture = QPixmap(QStringLiteral(":/rc/img/other/tutorial.png")).toImage();
        QVERIFY(!tutorial_picture.isNull());
        QCOMPARE(boxes.seen.first().picture, tutorial_picture);
        const auto opt_out = userprefs().opt_out_dates_tutorial();
        QCOMPARE(opt_out.has_value(), stored);
        if (opt_out) {
            // The time of the answer, as far as the stored text keeps it.
            QVERIFY(*opt_out >= before - seconds(1));
            QVERIFY(*opt_out <= after + seconds(1));
        }
        QCOMPARE(log.events, events);
    }
};

QTEST_MAIN(TestMainWinStart)
#include "tst_main_win_start.moc"
