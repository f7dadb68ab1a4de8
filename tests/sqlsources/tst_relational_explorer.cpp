// The database explorers against the scripted node provider: their boxes per explore mode, the
// sample queries, reading and validating the form, the connection test, the query run and its
// errors, and destination table names that must never reach SQL text.
#include "support/job_ended.h"
#include <QtTest>
#include <QVBoxLayout>
#include <QScopeGuard>
#include <QSemaphore>

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "commonwidgets/vtl_sql_text_edit.h"
#include "foldbox/collapsible_box.h"
#include "peekpanel/preview_widget.h"
#include "sql_explorer_fixture.h"
#include "support/log_capture.h"
#include "vantrelcore/io/csv_reader.h"
#include "sqlsources/relational_widget.h"
#include "sqlsources/sql_query_widget.h"
#include "sqlsources/test_relational_conn_thread.h"
#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/conn/relational_conn_conf.h"

using namespace vantrel;
using vantrelcore::NodeResponse;
using vantrelcore::OPResult;

namespace {

template <typename E>
QString default_sample()
{
    SqlExplorerFixture<E> f;
    // Asked before any widget exists (a built explorer yields no text here, failing the check).
    return f.explorer->widget_box ? QString() : f.explorer->get_sample_sql();
}

template <typename E>
QString sample_for_sales_50()
{
    SqlExplorerFixture<E> f;
    return f.explorer->get_sample_sql(QStringLiteral("sales"), 50);
}

// The explorer's connection type and the type of the configuration it starts with; -1 for the
// configuration when the new explorer has already built widgets.
template <typename E>
QPair<int, int> kinds()
{
    SqlExplorerFixture<E> f;
    const bool no_widgets = !f.explorer->widget_box && !f.explorer->widget && !f.explorer->sql_query_widget_box &&
                            !f.explorer->sql_query_widget;
    return {int(*f.explorer->conn_type), no_widgets ? int(f.explorer->conn_conf->conn_type) : -1};
}
using KindsFn = QPair<int, int> (*)();

using SampleFn = QString (*)();
using ExplorerTypeFn = std::pair<SampleFn, SampleFn>;

template <typename E>
ExplorerTypeFn samples()
{
    return {&default_sample<E>, &sample_for_sales_50<E>};
}

// A kind whose validation blames whichever field it is told to, beside fields of every sort:
// one without form metadata, one with an empty visible name, one with a visible name.
const QList<vantrelcore::ConnConfField> &naming_fields()
{
    static const QList<vantrelcore::ConnConfField> fields{
        vantrelcore::ConnConfField::plain(QStringLiteral("no_metadata")),
        vantrelcore::ConnConfField::form(QStringLiteral("blank"), {.visible_name = QString()}),
        vantrelcore::ConnConfField::form(QStringLiteral("shown"), {.visible_name = QStringLiteral("Shown")}),
    };
    return fields;
}

class NamingConnConf final : public vantrelcore::RelationalConnConf {
public:
    explicit NamingConnConf(const QString &blamed, const QString &error = QStringLiteral("bad value"))
        : RelationalConnConf(vantrelcore::VTLConn::CUSTOM_DB, naming_fields()), blamed(blamed), error(error)
    {
    }
    vantrelcore::ConnConfPtr clone() const override { return std::make_shared<NamingConnConf>(*this); }
    QString blamed;
    QString error;

protected:
    std::pair<QString, QString> _validate_kind() const override { return {blamed, error}; }
};

}  // namespace

Q_DECLARE_METATYPE(ExplorerTypeFn)
Q_DECLARE_METATYPE(KindsFn)

class TestRelationalExplorer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sample_queries_data()
    {
        QTest::addColumn<ExplorerTypeFn>("fns");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("sales_50");
        const QString base_plain = "select * \nfrom table1 \n-- where col1 > 1 and col2 > 2 \nlimit 1000";
        const QString base_sales = "select * \nfrom sales \n-- where col1 > 1 and col2 > 2 \nlimit 50";
        QTest::newRow("MySQL") << samples<MYSQLExplorer>() << base_plain << base_sales;
        QTest::newRow("PostgreSQL") << samples<PostgreSQLExplorer>() << base_plain << base_sales;
        QTest::newRow("custom") << samples<CustomExplorer>() << base_plain << base_sales;
        QTest::newRow("SQLite") << samples<SqLiteExplorer>()
                                << "select * \nfrom artists \n-- where Name = 'Queen' \nlimit 1000"
                                << "select * \nfrom artists \n-- where Name = 'Queen' \nlimit 50";
        QTest::newRow("Redshift") << samples<RedshiftExplorer>()
                                  << "SELECT * \nFROM public.sales \n-- WHERE col1 > 1 AND col2 > 2 \nLIMIT 1000"
                                  << "SELECT * \nFROM sales \n-- WHERE col1 > 1 AND col2 > 2 \nLIMIT 50";
        QTest::newRow("Snowflake") << samples<SnowflakeExplorer>()
                                   << "SELECT * \nFROM ITEM \n-- WHERE col1 > 1 AND col2 > 2 \nLIMIT 1000"
                                   << "SELECT * \nFROM sales \n-- WHERE col1 > 1 AND col2 > 2 \nLIMIT 50";
        QTest::newRow("SQL Server") << samples<MSSQLExplorer>()
                                    << "SELECT TOP 1000 * \nFROM user_details \n-- WHERE col1 > 1 AND col2 > 2 "
                                    << "SELECT TOP 50 * \nFROM sales \n-- WHERE col1 > 1 AND col2 > 2 ";
        QTest::newRow("Oracle") << samples<OracleExplorer>() << "SELECT  * \nFROM user_details \nWHERE ROWNUM <= 1000 "
                                << "SELECT  * \nFROM sales \nWHERE ROWNUM <= 50 ";
        QTest::newRow("Hive") << samples<HiveHadoopExplorer>() << "SELECT  * \nFROM student  " << "SELECT  * \nFROM sales  ";
        QTest::newRow("Athena") << samples<AthenaExplorer>() << "SELECT  * \nFROM userdata2_parquet  "
                                << "SELECT  * \nFROM sales  ";
        QTest::newRow("Elasticsearch") << samples<ElasticSearchExplorer>() << "SELECT  * \nFROM \"\"  "
                                       << "SELECT  * \nFROM \"sales\"  ";
        QTest::newRow("AWS Elasticsearch") << samples<AWSElasticSearchExplorer>() << "SELECT  * \nFROM books  "
                                           << "SELECT  * \nFROM sales  ";
    }

    void sample_queries()
    {
        QFETCH(ExplorerTypeFn, fns);
        QFETCH(QString, plain);
        QFETCH(QString, sales_50);
        QCOMPARE(fns.first(), plain);
        QCOMPARE(fns.second(), sales_50);
    }

    // Each of the twelve kinds: its connection type, and a first configuration of its own class.
    void each_kind_has_its_type_and_configuration_data()
    {
        QTest::addColumn<KindsFn>("kinds_of");
        QTest::addColumn<int>("conn_type");
        using vantrelcore::VTLConn;
        QTest::newRow("SQLite") << &kinds<SqLiteExplorer> << int(VTLConn::SQLITE);
        QTest::newRow("MySQL") << &kinds<MYSQLExplorer> << int(VTLConn::MYSQL);
        QTest::newRow("PostgreSQL") << &kinds<PostgreSQLExplorer> << int(VTLConn::POSTGRESQL);
        QTest::newRow("Redshift") << &kinds<RedshiftExplorer> << int(VTLConn::REDSHIFT);
        QTest::newRow("Snowflake") << &kinds<SnowflakeExplorer> << int(VTLConn::SNOWFLAKE);
        QTest::newRow("SQL Server") << &kinds<MSSQLExplorer> << int(VTLConn::MSSQL);
        QTest::newRow("Oracle") << &kinds<OracleExplorer> << int(VTLConn::ORACLE);
        QTest::newRow("Hive") << &kinds<HiveHadoopExplorer> << int(VTLConn::HIVE_HADOOP);
        QTest::newRow("Athena") << &kinds<AthenaExplorer> << int(VTLConn::ATHENA);
        QTest::newRow("Elasticsearch") << &kinds<ElasticSearchExplorer> << int(VTLConn::ELASTIC_SEARCH);
        QTest::newRow("AWS Elasticsearch") << &kinds<AWSElasticSearchExplorer> << int(VTLConn::AWS_ELASTIC_SEARCH);
        QTest::newRow("custom") << &kinds<CustomExplorer> << int(VTLConn::CUSTOM_DB);
    }
    void each_kind_has_its_type_and_configuration()
    {
        QFETCH(KindsFn, kinds_of);
        QFETCH(int, conn_type);
        QCOMPARE(kinds_of(), (QPair<int, int>{conn_type, conn_type}));
    }

    void boxes_follow_the_explore_mode()
    {
        SqlExplorerFixture<SqLiteExplorer> f;
        QVERIFY(!f.explorer->widget_box);
        QCOMPARE(f.explorer->conn_type, vantrelcore::VTLConn::SQLITE);
        // Hiding before anything was built touches only the preview.
        f.explorer->hide();
        QVERIFY(!f.explorer->widget_box);

        f.explorer->display();
        // The shared preview section is made, below the two boxes, and shows nothing yet.
        QVERIFY(f.preview->widget_box);
        QCOMPARE(f.layout->indexOf(f.preview->widget_box), 2);
        QVERIFY(!f.preview->is_visible());
        QCOMPARE(f.explorer->widget_box->toggle_button->text(), f.explorer->get_name() + QStringLiteral(" Connection"));
        // The title the user reads names the database kind itself.
        QCOMPARE(f.explorer->widget_box->toggle_button->text(), QStringLiteral("SQLite Connection"));
        QCOMPARE(f.explorer->sql_query_widget_box->toggle_button->text(), QStringLiteral("SQL Query"));
        QCOMPARE(f.layout->indexOf(f.explorer->widget_box), 0);
        QCOMPARE(f.layout->indexOf(f.explorer->sql_query_widget_box), 1);
        QVERIFY(f.explorer->sql_query_widget->isVisible());
        QVERIFY(!f.explorer->widget->ui.target_table_line_edit->isVisible());
        QCOMPARE(f.explorer->sql_query_widget->run_query_button->text(), QStringLiteral("Run Query"));
        QCOMPARE(f.explorer->sql_query_widget->sql_query_text_edit->maximumSize(), QSize(800, 150));

        // The user's query survives hiding and choosing the type again; nothing is built twice.
        QPointer<CollapsibleBox> first_box = f.explorer->widget_box;
        f.explorer->sql_query_widget->sql_query_text_edit->setPlainText(QStringLiteral("select 42"));
        f.explorer->hide();
        QVERIFY(!f.explorer->widget_box->isVisible());
        f.explorer->create_widgets_and_event_handlers();
        f.explorer->display();
        QCOMPARE(f.explorer->widget_box, first_box);
        QCOMPARE(f.explorer->sql_query_widget->sql_query_text_edit->toPlainText(), QStringLiteral("select 42"));

        // Saving: no query box, a fresh destination table name on every display.
        f.explorer->update_explore_task(ExploreTask::make({.mode = ExploreMode::SAVE}));
        f.explorer->widget->ui.target_table_line_edit->setText(QStringLiteral("edited"));
        f.explorer->display();
        QVERIFY(!f.explorer->sql_query_widget_box->isVisible());
        QVERIFY(f.explorer->widget->ui.target_table_line_edit->isVisible());
        QVERIFY(QRegularExpression(QStringLiteral("^table_\\d{6}_\\d{6}$"))
                    .match(f.explorer->widget->ui.target_table_line_edit->text())
                    .hasMatch());

        f.explorer->update_explore_task(ExploreTask::make({.mode = ExploreMode::LOAD}));
        f.explorer->display();
        QVERIFY(f.explorer->sql_query_widget_box->isVisible());
        QVERIFY(!f.explorer->widget->ui.target_table_line_edit->isVisible());

        // Picking a path shows the query box as loading does.
        f.explorer->update_explore_task(ExploreTask::make({.mode = ExploreMode::SAVE}));
        f.explorer->display();
        f.explorer->hide();
        f.explorer->update_explore_task(ExploreTask::make({.mode = ExploreMode::SELECT_PATH}));
        f.explorer->display();
        QVERIFY(f.explorer->sql_query_widget_box->isVisible());
        QVERIFY(f.explorer->sql_query_widget_box->content_area->isVisible());
        QVERIFY(!f.explorer->widget->ui.target_table_line_edit->isVisible());
        QVERIFY(!f.explorer->widget->ui.target_table_label->isVisible());
        // No task change or showing wrote over the user's query.
        QCOMPARE(f.explorer->sql_query_widget->sql_query_text_edit->toPlainText(), QStringLiteral("select 42"));

        try {
            f.explorer->on_delete();
            QFAIL("deleting from a database explorer must fail");
        } catch (const vantrelcore::VTLError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("delete operation is not supported for relational explorers"));
        }
    }

    // The explore tab asks every explorer for its name before it builds any widgets; an explorer
    // asked to build without one refuses and builds nothing.
    void building_without_a_name_is_refused()
    {
        SqlExplorerFixture<> f;
        f.explorer->name.reset();
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, f.explorer->create_widgets_and_event_handlers());
        QVERIFY(!f.explorer->widget_box);
        QVERIFY(!f.explorer->widget);
        QVERIFY(!f.explorer->sql_query_widget_box);
        QCOMPARE(f.layout->count(), 1);  // only the fixture's stretch
    }

    // The boxes' places and parts; hiding before building hides the preview; the saving name
    // carries the local date; an unknown mode only warns; the inert operations change nothing.
    void display_edges_and_inert_operations()
    {
        SqlExplorerFixture<SqLiteExplorer> f;
        f.preview->display_simple(QString(), vantrelcore::CsvReader::read_bytes("a\n1\n"));
        QVERIFY(f.preview->is_visible());
        f.explorer->hide();
        QVERIFY(!f.preview->is_visible());

        f.explorer->display();
        QCOMPARE(f.layout->stretch(0), 0);
        QCOMPARE(f.layout->stretch(1), 1);
        // Both boxes keep to the top of their places.
        QCOMPARE(f.layout->itemAt(0)->alignment(), Qt::Alignment(Qt::AlignTop));
        QCOMPARE(f.layout->itemAt(1)->alignment(), Qt::Alignment(Qt::AlignTop));
        QCOMPARE(f.explorer->sql_query_widget->objectName(), QStringLiteral("sql_query_widget"));
        QCOMPARE(f.explorer->sql_query_v_layout->objectName(), QStringLiteral("navigate_v_layout"));
        QCOMPARE(f.explorer->sql_query_v_layout->contentsMargins(), QMargins(15, 5, 10, 0));
        QVERIFY(f.explorer->widget_box->content_area->isVisible());
        QVERIFY(f.explorer->sql_query_widget_box->content_area->isVisible());
        QVERIFY(!f.explorer->widget->ui.target_table_label->isVisible());
        QCOMPARE(f.explorer->sql_query_widget->sql_query_text_edit->toPlainText(), f.explorer->get_sample_sql());

        const QString typed = QStringLiteral("select 7");
        f.explorer->sql_query_widget->sql_query_text_edit->setPlainText(typed);
        const QList<QWidget *> shown{f.explorer->widget_box, f.explorer->sql_query_widget_box};
        f.explorer->refresh_ui();
        f.explorer->reload();
        f.explorer->show_ui();
        f.explorer->display_default_data();
        f.explorer->on_preview_ready(QStringLiteral("k"), 5);
        for (QWidget *box : shown)
            QVERIFY(box->isVisible());
        QCOMPARE(f.explorer->sql_query_widget->sql_query_text_edit->toPlainText(), typed);
        QVERIFY(f.boxes.isEmpty());
        QCOMPARE(f.scripted->requests().size(), 0);

        const QString today = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
        f.explorer->update_explore_task(ExploreTask::make({.mode = ExploreMode::SAVE}));
        f.explorer->display();
        QVERIFY(f.explorer->widget->ui.target_table_label->isVisible());
        const QString name = f.explorer->widget->ui.target_table_line_edit->text();
        QVERIFY2(name.startsWith(QStringLiteral("table_") + today) ||
                     name.startsWith(QStringLiteral("table_") + QDate::currentDate().addDays(-1).toString(QStringLiteral("yyMMdd"))),
                 qPrintable(name));

        auto odd = ExploreTask::make({.mode = ExploreMode::LOAD});
        odd->mode = ExploreMode(42);
        f.explorer->update_explore_task(odd);
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        f.explorer->display();
        QCOMPARE(log.lines.filter(QStringLiteral("Unhandled Explore mode!")).size(), 1);
        QCOMPARE(log.levels_of(QStringLiteral("Unhandled Explore mode!")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::WARNING});
        QVERIFY(f.explorer->widget_box->isVisible());
        QVERIFY(!f.explorer->sql_query_widget_box->isVisible());
        QVERIFY(f.explorer->widget->ui.target_table_line_edit->isVisible());
        QCOMPARE(f.explorer->widget->ui.target_table_line_edit->text(), name);
    }

    // The proposed destination table is named after the local date and time of the display:
    // two-digit year, month, day, then hour on the 24-hour clock, minute and second. The test
    // sets zones far from UTC itself (POSIX zone texts, which need no zone database), so that a
    // name taken in UTC shows here whatever zone the machine is in.
    void the_destination_name_is_the_local_time_of_display_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("offset");  // seconds east of UTC
        QTest::newRow("fourteen hours ahead") << QByteArray("XYZ-14") << 14 * 3600;
        QTest::newRow("eleven hours behind") << QByteArray("XYZ+11") << -11 * 3600;
    }
    void the_destination_name_is_the_local_time_of_display()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, offset);
        const bool had_zone = qEnvironmentVariableIsSet("TZ");
        const QByteArray old_zone = qgetenv("TZ");
        qputenv("TZ", zone);
        const auto restore = qScopeGuard([&] {
            if (had_zone)
                qputenv("TZ", old_zone);
            else
                qunsetenv("TZ");
        });
        QCOMPARE(QDateTime::currentDateTime().offsetFromUtc(), offset);
        SqlExplorerFixture<SqLiteExplorer> f(ExploreMode::SAVE);
        const auto expected = [](const QDateTime &at) {
            const QDate d = at.date();
            const QTime t = at.time();
            const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
            return QStringLiteral("table_") + two(d.year() % 100) + two(d.month()) + two(d.day()) + QLatin1Char('_') +
                   two(t.hour()) + two(t.minute()) + two(t.second());
        };
        const QDateTime before = QDateTime::currentDateTime();
        f.explorer->display();
        const QDateTime after = QDateTime::currentDateTime();
        const QString name = f.explorer->widget->ui.target_table_line_edit->text();
        // Any second between the two readings is right, whichever the display fell in.
        QStringList allowed;
        for (QDateTime at = before.addMSecs(-before.time().msec()); at <= after; at = at.addSecs(1))
            allowed << expected(at);
        QVERIFY2(allowed.contains(name), qPrintable(name + QStringLiteral(" not in ") + allowed.join(QLatin1Char(' '))));
    }

    void the_form_becomes_a_new_valid_configuration()
    {
        SqlExplorerFixture<> f;
        f.explorer->display();
        const vantrelcore::ConnConfPtr first = f.explorer->conn_conf;

        // Invalid: one box naming the field by its label, nothing replaced.
        auto [none, error] = f.explorer->get_conn_conf();
        QVERIFY(!none);
        QCOMPARE(error, QStringLiteral("Host field is not valid.\nError: Host is required."));
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(f.boxes.first().text, QStringLiteral("An error occurred:\n\n") + error);
        QCOMPARE(f.explorer->conn_conf, first);

        f.fill_valid_form();
        f.type_into(f.field_edit(QStringLiteral("port")), QStringLiteral("99999"));
        QCOMPARE(f.explorer->get_conn_conf().second,
                 QStringLiteral("Port field is not valid.\nError: Port must be a whole number from 1 to 65535."));

        f.type_into(f.field_edit(QStringLiteral("port")), QStringLiteral("3306"));
        f.explorer->sql_query_widget->sql_query_text_edit->setPlainText(QStringLiteral("select 1"));
        auto [conf, no_error] = f.explorer->get_conn_conf();
        QVERIFY(no_error.isEmpty());
        QCOMPARE(f.boxes.size(), 2);
        QCOMPARE(conf, f.explorer->conn_conf);
        auto relational = std::dynamic_pointer_cast<vantrelcore::RelationalConnConf>(conf);
        QCOMPARE(relational->sql_query(), QStringLiteral("select 1"));
        QCOMPARE(relational->text(QStringLiteral("host")), QStringLiteral("db.local"));
        QVERIFY(relational->target_table_name().isEmpty());
        QVERIFY(f.explorer->get_conn_conf().first != conf);
        const vantrelcore::ConnConfPtr last_valid = f.explorer->conn_conf;
        // An invalid read keeps the last valid configuration.
        f.type_into(f.field_edit(QStringLiteral("port")), QStringLiteral("0"));
        QVERIFY(!f.explorer->get_conn_conf().first);
        QCOMPARE(f.explorer->conn_conf, last_valid);
        // A destination table left in the hidden row of a loading form goes into the configuration.
        f.type_into(f.field_edit(QStringLiteral("port")), QStringLiteral("3306"));
        QVERIFY(!f.explorer->widget->ui.target_table_line_edit->isVisible());
        f.explorer->widget->ui.target_table_line_edit->setText(QStringLiteral("kept_t"));
        QCOMPARE(std::dynamic_pointer_cast<vantrelcore::RelationalConnConf>(f.explorer->get_conn_conf().first)->target_table_name(),
                 QStringLiteral("kept_t"));
        // The connection name and the save choice play no part in the configuration.
        const QString before = f.explorer->get_conn_conf().first->to_log_text();
        QTest::keyClicks(f.explorer->widget->ui.connection_name_line_edit, QStringLiteral("my db"));
        f.explorer->widget->ui.save_for_future_use_check_box->setChecked(
            !f.explorer->widget->ui.save_for_future_use_check_box->isChecked());
        QCOMPARE(f.explorer->get_conn_conf().first->to_log_text(), before);
        // The typed password is neither shown nor kept in any text form.
        QVERIFY(!conf->to_log_text().contains(QStringLiteral("s3cr3t-pw")));
        QCOMPARE(f.field_edit(QStringLiteral("password"))->echoMode(), QLineEdit::Password);
    }

    // Every line edit goes into the configuration as typed, empty ones as the empty text, and
    // the field validation blames is reported by its label.
    void an_empty_form_gives_empty_texts()
    {
        SqlExplorerFixture<> f;
        f.explorer->display();
        QVariantMap made_with;
        f.explorer->conn_conf_class.make = [make = f.explorer->conn_conf_class.make,
                                            &made_with](const vantrelcore::ConnConfArgs &args) {
            made_with = args.values;
            return make(args);
        };
        const vantrelcore::ConnConfPtr first = f.explorer->conn_conf;
        const QList<QLineEdit *> edits = f.explorer->widget->ui.dynamic_field_line_edits;
        QVERIFY(edits.size() > 1);
        for (QLineEdit *edit : edits)
            edit->clear();
        // The failure is the caller's to report: the configuration writes no warning of its own.
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        const auto [visible_name, error] = f.explorer->update_conn_conf();
        log.stop();
        QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join(QLatin1Char('|'))));
        QCOMPARE(visible_name, QStringLiteral("Host"));
        QCOMPARE(error, QStringLiteral("Host is required."));
        QVERIFY(f.boxes.isEmpty());
        QCOMPARE(f.explorer->conn_conf, first);
        for (QLineEdit *edit : edits) {
            const QString field_name = edit->property("field_name").toString();
            QVERIFY2(made_with.contains(field_name), qPrintable(field_name));
            QCOMPARE(made_with.value(field_name).typeId(), QMetaType::QString);
            QCOMPARE(made_with.value(field_name).toString(), QString());
        }
    }

    // The name validation gives is replaced only by a non-empty visible name of a field of the
    // current configuration.
    void the_blamed_field_is_named_by_its_label_data()
    {
        QTest::addColumn<QString>("blamed");
        QTest::addColumn<QString>("reported");
        QTest::newRow("visible name") << "shown" << "Shown";
        QTest::newRow("no form metadata") << "no_metadata" << "no_metadata";
        QTest::newRow("empty visible name") << "blank" << "blank";
        QTest::newRow("no such field") << "nowhere" << "nowhere";
    }
    void the_blamed_field_is_named_by_its_label()
    {
        QFETCH(QString, blamed);
        QFETCH(QString, reported);
        SqlExplorerFixture<> f;
        f.explorer->display();
        f.explorer->conn_conf = std::make_shared<NamingConnConf>(QString());
        const vantrelcore::ConnConfPtr first = f.explorer->conn_conf;
        f.explorer->conn_conf_class.make = [blamed](const vantrelcore::ConnConfArgs &) {
            return std::make_shared<NamingConnConf>(blamed);
        };
        QCOMPARE(f.explorer->update_conn_conf(), std::make_pair(reported, QStringLiteral("bad value")));
        QCOMPARE(f.explorer->conn_conf, first);
    }

    // Validation that names a field but gives no error text has found nothing wrong: the new
    // configuration is taken and returned, and no box is shown.
    void a_named_field_without_an_error_text_is_valid()
    {
        SqlExplorerFixture<> f;
        f.explorer->display();
        f.explorer->conn_conf = std::make_shared<NamingConnConf>(QString());
        const vantrelcore::ConnConfPtr first = f.explorer->conn_conf;
        f.explorer->conn_conf_class.make = [](const vantrelcore::ConnConfArgs &) {
            return std::make_shared<NamingConnConf>(QStringLiteral("shown"), QString());
        };
        // A valid read names no field and gives no error.
        QCOMPARE(f.explorer->update_conn_conf(), std::make_pair(QString(), QString()));
        QVERIFY(f.explorer->conn_conf != first);
        const auto [conf, error] = f.explorer->get_conn_conf();
        QVERIFY(error.isEmpty());
        QVERIFY(conf);
        QVERIFY(conf != first);
        QCOMPARE(f.explorer->conn_conf, conf);
        QVERIFY(f.boxes.isEmpty());
    }

    // A failure while the form is read is not a field the user can correct: it reaches the
    // caller as it was raised, with no box, and the former configuration stays.
    void a_failure_while_reading_the_form_reaches_the_caller()
    {
        SqlExplorerFixture<> f;
        f.explorer->display();
        f.fill_valid_form();
        const vantrelcore::ConnConfPtr first = f.explorer->conn_conf;
        f.explorer->conn_conf_class.make = [](const vantrelcore::ConnConfArgs &) -> vantrelcore::ConnConfPtr {
            throw vantrelcore::VTLError(QStringLiteral("configuration class broke"));
        };
        QString raised;
        try {
            f.explorer->get_conn_conf();
        } catch (const vantrelcore::VTLError &e) {
            raised = e.message();
        }
        QCOMPARE(raised, QStringLiteral("configuration class broke"));
        QVERIFY(f.boxes.isEmpty());
        QCOMPARE(f.explorer->conn_conf, first);
    }

    void connection_test_reports_the_node_answer()
    {
        SqlExplorerFixture<> f;
        f.explorer->display();
        f.fill_valid_form();
        QPushButton *button = f.explorer->widget->ui.test_connection_button;
        const vantrelcore::ConnConfPtr first = f.explorer->conn_conf;

        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isEnabled());
        QTRY_COMPARE(f.boxes.size(), 1);
        QCOMPARE(f.boxes.first().text, QStringLiteral("Connection Successful."));
        QCOMPARE(f.boxes.first().title, QStringLiteral("Info"));  // an information box
        QVERIFY(button->isEnabled());
        QVERIFY(!f.explorer->test_relational_conn_thread);
        // The tested configuration is the explorer's from now on.
        QVERIFY(f.explorer->conn_conf != first);
        QCOMPARE(std::dynamic_pointer_cast<vantrelcore::RelationalConnConf>(f.explorer->conn_conf)->text(QStringLiteral("host")),
                 QStringLiteral("db.local"));
        const auto sent = f.scripted->requests_of_kind(vantrelcore::TestRelationalConnRequest::KIND);
        QCOMPARE(sent.size(), 1);
        const QVariantMap form = sent.first().fields.value(QStringLiteral("conn_conf")).toMap();
        QCOMPARE(form.value(QStringLiteral("host")).toString(), QStringLiteral("db.local"));
        // The worker needs the password to reach the database.
        QCOMPARE(form.value(QStringLiteral("password")).toString(), QStringLiteral("s3cr3t-pw"));

        // A refusal: the node's message and details, with the typed password masked.
        f.scripted->set_handler(vantrelcore::TestRelationalConnRequest::KIND,
                                [](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    return NodeResponse{.op_result = OPResult::fail(
                                                            QStringLiteral("Access denied (password s3cr3t-pw)"),
                                                            QStringLiteral("server said no"))};
                                });
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(f.boxes.size(), 2);
        QVERIFY(f.boxes.last().text.endsWith(QStringLiteral("Connection error.\nAccess denied (password ********)")));
        QVERIFY(f.boxes.last().text.contains(QStringLiteral("An error occurred:")));
        QCOMPARE(f.boxes.last().details, QStringLiteral("\nserver said no"));
        QCOMPARE(f.boxes.last().title, QStringLiteral("Error"));
        QVERIFY(button->isEnabled());
        QVERIFY(!f.explorer->test_relational_conn_thread);
    }

    // An explorer that goes while its connection test still waits for the node asks the job to
    // stop and hears nothing of it afterwards: no box from an explorer that is gone.
    void a_test_outliving_its_explorer_reports_nothing()
    {
        SqlExplorerFixture<> f;
        f.explorer->display();
        f.fill_valid_form();
        auto release = std::make_shared<QSemaphore>();
        f.scripted->set_handler(vantrelcore::TestRelationalConnRequest::KIND,
                                [release](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    release->tryAcquire(1, 20000);
                                    return NodeResponse{.op_result = OPResult::ok()};
                                });
        const auto let_go = qScopeGuard([release] { release->release(); });
        QTest::mouseClick(f.explorer->widget->ui.test_connection_button, Qt::LeftButton);
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::TestRelationalConnRequest::KIND).size(), 1);
        const QPointer<TestRelationalConnThread> job = f.explorer->test_relational_conn_thread;
        QVERIFY(job && job->isRunning());
        f.state.thread_manager->kill_wait_msec = 0;
        f.explorer.reset();
        QVERIFY(job && job->isInterruptionRequested());
        release->release();
        QTRY_VERIFY(!job || testsupport::job_ended(job));
        QCoreApplication::processEvents();
        QVERIFY(f.boxes.isEmpty());
    }

    // Leaving the database type folds both boxes as it hides them; showing it again opens both.
    void hiding_folds_both_boxes_and_showing_opens_them()
    {
        SqlExplorerFixture<> f;
        f.explorer->display();
        const QList<CollapsibleBox *> boxes{f.explorer->widget_box, f.explorer->sql_query_widget_box};
        f.explorer->hide();
        for (CollapsibleBox *box : boxes) {
            QVERIFY(box->isHidden());
            QVERIFY(box->content_area->isHidden());
            QCOMPARE(box->toggle_button->arrowType(), Qt::RightArrow);
            QVERIFY(!box->toggle_button->isChecked());
        }
        f.explorer->display();
        for (CollapsibleBox *box : boxes) {
            QVERIFY(box->isVisible());
            QVERIFY(box->content_area->isVisible());
            QCOMPARE(box->toggle_button->arrowType(), Qt::DownArrow);
        }
    }

    // Both buttons leave a debug line: the query as it stood when Run Query was pressed, and the
    // kind of database whose connection is tested.
    void runs_and_tests_are_logged()
    {
        SqlExplorerFixture<> f;
        f.explorer->display();
        f.fill_valid_form();
        VTLSQLTextEdit *editor = f.explorer->sql_query_widget->sql_query_text_edit;
        editor->clear();
        QTest::keyClicks(editor, QStringLiteral("select 1"));
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        QTest::mouseClick(f.explorer->sql_query_widget->run_query_button, Qt::LeftButton);
        QTest::mouseClick(f.explorer->widget->ui.test_connection_button, Qt::LeftButton);
        QTRY_VERIFY(!f.explorer->test_relational_conn_thread);
        QTRY_VERIFY(f.state.thread_manager->running_threads().isEmpty());
        log.stop();
        QVERIFY2(log.lines.contains(QStringLiteral("Query: select 1")), qPrintable(log.lines.join(QLatin1Char('|'))));
        QVERIFY2(log.lines.contains(QStringLiteral("Testing connection for ") + f.explorer->get_name()),
                 qPrintable(log.lines.join(QLatin1Char('|'))));
        // Both at debug level, not above.
        QCOMPARE(log.levels_of(QStringLiteral("Query: select 1")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(log.levels_of(QStringLiteral("Testing connection for ")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
    }

    void connection_test_stops_early_and_gives_the_button_back()
    {
        SqlExplorerFixture<> f;
        f.explorer->display();
        QPushButton *button = f.explorer->widget->ui.test_connection_button;

        // An invalid form: its one box, no request.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes.first().text.contains(QStringLiteral("Host field is not valid.")));
        QVERIFY(button->isEnabled());

        // No cloud node.
        f.fill_valid_form();
        f.state.current_ready_node = nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(f.boxes.size(), 2);
        QVERIFY(f.boxes.last().text.contains(QStringLiteral("You must select a cloud node for this operation")));
        QVERIFY(button->isEnabled());
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::TestRelationalConnRequest::KIND).isEmpty());
        QVERIFY(!f.explorer->test_relational_conn_thread);
    }

    void the_test_job_on_its_own()
    {
        SqlExplorerFixture<> f;
        auto conf = std::make_shared<vantrelcore::MYSQLConnConf>();
        int finished = 0;
        auto *job = new TestRelationalConnThread(&f.page, &f.state, std::make_shared<vantrelcore::APIManager>(nullptr),
                                                 nullptr, conf, [&finished] { ++finished; });
        job->start();
        QTRY_COMPARE(finished, 1);
        QVERIFY(job->op_result.error);
        QCOMPARE(job->op_result.msg, QStringLiteral("There is no active cloud node connection."));
        QVERIFY(f.scripted->requests().isEmpty());

        // A request that throws still ends the job with a failure and reaches the handler.
        f.scripted->set_throws(f.node->name);
        auto *throwing = new TestRelationalConnThread(
            &f.page, &f.state, std::make_shared<vantrelcore::APIManager>(nullptr),
            std::make_shared<vantrelcore::WebSocketClient>(f.node, QStringLiteral("worker-9")), conf,
            [&finished] { ++finished; });
        throwing->start();
        QTRY_COMPARE(finished, 2);
        QVERIFY(throwing->op_result.error);
        QVERIFY(!throwing->op_result.success);
        // No message was given to the job; the exception's information is kept.
        QVERIFY2(throwing->op_result.msg.isEmpty(), qPrintable(throwing->op_result.msg));
        QVERIFY(!throwing->op_result.details.isEmpty());
    }

    // The job hands its optional texts to its base: a raising request ends with the given error
    // text, and a node answer that leaves the outcome open becomes a success with the given text.
    void the_test_job_passes_its_texts_on_data()
    {
        QTest::addColumn<bool>("raises");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("msg");
        QTest::newRow("raising request") << true << false << QStringLiteral("The test could not be run");
        QTest::newRow("outcome left open") << false << true << QStringLiteral("The connection works");
    }

    void the_test_job_passes_its_texts_on()
    {
        QFETCH(bool, raises);
        QFETCH(bool, success);
        QFETCH(QString, msg);
        SqlExplorerFixture<> f;
        if (raises)
            f.scripted->set_throws(f.node->name);
        else
            f.scripted->set_handler(vantrelcore::TestRelationalConnRequest::KIND,
                                    [](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                        return NodeResponse{.op_result = OPResult()};
                                    });
        bool finished = false;
        auto *job = new TestRelationalConnThread(
            &f.page, &f.state, std::make_shared<vantrelcore::APIManager>(nullptr),
            std::make_shared<vantrelcore::WebSocketClient>(f.node, QStringLiteral("worker-9")),
            std::make_shared<vantrelcore::MYSQLConnConf>(), [&finished] { finished = true; },
            success ? msg : QString(), success ? QString() : msg);
        job->start();
        QTRY_VERIFY(finished);
        QCOMPARE(job->op_result.success, success);
        QCOMPARE(job->op_result.error, !success);
        QCOMPARE(job->op_result.msg, msg);
    }

    // The query panel on its own: the editor above the button, both fixed in size, the editor's
    // font a point larger than the default and used by its document; flags reach the widget.
    void query_panel_as_built()
    {
        QWidget parent;
        SQLQueryWidget panel(&parent, std::make_shared<vantrelcore::MYSQLConnConf>(),
                             ExploreTask::make({.mode = ExploreMode::LOAD}), Qt::Tool);
        QVERIFY(panel.windowFlags().testFlag(Qt::Tool));
        QCOMPARE(panel.layout(), panel.vertical_layout);
        QCOMPARE(panel.vertical_layout->objectName(), QStringLiteral("vertical_layout"));
        QCOMPARE(panel.vertical_layout->count(), 2);
        QCOMPARE(panel.vertical_layout->itemAt(0)->widget(), panel.sql_query_text_edit);
        QCOMPARE(panel.vertical_layout->itemAt(1)->widget(), panel.run_query_button);
        // The layout keeps the margins and spacing Qt gives a new one on a widget like the panel,
        // and holds both children without alignment or stretch.
        QWidget plain(&parent, Qt::Tool);
        const auto *plain_layout = new QVBoxLayout(&plain);
        QCOMPARE(panel.vertical_layout->contentsMargins(), plain_layout->contentsMargins());
        QCOMPARE(panel.vertical_layout->spacing(), plain_layout->spacing());
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(panel.vertical_layout->itemAt(i)->alignment(), Qt::Alignment());
            QCOMPARE(panel.vertical_layout->stretch(i), 0);
        }
        QCOMPARE(panel.sql_query_text_edit->objectName(), QStringLiteral("sql_query_text_edit"));
        QCOMPARE(panel.run_query_button->objectName(), QStringLiteral("run_query_button"));
        QCOMPARE(panel.run_query_button->text(), QStringLiteral("Run Query"));
        for (QWidget *child : std::initializer_list<QWidget *>{panel.sql_query_text_edit, panel.run_query_button}) {
            QVERIFY2(!child->isHidden() && child->isEnabled(), qPrintable(child->objectName()));
            QCOMPARE(child->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(child->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(child->sizePolicy().horizontalStretch(), 0);
            QCOMPARE(child->sizePolicy().verticalStretch(), 0);
            // No minimum size of its own: the layout works from the widget's size hints.
            QCOMPARE(child->minimumSize(), QSize(0, 0));
            QCOMPARE(child->toolTip(), QString());
        }
        QCOMPARE(panel.sql_query_text_edit->maximumSize(), QSize(800, 150));
        QCOMPARE(panel.sql_query_text_edit->font().pointSize(), QFont().pointSize() + 1);
        QCOMPARE(panel.sql_query_text_edit->document()->defaultFont().pointSize(), QFont().pointSize() + 1);
        // The default font itself, not the editor's fixed-pitch code font at that size.
        QCOMPARE(panel.sql_query_text_edit->document()->defaultFont().fixedPitch(), QFont().fixedPitch());
        QCOMPARE(panel.sql_query_text_edit->document()->defaultFont().family(), QFont().family());
        // Growing the panel grows neither child.
        panel.resize(2000, 1000);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(panel.sql_query_text_edit->width() <= 800 && panel.sql_query_text_edit->height() <= 150);
        QCOMPARE(panel.run_query_button->size(), panel.run_query_button->sizeHint());
    }

    void run_query_previews_rows_and_shows_a_bad_query_error()
    {
        SqlExplorerFixture<> f;
        f.explorer->display();
        f.fill_valid_form();
        f.scripted->set_handler(
            vantrelcore::PreviewRequest::KIND,
            [](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
                const QVariantMap conf = vantrelcore::PreviewRequest::from_request(request).conn_conf;
                if (conf.value(QStringLiteral("sql_query")).toString().contains(QStringLiteral("nope")))
                    return NodeResponse{.op_result = OPResult::fail(QStringLiteral("no such table: nope"),
                                                                    QStringLiteral("login me/s3cr3t-pw"))};
                return vantrelcore::PreviewResponse{.op_result = OPResult::ok(), .csv_str = "id,name\n1,a\n2,b\n3,\n"}
                    .to_response();
            });
        VTLSQLTextEdit *editor = f.explorer->sql_query_widget->sql_query_text_edit;
        QPushButton *run = f.explorer->sql_query_widget->run_query_button;

        editor->clear();
        QTest::keyClicks(editor, QStringLiteral("select id, name from people"));
        QTest::mouseClick(run, Qt::LeftButton);
        QTRY_VERIFY(f.preview->widget && f.preview->widget->df);
        QCOMPARE(f.preview->widget->df->row_count(), int64_t(3));
        const QVariantMap sent =
            f.scripted->requests_of_kind(vantrelcore::PreviewRequest::KIND).last().fields.value("conn_conf").toMap();
        QCOMPARE(sent.value(QStringLiteral("sql_query")).toString(), QStringLiteral("select id, name from people"));
        QCOMPARE(sent.value(QStringLiteral("sampling_method")).toString(), QStringLiteral("TOP"));
        QVERIFY(f.boxes.isEmpty());

        editor->clear();
        QTest::keyClicks(editor, QStringLiteral("select * from nope"));
        QTest::mouseClick(run, Qt::LeftButton);
        QTRY_COMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes.first().text.contains(QStringLiteral("Explore preview error. Please try again.")));
        QVERIFY(f.boxes.first().details.contains(QStringLiteral("no such table: nope")));
        // The password a node quotes back is masked.
        QVERIFY(f.boxes.first().details.contains(QStringLiteral("login me/********")));
        QVERIFY(!f.boxes.first().details.contains(QStringLiteral("s3cr3t-pw")));

        // No cloud node: the node message, nothing sent.
        const auto sent_before = f.scripted->requests_of_kind(vantrelcore::PreviewRequest::KIND).size();
        f.state.current_ready_node = nullptr;
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(f.boxes.size(), 2);
        QVERIFY(f.boxes.last().text.contains(QStringLiteral("You must select a cloud node for this operation")));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::PreviewRequest::KIND).size(), sent_before);
        f.state.current_ready_node = f.node;
        f.boxes.removeLast();

        // An invalid form starts nothing: the form's box, then the preview's.
        const auto previews = f.scripted->requests_of_kind(vantrelcore::PreviewRequest::KIND).size();
        f.type_into(f.field_edit(QStringLiteral("host")), QString());
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(f.boxes.size(), 3);
        // The form's box is a user error, the preview's a system error, with the same text.
        QCOMPARE(f.boxes.at(1).text, QStringLiteral("An error occurred:\n\nHost field is not valid.\nError: Host is required."));
        QCOMPARE(f.boxes.at(2).text,
                 QStringLiteral("A system error occurred:\n\nHost field is not valid.\nError: Host is required."));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::PreviewRequest::KIND).size(), previews);
    }

    void destination_table_names_data()
    {
        QTest::addColumn<QString>("table_name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "sales_2024" << true;
        QTest::newRow("schema") << "public.sales" << true;
        QTest::newRow("underscore") << "_t1" << true;
        QTest::newRow("statement") << "t; DROP TABLE users; --" << false;
        QTest::newRow("quote") << "a\"b" << false;
        QTest::newRow("single quote") << "o'brien" << false;
        QTest::newRow("backtick") << "a`b" << false;
        QTest::newRow("blank") << "my table" << false;
        QTest::newRow("digit first") << "1abc" << false;
        QTest::newRow("path") << "../t" << false;
        QTest::newRow("two dots") << "a.b.c" << false;
        QTest::newRow("bracket") << "[t]" << false;
        QTest::newRow("too long") << QString(129, QLatin1Char('t')) << false;
    }

    void destination_table_names()
    {
        QFETCH(QString, table_name);
        QFETCH(bool, accepted);
        SqlExplorerFixture<> f(ExploreMode::SAVE);
        f.explorer->display();
        f.fill_valid_form();
        f.type_into(f.explorer->widget->ui.target_table_line_edit, table_name);

        auto [conf, error] = f.explorer->get_conn_conf();
        if (accepted) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(std::dynamic_pointer_cast<vantrelcore::RelationalConnConf>(conf)->target_table_name(), table_name);
            QVERIFY(f.boxes.isEmpty());
            return;
        }
        QVERIFY(!conf);
        QVERIFY(error.startsWith(QStringLiteral("Destination Table Name field is not valid.\nError: ")));
        QCOMPARE(f.boxes.size(), 1);
        // Nothing reaches the node with such a name.
        QTest::mouseClick(f.explorer->widget->ui.test_connection_button, Qt::LeftButton);
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::TestRelationalConnRequest::KIND).isEmpty());
        QVERIFY(f.explorer->widget->ui.test_connection_button->isEnabled());
    }
};

QTEST_MAIN(TestRelationalExplorer)
#include "tst_relational_explorer.moc"
