// Saving when the disk fills up: the user is told that the save failed and why (never that it
// was saved), and the file that was there before keeps what it held: never an empty or cut
// file in its place, nor a temporary one beside it.
#include "road_fixture.h"
#include "support/file_size_limit.h"

#include "eventhub/signal_registry.h"

using roads::ORDERS_CSV;
using roads::RoadFixture;

namespace {

// Smaller than any of the files the roads below write, and larger than what was there.
constexpr qint64 ROOM = 48;
const QByteArray OLD_CONTENT = "what was saved before\n";

}  // namespace

class TestFullDiskRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_save_that_does_not_fit_keeps_the_old_file_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("file_name");  // in the sample folder, there before the save
        QTest::newRow("application log saved") << QStringLiteral("app_log") << QStringLiteral("kept.log");
        QTest::newRow("activity log saved") << QStringLiteral("activity_log") << QStringLiteral("kept.txt");
        QTest::newRow("data exported to a csv file") << QStringLiteral("export_data") << QStringLiteral("kept.csv");
        QTest::newRow("worksheet saved") << QStringLiteral("save_as")
                                         << QStringLiteral("kept") + vantrelcore::CoreDef::APP_FILE_TYPE;
    }
    void a_save_that_does_not_fit_keeps_the_old_file()
    {
        QFETCH(QString, road);
        QFETCH(QString, file_name);
        RoadFixture f;
        f.write_sample(QStringLiteral("orders.csv"), ORDERS_CSV);
        const QString target = f.write_sample(file_name, OLD_CONTENT);
        // The program's log lives in this home, as it would in the user's.
        f.keep_log_in_home();
        // What reaches the handler of unexpected errors is what the user is shown in a box.
        QStringList reported;
        vantrel::SignalRegistry::set_exception_hook([&reported](std::exception_ptr error, const QString &) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                reported << QString::fromUtf8(e.what());
            }
        });
        const auto restore = qScopeGuard([&] {
            vantrel::SignalRegistry::set_exception_hook({});
        });
        f.start();
        QVERIFY(f.load_sample(QStringLiteral("orders.csv"), QStringLiteral("orders")));
        const qsizetype boxes_before = f.boxes.size();
        {
            testsupport::FileSizeLimit full(ROOM);
            if (!full.active)
                QSKIP("this system cannot limit the size of a file");
            if (road == QLatin1String("app_log") || road == QLatin1String("activity_log")) {
                // File > Application Log or Steps > Logs: Save in the viewer, and the file named
                // in the file dialog.
                RoadFixture::when_dialog(QStringLiteral("ActivityLogDialog"), [](QDialog *dialog) {
                    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
                    QVERIFY(buttons);
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
                });
                vantrel::Prompt::queue_answer({.accepted = true, .value = target});
                if (road == QLatin1String("app_log"))
                    f.pick_file_menu(road);
                else
                    f.pick_sheet_menu(road);
            } else {
                f.save_through_dialog(target, road);
            }
            QTRY_VERIFY_WITH_TIMEOUT(f.boxes.size() > boxes_before || !reported.isEmpty(), 20000);
            QVERIFY(f.wait_quiet());
        }
        QCOMPARE(testsupport::read_file(target), OLD_CONTENT);
        // Told as a failure naming the file, or in an error box; never as saved.
        QStringList told = reported;
        for (qsizetype i = boxes_before; i < f.boxes.size(); ++i)
            told << f.boxes.at(i).title + QStringLiteral(": ") + f.boxes.at(i).text;
        const QString all = told.join(QLatin1Char('\n'));
        QVERIFY2(!reported.filter(file_name).isEmpty() || all.contains(QStringLiteral("Error")), qPrintable(all));
        QVERIFY2(!all.contains(QStringLiteral("saved to"), Qt::CaseInsensitive), qPrintable(all));
        QCOMPARE(QDir(f.samples).entryList(QDir::Files | QDir::Hidden).filter(file_name).size(), 1);
    }
};

QTEST_MAIN(TestFullDiskRoad)
#include "tst_full_disk.moc"
