/*
 * Builds the connection form as one grid filled from top to bottom, with a shared row counter that
 * each finished row moves on. The rows made from field metadata come first, so the number of
 * displayed fields decides where the fixed rows below them land. The form is write-once: it fills
 * in defaults and hints here, and RelationalExplorer later reads the line edits directly. The link
 * back from an edit to its field is a property on the edit, not its position or label.
 */
#include "sqlsources/relational_widget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace vantrel {

namespace {

// Gives a widget the policy while keeping its own height-for-width behaviour.
void give_policy(QWidget *widget, QSizePolicy policy)
{
    // setSizePolicy() replaces the whole policy, height-for-width flag included, so the widget's
    // own flag is copied in first. The policy comes by value, which keeps one widget's flag out of
    // the policy object that setupUi() shares between rows.
    policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    widget->setSizePolicy(policy);
}

}  // namespace

void RelationalWidgetBase::setupUi(QWidget *widget_base, const vantrelcore::ConnConf &conn_conf)
{
    if (widget_base->objectName().isEmpty())
        widget_base->setObjectName(QStringLiteral("RelationalWidgetBase"));
    relational_vertical_layout = new QVBoxLayout(widget_base);
    relational_vertical_layout->setObjectName(QStringLiteral("relational_vertical_layout"));
    relational_vertical_layout->setContentsMargins(20, 10, 5, 5);
    // The grid starts without a parent and gets its owner only when addLayout() nests it in the
    // vertical layout at the end. The widgets name widget_base as parent themselves, so they don't
    // depend on that step.
    fields_grid_layout = new QGridLayout();
    fields_grid_layout->setObjectName(QStringLiteral("fields_grid_layout"));

    QSizePolicy fixed_size_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fixed_size_policy.setHorizontalStretch(0);
    fixed_size_policy.setVerticalStretch(0);
    QSizePolicy horizontal_expanding_size_policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Labels have stretch 0 and field edits stretch 1, so spare width goes to the edits' column,
    // up to 500 pixels for an edit.
    horizontal_expanding_size_policy.setHorizontalStretch(1);
    horizontal_expanding_size_policy.setVerticalStretch(0);

    dynamic_field_labels.clear();
    dynamic_field_line_edits.clear();
    grid_row_index = 0;
    // The counter moves only after a row is made, so skipped fields leave no gap: of three fields
    // with the second not displayed, the first gets row 0 and the third row 1.
    for (const vantrelcore::ConnConfField &field : conn_conf.fields()) {
        const std::optional<vantrelcore::UIMap> ui_map = field.ui_map();
        if (!ui_map || !ui_map->auto_display)
            continue;
        const QString row = QString::number(grid_row_index);

        auto *label = new QLabel(widget_base);
        label->setObjectName(QStringLiteral("dynamic_field_label_") + row);
        label->setText(ui_map->visible_name +
                       (ui_map->is_required ? QStringLiteral(" : ") : QStringLiteral(" (Optional): ")));
        give_policy(label, fixed_size_policy);
        fields_grid_layout->addWidget(label, grid_row_index, 0, 1, 1, Qt::AlignLeft);
        dynamic_field_labels.append(label);

        auto *line_edit = new QLineEdit(widget_base);
        line_edit->setObjectName(QStringLiteral("dynamic_field_line_edit_") + row);
        line_edit->setMaximumSize(MAX_WIDTH_FOR_LINE_EDITS, MAX_HEIGHT_FOR_LINE_EDITS);
        // update_conn_conf() uses this property as the key for the edit's text. Without it the
        // value would be stored under an empty name.
        line_edit->setProperty(FIELD_NAME_PROPERTY, field.name);
        // A default becomes real text and is read back as the field's value even if the user never
        // touches it. A tip is only a placeholder, which text() does not return, and it is used
        // only when there is no default.
        if (!ui_map->default_value.isEmpty())
            line_edit->setText(ui_map->default_value);
        else if (!ui_map->tip.isEmpty())
            line_edit->setPlaceholderText(ui_map->tip);
        // This masks the display only; text() still returns what was typed.
        if (ui_map->is_password)
            line_edit->setEchoMode(QLineEdit::Password);
        give_policy(line_edit, horizontal_expanding_size_policy);
        fields_grid_layout->addWidget(line_edit, grid_row_index, 1, 1, 1);
        dynamic_field_line_edits.append(line_edit);

        ++grid_row_index;
    }

    // With four displayed fields (rows 0 to 3) this row is 4, the two hidden rows are 5 and 6, and
    // the button is in row 7.
    target_table_label = new QLabel(widget_base);
    target_table_label->setObjectName(QStringLiteral("target_table_label"));
    target_table_label->setText(QStringLiteral("Destination Table Name : "));
    fields_grid_layout->addWidget(target_table_label, grid_row_index, 0, 1, 1, Qt::AlignLeft);
    target_table_line_edit = new QLineEdit(widget_base);
    target_table_line_edit->setObjectName(QStringLiteral("target_table_line_edit"));
    target_table_line_edit->setMaximumSize(MAX_WIDTH_FOR_LINE_EDITS, MAX_HEIGHT_FOR_LINE_EDITS);
    fields_grid_layout->addWidget(target_table_line_edit, grid_row_index, 1, 1, 1);
    // The spacer shares the label's cell, which therefore never gets smaller than 10 by 10 pixels.
    vertical_fixed_spacer = new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Fixed);
    fields_grid_layout->addItem(vertical_fixed_spacer, grid_row_index, 0, 1, 1);
    ++grid_row_index;

    save_for_future_use_label = new QLabel(widget_base);
    save_for_future_use_label->setObjectName(QStringLiteral("save_for_future_use_label"));
    give_policy(save_for_future_use_label, fixed_size_policy);
    save_for_future_use_label->setText(QStringLiteral("Save for Future Use: "));
    // An explicitly hidden child stays hidden when its parent is shown, so both widgets of the row
    // need their own hide().
    save_for_future_use_label->hide();
    fields_grid_layout->addWidget(save_for_future_use_label, grid_row_index, 0, 1, 1);
    save_for_future_use_check_box = new QCheckBox(widget_base);
    save_for_future_use_check_box->setObjectName(QStringLiteral("save_for_future_use_check_box"));
    save_for_future_use_check_box->setText(QString());
    save_for_future_use_check_box->hide();
    fields_grid_layout->addWidget(save_for_future_use_check_box, grid_row_index, 1, 1, 1);
    horizontal_spacer = new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum);
    fields_grid_layout->addItem(horizontal_spacer, grid_row_index, 2, 1, 1);
    ++grid_row_index;

    connection_name_label = new QLabel(widget_base);
    connection_name_label->setObjectName(QStringLiteral("connection_name_label"));
    give_policy(connection_name_label, fixed_size_policy);
    connection_name_label->setText(QStringLiteral("Connection Name:"));
    fields_grid_layout->addWidget(connection_name_label, grid_row_index, 0, 1, 1);
    connection_name_label->hide();
    connection_name_line_edit = new QLineEdit(widget_base);
    connection_name_line_edit->setObjectName(QStringLiteral("connection_name_line_edit"));
    connection_name_line_edit->setMaximumSize(MAX_WIDTH_FOR_LINE_EDITS, MAX_HEIGHT_FOR_LINE_EDITS);
    fields_grid_layout->addWidget(connection_name_line_edit, grid_row_index, 1, 1, 1);
    connection_name_line_edit->hide();
    ++grid_row_index;

    test_connection_button = new QPushButton(widget_base);
    test_connection_button->setObjectName(QStringLiteral("test_connection_button"));
    test_connection_button->setText(QStringLiteral("Test connection"));
    fields_grid_layout->addWidget(test_connection_button, grid_row_index, 0, 1, 1);

    relational_vertical_layout->addLayout(fields_grid_layout);
    // Slots are matched by the object names of the children, so this has to come after every name
    // is set.
    QMetaObject::connectSlotsByName(widget_base);
}

RelationalWidget::RelationalWidget(QWidget *parent, vantrelcore::ConnConfPtr conn_conf, Qt::WindowFlags flags)
    : QWidget(parent, flags), conn_conf(std::move(conn_conf))
{
    // The parameter of the same name has been moved from, so the member must be used here. It is
    // dereferenced at once and must not be null.
    ui.setupUi(this, *this->conn_conf);
}

}  // namespace vantrel
