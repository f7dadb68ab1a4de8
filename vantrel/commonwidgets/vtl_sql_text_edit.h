#pragma once
// A plain-text editor for SQL with highlighting. GUI thread.

#include <QPlainTextEdit>

namespace vantrel {

class VTLSQLHighlighter;

class VTLSQLTextEdit : public QPlainTextEdit {
public:
    explicit VTLSQLTextEdit(QWidget *parent = nullptr);

    // Owned by the document.
    VTLSQLHighlighter *highlighter = nullptr;
};

}  // namespace vantrel
