// The launch dialog of a new cloud node driven as a user: its form, the defaults it proposes,
// the family, type and node version lists, the version warnings and what OK stores.
#include <QtTest>

#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "nodecommon/cloud_launch_dialog.h"
#include "runtimecontext/app_state.h"
#include "support/box_answers.h"
#include "support/log_capture.h"
#include "vantrelcore/cloud/user_node_conf.h"
#include "vantrelcore/conf/core_conf.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <memory>

// Drives the cloud launch dialog through its own widgets, with simulated clicks and keys, and
// compares what it shows, returns and stores. The form tests build Ui_CloudLaunchDialog on a bare
// dialog, while the others get a shown CloudLaunchDialog from open(), fed with node versions from
// tmpl() and a region. A function ending in _data fills the table whose rows the function of the
// same name then runs one at a time. The tests work on global settings, so init() saves them and
// sets known disk sizes before each row, and cleanup() puts them back. The metatype lets an
// instance type definition be a table column.
Q_DECLARE_METATYPE(vantrelcore::CloudInstanceTypeDef)

using namespace vantrel;
using vantrelcore::CloudInstanceTypeDef;
using vantrelcore::InstanceTemplate;

namespace {

// Id and friendly name are the same text, so an entry read back from the version list identifies
// its template. Both versions default to 22.1.0, which is below the app's 22.10.0 because 1 is
// less than 10, so a template made with the defaults raises no version warning.
InstanceTemplate tmpl(const QString &name, bool gpu, int day, const QString &min = QStringLiteral("22.1.0"),
                      const QString &rec = QStringLiteral("22.1.0"))
{
    InstanceTemplate t;
    t.template_id = name;
    t.friendly_name = name;
    t.is_gpu = gpu;
    // Midnight in UTC gives two templates of the same day exactly equal dates, which the tests on
    // the order of ties depend on.
    t.created_date = QDateTime(QDate(2026, 1, day), QTime(0, 0), Qt::UTC);
    t.min_app_version = min;
    t.rec_app_version = rec;
    return t;
}

// The core count is fixed at 4, which is why each expected text in type_texts_data() says "4 Intel
// vCPUs". The other defaults describe a small type without GPU or SSD, so a row names only the
// figures it is about.
CloudInstanceTypeDef type(const QString &name, double power = 1, int gpus = 0, double memory = 8, int ssd = 0,
                          const QString &network = QStringLiteral("10"), const QString &cloud = QStringLiteral("AWS"))
{
    CloudInstanceTypeDef def;
    def.instance_type = name;
    def.power = power;
    def.cpu_cores = 4;
    def.gpu_cores = gpus;
    def.memory_gb = memory;
    def.local_ssd = ssd;
    def.network = network;
    def.cloud = cloud;
    return def;
}

// The texts come back in list order, so comparing the result with an expected list checks the
// order and the absence of extra entries as well as the contents.
QStringList combo_texts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// A dialog that, as Qt Designer dialogs do, names its slots after the button box of the form.
class NamedSlotsDialog : public QDialog {
    Q_OBJECT
public:
    // Collects the slots in the order they ran, so a slot that ran twice or a wrong one shows up
    // in the comparison.
    QStringList calls;
public Q_SLOTS:
    // The slot names follow Qt's pattern on_<object name>_<signal>. Nothing here connects them, so
    // they run only if setupUi() connects slots by name and calls the button box "button_box".
    // Renaming either side breaks the link without a compile error.
    void on_button_box_accepted() { calls << QStringLiteral("accepted"); }
    void on_button_box_rejected() { calls << QStringLiteral("rejected"); }
};

}  // namespace

// Holds the application state handed to the dialogs and the settings saved around each test. The
// state is a member, so it outlives the dialogs that the tests open and destroy.
class TestCloudLaunchDialog : public QObject {
    Q_OBJECT

    runtimecontext::AppState state;
    // These three hold the global settings from init() to cleanup(). A test that changes another
    // global has to restore it itself, as development_types() does with a scope guard.
    vantrelcore::CoreConf::Cloud saved_cloud;
    int saved_number = 0;
    int saved_minutes = 0;

    // Opens a dialog with one CPU and one GPU node version unless told otherwise, so either kind
    // of instance type finds a version. Passing std::nullopt means no version list at all, and the
    // region "local" gives a dialog whose families have no types. Settings read while the dialog
    // is built must be changed before this call.
    std::unique_ptr<CloudLaunchDialog> open(std::optional<QList<InstanceTemplate>> templates =
                                                QList<InstanceTemplate>{tmpl(QStringLiteral("cpu-1"), false, 1),
                                                                        tmpl(QStringLiteral("gpu-1"), true, 1)},
                                            const QString &region = QStringLiteral("us-east-1"))
    {
        // The local region is not looked up among the AWS ones but has its own accessor, so
        // "local" serves here as a marker that selects it.
        const auto region_def = region == QLatin1String("local")
                                    ? vantrelcore::CloudRegions::local_region()
                                    : vantrelcore::CloudRegions::find(vantrelcore::CloudRegions::AWS, region);
        // The dialog gets no parent, so the returned pointer is its only owner and the dialog goes
        // away at the end of the test.
        auto dialog = std::make_unique<CloudLaunchDialog>(nullptr, &state, region_def, std::move(templates));
        // A child widget counts as visible only while its window is shown, so without this the
        // isVisible() checks on warnings and on the advanced section would fail.
        dialog->show();
        return dialog;
    }
    // Sends a real click instead of calling the dialog's slot, so a disabled OK button lets
    // nothing through, just as for a user.
    static void click_ok(CloudLaunchDialog &dialog)
    {
        QTest::mouseClick(dialog.ui->button_box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    // Selects by exact text, as a user would pick from the list. Choosing the entry that is
    // already current changes no index and so triggers no reload. When the text is missing,
    // QVERIFY2 marks the test failed and leaves this helper only, with the old entry still
    // current.
    static void choose(QComboBox *combo, const QString &text)
    {
        const int index = combo->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        combo->setCurrentIndex(index);
    }

private Q_SLOTS:
    // Runs once before the first test, so the signal registry is in place for each dialog opened
    // later.
    void initTestCase() { state.signals = new SignalRegistry(&state); }
    // Qt Test runs this before each test function and again before each row of its table, so rows
    // do not see each other's changes to the saved settings.
    void init()
    {
        saved_cloud = vantrelcore::core_conf_glbl.cloud;
        saved_number = vantrelcore::core_conf_glbl.cloud_latest_node_number;
        saved_minutes = vantrelcore::user_node_conf_glbl.user_settings.auto_shut_down_minutes;
        // The two defaults differ from each other and from the form's own 20, so the text in the
        // disk size field tells which of the three it came from: 100 for CPU types, 200 for GPU
        // types.
        vantrelcore::core_conf_glbl.cloud.default_cpu_node_disk_size = 100;
        vantrelcore::core_conf_glbl.cloud.default_gpu_node_disk_size = 200;
    }
    // Qt Test calls this after a failed test too, so a comparison that returns early does not
    // leave changed settings to the next test.
    void cleanup()
    {
        vantrelcore::core_conf_glbl.cloud = saved_cloud;
        vantrelcore::core_conf_glbl.cloud_latest_node_number = saved_number;
        vantrelcore::user_node_conf_glbl.user_settings.auto_shut_down_minutes = saved_minutes;
        // The flag is set back to false rather than to a saved value. default_type() is the test
        // that turns it on, and only for some of its rows.
        vantrelcore::CoreDef::DEBUG = false;
    }

    // The form replaces a name its dialog had before.
    void form_builds_the_named_widgets_data()
    {
        QTest::addColumn<QString>("name_before");
        QTest::newRow("unnamed dialog") << QString();
        QTest::newRow("named dialog") << QStringLiteral("named_before");
    }
    // Goes through the form in stages on one dialog: texts and limits, picture, grid cells, focus
    // order, a second translation and finally the two buttons. The order matters at the end,
    // because the translation stage overwrites texts that the first stage reads, and Cancel closes
    // the dialog.
    void form_builds_the_named_widgets()
    {
        QFETCH(QString, name_before);
        QDialog dialog;
        dialog.setObjectName(name_before);
        vantrel::Ui_CloudLaunchDialog form;
        form.setupUi(&dialog);
        QCOMPARE(dialog.objectName(), QStringLiteral("CloudLaunchDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Launch new AWS cloud node"));
        QCOMPARE(dialog.size(), QSize(426, 549));
        // Looks the widgets up by object name, as style sheets and connections by name do, not
        // through the form's members. The name is also the failure message, so a missing widget is
        // reported by name.
        for (const char *name : {"instance_family_combo", "instance_type_combo", "instance_type_warning_label",
                                 "instance_details_label", "advanced_button", "advanced_options_widget",
                                 "instance_template_combobox", "instance_template_warning_label", "name_edit",
                                 "disk_size_edit", "auto_shutdown_check", "auto_shutdown_line_edit", "button_box"})
            QVERIFY2(dialog.findChild<QWidget *>(QString::fromLatin1(name)), name);
        QCOMPARE(form.advanced_button->text(), QStringLiteral("Advanced Options"));
        QCOMPARE(form.advanced_button->arrowType(), Qt::RightArrow);
        QVERIFY(form.advanced_button->isCheckable());
        QCOMPARE(form.disk_size_edit->text(), QStringLiteral("20"));
        QCOMPARE(form.auto_shutdown_line_edit->text(), QStringLiteral("90"));
        QVERIFY(form.auto_shutdown_check->isChecked());
        // The form leaves placeholder texts such as "_warning" in its labels. Replacing them is
        // the launch dialog's work, which defaults_and_advanced_section() checks.
        QCOMPARE(form.instance_type_warning_label->text(), QStringLiteral("_warning"));
        QCOMPARE(form.disk_size_edit->maximumWidth(), 50);
        QCOMPARE(form.instance_type_combo->minimumWidth(), 200);
        QVERIFY(form.advanced_options_widget->isAncestorOf(form.instance_template_combobox));
        QCOMPARE(form.auto_shutdown_line_edit->maximumWidth(), 40);
        QCOMPARE(form.name_label->minimumHeight(), 30);
        QCOMPARE(form.disk_size_label->minimumHeight(), 30);
        QCOMPARE(form.header_img_label->maximumSize(), QSize(50, 50));
        QVERIFY(!form.header_img_label->pixmap().isNull());
        // The launch picture itself, not merely some picture.
        const QImage launch_picture = QPixmap(QStringLiteral(":/rc/img/toolbar/launch.png")).toImage();
        // A resource that failed to load would give a null image. Checking the expected side first
        // separates a missing resource from a form that shows the wrong picture.
        QVERIFY(!launch_picture.isNull());
        QCOMPARE(form.header_img_label->pixmap().toImage(), launch_picture);
        // The window keeps Qt's size limits: the form sets neither a minimum nor a maximum.
        QCOMPARE(dialog.minimumSize(), QSize(0, 0));
        // QWIDGETSIZE_MAX is the value Qt uses for a widget without a maximum size.
        QCOMPARE(dialog.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(!form.header_img_label->hasScaledContents());
        // Each warning stands right under its list: the cell to its left is empty.
        QVERIFY(!form.gridLayout->itemAtPosition(2, 0));
        QCOMPARE(form.gridLayout->itemAtPosition(2, 1)->widget(), form.instance_type_warning_label);
        QVERIFY(!form.advanced_options_gl->itemAtPosition(1, 0));
        // The warning label belongs to column 1, under the version list. It must stay in the grid
        // even though the launch dialog hides it most of the time a compatible version is chosen.
        QCOMPARE(form.advanced_options_gl->itemAtPosition(1, 1)->widget(), form.instance_template_warning_label);
        // Keyboard focus follows the order in which the widgets are made.
        QList<QWidget *> chain;
        // The focus chain is a ring that also holds widgets which take no Tab focus, such as
        // labels, so those are skipped. Nine entries are collected: the eight input widgets and
        // the first button after them. Since the chain is a ring, the loop ends as long as one
        // widget accepts Tab.
        for (QWidget *w = form.instance_family_combo; chain.size() < 9; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                chain << w;
        QStringList names;
        // The ninth entry is left out of the name comparison because it is a button created by the
        // button box, checked separately below through its parent.
        for (QWidget *w : std::as_const(chain).first(8))
            names << w->objectName();
        QCOMPARE(names, (QStringList{"instance_family_combo", "instance_type_combo", "advanced_button",
                                     "instance_template_combobox", "name_edit", "disk_size_edit", "auto_shutdown_check",
                                     "auto_shutdown_line_edit"}));
        // Which button comes first depends on the platform's button order, so the test only asks
        // that the focus moves on into the button box.
        QCOMPARE(chain.last()->parentWidget(), form.button_box);
        // The texts are fixed: translating the form again changes none of them.
        form.instance_type_label->setText(QStringLiteral("changed"));
        form.disk_size_edit->setText(QStringLiteral("7"));
        dialog.setWindowTitle(QStringLiteral("changed"));
        form.retranslateUi(&dialog);
        QCOMPARE(form.instance_type_label->text(), QStringLiteral("changed"));
        QCOMPARE(form.disk_size_edit->text(), QStringLiteral("7"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("changed"));
        // The form closes the dialog on Cancel only; OK is the dialog's own decision.
        QSignalSpy accepted(form.button_box, &QDialogButtonBox::accepted);
        dialog.show();
        QTest::mouseClick(form.button_box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(accepted.count(), 1);
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(form.button_box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // Rejected is 0, which is also the result of a dialog nobody has answered, so the closed
        // window above is the stronger proof here. form_buttons() starts from -1 to tell the two
        // apart.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // Each button of the box emits its own signal and no other, and reaches the dialog's slot
    // named after it; only Cancel closes the dialog, with the result Rejected.
    void form_buttons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<int>("rejected");
        QTest::addColumn<QStringList>("slots_run");
        QTest::addColumn<bool>("open_after");
        QTest::addColumn<int>("result");
        // The result -1 for OK is the start value set by form_buttons(). It shows that the form
        // itself finishes the dialog on Cancel only and leaves the result untouched on OK.
        QTest::newRow("Ok") << int(QDialogButtonBox::Ok) << 1 << 0 << QStringList{QStringLiteral("accepted")} << true << -1;
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << 0 << 1 << QStringList{QStringLiteral("rejected")} << false
                                << int(QDialog::Rejected);
    }
    // Uses a dialog with named slots and watches the button box at the same time, so a missing
    // signal and a missing connection to the dialog give different failures.
    void form_buttons()
    {
        QFETCH(int, button);
        QFETCH(QStringList, slots_run);
        QFETCH(bool, open_after);
        NamedSlotsDialog dialog;
        vantrel::Ui_CloudLaunchDialog form;
        form.setupUi(&dialog);
        // A fresh dialog already has the result 0, equal to Rejected. Starting from -1 makes it
        // visible whether a button really set the result.
        dialog.setResult(-1);
        dialog.show();
        // Waits until the window system has shown the window, so that the click reaches a dialog
        // that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy accepted(form.button_box, &QDialogButtonBox::accepted);
        QSignalSpy rejected(form.button_box, &QDialogButtonBox::rejected);
        QTest::mouseClick(form.button_box->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
        // QTEST compares with the table column of that name directly, which is why the columns
        // accepted, rejected and result are not fetched above.
        QTEST(int(accepted.size()), "accepted");
        QTEST(int(rejected.size()), "rejected");
        QCOMPARE(dialog.calls, slots_run);
        QCOMPARE(dialog.isVisible(), open_after);
        QTEST(dialog.result(), "result");
    }

    // Size policies and limits as the form sets them (a dash in the table: Qt's default).
    void form_sizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        // These two are the limits of a widget nobody has constrained, so a row that uses both
        // expects the form to set no limit. A row such as disk_size_edit mixes them: its width is
        // capped at 50 and its height stays free.
        const QSize none(0, 0);
        const QSize unlimited(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QTest::newRow("header_img_label") << "header_img_label" << int(QSizePolicy::Fixed) << int(QSizePolicy::Preferred) << none << QSize(50, 50);
        QTest::newRow("instance_family_label") << "instance_family_label" << int(QSizePolicy::Fixed) << int(QSizePolicy::Fixed) << none << unlimited;
        QTest::newRow("instance_type_combo") << "instance_type_combo" << int(QSizePolicy::Preferred) << int(QSizePolicy::Fixed) << QSize(200, 0) << unlimited;
        QTest::newRow("instance_type_warning_label") << "instance_type_warning_label" << int(QSizePolicy::Preferred) << int(QSizePolicy::Fixed) << none << unlimited;
        QTest::newRow("node_features_label") << "node_features_label" << int(QSizePolicy::Fixed) << int(QSizePolicy::Fixed) << none << unlimited;
        QTest::newRow("instance_details_label") << "instance_details_label" << int(QSizePolicy::Preferred) << int(QSizePolicy::Fixed) << none << unlimited;
        QTest::newRow("name_label") << "name_label" << int(QSizePolicy::Fixed) << int(QSizePolicy::Fixed) << QSize(0, 30) << unlimited;
        QTest::newRow("name_edit") << "name_edit" << int(QSizePolicy::Preferred) << int(QSizePolicy::Fixed) << none << unlimited;
        QTest::newRow("disk_size_label") << "disk_size_label" << int(QSizePolicy::Fixed) << int(QSizePolicy::Fixed) << QSize(0, 30) << unlimited;
        QTest::newRow("disk_size_edit") << "disk_size_edit" << int(QSizePolicy::Fixed) << int(QSizePolicy::Fixed) << none << QSize(50, QWIDGETSIZE_MAX);
        QTest::newRow("auto_shutdown_line_edit") << "auto_shutdown_line_edit" << int(QSizePolicy::Minimum) << int(QSizePolicy::Fixed) << none << QSize(40, QWIDGETSIZE_MAX);
        QTest::newRow("auto_shutdown_2_label") << "auto_shutdown_2_label" << int(QSizePolicy::Preferred) << int(QSizePolicy::Fixed) << none << unlimited;
    }
    // Finds each widget by its object name, so a row fails at the lookup if the form renames it.
    // The policies travel through the table as int and are compared as int.
    void form_sizes()
    {
        QFETCH(QString, name);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        QDialog dialog;
        vantrel::Ui_CloudLaunchDialog form;
        form.setupUi(&dialog);
        auto *widget = dialog.findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(int(widget->sizePolicy().horizontalPolicy()), horizontal);
        QCOMPARE(int(widget->sizePolicy().verticalPolicy()), vertical);
        // Both stretch factors must be 0 for each row, so they are checked here and have no column
        // in the table.
        QCOMPARE(widget->sizePolicy().horizontalStretch(), 0);
        QCOMPARE(widget->sizePolicy().verticalStretch(), 0);
        QCOMPARE(widget->minimumSize(), minimum);
        QCOMPARE(widget->maximumSize(), maximum);
    }

    // The widgets the form sets no size policy or limit on keep those of a plain widget of
    // their class.
    void form_leaves_qt_defaults_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"instance_family_combo", "instance_type_label", "advanced_button", "advanced_options_widget",
                                 "instance_template_label", "instance_template_combobox", "instance_template_warning_label",
                                 "auto_shutdown_label", "auto_shutdown_check", "auto_shutdown_1_label", "button_box"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // Compares with a freshly made widget of the same class rather than with fixed numbers,
    // because the defaults belong to Qt and may differ between its versions.
    void form_leaves_qt_defaults()
    {
        QFETCH(QString, name);
        QDialog dialog;
        vantrel::Ui_CloudLaunchDialog form;
        form.setupUi(&dialog);
        auto *widget = dialog.findChild<QWidget *>(name);
        QVERIFY(widget);
        // The exact class name decides which plain widget is made for comparison, since the
        // defaults differ by class: a combo box has another size policy than a label.
        const QString kind = QString::fromLatin1(widget->metaObject()->className());
        std::unique_ptr<QWidget> plain;
        if (kind == QLatin1String("QLabel"))
            plain = std::make_unique<QLabel>();
        else if (kind == QLatin1String("QComboBox"))
            plain = std::make_unique<QComboBox>();
        else if (kind == QLatin1String("QToolButton"))
            plain = std::make_unique<QToolButton>();
        else if (kind == QLatin1String("QCheckBox"))
            plain = std::make_unique<QCheckBox>();
        else if (kind == QLatin1String("QDialogButtonBox"))
            plain = std::make_unique<QDialogButtonBox>();
        else if (kind == QLatin1String("QWidget"))
            plain = std::make_unique<QWidget>();
        // The pointer is still null when the class has no branch above. Listing a widget of a new
        // class in the table therefore fails here with the class name until a branch is added.
        QVERIFY2(plain, qPrintable(kind));
        QCOMPARE(widget->sizePolicy(), plain->sizePolicy());
        QCOMPARE(widget->minimumSize(), plain->minimumSize());
        QCOMPARE(widget->maximumSize(), plain->maximumSize());
    }

    // Collects what the other form tests leave open: button style, captions, the order of the page
    // and the spacers between its parts.
    void form_properties()
    {
        QDialog dialog;
        vantrel::Ui_CloudLaunchDialog form;
        form.setupUi(&dialog);
        QCOMPARE(form.advanced_button->styleSheet(), QStringLiteral("border: none;"));
        QCOMPARE(form.advanced_button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QVERIFY(!form.advanced_button->isChecked());
        QVERIFY(!form.instance_template_combobox->isEditable());
        QCOMPARE(form.advanced_options_gl->contentsMargins().left(), 22);
        QCOMPARE(form.button_box->orientation(), Qt::Horizontal);
        QCOMPARE(form.button_box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(form.instance_details_label->text(), QStringLiteral("_instance_details"));
        QCOMPARE(form.instance_template_warning_label->text(), QStringLiteral("_warning"));
        QCOMPARE(form.name_edit->text(), QString());
        // The first entry spells out std::pair and so gives the list its element type. The entries
        // after it, written with braces only, are converted to that type.
        for (auto [label, text] : {std::pair{form.instance_family_label, "Family:"}, {form.instance_type_label, "Cloud Node Type:"},
                                   {form.node_features_label, "Cloud Node Features:"}, {form.instance_template_label, "Cloud Node Version:"},
                                   {form.name_label, "Name (Optional):"}, {form.disk_size_label, "EBS disk size (GB):"},
                                   {form.auto_shutdown_label, "Auto shutdown:"}, {form.auto_shutdown_1_label, "after"},
                                   {form.auto_shutdown_2_label, "minutes of inactivity"}})
            QCOMPARE(label->text(), QString::fromLatin1(text));
        QCOMPARE(form.auto_shutdown_check->text(), QString());
        // The advanced options sit in their own widget, under the advanced button, above the buttons.
        QCOMPARE(form.verticalLayout->indexOf(form.advanced_options_widget), form.verticalLayout->indexOf(form.advanced_button) + 1);
        QCOMPARE(form.verticalLayout->indexOf(form.button_box), form.verticalLayout->count() - 1);
        // Cell (4, 1) holds a layout, the one with the shut-down line, and not a widget. QCOMPARE
        // needs the same type on both sides, hence the cast to QLayout.
        QCOMPARE(form.advanced_options_gl->itemAtPosition(4, 1)->layout(), static_cast<QLayout *>(form.horizontalLayout_2));
        // The four spacers: size and policies, where the form puts them.
        const auto spacer = [](QLayout *layout, int index) { return layout->itemAt(index)->spacerItem(); };
        // One expected spacer: the item found in the form, with the size hint and the policies it
        // should have.
        struct Gap {
            QSpacerItem *item;
            QSize size;
            QSizePolicy::Policy horizontal;
            QSizePolicy::Policy vertical;
        };
        // The first three spacers are fixed gaps between parts of the page. The last one, at the
        // end of the shut-down line, expands and takes the spare width, which keeps the check box
        // and its texts together on the left.
        for (const Gap &gap : {Gap{spacer(form.launch_core_hl, 1), QSize(13, 13), QSizePolicy::Fixed, QSizePolicy::Minimum},
                               Gap{spacer(form.verticalLayout, 1), QSize(12, 12), QSizePolicy::Minimum, QSizePolicy::Fixed},
                               Gap{spacer(form.verticalLayout, 4), QSize(12, 12), QSizePolicy::Minimum, QSizePolicy::Fixed},
                               Gap{spacer(form.horizontalLayout_2, 4), QSize(1, 1), QSizePolicy::Expanding, QSizePolicy::Minimum}}) {
            QVERIFY(gap.item);
            QCOMPARE(gap.item->sizeHint(), gap.size);
            QCOMPARE(gap.item->sizePolicy().horizontalPolicy(), gap.horizontal);
            QCOMPARE(gap.item->sizePolicy().verticalPolicy(), gap.vertical);
        }
        QCOMPARE(form.verticalLayout->itemAt(2)->widget(), form.node_features_label);
        QCOMPARE(form.verticalLayout->itemAt(3)->widget(), form.instance_details_label);
        QCOMPARE(form.launch_core_hl->itemAt(0)->widget(), form.header_img_label);
        QCOMPARE(form.launch_core_hl->itemAt(2)->layout(), static_cast<QLayout *>(form.gridLayout));
    }

    // Every cell of both grids: each caption stands left of its field, each warning under its list.
    void form_cells_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("family caption") << "gridLayout" << "instance_family_label" << 0 << 0;
        QTest::newRow("family list") << "gridLayout" << "instance_family_combo" << 0 << 1;
        QTest::newRow("type caption") << "gridLayout" << "instance_type_label" << 1 << 0;
        QTest::newRow("type list") << "gridLayout" << "instance_type_combo" << 1 << 1;
        QTest::newRow("type warning") << "gridLayout" << "instance_type_warning_label" << 2 << 1;
        QTest::newRow("version caption") << "advanced_options_gl" << "instance_template_label" << 0 << 0;
        QTest::newRow("version list") << "advanced_options_gl" << "instance_template_combobox" << 0 << 1;
        QTest::newRow("version warning") << "advanced_options_gl" << "instance_template_warning_label" << 1 << 1;
        QTest::newRow("name caption") << "advanced_options_gl" << "name_label" << 2 << 0;
        QTest::newRow("name field") << "advanced_options_gl" << "name_edit" << 2 << 1;
        QTest::newRow("disk caption") << "advanced_options_gl" << "disk_size_label" << 3 << 0;
        QTest::newRow("disk field") << "advanced_options_gl" << "disk_size_edit" << 3 << 1;
        // The field beside this caption is the nested layout of the shut-down line, so it has no
        // row here: the lookup by name in form_cells() finds widgets only. That layout is the
        // ninth item of the advanced grid, after the eight widgets listed.
        QTest::newRow("shut-down caption") << "advanced_options_gl" << "auto_shutdown_label" << 4 << 0;
    }
    // Fetches the grid and the widget by name, then asks the grid for the widget's position. The
    // widget must therefore be placed in that very grid, not merely exist in the dialog.
    void form_cells()
    {
        QFETCH(QString, grid);
        QFETCH(QString, name);
        QDialog dialog;
        vantrel::Ui_CloudLaunchDialog form;
        form.setupUi(&dialog);
        auto *layout = dialog.findChild<QGridLayout *>(grid);
        QVERIFY(layout);
        auto *widget = dialog.findChild<QWidget *>(name);
        QVERIFY(widget);
        const int index = layout->indexOf(widget);
        // indexOf() gives -1 when the widget sits in another layout, so a widget moved between the
        // two grids fails here and not with a strange position.
        QVERIFY(index >= 0);
        // The start values are ones no expected cell has: row and column -1, spans 0. A position
        // that was not filled in can therefore not pass.
        int row = -1, column = -1, row_span = 0, column_span = 0;
        layout->getItemPosition(index, &row, &column, &row_span, &column_span);
        QTEST(row, "row");
        QTEST(column, "column");
        QCOMPARE(row_span, 1);
        QCOMPARE(column_span, 1);
        // An empty alignment means the widget fills its cell. With an alignment set it would
        // shrink to its preferred size at one side.
        QCOMPARE(layout->itemAtPosition(row, column)->alignment(), Qt::Alignment());
        // Nothing but these cells: five in the top grid, nine in the advanced one with the
        // shut-down row's own layout.
        QCOMPARE(form.gridLayout->count(), 5);
        QCOMPARE(form.advanced_options_gl->count(), 9);
    }

    // What the dialog holds right after setupUi, before the launch dialog fills anything: empty
    // lists, the rows of the page and of the shut-down line in order, and the advanced section's
    // margins other than the left one left to the style.
    void form_state_after_setup()
    {
        QDialog dialog;
        vantrel::Ui_CloudLaunchDialog form;
        form.setupUi(&dialog);
        QCOMPARE(form.instance_family_combo->count(), 0);
        QCOMPARE(form.instance_type_combo->count(), 0);
        QCOMPARE(form.instance_template_combobox->count(), 0);
        QCOMPARE(form.instance_template_combobox->currentText(), QString());
        // Together with form_properties() this fixes all eight places of the page: 0 picture and
        // lists, 1 gap, 2 features caption, 3 details, 4 gap, 5 advanced button, 6 advanced
        // section, 7 buttons. Adding an item to the page shifts the indexes used in both tests.
        QCOMPARE(form.verticalLayout->count(), 8);
        QCOMPARE(form.verticalLayout->itemAt(0)->layout(), static_cast<QLayout *>(form.launch_core_hl));
        QCOMPARE(form.verticalLayout->itemAt(5)->widget(), form.advanced_button);
        QCOMPARE(form.launch_core_hl->count(), 3);
        // Four widgets plus the expanding spacer at index 4, which form_properties() checks.
        QCOMPARE(form.horizontalLayout_2->count(), 5);
        const QList<QWidget *> shut_down{form.auto_shutdown_check, form.auto_shutdown_1_label, form.auto_shutdown_line_edit,
                                         form.auto_shutdown_2_label};
        for (int i = 0; i < shut_down.size(); ++i)
            QCOMPARE(form.horizontalLayout_2->itemAt(i)->widget(), shut_down.at(i));
        QDialog plain;
        // The comparison grid sits on a widget inside a dialog, like the form's advanced section.
        // A style may use other margins for a window than for a child widget, so a grid placed
        // directly on a dialog would not be a fair measure.
        QWidget inner(&plain);
        auto *plain_grid = new QGridLayout(&inner);
        const QMargins margins = form.advanced_options_gl->contentsMargins();
        const QMargins defaults = plain_grid->contentsMargins();
        QCOMPARE(margins.left(), 22);
        QCOMPARE(margins.top(), defaults.top());
        QCOMPARE(margins.right(), defaults.right());
        QCOMPARE(margins.bottom(), defaults.bottom());
        // Every member, widget or layout, holds the object of its own name.
        const QList<std::pair<QObject *, const char *>> members{
            {form.verticalLayout, "verticalLayout"},
            {form.launch_core_hl, "launch_core_hl"},
            {form.gridLayout, "gridLayout"},
            {form.advanced_options_gl, "advanced_options_gl"},
            {form.horizontalLayout_2, "horizontalLayout_2"},
            {form.header_img_label, "header_img_label"},
            {form.instance_family_label, "instance_family_label"},
            {form.instance_family_combo, "instance_family_combo"},
            {form.instance_type_combo, "instance_type_combo"},
            {form.instance_type_label, "instance_type_label"},
            {form.instance_type_warning_label, "instance_type_warning_label"},
            {form.node_features_label, "node_features_label"},
            {form.instance_details_label, "instance_details_label"},
            {form.advanced_button, "advanced_button"},
            {form.advanced_options_widget, "advanced_options_widget"},
            {form.instance_template_label, "instance_template_label"},
            {form.instance_template_combobox, "instance_template_combobox"},
            {form.instance_template_warning_label, "instance_template_warning_label"},
            {form.name_label, "name_label"},
            {form.name_edit, "name_edit"},
            {form.disk_size_label, "disk_size_label"},
            {form.disk_size_edit, "disk_size_edit"},
            {form.auto_shutdown_label, "auto_shutdown_label"},
            {form.auto_shutdown_check, "auto_shutdown_check"},
            {form.auto_shutdown_1_label, "auto_shutdown_1_label"},
            {form.auto_shutdown_line_edit, "auto_shutdown_line_edit"},
            {form.auto_shutdown_2_label, "auto_shutdown_2_label"},
            {form.button_box, "button_box"},
        };
        for (const auto &[member, name] : members) {
            // The null check has to come first, because the next line reads the object's name
            // through the pointer.
            QVERIFY2(member, name);
            QCOMPARE(member->objectName(), QString::fromLatin1(name));
        }
        // The advanced section's widgets live in it, the others directly on the dialog.
        for (QWidget *widget : {static_cast<QWidget *>(form.instance_template_label), static_cast<QWidget *>(form.name_edit),
                                static_cast<QWidget *>(form.auto_shutdown_check), static_cast<QWidget *>(form.auto_shutdown_2_label)})
            QCOMPARE(widget->parentWidget(), form.advanced_options_widget);
        for (QWidget *widget : {static_cast<QWidget *>(form.header_img_label), static_cast<QWidget *>(form.instance_type_combo),
                                static_cast<QWidget *>(form.advanced_button), static_cast<QWidget *>(form.button_box)})
            QCOMPARE(widget->parentWidget(), static_cast<QWidget *>(&dialog));
        // This dialog is never shown, so isVisible() would be false for each of its children.
        // isVisibleTo() asks instead whether the widget would appear once the dialog is shown.
        QVERIFY(form.advanced_options_widget->isVisibleTo(&dialog));
        // The form hides none of its labels, the two warnings included. Hiding them until there is
        // something to warn about is left to the launch dialog.
        for (QLabel *label : dialog.findChildren<QLabel *>())
            QVERIFY2(label->isVisibleTo(&dialog), qPrintable(label->objectName()));
    }

    // Follows a dialog from its opening state through one opening and closing of the advanced
    // section. Heights are compared with each other and not with fixed numbers, because they
    // depend on style and font.
    void defaults_and_advanced_section()
    {
        // Set before open() because the name is proposed while the dialog is built: the counter 3
        // gives "Node 4".
        vantrelcore::core_conf_glbl.cloud_latest_node_number = 3;
        auto dialog = open();
        QCOMPARE(dialog->entered_name(), QStringLiteral("Node 4"));
        QVERIFY(!dialog->ui->advanced_options_widget->isVisible());
        QCOMPARE(combo_texts(dialog->ui->instance_family_combo).first(), QStringLiteral("General Purpose"));
        QCOMPARE(dialog->selected_cloud_instance_type_def()->instance_type, QStringLiteral("m5.large"));
        QCOMPARE(dialog->ui->instance_type_warning_label->text(), QString());
        // The form's placeholder is gone from the node version warning too, which no check filled.
        QCOMPARE(dialog->ui->instance_template_warning_label->text(), QString());
        // The advanced button's text is one point larger than the dialog's.
        QCOMPARE(dialog->ui->advanced_button->font().pointSizeF(), dialog->font().pointSizeF() + 1);
        // Taken while the section is closed. The window must grow when it opens and shrink again
        // when it closes, so the hidden section leaves no empty space behind.
        const int closed_height = dialog->height();
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        QVERIFY(dialog->advanced_options_on());
        QVERIFY(dialog->ui->advanced_options_widget->isVisible());
        QVERIFY(dialog->height() > closed_height);
        const int open_height = dialog->height();
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        QVERIFY(!dialog->advanced_options_on());
        QVERIFY(!dialog->ui->advanced_options_widget->isVisible());
        QVERIFY(dialog->height() < open_height);
        // A second dialog without a launch in between proposes the same name.
        QCOMPARE(open()->entered_name(), QStringLiteral("Node 4"));
    }

    // The advanced section follows the mouse button going down, not its release: each press
    // turns it over once.
    void advanced_section_turns_on_the_press()
    {
        auto dialog = open();
        // The checks below read the arrow between press and release. A checkable Qt button
        // normally changes on release, so testing a whole click would not show which of the two
        // moved the section.
        QToolButton *button = dialog->ui->advanced_button;
        QCOMPARE(button->arrowType(), Qt::RightArrow);
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(button->arrowType(), Qt::DownArrow);
        QVERIFY(dialog->ui->advanced_options_widget->isVisible());
        // The release must neither undo the change made by the press nor turn the section over a
        // second time, so the state is checked again after it.
        QTest::mouseRelease(button, Qt::LeftButton);
        QVERIFY(dialog->advanced_options_on());
        QVERIFY(dialog->ui->advanced_options_widget->isVisible());
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(button->arrowType(), Qt::RightArrow);
        QVERIFY(!dialog->ui->advanced_options_widget->isVisible());
        QTest::mouseRelease(button, Qt::LeftButton);
        QVERIFY(!dialog->advanced_options_on());
        QVERIFY(!dialog->ui->advanced_options_widget->isVisible());
    }

    // Every family is offered, in the catalogue's order, and choosing one lists exactly that
    // family's types in the dialog's region.
    void families_in_catalogue_order()
    {
        auto dialog = open();
        QComboBox *families = dialog->ui->instance_family_combo;
        QStringList expected;
        for (const vantrelcore::CloudInstanceFamily family : vantrelcore::CloudInstanceFamilies::to_list())
            expected << vantrelcore::CloudInstanceFamilies::value(family);
        // Fixes the size of the catalogue, so an empty or shortened family list cannot pass simply
        // because the dialog shows the same one.
        QCOMPARE(expected.size(), 4);
        QCOMPARE(combo_texts(families), expected);
        QCOMPARE(families->currentIndex(), 0);
        const QList<vantrelcore::CloudInstanceFamily> members = vantrelcore::CloudInstanceFamilies::to_list();
        // Runs from the last family to the first because index 0 is already current after opening.
        // Setting it first would change nothing and cause no reload, whereas going 3, 2, 1, 0
        // changes the family at each step.
        for (int i = members.size() - 1; i >= 0; --i) {
            families->setCurrentIndex(i);
            QStringList listed;
            // The expected list is built from the same three things the dialog depends on: family,
            // region and the development setting. It is turned into text with the dialog's own
            // function, so this checks the selection and order of types and not their wording.
            for (const CloudInstanceTypeDef &def : vantrelcore::CloudInstances::filter(
                     members.at(i), QStringLiteral("us-east-1"),
                     vantrelcore::core_conf_glbl.development_settings.use_development_ami))
                listed << CloudLaunchDialog::_get_instance_type_text(def);
            // Guards against two empty lists comparing equal, for example after a change to the
            // region's name.
            QVERIFY2(!listed.isEmpty(), qPrintable(expected.at(i)));
            QCOMPARE(combo_texts(dialog->ui->instance_type_combo), listed);
        }
    }

    // The dialog carries the application's cloud icon as its window icon.
    void window_icon_is_the_cloud()
    {
        // The icons are loaded before the state points to them and before the dialog is opened,
        // since the dialog takes its window icon while it is built.
        vantrel::icons_glbl.reset_icons();
        state.icons = &vantrel::icons_glbl;
        // cleanup() does not touch the icons, so the guard takes the pointer out again, also when
        // a check below fails and returns early.
        const auto restore = qScopeGuard([this] { state.icons = nullptr; });
        QVERIFY(!vantrel::icons_glbl.cloud_icon.isNull());
        auto dialog = open();
        // QIcon has no comparison operator, so both icons are drawn at the same size and compared
        // pixel by pixel.
        QCOMPARE(dialog->windowIcon().pixmap(QSize(32, 32)).toImage(),
                 vantrel::icons_glbl.cloud_icon.pixmap(QSize(32, 32)).toImage());
    }

    // The proposed name follows the counter, whatever nodes exist; the name is read as typed.
    void names_data()
    {
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("typed");
        QTest::newRow("counter 0") << 0 << "Node 1" << "my node";
        // A name made of blanks comes back with its blanks: entered_name() does not trim, and the
        // dialog does not put its proposal back.
        QTest::newRow("counter 41") << 41 << "Node 42" << "   ";
        QTest::newRow("emptied") << 6 << "Node 7" << "";
    }
    // Checks the counter after typing and again after OK. Each time it must have the value the row
    // started with, because the dialog reads it to form the name and does not advance it.
    void names()
    {
        QFETCH(int, counter);
        QFETCH(QString, proposed);
        QFETCH(QString, typed);
        vantrelcore::core_conf_glbl.cloud_latest_node_number = counter;
        auto dialog = open();
        QCOMPARE(dialog->ui->name_edit->text(), proposed);
        dialog->ui->name_edit->setText(typed);
        QCOMPARE(dialog->entered_name(), typed);
        QCOMPARE(vantrelcore::core_conf_glbl.cloud_latest_node_number, counter);
        // Accepting leaves the counter to the launch: the next dialog, with no launch in
        // between, proposes the same name again.
        click_ok(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->entered_name(), typed);
        QCOMPARE(vantrelcore::core_conf_glbl.cloud_latest_node_number, counter);
        QCOMPARE(open()->entered_name(), proposed);
    }

    void auto_shut_down_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("opens_ticked");
        QTest::addColumn<QString>("opens_with");
        QTest::addColumn<int>("tick");  // -1: leave, 0: untick, 1: tick
        QTest::addColumn<QString>("typed");  // null: leave
        QTest::addColumn<int>("saved");
        // A stored -1 stands for no automatic shut-down. The box opens unticked, and the 90 in the
        // field comes from the form, not from the settings.
        QTest::newRow("never, unchanged") << -1 << false << "90" << -1 << QString() << -1;
        // A stored 0 opens like -1 and is saved as -1, so accepting the dialog unchanged does
        // rewrite this setting.
        QTest::newRow("zero, unchanged") << 0 << false << "90" << -1 << QString() << -1;
        QTest::newRow("120 kept") << 120 << true << "120" << -1 << QString() << 120;
        QTest::newRow("45 typed, ticked") << -1 << false << "90" << 1 << "45" << 45;
        // The check box wins over the number: unticked, the dialog saves -1 whatever the field
        // holds.
        QTest::newRow("45 typed, unticked") << 120 << true << "120" << 0 << "45" << -1;
        QTest::newRow("letters") << 120 << true << "120" << -1 << "abc" << -1;
        // An empty text is not the same as the null text of the rows above. Null leaves the field
        // alone, while empty clears it and types nothing, and a ticked box with an empty field is
        // saved as -1.
        QTest::newRow("empty") << 120 << true << "120" << -1 << "" << -1;
        // A sign makes the text no number here, although entered_disk_size() reads " +5" as 5. The
        // two fields follow different rules.
        QTest::newRow("signed") << 120 << true << "120" << -1 << "+5" << -1;
        // 99999999999 is larger than 2147483647, the largest 32-bit int, so it is treated like
        // text that is no number and saved as -1 rather than wrapped to some other value.
        QTest::newRow("beyond the integer range") << 120 << true << "120" << -1 << "99999999999" << -1;
        // Pasted with the line break copied along: the field keeps it, so the text is no number.
        QTest::newRow("pasted with a line break") << 120 << true << "120" << -1 << "45\n" << -1;
    }
    // Runs one row from the stored minutes through the opening state, the user's changes and OK to
    // the stored minutes afterwards. No input in the table keeps the dialog open: text that cannot
    // be read is accepted and saved as -1.
    void auto_shut_down()
    {
        QFETCH(int, stored);
        QFETCH(bool, opens_ticked);
        QFETCH(QString, opens_with);
        QFETCH(int, tick);
        QFETCH(QString, typed);
        QFETCH(int, saved);
        vantrelcore::user_node_conf_glbl.user_settings.auto_shut_down_minutes = stored;
        auto dialog = open();
        QCOMPARE(dialog->ui->auto_shutdown_check->isChecked(), opens_ticked);
        QCOMPARE(dialog->ui->auto_shutdown_line_edit->text(), opens_with);
        // The shut-down fields lie in the advanced section, which starts closed. It is opened
        // first so that clicks and keys reach visible widgets.
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        // A click turns the box over, so it is sent only when the box is not yet in the wanted
        // state. In the row "45 typed, ticked" the box opens unticked and tick is 1, which gives
        // one click.
        if (tick >= 0 && dialog->ui->auto_shutdown_check->isChecked() != (tick == 1))
            QTest::mouseClick(dialog->ui->auto_shutdown_check, Qt::LeftButton);
        if (!typed.isNull()) {
            dialog->ui->auto_shutdown_line_edit->clear();
            if (typed.contains(QLatin1Char('\n'))) {
                // A line break cannot be typed into the field, only pasted.
                QGuiApplication::clipboard()->setText(typed);
                QTest::keyClick(dialog->ui->auto_shutdown_line_edit, Qt::Key_V, Qt::ControlModifier);
                QCOMPARE(dialog->ui->auto_shutdown_line_edit->text(), typed);
            } else {
                QTest::keyClicks(dialog->ui->auto_shutdown_line_edit, typed);
            }
        }
        click_ok(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(vantrelcore::user_node_conf_glbl.user_settings.auto_shut_down_minutes, saved);
        // The setting must also appear in the text of the configuration, for example
        // "auto_shut_down_minutes = 45", and not just in memory.
        QVERIFY(vantrelcore::user_node_conf_glbl.get_conf_text().contains(QStringLiteral("auto_shut_down_minutes = %1").arg(saved)));
    }

    // Cancel, the Escape key and the window's close button all reject and store nothing.
    void cancel_stores_nothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel button") << "cancel";
        QTest::newRow("escape key") << "escape";
        QTest::newRow("close button") << "close";
    }
    // Unticks the box and types 45 before leaving. Had the dialog stored its input, the unticked
    // box would have turned the 120 into -1, so an unchanged 120 shows that nothing was written.
    void cancel_stores_nothing()
    {
        QFETCH(QString, how);
        vantrelcore::user_node_conf_glbl.user_settings.auto_shut_down_minutes = 120;
        auto dialog = open();
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        QTest::mouseClick(dialog->ui->auto_shutdown_check, Qt::LeftButton);
        dialog->ui->auto_shutdown_line_edit->clear();
        QTest::keyClicks(dialog->ui->auto_shutdown_line_edit, QStringLiteral("45"));
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(dialog->ui->button_box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog->ui->auto_shutdown_line_edit, Qt::Key_Escape);
        else
            dialog->close();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(vantrelcore::user_node_conf_glbl.user_settings.auto_shut_down_minutes, 120);
    }

    // OK asks nothing of the name: an emptied field is accepted and handed over empty.
    void empty_name_is_accepted()
    {
        auto dialog = open();
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        // Empties the field with the keyboard, as a user does, while names() sets its texts
        // directly.
        dialog->ui->name_edit->selectAll();
        QTest::keyClick(dialog->ui->name_edit, Qt::Key_Backspace);
        QCOMPARE(dialog->ui->name_edit->text(), QString());
        click_ok(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->entered_name(), QString());
    }

    void disk_size_field_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("size");  // -1: none
        QTest::newRow("20") << "20" << "20" << 20;
        QTest::newRow("zero") << "0" << "0" << 0;
        // The keys are sent one at a time and the field refuses the fourth, so 123 stays rather
        // than the whole text being rejected.
        QTest::newRow("fourth digit refused") << "1234" << "123" << 123;
        // Only the refused character is lost. The minus is dropped, the 5 after it is accepted,
        // and the size is 5.
        QTest::newRow("sign refused") << "-5" << "5" << 5;
        QTest::newRow("plus sign refused") << "+12" << "12" << 12;
        QTest::newRow("letters refused") << "ab" << "" << -1;
        QTest::newRow("empty") << "" << "" << -1;
    }
    // Types through the keyboard so that the field's validator sees each key. What the field then
    // shows and what entered_disk_size() makes of it are checked separately.
    void disk_size_field()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, size);
        auto dialog = open();
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        dialog->ui->disk_size_edit->clear();
        QTest::keyClicks(dialog->ui->disk_size_edit, typed);
        QCOMPARE(dialog->ui->disk_size_edit->text(), shown);
        // -1 can stand for "no size" in this table because the validator keeps a minus out of the
        // field. The next table does contain a negative size and needs another marker.
        QCOMPARE(dialog->entered_disk_size(), size < 0 ? std::nullopt : std::optional<int>(size));
        click_ok(*dialog);
        // The disk size is not a condition for OK: the dialog accepts 0 and an empty field too,
        // and the caller then gets 0 or no value.
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    void entered_disk_size_reads_the_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");  // INT_MIN: none
        QTest::newRow("blanks around") << " 30 " << 30;
        QTest::newRow("decimal point") << "3.5" << INT_MIN;
        QTest::newRow("blank inside") << "3 5" << INT_MIN;
        // A negative number is read as it stands. Keeping negative sizes out is left to the
        // validator of the field, not to entered_disk_size().
        QTest::newRow("leading minus") << "-7" << -7;
        QTest::newRow("leading plus") << " +5" << 5;
        QTest::newRow("two signs") << "--5" << INT_MIN;
        // A text the field was given some other way: letters anywhere make it no number, rather
        // than the digits in front of them.
        QTest::newRow("letters") << "ab" << INT_MIN;
        QTest::newRow("digits then letters") << "12ab" << INT_MIN;
        QTest::newRow("letters then digits") << "ab12" << INT_MIN;
        QTest::newRow("tab and line break around") << "\t40\n" << 40;
    }
    // Tests the conversion alone. Blanks, tabs and line breaks around the number are dropped, one
    // sign is accepted, and other characters give no value instead of a partial number: "12ab" is
    // not 12.
    void entered_disk_size_reads_the_text()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        auto dialog = open();
        // The validator is removed so that the rows can hold texts a user could not type.
        dialog->ui->disk_size_edit->setValidator(nullptr);
        dialog->ui->disk_size_edit->setText(text);
        QCOMPARE(dialog->entered_disk_size(), size == INT_MIN ? std::nullopt : std::optional<int>(size));
    }

    // Each row gives a type, its one-line text for the type list and its HTML for the details
    // label. The rows differ in the parts that come and go: GPU line, SSD line, fractions and the
    // network wording.
    void type_texts_data()
    {
        QTest::addColumn<CloudInstanceTypeDef>("def");
        QTest::addColumn<QString>("short_text");
        QTest::addColumn<QString>("long_text");
        // Whole figures lose their decimals, so 2.0 becomes "2x" and 16.0 becomes "16GB". The
        // leading tilde of "~10" becomes "Up to ".
        QTest::newRow("cpu") << type("m5.xlarge", 2.0, 0, 16.0, 0, "~10") << "2x | m5.xlarge"
                             << "<ul><li><b>2x power m5.xlarge</b></li><li>4 Intel vCPUs</li><li>16GB Memory</li>"
                                "<li>Up to 10Gb network bandwidth</li></ul>";
        QTest::newRow("half power") << type("t3.small", 0.5, 0, 2.5) << "0.5x | t3.small"
                                    << "<ul><li><b>0.5x power t3.small</b></li><li>4 Intel vCPUs</li><li>2.5GB Memory</li>"
                                       "<li>10Gb network bandwidth</li></ul>";
        // One GPU is written in the singular. The SSD is called temporary but not fast at power 4,
        // while the next row, at power 48, gets "fast & temporary".
        QTest::newRow("one gpu, ssd at power 4") << type("g4dn.xlarge", 4, 1, 16, 125, "~25") << "4x | g4dn.xlarge"
                                                 << "<ul><li><b>4x power g4dn.xlarge</b></li><li>4 Intel vCPUs</li>"
                                                    "<li>1 Nvidia T4 GPU</li><li>16GB Memory</li>"
                                                    "<li>125GB temporary SSD storage</li><li>Up to 25Gb network bandwidth</li></ul>";
        QTest::newRow("gpus, fast ssd") << type("p4d.24xlarge", 48, 8, 1152, 8000, "400") << "48x | p4d.24xlarge"
                                        << "<ul><li><b>48x power p4d.24xlarge</b></li><li>4 Intel vCPUs</li>"
                                           "<li>8 Nvidia A100 GPUs</li><li>1152GB Memory</li>"
                                           "<li>8000GB fast & temporary SSD storage</li><li>400Gb network bandwidth</li></ul>";
        // For a type with no known GPU model the line still appears, with the count and a plural.
        // The three blanks where the maker and model would stand are part of the expected text.
        QTest::newRow("unknown gpu") << type("x9.large", 1, 2, 8, 0, "10") << "1x | x9.large"
                                     << "<ul><li><b>1x power x9.large</b></li><li>4 Intel vCPUs</li><li>2   GPUs</li>"
                                        "<li>8GB Memory</li><li>10Gb network bandwidth</li></ul>";
        // Once the text starts with a tilde, each tilde in it is replaced, so "~5~" becomes "Up to
        // 5Up to ". Compare the row further down where "10~25", which does not start with one,
        // stays as it is.
        QTest::newRow("g5 and p3") << type("g5.xlarge", 1, 1, 8, 0, "~5~") << "1x | g5.xlarge"
                                   << "<ul><li><b>1x power g5.xlarge</b></li><li>4 Intel vCPUs</li><li>1 Nvidia A10 GPU</li>"
                                      "<li>8GB Memory</li><li>Up to 5Up to Gb network bandwidth</li></ul>";
        // Figures far from 1 stay in plain decimal form: no exponent, whole or not.
        QTest::newRow("tiny power, huge memory") << type("t4g.nano", 0.00005, 0, 2e15) << "0.00005x | t4g.nano"
                                                 << "<ul><li><b>0.00005x power t4g.nano</b></li><li>4 Intel vCPUs</li>"
                                                    "<li>2000000000000000GB Memory</li><li>10Gb network bandwidth</li></ul>";
        // Only a leading "~" marks an upper bound; one further on is shown as it came.
        QTest::newRow("tilde not leading") << type("c5.large", 2, 0, 4, 0, "10~25") << "2x | c5.large"
                                           << "<ul><li><b>2x power c5.large</b></li><li>4 Intel vCPUs</li><li>4GB Memory</li>"
                                              "<li>10~25Gb network bandwidth</li></ul>";
        QTest::newRow("p3 gpus") << type("p3.8xlarge", 16, 4, 244, 0, "10") << "16x | p3.8xlarge"
                                 << "<ul><li><b>16x power p3.8xlarge</b></li><li>4 Intel vCPUs</li><li>4 Nvidia V100 GPUs</li>"
                                    "<li>244GB Memory</li><li>10Gb network bandwidth</li></ul>";
    }
    // The same function makes both texts. The short form, the default, fills the type list, and
    // the long form fills the details label.
    void type_texts()
    {
        QFETCH(CloudInstanceTypeDef, def);
        QFETCH(QString, short_text);
        QFETCH(QString, long_text);
        QCOMPARE(CloudLaunchDialog::_get_instance_type_text(def), short_text);
        QCOMPARE(CloudLaunchDialog::_get_instance_type_text(def, true), long_text);
    }

    // Lists the types offered, whether debug mode is on and which type must be current afterwards.
    // Without debug mode m5.large is preferred over its position in the list, and a list without a
    // preferred type starts at its first entry.
    void default_type_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<QString>("current");
        QTest::newRow("m5.large") << QStringList{"c5.large", "m5.large", "t3.small"} << false << "m5.large";
        QTest::newRow("none of both: first") << QStringList{"c5.large", "r5.large"} << true << "c5.large";
        // In debug mode both t3.small and m5.large are preferred, and the later of the two in the
        // list wins. This row and the next hold the same pair in both orders.
        QTest::newRow("debug, m5 after t3") << QStringList{"t3.small", "m5.large"} << true << "m5.large";
        QTest::newRow("debug, t3 after m5") << QStringList{"m5.large", "t3.small"} << true << "t3.small";
        // The type is skipped because of its cloud, which default_type() sets to "LOCAL" for this
        // name. The next row uses the cloud "Local Zone", so neither the case nor an exact match
        // decides.
        QTest::newRow("local skipped") << QStringList{"local", "c5.large"} << false << "c5.large";
        QTest::newRow("local-named cloud skipped") << QStringList{"local-zone", "r5.large"} << false << "r5.large";
    }
    void default_type()
    {
        QFETCH(QStringList, types);
        QFETCH(bool, debug);
        QFETCH(QString, current);
        // The dialog is opened while debug mode is still off, and the flag is set afterwards. Only
        // the direct call to _load_instance_types() below runs with it.
        auto dialog = open();
        vantrelcore::CoreDef::DEBUG = debug;
        QList<CloudInstanceTypeDef> defs;
        for (const QString &name : types)
            defs << type(name, 1, 0, 8, 0, QStringLiteral("10"),
                         name == QLatin1String("local")        ? QStringLiteral("LOCAL")
                         : name == QLatin1String("local-zone") ? QStringLiteral("Local Zone")
                                                               : QStringLiteral("AWS"));
        // The spy starts after opening, so it counts only what the reload causes. Refilling the
        // list must not announce index changes, or the dialog would react to entries that are
        // current only in passing.
        QSignalSpy changes(dialog->ui->instance_type_combo, &QComboBox::currentIndexChanged);
        dialog->_load_instance_types(defs);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(dialog->selected_cloud_instance_type_def()->instance_type, current);
        // Type texts start with the power, which is 1 for these types, so "1x | local" is what the
        // skipped entry would have looked like.
        QVERIFY(!combo_texts(dialog->ui->instance_type_combo).contains(QStringLiteral("1x | local")));
        QVERIFY(!combo_texts(dialog->ui->instance_type_combo).contains(QStringLiteral("1x | local-zone")));
    }

    void node_versions_follow_the_type()
    {
        // The dates are mixed up on purpose. The CPU versions are of days 1, 5 and 5 and must come
        // out newest first with the tie in the given order: cpu-new, cpu-tie, cpu-old. gpu-new, of
        // day 9, is the newest of all and must still not appear for a CPU type.
        const QList<InstanceTemplate> templates{tmpl(QStringLiteral("cpu-old"), false, 1), tmpl(QStringLiteral("gpu-new"), true, 9),
                                                tmpl(QStringLiteral("cpu-new"), false, 5), tmpl(QStringLiteral("cpu-tie"), false, 5),
                                                tmpl(QStringLiteral("gpu-old"), true, 2)};
        auto dialog = open(templates);
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        QCOMPARE(combo_texts(dialog->ui->instance_template_combobox),
                 (QStringList{"cpu-new", "cpu-tie", "cpu-old"}));
        QCOMPARE(dialog->selected_instance_template()->friendly_name, QStringLiteral("cpu-new"));
        QCOMPARE(dialog->ui->disk_size_edit->text(), QStringLiteral("100"));
        // A typed size gives way to the new type's default.
        dialog->ui->disk_size_edit->setText(QStringLiteral("33"));
        // Changing the family also changes the type, and the type in turn decides the node
        // versions and the default disk size, so this one choice leads to all the checks below.
        choose(dialog->ui->instance_family_combo, QStringLiteral("GPU Accelerated"));
        QCOMPARE(dialog->selected_cloud_instance_type_def()->gpu_cores, 1);
        QCOMPARE(combo_texts(dialog->ui->instance_template_combobox), (QStringList{"gpu-new", "gpu-old"}));
        QCOMPARE(dialog->ui->disk_size_edit->text(), QStringLiteral("200"));
        QVERIFY(dialog->ui->instance_details_label->text().contains(QStringLiteral("GPU")));
    }

    // Node versions made on the same day keep the order the dialog was given them in, also when
    // there are enough of them that an unstable sort would shuffle the ties.
    void same_day_versions_keep_their_order()
    {
        QList<InstanceTemplate> templates;
        QStringList newest, older;
        for (int i = 0; i < 40; ++i) {
            // Even numbers get day 9 and odd ones day 3, so the expected list is v00, v02 to v38
            // followed by v01, v03 to v39.
            const bool new_day = i % 2 == 0;
            // Padding to two digits gives names such as v07, so that all of them have the same
            // form.
            const QString name = QStringLiteral("v%1").arg(i, 2, 10, QLatin1Char('0'));
            templates << tmpl(name, false, new_day ? 9 : 3);
            (new_day ? newest : older) << name;
        }
        // As new as the newest CPU versions, but of the other kind: it must be filtered out and
        // not merely sorted to some place.
        templates << tmpl(QStringLiteral("gpu"), true, 9);
        auto dialog = open(templates);
        QCOMPARE(combo_texts(dialog->ui->instance_template_combobox), newest + older);
        QCOMPARE(dialog->selected_instance_template()->friendly_name, QStringLiteral("v00"));
    }

    // Choosing another type in the type list: the typed disk size gives way to the type's
    // default, the node versions are listed afresh (the newest current again) and the details
    // describe the new type.
    void choosing_a_type()
    {
        const QList<InstanceTemplate> templates{tmpl(QStringLiteral("cpu-old"), false, 1), tmpl(QStringLiteral("cpu-new"), false, 5)};
        auto dialog = open(templates);
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        // Moves away from the newest version first. Otherwise "cpu-new is current" would be true
        // whether or not the list was filled again.
        choose(dialog->ui->instance_template_combobox, QStringLiteral("cpu-old"));
        dialog->ui->disk_size_edit->clear();
        QTest::keyClicks(dialog->ui->disk_size_edit, QStringLiteral("33"));
        // Must match the dialog's own text for the type, power included. The entry belongs to the
        // same family, so this tests a change in the type list without a change of family.
        choose(dialog->ui->instance_type_combo, QStringLiteral("2x | m5.xlarge"));
        QCOMPARE(dialog->selected_cloud_instance_type_def()->instance_type, QStringLiteral("m5.xlarge"));
        QCOMPARE(dialog->ui->disk_size_edit->text(), QStringLiteral("100"));
        QCOMPARE(dialog->selected_instance_template()->friendly_name, QStringLiteral("cpu-new"));
        QCOMPARE(dialog->ui->instance_details_label->text(),
                 CloudLaunchDialog::_get_instance_type_text(*dialog->selected_cloud_instance_type_def(), true));
        QVERIFY(dialog->ui->instance_details_label->text().contains(QStringLiteral("m5.xlarge")));
    }

    // Development types are offered only while the development setting asks for them.
    void development_types_data()
    {
        QTest::addColumn<bool>("use_development_ami");
        QTest::newRow("setting off") << false;
        QTest::newRow("setting on") << true;
    }
    void development_types()
    {
        QFETCH(bool, use_development_ami);
        auto &setting = vantrelcore::core_conf_glbl.development_settings.use_development_ami;
        const bool saved = setting;
        // init() and cleanup() do not save the development settings, so the guard restores this
        // one, also when a check returns early.
        const auto restore = qScopeGuard([&setting, saved] { setting = saved; });
        // Set before open(), because the first type list is filled while the dialog is built.
        setting = use_development_ami;
        auto dialog = open();
        QCOMPARE(combo_texts(dialog->ui->instance_type_combo).contains(QStringLiteral("0.5x | t3.small")), use_development_ami);
        QVERIFY(combo_texts(dialog->ui->instance_type_combo).contains(QStringLiteral("1x | m5.large")));
    }

    // Covers a refused OK and the way out of it in the same dialog. The local region leaves the
    // type list empty, OK reports an error and keeps the dialog open, and after a family with
    // types is chosen OK goes through.
    void family_without_types()
    {
        // Created before the dialog so that the message raised by OK is collected in its texts.
        testsupport::BoxAnswers boxes;
        vantrelcore::user_node_conf_glbl.user_settings.auto_shut_down_minutes = 120;
        auto dialog = open(QList<InstanceTemplate>{tmpl(QStringLiteral("cpu-1"), false, 1)}, QStringLiteral("local"));
        QCOMPARE(dialog->ui->instance_type_combo->count(), 0);
        QCOMPARE(dialog->ui->instance_details_label->text(), QStringLiteral("<ul><li>Cloud node not available</li></ul>"));
        QVERIFY(!dialog->selected_cloud_instance_type_def());
        // With no type chosen the field holds the CPU default, not the form's 20.
        QCOMPARE(dialog->ui->disk_size_edit->text(), QStringLiteral("100"));
        click_ok(*dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("An error occurred:\n\nPlease select a cloud node type")});
        QCOMPARE(vantrelcore::user_node_conf_glbl.user_settings.auto_shut_down_minutes, 120);
        // 0 is the result a dialog starts with, so together with the visible window this says that
        // OK has not finished it.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        // A family that has types in the dialog's region: OK then accepts, with the input kept.
        dialog->region = vantrelcore::CloudRegions::find(vantrelcore::CloudRegions::AWS, QStringLiteral("us-east-1"));
        choose(dialog->ui->instance_family_combo, QStringLiteral("Compute Optimized"));
        QVERIFY(dialog->selected_cloud_instance_type_def());
        click_ok(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // Still the single message from the first attempt, so the second OK raised none.
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(vantrelcore::user_node_conf_glbl.user_settings.auto_shut_down_minutes, 120);
    }

    // A family with no type in the region empties the type list only: the disk size and the node
    // versions stay as the last type left them.
    void family_without_types_keeps_size_and_versions()
    {
        // Starts in a region with types, so there is a size and a version list to keep. The region
        // is switched to the local one only after that.
        auto dialog = open();
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        // 33 is not a default of either kind, so a reset by the empty type list would show.
        dialog->ui->disk_size_edit->setText(QStringLiteral("33"));
        const QStringList versions = combo_texts(dialog->ui->instance_template_combobox);
        QCOMPARE(versions, QStringList{QStringLiteral("cpu-1")});
        dialog->region = vantrelcore::CloudRegions::local_region();
        choose(dialog->ui->instance_family_combo, QStringLiteral("Compute Optimized"));
        QCOMPARE(dialog->ui->instance_type_combo->count(), 0);
        QCOMPARE(dialog->ui->instance_details_label->text(), QStringLiteral("<ul><li>Cloud node not available</li></ul>"));
        QCOMPARE(dialog->ui->disk_size_edit->text(), QStringLiteral("33"));
        QCOMPARE(combo_texts(dialog->ui->instance_template_combobox), versions);
    }

    // No node version of the wanted kind is no reason to refuse: OK hands the caller a launch
    // without a version, with the input as entered, and no version check has run.
    void empty_version_list_still_accepts_data()
    {
        QTest::addColumn<bool>("no_templates");
        QTest::newRow("no templates at all") << true;
        QTest::newRow("only gpu templates for a cpu type") << false;
    }
    void empty_version_list_still_accepts()
    {
        QFETCH(bool, no_templates);
        testsupport::BoxAnswers boxes;
        vantrelcore::user_node_conf_glbl.user_settings.auto_shut_down_minutes = 120;
        // The two rows reach an empty version list in different ways: no list was given, or the
        // list holds a GPU version only while the current type, m5.large, is a CPU type.
        auto dialog = no_templates ? open(std::nullopt) : open(QList<InstanceTemplate>{tmpl(QStringLiteral("gpu"), true, 1)});
        QCOMPARE(dialog->ui->instance_template_combobox->count(), 0);
        QVERIFY(!dialog->selected_instance_template());
        QVERIFY(dialog->ui->button_box->button(QDialogButtonBox::Ok)->isEnabled());
        // The advanced section stays closed, since no version check ran that could have opened it
        // with a warning.
        QVERIFY(!dialog->advanced_options_on());
        click_ok(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(!dialog->ui->instance_type_warning_label->isVisible());
        QVERIFY(!dialog->selected_instance_template());
        QCOMPARE(dialog->selected_cloud_instance_type_def()->instance_type, QStringLiteral("m5.large"));
        QCOMPARE(vantrelcore::user_node_conf_glbl.user_settings.auto_shut_down_minutes, 120);
    }

    // The rows are compared with the app version 22.10.0. A minimum above it blocks OK, a
    // recommended version above it only warns, and a version that cannot be read is logged and
    // leaves OK enabled without a warning.
    void version_check_data()
    {
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("rec");
        QTest::addColumn<bool>("ok_enabled");
        QTest::addColumn<QString>("warning");  // empty: none shown
        QTest::addColumn<int>("errors_logged");
        // "22.10" equals 22.10.0, so missing components count as zero.
        QTest::newRow("equal") << "22.10.0" << "22.10" << true << "" << 0;
        // The recommended version is above the app's too, but only the message about the minimum
        // appears, because that check comes first and decides.
        QTest::newRow("min above")
            << "22.11.0" << "22.12.0" << false
            << "A new cloud node version is available but not compatible with your app\nCurrent App version : 22.10.0"
               "\nMin required App version : 22.11.0 \nPlease upgrade your app, or choose an older cloud node version"
            << 0;
        // 22.9.3 is below 22.10.0 because 9 is less than 10 as a number, although it would sort
        // after it as text. Compared as text, this row would wrongly block OK.
        QTest::newRow("rec above, numeric order")
            << "22.9.3" << "22.11.0" << true
            << "A new Vantrel AI cloud node version is available\nYour App version : 22.10.0 \nRecommended App version : "
               "22.11.0 \nPlease consider upgrading your app to the latest version"
            << 0;
        // Each component is a whole number of any size, and leading zeros do not change it.
        QTest::newRow("min component beyond the integer range")
            << "22.10.99999999999" << "22.10.0" << false
            << "A new cloud node version is available but not compatible with your app\nCurrent App version : 22.10.0"
               "\nMin required App version : 22.10.99999999999 \nPlease upgrade your app, or choose an older cloud node version"
            << 0;
        // 4294967318 is 4294967296 + 22. Cut down to 32 bits it would turn into 22, and 22.0 is
        // below 22.10.0, so the expected warning would be missing.
        QTest::newRow("rec component beyond the integer range")
            << "22.10.0" << "4294967318.0" << true
            << "A new Vantrel AI cloud node version is available\nYour App version : 22.10.0 \nRecommended App version : "
               "4294967318.0 \nPlease consider upgrading your app to the latest version"
            << 0;
        QTest::newRow("leading zeros") << "0022.010" << "22.0010.000" << true << "" << 0;
        // The unreadable minimum ends the whole check. The recommended 99.0 is far above the app's
        // version and still gives no warning.
        QTest::newRow("min missing") << "" << "99.0" << true << "" << 1;
        QTest::newRow("min not a version") << "new" << "99.0" << true << "" << 1;
        QTest::newRow("rec not a version") << "22.1" << "x.y" << true << "" << 1;
    }
    // Opens a dialog with a single CPU version carrying the row's two version texts, then checks
    // the OK button, the warning and the log. No input is needed, because the check runs while the
    // dialog is built.
    void version_check()
    {
        QFETCH(QString, min);
        QFETCH(QString, rec);
        QFETCH(bool, ok_enabled);
        QFETCH(QString, warning);
        QFETCH(int, errors_logged);
        // Must exist before open(), otherwise the entries written during construction would be
        // missed.
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        auto dialog = open(QList<InstanceTemplate>{tmpl(QStringLiteral("v"), false, 1, min, rec)});
        QCOMPARE(dialog->ui->button_box->button(QDialogButtonBox::Ok)->isEnabled(), ok_enabled);
        QCOMPARE(dialog->ui->instance_template_warning_label->isVisible(), !warning.isEmpty());
        // A warning opens the advanced section by itself. Its label lies inside that section and
        // would stay hidden otherwise.
        QCOMPARE(dialog->advanced_options_on(), !warning.isEmpty());
        if (!warning.isEmpty())
            QCOMPARE(dialog->ui->instance_template_warning_label->text(), warning);
        // Construction runs the check twice: once when the version is listed, once at the end.
        int errors = 0;
        for (const QString &line : std::as_const(log.lines)) {
            if (!line.startsWith(QStringLiteral("Unable to parse and compare versions.")))
                continue;
            ++errors;
            // The entry carries the failure that stopped the check.
            QVERIFY2(line.contains(QStringLiteral("Not a version")), qPrintable(line));
        }
        // For a row that expects one error the log must hold two entries, one from each run of the
        // check.
        QCOMPARE(errors, errors_logged * 2);
    }

    // The instance type warning: shown in red with its text, hidden with its text kept; OK and
    // a type change hide it.
    void instance_type_warning()
    {
        auto dialog = open();
        QLabel *label = dialog->ui->instance_type_warning_label;
        QVERIFY(!label->isVisible());
        // Called directly, as this is how the test brings up the warning without depending on a
        // condition that would raise it.
        dialog->_show_instance_type_warning_message(QStringLiteral("Not in this region"));
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("Not in this region"));
        QCOMPARE(label->styleSheet(), QStringLiteral("color: red"));
        // Another family brings another type, and that change hides the warning.
        choose(dialog->ui->instance_family_combo, QStringLiteral("Compute Optimized"));
        QVERIFY(!label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("Not in this region"));
        dialog->_show_instance_type_warning_message(QStringLiteral("again"));
        click_ok(*dialog);
        QVERIFY(!label->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    // Walks through the states of OK and the version warning in one dialog. The order of the steps
    // matters, since each one starts from the section, family and version that the step before
    // left.
    void incompatible_then_compatible_version()
    {
        // "new" needs app version 23.0, above 22.10.0, and is the newest, so it is current from
        // the start: OK is disabled and the advanced section is already open when the first click
        // comes. "old" has the default 22.1.0 and is compatible.
        auto dialog = open(QList<InstanceTemplate>{tmpl(QStringLiteral("new"), false, 9, QStringLiteral("23.0")),
                                                   tmpl(QStringLiteral("old"), false, 1)});
        QPushButton *ok = dialog->ui->button_box->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled());
        // Closing the section hides the warning; OK stays disabled.
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        QVERIFY(!dialog->ui->instance_template_warning_label->isVisible());
        QVERIFY(!ok->isEnabled());
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        // A type without node versions runs no check: OK and the warning stay as they were.
        choose(dialog->ui->instance_family_combo, QStringLiteral("GPU Accelerated"));
        QCOMPARE(dialog->ui->instance_template_combobox->count(), 0);
        QVERIFY(!ok->isEnabled());
        QVERIFY(dialog->ui->instance_template_warning_label->isVisible());
        // Going back lists the CPU versions again with the newest current, so the incompatible one
        // is selected once more and "old" has to be chosen by hand.
        choose(dialog->ui->instance_family_combo, QStringLiteral("General Purpose"));
        QCOMPARE(dialog->selected_instance_template()->friendly_name, QStringLiteral("new"));
        choose(dialog->ui->instance_template_combobox, QStringLiteral("old"));
        QVERIFY(ok->isEnabled());
        QVERIFY(!dialog->ui->instance_template_warning_label->isVisible());
        // Hidden, the warning keeps its text.
        QVERIFY(dialog->ui->instance_template_warning_label->text().startsWith(
            QStringLiteral("A new cloud node version is available but not compatible with your app\n")));
        click_ok(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->selected_instance_template()->friendly_name, QStringLiteral("old"));
        // Choosing a node version leaves the instance type alone, so the type is still the default
        // of the family chosen last.
        QCOMPARE(dialog->selected_cloud_instance_type_def()->instance_type, QStringLiteral("m5.large"));
    }
};

// Supplies main() with an application object for the widgets and runs the test class. The
// generated file included after it is needed because classes with Q_OBJECT are defined in this
// source file and not in a header.
QTEST_MAIN(TestCloudLaunchDialog)
#include "tst_cloud_launch_dialog.moc"
