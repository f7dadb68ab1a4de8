// Connection configurations: every kind through the factory, field metadata for the
// database forms, validation messages, friendly texts, equality, dictionary forms with and
// without secrets, and secrets kept out of every text and log line.
#include <QtTest>

#include "support/log_capture.h"
#include "vantrelcore/conn/api_base.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/frame/column_builder.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/steps/step.h"

using namespace vantrelcore;


namespace {

const QString kSecret = QStringLiteral("S3cr3t-Value-9f2c");

// Values that make a valid configuration of the kind, secrets included.
QVariantMap valid_values(VTLConn kind)
{
    QVariantMap v;
    const auto set = [&](const char *k, const QVariant &value) { v.insert(QLatin1String(k), value); };
    const auto db = [&](const char *port) {
        set("host", QStringLiteral("db.example.com"));
        set("port", QLatin1String(port));
        set("database", QStringLiteral("sales"));
        set("user", QStringLiteral("analyst"));
        set("password", kSecret);
    };
    switch (kind) {
    case VTLConn::LOCAL_FILE:
        set("file_path", QStringLiteral("/data/sales.csv"));
        break;
    case VTLConn::NODE_FILE:
        set("file_path", QStringLiteral("/home/ubuntu/data/sales.csv"));
        break;
    case VTLConn::S3:
        set("aws_region", QStringLiteral("eu-west-1"));
        set("aws_access_key_id", kSecret);
        set("aws_secret_access_key", kSecret);
        set("aws_session_token", kSecret);
        set("s3_bucket", QStringLiteral("sales-bucket"));
        set("s3_keys", QStringList{QStringLiteral("2024/jan.csv"), QStringLiteral("2024/feb.csv")});
        break;
    case VTLConn::IN_MEMORY:
        set("ws_uuid", QStringLiteral("ws-1"));
        break;
    case VTLConn::SQLITE:
        set("file_path", QStringLiteral("/home/ubuntu/chinook.db"));
        break;
    case VTLConn::MYSQL:
        db("3306");
        break;
    case VTLConn::POSTGRESQL:
        db("5432");
        break;
    case VTLConn::REDSHIFT:
        db("5439");
        break;
    case VTLConn::MSSQL:
        db("1433");
        break;
    case VTLConn::SNOWFLAKE:
        set("account", QStringLiteral("xy12345.us-east-2.aws"));
        set("user", QStringLiteral("analyst"));
        set("password", kSecret);
        set("database", QStringLiteral("SALES"));
        break;
    case VTLConn::ORACLE:
        set("host", QStringLiteral("ora.example.com"));
        set("port", QStringLiteral("1521"));
        set("service_name", QStringLiteral("ORCLPDB1"));
        set("user", QStringLiteral("analyst"));
        set("password", kSecret);
        break;
    case VTLConn::HIVE_HADOOP:
        set("host", QStringLiteral("hive.example.com"));
        set("port", QStringLiteral("10000"));
        set("password", kSecret);
        break;
    case VTLConn::ATHENA:
        set("aws_region", QStringLiteral("us-east-1"));
        set("s3_staging_dir", QStringLiteral("s3://results/athena/"));
        set("aws_access_key_id", kSecret);
        set("aws_secret_access_key", kSecret);
        break;
    case VTLConn::ELASTIC_SEARCH:
        set("host", QStringLiteral("es.example.com"));
        set("port", QStringLiteral("9200"));
        set("password", kSecret);
        break;
    case VTLConn::AWS_ELASTIC_SEARCH:
        set("host", QStringLiteral("search-books.us-east-1.es.amazonaws.com"));
        set("port", QStringLiteral("443"));
        set("aws_region", QStringLiteral("us-east-1"));
        set("aws_secret_access_key", kSecret);
        break;
    case VTLConn::CUSTOM_DB:
        set("conn_str", QStringLiteral("postgresql://analyst:") + kSecret + QStringLiteral("@db.example.com/sales"));
        break;
    }
    return v;
}

ConnConfPtr valid_conf(VTLConn kind)
{
    // Data in memory gets its frame after construction.
    ConnConfPtr conf = ConnConfFactory::create(kind, {.values = valid_values(kind), .bypass_validation = kind == VTLConn::IN_MEMORY});
    if (auto mem = std::dynamic_pointer_cast<InMemoryConnConf>(conf)) {
        ColumnBuilder b(DType::INT64);
        b.append_int(1);
        mem->df = DataFrame::make({QStringLiteral("a")}, {b.finish()});
    }
    return conf;
}

void add_kind_rows()
{
    QTest::addColumn<VTLConn>("kind");
    for (VTLConn kind : VTLConns::all())
        QTest::newRow(qPrintable(VTLConns::name(kind))) << kind;
}

// Every text a configuration writes about itself.
QStringList texts_of(const ConnConf &conf)
{
    QStringList texts{conf.friendly_desc(), conf.friendly_long_desc(), conf.to_log_text()};
    const QVariantMap dict = conf.to_dict(false);
    for (auto it = dict.cbegin(); it != dict.cend(); ++it)
        texts << it.value().toString() << it.value().toStringList().join(QLatin1Char(' '));
    return texts;
}

}  // namespace

class TestConnConf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kinds_in_order_with_names_and_icons();
    void factory_builds_every_kind_data() { add_kind_rows(); }
    void factory_builds_every_kind();
    void required_fields_named_by_visible_name_data() { add_kind_rows(); }
    void required_fields_named_by_visible_name();
    void field_checks_data();
    void field_checks();
    void construction_validates_unless_bypassed();
    void unknown_field_refused();
    void form_metadata_drives_a_generic_form();
    void friendly_texts_data();
    void friendly_texts();
    void equality_counts_the_source_only();
    void in_memory_equality_and_validation();
    void clone_is_independent();
    void dict_round_trip_data() { add_kind_rows(); }
    void dict_round_trip();
    void secrets_absent_from_texts_and_logs_data() { add_kind_rows(); }
    void secrets_absent_from_texts_and_logs();
    void secrets_absent_from_error_messages();
    void create_or_get_forms();
    void create_or_get_refuses_unknown_kinds_data();
    void create_or_get_refuses_unknown_kinds();
    void step_params_carry_configurations();
};

void TestConnConf::kinds_in_order_with_names_and_icons()
{
    const QList<VTLConn> kinds = VTLConns::all();
    QCOMPARE(kinds.size(), 16);
    QCOMPARE(kinds.first(), VTLConn::LOCAL_FILE);
    QCOMPARE(kinds.at(1), VTLConn::NODE_FILE);
    QCOMPARE(kinds.at(2), VTLConn::S3);
    QCOMPARE(kinds.last(), VTLConn::IN_MEMORY);
    QSet<QString> names;
    for (VTLConn kind : kinds) {
        names.insert(VTLConnNames::get_name(kind));
        QVERIFY(VTLConnIcons::get_icon_path(kind).startsWith(QLatin1String(":/rc/img/explorer_types/")));
        QVERIFY(VTLConnIcons::get_icon_path(kind).endsWith(QLatin1String(".png")));
        QCOMPARE(VTLConns::from_value(VTLConns::name(kind)), kind);
        QCOMPARE(VTLConns::from_value(VTLConns::value(kind)), kind);
    }
    QCOMPARE(names.size(), 16);
    QCOMPARE(VTLConns::value(VTLConn::HIVE_HADOOP), QStringLiteral("hive_hadoop"));
    QCOMPARE(VTLConnNames::get_name(VTLConn::MSSQL), QStringLiteral("SQL Server"));
    QVERIFY(VTLConns::is_read_locally(VTLConn::LOCAL_FILE));
    QVERIFY(VTLConns::is_read_locally(VTLConn::IN_MEMORY));
    QVERIFY(!VTLConns::is_read_locally(VTLConn::NODE_FILE));
    QVERIFY_THROWS_EXCEPTION(VTLError, VTLConns::from_value(QStringLiteral("floppy")));
}

void TestConnConf::factory_builds_every_kind()
{
    QFETCH(VTLConn, kind);
    const ConnConfPtr empty = ConnConfFactory::create(kind);
    QCOMPARE(empty->conn_type, kind);
    QCOMPARE(&empty->fields(), &ConnConfFactory::fields(kind));
    // An empty configuration holds every field's default.
    for (const ConnConfField &f : empty->fields())
        QCOMPARE(empty->value(f.name), f.default_value());

    const ConnConfPtr conf = valid_conf(kind);
    QCOMPARE(conf->conn_type, kind);
    const auto [name, error] = conf->validate();
    QVERIFY2(error.isEmpty(), qPrintable(name + QLatin1String(": ") + error));
    QVERIFY(!conf->friendly_desc().isEmpty());
    QVERIFY(!conf->friendly_long_desc().isEmpty());
}

void TestConnConf::required_fields_named_by_visible_name()
{
    QFETCH(VTLConn, kind);
    int checked = 0;
    for (const ConnConfField &f : ConnConfFactory::fields(kind)) {
        if (!f.is_required)
            continue;
        const ConnConfPtr conf = valid_conf(kind);
        conf->set_value(f.name, QVariant());
        const auto [name, error] = conf->validate();
        QCOMPARE(name, f.name);
        QCOMPARE(error, f.visible_name() + QStringLiteral(" is required."));
        ++checked;
    }
    // Every kind but data in memory requires something.
    QCOMPARE(checked > 0, kind != VTLConn::IN_MEMORY);
}

void TestConnConf::field_checks_data()
{
    QTest::addColumn<VTLConn>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("error");

    const QString port_error = QStringLiteral("Port must be a whole number from 1 to 65535.");
    QTest::newRow("port text") << VTLConn::MYSQL << "port" << QVariant("abc") << port_error;
    QTest::newRow("port zero") << VTLConn::POSTGRESQL << "port" << QVariant("0") << port_error;
    QTest::newRow("port too high") << VTLConn::ORACLE << "port" << QVariant("70000") << port_error;
    QTest::newRow("port with blanks is fine") << VTLConn::MSSQL << "port" << QVariant(" 1433 ") << "";
    QTest::newRow("port as number") << VTLConn::REDSHIFT << "port" << QVariant(5439) << "";
    QTest::newRow("athena staging dir") << VTLConn::ATHENA << "s3_staging_dir" << QVariant("/tmp/results")
                                        << "S3 Staging Directory must start with s3://.";
    QTest::newRow("custom connection string") << VTLConn::CUSTOM_DB << "conn_str" << QVariant("just text")
                                              << "Connection String must have the form dialect+driver://user:password@host:port/database.";
    QTest::newRow("blank host") << VTLConn::ELASTIC_SEARCH << "host" << QVariant("   ") << "Host is required.";
    QTest::newRow("no bucket") << VTLConn::S3 << "s3_bucket" << QVariant("") << "Bucket is required.";
    QTest::newRow("sampling method") << VTLConn::NODE_FILE << "sampling_method" << QVariant("Middle")
                                     << "Sampling method \"Middle\" is unknown: expected All, Top, Random or Bottom.";
    QTest::newRow("sampling method in any case") << VTLConn::S3 << "sampling_method" << QVariant("top") << "";
    QTest::newRow("sample size zero") << VTLConn::LOCAL_FILE << "sample_size" << QVariant(0)
                                      << "Sample size must be at least 1 row (got 0).";
    QTest::newRow("application sample size negative") << VTLConn::SQLITE << "sample_size_app" << QVariant(-5)
                                                        << "Sample size must be at least 1 row (got -5).";
}

void TestConnConf::field_checks()
{
    QFETCH(VTLConn, kind);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, error);
    const ConnConfPtr conf = valid_conf(kind);
    conf->set_value(field, value);
    const auto result = conf->validate();
    QCOMPARE(result.second, error);
    if (!error.isEmpty())
        QCOMPARE(result.first, field);
}

void TestConnConf::construction_validates_unless_bypassed()
{
    QVariantMap values = valid_values(VTLConn::MYSQL);
    values.remove(QStringLiteral("database"));
    try {
        MYSQLConnConf conf({.values = values});
        QFAIL("an invalid configuration was built");
    } catch (const VTLError &e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid MySQL connection configuration: Database is required."));
    }
    const MYSQLConnConf loose({.values = values, .bypass_validation = true});
    QCOMPARE(loose.text(QStringLiteral("host")), QStringLiteral("db.example.com"));
    QCOMPARE(loose.validate().first, QStringLiteral("database"));
    // bypass_validation alone: every field at its default.
    const PostgreSQLConnConf defaults({.bypass_validation = true});
    QCOMPARE(defaults.text(QStringLiteral("port")), QStringLiteral("5432"));
    QCOMPARE(defaults.text(QStringLiteral("host")), QString());
    // The plain constructors of the file kinds take any path, also an empty one.
    QCOMPARE(LocalFileConnConf(QString()).file_path(), QString());
    QCOMPARE(NodeFileConnConf(QStringLiteral("/home/ubuntu/a.csv")).file_path(), QStringLiteral("/home/ubuntu/a.csv"));
    QVERIFY_THROWS_EXCEPTION(VTLError, LocalFileConnConf(ConnConfArgs{}));
}

void TestConnConf::unknown_field_refused()
{
    try {
        SqLiteConnConf conf({.values = {{QStringLiteral("hostname"), QStringLiteral("x")}}, .bypass_validation = true});
        QFAIL("an unknown field was accepted");
    } catch (const VTLError &e) {
        QVERIFY(e.message().contains(QLatin1String("\"hostname\"")));
        QVERIFY(e.message().contains(QLatin1String("SQLite")));
    }
    LocalFileConnConf conf;
    QVERIFY_THROWS_EXCEPTION(VTLError, conf.value(QStringLiteral("password")));
    QVERIFY_THROWS_EXCEPTION(VTLError, conf.set_value(QStringLiteral("conn_type"), QStringLiteral("S3")));
    QVERIFY_THROWS_EXCEPTION(VTLError, conf.set_value(QStringLiteral("file_path"), QVariantList{1, 2}));
    QVERIFY_THROWS_EXCEPTION(VTLError, conf.set_value(QStringLiteral("sample_size"), QStringLiteral("many")));
}

// What the database explorers do: one row per displayed field, typed texts read back by
// field name, a new configuration built with bypass_validation and then validated.
void TestConnConf::form_metadata_drives_a_generic_form()
{
    const MYSQLConnConf conf;
    QStringList names;
    for (const ConnConfField &f : conf.fields())
        names << f.name;
    QCOMPARE(names, QStringList({"host", "port", "database", "user", "password", "sql_query", "target_table_name"}));

    QVariantMap typed;
    QStringList labels;
    for (const ConnConfField &f : conf.fields()) {
        if (!f.metadata.contains(ConnConfField::UI_MAP_KEY))
            continue;
        const UIMap ui = f.metadata.value(ConnConfField::UI_MAP_KEY).value<UIMap>();
        if (!ui.auto_display)
            continue;
        labels << ui.visible_name + (ui.is_required ? QStringLiteral(" : ") : QStringLiteral(" (Optional): "));
        QCOMPARE(ui.is_password, f.name == QLatin1String("password"));
        typed.insert(f.name, ui.default_value);  // the user leaves every input as it starts
    }
    QCOMPARE(labels, QStringList({"Host : ", "Port : ", "Database : ", "User Name : ", "Password : "}));
    QCOMPARE(typed.value(QStringLiteral("port")).toString(), QStringLiteral("3306"));

    typed.insert(QStringLiteral("sql_query"), QStringLiteral("select 1"));
    ConnConfPtr read = ConnConfFactory::create(VTLConn::MYSQL, {.values = typed, .bypass_validation = true});
    auto [field, error] = read->validate();
    QCOMPARE(field, QStringLiteral("host"));
    QCOMPARE(error, QStringLiteral("Host is required."));

    typed.insert(QStringLiteral("host"), QStringLiteral("db"));
    typed.insert(QStringLiteral("database"), QStringLiteral("sales"));
    typed.insert(QStringLiteral("user"), QStringLiteral("me"));
    typed.insert(QStringLiteral("password"), kSecret);
    read = ConnConfFactory::create(VTLConn::MYSQL, {.values = typed, .bypass_validation = true});
    QVERIFY(read->validate().second.isEmpty());
    auto rel = std::dynamic_pointer_cast<RelationalConnConf>(read);
    QVERIFY(rel);
    QCOMPARE(rel->sql_query(), QStringLiteral("select 1"));
    rel->set_target_table_name(QStringLiteral("out_table"));
    QCOMPARE(read->text(QStringLiteral("target_table_name")), QStringLiteral("out_table"));

    // Every relational kind gives its secrets a masked input and ends with the query fields.
    for (VTLConn kind : VTLConns::all()) {
        const ConnConfPtr c = ConnConfFactory::create(kind);
        if (!std::dynamic_pointer_cast<RelationalConnConf>(c))
            continue;
        const QList<ConnConfField> &fields = c->fields();
        QCOMPARE(fields.at(fields.size() - 2).name, QStringLiteral("sql_query"));
        QCOMPARE(fields.last().name, QStringLiteral("target_table_name"));
        QVERIFY(!fields.last().ui_map());
        for (const ConnConfField &f : fields)
            if (f.is_secret)
                QVERIFY(f.ui_map() && f.ui_map()->is_password);
    }
}

void TestConnConf::friendly_texts_data()
{
    QTest::addColumn<VTLConn>("kind");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("long_desc");

    QTest::newRow("local file") << VTLConn::LOCAL_FILE << "sales.csv" << "Local file: /data/sales.csv";
    QTest::newRow("node file") << VTLConn::NODE_FILE << "sales.csv" << "Node file: /home/ubuntu/data/sales.csv";
    QTest::newRow("s3") << VTLConn::S3 << "s3://sales-bucket/2024/jan.csv (+1 more)"
                        << "S3\nRegion: eu-west-1\nAccess Key ID: ********\nSecret Access Key: ********\n"
                           "Session Token: ********\nBucket: sales-bucket\nKeys: 2024/jan.csv, 2024/feb.csv";
    QTest::newRow("in memory") << VTLConn::IN_MEMORY << "In-memory data" << "In-memory data: 1 rows, 1 columns";
    QTest::newRow("mysql") << VTLConn::MYSQL << "sales (MySQL)"
                           << "MySQL\nHost: db.example.com\nPort: 3306\nDatabase: sales\nUser Name: analyst\nPassword: ********";
    QTest::newRow("sqlite") << VTLConn::SQLITE << "chinook.db (SQLite)" << "SQLite\nDatabase File Path: /home/ubuntu/chinook.db";
    QTest::newRow("oracle") << VTLConn::ORACLE << "ORCLPDB1 (Oracle)"
                            << "Oracle\nHost: ora.example.com\nPort: 1521\nService Name: ORCLPDB1\nUser Name: analyst\nPassword: ********";
    QTest::newRow("elasticsearch") << VTLConn::ELASTIC_SEARCH << "es.example.com (Elasticsearch)"
                                   << "Elasticsearch\nHost: es.example.com\nPort: 9200\nPassword: ********";
    QTest::newRow("custom") << VTLConn::CUSTOM_DB << "Custom DB" << "Custom DB\nConnection String: ********";
}

void TestConnConf::friendly_texts()
{
    QFETCH(VTLConn, kind);
    QFETCH(QString, desc);
    QFETCH(QString, long_desc);
    const ConnConfPtr conf = valid_conf(kind);
    QCOMPARE(conf->friendly_desc(), desc);
    QCOMPARE(conf->friendly_long_desc(), long_desc);
}

void TestConnConf::equality_counts_the_source_only()
{
    const ConnConfPtr a = valid_conf(VTLConn::POSTGRESQL);
    const ConnConfPtr b = valid_conf(VTLConn::POSTGRESQL);
    QVERIFY(*a == *b);
    b->ws_uuid = QStringLiteral("another worksheet");
    b->sampling_method = QStringLiteral("TOP");
    b->sample_size = 500;
    QVERIFY(*a == *b);
    b->set_value(QStringLiteral("host"), QStringLiteral("other.example.com"));
    QVERIFY(!(*a == *b));
    // Same values, different kinds.
    const ConnConfPtr redshift = ConnConfFactory::create(VTLConn::REDSHIFT, {.values = valid_values(VTLConn::POSTGRESQL)});
    QVERIFY(!(*a == *redshift));
    QVERIFY(LocalFileConnConf(QStringLiteral("/a.csv")) == LocalFileConnConf(QStringLiteral("/a.csv")));
    QVERIFY(!(LocalFileConnConf(QStringLiteral("/a.csv")) == NodeFileConnConf(QStringLiteral("/a.csv"))));
}

void TestConnConf::in_memory_equality_and_validation()
{
    const auto conf = std::dynamic_pointer_cast<InMemoryConnConf>(valid_conf(VTLConn::IN_MEMORY));
    QVERIFY(conf && conf->df);
    const InMemoryConnConf same(conf->df, QStringLiteral("ws-1"));
    QVERIFY(*conf == same);
    QVERIFY(!(*conf == InMemoryConnConf(conf->df, QStringLiteral("ws-2"))));
    QVERIFY(!(*conf == InMemoryConnConf(DataFrame::empty(), QStringLiteral("ws-1"))));
    const InMemoryConnConf without_frame;
    QCOMPARE(without_frame.validate().first, QStringLiteral("df"));
    QCOMPARE(without_frame.friendly_long_desc(), QStringLiteral("In-memory data (not available)"));
}

void TestConnConf::clone_is_independent()
{
    const ConnConfPtr original = valid_conf(VTLConn::SNOWFLAKE);
    const ConnConfPtr copy = original->clone();
    QVERIFY(copy != original);
    QVERIFY(*copy == *original);
    QVERIFY(std::dynamic_pointer_cast<SnowflakeConnConf>(copy));
    copy->set_value(QStringLiteral("warehouse"), QStringLiteral("BIG_WH"));
    copy->sampling_method = QStringLiteral("Random");
    QCOMPARE(original->text(QStringLiteral("warehouse")), QString());
    QVERIFY(original->sampling_method.isNull());
}

void TestConnConf::dict_round_trip()
{
    QFETCH(VTLConn, kind);
    const ConnConfPtr conf = valid_conf(kind);
    conf->ws_uuid = QStringLiteral("ws-1");
    conf->sampling_method = QStringLiteral("Bottom");
    conf->sample_size = 2000;
    conf->sample_size_app = 1000;

    const QVariantMap with = conf->to_dict(true);
    QCOMPARE(with.value(QStringLiteral("conn_type")).toString(), VTLConns::name(kind));
    const ConnConfPtr back = ConnConfFactory::create_or_get(with);
    QCOMPARE(back->conn_type, kind);
    QCOMPARE(back->to_dict(true), with);
    if (kind != VTLConn::IN_MEMORY)  // the frame is not part of the dictionary form
        QVERIFY(*back == *conf);
    QCOMPARE(back->sampling_method, QStringLiteral("Bottom"));
    QCOMPARE(back->sample_size, std::optional<qint64>(2000));
    QCOMPARE(back->sample_size_app, std::optional<qint64>(1000));
    QCOMPARE(back->ws_uuid, QStringLiteral("ws-1"));

    // Without secrets: the secret fields are left out and come back empty.
    const QVariantMap without = conf->to_dict(false);
    const ConnConfPtr partial = ConnConfFactory::create_or_get(without);
    bool has_secret = false;
    for (const ConnConfField &f : conf->fields()) {
        QCOMPARE(without.contains(f.name), !f.is_secret);
        if (f.is_secret) {
            has_secret = true;
            QCOMPARE(partial->text(f.name), QString());
        } else {
            QCOMPARE(partial->value(f.name), conf->value(f.name));
        }
    }
    if (has_secret)
        QVERIFY(!(*partial == *conf));
    // Through JSON, as worksheet files store it.
    const QVariantMap json = QJsonObject::fromVariantMap(with).toVariantMap();
    QCOMPARE(ConnConfFactory::create_or_get(json)->to_dict(true), with);
}

void TestConnConf::secrets_absent_from_texts_and_logs()
{
    QFETCH(VTLConn, kind);
    const ConnConfPtr conf = valid_conf(kind);
    QStringList logged;
    testsupport::LogCapture log(logged, LogLevel::DEBUG_LEVEL);
    conf->sampling_method = QStringLiteral("Middle");
    const auto [field, error] = conf->validate(true);
    log.stop();
    QVERIFY(!error.isEmpty());
    QVERIFY(!logged.isEmpty());

    QStringList texts = texts_of(*conf) << logged << error;
    for (const QString &text : texts)
        QVERIFY2(!text.contains(kSecret), qPrintable(text));
    // The secrets are there for whoever asks for them explicitly.
    bool has_secret = false;
    for (const ConnConfField &f : conf->fields())
        has_secret = has_secret || f.is_secret;
    const QVariantMap with = conf->to_dict(true);
    bool found = false;
    for (auto it = with.cbegin(); it != with.cend(); ++it)
        found = found || it.value().toString().contains(kSecret);
    QCOMPARE(found, has_secret);
}

void TestConnConf::secrets_absent_from_error_messages()
{
    // A secret given where a list or number belongs, or a configuration that fails
    // validation while holding a secret: the messages name fields, never values.
    QVariantMap values = valid_values(VTLConn::ATHENA);
    values.insert(QStringLiteral("s3_staging_dir"), kSecret);
    try {
        AthenaConnConf conf({.values = values});
        QFAIL("an invalid configuration was built");
    } catch (const VTLError &e) {
        QVERIFY(!e.message().contains(kSecret));
        QVERIFY(e.message().contains(QLatin1String("S3 Staging Directory")));
    }
    S3ConnConf s3;
    try {
        s3.set_value(QStringLiteral("sample_size"), kSecret);
        QFAIL("text was taken as a sample size");
    } catch (const VTLError &e) {
        QVERIFY(!e.message().contains(kSecret));
    }
    try {
        s3.set_value(QStringLiteral("aws_secret_access_key"), QVariantMap{{QStringLiteral("k"), kSecret}});
        QFAIL("a map was taken as a key");
    } catch (const VTLError &e) {
        QVERIFY(!e.message().contains(kSecret));
        QVERIFY(e.message().contains(QLatin1String("Secret Access Key")));
    }
    CustomDBConnConf custom({.values = {{QStringLiteral("conn_str"), kSecret}}, .bypass_validation = true});
    const auto [field, error] = custom.validate();
    QCOMPARE(field, QStringLiteral("conn_str"));
    QVERIFY(!error.contains(kSecret));
}

void TestConnConf::create_or_get_forms()
{
    const ConnConfPtr held = valid_conf(VTLConn::NODE_FILE);
    QCOMPARE(ConnConfFactory::create_or_get(QVariant::fromValue(held)), held);
    QCOMPARE(ConnConfFactory::create_or_get(held), held);

    QVariantHash hash{{QStringLiteral("conn_type"), QStringLiteral("local_file")},
                      {QStringLiteral("file_path"), QStringLiteral("/x/y.json")}};
    const ConnConfPtr from_hash = ConnConfFactory::create_or_get(QVariant(hash));
    QVERIFY(std::dynamic_pointer_cast<LocalFileConnConf>(from_hash));
    QCOMPARE(std::dynamic_pointer_cast<LocalFileConnConf>(from_hash)->file_path(), QStringLiteral("/x/y.json"));

    // Saved forms are not validated: a database form without its password still loads.
    const ConnConfPtr saved = ConnConfFactory::create_or_get(valid_conf(VTLConn::MYSQL)->to_dict(false));
    QCOMPARE(saved->text(QStringLiteral("password")), QString());
    QCOMPARE(saved->validate().first, QStringLiteral("password"));
}

void TestConnConf::create_or_get_refuses_unknown_kinds_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown kind") << QVariant(QVariantMap{{QStringLiteral("conn_type"), QStringLiteral("FLOPPY_DISK")}})
                                  << "Unknown connection type \"FLOPPY_DISK\".";
    QTest::newRow("no kind") << QVariant(QVariantMap{{QStringLiteral("file_path"), QStringLiteral("/a.csv")}})
                             << "The connection configuration names no connection type (conn_type).";
    QTest::newRow("unknown field") << QVariant(QVariantMap{{QStringLiteral("conn_type"), QStringLiteral("S3")},
                                                           {QStringLiteral("bucket_name"), QStringLiteral("b")}})
                                   << "A S3 connection configuration has no field \"bucket_name\".";
    QTest::newRow("nothing") << QVariant() << "No connection configuration was given.";
    QTest::newRow("empty object") << QVariant::fromValue(ConnConfPtr()) << "No connection configuration was given.";
    QTest::newRow("a number") << QVariant(7) << "A connection configuration was expected, not a value of type int.";
}

void TestConnConf::create_or_get_refuses_unknown_kinds()
{
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    try {
        ConnConfFactory::create_or_get(value);
        QFAIL("a configuration was made");
    } catch (const VTLError &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestConnConf::step_params_carry_configurations()
{
    const ConnConfPtr conf = valid_conf(VTLConn::POSTGRESQL);
    std::dynamic_pointer_cast<RelationalConnConf>(conf)->set_sql_query(QStringLiteral("select * from orders"));
    const Step step(StepType::LOAD, {{StepParam::CONN_CONF, QVariant::fromValue(conf)}});
    const QVariantMap dict = step.to_dict();
    const QVariantMap stored = dict.value(QStringLiteral("step_params")).toMap().value(QStringLiteral("CONN_CONF")).toMap();
    QCOMPARE(stored, conf->to_dict(false));
    const QByteArray json = QJsonDocument(step.to_json()).toJson();
    QVERIFY(json.contains("db.example.com"));
    QVERIFY(!json.contains(kSecret.toUtf8()));
    QCOMPARE(step.get_friendly_name(), QStringLiteral("Load data from sales (PostgreSQL)"));

    const Step back = Step::from_dict(dict);
    const ConnConfPtr again = ConnConfFactory::create_or_get(back.param(StepParam::CONN_CONF));
    QCOMPARE(again->conn_type, VTLConn::POSTGRESQL);
    QCOMPARE(again->text(QStringLiteral("sql_query")), QStringLiteral("select * from orders"));
    QCOMPARE(again->text(QStringLiteral("password")), QString());
}

QTEST_GUILESS_MAIN(TestConnConf)
#include "tst_conn_conf.moc"
