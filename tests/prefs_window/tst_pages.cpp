// The Network, Mlflow and Other pages: what they show after a restart, what they store, and
// how the secrets stay out of the configuration file.
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QNetworkProxy>
#include <QtTest>

#include "prefs_fixture.h"
#include "prefs_window/settings_dialog.h"

using namespace vantrel;
using prefstest::PrefsFixture;

namespace {

// Gives the field the keyboard focus as a click would, and waits until it has it.
bool focus(QWidget *top, QWidget *field)
{
    if (!top->isVisible()) {
        top->show();
        if (!QTest::qWaitForWindowActive(top))
            return false;
    }
    field->setFocus(Qt::MouseFocusReason);
    return QTest::qWaitFor([field] { return field->hasFocus(); });
}

}  // namespace

class TestPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Stored values are shown as they are and saving them untouched stores them unchanged:
    // no trimming, no "%" doubling. After a restart the file gives back the texts (its plain
    // values without their outer blanks; the password, kept encrypted, whole).
    void network_round_trip_data()
    {
        QTest::addColumn<QStringList>("values");  // vpc, subnet, host, port, user, password, ssh
        QTest::addColumn<bool>("ssl");
        QTest::newRow("none") << QStringList{"", "", "", "", "", "", ""} << false;
        QTest::newRow("port") << QStringList{"", "", "10.0.0.1", "8080", "", "", ""} << true;
        QTest::newRow("blanks") << QStringList{" vpc-1 ", "subnet-2 ", " proxy.example.com", " 3128 ", " me ", " pw ",
                                               " -o x "}
                                << false;
        QTest::newRow("percent") << QStringList{"", "", "", "", "user", "p%w", "-o \"ProxyCommand=nc %h %p\" a%b"}
                                 << false;
        QTest::newRow("double percent") << QStringList{"", "", "", "", "", "", "%%"} << true;
    }
    void network_round_trip()
    {
        QFETCH(QStringList, values);
        QFETCH(bool, ssl);
        PrefsFixture f;
        auto &net = f.conf().network;
        const auto shown = [](const vantrel::Ui_SettingsNetworkWidget &ui) {
            return QStringList({ui.aws_vpc_edit->text(), ui.aws_subnet_edit->text(), ui.proxy_host_edit->text(),
                                ui.proxy_port_edit->text(), ui.proxy_user_edit->text(), ui.proxy_password_edit->text(),
                                ui.proxy_custom_ssh_edit->text()});
        };
        net = {values[2], values[3], values[4], values[5], values[6], values[0], values[1], ssl};
        {
            SettingsNetworkWidget widget(nullptr, &f.state);
            QCOMPARE(shown(widget.ui), values);
            QCOMPARE(widget.ui.proxy_password_repeat_edit->text(), values[5]);
            QCOMPARE(widget.ui.proxy_disable_ssl_check->isChecked(), ssl);
            QCOMPARE(widget.verify(), std::nullopt);
            net = {};
            widget.save();
            // The proxy is applied to the running program as saved.
            const QNetworkProxy applied = QNetworkProxy::applicationProxy();
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
            if (values[2].trimmed().isEmpty()) {
                QCOMPARE(applied.type(), QNetworkProxy::NoProxy);
            } else {
                QCOMPARE(applied.hostName(), values[2].trimmed());
                QCOMPARE(int(applied.port()), values[3].trimmed().toInt());
            }
            QCOMPARE(QStringList({net.aws_custom_vpc, net.aws_custom_subnet, net.proxy_host, net.proxy_port,
                                  net.proxy_user, net.proxy_pwd, net.proxy_custom_ssh}),
                     values);
            QCOMPARE(net.disable_ssl_check, ssl);
        }
        QStringList after_restart;
        for (int i = 0; i < values.size(); ++i)
            after_restart << (i == 5 ? values[i] : values[i].trimmed());
        for (int round = 0; round < 2; ++round) {
            f.restart();
            SettingsNetworkWidget widget(nullptr, &f.state);
            QCOMPARE(shown(widget.ui), after_restart);
            QCOMPARE(widget.ui.proxy_disable_ssl_check->isChecked(), ssl);
            widget.save();
        }
    }

    // What the user types into the custom SSH field comes back unchanged after a restart.
    void typed_ssh_text()
    {
        PrefsFixture f;
        {
            SettingsNetworkWidget widget(nullptr, &f.state);
            QTest::keyClicks(widget.ui.proxy_custom_ssh_edit, QStringLiteral("-o a%b %%c"));
            widget.save();
        }
        f.restart();
        SettingsNetworkWidget widget(nullptr, &f.state);
        QCOMPARE(widget.ui.proxy_custom_ssh_edit->text(), QStringLiteral("-o a%b %%c"));
    }

    // The page's own save writes what it assigned to the configuration file before it applies
    // the proxy, without waiting for the dialog; values the page does not own are kept.
    void save_writes_the_configuration_file()
    {
        PrefsFixture f;
        f.conf().mlflow.artifacts_uri = QStringLiteral("s3://kept/");
        SettingsNetworkWidget widget(nullptr, &f.state);
        QTest::keyClicks(widget.ui.aws_vpc_edit, QStringLiteral("vpc-0a1b"));
        QTest::keyClicks(widget.ui.proxy_host_edit, QStringLiteral("proxy.example.com"));
        QTest::keyClicks(widget.ui.proxy_port_edit, QStringLiteral("3128"));
        QTest::keyClicks(widget.ui.proxy_custom_ssh_edit, QStringLiteral("-o a%b"));
        QVERIFY(!f.conf_file().contains("proxy.example.com"));
        widget.save();
        const QByteArray file = f.conf_file();
        for (const char *stored : {"vpc-0a1b", "proxy.example.com", "3128", "-o a%b", "s3://kept/"})
            QVERIFY2(file.contains(stored), stored);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }

    void verify_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("fault");
        const QString mismatch = SettingsNetworkWidget::PASSWORD_MISMATCH_MSG;
        const QString bad_port = SettingsNetworkWidget::BAD_PORT_MSG;
        const QString host = QStringLiteral("proxy.example.com");
        QTest::newRow("empty") << "" << "" << "" << "" << "";
        QTest::newRow("same passwords") << host << "1" << "pw" << "pw" << "";
        QTest::newRow("trailing blank") << "" << "" << "pw" << "pw " << mismatch;
        QTest::newRow("case") << "" << "" << "pw" << "PW" << mismatch;
        QTest::newRow("port 65535") << host << "65535" << "" << "" << "";
        QTest::newRow("port 0") << host << "0" << "" << "" << bad_port;
        QTest::newRow("port 65536") << host << "65536" << "" << "" << bad_port;
        QTest::newRow("port letters") << host << "80a" << "" << "" << bad_port;
        QTest::newRow("port negative") << host << "-1" << "" << "" << bad_port;
        // A port alone is kept as typed; it names no proxy until a host is given.
        QTest::newRow("port without host") << "" << "3128" << "" << "" << "";
        QTest::newRow("bad port without host") << "" << "80a" << "" << "" << bad_port;
        QTest::newRow("host without port") << host << "" << "" << "" << "";
    }
    void verify()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(QString, fault);
        PrefsFixture f;
        SettingsNetworkWidget widget(nullptr, &f.state);
        QTest::keyClicks(widget.ui.proxy_host_edit, host);
        QTest::keyClicks(widget.ui.proxy_port_edit, port);
        QTest::keyClicks(widget.ui.proxy_password_edit, password);
        QTest::keyClicks(widget.ui.proxy_password_repeat_edit, again);
        QCOMPARE(widget.verify().value_or(QString()), fault);
        if (fault.isEmpty())
            return;
        // save() raises the same text before it assigns anything.
        QString raised;
        QString type_name;
        try {
            widget.save();
        } catch (const vantrelcore::VTLUserError &error) {
            raised = error.message();
            type_name = vantrelcore::Err::type_name(error);
        }
        QCOMPARE(raised, fault);
        // The error box names the error by its type.
        QCOMPARE(type_name, QStringLiteral("ValueError"));
        QCOMPARE(f.conf().network.proxy_pwd, QString());
        QCOMPARE(f.conf().network.proxy_port, QString());
        QCOMPARE(f.conf().network.proxy_host, QString());
    }

    // Save stores the MLflow connection text and a lone proxy port as typed: neither page checks
    // them. Only a port that is no number from 1 to 65535 is refused, naming it, and then nothing
    // is stored and the dialog stays open.
    void save_refuses_unusable_fields_data()
    {
        QTest::addColumn<QString>("field");  // object name of the line edit typed into
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");  // the field the error names; empty: saved
        QTest::newRow("port alone") << "proxy_port_edit" << "3128" << "";
        QTest::newRow("port of letters") << "proxy_port_edit" << "80a" << "proxy port";
        QTest::newRow("any text as connection") << "db_connection_str_line_edit" << "my database" << "";
        QTest::newRow("unknown scheme") << "db_connection_str_line_edit" << "http://u:Secr3t@h/db" << "";
        QTest::newRow("postgresql address") << "db_connection_str_line_edit" << "postgresql+psycopg2://u:pw@h:5432/db" << "";
        QTest::newRow("sqlite address") << "db_connection_str_line_edit" << "sqlite:///tmp/mlflow.db" << "";
    }
    void save_refuses_unusable_fields()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        PrefsFixture f;
        SettingsDialog dialog(nullptr, &f.state);
        dialog.show();
        auto *edit = dialog.findChild<QLineEdit *>(field);
        QVERIFY(edit);
        QTest::keyClicks(edit, typed);
        QTest::mouseClick(dialog.ui.button_box->button(QDialogButtonBox::Save), Qt::LeftButton);
        if (named.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(f.boxes.texts.isEmpty());
            f.restart();
            const bool port = field == QLatin1String("proxy_port_edit");
            QCOMPARE(port ? f.conf().network.proxy_port : f.conf().mlflow.db_conn_str, typed);
            QCOMPARE(port ? f.conf().mlflow.db_conn_str : f.conf().network.proxy_port, QString());
            return;
        }
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(f.boxes.texts.size(), 1);
        QVERIFY2(f.boxes.texts.first().contains(named), qPrintable(f.boxes.texts.first()));
        // The text typed, which may hold a password, is not repeated.
        QVERIFY(!f.boxes.texts.first().contains(typed));
        f.restart();
        QCOMPARE(f.conf().network.proxy_port, QString());
        QCOMPARE(f.conf().mlflow.db_conn_str, QString());
    }

    // "Bypass SSL verification" follows the typed host: an address made of dotted numbers or an
    // emptied field unticks it; a host name never ticks it (only the user turns certificate
    // checks off). Building the widget shows the stored flag whatever the stored host.
    void host_rule_data()
    {
        QTest::addColumn<QString>("stored_host");
        QTest::addColumn<bool>("stored_tick");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("after_typing");
        QTest::newRow("address over a ticked box") << "" << true << "10.0.0.1" << false;
        QTest::newRow("two numbers") << "" << true << "10.1" << false;
        QTest::newRow("name over a ticked box") << "" << true << "proxy.example.com" << true;
        QTest::newRow("name over an unticked box") << "" << false << "proxy.example.com" << false;
        QTest::newRow("dots only") << "" << true << "..." << true;
        QTest::newRow("leading blank") << "" << true << " 10.0.0.1" << true;
        QTest::newRow("stored address, ticked") << "10.0.0.1" << true << "" << true;
        QTest::newRow("port typed after a stored address") << "10.0.0.1" << true << ":8080" << true;
        QTest::newRow("digits added to a stored address") << "10.0.0.1" << true << "5" << false;
        // Numbers of any script count, not only ASCII digits: Arabic-Indic and fullwidth digits,
        // and numeric signs that are no decimal digit (superscript two, one half).
        QTest::newRow("arabic-indic digits") << "" << true << QStringLiteral("\u0661\u0660.\u0660.\u0660.\u0661") << false;
        QTest::newRow("fullwidth digits") << "" << true << QStringLiteral("\uff11\uff10.\uff15") << false;
        QTest::newRow("other numeric signs") << "" << true << QStringLiteral("\u00b2.\u00bd") << false;
        // Letters that Unicode counts as numbers: Han numerals (one, two, ten thousand, and one
        // outside the basic plane); a Han letter that is no numeral is a name.
        QTest::newRow("han numerals") << "" << true << QStringLiteral("\u4e00.\u4e8c.\u842c.\U00020001") << false;
        QTest::newRow("han letter") << "" << true << QStringLiteral("\u4e2d.\u4e00") << true;
    }
    void host_rule()
    {
        QFETCH(QString, stored_host);
        QFETCH(bool, stored_tick);
        QFETCH(QString, typed);
        QFETCH(bool, after_typing);
        PrefsFixture f;
        f.conf().network.proxy_host = stored_host;
        f.conf().network.disable_ssl_check = stored_tick;
        SettingsNetworkWidget widget(nullptr, &f.state);
        QCOMPARE(widget.ui.proxy_disable_ssl_check->isChecked(), stored_tick);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.ui.proxy_host_edit->setFocus();
        widget.ui.proxy_host_edit->end(false);
        // One key press per character, each carrying its character as a keyboard of its script
        // sends it (keyClicks passes Latin-1 only).
        for (const char32_t c : typed.toUcs4())
            QTest::sendKeyEvent(QTest::Click, widget.ui.proxy_host_edit, Qt::Key_unknown, QString::fromUcs4(&c, 1),
                                Qt::NoModifier);
        QCOMPARE(widget.ui.proxy_host_edit->text(), stored_host + typed);
        QCOMPARE(widget.ui.proxy_disable_ssl_check->isChecked(), after_typing);
        // The user's own choice stands until the host changes again; emptying it unticks.
        QTest::keyClick(widget.ui.proxy_disable_ssl_check, Qt::Key_Space);
        QCOMPARE(widget.ui.proxy_disable_ssl_check->isChecked(), !after_typing);
        widget.ui.proxy_host_edit->selectAll();
        QTest::keyClick(widget.ui.proxy_host_edit, Qt::Key_Backspace);
        QVERIFY(widget.ui.proxy_host_edit->text().isEmpty());
        QVERIFY(!widget.ui.proxy_disable_ssl_check->isChecked());
    }

    // Showing the stored values again, with the host rule already following the field, still
    // shows the stored flag: the numeric host goes in first and unticks the box, the stored flag
    // is set after it.
    void refresh_shows_the_stored_flag_over_the_host_rule()
    {
        PrefsFixture f;
        f.conf().network.proxy_host = QStringLiteral("10.0.0.1");
        f.conf().network.disable_ssl_check = true;
        SettingsNetworkWidget widget(nullptr, &f.state);
        widget.ui.proxy_host_edit->selectAll();
        QTest::keyClick(widget.ui.proxy_host_edit, Qt::Key_Backspace);
        QVERIFY(!widget.ui.proxy_disable_ssl_check->isChecked());
        widget.refresh_ui();
        QCOMPARE(widget.ui.proxy_host_edit->text(), QStringLiteral("10.0.0.1"));
        QVERIFY(widget.ui.proxy_disable_ssl_check->isChecked());
    }

    void debug_switch_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("click");
        QTest::newRow("on, kept") << true << false;
        QTest::newRow("on, turned off") << true << true;
        QTest::newRow("off, kept") << false << false;
        QTest::newRow("off, turned on") << false << true;
    }
    void debug_switch()
    {
        QFETCH(bool, stored);
        QFETCH(bool, click);
        PrefsFixture f;
        f.conf().set_switch_debug_mode(stored);
        f.conf().save();
        f.restart();
        QCOMPARE(f.conf().switch_debug_mode(), stored ? QStringLiteral("DEBUG") : QStringLiteral("INFO"));
        SettingsGeneralWidget widget(nullptr, &f.state);
        widget.show();
        QCOMPARE(widget.ui.debug_mode_check_box->isChecked(), stored);
        if (click)
            QTest::keyClick(widget.ui.debug_mode_check_box, Qt::Key_Space);
        widget.save();
        f.restart();
        QCOMPARE(f.conf().switch_debug_mode(), stored != click ? QStringLiteral("DEBUG") : QStringLiteral("INFO"));
    }

    // Each Save of a page saves its widget again: what the form shows is assigned anew, also
    // over a value changed in between.
    void each_save_saves_the_widget_again()
    {
        PrefsFixture f;
        int changed = 0;
        SettingsGeneralTab tab(nullptr, &f.state, [&changed] { ++changed; });
        tab.show();
        QVERIFY(!tab.settings_general_widget->ui.debug_mode_check_box->isChecked());
        QTest::keyClick(tab.settings_general_widget->ui.debug_mode_check_box, Qt::Key_Space);
        tab.on_save();
        QCOMPARE(f.conf().switch_debug_mode(), QStringLiteral("DEBUG"));
        f.conf().set_switch_debug_mode(false);
        tab.on_save();
        QCOMPARE(f.conf().switch_debug_mode(), QStringLiteral("DEBUG"));
        QCOMPARE(changed, 0);
    }

    // Each refresh sets the box from the stored switch, over what the user ticked or cleared.
    void debug_box_follows_each_refresh_data()
    {
        QTest::addColumn<bool>("ticked");  // by the user before the refresh
        QTest::addColumn<bool>("stored");
        QTest::newRow("ticked, stored off") << true << false;
        QTest::newRow("cleared, stored on") << false << true;
        QTest::newRow("ticked, stored on") << true << true;
        QTest::newRow("cleared, stored off") << false << false;
    }
    void debug_box_follows_each_refresh()
    {
        QFETCH(bool, ticked);
        QFETCH(bool, stored);
        PrefsFixture f;
        f.conf().set_switch_debug_mode(!ticked);
        SettingsGeneralWidget widget(nullptr, &f.state);
        widget.show();
        QTest::keyClick(widget.ui.debug_mode_check_box, Qt::Key_Space);
        QCOMPARE(widget.ui.debug_mode_check_box->isChecked(), ticked);
        f.conf().set_switch_debug_mode(stored);
        widget.refresh_ui();
        QCOMPARE(widget.ui.debug_mode_check_box->isChecked(), stored);
    }

    void masked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("url") << "postgresql://user:s3cret@db.example.com:5432/mlflow"
                             << "postgresql://user:****@db.example.com:5432/mlflow";
        QTest::newRow("@ in password") << "mysql://u:p@ss@h/db" << "mysql://u:****@h/db";
        QTest::newRow("no password") << "sqlite:///tmp/mlflow.db" << "sqlite:///tmp/mlflow.db";
        QTest::newRow("user only") << "postgresql://user@host/db" << "postgresql://user@host/db";
        QTest::newRow("no scheme") << "user:pw@host" << "user:****@host";
        QTest::newRow("empty") << "" << "";
    }
    void masked()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(SettingsMlflowWidget::masked(text), shown);
    }

    // The connection text shows masked while the field has no focus, in clear while edited,
    // and the real text is saved, also when the field was never touched.
    void mlflow_connection_text()
    {
        PrefsFixture f;
        const QString conn = QStringLiteral("postgresql://user:s3cret@db.example.com:5432/mlflow");
        f.conf().mlflow = {conn, QStringLiteral("s3://bucket/path")};
        f.restart();
        QWidget top;
        auto *other = new QLineEdit(&top);
        auto *widget = new SettingsMlflowWidget(&top, &f.state);
        // The page's form names it after the form, not after its class.
        QCOMPARE(widget->objectName(), QStringLiteral("SettingsMlflowConfWidget"));
        auto *field = widget->ui.db_connection_str_line_edit;
        QCOMPARE(field->text(), QStringLiteral("postgresql://user:****@db.example.com:5432/mlflow"));
        QCOMPARE(widget->ui.s3_uri_line_edit->text(), QStringLiteral("s3://bucket/path"));
        QTest::keyClicks(widget->ui.s3_uri_line_edit, QStringLiteral(" "));
        widget->save();
        QCOMPARE(f.conf().mlflow.db_conn_str, conn);
        QCOMPARE(f.conf().mlflow.artifacts_uri, QStringLiteral("s3://bucket/path "));

        QVERIFY(focus(&top, field));
        QCOMPARE(field->text(), conn);
        field->end(false);
        QTest::keyClicks(field, QStringLiteral("_2"));
        QVERIFY(focus(&top, other));
        QCOMPARE(field->text(), QStringLiteral("postgresql://user:****@db.example.com:5432/mlflow_2"));
        widget->save();
        QCOMPARE(f.conf().mlflow.db_conn_str, conn + QStringLiteral("_2"));
    }

    // The field's own context menu takes the focus from it only while the menu is open: the
    // field keeps showing the clear text meanwhile, so what the menu pastes goes into the real
    // text and the password is kept.
    void mlflow_connection_text_through_its_menu()
    {
        PrefsFixture f;
        const QString conn = QStringLiteral("postgresql://user:s3cret@db.example.com:5432/mlflow");
        f.conf().mlflow = {conn, QString()};
        QWidget top;
        auto *other = new QLineEdit(&top);
        auto *widget = new SettingsMlflowWidget(&top, &f.state);
        auto *field = widget->ui.db_connection_str_line_edit;
        QVERIFY(focus(&top, field));
        QCOMPARE(field->text(), conn);
        field->end(false);
        QGuiApplication::clipboard()->setText(QStringLiteral("_2"));
        std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
        // The menu's Paste entry, found by its text as the user reads it ("&Paste", a tab, the
        // shortcut).
        QAction *paste = nullptr;
        for (QAction *action : menu->actions())
            if (action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == QLatin1String("Paste"))
                paste = action;
        QVERIFY(paste && paste->isEnabled());
        menu->popup(field->mapToGlobal(QPoint(2, 2)));
        QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
        QCOMPARE(field->text(), conn);
        paste->trigger();
        menu->close();
        QCOMPARE(field->text(), conn + QStringLiteral("_2"));
        QVERIFY(focus(&top, other));
        QCOMPARE(field->text(), QStringLiteral("postgresql://user:****@db.example.com:5432/mlflow_2"));
        widget->save();
        QCOMPARE(f.conf().mlflow.db_conn_str, conn + QStringLiteral("_2"));
    }

    // Text dropped onto the masked field is refused: the drop would land in the masked text,
    // not the real one. Once the field shows the clear text, a drop goes in as usual.
    void mlflow_connection_text_drop()
    {
        PrefsFixture f;
        const QString conn = QStringLiteral("postgresql://user:s3cret@h/db");
        f.conf().mlflow = {conn, QString()};
        QWidget top;
        auto *other = new QLineEdit(&top);
        auto *widget = new SettingsMlflowWidget(&top, &f.state);
        auto *field = widget->ui.db_connection_str_line_edit;
        QVERIFY(focus(&top, other));
        QMimeData dragged;
        dragged.setText(QStringLiteral("_2"));
        const QPointF end(field->width() - 2, field->height() / 2.0);
        const auto drop = [&] {
            QDragEnterEvent enter(end.toPoint(), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &enter);
            QDropEvent dropped(end, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &dropped);
            return enter.isAccepted();
        };
        QVERIFY(!drop());
        QCOMPARE(field->text(), QStringLiteral("postgresql://user:****@h/db"));
        widget->save();
        QCOMPARE(f.conf().mlflow.db_conn_str, conn);

        QVERIFY(focus(&top, field));
        QVERIFY(drop());
        QCOMPARE(field->text(), conn + QStringLiteral("_2"));
        QVERIFY(focus(&top, other));
        widget->save();
        QCOMPARE(f.conf().mlflow.db_conn_str, conn + QStringLiteral("_2"));
    }

    // Blanks typed before or after the MLflow texts are kept: what the user typed is stored.
    void mlflow_texts_keep_their_blanks()
    {
        PrefsFixture f;
        QWidget top;
        auto *widget = new SettingsMlflowWidget(&top, &f.state);
        QVERIFY(focus(&top, widget->ui.db_connection_str_line_edit));
        QTest::keyClicks(widget->ui.db_connection_str_line_edit, QStringLiteral("  sqlite:///tmp/mlflow.db "));
        QVERIFY(focus(&top, widget->ui.s3_uri_line_edit));
        QTest::keyClicks(widget->ui.s3_uri_line_edit, QStringLiteral(" s3://bucket/ "));
        widget->save();
        QCOMPARE(f.conf().mlflow.db_conn_str, QStringLiteral("  sqlite:///tmp/mlflow.db "));
        QCOMPARE(f.conf().mlflow.artifacts_uri, QStringLiteral(" s3://bucket/ "));
    }

    // With neither MLflow value stored both fields stay as the form made them (empty, with
    // their examples shown); saving then stores the empty texts, not the missing values.
    void mlflow_values_not_stored()
    {
        PrefsFixture f;
        f.conf().mlflow = {};
        QVERIFY(f.conf().mlflow.db_conn_str.isNull() && f.conf().mlflow.artifacts_uri.isNull());
        QWidget top;
        auto *widget = new SettingsMlflowWidget(&top, &f.state);
        for (QLineEdit *field : {widget->ui.db_connection_str_line_edit, widget->ui.s3_uri_line_edit}) {
            QVERIFY2(field->text().isEmpty(), qPrintable(field->objectName()));
            QVERIFY2(!field->placeholderText().isEmpty(), qPrintable(field->objectName()));
        }
        widget->save();
        QVERIFY(!f.conf().mlflow.db_conn_str.isNull() && f.conf().mlflow.db_conn_str.isEmpty());
        QVERIFY(!f.conf().mlflow.artifacts_uri.isNull() && f.conf().mlflow.artifacts_uri.isEmpty());
    }

    // Showing the stored values again leaves a field whose value is not stored as the user left
    // it; a stored value replaces what was typed.
    void mlflow_refresh_skips_values_not_stored_data()
    {
        QTest::addColumn<bool>("db_stored");
        QTest::addColumn<bool>("s3_stored");
        QTest::newRow("neither") << false << false;
        QTest::newRow("connection only") << true << false;
        QTest::newRow("artifact store only") << false << true;
        QTest::newRow("both") << true << true;
    }
    void mlflow_refresh_skips_values_not_stored()
    {
        QFETCH(bool, db_stored);
        QFETCH(bool, s3_stored);
        const QString typed_db = QStringLiteral("sqlite:///tmp/typed.db");
        const QString typed_s3 = QStringLiteral("s3://typed/");
        const QString stored_db = QStringLiteral("postgresql://u:pw@h/db");
        const QString stored_s3 = QStringLiteral("s3://stored/");
        PrefsFixture f;
        f.conf().mlflow = {};
        QWidget top;
        auto *other = new QLineEdit(&top);
        auto *widget = new SettingsMlflowWidget(&top, &f.state);
        QVERIFY(focus(&top, widget->ui.db_connection_str_line_edit));
        QTest::keyClicks(widget->ui.db_connection_str_line_edit, typed_db);
        QVERIFY(focus(&top, widget->ui.s3_uri_line_edit));
        QTest::keyClicks(widget->ui.s3_uri_line_edit, typed_s3);
        QVERIFY(focus(&top, other));
        f.conf().mlflow = {db_stored ? stored_db : QString(), s3_stored ? stored_s3 : QString()};
        widget->refresh_ui();
        QCOMPARE(widget->ui.db_connection_str_line_edit->text(),
                 db_stored ? QStringLiteral("postgresql://u:****@h/db") : typed_db);
        QCOMPARE(widget->ui.s3_uri_line_edit->text(), s3_stored ? stored_s3 : typed_s3);
        widget->save();
        QCOMPARE(f.conf().mlflow.db_conn_str, db_stored ? stored_db : typed_db);
        QCOMPARE(f.conf().mlflow.artifacts_uri, s3_stored ? stored_s3 : typed_s3);
    }

    // Neither the MLflow nor the general widget writes to the log, even at debug level: not
    // while showing the stored values, while the connection text is edited, nor when saving.
    void mlflow_and_general_widgets_log_nothing()
    {
        PrefsFixture f;
        f.conf().set_switch_debug_mode(true);
        f.conf().mlflow = {QStringLiteral("postgresql://u:DbPassw0rd@h/db"), QStringLiteral("s3://bucket/")};
        f.log_lines.clear();
        QWidget top;
        auto *other = new QLineEdit(&top);
        auto *mlflow = new SettingsMlflowWidget(&top, &f.state);
        auto *general = new SettingsGeneralWidget(&top, &f.state);
        QVERIFY(focus(&top, mlflow->ui.db_connection_str_line_edit));
        QTest::keyClicks(mlflow->ui.db_connection_str_line_edit, QStringLiteral("_2"));
        QVERIFY(focus(&top, other));
        QTest::keyClicks(mlflow->ui.s3_uri_line_edit, QStringLiteral("path/"));
        mlflow->save();
        mlflow->refresh_ui();
        QVERIFY(general->ui.debug_mode_check_box->isChecked());
        general->save();
        general->refresh_ui();
        QCOMPARE(f.conf().mlflow.db_conn_str, QStringLiteral("postgresql://u:DbPassw0rd@h/db_2"));
        QCOMPARE(f.conf().switch_debug_mode(), QStringLiteral("DEBUG"));
        QVERIFY2(f.log_lines.isEmpty(), qPrintable(f.log_text()));
    }

    // After Save the file holds neither the proxy password nor the connection text in clear.
    void secrets_stay_encrypted()
    {
        PrefsFixture f;
        SettingsDialog dialog(nullptr, &f.state);
        dialog.show();
        auto &net = dialog.network_tab->network_widget->ui;
        QTest::keyClicks(net.proxy_host_edit, QStringLiteral("proxy.example.com"));
        QTest::keyClicks(net.proxy_port_edit, QStringLiteral("3128"));
        QTest::keyClicks(net.proxy_password_edit, QStringLiteral("Pr0xyPassw0rd"));
        QTest::keyClicks(net.proxy_password_repeat_edit, QStringLiteral("Pr0xyPassw0rd"));
        auto *conn = dialog.mlflow_tab->mlflow_conf_widget->ui.db_connection_str_line_edit;
        QTest::keyClicks(conn, QStringLiteral("postgresql://u:DbPassw0rd@h/db"));
        QTest::mouseClick(dialog.ui.button_box->button(QDialogButtonBox::Save), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QByteArray file = f.conf_file();
        QVERIFY(file.contains("proxy.example.com"));
        QVERIFY(!file.contains("Pr0xyPassw0rd"));
        QVERIFY(!file.contains("DbPassw0rd"));
        QVERIFY(!file.contains("postgresql"));
        f.restart();
        QCOMPARE(f.conf().network.proxy_pwd, QStringLiteral("Pr0xyPassw0rd"));
        QCOMPARE(f.conf().mlflow.db_conn_str, QStringLiteral("postgresql://u:DbPassw0rd@h/db"));
    }
};

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
