// Settings, driven from the window's toolbar: a new user without a cloud user opens the
// Network page, saves a proxy and, in a new window over the same home folder, finds it again;
// the password is kept only encrypted in the configuration file.
#include "road_fixture.h"

#include "commonwidgets/vtl_status_bar.h"
#include <QTabBar>

#include "vantrelcore/core_conf.h"

using roads::RoadFixture;

namespace {

struct ShownProxy {
    QString host;
    QString port;
    QString user;
    QString password;
};

// Opens Settings, goes to the Network page, runs `act` on the dialog; the dialog is then left
// with Save (when `save`) or Cancel.
void through_network_page(RoadFixture &f, bool save, const std::function<void(QDialog *)> &act)
{
    bool seen = false;
    RoadFixture::when_dialog(QStringLiteral("SettingsDialog"), [&](QDialog *dialog) {
        seen = true;
        auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tab_holder"));
        QTabBar *bar = tabs->tabBar();
        int network = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QStringLiteral("Network"))
                network = i;
        if (network >= 0)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(network).center());
        if (tabs->currentWidget()->objectName() == QStringLiteral("settings_network_tab"))
            act(dialog);
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("button_box"));
        QTest::mouseClick(box->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    f.click_toolbar(QStringLiteral("settings"));
    QVERIFY(seen);
}

QLineEdit *field(QDialog *dialog, const QString &name)
{
    auto *edit = dialog->findChild<QLineEdit *>(name);
    return edit && edit->isVisible() ? edit : nullptr;
}

}  // namespace

class TestRoadSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void proxy_saved_and_shown_again()
    {
        RoadFixture f;
        // The start script reads the configuration before the window starts.
        vantrelcore::core_conf_glbl.load();
        f.start();
        // The start-up questions are behind us; Settings itself asks nothing.
        const qsizetype boxes_at_start = f.boxes.size();

        through_network_page(f, true, [](QDialog *dialog) {
            const QList<std::pair<QString, QString>> typed{{"proxy_host_edit", "proxy.example.com"},
                                                           {"proxy_port_edit", "3128"},
                                                           {"proxy_user_edit", "roadie"},
                                                           {"proxy_password_edit", "Pr0xyPassw0rd"},
                                                           {"proxy_password_repeat_edit", "Pr0xyPassw0rd"}};
            for (const auto &[name, text] : typed) {
                QLineEdit *edit = field(dialog, name);
                QVERIFY2(edit, qPrintable(name));
                QTest::mouseClick(edit, Qt::LeftButton);
                QTest::keyClicks(edit, text);
            }
        });
        QVERIFY2(f.boxes.size() == boxes_at_start, qPrintable(f.box_texts().join('|')));
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Successfully saved settings"));

        QFile file(QDir(qEnvironmentVariable("VANTREL_CONFIG_DIR")).filePath(vantrelcore::CoreConf::FILE_NAME));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(stored.contains("proxy.example.com"));
        QVERIFY(!stored.contains("Pr0xyPassw0rd"));

        // A new window over the same home folder, as after a restart.
        f.window.reset();
        vantrelcore::core_conf_glbl.network = {};
        vantrelcore::core_conf_glbl.load();
        f.start();
        ShownProxy shown;
        through_network_page(f, false, [&shown](QDialog *dialog) {
            shown = {field(dialog, QStringLiteral("proxy_host_edit"))->text(),
                     field(dialog, QStringLiteral("proxy_port_edit"))->text(),
                     field(dialog, QStringLiteral("proxy_user_edit"))->text(),
                     field(dialog, QStringLiteral("proxy_password_edit"))->text()};
        });
        QCOMPARE(shown.host, QStringLiteral("proxy.example.com"));
        QCOMPARE(shown.port, QStringLiteral("3128"));
        QCOMPARE(shown.user, QStringLiteral("roadie"));
        QCOMPARE(shown.password, QStringLiteral("Pr0xyPassw0rd"));

        // Leaves no proxy behind for what runs after.
        vantrelcore::core_conf_glbl.network = {};
        vantrelcore::core_conf_glbl.apply_proxy_settings(false);
    }
};

QTEST_MAIN(TestRoadSettings)
#include "tst_settings.moc"
