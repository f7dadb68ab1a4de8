#pragma once
// The formula builder window: search, user-defined function editor, function tree,
// parameter grid, final formula and buttons. The generated class also keeps pointers to its
// spacer items, as uic writes every form; the dialog reaches only the widgets and layouts.
// uic also names each widget and layout as soon as it is made, before its margins, size
// policy, texts, icons and size constraint rather than after them. The function tree is the
// exception the other way round: uic gives it its header texts and its sample rows first (the
// rows' icons made before any row, and each child row's description before its name) and only
// then its name, size policy and view settings. Widgets of the same size policy share one
// policy object, given each widget's height-for-width flag just before it is set. Nothing
// reads an object name, a setting or an item's text while the form is built, so the finished
// form is the same either way, and the form stays as the form compiler writes it.

#include "ui_calc_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before (the form
// compiler would keep a name given earlier). Its text pass leaves the function tree unsorted,
// whatever it was before, so that categories and functions stay in the order the dialog
// inserts them. The generated setupUi calls the generated text pass, which is not virtual and
// puts back the sorting state it found, so setupUi switches the sorting off itself once the
// generated body is done, after its connection by name: that connection looks only at names and
// connects nothing here, so the tree ends unsorted all the same.
// The generator also fills param1ComboBox its own way: it appends the four items with their
// texts before making the combo editable and setting its current text, where a hand-written
// build would make it editable, set the current text and then append empty items named by
// index. Either way the combo ends editable with item 0 current and "Select column or type
// value" as its text, and the dialog hides the row before anything reads it.
class CalcLayout : public Ui::CalcLayout {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    CalcLayout() : Ui::CalcLayout() {}

    void setupUi(QDialog *FormulaDialog)
    {
        FormulaDialog->setObjectName(QString());
        Ui::CalcLayout::setupUi(FormulaDialog);
        functionsTreeWidget->setSortingEnabled(false);
    }
    void retranslateUi(QDialog *FormulaDialog)
    {
        Ui::CalcLayout::retranslateUi(FormulaDialog);
        functionsTreeWidget->setSortingEnabled(false);
    }
};

}  // namespace vantrel
