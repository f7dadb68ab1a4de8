// Multi-factor sign-in: the code prompt through the Prompt seam, the token request through
// the scripted token provider, rejected codes, cancel and a failed request.
#include "main_win_fixture.h"
#include "support/log_capture.h"

#include "mainframe/get_security_token_thread.h"

#include "vantrelcore/cloud/cloud_conf_manager.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/security_token.h"
#include "vantrelcore/conf/core_conf.h"

#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QMutex>

using namespace vantrel;
using namespace vantrel::test;
using vantrelcore::ScriptedSecurityTokenProvider;
using vantrelcore::SecurityToken;
using vantrelcore::SecurityTokenManager;

namespace {

const QString DEVICE = QStringLiteral("arn:aws:iam::123456789012:mfa/analyst");

// A token service whose call raises instead of answering.
class RaisingSecurityTokenProvider : public vantrelcore::SecurityTokenProvider {
public:
    vantrelcore::SecurityTokenAnswer get_security_token(const vantrelcore::CloudRegionDefPtr &,
                                                        const vantrelcore::CloudAuth &, const QString &,
                                                        const QString &) override
    {
        throw vantrelcore::VTLError(QStringLiteral("The token service is down"));
    }
};

}  // namespace

class TestMfa : public QObject {
    Q_OBJECT
    RecordingStarter starter;
    BoxAnswers boxes;
    QTemporaryDir dir;
    std::unique_ptr<vantrelcore::CoreConf> core_conf;
    std::shared_ptr<ScriptedSecurityTokenProvider> provider;
    std::unique_ptr<MainWin> window;

    // A default cloud configuration with that MFA device and region (empty: none).
    void configure(const QString &mfa_device, const QString &region)
    {
        core_conf->cloud_config_list = {QVariantMap{{QStringLiteral("cloud_name"), QStringLiteral("AWS")},
                                                    {QStringLiteral("user_name"), QStringLiteral("analyst")},
                                                    {QStringLiteral("access_key"), QStringLiteral("AKIAEXAMPLEKEY1")},
                                                    {QStringLiteral("secret_key"), QStringLiteral("secret-part")},
                                                    {QStringLiteral("mfa_device"), mfa_device},
                                                    {QStringLiteral("region"), region}}};
        core_conf->cloud.default_config_index = 0;
    }

    vantrelcore::CloudConfManager &conf_manager() { return *window->runtimecontext->cloud_manager->cloud_conf_manager; }

    static qsizetype mfa_prompts()
    {
        qsizetype count = 0;
        for (const Prompt::Request &request : Prompt::requests())
            count += request.title == QStringLiteral("Multi-factor Authentication") ? 1 : 0;
        return count;
    }

    void wait_for_request_end() { QTRY_VERIFY(!window->_get_security_token_thread); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init()
    {
        Prompt::set_test_mode(true);
        boxes.seen.clear();
        boxes.answer = nullptr;
        boxes.install();
        provider = std::make_shared<ScriptedSecurityTokenProvider>();
        SecurityTokenManager::set_provider(provider);
        core_conf = std::make_unique<vantrelcore::CoreConf>(dir.path());
        window = make_main_win(&starter);
        window->runtimecontext->cloud_manager = std::make_shared<vantrelcore::CloudManager>(core_conf.get());
    }
    void cleanup()
    {
        window.reset();
        SecurityTokenManager::set_provider(nullptr);
        BoxAnswers::uninstall();
        Prompt::set_test_mode(false);
    }

    void no_device_no_prompt_data()
    {
        QTest::addColumn<bool>("has_conf");
        QTest::newRow("no configuration") << false;
        QTest::newRow("no device") << true;
    }
    void no_device_no_prompt()
    {
        QFETCH(bool, has_conf);
        if (has_conf)
            configure(QString(), QStringLiteral("us-east-1"));
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        window->_execute_mfa_if_needed();
        log.stop();
        QCOMPARE(log.levels_of(QStringLiteral("Checking for MFA")), QList{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(log.levels_of(QStringLiteral("No need for MFA")), QList{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(mfa_prompts(), 0);
        QVERIFY(provider->requests().isEmpty());
    }

    void code_exchanged_and_token_kept()
    {
        configure(DEVICE, QStringLiteral("eu-west-1"));
        auto token = std::make_shared<SecurityToken>();
        token->access_key = QStringLiteral("ASIATEMPORARY");
        provider->push_success(token);
        Prompt::queue_answer({.value = QStringLiteral("123456")});
        // The job logs on its own thread: the lines are collected under a lock.
        QMutex lines_mutex;
        QStringList debug_lines;
        QStringList problems;  // warnings and errors: a kept token is logged as nothing of the kind
        auto &logger = vantrelcore::log_manager_glbl.get_logger();
        logger.set_listener([&](vantrelcore::LogLevel level, const QString &text) {
            QMutexLocker lock(&lines_mutex);
            if (level == vantrelcore::LogLevel::DEBUG_LEVEL)
                debug_lines << text;
            else if (level >= vantrelcore::LogLevel::WARNING)
                problems << text;
        });
        const auto restore = qScopeGuard([&logger] { logger.set_listener({}); });
        window->_execute_mfa_if_needed();
        const Prompt::Request request = Prompt::requests().first();
        QCOMPARE(request.parent, window.get());
        QCOMPARE(request.title, QStringLiteral("Multi-factor Authentication"));
        QCOMPARE(request.label, QStringLiteral("Enter an MFA code to complete sign-in.\nMFA Code:"));
        // The typed code stays visible.
        QCOMPARE(request.echo_mode, QLineEdit::Normal);
        QCOMPARE(request.value.toString(), QString());
        wait_for_request_end();
        logger.set_listener({});
        {
            QMutexLocker lock(&lines_mutex);
            QCOMPARE(debug_lines.filter(QStringLiteral("GetSecurityTokenThread finished - op_result.success : True")).size(),
                     1);
            QCOMPARE(problems, QStringList());
        }
        QCOMPARE(provider->requests().size(), 1);
        QCOMPARE(provider->requests().first().mfa_device, DEVICE);
        QCOMPARE(provider->requests().first().mfa_token, QStringLiteral("123456"));
        QCOMPARE(provider->requests().first().region_name, QStringLiteral("eu-west-1"));
        // The configuration's own credentials ask for the token (seen masked: the key's last four).
        QCOMPARE(provider->requests().first().auth_text, QStringLiteral("access key ****KEY1"));
        QCOMPARE(conf_manager().get_saved_security_token(DEVICE), vantrelcore::SecurityTokenPtr(token));
        QVERIFY(boxes.seen.isEmpty());
    }

    void rejected_codes_ask_again_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("five digits") << "12345";
        QTest::newRow("seven digits") << "1234567";
        QTest::newRow("a letter") << "12a456";
        QTest::newRow("leading blank") << " 12345";
        // An ideograph without a numeric value among ideographic numerals.
        QTest::newRow("a plain ideograph") << QString::fromUtf8("一二三四五日");
    }
    void rejected_codes_ask_again()
    {
        QFETCH(QString, code);
        configure(DEVICE, QStringLiteral("us-east-1"));
        Prompt::queue_answer({.value = code});
        Prompt::queue_answer({.accepted = false});
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        window->_execute_mfa_if_needed();
        log.stop();
        QCOMPARE(log.levels_of(QStringLiteral("Cancel clicked for Multi-factor Authentication. Exiting.")),
                 QList{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(mfa_prompts(), 2);
        // Asked again empty, with no message.
        QCOMPARE(Prompt::requests().at(1).value.toString(), QString());
        QVERIFY(boxes.seen.isEmpty());
        QVERIFY(provider->requests().isEmpty());
    }

    // Cancel ends the flow wherever it comes in a series: no further prompt, no request, no
    // box, and the window stays open.
    void cancel_ends_the_flow_data()
    {
        QTest::addColumn<int>("rejected_before");
        QTest::newRow("first prompt") << 0;
        QTest::newRow("fourth prompt") << 3;
    }
    void cancel_ends_the_flow()
    {
        QFETCH(int, rejected_before);
        configure(DEVICE, QStringLiteral("us-east-1"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        for (int i = 0; i < rejected_before; ++i)
            Prompt::queue_answer({.value = QStringLiteral("12")});
        Prompt::queue_answer({.accepted = false});
        // Answers the flow must not reach.
        Prompt::queue_answer({.value = QStringLiteral("123456")});
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        window->_execute_mfa_if_needed();
        log.stop();
        QCOMPARE(mfa_prompts(), rejected_before + 1);
        QCOMPARE(log.levels_of(QStringLiteral("Cancel clicked for Multi-factor Authentication. Exiting.")),
                 QList{vantrelcore::LogLevel::DEBUG_LEVEL});
        QVERIFY(!window->_get_security_token_thread);
        QVERIFY(provider->requests().isEmpty());
        QVERIFY(boxes.seen.isEmpty());
        QVERIFY(window->isVisible());
    }

    void six_rejected_codes_end_the_series()
    {
        configure(DEVICE, QStringLiteral("us-east-1"));
        for (int i = 0; i < 8; ++i)
            Prompt::queue_answer({.value = QStringLiteral("nope")});
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        window->_execute_mfa_if_needed();
        log.stop();
        QCOMPARE(log.levels_of(QStringLiteral("Recursive MFA check went too deep. Quitting")),
                 QList{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(mfa_prompts(), 6);
        QVERIFY(provider->requests().isEmpty());
        QVERIFY(boxes.seen.isEmpty());
    }

    // After a failed exchange the error is logged and a new series allows six more codes.
    void failed_request_starts_a_new_series()
    {
        configure(DEVICE, QStringLiteral("us-east-1"));
        provider->push_failure(QStringLiteral("The code has expired"));
        Prompt::queue_answer({.value = QStringLiteral("654321")});
        for (int i = 0; i < 8; ++i)
            Prompt::queue_answer({.value = QStringLiteral("nope")});
        QStringList errors;
        testsupport::LogCapture log(errors, vantrelcore::LogLevel::ERROR_LEVEL);
        window->_execute_mfa_if_needed();
        wait_for_request_end();
        QTRY_COMPARE(mfa_prompts(), 7);
        QCOMPARE(provider->requests().size(), 1);
        QCOMPARE(errors.filter(QStringLiteral("Error occurred while getting security token")).size(), 1);
    }

    // The prompt that follows a failed exchange takes a new request: the right code typed then
    // gets the token kept, after the one error box of the failure.
    void a_good_code_after_a_failed_request_is_exchanged()
    {
        configure(DEVICE, QStringLiteral("us-east-1"));
        provider->push_failure(QStringLiteral("The code has expired"));
        auto token = std::make_shared<SecurityToken>();
        provider->push_success(token);
        Prompt::queue_answer({.value = QStringLiteral("654321")});
        Prompt::queue_answer({.value = QStringLiteral("123456")});
        window->_execute_mfa_if_needed();
        QTRY_COMPARE(provider->requests().size(), 2);
        wait_for_request_end();
        QCOMPARE(provider->requests().at(1).mfa_token, QStringLiteral("123456"));
        QCOMPARE(conf_manager().get_saved_security_token(DEVICE), vantrelcore::SecurityTokenPtr(token));
        QCOMPARE(mfa_prompts(), 2);
        QCOMPARE(boxes.seen.size(), 1);
    }

    // The job refuses a request without credentials, device or code.
    void token_job_checks_its_inputs()
    {
        configure(DEVICE, QStringLiteral("us-east-1"));
        const auto conf = conf_manager().get_default_cloud_conf();
        const auto make = [&](vantrelcore::CloudAuthPtr auth, const QString &device, const QString &code) {
            GetSecurityTokenThread job(window.get(), window->runtimecontext, conf->cloud_region_def, auth, device, code);
        };
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, make(nullptr, DEVICE, QStringLiteral("123456")));
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, make(conf->cloud_auth, QString(), QStringLiteral("123456")));
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, make(conf->cloud_auth, DEVICE, QString()));
    }

    // A configuration that names an MFA device but holds no keys gives the request no
    // credentials: the job refuses to be built, and that failure leaves the flow to its caller
    // with no request running and no box shown.
    void a_configuration_without_keys_fails_to_the_caller()
    {
        core_conf->cloud_config_list = {QVariantMap{{QStringLiteral("cloud_name"), QStringLiteral("AWS")},
                                                    {QStringLiteral("user_name"), QStringLiteral("analyst")},
                                                    {QStringLiteral("mfa_device"), DEVICE},
                                                    {QStringLiteral("region"), QStringLiteral("us-east-1")}}};
        core_conf->cloud.default_config_index = 0;
        QVERIFY(!conf_manager().get_default_cloud_conf()->cloud_auth);
        Prompt::queue_answer({.value = QStringLiteral("123456")});
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, window->_execute_mfa_if_needed());
        QCOMPARE(mfa_prompts(), 1);
        QVERIFY(!window->_get_security_token_thread);
        QVERIFY(provider->requests().isEmpty());
        QVERIFY(boxes.seen.isEmpty());
    }

    // Any six characters that Unicode counts as numeric make a code, handed on as typed: digits
    // of other scripts, and numerals that Unicode files as letters, inside the basic plane or
    // beyond it (one character each, though two UTF-16 units).
    void numeric_characters_make_a_code_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("full-width digits") << QString::fromUtf8("\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93\xef\xbc\x94\xef\xbc\x95\xef\xbc\x96");
        QTest::newRow("ideographic numerals") << QString::fromUtf8("一二三四五六");
        QTest::newRow("numerals beyond the basic plane")
            << QString::fromUcs4(U"\U00020001\U00020064\U000200E2\U00020121\U0002092A\U00020983");
    }
    void numeric_characters_make_a_code()
    {
        QFETCH(QString, code);
        configure(DEVICE, QString());
        provider->push_success(std::make_shared<SecurityToken>());
        Prompt::queue_answer({.value = code});
        Prompt::queue_answer({.accepted = false});  // only reached if the code were rejected
        window->_execute_mfa_if_needed();
        wait_for_request_end();
        QCOMPARE(mfa_prompts(), 1);
        QCOMPARE(provider->requests().size(), 1);
        QCOMPARE(provider->requests().first().mfa_token, code);
        // No region configured: the default region.
        QCOMPARE(provider->requests().first().region_name, vantrelcore::CloudRegions::default_region()->name);
    }

    void failed_request_shows_error_and_asks_again()
    {
        configure(DEVICE, QStringLiteral("us-east-1"));
        provider->push_failure(QStringLiteral("The code has expired"));
        QString details;
        boxes.answer = [&details](QMessageBox &box) {
            details = box.detailedText();
            return QMessageBox::Ok;
        };
        Prompt::queue_answer({.value = QStringLiteral("654321")});
        Prompt::queue_answer({.accepted = false});
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        window->_execute_mfa_if_needed();
        wait_for_request_end();
        QTRY_COMPARE(mfa_prompts(), 2);
        log.stop();
        // The job tells the failed outcome in its own debug line.
        QCOMPARE(log.levels_of(QStringLiteral("GetSecurityTokenThread finished - op_result.success : False")),
                 QList{vantrelcore::LogLevel::DEBUG_LEVEL});
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().title, QStringLiteral("Error"));
        QCOMPARE(boxes.seen.first().text,
                 QStringLiteral("A system error occurred:\n\nError occurred while getting security token\nPlease check details."));
        QCOMPARE(boxes.seen.first().parent, nullptr);
        // The request's own message is behind the details button.
        QVERIFY2(details.contains(QStringLiteral("The code has expired")), qPrintable(details));
        boxes.answer = nullptr;
        QVERIFY(!conf_manager().get_saved_security_token(DEVICE));
    }

    // A token service that raises is a failed request like any other: the error entry and
    // the error box, whose details name the failure, then the prompt again.
    void raising_token_service_is_a_failed_request()
    {
        configure(DEVICE, QStringLiteral("us-east-1"));
        SecurityTokenManager::set_provider(std::make_shared<RaisingSecurityTokenProvider>());
        QString details;
        boxes.answer = [&details](QMessageBox &box) {
            details = box.detailedText();
            return QMessageBox::Ok;
        };
        Prompt::queue_answer({.value = QStringLiteral("654321")});
        Prompt::queue_answer({.accepted = false});
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        window->_execute_mfa_if_needed();
        wait_for_request_end();
        QTRY_COMPARE(mfa_prompts(), 2);
        log.stop();
        boxes.answer = nullptr;
        QCOMPARE(log.lines.filter(QStringLiteral("Error occurred while getting security token")).size(), 1);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(details.contains(QStringLiteral("Could not get a security token")), qPrintable(details));
        QVERIFY(!conf_manager().get_saved_security_token(DEVICE));
    }

    void second_request_while_one_runs_is_dropped()
    {
        configure(DEVICE, QStringLiteral("us-east-1"));
        provider->push_success(std::make_shared<SecurityToken>());
        const auto conf = conf_manager().get_default_cloud_conf();
        window->_start_get_security_token_thread(conf->cloud_region_def, conf->cloud_auth, DEVICE,
                                                 QStringLiteral("111111"));
        window->_start_get_security_token_thread(conf->cloud_region_def, conf->cloud_auth, DEVICE,
                                                 QStringLiteral("222222"));
        wait_for_request_end();
        QCOMPARE(provider->requests().size(), 1);
        QCOMPARE(provider->requests().first().mfa_token, QStringLiteral("111111"));
        // With no request running, the finish handler does nothing: no box, no new prompt,
        // nothing stored a second time.
        const qsizetype prompts_before = mfa_prompts();
        const vantrelcore::SecurityTokenPtr kept = conf_manager().get_saved_security_token(DEVICE);
        QVERIFY(kept);
        window->_get_security_token_thread_finished();
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(mfa_prompts(), prompts_before);
        QCOMPARE(provider->requests().size(), 1);
        QCOMPARE(conf_manager().get_saved_security_token(DEVICE), kept);
    }
};

QTEST_MAIN(TestMfa)
#include "tst_mfa.moc"
