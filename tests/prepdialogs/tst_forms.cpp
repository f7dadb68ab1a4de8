// The generated forms of the data-preparation dialogs: names, sizes, texts and wiring.
#include <QtTest>

#include "forms/credits_layout.h"
#include "forms/journal_layout.h"
#include "forms/merge_layout.h"
#include "forms/ordering_layout.h"
#include "forms/recipe_layout.h"
#include "forms/scriptout_layout.h"
#include "forms/spreadsheet_layout.h"
#include "forms/valuechooser_layout.h"
#include "commonwidgets/pick_any_value_dialog.h"
#include "prepdialogs/about_dialog.h"
#include "prepdialogs/activity_log_dialog.h"
#include "prepdialogs/join_dialog.h"
#include "prepdialogs/pick_unique_value_dialog.h"
#include "prepdialogs/sort_dialog.h"
#include "prepdialogs/steps_dialog.h"
#include "prepdialogs/xl_prep_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QIcon>
#include <QPushButton>
#include <QSpacerItem>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <memory>

using namespace vantrel;

namespace {

// Builds the named form on a new dialog (whose old name the form must replace).
std::unique_ptr<QDialog> build(const QString &form)
{
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(QStringLiteral("before"));
    if (form == QLatin1String("ordering")) {
        OrderingLayout ui;
        ui.setupUi(dialog.get());
    } else if (form == QLatin1String("merge")) {
        vantrel::Ui_join_dialog ui;
        ui.setupUi(dialog.get());
    } else if (form == QLatin1String("recipe")) {
        RecipeLayout ui;
        ui.setupUi(dialog.get());
    } else if (form == QLatin1String("valuechooser")) {
        ValuechooserLayout ui;
        ui.setupUi(dialog.get());
    } else if (form == QLatin1String("spreadsheet")) {
        SpreadsheetLayout ui;
        ui.setupUi(dialog.get());
    } else if (form == QLatin1String("journal")) {
        JournalLayout ui;
        ui.setupUi(dialog.get());
    } else if (form == QLatin1String("credits")) {
        vantrel::Ui_about_dialog ui;
        ui.setupUi(dialog.get());
    } else if (form == QLatin1String("scriptout")) {
        dialog->setObjectName(QString());
        ScriptoutLayout ui;
        ui.setupUi(dialog.get());
    }
    return dialog;
}

QStringList item_texts(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

}  // namespace

class TestForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void window_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("modal");
        QTest::newRow("sort") << "ordering" << "SortDialog" << "Sort" << QSize(466, 279) << true;
        QTest::newRow("join") << "merge" << "join_dialog" << "Join" << QSize(350, 426) << false;
        QTest::newRow("steps") << "recipe" << "StepsDialog" << "Steps" << QSize(986, 643) << true;
        QTest::newRow("pick values") << "valuechooser" << "PickValuesDialog" << "Pick Values" << QSize(384, 467)
                                     << false;
        QTest::newRow("spreadsheet") << "spreadsheet" << "XLPrepDialog" << "Prepare data with Excel or Google Sheets"
                                     << QSize(611, 649) << false;
        QTest::newRow("activity log") << "journal" << "ActivityLogDialog" << "Activity Log" << QSize(1370, 668)
                                      << false;
        QTest::newRow("about") << "credits" << "about_dialog" << "About Vantrel AI" << QSize(395, 236) << false;
        QTest::newRow("code export") << "scriptout" << "CodeExportDialog" << "Code Export" << QSize(490, 584)
                                     << false;
    }
    void window()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QFETCH(bool, modal);
        auto dialog = build(form);
        QCOMPARE(dialog->objectName(), name);
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->size(), size);
        QCOMPARE(dialog->isModal(), modal);
        QCOMPARE(dialog->windowModality(), modal ? Qt::ApplicationModal : Qt::NonModal);
        QVERIFY(dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")));
    }

    // Texts, tool tips and items that the dialogs and their users rely on.
    void texts_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sort first label") << "ordering" << "label" << QByteArray("text") << "Sort by: ";
        QTest::newRow("sort second label") << "ordering" << "label_2" << QByteArray("text") << "Then by:";
        QTest::newRow("sort third label") << "ordering" << "label_3" << QByteArray("text") << "Then by:";
        QTest::newRow("sort fourth label") << "ordering" << "label_4" << QByteArray("text") << "Then by:";
        QTest::newRow("sort fifth label") << "ordering" << "label_5" << QByteArray("text") << "Then by:";
        QTest::newRow("join style label") << "merge" << "join_technique_label" << QByteArray("text") << "Join Style";
        QTest::newRow("join suffix") << "merge" << "suffix_edit" << QByteArray("text") << "_right";
        QTest::newRow("join summary") << "merge" << "add_summary_check" << QByteArray("text") << "Add summary column";
        QTest::newRow("join notes") << "merge" << "notes_label" << QByteArray("text") << "[notes]";
        QTest::newRow("join help tip")
            << "merge" << "help_button" << QByteArray("toolTip")
            << "You can join any data that you load from two very different sources. \n \nChanges to the right "
               "worksheet:\nWhen you join from cloud data sources, either the original data or the last saved "
               "location is used for the right worksheet to offer a consistent and scalable join operation.\nYou "
               "can read more about this topic in the modern data pipelines help section.";
        QTest::newRow("steps remove") << "recipe" << "removeStep" << QByteArray("text") << "Remove Step";
        QTest::newRow("steps remove tip") << "recipe" << "removeStep" << QByteArray("toolTip")
                                          << "Removes the selected step from the Worksheet data cleaning steps";
        QTest::newRow("steps remove all") << "recipe" << "removeAllSteps" << QByteArray("text") << "Remove all";
        QTest::newRow("steps remove all tip") << "recipe" << "removeAllSteps" << QByteArray("toolTip") << "";
        QTest::newRow("steps edit") << "recipe" << "viewEditStepPushButton" << QByteArray("text") << "Edit Step";
        QTest::newRow("steps edit dp") << "recipe" << "editDPPushButton" << QByteArray("text")
                                       << "Manually edit detected steps";
        QTest::newRow("steps errors") << "recipe" << "showDPErrorsPushButton" << QByteArray("text")
                                      << "Show Errors / Warnings";
        QTest::newRow("xl step 1") << "spreadsheet" << "label_10" << QByteArray("text") << "Step 1) Export to Excel";
        QTest::newRow("xl sampling") << "spreadsheet" << "label_11" << QByteArray("text") << "Sampling: ";
        QTest::newRow("xl export tip") << "spreadsheet" << "exportPushButton" << QByteArray("toolTip")
                                       << "Export to Excel with the necessary metadata \nto be able to detect changes later";
        QTest::newRow("xl step 3 text")
            << "spreadsheet" << "step3_definition_label" << QByteArray("text")
            << "Once done with Excel, you can import here and \nVantrel AI will detect the changes you made.\n\nYou can "
               "then review and apply the detected \nchanges to your worksheet..";
        QTest::newRow("xl import") << "spreadsheet" << "importPushButton" << QByteArray("text") << "Import from Excel";
        QTest::newRow("about title") << "credits" << "header_label" << QByteArray("text") << "About vantrel";
        QTest::newRow("about image") << "credits" << "header_img_label" << QByteArray("text") << "header_img";
    }
    void texts()
    {
        QFETCH(QString, form);
        QFETCH(QString, object);
        QFETCH(QByteArray, property);
        QFETCH(QString, expected);
        auto dialog = build(form);
        QWidget *widget = dialog->findChild<QWidget *>(object);
        QVERIFY2(widget, qPrintable(object));
        QCOMPARE(widget->property(property.constData()).toString(), expected);
    }

    void combo_items_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("sort order") << "ordering" << "sortOrderComboBox_3"
                                    << QStringList{"", "Sort A to Z", "Sort Z to A"};
        QTest::newRow("sort column") << "ordering" << "columnComboBox_1" << QStringList{};
        QTest::newRow("join style") << "merge" << "join_technique_combo"
                                    << QStringList{"Left (Default)", "Right", "Inner (Intersection)", "Outer (Union)",
                                                   "Cross (Cartesian)"};
        QTest::newRow("xl sampling") << "spreadsheet" << "samplingTechniqueComboBox" << QStringList{"Save All"};
    }
    void combo_items()
    {
        QFETCH(QString, form);
        QFETCH(QString, object);
        QFETCH(QStringList, items);
        auto dialog = build(form);
        auto *combo = dialog->findChild<QComboBox *>(object);
        QVERIFY(combo);
        QCOMPARE(item_texts(combo), items);
        QCOMPARE(combo->currentIndex(), items.isEmpty() ? -1 : 0);
    }

    void pick_values_sample_rows_and_retranslate_keep_sorting_and_titles()
    {
        QDialog dialog;
        ValuechooserLayout ui;
        ui.setupUi(&dialog);
        QCOMPARE(ui.listWidget->count(), 2);
        QCOMPARE(ui.listWidget->item(0)->text(), QStringLiteral("Item 1"));
        QCOMPARE(ui.listWidget->item(0)->checkState(), Qt::Checked);
        QCOMPARE(ui.listWidget->item(1)->checkState(), Qt::Unchecked);
        QCOMPARE(ui.listWidget->item(1)->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        QVERIFY(!ui.listWidget->isSortingEnabled());
        ui.listWidget->setSortingEnabled(true);
        dialog.setWindowTitle(QStringLiteral("Owner's title"));
        ui.retranslateUi(&dialog);
        QVERIFY(ui.listWidget->isSortingEnabled());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Owner's title"));
    }

    void buttons_end_the_dialog_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("sort OK") << "ordering" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("sort Cancel") << "ordering" << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
        QTest::newRow("join OK") << "merge" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("join Cancel") << "merge" << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
        QTest::newRow("pick values OK") << "valuechooser" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("pick values Cancel") << "valuechooser" << int(QDialogButtonBox::Cancel)
                                            << int(QDialog::Rejected);
        QTest::newRow("log OK accepts") << "journal" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("steps OK") << "recipe" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("steps Cancel") << "recipe" << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
        QTest::newRow("log Save accepts") << "journal" << int(QDialogButtonBox::Save) << int(QDialog::Accepted);
        QTest::newRow("about OK") << "credits" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("spreadsheet Cancel") << "spreadsheet" << int(QDialogButtonBox::Cancel)
                                            << int(QDialog::Rejected);
    }
    void buttons_end_the_dialog()
    {
        QFETCH(QString, form);
        QFETCH(int, button);
        QFETCH(int, result);
        auto dialog = build(form);
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QCOMPARE(box->buttons().size(), form == QLatin1String("credits") || form == QLatin1String("spreadsheet") ? 1 : 2);
        dialog->setResult(-1);
        dialog->show();
        QTest::mouseClick(box->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
        QCOMPARE(dialog->result(), result);
        QVERIFY(!dialog->isVisible());
    }

    // An owner's own handler on the accepted signal runs after the dialog has accepted.
    void owner_handler_runs_after_accept_data()
    {
        QTest::addColumn<QString>("form");
        for (const char *form : {"ordering", "merge", "recipe", "valuechooser", "journal", "credits", "scriptout"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }
    void owner_handler_runs_after_accept()
    {
        QFETCH(QString, form);
        auto dialog = build(form);
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        int seen = -2;
        QObject::connect(box, &QDialogButtonBox::accepted, dialog.get(), [&] { seen = dialog->result(); });
        dialog->setResult(-1);
        dialog->show();
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(seen, int(QDialog::Accepted));
    }

    // retranslateUi sets no text: what the owner set afterwards stays as it is.
    void retranslate_keeps_the_owners_texts_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("label");
        QTest::newRow("sort") << "ordering" << "label_3";
        QTest::newRow("join") << "merge" << "suffix_label";
        QTest::newRow("steps") << "recipe" << "removeStep";
        QTest::newRow("pick values") << "valuechooser" << "";
        QTest::newRow("spreadsheet") << "spreadsheet" << "label_10";
        QTest::newRow("activity log") << "journal" << "";
        QTest::newRow("about") << "credits" << "header_label";
        QTest::newRow("code export") << "scriptout" << "title_label";
    }
    void retranslate_keeps_the_owners_texts()
    {
        QFETCH(QString, form);
        QFETCH(QString, label);
        QDialog dialog;
        const auto changed = QStringLiteral("Owner's text");
        auto check = [&](auto &ui) {
            ui.setupUi(&dialog);
            dialog.setWindowTitle(changed);
            QWidget *widget = label.isEmpty() ? nullptr : dialog.findChild<QWidget *>(label);
            if (widget)
                widget->setProperty("text", changed);
            ui.retranslateUi(&dialog);
            QCOMPARE(dialog.windowTitle(), changed);
            if (widget)
                QCOMPARE(widget->property("text").toString(), changed);
            QCOMPARE(bool(widget), !label.isEmpty());
        };
        if (form == QLatin1String("ordering")) {
            OrderingLayout ui;
            check(ui);
        } else if (form == QLatin1String("merge")) {
            vantrel::Ui_join_dialog ui;
            check(ui);
        } else if (form == QLatin1String("recipe")) {
            RecipeLayout ui;
            check(ui);
        } else if (form == QLatin1String("valuechooser")) {
            ValuechooserLayout ui;
            check(ui);
        } else if (form == QLatin1String("spreadsheet")) {
            SpreadsheetLayout ui;
            check(ui);
        } else if (form == QLatin1String("journal")) {
            JournalLayout ui;
            check(ui);
        } else if (form == QLatin1String("scriptout")) {
            ScriptoutLayout ui;
            check(ui);
        } else {
            vantrel::Ui_about_dialog ui;
            check(ui);
        }
    }

    // Properties the owners and users rely on, as setupUi leaves them.
    void properties_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("join summary off") << "merge" << "add_summary_check" << QByteArray("checked") << QVariant(false);
        QTest::newRow("join advanced off") << "merge" << "advanced_button" << QByteArray("checked") << QVariant(false);
        QTest::newRow("join notes wrap") << "merge" << "notes_label" << QByteArray("wordWrap") << QVariant(true);
        QTest::newRow("join advanced shown")
            << "merge" << "advanced_options_widget" << QByteArray("visible") << QVariant(true);
        QTest::newRow("join notes shown") << "merge" << "notes_widget" << QByteArray("visible") << QVariant(true);
        QTest::newRow("join min width") << "merge" << "join_dialog" << QByteArray("minimumWidth") << QVariant(350);
        QTest::newRow("steps icons") << "recipe" << "stepsListWidget" << QByteArray("iconSize")
                                     << QVariant(QSize(20, 20));
        QTest::newRow("steps wrap") << "recipe" << "stepsListWidget" << QByteArray("wordWrap") << QVariant(true);
        QTest::newRow("steps focus") << "recipe" << "stepsListWidget" << QByteArray("focusPolicy")
                                     << QVariant::fromValue(int(Qt::StrongFocus));
        QTest::newRow("steps errors shown")
            << "recipe" << "showDPErrorsPushButton" << QByteArray("visible") << QVariant(true);
        QTest::newRow("steps edit dp enabled")
            << "recipe" << "editDPPushButton" << QByteArray("enabled") << QVariant(true);
        QTest::newRow("xl export icon") << "spreadsheet" << "exportPushButton" << QByteArray("iconSize")
                                        << QVariant(QSize(32, 32));
        QTest::newRow("xl import icon") << "spreadsheet" << "importPushButton" << QByteArray("iconSize")
                                        << QVariant(QSize(32, 32));
        QTest::newRow("xl import tip") << "spreadsheet" << "importPushButton" << QByteArray("toolTip")
                                       << QVariant(QStringLiteral("Import an Excel file to detect changes, \nor "
                                                                  "import a previously detected changes file (*.dp)"));
        QTest::newRow("log scroll bar") << "journal" << "activityLogsTextEdit" << QByteArray("verticalScrollBarPolicy")
                                        << QVariant::fromValue(int(Qt::ScrollBarAlwaysOn));
        QTest::newRow("log empty") << "journal" << "activityLogsTextEdit" << QByteArray("plainText")
                                   << QVariant(QString());
        QTest::newRow("about title font") << "credits" << "header_label" << QByteArray("font")
                                          << QVariant(14);
        for (const char *box : {"pandasCheckBox", "airflowCheckBox", "view_exported_code_check",
                                "save_conn_to_file_check"})
            QTest::addRow("code export %s on", box) << "scriptout" << box << QByteArray("checked") << QVariant(true);
        for (const char *box : {"daskCheckBox", "rapidsCheckBox", "rapidsDaskCheckBox", "sparkCheckBox",
                                "pythonLibCheckBox", "jupyterCheckBox", "save_cloud_credentials_check"})
            QTest::addRow("code export %s off", box) << "scriptout" << box << QByteArray("checked") << QVariant(false);
        QTest::newRow("code export picture cap") << "scriptout" << "header_img_label" << QByteArray("maximumSize")
                                                 << QVariant(QSize(50, 50));
        QTest::newRow("code export jupyter tip") << "scriptout" << "jupyterPushButton" << QByteArray("toolTip")
                                                 << QVariant(QString());
        QTest::newRow("code export template tip") << "scriptout" << "code_template_label" << QByteArray("toolTip")
                                                  << QVariant(QString());
        QTest::newRow("code export name") << "scriptout" << "export_name_edit" << QByteArray("text")
                                          << QVariant(QString());
    }
    void properties()
    {
        QFETCH(QString, form);
        QFETCH(QString, object);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, expected);
        auto dialog = build(form);
        dialog->show();
        QWidget *widget = dialog->objectName() == object ? dialog.get() : dialog->findChild<QWidget *>(object);
        QVERIFY2(widget, qPrintable(object));
        QVariant value = widget->property(property.constData());
        if (property == "font")
            value = value.value<QFont>().pointSize();
        else if (property == "focusPolicy" || property == "verticalScrollBarPolicy")
            value = value.toInt();
        QCOMPARE(value, expected);
    }

    // However wide the dialog grows, capped widgets keep their widths.
    void wide_dialogs_keep_capped_widths_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("objects");
        QTest::addColumn<int>("cap");
        QTest::newRow("sort columns") << "ordering"
                                      << QStringList{"columnComboBox_1", "columnComboBox_2", "columnComboBox_3",
                                                     "columnComboBox_4", "columnComboBox_5"}
                                      << 300;
        QTest::newRow("pick values list") << "valuechooser" << QStringList{"listWidget"} << 500;
        QTest::newRow("join pictures") << "merge"
                                       << QStringList{"left_ws_img_label", "right_ws_img_label",
                                                      "join_technique_img_label"}
                                       << 32;
    }
    void wide_dialogs_keep_capped_widths()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, objects);
        QFETCH(int, cap);
        auto dialog = build(form);
        dialog->resize(1800, 900);
        dialog->show();
        dialog->layout()->activate();
        for (const QString &name : objects) {
            auto *widget = dialog->findChild<QWidget *>(name);
            QVERIFY2(widget, qPrintable(name));
            QCOMPARE(widget->width(), cap);
        }
    }

    // The code export form lays the button box and the outer frame over their siblings.
    void code_export_raises_the_buttons_and_the_frame()
    {
        auto dialog = build(QStringLiteral("scriptout"));
        QStringList widgets;
        for (QObject *child : dialog->children())
            if (child->isWidgetType())
                widgets << child->objectName();
        QCOMPARE(widgets.mid(widgets.size() - 2), (QStringList{"buttonBox", "frame_3"}));
    }

    // No form sets a tab order: the keyboard follows the order in which the widgets are made.
    void focus_follows_creation_order_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("sort") << "ordering"
                              << QStringList{"columnComboBox_1", "sortOrderComboBox_1", "columnComboBox_2",
                                             "sortOrderComboBox_2", "columnComboBox_3", "sortOrderComboBox_3",
                                             "columnComboBox_4", "sortOrderComboBox_4", "columnComboBox_5",
                                             "sortOrderComboBox_5"};
        QTest::newRow("join") << "merge"
                              << QStringList{"left_col_combo", "join_technique_combo", "right_col_combo",
                                             "right_ws_combo", "advanced_button", "suffix_edit", "add_summary_check",
                                             "help_button"};
        QTest::newRow("code export")
            << "scriptout"
            << QStringList{"pandasCheckBox", "pandasPushButton", "rapidsCheckBox", "rapidsPushButton",
                           "sparkCheckBox", "daskPushButton", "sparkPushButton", "daskCheckBox",
                           "rapidsDaskCheckBox", "jupyterCheckBox", "pythonLibCheckBox", "airflowPushButton",
                           "jupyterPushButton", "airflowCheckBox", "pythonLibPushButton", "save_conn_to_file_check",
                           "export_name_edit", "save_cloud_credentials_check", "view_exported_code_check"};
    }
    void focus_follows_creation_order()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, order);
        auto dialog = build(form);
        QStringList seen;
        QWidget *widget = dialog.get();
        do {
            widget = widget->nextInFocusChain();
            if (order.contains(widget->objectName()) && !seen.contains(widget->objectName()))
                seen << widget->objectName();
        } while (widget != dialog.get());
        QCOMPARE(seen, order);
    }

    void steps_edit_buttons_share_one_picture()
    {
        auto dialog = build(QStringLiteral("recipe"));
        auto *edit = dialog->findChild<QAbstractButton *>(QStringLiteral("viewEditStepPushButton"));
        auto *edit_dp = dialog->findChild<QAbstractButton *>(QStringLiteral("editDPPushButton"));
        auto *remove = dialog->findChild<QAbstractButton *>(QStringLiteral("removeStep"));
        QVERIFY(!edit->icon().isNull());
        QCOMPARE(edit_dp->icon().cacheKey(), edit->icon().cacheKey());
        QVERIFY(remove->icon().cacheKey() != edit->icon().cacheKey());
        QVERIFY(dialog->findChild<QAbstractButton *>(QStringLiteral("removeAllSteps"))->icon().isNull());
    }

    void spreadsheet_row_field_takes_seven_characters()
    {
        auto dialog = build(QStringLiteral("spreadsheet"));
        auto *rows = dialog->findChild<QLineEdit *>(QStringLiteral("numberofRowsLineEdit"));
        QVERIFY(rows->text().isEmpty());
        QTest::keyClicks(rows, QStringLiteral("123456789"));
        QCOMPARE(rows->text(), QStringLiteral("1234567"));
        // Set by the program, a longer text is cut the same way.
        rows->setText(QStringLiteral("987654321"));
        QCOMPARE(rows->text(), QStringLiteral("9876543"));
    }

    void join_picture_labels_and_advanced_button()
    {
        auto dialog = build(QStringLiteral("merge"));
        for (const char *name : {"left_ws_img_label", "right_ws_img_label", "join_technique_img_label"}) {
            auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
            QCOMPARE(label->text(), QStringLiteral("img"));
            QCOMPARE(label->minimumSize(), QSize(32, 32));
            QCOMPARE(label->maximumSize(), QSize(32, 32));
        }
        auto *advanced = dialog->findChild<QToolButton *>(QStringLiteral("advanced_button"));
        QVERIFY(advanced->isCheckable());
        QCOMPARE(advanced->arrowType(), Qt::RightArrow);
        QCOMPARE(advanced->text(), QStringLiteral("Advanced Options"));
    }

    // The join form's grid: three columns of widgets kept apart by spacer columns; the key and
    // worksheet combos start empty, the join style on its first entry; the buttons sit at the
    // bottom however tall the dialog grows.
    void join_grid_and_bottom_buttons()
    {
        QDialog dialog;
        vantrel::Ui_join_dialog ui;
        ui.setupUi(&dialog);
        const QList<std::pair<QWidget *, std::pair<int, int>>> cells{
            {ui.left_ws_img_label, {0, 0}},      {ui.right_ws_img_label, {0, 4}},
            {ui.left_ws_label, {2, 0}},          {ui.join_technique_img_label, {2, 2}},
            {ui.right_ws_combo, {2, 4}},         {ui.left_col_title_label, {4, 0}},
            {ui.join_technique_label, {4, 2}},   {ui.right_col_title_label, {4, 4}},
            {ui.left_col_combo, {5, 0}},         {ui.join_technique_combo, {5, 2}},
            {ui.right_col_combo, {5, 4}}};
        for (const auto &[widget, cell] : cells) {
            int row = -1, column = -1, row_span = 0, column_span = 0;
            ui.gridLayout->getItemPosition(ui.gridLayout->indexOf(widget), &row, &column, &row_span, &column_span);
            QCOMPARE(std::make_pair(row, column), cell);
            QCOMPARE(std::make_pair(row_span, column_span), std::make_pair(1, 1));
        }
        QCOMPARE(ui.gridLayout->count(), 15);
        for (int i = 0; i < ui.gridLayout->count(); ++i) {
            int row = -1, column = -1, row_span = 0, column_span = 0;
            ui.gridLayout->getItemPosition(i, &row, &column, &row_span, &column_span);
            if (row == 1 || row == 3 || column == 1 || column == 3)
                QVERIFY2(ui.gridLayout->itemAt(i)->spacerItem(), qPrintable(QStringLiteral("%1,%2").arg(row).arg(column)));
        }
        QCOMPARE(ui.left_ws_label->font().bold(), true);
        QCOMPARE(ui.left_col_combo->count(), 0);
        QCOMPARE(ui.right_col_combo->count(), 0);
        QCOMPARE(ui.right_ws_combo->count(), 0);
        QCOMPARE(ui.join_technique_combo->currentIndex(), 0);
        QCOMPARE(ui.join_technique_combo->currentText(), QStringLiteral("Left (Default)"));
        QCOMPARE(dialog.minimumHeight(), 0);

        dialog.resize(350, 900);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.layout()->activate();
        const int bottom = ui.buttonBox->geometry().bottom();
        QVERIFY2(bottom > 900 - 60, qPrintable(QString::number(bottom)));
        QVERIFY(ui.help_button->geometry().bottom() > 900 - 60);
    }

    // Both button-box connections are made even where no button of the form emits the signal:
    // the spreadsheet form has no accept-role button, the activity log and about forms no
    // reject-role one.
    void connections_made_without_their_buttons_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("accepting");  // the signal no button of the form emits
        QTest::newRow("spreadsheet") << "spreadsheet" << true;
        QTest::newRow("activity log") << "journal" << false;
        QTest::newRow("about") << "credits" << false;
    }
    void connections_made_without_their_buttons()
    {
        QFETCH(QString, form);
        QFETCH(bool, accepting);
        auto dialog = build(form);
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        const QDialogButtonBox::ButtonRole missing = accepting ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole;
        for (QAbstractButton *button : box->buttons())
            QVERIFY(box->buttonRole(button) != missing);
        dialog->setResult(-1);
        dialog->show();
        if (accepting)
            Q_EMIT box->accepted();
        else
            Q_EMIT box->rejected();
        QCOMPARE(dialog->result(), accepting ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
    }

    // No owner has a slot named for connection by name, so that call connects nothing.
    void owners_have_no_slots_named_for_connection()
    {
        for (const QMetaObject *meta :
             {&SortDialog::staticMetaObject, &JoinDialog::staticMetaObject, &StepsDialog::staticMetaObject,
              &PickUniqueValueDialog::staticMetaObject, &PickAnyValueDialog::staticMetaObject,
              &XLPrepDialog::staticMetaObject, &ActivityLogDialog::staticMetaObject, &AboutDialog::staticMetaObject}) {
            for (const QMetaObject *level = meta; level && level != &QDialog::staticMetaObject; level = level->superClass())
                for (int i = level->methodOffset(); i < level->methodCount(); ++i)
                    QVERIFY2(!QByteArray(level->method(i).name()).startsWith("on_"),
                             level->className() + QByteArray(": ") + level->method(i).name());
        }
    }

    // However wide the sort dialog grows, the labels keep their width, the order boxes do not
    // grow past theirs and the button box spans the row.
    void sort_rows_keep_their_widths()
    {
        QDialog dialog;
        OrderingLayout ui;
        ui.setupUi(&dialog);
        dialog.resize(1600, 400);
        dialog.show();
        dialog.layout()->activate();
        for (QWidget *label : {static_cast<QWidget *>(ui.label), static_cast<QWidget *>(ui.label_3)})
            QCOMPARE(label->width(), label->sizeHint().width());
        for (QComboBox *order : {ui.sortOrderComboBox_1, ui.sortOrderComboBox_5})
            QVERIFY(order->width() <= order->sizeHint().width());
        QCOMPARE(ui.buttonBox->width(), ui.verticalLayout->contentsRect().width());
        QVERIFY(!ui.buttonBox->centerButtons());
    }

    // The steps form hides and disables nothing; its button box closes the button row, to the
    // right of the error button.
    void steps_buttons_as_built()
    {
        QDialog dialog;
        RecipeLayout ui;
        ui.setupUi(&dialog);
        dialog.show();
        QCOMPARE(ui.stepsListWidget->count(), 0);
        const QList<QWidget *> row{ui.removeStep, ui.removeAllSteps, ui.viewEditStepPushButton, ui.editDPPushButton,
                                   ui.showDPErrorsPushButton, ui.buttonBox};
        for (int i = 0; i < row.size(); ++i) {
            QVERIFY2(row[i]->isVisible() && row[i]->isEnabled(), qPrintable(row[i]->objectName()));
            QCOMPARE(ui.horizontalLayout->indexOf(row[i]), i);
        }
        QCOMPARE(ui.horizontalLayout->count(), row.size());
        QVERIFY(!ui.buttonBox->centerButtons());
        for (QWidget *other : {ui.removeAllSteps, ui.viewEditStepPushButton, ui.editDPPushButton, ui.showDPErrorsPushButton})
            QVERIFY2(other->toolTip().isEmpty(), qPrintable(other->objectName()));
    }

    // A later retranslateUi leaves the sample rows and a list with sorting off as they are; the
    // list's height follows the dialog.
    void pick_values_rows_and_height()
    {
        QDialog dialog;
        ValuechooserLayout ui;
        ui.setupUi(&dialog);
        ui.listWidget->item(1)->setCheckState(Qt::Checked);
        ui.retranslateUi(&dialog);
        QVERIFY(!ui.listWidget->isSortingEnabled());
        QCOMPARE(ui.listWidget->item(0)->text(), QStringLiteral("Item 1"));
        QCOMPARE(ui.listWidget->item(1)->text(), QStringLiteral("Item 2"));
        QCOMPARE(ui.listWidget->item(1)->checkState(), Qt::Checked);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Pick Values"));
        dialog.show();
        dialog.layout()->activate();
        const int height = ui.listWidget->height();
        dialog.resize(dialog.width(), dialog.height() + 200);
        dialog.layout()->activate();
        QCOMPARE(ui.listWidget->height(), height + 200);
    }

    // The spreadsheet form grows by its spacers: wider, the export and import buttons stay at
    // the right edges of their sections and the sampling controls keep their widths; taller,
    // the sections keep their heights and the button box stays at the bottom. Labels carry no
    // tool tips; both push buttons do.
    void spreadsheet_growth_and_tips()
    {
        QDialog dialog;
        SpreadsheetLayout ui;
        ui.setupUi(&dialog);
        QVERIFY(ui.exportPushButton->isEnabled() && ui.importPushButton->isEnabled());
        // Each button shows its own picture from the application's resources.
        const std::pair<QPushButton *, QString> pictures[] = {
            {ui.exportPushButton, QStringLiteral(":/rc/img/xl_prep/excel_export.png")},
            {ui.importPushButton, QStringLiteral(":/rc/img/xl_prep/excel_import.png")}};
        for (const auto &[button, path] : pictures) {
            const QImage shown = button->icon().pixmap(QSize(32, 32)).toImage();
            QVERIFY2(!shown.isNull(), qPrintable(path));
            QCOMPARE(shown, QIcon(path).pixmap(QSize(32, 32)).toImage());
        }
        QVERIFY(ui.exportPushButton->icon().cacheKey() != ui.importPushButton->icon().cacheKey());
        dialog.show();
        dialog.layout()->activate();
        // The fixed spacer right after the step-3 text.
        QSpacerItem *step3_gap = ui.horizontalLayout_3->itemAt(1)->spacerItem();
        QVERIFY(step3_gap);
        QCOMPARE(step3_gap->geometry().width(), 30);
        const QList<QWidget *> fixed{ui.label_11, ui.samplingTechniqueComboBox, ui.numberofRowsLineEdit, ui.label_12};
        QList<int> widths;
        for (QWidget *widget : fixed)
            widths << widget->width();
        const int frame_height = ui.frame->height();
        dialog.resize(1500, 1200);
        dialog.layout()->activate();
        for (int i = 0; i < fixed.size(); ++i)
            QCOMPARE(fixed[i]->width(), widths[i]);
        const auto right_gap = [](QWidget *widget) {
            return widget->parentWidget()->contentsRect().right() - widget->geometry().right();
        };
        QVERIFY2(right_gap(ui.exportPushButton) < 30, qPrintable(QString::number(right_gap(ui.exportPushButton))));
        QVERIFY2(right_gap(ui.importPushButton) < 30, qPrintable(QString::number(right_gap(ui.importPushButton))));
        QCOMPARE(ui.frame->height(), frame_height);
        QCOMPARE(step3_gap->geometry().width(), 30);
        QVERIFY(ui.buttonBox->geometry().bottom() > 1200 - 60);
        for (QLabel *label : dialog.findChildren<QLabel *>())
            QVERIFY2(label->toolTip().isEmpty(), qPrintable(label->objectName()));
        QVERIFY(ui.exportPushButton->toolTip().contains(QLatin1Char('\n')));
        QVERIFY(ui.importPushButton->toolTip().contains(QLatin1Char('\n')));
    }

    // The about header: the picture label fits what it shows, the title takes the rest of the
    // row; the link block keeps its one-line paragraphs, centred at the top of its place.
    void about_header_and_link_block()
    {
        QDialog dialog;
        vantrel::Ui_about_dialog ui;
        ui.setupUi(&dialog);
        dialog.show();
        dialog.layout()->activate();
        QCOMPARE(ui.header_img_label->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.header_img_label->size(), ui.header_img_label->sizeHint());
        QVERIFY(ui.header_label->width() > ui.header_img_label->width());
        QCOMPARE(ui.summary_label_2->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.summary_label_2->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.summary_label_2->size(), ui.summary_label_2->sizeHint());
        const QLayoutItem *item = ui.verticalLayout->itemAt(ui.verticalLayout->indexOf(ui.summary_label_2));
        QCOMPARE(item->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        const QString text = ui.summary_label_2->text();
        const qsizetype report = text.indexOf(QStringLiteral("Report Issue"));
        const qsizetype request = text.indexOf(QStringLiteral("Request Feature"));
        const qsizetype feedback = text.indexOf(QStringLiteral("Feedback</a>"));
        const qsizetype other = text.indexOf(QStringLiteral("Other Questions"));
        QVERIFY(report >= 0 && report < request && request < feedback && feedback < other);
        QVERIFY(!text.contains(QStringLiteral("Other Questions</a> | ")));
        const int width = ui.summary_label_2->width();
        dialog.resize(200, dialog.height());
        dialog.layout()->activate();
        QCOMPARE(ui.summary_label_2->width(), width);
    }

    void about_links_open_outside()
    {
        auto dialog = build(QStringLiteral("credits"));
        auto *links = dialog->findChild<QLabel *>(QStringLiteral("summary_label_2"));
        QVERIFY(links->openExternalLinks());
        QVERIFY(!links->wordWrap());
        for (const char *text : {"Report Issue</a> | ", "Request Feature</a> | ", "Feedback</a> | ", ">Other Questions<",
                                 "View Vantrel AI and other open source licenses"})
            QVERIFY2(links->text().contains(QLatin1String(text)), text);
    }
};

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
