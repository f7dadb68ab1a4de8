// The settings opening the real add-cloud-user dialog: from an auto-configuration text, filled
// with its region and keys, and from the Cloud page's button, with the page's region and no keys.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include "accountwizard/add_cloud_user_dialog.h"
#include "prefs_fixture.h"
#include "prefs_window/settings_dialog.h"
#include "vantrelcore/cloud/cloud_region.h"

using namespace vantrel;
using prefstest::PrefsFixture;

namespace {

// What the add-cloud-user dialog showed when it opened.
struct Seen {
    bool opened = false;
    QWidget *parent = nullptr;
    QString region;  // the chosen region's short name; empty for "Please select"
    QString access_key;
    QString secret_key;
};

// Looks at the add-cloud-user dialog once its own event loop runs, then cancels it.
void look_then_cancel(Seen &seen)
{
    QTimer::singleShot(0, qApp, [&seen] {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *dialog = dynamic_cast<AddCloudUserDialog *>(modal);
        if (!dialog) {
            // Some other box: closed, so that the test fails instead of waiting.
            if (modal)
                modal->reject();
            return;
        }
        seen.opened = true;
        seen.parent = dialog->parentWidget();
        const CloudRegionDefPtr region = dialog->_selected_cloud_region_def();
        seen.region = region ? region->name : QString();
        seen.access_key = dialog->ui->aws_access_key_edit->text();
        seen.secret_key = dialog->ui->aws_secret_key_edit->text();
        dialog->reject();
    });
}

}  // namespace

class TestCloudUserWiring : public QObject {
    Q_OBJECT
    QTemporaryDir aws;

private Q_SLOTS:
    void initTestCase()
    {
        // No AWS profile of the machine's user reaches the dialog.
        QVERIFY(aws.isValid());
        qputenv("AWS_SHARED_CREDENTIALS_FILE", QFile::encodeName(aws.filePath(QStringLiteral("credentials"))));
        qputenv("AWS_CONFIG_FILE", QFile::encodeName(aws.filePath(QStringLiteral("config"))));
    }

    // source: "text" (an auto-configuration text), "button" (the Cloud page's button).
    void opens_the_dialog_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("region");  // "own": the settings dialog's region
        QTest::addColumn<QString>("access_key");
        QTest::addColumn<QString>("secret_key");
        const QString other = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).last()->name;
        QTest::newRow("text with region and keys")
            << "text"
            << QStringLiteral("[add_cloud_config]\ncloud_region = %1\naccess_key = AKIAFROMTEXT\nsecret_key = s3cr3t\n").arg(other)
            << other << "AKIAFROMTEXT" << "s3cr3t";
        QTest::newRow("text with the access key only") << "text" << "[add_cloud_config]\naccess_key = AKIAFROMTEXT\n"
                                                       << "own" << "AKIAFROMTEXT" << "";
        QTest::newRow("button") << "button" << "" << "own" << "" << "";
    }
    void opens_the_dialog()
    {
        QFETCH(QString, source);
        QFETCH(QString, text);
        QFETCH(QString, region);
        QFETCH(QString, access_key);
        QFETCH(QString, secret_key);
        PrefsFixture f;
        // The application's own add-cloud-user dialog; only the refresh stays recorded.
        SettingsHooks::install({.refresh_async = [](runtimecontext::AppState *, int) {}});
        const CloudRegionDefPtr own = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).first();
        SettingsDialog dialog(nullptr, &f.state, own, source == QLatin1String("text") ? std::optional(text) : std::nullopt);
        QVERIFY(dialog.nodepane);
        Seen seen;
        look_then_cancel(seen);
        if (source == QLatin1String("text")) {
            dialog.handle_auto_config();
        } else {
            dialog.show();
            QTest::mouseClick(dialog.nodepane->cloud_user_widget->ui.create_user_button, Qt::LeftButton);
        }
        QVERIFY(seen.opened);
        QCOMPARE(seen.parent, static_cast<QWidget *>(dialog.nodepane->cloud_user_widget));
        QCOMPARE(seen.region, region == QLatin1String("own") ? own->name : region);
        QCOMPARE(seen.access_key, access_key);
        QCOMPARE(seen.secret_key, secret_key);
        // Cancelled: nothing stored, the settings dialog still offers the first cloud user.
        QVERIFY(f.conf().cloud_config_list.isEmpty());
        QVERIFY(!dialog.nodepane->cloud_user_widget->ui.new_user_group_box->isHidden());
    }
};

QTEST_MAIN(TestCloudUserWiring)
#include "tst_cloud_user_wiring.moc"
