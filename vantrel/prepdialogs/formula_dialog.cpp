/*
 * Sets up the formula window and handles its function tree, its search and the final OK. The
 * constructor fills the tree from the engine's lists; selecting a function there copies it into
 * current_vtl_function and rebuilds the parameter grid, from which Add writes a call into the
 * formula editor. The search only selects a tree row, so a hit takes the same path as a click. OK
 * checks the editor's text and the column name, then collects the code of the user-defined
 * functions the formula calls before it accepts.
 */
#include "prepdialogs/formula_dialog.h"

#include "commonwidgets/vtl_code_text_edit.h"
#include "commonwidgets/vtl_highlighter.h"
#include "glyphstore/icon_manager.h"
#include "shared/app_def.h"
#include "shared/text_util.h"
#include "vantrelcore/util.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QTreeWidgetItem>
#include <QUrl>

namespace vantrel {

using vantrelcore::DataPrepC;
using vantrelcore::VTLFunction;

namespace {

// The hint shown in the UDF editor's result label until a test runs.
const QString UDF_TYPING_HINT = QStringLiteral(
    "Although you can code old school Python functions like: \n\n"
    "def udf_my_function(i, j, k):\n\n"
    "We recommended you to define data types of parameters and the return value\n"
    "These are then used to hint the user for compatible types.\n\n"
    "Sample:\n\n"
    "udf_xyz(i: int, j: float, k: bool) -> int:\n\n"
    "Supported types are:  int  float  str  bool  datetime\n\n"
    "For the rest of the types, you can leave data type empty (old school / dynamic)");

// Both sides of the search lower the same full Unicode way (a final capital sigma becomes the
// final small one), so a name typed in capitals or in small letters is the same search.
std::string lowered(const QString &text) { return TextUtil::to_lower(text.toStdString()); }

}  // namespace

FormulaDialog::FormulaDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, vantrelcore::DataFramePtr df)
    : VTLDialog(parent, runtimecontext), ui(std::make_unique<CalcLayout>())
{
    // Creates the widgets behind every ui-> pointer, so it has to run before anything below
    // touches the form.
    ui->setupUi(this);
    if (icons)
        setWindowIcon(icons->formula_icon());
    change_font_size(ui->addFunctionGroupBox, {.weight = QFont::Medium});
    change_font_size(ui->paramErrorLabel, {.weight = QFont::Bold});
    change_font_size(ui->formulaTextEdit, {.increment_size = 3, .family = QStringLiteral("Courier New")});

    // The table is kept, not copied. A worksheet whose table is not there yet hands no table;
    // the builder then works over an empty one instead of failing on every cell it reads.
    this->df = df ? std::move(df) : vantrelcore::DataFrame::empty();
    // Has to exist before the tree is populated, which reads both function lists through it.
    dpc = std::make_unique<DataPrepC>();

    ui->functionsTreeWidget->clear();
    _populate_function_tree();
    // These names fill each parameter's drop-down, decide whether an entered text is a column or a
    // plain value, and trigger the overwrite question on OK.
    arr_column = this->df->column_names();
    row_count = this->df->row_count();

    connect(ui->functionsTreeWidget, &QTreeWidget::itemSelectionChanged, this,
            &FormulaDialog::_on_function_tree_item_selection_changed);
    connect(ui->addFunctionPushButton, &QPushButton::clicked, this, &FormulaDialog::_on_add_function);
    connect(ui->testFunctionUsingRowLineEdit, &QLineEdit::textChanged, this,
            &FormulaDialog::_on_test_function_row_no_edited);
    connect(ui->prevRowTestFuncToolButton, &QToolButton::clicked, this,
            &FormulaDialog::_on_prev_row_for_test_func_clicked);
    connect(ui->nextRowTestFuncToolButton, &QToolButton::clicked, this,
            &FormulaDialog::_on_next_row_for_test_func_clicked);
    // textEdited reports typing only, not setText(), so a name proposed by _on_add_function()
    // leaves this flag false and the next Add may replace it. With textChanged the first proposal
    // would already count as the user's own name.
    new_column_name_edited_by_user = false;
    connect(ui->newColumnNameLineEdit, &QLineEdit::textEdited, this, &FormulaDialog::_on_new_column_name_edited);
    connect(ui->testFormulaUsingRowLineEdit, &QLineEdit::textChanged, this,
            &FormulaDialog::_on_test_formula_row_no_edited);
    connect(ui->prevRowTestFormulaToolButton, &QToolButton::clicked, this,
            &FormulaDialog::_on_prev_row_for_test_formula_clicked);
    connect(ui->nextRowTestFormulaToolButton, &QToolButton::clicked, this,
            &FormulaDialog::_on_next_row_for_test_formula_clicked);
    // textChanged also fires when Add replaces the text through setPlainText(), so inserted calls
    // and typed changes reach the same handler.
    connect(ui->formulaTextEdit, &QTextEdit::textChanged, this, &FormulaDialog::_on_final_formula_text_changed);
    connect(ui->cancelPushButton, &QPushButton::clicked, this, &FormulaDialog::_on_cancel);
    connect(ui->okPushButton, &QPushButton::clicked, this, &FormulaDialog::_on_ok);

    ui->addFunctionGroupBox->hide();
    // A QLabel has no double-click signal; eventFilter() catches the event and opens the help
    // page.
    ui->functionDescriptionLabel->installEventFilter(this);
    h_pref_v_fixed_size_policy = QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The form's sample parameter row is replaced by rows built per function.
    for (QWidget *sample : {static_cast<QWidget *>(ui->param1Label), static_cast<QWidget *>(ui->param1ComboBox),
                            static_cast<QWidget *>(ui->paramTest1LineEdit)})
        sample->hide();
    // The sample widgets stay in the form as hidden children and only the pointers are dropped.
    // Parameter rows are reached through the arr_param_ lists instead.
    ui->param1Label = nullptr;
    ui->param1ComboBox = nullptr;
    ui->paramTest1LineEdit = nullptr;

    ui->paramErrorLabel->hide();
    ui->testFunctionDetailsFrame->hide();
    ui->testFunctionResultLabel->hide();
    // The field is as wide as the row count with one more digit: 1500 rows give the width of
    // "15000", so every row number from 0 to 1499 fits.
    const int row_field_width = QFontMetrics(ui->testFunctionUsingRowLineEdit->font())
                                    .horizontalAdvance(QString::number(row_count) + QLatin1Char('0'));
    ui->testFunctionUsingRowLineEdit->setMaximumWidth(row_field_width);
    // clicked, unlike toggled, is not emitted by setChecked(), so changing the box from code does
    // not run the handler.
    connect(ui->testFunctionCheckBox, &QCheckBox::clicked, this, &FormulaDialog::_on_test_function_checkbox_clicked);
    ui->testFunctionResultLabel->setText(QString());
    ui->testFormulaFrame->hide();
    ui->testFormulaUsingRowLineEdit->setMaximumWidth(row_field_width);
    connect(ui->testFormulaCheckBox, &QCheckBox::clicked, this, &FormulaDialog::_on_test_formula_checkbox_clicked);
    ui->testFormulaResultLabel->setText(QStringLiteral(" "));
    // Results of the table's values and of the user's code are shown as they stand: markup in
    // them is text, not rich text.
    ui->testFormulaResultLabel->setTextFormat(Qt::PlainText);
    ui->udfTestResultLabel->setTextFormat(Qt::PlainText);
    // A user-defined function's description is taken from its own code.
    ui->functionDescriptionLabel->setTextFormat(Qt::PlainText);
    connect(ui->searchLineEdit, &QLineEdit::textChanged, this, &FormulaDialog::_on_search_text_changed);

    // The form only reserves an empty frame for the code editor. The frame is the parent of both
    // the editor and its layout and deletes them with itself.
    udf_code_text_edit = new VTLCodeTextEdit(ui->codePlaceholderFrame, true);
    udf_code_text_edit->setObjectName(QStringLiteral("code_text_edit"));
    code_box_layout = new QHBoxLayout(ui->codePlaceholderFrame);
    code_box_layout->setObjectName(QStringLiteral("code_box_layout"));
    code_box_layout->setContentsMargins(0, 0, 0, 0);
    code_box_layout->addWidget(udf_code_text_edit);
    ui->udfTestResultLabel->setText(UDF_TYPING_HINT);

    ui->udfGroupBox->hide();
    connect(ui->addUDFPushButton, &QPushButton::clicked, this, &FormulaDialog::_on_add_udf);
    connect(ui->editUDFPushButton, &QPushButton::clicked, this, &FormulaDialog::_on_edit_udf);
    connect(ui->deleteUDFPushButton, &QPushButton::clicked, this, &FormulaDialog::_on_delete_udf);
    connect(ui->registerUDFPushButton, &QPushButton::clicked, this, &FormulaDialog::_on_register_or_update_udf);
    connect(ui->ignoreUDFPushButton, &QPushButton::clicked, this, &FormulaDialog::_on_ignore_udf);
    connect(ui->runUDFPushButton, &QPushButton::clicked, this, &FormulaDialog::_on_run_udf);
    // Edit and Delete act on a selected user-defined function, so they stay hidden until the
    // selection handler sees one.
    ui->editUDFPushButton->hide();
    ui->deleteUDFPushButton->hide();
    edit_udf_mode = false;
}

FormulaDialog::~FormulaDialog() = default;

bool FormulaDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the handling of the double click here; all other events go on to the
    // base class.
    if (watched == ui->functionDescriptionLabel && event->type() == QEvent::MouseButtonDblClick) {
        _on_formula_help();
        return true;
    }
    return VTLDialog::eventFilter(watched, event);
}

// ---- Catalogue tree.

void FormulaDialog::_populate_function_tree()
{
    // The build reads only the lists in memory, so the stored functions must be reloaded first or
    // a function just saved would not appear.
    dpc->populate_arr_udf_related();
    _build_function_tree();
}

void FormulaDialog::_build_function_tree()
{
    QTreeWidget *tree = ui->functionsTreeWidget;
    // Deletes all items, including the six category items, so the cat_ pointers are invalid until
    // they are assigned again below.
    tree->clear();
    const auto category = [tree](const QString &text, const QIcon &icon) {
        auto *item = new QTreeWidgetItem(tree);
        item->setText(0, text);
        item->setIcon(0, icon);
        return item;
    };
    // The order of these calls is the order in the tree. The selection handler translates the
    // captions "DATE TIME" and "USER DEFINED (UDF)" back to the category keys DATETIME and UDF, so
    // a caption changed here must be changed there too.
    cat_math_tree_item = category(QStringLiteral("MATH"), icons->formula_math_icon());
    cat_text_tree_item = category(QStringLiteral("TEXT"), icons->formula_text_icon());
    cat_statistics_tree_item = category(QStringLiteral("STATISTICS"), icons->formula_statistics_icon());
    cat_datetime_tree_item = category(QStringLiteral("DATE TIME"), icons->formula_datetime_icon());
    cat_logic_tree_item = category(QStringLiteral("LOGIC"), icons->formula_logic_icon());
    cat_udf_tree_item = category(QStringLiteral("USER DEFINED (UDF)"), icons->formula_udf_icon());

    QStringList arr_function_name;
    // Adds one row and remembers its name for the highlighter. The selection handler compares the
    // capitalised text with f.name exactly, so it relies on catalogue names being in capitals
    // already. Line breaks in the description become two blanks, which keeps the row on one line;
    // replace() works on a copy because f is const.
    const auto add = [&arr_function_name](QTreeWidgetItem *parent, const VTLFunction &f) {
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, f.name.toUpper());
        item->setText(1, QString(f.description).replace(QLatin1Char('\n'), QLatin1String("  ")));
        arr_function_name << f.name.toUpper();
    };
    // The engine lists built-in functions under the five categories only, and the store keeps
    // no deleted functions, so neither the failure nor the skip below is reached from the window
    // (the tests build over lists they set themselves). Nor is a build with both lists empty:
    // the engine always lists its built-in functions, and a later build follows a function
    // just saved.
    const auto unknown = [](const VTLFunction &f) {
        return vantrelcore::VTLError(QStringLiteral("Unknown function category %1").arg(f.category));
    };
    for (const VTLFunction &f : dpc->arr_f) {
        QTreeWidgetItem *parent = f.category == QLatin1String("MATH")         ? cat_math_tree_item
                                  : f.category == QLatin1String("TEXT")       ? cat_text_tree_item
                                  : f.category == QLatin1String("STATISTICS") ? cat_statistics_tree_item
                                  : f.category == QLatin1String("DATETIME")   ? cat_datetime_tree_item
                                  : f.category == QLatin1String("LOGIC")      ? cat_logic_tree_item
                                                                              : nullptr;
        // A category outside the five is an error rather than a row left out, so a new engine
        // category needs its own branch above and its own tree item.
        if (!parent)
            throw unknown(f);
        add(parent, f);
    }
    for (const VTLFunction &f : dpc->arr_udf) {
        // Must come before the category check, which would otherwise throw for a deleted function.
        if (f.category == QLatin1String("DELETED"))
            continue;
        if (f.category != QLatin1String("UDF"))
            throw unknown(f);
        add(cat_udf_tree_item, f);
    }
    // The earlier build's highlighter goes, so that one highlighter colours the formula: left
    // on the document it would colour every change again with the names of its own build.
    delete highlighter;
    // Created after both loops, because only then does arr_function_name hold built-in and
    // user-defined names alike.
    highlighter = new VTLHighlighter(ui->formulaTextEdit->document(), true, arr_function_name);
    tree->resizeColumnToContents(0);
}

// Runs for clicks, for search hits and for a cleared selection. Shows the parameter grid for a
// single selected function and hides it for anything else.
void FormulaDialog::_on_function_tree_item_selection_changed()
{
    // A type warning belongs to the parameters of the function shown before.
    ui->paramErrorLabel->hide();
    const QList<QTreeWidgetItem *> selected = ui->functionsTreeWidget->selectedItems();
    // Only function rows have a parent item. A category row, an empty selection and a multiple
    // selection all give null and take the hiding branch, which leaves current_vtl_function at the
    // last function chosen.
    QTreeWidgetItem *category_item = selected.size() == 1 ? selected.first()->parent() : nullptr;
    if (!category_item) {
        ui->editUDFPushButton->hide();
        ui->deleteUDFPushButton->hide();
        ui->addFunctionGroupBox->hide();
        return;
    }
    const QString function_name = selected.first()->text(0);
    QString key = category_item->text(0);
    const bool udf_item_selected = key == QLatin1String("USER DEFINED (UDF)");
    if (udf_item_selected)
        key = QStringLiteral("UDF");
    else if (key == QLatin1String("DATE TIME"))
        key = QStringLiteral("DATETIME");
    // Copies: building the grid may not change the catalogue, but a copy keeps the scan safe.
    const QList<VTLFunction> arr_f_and_udf = dpc->arr_f + dpc->arr_udf;
    // Category and name must both match. The scan does not stop at a hit, so with duplicates the
    // last one would fill the grid.
    for (const VTLFunction &f : arr_f_and_udf) {
        if (f.category == key && f.name == function_name) {
            ui->addFunctionGroupBox->show();
            // Set before the grid is built, since _populate_add_function_grid() takes title,
            // description and parameters from it.
            current_vtl_function = f;
            _populate_add_function_grid();
        }
    }
    ui->editUDFPushButton->setVisible(udf_item_selected);
    ui->deleteUDFPushButton->setVisible(udf_item_selected);
}

// Each parameter entry holds name, type and description in that order; value() gives an empty text
// for a missing part. A leading '*' marks a repeatable parameter and a leading '!' a required one.
// The entry ("!x", "Integer", "a number") becomes "x: a number (Integer)"; without the '!' it
// reads "x: (optional) a number (Integer)".
QString FormulaDialog::_get_function_details(const VTLFunction &vtl_function)
{
    QString parameters_info;
    for (const QStringList &param : vtl_function.arr_param) {
        QString name = param.value(0);
        // Tested before the '!', so a name carrying both as "*!x" loses the star first and is then
        // still recognised as required: "x[1..n]".
        if (name.startsWith(QLatin1Char('*')))
            name = name.remove(QLatin1Char('*')) + QStringLiteral("[1..n]");
        QString optional_marker = QStringLiteral("(optional) ");
        if (name.startsWith(QLatin1Char('!'))) {
            name.remove(QLatin1Char('!'));
            optional_marker.clear();
        }
        // One arg() call fills all places in a single pass, so a "%1" inside a description stays
        // text.
        parameters_info += QStringLiteral("%1: %2%3 (%4)\n").arg(name, optional_marker, param.value(2), param.value(1));
    }
    if (parameters_info.isEmpty())
        parameters_info = QStringLiteral("None");
    return QStringLiteral("%1  \nReturn Type: %2\n\nParameters:\n%3")
        .arg(vtl_function.description, vtl_function.return_type, parameters_info);
}

void FormulaDialog::_on_formula_help()
{
    if (!current_vtl_function)
        return;
    // Only web pages are handed to the browser.
    vantrelcore::OSHelper::open_web_page(QUrl(current_vtl_function->help_url));
}

// ---- Search.

void FormulaDialog::_on_search_text_changed()
{
    // Runs on every change of the search field. Below three characters it returns early and leaves
    // the current selection as it is.
    const QString search_text = QString::fromStdString(lowered(ui->searchLineEdit->text()));
    // Characters, not UTF-16 units: two characters from beyond the basic plane (four units)
    // are still too few to search with.
    if (search_text.toUcs4().size() < 3)
        return;
    const auto [cat_id, func_id] = _find_closest_match_in_function_tree(search_text);
    QTreeWidget *tree = ui->functionsTreeWidget;
    if (cat_id > -1 && func_id > -1) {
        QTreeWidgetItem *category_item = tree->invisibleRootItem()->child(cat_id);
        QTreeWidgetItem *function_item = category_item->child(func_id);
        // Cleared first so that exactly one row is selected afterwards; the selection handler
        // shows no grid for two.
        tree->clearSelection();
        // The search collapsed this category while scanning it, so the hit would otherwise stay
        // out of sight.
        category_item->setExpanded(true);
        function_item->setSelected(true);
        tree->setCurrentItem(function_item);
        tree->scrollToItem(function_item);
    } else {
        // Without a match the selection handler sees an empty selection and hides the parameter
        // grid.
        tree->clearSelection();
    }
}

// Lowers neither text, unlike the search below, so the caller decides on the case.
double FormulaDialog::_fuzzy_search(const QString &search_key, const QString &text)
{
    return TextUtil::fuzzy_search_multi_word(search_key.toStdString(), text.toStdString());
}

// Finds the best name and the best description separately, then picks between them. Returns the
// positions of category and function in the tree, or {-1, -1} when neither is close enough. The
// caller passes the key already lowered.
std::pair<int, int> FormulaDialog::_find_closest_match_in_function_tree(const QString &search_text)
{
    double max_func_name_relevance = 0.0, max_desc_relevance = 0.0;
    int max_func_name_cat_id = -1, max_func_name_item_id = -1, max_desc_cat_id = -1, max_desc_item_id = -1;
    const std::string key = search_text.toStdString();
    QTreeWidgetItem *root = ui->functionsTreeWidget->invisibleRootItem();
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *category_item = root->child(i);
        category_item->setExpanded(false);
        for (int j = 0; j < category_item->childCount(); ++j) {
            QTreeWidgetItem *function_item = category_item->child(j);
            const double func_name_relevance = TextUtil::fuzzy_search_multi_word(key, lowered(function_item->text(0)));
            const double desc_relevance = TextUtil::fuzzy_search_multi_word(key, lowered(function_item->text(1)));
            // Strictly greater, so the first of equally good rows wins and a relevance of 0 is
            // never recorded.
            if (func_name_relevance > max_func_name_relevance) {
                max_func_name_relevance = func_name_relevance;
                max_func_name_cat_id = i;
                max_func_name_item_id = j;
                // A practically exact name ends the scan at once, whatever the descriptions would
                // score.
                if (func_name_relevance > 0.99)
                    return {i, j};
            }
            if (desc_relevance > max_desc_relevance) {
                max_desc_relevance = desc_relevance;
                max_desc_cat_id = i;
                max_desc_item_id = j;
            }
        }
    }
    // One score of at least 0.6 is enough to go on. An empty tree leaves both at 0 and ends here.
    if (max_func_name_relevance < 0.6 && max_desc_relevance < 0.6)
        return {-1, -1};
    // Names get a bonus of a fifth. A name at 0.7 counts as 0.84 and beats a description at 0.8,
    // but loses to one at 0.9.
    if (1.2 * max_func_name_relevance > max_desc_relevance)
        return {max_func_name_cat_id, max_func_name_item_id};
    // The description's position is set here: its score is at least 1.2 times the name's, and one
    // of the two reached 0.6, so it cannot be 0.
    return {max_desc_cat_id, max_desc_item_id};
}

// ---- Accepting.

QString FormulaDialog::get_formula_text() const
{
    // Line feeds are dropped, not turned into blanks. Add joins calls with " + " before the line
    // feed, so "F(1) + \nG(2)" is recorded as "F(1) + G(2)".
    return ui->formulaTextEdit->toPlainText().trimmed().remove(QLatin1Char('\n'));
}

void FormulaDialog::_on_cancel()
{
    reject();
}

void FormulaDialog::_on_ok()
{
    QString formula = ui->formulaTextEdit->toPlainText();
    // Only a box with no character at all counts as empty: blanks or line breaks the user left
    // there are the user's formula, and nothing is added to them.
    if (formula.isEmpty()) {
        // Inserts the call shown in the parameter grid, so a single function can be accepted
        // without pressing Add. It does nothing when no function was ever chosen, hence the second
        // check for an empty text.
        _on_add_function();
        formula = ui->formulaTextEdit->toPlainText();
        if (formula.isEmpty()) {
            alertbox->error({.msg = QStringLiteral("There is no formula to add.\nPlease add functions to build the "
                                                   "formula ortype one inside the final formula text box."),
                             .user_error = true});
            return;
        }
    }
    // Read only now, because the add above may have proposed a name for an empty field.
    const QString new_column_name = ui->newColumnNameLineEdit->text();
    if (new_column_name.isEmpty()) {
        alertbox->error({.msg = QStringLiteral("Please enter a new column name for the formula."), .user_error = true});
        return;
    }
    const QString placeholder = QString::fromLatin1(AppDef::FORMULA_MISSING_PARAM_PLACEHOLDER);
    // _build_function() writes a required parameter left open as its name between two
    // placeholders, so finding one means a value is still to be filled in. Any answer but Yes
    // returns to the open dialog with the formula unchanged.
    if (formula.contains(placeholder)) {
        const auto answer = alertbox->question({
            .msg = QStringLiteral(
                       "Looks like a required parameter is missing.Your formula will probably fail.\n\nYou can do one of "
                       "the following to replace the missing parameter(s) shown between %1\n\n1) Manually type a fixed "
                       "value\n2) Replace with a column, col[column name]\n3) Click on the missing parameter name and "
                       "then click to add another function which will automatically replace\n\nWould you like to try "
                       "running the formula as-is anyways?")
                       .arg(placeholder),
            .title = QStringLiteral("Required parameter is missing"),
            .buttons = MsgBox::Yes | MsgBox::No,
            .default_button = MsgBox::Yes,
        });
        if (answer != MsgBox::Yes)
            return;
    }
    // The comparison is case-sensitive: with a column "Price", the name "price" raises no
    // question.
    if (arr_column.contains(new_column_name)) {
        const auto answer = alertbox->question({
            .msg = QStringLiteral("%1 column already exists. Overwrite with formula result?").arg(new_column_name),
            .title = QStringLiteral("Overwrite column"),
            .buttons = MsgBox::Yes | MsgBox::No,
            .default_button = MsgBox::Yes,
        });
        if (answer != MsgBox::Yes)
            return;
    }
    // Only the functions this formula calls are recorded, whatever a row test collected before.
    if (formula.contains(QLatin1String("UDF_")))
        _add_used_udf_to_list(formula);
    else
        arr_used_udf.clear();
    // Comes last, since accept() ends exec() and the worksheet then reads arr_used_udf.
    accept();
}

// Replaces arr_used_udf with the code of each user-defined function called in the text, in order
// of appearance. A function called twice is listed twice.
void FormulaDialog::_add_used_udf_to_list(const QString &formula_text)
{
    arr_used_udf.clear();
    static const QRegularExpression pattern(DataPrepC::UDF_FORMULA_REGEX);
    auto matches = pattern.globalMatch(formula_text);
    while (matches.hasNext()) {
        // The store is asked by lower-case name without the parenthesis: a match "UDF_ADD(" is
        // looked up as "udf_add".
        const QString name = matches.next().captured(0).remove(QLatin1Char('(')).toLower();
        // The store raises nothing: a function file that cannot be read comes back empty and is
        // skipped like an unknown name, so collecting the code never stops the OK handling.
        const QString code = DataPrepC::get_udf_code(name);
        if (!code.isEmpty())
            arr_used_udf << code;
    }
}

}  // namespace vantrel
