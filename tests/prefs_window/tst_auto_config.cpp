// The auto-configuration text: the reader's dialect, and the settings dialog opening the
// add-cloud-user dialog from it without any value reaching the log.
#include <QtTest>

#include "prefs_fixture.h"
#include "vantrelcore/conf/auto_config_text.h"
#include "prefs_window/settings_dialog.h"
#include "vantrelcore/cloud/cloud_region.h"

using namespace vantrel;
using prefstest::PrefsFixture;
using vantrelcore::AutoConfigError;
using vantrelcore::AutoConfigText;

namespace {

// A chain of `depth` values each naming the next by reference, the last one plain.
QString reference_chain(int depth)
{
    QString text = QStringLiteral("[add_cloud_config]\naccess_key = %(k1)s\n");
    for (int i = 1; i < depth; ++i)
        text += QStringLiteral("k%1 = %(k%2)s\n").arg(i).arg(i + 1);
    text += QStringLiteral("k%1 = end\n").arg(depth);
    return text;
}

// access_key refers `fan_out` times to a value that refers `fan_out` times to the next, over
// `levels` levels, down to `leaf`: a few hundred bytes that would read as fan_out^levels leaves.
QString fan_out(int fan_out, int levels, const QString &leaf)
{
    QString text = QStringLiteral("[add_cloud_config]\nl0 = %1\n").arg(leaf);
    for (int level = 1; level <= levels; ++level)
        text += QStringLiteral("l%1 = %2\n").arg(level).arg(QStringLiteral("%(l%1)s").arg(level - 1).repeated(fan_out));
    return text + QStringLiteral("access_key = %(l%1)s\n").arg(levels);
}

const QString ACCESS = QStringLiteral("AKIAEXAMPLEKEY123");
const QString SECRET = QStringLiteral("wJalrSECRETexampleKEY");

}  // namespace

class TestAutoConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // outcome: "value:<text>", "absent" (section but no key), "no section", "refused" (the text),
    // "unreadable" (the value).
    void dialect_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("outcome");
        const QString s = QStringLiteral("[add_cloud_config]\n");
        QTest::newRow("plain") << s + "access_key = abc" << "value:abc";
        QTest::newRow("colon, later separators kept") << s + "access_key : a=b:c#d;e" << "value:a=b:c#d;e";
        QTest::newRow("key in any case") << s + "Access_KEY=abc" << "value:abc";
        QTest::newRow("empty value") << s + "access_key =" << "value:";
        QTest::newRow("absent") << s + "secret_key = x" << "absent";
        QTest::newRow("crlf") << "[add_cloud_config]\r\naccess_key = abc\r\n" << "value:abc";
        QTest::newRow("comments") << "# note\n; note\n" + s + "  # indented note\naccess_key = abc" << "value:abc";
        QTest::newRow("text after header") << "[add_cloud_config] trailing\naccess_key = abc" << "value:abc";
        QTest::newRow("indented header") << "   [add_cloud_config]\naccess_key = abc" << "value:abc";
        QTest::newRow("header under a key continues it") << s + "secret_key = a\n  [other]\naccess_key = abc" << "value:abc";
        QTest::newRow("section in capitals") << "[ADD_CLOUD_CONFIG]\naccess_key = abc" << "no section";
        QTest::newRow("blanks inside brackets") << "[ add_cloud_config ]\naccess_key = abc" << "no section";
        QTest::newRow("DEFAULT alone") << "[DEFAULT]\naccess_key = abc" << "no section";
        QTest::newRow("DEFAULT inherited") << "[DEFAULT]\naccess_key = abc\n" + s + "secret_key = x" << "value:abc";
        QTest::newRow("own key beats DEFAULT") << "[DEFAULT]\naccess_key = d\n" + s + "access_key = own" << "value:own";
        // The headers add up to one DEFAULT, in which a key is given once.
        QTest::newRow("DEFAULT key given twice") << "[DEFAULT]\naccess_key = a\n[DEFAULT]\nACCESS_KEY = b\n" + s
                                                 << "refused";
        QTest::newRow("DEFAULT headers add up") << "[DEFAULT]\na = 1\n[DEFAULT]\naccess_key = abc\n" + s << "value:abc";
        QTest::newRow("continuation") << s + "access_key = a\n  b\n\n  # skipped\n  c\n\n" << "value:a\nb\n\nc";
        QTest::newRow("deeper key line continues") << s + "secret_key = a\n  access_key = b" << "absent";
        QTest::newRow("duplicate key") << s + "access_key = a\nACCESS_KEY = b" << "refused";
        QTest::newRow("duplicate section") << s + "a = 1\n" + s + "access_key = b" << "refused";
        QTest::newRow("key before section") << "access_key = a\n" + s << "refused";
        QTest::newRow("no separator") << s + "access_key abc" << "refused";
        QTest::newRow("double percent") << s + "access_key = a%%b" << "value:a%b";
        QTest::newRow("reference") << s + "access_key = %(base)s-x\nbase = AB" << "value:AB-x";
        QTest::newRow("reference to DEFAULT") << "[DEFAULT]\nbase = D%%\n" + s + "access_key = %(BASE)s" << "value:D%";
        QTest::newRow("lone percent") << s + "access_key = a%b" << "unreadable";
        QTest::newRow("missing reference") << s + "access_key = %(nowhere)s" << "unreadable";
        QTest::newRow("stray percent elsewhere") << s + "access_key = ok\nother = 100%" << "value:ok";
        QTest::newRow("depth 10") << reference_chain(10) << "value:end";
        QTest::newRow("depth 11") << reference_chain(11) << "unreadable";
        // A value read is bounded in size and in references, however they fan out.
        QTest::newRow("fan-out within bounds") << fan_out(2, 8, QStringLiteral("ab")) << "value:" + QStringLiteral("ab").repeated(256);
        QTest::newRow("fan-out beyond the references") << fan_out(10, 9, QStringLiteral("x")) << "unreadable";
        QTest::newRow("fan-out beyond the size") << fan_out(10, 9, QString(1000, QLatin1Char('x'))) << "unreadable";
        QTest::newRow("fan-out of empty values") << fan_out(10, 9, QString()) << "unreadable";
    }
    void dialect()
    {
        QFETCH(QString, text);
        QFETCH(QString, outcome);
        const QString section = QStringLiteral("add_cloud_config");
        const QString key = QStringLiteral("access_key");
        std::optional<AutoConfigText> parsed;
        try {
            parsed = AutoConfigText::parse(text);
        } catch (const AutoConfigError &error) {
            QCOMPARE(outcome, QStringLiteral("refused"));
            QVERIFY2(error.message().startsWith(QStringLiteral("Line ")), error.what());
            return;
        }
        QVERIFY(outcome != QStringLiteral("refused"));
        if (outcome == QStringLiteral("no section")) {
            QVERIFY(!parsed->has_section(section));
            return;
        }
        QVERIFY(parsed->has_section(section));
        if (outcome == QStringLiteral("absent")) {
            QVERIFY(!parsed->has_key(section, key));
            return;
        }
        QVERIFY(parsed->has_key(section, key));
        if (outcome == QStringLiteral("unreadable")) {
            QVERIFY_THROWS_EXCEPTION(AutoConfigError, parsed->value(section, key));
            return;
        }
        QCOMPARE(parsed->value(section, key), outcome.mid(6));
    }

    // A refused text names its line, never what the line holds.
    void errors_name_lines_only()
    {
        try {
            AutoConfigText::parse(QStringLiteral("[add_cloud_config]\naccess_key = a\naccess_key = ") + SECRET);
            QFAIL("refused text was read");
        } catch (const AutoConfigError &error) {
            QCOMPARE(error.message(), QStringLiteral("Line 3: the key is given twice in its section"));
        }
    }

    // text, whether the add-cloud-user dialog opens, its region ("dialog": the settings
    // dialog's own), the keys it gets ("-" for none) and the one log line expected.
    void handle_auto_config_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("access_key");
        QTest::addColumn<QString>("secret_key");
        QTest::addColumn<QString>("log");
        const QString region = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).last()->name;
        const QString s = QStringLiteral("[add_cloud_config]\n");
        const QString keys = QStringLiteral("access_key = %1\nsecret_key = %2\n").arg(ACCESS, SECRET);
        QTest::newRow("all three") << s + "cloud_region = " + region + "\n" + keys << true << region << ACCESS << SECRET
                                   << "";
        QTest::newRow("no region") << s + keys << true << "dialog" << ACCESS << SECRET << "";
        QTest::newRow("unknown region") << s + "cloud_region = mars-1\n" + keys << true << "dialog" << ACCESS << SECRET
                                        << "Could not read cloud region from auto config file. Will skip.";
        QTest::newRow("lone % in region") << s + "cloud_region = a%b\n" + keys << true << "dialog" << ACCESS << SECRET
                                          << "Could not read cloud region from auto config file. Will skip.";
        QTest::newRow("no keys") << s + "other = 1" << true << "dialog" << "-" << "-" << "";
        QTest::newRow("empty access key") << s + "access_key =" << true << "dialog" << "" << "-" << "";
        QTest::newRow("empty secret key") << s + "secret_key =" << true << "dialog" << "-" << "" << "";
        QTest::newRow("empty text") << "" << false << "" << "" << "" << "";
        QTest::newRow("comments only") << "# a note\n; another\n\n   # indented\n" << false << "" << "" << "" << "";
        QTest::newRow("other sections") << "# c\n[other]\naccess_key = " + ACCESS << false << "" << "" << "" << "";
        QTest::newRow("refused text") << s + keys + "access_key = again" << false << "" << "" << ""
                                      << "Could not handle auto config file";
        QTest::newRow("lone % in key") << s + "access_key = " + ACCESS + "%\nsecret_key = " + SECRET << false << ""
                                       << "" << "" << "Could not handle auto config file";
    }
    void handle_auto_config()
    {
        QFETCH(QString, text);
        QFETCH(bool, opens);
        QFETCH(QString, region);
        QFETCH(QString, access_key);
        QFETCH(QString, secret_key);
        QFETCH(QString, log);
        PrefsFixture f;
        const CloudRegionDefPtr own_region = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).first();
        SettingsDialog dialog(nullptr, &f.state, own_region, text);
        f.log_lines.clear();
        dialog.handle_auto_config();

        QCOMPARE(f.dialog_calls.size(), opens ? 1 : 0);
        if (opens) {
            const prefstest::DialogCall &call = f.dialog_calls.first();
            QVERIFY(call.region);
            QCOMPARE(call.region->name, region == QStringLiteral("dialog") ? own_region->name : region);
            const auto expected = [](const QString &v) { return v == QStringLiteral("-") ? std::nullopt : std::optional(v); };
            QCOMPARE(call.access_key, expected(access_key));
            QCOMPARE(call.secret_key, expected(secret_key));
        }
        if (log.isEmpty()) {
            QVERIFY2(f.log_lines.isEmpty(), qPrintable(f.log_text()));
        } else {
            QCOMPARE(f.log_lines.size(), 1);
            QVERIFY2(f.log_lines.first().contains(log), qPrintable(f.log_text()));
            QCOMPARE(f.levels_of(log), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::ERROR_LEVEL});
        }
        for (const QString &value : {ACCESS, SECRET, QStringLiteral("mars-1"), QStringLiteral("a%b")})
            QVERIFY2(!f.log_text().contains(value), qPrintable(value));
        // Whatever went wrong, the user is shown nothing: the log alone has it.
        QVERIFY2(f.boxes.texts.isEmpty(), qPrintable(f.boxes.texts.join(QLatin1Char('\n'))));
        // The add-cloud-user dialog was cancelled: nothing is stored.
        QVERIFY(f.conf().cloud_config_list.isEmpty());
    }

    // A settings dialog opened without a region hands none on when the text names no usable
    // region, so the add-cloud-user dialog starts without one.
    void opened_without_a_region_data()
    {
        QTest::addColumn<QString>("region_line");
        QTest::addColumn<int>("log_lines");
        QTest::newRow("no region in the text") << "" << 0;
        QTest::newRow("unknown region") << "cloud_region = mars-1\n" << 1;
    }
    void opened_without_a_region()
    {
        QFETCH(QString, region_line);
        QFETCH(int, log_lines);
        PrefsFixture f;
        SettingsDialog dialog(nullptr, &f.state, nullptr,
                              QStringLiteral("[add_cloud_config]\n") + region_line + QStringLiteral("access_key = ") + ACCESS);
        f.log_lines.clear();
        dialog.handle_auto_config();
        QCOMPARE(f.dialog_calls.size(), 1);
        QVERIFY(!f.dialog_calls.first().region);
        QCOMPARE(f.dialog_calls.first().access_key, std::optional<QString>(ACCESS));
        QCOMPARE(f.log_lines.size(), log_lines);
    }

    // The text is read afresh on every call and left as it was: each call opens the
    // add-cloud-user dialog again with the same values, also after one was cancelled.
    void each_call_reads_the_text_again()
    {
        PrefsFixture f;
        const QString text = QStringLiteral("[add_cloud_config]\naccess_key = %1\nsecret_key = %2\n").arg(ACCESS, SECRET);
        SettingsDialog dialog(nullptr, &f.state, nullptr, text);
        dialog.handle_auto_config();
        dialog.handle_auto_config();
        QCOMPARE(dialog.auto_config, std::optional<QString>(text));
        QCOMPARE(f.dialog_calls.size(), 2);
        for (const prefstest::DialogCall &call : std::as_const(f.dialog_calls)) {
            QCOMPARE(call.access_key, std::optional<QString>(ACCESS));
            QCOMPARE(call.secret_key, std::optional<QString>(SECRET));
        }
    }

    // An error out of the add-cloud-user dialog ends the handling with the one error line; the
    // settings dialog is left as it was.
    void add_dialog_error()
    {
        PrefsFixture f;
        f.dialog_act = [] { throw vantrelcore::VTLError(QStringLiteral("dialog broke")); };
        SettingsDialog dialog(nullptr, &f.state, nullptr, QStringLiteral("[add_cloud_config]\naccess_key = ") + ACCESS);
        f.log_lines.clear();
        dialog.handle_auto_config();
        QCOMPARE(f.dialog_calls.size(), 1);
        QCOMPARE(f.log_lines.size(), 1);
        QCOMPARE(f.levels_of(QStringLiteral("Could not handle auto config file")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::ERROR_LEVEL});
        QVERIFY(!f.log_text().contains(ACCESS));
        QVERIFY(dialog.nodepane);
        QVERIFY(f.conf().cloud_config_list.isEmpty());
    }

    // Without a Cloud page the text cannot be applied; that is logged and nothing opens.
    void without_cloud_page()
    {
        PrefsFixture f;
        SettingsDialog::before_page_built = [](const QString &tab_name) {
            if (tab_name == QStringLiteral("Cloud"))
                throw vantrelcore::VTLError(QStringLiteral("broken"));
        };
        SettingsDialog dialog(nullptr, &f.state, nullptr, QStringLiteral("[add_cloud_config]\naccess_key = ") + ACCESS);
        SettingsDialog::before_page_built = nullptr;
        f.log_lines.clear();
        dialog.handle_auto_config();
        QVERIFY(f.dialog_calls.isEmpty());
        QCOMPARE(f.log_lines.size(), 1);
        QVERIFY(f.log_lines.first().contains(QStringLiteral("Could not handle auto config file")));
        QCOMPARE(f.levels_of(QStringLiteral("Could not handle auto config file")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::ERROR_LEVEL});
        QVERIFY(!f.log_text().contains(ACCESS));
    }
};

QTEST_MAIN(TestAutoConfig)
#include "tst_auto_config.moc"
