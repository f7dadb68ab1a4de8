// Operation results, exception texts and the logger.
#include <QtTest>

#include "vantrelcore/core_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/log_manager.h"

#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <atomic>

using namespace vantrelcore;

// Feeds the operation result type, the exception text helper, the debug flag and the logger known
// input and compares what comes back. A slot whose name ends in _data fills a table, and the slot
// of the same name runs once for each row, fetching the columns by name. Exceptions are thrown on
// purpose inside try blocks, because the code under test picks up the exception being handled
// instead of taking it as an argument. The logger cases build a Logger of their own, while the
// debug flag cases change state of the whole process and put it back.
class TestCoreDef : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void open_result_is_unknown()
    {
        // A result made without arguments has both flags false. In the other cases of this class
        // error is the opposite of success, so this is the one state that means no outcome yet.
        OPResult r;
        QCOMPARE(r.status, QStringLiteral("unknown"));
        QVERIFY(!r.success);
        QVERIFY(!r.error);
    }

    void constructor_forms_data()
    {
        // The form number picks a branch in constructor_forms. Forms 6 and 7 share the last
        // branch, where error is set to form == 6.
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("status");
        QTest::newRow("success with message") << 2 << true << "success";
        QTest::newRow("status error") << 4 << false << "error";
        QTest::newRow("status success") << 5 << true << "success";
        QTest::newRow("error set") << 6 << false << "error";
        // An error flag given as false counts as success, unlike a result made without arguments,
        // which stays "unknown".
        QTest::newRow("error cleared") << 7 << true << "success";
    }
    void constructor_forms()
    {
        QFETCH(int, form);
        QFETCH(bool, success);
        QFETCH(QString, status);
        OPResult r;
        // Each branch names just some of the fields, so the flags and the status left out have to
        // be worked out from those given: form 4 gives the status "error" and expects success
        // false and error true.
        if (form == 2)
            r = OPResult({.success = true, .msg = QStringLiteral("Load complete")});
        else if (form == 4)
            r = OPResult({.msg = QStringLiteral("m"), .details = QStringLiteral("d"), .status = QStringLiteral("error")});
        else if (form == 5)
            r = OPResult({.msg = QStringLiteral("m"), .details = QStringLiteral("d"), .status = QStringLiteral("success")});
        else
            r = OPResult({.error = form == 6, .msg = QStringLiteral("m")});
        QCOMPARE(r.success, success);
        QCOMPARE(r.error, !success);
        QCOMPARE(r.status, status);
        // The texts given are the texts read.
        QCOMPARE(r.msg, form == 2 ? QStringLiteral("Load complete") : QStringLiteral("m"));
        // Forms 2, 6 and 7 give no details, so these have to read back as an empty text.
        QCOMPARE(r.details, form == 4 || form == 5 ? QStringLiteral("d") : QString());
    }

    void failure_carries_exception_being_handled()
    {
        OPResult r;
        try {
            throw VTLError("disk is full");
        } catch (...) {
            // exc_info has to be used inside the catch block, as the details are taken from the
            // exception being handled and there is none after the block. The result is declared
            // outside so that it can be checked afterwards.
            r = OPResult({.msg = QStringLiteral("Save failed"), .exc_info = true});
        }
        QVERIFY(r.error);
        QVERIFY(!r.success);
        QCOMPARE(r.status, QStringLiteral("error"));
        QCOMPARE(r.msg, QStringLiteral("Save failed"));
        // The exception goes to details as type name, colon and text, and msg keeps the caller's
        // own words.
        QCOMPARE(r.details, QStringLiteral("VTLError: disk is full"));
    }

    // A worker's result read back from its JSON text: what the text says, defaults for what it
    // leaves out, and a failure carrying the text when it is no JSON object.
    void result_from_json_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QStringList>("msgs");
        QTest::addColumn<int>("error_code");
        QTest::newRow("full success") << R"({"success":true,"error":false,"msg":"saved","details":"3 rows","msgs":["a","b"],"status":"success","error_code":0})"
                                      << true << "success" << "saved" << "3 rows" << QStringList{"a", "b"}
                                      << int(OPResultErrorCode::NONE);
        // The code is written into the text from the enum itself, so the row stays right if the
        // number changes. The status is left out and has to follow from success being false.
        QTest::newRow("failure with code") << R"({"success":false,"msg":"no access","error_code":)"
                                                  + QString::number(int(OPResultErrorCode::ACCESS_DENIED)) + "}"
                                           << false << "error" << "no access" << "" << QStringList{}
                                           << int(OPResultErrorCode::ACCESS_DENIED);
        QTest::newRow("success without status") << R"({"success":true})" << true << "success" << "" << ""
                                                << QStringList{} << int(OPResultErrorCode::NONE);
        // An object without any key is a failure, not "unknown": a missing success reads as false.
        // The error code stays NONE, which tells it from text that could not be read.
        QTest::newRow("empty object") << "{}" << false << "error" << "" << "" << QStringList{}
                                      << int(OPResultErrorCode::NONE);
        QTest::newRow("no JSON") << "worker crashed" << false << "error"
                                 << "The cloud node reported a result that could not be read" << "worker crashed"
                                 << QStringList{} << int(OPResultErrorCode::UNKNOWN);
        // This is valid JSON but not an object, so it ends like text that is no JSON: a fixed
        // message, the raw text in details and the code UNKNOWN.
        QTest::newRow("JSON list") << "[1,2]" << false << "error"
                                   << "The cloud node reported a result that could not be read" << "[1,2]"
                                   << QStringList{} << int(OPResultErrorCode::UNKNOWN);
    }
    void result_from_json()
    {
        QFETCH(QString, text);
        QFETCH(bool, success);
        QFETCH(QString, status);
        QFETCH(QString, msg);
        QFETCH(QString, details);
        QFETCH(QStringList, msgs);
        QFETCH(int, error_code);
        const OPResult r = OPResult::from_json(text);
        QCOMPARE(r.success, success);
        // Just one row's text has an "error" key. For the others this checks that the flag is
        // derived from success.
        QCOMPARE(r.error, !success);
        QCOMPARE(r.status, status);
        QCOMPARE(r.msg, msg);
        QCOMPARE(r.details, details);
        QCOMPARE(r.msgs, msgs);
        QCOMPARE(int(r.error_code), error_code);
    }

    void traceback_lists_nested_causes()
    {
        QString trace;
        try {
            try {
                throw std::out_of_range("row 7");
            } catch (...) {
                // throw_with_nested stores the exception being handled as the cause of the new
                // one, so it has to be called inside this catch block.
                std::throw_with_nested(VTLError("Could not convert column"));
            }
        } catch (...) {
            trace = Err::get_err_traceback();
        }
        QVERIFY2(trace.startsWith(QStringLiteral("VTLError: Could not convert column")), qPrintable(trace));
        // The outer exception comes first and its cause after it. Looking for a part of the text
        // lets the type name stand with or without a namespace before it.
        QVERIFY2(trace.contains(QStringLiteral("out_of_range: row 7")), qPrintable(trace));
        // Outside a catch block there is no exception to describe, and the text is empty instead
        // of a failure.
        QCOMPARE(Err::get_err_traceback(), QString());
    }

    // Callers attach the exception they handle to debug, warning and error entries alike;
    // without the flag the entry is the text alone.
    void logger_attaches_exception_at_every_level_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("exc_info");
        // warn is the other name of warning: the same level, the same entry.
        for (const auto &[name, level] : {std::pair{"debug", LogLevel::DEBUG_LEVEL}, std::pair{"warning", LogLevel::WARNING},
                                          std::pair{"warn", LogLevel::WARNING}, std::pair{"error", LogLevel::ERROR_LEVEL}}) {
            QTest::addRow("%s with exception", name) << QString::fromLatin1(name) << int(level) << true;
            QTest::addRow("%s without", name) << QString::fromLatin1(name) << int(level) << false;
        }
    }
    void logger_attaches_exception_at_every_level()
    {
        QFETCH(QString, call);
        QFETCH(int, level);
        QFETCH(bool, exc_info);
        Logger logger;
        logger.set_stderr_enabled(false);
        logger.set_log_path(QString());
        QList<QPair<LogLevel, QString>> seen;
        logger.set_listener([&seen](LogLevel at, const QString &text) { seen.append({at, text}); });
        // The exception is being handled in the rows without the flag too. They show that its text
        // is left out because of the flag, not because there was nothing to attach.
        try {
            throw VTLError("lost the cell");
        } catch (...) {
            if (call == QLatin1String("debug"))
                logger.debug(QStringLiteral("Could not style"), exc_info);
            else if (call == QLatin1String("warning"))
                logger.warning(QStringLiteral("Could not style"), exc_info);
            else if (call == QLatin1String("warn"))
                logger.warn(QStringLiteral("Could not style"), exc_info);
            else
                logger.error(QStringLiteral("Could not style"), exc_info);
        }
        // One call gives one entry. The size is checked first because at(0) needs an entry to be
        // there.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).first, LogLevel(level));
        QVERIFY(seen.at(0).second.startsWith(QStringLiteral("Could not style")));
        // Comparing with exc_info checks both ways: the exception text is there when asked for and
        // absent when not.
        QCOMPARE(seen.at(0).second.contains(QStringLiteral("VTLError: lost the cell")), exc_info);
    }

    // Jobs log from their own threads while the GUI thread logs too: every entry arrives
    // whole, on a line of its own.
    void logger_takes_entries_from_any_thread()
    {
        // The folder is declared before the logger, so it is destroyed after it and outlives the
        // logger's use of the file.
        QTemporaryDir dir;
        Logger logger;
        logger.set_stderr_enabled(false);
        const QString path = dir.filePath(QStringLiteral("app.log"));
        logger.set_log_path(path);
        constexpr int threads = 4;
        constexpr int entries = 200;
        std::atomic<int> heard{0};
        logger.set_listener([&heard](LogLevel, const QString &) { ++heard; });
        QList<QThread *> jobs;
        for (int t = 0; t < threads; ++t) {
            // t is captured by value because the loop changes it before the thread runs. The
            // logger is shared by reference, which holds because the threads are waited for before
            // it goes out of scope.
            jobs << QThread::create([&logger, t] {
                for (int i = 0; i < entries; ++i)
                    logger.warning(QStringLiteral("job %1 entry %2 end").arg(t).arg(i));
            });
        }
        // Starting the threads in a loop of their own, once all are made, lets their entries
        // overlap more.
        for (QThread *job : jobs)
            job->start();
        for (QThread *job : jobs) {
            // A QThread must have finished before it is deleted, and the file is complete for the
            // checks below once all have ended.
            QVERIFY(job->wait());
            delete job;
        }
        QCOMPARE(heard.load(), threads * entries);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The last entry ends in a line break, so a plain split would give an empty 801st part
        // after the 4 * 200 = 800 entries.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), threads * entries);
        // The end of the line is anchored, so two entries run together or one cut short do not
        // match. One digit is enough for jobs 0 to 3.
        static const QRegularExpression whole(QStringLiteral(" WARNING \\[[0-9a-f]+\\] job (\\d) entry (\\d+) end$"));
        QSet<QString> distinct;
        for (const QString &line : lines) {
            const QRegularExpressionMatch m = whole.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            distinct.insert(m.captured(1) + QLatin1Char('/') + m.captured(2));
        }
        // With 800 lines, 800 different keys such as "2/17" rule out one entry written twice while
        // another was lost.
        QCOMPARE(distinct.size(), threads * entries);
    }

    // The debug flag from the environment: only "1", "true" and "yes" switch it on (in any
    // case, blanks around ignored); an absent variable leaves the flag as it was.
    void debug_flag_from_environment_data()
    {
        QTest::addColumn<QByteArray>("value");  // null: the variable is not set
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::newRow("1") << QByteArray("1") << false << true;
        QTest::newRow("true") << QByteArray("true") << false << true;
        QTest::newRow("YES with blanks") << QByteArray(" YES ") << false << true;
        // Rows that expect the flag off start with it on, and the three before start with it off,
        // so each shows a real change.
        QTest::newRow("0 switches it off") << QByteArray("0") << true << false;
        QTest::newRow("empty switches it off") << QByteArray("") << true << false;
        QTest::newRow("other text") << QByteArray("on") << true << false;
        QTest::newRow("absent keeps on") << QByteArray() << true << true;
        QTest::newRow("absent keeps off") << QByteArray() << false << false;
    }
    void debug_flag_from_environment()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, before);
        QFETCH(bool, after);
        const bool saved = CoreDef::DEBUG;
        // Whether the variable was set is kept apart from its value, because qgetenv alone does
        // not clearly tell an absent variable from an empty one when restoring.
        const bool had = qEnvironmentVariableIsSet(CoreDef::DEBUG_ENV_VAR);
        const QByteArray old = qgetenv(CoreDef::DEBUG_ENV_VAR);
        if (value.isNull())
            qunsetenv(CoreDef::DEBUG_ENV_VAR);
        else
            qputenv(CoreDef::DEBUG_ENV_VAR, value);
        CoreDef::DEBUG = before;
        const bool got = CoreDef::read_debug_flag_from_env();
        const bool flag = CoreDef::DEBUG;
        // The flag and the variable are restored before the comparisons, since a failed QCOMPARE
        // leaves the slot at once and would pass the changed state on to later cases.
        CoreDef::DEBUG = saved;
        if (had)
            qputenv(CoreDef::DEBUG_ENV_VAR, old);
        else
            qunsetenv(CoreDef::DEBUG_ENV_VAR);
        QCOMPARE(got, after);
        QCOMPARE(flag, after);
    }

    void logger_writes_file_and_exception()
    {
        QTemporaryDir dir;
        Logger logger;
        logger.set_stderr_enabled(false);
        // The test does not make the "logs" folder, so the logger has to create it for the file to
        // open below.
        logger.set_log_path(dir.filePath(QStringLiteral("logs/app.log")));
        logger.info(QStringLiteral("started"));
        try {
            throw VTLError("bad value");
        } catch (...) {
            logger.error(QStringLiteral("Error occurred."), true);
        }
        QFile f(dir.filePath(QStringLiteral("logs/app.log")));
        // The file is read while the logger is still alive, so the entries must have reached it
        // without waiting for the logger to be destroyed.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(QStringLiteral("INFO")));
        QVERIFY(text.contains(QStringLiteral("started")));
        QVERIFY(text.contains(QStringLiteral("ERROR")));
        QVERIFY(text.contains(QStringLiteral("VTLError: bad value")));
    }
};

// Runs the slots with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCoreDef)
#include "tst_core_def.moc"
