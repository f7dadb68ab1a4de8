// The five settings forms and the cloud user set-up form: the contract they share, their
// cells and rows, size policies and placements, the dialog's modality and buttons, echo modes,
// widths, focus chains and the note.
#include "support/url_catcher.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>

#include "forms/account_layout.h"
#include "forms/accountwizard_layout.h"
#include "forms/basics_layout.h"
#include "forms/prefs_layout.h"
#include "forms/proxy_layout.h"
#include "forms/tracker_layout.h"

#include <QPointer>

using namespace vantrel;

namespace {

using Members = QList<std::pair<QString, QObject *>>;

// Pairs the member's own identifier, turned into text, with its pointer, so MEMBER(*ui, tab) gives
// the string "tab" and ui->tab. A member renamed in a form header stops the build here, while a
// changed object name shows up in contract(), which compares the two.
#define MEMBER(ui, name) std::pair<QString, QObject *>(QStringLiteral(#name), (ui).name)

// One form built on its top widget.
struct Built {
    // Owns the whole widget tree. Deleting it deletes every widget and layout that setupUi put on
    // it, which is why the pointers in members must not be followed after top has been reset.
    std::unique_ptr<QWidget> top;
    // Plain pointers into top's tree, in the order build_form lists them. They own nothing, and
    // contract() wraps them in QPointer before it deletes the tree, because a plain pointer cannot
    // tell whether its object is still there.
    Members members;
    // Calls the form's retranslateUi on top. The closure also holds the last shared pointer to the
    // form object once build_form has returned, so emptying this function destroys the form object
    // and leaves the widgets alone. It uses top as a plain pointer and must not be called after
    // top is gone.
    std::function<void()> retranslate;
};

// Counts accept and reject instead of passing them on to QDialog, so a click on Save or Cancel
// does not close the dialog and one test can press both buttons in turn. It needs no Q_OBJECT of
// its own: both are virtual slots of QDialog, so a connection made to the base class arrives here.
class CountingDialog : public QDialog {
public:
    // The base version is deliberately not called. It would hide the dialog and set its result,
    // and the counter is the one effect the tests look at.
    void accept() override { ++accepted; }
    void reject() override { ++rejected; }
    int accepted = 0;
    int rejected = 0;
};

// Builds the form named by its header, with a top widget of the class that form expects, and
// returns it with its members and a way to call retranslateUi. A name that matches none of the
// branches ends in the last one and builds the MLflow form, so a mistyped name in a data row shows
// as a wrong object name in contract(), not as an error here.
Built build_form(const QString &form)
{
    Built b;
    if (form == QStringLiteral("prefs_layout")) {
        // The form object is shared because two parties need it: this function, to run setupUi and
        // read the members, and the retranslate closure, which keeps it alive after the return.
        auto ui = std::make_shared<vantrel::Ui_SettingsDialog>();
        auto *top = new CountingDialog;
        // The title is given before setupUi so that contract() can tell a form that sets the title
        // from one that leaves it alone. For the forms whose expected title is empty this is what
        // makes the check mean something, since a new widget's title is empty already.
        top->setWindowTitle(QStringLiteral("before"));
        ui->setupUi(top);
        // Ownership passes to the result only after setupUi has run. Until then the raw pointer of
        // the exact class is needed, because setupUi of this form takes a dialog and b.top is kept
        // as a plain QWidget.
        b.top.reset(top);
        // The list is written by hand and has to follow the form: a member added to the form and
        // not added here is simply not looked at by contract(). A member listed twice is caught
        // there by the count of distinct names.
        b.members = {MEMBER(*ui, verticalLayout), MEMBER(*ui, tab_holder), MEMBER(*ui, tab), MEMBER(*ui, tab_2),
                     MEMBER(*ui, button_box)};
        // The shared pointer is captured by value, which adds a holder to the form object.
        // Capturing it by reference would leave the closure with a dead local once build_form
        // returns.
        b.retranslate = [ui, top] { ui->retranslateUi(top); };
    } else if (form == QStringLiteral("account_layout")) {
        auto ui = std::make_shared<vantrel::Ui_SettingsCloudUserWidget>();
        auto *top = new QWidget;
        ui->setupUi(top);
        b.top.reset(top);
        b.members = {MEMBER(*ui, verticalLayout_2), MEMBER(*ui, create_aws_acct_group_box), MEMBER(*ui, step1_vl),
                     MEMBER(*ui, create_aws_acct_header_widget), MEMBER(*ui, license_header_hl),
                     MEMBER(*ui, license_img_label), MEMBER(*ui, header_label), MEMBER(*ui, create_aws_acct_desc),
                     MEMBER(*ui, new_user_group_box), MEMBER(*ui, verticalLayout_3), MEMBER(*ui, create_user_button),
                     MEMBER(*ui, existing_user_group_box), MEMBER(*ui, verticalLayout),
                     MEMBER(*ui, existing_user_group_box_header_widget), MEMBER(*ui, license_header_hl_3),
                     MEMBER(*ui, license_img_label_2), MEMBER(*ui, header_label_2), MEMBER(*ui, cloud_conf_fl),
                     MEMBER(*ui, username_label), MEMBER(*ui, profile_label), MEMBER(*ui, account_id_label),
                     MEMBER(*ui, config_label), MEMBER(*ui, access_key_label), MEMBER(*ui, config_combobox),
                     MEMBER(*ui, secret_key_label), MEMBER(*ui, profile_value_label),
                     MEMBER(*ui, account_id_value_label), MEMBER(*ui, username_value_label),
                     MEMBER(*ui, access_key_value_label), MEMBER(*ui, secret_key_value_label),
                     MEMBER(*ui, mfa_device_label), MEMBER(*ui, mfa_device_value_label)};
        b.retranslate = [ui, top] { ui->retranslateUi(top); };
    } else if (form == QStringLiteral("accountwizard_layout")) {
        auto ui = std::make_shared<vantrel::Ui_AddCloudUserDialog>();
        auto *top = new QDialog;
        top->setWindowTitle(QStringLiteral("before"));
        ui->setupUi(top);
        b.top.reset(top);
        b.members = {MEMBER(*ui, verticalLayout), MEMBER(*ui, header_widget), MEMBER(*ui, license_header_hl_3),
                     MEMBER(*ui, header_img_label), MEMBER(*ui, header_label_3), MEMBER(*ui, frame),
                     MEMBER(*ui, gridLayout), MEMBER(*ui, gridLayout_2), MEMBER(*ui, username_label),
                     MEMBER(*ui, email_label), MEMBER(*ui, aws_secret_key_label), MEMBER(*ui, create_new_user_checkbox),
                     MEMBER(*ui, mfe_edit), MEMBER(*ui, username_edit), MEMBER(*ui, aws_access_key_edit),
                     MEMBER(*ui, enable_mfa_check), MEMBER(*ui, aws_secret_key_edit), MEMBER(*ui, email_edit),
                     MEMBER(*ui, aws_access_key_label), MEMBER(*ui, aws_local_profile_label),
                     MEMBER(*ui, is_vtl_admin_check), MEMBER(*ui, i_will_enter_my_credentials_checkbox),
                     MEMBER(*ui, aws_local_profile_combobox), MEMBER(*ui, mfa_label), MEMBER(*ui, cloud_region_combo),
                     MEMBER(*ui, region_label), MEMBER(*ui, process_status_label), MEMBER(*ui, horizontalLayout),
                     MEMBER(*ui, no_cloud_account_button), MEMBER(*ui, button_box)};
        b.retranslate = [ui, top] { ui->retranslateUi(top); };
    } else if (form == QStringLiteral("proxy_layout")) {
        auto ui = std::make_shared<vantrel::Ui_SettingsNetworkWidget>();
        auto *top = new QWidget;
        top->setWindowTitle(QStringLiteral("before"));
        ui->setupUi(top);
        b.top.reset(top);
        b.members = {MEMBER(*ui, verticalLayout), MEMBER(*ui, network_header_widget), MEMBER(*ui, license_header_hl_2),
                     MEMBER(*ui, network_img_label), MEMBER(*ui, network_header_label), MEMBER(*ui, groupBox),
                     MEMBER(*ui, vpc_gl), MEMBER(*ui, aws_subnet_label), MEMBER(*ui, aws_vpc_label),
                     MEMBER(*ui, aws_subnet_edit), MEMBER(*ui, aws_vpc_edit), MEMBER(*ui, aws_vpc_note_label),
                     MEMBER(*ui, proxy_group_box), MEMBER(*ui, proxy_gl), MEMBER(*ui, proxy_host_edit),
                     MEMBER(*ui, proxy_user_label), MEMBER(*ui, proxy_password_label),
                     MEMBER(*ui, proxy_custom_ssh_edit), MEMBER(*ui, proxy_host_label), MEMBER(*ui, proxy_port_label),
                     MEMBER(*ui, proxy_password_edit), MEMBER(*ui, proxy_password_repeat_label),
                     MEMBER(*ui, proxy_disable_ssl_label), MEMBER(*ui, proxy_password_repeat_edit),
                     MEMBER(*ui, proxy_custom_ssh_label), MEMBER(*ui, proxy_port_edit), MEMBER(*ui, proxy_user_edit),
                     MEMBER(*ui, proxy_disable_ssl_check)};
        b.retranslate = [ui, top] { ui->retranslateUi(top); };
    } else if (form == QStringLiteral("basics_layout")) {
        auto ui = std::make_shared<vantrel::Ui_SettingsGeneralWidget>();
        auto *top = new QWidget;
        top->setWindowTitle(QStringLiteral("before"));
        ui->setupUi(top);
        b.top.reset(top);
        b.members = {MEMBER(*ui, settings_general_vl), MEMBER(*ui, general_logging_group_box),
                     MEMBER(*ui, general_logging_vl), MEMBER(*ui, general_logging_fl), MEMBER(*ui, debug_mode_label),
                     MEMBER(*ui, debug_mode_check_box)};
        // The same closure as in the other branches. The owner is the page in b.top, so the form
        // object and the page can be destroyed separately, which contract() makes use of.
        b.retranslate = [ui, top] { ui->retranslateUi(top); };
    } else {
        auto ui = std::make_shared<vantrel::Ui_SettingsMlflowConfWidget>();
        auto *top = new QWidget;
        top->setWindowTitle(QStringLiteral("before"));
        ui->setupUi(top);
        b.top.reset(top);
        b.members = {MEMBER(*ui, verticalLayout), MEMBER(*ui, mlflow_group_box), MEMBER(*ui, gridLayout),
                     MEMBER(*ui, mlflow_note_label), MEMBER(*ui, db_connection_str_label),
                     MEMBER(*ui, s3_uri_line_edit), MEMBER(*ui, db_connection_str_line_edit),
                     MEMBER(*ui, s3_uri_label), MEMBER(*ui, mlflow_header_widget), MEMBER(*ui, license_header_hl_2),
                     MEMBER(*ui, mlflow_img_label), MEMBER(*ui, mlflow_header_label)};
        b.retranslate = [ui, top] { ui->retranslateUi(top); };
    }
    return b;
}

// Every text a user can read on the form, by object name.
QMap<QString, QString> texts_of(QWidget *top)
{
    // The map is keyed by object name and sorted, so two readings of the same form compare equal
    // whatever order findChildren returns. Widgets that share a name share one entry and the last
    // one read wins. The search goes down through all levels, so it also meets buttons that Qt
    // creates itself, such as those in a button box.
    QMap<QString, QString> texts;
    texts.insert(QStringLiteral("window title"), top->windowTitle());
    for (QLabel *w : top->findChildren<QLabel *>())
        texts.insert(w->objectName(), w->text());
    for (QAbstractButton *w : top->findChildren<QAbstractButton *>())
        texts.insert(w->objectName(), w->text());
    for (QGroupBox *w : top->findChildren<QGroupBox *>())
        texts.insert(w->objectName(), w->title());
    // A line edit has two texts a user can see, so both go into one entry with a bar between them.
    // An empty field with the placeholder "(Optional)" reads "|(Optional)", and after set_texts
    // with "changed" it reads "changed|changed".
    for (QLineEdit *w : top->findChildren<QLineEdit *>())
        texts.insert(w->objectName(), w->text() + QLatin1Char('|') + w->placeholderText());
    // Tab captions belong to the tab widget and not to the pages, so they get made-up keys from
    // the tab widget's name and the index: tab_holder0 and tab_holder1 for the settings dialog.
    for (QTabWidget *w : top->findChildren<QTabWidget *>())
        for (int i = 0; i < w->count(); ++i)
            texts.insert(w->objectName() + QString::number(i), w->tabText(i));
    return texts;
}

// Gives every text that texts_of reads the one value `text`.
void set_texts(QWidget *top, const QString &text)
{
    // This must cover the same kinds of widgets as texts_of. If texts_of learns to read a further
    // kind and this function does not write it, contract() fails on the entry that is not
    // "changed". If only this function grows, the new text is written and never compared.
    top->setWindowTitle(text);
    for (QLabel *w : top->findChildren<QLabel *>())
        w->setText(text);
    for (QAbstractButton *w : top->findChildren<QAbstractButton *>())
        w->setText(text);
    for (QGroupBox *w : top->findChildren<QGroupBox *>())
        w->setTitle(text);
    for (QLineEdit *w : top->findChildren<QLineEdit *>()) {
        w->setText(text);
        w->setPlaceholderText(text);
    }
    for (QTabWidget *w : top->findChildren<QTabWidget *>())
        for (int i = 0; i < w->count(); ++i)
            w->setTabText(i, text);
}

// The widget in a grid cell, or null.
QWidget *grid_cell(QGridLayout *grid, int row, int column)
{
    // itemAtPosition answers for each cell an item covers, so a label that spans two columns is
    // returned for both of them. It gives null for an empty cell, and an item that holds a layout
    // or a spacer gives null from widget(), so callers that need a widget have to check the
    // result.
    QLayoutItem *item = grid->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

// The widgets Tab visits from `start`, as object names, `steps` of them.
QStringList focus_chain(QWidget *start, int steps)
{
    // Follows Qt's ring of widgets in focus order, without giving focus to anything, so the form
    // need not be shown. The start itself is not in the result. The ring must contain at least one
    // widget that Tab can reach, or the inner loop would go round without end.
    QStringList names;
    QWidget *w = start;
    for (int i = 0; i < steps; ++i) {
        w = w->nextInFocusChain();
        // The ring also holds labels, boxes and the page itself, which are passed over here. Tab
        // focus is one bit of the policy: strong and wheel focus include it, while a widget that
        // takes focus by click alone does not have it and is skipped as well.
        while (w->focusPolicy() == Qt::NoFocus || (w->focusPolicy() & Qt::TabFocus) == 0)
            w = w->nextInFocusChain();
        names << w->objectName();
    }
    return names;
}

// A form's grid against one made plainly under the same style: the same margins and spacing,
// the given rows and columns, and no stretch on any of them.
void grid_is_plain(const QGridLayout *grid, const QGridLayout *plain, int rows, int columns)
{
    // Each QCOMPARE leaves just this function when it fails, not the test that called it. A caller
    // that goes on afterwards must therefore ask QTest::currentTestFailed(), as
    // network_proxy_box_layout() does; where the call is the last statement of a test nothing more
    // is needed.
    QCOMPARE(grid->contentsMargins(), plain->contentsMargins());
    QCOMPARE(grid->horizontalSpacing(), plain->horizontalSpacing());
    QCOMPARE(grid->verticalSpacing(), plain->verticalSpacing());
    // The plain grid holds a single cell, so its row and column counts cannot serve as the measure
    // and are passed in. The callers give 3 by 2 for the VPC box, 7 by 2 for the proxy box and 4
    // by 2 for the MLflow box.
    QCOMPARE(grid->rowCount(), rows);
    QCOMPARE(grid->columnCount(), columns);
    // Rows and columns are checked one at a time because a stretch belongs to a single row or
    // column. The counts were compared before, so the loops cover the whole grid and a stretch on
    // an extra row cannot slip by.
    for (int row = 0; row < rows; ++row)
        QCOMPARE(grid->rowStretch(row), 0);
    for (int column = 0; column < columns; ++column)
        QCOMPARE(grid->columnStretch(column), 0);
}

}  // namespace

// The name a top widget named beforehand ends with once the form `Ui` is built on it.
template <class Ui, class Top = QWidget>
QString name_after_setup()
{
    Top top;
    // The widget gets a name first so that the result separates a form that names its top widget
    // in any case from one that does so only when the widget has no name. In the second case the
    // function would return "named_before".
    top.setObjectName(QStringLiteral("named_before"));
    Ui ui;
    ui.setupUi(&top);
    return top.objectName();
}

// A general page as an owner may write it, with a slot named after the form's check box; it
// records every state the slot is given.
class SlotNamedGeneralPage : public QWidget {
    Q_OBJECT
public:
    // Filled in call order, so the list shows how often the slot ran as well as the states it was
    // given. A slot connected twice would give two entries for one press of the key.
    QList<bool> seen;
public Q_SLOTS:
    // The name is the connection: Qt's connection by name looks for slots called on_, the object's
    // name, an underscore and the signal. If the check box were renamed this would still compile
    // and would no longer be called, which general_page_connects_slots_by_name_only() would show
    // as an empty list.
    void on_debug_mode_check_box_toggled(bool checked) { seen << checked; }
};

// A settings dialog as an owner may write it, with slots named after the form's button box; it
// counts what reaches them beside its own accept and reject.
class SlotNamedSettingsDialog : public CountingDialog {
    Q_OBJECT
public:
    // Kept apart from the accepted and rejected counters of CountingDialog. One click on Save
    // should raise both saved and accepted, and comparing the two shows that the connection by
    // name adds to the dialog's own wiring and does not replace it.
    int saved = 0;
    int cancelled = 0;
public Q_SLOTS:
    // Found by name through the object name button_box and its accepted signal. The class needs
    // Q_OBJECT and a slots section for that, because the lookup goes through the meta-object.
    void on_button_box_accepted() { ++saved; }
    void on_button_box_rejected() { ++cancelled; }
};

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for the test of the same name, which then runs once for each row. The class has no data members:
// each test builds its own form and throws it away, so tests can be added, moved or run alone
// without regard to order.
class TestForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row for each form, with what setupUi must leave on the top widget. Size is the size the
    // form gives its top widget, and top_layout is the object name of the layout set directly on
    // it. A form's first layout is not always called verticalLayout, so the name is spelled out
    // for each.
    void contract_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("top_layout");
        QTest::newRow("dialog") << "prefs_layout" << "SettingsDialog" << QSize(293, 254) << "Settings" << "verticalLayout";
        QTest::newRow("cloud user") << "account_layout" << "SettingsCloudUserWidget" << QSize(508, 721)
                                    << "Cloud Settings" << "verticalLayout_2";
        QTest::newRow("cloud user set-up") << "accountwizard_layout" << "AddCloudUserDialog" << QSize(589, 468)
                                           << "Activate AWS Cloud User" << "verticalLayout";
        // The last three forms expect an empty title. build_form titles their widgets "before", so
        // these rows pass only if setupUi writes the empty title over it.
        QTest::newRow("network") << "proxy_layout" << "SettingsNetworkWidget" << QSize(601, 460) << ""
                                 << "verticalLayout";
        QTest::newRow("general") << "basics_layout" << "SettingsGeneralWidget" << QSize(729, 489) << ""
                                 << "settings_general_vl";
        QTest::newRow("mlflow") << "tracker_layout" << "SettingsMlflowConfWidget" << QSize(644, 343) << ""
                                << "verticalLayout";
    }
    // Follows one form through its whole life: built, its members looked up, retranslated before
    // and after its texts were changed, then taken apart in two steps to see who owns what. The
    // order matters, since the last part destroys what the earlier parts read.
    void contract()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QString, title);
        QFETCH(QString, top_layout);
        Built b = build_form(form);
        QCOMPARE(b.top->objectName(), name);
        QCOMPARE(b.top->size(), size);
        // A title the top widget had before is replaced, also by the empty one.
        QCOMPARE(b.top->windowTitle(), title);
        QVERIFY(b.top->layout());
        QCOMPARE(b.top->layout()->objectName(), top_layout);
        // Collects the distinct names. A set drops repeats, so if one of the five members of the
        // settings dialog were listed twice the set would hold four names against five entries and
        // the count below would differ.
        QSet<QString> names;
        for (const auto &[member, object] : b.members) {
            // The pointer is checked before it is used. A form object whose setupUi forgot a
            // member would otherwise crash on the next line instead of naming the member in the
            // failure message.
            QVERIFY2(object, qPrintable(member));
            QCOMPARE(object->objectName(), member);
            // Members are either widgets or layouts, and findChild needs to be told which. Looking
            // the member up from the top widget proves two things at once: that it hangs somewhere
            // in this tree, and that no other object of its kind with the same name is found
            // before it.
            if (auto *widget = qobject_cast<QWidget *>(object))
                QCOMPARE(b.top->findChild<QWidget *>(member), widget);
            else
                QCOMPARE(b.top->findChild<QLayout *>(member), qobject_cast<QLayout *>(object));
            names.insert(member);
        }
        QCOMPARE(names.size(), b.members.size());

        // retranslateUi sets no text: texts changed afterwards stay as they are.
        const QMap<QString, QString> built_texts = texts_of(b.top.get());
        b.retranslate();
        QCOMPARE(texts_of(b.top.get()), built_texts);
        // Every text changed afterwards, titles of boxes and pages and button texts included,
        // stays changed.
        set_texts(b.top.get(), QStringLiteral("changed"));
        const QMap<QString, QString> changed_texts = texts_of(b.top.get());
        // Confirms that set_texts really reached each entry, so that the comparison after the
        // second retranslateUi has nothing left over from setupUi. The form with the bar is what a
        // line edit reads, its text and its placeholder both being "changed".
        for (const QString &text : changed_texts)
            QVERIFY2(text == QLatin1String("changed") || text == QLatin1String("changed|changed"), qPrintable(text));
        b.retranslate();
        QCOMPARE(texts_of(b.top.get()), changed_texts);

        // The top widget owns every member; the form object owns none of them.
        QList<QPointer<QObject>> owned;
        // A QPointer turns null by itself when its object is destroyed, so the same list can be
        // asked twice: all still alive after the form object has gone, all gone after the top
        // widget has been deleted.
        for (const auto &[member, object] : b.members)
            owned << QPointer<QObject>(object);
        // Emptying the function drops the last shared pointer and so destroys the form object.
        // This has to come before top is reset: with the widgets already gone it would no longer
        // be possible to see that the form object leaves them alone.
        b.retranslate = {};
        for (const auto &object : owned)
            QVERIFY(object);
        // Deletes the tree. A member that setupUi had made without a parent, or a layout it had
        // never placed, would survive this and fail the loop below.
        b.top.reset();
        for (const auto &object : owned)
            QVERIFY(!object);
    }

    // A form object just made refers to no widget yet, whatever its storage held before.
    // A page or dialog whose widget was named before takes the form's name all the same.
    void named_top_widget_takes_the_form_name_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        QTest::newRow("dialog") << "prefs_layout" << "SettingsDialog";
        QTest::newRow("cloud user") << "account_layout" << "SettingsCloudUserWidget";
        QTest::newRow("cloud user set-up") << "accountwizard_layout" << "AddCloudUserDialog";
        QTest::newRow("network") << "proxy_layout" << "SettingsNetworkWidget";
        QTest::newRow("general") << "basics_layout" << "SettingsGeneralWidget";
        QTest::newRow("mlflow") << "tracker_layout" << "SettingsMlflowConfWidget";
    }
    // Uses name_after_setup instead of build_form, because the widget must carry a name before
    // setupUi sees it and build_form gives it none.
    void named_top_widget_takes_the_form_name()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        // The two dialog forms build on a dialog, the pages on a plain widget.
        const QHash<QString, QString (*)()> built{
            {QStringLiteral("prefs_layout"), &name_after_setup<vantrel::Ui_SettingsDialog, QDialog>},
            {QStringLiteral("account_layout"), &name_after_setup<vantrel::Ui_SettingsCloudUserWidget>},
            {QStringLiteral("accountwizard_layout"), &name_after_setup<vantrel::Ui_AddCloudUserDialog, QDialog>},
            {QStringLiteral("proxy_layout"), &name_after_setup<vantrel::Ui_SettingsNetworkWidget>},
            {QStringLiteral("basics_layout"), &name_after_setup<vantrel::Ui_SettingsGeneralWidget>},
            {QStringLiteral("tracker_layout"), &name_after_setup<vantrel::Ui_SettingsMlflowConfWidget>}};
        // Asked before the call, because value() returns a null function pointer for a key that is
        // not in the map, and calling that would crash the whole program instead of failing one
        // row.
        QVERIFY(built.contains(form));
        QCOMPARE(built.value(form)(), name);
    }

    // The texts each form sets, word for word, where no other case reads them.
    void quoted_texts_data()
    {
        // The rows name a form, an object in it and the text that texts_of should report. They use
        // labels and group boxes, whose entries are the bare text; a line edit would need the
        // joined form with the bar.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("vpc box") << "proxy_layout" << "groupBox" << "AWS VPC - Virtual Private Cloud (Optional)";
        QTest::newRow("vpc label") << "proxy_layout" << "aws_vpc_label" << "Custom VPC:";
        QTest::newRow("subnet label") << "proxy_layout" << "aws_subnet_label" << "Custom Subnet:";
        QTest::newRow("vpc note") << "proxy_layout" << "aws_vpc_note_label"
                                  << "Note: If you leave these VPC settings empty, the default VPC is used";
        QTest::newRow("proxy box") << "proxy_layout" << "proxy_group_box" << "Network Proxy (Optional)";
        // The spaces before the line breaks are part of the text and are compared too.
        // mlflow_page() checks this same note by its length and its line breaks, so a change of
        // wording has to be made in both tests.
        QTest::newRow("mlflow note")
            << "tracker_layout" << "mlflow_note_label"
            << "Notes: \n- Please use this section if you would like to share AI/ML experiments and models between "
               "users over Mlflow. Each cloud node comes with preconfigured Mlflow and single user scenarios will not "
               "need a central model database and artifact store. \n- S3 Artifact Uri cannot be changed after the "
               "Mlflow DB is initialized. If you need to store artifacts in a different location, you will have to "
               "manually update or set up a new database.";
    }
    void quoted_texts()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        QFETCH(QString, text);
        Built b = build_form(form);
        // value() gives an empty string for a name that is not in the map. Since no row expects an
        // empty text, an object that was renamed or removed fails the comparison instead of
        // passing by accident.
        QCOMPARE(texts_of(b.top.get()).value(name), text);
    }

    // Checks the frame that the settings pages are put into: two empty tab pages and a Save and
    // Cancel box, one below the other, on a dialog that blocks the rest of the application. The
    // looks are compared with plain widgets and the wiring is tried with real clicks at the end.
    void dialog_form()
    {
        Built b = build_form(QStringLiteral("prefs_layout"));
        // The cast is valid because build_form makes a CountingDialog for this form name and for
        // no other. Asking for it with another form would give a pointer of the wrong class.
        auto *dialog = static_cast<CountingDialog *>(b.top.get());
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QVERIFY(dialog->isModal());
        auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tab_holder"));
        // The pages come with placeholder captions, no child widgets and no layout. A page with a
        // layout of its own would matter to whoever fills it, because a widget accepts no second
        // layout while it still has one.
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Tab 1"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Tab 2"));
        QCOMPARE(tabs->widget(0)->objectName(), QStringLiteral("tab"));
        QVERIFY(tabs->widget(0)->children().isEmpty());
        QCOMPARE(tabs->widget(1)->objectName(), QStringLiteral("tab_2"));
        QVERIFY(tabs->widget(1)->children().isEmpty());
        QVERIFY(!tabs->widget(0)->layout() && !tabs->widget(1)->layout());
        QCOMPARE(dialog->layout()->count(), 2);
        QCOMPARE(dialog->layout()->itemAt(0)->widget(), static_cast<QWidget *>(tabs));
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("button_box"));
        QCOMPARE(box->standardButtons(), QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        QCOMPARE(box->buttons().size(), 2);
        QCOMPARE(box->orientation(), Qt::Horizontal);
        QCOMPARE(dialog->layout()->itemAt(1)->widget(), static_cast<QWidget *>(box));
        // The form gives its layout no margins, spacing or stretch: the style's apply.
        QDialog plain;
        auto *plain_layout = new QVBoxLayout(&plain);
        auto *layout = qobject_cast<QVBoxLayout *>(dialog->layout());
        QVERIFY(layout);
        QCOMPARE(layout->contentsMargins(), plain_layout->contentsMargins());
        QCOMPARE(layout->spacing(), plain_layout->spacing());
        QCOMPARE(layout->stretch(0), 0);
        QCOMPARE(layout->stretch(1), 0);
        // The form sets nothing else on the dialog or its two widgets: each is as a plain one of
        // its class, with no icon, size limits, size policy, font or style sheet of its own.
        QTabWidget plain_tabs;
        QDialogButtonBox plain_box;
        const QList<std::pair<QWidget *, QWidget *>> plain_pairs{
            {dialog, &plain}, {tabs, &plain_tabs}, {box, &plain_box}};
        for (const auto &[widget, plain_widget] : plain_pairs) {
            // Names the class in the failure message. The string belongs to the class's static
            // meta-object, so it stays valid for as long as the message needs it.
            const char *name = plain_widget->metaObject()->className();
            QVERIFY2(widget->sizePolicy() == plain_widget->sizePolicy(), name);
            QVERIFY2(widget->minimumSize() == plain_widget->minimumSize(), name);
            QVERIFY2(widget->maximumSize() == plain_widget->maximumSize(), name);
            // Two checks, because equal fonts do not prove that none was set: a form could set the
            // very font the widget would inherit. The attribute records that setFont was called
            // with something, the comparison shows the resulting font.
            QVERIFY2(!widget->testAttribute(Qt::WA_SetFont) && widget->font() == plain_widget->font(), name);
            QVERIFY2(widget->styleSheet().isEmpty() && widget->toolTip().isEmpty(), name);
        }
        QVERIFY(!dialog->testAttribute(Qt::WA_SetWindowIcon));
        QCOMPARE(tabs->currentIndex(), 0);
        // The clicks work one after the other on the same dialog because CountingDialog does not
        // close. The counters are read as running totals: 1 and 0 after Save, 1 and 1 after
        // Cancel, so a Cancel that also accepted would show as 2.
        QTest::mouseClick(box->button(QDialogButtonBox::Save), Qt::LeftButton);
        QCOMPARE(dialog->accepted, 1);
        QCOMPARE(dialog->rejected, 0);
        QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dialog->accepted, 1);
        QCOMPARE(dialog->rejected, 1);
    }

    // setupUi ends by connecting the dialog's slots by name: Save reaches the owner's slot named
    // after the button box's accepted signal, Cancel the one named after rejected, once each,
    // beside the dialog's accept and reject.
    void dialog_form_connects_slots_by_name()
    {
        SlotNamedSettingsDialog dialog;
        vantrel::Ui_SettingsDialog ui;
        // The slots are already part of the class when setupUi runs, which is required: the search
        // by name happens during this call, over the button box that has just been named.
        ui.setupUi(&dialog);
        QTest::mouseClick(ui.button_box->button(QDialogButtonBox::Save), Qt::LeftButton);
        // Exactly one, not merely some: if the form connected the slot itself and the connection
        // by name did so too, a single click would count two.
        QCOMPARE(dialog.saved, 1);
        QCOMPARE(dialog.cancelled, 0);
        QCOMPARE(dialog.accepted, 1);
        QTest::mouseClick(ui.button_box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dialog.saved, 1);
        QCOMPARE(dialog.cancelled, 1);
        QCOMPARE(dialog.rejected, 1);
    }

    // The seven rows of the existing-user box from top to bottom, each with a caption on the left
    // and a field on the right. The caption texts include their colons. Row 0 has a combo box as
    // its field, the others have labels that start out empty.
    void cloud_user_rows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        QTest::newRow("0") << 0 << "config_label" << "Config:" << "config_combobox";
        QTest::newRow("1") << 1 << "profile_label" << "Profile:" << "profile_value_label";
        QTest::newRow("2") << 2 << "account_id_label" << "Account id:" << "account_id_value_label";
        QTest::newRow("3") << 3 << "username_label" << "Username:" << "username_value_label";
        QTest::newRow("4") << 4 << "access_key_label" << "Access key ID:" << "access_key_value_label";
        QTest::newRow("5") << 5 << "secret_key_label" << "Secret access key:" << "secret_key_value_label";
        QTest::newRow("6") << 6 << "mfa_device_label" << "MFA device:" << "mfa_device_value_label";
    }
    // Runs once for each row and looks at the two cells of that row: first what they are and what
    // they say, then that the form has left their remaining properties as Qt makes them.
    void cloud_user_rows()
    {
        QFETCH(int, row);
        QFETCH(QString, label);
        QFETCH(QString, caption);
        QFETCH(QString, field);
        vantrel::Ui_SettingsCloudUserWidget ui;
        QWidget top;
        ui.setupUi(&top);
        // Checked first because itemAt() returns null for a row that does not exist, and the next
        // two lines use its result directly.
        QCOMPARE(ui.cloud_conf_fl->rowCount(), 7);
        QWidget *label_widget = ui.cloud_conf_fl->itemAt(row, QFormLayout::LabelRole)->widget();
        QWidget *field_widget = ui.cloud_conf_fl->itemAt(row, QFormLayout::FieldRole)->widget();
        QCOMPARE(label_widget->objectName(), label);
        QCOMPARE(qobject_cast<QLabel *>(label_widget)->text(), caption);
        QCOMPARE(field_widget->objectName(), field);
        // Tells the two kinds of field apart: rows 1 to 6 hold a label, which must be empty, and
        // row 0 holds the combo box. An index of -1 means nothing is chosen, which is the state of
        // a combo box without entries.
        if (auto *value = qobject_cast<QLabel *>(field_widget))
            QVERIFY(value->text().isEmpty());
        else
            QCOMPARE(qobject_cast<QComboBox *>(field_widget)->currentIndex(), -1);
        // The cells keep Qt's defaults: plain font, no wrapping, text that cannot be selected,
        // no buddy, alignment, size policy or size limits of their own (so the values widen
        // with the field column).
        const QLabel plain_label;
        const QComboBox plain_combo;
        for (QWidget *cell : {label_widget, field_widget}) {
            QVERIFY2(!cell->font().bold() && cell->font() == top.font(), qPrintable(cell->objectName()));
            // Picks the plain counterpart of the cell's class. Both sides of the conditional are
            // cast to QWidget because a label and a combo box have no conversion to each other and
            // the expression needs one common type.
            const QWidget &plain_cell = qobject_cast<QComboBox *>(cell) ? static_cast<const QWidget &>(plain_combo)
                                                                        : static_cast<const QWidget &>(plain_label);
            QCOMPARE(cell->minimumSize(), plain_cell.minimumSize());
            QCOMPARE(cell->maximumSize(), plain_cell.maximumSize());
            if (auto *text = qobject_cast<QLabel *>(cell)) {
                QVERIFY2(!text->wordWrap(), qPrintable(cell->objectName()));
                QCOMPARE(text->textInteractionFlags(), plain_label.textInteractionFlags());
                QCOMPARE(text->alignment(), plain_label.alignment());
                QVERIFY(!text->buddy());
                QCOMPARE(text->sizePolicy(), plain_label.sizePolicy());
            } else {
                QCOMPARE(cell->sizePolicy(), plain_combo.sizePolicy());
                QVERIFY(!qobject_cast<QComboBox *>(cell)->isEditable());
            }
        }
    }

    // Goes through the cloud user page with one form built once: the order of the three boxes,
    // their texts, pictures, margins and size policies. Values that the form sets are compared
    // with fixed numbers; the sides and spacings it leaves to the style are compared in
    // existing_user_box_placement().
    void cloud_user_page()
    {
        vantrel::Ui_SettingsCloudUserWidget ui;
        QWidget top;
        ui.setupUi(&top);
        QCOMPARE(ui.verticalLayout_2->count(), 3);
        QCOMPARE(ui.verticalLayout_2->itemAt(0)->widget(), ui.create_aws_acct_group_box);
        QCOMPARE(ui.verticalLayout_2->itemAt(1)->widget(), ui.new_user_group_box);
        QCOMPARE(ui.verticalLayout_2->itemAt(2)->widget(), ui.existing_user_group_box);
        QCOMPARE(ui.verticalLayout_2->spacing(), 5);
        QCOMPARE(ui.verticalLayout_2->contentsMargins().top(), 0);
        QCOMPARE(ui.verticalLayout_2->contentsMargins().bottom(), 0);
        QCOMPARE(ui.create_aws_acct_group_box->title(), QStringLiteral("2) Ready your AWS cloud account"));
        QCOMPARE(ui.new_user_group_box->title(), QStringLiteral("4) Activate AWS user"));
        QCOMPARE(ui.existing_user_group_box->title(), QStringLiteral("AWS Cloud User"));
        QCOMPARE(ui.header_label->text(), QStringLiteral("Takes ~3 minutes. This is a one-time task for all users."));
        QVERIFY(ui.header_label->font().bold());
        // Bold is all the header's font sets: family and size are the page's own.
        QFont bold_page_font = top.font();
        bold_page_font.setBold(true);
        QCOMPARE(ui.header_label->font(), bold_page_font);
        // The same for the existing-user box's heading.
        QCOMPARE(ui.header_label_2->font(), bold_page_font);
        QCOMPARE(ui.header_label_2->text(), QStringLiteral("AWS account and user information"));
        QCOMPARE(ui.create_user_button->text(), QStringLiteral("Activate your AWS user"));
        QVERIFY(!ui.create_user_button->icon().isNull());
        QCOMPARE(ui.license_img_label->minimumSize(), QSize(32, 32));
        QCOMPARE(ui.license_img_label->maximumSize(), QSize(32, 32));
        QVERIFY(!ui.license_img_label->pixmap().isNull());
        QCOMPARE(ui.license_header_hl->count(), 3);
        // The gap is a spacer item, which is neither a widget nor a layout and can be reached just
        // through its index. Index 1 lies between the picture at 0 and the heading at 2.
        QCOMPARE(ui.license_header_hl->itemAt(1)->spacerItem()->sizeHint(), QSize(5, 5));
        QVERIFY(ui.create_aws_acct_desc->openExternalLinks());
        const QString desc = ui.create_aws_acct_desc->text();
        // The whole text, word for word (one paragraph, three line breaks, two links and no other
        // markup): only the two links' hosts are free.
        const QRegularExpression whole_desc(QRegularExpression::anchoredPattern(QStringLiteral(
            "<html><head/><body><p>If you do not have one already; <br/>"
            "<a href=\"https?://[^\"/<>]+/billing/signup\">Create an Amazon Web Services \\(AWS\\) cloud account</a>"
            " for free\\.<br/>Please do not forget to create an admin user for your day-to-day usage\\.<br/>"
            "<a href=\"https?://[^\"/<>]+/setup-guide/#aws-account-creation\">View our step-by-step AWS account creation "
            "guide</a> if you need help\\.</p></body></html>")));
        // A pattern that does not compile matches nothing, so without this check a slip in the
        // expression would be reported as a wrong description text.
        QVERIFY(whole_desc.isValid());
        QVERIFY2(whole_desc.match(desc).hasMatch(), qPrintable(desc));
        QVERIFY(!ui.header_label->wordWrap());
        QCOMPARE(ui.create_user_button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.create_user_button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        {
            // The button keeps a plain button's icon size, size limits and font.
            QWidget plain_page;
            // The button is a child of a page on the stack. It is declared after the page and so
            // destroyed first, taking itself off the page's list of children; in the other order
            // the page would try to delete an object that was never allocated.
            const QPushButton plain_button(&plain_page);
            QCOMPARE(ui.create_user_button->iconSize(), plain_button.iconSize());
            QCOMPARE(ui.create_user_button->minimumSize(), plain_button.minimumSize());
            QCOMPARE(ui.create_user_button->maximumSize(), plain_button.maximumSize());
            QCOMPARE(ui.create_user_button->font(), top.font());
        }
        // The button's picture is the AWS one; the boxes' inner margins as laid down.
        const QImage aws = QPixmap(QStringLiteral(":/rc/img/other/aws.png")).toImage();
        // A missing resource gives a null image, and two null images are equal. This check keeps
        // the comparisons below from passing because neither side has a picture.
        QVERIFY(!aws.isNull());
        // Both sides must be in one format before they are compared, because QImage treats images
        // of different formats as different even when they look alike, and a picture may change
        // format on its way through a pixmap. The icon is asked for the file's own size so that it
        // is not scaled.
        QCOMPARE(ui.create_user_button->icon().pixmap(aws.size()).toImage().convertToFormat(aws.format()), aws);
        QCOMPARE(ui.license_img_label->pixmap().toImage().convertToFormat(aws.format()), aws);
        // The existing-user box's header shows the same picture, at its own size.
        QCOMPARE(ui.license_img_label_2->pixmap().toImage().convertToFormat(aws.format()), aws);
        QCOMPARE(ui.license_img_label_2->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.license_img_label_2->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.header_label_2->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(ui.header_label_2->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.existing_user_group_box->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(ui.existing_user_group_box_header_widget->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(ui.license_header_hl_3->itemAt(1)->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.license_header_hl_3->itemAt(1)->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(ui.step1_vl->contentsMargins().left(), 12);
        QCOMPARE(ui.step1_vl->contentsMargins().top(), 10);
        QCOMPARE(ui.step1_vl->contentsMargins().bottom(), 10);
        QCOMPARE(ui.verticalLayout_3->contentsMargins().top(), 8);
        QCOMPARE(ui.verticalLayout_3->contentsMargins().bottom(), 8);
        QCOMPARE(ui.verticalLayout_3->count(), 1);
        QCOMPARE(ui.verticalLayout_3->itemAt(0)->widget(), ui.create_user_button);
        QCOMPARE(ui.step1_vl->count(), 2);
        QCOMPARE(ui.step1_vl->itemAt(0)->widget(), ui.create_aws_acct_header_widget);
        QCOMPARE(ui.step1_vl->itemAt(1)->widget(), ui.create_aws_acct_desc);
        QCOMPARE(ui.license_header_hl->itemAt(1)->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.license_header_hl->itemAt(1)->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(ui.license_img_label->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.header_label->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(ui.create_aws_acct_group_box->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        // Covers the whole tree, including widgets that are not form members. The cursor is asked
        // through its attribute, because cursor() alone would return an inherited shape and could
        // not tell whether one had been set.
        for (QWidget *w : top.findChildren<QWidget *>())
            QVERIFY2(w->toolTip().isEmpty() && w->styleSheet().isEmpty() && w->statusTip().isEmpty() &&
                         !w->testAttribute(Qt::WA_SetCursor),
                     qPrintable(w->objectName()));
        // The set-up boxes' picture, heading and description keep a plain label's alignment and
        // text handling (links only, nothing to select) and name no buddy.
        {
            const QLabel plain_label;
            for (QLabel *label : {ui.license_img_label, ui.header_label, ui.create_aws_acct_desc}) {
                QCOMPARE(label->alignment(), plain_label.alignment());
                QCOMPARE(label->textInteractionFlags(), plain_label.textInteractionFlags());
                QVERIFY2(!label->buddy(), qPrintable(label->objectName()));
            }
        }
        // The existing-user box: header row, then the seven rows.
        QCOMPARE(ui.verticalLayout->count(), 2);
        QCOMPARE(ui.verticalLayout->itemAt(0)->widget(), ui.existing_user_group_box_header_widget);
        // The rows are nested as a layout, not as a widget, so this item answers layout() and
        // would give null from widget(). It also explains why the form layout's own margins are
        // zero: the box's layout already provides them.
        QCOMPARE(ui.verticalLayout->itemAt(1)->layout(), ui.cloud_conf_fl);
        QCOMPARE(ui.verticalLayout->contentsMargins().top(), 8);
        QCOMPARE(ui.verticalLayout->contentsMargins().bottom(), 8);
        QCOMPARE(ui.license_header_hl_3->count(), 3);
        QCOMPARE(ui.license_header_hl_3->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(ui.license_header_hl_3->itemAt(0)->widget(), ui.license_img_label_2);
        QCOMPARE(ui.license_header_hl_3->itemAt(0)->alignment(), Qt::AlignTop);
        QCOMPARE(ui.license_header_hl_3->itemAt(1)->spacerItem()->sizeHint(), QSize(5, 5));
        QCOMPARE(ui.license_header_hl_3->itemAt(2)->widget(), ui.header_label_2);
        QCOMPARE(ui.license_img_label_2->maximumSize(), QSize(32, 32));
        QVERIFY(!ui.license_img_label_2->pixmap().isNull());
        QVERIFY(!ui.header_label_2->wordWrap());
        QCOMPARE(ui.cloud_conf_fl->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(ui.create_aws_acct_group_box->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.existing_user_group_box->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        // The headers: pictures at the top of their rows and not scaled; nothing grows in height.
        QCOMPARE(ui.license_header_hl->itemAt(0)->widget(), ui.license_img_label);
        QCOMPARE(ui.license_header_hl->itemAt(0)->alignment(), Qt::AlignTop);
        QCOMPARE(ui.license_header_hl->itemAt(2)->widget(), ui.header_label);
        QCOMPARE(ui.license_header_hl->contentsMargins(), QMargins(0, 0, 0, 0));
        QVERIFY(ui.license_img_label->text().isEmpty() && !ui.license_img_label->hasScaledContents());
        QVERIFY(ui.license_img_label_2->text().isEmpty() && !ui.license_img_label_2->hasScaledContents());
        QCOMPARE(ui.license_img_label_2->minimumSize(), QSize(32, 32));
        QVERIFY(!ui.create_aws_acct_desc->wordWrap());
        // The casts give the list one element type. With the members' own classes, group boxes,
        // labels and plain widgets mixed together, the compiler could not work out the type of the
        // braced list.
        for (QWidget *w : {static_cast<QWidget *>(ui.new_user_group_box), static_cast<QWidget *>(ui.create_aws_acct_header_widget),
                           static_cast<QWidget *>(ui.existing_user_group_box_header_widget), static_cast<QWidget *>(ui.header_label),
                           static_cast<QWidget *>(ui.create_aws_acct_desc), static_cast<QWidget *>(ui.license_img_label)})
            QVERIFY2(w->sizePolicy().verticalPolicy() == QSizePolicy::Fixed, qPrintable(w->objectName()));
        // The rows' captions sit left and centred in their rows, the rows at the top left; the
        // values widen with the field column.
        QCOMPARE(ui.cloud_conf_fl->labelAlignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(ui.cloud_conf_fl->formAlignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(ui.cloud_conf_fl->fieldGrowthPolicy(), QFormLayout::AllNonFixedFieldsGrow);
        for (int row = 0; row < ui.cloud_conf_fl->rowCount(); ++row) {
            QVERIFY(qobject_cast<QLabel *>(ui.cloud_conf_fl->itemAt(row, QFormLayout::LabelRole)->widget()));
            QVERIFY(ui.cloud_conf_fl->itemAt(row, QFormLayout::FieldRole)->widget()->sizePolicy().horizontalPolicy()
                    != QSizePolicy::Fixed);
        }
    }

    // Each link of the account description, clicked as a user would, goes to the desktop's web
    // browser with its own address: the label opens them itself, with nothing connected to it.
    void cloud_user_page_links_open_outside()
    {
        // Created before the page so that it is in place for the first click. Its list of opened
        // addresses is what the rest of the test reads: it grows by one when a click hits a link.
        UrlCatcher catcher;
        vantrel::Ui_SettingsCloudUserWidget ui;
        QWidget top;
        ui.setupUi(&top);
        top.show();
        // The page must be laid out on screen first. Before that the label does not have its final
        // width and height, and the positions clicked below would be worked out from the wrong
        // area.
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QLabel *desc = ui.create_aws_acct_desc;
        QList<QUrl> links;
        // Reads the addresses out of the text itself, in reading order, so the test does not
        // repeat them. The count of two guards the search below, which would end at once if the
        // pattern found nothing.
        const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
        for (auto it = href.globalMatch(desc->text()); it.hasNext();)
            links << QUrl(it.next().captured(1));
        QCOMPARE(links.size(), 2);
        // Along the label's lines until both links have been met; a click beside them opens nothing.
        QList<QUrl> distinct;
        // Walks over the label like a fine grid, x at 1, 5, 9 and so on, y at 1, 4, 7 and so on,
        // instead of working out where the links were drawn. Both loops stop as soon as two
        // different addresses have been seen; if one link cannot be hit, they end at the label's
        // edge and the comparison below fails.
        for (int y = 1; y < desc->height() && distinct.size() < links.size(); y += 3)
            for (int x = 1; x < desc->width() && distinct.size() < links.size(); x += 4) {
                // The list's length before the click tells whether this click opened something. It
                // may grow by one at most: two entries would mean that the label opened the link
                // and something else opened it too.
                const qsizetype before = catcher.opened.size();
                QTest::mouseClick(desc, Qt::LeftButton, {}, QPoint(x, y));
                QVERIFY(catcher.opened.size() - before <= 1);
                // A link is many pixels wide, so neighbouring clicks hit it again and again. Only
                // the first hit of each address is kept, which leaves distinct in the order in
                // which the links are met from top to bottom, the same order as in links.
                if (catcher.opened.size() > before && !distinct.contains(catcher.opened.last()))
                    distinct << catcher.opened.last();
            }
        QCOMPARE(distinct, links);
        // Looks at the full list, repeats included. The comparison above would not notice a stray
        // address that was opened after both links had been found by the same click run, or one
        // that differs slightly from the text.
        for (const QUrl &url : std::as_const(catcher.opened))
            QVERIFY2(links.contains(url), qPrintable(url.toString()));
    }

    // The existing-user box as placed: its cells made on the box and set into the form layout
    // in the order they are made, which is not row order; the box's layout and the form layout
    // keep the spacing the style gives layouts made plainly in the same places.
    void existing_user_box_placement()
    {
        // Item indexes in a form layout follow the order of insertion, while rows and roles follow
        // the position. The test ties the two together: item 0 is the username caption in row 3,
        // item 3 is the config caption in row 0. Then it compares the unset margins and spacings
        // with layouts made here.
        vantrel::Ui_SettingsCloudUserWidget ui;
        QWidget top;
        ui.setupUi(&top);
        const QList<std::pair<QWidget *, std::pair<int, QFormLayout::ItemRole>>> made_order{
            {ui.username_label, {3, QFormLayout::LabelRole}},
            {ui.profile_label, {1, QFormLayout::LabelRole}},
            {ui.account_id_label, {2, QFormLayout::LabelRole}},
            {ui.config_label, {0, QFormLayout::LabelRole}},
            {ui.access_key_label, {4, QFormLayout::LabelRole}},
            {ui.config_combobox, {0, QFormLayout::FieldRole}},
            {ui.secret_key_label, {5, QFormLayout::LabelRole}},
            {ui.profile_value_label, {1, QFormLayout::FieldRole}},
            {ui.account_id_value_label, {2, QFormLayout::FieldRole}},
            {ui.username_value_label, {3, QFormLayout::FieldRole}},
            {ui.access_key_value_label, {4, QFormLayout::FieldRole}},
            {ui.secret_key_value_label, {5, QFormLayout::FieldRole}},
            {ui.mfa_device_label, {6, QFormLayout::LabelRole}},
            {ui.mfa_device_value_label, {6, QFormLayout::FieldRole}}};
        QCOMPARE(ui.cloud_conf_fl->count(), int(made_order.size()));
        for (int i = 0; i < made_order.size(); ++i) {
            const auto &[widget, cell] = made_order[i];
            QCOMPARE(ui.cloud_conf_fl->itemAt(i)->widget(), widget);
            QCOMPARE(widget->parentWidget(), static_cast<QWidget *>(ui.existing_user_group_box));
            // Both start with values that no expected cell has, so an index for which the layout
            // reports no position cannot pass as a match left over from initialisation.
            int row = -1;
            QFormLayout::ItemRole role = QFormLayout::SpanningRole;
            ui.cloud_conf_fl->getItemPosition(i, &row, &role);
            QVERIFY2(row == cell.first && role == cell.second, qPrintable(widget->objectName()));
        }

        // Rebuilds the page's nesting without setting anything. The nesting has to be the same
        // because Qt looks up an unset value by place: a layout on a widget asks the style, while
        // a layout inside another layout has no margins and takes its spacing from the layout
        // around it.
        QWidget plain_top;
        auto *plain_page = new QVBoxLayout(&plain_top);
        auto *plain_box = new QGroupBox(&plain_top);
        auto *plain_box_layout = new QVBoxLayout(plain_box);
        auto *plain_header = new QWidget(plain_box);
        auto *plain_row = new QHBoxLayout(plain_header);
        plain_box_layout->addWidget(plain_header);
        auto *plain_form = new QFormLayout();
        plain_form->setWidget(0, QFormLayout::LabelRole, new QLabel(plain_box));
        // The form layout is added without a parent widget and becomes part of the box's layout
        // here. Its spacing is meaningful only after this line, since before it the layout has
        // neither a widget nor a parent layout to take the value from.
        plain_box_layout->addLayout(plain_form);
        plain_page->addWidget(plain_box);
        QCOMPARE(ui.verticalLayout->spacing(), plain_box_layout->spacing());
        QCOMPARE(ui.license_header_hl_3->spacing(), plain_row->spacing());
        QCOMPARE(ui.cloud_conf_fl->horizontalSpacing(), plain_form->horizontalSpacing());
        QCOMPARE(ui.cloud_conf_fl->verticalSpacing(), plain_form->verticalSpacing());
        // The box's side margins are the style's; only top and bottom are the form's 8.
        QCOMPARE(ui.verticalLayout->contentsMargins().left(), plain_box_layout->contentsMargins().left());
        QCOMPARE(ui.verticalLayout->contentsMargins().right(), plain_box_layout->contentsMargins().right());

        // The page and the two set-up boxes: the sides the form leaves unset keep the style's
        // margins, and the boxes keep the style's spacing.
        QCOMPARE(ui.verticalLayout_2->contentsMargins().left(), plain_page->contentsMargins().left());
        QCOMPARE(ui.verticalLayout_2->contentsMargins().right(), plain_page->contentsMargins().right());
        // The left side of this box is missing from the list because the form sets it, to 12, and
        // cloud_user_page() checks that number. The right side is unset, so it has to be the same
        // as in the plain box.
        QCOMPARE(ui.step1_vl->contentsMargins().right(), plain_box_layout->contentsMargins().right());
        QCOMPARE(ui.step1_vl->spacing(), plain_box_layout->spacing());
        QCOMPARE(ui.verticalLayout_3->contentsMargins().left(), plain_box_layout->contentsMargins().left());
        QCOMPARE(ui.verticalLayout_3->contentsMargins().right(), plain_box_layout->contentsMargins().right());
        QCOMPARE(ui.verticalLayout_3->spacing(), plain_box_layout->spacing());
        QCOMPARE(ui.license_header_hl->spacing(), plain_row->spacing());
    }

    // The proxy box row by row. A maximum width of 16777215 is Qt's value for a widget without a
    // limit, so it marks the fields that may grow; the others are capped at 120 or 200. The masked
    // column is true for the two password fields. For the check box the last two columns are not
    // read.
    void network_cells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("max_width");
        QTest::addColumn<bool>("masked");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("host") << 0 << "proxy_host_label" << "Proxy Host:" << "proxy_host_edit" << 16777215 << false
                              << "e.g. proxy.example.com or 192.168.0.10";
        QTest::newRow("port") << 1 << "proxy_port_label" << "Proxy Port:" << "proxy_port_edit" << 120 << false
                              << "e.g. 8080";
        QTest::newRow("user") << 2 << "proxy_user_label" << "User Name:" << "proxy_user_edit" << 200 << false
                              << "(Optional)";
        QTest::newRow("password") << 3 << "proxy_password_label" << "Password:" << "proxy_password_edit" << 200
                                  << true << "(Optional)";
        QTest::newRow("again") << 4 << "proxy_password_repeat_label" << "Password again:"
                               << "proxy_password_repeat_edit" << 200 << true << "(Optional)";
        QTest::newRow("ssh") << 5 << "proxy_custom_ssh_label" << "Custom SSH:" << "proxy_custom_ssh_edit" << 16777215
                             << false << "(Optional) Customized ssh proxy. e.g. -o \"ProxyCommand=nc  ...";
        QTest::newRow("ssl") << 6 << "proxy_disable_ssl_label" << "Bypass SSL\nverification:"
                             << "proxy_disable_ssl_check" << 16777215 << false << "";
    }
    void network_cells()
    {
        QFETCH(int, row);
        QFETCH(QString, label);
        QFETCH(QString, caption);
        QFETCH(QString, field);
        QFETCH(int, max_width);
        QFETCH(bool, masked);
        QFETCH(QString, placeholder);
        vantrel::Ui_SettingsNetworkWidget ui;
        QWidget top;
        ui.setupUi(&top);
        // Seven rows of two cells make 14 items. The count shows that nothing else lies in the
        // grid, such as a second widget put into an occupied cell, which reading the cells one by
        // one would not reveal.
        QCOMPARE(ui.proxy_gl->count(), 14);
        auto *label_widget = qobject_cast<QLabel *>(grid_cell(ui.proxy_gl, row, 0));
        QVERIFY(label_widget);
        QCOMPARE(label_widget->objectName(), label);
        QCOMPARE(label_widget->text(), caption);
        QWidget *field_widget = grid_cell(ui.proxy_gl, row, 1);
        QCOMPARE(field_widget->objectName(), field);
        QCOMPARE(field_widget->maximumWidth(), max_width);
        QCOMPARE(field_widget->maximumHeight(), 16777215);
        if (auto *edit = qobject_cast<QLineEdit *>(field_widget)) {
            // Compares two truth values, so it works both ways: the password fields must hide
            // their text, and the other fields must not. A field wrongly masked fails just like
            // one wrongly left open.
            QCOMPARE(edit->echoMode() == QLineEdit::Password, masked);
            QCOMPARE(edit->placeholderText(), placeholder);
            QVERIFY(edit->text().isEmpty());
            QVERIFY(edit->inputMask().isEmpty());
            // What the user types shows as typed, or in the two password fields as one mask
            // character for each typed one; the field hands on the typed text either way.
            const QString typed = QStringLiteral("pw8080");
            // Types through key events, which pass through a mask, a validator and the length
            // limit as a user's typing does; setText would not show all of these. The six
            // characters also contain letters, so a field that took digits alone would lose the
            // first two.
            QTest::keyClicks(edit, typed);
            QCOMPARE(edit->text(), typed);
            if (masked) {
                // For "pw8080" the field must show six characters, none of them p, w, 8 or 0. The
                // mask character itself is chosen by the style, so the test does not name it.
                QCOMPARE(edit->displayText().size(), typed.size());
                for (const QChar c : edit->displayText())
                    QVERIFY2(!typed.contains(c), qPrintable(edit->displayText()));
            } else {
                QCOMPARE(edit->displayText(), typed);
                QCOMPARE(edit->echoMode(), QLineEdit::Normal);
            }
        } else {
            auto *check = qobject_cast<QCheckBox *>(field_widget);
            QVERIFY(check && !check->isChecked() && check->text().isEmpty());
        }
    }

    // The network page as a whole: header, VPC box and proxy box from top to bottom, and the VPC
    // grid cell by cell. The proxy grid's cells are covered by network_cells().
    void network_page()
    {
        vantrel::Ui_SettingsNetworkWidget ui;
        QWidget top;
        ui.setupUi(&top);
        QCOMPARE(ui.verticalLayout->count(), 3);
        QCOMPARE(ui.verticalLayout->itemAt(0)->widget(), ui.network_header_widget);
        QCOMPARE(ui.verticalLayout->itemAt(1)->widget(), ui.groupBox);
        QCOMPARE(ui.verticalLayout->itemAt(2)->widget(), ui.proxy_group_box);
        QCOMPARE(ui.network_header_label->text(), QStringLiteral("Advanced network security settings"));
        QVERIFY(ui.network_header_label->font().bold());
        QCOMPARE(ui.license_header_hl_2->contentsMargins(), QMargins(0, 5, 0, 5));
        QCOMPARE(ui.network_img_label->minimumSize(), QSize(32, 32));
        QCOMPARE(ui.network_img_label->maximumSize(), QSize(32, 32));
        QVERIFY(ui.network_img_label->text().isEmpty());
        QCOMPARE(ui.network_header_widget->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QVERIFY(!ui.network_img_label->pixmap().isNull());
        // The network picture itself, not just any picture of the resources.
        const QImage network = QPixmap(QStringLiteral(":/rc/img/other/network.png")).toImage();
        QVERIFY(!network.isNull());
        // Makes sure the two resource pictures differ at all. If they were the same image, the
        // comparison below could not show which of them the form had used.
        QVERIFY(network != QPixmap(QStringLiteral(":/rc/img/other/aws.png")).toImage());
        QCOMPARE(ui.network_img_label->pixmap().toImage().convertToFormat(network.format()), network);
        // The picture keeps its own size: the label does not scale it.
        QVERIFY(!ui.network_img_label->hasScaledContents());
        QCOMPARE(ui.license_header_hl_2->count(), 3);
        QCOMPARE(ui.license_header_hl_2->itemAt(1)->spacerItem()->sizeHint(), QSize(5, 20));
        QVERIFY(!ui.network_header_label->wordWrap());
        QCOMPARE(grid_cell(ui.vpc_gl, 0, 0), ui.aws_vpc_label);
        QCOMPARE(grid_cell(ui.vpc_gl, 0, 1), ui.aws_vpc_edit);
        QCOMPARE(grid_cell(ui.vpc_gl, 1, 0), ui.aws_subnet_label);
        QCOMPARE(grid_cell(ui.vpc_gl, 1, 1), ui.aws_subnet_edit);
        // Asking for both columns of row 2 shows that the note covers them, because a spanning
        // item is returned for each of its cells. The block below reads the span itself: row 2,
        // column 0, one row high, two columns wide.
        QCOMPARE(grid_cell(ui.vpc_gl, 2, 0), ui.aws_vpc_note_label);
        QCOMPARE(grid_cell(ui.vpc_gl, 2, 1), ui.aws_vpc_note_label);
        {
            int row = -1, column = -1, row_span = 0, column_span = 0;
            ui.vpc_gl->getItemPosition(ui.vpc_gl->indexOf(ui.aws_vpc_note_label), &row, &column, &row_span, &column_span);
            QCOMPARE(QList<int>({row, column, row_span, column_span}), QList<int>({2, 0, 1, 2}));
        }
        QVERIFY(ui.aws_vpc_edit->text().isEmpty());
        QVERIFY(ui.aws_subnet_edit->text().isEmpty());
        QCOMPARE(ui.aws_vpc_edit->placeholderText(), QStringLiteral("e.g. vpc-01abc123abc123zbc123"));
        QCOMPARE(ui.aws_subnet_edit->placeholderText(), QStringLiteral("e.g. subnet-01abc123abc123abc"));
        // The length pins down what is easily lost when the text is edited: the two spaces after
        // "nc" and the three separate full stops. With one space it would be 61 characters, with a
        // single ellipsis character 60.
        QCOMPARE(ui.proxy_custom_ssh_edit->placeholderText().size(), 62);
    }

    // The header row and the VPC box as placed: the picture held at the top and fixed, the gap
    // fixed, the title one fixed-height line; the grid filled subnet first; the page's items
    // without stretch or alignment; nothing else set on the page or the box's widgets.
    void network_header_and_vpc_box_layout()
    {
        vantrel::Ui_SettingsNetworkWidget ui;
        QWidget top;
        // Policy and font are taken from this very widget before setupUi runs, so the comparisons
        // afterwards show directly that the form has changed neither.
        const QSizePolicy plain_widget = top.sizePolicy();
        const QFont plain_font = top.font();
        ui.setupUi(&top);
        QCOMPARE(top.sizePolicy(), plain_widget);
        QCOMPARE(top.font(), plain_font);
        QCOMPARE(top.minimumSize(), QSize(0, 0));
        QCOMPARE(top.maximumSize(), QSize(16777215, 16777215));
        QVERIFY(top.styleSheet().isEmpty());

        QCOMPARE(ui.license_header_hl_2->itemAt(0)->widget(), ui.network_img_label);
        QCOMPARE(ui.license_header_hl_2->itemAt(0)->alignment(), Qt::AlignTop);
        QCOMPARE(ui.license_header_hl_2->stretch(0), 0);
        // spacerItem() returns null when the item holds a widget or a layout, so the pointer is
        // checked before its policy is read. A fixed width keeps the picture and the title at the
        // same distance however wide the page becomes.
        QSpacerItem *gap = ui.license_header_hl_2->itemAt(1)->spacerItem();
        QVERIFY(gap);
        QCOMPARE(gap->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(gap->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(ui.license_header_hl_2->itemAt(2)->widget(), ui.network_header_label);
        QCOMPARE(ui.license_header_hl_2->itemAt(2)->alignment(), Qt::Alignment());
        QCOMPARE(ui.license_header_hl_2->stretch(2), 0);
        QCOMPARE(ui.network_img_label->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.network_img_label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.network_header_label->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(ui.network_header_label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.network_header_widget->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        // The title's font is the page's own with bold on: no family or size of its own.
        QFont bold_font = plain_font;
        bold_font.setBold(true);
        QCOMPARE(ui.network_header_label->font(), bold_font);
        QCOMPARE(ui.network_header_label->font().family(), plain_font.family());
        QCOMPARE(ui.network_header_label->font().pointSizeF(), plain_font.pointSizeF());
        // The picture is the only one held to a size; the header and its title are not.
        for (QWidget *w : {static_cast<QWidget *>(ui.network_header_widget), static_cast<QWidget *>(ui.network_header_label)}) {
            QCOMPARE(w->minimumSize(), QSize(0, 0));
            QCOMPARE(w->maximumSize(), QSize(16777215, 16777215));
        }

        for (int i = 0; i < ui.verticalLayout->count(); ++i) {
            QCOMPARE(ui.verticalLayout->stretch(i), 0);
            QCOMPARE(ui.verticalLayout->itemAt(i)->alignment(), Qt::Alignment());
        }

        // The order of creation, which is also the order of the grid's item indexes. It differs
        // from what the user sees: the subnet caption comes first here but sits in row 1, under
        // the VPC caption in row 0.
        const QList<QWidget *> made_order{ui.aws_subnet_label, ui.aws_vpc_label, ui.aws_subnet_edit, ui.aws_vpc_edit,
                                          ui.aws_vpc_note_label};
        QCOMPARE(ui.vpc_gl->count(), int(made_order.size()));
        for (int i = 0; i < made_order.size(); ++i) {
            QCOMPARE(ui.vpc_gl->itemAt(i)->widget(), made_order[i]);
            QCOMPARE(ui.vpc_gl->itemAt(i)->alignment(), Qt::Alignment());
            QWidget *w = made_order[i];
            QCOMPARE(w->parentWidget(), static_cast<QWidget *>(ui.groupBox));
            QCOMPARE(w->minimumSize(), QSize(0, 0));
            QCOMPARE(w->maximumSize(), QSize(16777215, 16777215));
            QCOMPARE(w->font(), plain_font);
            QVERIFY2(w->toolTip().isEmpty() && w->styleSheet().isEmpty(), qPrintable(w->objectName()));
            // No size policy or alignment of their own: those of a plain widget of the class.
            if (auto *label = qobject_cast<QLabel *>(w)) {
                QVERIFY2(!label->buddy(), qPrintable(w->objectName()));
                const QLabel plain_label;
                QCOMPARE(label->sizePolicy(), plain_label.sizePolicy());
                QCOMPARE(label->alignment(), plain_label.alignment());
            } else {
                auto *edit = qobject_cast<QLineEdit *>(w);
                QVERIFY(edit);
                const QLineEdit plain_edit;
                QCOMPARE(edit->sizePolicy(), plain_edit.sizePolicy());
                QCOMPARE(edit->alignment(), plain_edit.alignment());
            }
        }
        QVERIFY(!ui.aws_vpc_note_label->wordWrap());
        // The box itself gets its title and nothing else.
        {
            const QGroupBox plain_group;
            QCOMPARE(ui.groupBox->sizePolicy(), plain_group.sizePolicy());
            QCOMPARE(ui.groupBox->minimumSize(), plain_group.minimumSize());
            QCOMPARE(ui.groupBox->maximumSize(), plain_group.maximumSize());
            QCOMPARE(ui.groupBox->alignment(), plain_group.alignment());
            QCOMPARE(ui.groupBox->isFlat(), plain_group.isFlat());
            QCOMPARE(ui.groupBox->isCheckable(), plain_group.isCheckable());
            QCOMPARE(ui.groupBox->font(), plain_font);
            QVERIFY(ui.groupBox->toolTip().isEmpty() && ui.groupBox->styleSheet().isEmpty());
        }

        // The page layout, the header row's spacing and the VPC grid keep what the style gives
        // layouts made plainly in the same places: the form sets none of them.
        QWidget plain_top;
        auto *plain_page = new QVBoxLayout(&plain_top);
        QWidget *plain_header = new QWidget(&plain_top);
        auto *plain_row = new QHBoxLayout(plain_header);
        QGroupBox *plain_box = new QGroupBox(&plain_top);
        auto *plain_grid = new QGridLayout(plain_box);
        plain_grid->addWidget(new QLabel(plain_box), 0, 0);
        plain_page->addWidget(plain_header);
        plain_page->addWidget(plain_box);
        QCOMPARE(ui.verticalLayout->contentsMargins(), plain_page->contentsMargins());
        QCOMPARE(ui.verticalLayout->spacing(), plain_page->spacing());
        QCOMPARE(ui.license_header_hl_2->spacing(), plain_row->spacing());
        grid_is_plain(ui.vpc_gl, plain_grid, 3, 2);
    }

    // The proxy box as placed: its widgets enter the grid in the order they are made, each in
    // one cell of the box without alignment; the box, its grid and its widgets carry nothing of
    // their own beyond what the form gives them, so the style's defaults apply.
    void network_proxy_box_layout()
    {
        vantrel::Ui_SettingsNetworkWidget ui;
        QWidget top;
        ui.setupUi(&top);
        QCOMPARE(ui.proxy_group_box->parentWidget(), &top);
        QVERIFY(!ui.proxy_group_box->isFlat());
        QVERIFY(!ui.proxy_group_box->isCheckable());
        QCOMPARE(ui.proxy_group_box->layout(), ui.proxy_gl);

        // A grid made plainly in a plain box inside a page, under the same style, is what
        // "nothing set" means.
        QWidget plain_top;
        // The box is on the stack and also a child of plain_top. It is declared second and
        // therefore destroyed first, so the page no longer lists it as a child when its own turn
        // comes.
        QGroupBox plain_box(&plain_top);
        auto *plain_grid = new QGridLayout(&plain_box);
        plain_grid->addWidget(new QLabel(&plain_box), 0, 0);
        grid_is_plain(ui.proxy_gl, plain_grid, 7, 2);
        // A failed comparison inside grid_is_plain returns from that function alone. Without this
        // check the test would carry on with a grid already known to be wrong and report further
        // failures that follow from the first.
        if (QTest::currentTestFailed())
            return;

        // Inputs and captions are mixed in the order of creation: item 0 is the host field, while
        // its caption is item 4. The position on the page comes from the row and column, which
        // network_cells() checks.
        const QList<QWidget *> made_order{ui.proxy_host_edit,       ui.proxy_user_label,
                                          ui.proxy_password_label,  ui.proxy_custom_ssh_edit,
                                          ui.proxy_host_label,      ui.proxy_port_label,
                                          ui.proxy_password_edit,   ui.proxy_password_repeat_label,
                                          ui.proxy_disable_ssl_label, ui.proxy_password_repeat_edit,
                                          ui.proxy_custom_ssh_label, ui.proxy_port_edit,
                                          ui.proxy_user_edit,       ui.proxy_disable_ssl_check};
        QCOMPARE(ui.proxy_gl->count(), int(made_order.size()));
        const QLabel plain_label;
        const QLineEdit plain_edit;
        const QCheckBox plain_check;
        const QFont plain_font = top.font();
        for (int i = 0; i < made_order.size(); ++i) {
            QWidget *w = made_order[i];
            QCOMPARE(ui.proxy_gl->itemAt(i)->widget(), w);
            QCOMPARE(ui.proxy_gl->itemAt(i)->alignment(), Qt::Alignment());
            // The spans start at 0, a value no placed item has, so the check for 1 by 1 cannot
            // succeed on values that getItemPosition did not write.
            int row = -1, column = -1, row_span = 0, column_span = 0;
            ui.proxy_gl->getItemPosition(i, &row, &column, &row_span, &column_span);
            QVERIFY2(row_span == 1 && column_span == 1, qPrintable(w->objectName()));
            // Labels on the left, inputs on the right.
            QCOMPARE(column, qobject_cast<QLabel *>(w) ? 0 : 1);
            QCOMPARE(w->parentWidget(), static_cast<QWidget *>(ui.proxy_group_box));
            QCOMPARE(w->minimumSize(), QSize(0, 0));
            QCOMPARE(w->font(), plain_font);
            QVERIFY2(w->toolTip().isEmpty() && w->styleSheet().isEmpty(), qPrintable(w->objectName()));
            // The label and line edit cases are compared with one plain widget of each class, made
            // before the loop. What is neither of the two is the check box, which the last branch
            // compares by its size policy.
            if (auto *label = qobject_cast<QLabel *>(w)) {
                QCOMPARE(label->sizePolicy(), plain_label.sizePolicy());
                QCOMPARE(label->alignment(), plain_label.alignment());
                QVERIFY2(!label->wordWrap() && !label->buddy(), qPrintable(w->objectName()));
                QCOMPARE(label->frameShape(), plain_label.frameShape());
            } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                QCOMPARE(edit->sizePolicy(), plain_edit.sizePolicy());
                QCOMPARE(edit->alignment(), plain_edit.alignment());
                QCOMPARE(edit->hasFrame(), plain_edit.hasFrame());
                QVERIFY2(!edit->isReadOnly() && !edit->validator(), qPrintable(w->objectName()));
            } else {
                QCOMPARE(w->sizePolicy(), plain_check.sizePolicy());
            }
        }
        // Any text goes into the port field: the form puts no mask or validator on it.
        QTest::keyClicks(ui.proxy_port_edit, QStringLiteral("80 a:"));
        QCOMPARE(ui.proxy_port_edit->text(), QStringLiteral("80 a:"));
    }

    // Laid out on a page that grows wider: the port field stays narrow and the name and password
    // fields stay at their width, while the host and custom SSH fields take the extra width of
    // their column.
    void network_fields_on_a_wider_page()
    {
        vantrel::Ui_SettingsNetworkWidget ui;
        QWidget top;
        ui.setupUi(&top);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        const QList<QLineEdit *> capped{ui.proxy_port_edit, ui.proxy_user_edit, ui.proxy_password_edit,
                                        ui.proxy_password_repeat_edit};
        // The limits in the same order as the fields in capped. The two lists are read by the same
        // index, so an entry added to one needs its partner in the other.
        const QList<int> caps{120, 200, 200, 200};
        QHash<QLineEdit *, int> narrow;
        // The order of the widths matters. The first pass, at the form's own width, stores how
        // wide the two growing fields are, and the second compares with it; the other way round
        // there would be no stored width and value() would give 0.
        for (int width : {601, 1400}) {
            top.resize(width, 460);
            // Resizing alone may leave the new geometry pending. Activating the layout and
            // handling the waiting events makes the fields take their final widths before they are
            // read.
            top.layout()->activate();
            QCoreApplication::processEvents();
            for (int i = 0; i < capped.size(); ++i)
                QVERIFY2(capped[i]->width() <= caps[i], qPrintable(capped[i]->objectName()));
            for (QLineEdit *edit : {ui.proxy_host_edit, ui.proxy_custom_ssh_edit}) {
                if (width == 601) {
                    narrow.insert(edit, edit->width());
                    continue;
                }
                // The page grows by 1400 - 601 = 799 pixels. The captions and the margins keep
                // their widths, so nearly all of it should reach these two fields; asking for 700
                // leaves room for differences between styles and still fails if the column were
                // held to the 200 of its neighbours.
                QVERIFY2(edit->width() >= narrow.value(edit) + 700, qPrintable(edit->objectName()));
                QVERIFY2(edit->width() > 200, qPrintable(edit->objectName()));
            }
        }
    }

    // Without its picture the header's image label shows nothing and keeps its size; the form
    // is built all the same and reports nothing.
    void network_page_without_picture()
    {
        // Takes the resources away for the length of this test and puts them back in its
        // destructor. A failing check returns from the test at once, and the destructor still
        // runs, so the tests that follow find their pictures again.
        struct Unregistered {
            Unregistered() { Q_CLEANUP_RESOURCE(vantrel); }
            ~Unregistered() { Q_INIT_RESOURCE(vantrel); }
        } unregistered;
        // Proves that the resource is really gone. If it were still registered somewhere, the rest
        // of the test would run with the picture present and say nothing about its absence.
        QVERIFY(!QFile::exists(QStringLiteral(":/rc/img/other/network.png")));
        // Set before the form is built and matching any text, so a single warning from Qt or from
        // the form during setupUi fails the test. This is how "reports nothing" is checked.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        vantrel::Ui_SettingsNetworkWidget ui;
        QWidget top;
        ui.setupUi(&top);
        QVERIFY(ui.network_img_label->pixmap().isNull());
        QVERIFY(ui.network_img_label->text().isEmpty());
        QCOMPARE(ui.network_img_label->minimumSize(), QSize(32, 32));
        QCOMPARE(ui.network_img_label->maximumSize(), QSize(32, 32));
        QCOMPARE(ui.network_header_label->text(), QStringLiteral("Advanced network security settings"));
        QCOMPARE(ui.proxy_gl->count(), 14);
    }

    // However large or small the page is made, the picture keeps its 32 by 32 and the header
    // row and its title keep their height; the title stays on one line.
    void network_header_under_resizing_data()
    {
        // Each row is a size the page is changed to after it has first been laid out at the form's
        // 601 by 460. The default QSize is invalid and counts as empty, which stands for the
        // smallest size and is worked out in the test, since it depends on the style and the font.
        QTest::addColumn<QSize>("size");  // empty: the smallest size the page's layout allows
        QTest::newRow("larger") << QSize(1400, 1000);
        QTest::newRow("smallest") << QSize();
        QTest::newRow("narrower") << QSize(470, 460);
        QTest::newRow("taller only") << QSize(601, 1200);
    }
    void network_header_under_resizing()
    {
        QFETCH(QSize, size);
        vantrel::Ui_SettingsNetworkWidget ui;
        QWidget top;
        ui.setupUi(&top);
        top.show();
        top.layout()->activate();
        // Both heights are read at the form's own size and serve as the measure after the resize.
        // The layout is activated first because heights read before that would not yet be those
        // the layout gives.
        const int header_height = ui.network_header_widget->height();
        const int title_height = ui.network_header_label->height();
        QCOMPARE(ui.network_img_label->size(), QSize(32, 32));
        const QSize wanted = size.isEmpty() ? top.minimumSizeHint() : size;
        // A requested size equal to the starting one would change nothing, and the comparisons
        // below would pass without testing anything. This matters for the smallest size, which is
        // not known in advance.
        QVERIFY(wanted != QSize(601, 460));
        top.resize(wanted);
        top.layout()->activate();
        // A page does not shrink below what its layout needs, so a size that is too small would be
        // raised silently. This check makes such a row fail instead of testing a size other than
        // the one it names.
        QCOMPARE(top.size(), wanted);
        QCOMPARE(ui.network_img_label->size(), QSize(32, 32));
        QCOMPARE(ui.network_header_widget->height(), header_height);
        QCOMPARE(ui.network_header_label->height(), title_height);
        // Links three values: the title's height is what it asks for, and that is the height of
        // one line in its font. A title wrapped onto two lines would ask for about twice as much.
        QCOMPARE(title_height, ui.network_header_label->sizeHint().height());
        QCOMPARE(ui.network_header_label->sizeHint().height(), ui.network_header_label->fontMetrics().height());
    }

    // Tab goes down the page although the widgets are made in another order.
    void network_focus_chain()
    {
        vantrel::Ui_SettingsNetworkWidget ui;
        QWidget top;
        ui.setupUi(&top);
        // Eight steps from the VPC field reach the last input of the page. The subnet field comes
        // first although it was made before the VPC field, which shows that the form sets the
        // order explicitly. Labels and boxes do not appear, as focus_chain passes over them.
        QCOMPARE(focus_chain(ui.aws_vpc_edit, 8),
                 QStringList({"aws_subnet_edit", "proxy_host_edit", "proxy_port_edit", "proxy_user_edit",
                              "proxy_password_edit", "proxy_password_repeat_edit", "proxy_custom_ssh_edit",
                              "proxy_disable_ssl_check"}));
    }

    // Without a tab order the S3 field, made first, comes before the database field.
    void mlflow_focus_chain()
    {
        vantrel::Ui_SettingsMlflowConfWidget ui;
        QWidget top;
        ui.setupUi(&top);
        QCOMPARE(focus_chain(ui.s3_uri_line_edit, 1), QStringList({"db_connection_str_line_edit"}));
    }

    // What lies in which cell of the MLflow box. An empty text in a row means that this test does
    // not compare one: the header is no label, the fields are looked at for their placeholders,
    // and the note's long text is checked in quoted_texts() and mlflow_page().
    void mlflow_cells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("header") << 0 << 0 << "mlflow_header_widget" << "";
        QTest::newRow("db label") << 1 << 0 << "db_connection_str_label" << "Mlflow DB Connection String:";
        QTest::newRow("db field") << 1 << 1 << "db_connection_str_line_edit" << "";
        QTest::newRow("s3 label") << 2 << 0 << "s3_uri_label" << "S3 Artifact Store Uri:";
        QTest::newRow("s3 field") << 2 << 1 << "s3_uri_line_edit" << "";
        QTest::newRow("note") << 3 << 0 << "mlflow_note_label" << "";
    }
    void mlflow_cells()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, name);
        QFETCH(QString, text);
        vantrel::Ui_SettingsMlflowConfWidget ui;
        QWidget top;
        ui.setupUi(&top);
        QWidget *cell = grid_cell(ui.gridLayout, row, column);
        QVERIFY(cell);
        QCOMPARE(cell->objectName(), name);
        // A row without an expected text is skipped here instead of being compared with the empty
        // string, otherwise the row for the note would fail.
        if (auto *label = qobject_cast<QLabel *>(cell); label && !text.isEmpty())
            QCOMPARE(label->text(), text);
        if (auto *edit = qobject_cast<QLineEdit *>(cell))
            QVERIFY(edit->text().isEmpty() && !edit->placeholderText().isEmpty());
    }

    // The MLflow page with its one box: the note at the bottom, the header across the top, the
    // picture and the placeholders. The variables for row, column and spans are filled twice,
    // first for the note and then for the header.
    void mlflow_page()
    {
        vantrel::Ui_SettingsMlflowConfWidget ui;
        QWidget top;
        ui.setupUi(&top);
        QCOMPARE(ui.verticalLayout->count(), 1);
        QCOMPARE(ui.mlflow_group_box->title(), QStringLiteral("Mlflow (Optional)"));
        const QString note = ui.mlflow_note_label->text();
        // The length catches a single character added or lost between the parts that are compared
        // word for word below. The two line breaks are the ones before the two list points, each
        // preceded by a space that counts too.
        QCOMPARE(note.size(), 437);
        QVERIFY(note.startsWith(QStringLiteral("Notes: \n- Please use this section")));
        QCOMPARE(note.count(QLatin1Char('\n')), 2);
        QVERIFY(note.contains(QStringLiteral("artifact store. \n- S3 Artifact Uri")));
        QVERIFY(ui.mlflow_note_label->wordWrap());
        const int note_index = ui.gridLayout->indexOf(ui.mlflow_note_label);
        // The alignment belongs to the layout item and not to the label, so it is read through the
        // item's index. With it the note stays at the upper edge of its row when the row is higher
        // than the text.
        QCOMPARE(ui.gridLayout->itemAt(note_index)->alignment(), Qt::AlignTop);
        int r, c, row_span, column_span;
        ui.gridLayout->getItemPosition(note_index, &r, &c, &row_span, &column_span);
        QCOMPARE(column_span, 2);
        QVERIFY(ui.db_connection_str_line_edit->placeholderText().startsWith(QStringLiteral("e.g. postgresql://")));
        QVERIFY(ui.db_connection_str_line_edit->placeholderText().contains(QStringLiteral(":5432/")));
        QVERIFY(ui.s3_uri_line_edit->placeholderText().startsWith(QStringLiteral("e.g. s3://")));
        QCOMPARE(ui.mlflow_header_label->text(), QStringLiteral("Shared Mlflow database settings"));
        QVERIFY(ui.mlflow_header_label->font().bold());
        QVERIFY(!ui.mlflow_header_label->wordWrap());
        QCOMPARE(ui.mlflow_img_label->maximumSize(), QSize(32, 32));
        QCOMPARE(ui.mlflow_img_label->minimumSize(), QSize(32, 32));
        QVERIFY(ui.s3_uri_line_edit->placeholderText().endsWith(QLatin1Char('/')));
        QVERIFY(!ui.mlflow_img_label->hasScaledContents());
        QVERIFY(ui.mlflow_img_label->text().isEmpty());
        const QImage mlflow = QPixmap(QStringLiteral(":/rc/img/toolbar/mlflow.png")).toImage();
        QVERIFY(!mlflow.isNull());
        QCOMPARE(ui.mlflow_img_label->pixmap().toImage().convertToFormat(mlflow.format()), mlflow);
        ui.gridLayout->getItemPosition(ui.gridLayout->indexOf(ui.mlflow_header_widget), &r, &c, &row_span, &column_span);
        QCOMPARE(r, 0);
        QCOMPARE(column_span, 2);
        QCOMPARE(ui.gridLayout->itemAt(ui.gridLayout->indexOf(ui.mlflow_header_widget))->alignment(), Qt::Alignment());
        QCOMPARE(ui.mlflow_header_widget->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.mlflow_note_label->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
        QVERIFY(!ui.mlflow_img_label->hasScaledContents());
        QVERIFY(!ui.mlflow_img_label->pixmap().isNull());
        QCOMPARE(ui.license_header_hl_2->count(), 3);
        QCOMPARE(ui.license_header_hl_2->contentsMargins(), QMargins(0, 5, 0, 5));
        QCOMPARE(ui.license_header_hl_2->itemAt(1)->spacerItem()->sizeHint(), QSize(5, 20));

        // The page layout and the box's grid keep what the style gives layouts made plainly in
        // the same places: the form sets no margins, spacing or stretch on them.
        QWidget plain_top;
        auto *plain_page = new QVBoxLayout(&plain_top);
        auto *plain_box = new QGroupBox(&plain_top);
        auto *plain_grid = new QGridLayout(plain_box);
        plain_grid->addWidget(new QLabel(plain_box), 0, 0);
        // This row layout needs a widget of its own inside the box so that its spacing is looked
        // up as for a header row on a widget. The widget is not put into the grid, since the
        // spacing does not depend on that.
        auto *plain_row = new QHBoxLayout(new QWidget(plain_box));
        plain_page->addWidget(plain_box);
        QCOMPARE(ui.verticalLayout->contentsMargins(), plain_page->contentsMargins());
        QCOMPARE(ui.verticalLayout->spacing(), plain_page->spacing());
        QCOMPARE(ui.license_header_hl_2->spacing(), plain_row->spacing());
        grid_is_plain(ui.gridLayout, plain_grid, 4, 2);
    }

    // The order in which the cells enter the grid, and the header row's image at the top with a
    // fixed gap before the title: a form saved again from the designer must keep both.
    void mlflow_grid_order_and_header_row()
    {
        vantrel::Ui_SettingsMlflowConfWidget ui;
        QWidget top;
        ui.setupUi(&top);
        // Lists the grid's items by index, which follows the order in which they were added. The
        // header, at the top of the page, is the last of the six.
        QStringList entered;
        for (int i = 0; i < ui.gridLayout->count(); ++i)
            entered << ui.gridLayout->itemAt(i)->widget()->objectName();
        // The extra round brackets belong to the macro, not to the list: QCOMPARE would otherwise
        // take each comma inside the braces as the start of another argument.
        QCOMPARE(entered, (QStringList{"mlflow_note_label", "db_connection_str_label", "s3_uri_line_edit",
                                       "db_connection_str_line_edit", "s3_uri_label", "mlflow_header_widget"}));
        QCOMPARE(ui.mlflow_header_widget->parentWidget(), static_cast<QWidget *>(ui.mlflow_group_box));
        QCOMPARE(ui.license_header_hl_2->itemAt(0)->widget(), static_cast<QWidget *>(ui.mlflow_img_label));
        QCOMPARE(ui.license_header_hl_2->itemAt(0)->alignment(), Qt::AlignTop);
        QCOMPARE(ui.license_header_hl_2->stretch(0), 0);
        QSpacerItem *gap = ui.license_header_hl_2->itemAt(1)->spacerItem();
        QVERIFY(gap);
        QCOMPARE(gap->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(gap->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(ui.license_header_hl_2->itemAt(2)->widget(), static_cast<QWidget *>(ui.mlflow_header_label));
        QCOMPARE(ui.license_header_hl_2->itemAt(2)->alignment(), Qt::Alignment());
        QCOMPARE(ui.mlflow_img_label->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.mlflow_img_label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.mlflow_header_label->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(ui.mlflow_header_label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }

    // The header title's font is the page's own with bold on, nothing more; each widget hangs
    // where the user sees it (the fields in the box, the picture and title in the header); the
    // two placeholders show a whole example of each address.
    void mlflow_widgets_as_made()
    {
        vantrel::Ui_SettingsMlflowConfWidget ui;
        QWidget top;
        // Read before setupUi, so that it is the untouched font of the page even if the form
        // should change it.
        const QFont plain_font = top.font();
        ui.setupUi(&top);
        QFont bold_font = plain_font;
        bold_font.setBold(true);
        QCOMPARE(ui.mlflow_header_label->font(), bold_font);
        QCOMPARE(ui.mlflow_header_label->font().family(), plain_font.family());
        QCOMPARE(ui.mlflow_header_label->font().pointSizeF(), plain_font.pointSizeF());
        QCOMPARE(ui.mlflow_group_box->parentWidget(), &top);
        for (QWidget *w : {static_cast<QWidget *>(ui.mlflow_note_label), static_cast<QWidget *>(ui.db_connection_str_label),
                           static_cast<QWidget *>(ui.s3_uri_line_edit), static_cast<QWidget *>(ui.db_connection_str_line_edit),
                           static_cast<QWidget *>(ui.s3_uri_label), static_cast<QWidget *>(ui.mlflow_header_widget)})
            QCOMPARE(w->parentWidget(), static_cast<QWidget *>(ui.mlflow_group_box));
        // The picture and the title hang on the header widget, while the other widgets hang on the
        // box. A widget's parent decides what it is shown in and deleted with, and the layouts
        // alone would not tell the two apart.
        QCOMPARE(ui.mlflow_img_label->parentWidget(), ui.mlflow_header_widget);
        QCOMPARE(ui.mlflow_header_label->parentWidget(), ui.mlflow_header_widget);
        QCOMPARE(ui.mlflow_header_widget->layout(), ui.license_header_hl_2);
        QCOMPARE(ui.license_header_hl_2->stretch(2), 0);
        QCOMPARE(ui.mlflow_note_label->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(ui.mlflow_note_label->sizePolicy().horizontalStretch(), 0);
        QCOMPARE(ui.mlflow_note_label->sizePolicy().verticalStretch(), 0);
        QCOMPARE(ui.mlflow_header_widget->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        // The whole placeholder must have the shape user:password@host:5432/database after its
        // prefix. No part may be empty or contain a separator, so a cut-off or merged example
        // fails, while the sample names themselves can be changed freely.
        const QRegularExpression db(QStringLiteral("^e\\.g\\. postgresql://[^:@/ ]+:[^:@/ ]+@[^:@/ ]+:5432/[^:@/ ]+$"));
        QVERIFY2(db.match(ui.db_connection_str_line_edit->placeholderText()).hasMatch(),
                 qPrintable(ui.db_connection_str_line_edit->placeholderText()));
        // Accepts one bucket name followed by a single slash at the very end. A path after the
        // bucket would not match, because the name may not contain a slash.
        const QRegularExpression s3(QStringLiteral("^e\\.g\\. s3://[^/ ]+/$"));
        QVERIFY2(s3.match(ui.s3_uri_line_edit->placeholderText()).hasMatch(), qPrintable(ui.s3_uri_line_edit->placeholderText()));
    }

    // Every size policy the cloud user, network header and MLflow forms set, whole: the two policies given, no
    // stretch either way, and the height-for-width flag of a plain widget of the class.
    void page_size_policies_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        // The policies are stored as plain integers because the columns are declared as int;
        // page_size_policies() casts them back. The two constants have the type the columns need,
        // so the rows can stream them directly.
        const int preferred = QSizePolicy::Preferred;
        const int fixed = QSizePolicy::Fixed;
        const QString cloud = QStringLiteral("account_layout");
        const QString mlflow = QStringLiteral("tracker_layout");
        const QString network = QStringLiteral("proxy_layout");
        QTest::newRow("account box") << cloud << "create_aws_acct_group_box" << preferred << fixed;
        QTest::newRow("account header") << cloud << "create_aws_acct_header_widget" << preferred << fixed;
        QTest::newRow("account picture") << cloud << "license_img_label" << fixed << fixed;
        QTest::newRow("account title") << cloud << "header_label" << preferred << fixed;
        QTest::newRow("account text") << cloud << "create_aws_acct_desc" << preferred << fixed;
        QTest::newRow("activate box") << cloud << "new_user_group_box" << preferred << fixed;
        QTest::newRow("activate button") << cloud << "create_user_button" << fixed << fixed;
        QTest::newRow("user box") << cloud << "existing_user_group_box" << preferred << fixed;
        QTest::newRow("user header") << cloud << "existing_user_group_box_header_widget" << preferred << fixed;
        QTest::newRow("user picture") << cloud << "license_img_label_2" << fixed << fixed;
        QTest::newRow("user title") << cloud << "header_label_2" << preferred << fixed;
        QTest::newRow("network header") << network << "network_header_widget" << preferred << fixed;
        QTest::newRow("network picture") << network << "network_img_label" << fixed << fixed;
        QTest::newRow("network title") << network << "network_header_label" << preferred << fixed;
        // The one row in the table whose height is not fixed: the note wraps and needs more lines
        // when the page is narrow, so its vertical policy has to leave it room.
        QTest::newRow("mlflow note") << mlflow << "mlflow_note_label" << preferred << preferred;
        QTest::newRow("mlflow header") << mlflow << "mlflow_header_widget" << preferred << fixed;
        QTest::newRow("mlflow picture") << mlflow << "mlflow_img_label" << fixed << fixed;
        QTest::newRow("mlflow title") << mlflow << "mlflow_header_label" << preferred << fixed;
    }
    void page_size_policies()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        Built b = build_form(form);
        QWidget *widget = b.top->findChild<QWidget *>(name);
        QVERIFY(widget);
        // Holds a fresh widget of the same class, used for one thing only: to read whether that
        // class sets the height-for-width flag by itself. The branches go from the particular
        // classes to QWidget, which stands for the header widgets.
        std::unique_ptr<QWidget> plain;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            // A label with wrapping text answers height for width: Qt sets the flag itself.
            auto plain_label = std::make_unique<QLabel>(label->text());
            plain_label->setWordWrap(label->wordWrap());
            plain = std::move(plain_label);
        } else if (qobject_cast<QGroupBox *>(widget))
            plain = std::make_unique<QGroupBox>();
        else if (qobject_cast<QPushButton *>(widget))
            plain = std::make_unique<QPushButton>();
        else
            plain = std::make_unique<QWidget>();
        // Built from the two policies alone, then given the flag of the plain widget. Without that
        // step a wrapping label would differ from the expected policy although the form had set
        // nothing unusual, since Qt turns the flag on when wrapping is switched on.
        QSizePolicy expected{static_cast<QSizePolicy::Policy>(horizontal), static_cast<QSizePolicy::Policy>(vertical)};
        expected.setHeightForWidth(plain->sizePolicy().hasHeightForWidth());
        // Equal policies also have equal stretches: the expected one has none.
        QCOMPARE(widget->sizePolicy(), expected);
    }

    // The cloud user page's boxes and rows take their items without stretch or alignment; only
    // the two pictures sit at the top of their header rows.
    void cloud_user_items_without_stretch_or_alignment()
    {
        vantrel::Ui_SettingsCloudUserWidget ui;
        QWidget top;
        ui.setupUi(&top);
        const Qt::Alignment none;
        // Each list of alignments also says how many items the layout should have. The picture is
        // the first item of the two header rows, which is why AlignTop stands at the front there.
        const QList<std::pair<QBoxLayout *, QList<Qt::Alignment>>> layouts{
            {ui.verticalLayout_2, {none, none, none}},
            {ui.step1_vl, {none, none}},
            {ui.license_header_hl, {Qt::AlignTop, none, none}},
            {ui.verticalLayout_3, {none}},
            {ui.verticalLayout, {none, none}},
            {ui.license_header_hl_3, {Qt::AlignTop, none, none}}};
        for (const auto &[layout, alignments] : layouts) {
            // Compared before the loop, which runs over the layout's items and reads the list at
            // the same index. With an extra item in the layout the list would be read past its
            // end.
            QCOMPARE(layout->count(), int(alignments.size()));
            for (int i = 0; i < layout->count(); ++i) {
                // Makes the message point to the place, for example "license_header_hl 2" for the
                // heading in the first header row. In a loop over six layouts the failing
                // expression alone would not say which item was meant.
                const QString where = layout->objectName() + QLatin1Char(' ') + QString::number(i);
                QVERIFY2(layout->stretch(i) == 0, qPrintable(where));
                QVERIFY2(layout->itemAt(i)->alignment() == alignments.at(i), qPrintable(where));
            }
        }
    }

    // The cloud user, general and MLflow forms set the top widget's name, size and title and nothing
    // else: its size policy, size limits, font and look stay those of a plain widget.
    void top_widget_keeps_the_rest_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("cloud user") << "account_layout";
        QTest::newRow("general") << "basics_layout";
        QTest::newRow("mlflow") << "tracker_layout";
    }
    // Compares the finished top widget with an untouched one. For font, palette and icon the
    // attributes are asked as well, since they show that a value was set even when it equals the
    // inherited one.
    void top_widget_keeps_the_rest()
    {
        QFETCH(QString, form);
        const QWidget plain;
        Built b = build_form(form);
        QWidget *top = b.top.get();
        QCOMPARE(top->sizePolicy(), plain.sizePolicy());
        QCOMPARE(top->minimumSize(), plain.minimumSize());
        QCOMPARE(top->maximumSize(), plain.maximumSize());
        QVERIFY(!top->testAttribute(Qt::WA_SetFont));
        QCOMPARE(top->font(), plain.font());
        QVERIFY(!top->testAttribute(Qt::WA_SetPalette));
        QVERIFY(top->styleSheet().isEmpty());
        QVERIFY(top->toolTip().isEmpty());
        QVERIFY(!top->testAttribute(Qt::WA_SetWindowIcon));
        QCOMPARE(top->layoutDirection(), plain.layoutDirection());
    }

    // setupUi ends by connecting the page's slots by name, once: each press of Space on the
    // check box reaches the owner's slot named after it with the new state. The form wires
    // nothing of its own to the box: ticking it changes no other text, state or visibility on
    // the page.
    void general_page_connects_slots_by_name_only_data()
    {
        // Each row gives the number of key presses and the states the slot should have received.
        // Two presses must give true and then false; a slot connected twice would already give
        // true, true after the first press.
        QTest::addColumn<int>("presses");
        QTest::addColumn<QList<bool>>("seen");
        QTest::newRow("ticked") << 1 << QList<bool>{true};
        QTest::newRow("ticked and cleared") << 2 << QList<bool>{true, false};
    }
    void general_page_connects_slots_by_name_only()
    {
        QFETCH(int, presses);
        QFETCH(QList<bool>, seen);
        SlotNamedGeneralPage page;
        vantrel::Ui_SettingsGeneralWidget ui;
        ui.setupUi(&page);
        page.show();
        // The page has to be on screen for the visibility part of the test: children of a hidden
        // page all report that they are not visible, so a widget hidden by the check box would
        // make no difference.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Describes each widget except the check box by its name and two digits for enabled and
        // visible, such as "debug_mode_label 11". Comparing the lists from before and after shows
        // whether ticking the box has disabled, hidden, added or removed something.
        const auto look = [&page] {
            QStringList states;
            for (QWidget *w : page.findChildren<QWidget *>())
                if (w->objectName() != QLatin1String("debug_mode_check_box"))
                    states << w->objectName() + QLatin1Char(' ') + QString::number(w->isEnabled())
                                  + QString::number(w->isVisible());
            return states;
        };
        const QMap<QString, QString> texts_before = texts_of(&page);
        const QStringList states_before = look();
        // Space works on the check box as it does for a user: each press with release toggles it
        // once and emits the signal once, so the number of presses and the number of entries in
        // seen should agree.
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(ui.debug_mode_check_box, Qt::Key_Space);
        QCOMPARE(page.seen, seen);
        // Uses the last expected state as the final one, so each row has to expect at least one
        // state; last() may not be called on an empty list.
        QCOMPARE(ui.debug_mode_check_box->isChecked(), seen.last());
        QCOMPARE(texts_of(&page), texts_before);
        QCOMPARE(look(), states_before);
    }

    // The general page is a box with a single row, the debug caption and its check box. Everything
    // else is compared with plain widgets and layouts, so the test says that the form adds no more
    // than this row and its texts.
    void general_page()
    {
        vantrel::Ui_SettingsGeneralWidget ui;
        QWidget top;
        ui.setupUi(&top);
        QCOMPARE(ui.general_logging_group_box->title(), QStringLiteral("Logging"));
        QCOMPARE(ui.general_logging_fl->rowCount(), 1);
        QCOMPARE(ui.general_logging_fl->itemAt(0, QFormLayout::LabelRole)->widget(), ui.debug_mode_label);
        QCOMPARE(ui.general_logging_fl->itemAt(0, QFormLayout::FieldRole)->widget(), ui.debug_mode_check_box);
        QCOMPARE(ui.debug_mode_label->text(), QStringLiteral("Log detailed (debug) level:"));
        QVERIFY(!ui.debug_mode_check_box->isChecked());
        QVERIFY(ui.debug_mode_check_box->text().isEmpty());
        QCOMPARE(ui.general_logging_fl->contentsMargins().left(), 0);
        QCOMPARE(ui.general_logging_fl->contentsMargins().top(), 0);
        // Right and bottom are left unset; nested in the group box's layout they get no margin.
        QCOMPARE(ui.general_logging_fl->contentsMargins().right(), 0);
        QCOMPARE(ui.general_logging_fl->contentsMargins().bottom(), 0);
        QCOMPARE(ui.settings_general_vl->count(), 1);
        QCOMPARE(ui.settings_general_vl->itemAt(0)->widget(), ui.general_logging_group_box);
        QCOMPARE(ui.general_logging_vl->count(), 1);
        QCOMPARE(ui.general_logging_vl->itemAt(0)->layout(), ui.general_logging_fl);
        // Both box layouts keep the style's margins and spacing, as plain ones made here do.
        QWidget plain_top;
        auto *plain_page_layout = new QVBoxLayout(&plain_top);
        auto *plain_box = new QGroupBox(&plain_top);
        auto *plain_box_layout = new QVBoxLayout(plain_box);
        QCOMPARE(ui.settings_general_vl->contentsMargins(), plain_page_layout->contentsMargins());
        QCOMPARE(ui.settings_general_vl->spacing(), plain_page_layout->spacing());
        QCOMPARE(ui.general_logging_vl->contentsMargins(), plain_box_layout->contentsMargins());
        QCOMPARE(ui.general_logging_vl->spacing(), plain_box_layout->spacing());
        QCOMPARE(ui.general_logging_fl->fieldGrowthPolicy(), QFormLayout::AllNonFixedFieldsGrow);
        QCOMPARE(ui.general_logging_fl->labelAlignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(ui.general_logging_fl->formAlignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(top.size(), QSize(729, 489));
        QVERIFY(top.windowTitle().isEmpty());
        for (QWidget *w : top.findChildren<QWidget *>())
            QVERIFY2(w->toolTip().isEmpty() && w->styleSheet().isEmpty() && !w->font().bold(), qPrintable(w->objectName()));
        // The box, the label and the check box are as plain ones of their classes: no size policy,
        // size limits, font or layout direction of their own, and the label has no buddy.
        const QGroupBox plain_group;
        const QLabel plain_label;
        const QCheckBox plain_check;
        const QList<std::pair<QWidget *, const QWidget *>> plain_pairs{{ui.general_logging_group_box, &plain_group},
                                                                      {ui.debug_mode_label, &plain_label},
                                                                      {ui.debug_mode_check_box, &plain_check}};
        for (const auto &[widget, plain_widget] : plain_pairs) {
            // Kept as a local byte array so that the pointer handed to the checks below stays
            // valid for the whole pass through the loop.
            const QByteArray name = widget->objectName().toLatin1();
            QVERIFY2(widget->sizePolicy() == plain_widget->sizePolicy(), name.constData());
            QVERIFY2(widget->minimumSize() == plain_widget->minimumSize(), name.constData());
            QVERIFY2(widget->maximumSize() == plain_widget->maximumSize(), name.constData());
            QVERIFY2(!widget->testAttribute(Qt::WA_SetFont) && widget->font() == top.font(), name.constData());
            QVERIFY2(!widget->testAttribute(Qt::WA_SetLayoutDirection), name.constData());
            QVERIFY2(widget->layoutDirection() == top.layoutDirection(), name.constData());
        }
        QVERIFY(!ui.debug_mode_label->buddy());
        // The form layout keeps the spacing a plain one gets in the same place.
        auto *plain_form = new QFormLayout();
        plain_form->setWidget(0, QFormLayout::LabelRole, new QLabel(plain_box));
        plain_box_layout->addLayout(plain_form);
        QCOMPARE(ui.general_logging_fl->horizontalSpacing(), plain_form->horizontalSpacing());
        QCOMPARE(ui.general_logging_fl->verticalSpacing(), plain_form->verticalSpacing());
        // QFormLayout reports one common value here when the horizontal and vertical spacing are
        // equal and -1 when they are not, so this also holds under a style in which the two
        // differ.
        QCOMPARE(ui.general_logging_fl->spacing(), plain_form->spacing());
    }
};

// Creates a QApplication before the tests run, which widgets, fonts and pixmaps need. The moc file
// is included below because three classes with Q_OBJECT are declared in this source file and not
// in a header, so their generated code has to be compiled where the classes are visible.
QTEST_MAIN(TestForms)
#include "tst_forms.moc"
