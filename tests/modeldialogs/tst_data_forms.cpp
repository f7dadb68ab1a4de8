// The save, cloud worker configuration and file preview forms as the dialogs get them: each
// object under its name and class, in its parent and place, with its text; which button
// boxes close their dialog.
#include <QtTest>

#include "forms/nodesetup_layout.h"
#include "forms/persist_layout.h"
#include "forms/subset_layout.h"
#include "modeldialogs/form_structure.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>

using namespace vantrel;
using namespace formstructure;

namespace {

// One dialog with its form built on it.
struct Built {
    // Members are destroyed in reverse order, so the form object goes first and the dialog last.
    // The form's pointers refer to widgets that the dialog owns and deletes, so a Built has to
    // stay alive for as long as its form is used.
    std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();
    // At most one of the three form pointers is set, the one build() was asked for. The others
    // stay null, and retranslate_sets_no_text relies on that to tell which form it holds.
    std::unique_ptr<PersistLayout> persist;
    std::unique_ptr<vantrel::Ui_CloudWorkerConfigDialogBase> nodesetup;
    std::unique_ptr<SubsetLayout> subset;
};

// Makes a new plain QDialog and runs one form's setupUi on it. "persist" and "nodesetup" are
// matched by name and every other string, not just "subset", ends in the last branch, so a
// mistyped form name builds the preview form instead of failing here.
Built build(const QString &form)
{
    Built b;
    if (form == QLatin1String("persist")) {
        // The save form, too, names its dialog itself, over a name given before.
        b.dialog->setObjectName(QStringLiteral("before"));
        b.persist = std::make_unique<PersistLayout>();
        b.persist->setupUi(b.dialog.get());
    } else if (form == QLatin1String("nodesetup")) {
        // A name given before is replaced by the form's own.
        b.dialog->setObjectName(QStringLiteral("before"));
        b.nodesetup = std::make_unique<vantrel::Ui_CloudWorkerConfigDialogBase>();
        b.nodesetup->setupUi(b.dialog.get());
    } else {
        // Here too a name given before is replaced by the form's own.
        b.dialog->setObjectName(QStringLiteral("before"));
        b.subset = std::make_unique<SubsetLayout>();
        b.subset->setupUi(b.dialog.get());
    }
    // The unique_ptr members make Built movable but not copyable. Moving hands over the pointers
    // while the dialog and the form stay at their heap addresses, so what setupUi stored remains
    // valid in the caller.
    return b;
}

// A dialog that, as Qt Designer dialogs do, names its slots after the form's objects.
class NamedSlotsDialog : public QDialog {
    Q_OBJECT
public:
    // Counts runs of the named slot for the accepted signal. The tests expect exactly 1 after one
    // click, so a slot connected twice would show up as 2.
    int accepted_calls = 0;
    // Keeps each value received, in order, so a test sees both how often the slot ran and with
    // what.
    QList<int> percentages;
public Q_SLOTS:
    // Qt's connect-by-name looks for a child object called buttonBox with a signal called
    // accepted, so the slot's name is its whole link to the form. Renaming either side leaves the
    // slot unconnected without a compile error.
    void on_buttonBox_accepted() { ++accepted_calls; }
    // Only the preview form has a readPercentageSpinBox. On the save and configuration forms this
    // slot finds no partner and stays unconnected, while the button box slot still works there.
    void on_readPercentageSpinBox_valueChanged(int value) { percentages << value; }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending. The class has no fields: each test builds its own
// dialog, so tests can resize, overwrite or disconnect things without affecting one another.
class TestDataForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows for objects(), one for each named object of the three forms. A row gives the form, then
    // the object's name, class, parent widget, place and text. Layouts have an empty parent
    // column, since their place already says where they hang.
    void objects_data()
    {
        add_object_columns();
        // Places in box layouts count from 1, and "on X" marks the layout set directly on widget
        // X. Places 2, 14 and 16 of verticalLayout have no row because spacers sit there;
        // persist_settings checks those. A combo box's items are joined with "|", so the sampling
        // combo's text stands for four items.
        add_object_rows("persist", {
            {"SaveDialog", "QDialog", "", "", "Save"},
            {"verticalLayout", "QVBoxLayout", "", "on SaveDialog", ""},
            {"horizontalLayout", "QHBoxLayout", "", "verticalLayout 1", ""},
            {"operation_combo", "QComboBox", "SaveDialog", "horizontalLayout 1", ""},
            {"advanced_button", "QToolButton", "SaveDialog", "verticalLayout 3", "Advanced Options"},
            {"include_data_frame", "QFrame", "SaveDialog", "verticalLayout 4", ""},
            {"include_data_frame_horizontal_layout", "QHBoxLayout", "", "on include_data_frame", ""},
            {"include_data_sampling_combo", "QComboBox", "include_data_frame", "include_data_frame_horizontal_layout 1",
             "Include All|Include Top|Include Bottom|Do not include data"},
            {"include_data_rows_edit", "QLineEdit", "include_data_frame", "include_data_frame_horizontal_layout 2", "|"},
            {"include_data_rows_label", "QLabel", "include_data_frame", "include_data_frame_horizontal_layout 3",
             "original and final rows in the saved worksheet"},
            {"horizontalLayout_2", "QHBoxLayout", "", "verticalLayout 5", ""},
            {"include_supporting_files_combo", "QComboBox", "SaveDialog", "horizontalLayout_2 1",
             "Include all x supporting files (y MB)|Do not include supporting files"},
            {"input_data_label", "QLabel", "SaveDialog", "verticalLayout 6", "Input Data Source:"},
            {"input_data_combo", "QComboBox", "SaveDialog", "verticalLayout 7", "Please select source"},
            {"input_conn_frame", "QFrame", "SaveDialog", "verticalLayout 8", ""},
            {"input_conn_frame_horizontal_layout", "QHBoxLayout", "", "on input_conn_frame", ""},
            {"input_conn_summary_label", "QLabel", "input_conn_frame", "input_conn_frame_horizontal_layout 1", "Please click ... to select"},
            {"input_conn_edit", "QLineEdit", "input_conn_frame", "input_conn_frame_horizontal_layout 2",
             "|Please type file path to open or click ... to select"},
            {"input_conn_browse_button", "QToolButton", "input_conn_frame", "input_conn_frame_horizontal_layout 3", "..."},
            {"output_data_label", "QLabel", "SaveDialog", "verticalLayout 9", "Output Data Destination:"},
            {"output_data_combo", "QComboBox", "SaveDialog", "verticalLayout 10", "Please select destination"},
            {"output_conn_frame", "QFrame", "SaveDialog", "verticalLayout 11", ""},
            {"output_conn_frame_horizontal_layout", "QHBoxLayout", "", "on output_conn_frame", ""},
            {"output_conn_summary_label", "QLabel", "output_conn_frame", "output_conn_frame_horizontal_layout 1", "Please click ... to select"},
            {"output_conn_edit", "QLineEdit", "output_conn_frame", "output_conn_frame_horizontal_layout 2",
             "|Please type file path to save or click ... to select"},
            {"output_conn_browse_button", "QToolButton", "output_conn_frame", "output_conn_frame_horizontal_layout 3", "..."},
            {"save_secrets_check", "QCheckBox", "SaveDialog", "verticalLayout 12", "Save secrets and passwords"},
            {"cloud_node_label", "QLabel", "SaveDialog", "verticalLayout 13", "cloud_node_label"},
            {"warning_label", "QLabel", "SaveDialog", "verticalLayout 15", "warning_label"},
            {"buttonBox", "QDialogButtonBox", "SaveDialog", "verticalLayout 17", "Ok,Cancel"},
        });
        // Names such as verticalLayout and horizontalLayout occur in more than one form, so the
        // form name is part of what identifies a row. Grid places read row,column and then the
        // span, counted from 0: the capacity group at "0,1 1x1" fills one cell in the middle
        // column. Place 5 of verticalLayout_2 and place 2 of title_h_layout are spacers.
        add_object_rows("nodesetup", {
            {"CloudWorkerConfigDialogBase", "QDialog", "", "", "Cloud Node Worker Configuration"},
            {"verticalLayout_2", "QVBoxLayout", "", "on CloudWorkerConfigDialogBase", ""},
            {"title_h_layout", "QHBoxLayout", "", "verticalLayout_2 1", ""},
            {"header_img_label", "QLabel", "CloudWorkerConfigDialogBase", "title_h_layout 1", "header_img"},
            {"title_label", "QLabel", "CloudWorkerConfigDialogBase", "title_h_layout 3",
             "View and edit the cloud node worker configuration that powers your worksheet. Change sampling settings or load a "
             "different data source. Move to an entirely new cloud node if you need more capacity."},
            {"main_group_v_layout", "QVBoxLayout", "", "verticalLayout_2 2", ""},
            {"data_source_group_box", "QGroupBox", "CloudWorkerConfigDialogBase", "main_group_v_layout 1", "Data Source"},
            {"verticalLayout_5", "QVBoxLayout", "", "on data_source_group_box", ""},
            {"horizontalLayout", "QHBoxLayout", "", "verticalLayout_5 1", ""},
            {"conn_img_label", "QLabel", "data_source_group_box", "horizontalLayout 1", "conn_img"},
            {"data_source_label", "QLabel", "data_source_group_box", "horizontalLayout 2", "Select data source..."},
            {"data_source_tool_button", "QToolButton", "data_source_group_box", "horizontalLayout 3", "..."},
            {"sampling_settings_groupbox", "QGroupBox", "CloudWorkerConfigDialogBase", "main_group_v_layout 2", "Sampling Settings"},
            {"sampling_settings_vertical_layout", "QVBoxLayout", "", "on sampling_settings_groupbox", ""},
            {"cloud_node_settings_group_box", "QGroupBox", "CloudWorkerConfigDialogBase", "main_group_v_layout 3", "Cloud Node"},
            {"verticalLayout", "QVBoxLayout", "", "on cloud_node_settings_group_box", ""},
            {"cloud_nodes_combo", "QComboBox", "cloud_node_settings_group_box", "verticalLayout 1", ""},
            {"node_details_button", "QToolButton", "CloudWorkerConfigDialogBase", "verticalLayout_2 3", "Cloud Node Details"},
            {"cloud_node_details_frame", "QFrame", "CloudWorkerConfigDialogBase", "verticalLayout_2 4", ""},
            {"gridLayout_2", "QGridLayout", "", "on cloud_node_details_frame", ""},
            {"instance_details_group_box", "QGroupBox", "cloud_node_details_frame", "gridLayout_2 0,0 1x1", "Instance Details"},
            {"capacity_details_group_box", "QGroupBox", "cloud_node_details_frame", "gridLayout_2 0,1 1x1", "Capacity Details"},
            {"worker_details_group_box", "QGroupBox", "cloud_node_details_frame", "gridLayout_2 0,2 1x1", "Worker Details"},
            {"gridLayout", "QGridLayout", "", "on instance_details_group_box", ""},
            {"formLayout", "QFormLayout", "", "gridLayout 0,0 1x1", ""},
            {"formLayout_4", "QFormLayout", "", "on capacity_details_group_box", ""},
            {"formLayout_3", "QFormLayout", "", "on worker_details_group_box", ""},
            {"buttons_h_layout", "QHBoxLayout", "", "verticalLayout_2 6", ""},
            {"reload_button", "QPushButton", "CloudWorkerConfigDialogBase", "buttons_h_layout 1", "Reload"},
            {"replicate_button", "QPushButton", "CloudWorkerConfigDialogBase", "buttons_h_layout 2", "Replicate"},
            {"buttonBox", "QDialogButtonBox", "CloudWorkerConfigDialogBase", "buttons_h_layout 3", "Ok,Cancel"},
        });
        // The fifteen caption and value rows of the details groups, values empty.
        const char *details[][5] = {
            {"label_3", "cpu_value_label", "CPU", "capacity_details_group_box", "formLayout_4 0"},
            {"label_17", "gpu_value_label", "GPU", "capacity_details_group_box", "formLayout_4 1"},
            {"label_15", "total_memory_value_label", "Total Memory", "capacity_details_group_box", "formLayout_4 2"},
            {"label_6", "free_memory_value_label", "Free Memory", "capacity_details_group_box", "formLayout_4 3"},
            {"label_10", "free_memory_percentage_value_label", "Free Memory %", "capacity_details_group_box", "formLayout_4 4"},
            {"label_12", "workers_value_label", "Workers", "capacity_details_group_box", "formLayout_4 5"},
            {"region_name_label", "region_name_value_label", "Region", "instance_details_group_box", "formLayout 0"},
            {"label", "cloud_node_name_value_label", "Name", "instance_details_group_box", "formLayout 1"},
            {"label_5", "instance_id_value_label", "Instance Id", "instance_details_group_box", "formLayout 2"},
            {"label_7", "instance_type_value_label", "Instance Type", "instance_details_group_box", "formLayout 3"},
            {"label_9", "cloud_node_state_value_label", "State", "instance_details_group_box", "formLayout 4"},
            {"label_8", "node_version_value_label", "Version", "instance_details_group_box", "formLayout 5"},
            {"label_2", "worker_id_value_label", "Worker Id", "worker_details_group_box", "formLayout_3 0"},
            {"label_4", "process_id_value_label", "Process Id", "worker_details_group_box", "formLayout_3 1"},
            {"label_11", "worker_memory_value_label", "Used Memory", "worker_details_group_box", "formLayout_3 2"},
        };
        // Each entry becomes two test rows, thirty in all. The first one gives label_3 with text
        // "CPU" at "formLayout_4 0 label" and cpu_value_label with no text at "formLayout_4 0
        // field", both in capacity_details_group_box. Form layout rows count from 0, unlike the
        // box layout places.
        for (const auto &row : details) {
            QTest::newRow(qPrintable(QStringLiteral("nodesetup %1").arg(row[0])))
                << QStringLiteral("nodesetup") << QString::fromLatin1(row[0]) << QStringLiteral("QLabel") << QString::fromLatin1(row[3])
                << QString::fromLatin1(row[4]) + QStringLiteral(" label") << QString::fromLatin1(row[2]);
            // The value label shares parent and layout row with its caption and differs in the
            // role suffix and the empty text. A null QString compares equal to an empty one in Qt,
            // so QString() serves as the expected empty text.
            QTest::newRow(qPrintable(QStringLiteral("nodesetup %1").arg(row[1])))
                << QStringLiteral("nodesetup") << QString::fromLatin1(row[1]) << QStringLiteral("QLabel") << QString::fromLatin1(row[3])
                << QString::fromLatin1(row[4]) + QStringLiteral(" field") << QString();
        }
        // Rich text is listed as its HTML source, so a change in markup counts as a change of
        // text. The spin box row has an empty text although the box shows a value; subset_settings
        // checks that value and its range. Places 3 and 5 of horizontalLayout_2 are spacers.
        add_object_rows("subset", {
            {"SamplingDialog", "QDialog", "", "", "Preview file"},
            {"verticalLayout", "QVBoxLayout", "", "on SamplingDialog", ""},
            {"previewTableView", "QTableView", "SamplingDialog", "verticalLayout 1", ""},
            {"fileSummaryLabel", "QLabel", "SamplingDialog", "verticalLayout 2",
             "<html><head/><body><p>File size: <span style=\" font-weight:600;\">100 MB</span> (showing top 100KB) Rows: <span "
             "style=\" font-weight:600;\">~20 million</span></p></body></html>"},
            {"frame_2", "QFrame", "SamplingDialog", "verticalLayout 3", ""},
            {"horizontalLayout_2", "QHBoxLayout", "", "on frame_2", ""},
            {"label_3", "QLabel", "frame_2", "horizontalLayout_2 1", "Sampling: "},
            {"samplingTechniqueComboBox", "QComboBox", "frame_2", "horizontalLayout_2 2", "Load All"},
            {"samplingFrame", "QFrame", "frame_2", "horizontalLayout_2 4", ""},
            {"horizontalLayout_3", "QHBoxLayout", "", "on samplingFrame", ""},
            {"samplingLabel", "QLabel", "samplingFrame", "horizontalLayout_3 1", "Read"},
            {"readRowsLineEdit", "QLineEdit", "samplingFrame", "horizontalLayout_3 2", "|"},
            {"label_4", "QLabel", "samplingFrame", "horizontalLayout_3 3", "rows, or   ~"},
            {"readPercentageSpinBox", "QSpinBox", "samplingFrame", "horizontalLayout_3 4", ""},
            {"label_5", "QLabel", "samplingFrame", "horizontalLayout_3 5", "%  of total "},
            {"summaryLabel", "QLabel", "frame_2", "horizontalLayout_2 6",
             "<html><head/><body><p>Will save <span style=\" font-weight:600;\">top ~25 MB </span>in less than ~<span "
             "style=\" font-weight:600;\">15 seconds</span></p></body></html>"},
            {"buttonBox", "QDialogButtonBox", "SamplingDialog", "verticalLayout 4", "Ok,Cancel"},
        });
    }

    // Runs once for every row of objects_data and builds the form anew each time. Only the form
    // column is read here; check_object_row is handed nothing but the dialog and takes the
    // remaining columns from the current row itself.
    void objects()
    {
        QFETCH(QString, form);
        Built built = build(form);
        check_object_row(built.dialog.get());
    }

    // Checks the save form's properties that the object rows don't carry: sizes, policies,
    // margins, spacers and button states. The dialog is never shown here, so the values are those
    // left by setupUi, before a window system or a layout pass could change them.
    void persist_settings()
    {
        Built b = build(QStringLiteral("persist"));
        PersistLayout &ui = *b.persist;
        QCOMPARE(b.dialog->size(), QSize(588, 505));
        QCOMPARE(b.dialog->minimumSize(), QSize(500, 0));
        // A fixed vertical policy on a top-level window doesn't stop resize():
        // save_form_grows_in_its_spacers still makes this dialog 200 taller.
        QCOMPARE(b.dialog->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.include_data_sampling_combo->currentIndex(), 0);
        QCOMPARE(ui.include_supporting_files_combo->currentIndex(), 0);
        // The form adds no operations, so whatever uses this dialog starts from an empty combo
        // box.
        QCOMPARE(ui.operation_combo->count(), 0);
        // 16777215 is Qt's maximum widget size and means no limit, so only the width of the field
        // is capped, at 70.
        QCOMPARE(ui.include_data_rows_edit->maximumSize(), QSize(70, 16777215));
        QVERIFY(ui.save_secrets_check->isChecked());
        QVERIFY(ui.advanced_button->isCheckable());
        QVERIFY(!ui.advanced_button->isChecked());
        QCOMPARE(ui.advanced_button->arrowType(), Qt::RightArrow);
        QCOMPARE(ui.advanced_button->styleSheet(), QStringLiteral("border: none;"));
        QVERIFY(!ui.cloud_node_label->wordWrap());
        QVERIFY(ui.warning_label->wordWrap());
        QVERIFY(ui.input_conn_summary_label->wordWrap());
        // The left margin of 20 indents the include-data fields under the button above them.
        // save_form_grows_in_its_spacers sees the same number as the combo box's left edge.
        QCOMPARE(ui.include_data_frame_horizontal_layout->contentsMargins(), QMargins(20, 0, 0, 0));
        // The source and destination rows sit flush in their frames, which draw no line.
        QVERIFY(ui.output_conn_summary_label->wordWrap());
        // Zero margins have to be set on a layout that sits directly on a widget, since otherwise
        // the style supplies its own. The include-data row above differs on purpose of its indent,
        // so it is left out of this loop.
        for (QHBoxLayout *row : {ui.input_conn_frame_horizontal_layout, ui.output_conn_frame_horizontal_layout})
            QCOMPARE(row->contentsMargins(), QMargins(0, 0, 0, 0));
        for (QFrame *frame : {ui.input_conn_frame, ui.output_conn_frame}) {
            QCOMPARE(frame->frameShape(), QFrame::NoFrame);
            QCOMPARE(frame->frameShadow(), QFrame::Raised);
        }
        QCOMPARE(ui.input_conn_browse_button->toolTip(), QStringLiteral("Select Data"));
        QCOMPARE(ui.output_conn_browse_button->toolTip(), QStringLiteral("Select Data"));
        // The two short spacers keep their height; the one above the buttons takes the growth.
        for (const int position : {2, 14}) {
            QSpacerItem *spacer = spacer_at(ui.verticalLayout, position);
            QVERIFY(spacer);
            QCOMPARE(spacer->sizeHint(), QSize(10, 5));
            QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
            QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        }
        // With a height hint of 1 the last spacer takes almost no room at the natural size, yet
        // its expanding policy makes it the place where extra height goes.
        QSpacerItem *bottom = spacer_at(ui.verticalLayout, 16);
        QCOMPARE(bottom->sizeHint(), QSize(10, 1));
        QCOMPARE(bottom->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(bottom->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        // Fourteen widgets and rows plus the three spacers make 17. The object rows name no
        // spacers, so this count is what catches an extra one.
        QCOMPARE(ui.verticalLayout->count(), 17);
        // This spacer follows the three include-data fields. Its expanding width keeps them
        // together at the left, which save_form_grows_in_its_spacers confirms by widening the
        // dialog.
        QSpacerItem *after_rows = spacer_at(ui.include_data_frame_horizontal_layout, 4);
        QVERIFY(after_rows);
        QCOMPARE(after_rows->sizeHint(), QSize(1, 10));
        QCOMPARE(after_rows->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(after_rows->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(ui.include_data_frame_horizontal_layout->count(), 4);
        // Every item is added with the default stretch and alignment.
        for (QBoxLayout *layout : std::initializer_list<QBoxLayout *>{
                 ui.verticalLayout, ui.horizontalLayout, ui.include_data_frame_horizontal_layout, ui.horizontalLayout_2,
                 ui.input_conn_frame_horizontal_layout, ui.output_conn_frame_horizontal_layout}) {
            // An alignment would shrink an item to its size hint inside its cell, and a stretch
            // would share out the extra space by number instead of by size policy. Either would
            // upset the way the spacers take up growth.
            for (int i = 0; i < layout->count(); ++i) {
                // The message uses i + 1 so that a failure names the place as the object rows
                // write it, such as "verticalLayout 16" for i of 15.
                const QString where = layout->objectName() + QLatin1Char(' ') + QString::number(i + 1);
                QVERIFY2(layout->itemAt(i)->alignment() == Qt::Alignment(), qPrintable(where));
                QVERIFY2(layout->stretch(i) == 0, qPrintable(where));
            }
        }
        // Texts are set once: a second translation pass changes nothing.
        ui.retranslateUi(b.dialog.get());
        // The text equals the object's own name, as set by the form. retranslate_sets_no_text
        // covers the case where texts were changed before the second pass.
        QCOMPARE(ui.cloud_node_label->text(), QStringLiteral("cloud_node_label"));
    }

    // Checks the configuration form's properties beyond its object rows, including icons, margins
    // and the order in which widgets are made. Like persist_settings it reads the dialog without
    // showing it.
    void nodesetup_settings()
    {
        Built b = build(QStringLiteral("nodesetup"));
        vantrel::Ui_CloudWorkerConfigDialogBase &ui = *b.nodesetup;
        QCOMPARE(b.dialog->objectName(), QStringLiteral("CloudWorkerConfigDialogBase"));
        QCOMPARE(b.dialog->size(), QSize(496, 548));
        // The six places are the title row, the group column, the details button, the details
        // frame, the spacer and the button row.
        QCOMPARE(ui.verticalLayout_2->count(), 6);
        QSpacerItem *bottom = spacer_at(ui.verticalLayout_2, 5);
        QVERIFY(bottom);
        QCOMPARE(bottom->sizeHint(), QSize(1, 1));
        QCOMPARE(bottom->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(bottom->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        // A fixed gap of 10 separates the header image from the title, so widening the dialog
        // gives its width to the title and not to this gap.
        QSpacerItem *title_spacer = spacer_at(ui.title_h_layout, 2);
        QVERIFY(title_spacer);
        QCOMPARE(title_spacer->sizeHint(), QSize(10, 10));
        QCOMPARE(title_spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(title_spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        // The count of 3 includes the spacer: image, gap, title.
        QCOMPARE(ui.title_h_layout->count(), 3);
        // The group column, the data-source row and the button row hold their three items and
        // nothing more.
        QCOMPARE(ui.main_group_v_layout->count(), 3);
        QCOMPARE(ui.horizontalLayout->count(), 3);
        QCOMPARE(ui.buttons_h_layout->count(), 3);
        QCOMPARE(ui.main_group_v_layout->contentsMargins().bottom(), 10);
        QCOMPARE(ui.buttons_h_layout->contentsMargins().top(), 10);
        QCOMPARE(ui.gridLayout_2->contentsMargins(), QMargins(25, 5, 0, 0));
        // The details frame draws as a plain frame does.
        QCOMPARE(ui.cloud_node_details_frame->frameShape(), QFrame().frameShape());
        QCOMPARE(ui.cloud_node_details_frame->frameShadow(), QFrame().frameShadow());
        // Three items match the three groups in columns 0 to 2 of the grid, so nothing else shares
        // it.
        QCOMPARE(ui.gridLayout_2->count(), 3);
        // Six capacity rows and three worker rows are counted here; the six instance rows are
        // counted in details_groups_pair_captions_and_values.
        QCOMPARE(ui.formLayout_4->rowCount(), 6);
        QCOMPARE(ui.formLayout_3->rowCount(), 3);
        // The capacity group is made first although it sits in the middle column.
        QStringList groups_made;
        // children() lists objects in the order they were given to the parent, which here is the
        // order of creation. The grid layout is a child of the frame too, and the cast drops it.
        // Columns read instance, capacity, worker from left to right, so the two orders differ in
        // their first two entries.
        for (QObject *child : ui.cloud_node_details_frame->children())
            if (qobject_cast<QGroupBox *>(child))
                groups_made << child->objectName();
        QCOMPARE(groups_made, (QStringList{"capacity_details_group_box", "instance_details_group_box",
                                           "worker_details_group_box"}));
        QCOMPARE(ui.header_img_label->maximumSize(), QSize(50, 50));
        QCOMPARE(ui.conn_img_label->maximumSize(), QSize(32, 32));
        QVERIFY(ui.title_label->wordWrap());
        // The sampling group gets a layout with nothing in it, and the cloud node combo box below
        // has no entries. Code that fills them can add from position 0.
        QCOMPARE(ui.sampling_settings_vertical_layout->count(), 0);
        QCOMPARE(ui.cloud_nodes_combo->count(), 0);
        QVERIFY(ui.node_details_button->isCheckable());
        QVERIFY(!ui.node_details_button->isChecked());
        QCOMPARE(ui.node_details_button->arrowType(), Qt::RightArrow);
        // Push buttons in a QDialog are auto-default unless told otherwise, which lets the Enter
        // key press them. Reload opts out, so Enter doesn't make it the dialog's default button.
        QVERIFY(!ui.reload_button->autoDefault());
        QCOMPARE(ui.reload_button->toolTip(), QStringLiteral("Get fresh data from cloud node using sampling settings"));
        // These two lines only show that an icon is set; the picture comparison further down ties
        // each icon to its resource.
        QVERIFY(!ui.reload_button->icon().isNull());
        QVERIFY(!ui.replicate_button->icon().isNull());
        // The reference button needs the dialog as its parent, because an untouched button's
        // auto-default depends on whether it stands in a QDialog. It is a temporary and is gone
        // before the focus chain is walked below.
        QCOMPARE(ui.replicate_button->autoDefault(), QPushButton(b.dialog.get()).autoDefault());
        QCOMPARE(ui.node_details_button->styleSheet(), QStringLiteral("border: none;"));
        QCOMPARE(ui.node_details_button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        // Together with the maximum sizes above, 50 by 50 and 32 by 32, the fixed policies keep
        // the image labels from being stretched by their rows.
        for (QWidget *fixed : {static_cast<QWidget *>(ui.header_img_label), static_cast<QWidget *>(ui.conn_img_label)}) {
            QCOMPARE(fixed->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(fixed->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        }
        // The three groups share one policy, expanding both ways, so none is preferred over the
        // others when the column gets more room.
        for (QGroupBox *group : {ui.data_source_group_box, ui.sampling_settings_groupbox, ui.cloud_node_settings_group_box}) {
            QCOMPARE(group->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
            QCOMPARE(group->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        }
        QCOMPARE(ui.verticalLayout->count(), 1);
        QCOMPARE(ui.verticalLayout_5->count(), 1);
        // The other margins of the two nested rows are the style's, as on a row left as made.
        QVBoxLayout reference_root;
        // The reference row is nested in another layout before its margins are read, because an
        // unset margin is worked out differently for a nested layout than for one set on a widget.
        // reference_root takes ownership of the row and deletes it.
        auto *reference_row = new QHBoxLayout;
        reference_root.addLayout(reference_row);
        const QMargins plain = reference_row->contentsMargins();
        // One side of each row is set to 10 and the other three must match the untouched row: the
        // bottom for the group column, the top for the button row. Comparing whole margins catches
        // a form that overwrites the other sides as well.
        QCOMPARE(ui.main_group_v_layout->contentsMargins(),
                 QMargins(plain.left(), plain.top(), plain.right(), 10));
        QCOMPARE(ui.buttons_h_layout->contentsMargins(),
                 QMargins(plain.left(), 10, plain.right(), plain.bottom()));
        // Each button shows its own picture.
        const QImage refresh = QIcon(QStringLiteral(":/rc/img/toolbar/refresh.png")).pixmap(16, 16).toImage();
        const QImage replicate = QIcon(QStringLiteral(":/rc/img/toolbar/replicate.png")).pixmap(16, 16).toImage();
        // If the resources were not loaded, both images would be null and would compare equal to
        // other null images. Asking for a real image, and for two different ones, makes the next
        // two comparisons meaningful and would expose swapped icons.
        QVERIFY(!refresh.isNull() && refresh != replicate);
        QCOMPARE(ui.reload_button->icon().pixmap(16, 16).toImage(), refresh);
        QCOMPARE(ui.replicate_button->icon().pixmap(16, 16).toImage(), replicate);
        // Keyboard focus follows the order the widgets are made in.
        QStringList order;
        // The focus chain is a ring, so the walk starts at the dialog and ends when it comes back
        // to it. Stepping before testing keeps the loop from stopping at once.
        QWidget *widget = b.dialog.get();
        do {
            widget = widget->nextInFocusChain();
            // Widgets that take no focus or have no name are passed over, and a name met again
            // keeps its first position.
            if (widget->focusPolicy() != Qt::NoFocus && !widget->objectName().isEmpty()
                && !order.contains(widget->objectName()))
                order << widget->objectName();
        } while (widget != b.dialog.get());
        // The button box is left out of the list, and the filter below drops any other name the
        // walk picked up. The final comparison still fails when one of the five is missing or out
        // of order, since seen would then differ.
        const QStringList expected{"data_source_tool_button", "cloud_nodes_combo", "node_details_button",
                                   "reload_button", "replicate_button"};
        QStringList seen;
        for (const QString &name : std::as_const(order))
            if (expected.contains(name))
                seen << name;
        QCOMPARE(seen, expected);
    }

    // Each details group pairs its captions and values row by row, caption in the label role and
    // value in the field role, with nothing spanning a row; the three groups fill row 0 of the
    // frame's grid without an alignment, and hiding the frame hides them with every label.
    void details_groups_pair_captions_and_values_data()
    {
        // A caption and its value are matched by their index in the two lists, so both lists must
        // have the same length and follow the order of the form's rows.
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("values");
        // Qt Test stores a plain string literal as a QString, which is why these can go into
        // QString columns. A QStringList has to be written out as such.
        QTest::newRow("capacity") << "capacity_details_group_box" << "formLayout_4"
                                  << QStringList{"label_3", "label_17", "label_15", "label_6", "label_10", "label_12"}
                                  << QStringList{"cpu_value_label", "gpu_value_label", "total_memory_value_label",
                                                 "free_memory_value_label", "free_memory_percentage_value_label",
                                                 "workers_value_label"};
        QTest::newRow("instance") << "instance_details_group_box" << "formLayout"
                                  << QStringList{"region_name_label", "label", "label_5", "label_7", "label_9", "label_8"}
                                  << QStringList{"region_name_value_label", "cloud_node_name_value_label",
                                                 "instance_id_value_label", "instance_type_value_label",
                                                 "cloud_node_state_value_label", "node_version_value_label"};
        QTest::newRow("worker") << "worker_details_group_box" << "formLayout_3"
                                << QStringList{"label_2", "label_4", "label_11"}
                                << QStringList{"worker_id_value_label", "process_id_value_label", "worker_memory_value_label"};
    }
    // Builds the configuration form once per group, checks the pairs and the group's cell without
    // showing anything, then shows the dialog and switches the details frame off and on.
    void details_groups_pair_captions_and_values()
    {
        QFETCH(QString, group);
        QFETCH(QString, layout);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, values);
        Built b = build(QStringLiteral("nodesetup"));
        vantrel::Ui_CloudWorkerConfigDialogBase &ui = *b.nodesetup;
        // The search goes through all descendants, which matters for the instance group: its
        // formLayout is nested inside gridLayout, while the other two form layouts are set on
        // their groups directly.
        auto *form = b.dialog->findChild<QFormLayout *>(layout);
        QVERIFY(form);
        QCOMPARE(form->rowCount(), int(captions.size()));
        // For the capacity group this asks for 6 rows and 12 items. With both counts right, no row
        // can lack a label and no spacer or extra widget can hide in the layout.
        QCOMPARE(form->count(), int(captions.size() + values.size()));
        for (int row = 0; row < form->rowCount(); ++row) {
            QVERIFY2(!form->itemAt(row, QFormLayout::SpanningRole), qPrintable(QString::number(row)));
            QLayoutItem *caption = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem *value = form->itemAt(row, QFormLayout::FieldRole);
            // Checks the items and their widgets before the names are read, so a missing half of a
            // row ends the test with a failure instead of a null access.
            QVERIFY(caption && caption->widget() && value && value->widget());
            QCOMPARE(caption->widget()->objectName(), captions.at(row));
            QCOMPARE(value->widget()->objectName(), values.at(row));
        }
        auto *box = b.dialog->findChild<QGroupBox *>(group);
        QVERIFY(box);
        // indexOf gives -1 for a widget the grid doesn't hold directly. The index is needed
        // because the alignment belongs to the layout item, not to the group box. No alignment
        // means that the box fills its cell.
        const int index = ui.gridLayout_2->indexOf(box);
        QVERIFY(index >= 0);
        QCOMPARE(ui.gridLayout_2->itemAt(index)->alignment(), Qt::Alignment());

        // isVisible() is true only when a widget and all its ancestors are shown, so the dialog
        // has to be on screen before hiding the frame can prove anything.
        b.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.dialog.get()));
        QVERIFY(box->isVisible());
        // Only the frame is hidden and shown again. The groups and labels follow through their
        // ancestor and keep their own state, so they come back without being shown one by one.
        ui.cloud_node_details_frame->hide();
        QVERIFY(!box->isVisible());
        // Joining the lists covers captions and values in one pass, 12 labels for the capacity
        // group. The null check comes first, so a label that can't be found fails by name.
        for (const QString &name : captions + values) {
            auto *label = b.dialog->findChild<QLabel *>(name);
            QVERIFY2(label && !label->isVisible(), qPrintable(name));
        }
        ui.cloud_node_details_frame->show();
        for (const QString &name : captions + values)
            QVERIFY2(b.dialog->findChild<QLabel *>(name)->isVisible(), qPrintable(name));
    }

    // Checks the preview form's properties beyond its object rows. Up to the last step the dialog
    // is not shown; only the position of the summary label needs a real layout pass.
    void subset_settings()
    {
        Built b = build(QStringLiteral("subset"));
        SubsetLayout &ui = *b.subset;
        QCOMPARE(b.dialog->size(), QSize(1045, 456));
        // A new spin box stands at 0, and a minimum of 1 lifts it to 1, which gives the value
        // checked below. subset_form_connects_named_slots depends on this start: one step up must
        // give 2.
        QCOMPARE(ui.readPercentageSpinBox->minimum(), 1);
        QCOMPARE(ui.readPercentageSpinBox->maximum(), 100);
        QCOMPARE(ui.readPercentageSpinBox->value(), 1);
        // No validator here, and no input mask or shortened length further down: the form itself
        // puts no limit on what is typed as a row count.
        QVERIFY(!ui.readRowsLineEdit->validator());
        QCOMPARE(ui.previewTableView->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!ui.previewTableView->model());
        QCOMPARE(ui.horizontalLayout_2->contentsMargins(), QMargins(0, 5, 0, 0));
        // Place 3 is a fixed gap of 20 between the technique combo box and the sampling frame.
        // Place 5 is the spacer that grows and pushes the summary label to the right.
        QSpacerItem *fixed = spacer_at(ui.horizontalLayout_2, 3);
        QCOMPARE(fixed->sizeHint(), QSize(20, 1));
        QSpacerItem *expanding = spacer_at(ui.horizontalLayout_2, 5);
        QCOMPARE(expanding->sizeHint(), QSize(1, 1));
        QCOMPARE(expanding->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        // The lengths pin the spaces: "rows, or   ~" has three in a row and "%  of total " has two
        // inside and one at the end, 12 characters each. Trimming or collapsing them would shift
        // the text around the spin box.
        QCOMPARE(ui.label_4->text().size(), 12);
        QCOMPARE(ui.label_5->text().size(), 12);
        QCOMPARE(ui.label_4->text(), QStringLiteral("rows, or   ~"));
        QCOMPARE(ui.label_5->text(), QStringLiteral("%  of total "));
        QCOMPARE(ui.samplingTechniqueComboBox->count(), 1);
        QCOMPARE(ui.samplingTechniqueComboBox->currentIndex(), 0);
        QVERIFY(ui.readRowsLineEdit->text().isEmpty());
        QVERIFY(ui.readRowsLineEdit->inputMask().isEmpty());
        // Compared with a new line edit instead of a fixed number, so the check means that the
        // form leaves Qt's default length alone.
        QCOMPARE(ui.readRowsLineEdit->maxLength(), QLineEdit().maxLength());
        QCOMPARE(ui.samplingFrame->frameShadow(), QFrame::Raised);
        QCOMPARE(ui.horizontalLayout_3->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(ui.verticalLayout->count(), 4);
        QCOMPARE(ui.horizontalLayout_2->count(), 6);
        QCOMPARE(fixed->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(fixed->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(expanding->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        // The sampling frame, like the row around it, draws no line.
        QCOMPARE(ui.samplingFrame->frameShape(), QFrame::NoFrame);
        QCOMPARE(ui.frame_2->frameShape(), QFrame::NoFrame);
        QCOMPARE(ui.buttonBox->orientation(), Qt::Horizontal);
        // Keyboard focus reaches the two buttons last, after the sampling fields.
        QList<QWidget *> tab_stops;
        // Walks the same ring as in nodesetup_settings, but collects widgets instead of names, so
        // that the button box's buttons can be recognised through buttons().
        QWidget *stop = b.dialog.get();
        do {
            stop = stop->nextInFocusChain();
            // Focus policies are bit flags, and the stronger ones include TabFocus. Testing the
            // bit finds each widget reachable by Tab, whatever else its policy allows.
            if ((stop->focusPolicy() & Qt::TabFocus) && !tab_stops.contains(stop))
                tab_stops << stop;
        } while (stop != b.dialog.get());
        const QList<QWidget *> fields{ui.previewTableView, ui.samplingTechniqueComboBox, ui.readRowsLineEdit,
                                      ui.readPercentageSpinBox};
        QList<QWidget *> in_order;
        // Keeps the four fields and the box's own buttons. For a widget that is no button the cast
        // gives null, which is not in the button list, so it is dropped.
        for (QWidget *w : std::as_const(tab_stops))
            if (fields.contains(w) || ui.buttonBox->buttons().contains(qobject_cast<QAbstractButton *>(w)))
                in_order << w;
        // Four fields and two buttons make 6. The fields must come first and in order; for the
        // last two only their parent is checked, which leaves the order of Ok and Cancel open.
        QCOMPARE(in_order.size(), 6);
        QCOMPARE(in_order.mid(0, 4), fields);
        for (QWidget *button : in_order.mid(4))
            QCOMPARE(button->parentWidget(), static_cast<QWidget *>(ui.buttonBox));
        // The summaries are rich text: their figures are bold.
        for (QLabel *label : {ui.fileSummaryLabel, ui.summaryLabel}) {
            // With AutoText a label decides from the text itself whether to show it as rich text,
            // so that case also needs a text which Qt takes for rich text. Plain text format would
            // show the tags literally.
            QVERIFY(label->textFormat() == Qt::RichText
                    || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())));
            QVERIFY(label->text().contains(QLatin1String("font-weight:600")));
        }
        // The summary stands at the right end of its row.
        b.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.dialog.get()));
        // Carries out a pending layout pass now, so the geometry read next is current.
        b.dialog->layout()->activate();
        // Both sides are in the coordinates of frame_2, and the row's right margin is 0, so the
        // edges must coincide exactly.
        QCOMPARE(ui.summaryLabel->geometry().right(), ui.frame_2->contentsRect().right());
    }

    // The preview form wires its button box to the dialog and nothing of its sampling fields.
    void subset_form_wires_only_its_buttons()
    {
        Built b = build(QStringLiteral("subset"));
        SubsetLayout &ui = *b.subset;
        // The dialog and its named widgets are the possible receivers. Names starting with "qt_"
        // belong to Qt's own inner parts, such as a spin box's line edit, whose links are not the
        // form's doing.
        QList<QObject *> receivers{b.dialog.get()};
        for (QWidget *widget : b.dialog->findChildren<QWidget *>())
            if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_")))
                receivers << widget;
        // The null signal and null method match any connection between the two objects. A sender
        // is not tried against itself, because a widget may be wired to itself internally.
        for (QObject *sender : {static_cast<QObject *>(ui.readRowsLineEdit), static_cast<QObject *>(ui.readPercentageSpinBox)})
            for (QObject *receiver : std::as_const(receivers))
                if (receiver != sender)
                    QVERIFY2(!QObject::disconnect(sender, nullptr, receiver, nullptr),
                             qPrintable(sender->objectName() + QStringLiteral(" -> ") + receiver->objectName()));
        // The same probe finds the button box's own connections to the dialog.
        QVERIFY(QObject::disconnect(ui.buttonBox, nullptr, b.dialog.get(), nullptr));
    }

    // Size policies (horizontal, vertical), with no stretch either way, and frame looks the forms give.
    void size_policies_data()
    {
        // The rows cover the save and preview forms. Policies of the configuration form are
        // checked in nodesetup_settings.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("object");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        // The columns are of type int and Qt Test insists on matching types, so the policies are
        // turned into ints once here instead of being streamed as enum values.
        const int preferred = QSizePolicy::Preferred, fixed = QSizePolicy::Fixed;
        QTest::newRow("persist dialog") << "persist" << "SaveDialog" << preferred << fixed;
        QTest::newRow("persist include frame") << "persist" << "include_data_frame" << preferred << fixed;
        QTest::newRow("persist sampling combo") << "persist" << "include_data_sampling_combo" << fixed << fixed;
        QTest::newRow("persist rows edit") << "persist" << "include_data_rows_edit" << fixed << fixed;
        QTest::newRow("persist rows label") << "persist" << "include_data_rows_label" << fixed << fixed;
        QTest::newRow("persist input frame") << "persist" << "input_conn_frame" << preferred << fixed;
        QTest::newRow("persist output frame") << "persist" << "output_conn_frame" << preferred << fixed;
        QTest::newRow("persist secrets") << "persist" << "save_secrets_check" << preferred << fixed;
        QTest::newRow("subset file summary") << "subset" << "fileSummaryLabel" << preferred << fixed;
        QTest::newRow("subset row frame") << "subset" << "frame_2" << preferred << fixed;
        QTest::newRow("subset sampling label") << "subset" << "label_3" << fixed << fixed;
        QTest::newRow("subset technique") << "subset" << "samplingTechniqueComboBox" << fixed << fixed;
        QTest::newRow("subset read label") << "subset" << "samplingLabel" << fixed << fixed;
        QTest::newRow("subset rows edit") << "subset" << "readRowsLineEdit" << fixed << fixed;
        QTest::newRow("subset rows label") << "subset" << "label_4" << fixed << fixed;
        QTest::newRow("subset percentage") << "subset" << "readPercentageSpinBox" << fixed << fixed;
        QTest::newRow("subset total label") << "subset" << "label_5" << preferred << fixed;
        QTest::newRow("subset summary") << "subset" << "summaryLabel" << preferred << fixed;
    }
    void size_policies()
    {
        QFETCH(QString, form);
        QFETCH(QString, object);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        Built b = build(form);
        // The row for SaveDialog names the dialog itself, which a plain findChild on the dialog
        // would not return, so find_object has to consider its root as well. The cast gives null
        // for a layout as well as for a missing object.
        auto *widget = qobject_cast<QWidget *>(find_object(b.dialog.get(), object));
        QVERIFY2(widget, qPrintable(object));
        QCOMPARE(int(widget->sizePolicy().horizontalPolicy()), horizontal);
        QCOMPARE(int(widget->sizePolicy().verticalPolicy()), vertical);
        QCOMPARE(widget->sizePolicy().horizontalStretch(), 0);
        QCOMPARE(widget->sizePolicy().verticalStretch(), 0);
        // QLabel and scroll areas derive from QFrame and are taken out. What remains in these rows
        // are the plain frames: the include-data, input and output frames and frame_2.
        if (auto *frame = qobject_cast<QFrame *>(widget); frame && !qobject_cast<QLabel *>(widget)
                                                           && !qobject_cast<QAbstractScrollArea *>(widget)) {
            QCOMPARE(frame->frameShape(), QFrame::NoFrame);
        }
    }

    // No form sets a tab order: keyboard focus follows the order the widgets are made in.
    void focus_follows_creation_order_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("order");
        // Each list is both the filter and the expected order. The button box's buttons are not
        // listed; subset_settings checks where they come for the preview form.
        QTest::newRow("persist") << "persist"
                                 << QStringList{"operation_combo", "advanced_button", "include_data_sampling_combo",
                                                "include_data_rows_edit", "include_supporting_files_combo",
                                                "input_data_combo", "input_conn_edit", "input_conn_browse_button",
                                                "output_data_combo", "output_conn_edit", "output_conn_browse_button",
                                                "save_secrets_check"};
        QTest::newRow("subset") << "subset"
                                << QStringList{"previewTableView", "samplingTechniqueComboBox", "readRowsLineEdit",
                                               "readPercentageSpinBox"};
    }
    // Walks the ring once from the dialog back to itself and notes the listed names as they first
    // appear. A listed widget that is missing makes seen shorter than order, so the comparison
    // fails for that too.
    void focus_follows_creation_order()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, order);
        Built b = build(form);
        QStringList seen;
        QWidget *widget = b.dialog.get();
        do {
            widget = widget->nextInFocusChain();
            if (order.contains(widget->objectName()) && !seen.contains(widget->objectName()))
                seen << widget->objectName();
        } while (widget != b.dialog.get());
        QCOMPARE(seen, order);
    }

    // Widening the save dialog leaves the include-data fields at the left with their widths;
    // the spacer after them takes the width, and only the spacer above the buttons grows.
    void save_form_grows_in_its_spacers()
    {
        Built b = build(QStringLiteral("persist"));
        PersistLayout &ui = *b.persist;
        b.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.dialog.get()));
        b.dialog->layout()->activate();
        // Geometry is relative to the parent, here include_data_frame, so these rectangles change
        // only if the fields move or grow within their row, not if the frame itself moves.
        const QRect combo = ui.include_data_sampling_combo->geometry();
        const QRect edit = ui.include_data_rows_edit->geometry();
        const QRect label = ui.include_data_rows_label->geometry();
        // The left edge at 20 is the row's left margin.
        QCOMPARE(combo.left(), 20);
        const int frame_width = ui.include_data_frame->width();
        b.dialog->resize(b.dialog->width() + 400, b.dialog->height());
        // The window system may apply a resize a little later, so the test waits until the frame
        // is wider before comparing. Without the wait, unchanged field positions could simply mean
        // that nothing had happened yet.
        QTRY_VERIFY(ui.include_data_frame->width() > frame_width);
        b.dialog->layout()->activate();
        QCOMPARE(ui.include_data_sampling_combo->geometry(), combo);
        QCOMPARE(ui.include_data_rows_edit->geometry(), edit);
        QCOMPARE(ui.include_data_rows_label->geometry(), label);
        QVERIFY(ui.include_data_rows_edit->width() <= 70);
        QCOMPARE(ui.warning_label->toolTip(), QString());
        QCOMPARE(ui.buttonBox->toolTip(), QString());
        QCOMPARE(ui.advanced_button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QCOMPARE(ui.include_data_frame->frameShadow(), QFrame::Raised);
        QVERIFY(ui.include_data_rows_edit->text().isEmpty());
        QCOMPARE(ui.buttonBox->orientation(), Qt::Horizontal);

        // Only the spacer above the buttons grows in height; the two short spacers keep 5.
        for (int i = 0; i < ui.verticalLayout->count(); ++i)
            QCOMPARE(bool(ui.verticalLayout->itemAt(i)->expandingDirections() & Qt::Vertical), i == 15);
        // spacer_at counts from 1 and itemAt from 0, so position 16 here is the item the loop
        // above knows as i == 15. Its height is noted before the dialog grows.
        const int bottom_height = spacer_at(ui.verticalLayout, 16)->geometry().height();
        const int dialog_height = b.dialog->height();
        b.dialog->resize(b.dialog->width(), dialog_height + 200);
        QTRY_VERIFY(b.dialog->height() > dialog_height);
        b.dialog->layout()->activate();
        // The short spacers have a fixed height policy and a hint of 5, so they stay at 5 however
        // much height is added.
        QCOMPARE(spacer_at(ui.verticalLayout, 2)->geometry().height(), 5);
        QCOMPARE(spacer_at(ui.verticalLayout, 14)->geometry().height(), 5);
        QVERIFY(spacer_at(ui.verticalLayout, 16)->geometry().height() > bottom_height);
        // The two rows made without a parent end up inside the root layout.
        QCOMPARE(ui.horizontalLayout->parent(), ui.verticalLayout);
        QCOMPARE(ui.horizontalLayout_2->parent(), ui.verticalLayout);
    }

    // The texts are set once, by the set-up: translating again later puts none of them back.
    void retranslate_sets_no_text_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("persist") << QStringLiteral("persist");
        QTest::newRow("nodesetup") << QStringLiteral("nodesetup");
        QTest::newRow("subset") << QStringLiteral("subset");
    }

    // Overwrites the texts, takes a snapshot, runs the form's retranslateUi and compares again. A
    // text that retranslateUi set would replace "changed" and make the two maps differ.
    void retranslate_sets_no_text()
    {
        QFETCH(QString, form);
        Built b = build(form);
        overwrite_texts(b.dialog.get(), QStringLiteral("changed"));
        // The snapshot is taken after the overwriting, so the comparison doesn't depend on how
        // each kind of widget stores the new text.
        const QMap<QString, QString> changed = texts_of(b.dialog.get());
        // Two empty maps would also compare equal. Asking for more than 10 texts makes sure that
        // there is something to compare.
        QVERIFY(changed.size() > 10);
        // build() sets just one of the pointers, so the first one that isn't null tells the form,
        // and subset is what is left.
        if (b.persist)
            b.persist->retranslateUi(b.dialog.get());
        else if (b.nodesetup)
            b.nodesetup->retranslateUi(b.dialog.get());
        else
            b.subset->retranslateUi(b.dialog.get());
        QCOMPARE(texts_of(b.dialog.get()), changed);
    }

    // Which buttons close the dialog: the save and preview forms accept and reject, the
    // configuration form leaves its dialog open either way.
    // The set-up connects a dialog's slots named on_<object>_<signal> to those objects.
    void subset_form_connects_named_slots()
    {
        // build() makes a plain QDialog without named slots, so this test and the next two set up
        // the form on a NamedSlotsDialog directly.
        NamedSlotsDialog dialog;
        SubsetLayout ui;
        ui.setupUi(&dialog);
        dialog.show();
        // One step up from the starting value 1 gives 2. The list must hold exactly that one
        // entry, so a value change during the set-up must not have reached the slot.
        QTest::keyClick(ui.readPercentageSpinBox, Qt::Key_Up);
        QCOMPARE(dialog.percentages, QList<int>{2});
        QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // The click has to do two things: run the named slot once and, through the form's own
        // connection, accept the dialog.
        QCOMPARE(dialog.accepted_calls, 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The save form ends by connecting slots by name as well: the dialog's named slot for the
    // button box runs beside the form's own connection to accept.
    void persist_form_connects_named_slots()
    {
        NamedSlotsDialog dialog;
        PersistLayout ui;
        ui.setupUi(&dialog);
        dialog.show();
        QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // A count of exactly 1 shows that the named slot was connected once, and the result below
        // shows that the form's own connection to accept ran too.
        QCOMPARE(dialog.accepted_calls, 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The configuration form, too, ends by connecting slots by name, though it connects nothing
    // to its button box itself: the named slot runs and the dialog stays open.
    void nodesetup_form_connects_named_slots()
    {
        NamedSlotsDialog dialog;
        vantrel::Ui_CloudWorkerConfigDialogBase ui;
        ui.setupUi(&dialog);
        // An untouched dialog already has the result 0, which equals Rejected. Setting -1, which
        // is neither outcome, lets the last check tell "never closed" from "rejected".
        dialog.setResult(-1);
        dialog.show();
        QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog.accepted_calls, 1);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), -1);
    }

    // finished is how many times the dialog's finished signal is expected, and result is what the
    // dialog reports afterwards. For the configuration form that is 0 and -1, the value put in
    // before the click.
    void button_boxes_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("finished");
        QTest::addColumn<int>("result");
        QTest::newRow("persist ok") << QStringLiteral("persist") << int(QDialogButtonBox::Ok) << 1 << int(QDialog::Accepted);
        QTest::newRow("persist cancel") << QStringLiteral("persist") << int(QDialogButtonBox::Cancel) << 1 << int(QDialog::Rejected);
        QTest::newRow("subset ok") << QStringLiteral("subset") << int(QDialogButtonBox::Ok) << 1 << int(QDialog::Accepted);
        QTest::newRow("subset cancel") << QStringLiteral("subset") << int(QDialogButtonBox::Cancel) << 1 << int(QDialog::Rejected);
        QTest::newRow("nodesetup ok") << QStringLiteral("nodesetup") << int(QDialogButtonBox::Ok) << 0 << -1;
        QTest::newRow("nodesetup cancel") << QStringLiteral("nodesetup") << int(QDialogButtonBox::Cancel) << 0 << -1;
    }

    // Clicks one button on a shown dialog and checks both ends: the button box's signal and what
    // the dialog made of it.
    void button_boxes()
    {
        QFETCH(QString, form);
        QFETCH(int, button);
        QFETCH(int, finished);
        QFETCH(int, result);
        Built b = build(form);
        b.dialog->setResult(-1);
        b.dialog->show();
        // The search by name works for all three forms because each calls its button box
        // buttonBox.
        auto *box = b.dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        // The spies have to exist before the click, as they record only what is emitted after they
        // are made.
        QSignalSpy box_accepted(box, &QDialogButtonBox::accepted);
        QSignalSpy box_rejected(box, &QDialogButtonBox::rejected);
        QSignalSpy closed(b.dialog.get(), &QDialog::finished);
        QTest::mouseClick(box->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
        // The box must emit one of its two signals even where the dialog stays open. This shows
        // that the click arrived, so the configuration form's unchanged result isn't due to a
        // missed click. Which signal it was shows in the result for the other two forms.
        QCOMPARE(box_accepted.size() + box_rejected.size(), 1);
        QCOMPARE(closed.size(), finished);
        // The dialog stays visible exactly when no finished signal is expected.
        QCOMPARE(b.dialog->isVisible(), finished == 0);
        QCOMPARE(b.dialog->result(), result);
    }
};

// QTEST_MAIN creates the application object that widgets need before any test runs. The moc file
// is included below because classes with Q_OBJECT defined in a .cpp file need their generated code
// in that same file.
QTEST_MAIN(TestDataForms)
#include "tst_data_forms.moc"
