#pragma once
// A plain-text editor for Python code with highlighting and indentation keys. GUI thread.

#include <QPlainTextEdit>
#include <QStringList>

namespace vantrel {

class VTLPythonHighlighter;

// Return at a line end keeps the indentation (four more after a line opening a block),
// Tab inserts four spaces, Backspace on an indentation-only line removes up to four before
// the cursor, Home and End stay on the current line.
class VTLCodeTextEdit : public QPlainTextEdit {
public:
    explicit VTLCodeTextEdit(QWidget *parent = nullptr, bool highlight_triple_string = false);

    QStringList arr_indent_keywords;
    // Owned by the document.
    VTLPythonHighlighter *highlighter = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

// The code editors' font: "Courier New" where it exists, otherwise the system's
// fixed-width font, `extra_points` larger than the document's default.
void apply_code_editor_font(QPlainTextEdit *editor, int extra_points);

}  // namespace vantrel
