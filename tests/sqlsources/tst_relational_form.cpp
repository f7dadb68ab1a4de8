// The connection form made from configuration metadata: one labelled row per displayed field of
// each database kind, defaults, hints and masked inputs, skipped fields, and the fixed rows
// under the fields.
#include <QtTest>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "modeldialogs/form_structure.h"
#include "sqlsources/relational_widget.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/conn/relational_conn_conf.h"

using namespace vantrel;
using namespace vantrelcore;

namespace {

// A kind with every sort of field: shown and skipped ones, a default beside a hint, a masked
// default, a field without metadata.
class ProbeConnConf final : public RelationalConnConf {
public:
    // The kind is fixed to CUSTOM_DB and the field list comes from the caller, so a test controls
    // exactly which fields setupUi sees. The tests pass lists held in function statics, which stay
    // alive longer than any probe.
    explicit ProbeConnConf(const QList<ConnConfField> &fields) : RelationalConnConf(VTLConn::CUSTOM_DB, fields) {}
    // The copy constructor makes the clone, so it has the dynamic type ProbeConnConf and is a
    // separate object from the one it was made from.
    ConnConfPtr clone() const override { return std::make_shared<ProbeConnConf>(*this); }
};

const QList<ConnConfField> &probe_fields()
{
    // The list is built on the first call and shared by later ones. Its order is the row order the
    // tests expect: of the eight entries, only alpha, beta, secret and gamma take rows 0 to 3.
    // Alpha alone is marked required, so the other three labels must carry "(Optional)". A change
    // here must be matched in the expected lists of the tests below.
    static const QList<ConnConfField> fields{
        ConnConfField::form("alpha", {.visible_name = "Alpha", .is_required = true, .default_value = "a0", .tip = "tip-a"}),
        ConnConfField::form("skipped", {.auto_display = false, .visible_name = "Skipped"}),
        ConnConfField::plain("no_metadata"),
        ConnConfField::form("beta", {.visible_name = "Beta", .tip = "tip-b"}),
        ConnConfField::form("secret", {.visible_name = "Secret", .default_value = "pw0", .is_password = true}),
        ConnConfField::form("gamma", {.visible_name = "Gamma"}),
        ConnConfField::plain("sql_query"),
        ConnConfField::plain("target_table_name"),
    };
    return fields;
}

const QList<ConnConfField> &no_form_fields()
{
    // Both entries are plain ones without form metadata, so they yield no field row and the fixed
    // rows start at grid row 0.
    static const QList<ConnConfField> fields{ConnConfField::plain("sql_query"), ConnConfField::plain("target_table_name")};
    return fields;
}

// Row and column of a widget in the form grid.
std::pair<int, int> cell_of(QGridLayout *grid, QWidget *widget)
{
    // The -1 values survive when the widget is not in the grid: indexOf then returns -1 and
    // getItemPosition leaves its outputs untouched. A missing widget so compares as {-1, -1},
    // which no real cell can equal.
    int row = -1, column = -1, row_span = 0, column_span = 0;
    grid->getItemPosition(grid->indexOf(widget), &row, &column, &row_span, &column_span);
    return {row, column};
}

// The grid a form with `fields` displayed fields must have: label and input per field row, then
// the destination row with its fixed spacer in the label cell, the hidden save row with the one
// item of column 2, the hidden connection-name row and the button. Only the field labels and the
// destination label are aligned (left); every other cell fills as the grid lays it out.
QStringList expected_grid_items(int fields)
{
    // The list has two entries per field and nine for the fixed rows, so 17 entries for four
    // fields and 9 for none. It is compared as an ordered list, so the order of the entries
    // matters as much as their cells.
    QStringList items;
    // Both %1 marks take the same number, because the index in the object name is also the grid
    // row. Row 2 gives "dynamic_field_label_2@2,0 left" and "dynamic_field_line_edit_2@2,1".
    for (int row = 0; row < fields; ++row)
        items << QStringLiteral("dynamic_field_label_%1@%1,0 left").arg(row)
              << QStringLiteral("dynamic_field_line_edit_%1@%1,1").arg(row);
    // Only the cell suffix goes through arg(); the name is joined on afterwards.
    const auto at = [](const QString &name, int row, int column) {
        return name + QStringLiteral("@%1,%2").arg(row).arg(column);
    };
    // The fixed rows follow the last field row. With four fields the destination is on row 4, the
    // save row on 5, the connection name on 6 and the button on 7. The 10x10 spacer comes after
    // the destination input although it sits in column 0, since the entries follow the order of
    // creation and not the order of the columns.
    items << at(QStringLiteral("target_table_label"), fields, 0) + QStringLiteral(" left")
          << at(QStringLiteral("target_table_line_edit"), fields, 1)
          << at(QStringLiteral("spacer 10x10"), fields, 0) << at(QStringLiteral("save_for_future_use_label"), fields + 1, 0)
          << at(QStringLiteral("save_for_future_use_check_box"), fields + 1, 1)
          << at(QStringLiteral("spacer 1x1"), fields + 1, 2) << at(QStringLiteral("connection_name_label"), fields + 2, 0)
          << at(QStringLiteral("connection_name_line_edit"), fields + 2, 1)
          << at(QStringLiteral("test_connection_button"), fields + 3, 0);
    return items;
}

// A size policy as "horizontal/vertical stretch h/v heightForWidth".
QString policy_text(const QWidget *widget)
{
    // Putting the whole policy in one string lets a single comparison cover five properties, and a
    // failure prints them together. The enums are cast to int for arg(); a policy fixed both ways
    // reads "0/0 stretch 0/0 hfw 0".
    const QSizePolicy policy = widget->sizePolicy();
    return QStringLiteral("%1/%2 stretch %3/%4 hfw %5")
        .arg(int(policy.horizontalPolicy()))
        .arg(int(policy.verticalPolicy()))
        .arg(policy.horizontalStretch())
        .arg(policy.verticalStretch())
        .arg(int(policy.hasHeightForWidth()));
}

// Labels of the fields and of the two hidden rows are fixed in both directions; field inputs
// grow sideways only, with stretch 1; none of them asks for height-for-width. The destination
// row, the check box, the connection-name input and the button keep the policy of a plain widget
// of their class.
void check_policies(const RelationalWidgetBase &ui)
{
    // Fresh widgets of the same classes supply the expected policies, so the test does not
    // hard-code the defaults of Qt. They need no parent and live only for this call.
    const QLabel plain_label;
    const QLineEdit plain_edit;
    const QCheckBox plain_check;
    const QPushButton plain_button;
    // The pairs point at the locals above, so the list must not leave this function. The one plain
    // line edit serves as the reference for two inputs.
    const QList<std::pair<QWidget *, const QWidget *>> plain_pairs{{ui.target_table_label, &plain_label},
                                                                   {ui.target_table_line_edit, &plain_edit},
                                                                   {ui.save_for_future_use_check_box, &plain_check},
                                                                   {ui.connection_name_line_edit, &plain_edit},
                                                                   {ui.test_connection_button, &plain_button}};
    // A failed check returns from this helper only. The test is marked as failed, but the lines
    // after the call in the slot still run.
    for (const auto &[widget, plain] : plain_pairs)
        QVERIFY2(policy_text(widget) == policy_text(plain),
                 qPrintable(widget->objectName() + QLatin1Char(' ') + policy_text(widget)));
    const QString fixed = QStringLiteral("%1/%1 stretch 0/0 hfw 0").arg(int(QSizePolicy::Fixed));
    // Expanding applies to the width and Fixed to the height, and the 1 is the horizontal stretch.
    // The text comes out as "7/0 stretch 1/0 hfw 0".
    const QString expanding =
        QStringLiteral("%1/%2 stretch 1/0 hfw 0").arg(int(QSizePolicy::Expanding)).arg(int(QSizePolicy::Fixed));
    // The two labels of the hidden rows are checked together with the field labels, since the same
    // fixed policy is expected of them. With no field rows the list still holds these two.
    QList<QWidget *> labels{ui.save_for_future_use_label, ui.connection_name_label};
    for (QLabel *label : ui.dynamic_field_labels)
        labels << label;
    for (QWidget *label : std::as_const(labels))
        QCOMPARE(policy_text(label), fixed);
    for (QLineEdit *edit : ui.dynamic_field_line_edits)
        QCOMPARE(policy_text(edit), expanding);
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs each as a test of its own. The
// slots share no members: each builds its own parent and form, so they can run alone or in any
// order.
class TestRelationalForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // per row added here.
    void rows_of_each_database_kind_data()
    {
        // The column names and types must match the QFETCH lines of the test slot, since the
        // values are looked up by name at run time.
        QTest::addColumn<VTLConn>("kind");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<int>>("masked_rows");
        // Several kinds share these five labels. A required field reads "Host : " and an optional
        // one "Schema (Optional): ", so the text also pins whether the field is required. The
        // masked rows count from 0, which puts the password at 4.
        const QStringList server{"Host : ", "Port : ", "Database : ", "User Name : ", "Password : "};
        QTest::newRow("SQLite") << VTLConn::SQLITE << QStringList{"Database File Path : "} << QList<int>{};
        QTest::newRow("MySQL") << VTLConn::MYSQL << server << QList<int>{4};
        QTest::newRow("PostgreSQL") << VTLConn::POSTGRESQL << server << QList<int>{4};
        QTest::newRow("Redshift") << VTLConn::REDSHIFT << server << QList<int>{4};
        QTest::newRow("Snowflake") << VTLConn::SNOWFLAKE
                                   << QStringList{"Account : ", "User Name : ", "Password : ", "Warehouse (Optional): ",
                                                  "Database : ", "Schema (Optional): ", "Role (Optional): "}
                                   << QList<int>{2};
        // The extra driver field is appended behind the shared ones, so the password keeps row 4.
        QTest::newRow("SQL Server") << VTLConn::MSSQL << (server + QStringList{"ODBC Driver (Optional): "}) << QList<int>{4};
        QTest::newRow("Oracle") << VTLConn::ORACLE
                                << QStringList{"Host : ", "Port : ", "Service Name : ", "User Name : ", "Password : "}
                                << QList<int>{4};
        QTest::newRow("Hive") << VTLConn::HIVE_HADOOP
                              << QStringList{"Host : ", "Port : ", "Database (Optional): ", "User Name (Optional): ",
                                             "Password (Optional): "}
                              << QList<int>{4};
        // Two inputs are masked here, the key ID on row 4 and the secret key on row 5.
        QTest::newRow("Athena") << VTLConn::ATHENA
                                << QStringList{"AWS Region : ", "S3 Staging Directory : ", "Schema (Optional): ",
                                               "Work Group (Optional): ", "AWS Access Key ID (Optional): ",
                                               "AWS Secret Access Key (Optional): "}
                                << QList<int>{4, 5};
        QTest::newRow("Elasticsearch") << VTLConn::ELASTIC_SEARCH
                                       << QStringList{"Host : ", "Port : ", "User Name (Optional): ", "Password (Optional): "}
                                       << QList<int>{3};
        QTest::newRow("AWS Elasticsearch") << VTLConn::AWS_ELASTIC_SEARCH
                                           << QStringList{"Host : ", "Port : ", "AWS Region : ",
                                                          "AWS Access Key ID (Optional): ",
                                                          "AWS Secret Access Key (Optional): "}
                                           << QList<int>{3, 4};
        // The single connection string is itself masked, so row 0 is in the list.
        QTest::newRow("custom") << VTLConn::CUSTOM_DB << QStringList{"Connection String : "} << QList<int>{0};
    }

    void rows_of_each_database_kind()
    {
        QFETCH(VTLConn, kind);
        QFETCH(QStringList, labels);
        QFETCH(QList<int>, masked_rows);
        // The parent is declared before the form so that the form is destroyed first and leaves
        // its parent. In the other order the parent would try to delete a child that lives on the
        // stack.
        QWidget parent;
        RelationalWidget form(&parent, ConnConfFactory::create(kind));
        QCOMPARE(form.objectName(), QStringLiteral("RelationalWidgetBase"));
        QCOMPARE(form.layout(), form.ui.relational_vertical_layout);
        const RelationalWidgetBase &ui = form.ui;
        QStringList shown_labels;
        for (QLabel *label : ui.dynamic_field_labels)
            shown_labels << label->text();
        QCOMPARE(shown_labels, labels);
        // Together with the label comparison above, this makes both lists as long as the expected
        // one, so the at(row) calls in the loop stay in range.
        QCOMPARE(ui.dynamic_field_line_edits.size(), labels.size());
        for (int row = 0; row < labels.size(); ++row) {
            QLineEdit *edit = ui.dynamic_field_line_edits.at(row);
            QCOMPARE(edit->objectName(), QStringLiteral("dynamic_field_line_edit_%1").arg(row));
            QCOMPARE(ui.dynamic_field_labels.at(row)->objectName(), QStringLiteral("dynamic_field_label_%1").arg(row));
            QCOMPARE(cell_of(ui.fields_grid_layout, edit), std::make_pair(row, 1));
            // Comparing two booleans checks both directions: a listed row must be masked, and a
            // row that is not listed must not be.
            QCOMPARE(edit->echoMode() == QLineEdit::Password, masked_rows.contains(row));
            QCOMPARE(edit->maximumSize(), QSize(500, 1000));
            // The property links the input to its field; the field's metadata decides the start.
            const ConnConfField *field = form.conn_conf->field(edit->property("field_name").toString());
            // An input whose property names no field of the configuration stops the test here,
            // before the pointer is used below.
            QVERIFY(field);
            QCOMPARE(edit->text(), field->ui_map()->default_value);
        }
        // The index ends on the last row in use, not on the next free one. Five fields take rows 0
        // to 4, the destination 5, the save row 6, the connection name 7 and the button 8, which
        // is 5 + 3.
        QCOMPARE(ui.grid_row_index, labels.size() + 3);
        QCOMPARE(cell_of(ui.fields_grid_layout, ui.test_connection_button), std::make_pair(int(labels.size()) + 3, 0));
        // Every cell of the grid, in the order the rows were made: nothing else, nothing moved.
        QCOMPARE(formstructure::layout_items(ui.fields_grid_layout), expected_grid_items(int(labels.size())));
        check_policies(ui);
    }

    void defaults_hints_masks_and_skipped_fields()
    {
        QWidget parent;
        parent.setObjectName(QStringLiteral("my_form"));
        RelationalWidgetBase ui;
        // The configuration is a temporary that is gone after this statement, so the checks below
        // read only what setupUi put into the widgets.
        ui.setupUi(&parent, ProbeConnConf(probe_fields()));
        // A name set beforehand stays; the form in the slot above was left unnamed and got
        // "RelationalWidgetBase".
        QCOMPARE(parent.objectName(), QStringLiteral("my_form"));

        QStringList labels, names, texts, hints;
        for (QLabel *label : ui.dynamic_field_labels)
            labels << label->text();
        for (QLineEdit *edit : ui.dynamic_field_line_edits) {
            names << edit->property("field_name").toString();
            texts << edit->text();
            hints << edit->placeholderText();
        }
        QCOMPARE(labels, (QStringList{"Alpha : ", "Beta (Optional): ", "Secret (Optional): ", "Gamma (Optional): "}));
        // Skipped fields take no row and leave no gap in the numbering.
        QCOMPARE(names, (QStringList{"alpha", "beta", "secret", "gamma"}));
        // Beta is the fourth entry of the list but the second one displayed, so its input has
        // index 1.
        QCOMPARE(ui.dynamic_field_line_edits.at(1)->objectName(), QStringLiteral("dynamic_field_line_edit_1"));
        // A default wins over a hint; a hint shows only in an empty input.
        QCOMPARE(texts, (QStringList{"a0", "", "pw0", ""}));
        // Alpha has the hint "tip-a" in its metadata, yet its placeholder stays empty because its
        // default fills the input. Gamma has neither, so both its text and its hint are empty.
        QCOMPARE(hints, (QStringList{"", "tip-b", "", ""}));
        QCOMPARE(ui.dynamic_field_line_edits.at(2)->echoMode(), QLineEdit::Password);
        QCOMPARE(ui.dynamic_field_line_edits.at(0)->echoMode(), QLineEdit::Normal);
        QCOMPARE(ui.dynamic_field_labels.at(0)->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        for (QLabel *label : ui.dynamic_field_labels)
            QCOMPARE(ui.fields_grid_layout->itemAt(ui.fields_grid_layout->indexOf(label))->alignment(),
                     Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(ui.dynamic_field_line_edits.at(0)->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(ui.dynamic_field_line_edits.at(0)->sizePolicy().horizontalStretch(), 1);
        // The skipped fields leave no row of their own behind in the grid either.
        QCOMPARE(formstructure::layout_items(ui.fields_grid_layout), expected_grid_items(4));
        check_policies(ui);
    }

    // The inputs start from the metadata, never from what the configuration holds.
    void stored_values_are_not_shown()
    {
        ProbeConnConf conf(probe_fields());
        // The three stored values cover a field with a default, one with only a hint and one with
        // neither. Had setupUi read them, each would show up in the texts compared below.
        conf.set_value(QStringLiteral("alpha"), QStringLiteral("stored-a"));
        conf.set_value(QStringLiteral("beta"), QStringLiteral("stored-b"));
        conf.set_value(QStringLiteral("gamma"), QStringLiteral("stored-g"));
        QWidget parent;
        RelationalWidgetBase ui;
        ui.setupUi(&parent, conf);
        QStringList texts, hints;
        for (QLineEdit *edit : ui.dynamic_field_line_edits) {
            texts << edit->text();
            hints << edit->placeholderText();
        }
        QCOMPARE(texts, (QStringList{"a0", "", "pw0", ""}));
        QCOMPARE(hints, (QStringList{"", "tip-b", "", ""}));
    }

    void a_kind_without_rows_keeps_the_fixed_rows()
    {
        QWidget parent;
        RelationalWidgetBase ui;
        ui.setupUi(&parent, ProbeConnConf(no_form_fields()));
        QVERIFY(ui.dynamic_field_labels.isEmpty() && ui.dynamic_field_line_edits.isEmpty());
        // With no field rows the destination is row 0, the save row 1, the connection name 2 and
        // the button 3.
        QCOMPARE(ui.grid_row_index, 3);
        QCOMPARE(cell_of(ui.fields_grid_layout, ui.target_table_label), std::make_pair(0, 0));
        QCOMPARE(cell_of(ui.fields_grid_layout, ui.target_table_line_edit), std::make_pair(0, 1));
        QCOMPARE(cell_of(ui.fields_grid_layout, ui.save_for_future_use_check_box), std::make_pair(1, 1));
        QCOMPARE(cell_of(ui.fields_grid_layout, ui.connection_name_line_edit), std::make_pair(2, 1));
        QCOMPARE(cell_of(ui.fields_grid_layout, ui.test_connection_button), std::make_pair(3, 0));
        QCOMPARE(ui.target_table_label->text(), QStringLiteral("Destination Table Name : "));
        QCOMPARE(ui.test_connection_button->text(), QStringLiteral("Test connection"));
        QCOMPARE(ui.save_for_future_use_label->text(), QStringLiteral("Save for Future Use: "));
        QVERIFY(ui.save_for_future_use_check_box->text().isEmpty());
        QCOMPARE(ui.connection_name_label->text(), QStringLiteral("Connection Name:"));
        // The fixed spacer shares the destination row's label cell; column 2 holds only the
        // expanding spacer of the save row.
        QList<std::pair<int, int>> spacer_cells;
        int in_column_two = 0;
        // The loop goes over layout items by index, because a spacer is not a widget and cell_of
        // cannot look it up.
        for (int i = 0; i < ui.fields_grid_layout->count(); ++i) {
            int row = -1, column = -1, row_span = 0, column_span = 0;
            ui.fields_grid_layout->getItemPosition(i, &row, &column, &row_span, &column_span);
            // No item spans several cells, so counting the items that start in column 2 finds
            // everything that occupies it.
            QCOMPARE(std::make_pair(row_span, column_span), std::make_pair(1, 1));
            QLayoutItem *item = ui.fields_grid_layout->itemAt(i);
            if (item == ui.vertical_fixed_spacer || item == ui.horizontal_spacer)
                spacer_cells << std::make_pair(row, column);
            in_column_two += column == 2 ? 1 : 0;
        }
        // The cells are gathered in item order: the fixed spacer of row 0 was added before the
        // expanding one of row 1.
        QCOMPARE(spacer_cells, (QList<std::pair<int, int>>{{0, 0}, {1, 2}}));
        QCOMPARE(in_column_two, 1);
        QCOMPARE(ui.vertical_fixed_spacer->sizeHint(), QSize(10, 10));
        QCOMPARE(ui.vertical_fixed_spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.vertical_fixed_spacer->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.horizontal_spacer->sizeHint(), QSize(1, 1));
        QCOMPARE(ui.horizontal_spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(ui.horizontal_spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(ui.fields_grid_layout->itemAt(ui.fields_grid_layout->indexOf(ui.target_table_label))->alignment(),
                 Qt::Alignment(Qt::AlignLeft));
        QVERIFY(ui.target_table_line_edit->text().isEmpty());
        QCOMPARE(formstructure::layout_items(ui.fields_grid_layout), expected_grid_items(0));
        check_policies(ui);
        // QMargins takes left, top, right and bottom, so the wide margin of 20 is on the left.
        QCOMPARE(ui.relational_vertical_layout->contentsMargins(), QMargins(20, 10, 5, 5));
        // The grid is the one item of the form's own layout, so the rows travel with it.
        QCOMPARE(ui.relational_vertical_layout->count(), 1);
        // layout() returns null for a widget or spacer item, so this also proves that the item is
        // a nested layout. The cast gives both sides of QCOMPARE the same type.
        QCOMPARE(ui.relational_vertical_layout->itemAt(0)->layout(), static_cast<QLayout *>(ui.fields_grid_layout));
        QCOMPARE(ui.fields_grid_layout->parent(), static_cast<QObject *>(ui.relational_vertical_layout));
        QCOMPARE(ui.target_table_line_edit->maximumSize(), QSize(500, 1000));
        QCOMPARE(ui.connection_name_line_edit->maximumSize(), QSize(500, 1000));
        for (QLabel *fixed : {ui.save_for_future_use_label, ui.connection_name_label})
            QCOMPARE(fixed->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

        // isVisible() is false for every child of a window that is not shown. Without this call
        // the checks for visible widgets would fail, and those for hidden ones would pass without
        // proving anything.
        parent.show();
        QVERIFY(ui.target_table_line_edit->isVisible());
        QVERIFY(ui.test_connection_button->isVisible() && ui.test_connection_button->isEnabled());
        // The element type is spelled out because the list mixes labels, a check box and a line
        // edit, from which no common type could be deduced.
        for (QWidget *hidden : std::initializer_list<QWidget *>{ui.save_for_future_use_label, ui.save_for_future_use_check_box,
                                                                 ui.connection_name_label, ui.connection_name_line_edit})
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
    }

    // The widget keeps the very configuration it was given, and arguments behind the
    // configuration reach the base widget.
    void the_widget_keeps_its_configuration_and_passes_flags_on()
    {
        QWidget parent;
        const ConnConfPtr conf = std::make_shared<ProbeConnConf>(probe_fields());
        RelationalWidget form(&parent, conf, Qt::Tool);
        // This compares the pointers, so a clone with equal fields would not pass.
        QCOMPARE(form.conn_conf, conf);
        QCOMPARE(form.parentWidget(), &parent);
        // Qt::Tool makes the form a window of its own, while parentWidget() still returns the
        // parent it was given.
        QCOMPARE(form.windowType(), Qt::Tool);
        QCOMPARE(form.ui.dynamic_field_line_edits.size(), 4);
        // The inputs are children of the form and not of the outer parent, so they are destroyed
        // with the form.
        QCOMPARE(form.ui.dynamic_field_line_edits.at(0)->parentWidget(), &form);
    }
};

// The macro supplies main() with the application object that widgets need. The .moc include after
// it is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestRelationalForm)
#include "tst_relational_form.moc"
