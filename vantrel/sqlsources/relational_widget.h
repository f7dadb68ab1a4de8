#pragma once
// The connection form of the database explorers. Its input rows are made at run time from the
// field metadata (UIMap) of a connection configuration: one labelled line edit per displayed
// field, then the destination-table row, two rows kept hidden and the "Test connection" button.
// RelationalWidgetBase builds the widgets in the manner of a generated form; RelationalWidget
// holds it as `ui`. GUI thread.

#include <QList>
#include <QWidget>

#include "vantrelcore/conn/conn_conf.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

namespace vantrel {

// Builds the form on a widget; every widget it makes is a Qt child of that widget, which owns it.
class RelationalWidgetBase {
public:
    static constexpr int MAX_WIDTH_FOR_LINE_EDITS = 500;
    static constexpr int MAX_HEIGHT_FOR_LINE_EDITS = 1000;
    // Qt dynamic property of each field line edit: the name of the field it edits.
    static constexpr const char *FIELD_NAME_PROPERTY = "field_name";

    // Walks the fields of conn_conf (never its values) and creates the rows. Called once.
    void setupUi(QWidget *widget_base, const vantrelcore::ConnConf &conn_conf);

    QVBoxLayout *relational_vertical_layout = nullptr;
    QGridLayout *fields_grid_layout = nullptr;
    // One entry per displayed field, in field order; the position is the grid row.
    QList<QLabel *> dynamic_field_labels;
    QList<QLineEdit *> dynamic_field_line_edits;
    int grid_row_index = 0;
    QLabel *target_table_label = nullptr;
    QLineEdit *target_table_line_edit = nullptr;
    QSpacerItem *vertical_fixed_spacer = nullptr;
    QLabel *save_for_future_use_label = nullptr;
    QCheckBox *save_for_future_use_check_box = nullptr;
    QSpacerItem *horizontal_spacer = nullptr;
    QLabel *connection_name_label = nullptr;
    QLineEdit *connection_name_line_edit = nullptr;
    QPushButton *test_connection_button = nullptr;
};

class RelationalWidget : public QWidget {
public:
    RelationalWidget(QWidget *parent, vantrelcore::ConnConfPtr conn_conf, Qt::WindowFlags flags = {});

    vantrelcore::ConnConfPtr conn_conf;
    RelationalWidgetBase ui;
};

}  // namespace vantrel
