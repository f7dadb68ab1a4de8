// A form object made without an initialiser, as a dialog's plain member is, must refer to no
// widget until setupUi has built them, whatever its storage held before. These are the forms
// whose own suites do not make them over other bytes.
#include <QtTest>

#include "support/form_storage.h"

#include "forms/accountwizard_layout.h"
#include "forms/bucket_layout.h"
#include "forms/calc_layout.h"
#include "forms/incomingnote_layout.h"
#include "forms/nodesetup_layout.h"
#include "forms/outgoingnote_layout.h"
#include "forms/peek_layout.h"
#include "forms/scoring_layout.h"
#include "forms/scriptout_layout.h"
#include "forms/teamevent_layout.h"
#include "forms/teamfeed_layout.h"
#include "forms/trainprogress_layout.h"
#include "forms/trainresult_layout.h"

namespace {

using MadeEmpty = bool (*)();

// Builds the form over other bytes, then sets it up on a widget of the form's own kind, so a
// form that is all zeros only because it has no members cannot pass.
template <typename Form, typename Host>
bool made_empty()
{
    bool built = false;
    const bool zero = testsupport::made_over_other_bytes_refers_to_nothing<Form>([&built](Form &form) {
        Host host;
        form.setupUi(&host);
        built = !host.template findChildren<QObject *>().isEmpty();
    });
    return zero && built;
}

}  // namespace

Q_DECLARE_METATYPE(MadeEmpty)

class TestNewForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_new_form_refers_to_nothing_data()
    {
        QTest::addColumn<MadeEmpty>("made");
        QTest::newRow("accountwizard_layout") << &made_empty<vantrel::Ui_AddCloudUserDialog, QDialog>;
        QTest::newRow("bucket_layout") << &made_empty<vantrel::Ui_S3WidgetBase, QWidget>;
        QTest::newRow("calc_layout") << &made_empty<vantrel::CalcLayout, QDialog>;
        QTest::newRow("incomingnote_layout") << &made_empty<vantrel::IncomingnoteLayout, QWidget>;
        QTest::newRow("nodesetup_layout") << &made_empty<vantrel::Ui_CloudWorkerConfigDialogBase, QDialog>;
        QTest::newRow("outgoingnote_layout") << &made_empty<vantrel::OutgoingnoteLayout, QWidget>;
        QTest::newRow("peek_layout") << &made_empty<vantrel::Ui_PreviewWidgetBase, QWidget>;
        QTest::newRow("scoring_layout") << &made_empty<vantrel::ScoringLayout, QDialog>;
        QTest::newRow("scriptout_layout") << &made_empty<vantrel::ScriptoutLayout, QDialog>;
        QTest::newRow("teamevent_layout") << &made_empty<vantrel::TeameventLayout, QWidget>;
        QTest::newRow("teamfeed_layout") << &made_empty<vantrel::TeamfeedLayout, QWidget>;
        QTest::newRow("trainprogress_layout") << &made_empty<vantrel::Ui_model_status_dialog, QDialog>;
        QTest::newRow("trainresult_layout") << &made_empty<vantrel::Ui_model_result_dialog, QDialog>;
    }

    void a_new_form_refers_to_nothing()
    {
        QFETCH(MadeEmpty, made);
        QVERIFY(made());
    }
};

QTEST_MAIN(TestNewForms)
#include "tst_new_forms.moc"
