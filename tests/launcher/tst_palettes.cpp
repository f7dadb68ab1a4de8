// The light and dark palettes: their colours, the tooltip style sheet, reuse of stored
// palettes, the palette kept at a light start, and the palette dump.
#include <QtTest>

#include "launcher/app_starter.h"
#include "vantrelcore/os_command.h"

using namespace vantrel;
using G = QPalette::ColorGroup;
using R = QPalette::ColorRole;

// Tooltips in the dark theme: white on dark grey with a thin grey border, written out here so
// that a changed rule in the program shows up.
const QString DARK_TOOLTIP_RULE = QStringLiteral(
    "QToolTip { color: #ffffff; background-color: rgb(53, 53, 53); border: 1px solid Gray; }");

// A colour-table row that holds for every colour group rather than for one.
constexpr int EVERY_GROUP = -1;

// Checks the palettes through the application object as well as through the starter's stored
// copies. Palette and style sheet are application-wide and outlive each starter, so init() puts
// both back to a known state before every data row.
class TestPalettes : public QObject {
    Q_OBJECT
    QPalette original;
    // Holds only what the sink receives for standard output; lines meant for standard error are
    // dropped, so they can't disturb the checks of the dump.
    QStringList stdout_lines;

    // Leaves out the opacity, so the colour tables compare red, green and blue only; QColor(50,
    // 50, 50) becomes "50,50,50".
    static QString rgb(const QColor &c) { return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue()); }

    // The groups a table row covers: its own, or all three for a row that holds in every group.
    static QList<G> groups_of(int group)
    {
        // The group travels through the data table as an int, which leaves room for -1 as the mark
        // for all three groups. A row with int(G::Disabled) gives a list of that one group.
        return group == EVERY_GROUP ? QList<G>{G::Active, G::Disabled, G::Inactive} : QList<G>{G(group)};
    }

    // A new palette starts from the application's, so a row left unset would show this colour
    // instead of the table's, also where the table's colour is one Qt uses by default.
    static void paint_application_palette_odd()
    {
        QPalette odd;
        for (G group : {G::Active, G::Disabled, G::Inactive}) {
            // Counts through the roles by value and stops before NColorRoles, which is the number
            // of roles and not a role. NoRole lies inside the range and is painted as well.
            for (int role = 0; role < int(R::NColorRoles); ++role)
                odd.setColor(group, R(role), QColor(7, 7, 7));
        }
        QApplication::setPalette(odd);
    }

    // Gives the same successful answer to every command the program runs, whatever its name and
    // arguments: a quoted theme name that differs only in the ending "-dark". The tests that use
    // it also set is_linux, so that detection takes the path that reads such an answer.
    void desktop_is(bool dark)
    {
        vantrelcore::OSCommand::set_runner([dark](const QString &, const QStringList &, int) {
            return vantrelcore::CommandResult{true, false, 0, dark ? QByteArray("'Adwaita-dark'") : QByteArray("'Adwaita'"), {}};
        });
    }

private Q_SLOTS:
    // Taken once, before any test has changed the application's palette, so that init() can
    // restore it each time.
    void initTestCase() { original = QApplication::palette(); }
    void init()
    {
        QApplication::setPalette(original);
        // A marker rule. It lets a test tell a style sheet that was left alone, which still holds
        // this rule, from one that was cleared.
        qApp->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
        stdout_lines.clear();
        AppStarter::set_console_sink([this](bool to_stderr, const QString &line) {
            if (!to_stderr)
                stdout_lines << line;
        });
    }
    void cleanup()
    {
        vantrelcore::OSCommand::set_runner({});
        AppStarter::set_console_sink({});
        qApp->setStyleSheet(QString());
    }

    // A role with the same colour in all groups has one row; a role that differs has a row per
    // group. Base, for example, is 23,23,23 when active or inactive but 50,50,50 when disabled.
    void dark_colours_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("colour");
        QTest::newRow("window text") << EVERY_GROUP << int(R::WindowText) << QStringLiteral("255,255,255");
        QTest::newRow("button") << EVERY_GROUP << int(R::Button) << QStringLiteral("50,50,50");
        QTest::newRow("dark stays light grey") << EVERY_GROUP << int(R::Dark) << QStringLiteral("191,191,191");
        QTest::newRow("bright text is dark grey") << EVERY_GROUP << int(R::BrightText) << QStringLiteral("55,55,55");
        QTest::newRow("active button text white") << int(G::Active) << int(R::ButtonText) << QStringLiteral("255,255,255");
        QTest::newRow("disabled button text white") << int(G::Disabled) << int(R::ButtonText) << QStringLiteral("255,255,255");
        // The only group in which the dark button text is black. dump() relies on this difference
        // to get one line per group.
        QTest::newRow("inactive button text black") << int(G::Inactive) << int(R::ButtonText) << QStringLiteral("0,0,0");
        QTest::newRow("active base") << int(G::Active) << int(R::Base) << QStringLiteral("23,23,23");
        QTest::newRow("disabled base") << int(G::Disabled) << int(R::Base) << QStringLiteral("50,50,50");
        QTest::newRow("active highlight") << int(G::Active) << int(R::Highlight) << QStringLiteral("49,79,120");
        QTest::newRow("inactive highlight") << int(G::Inactive) << int(R::Highlight) << QStringLiteral("54,54,54");
        QTest::newRow("disabled link") << int(G::Disabled) << int(R::Link) << QStringLiteral("48,140,198");
        QTest::newRow("alternate base") << EVERY_GROUP << int(R::AlternateBase) << QStringLiteral("152,152,152");
        QTest::newRow("tooltip base white") << EVERY_GROUP << int(R::ToolTipBase) << QStringLiteral("255,255,255");
        QTest::newRow("tooltip text black") << EVERY_GROUP << int(R::ToolTipText) << QStringLiteral("0,0,0");
        QTest::newRow("placeholder") << EVERY_GROUP << int(R::PlaceholderText) << QStringLiteral("95,95,95");
        QTest::newRow("light") << EVERY_GROUP << int(R::Light) << QStringLiteral("55,55,55");
        QTest::newRow("midlight") << EVERY_GROUP << int(R::Midlight) << QStringLiteral("52,52,52");
        QTest::newRow("mid") << EVERY_GROUP << int(R::Mid) << QStringLiteral("36,36,36");
        QTest::newRow("text") << EVERY_GROUP << int(R::Text) << QStringLiteral("255,255,255");
        QTest::newRow("inactive base") << int(G::Inactive) << int(R::Base) << QStringLiteral("23,23,23");
        QTest::newRow("window") << EVERY_GROUP << int(R::Window) << QStringLiteral("50,50,50");
        QTest::newRow("shadow") << EVERY_GROUP << int(R::Shadow) << QStringLiteral("0,0,0");
        QTest::newRow("disabled highlight") << int(G::Disabled) << int(R::Highlight) << QStringLiteral("54,54,54");
        QTest::newRow("highlighted text") << EVERY_GROUP << int(R::HighlightedText) << QStringLiteral("255,255,255");
        QTest::newRow("active link") << int(G::Active) << int(R::Link) << QStringLiteral("53,134,255");
        QTest::newRow("inactive link") << int(G::Inactive) << int(R::Link) << QStringLiteral("48,140,198");
        QTest::newRow("visited link") << EVERY_GROUP << int(R::LinkVisited) << QStringLiteral("255,0,255");
        QTest::newRow("no role") << EVERY_GROUP << int(R::NoRole) << QStringLiteral("0,0,0");
    }
    void dark_colours()
    {
        QFETCH(int, group);
        QFETCH(int, role);
        QFETCH(QString, colour);
        // Has to come before the theme is set, because that is when the starter builds its palette
        // from the application's.
        paint_application_palette_odd();
        AppStarter starter(qApp);
        starter.set_dark_theme();
        // The "button" row passes through here three times, the "active base" row once.
        for (G each : groups_of(group)) {
            QCOMPARE(rgb(QApplication::palette().color(each, R(role))), colour);
            // The stored palette is checked beside the active one because later switches to this
            // theme use the stored copy again.
            QCOMPARE(rgb(starter.dark_palette->color(each, R(role))), colour);
        }
        QCOMPARE(qApp->styleSheet(), DARK_TOOLTIP_RULE);
        // Going dark must not fill the light palette; it stays empty until a light start or the
        // first switch to light.
        QVERIFY(!starter.light_palette);
    }

    // Laid out like the dark table. Link shows why groups are listed apart: 9,79,209 when active,
    // 0,0,255 when inactive or disabled.
    void light_colours_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("colour");
        QTest::newRow("window text") << EVERY_GROUP << int(R::WindowText) << QStringLiteral("0,0,0");
        QTest::newRow("button") << EVERY_GROUP << int(R::Button) << QStringLiteral("236,236,236");
        QTest::newRow("mid") << EVERY_GROUP << int(R::Mid) << QStringLiteral("169,169,169");
        QTest::newRow("disabled base") << int(G::Disabled) << int(R::Base) << QStringLiteral("236,236,236");
        QTest::newRow("inactive base") << int(G::Inactive) << int(R::Base) << QStringLiteral("255,255,255");
        QTest::newRow("active highlight") << int(G::Active) << int(R::Highlight) << QStringLiteral("165,205,255");
        QTest::newRow("disabled highlight") << int(G::Disabled) << int(R::Highlight) << QStringLiteral("212,212,212");
        QTest::newRow("active link") << int(G::Active) << int(R::Link) << QStringLiteral("9,79,209");
        QTest::newRow("inactive link") << int(G::Inactive) << int(R::Link) << QStringLiteral("0,0,255");
        QTest::newRow("visited link") << EVERY_GROUP << int(R::LinkVisited) << QStringLiteral("255,0,255");
        QTest::newRow("placeholder") << EVERY_GROUP << int(R::PlaceholderText) << QStringLiteral("0,0,0");
        QTest::newRow("light") << EVERY_GROUP << int(R::Light) << QStringLiteral("255,255,255");
        QTest::newRow("midlight") << EVERY_GROUP << int(R::Midlight) << QStringLiteral("245,245,245");
        QTest::newRow("dark") << EVERY_GROUP << int(R::Dark) << QStringLiteral("191,191,191");
        QTest::newRow("text") << EVERY_GROUP << int(R::Text) << QStringLiteral("0,0,0");
        QTest::newRow("bright text") << EVERY_GROUP << int(R::BrightText) << QStringLiteral("255,255,255");
        QTest::newRow("button text") << EVERY_GROUP << int(R::ButtonText) << QStringLiteral("0,0,0");
        QTest::newRow("active base") << int(G::Active) << int(R::Base) << QStringLiteral("255,255,255");
        QTest::newRow("window") << EVERY_GROUP << int(R::Window) << QStringLiteral("236,236,236");
        QTest::newRow("shadow") << EVERY_GROUP << int(R::Shadow) << QStringLiteral("0,0,0");
        QTest::newRow("inactive highlight") << int(G::Inactive) << int(R::Highlight) << QStringLiteral("212,212,212");
        QTest::newRow("highlighted text") << EVERY_GROUP << int(R::HighlightedText) << QStringLiteral("0,0,0");
        QTest::newRow("disabled link") << int(G::Disabled) << int(R::Link) << QStringLiteral("0,0,255");
        QTest::newRow("alternate base") << EVERY_GROUP << int(R::AlternateBase) << QStringLiteral("245,245,245");
        QTest::newRow("tooltip base") << EVERY_GROUP << int(R::ToolTipBase) << QStringLiteral("255,255,255");
        QTest::newRow("tooltip text") << EVERY_GROUP << int(R::ToolTipText) << QStringLiteral("0,0,0");
        QTest::newRow("no role") << EVERY_GROUP << int(R::NoRole) << QStringLiteral("0,0,0");
    }
    void light_colours()
    {
        QFETCH(int, group);
        QFETCH(int, role);
        QFETCH(QString, colour);
        paint_application_palette_odd();
        AppStarter starter(qApp);
        // No light palette is stored at this point, so the call has to build one from the colour
        // table.
        starter.set_light_theme();
        for (G each : groups_of(group)) {
            QCOMPARE(rgb(QApplication::palette().color(each, R(role))), colour);
            QCOMPARE(rgb(starter.light_palette->color(each, R(role))), colour);
        }
        // The light theme clears every application style rule.
        QCOMPARE(qApp->styleSheet(), QString());
    }

    void light_start_keeps_the_application_palette()
    {
        desktop_is(false);
        QPalette start_palette = original;
        // This colour is in neither table, so finding it later proves that the palette came from
        // the application at the start.
        start_palette.setColor(R::Window, QColor(1, 2, 3));
        QApplication::setPalette(start_palette);
        AppStarter starter(qApp);
        starter.is_linux = true;
        // The return value tells whether the desktop is dark. On a light desktop the call only
        // stores the current palette, which is why the marker style sheet survives it.
        QCOMPARE(starter._set_theme(), false);
        QVERIFY(starter.light_palette);
        QVERIFY(!starter.dark_palette);
        QCOMPARE(rgb(starter.light_palette->color(R::Window)), QStringLiteral("1,2,3"));
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel { color: red; }"));  // untouched

        // Dark and back: the palette of the start comes back, not the light table.
        starter.set_dark_theme();
        QCOMPARE(rgb(QApplication::palette().color(R::Window)), QStringLiteral("50,50,50"));
        starter.set_light_theme();
        // The stored start palette wins over the light table, whose window colour would be
        // 236,236,236.
        QCOMPARE(rgb(QApplication::palette().color(R::Window)), QStringLiteral("1,2,3"));
        QCOMPARE(qApp->styleSheet(), QString());
    }

    // The counterpart of the light start: with a dark desktop there is no light palette worth
    // keeping, so the first switch to light falls back on the table.
    void dark_start_builds_light_table_later()
    {
        desktop_is(true);
        AppStarter starter(qApp);
        starter.is_linux = true;
        QCOMPARE(starter._set_theme(), true);
        QVERIFY(starter.dark_palette);
        QVERIFY(!starter.light_palette);
        starter.set_light_theme();
        QCOMPARE(rgb(QApplication::palette().color(R::Window)), QStringLiteral("236,236,236"));
        // Back to dark: the stored palette again, placeholder set anew.
        starter.dark_palette->setColor(R::PlaceholderText, QColor(1, 1, 1));
        // Both changes go straight into the stored palette. The odd window colour must come back,
        // which shows that the table isn't built a second time, while the placeholder colour must
        // be set to 95,95,95 again on each switch.
        starter.dark_palette->setColor(R::Window, QColor(9, 9, 9));
        starter.set_dark_theme();
        QCOMPARE(rgb(QApplication::palette().color(R::PlaceholderText)), QStringLiteral("95,95,95"));
        QCOMPARE(rgb(QApplication::palette().color(R::Window)), QStringLiteral("9,9,9"));
    }

    // The light theme clears every application rule, also when no dark theme came before.
    void light_theme_alone_clears_the_style_sheet()
    {
        AppStarter starter(qApp);
        // _set_theme() hasn't run, so no start palette is stored and the colours come from the
        // table.
        starter.set_light_theme();
        QCOMPARE(qApp->styleSheet(), QString());
        QCOMPARE(rgb(QApplication::palette().color(R::Window)), QStringLiteral("236,236,236"));
    }

    void dark_twice_is_the_same()
    {
        AppStarter starter(qApp);
        starter.set_dark_theme();
        // A copy with its own values, which the second call can't change. That call takes the path
        // with a stored palette, and comparing whole palettes would reveal any role it altered.
        const QPalette first = QApplication::palette();
        starter.set_dark_theme();
        QCOMPARE(QApplication::palette(), first);
        QCOMPARE(qApp->styleSheet(), DARK_TOOLTIP_RULE);
    }

    // The column sets only what the desktop reports. It decides the name in front of each dumped
    // line and not the colours, which are the dark ones in both rows.
    void dump_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark desktop") << true;
        QTest::newRow("light desktop") << false;
    }
    void dump()
    {
        QFETCH(bool, dark);
        desktop_is(dark);
        AppStarter starter(qApp);
        starter.is_linux = true;
        // Run in both rows, since the dark palette has a role, ButtonText, that differs between
        // groups. The light desktop row therefore prints dark colours under the name
        // light_palette.
        starter.set_dark_theme();
        // Drops anything written while the theme was set, so that only the dump is checked.
        stdout_lines.clear();
        starter._print_palette();
        const QString prefix = QStringLiteral("self.") + (dark ? QStringLiteral("dark_palette") : QStringLiteral("light_palette")) + QLatin1Char('.');
        for (const QString &line : std::as_const(stdout_lines))
            QVERIFY2(line.startsWith(prefix), qPrintable(line));
        // Same in every group: one line; different in any group: four, in group order.
        QVERIFY(stdout_lines.contains(prefix + QStringLiteral("setColor(QPalette.ColorRole.Window, QColor(50, 50, 50))  # generated code")));
        const QString by_group = QStringLiteral("  # generated code - changes by color group!");
        // The comma ends the role name, so a role whose name merely begins the same way can't
        // match.
        const QStringList button_text = stdout_lines.filter(QStringLiteral("ColorRole.ButtonText,"));
        // The Current group is printed last and repeats the colour of the active group, white,
        // although Inactive just before it is black.
        QCOMPARE(button_text, (QStringList{
            prefix + QStringLiteral("setColor(QPalette.ColorGroup.Active, QPalette.ColorRole.ButtonText, QColor(255, 255, 255))") + by_group,
            prefix + QStringLiteral("setColor(QPalette.ColorGroup.Disabled, QPalette.ColorRole.ButtonText, QColor(255, 255, 255))") + by_group,
            prefix + QStringLiteral("setColor(QPalette.ColorGroup.Inactive, QPalette.ColorRole.ButtonText, QColor(0, 0, 0))") + by_group,
            prefix + QStringLiteral("setColor(QPalette.ColorGroup.Current, QPalette.ColorRole.ButtonText, QColor(255, 255, 255))") + by_group,
        }));
        QCOMPARE(stdout_lines.filter(QStringLiteral("ColorRole.NoRole,")).size(), 1);
        // NColorRoles and All are a count and a wildcard in Qt's enums, not entries of a palette,
        // so they must not be dumped.
        QVERIFY(stdout_lines.filter(QStringLiteral("NColor")).isEmpty());
        QVERIFY(stdout_lines.filter(QStringLiteral("ColorGroup.All")).isEmpty());
        // The roles come in ascending order of their values, each once (its lines together).
        const QString marker = QStringLiteral("ColorRole.");
        QStringList roles;
        for (const QString &line : std::as_const(stdout_lines)) {
            // Cuts out the text between the marker and the next comma: "ColorRole.Window,
            // QColor(50" gives "Window".
            const qsizetype from = line.indexOf(marker) + marker.size();
            const QString role = line.mid(from, line.indexOf(QLatin1Char(','), from) - from);
            // Drops a repeat only when it directly follows the same role. The four ButtonText
            // lines give one entry, but a role that came back further down would be listed twice
            // and fail the comparison.
            if (roles.isEmpty() || roles.last() != role)
                roles << role;
        }
        // Follows the numeric values of Qt's ColorRole, which is why NoRole stands between
        // AlternateBase and ToolTipBase and not at an end.
        QStringList expected_roles{"WindowText", "Button", "Light", "Midlight", "Dark", "Mid", "Text",
                                   "BrightText", "ButtonText", "Base", "Window", "Shadow", "Highlight",
                                   "HighlightedText", "Link", "LinkVisited", "AlternateBase", "NoRole",
                                   "ToolTipBase", "ToolTipText", "PlaceholderText"};
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        // Qt added this role in 6.6 with a value above PlaceholderText, so it belongs at the end.
        expected_roles << QStringLiteral("Accent");
#endif
        QCOMPARE(roles, expected_roles);
    }

    // One component that differs in one group is enough for a line per group; a difference in
    // opacity alone is none.
    void dump_splits_on_any_one_component_data()
    {
        // Every row is compared with QColor(10, 20, 30) in the other groups. The first three
        // differ from it by 1 in one component; the last has the same components and only an
        // opacity of 128.
        QTest::addColumn<QColor>("inactive");
        QTest::addColumn<int>("lines");
        QTest::newRow("red") << QColor(11, 20, 30) << 4;
        QTest::newRow("green") << QColor(10, 21, 30) << 4;
        QTest::newRow("blue") << QColor(10, 20, 31) << 4;
        QTest::newRow("opacity only") << QColor(10, 20, 30, 128) << 1;
    }
    void dump_splits_on_any_one_component()
    {
        QFETCH(QColor, inactive);
        QFETCH(int, lines);
        desktop_is(false);
        QPalette palette = original;
        palette.setColor(R::Mid, QColor(10, 20, 30));
        // The call above sets the role in all three groups, so this one has to come second; Active
        // and Disabled then keep 10, 20, 30.
        palette.setColor(G::Inactive, R::Mid, inactive);
        QApplication::setPalette(palette);
        AppStarter starter(qApp);
        starter.is_linux = true;
        // No theme has been set here, so the dump shows the application's palette as prepared
        // above, under the light name that the light desktop gives it.
        starter._print_palette();
        // With the comma, the filter takes Mid and leaves out Midlight.
        const QStringList mid = stdout_lines.filter(QStringLiteral("ColorRole.Mid,"));
        QCOMPARE(mid.size(), lines);
        const QString prefix = QStringLiteral("self.light_palette.setColor(");
        if (lines == 1) {
            QCOMPARE(mid.first(), prefix + QStringLiteral("QPalette.ColorRole.Mid, QColor(10, 20, 30))  # generated code"));
        } else {
            // Lines come in the order Active, Disabled, Inactive, Current, so index 2 is the
            // changed group. In the "red" row it must read QColor(11, 20, 30).
            QCOMPARE(mid.at(2), prefix + QStringLiteral("QPalette.ColorGroup.Inactive, QPalette.ColorRole.Mid, QColor(%1, %2, %3))"
                                                         "  # generated code - changes by color group!")
                                             .arg(inactive.red()).arg(inactive.green()).arg(inactive.blue()));
        }
    }
};

// Creates the application object before the test object runs, which initTestCase() and every
// starter built on qApp depend on.
QTEST_MAIN(TestPalettes)
#include "tst_palettes.moc"
