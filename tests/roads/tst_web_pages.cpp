// The road to our own pages: the tutorial offered at start and Help from the Help menu. Run as
// root they open in tabs with the embedded browser (which the sandbox would otherwise stop,
// ending the program); with the embedded browser switched off and no browser on the computer
// they say why nothing opened.
#include "road_fixture.h"

#include <QMutex>
#include <QScopeGuard>

#include "browserpane/web_engine_probe.h"
#include "shared/app_def.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/os_command.h"

using roads::RoadFixture;

namespace {

const QString ROOT_WARNING = QStringLiteral("Running as root: web pages are shown without the web engine's sandbox");

// Warnings written to the log while it lives.
class LogWarnings {
public:
    LogWarnings()
    {
        vantrelcore::log_manager_glbl.get_logger().set_listener([this](vantrelcore::LogLevel level, const QString &text) {
            if (level != vantrelcore::LogLevel::WARNING)
                return;
            QMutexLocker lock(&_mutex);
            _texts << text;
        });
    }
    ~LogWarnings() { vantrelcore::log_manager_glbl.get_logger().set_listener({}); }
    LogWarnings(const LogWarnings &) = delete;
    LogWarnings &operator=(const LogWarnings &) = delete;
    qsizetype count(const QString &text) const
    {
        QMutexLocker lock(&_mutex);
        return _texts.count(text);
    }

private:
    mutable QMutex _mutex;
    QStringList _texts;
};

// The effective user as the program sees it, for one test.
class FakeRoot {
public:
    explicit FakeRoot(bool is_root) { vantrelcore::OSCommand::set_root_check([is_root] { return is_root; }); }
    ~FakeRoot() { vantrelcore::OSCommand::set_root_check({}); }
    FakeRoot(const FakeRoot &) = delete;
    FakeRoot &operator=(const FakeRoot &) = delete;
};

void pick_help_menu(const RoadFixture &f)
{
    QAction *action = f.window->findChild<QAction *>(QStringLiteral("action_main_help_0"));
    QVERIFY(action && action->isEnabled());
    QVERIFY(f.window->menu_help->actions().contains(action));
    action->trigger();
}

// The browser view on the current page once its page has loaded, read by the title it shows.
QString shown_page_title(const RoadFixture &f)
{
    for (QWidget *child : f.current_page()->findChildren<QWidget *>())
        if (QByteArray(child->metaObject()->className()) == "QWebEngineView" && child->isVisible())
            return child->property("title").toString();
    return {};
}

}  // namespace

class TestWebPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // First in this process, so that it is the one that starts the engine.
    void pages_open_in_tabs_as_root()
    {
        if (!vantrel::WebEngineProbe::built_in())
            QSKIP("built without the embedded browser");
        FakeRoot root(true);
        LogWarnings warnings;
        RoadFixture f;
        f.answers.insert(QStringLiteral("Tutorial"), QMessageBox::Yes);
        f.start();
        QCOMPARE(f.current_tab_name(), QString::fromLatin1(vantrel::AppDef::TUTORIAL_TAB_NAME));
        QTRY_COMPARE_WITH_TIMEOUT(shown_page_title(f), QStringLiteral("Vantrel AI Tutorial"), 90000);

        pick_help_menu(f);
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QString::fromLatin1(vantrel::AppDef::HELP_TAB_NAME), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(shown_page_title(f), QStringLiteral("Vantrel AI Documentation"), 90000);

        QCOMPARE(warnings.count(ROOT_WARNING), 1);
        QVERIFY(f.opened_urls.isEmpty());
        QCOMPARE(f.box_titles(), QStringList{QStringLiteral("Tutorial")});
    }

    void pages_without_any_browser_say_why_data()
    {
        QTest::addColumn<bool>("help");
        QTest::addColumn<QString>("path");
        QTest::newRow("tutorial at start") << false << QStringLiteral("/tutorial/start/");
        QTest::newRow("help menu") << true << QStringLiteral("/");
    }
    void pages_without_any_browser_say_why()
    {
        QFETCH(bool, help);
        QFETCH(QString, path);
        const QByteArray saved = qgetenv("VANTREL_NO_WEBENGINE");
        qputenv("VANTREL_NO_WEBENGINE", "1");
        const auto restore = qScopeGuard([saved] {
            if (saved.isNull())
                qunsetenv("VANTREL_NO_WEBENGINE");
            else
                qputenv("VANTREL_NO_WEBENGINE", saved);
        });
        FakeRoot root(true);
        RoadFixture f;
        // The computer has no browser: the desktop takes no address.
        vantrelcore::OSHelper::set_launcher([&f](const QUrl &url) {
            f.opened_urls.append(url);
            return false;
        });
        if (!help)
            f.answers.insert(QStringLiteral("Tutorial"), QMessageBox::Yes);
        f.start();
        if (help)
            pick_help_menu(f);

        QTRY_COMPARE_WITH_TIMEOUT(f.box_titles().count(QStringLiteral("Page not opened")), 1, 20000);
        QCOMPARE(f.opened_urls.size(), 1);
        QCOMPARE(f.opened_urls.first().path(), path);
        const QString text = f.box_texts().last();
        QVERIFY2(text.contains(QStringLiteral("no web browser on this computer accepted it")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("VANTREL_NO_WEBENGINE=1")), qPrintable(text));
        QVERIFY2(text.contains(f.opened_urls.first().toString()), qPrintable(text));
        QVERIFY(!f.tab_names().contains(QString::fromLatin1(help ? vantrel::AppDef::HELP_TAB_NAME
                                                                 : vantrel::AppDef::TUTORIAL_TAB_NAME)));
    }
};

int main(int argc, char **argv)
{
    // As the program's start does: the embedded browser needs shared contexts before the
    // application. The program alone decides about the engine's sandbox here, so the test
    // environment's own switch goes.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    QApplication app(argc, argv);
    TestWebPages test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_web_pages.moc"
