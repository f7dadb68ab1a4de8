// Sampling settings: the rules tying technique, rows and percentage together, copies,
// equality, the dictionary form, engine configurations and the readable-number rounding.
#include <QtTest>

#include "vantrelcore/core_def.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/sampling/number_util.h"
#include "vantrelcore/sampling/sampling_settings.h"
#include "vantrelcore/steps/step.h"

using namespace vantrelcore;

namespace {

using OptRows = std::optional<qint64>;

// Runs the sampling rules from a table: rules_data gives the settings before, one operation and
// the settings after, and rules() applies the operation and compares. opt and rows_of carry
// optional row counts through the QVariant columns, with an invalid QVariant standing for an unset
// count. The other tests cover copying, validation and the dictionary form of SamplingSettings,
// then the EngConf objects made from its engine, including their way through the parameters of a
// Step. The engine names and the number rounding are checked on their own at the end.
QVariant opt(OptRows v)
{
    return v ? QVariant(*v) : QVariant();
}

// The inverse of opt(): an invalid QVariant becomes an empty optional, so an unset count stays
// distinct from a count of 0.
OptRows rows_of(const QVariant &v)
{
    return v.isValid() ? OptRows(v.toLongLong()) : std::nullopt;
}

}  // namespace

// Slots ending in _data fill the table for the slot of the same name, and QtTest then runs that
// slot once per table row.
class TestSamplingSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
    void unknown_technique_leaves_settings_unchanged();
    void keyword_construction_with_core_defaults();
    void copies_are_independent_and_compare_by_value();
    void create_eng_conf_follows_engine();
    void dict_round_trip();
    void dict_refuses_unknown_engine_and_technique();
    void validate_data();
    void validate();
    void eng_conf_kinds_and_dict_forms();
    void dask_scheduler_address_data();
    void dask_scheduler_address();
    void eng_conf_in_step_params_is_written_as_dict();
    void engine_names();
    void readable_number_data();
    void readable_number();
};

// One table for every rule: the settings before, one operation, the settings after.
void TestSamplingSettings::rules_data()
{
    // Each row below must stream its values in exactly this column order and with these types.
    QTest::addColumn<QVariant>("total");
    QTest::addColumn<QVariant>("app");
    QTest::addColumn<QVariant>("node");
    QTest::addColumn<QString>("technique");
    QTest::addColumn<int>("percentage");
    QTest::addColumn<QString>("op");  // initialize, technique, percentage, app, node
    QTest::addColumn<QVariant>("arg");
    // Passed on by the two row-count operations, app and node; the others do not use it.
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("want_technique");
    QTest::addColumn<QVariant>("want_app");
    QTest::addColumn<QVariant>("want_node");
    QTest::addColumn<int>("want_percentage");

    const QVariant none;
    // Wraps row counts as qint64, the type that opt() produces, so expected and actual values
    // compare as like with like.
    const auto n = [](qint64 v) { return QVariant(v); };
    // initialize()
    QTest::newRow("init: large source takes the default sample from the top")
        << n(50000) << none << none << "" << 100 << "initialize" << none << false << "Top" << n(10000) << n(10000) << 20;
    // 5000 rows are fewer than the default sample of 10000, so the sample is the whole source and
    // the technique becomes All.
    QTest::newRow("init: small source is read whole")
        << n(5000) << none << none << "" << 100 << "initialize" << none << false << "All" << n(5000) << n(5000) << 100;
    QTest::newRow("init: preview sample covering the source")
        << n(1000) << n(1000) << n(1000) << "" << 100 << "initialize" << none << false << "All" << n(1000) << n(1000) << 100;
    // 1000 of 200000 rows is 0.5 percent, which rounds up to 1. The unset node count takes the
    // application's 1000, not the default.
    QTest::newRow("init: preview sizes kept, node follows app")
        << n(200000) << n(1000) << none << "" << 100 << "initialize" << none << false << "Top" << n(1000) << n(1000) << 1;
    // Without a total there is nothing to divide by, so the percentage stays at 100 although only
    // a sample is read.
    QTest::newRow("init: unknown total keeps the percentage")
        << none << none << none << "" << 100 << "initialize" << none << false << "Top" << n(10000) << n(10000) << 100;
    // Both sizes are cut to the 300 rows there are. Random stays, even though the sample now
    // covers the source: All is filled in only when no technique was given.
    QTest::newRow("init: given technique kept, sizes clamped")
        << n(300) << n(5000) << n(9000) << "Random" << 100 << "initialize" << none << false << "Random" << n(300) << n(300) << 100;
    // All overrides the preview sizes and the old 12 percent. The name is matched without regard
    // to case, and the text keeps its spelling.
    QTest::newRow("init: All reads every row")
        << n(80000) << n(10000) << n(10000) << "ALL" << 12 << "initialize" << none << false << "ALL" << n(80000) << n(80000) << 100;
    // change_with_sampling_technique
    QTest::newRow("technique: All takes every row")
        << n(50000) << n(10000) << n(10000) << "Top" << 20 << "technique" << QVariant("All") << false << "All" << n(50000) << n(50000) << 100;
    // With no total the sizes cannot grow to every row and stay as they were; only the percentage
    // moves to 100.
    QTest::newRow("technique: All with unknown total")
        << none << n(10000) << n(10000) << "Top" << 30 << "technique" << QVariant("All") << false << "All" << n(10000) << n(10000) << 100;
    // The row count does not fall back to the default of 10000 when All is left.
    QTest::newRow("technique: leaving All keeps the rows")
        << n(50000) << n(50000) << n(50000) << "All" << 100 << "technique" << QVariant("Random") << false << "Random" << n(50000) << n(50000) << 100;
    // Unset sizes are filled with the default sample, limited here by the total of 3000.
    QTest::newRow("technique: text kept as given, missing sizes filled")
        << n(3000) << none << none << "" << 100 << "technique" << QVariant("bottom") << false << "bottom" << n(3000) << n(3000) << 100;
    // The node count may exceed the application count, so 60000 is not pulled down to 10000.
    QTest::newRow("technique: Top keeps a larger node count")
        << n(100000) << n(10000) << n(60000) << "All" << 10 << "technique" << QVariant("Top") << false << "Top" << n(10000) << n(60000) << 10;
    // change_with_percentage
    QTest::newRow("percentage: rows follow")
        << n(40000) << n(10000) << n(10000) << "Top" << 25 << "percentage" << QVariant(50) << false << "Top" << n(20000) << n(20000) << 50;
    // The percentage is capped before the rows are worked out: 100 percent of 40000. The node
    // count rises from 10000 because it may not be lower than the application count.
    QTest::newRow("percentage: above 100 is 100")
        << n(40000) << n(10000) << n(10000) << "Top" << 25 << "percentage" << QVariant(150) << false << "Top" << n(40000) << n(40000) << 100;
    // The row count has a floor of 1, but the percentage keeps the 0 that was asked for.
    QTest::newRow("percentage: zero still reads one row")
        << n(40000) << n(10000) << n(10000) << "Top" << 25 << "percentage" << QVariant(0) << false << "Top" << n(1) << n(10000) << 0;
    // 10 percent of 40000 is 4000 rows; the node count of 30000 is already larger and stays.
    QTest::newRow("percentage: larger node count kept")
        << n(40000) << n(10000) << n(30000) << "Top" << 25 << "percentage" << QVariant(10) << false << "Top" << n(4000) << n(30000) << 10;
    QTest::newRow("percentage: unknown total changes only the percentage")
        << none << n(10000) << n(10000) << "Top" << 100 << "percentage" << QVariant(30) << false << "Top" << n(10000) << n(10000) << 30;
    // Changing the percentage leaves the technique alone, so All can stand next to 16000 of 40000
    // rows.
    QTest::newRow("percentage: All stays All")
        << n(40000) << n(40000) << n(40000) << "All" << 100 << "percentage" << QVariant(40) << false << "All" << n(16000) << n(40000) << 40;
    // change_with_sample_size_app
    QTest::newRow("app rows: percentage rounded, node raised")
        << n(50000) << n(10000) << n(10000) << "Top" << 20 << "app" << QVariant(12345) << false << "Top" << n(12345) << n(12345) << 25;
    // One row of 50000 is 0.002 percent, which rounds to 0, so a percentage of 0 can go with a
    // count of 1.
    QTest::newRow("app rows: zero becomes one")
        << n(50000) << n(10000) << n(10000) << "Top" << 20 << "app" << QVariant(0) << false << "Top" << n(1) << n(10000) << 0;
    QTest::newRow("app rows: above the total become the total")
        << n(50000) << n(10000) << n(10000) << "Top" << 20 << "app" << QVariant(999999) << false << "Top" << n(50000) << n(50000) << 100;
    // 500 of 50000 is 1 percent. A smaller application count does not lower the node count.
    QTest::newRow("app rows: fewer rows keep the node count")
        << n(50000) << n(10000) << n(20000) << "Top" << 20 << "app" << QVariant(500) << false << "Top" << n(500) << n(20000) << 1;
    // With the flag set the node count follows downwards as well, from 20000 to 500.
    QTest::newRow("app rows: flag sets the node count too")
        << n(50000) << n(10000) << n(20000) << "Top" << 20 << "app" << QVariant(500) << true << "Top" << n(500) << n(500) << 1;
    // An unknown total means no cap, and the percentage stays because it cannot be computed.
    QTest::newRow("app rows: unknown total, no upper bound")
        << none << n(10000) << n(10000) << "Random" << 100 << "app" << QVariant(750000) << false << "Random" << n(750000) << n(750000) << 100;
    // change_with_sample_size_node
    QTest::newRow("node rows: application untouched")
        << n(1000000) << n(10000) << n(10000) << "Top" << 1 << "node" << QVariant(500000) << false << "Top" << n(10000) << n(500000) << 1;
    // An unset argument is a request for all rows and becomes the total when that is known.
    QTest::newRow("node rows: none means every row")
        << n(1000000) << n(10000) << n(10000) << "Top" << 1 << "node" << none << false << "Top" << n(10000) << n(1000000) << 1;
    // With no total to fill in, the node count itself stays unset.
    QTest::newRow("node rows: none with unknown total")
        << none << n(10000) << n(10000) << "Top" << 100 << "node" << none << false << "Top" << n(10000) << none << 100;
    // Zero is a number and not the unset value, so it is raised to 1 instead of meaning every row.
    QTest::newRow("node rows: zero becomes one")
        << n(20000) << n(10000) << n(10000) << "Top" << 50 << "node" << QVariant(0) << false << "Top" << n(10000) << n(1) << 50;
    QTest::newRow("node rows: above the total become the total")
        << n(20000) << n(10000) << n(10000) << "Top" << 50 << "node" << QVariant(30000) << false << "Top" << n(10000) << n(20000) << 50;
    // The flag carries the count over to the application, and the percentage follows: 3000 of
    // 20000 is 15.
    QTest::newRow("node rows: flag sets the application rows too")
        << n(20000) << n(10000) << n(10000) << "Top" << 50 << "node" << QVariant(3000) << true << "Top" << n(3000) << n(3000) << 15;
}

void TestSamplingSettings::rules()
{
    QFETCH(QVariant, total);
    QFETCH(QVariant, app);
    QFETCH(QVariant, node);
    QFETCH(QString, technique);
    QFETCH(int, percentage);
    QFETCH(QString, op);
    QFETCH(QVariant, arg);
    QFETCH(bool, flag);
    QFETCH(QString, want_technique);
    QFETCH(QVariant, want_app);
    QFETCH(QVariant, want_node);
    QFETCH(int, want_percentage);

    SamplingSettings s(rows_of(total), rows_of(app), rows_of(node), 123456);
    // The fields are set directly, so no rule has run before the operation under test.
    s.sampling_technique = technique;
    s.sample_size_app_percentage = percentage;
    // DASK differs from the default PANDAS, so an operation that reset the engine would be caught
    // by the last check.
    s.engine = VTLEng::DASK;

    if (op == QLatin1String("initialize"))
        s.initialize();
    else if (op == QLatin1String("technique"))
        s.change_with_sampling_technique(arg.toString());
    else if (op == QLatin1String("percentage"))
        s.change_with_percentage(arg.toInt());
    else if (op == QLatin1String("app"))
        s.change_with_sample_size_app(arg.toLongLong(), flag);
    else if (op == QLatin1String("node"))
        s.change_with_sample_size_node(rows_of(arg), flag);
    else
        QFAIL("unknown operation in the table");

    // The text is compared exactly, case included, which is how the rows with "ALL" and "bottom"
    // prove that the spelling is kept.
    QCOMPARE(s.sampling_technique, want_technique);
    QCOMPARE(opt(s.sample_size_app), want_app);
    QCOMPARE(opt(s.sample_size_node), want_node);
    QCOMPARE(s.sample_size_app_percentage, want_percentage);
    // What no rule touches stays as it was.
    QCOMPARE(s.total_rows, rows_of(total));
    QCOMPARE(s.total_size_in_bytes, OptRows(123456));
    QCOMPARE(s.engine, std::optional<VTLEng>(VTLEng::DASK));
}

void TestSamplingSettings::unknown_technique_leaves_settings_unchanged()
{
    SamplingSettings s(50000, 10000, 10000);
    s.initialize();
    // Taken after initialize(), so the final comparison covers the filled-in technique and
    // percentage too.
    const SamplingSettings before = s;
    // A try block is used here because the message is checked as well: it has to name the refused
    // technique.
    try {
        s.change_with_sampling_technique(QStringLiteral("Middle"));
        QFAIL("an unknown technique was accepted");
    } catch (const VTLError &e) {
        QVERIFY(e.message().contains(QLatin1String("Middle")));
    }
    // The change must be refused before any field is written.
    QCOMPARE(s, before);
}

void TestSamplingSettings::keyword_construction_with_core_defaults()
{
    // Designated initializers must follow the declaration order of the fields, and fields left out
    // keep their defaults, which the checks below read back.
    const SamplingSettings s({.sample_size_app = CoreDef::SAMPLING_SIZE_DEFAULT,
                              .sample_size_node = CoreDef::SAMPLING_SIZE_DEFAULT,
                              .sampling_technique = CoreDef::SAMPLING_METHOD_DEFAULT});
    QCOMPARE(s.sample_size_app, OptRows(CoreDef::SAMPLING_SIZE_DEFAULT));
    QCOMPARE(s.sample_size_node, OptRows(CoreDef::SAMPLING_SIZE_DEFAULT));
    // technique() turns the stored text into the enum value, so this also proves that the default
    // text is a known name.
    QCOMPARE(s.technique(), std::optional(SamplingTechnique::TOP));
    QCOMPARE(s.engine, std::optional(VTLEng::PANDAS));
    QVERIFY(!s.total_rows);
    QVERIFY(!s.run_steps_only_on_cloud);
    QVERIFY(s.validate().isEmpty());
}

void TestSamplingSettings::copies_are_independent_and_compare_by_value()
{
    SamplingSettings original(80000, 10000, 20000, 4096);
    // 10000 is below the total of 80000, so initialize() keeps the sizes and sets Top, which the
    // last check relies on.
    original.initialize();
    SamplingSettings copy = original;
    QCOMPARE(copy, original);
    // In the copy this sets 40000 rows; the original must still show 10000.
    copy.change_with_percentage(50);
    copy.engine = VTLEng::SPARK;
    copy.run_steps_only_on_cloud = true;
    QVERIFY(!(copy == original));
    QCOMPARE(original.sample_size_app, OptRows(10000));
    QCOMPARE(original.engine, std::optional(VTLEng::PANDAS));
    QVERIFY(!original.run_steps_only_on_cloud);

    const SamplingSettingsPtr shared = original.clone();
    QCOMPARE(*shared, original);
    // All raises the clone to the full 80000 rows, while the original keeps its count and its
    // technique.
    shared->change_with_sampling_technique(QStringLiteral("All"));
    QCOMPARE(shared->sample_size_app, OptRows(80000));
    QCOMPARE(original.sample_size_app, OptRows(10000));
    QCOMPARE(original.sampling_technique, QStringLiteral("Top"));
}

void TestSamplingSettings::create_eng_conf_follows_engine()
{
    SamplingSettings s;
    // Goes through every engine, so an engine added to VTLEngs without a matching configuration
    // fails here.
    for (VTLEng eng : VTLEngs::all()) {
        s.engine = eng;
        const EngConfPtr conf = s.create_eng_conf();
        QVERIFY(conf);
        QCOMPARE(conf->eng_type, eng);
    }
    s.engine = VTLEng::RAPIDS_DASK;
    // The cast checks the class of the object, which eng_type alone does not show.
    QVERIFY(std::dynamic_pointer_cast<RapidsDaskEngConf>(s.create_eng_conf()));
    // With no engine set, the configuration falls back to pandas.
    s.engine.reset();
    QVERIFY(std::dynamic_pointer_cast<PandasEngConf>(s.create_eng_conf()));
    // Two calls give two independent objects.
    QVERIFY(s.create_eng_conf() != s.create_eng_conf());
}

void TestSamplingSettings::dict_round_trip()
{
    SamplingSettings s(1234567, 5000, 20000, 99999999);
    s.sampling_technique = QStringLiteral("Random");
    s.engine = VTLEng::RAPIDS;
    s.run_steps_only_on_cloud = true;
    // Called after the fields are set, so the dictionary also carries a percentage derived by a
    // rule: 6000 of 1234567 is under half a percent and rounds to 0.
    s.change_with_sample_size_app(6000);
    const QVariantMap dict = s.to_dict();
    QCOMPARE(dict.value(QStringLiteral("engine")).toString(), QStringLiteral("RAPIDS"));
    QCOMPARE(SamplingSettings::from_dict(dict), s);

    SamplingSettings empty;
    // An engine that was cleared has to come back cleared, not as the default engine.
    empty.engine.reset();
    const QVariantMap empty_dict = empty.to_dict();
    QVERIFY(empty_dict.value(QStringLiteral("sample_size_app")).isNull());
    QCOMPARE(SamplingSettings::from_dict(empty_dict), empty);
    // A dictionary without keys gives the defaults.
    QCOMPARE(SamplingSettings::from_dict({}), SamplingSettings());
}

void TestSamplingSettings::dict_refuses_unknown_engine_and_technique()
{
    QVERIFY_THROWS_EXCEPTION(VTLError, SamplingSettings::from_dict({{QStringLiteral("engine"), QStringLiteral("FORTRAN")}}));
    QVERIFY_THROWS_EXCEPTION(VTLError, SamplingSettings::from_dict({{QStringLiteral("sampling_technique"), QStringLiteral("Middle")}}));
    // Text that is no number is refused; a plain toLongLong() would turn it into 0.
    QVERIFY_THROWS_EXCEPTION(VTLError, SamplingSettings::from_dict({{QStringLiteral("sample_size_app"), QStringLiteral("many")}}));
}

void TestSamplingSettings::validate_data()
{
    QTest::addColumn<QString>("technique");
    QTest::addColumn<QVariant>("total");
    QTest::addColumn<QVariant>("app");
    QTest::addColumn<QVariant>("node");
    // Part of the expected message, so the full wording can change as long as this piece stays.
    QTest::addColumn<QString>("error_part");  // empty: valid

    const QVariant none;
    QTest::newRow("valid") << "Top" << QVariant(500) << QVariant(100) << QVariant(200) << "";
    QTest::newRow("zero rows") << "Top" << QVariant(500) << QVariant(0) << QVariant(200) << "at least 1";
    // 501 is one row more than the data has, the smallest node count that is too large.
    QTest::newRow("more node rows than data") << "Bottom" << QVariant(500) << QVariant(100) << QVariant(501) << "larger than the data";
    // Without a total there is no upper bound, and an unset node count is valid too.
    QTest::newRow("unknown total") << "Random" << none << QVariant(99999) << none << "";
    // All reads every row, so neither the 0 nor the 9999 counts as an error.
    QTest::newRow("All ignores sizes") << "All" << QVariant(500) << QVariant(0) << QVariant(9999) << "";
    QTest::newRow("unknown technique") << "Middle" << QVariant(500) << QVariant(100) << QVariant(100) << "Middle";
}

void TestSamplingSettings::validate()
{
    QFETCH(QString, technique);
    QFETCH(QVariant, total);
    QFETCH(QVariant, app);
    QFETCH(QVariant, node);
    QFETCH(QString, error_part);
    SamplingSettings s(rows_of(total), rows_of(app), rows_of(node));
    // Set directly, since change_with_sampling_technique would throw on "Middle" before validate()
    // could report it.
    s.sampling_technique = technique;
    const QString error = s.validate();
    // The empty case needs its own branch: every string contains the empty string, so contains()
    // would pass on any error.
    if (error_part.isEmpty())
        QVERIFY2(error.isEmpty(), qPrintable(error));
    else
        QVERIFY2(error.contains(error_part), qPrintable(error));
}

void TestSamplingSettings::eng_conf_kinds_and_dict_forms()
{
    // For each engine, the dictionary and the clone must both lead back to an equal configuration,
    // and the clone must be a separate object.
    for (VTLEng eng : VTLEngs::all()) {
        const EngConfPtr conf = EngConf::create(eng);
        QCOMPARE(conf->eng_type, eng);
        const QVariantMap dict = conf->to_dict();
        QCOMPARE(dict.value(QStringLiteral("eng_type")).toString(), VTLEngs::name(eng));
        const EngConfPtr back = EngConf::from_dict(dict);
        QCOMPARE(*back, *conf);
        QCOMPARE(*conf->clone(), *conf);
        QVERIFY(conf->clone() != conf);
        QCOMPARE(conf->friendly_desc(), VTLEngs::display_name(eng));
    }
    QCOMPARE(DaskEngConf().eng_type, VTLEng::DASK);
    QCOMPARE(RapidsDaskEngConf().eng_type, VTLEng::RAPIDS_DASK);
    QVERIFY(!(PandasEngConf() == SparkEngConf()));

    const EngConfPtr held = std::make_shared<DaskEngConf>();
    // A configuration already held in the variant comes back as the same object, not as a copy.
    QCOMPARE(EngConf::create_or_get(QVariant::fromValue(held)), held);
    // Engine names in a dictionary are read without regard to case.
    QCOMPARE(EngConf::create_or_get(QVariant(QVariantMap{{QStringLiteral("eng_type"), QStringLiteral("spark")}}))->eng_type,
             VTLEng::SPARK);
    // Plain text works as well, and here it is the display name with a plus sign, not the enum
    // name RAPIDS_DASK.
    QCOMPARE(EngConf::create_or_get(QVariant(QStringLiteral("RAPIDS+DASK")))->eng_type, VTLEng::RAPIDS_DASK);
    QVERIFY_THROWS_EXCEPTION(VTLError, EngConf::create_or_get(QVariant(42)));
    // The engine is required here, unlike in SamplingSettings::from_dict, where an empty
    // dictionary gives the defaults.
    QVERIFY_THROWS_EXCEPTION(VTLError, EngConf::from_dict({}));
    QVERIFY_THROWS_EXCEPTION(VTLError, EngConf::from_dict({{QStringLiteral("eng_type"), QStringLiteral("COBOL")}}));
}

void TestSamplingSettings::dask_scheduler_address_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("host and port") << "127.0.0.1:8786" << true;
    QTest::newRow("tcp form") << "tcp://dask-scheduler.example.org:8786" << true;
    // The brackets separate the colons of an IPv6 host from the one before the port.
    QTest::newRow("IPv6") << "tcp://[::1]:8786" << true;
    QTest::newRow("no port") << "127.0.0.1" << false;
    // Ports run from 1 to 65535, so both 0 and 70000 are refused.
    QTest::newRow("port zero") << "127.0.0.1:0" << false;
    QTest::newRow("port too large") << "127.0.0.1:70000" << false;
    QTest::newRow("other scheme") << "http://127.0.0.1:8786" << false;
    // Nothing may follow the port, and tcp is the only scheme in this table that passes.
    QTest::newRow("path") << "tcp://127.0.0.1:8786/x" << false;
    QTest::newRow("space") << "127.0.0.1 :8786" << false;
    QTest::newRow("option-like host") << "-x:8786" << false;
}

void TestSamplingSettings::dask_scheduler_address()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    const QVariantMap dict{{QStringLiteral("eng_type"), QStringLiteral("DASK")}, {QStringLiteral("scheduler_address"), address}};
    // An address that must be refused ends the test here, as there is no configuration to look at.
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(VTLError, EngConf::from_dict(dict));
        return;
    }
    const auto conf = std::dynamic_pointer_cast<DaskEngConf>(EngConf::from_dict(dict));
    QVERIFY(conf);
    QCOMPARE(conf->scheduler_address, address);
    QCOMPARE(conf->to_dict(), dict);
    QCOMPARE(std::static_pointer_cast<DaskEngConf>(conf->clone())->scheduler_address, address);
    // Without an address the dictionary form stays the engine alone.
    QCOMPARE(DaskEngConf().to_dict(), (QVariantMap{{QStringLiteral("eng_type"), QStringLiteral("DASK")}}));
}

void TestSamplingSettings::eng_conf_in_step_params_is_written_as_dict()
{
    const EngConfPtr conf = std::make_shared<RapidsDaskEngConf>();
    // The parameter holds a shared pointer inside a QVariant. to_dict() has to replace it with the
    // configuration's own map, because a pointer means nothing in stored data.
    const Step step(StepType::NODE_RUN_SQL, {{StepParam::NODE_ENG_CONF, QVariant::fromValue(conf)}});
    const QVariantMap params = step.to_dict().value(QStringLiteral("step_params")).toMap();
    QCOMPARE(params.value(QStringLiteral("NODE_ENG_CONF")).toMap(), conf->to_dict());
    const Step back = Step::from_dict(step.to_dict());
    // create_or_get accepts a map as well as a held object, so the reader need not know in which
    // form the parameter came back.
    QCOMPARE(EngConf::create_or_get(back.param(StepParam::NODE_ENG_CONF))->eng_type, VTLEng::RAPIDS_DASK);
}

void TestSamplingSettings::engine_names()
{
    QCOMPARE(VTLEngs::name(VTLEng::RAPIDS_DASK), QStringLiteral("RAPIDS_DASK"));
    QCOMPARE(VTLEngs::display_name(VTLEng::RAPIDS_DASK), QStringLiteral("RAPIDS+DASK"));
    // from_name ignores case and returns an empty optional for an unknown name instead of
    // throwing.
    QCOMPARE(VTLEngs::from_name(QStringLiteral("pandas")), std::optional(VTLEng::PANDAS));
    QCOMPARE(VTLEngs::from_name(QStringLiteral("Spark")), std::optional(VTLEng::SPARK));
    QVERIFY(!VTLEngs::from_name(QStringLiteral("polars")));
    // Adding an engine means changing this count.
    QCOMPARE(VTLEngs::all().size(), 5);
}

void TestSamplingSettings::readable_number_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("zero") << qint64(0) << qint64(0);
    QTest::newRow("below a thousand") << qint64(999) << qint64(999);
    QTest::newRow("a thousand") << qint64(1000) << qint64(1000);
    // Three leading digits are kept: 1234 becomes 1230, while 999 and smaller values have no
    // digits to drop.
    QTest::newRow("down") << qint64(1234) << qint64(1230);
    // The dropped digit is exactly half a step of 10, and a half rounds up.
    QTest::newRow("half up") << qint64(1235) << qint64(1240);
    QTest::newRow("five digits") << qint64(98765) << qint64(98800);
    // The kept digits round from 999.5 to 1000, so the result gains a digit.
    QTest::newRow("carry") << qint64(99950) << qint64(100000);
    QTest::newRow("millions") << qint64(1234567) << qint64(1230000);
    // The sign is kept and the size is rounded as for positive values.
    QTest::newRow("negative") << qint64(-1234567) << qint64(-1230000);
    // The step is 10^16 here. Adding half a step to this value before dividing would overflow, so
    // the rounding has to work without that sum.
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << qint64(9220000000000000000LL);
}

void TestSamplingSettings::readable_number()
{
    QFETCH(qint64, value);
    QFETCH(qint64, expected);
    QCOMPARE(NumberUtil::round_number_to_readable_number(value), expected);
}

QTEST_GUILESS_MAIN(TestSamplingSettings)
#include "tst_sampling_settings.moc"
