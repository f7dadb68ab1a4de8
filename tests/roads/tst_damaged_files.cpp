// Files a worksheet user meets, driven from the window's File menu: a worksheet saved through
// the save dialog's "..." picker under a name typed without its suffix, then that worksheet cut
// short and a file of random bytes, both named as worksheets, opened with Open. Each damaged
// file is reported with its cause; none is taken for a configuration, none opens a tab.
#include "road_fixture.h"

#include "vantrelcore/worksheet/worksheet_file.h"

using roads::RoadFixture;

class TestRoadDamagedFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saved_by_the_picker_then_damaged_copies_opened()
    {
        RoadFixture f;
        const QString csv = f.write_sample(QStringLiteral("sales.csv"), "city,price\nOslo,12.5\nRome,8\n");
        f.start();
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringList{csv}});
        f.pick_file_menu(QStringLiteral("open"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("sales"), 30000);
        QVERIFY(f.wait_quiet());

        // Save As: the user picks the place with "..." and types the name without ".vtl".
        const qsizetype boxes_before = f.boxes.size();
        RoadFixture::when_dialog(QStringLiteral("SaveDialog"), [&f](QDialog *dialog) {
            vantrel::Prompt::queue_answer({.accepted = true, .value = f.home + QStringLiteral("/kept")});
            QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("output_conn_browse_button")), Qt::LeftButton);
            RoadFixture::press_ok(dialog);
        });
        f.pick_file_menu(QStringLiteral("save_as"));
        const QString kept = f.home + QStringLiteral("/kept.vtl");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(kept) || f.boxes.size() > boxes_before, 30000);
        QVERIFY(f.wait_quiet());
        QVERIFY2(f.boxes.size() == boxes_before, qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QTRY_COMPARE(f.current_tab_name(), QStringLiteral("kept.vtl"));
        QCOMPARE(vantrelcore::WorksheetFile::read(kept).df->row_count(), int64_t(2));

        QFile saved(kept);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray whole = saved.readAll();
        QByteArray noise(2000, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 101) % 256);
        struct Damaged {
            QString name;
            QByteArray bytes;
            QString title;
            QString said;
            QString cause;
        };
        const QList<Damaged> files{
            {"half.vtl", whole.left(whole.size() / 2), "Damaged worksheet file", "is damaged and cannot be opened", "cut short"},
            {"noise.vtl", noise, "Cannot open file", "is neither a worksheet file nor a configuration file", "binary data"},
        };
        const QStringList tabs = f.tab_names();
        for (const Damaged &file : files) {
            const QString path = f.write_sample(file.name, file.bytes);
            const qsizetype seen = f.boxes.size();
            vantrel::Prompt::queue_answer({.accepted = true, .value = QStringList{path}});
            f.pick_file_menu(QStringLiteral("open"));
            QTRY_VERIFY_WITH_TIMEOUT(f.boxes.size() > seen, 30000);
            QVERIFY(f.wait_quiet());
            QCOMPARE(f.boxes.size(), seen + 1);
            const roads::SeenBox box = f.boxes.last();
            QCOMPARE(box.title, file.title);
            QVERIFY2(box.text.contains(path) && box.text.contains(file.said) && box.text.contains(file.cause),
                     qPrintable(box.text));
            QCOMPARE(f.tab_names(), tabs);
        }
        QVERIFY(!f.box_titles().contains(QStringLiteral("Add configuration?")));
    }
};

QTEST_MAIN(TestRoadDamagedFiles)
#include "tst_damaged_files.moc"
