// Files a user may pick with File > Open that are not tables the program can read: each is
// refused with a box that names the file and what is wrong with it, and opens no tab; the
// window stays usable for the next file. Odd but readable files open as tables. Among the
// refused ones are a link to an endless device and a named pipe no one writes to, which must be
// refused before any reading (the read would never end).
#include "road_fixture.h"

#include <QClipboard>

#include <sys/stat.h>

using roads::RoadFixture;

class TestRoadHostileFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unreadable_files_are_refused_and_odd_ones_open()
    {
        RoadFixture f;
        f.start();
        const QString dir = QFileInfo(f.write_sample(QStringLiteral("seed.csv"), "a\n1\n")).absolutePath();
        QByteArray noise(5000, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 101) % 256);
        QVERIFY(QDir().mkdir(dir + QStringLiteral("/folder.csv")));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir + QStringLiteral("/zero.csv")));
        QCOMPARE(::mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe.csv")).constData(), 0600), 0);

        struct Refused {
            QString name;
            QByteArray bytes;  // written unless the file is made above
            QString cause;
        };
        const QList<Refused> refused{
            {"empty.csv", "", "the file is empty"},
            {"blank_lines.csv", "\n\n\n", "the file is empty"},
            {"ragged.csv", "a,b\n1,2,3,4\n", "line 2: this row has 4 fields, the header has 2"},
            {"open_quote.csv", "a,b\n\"1,2\n3,4\n", "unterminated quoted field"},
            {"noise.csv", noise, "invalid UTF-8"},
            {"cut.json", "{\"a\": [1,2", "the text ends early"},
            {"fake.xlsx", "PK\x03\x04 not a workbook", "the file is not a workbook"},
            {"no_extension", "a,b\n1,2\n", "cannot be loaded"},
            {"folder.csv", {}, "is a folder, not a data file"},
            {"zero.csv", {}, "is not a regular file (a device, a pipe or a socket)"},
            {"pipe.csv", {}, "is not a regular file (a device, a pipe or a socket)"},
        };
        for (const Refused &file : refused) {
            const QString path = dir + QLatin1Char('/') + file.name;
            if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
                f.write_sample(file.name, file.bytes);
            const QStringList tabs = f.tab_names();
            const qsizetype seen = f.boxes.size();
            vantrel::Prompt::queue_answer({.accepted = true, .value = QStringList{path}});
            f.pick_file_menu(QStringLiteral("open"));
            QTRY_VERIFY2_WITH_TIMEOUT(f.boxes.size() > seen, qPrintable(file.name), 30000);
            QVERIFY(f.wait_quiet());
            QCOMPARE(f.boxes.size(), seen + 1);
            const roads::SeenBox box = f.boxes.last();
            QCOMPARE(box.title, QStringLiteral("Error"));
            QVERIFY2(box.text.contains(QStringLiteral("Load failed: ")) && box.text.contains(path) && box.text.contains(file.cause),
                     qPrintable(box.text));
            QTRY_COMPARE(f.tab_names(), tabs);
        }

        struct Opened {
            QString name;
            QByteArray bytes;
            QString tab;
            int rows;
            int columns;
            QStringList headers;  // checked when given
        };
        QByteArray wide = "c0";
        for (int i = 1; i < 3000; ++i)
            wide += ",c" + QByteArray::number(i);
        wide += "\n1" + QByteArray(2999 * 2, ',').replace(",,", ",2") + "\n";
        const QList<Opened> opened{
            {"same_names.csv", "a,a,a\n1,2,3\n", "same_names", 1, 3, {"a", "a.1", "a.2"}},
            {"wide.csv", wide, "wide", 1, 3000},
            {"long_cell.csv", "a,b\n" + QByteArray(2000000, 'x') + ",1\n", "long_cell", 1, 2},
            {"crlf.csv", "a,b\r\n1,2\r\n3,4\r\n", "crlf", 2, 2},
            {"bom.csv", "\xef\xbb\xbf" "a,b\n1,2\n", "bom", 1, 2, {"a", "b"}},
            {"name ;$(x) 'q'.csv", "a,b\n1,2\n", "name ;$(x) 'q'", 1, 2},
        };
        for (const Opened &file : opened) {
            const qsizetype seen = f.boxes.size();
            vantrel::Prompt::queue_answer({.accepted = true, .value = QStringList{f.write_sample(file.name, file.bytes)}});
            f.pick_file_menu(QStringLiteral("open"));
            QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), file.tab, 30000);
            QVERIFY(f.wait_quiet());
            QVERIFY2(f.boxes.size() == seen, qPrintable(f.box_texts().join(QLatin1Char('|'))));
            QTableView *table = f.sheet_table();
            QVERIFY(table && table->model());
            QCOMPARE(table->model()->rowCount(), file.rows);
            QCOMPARE(table->model()->columnCount(), file.columns);
            // Names that repeat are told apart; a byte order mark is not part of the first name.
            if (!file.headers.isEmpty())
                QCOMPARE(header_texts(table), file.headers);
        }
    }

    // A cell of megabytes is shown as its first thousand characters and a "…" (laying out the
    // whole text at every paint held the window still for seconds), while Copy still puts the
    // whole cell on the clipboard.
    void a_cell_of_megabytes_is_shown_shortened_and_copied_whole()
    {
        RoadFixture f;
        f.start();
        const QByteArray cell = QByteArray("ab") + QByteArray(3000000, 'x');
        vantrel::Prompt::queue_answer(
            {.accepted = true, .value = QStringList{f.write_sample(QStringLiteral("huge.csv"), "a,b\n" + cell + ",1\ny,2\n")}});
        f.pick_file_menu(QStringLiteral("open"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("huge"), 30000);
        QVERIFY(f.wait_quiet());
        QTableView *table = f.sheet_table();
        QVERIFY(table && table->model());
        const QString shown = table->model()->index(0, 0).data().toString();
        QCOMPARE(shown, QStringLiteral("ab") + QString(998, QLatin1Char('x')) + QChar(0x2026));
        QCOMPARE(table->model()->index(1, 0).data().toString(), QStringLiteral("y"));
        QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("1"));

        QApplication::clipboard()->clear();
        QAction *copy = f.window->findChild<QAction *>(QStringLiteral("action_main_copy"));
        QVERIFY(copy && copy->isEnabled());
        copy->trigger();
        QTRY_VERIFY(!QApplication::clipboard()->text().isEmpty());
        const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(1), QString::fromLatin1(cell) + QStringLiteral("\t1"));
    }
};

QTEST_MAIN(TestRoadHostileFiles)
#include "tst_hostile_files.moc"
