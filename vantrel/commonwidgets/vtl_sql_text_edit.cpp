/*
 * Sets up a plain-text SQL editor with the code font, no line wrapping and a highlighter attached
 * to its document.
 */
#include "commonwidgets/vtl_sql_text_edit.h"

#include "commonwidgets/vtl_code_text_edit.h"
#include "commonwidgets/vtl_sql_highlighter.h"

#include <QTextOption>

namespace vantrel {

VTLSQLTextEdit::VTLSQLTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    apply_code_editor_font(this, 3);
    setWordWrapMode(QTextOption::NoWrap);
    highlighter = new VTLSQLHighlighter(document());
}

}  // namespace vantrel
