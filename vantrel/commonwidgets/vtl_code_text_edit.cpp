#include "commonwidgets/vtl_code_text_edit.h"

#include "commonwidgets/vtl_python_highlighter.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextOption>

#include <algorithm>

namespace vantrel {

namespace {

bool has_even_advances(const QFont &font)
{
    // What the reader sees: narrow and wide letters take the same room. The font's own
    // fixed-pitch flag is not trusted; some monospaced substitutes leave it unset.
    const QFontMetricsF metrics(font);
    return qFuzzyCompare(metrics.horizontalAdvance(QStringLiteral("iiiiiiiiii")),
                         metrics.horizontalAdvance(QStringLiteral("WWWWWWWWWW")));
}

}  // namespace

void apply_code_editor_font(QPlainTextEdit *editor, int extra_points)
{
    QFont font = editor->document()->defaultFont();
    font.setFamily(QStringLiteral("Courier New"));
    // "Courier New" is often missing on Linux: let Qt pick a fixed-width font then.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setWeight(QFont::Medium);
    font.setPointSize(font.pointSize() + extra_points);
    // The font set may put a proportional font in its place; code then gets the system's
    // fixed-width font.
    if (!has_even_advances(font))
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    editor->document()->setDefaultFont(font);
}

VTLCodeTextEdit::VTLCodeTextEdit(QWidget *parent, bool highlight_triple_string) : QPlainTextEdit(parent)
{
    arr_indent_keywords = {QStringLiteral("def "),  QStringLiteral("if "),   QStringLiteral("else"),
                           QStringLiteral("elif "), QStringLiteral("for "),  QStringLiteral("try:"),
                           QStringLiteral("except:"), QStringLiteral("finally:")};
    apply_code_editor_font(this, 6);
    setWordWrapMode(QTextOption::NoWrap);
    highlighter = new VTLPythonHighlighter(document(), highlight_triple_string);
}

void VTLCodeTextEdit::keyPressEvent(QKeyEvent *e)
{
    static const QString indent = QStringLiteral("    ");
    const int key = e->key();
    const QString current_line = textCursor().block().text();
    qsizetype first = 0;
    while (first < current_line.size() && current_line.at(first).isSpace())
        ++first;
    const QString l_strip_current_line = current_line.mid(first);
    const qsizetype spaces_at_left = current_line.size() - l_strip_current_line.size();

    if (textCursor().atBlockEnd() && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        QPlainTextEdit::keyPressEvent(e);
        for (const QString &keyword : arr_indent_keywords) {
            if (l_strip_current_line.startsWith(keyword)) {
                insertPlainText(indent);
                break;
            }
        }
        if (current_line.startsWith(QLatin1Char(' ')))
            insertPlainText(QString(spaces_at_left, QLatin1Char(' ')));
    } else if (key == Qt::Key_Tab) {
        insertPlainText(indent);
    } else if (key == Qt::Key_Backspace) {
        // Four at a time only removes indentation before the cursor: from the start of the
        // line the extra presses would join it to the line above and eat that line's text, and
        // after a selection has gone they would eat text nobody selected. So the count stops
        // at the start of the line, and a selection takes one press.
        const QTextCursor cursor = textCursor();
        int times = 1;
        if (l_strip_current_line.isEmpty() && spaces_at_left >= 4 && !cursor.hasSelection())
            times = std::max(1, std::min(4, cursor.positionInBlock()));
        for (int i = 0; i < times; ++i)
            QPlainTextEdit::keyPressEvent(e);
    } else if (key == Qt::Key_Home || key == Qt::Key_End) {
        QTextCursor text_cursor = textCursor();
        text_cursor.movePosition(key == Qt::Key_Home ? QTextCursor::StartOfLine : QTextCursor::EndOfLine,
                                 QTextCursor::MoveAnchor, 1);
        setTextCursor(text_cursor);
    } else {
        QPlainTextEdit::keyPressEvent(e);
    }
}

}  // namespace vantrel
