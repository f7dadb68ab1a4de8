// The activity panel of a loaded worksheet: the Activity button opens it on the worksheet's
// log, a comment typed there is recorded and shown at once, and later steps appear as they run;
// the Activity menu's view entries open it filtered to comments, system entries or errors.
#include <QClipboard>
#include <QGuiApplication>
#include <QTextDocument>
#include <QTextEdit>
#include <QTableView>
#include <QToolButton>

#include "runtimecontext/app_state.h"
#include "sheetchrome/ws_colab_activity_widget.h"
#include "sheetchrome/ws_colab_outbound_msg_widget.h"
#include "sheetview_fixture.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/steps/step.h"
#include "support/log_capture.h"

namespace {

// An entry of the activity trail that has no text label of its own.
class LabellessEntry : public vantrel::WSColabEntryWidget {
public:
    explicit LabellessEntry(runtimecontext::AppState *state) : WSColabEntryWidget(nullptr, state, std::nullopt) {}
    QLabel *content_label() const override { return nullptr; }
};

}  // namespace

using vantrel::ColabTask;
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

        // A hidden panel left on comments only is not refilled by a change; the next Activity
        // shows every entry.
        tab->_find_action(QStringLiteral("view_user_comments_only"))->popup_action->trigger();
        activity->trigger();
        QVERIFY(!panel->isVisible());
        QCOMPARE(panel->task, ColabTask::VIEW_COMMENTS);
        const qsizetype comments = panel->widgets.size();
        tab->_run_step(vantrelcore::Step(vantrelcore::StepType::RUN_FILTER,
                                         {{vantrelcore::StepParam::FILTER_EXPRESSION, QStringLiteral("col[price] > 6")}}));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(panel->task, ColabTask::VIEW_COMMENTS);
        QCOMPARE(panel->widgets.size(), comments);
        activity->trigger();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->task, ColabTask::VIEW_ALL);
        QCOMPARE(panel->widgets.size(), tab->wsm->activity_log_list().size());
    }

    // While a job keeps the worksheet busy the Activity command still opens the panel on every
    // entry and closes it again, with no busy box: it only reads the log.
    void activity_works_while_the_worksheet_is_busy()
    {
        SheetviewFixture f;
        vantrelcore::core_conf_glbl.current_username = QStringLiteral("ann");
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        vantrel::WSColabWidget *panel = tab->ui->colab_widget;
        tab->wsm->add_comment(QStringLiteral("while it runs"));
        f.shown.clear();
        tab->set_ready(false);
        QAction *activity = tab->_find_action(QStringLiteral("activity"))->toolbar_action;
        activity->trigger();
        const bool opened = panel->isVisible();
        const ColabTask task = panel->task;
        const qsizetype listed = panel->widgets.size();
        activity->trigger();
        const bool closed = !panel->isVisible();
        tab->set_ready(true);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QVERIFY(opened);
        QCOMPARE(task, ColabTask::VIEW_ALL);
        QCOMPARE(listed, tab->wsm->activity_log_list().size());
        QVERIFY(listed >= 2);
        QVERIFY(closed);
    }

    // Ctrl+A pressed where the user works, in the table, opens the panel on every entry and
    // closes it again: the key reaches the Activity command, not the table's select-all.
    void ctrl_a_in_the_table_toggles_the_panel()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        vantrel::WSColabWidget *panel = tab->ui->colab_widget;
        QTableView *view = tab->ui->table_view;
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QVERIFY(!panel->isVisible());
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->task, ColabTask::VIEW_ALL);
        QCOMPARE(panel->widgets.size(), tab->wsm->activity_log_list().size());
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(!panel->isVisible());
    }

    // Copy takes the text selected in an entry of the shown panel; with the panel hidden, or
    // nothing selected in it, Copy takes the worksheet's rows.
    void copy_prefers_the_selected_activity_text()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        vantrel::WSColabWidget *panel = tab->ui->colab_widget;
        QAction *activity = tab->_find_action(QStringLiteral("activity"))->toolbar_action;
        activity->trigger();
        QVERIFY(panel->isVisible());
        QTest::keyClicks(panel->ui.msg_text_edit, QStringLiteral("check the prices"));
        QTest::mouseClick(panel->ui.add_msg_tool_button, Qt::LeftButton);
        QLabel *label = panel->widgets.last()->content_label();
        label->setSelection(6, 3);
        QCOMPARE(label->selectedText(), QStringLiteral("the"));
        QClipboard *clipboard = QGuiApplication::clipboard();
        tab->copy();
        QCOMPARE(clipboard->text(), QStringLiteral("the"));
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("Copied selected text in the Activity section.."));

        activity->trigger();
        QVERIFY(!panel->isVisible());
        // The hidden panel's entry still holds its selection: only the panel being shown lets
        // that text win over the rows.
        label->setSelection(0, 5);
        QCOMPARE(label->selectedText(), QStringLiteral("check"));
        clipboard->setText(QStringLiteral("before"));
        tab->copy();
        QVERIFY(clipboard->text().startsWith(QStringLiteral("city\tprice\tqty\n")));
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("5 rows copied to the clipboard"));

        // Shown again, its entries are new and hold no selection.
        clipboard->setText(QStringLiteral("before"));
        activity->trigger();
        QVERIFY(panel->isVisible());
        tab->copy();
        QVERIFY(clipboard->text().startsWith(QStringLiteral("city\tprice\tqty\n")));
    }

    // An entry the trail holds without a text label is logged and passed over; the selection in
    // a later entry is still the one copied.
    void copy_passes_over_an_entry_without_a_text_label_data()
    {
        QTest::addColumn<bool>("no_widget");
        QTest::newRow("entry without a label") << false;
        QTest::newRow("no entry at all") << true;
    }
    void copy_passes_over_an_entry_without_a_text_label()
    {
        QFETCH(bool, no_widget);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        vantrel::WSColabWidget *panel = tab->ui->colab_widget;
        tab->_find_action(QStringLiteral("activity"))->toolbar_action->trigger();
        QVERIFY(panel->isVisible());
        QTest::keyClicks(panel->ui.msg_text_edit, QStringLiteral("check the prices"));
        QTest::mouseClick(panel->ui.add_msg_tool_button, Qt::LeftButton);
        QLabel *label = panel->widgets.last()->content_label();
        label->setSelection(6, 3);
        LabellessEntry labelless(f.state.get());
        panel->widgets.prepend(no_widget ? nullptr : &labelless);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        tab->copy();
        log.stop();
        panel->widgets.removeFirst();
        QCOMPARE(log.lines, QStringList{QStringLiteral("Collaboration widget does not have child ui.content_label")});
        QCOMPARE(log.levels, QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::ERROR_LEVEL});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the"));
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("Copied selected text in the Activity section.."));
        QVERIFY(f.shown.isEmpty());
    }

    // With text selected in two entries of the shown panel, Copy takes the selection of the
    // entry that stands first in the trail and ignores the later one.
    void copy_takes_the_first_entry_with_a_selection()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        vantrel::WSColabWidget *panel = tab->ui->colab_widget;
        tab->_find_action(QStringLiteral("activity"))->toolbar_action->trigger();
        QVERIFY(panel->isVisible());
        for (const QString &comment : {QStringLiteral("first remark"), QStringLiteral("second remark")}) {
            QTest::keyClicks(panel->ui.msg_text_edit, comment);
            QTest::mouseClick(panel->ui.add_msg_tool_button, Qt::LeftButton);
        }
        QVERIFY(panel->widgets.size() >= 2);
        QLabel *earlier = panel->widgets.at(panel->widgets.size() - 2)->content_label();
        QLabel *later = panel->widgets.last()->content_label();
        later->setSelection(0, 6);
        earlier->setSelection(0, 5);
        QCOMPARE(later->selectedText(), QStringLiteral("second"));
        QCOMPARE(earlier->selectedText(), QStringLiteral("first"));
        tab->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first"));
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("Copied selected text in the Activity section.."));
    }

    // A change of the worksheet puts the shown panel back on all entries; a panel left open on
    // a page behind another tab is not refilled.
    void a_change_refills_only_a_shown_panel()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        vantrel::WSColabWidget *panel = tab->ui->colab_widget;
        const auto filter = [](const QString &expression) {
            return vantrelcore::Step(vantrelcore::StepType::RUN_FILTER,
                                     {{vantrelcore::StepParam::FILTER_EXPRESSION, expression}});
        };
        tab->_find_action(QStringLiteral("view_user_comments_only"))->popup_action->trigger();
        QCOMPARE(panel->task, ColabTask::VIEW_COMMENTS);
        tab->_run_step(filter(QStringLiteral("col[price] > 1")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->task, ColabTask::VIEW_ALL);
        QCOMPARE(panel->widgets.size(), tab->wsm->activity_log_list().size());

        tab->_find_action(QStringLiteral("view_user_comments_only"))->popup_action->trigger();
        const qsizetype listed = panel->widgets.size();
        WSTab *other = f.open_loaded(f.write_csv(QStringLiteral("other.csv"), SALES_CSV));
        f.window->tab_holder->setCurrentWidget(other->tab_widget);
        QVERIFY(!tab->ui->right_section_widget->isHidden());
        QVERIFY(!panel->isVisible());
        tab->_run_step(filter(QStringLiteral("col[price] > 2")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(panel->task, ColabTask::VIEW_COMMENTS);
        QCOMPARE(panel->widgets.size(), listed);
    }

    // A refill without a view keeps the view the panel shows: entries added meanwhile appear in
    // it; a hidden panel is left as it is.
    void a_refill_without_a_view_keeps_the_view()
    {
        SheetviewFixture f;
        vantrelcore::core_conf_glbl.current_username = QStringLiteral("ann");
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        vantrel::WSColabWidget *panel = tab->ui->colab_widget;
        tab->_find_action(QStringLiteral("view_user_comments_only"))->popup_action->trigger();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->task, ColabTask::VIEW_COMMENTS);
        const qsizetype before = panel->widgets.size();
        tab->wsm->add_comment(QStringLiteral("looks right"));
        tab->wsm->add_sys_log_success(QStringLiteral("Checked by hand"));
        tab->_refresh_activity_pane();
        QCOMPARE(panel->task, ColabTask::VIEW_COMMENTS);
        QCOMPARE(panel->widgets.size(), before + 1);

        tab->_find_action(QStringLiteral("activity"))->toolbar_action->trigger();
        QVERIFY(!panel->isVisible());
        tab->wsm->add_comment(QStringLiteral("one more"));
        tab->_refresh_activity_pane(ColabTask::VIEW_ALL);
        QCOMPARE(panel->task, ColabTask::VIEW_COMMENTS);
        QCOMPARE(panel->widgets.size(), before + 1);
    }

    // The Activity button asks for no view: a panel closed on one of the menu's narrower views
    // opens again on all activities, with every entry of the worksheet.
    void activity_button_reopens_on_all_activities()
    {
        SheetviewFixture f;
        vantrelcore::core_conf_glbl.current_username = QStringLiteral("ann");
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        vantrel::WSColabWidget *panel = tab->ui->colab_widget;
        QAction *button = tab->_find_action(QStringLiteral("activity"))->toolbar_action;
        tab->wsm->add_comment(QStringLiteral("checked"));
        tab->_find_action(QStringLiteral("view_user_comments_only"))->popup_action->trigger();
        QCOMPARE(panel->task, ColabTask::VIEW_COMMENTS);
        QCOMPARE(panel->widgets.size(), 1);
        QVERIFY(tab->wsm->activity_log_list().size() > 1);
        button->trigger();
        QVERIFY(!panel->isVisible());
        button->trigger();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->task, ColabTask::VIEW_ALL);
        QCOMPARE(panel->widgets.size(), tab->wsm->activity_log_list().size());
    }

    // The Activity menu's view entries open the panel (also when it was closed) on their view.
    void view_entries_open_the_panel_on_their_view_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("task");
        QTest::addColumn<int>("comments");
        QTest::addColumn<int>("system");
        // Entries the view admits among one comment, one success and one error added while it
        // is shown.
        QTest::addColumn<int>("admitted");
        QTest::newRow("comments") << "view_user_comments_only" << int(ColabTask::VIEW_COMMENTS) << 1 << 0 << 1;
        QTest::newRow("system") << "view_system_activities_only" << int(ColabTask::VIEW_SYS_ALL_ACTIVITY) << 0 << -1 << 2;
        QTest::newRow("errors") << "view_system_activity_errors_only" << int(ColabTask::VIEW_SYS_ERR_ACTIVITY) << 0
                                << 1 << 1;
        QTest::newRow("all") << "view_all_activity_popup" << int(ColabTask::VIEW_ALL) << 1 << -1 << 3;
    }
    void view_entries_open_the_panel_on_their_view()
    {
        QFETCH(QString, action);
        QFETCH(int, task);
        QFETCH(int, comments);
        QFETCH(int, system);
        QFETCH(int, admitted);
        SheetviewFixture f;
        vantrelcore::core_conf_glbl.current_username = QStringLiteral("ann");
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        // One failed step (an error entry) and one comment.
        const auto unknown_column = QStringLiteral("col[nope] > 1");
        tab->_run_step(vantrelcore::Step(vantrelcore::StepType::RUN_FILTER,
                                         {{vantrelcore::StepParam::FILTER_EXPRESSION, unknown_column}}));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        f.shown.clear();
        vantrel::WSColabWidget *panel = tab->ui->colab_widget;
        tab->_find_action(QStringLiteral("activity"))->toolbar_action->trigger();
        QTest::keyClicks(panel->ui.msg_text_edit, QStringLiteral("checked"));
        QTest::mouseClick(panel->ui.add_msg_tool_button, Qt::LeftButton);
        tab->_find_action(QStringLiteral("activity"))->toolbar_action->trigger();
        QVERIFY(!panel->isVisible());

        tab->_find_action(action)->popup_action->trigger();
        QVERIFY(panel->isVisible());
        QCOMPARE(int(panel->task), task);
        int shown_comments = 0;
        int shown_system = 0;
        for (vantrel::WSColabEntryWidget *widget : std::as_const(panel->widgets))
            ++(dynamic_cast<vantrel::WSColabActivityWidget *>(widget) ? shown_system : shown_comments);
        QCOMPARE(shown_comments, comments);
        // -1: every system entry of the worksheet's log (the load's, the failed step's, ...).
        int system_entries = 0;
        for (const auto &entry : tab->wsm->activity_log_list())
            system_entries += entry.is_sys_log() ? 1 : 0;
        QCOMPARE(shown_system, system < 0 ? system_entries : system);
        QVERIFY(system_entries >= 2);
        // The same entry again keeps the panel open on its view and fills it afresh: entries
        // logged since the first choice appear, as far as the view admits them.
        const qsizetype listed = panel->widgets.size();
        tab->wsm->add_comment(QStringLiteral("second look"));
        tab->wsm->add_sys_log_success(QStringLiteral("Checked by hand"));
        tab->wsm->add_sys_log_err(QStringLiteral("Check failed"));
        QCOMPARE(panel->widgets.size(), listed);
        tab->_find_action(action)->popup_action->trigger();
        QVERIFY(panel->isVisible());
        QCOMPARE(int(panel->task), task);
        QCOMPARE(panel->widgets.size(), listed + admitted);
    }
};

QTEST_MAIN(TestWSTabActivity)
#include "tst_ws_tab_activity.moc"
