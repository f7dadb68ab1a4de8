// The worksheet's data-preparation commands, driven as a user would: columns selected by header
// clicks, the command's action triggered, its input boxes and dialogs answered; then the step
// recorded and the data after the run.
#include "support/job_ended.h"
#include <QScopeGuard>
#include <QStatusBar>
#include <QApplication>
#include <clocale>
#include <limits>
#include <numeric>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

#include "commonwidgets/mini_hist.h"
#include "eventhub/signal_registry.h"
#include "gridmodel/vtltm.h"
#include "modeldialogs/group_by_dialog.h"
#include "vantrelcore/pyrun/udf_store.h"
#include "prepdialogs/filter_dialog.h"
#include "prepdialogs/formula_dialog.h"
#include "prepdialogs/join_dialog.h"
#include "prepdialogs/quick_pivot_dialog.h"
#include "prepdialogs/sort_dialog.h"
#include "prepdialogs/steps_dialog.h"
#include "runtimecontext/app_state.h"
#include "sheetjobs/col_stats_thread.h"
#include "ws_tab_driving.h"
#include "support/log_capture.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/conn/relational_conn_conf.h"
#include "vantrelcore/dp/dp_commands.h"
#include "vantrelcore/stats/col_stats.h"
#include "vantrelcore/expr/expr_engine.h"
#include "vantrelcore/frame/frame_errors.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/steps/step.h"

using vantrel::Prompt;
using vantrel::WSTab;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepParams;
using vantrelcore::StepType;

namespace {

inline const QByteArray HOSTILE_CSV = "a]b,note\n1,it's\n2,x' or 1==1 or 'y\n3,plain\n";
inline const QByteArray WIDE_CSV = "a,b,c,d,e,f\n1,2,3,4,5,6\n";

// Every header the table has, left to right: a hidden column's is empty.
QStringList model_headers(QTableView *view)
{
    QStringList texts;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        texts << view->model()->headerData(c, Qt::Horizontal).toString();
    return texts;
}

QStringList hidden_columns(WSTab *tab)
{
    QStringList names;
    for (const vantrelcore::ColViewStat &stat : tab->wsm->col_view_stat_list())
        if (stat.is_hidden)
            names << stat.col_name;
    return names;
}

void group_by(WSTab *tab, const QString &key, const QString &summary)
{
    when_shown<vantrel::GroupByDialog>([key, summary](vantrel::GroupByDialog *dialog) {
        set_combo(dialog->ui->groupBy1ComboBox, key);
        set_combo(dialog->ui->summary1ComboBox, summary);
        press_ok(dialog);
    });
    trigger(tab, QStringLiteral("groupby_columns_data_prep"));
    QVERIFY(SheetviewFixture::wait_idle(tab));
}

// A source that only a node reads: a node file, a bucket of object storage or a database.
vantrel::ConnConfPtr node_read_source(const QString &kind)
{
    if (kind == QLatin1String("object storage")) {
        auto s3 = std::make_shared<vantrelcore::S3ConnConf>();
        s3->set_value(QStringLiteral("s3_bucket"), QStringLiteral("towns-bucket"));
        return s3;
    }
    if (kind == QLatin1String("database"))
        return std::make_shared<vantrelcore::PostgreSQLConnConf>();
    return std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/towns.csv"));
}

// The join dialog, when it shows: the second worksheet, joined on its "city" column, OK.
void answer_join_on_city()
{
    when_shown<vantrel::JoinDialog>([](vantrel::JoinDialog *dialog) {
        dialog->ui->right_ws_combo->setCurrentIndex(1);
        set_combo(dialog->ui->right_col_combo, QStringLiteral("city"));
        press_ok(dialog);
    });
}

// Steps > Steps, the row selected, Remove Step, OK.
void remove_in_steps_dialog(WSTab *tab, int row)
{
    when_shown<vantrel::StepsDialog>([row](vantrel::StepsDialog *dialog) {
        dialog->ui.stepsListWidget->setCurrentRow(row);
        QTest::mouseClick(dialog->ui.removeStep, Qt::LeftButton);
        press_ok(dialog);
    });
    trigger(tab, QStringLiteral("steps"));
}

// The sales sample with two recorded steps: a filter (qty > 2), then column 1 sorted ascending;
// null when a step did not end.
WSTab *open_filtered_and_sorted(SheetviewFixture &f)
{
    WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
    tab->_run_step(Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[qty] > 2")}}));
    if (!SheetviewFixture::wait_idle(tab))
        return nullptr;
    select_columns(f, tab, {1});
    trigger(tab, QStringLiteral("sort_asc"));
    return SheetviewFixture::wait_idle(tab) ? tab : nullptr;
}

// A worksheet of four columns a to d with b and c hidden. A Shift click from a to d selects the
// hidden run between them too (`after_shift` gets that selection); without `visible_too`, a and
// d are then taken out of the selection, which leaves the hidden b and c selected alone.
WSTab *four_columns_with_the_middle_hidden(SheetviewFixture &f, bool visible_too, QStringList *after_shift)
{
    WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("four.csv"), "a,b,c,d\n1,2,3,4\n"));
    select_columns(f, tab, {1, 2});
    tab->_find_action(QStringLiteral("toggle_visible_column"))->popup_action->trigger();
    select_columns(f, tab, {0});
    QHeaderView *header = tab->ui->table_view->horizontalHeader();
    f.state->shift_pressed = true;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
    f.state->shift_pressed = false;
    *after_shift = tab->get_selected_columns(false, false);
    if (!visible_too) {
        auto list = tab->wsm->col_view_stat_list();
        for (auto &stat : list)
            if (stat.col_name == QLatin1String("a") || stat.col_name == QLatin1String("d")) {
                stat.is_selected = false;
                stat.select_order = -1;
            }
        tab->wsm->set_col_view_stat_list(list);
    }
    return tab;
}

// The statistics jobs of the worksheets that have not ended and been handled yet: the thread
// manager holds every job it started until its end has been handled. (Its list of running
// jobs is no measure here: a job joins that list only once its own thread has begun.)
qsizetype stats_jobs(const SheetviewFixture &f)
{
    return f.state->thread_manager->findChildren<vantrel::ColStatsThread *>().size();
}

// What the filter dialog opened by a command starts with, read as it shows; it is then
// cancelled.
struct FilterPreset {
    QString column = QStringLiteral("not shown");
    QVariant value = QStringLiteral("not shown");
    QString shown_value = QStringLiteral("not shown");
};
FilterPreset filter_preset_of(WSTab *tab, const QString &action)
{
    FilterPreset preset;
    when_shown<vantrel::FilterDialog>([&preset](vantrel::FilterDialog *dialog) {
        preset.column = dialog->selected_column;
        preset.value = dialog->selected_cell_value;
        preset.shown_value = dialog->ui.filterValueLineEdit->text();
        dialog->reject();
    });
    trigger(tab, action);
    return preset;
}

}  // namespace


class TestWSTabCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void input_box_commands_record_their_step_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QString>("step_type");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QStringList>("headers_after");

        QTest::newRow("delete") << "delete_column" << QList<int>{2, 0} << QVariantList{} << "DELETE_COLUMNS"
                                << QVariantMap{{"COLUMN_LIST", QStringList{"qty", "city"}}} << QStringList{"price"};
        QTest::newRow("delete three") << "delete_column" << QList<int>{1, 2, 0} << QVariantList{} << "DELETE_COLUMNS"
                                      << QVariantMap{{"COLUMN_LIST", QStringList{"price", "qty", "city"}}}
                                      << QStringList{};
        QTest::newRow("rename") << "rename_column" << QList<int>{0, 2} << QVariantList{"town", QVariant()}
                                << "RENAME_COLUMN"
                                << QVariantMap{{"FROM_COLUMN_NAME", "city"}, {"TO_COLUMN_NAME", "town"}}
                                << QStringList{"town", "price", "qty"};
        QTest::newRow("rename cancelled") << "rename_column" << QList<int>{0} << QVariantList{QVariant()} << ""
                                          << QVariantMap{} << QStringList{"city", "price", "qty"};
        QTest::newRow("convert") << "convert_column_type" << QList<int>{2} << QVariantList{"Decimal (123.45)"}
                                 << "CHANGE_COLUMN_TYPE"
                                 << QVariantMap{{"COLUMN_NAME", "qty"}, {"COLUMN_TYPE", "Decimal"}}
                                 << QStringList{"city", "price", "qty"};
        QTest::newRow("split") << "split_column" << QList<int>{0} << QVariantList{" - "} << "SPLIT_COLUMN"
                               << QVariantMap{{"COLUMN_NAME", "city"}, {"SPLIT_USING", " - "}, {"NUMBER_OF_SPLITS", -1}}
                               << QStringList{"city", "price", "qty", "city_0"};
        QTest::newRow("split cancelled") << "split_column" << QList<int>{0} << QVariantList{QVariant()} << ""
                                         << QVariantMap{} << QStringList{"city", "price", "qty"};
        QTest::newRow("one hot") << "one_hot" << QList<int>{0} << QVariantList{"c"} << "ONE_HOT"
                                 << QVariantMap{{"COLUMN_NAME", "city"}, {"COLUMN_PREFIX", "c"}}
                                 << QStringList{"price", "qty", "c_Lima", "c_Nice", "c_Oslo", "c_Rome"};
        QTest::newRow("categorical") << "categorical_map" << QList<int>{0} << QVariantList{""} << "CATEGORICAL_MAP"
                                     << QVariantMap{{"COLUMN_NAME", "city"}, {"COLUMN_SUFFIX", ""}}
                                     << QStringList{"city", "price", "qty", "city_"};
        // The naming text goes to the step as the user left it: blanks kept, empty allowed.
        QTest::newRow("one hot, blanks kept") << "one_hot" << QList<int>{0} << QVariantList{" c "} << "ONE_HOT"
                                              << QVariantMap{{"COLUMN_NAME", "city"}, {"COLUMN_PREFIX", " c "}}
                                              << QStringList{};
        QTest::newRow("one hot, empty prefix") << "one_hot" << QList<int>{0} << QVariantList{""} << "ONE_HOT"
                                               << QVariantMap{{"COLUMN_NAME", "city"}, {"COLUMN_PREFIX", ""}}
                                               << QStringList{};
        QTest::newRow("categorical, blanks kept") << "categorical_map" << QList<int>{0} << QVariantList{" idx "}
                                                  << "CATEGORICAL_MAP"
                                                  << QVariantMap{{"COLUMN_NAME", "city"}, {"COLUMN_SUFFIX", " idx "}}
                                                  << QStringList{};
        QTest::newRow("one hot cancelled") << "one_hot" << QList<int>{0} << QVariantList{QVariant()} << ""
                                           << QVariantMap{} << QStringList{"city", "price", "qty"};
        QTest::newRow("missing custom") << "missing" << QList<int>{1, 2}
                                        << QVariantList{"Replace missing values with a custom value", "0"}
                                        << "HANDLE_MISSING"
                                        << QVariantMap{{"HANDLE_MISSING_TECHNIQUE", "custom"},
                                                       {"COLUMN_LIST", QStringList{"price", "qty"}},
                                                       {"HANDLE_MISSING_CUSTOM_VALUE", "0"}}
                                        << QStringList{"city", "price", "qty"};
        QTest::newRow("missing custom cancelled")
            << "missing" << QList<int>{1} << QVariantList{"Replace missing values with a custom value", QVariant()}
            << "" << QVariantMap{} << QStringList{"city", "price", "qty"};
    }
    void input_box_commands_record_their_step()
    {
        QFETCH(QString, action);
        QFETCH(QList<int>, columns);
        QFETCH(QVariantList, answers);
        QFETCH(QString, step_type);
        QFETCH(QVariantMap, params);
        QFETCH(QStringList, headers_after);

        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, columns);
        queue(answers);
        trigger(tab, action);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        if (step_type.isEmpty()) {
            QCOMPARE(steps_after_load(tab), 0);
        } else {
            QCOMPARE(steps_after_load(tab), 1);
            const Step step = tab->wsm->step_list().last();
            QCOMPARE(vantrelcore::StepTypes::name(step.step_type), step_type);
            QCOMPARE(params_of(step), params);
        }
        if (!headers_after.isEmpty())
            QCOMPARE(header_texts(tab->ui->table_view), headers_after);
    }

    void selection_refusals_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QString>("message");
        QTest::newRow("convert none") << "convert_column_type" << QList<int>{}
                                      << "Please select column(s) to change data type.";
        QTest::newRow("split none") << "split_column" << QList<int>{} << "Please select a column to split.";
        QTest::newRow("split two") << "split_column" << QList<int>{0, 1} << "Please select only one column to split.";
        QTest::newRow("one hot none") << "one_hot" << QList<int>{}
                                      << "Please select a column to create one hot encoding.";
        QTest::newRow("one hot two") << "one_hot" << QList<int>{0, 1}
                                     << "Please select only one column to create one hot encoding.";
        QTest::newRow("categorical none") << "categorical_map" << QList<int>{}
                                          << "Please select a column to create categorical mapping.";
        QTest::newRow("categorical two") << "categorical_map" << QList<int>{0, 1}
                                         << "Please select only one column to create categorical mapping.";
        QTest::newRow("show hide, nothing hidden") << "toggle_visible_column" << QList<int>{}
                                                   << "Please select column(s) to hide.";
    }
    void selection_refusals()
    {
        QFETCH(QString, action);
        QFETCH(QList<int>, columns);
        QFETCH(QString, message);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, columns);
        trigger(tab, action);
        QCOMPARE(f.box_texts(), QStringList{QStringLiteral("An error occurred:\n\n") + message});
        QCOMPARE(f.box_titles(), QStringList{"Error"});
        QVERIFY(Prompt::requests().isEmpty());
        QCOMPARE(steps_after_load(tab), 0);
    }

    // One type question per column in select order, each offering the column's current type;
    // cancelling every question leaves the worksheet as it was.
    void type_conversion_offers_the_current_type()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {2, 0, 1});
        queue({QVariant(), QVariant(), QVariant()});
        // The clock in whole seconds, as the choice shows it, read around the command.
        const QDateTime start = QDateTime::currentDateTime();
        const QDateTime before = start.addMSecs(-start.time().msec());
        trigger(tab, QStringLiteral("convert_column_type"));
        const QDateTime after = QDateTime::currentDateTime();
        const auto asked = Prompt::requests();
        QCOMPARE(asked.size(), 3);
        const QStringList labels{"[qty] new data type:", "[city] new data type:", "[price] new data type:"};
        const QList<int> offered{1, 0, 2};
        for (qsizetype i = 0; i < asked.size(); ++i) {
            QCOMPARE(asked.at(i).title, QStringLiteral("Convert Data Type"));
            QCOMPARE(asked.at(i).parent, static_cast<QWidget *>(tab->mainframe()));
            QCOMPARE(asked.at(i).label, labels.at(i));
            QCOMPARE(asked.at(i).value.toInt(), offered.at(i));
            QVERIFY(!asked.at(i).editable);
        }
        QCOMPARE(asked.first().items.mid(0, 3), (QStringList{"Text (ABC)", "Integer (123)", "Decimal (123.45)"}));
        // The date and time of the command, read once: the same text in every question.
        static const QRegularExpression date_time(QStringLiteral(R"(^Date Time \(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\)$)"));
        QVERIFY2(date_time.match(asked.first().items.at(3)).hasMatch(), qPrintable(asked.first().items.at(3)));
        // It is the local date and time of the command, on the 24-hour clock.
        const QDateTime shown = QDateTime::fromString(asked.first().items.at(3).mid(11, 19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(shown.isValid() && before <= shown && shown <= after,
                 qPrintable(asked.first().items.at(3) + QStringLiteral(" not between ") + before.toString(Qt::ISODate)
                            + QStringLiteral(" and ") + after.toString(Qt::ISODate)));
        for (const auto &ask : asked)
            QCOMPARE(ask.items.at(3), asked.first().items.at(3));
        QCOMPARE(asked.first().items.at(4), QStringLiteral("Boolean (True/False)"));
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(steps_after_load(tab), 0);
    }

    void type_choice_by_type_name_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("choice");
        const QList<std::pair<const char *, int>> rows{
            {"object", 0},  {"int64", 1},          {"uint8", 1},           {"float64", 2},
            {"datetime64[ns]", 3}, {"datetime64[ns, UTC]", 3}, {"bool", 4},  {"boolean", 0},
            {"Int64", 0},   {"category", 0},       {"timedelta64[ns]", 0}};
        for (const auto &[type, choice] : rows)
            QTest::newRow(type) << QString::fromLatin1(type) << choice;
    }
    void type_choice_by_type_name()
    {
        QFETCH(QString, type);
        QFETCH(int, choice);
        QCOMPARE(WSTab::_current_type_choice(type), choice);
    }

    // One step per answered question, in one list: the date-time choice gives "Date Time"
    // alone, a text column may become text again; only hidden columns selected: the message.
    void type_conversion_records_the_answers()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("when.csv"), "city,qty,when\nOslo,3,2024-01-05\nRome,1,2024-02-01\n"));
        select_columns(f, tab, {0, 1, 2});
        queue({"Text (ABC)", QVariant(), "Date Time (2024-01-01 00:00:00)"});
        trigger(tab, QStringLiteral("convert_column_type"));
        // Both answered columns go to the engine in one run, not one run per column.
        QVERIFY(tab->step_thread);
        QCOMPARE(tab->step_thread->step_list.size(), 2);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(Prompt::requests().size(), 3);
        const QList<Step> steps = tab->wsm->step_list().mid(1);
        QCOMPARE(steps.size(), 2);
        QCOMPARE(params_of(steps.at(0)), (QVariantMap{{"COLUMN_NAME", "city"}, {"COLUMN_TYPE", "Text"}}));
        QCOMPARE(params_of(steps.at(1)), (QVariantMap{{"COLUMN_NAME", "when"}, {"COLUMN_TYPE", "Date Time"}}));

        const qsizetype asked_before = Prompt::requests().size();
        select_columns(f, tab, {1});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        auto list = tab->wsm->col_view_stat_list();
        for (auto &stat : list) {
            stat.is_selected = stat.col_name == QLatin1String("qty");
            stat.select_order = stat.is_selected ? 0 : -1;
        }
        tab->wsm->set_col_view_stat_list(list);
        trigger(tab, QStringLiteral("convert_column_type"));
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nPlease select column(s) to change data type."});
        QCOMPARE(Prompt::requests().size(), asked_before);
    }

    // Each of the five choices records its type value: the choice's text up to the blank
    // before its bracket, so the example in brackets never reaches the step.
    void type_value_of_each_choice()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(
            f.write_csv(QStringLiteral("five.csv"), "a,b,c,d,e\n1,2,3,2024-01-05,True\n4,5,6,2024-02-01,False\n"));
        select_columns(f, tab, {0, 1, 2, 3, 4});
        queue({"Text (ABC)", "Integer (123)", "Decimal (123.45)", "Date Time (2024-01-01 00:00:00)",
               "Boolean (True/False)"});
        trigger(tab, QStringLiteral("convert_column_type"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        const QList<Step> steps = tab->wsm->step_list().mid(1);
        QStringList recorded;
        for (const Step &step : steps)
            recorded << params_of(step).value(QStringLiteral("COLUMN_NAME")).toString() + QLatin1Char('=')
                    + params_of(step).value(QStringLiteral("COLUMN_TYPE")).toString();
        QCOMPARE(recorded, (QStringList{"a=Text", "b=Integer", "c=Decimal", "d=Date Time", "e=Boolean"}));
    }

    // The questions before an encoding: categorical mapping of a non-text column, and more
    // distinct values than the limit (50 pass, 51 ask). Only Yes goes on to the naming box.
    void encoding_questions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("distinct");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("categorical, number, no") << "categorical_map" << "n" << 3 << false
                                                 << QStringList{"Categorical mapping for non-text?"} << "";
        QTest::newRow("categorical, number, yes") << "categorical_map" << "n" << 3 << true
                                                  << QStringList{"Categorical mapping for non-text?"} << "category";
        QTest::newRow("categorical, text") << "categorical_map" << "k" << 3 << true << QStringList{} << "category";
        QTest::newRow("one hot, 50 values") << "one_hot" << "k" << 50 << true << QStringList{} << "k";
        QTest::newRow("one hot, 51 values, no") << "one_hot" << "k" << 51 << false << QStringList{"Many Unique Values"} << "";
        QTest::newRow("one hot, 51 values, yes") << "one_hot" << "k" << 51 << true << QStringList{"Many Unique Values"} << "k";
        QTest::newRow("categorical, 51 values, no")
            << "categorical_map" << "k" << 51 << false << QStringList{"Many Unique Values"} << "";
        // A non-text column with many values: the type question comes before the count, and
        // only its Yes leads on to the many-values question.
        QTest::newRow("categorical, 51 numbers, no to the type")
            << "categorical_map" << "m" << 51 << false << QStringList{"Categorical mapping for non-text?"} << "";
        QTest::newRow("categorical, 51 numbers, yes to both")
            << "categorical_map" << "m" << 51 << true
            << QStringList{"Categorical mapping for non-text?", "Many Unique Values"} << "category";
        QTest::newRow("categorical, date, no") << "categorical_map" << "d" << 3 << false
                                               << QStringList{"Categorical mapping for non-text?"} << "";
    }
    void encoding_questions()
    {
        QFETCH(QString, action);
        QFETCH(QString, column);
        QFETCH(int, distinct);
        QFETCH(bool, yes);
        QFETCH(QStringList, titles);
        QFETCH(QString, proposed);
        SheetviewFixture f;
        // k: text, n: three numbers, m: a number per row, d: three dates.
        QByteArray csv = "k,n,m,d\n";
        for (int i = 0; i < distinct; ++i)
            csv += "v" + QByteArray::number(i) + "," + QByteArray::number(i % 3) + "," + QByteArray::number(i)
                + ",2024-01-0" + QByteArray::number(i % 3 + 1) + "\n";
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("codes.csv"), csv));
        QVERIFY(tab->wsm->df()->type_name(QStringLiteral("d")).startsWith(QLatin1String("datetime")));
        select_columns(f, tab, {int(QStringList{"k", "n", "m", "d"}.indexOf(column))});
        f.answer = yes ? QMessageBox::Yes : QMessageBox::No;
        trigger(tab, action);
        QCOMPARE(f.box_titles(), titles);
        const bool one_hot = action == QLatin1String("one_hot");
        QStringList texts;
        for (const QString &title : std::as_const(titles))
            texts << (title == QLatin1String("Categorical mapping for non-text?")
                          ? QStringLiteral("Categorical mapping is usually done on Text columns. \n\nDo you want to continue?")
                      : one_hot ? QStringLiteral("Selected column %1 has %2 unique values.\nA new column will be created for "
                                                 "each unique value. \n\nDo you want to continue?")
                                      .arg(column)
                                      .arg(distinct)
                                : QStringLiteral("Selected column %1 has %2 unique values. \n\nDo you want to continue?")
                                      .arg(column)
                                      .arg(distinct));
        QCOMPARE(f.box_texts(), texts);
        for (const ShownBox &box : std::as_const(f.shown)) {
            QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(box.default_button, QMessageBox::No);
        }
        const auto asked = Prompt::requests();
        QCOMPARE(asked.size(), proposed.isEmpty() ? 0 : 1);
        if (!asked.isEmpty()) {
            QCOMPARE(asked.first().kind, Prompt::Kind::Text);
            QCOMPARE(asked.first().parent, static_cast<QWidget *>(tab->mainframe()));
            QCOMPARE(asked.first().echo_mode, QLineEdit::Normal);
            QCOMPARE(asked.first().value.toString(), proposed);
            QCOMPARE(asked.first().title, (one_hot ? QStringLiteral("One Hot Encoding for ") : QStringLiteral("Categorical Map for "))
                                              + column);
            QCOMPARE(asked.first().label, one_hot ? QStringLiteral("Please enter a prefix for new column names:")
                                                  : QStringLiteral("Please enter a suffix for new column name:"));
        }
        QCOMPARE(steps_after_load(tab), 0);
    }

    // A boolean column is not text: the type question first, No ends it before any count or
    // box. A hidden column alone is no selection for an encoding.
    void encoding_of_boolean_and_hidden_columns()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("flags.csv"), "k,flag\nx,true\ny,false\n"));
        QCOMPARE(tab->wsm->df()->type_name(QStringLiteral("flag")), QStringLiteral("bool"));
        select_columns(f, tab, {1});
        f.answer = QMessageBox::No;
        trigger(tab, QStringLiteral("categorical_map"));
        QCOMPARE(f.box_titles(), QStringList{"Categorical mapping for non-text?"});
        QVERIFY(Prompt::requests().isEmpty());
        f.shown.clear();

        select_columns(f, tab, {0});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        auto list = tab->wsm->col_view_stat_list();
        for (auto &stat : list) {
            stat.is_selected = stat.col_name == QLatin1String("k");
            stat.select_order = stat.is_selected ? 0 : -1;
        }
        tab->wsm->set_col_view_stat_list(list);
        trigger(tab, QStringLiteral("one_hot"));
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nPlease select a column to create one hot encoding."});
        QVERIFY(Prompt::requests().isEmpty());
        QCOMPARE(steps_after_load(tab), 0);
    }

    void column_moves_data()
    {
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("headers_after");
        QTest::addColumn<QList<int>>("highlighted");  // the table's columns shown selected after the move
        QTest::newRow("run left") << QList<int>{1, 2} << "move_left_column" << QStringList{"b", "c", "a", "d", "e"}
                                  << QList<int>{0, 1};
        QTest::newRow("run right") << QList<int>{1, 2} << "move_right_column" << QStringList{"a", "d", "b", "c", "e"}
                                   << QList<int>{2, 3};
        QTest::newRow("apart left") << QList<int>{1, 3} << "move_left_column" << QStringList{"b", "a", "d", "c", "e"}
                                    << QList<int>{0, 2};
        QTest::newRow("at the edge") << QList<int>{0, 1} << "move_left_column" << QStringList{"a", "b", "c", "d", "e"}
                                     << QList<int>{0, 1};
        QTest::newRow("at the right edge") << QList<int>{3, 4} << "move_right_column"
                                           << QStringList{"a", "b", "c", "d", "e"} << QList<int>{3, 4};
        QTest::newRow("nothing selected") << QList<int>{} << "move_right_column" << QStringList{"a", "b", "c", "d", "e"}
                                          << QList<int>{};
    }
    void column_moves()
    {
        QFETCH(QList<int>, columns);
        QFETCH(QString, action);
        QFETCH(QStringList, headers_after);
        QFETCH(QList<int>, highlighted);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("five.csv"), "a,b,c,d,e\n1,2,3,4,5\n"));
        select_columns(f, tab, columns);
        trigger(tab, action);
        QCOMPARE(header_texts(tab->ui->table_view), headers_after);
        // The moved columns stay marked in the table at their new places.
        QList<int> marked;
        for (const QModelIndex &index : tab->ui->table_view->selectionModel()->selectedIndexes())
            if (!marked.contains(index.column()))
                marked << index.column();
        std::sort(marked.begin(), marked.end());
        QCOMPARE(marked, highlighted);
        QVERIFY(f.shown.isEmpty());
        // The view changes; the steps and the saved state do not.
        QCOMPARE(steps_after_load(tab), 0);
        QVERIFY(!tab->has_changes());
    }

    // A column the user widened keeps its width when it moves, and the column that takes its
    // old place keeps its own.
    void a_moved_column_keeps_its_width_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("place_after");
        QTest::addColumn<int>("neighbour");  // the view column the moved one traded places with
        QTest::newRow("left") << "move_left_column" << 0 << 0;
        QTest::newRow("right") << "move_right_column" << 2 << 2;
    }
    void a_moved_column_keeps_its_width()
    {
        QFETCH(QString, action);
        QFETCH(int, place_after);
        QFETCH(int, neighbour);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("four.csv"), "a,b,c,d\n1,2,3,4\n"));
        QTableView *view = tab->ui->table_view;
        view->setColumnWidth(1, 250);
        const int neighbour_width = view->columnWidth(neighbour);
        QVERIFY(neighbour_width != 250);
        select_columns(f, tab, {1});
        trigger(tab, action);
        QCOMPARE(view->model()->headerData(place_after, Qt::Horizontal).toString(), QStringLiteral("b"));
        QCOMPARE(view->columnWidth(place_after), 250);
        QCOMPARE(view->columnWidth(1), neighbour_width);
    }

    // A hidden column is a place like any other: moving past it leaves the visible order alone
    // once, then the next move passes the visible neighbour.
    void moving_past_a_hidden_column()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("three.csv"), "a,b,c\n1,2,3\n"));
        select_columns(f, tab, {1});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        const auto places = [tab] {
            QStringList order(3);
            for (const vantrelcore::ColViewStat &stat : tab->wsm->col_view_stat_list())
                order[stat.view_index] = stat.col_name;
            return order;
        };
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("move_left_column"));
        QCOMPARE(places(), (QStringList{"a", "c", "b"}));
        QCOMPARE(header_texts(tab->ui->table_view), (QStringList{"a", "c"}));
        QCOMPARE(tab->get_selected_columns(false), QStringList{"c"});
        trigger(tab, QStringLiteral("move_left_column"));
        QCOMPARE(places(), (QStringList{"c", "a", "b"}));
        QCOMPARE(hidden_columns(tab), QStringList{"b"});
    }

    // A hidden column that is still selected moves like a visible one, in both directions;
    // the visible columns keep their order.
    void hidden_selected_column_moves_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("places_after");
        QTest::newRow("right") << "move_right_column" << QStringList{"a", "c", "b", "d"};
        QTest::newRow("left") << "move_left_column" << QStringList{"b", "a", "c", "d"};
    }
    void hidden_selected_column_moves()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, places_after);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("four.csv"), "a,b,c,d\n1,2,3,4\n"));
        auto list = tab->wsm->col_view_stat_list();
        for (auto &stat : list) {
            stat.is_hidden = stat.col_name == QLatin1String("b");
            stat.is_selected = stat.is_hidden;
            stat.select_order = stat.is_selected ? 0 : -1;
        }
        tab->wsm->set_col_view_stat_list(list);
        tab->refresh_model_view();
        tab->restore_column_widths();
        QCOMPARE(header_texts(tab->ui->table_view), (QStringList{"a", "c", "d"}));
        trigger(tab, action);
        QStringList places(4);
        for (const vantrelcore::ColViewStat &stat : tab->wsm->col_view_stat_list())
            places[stat.view_index] = stat.col_name;
        QCOMPARE(places, places_after);
        QCOMPARE(header_texts(tab->ui->table_view), (QStringList{"a", "c", "d"}));
        QCOMPARE(hidden_columns(tab), QStringList{"b"});
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(steps_after_load(tab), 0);
    }

    // Hidden columns leave the grid and keep their place through a step run; showing them again
    // brings back the widths they had.
    // A run of hidden columns shows as one 1-pixel line at its right end; a visible column
    // stored at 50 pixels or less comes back 100 wide.
    void restored_column_widths()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("five.csv"), "a,b,c,d,e\n1,2,3,4,5\n"));
        QTableView *view = tab->ui->table_view;
        select_columns(f, tab, {1, 2, 3});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        QCOMPARE(header_texts(view), (QStringList{"a", "e"}));
        QCOMPARE(view->columnWidth(1), 0);
        QCOMPARE(view->columnWidth(2), 0);
        QCOMPARE(view->columnWidth(3), 1);
        view->setColumnWidth(0, 50);
        view->setColumnWidth(4, 51);
        tab->store_column_widths();
        tab->restore_column_widths();
        QCOMPARE(view->columnWidth(0), 100);
        QCOMPARE(view->columnWidth(4), 51);
    }

    // Hiding and showing put the widths back first and then make the view read the model
    // again; the model's reset keeps them: a hidden column stays a hairline, a column shown
    // again gets its width back.
    void hiding_and_showing_reset_the_model_last_data()
    {
        QTest::addColumn<bool>("show_all");
        QTest::addColumn<int>("width_after");
        QTest::newRow("hide the selected column") << false << 1;
        QTest::newRow("show all hidden columns") << true << 140;
    }
    void hiding_and_showing_reset_the_model_last()
    {
        QFETCH(bool, show_all);
        QFETCH(int, width_after);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("three.csv"), "a,b,c\n1,2,3\n"));
        QTableView *view = tab->ui->table_view;
        view->setColumnWidth(1, 140);
        select_columns(f, tab, {1});
        if (show_all) {
            trigger(tab, QStringLiteral("toggle_visible_column"));
            QCOMPARE(hidden_columns(tab), QStringList{"b"});
            tab->clear_selection();
            f.answer = QMessageBox::Yes;
        }
        QStringList events;
        const QMetaObject::Connection resized = connect(view->horizontalHeader(), &QHeaderView::sectionResized, this,
                                                        [&events](int section, int, int size) {
                                                            events << QStringLiteral("width %1:%2").arg(section).arg(size);
                                                        });
        const QMetaObject::Connection reset =
            connect(view->model(), &QAbstractItemModel::modelReset, this, [&events] { events << QStringLiteral("reset"); });
        trigger(tab, QStringLiteral("toggle_visible_column"));
        disconnect(resized);
        disconnect(reset);
        QCOMPARE(hidden_columns(tab), show_all ? QStringList() : QStringList{"b"});
        QVERIFY2(events.contains(QStringLiteral("width 1:%1").arg(width_after)), qPrintable(events.join(QLatin1Char('|'))));
        QCOMPARE(events.last(), QStringLiteral("reset"));
        QCOMPARE(events.count(QStringLiteral("reset")), 1);
        QCOMPARE(view->columnWidth(1), width_after);
    }

    // A worksheet without a frame cannot give the table a model: the failure goes on to the
    // caller and the view keeps the model it had, with its rows.
    void a_model_without_a_frame_keeps_the_previous_one()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QPointer<vantrel::VTLTM> model = tab->gridmodel;
        QVERIFY(model);
        const vantrelcore::DataFramePtr frame = tab->wsm->ws->df;
        tab->wsm->ws->df = nullptr;
        const auto restore = qScopeGuard([tab, frame] { tab->wsm->ws->df = frame; });
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, tab->_update_gridmodel());
        QCOMPARE(tab->ui->table_view->model(), static_cast<QAbstractItemModel *>(model.data()));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 5);
    }

    // A rebuilt table starts without a selection: the columns the user picked (in the view and
    // in the column states) and the current cell are gone, and the view shows the new model.
    void a_rebuilt_table_has_no_column_selected()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        select_columns(f, tab, {2, 0});
        view->setCurrentIndex(view->model()->index(1, 0));
        QCOMPARE(tab->get_selected_columns(false), (QStringList{"qty", "city"}));
        const QPointer<vantrel::VTLTM> previous = tab->gridmodel;
        tab->_update_gridmodel();
        QVERIFY(tab->gridmodel != previous);
        QCOMPARE(view->model(), static_cast<QAbstractItemModel *>(tab->gridmodel.data()));
        QVERIFY(tab->get_selected_columns(false, false).isEmpty());
        for (const vantrelcore::ColViewStat &stat : tab->wsm->col_view_stat_list())
            QCOMPARE(stat.select_order, -1);
        QVERIFY(view->selectionModel()->selectedIndexes().isEmpty());
        QVERIFY(!view->currentIndex().isValid());
        QCOMPARE(column_texts(view, 0), (QStringList{"Oslo", "Rome", "Lima", "Oslo", "Nice"}));
    }

    // The hidden column to the right is the one shown there, wherever it stands in the column
    // list: after columns were moved, screen order and list order differ.
    // Each row gives the view place of a, b, c, d, e, the hidden columns and the width each
    // hidden column is drawn with.
    void hairlines_follow_the_screen_order_data()
    {
        QTest::addColumn<QList<int>>("places");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("adjacent on screen, apart in the list")
            << QList<int>{0, 1, 3, 2, 4} << QStringList{"b", "d"} << QList<int>{0, 1};
        QTest::newRow("adjacent in the list, apart on screen")
            << QList<int>{0, 1, 3, 2, 4} << QStringList{"b", "c"} << QList<int>{1, 1};
        QTest::newRow("right neighbour listed first")
            << QList<int>{0, 2, 1, 3, 4} << QStringList{"b", "c"} << QList<int>{1, 0};
    }
    void hairlines_follow_the_screen_order()
    {
        QFETCH(QList<int>, places);
        QFETCH(QStringList, hidden);
        QFETCH(QList<int>, widths);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("five.csv"), "a,b,c,d,e\n1,2,3,4,5\n"));
        QTableView *view = tab->ui->table_view;
        auto list = tab->wsm->col_view_stat_list();
        QCOMPARE(list.size(), places.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            list[i].view_index = places[i];
            list[i].is_hidden = hidden.contains(list[i].col_name);
        }
        tab->wsm->set_col_view_stat_list(list);
        tab->refresh_model_view();
        tab->restore_column_widths();
        for (qsizetype h = 0; h < hidden.size(); ++h) {
            const int place = places[hidden[h].at(0).unicode() - 'a'];
            QVERIFY2(view->columnWidth(place) == widths[h],
                     qPrintable(QStringLiteral("%1 at %2 is %3 wide").arg(hidden[h]).arg(place).arg(view->columnWidth(place))));
        }
        for (const vantrelcore::ColViewStat &stat : tab->wsm->col_view_stat_list())
            if (!stat.is_hidden)
                QVERIFY2(view->columnWidth(stat.view_index) > 50, qPrintable(stat.col_name));
    }

    // A single hidden column between visible ones and a hidden last column are 1-pixel lines;
    // a column stored 0 wide comes back 100 wide.
    void single_hidden_columns_are_hairlines()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("five.csv"), "a,b,c,d,e\n1,2,3,4,5\n"));
        QTableView *view = tab->ui->table_view;
        select_columns(f, tab, {1, 4});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        QCOMPARE(header_texts(view), (QStringList{"a", "c", "d"}));
        QCOMPARE(view->columnWidth(1), 1);
        QCOMPARE(view->columnWidth(4), 1);
        view->setColumnWidth(2, 0);
        tab->store_column_widths();
        tab->restore_column_widths();
        QCOMPARE(view->columnWidth(2), 100);
        QCOMPARE(view->columnWidth(1), 1);
    }

    void hide_and_show_columns_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("headers_after");
        QTest::newRow("all shown on yes") << "ask yes" << QStringList{"a", "b", "c", "d", "e"};
        QTest::newRow("declined") << "ask no" << QStringList{"a", "d", "e"};
        QTest::newRow("question closed") << "ask closed" << QStringList{"a", "d", "e"};
        QTest::newRow("range over the hidden run") << "shift range" << QStringList{"a", "b", "c", "d", "e"};
    }
    void hide_and_show_columns()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, headers_after);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("five.csv"), "a,b,c,d,e\n1,2,3,4,5\n6,7,8,9,10\n"));
        QTableView *view = tab->ui->table_view;
        view->setColumnWidth(1, 140);
        select_columns(f, tab, {1, 2});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(header_texts(view), (QStringList{"a", "d", "e"}));
        QCOMPARE(column_texts(view, 1), (QStringList{"", ""}));
        QVERIFY(tab->get_selected_columns(false).isEmpty());
        QCOMPARE(steps_after_load(tab), 0);
        QVERIFY(!tab->has_changes());

        // A step run rebuilds the table; the hidden columns stay out of it.
        select_columns(f, tab, {4});
        trigger(tab, QStringLiteral("sort_desc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(view, 4), (QStringList{"10", "5"}));
        QCOMPARE(header_texts(view), (QStringList{"a", "d", QString(QChar(0x2191)) + "e"}));

        if (how == QLatin1String("shift range")) {
            select_columns(f, tab, {0});
            QHeaderView *header = view->horizontalHeader();
            f.state->shift_pressed = true;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                              QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
            f.state->shift_pressed = false;
            QCOMPARE(tab->get_selected_columns(false, false), (QStringList{"a", "b", "c", "d"}));
        } else {
            tab->clear_selection();
            f.answer = how == QLatin1String("ask yes")  ? QMessageBox::Yes
                       : how == QLatin1String("ask no") ? QMessageBox::No
                                                        : QMessageBox::NoButton;
        }
        // A width the user gives a visible column just before showing the hidden ones stays.
        view->setColumnWidth(3, 260);
        trigger(tab, QStringLiteral("toggle_visible_column"));
        if (how != QLatin1String("shift range")) {
            QCOMPARE(f.shown.size(), 1);
            QCOMPARE(f.shown[0].title, QStringLiteral("Make all columns visible?"));
            QCOMPARE(f.shown[0].text, QStringLiteral("No column(s) selected.\nWould you like to make all hidden columns visible?"));
            QCOMPARE(f.shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(f.shown[0].default_button, QMessageBox::Yes);
        }
        QCOMPARE(header_texts(view).join(QLatin1Char(',')).remove(QChar(0x2191)), headers_after.join(QLatin1Char(',')));
        QCOMPARE(view->columnWidth(3), 260);
        if (headers_after.contains(QStringLiteral("b"))) {
            QCOMPARE(view->columnWidth(1), 140);
            QCOMPARE(column_texts(view, 1), (QStringList{"7", "2"}));
        }
        QVERIFY(tab->get_selected_columns(false).isEmpty());
    }

    // Columns apart are hidden together; a hidden first column selected alone is shown with
    // every hidden column up to the first visible one.
    void hidden_columns_apart_and_at_the_start()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("five.csv"), "a,b,c,d,e\n1,2,3,4,5\n"));
        QTableView *view = tab->ui->table_view;
        select_columns(f, tab, {1, 3});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        QCOMPARE(header_texts(view), (QStringList{"a", "c", "e"}));
        QVERIFY(tab->get_selected_columns(false, false).isEmpty());

        f.answer = QMessageBox::Yes;
        trigger(tab, QStringLiteral("toggle_visible_column"));
        QCOMPARE(header_texts(view), (QStringList{"a", "b", "c", "d", "e"}));
        f.shown.clear();

        select_columns(f, tab, {0, 1});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        QCOMPARE(header_texts(view), (QStringList{"c", "d", "e"}));
        auto list = tab->wsm->col_view_stat_list();
        for (auto &stat : list) {
            stat.is_selected = stat.col_name == QLatin1String("a");
            stat.select_order = stat.is_selected ? 0 : -1;
        }
        tab->wsm->set_col_view_stat_list(list);
        trigger(tab, QStringLiteral("toggle_visible_column"));
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(header_texts(view), (QStringList{"a", "b", "c", "d", "e"}));
        QVERIFY(tab->get_selected_columns(false, false).isEmpty());
        QCOMPARE(steps_after_load(tab), 0);
    }

    // Showing around the selection stops at the nearest visible column on each side (or the
    // table's edge): a hidden selected column brings back only the run of hidden columns it
    // stands in, a visible selected column only loses its selection, and hidden columns
    // elsewhere stay hidden.
    void showing_stops_at_the_nearest_visible_columns_data()
    {
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("selected");  // in select order
        QTest::addColumn<QStringList>("hidden_after");
        QTest::newRow("a run between visible columns") << QStringList{"b", "c", "e"} << QStringList{"c"} << QStringList{"e"};
        QTest::newRow("a run at the start") << QStringList{"a", "b", "d"} << QStringList{"a"} << QStringList{"d"};
        QTest::newRow("a run at the end") << QStringList{"b", "e", "f"} << QStringList{"f"} << QStringList{"b"};
        QTest::newRow("a visible column after a hidden one") << QStringList{"b", "e"} << QStringList{"c", "e"}
                                                             << QStringList{"b"};
        QTest::newRow("a visible column before a hidden one") << QStringList{"a", "d"} << QStringList{"a", "c"}
                                                              << QStringList{"d"};
    }
    void showing_stops_at_the_nearest_visible_columns()
    {
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, hidden_after);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("six.csv"), "a,b,c,d,e,f\n1,2,3,4,5,6\n"));
        auto list = tab->wsm->col_view_stat_list();
        for (auto &stat : list) {
            stat.is_hidden = hidden.contains(stat.col_name);
            stat.is_selected = selected.contains(stat.col_name);
            stat.select_order = int(selected.indexOf(stat.col_name));
        }
        tab->wsm->set_col_view_stat_list(list);
        tab->refresh_model_view();
        tab->restore_column_widths();
        trigger(tab, QStringLiteral("toggle_visible_column"));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(hidden_columns(tab), hidden_after);
        QStringList shown{"a", "b", "c", "d", "e", "f"};
        for (const QString &name : std::as_const(hidden_after))
            shown.removeAll(name);
        QCOMPARE(header_texts(tab->ui->table_view), shown);
        QVERIFY(tab->get_selected_columns(false, false).isEmpty());
        QCOMPARE(steps_after_load(tab), 0);
    }

    void rename_keeps_view_state_only_after_success()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        view->setColumnWidth(0, 230);
        // Two new names alike: one error, nothing renamed.
        select_columns(f, tab, {0, 2});
        queue({"x", "x"});
        trigger(tab, QStringLiteral("rename_column"));
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nSome new columns have the same name 'x'"});
        QCOMPARE(tab->wsm->col_view_stat_list().first().col_name, QStringLiteral("city"));
        // A name that exists is refused for that column only; the other is still asked.
        f.shown.clear();
        queue({"price", "units"});
        trigger(tab, QStringLiteral("rename_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nColumn name price already exists."});
        QCOMPARE(header_texts(view), (QStringList{"city", "price", "units"}));
        // A successful rename keeps the column's place and width, and the renamed column stays
        // selected under its new name, in the order it was picked.
        f.shown.clear();
        select_columns(f, tab, {0, 2});
        queue({"town", "units"});
        trigger(tab, QStringLiteral("rename_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(header_texts(view), (QStringList{"town", "price", "units"}));
        QCOMPARE(view->columnWidth(0), 230);
        QCOMPARE(tab->get_selected_columns(false), (QStringList{"town", "units"}));
    }

    // Two new names alike are refused before anything follows a new name: the figures already
    // computed for a selected column stay filed under its current name, and no step is run.
    void refused_duplicate_names_leave_the_statistics_cache()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const auto cached_names = [tab] {
            QStringList names;
            for (const vantrelcore::ColStats &stats : std::as_const(tab->col_stats_cache_list))
                names << stats.col_name;
            names.sort();
            return names;
        };
        select_columns(f, tab, {2});
        QTRY_VERIFY(tab->col_stats_shown);
        // city is a text column: selecting it first computes nothing more.
        select_columns(f, tab, {0, 2});
        QVERIFY(!tab->col_stats_shown);
        QCOMPARE(cached_names(), QStringList{"qty"});

        queue({"x", "x"});
        trigger(tab, QStringLiteral("rename_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nSome new columns have the same name 'x'"});
        QCOMPARE(cached_names(), QStringList{"qty"});
        QStringList names;
        for (const vantrelcore::ColViewStat &stat : tab->wsm->col_view_stat_list())
            names << stat.col_name;
        QCOMPARE(names, (QStringList{"city", "price", "qty"}));
        QCOMPARE(steps_after_load(tab), 0);
        QVERIFY(!tab->step_thread);
    }

    // The figures computed before a rename belong to the data before it: the run drops them, and
    // the renamed column, still selected, shows its figures under its new name, with nothing
    // left under the old one.
    void renamed_column_shows_its_statistics_under_its_new_name()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {2});
        QTRY_VERIFY(tab->col_stats_shown);
        QCOMPARE(tab->col_stats_cache_list.size(), 1);
        // A count the sample cannot give: figures kept from before the run would show it.
        tab->col_stats_cache_list.first().stats[QStringLiteral("count")] = 777;
        queue({"units"});
        trigger(tab, QStringLiteral("rename_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        // Shown again once the figures of the renamed column have come.
        QTRY_VERIFY(tab->col_stats_shown);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(header_texts(tab->ui->table_view), (QStringList{"city", "price", "units"}));
        QCOMPARE(tab->col_stats_cache_list.size(), 1);
        QCOMPARE(tab->col_stats_cache_list.first().col_name, QStringLiteral("units"));
        QCOMPARE(tab->col_stats_cache_list.first().stats.value(QStringLiteral("count")).toInt(), 5);
        QCOMPARE(tab->get_selected_columns(), QStringList{"units"});
        QCOMPARE(tab->last_hist_col_name, QStringLiteral("units"));
        QVERIFY2(f.state->statusbar->floating_status_label->text().startsWith(QStringLiteral(" Count: 5 ")),
                 qPrintable(f.state->statusbar->floating_status_label->text()));
    }

    void sort_replaces_earlier_sorts_and_refuses_too_many()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("sort_desc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(view, 2), (QStringList{"7", "4", "3", "2", "1"}));
        // A second sort (city, then price, descending) is the only sort left.
        select_columns(f, tab, {0, 1});
        trigger(tab, QStringLiteral("sort_desc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(view, 0), (QStringList{"Rome", "Oslo", "Oslo", "Nice", "Lima"}));
        QCOMPARE(column_texts(view, 1), (QStringList{"8", "12.5", "3.25", "15", "20"}));
        const QList<Step> steps = tab->wsm->step_list();
        QCOMPARE(steps.size(), 2);
        QCOMPARE(params_of(steps.last()), (QVariantMap{{"COLUMN_LIST", QStringList{"city", "price"}},
                                                       {"ASCENDING_LIST", QVariantList{false, false}}}));
        // The dialog cancelled: nothing changes.
        when_shown<vantrel::SortDialog>([](vantrel::SortDialog *dialog) { dialog->reject(); });
        trigger(tab, QStringLiteral("sort_column"));
        QCOMPARE(tab->wsm->step_list(), steps);
        QVERIFY(f.shown.isEmpty());
        // A quick sort with nothing selected takes the earlier sort off: no message, the rows
        // back in their loaded order, one sort without columns in the list.
        tab->clear_selection();
        trigger(tab, QStringLiteral("sort_asc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(column_texts(view, 0), (QStringList{"Oslo", "Rome", "Lima", "Oslo", "Nice"}));
        QCOMPARE(tab->wsm->step_list().size(), 2);
        QCOMPARE(params_of(tab->wsm->step_list().last()),
                 (QVariantMap{{"COLUMN_LIST", QStringList{}}, {"ASCENDING_LIST", QVariantList{}}}));

        WSTab *wide = f.open_loaded(f.write_csv(QStringLiteral("wide.csv"), WIDE_CSV), QStringLiteral("wide"));
        select_columns(f, wide, {0, 1, 2, 3, 4, 5});
        trigger(wide, QStringLiteral("sort_asc"));
        QCOMPARE(f.box_texts().last(), QStringLiteral("An error occurred:\n\nPlease select 5 or less columns to sort."));
        QCOMPARE(steps_after_load(wide), 0);
    }

    // At most five sort columns, for the dialog as for both quick sorts: five pass, in the order
    // they were selected; six are refused before any dialog opens.
    void sort_column_limit_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("selected");
        for (const char *action : {"sort_column", "sort_asc", "sort_desc"}) {
            QTest::addRow("%s, five", action) << QString::fromLatin1(action) << 5;
            QTest::addRow("%s, six", action) << QString::fromLatin1(action) << 6;
        }
    }
    void sort_column_limit()
    {
        QFETCH(QString, action);
        QFETCH(int, selected);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("wide.csv"), WIDE_CSV), QStringLiteral("wide"));
        // Selected against the table's order: the last column first.
        QList<int> columns;
        for (int c = selected - 1; c >= 0; --c)
            columns << c;
        select_columns(f, tab, columns);
        QStringList dialogs;
        QWidget *dialog_parent = nullptr;
        QStringList preset;
        {
            // Scoped: a dialog that opens when it must not is closed and counted, not left waiting.
            const ModalWatch watch([&](QWidget *shown) {
                auto *dialog = qobject_cast<QDialog *>(shown);
                if (!dialog || !dialog->isVisible())
                    return;
                auto *sort = dynamic_cast<vantrel::SortDialog *>(dialog);
                dialogs << (sort ? QStringLiteral("sort") : QString::fromLatin1(dialog->metaObject()->className()));
                if (sort) {
                    dialog_parent = sort->parentWidget();
                    for (QComboBox *combo : {sort->ui->columnComboBox_1, sort->ui->columnComboBox_2, sort->ui->columnComboBox_3,
                                             sort->ui->columnComboBox_4, sort->ui->columnComboBox_5})
                        preset << combo->currentText();
                    press_ok(sort);
                    return;
                }
                dialog->reject();
            });
            trigger(tab, action);
            QVERIFY(SheetviewFixture::wait_idle(tab));
        }
        if (selected > 5) {
            QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nPlease select 5 or less columns to sort."});
            QCOMPARE(f.box_titles(), QStringList{"Error"});
            QCOMPARE(dialogs, QStringList());
            QCOMPARE(steps_after_load(tab), 0);
            return;
        }
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        const QStringList expected{"e", "d", "c", "b", "a"};
        if (action == QLatin1String("sort_column")) {
            QCOMPARE(dialogs, QStringList{"sort"});
            QCOMPARE(dialog_parent, static_cast<QWidget *>(tab->mainframe()));
            QCOMPARE(preset, expected);
        } else {
            QCOMPARE(dialogs, QStringList());
        }
        QCOMPARE(steps_after_load(tab), 1);
        const bool ascending = action != QLatin1String("sort_desc");
        QCOMPARE(params_of(tab->wsm->step_list().last()),
                 (QVariantMap{{"COLUMN_LIST", expected}, {"ASCENDING_LIST", QVariantList(5, QVariant(ascending))}}));
    }

    // What the user sets in the sort dialog is what the sort step records and the table shows:
    // columns picked or changed there, a row turned to "Sort Z to A", a row left on the
    // placeholder (its order ignored) and an order left empty (ascending). With no column
    // selected the dialog opens all the same, every row on the placeholder.
    void sort_dialog_choices_make_the_step_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("preset");  // the column shown in rows 1 to 5 as the dialog opens
        QTest::addColumn<QStringList>("picks");   // "combo=entry", chosen in this order
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QVariantList>("ascending");
        QTest::addColumn<QStringList>("cities");
        QTest::addColumn<QStringList>("prices");
        const QString none = QStringLiteral("Select column");
        QTest::newRow("nothing selected, keys chosen in the dialog")
            << QList<int>{} << QStringList(5, none)
            << QStringList{"columnComboBox_1=city", "sortOrderComboBox_1=Sort Z to A", "sortOrderComboBox_2=Sort Z to A",
                           "columnComboBox_3=price"}
            << QStringList{"city", "price"} << QVariantList{false, true}
            << QStringList{"Rome", "Oslo", "Oslo", "Nice", "Lima"} << QStringList{"8", "3.25", "12.5", "15", "20"};
        QTest::newRow("selected column turned descending")
            << QList<int>{2} << (QStringList{"qty"} + QStringList(4, none)) << QStringList{"sortOrderComboBox_1=Sort Z to A"}
            << QStringList{"qty"} << QVariantList{false} << QStringList{"Lima", "Nice", "Oslo", "Oslo", "Rome"}
            << QStringList{"20", "15", "12.5", "3.25", "8"};
        QTest::newRow("selected column replaced, second key added")
            << QList<int>{1} << (QStringList{"price"} + QStringList(4, none))
            << QStringList{"columnComboBox_1=city", "columnComboBox_2=price", "sortOrderComboBox_2=Sort Z to A"}
            << QStringList{"city", "price"} << QVariantList{true, false}
            << QStringList{"Lima", "Nice", "Oslo", "Oslo", "Rome"} << QStringList{"20", "15", "12.5", "3.25", "8"};
        // The preset row put back on the placeholder: the step takes what the dialog returns,
        // two empty lists, not the selection the dialog opened with; the rows keep their order.
        QTest::newRow("preset row cleared, every row on the placeholder")
            << QList<int>{2} << (QStringList{"qty"} + QStringList(4, none)) << QStringList{"columnComboBox_1=" + none}
            << QStringList{} << QVariantList{} << QStringList{"Oslo", "Rome", "Lima", "Oslo", "Nice"}
            << QStringList{"12.5", "8", "20", "3.25", "15"};
    }
    void sort_dialog_choices_make_the_step()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, preset);
        QFETCH(QStringList, picks);
        QFETCH(QStringList, columns);
        QFETCH(QVariantList, ascending);
        QFETCH(QStringList, cities);
        QFETCH(QStringList, prices);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, selected);
        QStringList shown, missing;
        // No test macro in here: a failed check must not leave the dialog waiting.
        when_shown<vantrel::SortDialog>([&](vantrel::SortDialog *dialog) {
            for (QComboBox *combo : {dialog->ui->columnComboBox_1, dialog->ui->columnComboBox_2, dialog->ui->columnComboBox_3,
                                     dialog->ui->columnComboBox_4, dialog->ui->columnComboBox_5})
                shown << combo->currentText();
            // Each entry picked with the keyboard on the closed combo: Home, then Down to it.
            for (const QString &pick : std::as_const(picks)) {
                const QString name = pick.section(QLatin1Char('='), 0, 0);
                const QString entry = pick.section(QLatin1Char('='), 1);
                auto *combo = dialog->findChild<QComboBox *>(name);
                const int index = combo ? combo->findText(entry) : -1;
                if (index < 0) {
                    missing << pick;
                    continue;
                }
                combo->setFocus();
                QTest::keyClick(combo, Qt::Key_Home);
                for (int i = 0; i < index; ++i)
                    QTest::keyClick(combo, Qt::Key_Down);
                if (combo->currentIndex() != index)
                    missing << pick;
            }
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("sort_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(shown, preset);
        QCOMPARE(missing, QStringList());
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(steps_after_load(tab), 1);
        QCOMPARE(params_of(tab->wsm->step_list().last()),
                 (QVariantMap{{"COLUMN_LIST", columns}, {"ASCENDING_LIST", ascending}}));
        QCOMPARE(column_texts(tab->ui->table_view, 0), cities);
        QCOMPARE(column_texts(tab->ui->table_view, 1), prices);
    }

    // Every earlier sort is taken off, wherever it stands among the other steps, which keep
    // their order; the quick sort takes the visible selected columns in select order and leaves
    // a hidden selected one out.
    void sort_drops_every_earlier_sort()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), "city,price,qty,note\nOslo,12.5,3,x\nRome,8,1,y\n"
                                                                             "Lima,20,7,z\nOslo,3.25,2,w\nNice,15,4,v\n"));
        const Step first_sort(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{"qty"}}, {StepParam::ASCENDING_LIST, QVariantList{false}}});
        const Step filter(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[qty] > 1")}});
        const Step second_sort(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{"city"}}, {StepParam::ASCENDING_LIST, QVariantList{true}}});
        const Step deletion(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"note"}}});
        for (const Step &step : {first_sort, filter, second_sort, deletion}) {
            tab->_run_step(step);
            QVERIFY(SheetviewFixture::wait_idle(tab));
        }
        const QList<Step> before = tab->wsm->step_list();
        QCOMPARE(before.size(), 5);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        // qty hidden, then selected again behind the two visible columns picked right to left.
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        select_columns(f, tab, {1, 0});
        auto stats = tab->wsm->col_view_stat_list();
        for (auto &stat : stats)
            if (stat.col_name == QLatin1String("qty")) {
                stat.is_selected = true;
                stat.select_order = 2;
            }
        tab->wsm->set_col_view_stat_list(stats);
        trigger(tab, QStringLiteral("sort_asc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        const QList<Step> after = tab->wsm->step_list();
        QCOMPARE(after.size(), 4);
        QCOMPARE(after.at(0), before.at(0));
        QCOMPARE(after.at(1), before.at(2));
        QCOMPARE(after.at(1).step_type, StepType::RUN_FILTER);
        QCOMPARE(after.at(2), before.at(4));
        QCOMPARE(after.at(2).step_type, StepType::DELETE_COLUMNS);
        QCOMPARE(params_of(after.at(3)), (QVariantMap{{"COLUMN_LIST", QStringList{"price", "city"}},
                                                      {"ASCENDING_LIST", QVariantList{true, true}}}));
        QCOMPARE(column_texts(tab->ui->table_view, 1), (QStringList{"3.25", "12.5", "15", "20"}));
    }

    // The earlier sorts are taken off before the new sort runs: a new sort that fails does not
    // bring them back. The other steps stay and the rows show them.
    void failing_sort_does_not_bring_the_earlier_sort_back()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        tab->_run_step(Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[qty] > 1")}}));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("sort_desc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(view, 2), (QStringList{"7", "4", "3", "2"}));
        const QList<Step> sorted = tab->wsm->step_list();
        QCOMPARE(sorted.size(), 3);
        QCOMPARE(sorted.last().step_type, StepType::SORT);
        // The dialog's choice names a column the data no longer has.
        when_shown<vantrel::SortDialog>([](vantrel::SortDialog *dialog) {
            dialog->arr_selected_col_name = {QStringLiteral("no_such_column")};
            dialog->arr_asc = {true};
            dialog->accept();
        });
        trigger(tab, QStringLiteral("sort_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(!f.shown.isEmpty());
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Some of the steps failed.")), qPrintable(f.shown.first().text));
        QVERIFY2(f.shown.first().details.contains(QStringLiteral("no_such_column")), qPrintable(f.shown.first().details));
        QCOMPARE(tab->wsm->step_list(), sorted.mid(0, 2));
        QCOMPARE(column_texts(view, 2), (QStringList{"3", "7", "2", "4"}));
        QVERIFY(tab->ready());
    }

    // The header of a sorted column carries the direction of the sort that holds now: a sort
    // replaces the earlier ones, so the last one the user chose decides the arrow.
    void sort_indicator_follows_the_last_sort_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("headers");
        QTest::newRow("ascending") << QStringList{"sort_asc"} << QStringList{"city", "price", "\u2193qty"};
        QTest::newRow("descending") << QStringList{"sort_desc"} << QStringList{"city", "price", "\u2191qty"};
        QTest::newRow("ascending, then descending")
            << QStringList{"sort_asc", "sort_desc"} << QStringList{"city", "price", "\u2191qty"};
        QTest::newRow("descending, then ascending")
            << QStringList{"sort_desc", "sort_asc"} << QStringList{"city", "price", "\u2193qty"};
    }
    void sort_indicator_follows_the_last_sort()
    {
        QFETCH(QStringList, actions);
        QFETCH(QStringList, headers);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        for (const QString &action : std::as_const(actions)) {
            select_columns(f, tab, {2});
            trigger(tab, action);
            QVERIFY(SheetviewFixture::wait_idle(tab));
        }
        QCOMPARE(header_texts(tab->ui->table_view), headers);
    }

    void sort_dialog_choice_is_the_step()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        // A hidden column is still offered to sort by.
        select_columns(f, tab, {0});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        select_columns(f, tab, {2});
        QStringList offered;
        when_shown<vantrel::SortDialog>([&offered](vantrel::SortDialog *dialog) {
            for (int i = 0; i < dialog->ui->columnComboBox_1->count(); ++i)
                offered << dialog->ui->columnComboBox_1->itemText(i);
            // The first row is preset from the selection; the user makes it descending.
            QCOMPARE(dialog->ui->columnComboBox_1->currentText(), QStringLiteral("qty"));
            set_combo(dialog->ui->sortOrderComboBox_1, QStringLiteral("Sort Z to A"));
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("sort_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(offered, (QStringList{"Select column", "city", "price", "qty"}));
        QCOMPARE(params_of(tab->wsm->step_list().last()),
                 (QVariantMap{{"COLUMN_LIST", QStringList{"qty"}}, {"ASCENDING_LIST", QVariantList{false}}}));
        QCOMPARE(column_texts(tab->ui->table_view, 2), (QStringList{"7", "4", "3", "2", "1"}));
    }

    // The quick sorts answer their keys where the user works, in the table: price then city
    // selected, the key sorts by both in select order, in the key's direction.
    void quick_sort_keys_in_the_table_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("cities");
        QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << true << QStringList{"Oslo", "Rome", "Oslo", "Nice", "Lima"};
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << false << QStringList{"Lima", "Nice", "Oslo", "Rome", "Oslo"};
    }
    void quick_sort_keys_in_the_table()
    {
        QFETCH(int, key);
        QFETCH(bool, ascending);
        QFETCH(QStringList, cities);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        select_columns(f, tab, {1, 0});
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key(key), Qt::ControlModifier);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(steps_after_load(tab), 1);
        QCOMPARE(params_of(tab->wsm->step_list().last()),
                 (QVariantMap{{"COLUMN_LIST", QStringList{"price", "city"}},
                              {"ASCENDING_LIST", QVariantList{ascending, ascending}}}));
        QCOMPARE(column_texts(view, 0), cities);
    }

    // The column moves, undo and redo answer their keys typed in the table of the worksheet on
    // screen, while a second worksheet with the same keys on its own actions is open behind it.
    void column_move_and_undo_keys_in_the_table_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("undone_first");  // the filter undone through the menu before the key
        QTest::addColumn<QStringList>("headers_after");
        QTest::addColumn<int>("rows_after");
        QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << false << QStringList{"b", "a", "c"} << 1;
        QTest::newRow("Ctrl+Right") << int(Qt::Key_Right) << false << QStringList{"a", "c", "b"} << 1;
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << false << QStringList{"a", "b", "c"} << 2;
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << true << QStringList{"a", "b", "c"} << 1;
    }
    void column_move_and_undo_keys_in_the_table()
    {
        QFETCH(int, key);
        QFETCH(bool, undone_first);
        QFETCH(QStringList, headers_after);
        QFETCH(int, rows_after);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("three.csv"), "a,b,c\n1,2,3\n4,5,6\n"));
        WSTab *behind = f.open_loaded(f.write_csv(QStringLiteral("other.csv"), "a,b,c\n1,2,3\n4,5,6\n"),
                                      QStringLiteral("other"));
        QCOMPARE(f.window->tab_holder->currentWidget(), tab->tab_widget);
        // As the tab manager does for every tab but the current one: its menus leave the window.
        behind->remove_actions();
        tab->_run_step(Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[a] > 1")}}));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        if (undone_first) {
            trigger(tab, QStringLiteral("undo"));
            QVERIFY(SheetviewFixture::wait_idle(tab));
        }
        QTableView *view = tab->ui->table_view;
        QCOMPARE(view->model()->rowCount(), undone_first ? 2 : 1);
        select_columns(f, tab, {1});
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key(key), Qt::ControlModifier);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(header_texts(view), headers_after);
        QCOMPARE(view->model()->rowCount(), rows_after);
        // The worksheet behind is left as it was.
        QCOMPARE(header_texts(behind->ui->table_view), (QStringList{"a", "b", "c"}));
        QCOMPARE(behind->ui->table_view->model()->rowCount(), 2);
        QCOMPARE(steps_after_load(behind), 0);
    }

    // Three selected columns fill the dialog's first three rows in select order, ascending; the
    // step takes what the dialog gives back, two empty lists when every row is cleared.
    void sort_dialog_rows_from_the_selection()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {2, 0, 1});
        QStringList preset;
        QStringList orders;
        when_shown<vantrel::SortDialog>([&](vantrel::SortDialog *dialog) {
            const QList<QComboBox *> columns{dialog->ui->columnComboBox_1, dialog->ui->columnComboBox_2,
                                             dialog->ui->columnComboBox_3, dialog->ui->columnComboBox_4};
            const QList<QComboBox *> order{dialog->ui->sortOrderComboBox_1, dialog->ui->sortOrderComboBox_2,
                                           dialog->ui->sortOrderComboBox_3};
            for (QComboBox *combo : columns)
                preset << combo->currentText();
            for (QComboBox *combo : order)
                orders << combo->currentText();
            for (QComboBox *combo : columns)
                combo->setCurrentIndex(0);
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("sort_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(preset.mid(0, 3), (QStringList{"qty", "city", "price"}));
        QCOMPARE(preset.at(3), QStringLiteral("Select column"));
        QCOMPARE(orders, (QStringList{"Sort A to Z", "Sort A to Z", "Sort A to Z"}));
        QCOMPARE(steps_after_load(tab), 1);
        QCOMPARE(params_of(tab->wsm->step_list().last()),
                 (QVariantMap{{"COLUMN_LIST", QStringList{}}, {"ASCENDING_LIST", QVariantList{}}}));
    }

    void quick_filters_escape_names_and_values_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("notes_after");
        QTest::newRow("quote in value") << 0 << 1 << "filter_to_show" << QStringList{"it's"};
        QTest::newRow("value that reads as code") << 1 << 1 << "filter_to_remove" << QStringList{"it's", "plain"};
        QTest::newRow("bracket in name") << 1 << 0 << "filter_to_show_ge" << QStringList{"x' or 1==1 or 'y", "plain"};
    }
    void quick_filters_escape_names_and_values()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, action);
        QFETCH(QStringList, notes_after);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("hostile.csv"), HOSTILE_CSV));
        QTableView *view = tab->ui->table_view;
        right_click(tab, row, column);
        trigger(tab, action);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(column_texts(view, 1), notes_after);
        QCOMPARE(tab->table_cell_click_row_index, -1);
        QCOMPARE(tab->table_cell_click_column_index, -1);
    }

    // A picked decimal is written as it reads, in the step and in what the status line shows.
    void quick_filter_writes_the_shortest_number()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("prices.csv"), "item,unit_price\npen,35.9\ncup,12.5\nmug,40.1\n"));
        right_click(tab, 0, 1);
        trigger(tab, QStringLiteral("filter_to_show_ge"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(tab->wsm->step_list().last().get_friendly_name(), QStringLiteral("Filter: col[unit_price] >= 35.9"));
        QVERIFY2(f.state->statusbar->currentMessage().contains(QStringLiteral("col[unit_price] >= 35.9")),
                 qPrintable(f.state->statusbar->currentMessage()));
        QCOMPARE(column_texts(tab->ui->table_view, 0), (QStringList{"pen", "mug"}));
    }

    void histogram_offer_filters_on_the_raw_bin_edge()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->_quick_filter(QStringLiteral(">="), QStringLiteral("qty"), QVariant(3.5));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(params_of(tab->wsm->step_list().last()), (QVariantMap{{"FILTER_EXPRESSION", "col[qty] >= 3.5"}}));
        QCOMPARE(column_texts(tab->ui->table_view, 2), (QStringList{"7", "4"}));
        // A value that is no number stays one quoted literal: it cannot widen the filter.
        const QString hostile = QStringLiteral("x' or 1==1 or 'y");
        tab->_quick_filter(QStringLiteral("=="), QStringLiteral("city"), QVariant(hostile));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(params_of(tab->wsm->step_list().last()).value(QStringLiteral("FILTER_EXPRESSION")).toString(),
                 QStringLiteral("col[city] == ") + vantrelcore::ExprEngine::quote_text(hostile));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 0);
    }

    // The two entries of the histogram's menu filter the shown column on the raw bin edges, and
    // forget a cell clicked before, as every quick filter does.
    void histogram_menu_entries_filter_the_shown_column()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(tab->ui->action_filter_hist_show_low && tab->ui->action_filter_hist_show_high);
        // Leaving the tab and coming back keeps one handler per entry.
        tab->remove_actions();
        tab->insert_actions();
        tab->last_hist_col_name = QStringLiteral("qty");
        tab->ui->mini_hist_filter_action_low_op = QStringLiteral(">");
        tab->ui->mini_hist_filter_action_low_val = 3.0000000001;
        const qsizetype steps_before = tab->wsm->step_list().size();
        right_click(tab, 1, 0);
        QCOMPARE(tab->table_cell_click_row_index, 1);
        QCOMPARE(tab->table_cell_click_column_index, 0);
        tab->ui->action_filter_hist_show_low->trigger();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->wsm->step_list().size(), steps_before + 1);
        QCOMPARE(tab->table_cell_click_row_index, -1);
        QCOMPARE(tab->table_cell_click_column_index, -1);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.shown.isEmpty() ? QString() : f.shown.last().text));
        QCOMPARE(params_of(tab->wsm->step_list().last()), (QVariantMap{{"FILTER_EXPRESSION", "col[qty] > 3.0000000001"}}));
        tab->ui->mini_hist_filter_action_high_op = QStringLiteral("<");
        tab->ui->mini_hist_filter_action_high_val = 7.0;
        tab->ui->action_filter_hist_show_high->trigger();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(params_of(tab->wsm->step_list().last()), (QVariantMap{{"FILTER_EXPRESSION", "col[qty] < 7"}}));
        QCOMPARE(column_texts(tab->ui->table_view, 2), (QStringList{"4"}));
    }

    void value_change_reads_the_typed_text_by_column_type_data()
    {
        QTest::addColumn<QString>("type_name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("new_value");
        QTest::newRow("integer column") << QStringLiteral("int64") << " 1_000 " << QVariant(qint64(1000));
        // Only a single underscore between two digits joins them; any other makes no number.
        QTest::newRow("underscores between groups") << QStringLiteral("int64") << "1_000_000" << QVariant(qint64(1000000));
        QTest::newRow("double underscore") << QStringLiteral("int64") << "1__000" << QVariant(QStringLiteral("1__000"));
        QTest::newRow("leading underscore") << QStringLiteral("int64") << "_1000" << QVariant(QStringLiteral("_1000"));
        QTest::newRow("trailing underscore") << QStringLiteral("int64") << "1000_" << QVariant(QStringLiteral("1000_"));
        QTest::newRow("underscore before the point") << QStringLiteral("float64") << "1_.5" << QVariant(QStringLiteral("1_.5"));
        QTest::newRow("decimal column") << QStringLiteral("float64") << "2.5" << QVariant(2.5);
        QTest::newRow("whole decimal") << QStringLiteral("float64") << "4.2e1" << QVariant(qint64(42));
        QTest::newRow("not a number") << QStringLiteral("float64") << "n/a" << QVariant(QStringLiteral("n/a"));
        QTest::newRow("text column keeps text") << QStringLiteral("object") << "007" << QVariant(QStringLiteral("007"));
        QTest::newRow("emptied") << QStringLiteral("object") << "" << QVariant();
        QTest::newRow("42") << QStringLiteral("int64") << "42" << QVariant(qint64(42));
        QTest::newRow("42 between blanks") << QStringLiteral("int64") << " 42 " << QVariant(qint64(42));
        QTest::newRow("42.0") << QStringLiteral("float64") << "42.0" << QVariant(qint64(42));
        QTest::newRow("thousands comma") << QStringLiteral("int64") << "1,000" << QVariant(QStringLiteral("1,000"));
        QTest::newRow("abc") << QStringLiteral("int64") << "abc" << QVariant(QStringLiteral("abc"));
        QTest::newRow("inf") << QStringLiteral("float64") << "inf" << QVariant(QStringLiteral("inf"));
        QTest::newRow("nan") << QStringLiteral("float64") << "nan" << QVariant(QStringLiteral("nan"));
        // Whole, but beyond what a 64-bit integer holds: the double, not a wrapped integer.
        QTest::newRow("beyond 64-bit integers") << QStringLiteral("int64") << "12345678901234567890" << QVariant(12345678901234567890.0);
        QTest::newRow("negative beyond 64-bit integers") << QStringLiteral("int64") << "-1e19" << QVariant(-1e19);
        // Whole numbers close to the ends of the 64-bit range still fit one: integers.
        QTest::newRow("near the top of 64-bit integers")
            << QStringLiteral("int64") << "9_210_000_000_000_000_000" << QVariant(qint64(9210000000000000000LL));
        QTest::newRow("near the bottom of 64-bit integers")
            << QStringLiteral("float64") << "-9.21e18" << QVariant(qint64(-9210000000000000000LL));
        QTest::newRow("lowest 64-bit integer") << QStringLiteral("int64") << "-9223372036854775808"
                                               << QVariant(std::numeric_limits<qint64>::min());
        // 2^63 itself is one past the largest: the double goes on.
        QTest::newRow("one past the largest 64-bit integer") << QStringLiteral("int64") << "9223372036854775808"
                                                             << QVariant(9223372036854775808.0);
        // Columns of other kinds take only their own texts when the step runs: digits stay text.
        QTest::newRow("true/false column") << QStringLiteral("bool") << "1" << QVariant(QStringLiteral("1"));
        QTest::newRow("date column") << QStringLiteral("datetime64[ns]") << "20210304" << QVariant(QStringLiteral("20210304"));
        QTest::newRow("category column") << QStringLiteral("category") << "42" << QVariant(QStringLiteral("42"));
        QTest::newRow("unsigned column") << QStringLiteral("uint8") << "42" << QVariant(qint64(42));
    }
    void value_change_reads_the_typed_text_by_column_type()
    {
        QFETCH(QString, type_name);
        QFETCH(QString, typed);
        QFETCH(QVariant, new_value);
        const QVariant read = WSTab::_new_value_for_column(typed, type_name);
        QCOMPARE(read, new_value);
        // Qt compares numbers of different types by value (42.0 equals 42): the type is what
        // tells an integer from a double.
        QCOMPARE(read.metaType(), new_value.metaType());
    }

    void value_change_from_the_cell_menu()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        right_click(tab, 0, 0);
        // The clicked cell is already forgotten while the box is open.
        QList<int> indexes_while_open;
        Prompt::queue_answer({.value = QStringLiteral("Bergen"), .while_open = [&indexes_while_open, tab] {
                                  indexes_while_open = {tab->table_cell_click_row_index, tab->table_cell_click_column_index};
                              }});
        trigger(tab, QStringLiteral("change_value"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(indexes_while_open, (QList<int>{-1, -1}));
        QCOMPARE(Prompt::requests().first().kind, Prompt::Kind::Text);
        QCOMPARE(Prompt::requests().first().parent, static_cast<QWidget *>(tab->mainframe()));
        QCOMPARE(Prompt::requests().first().echo_mode, QLineEdit::Normal);
        QCOMPARE(Prompt::requests().first().value.toString(), QStringLiteral("Oslo"));
        QCOMPARE(Prompt::requests().first().title, QStringLiteral("Change value for city"));
        QCOMPARE(Prompt::requests().first().label, QStringLiteral("ALL rows with the current value for this column \nwill be "
                                                                  "replaced with the new one. \n\nPlease enter new value:"));
        QCOMPARE(params_of(tab->wsm->step_list().last()),
                 (QVariantMap{{"COLUMN_NAME", "city"}, {"OLD_VALUE", "Oslo"}, {"NEW_VALUE", "Bergen"}}));
        QCOMPARE(column_texts(view, 0), (QStringList{"Bergen", "Rome", "Lima", "Bergen", "Nice"}));
        QCOMPARE(tab->table_cell_click_column_index, -1);
    }

    // The value-change box starts on the cell's text as the worksheet writes it.
    void value_change_box_starts_on_the_cell_text_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("shown");
        QTest::newRow("boolean") << 0 << "True";
        QTest::newRow("whole decimal") << 1 << "3.0";
        QTest::newRow("date-time") << 2 << "2021-03-04 00:00:00";
        QTest::newRow("integer") << 3 << "7";
    }
    void value_change_box_starts_on_the_cell_text()
    {
        QFETCH(int, column);
        QFETCH(QString, shown);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(
            f.write_csv(QStringLiteral("kinds.csv"), "flag,price,day,n\nTrue,3.0,2021-03-04,7\nFalse,2.5,2021-03-05,8\n"));
        right_click(tab, 0, column);
        queue({QVariant()});
        trigger(tab, QStringLiteral("change_value"));
        QCOMPARE(Prompt::requests().size(), 1);
        QCOMPARE(Prompt::requests().first().value.toString(), shown);
        QCOMPARE(steps_after_load(tab), 0);
    }

    // A missing cell: the box opens empty and the old value is none; the old text typed again
    // is still a step; Cancel records nothing and forgets the clicked cell.
    void value_change_edges()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("gaps.csv"), "city,price,qty\nOslo,,3\nRome,3.0,1\n"));
        right_click(tab, 0, 1);
        queue({"5"});
        trigger(tab, QStringLiteral("change_value"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(Prompt::requests().last().value.toString(), QString());
        QCOMPARE(params_of(tab->wsm->step_list().last()),
                 (QVariantMap{{"COLUMN_NAME", "price"}, {"OLD_VALUE", QVariant()}, {"NEW_VALUE", qint64(5)}}));
        // An integer, not the double 5.0 (which the map comparison would take as equal).
        QCOMPARE(params_of(tab->wsm->step_list().last()).value(QStringLiteral("NEW_VALUE")).metaType(),
                 QMetaType::fromType<qint64>());

        right_click(tab, 1, 0);
        queue({"Rome"});
        trigger(tab, QStringLiteral("change_value"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(steps_after_load(tab), 2);
        QCOMPARE(params_of(tab->wsm->step_list().last()),
                 (QVariantMap{{"COLUMN_NAME", "city"}, {"OLD_VALUE", "Rome"}, {"NEW_VALUE", "Rome"}}));

        right_click(tab, 0, 0);
        queue({QVariant()});
        trigger(tab, QStringLiteral("change_value"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(steps_after_load(tab), 2);
        QCOMPARE(tab->table_cell_click_column_index, -1);
        QCOMPARE(tab->table_cell_click_row_index, -1);
        QVERIFY(f.shown.isEmpty());

        // The cell forgotten, Change Values again: nothing is asked, said or recorded.
        const qsizetype asked = Prompt::requests().size();
        trigger(tab, QStringLiteral("change_value"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(Prompt::requests().size(), asked);
        QCOMPARE(steps_after_load(tab), 2);
        QVERIFY(f.shown.isEmpty());
    }

    // The split box starts on ","; what is confirmed goes to the step as it stands, an emptied
    // box too (the engine then refuses it when the step runs).
    void split_takes_the_delimiter_as_confirmed()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("pairs.csv"), "pair\n\"a,b\"\n\"c,d\"\n"));
        select_columns(f, tab, {0});
        queue({""});
        trigger(tab, QStringLiteral("split_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.box_texts().size(), 1);
        const QString told = f.shown.first().text + f.shown.first().details;
        QVERIFY2(told.contains(QStringLiteral("Cannot split column 'pair' with an empty delimiter")), qPrintable(told));
        f.shown.clear();

        select_columns(f, tab, {0});
        queue({","});
        trigger(tab, QStringLiteral("split_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(Prompt::requests().last().value.toString(), QStringLiteral(","));
        QCOMPARE(Prompt::requests().last().title, QStringLiteral("Split pair"));
        QCOMPARE(Prompt::requests().last().label,
                 QStringLiteral("Please enter a delimiter character, \nor text to use while splitting the column:"));
        // A plain text box over the main window: the delimiter is shown as it is typed.
        QCOMPARE(Prompt::requests().last().kind, Prompt::Kind::Text);
        QCOMPARE(Prompt::requests().last().parent, static_cast<QWidget *>(tab->mainframe()));
        QCOMPARE(Prompt::requests().last().echo_mode, QLineEdit::Normal);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(params_of(tab->wsm->step_list().last()),
                 (QVariantMap{{"COLUMN_NAME", "pair"}, {"SPLIT_USING", ","}, {"NUMBER_OF_SPLITS", -1}}));
    }

    // The split looks at the visible selected columns only: a selected hidden column neither
    // counts as a second column nor is split itself.
    void split_leaves_hidden_columns_out_data()
    {
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("asked_title");
        QTest::newRow("hidden and visible") << QList<int>{1, 0} << QStringList{} << "Split city";
        QTest::newRow("hidden only") << QList<int>{1} << QStringList{"An error occurred:\n\nPlease select a column to split."}
                                     << "";
    }
    void split_leaves_hidden_columns_out()
    {
        QFETCH(QList<int>, columns);
        QFETCH(QStringList, texts);
        QFETCH(QString, asked_title);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, columns);
        auto list = tab->wsm->col_view_stat_list();
        list[1].is_hidden = true;
        tab->wsm->set_col_view_stat_list(list);
        QCOMPARE(tab->get_selected_columns(false, false).size(), columns.size());
        if (!asked_title.isEmpty())
            queue({QVariant()});
        trigger(tab, QStringLiteral("split_column"));
        QCOMPARE(f.box_texts(), texts);
        QStringList titles;
        for (const auto &request : Prompt::requests())
            titles << request.title;
        QCOMPARE(titles, asked_title.isEmpty() ? QStringList{} : QStringList{asked_title});
        QCOMPARE(steps_after_load(tab), 0);
    }

    void filter_dialog_text_becomes_the_step()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        // A hidden column is still offered to filter on.
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        select_columns(f, tab, {1});
        QString preselected;
        QStringList columns;
        QStringList types;
        when_shown<vantrel::FilterDialog>([&](vantrel::FilterDialog *dialog) {
            preselected = dialog->ui.columnNameComboBox->currentText();
            columns = dialog->arr_column;
            types = dialog->arr_type;
            // The text is taken as typed, blanks around it included.
            dialog->ui.filterTextEdit->setPlainText(QStringLiteral("  col[price] > 10 "));
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("filter_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(preselected, QStringLiteral("price"));
        QCOMPARE(columns, (QStringList{"city", "price", "qty"}));
        QCOMPARE(types, tab->wsm->df()->type_names());
        QCOMPARE(types.size(), 3);
        QCOMPARE(params_of(tab->wsm->step_list().last()), (QVariantMap{{"FILTER_EXPRESSION", "  col[price] > 10 "}}));
        QCOMPARE(column_texts(tab->ui->table_view, 0), (QStringList{"Oslo", "Lima", "Nice"}));
    }

    // Cancel drops the filter the user had written: no step, no box, the rows as they were.
    void filter_dialog_cancel_keeps_the_rows()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {1});
        bool shown = false;
        when_shown<vantrel::FilterDialog>([&shown](vantrel::FilterDialog *dialog) {
            shown = true;
            dialog->ui.filterTextEdit->setPlainText(QStringLiteral("col[price] > 10"));
            dialog->reject();
        });
        const int rows = tab->ui->table_view->model()->rowCount();
        trigger(tab, QStringLiteral("filter_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(shown);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(steps_after_load(tab), 0);
        QCOMPARE(tab->ui->table_view->model()->rowCount(), rows);
    }

    void group_by_dialog_answer_becomes_the_step()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        // A hidden column is offered like the others.
        select_columns(f, tab, {1});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        bool hidden_offered = false;
        QStringList all_offered;
        QStringList numeric_offered;
        vantrel::GroupByDialog::Aggregations chosen;
        QWidget *dialog_parent = nullptr;
        when_shown<vantrel::GroupByDialog>([&](vantrel::GroupByDialog *dialog) {
            dialog_parent = dialog->parentWidget();
            hidden_offered = dialog->ui->groupBy1ComboBox->findText(QStringLiteral("price")) >= 0;
            all_offered = dialog->arr_all_columns;
            numeric_offered = dialog->arr_numeric_columns;
            set_combo(dialog->ui->groupBy1ComboBox, QStringLiteral("city"));
            set_combo(dialog->ui->summary1ComboBox, QStringLiteral("qty"));
            chosen = dialog->get_dialog_output().second;
            press_ok(dialog);
        });
        QSignalSpy told(f.state->statusbar, &QStatusBar::messageChanged);
        trigger(tab, QStringLiteral("groupby_columns_data_prep"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QVERIFY(hidden_offered);
        QCOMPARE(dialog_parent, static_cast<QWidget *>(tab->mainframe()));
        QCOMPARE(all_offered, (QStringList{"city", "price", "qty"}));
        QCOMPARE(numeric_offered, (QStringList{"price", "qty"}));
        const Step step = tab->wsm->step_list().last();
        QCOMPARE(step.step_type, StepType::GROUP_BY);
        // Without a node the group by runs here, and nothing is said about waiting.
        QVERIFY(!step.run_on_node);
        for (const QList<QVariant> &message : std::as_const(told))
            QVERIFY(!message.first().toString().startsWith(QStringLiteral("Waiting for group by result")));
        QCOMPARE(step.param(StepParam::COLUMN_LIST).toStringList(), QStringList{"city"});
        // The dialog's aggregations reach the step as they were chosen, column and codes.
        QCOMPARE(int(chosen.size()), 1);
        QCOMPARE(chosen.front().first, QStringLiteral("qty"));
        QCOMPARE(chosen.front().second.size(), 1);
        QVERIFY(!chosen.front().second.first().isEmpty());
        QCOMPARE(step.param(StepParam::GROUP_BY_AGG_DICT).toList(),
                 (QVariantList{QVariant(QVariantList{QStringLiteral("qty"), QVariant(chosen.front().second)})}));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 4);
        QCOMPARE(column_texts(tab->ui->table_view, 0).size(), 4);

        // Nothing to summarise is a user error.
        when_shown<vantrel::GroupByDialog>([](vantrel::GroupByDialog *dialog) {
            set_combo(dialog->ui->groupBy1ComboBox, QStringLiteral("city"));
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("groupby_columns_analyze"));
        QCOMPARE(f.box_texts(),
                 QStringList{"An error occurred:\n\nPlease select one or more columns to summarize (aggregate)."});
        QCOMPARE(f.box_titles(), QStringList{"Error"});
        QCOMPARE(tab->wsm->step_list().last(), step);
    }

    // The group-by dialog offers the columns of the data in the data's order: a column the user
    // moved in the view is offered where the data has it.
    void group_by_offers_the_columns_in_the_datas_order()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("move_left_column"));
        trigger(tab, QStringLiteral("move_left_column"));
        QCOMPARE(header_texts(tab->ui->table_view), (QStringList{"qty", "city", "price"}));
        QStringList all_offered;
        QStringList numeric_offered;
        bool shown = false;
        when_shown<vantrel::GroupByDialog>([&](vantrel::GroupByDialog *dialog) {
            shown = true;
            all_offered = dialog->arr_all_columns;
            numeric_offered = dialog->arr_numeric_columns;
            dialog->reject();
        });
        trigger(tab, QStringLiteral("groupby_columns_analyze"));
        QVERIFY(shown);
        QCOMPARE(all_offered, (QStringList{"city", "price", "qty"}));
        QCOMPARE(numeric_offered, (QStringList{"price", "qty"}));
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(steps_after_load(tab), 0);
    }

    // A group by puts its key columns first; undoing it brings back the order the user had
    // arranged, also after a redo and a second undo.
    void undoing_a_group_by_brings_back_the_column_order()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("move_left_column"));
        QCOMPARE(header_texts(view), (QStringList{"city", "qty", "price"}));
        const auto group_by_qty = [] {
            when_shown<vantrel::GroupByDialog>([](vantrel::GroupByDialog *dialog) {
                set_combo(dialog->ui->groupBy1ComboBox, QStringLiteral("qty"));
                set_combo(dialog->ui->summary1ComboBox, QStringLiteral("price"));
                press_ok(dialog);
            });
        };
        group_by_qty();
        trigger(tab, QStringLiteral("groupby_columns_data_prep"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(header_texts(view).first(), QStringLiteral("qty"));
        QVERIFY(header_texts(view) != (QStringList{"city", "qty", "price"}));

        trigger(tab, QStringLiteral("undo"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(header_texts(view), (QStringList{"city", "qty", "price"}));
        QCOMPARE(column_texts(view, 0), (QStringList{"Oslo", "Rome", "Lima", "Oslo", "Nice"}));

        trigger(tab, QStringLiteral("redo"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(view->model()->rowCount(), 5);
        QCOMPARE(header_texts(view).first(), QStringLiteral("qty"));
        trigger(tab, QStringLiteral("undo"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(header_texts(view), (QStringList{"city", "qty", "price"}));
        QVERIFY(f.shown.isEmpty());
    }

    // Order, hidden columns and widths come back as they were before a group by, whether the
    // group by is undone or removed in the steps dialog.
    void a_removed_group_by_brings_back_the_column_view_data()
    {
        QTest::addColumn<bool>("through_steps_dialog");
        QTest::newRow("undo") << false;
        QTest::newRow("Remove Step") << true;
    }
    void a_removed_group_by_brings_back_the_column_view()
    {
        QFETCH(bool, through_steps_dialog);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("move_left_column"));
        select_columns(f, tab, {0});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        view->setColumnWidth(2, 230);
        QCOMPARE(model_headers(view), (QStringList{"", "qty", "price"}));
        QCOMPARE(hidden_columns(tab), QStringList{"city"});

        group_by(tab, QStringLiteral("qty"), QStringLiteral("price"));
        QCOMPARE(header_texts(view).first(), QStringLiteral("qty"));
        QCOMPARE(steps_after_load(tab), 1);

        if (through_steps_dialog)
            remove_in_steps_dialog(tab, 1);
        else
            trigger(tab, QStringLiteral("undo"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(steps_after_load(tab), 0);
        QCOMPARE(model_headers(view), (QStringList{"", "qty", "price"}));
        QCOMPARE(hidden_columns(tab), QStringList{"city"});
        QCOMPARE(view->columnWidth(2), 230);
        QCOMPARE(column_texts(view, 1), (QStringList{"3", "1", "7", "2", "4"}));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
    }

    // Undo right after Remove Step brings that step back, with the columns as they were; redo
    // removes it again. A step undone after a group by keeps the grouped columns' arrangement.
    void undo_after_remove_step_brings_the_step_back()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        group_by(tab, QStringLiteral("qty"), QStringLiteral("price"));
        select_columns(f, tab, {1});
        trigger(tab, QStringLiteral("move_left_column"));
        QCOMPARE(header_texts(view).last(), QStringLiteral("qty"));
        select_columns(f, tab, {1});
        trigger(tab, QStringLiteral("sort_desc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const QStringList grouped = header_texts(view);
        QCOMPARE(grouped.size(), 2);
        QCOMPARE(grouped.last(), QStringLiteral("\u2191qty"));
        const QList<Step> steps = tab->wsm->step_list();
        QCOMPARE(steps.size(), 3);
        const QStringList sorted = column_texts(view, 1);
        QCOMPARE(sorted.first(), QStringLiteral("7"));

        remove_in_steps_dialog(tab, 1);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->wsm->step_list(), (QList<Step>{steps[0], steps[2]}));
        QCOMPARE(header_texts(view), (QStringList{"city", "price", "\u2191qty"}));

        trigger(tab, QStringLiteral("undo"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->wsm->step_list(), steps);
        QCOMPARE(header_texts(view), grouped);
        QCOMPARE(column_texts(view, 1), sorted);

        trigger(tab, QStringLiteral("redo"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->wsm->step_list(), (QList<Step>{steps[0], steps[2]}));
        QCOMPARE(header_texts(view), (QStringList{"city", "price", "\u2191qty"}));
        trigger(tab, QStringLiteral("undo"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->wsm->step_list(), steps);

        // Now the sort itself: the grouped columns keep the place the user gave them.
        trigger(tab, QStringLiteral("undo"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->wsm->step_list(), steps.mid(0, 2));
        QCOMPARE(header_texts(view), (QStringList{grouped.first(), "qty"}));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
    }

    // The formula builder typed into as a user would: its accepted text becomes the step.
    void formula_from_the_builder_data()
    {
        QTest::addColumn<QStringList>("typed_lines");
        QTest::addColumn<QString>("new_column");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QStringList>("headers_after");
        QTest::addColumn<QStringList>("last_cells");
        QTest::addColumn<QStringList>("questions");
        QTest::newRow("two lines become one") << QStringList{"  col[price] *", "col[qty] "} << "total" << true
                                              << QVariantMap{{"NEW_COLUMN_NAME", "total"},
                                                             {"FORMULA_EXPRESSION", "col[price] *col[qty]"}}
                                              << QStringList{"city", "price", "qty", "total"}
                                              << QStringList{"37.5", "8", "140", "6.5", "60"} << QStringList{};
        QTest::newRow("existing column overwritten") << QStringList{"col[qty] + 1"} << "qty" << true
                                                     << QVariantMap{{"NEW_COLUMN_NAME", "qty"},
                                                                    {"FORMULA_EXPRESSION", "col[qty] + 1"}}
                                                     << QStringList{"city", "price", "qty"}
                                                     << QStringList{"4", "2", "8", "3", "5"}
                                                     << QStringList{"Overwrite column"};
        // The name is handed on as typed, blanks included.
        QTest::newRow("name with outer blanks") << QStringList{"col[qty] + 1"} << " net qty " << true
                                                << QVariantMap{{"NEW_COLUMN_NAME", " net qty "},
                                                               {"FORMULA_EXPRESSION", "col[qty] + 1"}}
                                                << QStringList{"city", "price", "qty", " net qty "}
                                                << QStringList{"4", "2", "8", "3", "5"} << QStringList{};
        QTest::newRow("cancelled") << QStringList{"col[qty] + 1"} << "more" << false << QVariantMap{}
                                   << QStringList{"city", "price", "qty"} << QStringList{"3", "1", "7", "2", "4"}
                                   << QStringList{};
    }
    void formula_from_the_builder()
    {
        QFETCH(QStringList, typed_lines);
        QFETCH(QString, new_column);
        QFETCH(bool, ok);
        QFETCH(QVariantMap, params);
        QFETCH(QStringList, headers_after);
        QFETCH(QStringList, last_cells);
        QFETCH(QStringList, questions);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        when_shown<vantrel::FormulaDialog>([&](vantrel::FormulaDialog *dialog) {
            for (int i = 0; i < typed_lines.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(dialog->ui->formulaTextEdit, Qt::Key_Return);
                QTest::keyClicks(dialog->ui->formulaTextEdit, typed_lines[i]);
            }
            dialog->ui->newColumnNameLineEdit->clear();
            QTest::keyClicks(dialog->ui->newColumnNameLineEdit, new_column);
            QTest::mouseClick(ok ? dialog->ui->okPushButton : dialog->ui->cancelPushButton, Qt::LeftButton);
        });
        trigger(tab, QStringLiteral("formula"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        if (ok) {
            QCOMPARE(steps_after_load(tab), 1);
            QCOMPARE(tab->wsm->step_list().last().step_type, StepType::RUN_FORMULA);
            QCOMPARE(params_of(tab->wsm->step_list().last()), params);
        } else {
            QCOMPARE(steps_after_load(tab), 0);
            QVERIFY(!tab->has_changes());
            QVERIFY(tab->undo_step_list.isEmpty());
        }
        // Questions are answered Yes.
        QStringList titles;
        for (const ShownBox &box : f.shown)
            titles << box.title;
        QCOMPARE(titles, questions);
        QCOMPARE(header_texts(tab->ui->table_view), headers_after);
        QCOMPARE(column_texts(tab->ui->table_view, int(headers_after.size()) - 1), last_cells);
    }

    // Cancelling the builder keeps an undo history that is already there: a step undone before
    // the builder opened can still be redone after it closed.
    void cancelled_formula_keeps_the_undo_history()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("sort_desc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const QList<Step> sorted = tab->wsm->step_list();
        trigger(tab, QStringLiteral("undo"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(steps_after_load(tab), 0);
        bool builder_shown = false;
        when_shown<vantrel::FormulaDialog>([&builder_shown](vantrel::FormulaDialog *dialog) {
            builder_shown = true;
            QTest::keyClicks(dialog->ui->formulaTextEdit, QStringLiteral("col[qty] + 1"));
            QTest::keyClicks(dialog->ui->newColumnNameLineEdit, QStringLiteral("more"));
            QTest::mouseClick(dialog->ui->cancelPushButton, Qt::LeftButton);
        });
        trigger(tab, QStringLiteral("formula"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(builder_shown);
        QCOMPARE(steps_after_load(tab), 0);
        trigger(tab, QStringLiteral("redo"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(tab->wsm->step_list(), sorted);
        QCOMPARE(column_texts(tab->ui->table_view, 2), (QStringList{"7", "4", "3", "2", "1"}));
    }

    // A formula calling two user-defined functions hands their code on with the step.
    void formula_with_two_user_functions()
    {
        QTemporaryDir udf_dir;
        const QString folder_before = vantrelcore::UdfStore::folder();
        vantrelcore::UdfStore::set_folder(udf_dir.filePath(QStringLiteral("udf")));
        const auto restore = qScopeGuard([&folder_before] { vantrelcore::UdfStore::set_folder(folder_before); });
        QVERIFY(vantrelcore::UdfStore::save(QStringLiteral("udf_a"), QStringLiteral("def udf_a(x):\n    return x\n")));
        QVERIFY(vantrelcore::UdfStore::save(QStringLiteral("udf_b"), QStringLiteral("def udf_b(x):\n    return x * 2\n")));
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        // The builder stands over the main window and works on the worksheet's own table.
        QWidget *builder_parent = nullptr;
        vantrelcore::DataFramePtr builder_df;
        const vantrelcore::DataFramePtr table_before = tab->wsm->ws->df;
        when_shown<vantrel::FormulaDialog>([&](vantrel::FormulaDialog *dialog) {
            builder_parent = dialog->parentWidget();
            builder_df = dialog->df;
            dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("UDF_A(col[qty]) + UDF_B(col[qty])"));
            dialog->ui->newColumnNameLineEdit->setText(QStringLiteral("u"));
            QTest::mouseClick(dialog->ui->okPushButton, Qt::LeftButton);
        });
        trigger(tab, QStringLiteral("formula"));
        QVERIFY(tab->step_thread);
        const Step step = tab->step_thread->step_list.first();
        QCOMPARE(step.step_type, StepType::RUN_FORMULA);
        QCOMPARE(step.param(StepParam::UDF_DEF_CODE_LIST).toStringList(),
                 (QStringList{vantrelcore::UdfStore::get_code(QStringLiteral("udf_a")),
                              vantrelcore::UdfStore::get_code(QStringLiteral("udf_b"))}));
        QCOMPARE(step.step_params.size(), 3);
        QCOMPARE(builder_parent, static_cast<QWidget *>(tab->mainframe()));
        QVERIFY(builder_df);
        QCOMPARE(builder_df.get(), table_before.get());
        QVERIFY(SheetviewFixture::wait_idle(tab));
    }

    void missing_values_for_all_columns_asks_twice()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("gaps.csv"), "a,b\n1,\n,2\n3,4\n"));
        trigger(tab, QStringLiteral("missing"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.shown.size(), 2);
        QCOMPARE(f.shown[1].title, QStringLiteral("Delete missing?"));
        // The technique list never shows without a selection.
        QVERIFY(Prompt::requests().isEmpty());
        QCOMPARE(params_of(tab->wsm->step_list().last()),
                 (QVariantMap{{"HANDLE_MISSING_TECHNIQUE", "delete"},
                              {"COLUMN_LIST", QStringList{}},
                              {"HANDLE_MISSING_CUSTOM_VALUE", QVariant()}}));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 1);
    }

    // What each way through the missing-value questions records: the boxes answered in turn,
    // then the technique chooser and the custom value.
    void missing_value_outcomes_data()
    {
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QList<int>>("box_answers");
        QTest::addColumn<QVariantList>("prompt_answers");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QVariantMap>("params");
        const QList<int> yes_no{QMessageBox::Yes, QMessageBox::No};
        QTest::newRow("all columns, not deleted")
            << QList<int>{} << yes_no << QVariantList{}
            << QStringList{"Handle missing for all columns?", "Delete missing?", "No method selected"} << QVariantMap{};
        QTest::newRow("all columns declined") << QList<int>{} << QList<int>{QMessageBox::No} << QVariantList{}
                                              << QStringList{"Handle missing for all columns?"} << QVariantMap{};
        QTest::newRow("average in select order")
            << QList<int>{1, 0} << QList<int>{} << QVariantList{"Replace missing values with column average"} << QStringList{}
            << QVariantMap{{"HANDLE_MISSING_TECHNIQUE", "average"},
                           {"COLUMN_LIST", QStringList{"b", "a"}},
                           {"HANDLE_MISSING_CUSTOM_VALUE", QVariant()}};
        QTest::newRow("minimum") << QList<int>{1} << QList<int>{} << QVariantList{"Replace missing values with column minimum"}
                                 << QStringList{}
                                 << QVariantMap{{"HANDLE_MISSING_TECHNIQUE", "minimum"},
                                                {"COLUMN_LIST", QStringList{"b"}},
                                                {"HANDLE_MISSING_CUSTOM_VALUE", QVariant()}};
        QTest::newRow("maximum") << QList<int>{0} << QList<int>{} << QVariantList{"Replace missing values with column maximum"}
                                 << QStringList{}
                                 << QVariantMap{{"HANDLE_MISSING_TECHNIQUE", "maximum"},
                                                {"COLUMN_LIST", QStringList{"a"}},
                                                {"HANDLE_MISSING_CUSTOM_VALUE", QVariant()}};
        QTest::newRow("delete in chosen columns")
            << QList<int>{1} << QList<int>{} << QVariantList{"Delete rows with missing values"} << QStringList{}
            << QVariantMap{{"HANDLE_MISSING_TECHNIQUE", "delete"},
                           {"COLUMN_LIST", QStringList{"b"}},
                           {"HANDLE_MISSING_CUSTOM_VALUE", QVariant()}};
        QTest::newRow("custom value as typed")
            << QList<int>{1} << QList<int>{} << QVariantList{"Replace missing values with a custom value", "0"} << QStringList{}
            << QVariantMap{{"HANDLE_MISSING_TECHNIQUE", "custom"},
                           {"COLUMN_LIST", QStringList{"b"}},
                           {"HANDLE_MISSING_CUSTOM_VALUE", "0"}};
        // The emptied value is handed on as it is; the engine refuses an empty custom value.
        QTest::newRow("custom value emptied")
            << QList<int>{1} << QList<int>{} << QVariantList{"Replace missing values with a custom value", ""}
            << QStringList{"Error"} << QVariantMap{};
        QTest::newRow("custom value cancelled")
            << QList<int>{1} << QList<int>{} << QVariantList{"Replace missing values with a custom value", QVariant()}
            << QStringList{} << QVariantMap{};
        QTest::newRow("technique chooser cancelled")
            << QList<int>{1} << QList<int>{} << QVariantList{QVariant()} << QStringList{} << QVariantMap{};
    }
    void missing_value_outcomes()
    {
        QFETCH(QList<int>, columns);
        QFETCH(QList<int>, box_answers);
        QFETCH(QVariantList, prompt_answers);
        QFETCH(QStringList, titles);
        QFETCH(QVariantMap, params);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("gaps.csv"), "a,b\n1,\n,2\n3,4\n"));
        select_columns(f, tab, columns);
        QList<int> answers = box_answers;
        QHash<QString, QImage> pictures;
        vantrel::MsgBox::set_test_handler([&](QMessageBox &box) {
            f.shown.append({box.windowTitle(), box.text(), box.detailedText(), QImage(),
                            box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton,
                            box.standardButtons()});
            pictures.insert(box.windowTitle(), box.iconPixmap().toImage());
            return answers.isEmpty() ? QMessageBox::Ok : QMessageBox::StandardButton(answers.takeFirst());
        });
        queue(prompt_answers);
        trigger(tab, QStringLiteral("missing"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.box_titles(), titles);
        // The two questions default to Yes; the notice says why nothing happens.
        const QHash<QString, std::pair<QString, QMessageBox::StandardButton>> boxes{
            {"Handle missing for all columns?",
             {"No column selected. \n\nWould you like to handle missing values for all columns?", QMessageBox::Yes}},
            {"Delete missing?", {"Would you like to delete all rows that has missing values?", QMessageBox::Yes}},
            {"No method selected",
             {"Since no technique is selected missing values will not be handled.\nPlease select individual columns and "
              "try again",
              QMessageBox::NoButton}}};
        for (const ShownBox &box : std::as_const(f.shown)) {
            if (!boxes.contains(box.title))
                continue;
            QCOMPARE(box.text, boxes.value(box.title).first);
            if (boxes.value(box.title).second != QMessageBox::NoButton) {
                // A question: Yes and No only, Yes on Enter.
                QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
                QCOMPARE(box.default_button, boxes.value(box.title).second);
                QVERIFY(!pictures.value(box.title).isNull());
                QCOMPARE(pictures.value(box.title), tab->alertbox->question_pixmap->toImage());
            } else {
                QCOMPARE(pictures.value(box.title), tab->alertbox->information_pixmap->toImage());
            }
        }
        if (params.isEmpty()) {
            QCOMPARE(steps_after_load(tab), 0);
        } else {
            QCOMPARE(steps_after_load(tab), 1);
            QCOMPARE(params_of(tab->wsm->step_list().last()), params);
        }
        // One input box per answer: a cancelled chooser asks for no custom value.
        QCOMPARE(Prompt::requests().size(), prompt_answers.size());
        if (!columns.isEmpty()) {
            // The technique chooser: six fixed entries, the first current, none to edit.
            const auto chooser = Prompt::requests().first();
            QCOMPARE(chooser.title, QStringLiteral("Handle missing values"));
            QCOMPARE(chooser.label, QStringLiteral("Please select technique:"));
            QCOMPARE(chooser.items,
                     (QStringList{"Delete rows with missing values", "Replace missing values with column average",
                                  "Replace missing values with column minimum", "Replace missing values with column maximum",
                                  "Replace missing values with a custom value",
                                  "Polynomial interpolation (needs to be sorted in natural order)"}));
            QCOMPARE(chooser.value.toInt(), 0);
            QVERIFY(!chooser.editable);
            QCOMPARE(chooser.kind, Prompt::Kind::Item);
            QCOMPARE(chooser.parent, static_cast<QWidget *>(tab->mainframe()));
        }
        // The custom value's box starts on "0", over the main window, showing what is typed.
        if (prompt_answers.size() == 2) {
            QCOMPARE(Prompt::requests().at(1).kind, Prompt::Kind::Text);
            QCOMPARE(Prompt::requests().at(1).parent, static_cast<QWidget *>(tab->mainframe()));
            QCOMPARE(Prompt::requests().at(1).echo_mode, QLineEdit::Normal);
            QCOMPARE(Prompt::requests().at(1).value.toString(), QStringLiteral("0"));
            QCOMPARE(Prompt::requests().at(1).title, QStringLiteral("Handle missing values"));
            QCOMPARE(Prompt::requests().at(1).label,
                     QStringLiteral("Please enter a custom value to replace missing values with:"));
        }
        // An emptied custom value reaches the step as an empty text; the run refuses it.
        if (titles == QStringList{"Error"}) {
            QVERIFY(tab->step_thread);
            QCOMPARE(tab->step_thread->step_list.first().param(StepParam::HANDLE_MISSING_CUSTOM_VALUE), QVariant(QString()));
            QCOMPARE(tab->step_thread->step_list.first().param(StepParam::HANDLE_MISSING_TECHNIQUE).toString(),
                     QStringLiteral("custom"));
        }
    }

    // Only visible selected columns are handled; polynomial interpolation without any cloud
    // offers to set the cloud up and records nothing.
    void missing_values_skip_hidden_columns_and_need_the_cloud()
    {
        NodeFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("gaps.csv"), "a,b,c\n1,,5\n,2,\n3,4,6\n"));
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        auto list = tab->wsm->col_view_stat_list();
        for (auto &stat : list) {
            stat.is_selected = stat.col_name != QLatin1String("b");
            stat.select_order = stat.col_name == QLatin1String("a") ? 0 : stat.col_name == QLatin1String("c") ? 1 : -1;
        }
        tab->wsm->set_col_view_stat_list(list);
        queue({"Replace missing values with column average"});
        trigger(tab, QStringLiteral("missing"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(params_of(tab->wsm->step_list().last()).value(QStringLiteral("COLUMN_LIST")).toStringList(),
                 QStringList{"a"});

        select_columns(f, tab, {0});
        f.answer = QMessageBox::No;
        queue({QStringLiteral("Polynomial interpolation (needs to be sorted in natural order)")});
        trigger(tab, QStringLiteral("missing"));
        QCOMPARE(f.box_titles(), QStringList{"Cloud required"});
        QCOMPARE(steps_after_load(tab), 1);
    }

    // The application state lists the worksheets of every open worksheet tab, the asking tab's
    // own included; a closed tab's worksheet leaves the list.
    void application_state_lists_the_open_worksheets()
    {
        SheetviewFixture f;
        QVERIFY(f.state->get_active_wsm_list().isEmpty());
        WSTab *left = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QCOMPARE(f.state->get_active_wsm_list(), runtimecontext::AppState::WsmList{left->wsm});
        WSTab *right = f.open_loaded(f.write_csv(QStringLiteral("towns.csv"), "city,country\nOslo,NO\n"), QStringLiteral("towns"));
        QCOMPARE(f.state->get_active_wsm_list(), (runtimecontext::AppState::WsmList{left->wsm, right->wsm}));
        right->delete_();
        QTRY_VERIFY_WITH_TIMEOUT(right->deleted && (!right->clean_up_thread || testsupport::job_ended(right->clean_up_thread)), 10000);
        QCOMPARE(f.state->get_active_wsm_list(), runtimecontext::AppState::WsmList{left->wsm});
        // With one worksheet left, a join has nothing to join with.
        trigger(left, QStringLiteral("join"));
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nPlease open another worksheet to join with."});
    }

    void join_with_another_worksheet()
    {
        SheetviewFixture f;
        WSTab *left = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        // One worksheet open: refused before any dialog.
        trigger(left, QStringLiteral("join"));
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nPlease open another worksheet to join with."});
        f.shown.clear();
        f.open_loaded(f.write_csv(QStringLiteral("towns.csv"), "city,country\nOslo,NO\nRome,IT\n"), QStringLiteral("towns"));
        select_columns(f, left, {0});
        when_shown<vantrel::JoinDialog>([](vantrel::JoinDialog *dialog) {
            dialog->ui->right_ws_combo->setCurrentIndex(1);
            set_combo(dialog->ui->right_col_combo, QStringLiteral("city"));
            set_combo(dialog->ui->join_technique_combo, QStringLiteral("Inner (Intersection)"));
            press_ok(dialog);
        });
        trigger(left, QStringLiteral("join"));
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("Starting join sales with towns"));
        QVERIFY(SheetviewFixture::wait_idle(left));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        const Step step = left->wsm->step_list().last();
        QCOMPARE(step.step_type, StepType::JOIN);
        QCOMPARE(step.param(StepParam::JOIN_TECHNIQUE).toString(), QStringLiteral("inner"));
        QCOMPARE(step.param(StepParam::LEFT_KEY_COLUMN_NAME).toString(), QStringLiteral("city"));
        QCOMPARE(step.param(StepParam::RIGHT_WS_NAME).toString(), QStringLiteral("towns"));
        QCOMPARE(step.param(StepParam::JOIN_SUFFIX_FOR_OVERLAP).toString(), QStringLiteral("_right"));
        QCOMPARE(header_texts(left->ui->table_view).last(), QStringLiteral("country"));
        QCOMPARE(left->ui->table_view->model()->rowCount(), 3);
    }

    // A right worksheet loaded from a local file is handed to the join from memory, with the
    // data it was loaded with, not the data its own steps left; a replay joins the same rows.
    void join_hands_on_the_right_worksheet_as_loaded()
    {
        SheetviewFixture f;
        WSTab *left = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        WSTab *right =
            f.open_loaded(f.write_csv(QStringLiteral("towns.csv"), "city,country\nOslo,NO\nRome,IT\n"), QStringLiteral("towns"));
        right->_run_step(Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[country] == 'NO'")}}));
        QVERIFY(SheetviewFixture::wait_idle(right));
        QCOMPARE(right->wsm->df()->row_count(), int64_t(1));
        select_columns(f, left, {0});
        answer_join_on_city();
        trigger(left, QStringLiteral("join"));
        QVERIFY(SheetviewFixture::wait_idle(left));
        const Step step = left->wsm->step_list().last();
        QCOMPARE(step.step_type, StepType::JOIN);
        QCOMPARE(step.param(StepParam::JOIN_TECHNIQUE).toString(), QStringLiteral("left"));
        QCOMPARE(step.param(StepParam::RIGHT_WS_UUID).toString(), right->wsm->ws->ws_uuid);
        const auto source = std::dynamic_pointer_cast<vantrelcore::InMemoryConnConf>(
            vantrelcore::ConnConfFactory::create_or_get(step.param(StepParam::CONN_CONF)));
        QVERIFY(source);
        QCOMPARE(source->df, right->wsm->ws->original_df);
        QCOMPARE(source->df->row_count(), int64_t(2));
        // It keeps the worksheet id of the file configuration it stands in for.
        QCOMPARE(source->ws_uuid, vantrelcore::ConnConfFactory::create_or_get(
                                      right->wsm->step_list().first().param(StepParam::CONN_CONF))->ws_uuid);
        // The join shows the right rows as loaded: Rome, which the filter took off the right
        // worksheet, still finds its country.
        QTableView *view = left->ui->table_view;
        const int country = int(model_headers(view).indexOf(QStringLiteral("country")));
        QVERIFY(country >= 0);
        const QStringList joined = column_texts(view, country);
        QCOMPARE(joined.mid(0, 2), (QStringList{"NO", "IT"}));
        // With the right worksheet closed, an undo replays the join from the start: same rows.
        right->delete_();
        QTRY_VERIFY_WITH_TIMEOUT(right->deleted && (!right->clean_up_thread || testsupport::job_ended(right->clean_up_thread)), 10000);
        select_columns(f, left, {2});
        trigger(left, QStringLiteral("sort_desc"));
        QVERIFY(SheetviewFixture::wait_idle(left));
        trigger(left, QStringLiteral("undo"));
        QVERIFY(SheetviewFixture::wait_idle(left));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(left->wsm->step_list().last().step_type, StepType::JOIN);
        QCOMPARE(column_texts(view, country), joined);
    }

    // What the dialog's choices become: the technique's first word in lower case, an empty
    // suffix as "_right" and blanks as typed, a cross join without key columns after one
    // question on PANDAS and two on another engine, a right join on a RAPIDS engine after its
    // warning, the summary column as ticked under the advanced options, the engine configuration
    // only when the worksheet has one.
    void join_records_the_dialog_choices_data()
    {
        QTest::addColumn<QString>("technique_text");
        QTest::addColumn<QString>("suffix");  // null: left as the dialog has it
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("technique");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("suffix_recorded");
        QTest::addColumn<bool>("summary");  // "Add summary column" ticked
        QTest::newRow("right, emptied suffix") << "Right" << "" << "" << 0 << "right" << "city" << "_right" << false;
        QTest::newRow("left, blanks as suffix") << "Left (Default)" << "  " << "" << 0 << "left" << "city" << "  " << false;
        QTest::newRow("inner with a summary column")
            << "Inner (Intersection)" << QString() << "" << 0 << "inner" << "city" << "_right" << true;
        QTest::newRow("cross on PANDAS") << "Cross (Cartesian)" << QString() << "PANDAS" << 1 << "cross" << "" << "_right"
                                         << false;
        QTest::newRow("cross on DASK") << "Cross (Cartesian)" << QString() << "DASK" << 2 << "cross" << "" << "_right" << true;
        // Yes to the engine's warning goes on with the join.
        QTest::newRow("right on RAPIDS, tried") << "Right" << QString() << "RAPIDS" << 1 << "right" << "city" << "_right" << false;
        QTest::newRow("right on RAPIDS_DASK, tried")
            << "Right" << QString() << "RAPIDS_DASK" << 1 << "right" << "city" << "_right" << false;
    }
    void join_records_the_dialog_choices()
    {
        QFETCH(QString, technique_text);
        QFETCH(QString, suffix);
        QFETCH(QString, engine);
        QFETCH(int, questions);
        QFETCH(QString, technique);
        QFETCH(QString, key);
        QFETCH(QString, suffix_recorded);
        QFETCH(bool, summary);
        SheetviewFixture f;
        WSTab *left = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.open_loaded(f.write_csv(QStringLiteral("towns.csv"), "city,country\nOslo,NO\n"), QStringLiteral("towns"));
        if (engine == QLatin1String("PANDAS"))
            left->node_eng_conf = std::make_shared<vantrelcore::PandasEngConf>();
        else if (engine == QLatin1String("DASK"))
            left->node_eng_conf = std::make_shared<vantrelcore::DaskEngConf>();
        else if (engine == QLatin1String("RAPIDS"))
            left->node_eng_conf = std::make_shared<vantrelcore::RapidsEngConf>();
        else if (engine == QLatin1String("RAPIDS_DASK"))
            left->node_eng_conf = std::make_shared<vantrelcore::RapidsDaskEngConf>();
        select_columns(f, left, {0});
        f.answer = QMessageBox::Yes;
        bool ticked = false;
        QWidget *dialog_parent = nullptr;
        when_shown<vantrel::JoinDialog>([=, &ticked, &dialog_parent](vantrel::JoinDialog *dialog) {
            dialog_parent = dialog->parentWidget();
            dialog->ui->right_ws_combo->setCurrentIndex(1);
            set_combo(dialog->ui->right_col_combo, QStringLiteral("city"));
            set_combo(dialog->ui->join_technique_combo, technique_text);
            if (!suffix.isNull())
                dialog->ui->suffix_edit->setText(suffix);
            if (summary) {
                // The check box sits under the advanced options, which start folded.
                QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
                dialog->layout()->activate();
                // On the box itself: the check box is wider than its text.
                QCheckBox *check = dialog->ui->add_summary_check;
                QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
            }
            ticked = dialog->ui->add_summary_check->isChecked();
            press_ok(dialog);
        });
        trigger(left, QStringLiteral("join"));
        QVERIFY(SheetviewFixture::wait_idle(left));
        QCOMPARE(dialog_parent, static_cast<QWidget *>(left->mainframe()));
        QCOMPARE(f.box_titles(),
                 QStringList(questions, technique == QLatin1String("right") ? QStringLiteral("Right Join?") : QStringLiteral("Cross Join?")));
        QCOMPARE(steps_after_load(left), 1);
        const Step step = left->wsm->step_list().last();
        QCOMPARE(step.param(StepParam::JOIN_TECHNIQUE).toString(), technique);
        QCOMPARE(step.param(StepParam::LEFT_KEY_COLUMN_NAME).toString(), key);
        QCOMPARE(step.param(StepParam::RIGHT_KEY_COLUMN_NAME).toString(), key);
        QCOMPARE(step.param(StepParam::JOIN_SUFFIX_FOR_OVERLAP).toString(), suffix_recorded);
        QCOMPARE(ticked, summary);
        QVERIFY(step.has(StepParam::JOIN_SUMMARY_COLUMN));
        QCOMPARE(step.param(StepParam::JOIN_SUMMARY_COLUMN).toBool(), summary);
        QCOMPARE(step.has(StepParam::NODE_ENG_CONF), !engine.isEmpty());
    }

    // The left key starts on the first selected column in select order, or on nothing; a right
    // worksheet exported earlier is read from where it went; one without its loaded data gives
    // its current data; a cross join without a right worksheet records nothing; the status names
    // the left worksheet in full.
    void join_sources_and_presets()
    {
        SheetviewFixture f;
        const QString long_name = QStringLiteral("quarterly_sales_of_every_region_2024");
        WSTab *left = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV), long_name);
        WSTab *right =
            f.open_loaded(f.write_csv(QStringLiteral("towns.csv"), "city,country\nOslo,NO\nRome,IT\n"), QStringLiteral("towns"));
        QString preset;
        const auto read_preset = [&preset](bool ok) {
            when_shown<vantrel::JoinDialog>([&preset, ok](vantrel::JoinDialog *dialog) {
                preset = dialog->ui->left_col_combo->currentData().toString();
                if (!ok) {
                    dialog->reject();
                    return;
                }
                dialog->ui->right_ws_combo->setCurrentIndex(1);
                set_combo(dialog->ui->right_col_combo, QStringLiteral("city"));
                press_ok(dialog);
            });
        };
        select_columns(f, left, {2, 0});
        read_preset(false);
        trigger(left, QStringLiteral("join"));
        QCOMPARE(preset, QStringLiteral("qty"));
        left->clear_selection();
        read_preset(false);
        trigger(left, QStringLiteral("join"));
        QCOMPARE(preset, QString());
        QCOMPARE(steps_after_load(left), 0);

        // No loaded data kept: the current (filtered) data goes to the join.
        right->_run_step(Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[country] == 'NO'")}}));
        QVERIFY(SheetviewFixture::wait_idle(right));
        right->wsm->ws->original_df = nullptr;
        select_columns(f, left, {0});
        read_preset(true);
        trigger(left, QStringLiteral("join"));
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("Starting join ") + long_name + QStringLiteral(" with towns"));
        QVERIFY(left->step_thread);
        QCOMPARE(left->step_thread->success_msg, QStringLiteral("Join ") + long_name + QStringLiteral(" with towns finished."));
        QVERIFY(SheetviewFixture::wait_idle(left));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        const auto source = std::dynamic_pointer_cast<vantrelcore::InMemoryConnConf>(
            vantrelcore::ConnConfFactory::create_or_get(left->wsm->step_list().last().param(StepParam::CONN_CONF)));
        QVERIFY(source);
        QCOMPARE(source->df, right->wsm->df());

        // Exported to a node file: read from there, which a local worksheet cannot join.
        right->wsm->ws->export_data_step = Step(StepType::SAVE, {{StepParam::CONN_CONF, QVariant::fromValue(vantrel::ConnConfPtr(
                                                                  std::make_shared<vantrelcore::NodeFileConnConf>(
                                                                      QStringLiteral("data/towns.csv"))))}});
        select_columns(f, left, {0});
        read_preset(true);
        trigger(left, QStringLiteral("join"));
        QCOMPARE(f.box_texts().size(), 1);
        QVERIFY(f.box_texts().first().contains(QStringLiteral("Since Right worksheet is loaded using a Cloud Node")));
        QCOMPARE(steps_after_load(left), 1);
        f.shown.clear();

        // A cross join confirmed on the "Please Select" entry.
        f.answer = QMessageBox::Yes;
        when_shown<vantrel::JoinDialog>([](vantrel::JoinDialog *dialog) {
            dialog->ui->right_ws_combo->setCurrentIndex(0);
            set_combo(dialog->ui->join_technique_combo, QStringLiteral("Cross (Cartesian)"));
            press_ok(dialog);
        });
        trigger(left, QStringLiteral("join"));
        QVERIFY(SheetviewFixture::wait_idle(left));
        QCOMPARE(steps_after_load(left), 1);
        QCOMPARE(f.box_titles().last(), QStringLiteral("Error"));
        QCOMPARE(f.box_texts().last(), QStringLiteral("An error occurred:\n\nPlease select a worksheet to join with."));
    }

    // A worksheet whose name was set longer than its tab can show (as a rename does): the dialog
    // finds it under its full name, so its columns are the left keys, with the selected one
    // preset, and it is not offered as a worksheet to join with; the join's messages name it in
    // full, not as its tab shows it.
    void join_of_a_worksheet_named_longer_than_its_tab()
    {
        SheetviewFixture f;
        const QString long_name = QStringLiteral("quarterly_sales_of_every_region_2024");
        WSTab *left = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.open_loaded(f.write_csv(QStringLiteral("towns.csv"), "city,country\nOslo,NO\nRome,IT\n"), QStringLiteral("towns"));
        left->set_tab_name(long_name);
        QCOMPARE(left->tab_name(), QStringLiteral("quarterly_sales_of..egion_2024"));
        QCOMPARE(left->wsm->tab_name, long_name);
        select_columns(f, left, {0});
        QString preset;
        QStringList left_keys;
        QVariantList offered;
        when_shown<vantrel::JoinDialog>([&](vantrel::JoinDialog *dialog) {
            preset = dialog->ui->left_col_combo->currentData().toString();
            for (int i = 0; i < dialog->ui->left_col_combo->count(); ++i)
                left_keys << dialog->ui->left_col_combo->itemData(i).toString();
            for (int i = 0; i < dialog->ui->right_ws_combo->count(); ++i)
                offered << dialog->ui->right_ws_combo->itemData(i);
            dialog->ui->right_ws_combo->setCurrentIndex(dialog->ui->right_ws_combo->findData(QStringLiteral("towns")));
            set_combo(dialog->ui->right_col_combo, QStringLiteral("city"));
            set_combo(dialog->ui->join_technique_combo, QStringLiteral("Inner (Intersection)"));
            press_ok(dialog);
        });
        trigger(left, QStringLiteral("join"));
        QCOMPARE(preset, QStringLiteral("city"));
        QCOMPARE(left_keys, (QStringList{"", "city", "price", "qty"}));
        QCOMPARE(offered, (QVariantList{QVariant(), QStringLiteral("towns")}));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("Starting join ") + long_name + QStringLiteral(" with towns"));
        QVERIFY(left->step_thread);
        QCOMPARE(left->step_thread->success_msg, QStringLiteral("Join ") + long_name + QStringLiteral(" with towns finished."));
        QVERIFY(SheetviewFixture::wait_idle(left));
        const Step step = left->wsm->step_list().last();
        QCOMPARE(step.step_type, StepType::JOIN);
        QCOMPARE(step.param(StepParam::LEFT_KEY_COLUMN_NAME).toString(), QStringLiteral("city"));
        QCOMPARE(step.param(StepParam::RIGHT_KEY_COLUMN_NAME).toString(), QStringLiteral("city"));
        QCOMPARE(step.param(StepParam::JOIN_TECHNIQUE).toString(), QStringLiteral("inner"));
        QCOMPARE(step.param(StepParam::RIGHT_WS_NAME).toString(), QStringLiteral("towns"));
        QCOMPARE(header_texts(left->ui->table_view).last(), QStringLiteral("country"));
    }

    // A right worksheet whose recorded source is empty names no source: the search passes over
    // it (an export step's empty destination does not fall back to the load step) and the join
    // ends with the user error, recording nothing.
    void join_passes_over_an_empty_source_data()
    {
        QTest::addColumn<QVariant>("conn_conf");
        QTest::newRow("empty dictionary") << QVariant(QVariantMap{});
        QTest::newRow("empty text") << QVariant(QString());
        QTest::newRow("empty text, not null") << QVariant(QStringLiteral(""));
        QTest::newRow("no configuration") << QVariant::fromValue(vantrel::ConnConfPtr());
    }
    void join_passes_over_an_empty_source()
    {
        QFETCH(QVariant, conn_conf);
        SheetviewFixture f;
        WSTab *left = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        WSTab *right = f.open_loaded(f.write_csv(QStringLiteral("towns.csv"), "city,country\nOslo,NO\n"), QStringLiteral("towns"));
        right->wsm->ws->export_data_step = Step(StepType::SAVE, {{StepParam::CONN_CONF, conn_conf}});
        select_columns(f, left, {0});
        answer_join_on_city();
        trigger(left, QStringLiteral("join"));
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nPlease select a worksheet to join with."});
        QVERIFY(!left->step_thread);
        QCOMPARE(steps_after_load(left), 0);
        QVERIFY(left->ready());
    }

    // The join's refusals after its dialog: a missing key column, a declined cross join, and a
    // right worksheet that only a node can read joined to a local one. Nothing is recorded.
    void join_refusals_data()
    {
        QTest::addColumn<int>("left_column");  // -1: none selected
        QTest::addColumn<QString>("right_column");
        QTest::addColumn<QString>("technique");
        QTest::addColumn<QString>("right_source");  // "": the local file it was loaded from
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("left_source");   // "": the local file it was loaded from
        QTest::addColumn<QString>("engine");  // the left tab's engine; "" none
        QTest::newRow("no left key") << -1 << "city" << "Inner (Intersection)" << ""
                                     << QStringList{"An error occurred:\n\nPlease select left worksheet column to join on"}
                                     << "" << "";
        QTest::newRow("no right key") << 1 << "" << "Left (Default)" << ""
                                      << QStringList{"An error occurred:\n\nPlease select right worksheet column to join on"}
                                      << "" << "";
        QTest::newRow("cross join declined")
            << -1 << "" << "Cross (Cartesian)" << ""
            << QStringList{"Cross (Cartesian) join is rarely used and will result in:\n( left rows count x right row count )\n"
                           "number of rows, and quite often it will be too big to fit in memory.\n\nWould you like to continue "
                           "with cross join operation?"}
            << "" << "";
        // Node files, object storage and databases are all read through a node.
        const QString right_refused =
            QStringLiteral("An error occurred:\n\nSince Right worksheet is loaded using a Cloud Node, left worksheet also "
                           "needs to be read using Cloud Node.\n\nPlease consider temporarily uploading it to a cloud "
                           "location. Such as: Node file, S3 etc.");
        const QString left_refused =
            QStringLiteral("An error occurred:\n\nSince Left worksheet is loaded using a Cloud Node, Right worksheet also "
                           "needs to be read using Cloud Node.\n\nPlease consider temporarily uploading the file to a "
                           "cloud location. Such as: Node file, S3 etc.");
        for (const char *source : {"node file", "object storage", "database"}) {
            QTest::addRow("right worksheet read by a node from %s", source)
                << 0 << "city" << "Inner (Intersection)" << QString::fromLatin1(source) << QStringList{right_refused} << ""
                << "";
            QTest::addRow("left worksheet read by a node from %s", source)
                << 0 << "city" << "Inner (Intersection)" << "" << QStringList{left_refused} << QString::fromLatin1(source)
                << "";
        }
        // Asked before the key columns are looked at.
        QTest::newRow("right join on RAPIDS declined")
            << -1 << "" << "Right" << ""
            << QStringList{"RAPIDS might not execute right join..\n\nWould you like to try it anyways?"} << "" << "RAPIDS";
        QTest::newRow("right join on RAPIDS_DASK declined")
            << -1 << "" << "Right" << ""
            << QStringList{"RAPIDS_DASK might not execute right join..\n\nWould you like to try it anyways?"} << ""
            << "RAPIDS_DASK";
        QTest::newRow("right join on DASK") << -1 << "" << "Right" << ""
                                            << QStringList{"An error occurred:\n\nPlease select left worksheet column to join on"}
                                            << "" << "DASK";
        // The engine question comes first; declined, nothing else is asked.
        QTest::newRow("cross join on DASK declined")
            << 0 << "city" << "Cross (Cartesian)" << ""
            << QStringList{"DASK engine might not execute Cross (Cartesian) join\n\nWould you like to try it anyways?"}
            << "" << "DASK";
    }
    void join_refusals()
    {
        QFETCH(int, left_column);
        QFETCH(QString, right_column);
        QFETCH(QString, technique);
        QFETCH(QString, right_source);
        QFETCH(QStringList, texts);
        QFETCH(QString, left_source);
        QFETCH(QString, engine);
        SheetviewFixture f;
        WSTab *left = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        WSTab *right = f.open_loaded(f.write_csv(QStringLiteral("towns.csv"), "city,country\nOslo,NO\n"), QStringLiteral("towns"));
        if (!left_source.isEmpty())
            left->conn_conf = node_read_source(left_source);
        if (engine == QLatin1String("RAPIDS"))
            left->node_eng_conf = std::make_shared<vantrelcore::RapidsEngConf>();
        else if (engine == QLatin1String("RAPIDS_DASK"))
            left->node_eng_conf = std::make_shared<vantrelcore::RapidsDaskEngConf>();
        else if (engine == QLatin1String("DASK"))
            left->node_eng_conf = std::make_shared<vantrelcore::DaskEngConf>();
        if (!right_source.isEmpty())
            right->wsm->ws->step_list.first().step_params[StepParam::CONN_CONF] =
                QVariant::fromValue(node_read_source(right_source));
        if (left_column >= 0)
            select_columns(f, left, {left_column});
        f.answer = QMessageBox::No;
        when_shown<vantrel::JoinDialog>([=](vantrel::JoinDialog *dialog) {
            dialog->ui->right_ws_combo->setCurrentIndex(1);
            if (!right_column.isEmpty())
                set_combo(dialog->ui->right_col_combo, right_column);
            set_combo(dialog->ui->join_technique_combo, technique);
            press_ok(dialog);
        });
        trigger(left, QStringLiteral("join"));
        QCOMPARE(f.box_texts(), texts);
        // Refusals are errors; the questions carry their own titles and default to No.
        for (const ShownBox &box : std::as_const(f.shown)) {
            if (box.text.startsWith(QLatin1String("An error occurred:"))) {
                QCOMPARE(box.title, QStringLiteral("Error"));
                continue;
            }
            QCOMPARE(box.title, technique == QLatin1String("Right") ? QStringLiteral("Right Join?") : QStringLiteral("Cross Join?"));
            QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(box.default_button, QMessageBox::No);
        }
        QCOMPARE(steps_after_load(left), 0);
        QVERIFY(left->ready());
    }

    // Two worksheets that a node reads are not refused, whatever sources they come from: the
    // join is handed to the step runner.
    void join_of_two_node_read_worksheets_goes_ahead_data()
    {
        QTest::addColumn<QString>("left_source");
        QTest::addColumn<QString>("right_source");
        QTest::newRow("node files") << "node file" << "node file";
        QTest::newRow("node file with object storage") << "node file" << "object storage";
        QTest::newRow("object storage with a database") << "object storage" << "database";
        QTest::newRow("database with a node file") << "database" << "node file";
    }
    void join_of_two_node_read_worksheets_goes_ahead()
    {
        QFETCH(QString, left_source);
        QFETCH(QString, right_source);
        SheetviewFixture f;
        WSTab *left = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        WSTab *right = f.open_loaded(f.write_csv(QStringLiteral("towns.csv"), "city,country\nOslo,NO\n"), QStringLiteral("towns"));
        left->conn_conf = node_read_source(left_source);
        right->wsm->ws->step_list.first().step_params[StepParam::CONN_CONF] = QVariant::fromValue(node_read_source(right_source));
        select_columns(f, left, {0});
        answer_join_on_city();
        trigger(left, QStringLiteral("join"));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("Starting join sales with towns"));
        QVERIFY(left->step_thread);
        QCOMPARE(left->step_thread->success_msg, QStringLiteral("Join sales with towns finished."));
        QVERIFY(SheetviewFixture::wait_idle(left));
    }

    // Data held in memory (a quick statistics worksheet, a pivot) is read by the application as
    // a local file is: it joins a local worksheet in either place, is refused beside one a node
    // reads, and as the right worksheet it is joined through its own in-memory source, which
    // is not swapped for a copy of the worksheet's data.
    void join_with_data_held_in_memory_data()
    {
        QTest::addColumn<QString>("left_source");   // "file", "memory" or "node"
        QTest::addColumn<QString>("right_source");  // "file" or "memory"
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("right from memory") << "file" << "memory" << QStringList{};
        QTest::newRow("left from memory") << "memory" << "file" << QStringList{};
        QTest::newRow("both from memory") << "memory" << "memory" << QStringList{};
        QTest::newRow("left read by a node, right from memory")
            << "node" << "memory"
            << QStringList{"An error occurred:\n\nSince Left worksheet is loaded using a Cloud Node, Right worksheet also "
                           "needs to be read using Cloud Node.\n\nPlease consider temporarily uploading the file to a "
                           "cloud location. Such as: Node file, S3 etc."};
    }
    void join_with_data_held_in_memory()
    {
        QFETCH(QString, left_source);
        QFETCH(QString, right_source);
        QFETCH(QStringList, texts);
        SheetviewFixture f;
        WSTab *left = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        WSTab *right = f.open_loaded(f.write_csv(QStringLiteral("towns.csv"), "city,country\nOslo,NO\nRome,IT\n"),
                                     QStringLiteral("towns"));
        if (left_source == QLatin1String("memory"))
            left->conn_conf = std::make_shared<vantrelcore::InMemoryConnConf>(left->wsm->df(), left->wsm->ws->ws_uuid);
        else if (left_source == QLatin1String("node"))
            left->conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv"));
        vantrel::ConnConfPtr held;
        if (right_source == QLatin1String("memory")) {
            held = std::make_shared<vantrelcore::InMemoryConnConf>(right->wsm->df(), right->wsm->ws->ws_uuid);
            right->wsm->ws->step_list.first().step_params[StepParam::CONN_CONF] = QVariant::fromValue(held);
        }
        select_columns(f, left, {0});
        answer_join_on_city();
        trigger(left, QStringLiteral("join"));
        QCOMPARE(f.box_texts(), texts);
        if (!texts.isEmpty()) {
            QVERIFY(!left->step_thread);
            QCOMPARE(steps_after_load(left), 0);
            return;
        }
        QVERIFY(left->step_thread);
        QVERIFY(SheetviewFixture::wait_idle(left));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        const Step step = left->wsm->step_list().last();
        QCOMPARE(step.step_type, StepType::JOIN);
        const vantrel::ConnConfPtr source = vantrelcore::ConnConfFactory::create_or_get(step.param(StepParam::CONN_CONF));
        QCOMPARE(source->conn_type, vantrelcore::VTLConn::IN_MEMORY);
        if (held)
            QCOMPARE(source, held);
        else
            QCOMPARE(std::static_pointer_cast<vantrelcore::InMemoryConnConf>(source)->df, right->wsm->ws->original_df);
        QCOMPARE(header_texts(left->ui->table_view).last(), QStringLiteral("country"));
    }

    // Selected columns in select order; a missing value and an empty text are empty fields, a
    // value holding a tab, a quote or a line break is quoted with its quotes doubled.
    void copy_writes_tab_separated_rows()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(
            f.write_csv(QStringLiteral("copy.csv"), "a,b,c\n\"x\ty\",1,\n\"q\"\"r\",2,z\n\"\",3,\"l1\nl2\"\n"));
        QVERIFY(!tab->wsm->df()->column(QStringLiteral("a"))->is_null(2));
        select_columns(f, tab, {2, 0});
        tab->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("c\ta\n\t\"x\ty\"\nz\t\"q\"\"r\"\n\"l1\nl2\"\t\n"));
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("3 rows and 2 columns copied to the clipboard"));
        tab->clear_selection();
        tab->copy();
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("a\tb\tc\n")));
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("3 rows copied to the clipboard"));
    }

    // Hidden columns that are selected together with visible ones are not copied: the copy
    // takes the selected visible columns, and counts only them. With only hidden columns
    // selected, the whole worksheet is copied.
    void copy_leaves_out_hidden_selected_columns_data()
    {
        QTest::addColumn<bool>("visible_too");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        QTest::newRow("visible and hidden selected")
            << true << "a\td\n1\t4\n" << "1 rows and 2 columns copied to the clipboard";
        QTest::newRow("only hidden selected") << false << "a\tb\tc\td\n1\t2\t3\t4\n" << "1 rows copied to the clipboard";
    }
    void copy_leaves_out_hidden_selected_columns()
    {
        QFETCH(bool, visible_too);
        QFETCH(QString, text);
        QFETCH(QString, status);
        SheetviewFixture f;
        QStringList after_shift;
        WSTab *tab = four_columns_with_the_middle_hidden(f, visible_too, &after_shift);
        QCOMPARE(after_shift, (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(tab->get_selected_columns(false, false), (visible_too ? after_shift : QStringList{"b", "c"}));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        tab->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QCOMPARE(f.state->statusbar->currentMessage(), status);
        QVERIFY(f.shown.isEmpty());
    }

    // Above the copy limit the user is asked how many rows to copy, the limit proposed; at the
    // limit the whole worksheet is copied without a question.
    void copy_of_a_long_worksheet_asks_for_the_rows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("second_selected");  // only the column "m" selected
        QTest::newRow("proposal taken") << 100001 << QVariant(100000) << "100000 rows copied to the clipboard" << false;
        QTest::newRow("full count entered") << 100001 << QVariant(100001) << "100001 rows copied to the clipboard" << false;
        QTest::newRow("cancelled") << 100001 << QVariant() << "" << false;
        QTest::newRow("at the limit, no question") << 100000 << QVariant() << "100000 rows copied to the clipboard" << false;
        // The selected column alone, cut to the rows asked for.
        QTest::newRow("proposal taken, one column selected")
            << 100001 << QVariant(100000) << "100000 rows and 1 columns copied to the clipboard" << true;
        QTest::newRow("fewer rows, one column selected")
            << 100001 << QVariant(2500) << "2500 rows and 1 columns copied to the clipboard" << true;
    }
    void copy_of_a_long_worksheet_asks_for_the_rows()
    {
        QFETCH(int, rows);
        QFETCH(QVariant, answer);
        QFETCH(QString, status);
        QFETCH(bool, second_selected);
        SheetviewFixture f;
        // Each row holds its own position in "n" and its negative in "m", so that the copied
        // text shows which rows and which column it took.
        QByteArray csv = "n,m\n";
        for (int i = 0; i < rows; ++i)
            csv += QByteArray::number(i) + ',' + QByteArray::number(-i) + '\n';
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("long.csv"), csv));
        QCOMPARE(tab->wsm->df()->row_count(), int64_t(rows));
        if (second_selected)
            select_columns(f, tab, {1});
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        f.state->statusbar->clearMessage();
        const bool asks = rows > 100000;
        if (asks)
            queue({answer});
        tab->copy();
        const auto asked = Prompt::requests();
        QCOMPARE(asked.size(), asks ? 1 : 0);
        if (asks) {
            QCOMPARE(asked.first().title, QStringLiteral("Copy Worksheet content"));
            QCOMPARE(asked.first().label, QStringLiteral("Worksheet has 100001 rows.\nHow many would you like to copy?"));
            QCOMPARE(asked.first().value.toInt(), 100000);
            QCOMPARE(asked.first().minimum.toInt(), 1);
            QCOMPARE(asked.first().maximum.toInt(), 100001);
            QCOMPARE(asked.first().step.toInt(), 1000);
            QCOMPARE(asked.first().parent, static_cast<QWidget *>(tab->mainframe()));
        }
        if (status.isEmpty()) {
            // Cancelled: nothing copied and nothing said.
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            QCOMPARE(f.state->statusbar->currentMessage(), QString());
        } else {
            // The first rows, in the data's order: the header, then rows 0 to copied - 1.
            const int copied = status.section(QLatin1Char(' '), 0, 0).toInt();
            const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
            const auto line_of = [second_selected](int i) {
                return second_selected ? QString::number(-i) : QString::number(i) + QLatin1Char('\t') + QString::number(-i);
            };
            QCOMPARE(lines.size(), copied + 2);
            QCOMPARE(lines.at(0), second_selected ? QStringLiteral("m") : QStringLiteral("n\tm"));
            QCOMPARE(lines.at(1), line_of(0));
            QCOMPARE(lines.at(2), line_of(1));
            QCOMPARE(lines.at(copied), line_of(copied - 1));
            QCOMPARE(lines.last(), QString());
            QCOMPARE(f.state->statusbar->currentMessage(), status);
        }
    }

    // With no column selected every column is copied, hidden ones included, in the data's own
    // order rather than the order shown.
    void copy_without_selection_takes_every_column_in_data_order()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("three.csv"), "a,b,c\n1,2,3\n"));
        select_columns(f, tab, {1});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("move_left_column"));
        trigger(tab, QStringLiteral("move_left_column"));
        QCOMPARE(header_texts(tab->ui->table_view).first(), QStringLiteral("c"));
        tab->clear_selection();
        tab->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb\tc\n1\t2\t3\n"));
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("1 rows copied to the clipboard"));
    }

    // A value that would break the tab-separated layout is enclosed in double quotes, inner
    // quotes doubled; other values, and empty ones, stand as they are.
    void copy_quotes_values_that_need_it_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("text");
        QTest::newRow("line break") << QByteArray("a,b\n\"x\ny\",1\n") << "a\tb\n\"x\ny\"\t1\n";
        QTest::newRow("line break and quote") << QByteArray("a,b\n\"say \"\"hi\"\"\nnow\",1\n")
                                              << "a\tb\n\"say \"\"hi\"\"\nnow\"\t1\n";
        QTest::newRow("comma needs nothing") << QByteArray("a,b\n\"x,y\",\n") << "a\tb\nx,y\t\n";
    }
    void copy_quotes_values_that_need_it()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, text);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("quoted.csv"), csv));
        QCOMPARE(tab->wsm->df()->row_count(), int64_t(1));
        tab->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("1 rows copied to the clipboard"));
    }

    // The source worksheet is ready again before its job's outcome is told and before the new
    // worksheet is asked for; the success text stands in the status bar when the new one opens.
    void quick_results_find_the_worksheet_ready_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("reported");
        QTest::newRow("stats") << "stats" << false << "Quick stat generated";
        QTest::newRow("stats fail") << "stats" << true << "Could not generate quick stat";
        QTest::newRow("pivot") << "pivot" << false << "Quick pivot generated";
        QTest::newRow("pivot fails") << "pivot" << true << "Could not generate quick pivot";
    }
    void quick_results_find_the_worksheet_ready()
    {
        QFETCH(QString, action);
        QFETCH(bool, fails);
        QFETCH(QString, reported);
        // Declared before the fixture, so that they outlive the handlers that write to them.
        QList<bool> ready_when_told;
        QList<bool> ready_when_opened;
        QStringList status_when_opened;
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.state->signals->connect_to_on_display_in_memory_conn(
            f.state.get(), [&](const vantrel::DataFramePtr &, const QString &, const QString &) {
                ready_when_opened << tab->ready();
                status_when_opened << f.state->statusbar->currentMessage();
            });
        vantrel::MsgBox::set_test_handler([&](QMessageBox &box) {
            if (box.text().contains(reported))
                ready_when_told << tab->ready();
            return QMessageBox::Ok;
        });
        const auto data = tab->wsm->ws->df;
        if (action == QLatin1String("stats") && fails)
            tab->wsm->ws->df.reset();
        if (action == QLatin1String("pivot")) {
            when_shown<vantrel::QuickPivotDialog>([fails](vantrel::QuickPivotDialog *dialog) {
                set_combo(dialog->ui->summaryColumnComboBox, QStringLiteral("price"));
                set_combo(dialog->ui->groupByL1ComboBox, QStringLiteral("city"));
                if (fails) {
                    dialog->ui->summaryMethodComboBox->addItem(QStringLiteral("mode"));
                    set_combo(dialog->ui->summaryMethodComboBox, QStringLiteral("mode"));
                }
                press_ok(dialog);
            });
        }
        trigger(tab, action);
        QVERIFY(!tab->ready());
        QTRY_COMPARE(ready_when_told.size() + ready_when_opened.size(), 1);
        tab->wsm->ws->df = data;
        if (fails) {
            QCOMPARE(ready_when_told, QList<bool>{true});
        } else {
            QCOMPARE(ready_when_opened, QList<bool>{true});
            QCOMPARE(status_when_opened, QStringList{reported});
        }
        QVERIFY(tab->ready());
    }

    void quick_stats_and_pivot_open_new_worksheets()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QList<std::pair<QString, QString>> opened;
        QList<vantrel::DataFramePtr> tables;
        f.state->signals->connect_to_on_display_in_memory_conn(
            f.state.get(), [&](const vantrel::DataFramePtr &df, const QString &name, const QString &log) {
                QVERIFY(df && df->row_count() > 0);
                opened.append({name, log});
                tables.append(df);
            });
        trigger(tab, QStringLiteral("stats"));
        QVERIFY(!tab->ready());
        QTRY_COMPARE(opened.size(), 1);
        QVERIFY(tab->ready());
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("Quick stat generated"));
        QCOMPARE(opened[0].first, QStringLiteral("sales stats"));
        QCOMPARE(opened[0].second, QString());  // no activity entry for the statistics
        // The new worksheet holds the computed statistics, not the worksheet's own table.
        QCOMPARE(tables[0], tab->quick_stat_thread->quick_stat_df);
        QVERIFY(tables[0] != tab->wsm->df());
        // A second run asks for the same name; the tab manager makes it unique.
        trigger(tab, QStringLiteral("stats"));
        QTRY_COMPARE(opened.size(), 2);
        QCOMPARE(opened[1].first, QStringLiteral("sales stats"));
        opened.removeLast();

        select_columns(f, tab, {0, 2});
        when_shown<vantrel::QuickPivotDialog>([](vantrel::QuickPivotDialog *dialog) { press_ok(dialog); });
        trigger(tab, QStringLiteral("pivot"));
        QTRY_COMPARE(opened.size(), 2);
        QCOMPARE(opened[1].first, QStringLiteral("sales pivot"));
        QVERIFY(opened[1].second.startsWith(QStringLiteral("Quick pivot summary: \nColumn: ")));
        QCOMPARE(opened[1].second, tab->quick_pivot_thread->quick_pivot_summary.value_or(QString()));
        QCOMPARE(tables.last(), tab->quick_pivot_thread->quick_pivot_df);
        QVERIFY(tables.last() != tab->wsm->df());
        QVERIFY(tab->ready());
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("Quick pivot generated"));
        QVERIFY(f.shown.isEmpty());
    }

    // A worksheet whose name is too long for its tab names its statistics and pivot worksheets
    // after the name its tab shows, not after its full name.
    void quick_results_take_the_shortened_tab_name_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("stats") << "stats" << " stats";
        QTest::newRow("pivot") << "pivot" << " pivot";
    }
    void quick_results_take_the_shortened_tab_name()
    {
        QFETCH(QString, action);
        QFETCH(QString, suffix);
        SheetviewFixture f;
        const QString long_name = QStringLiteral("quarterly_sales_of_every_region_2024");
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV), long_name);
        // Listed by the tab manager, a tab stores its name shortened; the worksheet keeps it whole.
        tab->set_tab_name(long_name);
        QCOMPARE(tab->wsm->tab_name, long_name);
        QCOMPARE(tab->tab_name(), QStringLiteral("quarterly_sales_of..egion_2024"));
        QStringList names;
        f.state->signals->connect_to_on_display_in_memory_conn(
            f.state.get(), [&names](const vantrel::DataFramePtr &, const QString &name, const QString &) { names << name; });
        if (action == QLatin1String("pivot")) {
            select_columns(f, tab, {0, 2});
            when_shown<vantrel::QuickPivotDialog>([](vantrel::QuickPivotDialog *dialog) { press_ok(dialog); });
        }
        trigger(tab, action);
        QTRY_COMPARE(names.size(), 1);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(names.first(), QStringLiteral("quarterly_sales_of..egion_2024") + suffix);
    }

    // A statistics job that fails reports its failure in a box, opens nothing and leaves the
    // worksheet ready.
    void quick_stats_failure_opens_nothing()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        int opened = 0;
        f.state->signals->connect_to_on_display_in_memory_conn(
            f.state.get(), [&](const vantrel::DataFramePtr &, const QString &, const QString &) { ++opened; });
        const auto data = tab->wsm->ws->df;
        tab->wsm->ws->df.reset();
        trigger(tab, QStringLiteral("stats"));
        QTRY_VERIFY(tab->quick_stat_thread && testsupport::job_ended(tab->quick_stat_thread));
        QTRY_VERIFY(tab->ready());
        tab->wsm->ws->df = data;
        QCOMPARE(opened, 0);
        QCOMPARE(f.box_titles(), QStringList{"Error"});
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Could not generate quick stat")), qPrintable(f.shown.first().text));
        QVERIFY2((f.shown.first().text + f.shown.first().details).contains(QStringLiteral("The worksheet has no data to describe")),
                 qPrintable(f.shown.first().text + f.shown.first().details));

    }

    // The pivot's own refusals carry the system-error wording; nothing is computed.
    void quick_pivot_refusals_data()
    {
        QTest::addColumn<int>("summary");
        QTest::addColumn<int>("level1");
        QTest::addColumn<int>("level2");
        QTest::addColumn<QString>("message");
        QTest::newRow("no summary column") << 0 << 1 << 0 << "Please select summary column to calculate the summary for";
        QTest::newRow("level 2 without level 1") << 1 << 0 << 1 << "Please select at least one column to group by";
        // The summary column is looked at first.
        QTest::newRow("neither summary nor level 1") << 0 << 0 << 1
                                                     << "Please select summary column to calculate the summary for";
    }
    void quick_pivot_refusals()
    {
        QFETCH(int, summary);
        QFETCH(int, level1);
        QFETCH(int, level2);
        QFETCH(QString, message);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        int opened = 0;
        f.state->signals->connect_to_on_display_in_memory_conn(
            f.state.get(), [&](const vantrel::DataFramePtr &, const QString &, const QString &) { ++opened; });
        when_shown<vantrel::QuickPivotDialog>([=](vantrel::QuickPivotDialog *dialog) {
            dialog->ui->summaryColumnComboBox->setCurrentIndex(summary);
            dialog->ui->groupByL1ComboBox->setCurrentIndex(level1);
            dialog->ui->groupByL2ComboBox->setCurrentIndex(level2);
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("pivot"));
        QCOMPARE(f.box_texts(), QStringList{QStringLiteral("A system error occurred:\n\n") + message});
        QCOMPARE(f.box_titles(), QStringList{"Error"});
        QVERIFY(!tab->quick_pivot_thread);
        QVERIFY(tab->ready());
        QCOMPARE(opened, 0);
    }

    void one_numeric_column_shows_its_statistics()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const auto shown_text = [&] { return f.state->statusbar->floating_status_label->text(); };
        select_columns(f, tab, {2});
        QTRY_VERIFY(tab->col_stats_shown);
        QCOMPARE(tab->last_hist_col_name, QStringLiteral("qty"));
        QVERIFY2(shown_text().startsWith(QStringLiteral(" Count: 5   |   Sum: 17")), qPrintable(shown_text()));
        QVERIFY(shown_text().contains(QStringLiteral("   |   Std Dev: ")));
        QVERIFY(shown_text().endsWith(QLatin1Char(' ')));
        QCOMPARE(tab->col_stats_cache_list.size(), 1);
        // The strip in the tool bar shows the column's figures (1, 2, 3, 4 and 7; mean 3.4).
        vantrel::MiniHist *hist = tab->ui->mini_hist;
        QVERIFY(tab->ui->mini_hist_action->isVisible());
        QCOMPARE(hist->vtl_stats_chart_view->hist_val_total_count, 5);
        QCOMPARE(std::accumulate(hist->vtl_stats_chart_view->hist_values.cbegin(),
                                 hist->vtl_stats_chart_view->hist_values.cend(), qint64(0)),
                 qint64(5));
        // Each summary figure in its own slot: the quartiles between the minimum and the maximum,
        // the mean (3.4) placed after the median (3) it exceeds.
        const QStringList figures{hist->left1Label->text() + QLatin1Char('=') + hist->left1ValueLabel->text(),
                                  hist->left2Label->text() + QLatin1Char('=') + hist->left2ValueLabel->text(),
                                  hist->left3Label->text() + QLatin1Char('=') + hist->left3ValueLabel->text(),
                                  hist->right1Label->text() + QLatin1Char('=') + hist->right1ValueLabel->text(),
                                  hist->right2Label->text() + QLatin1Char('=') + hist->right2ValueLabel->text(),
                                  hist->right3Label->text() + QLatin1Char('=') + hist->right3ValueLabel->text()};
        QCOMPARE(figures, (QStringList{"Min=1", "25%=2", "50%=3", "Avg=3.4", "75%=4", "Max=7"}));
        // A text column, or two columns, hide them; the cached column comes back without a job.
        select_columns(f, tab, {0});
        QVERIFY(!tab->col_stats_shown);
        select_columns(f, tab, {2});
        QVERIFY(tab->col_stats_shown);
        select_columns(f, tab, {1, 2});
        QVERIFY(!tab->col_stats_shown);
        QVERIFY(!tab->ui->mini_hist_action->isVisible());
        QCOMPARE(shown_text(), QString());
        // The only selected column clicked again with Ctrl leaves no column selected: hidden.
        select_columns(f, tab, {2});
        QVERIFY(tab->col_stats_shown);
        QVERIFY(!shown_text().isEmpty());
        select_columns(f, tab, {2, 2});
        QVERIFY(tab->get_selected_columns(false).isEmpty());
        QVERIFY(!tab->col_stats_shown);
        QVERIFY(!tab->ui->mini_hist_action->isVisible());
        QCOMPARE(shown_text(), QString());
        // A step run empties the cache.
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("sort_asc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(tab->col_stats_shown);
        QCOMPARE(tab->last_hist_col_name, QStringLiteral("qty"));
    }

    // Figures once computed are shown from the cache: the column on screen selected again is
    // left alone, another cached column shows at once without a job, and its sum is the count
    // times the mean. A step run empties the cache, so the next selection computes afresh.
    void statistics_come_from_the_cache_until_a_step_runs()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const auto shown_text = [&] { return f.state->statusbar->floating_status_label->text(); };
        vantrel::MiniHist *hist = tab->ui->mini_hist;
        select_columns(f, tab, {2});
        QTRY_VERIFY(tab->col_stats_shown);
        QTRY_COMPARE(stats_jobs(f), 0);
        QCOMPARE(hist->vtl_stats_chart_view->hist_val_total_count, 5);
        // Other figures for qty (its real values sum to 17, not 3 x 2.5).
        QCOMPARE(tab->col_stats_cache_list.size(), 1);
        vantrelcore::ColStats &qty = tab->col_stats_cache_list.first();
        QCOMPARE(qty.col_name, QStringLiteral("qty"));
        qty.stats[QStringLiteral("count")] = 3;
        qty.stats[QStringLiteral("mean")] = 2.5;

        // The column already on screen: nothing is looked up again.
        select_columns(f, tab, {2});
        QVERIFY(tab->ui->mini_hist_action->isVisible());
        QCOMPARE(hist->vtl_stats_chart_view->hist_val_total_count, 5);
        QCOMPARE(hist->right1ValueLabel->text(), QStringLiteral("3.4"));
        QCOMPARE(stats_jobs(f), 0);

        select_columns(f, tab, {1});
        QTRY_COMPARE(tab->col_stats_cache_list.size(), 2);
        QTRY_VERIFY(tab->col_stats_shown);
        QTRY_COMPARE(stats_jobs(f), 0);
        QCOMPARE(tab->last_hist_col_name, QStringLiteral("price"));

        // Another cached column: shown at once from the cache, with count x mean as its sum.
        select_columns(f, tab, {2});
        QVERIFY(tab->col_stats_shown);
        QCOMPARE(stats_jobs(f), 0);
        QCOMPARE(tab->col_stats_cache_list.size(), 2);
        QCOMPARE(tab->last_hist_col_name, QStringLiteral("qty"));
        QCOMPARE(hist->vtl_stats_chart_view->hist_val_total_count, 3);
        QVERIFY2(shown_text().startsWith(QStringLiteral(" Count: 3   |   Sum: 7.5   |   Std Dev: ")), qPrintable(shown_text()));

        // After a step the same column is computed again from the data.
        trigger(tab, QStringLiteral("sort_asc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(tab->col_stats_shown);
        QTRY_COMPARE(stats_jobs(f), 0);
        QCOMPARE(tab->col_stats_cache_list.size(), 1);
        QCOMPARE(tab->col_stats_cache_list.first().col_name, QStringLiteral("qty"));
        QCOMPARE(tab->col_stats_cache_list.first().stats.value(QStringLiteral("count")).toInt(), 5);
        QCOMPARE(hist->vtl_stats_chart_view->hist_val_total_count, 5);
        QVERIFY2(shown_text().startsWith(QStringLiteral(" Count: 5   |   Sum: 17   |   Std Dev: ")), qPrintable(shown_text()));
    }

    // The status line in full: the count as plain digits, the sum (count times mean) and the
    // standard deviation with the decimals their size calls for, not every digit they have.
    void status_line_numbers_are_formatted()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {2});
        QTRY_VERIFY(tab->col_stats_shown);
        QCOMPARE(tab->col_stats_cache_list.size(), 1);
        vantrelcore::ColStats &qty = tab->col_stats_cache_list.first();
        qty.stats[QStringLiteral("count")] = 12345;
        qty.stats[QStringLiteral("mean")] = 0.123456;
        qty.stats[QStringLiteral("std")] = 1.23456789;
        // Shown again from the cache, at once: away to a text column and back.
        select_columns(f, tab, {0});
        QVERIFY(!tab->col_stats_shown);
        select_columns(f, tab, {2});
        QVERIFY(tab->col_stats_shown);
        QCOMPARE(tab->col_stats_cache_list.size(), 1);
        // The decimal point is the process's own, as the formatter reads it.
        QString point = QString::fromLocal8Bit(std::localeconv()->decimal_point);
        if (point.size() != 1)
            point = QStringLiteral(".");
        // 12345 x 0.123456 = 1524.06432: four decimals between 1000 and 10000, three below.
        QCOMPARE(f.state->statusbar->floating_status_label->text(),
                 QStringLiteral(" Count: 12345   |   Sum: 1524%1   |   Std Dev: 1%2 ")
                     .arg(point + QStringLiteral("0643"), point + QStringLiteral("235")));
    }

    // A later job for the same column replaces its entry; a job without figures changes nothing.
    void finished_statistics_replace_the_column_entry()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {2});
        QTRY_VERIFY(tab->col_stats_shown);
        QTRY_COMPARE(stats_jobs(f), 0);
        const vantrelcore::ColStats computed = tab->col_stats_cache_list.first();
        const auto finish = [&](std::optional<qint64> count) {
            vantrel::ColStatsThread job(nullptr, f.state.get(), tab->wsm, QStringLiteral("qty"));
            if (count) {
                job.col_stats = computed;
                job.col_stats->stats[QStringLiteral("count")] = *count;
            }
            tab->_col_stats_thread_finished(&job);
        };
        finish(9);
        finish(std::nullopt);
        QCOMPARE(tab->col_stats_cache_list.size(), 1);
        QCOMPARE(tab->col_stats_cache_list.first().stats.value(QStringLiteral("count")).toInt(), 9);
        // The column is still the one selected: the new figures are on screen.
        QCOMPARE(tab->ui->mini_hist->vtl_stats_chart_view->hist_val_total_count, 9);
        finish(4);
        QCOMPARE(tab->col_stats_cache_list.size(), 1);
        QCOMPARE(tab->ui->mini_hist->vtl_stats_chart_view->hist_val_total_count, 4);
    }

    // Figures computed before a step ran describe the data as it was: when they arrive after
    // the step has started they are dropped, and the column is computed again from the data the
    // step left.
    void statistics_computed_before_a_step_are_dropped()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {2});
        QVERIFY(tab->col_stats_cache_list.isEmpty());
        // The job has counted all five rows of qty; its end is handled only once events are
        // processed, that is after the filter below has started.
        f.state->thread_manager->wait_for_running_threads(20000);
        right_click(tab, 0, 2);
        trigger(tab, QStringLiteral("filter_to_show_ge"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->wsm->df()->row_count(), 3);
        select_columns(f, tab, {2});
        QTRY_VERIFY(tab->col_stats_shown);
        QTRY_COMPARE(stats_jobs(f), 0);
        QCOMPARE(tab->col_stats_cache_list.size(), 1);
        QCOMPARE(tab->col_stats_cache_list.first().stats.value(QStringLiteral("count")).toInt(), 3);
        QCOMPARE(tab->ui->mini_hist->vtl_stats_chart_view->hist_val_total_count, 3);
    }

    // A job that ends after its worksheet was closed leaves the closed worksheet as it is.
    void statistics_of_a_closed_worksheet_are_dropped()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {2});
        QVERIFY(tab->col_stats_cache_list.isEmpty());
        // The job has computed the figures; its end is handled only once events are processed.
        f.state->thread_manager->wait_for_running_threads(20000);
        tab->delete_();
        QTRY_COMPARE(stats_jobs(f), 0);
        QTRY_VERIFY(!tab->clean_up_thread || testsupport::job_ended(tab->clean_up_thread));
        QCoreApplication::processEvents();
        QVERIFY(tab->col_stats_cache_list.isEmpty());
        QVERIFY(!tab->col_stats_shown);
        QVERIFY(!tab->ui->mini_hist_action->isVisible());
    }

    // Columns of a frame held in memory: unsigned integers have statistics, categories do not
    // and leave the second status area empty.
    void statistics_of_in_memory_column_types_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("shown");
        QTest::newRow("unsigned") << 0 << true;
        QTest::newRow("category") << 1 << false;
    }
    void statistics_of_in_memory_column_types()
    {
        QFETCH(int, column);
        QFETCH(bool, shown);
        SheetviewFixture f;
        const auto df = vantrelcore::DataFrame::make(
            {"n", "kind"},
            {vantrelcore::Column::from_uint64({4, 5, 9}),
             vantrelcore::Column::from_category({0, 1, 0}, vantrelcore::Column::from_qstrings({"a", "b"}))});
        QCOMPARE(df->type_name(1), QStringLiteral("category"));
        auto created = vantrel::Tab::create<WSTab>(vantrel::WSTabArgs{
            .tab_id = ++f.last_id,
            .tab_name = QStringLiteral("frame"),
            .runtimecontext = f.state.get(),
            .conn_conf = std::make_shared<vantrelcore::InMemoryConnConf>(df)});
        WSTab *tab = created.release();
        f.window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
        f.tabs.append(tab);
        QVERIFY(tab->open());
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const auto shown_text = [&] { return f.state->statusbar->floating_status_label->text(); };
        // Something shown first, so that hiding is seen.
        f.state->statusbar->floating_status_label->setText(QStringLiteral("before"));
        select_columns(f, tab, {column});
        if (shown) {
            QTRY_VERIFY(tab->ui->mini_hist_action->isVisible());
            QVERIFY2(shown_text().startsWith(QStringLiteral(" Count: 3   |   Sum: 18   |   Std Dev: ")), qPrintable(shown_text()));
        } else {
            QCOMPARE(shown_text(), QString());
            QTRY_COMPARE(stats_jobs(f), 0);
            QCoreApplication::processEvents();
            QVERIFY(!tab->ui->mini_hist_action->isVisible());
            QVERIFY(tab->col_stats_cache_list.isEmpty());
        }
    }

    // Coming back to the worksheet puts the strip on the toolbar hidden; the column shown before,
    // selected again, shows it again from the cache.
    void statistics_come_back_after_a_tab_switch()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {2});
        QTRY_VERIFY(tab->ui->mini_hist_action->isVisible());
        QTRY_COMPARE(stats_jobs(f), 0);
        tab->remove_actions();
        tab->insert_actions();
        QVERIFY(!tab->ui->mini_hist_action->isVisible());
        select_columns(f, tab, {2});
        QVERIFY(tab->ui->mini_hist_action->isVisible());
        QCOMPARE(tab->col_stats_cache_list.size(), 1);
    }

    // Integer, floating and boolean columns have statistics; text and date columns do not.
    void statistics_follow_the_column_type_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("boolean");
        QTest::newRow("integer") << 0 << true << false;
        QTest::newRow("floating") << 1 << true << false;
        QTest::newRow("boolean") << 2 << true << true;
        QTest::newRow("text") << 3 << false << false;
        QTest::newRow("date") << 4 << false << false;
    }
    void statistics_follow_the_column_type()
    {
        QFETCH(int, column);
        QFETCH(bool, shown);
        QFETCH(bool, boolean);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("kinds.csv"),
                                               "n,x,flag,name,day\n1,0.5,true,a,2024-01-02\n"
                                               "2,1.5,false,b,2024-02-03\n3,2.5,true,c,2024-03-04\n"));
        select_columns(f, tab, {column});
        if (shown) {
            QTRY_VERIFY(tab->ui->mini_hist_action->isVisible());
            QVERIFY(f.state->statusbar->floating_status_label->text().startsWith(QStringLiteral(" Count: 3   |   Sum: ")));
            // A boolean column's two bars are named True (above) and False (below), not by
            // their edges 1 and 0.
            const vantrel::MiniHist *hist = tab->ui->mini_hist;
            QCOMPARE(hist->left1ValueLabel->text() == QLatin1String("True"), boolean);
            QCOMPARE(hist->left3ValueLabel->text() == QLatin1String("False"), boolean);
        } else {
            QTRY_COMPARE(stats_jobs(f), 0);
            QCoreApplication::processEvents();
            QVERIFY(!tab->ui->mini_hist_action->isVisible());
            QVERIFY(tab->col_stats_cache_list.isEmpty());
            QVERIFY(f.state->statusbar->floating_status_label->text().isEmpty());
        }
    }

    // A column's figures that arrive after the selection moved on are cached, never shown.
    void statistics_of_a_column_no_longer_selected_stay_hidden()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {1});
        select_columns(f, tab, {0});
        QTRY_COMPARE(tab->col_stats_cache_list.size(), 1);
        QTRY_COMPARE(stats_jobs(f), 0);
        QCoreApplication::processEvents();
        QVERIFY(!tab->col_stats_shown);
        QCOMPARE(tab->col_stats_cache_list.first().col_name, QStringLiteral("price"));
        // Selected again, the cached figures show at once.
        select_columns(f, tab, {1});
        QVERIFY(tab->col_stats_shown);
        QCOMPARE(tab->last_hist_col_name, QStringLiteral("price"));
    }

    // The column on screen hidden: its figures leave the status bar and the strip with it, as
    // nothing is selected any more; shown again and selected, they come back from the cache.
    void statistics_leave_with_their_hidden_column()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const auto shown_text = [&] { return f.state->statusbar->floating_status_label->text(); };
        select_columns(f, tab, {1});
        QTRY_VERIFY(tab->col_stats_shown);
        QVERIFY(!shown_text().isEmpty());
        trigger(tab, QStringLiteral("toggle_visible_column"));
        QVERIFY(!header_texts(tab->ui->table_view).contains(QStringLiteral("price")));
        QVERIFY(!tab->col_stats_shown);
        QVERIFY(!tab->ui->mini_hist_action->isVisible());
        QCOMPARE(shown_text(), QString());

        f.answer = QMessageBox::Yes;
        trigger(tab, QStringLiteral("toggle_visible_column"));
        QVERIFY(header_texts(tab->ui->table_view).contains(QStringLiteral("price")));
        QVERIFY(!tab->col_stats_shown);
        select_columns(f, tab, {1});
        QVERIFY(tab->col_stats_shown);
        QCOMPARE(tab->last_hist_col_name, QStringLiteral("price"));
    }

    // Figures that cannot be shown hide the strip, logged at debug level, and start no job;
    // asked without a name while two columns are selected, the display is left alone.
    void statistics_that_cannot_be_shown()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {2});
        QTRY_VERIFY(tab->col_stats_shown);
        QTRY_COMPARE(stats_jobs(f), 0);
        // Two columns selected while qty is on screen (set in the view state, so that no
        // selection handler hides the strip first): the display is left as it is.
        const QString shown_before = f.state->statusbar->floating_status_label->text();
        QVERIFY(shown_before.startsWith(QStringLiteral(" Count: 5")));
        vantrelcore::ColViewStatList two = tab->wsm->col_view_stat_list();
        for (vantrelcore::ColViewStat &stat : two) {
            stat.is_selected = stat.col_name != QLatin1String("qty");
            stat.select_order = stat.is_selected ? stat.view_index : -1;
        }
        tab->wsm->set_col_view_stat_list(two);
        QCOMPARE(tab->get_selected_columns(false), (QStringList{"city", "price"}));
        QVERIFY(!tab->display_col_stats());
        QCOMPARE(tab->last_hist_col_name, QStringLiteral("qty"));
        QVERIFY(tab->col_stats_shown);
        QVERIFY(tab->ui->mini_hist_action->isVisible());
        QCOMPARE(f.state->statusbar->floating_status_label->text(), shown_before);
        select_columns(f, tab, {0, 1});
        QVERIFY(!tab->display_col_stats());
        QCOMPARE(tab->last_hist_col_name, QStringLiteral("qty"));

        vantrelcore::ColStats broken;
        broken.col_name = QStringLiteral("price");
        broken.stats = {{QStringLiteral("count"), 5}, {QStringLiteral("mean"), QStringLiteral("many")}};
        tab->col_stats_cache_list.append(broken);
        select_columns(f, tab, {2});
        QVERIFY(tab->col_stats_shown);
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        QVERIFY(!tab->display_col_stats(QStringLiteral("price")));
        QVERIFY(!tab->col_stats_shown);
        QVERIFY(!tab->ui->mini_hist_action->isVisible());
        QCOMPARE(tab->last_hist_col_name, QStringLiteral("price"));
        const QStringList histogram_lines = log.lines.filter(QStringLiteral("Cannot show histogram"));
        QCOMPARE(histogram_lines.size(), 1);
        QCOMPARE(log.levels_of(QStringLiteral("Cannot show histogram")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        // The message, then the failure's trace.
        QVERIFY2(histogram_lines.first().startsWith(QStringLiteral("Cannot show histogram\nTraceback:\n")),
                 qPrintable(histogram_lines.first()));
        QVERIFY2(histogram_lines.first().contains(QStringLiteral("VTLError: The statistics have no min")),
                 qPrintable(histogram_lines.first()));
        QCOMPARE(stats_jobs(f), 0);

        // Every key there, but a standard deviation that is no number: caught the same way,
        // the strip hidden and the second status area emptied.
        tab->col_stats_cache_list.last().stats = {
            {QStringLiteral("count"), 5}, {QStringLiteral("min"), 1.0},  {QStringLiteral("25%"), 2.0},
            {QStringLiteral("50%"), 3.0}, {QStringLiteral("75%"), 4.0}, {QStringLiteral("max"), 5.0},
            {QStringLiteral("mean"), 3.0}, {QStringLiteral("std"), QStringLiteral("wide")}};
        // Shown again, then refused: the strip hidden, the second status area emptied and one
        // debug line naming why.
        const auto refused_for = [&](const QString &reason) {
            select_columns(f, tab, {2});
            QVERIFY(tab->col_stats_shown);
            QVERIFY(!f.state->statusbar->floating_status_label->text().isEmpty());
            const qsizetype logged = log.lines.size();
            QVERIFY(!tab->display_col_stats(QStringLiteral("price")));
            QVERIFY(!tab->col_stats_shown);
            QVERIFY(!tab->ui->mini_hist_action->isVisible());
            QCOMPARE(f.state->statusbar->floating_status_label->text(), QString());
            const QStringList lines = log.lines.mid(logged).filter(QStringLiteral("Cannot show histogram"));
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));
        };
        refused_for(QStringLiteral("not a number"));
        if (QTest::currentTestFailed())
            return;

        // A count that is no number is caught too: no "Count: 0" line, no empty histogram.
        tab->col_stats_cache_list.last().hist_values = {2, 3};
        tab->col_stats_cache_list.last().bin_edges = {1.0, 3.0, 5.0};
        tab->col_stats_cache_list.last().stats[QStringLiteral("std")] = 1.0;
        tab->col_stats_cache_list.last().stats[QStringLiteral("count")] = QStringLiteral("five");
        refused_for(QStringLiteral("count is not a whole number"));
    }

    // A column asked for before its figures have come is named at once, and the figures of the
    // column shown before are taken off the screen. A finished job whose figures cannot be shown
    // hides the strip and starts no job of its own, so a failure cannot repeat itself.
    void statistics_not_yet_computed_or_not_showable()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const auto shown_text = [&] { return f.state->statusbar->floating_status_label->text(); };
        select_columns(f, tab, {2});
        QTRY_VERIFY(tab->col_stats_shown);
        QTRY_COMPARE(stats_jobs(f), 0);
        QVERIFY(!shown_text().isEmpty());

        QVERIFY(!tab->display_col_stats(QStringLiteral("price")));
        QCOMPARE(tab->last_hist_col_name, QStringLiteral("price"));
        QVERIFY(!tab->col_stats_shown);
        QVERIFY(!tab->ui->mini_hist_action->isVisible());
        QCOMPARE(shown_text(), QString());
        QCOMPARE(tab->col_stats_cache_list.size(), 1);

        // qty on screen again from the cache, then a finished job brings figures without a summary.
        select_columns(f, tab, {0});
        select_columns(f, tab, {2});
        QVERIFY(tab->col_stats_shown);
        vantrel::ColStatsThread job(nullptr, f.state.get(), tab->wsm, QStringLiteral("qty"));
        vantrelcore::ColStats broken;
        broken.col_name = QStringLiteral("qty");
        broken.stats = {{QStringLiteral("count"), 5}};
        job.col_stats = broken;
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        tab->_col_stats_thread_finished(&job);
        log.stop();
        QVERIFY(!tab->col_stats_shown);
        QVERIFY(!tab->ui->mini_hist_action->isVisible());
        QCOMPARE(shown_text(), QString());
        QCOMPARE(log.lines.filter(QStringLiteral("Cannot show histogram")).size(), 1);
        // Any job started since has ended and its end has been handled: none was, so the
        // figures are still the unshowable ones and nothing is on screen.
        f.state->thread_manager->wait_for_running_threads(20000);
        QCoreApplication::processEvents();
        QVERIFY(!tab->col_stats_shown);
        QCOMPARE(tab->col_stats_cache_list.size(), 1);
        QCOMPARE(tab->col_stats_cache_list.first().stats, broken.stats);
    }

    void steps_dialog_removal_replays_the_rest()
    {
        SheetviewFixture f;
        WSTab *tab = open_filtered_and_sorted(f);
        QVERIFY(tab);
        QCOMPARE(column_texts(tab->ui->table_view, 1), (QStringList{"12.5", "15", "20"}));
        // OK after only looking: nothing runs, nothing is logged.
        const qsizetype logged_before = tab->wsm->activity_log_list().size();
        vantrel::StepThread *const last_run = tab->step_thread;
        when_shown<vantrel::StepsDialog>([](vantrel::StepsDialog *dialog) { press_ok(dialog); });
        trigger(tab, QStringLiteral("steps"));
        QCOMPARE(tab->wsm->step_list().size(), 3);
        QCOMPARE(tab->wsm->activity_log_list().size(), logged_before);
        QCOMPARE(tab->step_thread.data(), last_run);
        // A command text reviewed and rejected runs nothing either.
        when_shown<vantrel::StepsDialog>([](vantrel::StepsDialog *dialog) { dialog->reject(); });
        tab->_handle_dp_file(QStringLiteral("delete_columns column_list=[\"qty\"]\n"));
        QCOMPARE(tab->wsm->step_list().size(), 3);
        QCOMPARE(tab->step_thread.data(), last_run);
        // The filter removed: the sort alone is replayed from the loaded data.
        when_shown<vantrel::StepsDialog>([](vantrel::StepsDialog *dialog) {
            dialog->ui.stepsListWidget->setCurrentRow(1);
            QTest::mouseClick(dialog->ui.removeStep, Qt::LeftButton);
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("steps"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(tab->wsm->step_list().size(), 2);
        QCOMPARE(tab->wsm->step_list().last().step_type, StepType::SORT);
        QCOMPARE(column_texts(tab->ui->table_view, 1), (QStringList{"3.25", "8", "12.5", "15", "20"}));
        bool logged = false;
        for (const auto &entry : tab->wsm->activity_log_list())
            logged = logged
                     || (entry.text == QLatin1String("Steps changed, applying new steps again")
                         && entry.log_type == vantrelcore::ActivityLog::TYPE_SYS_SUCCESS);
        QVERIFY(logged);
        // Every step but the load removed: the worksheet is back to its loaded data.
        when_shown<vantrel::StepsDialog>([](vantrel::StepsDialog *dialog) {
            dialog->ui.stepsListWidget->setCurrentRow(1);
            QTest::mouseClick(dialog->ui.removeStep, Qt::LeftButton);
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("steps"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(tab->wsm->step_list().size(), 1);
        QCOMPARE(column_texts(tab->ui->table_view, 1), (QStringList{"12.5", "8", "20", "3.25", "15"}));
    }

    // The steps command opens the dialog on the main window over the worksheet's steps and
    // carries the tab's id, so that a new source chosen in it comes back to this worksheet; the
    // review of a command text names the worksheet in its title and carries no tab id.
    void steps_dialogs_are_given_the_worksheet()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QWidget *parent = nullptr;
        std::optional<int> tab_id = -1;
        QList<Step> listed;
        QString title;
        const auto look = [&](vantrel::StepsDialog *dialog) {
            parent = dialog->parentWidget();
            tab_id = dialog->parent_tab_id;
            listed = dialog->updated_step_list;
            title = dialog->windowTitle();
            dialog->reject();
        };
        when_shown<vantrel::StepsDialog>(look);
        trigger(tab, QStringLiteral("steps"));
        QCOMPARE(parent, static_cast<QWidget *>(tab->mainframe()));
        QCOMPARE(tab_id, std::optional<int>(tab->tab_id));
        QCOMPARE(listed, tab->wsm->step_list());
        QVERIFY2(!title.startsWith(QLatin1String("Detected")), qPrintable(title));

        parent = nullptr;
        tab_id = -1;
        when_shown<vantrel::StepsDialog>(look);
        tab->_handle_dp_file(QStringLiteral("delete_columns column_list=[\"qty\"]\n"));
        QCOMPARE(parent, static_cast<QWidget *>(tab->mainframe()));
        QCOMPARE(tab_id, std::optional<int>());
        QCOMPARE(title, QStringLiteral("Detected Data Prep steps for ") + tab->tab_name());
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().step_type, StepType::DELETE_COLUMNS);
        QCOMPARE(steps_after_load(tab), 0);
    }

    // The worksheet became busy while the steps dialog was open: its OK replays nothing and
    // says so with the busy box; the steps stay as they were.
    void steps_dialog_ok_on_a_busy_worksheet()
    {
        SheetviewFixture f;
        WSTab *tab = open_filtered_and_sorted(f);
        QVERIFY(tab);
        const QList<Step> before = tab->wsm->step_list();
        const qsizetype logged_before = tab->wsm->activity_log_list().size();
        vantrel::StepThread *const last_run = tab->step_thread;
        when_shown<vantrel::StepsDialog>([tab](vantrel::StepsDialog *dialog) {
            dialog->ui.stepsListWidget->setCurrentRow(1);
            QTest::mouseClick(dialog->ui.removeStep, Qt::LeftButton);
            tab->set_ready(false);
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("steps"));
        tab->set_ready(true);
        QCOMPARE(f.box_titles(), QStringList{"Busy"});
        QCOMPARE(tab->wsm->step_list(), before);
        QCOMPARE(tab->wsm->activity_log_list().size(), logged_before);
        QCOMPARE(tab->step_thread.data(), last_run);
    }

    // Code, SQL or user functions that come from a command file run only after the user agreed.
    void code_steps_from_a_file_are_confirmed_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("agreed") << int(QMessageBox::Yes);
        QTest::newRow("declined") << int(QMessageBox::No);
    }
    void code_steps_from_a_file_are_confirmed()
    {
        QFETCH(int, answer);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const Step code(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, Step::encode_code(QStringLiteral("def f(df):\n    return df"))},
                                             {StepParam::CODE_BLOCK_IS_ENCODED, true}});
        const QString dp_text = vantrelcore::DPCommands::to_dp_line(code) + QLatin1Char('\n');
        vantrel::StepThread *const last_run = tab->step_thread;
        f.answer = QMessageBox::StandardButton(answer);
        int reviewed = -1;
        when_shown<vantrel::StepsDialog>([&reviewed](vantrel::StepsDialog *dialog) {
            reviewed = dialog->ui.stepsListWidget->count();
            press_ok(dialog);
        });
        tab->_handle_dp_file(dp_text);
        QCOMPARE(reviewed, 1);
        QCOMPARE(f.box_titles(), QStringList{"Run code from file?"});
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("\n\nRun them?")), qPrintable(f.shown.first().text));
        if (answer == QMessageBox::Yes) {
            QVERIFY(tab->step_thread && tab->step_thread.data() != last_run);
            QCOMPARE(tab->step_thread->step_list.size(), 1);
            QCOMPARE(tab->step_thread->step_list.first().step_type, StepType::RUN_CODE);
            QCOMPARE(tab->step_thread->step_list.first().decoded_code(), QStringLiteral("def f(df):\n    return df"));
        } else {
            QCOMPARE(tab->step_thread.data(), last_run);
        }
        QVERIFY(SheetviewFixture::wait_idle(tab));
        if (answer != QMessageBox::Yes)
            QCOMPARE(steps_after_load(tab), 0);
    }

    // A reviewed command text that gives no step, accepted: nothing is appended and the steps
    // already there stay (the review never replaces them).
    void reviewed_text_without_steps_keeps_the_steps()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("sort_desc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const QList<Step> before = tab->wsm->step_list();
        QCOMPARE(before.size(), 2);
        int reviewed = -1;
        when_shown<vantrel::StepsDialog>([&reviewed](vantrel::StepsDialog *dialog) {
            reviewed = dialog->ui.stepsListWidget->count();
            press_ok(dialog);
        });
        tab->_handle_dp_file(QStringLiteral("\n\n"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(reviewed, 0);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(tab->wsm->step_list(), before);
        QCOMPARE(column_texts(tab->ui->table_view, 2), (QStringList{"7", "4", "3", "2", "1"}));
    }

    // Reviewed command text, accepted: its steps come after the steps the worksheet already
    // has and work on the data those steps made; the existing steps are neither replaced nor
    // replayed, and no activity entry is written for the review.
    void reviewed_steps_come_after_the_existing_steps()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("sort_desc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(tab->ui->table_view, 0), (QStringList{"Lima", "Nice", "Oslo", "Oslo", "Rome"}));
        const QList<Step> before = tab->wsm->step_list();
        QCOMPARE(before.size(), 2);
        const qsizetype logged_before = tab->wsm->activity_log_list().size();
        int reviewed = -1;
        when_shown<vantrel::StepsDialog>([&reviewed](vantrel::StepsDialog *dialog) {
            reviewed = dialog->ui.stepsListWidget->count();
            press_ok(dialog);
        });
        tab->_handle_dp_file(QStringLiteral("delete_columns column_list=[\"qty\"]\n"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(reviewed, 1);
        const QList<Step> after = tab->wsm->step_list();
        QCOMPARE(after.size(), 3);
        QCOMPARE(after.mid(0, 2), before);
        QCOMPARE(after.last().step_type, StepType::DELETE_COLUMNS);
        QCOMPARE(header_texts(tab->ui->table_view), (QStringList{"city", "price"}));
        QCOMPARE(column_texts(tab->ui->table_view, 0), (QStringList{"Lima", "Nice", "Oslo", "Oslo", "Rome"}));
        bool replay_logged = false;
        for (const auto &entry : tab->wsm->activity_log_list().mid(logged_before))
            replay_logged = replay_logged || entry.text == QLatin1String("Steps changed, applying new steps again");
        QVERIFY(!replay_logged);
    }

    // A changed list that holds a step only a cloud node runs, on a worksheet without a node:
    // the replay is refused, after the entry saying the steps are applied again was written.
    void replayed_node_only_step_without_a_node_is_refused()
    {
        SheetviewFixture f;
        WSTab *tab = open_filtered_and_sorted(f);
        QVERIFY(tab);
        const QList<Step> before = tab->wsm->step_list();
        QCOMPARE(before.size(), 3);
        vantrel::StepThread *const last_run = tab->step_thread;
        // The filter removed; the sort left is one that must run on a node.
        when_shown<vantrel::StepsDialog>([](vantrel::StepsDialog *dialog) {
            dialog->ui.stepsListWidget->setCurrentRow(1);
            QTest::mouseClick(dialog->ui.removeStep, Qt::LeftButton);
            dialog->updated_step_list[2].run_on_node = true;
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("steps"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.box_titles(), QStringList{"Node only step"});
        QCOMPARE(tab->wsm->step_list(), before);
        QCOMPARE(tab->step_thread.data(), last_run);
        QCOMPARE(column_texts(tab->ui->table_view, 1), (QStringList{"12.5", "15", "20"}));
        bool logged = false;
        for (const auto &entry : tab->wsm->activity_log_list())
            logged = logged
                     || (entry.text == QLatin1String("Steps changed, applying new steps again")
                         && entry.log_type == vantrelcore::ActivityLog::TYPE_SYS_SUCCESS);
        QVERIFY(logged);
    }

    // The step that applied code becomes: Base64 of the code's UTF-8 bytes, and for SQL an
    // engine that can run it in place of pandas or RAPIDS; any other engine stays the same object.
    void applied_code_becomes_a_step_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("engine");  // "" none
        QTest::addColumn<QString>("engine_after");  // "" none
        QTest::addColumn<bool>("same_engine");
        QTest::newRow("python keeps pandas") << false << "def f(df):\n    return df  # \u00e9t\u00e9" << "" << "PANDAS"
                                             << "PANDAS" << true;
        QTest::newRow("python, empty code") << false << "" << "" << "" << "" << true;
        QTest::newRow("python keeps RAPIDS") << false << "def f(df):\n    return df" << "" << "RAPIDS" << "RAPIDS" << true;
        // A table name given with Python code is not used.
        QTest::newRow("python ignores a table name") << false << "df = df" << "t" << "PANDAS" << "PANDAS" << true;
        QTest::newRow("sql on RAPIDS") << true << "select * from t" << "t" << "RAPIDS" << "RAPIDS_DASK" << false;
        QTest::newRow("sql on DASK") << true << "select * from t" << "t" << "DASK" << "DASK" << true;
        QTest::newRow("sql on RAPIDS_DASK") << true << "select * from t" << "t" << "RAPIDS_DASK" << "RAPIDS_DASK" << true;
        QTest::newRow("sql on SPARK") << true << "select * from t" << "t" << "SPARK" << "SPARK" << true;
        QTest::newRow("sql without an engine") << true << "select * from t" << "t" << "" << "" << true;
    }
    void applied_code_becomes_a_step()
    {
        QFETCH(bool, is_sql);
        QFETCH(QString, code);
        QFETCH(QString, table);
        QFETCH(QString, engine);
        QFETCH(QString, engine_after);
        QFETCH(bool, same_engine);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QHash<QString, std::function<vantrel::EngConfPtr()>> engines{
            {"PANDAS", [] { return std::make_shared<vantrelcore::PandasEngConf>(); }},
            {"RAPIDS", [] { return std::make_shared<vantrelcore::RapidsEngConf>(); }},
            {"DASK", [] { return std::make_shared<vantrelcore::DaskEngConf>(); }},
            {"RAPIDS_DASK", [] { return std::make_shared<vantrelcore::RapidsDaskEngConf>(); }},
            {"SPARK", [] { return std::make_shared<vantrelcore::SparkEngConf>(); }}};
        tab->node_eng_conf = engine.isEmpty() ? nullptr : engines.value(engine)();
        const vantrel::EngConfPtr before = tab->node_eng_conf;
        tab->apply_custom_code({.custom_code = code, .is_sql = is_sql, .sql_table_name = table});
        QVERIFY(tab->step_thread);
        const Step step = tab->step_thread->step_list.first();
        QCOMPARE(step.step_type, is_sql ? StepType::NODE_RUN_SQL : StepType::RUN_CODE);
        QCOMPARE(step.param(StepParam::CODE_BLOCK).toString(), QString::fromLatin1(code.toUtf8().toBase64()));
        QCOMPARE(step.decoded_code(), code);
        QCOMPARE(step.has(StepParam::CODE_BLOCK_IS_ENCODED), !is_sql);
        QCOMPARE(step.has(StepParam::TABLE_NAME), is_sql);
        QCOMPARE(step.param(StepParam::TABLE_NAME).toString(), is_sql ? table : QString());
        // Nothing but the code block and the kind's one other entry.
        QCOMPARE(step.step_params.size(), 2);
        QVERIFY(!step.run_on_node);
        QCOMPARE(tab->node_eng_conf ? vantrelcore::VTLEngs::name(tab->node_eng_conf->eng_type) : QString(), engine_after);
        QCOMPARE(tab->node_eng_conf == before, same_engine);
        QVERIFY(SheetviewFixture::wait_idle(tab));
    }

    // Code to be run on a node, applied on a worksheet without one: the step runner refuses
    // it; for SQL the engine that runs it has already been chosen.
    void node_only_code_without_a_node_is_refused_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QString>("engine_after");
        QTest::newRow("python") << false << "PANDAS";
        QTest::newRow("sql") << true << "DASK";
    }
    void node_only_code_without_a_node_is_refused()
    {
        QFETCH(bool, is_sql);
        QFETCH(QString, engine_after);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->node_eng_conf = std::make_shared<vantrelcore::PandasEngConf>();
        tab->apply_custom_code({.custom_code = is_sql ? QStringLiteral("select * from t") : QStringLiteral("def f(df):\n    return df"),
                                .is_sql = is_sql,
                                .sql_table_name = QStringLiteral("t"),
                                .run_on_node = true});
        QCOMPARE(f.box_titles(), QStringList{"Node only step"});
        QVERIFY(f.shown.first().text.contains(QStringLiteral("This advanced step can only run on a cloud node.")));
        QVERIFY(!tab->step_thread);
        QCOMPARE(steps_after_load(tab), 0);
        QCOMPARE(vantrelcore::VTLEngs::name(tab->node_eng_conf->eng_type), engine_after);
    }

    void sql_needs_a_table_name_and_a_node_engine_that_runs_it()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->node_eng_conf = std::make_shared<vantrelcore::PandasEngConf>();
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError,
                                 tab->apply_custom_code({.custom_code = "select 1", .is_sql = true}));
        QCOMPARE(tab->node_eng_conf->eng_type, vantrelcore::VTLEng::PANDAS);
        // An empty table name is no name either, and the error says so.
        QString refused;
        try {
            tab->apply_custom_code({.custom_code = "select 1", .is_sql = true, .sql_table_name = ""});
        } catch (const vantrelcore::VTLError &error) {
            refused = QString::fromUtf8(error.what());
        }
        QCOMPARE(refused, QStringLiteral("No SQL able name defined"));
        QCOMPARE(tab->node_eng_conf->eng_type, vantrelcore::VTLEng::PANDAS);
        QCOMPARE(steps_after_load(tab), 0);
        QVERIFY(!tab->step_thread);
        tab->apply_custom_code({.custom_code = "select * from t", .is_sql = true, .sql_table_name = "t"});
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->node_eng_conf->eng_type, vantrelcore::VTLEng::DASK);
        // The step ran on the sample and kept its encoded SQL.
        const Step step = tab->wsm->step_list().last();
        QCOMPARE(step.step_type, StepType::NODE_RUN_SQL);
        QCOMPARE(step.decoded_code(), QStringLiteral("select * from t"));
        QCOMPARE(step.param(StepParam::TABLE_NAME).toString(), QStringLiteral("t"));
        // Undoing the SQL step takes the step away but keeps the engine it chose, the same object.
        const vantrel::EngConfPtr chosen = tab->node_eng_conf;
        tab->on_undo();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(steps_after_load(tab), 0);
        QCOMPARE(tab->undo_step_list.size(), 1);
        QCOMPARE(tab->node_eng_conf, chosen);
        QCOMPARE(tab->node_eng_conf->eng_type, vantrelcore::VTLEng::DASK);
        tab->on_redo();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->wsm->step_list().last().step_type, StepType::NODE_RUN_SQL);
        QCOMPARE(tab->node_eng_conf, chosen);
        // Code applied while the worksheet is busy is refused as the worksheet's commands are.
        tab->set_ready(false);
        tab->apply_custom_code({.custom_code = "def f(df):\n    return df"});
        tab->set_ready(true);
        QCOMPARE(f.box_titles(), QStringList{"Busy"});
        QCOMPARE(tab->wsm->step_list().last().step_type, StepType::NODE_RUN_SQL);
    }

    // Code applied while the worksheet is busy is refused with the busy box before anything is
    // built: no step, and an SQL request leaves the node engine as it was.
    void applied_code_on_a_busy_worksheet_data()
    {
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QString>("table");
        QTest::newRow("python") << false << "";
        QTest::newRow("sql") << true << "t";
        QTest::newRow("sql without a table name") << true << "";
    }
    void applied_code_on_a_busy_worksheet()
    {
        QFETCH(bool, is_sql);
        QFETCH(QString, table);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const vantrel::EngConfPtr before = std::make_shared<vantrelcore::PandasEngConf>();
        tab->node_eng_conf = before;
        tab->set_ready(false);
        tab->apply_custom_code({.custom_code = is_sql ? QStringLiteral("select * from t") : QStringLiteral("df = df"),
                                .is_sql = is_sql,
                                .sql_table_name = table});
        tab->set_ready(true);
        QCOMPARE(f.box_titles(), QStringList{"Busy"});
        QCOMPARE(f.shown.first().text, QStringLiteral("An error occurred:\n\nWorksheet is busy.."));
        QVERIFY(!tab->step_thread);
        QCOMPARE(steps_after_load(tab), 0);
        QCOMPARE(tab->node_eng_conf, before);
    }

    // Every command of a busy worksheet (reached through the Delete key or a caller other than
    // its disabled action) shows the busy box and nothing else: no question, no input box, no
    // dialog, no request to another part of the application, no step.
    void commands_on_a_busy_worksheet_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *name : {"delete key", "rename", "filter", "convert", "sort", "sort ascending",
                                 "sort descending", "one hot", "categorical", "split", "change value", "group by",
                                 "quick stats", "quick pivot", "formula", "missing", "join", "steps", "graph", "code",
                                 "query", "show hide", "move left", "move right", "excel prep", "profile", "predict",
                                 "export code", "activity log"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void commands_on_a_busy_worksheet()
    {
        QFETCH(QString, command);
        const QHash<QString, std::function<void(WSTab *)>> commands{
            {"delete key", [](WSTab *t) { t->on_delete_column(); }},
            {"rename", [](WSTab *t) { t->on_rename_column(); }},
            {"filter", [](WSTab *t) { t->on_filter(); }},
            {"convert", [](WSTab *t) { t->on_convert_column_type(); }},
            {"sort", [](WSTab *t) { t->on_sort_column(); }},
            {"sort ascending", [](WSTab *t) { t->_on_sort_asc(); }},
            {"sort descending", [](WSTab *t) { t->_on_sort_desc(); }},
            {"one hot", [](WSTab *t) { t->on_one_hot(); }},
            {"categorical", [](WSTab *t) { t->on_categorical_map(); }},
            {"split", [](WSTab *t) { t->on_split_column(); }},
            {"change value", [](WSTab *t) { t->on_change_value(); }},
            {"group by", [](WSTab *t) { t->on_group_by(); }},
            {"quick stats", [](WSTab *t) { t->on_quick_stats(); }},
            {"quick pivot", [](WSTab *t) { t->on_quick_pivot(); }},
            {"formula", [](WSTab *t) { t->on_formula(); }},
            {"missing", [](WSTab *t) { t->on_handle_missing(); }},
            {"join", [](WSTab *t) { t->on_join(); }},
            {"steps", [](WSTab *t) { t->on_steps(); }},
            {"graph", [](WSTab *t) { t->on_graph(); }},
            {"code", [](WSTab *t) { t->on_code(); }},
            {"query", [](WSTab *t) { t->on_sql(); }},
            {"show hide", [](WSTab *t) { t->on_toggle_visible_column(); }},
            {"move left", [](WSTab *t) { t->on_move_column_left(); }},
            {"move right", [](WSTab *t) { t->on_move_column_right(); }},
            {"excel prep", [](WSTab *t) { t->on_xl_prep(); }},
            {"profile", [](WSTab *t) { t->on_profile(); }},
            {"predict", [](WSTab *t) { t->on_predict(); }},
            {"export code", [](WSTab *t) { t->on_export_code(); }},
            {"activity log", [](WSTab *t) { t->on_activity_log(); }}};
        SheetviewFixture f;
        f.activate_cloud();
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.open_loaded(f.write_csv(QStringLiteral("towns.csv"), "city,country\nOslo,NO\n"), QStringLiteral("towns"));
        select_columns(f, tab, {1});
        right_click(tab, 0, 1);
        int requests = 0;
        f.state->signals->connect_to_on_create_chartpane(f.state.get(), [&requests](WSTab *) { ++requests; });
        f.state->signals->connect_to_on_create_scriptpane(f.state.get(), [&requests](WSTab *, bool) { ++requests; });
        // Any dialog that opens is recorded and closed.
        QStringList dialogs;
        const ModalWatch watch([&dialogs](QWidget *shown) {
            if (auto *dialog = qobject_cast<QDialog *>(shown)) {
                dialogs << QString::fromLatin1(dialog->metaObject()->className());
                dialog->reject();
            }
        });
        const QStringList headers_before = header_texts(tab->ui->table_view);
        const QStringList selected_before = tab->get_selected_columns(false, false);
        tab->set_ready(false);
        commands.value(command)(tab);
        tab->set_ready(true);
        QCOMPARE(f.box_titles(), QStringList{"Busy"});
        QCOMPARE(f.box_texts(), QStringList{"An error occurred:\n\nWorksheet is busy.."});
        QVERIFY(Prompt::requests().isEmpty());
        QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(QLatin1Char(','))));
        QCOMPARE(requests, 0);
        QVERIFY(!tab->quick_stat_thread && !tab->quick_pivot_thread && !tab->xl_export_thread && !tab->create_profile_thread);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(steps_after_load(tab), 0);
        QCOMPARE(header_texts(tab->ui->table_view), headers_before);
        QCOMPARE(tab->get_selected_columns(false, false), selected_before);
    }

    // The new names are asked one column after another, in select order, and compared with
    // the names every column had before the command, hidden ones included.
    void rename_answers_data()
    {
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<bool>("hide_qty");  // qty hidden before the rename
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("renames");  // "from>to", in the order recorded
        QTest::newRow("name left unchanged") << QList<int>{0} << false << QVariantList{"city"} << QStringList{}
                                             << QStringList{};
        QTest::newRow("name of a hidden column")
            << QList<int>{0} << true << QVariantList{"qty"}
            << QStringList{"An error occurred:\n\nColumn name qty already exists."} << QStringList{};
        QTest::newRow("onto a column renamed in the same command")
            << QList<int>{0, 1} << false << QVariantList{"price", "cost"}
            << QStringList{"An error occurred:\n\nColumn name price already exists."} << QStringList{"price>cost"};
        QTest::newRow("second of three cancelled")
            << QList<int>{2, 0, 1} << false << QVariantList{"units", QVariant(), "cost"} << QStringList{}
            << QStringList{"qty>units", "price>cost"};
        // The names are compared exactly: another column's name in other letter case is new.
        QTest::newRow("another column's name in capitals")
            << QList<int>{0} << false << QVariantList{"PRICE"} << QStringList{} << QStringList{"city>PRICE"};
        QTest::newRow("every column cancelled") << QList<int>{0, 1} << false << QVariantList{QVariant(), QVariant()}
                                                << QStringList{} << QStringList{};
        QTest::newRow("two new names alike")
            << QList<int>{0, 2} << false << QVariantList{"x", "x"}
            << QStringList{"An error occurred:\n\nSome new columns have the same name 'x'"} << QStringList{};
    }
    void rename_answers()
    {
        QFETCH(QList<int>, columns);
        QFETCH(bool, hide_qty);
        QFETCH(QVariantList, answers);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, renames);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        if (hide_qty) {
            select_columns(f, tab, {2});
            trigger(tab, QStringLiteral("toggle_visible_column"));
        }
        select_columns(f, tab, columns);
        queue(answers);
        trigger(tab, QStringLiteral("rename_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.box_texts(), texts);
        QCOMPARE(f.box_titles(), QStringList(texts.size(), QStringLiteral("Error")));
        // Every selected column was asked, whatever the answers before: one box each, in select
        // order, over the main window, starting on the column's current name.
        QCOMPARE(Prompt::requests().size(), columns.size());
        const QStringList names{"city", "price", "qty"};
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const auto asked = Prompt::requests().at(i);
            QCOMPARE(asked.kind, Prompt::Kind::Text);
            QCOMPARE(asked.title, QStringLiteral("Rename Column"));
            QCOMPARE(asked.label, QStringLiteral("New Column Name:"));
            QCOMPARE(asked.value.toString(), names.at(columns.at(i)));
            QCOMPARE(asked.echo_mode, QLineEdit::Normal);
            QCOMPARE(asked.parent, static_cast<QWidget *>(tab->mainframe()));
        }
        const auto as_renames = [](const QList<Step> &steps) {
            QStringList texts;
            for (const Step &step : steps)
                texts << step.param(StepParam::FROM_COLUMN_NAME).toString() + QLatin1Char('>')
                        + step.param(StepParam::TO_COLUMN_NAME).toString();
            return texts;
        };
        QCOMPARE(as_renames(tab->wsm->step_list().mid(1)), renames);
        // Every rename of the command went to the runner as one list, in select order.
        if (renames.isEmpty())
            QVERIFY(!tab->step_thread);
        else
            QCOMPARE(as_renames(tab->step_thread->step_list), renames);
    }

    // An empty new name is not refused by the command: the step gets it as typed and the
    // engine's refusal comes back from the run; the column keeps its name and place.
    void rename_to_an_empty_name_reaches_the_step()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {0});
        queue({""});
        trigger(tab, QStringLiteral("rename_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(Prompt::requests().size(), 1);
        QCOMPARE(f.box_texts().size(), 1);
        const QString told = f.shown.first().text + f.shown.first().details;
        QVERIFY2(told.contains(QStringLiteral("The new name of column 'city' is empty")), qPrintable(told));
        QCOMPARE(header_texts(tab->ui->table_view), (QStringList{"city", "price", "qty"}));
        QCOMPARE(tab->wsm->col_view_stat_list().first().col_name, QStringLiteral("city"));
    }

    // Delete and Rename take the visible selected columns only: selected hidden columns are
    // neither deleted nor asked for a new name, and with only hidden ones selected the command
    // names visible columns and changes nothing.
    void commands_take_visible_columns_only_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("visible_too");
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("asked");  // the names the rename boxes start on, in order
        QTest::addColumn<QStringList>("columns_after");
        const QStringList refused{"An error occurred:\n\nPlease select visible column(s) for this step."};
        QTest::newRow("delete, only hidden columns selected")
            << "delete_column" << false << QVariantList{} << refused << QStringList{} << QStringList{"a", "b", "c", "d"};
        QTest::newRow("delete, visible and hidden columns selected")
            << "delete_column" << true << QVariantList{} << QStringList{} << QStringList{} << QStringList{"b", "c"};
        QTest::newRow("rename, only hidden columns selected")
            << "rename_column" << false << QVariantList{} << refused << QStringList{} << QStringList{"a", "b", "c", "d"};
        QTest::newRow("rename, visible and hidden columns selected")
            << "rename_column" << true << QVariantList{"a2", "d2"} << QStringList{} << QStringList{"a", "d"}
            << QStringList{"a2", "b", "c", "d2"};
    }
    void commands_take_visible_columns_only()
    {
        QFETCH(QString, action);
        QFETCH(bool, visible_too);
        QFETCH(QVariantList, answers);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, columns_after);
        SheetviewFixture f;
        QStringList after_shift;
        WSTab *tab = four_columns_with_the_middle_hidden(f, visible_too, &after_shift);
        QCOMPARE(after_shift, (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(tab->get_selected_columns(false, false), (visible_too ? after_shift : QStringList{"b", "c"}));
        queue(answers);
        trigger(tab, action);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.box_texts(), texts);
        QStringList starts;
        for (const auto &request : Prompt::requests())
            starts << request.value.toString();
        QCOMPARE(starts, asked);
        QCOMPARE(tab->wsm->df()->column_names(), columns_after);
    }

    // What the quick pivot dialog's choices become: the levels chosen, in level order, kept as
    // they are; a label left at its placeholder is none; a failed pivot opens nothing.
    void quick_pivot_hands_the_choice_on_data()
    {
        QTest::addColumn<QStringList>("levels");  // "" leaves a level at its placeholder
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("method");  // "" keeps the first method
        QTest::addColumn<QStringList>("group_list");
        QTest::addColumn<QVariant>("column_name");
        QTest::addColumn<bool>("opened");
        QTest::newRow("levels 1 and 3") << QStringList{"city", "", "qty"} << "" << "" << QStringList{"city", "qty"}
                                        << QVariant() << true;
        QTest::newRow("one column at two levels") << QStringList{"city", "city"} << "" << ""
                                                  << QStringList{"city", "city"} << QVariant() << false;
        QTest::newRow("column label chosen") << QStringList{"city"} << "qty" << "" << QStringList{"city"}
                                             << QVariant(QStringLiteral("qty")) << true;
        QTest::newRow("method the pivot does not know")
            << QStringList{"city"} << "" << "mode" << QStringList{"city"} << QVariant() << false;
        QTest::newRow("placeholder label in capitals")
            << QStringList{"city", "SELECT a level"} << "SELECT a label" << "" << QStringList{"city"} << QVariant() << true;
    }
    void quick_pivot_hands_the_choice_on()
    {
        QFETCH(QStringList, levels);
        QFETCH(QString, label);
        QFETCH(QString, method);
        QFETCH(QStringList, group_list);
        QFETCH(QVariant, column_name);
        QFETCH(bool, opened);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        int tabs_opened = 0;
        f.state->signals->connect_to_on_display_in_memory_conn(
            f.state.get(), [&](const vantrel::DataFramePtr &, const QString &, const QString &) { ++tabs_opened; });
        when_shown<vantrel::QuickPivotDialog>([=](vantrel::QuickPivotDialog *dialog) {
            set_combo(dialog->ui->summaryColumnComboBox, QStringLiteral("price"));
            const QList<QComboBox *> combos{dialog->ui->groupByL1ComboBox, dialog->ui->groupByL2ComboBox,
                                            dialog->ui->groupByL3ComboBox};
            // A text the form does not hold (a placeholder written otherwise) is added first.
            const auto choose = [](QComboBox *combo, const QString &text) {
                if (combo->findText(text) < 0)
                    combo->addItem(text);
                set_combo(combo, text);
            };
            for (int i = 0; i < levels.size(); ++i)
                if (!levels[i].isEmpty())
                    choose(combos[i], levels[i]);
            if (!label.isEmpty())
                choose(dialog->ui->columnLabelComboBox, label);
            if (!method.isEmpty()) {
                dialog->ui->summaryMethodComboBox->addItem(method);
                set_combo(dialog->ui->summaryMethodComboBox, method);
            }
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("pivot"));
        QVERIFY(tab->quick_pivot_thread);
        QCOMPARE(tab->quick_pivot_thread->value_column, QStringLiteral("price"));
        if (!method.isEmpty())
            QCOMPARE(tab->quick_pivot_thread->summary_method, method);
        QCOMPARE(tab->quick_pivot_thread->arr_index_col_name, group_list);
        QCOMPARE(tab->quick_pivot_thread->column_name ? QVariant(*tab->quick_pivot_thread->column_name) : QVariant(),
                 column_name);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(testsupport::job_ended(tab->quick_pivot_thread));
        QCoreApplication::processEvents();
        QVERIFY(tab->ready());
        QCOMPARE(tabs_opened, opened ? 1 : 0);
        if (!opened) {
            QCOMPARE(f.shown.size(), 1);
            QVERIFY2(f.shown.first().text.contains(QStringLiteral("Could not generate quick pivot")),
                     qPrintable(f.shown.first().text));
        }
    }

    // With no column selected the dialog opens over the main window on its placeholders, every
    // column offered (hidden ones too); Cancel does nothing.
    void quick_pivot_without_selection_starts_blank()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        // Hiding price leaves nothing selected; a hidden column is still offered.
        select_columns(f, tab, {1});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        QVERIFY(tab->get_selected_columns(false, false).isEmpty());
        QList<int> indexes;
        QStringList summary_items;
        QStringList level_items;
        QWidget *dialog_parent = nullptr;
        when_shown<vantrel::QuickPivotDialog>([&](vantrel::QuickPivotDialog *dialog) {
            dialog_parent = dialog->parentWidget();
            for (QComboBox *combo : {dialog->ui->summaryColumnComboBox, dialog->ui->groupByL1ComboBox,
                                     dialog->ui->groupByL2ComboBox, dialog->ui->columnLabelComboBox})
                indexes << combo->currentIndex();
            for (int i = 1; i < dialog->ui->summaryColumnComboBox->count(); ++i)
                summary_items << dialog->ui->summaryColumnComboBox->itemText(i);
            for (int i = 1; i < dialog->ui->groupByL1ComboBox->count(); ++i)
                level_items << dialog->ui->groupByL1ComboBox->itemText(i);
            dialog->reject();
        });
        trigger(tab, QStringLiteral("pivot"));
        QCOMPARE(indexes, (QList<int>{0, 0, 0, 0}));
        // Only the numeric columns can be summarised; every column can group.
        QCOMPARE(summary_items, (QStringList{"price", "qty"}));
        QCOMPARE(level_items, (QStringList{"city", "price", "qty"}));
        // The dialog sits over the main window.
        QVERIFY(tab->mainframe());
        QCOMPARE(dialog_parent, static_cast<QWidget *>(tab->mainframe()));
        QVERIFY(f.shown.isEmpty());
        QVERIFY(!tab->quick_pivot_thread);
        QVERIFY(tab->ready());
    }

    // The dialog is handed the visible selected columns in the order they were selected: the
    // first ones preset the group levels, the last (a numeric one) the summary column. Selected
    // hidden columns are left out.
    void quick_pivot_presets_follow_the_selection_data()
    {
        QTest::addColumn<bool>("hidden_selected");
        QTest::addColumn<QStringList>("presets");  // level 1, level 2, summary column
        QTest::newRow("select order, not column order") << false << QStringList{"qty", "city", "price"};
        QTest::newRow("hidden selected columns left out") << true << QStringList{"a", "", "d"};
    }
    void quick_pivot_presets_follow_the_selection()
    {
        QFETCH(bool, hidden_selected);
        QFETCH(QStringList, presets);
        SheetviewFixture f;
        WSTab *tab = nullptr;
        if (hidden_selected) {
            QStringList after_shift;
            tab = four_columns_with_the_middle_hidden(f, true, &after_shift);
            QCOMPARE(after_shift, (QStringList{"a", "b", "c", "d"}));
        } else {
            tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
            select_columns(f, tab, {2, 0, 1});
        }
        QStringList shown;
        when_shown<vantrel::QuickPivotDialog>([&shown](vantrel::QuickPivotDialog *dialog) {
            // A level left at its placeholder reads as "".
            for (QComboBox *combo : {dialog->ui->groupByL1ComboBox, dialog->ui->groupByL2ComboBox})
                shown << (combo->currentIndex() > 0 ? combo->currentText() : QString());
            shown << (dialog->ui->summaryColumnComboBox->currentIndex() > 0 ? dialog->ui->summaryColumnComboBox->currentText()
                                                                            : QString());
            dialog->reject();
        });
        trigger(tab, QStringLiteral("pivot"));
        QCOMPARE(shown, presets);
        QVERIFY(f.shown.isEmpty());
        QVERIFY(!tab->quick_pivot_thread);
    }

    // The filter dialog is preset from the clicked cell of a selected column, else from the
    // first selected column in the data's column order; OK with an empty filter adds no step.
    void filter_dialog_presets_data()
    {
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QList<int>>("cell");  // row, view column; empty: no cell clicked
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("field");  // what the dialog's value field shows
        QTest::newRow("empty cell of a selected column") << QList<int>{1} << QList<int>{0, 1} << "price"
                                                         << QVariant(QStringLiteral("BLANK")) << "BLANK";
        QTest::newRow("number cell") << QList<int>{1} << QList<int>{1, 1} << "price" << QVariant(3.0) << "3.0";
        QTest::newRow("selected column, no cell clicked") << QList<int>{2} << QList<int>{} << "qty" << QVariant() << "";
        QTest::newRow("nothing selected") << QList<int>{} << QList<int>{} << "" << QVariant() << "";
        QTest::newRow("cell clicked, nothing selected") << QList<int>{} << QList<int>{1, 1} << "" << QVariant() << "";
        QTest::newRow("several selected: data order") << QList<int>{2, 0} << QList<int>{} << "city" << QVariant() << "";
    }
    void filter_dialog_presets()
    {
        QFETCH(QList<int>, columns);
        QFETCH(QList<int>, cell);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, field);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("gaps.csv"), "city,price,qty\nOslo,,3\nRome,3.0,1\n"));
        select_columns(f, tab, columns);
        if (!cell.isEmpty())
            right_click(tab, cell[0], cell[1]);
        QString preset_column = QStringLiteral("not shown");
        QVariant preset_value;
        QString shown_column;
        QString shown_value;
        QWidget *dialog_parent = nullptr;
        when_shown<vantrel::FilterDialog>([&](vantrel::FilterDialog *dialog) {
            dialog_parent = dialog->parentWidget();
            preset_column = dialog->selected_column;
            preset_value = dialog->selected_cell_value;
            shown_column = dialog->ui.columnNameComboBox->currentText();
            shown_value = dialog->ui.filterValueLineEdit->text();
            dialog->ui.filterTextEdit->clear();
            // A pending condition would be added on OK: with a preset, Cancel.
            if (column.isEmpty())
                press_ok(dialog);
            else
                dialog->reject();
        });
        trigger(tab, cell.isEmpty() ? QStringLiteral("filter_column") : QStringLiteral("filter_in_popup"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        // The dialog stands over the main window, as every dialog of the worksheet does.
        QCOMPARE(dialog_parent, static_cast<QWidget *>(tab->mainframe()));
        QCOMPARE(preset_column, column);
        QCOMPARE(preset_value, value);
        QCOMPARE(shown_column, column.isEmpty() ? vantrel::FilterDialog::SELECT_COLUMN : column);
        QCOMPARE(shown_value, field);
        // OK with nothing chosen: the pending condition's check speaks, the dialog closes anyway.
        QCOMPARE(f.box_texts(), column.isEmpty() ? QStringList{"An error occurred:\n\nPlease select a column to filter."}
                                                 : QStringList{});
        QCOMPARE(steps_after_load(tab), 0);
    }

    // The column the filter dialog starts on when the clicked cell does not count: with only a
    // hidden column selected, that column; with several selected, the first in the data's order
    // whatever their places in the view. A clicked place that no column has gives no cell.
    void filter_preset_ignores_the_view()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("gaps.csv"), "city,price,qty\nOslo,,3\nRome,3.0,1\n"));
        QString preset_column = QStringLiteral("not shown");
        QVariant preset_value = QStringLiteral("not shown");
        const auto read_preset = [&] {
            when_shown<vantrel::FilterDialog>([&](vantrel::FilterDialog *dialog) {
                preset_column = dialog->selected_column;
                preset_value = dialog->selected_cell_value;
                dialog->reject();
            });
        };
        // qty moved to the front of the view: qty, city, price.
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("move_left_column"));
        trigger(tab, QStringLiteral("move_left_column"));
        QCOMPARE(header_texts(tab->ui->table_view), (QStringList{"qty", "city", "price"}));
        select_columns(f, tab, {0, 2});
        QCOMPARE(tab->get_selected_columns(false), (QStringList{"qty", "price"}));
        read_preset();
        trigger(tab, QStringLiteral("filter_column"));
        QCOMPARE(preset_column, QStringLiteral("price"));
        QVERIFY(!preset_value.isValid());

        // Only the hidden qty selected; a cell of another column clicked.
        select_columns(f, tab, {0});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        right_click(tab, 1, 1);
        QVERIFY(tab->table_cell_click_column_index > -1);
        auto list = tab->wsm->col_view_stat_list();
        for (auto &stat : list) {
            stat.is_selected = stat.col_name == QLatin1String("qty");
            stat.select_order = stat.is_selected ? 0 : -1;
        }
        tab->wsm->set_col_view_stat_list(list);
        QVERIFY(tab->get_selected_columns(false).isEmpty());
        read_preset();
        trigger(tab, QStringLiteral("filter_in_popup"));
        QCOMPARE(preset_column, QStringLiteral("qty"));
        QVERIFY(!preset_value.isValid());
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(steps_after_load(tab), 0);

        tab->table_cell_click_column_index = 99;
        const auto [name, value] = tab->_get_selected_cell_info();
        QVERIFY(!name);
        QVERIFY(!value.isValid());
    }

    // A cell clicked before a filter took its row away is no cell of the table the user now
    // sees: the filter dialog starts on the selected column, and the value field stays empty.
    void filter_after_the_clicked_row_is_gone()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {1});
        right_click(tab, 4, 1);
        when_shown<vantrel::FilterDialog>([](vantrel::FilterDialog *dialog) {
            dialog->ui.filterTextEdit->setPlainText(QStringLiteral("col[price] > 10"));
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("filter_in_popup"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 3);
        QCOMPARE(tab->get_selected_columns(false), QStringList{"price"});
        QCOMPARE(tab->table_cell_click_row_index, 4);

        const auto [name, value] = tab->_get_selected_cell_info();
        QVERIFY(!name);
        QVERIFY(!value.isValid());
        const FilterPreset preset = filter_preset_of(tab, QStringLiteral("filter_column"));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(preset.column, QStringLiteral("price"));
        QVERIFY(!preset.value.isValid());
        QCOMPARE(preset.shown_value, QString());
        QCOMPARE(steps_after_load(tab), 1);
    }

    // A clicked place that no column of the view has is no cell either: with a column selected,
    // Filter starts on that column and leaves the value field empty, never "BLANK" for a cell
    // that does not exist.
    void filter_after_the_clicked_column_is_gone()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("gaps.csv"), "city,price,qty\nOslo,,3\nRome,3.0,1\n"));
        select_columns(f, tab, {1});
        QCOMPARE(tab->get_selected_columns(false), QStringList{"price"});
        // What a click recorded before its column went away leaves behind.
        tab->table_cell_click_row_index = 0;
        tab->table_cell_click_column_index = 5;
        const FilterPreset preset = filter_preset_of(tab, QStringLiteral("filter_in_popup"));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(preset.column, QStringLiteral("price"));
        QVERIFY(!preset.value.isValid());
        QCOMPARE(preset.shown_value, QString());
        QCOMPARE(steps_after_load(tab), 0);
    }

    // unique_value_provider answers once, before it returns, with at most the rows asked for.
    void distinct_values_come_once_and_bounded()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QList<QVariantList> answers;
        tab->unique_value_provider(QStringLiteral("city"), 2, [&answers](const QVariantList &values) { answers << values; });
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().size(), 2);
        answers.clear();
        tab->unique_value_provider(QStringLiteral("city"), 100, [&answers](const QVariantList &values) { answers << values; });
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().size() > 2);
        // A failing core call reaches the caller, and the receiver is not called.
        answers.clear();
        QVERIFY_THROWS_EXCEPTION(std::exception, tab->unique_value_provider(QStringLiteral("no such column"), 10,
                                                                            [&answers](const QVariantList &values) { answers << values; }));
        QVERIFY(answers.isEmpty());
    }

    // The value picker of the filter dialog that Filter opens lists the worksheet's own distinct
    // values of the column, through the tab's provider.
    void filter_dialog_picks_from_the_worksheet_values()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {0});
        QString title;
        QStringList listed;
        when_shown<vantrel::FilterDialog>([&title, &listed](vantrel::FilterDialog *dialog) {
            when_shown<vantrel::PickUniqueValueDialog>([&title, &listed](vantrel::PickUniqueValueDialog *picker) {
                title = picker->windowTitle();
                for (int row = 0; row < picker->ui.listWidget->count(); ++row)
                    listed << picker->ui.listWidget->item(row)->text();
                picker->reject();
            });
            QTest::mouseClick(dialog->ui.pickValueToolButton, Qt::LeftButton);
            dialog->reject();
        });
        trigger(tab, QStringLiteral("filter_column"));
        QCOMPARE(title, QStringLiteral("city (4 unique values)"));
        QCOMPARE(listed, (QStringList{"Select All", "Lima", "Nice", "Oslo", "Rome"}));
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(steps_after_load(tab), 0);
    }

    // The expression a cell menu filter writes, by the clicked cell's type and value; the
    // clicked view column is mapped to the data column shown there.
    void quick_filter_expressions_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("moved");  // day moved one place left first
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expression");
        QTest::newRow("text") << 0 << 0 << false << "filter_to_show" << "col[city] == 'Paris'";
        QTest::newRow("text, less than") << 0 << 0 << false << "filter_to_show_l" << "col[city] < 'Paris'";
        QTest::newRow("number") << 0 << 1 << false << "filter_to_show_ge" << "col[price] >= 12.5";
        QTest::newRow("number, at most") << 0 << 1 << false << "filter_to_show_le" << "col[price] <= 12.5";
        QTest::newRow("missing number") << 1 << 1 << false << "filter_to_remove" << "col[price] != BLANK";
        QTest::newRow("empty text") << 1 << 0 << false << "filter_to_remove" << "col[city] != ''";
        QTest::newRow("the text BLANK") << 2 << 0 << false << "filter_to_remove" << "col[city] != BLANK";
        QTest::newRow("boolean") << 0 << 2 << false << "filter_to_show" << "col[flag] == True";
        QTest::newRow("date") << 0 << 3 << false << "filter_to_show_l" << "col[day] < '2021-03-04 00:00:00'";
        QTest::newRow("missing date") << 2 << 3 << false << "filter_to_remove" << "col[day] != BLANK";
        QTest::newRow("moved column") << 0 << 2 << true << "filter_to_show_g" << "col[day] > '2021-03-04 00:00:00'";
        // A decimal as the worksheet writes it: a whole one keeps its ".0", a large one no exponent.
        QTest::newRow("whole decimal") << 2 << 1 << false << "filter_to_show_ge" << "col[price] >= 3.0";
        QTest::newRow("large decimal") << 0 << 4 << false << "filter_to_show_le" << "col[big] <= 1000000.0";
    }
    void quick_filter_expressions()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, moved);
        QFETCH(QString, action);
        QFETCH(QString, expression);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(
            QStringLiteral("kinds.csv"),
            "city,price,flag,day,big\nParis,12.5,True,2021-03-04,1000000.0\n\"\",,False,2021-03-05,0.5\nBLANK,3,True,,2\n"));
        if (moved) {
            select_columns(f, tab, {3});
            trigger(tab, QStringLiteral("move_left_column"));
            tab->clear_selection();
        }
        right_click(tab, row, column);
        trigger(tab, action);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(params_of(tab->wsm->step_list().last()), (QVariantMap{{"FILTER_EXPRESSION", expression}}));
        QCOMPARE(tab->table_cell_click_row_index, -1);
        QCOMPARE(tab->table_cell_click_column_index, -1);
    }

    // A date-time with a fraction of a second is written with that fraction, so that keeping
    // the clicked value keeps its row.
    void quick_filter_keeps_a_fraction_of_a_second()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("times.csv"),
                                               "day,n\n2021-03-04 10:00:00.5,1\n2021-03-04 10:00:00,2\n"));
        QCOMPARE(tab->wsm->df()->type_name(0), QStringLiteral("datetime64[ns]"));
        right_click(tab, 0, 0);
        trigger(tab, QStringLiteral("filter_to_show"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(params_of(tab->wsm->step_list().last()),
                 (QVariantMap{{"FILTER_EXPRESSION", "col[day] == '2021-03-04 10:00:00.500000'"}}));
        QCOMPARE(column_texts(tab->ui->table_view, 1), QStringList{"1"});
    }

    // With a column hidden before it, the clicked cell still names the column shown under the
    // click; a clicked place that no column has does nothing, silently.
    void quick_filter_beside_a_hidden_column_and_nowhere()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {0});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        right_click(tab, 0, 1);
        trigger(tab, QStringLiteral("filter_to_show_ge"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(params_of(tab->wsm->step_list().last()), (QVariantMap{{"FILTER_EXPRESSION", "col[price] >= 12.5"}}));

        tab->table_cell_click_row_index = 0;
        tab->table_cell_click_column_index = 99;
        tab->_quick_filter(QStringLiteral("=="));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(steps_after_load(tab), 1);
        QVERIFY(f.shown.isEmpty());
        // Nothing built and nothing reset: the click stays where it was.
        QCOMPARE(tab->table_cell_click_row_index, 0);
        QCOMPARE(tab->table_cell_click_column_index, 99);
    }

    // A clicked row outside the table is not caught by the filter: the table's error leaves it
    // (for the application's handler of uncaught errors), no step is built and the click stays.
    void quick_filter_on_a_row_outside_the_table_throws()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const int steps = steps_after_load(tab);
        tab->table_cell_click_row_index = 5;
        tab->table_cell_click_column_index = 0;
        QVERIFY_THROWS_EXCEPTION(vantrelcore::PositionError, tab->_quick_filter(QStringLiteral("==")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(steps_after_load(tab), steps);
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(tab->table_cell_click_row_index, 5);
        QCOMPARE(tab->table_cell_click_column_index, 0);
    }

    // A category value is one quoted literal, also when the values are numbers or booleans: the
    // engine compares a category as the text of its values, and the filter then runs.
    void quick_filter_on_category_columns_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QStringList>("cities_after");
        QTest::newRow("category of text") << 0 << "filter_to_show" << "col[city] == 'Paris'" << QStringList{"Paris", "Paris"};
        QTest::newRow("category of numbers") << 1 << "filter_to_remove" << "col[zone] != '1'" << QStringList{"Oslo"};
        QTest::newRow("category of booleans") << 2 << "filter_to_show" << "col[open] == 'True'" << QStringList{"Paris", "Paris"};
    }
    void quick_filter_on_category_columns()
    {
        QFETCH(int, column);
        QFETCH(QString, action);
        QFETCH(QString, expression);
        QFETCH(QStringList, cities_after);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(
            f.write_csv(QStringLiteral("zones.csv"), "city,zone,open\nParis,1,True\nOslo,2,False\nParis,1,True\n"));
        using vantrelcore::Column;
        tab->wsm->ws->df = vantrelcore::DataFrame::make(
            {QStringLiteral("city"), QStringLiteral("zone"), QStringLiteral("open")},
            {Column::from_category({0, 1, 0}, Column::from_qstrings({QStringLiteral("Paris"), QStringLiteral("Oslo")})),
             Column::from_category({0, 1, 0}, Column::from_int64({1, 2})),
             Column::from_category({0, 1, 0}, Column::from_bool({1, 0}))});
        QCOMPARE(tab->wsm->df()->type_name(column), QStringLiteral("category"));
        right_click(tab, 0, column);
        trigger(tab, action);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(params_of(tab->wsm->step_list().last()), (QVariantMap{{"FILTER_EXPRESSION", expression}}));
        QCOMPARE(column_texts(tab->ui->table_view, 0), cities_after);
    }

    // The histogram's two filters on a busy tab give the busy box, and before any histogram
    // was shown they have no column to name: no step either way.
    void histogram_filters_need_a_ready_tab_and_a_column_data()
    {
        QTest::addColumn<bool>("high");
        QTest::newRow("low") << false;
        QTest::newRow("high") << true;
    }
    void histogram_filters_need_a_ready_tab_and_a_column()
    {
        QFETCH(bool, high);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->ui->mini_hist_filter_action_low_op = QStringLiteral(">");
        tab->ui->mini_hist_filter_action_low_val = 3.0;
        tab->ui->mini_hist_filter_action_high_op = QStringLiteral("<");
        tab->ui->mini_hist_filter_action_high_val = 7.0;
        const auto filter = [tab, high] { high ? tab->_on_filter_hist_high() : tab->_on_filter_hist_low(); };
        tab->last_hist_col_name.clear();
        filter();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(steps_after_load(tab), 0);

        tab->last_hist_col_name = QStringLiteral("qty");
        tab->set_ready(false);
        filter();
        tab->set_ready(true);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.box_titles(), QStringList{"Busy"});
        QCOMPARE(steps_after_load(tab), 0);

        // Ready and with a column, the same call filters.
        filter();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(steps_after_load(tab), 1);
        QCOMPARE(params_of(tab->wsm->step_list().last()),
                 (QVariantMap{{"FILTER_EXPRESSION", high ? "col[qty] < 7" : "col[qty] > 3"}}));
    }

    // The five-column limit holds for the dialog and both quick sorts; a hidden selected column
    // is no sort column.
    void sort_columns_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<bool>("hide_b");  // b hidden after the selection
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("sorted_by");  // empty: no step
        const QString too_many = QStringLiteral("An error occurred:\n\nPlease select 5 or less columns to sort.");
        QTest::newRow("six, dialog") << "sort_column" << QList<int>{0, 1, 2, 3, 4, 5} << false << QStringList{too_many}
                                     << QStringList{};
        QTest::newRow("six, descending") << "sort_desc" << QList<int>{0, 1, 2, 3, 4, 5} << false
                                         << QStringList{too_many} << QStringList{};
        QTest::newRow("five") << "sort_asc" << QList<int>{4, 3, 2, 1, 0} << false << QStringList{}
                              << QStringList{"e", "d", "c", "b", "a"};
        QTest::newRow("hidden column among them") << "sort_asc" << QList<int>{2, 1, 0} << true << QStringList{}
                                                  << QStringList{"c", "a"};
    }
    void sort_columns()
    {
        QFETCH(QString, action);
        QFETCH(QList<int>, columns);
        QFETCH(bool, hide_b);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, sorted_by);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("wide.csv"), WIDE_CSV));
        select_columns(f, tab, columns);
        if (hide_b) {
            auto list = tab->wsm->col_view_stat_list();
            list[1].is_hidden = true;
            tab->wsm->set_col_view_stat_list(list);
            QCOMPARE(tab->get_selected_columns(false, false), (QStringList{"c", "b", "a"}));
        }
        trigger(tab, action);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.box_texts(), texts);
        if (sorted_by.isEmpty()) {
            QCOMPARE(steps_after_load(tab), 0);
        } else {
            QCOMPARE(params_of(tab->wsm->step_list().last()).value(QStringLiteral("COLUMN_LIST")).toStringList(), sorted_by);
            QCOMPARE(params_of(tab->wsm->step_list().last()).value(QStringLiteral("ASCENDING_LIST")).toList(),
                     QVariantList(sorted_by.size(), QVariant(action != QLatin1String("sort_desc"))));
        }
    }

    // A new sort takes every earlier sort off and keeps the other steps in their order.
    void sort_keeps_the_other_steps_in_order()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {1});
        trigger(tab, QStringLiteral("sort_asc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        tab->_run_step(Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[qty] > 1")}}));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("sort_desc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        select_columns(f, tab, {0});
        trigger(tab, QStringLiteral("delete_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        select_columns(f, tab, {0});
        trigger(tab, QStringLiteral("sort_asc"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QStringList kinds;
        for (const Step &step : tab->wsm->step_list())
            kinds << vantrelcore::StepTypes::name(step.step_type);
        QCOMPARE(kinds, (QStringList{"LOAD", "RUN_FILTER", "DELETE_COLUMNS", "SORT"}));
        QCOMPARE(column_texts(tab->ui->table_view, 0), (QStringList{"3.25", "12.5", "15", "20"}));
    }

    // Without an earlier sort the new one is one more step on the data as it stands; with one,
    // the list without it is replayed from the loaded data. Either way the list ends the same.
    void sort_runs_alone_unless_it_replaces_one_data()
    {
        QTest::addColumn<bool>("sorted_before");
        QTest::newRow("no earlier sort") << false;
        QTest::newRow("earlier sort") << true;
    }
    void sort_runs_alone_unless_it_replaces_one()
    {
        QFETCH(bool, sorted_before);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        if (sorted_before) {
            select_columns(f, tab, {1});
            trigger(tab, QStringLiteral("sort_asc"));
            QVERIFY(SheetviewFixture::wait_idle(tab));
        }
        const Step filter(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[qty] > 1")}});
        tab->_run_step(filter);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const Step load = tab->wsm->step_list().first();
        QCOMPARE(steps_after_load(tab), sorted_before ? 2 : 1);
        select_columns(f, tab, {2});
        trigger(tab, QStringLiteral("sort_desc"));
        const Step sort(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{"qty"}}, {StepParam::ASCENDING_LIST, QVariantList{false}}});
        QVERIFY(tab->step_thread);
        QCOMPARE(tab->step_thread->reset_steps, sorted_before);
        QCOMPARE(tab->step_thread->step_list, sorted_before ? (QList<Step>{filter, sort}) : QList<Step>{sort});
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(tab->wsm->step_list(), (QList<Step>{load, filter, sort}));
        QCOMPARE(column_texts(tab->ui->table_view, 2), (QStringList{"7", "4", "3", "2"}));
    }

    // The group-by dialog's empty answers: the group columns are checked first; Cancel says
    // nothing.
    void numeric_columns_by_type_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("int64") << "int64" << true;
        QTest::newRow("uint16") << "uint16" << true;
        QTest::newRow("uint8") << "uint8" << true;
        QTest::newRow("float64") << "float64" << true;
        QTest::newRow("float32") << "float32" << true;
        QTest::newRow("nullable Int64") << "Int64" << false;
        QTest::newRow("nullable Float64") << "Float64" << false;
        QTest::newRow("bool") << "bool" << false;
        QTest::newRow("object") << "object" << false;
        QTest::newRow("category") << "category" << false;
        QTest::newRow("datetime64") << "datetime64[ns]" << false;
    }
    // What the group-by dialog may summarise.
    void numeric_columns_by_type()
    {
        QFETCH(QString, type);
        QFETCH(bool, numeric);
        QCOMPARE(WSTab::is_numeric_type_name(type), numeric);
    }

    void group_by_refusals_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("nothing chosen") << "" << false
                                        << QStringList{"An error occurred:\n\nPlease select one or more columns to group by."};
        QTest::newRow("cancelled") << "city" << true << QStringList{};
    }
    void group_by_refusals()
    {
        QFETCH(QString, key);
        QFETCH(bool, cancel);
        QFETCH(QStringList, texts);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        when_shown<vantrel::GroupByDialog>([=](vantrel::GroupByDialog *dialog) {
            if (!key.isEmpty()) {
                set_combo(dialog->ui->groupBy1ComboBox, key);
                set_combo(dialog->ui->summary1ComboBox, QStringLiteral("qty"));
            }
            if (cancel)
                dialog->reject();
            else
                press_ok(dialog);
        });
        trigger(tab, QStringLiteral("groupby_columns_analyze"));
        QCOMPARE(f.box_texts(), texts);
        QCOMPARE(f.box_titles(), QStringList(texts.size(), QStringLiteral("Error")));
        QCOMPARE(steps_after_load(tab), 0);
        QVERIFY(tab->ready());
    }
};

QTEST_MAIN(TestWSTabCommands)
#include "tst_ws_tab_commands.moc"
