// The Dask session's program on its own: the whole frame it hands to a step of our own engine
// only when it fits within the memory limit it is given, and such a frame read back as a source.
#include <QtTest>

#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/pyrun/python_scripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace vantrelcore;

// One Python process serves all the tests. Requests and answers are single lines of JSON in strict
// turn, so each request must have its answer read before the next is sent.
class TestDaskSession : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Declared after dir and so destroyed before it: the process object is gone when the directory
    // is removed.
    QProcess session;
    // Bytes received but not yet returned by answer(), kept between calls.
    QByteArray pending;

    // Returns the next line as an object. If the process ends or stays silent for 120 seconds, the
    // result carries the status "no answer" and the error output, so the caller's status check
    // fails. A line that is not a JSON object gives an empty object.
    QJsonObject answer()
    {
        // Output arrives in arbitrary pieces, so reading goes on until a full line is held. The
        // limit applies to each wait, not to the whole answer.
        while (!pending.contains('\n')) {
            if (!session.waitForReadyRead(120000))
                return {{"status", "no answer"}, {"message", QString::fromUtf8(session.readAllStandardError())}};
            pending += session.readAllStandardOutput();
        }
        // With {"a":1}, a newline and {"b" pending, end is 7: seven bytes are parsed, eight are
        // removed and {"b" waits for the next call.
        const qsizetype end = pending.indexOf('\n');
        const QJsonObject out = QJsonDocument::fromJson(pending.left(end)).object();
        pending.remove(0, end + 1);
        return out;
    }
    QJsonObject call(const QJsonObject &request)
    {
        // The compact form matters, since indented JSON contains newlines and would break the
        // one-line request. The write is only buffered; the wait in answer() sends it.
        session.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        return answer();
    }
    QString path(const QString &name) const { return dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QFile script(path(QStringLiteral("session.py")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(pyscripts::dask_session().toUtf8());
        script.close();
        QFile data(path(QStringLiteral("data.csv")));
        QVERIFY(data.open(QIODevice::WriteOnly));
        // Row 2 has an empty city, which must come through as a null, and only rows 2 and 4 have a
        // price above 3.
        data.write("id,city,price\n1,Oslo,2.5\n2,,4\n3,Lima,1.25\n4,Oslo,8\n");
        data.close();
        session.setProcessEnvironment(PythonRunner::minimal_environment(dir.path()));
        session.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-B"), path(QStringLiteral("session.py")), dir.path()});
        QVERIFY(session.waitForStarted());
        // The process sends one line before any request. It has to be consumed here, or every
        // later call would receive the answer before its own.
        const QJsonObject ready = answer();
        // A setup error skips the whole test class, because a skip in initTestCase applies to all
        // its tests. Any other status but "ready" is a failure.
        if (ready.value(QStringLiteral("status")).toString() == QLatin1String("setup_error"))
            QSKIP(qPrintable(ready.value(QStringLiteral("message")).toString()));
        QCOMPARE(ready.value(QStringLiteral("status")).toString(), QStringLiteral("ready"));
    }
    void cleanupTestCase()
    {
        // The session is still waiting for requests, so it is killed, then waited for so that it
        // has ended before its directory goes.
        session.kill();
        session.waitForFinished();
    }

    // The frame after the steps: refused above the limit (with its size, and no file), handed
    // over in the table form within it; read back as a source, the next steps run on it.
    void the_frame_is_handed_over_only_within_the_limit_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("handed");
        QTest::newRow("one byte") << qint64(1) << false;
        QTest::newRow("a gigabyte") << (qint64(1) << 30) << true;
    }
    void the_frame_is_handed_over_only_within_the_limit()
    {
        QFETCH(qint64, limit);
        QFETCH(bool, handed);
        // The limit is part of the name, so the two data rows never see each other's file when
        // existence is checked.
        const QString frame = path(QStringLiteral("frame_%1.json").arg(limit));
        const QJsonObject filter{{"op", "filter"},
                                 {"expr", QJsonObject{{"k", "bin"}, {"op", "gt"}, {"l", QJsonObject{{"k", "col"}, {"name", "price"}}},
                                                      {"r", QJsonObject{{"k", "lit"}, {"v", 3}}}}}};
        const QJsonObject got = call({{"source", QJsonObject{{"path", path(QStringLiteral("data.csv"))}, {"format", "csv"}}},
                                      {"steps", QJsonArray{filter}},
                                      {"action", QJsonObject{{"kind", "frame"}, {"path", frame}, {"limit_bytes", limit}}}});
        QCOMPARE(got.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
        // The size is reported in both cases, and being above 1 it confirms that the one-byte
        // limit really is exceeded.
        QVERIFY(got.value(QStringLiteral("bytes")).toDouble() > 1);
        QCOMPARE(got.value(QStringLiteral("too_large")).toBool(), !handed);
        QCOMPARE(QFile::exists(frame), handed);
        if (!handed)
            return;
        QFile file(frame);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const DataFramePtr df = PythonRunner::from_py_table(PythonRunner::table_from_json(QJsonDocument::fromJson(file.readAll()).object()));
        QCOMPARE(df->column_names(), (QStringList{"id", "city", "price"}));
        QCOMPARE(df->row_count(), int64_t(2));
        // The first row left by the filter is id 2, whose city was empty in the CSV.
        QVERIFY(df->column(1)->is_null(0));

        // The frame as the source of the next steps.
        const QJsonObject again = call({{"source", QJsonObject{{"path", frame}, {"format", "table"}}},
                                        {"steps", QJsonArray{QJsonObject{{"op", "drop"}, {"columns", QJsonArray{"city"}}}}},
                                        {"action", QJsonObject{{"kind", "sample"}, {"rows", 10}}}});
        QCOMPARE(again.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
        QCOMPARE(again.value(QStringLiteral("total_rows")).toInteger(), qint64(2));
        // This table comes inside the answer itself, whereas the first one went through a file.
        const DataFramePtr back = PythonRunner::from_py_table(PythonRunner::table_from_json(again.value(QStringLiteral("table")).toObject()));
        QCOMPARE(back->column_names(), (QStringList{"id", "price"}));
        // The remaining prices are 4 and 8, both whole, yet the column must stay float64 through
        // the file.
        QCOMPARE(back->type_names(), (QStringList{"int64", "float64"}));
        // With city dropped, price moves to index 1, and row 1 is id 4 with its price of 8.
        QCOMPARE(back->column(1)->variant(1).toDouble(), 8.0);
    }
};

QTEST_GUILESS_MAIN(TestDaskSession)
#include "tst_dask_session.moc"
