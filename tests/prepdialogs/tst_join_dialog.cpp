// The join dialog driven as a user: the right worksheet list, key coupling, the notes on which
// data the join uses, the advanced options and the help question.
#include <QtTest>

#include "prepdialogs/join_dialog.h"
#include "runtimecontext/app_state.h"
#include "support/box_answers.h"
#include "support/label_texts.h"
#include "support/log_capture.h"
#include "vantrelcore/frame/column.h"
#include "vantrelcore/util.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QPushButton>
#include <QScopeGuard>

using namespace vantrel;
using namespace vantrelcore;

namespace {

DataFramePtr frame(const QStringList &names)
{
    std::vector<ColumnPtr> columns;
    for (qsizetype i = 0; i < names.size(); ++i)
        columns.push_back(Column::from_int64({1, 2}));
    return DataFrame::make(names, std::move(columns));
}

// A worksheet named `tab` whose original data has `original` columns and whose current data
// has `current` columns, with `steps` recorded steps.
std::shared_ptr<WorksheetManager> worksheet(const QString &tab, const QStringList &current, const QStringList &original,
                                            int steps = 1, bool on_node = false, bool exported = false)
{
    auto wsm = std::make_shared<WorksheetManager>(
        WorksheetManagerArgs{.node = on_node ? std::make_shared<CloudNode>() : nullptr});
    wsm->tab_name = tab;
    wsm->ws->df = frame(current);
    wsm->ws->original_df = original.isEmpty() ? nullptr : frame(original);
    wsm->ws->step_list = QList<Step>(steps);
    if (exported)
        wsm->ws->export_data_step = Step();
    return wsm;
}

QStringList items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

}  // namespace

class TestJoinDialog : public QObject {
    Q_OBJECT
private:
    runtimecontext::AppState state;
    std::unique_ptr<testsupport::BoxAnswers> boxes;

private Q_SLOTS:
    void init()
    {
        boxes = std::make_unique<testsupport::BoxAnswers>();
    }
    void cleanup()
    {
        boxes.reset();
        OSHelper::set_launcher({});
    }

    void names_are_shortened_from_twenty_characters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // The right worksheet is named "R" followed by the left's name: shown whole in its list,
        // shortened in the note.
        QTest::addColumn<QString>("right_in_note");
        QTest::newRow("19") << QString(19, 'a') << QString(19, 'a') << "R" + QString(19, 'a') + "..";
        QTest::newRow("20") << QString(20, 'b') << QString(20, 'b') + ".." << "R" + QString(19, 'b') + "..";
        QTest::newRow("30") << QString(10, 'c') + QString(20, 'd') << QString(10, 'c') + QString(10, 'd') + ".."
                            << "R" + QString(10, 'c') + QString(9, 'd') + "..";
        QTest::newRow("short") << QString(5, 'e') << QString(5, 'e') << "R" + QString(5, 'e');
    }
    void names_are_shortened_from_twenty_characters()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, right_in_note);
        JoinDialog dialog(nullptr, &state, name,
                          {worksheet(name, {"id"}, {"id"}), worksheet("R" + name, {"id"}, {"id"}, 2)});
        QCOMPARE(dialog.ui->left_ws_label->text(), shown);
        QCOMPARE(dialog.windowTitle(), "Join " + shown + " with another worksheet");
        QCOMPARE(dialog.ui->right_ws_combo->itemText(1), "R" + name);
        dialog.ui->right_ws_combo->setCurrentIndex(1);
        QVERIFY2(dialog.ui->notes_label->text().startsWith("Please note: \n" + right_in_note + " has changes"),
                 qPrintable(dialog.ui->notes_label->text()));
    }

    // Tab names come from file names: markup in them is shown as it stands, in the left name
    // and in the note that names the right worksheet.
    void names_with_markup_are_shown_as_they_stand()
    {
        const QString left = QStringLiteral("<b>sales</b>");
        const QString right = QStringLiteral("<i>costs</i> &amp;");
        JoinDialog dialog(nullptr, &state, left,
                          {worksheet(left, {"id"}, {"id"}, 1, true), worksheet(right, {"id"}, {"id"}, 2, false, true)});
        dialog.show();
        QCOMPARE(dialog.ui->left_ws_label->text(), left);
        QVERIFY(shows_text_as_it_stands(dialog.ui->left_ws_label));
        dialog.ui->right_ws_combo->setFocus();
        QTest::keyClick(dialog.ui->right_ws_combo, Qt::Key_Down);
        QCOMPARE(dialog.ui->right_ws_combo->currentText(), right);
        QVERIFY(dialog.ui->notes_widget->isVisible());
        QVERIFY2(dialog.ui->notes_label->text().startsWith("The last data export location of " + right + " will"),
                 qPrintable(dialog.ui->notes_label->text()));
        QVERIFY(shows_text_as_it_stands(dialog.ui->notes_label));
    }

    void right_worksheets_and_key_coupling()
    {
        const JoinDialog::WsmList list{worksheet("right one", {"key2"}, {"id", "name"}),
                                       worksheet("left", {"id", "city"}, {"id"}),
                                       worksheet("right two", {"x"}, {})};
        JoinDialog dialog(nullptr, &state, "left", list, QStringLiteral("id"));
        QCOMPARE(items(dialog.ui->right_ws_combo), (QStringList{"Please Select", "right one", "right two"}));
        QCOMPARE(items(dialog.ui->left_col_combo), (QStringList{"Please Select", "id", "city"}));
        QCOMPARE(dialog.ui->left_col_combo->currentData().toString(), QStringLiteral("id"));
        QCOMPARE(dialog.ui->right_col_combo->count(), 0);
        QVERIFY(!dialog.ui->right_col_combo->currentData().isValid());

        // The right key list offers the original columns and starts on the left key's name.
        dialog.ui->right_ws_combo->setCurrentIndex(1);
        QCOMPARE(items(dialog.ui->right_col_combo), (QStringList{"Please Select", "id", "name"}));
        QCOMPARE(dialog.ui->right_col_combo->currentData().toString(), QStringLiteral("id"));
        // A left key the right side lacks leaves the right key; the placeholder resets it.
        dialog.ui->left_col_combo->setCurrentText(QStringLiteral("city"));
        QCOMPARE(dialog.ui->right_col_combo->currentData().toString(), QStringLiteral("id"));
        dialog.ui->left_col_combo->setCurrentIndex(0);
        QVERIFY(!dialog.ui->right_col_combo->currentData().isValid());
        // Without original data the current columns serve, with a warning in the log.
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        dialog.ui->right_ws_combo->setCurrentIndex(2);
        QCOMPARE(log.lines.filter(QStringLiteral("Joining to a ws in UI and original_df is None?")).size(), 1);
        QCOMPARE(log.levels_of(QStringLiteral("Joining to a ws in UI")), QList<LogLevel>{LogLevel::WARNING});
        QCOMPARE(items(dialog.ui->right_col_combo), (QStringList{"Please Select", "x"}));
        dialog.ui->right_ws_combo->setCurrentIndex(0);
        QCOMPARE(items(dialog.ui->right_col_combo), QStringList{"Please Select"});
        QVERIFY(dialog.ui->notes_label->text().isEmpty());

        dialog.ui->join_technique_combo->setCurrentIndex(2);
        dialog.ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.ui->join_technique_combo->currentText(), QStringLiteral("Inner (Intersection)"));
    }

    // The right key starts on the placeholder when the right worksheet lacks the left key;
    // a left worksheet missing from the list leaves only the placeholder on the left.
    void keys_without_a_match()
    {
        const JoinDialog::WsmList list{worksheet("left", {"id"}, {"id"}, 1, true), worksheet("right", {"x"}, {"x"})};
        JoinDialog dialog(nullptr, &state, "left", list, QStringLiteral("id"));
        QVERIFY(dialog.left_wsm_is_on_node);
        dialog.ui->right_ws_combo->setCurrentIndex(1);
        QCOMPARE(items(dialog.ui->right_col_combo), (QStringList{"Please Select", "x"}));
        QCOMPARE(dialog.ui->right_col_combo->currentIndex(), 0);

        JoinDialog orphan(nullptr, &state, "elsewhere", list, QStringLiteral("id"));
        QCOMPARE(items(orphan.ui->left_col_combo), QStringList{"Please Select"});
        QCOMPARE(orphan.ui->left_col_combo->currentIndex(), 0);
        QVERIFY(!orphan.left_wsm_is_on_node);
        QCOMPARE(items(orphan.ui->right_ws_combo), (QStringList{"Please Select", "left", "right"}));
    }

    // A column whose name is the placeholder's text is still a column: preselected as the left
    // key and matched on the right, never taken for the placeholder.
    void a_column_named_like_the_placeholder_is_a_column()
    {
        const JoinDialog::WsmList list{worksheet("left", {"Please Select", "id"}, {"id"}),
                                       worksheet("right", {"x"}, {"x", "Please Select"})};
        JoinDialog dialog(nullptr, &state, "left", list, QStringLiteral("Please Select"));
        QCOMPARE(dialog.ui->left_col_combo->currentIndex(), 1);
        QCOMPARE(dialog.ui->left_col_combo->currentData().toString(), QStringLiteral("Please Select"));
        dialog.ui->right_ws_combo->setCurrentIndex(1);
        QCOMPARE(items(dialog.ui->right_col_combo), (QStringList{"Please Select", "x", "Please Select"}));
        QCOMPARE(dialog.ui->right_col_combo->currentIndex(), 2);
        QCOMPARE(dialog.ui->right_col_combo->currentData().toString(), QStringLiteral("Please Select"));
        // The left placeholder leaves the right key on its placeholder, not on that column.
        dialog.ui->left_col_combo->setCurrentIndex(0);
        dialog.ui->right_ws_combo->setCurrentIndex(0);
        dialog.ui->right_ws_combo->setCurrentIndex(1);
        QCOMPARE(dialog.ui->right_col_combo->currentIndex(), 0);
        QVERIFY(!dialog.ui->right_col_combo->currentData().isValid());
    }

    // With no other worksheet open the right worksheet list holds the placeholder alone and the
    // right key list stays empty; the dialog refuses nothing.
    void no_other_worksheet_leaves_the_right_side_empty()
    {
        JoinDialog dialog(nullptr, &state, "left", {worksheet("left", {"id"}, {"id"})}, QStringLiteral("id"));
        QCOMPARE(items(dialog.ui->right_ws_combo), QStringList{"Please Select"});
        QVERIFY(!dialog.ui->right_ws_combo->currentData().isValid());
        QCOMPARE(dialog.ui->right_col_combo->count(), 0);
        QVERIFY(!dialog.ui->right_col_combo->currentData().isValid());
        QCOMPARE(dialog.ui->left_col_combo->currentData().toString(), QStringLiteral("id"));
        dialog.ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void notes_tell_which_data_is_used_data()
    {
        QTest::addColumn<bool>("left_on_node");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("exported");
        QTest::addColumn<QString>("starts");
        const QString changes = QStringLiteral("Please note: \nright has changes made but not saved.\nThe original "
                                               "data will be used for the join.\n");
        QTest::newRow("node, exported") << true << 3 << true
                                        << "The last data export location of right will be used for the join.\nPlease "
                                           "click the help button to learn more.";
        // Exported and not changed since: the export is still what the join reads.
        QTest::newRow("node, exported, no changes")
            << true << 1 << true
            << "The last data export location of right will be used for the join.\nPlease click the help button to "
               "learn more.";
        QTest::newRow("node, changes") << true << 2 << false
                                       << changes + "If you prefer your changes to take effect, please export data "
                                                    "for right before you join.\nPlease click the help button to "
                                                    "learn more.";
        QTest::newRow("node, no changes") << true << 1 << false << "";
        QTest::newRow("local, changes") << false << 2 << true
                                        << changes + "Please use cloud data locations for more flexible joins.\n"
                                                     "Please click the help button to learn more.";
        QTest::newRow("local, no changes") << false << 1 << true << "";
    }
    void notes_tell_which_data_is_used()
    {
        QFETCH(bool, left_on_node);
        QFETCH(int, steps);
        QFETCH(bool, exported);
        QFETCH(QString, starts);
        const JoinDialog::WsmList list{worksheet("left", {"id"}, {"id"}, 1, left_on_node),
                                       worksheet("right", {"id"}, {"id"}, steps, false, exported)};
        JoinDialog dialog(nullptr, &state, "left", list);
        dialog.show();
        // Without a selected column no left key is preselected.
        QCOMPARE(dialog.ui->left_col_combo->count(), 2);
        QCOMPARE(dialog.ui->left_col_combo->currentIndex(), 0);
        QVERIFY(!dialog.ui->notes_widget->isVisible());
        // The form's stand-in note text is gone before anything is chosen.
        QCOMPARE(dialog.ui->notes_label->text(), QString());
        dialog.ui->right_ws_combo->setCurrentIndex(1);
        QCOMPARE(dialog.ui->notes_label->text(), starts);
        QCOMPARE(dialog.ui->notes_widget->isVisible(), !starts.isEmpty());
    }

    // On a node, a right worksheet that needs no note puts away the note another one showed.
    void a_worksheet_without_a_note_puts_the_note_away()
    {
        const JoinDialog::WsmList list{worksheet("left", {"id"}, {"id"}, 1, true),
                                       worksheet("changed", {"id"}, {"id"}, 2),
                                       worksheet("plain", {"id"}, {"id"}, 1)};
        JoinDialog dialog(nullptr, &state, "left", list);
        dialog.show();
        dialog.ui->right_ws_combo->setCurrentIndex(1);
        QVERIFY(dialog.ui->notes_widget->isVisible());
        QVERIFY(!dialog.ui->notes_label->text().isEmpty());
        dialog.ui->right_ws_combo->setCurrentIndex(2);
        QCOMPARE(dialog.ui->notes_label->text(), QString());
        QVERIFY(!dialog.ui->notes_widget->isVisible());
    }

    // The worksheets are read when the right worksheet changes, not when the dialog opens; back
    // on the placeholder the note goes with the worksheet and only the placeholder key is left.
    void the_placeholder_takes_the_note_away()
    {
        const auto right = worksheet("right", {"id"}, {"id"}, 1);
        const JoinDialog::WsmList list{worksheet("left", {"id"}, {"id"}), right};
        JoinDialog dialog(nullptr, &state, "left", list, QStringLiteral("id"));
        dialog.show();
        right->ws->step_list = QList<Step>(2);  // changed after the dialog opened
        dialog.ui->right_ws_combo->setCurrentIndex(1);
        QVERIFY(dialog.ui->notes_label->text().startsWith(QStringLiteral("Please note: \nright has changes")));
        QVERIFY(dialog.ui->notes_widget->isVisible());
        QCOMPARE(dialog.ui->right_col_combo->currentData().toString(), QStringLiteral("id"));
        dialog.ui->right_ws_combo->setCurrentIndex(0);
        QCOMPARE(dialog.ui->notes_label->text(), QString());
        QVERIFY(!dialog.ui->notes_widget->isVisible());
        QCOMPARE(items(dialog.ui->right_col_combo), QStringList{"Please Select"});
        QVERIFY(!dialog.ui->right_col_combo->currentData().isValid());
    }

    // The three pictures fit 32 x 32 with their proportions kept; the advanced button is one
    // point larger than the form makes it.
    void pictures_and_advanced_button_as_built()
    {
        JoinDialog dialog(nullptr, &state, "left", {worksheet("left", {"id"}, {"id"}), worksheet("right", {"id"}, {"id"})});
        const auto fitted = [](const QString &resource) {
            return QPixmap(resource).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation).toImage();
        };
        for (QLabel *label : {dialog.ui->left_ws_img_label, dialog.ui->right_ws_img_label}) {
            QVERIFY(!label->pixmap().isNull());
            QCOMPARE(label->pixmap().toImage(), fitted(QStringLiteral(":/rc/img/other/table.png")));
        }
        QCOMPARE(dialog.ui->join_technique_img_label->pixmap().toImage(), fitted(QStringLiteral(":/rc/img/toolbar/join.png")));
        const QSize size = dialog.ui->join_technique_img_label->pixmap().size();
        QVERIFY(size.width() <= 32 && size.height() <= 32 && (size.width() == 32 || size.height() == 32));
        QDialog plain;
        vantrel::Ui_join_dialog form;
        form.setupUi(&plain);
        QCOMPARE(dialog.ui->advanced_button->font().pointSize(), form.advanced_button->font().pointSize() + 1);
    }

    // The dialog fits what it shows when it is built and after every choice of the right
    // worksheet, the placeholder included.
    void fits_its_contents_when_built_and_on_every_right_worksheet()
    {
        JoinDialog dialog(nullptr, &state, "left",
                          {worksheet("left", {"id"}, {"id"}), worksheet("right", {"id", "name"}, {"id", "name"}, 3)});
        // The form alone is drawn at another size, so the fit can be seen.
        QDialog drawn;
        vantrel::Ui_join_dialog form;
        form.setupUi(&drawn);
        QVERIFY(drawn.size() != dialog.sizeHint());
        QCOMPARE(dialog.size(), dialog.sizeHint());
        dialog.show();
        dialog.ui->right_ws_combo->setFocus();
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
            dialog.resize(1400, 1100);
            QTest::keyClick(dialog.ui->right_ws_combo, key);
            QVERIFY2(dialog.width() < 1400 && dialog.height() < 1100, qPrintable(dialog.ui->right_ws_combo->currentText()));
        }
        QCOMPARE(dialog.ui->right_ws_combo->currentIndex(), 0);
    }

    void advanced_button_toggles_the_options()
    {
        JoinDialog dialog(nullptr, &state, "left", {worksheet("left", {"id"}, {"id"})});
        dialog.show();
        QVERIFY(!dialog.advanced_options_on());
        QVERIFY(!dialog.ui->advanced_options_widget->isVisible());
        QTest::mouseClick(dialog.ui->advanced_button, Qt::LeftButton);
        QVERIFY(dialog.advanced_options_on());
        QVERIFY(dialog.ui->advanced_options_widget->isVisible());
        QCOMPARE(dialog.ui->suffix_edit->text(), QStringLiteral("_right"));
        QTest::mouseClick(dialog.ui->advanced_button, Qt::LeftButton);
        QVERIFY(!dialog.advanced_options_on());
        QVERIFY(!dialog.ui->advanced_options_widget->isVisible());
        // Each click fits the dialog to what it shows.
        for (int click = 0; click < 2; ++click) {
            dialog.resize(1400, 1100);
            QTest::mouseClick(dialog.ui->advanced_button, Qt::LeftButton);
            QVERIFY(dialog.width() < 1400 && dialog.height() < 1100);
        }
    }

    void help_opens_the_page_only_on_yes_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("opened");
        QTest::newRow("no") << int(QMessageBox::No) << true << 0;
        // A box closed without a button answers with no button.
        QTest::newRow("closed") << int(QMessageBox::NoButton) << true << 0;
        QTest::newRow("yes") << int(QMessageBox::Yes) << true << 1;
        // A box that fails while being shown gives no answer, even when Yes would be given.
        QTest::newRow("cannot be shown") << int(QMessageBox::Yes) << false << 0;
    }
    void help_opens_the_page_only_on_yes()
    {
        QFETCH(int, reply);
        QFETCH(bool, shown);
        QFETCH(int, opened);
        boxes->answer = QMessageBox::StandardButton(reply);
        if (!shown) {
            MsgBox::set_test_handler([this](QMessageBox &box) -> QMessageBox::StandardButton {
                boxes->titles << box.windowTitle();
                boxes->texts << box.text();
                boxes->buttons << box.standardButtons();
                boxes->defaults << box.standardButton(box.defaultButton());
                throw std::runtime_error("no screen to show the box on");
            });
        }
        QList<QUrl> launched;
        OSHelper::set_launcher([&](const QUrl &url) {
            launched << url;
            return true;
        });
        qputenv("VANTREL_DOCS_URL", "https://docs.example.test/site");
        const auto restore = qScopeGuard([] { qunsetenv("VANTREL_DOCS_URL"); });
        JoinDialog dialog(nullptr, &state, "left", {worksheet("left", {"id"}, {"id"})});
        dialog.ui->help_button->click();
        QCOMPARE(boxes->titles, QStringList{"Join Help"});
        QCOMPARE(boxes->buttons.first(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(boxes->defaults.first(), QMessageBox::Yes);
        QCOMPARE(boxes->texts, QStringList{dialog.ui->help_button->toolTip() +
                                           "\n\nWould you like to view the help page to learn more? "});
        QCOMPARE(launched.size(), opened);
        // The page under the configured documentation site.
        if (opened)
            QCOMPARE(launched[0], QUrl(QStringLiteral("https://docs.example.test/site/join/")));
    }
};

QTEST_MAIN(TestJoinDialog)
#include "tst_join_dialog.moc"
