// The graph dialog: preselection, which choosers each kind shows, the layers it adds with
// their list lines, its messages, deleting layers and the advanced options.
#include <QtTest>

#include "dialog_test_util.h"
#include "glyphstore/icon_manager.h"
#include "prepdialogs/graph_dialog.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/util.h"

#include <QUrl>

using namespace vantrel;
using testsupport::BoxRecorder;
using testsupport::choose;

namespace {

// Five columns against four choosers, so a selection of all five leaves one name that no chooser
// can show. The test rows refer to these columns by name, so renaming one here means changing the
// expected lines below.
const QStringList kColumns{"age", "income", "region", "year", "sales"};

// Collects the texts from the first row to the last, so a comparison checks order and count as
// well as wording. A row without a text still adds an entry, an empty string, which QString treats
// as equal to QString().
QStringList list_lines(const GraphDialog &dialog)
{
    QStringList lines;
    for (int row = 0; row < dialog.ui.layersListWidget->count(); ++row)
        lines << dialog.ui.layersListWidget->item(row)->text();
    return lines;
}

}  // namespace

// Drives the real dialog through its widgets and then reads the results from its public members:
// arr_layer for the stored layers, the list widget for their lines and arr_selected_columns for
// the opener's selection. Qt Test runs each private slot as a test, and a slot with the suffix
// _data supplies the rows for the slot of the same name. The dialogs are local to the test
// functions, while the application state they point to belongs to the fixture.
class TestGraphDialog : public QObject {
    Q_OBJECT
private:
    // Owned by the fixture. A test's dialog goes out of scope when its function returns, which is
    // before cleanup() deletes this, so the dialog never outlives the state it was given.
    runtimecontext::AppState *state = nullptr;

    // Builds the dialog without a parent, which leaves the returned pointer as its sole owner.
    // Each of the five columns gets the type "object". Without an argument nothing is preselected.
    std::unique_ptr<GraphDialog> make(const QStringList &selected = {})
    {
        auto dialog = std::make_unique<GraphDialog>(nullptr, state, QStringLiteral("sales.csv"), kColumns,
                                                    QStringList(kColumns.size(), QStringLiteral("object")), selected);
        // Needed by the visibility checks: isVisible() is false for every child of a window that
        // has not been shown, whatever the chosen kind.
        dialog->show();
        return dialog;
    }

private Q_SLOTS:
    // Qt Test calls this before every data row, not once per test function, so no row sees state
    // left by another.
    void init() { state = new runtimecontext::AppState; }
    void cleanup() { delete state; }

    void preselection_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("shown");
        // The names fill X, Y, Size and Color in that order. The fifth, "sales", finds no chooser,
        // yet the dialog must still keep all five in arr_selected_columns.
        QTest::newRow("five names") << kColumns << QStringList{"age", "income", "region", "year"};
        // Choosers beyond the end of the selection stay on their placeholder. The wording differs:
        // X and Y are asked for, Size and Color are marked optional.
        QTest::newRow("one name") << QStringList{"year"}
                                  << QStringList{"year", "Select column", "Select column (optional)",
                                                 "Select column (optional)"};
        // A name that is not a column leaves its own place empty and does not move the others up:
        // "sales" is second in the selection and so still lands in Y.
        QTest::newRow("unknown name") << QStringList{"gone", "sales"}
                                      << QStringList{"Select column", "sales", "Select column (optional)",
                                                     "Select column (optional)"};
    }
    void preselection()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, shown);
        auto dialog = make(selected);
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // macro arguments.
        QCOMPARE((QStringList{dialog->ui.xAxisComboBox->currentText(), dialog->ui.yAxisComboBox->currentText(),
                              dialog->ui.sizeComboBox->currentText(), dialog->ui.colorComboBox->currentText()}),
                 shown);
        // The selection is kept as it was passed, including names that no chooser could show.
        QCOMPARE(dialog->arr_selected_columns, selected);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Ad-hoc graph for sales.csv"));
        QCOMPARE(dialog->ui.graphTypeComboBox->currentText(), QStringLiteral("Plot"));
        QCOMPARE(dialog->ui.graphTypeComboBox->count(), 6);
        QVERIFY(!dialog->ui.graphTypeComboBox->itemIcon(5).isNull());
        // No row preselects "age" for Y, so this is a real change of the chooser in each of them.
        choose(dialog->ui.yAxisComboBox, QStringLiteral("age"));
        // One changed chooser empties the whole list, not just the entry that belonged to it.
        QCOMPARE(dialog->arr_selected_columns, QStringList());
    }

    // The kind chooser lists the six kinds in order, each with the icon manager's picture of it.
    void kinds_in_order_with_their_pictures()
    {
        auto dialog = make();
        QComboBox *kinds = dialog->ui.graphTypeComboBox;
        const QList<std::pair<QString, QIcon>> expected{
            {QStringLiteral("Plot"), icons_glbl.graph_plot_icon()},
            {QStringLiteral("Histogram"), icons_glbl.graph_hist_icon()},
            {QStringLiteral("Boxplot"), icons_glbl.graph_boxplot_icon()},
            {QStringLiteral("Bar"), icons_glbl.graph_bar_icon()},
            {QStringLiteral("Horizontal Bar"), icons_glbl.graph_barh_icon()},
            {QStringLiteral("Scatter Plot"), icons_glbl.graph_scatter_icon()},
        };
        // A failed QCOMPARE returns from the test function, so the loop below never indexes past
        // the shorter of the two lists.
        QCOMPARE(kinds->count(), expected.size());
        // QIcon has no equality operator, so the icons are drawn at one fixed size and compared
        // pixel by pixel.
        const auto image = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(kinds->itemText(i), expected[i].first);
            // Two null images compare equal, so without this check an icon missing on both sides
            // would pass the comparison that follows.
            QVERIFY(!image(kinds->itemIcon(i)).isNull());
            QCOMPARE(image(kinds->itemIcon(i)), image(expected[i].second));
        }
        QCOMPARE(image(dialog->windowIcon()), image(icons_glbl.graph_icon()));
    }

    // One flag covers Size and Color together, since no kind shows one without the other. X has no
    // flag because every kind uses it.
    void choosers_by_kind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("y");
        QTest::addColumn<bool>("size_color");
        QTest::newRow("plot") << "Plot" << true << false;
        QTest::newRow("histogram") << "Histogram" << false << false;
        QTest::newRow("box plot") << "Boxplot" << false << false;
        QTest::newRow("bar") << "Bar" << true << false;
        QTest::newRow("horizontal bar") << "Horizontal Bar" << true << false;
        QTest::newRow("scatter") << "Scatter Plot" << true << true;
    }
    void choosers_by_kind()
    {
        QFETCH(QString, kind);
        QFETCH(bool, y);
        QFETCH(bool, size_color);
        auto dialog = make();
        // Plot is also the kind the dialog opens with, so its row covers the first layout, while
        // the other rows cover a switch away from it.
        choose(dialog->ui.graphTypeComboBox, kind);
        QCOMPARE(dialog->ui.yAxisComboBox->isVisible(), y);
        QCOMPARE(dialog->ui.yAxisLabel->isVisible(), y);
        QCOMPARE(dialog->ui.sizeComboBox->isVisible(), size_color);
        QCOMPARE(dialog->ui.sizeLabel->isVisible(), size_color);
        QCOMPARE(dialog->ui.colorLabel->isVisible(), size_color);
        QCOMPARE(dialog->ui.colorComboBox->isVisible(), size_color);
        // These three widgets stay hidden whatever the kind, which is why they need no column in
        // the data.
        QVERIFY(!dialog->ui.addNewGraphFrame->isVisible());
        QVERIFY(!dialog->ui.applyPushButton->isVisible());
        QVERIFY(!dialog->ui.updateLayerPushButton->isVisible());
    }

    void add_layer_data()
    {
        QTest::addColumn<QString>("kind");
        // The list may be shorter than four, in which case the remaining choosers keep their
        // placeholder. An empty string skips a place in the middle: with "age", "income", "",
        // "region" the Size chooser is left alone and Color is still set.
        QTest::addColumn<QStringList>("columns");  // X, Y, Size, Color ("" leaves the chooser)
        QTest::addColumn<QString>("features");
        QTest::addColumn<QString>("line");
        // Compared as an ordered list: the type comes first, then the columns, then the features
        // in the order they were typed.
        QTest::addColumn<QStringList>("pairs");  // name=value
        QTest::newRow("histogram ignores a hidden Y") << "Histogram" << QStringList{"age", "income"} << ""
                                                      << "Histogram (X: age)" << QStringList{"type=hist", "x=age"};
        QTest::newRow("plot with a feature") << "Plot" << QStringList{"year", "sales"} << "linestyle=--"
                                             << "Plot (X: year, Y: sales, linestyle: --)"
                                             << QStringList{"type=plot", "x=year", "y=sales", "linestyle=--"};
        // An unset optional column has two forms: the list line says "None", while the stored pair
        // keeps its name with an empty value. The "s" and "c" pairs are therefore present in every
        // scatter layer, so their places do not shift.
        QTest::newRow("scatter with colour only")
            << "Scatter Plot" << QStringList{"age", "income", "", "region"} << ""
            << "Scatter Plot (X: age, Y: income, Size: None, Color: region)"
            << QStringList{"type=scatter", "x=age", "y=income", "s=", "c=region"};
        QTest::newRow("scatter with size and colour")
            << "Scatter Plot" << QStringList{"age", "income", "sales", "region"} << ""
            << "Scatter Plot (X: age, Y: income, Size: sales, Color: region)"
            << QStringList{"type=scatter", "x=age", "y=income", "s=sales", "c=region"};
        QTest::newRow("scatter without size and colour")
            << "Scatter Plot" << QStringList{"age", "income"} << ""
            << "Scatter Plot (X: age, Y: income, Size: None, Color: None)"
            << QStringList{"type=scatter", "x=age", "y=income", "s=", "c="};
        // The feature pairs of a scatter plot follow its size and colour pairs.
        QTest::newRow("scatter with a feature")
            << "Scatter Plot" << QStringList{"age", "income", "", "region"} << "linestyle=--"
            << "Scatter Plot (X: age, Y: income, Size: None, Color: region, linestyle: --)"
            << QStringList{"type=scatter", "x=age", "y=income", "s=", "c=region", "linestyle=--"};
        // Size and colour are read from their places, not by name: features named like them
        // stay features and leave the scatter's own columns as chosen.
        QTest::newRow("scatter with features named like its pairs")
            << "Scatter Plot" << QStringList{"age", "income", "", "region"} << "s=40\nc=k\ny=0"
            << "Scatter Plot (X: age, Y: income, Size: None, Color: region, s: 40, c: k, y: 0)"
            << QStringList{"type=scatter", "x=age", "y=income", "s=", "c=region", "s=40", "c=k", "y=0"};
        // The second line is empty and is dropped. The third splits at its equal sign into " alpha
        // " and " 0.5" once the quotes are gone. Neither part is trimmed, so the list line has two
        // blanks before "alpha", one after it and two before "0.5".
        QTest::newRow("quotes removed, blanks kept, empty lines skipped")
            << "Bar" << QStringList{"region", "sales"} << "color='red'\n\n alpha = \"0.5\"\nx=y"
            << "Bar (X: region, Y: sales, color: red,  alpha :  0.5, x: y)"
            << QStringList{"type=bar", "x=region", "y=sales", "color=red", " alpha = 0.5", "x=y"};
        // Single and double quotes are taken out wherever they stand, not only as a pair around
        // the value, so the apostrophe in "it's" is lost as well.
        QTest::newRow("quotes inside a value removed too")
            << "Plot" << QStringList{"year", "sales"} << "label=it's \"big\" now"
            << "Plot (X: year, Y: sales, label: its big now)"
            << QStringList{"type=plot", "x=year", "y=sales", "label=its big now"};
        QTest::newRow("box plot") << "Boxplot" << QStringList{"income"} << "notch=True" << "Boxplot (X: income, notch: True)"
                                  << QStringList{"type=boxplot", "x=income", "notch=True"};
        // The stored type is a short code and not the name shown to the user: "Horizontal Bar"
        // becomes "barh", just as "Histogram" becomes "hist" and "Scatter Plot" becomes "scatter".
        QTest::newRow("horizontal bar") << "Horizontal Bar" << QStringList{"region", "sales"} << ""
                                        << "Horizontal Bar (X: region, Y: sales)"
                                        << QStringList{"type=barh", "x=region", "y=sales"};
        // Size and colour left in their hidden choosers belong to scatter plots only.
        QTest::newRow("bar ignores hidden size and colour")
            << "Bar" << QStringList{"region", "sales", "age", "year"} << "" << "Bar (X: region, Y: sales)"
            << QStringList{"type=bar", "x=region", "y=sales"};
        QTest::newRow("histogram ignores hidden Y, size and colour")
            << "Histogram" << QStringList{"age", "income", "sales", "region"} << "" << "Histogram (X: age)"
            << QStringList{"type=hist", "x=age"};
    }
    // Fills the dialog as a user would, adds one layer and checks its three traces: the list line,
    // the stored pairs and the inputs after the reset.
    void add_layer()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, columns);
        QFETCH(QString, features);
        QFETCH(QString, line);
        QFETCH(QStringList, pairs);
        BoxRecorder recorder;
        auto dialog = make();
        choose(dialog->ui.graphTypeComboBox, kind);
        // The order must match the columns of the data rows, because the loop below pairs the two
        // by index.
        QList<QComboBox *> choosers{dialog->ui.xAxisComboBox, dialog->ui.yAxisComboBox, dialog->ui.sizeComboBox,
                                    dialog->ui.colorComboBox};
        // Goes by the length of the row's list, so choosers without an entry are not touched.
        // Choosers that the kind hides are set too, which is what the rows about hidden choosers
        // rely on.
        for (int i = 0; i < columns.size(); ++i)
            if (!columns.at(i).isEmpty())
                choose(choosers.at(i), columns.at(i));
        dialog->ui.additionalFeaturesTextEdit->setPlainText(features);
        QTest::mouseClick(dialog->ui.addLayerPushButton, Qt::LeftButton);
        // The add reports its failures in a message box, so no box here means the click went
        // through.
        QVERIFY(recorder.boxes.isEmpty());
        QCOMPARE(list_lines(*dialog), QStringList{line});
        QCOMPARE(dialog->arr_layer.size(), 1);
        // The pairs are joined back into name=value text so that a failure prints something
        // readable. Blanks around the sign show up as stored: " alpha " and " 0.5" give " alpha =
        // 0.5".
        QStringList stored;
        for (const GraphDialog::LayerPair &pair : dialog->arr_layer.first())
            stored << pair.first + QLatin1Char('=') + pair.second;
        QCOMPARE(stored, pairs);
        // The line carries the kind's icon, the one the kind chooser shows.
        QCOMPARE(dialog->ui.layersListWidget->item(0)->icon().cacheKey(),
                 dialog->ui.graphTypeComboBox->itemIcon(dialog->ui.graphTypeComboBox->currentIndex()).cacheKey());
        // The inputs are reset; the kind stays.
        QCOMPARE(dialog->ui.xAxisComboBox->currentText(), QStringLiteral("Select column"));
        QCOMPARE(dialog->ui.yAxisComboBox->currentText(), QStringLiteral("Select column"));
        QCOMPARE(dialog->ui.sizeComboBox->currentText(), QStringLiteral("Select column (optional)"));
        QCOMPARE(dialog->ui.colorComboBox->currentText(), QStringLiteral("Select column (optional)"));
        QVERIFY(dialog->ui.additionalFeaturesTextEdit->toPlainText().isEmpty());
        QCOMPARE(dialog->ui.graphTypeComboBox->currentText(), kind);
        QCOMPARE(dialog->arr_selected_columns, QStringList());
    }

    void add_layer_errors_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("features");
        QTest::addColumn<QString>("message");
        // Both columns are missing but only X is named, which fixes the order of the checks: X
        // before Y.
        QTest::newRow("no X, no Y") << QStringList{} << "" << "Please select a column for X Axis.";
        QTest::newRow("no Y") << QStringList{"age"} << "" << "Please select a column for Y Axis.";
        // The first line is valid and the second has one sign too many. The message quotes the
        // faulty line as typed, and the valid line before it does not lead to a partly built
        // layer.
        QTest::newRow("two equal signs") << QStringList{"age", "sales"} << "a=b\nc=d=e"
                                         << "Please use feature_name=some_value format\nfor the below feature.\nc=d=e";
        // A feature needs exactly one equal sign, so a bare name fails with the same message as a
        // line with two.
        QTest::newRow("no equal sign") << QStringList{"age", "sales"} << "linestyle"
                                       << "Please use feature_name=some_value format\nfor the below feature.\nlinestyle";
        // Y is checked before the features, and the feature lines top to bottom: only the first
        // failure is told.
        QTest::newRow("no Y, bad feature") << QStringList{"age"} << "linestyle" << "Please select a column for Y Axis.";
        QTest::newRow("two bad lines") << QStringList{"age", "sales"} << "linestyle\nc=d=e"
                                       << "Please use feature_name=some_value format\nfor the below feature.\nlinestyle";
    }
    // A refused add must change nothing: there is one message, no layer is stored, no line is
    // listed and every input stays for the user to correct.
    void add_layer_errors()
    {
        QFETCH(QStringList, columns);
        QFETCH(QString, features);
        QFETCH(QString, message);
        BoxRecorder recorder;
        auto dialog = make();
        // The rows hold no name, X alone, or X and Y, so the length of the list decides which
        // choosers are set.
        if (columns.size() > 0)
            choose(dialog->ui.xAxisComboBox, columns.at(0));
        if (columns.size() > 1)
            choose(dialog->ui.yAxisComboBox, columns.at(1));
        dialog->ui.additionalFeaturesTextEdit->setPlainText(features);
        // Every input as the user left it: kind, the four choosers, the features text.
        const auto inputs = [&dialog] {
            const auto &ui = dialog->ui;
            return QStringList{ui.graphTypeComboBox->currentText(), ui.xAxisComboBox->currentText(),
                               ui.yAxisComboBox->currentText(),     ui.sizeComboBox->currentText(),
                               ui.colorComboBox->currentText(),     ui.additionalFeaturesTextEdit->toPlainText()};
        };
        // Taken after the inputs are filled and before the click, so the later comparison shows
        // only what the refused add did.
        const QStringList before = inputs();
        QTest::mouseClick(dialog->ui.addLayerPushButton, Qt::LeftButton);
        // This heading marks an input mistake the user can correct. Errors of other types come
        // under "A system error occurred:", as foreign_kinds_are_reported() checks.
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral("An error occurred:\n\n") + message});
        QCOMPARE(recorder.boxes.first().title, QStringLiteral("Error"));
        QVERIFY(dialog->arr_layer.isEmpty());
        QVERIFY(dialog->ui.layersListWidget->count() == 0);
        QCOMPARE(inputs(), before);
        QCOMPARE(dialog->ui.additionalFeaturesTextEdit->toPlainText(), features);
        if (!columns.isEmpty())
            QCOMPARE(dialog->ui.xAxisComboBox->currentText(), columns.at(0));
    }

    void delete_layers()
    {
        BoxRecorder recorder;
        auto dialog = make();
        // The list is still empty here, so nothing can be selected and the click must end in a
        // message.
        QTest::mouseClick(dialog->ui.deleteLayerPushButton, Qt::LeftButton);
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral("An error occurred:\n\nPlease select a layer to delete.")});
        choose(dialog->ui.graphTypeComboBox, QStringLiteral("Histogram"));
        // A successful add resets the X chooser but keeps the kind. Histogram is therefore chosen
        // once, before the loop, and the column again on every pass.
        for (const QString &column : {QStringLiteral("age"), QStringLiteral("income"), QStringLiteral("sales")}) {
            choose(dialog->ui.xAxisComboBox, column);
            QTest::mouseClick(dialog->ui.addLayerPushButton, Qt::LeftButton);
        }
        QListWidget *list = dialog->ui.layersListWidget;
        // The middle row of three: removing the first or the last layer by mistake would leave
        // different lines.
        testsupport::click_row(list, 1);
        QTest::mouseClick(dialog->ui.deleteLayerPushButton, Qt::LeftButton);
        QCOMPARE(list_lines(*dialog), (QStringList{"Histogram (X: age)", "Histogram (X: sales)"}));
        // The list and arr_layer are matched by row, so a deletion has to shorten both.
        QCOMPARE(dialog->arr_layer.size(), 2);
    }

    void advanced_options_toggle()
    {
        auto dialog = make();
        QVERIFY(!dialog->advanced_options_on());
        QVERIFY(!dialog->ui.advanced_options_frame->isVisible());
        QTest::mouseClick(dialog->ui.advanced_button, Qt::LeftButton);
        QVERIFY(dialog->advanced_options_on());
        QCOMPARE(dialog->ui.advanced_button->arrowType(), Qt::DownArrow);
        QVERIFY(dialog->ui.advanced_options_frame->isVisible());
        QTest::mouseClick(dialog->ui.advanced_button, Qt::LeftButton);
        QVERIFY(!dialog->advanced_options_on());
        QVERIFY(!dialog->ui.advanced_options_frame->isVisible());
        QCOMPARE(dialog->ui.additionalFeaturesTextEdit->placeholderText(),
                 QStringLiteral("feature=value\nSample feature:\nlinestyle=--\n"));
    }

    // The options open as the mouse button goes down on the arrow, not on its release.
    void advanced_options_follow_the_press()
    {
        auto dialog = make();
        QToolButton *button = dialog->ui.advanced_button;
        // Press and release are sent separately because mouseClick() sends both at once and could
        // not tell which of them opens the options.
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(button->arrowType(), Qt::DownArrow);
        QVERIFY(dialog->ui.advanced_options_frame->isVisible());
        // The release must not toggle a second time, or the options would close as soon as the
        // button is let go.
        QTest::mouseRelease(button, Qt::LeftButton);
        QCOMPARE(button->arrowType(), Qt::DownArrow);
        QVERIFY(dialog->ui.advanced_options_frame->isVisible());
        // The next press closes the options and turns the arrow back to the right. Again the state
        // is checked before the release is sent.
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(button->arrowType(), Qt::RightArrow);
        QVERIFY(!dialog->ui.advanced_options_frame->isVisible());
        QTest::mouseRelease(button, Qt::LeftButton);
        QVERIFY(!dialog->advanced_options_on());
    }

    // Whichever column chooser the user changes, the opener's selection is forgotten; a change
    // of kind is no column change.
    void each_column_chooser_forgets_the_selection_data()
    {
        QTest::addColumn<int>("chooser");  // X, Y, Size, Color
        QTest::addColumn<QString>("column");
        QTest::newRow("X") << 0 << "sales";
        QTest::newRow("Y") << 1 << "sales";
        QTest::newRow("Size") << 2 << "sales";
        QTest::newRow("Color") << 3 << "sales";
        // Picking the placeholder counts as a change as much as picking a column does: Size goes
        // from "region" to no column, and the selection is dropped.
        QTest::newRow("Size back to none") << 2 << "Select column (optional)";
        QTest::newRow("X back to none") << 0 << "Select column";
    }
    void each_column_chooser_forgets_the_selection()
    {
        QFETCH(int, chooser);
        QFETCH(QString, column);
        // Four different names fill all four choosers, and "sales" is left out so that choosing it
        // is a change in each of them.
        const QStringList selected{"age", "income", "region", "year"};
        auto dialog = make(selected);
        // Only a scatter plot shows Size and Color, and the user can change only a chooser that is
        // visible. The next check makes sure this switch has not already cleared the selection.
        choose(dialog->ui.graphTypeComboBox, QStringLiteral("Scatter Plot"));
        QCOMPARE(dialog->arr_selected_columns, selected);
        const QList<QComboBox *> choosers{dialog->ui.xAxisComboBox, dialog->ui.yAxisComboBox, dialog->ui.sizeComboBox,
                                          dialog->ui.colorComboBox};
        QVERIFY(choosers.at(chooser)->isVisible());
        choose(choosers.at(chooser), column);
        QCOMPARE(dialog->arr_selected_columns, QStringList());
        // Only the chooser the user changed moved.
        for (int i = 0; i < choosers.size(); ++i)
            QCOMPARE(choosers.at(i)->currentText(), i == chooser ? column : selected.at(i));
    }

    void advanced_button_is_one_point_larger()
    {
        auto dialog = make();
        // The same form on a bare dialog gives the button's font as the form itself sets it.
        // Measuring against that, and not against a fixed number, keeps the test independent of
        // the platform's default font size.
        QDialog plain;
        ChartLayout form;
        form.setupUi(&plain);
        QCOMPARE(dialog->ui.advanced_button->font().pointSize(), form.advanced_button->font().pointSize() + 1);
    }

    // The dialog fits itself to the choosers shown after each kind change and each press of
    // the advanced button.
    void dialog_fits_what_it_shows()
    {
        auto dialog = make();
        // Returns whether both sides shrank after the change. The dialog is stretched anew on each
        // call, since otherwise the smaller size left by the previous call would satisfy the check
        // by itself.
        const auto stretched_then = [&](const std::function<void()> &change) {
            dialog->resize(1500, 1200);
            change();
            return dialog->width() < 1500 && dialog->height() < 1200;
        };
        QVERIFY(stretched_then([&] { choose(dialog->ui.graphTypeComboBox, QStringLiteral("Scatter Plot")); }));
        QVERIFY(stretched_then([&] { choose(dialog->ui.graphTypeComboBox, QStringLiteral("Histogram")); }));
        // The first click opens the options and the second closes them. The dialog has to fit
        // itself both times.
        QVERIFY(stretched_then([&] { QTest::mouseClick(dialog->ui.advanced_button, Qt::LeftButton); }));
        QVERIFY(stretched_then([&] { QTest::mouseClick(dialog->ui.advanced_button, Qt::LeftButton); }));
    }

    // The preselected columns are added as they stand. A chooser hidden by the kind keeps its
    // entry, and a kind change is no column change; the resets after the add are.
    void preselected_columns_are_added_then_forgotten()
    {
        BoxRecorder recorder;
        auto dialog = make({QStringLiteral("year"), QStringLiteral("sales")});
        // The round trip from Plot to Histogram and back hides and shows the Y chooser, which must
        // come back with "sales" still in it.
        choose(dialog->ui.graphTypeComboBox, QStringLiteral("Histogram"));
        QVERIFY(!dialog->ui.yAxisComboBox->isVisible());
        choose(dialog->ui.graphTypeComboBox, QStringLiteral("Plot"));
        QCOMPARE(dialog->ui.yAxisComboBox->currentText(), QStringLiteral("sales"));
        QCOMPARE(dialog->arr_selected_columns, (QStringList{QStringLiteral("year"), QStringLiteral("sales")}));
        QTest::mouseClick(dialog->ui.addLayerPushButton, Qt::LeftButton);
        QVERIFY(recorder.boxes.isEmpty());
        QCOMPARE(list_lines(*dialog), QStringList{QStringLiteral("Plot (X: year, Y: sales)")});
        // No chooser was changed by hand in this test. The selection is emptied because the add
        // puts the choosers back on their placeholders, and that counts as a column change.
        QCOMPARE(dialog->arr_selected_columns, QStringList());
    }

    void inputs_not_added_are_not_handed_back()
    {
        auto dialog = make({QStringLiteral("age"), QStringLiteral("income")});
        // Text in the features box is no column change, so the opener's selection survives it.
        dialog->ui.additionalFeaturesTextEdit->setPlainText(QStringLiteral("linestyle=--"));
        dialog->reject();
        QVERIFY(dialog->arr_layer.isEmpty());
        // Closing the dialog leaves the selection as the opener passed it. It is emptied by column
        // changes, and none happened here.
        QCOMPARE(dialog->arr_selected_columns, (QStringList{QStringLiteral("age"), QStringLiteral("income")}));
    }

    // Kinds and layers that only something outside the dialog can bring raise an error, which
    // the button's handler shows as the handler of uncaught errors would: type name and text.
    void foreign_kinds_are_reported()
    {
        BoxRecorder recorder;
        auto dialog = make();
        // Added straight to the chooser, this entry can be selected like the others, but the
        // dialog has no layer type for it.
        dialog->ui.graphTypeComboBox->addItem(QStringLiteral("Pie"));
        choose(dialog->ui.graphTypeComboBox, QStringLiteral("Pie"));
        choose(dialog->ui.xAxisComboBox, QStringLiteral("age"));
        // Called directly, add_layer() lets the exception out and shows no box. The report comes
        // from the button's handler, which the click below goes through.
        QVERIFY_THROWS_EXCEPTION(std::exception, dialog->add_layer());
        QVERIFY(recorder.boxes.isEmpty());
        QTest::mouseClick(dialog->ui.addLayerPushButton, Qt::LeftButton);
        QCOMPARE(recorder.texts(),
                 QStringList{QStringLiteral("A system error occurred:\n\nAttributeError: Unknown graph type: Pie")});
        // Neither the direct call nor the click stored anything: the unknown kind is found before
        // the layer is added.
        QVERIFY(dialog->arr_layer.isEmpty());
        QVERIFY(dialog->isVisible());

        recorder.boxes.clear();
        // Put in behind the dialog's back and ahead of the next layer, so the rebuild of the list
        // reaches it first. The message differs from the one above because the failure now comes
        // from a stored type and not from the chooser.
        dialog->arr_layer << GraphDialog::Layer{{QStringLiteral("type"), QStringLiteral("pie")},
                                                {QStringLiteral("x"), QStringLiteral("age")}};
        // A known kind, so the new layer itself is valid. X still holds "age", since the failed
        // add did not reset it.
        choose(dialog->ui.graphTypeComboBox, QStringLiteral("Histogram"));
        QTest::mouseClick(dialog->ui.addLayerPushButton, Qt::LeftButton);
        QCOMPARE(recorder.texts(),
                 QStringList{QStringLiteral("A system error occurred:\n\nAttributeError: Unknown chart type pie")});
        // The new layer was added before the list failed; the failure ends the add there, so
        // the inputs are not reset, and the foreign layer's line stays without a text.
        QCOMPARE(dialog->arr_layer.size(), 2);
        QCOMPARE(dialog->ui.xAxisComboBox->currentText(), QStringLiteral("age"));
        // Two layers are stored but only one row exists: the rebuild stopped at the foreign layer
        // in first place and never reached the histogram behind it.
        QCOMPARE(list_lines(*dialog), QStringList{QString()});

        // Deleting rebuilds the list as well: a foreign layer left in it is reported the same way.
        recorder.boxes.clear();
        // Clears only the stored layers, not the rows of the list widget. The next successful add
        // rebuilds the list from arr_layer.
        dialog->arr_layer.clear();
        choose(dialog->ui.graphTypeComboBox, QStringLiteral("Histogram"));
        for (const QString &column : {QStringLiteral("age"), QStringLiteral("income")}) {
            choose(dialog->ui.xAxisComboBox, column);
            QTest::mouseClick(dialog->ui.addLayerPushButton, Qt::LeftButton);
        }
        QVERIFY(recorder.boxes.isEmpty());
        // Appended last this time, so the valid layer before it gets its line before the rebuild
        // fails.
        dialog->arr_layer << GraphDialog::Layer{{QStringLiteral("type"), QStringLiteral("pie")},
                                                {QStringLiteral("x"), QStringLiteral("age")}};
        testsupport::click_row(dialog->ui.layersListWidget, 0);
        QTest::mouseClick(dialog->ui.deleteLayerPushButton, Qt::LeftButton);
        QCOMPARE(recorder.texts(),
                 QStringList{QStringLiteral("A system error occurred:\n\nAttributeError: Unknown chart type pie")});
        // Of "age", "income" and the foreign layer, the first is gone. The deletion stands
        // although the rebuild after it failed.
        QCOMPARE(dialog->arr_layer.size(), 2);
        QCOMPARE(list_lines(*dialog), (QStringList{QStringLiteral("Histogram (X: income)"), QString()}));
        QVERIFY(dialog->isVisible());
    }

    void tip_opens_the_line_properties_page()
    {
        QList<QUrl> opened;
        // The launcher is set on the class, so it takes the place of the real one for every
        // caller. It records the address and reports success, and no browser is opened.
        vantrelcore::OSHelper::set_launcher([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        auto dialog = make();
        dialog->ui.advanced_button->click();
        QTest::mouseClick(dialog->ui.tipPushButton, Qt::LeftButton);
        // The installed function refers to the local list, so it must be removed before that list
        // goes out of scope.
        vantrelcore::OSHelper::set_launcher({});
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral(
                             "https://matplotlib.org/stable/api/_as_gen/matplotlib.lines.Line2D.html"))});
    }

    // The tip handler needs no dialog: called on the class, before any dialog exists, it opens
    // the same page.
    void tip_opens_the_page_without_a_dialog()
    {
        QList<QUrl> opened;
        vantrelcore::OSHelper::set_launcher([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        // Runs on every way out of the function, including the early return of a failed check, so
        // later code cannot call a launcher whose list no longer exists.
        const auto restore = qScopeGuard([] { vantrelcore::OSHelper::set_launcher({}); });
        // Confirms the premise of the test: no dialog from an earlier test is still alive among
        // the top-level windows.
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY(!dynamic_cast<GraphDialog *>(window));
        GraphDialog::_on_tip_button();
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral(
                             "https://matplotlib.org/stable/api/_as_gen/matplotlib.lines.Line2D.html"))});
    }
};

// Supplies a main() that creates the application object and runs the tests. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestGraphDialog)
#include "tst_graph_dialog.moc"
