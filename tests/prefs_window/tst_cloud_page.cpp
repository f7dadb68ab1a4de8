// The Cloud page: its two views, the configuration selector, the key labels, saving the
// default, adding a cloud user and the set-up guide.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

#include "prefs_fixture.h"
#include "prefs_window/settings_dialog.h"
#include "vantrelcore/cloud/cloud_region.h"
#include "vantrelcore/docs/vtl_docs_page_url.h"

using namespace vantrel;
using prefstest::cloud_conf;
using prefstest::PrefsFixture;

namespace {

QString aws_region(int i)
{
    return vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(i)->name;
}

QList<QVariantMap> three_users()
{
    return {cloud_conf("ann", "111", "AKIAANN0001", "secret-ann", "", aws_region(0)),
            cloud_conf("bob", "222", "AKIABOB0002", "secret-bob", "arn:aws:iam::222:mfa/bob", aws_region(1)),
            cloud_conf("cid", "333", "AKIACID0003", "secret-cid", "", aws_region(2))};
}

// Opens the selector's list and picks a row with Enter, as a user does; the list closes.
void pick_from_list(QComboBox *combo, int row)
{
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    list->setCurrentIndex(combo->model()->index(row, combo->modelColumn()));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->window()->isVisible());
}

QStringList items_of(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
    return items;
}

struct Page {
    explicit Page(PrefsFixture &f, CloudRegionDefPtr region = nullptr)
        : page(nullptr, &f.state, std::move(region), [this] { ++ui_changed; })
    {
    }
    SettingsCloudUserWidget &widget() { return *page.cloud_user_widget; }
    vantrel::Ui_SettingsCloudUserWidget &ui() { return page.cloud_user_widget->ui; }
    SettingsCloudTab page;
    int ui_changed = 0;
};

}  // namespace

class TestCloudPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void views_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("no cloud user") << false;
        QTest::newRow("cloud users") << true;
    }
    void views()
    {
        QFETCH(bool, stored);
        PrefsFixture f;
        if (stored)
            f.store_cloud_configs(three_users(), 0);
        Page p(f);
        // Built without a region, the page hands none to its widget.
        QVERIFY(!p.widget().region);
        QVERIFY(!p.page.region);
        QCOMPARE(p.ui().create_aws_acct_group_box->isHidden(), stored);
        QCOMPARE(p.ui().new_user_group_box->isHidden(), stored);
        QCOMPARE(p.ui().existing_user_group_box->isHidden(), !stored);
        QCOMPARE(p.ui().config_combobox->count(), stored ? 4 : 0);
        // The guide link leads to our own guide; the sign-up link to AWS.
        const QString desc = p.ui().create_aws_acct_desc->text();
        QVERIFY(desc.contains(vantrelcore::VTLDocsPageUrl::CLOUD_ACTIVATION().toHtmlEscaped()));
        QVERIFY(desc.contains(QStringLiteral("https://portal.aws.amazon.com/billing/signup")));
    }

    void selector_data()
    {
        QTest::addColumn<int>("default_index");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("user_shown");
        const QString create = QStringLiteral(" (+) Create New  =-1");
        QTest::newRow("default 1") << 1 << QStringList{"ann-111=0", "bob-222- (Default)=1", "cid-333=2", create} << 1
                                   << "bob";
        QTest::newRow("default 0") << 0 << QStringList{"ann-111- (Default)=0", "bob-222=1", "cid-333=2", create} << 0
                                   << "ann";
        QTest::newRow("default -1") << -1 << QStringList{"ann-111=0", "bob-222=1", "cid-333=2", create} << 0 << "ann";
        QTest::newRow("default n") << 3 << QStringList{"ann-111=0", "bob-222=1", "cid-333=2", create} << 0 << "ann";
    }
    void selector()
    {
        QFETCH(int, default_index);
        QFETCH(QStringList, items);
        QFETCH(int, current);
        QFETCH(QString, user_shown);
        PrefsFixture f;
        f.store_cloud_configs(three_users(), default_index);
        Page p(f);
        QCOMPARE(items_of(p.ui().config_combobox), items);
        QCOMPARE(p.ui().config_combobox->currentIndex(), current);
        QCOMPARE(p.ui().username_value_label->text(), user_shown);
        QCOMPARE(p.ui().profile_value_label->text(), QStringLiteral("profile_") + user_shown);
        QVERIFY(f.dialog_calls.isEmpty());
    }

    // Picking "(+) Create New" goes back to the default, whose details the labels then show,
    // and then opens the add-cloud-user dialog; with no default the entry stays current.
    void create_new_data()
    {
        QTest::addColumn<int>("default_index");
        QTest::addColumn<int>("current_after");
        QTest::addColumn<QString>("user_shown");
        QTest::newRow("default 2") << 2 << 2 << "cid";
        QTest::newRow("no default") << -1 << 3 << "bob";
    }
    void create_new()
    {
        QFETCH(int, default_index);
        QFETCH(int, current_after);
        QFETCH(QString, user_shown);
        PrefsFixture f;
        f.store_cloud_configs(three_users(), default_index);
        Page p(f);
        p.ui().config_combobox->setCurrentIndex(1);
        QCOMPARE(p.ui().username_value_label->text(), QStringLiteral("bob"));
        // The selector is back on the default before the dialog opens, not after it closed.
        std::optional<int> current_while_open;
        f.dialog_act = [&] { current_while_open = p.ui().config_combobox->currentIndex(); };
        QSignalSpy moves(p.ui().config_combobox, &QComboBox::currentIndexChanged);
        p.ui().config_combobox->setCurrentIndex(3);
        QCOMPARE(current_while_open, std::optional<int>(current_after));
        // Only the pick itself is signalled: the way back to the default is made with the
        // selector's signals blocked, so its reaction does not run a second time.
        QCOMPARE(moves.count(), 1);
        QCOMPARE(moves.first().first().toInt(), 3);
        QCOMPARE(f.dialog_calls.size(), 1);
        // The page was built without a region: the dialog gets none, and no keys either.
        QVERIFY(!f.dialog_calls.first().region);
        QVERIFY(!f.dialog_calls.first().access_key);
        QVERIFY(!f.dialog_calls.first().secret_key);
        QCOMPARE(p.ui().config_combobox->currentIndex(), current_after);
        QCOMPARE(p.ui().username_value_label->text(), user_shown);
        QCOMPARE(p.ui_changed, 0);
    }

    // A stored default past the configurations (the list shrank since) is handed to the selector
    // as it is: picking "(+) Create New" opens the add-cloud-user dialog all the same, with no
    // error, and the labels keep the configuration shown before.
    void create_new_with_default_past_the_list_data()
    {
        QTest::addColumn<int>("default_index");
        QTest::addColumn<int>("current_after");
        QTest::newRow("default at the create-new entry") << 3 << 3;
        QTest::newRow("default past every entry") << 7 << -1;
    }
    void create_new_with_default_past_the_list()
    {
        QFETCH(int, default_index);
        QFETCH(int, current_after);
        PrefsFixture f;
        f.store_cloud_configs(three_users(), default_index);
        Page p(f);
        p.page.show();
        QComboBox *combo = p.ui().config_combobox;
        pick_from_list(combo, 1);
        QCOMPARE(p.ui().username_value_label->text(), QStringLiteral("bob"));
        pick_from_list(combo, combo->count() - 1);
        QCOMPARE(f.dialog_calls.size(), 1);
        QCOMPARE(combo->currentIndex(), current_after);
        QCOMPARE(p.ui().username_value_label->text(), QStringLiteral("bob"));
        QCOMPARE(p.ui().account_id_value_label->text(), QStringLiteral("222"));
    }

    // The reaction follows a change of the current item, not a mere pick: with no default the
    // create-new entry stays current after a cancelled dialog, so picking it again opens nothing
    // until another configuration was picked; with a default the selector went back to it, so a
    // second pick opens the dialog again.
    void create_new_picked_again_data()
    {
        QTest::addColumn<int>("default_index");
        QTest::addColumn<int>("dialogs_after_second_pick");
        QTest::newRow("default 2") << 2 << 2;
        QTest::newRow("no default") << -1 << 1;
    }
    void create_new_picked_again()
    {
        QFETCH(int, default_index);
        QFETCH(int, dialogs_after_second_pick);
        PrefsFixture f;
        f.store_cloud_configs(three_users(), default_index);
        Page p(f);
        p.page.show();
        QComboBox *combo = p.ui().config_combobox;
        const int create_new = combo->count() - 1;
        pick_from_list(combo, create_new);
        QCOMPARE(f.dialog_calls.size(), 1);
        pick_from_list(combo, create_new);
        QCOMPARE(f.dialog_calls.size(), dialogs_after_second_pick);
        // Away to a configuration and back to the entry: the dialog opens once more.
        pick_from_list(combo, 0);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(p.ui().username_value_label->text(), QStringLiteral("ann"));
        pick_from_list(combo, create_new);
        QCOMPARE(f.dialog_calls.size(), dialogs_after_second_pick + 1);
    }

    // A user added through "(+) Create New" refills the selector from within its own change
    // signal: the new default is listed, current and shown, and the page is told once.
    void create_new_accepted_refills_the_selector()
    {
        PrefsFixture f;
        f.store_cloud_configs(three_users(), 0);
        f.dialog_answer = QDialog::Accepted;
        f.dialog_act = [&f] {
            f.conf().add_cloud_config_as_default(cloud_conf("dan", "444", "AKIADAN0004", "s", "", aws_region(0)));
        };
        Page p(f);
        p.page.show();
        QComboBox *combo = p.ui().config_combobox;
        // Picked as a user would: open the list, go to the last entry, press Enter.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_End);
        QCOMPARE(f.dialog_calls.size(), 1);
        QCOMPARE(items_of(combo), (QStringList{"ann-111=0", "bob-222=1", "cid-333=2", "dan-444- (Default)=3",
                                               " (+) Create New  =-1"}));
        QCOMPARE(combo->currentIndex(), 3);
        QCOMPARE(p.ui().username_value_label->text(), QStringLiteral("dan"));
        QCOMPARE(p.ui().account_id_value_label->text(), QStringLiteral("444"));
        QCOMPARE(p.ui_changed, 1);
        QVERIFY(!p.ui().existing_user_group_box->isHidden());
        // Saving now keeps the new user as the default.
        p.page.on_save();
        QCOMPARE(f.conf().cloud.default_config_index, 3);
    }

    // With no configuration stored the selector holds only the create-new entry; it became
    // current while the selector was filled and opened the add-cloud-user dialog.
    void empty_list_fills_only_create_new()
    {
        PrefsFixture f;
        Page p(f);
        QVERIFY(f.dialog_calls.isEmpty());
        p.widget()._populate_cloud_config_combobox();
        QCOMPARE(items_of(p.ui().config_combobox), QStringList{QStringLiteral(" (+) Create New  =-1")});
        QCOMPARE(p.ui().config_combobox->currentIndex(), 0);
        QCOMPARE(f.dialog_calls.size(), 1);
        QCOMPARE(f.dialog_calls.first().parent, &p.widget());
    }

    // A selector without a current item names no configuration: its reaction changes nothing
    // and opens no dialog.
    void no_current_item_gives_no_value()
    {
        PrefsFixture f;
        f.store_cloud_configs(three_users(), 0);
        Page p(f);
        p.ui().config_combobox->setCurrentIndex(1);
        QCOMPARE(p.widget()._get_selected_cloud_user_list_index(), std::optional<int>(1));
        p.ui().config_combobox->clear();
        QCOMPARE(p.ui().config_combobox->currentIndex(), -1);
        QCOMPARE(p.widget()._get_selected_cloud_user_list_index(), std::nullopt);
        QCOMPARE(p.ui().username_value_label->text(), QStringLiteral("bob"));
        QVERIFY(f.dialog_calls.isEmpty());
    }

    // An entry that names no stored configuration stops the reaction with an error for its
    // caller: the labels keep the configuration shown before and no dialog opens. An entry
    // without an integer also stops Save before anything is stored.
    void broken_entries_stop_the_reaction_data()
    {
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<bool>("save_stops");
        QTest::newRow("index past the stored list") << QVariant(7) << false;
        QTest::newRow("negative index other than create-new") << QVariant(-2) << false;
        QTest::newRow("text in place of an index") << QVariant(QStringLiteral("2")) << true;
        QTest::newRow("no data") << QVariant() << true;
    }
    void broken_entries_stop_the_reaction()
    {
        QFETCH(QVariant, data);
        QFETCH(bool, save_stops);
        PrefsFixture f;
        f.store_cloud_configs(three_users(), 0);
        Page p(f);
        p.ui().config_combobox->setCurrentIndex(1);
        QCOMPARE(p.ui().username_value_label->text(), QStringLiteral("bob"));
        p.ui().config_combobox->setItemData(1, data);
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, p.widget()._selected_cloud_config_changed());
        QCOMPARE(p.ui().username_value_label->text(), QStringLiteral("bob"));
        QCOMPARE(p.ui().account_id_value_label->text(), QStringLiteral("222"));
        QVERIFY(f.dialog_calls.isEmpty());
        if (save_stops) {
            QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, p.page.on_save());
            QCOMPARE(f.conf().cloud.default_config_index, 0);
            QVERIFY(f.announced_regions.isEmpty());
        }
    }

    void key_labels_data()
    {
        QTest::addColumn<QString>("access_key");
        QTest::addColumn<QString>("secret_key");
        QTest::addColumn<QString>("access_shown");
        QTest::addColumn<QString>("secret_shown");
        QTest::newRow("empty") << "" << "" << "" << "";
        QTest::newRow("six") << "ABCDEF" << "abcdef" << "" << "";
        QTest::newRow("short secret") << "ABCDEFG" << "abc" << "ABC...EFG" << "";
        QTest::newRow("no access key") << "" << "abcdefg" << "" << "******";
        QTest::newRow("seven") << "ABCDEFG" << "abcdefg" << "ABC...EFG" << "******";
        QTest::newRow("long") << "AKIAIOSFODNN7EXAMPLE" << "wJalrXUtnFEMI/K7MDENG" << "AKI...PLE" << "******";
    }
    void key_labels()
    {
        QFETCH(QString, access_key);
        QFETCH(QString, secret_key);
        QFETCH(QString, access_shown);
        QFETCH(QString, secret_shown);
        PrefsFixture f;
        f.store_cloud_configs({cloud_conf("ann", "111", access_key, secret_key, "arn:aws:iam::111:mfa/ann")}, 0);
        Page p(f);
        QCOMPARE(p.ui().access_key_value_label->text(), access_shown);
        QCOMPARE(p.ui().secret_key_value_label->text(), secret_shown);
        // The selector never writes the MFA device label.
        QCOMPARE(p.ui().mfa_device_value_label->text(), QString());
        QCOMPARE(p.ui().account_id_value_label->text(), QStringLiteral("111"));
    }

    // A stored configuration that lacks a detail, picked after one that has it, shows that
    // label empty rather than the previous configuration's value; its other details show.
    void absent_details_clear_their_labels_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("no profile") << "profile" << "profile_value_label";
        QTest::newRow("no account id") << "account_id" << "account_id_value_label";
        QTest::newRow("no user name") << "user_name" << "username_value_label";
        QTest::newRow("no access key") << "access_key" << "access_key_value_label";
        QTest::newRow("no secret key") << "secret_key" << "secret_key_value_label";
    }
    void absent_details_clear_their_labels()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QVariantMap second = cloud_conf("bob", "222", "AKIABOB0002", "secret-bob");
        QVERIFY(second.remove(key) == 1);
        PrefsFixture f;
        f.store_cloud_configs({cloud_conf("ann", "111", "AKIAANN0001", "secret-ann"), second}, 0);
        Page p(f);
        p.page.show();
        const QHash<QString, QString> bob{{"profile_value_label", "profile_bob"},
                                          {"account_id_value_label", "222"},
                                          {"username_value_label", "bob"},
                                          {"access_key_value_label", "AKI...002"},
                                          {"secret_key_value_label", "******"}};
        QLabel *emptied = p.widget().findChild<QLabel *>(label);
        QVERIFY(emptied);
        QVERIFY(!emptied->text().isEmpty());
        QComboBox *combo = p.ui().config_combobox;
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), 1);
        for (auto it = bob.cbegin(); it != bob.cend(); ++it) {
            QLabel *shown = p.widget().findChild<QLabel *>(it.key());
            QVERIFY(shown);
            QCOMPARE(shown->text(), it.key() == label ? QString() : it.value());
        }
    }

    void save_chosen_default()
    {
        PrefsFixture f;
        f.store_cloud_configs(three_users(), 0);
        Page p(f);
        p.ui().config_combobox->setCurrentIndex(2);
        QCOMPARE(p.ui().mfa_device_value_label->text(), QString());
        p.ui().config_combobox->setCurrentIndex(1);
        QCOMPARE(p.ui().username_value_label->text(), QStringLiteral("bob"));
        QCOMPARE(p.ui().mfa_device_value_label->text(), QString());
        p.page.on_save();
        QCOMPARE(f.conf().cloud.default_config_index, 1);
        QCOMPARE(f.announced_regions.size(), 1);
        QCOMPARE(f.announced_regions.first()->name, aws_region(1));
        QCOMPARE(f.refresh_waits, QList<int>{5});
    }

    // With the application's own hooks, saving reaches the application state's preferences
    // service with the wait of 5 seconds, once per save.
    void save_asks_the_preferences_to_refresh()
    {
        PrefsFixture f;
        f.store_cloud_configs(three_users(), 0);
        Page p(f);
        SettingsHooks::install({});
        QCOMPARE(f.state.userprefs_center.refresh_count(), 0);
        p.page.on_save();
        QCOMPARE(f.state.userprefs_center.refresh_count(), 1);
        QCOMPARE(f.state.userprefs_center.last_wait_secs(), 5);
        p.page.on_save();
        QCOMPARE(f.state.userprefs_center.refresh_count(), 2);
        QVERIFY(f.refresh_waits.isEmpty());
    }

    // A failed save of the cloud users asks for no refresh of the preferences.
    void failed_save_requests_no_refresh()
    {
        PrefsFixture f;
        f.store_cloud_configs(three_users(), 0);
        Page p(f);
        p.ui().config_combobox->setCurrentIndex(1);
        auto manager = f.state.cloud_manager->cloud_conf_manager;
        f.state.cloud_manager->cloud_conf_manager.reset();
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, p.page.on_save());
        f.state.cloud_manager->cloud_conf_manager = manager;
        QVERIFY(f.refresh_waits.isEmpty());
        QVERIFY(f.announced_regions.isEmpty());
        // The failure came after the choice was assigned: the new default stays assigned.
        QCOMPARE(f.conf().cloud.default_config_index, 1);
    }

    // A new user with no cloud configuration sets a proxy and saves: nothing about the cloud
    // changes, no region is announced, and the proxy is stored.
    void save_without_cloud_user()
    {
        PrefsFixture f;
        SettingsDialog dialog(nullptr, &f.state);
        dialog.show();
        QTest::keyClicks(dialog.network_tab->network_widget->ui.proxy_host_edit, QStringLiteral("proxy.example.com"));
        QTest::keyClicks(dialog.network_tab->network_widget->ui.proxy_port_edit, QStringLiteral("3128"));
        QTest::mouseClick(dialog.ui.button_box->button(QDialogButtonBox::Save), Qt::LeftButton);
        QVERIFY2(f.boxes.texts.isEmpty(), qPrintable(f.boxes.texts.join('|')));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(f.conf().cloud.default_config_index, -1);
        QVERIFY(f.announced_regions.isEmpty());
        f.restart();
        QCOMPARE(f.conf().network.proxy_host, QStringLiteral("proxy.example.com"));
        QCOMPARE(f.conf().network.proxy_port, QStringLiteral("3128"));
    }

    // Cloud users are stored but none is a valid default, so a cancelled "(+) Create New" leaves
    // that entry picked. Saving then names no configuration: the stored default stays as it
    // was, no region is announced, nothing fails, and the preferences still refresh.
    void save_with_create_new_picked_data()
    {
        QTest::addColumn<int>("default_index");
        QTest::newRow("no default") << -1;
        QTest::newRow("default past the list") << 3;
    }
    void save_with_create_new_picked()
    {
        QFETCH(int, default_index);
        PrefsFixture f;
        f.store_cloud_configs(three_users(), default_index);
        SettingsDialog dialog(nullptr, &f.state);
        dialog.show();
        QComboBox *combo = dialog.nodepane->cloud_user_widget->ui.config_combobox;
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_End);
        QCOMPARE(f.dialog_calls.size(), 1);
        QCOMPARE(combo->currentText(), SettingsCloudUserWidget::CREATE_NEW_TEXT);
        QTest::mouseClick(dialog.ui.button_box->button(QDialogButtonBox::Save), Qt::LeftButton);
        QVERIFY2(f.boxes.texts.isEmpty(), qPrintable(f.boxes.texts.join('|')));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(f.announced_regions.isEmpty());
        QCOMPARE(f.refresh_waits, QList<int>{5});
        f.restart();
        QCOMPARE(f.conf().cloud.default_config_index, default_index);
    }

    // The button opens the dialog with the page's region and no keys; an accepted dialog
    // (which stored a user) switches the view and tells the dialog once.
    void add_first_cloud_user_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("cancelled") << int(QDialog::Rejected);
        QTest::newRow("accepted") << int(QDialog::Accepted);
    }
    void add_first_cloud_user()
    {
        QFETCH(int, answer);
        PrefsFixture f;
        const CloudRegionDefPtr region = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(1);
        f.dialog_answer = answer;
        f.dialog_act = [&f, answer] {
            if (answer == QDialog::Accepted)
                f.conf().add_cloud_config_as_default(cloud_conf("dan", "444", "AKIADAN0004", "s", "", aws_region(0)));
        };
        Page p(f, region);
        p.page.show();
        f.log_lines.clear();
        QTest::mouseClick(p.ui().create_user_button, Qt::LeftButton);
        QCOMPARE(f.dialog_calls.size(), 1);
        QCOMPARE(f.dialog_calls.first().region, region);
        QCOMPARE(f.dialog_calls.first().access_key, std::nullopt);
        QCOMPARE(f.dialog_calls.first().secret_key, std::nullopt);
        QCOMPARE(f.dialog_calls.first().parent, &p.widget());
        const bool added = answer == QDialog::Accepted;
        QCOMPARE(p.ui_changed, added ? 1 : 0);
        QCOMPARE(p.ui().existing_user_group_box->isHidden(), !added);
        QCOMPARE(p.ui().new_user_group_box->isHidden(), added);
        QCOMPARE(p.ui().username_value_label->text(), added ? QStringLiteral("dan") : QString());
        QCOMPARE(f.log_text().contains(QStringLiteral("Cloud user changed. refreshing...")), added);
        QCOMPARE(f.levels_of(QStringLiteral("Cloud user changed. refreshing...")),
                 added ? QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL} : QList<vantrelcore::LogLevel>{});
        // The new default's user is logged before the page hears of the change.
        const qsizetype saved_at = f.log_text().indexOf(QStringLiteral("User Saved : dan"));
        QCOMPARE(saved_at >= 0, added);
        if (added)
            QVERIFY(saved_at < f.log_text().indexOf(QStringLiteral("Cloud user changed. refreshing...")));
        QVERIFY(!f.log_text().contains(QStringLiteral("AKIADAN0004")));
        // One debug line for the saved user; a cancelled dialog leaves the log untouched.
        QCOMPARE(f.levels_of(QStringLiteral("User Saved : dan")),
                 added ? QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL} : QList<vantrelcore::LogLevel>{});
        if (!added)
            QVERIFY2(f.log_lines.isEmpty(), qPrintable(f.log_text()));
    }

    // After an accepted dialog the widget has logged the saved user and shown the new user
    // before it tells its page, once; a cancelled dialog tells nobody.
    void page_told_after_the_refresh()
    {
        PrefsFixture f;
        f.store_cloud_configs(three_users(), 0);
        // Reading the stored settings back set the log level they hold: debug lines are wanted.
        f.conf().set_switch_debug_mode(true);
        f.dialog_answer = QDialog::Accepted;
        f.dialog_act = [&f] {
            f.conf().add_cloud_config_as_default(cloud_conf("dan", "444", "AKIADAN0004", "s", "", aws_region(0)));
        };
        QStringList seen_by_page;
        QWidget top;
        SettingsCloudUserWidget *widget = nullptr;
        widget = new SettingsCloudUserWidget(&top, &f.state, nullptr, [&] {
            seen_by_page << widget->ui.username_value_label->text() + QLatin1Char('|') +
                                QString::number(widget->ui.config_combobox->count()) + QLatin1Char('|') +
                                (f.log_text().contains(QStringLiteral("User Saved : dan")) ? QStringLiteral("logged")
                                                                                          : QStringLiteral("not logged"));
        });
        QCOMPARE(widget->ui.username_value_label->text(), QStringLiteral("ann"));
        widget->show_add_cloud_user_dialog();
        QCOMPARE(seen_by_page, QStringList{QStringLiteral("dan|5|logged")});
        f.dialog_answer = QDialog::Rejected;
        widget->show_add_cloud_user_dialog();
        QCOMPARE(seen_by_page.size(), 1);
    }

    // Built inside the dialog, the page has already fitted itself to what it holds (a child
    // widget otherwise keeps Qt's first 100 x 30), and its button bears its own name.
    void page_fits_its_contents_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("no cloud user") << false;
        QTest::newRow("cloud users") << true;
    }
    void page_fits_its_contents()
    {
        QFETCH(bool, stored);
        PrefsFixture f;
        if (stored)
            f.store_cloud_configs(three_users(), 0);
        QWidget dialog;
        SettingsCloudTab page(&dialog, &f.state, nullptr, [] {});
        QVERIFY(page.sizeHint().height() > 30);
        QCOMPARE(page.size(), page.sizeHint());
        QCOMPARE(page.help_button->objectName(), QStringLiteral("help_button"));
        QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("help_button")), page.help_button);
        QCOMPARE(page.help_button->parentWidget(), &page);
        QCOMPARE(page.cloud_user_widget->parentWidget(), &page);
    }

    // What the page shows: its name, the widget held at the top and the guide button, with one
    // blank each side of its text, held at the bottom; nothing else in between.
    void page_layout()
    {
        PrefsFixture f;
        QWidget dialog;
        SettingsCloudTab page(&dialog, &f.state, nullptr, [] {});
        QCOMPARE(page.objectName(), QStringLiteral("settings_nodepane"));
        QCOMPARE(page.help_button->text(), QStringLiteral(" View detailed setup guide "));
        const auto policy_of = [](const QWidget *w) {
            const QSizePolicy p = w->sizePolicy();
            return QList<int>{int(p.horizontalPolicy()), int(p.verticalPolicy()), p.horizontalStretch(),
                              p.verticalStretch()};
        };
        QCOMPARE(policy_of(&page), (QList<int>{int(QSizePolicy::Expanding), int(QSizePolicy::Expanding), 0, 0}));
        QCOMPARE(policy_of(page.help_button), (QList<int>{int(QSizePolicy::Fixed), int(QSizePolicy::Fixed), 0, 0}));
        QCOMPARE(page.layout(), page.main_vertical_layout);
        QCOMPARE(page.main_vertical_layout->count(), 2);
        QLayoutItem *top = page.main_vertical_layout->itemAt(0);
        QLayoutItem *bottom = page.main_vertical_layout->itemAt(1);
        QCOMPARE(top->widget(), static_cast<QWidget *>(page.cloud_user_widget));
        QCOMPARE(top->alignment(), Qt::Alignment(Qt::AlignTop));
        QCOMPARE(bottom->widget(), static_cast<QWidget *>(page.help_button));
        QCOMPARE(bottom->alignment(), Qt::Alignment(Qt::AlignBottom));
    }

    void help_opens_the_guide()
    {
        PrefsFixture f;
        Page p(f);
        p.page.show();
        f.log_lines.clear();
        QTest::mouseClick(p.page.help_button, Qt::LeftButton);
        QCOMPARE(f.opened_urls, QList<QUrl>{QUrl(vantrelcore::VTLDocsPageUrl::CLOUD_ACTIVATION())});
        // Nothing else: no line in the log, no box, no change of the page.
        QVERIFY2(f.log_lines.isEmpty(), qPrintable(f.log_text()));
        QVERIFY(f.boxes.texts.isEmpty());
        QCOMPARE(p.ui_changed, 0);
        QVERIFY(p.page.isVisible());
    }

    // Pressed inside the settings dialog, the guide button opens the guide once and leaves the
    // dialog as it was: open, undecided, on the Cloud page, at its size, with no box shown.
    void help_leaves_the_dialog_open()
    {
        PrefsFixture f;
        SettingsDialog dialog(nullptr, &f.state);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QSize size = dialog.size();
        QWidget *const current = dialog.ui.tab_holder->currentWidget();
        QCOMPARE(current, static_cast<QWidget *>(dialog.nodepane));
        f.log_lines.clear();
        QTest::mouseClick(dialog.nodepane->help_button, Qt::LeftButton);
        QCOMPARE(f.opened_urls, QList<QUrl>{QUrl(vantrelcore::VTLDocsPageUrl::CLOUD_ACTIVATION())});
        QCoreApplication::processEvents();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(dialog.ui.tab_holder->currentWidget(), current);
        QCOMPARE(dialog.size(), size);
        QVERIFY2(f.boxes.texts.isEmpty(), qPrintable(f.boxes.texts.join('|')));
        QVERIFY2(f.log_lines.isEmpty(), qPrintable(f.log_text()));
    }
};

QTEST_MAIN(TestCloudPage)
#include "tst_cloud_page.moc"
