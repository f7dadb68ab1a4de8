// The save dialog driven as a user: the four operations with and without a cloud node, the
// included-data choices, local picks through the save-file dialog, sources and destinations
// through a stand-in explore round trip, and the one choice OK refuses.
#include <QtTest>

#include "alertbox/prompt.h"
#include "glyphstore/icon_manager.h"
#include "dialog_driving.h"
#include "modeldialogs/save_dialog.h"
#include "runtimecontext/app_state.h"
#include "support/box_answers.h"
#include "support/label_texts.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/conn/relational_conn_conf.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>

using namespace vantrel;
using vantrelcore::VTLConn;

namespace {

const QStringList WATCHED{"advanced_button",   "include_data_frame", "input_data_label",        "input_data_combo",
                          "input_conn_summary_label", "input_conn_edit", "input_conn_browse_button",
                          "cloud_node_label",   "output_data_label",       "output_data_combo",
                          "output_conn_edit",  "output_conn_browse_button", "output_conn_summary_label",
                          "save_secrets_check", "warning_label"};

std::shared_ptr<vantrelcore::CloudNode> make_node(const QString &id)
{
    auto node = std::make_shared<vantrelcore::CloudNode>();
    node->instance_id = id;
    node->name = QStringLiteral("Node ") + id;
    node->ready = true;
    return node;
}

QString type_name(VTLConn type)
{
    return vantrelcore::VTLConnNames::get_name(type);
}

// The texts the user reads, word for word.
const QString LOCAL_REFUSAL = QStringLiteral(
    "An error occurred:\n\nSelected destination is not supported for Local Files\nPlease upload data to a cloud node and "
    "try again");
const QString NO_DATA_WARNING = QStringLiteral(
    "Warning: If you do not include any data and loose access to the current data sources, opening the worksheet later "
    "will result in an empty view with steps only. We recommended you to include at least some data.");

}  // namespace

class TestSaveDialog : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home;
    runtimecontext::AppState state;
    std::unique_ptr<TabManagerStandIn> tab_manager;
    QList<SaveDialog *> accepted;

    std::shared_ptr<vantrelcore::WorksheetManager> wsm(bool on_node)
    {
        auto manager = std::make_shared<vantrelcore::WorksheetManager>();
        if (on_node)
            manager->webs_client = std::make_shared<vantrelcore::WebSocketClient>(make_node(QStringLiteral("n-1")), QStringLiteral("w-1"));
        return manager;
    }
    // A dialog on screen as its caller leaves it, modal runs aside.
    std::unique_ptr<SaveDialog> open(SaveMode mode, bool on_node, qint64 row_count = 10, const QString &tab_name = QStringLiteral("sales"))
    {
        auto dialog = std::make_unique<SaveDialog>(nullptr, &state, wsm(on_node), 7, tab_name, mode,
                                                   [this](SaveDialog &d) { accepted << &d; }, row_count);
        dialog->show();
        return dialog;
    }
    static QStringList visible(const SaveDialog &dialog)
    {
        QStringList shown;
        for (const QString &name : WATCHED)
            if (dialog.findChild<QWidget *>(name)->isVisible())
                shown << name;
        return shown;
    }
    // The output chosen in the explore tab as a stand-in answers it.
    void explore_output(SaveDialog &dialog, VTLConn type, const vantrelcore::ConnConfPtr &conf)
    {
        choose(dialog.ui->output_data_combo, type_name(type));
        QVERIFY(!dialog.isVisible());
        when_modal(&dialog, [](QDialog *d) { d->hide(); });
        tab_manager->finish({.conn_conf = conf});
        dialog.show();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        state.signals = new SignalRegistry(&state);
        state.last_used_folder = home.path();
        Prompt::set_test_mode(true);
    }
    void init()
    {
        tab_manager = std::make_unique<TabManagerStandIn>(state.signals);
        accepted.clear();
        // A failed check skips a test's own reset: the next test still starts in the home folder.
        state.last_used_folder = home.path();
    }
    void cleanupTestCase() { Prompt::set_test_mode(false); }

    // The data labels are bold, the summaries italic, the node line bold and italic, the
    // warning bold; the advanced button is one point larger than the form makes it.
    void label_fonts_as_built()
    {
        testsupport::BoxAnswers boxes;
        auto dialog = open(SaveMode::SAVE, true);
        QDialog plain;
        PersistLayout form;
        form.setupUi(&plain);
        struct Expected {
            QLabel *label;
            bool bold;
            bool italic;
        };
        for (const Expected &e : {Expected{dialog->ui->input_data_label, true, false},
                                  Expected{dialog->ui->input_conn_summary_label, false, true},
                                  Expected{dialog->ui->output_data_label, true, false},
                                  Expected{dialog->ui->output_conn_summary_label, false, true},
                                  Expected{dialog->ui->cloud_node_label, true, true},
                                  Expected{dialog->ui->warning_label, true, false}}) {
            QCOMPARE(e.label->font().weight() == QFont::Bold, e.bold);
            QCOMPARE(e.label->font().italic(), e.italic);
        }
        QCOMPARE(dialog->ui->advanced_button->font().pointSize(), form.advanced_button->font().pointSize() + 1);
    }

    // The title bar shows the icon manager's save picture, whatever the mode.
    void window_shows_the_save_icon()
    {
        // The program builds its plain icons once at start-up, before any dialog opens.
        icons_glbl.reset_icons();
        for (SaveMode mode : {SaveMode::SAVE, SaveMode::EXPORT_DATA}) {
            testsupport::BoxAnswers boxes;
            auto dialog = open(mode, true);
            const QImage shown = dialog->windowIcon().pixmap(16, 16).toImage();
            QVERIFY(!shown.isNull());
            QCOMPARE(shown, icons_glbl.save_icon.pixmap(16, 16).toImage());
        }
    }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("on_node");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("output_type");  // -1: the placeholder
        QTest::addColumn<bool>("default_path");
        QTest::addColumn<int>("error_boxes");
        const QStringList save{"advanced_button", "output_conn_edit", "output_conn_browse_button", "save_secrets_check"};
        const int local = int(VTLConn::LOCAL_FILE);
        QTest::newRow("save") << int(SaveMode::SAVE) << false << "Save Worksheet" << save << local << true << 0;
        QTest::newRow("save on node") << int(SaveMode::SAVE) << true << "Save Worksheet" << save << -1 << true << 0;
        QTest::newRow("save as") << int(SaveMode::SAVE_AS) << false << "Save Worksheet" << save << local << true << 0;
        QTest::newRow("export") << int(SaveMode::EXPORT_DATA) << false << "Export Data"
                                << QStringList{"output_data_label", "output_data_combo", "output_conn_edit", "output_conn_browse_button"}
                                << local << false << 0;
        QTest::newRow("export on node") << int(SaveMode::EXPORT_DATA) << true << "Export Data"
                                        << QStringList{"output_data_label", "output_data_combo"} << -1 << false << 0;
        const QStringList apply{"input_data_label", "input_data_combo", "cloud_node_label", "output_data_label", "output_data_combo"};
        QTest::newRow("apply") << int(SaveMode::APPLY_STEPS) << false << "Apply Steps" << apply << -1 << false << 1;
        QTest::newRow("apply on node") << int(SaveMode::APPLY_STEPS) << true << "Apply Steps" << apply << -1 << false << 0;
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(bool, on_node);
        QFETCH(QString, title);
        QFETCH(QStringList, shown);
        QFETCH(int, output_type);
        QFETCH(bool, default_path);
        QFETCH(int, error_boxes);
        testsupport::BoxAnswers boxes;
        auto dialog = open(SaveMode(mode), on_node);
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->ui->operation_combo->currentIndex(), mode);
        QCOMPARE(dialog->save_mode, mode <= int(SaveMode::SAVE_AS));
        QCOMPARE(dialog->export_data_mode, mode == int(SaveMode::EXPORT_DATA));
        QCOMPARE(dialog->apply_steps_mode, mode == int(SaveMode::APPLY_STEPS));
        QCOMPARE(visible(*dialog), shown);
        // Every mode change empties the node line that the form fills with a sample text.
        QCOMPARE(dialog->ui->cloud_node_label->text(), QString());
        const QVariant data = dialog->ui->output_data_combo->currentData();
        QCOMPARE(data.isValid() ? data.toInt() : -1, output_type);
        // A preselection of a type that is not listed leaves the placeholder current, never an
        // empty combo.
        if (output_type == -1)
            QCOMPARE(dialog->ui->output_data_combo->currentText(), QStringLiteral("Please select destination"));
        const QString expected_path = QDir::toNativeSeparators(home.filePath(QStringLiteral("vantrel/sales.vtl")));
        QCOMPARE(dialog->ui->output_conn_edit->text(), default_path ? expected_path : QString());
        QVERIFY(!dialog->ui->include_supporting_files_combo->isVisible());
        QVERIFY(!dialog->ui->save_secrets_check->isChecked());
        QCOMPARE(boxes.texts, QStringList(error_boxes, LOCAL_REFUSAL));
        // Apply Steps never lists the local file: its input and output come from a node.
        const bool lists_local = dialog->ui->output_data_combo->findData(int(VTLConn::LOCAL_FILE)) >= 0;
        QCOMPARE(lists_local, mode != int(SaveMode::APPLY_STEPS));
        QVERIFY(dialog->ui->output_data_combo->findData(int(VTLConn::IN_MEMORY)) < 0);
    }

    // Both data combos list their placeholder, then each connection type once, in the engine's
    // order, with the type as its data: after opening and after every refill of a mode change.
    void data_combos_list_each_type_once()
    {
        testsupport::BoxAnswers boxes;
        auto dialog = open(SaveMode::EXPORT_DATA, true);
        const auto expected = [](bool with_local) {
            QStringList rows;
            for (const VTLConn type : vantrelcore::VTLConns::all()) {
                if (type == VTLConn::IN_MEMORY || (type == VTLConn::LOCAL_FILE && !with_local))
                    continue;
                rows << type_name(type) + QStringLiteral("=") + QString::number(int(type));
            }
            return rows;
        };
        const auto listed = [](const QComboBox *combo, const QString &placeholder) {
            QStringList rows;
            if (combo->itemText(0) != placeholder || combo->itemData(0).isValid() || !combo->itemIcon(0).isNull())
                rows << QStringLiteral("bad placeholder: ") + combo->itemText(0);
            for (int i = 1; i < combo->count(); ++i) {
                rows << combo->itemText(i) + QStringLiteral("=") + QString::number(combo->itemData(i).toInt());
                // Every type shows its picture.
                if (combo->itemIcon(i).isNull())
                    rows << QStringLiteral("no icon: ") + combo->itemText(i);
            }
            return rows;
        };
        const struct {
            SaveMode mode;
            bool with_local;
        } steps[] = {{SaveMode::EXPORT_DATA, true}, {SaveMode::APPLY_STEPS, false}, {SaveMode::EXPORT_DATA, true}};
        for (const auto &step : steps) {
            dialog->ui->operation_combo->setCurrentIndex(int(step.mode));
            QCOMPARE(listed(dialog->ui->input_data_combo, QStringLiteral("Please select source")), expected(step.with_local));
            QCOMPARE(listed(dialog->ui->output_data_combo, QStringLiteral("Please select destination")), expected(step.with_local));
        }
    }

    // The operation list: one item per mode, by position, with its text, icon and value; a
    // shown do-not-include warning goes with a change of operation, the choice stays.
    void operation_items_and_the_warning_on_a_switch()
    {
        auto dialog = open(SaveMode::SAVE, true);
        QComboBox *operations = dialog->ui->operation_combo;
        QCOMPARE(operations->count(), 4);
        const QStringList texts{"Save Worksheet", "Save Worksheet As", "Export Data", "Apply Steps to another Data Source"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(operations->itemText(i), texts.at(i));
            QCOMPARE(operations->itemData(i).toInt(), i);
            QCOMPARE(operations->itemIcon(i).cacheKey(),
                     (i < 2 ? icons_glbl.save_icon : icons_glbl.export_data_icon).cacheKey());
        }
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        choose(dialog->ui->include_data_sampling_combo, QStringLiteral("Do not include data"));
        QVERIFY(dialog->ui->warning_label->isVisible());
        QVERIFY(dialog->ui->warning_label->text().startsWith(QLatin1String("Warning: If you do not include any data")));
        choose(operations, QStringLiteral("Export Data"));
        QVERIFY(!dialog->ui->warning_label->isVisible());
        QVERIFY(!dialog->include_data);
        QCOMPARE(dialog->ui->include_data_rows_edit->text(), QStringLiteral("0"));
    }

    void switching_operations_keeps_the_default_path()
    {
        testsupport::BoxAnswers boxes;
        auto dialog = open(SaveMode::SAVE, true);
        choose(dialog->ui->operation_combo, QStringLiteral("Export Data"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Export Data"));
        choose(dialog->ui->operation_combo, QStringLiteral("Save Worksheet"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Save Worksheet"));
        // The path field stays on screen in Save, though the node's output combo is on its
        // placeholder; the combo refill emptied it and nothing writes the default again.
        QVERIFY(dialog->ui->output_conn_edit->isVisible());
        QVERIFY(dialog->ui->output_conn_browse_button->isVisible());
        QCOMPARE(dialog->ui->output_conn_edit->text(), QString());
        choose(dialog->ui->operation_combo, QStringLiteral("Apply Steps to another Data Source"));
        QCOMPARE(boxes.texts.size(), 0);
    }

    // Without a cloud node, each choice of Apply Steps is refused with one box; the dialog stays
    // open on Apply Steps, and the next choice of operation applies as usual.
    void apply_steps_chosen_without_a_node()
    {
        testsupport::BoxAnswers boxes;
        auto dialog = open(SaveMode::SAVE, false);
        QVERIFY(boxes.texts.isEmpty());
        choose(dialog->ui->operation_combo, QStringLiteral("Apply Steps to another Data Source"));
        QCOMPARE(boxes.texts, QStringList{LOCAL_REFUSAL});
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->ui->operation_combo->currentIndex(), int(SaveMode::APPLY_STEPS));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Apply Steps"));
        QVERIFY(dialog->apply_steps_mode && !dialog->save_mode && !dialog->export_data_mode);
        QVERIFY(dialog->ui->input_data_combo->isVisible());

        choose(dialog->ui->operation_combo, QStringLiteral("Export Data"));
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Export Data"));
        QVERIFY(dialog->export_data_mode && !dialog->apply_steps_mode);
        QVERIFY(!dialog->ui->input_data_combo->isVisible());
        QCOMPARE(dialog->ui->output_data_combo->currentData().toInt(), int(VTLConn::LOCAL_FILE));

        choose(dialog->ui->operation_combo, QStringLiteral("Apply Steps to another Data Source"));
        QCOMPARE(boxes.texts, (QStringList{LOCAL_REFUSAL, LOCAL_REFUSAL}));
        QVERIFY(dialog->isVisible());
    }

    // A value that is no mode has no operation text and no picture.
    void no_item_text_or_picture_for_a_value_that_is_no_mode_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("after the last mode") << int(SaveMode::APPLY_STEPS) + 1;
        QTest::newRow("negative") << -1;
    }
    void no_item_text_or_picture_for_a_value_that_is_no_mode()
    {
        QFETCH(int, value);
        // The program builds its plain icons once at start-up, before any dialog opens.
        icons_glbl.reset_icons();
        auto dialog = open(SaveMode::SAVE, true);
        // The modes themselves have both, so a fallback to either would show.
        QVERIFY(!dialog->_get_save_mode_combo_icon(SaveMode::APPLY_STEPS).isNull());
        QVERIFY(!dialog->_get_save_mode_combo_icon(SaveMode::SAVE).isNull());
        QVERIFY(SaveDialog::_get_save_mode_combo_text(SaveMode(value)).isNull());
        QVERIFY(dialog->_get_save_mode_combo_icon(SaveMode(value)).isNull());
    }

    void included_data_choices_data()
    {
        QTest::addColumn<qint64>("row_count");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("include_data");
        for (const qint64 count : {qint64(0), qint64(50000), qint64(50001)}) {
            const QString capped = QString::number(std::min<qint64>(count, 50000));
            const QString all = QString::number(count);
            const QByteArray n = QByteArray::number(count);
            QTest::newRow(n + " all") << count << "Include All" << all << "ALL" << true;
            QTest::newRow(n + " top") << count << "Include Top" << capped << "TOP" << true;
            QTest::newRow(n + " bottom") << count << "Include Bottom" << capped << "BOTTOM" << true;
            QTest::newRow(n + " none") << count << "Do not include data" << "0" << "ALL" << false;
        }
    }
    void included_data_choices()
    {
        QFETCH(qint64, row_count);
        QFETCH(QString, choice);
        QFETCH(QString, rows);
        QFETCH(QString, method);
        QFETCH(bool, include_data);
        auto dialog = open(SaveMode::SAVE, false, row_count);
        // A large worksheet opens on its top rows with the options open.
        const bool large = row_count > 50000;
        QCOMPARE(dialog->advanced_options_on(), large);
        QCOMPARE(dialog->ui->advanced_button->arrowType(), large ? Qt::DownArrow : Qt::RightArrow);
        QCOMPARE(dialog->ui->include_data_sampling_combo->currentText(), large ? QStringLiteral("Include Top") : QStringLiteral("Include All"));
        QCOMPARE(dialog->ui->include_data_rows_edit->text(), QString::number(std::min<qint64>(row_count, 50000)));
        if (!large)
            QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        QVERIFY(dialog->advanced_options_on());
        QVERIFY(dialog->ui->include_data_frame->isVisible());

        choose(dialog->ui->include_data_sampling_combo, choice);
        QCOMPARE(dialog->include_data, include_data);
        QCOMPARE(dialog->ui->include_data_rows_edit->text(), rows);
        QCOMPARE(dialog->ui->include_data_rows_edit->isVisible(), include_data);
        QCOMPARE(dialog->ui->include_data_rows_label->isVisible(), include_data);
        QCOMPARE(dialog->ui->warning_label->isVisible(), !include_data);
        if (!include_data)
            QCOMPARE(dialog->ui->warning_label->text(), NO_DATA_WARNING);
        const auto conf = dialog->output_conn_conf();
        QVERIFY(conf);
        QCOMPARE(conf->sampling_method, method);
        QCOMPARE(conf->sample_size, std::optional<qint64>(rows.toLongLong()));
        // Closing the options hides a shown warning; include_data stays as chosen.
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        QVERIFY(!dialog->advanced_options_on());
        QVERIFY(!dialog->ui->include_data_frame->isVisible());
        QVERIFY(!dialog->ui->warning_label->isVisible());
        QCOMPARE(dialog->include_data, include_data);
        // Back to the top rows: the rows field and its label return with their number, the
        // warning goes.
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        choose(dialog->ui->include_data_sampling_combo, QStringLiteral("Include Top"));
        QVERIFY(dialog->include_data);
        QVERIFY(dialog->ui->include_data_rows_edit->isVisible());
        QVERIFY(dialog->ui->include_data_rows_label->isVisible());
        QVERIFY(!dialog->ui->warning_label->isVisible());
        QCOMPARE(dialog->ui->include_data_rows_edit->text(), QString::number(std::min<qint64>(row_count, 50000)));
    }

    // Choices the form does not list still map by how they begin, letter case aside: a random
    // sample, and any other text, include data with the capped row count; only the random one
    // is sampled as "RANDOM".
    void included_data_choices_beyond_the_form_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("method");
        QTest::newRow("random") << "Include Random" << "RANDOM";
        QTest::newRow("random in capitals") << "INCLUDE RANDOM rows" << "RANDOM";
        QTest::newRow("any other text") << "Sample of rows" << "ALL";
    }
    void included_data_choices_beyond_the_form()
    {
        QFETCH(QString, choice);
        QFETCH(QString, method);
        auto dialog = open(SaveMode::SAVE, false, 50001);
        QComboBox *combo = dialog->ui->include_data_sampling_combo;
        combo->addItem(choice);
        // From "do not include" first, so that the choice itself has to bring the data back.
        choose(combo, QStringLiteral("Do not include data"));
        QVERIFY(!dialog->include_data);
        choose(combo, choice);
        QVERIFY(dialog->include_data);
        QCOMPARE(dialog->ui->include_data_rows_edit->text(), QStringLiteral("50000"));
        QVERIFY(dialog->ui->include_data_rows_edit->isVisible());
        QVERIFY(dialog->ui->include_data_rows_label->isVisible());
        QVERIFY(!dialog->ui->warning_label->isVisible());
        const auto conf = dialog->output_conn_conf();
        QVERIFY(conf);
        QCOMPARE(conf->sampling_method, method);
        QCOMPARE(conf->sample_size, std::optional<qint64>(50000));
    }

    // A large worksheet opens with the advanced options open, but outside Save and Save As the
    // included-data choice is not offered: the button and the frame stay hidden whatever the
    // arrow shows, and both come back, still open, when the user switches to Save.
    void included_data_only_while_saving()
    {
        testsupport::BoxAnswers boxes;
        auto dialog = open(SaveMode::EXPORT_DATA, false, 50001);
        QVERIFY(dialog->advanced_options_on());
        QCOMPARE(dialog->ui->include_data_sampling_combo->currentText(), QStringLiteral("Include Top"));
        QVERIFY(!dialog->ui->advanced_button->isVisible());
        QVERIFY(!dialog->ui->include_data_frame->isVisible());
        choose(dialog->ui->operation_combo, QStringLiteral("Apply Steps to another Data Source"));
        QVERIFY(dialog->advanced_options_on());
        QVERIFY(!dialog->ui->include_data_frame->isVisible());
        choose(dialog->ui->operation_combo, QStringLiteral("Save Worksheet"));
        QVERIFY(dialog->advanced_options_on());
        QVERIFY(dialog->ui->advanced_button->isVisible());
        QVERIFY(dialog->ui->include_data_frame->isVisible());
        QTest::mousePress(dialog->ui->advanced_button, Qt::LeftButton);
        QVERIFY(!dialog->advanced_options_on());
        QVERIFY(!dialog->ui->include_data_frame->isVisible());
    }

    // The advanced options follow the mouse button going down, not its release.
    void advanced_options_open_on_the_press()
    {
        auto dialog = open(SaveMode::SAVE, false);
        QToolButton *button = dialog->ui->advanced_button;
        QVERIFY(!dialog->advanced_options_on());
        QCOMPARE(button->arrowType(), Qt::RightArrow);
        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY(dialog->advanced_options_on());
        QCOMPARE(button->arrowType(), Qt::DownArrow);
        QVERIFY(dialog->ui->include_data_frame->isVisible());
        QTest::mouseRelease(button, Qt::LeftButton);
        QVERIFY(dialog->advanced_options_on());
        QVERIFY(dialog->ui->include_data_frame->isVisible());
        // A second press closes them: the arrow is back where it started.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!dialog->advanced_options_on());
        QCOMPARE(button->arrowType(), Qt::RightArrow);
        QVERIFY(!dialog->ui->include_data_frame->isVisible());
    }

    void conn_confs()
    {
        auto dialog = open(SaveMode::SAVE, true);
        // Placeholder output with a typed path: a local file with the included-data sampling.
        dialog->ui->output_conn_edit->clear();
        QTest::keyClicks(dialog->ui->output_conn_edit, home.filePath(QStringLiteral("typed.vtl")));
        const auto first = dialog->output_conn_conf();
        const auto second = dialog->output_conn_conf();
        auto *local = dynamic_cast<vantrelcore::LocalFileConnConf *>(first.get());
        QVERIFY(local);
        QCOMPARE(local->file_path(), home.filePath(QStringLiteral("typed.vtl")));
        QCOMPARE(local->sampling_method, QStringLiteral("ALL"));
        QCOMPARE(local->sample_size, std::optional<qint64>(10));
        QVERIFY(first != second);
        QCOMPARE(first->to_dict(false), second->to_dict(false));
        QVERIFY(!dialog->input_conn_conf());

        // A node type: none before its explore task ends, the explored configuration after.
        choose(dialog->ui->operation_combo, QStringLiteral("Export Data"));
        auto explored = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("out/sales.csv"));
        choose(dialog->ui->output_data_combo, type_name(VTLConn::NODE_FILE));
        QVERIFY(!dialog->output_conn_conf());
        const QVariantMap as_explored = explored->to_dict(false);
        when_modal(dialog.get(), [](QDialog *d) { d->hide(); });
        tab_manager->finish({.conn_conf = explored});
        QCOMPARE(dialog->output_conn_conf(), vantrelcore::ConnConfPtr(explored));
        // Handed back as explored: the included-data sampling belongs to local files only.
        QCOMPARE(dialog->output_conn_conf()->to_dict(false), as_explored);
        // The input placeholder gives none, whatever was explored for it before.
        dialog->_input_conn_conf = explored;
        QVERIFY(!dialog->input_conn_conf());
    }

    // Local files as read back: an input path as typed and without sampling; a destination
    // whose rows field holds no whole number cannot be read.
    void local_file_reads()
    {
        testsupport::BoxAnswers boxes;
        auto dialog = open(SaveMode::EXPORT_DATA, false);
        choose(dialog->ui->input_data_combo, type_name(VTLConn::LOCAL_FILE));
        dialog->ui->input_conn_edit->clear();
        QVERIFY(!dialog->input_conn_conf());
        dialog->ui->input_conn_edit->setText(QStringLiteral(" /data/in.csv"));
        const auto input = dialog->input_conn_conf();
        auto *local = dynamic_cast<vantrelcore::LocalFileConnConf *>(input.get());
        QVERIFY(local);
        QCOMPARE(local->file_path(), QStringLiteral(" /data/in.csv"));
        QVERIFY(!local->sample_size);
        QVERIFY(local->sampling_method.isEmpty());

        choose(dialog->ui->output_data_combo, type_name(VTLConn::LOCAL_FILE));
        dialog->ui->output_conn_edit->setText(home.filePath(QStringLiteral("out.csv")));
        QVERIFY(dialog->output_conn_conf());
        // A rows field with no whole number in it (set by the program: typing takes digits only).
        for (const QString &rows : {QString(), QStringLiteral("abc"), QStringLiteral("-5"), QStringLiteral("1.5")}) {
            dialog->ui->include_data_rows_edit->setText(rows);
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, dialog->output_conn_conf());
        }
        dialog->ui->include_data_rows_edit->setText(QStringLiteral(" 12 "));
        const auto trimmed = dialog->output_conn_conf();
        auto *sampled = dynamic_cast<vantrelcore::LocalFileConnConf *>(trimmed.get());
        QVERIFY(sampled);
        QCOMPARE(sampled->sample_size, std::optional<qint64>(12));
        QVERIFY(boxes.texts.isEmpty());
    }

    // A local-file destination is read the same way in every operation: the path exactly as it
    // stands in the output field, blanks kept, and the sampling of the included-data controls as
    // last set, also when another operation hides those controls.
    void local_destination_in_every_operation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("on_node");
        QTest::addColumn<int>("output_type");  // -1: the placeholder
        QTest::newRow("save, local file") << "Save Worksheet" << false << int(VTLConn::LOCAL_FILE);
        QTest::newRow("save on a node, placeholder") << "Save Worksheet As" << true << -1;
        QTest::newRow("export, local file") << "Export Data" << false << int(VTLConn::LOCAL_FILE);
        QTest::newRow("export on a node, placeholder") << "Export Data" << true << -1;
        QTest::newRow("apply steps on a node, placeholder") << "Apply Steps to another Data Source" << true << -1;
    }
    void local_destination_in_every_operation()
    {
        QFETCH(QString, operation);
        QFETCH(bool, on_node);
        QFETCH(int, output_type);
        testsupport::BoxAnswers boxes;
        auto dialog = open(SaveMode::SAVE, on_node, 120);
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        choose(dialog->ui->include_data_sampling_combo, QStringLiteral("Include Bottom"));
        dialog->ui->include_data_rows_edit->clear();
        QTest::keyClicks(dialog->ui->include_data_rows_edit, QStringLiteral("75"));
        choose(dialog->ui->operation_combo, operation);
        const QVariant data = dialog->ui->output_data_combo->currentData();
        QCOMPARE(data.isValid() ? data.toInt() : -1, output_type);
        const bool saving = operation.startsWith(QStringLiteral("Save"));
        QCOMPARE(dialog->ui->include_data_frame->isVisible(), saving);
        const QString path = QStringLiteral("  ") + home.filePath(QStringLiteral("out data.csv")) + QStringLiteral(" ");
        dialog->ui->output_conn_edit->setText(path);
        const auto conf = dialog->output_conn_conf();
        auto *local = dynamic_cast<vantrelcore::LocalFileConnConf *>(conf.get());
        QVERIFY(local);
        QCOMPARE(local->file_path(), path);
        QCOMPARE(local->sampling_method, QStringLiteral("BOTTOM"));
        QCOMPARE(local->sample_size, std::optional<qint64>(75));
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
    }

    void save_file_picks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("path_written");
        QTest::addColumn<int>("output_type");
        QTest::addColumn<QString>("box_title");
        QTest::addColumn<int>("mode");
        const int save = int(SaveMode::SAVE);
        QTest::newRow("worksheet") << "a.vtl" << "Save Worksheet" << true << -1 << "" << save;
        QTest::newRow("worksheet capitals") << "a.VTL" << "Save Worksheet" << true << -1 << "" << save;
        QTest::newRow("csv") << "a.csv" << "Export Data" << true << int(VTLConn::LOCAL_FILE) << "" << save;
        QTest::newRow("xlsx") << "a.xlsx" << "Export Data" << true << int(VTLConn::LOCAL_FILE) << "" << save;
        QTest::newRow("json") << "a.json" << "Export Data" << true << int(VTLConn::LOCAL_FILE) << "" << save;
        QTest::newRow("parquet") << "a.parquet" << "Export Data" << false << -1 << "Cloud node needed" << save;
        // Exporting from a local worksheet takes a local Parquet file like any other.
        QTest::newRow("parquet while exporting") << "a.parquet" << "Export Data" << true << int(VTLConn::LOCAL_FILE) << ""
                                                 << int(SaveMode::EXPORT_DATA);
    }
    void save_file_picks()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(bool, path_written);
        QFETCH(int, output_type);
        QFETCH(QString, box_title);
        QFETCH(int, mode);
        testsupport::BoxAnswers boxes;
        // Saving on a node; exporting where the local file is offered, from a local worksheet.
        auto dialog = open(SaveMode(mode), mode == int(SaveMode::SAVE));
        const QString folder = QDir(home.path()).filePath(QStringLiteral("picked"));
        Prompt::queue_answer({.value = QDir(folder).filePath(file)});
        const qsizetype asked_before = Prompt::requests().size();
        QTest::mouseClick(dialog->ui->output_conn_browse_button, Qt::LeftButton);
        QCOMPARE(Prompt::requests().size(), asked_before + 1);
        const Prompt::Request request = Prompt::requests().last();
        QCOMPARE(request.title, QStringLiteral("Save File"));
        // It starts in the folder used last and offers every type, the trailing ";;" included.
        QCOMPARE(request.dir, home.path());
        QCOMPARE(request.filter, QStringLiteral("Vantrel AI Worksheet (*.vtl);; Comma Separated (*.csv);; Excel (*.xlsx);; "
                                                "Parquet (*.parquet);; Csv Part (*.part);; JavaScript Object Notation (*.json);;"));
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(state.last_used_folder, folder);
        const QVariant data = dialog->ui->output_data_combo->currentData();
        QCOMPARE(data.isValid() ? data.toInt() : -1, output_type);
        QCOMPARE(dialog->ui->output_conn_edit->text(), path_written ? QDir(folder).filePath(file) : QString());
        QCOMPARE(dialog->ui->output_conn_edit->isVisible(), path_written);
        QCOMPARE(boxes.titles.isEmpty() ? QString() : boxes.titles.first(), box_title);
        if (!box_title.isEmpty())
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("An error occurred:\n\nParquet files need to be processed on a cloud "
                                                             "node. \nPlease select a cloud file as data destination")});
        // The path goes nowhere: neither the path field nor the summary beside it shows it.
        QCOMPARE(dialog->ui->output_conn_summary_label->text() == QDir(folder).filePath(file), path_written);
        state.last_used_folder = home.path();
    }

    // Exporting, the save-file dialog starts on the comma-separated type: a name typed without a
    // suffix becomes a .csv file. Cancelling it changes nothing, the folder used last included.
    void export_offers_comma_separated_first()
    {
        testsupport::BoxAnswers boxes;
        auto dialog = open(SaveMode::EXPORT_DATA, false);
        const QDir folder(home.filePath(QStringLiteral("exported")));
        QTest::mouseClick(dialog->ui->output_conn_browse_button, Qt::LeftButton);  // cancelled: no answer queued
        QCOMPARE(state.last_used_folder, home.path());
        QCOMPARE(dialog->ui->output_conn_edit->text(), QString());
        Prompt::queue_answer({.value = folder.filePath(QStringLiteral("b"))});
        QTest::mouseClick(dialog->ui->output_conn_browse_button, Qt::LeftButton);
        QCOMPARE(dialog->ui->output_conn_edit->text(), folder.filePath(QStringLiteral("b.csv")));
        QCOMPARE(dialog->ui->output_conn_summary_label->text(), folder.filePath(QStringLiteral("b.csv")));
        QCOMPARE(state.last_used_folder, folder.path());
        QVERIFY(boxes.texts.isEmpty());
        state.last_used_folder = home.path();
    }

    // While saving a worksheet, browse always opens the save-file dialog, whatever the hidden
    // output combo holds.
    void browse_while_saving_asks_for_a_file()
    {
        auto dialog = open(SaveMode::SAVE, true);
        {
            const QSignalBlocker quiet(dialog->ui->output_data_combo);
            dialog->ui->output_data_combo->setCurrentIndex(
                dialog->ui->output_data_combo->findData(int(VTLConn::NODE_FILE)));
        }
        const qsizetype tasks = tab_manager->tasks.size();
        const qsizetype asked = Prompt::requests().size();
        QTest::mouseClick(dialog->ui->output_conn_browse_button, Qt::LeftButton);  // cancelled: no answer queued
        QCOMPARE(Prompt::requests().size(), asked + 1);
        QCOMPARE(Prompt::requests().last().title, QStringLiteral("Save File"));
        QCOMPARE(tab_manager->tasks.size(), tasks);
        QVERIFY(dialog->isVisible());
        QCOMPARE(state.last_used_folder, home.path());
    }

    // While saving, a name typed without a suffix takes the suffix of the type chosen in the
    // save-file dialog (the worksheet's unless another is chosen); a type that neither a save nor
    // an export can write is refused with the user's error and the dialog stays as it was.
    void typed_names_while_saving_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen_type");  // the filter picked; empty: the one offered
        QTest::addColumn<QString>("taken");  // the path the dialog takes; empty: none
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("box_title");
        const QString csv_filter = QStringLiteral("Comma Separated (*.csv)");
        QTest::newRow("no suffix") << "a" << "" << "a.vtl" << "Save Worksheet" << "";
        QTest::newRow("bare dot") << "a." << "" << "a.vtl" << "Save Worksheet" << "";
        QTest::newRow("dotted folder") << "v1.2/a" << "" << "v1.2/a.vtl" << "Save Worksheet" << "";
        QTest::newRow("no suffix, csv chosen") << "a" << csv_filter << "a.csv" << "Export Data" << "";
        QTest::newRow("unknown type") << "a.txt" << "" << "" << "Save Worksheet" << "Unsupported file type";
        QTest::newRow("csv capitals") << "a.CSV" << "" << "" << "Save Worksheet" << "Unsupported file type";
        QTest::newRow("worksheet capitals") << "a.VTL" << "" << "a.VTL" << "Save Worksheet" << "";
    }
    void typed_names_while_saving()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen_type);
        QFETCH(QString, taken);
        QFETCH(QString, title);
        QFETCH(QString, box_title);
        testsupport::BoxAnswers boxes;
        auto dialog = open(SaveMode::SAVE, false);
        const QString offered = dialog->ui->output_conn_edit->text();
        const QDir folder(home.path());
        Prompt::queue_answer({.value = folder.filePath(typed), .selected_filter = chosen_type});
        QTest::mouseClick(dialog->ui->output_conn_browse_button, Qt::LeftButton);
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(boxes.titles.isEmpty() ? QString() : boxes.titles.first(), box_title);
        QCOMPARE(dialog->ui->output_conn_edit->text(), taken.isEmpty() ? offered : folder.filePath(taken));
        QCOMPARE(dialog->save_mode, title == QStringLiteral("Save Worksheet"));
        state.last_used_folder = home.path();
    }

    // The explore round trip through the stand-in tab manager.
    void explore_round_trip_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("accepted") << "accepted";
        QTest::newRow("cancelled") << "cancelled";
        QTest::newRow("another type") << "another type";
        QTest::newRow("dialog gone") << "dialog gone";
    }
    void explore_round_trip()
    {
        QFETCH(QString, outcome);
        testsupport::BoxAnswers boxes;
        auto *dialog = new SaveDialog(nullptr, &state, wsm(true), 7, QStringLiteral("sales"), SaveMode::EXPORT_DATA,
                                      [this](SaveDialog &d) { accepted << &d; }, 10);
        QPointer<SaveDialog> guard(dialog);
        dialog->show();
        choose(dialog->ui->output_data_combo, type_name(VTLConn::NODE_FILE));
        QCOMPARE(tab_manager->tasks.size(), 1);
        const ExploreTaskPtr task = tab_manager->tasks.first();
        QCOMPARE(task->tag, QStringLiteral("output"));
        QCOMPARE(task->mode, ExploreMode::SAVE);
        QVERIFY(task->temporary_task);
        QCOMPARE(task->tab_id, std::optional<int>(7));
        QCOMPARE(task->default_conn_type, std::optional<VTLConn>(VTLConn::NODE_FILE));
        QVERIFY(!dialog->isVisible());
        dialog->release();
        QVERIFY(guard);  // kept while its task is pending

        if (outcome == QLatin1String("dialog gone")) {
            delete dialog;
            tab_manager->finish({.conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("x.csv"))});
            QVERIFY(tab_manager->displayed.isEmpty());
            return;
        }
        vantrelcore::ConnConfPtr result;
        if (outcome == QLatin1String("accepted"))
            result = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("out/sales.csv"));
        else if (outcome == QLatin1String("another type"))
            result = std::make_shared<vantrelcore::LocalFileConnConf>(home.filePath(QStringLiteral("elsewhere.csv")));
        QString summary;
        QString edit;
        int combo_type = -2;
        when_modal(dialog, [&](QDialog *) {
            summary = dialog->ui->output_conn_summary_label->text();
            edit = dialog->ui->output_conn_edit->text();
            combo_type = dialog->ui->output_data_combo->currentData().toInt();
            press(dialog, QDialogButtonBox::Ok);
            if (dialog->isVisible())
                press(dialog, QDialogButtonBox::Cancel);
        });
        tab_manager->finish({.conn_conf = result, .cancelled = outcome == QLatin1String("cancelled")});
        QCOMPARE(tab_manager->displayed, QList<int>{7});
        // No second task was started by re-selecting the combo.
        QCOMPARE(tab_manager->tasks.size(), 1);
        if (outcome == QLatin1String("cancelled")) {
            QCOMPARE(summary, QStringLiteral("Please click ... to select"));
            QCOMPARE(edit, QString());
            QCOMPARE(combo_type, int(VTLConn::NODE_FILE));
            // OK checks nothing: the dialog closes and the callback is told there is no
            // destination (it is the caller that says so).
            QVERIFY(boxes.texts.isEmpty());
            QCOMPARE(accepted.size(), 1);
            QTRY_VERIFY(!guard);
            return;
        }
        QCOMPARE(summary, result->friendly_long_desc());
        QCOMPARE(edit, result->friendly_desc());
        QCOMPARE(combo_type, int(result->conn_type));
        QCOMPARE(accepted.size(), 1);
        // Finally closed and released: the dialog goes.
        QTRY_VERIFY(!guard);
    }

    // An accepted input shows its short description in both its summary and its path field, and
    // its combo follows the type that was chosen in the explore tab.
    void input_explore_fills_its_side()
    {
        testsupport::BoxAnswers boxes;
        auto dialog = open(SaveMode::APPLY_STEPS, true);
        choose(dialog->ui->input_data_combo, type_name(VTLConn::NODE_FILE));
        QCOMPARE(tab_manager->tasks.size(), 1);
        QCOMPARE(tab_manager->tasks.first()->tag, QStringLiteral("input"));
        QVERIFY(!dialog->isVisible());
        const auto conf = std::make_shared<vantrelcore::SqLiteConnConf>();
        QString summary, edit;
        int combo_type = -2;
        when_modal(dialog.get(), [&](QDialog *d) {
            summary = dialog->ui->input_conn_summary_label->text();
            edit = dialog->ui->input_conn_edit->text();
            combo_type = dialog->ui->input_data_combo->currentData().toInt();
            d->hide();
        });
        tab_manager->finish({.conn_conf = conf});
        QCOMPARE(summary, conf->friendly_desc());
        QCOMPARE(edit, conf->friendly_desc());
        QCOMPARE(combo_type, int(VTLConn::SQLITE));
        QCOMPARE(dialog->input_conn_conf(), vantrelcore::ConnConfPtr(conf));
        QCOMPARE(tab_manager->tasks.size(), 1);
    }

    // What a data combo's choice shows on its side, and what it starts.
    void side_follows_the_chosen_type_data()
    {
        QTest::addColumn<bool>("is_input");
        QTest::addColumn<bool>("on_node");
        QTest::addColumn<int>("type");  // -1: the placeholder
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("task");  // tag, OK text, tool bar title, tab name; empty: none
        const int node_file = int(VTLConn::NODE_FILE);
        const QStringList refused{LOCAL_REFUSAL};
        QTest::newRow("output placeholder") << false << false << -1 << QStringList() << QStringList() << QStringList();
        QTest::newRow("output local file") << false << true << int(VTLConn::LOCAL_FILE) << QStringList{"edit", "browse"}
                                           << QStringList() << QStringList();
        QTest::newRow("output node type, local worksheet") << false << false << node_file << QStringList{"summary", "browse"}
                                                           << refused << QStringList();
        QTest::newRow("input node type, local worksheet") << true << false << node_file << QStringList{"summary", "browse"}
                                                          << refused << QStringList();
        QTest::newRow("output node type on a node")
            << false << true << node_file << QStringList{"summary", "browse"} << QStringList()
            << QStringList{"output", "Select output", "Select output destination", "Output destination"};
        QTest::newRow("input node type on a node") << true << true << node_file << QStringList{"summary", "browse"}
                                                   << QStringList() << QStringList{"input", "Select input", "Select input data", "Input"};
    }
    void side_follows_the_chosen_type()
    {
        QFETCH(bool, is_input);
        QFETCH(bool, on_node);
        QFETCH(int, type);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, task);
        testsupport::BoxAnswers answers;
        // The input side is offered in Apply Steps, the output side here in Export Data.
        auto dialog = open(is_input ? SaveMode::APPLY_STEPS : SaveMode::EXPORT_DATA, on_node);
        answers.texts.clear();
        QComboBox *combo = is_input ? dialog->ui->input_data_combo : dialog->ui->output_data_combo;
        QLabel *summary = is_input ? dialog->ui->input_conn_summary_label : dialog->ui->output_conn_summary_label;
        QLineEdit *edit = is_input ? dialog->ui->input_conn_edit : dialog->ui->output_conn_edit;
        QToolButton *browse = is_input ? dialog->ui->input_conn_browse_button : dialog->ui->output_conn_browse_button;
        // Something typed before the choice is not kept.
        edit->setText(QStringLiteral("typed"));
        if (type < 0)
            choose(combo, combo->itemText(0));
        else
            choose(combo, type_name(VTLConn(type)));
        QCOMPARE(answers.texts, boxes);
        QCOMPARE(tab_manager->tasks.size(), task.isEmpty() ? 0 : 1);
        QCOMPARE(dialog->isVisible(), task.isEmpty());
        if (!task.isEmpty()) {
            const ExploreTaskPtr started = tab_manager->tasks.first();
            QCOMPARE((QStringList{started->tag, started->ok_button_text, started->toolbar_title, started->tab_name}), task);
            QCOMPARE(started->mode, ExploreMode::SAVE);
            QVERIFY(started->temporary_task);
            QCOMPARE(started->default_conn_type, std::optional<VTLConn>(VTLConn(type)));
            // Nothing else is narrowed: the explore tab offers every connection and file type.
            QVERIFY(!started->enabled_conn_type_list);
            QVERIFY(!started->disabled_conn_type_list);
            QVERIFY(!started->allowed_file_type_list);
            return;
        }
        QStringList on_screen;
        if (summary->isVisible())
            on_screen << QStringLiteral("summary");
        if (edit->isVisible())
            on_screen << QStringLiteral("edit");
        if (browse->isVisible())
            on_screen << QStringLiteral("browse");
        QCOMPARE(on_screen, shown);
        QCOMPARE(summary->text(), QStringLiteral("Please click ... to select"));
        QCOMPARE(edit->text(), QString());
        QCOMPARE(edit->placeholderText(), QStringLiteral("Please type path or click ... to select"));
        QCOMPARE(combo->currentIndex(), type < 0 ? 0 : combo->findData(type));
    }

    // Browse makes no cloud-node test: on a worksheet without a node the choice of a node type
    // was refused with the error box, yet the side's browse button still starts that side's
    // explore task, and the answer fills that side.
    void browse_starts_the_task_of_its_side_data()
    {
        QTest::addColumn<bool>("is_input");
        QTest::newRow("input") << true;
        QTest::newRow("output") << false;
    }
    void browse_starts_the_task_of_its_side()
    {
        QFETCH(bool, is_input);
        testsupport::BoxAnswers answers;
        auto dialog = open(is_input ? SaveMode::APPLY_STEPS : SaveMode::EXPORT_DATA, false);
        QComboBox *combo = is_input ? dialog->ui->input_data_combo : dialog->ui->output_data_combo;
        QLabel *summary = is_input ? dialog->ui->input_conn_summary_label : dialog->ui->output_conn_summary_label;
        QLabel *other_summary = is_input ? dialog->ui->output_conn_summary_label : dialog->ui->input_conn_summary_label;
        QToolButton *browse = is_input ? dialog->ui->input_conn_browse_button : dialog->ui->output_conn_browse_button;
        answers.texts.clear();
        answers.titles.clear();
        choose(combo, type_name(VTLConn::NODE_FILE));
        QCOMPARE(answers.texts, QStringList{LOCAL_REFUSAL});
        // A user's error box with no title of its own.
        dialog->alertbox->error({.msg = QStringLiteral("untitled"), .user_error = true});
        QCOMPARE(answers.titles.size(), 2);
        QCOMPARE(answers.titles.first(), answers.titles.last());
        QVERIFY(tab_manager->tasks.isEmpty());
        QVERIFY(browse->isVisible());
        QTest::mouseClick(browse, Qt::LeftButton);
        QCOMPARE(tab_manager->tasks.size(), 1);
        const ExploreTaskPtr task = tab_manager->tasks.first();
        QCOMPARE(task->tag, is_input ? QStringLiteral("input") : QStringLiteral("output"));
        QCOMPARE(task->default_conn_type, std::optional<VTLConn>(VTLConn::NODE_FILE));
        QCOMPARE(task->mode, ExploreMode::SAVE);
        QVERIFY(task->temporary_task);
        QVERIFY(!dialog->isVisible());
        const QString other_before = other_summary->text();
        when_modal(dialog.get(), [](QDialog *d) { d->hide(); });
        const auto conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("picked.csv"));
        tab_manager->finish({.conn_conf = conf});
        QCOMPARE(summary->text(), is_input ? conf->friendly_desc() : conf->friendly_long_desc());
        QCOMPARE(other_summary->text(), other_before);
        QCOMPARE(is_input ? dialog->input_conn_conf() : dialog->output_conn_conf(), vantrelcore::ConnConfPtr(conf));
        QVERIFY(!(is_input ? dialog->output_conn_conf() : dialog->input_conn_conf()));
    }

    // A second pick of a side that is cancelled in the explore tab brings the dialog back as it
    // was: the side keeps the texts, the type and the connection, node and engine of the earlier
    // answer, and the node line stays.
    void cancelled_pick_keeps_the_earlier_answer_data()
    {
        QTest::addColumn<bool>("is_input");
        QTest::newRow("input") << true;
        QTest::newRow("output") << false;
    }
    void cancelled_pick_keeps_the_earlier_answer()
    {
        QFETCH(bool, is_input);
        testsupport::BoxAnswers boxes;
        auto dialog = open(is_input ? SaveMode::APPLY_STEPS : SaveMode::EXPORT_DATA, true);
        QComboBox *combo = is_input ? dialog->ui->input_data_combo : dialog->ui->output_data_combo;
        QLabel *summary = is_input ? dialog->ui->input_conn_summary_label : dialog->ui->output_conn_summary_label;
        QLineEdit *edit = is_input ? dialog->ui->input_conn_edit : dialog->ui->output_conn_edit;
        QToolButton *browse = is_input ? dialog->ui->input_conn_browse_button : dialog->ui->output_conn_browse_button;
        choose(combo, type_name(VTLConn::NODE_FILE));
        QCOMPARE(tab_manager->tasks.size(), 1);
        const auto conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("first/pick.csv"));
        const auto node = make_node(QStringLiteral("a"));
        const auto engine = vantrelcore::EngConf::create(vantrelcore::VTLEng::PANDAS);
        when_modal(dialog.get(), [](QDialog *d) { d->hide(); });
        tab_manager->finish({.conn_conf = conf, .node = node, .eng_conf = engine});
        dialog->show();
        const QString summary_before = summary->text();
        const QString edit_before = edit->text();
        const QString node_line_before = dialog->ui->cloud_node_label->text();
        QCOMPARE(summary_before, is_input ? conf->friendly_desc() : conf->friendly_long_desc());
        QCOMPARE(edit_before, conf->friendly_desc());

        QTest::mouseClick(browse, Qt::LeftButton);
        QCOMPARE(tab_manager->tasks.size(), 2);
        QVERIFY(!dialog->isVisible());
        bool shown_again = false;
        when_modal(dialog.get(), [&shown_again](QDialog *d) {
            shown_again = true;
            d->hide();
        });
        tab_manager->finish({.cancelled = true});
        QVERIFY(shown_again);
        dialog->show();
        QCOMPARE(summary->text(), summary_before);
        QCOMPARE(edit->text(), edit_before);
        QCOMPARE(combo->currentData().toInt(), int(VTLConn::NODE_FILE));
        QCOMPARE(dialog->ui->cloud_node_label->text(), node_line_before);
        QCOMPARE(is_input ? dialog->input_conn_conf() : dialog->output_conn_conf(), vantrelcore::ConnConfPtr(conf));
        QCOMPARE(is_input ? dialog->input_node : dialog->output_node, vantrel::CloudNodePtr(node));
        QCOMPARE(is_input ? dialog->input_eng_conf : dialog->output_eng_conf, vantrel::EngConfPtr(engine));
        QVERIFY(boxes.texts.isEmpty());
    }

    // A later answer for a side replaces all three of its values: a node or an engine that the
    // new answer lacks is not kept from the earlier one, and the other side is left alone.
    void later_answer_replaces_the_side_data()
    {
        QTest::addColumn<bool>("is_input");
        QTest::newRow("input") << true;
        QTest::newRow("output") << false;
    }
    void later_answer_replaces_the_side()
    {
        QFETCH(bool, is_input);
        testsupport::BoxAnswers boxes;
        auto dialog = open(is_input ? SaveMode::APPLY_STEPS : SaveMode::EXPORT_DATA, true);
        QComboBox *combo = is_input ? dialog->ui->input_data_combo : dialog->ui->output_data_combo;
        QToolButton *browse = is_input ? dialog->ui->input_conn_browse_button : dialog->ui->output_conn_browse_button;
        choose(combo, type_name(VTLConn::NODE_FILE));
        when_modal(dialog.get(), [](QDialog *d) { d->hide(); });
        tab_manager->finish({.conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("first.csv")),
                             .node = make_node(QStringLiteral("a")),
                             .eng_conf = vantrelcore::EngConf::create(vantrelcore::VTLEng::PANDAS)});
        dialog->show();
        QVERIFY(is_input ? dialog->input_node : dialog->output_node);
        QVERIFY(is_input ? dialog->input_eng_conf : dialog->output_eng_conf);

        QTest::mouseClick(browse, Qt::LeftButton);
        QCOMPARE(tab_manager->tasks.size(), 2);
        when_modal(dialog.get(), [](QDialog *d) { d->hide(); });
        const auto second = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("second.csv"));
        tab_manager->finish({.conn_conf = second});
        QCOMPARE(is_input ? dialog->_input_conn_conf : dialog->_output_conn_conf, vantrelcore::ConnConfPtr(second));
        QVERIFY(!(is_input ? dialog->input_node : dialog->output_node));
        QVERIFY(!(is_input ? dialog->input_eng_conf : dialog->output_eng_conf));
        QVERIFY(!(is_input ? dialog->_output_conn_conf : dialog->_input_conn_conf));
        QVERIFY(!(is_input ? dialog->output_node : dialog->input_node));
        QVERIFY(!(is_input ? dialog->output_eng_conf : dialog->input_eng_conf));
        QVERIFY(boxes.texts.isEmpty());
    }

    // A new choice in a data combo starts its side afresh: a summary shown for the earlier type,
    // with whatever text it had, is hidden and reset; the placeholder hides the whole row.
    void side_forgets_the_previous_choice()
    {
        testsupport::BoxAnswers answers;
        auto dialog = open(SaveMode::EXPORT_DATA, false);
        QComboBox *combo = dialog->ui->output_data_combo;
        QLabel *summary = dialog->ui->output_conn_summary_label;
        choose(combo, type_name(VTLConn::NODE_FILE));
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY(summary->isVisible());
        summary->setText(QStringLiteral("s3://bucket/old.csv"));
        choose(combo, type_name(VTLConn::LOCAL_FILE));
        QVERIFY(summary->isHidden());
        QCOMPARE(summary->text(), QStringLiteral("Please click ... to select"));
        QVERIFY(dialog->ui->output_conn_edit->isVisible());
        choose(combo, combo->itemText(0));
        QVERIFY(summary->isHidden());
        QVERIFY(dialog->ui->output_conn_edit->isHidden());
        QVERIFY(dialog->ui->output_conn_browse_button->isHidden());
    }

    // The application folder is made when it is missing, together with a home folder that is
    // missing too, and the default path names it.
    void app_folder_is_made_when_missing_data()
    {
        QTest::addColumn<QString>("home_below_temp");
        QTest::newRow("home there") << "";
        QTest::newRow("home missing") << "gone/home";
    }
    void app_folder_is_made_when_missing()
    {
        QFETCH(QString, home_below_temp);
        QTemporaryDir temp;
        const QString other_home = QDir(temp.path()).filePath(home_below_temp);
        const QString folder = QDir(other_home).filePath(QStringLiteral("vantrel"));
        QVERIFY(!QFileInfo::exists(folder));
        const QByteArray home_before = qgetenv("HOME");
        qputenv("HOME", QDir::cleanPath(other_home).toUtf8());
        const auto restore = qScopeGuard([home_before] { qputenv("HOME", home_before); });
        auto dialog = open(SaveMode::SAVE, false);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(dialog->ui->output_conn_edit->text(), QDir::toNativeSeparators(QDir::cleanPath(folder + QStringLiteral("/sales.vtl"))));
    }

    // A file, not a folder, where the application folder belongs: nothing is created and the
    // default path is still offered under that name.
    void app_folder_name_taken_by_a_file()
    {
        QTemporaryDir other_home;
        QFile file(QDir(other_home.path()).filePath(QStringLiteral("vantrel")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QByteArray home_before = qgetenv("HOME");
        qputenv("HOME", other_home.path().toUtf8());
        const auto restore = qScopeGuard([home_before] { qputenv("HOME", home_before); });
        auto dialog = open(SaveMode::SAVE, false);
        QCOMPARE(dialog->ui->output_conn_edit->text(), QDir::toNativeSeparators(file.fileName() + QStringLiteral("/sales.vtl")));
        QVERIFY(QFileInfo(file.fileName()).isFile());
    }

    // A home folder under which the application folder cannot be made (the home is a file): the
    // failure ends the construction with the file system's error, for the opener to report.
    void app_folder_that_cannot_be_made_fails_the_dialog()
    {
        QTemporaryDir other_home;
        const QString blocking = QDir(other_home.path()).filePath(QStringLiteral("home_is_a_file"));
        QFile file(blocking);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QByteArray home_before = qgetenv("HOME");
        qputenv("HOME", blocking.toUtf8());
        const auto restore = qScopeGuard([home_before] { qputenv("HOME", home_before); });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 SaveDialog(nullptr, &state, wsm(false), 7, QStringLiteral("sales"), SaveMode::SAVE,
                                            [](SaveDialog &) {}, 10));
        QVERIFY(QFileInfo(blocking).isFile());
    }

    // The one choice OK refuses itself: a local destination whose rows text is no whole number
    // cannot be read by the caller. The dialog stays as the user left it.
    void ok_refusals_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("message");
        QTest::newRow("rows not a number") << "rows" << "An error occurred:\n\nPlease enter a whole number of rows to include";
    }
    void ok_refusals()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        testsupport::BoxAnswers boxes;
        std::unique_ptr<SaveDialog> dialog = open(SaveMode::SAVE, false);
        dialog->ui->include_data_rows_edit->selectAll();
        QTest::keyClick(dialog->ui->include_data_rows_edit, Qt::Key_Delete);
        boxes.texts.clear();
        press(dialog.get(), QDialogButtonBox::Ok);
        QCOMPARE(boxes.texts, QStringList{message});
        QVERIFY(dialog->isVisible());
        QVERIFY(accepted.isEmpty());
    }

    // Everything else OK hands on unchecked: the dialog closes accepted and the callback gets it,
    // also with no destination, or with no source for Apply Steps; the caller reports those.
    void ok_hands_on_what_it_holds_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("on_node");
        QTest::addColumn<bool>("has_output");
        QTest::newRow("export, nothing typed") << int(SaveMode::EXPORT_DATA) << false << false;
        QTest::newRow("save as, path emptied") << int(SaveMode::SAVE_AS) << false << false;
        QTest::newRow("export on a node, no type chosen") << int(SaveMode::EXPORT_DATA) << true << false;
        QTest::newRow("apply steps, destination only") << int(SaveMode::APPLY_STEPS) << true << true;
    }
    void ok_hands_on_what_it_holds()
    {
        QFETCH(int, mode);
        QFETCH(bool, on_node);
        QFETCH(bool, has_output);
        testsupport::BoxAnswers boxes;
        std::unique_ptr<SaveDialog> dialog = open(SaveMode(mode), on_node);
        const auto explored = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("o.csv"));
        if (has_output)
            explore_output(*dialog, VTLConn::NODE_FILE, explored);
        if (SaveMode(mode) == SaveMode::SAVE_AS) {
            dialog->ui->output_conn_edit->selectAll();
            QTest::keyClick(dialog->ui->output_conn_edit, Qt::Key_Delete);
        }
        boxes.texts.clear();
        press(dialog.get(), QDialogButtonBox::Ok);
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
        QCOMPARE(accepted, QList<SaveDialog *>{dialog.get()});
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->output_conn_conf(), has_output ? vantrelcore::ConnConfPtr(explored) : nullptr);
        QVERIFY(!dialog->input_conn_conf());
    }

    void rows_field_takes_digits_only()
    {
        auto dialog = open(SaveMode::SAVE, false);
        dialog->ui->include_data_rows_edit->clear();
        QTest::keyClicks(dialog->ui->include_data_rows_edit, QStringLiteral("12a-3"));
        QCOMPARE(dialog->ui->include_data_rows_edit->text(), QStringLiteral("123"));
    }

    void hostile_tab_name_stays_in_the_app_folder()
    {
        auto dialog = open(SaveMode::SAVE_AS, false, 1, QStringLiteral("../../etc/pa:ss\x01wd"));
        const QFileInfo path(QDir::fromNativeSeparators(dialog->ui->output_conn_edit->text()));
        QCOMPARE(path.absolutePath(), QDir(home.path()).filePath(QStringLiteral("vantrel")));
        QVERIFY(!path.fileName().contains(QLatin1String("..")));
        QVERIFY(path.fileName().endsWith(QLatin1String(".vtl")));
        QCOMPARE(path.fileName(), QStringLiteral("____etc_pa_ss_wd.vtl"));
    }

    // OK closes the dialog with the accepted result first, then hands the dialog itself to the
    // callback: what the callback sees is a dialog already accepted and off screen.
    void ok_accepts_before_the_callback()
    {
        auto *dialog = new SaveDialog(nullptr, &state, wsm(false), 7, QStringLiteral("sales"), SaveMode::SAVE,
                                      [](SaveDialog &) {}, 10);
        const std::unique_ptr<SaveDialog> owner(dialog);
        SaveDialog *handed = nullptr;
        bool visible_then = true;
        int result_then = -1;
        dialog->on_dialog_ok = [&](SaveDialog &d) {
            handed = &d;
            visible_then = d.isVisible();
            result_then = d.result();
        };
        dialog->show();
        press(dialog, QDialogButtonBox::Ok);
        QCOMPARE(handed, dialog);
        QVERIFY(!visible_then);
        QCOMPARE(result_then, int(QDialog::Accepted));
    }

    // Cancel, the Escape key and closing the window only reject the dialog: the callback is not
    // called, even with a destination ready to be saved to.
    void cancel_and_closing_reject_without_the_callback_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel button") << "cancel";
        QTest::newRow("escape key") << "escape";
        QTest::newRow("window closed") << "close";
    }
    void cancel_and_closing_reject_without_the_callback()
    {
        QFETCH(QString, how);
        auto dialog = open(SaveMode::SAVE_AS, false);
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QVERIFY(!dialog->ui->output_conn_edit->text().isEmpty());
        QVERIFY(dialog->output_conn_conf());
        QSignalSpy rejected(dialog.get(), &QDialog::rejected);
        if (how == QLatin1String("cancel"))
            press(dialog.get(), QDialogButtonBox::Cancel);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            QVERIFY(dialog->close());
        QCOMPARE(rejected.size(), 1);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(accepted.isEmpty());
    }

    void save_secrets_tick_is_read_back()
    {
        auto dialog = open(SaveMode::SAVE, false);
        QVERIFY(!dialog->save_secrets());
        // Clicked on its box, at the left end.
        QTest::mouseClick(dialog->ui->save_secrets_check, Qt::LeftButton, {}, QPoint(6, dialog->ui->save_secrets_check->height() / 2));
        QVERIFY(dialog->save_secrets());
        press(dialog.get(), QDialogButtonBox::Ok);
        QCOMPARE(accepted.size(), 1);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    void node_and_engine_warnings()
    {
        auto dialog = open(SaveMode::APPLY_STEPS, true);
        choose(dialog->ui->input_data_combo, type_name(VTLConn::NODE_FILE));
        when_modal(dialog.get(), [](QDialog *d) { d->hide(); });
        tab_manager->finish({.conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("in.csv")),
                             .node = make_node(QStringLiteral("a")),
                             .eng_conf = vantrelcore::EngConf::create(vantrelcore::VTLEng::PANDAS)});
        QCOMPARE(dialog->ui->cloud_node_label->text(),
                 QStringLiteral("Node a Cloud Node and ") + vantrelcore::EngConf::create(vantrelcore::VTLEng::PANDAS)->friendly_desc()
                     + QStringLiteral(" engine will be used to apply steps."));
        dialog->show();
        choose(dialog->ui->output_data_combo, type_name(VTLConn::NODE_FILE));
        when_modal(dialog.get(), [](QDialog *d) { d->hide(); });
        tab_manager->finish({.conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("out.csv")),
                             .node = make_node(QStringLiteral("b"))});
        QCOMPARE(dialog->ui->warning_label->text(),
                 QStringLiteral("Warning: Data source and destination Cloud Nodes are different. \nSource: Node a (will be used)\n"
                                "Destination: Node b (will be ignored)"));
        // That answer had no engine: the node line keeps the input's text, and no engine warning.
        QCOMPARE(dialog->ui->cloud_node_label->text(),
                 QStringLiteral("Node a Cloud Node and ") + vantrelcore::EngConf::create(vantrelcore::VTLEng::PANDAS)->friendly_desc()
                     + QStringLiteral(" engine will be used to apply steps."));
        QVERIFY(dialog->input_conn_conf());
        // Another destination on node b with another engine: both warnings apply and the line
        // shows only the engine's, the later one.
        dialog->show();
        QTest::mouseClick(dialog->ui->output_conn_browse_button, Qt::LeftButton);
        QCOMPARE(tab_manager->tasks.size(), 3);
        QCOMPARE(tab_manager->tasks.last()->tag, QStringLiteral("output"));
        when_modal(dialog.get(), [](QDialog *d) { d->hide(); });
        const auto dask = vantrelcore::EngConf::create(vantrelcore::VTLEng::DASK);
        tab_manager->finish({.conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("out2.csv")),
                             .node = make_node(QStringLiteral("b")),
                             .eng_conf = dask});
        QCOMPARE(dialog->ui->warning_label->text(),
                 QStringLiteral("Warning: Data processing engines are different. \nSource: ")
                     + vantrelcore::EngConf::create(vantrelcore::VTLEng::PANDAS)->friendly_desc() + QStringLiteral(" (will be used)\nDestination: ")
                     + dask->friendly_desc() + QStringLiteral(" (will be ignored)"));
        dialog->show();
        QVERIFY(dialog->ui->warning_label->isVisible());
        // A destination on the source's node and without an engine of its own: neither warning
        // holds any more, so the earlier one is not left on screen.
        QTest::mouseClick(dialog->ui->output_conn_browse_button, Qt::LeftButton);
        QCOMPARE(tab_manager->tasks.size(), 4);
        when_modal(dialog.get(), [](QDialog *d) { d->hide(); });
        tab_manager->finish({.conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("out3.csv")),
                             .node = make_node(QStringLiteral("a"))});
        dialog->show();
        QVERIFY(!dialog->ui->warning_label->isVisible());
    }

    // On a node, a change of operation puts the destination back on its placeholder: a node
    // destination explored for Export Data is not where a later Save writes the worksheet.
    void an_operation_change_forgets_the_explored_destination()
    {
        auto dialog = open(SaveMode::SAVE, true);
        choose(dialog->ui->operation_combo, QStringLiteral("Export Data"));
        const auto explored = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("out/sales.csv"));
        explore_output(*dialog, VTLConn::NODE_FILE, explored);
        QCOMPARE(dialog->output_conn_conf(), vantrelcore::ConnConfPtr(explored));
        choose(dialog->ui->operation_combo, QStringLiteral("Save Worksheet"));
        QCOMPARE(dialog->ui->output_data_combo->currentIndex(), 0);
        QTest::keyClicks(dialog->ui->output_conn_edit, home.filePath(QStringLiteral("kept.vtl")));
        const auto saved_to = dialog->output_conn_conf();
        auto *local = dynamic_cast<vantrelcore::LocalFileConnConf *>(saved_to.get());
        QVERIFY(local);
        QCOMPARE(local->file_path(), home.filePath(QStringLiteral("kept.vtl")));
    }

    // A change of operation puts the input side back on its placeholder: an input chosen for
    // Apply Steps is not handed on by a later Save.
    void an_operation_change_forgets_the_chosen_input()
    {
        auto dialog = open(SaveMode::APPLY_STEPS, true);
        choose(dialog->ui->input_data_combo, type_name(VTLConn::NODE_FILE));
        when_modal(dialog.get(), [](QDialog *d) { d->hide(); });
        tab_manager->finish({.conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("in.csv")),
                             .node = make_node(QStringLiteral("a"))});
        dialog->show();
        QVERIFY(dialog->input_conn_conf());
        choose(dialog->ui->operation_combo, QStringLiteral("Save Worksheet"));
        QCOMPARE(dialog->ui->input_data_combo->currentIndex(), 0);
        QVERIFY(!dialog->input_conn_conf());
    }

    // The dialog fits what it shows after a change of operation, when the warning line comes
    // and goes, and when it comes back from an explore task.
    void fits_what_it_shows()
    {
        const auto fitted = [](const QWidget *d) { return d->width() < 1400 && d->height() < 1100; };
        auto dialog = open(SaveMode::SAVE, true);
        dialog->resize(1400, 1100);
        choose(dialog->ui->operation_combo, QStringLiteral("Export Data"));
        QVERIFY(fitted(dialog.get()));

        choose(dialog->ui->operation_combo, QStringLiteral("Save Worksheet"));
        QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
        QComboBox *included = dialog->ui->include_data_sampling_combo;
        choose(included, QStringLiteral("Include Bottom"));
        dialog->resize(1400, 1100);
        QTest::keyClick(included, Qt::Key_Down);  // "Do not include data": the warning comes
        QCOMPARE(included->currentText(), QStringLiteral("Do not include data"));
        QVERIFY(dialog->ui->warning_label->isVisible());
        QVERIFY(fitted(dialog.get()));
        dialog->resize(1400, 1100);
        QTest::keyClick(included, Qt::Key_Up);  // back to "Include Bottom": the warning goes
        QVERIFY(!dialog->ui->warning_label->isVisible());
        QVERIFY(fitted(dialog.get()));

        auto apply = open(SaveMode::APPLY_STEPS, true);
        choose(apply->ui->input_data_combo, type_name(VTLConn::NODE_FILE));
        QVERIFY(!apply->isVisible());
        apply->resize(1400, 1100);
        QSize back;
        when_modal(apply.get(), [&back](QDialog *d) {
            back = d->size();
            d->hide();
        });
        tab_manager->finish({.cancelled = true});
        QVERIFY2(back.width() < 1400 && back.height() < 1100, qPrintable(QStringLiteral("%1x%2").arg(back.width()).arg(back.height())));
    }

    // Descriptions of the chosen source and destination and of the node are text from outside:
    // markup in a file or node name is shown as it stands.
    void source_and_node_texts_are_shown_as_they_stand()
    {
        auto dialog = open(SaveMode::APPLY_STEPS, true);
        choose(dialog->ui->input_data_combo, type_name(VTLConn::NODE_FILE));
        when_modal(dialog.get(), [](QDialog *d) { d->hide(); });
        auto node = make_node(QStringLiteral("a"));
        node->name = QStringLiteral("<b>gpu</b> &amp; co");
        const auto input = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("<b>in.csv"));
        tab_manager->finish({.conn_conf = input, .node = node,
                             .eng_conf = vantrelcore::EngConf::create(vantrelcore::VTLEng::PANDAS)});
        dialog->show();
        choose(dialog->ui->output_data_combo, type_name(VTLConn::NODE_FILE));
        when_modal(dialog.get(), [](QDialog *d) { d->hide(); });
        const auto output = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("<i>out.csv"));
        tab_manager->finish({.conn_conf = output, .node = node});
        dialog->show();
        QCOMPARE(dialog->ui->input_conn_summary_label->text(), input->friendly_desc());
        QCOMPARE(dialog->ui->output_conn_summary_label->text(), output->friendly_long_desc());
        QVERIFY(dialog->ui->cloud_node_label->text().startsWith(node->short_desc() + QStringLiteral(" Cloud Node and ")));
        for (QLabel *label : {dialog->ui->input_conn_summary_label, dialog->ui->output_conn_summary_label,
                              dialog->ui->cloud_node_label}) {
            QVERIFY2(label->isVisible(), qPrintable(label->objectName()));
            QVERIFY2(shows_text_as_it_stands(label), qPrintable(label->objectName()));
        }
    }

    void unknown_values_fail_with_their_text()
    {
        auto dialog = open(SaveMode::SAVE, false);
        try {
            dialog->_update_mode(9);
            QFAIL("no error");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unknown mode 9"));
        }
        // Refused before anything changed: still saving, with its one flag, title and widgets.
        QVERIFY(dialog->save_mode);
        QVERIFY(!dialog->export_data_mode && !dialog->apply_steps_mode);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Save Worksheet"));
        QVERIFY(dialog->ui->advanced_button->isVisibleTo(dialog.get()));
        QVERIFY(!dialog->ui->output_data_combo->isVisibleTo(dialog.get()));
        for (const int value : {0, 1, 2, 3})
            QCOMPARE(int(SaveModes::from_value(value)), value);
        QCOMPARE(SaveModes::from_value(SaveMode::APPLY_STEPS), SaveMode::APPLY_STEPS);
        for (const int value : {4, -1}) {
            try {
                SaveModes::from_value(value);
                QFAIL("no error");
            } catch (const std::invalid_argument &e) {
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("%1 is not a valid save mode").arg(value));
            }
        }
    }

    void unknown_tag_goes_to_the_exception_hook()
    {
        QStringList reported;
        SignalRegistry::set_exception_hook([&reported](std::exception_ptr error, const QString &) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                reported << QString::fromUtf8(e.what());
            }
        });
        auto dialog = open(SaveMode::EXPORT_DATA, true);
        choose(dialog->ui->output_data_combo, type_name(VTLConn::NODE_FILE));
        tab_manager->tasks.last()->tag = QStringLiteral("sideways");
        tab_manager->finish({.conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("x.csv"))});
        SignalRegistry::set_exception_hook({});
        QCOMPARE(reported, QStringList{QStringLiteral("Unknown explore task tag sideways")});
        // The worksheet tab was brought to front before the tag was read.
        QCOMPARE(tab_manager->displayed, QList<int>{7});
        QVERIFY(!dialog->isVisible());
        QVERIFY(!dialog->output_conn_conf());
    }
};

QTEST_MAIN(TestSaveDialog)
#include "tst_save_dialog.moc"
