// The generated forms of the data-preparation dialogs: names, sizes, texts and wiring.
#include <QtTest>

#include "forms/credits_layout.h"
#include "forms/journal_layout.h"
#include "forms/merge_layout.h"
#include "forms/ordering_layout.h"
#include "forms/recipe_layout.h"
#include "forms/spreadsheet_layout.h"
#include "forms/valuechooser_layout.h"

#include <QAbstractButton>
#include <QComboBox>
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

    void spreadsheet_row_field_takes_seven_characters()
    {
        auto dialog = build(QStringLiteral("spreadsheet"));
        auto *rows = dialog->findChild<QLineEdit *>(QStringLiteral("numberofRowsLineEdit"));
        QVERIFY(rows->text().isEmpty());
        QTest::keyClicks(rows, QStringLiteral("123456789"));
        QCOMPARE(rows->text(), QStringLiteral("1234567"));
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
