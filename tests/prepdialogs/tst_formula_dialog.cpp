// The formula builder driven as a user: the catalogue tree and search, the parameter grid with
// required and repeatable parameters, type warnings, composing the formula, row tests with
// next and previous, accepting, and user-defined functions registered, edited and deleted.
#include <charconv>
#include <cmath>
#include <QtTest>

#include "commonwidgets/vtl_code_text_edit.h"
#include "commonwidgets/vtl_highlighter.h"
#include "commonwidgets/vtl_python_highlighter.h"
#include "glyphstore/icon_manager.h"
#include "prepdialogs/formula_dialog.h"
#include "shared/number_format_util.h"
#include "shared/text_util.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/frame/column.h"
#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/pyrun/udf_store.h"
#include "vantrelcore/util.h"
#include "support/label_texts.h"
#include "support/log_capture.h"
#include "eventhub/signal_registry.h"

#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>
#include <QTextLayout>
#include <QTextBlock>
#include <QToolButton>
#include <numeric>

using namespace vantrel;
using namespace vantrelcore;

namespace {

struct ShownBox {
    QString title;
    QString text;
    QImage picture;  // the box's own picture, which tells its kind
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QMessageBox::StandardButtons buttons;
};

// The new function Add UDF puts into the editor: nine lines, no line break at the end.
const QString kUdfTemplate = QStringLiteral(
    "def udf_my_sine(some_number: float) -> float:\n    \"\"\"\n    (Optional) Describe what the UDF does here\n"
    "    :param some_number: The number to calculate Sine of\n    :return: Sine of given number\n    \"\"\"\n"
    "    import math\n\n    return math.sin(some_number)");

DataFramePtr sample_frame()
{
    return DataFrame::make({"price", "qty", "name", "First Name", "grade"},
                           {Column::from_double({1.5, 2.25, 40.0}), Column::from_int64({3, 4, 5}),
                            Column::from_qstrings({"ant", "bee", "cat"}), Column::from_qstrings({"Ann", "Bo", "Cy"}),
                            Column::from_category({0, 1, 0}, Column::from_qstrings({"A", "B"}))});
}

// The width the tree's rows need in a column (the view's own measure, which it keeps protected).
int column_hint(const QTreeWidget *tree, int column)
{
    struct Access : QTreeWidget {
        static int hint(const QTreeWidget *t, int c) { return (t->*(&Access::sizeHintForColumn))(c); }
    };
    return Access::hint(tree, column);
}

QTreeWidgetItem *find_function(QTreeWidget *tree, const QString &category, const QString &name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *cat = tree->topLevelItem(i);
        if (cat->text(0) != category)
            continue;
        for (int j = 0; j < cat->childCount(); ++j) {
            if (cat->child(j)->text(0) == name)
                return cat->child(j);
        }
    }
    return nullptr;
}

QStringList item_texts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Whether the highlighter gave the character at `position` of the first line a colour.
bool has_colour_at(const QTextEdit *edit, int position)
{
    const QTextBlock block = edit->document()->firstBlock();
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        if (position >= range.start && position < range.start + range.length
            && range.format.hasProperty(QTextFormat::ForegroundBrush))
            return true;
    return false;
}

}  // namespace

class TestFormulaDialog : public QObject {
    Q_OBJECT
private:
    runtimecontext::AppState state;
    QTemporaryDir udf_dir;
    QList<ShownBox> boxes;
    QList<QMessageBox::StandardButton> answers;
    std::unique_ptr<FormulaDialog> dialog;

    void choose(const QString &category, const QString &name)
    {
        QTreeWidgetItem *item = find_function(dialog->ui->functionsTreeWidget, category, name);
        QVERIFY2(item, qPrintable(name));
        dialog->ui->functionsTreeWidget->clearSelection();
        item->setSelected(true);
    }
    void type_param(int row, const QString &text)
    {
        QComboBox *combo = dialog->arr_param_combo.at(row);
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), text);
    }
    int grid_row(QWidget *widget) const
    {
        int row = -1, column = -1, rs = 0, cs = 0;
        QGridLayout *grid = dialog->ui->addFunctionGridLayout;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rs, &cs);
        return row;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(udf_dir.isValid());
        UdfStore::set_folder(udf_dir.filePath(QStringLiteral("udf")));
    }
    void init()
    {
        boxes.clear();
        answers.clear();
        MsgBox::set_test_handler([this](QMessageBox &box) {
            boxes << ShownBox{box.windowTitle(), box.text(), box.iconPixmap().toImage(),
                              box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton,
                              box.standardButtons()};
            return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
        });
        dialog = std::make_unique<FormulaDialog>(nullptr, &state, sample_frame());
        dialog->show();
    }
    void cleanup()
    {
        dialog.reset();
        MsgBox::set_test_handler({});
    }

    // The form's connection of slots by name finds nothing on the dialog: no slot of it is
    // named after a form object and a signal, so no handler is connected twice (the dialog
    // connects every handler itself).
    void the_form_connects_no_slot_by_name()
    {
        const QMetaObject *meta = dialog->metaObject();
        QStringList named;
        for (QObject *child : dialog->findChildren<QObject *>())
            if (!child->objectName().isEmpty())
                named << QStringLiteral("on_") + child->objectName() + QLatin1Char('_');
        QVERIFY(named.contains(QStringLiteral("on_okPushButton_")));
        QStringList found;
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QString method = QString::fromLatin1(meta->method(i).name());
            for (const QString &prefix : named)
                if (method.startsWith(prefix))
                    found << method;
        }
        QCOMPARE(found, QStringList());
    }

    void opens_with_the_catalogue_and_nothing_chosen()
    {
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        QStringList categories;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            categories << tree->topLevelItem(i)->text(0);
        QCOMPARE(categories, (QStringList{"MATH", "TEXT", "STATISTICS", "DATE TIME", "LOGIC", "USER DEFINED (UDF)"}));
        QVERIFY(find_function(tree, "MATH", "ROUND"));
        QVERIFY(!dialog->ui->addFunctionGroupBox->isVisible());
        QVERIFY(!dialog->ui->udfGroupBox->isVisible());
        QVERIFY(!dialog->ui->editUDFPushButton->isVisible());
        QVERIFY(dialog->ui->okPushButton->isVisible());
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" "));
        QVERIFY(!dialog->current_vtl_function);
        QCOMPARE(dialog->arr_column, (QStringList{"price", "qty", "name", "First Name", "grade"}));
    }

    // Construction hides exactly its own widgets and puts the code editor into its frame; a
    // table without columns gives no column choices.
    void construction_hides_its_widgets_and_places_the_code_editor()
    {
        for (QWidget *hidden : std::initializer_list<QWidget *>{
                 dialog->ui->addFunctionGroupBox, dialog->ui->paramErrorLabel, dialog->ui->testFunctionDetailsFrame,
                 dialog->ui->testFunctionResultLabel, dialog->ui->testFormulaFrame, dialog->ui->udfGroupBox,
                 dialog->ui->editUDFPushButton, dialog->ui->deleteUDFPushButton})
            QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
        // The form's design-time parameter row is out of reach on the form object, and stays
        // hidden when the function box around it shows.
        QVERIFY(!dialog->ui->param1Label && !dialog->ui->param1ComboBox && !dialog->ui->paramTest1LineEdit);
        dialog->ui->addFunctionGroupBox->show();
        for (const char *name : {"param1Label", "param1ComboBox", "paramTest1LineEdit"}) {
            QWidget *design_row_widget = dialog->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(design_row_widget, name);
            QVERIFY2(!design_row_widget->isVisible(), name);
        }
        dialog->ui->addFunctionGroupBox->hide();
        for (QWidget *shown : std::initializer_list<QWidget *>{
                 dialog->ui->searchLineEdit, dialog->ui->functionsTreeWidget, dialog->ui->formulaTextEdit,
                 dialog->ui->testFormulaCheckBox, dialog->ui->newColumnNameLineEdit, dialog->ui->addUDFPushButton,
                 dialog->ui->cancelPushButton, dialog->ui->okPushButton})
            QVERIFY2(!shown->isHidden(), qPrintable(shown->objectName()));
        QVERIFY(dialog->ui->functionsTreeWidget->selectedItems().isEmpty());
        QVERIFY(dialog->arr_param_label.isEmpty() && dialog->arr_param_combo.isEmpty());
        QVERIFY(dialog->arr_param_test_label.isEmpty() && dialog->arr_used_udf.isEmpty());
        QCOMPARE(dialog->fn_param_grid_last_processed_param_id, -1);
        QCOMPARE(dialog->fn_param_grid_total_dynamic_param_shown, 0);
        QVERIFY(!dialog->edit_udf_mode && !dialog->new_column_name_edited_by_user);
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), QString());

        VTLCodeTextEdit *editor = dialog->udf_code_text_edit;
        QCOMPARE(editor->objectName(), QStringLiteral("code_text_edit"));
        QCOMPARE(editor->parentWidget(), dialog->ui->codePlaceholderFrame);
        QCOMPARE(dialog->ui->codePlaceholderFrame->layout(), dialog->code_box_layout);
        QCOMPARE(dialog->code_box_layout->objectName(), QStringLiteral("code_box_layout"));
        QCOMPARE(dialog->code_box_layout->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(dialog->code_box_layout->count(), 1);
        QCOMPARE(dialog->code_box_layout->itemAt(0)->widget(), editor);
        // The editor is built asking for triple-quoted strings (a function's docstring) to be
        // coloured across line ends.
        QVERIFY(editor->highlighter);
        QCOMPARE(editor->highlighter->document(), editor->document());
        QVERIFY(editor->highlighter->highlight_triple_string);

        FormulaDialog bare(nullptr, &state, DataFrame::empty());
        QVERIFY(bare.arr_column.isEmpty());
        QCOMPARE(bare.row_count, qint64(0));
        // Without a table the builder works over an empty one.
        FormulaDialog without_table(nullptr, &state, nullptr);
        QVERIFY(without_table.df);
        QVERIFY(without_table.arr_column.isEmpty());
        QCOMPARE(without_table.row_count, qint64(0));
    }

    // Both row-number fields take one digit more than the row count has.
    void row_fields_fit_one_digit_more_than_the_row_count_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("widest");
        QTest::newRow("no rows") << 0 << "00";
        QTest::newRow("57 rows") << 57 << "570";
    }
    void row_fields_fit_one_digit_more_than_the_row_count()
    {
        QFETCH(int, rows);
        QFETCH(QString, widest);
        const DataFramePtr table = DataFrame::make({"n"}, {Column::from_int64(std::vector<int64_t>(size_t(rows), 1))});
        FormulaDialog sized(nullptr, &state, table);
        QCOMPARE(sized.row_count, qint64(rows));
        QCOMPARE(sized.arr_column, QStringList{"n"});
        const int width = QFontMetrics(sized.ui->testFunctionUsingRowLineEdit->font()).horizontalAdvance(widest);
        QCOMPARE(sized.ui->testFunctionUsingRowLineEdit->maximumWidth(), width);
        QCOMPARE(sized.ui->testFormulaUsingRowLineEdit->maximumWidth(), width);
    }

    void bare_form_shows_its_design_content_until_the_dialog_replaces_it()
    {
        QDialog host;
        CalcLayout form;
        form.setupUi(&host);
        QCOMPARE(host.windowTitle(), QStringLiteral("Formula Builder"));
        QCOMPARE(form.functionsTreeWidget->topLevelItemCount(), 8);
        QCOMPARE(form.functionsTreeWidget->topLevelItem(5)->child(1)->text(1), QStringLiteral("Adds Numbers"));
        QCOMPARE(form.param1ComboBox->count(), 4);
        QCOMPARE(form.param1ComboBox->currentText(), QStringLiteral("Select column or type value"));
        QVERIFY(form.formulaTextEdit->toPlainText().isEmpty());
        QVERIFY(!form.functionsTreeWidget->isSortingEnabled());
        QCOMPARE(form.functionsTreeWidget->headerItem()->text(0), QStringLiteral("Function"));
        QCOMPARE(form.functionsTreeWidget->headerItem()->text(1), QStringLiteral("Description"));
        QStringList categories;
        for (int i = 0; i < form.functionsTreeWidget->topLevelItemCount(); ++i)
            categories << form.functionsTreeWidget->topLevelItem(i)->text(0);
        QCOMPARE(categories, (QStringList{"User Defined Functions", "Text", "Statistics Functions", "Recently Used",
                                          "ML", "Math", "Logic Functions", "Date Functions"}));
        QCOMPARE(item_texts(form.param1ComboBox),
                 (QStringList{"Select column or type value", "Col1", "Col2", "Col3"}));
        // The text pass leaves the tree unsorted even where sorting was on, and a second pass
        // changes nothing.
        form.functionsTreeWidget->setSortingEnabled(true);
        form.retranslateUi(&host);
        QVERIFY(!form.functionsTreeWidget->isSortingEnabled());
        form.retranslateUi(&host);
        QVERIFY(!form.functionsTreeWidget->isSortingEnabled());
        QCOMPARE(form.functionsTreeWidget->topLevelItem(0)->text(0), QStringLiteral("User Defined Functions"));
        // The dialog hides the sample parameter row and lists the engine's categories instead.
        QCOMPARE(dialog->ui->functionsTreeWidget->topLevelItemCount(), 6);
        QVERIFY(!dialog->ui->param1ComboBox);
        QCOMPARE(dialog->ui->testFunctionCheckBox->text(), QStringLiteral("Test"));
        QCOMPARE(dialog->ui->udfTestResultLabel->text().size(), 411);
        QCOMPARE(dialog->ui->udfTestResultLabel->text(),
                 QStringLiteral("Although you can code old school Python functions like: \n\ndef udf_my_function(i, j, "
                                "k):\n\nWe recommended you to define data types of parameters and the return value\nThese "
                                "are then used to hint the user for compatible types.\n\nSample:\n\nudf_xyz(i: int, j: "
                                "float, k: bool) -> int:\n\nSupported types are:  int  float  str  bool  datetime\n\nFor "
                                "the rest of the types, you can leave data type empty (old school / dynamic)"));
        // Fonts: the formula in a fixed-width family three points larger, the function box
        // medium, the type warning bold.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Formula Builder"));
        QCOMPARE(dialog->ui->formulaTextEdit->font().family(), QStringLiteral("Courier New"));
        QCOMPARE(dialog->ui->formulaTextEdit->font().pointSize(), form.formulaTextEdit->font().pointSize() + 3);
        QCOMPARE(dialog->ui->addFunctionGroupBox->font().weight(), QFont::Medium);
        QCOMPARE(dialog->ui->paramErrorLabel->font().weight(), QFont::Bold);
    }

    void details_text_marks_parameter_kinds()
    {
        VTLFunction f;
        f.description = QStringLiteral("Line one\nline two");
        f.return_type = QStringLiteral("Integer");
        f.arr_param = {{"*!values", "Any", "Values"}, {"!*odd", "Text", "Odd"}, {"opt", "Integer", "Optional one"},
                       {"*more", "Decimal", "More"}, {"!req", "Text", "Req"}};
        QCOMPARE(FormulaDialog::_get_function_details(f),
                 QStringLiteral("Line one\nline two  \nReturn Type: Integer\n\nParameters:\nvalues[1..n]: Values (Any)\n"
                                "*odd: Odd (Text)\nopt: (optional) Optional one (Integer)\n"
                                "more[1..n]: (optional) More (Decimal)\nreq: Req (Text)\n"));
        f.arr_param.clear();
        QVERIFY(FormulaDialog::_get_function_details(f).endsWith(QLatin1String("Parameters:\nNone")));
    }

    // A tree item maps back to its record by category and name; categories and several
    // selected items close the function box and keep the chosen function.
    void selection_maps_items_to_records()
    {
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        choose("DATE TIME", "WEEKDAY");
        QVERIFY(dialog->current_vtl_function);
        QCOMPARE(dialog->current_vtl_function->category, QStringLiteral("DATETIME"));
        QCOMPARE(dialog->current_vtl_function->name, QStringLiteral("WEEKDAY"));
        QVERIFY(dialog->ui->addFunctionGroupBox->isVisible());
        QVERIFY(!dialog->ui->editUDFPushButton->isVisible());
        // The description shows on one line in the tree; the details keep its line breaks.
        QCOMPARE(find_function(tree, "DATE TIME", "WEEKDAY")->text(1),
                 QStringLiteral("Day of the week of a date:  0 = Monday ... 6 = Sunday"));
        QVERIFY(dialog->ui->functionDescriptionLabel->text().startsWith(
            QStringLiteral("Day of the week of a date:\n0 = Monday ... 6 = Sunday  \nReturn Type: ")));
        QCOMPARE(dialog->current_vtl_function->name, QStringLiteral("WEEKDAY"));

        tree->clearSelection();
        dialog->ui->paramErrorLabel->show();
        tree->topLevelItem(0)->setSelected(true);
        QVERIFY(!dialog->ui->addFunctionGroupBox->isVisible());
        QVERIFY(!dialog->ui->paramErrorLabel->isVisible());
        QCOMPARE(dialog->current_vtl_function->name, QStringLiteral("WEEKDAY"));

        choose("MATH", "ABS");
        find_function(tree, "MATH", "ROUND")->setSelected(true);
        QCOMPARE(tree->selectedItems().size(), 2);
        QVERIFY(!dialog->ui->addFunctionGroupBox->isVisible());
        QCOMPARE(dialog->current_vtl_function->name, QStringLiteral("ABS"));
    }

    // Each category row shows the icon manager's picture of its category, and the dialog keeps
    // the rows it built as its category items.
    void categories_show_their_pictures()
    {
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        const QList<QIcon> expected{icons_glbl.formula_math_icon(),     icons_glbl.formula_text_icon(),
                                    icons_glbl.formula_statistics_icon(), icons_glbl.formula_datetime_icon(),
                                    icons_glbl.formula_logic_icon(),    icons_glbl.formula_udf_icon()};
        QCOMPARE(tree->topLevelItemCount(), expected.size());
        const auto image = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY(!image(tree->topLevelItem(i)->icon(0)).isNull());
            QCOMPARE(image(tree->topLevelItem(i)->icon(0)), image(expected.at(i)));
        }
        QCOMPARE(dialog->cat_datetime_tree_item, tree->topLevelItem(3));
        QCOMPARE(dialog->cat_udf_tree_item, tree->topLevelItem(5));
    }

    // Each category lists its functions in the order the engine's catalogue holds them; a
    // function row carries its name and description only (no picture, tip or data), and a
    // category row nothing beside its name.
    void function_rows_follow_the_catalogue_and_carry_only_their_texts()
    {
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        const QHash<QString, QString> shown_as{{"MATH", "MATH"},         {"TEXT", "TEXT"},
                                               {"STATISTICS", "STATISTICS"}, {"DATETIME", "DATE TIME"},
                                               {"LOGIC", "LOGIC"}};
        QHash<QString, QStringList> expected;
        for (const VTLFunction &f : dialog->dpc->arr_f)
            expected[shown_as.value(f.category)] << f.name.toUpper();
        QVERIFY(expected.value(QStringLiteral("MATH")).size() > 2);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *category = tree->topLevelItem(i);
            QVERIFY(category->text(1).isEmpty());
            QVERIFY(category->icon(1).isNull());
            QStringList listed;
            for (int j = 0; j < category->childCount(); ++j) {
                QTreeWidgetItem *function = category->child(j);
                listed << function->text(0);
                QVERIFY2(function->childCount() == 0, qPrintable(function->text(0)));
                for (int column = 0; column < 2; ++column) {
                    QVERIFY2(function->icon(column).isNull(), qPrintable(function->text(0)));
                    QVERIFY2(function->toolTip(column).isEmpty(), qPrintable(function->text(0)));
                    QVERIFY2(!function->data(column, Qt::UserRole).isValid(), qPrintable(function->text(0)));
                }
            }
            if (category->text(0) != QLatin1String("USER DEFINED (UDF)"))
                QCOMPARE(listed, expected.value(category->text(0)));
        }
    }

    // A rebuild (after a function is saved) lists what the engine's lists hold now: with no
    // built-in functions only the saved function is listed, and only its name is coloured.
    void rebuild_follows_the_engine_lists()
    {
        dialog->dpc->arr_f.clear();
        dialog->ui->addUDFPushButton->click();
        dialog->udf_code_text_edit->setPlainText(QStringLiteral("def udf_only(x):\n    return x\n"));
        dialog->ui->registerUDFPushButton->click();
        QCOMPARE(boxes.last().title, QStringLiteral("UDF Saved"));
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        QStringList categories;
        QList<int> children;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            categories << tree->topLevelItem(i)->text(0);
            children << tree->topLevelItem(i)->childCount();
            QVERIFY(!tree->topLevelItem(i)->icon(0).isNull());
            QVERIFY(!tree->topLevelItem(i)->isExpanded());
        }
        QCOMPARE(categories, (QStringList{"MATH", "TEXT", "STATISTICS", "DATE TIME", "LOGIC", "USER DEFINED (UDF)"}));
        QCOMPARE(children, (QList<int>{0, 0, 0, 0, 0, 1}));
        QCOMPARE(tree->topLevelItem(5)->child(0)->text(0), QStringLiteral("UDF_ONLY"));
        QVERIFY(tree->selectedItems().isEmpty());

        // The new highlighter colours the listed call and no longer the unlisted built-in one.
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("ABS(1) + UDF_ONLY(2)"));
        const auto coloured_at = [this](int position) { return has_colour_at(dialog->ui->formulaTextEdit, position); };
        QVERIFY(!coloured_at(1));
        QVERIFY(coloured_at(11));
        UdfStore::remove(QStringLiteral("udf_only"));
    }

    // With no built-in and no stored function, a build lists the six categories without rows,
    // and the formula's highlighter gets an empty name list: it colours no call at all (no
    // list would colour every name in capitals followed by a bracket).
    void empty_catalogue_lists_bare_categories_and_colours_no_call()
    {
        QVERIFY(UdfStore::names().isEmpty());
        dialog->dpc->arr_f.clear();
        dialog->_populate_function_tree();
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        QCOMPARE(tree->topLevelItemCount(), 6);
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            QCOMPARE(tree->topLevelItem(i)->childCount(), 0);
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("ABS(1)"));
        const QTextBlock block = dialog->ui->formulaTextEdit->document()->firstBlock();
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            QVERIFY2(!(range.start == 0 && range.format.hasProperty(QTextFormat::ForegroundBrush)),
                     qPrintable(QString::number(range.length)));
    }

    // The stored functions as the engine may list them: a deleted one gets no row, its name is
    // not coloured and choosing the listed function of the same name never takes it; any
    // category other than "UDF" or "DELETED" fails the build at that record, keeping the rows
    // before it and the earlier highlighter.
    void stored_function_categories_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("error");
        QTest::newRow("deleted") << "DELETED" << "";
        QTest::newRow("built-in category") << "MATH" << "Unknown function category MATH";
        QTest::newRow("no category") << "" << "Unknown function category ";
    }
    void stored_function_categories()
    {
        QFETCH(QString, category);
        QFETCH(QString, error);
        const auto stored = [](const QString &name, const QString &category, const QString &description) {
            VTLFunction f;
            f.name = name;
            f.category = category;
            f.description = description;
            f.return_type = QStringLiteral("Any");
            return f;
        };
        dialog->dpc->arr_udf = {stored(QStringLiteral("UDF_KEPT"), QStringLiteral("UDF"), QStringLiteral("Kept")),
                                stored(QStringLiteral("UDF_GONE"), category, QStringLiteral("Gone")),
                                stored(QStringLiteral("UDF_KEPT"), category, QStringLiteral("Gone twin")),
                                stored(QStringLiteral("UDF_AFTER"), QStringLiteral("UDF"), QStringLiteral("After"))};
        VTLHighlighter *highlighter_before = dialog->highlighter;
        QString thrown;
        try {
            dialog->_build_function_tree();
        } catch (const vantrelcore::VTLError &e) {
            thrown = e.message();
        }
        QCOMPARE(thrown, error);
        QStringList listed;
        for (int i = 0; i < dialog->cat_udf_tree_item->childCount(); ++i)
            listed << dialog->cat_udf_tree_item->child(i)->text(0);
        QCOMPARE(listed, (error.isEmpty() ? QStringList{"UDF_KEPT", "UDF_AFTER"} : QStringList{"UDF_KEPT"}));
        if (!error.isEmpty()) {
            QCOMPARE(dialog->highlighter, highlighter_before);
            return;
        }
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("UDF_GONE(1) + UDF_KEPT(2)"));
        const auto coloured_at = [this](int position) { return has_colour_at(dialog->ui->formulaTextEdit, position); };
        QVERIFY(!coloured_at(1));
        QVERIFY(coloured_at(15));
        choose("USER DEFINED (UDF)", "UDF_KEPT");
        QVERIFY(dialog->current_vtl_function);
        QCOMPARE(dialog->current_vtl_function->description, QStringLiteral("Kept"));
        QVERIFY(dialog->ui->editUDFPushButton->isVisible());
    }

    // The tree shows names in capitals, but an item matches a record by its stored name as it
    // is; every record that matches is taken in turn, so the last one stays chosen.
    void selection_compares_stored_names()
    {
        choose("MATH", "ABS");
        const VTLFunction abs = *dialog->current_vtl_function;
        for (VTLFunction &f : dialog->dpc->arr_f)
            if (f.name == QLatin1String("ROUND"))
                f.name = QStringLiteral("Round");
        // Selected in one step, as a click does: the mapping alone decides.
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        tree->setCurrentItem(find_function(tree, "MATH", "ROUND"), 0, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(tree->selectedItems().size(), 1);
        QCOMPARE(dialog->current_vtl_function->name, abs.name);
        QVERIFY(dialog->ui->addFunctionGroupBox->isVisible());  // left as it was
        QVERIFY(!dialog->ui->editUDFPushButton->isVisible());

        VTLFunction twin = abs;
        twin.description = QStringLiteral("The second record of the same name");
        dialog->dpc->arr_f << twin;
        choose("MATH", "ABS");
        QCOMPARE(dialog->current_vtl_function->description, twin.description);
        QVERIFY(dialog->ui->functionDescriptionLabel->text().startsWith(twin.description));
    }

    // Names stored in small or mixed letters are listed and coloured in capitals, built-in and
    // stored ones alike; the row then maps back to no record, so choosing it keeps the chosen
    // function and the Edit and Delete UDF buttons still follow the row's category.
    void names_in_small_letters_are_listed_in_capitals_data()
    {
        QTest::addColumn<QString>("category");  // of the record
        QTest::addColumn<QString>("shown_under");
        QTest::addColumn<bool>("udf_buttons");
        QTest::newRow("built-in") << "LOGIC" << "LOGIC" << false;
        QTest::newRow("date time") << "DATETIME" << "DATE TIME" << false;
        QTest::newRow("stored") << "UDF" << "USER DEFINED (UDF)" << true;
    }
    void names_in_small_letters_are_listed_in_capitals()
    {
        QFETCH(QString, category);
        QFETCH(QString, shown_under);
        QFETCH(bool, udf_buttons);
        VTLFunction f;
        f.name = QStringLiteral("Mixed_case");
        f.category = category;
        f.description = QStringLiteral("Stored in small letters");
        f.return_type = QStringLiteral("Any");
        if (category == QLatin1String("UDF"))
            dialog->dpc->arr_udf << f;
        else
            dialog->dpc->arr_f << f;
        dialog->_build_function_tree();
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        QVERIFY(!find_function(tree, shown_under, QStringLiteral("Mixed_case")));
        QTreeWidgetItem *item = find_function(tree, shown_under, QStringLiteral("MIXED_CASE"));
        QVERIFY(item);
        QCOMPARE(item->text(1), f.description);
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("MIXED_CASE(1)"));
        QVERIFY(has_colour_at(dialog->ui->formulaTextEdit, 1));

        choose("MATH", "ABS");
        QCOMPARE(dialog->current_vtl_function->name, QStringLiteral("ABS"));
        tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(tree->selectedItems().size(), 1);
        QCOMPARE(dialog->current_vtl_function->name, QStringLiteral("ABS"));
        QVERIFY(dialog->ui->addFunctionGroupBox->isVisible());
        QCOMPARE(dialog->ui->editUDFPushButton->isVisible(), udf_buttons);
        QCOMPARE(dialog->ui->deleteUDFPushButton->isVisible(), udf_buttons);
    }

    // A row whose record no longer matches its stored name chooses nothing, but the Edit and
    // Delete UDF buttons still follow the row's category: shown under the user-defined
    // functions, hidden under any other category.
    void udf_buttons_follow_the_category_without_a_match()
    {
        QVERIFY(UdfStore::save(QStringLiteral("udf_renamed"), QStringLiteral("def udf_renamed(x):\n    return x\n")));
        dialog = std::make_unique<FormulaDialog>(nullptr, &state, sample_frame());
        dialog->show();
        UdfStore::remove(QStringLiteral("udf_renamed"));
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        choose("MATH", "ABS");
        QVERIFY(!dialog->ui->editUDFPushButton->isVisible());
        // The records behind both rows change their stored names; the rows keep theirs.
        for (VTLFunction &f : dialog->dpc->arr_udf)
            if (f.name == QLatin1String("UDF_RENAMED"))
                f.name = QStringLiteral("udf_renamed");
        for (VTLFunction &f : dialog->dpc->arr_f)
            if (f.name == QLatin1String("ROUND"))
                f.name = QStringLiteral("Round");
        tree->setCurrentItem(find_function(tree, "USER DEFINED (UDF)", "UDF_RENAMED"), 0,
                             QItemSelectionModel::ClearAndSelect);
        QCOMPARE(tree->selectedItems().size(), 1);
        QCOMPARE(dialog->current_vtl_function->name, QStringLiteral("ABS"));
        QVERIFY(dialog->ui->editUDFPushButton->isVisible());
        QVERIFY(dialog->ui->deleteUDFPushButton->isVisible());
        tree->setCurrentItem(find_function(tree, "MATH", "ROUND"), 0, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(dialog->current_vtl_function->name, QStringLiteral("ABS"));
        QVERIFY(!dialog->ui->editUDFPushButton->isVisible());
        QVERIFY(!dialog->ui->deleteUDFPushButton->isVisible());
    }

    // A category row or an empty selection closes the function box and both UDF buttons that a
    // chosen UDF had shown; the chosen function stays.
    void category_or_no_selection_hides_the_udf_buttons_data()
    {
        QTest::addColumn<bool>("category");
        QTest::newRow("category row") << true;
        QTest::newRow("nothing selected") << false;
    }
    void category_or_no_selection_hides_the_udf_buttons()
    {
        QFETCH(bool, category);
        QVERIFY(UdfStore::save(QStringLiteral("udf_shown"), QStringLiteral("def udf_shown(x):\n    return x\n")));
        dialog = std::make_unique<FormulaDialog>(nullptr, &state, sample_frame());
        dialog->show();
        UdfStore::remove(QStringLiteral("udf_shown"));
        choose("USER DEFINED (UDF)", "UDF_SHOWN");
        QVERIFY(dialog->ui->editUDFPushButton->isVisible());
        QVERIFY(dialog->ui->deleteUDFPushButton->isVisible());
        QVERIFY(dialog->ui->addFunctionGroupBox->isVisible());
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        if (category)
            tree->setCurrentItem(tree->topLevelItem(5), 0, QItemSelectionModel::ClearAndSelect);
        else
            tree->clearSelection();
        QCOMPARE(tree->selectedItems().size(), category ? 1 : 0);
        QVERIFY(!dialog->ui->editUDFPushButton->isVisible());
        QVERIFY(!dialog->ui->deleteUDFPushButton->isVisible());
        QVERIFY(!dialog->ui->addFunctionGroupBox->isVisible());
        QVERIFY(dialog->current_vtl_function);
        QCOMPARE(dialog->current_vtl_function->name, QStringLiteral("UDF_SHOWN"));
    }

    // The rebuild after a save keeps the function chosen before: its rows stay, and OK on an
    // empty formula still adds its call.
    void rebuild_keeps_the_chosen_function()
    {
        choose("MATH", "ABS");
        dialog->arr_param_combo[0]->setCurrentText(QStringLiteral("qty"));
        QTest::mouseClick(dialog->ui->addUDFPushButton, Qt::LeftButton);
        dialog->udf_code_text_edit->setPlainText(QStringLiteral("def udf_later(x):\n    return x\n"));
        QTest::mouseClick(dialog->ui->registerUDFPushButton, Qt::LeftButton);
        const auto forget = qScopeGuard([] { UdfStore::remove(QStringLiteral("udf_later")); });
        QCOMPARE(boxes.last().title, QStringLiteral("UDF Saved"));
        QVERIFY(find_function(dialog->ui->functionsTreeWidget, "USER DEFINED (UDF)", "UDF_LATER"));
        QVERIFY(dialog->ui->functionsTreeWidget->selectedItems().isEmpty());
        QVERIFY(dialog->current_vtl_function);
        QCOMPARE(dialog->current_vtl_function->name, QStringLiteral("ABS"));
        QTest::mouseClick(dialog->ui->okPushButton, Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->get_formula_text(), QStringLiteral("ABS(col[qty])"));
    }

    // A built-in record of a category the tree does not list fails the rebuild after a save with
    // "Unknown function category UDF": the rows built before it stay, later ones are not listed,
    // and the earlier highlighter stays on the formula.
    void unknown_category_fails_the_rebuild()
    {
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        const int math_before = tree->topLevelItem(0)->childCount();
        QVERIFY(math_before > 1);
        // The second built-in MATH record becomes one of an unlisted category.
        QString renamed;
        int seen_math = 0;
        for (VTLFunction &f : dialog->dpc->arr_f) {
            if (f.category == QLatin1String("MATH") && ++seen_math == 2) {
                f.category = QStringLiteral("UDF");
                renamed = f.name;
                break;
            }
        }
        QVERIFY(!renamed.isEmpty());
        VTLHighlighter *highlighter = dialog->highlighter;
        dialog->ui->addUDFPushButton->click();
        dialog->udf_code_text_edit->setPlainText(QStringLiteral("def udf_unlisted(x):\n    return x\n"));
        QString error;
        try {
            dialog->ui->registerUDFPushButton->click();
        } catch (const vantrelcore::VTLError &e) {
            error = e.message();
        }
        UdfStore::remove(QStringLiteral("udf_unlisted"));
        QCOMPARE(error, QStringLiteral("Unknown function category UDF"));
        QCOMPARE(tree->topLevelItemCount(), 6);
        QCOMPARE(tree->topLevelItem(0)->childCount(), 1);
        for (int i = 1; i < 6; ++i)
            QCOMPARE(tree->topLevelItem(i)->childCount(), 0);
        QCOMPARE(dialog->highlighter, highlighter);
    }

    // Only web pages are handed to the browser.
    void help_page_that_is_no_web_page_is_not_opened()
    {
        QList<QUrl> opened;
        OSHelper::set_launcher([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        for (VTLFunction &f : dialog->dpc->arr_f)
            f.help_url = QStringLiteral("file:///etc/passwd");
        choose("MATH", "ABS");
        QTest::mouseDClick(dialog->ui->functionDescriptionLabel, Qt::LeftButton);
        OSHelper::set_launcher({});
        QVERIFY(opened.isEmpty());
    }

    // Double-clicking the details text opens the help page of the function chosen last.
    void details_double_click_opens_the_help_page()
    {
        QList<QUrl> opened;
        OSHelper::set_launcher([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        for (VTLFunction &f : dialog->dpc->arr_f)
            f.help_url = QStringLiteral("https://help.example/") + f.name.toLower();
        choose("MATH", "ROUND");
        choose("MATH", "ABS");
        QTest::mouseDClick(dialog->ui->functionDescriptionLabel, Qt::LeftButton);
        OSHelper::set_launcher({});
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://help.example/abs"))});
    }

    void search_selects_the_closest_function_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("selected");
        QTest::newRow("exact name") << "round" << "ROUND";
        QTest::newRow("any case") << "RoUnD" << "ROUND";
        QTest::newRow("close name") << "sqrtt" << "SQRT";
        QTest::newRow("description word") << "logarithm" << "LOG";
        QTest::newRow("nothing close") << "zzzzzz" << "";
        QTest::newRow("three blanks") << "   " << "";
    }
    void search_selects_the_closest_function()
    {
        QFETCH(QString, typed);
        QFETCH(QString, selected);
        // A chosen function whose selection every search replaces or clears, and a current row
        // the search must leave alone when it finds nothing.
        choose("MATH", "ABS");
        QTreeWidgetItem *abs = find_function(dialog->ui->functionsTreeWidget, "MATH", "ABS");
        dialog->ui->functionsTreeWidget->setCurrentItem(abs, 0, QItemSelectionModel::NoUpdate);
        QVERIFY(dialog->ui->addFunctionGroupBox->isVisible());
        QTest::keyClicks(dialog->ui->searchLineEdit, typed);
        const QList<QTreeWidgetItem *> items = dialog->ui->functionsTreeWidget->selectedItems();
        if (selected.isEmpty()) {
            QVERIFY(items.isEmpty());
            QCOMPARE(dialog->ui->functionsTreeWidget->currentItem(), abs);
            QVERIFY(!dialog->ui->addFunctionGroupBox->isVisible());
            // The walk collapsed every category.
            for (int i = 0; i < dialog->ui->functionsTreeWidget->topLevelItemCount(); ++i)
                QVERIFY(!dialog->ui->functionsTreeWidget->topLevelItem(i)->isExpanded());
        } else {
            QCOMPARE(items.size(), 1);
            QCOMPARE(items.first()->text(0), selected);
            QVERIFY(items.first()->parent()->isExpanded());
            QCOMPARE(dialog->ui->addFunctionGroupBox->title(), selected);
        }
    }

    // The names fit their column, and the function a search finds is scrolled into view,
    // also the last one of the longest category.
    void names_fit_and_the_found_function_is_in_view()
    {
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        QVERIFY(tree->columnWidth(0) >= column_hint(tree, 0));
        QTreeWidgetItem *longest = tree->topLevelItem(0);
        for (int i = 1; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->childCount() > longest->childCount())
                longest = tree->topLevelItem(i);
        QTreeWidgetItem *last = longest->child(longest->childCount() - 1);
        dialog->resize(dialog->width(), dialog->minimumSizeHint().height());
        QTest::keyClicks(dialog->ui->searchLineEdit, last->text(0).toLower());
        QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem *>{last});
        QCOMPARE(tree->currentItem(), last);
        QVERIFY(longest->isExpanded());
        const QRect shown = tree->visualItemRect(last);
        QVERIFY2(tree->viewport()->rect().contains(shown),
                 qPrintable(QStringLiteral("%1 rows, item at %2, viewport %3")
                                .arg(longest->childCount())
                                .arg(shown.top())
                                .arg(tree->viewport()->height())));
    }

    // Choosing another function takes the type warning of the former one away.
    void another_function_hides_the_type_warning()
    {
        choose("TEXT", "UPPER");
        type_param(0, QStringLiteral("42"));
        QVERIFY(dialog->ui->paramErrorLabel->isVisible());
        choose("MATH", "ABS");
        QVERIFY(!dialog->ui->paramErrorLabel->isVisible());
    }

    // Switched on, the formula test names what it uses: "Test using row #".
    void formula_test_switch_names_the_row()
    {
        QTest::mouseClick(dialog->ui->testFormulaCheckBox, Qt::LeftButton);
        QCOMPARE(dialog->ui->testFormulaCheckBox->text(), QStringLiteral("Test using row #"));
        QTest::mouseClick(dialog->ui->testFormulaCheckBox, Qt::LeftButton);
        QCOMPARE(dialog->ui->testFormulaCheckBox->text(), QStringLiteral("Test"));
    }

    // Rankings on a catalogue of known rows: ties go to the earlier row, the name wins only
    // when 1.2 times its relevance is greater, 0.6 is enough, a text of several words is one
    // string, and an exact name ends the walk at once.
    void search_ranking_data()
    {
        QTest::addColumn<QString>("typed");
        // "category:name=description;..." rows, categories separated by "|".
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("selected");  // "" none
        QTest::newRow("tie of names: earlier row")
            << "abcde" << "MATH:abcfg=x;abcfh=x" << "ABCFG";
        QTest::newRow("tie across categories") << "abcde" << "MATH:q=x|TEXT:abcfh=x|LOGIC:abcfg=x" << "ABCFH";
        QTest::newRow("tie of descriptions: earlier row") << "abcde" << "MATH:q=zz abcfg;r=abcfh" << "Q";
        QTest::newRow("name times 1.2 equal to description") << "abcde" << "MATH:abcwxyz=nothing;q=abcfg" << "Q";
        // Name 0.6, description 0.67: the name is the weaker match, yet 1.2 times it (0.72) wins.
        QTest::newRow("name within 1.2 of a better description") << "abcde" << "MATH:q=abcdxyz;abcfg=x" << "ABCFG";
        QTest::newRow("exactly 0.6 is a match") << "abcde" << "MATH:abcfg=x" << "ABCFG";
        QTest::newRow("below 0.6 is none") << "abcde" << "MATH:abcwxyz=nothing" << "";
        QTest::newRow("several words are one string") << "ab xy" << "MATH:ab=xy" << "";
        QTest::newRow("user-defined functions are searched") << "udf_abc"
                                                               << "MATH:abs=x|USER DEFINED (UDF):udf_abc=x" << "UDF_ABC";
        // A word ending in a capital sigma lowers to the final form, so the name typed in small
        // letters rates as exactly as the name itself and wins over the description before it.
        QTest::newRow("final sigma, typed small") << "λόγος" << "MATH:q=λόγος|TEXT:λόγος=x" << "ΛΌΓΟΣ";
        QTest::newRow("final sigma, typed in capitals") << "ΛΌΓΟΣ" << "MATH:q=λόγος|TEXT:λόγος=x" << "ΛΌΓΟΣ";
        QTest::newRow("no function rows") << "abcde" << "MATH:|TEXT:" << "";
        QTest::newRow("a category name is no candidate") << "logic" << "LOGIC:q=x|MATH:r=y" << "";
    }
    void search_ranking()
    {
        QFETCH(QString, typed);
        QFETCH(QString, catalogue);
        QFETCH(QString, selected);
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        tree->clear();
        for (const QString &category : catalogue.split(QLatin1Char('|'))) {
            auto *cat = new QTreeWidgetItem(tree, QStringList{category.section(QLatin1Char(':'), 0, 0)});
            for (const QString &row : category.section(QLatin1Char(':'), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                new QTreeWidgetItem(cat, QStringList{row.section(QLatin1Char('='), 0, 0).toUpper(),
                                                     row.section(QLatin1Char('='), 1)});
            cat->setExpanded(true);
        }
        dialog->ui->searchLineEdit->setText(typed);
        const QList<QTreeWidgetItem *> items = tree->selectedItems();
        if (selected.isEmpty()) {
            QVERIFY(items.isEmpty());
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                QVERIFY(!tree->topLevelItem(i)->isExpanded());
        } else {
            QCOMPARE(items.size(), 1);
            QCOMPARE(items.first()->text(0), selected);
            QCOMPARE(tree->currentItem(), items.first());
            QVERIFY(items.first()->parent()->isExpanded());
            // The walk collapsed every category it passed, and in these catalogues it passes them
            // all (an exact name ends it only in the last one): only the match's own is open.
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                if (tree->topLevelItem(i) != items.first()->parent())
                    QVERIFY2(!tree->topLevelItem(i)->isExpanded(), qPrintable(tree->topLevelItem(i)->text(0)));
        }
    }

    // An exact name ends the walk: the categories after it keep their state.
    void exact_name_ends_the_search_at_once()
    {
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        QTreeWidgetItem *last = tree->topLevelItem(tree->topLevelItemCount() - 2);
        last->setExpanded(true);
        dialog->ui->searchLineEdit->setText(QStringLiteral("abs"));
        QCOMPARE(tree->selectedItems().first()->text(0), QStringLiteral("ABS"));
        QVERIFY(last->isExpanded());
        QCOMPARE(FormulaDialog::_fuzzy_search(QStringLiteral("abcde"), QStringLiteral("x abcfg")),
                 TextUtil::fuzzy_search_multi_word("abcde", "x abcfg"));
        QCOMPARE(FormulaDialog::_fuzzy_search(QStringLiteral("abcde"), QStringLiteral("x abcfg")), 0.6);
    }

    // Fewer than three characters, typed, left after deleting, or none at all, leave the tree
    // exactly as it was: selection, current row and expanded categories.
    void two_characters_start_no_search_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("left");
        QTest::newRow("two typed") << "" << "ro";
        QTest::newRow("deleted down to two") << "rou" << "ro";
        QTest::newRow("cleared") << "rou" << "";
        // Two characters from beyond the basic plane: four UTF-16 units, still two characters.
        QTest::newRow("two typed beyond the basic plane") << "" << QString::fromUcs4(U"\U0001D42B\U0001D428");
    }
    void two_characters_start_no_search()
    {
        QFETCH(QString, start);
        QFETCH(QString, left);
        QTreeWidget *tree = dialog->ui->functionsTreeWidget;
        dialog->ui->searchLineEdit->setText(start);
        choose("MATH", "ABS");
        tree->setCurrentItem(find_function(tree, "MATH", "ABS"), 0, QItemSelectionModel::NoUpdate);
        QTreeWidgetItem *logic = tree->topLevelItem(4);
        logic->setExpanded(true);
        tree->topLevelItem(0)->setExpanded(false);
        if (start.isEmpty()) {
            // One key per character; a character beyond the basic plane arrives as one key too.
            for (const char32_t c : left.toUcs4()) {
                const QString key = QString::fromUcs4(&c, 1);
                if (key.size() == 1)
                    QTest::keyClicks(dialog->ui->searchLineEdit, key);
                else
                    QTest::sendKeyEvent(QTest::Click, dialog->ui->searchLineEdit, Qt::Key_unknown, key, Qt::NoModifier);
            }
        } else if (left.isEmpty()) {
            dialog->ui->searchLineEdit->selectAll();
            QTest::keyClick(dialog->ui->searchLineEdit, Qt::Key_Backspace);
        } else {
            dialog->ui->searchLineEdit->end(false);
            QTest::keyClick(dialog->ui->searchLineEdit, Qt::Key_Backspace);
        }
        QCOMPARE(dialog->ui->searchLineEdit->text(), left);
        QCOMPARE(tree->selectedItems().size(), 1);
        QCOMPARE(tree->selectedItems().first()->text(0), QStringLiteral("ABS"));
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("ABS"));
        QVERIFY(logic->isExpanded());
        QVERIFY(!tree->topLevelItem(0)->isExpanded());
    }

    // Finding the function already selected selects it afresh: its rows are built again.
    void search_reselects_the_selected_function()
    {
        choose("MATH", "ABS");
        QComboBox *before = dialog->arr_param_combo.at(0);
        QTest::keyClicks(dialog->ui->searchLineEdit, QStringLiteral("abs"));
        QCOMPARE(dialog->current_vtl_function->name, QStringLiteral("ABS"));
        QCOMPARE(dialog->arr_param_combo.size(), 1);
        QVERIFY(dialog->arr_param_combo.at(0) != before);
    }

    void grid_of_required_and_optional_parameters()
    {
        choose("MATH", "ROUND");
        QCOMPARE(dialog->arr_param_combo.size(), 2);
        QCOMPARE(dialog->arr_param_combo[0]->currentText(), FormulaDialog::SELECT_OR_TYPE);
        QCOMPARE(dialog->arr_param_combo[1]->currentText(), FormulaDialog::SELECT_OR_TYPE_OPTIONAL);
        // The placeholders as the user reads them.
        QCOMPARE(dialog->arr_param_combo[0]->currentText(), QStringLiteral("Select column or type a value"));
        QCOMPARE(dialog->arr_param_combo[1]->currentText(), QStringLiteral("Select column or type a value (optional)"));
        QCOMPARE(dialog->arr_param_label[0]->text(), QStringLiteral("number :"));
        QCOMPARE(grid_row(dialog->arr_param_combo[1]), 3);
        QCOMPARE(grid_row(dialog->ui->addFunctionButtonFrame), 4);
        QCOMPARE(grid_row(dialog->ui->testFunctionResultLabel), 5);
        // Nothing given: the call carries the missing-parameter marker.
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("ROUND(___number___)"));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), QStringLiteral("ROUND"));
        QVERIFY(!dialog->ui->addFunctionGroupBox->isVisible());
    }

    // Every parameter combo offers its placeholder and then the table's columns in table order;
    // in the dark theme the combos get readable text.
    void parameter_combos_offer_every_column_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light theme") << false;
        QTest::newRow("dark theme") << true;
    }
    void parameter_combos_offer_every_column()
    {
        QFETCH(bool, dark);
        state.is_dark_mode = dark;
        const auto restore = qScopeGuard([this] { state.is_dark_mode = false; });
        dialog = std::make_unique<FormulaDialog>(nullptr, &state, sample_frame());
        dialog->show();
        choose("MATH", "ROUND");
        QCOMPARE(dialog->arr_param_combo.size(), 2);
        const QStringList columns{"price", "qty", "name", "First Name", "grade"};
        QCOMPARE(item_texts(dialog->arr_param_combo[0]), QStringList{FormulaDialog::SELECT_OR_TYPE} + columns);
        QCOMPARE(item_texts(dialog->arr_param_combo[1]), QStringList{FormulaDialog::SELECT_OR_TYPE_OPTIONAL} + columns);
        for (QComboBox *combo : dialog->arr_param_combo)
            QCOMPARE(combo->styleSheet(), dark ? QStringLiteral("color: white;") : QString());
    }

    // A parameter row's name, value and test value stand side by side in one grid row.
    void parameter_rows_share_their_grid_row()
    {
        choose("MATH", "ROUND");
        QGridLayout *grid = dialog->ui->addFunctionGridLayout;
        const auto cell = [grid](QWidget *widget) {
            int row = -1, column = -1, rows = 0, columns = 0;
            grid->getItemPosition(grid->indexOf(widget), &row, &column, &rows, &columns);
            return QList<int>{row, column, rows, columns};
        };
        for (qsizetype i = 0; i < dialog->arr_param_combo.size(); ++i) {
            const int row = cell(dialog->arr_param_combo[i]).first();
            QCOMPARE(cell(dialog->arr_param_label[i]), (QList<int>{row, 0, 1, 1}));
            QCOMPARE(cell(dialog->arr_param_combo[i]), (QList<int>{row, 1, 1, 1}));
            QCOMPARE(cell(dialog->arr_param_test_label[i]), (QList<int>{row, 2, 1, 1}));
        }
    }

    // Each chosen function gets new rows; the earlier rows leave the grid and stay hidden.
    void another_function_replaces_the_rows()
    {
        choose("MATH", "ROUND");
        const QList<QComboBox *> old_combos = dialog->arr_param_combo;
        // A row put into the grid is shown from the event loop: wait for it, so that the check
        // below sees the rows hidden by the rebuild and not rows never shown.
        QTRY_VERIFY(old_combos.first()->isVisible() && dialog->arr_param_label.first()->isVisible());
        const QList<QLabel *> old_labels = dialog->arr_param_label + dialog->arr_param_test_label;
        QCOMPARE(dialog->arr_param_label[1]->toolTip(),
                 QStringLiteral("Decimal places, 0 when not given (") +
                     dialog->arr_param_combo[1]->property("Param_Type").toString() + QLatin1Char(')'));
        QCOMPARE(dialog->arr_param_combo[1]->toolTip(), dialog->arr_param_label[1]->toolTip());
        QCOMPARE(dialog->arr_param_label[1]->toolTipDuration(), 5000);
        dialog->ui->testFunctionResultLabel->setText(QStringLiteral("ROUND(1) = 1"));
        dialog->ui->testFormulaResultLabel->setText(QStringLiteral(" = 2"));

        choose("MATH", "ABS");
        QCOMPARE(dialog->ui->addFunctionGroupBox->title(), QStringLiteral("ABS"));
        QCOMPARE(dialog->arr_param_combo.size(), 1);
        QCOMPARE(dialog->arr_param_label.size(), 1);
        QCOMPARE(dialog->arr_param_test_label.size(), 1);
        QCOMPARE(dialog->arr_param_combo[0]->objectName(), QStringLiteral("param_combo_0"));
        QVERIFY(!old_combos.contains(dialog->arr_param_combo[0]));
        for (QComboBox *old : old_combos) {
            QVERIFY(!old->isVisible());
            QCOMPARE(dialog->ui->addFunctionGridLayout->indexOf(old), -1);
        }
        for (QLabel *old : old_labels) {
            QVERIFY(!old->isVisible());
            QCOMPARE(dialog->ui->addFunctionGridLayout->indexOf(old), -1);
        }
        // The earlier rows are only put aside: they stay hidden children of the function box,
        // also once deferred deletions have run.
        QList<QPointer<QWidget>> put_aside;
        for (QWidget *old : old_combos)
            put_aside << old;
        for (QWidget *old : old_labels)
            put_aside << old;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<QWidget> &old : std::as_const(put_aside)) {
            QVERIFY(old);
            QCOMPARE(old->parentWidget(), dialog->ui->addFunctionGroupBox);
            QVERIFY(old->isHidden());
        }
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), QStringLiteral(" "));
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" "));

        // A function without parameters keeps the last parameter index of the one before.
        choose("DATE TIME", "NOW");
        QVERIFY(dialog->arr_param_combo.isEmpty());
        QCOMPARE(dialog->fn_param_grid_last_processed_param_id, 0);
        QCOMPARE(grid_row(dialog->ui->addFunctionButtonFrame), 3);
        QCOMPARE(grid_row(dialog->ui->testFunctionResultLabel), 4);
        QVERIFY(dialog->ui->functionDescriptionLabel->text().endsWith(QLatin1String("Parameters:\nNone")));
    }

    // Rows by the kind of parameter, on a function whose parameters are set here: a required
    // one before a repeatable one, "!" before "*", and a "*" that is not last.
    void grid_rows_by_parameter_kind()
    {
        const auto give_abs = [this](const QList<QStringList> &params) {
            for (VTLFunction &f : dialog->dpc->arr_f)
                if (f.name == QLatin1String("ABS"))
                    f.arr_param = params;
            choose("MATH", "ABS");
        };
        const auto empty_row = [this](int row) {
            for (int column = 0; column < 3; ++column)
                if (dialog->ui->addFunctionGridLayout->itemAtPosition(row, column))
                    return false;
            return true;
        };
        give_abs({{"!x", "Integer", "X"}, {"*more", "Any", "More"}});
        QCOMPARE(dialog->arr_param_combo.size(), 2);
        QCOMPARE(grid_row(dialog->arr_param_combo[0]), 2);
        QCOMPARE(grid_row(dialog->arr_param_combo[1]), 3);
        QCOMPARE(dialog->arr_param_label[1]->text(), QStringLiteral("more 1 :"));
        QCOMPARE(dialog->arr_param_combo[1]->property("Param_Name").toString(), QStringLiteral("more 1"));
        QCOMPARE(dialog->arr_param_combo[1]->property("Dynamic_Param_Name").toString(), QStringLiteral("*more"));
        QCOMPARE(dialog->arr_param_test_label[1]->property("Dynamic_Param_Name").toString(), QStringLiteral("*more"));
        QCOMPARE(dialog->arr_param_combo[0]->property("Dynamic_Param_Name").toString(), QString());
        QCOMPARE(dialog->arr_param_combo[1]->currentText(), FormulaDialog::SELECT_OR_TYPE_OPTIONAL);
        QCOMPARE(dialog->fn_param_grid_total_dynamic_param_shown, 1);
        QVERIFY(empty_row(4));
        QCOMPARE(grid_row(dialog->ui->addFunctionButtonFrame), 5);
        QCOMPARE(grid_row(dialog->ui->testFunctionButtonsFrame), 5);
        QCOMPARE(grid_row(dialog->ui->testFunctionResultLabel), 6);
        QVERIFY(!dialog->arr_param_test_label[1]->isVisible());
        // With the row test on, the next row's test value shows.
        QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);
        dialog->arr_param_combo[1]->setCurrentText(QStringLiteral("qty"));
        QCOMPARE(dialog->arr_param_combo.size(), 3);
        QCOMPARE(dialog->arr_param_combo[2]->objectName(), QStringLiteral("param_combo_2"));
        QCOMPARE(dialog->arr_param_label[2]->text(), QStringLiteral("more 2 :"));
        QCOMPARE(grid_row(dialog->arr_param_combo[2]), 4);
        QVERIFY(dialog->arr_param_test_label[2]->isVisible());
        QCOMPARE(grid_row(dialog->ui->addFunctionButtonFrame), 6);
        QCOMPARE(grid_row(dialog->ui->testFunctionResultLabel), 7);
        QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);

        // "!" first: required, and the "*" stays in the name of a row that does not repeat.
        give_abs({{"!*odd", "Text", "Odd"}});
        QCOMPARE(dialog->arr_param_label[0]->text(), QStringLiteral("*odd :"));
        QCOMPARE(dialog->arr_param_combo[0]->currentText(), FormulaDialog::SELECT_OR_TYPE);
        QCOMPARE(dialog->arr_param_combo[0]->property("Dynamic_Param_Name").toString(), QString());
        QCOMPARE(dialog->fn_param_grid_total_dynamic_param_shown, 0);
        // Only the last parameter repeats: an earlier "*" is an ordinary optional row.
        give_abs({{"*first", "Any", "First"}, {"!y", "Any", "Y"}});
        QCOMPARE(dialog->arr_param_label[0]->text(), QStringLiteral("*first :"));
        QCOMPARE(dialog->arr_param_combo[0]->currentText(), FormulaDialog::SELECT_OR_TYPE_OPTIONAL);
        QCOMPARE(dialog->fn_param_grid_total_dynamic_param_shown, 0);
        dialog->arr_param_combo[0]->setCurrentText(QStringLiteral("qty"));
        QCOMPARE(dialog->arr_param_combo.size(), 2);
        QCOMPARE(grid_row(dialog->ui->addFunctionButtonFrame), 4);
    }

    // With the function test off, the test values of a new function's rows, and of a further
    // repeatable row, stay hidden once the window has shown the rows. (A widget put into the
    // layout of a shown window only appears from the event loop: the check waits for the
    // row's combo to appear, so that a test value never hidden would have appeared with it.)
    void test_values_stay_hidden_while_the_function_test_is_off()
    {
        for (VTLFunction &f : dialog->dpc->arr_f)
            if (f.name == QLatin1String("ABS"))
                f.arr_param = {{"!x", "Integer", "X"}, {"*more", "Any", "More"}};
        QVERIFY(!dialog->ui->testFunctionCheckBox->isChecked());
        choose("MATH", "ABS");
        QCOMPARE(dialog->arr_param_test_label.size(), 2);
        QTRY_VERIFY(dialog->arr_param_combo[1]->isVisible());
        for (QLabel *test_label : dialog->arr_param_test_label)
            QVERIFY2(!test_label->isVisible(), qPrintable(test_label->objectName()));

        dialog->arr_param_combo[1]->setCurrentText(QStringLiteral("qty"));
        QCOMPARE(dialog->arr_param_test_label.size(), 3);
        QTRY_VERIFY(dialog->arr_param_combo[2]->isVisible());
        QVERIFY(dialog->arr_param_label[2]->isVisible());
        QVERIFY(!dialog->arr_param_test_label[2]->isVisible());
    }

    // Each row's widgets as built: names, sizes, policies, tips; a worksheet without columns
    // offers the placeholder only; a new function's rows follow the row test's check box, and
    // building them runs no parameter handling (the result label keeps the rebuild's blank).
    void row_widgets_as_built()
    {
        FormulaDialog bare(nullptr, &state, DataFrame::empty());
        bare.show();
        find_function(bare.ui->functionsTreeWidget, "MATH", "ABS")->setSelected(true);
        QTest::mouseClick(bare.ui->testFunctionCheckBox, Qt::LeftButton);
        QVERIFY(bare.ui->testFunctionCheckBox->isChecked());
        bare.ui->functionsTreeWidget->clearSelection();
        find_function(bare.ui->functionsTreeWidget, "MATH", "ROUND")->setSelected(true);
        QCOMPARE(bare.arr_param_combo.size(), 2);
        QCOMPARE(bare.arr_param_label_size_policy.size(), 2);
        QCOMPARE(bare.ui->testFunctionResultLabel->text(), QStringLiteral(" "));
        for (int i = 0; i < 2; ++i) {
            QComboBox *combo = bare.arr_param_combo[i];
            QLabel *label = bare.arr_param_label[i];
            QLabel *test_label = bare.arr_param_test_label[i];
            QCOMPARE(combo->count(), 1);
            QCOMPARE(combo->itemText(0), i == 0 ? FormulaDialog::SELECT_OR_TYPE : FormulaDialog::SELECT_OR_TYPE_OPTIONAL);
            QCOMPARE(combo->maximumSize(), QSize(700, 16777215));
            QVERIFY(combo->isEditable());
            QCOMPARE(combo->insertPolicy(), QComboBox().insertPolicy());
            QCOMPARE(combo->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
            QCOMPARE(combo->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(combo->toolTipDuration(), 5000);
            QCOMPARE(combo->parentWidget(), bare.ui->addFunctionGroupBox);
            QCOMPARE(label->objectName(), QStringLiteral("param_label_%1").arg(i));
            QCOMPARE(label->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
            QCOMPARE(label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(bare.arr_param_label_size_policy[i], label->sizePolicy());
            QCOMPARE(label->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
            QCOMPARE(test_label->objectName(), QStringLiteral("param_test_label_%1").arg(i));
            QCOMPARE(test_label->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
            QCOMPARE(test_label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
            QVERIFY(test_label->isVisible());
            QVERIFY(test_label->text().isEmpty());
            QCOMPARE(test_label->property("Param_Name"), combo->property("Param_Name"));
        }
        // A parameter put back on its placeholder still tests the function.
        bare.arr_param_combo[0]->setCurrentText(QStringLiteral("2.5"));
        // (The worksheet has no rows, so the evaluation's error follows the call.)
        QVERIFY(bare.ui->testFunctionResultLabel->text().startsWith(QLatin1String("ROUND(2.5) =")));
        bare.arr_param_combo[0]->setCurrentIndex(0);
        QVERIFY(bare.arr_param_test_label[0]->text().isEmpty());
        QVERIFY2(bare.ui->testFunctionResultLabel->text().startsWith(QLatin1String("ROUND(___number___)")),
                 qPrintable(bare.ui->testFunctionResultLabel->text()));
    }

    // A function without parameters chosen first puts the bottom widgets right below the
    // description.
    void function_without_parameters_first()
    {
        QTreeWidgetItem *now = find_function(dialog->ui->functionsTreeWidget, "DATE TIME", "NOW");
        QVERIFY(now);
        now->setSelected(true);
        QCOMPARE(dialog->fn_param_grid_last_processed_param_id, -1);
        QCOMPARE(grid_row(dialog->ui->addFunctionButtonFrame), 2);
        QCOMPARE(grid_row(dialog->ui->testFunctionResultLabel), 3);
        QCOMPARE(grid_row(dialog->ui->functionDescriptionLabel), 0);
        int row = 0, column = 0, rows = 0, columns = 0;
        dialog->ui->addFunctionGridLayout->getItemPosition(
            dialog->ui->addFunctionGridLayout->indexOf(dialog->ui->functionDescriptionLabel), &row, &column, &rows, &columns);
        QCOMPARE(columns, dialog->ui->addFunctionGridLayout->columnCount());
    }

    void repeatable_parameter_grows_one_row_at_a_time()
    {
        choose("TEXT", "CONCAT");
        QCOMPARE(dialog->arr_param_combo.size(), 1);
        QCOMPARE(dialog->arr_param_combo[0]->property("Param_Name").toString(), QStringLiteral("text 1"));
        QCOMPARE(dialog->arr_param_combo[0]->property("Dynamic_Param_Name").toString(), QStringLiteral("*!text"));
        dialog->arr_param_combo[0]->setCurrentText(QStringLiteral("name"));
        QCOMPARE(dialog->arr_param_combo.size(), 2);
        QCOMPARE(dialog->arr_param_label[1]->text(), QStringLiteral("text 2 :"));
        QCOMPARE(dialog->arr_param_combo[1]->currentText(), FormulaDialog::SELECT_OR_TYPE);
        // More keystrokes in the filled row add nothing.
        type_param(0, QStringLiteral("qty"));
        QCOMPARE(dialog->arr_param_combo.size(), 2);
        type_param(1, QStringLiteral("-"));
        QCOMPARE(dialog->arr_param_combo.size(), 3);
        QCOMPARE(grid_row(dialog->arr_param_combo[2]), 4);
        QCOMPARE(grid_row(dialog->ui->addFunctionButtonFrame), 6);
        // Typed values: a column reference, quoted text; the new empty row is left out.
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("CONCAT(col[qty], '-', ___text 3___)"));
    }

    void typed_values_become_arguments_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("column_name");
        QTest::newRow("column") << "First Name" << "ABS(col[First Name])" << "ABS_FirstName";
        // Column names are matched exactly: the same letters in another case are plain text.
        QTest::newRow("column name in another case") << "QTY" << "ABS('QTY')" << "ABS_QTY";
        QTest::newRow("negative number") << "-12.5" << "ABS(-12.5)" << "ABS_-125";
        QTest::newRow("two points") << "1.2.3" << "ABS('1.2.3')" << "ABS_123";
        QTest::newRow("exponent") << "1e5" << "ABS('1e5')" << "ABS_1e5";
        QTest::newRow("thousands separator") << "1,000" << "ABS('1,000')" << "ABS_1,000";
        QTest::newRow("leading point") << ".5" << "ABS(.5)" << "ABS_5";
        QTest::newRow("column name in a double quote") << "\"x\"" << "ABS(\"x\")" << "ABS_x";
        QTest::newRow("boolean") << "TRUE" << "ABS(True)" << "ABS_TRUE";
        QTest::newRow("false in mixed case") << "FaLsE" << "ABS(False)" << "ABS_FaLsE";
        // Every leading minus sign is passed over when judging a typed value, not only the first.
        QTest::newRow("several minus signs before digits") << "--5" << "ABS(--5)" << "ABS_--5";
        QTest::newRow("minus sign before a truth value") << "-true" << "ABS(True)" << "ABS_-true";
        QTest::newRow("own quotes") << "'x'" << "ABS('x')" << "ABS_x";
        // The quote test, like the others, looks past the leading minus signs.
        QTest::newRow("own quotes after a minus sign") << "-'x'" << "ABS(-'x')" << "ABS_-x";
        QTest::newRow("a time with colons") << "12:30" << "ABS('12:30')" << "ABS_1230";
        QTest::newRow("inner quote kept") << "it's" << "ABS('it's')" << "ABS_its";
    }
    void typed_values_become_arguments()
    {
        QFETCH(QString, typed);
        QFETCH(QString, call);
        QFETCH(QString, column_name);
        choose("MATH", "ABS");
        type_param(0, typed);
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), call);
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), column_name);
    }

    // Columns are often named like values (a pivot's result columns carry the values they
    // were made from): a typed name of a column is a reference to it before anything else.
    // A value is taken as typed, blanks included: with one around it, it names no column and
    // is no number.
    void values_that_name_columns_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("column_name");
        QTest::newRow("column named by digits") << "2019" << "ABS(col[2019])" << "ABS_2019";
        QTest::newRow("column named by a negative number") << "-1" << "ABS(col[-1])" << "ABS_-1";
        QTest::newRow("column named by a truth value") << "True" << "ABS(col[True])" << "ABS_True";
        QTest::newRow("column named in quotes") << "'x'" << "ABS(col['x'])" << "ABS_x";
        QTest::newRow("blank before a column") << " qty" << "ABS(' qty')" << "ABS_qty";
        QTest::newRow("blank after a column") << "qty " << "ABS('qty ')" << "ABS_qty";
        QTest::newRow("blank before a number") << " 5" << "ABS(' 5')" << "ABS_5";
        QTest::newRow("blank before a truth value") << " false" << "ABS(' false')" << "ABS_false";
    }
    void values_that_name_columns()
    {
        QFETCH(QString, typed);
        QFETCH(QString, call);
        QFETCH(QString, column_name);
        dialog = std::make_unique<FormulaDialog>(
            nullptr, &state,
            DataFrame::make({"2019", "-1", "True", "'x'", "qty"},
                            {Column::from_int64({1}), Column::from_int64({2}), Column::from_int64({3}),
                             Column::from_int64({4}), Column::from_int64({5})}));
        dialog->show();
        choose("MATH", "ABS");
        type_param(0, typed);
        QCOMPARE(dialog->arr_param_combo[0]->currentText(), typed);
        QTest::mouseClick(dialog->ui->addFunctionPushButton, Qt::LeftButton);
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), call);
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), column_name);
    }

    void type_warnings_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("provided");
        QTest::newRow("text column for a number") << "ABS" << "name" << "Text";
        QTest::newRow("typed text for a number") << "ABS" << "abc" << "Text";
        QTest::newRow("decimal column for an integer") << "LEFT" << "" << "";
        QTest::newRow("fitting integer column") << "ABS" << "qty" << "";
        QTest::newRow("typed boolean") << "ABS" << "False" << "Boolean";
        QTest::newRow("typed date") << "ABS" << "2021-03-04" << "Date Time";
        QTest::newRow("typed number for text") << "UPPER" << "42" << "Integer";
        QTest::newRow("typed decimal for text") << "UPPER" << "1e3" << "Decimal";
        QTest::newRow("typed date for text") << "UPPER" << "2021-03-04" << "";
        // Blanks around a typed number leave it a number.
        QTest::newRow("typed number with blanks for text") << "UPPER" << " 42 " << "Integer";
        QTest::newRow("typed decimal with blanks for text") << "UPPER" << " 4.5" << "Decimal";
        QTest::newRow("typed number with blanks for a number") << "ABS" << " 42" << "";
        // A category column is exempt whatever the expected type.
        QTest::newRow("category column for a number") << "ABS" << "grade" << "";
        QTest::newRow("typed leading zeros for text") << "UPPER" << "007" << "Integer";
        QTest::newRow("typed negative for text") << "UPPER" << "-7" << "Integer";
        QTest::newRow("typed infinity for text") << "UPPER" << "inf" << "Decimal";
        QTest::newRow("typed not-a-number for text") << "UPPER" << "nan" << "Decimal";
        // Beyond 2 to the power 53 a double cannot hold the integer exactly.
        QTest::newRow("typed huge integer for text") << "UPPER" << "9007199254740993" << "Decimal";
        // Past the 64-bit range a whole number is still an integer while a double holds it exactly.
        QTest::newRow("typed exact integer past 64 bits for text") << "UPPER" << "100000000000000000000" << "Integer";
        QTest::newRow("typed negative exact integer past 64 bits for text")
            << "UPPER" << "-100000000000000000000" << "Integer";
        QTest::newRow("typed inexact integer past 64 bits for text") << "UPPER" << "100000000000000000001" << "Decimal";
        QTest::newRow("typed exact integer past 64 bits for a number") << "ABS" << "100000000000000000000" << "";
        QTest::newRow("typed signed not-a-number for text") << "UPPER" << "-nan" << "Decimal";
        QTest::newRow("typed signed not-a-number in capitals for text") << "UPPER" << "+NaN" << "Decimal";
        QTest::newRow("typed boolean for text") << "UPPER" << "TRUE" << "";
    }
    void type_warnings()
    {
        QFETCH(QString, function);
        QFETCH(QString, value);
        QFETCH(QString, provided);
        choose(function == QLatin1String("ABS") ? "MATH" : "TEXT", function);
        QComboBox *combo = dialog->arr_param_combo.last();
        if (function == QLatin1String("LEFT")) {
            // count expects an Integer: a float64 column names its type.
            combo->setCurrentText(QStringLiteral("price"));
            provided = QStringLiteral("Decimal (float64)");
        } else {
            type_param(0, value);
        }
        if (provided.isEmpty()) {
            QVERIFY(!dialog->ui->paramErrorLabel->isVisible());
        } else {
            QVERIFY(dialog->ui->paramErrorLabel->isVisible());
            QCOMPARE(dialog->ui->paramErrorLabel->text(),
                     QStringLiteral("Potential parameter type error: \n Parameter [%1] expects [%2] data type(s) but was "
                                    "provided [%3] \n Function might fail")
                         .arg(combo->property("Param_Name").toString(), combo->property("Param_Type").toString(),
                              provided));
        }
    }

    // Column types against the expected type: unsigned integers are exempt; booleans and
    // date-times are named; an integer column fits a parameter of decimals.
    void column_type_warnings_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("provided");
        // The test value shown for the cell of row 0.
        QTest::addColumn<QString>("shown");
        QTest::newRow("unsigned for text") << "UPPER" << "u" << "" << "7";
        QTest::newRow("boolean for text") << "UPPER" << "b" << "Boolean" << "True";
        QTest::newRow("date-time for text") << "UPPER" << "d" << "Date Time (datetime64[ns])" << "1970-01-01 00:00:00";
        QTest::newRow("integer for text") << "UPPER" << "i" << "Integer (int64)" << "1";
        QTest::newRow("boolean for a number") << "ABS" << "b" << "Boolean" << "True";
        QTest::newRow("integer for a number") << "ABS" << "i" << "" << "1";
        QTest::newRow("decimal for a number") << "ABS" << "f" << "" << "1.5";
        // Every width of signed integer and of float belongs to its group, not to the exempt rest.
        QTest::newRow("8-bit integer for text") << "UPPER" << "i8" << "Integer (int8)" << "2";
        QTest::newRow("16-bit integer for text") << "UPPER" << "i16" << "Integer (int16)" << "3";
        QTest::newRow("32-bit integer for text") << "UPPER" << "i32" << "Integer (int32)" << "4";
        QTest::newRow("32-bit integer for a number") << "ABS" << "i32" << "" << "4";
        QTest::newRow("32-bit float for text") << "UPPER" << "f32" << "Decimal (float32)" << "2.5";
        QTest::newRow("32-bit float for a number") << "ABS" << "f32" << "" << "2.5";
    }
    void column_type_warnings()
    {
        QFETCH(QString, function);
        QFETCH(QString, column);
        QFETCH(QString, provided);
        QFETCH(QString, shown);
        FormulaDialog typed(nullptr, &state,
                            DataFrame::make({"u", "b", "d", "i", "f", "i8", "i16", "i32", "f32"},
                                            {Column::from_uint64({7}), Column::from_bool({1}),
                                             Column::from_datetime_ns({0}), Column::from_int64({1}),
                                             Column::from_double({1.5}), Column::from_int64({2}, {}, DType::INT8),
                                             Column::from_int64({3}, {}, DType::INT16),
                                             Column::from_int64({4}, {}, DType::INT32),
                                             Column::from_double({2.5}, {}, DType::FLOAT32)}));
        typed.show();
        find_function(typed.ui->functionsTreeWidget, function == QLatin1String("ABS") ? "MATH" : "TEXT", function)
            ->setSelected(true);
        typed.arr_param_combo[0]->setCurrentText(column);
        QCOMPARE(typed.arr_param_test_label[0]->text(), shown);
        QCOMPARE(typed.ui->paramErrorLabel->isVisible(), !provided.isEmpty());
        if (!provided.isEmpty())
            QVERIFY2(typed.ui->paramErrorLabel->text().contains(QStringLiteral("but was provided [%1]").arg(provided)),
                     qPrintable(typed.ui->paramErrorLabel->text()));
    }

    // A parameter whose type text names one kind alone takes the values of that kind: a fitting
    // column or typed value gets no warning; any other names what it is. (A type text such as
    // "Integer, Decimal" would let an integer through on its first word and hide a lost rule.)
    void type_checks_by_named_kind_data()
    {
        QTest::addColumn<QString>("expected");  // the parameter's type text
        QTest::addColumn<QString>("value");     // a column of the frame, or a typed text
        QTest::addColumn<QString>("provided");  // empty: no warning
        QTest::newRow("integer column for decimals") << "Decimal" << "i" << "";
        QTest::newRow("decimal column for decimals") << "Decimal" << "f" << "";
        QTest::newRow("text column for text") << "Text" << "s" << "";
        QTest::newRow("boolean column for booleans") << "Boolean" << "b" << "";
        QTest::newRow("date-time column for date-times") << "DateTime" << "d" << "";
        QTest::newRow("decimal column for integers") << "Integer" << "f" << "Decimal (float64)";
        QTest::newRow("text column for date-times") << "DateTime" << "s" << "Text";
        QTest::newRow("date-time column for booleans") << "Boolean" << "d" << "Date Time (datetime64[ns])";
        QTest::newRow("typed integer for decimals") << "Decimal" << "42" << "";
        QTest::newRow("typed decimal for decimals") << "Decimal" << "4.5" << "";
        QTest::newRow("typed decimal for integers") << "Integer" << "4.5" << "Decimal";
        QTest::newRow("typed boolean for booleans") << "Boolean" << "False" << "";
        QTest::newRow("typed date for date-times") << "DateTime" << "2021-03-04" << "";
        QTest::newRow("typed text for text") << "Text" << "abc" << "";
        QTest::newRow("typed boolean for date-times") << "DateTime" << "TRUE" << "Boolean";
        QTest::newRow("typed date for booleans") << "Boolean" << "2021-03-04" << "Date Time";
        QTest::newRow("typed text for booleans") << "Boolean" << "abc" << "Text";
        // A truth value is read as typed, blanks and all (unlike a number): with a blank before
        // or after it, it is no truth value and, being no date either, it is text.
        QTest::newRow("typed truth value after a blank for booleans") << "Boolean" << " TRUE" << "Text";
        QTest::newRow("typed truth value before a blank for booleans") << "Boolean" << "False " << "Text";
    }
    void type_checks_by_named_kind()
    {
        QFETCH(QString, expected);
        QFETCH(QString, value);
        QFETCH(QString, provided);
        FormulaDialog kinds(nullptr, &state,
                            DataFrame::make({"i", "f", "s", "b", "d"},
                                            {Column::from_int64({1}), Column::from_double({1.5}),
                                             Column::from_qstrings({"x"}), Column::from_bool({1}),
                                             Column::from_datetime_ns({0})}));
        kinds.show();
        for (VTLFunction &f : kinds.dpc->arr_f)
            if (f.name == QLatin1String("ABS"))
                f.arr_param = {{"!x", expected, "X"}};
        find_function(kinds.ui->functionsTreeWidget, "MATH", "ABS")->setSelected(true);
        QComboBox *combo = kinds.arr_param_combo.at(0);
        QCOMPARE(combo->property("Param_Type").toString(), expected);
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), value);
        QCOMPARE(combo->currentText(), value);
        QCOMPARE(kinds.ui->paramErrorLabel->isVisible(), !provided.isEmpty());
        if (!provided.isEmpty())
            QCOMPARE(kinds.ui->paramErrorLabel->text(),
                     QStringLiteral("Potential parameter type error: \n Parameter [%1] expects [%2] data type(s) but was "
                                    "provided [%3] \n Function might fail")
                         .arg(combo->property("Param_Name").toString(), expected, provided));
    }

    // Cell values, as test values of a parameter and as the formula test's result, are written
    // by the dialog's default number formatter: decimals by value band, unsigned integers whole.
    void cell_values_are_shown_by_the_number_formatter_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("shown");
        // Whether the formula test evaluates it too: the formula engine computes with 64-bit
        // signed whole numbers, so the largest unsigned value is checked as a test value only.
        QTest::addColumn<bool>("evaluated");
        const NumberFormatUtil formatter;
        const auto decimal = [&formatter](double value) {
            const QString text = QString::fromStdString(formatter.format_float(value));
            // The band's decimals, not the plain text of the number.
            [&] { QVERIFY2(text != QString::number(value), qPrintable(text)); }();
            return text;
        };
        QTest::newRow("below one") << 0 << "f" << decimal(0.123456) << true;
        QTest::newRow("millions") << 1 << "f" << decimal(5000000.123) << true;
        QTest::newRow("negative") << 2 << "f" << decimal(-0.1234567) << true;
        QTest::newRow("largest unsigned") << 0 << "u" << "18446744073709551615" << false;
        QTest::newRow("unsigned") << 2 << "u" << "7" << true;
    }
    void cell_values_are_shown_by_the_number_formatter()
    {
        QFETCH(int, row);
        QFETCH(QString, column);
        QFETCH(QString, shown);
        QFETCH(bool, evaluated);
        FormulaDialog numbers(nullptr, &state,
                              DataFrame::make({"f", "u"}, {Column::from_double({0.123456, 5000000.123, -0.1234567}),
                                                           Column::from_uint64({18446744073709551615ULL, 0, 7})}));
        numbers.show();
        find_function(numbers.ui->functionsTreeWidget, "MATH", "ABS")->setSelected(true);
        QTest::mouseClick(numbers.ui->testFunctionCheckBox, Qt::LeftButton);
        numbers.ui->testFunctionUsingRowLineEdit->setText(QString::number(row));
        numbers.arr_param_combo[0]->setCurrentText(column);
        QCOMPARE(numbers.arr_param_test_label[0]->text(), shown);
        if (!evaluated)
            return;

        QTest::mouseClick(numbers.ui->testFormulaCheckBox, Qt::LeftButton);
        numbers.ui->testFormulaUsingRowLineEdit->setText(QString::number(row));
        numbers.ui->formulaTextEdit->setPlainText(QStringLiteral("col[%1]").arg(column));
        QCOMPARE(numbers.ui->testFormulaResultLabel->text(), QStringLiteral(" = ") + shown);
    }

    // A missing cell at the test row shows no test value: nothing of the row shown before stays,
    // and no null of any column kind is written out.
    void null_cells_show_an_empty_test_value_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("first");  // the test value of row 0
        QTest::newRow("decimal null") << "f" << "1.5";
        QTest::newRow("integer null") << "i" << "3";
        QTest::newRow("text null") << "s" << "abc";
        QTest::newRow("not-a-time") << "d" << "1970-01-01 00:00:00";
        QTest::newRow("boolean null") << "b" << "True";
    }
    void null_cells_show_an_empty_test_value()
    {
        QFETCH(QString, column);
        QFETCH(QString, first);
        FormulaDialog gaps(nullptr, &state,
                           DataFrame::make({"f", "i", "s", "d", "b"},
                                           {Column::from_double({1.5, 0.0}, {1, 0}),
                                            Column::from_int64({3, 0}, {1, 0}), Column::from_qstrings({"abc", "x"}, {1, 0}),
                                            Column::from_datetime_ns({0, 0}, {1, 0}), Column::from_bool({1, 0}, {1, 0})}));
        gaps.show();
        find_function(gaps.ui->functionsTreeWidget, "MATH", "ABS")->setSelected(true);
        QTest::mouseClick(gaps.ui->testFunctionCheckBox, Qt::LeftButton);
        QLineEdit *row = gaps.ui->testFunctionUsingRowLineEdit;
        row->setText(QStringLiteral("0"));
        gaps.arr_param_combo[0]->setCurrentText(column);
        QCOMPARE(gaps.arr_param_test_label[0]->text(), first);
        row->selectAll();
        QTest::keyClicks(row, QStringLiteral("1"));
        QCOMPARE(row->text(), QStringLiteral("1"));
        QCOMPARE(gaps.arr_param_test_label[0]->text(), QString());
    }

    // A parameter of type "Any" takes every column and every typed value without a warning.
    void any_type_takes_everything()
    {
        for (VTLFunction &f : dialog->dpc->arr_f)
            if (f.name == QLatin1String("ABS"))
                f.arr_param = {{"!x", "Any (Integer, Text)", "X"}};
        choose("MATH", "ABS");
        for (const QString &value : {QStringLiteral("name"), QStringLiteral("price"), QStringLiteral("abc"),
                                     QStringLiteral("4.5"), QStringLiteral("TRUE"), QStringLiteral("2021-03-04")}) {
            dialog->ui->paramErrorLabel->hide();
            type_param(0, value);
            QVERIFY2(!dialog->ui->paramErrorLabel->isVisible(), qPrintable(value));
        }
        QCOMPARE(dialog->arr_param_test_label[0]->text(), QStringLiteral("2021-03-04"));
    }

    // The warning label shows the last problem; a parameter back on its placeholder leaves it,
    // a fitting value hides it.
    void type_warning_follows_the_last_change()
    {
        choose("MATH", "POWER");
        type_param(0, QStringLiteral("abc"));
        type_param(1, QStringLiteral("xyz"));
        QVERIFY(dialog->ui->paramErrorLabel->isVisible());
        QVERIFY2(dialog->ui->paramErrorLabel->text().contains(QLatin1String("Parameter [exponent]")),
                 qPrintable(dialog->ui->paramErrorLabel->text()));
        dialog->arr_param_combo[0]->setCurrentIndex(0);
        QVERIFY(dialog->ui->paramErrorLabel->isVisible());
        QVERIFY(dialog->arr_param_test_label[0]->text().isEmpty());
        // An emptied text is no value either: the warning stays, the test value goes.
        type_param(1, QStringLiteral("xyz"));
        QCOMPARE(dialog->arr_param_test_label[1]->text(), QStringLiteral("xyz"));
        dialog->arr_param_combo[1]->lineEdit()->clear();
        QCOMPARE(dialog->arr_param_combo[1]->currentText(), QString());
        QVERIFY(dialog->ui->paramErrorLabel->isVisible());
        QVERIFY2(dialog->ui->paramErrorLabel->text().contains(QLatin1String("Parameter [exponent]")),
                 qPrintable(dialog->ui->paramErrorLabel->text()));
        QVERIFY(dialog->arr_param_test_label[1]->text().isEmpty());
        type_param(0, QStringLiteral("2"));
        QVERIFY(!dialog->ui->paramErrorLabel->isVisible());
    }

    // A parameter that loses its value still re-tests the function: the result follows the call
    // without that argument at once, whether the combo is put back on its placeholder or emptied.
    void function_test_follows_a_parameter_that_loses_its_value_data()
    {
        QTest::addColumn<bool>("emptied");
        QTest::newRow("back on the placeholder") << false;
        QTest::newRow("text emptied") << true;
    }
    void function_test_follows_a_parameter_that_loses_its_value()
    {
        QFETCH(bool, emptied);
        choose("MATH", "ROUND");
        QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);
        dialog->arr_param_combo[0]->setCurrentText(QStringLiteral("price"));
        const QString without_digits = dialog->ui->testFunctionResultLabel->text();
        QCOMPARE(without_digits, QStringLiteral("ROUND(col[price]) = 2"));
        type_param(1, QStringLiteral("1"));
        QCOMPARE(dialog->arr_param_test_label[1]->text(), QStringLiteral("1"));
        QVERIFY2(dialog->ui->testFunctionResultLabel->text().startsWith(QLatin1String("ROUND(col[price], 1) = ")),
                 qPrintable(dialog->ui->testFunctionResultLabel->text()));
        if (emptied)
            dialog->arr_param_combo[1]->lineEdit()->clear();
        else
            dialog->arr_param_combo[1]->setCurrentIndex(0);
        QCOMPARE(dialog->arr_param_test_label[1]->text(), QString());
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), without_digits);
    }

    void function_test_on_a_row_with_next_and_previous()
    {
        choose("MATH", "ROUND");
        dialog->arr_param_combo[0]->setCurrentText(QStringLiteral("price"));
        QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);
        QCOMPARE(dialog->ui->testFunctionCheckBox->text(), QStringLiteral("Test using row #"));
        QVERIFY(dialog->ui->testFunctionDetailsFrame->isVisible());
        QVERIFY(dialog->ui->testFunctionResultLabel->isVisible());
        QVERIFY(dialog->arr_param_test_label[0]->isVisible());
        QCOMPARE(dialog->arr_param_test_label[0]->text(), QStringLiteral("1.5"));
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), QStringLiteral("ROUND(col[price]) = 2"));
        dialog->ui->nextRowTestFuncToolButton->click();
        QCOMPARE(dialog->ui->testFunctionUsingRowLineEdit->text(), QStringLiteral("1"));
        QCOMPARE(dialog->arr_param_test_label[0]->text(), QStringLiteral("2.25"));
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), QStringLiteral("ROUND(col[price]) = 2"));
        dialog->ui->nextRowTestFuncToolButton->click();
        dialog->ui->nextRowTestFuncToolButton->click();  // the last row is 2
        QCOMPARE(dialog->ui->testFunctionUsingRowLineEdit->text(), QStringLiteral("2"));
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), QStringLiteral("ROUND(col[price]) = 40"));
        dialog->ui->prevRowTestFuncToolButton->click();
        QCOMPARE(dialog->ui->testFunctionUsingRowLineEdit->text(), QStringLiteral("1"));
        // Letters in the row field: a parameter bound to a column puts row 0 back.
        dialog->ui->testFunctionUsingRowLineEdit->setText(QStringLiteral("x"));
        QCOMPARE(dialog->ui->testFunctionUsingRowLineEdit->text(), QStringLiteral("0"));
        QCOMPARE(dialog->arr_param_test_label[0]->text(), QStringLiteral("1.5"));
        // So does an emptied row field.
        dialog->ui->nextRowTestFuncToolButton->click();
        QCOMPARE(dialog->arr_param_test_label[0]->text(), QStringLiteral("2.25"));
        dialog->ui->testFunctionUsingRowLineEdit->clear();
        QCOMPARE(dialog->ui->testFunctionUsingRowLineEdit->text(), QStringLiteral("0"));
        QCOMPARE(dialog->arr_param_test_label[0]->text(), QStringLiteral("1.5"));
        // An error shows the call, then the error's class and message.
        type_param(0, QStringLiteral("name"));
        // Typed, a column's name is that column: its value at the test row is the test value.
        QCOMPARE(dialog->arr_param_test_label[0]->text(), QStringLiteral("ant"));
        QVERIFY(dialog->ui->testFunctionResultLabel->text().startsWith(QLatin1String("ROUND(col[name]) =\n ")));
        // Switched off: the row controls and every label hidden, texts kept, nothing evaluated.
        dialog->ui->testFunctionResultLabel->setText(QStringLiteral("kept"));
        QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);
        QCOMPARE(dialog->ui->testFunctionCheckBox->text(), QStringLiteral("Test"));
        QVERIFY(!dialog->ui->testFunctionCheckBox->isChecked());
        QVERIFY(!dialog->ui->testFunctionDetailsFrame->isVisible());
        QVERIFY(!dialog->ui->testFunctionResultLabel->isVisible());
        QVERIFY(!dialog->arr_param_test_label.isEmpty());
        for (QLabel *label : std::as_const(dialog->arr_param_test_label))
            QVERIFY(!label->isVisible());
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), QStringLiteral("kept"));
        QCOMPARE(dialog->arr_param_test_label[0]->text(), QStringLiteral("ant"));
        // On again: everything shows and the call is tested at once.
        QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);
        QVERIFY(dialog->ui->testFunctionDetailsFrame->isVisible());
        for (QLabel *label : std::as_const(dialog->arr_param_test_label))
            QVERIFY(label->isVisible());
        QVERIFY(dialog->ui->testFunctionResultLabel->text().startsWith(QLatin1String("ROUND(col[name]) =\n ")));
    }

    // A missing cell of any kind shows as no test value at all: a null of any column type, and a
    // stored not-a-number.
    void missing_cells_show_no_test_value_data()
    {
        QTest::addColumn<QString>("column");
        QTest::newRow("null integer") << "i";
        QTest::newRow("null decimal") << "f";
        QTest::newRow("stored not-a-number") << "nan";
        QTest::newRow("null date-time") << "d";
        QTest::newRow("null text") << "s";
        QTest::newRow("null boolean") << "b";
        QTest::newRow("null unsigned") << "u";
    }
    void missing_cells_show_no_test_value()
    {
        QFETCH(QString, column);
        const std::vector<uint8_t> gap{0, 1};
        FormulaDialog gaps(nullptr, &state,
                           DataFrame::make({"i", "f", "nan", "d", "s", "b", "u"},
                                           {Column::from_int64({1, 2}, gap), Column::from_double({1.5, 2.5}, gap),
                                            Column::from_double({std::nan(""), 2.5}),
                                            Column::from_datetime_ns({0, 0}, gap), Column::from_qstrings({"x", "y"}, gap),
                                            Column::from_bool({1, 1}, gap), Column::from_uint64({7, 8}, gap)}));
        gaps.show();
        find_function(gaps.ui->functionsTreeWidget, "TEXT", "UPPER")->setSelected(true);
        QTest::mouseClick(gaps.ui->testFunctionCheckBox, Qt::LeftButton);
        // Row 1 holds a value: the label shows something, so the empty text of row 0 is no default.
        gaps.ui->testFunctionUsingRowLineEdit->setText(QStringLiteral("1"));
        gaps.arr_param_combo[0]->setCurrentText(column);
        QVERIFY(!gaps.arr_param_test_label[0]->text().isEmpty());
        gaps.ui->testFunctionUsingRowLineEdit->setText(QStringLiteral("0"));
        QCOMPARE(gaps.arr_param_test_label[0]->text(), QString());
    }

    // How a parameter bound to a column reads the test row: blanks around the number and a sign
    // are allowed; anything that is no whole number uses row 0 and puts "0" in the field.
    void column_parameter_reads_the_test_row_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("field");
        QTest::newRow("blanks around") << " 1 " << "2.25" << " 1 ";
        QTest::newRow("plus sign") << "+2" << "40" << "+2";
        QTest::newRow("decimal point") << "1.5" << "1.5" << "0";
        QTest::newRow("whole number written as a decimal") << "2.0" << "1.5" << "0";
        QTest::newRow("letters") << "1x" << "1.5" << "0";
        QTest::newRow("empty") << "" << "1.5" << "0";
    }
    void column_parameter_reads_the_test_row()
    {
        QFETCH(QString, row);
        QFETCH(QString, shown);
        QFETCH(QString, field);
        choose("MATH", "ROUND");
        QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);
        dialog->ui->testFunctionUsingRowLineEdit->setText(row);
        QCOMPARE(dialog->ui->testFunctionUsingRowLineEdit->text(), row);
        type_param(0, QStringLiteral("price"));
        QCOMPARE(dialog->arr_param_test_label[0]->text(), shown);
        QCOMPARE(dialog->ui->testFunctionUsingRowLineEdit->text(), field);
    }

    // A negative test row counts from the end; one outside the table shows and tests nothing
    // and leaves the warning as it was.
    // Rows counted from the end are read; a row outside the table, past its end or before its
    // start, is logged and shows nothing new: the last good row's test value stays.
    void test_rows_from_the_end_and_outside_the_table_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::newRow("past the last row") << "3";
        QTest::newRow("before the first row, from the end") << "-4";
        // Whole numbers past 64 bits are rows too, outside every table; they are no "not a number".
        QTest::newRow("past 64 bits") << "99999999999999999999";
        QTest::newRow("before the first row, past 64 bits") << "-99999999999999999999";
    }
    void test_rows_from_the_end_and_outside_the_table()
    {
        QFETCH(QString, outside);
        choose("MATH", "ROUND");
        QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);
        dialog->ui->testFunctionUsingRowLineEdit->setText(QStringLiteral("-3"));
        dialog->arr_param_combo[0]->setCurrentText(QStringLiteral("price"));
        QCOMPARE(dialog->arr_param_test_label[0]->text(), QStringLiteral("1.5"));
        dialog->ui->testFunctionUsingRowLineEdit->setText(QStringLiteral("-1"));
        QCOMPARE(dialog->arr_param_test_label[0]->text(), QStringLiteral("40"));
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), QStringLiteral("ROUND(col[price]) = 40"));
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        dialog->ui->testFunctionUsingRowLineEdit->setText(outside);
        QCOMPARE(dialog->arr_param_test_label[0]->text(), QStringLiteral("40"));
        QCOMPARE(log.lines.filter(QStringLiteral("outside the table")).size(), 1);
        QCOMPARE(dialog->ui->testFunctionUsingRowLineEdit->text(), outside);
    }

    void formula_test_follows_the_text_and_row()
    {
        QTest::mouseClick(dialog->ui->testFormulaCheckBox, Qt::LeftButton);
        QVERIFY(dialog->ui->testFormulaFrame->isVisible());
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" "));
        QTest::keyClicks(dialog->ui->formulaTextEdit, QStringLiteral("col[qty] * 2"));
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" = 6"));
        dialog->ui->nextRowTestFormulaToolButton->click();
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" = 8"));
        dialog->ui->prevRowTestFormulaToolButton->click();
        dialog->ui->prevRowTestFormulaToolButton->click();  // stays on row 0
        QCOMPARE(dialog->ui->testFormulaUsingRowLineEdit->text(), QStringLiteral("0"));
        QTest::keyClicks(dialog->ui->formulaTextEdit, QStringLiteral(" +"));
        QVERIFY(dialog->ui->testFormulaResultLabel->text().startsWith(QLatin1String("Expr")));
        QTest::mouseClick(dialog->ui->testFormulaCheckBox, Qt::LeftButton);
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" "));
        QCOMPARE(dialog->ui->testFormulaCheckBox->text(), QStringLiteral("Test"));
        // Off, the result label stays in place with its blank; only the row controls go.
        QVERIFY(dialog->ui->testFormulaResultLabel->isVisible());
        QVERIFY(!dialog->ui->testFormulaFrame->isVisible());
    }

    // The previous and next buttons move within the table; a typed row is used as it is.
    void row_buttons_stay_within_the_table_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("shown");
        QTest::newRow("next") << 10 << "3" << 1 << "4";
        QTest::newRow("next with blanks") << 10 << " 7 " << 1 << "8";
        QTest::newRow("next at the last row") << 10 << "9" << 1 << "9";
        QTest::newRow("previous at zero") << 10 << "0" << -1 << "0";
        QTest::newRow("previous below zero") << 10 << "-3" << -1 << "-3";
        QTest::newRow("next below zero") << 10 << "-3" << 1 << "-2";
        QTest::newRow("next in an empty table") << 0 << "0" << 1 << "0";
        QTest::newRow("previous with letters") << 10 << "ab" << -1 << "ab";
        QTest::newRow("next with letters") << 10 << "ab" << 1 << "ab";
        QTest::newRow("next with an empty field") << 10 << "" << 1 << "";
        QTest::newRow("next from minus one") << 10 << "-1" << 1 << "0";
        QTest::newRow("next with a sign and leading zeros") << 10 << "+007" << 1 << "8";
        // Whole numbers at and past the 64-bit edge are numbers too, stepped exactly.
        QTest::newRow("next at the largest 64-bit number") << 10 << "9223372036854775807" << 1 << "9223372036854775807";
        QTest::newRow("previous past 64 bits") << 10 << "100000000000000000000" << -1 << "99999999999999999999";
        QTest::newRow("next below 64 bits") << 10 << "-100000000000000000000" << 1 << "-99999999999999999999";
    }
    void row_buttons_stay_within_the_table()
    {
        QFETCH(int, rows);
        QFETCH(QString, typed);
        QFETCH(int, step);
        QFETCH(QString, shown);
        std::vector<int64_t> values(static_cast<size_t>(rows));
        std::iota(values.begin(), values.end(), int64_t(100));
        FormulaDialog sized(nullptr, &state, DataFrame::make({"n"}, {Column::from_int64(values)}));
        sized.show();
        QTest::mouseClick(sized.ui->testFormulaCheckBox, Qt::LeftButton);
        sized.ui->formulaTextEdit->setPlainText(QStringLiteral("col[n] + 1"));
        for (QLineEdit *field : {sized.ui->testFunctionUsingRowLineEdit, sized.ui->testFormulaUsingRowLineEdit}) {
            field->setText(typed);
            const bool formula = field == sized.ui->testFormulaUsingRowLineEdit;
            QToolButton *button = formula ? (step > 0 ? sized.ui->nextRowTestFormulaToolButton
                                                      : sized.ui->prevRowTestFormulaToolButton)
                                          : (step > 0 ? sized.ui->nextRowTestFuncToolButton
                                                      : sized.ui->prevRowTestFuncToolButton);
            // A button that leaves the row alone evaluates nothing either.
            if (formula && shown == typed)
                sized.ui->testFormulaResultLabel->setText(QStringLiteral("kept"));
            button->click();
            QCOMPARE(field->text(), shown);
            if (formula && shown == typed)
                QCOMPARE(sized.ui->testFormulaResultLabel->text(), QStringLiteral("kept"));
        }
        if (shown == QLatin1String("4"))
            QCOMPARE(sized.ui->testFormulaResultLabel->text(), QStringLiteral(" = 105"));
    }

    // A formula row that is no number evaluates nothing: the result shown stays and the list of
    // used functions too. Emptying the formula with the test on leaves the blank result.
    void formula_test_without_a_row_or_a_formula()
    {
        QTest::mouseClick(dialog->ui->testFormulaCheckBox, Qt::LeftButton);
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("col[qty] * 2"));
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" = 6"));
        dialog->ui->testFormulaResultLabel->setText(QStringLiteral("kept"));
        QTest::keyClicks(dialog->ui->testFormulaUsingRowLineEdit, QStringLiteral("x"));
        QCOMPARE(dialog->ui->testFormulaUsingRowLineEdit->text(), QStringLiteral("0x"));
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral("kept"));
        // The formula changes while the row is no number: still nothing is evaluated.
        dialog->arr_used_udf = {QStringLiteral("def udf_kept(x):\n    return x\n")};
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("UDF_KEPT(col[qty]) * 2"));
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral("kept"));
        QCOMPARE(dialog->arr_used_udf, QStringList{QStringLiteral("def udf_kept(x):\n    return x\n")});
        QCOMPARE(DataPrepC::warning_filter(), QStringLiteral("always"));

        dialog->ui->testFormulaUsingRowLineEdit->setText(QStringLiteral("1"));
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("col[qty]"));
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" = 4"));
        dialog->ui->formulaTextEdit->clear();
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" "));
    }

    // A function without parameters is tested again when its row changes: a row that becomes a
    // number after a field that was none shows the result.
    void function_without_parameters_follows_its_row()
    {
        choose("DATE TIME", "NOW");
        dialog->ui->testFunctionUsingRowLineEdit->setText(QStringLiteral("x"));
        const QString before = dialog->ui->testFunctionResultLabel->text();
        QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), before);
        dialog->ui->testFunctionUsingRowLineEdit->setText(QStringLiteral("1"));
        QVERIFY2(dialog->ui->testFunctionResultLabel->text().startsWith(QLatin1String("NOW() = ")),
                 qPrintable(dialog->ui->testFunctionResultLabel->text()));
    }

    // A function test of a user-defined function fills the list of used functions with that
    // function's code, as the formula test does.
    void function_test_of_a_udf_lists_its_code()
    {
        const QString stored = QStringLiteral("def udf_twice(x):\n    return x * 2\n");
        QVERIFY(UdfStore::save(QStringLiteral("udf_twice"), stored));
        const auto forget = qScopeGuard([] { UdfStore::remove(QStringLiteral("udf_twice")); });
        dialog = std::make_unique<FormulaDialog>(nullptr, &state, sample_frame());
        dialog->show();
        dialog->arr_used_udf = {QStringLiteral("def udf_other(x):\n    return x\n")};
        choose("USER DEFINED (UDF)", "UDF_TWICE");
        QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);
        dialog->arr_param_combo[0]->setCurrentText(QStringLiteral("qty"));
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), QStringLiteral("UDF_TWICE(col[qty]) = 6"));
        QCOMPARE(dialog->arr_used_udf, QStringList{stored});
    }

    // A missing value shows as nothing after the equals sign; a switched-off test evaluates
    // nothing; an empty formula does not read the row field.
    void test_results_of_missing_values_and_switched_off_tests()
    {
        FormulaDialog gaps(nullptr, &state,
                           DataFrame::make({"v"}, {Column::from_int64({1, 2}, std::vector<uint8_t>{1, 0})}));
        gaps.show();
        QTest::mouseClick(gaps.ui->testFormulaCheckBox, Qt::LeftButton);
        gaps.ui->testFormulaUsingRowLineEdit->setText(QStringLiteral("1"));
        gaps.ui->formulaTextEdit->setPlainText(QStringLiteral("col[v]"));
        QCOMPARE(gaps.ui->testFormulaResultLabel->text(), QStringLiteral(" = "));

        QTreeWidgetItem *abs = find_function(gaps.ui->functionsTreeWidget, "MATH", "ABS");
        abs->setSelected(true);
        QTest::mouseClick(gaps.ui->testFunctionCheckBox, Qt::LeftButton);
        gaps.ui->testFunctionUsingRowLineEdit->setText(QStringLiteral("1"));
        gaps.arr_param_combo[0]->setCurrentText(QStringLiteral("v"));
        QCOMPARE(gaps.arr_param_test_label[0]->text(), QString());
        QCOMPARE(gaps.ui->testFunctionResultLabel->text(), QStringLiteral("ABS(col[v]) = "));

        // Off: typing, row changes and parameter changes leave the results as they are.
        QTest::mouseClick(gaps.ui->testFunctionCheckBox, Qt::LeftButton);
        gaps.ui->testFunctionUsingRowLineEdit->setText(QStringLiteral("0"));
        gaps.arr_param_combo[0]->setCurrentText(QStringLiteral("7"));
        QCOMPARE(gaps.ui->testFunctionResultLabel->text(), QStringLiteral("ABS(col[v]) = "));
        QTest::mouseClick(gaps.ui->testFormulaCheckBox, Qt::LeftButton);
        gaps.ui->testFormulaResultLabel->setText(QStringLiteral("kept"));
        gaps.ui->formulaTextEdit->setPlainText(QStringLiteral("col[v] + 1"));
        QCOMPARE(gaps.ui->testFormulaResultLabel->text(), QStringLiteral("kept"));

        // On again with an empty formula: a blank, whatever the row field holds.
        gaps.ui->formulaTextEdit->clear();
        gaps.ui->testFormulaUsingRowLineEdit->setText(QStringLiteral("abc"));
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        QTest::mouseClick(gaps.ui->testFormulaCheckBox, Qt::LeftButton);
        QCOMPARE(gaps.ui->testFormulaResultLabel->text(), QStringLiteral(" "));
        QVERIFY(log.lines.isEmpty());
    }

    // With no function chosen the call text is empty: switching the function test on empties its
    // result label, evaluates nothing and leaves warnings as warnings. The row field is read
    // before the call is built, also then: a row that is no number stops the test before it
    // touches the label.
    void function_test_without_a_function_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("row_refused");
        QTest::newRow("row 0") << "0" << "" << false;
        QTest::newRow("row that is no number") << "x" << "before" << true;
    }
    void function_test_without_a_function()
    {
        QFETCH(QString, row);
        QFETCH(QString, shown);
        QFETCH(bool, row_refused);
        QVERIFY(!dialog->current_vtl_function);
        dialog->ui->testFunctionUsingRowLineEdit->setText(row);
        dialog->ui->testFunctionResultLabel->setText(QStringLiteral("before"));
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        dialog->ui->testFunctionCheckBox->click();
        QVERIFY(dialog->ui->testFunctionCheckBox->isChecked());
        QCOMPARE(dialog->ui->testFunctionCheckBox->text(), QStringLiteral("Test using row #"));
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), shown);
        QCOMPARE(!log.lines.filter(QStringLiteral("Not a row number")).isEmpty(), row_refused);
        QCOMPARE(dialog->ui->testFunctionUsingRowLineEdit->text(), row);
        QCOMPARE(DataPrepC::warning_filter(), QStringLiteral("always"));
    }

    // With no function chosen there is no call to add: Add leaves the typed formula, the
    // proposed name, the function group and the keyboard focus as they were.
    void add_without_a_function_changes_nothing()
    {
        QVERIFY(!dialog->current_vtl_function);
        QCOMPARE(dialog->_build_function(), (std::tuple<QString, bool, QString>{QString(), false, QString()}));
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("1 + 2"));
        dialog->ui->formulaTextEdit->moveCursor(QTextCursor::End);
        // Written by the program, so the name is still the dialog's to propose.
        dialog->ui->newColumnNameLineEdit->setText(QStringLiteral("total"));
        dialog->ui->formulaTextEdit->setFocus();
        QVERIFY(!dialog->new_column_name_edited_by_user);
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("1 + 2"));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), QStringLiteral("total"));
        QVERIFY(dialog->ui->addFunctionGroupBox->isHidden());
        QCOMPARE(dialog->focusWidget(), static_cast<QWidget *>(dialog->ui->formulaTextEdit));
        // Nor does it say anything.
        QVERIFY(boxes.isEmpty());
    }

    // During a row test a warning of the evaluation is an error shown in the result label;
    // afterwards warnings are only warnings again.
    // A typed formula row beyond the table goes to the evaluation unchanged and its error is
    // shown; a row field that is no number stops a test without changing anything; a call
    // without user-defined functions passes the list on as it was.
    void row_tests_pass_rows_and_lists_on_unchanged()
    {
        QTest::mouseClick(dialog->ui->testFormulaCheckBox, Qt::LeftButton);
        // A formula that calls no user-defined function keeps the list it was given.
        const QStringList listed{QStringLiteral("def udf_listed(x):\n    return x\n")};
        dialog->arr_used_udf = listed;
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("col[qty] * 2"));
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" = 6"));
        QCOMPARE(dialog->arr_used_udf, listed);
        dialog->ui->testFormulaUsingRowLineEdit->setText(QStringLiteral("25"));
        QCOMPARE(dialog->ui->testFormulaUsingRowLineEdit->text(), QStringLiteral("25"));
        const QString error = dialog->ui->testFormulaResultLabel->text();
        QVERIFY2(!error.startsWith(QLatin1String(" = ")) && error.contains(QLatin1String(": ")), qPrintable(error));
        // A whole number longer than 64 bits is a row too: it goes to the evaluation, whose
        // refusal is shown.
        dialog->ui->testFormulaResultLabel->setText(QStringLiteral("kept"));
        dialog->ui->testFormulaUsingRowLineEdit->setText(QStringLiteral("100000000000000000000"));
        QVERIFY2(dialog->ui->testFormulaResultLabel->text().contains(QLatin1String("outside the table")),
                 qPrintable(dialog->ui->testFormulaResultLabel->text()));

        choose("MATH", "ROUND");
        QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);
        dialog->arr_used_udf = {QStringLiteral("def udf_kept(x):\n    return x\n")};
        type_param(0, QStringLiteral("1.5"));
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), QStringLiteral("ROUND(1.5) = 2"));
        QCOMPARE(dialog->arr_used_udf, QStringList{QStringLiteral("def udf_kept(x):\n    return x\n")});
        dialog->ui->testFunctionUsingRowLineEdit->setText(QStringLiteral("-100000000000000000000"));
        QVERIFY2(dialog->ui->testFunctionResultLabel->text().startsWith(QLatin1String("ROUND(1.5) =\n "))
                     && dialog->ui->testFunctionResultLabel->text().contains(QLatin1String("outside the table")),
                 qPrintable(dialog->ui->testFunctionResultLabel->text()));
        dialog->ui->testFunctionUsingRowLineEdit->setText(QStringLiteral("0"));
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), QStringLiteral("ROUND(1.5) = 2"));

        // No parameter takes a column: an empty row field is no row, and nothing changes.
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        dialog->ui->testFunctionUsingRowLineEdit->clear();
        QCOMPARE(dialog->ui->testFunctionUsingRowLineEdit->text(), QString());
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), QStringLiteral("ROUND(1.5) = 2"));
        QVERIFY(!log.lines.filter(QStringLiteral("Not a row number")).isEmpty());
    }

    void row_tests_show_warnings_as_errors()
    {
        QTest::mouseClick(dialog->ui->testFormulaCheckBox, Qt::LeftButton);
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("col[qty] / 0"));
        QVERIFY2(dialog->ui->testFormulaResultLabel->text().startsWith(QLatin1String("ExprWarning: Division by zero")),
                 qPrintable(dialog->ui->testFormulaResultLabel->text()));
        QCOMPARE(DataPrepC::warning_filter(), QStringLiteral("always"));
        choose("MATH", "SQRT");
        QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);
        type_param(0, QStringLiteral("-4"));
        QVERIFY2(dialog->ui->testFunctionResultLabel->text().startsWith(QLatin1String("SQRT(-4) =\n ExprWarning: ")),
                 qPrintable(dialog->ui->testFunctionResultLabel->text()));
        QCOMPARE(DataPrepC::warning_filter(), QStringLiteral("always"));
    }

    // A row field whose text is no whole number reaches the report of uncaught errors, once per
    // change, and the test or the button then changes nothing: not the result, not the list of
    // used functions, not the warning filter. Only where no row is read, or where a parameter
    // bound to a column puts row 0 back first, is nothing reported.
    void row_that_is_no_number_is_reported_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("typed");  // replaces the row field's text; empty: erased
        QTest::addColumn<int>("reports");
        QTest::addColumn<QString>("field");  // the row field afterwards
        QTest::addColumn<QString>("shown");  // the test's result label afterwards
        // Empty or a lone sign: a row on its way while the user types, logged and not reported.
        QTest::newRow("function row erased, typed parameter") << "function typed" << "" << 0 << "" << "ROUND(1.5) = 2";
        QTest::newRow("function row of a letter, typed parameter")
            << "function typed" << "x" << 1 << "x" << "ROUND(1.5) = 2";
        QTest::newRow("function row erased, column parameter")
            << "function column" << "" << 0 << "0" << "ROUND(col[price]) = 2";
        QTest::newRow("formula row of a letter") << "formula" << "x" << 1 << "x" << " = 6";
        QTest::newRow("formula row of a lone sign") << "formula" << "-" << 0 << "-" << " = 6";
        QTest::newRow("formula row of a plus sign") << "formula" << "+" << 0 << "+" << " = 6";
        QTest::newRow("formula row erased") << "formula" << "" << 0 << "" << " = 6";
        QTest::newRow("formula row of a sign and a letter") << "formula" << "-x" << 1 << "-x" << " = 6";
        QTest::newRow("formula row of a letter, no formula") << "no formula" << "x" << 0 << "x" << " ";
        QTest::newRow("previous with a letter") << "previous" << "x" << 1 << "x" << "";
        QTest::newRow("next with a letter") << "next" << "x" << 1 << "x" << " ";
    }
    void row_that_is_no_number_is_reported()
    {
        QFETCH(QString, where);
        QFETCH(QString, typed);
        QFETCH(int, reports);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QStringList reported;
        SignalRegistry::set_exception_hook([&reported](std::exception_ptr error, const QString &) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &raised) {
                reported << Err::headline(raised);
            }
        });
        const auto unhook = qScopeGuard([] {
            SignalRegistry::set_exception_hook({});
            DataPrepC::set_warning_filter(QStringLiteral("always"));
        });
        const bool formula = where == QLatin1String("formula") || where == QLatin1String("no formula")
                             || where == QLatin1String("next");
        QLineEdit *row_field = formula ? dialog->ui->testFormulaUsingRowLineEdit : dialog->ui->testFunctionUsingRowLineEdit;
        QLabel *result = formula ? dialog->ui->testFormulaResultLabel : dialog->ui->testFunctionResultLabel;
        if (where.startsWith(QLatin1String("function"))) {
            choose("MATH", "ROUND");
            QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);
            type_param(0, where == QLatin1String("function column") ? QStringLiteral("price") : QStringLiteral("1.5"));
        } else if (where == QLatin1String("formula") || where == QLatin1String("no formula")) {
            QTest::mouseClick(dialog->ui->testFormulaCheckBox, Qt::LeftButton);
            if (where == QLatin1String("formula"))
                QTest::keyClicks(dialog->ui->formulaTextEdit, QStringLiteral("col[qty] * 2"));
        } else {
            // The tests are off: writing the field reads no row, only the button does.
            row_field->setText(typed);
        }
        const QStringList used{QStringLiteral("def udf_kept(x):\n    return x\n")};
        dialog->arr_used_udf = used;
        DataPrepC::set_warning_filter(QStringLiteral("error"));
        QVERIFY(reported.isEmpty());
        if (where == QLatin1String("previous")) {
            QTest::mouseClick(dialog->ui->prevRowTestFuncToolButton, Qt::LeftButton);
        } else if (where == QLatin1String("next")) {
            QTest::mouseClick(dialog->ui->nextRowTestFormulaToolButton, Qt::LeftButton);
        } else {
            row_field->setFocus();
            QTest::keyClick(row_field, Qt::Key_A, Qt::ControlModifier);
            if (typed.isEmpty())
                QTest::keyClick(row_field, Qt::Key_Backspace);
            else
                QTest::keyClicks(row_field, typed);
        }
        QCOMPARE(reported.size(), reports);
        for (const QString &report : std::as_const(reported))
            QCOMPARE(report, QStringLiteral("RowNumberError: Not a row number: '%1'").arg(typed));
        QCOMPARE(row_field->text(), field);
        QCOMPARE(result->text(), shown);
        QCOMPARE(dialog->arr_used_udf, used);
        // A row that was read and tested sets the filter back to "always"; one that was not leaves it.
        QCOMPARE(DataPrepC::warning_filter(), where == QLatin1String("function column") ? QStringLiteral("always")
                                                                                        : QStringLiteral("error"));
    }

    void composing_replaces_the_marker_at_the_cursor_and_appends_otherwise()
    {
        choose("MATH", "POWER");
        dialog->arr_param_combo[1]->setCurrentText(QStringLiteral("2"));
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("POWER(___number___, 2)"));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), QStringLiteral("POWER_2"));
        // Cursor inside the marker: the next call replaces it.
        QTextCursor cursor = dialog->ui->formulaTextEdit->textCursor();
        cursor.setPosition(9);
        dialog->ui->formulaTextEdit->setTextCursor(cursor);
        choose("MATH", "ABS");
        dialog->arr_param_combo[0]->setCurrentText(QStringLiteral("qty"));
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("POWER(ABS(col[qty]), 2)"));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), QStringLiteral("POWER_2_ABS_qty"));
        // Cursor at the end: appended after a plus; a name typed by the user is kept.
        QTest::keyClicks(dialog->ui->newColumnNameLineEdit, QStringLiteral("x"));
        dialog->ui->formulaTextEdit->moveCursor(QTextCursor::End);
        choose("MATH", "ABS");
        dialog->arr_param_combo[0]->setCurrentText(QStringLiteral("price"));
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("POWER(ABS(col[qty]), 2) + \nABS(col[price])"));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), QStringLiteral("POWER_2_ABS_qtyx"));
        QCOMPARE(dialog->get_formula_text(), QStringLiteral("POWER(ABS(col[qty]), 2) + ABS(col[price])"));
    }

    // A user-defined function keeps its "UDF_" in the call, but not in the proposed name.
    void udf_call_proposes_its_name_without_the_prefix()
    {
        QVERIFY(UdfStore::save(QStringLiteral("udf_one"), QStringLiteral("def udf_one(x):\n    return x\n")));
        dialog = std::make_unique<FormulaDialog>(nullptr, &state, sample_frame());
        dialog->show();
        UdfStore::remove(QStringLiteral("udf_one"));
        choose("USER DEFINED (UDF)", "UDF_ONE");
        QCOMPARE(dialog->arr_param_combo.size(), 1);
        type_param(0, QStringLiteral("2"));
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("UDF_ONE(2)"));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), QStringLiteral("ONE_2"));
    }

    // Every "UDF_" of the name is left out of the proposed name, not only the leading one.
    void udf_name_holding_the_prefix_twice()
    {
        QVERIFY(UdfStore::save(QStringLiteral("udf_a_udf_b"), QStringLiteral("def udf_a_udf_b(x):\n    return x\n")));
        const auto forget = qScopeGuard([] { UdfStore::remove(QStringLiteral("udf_a_udf_b")); });
        dialog = std::make_unique<FormulaDialog>(nullptr, &state, sample_frame());
        dialog->show();
        choose("USER DEFINED (UDF)", "UDF_A_UDF_B");
        type_param(0, QStringLiteral("2"));
        QTest::mouseClick(dialog->ui->addFunctionPushButton, Qt::LeftButton);
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("UDF_A_UDF_B(2)"));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), QStringLiteral("A_B_2"));
    }

    // The cut applies to the whole proposed name: for a call added to a formula, the name the
    // field held, an underscore and the call's own name together.
    void generated_column_names_stop_at_fifty_characters_data()
    {
        QTest::addColumn<int>("typed");
        // Characters of the name the field holds when the call is added to a formula; -1: the
        // first call, into an empty formula.
        QTest::addColumn<int>("earlier");
        QTest::addColumn<int>("shown");
        QTest::newRow("sixty") << 60 << -1 << 50;
        QTest::newRow("exactly fifty") << 44 << -1 << 50;
        QTest::newRow("fifty-one") << 45 << -1 << 50;
        QTest::newRow("short") << 3 << -1 << 9;
        QTest::newRow("second call, exactly fifty") << 3 << 40 << 50;
        QTest::newRow("second call, fifty-one") << 3 << 41 << 50;
        QTest::newRow("second call, short") << 3 << 5 << 15;
        QTest::newRow("second call, empty field") << 3 << 0 << 10;
    }
    void generated_column_names_stop_at_fifty_characters()
    {
        QFETCH(int, typed);
        QFETCH(int, earlier);
        QFETCH(int, shown);
        QString expected = QStringLiteral("UPPER_") + QString(typed, QLatin1Char('a'));
        if (earlier >= 0) {
            dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("1"));
            dialog->ui->formulaTextEdit->moveCursor(QTextCursor::End);
            // Written by the program, as an earlier Add writes it: the naming goes on.
            dialog->ui->newColumnNameLineEdit->setText(QString(earlier, QLatin1Char('n')));
            expected = QString(earlier, QLatin1Char('n')) + QLatin1Char('_') + expected;
        }
        choose("TEXT", "UPPER");
        type_param(0, QString(typed, QLatin1Char('a')));
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), expected.left(shown));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text().size(), shown);
    }

    // The fifty are characters as the user sees them: one written with two UTF-16 units (an
    // emoji) counts once and is kept whole or left out whole, never cut in two.
    void generated_column_names_count_whole_characters_data()
    {
        QTest::addColumn<int>("letters");  // letters typed before the emoji
        QTest::addColumn<QString>("shown");
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        // UPPER_ (6) + 43 letters + the emoji: 50 characters, 51 units.
        QTest::newRow("emoji as the fiftieth character")
            << 43 << QStringLiteral("UPPER_") + QString(43, QLatin1Char('a')) + emoji;
        QTest::newRow("emoji as the fifty-first character")
            << 44 << QStringLiteral("UPPER_") + QString(44, QLatin1Char('a'));
    }
    void generated_column_names_count_whole_characters()
    {
        QFETCH(int, letters);
        QFETCH(QString, shown);
        choose("TEXT", "UPPER");
        dialog->arr_param_combo[0]->setCurrentText(QString(letters, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600"));
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), shown);
    }

    // Where a call goes in a formula that already has text: over the selection, over the
    // missing-parameter marker around a bare cursor, else after a plus on a new line.
    void adding_a_call_to_a_typed_formula_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected");
        const QString call = QStringLiteral("ABS(col[qty])");
        const QString marked = QStringLiteral("X(___value___)");
        QTest::newRow("just after the leading underscores") << marked << 5 << 5 << "X(" + call + ")";
        QTest::newRow("just before the trailing underscores") << marked << 10 << 10 << "X(" + call + ")";
        QTest::newRow("inside the leading underscores") << marked << 3 << 3 << marked + " + \n" + call;
        QTest::newRow("inside the trailing underscores") << marked << 11 << 11 << marked + " + \n" + call;
        QTest::newRow("marker at the start") << "___value___ + 1" << 4 << 4 << call + " + 1";
        QTest::newRow("no marker") << "1 + 2" << 1 << 1 << "1 + 2 + \n" + call;
        QTest::newRow("selection") << "1 + 2 + 3" << 4 << 5 << "1 + " + call + " + 3";
        QTest::newRow("selection to the end") << "1 + 2" << 4 << 5 << "1 + " + call;
    }
    void adding_a_call_to_a_typed_formula()
    {
        QFETCH(QString, formula);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, expected);
        dialog->ui->formulaTextEdit->setPlainText(formula);
        QTextCursor cursor = dialog->ui->formulaTextEdit->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        dialog->ui->formulaTextEdit->setTextCursor(cursor);
        choose("MATH", "ABS");
        dialog->arr_param_combo[0]->setCurrentText(QStringLiteral("qty"));
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), expected);
        // The name field was empty: the proposed name starts with an underscore.
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), QStringLiteral("_ABS_qty"));
        QVERIFY(!dialog->ui->addFunctionGroupBox->isVisible());
        QCOMPARE(dialog->focusWidget(), static_cast<QWidget *>(dialog->ui->searchLineEdit));
    }

    // Text that reads like markup (a tag or an entity before the first line break) stays as it
    // was typed when Add writes the formula: it is a formula, never rich text.
    void adding_keeps_markup_like_text_as_typed_data()
    {
        QTest::addColumn<QString>("typed_formula");  // typed into the formula box before Add
        QTest::addColumn<QString>("value");          // typed into the first parameter of ABS
        QTest::addColumn<QString>("expected");
        QTest::newRow("tag in a typed formula") << "REPLACE(col[name], '<br>', ' ')" << "qty"
                                                << "REPLACE(col[name], '<br>', ' ') + \nABS(col[qty])";
        QTest::newRow("entity in a typed formula") << "'a &lt; b'" << "qty" << "'a &lt; b' + \nABS(col[qty])";
        QTest::newRow("tag in the first call") << "" << "<b>x</b>" << "ABS('<b>x</b>')";
    }
    void adding_keeps_markup_like_text_as_typed()
    {
        QFETCH(QString, typed_formula);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QTest::keyClicks(dialog->ui->formulaTextEdit, typed_formula);
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), typed_formula);
        choose("MATH", "ABS");
        type_param(0, value);
        QTest::mouseClick(dialog->ui->addFunctionPushButton, Qt::LeftButton);
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), expected);
        QCOMPARE(dialog->get_formula_text(), QString(expected).remove(QLatin1Char('\n')));
    }

    // Values from the table and results of the user's code are shown as they stand: a cell that
    // holds markup is not drawn as rich text in the parameter's test value nor in any result.
    void values_with_markup_are_shown_as_they_stand()
    {
        const QString cell = QStringLiteral("<b>ant</b> &amp; bee");
        dialog = std::make_unique<FormulaDialog>(
            nullptr, &state, DataFrame::make({"name"}, {Column::from_qstrings({cell})}));
        dialog->show();
        QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);
        choose("MATH", "ABS");
        type_param(0, QStringLiteral("name"));
        QLabel *test_value = dialog->arr_param_test_label.at(0);
        QCOMPARE(test_value->text(), cell);
        QVERIFY(shows_text_as_it_stands(test_value));
        // The function test's result names the call and the value on one line.
        choose("TEXT", "LOWER");
        QTest::mouseClick(dialog->ui->testFunctionCheckBox, Qt::LeftButton);
        QVERIFY(dialog->ui->testFunctionCheckBox->isChecked());
        type_param(0, QStringLiteral("name"));
        QCOMPARE(dialog->ui->testFunctionResultLabel->text(), QStringLiteral("LOWER(col[name]) = ") + cell);
        QVERIFY(shows_text_as_it_stands(dialog->ui->testFunctionResultLabel));

        QTest::mouseClick(dialog->ui->testFormulaCheckBox, Qt::LeftButton);
        QTest::keyClicks(dialog->ui->formulaTextEdit, QStringLiteral("col[name]"));
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" = ") + cell);
        QVERIFY(shows_text_as_it_stands(dialog->ui->testFormulaResultLabel));

        QTest::mouseClick(dialog->ui->addUDFPushButton, Qt::LeftButton);
        dialog->udf_code_text_edit->setPlainText(
            QStringLiteral("def udf_tagged(x: int) -> str:\n    return '<i>' + str(x) + '</i>'"));
        dialog->ui->testUDFLineEdit->clear();
        QTest::keyClicks(dialog->ui->testUDFLineEdit, QStringLiteral("udf_tagged(7)"));
        QTest::mouseClick(dialog->ui->runUDFPushButton, Qt::LeftButton);
        QCOMPARE(dialog->ui->udfTestResultLabel->text(), QStringLiteral("<i>7</i>"));
        QVERIFY(shows_text_as_it_stands(dialog->ui->udfTestResultLabel));
    }

    // A user-defined function's description comes from its own code: markup in it is shown as
    // it stands in the details, which keep their lines.
    void udf_details_with_markup_are_shown_as_they_stand()
    {
        QVERIFY(UdfStore::save(QStringLiteral("udf_wrap"),
                               QStringLiteral("def udf_wrap(x: str) -> str:\n    \"\"\"\n    Wraps x in <b> tags\n"
                                              "    :param x: the text\n    \"\"\"\n    return '<b>' + x + '</b>'\n")));
        const auto forget = qScopeGuard([] { UdfStore::remove(QStringLiteral("udf_wrap")); });
        dialog = std::make_unique<FormulaDialog>(nullptr, &state, sample_frame());
        dialog->show();
        choose("USER DEFINED (UDF)", "UDF_WRAP");
        QLabel *details = dialog->ui->functionDescriptionLabel;
        QVERIFY(details->isVisible());
        QVERIFY2(details->text().startsWith(QLatin1String("Wraps x in <b> tags  \nReturn Type: ")), qPrintable(details->text()));
        QVERIFY(shows_text_as_it_stands(details));
    }

    // Add writes the formula as a change of its text: with the formula test on, the result
    // shown is that of the formula with the call just added, first call and appended one alike.
    void adding_a_call_runs_the_formula_test()
    {
        QTest::mouseClick(dialog->ui->testFormulaCheckBox, Qt::LeftButton);
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" "));
        choose("MATH", "ABS");
        type_param(0, QStringLiteral("qty"));
        QTest::mouseClick(dialog->ui->addFunctionPushButton, Qt::LeftButton);
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("ABS(col[qty])"));
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" = 3"));
        choose("MATH", "ABS");
        type_param(0, QStringLiteral("price"));
        QTest::mouseClick(dialog->ui->addFunctionPushButton, Qt::LeftButton);
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("ABS(col[qty]) + \nABS(col[price])"));
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" = 4.5"));
    }

    // Calls built from the parameter rows: no parameters, skipped optional and cleared rows,
    // one marker per missing required parameter.
    void calls_from_the_parameter_rows()
    {
        choose("DATE TIME", "NOW");
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("NOW()"));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), QStringLiteral("NOW"));

        // Building the call only reads the rows: the formula, the name, the rows and the
        // group stay as they are.
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("1 + 2"));
        choose("MATH", "POWER");
        dialog->arr_param_combo[1]->setCurrentText(QStringLiteral("3"));
        const QString name_before = dialog->ui->newColumnNameLineEdit->text();
        QCOMPARE(dialog->_build_function(), (std::tuple<QString, bool, QString>{"POWER(___number___, 3)", false, "POWER_3"}));
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("1 + 2"));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), name_before);
        QCOMPARE(item_texts(dialog->arr_param_combo[0]).first(), dialog->arr_param_combo[0]->currentText());
        QCOMPARE(dialog->arr_param_combo[1]->currentText(), QStringLiteral("3"));
        QVERIFY(dialog->ui->addFunctionGroupBox->isVisible());

        dialog->ui->formulaTextEdit->clear();
        choose("MATH", "POWER");
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("POWER(___number___, ___exponent___)"));
        // Required parameters without a value: the call is incomplete.
        QVERIFY(!std::get<1>(dialog->_build_function()));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), QStringLiteral("POWER"));

        dialog->ui->formulaTextEdit->clear();
        choose("MATH", "POWER");
        dialog->arr_param_combo[0]->setCurrentText(QString());
        dialog->arr_param_combo[1]->setCurrentText(QStringLiteral("2"));
        // A cleared required row is skipped, not missing: the call counts as complete.
        QVERIFY(std::get<1>(dialog->_build_function()));
        QCOMPARE(dialog->_build_function(), (std::tuple<QString, bool, QString>{"POWER(2)", true, "POWER_2"}));
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("POWER(2)"));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), QStringLiteral("POWER_2"));

        // An optional parameter left on its first item between two given ones leaves no trace.
        for (VTLFunction &f : dialog->dpc->arr_f)
            if (f.name == QLatin1String("ABS"))
                f.arr_param = {{"!a", "Any", "A"}, {"b", "Any", "B"}, {"!c", "Any", "C"}};
        dialog->ui->formulaTextEdit->clear();
        choose("MATH", "ABS");
        QCOMPARE(dialog->arr_param_combo.size(), 3);
        dialog->arr_param_combo[0]->setCurrentText(QStringLiteral("price"));
        dialog->arr_param_combo[2]->setCurrentText(QStringLiteral("2"));
        dialog->ui->addFunctionPushButton->click();
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("ABS(col[price], 2)"));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), QStringLiteral("ABS_price_2"));
        // Missing parameters do not hold Add up, and nothing is said about them here.
        QVERIFY(boxes.isEmpty());
    }

    void ok_checks_before_accepting_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QList<int>>("replies");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("accepted");
        // The text of the first box shown, and the formula recorded when accepted.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("recorded");
        const QList<int> none;
        // Error boxes of user errors open with the message box's own first line.
        const QString no_formula = QStringLiteral("An error occurred:\n\nThere is no formula to add.\nPlease add functions to build the "
                                                  "formula ortype one inside the final formula text box.");
        const QString missing = QStringLiteral(
            "Looks like a required parameter is missing.Your formula will probably fail.\n\nYou can do one of the "
            "following to replace the missing parameter(s) shown between ___\n\n1) Manually type a fixed value\n2) "
            "Replace with a column, col[column name]\n3) Click on the missing parameter name and then click to add "
            "another function which will automatically replace\n\nWould you like to try running the formula as-is "
            "anyways?");
        QTest::newRow("nothing") << "" << "c" << none << QStringList{"Error"} << false << no_formula << "";
        // The checks run in their order and the first that stops ends the press.
        QTest::newRow("no formula and no column name") << "" << "" << none << QStringList{"Error"} << false << no_formula
                                                       << "";
        QTest::newRow("missing parameter and no column name")
            << "ABS(___number___)" << "" << none << QStringList{"Error"} << false
            << "An error occurred:\n\nPlease enter a new column name for the formula." << "";
        QTest::newRow("missing parameter, then overwrite")
            << "ABS(___number___)" << "qty" << QList<int>{QMessageBox::Yes, QMessageBox::Yes}
            << QStringList{"Required parameter is missing", "Overwrite column"} << true << missing << "ABS(___number___)";
        QTest::newRow("missing parameter refused, no overwrite question")
            << "ABS(___number___)" << "qty" << QList<int>{QMessageBox::No} << QStringList{"Required parameter is missing"}
            << false << missing << "";
        // Blanks and line breaks are a formula, not an empty box: accepted, recorded as the empty
        // text; without a column name it is the name that is missing.
        QTest::newRow("only blanks") << "  \n " << "c" << none << QStringList{} << true << "" << "";
        QTest::newRow("only blanks and no column name")
            << "  \n " << "" << none << QStringList{"Error"} << false
            << "An error occurred:\n\nPlease enter a new column name for the formula." << "";
        QTest::newRow("no column name") << "1 + 1" << "" << none << QStringList{"Error"} << false
                                        << "An error occurred:\n\nPlease enter a new column name for the formula."
                                        << "";
        QTest::newRow("missing parameter, no") << "ABS(___number___)" << "c" << QList<int>{QMessageBox::No}
                                               << QStringList{"Required parameter is missing"} << false << missing
                                               << "";
        QTest::newRow("missing parameter, yes") << "ABS(___number___)" << "c" << QList<int>{QMessageBox::Yes}
                                                << QStringList{"Required parameter is missing"} << true << missing
                                                << "ABS(___number___)";
        QTest::newRow("marker at the start") << "___number___ + 1" << "c" << QList<int>{QMessageBox::No}
                                             << QStringList{"Required parameter is missing"} << false << missing
                                             << "";
        QTest::newRow("overwrite, no") << "1" << "qty" << QList<int>{QMessageBox::No} << QStringList{"Overwrite column"}
                                       << false << "qty column already exists. Overwrite with formula result?" << "";
        QTest::newRow("overwrite, yes") << "1" << "qty" << QList<int>{QMessageBox::Yes}
                                        << QStringList{"Overwrite column"} << true
                                        << "qty column already exists. Overwrite with formula result?" << "1";
        QTest::newRow("other case is no overwrite") << "1" << "QTY" << none << QStringList{} << true << "" << "1";
        // The name is checked as typed: blanks alone are a name, and blanks around a column's
        // name make another name, so neither stops the press nor asks about overwriting.
        QTest::newRow("name of blanks only") << "1" << "   " << none << QStringList{} << true << "" << "1";
        QTest::newRow("blanks around a column's name") << "1" << " qty " << none << QStringList{} << true << "" << "1";
        QTest::newRow("lines joined, ends trimmed") << " \n A +\nB + \nC \n" << "c" << none << QStringList{} << true
                                                    << "" << "A +B + C";
    }
    void ok_checks_before_accepting()
    {
        QFETCH(QString, formula);
        QFETCH(QString, column);
        QFETCH(QList<int>, replies);
        QFETCH(QStringList, titles);
        QFETCH(bool, accepted);
        QFETCH(QString, text);
        QFETCH(QString, recorded);
        for (int reply : replies)
            answers << QMessageBox::StandardButton(reply);
        dialog->ui->formulaTextEdit->setPlainText(formula);
        dialog->ui->newColumnNameLineEdit->setText(column);
        dialog->ui->okPushButton->click();
        QStringList shown;
        for (const ShownBox &box : boxes)
            shown << box.title;
        QCOMPARE(shown, titles);
        if (!boxes.isEmpty()) {
            QCOMPARE(boxes.first().text, text);
            // Errors are error boxes; both questions default to Yes.
            const bool error = titles.first() == QLatin1String("Error");
            const std::optional<QPixmap> &kind = error ? dialog->alertbox->err_pixmap : dialog->alertbox->question_pixmap;
            QVERIFY(kind && !kind->isNull());
            QVERIFY(dialog->alertbox->err_pixmap->toImage() != dialog->alertbox->question_pixmap->toImage());
            QCOMPARE(boxes.first().picture, kind->toImage());
        }
        // Both questions offer Yes and No, with Yes as the default.
        for (const ShownBox &box : std::as_const(boxes)) {
            if (box.title == QLatin1String("Error"))
                continue;
            QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(box.default_button, QMessageBox::Yes);
        }
        QCOMPARE(dialog->result() == QDialog::Accepted, accepted);
        QCOMPARE(dialog->isVisible(), !accepted);
        if (accepted)
            QCOMPARE(dialog->get_formula_text(), recorded);
        // A stop leaves the formula as it was.
        if (!accepted)
            QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), formula);
    }

    void ok_adds_the_pending_function()
    {
        choose("MATH", "ABS");
        dialog->arr_param_combo[0]->setCurrentText(QStringLiteral("qty"));
        dialog->ui->okPushButton->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->get_formula_text(), QStringLiteral("ABS(col[qty])"));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), QStringLiteral("ABS_qty"));
        QVERIFY(dialog->arr_used_udf.isEmpty());
    }

    // A pending call with a required parameter left empty is added first, then asked about;
    // No keeps the dialog open with the call and its proposed name in place.
    void ok_with_a_pending_call_missing_a_parameter()
    {
        choose("MATH", "ABS");
        answers << QMessageBox::No;
        dialog->ui->okPushButton->click();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Required parameter is missing"));
        QCOMPARE(boxes.first().picture, dialog->alertbox->question_pixmap->toImage());
        QCOMPARE(boxes.first().default_button, QMessageBox::Yes);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->result() != QDialog::Accepted);
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("ABS(___number___)"));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), QStringLiteral("ABS"));
    }

    // Cancel, Escape and closing the window reject the dialog without any question.
    void cancel_escape_and_close_reject_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("cancel button") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("close") << 2;
    }
    void cancel_escape_and_close_reject()
    {
        QFETCH(int, how);
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("1 + 1"));
        dialog->ui->newColumnNameLineEdit->setText(QStringLiteral("c"));
        dialog->setResult(-1);
        if (how == 0)
            QTest::mouseClick(dialog->ui->cancelPushButton, Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            dialog->close();
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
        QVERIFY(boxes.isEmpty());
    }

    // A formula box of blanks is not empty: OK adds no pending call to it and proposes no
    // column name; with a name typed the blanks are accepted as the (empty) formula.
    void ok_adds_no_pending_function_to_blanks_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("no column name") << "" << QStringList{"Error"};
        QTest::newRow("column name typed") << "c" << QStringList{};
    }
    void ok_adds_no_pending_function_to_blanks()
    {
        QFETCH(QString, column);
        QFETCH(QStringList, titles);
        QTest::keyClicks(dialog->ui->newColumnNameLineEdit, column);
        dialog->ui->formulaTextEdit->setFocus();
        QTest::keyClicks(dialog->ui->formulaTextEdit, QStringLiteral("  "));
        QTest::keyClick(dialog->ui->formulaTextEdit, Qt::Key_Return);
        QTest::keyClicks(dialog->ui->formulaTextEdit, QStringLiteral(" "));
        choose("MATH", "ABS");
        dialog->arr_param_combo[0]->setCurrentText(QStringLiteral("qty"));
        QTest::mouseClick(dialog->ui->okPushButton, Qt::LeftButton);
        QStringList shown;
        for (const ShownBox &box : std::as_const(boxes))
            shown << box.title;
        QCOMPARE(shown, titles);
        QCOMPARE(dialog->ui->formulaTextEdit->toPlainText(), QStringLiteral("  \n "));
        QCOMPARE(dialog->ui->newColumnNameLineEdit->text(), column);
        // Add hides the function's box; it is still there (an accepted dialog hides as a whole).
        QVERIFY(!dialog->ui->addFunctionGroupBox->isHidden());
        QCOMPARE(dialog->result() == QDialog::Accepted, titles.isEmpty());
        if (titles.isEmpty())
            QCOMPARE(dialog->get_formula_text(), QString());
        else
            QCOMPARE(boxes.first().text, QStringLiteral("An error occurred:\n\nPlease enter a new column name for the formula."));
    }

    void udf_registered_used_edited_and_deleted()
    {
        // Register from the template.
        dialog->ui->addUDFPushButton->click();
        QVERIFY(dialog->ui->udfGroupBox->isVisible());
        QVERIFY(!dialog->ui->functionsTreeWidget->isVisible());
        QVERIFY(!dialog->ui->okPushButton->isVisible());
        QCOMPARE(dialog->udf_code_text_edit->toPlainText(), kUdfTemplate);
        dialog->ui->runUDFPushButton->click();
        // The default test line's value as Python's str writes a float: the shortest text that
        // reads back as the same number.
        char sine[64];
        const auto written = std::to_chars(sine, sine + sizeof sine, std::sin(123.0));
        QCOMPARE(dialog->ui->udfTestResultLabel->text(), QString::fromLatin1(sine, written.ptr - sine));
        const QString tested = dialog->ui->udfTestResultLabel->text();
        dialog->ui->registerUDFPushButton->click();
        QCOMPARE(boxes.last().title, QStringLiteral("UDF Saved"));
        QCOMPARE(boxes.last().text, QStringLiteral("UDF_MY_SINE() has been saved."));
        // The label still shows the last test's result after the save.
        QCOMPARE(dialog->ui->udfTestResultLabel->text(), tested);
        QVERIFY(!dialog->ui->udfGroupBox->isVisible());
        QVERIFY(dialog->ui->functionsTreeWidget->isVisible());
        QVERIFY(!dialog->ui->addFunctionGroupBox->isVisible());
        QVERIFY(!dialog->ui->editUDFPushButton->isVisible());
        QVERIFY(!dialog->ui->deleteUDFPushButton->isVisible());
        QVERIFY(find_function(dialog->ui->functionsTreeWidget, "USER DEFINED (UDF)", "UDF_MY_SINE"));

        // Use it: only its code is recorded.
        choose("USER DEFINED (UDF)", "UDF_MY_SINE");
        QVERIFY(dialog->ui->editUDFPushButton->isVisible());
        QVERIFY(dialog->ui->deleteUDFPushButton->isVisible());
        QCOMPARE(dialog->arr_param_label[0]->text(), QStringLiteral("some_number :"));

        // Edit: a failing line is selected; a rename onto another stored function asks first.
        dialog->ui->editUDFPushButton->click();
        QVERIFY(dialog->ui->udfGroupBox->isVisible());
        QCOMPARE(dialog->udf_code_text_edit->toPlainText(), kUdfTemplate);
        dialog->udf_code_text_edit->setPlainText(
            QStringLiteral("def udf_my_sine(x):\n    return x * 2\n\nraise ValueError('bad')\n"));
        dialog->ui->runUDFPushButton->click();
        QCOMPARE(dialog->udf_code_text_edit->textCursor().selectedText(), QStringLiteral("raise ValueError('bad')"));
        dialog->udf_code_text_edit->setPlainText(QStringLiteral("def udf_Twice(x):\n    return x * 2\n"));
        dialog->ui->registerUDFPushButton->click();
        QCOMPARE(dialog->ui->udfTestResultLabel->text(), QStringLiteral("UDF name must bu all small letters. E.g. udf_twice"));
        QVERIFY(!UdfStore::names().contains(QStringLiteral("udf_twice"), Qt::CaseInsensitive));
        QVERIFY(dialog->ui->udfGroupBox->isVisible());
        QVERIFY(UdfStore::save(QStringLiteral("udf_other"), QStringLiteral("def udf_other(x):\n    return x\n")));
        dialog->udf_code_text_edit->setPlainText(QStringLiteral("def udf_other(x):\n    return x * 3\n"));
        const int shown = boxes.size();
        answers << QMessageBox::No;
        dialog->ui->registerUDFPushButton->click();
        QCOMPARE(boxes.size(), shown + 1);
        QCOMPARE(boxes.last().title, QStringLiteral("Overwrite UDF?"));
        QCOMPARE(UdfStore::get_code(QStringLiteral("udf_other")), QStringLiteral("def udf_other(x):\n    return x\n"));
        // Saving the edited function under its own name asks nothing.
        dialog->udf_code_text_edit->setPlainText(QStringLiteral("def udf_my_sine(x):\n    return x * 2\n"));
        dialog->ui->registerUDFPushButton->click();
        QCOMPARE(boxes.last().title, QStringLiteral("UDF Saved"));
        QCOMPARE(UdfStore::get_code(QStringLiteral("udf_my_sine")), QStringLiteral("def udf_my_sine(x):\n    return x * 2\n"));
        QVERIFY(!dialog->ui->udfGroupBox->isVisible());
        QVERIFY(!dialog->ui->addFunctionGroupBox->isVisible());
        QVERIFY(!dialog->ui->editUDFPushButton->isVisible());
        QVERIFY(!dialog->ui->deleteUDFPushButton->isVisible());

        // The formula test runs the function through the engine.
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("UDF_MY_SINE(col[qty])"));
        QTest::mouseClick(dialog->ui->testFormulaCheckBox, Qt::LeftButton);
        QCOMPARE(dialog->ui->testFormulaResultLabel->text(), QStringLiteral(" = 6"));

        // Delete: No keeps it, Yes removes it from the store.
        choose("USER DEFINED (UDF)", "UDF_MY_SINE");
        answers << QMessageBox::No;
        dialog->ui->deleteUDFPushButton->click();
        QCOMPARE(boxes.last().title, QStringLiteral("Confirm deleting UDF"));
        QVERIFY(!UdfStore::get_code(QStringLiteral("udf_my_sine")).isEmpty());
        answers << QMessageBox::Yes;
        dialog->ui->deleteUDFPushButton->click();
        QCOMPARE(boxes.last().text, QStringLiteral("UDF UDF_MY_SINE() has been deleted"));
        const ShownBox deleted = boxes.last();
        dialog->alertbox->information(QStringLiteral("untitled"));
        QCOMPARE(deleted.title, boxes.last().title);
        QCOMPARE(deleted.picture, boxes.last().picture);
        QVERIFY(UdfStore::get_code(QStringLiteral("udf_my_sine")).isEmpty());
        UdfStore::remove(QStringLiteral("udf_other"));
    }

    // Editing a UDF puts its group in place of the search row, the tree, the add-function
    // group, the final formula, Add UDF and OK; Cancel stays. Leaving it brings them back,
    // but not the add-function group, which waits for a function to be chosen.
    void udf_editing_mode_swaps_the_catalogue_for_the_editor()
    {
        const auto &ui = dialog->ui;
        choose("MATH", "ABS");
        QVERIFY(ui->addFunctionGroupBox->isVisible());
        const QList<QWidget *> catalogue{ui->searchFrame, ui->functionsTreeWidget, ui->finalFormulaGroupBox,
                                         ui->addUDFPushButton, ui->okPushButton};
        const auto shown = [](const QList<QWidget *> &widgets) {
            QList<bool> states;
            for (const QWidget *w : widgets)
                states << w->isVisible();
            return states;
        };
        QTest::mouseClick(ui->addUDFPushButton, Qt::LeftButton);
        QVERIFY(ui->udfGroupBox->isVisible());
        QCOMPARE(shown(catalogue), QList<bool>(catalogue.size(), false));
        QVERIFY(!ui->addFunctionGroupBox->isVisible());
        QVERIFY(ui->cancelPushButton->isVisible());
        QTest::mouseClick(ui->ignoreUDFPushButton, Qt::LeftButton);
        QVERIFY(!ui->udfGroupBox->isVisible());
        QCOMPARE(shown(catalogue), QList<bool>(catalogue.size(), true));
        QVERIFY(!ui->addFunctionGroupBox->isVisible());
        QVERIFY(ui->cancelPushButton->isVisible());
    }

    // Edit UDF puts the stored code of the chosen function into the editor, whatever it held, and
    // hides Edit and Delete with the catalogue; another function listed before it is not the one
    // opened. Add UDF after it starts a new function again, so saving under a stored name asks
    // first.
    void udf_edit_opens_the_stored_code_and_add_starts_anew()
    {
        const QString stored = QStringLiteral("def udf_twice(x):\n    return x * 2\n");
        QVERIFY(UdfStore::save(QStringLiteral("udf_alpha"), QStringLiteral("def udf_alpha(x):\n    return x\n")));
        QVERIFY(UdfStore::save(QStringLiteral("udf_twice"), stored));
        const auto forget = qScopeGuard([] {
            UdfStore::remove(QStringLiteral("udf_alpha"));
            UdfStore::remove(QStringLiteral("udf_twice"));
        });
        dialog = std::make_unique<FormulaDialog>(nullptr, &state, sample_frame());
        dialog->show();
        const auto &ui = dialog->ui;
        QTest::mouseClick(ui->addUDFPushButton, Qt::LeftButton);
        dialog->udf_code_text_edit->setPlainText(QStringLiteral("def udf_draft(x):\n    return x\n"));
        QTest::mouseClick(ui->ignoreUDFPushButton, Qt::LeftButton);

        choose("USER DEFINED (UDF)", "UDF_TWICE");
        QVERIFY(ui->editUDFPushButton->isVisible() && ui->deleteUDFPushButton->isVisible());
        QTest::mouseClick(ui->editUDFPushButton, Qt::LeftButton);
        QVERIFY(ui->udfGroupBox->isVisible());
        QCOMPARE(dialog->udf_code_text_edit->toPlainText(), stored);
        QVERIFY(dialog->edit_udf_mode);
        QVERIFY(!ui->editUDFPushButton->isVisible());
        QVERIFY(!ui->deleteUDFPushButton->isVisible());

        QTest::mouseClick(ui->ignoreUDFPushButton, Qt::LeftButton);
        // Ignore keeps the editing flag as Edit left it.
        QVERIFY(dialog->edit_udf_mode);
        QTest::mouseClick(ui->addUDFPushButton, Qt::LeftButton);
        QVERIFY(!dialog->edit_udf_mode);
        QCOMPARE(dialog->udf_code_text_edit->toPlainText(), kUdfTemplate);
        dialog->udf_code_text_edit->setPlainText(QStringLiteral("def udf_twice(x):\n    return x * 3\n"));
        boxes.clear();
        answers << QMessageBox::No;
        QTest::mouseClick(ui->registerUDFPushButton, Qt::LeftButton);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Overwrite UDF?"));
        QCOMPARE(boxes.first().text, QStringLiteral("UDF_TWICE already exists.\nWould you like to overwrite?"));
        QCOMPARE(boxes.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(boxes.first().default_button, QMessageBox::No);
        QCOMPARE(UdfStore::get_code(QStringLiteral("udf_twice")), stored);
        QVERIFY(ui->udfGroupBox->isVisible());
    }

    // Deleting a UDF asks first, with No as the default answer; No keeps it.
    void udf_delete_asks_with_no_as_the_default()
    {
        QVERIFY(UdfStore::save(QStringLiteral("udf_keep"), QStringLiteral("def udf_keep(x):\n    return x\n")));
        const auto forget = qScopeGuard([] { UdfStore::remove(QStringLiteral("udf_keep")); });
        dialog = std::make_unique<FormulaDialog>(nullptr, &state, sample_frame());
        dialog->show();
        choose("USER DEFINED (UDF)", "UDF_KEEP");
        answers << QMessageBox::No;
        QTest::mouseClick(dialog->ui->deleteUDFPushButton, Qt::LeftButton);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Confirm deleting UDF"));
        QCOMPARE(boxes.first().text,
                 QStringLiteral("Are you sure that you want to delete the below User Defined Function?\nUDF_KEEP."));
        QCOMPARE(boxes.first().default_button, QMessageBox::No);
        QCOMPARE(boxes.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(!UdfStore::get_code(QStringLiteral("udf_keep")).isEmpty());
    }

    // The editor's messages: an empty test line, a failing test expression, a code the engine
    // refuses, a failing last line; Ignore keeps the text, Add starts from the template again.
    void udf_test_run_messages()
    {
        dialog->ui->addUDFPushButton->click();
        dialog->ui->testUDFLineEdit->clear();
        dialog->ui->runUDFPushButton->click();
        QCOMPARE(dialog->ui->udfTestResultLabel->text(),
                 QStringLiteral("Error: Please enter the name of your udf and the parameters to test with. \nSuch as: "
                                "udf_abc(123)"));

        QTextCursor cursor = dialog->udf_code_text_edit->textCursor();
        cursor.setPosition(7);
        dialog->udf_code_text_edit->setTextCursor(cursor);
        dialog->ui->testUDFLineEdit->setText(QStringLiteral("udf_my_sine('x')"));
        dialog->ui->runUDFPushButton->click();
        // The failure's own text follows the prefix: what was raised, in which code line, and
        // the traceback.
        const QString test_failure = dialog->ui->udfTestResultLabel->text();
        const QString test_prefix = QStringLiteral("Error in your test code: \n");
        QVERIFY2(test_failure.startsWith(test_prefix), qPrintable(test_failure));
        QVERIFY2(test_failure.mid(test_prefix.size()).startsWith(QLatin1String("TypeError (line 9): ")), qPrintable(test_failure));
        QVERIFY2(test_failure.contains(QLatin1String("Traceback (most recent call last):")), qPrintable(test_failure));
        QCOMPARE(dialog->udf_code_text_edit->textCursor().position(), 7);
        QVERIFY(!dialog->udf_code_text_edit->textCursor().hasSelection());

        dialog->udf_code_text_edit->setPlainText(QStringLiteral("x = 1\n"));
        dialog->ui->runUDFPushButton->click();
        QVERIFY2(dialog->ui->udfTestResultLabel->text().startsWith(QLatin1String("Error: ")),
                 qPrintable(dialog->ui->udfTestResultLabel->text()));
        QVERIFY(!dialog->udf_code_text_edit->textCursor().hasSelection());
        // The empty test line is noticed only once the code has run and passed validation.
        const QString refused = dialog->ui->udfTestResultLabel->text();
        dialog->ui->testUDFLineEdit->clear();
        dialog->ui->runUDFPushButton->click();
        QCOMPARE(dialog->ui->udfTestResultLabel->text(), refused);
        dialog->udf_code_text_edit->setPlainText(QStringLiteral("def udf_my_sine(x):\n    return x\n\nraise ValueError('bad')\n"));
        dialog->ui->runUDFPushButton->click();
        QCOMPARE(dialog->udf_code_text_edit->textCursor().selectedText(), QStringLiteral("raise ValueError('bad')"));
        dialog->ui->testUDFLineEdit->setText(QStringLiteral("udf_my_sine('x')"));

        // A failing last line is selected to the end of the text.
        dialog->udf_code_text_edit->setPlainText(
            QStringLiteral("def udf_my_sine(x):\n    return x\nraise ValueError('bad')"));
        dialog->ui->runUDFPushButton->click();
        QCOMPARE(dialog->udf_code_text_edit->textCursor().selectedText(), QStringLiteral("raise ValueError('bad')"));
        QVERIFY(dialog->ui->udfGroupBox->isVisible());

        const QString failure = dialog->ui->udfTestResultLabel->text();
        dialog->ui->ignoreUDFPushButton->click();
        QVERIFY(!dialog->ui->udfGroupBox->isVisible());
        // The result label keeps its text across the mode change.
        QCOMPARE(dialog->ui->udfTestResultLabel->text(), failure);
        QVERIFY(dialog->ui->finalFormulaGroupBox->isVisible());
        QVERIFY(!dialog->ui->addFunctionGroupBox->isVisible());
        QVERIFY(dialog->udf_code_text_edit->toPlainText().endsWith(QLatin1String("raise ValueError('bad')")));
        dialog->ui->addUDFPushButton->click();
        QCOMPARE(dialog->udf_code_text_edit->toPlainText(), kUdfTemplate);
        // Add UDF replaces the code only: the test line and the result label keep their texts.
        QCOMPARE(dialog->ui->testUDFLineEdit->text(), QStringLiteral("udf_my_sine('x')"));
        QCOMPARE(dialog->ui->udfTestResultLabel->text(), failure);
    }

    // Each test run starts from the stored functions and the editor's code: a stored function
    // is callable from the test line, one that was only test-run before is not.
    void udf_test_runs_see_stored_functions_only()
    {
        QVERIFY(UdfStore::save(QStringLiteral("udf_kept"), QStringLiteral("def udf_kept(x):\n    return x * 10\n")));
        dialog->ui->addUDFPushButton->click();
        dialog->udf_code_text_edit->setPlainText(QStringLiteral("def udf_tmp(x):\n    return x + 1\n"));
        dialog->ui->testUDFLineEdit->setText(QStringLiteral("udf_tmp(1)"));
        dialog->ui->runUDFPushButton->click();
        QCOMPARE(dialog->ui->udfTestResultLabel->text(), QStringLiteral("2"));

        dialog->udf_code_text_edit->setPlainText(QStringLiteral("def udf_other(x):\n    return x\n"));
        dialog->ui->testUDFLineEdit->setText(QStringLiteral("udf_kept(2)"));
        dialog->ui->runUDFPushButton->click();
        QCOMPARE(dialog->ui->udfTestResultLabel->text(), QStringLiteral("20"));
        dialog->ui->testUDFLineEdit->setText(QStringLiteral("udf_tmp(1)"));
        dialog->ui->runUDFPushButton->click();
        QVERIFY2(dialog->ui->udfTestResultLabel->text().startsWith(QLatin1String("Error in your test code: \n")),
                 qPrintable(dialog->ui->udfTestResultLabel->text()));
        UdfStore::remove(QStringLiteral("udf_kept"));
    }

    // Code that cannot be run at all (no interpreter to run it in) gives a failure that names no
    // code line: the result label shows it, the editor's cursor stays where it was, nothing is
    // saved and editing goes on.
    void udf_failure_without_a_line_only_shows_its_text()
    {
        const QString python = vantrelcore::PythonSettings::python_exe();
        const auto restore = qScopeGuard([python] { vantrelcore::PythonSettings::set_python_exe(python); });
        vantrelcore::PythonSettings::set_python_exe(udf_dir.filePath(QStringLiteral("no-such-python")));
        dialog->ui->addUDFPushButton->click();
        QTextCursor cursor = dialog->udf_code_text_edit->textCursor();
        cursor.setPosition(7);
        dialog->udf_code_text_edit->setTextCursor(cursor);
        const QString hint = dialog->ui->udfTestResultLabel->text();
        const int shown = boxes.size();
        for (QPushButton *button : {dialog->ui->runUDFPushButton, dialog->ui->registerUDFPushButton}) {
            dialog->ui->udfTestResultLabel->setText(hint);
            button->click();
            const QString failure = dialog->ui->udfTestResultLabel->text();
            QVERIFY2(failure != hint && !failure.isEmpty(), qPrintable(button->objectName()));
            QVERIFY2(!failure.contains(QLatin1String("line ")), qPrintable(failure));
            QCOMPARE(dialog->udf_code_text_edit->textCursor().position(), 7);
            QVERIFY(!dialog->udf_code_text_edit->textCursor().hasSelection());
            QVERIFY(dialog->ui->udfGroupBox->isVisible());
        }
        QCOMPARE(boxes.size(), shown);
        QVERIFY(UdfStore::get_code(QStringLiteral("udf_my_sine")).isEmpty());
    }

    // A failure text selects the code line it names: the first "line " up to the next ")",
    // the number read with blanks and a sign allowed; a line outside the code selects all of it;
    // any other text only goes into the result label and leaves the cursor where it was.
    void udf_failure_text_selects_the_line_it_names_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("selected");  // "-" for no selection at all
        const QString all = QStringLiteral("first\nsecond\nthird").replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
        QTest::newRow("first line") << "NameError (line 1): x" << "first";
        QTest::newRow("middle line") << "NameError (line 2): x" << "second";
        QTest::newRow("last line, to the end") << "NameError (line 3): x" << "third";
        QTest::newRow("blanks and a sign") << "NameError (line  +2 ): x" << "second";
        QTest::newRow("first mention wins") << "E (line 1): see line 3) and (line 2)" << "first";
        QTest::newRow("line 0") << "E (line 0): x" << all;
        QTest::newRow("below 0") << "E (line -2): x" << all;
        QTest::newRow("beyond the last") << "E (line 9): x" << all;
        QTest::newRow("beyond an int") << "E (line 99999999999): x" << all;
        QTest::newRow("below an int") << "E (line -99999999999): x" << all;
        QTest::newRow("no line") << "ValueError: bad input" << "-";
        QTest::newRow("no bracket after it") << "ValueError (line 2: bad" << "-";
        QTest::newRow("no number") << "ValueError (line two): bad" << "-";
        QTest::newRow("bracket before it only") << "ValueError) at line 2" << "-";
    }
    void udf_failure_text_selects_the_line_it_names()
    {
        QFETCH(QString, failure);
        QFETCH(QString, selected);
        dialog->ui->addUDFPushButton->click();
        const QString code = QStringLiteral("first\nsecond\nthird");
        dialog->udf_code_text_edit->setPlainText(code);
        QTextCursor cursor = dialog->udf_code_text_edit->textCursor();
        cursor.setPosition(4);
        dialog->udf_code_text_edit->setTextCursor(cursor);
        // The user stays where they were typing: selecting the line moves no focus.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        dialog->ui->testUDFLineEdit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), dialog->ui->testUDFLineEdit);
        dialog->_highlight_error(code, failure);
        QCOMPARE(dialog->ui->udfTestResultLabel->text(), failure);
        QCOMPARE(QApplication::focusWidget(), dialog->ui->testUDFLineEdit);
        const QTextCursor after = dialog->udf_code_text_edit->textCursor();
        if (selected == QLatin1String("-")) {
            QVERIFY(!after.hasSelection());
            QCOMPARE(after.position(), 4);
        } else {
            QCOMPARE(after.selectedText(), selected);
        }
        QCOMPARE(dialog->udf_code_text_edit->toPlainText(), code);
    }

    // Code that cannot run fails Test Run and a save alike: a syntax error or an error raised at
    // the top level shows the engine's failure text and selects the code line it names; a save
    // then stores nothing and shows no box, and editing goes on with the code as typed.
    void udf_code_that_cannot_run_selects_its_line_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");  // how the result label starts
        QTest::addColumn<QString>("selected");
        const QString syntax = QStringLiteral("def udf_bad(x):\n    return x +\n\ny = 1\n");
        const QString raised = QStringLiteral("def udf_bad(x):\n    return x\nraise ValueError('no')\ny = 1\n");
        QTest::newRow("syntax error, test run") << "runUDFPushButton" << syntax << "SyntaxError (line 2)" << "    return x +";
        QTest::newRow("syntax error, save") << "registerUDFPushButton" << syntax << "SyntaxError (line 2)" << "    return x +";
        QTest::newRow("raised, save") << "registerUDFPushButton" << raised << "ValueError (line 3)"
                                      << "raise ValueError('no')";
    }
    void udf_code_that_cannot_run_selects_its_line()
    {
        QFETCH(QString, button);
        QFETCH(QString, code);
        QFETCH(QString, error);
        QFETCH(QString, selected);
        QTest::mouseClick(dialog->ui->addUDFPushButton, Qt::LeftButton);
        dialog->udf_code_text_edit->setPlainText(code);
        const int shown = boxes.size();
        QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY2(dialog->ui->udfTestResultLabel->text().startsWith(error), qPrintable(dialog->ui->udfTestResultLabel->text()));
        QCOMPARE(dialog->udf_code_text_edit->textCursor().selectedText(), selected);
        QCOMPARE(dialog->udf_code_text_edit->toPlainText(), code);
        QCOMPARE(boxes.size(), shown);
        QVERIFY(UdfStore::get_code(QStringLiteral("udf_bad")).isEmpty());
        QVERIFY(dialog->ui->udfGroupBox->isVisible());
        QVERIFY(!dialog->ui->functionsTreeWidget->isVisible());
    }

    // A function whose stored file went away cannot be deleted: the box says so.
    void udf_delete_refused_by_the_store()
    {
        QVERIFY(UdfStore::save(QStringLiteral("udf_vanished"), QStringLiteral("def udf_vanished(x):\n    return x\n")));
        auto fresh = std::make_unique<FormulaDialog>(nullptr, &state, sample_frame());
        fresh->show();
        QTreeWidgetItem *item = find_function(fresh->ui->functionsTreeWidget, "USER DEFINED (UDF)", "UDF_VANISHED");
        QVERIFY(item);
        item->setSelected(true);
        QVERIFY(UdfStore::remove(QStringLiteral("udf_vanished")));
        answers << QMessageBox::Yes;
        fresh->ui->deleteUDFPushButton->click();
        QCOMPARE(boxes.last().text,
                 QStringLiteral("Could not delete UDF UDF_VANISHED(). \n\nPlease try to close and re-open formula dialog."));
        // An information box with no title of its own: the one any untitled information box has.
        const ShownBox refused = boxes.last();
        fresh->alertbox->information(QStringLiteral("untitled"));
        QCOMPARE(refused.title, boxes.last().title);
        QCOMPARE(refused.picture, boxes.last().picture);
        QVERIFY(find_function(fresh->ui->functionsTreeWidget, "USER DEFINED (UDF)", "UDF_VANISHED"));
    }

    // Saving a new function under a stored name asks first, and only Yes replaces it; a store
    // that cannot be written is reported and the editor stays open.
    void udf_save_asks_and_reports()
    {
        QVERIFY(UdfStore::save(QStringLiteral("udf_abc"), QStringLiteral("def udf_abc(x):\n    return x\n")));
        dialog->ui->addUDFPushButton->click();
        dialog->udf_code_text_edit->setPlainText(QStringLiteral("def udf_abc(x):\n    return x + 1\n"));
        answers << QMessageBox::No;
        dialog->ui->registerUDFPushButton->click();
        QCOMPARE(boxes.last().title, QStringLiteral("Overwrite UDF?"));
        QCOMPARE(boxes.last().text, QStringLiteral("UDF_ABC already exists.\nWould you like to overwrite?"));
        QCOMPARE(UdfStore::get_code(QStringLiteral("udf_abc")), QStringLiteral("def udf_abc(x):\n    return x\n"));
        QVERIFY(dialog->ui->udfGroupBox->isVisible());
        // Yes replaces the stored code, says so and goes back to the catalogue.
        const int asked = int(boxes.size());
        answers << QMessageBox::Yes;
        dialog->ui->registerUDFPushButton->click();
        QCOMPARE(boxes.size(), asked + 2);
        QCOMPARE(boxes.at(asked).title, QStringLiteral("Overwrite UDF?"));
        QCOMPARE(boxes.last().title, QStringLiteral("UDF Saved"));
        QCOMPARE(boxes.last().text, QStringLiteral("UDF_ABC() has been saved."));
        QCOMPARE(UdfStore::get_code(QStringLiteral("udf_abc")), QStringLiteral("def udf_abc(x):\n    return x + 1\n"));
        QVERIFY(!dialog->ui->udfGroupBox->isVisible());
        UdfStore::remove(QStringLiteral("udf_abc"));
        dialog->ui->addUDFPushButton->click();

        QTemporaryDir blocked;
        QFile file(blocked.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        UdfStore::set_folder(blocked.filePath(QStringLiteral("file/udf")));
        dialog->udf_code_text_edit->setPlainText(QStringLiteral("def udf_new(x):\n    return x\n"));
        dialog->ui->registerUDFPushButton->click();
        UdfStore::set_folder(udf_dir.filePath(QStringLiteral("udf")));
        QVERIFY2(boxes.last().text.contains(QLatin1String("Could not save UDF UDF_NEW()")), qPrintable(boxes.last().text));
        QVERIFY(dialog->ui->udfGroupBox->isVisible());
        QVERIFY(!find_function(dialog->ui->functionsTreeWidget, "USER DEFINED (UDF)", "UDF_NEW"));
    }

    // Saving code the engine refuses shows its message after "Error: ", selects no line, stores
    // nothing and keeps the editor open; no box is shown.
    void udf_save_of_refused_code_shows_the_reason()
    {
        dialog->ui->addUDFPushButton->click();
        const QString code = QStringLiteral("def my_double(x):\n    return x * 2\n");
        dialog->udf_code_text_edit->setPlainText(code);
        QTextCursor cursor = dialog->udf_code_text_edit->textCursor();
        cursor.setPosition(3);
        dialog->udf_code_text_edit->setTextCursor(cursor);
        const int shown = boxes.size();
        QTest::mouseClick(dialog->ui->registerUDFPushButton, Qt::LeftButton);
        QCOMPARE(dialog->ui->udfTestResultLabel->text(), QStringLiteral("Error: ") + DataPrepC::validate_udf(code));
        QVERIFY(!DataPrepC::validate_udf(code).isEmpty());
        QVERIFY(!dialog->udf_code_text_edit->textCursor().hasSelection());
        QCOMPARE(dialog->udf_code_text_edit->textCursor().position(), 3);
        QCOMPARE(boxes.size(), shown);
        QVERIFY(!UdfStore::names().contains(QStringLiteral("my_double"), Qt::CaseInsensitive));
        QVERIFY(dialog->ui->udfGroupBox->isVisible());
        QVERIFY(!dialog->ui->functionsTreeWidget->isVisible());
        QCOMPARE(dialog->udf_code_text_edit->toPlainText(), code);
    }

    // Delete asks by name and leaves the tree as it is; Edit of a function whose stored code
    // is gone does nothing.
    void udf_delete_and_edit_without_code()
    {
        QVERIFY(UdfStore::save(QStringLiteral("udf_gone"), QStringLiteral("def udf_gone(x):\n    return x\n")));
        auto fresh = std::make_unique<FormulaDialog>(nullptr, &state, sample_frame());
        fresh->show();
        QTreeWidgetItem *item = find_function(fresh->ui->functionsTreeWidget, "USER DEFINED (UDF)", "UDF_GONE");
        QVERIFY(item);
        item->setSelected(true);
        answers << QMessageBox::Yes;
        fresh->ui->deleteUDFPushButton->click();
        QCOMPARE(boxes.at(boxes.size() - 2).title, QStringLiteral("Confirm deleting UDF"));
        QCOMPARE(boxes.at(boxes.size() - 2).text,
                 QStringLiteral("Are you sure that you want to delete the below User Defined Function?\nUDF_GONE."));
        QVERIFY(find_function(fresh->ui->functionsTreeWidget, "USER DEFINED (UDF)", "UDF_GONE"));
        QVERIFY(fresh->ui->deleteUDFPushButton->isVisible());

        fresh->ui->editUDFPushButton->click();
        QVERIFY(!fresh->ui->udfGroupBox->isVisible());
        QVERIFY(fresh->ui->functionsTreeWidget->isVisible());
        QVERIFY(fresh->edit_udf_mode);
    }

    void ok_records_only_the_functions_the_formula_calls()
    {
        QVERIFY(UdfStore::save(QStringLiteral("udf_a"), QStringLiteral("def udf_a(x):\n    return x\n")));
        dialog->ui->newColumnNameLineEdit->setText(QStringLiteral("n"));
        dialog->arr_used_udf = {QStringLiteral("stale code")};
        // A call with blanks before its parenthesis is a call too.
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("UDF_A(1) + UDF_A(2) + UDF_UNKNOWN(3) + UDF_A (4)"));
        dialog->ui->okPushButton->click();
        QCOMPARE(dialog->arr_used_udf,
                 (QStringList{UdfStore::get_code("udf_a"), UdfStore::get_code("udf_a"), UdfStore::get_code("udf_a")}));
        UdfStore::remove(QStringLiteral("udf_a"));

        auto plain = std::make_unique<FormulaDialog>(nullptr, &state, sample_frame());
        plain->arr_used_udf = {QStringLiteral("stale code")};
        plain->ui->newColumnNameLineEdit->setText(QStringLiteral("n"));
        plain->ui->formulaTextEdit->setPlainText(QStringLiteral("1 + 2"));
        plain->ui->okPushButton->click();
        QCOMPARE(plain->result(), int(QDialog::Accepted));
        QVERIFY(plain->arr_used_udf.isEmpty());
    }
};

QTEST_MAIN(TestFormulaDialog)
#include "tst_formula_dialog.moc"
