#pragma once
// Composes an ad-hoc graph as an ordered list of plot layers: graph kind, axis columns,
// optional size and colour columns and extra feature=value drawing properties. It draws
// nothing; whoever opened it reads arr_layer after the modal run. GUI thread.

#include "chart_layout/chart_layout.h"
#include "commonwidgets/vtl_dialog.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <exception>

class TestGraphDialog;

namespace vantrel {

class GraphDialog : public VTLDialog {
public:
    // One (name, value) pair of a layer.
    using LayerPair = QPair<QString, QString>;
    // type, x, [y], [s, c], then the feature pairs.
    using Layer = QList<LayerPair>;

    GraphDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, const QString &parent_tab_name,
                const QStringList &arr_column, const QStringList &arr_type, const QStringList &arr_selected_columns);

    // Turns the current inputs into one layer, or tells the user why it cannot. A graph kind
    // that is none of the six raises an error (after the X check, before anything is added).
    void add_layer();
    // True while the advanced options are open (the arrow points down).
    bool advanced_options_on() const;
    void _on_advanced_button();

    ChartLayout ui;
    QList<Layer> arr_layer;
    QStringList arr_column;
    QStringList arr_type;
    QStringList arr_selected_columns;
    QString SELECT_COLUMN;
    QString SELECT_COLUMN_OPTIONAL;

private:
    void _on_add_layer_button();
    void _on_graph_type_changed();
    void _on_axis_changed();
    void _on_delete_layer();
    static void _on_tip_button();
    void _update_widget_visibility();
    // Raises on a layer of a type it does not know, which ends whatever called the rebuild.
    void _update_layers_list();
    void _report(const std::exception &error);

    // The tests call the tip handler on the class itself, with no dialog built, as it is meant
    // to be usable.
    friend class ::TestGraphDialog;
};

}  // namespace vantrel
