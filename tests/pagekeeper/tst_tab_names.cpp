// Tab ids and names: numbering, uniqueness among the listed tabs (placeholders included),
// shortening, names from file paths and renaming.
#include <QtTest>

#include "pagekeeper_fixture.h"
#include "tab/deleted_tab.h"

using namespace vantrel;

// Checks how TabManager names and numbers tabs, from the pure name rules up to the names stored in
// tabs and shown as page titles. Qt Test calls a slot that has a _data partner once per row of
// that partner, and the slot reads its row with QFETCH. Tests that need a manager build their own
// PagekeeperFixture as a local, so ids, listed tabs and pages start afresh each time. Names are
// judged against tab_list, which also holds the placeholders of closed tabs, while page titles
// come from the tab holder; several tests compare both because the two can differ.
class TestTabNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void increment_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Sheet" << "Sheet 2";
        QTest::newRow("numbered") << "Sheet 2" << "Sheet 3";
        QTest::newRow("carry") << "Sheet 9" << "Sheet 10";
        // The digits are read as a number, so leading zeros are lost: 007 is 7 and the next is 8,
        // not 008.
        QTest::newRow("leading zeros") << "Sheet 007" << "Sheet 8";
        QTest::newRow("year") << "sales 2021" << "sales 2022";
        // Digits count as a number only when a blank sets them off from the rest. "Q1" has none,
        // so it gets a suffix of its own instead of becoming "Q2".
        QTest::newRow("no blank") << "Q1" << "Q1 2";
        QTest::newRow("two words") << "File Transfer" << "File Transfer 2";
        QTest::newRow("not all digits") << "data 2x" << "data 2x 2";
        // The suffix is a blank and 2 put after the name as it stands. The trailing blank is kept,
        // hence two blanks in the result.
        QTest::newRow("trailing blank") << "data " << "data  2";
        // Twenty nines exceed the largest unsigned 64-bit value, about 1.8e19, so the expected
        // carry to 21 digits can't come from 64-bit arithmetic.
        QTest::newRow("beyond 64 bits") << "x 99999999999999999999" << "x 100000000000000000000";
        // Any decimal digits are a number; the next one is written in ASCII digits.
        QTest::newRow("arabic-indic digits") << QString::fromUtf16(u"Sheet \u0663") << "Sheet 4";
        // The two characters are the full-width digits 0 and 9. Read as 09 they make 9, and the
        // next number is 10.
        QTest::newRow("full-width digits") << QString::fromUtf16(u"x \uFF10\uFF19") << "x 10";
        // This is a mathematical bold 9. In UTF-16 it takes two code units, so a check of one
        // QChar at a time would not see a digit here.
        QTest::newRow("digit outside the basic plane") << QString::fromUtf16(u"x \U0001D7D7") << "x 10";
        QTest::newRow("superscript is no decimal digit") << QString::fromUtf16(u"Sheet \u00B2") << QString::fromUtf16(u"Sheet \u00B2 2");
    }
    void increment()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // Called on the class without a fixture: the result depends on the name alone and not on
        // which tabs are listed.
        QCOMPARE(TabManager::_increment_tab_name(name), expected);
    }

    // Names already listed, the name asked for, the name the new tab bears.
    void unique_names_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList{} << "sales" << "sales";
        QTest::newRow("empty means Sheet") << QStringList{} << "" << "Sheet";
        QTest::newRow("taken") << QStringList{"sales"} << "sales" << "sales 2";
        QTest::newRow("taken twice") << QStringList{"Sheet", "Sheet 2"} << "Sheet" << "Sheet 3";
        // Names are compared with case, so "sheet" does not take "Sheet".
        QTest::newRow("case differs") << QStringList{"sheet"} << "Sheet" << "Sheet";
        QTest::newRow("numbered year") << QStringList{"sales 2021"} << "sales 2021" << "sales 2022";
        // The 40 characters become 30: the first 18, two dots and the last 10.
        QTest::newRow("long name shortened")
            << QStringList{} << "abcdefghijklmnopqrstuvwxyz0123456789ABCD" << "abcdefghijklmnopqr..456789ABCD";
        // Shortening comes first, then the check against the list. The suffix is added to the
        // shortened form and the result is not shortened again here, so it has 32 characters.
        QTest::newRow("shortened form taken") << QStringList{"abcdefghijklmnopqr..456789ABCD"}
                                              << "abcdefghijklmnopqrstuvwxyz0123456789ABCD"
                                              << "abcdefghijklmnopqr..456789ABCD 2";
    }
    void unique_names()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, requested);
        QFETCH(QString, expected);
        PagekeeperFixture f;
        // The listed names go through the normal adding of tabs and are made unique too. A row
        // must therefore give distinct names that need no shortening, or the list would differ
        // from what the row says.
        for (const QString &name : listed)
            f.add_probe(name);
        QCOMPARE(f.tm->_get_session_unique_tab_name(requested), expected);
    }

    void added_tabs_are_renamed_and_shortened()
    {
        PagekeeperFixture f;
        f.add_probe(QStringLiteral("Sheet"));
        ProbeTab *second = f.add_probe(QStringLiteral("Sheet"));
        ProbeTab *long_one = f.add_probe(QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD"));
        QCOMPARE(second->tab_name(), QStringLiteral("Sheet 2"));
        QCOMPARE(long_one->tab_name(), QStringLiteral("abcdefghijklmnopqr..456789ABCD"));
        // A numbered long candidate (32 characters) is stored shortened and numbered again while
        // that form is taken.
        f.add_probe(QStringLiteral("abcdefghijklmnopqr..6789ABCD 2"));
        // The last 10 characters of this name are "6789ABCD 2", so its shortened form is exactly
        // the name added just before. Numbering goes on from that 2 to 3.
        ProbeTab *numbered = f.add_probe(QStringLiteral("abcdefghijklmnopqr..456789ABCD 2"));
        QCOMPARE(numbered->tab_name(), QStringLiteral("abcdefghijklmnopqr..6789ABCD 3"));
        // The page title is the unique name, not the one the tab was made with.
        QCOMPARE(f.page_titles(), (QStringList{"Sheet", "Sheet 2", "abcdefghijklmnopqr..456789ABCD",
                                               "abcdefghijklmnopqr..6789ABCD 2", "abcdefghijklmnopqr..6789ABCD 3"}));
    }

    // Worksheets made without a name are Sheet, Sheet 2, Sheet 3; a closed Sheet frees its name.
    void default_worksheet_names()
    {
        PagekeeperFixture f;
        const QString path = f.csv_path(QStringLiteral("data"));
        const auto make = [&f, &path] {
            // No name is passed, and the path in the connection settings does not supply one: the
            // tabs are expected to be called Sheet.
            auto tab = f.tm->create_sheetview({.conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(path)});
            // The raw pointer is taken out first because the caller needs it after add_tab, to
            // close this very tab later.
            WSTab *raw = tab.release();
            f.tm->add_tab(raw);
            return raw;
        };
        WSTab *first = make();
        make();
        make();
        QCOMPARE(f.page_titles(), (QStringList{"Sheet", "Sheet 2", "Sheet 3"}));
        f.tm->close_tab({.tab = first, .ask_close_confirmation = false});
        make();
        QCOMPARE(f.page_titles(), (QStringList{"Sheet 2", "Sheet 3", "Sheet"}));
        // The placeholder stands where the closed tab stood in the list and has no page, so the
        // list has four names and the holder three titles. The new Sheet goes to the end.
        QCOMPARE(f.listed_names(), (QStringList{"Sheet_deleted", "Sheet 2", "Sheet 3", "Sheet"}));
    }

    void ids_come_from_the_counter()
    {
        PagekeeperFixture f;
        // The counter starts at 1 and is raised before use, so the first tab gets id 2. With no
        // page there is no current id, given as -1, and no current tab.
        QCOMPARE(f.tm->last_tab_id, 1);
        QCOMPARE(f.tm->active_tab_id, -1);
        QCOMPARE(f.tm->get_current_tab_id(), -1);
        QVERIFY(!f.tm->get_current_tab());
        ProbeSheetview *first = f.open_sheet(QStringLiteral("data"));
        ProbeSheetview *second = f.open_sheet(QStringLiteral("data"));
        QCOMPARE(first->tab_id, 2);
        QCOMPARE(second->tab_id, 3);
        QCOMPARE(second->tab_name(), QStringLiteral("data 2"));
        QCOMPARE(first->tab_widget->objectName(), QStringLiteral("tabwidget_2"));
        QCOMPARE(f.tm->get_current_tab(), second);
        // get_tab_id takes a page index and not an id: index 0 holds the tab with id 2, and index
        // 7 has no page.
        QCOMPARE(f.tm->get_tab_id(0), 2);
        QCOMPARE(f.tm->get_tab_id(7), -1);
        // An id that no tab bears gives a null pointer, so callers have to check the result.
        QVERIFY(!f.tm->get_tab(99));
    }

    // A page's tab id is the number after the first "_" of its object name; a page whose name
    // holds no such number has none, like an index without a page.
    void tab_ids_read_from_page_names_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<int>("tab_id");
        QTest::newRow("numbered page") << "tabwidget_12" << 12;
        QTest::newRow("explore page") << "tabwidget_0" << 0;
        QTest::newRow("no underscore") << "tabwidget" << -1;
        QTest::newRow("no number") << "tabwidget_x" << -1;
        // Only the first underscore counts: what follows it is "widget_3", which is not a number.
        QTest::newRow("second underscore") << "tab_widget_3" << -1;
        QTest::newRow("unnamed page") << "" << -1;
    }
    void tab_ids_read_from_page_names()
    {
        QFETCH(QString, page_name);
        QFETCH(int, tab_id);
        PagekeeperFixture f;
        auto *page = new QWidget;
        page->setObjectName(page_name);
        // The page goes straight into the holder without add_tab, so no tab stands behind it.
        // Index 0 confirms that the fixture starts without pages.
        QCOMPARE(f.window->tab_holder->addTab(page, QStringLiteral("page")), 0);
        QCOMPARE(f.tm->get_tab_id(0), tab_id);
        QCOMPARE(f.tm->get_current_tab_id(), tab_id);
        // The id is read from the page's name alone. Even a valid one such as 12 leads to no tab
        // here, since none in the list bears it.
        QVERIFY(!f.tm->get_current_tab());
        // The page is taken out of the holder before the test deletes it.
        f.window->tab_holder->removeTab(0);
        delete page;
    }

    void closing_frees_the_plain_name()
    {
        PagekeeperFixture f;
        ProbeSheetview *sheet = f.open_sheet(QStringLiteral("Sheet"));
        // The id is kept because the placeholder takes it over: after the closing, get_tab(id)
        // finds the placeholder and no longer the sheet.
        const int id = sheet->tab_id;
        f.tm->close_tab({.tab = sheet});
        QCOMPARE(f.tm->get_tab(id)->tab_name(), QStringLiteral("Sheet_deleted"));
        QCOMPARE(f.tm->_get_session_unique_tab_name(QStringLiteral("Sheet")), QStringLiteral("Sheet"));
        // The placeholder's own name is taken like that of an open tab. It ends in no number, so
        // the next one gets " 2".
        QCOMPARE(f.tm->_get_session_unique_tab_name(QStringLiteral("Sheet_deleted")), QStringLiteral("Sheet_deleted 2"));
    }

    // A placeholder keeps the closed tab's stored name and "_deleted" unshortened, and that
    // whole name stays taken.
    void placeholders_keep_their_whole_name()
    {
        PagekeeperFixture f;
        ProbeTab *tab = f.add_probe(QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD"));
        const int id = tab->tab_id;
        f.tm->close_tab({.tab = tab, .ask_close_confirmation = false});
        // The stored 30 characters and the 8 of "_deleted" make 38, more than a shortened name
        // has.
        const QString placeholder = QStringLiteral("abcdefghijklmnopqr..456789ABCD_deleted");
        QCOMPARE(f.tm->get_tab(id)->tab_name(), placeholder);
        QCOMPARE(f.tm->get_tab_by_name(placeholder), f.tm->get_tab(id));
        // Only whole names count as taken, so the placeholder does not block the name it begins
        // with.
        QCOMPARE(f.tm->_get_session_unique_tab_name(QStringLiteral("abcdefghijklmnopqr..456789ABCD")),
                 QStringLiteral("abcdefghijklmnopqr..456789ABCD"));
    }

    // The name and 10000 numbered successors are tried, no more: a candidate still free at the
    // last try is given; past it both rules give up, and an added tab keeps the last name it got
    // without its page being put in.
    void names_run_out_after_ten_thousand_tries()
    {
        PagekeeperFixture f;
        // Placeholders are put into tab_list directly, past the unique naming of add_tab. Each
        // gets exactly the name given and no page.
        const auto list = [&f](const QString &name) {
            f.tm->tab_list.append(Tab::create<DeletedTab>(++f.tm->last_tab_id, name, f.state.get()).release());
        };
        list(QStringLiteral("Sheet"));
        // With the plain Sheet this makes 10000 taken names, the last being "Sheet 10000".
        for (int n = 2; n <= 10000; ++n)
            list(QStringLiteral("Sheet ") + QString::number(n));
        // The empty name stands for Sheet. Its 10000 successors run from "Sheet 2" to "Sheet
        // 10001", so the only free one is found at the very last try.
        QCOMPARE(f.tm->_get_session_unique_tab_name(QString()), QStringLiteral("Sheet 10001"));
        list(QStringLiteral("Sheet 10001"));
        const QString message =
            QStringLiteral("Worksheet name exist and could not create a new name. Please close other worksheets");
        // The exception is caught by hand so that its text can be compared as well as its type.
        try {
            f.tm->_get_session_unique_tab_name(QStringLiteral("Sheet"));
            QFAIL("a name was found");
        } catch (const TabNameError &error) {
            QCOMPARE(QString::fromStdString(error.what()), message);
        }
        ProbeTab *tab = Tab::create<ProbeTab>(++f.tm->last_tab_id, QStringLiteral("Sheet"), f.state.get()).release();
        try {
            f.tm->add_tab(tab);
            QFAIL("the tab was added");
        } catch (const TabNameError &error) {
            QCOMPARE(QString::fromStdString(error.what()), message);
        }
        // The failed add has already changed the tab: it bears the name reached last and is in
        // tab_list, though add_tab threw.
        QCOMPARE(tab->tab_name(), QStringLiteral("Sheet 10002"));
        QCOMPARE(f.tm->tab_list.last(), tab);
        // The placeholders never had pages, so a count of 0 shows that the failed tab got none
        // either.
        QCOMPARE(f.window->tab_holder->count(), 0);
    }

    void names_from_file_paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // Backslashes and slashes both separate folders, whatever the platform.
        QTest::newRow("windows") << "C:\\data\\sales.csv" << "sales";
        // Only the part from the last dot on is cut off.
        QTest::newRow("two dots") << "/home/user/archive.tar.gz" << "archive.tar";
        QTest::newRow("dot file") << "reports/.env" << ".env";
        // Leading dots belong to the name and do not begin an extension. In "..env.bak" below, the
        // last dot comes after other characters, so ".bak" is cut.
        QTest::newRow("two leading dots") << "reports/..env" << "..env";
        QTest::newRow("dots only") << "reports/..." << "...";
        QTest::newRow("leading dots and an extension") << "reports/..env.bak" << "..env";
        QTest::newRow("trailing dot") << "notes." << "notes";
        QTest::newRow("object key") << "s3data/2022/orders.parquet" << "orders";
        // A drive letter is dropped even when no separator follows it.
        QTest::newRow("drive only") << "C:sales.csv" << "sales";
        // The name has no extension to cut, and it is shortened by the same 18 + 2 + 10 rule as
        // other tab names.
        QTest::newRow("long") << "/x/abcdefghijklmnopqrstuvwxyz0123456789ABCD" << "abcdefghijklmnopqr..456789ABCD";
    }
    void names_from_file_paths()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        PagekeeperFixture f;
        QCOMPARE(f.tm->generate_tab_name_from_file_path(path), expected);
    }

    void renaming()
    {
        PagekeeperFixture f;
        ProbeTab *sales = f.add_probe(QStringLiteral("sales"));
        // The tab being renamed is itself in the list, so asking for its present name finds it
        // taken and yields "sales 2".
        f.signals->on_rename_tab(sales->tab_id, QStringLiteral("sales"));
        QCOMPARE(sales->tab_name(), QStringLiteral("sales 2"));
        f.signals->on_rename_tab(sales->tab_id, QStringLiteral("q3 figures"));
        QCOMPARE(sales->tab_name(), QStringLiteral("q3 figures"));
        QCOMPARE(f.page_titles(), QStringList{"q3 figures"});
        // An empty new name falls back to Sheet, as it does for new tabs.
        f.signals->on_rename_tab(sales->tab_id, QString());
        QCOMPARE(sales->tab_name(), QStringLiteral("Sheet"));
        // An id that no tab bears changes nothing.
        f.signals->on_rename_tab(77, QStringLiteral("other"));
        QCOMPARE(f.listed_names(), QStringList{"Sheet"});
    }

    // A long new name whose numbered form shortens onto another tab's name is numbered on:
    // no two tabs bear the same name.
    void renaming_to_a_long_name_keeps_names_unique()
    {
        PagekeeperFixture f;
        f.add_probe(QStringLiteral("abcdefghijklmnopqr..456789ABCD"));
        // This is the shortened form of the first name with " 2" added. The rename below finds the
        // first name taken, numbers it to 32 characters, shortens that onto this name and so has
        // to go on to 3.
        f.add_probe(QStringLiteral("abcdefghijklmnopqr..6789ABCD 2"));
        ProbeTab *renamed = f.add_probe(QStringLiteral("short"));
        f.signals->on_rename_tab(renamed->tab_id, QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD"));
        QCOMPARE(renamed->tab_name(), QStringLiteral("abcdefghijklmnopqr..6789ABCD 3"));
        const QStringList names = f.listed_names();
        // A set drops duplicates, so equal sizes mean that no name occurs twice.
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
    }

    // The page title shows the new name as made unique, numbered suffix and all; the stored
    // name is its shortened form.
    void renamed_page_shows_the_whole_numbered_name()
    {
        PagekeeperFixture f;
        f.add_probe(QStringLiteral("abcdefghijklmnopqr..456789ABCD"));
        ProbeTab *renamed = f.add_probe(QStringLiteral("short"));
        f.signals->on_rename_tab(renamed->tab_id, QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD"));
        QCOMPARE(renamed->tab_name(), QStringLiteral("abcdefghijklmnopqr..6789ABCD 2"));
        // The title has 32 characters and the stored name 30. In
        // added_tabs_are_renamed_and_shortened the titles are the shortened names, so a title
        // can't be relied on to find a tab by name after a rename.
        QCOMPARE(f.page_titles(),
                 (QStringList{"abcdefghijklmnopqr..456789ABCD", "abcdefghijklmnopqr..456789ABCD 2"}));
    }
};

QTEST_MAIN(TestTabNames)
#include "tst_tab_names.moc"
