// The generated forms of the data-preparation dialogs: names, sizes, texts and wiring.
#include "support/url_catcher.h"
#include <QtTest>

#include "forms/calc_layout.h"
#include "forms/credits_layout.h"
#include "forms/journal_layout.h"
#include "forms/merge_layout.h"
#include "forms/ordering_layout.h"
#include "forms/recipe_layout.h"
#include "forms/scriptout_layout.h"
#include "modeldialogs/form_structure.h"
#include "forms/spreadsheet_layout.h"
#include "forms/valuechooser_layout.h"
#include "commonwidgets/pick_any_value_dialog.h"
#include "prepdialogs/about_dialog.h"
#include "prepdialogs/activity_log_dialog.h"
#include "prepdialogs/formula_dialog.h"
#include "prepdialogs/join_dialog.h"
#include "prepdialogs/pick_unique_value_dialog.h"
#include "prepdialogs/sort_dialog.h"
#include "prepdialogs/steps_dialog.h"
#include "prepdialogs/xl_prep_dialog.h"

#include <QApplication>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QClipboard>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QTreeWidget>
#include <QPushButton>
#include <QGroupBox>
#include <QTextEdit>
#include <QGridLayout>
#include <QAbstractButton>
#include <QComboBox>
#include <QIcon>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <algorithm>
#include <iterator>
#include <memory>
#include <new>

using namespace vantrel;

namespace {

// Makes the named form object and hands it to `use`, which sets it up and works with it while
// it lives.
template <class Use>
void with_form(const QString &form, Use &&use)
{
    // The form classes are unrelated types, so the name is matched at run time and `use` is
    // compiled once for each of the nine branches. It has to be a generic callable, such as a
    // lambda taking `auto &ui`, and may name only members that every form has. The form object
    // dies at the end of its branch; the widgets it made live on as children of the dialog. A new
    // form needs a branch here before any test can name it.
    if (form == QLatin1String("ordering")) {
        OrderingLayout ui;
        use(ui);
    } else if (form == QLatin1String("merge")) {
        vantrel::Ui_join_dialog ui;
        use(ui);
    } else if (form == QLatin1String("recipe")) {
        RecipeLayout ui;
        use(ui);
    } else if (form == QLatin1String("valuechooser")) {
        ValuechooserLayout ui;
        use(ui);
    } else if (form == QLatin1String("spreadsheet")) {
        SpreadsheetLayout ui;
        use(ui);
    } else if (form == QLatin1String("journal")) {
        JournalLayout ui;
        use(ui);
    } else if (form == QLatin1String("credits")) {
        vantrel::Ui_about_dialog ui;
        use(ui);
    } else if (form == QLatin1String("scriptout")) {
        ScriptoutLayout ui;
        use(ui);
    } else if (form == QLatin1String("calc")) {
        CalcLayout ui;
        use(ui);
    } else {
        // QFAIL records the failure and returns from this helper alone. `use` is then never
        // called, so the caller goes on with a dialog that has no form on it.
        QFAIL(qPrintable(QStringLiteral("no form ") + form));
    }
}

// Builds the named form on the given dialog.
void set_up(const QString &form, QDialog *dialog)
{
    // Nothing of `ui` outlives this call. Callers find the widgets by object name with findChild,
    // or make the layout object themselves when they need its members.
    with_form(form, [dialog](auto &ui) { ui.setupUi(dialog); });
}

// Every text a user reads on the dialog, by object name: those the form-structure helper reads
// (field contents included), plus the rows of lists with their tips.
QMap<QString, QString> every_text(QDialog *dialog)
{
    // The map is keyed by object name, with the title under "window". Two snapshots compare with
    // one QCOMPARE, and a text that changed, vanished or was added makes them differ.
    QMap<QString, QString> texts = formstructure::texts_of(dialog);
    for (QListWidget *list : dialog->findChildren<QListWidget *>()) {
        QStringList rows;
        for (int row = 0; row < list->count(); ++row)
            rows << list->item(row)->text() + QLatin1Char('|') + list->item(row)->toolTip();
        // The suffix " rows" keeps this entry apart from one stored under the plain object name.
        // The pick-values samples, which have no tips, give "listWidget rows" the value "Item
        // 1|,Item 2|": text, bar, tip, with a comma between rows.
        texts.insert(list->objectName() + QStringLiteral(" rows"), rows.join(QLatin1Char(',')));
    }
    return texts;
}

// Puts `text` in place of every text that every_text reads, field contents too.
void overwrite_every_text(QDialog *dialog, const QString &text)
{
    // Rows and field contents are written after the helper has run, so the final state is the one
    // set here. Callers compare with a snapshot taken afterwards and not with `text` itself,
    // because a field may hold less than it was given.
    formstructure::overwrite_texts(dialog, text);
    for (QListWidget *list : dialog->findChildren<QListWidget *>())
        for (int row = 0; row < list->count(); ++row) {
            list->item(row)->setText(text);
            list->item(row)->setToolTip(text);
        }
    // A field with a length limit cuts the text: the spreadsheet form's row field takes 7
    // characters, so "Owner's text" is stored there as "Owner's".
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
        edit->setText(text);
    for (QPlainTextEdit *edit : dialog->findChildren<QPlainTextEdit *>())
        edit->setPlainText(text);
}

// Builds the named form on a new dialog (whose old name the form must replace).
std::unique_ptr<QDialog> build(const QString &form)
{
    // The caller owns the dialog and the dialog owns the widgets, so dropping the pointer removes
    // the whole form. The dialog is not shown here; tests that click, or that read visibility or
    // laid-out sizes, have to show it first.
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(QStringLiteral("before"));
    set_up(form, dialog.get());
    return dialog;
}

QStringList item_texts(QComboBox *combo)
{
    // A combo box without entries gives an empty list, which is what combo_items expects for the
    // sort form's column box.
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The layout named by the test row's "layout" holds the row's "items" and nothing more, in
// order; a grid among them has the given size and no stretched row or column.
void check_calc_layout(int grid_rows = 0, int grid_columns = 0)
{
    // QFETCH reads the running row by column name, so it works from a helper too; the calling test
    // must have a data function with "layout" and "items" columns of these types. A failed check
    // returns from this helper only, which is why the callers do nothing after calling it.
    QFETCH(QString, layout);
    QFETCH(QStringList, items);
    CalcLayout ui;
    QDialog dialog;
    ui.setupUi(&dialog);
    auto *found = dialog.findChild<QLayout *>(layout);
    QVERIFY2(found, qPrintable(layout));
    // Entries follow the order in which items were added. A widget or nested layout appears under
    // its name, a gap as "spacer 20x5", and an item of a grid with its cell, as in
    // "param1Label@2,0".
    QCOMPARE(formstructure::layout_items(found), items);
    // The two size arguments count only when the layout is a grid. For the grid rows the caller
    // passes the size that its highest cell implies: cell 4,2 counted from zero means 5 rows and 3
    // columns. Box layouts skip this block, so the defaults of 0 are never compared for them.
    if (auto *grid = qobject_cast<QGridLayout *>(found)) {
        QCOMPARE(grid->rowCount(), grid_rows);
        QCOMPARE(grid->columnCount(), grid_columns);
        for (int row = 0; row < grid->rowCount(); ++row)
            QCOMPARE(grid->rowStretch(row), 0);
        for (int column = 0; column < grid->columnCount(); ++column)
            QCOMPARE(grid->columnStretch(column), 0);
    }
}

}  // namespace

// A dialog whose slots are named after the forms' button box, as an owner may name them; each
// call records the dialog's result as the slot sees it.
class SlotNamedDialog : public QDialog {
    Q_OBJECT
public:
    // Grows in step with results_seen, one entry for each slot run, so a slot connected twice
    // would leave two entries after one click.
    QStringList calls;
    QList<int> results_seen;
public Q_SLOTS:
    // No connect call in these tests names this slot. Qt's connection by name finds it through the
    // pattern on_<object name>_<signal>, so it runs only if the form calls its box buttonBox and
    // makes that connection during set-up. Renaming the slot or the box breaks the link without a
    // compile error.
    void on_buttonBox_accepted()
    {
        calls << QStringLiteral("accepted");
        // Direct connections run in the order they were made. Reading Accepted here therefore
        // shows that the form had connected its own accept before the slots were connected by
        // name.
        results_seen << result();
    }
    void on_buttonBox_rejected()
    {
        calls << QStringLiteral("rejected");
        results_seen << result();
    }
};

// A window whose slots are named after objects of the formula form and their signals, as the
// toolkit's connection by name expects them.
class FormulaSlotNamedDialog : public QDialog {
    Q_OBJECT
public:
    QStringList calls;
public Q_SLOTS:
    void on_okPushButton_clicked() { calls << QStringLiteral("ok"); }
    // textEdited is sent for the user's typing and not for setText, and it carries the whole text
    // so far: typing "si" records "search s" and then "search si".
    void on_searchLineEdit_textEdited(const QString &text) { calls << QStringLiteral("search ") + text; }
    void on_testFormulaCheckBox_toggled(bool checked)
    {
        // The state is recorded as well as the call, so two clicks give "test on" and "test off"
        // and cannot be mistaken for one click handled twice.
        calls << (checked ? QStringLiteral("test on") : QStringLiteral("test off"));
    }
};

// Tests mostly come in pairs: a slot ending in _data fills a table, and Qt Test runs the slot of
// the same name once per row, with QFETCH reading the cells by column name. Tests that need only
// names go through build and findChild; those that need ui members or call retranslateUi again
// hold the layout object themselves. Every test makes its own dialogs. The two tests that unload
// the compiled-in images must load them again, because later tests in the same process compare
// pictures.
class TestForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void window_data()
    {
        // The formula form has no row here because it ends in plain push buttons, while window()
        // insists on a box named buttonBox. Its size and button row are checked by tests of its
        // own further down.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<int>("buttons");
        const int ok_cancel = int(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QTest::newRow("sort") << "ordering" << "SortDialog" << "Sort" << QSize(466, 279) << true << ok_cancel;
        QTest::newRow("join") << "merge" << "join_dialog" << "Join" << QSize(350, 426) << false << ok_cancel;
        QTest::newRow("steps") << "recipe" << "StepsDialog" << "Steps" << QSize(986, 643) << true << ok_cancel;
        QTest::newRow("pick values") << "valuechooser" << "PickValuesDialog" << "Pick Values" << QSize(384, 467)
                                     << false << ok_cancel;
        QTest::newRow("spreadsheet") << "spreadsheet" << "XLPrepDialog" << "Prepare data with Excel or Google Sheets"
                                     << QSize(611, 649) << false << int(QDialogButtonBox::Cancel);
        QTest::newRow("activity log") << "journal" << "ActivityLogDialog" << "Activity Log" << QSize(1370, 668)
                                      << false << int(QDialogButtonBox::Ok | QDialogButtonBox::Save);
        QTest::newRow("about") << "credits" << "about_dialog" << "About Vantrel AI" << QSize(395, 236) << false
                               << int(QDialogButtonBox::Ok);
        QTest::newRow("code export") << "scriptout" << "CodeExportDialog" << "Code Export" << QSize(490, 584)
                                     << false << ok_cancel;
    }
    void window()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QFETCH(bool, modal);
        // The dialog is never shown in this test, so the size compared below is the one setupUi
        // gave it, before any window system could change it.
        auto dialog = build(form);
        QCOMPARE(dialog->objectName(), name);
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->size(), size);
        QCOMPARE(dialog->isModal(), modal);
        // isModal() is true for window modality as well as for application modality. This line
        // tells the two apart and accepts only the application-wide kind for the modal forms.
        QCOMPARE(dialog->windowModality(), modal ? Qt::ApplicationModal : Qt::NonModal);
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(box);
        // Exactly these buttons: a form with Cancel only never accepts, one with OK only never rejects.
        QFETCH(int, buttons);
        // The whole flag set is compared as one number, so an extra button fails the row just as a
        // missing one does.
        QCOMPARE(int(box->standardButtons()), buttons);
        QCOMPARE(box->orientation(), Qt::Horizontal);
    }

    // Texts, tool tips and items that the dialogs and their users rely on.
    void texts_data()
    {
        // The property is named in the table, so one test serves labels, buttons and line edits
        // alike: each of them exposes "text" and "toolTip" through Qt's property system.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("expected");
        // Texts are compared character by character, so the space after the colon counts. The four
        // labels below it end at the colon.
        QTest::newRow("sort first label") << "ordering" << "label" << QByteArray("text") << "Sort by: ";
        QTest::newRow("sort second label") << "ordering" << "label_2" << QByteArray("text") << "Then by:";
        QTest::newRow("sort third label") << "ordering" << "label_3" << QByteArray("text") << "Then by:";
        QTest::newRow("sort fourth label") << "ordering" << "label_4" << QByteArray("text") << "Then by:";
        QTest::newRow("sort fifth label") << "ordering" << "label_5" << QByteArray("text") << "Then by:";
        QTest::newRow("join style label") << "merge" << "join_technique_label" << QByteArray("text") << "Join Style";
        QTest::newRow("join suffix") << "merge" << "suffix_edit" << QByteArray("text") << "_right";
        QTest::newRow("join summary") << "merge" << "add_summary_check" << QByteArray("text") << "Add summary column";
        QTest::newRow("join notes") << "merge" << "notes_label" << QByteArray("text") << "[notes]";
        // Blank lines and the spaces before the line breaks are part of the expected tip. The
        // adjacent literals join into one string, so a space lost at the end of one would change
        // the text.
        QTest::newRow("join help tip")
            << "merge" << "help_button" << QByteArray("toolTip")
            << "You can join any data that you load from two very different sources. \n \nChanges to the right "
               "worksheet:\nWhen you join from cloud data sources, either the original data or the last saved "
               "location is used for the right worksheet to offer a consistent and scalable join operation.\nYou "
               "can read more about this topic in the modern data pipelines help section.";
        QTest::newRow("join left title") << "merge" << "left_col_title_label" << QByteArray("text") << "Left column";
        QTest::newRow("join right title") << "merge" << "right_col_title_label" << QByteArray("text") << "Right column";
        QTest::newRow("join left worksheet") << "merge" << "left_ws_label" << QByteArray("text") << "Left Worksheet";
        QTest::newRow("join suffix label") << "merge" << "suffix_label" << QByteArray("text")
                                           << "Suffix for column name overlaps:";
        QTest::newRow("steps remove") << "recipe" << "removeStep" << QByteArray("text") << "Remove Step";
        QTest::newRow("steps remove tip") << "recipe" << "removeStep" << QByteArray("toolTip")
                                          << "Removes the selected step from the Worksheet data cleaning steps";
        QTest::newRow("steps remove all") << "recipe" << "removeAllSteps" << QByteArray("text") << "Remove all";
        // An empty expectation also pins something: this button has no tip, while its neighbour
        // "Remove Step" has one.
        QTest::newRow("steps remove all tip") << "recipe" << "removeAllSteps" << QByteArray("toolTip") << "";
        QTest::newRow("steps edit") << "recipe" << "viewEditStepPushButton" << QByteArray("text") << "Edit Step";
        QTest::newRow("steps edit dp") << "recipe" << "editDPPushButton" << QByteArray("text")
                                       << "Manually edit detected steps";
        QTest::newRow("steps errors") << "recipe" << "showDPErrorsPushButton" << QByteArray("text")
                                      << "Show Errors / Warnings";
        QTest::newRow("xl step 1") << "spreadsheet" << "label_10" << QByteArray("text") << "Step 1) Export to Excel";
        QTest::newRow("xl sampling") << "spreadsheet" << "label_11" << QByteArray("text") << "Sampling: ";
        QTest::newRow("xl step 2") << "spreadsheet" << "label_5" << QByteArray("text") << "Step 2) Edit in Excel";
        QTest::newRow("xl step 3") << "spreadsheet" << "label_9" << QByteArray("text") << "Step 3) Import changes";
        QTest::newRow("xl import tip") << "spreadsheet" << "importPushButton" << QByteArray("toolTip")
                                       << "Import an Excel file to detect changes, \nor import a previously detected "
                                          "changes file (*.dp)";
        QTest::newRow("xl export tip") << "spreadsheet" << "exportPushButton" << QByteArray("toolTip")
                                       << "Export to Excel with the necessary metadata \nto be able to detect changes later";
        QTest::newRow("xl step 3 text")
            << "spreadsheet" << "step3_definition_label" << QByteArray("text")
            << "Once done with Excel, you can import here and \nVantrel AI will detect the changes you made.\n\nYou can "
               "then review and apply the detected \nchanges to your worksheet..";
        QTest::newRow("xl import") << "spreadsheet" << "importPushButton" << QByteArray("text") << "Import from Excel";
        QTest::newRow("xl export") << "spreadsheet" << "exportPushButton" << QByteArray("text") << "Export to Excel";
        QTest::newRow("xl rows") << "spreadsheet" << "label_12" << QByteArray("text") << "rows";
        QTest::newRow("xl step 2 text")
            << "spreadsheet" << "step2_definition_label" << QByteArray("text")
            << "Analyze your data and make changes as usual. You can:\n - Delete, hide, rename columns\n - Filter values "
               "and sort\n - Manually update cells to fix data quality issues\n - Apply 200+ Excel formulas to create new "
               "columns\n - You can also use Google Sheets or other Excel compatible app";
        QTest::newRow("about title") << "credits" << "header_label" << QByteArray("text") << "About vantrel";
        QTest::newRow("about image") << "credits" << "header_img_label" << QByteArray("text") << "header_img";
    }
    void texts()
    {
        QFETCH(QString, form);
        QFETCH(QString, object);
        QFETCH(QByteArray, property);
        QFETCH(QString, expected);
        auto dialog = build(form);
        // findChild searches below the dialog and never returns the dialog itself, so the window's
        // own title cannot be a row of this table.
        QWidget *widget = dialog->findChild<QWidget *>(object);
        QVERIFY2(widget, qPrintable(object));
        // property() gives an invalid value for a name the class does not know, and that reads as
        // an empty string. A row that expects an empty text therefore needs a property name that
        // exists.
        QCOMPARE(widget->property(property.constData()).toString(), expected);
    }

    void combo_items_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QStringList>("items");
        // The first entry is blank on purpose in this expectation: it is the one selected at the
        // start, so a sort row begins without an order.
        QTest::newRow("sort order") << "ordering" << "sortOrderComboBox_3"
                                    << QStringList{"", "Sort A to Z", "Sort Z to A"};
        QTest::newRow("sort column") << "ordering" << "columnComboBox_1" << QStringList{};
        QTest::newRow("join style") << "merge" << "join_technique_combo"
                                    << QStringList{"Left (Default)", "Right", "Inner (Intersection)", "Outer (Union)",
                                                   "Cross (Cartesian)"};
        QTest::newRow("xl sampling") << "spreadsheet" << "samplingTechniqueComboBox" << QStringList{"Save All"};
    }
    void combo_items()
    {
        QFETCH(QString, form);
        QFETCH(QString, object);
        QFETCH(QStringList, items);
        auto dialog = build(form);
        auto *combo = dialog->findChild<QComboBox *>(object);
        QVERIFY(combo);
        QCOMPARE(item_texts(combo), items);
        // Qt selects the first entry when items go into an empty combo box, so a filled one stands
        // at 0 and an empty one at -1.
        QCOMPARE(combo->currentIndex(), items.isEmpty() ? -1 : 0);
        // The form's items are bare texts: the owners add pictures and data themselves.
        for (int i = 0; i < combo->count(); ++i) {
            QVERIFY2(combo->itemIcon(i).isNull(), qPrintable(combo->itemText(i)));
            QVERIFY2(!combo->itemData(i).isValid(), qPrintable(combo->itemText(i)));
        }
    }

    // Each sample row can be ticked and selected by the user and carries no other flag: it can
    // be neither edited nor dragged.
    void pick_values_rows_are_tickable_and_selectable_only_data()
    {
        // The row number, the text and the starting tick are all given, so the test also fixes
        // which sample comes first.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("checked");
        QTest::newRow("Item 1") << 0 << "Item 1" << int(Qt::Checked);
        QTest::newRow("Item 2") << 1 << "Item 2" << int(Qt::Unchecked);
    }
    void pick_values_rows_are_tickable_and_selectable_only()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(int, checked);
        QDialog dialog;
        ValuechooserLayout ui;
        ui.setupUi(&dialog);
        dialog.show();
        // Mouse and key events are sent below, so the test waits until the window is really on the
        // screen and laid out. Before that, visualItemRect could give a place that is not the
        // final one.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QListWidgetItem *item = ui.listWidget->item(row);
        QCOMPARE(item->text(), text);
        QCOMPARE(int(item->checkState()), checked);
        // A new QListWidgetItem can also be dragged by default, so the form has to set the flags
        // itself. The comparison is exact: a flag too many fails as well as one missing.
        QCOMPARE(item->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // A bare text with its tick: no picture, tip, font, colours or data of its own.
        for (const int role : {int(Qt::DecorationRole), int(Qt::ToolTipRole), int(Qt::StatusTipRole),
                               int(Qt::WhatsThisRole), int(Qt::FontRole), int(Qt::TextAlignmentRole),
                               int(Qt::BackgroundRole), int(Qt::ForegroundRole), int(Qt::SizeHintRole),
                               int(Qt::UserRole)})
            QVERIFY2(!item->data(role).isValid(), qPrintable(QString::number(role)));
        // A click on the row selects it; Space ticks or unticks it; F2 opens no editor.
        ui.listWidget->setFocus();
        // A click on the middle of the row falls on the item and away from the tick box at its
        // left end. It selects the row without ticking it, so the Space key below is the only
        // cause of the change in the check state.
        QTest::mouseClick(ui.listWidget->viewport(), Qt::LeftButton, {},
                          ui.listWidget->visualItemRect(item).center());
        QVERIFY(item->isSelected());
        QTest::keyClick(ui.listWidget, Qt::Key_Space);
        // The expected state is the opposite of the starting one: "Item 1" goes from ticked to
        // unticked and "Item 2" from unticked to ticked.
        QCOMPARE(int(item->checkState()), checked == Qt::Checked ? int(Qt::Unchecked) : int(Qt::Checked));
        QTest::keyClick(ui.listWidget, Qt::Key_F2);
        QVERIFY(!ui.listWidget->isPersistentEditorOpen(item));
        // The default delegate edits an item's text in a QLineEdit placed under the view, so
        // finding none shows that F2 opened no editor.
        QVERIFY(!ui.listWidget->findChild<QLineEdit *>());
        QCOMPARE(item->text(), text);
    }

    // The check state, the flags and the sorting flag of the samples are read first, as the form
    // leaves them. The list and the title are then changed and retranslateUi is called, which must
    // not bring the first state back.
    void pick_values_sample_rows_and_retranslate_keep_sorting_and_titles()
    {
        QDialog dialog;
        ValuechooserLayout ui;
        ui.setupUi(&dialog);
        QCOMPARE(ui.listWidget->count(), 2);
        QCOMPARE(ui.listWidget->item(0)->text(), QStringLiteral("Item 1"));
        QCOMPARE(ui.listWidget->item(0)->checkState(), Qt::Checked);
        QCOMPARE(ui.listWidget->item(1)->checkState(), Qt::Unchecked);
        QCOMPARE(ui.listWidget->item(1)->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        QVERIFY(!ui.listWidget->isSortingEnabled());
        // The flag is turned away from the form's own value. Had it stayed off, a retranslateUi
        // that reset it to off could not be noticed.
        ui.listWidget->setSortingEnabled(true);
        dialog.setWindowTitle(QStringLiteral("Owner's title"));
        ui.retranslateUi(&dialog);
        QVERIFY(ui.listWidget->isSortingEnabled());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Owner's title"));
    }

    // A later retranslateUi leaves the rows the owner put in (texts, check states, order) and
    // the sorting flag as they were, whether sorting was on or off.
    void pick_values_later_retranslate_keeps_the_owners_rows_data()
    {
        // Both settings are needed. With sorting on, rewriting an item's text could move the row;
        // with sorting off, a pass that ends by switching sorting on would reorder the list.
        QTest::addColumn<bool>("sorting");
        QTest::addColumn<QStringList>("rows");  // the rows as the list holds them after filling
        QTest::newRow("sorting off") << false << QStringList{"north", "east", "Item 1"};
        // Upper-case letters come before lower-case ones in this ordering, so "Item 1" stands
        // ahead of "east" and "north".
        QTest::newRow("sorting on") << true << QStringList{"Item 1", "east", "north"};
    }
    void pick_values_later_retranslate_keeps_the_owners_rows()
    {
        QFETCH(bool, sorting);
        QFETCH(QStringList, rows);
        QDialog dialog;
        ValuechooserLayout ui;
        ui.setupUi(&dialog);
        // Filled as the owners do: the samples go, checkable rows of the owner's come in.
        ui.listWidget->clear();
        // Set before the rows go in, so that each one is put in its sorted place as it is added.
        // The same three texts then give either order expected by the table.
        ui.listWidget->setSortingEnabled(sorting);
        // One of the owner's texts equals a sample of the form, "Item 1". A pass that looked for
        // its samples by text would touch this row and be caught.
        for (const char *text : {"north", "east", "Item 1"}) {
            auto *item = new QListWidgetItem(QString::fromLatin1(text));
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            // Only "east" is ticked, so a row that moved without its tick, or a tick that stayed
            // at its old position, changes the snapshot.
            item->setCheckState(QByteArrayView(text) == "east" ? Qt::Checked : Qt::Unchecked);
            // The list takes ownership of the item, so nothing here deletes it.
            ui.listWidget->addItem(item);
        }
        // Text and tick are joined into one string per row, for example "east [x]" and "north".
        // Comparing two snapshots covers texts, ticks and order at once.
        const auto snapshot = [&ui] {
            QStringList shown;
            for (int row = 0; row < ui.listWidget->count(); ++row) {
                const QListWidgetItem *item = ui.listWidget->item(row);
                shown << item->text() + (item->checkState() == Qt::Checked ? QStringLiteral(" [x]") : QString());
            }
            return shown;
        };
        const QStringList before = snapshot();
        // Checked ahead of the loop, which indexes both lists with the same row number and would
        // run past the end of a shorter snapshot.
        QCOMPARE(before.size(), rows.size());
        // The prefix is compared and not the whole entry, because the snapshot may add " [x]"
        // while the table holds bare texts.
        for (int row = 0; row < rows.size(); ++row)
            QVERIFY2(before[row].startsWith(rows[row]), qPrintable(before[row]));
        ui.retranslateUi(&dialog);
        QCOMPARE(snapshot(), before);
        QCOMPARE(ui.listWidget->isSortingEnabled(), sorting);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Pick Values"));
    }

    // Each row clicks one standard button and names the result it must leave. Save has the accept
    // role in Qt just as OK has, so both buttons of the activity log end it as Accepted.
    void buttons_end_the_dialog_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("sort OK") << "ordering" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("sort Cancel") << "ordering" << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
        QTest::newRow("join OK") << "merge" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("join Cancel") << "merge" << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
        QTest::newRow("pick values OK") << "valuechooser" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("pick values Cancel") << "valuechooser" << int(QDialogButtonBox::Cancel)
                                            << int(QDialog::Rejected);
        QTest::newRow("log OK accepts") << "journal" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("steps OK") << "recipe" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("steps Cancel") << "recipe" << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
        QTest::newRow("log Save accepts") << "journal" << int(QDialogButtonBox::Save) << int(QDialog::Accepted);
        QTest::newRow("about OK") << "credits" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("spreadsheet Cancel") << "spreadsheet" << int(QDialogButtonBox::Cancel)
                                            << int(QDialog::Rejected);
        QTest::newRow("code export OK") << "scriptout" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("code export Cancel") << "scriptout" << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
    }
    void buttons_end_the_dialog()
    {
        QFETCH(QString, form);
        QFETCH(int, button);
        QFETCH(int, result);
        auto dialog = build(form);
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        // The about form has OK alone and the spreadsheet form Cancel alone; the others in the
        // table have two buttons. The count guards against a further button that no row clicks.
        QCOMPARE(box->buttons().size(), form == QLatin1String("credits") || form == QLatin1String("spreadsheet") ? 1 : 2);
        // Rejected is 0, which is also the result a new dialog starts with. With -1 in its place,
        // a Cancel button that did nothing cannot pass for one that rejected.
        dialog->setResult(-1);
        dialog->show();
        QTest::mouseClick(box->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
        QCOMPARE(dialog->result(), result);
        // accept() and reject() both hide the dialog, so this shows that it really ended and did
        // not merely have its result set. The check means something only because the dialog was
        // shown above.
        QVERIFY(!dialog->isVisible());
    }

    // An owner's own handler on the accepted signal runs after the dialog has accepted.
    void owner_handler_runs_after_accept_data()
    {
        QTest::addColumn<QString>("form");
        // The spreadsheet form is left out because its only button is Cancel, and this test clicks
        // OK.
        for (const char *form : {"ordering", "merge", "recipe", "valuechooser", "journal", "credits", "scriptout"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }
    void owner_handler_runs_after_accept()
    {
        QFETCH(QString, form);
        auto dialog = build(form);
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        // Three outcomes can be told apart: -2 means that the handler never ran, -1 that it ran
        // before the dialog accepted, and 1 that it ran after.
        int seen = -2;
        // Connected after setupUi, as an owner would do it. Qt calls direct connections in the
        // order they were made, so the form's own accept comes first.
        QObject::connect(box, &QDialogButtonBox::accepted, dialog.get(), [&] { seen = dialog->result(); });
        dialog->setResult(-1);
        dialog->show();
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(seen, int(QDialog::Accepted));
    }

    // retranslateUi sets no text: what the owner set afterwards stays as it is.
    void retranslate_keeps_the_owners_texts_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("label");
        QTest::newRow("sort") << "ordering" << "label_3";
        QTest::newRow("join") << "merge" << "suffix_label";
        QTest::newRow("steps") << "recipe" << "removeStep";
        // An empty label name marks a form that has no text label to try; for such a row only the
        // window title is checked.
        QTest::newRow("pick values") << "valuechooser" << "";
        QTest::newRow("spreadsheet") << "spreadsheet" << "label_10";
        QTest::newRow("activity log") << "journal" << "";
        QTest::newRow("about") << "credits" << "header_label";
        QTest::newRow("code export") << "scriptout" << "title_label";
    }
    void retranslate_keeps_the_owners_texts()
    {
        QFETCH(QString, form);
        QFETCH(QString, label);
        QDialog dialog;
        const auto changed = QStringLiteral("Owner's text");
        // The lambda takes `auto &ui`, so with_form can call it with any of the form types. It
        // needs the live object, because setupUi and the later retranslateUi have to be called on
        // the same one.
        auto check = [&](auto &ui) {
            ui.setupUi(&dialog);
            dialog.setWindowTitle(changed);
            QWidget *widget = label.isEmpty() ? nullptr : dialog.findChild<QWidget *>(label);
            // setProperty works through the property name, so the same line serves a QLabel and a
            // QPushButton without knowing which of them was found.
            if (widget)
                widget->setProperty("text", changed);
            ui.retranslateUi(&dialog);
            QCOMPARE(dialog.windowTitle(), changed);
            if (widget)
                QCOMPARE(widget->property("text").toString(), changed);
            // Catches a name in the table that matches no widget: the label would be given but the
            // pointer null, and the checks above would have been skipped without a word.
            QCOMPARE(bool(widget), !label.isEmpty());
        };
        with_form(form, check);
    }

    // A second retranslateUi puts back none of the form's texts, on any widget: titles, labels,
    // buttons, tool tips, combo and list items and field contents all stay as the owner left
    // them, and so does every tick the user changed.
    void retranslate_puts_back_no_text_data()
    {
        QTest::addColumn<QString>("form");
        // The formula form is not listed here; its text pass is covered by
        // formula_form_text_pass_sets_no_text and the tests after it.
        for (const char *form :
             {"ordering", "merge", "recipe", "valuechooser", "spreadsheet", "journal", "credits", "scriptout"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }
    void retranslate_puts_back_no_text()
    {
        QFETCH(QString, form);
        const auto changed = QStringLiteral("Owner's text");
        with_form(form, [&changed](auto &ui) {
            // Declared inside the lambda, so the dialog and its widgets are gone before with_form
            // lets go of the form object.
            QDialog dialog;
            ui.setupUi(&dialog);
            overwrite_every_text(&dialog, changed);
            // The snapshot is read back from the widgets after overwriting. It holds what they
            // kept, for example "Owner's" in the row field limited to 7 characters, and so it is
            // the right thing to compare with later.
            const QMap<QString, QString> owners = every_text(&dialog);
            // Shows that the overwriting reached the title. If it had changed nothing, both
            // snapshots would hold the form's own texts and the comparison below would prove
            // little.
            QCOMPARE(owners.value(QStringLiteral("window")), changed);
            // Every tick turned over from the one the form gave it.
            QMap<QString, bool> ticks;
            for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
                if (button->isCheckable()) {
                    // Inverting each tick makes it differ from the form's value, whichever that
                    // was, so a pass that set any tick again would be seen.
                    button->setChecked(!button->isChecked());
                    // The state is read back and not assumed, and stored under the object name
                    // because the loop below finds the button again by that name. A checkable
                    // button therefore needs a name of its own.
                    ticks.insert(button->objectName(), button->isChecked());
                }
            ui.retranslateUi(&dialog);
            QCOMPARE(every_text(&dialog), owners);
            for (auto tick = ticks.cbegin(); tick != ticks.cend(); ++tick)
                QVERIFY2(dialog.findChild<QAbstractButton *>(tick.key())->isChecked() == tick.value(),
                         qPrintable(tick.key()));
        });
    }

    // Properties the owners and users rely on, as setupUi leaves them.
    void properties_data()
    {
        // The expected value is a QVariant, so a single table can hold flags, numbers, sizes and
        // texts. Font and enum properties are turned into plain numbers by the test before they
        // are compared.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("join summary off") << "merge" << "add_summary_check" << QByteArray("checked") << QVariant(false);
        QTest::newRow("join advanced off") << "merge" << "advanced_button" << QByteArray("checked") << QVariant(false);
        QTest::newRow("join notes wrap") << "merge" << "notes_label" << QByteArray("wordWrap") << QVariant(true);
        QTest::newRow("join advanced shown")
            << "merge" << "advanced_options_widget" << QByteArray("visible") << QVariant(true);
        QTest::newRow("join notes shown") << "merge" << "notes_widget" << QByteArray("visible") << QVariant(true);
        // This row names the dialog itself and not a child, which the test has to look up in a
        // different way.
        QTest::newRow("join min width") << "merge" << "join_dialog" << QByteArray("minimumWidth") << QVariant(350);
        QTest::newRow("steps icons") << "recipe" << "stepsListWidget" << QByteArray("iconSize")
                                     << QVariant(QSize(20, 20));
        QTest::newRow("steps wrap") << "recipe" << "stepsListWidget" << QByteArray("wordWrap") << QVariant(true);
        QTest::newRow("steps focus") << "recipe" << "stepsListWidget" << QByteArray("focusPolicy")
                                     << QVariant::fromValue(int(Qt::StrongFocus));
        QTest::newRow("steps errors shown")
            << "recipe" << "showDPErrorsPushButton" << QByteArray("visible") << QVariant(true);
        QTest::newRow("steps edit dp enabled")
            << "recipe" << "editDPPushButton" << QByteArray("enabled") << QVariant(true);
        QTest::newRow("xl export icon") << "spreadsheet" << "exportPushButton" << QByteArray("iconSize")
                                        << QVariant(QSize(32, 32));
        QTest::newRow("xl import icon") << "spreadsheet" << "importPushButton" << QByteArray("iconSize")
                                        << QVariant(QSize(32, 32));
        QTest::newRow("xl import tip") << "spreadsheet" << "importPushButton" << QByteArray("toolTip")
                                       << QVariant(QStringLiteral("Import an Excel file to detect changes, \nor "
                                                                  "import a previously detected changes file (*.dp)"));
        QTest::newRow("log scroll bar") << "journal" << "activityLogsTextEdit" << QByteArray("verticalScrollBarPolicy")
                                        << QVariant::fromValue(int(Qt::ScrollBarAlwaysOn));
        QTest::newRow("log empty") << "journal" << "activityLogsTextEdit" << QByteArray("plainText")
                                   << QVariant(QString());
        // The expectation is a point size: the test reduces the font to that number, so family and
        // weight play no part in this row.
        QTest::newRow("about title font") << "credits" << "header_label" << QByteArray("font")
                                          << QVariant(14);
        // Two loops split the check boxes of the code export form into those that start ticked and
        // those that start clear, so a change of one default fails a row that carries the box's
        // name.
        for (const char *box : {"pandasCheckBox", "airflowCheckBox", "view_exported_code_check",
                                "save_conn_to_file_check"})
            QTest::addRow("code export %s on", box) << "scriptout" << box << QByteArray("checked") << QVariant(true);
        for (const char *box : {"daskCheckBox", "rapidsCheckBox", "rapidsDaskCheckBox", "sparkCheckBox",
                                "pythonLibCheckBox", "jupyterCheckBox", "save_cloud_credentials_check"})
            QTest::addRow("code export %s off", box) << "scriptout" << box << QByteArray("checked") << QVariant(false);
        QTest::newRow("code export picture cap") << "scriptout" << "header_img_label" << QByteArray("maximumSize")
                                                 << QVariant(QSize(50, 50));
        QTest::newRow("code export jupyter tip") << "scriptout" << "jupyterPushButton" << QByteArray("toolTip")
                                                 << QVariant(QString());
        QTest::newRow("code export template tip") << "scriptout" << "code_template_label" << QByteArray("toolTip")
                                                  << QVariant(QString());
        QTest::newRow("code export name") << "scriptout" << "export_name_edit" << QByteArray("text")
                                          << QVariant(QString());
    }
    void properties()
    {
        QFETCH(QString, form);
        QFETCH(QString, object);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, expected);
        auto dialog = build(form);
        // The "visible" property stays false for each widget until the window is shown, so the
        // rows that expect it to be true need this call.
        dialog->show();
        // findChild does not look at the dialog it is called on, so a row that names the dialog is
        // answered with the dialog itself.
        QWidget *widget = dialog->objectName() == object ? dialog.get() : dialog->findChild<QWidget *>(object);
        QVERIFY2(widget, qPrintable(object));
        // A QFont or an enum in a QVariant does not equal the plain number in the table, so those
        // properties are converted to int first. The others are compared as they come.
        QVariant value = widget->property(property.constData());
        if (property == "font")
            value = value.value<QFont>().pointSize();
        else if (property == "focusPolicy" || property == "verticalScrollBarPolicy")
            value = value.toInt();
        QCOMPARE(value, expected);
    }

    // However wide the dialog grows, capped widgets keep their widths.
    void wide_dialogs_keep_capped_widths_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("objects");
        QTest::addColumn<int>("cap");
        // Each cap is the greatest width the form allows: 300 for the sort columns, 500 for the
        // value list and 32 for the join pictures.
        QTest::newRow("sort columns") << "ordering"
                                      << QStringList{"columnComboBox_1", "columnComboBox_2", "columnComboBox_3",
                                                     "columnComboBox_4", "columnComboBox_5"}
                                      << 300;
        QTest::newRow("pick values list") << "valuechooser" << QStringList{"listWidget"} << 500;
        QTest::newRow("join pictures") << "merge"
                                       << QStringList{"left_ws_img_label", "right_ws_img_label",
                                                      "join_technique_img_label"}
                                       << 32;
    }
    void wide_dialogs_keep_capped_widths()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, objects);
        QFETCH(int, cap);
        auto dialog = build(form);
        // At 1800 pixels there is far more room than any of the caps needs, so a widget without
        // its limit would grow beyond it.
        dialog->resize(1800, 900);
        dialog->show();
        // Lays the dialog out at once. Without it the new geometry would arrive only when the
        // event loop handles the pending layout request.
        dialog->layout()->activate();
        for (const QString &name : objects) {
            auto *widget = dialog->findChild<QWidget *>(name);
            QVERIFY2(widget, qPrintable(name));
            // Equality is asked for, not just an upper limit: the widgets must also grow as far as
            // their cap lets them.
            QCOMPARE(widget->width(), cap);
        }
    }

    // The pick-values list takes every pixel of height the dialog gains; the buttons keep theirs.
    void pick_values_list_follows_the_dialogs_height()
    {
        // Each call builds a new dialog, so the second measurement cannot be influenced by the
        // size the first one had.
        const auto list_height = [](int dialog_height) {
            auto dialog = build(QStringLiteral("valuechooser"));
            dialog->resize(384, dialog_height);
            dialog->show();
            dialog->layout()->activate();
            return dialog->findChild<QListWidget *>(QStringLiteral("listWidget"))->height();
        };
        // The form's own height is the starting point; the second call adds 400, from 467 to 867,
        // and all 400 must go to the list. A layout that shared the gain with the button box would
        // leave the list short.
        const int low = list_height(467);
        QVERIFY(low > 0);
        QCOMPARE(list_height(867), low + 400);
    }

    // The sort, join, steps and pick-values forms as their dialogs get them: each object under its
    // name and class, in its parent and place, with its text.
    void sort_and_join_objects_data()
    {
        // The columns are object name, class, parent widget, place and text. A layout has no
        // parent widget of its own and is listed as "on" the widget it lies on, or by its place in
        // an outer layout.
        formstructure::add_object_columns();
        // "horizontalLayout_1 2" is the second item of that layout, counted from 1. The items of a
        // combo box are joined by bars, so "|Sort A to Z|Sort Z to A" starts with an empty entry.
        formstructure::add_object_rows("ordering", {
            {"SortDialog", "QDialog", "", "", "Sort"},
            {"verticalLayout", "QVBoxLayout", "", "on SortDialog", ""},
            {"horizontalLayout_1", "QHBoxLayout", "", "verticalLayout 1", ""},
            {"label", "QLabel", "SortDialog", "horizontalLayout_1 1", "Sort by: "},
            {"columnComboBox_1", "QComboBox", "SortDialog", "horizontalLayout_1 2", ""},
            {"sortOrderComboBox_1", "QComboBox", "SortDialog", "horizontalLayout_1 3", "|Sort A to Z|Sort Z to A"},
            {"horizontalLayout_2", "QHBoxLayout", "", "verticalLayout 2", ""},
            {"label_2", "QLabel", "SortDialog", "horizontalLayout_2 1", "Then by:"},
            {"columnComboBox_2", "QComboBox", "SortDialog", "horizontalLayout_2 2", ""},
            {"sortOrderComboBox_2", "QComboBox", "SortDialog", "horizontalLayout_2 3", "|Sort A to Z|Sort Z to A"},
            {"horizontalLayout_3", "QHBoxLayout", "", "verticalLayout 3", ""},
            {"label_3", "QLabel", "SortDialog", "horizontalLayout_3 1", "Then by:"},
            {"columnComboBox_3", "QComboBox", "SortDialog", "horizontalLayout_3 2", ""},
            {"sortOrderComboBox_3", "QComboBox", "SortDialog", "horizontalLayout_3 3", "|Sort A to Z|Sort Z to A"},
            {"horizontalLayout_4", "QHBoxLayout", "", "verticalLayout 4", ""},
            {"label_4", "QLabel", "SortDialog", "horizontalLayout_4 1", "Then by:"},
            {"columnComboBox_4", "QComboBox", "SortDialog", "horizontalLayout_4 2", ""},
            {"sortOrderComboBox_4", "QComboBox", "SortDialog", "horizontalLayout_4 3", "|Sort A to Z|Sort Z to A"},
            {"horizontalLayout_5", "QHBoxLayout", "", "verticalLayout 5", ""},
            {"label_5", "QLabel", "SortDialog", "horizontalLayout_5 1", "Then by:"},
            {"columnComboBox_5", "QComboBox", "SortDialog", "horizontalLayout_5 2", ""},
            {"sortOrderComboBox_5", "QComboBox", "SortDialog", "horizontalLayout_5 3", "|Sort A to Z|Sort Z to A"},
            {"buttonBox", "QDialogButtonBox", "SortDialog", "verticalLayout 6", "Ok,Cancel"},
        });
        // Places in a grid read as row, column and span. Gaps are not listed but do count:
        // advanced_button is item 3 of verticalLayout_2 because a spacer stands at 2, and
        // button_box_h_layout is item 7 after one at 6. A field shows its text and its placeholder
        // around a bar, so "_right|" has no placeholder.
        formstructure::add_object_rows("merge", {
            {"join_dialog", "QDialog", "", "", "Join"},
            {"verticalLayout_2", "QVBoxLayout", "", "on join_dialog", ""},
            {"gridLayout", "QGridLayout", "", "verticalLayout_2 1", ""},
            {"left_ws_img_label", "QLabel", "join_dialog", "gridLayout 0,0 1x1", "img"},
            {"right_col_title_label", "QLabel", "join_dialog", "gridLayout 4,4 1x1", "Right column"},
            {"join_technique_label", "QLabel", "join_dialog", "gridLayout 4,2 1x1", "Join Style"},
            {"left_col_combo", "QComboBox", "join_dialog", "gridLayout 5,0 1x1", ""},
            {"join_technique_combo", "QComboBox", "join_dialog", "gridLayout 5,2 1x1",
             "Left (Default)|Right|Inner (Intersection)|Outer (Union)|Cross (Cartesian)"},
            {"right_col_combo", "QComboBox", "join_dialog", "gridLayout 5,4 1x1", ""},
            {"right_ws_combo", "QComboBox", "join_dialog", "gridLayout 2,4 1x1", ""},
            {"right_ws_img_label", "QLabel", "join_dialog", "gridLayout 0,4 1x1", "img"},
            {"left_col_title_label", "QLabel", "join_dialog", "gridLayout 4,0 1x1", "Left column"},
            {"left_ws_label", "QLabel", "join_dialog", "gridLayout 2,0 1x1", "Left Worksheet"},
            {"join_technique_img_label", "QLabel", "join_dialog", "gridLayout 2,2 1x1", "img"},
            {"advanced_button", "QToolButton", "join_dialog", "verticalLayout_2 3", "Advanced Options"},
            {"advanced_options_widget", "QWidget", "join_dialog", "verticalLayout_2 4", ""},
            {"verticalLayout", "QVBoxLayout", "", "on advanced_options_widget", ""},
            {"horizontalLayout", "QHBoxLayout", "", "verticalLayout 1", ""},
            {"suffix_label", "QLabel", "advanced_options_widget", "horizontalLayout 1", "Suffix for column name overlaps:"},
            {"suffix_edit", "QLineEdit", "advanced_options_widget", "horizontalLayout 2", "_right|"},
            {"add_summary_check", "QCheckBox", "advanced_options_widget", "verticalLayout 2", "Add summary column"},
            {"notes_widget", "QWidget", "join_dialog", "verticalLayout_2 5", ""},
            {"notes_widget_v_layout", "QVBoxLayout", "", "on notes_widget", ""},
            {"notes_label", "QLabel", "notes_widget", "notes_widget_v_layout 1", "[notes]"},
            {"button_box_h_layout", "QHBoxLayout", "", "verticalLayout_2 7", ""},
            {"help_button", "QToolButton", "join_dialog", "button_box_h_layout 1", "?"},
            {"buttonBox", "QDialogButtonBox", "join_dialog", "button_box_h_layout 2", "Ok,Cancel"},
        });
        // The button box is the sixth item of the button row and not a row of its own below it.
        formstructure::add_object_rows("recipe", {
            {"StepsDialog", "QDialog", "", "", "Steps"},
            {"verticalLayout", "QVBoxLayout", "", "on StepsDialog", ""},
            {"stepsListWidget", "QListWidget", "StepsDialog", "verticalLayout 1", ""},
            {"horizontalLayout", "QHBoxLayout", "", "verticalLayout 2", ""},
            {"removeStep", "QPushButton", "StepsDialog", "horizontalLayout 1", "Remove Step"},
            {"removeAllSteps", "QPushButton", "StepsDialog", "horizontalLayout 2", "Remove all"},
            {"viewEditStepPushButton", "QPushButton", "StepsDialog", "horizontalLayout 3", "Edit Step"},
            {"editDPPushButton", "QPushButton", "StepsDialog", "horizontalLayout 4", "Manually edit detected steps"},
            {"showDPErrorsPushButton", "QPushButton", "StepsDialog", "horizontalLayout 5", "Show Errors / Warnings"},
            {"buttonBox", "QDialogButtonBox", "StepsDialog", "horizontalLayout 6", "Ok,Cancel"},
        });
        // The sample rows of the list are not part of the object's text here;
        // pick_values_rows_are_tickable_and_selectable_only covers them.
        formstructure::add_object_rows("valuechooser", {
            {"PickValuesDialog", "QDialog", "", "", "Pick Values"},
            {"verticalLayout", "QVBoxLayout", "", "on PickValuesDialog", ""},
            {"listWidget", "QListWidget", "PickValuesDialog", "verticalLayout 1", ""},
            {"buttonBox", "QDialogButtonBox", "PickValuesDialog", "verticalLayout 2", "Ok,Cancel"},
        });
    }
    void sort_and_join_objects()
    {
        QFETCH(QString, form);
        auto dialog = build(form);
        // The remaining columns of the row are read by the helper, so this function fetches only
        // the form's name.
        formstructure::check_object_row(dialog.get());
    }

    // Size rules, margins, spacers, alignments and the look of the join form's buttons.
    void join_layout_and_looks()
    {
        QDialog dialog;
        vantrel::Ui_join_dialog ui;
        ui.setupUi(&dialog);
        // Each entry gives a widget with its horizontal and then its vertical policy. The right
        // worksheet picture differs from the left one: it is Minimum across while the left is
        // Fixed.
        const QList<std::tuple<QWidget *, QSizePolicy::Policy, QSizePolicy::Policy>> policies{
            {&dialog, QSizePolicy::Preferred, QSizePolicy::Minimum},
            {ui.left_ws_img_label, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.right_col_title_label, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.join_technique_label, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.left_col_combo, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.join_technique_combo, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.right_col_combo, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.right_ws_combo, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.right_ws_img_label, QSizePolicy::Minimum, QSizePolicy::Fixed},
            {ui.left_col_title_label, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.left_ws_label, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.join_technique_img_label, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.suffix_label, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.suffix_edit, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.add_summary_check, QSizePolicy::Preferred, QSizePolicy::Fixed}};
        for (const auto &[widget, horizontal, vertical] : policies) {
            QCOMPARE(widget->sizePolicy().horizontalPolicy(), horizontal);
            QCOMPARE(widget->sizePolicy().verticalPolicy(), vertical);
            // A stretch factor would change how the columns share spare width even with the right
            // policy, so both factors have to be 0.
            QCOMPARE(widget->sizePolicy().horizontalStretch(), 0);
            QCOMPARE(widget->sizePolicy().verticalStretch(), 0);
        }
        // The minimum height of 0 leaves the height to the layout; only the width of 350 is
        // imposed by the form.
        QCOMPARE(dialog.minimumSize(), QSize(350, 0));

        // A side left unset keeps what the style gives the own layout of a widget inside a
        // window, or none when nested.
        QWidget window;
        auto *inner = new QWidget(&window);
        // Measures the style's own margins on a child widget, because advanced_options_widget is a
        // child too and a style may treat a window differently. Left and bottom are then fixed at
        // 25 and 0, while top and right must equal what was measured.
        const QMargins style_default = (new QVBoxLayout(inner))->contentsMargins();
        QCOMPARE(ui.verticalLayout->contentsMargins(),
                 QMargins(25, style_default.top(), style_default.right(), 0));
        QCOMPARE(ui.button_box_h_layout->contentsMargins(), QMargins(0, 5, 0, 0));

        // itemAt counts from 0, so indexes 1 and 5 here are places 2 and 6 in the object table. A
        // wrong index gives a widget's item, whose spacerItem() is null and fails the check in the
        // loop.
        const QList<std::tuple<QSpacerItem *, QSize, QSizePolicy::Policy, QSizePolicy::Policy>> spacers{
            {ui.verticalLayout_2->itemAt(1)->spacerItem(), QSize(12, 12), QSizePolicy::Minimum, QSizePolicy::Fixed},
            {ui.verticalLayout_2->itemAt(5)->spacerItem(), QSize(1, 1), QSizePolicy::Minimum, QSizePolicy::Expanding},
            {ui.gridLayout->itemAtPosition(1, 2)->spacerItem(), QSize(5, 5), QSizePolicy::Minimum, QSizePolicy::Fixed},
            {ui.gridLayout->itemAtPosition(3, 2)->spacerItem(), QSize(7, 7), QSizePolicy::Minimum, QSizePolicy::Fixed},
            {ui.gridLayout->itemAtPosition(5, 1)->spacerItem(), QSize(40, 5), QSizePolicy::Fixed, QSizePolicy::Minimum},
            {ui.gridLayout->itemAtPosition(5, 3)->spacerItem(), QSize(40, 5), QSizePolicy::Fixed, QSizePolicy::Minimum}};
        for (const auto &[spacer, size, horizontal, vertical] : spacers) {
            QVERIFY(spacer);
            QCOMPARE(spacer->sizeHint(), size);
            QCOMPARE(spacer->sizePolicy().horizontalPolicy(), horizontal);
            QCOMPARE(spacer->sizePolicy().verticalPolicy(), vertical);
        }
        // The grid, a gap, the advanced button, the options panel, the notes panel, a second gap
        // and the button row make seven.
        QCOMPARE(ui.verticalLayout_2->count(), 7);

        const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
        const QList<std::pair<QWidget *, Qt::Alignment>> alignments{
            {ui.left_ws_img_label, centred},          {ui.right_ws_img_label, centred},
            {ui.left_ws_label, centred},              {ui.join_technique_img_label, centred},
            {ui.right_ws_combo, centred},             {ui.left_col_title_label, Qt::AlignHCenter},
            {ui.join_technique_label, Qt::AlignHCenter}, {ui.right_col_title_label, Qt::AlignHCenter},
            {ui.left_col_combo, {}},                  {ui.join_technique_combo, {}},
            {ui.right_col_combo, {}}};
        // The alignment belongs to the layout item and not to the widget, so each widget is first
        // looked up in the grid. This differs from the alignment of a label's text within the
        // label.
        for (const auto &[widget, alignment] : alignments)
            QCOMPARE(ui.gridLayout->itemAt(ui.gridLayout->indexOf(widget))->alignment(), alignment);

        QCOMPARE(ui.advanced_button->styleSheet(), QStringLiteral("border: none;"));
        QCOMPARE(ui.advanced_button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QVERIFY(!ui.advanced_button->isChecked());
        QCOMPARE(ui.join_technique_combo->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(ui.buttonBox->orientation(), Qt::Horizontal);
        // The form gives the help button a text but no picture of its own.
        QVERIFY(ui.help_button->icon().isNull());
    }

    // Size rules of the sort form's rows and button box.
    void sort_size_rules()
    {
        QDialog dialog;
        OrderingLayout ui;
        ui.setupUi(&dialog);
        // Three parallel lists: the same index in each stands for one row of the form, so the loop
        // can check the label, the column box and the order box together.
        const QList<QLabel *> labels{ui.label, ui.label_2, ui.label_3, ui.label_4, ui.label_5};
        const QList<QComboBox *> columns{ui.columnComboBox_1, ui.columnComboBox_2, ui.columnComboBox_3,
                                         ui.columnComboBox_4, ui.columnComboBox_5};
        const QList<QComboBox *> orders{ui.sortOrderComboBox_1, ui.sortOrderComboBox_2, ui.sortOrderComboBox_3,
                                        ui.sortOrderComboBox_4, ui.sortOrderComboBox_5};
        for (int row = 0; row < 5; ++row) {
            // Tab passes over the labels, from one row's boxes to the next row's.
            QCOMPARE(labels[row]->focusPolicy(), Qt::NoFocus);
            QCOMPARE(labels[row]->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(labels[row]->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
            QCOMPARE(columns[row]->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
            QCOMPARE(columns[row]->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
            // 16777215 is Qt's largest widget size, so only the width of the column boxes is
            // limited and the height is not.
            QCOMPARE(columns[row]->maximumSize(), QSize(300, 16777215));
            // No entry means no selection, hence -1. The order boxes do have entries and start on
            // the first, blank one.
            QCOMPARE(columns[row]->currentIndex(), -1);
            QCOMPARE(orders[row]->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
            QCOMPARE(orders[row]->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(orders[row]->currentIndex(), 0);
        }
        QCOMPARE(ui.buttonBox->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(ui.buttonBox->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.buttonBox->orientation(), Qt::Horizontal);
        // Without centring, the style places the buttons within the box, which itself takes the
        // full width of the dialog.
        QVERIFY(!ui.buttonBox->centerButtons());
    }

    // A sort dialog stretched wide: the labels keep their own width, the order boxes never grow
    // past theirs, the column boxes stop at 300 and the button box runs the full width.
    void sort_rows_keep_their_widths_when_wide_data()
    {
        QTest::addColumn<int>("width");
        // 466 is the width the form opens with and 1800 one that gives every row room to spare.
        // The same checks run on both, and only the wide row asks the columns to reach their cap.
        QTest::newRow("as opened") << 466;
        QTest::newRow("wide") << 1800;
    }
    void sort_rows_keep_their_widths_when_wide()
    {
        QFETCH(int, width);
        QDialog dialog;
        OrderingLayout ui;
        ui.setupUi(&dialog);
        dialog.resize(width, 279);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The widths below are read straight away, so the layout is brought up to date first.
        ui.verticalLayout->activate();
        const QList<QLabel *> labels{ui.label, ui.label_2, ui.label_3, ui.label_4, ui.label_5};
        const QList<QComboBox *> columns{ui.columnComboBox_1, ui.columnComboBox_2, ui.columnComboBox_3,
                                         ui.columnComboBox_4, ui.columnComboBox_5};
        const QList<QComboBox *> orders{ui.sortOrderComboBox_1, ui.sortOrderComboBox_2, ui.sortOrderComboBox_3,
                                        ui.sortOrderComboBox_4, ui.sortOrderComboBox_5};
        for (int row = 0; row < 5; ++row) {
            // A Fixed policy gives a label exactly its size hint, whatever the length of its text.
            QCOMPARE(labels[row]->width(), labels[row]->sizeHint().width());
            // The Maximum policy lets an order box shrink below its size hint but never grow
            // beyond it, so an upper limit is checked and not an exact width.
            QVERIFY2(orders[row]->width() <= orders[row]->sizeHint().width(), qPrintable(orders[row]->objectName()));
            QVERIFY2(columns[row]->width() <= 300, qPrintable(columns[row]->objectName()));
        }
        // At the opening width a column box may well be narrower than 300, so the exact width is
        // asked for only in the wide dialog, where nothing holds it back.
        if (width > 466) {
            for (QComboBox *column : columns)
                QCOMPARE(column->width(), 300);
        }
        // contentsRect leaves out the layout's margins, so the box has to fill what lies between
        // them and start at their left edge.
        QCOMPARE(ui.buttonBox->width(), ui.verticalLayout->contentsRect().width());
        QCOMPARE(ui.buttonBox->x(), ui.verticalLayout->contentsRect().x());
    }

    // The code export form as its dialog gets it: each object under its name and class, in its
    // parent and place, with its text.
    void code_export_objects_data()
    {
        formstructure::add_object_columns();
        // Places count the gaps, which is why title_label is item 3 of its row and frame_2 item 3
        // of horizontalLayout. The combined RAPIDS and DASK box stands in column 1, under the logo
        // buttons, while the other platform boxes stand in column 0.
        formstructure::add_object_rows("scriptout", {
            {"CodeExportDialog", "QDialog", "", "", "Code Export"},
            {"verticalLayout_3", "QVBoxLayout", "", "on CodeExportDialog", ""},
            {"horizontalLayout_2", "QHBoxLayout", "", "verticalLayout_3 1", ""},
            {"header_img_label", "QLabel", "CodeExportDialog", "horizontalLayout_2 1", "header_img"},
            {"title_label", "QLabel", "CodeExportDialog", "horizontalLayout_2 3",
             "Export code to quickly deploy to production, \nor to experiment further using another platform."},
            {"frame_3", "QFrame", "CodeExportDialog", "verticalLayout_3 2", ""},
            {"horizontalLayout", "QHBoxLayout", "", "on frame_3", ""},
            {"frame", "QFrame", "frame_3", "horizontalLayout 1", ""},
            {"verticalLayout", "QVBoxLayout", "", "on frame", ""},
            {"gridLayout_2", "QGridLayout", "", "verticalLayout 1", ""},
            {"data_platform_label", "QLabel", "frame", "gridLayout_2 0,1 1x1", "Data Platform"},
            {"pandasCheckBox", "QCheckBox", "frame", "gridLayout_2 2,0 1x1", ""},
            {"pandasPushButton", "QPushButton", "frame", "gridLayout_2 2,1 1x1", ""},
            {"daskCheckBox", "QCheckBox", "frame", "gridLayout_2 3,0 1x1", ""},
            {"daskPushButton", "QPushButton", "frame", "gridLayout_2 3,1 1x1", ""},
            {"rapidsCheckBox", "QCheckBox", "frame", "gridLayout_2 4,0 1x1", ""},
            {"rapidsPushButton", "QPushButton", "frame", "gridLayout_2 4,1 1x1", ""},
            {"rapidsDaskCheckBox", "QCheckBox", "frame", "gridLayout_2 6,1 1x1", "RAPIDS+DASK (multi-GPU)"},
            {"sparkCheckBox", "QCheckBox", "frame", "gridLayout_2 8,0 1x1", ""},
            {"sparkPushButton", "QPushButton", "frame", "gridLayout_2 8,1 1x1", ""},
            {"frame_2", "QFrame", "frame_3", "horizontalLayout 3", ""},
            {"verticalLayout_2", "QVBoxLayout", "", "on frame_2", ""},
            {"gridLayout_3", "QGridLayout", "", "verticalLayout_2 1", ""},
            {"code_template_label", "QLabel", "frame_2", "gridLayout_3 0,1 1x1", "Code Template"},
            {"airflowCheckBox", "QCheckBox", "frame_2", "gridLayout_3 2,0 1x1", ""},
            {"airflowPushButton", "QPushButton", "frame_2", "gridLayout_3 2,1 1x1", "  Airflow "},
            {"pythonLibCheckBox", "QCheckBox", "frame_2", "gridLayout_3 3,0 1x1", ""},
            {"pythonLibPushButton", "QPushButton", "frame_2", "gridLayout_3 3,1 1x1", "  Python Library "},
            {"jupyterCheckBox", "QCheckBox", "frame_2", "gridLayout_3 4,0 1x1", ""},
            {"jupyterPushButton", "QPushButton", "frame_2", "gridLayout_3 4,1 1x1", "Jupyter Notebook"},
            {"gridLayout", "QGridLayout", "", "verticalLayout_3 3", ""},
            {"export_name_label", "QLabel", "CodeExportDialog", "gridLayout 0,0 1x1", "Export name:"},
            {"export_name_edit", "QLineEdit", "CodeExportDialog", "gridLayout 0,1 1x1", "|"},
            {"view_exported_code_check", "QCheckBox", "CodeExportDialog", "gridLayout 1,1 1x1",
             "View code after export is completed"},
            {"save_conn_to_file_check", "QCheckBox", "CodeExportDialog", "gridLayout 2,1 1x1",
             "Save data connections in separate file(s)"},
            {"save_cloud_credentials_check", "QCheckBox", "CodeExportDialog", "gridLayout 3,1 1x1",
             "Include cloud credentials in exported code"},
            {"buttonBox", "QDialogButtonBox", "CodeExportDialog", "verticalLayout_3 5", "Ok,Cancel"},
        });
    }
    void code_export_objects()
    {
        // The rows all belong to one form, so its name is given here and not fetched.
        auto dialog = build(QStringLiteral("scriptout"));
        formstructure::check_object_row(dialog.get());
    }

    // The log window's tree: the text area above the button box, both in the window's own layout.
    void activity_log_objects_data()
    {
        formstructure::add_object_columns();
        // The bar alone as a text means an edit field with neither contents nor placeholder.
        formstructure::add_object_rows("journal", {
            {"ActivityLogDialog", "QDialog", "", "", "Activity Log"},
            {"verticalLayout", "QVBoxLayout", "", "on ActivityLogDialog", ""},
            {"activityLogsTextEdit", "QPlainTextEdit", "ActivityLogDialog", "verticalLayout 1", "|"},
            {"buttonBox", "QDialogButtonBox", "ActivityLogDialog", "verticalLayout 2", "Ok,Save"},
        });
    }
    void activity_log_objects()
    {
        auto dialog = build(QStringLiteral("journal"));
        formstructure::check_object_row(dialog.get());
    }

    // The two items are added plainly and the layout keeps Qt's margins and spacing; the text
    // area is left as Qt makes it but for its vertical scroll bar, which shows while it is empty.
    void activity_log_layout_as_made()
    {
        auto dialog = build(QStringLiteral("journal"));
        QLayout *layout = dialog->layout();
        QVERIFY(layout);
        QCOMPARE(layout->count(), 2);
        // An untouched dialog made by the same Qt and style serves as the measure, so the test
        // needs no fixed margins and passes under any style.
        QDialog plain_dialog;
        auto *plain = new QVBoxLayout(&plain_dialog);
        QCOMPARE(layout->contentsMargins(), plain->contentsMargins());
        QCOMPARE(layout->spacing(), plain->spacing());
        // Stretch factors exist on box layouts only, so the general layout pointer is narrowed
        // first.
        auto *box = qobject_cast<QBoxLayout *>(layout);
        QVERIFY(box);
        for (int i = 0; i < box->count(); ++i) {
            QCOMPARE(box->stretch(i), 0);
            QCOMPARE(box->itemAt(i)->alignment(), Qt::Alignment());
        }
        auto *edit = dialog->findChild<QPlainTextEdit *>(QStringLiteral("activityLogsTextEdit"));
        QVERIFY(edit);
        // Policies, limits and modes are compared with a QPlainTextEdit made without a form.
        // Whatever Qt's defaults are, the two must agree.
        const QPlainTextEdit reference;
        QCOMPARE(edit->isReadOnly(), reference.isReadOnly());
        QCOMPARE(edit->horizontalScrollBarPolicy(), reference.horizontalScrollBarPolicy());
        QCOMPARE(edit->sizePolicy(), reference.sizePolicy());
        QCOMPARE(edit->lineWrapMode(), reference.lineWrapMode());
        // Nothing else is set on the text area, the button box or the dialog: the owner gives
        // the text its own font.
        QCOMPARE(edit->minimumSize(), reference.minimumSize());
        QCOMPARE(edit->maximumSize(), reference.maximumSize());
        // A child takes its font from its parent, so an edit without a font of its own shows the
        // dialog's font.
        QCOMPARE(edit->font(), plain_dialog.font());
        QCOMPARE(edit->toolTip(), QString());
        QCOMPARE(edit->styleSheet(), QString());
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        QCOMPARE(buttons->sizePolicy(), QDialogButtonBox().sizePolicy());
        QCOMPARE(dialog->sizePolicy(), plain_dialog.sizePolicy());
        QCOMPARE(dialog->minimumSize(), plain_dialog.minimumSize());
        QCOMPARE(dialog->maximumSize(), plain_dialog.maximumSize());
        QCOMPARE(dialog->font(), plain_dialog.font());
        QCOMPARE(dialog->styleSheet(), QString());
        QCOMPARE(dialog->toolTip(), QString());
        // Equal cache keys mean the same icon. Neither dialog was given one, so both fall back to
        // the same application-wide icon or to none.
        QCOMPARE(dialog->windowIcon().cacheKey(), plain_dialog.windowIcon().cacheKey());
        dialog->show();
        QVERIFY(edit->toPlainText().isEmpty());
        // A scroll bar counts as visible only when its window is shown, which is why these lines
        // follow show(). The vertical one stands there although the text is empty; the horizontal
        // one would come only with a line too long for the view.
        QVERIFY(edit->verticalScrollBar()->isVisible());
        QVERIFY(!edit->horizontalScrollBar()->isVisible());
    }

    // Margins, size rules, spacers, alignments, logos and tool tips of the code export form.
    void code_export_layout_and_looks()
    {
        auto dialog = build(QStringLiteral("scriptout"));
        // Both lookups return null for an unknown name and their results are mostly used without a
        // check, so a form object that is renamed must be renamed in this test too.
        const auto layout = [&](const char *name) { return dialog->findChild<QLayout *>(QLatin1String(name)); };
        const auto widget = [&](const char *name) { return dialog->findChild<QWidget *>(QLatin1String(name)); };
        QCOMPARE(layout("verticalLayout_3")->contentsMargins(), QMargins(15, 15, 15, 15));
        QCOMPARE(layout("horizontalLayout")->contentsMargins(), QMargins(5, 10, 5, 15));
        QCOMPARE(layout("verticalLayout")->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(layout("verticalLayout_2")->contentsMargins(), QMargins(0, 0, 0, 0));
        // A layout that lies on no widget gets no margin from the style, and gridLayout is such a
        // layout, nested in verticalLayout_3. Its unset top side is therefore compared with that
        // of a free grid.
        const int default_top = QGridLayout().contentsMargins().top();  // a margin left unset
        QCOMPARE(layout("gridLayout")->contentsMargins(), QMargins(5, default_top, 5, 10));
        // With SetFixedSize a layout asks for its size hint and no more, so the two option grids
        // do not spread when the dialog grows.
        QCOMPARE(layout("gridLayout_2")->sizeConstraint(), QLayout::SetFixedSize);
        QCOMPARE(layout("gridLayout_3")->sizeConstraint(), QLayout::SetFixedSize);
        for (const char *name : {"frame", "frame_2", "frame_3"}) {
            // The cast yields null when the named object is not a frame. QLabel is itself a
            // QFrame, so the shape and shadow could also be read from one, but the three names
            // here are plain panels.
            auto *frame = qobject_cast<QFrame *>(widget(name));
            QCOMPARE(frame->frameShape(), QFrame::NoFrame);
            QCOMPARE(frame->frameShadow(), QFrame::Raised);
        }
        QVERIFY(qobject_cast<QLabel *>(widget("title_label"))->wordWrap());

        // Size policies (horizontal, vertical).
        const QList<std::tuple<const char *, QSizePolicy::Policy, QSizePolicy::Policy>> policies{
            {"header_img_label", QSizePolicy::Fixed, QSizePolicy::Fixed},
            {"pandasCheckBox", QSizePolicy::Fixed, QSizePolicy::Fixed},
            {"daskCheckBox", QSizePolicy::Fixed, QSizePolicy::Fixed},
            {"rapidsCheckBox", QSizePolicy::Fixed, QSizePolicy::Fixed},
            {"sparkCheckBox", QSizePolicy::Fixed, QSizePolicy::Fixed},
            {"rapidsDaskCheckBox", QCheckBox().sizePolicy().horizontalPolicy(), QCheckBox().sizePolicy().verticalPolicy()},
            {"pandasPushButton", QSizePolicy::Minimum, QSizePolicy::Fixed},
            {"daskPushButton", QSizePolicy::Minimum, QSizePolicy::Fixed},
            {"rapidsPushButton", QSizePolicy::Minimum, QSizePolicy::Fixed},
            {"sparkPushButton", QSizePolicy::Minimum, QSizePolicy::Fixed},
            {"data_platform_label", QSizePolicy::Preferred, QSizePolicy::Fixed},
            {"code_template_label", QSizePolicy::Preferred, QSizePolicy::Fixed},
            {"airflowCheckBox", QSizePolicy::Fixed, QSizePolicy::Fixed},
            {"pythonLibCheckBox", QSizePolicy::Fixed, QSizePolicy::Fixed},
            {"jupyterCheckBox", QSizePolicy::Fixed, QSizePolicy::Fixed},
            {"airflowPushButton", QSizePolicy::Minimum, QSizePolicy::Fixed},
            {"pythonLibPushButton", QSizePolicy::Minimum, QSizePolicy::Fixed},
            {"jupyterPushButton", QSizePolicy::Minimum, QSizePolicy::Fixed},
            {"export_name_edit", QSizePolicy::Expanding, QSizePolicy::Fixed},
        };
        // The widget is looked up by name for each check, and the pair of policies is compared
        // part by part, so a failure tells which direction is wrong.
        for (const auto &[name, horizontal, vertical] : policies) {
            QCOMPARE(widget(name)->sizePolicy().horizontalPolicy(), horizontal);
            QCOMPARE(widget(name)->sizePolicy().verticalPolicy(), vertical);
        }

        // Logos and their sizes; the template buttons' tool tips, minimum height and flatness.
        const QList<std::tuple<const char *, QSize>> logos{
            {"pandasPushButton", QSize(130, 40)}, {"daskPushButton", QSize(100, 40)},
            {"rapidsPushButton", QSize(90, 40)},  {"sparkPushButton", QSize(76, 35)},
            {"airflowPushButton", QSize(32, 32)}, {"pythonLibPushButton", QSize(40, 32)},
            {"jupyterPushButton", QSize(40, 39)},
        };
        for (const auto &[name, size] : logos) {
            auto *button = qobject_cast<QPushButton *>(widget(name));
            // The icon size is the room the button gives its logo. Each logo has its own,
            // following its proportions, for example 130 by 40 for one and 40 by 39 for another.
            QCOMPARE(button->iconSize(), size);
            QVERIFY2(!button->icon().isNull(), name);
        }
        const QString tip = QStringLiteral("One self-sufficient Python Library will be created for each data platform");
        for (const char *name : {"airflowPushButton", "pythonLibPushButton", "jupyterPushButton"}) {
            auto *button = qobject_cast<QPushButton *>(widget(name));
            // The zero width leaves the width free; only the height has a floor of 56, which
            // exceeds the tallest of these icons by 17.
            QCOMPARE(button->minimumSize(), QSize(0, 56));
            QVERIFY(!button->isFlat());
            // Two of the three template buttons carry the tip and the Jupyter one has none, so the
            // expected text is chosen by the button's name.
            QCOMPARE(button->toolTip(), QLatin1String(name) == QLatin1String("jupyterPushButton") ? QString() : tip);
        }

        // Centred cells and the frame's place in the top layout.
        const auto alignment_of = [&](const char *layout_name, const char *name) {
            // The widget must lie directly in the layout that is named. For one that is nested
            // deeper, indexOf gives -1 and there is no item to ask.
            QLayout *in = layout(layout_name);
            return in->itemAt(in->indexOf(widget(name)))->alignment();
        };
        QCOMPARE(alignment_of("gridLayout_2", "pandasCheckBox"), Qt::AlignHCenter);
        QCOMPARE(alignment_of("gridLayout_2", "sparkCheckBox"), Qt::AlignHCenter);
        QCOMPARE(alignment_of("gridLayout_2", "data_platform_label"), Qt::AlignHCenter);
        // The check box columns are not treated alike: the pandas and Spark boxes are centred in
        // their cells, the Dask box is not.
        QCOMPARE(alignment_of("gridLayout_2", "daskCheckBox"), Qt::Alignment());
        // Every other cell of the three grids is left unaligned.
        const QList<std::pair<const char *, const char *>> unaligned{
            {"gridLayout_2", "rapidsCheckBox"},      {"gridLayout_2", "rapidsDaskCheckBox"},
            {"gridLayout_2", "pandasPushButton"},    {"gridLayout_2", "daskPushButton"},
            {"gridLayout_2", "rapidsPushButton"},    {"gridLayout_2", "sparkPushButton"},
            {"gridLayout_3", "airflowCheckBox"},     {"gridLayout_3", "pythonLibCheckBox"},
            {"gridLayout_3", "jupyterCheckBox"},     {"gridLayout_3", "airflowPushButton"},
            {"gridLayout_3", "pythonLibPushButton"}, {"gridLayout_3", "jupyterPushButton"},
            {"gridLayout", "export_name_label"},     {"gridLayout", "export_name_edit"},
            {"gridLayout", "view_exported_code_check"}, {"gridLayout", "save_conn_to_file_check"},
            {"gridLayout", "save_cloud_credentials_check"},
        };
        for (const auto &[grid, name] : unaligned)
            QVERIFY2(alignment_of(grid, name) == Qt::Alignment(), name);
        QCOMPARE(alignment_of("gridLayout_3", "code_template_label"), Qt::AlignHCenter);
        QCOMPARE(alignment_of("verticalLayout_3", "frame_3"), Qt::AlignHCenter | Qt::AlignTop);

        // Spacers: where they stand, their sizes and policies; nothing else in those cells.
        const auto grid_spacer = [&](const char *grid_name, int row, int column) -> QSpacerItem * {
            // An empty cell has no item at all and a widget's cell has no spacer, so both give
            // null, which the loop over the spacers reports.
            auto *grid = qobject_cast<QGridLayout *>(layout(grid_name));
            QLayoutItem *item = grid->itemAtPosition(row, column);
            return item ? item->spacerItem() : nullptr;
        };
        // The sizes are the spacers' hints before layout. A Fixed direction keeps its hint, while
        // the Expanding ones take the spare height under the template buttons and above the button
        // box.
        const QList<std::tuple<QSpacerItem *, QSize, QSizePolicy::Policy, QSizePolicy::Policy>> spacers{
            {layout("horizontalLayout_2")->itemAt(1)->spacerItem(), QSize(10, 10), QSizePolicy::Fixed, QSizePolicy::Minimum},
            {layout("horizontalLayout")->itemAt(1)->spacerItem(), QSize(5, 5), QSizePolicy::Fixed, QSizePolicy::Minimum},
            {grid_spacer("gridLayout_2", 1, 1), QSize(10, 5), QSizePolicy::Minimum, QSizePolicy::Fixed},
            {grid_spacer("gridLayout_2", 5, 1), QSize(20, 5), QSizePolicy::Minimum, QSizePolicy::Fixed},
            {grid_spacer("gridLayout_2", 7, 1), QSize(20, 5), QSizePolicy::Minimum, QSizePolicy::Fixed},
            {grid_spacer("gridLayout_3", 1, 1), QSize(10, 5), QSizePolicy::Minimum, QSizePolicy::Fixed},
            {grid_spacer("gridLayout_3", 5, 1), QSize(20, 40), QSizePolicy::Minimum, QSizePolicy::Expanding},
            {layout("verticalLayout_3")->itemAt(3)->spacerItem(), QSize(5, 5), QSizePolicy::Minimum, QSizePolicy::Expanding},
        };
        for (const auto &[spacer, size, horizontal, vertical] : spacers) {
            QVERIFY(spacer);
            QCOMPARE(spacer->sizeHint(), size);
            QCOMPARE(spacer->sizePolicy().horizontalPolicy(), horizontal);
            QCOMPARE(spacer->sizePolicy().verticalPolicy(), vertical);
        }
        auto *platforms = qobject_cast<QGridLayout *>(layout("gridLayout_2"));
        // Rows 1, 5 and 7 hold the gaps, which stand in column 1. Row 0 holds the heading and row
        // 6 the combined RAPIDS and DASK box, both also in column 1, so column 0 is empty in all
        // five.
        for (int row : {0, 1, 5, 6, 7})
            QVERIFY2(!platforms->itemAtPosition(row, 0), qPrintable(QString::number(row)));
        // One heading, four check boxes, four logo buttons, the combined box and three spacers
        // make 13. Together with the lists above, the count rules out an item that no check names.
        QCOMPARE(platforms->count(), 13);
        // One heading, three check boxes, three buttons and two spacers make 9.
        QCOMPARE(qobject_cast<QGridLayout *>(layout("gridLayout_3"))->count(), 9);
        QCOMPARE(layout("gridLayout")->count(), 5);
        QCOMPARE(layout("verticalLayout_3")->count(), 5);
        QCOMPARE(layout("horizontalLayout")->count(), 3);
    }

    // Each data platform button shows its own platform's logo, not another one's.
    void code_export_platform_logos_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("logo");
        QTest::newRow("pandas") << "pandasPushButton" << "pandas";
        QTest::newRow("dask") << "daskPushButton" << "dask";
        QTest::newRow("rapids") << "rapidsPushButton" << "rapids";
        QTest::newRow("spark") << "sparkPushButton" << "spark";
    }
    void code_export_platform_logos()
    {
        QFETCH(QString, button);
        QFETCH(QString, logo);
        auto dialog = build(QStringLiteral("scriptout"));
        auto *shown = dialog->findChild<QPushButton *>(button);
        QVERIFY(shown);
        // The button's icon and the reference are drawn at the same size, since images of
        // different size would never be equal.
        const QSize size = shown->iconSize();
        const auto picture = [size](const QString &platform) {
            return QIcon(QStringLiteral(":/rc/img/logos/%1_logo.png").arg(platform)).pixmap(size).toImage();
        };
        const QImage image = shown->icon().pixmap(size).toImage();
        // Guards the comparison below: if the resource were missing, both images could be null and
        // would then count as equal.
        QVERIFY(!image.isNull());
        QCOMPARE(image, picture(logo));
        // The logo must also differ from the other three. Should two of the files hold the same
        // picture, a swapped button could not be noticed, and this loop fails in that case.
        for (const char *other : {"pandas", "dask", "rapids", "spark"})
            if (logo != QLatin1String(other))
                QVERIFY2(image != picture(QLatin1String(other)), other);
    }

    // Each code template button shows its own template's picture, not another template's.
    void code_export_template_logos_data()
    {
        // Full paths are listed because the three pictures do not share a folder or a naming
        // pattern: the Python one lies among the toolbar images.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("resource");
        QTest::newRow("airflow") << "airflowPushButton" << ":/rc/img/logos/airflow_logo.png";
        QTest::newRow("python library") << "pythonLibPushButton" << ":/rc/img/toolbar/python.png";
        QTest::newRow("jupyter") << "jupyterPushButton" << ":/rc/img/logos/jupyter_logo.png";
    }
    void code_export_template_logos()
    {
        QFETCH(QString, button);
        QFETCH(QString, resource);
        const QStringList resources{":/rc/img/logos/airflow_logo.png", ":/rc/img/toolbar/python.png",
                                    ":/rc/img/logos/jupyter_logo.png"};
        auto dialog = build(QStringLiteral("scriptout"));
        auto *shown = dialog->findChild<QPushButton *>(button);
        QVERIFY(shown);
        const QSize size = shown->iconSize();
        const auto picture = [size](const QString &path) { return QIcon(path).pixmap(size).toImage(); };
        const QImage image = shown->icon().pixmap(size).toImage();
        QVERIFY(!image.isNull());
        QCOMPARE(image, picture(resource));
        // Compares with the two other template pictures as well, so the match above cannot come
        // from identical files.
        for (const QString &other : resources)
            if (other != resource)
                QVERIFY2(image != picture(other), qPrintable(other));
    }

    // On the bare form the check boxes are independent: no group makes them one-of-many, and
    // the logo buttons tick nothing. retranslateUi leaves texts, ticks and logos as they are.
    void code_export_form_keeps_choices_apart()
    {
        ScriptoutLayout ui;
        QDialog dialog;
        ui.setupUi(&dialog);
        dialog.show();
        // Shows that two forms share no state: after a click in the first, the second still has
        // its Dask box clear, and at the end its Airflow box is still ticked and its Jupyter box
        // still clear.
        ScriptoutLayout other_ui;  // a second dialog's form: its own widgets
        QDialog other;
        other_ui.setupUi(&other);
        // pandas starts ticked and Dask clear. In an exclusive group this click would clear
        // pandas, so both being ticked afterwards shows that there is none.
        QTest::mouseClick(ui.daskCheckBox, Qt::LeftButton);
        QVERIFY(!other_ui.daskCheckBox->isChecked());
        QVERIFY(ui.daskCheckBox->isChecked());
        QVERIFY(ui.pandasCheckBox->isChecked());
        QTest::mouseClick(ui.jupyterCheckBox, Qt::LeftButton);
        QTest::mouseClick(ui.pythonLibCheckBox, Qt::LeftButton);
        QVERIFY(ui.airflowCheckBox->isChecked() && ui.pythonLibCheckBox->isChecked() && ui.jupyterCheckBox->isChecked());
        // The logo buttons are clicked after the ticks are known. Spark's box was clear and must
        // stay so; those of pandas, Airflow and Jupyter were ticked and must stay so.
        for (QPushButton *button : {ui.pandasPushButton, ui.sparkPushButton, ui.airflowPushButton, ui.jupyterPushButton})
            QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!ui.sparkCheckBox->isChecked());
        QVERIFY(ui.daskCheckBox->isChecked() && ui.pandasCheckBox->isChecked());
        QVERIFY(ui.airflowCheckBox->isChecked() && ui.jupyterCheckBox->isChecked());

        // The key changes when an icon is loaded again, even from the same file. An unchanged key
        // therefore means that the text pass left the icon object alone, not merely that it looks
        // the same.
        const qint64 logo = ui.airflowPushButton->icon().cacheKey();
        ui.retranslateUi(&dialog);
        QCOMPARE(ui.airflowPushButton->text(), QStringLiteral("  Airflow "));
        QCOMPARE(ui.rapidsDaskCheckBox->text(), QStringLiteral("RAPIDS+DASK (multi-GPU)"));
        QCOMPARE(ui.airflowPushButton->icon().cacheKey(), logo);
        QVERIFY(ui.daskCheckBox->isChecked() && ui.pythonLibCheckBox->isChecked());
        QVERIFY(!ui.save_cloud_credentials_check->isChecked());
        QCOMPARE(ui.title_label->text(),
                 QStringLiteral("Export code to quickly deploy to production, \nor to experiment further using another platform."));
        QVERIFY(!other_ui.jupyterCheckBox->isChecked() && other_ui.airflowCheckBox->isChecked());
    }

    // setupUi ends by connecting the dialog's slots named after the form's objects, once each.
    // Every form ends its set-up by connecting slots by name, after its own button-box
    // connections: a slot named for the button box runs once, after the dialog has ended.
    void forms_connect_slots_by_name_last_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("result");
        // Standard button and dialog result are two separate enums that reach the table as plain
        // ints, so they are named once here and cannot be mixed up in the rows.
        const int ok = int(QDialogButtonBox::Ok), cancel = int(QDialogButtonBox::Cancel);
        const int accepted = int(QDialog::Accepted), rejected = int(QDialog::Rejected);
        QTest::newRow("sort OK") << "ordering" << ok << "accepted" << accepted;
        QTest::newRow("join Cancel") << "merge" << cancel << "rejected" << rejected;
        QTest::newRow("steps OK") << "recipe" << ok << "accepted" << accepted;
        QTest::newRow("pick values Cancel") << "valuechooser" << cancel << "rejected" << rejected;
        QTest::newRow("spreadsheet Cancel") << "spreadsheet" << cancel << "rejected" << rejected;
        // Save stands for the accept side of this form; OK goes through the same signal.
        QTest::newRow("activity log Save") << "journal" << int(QDialogButtonBox::Save) << "accepted" << accepted;
        QTest::newRow("about OK") << "credits" << ok << "accepted" << accepted;
        QTest::newRow("code export OK") << "scriptout" << ok << "accepted" << accepted;
        QTest::newRow("code export Cancel") << "scriptout" << cancel << "rejected" << rejected;
    }
    void forms_connect_slots_by_name_last()
    {
        QFETCH(QString, form);
        QFETCH(int, button);
        QFETCH(QString, call);
        QFETCH(int, result);
        // The dialog is of the class with the named slots before the form is built on it.
        // Connection by name looks at the slots of the object it is given, so the form must find
        // them when its set-up ends.
        SlotNamedDialog dialog;
        set_up(form, &dialog);
        dialog.setResult(-1);
        dialog.show();
        auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(box);
        QTest::mouseClick(box->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
        // Exactly one entry: an empty list would mean that no connection by name was made, and two
        // that it was made twice.
        QCOMPARE(dialog.calls, QStringList{call});
        // Compares the result as the slot saw it. A -1 here would mean that the named slot ran
        // before the dialog had ended.
        QCOMPARE(dialog.results_seen, QList<int>{result});
        QCOMPARE(dialog.result(), result);
    }

    // The formula form ends its set-up with the toolkit's connection by name: a window slot named
    // after one of the form's objects and a signal of it runs once for each time the user sets
    // that signal off.
    void formula_form_connects_slots_by_name_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("OK clicked") << "ok" << QStringList{"ok"};
        // Two keystrokes give two calls, each with the whole text so far.
        QTest::newRow("search typed") << "search" << QStringList{"search s", "search si"};
        QTest::newRow("Test ticked and cleared") << "test" << QStringList{"test on", "test off"};
    }
    void formula_form_connects_slots_by_name()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, calls);
        CalcLayout ui;
        FormulaSlotNamedDialog dialog;
        ui.setupUi(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The table gives a word for the action because a lambda cannot be stored in it as
        // plainly. Any other word falls through to the test of the check box, so a new action
        // needs a branch above that one.
        if (action == QLatin1String("ok")) {
            QTest::mouseClick(ui.okPushButton, Qt::LeftButton);
        } else if (action == QLatin1String("search")) {
            QTest::keyClicks(ui.searchLineEdit, QStringLiteral("si"));
        } else {
            QTest::mouseClick(ui.testFormulaCheckBox, Qt::LeftButton);
            QTest::mouseClick(ui.testFormulaCheckBox, Qt::LeftButton);
        }
        QCOMPARE(dialog.calls, calls);
    }

    // A logo image that cannot be loaded leaves its push button without a picture, and the rest
    // of the form is built as usual. The program's images are taken away while the form is built.
    void code_export_form_builds_without_its_logos()
    {
        const QList<QPair<const char *, QSize>> logos{
            {"pandasPushButton", QSize(130, 40)}, {"daskPushButton", QSize(100, 40)},
            {"rapidsPushButton", QSize(90, 40)},  {"sparkPushButton", QSize(76, 35)},
            {"airflowPushButton", QSize(32, 32)}, {"pythonLibPushButton", QSize(40, 32)},
            {"jupyterPushButton", QSize(40, 39)},
        };
        ScriptoutLayout ui;
        QDialog dialog;
        // Shows that the path is right while the images are present. Otherwise their absence below
        // could come from a wrong path.
        QVERIFY(QFile::exists(QStringLiteral(":/rc/img/logos/pandas_logo.png")));
        // The macro takes the resource collection named vantrel out of Qt's resource system for
        // the whole process. The form object and the dialog are declared above, so only setupUi
        // runs without the images.
        Q_CLEANUP_RESOURCE(vantrel);
        // The answer is kept in a variable and verified only after the images are back. QVERIFY
        // returns from the function on failure, and a return at this point would leave every later
        // test without pictures.
        const bool images_gone = !QFile::exists(QStringLiteral(":/rc/img/logos/pandas_logo.png"));
        ui.setupUi(&dialog);
        // Registers the images again before the first check that could fail after the form is
        // built.
        Q_INIT_RESOURCE(vantrel);
        QVERIFY(images_gone);
        QVERIFY(QFile::exists(QStringLiteral(":/rc/img/logos/pandas_logo.png")));
        for (const auto &[name, size] : logos) {
            auto *button = dialog.findChild<QPushButton *>(QLatin1String(name));
            QVERIFY2(button, name);
            // The drawn picture is asked for and not the icon itself, because an icon made from a
            // path that cannot be read may still count as an icon.
            QVERIFY2(button->icon().pixmap(size).isNull(), name);
            // The space for the logo is kept even when nothing fills it, so the button's layout
            // does not depend on the image.
            QCOMPARE(button->iconSize(), size);
        }
        QCOMPARE(ui.airflowPushButton->text(), QStringLiteral("  Airflow "));
        QCOMPARE(ui.rapidsDaskCheckBox->text(), QStringLiteral("RAPIDS+DASK (multi-GPU)"));
        QVERIFY(ui.pandasCheckBox->isChecked());
        QVERIFY(ui.buttonBox->button(QDialogButtonBox::Ok));

        // Built again with its images in place, the same buttons show their logos.
        ScriptoutLayout shown_ui;
        // The positive half of the test: if this button had no logo either, the empty pictures
        // above would say nothing about the missing images.
        QDialog shown;
        shown_ui.setupUi(&shown);
        QVERIFY(!shown_ui.pandasPushButton->icon().pixmap(QSize(130, 40)).isNull());
    }

    // The formula builder form as its dialog gets it.
    void formula_form_objects_data()
    {
        formstructure::add_object_columns();
        // Nested frames show in the parent column, for example testFunctionDetailsFrame inside
        // testFunctionButtonsFrame. A field reads as contents, bar, placeholder: testUDFLineEdit
        // starts with a sample call and repeats it as a hint. Gaps count as places, so
        // cancelPushButton is fifth in the button row after the three UDF buttons and a spacer.
        formstructure::add_object_rows("calc", {
            {"FormulaDialog", "QDialog", "", "", "Formula Builder"},
            {"verticalLayout_3", "QVBoxLayout", "", "on FormulaDialog", ""},
            {"searchFrame", "QFrame", "FormulaDialog", "verticalLayout_3 1", ""},
            {"horizontalLayout", "QHBoxLayout", "", "on searchFrame", ""},
            {"searchLabel", "QLabel", "searchFrame", "horizontalLayout 1", "Search :"},
            {"searchLineEdit", "QLineEdit", "searchFrame", "horizontalLayout 2", "|"},
            {"udfGroupBox", "QGroupBox", "FormulaDialog", "verticalLayout_3 2", "User Defined Function (UDF)"},
            {"udfGroupBoxVerticalLayout", "QVBoxLayout", "", "on udfGroupBox", ""},
            {"codePlaceholderFrame", "QFrame", "udfGroupBox", "udfGroupBoxVerticalLayout 1", ""},
            {"horizontalLayout_3", "QHBoxLayout", "", "udfGroupBoxVerticalLayout 2", ""},
            {"runUDFPushButton", "QPushButton", "udfGroupBox", "horizontalLayout_3 1", "Test Run"},
            {"testUDFLineEdit", "QLineEdit", "udfGroupBox", "horizontalLayout_3 2", "udf_my_sine(123)|e.g. udf_my_sine(123)"},
            {"udfTestResultLabel", "QLabel", "udfGroupBox", "udfGroupBoxVerticalLayout 4", ""},
            {"horizontalLayout_6", "QHBoxLayout", "", "udfGroupBoxVerticalLayout 6", ""},
            {"registerUDFPushButton", "QPushButton", "udfGroupBox", "horizontalLayout_6 1", " Register UDF "},
            {"ignoreUDFPushButton", "QPushButton", "udfGroupBox", "horizontalLayout_6 2", " Ignore and return back "},
            {"functionsTreeWidget", "QTreeWidget", "FormulaDialog", "verticalLayout_3 3", "Function|Description"},
            {"addFunctionGroupBox", "QGroupBox", "FormulaDialog", "verticalLayout_3 4", "Add Function"},
            {"verticalLayout_2", "QVBoxLayout", "", "on addFunctionGroupBox", ""},
            {"addFunctionGridLayout", "QGridLayout", "", "verticalLayout_2 1", ""},
            {"addFunctionButtonFrame", "QFrame", "addFunctionGroupBox", "addFunctionGridLayout 3,1 1x1", ""},
            {"horizontalLayout_2", "QHBoxLayout", "", "on addFunctionButtonFrame", ""},
            {"addFunctionPushButton", "QPushButton", "addFunctionButtonFrame", "horizontalLayout_2 2", "Add"},
            {"functionDescriptionLabel", "QLabel", "addFunctionGroupBox", "addFunctionGridLayout 1,0 1x1",
             "Function Description"},
            {"testFunctionResultLabel", "QLabel", "addFunctionGroupBox", "addFunctionGridLayout 4,2 1x1", "Result"},
            {"param1Label", "QLabel", "addFunctionGroupBox", "addFunctionGridLayout 2,0 1x1", "Param 1 :"},
            {"param1ComboBox", "QComboBox", "addFunctionGroupBox", "addFunctionGridLayout 2,1 1x1",
             "Select column or type value|Col1|Col2|Col3"},
            {"paramTest1LineEdit", "QLineEdit", "addFunctionGroupBox", "addFunctionGridLayout 2,2 1x1", "|"},
            {"testFunctionButtonsFrame", "QFrame", "addFunctionGroupBox", "addFunctionGridLayout 3,2 1x1", ""},
            {"testFunctionButtonsFrameHorizontalLayout", "QHBoxLayout", "", "on testFunctionButtonsFrame", ""},
            {"testFunctionCheckBox", "QCheckBox", "testFunctionButtonsFrame", "testFunctionButtonsFrameHorizontalLayout 1",
             "Test"},
            {"testFunctionDetailsFrame", "QFrame", "testFunctionButtonsFrame",
             "testFunctionButtonsFrameHorizontalLayout 2", ""},
            {"horizontalLayout_4", "QHBoxLayout", "", "on testFunctionDetailsFrame", ""},
            {"testFunctionUsingRowLineEdit", "QLineEdit", "testFunctionDetailsFrame", "horizontalLayout_4 1", "0|"},
            {"prevRowTestFuncToolButton", "QToolButton", "testFunctionDetailsFrame", "horizontalLayout_4 2", ""},
            {"nextRowTestFuncToolButton", "QToolButton", "testFunctionDetailsFrame", "horizontalLayout_4 3", ""},
            {"paramErrorLabel", "QLabel", "addFunctionGroupBox", "verticalLayout_2 2", "Param error info"},
            {"finalFormulaGroupBox", "QGroupBox", "FormulaDialog", "verticalLayout_3 5", "Final Formula"},
            {"verticalLayout_5", "QVBoxLayout", "", "on finalFormulaGroupBox", ""},
            {"formulaTextEdit", "QTextEdit", "finalFormulaGroupBox", "verticalLayout_5 1", ""},
            {"formulaGridLayout", "QGridLayout", "", "verticalLayout_5 2", ""},
            {"testFormulaHorizontalLayout", "QHBoxLayout", "", "formulaGridLayout 1,2 1x1", ""},
            {"testFormulaCheckBox", "QCheckBox", "finalFormulaGroupBox", "testFormulaHorizontalLayout 1", "Test"},
            {"testFormulaFrame", "QFrame", "finalFormulaGroupBox", "testFormulaHorizontalLayout 2", ""},
            {"horizontalLayout_5", "QHBoxLayout", "", "on testFormulaFrame", ""},
            {"testFormulaUsingRowLineEdit", "QLineEdit", "testFormulaFrame", "horizontalLayout_5 1", "0|"},
            {"prevRowTestFormulaToolButton", "QToolButton", "testFormulaFrame", "horizontalLayout_5 2", ""},
            {"nextRowTestFormulaToolButton", "QToolButton", "testFormulaFrame", "horizontalLayout_5 3", ""},
            {"newColumnNameLabel", "QLabel", "finalFormulaGroupBox", "formulaGridLayout 1,0 1x1", "New Column Name :"},
            {"newColumnNameLineEdit", "QLineEdit", "finalFormulaGroupBox", "formulaGridLayout 1,1 1x1", "|"},
            {"testFormulaResultLabel", "QLabel", "finalFormulaGroupBox", "formulaGridLayout 1,3 1x1", "Result"},
            {"bottomButtonsHorizontalLayout", "QHBoxLayout", "", "verticalLayout_3 6", ""},
            {"addUDFPushButton", "QPushButton", "FormulaDialog", "bottomButtonsHorizontalLayout 1", "Add UDF"},
            {"editUDFPushButton", "QPushButton", "FormulaDialog", "bottomButtonsHorizontalLayout 2", "Edit UDF"},
            {"deleteUDFPushButton", "QPushButton", "FormulaDialog", "bottomButtonsHorizontalLayout 3", "Delete UDF"},
            {"cancelPushButton", "QPushButton", "FormulaDialog", "bottomButtonsHorizontalLayout 5", "Cancel"},
            {"okPushButton", "QPushButton", "FormulaDialog", "bottomButtonsHorizontalLayout 6", "OK"},
        });
    }
    void formula_form_objects()
    {
        auto dialog = build(QStringLiteral("calc"));
        // Finds the object that the current row names and compares it with the row's other cells.
        // A failure is therefore reported under that object's row, not for the form as a whole.
        formstructure::check_object_row(dialog.get());
    }

    // Size rules, frames, spacers, margins, icons and the tree's settings of the formula form.
    void formula_form_layout_and_looks()
    {
        CalcLayout ui;
        QDialog dialog;
        ui.setupUi(&dialog);
        // Read before any show(), so this is the size setupUi asked for and not one adjusted by a
        // window manager.
        QCOMPARE(dialog.size(), QSize(786, 874));
        // A small struct in place of a tuple, so the loop below can name the parts.
        struct Policy {
            QWidget *widget;
            QSizePolicy::Policy horizontal;
            QSizePolicy::Policy vertical;
        };
        // Default policies of the two button classes, for the buttons to which the form gives
        // none. They are read from Qt, because they are not the same for every class.
        const QSizePolicy tool = QToolButton().sizePolicy();
        const QSizePolicy push = QPushButton().sizePolicy();
        // The chevron buttons do not follow one pattern. In the function test row the next button
        // is Fixed and the previous one keeps the default; in the formula test row it is the other
        // way round.
        const QList<Policy> policies{
            {&dialog, QSizePolicy::Preferred, QSizePolicy::Preferred},
            {ui.searchFrame, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.searchLabel, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.testUDFLineEdit, QSizePolicy::Expanding, QSizePolicy::Fixed},
            {ui.registerUDFPushButton, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.ignoreUDFPushButton, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.functionsTreeWidget, QSizePolicy::Expanding, QSizePolicy::Expanding},
            {ui.addFunctionGroupBox, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed},
            {ui.addFunctionButtonFrame, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.addFunctionPushButton, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.functionDescriptionLabel, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.testFunctionResultLabel, QSizePolicy::Preferred, QSizePolicy::Preferred},
            {ui.param1Label, QSizePolicy::Minimum, QSizePolicy::Fixed},
            {ui.param1ComboBox, QSizePolicy::Expanding, QSizePolicy::Fixed},
            {ui.paramTest1LineEdit, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.testFunctionButtonsFrame, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.testFunctionCheckBox, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.testFunctionDetailsFrame, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.testFunctionUsingRowLineEdit, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.prevRowTestFuncToolButton, tool.horizontalPolicy(), tool.verticalPolicy()},
            {ui.nextRowTestFuncToolButton, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.finalFormulaGroupBox, QSizePolicy::Preferred, QSizePolicy::Preferred},
            {ui.formulaTextEdit, QSizePolicy::Expanding, QSizePolicy::Preferred},
            {ui.testFormulaCheckBox, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.testFormulaFrame, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.testFormulaUsingRowLineEdit, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.prevRowTestFormulaToolButton, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.nextRowTestFormulaToolButton, tool.horizontalPolicy(), tool.verticalPolicy()},
            {ui.newColumnNameLabel, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.newColumnNameLineEdit, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.testFormulaResultLabel, QSizePolicy::Expanding, QSizePolicy::Preferred},
            {ui.addUDFPushButton, push.horizontalPolicy(), push.verticalPolicy()},
            {ui.editUDFPushButton, push.horizontalPolicy(), push.verticalPolicy()},
            {ui.deleteUDFPushButton, push.horizontalPolicy(), push.verticalPolicy()},
            {ui.cancelPushButton, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.okPushButton, QSizePolicy::Preferred, QSizePolicy::Fixed},
        };
        for (const Policy &p : policies) {
            QCOMPARE(p.widget->sizePolicy().horizontalPolicy(), p.horizontal);
            QCOMPARE(p.widget->sizePolicy().verticalPolicy(), p.vertical);
        }
        // The only stretch factor checked in this test. The label's policy is Fixed, so the factor
        // does not widen it; formula_form_behaviour measures that its width stays the same when
        // the dialog grows.
        QCOMPARE(ui.searchLabel->sizePolicy().horizontalStretch(), 2);

        // Frames.
        QCOMPARE(ui.searchFrame->frameShape(), QFrame::NoFrame);
        QCOMPARE(ui.searchFrame->frameShadow(), QFrame::Raised);
        QCOMPARE(ui.codePlaceholderFrame->frameShape(), QFrame::NoFrame);
        QCOMPARE(ui.codePlaceholderFrame->frameShadow(), QFrame::Plain);
        QCOMPARE(ui.codePlaceholderFrame->lineWidth(), 0);
        // The frame is an empty place: no layout and no children, so whoever puts an editor into
        // it also has to give it a layout.
        QVERIFY(!ui.codePlaceholderFrame->layout());
        QVERIFY(ui.codePlaceholderFrame->children().isEmpty());
        for (QFrame *raised : {ui.addFunctionButtonFrame, ui.testFunctionButtonsFrame, ui.testFormulaFrame}) {
            QCOMPARE(raised->frameShape(), QFrame::NoFrame);
            QCOMPARE(raised->frameShadow(), QFrame::Raised);
        }
        QCOMPARE(ui.testFunctionDetailsFrame->frameShape(), QFrame::NoFrame);
        // Unlike the three frames in the loop above, this one keeps the shadow of a new QFrame.
        QCOMPARE(ui.testFunctionDetailsFrame->frameShadow(), QFrame().frameShadow());

        // Margins and size constraints.
        for (QLayout *zero : {static_cast<QLayout *>(ui.horizontalLayout), static_cast<QLayout *>(ui.horizontalLayout_2),
                              static_cast<QLayout *>(ui.testFunctionButtonsFrameHorizontalLayout),
                              static_cast<QLayout *>(ui.horizontalLayout_4), static_cast<QLayout *>(ui.horizontalLayout_5)})
            QCOMPARE(zero->contentsMargins(), QMargins(0, 0, 0, 0));
        // Only the left margin is fixed by the form; the block below compares the other sides with
        // those of an untouched nested layout.
        QCOMPARE(ui.testFormulaHorizontalLayout->contentsMargins().left(), 0);
        {
            // The other three sides keep what the style gives a layout placed in another one.
            QWidget reference_widget;
            // Rebuilds the same kind of nesting, because a layout inside another layout gets other
            // margins than one that lies on a widget.
            auto *outer = new QVBoxLayout(&reference_widget);
            auto *inner = new QHBoxLayout;
            outer->addLayout(inner);
            const QMargins style_default = inner->contentsMargins();
            const QMargins margins = ui.testFormulaHorizontalLayout->contentsMargins();
            QCOMPARE(margins.top(), style_default.top());
            QCOMPARE(margins.right(), style_default.right());
            QCOMPARE(margins.bottom(), style_default.bottom());
        }
        QCOMPARE(ui.formulaGridLayout->sizeConstraint(), QLayout::SetNoConstraint);
        QCOMPARE(ui.testFormulaHorizontalLayout->sizeConstraint(), QLayout::SetFixedSize);
        QCOMPARE(ui.bottomButtonsHorizontalLayout->sizeConstraint(), QLayout::SetFixedSize);

        // Spacers.
        const QList<std::tuple<QLayoutItem *, QSize, QSizePolicy::Policy, QSizePolicy::Policy>> spacers{
            {ui.udfGroupBoxVerticalLayout->itemAt(2), QSize(20, 5), QSizePolicy::Minimum, QSizePolicy::Fixed},
            {ui.udfGroupBoxVerticalLayout->itemAt(4), QSize(20, 5), QSizePolicy::Minimum, QSizePolicy::Fixed},
            {ui.horizontalLayout_6->itemAt(2), QSize(40, 20), QSizePolicy::Expanding, QSizePolicy::Minimum},
            {ui.horizontalLayout_2->itemAt(0), QSize(66, 1), QSizePolicy::Expanding, QSizePolicy::Minimum},
            {ui.bottomButtonsHorizontalLayout->itemAt(3), QSize(1, 1), QSizePolicy::Expanding, QSizePolicy::Minimum},
        };
        // itemAt returns null past the end, so the item is tested before its spacer is used. The
        // gap in the button row is only 1 by 1 by hint; its Expanding policy is what pushes Cancel
        // and OK to the right.
        for (const auto &[item, size, horizontal, vertical] : spacers) {
            QVERIFY(item && item->spacerItem());
            QCOMPARE(item->spacerItem()->sizeHint(), size);
            QCOMPARE(item->spacerItem()->sizePolicy().horizontalPolicy(), horizontal);
            QCOMPARE(item->spacerItem()->sizePolicy().verticalPolicy(), vertical);
        }
        // Five sections and the button row make six items, so the main column has no spacer. The
        // button row also counts six: five buttons and one gap.
        QCOMPARE(ui.verticalLayout_3->count(), 6);
        QCOMPARE(ui.bottomButtonsHorizontalLayout->count(), 6);

        // Empty grid cells.
        for (const auto &[row, column] : QList<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {3, 0}, {4, 0}})
            QVERIFY2(!ui.addFunctionGridLayout->itemAtPosition(row, column), qPrintable(QStringLiteral("%1,%2").arg(row).arg(column)));
        // Row 0 of the final grid has no item in any of its four columns; the controls all stand
        // in row 1.
        for (int column = 0; column < 4; ++column)
            QVERIFY(!ui.formulaGridLayout->itemAtPosition(0, column));

        // Labels, fields and buttons.
        QCOMPARE(ui.testFunctionResultLabel->maximumSize(), QSize(300, 16777215));
        QCOMPARE(ui.testFunctionResultLabel->textFormat(), Qt::PlainText);
        QVERIFY(ui.testFunctionResultLabel->wordWrap());
        QVERIFY(ui.functionDescriptionLabel->wordWrap());
        QVERIFY(ui.testFormulaResultLabel->wordWrap());
        // In Qt, AlignTrailing is another name for AlignRight and AlignLeading for AlignLeft, so
        // the expected flags come down to right and vertically centred.
        QCOMPARE(ui.param1Label->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        QCOMPARE(ui.newColumnNameLabel->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        QCOMPARE(ui.testFormulaResultLabel->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(ui.testFunctionUsingRowLineEdit->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(ui.testFormulaUsingRowLineEdit->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        // No input mask limits the row fields, so the form itself does not keep letters out of
        // them.
        QVERIFY(ui.testFunctionUsingRowLineEdit->inputMask().isEmpty());
        QVERIFY(ui.testFormulaUsingRowLineEdit->inputMask().isEmpty());
        QVERIFY(ui.param1ComboBox->isEditable());
        QCOMPARE(ui.param1ComboBox->currentIndex(), 0);
        QCOMPARE(ui.testFunctionCheckBox->layoutDirection(), Qt::LeftToRight);
        QVERIFY(!ui.testFunctionCheckBox->isChecked());
        QVERIFY(!ui.testFormulaCheckBox->isChecked());
        QCOMPARE(ui.addUDFPushButton->toolTip(), QStringLiteral("Add a new User Defined Function by coding in Python"));
        QCOMPARE(ui.formulaTextEdit->maximumHeight(), 120);
        QVERIFY(!ui.formulaTextEdit->acceptRichText());
        QVERIFY(ui.formulaTextEdit->toPlainText().isEmpty());
        for (QToolButton *button : {ui.prevRowTestFuncToolButton, ui.nextRowTestFuncToolButton,
                                    ui.prevRowTestFormulaToolButton, ui.nextRowTestFormulaToolButton}) {
            QCOMPARE(button->iconSize(), QSize(14, 14));
            // The icon and the empty text are checked together: the picture is all that these
            // buttons show.
            QVERIFY(!button->icon().isNull());
            QVERIFY(button->text().isEmpty());
        }
        // Each previous-row button shows the up chevron, each next-row button the down chevron.
        const QImage up = QIcon(QStringLiteral(":/rc/img/formula/up-chevron.png")).pixmap(14, 14).toImage();
        const QImage down = QIcon(QStringLiteral(":/rc/img/formula/down-chevron.png")).pixmap(14, 14).toImage();
        // Two images that were equal, or both missing, would make the four comparisons below pass
        // for either assignment, so they must differ.
        QVERIFY(up != down);
        QCOMPARE(ui.prevRowTestFuncToolButton->icon().pixmap(14, 14).toImage(), up);
        QCOMPARE(ui.prevRowTestFormulaToolButton->icon().pixmap(14, 14).toImage(), up);
        QCOMPARE(ui.nextRowTestFuncToolButton->icon().pixmap(14, 14).toImage(), down);
        QCOMPARE(ui.nextRowTestFormulaToolButton->icon().pixmap(14, 14).toImage(), down);

        // The function tree.
        QTreeWidget *tree = ui.functionsTreeWidget;
        QVERIFY(tree->hasAutoScroll());
        QCOMPARE(tree->autoScrollMargin(), 20);
        QVERIFY(tree->itemsExpandable());
        QVERIFY(!tree->isAnimated());
        QVERIFY(!tree->allColumnsShowFocus());
        QVERIFY(!tree->isHeaderHidden());
        QVERIFY(tree->expandsOnDoubleClick());
        QCOMPARE(tree->columnCount(), 2);
        // Collects the number of functions under each category. The expected list 0, 1, 0, 0, 0,
        // 2, 0, 0 has one function in the second category and two in the sixth.
        QList<int> children;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            children << tree->topLevelItem(i)->childCount();
            QVERIFY(!tree->topLevelItem(i)->isExpanded());
            QVERIFY(!tree->topLevelItem(i)->icon(0).isNull());
            QVERIFY(tree->topLevelItem(i)->text(1).isEmpty());
        }
        QCOMPARE(children, (QList<int>{0, 1, 0, 0, 0, 2, 0, 0}));
        // No row is selected at the start, so an owner that reads the selection must be ready for
        // an empty list.
        QVERIFY(tree->selectedItems().isEmpty());
        QCOMPARE(tree->topLevelItem(1)->child(0)->text(1), QStringLiteral("Appends text one after another"));
        QVERIFY(tree->topLevelItem(1)->child(0)->icon(0).isNull());
    }

    // The form's own tree rows: category rows with their pictures, function rows with their
    // descriptions, in the form's order and unsorted.
    void formula_form_tree_rows()
    {
        CalcLayout ui;
        QDialog dialog;
        ui.setupUi(&dialog);
        QTreeWidget *tree = ui.functionsTreeWidget;
        QVERIFY(!tree->isSortingEnabled());
        QVERIFY(!tree->header()->isHidden());
        // Pairs each category title with the base name of its picture. The names do not follow
        // from the titles: "Recently Used" shows the clock and "ML" the brain.
        const QList<std::pair<QString, QString>> categories{
            {"User Defined Functions", "udf"}, {"Text", "text"}, {"Statistics Functions", "statistics"},
            {"Recently Used", "clock"}, {"ML", "brain"}, {"Math", "calculator"}, {"Logic Functions", "logical"},
            {"Date Functions", "calendar"}};
        // Checked before the loop, which takes one tree row for each pair and would otherwise
        // reach for an item that is not there.
        QCOMPARE(tree->topLevelItemCount(), categories.size());
        QList<QImage> pictures;
        for (int i = 0; i < categories.size(); ++i) {
            QTreeWidgetItem *item = tree->topLevelItem(i);
            QCOMPARE(item->text(0), categories[i].first);
            const QImage expected =
                QIcon(QStringLiteral(":/rc/img/formula/%1.png").arg(categories[i].second)).pixmap(16, 16).toImage();
            QVERIFY(!expected.isNull());
            QCOMPARE(item->icon(0).pixmap(16, 16).toImage(), expected);
            // Each picture must be new among those seen so far, so no two categories can share one
            // and a swap between two rows cannot go unnoticed.
            QVERIFY(!pictures.contains(expected));
            pictures << expected;
        }
        // Each entry gives the category's index, the row below it, the name and the description:
        // APPEND stands under "Text", and SIN and ADD under "Math", in that order and not sorted
        // by name.
        const QList<std::tuple<int, int, QString, QString>> functions{
            {1, 0, "APPEND", "Appends text one after another"}, {5, 0, "SIN", "Sin function"}, {5, 1, "ADD", "Adds Numbers"}};
        for (const auto &[category, row, name, description] : functions) {
            QTreeWidgetItem *child = tree->topLevelItem(category)->child(row);
            QCOMPARE(child->text(0), name);
            QCOMPARE(child->text(1), description);
            QVERIFY(child->icon(0).isNull());
            // The tree is two levels deep: a function row has nothing under it.
            QCOMPARE(child->childCount(), 0);
        }
        // Sorting switched on by hand is switched off again by the text pass.
        tree->setSortingEnabled(true);
        ui.retranslateUi(&dialog);
        QVERIFY(!tree->isSortingEnabled());
        // A second pass changes nothing: the sorting stays off and the rows keep their order.
        const auto row_texts = [tree] {
            // Reads the titles of the top level only, which is enough to see whether the
            // categories changed places.
            QStringList texts;
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                texts << tree->topLevelItem(i)->text(0);
            return texts;
        };
        // Taken after sorting has been on, so it holds the order as it stands now and not the
        // form's list. Switching sorting off does not undo a sort; what counts is that a further
        // pass leaves this order alone.
        const QStringList before = row_texts();
        ui.retranslateUi(&dialog);
        QVERIFY(!tree->isSortingEnabled());
        QCOMPARE(row_texts(), before);
    }

    // The text pass sets no text at all: whatever the owner wrote stays.
    void formula_form_text_pass_sets_no_text()
    {
        CalcLayout ui;
        QDialog dialog;
        ui.setupUi(&dialog);
        // Two rounds follow. The first shows that the pass changes nothing on a fresh form, the
        // second that it does not bring the form's texts back once they have been replaced.
        const QMap<QString, QString> built = formstructure::texts_of(&dialog);
        ui.retranslateUi(&dialog);
        QCOMPARE(formstructure::texts_of(&dialog), built);
        formstructure::overwrite_texts(&dialog, QStringLiteral("Owner's text"));
        const QMap<QString, QString> owned = formstructure::texts_of(&dialog);
        // Makes sure that the overwriting had an effect; otherwise the last comparison would only
        // repeat the first one.
        QVERIFY(owned != built);
        ui.retranslateUi(&dialog);
        QCOMPARE(formstructure::texts_of(&dialog), owned);
    }

    // What the user typed into the final formula box (the formula, the test row, the new column
    // name) and the test being switched on outlast the form's text pass: it puts back none of
    // the form's starting contents.
    void formula_text_pass_keeps_the_final_box_contents_data()
    {
        // The three fields differ in kind and in starting contents: an empty text editor, a line
        // edit that starts with "0" and an empty line edit.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("formula") << "formulaTextEdit" << "col[A] + 1";
        QTest::newRow("test row") << "testFormulaUsingRowLineEdit" << "12";
        QTest::newRow("new column name") << "newColumnNameLineEdit" << "total";
    }
    void formula_text_pass_keeps_the_final_box_contents()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        CalcLayout ui;
        QDialog dialog;
        ui.setupUi(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget *widget = dialog.findChild<QWidget *>(field);
        QVERIFY(widget);
        // Reads either kind of field. A widget that is not a QTextEdit is taken to be a QLineEdit,
        // so a new row may only name one of these two classes.
        const auto contents = [widget] {
            if (auto *edit = qobject_cast<QTextEdit *>(widget))
                return edit->toPlainText();
            return qobject_cast<QLineEdit *>(widget)->text();
        };
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            edit->selectAll();  // typing replaces the starting "0" of the test row
        // Real key events go through the field's own input handling, so this also shows that the
        // fields accept such text from a user.
        QTest::keyClicks(widget, typed);
        QCOMPARE(contents(), typed);
        // Turned on by a click, away from its starting state, so a pass that cleared the box again
        // would show.
        QTest::mouseClick(ui.testFormulaCheckBox, Qt::LeftButton);
        QVERIFY(ui.testFormulaCheckBox->isChecked());

        ui.retranslateUi(&dialog);
        QCOMPARE(contents(), typed);
        QVERIFY(ui.testFormulaCheckBox->isChecked());
        QCOMPARE(ui.testFormulaCheckBox->text(), QStringLiteral("Test"));
        QCOMPARE(ui.finalFormulaGroupBox->title(), QStringLiteral("Final Formula"));
    }

    // Only the named frame layouts lose their margins; every other layout keeps the style's
    // margins and spacing, and every widget starts shown.
    void formula_form_default_margins_and_visibility()
    {
        CalcLayout ui;
        QDialog dialog;
        ui.setupUi(&dialog);
        // References: the same kinds of layout on the same kinds of widget, left as made.
        QDialog plain_dialog;
        // Lies directly on a window, while box_layout below lies on a group box inside it. The two
        // are kept apart because a style may give a window's layout other margins.
        auto *dialog_layout = new QVBoxLayout(&plain_dialog);
        // A stack object with a parent that is on the stack too. It must be declared after
        // plain_dialog, so that it is destroyed first and leaves the dialog's child list; in the
        // other order the dialog would delete an object that is not on the heap.
        QGroupBox plain_box(&plain_dialog);
        auto *box_layout = new QVBoxLayout(&plain_box);
        auto *nested = new QHBoxLayout;
        box_layout->addLayout(nested);
        auto *grid = new QGridLayout;
        box_layout->addLayout(grid);
        // Pairs each layout of the form with the reference in the same position: on the dialog, on
        // a group box, or nested in a group box's layout.
        const QList<std::pair<QLayout *, QLayout *>> kept{
            {ui.verticalLayout_3, dialog_layout}, {ui.udfGroupBoxVerticalLayout, box_layout},
            {ui.verticalLayout_2, box_layout}, {ui.horizontalLayout_3, nested}, {ui.horizontalLayout_6, nested}};
        for (const auto &[layout, reference] : kept) {
            QCOMPARE(layout->contentsMargins(), reference->contentsMargins());
            QCOMPARE(layout->spacing(), reference->spacing());
        }
        QCOMPARE(ui.addFunctionGridLayout->contentsMargins(), grid->contentsMargins());
        // A grid has two spacings, so the grid is compared here and not in the loop, where a
        // single spacing is read.
        QCOMPARE(ui.addFunctionGridLayout->horizontalSpacing(), grid->horizontalSpacing());
        QCOMPARE(ui.addFunctionGridLayout->verticalSpacing(), grid->verticalSpacing());
        QCOMPARE(ui.formulaTextEdit->maximumSize(), QSize(16777215, 120));
        // isHidden is asked and not isVisible: the dialog is not shown in this test, so isVisible
        // would be false for all of them, while isHidden is true only for a widget that was hidden
        // by itself.
        for (QWidget *widget : dialog.findChildren<QWidget *>())
            if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_")))
                QVERIFY2(!widget->isHidden(), qPrintable(widget->objectName()));
        // The box is editable, so its current text is also what stands in its field at the start:
        // the prompt and not a column name.
        QCOMPARE(ui.param1ComboBox->currentText(), QStringLiteral("Select column or type value"));
        QCOMPARE(ui.param1ComboBox->insertPolicy(), QComboBox().insertPolicy());
        QCOMPARE(ui.param1ComboBox->maxVisibleItems(), QComboBox().maxVisibleItems());
        QCOMPARE(ui.param1ComboBox->sizeAdjustPolicy(), QComboBox().sizeAdjustPolicy());
    }

    // The add-function box takes its looks from the dialog: no widget of it gets a font, style
    // sheet, tool tip, placeholder, minimum size or buddy, and its tool buttons draw no arrow.
    void formula_form_add_function_box_sets_no_extras()
    {
        CalcLayout ui;
        QDialog dialog;
        ui.setupUi(&dialog);
        QList<QWidget *> widgets = ui.addFunctionGroupBox->findChildren<QWidget *>();
        // findChildren leaves out the box it starts from, so the box is added by hand.
        widgets.prepend(ui.addFunctionGroupBox);
        int checked = 0;
        for (QWidget *widget : widgets) {
            const QString name = widget->objectName();
            // Qt gives the inner parts of its widgets either no name or one that starts with
            // "qt_". The form names each of its own widgets, so this test divides the two groups.
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
                continue;  // the inner parts Qt makes for its own widgets
            ++checked;
            // The attribute tells whether a font was set on the widget itself. Comparing fonts
            // could not tell that from an inherited font that happens to look the same.
            QVERIFY2(!widget->testAttribute(Qt::WA_SetFont), qPrintable(name));
            QVERIFY2(widget->styleSheet().isEmpty(), qPrintable(name));
            QVERIFY2(widget->toolTip().isEmpty(), qPrintable(name));
            QVERIFY2(widget->minimumSize() == QSize(0, 0), qPrintable(name));
            if (auto *edit = qobject_cast<QLineEdit *>(widget))
                QVERIFY2(edit->placeholderText().isEmpty(), qPrintable(name));
            if (auto *combo = qobject_cast<QComboBox *>(widget))
                QVERIFY2(combo->placeholderText().isEmpty(), qPrintable(name));
            if (auto *label = qobject_cast<QLabel *>(widget))
                QVERIFY2(!label->buddy(), qPrintable(name));
            if (auto *tool = qobject_cast<QToolButton *>(widget))
                QCOMPARE(tool->arrowType(), Qt::NoArrow);
        }
        // The group box, three frames, four labels, three fields to fill in, the Add button, the
        // test box and two chevron buttons make 15. The count fails when a widget is added or
        // loses its name, which the loop alone would pass over.
        QCOMPARE(checked, 15);
    }

    // The main column, the search row and the UDF box hold what the form lists and nothing
    // more, in order, with the UDF box's gaps at their sizes, none of it stretched or aligned.
    void formula_main_search_and_udf_layouts_hold_only_their_items_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("main column") << "verticalLayout_3"
                                     << QStringList{"searchFrame", "udfGroupBox", "functionsTreeWidget",
                                                    "addFunctionGroupBox", "finalFormulaGroupBox",
                                                    "bottomButtonsHorizontalLayout"};
        QTest::newRow("search row") << "horizontalLayout" << QStringList{"searchLabel", "searchLineEdit"};
        // Gaps are listed by their hint. The two of 20 by 5 set the result label apart from the
        // test row above it and the button row below it.
        QTest::newRow("udf box") << "udfGroupBoxVerticalLayout"
                                 << QStringList{"codePlaceholderFrame", "horizontalLayout_3", "spacer 20x5",
                                                "udfTestResultLabel", "spacer 20x5", "horizontalLayout_6"};
        QTest::newRow("udf test row") << "horizontalLayout_3" << QStringList{"runUDFPushButton", "testUDFLineEdit"};
        QTest::newRow("udf button row") << "horizontalLayout_6"
                                        << QStringList{"registerUDFPushButton", "ignoreUDFPushButton", "spacer 40x20"};
    }
    void formula_main_search_and_udf_layouts_hold_only_their_items()
    {
        // No grid is among these rows, so the size arguments stay at their defaults and are not
        // used.
        check_calc_layout();
    }

    // Each layout of the add-function box holds what the form lists and nothing more, in the
    // order it was added, none of it stretched or aligned: the grid has its one sample parameter
    // row and no further cell, row 4 holds only the result label.
    void formula_add_function_box_layouts_hold_only_their_items_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("box") << "verticalLayout_2" << QStringList{"addFunctionGridLayout", "paramErrorLabel"};
        // The order is that of adding and not of reading: the Add button's frame in row 3 comes
        // first, the description in row 1 second. Focus and stacking follow creation, so this
        // order is not the one on the screen.
        QTest::newRow("grid") << "addFunctionGridLayout"
                              << QStringList{"addFunctionButtonFrame@3,1", "functionDescriptionLabel@1,0",
                                             "testFunctionResultLabel@4,2", "param1Label@2,0", "param1ComboBox@2,1",
                                             "paramTest1LineEdit@2,2", "testFunctionButtonsFrame@3,2"};
        QTest::newRow("add button row") << "horizontalLayout_2" << QStringList{"spacer 66x1", "addFunctionPushButton"};
        QTest::newRow("test row") << "testFunctionButtonsFrameHorizontalLayout"
                                  << QStringList{"testFunctionCheckBox", "testFunctionDetailsFrame"};
        QTest::newRow("row choice") << "horizontalLayout_4"
                                    << QStringList{"testFunctionUsingRowLineEdit", "prevRowTestFuncToolButton",
                                                   "nextRowTestFuncToolButton"};
    }
    void formula_add_function_box_layouts_hold_only_their_items()
    {
        // The highest cell used is 4,2, counted from 0, which makes five rows and three columns. A
        // further sample parameter row would raise the first number.
        check_calc_layout(5, 3);
    }

    // Each layout of the final formula box and the button row holds what the form lists and
    // nothing more, in the order it was added, none of it stretched or aligned: the grid uses
    // row 1 alone and takes the test controls first, then the label, the name field and the
    // result.
    void formula_final_box_layouts_hold_only_their_items_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("box") << "verticalLayout_5" << QStringList{"formulaTextEdit", "formulaGridLayout"};
        // Row 0 does not appear, since it has no item. The new column's name field is added after
        // the test controls although it stands to their left.
        QTest::newRow("grid") << "formulaGridLayout"
                              << QStringList{"testFormulaHorizontalLayout@1,2", "newColumnNameLabel@1,0",
                                             "newColumnNameLineEdit@1,1", "testFormulaResultLabel@1,3"};
        QTest::newRow("test controls") << "testFormulaHorizontalLayout"
                                       << QStringList{"testFormulaCheckBox", "testFormulaFrame"};
        QTest::newRow("row choice") << "horizontalLayout_5"
                                    << QStringList{"testFormulaUsingRowLineEdit", "prevRowTestFormulaToolButton",
                                                   "nextRowTestFormulaToolButton"};
        QTest::newRow("button row") << "bottomButtonsHorizontalLayout"
                                    << QStringList{"addUDFPushButton", "editUDFPushButton", "deleteUDFPushButton",
                                                   "spacer 1x1", "cancelPushButton", "okPushButton"};
    }
    void formula_final_box_layouts_hold_only_their_items()
    {
        // The grid counts two rows although row 0 is empty, because its items stand in row 1, and
        // four columns for cells 0 to 3.
        check_calc_layout(2, 4);
    }

    // At the narrowest width the dialog takes and at wider ones, the three UDF buttons stand
    // side by side at the left edge of the button row and Cancel and OK at its right edge, each
    // at its own width; only the gap between them changes.
    void formula_button_row_keeps_its_edges_data()
    {
        QTest::addColumn<int>("extra");  // width beyond the narrowest the dialog takes
        QTest::newRow("narrowest") << 0;
        // The middle value shows a moderate gain; the last makes the gap between the two groups of
        // buttons far wider than the buttons.
        QTest::newRow("somewhat wider") << 150;
        QTest::newRow("much wider") << 900;
    }
    void formula_button_row_keeps_its_edges()
    {
        QFETCH(int, extra);
        CalcLayout ui;
        QDialog dialog;
        ui.setupUi(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The narrowest width is asked from the dialog after it is shown, since it depends on the
        // font and style in use. With an extra of 0 the gap has little or no room and the buttons
        // still have to keep their size hints.
        const int width = dialog.minimumSizeHint().width() + extra;
        dialog.resize(width, dialog.height());
        // The window system may carry out a resize later, so the comparison is repeated, with
        // events being handled, until it holds or times out.
        QTRY_COMPARE(dialog.width(), width);
        dialog.layout()->activate();
        const QRect row = ui.bottomButtonsHorizontalLayout->geometry();
        // The inner area of the main column, without its margins: the button row must reach from
        // one edge of it to the other.
        const QRect main = ui.verticalLayout_3->contentsRect();
        QCOMPARE(row.left(), main.left());
        QCOMPARE(row.right(), main.right());
        // A layout may report a negative spacing when the style leaves it open, and that is
        // counted as no gap here.
        const int spacing = std::max(ui.bottomButtonsHorizontalLayout->spacing(), 0);
        QCOMPARE(ui.addUDFPushButton->geometry().left(), row.left());
        // QRect::right() is the last pixel inside the rectangle, so the next free one is right() +
        // 1. With a spacing of 6, a button from 0 to 79 is followed by one that starts at 86.
        QCOMPARE(ui.editUDFPushButton->geometry().left(), ui.addUDFPushButton->geometry().right() + 1 + spacing);
        QCOMPARE(ui.deleteUDFPushButton->geometry().left(), ui.editUDFPushButton->geometry().right() + 1 + spacing);
        QCOMPARE(ui.okPushButton->geometry().right(), row.right());
        QCOMPARE(ui.cancelPushButton->geometry().right() + 1 + spacing, ui.okPushButton->geometry().left());
        // None of the five may be squeezed at the narrowest width or widened at the largest one.
        for (QPushButton *button : {ui.addUDFPushButton, ui.editUDFPushButton, ui.deleteUDFPushButton,
                                    ui.cancelPushButton, ui.okPushButton})
            QCOMPARE(button->width(), button->sizeHint().width());
    }

    // The final formula box and the button row take their looks from the dialog: no widget gets
    // a font, style sheet, minimum size, placeholder, validator or shortcut, and every layout
    // keeps the margins and spacing a layout of its kind gets from Qt.
    void formula_final_box_sets_no_extras()
    {
        CalcLayout ui;
        QDialog dialog;
        ui.setupUi(&dialog);
        QList<QWidget *> widgets = ui.finalFormulaGroupBox->findChildren<QWidget *>();
        // The bottom buttons are children of the dialog and not of the group box, so findChildren
        // does not bring them and they are added here.
        widgets << ui.finalFormulaGroupBox << ui.addUDFPushButton << ui.editUDFPushButton << ui.deleteUDFPushButton
                << ui.cancelPushButton << ui.okPushButton;
        int checked = 0;
        for (QWidget *widget : std::as_const(widgets)) {
            const QString name = widget->objectName();
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
                continue;  // the inner parts Qt makes for its own widgets
            ++checked;
            QVERIFY2(!widget->testAttribute(Qt::WA_SetFont), qPrintable(name));
            QVERIFY2(widget->styleSheet().isEmpty(), qPrintable(name));
            QVERIFY2(widget->minimumSize() == QSize(0, 0), qPrintable(name));
            if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
                QVERIFY2(edit->placeholderText().isEmpty(), qPrintable(name));
                QVERIFY2(!edit->validator(), qPrintable(name));
            }
            if (auto *edit = qobject_cast<QTextEdit *>(widget))
                QVERIFY2(edit->placeholderText().isEmpty(), qPrintable(name));
            // An ampersand in a button's text would give it a shortcut as well, so this also rules
            // out letter keys marked in the labels.
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                QVERIFY2(button->shortcut().isEmpty(), qPrintable(name));
        }
        // Ten named widgets in the final formula box, the box itself among them, and the five
        // bottom buttons.
        QCOMPARE(checked, 15);

        // References: the same kinds of layout in the same places, left as made.
        QDialog plain_dialog;
        // The references repeat the form's nesting: a row inside the dialog's layout, a grid
        // inside a group box's layout, and a layout on a frame in that box. The default values
        // depend on this position.
        auto *dialog_layout = new QVBoxLayout(&plain_dialog);
        auto *plain_row = new QHBoxLayout;
        dialog_layout->addLayout(plain_row);
        auto *plain_box = new QGroupBox(&plain_dialog);
        auto *box_layout = new QVBoxLayout(plain_box);
        auto *plain_grid = new QGridLayout;
        box_layout->addLayout(plain_grid);
        auto *plain_frame = new QFrame(plain_box);
        auto *frame_layout = new QHBoxLayout(plain_frame);
        QCOMPARE(ui.verticalLayout_5->contentsMargins(), box_layout->contentsMargins());
        QCOMPARE(ui.verticalLayout_5->spacing(), box_layout->spacing());
        QCOMPARE(ui.formulaGridLayout->contentsMargins(), plain_grid->contentsMargins());
        QCOMPARE(ui.formulaGridLayout->horizontalSpacing(), plain_grid->horizontalSpacing());
        QCOMPARE(ui.formulaGridLayout->verticalSpacing(), plain_grid->verticalSpacing());
        QCOMPARE(ui.bottomButtonsHorizontalLayout->contentsMargins(), plain_row->contentsMargins());
        QCOMPARE(ui.bottomButtonsHorizontalLayout->spacing(), plain_row->spacing());
        // Only the spacing is compared, since the form does set this layout's margins: all four
        // are 0, as formula_form_layout_and_looks checks.
        QCOMPARE(ui.horizontalLayout_5->spacing(), frame_layout->spacing());
    }

    // Rich text dropped on the formula editor arrives as its plain text, as pasted text does.
    void formula_editor_takes_dropped_rich_text_as_plain_text()
    {
        CalcLayout ui;
        QDialog dialog;
        ui.setupUi(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Carries the same formula in two formats, one with bold markup and one plain. The editor
        // has a choice, and the test shows which one it takes. The events below only point at this
        // object, so it must outlive them.
        QMimeData rich;
        rich.setHtml(QStringLiteral("<b>col[A]</b> + 1"));
        rich.setText(QStringLiteral("col[A] + 1"));
        QWidget *viewport = ui.formulaTextEdit->viewport();
        const QPoint at(5, 5);
        // A drop is accepted only as the last step of a drag, so enter and move are sent first, as
        // a window system would do. All three go to the viewport, the part of a scroll area that
        // receives the mouse.
        QDragEnterEvent enter(at, Qt::CopyAction, &rich, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        // The editor must welcome the data even though it does not take rich text, since a plain
        // version comes with it.
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &rich, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &rich, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QCOMPARE(ui.formulaTextEdit->toPlainText(), QStringLiteral("col[A] + 1"));
        QTextCursor cursor(ui.formulaTextEdit->document());
        // charFormat() describes the character in front of the cursor. Position 1 is right after
        // the "c", which is inside the bold part of the markup, so bold would show here if it had
        // come through.
        cursor.setPosition(1);
        QVERIFY(cursor.charFormat().fontWeight() != QFont::Bold);
    }

    // How the formula form behaves on its own: growing, pasting, the text pass.
    void formula_form_behaviour()
    {
        CalcLayout ui;
        QDialog dialog;
        ui.setupUi(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.layout()->activate();
        // Sizes are read before the dialog grows and compared afterwards, so the test depends on
        // no style's absolute numbers. The width of the tree serves as the sign that the resize
        // has arrived.
        const int label = ui.searchLabel->width();
        const int search = ui.searchLineEdit->width();
        const int test_call = ui.testUDFLineEdit->width();
        const int tree = ui.functionsTreeWidget->width();
        const int register_width = ui.registerUDFPushButton->width();
        const int search_height = ui.searchFrame->height();
        const int test_call_height = ui.testUDFLineEdit->height();
        const int register_height = ui.registerUDFPushButton->height();
        const int ignore_width = ui.ignoreUDFPushButton->width();
        const int ignore_height = ui.ignoreUDFPushButton->height();
        dialog.resize(dialog.width() + 400, dialog.height() + 300);
        // Waits until the new size has reached the widgets; comparing the rest earlier could
        // measure the old layout.
        QTRY_VERIFY(ui.functionsTreeWidget->width() > tree);
        dialog.layout()->activate();
        // The 300 pixels of extra height must not go into the UDF rows. These three heights are
        // Fixed, so the gain is left for parts that can take it.
        QCOMPARE(ui.testUDFLineEdit->height(), test_call_height);
        QCOMPARE(ui.registerUDFPushButton->height(), register_height);
        QCOMPARE(ui.ignoreUDFPushButton->height(), ignore_height);
        QCOMPARE(ui.ignoreUDFPushButton->width(), ignore_width);
        QCOMPARE(ui.searchLabel->width(), label);
        // Search field and test field take the extra width of their rows, while the label and the
        // two UDF buttons keep theirs.
        QVERIFY(ui.searchLineEdit->width() > search);
        QVERIFY(ui.testUDFLineEdit->width() > test_call);
        QCOMPARE(ui.registerUDFPushButton->width(), register_width);
        QVERIFY(ui.registerUDFPushButton->x() < ui.ignoreUDFPushButton->x());
        // Both UDF buttons stay in the left half of the box: the Expanding gap after them takes
        // the rest of the row.
        QVERIFY(ui.ignoreUDFPushButton->geometry().right() < ui.udfGroupBox->width() / 2);
        QCOMPARE(ui.searchFrame->height(), search_height);
        QVERIFY(ui.formulaTextEdit->height() <= 120);
        // A longer formula scrolls inside the box, which keeps its height.
        ui.formulaTextEdit->setPlainText(QStringList(30, QStringLiteral("col[A] + 1")).join(QLatin1Char('\n')));
        dialog.layout()->activate();
        // Thirty lines do not fit into 120 pixels, so the scroll bar must get a range. It may be
        // set only when the editor has laid out the new text, so the test waits for it.
        QTRY_VERIFY(ui.formulaTextEdit->verticalScrollBar()->maximum() > 0);
        QVERIFY(ui.formulaTextEdit->height() <= 120);
        ui.formulaTextEdit->clear();
        // The button row: UDF buttons at the left edge, OK at the right edge.
        QVERIFY(ui.okPushButton->geometry().right() > ui.cancelPushButton->geometry().right());
        QVERIFY(ui.deleteUDFPushButton->geometry().right() < ui.cancelPushButton->geometry().left());
        QVERIFY(ui.addUDFPushButton->x() < dialog.width() / 4);
        QVERIFY(ui.okPushButton->geometry().right() > dialog.width() * 3 / 4);

        // Rich text pasted into the formula arrives as plain text.
        auto *rich = new QMimeData;
        rich->setHtml(QStringLiteral("<b>col[A]</b> + 1"));
        rich->setText(QStringLiteral("col[A] + 1"));
        // The clipboard takes ownership of the data, so this object is made with new and never
        // deleted here, unlike the one on the stack in the drop test.
        QApplication::clipboard()->setMimeData(rich);
        ui.formulaTextEdit->paste();
        QCOMPARE(ui.formulaTextEdit->toPlainText(), QStringLiteral("col[A] + 1"));
        QTextCursor cursor(ui.formulaTextEdit->document());
        // Position 1 again looks at the first character, the "c" that the markup makes bold.
        cursor.setPosition(1);
        QVERIFY(cursor.charFormat().fontWeight() != QFont::Bold);

        // The text pass keeps every text.
        ui.retranslateUi(&dialog);
        // Five texts of different kinds stand for the rest: a button, two labels, a combo box
        // entry and a field's contents.
        QCOMPARE(ui.registerUDFPushButton->text(), QStringLiteral(" Register UDF "));
        QCOMPARE(ui.testFunctionResultLabel->text(), QStringLiteral("Result"));
        QCOMPARE(ui.newColumnNameLabel->text(), QStringLiteral("New Column Name :"));
        QCOMPARE(ui.param1ComboBox->itemText(0), QStringLiteral("Select column or type value"));
        QCOMPARE(ui.testUDFLineEdit->text(), QStringLiteral("udf_my_sine(123)"));
    }

    // The final formula box as built: the formula editor's starting document and its editing
    // defaults, the test row's layout, the bottom buttons' state, and a long result that wraps
    // and takes the row's spare width.
    void formula_final_box_as_built()
    {
        CalcLayout ui;
        QDialog dialog;
        ui.setupUi(&dialog);
        QTextEdit *formula = ui.formulaTextEdit;

        // An empty document whose one paragraph and body font are those of the form.
        QTextDocument *document = formula->document();
        // Even an empty QTextDocument has one block, so one is the smallest possible count and
        // means that there is no stray empty paragraph.
        QCOMPARE(document->blockCount(), 1);
        QVERIFY(document->toPlainText().isEmpty());
        // In an empty document a cursor at the start reports the format that typed text will get,
        // so this reads the font the form gives to a new formula.
        const QTextCharFormat start = QTextCursor(document).charFormat();
        QCOMPARE(start.fontPointSize(), 13.0);
        // 400 is the normal weight on Qt's scale.
        QCOMPARE(start.fontWeight(), 400);
        QVERIFY(!start.fontItalic());
        // The list of families is searched for the name and not compared as a whole, so further
        // fallback families may follow it.
        QVERIFY2(start.fontFamilies().toStringList().contains(QStringLiteral(".AppleSystemUIFont")),
                 qPrintable(start.fontFamilies().toStringList().join(QLatin1Char(','))));
        const QTextBlockFormat paragraph = document->begin().blockFormat();
        // A paragraph in Qt's rich text may bring margins above and below it. All are 0 here, so
        // the first line starts at the top of the editor and lines stand without extra gaps.
        QCOMPARE(paragraph.topMargin(), 0.0);
        QCOMPARE(paragraph.bottomMargin(), 0.0);
        QCOMPARE(paragraph.leftMargin(), 0.0);
        QCOMPARE(paragraph.rightMargin(), 0.0);
        QCOMPARE(paragraph.indent(), 0);
        QCOMPARE(paragraph.textIndent(), 0.0);

        // Lines wrap at the editor's width, it can be edited, and Tab is typed as text.
        QCOMPARE(formula->lineWrapMode(), QTextEdit::WidgetWidth);
        QVERIFY(!formula->isReadOnly());
        QVERIFY(!formula->tabChangesFocus());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(formula, QStringLiteral("a"));
        // With tabChangesFocus off, the key puts a tab character between the two letters. Were it
        // on, the "b" would not follow a tab and the text would differ.
        QTest::keyClick(formula, Qt::Key_Tab);
        QTest::keyClicks(formula, QStringLiteral("b"));
        QCOMPARE(formula->toPlainText(), QStringLiteral("a\tb"));
        formula->clear();

        // The test row keeps no margin of its own, on any side.
        QDialog reference;
        auto *outer = new QVBoxLayout(&reference);
        auto *grid = new QGridLayout;
        outer->addLayout(grid);
        auto *nested = new QHBoxLayout;
        // Placed in cell 1,2 of a grid, like the form's test row, so both layouts get their unset
        // margins in the same way.
        grid->addLayout(nested, 1, 2);
        QMargins expected = nested->contentsMargins();
        expected.setLeft(0);
        QCOMPARE(ui.testFormulaHorizontalLayout->contentsMargins(), expected);

        // The five bottom buttons start shown and enabled; none is made the default, and each
        // keeps the auto-default a dialog's push button gets from Qt.
        QDialog plain;
        // The button needs a dialog as its parent: Qt derives auto-default from that, and one
        // without a dialog would give another answer. The plain dialog owns and deletes it.
        const bool auto_default = (new QPushButton(&plain))->autoDefault();
        for (QPushButton *button : {ui.addUDFPushButton, ui.editUDFPushButton, ui.deleteUDFPushButton,
                                    ui.cancelPushButton, ui.okPushButton}) {
            QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(button->objectName()));
            // A default button would be pressed by Enter, so it matters that the form chooses
            // none; the choice is left to the owner.
            QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
            QCOMPARE(button->autoDefault(), auto_default);
        }

        // A long result wraps onto several lines, and the result label takes the width the
        // dialog gains while the name field keeps its own.
        QLabel *result = ui.testFormulaResultLabel;
        dialog.layout()->activate();
        // Height with the short starting text "Result", which fits on one line; the longer text is
        // measured against it.
        const int one_line = result->height();
        const int name_width = ui.newColumnNameLineEdit->width();
        const int result_width = result->width();
        dialog.resize(dialog.width() + 200, dialog.height());
        dialog.layout()->activate();
        // All 200 pixels must go to the result, since it is the Expanding part of that row and the
        // name field beside it is Fixed.
        QCOMPARE(result->width(), result_width + 200);
        QCOMPARE(ui.newColumnNameLineEdit->width(), name_width);
        // Forty words of six letters with 39 spaces between them make 279 characters, too long for
        // one line of this label.
        result->setText(QStringList(40, QStringLiteral("result")).join(QLatin1Char(' ')));
        // The label's new height comes with the next layout pass, so the test waits for it and
        // prints both heights if it never grows.
        QTRY_VERIFY2(result->height() > one_line,
                     qPrintable(QStringLiteral("%1 <= %2").arg(result->height()).arg(one_line)));
        QCOMPARE(result->geometry().right(), ui.formulaGridLayout->geometry().right());
    }

    // The code export form lays the button box and the outer frame over their siblings.
    void code_export_raises_the_buttons_and_the_frame()
    {
        auto dialog = build(QStringLiteral("scriptout"));
        QStringList widgets;
        // Layouts are children of the dialog too, so only widgets are collected. For widgets the
        // order of children() is also the stacking order, lowest first.
        for (QObject *child : dialog->children())
            if (child->isWidgetType())
                widgets << child->objectName();
        // Raising a widget moves it to the end of its parent's list. The last two entries
        // therefore show that the button box was raised first and the frame after it, which leaves
        // the frame on top.
        QCOMPARE(widgets.mid(widgets.size() - 2), (QStringList{"buttonBox", "frame_3"}));
    }

    // No form sets a tab order: the keyboard follows the order in which the widgets are made.
    void focus_follows_creation_order_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("order");
        // Creation runs along the rows, so Tab goes from a row's column box to its order box and
        // then to the next row.
        QTest::newRow("sort") << "ordering"
                              << QStringList{"columnComboBox_1", "sortOrderComboBox_1", "columnComboBox_2",
                                             "sortOrderComboBox_2", "columnComboBox_3", "sortOrderComboBox_3",
                                             "columnComboBox_4", "sortOrderComboBox_4", "columnComboBox_5",
                                             "sortOrderComboBox_5", "buttonBox"};
        // The list need not be complete: names that are not in it are skipped by the test, so a
        // row fixes only the relative order of those it names.
        QTest::newRow("join") << "merge"
                              << QStringList{"left_col_combo", "join_technique_combo", "right_col_combo",
                                             "right_ws_combo", "advanced_button", "suffix_edit", "add_summary_check",
                                             "help_button"};
        // The order differs from the one on the screen: Tab goes from the pandas row to RAPIDS,
        // and the Dask logo comes well before the Dask check box. Creating the widgets in another
        // order in the form would change what the keyboard does.
        QTest::newRow("code export")
            << "scriptout"
            << QStringList{"pandasCheckBox", "pandasPushButton", "rapidsCheckBox", "rapidsPushButton",
                           "sparkCheckBox", "daskPushButton", "sparkPushButton", "daskCheckBox",
                           "rapidsDaskCheckBox", "jupyterCheckBox", "pythonLibCheckBox", "airflowPushButton",
                           "jupyterPushButton", "airflowCheckBox", "pythonLibPushButton", "save_conn_to_file_check",
                           "export_name_edit", "save_cloud_credentials_check", "view_exported_code_check",
                           "buttonBox"};
        QTest::newRow("formula builder")
            << "calc"
            << QStringList{"searchLineEdit", "runUDFPushButton", "testUDFLineEdit", "registerUDFPushButton",
                           "ignoreUDFPushButton", "functionsTreeWidget", "addFunctionPushButton", "param1ComboBox",
                           "paramTest1LineEdit", "testFunctionCheckBox", "testFunctionUsingRowLineEdit",
                           "prevRowTestFuncToolButton", "nextRowTestFuncToolButton", "formulaTextEdit",
                           "testFormulaCheckBox", "testFormulaUsingRowLineEdit", "prevRowTestFormulaToolButton",
                           "nextRowTestFormulaToolButton", "newColumnNameLineEdit", "addUDFPushButton",
                           "editUDFPushButton", "deleteUDFPushButton", "cancelPushButton", "okPushButton"};
    }
    void focus_follows_creation_order()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, order);
        auto dialog = build(form);
        QStringList seen;
        // The focus chain is a ring through all widgets of the window. The walk starts at the
        // dialog and ends when it comes round to it again, so each widget is met once.
        QWidget *widget = dialog.get();
        do {
            widget = widget->nextInFocusChain();
            // Labels, frames and the inner parts of widgets are in the chain too. They are passed
            // over by name, and a name is noted only the first time.
            if (order.contains(widget->objectName()) && !seen.contains(widget->objectName()))
                seen << widget->objectName();
        } while (widget != dialog.get());
        QCOMPARE(seen, order);
    }

    // The steps form hides and disables nothing; "Remove Step" alone has a tool tip; the button
    // box ends the button row, to the right of "Show Errors / Warnings", its buttons not centred.
    void steps_form_shows_everything_in_one_button_row()
    {
        QDialog dialog;
        RecipeLayout ui;
        ui.setupUi(&dialog);
        dialog.show();
        QCOMPARE(ui.stepsListWidget->count(), 0);
        // The order of this list is the order in the row; the loop further down compares it with
        // the layout position by position.
        const QList<QWidget *> buttons{ui.removeStep, ui.removeAllSteps, ui.viewEditStepPushButton, ui.editDPPushButton,
                                       ui.showDPErrorsPushButton, ui.buttonBox};
        for (QWidget *widget : buttons) {
            QVERIFY2(widget->isVisible() && widget->isEnabled(), qPrintable(widget->objectName()));
            // Both sides are false for "Remove Step", which has a tip, and true for the other
            // five, which have none.
            QCOMPARE(widget->toolTip().isEmpty(), widget != ui.removeStep);
        }
        // Six items for six widgets, so the row has no gap in it.
        QCOMPARE(ui.horizontalLayout->count(), buttons.size());
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(ui.horizontalLayout->itemAt(i)->widget(), buttons.at(i));
        QVERIFY(!ui.buttonBox->centerButtons());
        // The list fills the window; the button row, the button box included, stands under it.
        QCOMPARE(ui.verticalLayout->count(), 2);
        QCOMPARE(ui.verticalLayout->itemAt(0)->widget(), ui.stepsListWidget);
        QCOMPARE(ui.verticalLayout->itemAt(1)->layout(), ui.horizontalLayout);
    }

    // The steps form sets nothing beyond what it lists: both layouts keep Qt's margins and
    // spacing and give no item a stretch or an alignment, the list keeps single selection
    // without alternating colours, and the window has no size limits, window icon, style sheet
    // or default button of the form's making.
    void steps_form_leaves_the_rest_to_qt()
    {
        QDialog dialog;
        RecipeLayout ui;
        ui.setupUi(&dialog);
        // The same nesting with nothing set, for Qt's own values.
        QDialog plain;
        // The references are built on a window with the same nesting, since margins depend on
        // where a layout lies.
        auto *top = new QVBoxLayout(&plain);
        auto *row = new QHBoxLayout;
        top->addLayout(row);
        QCOMPARE(ui.verticalLayout->contentsMargins(), top->contentsMargins());
        QCOMPARE(ui.verticalLayout->spacing(), top->spacing());
        QCOMPARE(ui.horizontalLayout->contentsMargins(), row->contentsMargins());
        QCOMPARE(ui.horizontalLayout->spacing(), row->spacing());
        for (QBoxLayout *box : {static_cast<QBoxLayout *>(ui.verticalLayout), static_cast<QBoxLayout *>(ui.horizontalLayout)}) {
            for (int i = 0; i < box->count(); ++i) {
                // Names the layout and the index, for example "horizontalLayout 5", so that a
                // failure points to the item.
                const QString where = box->objectName() + QLatin1Char(' ') + QString::number(i);
                QVERIFY2(box->stretch(i) == 0, qPrintable(where));
                QVERIFY2(box->itemAt(i)->alignment() == Qt::Alignment(), qPrintable(where));
            }
        }
        const QListWidget list;
        QCOMPARE(ui.stepsListWidget->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(ui.stepsListWidget->alternatingRowColors(), list.alternatingRowColors());
        QCOMPARE(ui.stepsListWidget->sizePolicy(), list.sizePolicy());
        QCOMPARE(dialog.minimumSize(), QSize(0, 0));
        QCOMPARE(dialog.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // The attribute is set only when a window is given its own icon, so this also holds when
        // the application has one for all windows.
        QVERIFY(!dialog.testAttribute(Qt::WA_SetWindowIcon));
        QVERIFY(dialog.styleSheet().isEmpty());
        // The dialog is not shown in this test. A button box picks a default button itself when it
        // appears, so after show() this would no longer speak about the form alone.
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            QVERIFY2(!button->isDefault(), qPrintable(button->objectName() + button->text()));
        // The five push buttons keep a plain button's size rule, size limits, font and icon size.
        const QPushButton plain_button;
        // These five are compared with a button that no form has touched; an icon is the one extra
        // some of them get, and its size must still be the style's.
        for (QPushButton *button : {ui.removeStep, ui.removeAllSteps, ui.viewEditStepPushButton, ui.editDPPushButton,
                                    ui.showDPErrorsPushButton}) {
            const QByteArray name = button->objectName().toUtf8();
            QVERIFY2(button->sizePolicy() == plain_button.sizePolicy(), name.constData());
            QVERIFY2(button->minimumSize() == plain_button.minimumSize(), name.constData());
            QVERIFY2(button->maximumSize() == plain_button.maximumSize(), name.constData());
            QVERIFY2(!button->testAttribute(Qt::WA_SetFont), name.constData());
            QVERIFY2(button->iconSize() == plain_button.iconSize(), name.constData());
            QVERIFY2(button->styleSheet().isEmpty(), name.constData());
        }
    }

    // In a wide sort dialog the labels keep their preferred widths, the order boxes never grow
    // past theirs and the button box spans the whole width.
    void wide_sort_dialog_keeps_labels_and_orders_at_their_widths()
    {
        QDialog dialog;
        OrderingLayout ui;
        ui.setupUi(&dialog);
        // Wider and also taller than the form opens, so the rows have spare room in both
        // directions.
        dialog.resize(1800, 600);
        dialog.show();
        dialog.layout()->activate();
        for (QLabel *label : {ui.label, ui.label_2, ui.label_3, ui.label_4, ui.label_5})
            QCOMPARE(label->width(), label->sizeHint().width());
        // The upper limit is what matters; an order box may be narrower than its hint but must not
        // take width that the column boxes could use.
        for (QComboBox *order : {ui.sortOrderComboBox_1, ui.sortOrderComboBox_2, ui.sortOrderComboBox_3,
                                 ui.sortOrderComboBox_4, ui.sortOrderComboBox_5})
            QVERIFY2(order->width() <= order->sizeHint().width(), qPrintable(order->objectName()));
        QCOMPARE(ui.buttonBox->width(), ui.verticalLayout->contentsRect().width());
        QVERIFY(!ui.buttonBox->centerButtons());
        // Column boxes two to five start empty here; combo_items checks the first one.
        for (QComboBox *column : {ui.columnComboBox_2, ui.columnComboBox_3, ui.columnComboBox_4, ui.columnComboBox_5})
            QCOMPARE(column->count(), 0);
    }

    // The sort form sets nothing beyond its list: its layouts keep Qt's margins and spacing, give
    // no item a stretch or an alignment, and each row holds its label and two boxes and nothing
    // more; no widget gets a tool tip, style sheet, font, stretch or buddy, and the window keeps
    // Qt's size policy, size limits, window icon, font and style sheet.
    void sort_form_leaves_the_rest_to_qt()
    {
        QDialog dialog;
        OrderingLayout ui;
        ui.setupUi(&dialog);
        // The same nesting with nothing set, for Qt's own values.
        QDialog plain;
        // Gives the default margins for a layout on a window and for a row nested in it, the two
        // cases that occur in this form.
        auto *top = new QVBoxLayout(&plain);
        auto *row = new QHBoxLayout;
        top->addLayout(row);
        QCOMPARE(dialog.layout(), ui.verticalLayout);
        QCOMPARE(ui.verticalLayout->contentsMargins(), top->contentsMargins());
        QCOMPARE(ui.verticalLayout->spacing(), top->spacing());
        // The rows and their widgets are listed in parallel, so index 2 means the third row in
        // both.
        const QList<QHBoxLayout *> rows{ui.horizontalLayout_1, ui.horizontalLayout_2, ui.horizontalLayout_3,
                                        ui.horizontalLayout_4, ui.horizontalLayout_5};
        const QList<QList<QWidget *>> row_widgets{
            {ui.label, ui.columnComboBox_1, ui.sortOrderComboBox_1},
            {ui.label_2, ui.columnComboBox_2, ui.sortOrderComboBox_2},
            {ui.label_3, ui.columnComboBox_3, ui.sortOrderComboBox_3},
            {ui.label_4, ui.columnComboBox_4, ui.sortOrderComboBox_4},
            {ui.label_5, ui.columnComboBox_5, ui.sortOrderComboBox_5}};
        // Five rows and the button box. The check on index 5 below relies on it.
        QCOMPARE(ui.verticalLayout->count(), 6);
        QList<QBoxLayout *> boxes{ui.verticalLayout};
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(ui.verticalLayout->itemAt(i)->layout(), rows.at(i));
            QCOMPARE(rows.at(i)->contentsMargins(), row->contentsMargins());
            QCOMPARE(rows.at(i)->spacing(), row->spacing());
            QCOMPARE(rows.at(i)->count(), 3);
            for (int j = 0; j < 3; ++j)
                QCOMPARE(rows.at(i)->itemAt(j)->widget(), row_widgets.at(i).at(j));
            // Collects the main column and its rows, so that the stretch and alignment checks
            // below can go through the six layouts in one loop.
            boxes << rows.at(i);
        }
        QCOMPARE(ui.verticalLayout->itemAt(5)->widget(), ui.buttonBox);
        for (QBoxLayout *box : std::as_const(boxes))
            for (int i = 0; i < box->count(); ++i) {
                const QString where = box->objectName() + QLatin1Char(' ') + QString::number(i);
                QVERIFY2(box->stretch(i) == 0, qPrintable(where));
                QVERIFY2(box->itemAt(i)->alignment() == Qt::Alignment(), qPrintable(where));
            }
        // Starts with the button box and takes in the 15 widgets of the rows, which makes 16 with
        // the same demands.
        QList<QWidget *> widgets{ui.buttonBox};
        for (const QList<QWidget *> &widgets_of_row : row_widgets)
            widgets << widgets_of_row;
        for (QWidget *widget : std::as_const(widgets)) {
            const QByteArray name = widget->objectName().toUtf8();
            QVERIFY2(widget->toolTip().isEmpty(), name.constData());
            QVERIFY2(widget->styleSheet().isEmpty(), name.constData());
            QVERIFY2(!widget->testAttribute(Qt::WA_SetFont), name.constData());
            // A stretch factor on a widget's policy would change how a row shares its width, just
            // as one on the layout would; both kinds are ruled out in this test.
            QVERIFY2(widget->sizePolicy().horizontalStretch() == 0, name.constData());
            QVERIFY2(widget->sizePolicy().verticalStretch() == 0, name.constData());
            if (auto *label = qobject_cast<QLabel *>(widget))
                QVERIFY2(!label->buddy(), name.constData());
        }
        QCOMPARE(dialog.sizePolicy(), plain.sizePolicy());
        QCOMPARE(dialog.minimumSize(), plain.minimumSize());
        QCOMPARE(dialog.maximumSize(), plain.maximumSize());
        QVERIFY(!dialog.testAttribute(Qt::WA_SetWindowIcon));
        QVERIFY(!dialog.testAttribute(Qt::WA_SetFont));
        QVERIFY(dialog.styleSheet().isEmpty());
    }

    // The pick-values list follows the dialog's height; retranslateUi leaves the items, their
    // checks and the sorting flag (off as well as on) as they were.
    void pick_values_list_height_and_retranslate_with_sorting_off()
    {
        QDialog dialog;
        ValuechooserLayout ui;
        ui.setupUi(&dialog);
        dialog.show();
        dialog.layout()->activate();
        const int height = ui.listWidget->height();
        // All of the 200 pixels must reach the list, as the button box has a fixed place under it.
        dialog.resize(dialog.width(), dialog.height() + 200);
        dialog.layout()->activate();
        QCOMPARE(ui.listWidget->height(), height + 200);

        // Both ticks are turned from the form's start, ticked and clear, to clear and ticked. A
        // pass that set them again would swap them back.
        ui.listWidget->item(0)->setCheckState(Qt::Unchecked);
        ui.listWidget->item(1)->setCheckState(Qt::Checked);
        ui.retranslateUi(&dialog);
        QVERIFY(!ui.listWidget->isSortingEnabled());
        QCOMPARE(ui.listWidget->count(), 2);
        QCOMPARE(ui.listWidget->item(0)->text(), QStringLiteral("Item 1"));
        QCOMPARE(ui.listWidget->item(1)->text(), QStringLiteral("Item 2"));
        QCOMPARE(ui.listWidget->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(ui.listWidget->item(1)->checkState(), Qt::Checked);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Pick Values"));
    }

    // Compares the icons by cache key. Equal keys mean that both edit buttons hold the same QIcon
    // object shared by copying, not two icons read from one file, and "Remove Step" must hold a
    // different one.
    void steps_edit_buttons_share_one_picture()
    {
        auto dialog = build(QStringLiteral("recipe"));
        auto *edit = dialog->findChild<QAbstractButton *>(QStringLiteral("viewEditStepPushButton"));
        auto *edit_dp = dialog->findChild<QAbstractButton *>(QStringLiteral("editDPPushButton"));
        auto *remove = dialog->findChild<QAbstractButton *>(QStringLiteral("removeStep"));
        QVERIFY(!edit->icon().isNull());
        QCOMPARE(edit_dp->icon().cacheKey(), edit->icon().cacheKey());
        QVERIFY(remove->icon().cacheKey() != edit->icon().cacheKey());
        // "Remove all" is the one button among these that is not given a picture.
        QVERIFY(dialog->findChild<QAbstractButton *>(QStringLiteral("removeAllSteps"))->icon().isNull());
    }

    // Each steps button shows the picture compiled in under the path the form names for it.
    void steps_buttons_show_their_pictures_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path");
        // The two edit buttons name the same path, in line with the shared picture that the test
        // above finds.
        QTest::newRow("remove step") << "removeStep" << ":/rc/img/toolbar/terminate.png";
        QTest::newRow("edit step") << "viewEditStepPushButton" << ":/rc/img/mini/pencil.png";
        QTest::newRow("edit detected steps") << "editDPPushButton" << ":/rc/img/mini/pencil.png";
        QTest::newRow("show errors") << "showDPErrorsPushButton" << ":/rc/img/error.png";
    }
    void steps_buttons_show_their_pictures()
    {
        QFETCH(QString, button);
        QFETCH(QString, path);
        // Checked first, so that a path missing from the resources is reported by its name and not
        // as two empty images that differ or agree by chance.
        QVERIFY2(QFile::exists(path), qPrintable(path));
        auto dialog = build(QStringLiteral("recipe"));
        auto *widget = dialog->findChild<QAbstractButton *>(button);
        QVERIFY2(widget, qPrintable(button));
        QVERIFY(!widget->icon().isNull());
        // One size for both pictures, so that their pixels can be compared; it need not be the
        // size the buttons use.
        const QSize size(16, 16);
        const QImage expected = QIcon(path).pixmap(size).toImage();
        QVERIFY(!expected.isNull());
        QCOMPARE(widget->icon().pixmap(size).toImage(), expected);
    }

    // Pictures that cannot be loaded leave the steps buttons with their texts alone, and the rest
    // of the form is built as usual. The program's images are taken away while the form is built.
    void steps_form_builds_without_its_pictures()
    {
        RecipeLayout ui;
        QDialog dialog;
        // The picture has to be there before it is taken away, or the check that it is gone would
        // prove nothing.
        QVERIFY(QFile::exists(QStringLiteral(":/rc/img/mini/pencil.png")));
        Q_CLEANUP_RESOURCE(vantrel);
        // Remembered and verified only after the images are back, since a failed check would
        // return at once and leave the following tests without pictures.
        const bool images_gone = !QFile::exists(QStringLiteral(":/rc/img/mini/pencil.png"));
        ui.setupUi(&dialog);
        Q_INIT_RESOURCE(vantrel);
        QVERIFY(images_gone);
        // The expected texts stand beside the buttons because the text is all that is left on them
        // when the picture is missing.
        const QList<QPair<QPushButton *, QString>> buttons{
            {ui.removeStep, QStringLiteral("Remove Step")},
            {ui.viewEditStepPushButton, QStringLiteral("Edit Step")},
            {ui.editDPPushButton, QStringLiteral("Manually edit detected steps")},
            {ui.showDPErrorsPushButton, QStringLiteral("Show Errors / Warnings")}};
        for (const auto &[button, text] : buttons) {
            QVERIFY2(button->icon().pixmap(QSize(16, 16)).isNull(), qPrintable(text));
            QCOMPARE(button->text(), text);
        }
        QCOMPARE(dialog.objectName(), QStringLiteral("StepsDialog"));
        // The row keeps all its six items and ends with the button box, so nothing of the form was
        // dropped along with the images.
        QCOMPARE(ui.horizontalLayout->count(), 6);
        QCOMPARE(ui.horizontalLayout->itemAt(5)->widget(), ui.buttonBox);
        dialog.show();
        // Shows that the connections were made as well: OK still accepts the dialog.
        QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The three steps stand in raised panels with wide margins; the rows inside them have none.
    void spreadsheet_sections_are_raised_panels()
    {
        QDialog dialog;
        SpreadsheetLayout ui;
        ui.setupUi(&dialog);
        // These are the three sections of the form; frame_6 and frame_7 are rows inside two of
        // them and have no border.
        for (QFrame *section : {ui.frame, ui.frame_2, ui.frame_3}) {
            QCOMPARE(section->frameShape(), QFrame::StyledPanel);
            QCOMPARE(section->frameShadow(), QFrame::Raised);
        }
        QCOMPARE(ui.frame_7->frameShape(), QFrame::NoFrame);
        QCOMPARE(ui.frame_6->frameShape(), QFrame::NoFrame);
        QCOMPARE(ui.frame_6->frameShadow(), QFrame::Plain);
        QCOMPARE(ui.frame_6->lineWidth(), 0);
        QCOMPARE(ui.verticalLayout_7->contentsMargins(), QMargins(24, 24, 24, 24));
        // The spacing equals the margin of 24 around the sections, so the panels stand as far from
        // each other as from the window's edge.
        QCOMPARE(ui.verticalLayout_7->spacing(), 24);
        for (QLayout *inside : {static_cast<QLayout *>(ui.verticalLayout_6), static_cast<QLayout *>(ui.verticalLayout_4),
                                static_cast<QLayout *>(ui.verticalLayout_5)})
            QCOMPARE(inside->contentsMargins(), QMargins(15, 15, 15, 15));
        QCOMPARE(ui.horizontalLayout_4->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(ui.horizontalLayout_3->contentsMargins(), QMargins(0, 0, 0, 0));
        // A limit of 7 characters allows row counts up to 9999999.
        QCOMPARE(ui.numberofRowsLineEdit->maxLength(), 7);
    }

    // Goes past the limit in both ways a text can arrive. Typing nine digits keeps the first
    // seven, "1234567", because further keys are refused; a text set by the program is cut to its
    // first seven.
    void spreadsheet_row_field_takes_seven_characters()
    {
        auto dialog = build(QStringLiteral("spreadsheet"));
        auto *rows = dialog->findChild<QLineEdit *>(QStringLiteral("numberofRowsLineEdit"));
        QVERIFY(rows->text().isEmpty());
        QTest::keyClicks(rows, QStringLiteral("123456789"));
        QCOMPARE(rows->text(), QStringLiteral("1234567"));
        // Set by the program, a longer text is cut the same way.
        rows->setText(QStringLiteral("987654321"));
        QCOMPARE(rows->text(), QStringLiteral("9876543"));
    }

    // The picture labels have equal minimum and maximum sizes, so they stay 32 by 32 whatever
    // picture the owner sets. The advanced button can be checked and starts with its arrow
    // pointing right, together with the unchecked state that properties_data expects.
    void join_picture_labels_and_advanced_button()
    {
        auto dialog = build(QStringLiteral("merge"));
        for (const char *name : {"left_ws_img_label", "right_ws_img_label", "join_technique_img_label"}) {
            auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
            QCOMPARE(label->text(), QStringLiteral("img"));
            QCOMPARE(label->minimumSize(), QSize(32, 32));
            QCOMPARE(label->maximumSize(), QSize(32, 32));
        }
        auto *advanced = dialog->findChild<QToolButton *>(QStringLiteral("advanced_button"));
        QVERIFY(advanced->isCheckable());
        QCOMPARE(advanced->arrowType(), Qt::RightArrow);
        QCOMPARE(advanced->text(), QStringLiteral("Advanced Options"));
    }

    // The join form's grid: three columns of widgets kept apart by spacer columns; the key and
    // worksheet combos start empty, the join style on its first entry; the buttons sit at the
    // bottom however tall the dialog grows.
    void join_grid_and_bottom_buttons()
    {
        QDialog dialog;
        vantrel::Ui_join_dialog ui;
        ui.setupUi(&dialog);
        // Each widget with its row and column. The widgets stand in columns 0, 2 and 4 and in rows
        // 0, 2, 4 and 5.
        const QList<std::pair<QWidget *, std::pair<int, int>>> cells{
            {ui.left_ws_img_label, {0, 0}},      {ui.right_ws_img_label, {0, 4}},
            {ui.left_ws_label, {2, 0}},          {ui.join_technique_img_label, {2, 2}},
            {ui.right_ws_combo, {2, 4}},         {ui.left_col_title_label, {4, 0}},
            {ui.join_technique_label, {4, 2}},   {ui.right_col_title_label, {4, 4}},
            {ui.left_col_combo, {5, 0}},         {ui.join_technique_combo, {5, 2}},
            {ui.right_col_combo, {5, 4}}};
        for (const auto &[widget, cell] : cells) {
            int row = -1, column = -1, row_span = 0, column_span = 0;
            // getItemPosition writes row, column and the two spans through pointers. The starting
            // values -1 and 0 could not match any expected cell, so a call that wrote nothing
            // would fail.
            ui.gridLayout->getItemPosition(ui.gridLayout->indexOf(widget), &row, &column, &row_span, &column_span);
            QCOMPARE(std::make_pair(row, column), cell);
            QCOMPARE(std::make_pair(row_span, column_span), std::make_pair(1, 1));
        }
        // Eleven widgets and four spacers; the loop below makes sure that the rows and columns in
        // between hold nothing but spacers.
        QCOMPARE(ui.gridLayout->count(), 15);
        for (int i = 0; i < ui.gridLayout->count(); ++i) {
            int row = -1, column = -1, row_span = 0, column_span = 0;
            ui.gridLayout->getItemPosition(i, &row, &column, &row_span, &column_span);
            if (row == 1 || row == 3 || column == 1 || column == 3)
                QVERIFY2(ui.gridLayout->itemAt(i)->spacerItem(), qPrintable(QStringLiteral("%1,%2").arg(row).arg(column)));
        }
        QCOMPARE(ui.left_ws_label->font().bold(), true);
        QCOMPARE(ui.left_col_combo->count(), 0);
        QCOMPARE(ui.right_col_combo->count(), 0);
        QCOMPARE(ui.right_ws_combo->count(), 0);
        // The join style starts on its first entry because it has entries, while the three column
        // and worksheet boxes wait for the owner to fill them.
        QCOMPARE(ui.join_technique_combo->currentIndex(), 0);
        QCOMPARE(ui.join_technique_combo->currentText(), QStringLiteral("Left (Default)"));
        // The join command reads the style by its text: no entry carries data.
        for (int i = 0; i < ui.join_technique_combo->count(); ++i)
            QVERIFY2(!ui.join_technique_combo->itemData(i).isValid(), qPrintable(ui.join_technique_combo->itemText(i)));
        QCOMPARE(dialog.minimumHeight(), 0);

        // Far taller than the 426 the form opens with, so there is spare height for the expanding
        // gap above the buttons.
        dialog.resize(350, 900);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.layout()->activate();
        const int bottom = ui.buttonBox->geometry().bottom();
        // The 60 pixels leave room for the bottom margin of any style. Without the gap to push
        // them down, the buttons would spread out or stand much higher.
        QVERIFY2(bottom > 900 - 60, qPrintable(QString::number(bottom)));
        QVERIFY(ui.help_button->geometry().bottom() > 900 - 60);
    }

    // Both button-box connections are made even where no button of the form emits the signal:
    // the spreadsheet form has no accept-role button, the activity log and about forms no
    // reject-role one.
    void connections_made_without_their_buttons_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("accepting");  // the signal no button of the form emits
        // True here means that the accept side is the one without a button, so accepted is the
        // signal the test sends itself.
        QTest::newRow("spreadsheet") << "spreadsheet" << true;
        QTest::newRow("activity log") << "journal" << false;
        QTest::newRow("about") << "credits" << false;
    }
    void connections_made_without_their_buttons()
    {
        QFETCH(QString, form);
        QFETCH(bool, accepting);
        auto dialog = build(form);
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        // The role that must be absent. The loop below asks each button for its role, so a button
        // added to the form later turns this row into a failure and tells that it no longer fits.
        const QDialogButtonBox::ButtonRole missing = accepting ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole;
        for (QAbstractButton *button : box->buttons())
            QVERIFY(box->buttonRole(button) != missing);
        dialog->setResult(-1);
        dialog->show();
        // No click can cause this signal, so it is emitted directly. The dialog ends only if the
        // form made the connection although none of its buttons uses it.
        if (accepting)
            Q_EMIT box->accepted();
        else
            Q_EMIT box->rejected();
        // The result was set to -1 above, so 0 for Rejected can only come from the dialog's own
        // reject().
        QCOMPARE(dialog->result(), accepting ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
    }

    // No owner has a slot named for connection by name, so that call connects nothing.
    void owners_have_no_slots_named_for_connection()
    {
        for (const QMetaObject *meta :
             {&SortDialog::staticMetaObject, &JoinDialog::staticMetaObject, &StepsDialog::staticMetaObject,
              &PickUniqueValueDialog::staticMetaObject, &PickAnyValueDialog::staticMetaObject,
              &XLPrepDialog::staticMetaObject, &ActivityLogDialog::staticMetaObject, &AboutDialog::staticMetaObject,
              &FormulaDialog::staticMetaObject}) {
            // Goes up from each owner class through its bases and stops at QDialog, so only
            // classes that the program adds are read. methodOffset() skips inherited methods at
            // each level, which the next step up reads in turn.
            for (const QMetaObject *level = meta; level && level != &QDialog::staticMetaObject; level = level->superClass())
                for (int i = level->methodOffset(); i < level->methodCount(); ++i)
                    QVERIFY2(!QByteArray(level->method(i).name()).startsWith("on_"),
                             level->className() + QByteArray(": ") + level->method(i).name());
        }
    }

    // A later retranslateUi leaves the sample rows and a list with sorting off as they are; the
    // list's height follows the dialog.
    void pick_values_rows_and_height()
    {
        QDialog dialog;
        ValuechooserLayout ui;
        ui.setupUi(&dialog);
        // Ticks the second row as well, so both are ticked and the result differs from the form's
        // start.
        ui.listWidget->item(1)->setCheckState(Qt::Checked);
        ui.retranslateUi(&dialog);
        QVERIFY(!ui.listWidget->isSortingEnabled());
        QCOMPARE(ui.listWidget->item(0)->text(), QStringLiteral("Item 1"));
        QCOMPARE(ui.listWidget->item(1)->text(), QStringLiteral("Item 2"));
        QCOMPARE(ui.listWidget->item(1)->checkState(), Qt::Checked);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Pick Values"));
        dialog.show();
        dialog.layout()->activate();
        const int height = ui.listWidget->height();
        // Compares a gain and not an absolute height, since the part taken by the buttons and
        // margins depends on the style.
        dialog.resize(dialog.width(), dialog.height() + 200);
        dialog.layout()->activate();
        QCOMPARE(ui.listWidget->height(), height + 200);
    }

    // The pick-values form sets only what it lists: its layout keeps Qt's margins and spacing
    // and holds both items plainly, and the list and the dialog keep everything else as Qt
    // makes them, so each owner decides how its values are selected and shown.
    void pick_values_leaves_the_rest_as_qt_makes_it()
    {
        QDialog dialog;
        ValuechooserLayout ui;
        ui.setupUi(&dialog);
        QDialog plain_dialog;
        auto *plain = new QVBoxLayout(&plain_dialog);
        // The layout lies on the dialog itself, so it follows every resize of the window.
        QCOMPARE(dialog.layout(), ui.verticalLayout);
        QCOMPARE(ui.verticalLayout->contentsMargins(), plain->contentsMargins());
        QCOMPARE(ui.verticalLayout->spacing(), plain->spacing());
        QCOMPARE(ui.verticalLayout->count(), 2);
        for (int i = 0; i < ui.verticalLayout->count(); ++i) {
            QCOMPARE(ui.verticalLayout->stretch(i), 0);
            QCOMPARE(ui.verticalLayout->itemAt(i)->alignment(), Qt::Alignment());
        }
        // Serves as the measure for whatever the form does not touch. Selection mode is among it:
        // several owners use this form, and each has to set the mode it needs.
        const QListWidget list;
        QCOMPARE(ui.listWidget->selectionMode(), list.selectionMode());
        QCOMPARE(ui.listWidget->sizePolicy(), list.sizePolicy());
        QCOMPARE(ui.listWidget->minimumSize(), list.minimumSize());
        QCOMPARE(ui.listWidget->dragDropMode(), list.dragDropMode());
        // Compared with the plain dialog's font and not with the free list's: a child takes its
        // font from its parent.
        QCOMPARE(ui.listWidget->font(), plain_dialog.font());
        QCOMPARE(ui.listWidget->toolTip(), QString());
        QCOMPARE(ui.listWidget->styleSheet(), QString());
        QCOMPARE(ui.buttonBox->sizePolicy(), QDialogButtonBox().sizePolicy());
        QCOMPARE(dialog.sizePolicy(), plain_dialog.sizePolicy());
        QCOMPARE(dialog.minimumSize(), plain_dialog.minimumSize());
        QCOMPARE(dialog.font(), plain_dialog.font());
        QCOMPARE(dialog.styleSheet(), QString());
        QCOMPARE(dialog.toolTip(), QString());
        QCOMPARE(dialog.windowIcon().cacheKey(), plain_dialog.windowIcon().cacheKey());
    }

    // Every policy the spreadsheet form gives has no stretch; widgets it gives none keep Qt's
    // default for their class.
    void spreadsheet_size_policies_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        const int preferred = QSizePolicy::Preferred, fixed = QSizePolicy::Fixed;
        // The policies go into the table as ints under short names. The order is horizontal, then
        // vertical, and only label_11 is Fixed across and Preferred down.
        QTest::newRow("frame_7") << "frame_7" << preferred << fixed;
        QTest::newRow("label_10") << "label_10" << preferred << fixed;
        QTest::newRow("label_11") << "label_11" << fixed << preferred;
        QTest::newRow("samplingTechniqueComboBox") << "samplingTechniqueComboBox" << fixed << fixed;
        QTest::newRow("numberofRowsLineEdit") << "numberofRowsLineEdit" << fixed << fixed;
        QTest::newRow("label_12") << "label_12" << fixed << fixed;
        QTest::newRow("exportPushButton") << "exportPushButton" << fixed << fixed;
        QTest::newRow("label_5") << "label_5" << preferred << fixed;
        QTest::newRow("step2_definition_label") << "step2_definition_label" << fixed << fixed;
        QTest::newRow("label_9") << "label_9" << preferred << fixed;
        QTest::newRow("step3_definition_label") << "step3_definition_label" << fixed << fixed;
        QTest::newRow("importPushButton") << "importPushButton" << fixed << fixed;
        // For widgets without a policy from the form, the expected values come from a new object
        // of the same class, so they follow Qt.
        const QSizePolicy frame_default = QFrame().sizePolicy();
        const QSizePolicy box_default = QDialogButtonBox().sizePolicy();
        for (const char *frame : {"frame", "frame_2", "frame_3", "frame_6"})
            QTest::newRow(frame) << frame << int(frame_default.horizontalPolicy()) << int(frame_default.verticalPolicy());
        QTest::newRow("buttonBox") << "buttonBox" << int(box_default.horizontalPolicy())
                                   << int(box_default.verticalPolicy());
    }
    void spreadsheet_size_policies()
    {
        QFETCH(QString, object);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QDialog dialog;
        SpreadsheetLayout ui;
        ui.setupUi(&dialog);
        // Names in the table are object names. The check after it reports one that the form does
        // not have.
        auto *widget = dialog.findChild<QWidget *>(object);
        QVERIFY2(widget, qPrintable(object));
        const QSizePolicy policy = widget->sizePolicy();
        QCOMPARE(int(policy.horizontalPolicy()), horizontal);
        QCOMPARE(int(policy.verticalPolicy()), vertical);
        QCOMPARE(policy.horizontalStretch(), 0);
        QCOMPARE(policy.verticalStretch(), 0);
    }

    // The spreadsheet form sets only what it lists: the layouts inside the sections keep Qt's
    // spacing, no widget gets a font, style sheet, size limit, alignment, word wrap, text format,
    // placeholder, validator, editable, disabled or hidden state or buddy, and the window keeps
    // Qt's size policy, limits, icon, font and style sheet, so the owner decides the looks.
    void spreadsheet_form_leaves_the_rest_to_qt()
    {
        QDialog dialog;
        SpreadsheetLayout ui;
        ui.setupUi(&dialog);
        QDialog plain_dialog;
        // A frame on the stack with plain_dialog as its parent. It is declared after the dialog so
        // that it is destroyed first and takes itself off the dialog's list of children.
        QFrame plain_frame(&plain_dialog);
        auto *plain_column = new QVBoxLayout(&plain_frame);
        QFrame plain_row_frame(&plain_dialog);
        auto *plain_row = new QHBoxLayout(&plain_row_frame);
        // Only the spacing is compared for these layouts; the form does set their margins, which
        // spreadsheet_sections_are_raised_panels checks.
        for (QBoxLayout *inner : {static_cast<QBoxLayout *>(ui.verticalLayout_6), static_cast<QBoxLayout *>(ui.verticalLayout_4),
                                  static_cast<QBoxLayout *>(ui.verticalLayout_5)})
            QVERIFY2(inner->spacing() == plain_column->spacing(), qPrintable(inner->objectName()));
        for (QBoxLayout *inner : {static_cast<QBoxLayout *>(ui.horizontalLayout_4), static_cast<QBoxLayout *>(ui.horizontalLayout_3)})
            QVERIFY2(inner->spacing() == plain_row->spacing(), qPrintable(inner->objectName()));

        const QList<QWidget *> widgets = dialog.findChildren<QWidget *>();
        // Five frames, seven labels, the combo box, the row field, two push buttons and the button
        // box make 17 named widgets; the inner parts of Qt's widgets come on top. The limit shows
        // that the loop below has something to check.
        QVERIFY(widgets.size() >= 17);
        for (QWidget *widget : widgets) {
            const QByteArray name = widget->objectName().toUtf8();
            QVERIFY2(!widget->testAttribute(Qt::WA_SetFont), name.constData());
            QVERIFY2(widget->styleSheet().isEmpty(), name.constData());
            QVERIFY2(widget->minimumSize() == QSize(0, 0), name.constData());
            QVERIFY2(widget->maximumSize() == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), name.constData());
            QVERIFY2(widget->isEnabled(), name.constData());
            // isVisibleTo tells whether the widget would appear once the dialog is shown, so it
            // works without showing the window and finds a widget that the form has hidden.
            QVERIFY2(widget->isVisibleTo(&dialog), name.constData());
        }
        const QLabel plain_label;
        for (QLabel *label : dialog.findChildren<QLabel *>()) {
            const QByteArray name = label->objectName().toUtf8();
            QVERIFY2(label->alignment() == plain_label.alignment(), name.constData());
            QVERIFY2(!label->wordWrap(), name.constData());
            // AutoText lets a label decide by itself whether its text is rich, so an owner that
            // sets a text with markup gets it rendered.
            QVERIFY2(label->textFormat() == Qt::AutoText, name.constData());
            QVERIFY2(!label->buddy(), name.constData());
        }
        const QLineEdit plain_edit;
        QCOMPARE(ui.numberofRowsLineEdit->alignment(), plain_edit.alignment());
        QVERIFY(ui.numberofRowsLineEdit->placeholderText().isEmpty());
        // The field limits the length and nothing else: letters are accepted, so whoever reads the
        // number has to check it.
        QVERIFY(!ui.numberofRowsLineEdit->validator());
        QVERIFY(!ui.numberofRowsLineEdit->isReadOnly());
        QVERIFY(!ui.samplingTechniqueComboBox->isEditable());

        QCOMPARE(dialog.sizePolicy(), plain_dialog.sizePolicy());
        QCOMPARE(dialog.minimumSize(), QSize(0, 0));
        QCOMPARE(dialog.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(!dialog.testAttribute(Qt::WA_SetWindowIcon));
        QVERIFY(!dialog.testAttribute(Qt::WA_SetFont));
        QVERIFY(dialog.styleSheet().isEmpty());
    }

    // The spreadsheet form's tree: the three steps in order above the gap and Cancel, and in
    // each layout its items in the order the user reads them, each widget a child of the widget
    // its layout lies on. Spacers are named by their size and policies.
    void spreadsheet_tree_in_reading_order()
    {
        QDialog dialog;
        SpreadsheetLayout ui;
        ui.setupUi(&dialog);
        // Turns a layout into a list of readable names, so that its whole contents can be compared
        // at once and a failure shows which entry differs.
        const auto items = [](QLayout *layout) {
            QStringList names;
            for (int i = 0; i < layout->count(); ++i) {
                QLayoutItem *item = layout->itemAt(i);
                if (QSpacerItem *spacer = item->spacerItem()) {
                    const QSizePolicy policy = spacer->sizePolicy();
                    // A gap is named by its hint and the numbers of its two policies. In Qt,
                    // Minimum is 1 and Fixed is 0, so the gap after a heading reads "spacer 20x10
                    // 1/0".
                    names << QStringLiteral("spacer %1x%2 %3/%4")
                                 .arg(spacer->sizeHint().width())
                                 .arg(spacer->sizeHint().height())
                                 .arg(int(policy.horizontalPolicy()))
                                 .arg(int(policy.verticalPolicy()));
                } else if (QWidget *widget = item->widget()) {
                    names << widget->objectName();
                    // A widget whose parent is not the widget under the layout adds an extra
                    // entry, so the comparison fails and the message names the parent that was
                    // expected.
                    if (widget->parentWidget() != layout->parentWidget())
                        names << QStringLiteral("(not a child of %1)").arg(layout->parentWidget()->objectName());
                } else {
                    names << QStringLiteral("layout ") + item->layout()->objectName();
                }
            }
            return names;
        };
        // Builds the same kind of name for the expected lists. Both formats have to be changed
        // together.
        const auto spacer = [](int width, int height, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical) {
            return QStringLiteral("spacer %1x%2 %3/%4").arg(width).arg(height).arg(int(horizontal)).arg(int(vertical));
        };
        using P = QSizePolicy;
        const QString step_gap = spacer(20, 10, P::Minimum, P::Fixed);
        QCOMPARE(dialog.layout(), ui.verticalLayout_7);
        // The expanding gap stands between the third section and the button box, so it takes the
        // spare height and the sections do not.
        QCOMPARE(items(ui.verticalLayout_7),
                 (QStringList{"frame", "frame_2", "frame_3", spacer(1, 1, P::Minimum, P::Expanding), "buttonBox"}));
        QCOMPARE(ui.frame->layout(), ui.verticalLayout_6);
        QCOMPARE(items(ui.verticalLayout_6), (QStringList{"label_10", step_gap, "frame_7"}));
        QCOMPARE(ui.frame_7->layout(), ui.horizontalLayout_4);
        QCOMPARE(items(ui.horizontalLayout_4),
                 (QStringList{"label_11", "samplingTechniqueComboBox", "numberofRowsLineEdit", "label_12",
                              spacer(10, 1, P::Expanding, P::Minimum), "exportPushButton"}));
        QCOMPARE(ui.frame_2->layout(), ui.verticalLayout_4);
        QCOMPARE(items(ui.verticalLayout_4), (QStringList{"label_5", step_gap, "step2_definition_label"}));
        QCOMPARE(ui.frame_3->layout(), ui.verticalLayout_5);
        QCOMPARE(items(ui.verticalLayout_5), (QStringList{"label_9", step_gap, "frame_6"}));
        QCOMPARE(ui.frame_6->layout(), ui.horizontalLayout_3);
        // Two gaps follow each other: the first keeps 30 pixels beside the text, the second takes
        // the rest and pushes the button to the right.
        QCOMPARE(items(ui.horizontalLayout_3),
                 (QStringList{"step3_definition_label", spacer(30, 1, P::Fixed, P::Minimum),
                              spacer(1, 0, P::Expanding, P::Minimum), "importPushButton"}));
        // Nothing is placed with a stretch factor or an alignment of its own.
        for (QBoxLayout *layout : {static_cast<QBoxLayout *>(ui.verticalLayout_7), static_cast<QBoxLayout *>(ui.verticalLayout_6),
                                   static_cast<QBoxLayout *>(ui.horizontalLayout_4), static_cast<QBoxLayout *>(ui.verticalLayout_4),
                                   static_cast<QBoxLayout *>(ui.verticalLayout_5), static_cast<QBoxLayout *>(ui.horizontalLayout_3)})
            for (int i = 0; i < layout->count(); ++i) {
                QCOMPARE(layout->stretch(i), 0);
                QCOMPARE(layout->itemAt(i)->alignment(), Qt::Alignment());
            }
    }

    // The spreadsheet form grows by its spacers: wider, the export and import buttons stay at
    // the right edges of their sections and the sampling controls keep their widths; taller,
    // the sections keep their heights and the button box stays at the bottom. Labels carry no
    // tool tips; both push buttons do.
    void spreadsheet_growth_and_tips()
    {
        QDialog dialog;
        SpreadsheetLayout ui;
        ui.setupUi(&dialog);
        QVERIFY(ui.exportPushButton->isEnabled() && ui.importPushButton->isEnabled());
        // Each button shows its own picture from the application's resources.
        const std::pair<QPushButton *, QString> pictures[] = {
            {ui.exportPushButton, QStringLiteral(":/rc/img/xl_prep/excel_export.png")},
            {ui.importPushButton, QStringLiteral(":/rc/img/xl_prep/excel_import.png")}};
        // The null check comes first, because two pictures that both failed to load would be
        // equal.
        for (const auto &[button, path] : pictures) {
            const QImage shown = button->icon().pixmap(QSize(32, 32)).toImage();
            QVERIFY2(!shown.isNull(), qPrintable(path));
            QCOMPARE(shown, QIcon(path).pixmap(QSize(32, 32)).toImage());
        }
        QVERIFY(ui.exportPushButton->icon().cacheKey() != ui.importPushButton->icon().cacheKey());
        dialog.show();
        dialog.layout()->activate();
        // The fixed spacer right after the step-3 text.
        QSpacerItem *step3_gap = ui.horizontalLayout_3->itemAt(1)->spacerItem();
        // The pointer is kept over the resize below, so the same spacer is measured before and
        // after it.
        QVERIFY(step3_gap);
        QCOMPARE(step3_gap->geometry().width(), 30);
        // These four stand to the left of the expanding gap in the first section. Their widths
        // depend on font and style, so they are recorded and compared with themselves.
        const QList<QWidget *> fixed{ui.label_11, ui.samplingTechniqueComboBox, ui.numberofRowsLineEdit, ui.label_12};
        QList<int> widths;
        for (QWidget *widget : fixed)
            widths << widget->width();
        const int frame_height = ui.frame->height();
        dialog.resize(1500, 1200);
        dialog.layout()->activate();
        for (int i = 0; i < fixed.size(); ++i)
            QCOMPARE(fixed[i]->width(), widths[i]);
        // Distance from the button's last pixel to the last one inside its parent. Both are
        // inclusive edges, so the plain difference is the gap, and 0 means that the button touches
        // the edge.
        const auto right_gap = [](QWidget *widget) {
            return widget->parentWidget()->contentsRect().right() - widget->geometry().right();
        };
        QVERIFY2(right_gap(ui.exportPushButton) < 30, qPrintable(QString::number(right_gap(ui.exportPushButton))));
        QVERIFY2(right_gap(ui.importPushButton) < 30, qPrintable(QString::number(right_gap(ui.importPushButton))));
        // The extra height of the window goes to the gap above the button box, so the first
        // section stays as tall as it was.
        QCOMPARE(ui.frame->height(), frame_height);
        QCOMPARE(step3_gap->geometry().width(), 30);
        // The button box ends within 60 pixels of the window's lower edge, which leaves room for
        // the bottom margin of 24.
        QVERIFY(ui.buttonBox->geometry().bottom() > 1200 - 60);
        for (QLabel *label : dialog.findChildren<QLabel *>())
            QVERIFY2(label->toolTip().isEmpty(), qPrintable(label->objectName()));
        // Both tips have a line break. properties and texts compare their wording; here only their
        // being there and having two lines counts, against labels that have none.
        QVERIFY(ui.exportPushButton->toolTip().contains(QLatin1Char('\n')));
        QVERIFY(ui.importPushButton->toolTip().contains(QLatin1Char('\n')));
    }

    // The about header: the picture label fits what it shows, the title takes the rest of the
    // row; the link block keeps its one-line paragraphs, centred at the top of its place.
    void about_header_and_link_block()
    {
        QDialog dialog;
        vantrel::Ui_about_dialog ui;
        ui.setupUi(&dialog);
        dialog.show();
        dialog.layout()->activate();
        QCOMPARE(ui.header_img_label->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        // A Fixed label gets exactly its hint, so it will follow the size of the picture that the
        // owner puts in.
        QCOMPARE(ui.header_img_label->size(), ui.header_img_label->sizeHint());
        QVERIFY(ui.header_label->width() > ui.header_img_label->width());
        // The title runs from after the picture's column to the end of the row, at its own height.
        QCOMPARE(ui.header_label->height(), ui.header_label->sizeHint().height());
        QCOMPARE(ui.header_label->geometry().right(), ui.top_horizontal_layout->geometry().right());
        // Measured from the picture's column and not from the picture: the column has a right
        // margin of 5 that belongs to it. The next free pixel is right() + 1, and the row's
        // spacing comes on top.
        QCOMPARE(ui.header_label->x(),
                 ui.head_img_vertica_layout->geometry().right() + 1 + ui.top_horizontal_layout->spacing());
        const int picture_width = ui.header_img_label->width();
        const int title_width = ui.header_label->width();
        dialog.resize(dialog.width() + 100, dialog.height());
        dialog.layout()->activate();
        // The gain of 100 must go to the title in full while the picture keeps its width.
        QCOMPARE(ui.header_label->width(), title_width + 100);
        QCOMPARE(ui.header_img_label->width(), picture_width);
        // Back to the first size, so the checks of the link block do not depend on the step above.
        dialog.resize(dialog.width() - 100, dialog.height());
        dialog.layout()->activate();
        QCOMPARE(ui.summary_label_2->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.summary_label_2->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.summary_label_2->size(), ui.summary_label_2->sizeHint());
        const QLayoutItem *item = ui.verticalLayout->itemAt(ui.verticalLayout->indexOf(ui.summary_label_2));
        QCOMPARE(item->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        const QString text = ui.summary_label_2->text();
        const qsizetype report = text.indexOf(QStringLiteral("Report Issue"));
        const qsizetype request = text.indexOf(QStringLiteral("Request Feature"));
        const qsizetype feedback = text.indexOf(QStringLiteral("Feedback</a>"));
        const qsizetype other = text.indexOf(QStringLiteral("Other Questions"));
        // indexOf gives -1 for a text that is not there. The first position must be at least 0 and
        // each later one greater, so a missing entry breaks the chain and so does a wrong order.
        QVERIFY(report >= 0 && report < request && request < feedback && feedback < other);
        QVERIFY(!text.contains(QStringLiteral("Other Questions</a> | ")));
        // Three separators between the four links: none at either end.
        QCOMPARE(text.count(QStringLiteral(" | ")), 3);
        const int width = ui.summary_label_2->width();
        // Narrower than the link block needs. Its Fixed policy must keep the width, since a
        // squeezed label would break or cut the line of links.
        dialog.resize(200, dialog.height());
        dialog.layout()->activate();
        QCOMPARE(ui.summary_label_2->width(), width);
    }

    // The about form as its dialog gets it: each object under its name and class, in its parent
    // and place, with its text (the link block's text is read as shown, below).
    void about_objects_data()
    {
        formstructure::add_object_columns();
        // The link label is not a row here, because its text is markup and is read as a document
        // by the test after this one. buttonBox is the fifth item since the header, a gap, the
        // links and another gap come before it.
        formstructure::add_object_rows("credits", {
            {"about_dialog", "QDialog", "", "", "About Vantrel AI"},
            {"verticalLayout", "QVBoxLayout", "", "on about_dialog", ""},
            {"top_horizontal_layout", "QHBoxLayout", "", "verticalLayout 1", ""},
            {"head_img_vertica_layout", "QVBoxLayout", "", "top_horizontal_layout 1", ""},
            {"header_img_label", "QLabel", "about_dialog", "head_img_vertica_layout 1", "header_img"},
            {"summary_vertical_layout", "QVBoxLayout", "", "top_horizontal_layout 2", ""},
            {"header_label", "QLabel", "about_dialog", "summary_vertical_layout 1", "About vantrel"},
            {"buttonBox", "QDialogButtonBox", "about_dialog", "verticalLayout 5", "Ok"},
        });
    }
    void about_objects()
    {
        auto dialog = build(QStringLiteral("credits"));
        formstructure::check_object_row(dialog.get());
    }

    // The about form's margins and spacers, and its link block as the user reads it: three
    // centred paragraphs, the first a "Visit" link to the site it names.
    void about_margins_spacers_and_paragraphs()
    {
        QDialog dialog;
        vantrel::Ui_about_dialog ui;
        ui.setupUi(&dialog);
        QCOMPARE(ui.verticalLayout->contentsMargins(), QMargins(20, 20, 15, 20));
        // Sides left unset on a nested layout keep none.
        QCOMPARE(ui.head_img_vertica_layout->contentsMargins(), QMargins(0, 0, 5, 10));
        QCOMPARE(ui.top_horizontal_layout->contentsMargins(), QMargins());
        QCOMPARE(ui.summary_vertical_layout->contentsMargins(), QMargins());
        QDialog plain;
        // Read from a layout on a plain dialog. The outer layout gets its margins from the form
        // but no spacing, so its spacing must be the style's.
        const int default_spacing = (new QVBoxLayout(&plain))->spacing();
        QCOMPARE(ui.verticalLayout->spacing(), default_spacing);
        QCOMPARE(ui.verticalLayout->count(), 5);
        QCOMPARE(ui.verticalLayout->itemAt(2)->widget(), ui.summary_label_2);
        // Index and size of the two gaps. They stand directly above and below the link label at
        // index 2, and the one below is larger.
        const QList<std::tuple<int, QSize>> spacers{{1, QSize(5, 5)}, {3, QSize(20, 20)}};
        for (const auto &[index, size] : spacers) {
            QSpacerItem *spacer = ui.verticalLayout->itemAt(index)->spacerItem();
            QVERIFY2(spacer, qPrintable(QString::number(index)));
            QCOMPARE(spacer->sizeHint(), size);
            QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
            QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        }
        for (int i = 0; i < ui.verticalLayout->count(); ++i)
            QCOMPARE(ui.verticalLayout->stretch(i), 0);

        QTextDocument shown;
        // Parsing the label's markup with a text document gives the paragraphs and links as they
        // are shown, so the test does not depend on how the tags are written.
        shown.setHtml(ui.summary_label_2->text());
        QCOMPARE(shown.blockCount(), 3);
        QStringList lines;
        for (QTextBlock block = shown.begin(); block.isValid(); block = block.next()) {
            // The mask leaves only the horizontal part of the alignment, so a vertical flag cannot
            // upset the comparison.
            QCOMPARE(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
            lines << block.text();
        }
        // Only the second and third paragraphs are compared by their wording here; the first names
        // the site and is checked against its own link below.
        QCOMPARE(lines.mid(1), (QStringList{QStringLiteral("Report Issue | Request Feature | Feedback | Other Questions"),
                                            QStringLiteral("View Vantrel AI and other open source licenses")}));
        QVERIFY2(lines.first().startsWith(QLatin1String("Visit ")), qPrintable(lines.first()));
        // The first paragraph is one link whose text names the site it leads to.
        QTextCursor first(shown.begin());
        // One step to the right, because charFormat() describes the character before the cursor;
        // at the very start there is none to describe.
        first.movePosition(QTextCursor::Right);
        const QUrl home(first.charFormat().anchorHref());
        QVERIFY2(first.charFormat().isAnchor(), qPrintable(lines.first()));
        // The host is taken from the link's target and joined to "Visit ". Text and target have to
        // agree, so one cannot be changed without the other.
        QCOMPARE(lines.first(), QStringLiteral("Visit ") + home.host());
        // Every visible text but the separators is a link.
        int links = 0;
        for (QTextBlock block = shown.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                // A fragment is a run of text with a single format, so each link and each
                // separator comes as a piece of its own. Whatever is not a link has to be exactly
                // the separator.
                const QTextFragment fragment = it.fragment();
                if (fragment.charFormat().isAnchor())
                    ++links;
                else
                    QCOMPARE(fragment.text(), QStringLiteral(" | "));
            }
        // One link in the first paragraph, four in the second and one in the third.
        QCOMPARE(links, 6);
    }

    // openExternalLinks lets the label hand a clicked address to the desktop without a slot in the
    // owner. Word wrap stays off so that the four links remain on one line. The texts are looked
    // for in the raw markup, which also fixes where each link closes in relation to its separator.
    void about_links_open_outside()
    {
        auto dialog = build(QStringLiteral("credits"));
        auto *links = dialog->findChild<QLabel *>(QStringLiteral("summary_label_2"));
        QVERIFY(links->openExternalLinks());
        QVERIFY(!links->wordWrap());
        for (const char *text : {"Report Issue</a> | ", "Request Feature</a> | ", "Feedback</a> | ", ">Other Questions<",
                                 "View Vantrel AI and other open source licenses"})
            QVERIFY2(links->text().contains(QLatin1String(text)), text);
    }

    // The about form sets only what it lists: the dialog keeps Qt's size rules, icon and flags,
    // so it stays resizable; the title is the dialog's font at 14 points and nothing more; the
    // picture and link labels keep the dialog's font, and no label is given display settings
    // of its own.
    void about_leaves_the_rest_as_qt_makes_it()
    {
        QDialog plain_dialog;
        QDialog dialog;
        vantrel::Ui_about_dialog ui;
        ui.setupUi(&dialog);
        QCOMPARE(dialog.sizePolicy(), plain_dialog.sizePolicy());
        QCOMPARE(dialog.minimumSize(), plain_dialog.minimumSize());
        QCOMPARE(dialog.maximumSize(), plain_dialog.maximumSize());
        // Window flags decide whether there are title bar buttons and a resizable frame, so equal
        // flags and limits mean that the dialog behaves like any other.
        QCOMPARE(dialog.windowFlags(), plain_dialog.windowFlags());
        QVERIFY(!dialog.testAttribute(Qt::WA_SetWindowIcon));
        QCOMPARE(dialog.font(), plain_dialog.font());
        QCOMPARE(dialog.styleSheet(), QString());
        QCOMPARE(dialog.toolTip(), QString());

        QFont title_font = dialog.font();
        // The expected font is the dialog's own with only the size changed. Comparing whole fonts
        // therefore also finds bold, italics or another family.
        title_font.setPointSize(14);
        QCOMPARE(ui.header_label->font(), title_font);
        QCOMPARE(ui.header_img_label->font(), dialog.font());
        QCOMPARE(ui.summary_label_2->font(), dialog.font());

        const QLabel plain;
        for (QLabel *label : {ui.header_img_label, ui.header_label, ui.summary_label_2}) {
            // The byte array has to stay alive for as long as `name` is used, because `name`
            // points into it.
            const QByteArray object = label->objectName().toLatin1();
            const char *name = object.constData();
            QVERIFY2(label->textFormat() == plain.textFormat(), name);
            QVERIFY2(label->alignment() == plain.alignment(), name);
            // The interaction flags are compared with those of a new label, so openExternalLinks
            // is the only change to how the link label handles the mouse.
            QVERIFY2(label->textInteractionFlags() == plain.textInteractionFlags(), name);
            QVERIFY2(label->hasScaledContents() == plain.hasScaledContents(), name);
            QVERIFY2(label->indent() == plain.indent(), name);
            QVERIFY2(label->margin() == plain.margin(), name);
            QVERIFY2(label->frameShape() == plain.frameShape(), name);
            QVERIFY2(label->minimumSize() == plain.minimumSize(), name);
            QVERIFY2(label->maximumSize() == plain.maximumSize(), name);
            QVERIFY2(label->toolTip().isEmpty(), name);
            QVERIFY2(label->styleSheet().isEmpty(), name);
            QVERIFY2(!label->buddy(), name);
        }
        // Word wrap is read for the two header labels only; about_links_open_outside checks it for
        // the link label.
        QCOMPARE(ui.header_img_label->wordWrap(), plain.wordWrap());
        QCOMPARE(ui.header_label->wordWrap(), plain.wordWrap());
        QCOMPARE(ui.buttonBox->sizePolicy(), QDialogButtonBox().sizePolicy());
        QCOMPARE(ui.buttonBox->centerButtons(), QDialogButtonBox().centerButtons());
    }

    // Clicking a link hands its address to the desktop's web browser; the dialog stays open.
    void clicking_an_about_link_opens_it_outside()
    {
        // Made before the click and kept until the end of the test, so that it is in place when
        // the label asks for the address to be opened.
        UrlCatcher catcher;
        auto dialog = build(QStringLiteral("credits"));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto *links = dialog->findChild<QLabel *>(QStringLiteral("summary_label_2"));
        QVERIFY(links);
        catcher.click_first_link(links);
        // One click must open one address; a second entry would mean that the link was handled
        // twice.
        QCOMPARE(catcher.opened.size(), 1);
        // The address that was opened must stand in the label's own markup, so it was handed over
        // unchanged.
        QVERIFY2(links->text().contains(catcher.opened.first().toString()), qPrintable(catcher.opened.first().toString()));
        QVERIFY(dialog->isVisible());
        // Rejected is also the result of a dialog that has not ended, so this rules out an accept,
        // while the visibility above shows that it was not closed.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }
};

// Supplies main() with a QApplication, which widgets need before the first of them is made. The
// moc include after it is needed because the classes with Q_OBJECT are defined in this source file
// and not in a header.
QTEST_MAIN(TestForms)
#include "tst_forms.moc"
