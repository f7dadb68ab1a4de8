// Every generated form: a form object made without an initialiser, as a dialog's or widget's
// plain member is, refers to no widget until setupUi has built them, whatever its storage held
// before.
#include <QtTest>

#include "support/form_storage.h"

#include "forms/account_layout.h"
#include "forms/accountwizard_layout.h"
#include "forms/basics_layout.h"
#include "forms/bucket_layout.h"
#include "forms/calc_layout.h"
#include "forms/credits_layout.h"
#include "forms/incomingnote_layout.h"
#include "forms/journal_layout.h"
#include "forms/merge_layout.h"
#include "forms/modelfinder_layout.h"
#include "forms/nodesetup_layout.h"
#include "forms/nodestart_layout.h"
#include "forms/ordering_layout.h"
#include "forms/outgoingnote_layout.h"
#include "forms/peek_layout.h"
#include "forms/persist_layout.h"
#include "forms/prefs_layout.h"
#include "forms/proxy_layout.h"
#include "forms/recipe_layout.h"
#include "forms/scoring_layout.h"
#include "forms/scriptout_layout.h"
#include "forms/spreadsheet_layout.h"
#include "forms/subset_layout.h"
#include "forms/teamevent_layout.h"
#include "forms/teamfeed_layout.h"
#include "forms/tracker_layout.h"
#include "forms/trainer_layout.h"
#include "forms/trainprogress_layout.h"
#include "forms/trainresult_layout.h"
#include "forms/valuechooser_layout.h"

namespace {

using MadeEmpty = bool (*)();

// Builds the form over other bytes, then sets it up on a widget of the form's own kind, so a
// form that is all zeros only because it has no members cannot pass.
template <typename Form, typename Host>
bool made_empty()
{
    // Starts false and is set only inside the callback, so a run in which the callback never
    // executes counts as a failure and not as a pass.
    bool built = false;
    // The lambda takes the form by reference and hands its own finding back through the captured
    // flag, while the zero check arrives as the return value.
    const bool zero = testsupport::made_over_other_bytes_refers_to_nothing<Form>([&built](Form &form) {
        Host host;
        // The host lives on the callback's stack, so it and the children built on it are destroyed
        // when the callback returns. The form's pointers must not be used after that point.
        form.setupUi(&host);
        // The search is recursive and asks for QObject, so layouts count as well as widgets. The
        // template keyword is required because the type of host depends on the Host parameter.
        built = !host.template findChildren<QObject *>().isEmpty();
    });
    // Both halves are needed: zero alone would also hold for a form without members, and built
    // alone says nothing about the state before setupUi.
    return zero && built;
}

}  // namespace

// Qt Test stores column values by metatype, so the function pointer type has to be declared before
// addColumn and QFETCH use it. The macro specialises a Qt template and therefore stands outside
// the unnamed namespace.
Q_DECLARE_METATYPE(MadeEmpty)

class TestFormsStartEmpty : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Supplies one row per form header, named after the header so that a failure points to its
    // form. A new form needs its include above and a row here, since nothing collects the forms
    // automatically.
    void a_new_form_refers_to_nothing_data()
    {
        // The column name and type must match the QFETCH in the test function, which looks the
        // value up by the name of its variable.
        QTest::addColumn<MadeEmpty>("made");
        // Taking the address instantiates the check for one pair of form and host at compile time.
        // The host must be a type whose pointer that form's setupUi accepts, so a form for a
        // dialog is paired with QDialog. No form or widget is made until the test calls the
        // pointer.
        QTest::newRow("account_layout") << &made_empty<vantrel::Ui_SettingsCloudUserWidget, QWidget>;
        QTest::newRow("accountwizard_layout") << &made_empty<vantrel::Ui_AddCloudUserDialog, QDialog>;
        QTest::newRow("basics_layout") << &made_empty<vantrel::Ui_SettingsGeneralWidget, QWidget>;
        QTest::newRow("bucket_layout") << &made_empty<vantrel::Ui_S3WidgetBase, QWidget>;
        QTest::newRow("calc_layout") << &made_empty<vantrel::CalcLayout, QDialog>;
        QTest::newRow("credits_layout") << &made_empty<vantrel::Ui_about_dialog, QDialog>;
        QTest::newRow("incomingnote_layout") << &made_empty<vantrel::IncomingnoteLayout, QWidget>;
        QTest::newRow("journal_layout") << &made_empty<vantrel::JournalLayout, QDialog>;
        QTest::newRow("merge_layout") << &made_empty<vantrel::Ui_join_dialog, QDialog>;
        QTest::newRow("modelfinder_layout") << &made_empty<vantrel::Ui_search_models_dialog, QDialog>;
        QTest::newRow("nodesetup_layout") << &made_empty<vantrel::Ui_CloudWorkerConfigDialogBase, QDialog>;
        QTest::newRow("nodestart_layout") << &made_empty<vantrel::Ui_CloudLaunchDialog, QDialog>;
        QTest::newRow("ordering_layout") << &made_empty<vantrel::OrderingLayout, QDialog>;
        QTest::newRow("outgoingnote_layout") << &made_empty<vantrel::OutgoingnoteLayout, QWidget>;
        QTest::newRow("peek_layout") << &made_empty<vantrel::Ui_PreviewWidgetBase, QWidget>;
        QTest::newRow("persist_layout") << &made_empty<vantrel::PersistLayout, QDialog>;
        QTest::newRow("prefs_layout") << &made_empty<vantrel::Ui_SettingsDialog, QDialog>;
        QTest::newRow("proxy_layout") << &made_empty<vantrel::Ui_SettingsNetworkWidget, QWidget>;
        QTest::newRow("recipe_layout") << &made_empty<vantrel::RecipeLayout, QDialog>;
        QTest::newRow("scoring_layout") << &made_empty<vantrel::ScoringLayout, QDialog>;
        QTest::newRow("scriptout_layout") << &made_empty<vantrel::ScriptoutLayout, QDialog>;
        QTest::newRow("spreadsheet_layout") << &made_empty<vantrel::SpreadsheetLayout, QDialog>;
        QTest::newRow("subset_layout") << &made_empty<vantrel::SubsetLayout, QDialog>;
        QTest::newRow("teamevent_layout") << &made_empty<vantrel::TeameventLayout, QWidget>;
        QTest::newRow("teamfeed_layout") << &made_empty<vantrel::TeamfeedLayout, QWidget>;
        QTest::newRow("tracker_layout") << &made_empty<vantrel::Ui_SettingsMlflowConfWidget, QWidget>;
        QTest::newRow("trainer_layout") << &made_empty<vantrel::Ui_build_model_dialog, QDialog>;
        QTest::newRow("trainprogress_layout") << &made_empty<vantrel::Ui_model_status_dialog, QDialog>;
        QTest::newRow("trainresult_layout") << &made_empty<vantrel::Ui_model_result_dialog, QDialog>;
        QTest::newRow("valuechooser_layout") << &made_empty<vantrel::ValuechooserLayout, QDialog>;
    }

    // Runs once for each row of the matching data slot.
    void a_new_form_refers_to_nothing()
    {
        QFETCH(MadeEmpty, made);
        // The result is a single bool, so a failure does not tell whether the form held stray
        // values or setupUi built nothing. Check both parts of made_empty for the form named by
        // the row.
        QVERIFY(made());
    }
};

// Supplies a main function that creates the application object before any test runs, which the
// widgets built by the callbacks depend on.
QTEST_MAIN(TestFormsStartEmpty)
#include "tst_forms_start_empty.moc"
