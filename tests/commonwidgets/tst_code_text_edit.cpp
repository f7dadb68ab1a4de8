// The code editors' keys, driven as a user types.
#include <QtTest>

#include "commonwidgets/vtl_code_text_edit.h"
#include "commonwidgets/vtl_python_highlighter.h"
#include "commonwidgets/vtl_sql_highlighter.h"
#include "commonwidgets/vtl_sql_text_edit.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextBlock>

using namespace vantrel;

namespace {

// Puts `text` into the editor with the cursor at its end.
void type_into(QPlainTextEdit &editor, const QString &text)
{
    // setPlainText drops the whole former text and leaves the cursor at the start, so the cursor
    // has to be moved afterwards. A second call in one test therefore begins from a clean
    // document.
    editor.setPlainText(text);
    editor.moveCursor(QTextCursor::End);
}

// A block is one line of the document, and its text comes without the line break, so the result
// compares directly with a line written out in a test.
QString line_of_cursor(QPlainTextEdit &editor) { return editor.textCursor().block().text(); }

// Ten narrow letters are measured against ten wide ones: equal totals mean that columns line up.
// The comparison allows a relative rounding error, as the advances are floating-point numbers.
bool has_even_advances(const QFont &font)
{
    const QFontMetricsF metrics(font);
    return qFuzzyCompare(metrics.horizontalAdvance(QStringLiteral("iiiiiiiiii")),
                         metrics.horizontalAdvance(QStringLiteral("WWWWWWWWWW")));
}

// "Courier New", or the system's fixed-width font where the font set puts a proportional one
// in its place.
bool is_code_family(const QFont &font)
{
    // family() gives the name that was asked for, not the font the machine found for it. That is
    // why the width checks are made apart from this one and print QFontInfo's family when they
    // fail.
    return font.family() == QStringLiteral("Courier New")
           || font.family() == QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

}  // namespace

// Qt Test calls each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. Every test builds its own editors, so no
// row depends on what another left behind. Keys are sent straight to the widget, and no test calls
// show().
class TestCodeTextEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // new_line holds only the white space expected after the break. A line's own indentation is
    // carried on, and a block-opening prefix adds four: "    if x > 1:" gives 4 + 4 = 8 spaces.
    void return_at_line_end_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("new_line");
        QTest::newRow("def opens a block") << "def f():" << "    ";
        QTest::newRow("indented assignment") << "    x = 1" << "    ";
        QTest::newRow("indented if") << "    if x > 1:" << "        ";
        // A leading tab is not carried on: the four spaces are just those that the opening "if "
        // adds, as after an unindented "def f():".
        QTest::newRow("tab-indented if") << "\tif x:" << "    ";
        // Indentation that begins with a space is passed on as spaces, a tab counting as one.
        QTest::newRow("space then tab") << " \tx = 1" << "  ";
        // The space and the tab count as two characters, and "for " adds four, so six spaces are
        // expected.
        QTest::newRow("space then tab, opening a block") << " \tfor x in y:" << "      ";
        // "else" is matched without a closing space or colon, so any line beginning with these
        // letters gets the four spaces. This row pins that down, unlike the rows for the other
        // prefixes.
        QTest::newRow("elsewhere starts with else") << "elsewhere = 1" << "    ";
        QTest::newRow("iffy needs the space of if") << "iffy = 1" << "";
        QTest::newRow("try") << "try:" << "    ";
        QTest::newRow("indented elif") << "    elif x:" << "        ";
        QTest::newRow("except") << "except:" << "    ";
        QTest::newRow("finally") << "finally:" << "    ";
        QTest::newRow("format needs the space of for") << "format = 1" << "";
        QTest::newRow("elifant needs the space of elif") << "elifant = 1" << "";
        // Each prefix is matched whole, its closing space or colon included.
        QTest::newRow("define needs the space of def") << "define = 1" << "";
        QTest::newRow("trying needs the colon of try") << "trying = 1" << "";
        QTest::newRow("exception needs the colon of except") << "exception = 1" << "";
        QTest::newRow("except with a type is no prefix") << "except ValueError:" << "";
        QTest::newRow("finally_done needs the colon of finally") << "finally_done = 1" << "";
        // A line of white space alone is indentation as a whole, so all six spaces pass to the
        // next line.
        QTest::newRow("blank line of six") << "      " << "      ";
        QTest::newRow("plain statement") << "x = 1" << "";
    }
    void return_at_line_end()
    {
        QFETCH(QString, text);
        QFETCH(QString, new_line);
        VTLCodeTextEdit editor;
        type_into(editor, text);
        QTest::keyClick(&editor, Qt::Key_Return);
        // The whole document is compared, so a change to the line above the break fails the test
        // as well as wrong indentation below it.
        QCOMPARE(editor.toPlainText(), text + QStringLiteral("\n") + new_line);
        // The cursor must stand behind the inserted indentation, ready for typing. The size of
        // new_line is that column because the new line holds nothing else.
        QCOMPARE(editor.textCursor().positionInBlock(), new_line.size());
    }

    void enter_key_indents_like_return()
    {
        VTLCodeTextEdit editor;
        type_into(editor, QStringLiteral("for row in rows:"));
        // Key_Enter is the key of the number pad and has a key code of its own, so an editor that
        // handles only Key_Return would fail here.
        QTest::keyClick(&editor, Qt::Key_Enter);
        QCOMPARE(editor.toPlainText(), QStringLiteral("for row in rows:\n    "));
    }

    // The end of any line counts, not only the end of the document.
    void return_at_the_end_of_an_inner_line_indents()
    {
        VTLCodeTextEdit editor;
        editor.setPlainText(QStringLiteral("    if x:\n    y = 2"));
        QTextCursor cursor = editor.textCursor();
        // Four spaces and the five characters of "if x:" make position 9, the end of the first
        // line.
        cursor.setPosition(9);  // after "    if x:"
        editor.setTextCursor(cursor);
        QTest::keyClick(&editor, Qt::Key_Return);
        // The new line has 4 + 4 = 8 spaces and goes between the two lines; the line below keeps
        // its own four.
        QCOMPARE(editor.toPlainText(), QStringLiteral("    if x:\n        \n    y = 2"));
        QCOMPARE(editor.textCursor().blockNumber(), 1);
        QCOMPARE(editor.textCursor().positionInBlock(), 8);
    }

    void return_inside_a_line_breaks_it_plainly()
    {
        VTLCodeTextEdit editor;
        type_into(editor, QStringLiteral("    def f(): pass"));
        QTextCursor cursor = editor.textCursor();
        // Four spaces and the eight characters of "def f():" make position 12. The text before the
        // cursor opens a block, but " pass" still follows, so this is not the end of the line.
        cursor.setPosition(12);  // after "def f():"
        editor.setTextCursor(cursor);
        QTest::keyClick(&editor, Qt::Key_Return);
        // No indentation is added: the single space on the second line is the one that stood
        // before "pass".
        QCOMPARE(editor.toPlainText(), QStringLiteral("    def f():\n pass"));
    }

    void typed_function_body_follows_the_indentation()
    {
        VTLCodeTextEdit editor;
        QTest::keyClicks(&editor, QStringLiteral("def f(x):"));
        QTest::keyClick(&editor, Qt::Key_Return);
        QTest::keyClicks(&editor, QStringLiteral("if x:"));
        QTest::keyClick(&editor, Qt::Key_Return);
        QTest::keyClicks(&editor, QStringLiteral("return 1"));
        // The indentation builds up from line to line: four spaces after the def line, then 4 + 4
        // = 8 after the indented if. No space of it was typed by the test.
        QCOMPARE(editor.toPlainText(), QStringLiteral("def f(x):\n    if x:\n        return 1"));
    }

    void tab_inserts_four_spaces()
    {
        VTLCodeTextEdit editor;
        type_into(editor, QStringLiteral("x"));
        QTest::keyClick(&editor, Qt::Key_Tab);
        QCOMPARE(editor.toPlainText(), QStringLiteral("x    "));
        QVERIFY(!editor.toPlainText().contains(QLatin1Char('\t')));
    }

    void tab_replaces_the_selection()
    {
        VTLCodeTextEdit editor;
        type_into(editor, QStringLiteral("abc"));
        editor.selectAll();
        QTest::keyClick(&editor, Qt::Key_Tab);
        QCOMPARE(editor.toPlainText(), QStringLiteral("    "));
    }

    // Shift+Tab arrives as Backtab and is the base editor's: no four spaces.
    void backtab_goes_to_the_base_editor()
    {
        VTLCodeTextEdit editor;
        QPlainTextEdit plain;
        // Both editors get the same text and key, so the expected result is whatever
        // QPlainTextEdit does with Backtab rather than a fixed string. The cast gives the list a
        // single element type, without which the loop would not compile.
        for (QPlainTextEdit *e : {static_cast<QPlainTextEdit *>(&editor), &plain}) {
            type_into(*e, QStringLiteral("    x"));
            QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier);
        }
        QCOMPARE(editor.toPlainText(), plain.toPlainText());
        // Matching the plain editor is not enough by itself: this also rules out the text that the
        // Tab handling would leave.
        QVERIFY(!editor.toPlainText().endsWith(QStringLiteral("x    ")));
    }

    // Shift, Ctrl or Alt held with one of the editor's keys changes nothing: the key is
    // handled as the plain key would be.
    void modifiers_do_not_change_the_key_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("after");
        QTest::newRow("ctrl+tab") << "x" << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "x    ";
        QTest::newRow("alt+tab") << "x" << int(Qt::Key_Tab) << int(Qt::AltModifier) << "x    ";
        // This sends Key_Tab itself with Shift held, which is a different event from the Backtab
        // of the test above, and so it does insert four spaces.
        QTest::newRow("shift with tab") << "x" << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << "x    ";
        QTest::newRow("shift+backspace on eight spaces") << "        " << int(Qt::Key_Backspace)
                                                         << int(Qt::ShiftModifier) << "    ";
        QTest::newRow("shift+return after def") << "def f():" << int(Qt::Key_Return) << int(Qt::ShiftModifier)
                                                << "def f():\n    ";
        QTest::newRow("shift+enter after indented line") << "    x = 1" << int(Qt::Key_Enter)
                                                         << int(Qt::ShiftModifier) << "    x = 1\n    ";
    }
    void modifiers_do_not_change_the_key()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, after);
        VTLCodeTextEdit editor;
        type_into(editor, text);
        QTest::keyClick(&editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(editor.toPlainText(), after);
        QVERIFY(!editor.toPlainText().contains(QLatin1Char('\t')));
    }

    // Four characters go at once only when the line is nothing but white space and at least four
    // of it stand before the cursor. Otherwise one goes, as with three spaces or with "    x = 1".
    void backspace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::newRow("eight spaces") << "        " << "    ";
        // The line is emptied but its line break stays, so a further Backspace would be needed to
        // join it to "x".
        QTest::newRow("four spaces") << "x\n    " << "x\n";
        QTest::newRow("three spaces") << "   " << "  ";
        QTest::newRow("text") << "    x = 1" << "    x = ";
        // Tabs are white space like spaces, each one character of the count.
        QTest::newRow("four tabs") << "x\n\t\t\t\t" << "x\n";
        QTest::newRow("three tabs") << "\t\t\t" << "\t\t";
        // Five white-space characters lose the last four, one space and three tabs, and the first
        // space remains.
        QTest::newRow("spaces and tabs") << "x\n  \t\t\t" << "x\n ";
    }
    void backspace()
    {
        QFETCH(QString, text);
        QFETCH(QString, after);
        VTLCodeTextEdit editor;
        type_into(editor, text);
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(editor.toPlainText(), after);
    }

    // The four-fold Backspace of an indentation-only line removes indentation before the
    // cursor and nothing else: never text of the line above, never more than a selection.
    void backspace_stays_within_the_indentation_data()
    {
        // Positions count from the start of the document, with each line break as one character.
        // Where anchor and position are equal there is no selection.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("after");
        // Position 6 is column 0 of the second line. No indentation stands before the cursor, so
        // only the line break goes and the four spaces move up behind "x = 1".
        QTest::newRow("column 0 joins the lines plainly") << "x = 1\n    " << 6 << 6 << "x = 1    ";
        // The second line starts at position 2, so position 4 is column 2. Only two spaces stand
        // before the cursor; they go, and six of the eight are left.
        QTest::newRow("column 2 of eight spaces") << "x\n        " << 4 << 4 << "x\n      ";
        // Position 8 is column 6, with enough spaces before it for the full four: 8 - 4 = 4 are
        // left.
        QTest::newRow("column 6 of eight spaces") << "x\n        " << 8 << 8 << "x\n    ";
        // The selection runs from before "c" to the end of the spaces. Exactly that goes, the line
        // break included.
        QTest::newRow("selection from the line above") << "abc\n    " << 2 << 8 << "ab";
        // Two of the eight spaces are selected, so six are left: a selection is not widened to
        // four.
        QTest::newRow("selection inside the spaces") << "x\n        " << 8 << 10 << "x\n      ";
    }
    void backspace_stays_within_the_indentation()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        VTLCodeTextEdit editor;
        editor.setPlainText(text);
        QTextCursor cursor = editor.textCursor();
        // This first call moves the anchor too; the next one keeps it there and moves only the
        // position, which makes the selection.
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        QTest::keyClick(&editor, Qt::Key_Backspace);
        // QTEST reads the expected value from the named column of the current row, so "after"
        // needs no QFETCH but must match the column's name.
        QTEST(editor.toPlainText(), "after");
    }

    // On a line with other text Backspace is the base editor's: a selection goes as a whole.
    void backspace_removes_the_selection()
    {
        VTLCodeTextEdit editor;
        type_into(editor, QStringLiteral("    x = 1"));
        QTextCursor cursor = editor.textCursor();
        // Moving left by three from the end selects "= 1". The space after "x" is outside the
        // selection and must survive.
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 3);
        editor.setTextCursor(cursor);
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(editor.toPlainText(), QStringLiteral("    x "));
    }

    void backspace_at_start_of_first_indented_line_deletes_nothing()
    {
        VTLCodeTextEdit editor;
        type_into(editor, QStringLiteral("    "));
        // The line is all indentation, but nothing of it stands before the cursor, and there is no
        // line above to join.
        editor.moveCursor(QTextCursor::Start);
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(editor.toPlainText(), QStringLiteral("    "));
    }

    void home_and_end_stay_on_the_line_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("line");
        // Positions are counted in the text that the test sets. The lines start at 0, 8 and 18, so
        // 2, 12 and 20 each fall on the first letter after the indentation.
        const struct {
            const char *name;
            int position;
            const char *line;
        } lines[] = {{"middle line", 12, "    x = 1"}, {"first line", 2, "  first"}, {"last line", 20, "  last"}};
        const struct {
            const char *name;
            Qt::KeyboardModifiers modifiers;
        } keys[] = {{"plain", Qt::NoModifier}, {"ctrl", Qt::ControlModifier}, {"shift", Qt::ShiftModifier}};
        // Each line is combined with each modifier, which gives nine rows.
        for (const auto &l : lines) {
            for (const auto &k : keys)
                QTest::addRow("%s, %s", l.name, k.name)
                    << int(k.modifiers) << l.position << QString::fromLatin1(l.line);
        }
    }
    void home_and_end_stay_on_the_line()
    {
        QFETCH(int, modifiers);
        QFETCH(int, position);
        QFETCH(QString, line);
        VTLCodeTextEdit editor;
        editor.setPlainText(QStringLiteral("  first\n    x = 1\n  last"));
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(position);  // inside the line, past its indentation
        editor.setTextCursor(cursor);

        // In a plain editor Ctrl+Home goes to the start of the document and Shift+Home selects.
        // Here both must act as Home alone, which the line and selection checks below tell apart.
        QTest::keyClick(&editor, Qt::Key_Home, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(line_of_cursor(editor), line);
        QCOMPARE(editor.textCursor().positionInBlock(), 0);  // column 0, not the first letter
        QVERIFY(!editor.textCursor().hasSelection());

        // End starts from column 0, where Home left the cursor, so it has to cross the whole line.
        QTest::keyClick(&editor, Qt::Key_End, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(line_of_cursor(editor), line);
        QCOMPARE(editor.textCursor().positionInBlock(), line.size());
        QVERIFY(!editor.textCursor().hasSelection());
    }

    void code_editor_setup_data()
    {
        // When given is false the editor is built without arguments, which tests the default of
        // the flag rather than a false passed in.
        QTest::addColumn<bool>("given");
        QTest::addColumn<bool>("triple_strings");
        QTest::newRow("default") << false << false;
        QTest::newRow("triple strings") << true << true;
    }
    void code_editor_setup()
    {
        QFETCH(bool, given);
        QFETCH(bool, triple_strings);
        QPlainTextEdit plain;
        // The default size differs between machines, so it is read from a plain editor and the
        // code editor's size is checked as a difference from it.
        const int default_size = plain.document()->defaultFont().pointSize();
        std::unique_ptr<VTLCodeTextEdit> made =
            given ? std::make_unique<VTLCodeTextEdit>(nullptr, true) : std::make_unique<VTLCodeTextEdit>();
        VTLCodeTextEdit &editor = *made;
        // A failed QVERIFY leaves the test function, so the lines below do not reach through a
        // null highlighter.
        QVERIFY(editor.highlighter);
        // The flag reaches the highlighter unchanged, the default included.
        QCOMPARE(editor.highlighter->highlight_triple_string, triple_strings);
        // The highlighter must be attached to this editor's own document, or the text shown would
        // stay uncoloured.
        QCOMPARE(editor.highlighter->document(), editor.document());
        QCOMPARE(editor.wordWrapMode(), QTextOption::NoWrap);
        const QFont font = editor.document()->defaultFont();
        QCOMPARE(font.pointSize(), default_size + 6);
        QCOMPARE(font.weight(), QFont::Medium);
        QVERIFY2(is_code_family(font), qPrintable(font.family()));
        // Whatever font the machine resolves it to, code lines up: narrow and wide letters
        // take the same room. (Font sets differ in the fixed-pitch flag they report, so the
        // flag proves nothing.)
        if (!has_even_advances(QFontDatabase::systemFont(QFontDatabase::FixedFont)))
            QSKIP("This machine has no fixed-width font at all");
        // The message names the font that was really found, since the requested name would not
        // explain uneven widths.
        QVERIFY2(has_even_advances(font), qPrintable(QFontInfo(font).family()));
    }

    void sql_editor_keeps_plain_keys()
    {
        QPlainTextEdit plain;
        const int default_size = plain.document()->defaultFont().pointSize();
        VTLSQLTextEdit editor;
        QVERIFY(editor.highlighter);
        QCOMPARE(editor.highlighter->document(), editor.document());
        QCOMPARE(editor.document()->defaultFont().pointSize(), default_size + 3);
        QCOMPARE(editor.document()->defaultFont().weight(), QFont::Medium);
        QCOMPARE(editor.wordWrapMode(), QTextOption::NoWrap);
        type_into(editor, QStringLiteral("    SELECT a"));
        QTest::keyClick(&editor, Qt::Key_Return);
        // The new line is empty: unlike the code editor, this one does not carry the four spaces
        // on.
        QCOMPARE(editor.toPlainText(), QStringLiteral("    SELECT a\n"));
        // The same lined-up font as the code editor's, only smaller.
        const QFont font = editor.document()->defaultFont();
        QVERIFY2(is_code_family(font), qPrintable(font.family()));
        // The skip comes last because it ends the test: the checks above need no fixed-width font
        // and still run on such a machine.
        if (!has_even_advances(QFontDatabase::systemFont(QFontDatabase::FixedFont)))
            QSKIP("This machine has no fixed-width font at all");
        QVERIFY2(has_even_advances(font), qPrintable(QFontInfo(font).family()));
    }

    // The SQL editor leaves Tab to the plain editor: a tab character, not four spaces, and
    // Backspace on an indented line removes one character.
    void sql_editor_keeps_tab_and_backspace_plain()
    {
        VTLSQLTextEdit editor;
        type_into(editor, QStringLiteral("SELECT"));
        QTest::keyClick(&editor, Qt::Key_Tab);
        QCOMPARE(editor.toPlainText(), QStringLiteral("SELECT\t"));
        // This replaces the whole text, so the tab inserted above plays no part in the Backspace
        // check.
        type_into(editor, QStringLiteral("        "));
        QTest::keyClick(&editor, Qt::Key_Backspace);
        // One of eight spaces goes; the code editor would leave four.
        QCOMPARE(editor.toPlainText(), QStringLiteral("       "));
    }
};

// The macro supplies main() with the application object that widgets need. The class is declared
// in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestCodeTextEdit)
#include "tst_code_text_edit.moc"
