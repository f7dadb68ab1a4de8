// Operation results, exception texts and the logger.
#include <QtTest>

#include "vantrelcore/core_conf.h"
#include "vantrelcore/core_def.h"

using namespace vantrelcore;

class TestCoreDef : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void open_result_is_unknown()
    {
        OPResult r;
        QCOMPARE(r.status, QStringLiteral("unknown"));
        QVERIFY(!r.success);
        QVERIFY(!r.error);
    }

    void constructor_forms_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("status");
        QTest::newRow("success with message") << 2 << true << "success";
        QTest::newRow("status error") << 4 << false << "error";
        QTest::newRow("status success") << 5 << true << "success";
        QTest::newRow("error set") << 6 << false << "error";
        QTest::newRow("error cleared") << 7 << true << "success";
    }
    void constructor_forms()
    {
        QFETCH(int, form);
        QFETCH(bool, success);
        QFETCH(QString, status);
        OPResult r;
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
    }

    void failure_carries_exception_being_handled()
    {
        OPResult r;
        try {
            throw VTLError("disk is full");
        } catch (...) {
            r = OPResult({.msg = QStringLiteral("Save failed"), .exc_info = true});
        }
        QVERIFY(r.error);
        QCOMPARE(r.msg, QStringLiteral("Save failed"));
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
        QTest::newRow("failure with code") << R"({"success":false,"msg":"no access","error_code":)"
                                                  + QString::number(int(OPResultErrorCode::ACCESS_DENIED)) + "}"
                                           << false << "error" << "no access" << "" << QStringList{}
                                           << int(OPResultErrorCode::ACCESS_DENIED);
        QTest::newRow("success without status") << R"({"success":true})" << true << "success" << "" << ""
                                                << QStringList{} << int(OPResultErrorCode::NONE);
        QTest::newRow("empty object") << "{}" << false << "error" << "" << "" << QStringList{}
                                      << int(OPResultErrorCode::NONE);
        QTest::newRow("no JSON") << "worker crashed" << false << "error"
                                 << "The cloud node reported a result that could not be read" << "worker crashed"
                                 << QStringList{} << int(OPResultErrorCode::UNKNOWN);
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
                std::throw_with_nested(VTLError("Could not convert column"));
            }
        } catch (...) {
            trace = Err::get_err_traceback();
        }
        QVERIFY2(trace.startsWith(QStringLiteral("VTLError: Could not convert column")), qPrintable(trace));
        QVERIFY2(trace.contains(QStringLiteral("out_of_range: row 7")), qPrintable(trace));
        QCOMPARE(Err::get_err_traceback(), QString());
    }

    void logger_writes_file_and_exception()
    {
        QTemporaryDir dir;
        Logger logger;
        logger.set_stderr_enabled(false);
        logger.set_log_path(dir.filePath(QStringLiteral("logs/app.log")));
        logger.info(QStringLiteral("started"));
        try {
            throw VTLError("bad value");
        } catch (...) {
            logger.error(QStringLiteral("Error occurred."), true);
        }
        QFile f(dir.filePath(QStringLiteral("logs/app.log")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(QStringLiteral("INFO")));
        QVERIFY(text.contains(QStringLiteral("started")));
        QVERIFY(text.contains(QStringLiteral("ERROR")));
        QVERIFY(text.contains(QStringLiteral("VTLError: bad value")));
    }
};

QTEST_GUILESS_MAIN(TestCoreDef)
#include "tst_core_def.moc"
