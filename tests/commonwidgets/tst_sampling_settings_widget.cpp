// The sampling settings panel driven as a user: what it shows of the record it is given, how
// typed rows and percentages reach that record, the summary line, and the advanced dialog,
// whose edited copy the panel adopts only when the dialog is accepted.
#include <QtTest>

#include "commonwidgets/advanced_settings_dialog.h"
#include "commonwidgets/sampling_row_count.h"
#include "commonwidgets/sampling_settings_widget.h"
#include "commonwidgets/sampling_test_util.h"
#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "support/light_icons.h"

#include <QTimer>
#include <functional>
#include <memory>

using namespace vantrel;
using namespace samplingtest;
using vantrelcore::SamplingSettings;
using vantrelcore::SamplingSettingsArgs;
using vantrelcore::SamplingSettingsPtr;
using vantrelcore::VTLEng;

namespace {

// Top 1,000 of 20,000 rows (5 percent).
SamplingSettingsPtr top_record()
{
    // The technique is in upper case, the form the panel keeps as item data. Once a panel shows
    // the record, its technique becomes "Top", which is why later comparisons set that text in the
    // expected record. Node and application rows are equal, so the summary line stays empty.
    return record({.total_rows = 20000, .sample_size_app = 1000, .sample_size_node = 1000,
                   .sampling_technique = QStringLiteral("TOP")},
                  5);
}

}  // namespace

// Tests build a panel, with or without a record, work its controls and read back both the record
// and the widgets. The panel edits the caller's record in place until an advanced dialog is
// accepted; from then on it holds another record, so tests ask the panel for the current one
// instead of relying on the pointer they passed in.
class TestSamplingSettingsWidget : public QObject {
    Q_OBJECT
private:
    // The panel keeps a raw pointer to this, so it has to live longer than every panel. Panels are
    // locals of the test functions and are gone when cleanup runs.
    std::unique_ptr<runtimecontext::AppState> state;

    // A null record is accepted and stands for a panel that has not been given its settings yet. A
    // test that passes a named pointer shares that record with the panel.
    std::unique_ptr<SamplingSettingsWidget> panel_with(SamplingSettingsPtr settings)
    {
        auto panel = std::make_unique<SamplingSettingsWidget>(nullptr, state.get(), std::move(settings));
        panel->show();
        return panel;
    }

    // Presses the advanced button; `in_dialog` works the dialog while it runs modally.
    static void run_advanced(SamplingSettingsWidget &panel, std::function<void(AdvancedSettingsDialog &)> in_dialog)
    {
        bool ran = false;
        // The click below does not return until the dialog closes, so the work on the dialog must
        // be queued before it. The timer then fires inside the dialog's own event loop. Capturing
        // locals by reference works because this function is still waiting in the click at that
        // time.
        QTimer::singleShot(0, &panel, [&] {
            // The dialog is found as a child of the panel, so it has to be created with the panel
            // as its parent.
            auto *dialog = panel.findChild<AdvancedSettingsDialog *>();
            QVERIFY(dialog);
            QVERIFY(dialog->isModal() || dialog->isVisible());
            in_dialog(*dialog);
            ran = true;
            if (dialog->isVisible())  // a failed check above must not leave the dialog open
                dialog->reject();
        });
        QTest::mouseClick(panel.ui.advanced_settings_push_button, Qt::LeftButton);
        // A failed QVERIFY in the lambda leaves the lambda alone and not this function. The flag
        // carries the result out: it stays false if no dialog was found or the callback was not
        // reached.
        QVERIFY(ran);
        // The dialog must be destroyed by the time the click returns. One that was merely hidden,
        // or waiting for a deferred deletion, would still be found here.
        QVERIFY(!panel.findChild<AdvancedSettingsDialog *>());
    }

private Q_SLOTS:
    void initTestCase()
    {
        testsupport::use_light_icons();
    }
    void init()
    {
        state = state_with_icons();
    }
    // QtTest calls this after each row, when the panel of that row has already been destroyed.
    void cleanup() { state.reset(); }

    // Each row is checked in both directions, so the text written for a count must read back as
    // the same count. The largest row has 19 digits and would show a loss of precision or an
    // overflow at the top of the range.
    void row_count_texts_data()
    {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<QString>("text");
        QTest::newRow("below a thousand") << qint64(999) << "999";
        QTest::newRow("a thousand") << qint64(1000) << "1,000";
        QTest::newRow("millions") << qint64(1234567) << "1,234,567";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9,223,372,036,854,775,807";
    }
    void row_count_texts()
    {
        QFETCH(qint64, rows);
        QFETCH(QString, text);
        QCOMPARE(SamplingRowCount::to_text(rows), text);
        QCOMPARE(SamplingRowCount::from_text(text), rows);
    }
    // Commas are dropped wherever they stand and what remains must be decimal digits only, at
    // least one. ",1,2345," therefore gives 12345, while ",," leaves nothing and gives no count.
    // Signs, points and blanks refuse the whole text.
    void typed_row_counts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<qint64>>("rows");
        QTest::newRow("with separators") << "1,000" << std::optional<qint64>(1000);
        QTest::newRow("odd separators") << ",1,2345," << std::optional<qint64>(12345);
        QTest::newRow("leading zeros") << "007" << std::optional<qint64>(7);
        // A number too large for 64 bits is held at the largest value. It does not wrap around and
        // is not refused, so a very long entry still counts as a number that the record can
        // correct.
        QTest::newRow("more digits than fit") << "99999999999999999999999" << std::optional<qint64>(std::numeric_limits<qint64>::max());
        QTest::newRow("empty") << "" << std::optional<qint64>();
        QTest::newRow("only commas") << ",," << std::optional<qint64>();
        QTest::newRow("sign") << "-5" << std::optional<qint64>();
        QTest::newRow("plus") << "+5" << std::optional<qint64>();
        QTest::newRow("decimal point") << "2.5" << std::optional<qint64>();
        QTest::newRow("blank") << "1 000" << std::optional<qint64>();
        // Decimal digits of other scripts count by their value. Here the comma is the ordinary one
        // and the digits are 1, 2, 3 and 4.
        QTest::newRow("arabic-indic digits") << QString::fromUtf16(u"\u0661,\u0662\u0663\u0664") << std::optional<qint64>(1234);
        QTest::newRow("full-width digits") << QString::fromUtf16(u"\uFF10\uFF19") << std::optional<qint64>(9);
        // This digit 9 takes two UTF-16 units, so the text has to be read by code point. Looking
        // at single QChars would find two surrogates and no digit.
        QTest::newRow("digit outside the basic plane") << QString::fromUtf16(u"4\U0001D7D7") << std::optional<qint64>(49);
        // Unicode gives the superscript two a digit value but does not class it as a decimal
        // digit. A check for the digit value alone would wrongly read 12 here.
        QTest::newRow("superscript is no decimal digit") << QString::fromUtf16(u"1\u00B2") << std::optional<qint64>();
        QTest::newRow("roman numeral is no decimal digit") << QString::fromUtf16(u"\u2163") << std::optional<qint64>();
    }
    void typed_row_counts()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<qint64>, rows);
        QCOMPARE(SamplingRowCount::from_text(typed), rows);
    }

    // These are the panel's values before any settings exist. The rows edit is enabled although
    // "All" is shown, because the rule that disables it has not run yet; the next test triggers it
    // by moving away from "All" and back.
    void without_record_shows_all_and_ten_thousand()
    {
        auto panel = panel_with(nullptr);
        QCOMPARE(panel->ui.sampling_technique_combobox->currentText(), QStringLiteral("All"));
        // The four entries in their order, each with its own icon, text and data.
        QComboBox *combo = panel->ui.sampling_technique_combobox;
        // The item data is the upper-case form of the text. Such data exists in this panel but not
        // in the advanced dialog, whose technique entries carry none.
        const QList<std::tuple<const QIcon *, QString, QString>> entries{
            {&icons_glbl.sampling_all_icon, QStringLiteral("All"), QStringLiteral("ALL")},
            {&icons_glbl.sampling_top_icon, QStringLiteral("Top"), QStringLiteral("TOP")},
            {&icons_glbl.sampling_random_icon, QStringLiteral("Random"), QStringLiteral("RANDOM")},
            {&icons_glbl.sampling_bottom_icon, QStringLiteral("Bottom"), QStringLiteral("BOTTOM")}};
        QCOMPARE(combo->count(), int(entries.size()));
        for (int i = 0; i < combo->count(); ++i) {
            const auto &[icon, text, data] = entries.at(i);
            QVERIFY(!icon->isNull());
            // Equal cache keys mean that the entry uses the shared icon itself and not just one
            // that looks like it.
            QCOMPARE(combo->itemIcon(i).cacheKey(), icon->cacheKey());
            QCOMPARE(combo->itemText(i), text);
            QCOMPARE(combo->itemData(i).toString(), data);
        }
        QCOMPARE(panel->ui.read_rows_app_line_edit->text(), QStringLiteral("10,000"));
        QVERIFY(panel->ui.read_rows_app_line_edit->isEnabled());
        QCOMPARE(panel->get_selected_sampling_settings(), nullptr);
        QCOMPARE(panel->icons, &icons_glbl);

        // initialize without a record keeps the panel as it is.
        panel->initialize(nullptr);
        QCOMPARE(panel->get_selected_sampling_settings(), nullptr);
    }

    // Before any record arrives the user can still work the controls: nothing fails, typed text
    // stays as typed, the advanced button opens nothing, and a record given later is shown.
    void without_record_the_controls_change_nothing()
    {
        auto panel = panel_with(nullptr);
        QLineEdit *edit = panel->ui.read_rows_app_line_edit;
        replace_text(edit, QStringLiteral("1,234"));
        // The text stays "1,2345" because there is no record to take the count and give it back
        // with its separators in place. With a record, the same keys end as "12,345".
        type_at_end(edit, QStringLiteral("5"));
        QCOMPARE(edit->text(), QStringLiteral("1,2345"));

        QSpinBox *spin = panel->ui.read_percentage_app_spin_box;
        // Setting a spin box to the value it already has sends no signal. Picking 41 when it
        // stands at 40 makes sure that the change really happens.
        spin->setValue(spin->value() == 40 ? 41 : 40);
        QCOMPARE(edit->text(), QStringLiteral("1,2345"));

        panel->ui.sampling_technique_combobox->setCurrentIndex(1);
        QCOMPARE(panel->ui.sampling_technique_combobox->currentText(), QStringLiteral("Top"));
        QVERIFY(edit->isEnabled());
        // Coming back to "All" runs the panel's own rule even without a record: the rows edit is
        // disabled and the spin box goes from 40 or 41 to 100.
        panel->ui.sampling_technique_combobox->setCurrentIndex(0);
        QVERIFY(!edit->isEnabled());
        QCOMPARE(spin->value(), 100);

        bool dialog_opened = false;
        // If a dialog did open, its event loop would run this timer before the click returned,
        // which sets the flag and closes the dialog so the test cannot hang. Tying the timer to
        // the panel cancels it if it has not fired when the panel is destroyed.
        QTimer::singleShot(0, panel.get(), [&] {
            if (auto *dialog = panel->findChild<AdvancedSettingsDialog *>()) {
                dialog_opened = true;
                dialog->reject();
            }
        });
        QTest::mouseClick(panel->ui.advanced_settings_push_button, Qt::LeftButton);
        QVERIFY(!dialog_opened);
        QCOMPARE(panel->get_selected_sampling_settings(), nullptr);

        SamplingSettingsPtr settings = top_record();
        // The panel must still work normally after all the edits it ignored: the stale text
        // "1,2345" is replaced by the record's count.
        panel->initialize(settings);
        QCOMPARE(panel->get_selected_sampling_settings(), settings);
        QCOMPARE(edit->text(), QStringLiteral("1,000"));
        QCOMPARE(settings->sampling_technique, QStringLiteral("Top"));
    }

    void shows_the_record_written_with_signals_blocked()
    {
        SamplingSettingsPtr settings = top_record();
        auto panel = panel_with(nullptr);
        // The spies are attached to an empty panel, so they see nothing but the later initialize
        // call. The rows text does change then, from "10,000" to "1,000"; a zero count therefore
        // means that the signals were held back, not that nothing happened.
        QSignalSpy rows_spy(panel->ui.read_rows_app_line_edit, &QLineEdit::textChanged);
        QSignalSpy percentage_spy(panel->ui.read_percentage_app_spin_box, &QSpinBox::valueChanged);
        // Signals let through while filling would feed the shown values back into the record as if
        // typed. Comparing the whole record with this copy would show such a recalculation.
        const SamplingSettings before = *settings;

        panel->initialize(settings);
        QCOMPARE(rows_spy.count(), 0);
        QCOMPARE(percentage_spy.count(), 0);
        QCOMPARE(panel->get_selected_sampling_settings(), settings);
        QCOMPARE(panel->ui.sampling_technique_combobox->currentText(), QStringLiteral("Top"));
        QVERIFY(panel->ui.read_rows_app_line_edit->isEnabled());
        QCOMPARE(panel->ui.read_rows_app_line_edit->text(), QStringLiteral("1,000"));
        QCOMPARE(panel->ui.read_percentage_app_spin_box->value(), 5);
        // The technique is stored as shown, with no recalculation.
        SamplingSettings expected = before;
        expected.sampling_technique = QStringLiteral("Top");
        QCOMPARE(*settings, expected);
    }

    // A record without an application row count leaves the rows edit with the text it had.
    void absent_row_count_leaves_the_rows_edit_as_it_is()
    {
        // The percentage is given and the row count is not, so the two fields go separate ways:
        // the spin box takes the 5 and the edit keeps the 10,000 it started with. That 10,000 must
        // not be stored as a count.
        SamplingSettingsPtr settings = record({.total_rows = 20000, .sampling_technique = QStringLiteral("TOP")}, 5);
        auto panel = panel_with(settings);
        QCOMPARE(panel->ui.sampling_technique_combobox->currentText(), QStringLiteral("Top"));
        QVERIFY(panel->ui.read_rows_app_line_edit->isEnabled());
        QCOMPARE(panel->ui.read_rows_app_line_edit->text(), QStringLiteral("10,000"));
        QCOMPARE(panel->ui.read_percentage_app_spin_box->value(), 5);
        QVERIFY(!settings->sample_size_app);
        QCOMPARE(panel->ui.selected_advanced_settings_description_label->text(), QString());
    }

    void big_counts_are_written_with_separators()
    {
        // 1,234,567 of 5,000,000 is 24.7 percent, held here as 25. The technique is already in the
        // mixed-case form, which the panel accepts as well as the upper-case one.
        SamplingSettingsPtr settings = record({.total_rows = 5000000, .sample_size_app = 1234567,
                                               .sample_size_node = 1234567, .sampling_technique = QStringLiteral("Random")},
                                              25);
        auto panel = panel_with(settings);
        QCOMPARE(panel->ui.read_rows_app_line_edit->text(), QStringLiteral("1,234,567"));
        QCOMPARE(panel->ui.sampling_technique_combobox->currentText(), QStringLiteral("Random"));
    }

    // The first two rows hold 4,000 of 10,000 rows, a true 40 percent. The last claims 100 percent
    // with the same 4,000 rows; this mismatch makes it visible whether the panel recalculated the
    // count or left it.
    void all_sets_one_hundred_percent_data()
    {
        QTest::addColumn<QString>("technique");
        QTest::addColumn<int>("percentage");
        QTest::newRow("ALL at 40 percent") << "ALL" << 40;
        QTest::newRow("unknown technique falls back to All") << "SOMETHING" << 40;
        QTest::newRow("All at 100 percent already") << "All" << 100;
    }
    void all_sets_one_hundred_percent()
    {
        QFETCH(QString, technique);
        QFETCH(int, percentage);
        SamplingSettingsPtr settings = record({.total_rows = 10000, .sample_size_app = 4000, .sample_size_node = 4000,
                                               .sampling_technique = technique},
                                              percentage);
        auto panel = panel_with(settings);
        QCOMPARE(panel->ui.sampling_technique_combobox->currentText(), QStringLiteral("All"));
        QCOMPARE(settings->sampling_technique, QStringLiteral("All"));
        QVERIFY(!panel->ui.read_rows_app_line_edit->isEnabled());
        QCOMPARE(panel->ui.read_percentage_app_spin_box->value(), 100);
        // The record is updated through the spin box's change signal. Going from 40 to 100 sends
        // it and the count becomes 10,000; 100 to 100 sends nothing, so 4,000 remains.
        if (percentage != 100) {
            // 100 percent went to the record, which now reads every row.
            QCOMPARE(settings->sample_size_app_percentage, 100);
            QCOMPARE(settings->sample_size_app, 10000);
            QCOMPARE(panel->ui.read_rows_app_line_edit->text(), QStringLiteral("10,000"));
        } else {
            // The spin box did not change, so the record was left as it was.
            QCOMPARE(settings->sample_size_app, 4000);
            QCOMPARE(panel->ui.read_rows_app_line_edit->text(), QStringLiteral("4,000"));
        }
    }

    void typed_rows_reach_the_record()
    {
        SamplingSettingsPtr settings = top_record();
        auto panel = panel_with(settings);
        QLineEdit *edit = panel->ui.read_rows_app_line_edit;

        // Typing after "1,234" makes the text 1,2345, which the record takes as 12345.
        replace_text(edit, QStringLiteral("1,234"));
        QCOMPARE(settings->sample_size_app, 1234);
        QCOMPARE(edit->text(), QStringLiteral("1,234"));
        type_at_end(edit, QStringLiteral("5"));
        QCOMPARE(settings->sample_size_app, 12345);
        QCOMPARE(edit->text(), QStringLiteral("12,345"));
        QCOMPARE(panel->ui.read_percentage_app_spin_box->value(), settings->sample_size_app_percentage);
        // 12,345 of 20,000 is 61.7 percent, and the record rounds it to the nearest whole number.
        // Cutting off the fraction would give 61.
        QCOMPARE(settings->sample_size_app_percentage, 62);

        // A letter after the digits stays as typed and the record keeps what the digits gave.
        type_at_end(edit, QStringLiteral("x"));
        QCOMPARE(edit->text(), QStringLiteral("12,345x"));
        QCOMPARE(settings->sample_size_app, 12345);

        // Emptying the field changes nothing in the record.
        replace_text(edit, QString());
        QCOMPARE(edit->text(), QString());
        QCOMPARE(settings->sample_size_app, 12345);

        // Typing "1,000" key by key ends as 1000 in the record.
        QTest::keyClicks(edit, QStringLiteral("1,000"));
        QCOMPARE(settings->sample_size_app, 1000);
        QCOMPARE(edit->text(), QStringLiteral("1,000"));
        QCOMPARE(panel->ui.read_percentage_app_spin_box->value(), 5);

        // A count typed in other decimal digits is the same number, shown back in ASCII digits.
        replace_text(edit, QString::fromUtf16(u"\u0661\u0662\u0663\u0664"));
        QCOMPARE(settings->sample_size_app, 1234);
        QCOMPARE(edit->text(), QStringLiteral("1,234"));
    }

    // Under "All" the rows edit is closed but the percentage is not. One step down takes 100 to
    // 99, which is 9,900 of 10,000 rows, and the edit shows that number while it stays disabled.
    void percentage_goes_to_the_record_also_with_all_shown()
    {
        SamplingSettingsPtr settings = record({.total_rows = 10000, .sample_size_app = 10000, .sample_size_node = 10000,
                                               .sampling_technique = QStringLiteral("All")},
                                              100);
        auto panel = panel_with(settings);
        QSpinBox *spin = panel->ui.read_percentage_app_spin_box;
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Down);
        QCOMPARE(settings->sample_size_app_percentage, 99);
        QCOMPARE(settings->sample_size_app, 9900);
        QCOMPARE(panel->ui.read_rows_app_line_edit->text(), QStringLiteral("9,900"));
        QCOMPARE(spin->value(), 99);
        QVERIFY(!panel->ui.read_rows_app_line_edit->isEnabled());
    }

    void choosing_a_technique_stores_its_text()
    {
        SamplingSettingsPtr settings = top_record();
        auto panel = panel_with(settings);
        QVERIFY(choose(panel->ui.sampling_technique_combobox, QStringLiteral("Bottom")));
        QCOMPARE(settings->sampling_technique, QStringLiteral("Bottom"));
        // Changing from one partial technique to another keeps the count; the rows are then picked
        // differently but are as many as before.
        QCOMPARE(settings->sample_size_app, 1000);
        QVERIFY(panel->ui.read_rows_app_line_edit->isEnabled());

        QVERIFY(choose(panel->ui.sampling_technique_combobox, QStringLiteral("All")));
        QCOMPARE(settings->sampling_technique, QStringLiteral("All"));
        QVERIFY(!panel->ui.read_rows_app_line_edit->isEnabled());
        // Choosing "All" raises 5 percent to 100, so the count grows from 1,000 to the full
        // 20,000.
        QCOMPARE(settings->sample_size_app_percentage, 100);
        QCOMPARE(settings->sample_size_app, 20000);
        QCOMPARE(panel->ui.read_rows_app_line_edit->text(), QStringLiteral("20,000"));
    }

    // A panel showing "All" (rows edit disabled) that moves to another entry, whichever way the
    // entry changes, lets the user type a row count again.
    void leaving_all_enables_the_rows_edit_data()
    {
        QTest::addColumn<QString>("route");  // "combo", "record" or "advanced"
        QTest::addColumn<QString>("technique");
        QTest::newRow("Top picked in the combo") << "combo" << "Top";
        QTest::newRow("Bottom picked in the combo") << "combo" << "Bottom";
        QTest::newRow("a later record with Random") << "record" << "Random";
        QTest::newRow("advanced dialog accepted with Top") << "advanced" << "Top";
    }
    void leaving_all_enables_the_rows_edit()
    {
        QFETCH(QString, route);
        QFETCH(QString, technique);
        // The upper-case "ALL" makes the panel open with the edit disabled. The check right after
        // the panel is built matters: had the edit been enabled from the start, the final check
        // would pass for every route.
        SamplingSettingsPtr settings = record({.total_rows = 20000, .sample_size_app = 1000, .sample_size_node = 1000,
                                               .sampling_technique = QStringLiteral("ALL")},
                                              5);
        auto panel = panel_with(settings);
        QLineEdit *edit = panel->ui.read_rows_app_line_edit;
        QVERIFY(!edit->isEnabled());

        if (route == QLatin1String("combo")) {
            QVERIFY(choose(panel->ui.sampling_technique_combobox, technique));
        } else if (route == QLatin1String("record")) {
            // The technique is handed over in upper case, so this route also covers matching by
            // item data. The comparison below then expects the mixed-case text, both in the combo
            // box and in the record.
            panel->initialize(record({.total_rows = 50000, .sample_size_app = 2500, .sample_size_node = 2500,
                                      .sampling_technique = technique.toUpper()},
                                     5));
        } else {
            // The technique is captured by reference, which is fine because run_advanced returns
            // after the callback has run.
            run_advanced(*panel, [&technique](AdvancedSettingsDialog &dialog) {
                QVERIFY(choose(dialog.ui.sampling_technique_combobox, technique));
                QTest::mouseClick(dialog.ui.button_box->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
        }
        QCOMPARE(panel->ui.sampling_technique_combobox->currentText(), technique);
        // The record is asked from the panel because two of the routes replace it, and the pointer
        // made above would then be the old one.
        QCOMPARE(panel->get_selected_sampling_settings()->sampling_technique, technique);
        QVERIFY(edit->isEnabled());
        // Typed rows reach the record the panel holds now.
        replace_text(edit, QStringLiteral("1,500"));
        QCOMPARE(panel->get_selected_sampling_settings()->sample_size_app, 1500);
        QCOMPARE(edit->text(), QStringLiteral("1,500"));
    }

    // The node part appears when the node has more rows than the application's 10,000, and the
    // engine part when an engine other than Pandas is set. With neither, the text is empty,
    // without braces. Counts are written without separators, and the engine by a name with an
    // underscore, RAPIDS_DASK, where the dialog's list has RAPIDS+DASK.
    void summary_names_node_rows_and_engine_data()
    {
        QTest::addColumn<std::optional<qint64>>("node_rows");
        QTest::addColumn<std::optional<VTLEng>>("engine");
        QTest::addColumn<QString>("summary");
        QTest::newRow("more rows on the node and dask")
            << std::optional<qint64>(500000) << std::optional<VTLEng>(VTLEng::DASK)
            << "{ Read Rows in Node: 500000, Engine : DASK }";
        QTest::newRow("equal rows and pandas") << std::optional<qint64>(10000) << std::optional<VTLEng>(VTLEng::PANDAS)
                                               << "";
        QTest::newRow("no node rows and spark") << std::optional<qint64>() << std::optional<VTLEng>(VTLEng::SPARK)
                                                << "{ Engine : SPARK }";
        QTest::newRow("rapids and dask") << std::optional<qint64>(10000) << std::optional<VTLEng>(VTLEng::RAPIDS_DASK)
                                         << "{ Engine : RAPIDS_DASK }";
        QTest::newRow("more node rows, no engine") << std::optional<qint64>(20000) << std::optional<VTLEng>()
                                                   << "{ Read Rows in Node: 20000 }";
    }
    void summary_names_node_rows_and_engine()
    {
        QFETCH(std::optional<qint64>, node_rows);
        QFETCH(std::optional<VTLEng>, engine);
        QFETCH(QString, summary);
        // The application rows are fixed at 10,000, so each row's node count alone decides whether
        // the node part is shown: 10,000 is not more and is left out, 20,000 is named.
        SamplingSettingsPtr settings = record({.total_rows = 1000000, .sample_size_app = 10000,
                                               .sample_size_node = node_rows, .sampling_technique = QStringLiteral("Top"),
                                               .engine = engine},
                                              1);
        auto panel = panel_with(settings);
        QCOMPARE(panel->ui.selected_advanced_settings_description_label->text(), summary);
    }

    void cancelled_advanced_dialog_changes_nothing()
    {
        SamplingSettingsPtr settings = top_record();
        auto panel = panel_with(settings);
        const SamplingSettings before = *settings;
        // Rows and engine are both changed before cancelling. A dialog working on the panel's own
        // record would have stored 3,000 and Spark by then, and no rejection would undo it.
        run_advanced(*panel, [](AdvancedSettingsDialog &dialog) {
            // The dialog starts from the panel's values and edits its own copy.
            QCOMPARE(dialog.ui.read_rows_app_line_edit->text(), QStringLiteral("1,000"));
            replace_text(dialog.ui.read_rows_app_line_edit, QStringLiteral("3,000"));
            QVERIFY(choose(dialog.ui.engine_combo_box, QStringLiteral("Spark")));
            QTest::mouseClick(dialog.ui.button_box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        // The panel must hold the same record as before, not an equal copy, because the caller
        // keeps its pointer and expects to see later edits through it.
        QCOMPARE(panel->get_selected_sampling_settings(), settings);
        SamplingSettings expected = before;
        expected.sampling_technique = QStringLiteral("Top");
        QCOMPARE(*settings, expected);
        QCOMPARE(panel->ui.read_rows_app_line_edit->text(), QStringLiteral("1,000"));
        // Spark, had it been taken over, would be named here.
        QCOMPARE(panel->ui.selected_advanced_settings_description_label->text(), QString());
    }

    void accepted_advanced_dialog_is_adopted()
    {
        SamplingSettingsPtr settings = top_record();
        auto panel = panel_with(settings);
        const SamplingSettings before = *settings;
        run_advanced(*panel, [](AdvancedSettingsDialog &dialog) {
            replace_text(dialog.ui.read_rows_app_line_edit, QStringLiteral("3,000"));
            // The order matters for what the record goes through: 3,000 application rows first
            // lift the node count from 1,000 to 3,000, then this sets it to 8,000, which is larger
            // and therefore kept.
            replace_text(dialog.ui.read_rows_node_combo->lineEdit(), QStringLiteral("8,000"));
            QVERIFY(choose(dialog.ui.engine_combo_box, QStringLiteral("DASK")));
            QTest::mouseClick(dialog.ui.run_steps_only_on_cloud_checkbox, Qt::LeftButton);
            QTest::mouseClick(dialog.ui.button_box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        SamplingSettingsPtr adopted = panel->get_selected_sampling_settings();
        QVERIFY(adopted);
        // The panel now holds the dialog's copy. A caller that wants the result has to ask the
        // panel for it, since the pointer it passed in still leads to the old values.
        QVERIFY(adopted != settings);
        QCOMPARE(adopted->sample_size_app, 3000);
        QCOMPARE(adopted->sample_size_node, 8000);
        QCOMPARE(adopted->engine, VTLEng::DASK);
        // The box starts clear, so the single click ticks it. The flag gets here through the
        // dialog's result and not through an edit signal, as the other values do.
        QVERIFY(adopted->run_steps_only_on_cloud);
        QCOMPARE(panel->ui.read_rows_app_line_edit->text(), QStringLiteral("3,000"));
        // 3,000 of 20,000 rows is 15 percent.
        QCOMPARE(panel->ui.read_percentage_app_spin_box->value(), 15);
        QCOMPARE(panel->ui.selected_advanced_settings_description_label->text(),
                 QStringLiteral("{ Read Rows in Node: 8000, Engine : DASK }"));
        // The record held before, the caller's, is not updated.
        SamplingSettings expected = before;
        expected.sampling_technique = QStringLiteral("Top");
        QCOMPARE(*settings, expected);

        // Later edits in the panel go to the adopted record. Rows typed in the panel are the
        // application's only: the node keeps the larger count chosen in the dialog.
        replace_text(panel->ui.read_rows_app_line_edit, QStringLiteral("4000"));
        QCOMPARE(adopted->sample_size_app, 4000);
        QCOMPARE(adopted->sample_size_node, 8000);
        QCOMPARE(panel->ui.selected_advanced_settings_description_label->text(),
                 QStringLiteral("{ Read Rows in Node: 8000, Engine : DASK }"));
        QCOMPARE(settings->sample_size_app, 1000);
    }

    // The "All" chosen in the dialog has to reach everything in the panel: the entry, the disabled
    // edit, 100 percent and all 20,000 rows. The caller's record keeps "Top", since the dialog
    // changed a copy.
    void advanced_all_selects_all_in_the_panel()
    {
        SamplingSettingsPtr settings = top_record();
        auto panel = panel_with(settings);
        run_advanced(*panel, [](AdvancedSettingsDialog &dialog) {
            QVERIFY(choose(dialog.ui.sampling_technique_combobox, QStringLiteral("All")));
            QTest::mouseClick(dialog.ui.button_box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        SamplingSettingsPtr adopted = panel->get_selected_sampling_settings();
        QCOMPARE(panel->ui.sampling_technique_combobox->currentText(), QStringLiteral("All"));
        QVERIFY(!panel->ui.read_rows_app_line_edit->isEnabled());
        QCOMPARE(panel->ui.read_percentage_app_spin_box->value(), 100);
        QCOMPARE(adopted->sampling_technique, QStringLiteral("All"));
        QCOMPARE(adopted->sample_size_app_percentage, 100);
        QCOMPARE(adopted->sample_size_app, 20000);
        QCOMPARE(panel->ui.read_rows_app_line_edit->text(), QStringLiteral("20,000"));
        QCOMPARE(settings->sampling_technique, QStringLiteral("Top"));
    }

    void later_initialize_switches_records()
    {
        SamplingSettingsPtr first = top_record();
        auto panel = panel_with(first);
        // Both records are at 5 percent, so the spin box cannot tell them apart. The technique and
        // the row count, 2,500 against 1,000, show which one is on screen.
        SamplingSettingsPtr second = record({.total_rows = 50000, .sample_size_app = 2500, .sample_size_node = 2500,
                                             .sampling_technique = QStringLiteral("Random")},
                                            5);
        panel->initialize(second);
        QCOMPARE(panel->get_selected_sampling_settings(), second);
        QCOMPARE(panel->ui.sampling_technique_combobox->currentText(), QStringLiteral("Random"));
        QCOMPARE(panel->ui.read_rows_app_line_edit->text(), QStringLiteral("2,500"));
        // The first record no longer follows the panel.
        QCOMPARE(first->sampling_technique, QStringLiteral("Top"));
        // An edit after the switch must go to the second record alone. If the panel were still
        // connected to the first, that one would lose its 1,000 rows here.
        replace_text(panel->ui.read_rows_app_line_edit, QStringLiteral("5,000"));
        QCOMPARE(second->sample_size_app, 5000);
        QCOMPARE(first->sample_size_app, 1000);
    }
};

// This macro defines a main() of its own, so this test is built as a separate program from the
// dialog's test.
QTEST_MAIN(TestSamplingSettingsWidget)
#include "tst_sampling_settings_widget.moc"
