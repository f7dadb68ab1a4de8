// The activity panel of a loaded worksheet: the Activity button opens it on the worksheet's
// log, a comment typed there is recorded and shown at once, and later steps appear as they run.
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include "sheetchrome/ws_colab_outbound_msg_widget.h"
#include "sheetview_fixture.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/steps/step.h"

using vantrel::WSTab;

namespace {

QString shown_text(const QLabel *label)
{
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

}  // namespace

class TestWSTabActivity : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void panel_follows_the_worksheet()
    {
        SheetviewFixture f;
        vantrelcore::core_conf_glbl.current_username = QStringLiteral("ann");
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        vantrel::WSColabWidget *panel = tab->ui->colab_widget;
        QVERIFY(!panel->isVisible());
        QAction *activity = tab->_find_action(QStringLiteral("activity"))->toolbar_action;
        QVERIFY(activity);
        activity->trigger();
        QVERIFY(panel->isVisible());
        // The section opens beside the table, at a quarter of the page.
        QTRY_VERIFY(panel->width() > tab->tab_widget->width() / 5);
        const qsizetype shown = panel->widgets.size();
        QCOMPARE(shown, tab->wsm->activity_log_list().size());
        QVERIFY(shown >= 1);

        QTest::keyClicks(panel->ui.msg_text_edit, QStringLiteral("<b>check</b> the prices"));
        QTest::mouseClick(panel->ui.add_msg_tool_button, Qt::LeftButton);
        QCOMPARE(panel->widgets.size(), shown + 1);
        QVERIFY(dynamic_cast<vantrel::WSColabOutboundMsgWidget *>(panel->widgets.last()));
        QCOMPARE(shown_text(panel->widgets.last()->content_label()), QStringLiteral("<b>check</b> the prices"));
        QVERIFY(panel->ui.msg_text_edit->toPlainText().isEmpty());
        QVERIFY(f.window->tab_holder->tabText(f.window->tab_holder->indexOf(tab->tab_widget)).endsWith(QStringLiteral(" *")));

        tab->_run_step(vantrelcore::Step(vantrelcore::StepType::RUN_FILTER,
                                         {{vantrelcore::StepParam::FILTER_EXPRESSION, QStringLiteral("col[price] > 5")}}));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(panel->widgets.size(), tab->wsm->activity_log_list().size());
        QVERIFY(panel->widgets.size() > shown + 1);

        activity->trigger();
        QVERIFY(!panel->isVisible());
    }
};

QTEST_MAIN(TestWSTabActivity)
#include "tst_ws_tab_activity.moc"
