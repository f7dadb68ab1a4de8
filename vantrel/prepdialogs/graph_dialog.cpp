/*
 * Turns the state of the column, kind and feature widgets into layers, each an ordered list of
 * name and value pairs appended to arr_layer, and shows them as lines of text. A static table of
 * graph kinds drives all of it: which inputs are visible, which pairs a layer gets and how it is
 * read back. Pairs are read by position, so building and listing a layer must agree on the order.
 * arr_layer is the master data; the list widget is cleared and rebuilt from it after each add or
 * delete, which keeps row numbers equal to layer indexes.
 */
#include "prepdialogs/graph_dialog.h"

#include <functional>
#include <stdexcept>

#include "glyphstore/icon_manager.h"
#include "shared/app_def.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/util.h"

#include <QItemSelectionModel>
#include <QUrl>

namespace vantrel {

namespace {

// A graph kind or layer type that is none of the six: only the chooser's items or layers put in
// from outside the dialog can bring one.
class AttributeError : public std::runtime_error {
public:
    explicit AttributeError(const QString &msg) : std::runtime_error(msg.toStdString()) {}
};

// The line-properties page of the plotting library, which names the features a layer may carry.
const QString LINE_PROPERTIES_URL =
    QStringLiteral("https://matplotlib.org/stable/api/_as_gen/matplotlib.lines.Line2D.html");

// One graph kind: the chooser's text, the type code a layer stores, its icon, whether it needs
// a Y column, whether it has size and colour columns, and where its feature pairs start.
struct GraphKind {
    const char *text;
    const char *code;
    // A pointer to a member function, so the table can exist without an icon manager; the dialog
    // calls it on its own icons object through std::invoke.
    QIcon (IconManager::*icon)();
    bool needs_y;
    bool size_and_color;
    // Equals the number of fixed pairs before the features: type and x give 2, a y makes it 3, and
    // s and c make it 5. It has to change together with the pairs add_layer writes.
    int feature_start;
};

// The list is built on the first call and never changed afterwards, so the pointers into it that
// the two lookups return stay valid.
const QList<GraphKind> &graph_kinds()
{
    static const QList<GraphKind> kinds{
        {AppDef::GRAPH_PLOT, "plot", &IconManager::graph_plot_icon, true, false, 3},
        {AppDef::GRAPH_HIST, "hist", &IconManager::graph_hist_icon, false, false, 2},
        {AppDef::GRAPH_BOXPLOT, "boxplot", &IconManager::graph_boxplot_icon, false, false, 2},
        {AppDef::GRAPH_BAR, "bar", &IconManager::graph_bar_icon, true, false, 3},
        {AppDef::GRAPH_BARH, "barh", &IconManager::graph_barh_icon, true, false, 3},
        {AppDef::GRAPH_SCATTER, "scatter", &IconManager::graph_scatter_icon, true, true, 5},
    };
    return kinds;
}

// Gives null when no kind has exactly this text; add_layer turns that into an error, while the
// visibility update just hides the optional inputs.
const GraphKind *kind_by_text(const QString &text)
{
    for (const GraphKind &kind : graph_kinds())
        if (text == QLatin1String(kind.text))
            return &kind;
    return nullptr;
}

const GraphKind *kind_by_code(const QString &code)
{
    for (const GraphKind &kind : graph_kinds())
        if (code == QLatin1String(kind.code))
            return &kind;
    return nullptr;
}

// An index past the end gives an empty string, so a layer put in from outside with too few pairs
// can still be listed.
QString pair_value(const GraphDialog::Layer &layer, int index)
{
    return index < layer.size() ? layer.at(index).second : QString();
}

}  // namespace

// The order of the steps matters here. The kind combo is connected before it is filled, so its
// first item already triggers a visibility update, whereas the column combos are connected last.
GraphDialog::GraphDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, const QString &parent_tab_name,
                         const QStringList &arr_column, const QStringList &arr_type,
                         const QStringList &arr_selected_columns)
    : VTLDialog(parent, runtimecontext)
{
    ui.setupUi(this);
    setWindowIcon(icons->graph_icon());
    setWindowTitle(QStringLiteral("Ad-hoc graph for %1").arg(parent_tab_name));
    this->arr_column = arr_column;
    this->arr_type = arr_type;
    this->arr_selected_columns = arr_selected_columns;
    ui.addNewGraphFrame->hide();
    ui.applyPushButton->hide();
    connect(ui.graphTypeComboBox, &QComboBox::currentIndexChanged, this, [this] { _on_graph_type_changed(); });
    connect(ui.deleteLayerPushButton, &QPushButton::clicked, this, &GraphDialog::_on_delete_layer);
    ui.additionalFeaturesTextEdit->setPlaceholderText(
        QStringLiteral("feature=value\nSample feature:\nlinestyle=--\n"));
    connect(ui.advanced_button, &QToolButton::pressed, this, &GraphDialog::_on_advanced_button);
    change_font_size(ui.advanced_button, {.increment_size = 1});
    SELECT_COLUMN = QStringLiteral("Select column");
    SELECT_COLUMN_OPTIONAL = QStringLiteral("Select column (optional)");

    for (QComboBox *combo : {ui.xAxisComboBox, ui.yAxisComboBox}) {
        combo->addItem(SELECT_COLUMN);
        combo->addItems(arr_column);
    }
    for (QComboBox *combo : {ui.sizeComboBox, ui.colorComboBox}) {
        combo->addItem(SELECT_COLUMN_OPTIONAL);
        combo->addItems(arr_column);
    }
    // The opener's columns are handed out in this order: with two of them, the first goes to X,
    // the second to Y, and size and colour keep their placeholder. Columns beyond the fourth are
    // not used.
    const QList<QComboBox *> preselected{ui.xAxisComboBox, ui.yAxisComboBox, ui.sizeComboBox, ui.colorComboBox};
    for (int i = 0; i < preselected.size() && i < arr_selected_columns.size(); ++i)
        preselected.at(i)->setCurrentText(arr_selected_columns.at(i));

    ui.updateLayerPushButton->hide();
    connect(ui.addLayerPushButton, &QPushButton::clicked, this, &GraphDialog::_on_add_layer_button);
    for (const GraphKind &kind : graph_kinds())
        ui.graphTypeComboBox->addItem(std::invoke(kind.icon, icons), QLatin1String(kind.text));
    ui.graphTypeComboBox->setCurrentIndex(0);
    _update_widget_visibility();
    _update_layers_list();
    // Only now, so that neither the filling nor the preselection forgets the opener's columns.
    for (QComboBox *combo : preselected)
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { _on_axis_changed(); });
    connect(ui.tipPushButton, &QPushButton::clicked, this, [] { _on_tip_button(); });
}

// The arrow itself is the stored state; there is no separate flag to keep in step with it.
bool GraphDialog::advanced_options_on() const { return ui.advanced_button->arrowType() == Qt::DownArrow; }

void GraphDialog::_on_advanced_button()
{
    ui.advanced_button->setArrowType(advanced_options_on() ? Qt::RightArrow : Qt::DownArrow);
    _update_widget_visibility();
}

// Every check comes before the append, so an early return or an unknown kind leaves arr_layer and
// the inputs as they were and the user can correct them.
void GraphDialog::add_layer()
{
    const QString graph_type = ui.graphTypeComboBox->currentText();
    const QString x = ui.xAxisComboBox->currentText();
    if (x == SELECT_COLUMN) {
        alertbox->error({.msg = QStringLiteral("Please select a column for X Axis."), .user_error = true});
        return;
    }
    const GraphKind *kind = kind_by_text(graph_type);
    if (!kind)
        throw AttributeError(QStringLiteral("Unknown graph type: %1").arg(graph_type));
    QString y;
    QString size;
    QString color;
    // Read only for a kind that has these columns, because the hidden combos may still hold a
    // choice made under another kind.
    if (kind->size_and_color) {
        if (ui.sizeComboBox->currentText() != SELECT_COLUMN_OPTIONAL)
            size = ui.sizeComboBox->currentText();
        if (ui.colorComboBox->currentText() != SELECT_COLUMN_OPTIONAL)
            color = ui.colorComboBox->currentText();
    }
    Layer layer{{QStringLiteral("type"), QLatin1String(kind->code)}, {QStringLiteral("x"), x}};
    if (kind->needs_y) {
        y = ui.yAxisComboBox->currentText();
        if (y == SELECT_COLUMN) {
            alertbox->error({.msg = QStringLiteral("Please select a column for Y Axis."), .user_error = true});
            return;
        }
    }
    if (!y.isEmpty())
        layer << LayerPair{QStringLiteral("y"), y};
    // For a kind with size and colour, both pairs are written even when empty, to hold their
    // positions. With X a, Y b and only colour c chosen, the layer is type, x=a, y=b, an empty s,
    // c=c, and features start at index 5.
    if (!size.isEmpty() || kind->size_and_color)
        layer << LayerPair{QStringLiteral("s"), size};
    if (!color.isEmpty() || kind->size_and_color)
        layer << LayerPair{QStringLiteral("c"), color};

    QString features = ui.additionalFeaturesTextEdit->toPlainText();
    if (!features.isEmpty()) {
        // Quotes are dropped wherever they stand, so color='red' is stored as color and red.
        features.remove(QLatin1Char('"'));
        features.remove(QLatin1Char('\''));
        for (const QString &line : features.split(QLatin1Char('\n'))) {
            if (line.isEmpty())
                continue;
            // Exactly one equals sign is accepted: linestyle=-- gives two parts, but label=a=b
            // gives three and is refused. Nothing is trimmed, so blanks around the sign become
            // part of the name or value, and a line of blanks alone is refused too.
            const QStringList parts = line.split(QLatin1Char('='));
            if (parts.size() != 2) {
                alertbox->error({.msg = QStringLiteral("Please use feature_name=some_value format\nfor the below feature.\n")
                                        + line,
                                 .user_error = true});
                return;
            }
            layer << LayerPair{parts.at(0), parts.at(1)};
        }
    }

    arr_layer << layer;
    _update_layers_list();
    // Going back to the placeholder changes the X combo's index, which runs _on_axis_changed and
    // so empties arr_selected_columns as well. The graph kind is kept for the next layer.
    ui.xAxisComboBox->setCurrentText(SELECT_COLUMN);
    ui.yAxisComboBox->setCurrentText(SELECT_COLUMN);
    ui.sizeComboBox->setCurrentText(SELECT_COLUMN_OPTIONAL);
    ui.colorComboBox->setCurrentText(SELECT_COLUMN_OPTIONAL);
    ui.additionalFeaturesTextEdit->clear();
}

// Catches what add_layer throws, since an exception must not travel through Qt's event handling;
// code that calls add_layer directly receives it instead.
void GraphDialog::_on_add_layer_button()
{
    try {
        add_layer();
    } catch (const std::exception &e) {
        _report(e);
    }
}

void GraphDialog::_report(const std::exception &error)
{
    // Shown as the handler of uncaught errors shows it ("type name: text"), but here, so that
    // the error ends only the handler and the dialog stays open.
    alertbox->error(vantrelcore::Err::headline(error));
}

void GraphDialog::_on_graph_type_changed() { _update_widget_visibility(); }

// Runs on a change by the user and on the reset after an added layer alike; from then on the
// opener's preselection is gone from the public field.
void GraphDialog::_on_axis_changed() { arr_selected_columns = QStringList(); }

void GraphDialog::_on_delete_layer()
{
    const int row = ui.layersListWidget->selectionModel()->currentIndex().row();
    // The row is -1 when the list has no current item. The upper bound matters because arr_layer
    // is public and may have been shortened without a rebuild of the list.
    if (row < 0 || row >= arr_layer.size()) {
        alertbox->error({.msg = QStringLiteral("Please select a layer to delete."), .user_error = true});
        return;
    }
    arr_layer.removeAt(row);
    ui.layersListWidget->clearSelection();
    // The layer is already removed at this point, so an error from the rebuild is reported but
    // does not bring it back.
    try {
        _update_layers_list();
    } catch (const std::exception &e) {
        _report(e);
    }
}

void GraphDialog::_on_tip_button()
{
    // Whether the browser took the page is not examined.
    vantrelcore::OSHelper::open_web_page(QUrl(LINE_PROPERTIES_URL));
}

// Also called while the constructor fills the kind combo. A text that matches no kind hides the Y,
// size and colour inputs, and the dialog is then resized to what remains visible.
void GraphDialog::_update_widget_visibility()
{
    ui.advanced_options_frame->setVisible(advanced_options_on());
    const QString graph_type = ui.graphTypeComboBox->currentText();
    const GraphKind *kind = kind_by_text(graph_type);
    const bool show_y = kind && kind->needs_y;
    const bool show_size_color = kind && kind->size_and_color;
    ui.yAxisLabel->setVisible(show_y);
    ui.yAxisComboBox->setVisible(show_y);
    ui.sizeLabel->setVisible(show_size_color);
    ui.sizeComboBox->setVisible(show_size_color);
    ui.colorLabel->setVisible(show_size_color);
    ui.colorComboBox->setVisible(show_size_color);
    adjustSize();
}

void GraphDialog::_update_layers_list()
{
    ui.layersListWidget->clear();
    for (const Layer &layer : arr_layer) {
        // Passing the list widget as parent appends the item and gives the list ownership of it,
        // so the clear above deletes the items of the previous build.
        auto *item = new QListWidgetItem(ui.layersListWidget);
        const QString code = pair_value(layer, 0);
        const GraphKind *kind = kind_by_code(code);
        // The item made for the layer stays in the list without a text.
        if (!kind)
            throw AttributeError(QStringLiteral("Unknown chart type %1").arg(code));
        // After the kind's text, a scatter layer with X a, Y b, no size, colour c and marker=o
        // reads (X: a, Y: b, Size: None, Color: c, marker: o).
        QString text = QLatin1String(kind->text) + QStringLiteral(" (X: ") + pair_value(layer, 1);
        if (kind->needs_y)
            text += QStringLiteral(", Y: ") + pair_value(layer, 2);
        if (kind->size_and_color) {
            const QString size = pair_value(layer, 3);
            const QString color = pair_value(layer, 4);
            text += QStringLiteral(", Size: ") + (size.isEmpty() ? QStringLiteral("None") : size)
                + QStringLiteral(", Color: ") + (color.isEmpty() ? QStringLiteral("None") : color);
        }
        for (int i = kind->feature_start; i < layer.size(); ++i)
            text += QStringLiteral(", ") + layer.at(i).first + QStringLiteral(": ") + layer.at(i).second;
        text += QLatin1Char(')');
        item->setText(text);
        item->setIcon(std::invoke(kind->icon, icons));
    }
}

}  // namespace vantrel
