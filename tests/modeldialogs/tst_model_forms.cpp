// The five model forms as their dialogs get them: each object under its name and class, in
// its parent and place, with its text; sizes, initial state, focus chain and wiring.
#include <QtTest>

#include "forms/modelfinder_layout.h"
#include "forms/scoring_layout.h"
#include "forms/trainer_layout.h"
#include "forms/trainprogress_layout.h"
#include "forms/trainresult_layout.h"
#include "modeldialogs/form_structure.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpacerItem>
#include <QScrollBar>
#include <QLabel>
#include <QIcon>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>

#include <memory>

using namespace vantrel;
using namespace formstructure;

namespace {

// One dialog with its form built on it.
struct Built {
    std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();
    std::unique_ptr<ScoringLayout> scoring;
    std::unique_ptr<vantrel::Ui_model_result_dialog> trainresult;
    std::unique_ptr<vantrel::Ui_search_models_dialog> modelfinder;
    std::unique_ptr<vantrel::Ui_model_status_dialog> trainprogress;
    std::unique_ptr<vantrel::Ui_build_model_dialog> trainer;
};

template <class Form>
std::unique_ptr<Form> set_up(QDialog *dialog)
{
    auto form = std::make_unique<Form>();
    form->setupUi(dialog);
    return form;
}

Built build(const QString &form)
{
    Built b;
    // A name given before is replaced by the form's own.
    b.dialog->setObjectName(QStringLiteral("before"));
    if (form == QLatin1String("scoring"))
        b.scoring = set_up<ScoringLayout>(b.dialog.get());
    else if (form == QLatin1String("trainresult"))
        b.trainresult = set_up<vantrel::Ui_model_result_dialog>(b.dialog.get());
    else if (form == QLatin1String("modelfinder"))
        b.modelfinder = set_up<vantrel::Ui_search_models_dialog>(b.dialog.get());
    else if (form == QLatin1String("trainprogress"))
        b.trainprogress = set_up<vantrel::Ui_model_status_dialog>(b.dialog.get());
    else
        b.trainer = set_up<vantrel::Ui_build_model_dialog>(b.dialog.get());
    return b;
}

// The widgets Tab visits from `first`, up to `count` of them, among `among`.
QStringList tab_chain(QWidget *first, int count, const QStringList &among)
{
    QStringList chain;
    for (QWidget *w = first; w && chain.size() < count; w = w->nextInFocusChain()) {
        if (among.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
    }
    return chain;
}

const char *const TARGET_HELP = "Target (objective) is the column that you would like to build the model for.\n\nAfter you build "
                                "a model based on past data, you can predict the future with unseen data.";

// The named widget's size policy, with no stretch either way.
void policy_is(QWidget *dialog, const QString &object, int horizontal, int vertical)
{
    auto *widget = dialog->findChild<QWidget *>(object);
    QVERIFY2(widget, qPrintable(object));
    QCOMPARE(int(widget->sizePolicy().horizontalPolicy()), horizontal);
    QCOMPARE(int(widget->sizePolicy().verticalPolicy()), vertical);
    QCOMPARE(widget->sizePolicy().horizontalStretch(), 0);
    QCOMPARE(widget->sizePolicy().verticalStretch(), 0);
}

}  // namespace

// A window whose slots are named after objects of the predict form and their signals, as the
// toolkit's connection by name expects them.
class PredictSlotNamedDialog : public QDialog {
    Q_OBJECT
public:
    QStringList calls;
public Q_SLOTS:
    void on_load_model_button_clicked() { calls << QStringLiteral("load"); }
    void on_buttonBox_accepted() { calls << QStringLiteral("accepted"); }
    void on_model_location_combo_currentTextChanged(const QString &text) { calls << QStringLiteral("location ") + text; }
};

// A window whose slots are named after objects of the model result form and their signals; the
// accepted slot records the dialog's result as it sees it.
class ResultSlotNamedDialog : public QDialog {
    Q_OBJECT
public:
    QStringList calls;
public Q_SLOTS:
    void on_help_button_clicked() { calls << QStringLiteral("help"); }
    void on_download_xl_check_toggled(bool checked) { calls << (checked ? QStringLiteral("xl on") : QStringLiteral("xl off")); }
    void on_buttonBox_accepted() { calls << QStringLiteral("accepted %1").arg(result()); }
};

// A window whose slots are named after objects of the model search form and their signals.
class SearchSlotNamedDialog : public QDialog {
    Q_OBJECT
public:
    QStringList calls;
public Q_SLOTS:
    void on_search_button_clicked() { calls << QStringLiteral("search"); }
    void on_mlflow_help_button_clicked() { calls << QStringLiteral("help"); }
    void on_buttonBox_rejected() { calls << QStringLiteral("rejected"); }
};

// A window whose slots are named after objects of the model status form and their signals; the
// accepted slot records the dialog's result as it sees it.
class StatusSlotNamedDialog : public QDialog {
    Q_OBJECT
public:
    QStringList calls;
public Q_SLOTS:
    void on_abort_button_clicked() { calls << QStringLiteral("abort"); }
    void on_save_logs_button_clicked() { calls << QStringLiteral("save"); }
    void on_tab_holder_currentChanged(int index) { calls << QStringLiteral("page %1").arg(index); }
    void on_buttonBox_accepted() { calls << QStringLiteral("accepted %1").arg(result()); }
};

class TestModelForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void objects_data()
    {
        add_object_columns();
        add_object_rows("scoring", {
            {"PredictDialog", "QDialog", "", "", "Predict the unknown using AI/ML models"},
            {"verticalLayout_3", "QVBoxLayout", "", "on PredictDialog", ""},
            {"horizontalLayout_2", "QHBoxLayout", "", "verticalLayout_3 1", ""},
            {"header_img_label", "QLabel", "PredictDialog", "horizontalLayout_2 1", "header_img"},
            {"model_loc_grid_layout", "QGridLayout", "", "horizontalLayout_2 3", ""},
            {"model_location_label", "QLabel", "PredictDialog", "model_loc_grid_layout 0,0 1x1", "Model Location:"},
            {"model_loc_horizontal_layout", "QHBoxLayout", "", "model_loc_grid_layout 0,1 1x1", ""},
            {"model_location_combo", "QComboBox", "PredictDialog", "model_loc_horizontal_layout 1",
             "Cloud Node (MLflow)|Your local computer|Cloud Storage (S3)"},
            {"model_path_label", "QLabel", "PredictDialog", "model_loc_grid_layout 1,0 1x1", "Model Path:"},
            {"model_path_horizontal_layout", "QHBoxLayout", "", "model_loc_grid_layout 1,1 1x1", ""},
            {"model_path_line_edit", "QLineEdit", "PredictDialog", "model_path_horizontal_layout 1",
             "|Please provide model path on your computer"},
            {"pick_model_path_tool_button", "QToolButton", "PredictDialog", "model_path_horizontal_layout 2", "..."},
            {"load_model_button", "QPushButton", "PredictDialog", "model_path_horizontal_layout 3", "Load  "},
            {"model_details_frame", "QFrame", "PredictDialog", "verticalLayout_3 2", ""},
            {"verticalLayout", "QVBoxLayout", "", "on model_details_frame", ""},
            {"parameters_seperator_line", "QFrame", "model_details_frame", "verticalLayout 1", ""},
            {"model_name_label", "QLabel", "model_details_frame", "verticalLayout 2", "Model Name"},
            {"model_description_label", "QLabel", "model_details_frame", "verticalLayout 3", "Model Description"},
            {"predicted_horizontal_layout", "QHBoxLayout", "", "verticalLayout 5", ""},
            {"predicted_label_name_label", "QLabel", "model_details_frame", "predicted_horizontal_layout 1",
             "Predicted column (label) name :"},
            {"predicted_label_name_line_edit", "QLineEdit", "model_details_frame", "predicted_horizontal_layout 2", "|"},
            {"model_parameters_label", "QLabel", "model_details_frame", "verticalLayout 7", "Model input parameters (features) :"},
            {"params_scroll_area", "QScrollArea", "model_details_frame", "verticalLayout 8", ""},
            {"verticalLayout_2", "QVBoxLayout", "", "on param_scroll_widget_contents", ""},
            {"params_grid_layout", "QGridLayout", "", "verticalLayout_2 1", ""},
            {"temp_field_name_label", "QLabel", "param_scroll_widget_contents", "params_grid_layout 0,0 1x1", "Feature 1 :"},
            {"temp_param_combo", "QComboBox", "param_scroll_widget_contents", "params_grid_layout 0,1 1x1", ""},
            {"temp_field_help", "QLabel", "param_scroll_widget_contents", "params_grid_layout 0,2 1x1", "Feature help"},
            {"horizontalLayout", "QHBoxLayout", "", "verticalLayout_3 3", ""},
            {"open_model_ws_button", "QPushButton", "PredictDialog", "horizontalLayout 1", "Open Model Worksheet"},
            {"buttonBox", "QDialogButtonBox", "PredictDialog", "horizontalLayout 2", "Ok,Cancel"},
        });
        add_object_rows("trainresult", {
            {"model_result_dialog", "QDialog", "", "", "AI/ML Model completed"},
            {"verticalLayout", "QVBoxLayout", "", "on model_result_dialog", ""},
            {"top_horizontal_layout", "QHBoxLayout", "", "verticalLayout 1", ""},
            {"head_img_vertica_layout", "QVBoxLayout", "", "top_horizontal_layout 1", ""},
            {"header_img_label", "QLabel", "model_result_dialog", "head_img_vertica_layout 1", "header_img"},
            {"summary_vertical_layout", "QVBoxLayout", "", "top_horizontal_layout 2", ""},
            {"header_label", "QLabel", "model_result_dialog", "summary_vertical_layout 1", "AI Model is ready"},
            {"model_summary_label", "QLabel", "model_result_dialog", "summary_vertical_layout 2",
             "Ice Cream Revenue Prediction model is built in 6 minutes and 23 seconds."},
            {"model_summary_label_2", "QLabel", "model_result_dialog", "verticalLayout 2", "Some other summary"},
            {"actions_group_box", "QGroupBox", "model_result_dialog", "verticalLayout 4", "Next Steps:"},
            {"verticalLayout_2", "QVBoxLayout", "", "on actions_group_box", ""},
            {"looking_good_label", "QLabel", "actions_group_box", "verticalLayout_2 1", "Looking good? Optional next steps:"},
            {"download_xl_check", "QCheckBox", "actions_group_box", "verticalLayout_2 2", "Download Excel Model"},
            {"xl_path_frame", "QFrame", "actions_group_box", "verticalLayout_2 3", ""},
            {"xl_path_h_layout", "QHBoxLayout", "", "on xl_path_frame", ""},
            {"xl_path_label", "QLabel", "xl_path_frame", "xl_path_h_layout 1", "Excel Path:"},
            {"xl_path_edit", "QLineEdit", "xl_path_frame", "xl_path_h_layout 2", "|Please select path to save Excel file"},
            {"xl_path_button", "QToolButton", "xl_path_frame", "xl_path_h_layout 3", "..."},
            {"mlflow_check", "QCheckBox", "actions_group_box", "verticalLayout_2 4", "Open MLflow to view experiment details"},
            {"mlflow_register_model_check", "QCheckBox", "actions_group_box", "verticalLayout_2 5",
             "Register model in MLflow as a new version"},
            {"jupyter_check", "QCheckBox", "actions_group_box", "verticalLayout_2 6", "Open Jupyter Notebook to experiment further"},
            {"predict_now_check", "QCheckBox", "actions_group_box", "verticalLayout_2 7", "Predict on current data"},
            {"line", "QFrame", "actions_group_box", "verticalLayout_2 8", ""},
            {"not_good_enough_label", "QLabel", "actions_group_box", "verticalLayout_2 9", "Not good enough? Optional next step: "},
            {"delete_all_check", "QCheckBox", "actions_group_box", "verticalLayout_2 10", "Remove all model and experiment files "},
            {"horizontalLayout", "QHBoxLayout", "", "verticalLayout 5", ""},
            {"help_button", "QPushButton", "model_result_dialog", "horizontalLayout 1", "What is MAE?"},
            {"buttonBox", "QDialogButtonBox", "model_result_dialog", "horizontalLayout 3", "Ok,Cancel"},
        });
        add_object_rows("modelfinder", {
            {"search_models_dialog", "QDialog", "", "", "Search MLflow  *Registered*  Models"},
            {"verticalLayout", "QVBoxLayout", "", "on search_models_dialog", ""},
            {"horizontalLayout", "QHBoxLayout", "", "verticalLayout 1", ""},
            {"model_name_label", "QLabel", "search_models_dialog", "horizontalLayout 1", "Model Name:"},
            {"model_name_edit", "QLineEdit", "search_models_dialog", "horizontalLayout 2",
             "|Please enter model name, a keyword or leave blank to list the latest models"},
            {"search_button", "QPushButton", "search_models_dialog", "horizontalLayout 3", "Search"},
            {"results_tree", "QTreeWidget", "search_models_dialog", "verticalLayout 2", "Model Name |Latest Version |Staging |Production "},
            {"horizontalLayout_2", "QHBoxLayout", "", "verticalLayout 3", ""},
            {"open_mlflow_ui_button", "QPushButton", "search_models_dialog", "horizontalLayout_2 1", " Search using MLflow UI "},
            {"mlflow_help_button", "QToolButton", "search_models_dialog", "horizontalLayout_2 2", "?"},
            {"v_to_use_label", "QLabel", "search_models_dialog", "horizontalLayout_2 4", "Version to use:"},
            {"v_to_use_combo", "QComboBox", "search_models_dialog", "horizontalLayout_2 5", ""},
            {"buttonBox", "QDialogButtonBox", "search_models_dialog", "horizontalLayout_2 6", "Ok,Cancel"},
        });
        add_object_rows("trainprogress", {
            {"model_status_dialog", "QDialog", "", "", "Building your AI model"},
            {"verticalLayout", "QVBoxLayout", "", "on model_status_dialog", ""},
            {"tab_holder", "QTabWidget", "model_status_dialog", "verticalLayout 1", "Summary|Details"},
            {"summary_vertical_layout", "QVBoxLayout", "", "on summary_tab", ""},
            {"summary_text_edit", "QPlainTextEdit", "summary_tab", "summary_vertical_layout 1", "|Reading summary from cloud node.."},
            {"details_vertical_layout", "QVBoxLayout", "", "on details_tab", ""},
            {"details_text_edit", "QPlainTextEdit", "details_tab", "details_vertical_layout 1", "|Reading logs from cloud node.."},
            {"button_box_hl", "QHBoxLayout", "", "verticalLayout 2", ""},
            {"abort_button", "QPushButton", "model_status_dialog", "button_box_hl 1", "Abort"},
            {"save_logs_button", "QPushButton", "model_status_dialog", "button_box_hl 2", "Save log"},
            {"open_log_folder_button", "QPushButton", "model_status_dialog", "button_box_hl 3", "Show all logs in notebook"},
            {"buttonBox", "QDialogButtonBox", "model_status_dialog", "button_box_hl 5", "Ok"},
        });
        add_object_rows("trainer", {
            {"build_model_dialog", "QDialog", "", "", "Build AI Models to Predict the Unknown using AutoML"},
            {"verticalLayout_2", "QVBoxLayout", "", "on build_model_dialog", ""},
            {"horizontalLayout_4", "QHBoxLayout", "", "verticalLayout_2 1", ""},
            {"header_img_label", "QLabel", "build_model_dialog", "horizontalLayout_4 1", "header_img"},
            {"main_options_grid", "QGridLayout", "", "horizontalLayout_4 2", ""},
            {"target_label", "QLabel", "build_model_dialog", "main_options_grid 0,0 1x1", "Target Column:"},
            {"target_combo", "QComboBox", "build_model_dialog", "main_options_grid 0,1 1x1", ""},
            {"target_help_button", "QToolButton", "build_model_dialog", "main_options_grid 0,2 1x1", "?"},
            {"model_name_label", "QLabel", "build_model_dialog", "main_options_grid 1,0 1x1", "Model Name:"},
            {"model_name_edit", "QLineEdit", "build_model_dialog", "main_options_grid 1,1 1x1", "|Few words on what the model predicts"},
            {"model_desc_label", "QLabel", "build_model_dialog", "verticalLayout_2 2", "Description:"},
            {"model_desc_text_edit", "QPlainTextEdit", "build_model_dialog", "verticalLayout_2 3",
             "|Short description of the model, contact information for others, etc. (optional)"},
            {"advanced_button", "QToolButton", "build_model_dialog", "verticalLayout_2 5", "Advanced Options"},
            {"advanced_frame", "QFrame", "build_model_dialog", "verticalLayout_2 6", ""},
            {"verticalLayout", "QVBoxLayout", "", "on advanced_frame", ""},
            {"advanced_options_grid", "QGridLayout", "", "verticalLayout 1", ""},
            {"excel_rows_h_layout", "QHBoxLayout", "", "advanced_options_grid 0,0 1x1", ""},
            {"build_excel_check", "QCheckBox", "advanced_frame", "excel_rows_h_layout 1", "Build Excel model for"},
            {"excel_rows_edit", "QLineEdit", "advanced_frame", "excel_rows_h_layout 2", "100|"},
            {"excel_rows_label2", "QLabel", "advanced_frame", "excel_rows_h_layout 3", "rows"},
            {"build_excel_help_button", "QToolButton", "advanced_frame", "advanced_options_grid 0,1 1x1", "?"},
            {"modeling_type_label", "QLabel", "advanced_frame", "advanced_options_grid 0,2 1x1", "Modeling Type:"},
            {"modeling_type_combo", "QComboBox", "advanced_frame", "advanced_options_grid 0,3 1x1", "Classification|Regression"},
            {"modeling_type_help_button", "QToolButton", "advanced_frame", "advanced_options_grid 0,4 1x1", "?"},
            {"build_full_check", "QCheckBox", "advanced_frame", "advanced_options_grid 1,0 1x1", "Build full-featured (advanced) model"},
            {"build_full_help_button", "QToolButton", "advanced_frame", "advanced_options_grid 1,1 1x1", "?"},
            {"limit_models_label", "QLabel", "advanced_frame", "advanced_options_grid 1,2 1x1", "Limit Models to: "},
            {"horizontalLayout_3", "QHBoxLayout", "", "advanced_options_grid 1,3 1x1", ""},
            {"limit_models_edit", "QLineEdit", "advanced_frame", "horizontalLayout_3 1", "|i.e: dt, lr .."},
            {"limit_models_select_button", "QToolButton", "advanced_frame", "horizontalLayout_3 2", "..."},
            {"limit_models_help_button", "QToolButton", "advanced_frame", "advanced_options_grid 1,4 1x1", "?"},
            {"horizontalLayout_2", "QHBoxLayout", "", "advanced_options_grid 2,0 1x1", ""},
            {"log_exp_check", "QCheckBox", "advanced_frame", "horizontalLayout_2 1", "Log experiment w/ name"},
            {"log_exp_name_edit", "QLineEdit", "advanced_frame", "horizontalLayout_2 2", "|MLflow experiment name"},
            {"log_experiment_help_button", "QToolButton", "advanced_frame", "advanced_options_grid 2,1 1x1", "?"},
            {"training_samples_label", "QLabel", "advanced_frame", "advanced_options_grid 2,2 1x1", "Training samples:"},
            {"training_samples_h_layout", "QHBoxLayout", "", "advanced_options_grid 2,3 1x1", ""},
            {"training_samples_edit", "QLineEdit", "advanced_frame", "training_samples_h_layout 1", "100000|"},
            {"training_samples_label2", "QLabel", "advanced_frame", "training_samples_h_layout 2", "random rows"},
            {"training_samples_help_button", "QToolButton", "advanced_frame", "advanced_options_grid 2,4 1x1", "?"},
            {"explain_check", "QCheckBox", "advanced_frame", "advanced_options_grid 3,0 1x1", "Explain (+ Responsible && Ethical AI)"},
            {"explain_help_button", "QToolButton", "advanced_frame", "advanced_options_grid 3,1 1x1", "?"},
            {"fairness_label", "QLabel", "advanced_frame", "advanced_options_grid 3,2 1x1", "Fairness Check:"},
            {"horizontalLayout", "QHBoxLayout", "", "advanced_options_grid 3,3 1x1", ""},
            {"fairness_features_edit", "QLineEdit", "advanced_frame", "horizontalLayout 1", "|i.e: age, race .."},
            {"fairness_lookup_button", "QToolButton", "advanced_frame", "horizontalLayout 2", "..."},
            {"fairness_help_button", "QToolButton", "advanced_frame", "advanced_options_grid 3,4 1x1", "?"},
            {"use_gpu_check", "QCheckBox", "advanced_frame", "advanced_options_grid 4,0 1x1",
             "GPU Accelerated (if available on selected cloud node)"},
            {"gpu_help_button", "QToolButton", "advanced_frame", "advanced_options_grid 4,1 1x1", "?"},
            {"perf_tip_label", "QLabel", "advanced_frame", "advanced_options_grid 5,0 1x1",
             "Tip: More cloud capacity -> less waiting & better accuracy"},
            {"buttonBox", "QDialogButtonBox", "build_model_dialog", "verticalLayout_2 8", "Ok,Cancel"},
        });
    }

    void objects()
    {
        QFETCH(QString, form);
        Built built = build(form);
        check_object_row(built.dialog.get());
    }

    void scoring_settings()
    {
        Built b = build(QStringLiteral("scoring"));
        ScoringLayout &ui = *b.scoring;
        QCOMPARE(b.dialog->size(), QSize(666, 427));
        QCOMPARE(ui.model_location_combo->currentIndex(), 0);
        QCOMPARE(ui.model_location_combo->minimumWidth(), 200);
        QCOMPARE(ui.model_location_combo->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.load_model_button->minimumSize(), QSize(100, 42));
        QCOMPARE(ui.load_model_button->maximumSize(), QSize(100, 42));
        QCOMPARE(ui.load_model_button->iconSize(), QSize(22, 22));
        QVERIFY(!ui.load_model_button->icon().isNull());
        QVERIFY(!ui.open_model_ws_button->icon().isNull());
        QCOMPARE(ui.header_img_label->maximumSize(), QSize(50, 50));
        QVERIFY(ui.model_location_label->toolTip().isEmpty());
        QVERIFY(ui.model_name_label->font().bold());
        QVERIFY(ui.model_description_label->font().italic());
        QVERIFY(!ui.model_description_label->font().bold());
        QVERIFY(ui.model_name_label->wordWrap() && ui.model_description_label->wordWrap() && ui.temp_field_help->wordWrap());
        QVERIFY(!ui.temp_field_name_label->wordWrap());
        QCOMPARE(ui.predicted_label_name_line_edit->minimumWidth(), 200);
        QCOMPARE(ui.predicted_label_name_line_edit->maximumWidth(), 300);
        QVERIFY(ui.predicted_label_name_line_edit->placeholderText().isEmpty());
        QCOMPARE(ui.predicted_horizontal_layout->itemAt(1)->alignment(), Qt::AlignLeft);
        QCOMPARE(ui.params_grid_layout->itemAtPosition(0, 1)->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(ui.params_grid_layout->sizeConstraint(), QLayout::SetFixedSize);
        QCOMPARE(ui.verticalLayout_2->sizeConstraint(), QLayout::SetFixedSize);
        QVERIFY(ui.params_scroll_area->widgetResizable());
        QCOMPARE(ui.params_scroll_area->widget(), ui.param_scroll_widget_contents);
        QCOMPARE(ui.params_scroll_area->frameShape(), QFrame::NoFrame);
        QCOMPARE(ui.model_loc_horizontal_layout->spacing(), 0);
        // The location and path rows, each a label and its field: nothing else in the grid.
        QCOMPARE(ui.model_loc_grid_layout->rowCount(), 2);
        QCOMPARE(ui.model_loc_grid_layout->columnCount(), 2);
        QCOMPARE(ui.model_loc_grid_layout->count(), 4);
        QSpacerItem *location_spacer = spacer_at(ui.model_loc_horizontal_layout, 2);
        QCOMPARE(location_spacer->sizeHint(), QSize(1, 20));
        QCOMPARE(location_spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(ui.open_model_ws_button->toolTip(),
                 QStringLiteral("Open the worksheet which is used to build the model. Will have data sources, steps and a "
                                "small amount of data in it. "));
        QCOMPARE(ui.open_model_ws_button->toolTip().size(), 117);
        QVERIFY(ui.open_model_ws_button->toolTip().endsWith(QLatin1String("in it. ")));
        QCOMPARE(ui.params_scroll_area->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(ui.params_scroll_area->sizeAdjustPolicy(), QAbstractScrollArea::AdjustIgnored);
        // The contents' designed geometry (618 x 76) does not outlive the set-up: the fixed-size
        // layout already applies its own size while the form is built, so it is not asserted.
        // The form leaves OK and Cancel to the dialog.
        QSignalSpy finished(b.dialog.get(), &QDialog::finished);
        QSignalSpy accepted(ui.buttonBox, &QDialogButtonBox::accepted);
        QSignalSpy rejected(ui.buttonBox, &QDialogButtonBox::rejected);
        QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(finished.count(), 0);
    }

    // The predict form's size policies, frames, fonts, spacers and pictures, its starting
    // visibility, and a feature grid too tall for its area, which scrolls.
    void scoring_policies_spacers_and_pictures()
    {
        Built b = build(QStringLiteral("scoring"));
        ScoringLayout &ui = *b.scoring;
        const QList<std::tuple<QWidget *, QSizePolicy::Policy, QSizePolicy::Policy>> policies{
            {ui.header_img_label, QSizePolicy::Fixed, QSizePolicy::Preferred},
            {ui.model_path_label, QSizePolicy::Minimum, QSizePolicy::Fixed},
            {ui.load_model_button, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.model_location_combo, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.model_location_label, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.model_name_label, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.model_description_label, QSizePolicy::Minimum, QSizePolicy::Fixed},
            {ui.predicted_label_name_label, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.predicted_label_name_line_edit, QSizePolicy::Preferred, QSizePolicy::Fixed},
            {ui.model_parameters_label, QSizePolicy::Minimum, QSizePolicy::Fixed},
            {ui.temp_param_combo, QSizePolicy::Fixed, QSizePolicy::Fixed},
            {ui.temp_field_help, QSizePolicy::Expanding, QSizePolicy::Fixed},
            {ui.temp_field_name_label, QSizePolicy::Fixed, QSizePolicy::Fixed},
        };
        for (const auto &[widget, horizontal, vertical] : policies) {
            QCOMPARE(widget->sizePolicy().horizontalPolicy(), horizontal);
            QCOMPARE(widget->sizePolicy().verticalPolicy(), vertical);
            QCOMPARE(widget->sizePolicy().horizontalStretch(), 0);
            QCOMPARE(widget->sizePolicy().verticalStretch(), 0);
        }
        QCOMPARE(ui.header_img_label->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(ui.temp_field_help->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(ui.temp_field_name_label->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(ui.model_details_frame->frameShape(), QFrame::NoFrame);
        QCOMPARE(ui.model_details_frame->frameShadow(), QFrame::Raised);
        QCOMPARE(ui.parameters_seperator_line->frameShape(), QFrame::HLine);
        QCOMPARE(ui.parameters_seperator_line->frameShadow(), QFrame::Sunken);
        QVERIFY(!ui.model_parameters_label->font().bold());
        // Spacers: size hint and policies, by place.
        const QList<std::tuple<QSpacerItem *, QSize, QSizePolicy::Policy, QSizePolicy::Policy>> spacers{
            {spacer_at(ui.horizontalLayout_2, 2), QSize(8, 8), QSizePolicy::Minimum, QSizePolicy::Minimum},
            {spacer_at(ui.verticalLayout, 4), QSize(10, 5), QSizePolicy::Minimum, QSizePolicy::Fixed},
            {spacer_at(ui.verticalLayout, 6), QSize(8, 8), QSizePolicy::Minimum, QSizePolicy::Fixed},
            {spacer_at(ui.verticalLayout_2, 2), QSize(10, 13), QSizePolicy::Minimum, QSizePolicy::Expanding},
        };
        for (const auto &[spacer, size, horizontal, vertical] : spacers) {
            QVERIFY(spacer);
            QCOMPARE(spacer->sizeHint(), size);
            QCOMPARE(spacer->sizePolicy().horizontalPolicy(), horizontal);
            QCOMPARE(spacer->sizePolicy().verticalPolicy(), vertical);
        }
        // Each button shows its own picture.
        const QImage open = QIcon(QStringLiteral(":/rc/img/toolbar/open.png")).pixmap(22, 22).toImage();
        const QImage logo = QIcon(QStringLiteral(":/rc/img/vantrel.png")).pixmap(22, 22).toImage();
        QVERIFY(!open.isNull() && open != logo);
        QCOMPARE(ui.load_model_button->icon().pixmap(22, 22).toImage(), open);
        QCOMPARE(ui.open_model_ws_button->icon().pixmap(22, 22).toImage(), logo);
        QCOMPARE(ui.open_model_ws_button->iconSize(), QPushButton().iconSize());
        // Nothing starts hidden: the dialog hides what it does not show yet.
        QVERIFY(!ui.model_details_frame->isHidden());
        QVERIFY(!ui.open_model_ws_button->isHidden());
        // Feature rows that do not fit make the area scroll; the rows keep their own height.
        b.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.dialog.get()));
        for (int row = 1; row <= 40; ++row)
            ui.params_grid_layout->addWidget(new QLabel(QStringLiteral("Feature %1 :").arg(row), ui.param_scroll_widget_contents), row, 0);
        QTRY_VERIFY(ui.params_scroll_area->verticalScrollBar()->maximum() > 0);
        QCOMPARE(ui.param_scroll_widget_contents->size(), ui.verticalLayout_2->sizeHint());
        QCOMPARE(ui.param_scroll_widget_contents->pos(), QPoint(0, 0));
    }

    // Widening the dialog: the location combo and the predicted-column field keep their widths,
    // the spacer beside the combo takes the rest; the feature rows keep their own size.
    void scoring_when_widened()
    {
        Built b = build(QStringLiteral("scoring"));
        ScoringLayout &ui = *b.scoring;
        b.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.dialog.get()));
        const int combo_width = ui.model_location_combo->width();
        QVERIFY(combo_width >= 200);
        const QRect spacer_before = spacer_at(ui.model_loc_horizontal_layout, 2)->geometry();
        const int field_x = ui.predicted_label_name_line_edit->x();
        QVERIFY(field_x > ui.predicted_label_name_label->geometry().right());
        b.dialog->resize(1400, 427);
        QTRY_COMPARE(b.dialog->width(), 1400);
        QTRY_VERIFY(spacer_at(ui.model_loc_horizontal_layout, 2)->geometry().width() > spacer_before.width() + 500);
        QCOMPARE(ui.model_location_combo->width(), combo_width);
        QCOMPARE(ui.load_model_button->size(), QSize(100, 42));
        QVERIFY(ui.predicted_label_name_line_edit->width() <= 300);
        QCOMPARE(ui.predicted_label_name_line_edit->x(), field_x);
        QCOMPARE(ui.param_scroll_widget_contents->size(), ui.verticalLayout_2->sizeHint());
        QCOMPARE(ui.param_scroll_widget_contents->pos(), QPoint(0, 0));
    }

    // The predict form sets no tab order, so the focus chain follows the order in which the form
    // creates its widgets: the path row before the location combo, the feature template inside
    // the scroll area before the bottom row, OK and Cancel last.
    void scoring_creation_and_tab_order()
    {
        Built b = build(QStringLiteral("scoring"));
        ScoringLayout &ui = *b.scoring;
        const QStringList created{"header_img_label", "model_path_label", "model_path_line_edit", "pick_model_path_tool_button",
                                  "load_model_button", "model_location_combo", "model_location_label", "model_details_frame",
                                  "parameters_seperator_line", "model_name_label", "model_description_label",
                                  "predicted_label_name_label", "predicted_label_name_line_edit", "model_parameters_label",
                                  "params_scroll_area", "param_scroll_widget_contents", "temp_param_combo", "temp_field_help",
                                  "temp_field_name_label", "open_model_ws_button", "buttonBox"};
        QCOMPARE(tab_chain(b.dialog.get(), int(created.size()), created), created);
        QStringList stops;
        QList<QWidget *> box_stops;
        QWidget *widget = ui.model_path_line_edit;
        do {
            if (widget->focusPolicy() & Qt::TabFocus) {
                if (ui.buttonBox->isAncestorOf(widget))
                    box_stops << widget;
                else if (!widget->objectName().isEmpty() && !stops.contains(widget->objectName()))
                    stops << widget->objectName();
            }
            widget = widget->nextInFocusChain();
        } while (widget && widget != ui.model_path_line_edit);
        QCOMPARE(stops, (QStringList{"model_path_line_edit", "pick_model_path_tool_button", "load_model_button",
                                     "model_location_combo", "predicted_label_name_line_edit", "params_scroll_area",
                                     "temp_param_combo", "open_model_ws_button"}));
        QCOMPARE(box_stops.size(), 2);
    }

    // The predict form ends its set-up by connecting the dialog's slots named after its objects:
    // each runs once per signal, while OK still leaves the dialog open.
    void scoring_connects_slots_by_name()
    {
        PredictSlotNamedDialog dialog;
        ScoringLayout ui;
        ui.setupUi(&dialog);
        QVERIFY(dialog.calls.isEmpty());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(ui.load_model_button, Qt::LeftButton);
        QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        ui.model_location_combo->setCurrentIndex(1);
        QCOMPARE(dialog.calls, (QStringList{"load", "accepted", "location Your local computer"}));
        QVERIFY(dialog.isVisible());
    }

    // The result form ends its set-up by connecting the dialog's slots named after its objects,
    // once each and after its own wiring of OK: the named slot sees the dialog already accepted.
    void trainresult_connects_slots_by_name()
    {
        ResultSlotNamedDialog dialog;
        vantrel::Ui_model_result_dialog ui;
        ui.setupUi(&dialog);
        QVERIFY(dialog.calls.isEmpty());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.setResult(-1);
        QTest::mouseClick(ui.help_button, Qt::LeftButton);
        QTest::mouseClick(ui.download_xl_check, Qt::LeftButton);
        QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog.calls, (QStringList{"help", "xl on", QStringLiteral("accepted %1").arg(int(QDialog::Accepted))}));
        QVERIFY(!dialog.isVisible());
    }

    void trainresult_settings()
    {
        Built b = build(QStringLiteral("trainresult"));
        vantrel::Ui_model_result_dialog &ui = *b.trainresult;
        QCOMPARE(b.dialog->size(), QSize(342, 430));
        QCOMPARE(ui.head_img_vertica_layout->contentsMargins().right(), 5);
        QCOMPARE(ui.head_img_vertica_layout->contentsMargins().bottom(), 10);
        // Left and top keep what a nested column of the same kind gets by default.
        QDialog reference;
        auto *outer = new QVBoxLayout(&reference);
        auto *row = new QHBoxLayout;
        outer->addLayout(row);
        auto *column = new QVBoxLayout;
        row->addLayout(column);
        QCOMPARE(ui.head_img_vertica_layout->contentsMargins().left(), column->contentsMargins().left());
        QCOMPARE(ui.head_img_vertica_layout->contentsMargins().top(), column->contentsMargins().top());
        // Resized only: no minimum, maximum or fixed size; and no widget gets a font of its own.
        QCOMPARE(b.dialog->minimumSize(), QSize(0, 0));
        QCOMPARE(b.dialog->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(!b.dialog->testAttribute(Qt::WA_SetFont));
        for (QWidget *child : b.dialog->findChildren<QWidget *>())
            QVERIFY2(!child->testAttribute(Qt::WA_SetFont), qPrintable(child->objectName()));
        QCOMPARE(ui.xl_path_h_layout->contentsMargins(), QMargins(0, 0, 0, 0));
        for (QCheckBox *check : {ui.download_xl_check, ui.mlflow_check, ui.mlflow_register_model_check, ui.jupyter_check,
                                 ui.predict_now_check, ui.delete_all_check})
            QVERIFY(!check->isChecked());
        QVERIFY(ui.model_summary_label->wordWrap() && ui.model_summary_label_2->wordWrap());
        QVERIFY(!ui.header_label->wordWrap());
        QCOMPARE(ui.header_img_label->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.header_img_label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        for (QLabel *label : b.dialog->findChildren<QLabel *>())
            QCOMPARE(label->wordWrap(), label == ui.model_summary_label || label == ui.model_summary_label_2);
        // The line between the two groups of choices is a sunken horizontal rule.
        QCOMPARE(ui.line->frameShape(), QFrame::HLine);
        QCOMPARE(ui.line->frameShadow(), QFrame::Sunken);
        QSpacerItem *bottom = spacer_at(ui.horizontalLayout, 2);
        QCOMPARE(bottom->sizeHint(), QSize(40, 20));
        QCOMPARE(bottom->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QSpacerItem *gap = spacer_at(ui.verticalLayout, 3);
        QCOMPARE(gap->sizeHint(), QSize(0, 5));
        QCOMPARE(gap->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        // The help button is no button of the box: pressing it closes nothing.
        b.dialog->show();
        QSignalSpy finished(b.dialog.get(), &QDialog::finished);
        QTest::mouseClick(ui.help_button, Qt::LeftButton);
        QCOMPARE(finished.count(), 0);
        QVERIFY(b.dialog->isVisible());
        QCOMPARE(tab_chain(ui.download_xl_check, 5, {"download_xl_check", "xl_path_edit", "xl_path_button", "delete_all_check", "help_button"}),
                 QStringList({"download_xl_check", "xl_path_edit", "xl_path_button", "delete_all_check", "help_button"}));
    }

    // Beyond its listed settings the result form sets nothing: no stretch, alignment or spacing
    // in its layouts, margins only on the picture column and the path row, no icon and no
    // minimum or maximum size on any widget.
    void trainresult_sets_nothing_else()
    {
        Built b = build(QStringLiteral("trainresult"));
        vantrel::Ui_model_result_dialog &ui = *b.trainresult;
        // The same kinds of layout with nothing set, for the toolkit's own values.
        QDialog plain;
        auto *top = new QVBoxLayout(&plain);
        auto *nested = new QHBoxLayout;
        top->addLayout(nested);
        auto *box = new QGroupBox(&plain);
        auto *in_box = new QVBoxLayout(box);
        top->addWidget(box);
        const QList<QBoxLayout *> layouts{ui.verticalLayout, ui.top_horizontal_layout, ui.head_img_vertica_layout,
                                          ui.summary_vertical_layout, ui.verticalLayout_2, ui.xl_path_h_layout,
                                          ui.horizontalLayout};
        for (QBoxLayout *layout : layouts) {
            QVERIFY2(layout->spacing() == top->spacing(), qPrintable(layout->objectName()));
            for (int i = 0; i < layout->count(); ++i) {
                const QString where = layout->objectName() + QLatin1Char(' ') + QString::number(i);
                QVERIFY2(layout->stretch(i) == 0, qPrintable(where));
                QVERIFY2(layout->itemAt(i)->alignment() == Qt::Alignment(), qPrintable(where));
            }
        }
        QCOMPARE(ui.verticalLayout->contentsMargins(), top->contentsMargins());
        QCOMPARE(ui.verticalLayout_2->contentsMargins(), in_box->contentsMargins());
        for (QBoxLayout *layout : {static_cast<QBoxLayout *>(ui.top_horizontal_layout),
                                   static_cast<QBoxLayout *>(ui.summary_vertical_layout),
                                   static_cast<QBoxLayout *>(ui.horizontalLayout)})
            QVERIFY2(layout->contentsMargins() == nested->contentsMargins(), qPrintable(layout->objectName()));
        for (QWidget *child : b.dialog->findChildren<QWidget *>()) {
            if (!child->objectName().startsWith(QLatin1String("qt_"))) {
                QVERIFY2(child->minimumSize() == QSize(0, 0), qPrintable(child->objectName()));
                QVERIFY2(child->maximumSize() == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), qPrintable(child->objectName()));
            }
            if (auto *button = qobject_cast<QAbstractButton *>(child); button && !ui.buttonBox->isAncestorOf(button))
                QVERIFY2(button->icon().isNull(), qPrintable(button->objectName()));
        }
    }

    // The result form's size policies (horizontal, vertical), stretch 0 each, and the path
    // row's frame; nothing starts hidden or disabled, the path row and the predict choice
    // included, until the dialog changes them.
    void trainresult_size_policies_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        const int fixed = QSizePolicy::Fixed, preferred = QSizePolicy::Preferred, minimum = QSizePolicy::Minimum;
        QTest::newRow("header_img_label") << "header_img_label" << fixed << fixed;
        QTest::newRow("header_label") << "header_label" << preferred << fixed;
        QTest::newRow("model_summary_label") << "model_summary_label" << preferred << fixed;
        QTest::newRow("model_summary_label_2") << "model_summary_label_2" << preferred << fixed;
        QTest::newRow("actions_group_box") << "actions_group_box" << preferred << fixed;
        QTest::newRow("download_xl_check") << "download_xl_check" << minimum << fixed;
        QTest::newRow("xl_path_frame") << "xl_path_frame" << preferred << fixed;
        QTest::newRow("xl_path_label") << "xl_path_label" << minimum << fixed;
        QTest::newRow("help_button") << "help_button" << minimum << fixed;
    }
    void trainresult_size_policies()
    {
        QFETCH(QString, object);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        Built b = build(QStringLiteral("trainresult"));
        policy_is(b.dialog.get(), object, horizontal, vertical);
        if (QTest::currentTestFailed())
            return;
        vantrel::Ui_model_result_dialog &ui = *b.trainresult;
        QCOMPARE(ui.xl_path_frame->frameShape(), QFrame::NoFrame);
        QCOMPARE(ui.xl_path_frame->frameShadow(), QFrame::Raised);
        QCOMPARE(spacer_at(ui.verticalLayout, 3)->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(spacer_at(ui.horizontalLayout, 2)->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        for (QWidget *child : b.dialog->findChildren<QWidget *>()) {
            QVERIFY2(!child->isHidden(), qPrintable(child->objectName()));
            QVERIFY2(child->isEnabled(), qPrintable(child->objectName()));
        }
    }

    // Widening the dialog: the image column keeps its width and the summary column beside it
    // takes the extra width.
    void trainresult_when_widened()
    {
        Built b = build(QStringLiteral("trainresult"));
        vantrel::Ui_model_result_dialog &ui = *b.trainresult;
        b.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.dialog.get()));
        const int image_width = ui.header_img_label->width();
        const int summary_width = ui.model_summary_label->width();
        const int header_width = ui.header_label->width();
        b.dialog->resize(b.dialog->width() + 400, b.dialog->height());
        QTRY_VERIFY(ui.model_summary_label->width() >= summary_width + 390);
        QCOMPARE(ui.header_img_label->width(), image_width);
        QVERIFY(ui.header_label->width() >= header_width + 390);
        QVERIFY(ui.model_summary_label->x() > ui.header_img_label->geometry().right());
    }

    // The four tab-order pairs put their widgets next to each other, and only they move: Tab
    // goes from the Excel row to the removal choice and the help button, and only then through
    // the MLflow, Jupyter and predict choices, in the order they were made, to the box's buttons.
    void trainresult_tab_sequence()
    {
        Built b = build(QStringLiteral("trainresult"));
        vantrel::Ui_model_result_dialog &ui = *b.trainresult;
        // The stops Tab visits from the first choice, once round the dialog.
        QStringList stops;
        QList<QWidget *> box_stops;
        QWidget *widget = ui.download_xl_check;
        do {
            if (widget->focusPolicy() & Qt::TabFocus) {
                if (ui.buttonBox->isAncestorOf(widget))
                    box_stops << widget;
                else if (!stops.contains(widget->objectName()))
                    stops << widget->objectName();
            }
            widget = widget->nextInFocusChain();
        } while (widget && widget != ui.download_xl_check);
        QCOMPARE(stops, (QStringList{"download_xl_check", "xl_path_edit", "xl_path_button", "delete_all_check", "help_button",
                                     "mlflow_check", "mlflow_register_model_check", "jupyter_check", "predict_now_check"}));
        // OK and Cancel come last, in the order the style lays them out.
        QCOMPARE(box_stops.size(), 2);
        for (QAbstractButton *button : ui.buttonBox->buttons())
            QVERIFY(box_stops.contains(button));
        QWidget *after_predict = ui.predict_now_check->nextInFocusChain();
        while (after_predict && !(after_predict->focusPolicy() & Qt::TabFocus))
            after_predict = after_predict->nextInFocusChain();
        QVERIFY(box_stops.contains(after_predict));
    }

    void modelfinder_settings()
    {
        Built b = build(QStringLiteral("modelfinder"));
        vantrel::Ui_search_models_dialog &ui = *b.modelfinder;
        QCOMPARE(b.dialog->size(), QSize(728, 345));
        QCOMPARE(ui.results_tree->topLevelItemCount(), 2);
        const QTreeWidgetItem *first = ui.results_tree->topLevelItem(0);
        QCOMPARE(QStringList({first->text(0), first->text(1), first->text(2), first->text(3)}), QStringList({"Model 1", "3", "2", "3"}));
        const QTreeWidgetItem *second = ui.results_tree->topLevelItem(1);
        QCOMPARE(QStringList({second->text(0), second->text(1), second->text(2), second->text(3)}), QStringList({"Model 2", "1", "", ""}));
        QVERIFY(!ui.results_tree->isSortingEnabled());
        QVERIFY(ui.results_tree->header()->stretchLastSection());
        QCOMPARE(ui.results_tree->sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);
        QSpacerItem *spacer = spacer_at(ui.horizontalLayout_2, 3);
        QCOMPARE(spacer->sizeHint(), QSize(1, 5));
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        // The form's retranslation keeps the sorting flag as it found it, off or on.
        ui.retranslateUi(b.dialog.get());
        QVERIFY(!ui.results_tree->isSortingEnabled());
        ui.results_tree->setSortingEnabled(true);
        ui.retranslateUi(b.dialog.get());
        QVERIFY(ui.results_tree->isSortingEnabled());
        QCOMPARE(ui.results_tree->headerItem()->text(0), QStringLiteral("Model Name "));
        // Fixed sizes in the filter and bottom rows; the version choice starts shown and empty.
        // Each policy is the whole of Fixed x Fixed: no stretch either way, and the height-for-width
        // flag of a plain widget of the same class.
        const QList<std::pair<QWidget *, QSizePolicy>> fixed_policies{
            {ui.model_name_label, QLabel().sizePolicy()},         {ui.search_button, QPushButton().sizePolicy()},
            {ui.open_mlflow_ui_button, QPushButton().sizePolicy()}, {ui.v_to_use_label, QLabel().sizePolicy()},
            {ui.v_to_use_combo, QComboBox().sizePolicy()},        {ui.buttonBox, QDialogButtonBox().sizePolicy()}};
        for (const auto &[widget, plain] : fixed_policies) {
            QSizePolicy expected(QSizePolicy::Fixed, QSizePolicy::Fixed);
            expected.setHeightForWidth(plain.hasHeightForWidth());
            QVERIFY2(widget->sizePolicy() == expected, qPrintable(widget->objectName()));
        }
        QCOMPARE(ui.mlflow_help_button->sizePolicy(), QToolButton().sizePolicy());
        QVERIFY(!ui.v_to_use_label->isHidden());
        QVERIFY(!ui.v_to_use_combo->isHidden());
        QCOMPARE(ui.v_to_use_combo->count(), 0);
        // The spacer keeps the MLflow buttons at the left and the version choice at the right.
        b.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.dialog.get()));
        b.dialog->resize(1200, 345);
        QTRY_COMPARE(b.dialog->width(), 1200);
        b.dialog->layout()->activate();
        QVERIFY(ui.mlflow_help_button->geometry().right() < b.dialog->width() / 4);
        QVERIFY(ui.v_to_use_label->x() > b.dialog->width() / 2);
        QCOMPARE(ui.buttonBox->geometry().right(), ui.horizontalLayout_2->geometry().right());
    }

    void trainprogress_settings()
    {
        Built b = build(QStringLiteral("trainprogress"));
        vantrel::Ui_model_status_dialog &ui = *b.trainprogress;
        QCOMPARE(b.dialog->size(), QSize(1200, 600));
        QCOMPARE(ui.tab_holder->currentIndex(), 0);
        QCOMPARE(ui.tab_holder->widget(0), ui.summary_tab);
        QCOMPARE(ui.tab_holder->widget(1), ui.details_tab);
        for (QPlainTextEdit *pane : {ui.summary_text_edit, ui.details_text_edit}) {
            QVERIFY(pane->isReadOnly());
            QVERIFY(!pane->isUndoRedoEnabled());
            QCOMPARE(pane->font().family(), QStringLiteral("Courier New"));
            QCOMPARE(pane->font().pointSize(), QFont().pointSize());
        }
        QCOMPARE(ui.details_vertical_layout->spacing(), 0);
        QCOMPARE(ui.summary_vertical_layout->contentsMargins(), QMargins(0, 0, 0, 0));
        for (QPushButton *button : {ui.abort_button, ui.save_logs_button, ui.open_log_folder_button})
            QVERIFY(!button->icon().isNull());
        QCOMPARE(ui.details_vertical_layout->contentsMargins(), QMargins(0, 0, 0, 0));
        // Each button shows its own picture, and all three start shown.
        const QList<std::pair<QPushButton *, QString>> pictures{{ui.abort_button, ":/rc/img/toolbar/cancel.png"},
                                                                {ui.save_logs_button, ":/rc/img/toolbar/save.png"},
                                                                {ui.open_log_folder_button, ":/rc/img/logos/jupyter_logo.png"}};
        QList<QImage> seen;
        for (const auto &[button, path] : pictures) {
            const QImage expected = QIcon(path).pixmap(16, 16).toImage();
            QVERIFY2(!expected.isNull() && !seen.contains(expected), qPrintable(path));
            seen << expected;
            QCOMPARE(button->icon().pixmap(16, 16).toImage(), expected);
            QVERIFY(!button->isHidden());
        }
        QCOMPARE(spacer_at(ui.button_box_hl, 4)->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(spacer_at(ui.button_box_hl, 4)->sizeHint(), QSize(40, 20));
        QCOMPARE(spacer_at(ui.button_box_hl, 4)->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(b.dialog->minimumSize(), QSize(0, 0));
        QCOMPARE(b.dialog->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // One button in the box: Ok; no Cancel or other rejecting button.
        QCOMPARE(ui.buttonBox->buttons().size(), 1);
        QCOMPARE(ui.buttonBox->buttonRole(ui.buttonBox->buttons().constFirst()), QDialogButtonBox::AcceptRole);
        // Typing into the read-only panes changes nothing.
        b.dialog->show();
        for (QPlainTextEdit *pane : {ui.summary_text_edit, ui.details_text_edit}) {
            ui.tab_holder->setCurrentWidget(pane->parentWidget());
            pane->setFocus();
            QTest::keyClicks(pane, QStringLiteral("typed"));
            QVERIFY(pane->toPlainText().isEmpty());
        }
    }

    // The status form ends its set-up by connecting the dialog's slots named after its objects,
    // once each and after its own wiring of OK; opening the Summary page signals nothing. It sets
    // no tab order of its own: focus follows the order in which the widgets are made.
    void trainprogress_connects_slots_by_name_and_keeps_creation_order()
    {
        StatusSlotNamedDialog dialog;
        vantrel::Ui_model_status_dialog ui;
        ui.setupUi(&dialog);
        QVERIFY(dialog.calls.isEmpty());
        const QStringList created{"tab_holder", "summary_text_edit", "details_text_edit", "abort_button",
                                  "save_logs_button", "open_log_folder_button", "buttonBox"};
        QCOMPARE(tab_chain(&dialog, int(created.size()), created), created);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.setResult(-1);
        QTest::mouseClick(ui.abort_button, Qt::LeftButton);
        QTest::mouseClick(ui.save_logs_button, Qt::LeftButton);
        ui.tab_holder->setCurrentIndex(1);
        QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog.calls,
                 (QStringList{"abort", "save", "page 1", QStringLiteral("accepted %1").arg(int(QDialog::Accepted))}));
        QVERIFY(!dialog.isVisible());
    }

    // The panes' fonts name only their family: every other property comes from the dialog,
    // when the form is built and whenever the dialog's font changes later.
    void trainprogress_panes_follow_the_dialog_font()
    {
        Built b = build(QStringLiteral("trainprogress"));
        vantrel::Ui_model_status_dialog &ui = *b.trainprogress;
        for (QPlainTextEdit *pane : {ui.summary_text_edit, ui.details_text_edit}) {
            QCOMPARE(pane->font().pointSizeF(), b.dialog->font().pointSizeF());
            QCOMPARE(pane->font().weight(), b.dialog->font().weight());
            QCOMPARE(pane->font().italic(), b.dialog->font().italic());
        }
        QFont larger = b.dialog->font();
        larger.setPointSize(larger.pointSize() + 11);
        larger.setWeight(QFont::Bold);
        larger.setItalic(true);
        larger.setUnderline(true);
        b.dialog->setFont(larger);
        for (QPlainTextEdit *pane : {ui.summary_text_edit, ui.details_text_edit}) {
            QCOMPARE(pane->font().family(), QStringLiteral("Courier New"));
            QCOMPARE(pane->font().pointSize(), larger.pointSize());
            QCOMPARE(pane->font().weight(), QFont::Bold);
            QVERIFY(pane->font().italic());
            QVERIFY(pane->font().underline());
        }
    }

    void trainer_settings()
    {
        Built b = build(QStringLiteral("trainer"));
        vantrel::Ui_build_model_dialog &ui = *b.trainer;
        QCOMPARE(b.dialog->size(), QSize(734, 502));
        QCOMPARE(ui.target_help_button->toolTip(), QString::fromUtf8(TARGET_HELP));
        QVERIFY(ui.limit_models_help_button->toolTip().isEmpty());
        QCOMPARE(ui.training_samples_help_button->toolTip(), QStringLiteral("Number of rows to use for model training"));
        QVERIFY(ui.gpu_help_button->toolTip().endsWith(QLatin1String("them.  ")));
        QVERIFY(ui.fairness_help_button->toolTip().endsWith(QLatin1String("\nSexual orientation")));
        QVERIFY(ui.advanced_button->isCheckable() && !ui.advanced_button->isChecked());
        QCOMPARE(ui.advanced_button->arrowType(), Qt::RightArrow);
        QCOMPARE(ui.advanced_button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QCOMPARE(ui.advanced_button->styleSheet(), QStringLiteral("border: none;"));
        QCOMPARE(ui.modeling_type_combo->currentText(), QStringLiteral("Classification"));
        QCOMPARE(ui.modeling_type_combo->currentIndex(), 0);
        QVERIFY(ui.build_full_check->isChecked() && ui.log_exp_check->isChecked() && ui.use_gpu_check->isChecked());
        QVERIFY(!ui.build_excel_check->isChecked() && !ui.explain_check->isChecked());
        QCOMPARE(ui.excel_rows_edit->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        QCOMPARE(ui.excel_rows_edit->sizeHint().height(), QLineEdit().sizeHint().height());
        QCOMPARE(ui.training_samples_edit->sizeHint().height(), QLineEdit().sizeHint().height());
        QCOMPARE(ui.header_img_label->text(), QStringLiteral("header_img"));
        // The form leaves every field free: no validator, mask or length limit.
        for (QLineEdit *field : b.dialog->findChildren<QLineEdit *>()) {
            QVERIFY2(!field->validator(), qPrintable(field->objectName()));
            QVERIFY2(field->inputMask().isEmpty(), qPrintable(field->objectName()));
            QCOMPARE(field->maxLength(), QLineEdit().maxLength());
        }
        // Nor does it disable or hide any of its widgets (the toolkit's own inner parts, such as
        // unused scroll bars, are not the form's): the host decides what the user may change.
        for (QWidget *child : b.dialog->findChildren<QWidget *>()) {
            if (child->objectName().isEmpty() || child->objectName().startsWith(QLatin1String("qt_")))
                continue;
            QVERIFY2(!child->isHidden(), qPrintable(child->objectName()));
            QVERIFY2(child->isEnabled(), qPrintable(child->objectName()));
        }
        // Two ampersands show one and make no mnemonic; the tip has no buddy and keeps its text.
        QVERIFY(QKeySequence::mnemonic(ui.explain_check->text()).isEmpty());
        QVERIFY(!ui.perf_tip_label->buddy());
        QVERIFY(ui.target_combo->count() == 0);
        QVERIFY(ui.model_name_edit->text().isEmpty() && ui.model_desc_text_edit->toPlainText().isEmpty());
        QCOMPARE(ui.training_samples_edit->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        QCOMPARE(ui.advanced_options_grid->contentsMargins(), QMargins(10, 0, 0, 0));
        QCOMPARE(ui.verticalLayout->contentsMargins(), QMargins(0, 0, 0, 0));
        QVERIFY(!ui.main_options_grid->itemAtPosition(1, 2));
        for (int column = 2; column < 5; ++column)
            QVERIFY(!ui.advanced_options_grid->itemAtPosition(4, column));
        for (int column = 1; column < 5; ++column)
            QVERIFY(!ui.advanced_options_grid->itemAtPosition(5, column));
        QCOMPARE(ui.verticalLayout_2->count(), 8);
        QCOMPARE(spacer_at(ui.verticalLayout_2, 4)->sizeHint(), QSize(5, 5));
        QCOMPARE(spacer_at(ui.verticalLayout_2, 7)->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        const QStringList chain{"target_combo", "model_name_edit", "modeling_type_combo", "training_samples_edit",
                                "excel_rows_edit", "limit_models_help_button", "target_help_button", "modeling_type_help_button"};
        QCOMPARE(tab_chain(ui.target_combo, 8, chain), chain);
    }

    // The build dialog's two spacers: a fixed gap under the description and, above the buttons,
    // one that takes the spare height. Shown taller than it opens, the dialog grows only the
    // second; the first stays 5 pixels high.
    void trainer_spacers_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QSize>("size_hint");
        QTest::addColumn<QSizePolicy::Policy>("horizontal");
        QTest::addColumn<QSizePolicy::Policy>("vertical");
        QTest::addColumn<bool>("grows");
        QTest::newRow("gap under the description") << 4 << QSize(5, 5) << QSizePolicy::Minimum << QSizePolicy::Fixed << false;
        QTest::newRow("above the buttons") << 7 << QSize(20, 5) << QSizePolicy::Minimum << QSizePolicy::Expanding << true;
    }
    void trainer_spacers()
    {
        QFETCH(int, position);
        QFETCH(QSize, size_hint);
        QFETCH(QSizePolicy::Policy, horizontal);
        QFETCH(QSizePolicy::Policy, vertical);
        QFETCH(bool, grows);
        Built b = build(QStringLiteral("trainer"));
        vantrel::Ui_build_model_dialog &ui = *b.trainer;
        QSpacerItem *spacer = spacer_at(ui.verticalLayout_2, position);
        QVERIFY(spacer);
        QCOMPARE(spacer->sizeHint(), size_hint);
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), horizontal);
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), vertical);
        b.dialog->resize(734, 1200);
        b.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.dialog.get()));
        QTRY_COMPARE(b.dialog->height(), 1200);
        ui.verticalLayout_2->activate();
        if (grows)
            QVERIFY(spacer->geometry().height() > 400);
        else
            QCOMPARE(spacer->geometry().height(), 5);
    }

    // The whole Tab sequence of the build dialog, once round: the eight re-ordered widgets come
    // first, every other stop follows in the order the form creates it, and OK and Cancel close it.
    void trainer_tab_sequence()
    {
        Built b = build(QStringLiteral("trainer"));
        vantrel::Ui_build_model_dialog &ui = *b.trainer;
        QStringList stops;
        QList<QWidget *> box_stops;
        QWidget *widget = ui.target_combo;
        do {
            if (widget->focusPolicy() & Qt::TabFocus) {
                if (ui.buttonBox->isAncestorOf(widget))
                    box_stops << widget;
                else
                    stops << widget->objectName();
            }
            widget = widget->nextInFocusChain();
        } while (widget && widget != ui.target_combo);
        QCOMPARE(stops, (QStringList{"target_combo", "model_name_edit", "modeling_type_combo", "training_samples_edit",
                                     "excel_rows_edit", "limit_models_help_button", "target_help_button",
                                     "modeling_type_help_button", "model_desc_text_edit", "advanced_button",
                                     "fairness_help_button", "fairness_features_edit", "fairness_lookup_button",
                                     "limit_models_edit", "limit_models_select_button", "training_samples_help_button",
                                     "log_exp_check", "log_exp_name_edit", "use_gpu_check", "gpu_help_button",
                                     "explain_help_button", "explain_check", "log_experiment_help_button", "build_full_check",
                                     "build_excel_check", "build_excel_help_button", "build_full_help_button"}));
        QCOMPARE(box_stops.size(), 2);
        QWidget *after_last = ui.build_full_help_button->nextInFocusChain();
        while (after_last && !(after_last->focusPolicy() & Qt::TabFocus))
            after_last = after_last->nextInFocusChain();
        QVERIFY(box_stops.contains(after_last));
    }

    // The shell's layouts keep the toolkit's spacing and margins and give no item a stretch or an
    // alignment: the header, the main options and the rows below take only what their widgets ask.
    // The form's size limits, both ways: an unlisted bound keeps the widget class's own (0 for a
    // minimum, no limit for a maximum).
    void trainer_size_limits_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        const QSize none(0, 0), unlimited(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QTest::newRow("header picture") << "header_img_label" << none << QSize(50, 50);
        QTest::newRow("target") << "target_combo" << QSize(200, 0) << unlimited;
        QTest::newRow("model name") << "model_name_edit" << QSize(300, 0) << unlimited;
        QTest::newRow("description") << "model_desc_text_edit" << none << QSize(QWIDGETSIZE_MAX, 120);
        QTest::newRow("training rows") << "training_samples_edit" << QSize(60, 0) << QSize(60, QWIDGETSIZE_MAX);
        QTest::newRow("excel rows") << "excel_rows_edit" << QSize(50, 0) << QSize(50, QWIDGETSIZE_MAX);
    }
    void trainer_size_limits()
    {
        QFETCH(QString, object);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        Built b = build(QStringLiteral("trainer"));
        auto *widget = b.dialog->findChild<QWidget *>(object);
        QVERIFY2(widget, qPrintable(object));
        QCOMPARE(widget->minimumSize(), minimum);
        QCOMPARE(widget->maximumSize(), maximum);
    }

    void trainer_shell_layouts_left_plain()
    {
        Built b = build(QStringLiteral("trainer"));
        vantrel::Ui_build_model_dialog &ui = *b.trainer;
        // The same nesting with nothing set, for the toolkit's own values.
        QDialog plain;
        auto *top = new QVBoxLayout(&plain);
        auto *row = new QHBoxLayout;
        auto *grid = new QGridLayout;
        row->addLayout(grid);
        top->addLayout(row);
        QCOMPARE(ui.horizontalLayout_4->spacing(), row->spacing());
        QCOMPARE(ui.main_options_grid->horizontalSpacing(), grid->horizontalSpacing());
        QCOMPARE(ui.main_options_grid->verticalSpacing(), grid->verticalSpacing());
        QCOMPARE(ui.horizontalLayout_4->contentsMargins(), QMargins());
        QCOMPARE(ui.main_options_grid->contentsMargins(), QMargins());
        for (QBoxLayout *box : {static_cast<QBoxLayout *>(ui.verticalLayout_2), static_cast<QBoxLayout *>(ui.horizontalLayout_4)}) {
            for (int i = 0; i < box->count(); ++i) {
                QVERIFY2(box->stretch(i) == 0, qPrintable(box->objectName() + QString::number(i)));
                QVERIFY2(box->itemAt(i)->alignment() == Qt::Alignment(), qPrintable(box->objectName() + QString::number(i)));
            }
        }
        QCOMPARE(ui.main_options_grid->rowCount(), 2);
        QCOMPARE(ui.main_options_grid->columnCount(), 3);
        for (int r = 0; r < 2; ++r)
            QCOMPARE(ui.main_options_grid->rowStretch(r), 0);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(ui.main_options_grid->columnStretch(c), 0);
        for (int i = 0; i < ui.main_options_grid->count(); ++i)
            QCOMPARE(ui.main_options_grid->itemAt(i)->alignment(), Qt::Alignment());
    }

    // The advanced options' row layouts take their widgets with no stretch and no alignment, and
    // the options grid gives none to its cells, rows or columns: each takes what its widgets ask.
    void trainer_advanced_rows_left_plain()
    {
        Built b = build(QStringLiteral("trainer"));
        vantrel::Ui_build_model_dialog &ui = *b.trainer;
        for (QBoxLayout *row : {static_cast<QBoxLayout *>(ui.excel_rows_h_layout), static_cast<QBoxLayout *>(ui.horizontalLayout_3),
                                static_cast<QBoxLayout *>(ui.horizontalLayout_2),
                                static_cast<QBoxLayout *>(ui.training_samples_h_layout),
                                static_cast<QBoxLayout *>(ui.horizontalLayout)}) {
            QVERIFY(row->count() >= 2);
            for (int i = 0; i < row->count(); ++i) {
                const QString where = row->objectName() + QLatin1Char(' ') + QString::number(i);
                QVERIFY2(row->itemAt(i)->widget(), qPrintable(where));
                QVERIFY2(row->stretch(i) == 0, qPrintable(where));
                QVERIFY2(row->itemAt(i)->alignment() == Qt::Alignment(), qPrintable(where));
            }
        }
        QGridLayout *grid = ui.advanced_options_grid;
        QCOMPARE(grid->rowCount(), 6);
        QCOMPARE(grid->columnCount(), 5);
        for (int r = 0; r < grid->rowCount(); ++r)
            QCOMPARE(grid->rowStretch(r), 0);
        for (int c = 0; c < grid->columnCount(); ++c)
            QCOMPARE(grid->columnStretch(c), 0);
        for (int i = 0; i < grid->count(); ++i)
            QCOMPARE(grid->itemAt(i)->alignment(), Qt::Alignment());
    }

    // The build form's size policies (horizontal, vertical), stretch 0 each; widgets not listed
    // keep their class's policy.
    void trainer_size_policies_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        const int fixed = QSizePolicy::Fixed, preferred = QSizePolicy::Preferred, minimum = QSizePolicy::Minimum;
        QTest::newRow("header picture") << "header_img_label" << fixed << preferred;
        QTest::newRow("model name label") << "model_name_label" << fixed << fixed;
        QTest::newRow("target label") << "target_label" << fixed << fixed;
        QTest::newRow("model name") << "model_name_edit" << preferred << fixed;
        QTest::newRow("modeling type") << "modeling_type_combo" << minimum << fixed;
        QTest::newRow("fairness features") << "fairness_features_edit" << preferred << fixed;
        QTest::newRow("limit models") << "limit_models_edit" << minimum << fixed;
        QTest::newRow("training samples label") << "training_samples_label" << fixed << fixed;
        QTest::newRow("training samples") << "training_samples_edit" << minimum << fixed;
        QTest::newRow("random rows") << "training_samples_label2" << minimum << fixed;
        QTest::newRow("limit models label") << "limit_models_label" << fixed << fixed;
        QTest::newRow("modeling type label") << "modeling_type_label" << fixed << fixed;
        QTest::newRow("log experiment") << "log_exp_check" << fixed << fixed;
        QTest::newRow("build excel") << "build_excel_check" << fixed << fixed;
        QTest::newRow("excel rows") << "excel_rows_edit" << fixed << fixed;
        QTest::newRow("rows") << "excel_rows_label2" << preferred << fixed;
        QTest::newRow("target combo keeps its class's") << "target_combo" << int(QComboBox().sizePolicy().horizontalPolicy())
                                                        << int(QComboBox().sizePolicy().verticalPolicy());
        QTest::newRow("description keeps its class's") << "model_desc_label" << int(QLabel().sizePolicy().horizontalPolicy())
                                                        << int(QLabel().sizePolicy().verticalPolicy());
    }
    void trainer_size_policies()
    {
        QFETCH(QString, object);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        Built b = build(QStringLiteral("trainer"));
        policy_is(b.dialog.get(), object, horizontal, vertical);
        if (QTest::currentTestFailed())
            return;
        // And the frame, the fixed gap, the two-item type list and the ImhNone hint.
        vantrel::Ui_build_model_dialog &ui = *b.trainer;
        QCOMPARE(ui.advanced_frame->frameShape(), QFrame::NoFrame);
        QCOMPARE(ui.advanced_frame->frameShadow(), QFrame::Raised);
        QCOMPARE(spacer_at(ui.verticalLayout_2, 4)->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(spacer_at(ui.verticalLayout_2, 7)->sizeHint(), QSize(20, 5));
        // Both gaps keep their width at its least; only their heights are set.
        QCOMPARE(spacer_at(ui.verticalLayout_2, 4)->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(spacer_at(ui.verticalLayout_2, 7)->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(ui.modeling_type_combo->count(), 2);
        QCOMPARE(ui.modeling_type_combo->itemText(1), QStringLiteral("Regression"));
        QCOMPARE(ui.training_samples_edit->inputMethodHints(), Qt::ImhNone);
        QCOMPARE(ui.training_samples_edit->text(), QStringLiteral("100000"));
        QCOMPARE(ui.excel_rows_edit->text(), QStringLiteral("100"));
    }

    // The help buttons' tool tips, each whole.
    void trainer_help_tips_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tip");
        QTest::newRow("fairness_help_button") << QStringLiteral("fairness_help_button")
                             << QStringLiteral("Fairness in AI refers to correcting algorithmic bias in automated decision processes. \n\nBy selecting sensitive features you will get an additional fairness analysis.\n\nExample sensitive features:\n(in alphabetic order)\n\nAge\nDisability\nGender identity\nMilitary status\nNational origin\nParenting status\nPregnancy\nRace\nReligion\nSex\nSexual orientation");
        QTest::newRow("modeling_type_help_button") << QStringLiteral("modeling_type_help_button")
                             << QStringLiteral("Classification: Predict a class or type, such as an email being spam or not spam. \n\nRegression: Predict a number, such as sales revenue.");
        QTest::newRow("gpu_help_button") << QStringLiteral("gpu_help_button")
                             << QStringLiteral("Will use GPUs if your cloud node has them. \n\nGPUs and/or more cloud capacity usually builds models faster and improves final model quality (accuracy). \n\nPlease note that models built with GPUs does not necessarily need GPUs to predict with them.  ");
        QTest::newRow("explain_help_button") << QStringLiteral("explain_help_button")
                             << QStringLiteral("Create additional graphics and analysis to better understand *how* the created AI model works. \n\nThese artifacts can be used to prevent design errors and also to build responsible and ethical AI systems. ");
        QTest::newRow("log_experiment_help_button") << QStringLiteral("log_experiment_help_button")
                             << QStringLiteral("Logs the experiment in a Mlflow database under the specified name.\n\nIf no database is configured in Vantrel AI settings/preferences page, a default local database on the cloud node is used. ");
        QTest::newRow("build_excel_help_button") << QStringLiteral("build_excel_help_button")
                             << QStringLiteral("Build a restricted AI model which can be saved inside an Excel / Google Sheets file and the formula repeats for the selected rows. Too many rows can make the Excel file slower to open. \n\nThis model type is easier to share and will only use certain algorithms and sometimes limit the capabilities to be able to fit inside Excel. \n\nIn some cases Excel models will not predict as precise as the full-featured one. ");
        QTest::newRow("build_full_help_button") << QStringLiteral("build_full_help_button")
                             << QStringLiteral("Build an unrestricted AI model that can be used within Vantrel AI app or another Python compatible system to make predictions with. \n\nFull-featured models are more advanced compared to Excel only ones and will usually make a more precise prediction. ");
    }

    void trainer_help_tips()
    {
        QFETCH(QString, button);
        QFETCH(QString, tip);
        Built b = build(QStringLiteral("trainer"));
        auto *help = b.dialog->findChild<QToolButton *>(button);
        QVERIFY(help);
        QCOMPARE(help->toolTip(), tip);
    }

    // The window is only resized, never limited in size, and its buttons lie in a row.
    void window_limits_and_button_row_data()
    {
        QTest::addColumn<QString>("form");
        for (const char *form : {"scoring", "trainresult", "modelfinder", "trainprogress", "trainer"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }
    void window_limits_and_button_row()
    {
        QFETCH(QString, form);
        Built b = build(form);
        QCOMPARE(b.dialog->minimumSize(), QSize(0, 0));
        QCOMPARE(b.dialog->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        auto *box = b.dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(box);
        QCOMPARE(box->orientation(), Qt::Horizontal);
    }

    // Which buttons close the dialog, and how.
    void wiring_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("trainresult ok") << QStringLiteral("trainresult") << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("trainresult cancel") << QStringLiteral("trainresult") << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
        QTest::newRow("modelfinder ok") << QStringLiteral("modelfinder") << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("modelfinder cancel") << QStringLiteral("modelfinder") << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
        QTest::newRow("trainprogress ok") << QStringLiteral("trainprogress") << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("trainer ok") << QStringLiteral("trainer") << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("trainer cancel") << QStringLiteral("trainer") << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
    }

    void wiring()
    {
        QFETCH(QString, form);
        QFETCH(int, button);
        QFETCH(int, result);
        Built b = build(form);
        b.dialog->show();
        QSignalSpy finished(b.dialog.get(), &QDialog::finished);
        auto *box = b.dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(box->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(b.dialog->result(), result);
    }

    // The result, build and status forms wire their button box's accepted and rejected to the
    // dialog and nothing else: no widget or layout of theirs is connected to another, nor to the
    // dialog. The status form has no Cancel, yet its rejected is wired all the same. The predict
    // form leaves even OK and Cancel to its dialog, so it connects nothing at all.
    void forms_wire_only_their_button_box_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("box_wired");
        QTest::addColumn<int>("named_objects");  // at least: the probe must see the form's tree
        QTest::newRow("trainresult") << QStringLiteral("trainresult") << true << 21;
        QTest::newRow("trainer") << QStringLiteral("trainer") << true << 21;
        QTest::newRow("trainprogress") << QStringLiteral("trainprogress") << true << 14;
        QTest::newRow("scoring") << QStringLiteral("scoring") << false << 21;
    }
    void forms_wire_only_their_button_box()
    {
        QFETCH(QString, form);
        QFETCH(bool, box_wired);
        QFETCH(int, named_objects);
        Built b = build(form);
        QList<QObject *> named{b.dialog.get()};
        for (QObject *object : b.dialog->findChildren<QObject *>())
            if (!object->objectName().isEmpty() && !object->objectName().startsWith(QLatin1String("qt_")))
                named << object;
        QVERIFY(named.size() >= named_objects);
        auto *box = b.dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(box);
        for (QObject *sender : std::as_const(named))
            for (QObject *receiver : std::as_const(named))
                if (sender != receiver && !(box_wired && sender == box && receiver == b.dialog.get()))
                    QVERIFY2(!QObject::disconnect(sender, nullptr, receiver, nullptr),
                             qPrintable(sender->objectName() + QStringLiteral(" -> ") + receiver->objectName()));
        if (!box_wired)
            return;
        // The same probe finds the two connections the forms do make, and no third one.
        QVERIFY(QObject::disconnect(box, &QDialogButtonBox::accepted, b.dialog.get(), nullptr));
        QVERIFY(QObject::disconnect(box, &QDialogButtonBox::rejected, b.dialog.get(), nullptr));
        QVERIFY(!QObject::disconnect(box, nullptr, b.dialog.get(), nullptr));
    }

    void search_form_return_and_double_click()
    {
        Built b = build(QStringLiteral("modelfinder"));
        vantrel::Ui_search_models_dialog &ui = *b.modelfinder;
        QSignalSpy clicked(ui.search_button, &QPushButton::clicked);
        // Before the dialog is shown it has no default button, so only the form's own wiring
        // can turn the Return into a click.
        QTest::keyClick(ui.model_name_edit, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        b.dialog->show();
        ui.model_name_edit->setFocus();
        QTest::keyClick(ui.model_name_edit, Qt::Key_Return);
        QVERIFY(clicked.count() >= 2);
        QSignalSpy finished(b.dialog.get(), &QDialog::finished);
        b.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.dialog.get()));
        QTreeWidgetItem *item = ui.results_tree->topLevelItem(1);
        const QRect rect = ui.results_tree->visualItemRect(item);
        QTest::mouseClick(ui.results_tree->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(ui.results_tree->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(b.dialog->result(), int(QDialog::Accepted));
        // An item added after the set-up accepts on a double click too, in any column; the form
        // leaves the version choice and both standard buttons showing.
        QCOMPARE(ui.v_to_use_combo->count(), 0);
        QVERIFY(!ui.buttonBox->button(QDialogButtonBox::Ok)->isHidden());
        QVERIFY(!ui.buttonBox->button(QDialogButtonBox::Cancel)->isHidden());
        auto *added = new QTreeWidgetItem(ui.results_tree, QStringList({"added", "7", "", ""}));
        b.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.dialog.get()));
        QSignalSpy again(b.dialog.get(), &QDialog::finished);
        const QRect cell = ui.results_tree->visualRect(ui.results_tree->indexFromItem(added, 1));
        QTest::mouseClick(ui.results_tree->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(ui.results_tree->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(again.count(), 1);
        QCOMPARE(b.dialog->result(), int(QDialog::Accepted));
    }

    // The search form ends its set-up by connecting the dialog's slots named after its objects,
    // once each; Return in the name field reaches the named slot through the Search button.
    void search_form_connects_slots_by_name()
    {
        SearchSlotNamedDialog dialog;
        vantrel::Ui_search_models_dialog ui;
        ui.setupUi(&dialog);
        QVERIFY(dialog.calls.isEmpty());
        // Before the dialog is shown it has no default button: only the form's wiring clicks.
        QTest::keyClick(ui.model_name_edit, Qt::Key_Return);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(ui.search_button, Qt::LeftButton);
        QTest::mouseClick(ui.mlflow_help_button, Qt::LeftButton);
        QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dialog.calls, (QStringList{"search", "search", "help", "rejected"}));
        QVERIFY(!dialog.isVisible());
    }

    // The search form wires its button box to the dialog, Return in the name field to the
    // Search button and a double click in the results to the dialog's accept, and nothing else.
    void search_form_wires_only_its_four_connections()
    {
        Built b = build(QStringLiteral("modelfinder"));
        vantrel::Ui_search_models_dialog &ui = *b.modelfinder;
        QDialog *dialog = b.dialog.get();
        QVERIFY(QObject::disconnect(ui.buttonBox, &QDialogButtonBox::accepted, dialog, nullptr));
        QVERIFY(QObject::disconnect(ui.buttonBox, &QDialogButtonBox::rejected, dialog, nullptr));
        QVERIFY(QObject::disconnect(ui.model_name_edit, &QLineEdit::returnPressed, ui.search_button, nullptr));
        QVERIFY(QObject::disconnect(ui.results_tree, &QTreeWidget::itemDoubleClicked, dialog, nullptr));
        QList<QObject *> named{dialog};
        for (QObject *object : dialog->findChildren<QObject *>())
            if (!object->objectName().isEmpty() && !object->objectName().startsWith(QLatin1String("qt_")))
                named << object;
        QVERIFY(named.size() >= 13);
        for (QObject *sender : std::as_const(named))
            for (QObject *receiver : std::as_const(named))
                if (sender != receiver)
                    QVERIFY2(!QObject::disconnect(sender, nullptr, receiver, nullptr),
                             qPrintable(sender->objectName() + QStringLiteral(" -> ") + receiver->objectName()));
    }

    // No text is set by translating again, at any time: texts changed after the set-up stay.
    void retranslate_sets_no_text_data()
    {
        QTest::addColumn<QString>("form");
        for (const char *form : {"scoring", "trainresult", "modelfinder", "trainprogress", "trainer"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }

    void retranslate_sets_no_text()
    {
        QFETCH(QString, form);
        Built b = build(form);
        overwrite_texts(b.dialog.get(), QStringLiteral("changed"));
        const QMap<QString, QString> changed = texts_of(b.dialog.get());
        QVERIFY(changed.size() > 10);
        if (b.scoring)
            b.scoring->retranslateUi(b.dialog.get());
        else if (b.trainresult)
            b.trainresult->retranslateUi(b.dialog.get());
        else if (b.modelfinder)
            b.modelfinder->retranslateUi(b.dialog.get());
        else if (b.trainprogress)
            b.trainprogress->retranslateUi(b.dialog.get());
        else
            b.trainer->retranslateUi(b.dialog.get());
        QCOMPARE(texts_of(b.dialog.get()), changed);
    }

    // Texts are set once: a second translation pass changes none.
    void retranslate_keeps_texts()
    {
        Built b = build(QStringLiteral("trainer"));
        b.trainer->retranslateUi(b.dialog.get());
        QCOMPARE(b.trainer->perf_tip_label->text(), QStringLiteral("Tip: More cloud capacity -> less waiting & better accuracy"));
        QCOMPARE(b.trainer->modeling_type_combo->itemText(1), QStringLiteral("Regression"));
        Built s = build(QStringLiteral("scoring"));
        s.scoring->retranslateUi(s.dialog.get());
        QCOMPARE(s.scoring->load_model_button->text(), QStringLiteral("Load  "));
    }
};

QTEST_MAIN(TestModelForms)
#include "tst_model_forms.moc"
