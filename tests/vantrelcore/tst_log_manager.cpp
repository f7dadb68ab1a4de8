// The application logger as jobs use it: entries written from several threads at once each
// reach the log file whole, one line apiece, none lost.
#include <QtTest>

#include "vantrelcore/log_manager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

using namespace vantrelcore;

// Starts several threads that write numbered entries through one shared Logger, then reads the log
// file back and checks each line. Each entry carries its thread number, its own number and a long
// filler, so a torn, mixed or lost entry shows up. The file is read only after the threads have
// ended.
class TestLogManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entries_from_several_threads_stay_whole_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("entries");
        QTest::newRow("two threads") << 2 << 2000;
        // Both rows write 4000 entries in total, 2 x 2000 and 8 x 500.
        QTest::newRow("eight threads") << 8 << 500;
    }
    void entries_from_several_threads_stay_whole()
    {
        QFETCH(int, threads);
        QFETCH(int, entries);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("app.log"));
        Logger logger;
        logger.set_stderr_enabled(false);
        logger.set_log_path(path);

        const QString filler(200, QLatin1Char('x'));
        std::vector<std::unique_ptr<QThread>> workers;
        for (int t = 0; t < threads; ++t) {
            // The logger and filler are shared by reference and must outlive the threads; t is
            // copied because the loop goes on changing it.
            workers.emplace_back(QThread::create([&logger, &filler, t, entries] {
                for (int i = 0; i < entries; ++i)
                    logger.error(QStringLiteral("entry %1/%2 %3 end").arg(t).arg(i).arg(filler));
            }));
        }
        for (auto &worker : workers)
            worker->start();
        for (auto &worker : workers)
            QVERIFY(worker->wait(60000));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), threads * entries);
        // Anchored at both ends and with the exact filler length, so two entries run together on a
        // line cannot match.
        static const QRegularExpression whole(QStringLiteral("^\\S+ ERROR \\[[0-9a-f]+\\] entry (\\d+)/(\\d+) x{200} end$"));
        QSet<QString> seen;
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = whole.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line.left(300)));
            seen.insert(match.captured(1) + QLatin1Char('/') + match.captured(2));
        }
        // Catches one entry written twice in place of another, which the line count alone would
        // miss.
        QCOMPARE(seen.size(), threads * entries);
    }
};

QTEST_GUILESS_MAIN(TestLogManager)
#include "tst_log_manager.moc"
