// The advanced sampling settings dialog driven as a user: what it shows of a settings record,
// how typed rows, percentages, techniques and engines reach the record, the labels, the help
// box and the run-steps-only-on-cloud flag on OK.
#include <QtTest>

#include "commonwidgets/advanced_settings_dialog.h"
#include "commonwidgets/sampling_test_util.h"
#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "support/light_icons.h"

#include <QAbstractItemView>
#include <memory>

using namespace vantrel;
using namespace samplingtest;
using vantrelcore::SamplingSettings;
using vantrelcore::SamplingSettingsArgs;
using vantrelcore::SamplingSettingsPtr;
using vantrelcore::VTLEng;

namespace {

// The labels hold rich text and the tests compare the whole string, so these two halves must match
// what the dialog writes character for character. A value with nothing to show still has the
// wrapper around an empty middle, as two size rows of the label test expect.
const QString kBoldStart = QStringLiteral("<html><head/><body><p><span style=\" font-weight:600;\">");
const QString kBoldEnd = QStringLiteral("</span></p></body></html>");

// Top 1,000 of 100,000 rows, 5,000 on the node.
SamplingSettingsPtr top_record()
{
    // The last argument is the percentage stored beside the counts and has to agree with them:
    // 1,000 of 100,000 is 1. The node count lies above the application count, so a test can tell
    // an edit that leaves it alone (up to 5,000 rows) from one that lifts it.
    return record({.total_rows = 100000, .sample_size_app = 1000, .sample_size_node = 5000,
                   .total_size_in_bytes = 2048, .sampling_technique = QStringLiteral("Top")},
                  1);
}

}  // namespace

// Each test opens a dialog on a record, works the widgets, then checks the record for what was
// stored and the widgets for what was shown back. A slot ending in _data fills the rows for the
// slot it is named after, and QtTest runs init and cleanup around each row, so every row starts
// from a new state and empty box lists.
class TestAdvancedSettingsDialog : public QObject {
    Q_OBJECT
private:
    // Dialogs get this as a raw pointer, so it must outlive them. Each dialog is a local of its
    // test function and is destroyed before cleanup resets the state.
    std::unique_ptr<runtimecontext::AppState> state;
    // One entry for each message box the handler answered: title, a bar, then the text. It grows
    // together with box_icons, so one index means the same box in both.
    QStringList boxes;
    QList<QImage> box_icons;

    // The record pointer is taken by value and moved on, so a test that passes a named pointer
    // still holds the same record and can watch edits arrive. The dialog is shown rather than run
    // modally, which lets the test go on at once and work it step by step.
    std::unique_ptr<AdvancedSettingsDialog> open(SamplingSettingsPtr settings)
    {
        auto dialog = std::make_unique<AdvancedSettingsDialog>(nullptr, state.get(), std::move(settings));
        dialog->show();
        return dialog;
    }

private Q_SLOTS:
    void initTestCase()
    {
        testsupport::use_light_icons();
    }
    void init()
    {
        state = state_with_icons();
        // One test object lives through the whole run, so boxes left from an earlier row would
        // spoil the exact counts checked in the help test.
        boxes.clear();
        box_icons.clear();
        // The handler stands in for the user and answers Ok. It keeps strings and an image, not
        // the box, because the box may be gone when the test looks at them.
        MsgBox::set_test_handler([this](QMessageBox &box) {
            boxes << box.windowTitle() + QLatin1Char('|') + box.text();
            box_icons << box.iconPixmap().toImage();
            return QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        // The handler captures this object, so it is taken out after each row and does not stay
        // installed beyond the test object's life.
        MsgBox::set_test_handler({});
        state.reset();
    }

    void opens_on_the_record_values()
    {
        // The numbers are chosen so that shown and stored values differ: 1,234 of 1,234,567 rows
        // is about 0.1 percent and gives a percentage of 0, and the total is shown rounded as
        // 1,230,000.
        SamplingSettingsPtr settings = record({.total_rows = 1234567, .sample_size_app = 1234, .sample_size_node = 5000,
                                               .total_size_in_bytes = 2048, .sampling_technique = QStringLiteral("Top"),
                                               .engine = VTLEng::DASK, .run_steps_only_on_cloud = true});
        auto dialog = open(settings);
        const auto &ui = dialog->ui;
        QCOMPARE(ui.sampling_technique_combobox->currentText(), QStringLiteral("Top"));
        QCOMPARE(ui.sampling_technique_combobox->count(), 4);
        QCOMPARE(ui.engine_combo_box->currentText(), QStringLiteral("DASK"));
        QCOMPARE(ui.engine_combo_box->count(), 5);
        QCOMPARE(ui.engine_combo_box->itemData(3).value<VTLEng>(), VTLEng::RAPIDS_DASK);
        QCOMPARE(ui.read_rows_app_line_edit->text(), QStringLiteral("1,234"));
        // The field shows a number that is not an entry of its list: 5,000 is plain text in the
        // edit part, while the first list entry stays "All".
        QCOMPARE(ui.read_rows_node_combo->currentText(), QStringLiteral("5,000"));
        QCOMPARE(ui.read_rows_node_combo->itemText(0), QStringLiteral("All"));
        // Opening on "Top" ran the record's technique rule, which set the share of 1,234 rows.
        QCOMPARE(settings->sampling_technique, QStringLiteral("Top"));
        QCOMPARE(settings->sample_size_app_percentage, 0);
        QCOMPARE(ui.read_percentage_app_spin_box->value(), 0);
        QCOMPARE(ui.estimated_total_rows_label->text(), kBoldStart + "~1,230,000" + kBoldEnd);
        QCOMPARE(ui.file_size_label->text(), kBoldStart + "2 KB" + kBoldEnd);
        QVERIFY(ui.run_steps_only_on_cloud_checkbox->isChecked());
        // Filling the engine list must not write its first entry into the record; the engine is
        // still the one the record came with.
        QCOMPARE(settings->engine, VTLEng::DASK);
        QVERIFY(!dialog->windowIcon().isNull());
        // The settings icon, not any other of the set (the technique entries carry theirs).
        const QImage shown = dialog->windowIcon().pixmap(QSize(16, 16)).toImage();
        QCOMPARE(shown, icons_glbl.settings_icon.pixmap(QSize(16, 16)).toImage());
        // Without this check the comparison above would also pass if both icons gave the same
        // picture.
        QVERIFY(shown != icons_glbl.sampling_all_icon.pixmap(QSize(16, 16)).toImage());
    }

    // Each technique entry shows its own picture and carries no item data (the technique is
    // read by its text); the node list's "All" carries its text.
    void entries_carry_their_pictures_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QIcon>("icon");
        QTest::newRow("All") << 0 << "All" << icons_glbl.sampling_all_icon;
        QTest::newRow("Top") << 1 << "Top" << icons_glbl.sampling_top_icon;
        QTest::newRow("Random") << 2 << "Random" << icons_glbl.sampling_random_icon;
        QTest::newRow("Bottom") << 3 << "Bottom" << icons_glbl.sampling_bottom_icon;
    }
    void entries_carry_their_pictures()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QIcon, icon);
        // Icons are compared as rendered 16 by 16 pictures, so the test judges what the user sees
        // and not which icon object an entry holds.
        const auto image = [](const QIcon &i) { return i.pixmap(QSize(16, 16)).toImage(); };
        // The four pictures differ, so an entry showing another's is seen.
        const QList<QIcon> all = {icons_glbl.sampling_all_icon, icons_glbl.sampling_top_icon,
                                  icons_glbl.sampling_random_icon, icons_glbl.sampling_bottom_icon};
        for (const QIcon &other : all) {
            // Copies of one QIcon share a cache key, so the row's own icon is skipped here and is
            // not required to differ from itself.
            if (other.cacheKey() != icon.cacheKey())
                QVERIFY(image(other) != image(icon));
        }
        auto dialog = open(top_record());
        QComboBox *techniques = dialog->ui.sampling_technique_combobox;
        QCOMPARE(techniques->itemText(index), text);
        QCOMPARE(image(techniques->itemIcon(index)), image(icon));
        QVERIFY(!techniques->itemData(index).isValid());
        // The record's 5,000 node rows are shown in the field without being added to the list,
        // which keeps "All" as its one entry.
        QCOMPARE(dialog->ui.read_rows_node_combo->count(), 1);
        QCOMPARE(dialog->ui.read_rows_node_combo->itemData(0), QVariant(QStringLiteral("All")));
        // The index runs from 0 to 3 here, and the engine list has five entries, so this looks at
        // a real entry each time. The engine test covers the fifth.
        QVERIFY(dialog->ui.engine_combo_box->itemIcon(index).isNull());
    }

    // The engine list, entry by entry: its text, the engine it stands for, no picture.
    void engine_entries_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<VTLEng>("engine");
        QTest::newRow("Pandas") << 0 << "Pandas" << VTLEng::PANDAS;
        QTest::newRow("DASK") << 1 << "DASK" << VTLEng::DASK;
        QTest::newRow("RAPIDS") << 2 << "RAPIDS" << VTLEng::RAPIDS;
        QTest::newRow("RAPIDS+DASK") << 3 << "RAPIDS+DASK" << VTLEng::RAPIDS_DASK;
        QTest::newRow("Spark") << 4 << "Spark" << VTLEng::SPARK;
    }
    void engine_entries()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(VTLEng, engine);
        auto dialog = open(top_record());
        QComboBox *engines = dialog->ui.engine_combo_box;
        QCOMPARE(engines->count(), 5);
        QCOMPARE(engines->itemText(index), text);
        // QVariant::value returns a default value when it cannot convert, and that could pass for
        // a real engine. Asking for convertibility first rules this out.
        QVERIFY(engines->itemData(index).canConvert<VTLEng>());
        QCOMPARE(engines->itemData(index).value<VTLEng>(), engine);
        QVERIFY(engines->itemIcon(index).isNull());
    }

    // The dialog matches the technique by exact text. "TOP" finds nothing, so the list stays on
    // "All" while the record keeps its own text and its 500 rows: what is shown and what is stored
    // differ until the user picks an entry. The settings panel, in contrast, does accept the
    // upper-case form.
    void technique_in_another_letter_case_matches_no_entry()
    {
        SamplingSettingsPtr settings = record({.total_rows = 100000, .sample_size_app = 500,
                                               .sampling_technique = QStringLiteral("TOP")});
        auto dialog = open(settings);
        QCOMPARE(dialog->ui.sampling_technique_combobox->currentText(), QStringLiteral("All"));
        QCOMPARE(settings->sampling_technique, QStringLiteral("TOP"));
        QCOMPARE(dialog->ui.read_rows_app_line_edit->text(), QStringLiteral("500"));

        // A real choice is what writes the technique, and it replaces the unmatched text.
        QVERIFY(choose(dialog->ui.sampling_technique_combobox, QStringLiteral("Random")));
        QCOMPARE(settings->sampling_technique, QStringLiteral("Random"));
    }

    // A record without row counts or engine leaves those fields as the form and the entries
    // made them: the application field empty, the node field on "All", the engine on "Pandas".
    void absent_counts_and_engine_leave_the_fields_as_they_are()
    {
        // The total and the size are given while both row counts and the engine are absent, so the
        // test can separate fields that are skipped from fields that are still filled.
        SamplingSettingsPtr settings =
            record({.total_rows = 100000, .total_size_in_bytes = 2048, .sampling_technique = QStringLiteral("All"),
                    .engine = std::nullopt});
        auto dialog = open(settings);
        QCOMPARE(dialog->ui.read_rows_app_line_edit->text(), QString());
        QCOMPARE(dialog->ui.read_rows_node_combo->currentText(), QStringLiteral("All"));
        // The defaults on screen must not leak into the record. An empty count also shows that
        // opening on "All" did not run the record's rule for it, which would have set every row.
        QVERIFY(!settings->sample_size_app);
        QVERIFY(!settings->sample_size_node);
        QCOMPARE(dialog->ui.engine_combo_box->currentText(), QStringLiteral("Pandas"));
        QVERIFY(!settings->engine);
        // The other controls are still filled from the record.
        QCOMPARE(dialog->ui.estimated_total_rows_label->text(), kBoldStart + "~100,000" + kBoldEnd);
        QCOMPARE(dialog->ui.file_size_label->text(), kBoldStart + "2 KB" + kBoldEnd);
    }

    // Pasting changes the text once; typing changes it once per key, and the dialog may rewrite
    // the field between keys. Both ways have to end in the same count. Commas are ignored wherever
    // they stand, so "1,2,3,4,5" is 12345.
    void typed_rows_reach_the_record_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("node_shown");
        QTest::newRow("1,000 typed") << "1,000" << false << qint64(1000) << "1,000" << "5,000";
        QTest::newRow("1000 typed") << "1000" << false << qint64(1000) << "1,000" << "5,000";
        QTest::newRow("1,000 pasted") << "1,000" << true << qint64(1000) << "1,000" << "5,000";
        // More rows in the application than on the node raise the node rows with them.
        QTest::newRow("12345 typed") << "12345" << false << qint64(12345) << "12,345" << "12,345";
        QTest::newRow("commas anywhere") << "1,2,3,4,5" << true << qint64(12345) << "12,345" << "12,345";
        // The dialog sets no bounds; the record corrects and the field shows what it stored.
        QTest::newRow("zero") << "0" << true << qint64(1) << "1" << "5,000";
        QTest::newRow("above the total") << "250000" << true << qint64(100000) << "100,000" << "100,000";
    }
    void typed_rows_reach_the_record()
    {
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        QFETCH(qint64, rows);
        QFETCH(QString, shown);
        QFETCH(QString, node_shown);
        SamplingSettingsPtr settings = top_record();
        auto dialog = open(settings);
        QLineEdit *edit = dialog->ui.read_rows_app_line_edit;
        if (paste) {
            replace_text(edit, typed);
        } else {
            // The old text has to go before the keys are sent, or the digits would join "1,000".
            // Emptying the field leaves the record alone, so it does not disturb the count under
            // test.
            replace_text(edit, QString());
            QTest::keyClicks(edit, typed);
        }
        QCOMPARE(settings->sample_size_app, rows);
        QCOMPARE(edit->text(), shown);
        // Everything else is shown again from the record.
        QCOMPARE(dialog->ui.read_percentage_app_spin_box->value(), settings->sample_size_app_percentage);
        QCOMPARE(dialog->ui.read_rows_node_combo->currentText(), node_shown);
    }

    // Each of these texts gives no count at all, unlike "0" or "250000" above, which are numbers
    // and get corrected. The sign, the point and the blank are enough to refuse the whole text; no
    // digits are picked out of it.
    void text_that_is_no_number_changes_nothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("cleared") << "";
        QTest::newRow("negative") << "-5";
        QTest::newRow("decimal") << "2.5";
        QTest::newRow("letters") << "abc";
        QTest::newRow("blank inside") << "1 000";
    }
    void text_that_is_no_number_changes_nothing()
    {
        QFETCH(QString, typed);
        SamplingSettingsPtr settings = top_record();
        auto dialog = open(settings);
        // This is a copy of the values, not a second pointer, so comparing it later finds a change
        // in any compared field, not just in the row count.
        const SamplingSettings before = *settings;
        replace_text(dialog->ui.read_rows_app_line_edit, typed);
        QCOMPARE(*settings, before);
        QCOMPARE(dialog->ui.read_rows_app_line_edit->text(), typed);
    }

    // Anything that is not a number means every row here, whereas in the application field it
    // means no change. The two text columns differ because such text stays as typed at first,
    // although the record already holds 100,000, and turns into the number at the next refresh.
    void node_rows_number_or_all_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("node_rows");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("shown_after_refresh");  // once the percentage went up by one
        QTest::newRow("number") << "20,000" << qint64(20000) << "20,000" << "20,000";
        QTest::newRow("All means every row") << "All" << qint64(100000) << "All" << "100,000";
        QTest::newRow("cleared means every row") << "" << qint64(100000) << "" << "100,000";
        QTest::newRow("letters mean every row") << "abc" << qint64(100000) << "abc" << "100,000";
        // The dialog sets no bounds on the node rows either: the record corrects them and the
        // field shows what it stored (2% of the rows then lifts the node rows with them).
        QTest::newRow("zero") << "0" << qint64(1) << "1" << "2,000";
        QTest::newRow("above the total") << "250000" << qint64(100000) << "100,000" << "100,000";
    }
    void node_rows_number_or_all()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, node_rows);
        QFETCH(QString, shown);
        QFETCH(QString, shown_after_refresh);
        SamplingSettingsPtr settings = top_record();
        auto dialog = open(settings);
        // The node field is an editable combo box, so its typed text goes through the inner line
        // edit.
        replace_text(dialog->ui.read_rows_node_combo->lineEdit(), typed);
        QCOMPARE(settings->sample_size_node, node_rows);
        QCOMPARE(dialog->ui.read_rows_node_combo->currentText(), shown);
        // A node edit does not pull the application rows down, not even in the "zero" row, where
        // the node count is 1 and the application still has 1,000.
        QCOMPARE(settings->sample_size_app, 1000);

        // The next refresh, from any other control, shows the node rows as a number again.
        QTest::keyClick(dialog->ui.read_percentage_app_spin_box, Qt::Key_Up);
        QCOMPARE(settings->sample_size_app_percentage, 2);
        QCOMPARE(settings->sample_size_app, 2000);
        QCOMPARE(dialog->ui.read_rows_app_line_edit->text(), QStringLiteral("2,000"));
        QCOMPARE(dialog->ui.read_rows_node_combo->currentText(), shown_after_refresh);
    }

    void choosing_all_from_the_node_list_reads_every_row()
    {
        SamplingSettingsPtr settings = top_record();
        auto dialog = open(settings);
        QComboBox *combo = dialog->ui.read_rows_node_combo;
        QCOMPARE(combo->currentText(), QStringLiteral("5,000"));
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        // The popup may appear a moment after the call, and a click sent before that would miss
        // the entry, so the test waits for the list to be visible.
        QTRY_VERIFY(list->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(0, 0)).center());
        QCOMPARE(combo->currentText(), QStringLiteral("All"));
        // The record stores the total as a number, 100,000; "All" is just the text on screen.
        QCOMPARE(settings->sample_size_node, 100000);
        QCOMPARE(dialog->ui.read_rows_app_line_edit->text(), QStringLiteral("1,000"));
    }

    void percentage_and_technique_go_through_the_record()
    {
        SamplingSettingsPtr settings = top_record();
        auto dialog = open(settings);
        QSpinBox *spin = dialog->ui.read_percentage_app_spin_box;
        spin->setFocus();
        // Selecting the old text first makes the digits replace it. Without this, "25" would be
        // added to the 1 already there.
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QStringLiteral("25"));
        QCOMPARE(settings->sample_size_app_percentage, 25);
        QCOMPARE(settings->sample_size_app, 25000);
        QCOMPARE(dialog->ui.read_rows_app_line_edit->text(), QStringLiteral("25,000"));
        // 25 percent is 25,000 rows, more than the 5,000 on the node, so the node count rises to
        // the same number.
        QCOMPARE(dialog->ui.read_rows_node_combo->currentText(), QStringLiteral("25,000"));

        // "All" goes through the record's rule; the dialog never disables its rows field.
        QVERIFY(choose(dialog->ui.sampling_technique_combobox, QStringLiteral("All")));
        QCOMPARE(settings->sampling_technique, QStringLiteral("All"));
        QCOMPARE(settings->sample_size_app_percentage, 100);
        QCOMPARE(spin->value(), 100);
        QCOMPARE(dialog->ui.read_rows_app_line_edit->text(), QStringLiteral("100,000"));
        QVERIFY(dialog->ui.read_rows_app_line_edit->isEnabled());
    }

    void engine_changes_nothing_else()
    {
        SamplingSettingsPtr settings = top_record();
        auto dialog = open(settings);
        // The expected record is the old one with a single field altered, so a row count or
        // percentage recalculated by the engine choice would fail the comparison.
        SamplingSettings expected = *settings;
        expected.engine = VTLEng::SPARK;
        QVERIFY(choose(dialog->ui.engine_combo_box, QStringLiteral("Spark")));
        QCOMPARE(*settings, expected);
    }

    // The columns are optional values because unknown and zero are separate inputs, though both
    // give an empty size text. 2048 bytes is shown as 2 KB and 500 stays in bytes; 999 rows need
    // no rounding.
    void labels_show_total_rows_and_size_data()
    {
        QTest::addColumn<std::optional<qint64>>("total_rows");
        QTest::addColumn<std::optional<qint64>>("bytes");
        QTest::addColumn<QString>("rows_text");
        QTest::addColumn<QString>("size_text");
        QTest::newRow("rounded rows, kilobytes") << std::optional<qint64>(1234567) << std::optional<qint64>(2048)
                                                 << "~1,230,000" << "2 KB";
        QTest::newRow("small source") << std::optional<qint64>(999) << std::optional<qint64>(500) << "~999"
                                      << "500 bytes";
        QTest::newRow("unknown size") << std::optional<qint64>(5000) << std::optional<qint64>() << "~5,000" << "";
        QTest::newRow("zero size") << std::optional<qint64>(5000) << std::optional<qint64>(0) << "~5,000" << "";
    }
    void labels_show_total_rows_and_size()
    {
        QFETCH(std::optional<qint64>, total_rows);
        QFETCH(std::optional<qint64>, bytes);
        QFETCH(QString, rows_text);
        QFETCH(QString, size_text);
        auto dialog = open(record({.total_rows = total_rows, .sample_size_app = 10, .total_size_in_bytes = bytes,
                                   .sampling_technique = QStringLiteral("Top")}));
        QCOMPARE(dialog->ui.estimated_total_rows_label->text(), kBoldStart + rows_text + kBoldEnd);
        QCOMPARE(dialog->ui.file_size_label->text(), kBoldStart + size_text + kBoldEnd);
    }

    void help_button_shows_its_tool_tip()
    {
        auto dialog = open(top_record());
        QPushButton *help = dialog->ui.run_steps_only_on_cloud_help_button;
        // With an empty tool tip the comparison below would accept a box without any text.
        QVERIFY(!help->toolTip().isEmpty());
        QTest::mouseClick(help, Qt::LeftButton);
        QCOMPARE(boxes, QStringList{QStringLiteral("Help|") + help->toolTip()});
        // Help is information, not a warning or an error: it bears the information picture.
        QCOMPARE(box_icons.size(), 1);
        // The two reference boxes go through the same handler and land at indexes 1 and 2, after
        // the help box at 0. The two must differ from each other first, or matching the
        // information picture would prove nothing.
        MsgBox reference(nullptr);
        reference.information({.msg = QStringLiteral("i")});
        reference.warning({.msg = QStringLiteral("w")});
        QCOMPARE(box_icons.size(), 3);
        QVERIFY(box_icons.at(1) != box_icons.at(2));
        QCOMPARE(box_icons.at(0), box_icons.at(1));
    }

    // "held" is the flag in the record before the dialog opens and "ticked" is the state of the
    // box when OK is pressed. The last row presses OK without touching the box, so the flag must
    // survive unchanged.
    void ok_writes_the_cloud_only_flag_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("ticked") << false << true;
        QTest::newRow("cleared") << true << false;
        QTest::newRow("left ticked") << true << true;
    }
    void ok_writes_the_cloud_only_flag()
    {
        QFETCH(bool, held);
        QFETCH(bool, ticked);
        SamplingSettingsPtr settings = top_record();
        // The flag is set before opening because the dialog reads it into the check box then.
        settings->run_steps_only_on_cloud = held;
        auto dialog = open(settings);
        QCheckBox *box = dialog->ui.run_steps_only_on_cloud_checkbox;
        if (box->isChecked() != ticked)
            QTest::mouseClick(box, Qt::LeftButton);
        // The flag is written only when the result is asked for.
        QCOMPARE(settings->run_steps_only_on_cloud, held);
        QTest::mouseClick(dialog->ui.button_box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        SamplingSettingsPtr selected = dialog->selected_sampling_settings();
        // The dialog edits and returns the very record it was given. A caller that wants to be
        // able to cancel has to pass in a copy.
        QCOMPARE(selected, settings);
        QCOMPARE(selected->run_steps_only_on_cloud, ticked);
    }

    void cancel_rejects()
    {
        auto dialog = open(top_record());
        QTest::mouseClick(dialog->ui.button_box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        // This has meaning because open() showed the dialog; one that had not been shown would
        // pass without being closed.
        QVERIFY(!dialog->isVisible());
    }
};

// The macro supplies main() and the application object that widgets need. The class with Q_OBJECT
// is defined in this source file, so its generated moc code has to be included here, after the
// class.
QTEST_MAIN(TestAdvancedSettingsDialog)
#include "tst_sampling_advanced_dialog.moc"
