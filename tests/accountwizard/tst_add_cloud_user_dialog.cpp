// The cloud user dialog as the user meets it: the form, profiles or typed keys, validation,
// the save and create jobs against the scripted cloud, a profile that cannot be used, Escape
// while a job runs, and where the typed secret ends up (encrypted, never in the log).
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>

#include "accountwizard/add_cloud_user_dialog.h"
#include "glyphstore/icon_manager.h"
#include "accountwizard/create_user_thread.h"
#include "accountwizard/save_user_info_thread.h"
#include "support/box_answers.h"
#include "support/local_cloud_rows.h"
#include "support/log_capture.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_conf_manager.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/cloud_provider.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/docs/vtl_docs_page_url.h"
#include "vantrelcore/util.h"

using namespace vantrel;
using vantrelcore::CloudUser;
using vantrelcore::OPResult;
using vantrelcore::OPResultErrorCode;
using vantrelcore::ScriptedCloudProvider;

namespace {

// The searches of the stored file, the log and the cloud calls look for this exact text, and the
// masking checks demand that no mask character occurs in it. Keep it distinctive and made of plain
// typed characters.
const QString SECRET = QStringLiteral("wJalrXUtnFEMI-K7MDENG-typed-secret");

// A provider whose who_am_i waits until the test lets it go.
class HeldProvider : public ScriptedCloudProvider {
public:
    // Starts at zero and gains one permit when a job's thread is inside who_am_i, so the test can
    // wait for that moment instead of guessing with a delay.
    QSemaphore entered;
    // Starts at zero too, so who_am_i blocks until the test grants a permit; each call uses up
    // one.
    QSemaphore release;
    std::pair<CloudUser, OPResult> who_am_i(const vantrelcore::CloudRegionDefPtr &region, const vantrelcore::CloudAuth &auth) override
    {
        // The order matters: the arrival is announced before the thread blocks. The other way
        // round, the test would wait for an arrival that its own permit has to bring about. This
        // runs on the job's thread, so the GUI thread stays free to handle keys meanwhile.
        entered.release();
        release.acquire();
        return ScriptedCloudProvider::who_am_i(region, auth);
    }
};

// Every log entry with its level, from any thread, while alive.
class LevelLog {
public:
    // Takes over the one logger of the process, so the object's lifetime bounds what is recorded:
    // a test that wants only the entries of one action makes it just before that action and
    // destroys it just after. Output to stderr is off meanwhile.
    LevelLog()
    {
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        logger.set_stderr_enabled(false);
        logger.set_listener([this](vantrelcore::LogLevel level, const QString &text) {
            // Jobs log from their own threads while the test may be reading on the GUI thread, so
            // each entry is added under the mutex.
            QMutexLocker lock(&_mutex);
            _entries.append({level, text});
        });
    }
    // The listener holds this object's address, so it is removed before the entries and the mutex
    // go. Output to stderr is then switched on, whatever it was before the object was made.
    ~LevelLog()
    {
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        logger.set_listener({});
        logger.set_stderr_enabled(true);
    }
    // A copy would not be the object the listener writes to, and its destructor would remove the
    // listener of the one still in use.
    LevelLog(const LevelLog &) = delete;
    LevelLog &operator=(const LevelLog &) = delete;

    // The entries at `level` that begin with one of `prefixes`, each given as its prefix, in
    // the order written.
    QStringList with_prefixes(vantrelcore::LogLevel level, const QStringList &prefixes) const
    {
        QMutexLocker lock(&_mutex);
        // The prefix is returned and not the whole text, so the result can be compared with a
        // fixed list although the entries end in names or paths that vary. An entry that begins
        // with two of the prefixes is counted once for each.
        QStringList seen;
        for (const auto &[entry_level, text] : _entries)
            for (const QString &prefix : prefixes)
                if (entry_level == level && text.startsWith(prefix))
                    seen << prefix;
        return seen;
    }
    // Gives the whole texts of one level in the order written. The list is a copy, so it can be
    // examined after the lock is released while jobs go on logging.
    QStringList texts(vantrelcore::LogLevel level) const
    {
        QMutexLocker lock(&_mutex);
        QStringList seen;
        for (const auto &[entry_level, text] : _entries)
            if (entry_level == level)
                seen << text;
        return seen;
    }

private:
    // Mutable because the const readers have to lock it as well.
    mutable QMutex _mutex;
    QList<std::pair<vantrelcore::LogLevel, QString>> _entries;
};

}  // namespace

// Tests the cloud user form, its dialog and the two jobs behind it. QtTest runs init and cleanup
// around each test and around each row of a data-driven one, so every run gets a fresh provider,
// application state and set of profile files. Tests whose names begin with form_ set up the bare
// form on a plain QDialog, without the dialog's logic; most others drive the dialog with clicks
// and keys, wait on is_working() and then compare the scripted provider's calls, the stored
// configuration and the message boxes.
class TestAddCloudUserDialog : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    // Made anew in init. Dialogs and jobs get it as a plain pointer, so they must be gone before
    // cleanup resets it; being local to the test functions, they are.
    std::unique_ptr<runtimecontext::AppState> state;
    // The provider installed for the current test. Tests script its answers before pressing OK and
    // read the calls it recorded afterwards; one test installs a provider of its own instead.
    std::shared_ptr<ScriptedCloudProvider> cloud;
    // The pages the code under test asked to open. The launcher set in initTestCase adds to this
    // list in place of starting a browser, and init empties it.
    QList<QUrl> opened;

    // Writes both profile files afresh, truncating what an earlier test left; without a second
    // argument the config file exists but is empty. QVERIFY returns from the function it stands
    // in, so the helper must return void, and after a failure here the calling test still runs on.
    void write_profiles(const QByteArray &credentials, const QByteArray &config = {})
    {
        QDir().mkpath(home.path() + QStringLiteral("/.aws"));
        QFile c(home.path() + QStringLiteral("/.aws/credentials"));
        QVERIFY(c.open(QIODevice::WriteOnly | QIODevice::Truncate));
        c.write(credentials);
        c.close();
        QFile f(home.path() + QStringLiteral("/.aws/config"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(config);
    }

    // Builds the dialog without a parent, so the returned pointer is its sole owner. It is shown
    // at once because isVisible() is false for every child of a hidden window, and the visibility
    // checks would mean nothing.
    std::unique_ptr<AddCloudUserDialog> make_dialog(const vantrelcore::CloudRegionDefPtr &region = nullptr)
    {
        auto dialog = std::make_unique<AddCloudUserDialog>(nullptr, state.get(), region);
        dialog->show();
        return dialog;
    }

    // The invalid mark is a red border, not merely something red.
    static bool marked(QWidget *widget) { return widget->styleSheet().contains(QStringLiteral("border: 1px solid red")); }
    // The credentials of a user who typed an access key and its secret.
    static std::shared_ptr<vantrelcore::CloudAuth> typed_keys()
    {
        // The same pair that type_keys enters in the form, so a job run on its own starts from the
        // credentials the dialog would collect.
        auto keys = std::make_shared<vantrelcore::CloudAuth>();
        keys->access_key = QStringLiteral("AKIATYPEDKEY0001");
        keys->secret_key = SECRET;
        return keys;
    }
    // Entry 0 is "Please select", which carries no region, so index 1 is the first real one.
    static void pick_region(AddCloudUserDialog &dialog) { dialog.ui->cloud_region_combo->setCurrentIndex(1); }
    // Presses the button as a user does. The form check and the start of a job happen within the
    // click, while the job's outcome arrives through the event loop, so tests wait with
    // QTRY_VERIFY on is_working() before they look at results.
    static void click_ok(AddCloudUserDialog &dialog)
    {
        QTest::mouseClick(dialog.ui->button_box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    // Fills the two key fields. Where local profiles exist, the manual entry box has to be ticked
    // as well, otherwise the dialog goes by the selected profile and leaves these fields unread.
    static void type_keys(AddCloudUserDialog &dialog)
    {
        QTest::keyClicks(dialog.ui->aws_access_key_edit, QStringLiteral("AKIATYPEDKEY0001"));
        QTest::keyClicks(dialog.ui->aws_secret_key_edit, SECRET);
    }

private Q_SLOTS:
    // Runs once, before the first test.
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // The home folder, both profile files and the configuration folder are pointed into the
        // temporary folder before a dialog or job is made, so that the tests work with files they
        // wrote themselves and not with those of the person running them.
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("AWS_SHARED_CREDENTIALS_FILE", QFile::encodeName(home.path() + QStringLiteral("/.aws/credentials")));
        qputenv("AWS_CONFIG_FILE", QFile::encodeName(home.path() + QStringLiteral("/.aws/config")));
        qputenv("VANTREL_CONFIG_DIR", QFile::encodeName(home.path() + QStringLiteral("/conf")));
        // Returning true reports the page as opened. The function captures this object, which is
        // why cleanupTestCase replaces it with an empty one.
        vantrelcore::OSHelper::set_launcher([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    void cleanupTestCase() { vantrelcore::OSHelper::set_launcher({}); }

    void init()
    {
        // Empties both profile files, so a test that writes no profiles starts with a dialog
        // asking for typed keys.
        write_profiles({});
        // The core configuration is one object for the whole process. Without emptying the list
        // and resetting the index, a user stored by one row would be counted by the next, and the
        // checks for exactly one or no stored configuration would fail.
        vantrelcore::core_conf_glbl.cloud_config_list.clear();
        vantrelcore::core_conf_glbl.cloud.default_config_index = -1;
        cloud = std::make_shared<ScriptedCloudProvider>();
        // Installed before the application state is built, so that nothing made for this test
        // meets the provider of an earlier one.
        vantrelcore::CloudProvider::set_provider(cloud);
        state = std::make_unique<runtimecontext::AppState>();
        opened.clear();
    }
    void cleanup()
    {
        // The state goes first: its destructor asks running jobs to stop and waits for them, and
        // such a job may still be calling the provider that is taken away next.
        state.reset();
        vantrelcore::CloudProvider::set_provider(nullptr);
    }

    void form_names_echo_and_tab_order()
    {
        // A plain QDialog with the form alone shows what the form itself sets up, apart from what
        // the dialog class changes when it is built.
        QDialog dialog;
        vantrel::Ui_AddCloudUserDialog ui;
        ui.setupUi(&dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Activate AWS Cloud User"));
        QCOMPARE(ui.aws_secret_key_edit->echoMode(), QLineEdit::Password);
        QCOMPARE(ui.aws_access_key_edit->echoMode(), QLineEdit::Normal);
        QVERIFY(ui.is_vtl_admin_check->isChecked());
        QCOMPARE(ui.process_status_label->text(), QStringLiteral("status"));
        QCOMPARE(ui.mfe_edit->placeholderText(), QStringLiteral("arn:aws:iam::[your AWS account #]:mfa/[your user name]"));
        // As the form leaves it: empty fields and lists, only the admin box ticked, all enabled.
        for (QLineEdit *edit : {ui.username_edit, ui.aws_access_key_edit, ui.aws_secret_key_edit, ui.email_edit, ui.mfe_edit})
            QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
        QCOMPARE(ui.cloud_region_combo->count(), 0);
        QCOMPARE(ui.aws_local_profile_combobox->count(), 0);
        for (QCheckBox *box : {ui.create_new_user_checkbox, ui.i_will_enter_my_credentials_checkbox, ui.enable_mfa_check})
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        // Qt puts helper widgets of its own inside combo boxes and the like, without a name or
        // with one beginning with qt_, and some of those are hidden, so they are passed over.
        // isHidden() is asked instead of isVisible() because the dialog has not been shown yet.
        for (QWidget *w : dialog.findChildren<QWidget *>())
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QStringLiteral("qt_")))
                QVERIFY2(w->isEnabled() && !w->isHidden(), qPrintable(w->objectName()));
        // The order in which Tab walks through the fields, from the profile to the MFA device. The
        // region list is left out on purpose; where it comes is checked further down.
        const QList<QWidget *> chain{ui.aws_local_profile_combobox, ui.i_will_enter_my_credentials_checkbox, ui.aws_access_key_edit,
                                     ui.aws_secret_key_edit,       ui.create_new_user_checkbox,            ui.username_edit,
                                     ui.email_edit,                ui.is_vtl_admin_check,                  ui.enable_mfa_check,
                                     ui.mfe_edit};
        // Ten widgets make nine neighbouring pairs, so the loop ends one short of the list.
        for (int i = 0; i + 1 < chain.size(); ++i)
            QCOMPARE(chain[i]->nextInFocusChain(), chain[i + 1]);
        // The size the form gives itself. The dialog class later fits the window to the rows in
        // view, and start_state compares against this same size.
        QCOMPARE(dialog.size(), QSize(589, 468));
        QCOMPARE(ui.header_label_3->text(), QStringLiteral("AWS user activation"));
        QVERIFY(ui.header_label_3->font().bold());
        QCOMPARE(ui.process_status_label->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        QCOMPARE(ui.button_box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // The fields' grid: labels left, inputs right, row 5 empty; the grid sits in row 1 of
        // the frame's layout.
        const QList<std::pair<QWidget *, QWidget *>> rows{
            {ui.region_label, ui.cloud_region_combo},          {ui.aws_local_profile_label, ui.aws_local_profile_combobox},
            {nullptr, ui.i_will_enter_my_credentials_checkbox}, {ui.aws_access_key_label, ui.aws_access_key_edit},
            {ui.aws_secret_key_label, ui.aws_secret_key_edit},  {nullptr, nullptr},
            {nullptr, ui.create_new_user_checkbox},             {ui.username_label, ui.username_edit},
            {ui.email_label, ui.email_edit},                    {nullptr, ui.is_vtl_admin_check},
            {nullptr, ui.enable_mfa_check},                     {ui.mfa_label, ui.mfe_edit}};
        // Twelve pairs, so twelve rows, counting the empty row 5 that separates the credentials
        // from the new user's fields.
        QCOMPARE(ui.gridLayout_2->rowCount(), int(rows.size()));
        for (int row = 0; row < rows.size(); ++row)
            for (int column = 0; column < 2; ++column) {
                // An empty cell has no layout item at all, which is treated like a null widget.
                // That way the nullptr entries of the table check that nothing was put there.
                QLayoutItem *item = ui.gridLayout_2->itemAtPosition(row, column);
                QWidget *expected = column == 0 ? rows[row].first : rows[row].second;
                QCOMPARE(item ? item->widget() : nullptr, expected);
            }
        // Row 0 of the frame's layout stays empty and the fields' grid is nested in row 1; it is a
        // layout and not a widget, hence layout() on the item.
        QVERIFY(!ui.gridLayout->itemAtPosition(0, 0));
        QCOMPARE(ui.gridLayout->itemAtPosition(1, 0)->layout(), static_cast<QLayout *>(ui.gridLayout_2));
        // The form connects nothing: OK neither accepts nor closes.
        dialog.show();
        QTest::mouseClick(ui.button_box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(ui.button_box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        // A new dialog already has result 0, which is also the value of Rejected, so this line
        // shows only that it was not accepted. That Cancel did not reject it follows from the
        // dialog still being visible.
        QCOMPARE(dialog.result(), 0);
        QTest::mouseClick(ui.no_cloud_account_button, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        // Ticking the box on the bare form ticks it and hides nothing: showing and hiding the new
        // user's fields is the dialog class's work.
        QTest::mouseClick(ui.create_new_user_checkbox, Qt::LeftButton);
        QVERIFY(ui.create_new_user_checkbox->isChecked());
        QVERIFY(ui.username_edit->isVisible());
        // Tab from the last field goes on to the widgets outside the chain in their order of
        // creation and comes back to the first field.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Six Tab presses from the last field: four reach the region list, the account button, OK
        // and Cancel, and the last two enter the chain again at its first and second widget.
        ui.mfe_edit->setFocus();
        QList<QWidget *> after;
        // The widget with the focus is looked up again at each step, since the key has to go to
        // wherever the previous one moved the focus.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            after << QApplication::focusWidget();
        }
        QCOMPARE(after, (QList<QWidget *>{ui.cloud_region_combo, ui.no_cloud_account_button, ui.button_box->button(QDialogButtonBox::Ok),
                                          ui.button_box->button(QDialogButtonBox::Cancel), ui.aws_local_profile_combobox,
                                          ui.i_will_enter_my_credentials_checkbox}));
    }

    // Every caption and check box text the form shows, word for word.
    void form_texts_data()
    {
        // Widgets are named by their object names, so the table also pins those names: a renamed
        // widget is not found and its row fails.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("region") << "region_label" << "Default Region:";
        QTest::newRow("profile") << "aws_local_profile_label" << "AWS Local Profile:";
        QTest::newRow("manual entry") << "i_will_enter_my_credentials_checkbox" << "Manually enter AWS credentials";
        QTest::newRow("access key") << "aws_access_key_label" << "Access key ID:";
        QTest::newRow("secret key") << "aws_secret_key_label" << "Secret access key:";
        QTest::newRow("new user") << "create_new_user_checkbox" << "Create a new and minimum privileged AWS user";
        QTest::newRow("user name") << "username_label" << "New AWS username:";
        QTest::newRow("email") << "email_label" << "Email:";
        QTest::newRow("admin") << "is_vtl_admin_check" << "Make this user an admin for Vantrel AI tasks";
        QTest::newRow("mfa switch") << "enable_mfa_check" << "Use Multi-Factor Authentication (MFA)";
        QTest::newRow("mfa device") << "mfa_label" << "MFA device:";
        QTest::newRow("no account") << "no_cloud_account_button" << "No cloud account?";
    }
    void form_texts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QDialog dialog;
        vantrel::Ui_AddCloudUserDialog ui;
        ui.setupUi(&dialog);
        QWidget *widget = dialog.findChild<QWidget *>(name);
        QVERIFY(widget);
        // Labels and buttons share no base class with a text(), so a label is tried first. The
        // other rows name check boxes or a push button, and both are QAbstractButton.
        if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), text);
        else
            QCOMPARE(qobject_cast<QAbstractButton *>(widget)->text(), text);
    }

    // Every size policy the form sets, both directions, with no stretch.
    void form_size_policies_data()
    {
        // The policies travel as int and are compared as int, so a mismatch is reported as two
        // numbers.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::newRow("dialog") << "AddCloudUserDialog" << int(QSizePolicy::Preferred) << int(QSizePolicy::Preferred);
        QTest::newRow("header") << "header_widget" << int(QSizePolicy::Preferred) << int(QSizePolicy::Fixed);
        QTest::newRow("header picture") << "header_img_label" << int(QSizePolicy::Fixed) << int(QSizePolicy::Fixed);
        QTest::newRow("header title") << "header_label_3" << int(QSizePolicy::Preferred) << int(QSizePolicy::Fixed);
        QTest::newRow("frame") << "frame" << int(QSizePolicy::Preferred) << int(QSizePolicy::Fixed);
        QTest::newRow("status") << "process_status_label" << int(QSizePolicy::Preferred) << int(QSizePolicy::Fixed);
        QTest::newRow("no account") << "no_cloud_account_button" << int(QSizePolicy::Preferred) << int(QSizePolicy::Fixed);
        QTest::newRow("buttons") << "button_box" << int(QSizePolicy::Expanding) << int(QSizePolicy::Fixed);
    }
    void form_size_policies()
    {
        QFETCH(QString, name);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QDialog dialog;
        vantrel::Ui_AddCloudUserDialog ui;
        ui.setupUi(&dialog);
        // findChild looks through descendants and would not find the dialog itself, so that row is
        // recognised by name. This works only after setupUi, which gives the dialog its name.
        QWidget *widget = name == dialog.objectName() ? &dialog : dialog.findChild<QWidget *>(name);
        QVERIFY(widget);
        const QSizePolicy policy = widget->sizePolicy();
        QCOMPARE(int(policy.horizontalPolicy()), horizontal);
        QCOMPARE(int(policy.verticalPolicy()), vertical);
        QCOMPARE(policy.horizontalStretch(), 0);
        QCOMPARE(policy.verticalStretch(), 0);
    }

    // Sizes, margins and size policies of the form; retranslateUi changes nothing; the secret
    // shows masked while the full key is read; hidden widgets drop out of the Tab order.
    void form_properties()
    {
        QDialog dialog;
        vantrel::Ui_AddCloudUserDialog ui;
        ui.setupUi(&dialog);
        QCOMPARE(dialog.objectName(), QStringLiteral("AddCloudUserDialog"));
        QCOMPARE(dialog.minimumSize(), QSize(0, 0));
        // QWIDGETSIZE_MAX is Qt's default, so this says that the form sets no upper limit.
        QCOMPARE(dialog.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // The header's title does not wrap and the frame draws no border.
        QVERIFY(!ui.header_label_3->wordWrap());
        QCOMPARE(ui.frame->frameShape(), QFrame::NoFrame);
        QCOMPARE(dialog.sizePolicy(), QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
        QCOMPARE(ui.license_header_hl_3->contentsMargins(), QMargins(12, 0, 0, 0));
        QCOMPARE(ui.header_img_label->minimumSize(), QSize(32, 32));
        QCOMPARE(ui.header_img_label->maximumSize(), QSize(32, 32));
        QVERIFY(!ui.header_img_label->hasScaledContents());
        QVERIFY(ui.header_img_label->text().isEmpty());
        const QImage aws = QPixmap(QStringLiteral(":/rc/img/other/aws.png")).toImage();
        // Two null images compare equal. Without this line a missing resource would let the
        // comparison of the label's picture pass with no picture on either side.
        QVERIFY(!aws.isNull());
        QCOMPARE(ui.header_img_label->pixmap().toImage(), aws);
        QCOMPARE(ui.username_edit->minimumSize(), QSize(380, 0));
        QCOMPARE(ui.aws_local_profile_combobox->minimumSize(), QSize(400, 0));
        const QSizePolicy fixed_height(QSizePolicy::Preferred, QSizePolicy::Fixed);
        for (QWidget *w : QList<QWidget *>{ui.header_widget, ui.header_label_3, ui.frame, ui.process_status_label, ui.no_cloud_account_button})
            QCOMPARE(w->sizePolicy().verticalPolicy(), fixed_height.verticalPolicy());
        QCOMPARE(ui.header_img_label->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui.button_box->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(ui.button_box->orientation(), Qt::Horizontal);
        // The dialog's rows from top to bottom: header, frame with the fields, status line and, as
        // a nested layout, the row with the buttons.
        QCOMPARE(ui.verticalLayout->indexOf(ui.header_widget), 0);
        QCOMPARE(ui.verticalLayout->indexOf(ui.frame), 1);
        QCOMPARE(ui.verticalLayout->indexOf(ui.process_status_label), 2);
        QCOMPARE(ui.verticalLayout->itemAt(3)->layout(), static_cast<QLayout *>(ui.horizontalLayout));
        QCOMPARE(ui.horizontalLayout->indexOf(ui.no_cloud_account_button), 0);
        // Checked before the pointer is used below, because spacerItem() gives null for an item
        // that is not a spacer.
        QVERIFY(ui.horizontalLayout->itemAt(1)->spacerItem());
        QCOMPARE(ui.horizontalLayout->indexOf(ui.button_box), 2);
        // The bottom row's gap pushes the buttons right; the header's gap is a fixed 5 pixels.
        QSpacerItem *bottom_gap = ui.horizontalLayout->itemAt(1)->spacerItem();
        QCOMPARE(bottom_gap->sizeHint(), QSize(40, 20));
        QCOMPARE(bottom_gap->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(bottom_gap->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(ui.license_header_hl_3->indexOf(ui.header_img_label), 0);
        QSpacerItem *header_gap = ui.license_header_hl_3->itemAt(1)->spacerItem();
        QVERIFY(header_gap);
        QCOMPARE(header_gap->sizeHint(), QSize(5, 20));
        QCOMPARE(header_gap->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(header_gap->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(ui.license_header_hl_3->indexOf(ui.header_label_3), 2);
        // Each layout holds exactly the items the form puts there, and each widget outside the
        // grid hangs on the dialog or, for the header's two labels, on the header.
        QCOMPARE(ui.verticalLayout->count(), 4);
        QCOMPARE(ui.license_header_hl_3->count(), 3);
        QCOMPARE(ui.horizontalLayout->count(), 3);
        QCOMPARE(ui.gridLayout->count(), 1);
        QCOMPARE(ui.gridLayout_2->columnCount(), 2);
        // Twelve rows of two columns make 24 cells. Six are empty, namely both in row 5 and the
        // label cell in rows 2, 6, 9 and 10, which leaves 18.
        QCOMPARE(ui.gridLayout_2->count(), 18);
        QCOMPARE(dialog.layout(), static_cast<QLayout *>(ui.verticalLayout));
        QCOMPARE(ui.header_widget->layout(), static_cast<QLayout *>(ui.license_header_hl_3));
        QCOMPARE(ui.frame->layout(), static_cast<QLayout *>(ui.gridLayout));
        for (QWidget *w : QList<QWidget *>{ui.header_widget, ui.frame, ui.process_status_label, ui.no_cloud_account_button,
                                           ui.button_box})
            QCOMPARE(w->parentWidget(), static_cast<QWidget *>(&dialog));
        QCOMPARE(ui.header_img_label->parentWidget(), ui.header_widget);
        QCOMPARE(ui.header_label_3->parentWidget(), ui.header_widget);
        // Every field of the grid belongs to the frame.
        for (int i = 0; i < ui.gridLayout_2->count(); ++i)
            QCOMPARE(ui.gridLayout_2->itemAt(i)->widget()->parentWidget(), static_cast<QWidget *>(ui.frame));
        for (QWidget *w : dialog.findChildren<QWidget *>())
            QVERIFY2(w->styleSheet().isEmpty() && w->toolTip().isEmpty(), qPrintable(w->objectName()));

        // Texts are altered by hand and retranslateUi is then called. Both must keep the altered
        // text, so the texts have to be set in setupUi; had retranslateUi set them, the original
        // title and caption would be back.
        dialog.setWindowTitle(QStringLiteral("changed"));
        ui.region_label->setText(QStringLiteral("changed"));
        ui.retranslateUi(&dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("changed"));
        QCOMPARE(ui.region_label->text(), QStringLiteral("changed"));

        ui.aws_secret_key_edit->setText(SECRET);
        // The first four characters must not appear in what is displayed. The equal length on the
        // next line shows one mask character for each character typed, and text() still gives the
        // key itself.
        QVERIFY(!ui.aws_secret_key_edit->displayText().contains(SECRET.left(4)));
        QCOMPARE(ui.aws_secret_key_edit->displayText().size(), SECRET.size());
        QCOMPARE(ui.aws_secret_key_edit->text(), SECRET);

        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // In the chain both key fields stand between the manual entry box and the new user box.
        // With them hidden, one Tab must go straight from the first to the second, as it does for
        // a user who has chosen a profile.
        ui.aws_access_key_edit->hide();
        ui.aws_secret_key_edit->hide();
        ui.i_will_enter_my_credentials_checkbox->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ui.create_new_user_checkbox));
    }

    // On a bare form each check box, clicked, changes its own tick and nothing else: the other
    // boxes keep theirs, every field stays shown and the dialog is neither accepted nor closed.
    void form_check_boxes_change_only_themselves_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("manual entry") << "i_will_enter_my_credentials_checkbox";
        QTest::newRow("new user") << "create_new_user_checkbox";
        QTest::newRow("admin") << "is_vtl_admin_check";
        QTest::newRow("mfa") << "enable_mfa_check";
    }
    // Runs once for each check box, on a fresh form every time.
    void form_check_boxes_change_only_themselves()
    {
        QFETCH(QString, box);
        QDialog dialog;
        vantrel::Ui_AddCloudUserDialog ui;
        ui.setupUi(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QList<QCheckBox *> boxes{ui.i_will_enter_my_credentials_checkbox, ui.create_new_user_checkbox,
                                       ui.is_vtl_admin_check, ui.enable_mfa_check};
        // The ticks are noted before the click because they differ at the start: the admin box is
        // ticked and the other three are not.
        QHash<QCheckBox *, bool> before;
        for (QCheckBox *b : boxes)
            before.insert(b, b->isChecked());
        // Only widgets in view before the click are followed, so that Qt's own hidden helpers are
        // not expected to appear.
        QList<QWidget *> shown;
        for (QWidget *w : dialog.findChildren<QWidget *>())
            if (w->isVisible())
                shown << w;
        auto *clicked = dialog.findChild<QCheckBox *>(box);
        QVERIFY(clicked);
        QTest::mouseClick(clicked, Qt::LeftButton);
        // The clicked box must have turned over and the others must be as noted. For the admin row
        // this means it goes from ticked to unticked while the other three remain unticked.
        for (QCheckBox *b : boxes)
            QCOMPARE(b->isChecked(), b == clicked ? !before.value(b) : before.value(b));
        for (QWidget *w : std::as_const(shown))
            QVERIFY2(w->isVisible() && w->isEnabled(), qPrintable(w->objectName()));
        // As result 0 is also the starting value, both lines are needed: still visible means not
        // closed, and 0 means not accepted.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
    }

    // What the user types as the secret shows as mask characters only, while the field hands
    // on the whole key; the title's font is the dialog's own with bold on, nothing more.
    void form_typed_secret_and_title_font()
    {
        QDialog dialog;
        // Taken before setupUi, so it is the font the dialog had without the form.
        const QFont plain_font = dialog.font();
        vantrel::Ui_AddCloudUserDialog ui;
        ui.setupUi(&dialog);
        QTest::keyClicks(ui.aws_secret_key_edit, SECRET);
        QCOMPARE(ui.aws_secret_key_edit->text(), SECRET);
        const QString shown = ui.aws_secret_key_edit->displayText();
        QCOMPARE(shown.size(), SECRET.size());
        // Stricter than searching for the whole secret: not a single displayed character may be
        // one that occurs in it.
        for (const QChar c : shown)
            QVERIFY2(!SECRET.contains(c), qPrintable(shown));
        // QFont's equality covers weight, family, size and more, so a copy of the plain font with
        // only bold added is the exact value to expect.
        QFont bold_font = plain_font;
        bold_font.setBold(true);
        QCOMPARE(ui.header_label_3->font(), bold_font);
        QCOMPARE(ui.header_label_3->font().family(), plain_font.family());
        QCOMPARE(ui.header_label_3->font().pointSizeF(), plain_font.pointSizeF());
        // Only the title gets a font of its own.
        for (QWidget *w : dialog.findChildren<QWidget *>())
            if (w != ui.header_label_3 && !w->objectName().startsWith(QStringLiteral("qt_")))
                QVERIFY2(!w->testAttribute(Qt::WA_SetFont), qPrintable(w->objectName()));
    }

    // The form names the window it furnishes, also one that already had a name.
    void form_names_a_named_window()
    {
        QDialog dialog;
        // Qt's own generated forms commonly set the name only where there is none. This form
        // replaces an existing name, so a window it furnishes can be found under the form's name.
        dialog.setObjectName(QStringLiteral("settings_page_dialog"));
        vantrel::Ui_AddCloudUserDialog ui;
        ui.setupUi(&dialog);
        QCOMPARE(dialog.objectName(), QStringLiteral("AddCloudUserDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Activate AWS Cloud User"));
    }

    void profiles_or_typed_keys()
    {
        // Done before the dialog is made, since its window icon is compared with the cloud icon of
        // this shared store. The null check below rules out two empty pictures passing as equal.
        vantrel::icons_glbl.reset_icons();
        {
            auto dialog = make_dialog();
            // The cloud picture is the window's icon.
            QCOMPARE(dialog->windowIcon().pixmap(16, 16).toImage(), vantrel::icons_glbl.cloud_icon.pixmap(16, 16).toImage());
            QVERIFY(!dialog->windowIcon().isNull());
            // With both profile files empty there is nothing to choose, so the profile row and the
            // manual switch are out of view and the key fields are shown directly.
            QVERIFY(!dialog->ui->aws_local_profile_combobox->isVisible());
            QVERIFY(!dialog->ui->i_will_enter_my_credentials_checkbox->isVisible());
            QVERIFY(dialog->ui->aws_access_key_edit->isVisible());
            QVERIFY(dialog->ui->create_new_user_checkbox->isVisible());
            QVERIFY(!dialog->ui->process_status_label->isVisible());
            QCOMPARE(dialog->ui->cloud_region_combo->currentText(), QStringLiteral("Please select"));
        }
        // One name comes from the credentials file and two from the config file, where a heading
        // carries the word "profile" in front. The list has to merge both files and drop that
        // word, giving default, dev and work.
        write_profiles("[work]\naws_access_key_id = AKIAWORK\naws_secret_access_key = s1\n", "[profile dev]\nregion = us-east-1\n[default]\n");
        const auto region = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(2);
        // Made directly because make_dialog passes no keys. The third region of the list is used,
        // so that a dialog which just picks the first one would be noticed.
        auto dialog = std::make_unique<AddCloudUserDialog>(nullptr, state.get(), region, QStringLiteral("AKIAGIVEN"), SECRET);
        dialog->show();
        QStringList names;
        for (int i = 0; i < dialog->ui->aws_local_profile_combobox->count(); ++i)
            names << dialog->ui->aws_local_profile_combobox->itemText(i);
        QCOMPARE(names, (QStringList{QStringLiteral("default"), QStringLiteral("dev"), QStringLiteral("work")}));
        QCOMPARE(dialog->ui->aws_local_profile_combobox->currentIndex(), 0);
        QCOMPARE(dialog->ui->aws_local_profile_combobox->currentData().toString(), QStringLiteral("default"));
        QVERIFY(dialog->ui->aws_local_profile_combobox->isEnabled());
        QVERIFY(dialog->ui->i_will_enter_my_credentials_checkbox->isVisible());
        // The keys handed in are not on view while a profile can be chosen. Once the manual entry
        // box is ticked below, their fields appear with these values and the profile list is
        // disabled.
        QVERIFY(!dialog->ui->aws_access_key_edit->isVisible());
        QCOMPARE(dialog->ui->cloud_region_combo->currentText(),
                 region->long_name + QStringLiteral("  [") + region->name + QStringLiteral("] "));
        QTest::mouseClick(dialog->ui->i_will_enter_my_credentials_checkbox, Qt::LeftButton);
        QVERIFY(dialog->ui->aws_access_key_edit->isVisible());
        QCOMPARE(dialog->ui->aws_access_key_edit->text(), QStringLiteral("AKIAGIVEN"));
        QVERIFY(dialog->ui->aws_secret_key_edit->isVisible());
        QCOMPARE(dialog->ui->aws_secret_key_edit->text(), SECRET);
        QVERIFY(!dialog->ui->aws_local_profile_combobox->isEnabled());
        QTest::mouseClick(dialog->ui->enable_mfa_check, Qt::LeftButton);
        QTest::keyClicks(dialog->ui->mfe_edit, QStringLiteral("arn:x"));
        // Unticking hides the device field and also empties it, so a device typed and then given
        // up cannot be sent along later.
        QTest::mouseClick(dialog->ui->enable_mfa_check, Qt::LeftButton);
        QVERIFY(!dialog->ui->mfe_edit->isVisible());
        QVERIFY(dialog->ui->mfe_edit->text().isEmpty());
        // Ticked again: the emptied field with its placeholder.
        QTest::mouseClick(dialog->ui->enable_mfa_check, Qt::LeftButton);
        QVERIFY(dialog->ui->mfe_edit->isVisible());
        QVERIFY(dialog->ui->mfa_label->isVisible());
        QVERIFY(dialog->ui->mfe_edit->text().isEmpty());
        QCOMPARE(dialog->ui->mfe_edit->placeholderText(), QStringLiteral("arn:aws:iam::[your AWS account #]:mfa/[your user name]"));
    }

    // The four flags say which parts of the form are filled in or switched on; marked_fields lists
    // the object names that must carry the red border after OK, and no other widget may.
    void validation_data()
    {
        QTest::addColumn<bool>("keys");
        QTest::addColumn<bool>("new_user");
        QTest::addColumn<bool>("mfa");
        QTest::addColumn<bool>("region");
        QTest::addColumn<QStringList>("marked_fields");
        QTest::newRow("nothing filled") << false << false << false << false
                                        << QStringList{"aws_access_key_edit", "aws_secret_key_edit", "cloud_region_combo"};
        QTest::newRow("new user without name") << true << true << false << true << QStringList{"username_edit", "email_edit"};
        // "@" below: the e-mail address is filled, only the name is missing.
        QTest::newRow("new user with an address only") << true << true << false << true << QStringList{"username_edit", "@"};
        // The switch is on and its field is empty. A field belonging to a switch is required only
        // while that switch is on, which is why the other rows do not list mfe_edit.
        QTest::newRow("mfa without device") << true << false << true << true << QStringList{"mfe_edit"};
        QTest::newRow("mfa without device, new user") << true << true << true << true
                                                      << QStringList{"username_edit", "email_edit", "mfe_edit"};
        // Everything else in order: the missing region alone refuses the form.
        QTest::newRow("region alone missing") << true << false << false << false << QStringList{"cloud_region_combo"};
    }
    void validation()
    {
        QFETCH(bool, keys);
        QFETCH(bool, new_user);
        QFETCH(bool, mfa);
        QFETCH(bool, region);
        QFETCH(QStringList, marked_fields);
        auto dialog = make_dialog();
        if (keys)
            type_keys(*dialog);
        if (new_user)
            QTest::mouseClick(dialog->ui->create_new_user_checkbox, Qt::LeftButton);
        // removeAll returns how many entries it took out, so this both detects the "@" and strips
        // it. For the list of username_edit and "@" it returns 1, the address is typed, and only
        // username_edit is left to compare.
        if (marked_fields.removeAll(QStringLiteral("@")))
            QTest::keyClicks(dialog->ui->email_edit, QStringLiteral("a@example.com"));
        if (mfa)
            QTest::mouseClick(dialog->ui->enable_mfa_check, Qt::LeftButton);
        if (region)
            pick_region(*dialog);
        click_ok(*dialog);
        QStringList seen;
        // styleSheet() gives a widget's own sheet and not one inherited from a parent, so exactly
        // the fields that were marked themselves are collected.
        for (QWidget *w : dialog->findChildren<QWidget *>())
            if (marked(w))
                seen << w->objectName();
        // Children are found in the order they were created while the table lists them as is
        // convenient, so both lists are sorted before they are compared.
        seen.sort();
        marked_fields.sort();
        QCOMPARE(seen, marked_fields);
        // A refused form must not get as far as a job: no call to the cloud, OK still usable and
        // no status line.
        QVERIFY(cloud->calls().isEmpty());
        QVERIFY(dialog->ui->button_box->isEnabled());
        QVERIFY(!dialog->ui->process_status_label->isVisible());
    }

    // Each row is one complete run of the dialog. A code of -1 lets the first cloud call succeed
    // and any other value is the error code it fails with; calls lists the provider calls
    // expected, in order.
    void results_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("box_title");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("answer");     // to the question after a failed save
        QTest::addColumn<bool>("keys_fail");  // the new user's key pair is refused
        // Stored as int like the code column, since the answer is turned back into a button in the
        // test.
        const int yes = QMessageBox::Yes;
        QTest::newRow("save succeeds") << false << -1 << true << QString() << QStringList{"who_am_i"} << yes << false;
        QTest::newRow("save access denied") << false << int(OPResultErrorCode::ACCESS_DENIED) << false
                                            << QStringLiteral("AWS Unauthorised Operation") << QStringList{"who_am_i"} << yes << false;
        QTest::newRow("save other failure") << false << int(OPResultErrorCode::UNKNOWN) << false << QStringLiteral("AWS Error")
                                            << QStringList{"who_am_i"} << yes << false;
        QTest::newRow("save failure, guide declined") << false << int(OPResultErrorCode::UNKNOWN) << false
                                                      << QStringLiteral("AWS Error") << QStringList{"who_am_i"}
                                                      << int(QMessageBox::No) << false;
        QTest::newRow("save failure, question closed") << false << int(OPResultErrorCode::UNKNOWN) << false
                                                       << QStringLiteral("AWS Error") << QStringList{"who_am_i"}
                                                       << int(QMessageBox::NoButton) << false;
        // Creating takes two calls, first the user and then its key pair. If the first fails the
        // second is not made, as the next row shows.
        QTest::newRow("create succeeds") << true << -1 << true << QString() << QStringList{"create_vtl_user", "create_user_auth"}
                                         << yes << false;
        QTest::newRow("create fails") << true << int(OPResultErrorCode::UNKNOWN) << false << QStringLiteral("Error")
                                      << QStringList{"create_vtl_user"} << yes << false;
        // The user is made but its key pair is refused. The run counts as failed and stores
        // nothing, although the first call succeeded.
        QTest::newRow("new user's keys refused") << true << -1 << false << QStringLiteral("Error")
                                                 << QStringList{"create_vtl_user", "create_user_auth"} << yes << true;
    }
    void results()
    {
        QFETCH(bool, create);
        QFETCH(int, code);
        QFETCH(bool, accepted);
        QFETCH(QString, box_title);
        QFETCH(QStringList, calls);
        QFETCH(int, answer);
        QFETCH(bool, keys_fail);
        // Answers the message boxes in place of the user and keeps their titles, texts and
        // details. It has to exist before OK is pressed, as an unanswered box would hold up the
        // test.
        testsupport::BoxAnswers boxes;
        boxes.answer = QMessageBox::StandardButton(answer);
        const OPResult outcome = code < 0 ? OPResult::ok()
                                          : OPResult::fail(QStringLiteral("denied by the cloud"), {}, OPResultErrorCode(code));
        // The cloud answers with a name other than the "analyst" typed into the form, so that
        // later checks can tell which of the two was stored.
        cloud->set_user(CloudUser{QStringLiteral("210987654321"), QStringLiteral("vantrel-analyst")}, outcome);
        vantrelcore::CloudAuth created;
        created.access_key = QStringLiteral("AKIANEWUSER");
        created.secret_key = QStringLiteral("new-user-secret");
        cloud->set_user_auth(created, keys_fail ? OPResult::fail(QStringLiteral("key limit reached")) : OPResult::ok());
        auto dialog = make_dialog();
        type_keys(*dialog);
        pick_region(*dialog);
        if (create) {
            QTest::mouseClick(dialog->ui->create_new_user_checkbox, Qt::LeftButton);
            QTest::keyClicks(dialog->ui->username_edit, QStringLiteral("analyst"));
            QTest::keyClicks(dialog->ui->email_edit, QStringLiteral("a@example.com"));
        }
        // Begins after the dialog has been filled in, so only what OK and the job write is
        // compared with the expected steps.
        auto log = std::make_unique<LevelLog>();
        click_ok(*dialog);
        // Disabled within the click itself, so a second OK cannot start another job while the
        // first is running.
        QVERIFY(!dialog->ui->button_box->isEnabled());
        // The job's finish handler runs from the event loop, so the status line is still in view.
        QVERIFY(dialog->ui->process_status_label->isVisible());
        QCOMPARE(dialog->ui->process_status_label->text(),
                 create ? QStringLiteral("Creating new user and saving your settings..") : QStringLiteral("Saving your settings.."));
        // Keeps the event loop turning until the job's finish handler has run; a plain wait on the
        // thread would not let that handler run.
        QTRY_VERIFY(!dialog->is_working());
        // The job belongs to the dialog; the dialog keeps a create job and lets a save job go.
        if (create)
            QCOMPARE(dialog->create_user_thread->parent(), static_cast<QObject *>(dialog.get()));
        // Both ways end without a save job: creating never makes one, and after a save the pointer
        // is cleared.
        QVERIFY(!dialog->save_user_info_thread);
        // What the jobs and the dialog write, all at debug level: a failed step ends the job's
        // entries there.
        const QStringList steps{QStringLiteral("Running CreateUserThread"),
                                QStringLiteral("Starting to set user info to config "),
                                QStringLiteral("User Created- "),
                                QStringLiteral("User saved to config : "),
                                QStringLiteral("User create finished"),
                                QStringLiteral("User info thread finished."),
                                QStringLiteral("User info saved successfully.")};
        // Written as positions in the list above, a successful create gives 0, 2, 3, 4 and a
        // failed one 0, 4; a successful save gives 1, 3, 5, 6 and a failed one 1, 5. A refused key
        // pair counts as a failed create, so "User Created- " is missing there too although the
        // user was made.
        QStringList expected_steps;
        if (create) {
            expected_steps << steps[0];
            if (accepted)
                expected_steps << steps[2] << steps[3];
            expected_steps << steps[4];
        } else {
            expected_steps << steps[1];
            if (accepted)
                expected_steps << steps[3];
            expected_steps << steps[5];
            if (accepted)
                expected_steps << steps[6];
        }
        QCOMPARE(log->with_prefixes(vantrelcore::LogLevel::DEBUG_LEVEL, steps), expected_steps);
        for (const QString &text : log->texts(vantrelcore::LogLevel::DEBUG_LEVEL))
            if (text.startsWith(steps[2]) || text.startsWith(steps[3]))
                QVERIFY2(text.contains(QStringLiteral("vantrel-analyst")), qPrintable(text));
        // Ends the recording here, so the second try further down is not part of it and the logger
        // writes to stderr again.
        log.reset();
        QCOMPARE(cloud->call_names(), calls);
        QCOMPARE(dialog->result() == QDialog::Accepted, accepted);
        QCOMPARE(boxes.titles, box_title.isEmpty() ? QStringList() : QStringList{box_title});
        // A configuration is stored on success alone; a failed run must not leave half a user
        // behind.
        QCOMPARE(vantrelcore::core_conf_glbl.cloud_config_list.size(), accepted ? 1 : 0);
        if (!accepted) {
            // After a failure the form is open and usable again, so the user can correct it and
            // try once more without typing everything anew.
            QVERIFY(dialog->isVisible());
            QVERIFY(dialog->ui->button_box->isEnabled());
            QVERIFY(!dialog->ui->process_status_label->isVisible());
            // Hidden, the status line keeps the job's message.
            QCOMPARE(dialog->ui->process_status_label->text(),
                     create ? QStringLiteral("Creating new user and saving your settings..") : QStringLiteral("Saving your settings.."));
            // The set-up guide opens only where the save job failed and the user asked for it.
            QCOMPARE(opened.size(), !create && answer == QMessageBox::Yes ? 1 : 0);
            if (!opened.isEmpty())
                QCOMPARE(opened.first(), QUrl(vantrelcore::VTLDocsPageUrl::CLOUD_ACTIVATION()));
            if (!create) {
                QCOMPARE(boxes.texts.first(),
                         code == int(OPResultErrorCode::ACCESS_DENIED)
                             ? QStringLiteral("Your AWS user does not have permission to access IAM user information. \nPlease click "
                                              "details for more information\n\nWould you like to open a browser tab to view our setup guide page?")
                             : QStringLiteral("AWS user info could not be saved.\nPlease click details for more information.\n\nWould "
                                              "you like to open a browser tab to view our setup guide page?"));
                // The result's message goes into the box's details, while the main text depends
                // only on whether access was denied.
                QCOMPARE(boxes.details.first(), QStringLiteral("denied by the cloud"));
                QCOMPARE(boxes.buttons.first(), QMessageBox::Yes | QMessageBox::No);
                QCOMPARE(boxes.defaults.first(), QMessageBox::Yes);
            }
            if (create) {
                QCOMPARE(boxes.texts.first(),
                         QStringLiteral("A system error occurred:\n\nWe couldn't create a user for you. \n Please check details"));
                QVERIFY(boxes.details.first().contains(keys_fail ? QStringLiteral("key limit reached")
                                                                 : QStringLiteral("denied by the cloud")));
            }
            // Another OK is another try: a new job of the same kind. The failed create job stays
            // with the dialog until then, so the new one cannot reuse its address.
            const CreateUserThread *failed_create = dialog->create_user_thread;
            // The fields still hold what was typed and the provider still fails in the same way,
            // so the second try makes the same calls again. For a refused key pair that is four
            // calls in all, the two names twice over.
            click_ok(*dialog);
            QTRY_VERIFY(!dialog->is_working());
            QCOMPARE(cloud->call_names(), calls + calls);
            if (create) {
                QVERIFY(dialog->create_user_thread);
                QVERIFY(dialog->create_user_thread != failed_create);
            }
            QVERIFY(vantrelcore::core_conf_glbl.cloud_config_list.isEmpty());
            return;
        }
        const auto conf = state->cloud_manager->cloud_conf_manager->get_default_cloud_conf();
        QVERIFY(conf);
        QCOMPARE(conf->user_name, QStringLiteral("vantrel-analyst"));
        // A created user is stored with the key pair the cloud gave it, a saved one with the
        // secret the user typed.
        QCOMPARE(conf->secret_key, create ? QStringLiteral("new-user-secret") : SECRET);
        // Compared by name with what the region list shows as selected, so the job must have been
        // given the dialog's region.
        QCOMPARE(conf->cloud_region_def->name, dialog->_selected_cloud_region_def()->name);
        QCOMPARE(conf->account_id, QStringLiteral("210987654321"));
        // Typed keys name no profile; MFA was not ticked, so no device is stored.
        QVERIFY(conf->profile.isEmpty());
        QVERIFY(conf->mfa_device.isEmpty());
        QVERIFY(!dialog->isVisible());
    }

    // A failed create job's box: its details are the result's messages, one per line; a result
    // without messages gives its message instead.
    void create_failure_details_data()
    {
        QTest::addColumn<QStringList>("msgs");
        QTest::addColumn<QString>("details");
        QTest::newRow("messages") << QStringList{"user name taken", "policy not attached"}
                                  << "user name taken\npolicy not attached";
        QTest::newRow("no messages") << QStringList{} << "denied by the cloud";
    }
    void create_failure_details()
    {
        QFETCH(QStringList, msgs);
        QFETCH(QString, details);
        OPResult failure = OPResult::fail(QStringLiteral("denied by the cloud"));
        // The single message stays set beside the list. In the first row the details must
        // therefore come from the list and not from that message; in the second the list is empty
        // and the message takes its place.
        failure.msgs = msgs;
        cloud->set_user(CloudUser{QStringLiteral("210987654321"), QStringLiteral("vantrel-analyst")}, failure);
        testsupport::BoxAnswers boxes;
        auto dialog = make_dialog();
        type_keys(*dialog);
        pick_region(*dialog);
        QTest::mouseClick(dialog->ui->create_new_user_checkbox, Qt::LeftButton);
        QTest::keyClicks(dialog->ui->username_edit, QStringLiteral("analyst"));
        QTest::keyClicks(dialog->ui->email_edit, QStringLiteral("a@example.com"));
        click_ok(*dialog);
        QTRY_VERIFY(!dialog->is_working());
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("Error")});
        // Comparing whole lists also shows that exactly one box came up.
        QCOMPARE(boxes.details, QStringList{details});
        QVERIFY(dialog->isVisible());
        // A failed create job stays with the dialog until the next try replaces it.
        QVERIFY(dialog->create_user_thread);
    }

    // The local profile the user picked: stored by its name, without keys; keys handed to the
    // dialog and left in the hidden fields are neither required nor read; the MFA device goes
    // with it.
    void profile_is_saved_by_name()
    {
        // Two profiles are needed so that the one chosen below is not the one selected at the
        // start. A dialog that stored the first entry regardless would be caught.
        write_profiles("[alpha]\naws_access_key_id = AKIAALPHA\naws_secret_access_key = s0\n"
                       "[work]\naws_access_key_id = AKIAWORK\naws_secret_access_key = s1\n");
        cloud->set_user(CloudUser{QStringLiteral("210987654321"), QStringLiteral("vantrel-analyst")}, OPResult::ok());
        // The access key is given and the secret is not. Typed keys in that state would be
        // refused, so acceptance at the end shows that the hidden fields are not checked while a
        // profile is used.
        auto dialog = std::make_unique<AddCloudUserDialog>(nullptr, state.get(), nullptr, QStringLiteral("AKIAGIVEN"), QString());
        dialog->show();
        QCOMPARE(dialog->ui->aws_secret_key_edit->text(), QString());
        QComboBox *profiles = dialog->ui->aws_local_profile_combobox;
        QCOMPARE(profiles->currentText(), QStringLiteral("alpha"));
        profiles->setFocus();
        // One step down moves the choice from alpha to work, as a user would do it with the
        // keyboard.
        QTest::keyClick(profiles, Qt::Key_Down);
        QCOMPARE(profiles->currentText(), QStringLiteral("work"));
        pick_region(*dialog);
        QTest::mouseClick(dialog->ui->enable_mfa_check, Qt::LeftButton);
        QTest::keyClicks(dialog->ui->mfe_edit, QStringLiteral("arn:aws:iam::210987654321:mfa/analyst"));
        click_ok(*dialog);
        QTRY_VERIFY(!dialog->is_working());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        const auto conf = state->cloud_manager->cloud_conf_manager->get_default_cloud_conf();
        QVERIFY(conf);
        QCOMPARE(conf->profile, QStringLiteral("work"));
        // The provider describes the credentials it was called with. They are the named profile,
        // so the access key left in the hidden field was not used.
        QCOMPARE(cloud->calls().first().args.value(QStringLiteral("auth")).toString(), QStringLiteral("profile work"));
        // Only the name is stored for a profile; its keys stay in the user's own profile file.
        QVERIFY(conf->access_key.isEmpty());
        QVERIFY(conf->secret_key.isEmpty());
        QCOMPARE(conf->mfa_device, QStringLiteral("arn:aws:iam::210987654321:mfa/analyst"));
    }

    // Local profiles present and "Manually enter AWS credentials" ticked: the typed keys are
    // required and are what the save job uses; the selected profile is not.
    void typed_keys_beside_profiles_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("keys left empty") << false;
        QTest::newRow("keys typed") << true;
    }
    void typed_keys_beside_profiles()
    {
        QFETCH(bool, typed);
        write_profiles("[work]\naws_access_key_id = AKIAWORK\naws_secret_access_key = s1\n");
        cloud->set_user(CloudUser{QStringLiteral("210987654321"), QStringLiteral("vantrel-analyst")}, OPResult::ok());
        auto dialog = make_dialog();
        QCOMPARE(dialog->ui->aws_local_profile_combobox->currentText(), QStringLiteral("work"));
        // From here on the typed keys count, although a profile is still selected in the list.
        QTest::mouseClick(dialog->ui->i_will_enter_my_credentials_checkbox, Qt::LeftButton);
        if (typed)
            type_keys(*dialog);
        pick_region(*dialog);
        click_ok(*dialog);
        // Both key fields are refused while empty, even though a usable profile is at hand: the
        // profile does not step in for missing keys.
        if (!typed) {
            QVERIFY(marked(dialog->ui->aws_access_key_edit));
            QVERIFY(marked(dialog->ui->aws_secret_key_edit));
            QVERIFY(!marked(dialog->ui->aws_local_profile_combobox));
            QVERIFY(cloud->calls().isEmpty());
            QVERIFY(dialog->ui->button_box->isEnabled());
            QVERIFY(!dialog->ui->process_status_label->isVisible());
            return;
        }
        QTRY_VERIFY(!dialog->is_working());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        const auto calls = cloud->calls();
        QCOMPARE(calls.size(), 1);
        // Only the access key is set, yet the description must equal that of the complete
        // credentials the job used. The description therefore does not depend on the secret.
        vantrelcore::CloudAuth keys;
        keys.access_key = QStringLiteral("AKIATYPEDKEY0001");
        QCOMPARE(calls.first().args.value(QStringLiteral("auth")).toString(), keys.describe());
        const auto conf = state->cloud_manager->cloud_conf_manager->get_default_cloud_conf();
        QVERIFY(conf);
        QVERIFY(conf->profile.isEmpty());
        QCOMPARE(conf->access_key, QStringLiteral("AKIATYPEDKEY0001"));
    }

    // Profile files that cannot be read offer no profile: the dialog opens for typed keys.
    void unreadable_profiles_ask_for_keys()
    {
        QDir().mkpath(home.path() + QStringLiteral("/.aws"));
        // The files that init wrote have to go first, because mkpath cannot make a folder where a
        // file of that name exists.
        QFile::remove(home.path() + QStringLiteral("/.aws/credentials"));
        QFile::remove(home.path() + QStringLiteral("/.aws/config"));
        QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/.aws/credentials")));  // a folder in the file's place
        QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/.aws/config")));
        // Runs however the test ends. If the folders stayed, write_profiles could not open the
        // files in the next init and every later test would begin with a failure.
        const auto restore = qScopeGuard([this] {
            QDir(home.path() + QStringLiteral("/.aws/credentials")).removeRecursively();
            QDir(home.path() + QStringLiteral("/.aws/config")).removeRecursively();
        });
        auto dialog = make_dialog();
        // Reading fails without stopping the dialog, which looks just as it does when there are no
        // profiles.
        QCOMPARE(dialog->ui->aws_local_profile_combobox->count(), 0);
        QVERIFY(!dialog->ui->aws_local_profile_combobox->isVisible());
        QVERIFY(!dialog->ui->i_will_enter_my_credentials_checkbox->isVisible());
        QVERIFY(dialog->ui->aws_access_key_edit->isVisible());
    }

    // Only non-empty keys reach their fields: an empty access key leaves its field alone.
    // Right after construction, with or without local profiles: the new-user rows and the MFA
    // device row are hidden and empty (the administrator box ticked), the two switches unticked,
    // the status line hidden, the buttons and the help button usable.
    void start_state_data()
    {
        QTest::addColumn<bool>("profiles");
        QTest::newRow("typed keys") << false;
        QTest::newRow("local profiles") << true;
    }
    void start_state()
    {
        QFETCH(bool, profiles);
        if (profiles)
            write_profiles("[work]\naws_access_key_id = AKIAWORK\naws_secret_access_key = s1\n");
        auto dialog = make_dialog();
        const vantrel::Ui_AddCloudUserDialog &ui = *dialog->ui;
        // The dialog is on screen here, so not being visible means that these rows were hidden one
        // by one.
        for (QWidget *w : QList<QWidget *>{ui.username_label, ui.username_edit, ui.email_label, ui.email_edit,
                                           ui.is_vtl_admin_check, ui.mfa_label, ui.mfe_edit})
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        QVERIFY(ui.username_edit->text().isEmpty());
        QVERIFY(ui.email_edit->text().isEmpty());
        QVERIFY(ui.mfe_edit->text().isEmpty());
        QVERIFY(ui.is_vtl_admin_check->isChecked());
        QVERIFY(ui.create_new_user_checkbox->isVisible() && !ui.create_new_user_checkbox->isChecked());
        QVERIFY(ui.enable_mfa_check->isVisible() && !ui.enable_mfa_check->isChecked());
        QVERIFY(!ui.process_status_label->isVisible());
        QVERIFY(ui.button_box->isEnabled());
        QVERIFY(ui.no_cloud_account_button->isVisible() && ui.no_cloud_account_button->isEnabled());
        QVERIFY(ui.cloud_region_combo->isVisible() && ui.cloud_region_combo->isEnabled());
        // Profiles found: the profile row and the manual switch, the key rows hidden. None:
        // the other way round, labels included.
        for (QWidget *w : QList<QWidget *>{ui.aws_access_key_label, ui.aws_access_key_edit, ui.aws_secret_key_label,
                                           ui.aws_secret_key_edit})
            QVERIFY2(w->isVisible() == !profiles, qPrintable(w->objectName()));
        for (QWidget *w : QList<QWidget *>{ui.aws_local_profile_label, ui.aws_local_profile_combobox,
                                           ui.i_will_enter_my_credentials_checkbox})
            QVERIFY2(w->isVisible() == profiles && w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(!ui.i_will_enter_my_credentials_checkbox->isChecked());
        // Neither job exists before the first OK.
        QVERIFY(!dialog->save_user_info_thread && !dialog->create_user_thread);
        // The window was fitted to the rows left in view: not the form's own size, and fitting
        // it again changes nothing.
        const QSize built = dialog->size();
        // 589 by 468 is what the bare form sets. Still having that size would mean that the window
        // was not fitted after the rows were hidden.
        QVERIFY(built != QSize(589, 468));
        dialog->adjustSize();
        QCOMPARE(dialog->size(), built);
    }

    // Refilling the profile list replaces what it held: each name once, as text and as data,
    // in the order given.
    void profile_list_is_replaced()
    {
        write_profiles("[work]\naws_access_key_id = AKIAWORK\naws_secret_access_key = s1\n");
        auto dialog = make_dialog();
        QComboBox *combo = dialog->ui->aws_local_profile_combobox;
        QCOMPARE(combo->count(), 1);
        // Called directly with names that are not in alphabetical order, to show that the list
        // keeps the order it is given and does not sort. The earlier entry "work" has to be gone.
        dialog->_set_aws_local_profile_combobox_items({QStringLiteral("zeta"), QStringLiteral("alpha")});
        QStringList texts;
        QStringList data;
        for (int i = 0; i < combo->count(); ++i) {
            texts << combo->itemText(i);
            data << combo->itemData(i).toString();
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("zeta"), QStringLiteral("alpha")}));
        // Text and data must agree, since the name is also kept as the entry's data.
        QCOMPARE(data, texts);
        // An empty list clears the box as well; otherwise the names of the previous fill would
        // remain on offer.
        dialog->_set_aws_local_profile_combobox_items({});
        QCOMPARE(combo->count(), 0);
    }

    void only_given_keys_are_filled()
    {
        // Made without show(), so the first checks read the fields as the constructor left them.
        auto dialog = std::make_unique<AddCloudUserDialog>(nullptr, state.get(), nullptr, QString(), SECRET);
        QVERIFY(dialog->ui->aws_access_key_edit->text().isEmpty());
        QCOMPARE(dialog->ui->aws_secret_key_edit->text(), SECRET);
        // The key handed in shows as mask characters only, also once the dialog is on screen.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QString shown = dialog->ui->aws_secret_key_edit->displayText();
        QCOMPARE(shown.size(), SECRET.size());
        for (const QChar c : shown)
            QVERIFY2(!SECRET.contains(c), qPrintable(shown));
        QCOMPARE(dialog->ui->aws_secret_key_edit->text(), SECRET);
    }

    // Keys, a new user's name or its e-mail address made of blanks pass the check and reach the
    // cloud as typed.
    void blank_fields_pass_data()
    {
        QTest::addColumn<bool>("new_user");
        QTest::newRow("keys") << false;
        QTest::newRow("new user's name and address") << true;
    }
    void blank_fields_pass()
    {
        QFETCH(bool, new_user);
        cloud->set_user(CloudUser{QStringLiteral("210987654321"), QStringLiteral("vantrel-analyst")}, OPResult::ok());
        vantrelcore::CloudAuth created;
        created.access_key = QStringLiteral("AKIANEWUSER");
        created.secret_key = QStringLiteral("new-user-secret");
        cloud->set_user_auth(created, OPResult::ok());
        auto dialog = make_dialog();
        // Three blanks in one field and two in the other. The form check asks whether a field is
        // empty, not whether its text makes sense, and the different lengths show that nothing is
        // trimmed or mixed up.
        QTest::keyClicks(dialog->ui->aws_access_key_edit, QStringLiteral("   "));
        QTest::keyClicks(dialog->ui->aws_secret_key_edit, QStringLiteral("  "));
        if (new_user) {
            QTest::mouseClick(dialog->ui->create_new_user_checkbox, Qt::LeftButton);
            QTest::keyClicks(dialog->ui->username_edit, QStringLiteral("  "));
            QTest::keyClicks(dialog->ui->email_edit, QStringLiteral(" "));
        }
        pick_region(*dialog);
        click_ok(*dialog);
        QTRY_VERIFY(!dialog->is_working());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        const auto calls = cloud->calls();
        if (new_user) {
            // Reaching both calls means that the blank keys passed the check as well as the blank
            // name and address.
            QCOMPARE(cloud->call_names(), (QStringList{QStringLiteral("create_vtl_user"), QStringLiteral("create_user_auth")}));
            QCOMPARE(calls.first().args.value(QStringLiteral("username")).toString(), QStringLiteral("  "));
            QCOMPARE(calls.first().args.value(QStringLiteral("email")).toString(), QStringLiteral(" "));
            return;
        }
        QCOMPARE(cloud->call_names(), QStringList{QStringLiteral("who_am_i")});
        const auto conf = state->cloud_manager->cloud_conf_manager->get_default_cloud_conf();
        QVERIFY(conf);
        // Exactly the three blanks typed above, so they were not trimmed on the way to storage
        // either.
        QCOMPARE(conf->access_key, QStringLiteral("   "));
    }

    // The red border goes after its time, also when the field was corrected before, and the
    // field's own look comes back.
    void invalid_mark_wears_off()
    {
        auto dialog = make_dialog();
        // Gives the field a look of its own beforehand. The marking has to put this sheet back and
        // not just clear the field's style, or the last check finds an empty sheet.
        dialog->ui->aws_access_key_edit->setStyleSheet(QStringLiteral("color: blue"));
        click_ok(*dialog);
        QVERIFY(marked(dialog->ui->aws_access_key_edit));
        // Typing into the field does not take the mark away; only time does.
        QTest::keyClicks(dialog->ui->aws_access_key_edit, QStringLiteral("AKIA"));
        QVERIFY(marked(dialog->ui->aws_access_key_edit));
        // 15 seconds is an upper limit and not the expected duration. It is longer than the
        // default of QTRY_VERIFY, and the wait ends as soon as the mark is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!marked(dialog->ui->aws_access_key_edit), 15000);
        QCOMPARE(dialog->ui->aws_access_key_edit->styleSheet(), QStringLiteral("color: blue"));
    }

    // The jobs on their own: no outcome before a run; a raising cloud ends the save job with a
    // failure that carries no text of its own, and the dialog's question then has no details;
    // saving the same keys twice stores them twice, the later one as the default.
    void save_job_outcomes()
    {
        const auto region = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(0);
        auto keys = typed_keys();
        {
            // Neither job is started in this block, so the results are as the constructors left
            // them: neither success nor failure, which lets a reader tell a job that has not run
            // from one that failed.
            SaveUserInfoThread save(nullptr, state.get(), region, keys, QString());
            QCOMPARE(save.op_result.status, OPResult::STATUS_UNKNOWN);
            CreateUserThread create(nullptr, state.get(), region, keys, QStringLiteral("u"), QStringLiteral("e"));
            QCOMPARE(create.op_result.status, OPResult::STATUS_UNKNOWN);
            // Admin rights must be asked for explicitly; a caller who leaves the argument out gets
            // a user without them.
            QVERIFY(!create.is_vtl_admin);
        }
        cloud->set_user(CloudUser{QStringLiteral("210987654321"), QStringLiteral("vantrel-analyst")}, OPResult::ok());
        for (int run = 0; run < 2; ++run) {
            SaveUserInfoThread save(nullptr, state.get(), region, keys, QString());
            save.start();
            // The job lives on the stack, and destroying a QThread that still runs ends the
            // program, so each one is waited for before its scope closes.
            QVERIFY(save.wait(20000));
            QVERIFY(save.op_result.success);
        }
        // Two runs with the same keys give two entries; existing ones are not searched for a
        // match. The index counts from zero, so 1 is the later one.
        QCOMPARE(vantrelcore::core_conf_glbl.cloud_config_list.size(), 2);
        QCOMPARE(vantrelcore::core_conf_glbl.cloud.default_config_index, 1);

        // From here on who_am_i raises an exception, which is a different path from returning a
        // failed result as the results test does.
        cloud->fail(QStringLiteral("who_am_i"), QStringLiteral("endpoint unreachable"));
        {
            LevelLog log;
            SaveUserInfoThread failing(nullptr, state.get(), region, keys, QString());
            failing.start();
            QVERIFY(failing.wait(20000));
            QVERIFY(!failing.op_result.success);
            // The exception's text goes to the details while the message stays empty. This differs
            // from a failure reported by the cloud, where the message carries the reason.
            QVERIFY(failing.op_result.msg.isEmpty());
            QVERIFY(failing.op_result.details.contains(QStringLiteral("endpoint unreachable")));
            // The job's (empty) error text with the exception's trace, at error level.
            const QStringList errors = log.texts(vantrelcore::LogLevel::ERROR_LEVEL);
            QCOMPARE(errors.size(), 1);
            QVERIFY(errors.first().contains(QStringLiteral("endpoint unreachable")));
        }

        testsupport::BoxAnswers boxes;
        // Declines the set-up guide, so the failure is dealt with without opening a page.
        boxes.answer = QMessageBox::No;
        auto dialog = make_dialog();
        type_keys(*dialog);
        pick_region(*dialog);
        click_ok(*dialog);
        QTRY_VERIFY(!dialog->is_working());
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("AWS Error")});
        // The box takes its details from the result's message, which is empty here. The
        // exception's text is left in the result and the log.
        QVERIFY(boxes.details.first().isEmpty());
        QVERIFY(dialog->isVisible());
    }

    // What the save job stores follows the credentials it was given: a named profile by its name
    // alone, keys as keys. A profile name that is empty text names no profile (the credentials
    // sign in with their keys), so the keys are stored and not lost. The device text is stored
    // as it came.
    void save_job_stores_what_the_credentials_use_data()
    {
        // Every row gives the job the same pair of keys; only the profile and the device differ.
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("mfa_device");
        QTest::addColumn<bool>("keys_stored");
        QTest::newRow("typed keys, no profile") << QString() << QString() << true;
        QTest::newRow("empty profile name") << QStringLiteral("") << QStringLiteral("") << true;
        // The keys are handed over here too, yet must not be stored: a named profile takes
        // precedence over them.
        QTest::newRow("named profile") << QStringLiteral("work") << QStringLiteral("arn:aws:iam::1:mfa/ada") << false;
    }
    void save_job_stores_what_the_credentials_use()
    {
        QFETCH(QString, profile);
        QFETCH(QString, mfa_device);
        QFETCH(bool, keys_stored);
        cloud->set_user(CloudUser{QStringLiteral("210987654321"), QStringLiteral("vantrel-analyst")}, OPResult::ok());
        // Profile and keys are set together, which the dialog does not do, to see which of them
        // the job goes by when it has both.
        auto auth = std::make_shared<vantrelcore::CloudAuth>();
        auth->profile = profile;
        auth->access_key = QStringLiteral("AKIATYPEDKEY0001");
        auth->secret_key = SECRET;
        SaveUserInfoThread save(nullptr, state.get(), vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(0),
                                auth, mfa_device);
        save.start();
        QVERIFY(save.wait(20000));
        QVERIFY(save.op_result.success);
        QCOMPARE(vantrelcore::core_conf_glbl.cloud_config_list.size(), 1);
        const auto conf = state->cloud_manager->cloud_conf_manager->get_default_cloud_conf();
        QVERIFY(conf);
        QCOMPARE(conf->access_key, keys_stored ? QStringLiteral("AKIATYPEDKEY0001") : QString());
        QCOMPARE(conf->secret_key.isEmpty(), !keys_stored);
        QCOMPARE(conf->profile, profile);
        QCOMPARE(conf->mfa_device, mfa_device);
        // What was stored can sign in again.
        QVERIFY(conf->cloud_auth && conf->cloud_auth->is_valid());
    }

    // A user manager call of the create job that raises: the job ends failed with its own (empty)
    // error text and the exception's text in the details, logged once at error level; nothing is
    // stored and the calls after it are not made.
    void create_job_call_that_raises_data()
    {
        // Each row names the call that raises. The list beside it ends with that very call, since
        // the provider records it before it fails.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("making the user") << "create_vtl_user" << QStringList{"create_vtl_user"};
        QTest::newRow("making its keys") << "create_user_auth" << QStringList{"create_vtl_user", "create_user_auth"};
    }
    void create_job_call_that_raises()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, calls);
        cloud->set_user(CloudUser{QStringLiteral("210987654321"), QStringLiteral("vantrel-analyst")}, OPResult::ok());
        vantrelcore::CloudAuth created;
        created.access_key = QStringLiteral("AKIANEWUSER");
        created.secret_key = QStringLiteral("new-user-secret");
        cloud->set_user_auth(created, OPResult::ok());
        // Set after the successful answers, so only the named call raises and the other one
        // behaves as scripted.
        cloud->fail(failing, QStringLiteral("throttled by the cloud"));
        auto keys = typed_keys();
        LevelLog log;
        CreateUserThread job(nullptr, state.get(), vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(0), keys,
                             QStringLiteral("analyst"), QStringLiteral("a@example.com"));
        job.start();
        QVERIFY(job.wait(20000));
        QVERIFY(!job.op_result.success);
        // An empty message with the reason in the details marks a raised exception, the same
        // pattern as in the save job.
        QVERIFY(job.op_result.msg.isEmpty());
        QVERIFY2(job.op_result.details.contains(QStringLiteral("throttled by the cloud")), qPrintable(job.op_result.details));
        QCOMPARE(cloud->call_names(), calls);
        QVERIFY(vantrelcore::core_conf_glbl.cloud_config_list.isEmpty());
        const QStringList errors = log.texts(vantrelcore::LogLevel::ERROR_LEVEL);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().contains(QStringLiteral("throttled by the cloud")));
        // Neither entry may appear, not even in the second row where the user was already made:
        // the job speaks of a created user only once both calls have come back.
        QCOMPARE(log.with_prefixes(vantrelcore::LogLevel::DEBUG_LEVEL,
                                   {QStringLiteral("User Created- "), QStringLiteral("User saved to config : ")}),
                 QStringList());
    }

    // The cloud hands the new user no key pair: the job fails after the user was made, and
    // nothing is stored.
    void create_job_without_a_key_pair()
    {
        cloud->set_user(CloudUser{QStringLiteral("210987654321"), QStringLiteral("vantrel-analyst")}, OPResult::ok());
        // The call reports success but hands over empty credentials, so the job cannot rely on the
        // result alone and has to look at the keys themselves.
        cloud->set_user_auth(vantrelcore::CloudAuth{}, OPResult::ok());
        auto keys = typed_keys();
        LevelLog log;
        CreateUserThread job(nullptr, state.get(), vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(0), keys,
                             QStringLiteral("analyst"), QStringLiteral("a@example.com"));
        job.start();
        QVERIFY(job.wait(20000));
        QVERIFY(!job.op_result.success);
        QVERIFY(job.op_result.msg.isEmpty());
        QCOMPARE(cloud->call_names(), (QStringList{QStringLiteral("create_vtl_user"), QStringLiteral("create_user_auth")}));
        QVERIFY(vantrelcore::core_conf_glbl.cloud_config_list.isEmpty());
        // Both calls returned successfully, so "User Created- " is written. The missing keys then
        // end the job before anything is saved, which is why the third entry is absent.
        QCOMPARE(log.with_prefixes(vantrelcore::LogLevel::DEBUG_LEVEL,
                                   {QStringLiteral("Running CreateUserThread"), QStringLiteral("User Created- "),
                                    QStringLiteral("User saved to config : ")}),
                 (QStringList{QStringLiteral("Running CreateUserThread"), QStringLiteral("User Created- ")}));
        QCOMPARE(log.texts(vantrelcore::LogLevel::ERROR_LEVEL).size(), 1);
    }

    // A create job whose two calls both succeed ends with the second call's result, the one that
    // gave the new user its keys, not with the first one's.
    void create_job_ends_with_the_key_pair_result()
    {
        // The two results carry different messages and details, so it can be seen which of them
        // the job ends with.
        cloud->set_user(CloudUser{QStringLiteral("210987654321"), QStringLiteral("vantrel-analyst")},
                        OPResult::ok(QStringLiteral("user made"), QStringLiteral("user details")));
        vantrelcore::CloudAuth created;
        created.access_key = QStringLiteral("AKIANEWUSER");
        created.secret_key = QStringLiteral("new-user-secret");
        cloud->set_user_auth(created, OPResult::ok(QStringLiteral("keys made"), QStringLiteral("key details")));
        auto keys = typed_keys();
        // Run without a dialog, with the admin flag set and a success text of its own as the last
        // argument; that text must not show up in the result.
        CreateUserThread job(nullptr, state.get(), vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(0), keys,
                             QStringLiteral("analyst"), QStringLiteral("a@example.com"), true, {},
                             QStringLiteral("created as asked"));
        job.start();
        QVERIFY(job.wait(20000));
        QVERIFY(job.op_result.success);
        // The job's own success text does not replace a result that is already settled.
        QCOMPARE(job.op_result.msg, QStringLiteral("keys made"));
        QCOMPARE(job.op_result.details, QStringLiteral("key details"));
        QCOMPARE(vantrelcore::core_conf_glbl.cloud_config_list.size(), 1);
    }

    // What the create job hands the cloud comes from the form as typed: the new user's name,
    // address and admin flag; the new user's keys are asked for under the typed name, not the
    // name in the record the cloud answered with. The stored configuration is the new user's
    // alone: its own keys, never the profile the dialog's credentials came from, and no MFA
    // device, which the create job never receives.
    void create_job_hands_on_the_form()
    {
        // The rows are in the function of the same name ending in _data further down. QtTest finds
        // it by that name, so its place in the class does not matter.
        QFETCH(bool, admin);
        QFETCH(bool, from_profile);
        QFETCH(bool, mfa);
        if (from_profile)
            write_profiles("[work]\naws_access_key_id = AKIAWORK\naws_secret_access_key = s1\n");
        cloud->set_user(CloudUser{QStringLiteral("210987654321"), QStringLiteral("vantrel-analyst")}, OPResult::ok());
        vantrelcore::CloudAuth created;
        created.access_key = QStringLiteral("AKIANEWUSER");
        created.secret_key = QStringLiteral("new-user-secret");
        cloud->set_user_auth(created, OPResult::ok());
        auto dialog = make_dialog();
        // With a profile nothing is typed, and the dialog takes the selected profile as the
        // credentials for both calls.
        if (!from_profile)
            type_keys(*dialog);
        pick_region(*dialog);
        QTest::mouseClick(dialog->ui->create_new_user_checkbox, Qt::LeftButton);
        QVERIFY(dialog->ui->is_vtl_admin_check->isChecked());
        // The box is ticked from the start, so the row without admin rights is the one that needs
        // a click.
        if (!admin)
            QTest::mouseClick(dialog->ui->is_vtl_admin_check, Qt::LeftButton);
        // The blanks around the name are deliberate: both the call that makes the user and the one
        // that makes its keys must receive it untrimmed.
        QTest::keyClicks(dialog->ui->username_edit, QStringLiteral(" analyst "));
        QTest::keyClicks(dialog->ui->email_edit, QStringLiteral("a@example.com"));
        if (mfa) {
            QTest::mouseClick(dialog->ui->enable_mfa_check, Qt::LeftButton);
            QTest::keyClicks(dialog->ui->mfe_edit, QStringLiteral("arn:aws:iam::210987654321:mfa/analyst"));
        }
        click_ok(*dialog);
        QTRY_VERIFY(!dialog->is_working());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        const auto calls = cloud->calls();
        QCOMPARE(calls.size(), 2);
        const QString region = dialog->_selected_cloud_region_def()->name;
        QCOMPARE(calls[0].args.value(QStringLiteral("username")).toString(), QStringLiteral(" analyst "));
        QCOMPARE(calls[0].args.value(QStringLiteral("email")).toString(), QStringLiteral("a@example.com"));
        QCOMPARE(calls[0].args.value(QStringLiteral("is_vtl_admin")).toBool(), admin);
        QCOMPARE(calls[0].args.value(QStringLiteral("region")).toString(), region);
        QCOMPARE(calls[1].args.value(QStringLiteral("user_name")).toString(), QStringLiteral(" analyst "));
        QCOMPARE(calls[1].args.value(QStringLiteral("region")).toString(), region);
        // Both calls run under the dialog's credentials, not the new user's.
        QCOMPARE(calls[0].args.value(QStringLiteral("auth")), calls[1].args.value(QStringLiteral("auth")));
        // Describes the typed credentials by their access key alone, as in
        // typed_keys_beside_profiles, to compare with what the provider was called with.
        vantrelcore::CloudAuth typed;
        typed.access_key = QStringLiteral("AKIATYPEDKEY0001");
        QCOMPARE(calls[1].args.value(QStringLiteral("auth")).toString(),
                 from_profile ? QStringLiteral("profile work") : typed.describe());
        const auto conf = state->cloud_manager->cloud_conf_manager->get_default_cloud_conf();
        QVERIFY(conf);
        // The stored keys are those the cloud made for the new user. The credentials that were
        // used to create it are not kept.
        QCOMPARE(conf->access_key, QStringLiteral("AKIANEWUSER"));
        QCOMPARE(conf->secret_key, QStringLiteral("new-user-secret"));
        QCOMPARE(conf->user_name, QStringLiteral("vantrel-analyst"));
        QVERIFY(conf->profile.isEmpty());
        QVERIFY(conf->mfa_device.isEmpty());
    }
    void create_job_hands_on_the_form_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("from_profile");
        QTest::addColumn<bool>("mfa");
        QTest::newRow("typed keys, admin") << true << false << false;
        QTest::newRow("typed keys, not admin") << false << false << false;
        // The one row that uses a profile and names a device, so it can show that neither of them
        // reaches the stored configuration.
        QTest::newRow("profile, MFA named") << true << true << true;
    }

    // An error inside the save job's finish handling (here: the browser cannot be asked) goes on
    // to the caller, and the dialog holds no save job afterwards.
    void save_handling_error_clears_the_job()
    {
        // The failed result leads to the question about the set-up guide, the answer Yes leads to
        // the launcher, and the launcher throws.
        cloud->set_user(CloudUser{}, OPResult::fail(QStringLiteral("denied by the cloud")));
        testsupport::BoxAnswers boxes;
        boxes.answer = QMessageBox::Yes;
        vantrelcore::OSHelper::set_launcher([](const QUrl &) -> bool { throw vantrelcore::VTLError(QStringLiteral("no browser")); });
        // The launcher is installed only once, in initTestCase. Without putting it back, later
        // tests would meet the throwing one and their opened pages would not be recorded.
        const auto restore = qScopeGuard([this] {
            vantrelcore::OSHelper::set_launcher([this](const QUrl &url) {
                opened << url;
                return true;
            });
        });
        auto dialog = make_dialog();
        auto keys = typed_keys();
        // The test makes the job itself and puts it in the dialog's member, so no finish handler
        // runs on its own. As a child of the dialog, the job is deleted with it at the latest.
        auto *job = new SaveUserInfoThread(dialog.get(), state.get(), vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(0),
                                           keys, QString());
        dialog->save_user_info_thread = job;
        job->start();
        QVERIFY(job->wait(20000));
        // The handler is called directly because Qt does not support exceptions passing through
        // its event loop; called from here, the error can be caught and checked.
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, dialog->_user_info_save_finished());
        // The pointer is cleared although the handler was left by an exception. Otherwise the
        // dialog would go on holding a job that has already finished.
        QVERIFY(!dialog->save_user_info_thread);
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("AWS Error")});
    }

    // Cancel: rejected, no job, nothing stored.
    void cancel_stores_nothing()
    {
        auto dialog = make_dialog();
        // The form is complete and valid, so it is Cancel alone that keeps anything from being
        // stored.
        type_keys(*dialog);
        pick_region(*dialog);
        QTest::mouseClick(dialog->ui->button_box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(cloud->calls().isEmpty());
        QVERIFY(vantrelcore::core_conf_glbl.cloud_config_list.isEmpty());
    }

    // Escape and the window's close button leave the form as Cancel does, rejected and with
    // nothing stored; also once a failed save has brought the dialog back to the form.
    void leaving_the_form_rejects_data()
    {
        QTest::addColumn<QString>("way");  // "cancel", "escape" or "close"
        QTest::addColumn<bool>("after_failed_save");
        // Three ways of leaving, each tried while editing and after a failed save, make six rows.
        for (const char *way : {"cancel", "escape", "close"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, editing").arg(QLatin1String(way)))) << QString::fromLatin1(way) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, after a failed save").arg(QLatin1String(way))))
                << QString::fromLatin1(way) << true;
        }
    }
    void leaving_the_form_rejects()
    {
        QFETCH(QString, way);
        QFETCH(bool, after_failed_save);
        // Matters only in the rows that press OK first; in the others no call is made.
        cloud->set_user(CloudUser{}, OPResult::fail(QStringLiteral("denied by the cloud")));
        testsupport::BoxAnswers boxes;
        boxes.answer = QMessageBox::No;
        auto dialog = make_dialog();
        type_keys(*dialog);
        pick_region(*dialog);
        if (after_failed_save) {
            click_ok(*dialog);
            QTRY_VERIFY(!dialog->is_working());
            QCOMPARE(boxes.titles, QStringList{QStringLiteral("AWS Error")});
            QVERIFY(dialog->isVisible());
        }
        // Zero while editing, one after a failed save. Comparing with this count afterwards shows
        // that leaving the form does not start another job.
        const qsizetype calls_before = cloud->calls().size();
        if (way == QLatin1String("cancel"))
            QTest::mouseClick(dialog->ui->button_box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        else if (way == QLatin1String("escape"))
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            dialog->close();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(cloud->calls().size(), calls_before);
        QVERIFY(vantrelcore::core_conf_glbl.cloud_config_list.isEmpty());
    }

    // "No cloud account?": the question; Yes opens the set-up guide, any other answer nothing.
    void no_cloud_account_data()
    {
        // pages is the number of pages that must have been opened once the question is answered.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("pages");
        QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
        QTest::newRow("no") << int(QMessageBox::No) << 0;
        QTest::newRow("question closed") << int(QMessageBox::NoButton) << 0;
    }
    void no_cloud_account()
    {
        QFETCH(int, answer);
        QFETCH(int, pages);
        testsupport::BoxAnswers boxes;
        boxes.answer = QMessageBox::StandardButton(answer);
        auto dialog = make_dialog();
        // Filled in first, to check afterwards that asking the question does not disturb what the
        // user has entered.
        type_keys(*dialog);
        pick_region(*dialog);
        QTest::mouseClick(dialog->ui->no_cloud_account_button, Qt::LeftButton);
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("Cloud account needed")});
        // The cloud picture stands in place of the question mark.
        const QImage cloud_picture = QPixmap(QStringLiteral(":/rc/img/toolbar/cloud.png")).toImage();
        // As with the header picture, a missing resource would give a null image, and two null
        // images would compare equal.
        QVERIFY(!cloud_picture.isNull());
        QCOMPARE(boxes.pictures.first(), cloud_picture);
        QCOMPARE(boxes.buttons.first(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(boxes.defaults.first(), QMessageBox::Yes);
        // The dialog is left as it was.
        QCOMPARE(dialog->ui->aws_access_key_edit->text(), QStringLiteral("AKIATYPEDKEY0001"));
        QCOMPARE(dialog->ui->aws_secret_key_edit->text(), SECRET);
        QCOMPARE(dialog->ui->cloud_region_combo->currentIndex(), 1);
        QVERIFY(dialog->ui->button_box->isEnabled());
        QVERIFY(!dialog->ui->process_status_label->isVisible());
        QVERIFY(cloud->calls().isEmpty());
        QCOMPARE(boxes.texts.first(), QStringLiteral("If you do not have an Amazon Web Services (AWS) account you can create one for "
                                                     "free.\n\nWould you like to view the cloud setup guide?"));
        // Exactly one page for Yes and none for the other answers, so closing the question counts
        // as declining.
        QCOMPARE(opened.size(), pages);
        if (pages)
            QCOMPARE(opened.first(), QUrl(vantrelcore::VTLDocsPageUrl::CLOUD_ACTIVATION()));
        QVERIFY(dialog->isVisible());
    }

    // The region list: "Please select", then every region that is not a local one, each as
    // long name, two blanks, the short name in brackets and a blank; a local region given to
    // the dialog is not found, so nothing is preselected.
    void region_list()
    {
        const auto local = vantrelcore::CloudRegions::local_region();
        QVERIFY(local);
        // The region list holds the local region; the dialog leaves it out.
        QVERIFY(vantrelcore::CloudRegions::region_list().contains(local));
        auto dialog = make_dialog(local);
        QComboBox *combo = dialog->ui->cloud_region_combo;
        const auto regions = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS);
        // One entry more than there are regions, for "Please select" at the top.
        QCOMPARE(combo->count(), regions.size() + 1);
        QCOMPARE(combo->itemText(0), QStringLiteral("Please select"));
        // The first entry carries no data, so while it is selected the dialog reports that no
        // region is chosen.
        QVERIFY(!combo->itemData(0).isValid());
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(!dialog->_selected_cloud_region_def());
        // The entries are shifted by one against the regions: entry 1 shows region 0, entry 2
        // shows region 1 and so on.
        for (int i = 1; i < combo->count(); ++i) {
            const auto &region = regions.at(i - 1);
            QCOMPARE(combo->itemText(i), region->long_name + QStringLiteral("  [") + region->name + QStringLiteral("] "));
        }
    }

    // The region handed in is preselected when the list holds it, as the table's own object or
    // as an equal copy; anything else leaves "Please select", and then no region is chosen.
    void preselected_region_data()
    {
        // "given" is a keyword that the test turns into a region; "found" says whether the list
        // has to preselect it.
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("found");
        QTest::newRow("none") << "none" << false;
        QTest::newRow("the listed object") << "listed" << true;
        QTest::newRow("an equal copy") << "copy" << true;
        QTest::newRow("same name, other cloud") << "other cloud" << false;
        QTest::newRow("region not in the list") << "unknown" << false;
    }
    void preselected_region()
    {
        QFETCH(QString, given);
        QFETCH(bool, found);
        const auto regions = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS);
        // Makes sure that at(3) exists. The fourth region is used so that a dialog falling back to
        // the first one would not pass.
        QVERIFY(regions.size() > 3);
        const vantrelcore::CloudRegionDefPtr listed = regions.at(3);
        // Stays null in the "none" row, where none of the branches below applies.
        vantrelcore::CloudRegionDefPtr region;
        if (given == QLatin1String("listed"))
            region = listed;
        else if (given == QLatin1String("copy"))
            region = std::make_shared<const vantrelcore::CloudRegionDef>(*listed);
        else if (given == QLatin1String("other cloud"))
            region = std::make_shared<const vantrelcore::CloudRegionDef>(
                vantrelcore::CloudRegionDef{QStringLiteral("GCP"), listed->name, listed->long_name});
        else if (given == QLatin1String("unknown"))
            region = std::make_shared<const vantrelcore::CloudRegionDef>(
                vantrelcore::CloudRegionDef{vantrelcore::CloudRegions::AWS, QStringLiteral("xx-nowhere-9"), QStringLiteral("Nowhere")});
        auto dialog = make_dialog(region);
        QComboBox *combo = dialog->ui->cloud_region_combo;
        if (!found) {
            QCOMPARE(combo->currentText(), QStringLiteral("Please select"));
            QVERIFY(!dialog->_selected_cloud_region_def());
            return;
        }
        QCOMPARE(combo->currentText(), listed->long_name + QStringLiteral("  [") + listed->name + QStringLiteral("] "));
        const auto chosen = dialog->_selected_cloud_region_def();
        QVERIFY(chosen);
        // Compared by value, because in the row with the copy the region chosen need not be the
        // object that was handed in.
        QCOMPARE(*chosen, *listed);
        // The dialog keeps what it was given.
        QCOMPARE(dialog->region, region);
    }

    // Which clouds the region list offers: one whose name begins with "local", in any letter
    // case, is left out; "local" elsewhere in the name does not count.
    void regions_offered_by_cloud_data() { testsupport::add_local_cloud_rows(); }
    void regions_offered_by_cloud()
    {
        // The text fetched here hides the class member of the same name; in this test cloud is
        // just the name of a cloud.
        QFETCH(QString, cloud);
        QFETCH(bool, listed);
        // A made-up region is enough, since the check is a static function of the dialog class and
        // needs neither a dialog nor the real list.
        const vantrelcore::CloudRegionDef region{cloud, QStringLiteral("r-1"), QStringLiteral("Region one")};
        QCOMPARE(AddCloudUserDialog::_region_is_listed(region), listed);
    }

    // Hidden groups keep what was typed; only the MFA device is emptied.
    void hiding_keeps_typed_text()
    {
        write_profiles("[work]\naws_access_key_id = AKIAWORK\naws_secret_access_key = s1\n");
        auto dialog = make_dialog();
        const vantrel::Ui_AddCloudUserDialog &ui = *dialog->ui;
        const QList<QWidget *> new_user{ui.username_label, ui.username_edit, ui.email_label, ui.email_edit, ui.is_vtl_admin_check};
        const QList<QWidget *> keys{ui.aws_access_key_label, ui.aws_access_key_edit, ui.aws_secret_key_label, ui.aws_secret_key_edit};
        // The names of the group's widgets whose visibility is not the one expected.
        const auto not_shown_as = [](const QList<QWidget *> &group, bool visible) {
            // Names are collected instead of returning a yes or no, so a failed comparison prints
            // which widgets were wrong.
            QStringList wrong;
            for (QWidget *w : group)
                if (w->isVisible() != visible)
                    wrong << w->objectName();
            return wrong;
        };
        QTest::mouseClick(ui.create_new_user_checkbox, Qt::LeftButton);
        QCOMPARE(not_shown_as(new_user, true), QStringList());
        QTest::keyClicks(ui.username_edit, QStringLiteral("analyst"));
        QTest::mouseClick(ui.create_new_user_checkbox, Qt::LeftButton);
        QCOMPARE(not_shown_as(new_user, false), QStringList());
        QTest::mouseClick(ui.create_new_user_checkbox, Qt::LeftButton);
        // The name typed before the group was hidden is still there when it is shown again, unlike
        // the MFA device.
        QCOMPARE(ui.username_edit->text(), QStringLiteral("analyst"));
        // Typed keys: the key fields appear, the profile stays in view but cannot be used.
        QTest::mouseClick(ui.i_will_enter_my_credentials_checkbox, Qt::LeftButton);
        QCOMPARE(not_shown_as(keys, true), QStringList());
        QVERIFY(ui.aws_local_profile_combobox->isVisible() && !ui.aws_local_profile_combobox->isEnabled());
        QVERIFY(ui.aws_local_profile_label->isVisible() && !ui.aws_local_profile_label->isEnabled());
        QTest::keyClicks(ui.aws_access_key_edit, QStringLiteral("AKIATYPED"));
        // Going back to the profile hides the keys but does not empty them, and the profile list
        // can be used again. Ticking the box once more brings back the text.
        QTest::mouseClick(ui.i_will_enter_my_credentials_checkbox, Qt::LeftButton);
        QCOMPARE(not_shown_as(keys, false), QStringList());
        QVERIFY(ui.aws_local_profile_combobox->isEnabled());
        QVERIFY(ui.aws_local_profile_label->isEnabled());
        QTest::mouseClick(ui.i_will_enter_my_credentials_checkbox, Qt::LeftButton);
        QCOMPARE(ui.aws_access_key_edit->text(), QStringLiteral("AKIATYPED"));
    }

    void profile_not_usable()
    {
        // A profile without keys cannot be used.
        write_profiles("[empty]\nregion = eu-west-1\n");
        testsupport::BoxAnswers boxes;
        auto dialog = make_dialog();
        pick_region(*dialog);
        click_ok(*dialog);
        // One box and nothing else: the profile is examined before a job is made, so there is no
        // call and no status line, and OK can be pressed again after choosing another profile.
        QCOMPARE(boxes.texts.size(), 1);
        // Only the end of the text is checked; whatever introduction comes before the message is
        // left open.
        QVERIFY(boxes.texts.first().endsWith(AddCloudUserDialog::PROFILE_NOT_USABLE_MSG));
        QVERIFY(cloud->calls().isEmpty());
        QVERIFY(dialog->ui->button_box->isEnabled());
        QVERIFY(!dialog->ui->process_status_label->isVisible());
        QVERIFY(!dialog->is_working());
    }

    void escape_ignored_while_working()
    {
        auto held = std::make_shared<HeldProvider>();
        // Replaces the provider that init installed, before OK is pressed, so the save job is sure
        // to meet the one that waits.
        vantrelcore::CloudProvider::set_provider(held);
        auto dialog = make_dialog();
        type_keys(*dialog);
        pick_region(*dialog);
        click_ok(*dialog);
        // Once this succeeds the job is held inside who_am_i, so the key and the close request
        // below certainly arrive while it is running. The limit of 10 seconds keeps the test from
        // hanging if the job never gets there.
        QVERIFY(held->entered.tryAcquire(1, 10000));
        QCOMPARE(dialog->ui->process_status_label->text(), QStringLiteral("Saving your settings.."));
        // The running save job belongs to the dialog.
        QVERIFY(dialog->save_user_info_thread);
        QCOMPARE(dialog->save_user_info_thread->parent(), static_cast<QObject *>(dialog.get()));
        // Both ways out are tried while the job works, and the dialog must stay open after each of
        // them.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        dialog->close();
        QVERIFY(dialog->isVisible());
        // One permit lets the held call finish. The dialog then closes by itself as accepted, so
        // the ignored requests are not made up for later.
        held->release.release();
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    void secret_in_neither_file_nor_log()
    {
        QStringList log_lines;
        // Records at debug level, since that is where the jobs write their steps and where a
        // carelessly logged secret would be likely to turn up.
        testsupport::LogCapture capture(log_lines, vantrelcore::LogLevel::DEBUG_LEVEL);
        auto dialog = make_dialog();
        type_keys(*dialog);
        pick_region(*dialog);
        click_ok(*dialog);
        QTRY_VERIFY(!dialog->is_working());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QFile file(vantrelcore::core_conf_glbl.get_default_config_dir() + QLatin1Char('/') + vantrelcore::CoreConf::FILE_NAME);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        // Shows that the file really holds the saved user. Without it, the search for the secret
        // would also pass on an empty file.
        QVERIFY(stored.contains("vantrel-analyst") || stored.contains("tester"));
        QVERIFY(!stored.contains(SECRET.toUtf8()));
        // The same precaution for the log: the save must have been recorded before the absence of
        // the secret means anything.
        QVERIFY(log_lines.join(QLatin1Char('\n')).contains(QStringLiteral("User saved to config")));
        QVERIFY(!log_lines.join(QLatin1Char('\n')).contains(SECRET));
        // The recorded call arguments are searched as well, because the provider keeps a
        // description of the credentials it was given.
        for (const auto &call : cloud->calls())
            QVERIFY(!QVariant(call.args).toString().contains(SECRET) && !call.args.value(QStringLiteral("auth")).toString().contains(SECRET));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file included after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAddCloudUserDialog)
#include "tst_add_cloud_user_dialog.moc"
