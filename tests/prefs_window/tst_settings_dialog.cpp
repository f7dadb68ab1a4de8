// The settings dialog: its four pages, a page that cannot be built, Save, and how it is shown.
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <memory>
#include <QtTest>

#include "glyphstore/icon_manager.h"
#include "prefs_fixture.h"
#include "prefs_window/settings_dialog.h"
#include "prefs_window/settings_pages.h"
#include "vantrelcore/cloud/cloud_region.h"

using namespace vantrel;
using prefstest::PrefsFixture;

namespace {

QPushButton *save_button(SettingsDialog &dialog)
{
    return dialog.ui.button_box->button(QDialogButtonBox::Save);
}

// The ways a user closes the dialog without saving.
enum class Closing { CANCEL_BUTTON, ESCAPE_KEY, CLOSE_BUTTON };

void type_into(QLineEdit *edit, const QString &text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

// A page whose check gives a fixed answer; counts its checks and saves, and can raise from
// either.
class CountingTab : public SettingsTab {
public:
    enum class Raises { NOTHING, IN_CHECK, IN_SAVE };
    explicit CountingTab(bool passes, Raises raises = Raises::NOTHING)
        : SettingsTab(nullptr, nullptr), passes(passes), raises(raises)
    {
    }
    bool verify() override
    {
        ++verified;
        if (raises == Raises::IN_CHECK)
            throw vantrelcore::VTLError(QStringLiteral("broken check"));
        return passes;
    }
    void on_save() override
    {
        ++saved;
        if (raises == Raises::IN_SAVE)
            throw vantrelcore::VTLError(QStringLiteral("broken save"));
    }
    bool passes;
    Raises raises;
    int verified = 0;
    int saved = 0;
};

// A dialog that counts how often its auto-configuration text is applied.
class CountingDialog : public SettingsDialog {
public:
    using SettingsDialog::SettingsDialog;
    void handle_auto_config() override
    {
        ++handled;
        SettingsDialog::handle_auto_config();
    }
    static inline int handled = 0;
};

}  // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void four_pages()
    {
        PrefsFixture f;
        SettingsDialog dialog(nullptr, &f.state);
        QVERIFY(f.boxes.texts.isEmpty());
        QTabWidget *tabs = dialog.ui.tab_holder;
        QCOMPARE(tabs->count(), 4);
        const QStringList names{"Cloud", "Mlflow", "Network", "Other"};
        const QStringList objects{"settings_nodepane", "settings_mlflow_tab", "settings_network_tab",
                                  "settings_general_tab"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(tabs->tabText(i), names.at(i));
            QVERIFY(!tabs->tabIcon(i).isNull());
            QCOMPARE(tabs->widget(i)->objectName(), objects.at(i));
            QCOMPARE(tabs->widget(i), dialog.tab_list.at(i));
            // Every page grows with the dialog and lays out its body above what fills the rest.
            QWidget *page = tabs->widget(i);
            QCOMPARE(page->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
            QCOMPARE(page->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
            QCOMPARE(page->sizePolicy().horizontalStretch(), 0);
            QCOMPARE(page->sizePolicy().verticalStretch(), 0);
            QCOMPARE(page->layout()->count(), 2);
            QCOMPARE(page->layout()->itemAt(0)->widget()->parentWidget(), page);
            if (i == 0) {
                QCOMPARE(page->layout()->itemAt(0)->widget(), dialog.nodepane->cloud_user_widget);
                QCOMPARE(page->layout()->itemAt(0)->alignment(), Qt::AlignTop);
                QCOMPARE(page->layout()->itemAt(1)->widget(), dialog.nodepane->help_button);
                QCOMPARE(page->layout()->itemAt(1)->alignment(), Qt::AlignBottom);
                // The guide button keeps its own size in both directions, wherever the page grows.
                const QSizePolicy button = dialog.nodepane->help_button->sizePolicy();
                QCOMPARE(button.horizontalPolicy(), QSizePolicy::Fixed);
                QCOMPARE(button.verticalPolicy(), QSizePolicy::Fixed);
                QCOMPARE(button.horizontalStretch(), 0);
                QCOMPARE(button.verticalStretch(), 0);
            } else {
                // A plain page whose policy had no height-for-width keeps none; the widget sits
                // in the layout with no stretch or alignment, and the page sets no margins or
                // spacing: those of a plain layout on a plain page in the same place apply.
                QVERIFY(!page->sizePolicy().hasHeightForWidth());
                auto *box = qobject_cast<QVBoxLayout *>(page->layout());
                QVERIFY(box);
                QCOMPARE(box->stretch(0), 0);
                QCOMPARE(box->itemAt(0)->alignment(), Qt::Alignment());
                QWidget plain_page(page->parentWidget());
                auto *plain_layout = new QVBoxLayout(&plain_page);
                QCOMPARE(box->contentsMargins(), plain_layout->contentsMargins());
                QCOMPARE(box->spacing(), plain_layout->spacing());
                QCOMPARE(page->contentsMargins(), plain_page.contentsMargins());
                QCOMPARE(page->minimumSize(), plain_page.minimumSize());
                QCOMPARE(page->maximumSize(), plain_page.maximumSize());
                QSpacerItem *spacer = page->layout()->itemAt(1)->spacerItem();
                QVERIFY(spacer);
                QCOMPARE(spacer->sizeHint(), QSize(1, 1));
                QCOMPARE(spacer->expandingDirections(), Qt::Horizontal | Qt::Vertical);
            }
        }
        QCOMPARE(tabs->currentIndex(), 0);
        // Each tab shows its own picture; the window the settings one.
        const QStringList pictures{":/rc/img/toolbar/cloud.png", ":/rc/img/toolbar/mlflow.png", ":/rc/img/other/network.png",
                                   ":/rc/img/toolbar/install_driver.png"};
        for (int i = 0; i < 4; ++i) {
            const QImage expected = QIcon(pictures.at(i)).pixmap(16, 16).toImage();
            QVERIFY(!expected.isNull());
            QCOMPARE(tabs->tabIcon(i).pixmap(16, 16).toImage(), expected);
        }
        {
            // With the application's icon set, the window shows the settings picture.
            vantrel::icons_glbl.reset_icons();
            f.state.icons = &vantrel::icons_glbl;
            const auto unset = qScopeGuard([&f] { f.state.icons = nullptr; });
            SettingsDialog with_icons(nullptr, &f.state);
            const QImage settings_picture = QIcon(QStringLiteral(":/rc/img/toolbar/settings.png")).pixmap(16, 16).toImage();
            QVERIFY(!settings_picture.isNull());
            QCOMPARE(with_icons.windowIcon().pixmap(16, 16).toImage(), settings_picture);
        }
        // The window keeps the form's title and size: the dialog sets neither of its own.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(dialog.size(), QSize(293, 254));
        QVERIFY(save_button(dialog)->isEnabled());
        QVERIFY(dialog.nodepane && dialog.mlflow_tab && dialog.network_tab && dialog.general_tab);
        QCOMPARE(dialog.nodepane->help_button->text(), QStringLiteral(" View detailed setup guide "));
    }

    void page_that_cannot_be_built_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("message");
        QTest::newRow("cloud") << "Cloud" << "Could not initialize cloud user settings.";
        QTest::newRow("mlflow") << "Mlflow" << "Could not initialize mlflow settings.";
        QTest::newRow("network") << "Network" << "Could not initialize network settings.";
        QTest::newRow("other") << "Other" << "Could not initialize general settings.";
    }
    void page_that_cannot_be_built()
    {
        QFETCH(QString, tab);
        QFETCH(QString, message);
        PrefsFixture f;
        SettingsDialog::before_page_built = [tab](const QString &tab_name) {
            if (tab_name == tab)
                throw vantrelcore::VTLError(QStringLiteral("damaged"));
        };
        SettingsDialog dialog(nullptr, &f.state);
        SettingsDialog::before_page_built = nullptr;
        QCOMPARE(f.boxes.texts.size(), 1);
        QCOMPARE(f.boxes.texts.first(), QStringLiteral("A system error occurred:\n\n") + message +
                                            QStringLiteral(" If you manually changed .conf files, please revert your changes."));
        // The cause goes with its trace into the details.
        QVERIFY2(f.boxes.details.first().contains(QStringLiteral("damaged")), qPrintable(f.boxes.details.first()));
        QCOMPARE(dialog.tab_list.size(), 3);
        QStringList shown;
        for (int i = 0; i < dialog.ui.tab_holder->count(); ++i)
            shown << dialog.ui.tab_holder->tabText(i);
        // The others keep their order, and the first of them is the page shown.
        QStringList expected{"Cloud", "Mlflow", "Network", "Other"};
        expected.removeOne(tab);
        QCOMPARE(shown, expected);
        QCOMPARE(dialog.ui.tab_holder->currentIndex(), 0);
        QCOMPARE(dialog.ui.tab_holder->currentWidget(), static_cast<QWidget *>(dialog.tab_list.first()));
        QCOMPARE(dialog.ui.tab_holder->tabText(dialog.ui.tab_holder->currentIndex()), expected.first());
        for (int i = 0; i < dialog.tab_list.size(); ++i)
            QCOMPARE(dialog.ui.tab_holder->widget(i), static_cast<QWidget *>(dialog.tab_list.at(i)));
        QVERIFY(save_button(dialog)->isEnabled());
        // Without the Cloud page there is no page for an auto-configuration text.
        QCOMPARE(!dialog.nodepane, tab == QLatin1String("Cloud"));
        QCOMPARE(!dialog.mlflow_tab, tab == QLatin1String("Mlflow"));
        // Save goes over the three pages that were built and closes the dialog; nothing more is
        // reported and the file is written.
        QVERIFY(!dialog.tab_list.contains(nullptr));
        dialog.show();
        QTest::mouseClick(save_button(dialog), Qt::LeftButton);
        QCOMPARE(f.boxes.texts.size(), 1);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(QFile::exists(f.dir.filePath(vantrelcore::CoreConf::FILE_NAME)));
    }

    // A page added without an icon path has a text-only tab; a path to a missing picture gives
    // an empty icon; both pages join tab_list in order.
    void pages_added_with_and_without_icons()
    {
        PrefsFixture f;
        SettingsDialog dialog(nullptr, &f.state);
        const int before = dialog.ui.tab_holder->count();
        auto *plain = new SettingsGeneralTab(nullptr, &f.state, [] {});
        auto *missing = new SettingsGeneralTab(nullptr, &f.state, [] {});
        dialog._add_tab(plain, QStringLiteral("Plain"));
        dialog._add_tab(missing, QStringLiteral("Missing"), QStringLiteral(":/rc/img/no/such/picture.png"));
        QCOMPARE(dialog.ui.tab_holder->count(), before + 2);
        QCOMPARE(dialog.ui.tab_holder->tabText(before), QStringLiteral("Plain"));
        QVERIFY(dialog.ui.tab_holder->tabIcon(before).isNull());
        QCOMPARE(dialog.ui.tab_holder->tabText(before + 1), QStringLiteral("Missing"));
        QVERIFY(dialog.ui.tab_holder->tabIcon(before + 1).pixmap(16, 16).isNull());
        QCOMPARE(dialog.tab_list.mid(before), (QList<SettingsTab *>{plain, missing}));
    }

    // A page is listed before it gets its tab, and Save goes by the list: a listed page is
    // verified and saved even without a tab.
    void page_listed_before_its_tab()
    {
        PrefsFixture f;
        SettingsDialog dialog(nullptr, &f.state);
        auto *page = new CountingTab(true);
        bool listed_when_tabbed = false;
        // The tab widget takes the page as its child when it adds the tab.
        struct Watcher : QObject {
            SettingsDialog *dialog;
            SettingsTab *page;
            bool *listed;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::ParentChange)
                    *listed = dialog->tab_list.contains(page);
                return false;
            }
        } watcher;
        watcher.dialog = &dialog;
        watcher.page = page;
        watcher.listed = &listed_when_tabbed;
        page->installEventFilter(&watcher);
        dialog._add_tab(page, QStringLiteral("Counted"));
        page->removeEventFilter(&watcher);
        QVERIFY(listed_when_tabbed);

        auto *untabbed = new CountingTab(true);
        untabbed->setParent(&dialog);
        dialog.tab_list.append(untabbed);
        dialog.show();
        QTest::mouseClick(save_button(dialog), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(page->saved, 1);
        QCOMPARE(untabbed->verified, 1);
        QCOMPARE(untabbed->saved, 1);
    }

    void no_page_disables_save()
    {
        PrefsFixture f;
        SettingsDialog::before_page_built = [](const QString &) { throw std::runtime_error("damaged"); };
        SettingsDialog dialog(nullptr, &f.state);
        SettingsDialog::before_page_built = nullptr;
        QCOMPARE(f.boxes.texts.size(), 4);
        QCOMPARE(dialog.ui.tab_holder->count(), 0);
        QVERIFY(!save_button(dialog)->isEnabled());
    }

    // What Save stores, page by page in tab order: the single-widget pages always pass their
    // verification and refuse a form that cannot be saved by raising from on_save(); an error
    // while saving a page stops Save there, keeping what was saved before it; the file is
    // written whenever a page was saved; the dialog closes only when all passed.
    void save_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QString>("box");
        const QStringList all{"Mlflow", "Network", "Other"};
        const QStringList before_network{"Mlflow"};
        QTest::newRow("all pass") << "proxy.example.com" << "3128" << "pw" << "pw" << true << all << "";
        QTest::newRow("no proxy") << "" << "" << "" << "" << true << all << "";
        QTest::newRow("passwords differ") << "proxy.example.com" << "3128" << "pw" << "pw " << false << before_network
                                          << "Your network proxy passwords do not match. Please enter again";
        QTest::newRow("port too large") << "proxy.example.com" << "65536" << "" << "" << false << before_network
                                        << "The proxy port must be a number from 1 to 65535";
        QTest::newRow("port of letters") << "" << "http" << "" << "" << false << before_network
                                         << "The proxy port must be a number from 1 to 65535";
        // The network values are assigned before the proxy is applied; the page after it is
        // neither verified nor saved.
        QTest::newRow("host without port stops at its page")
            << "proxy.example.com" << "" << "" << "" << false << QStringList{"Mlflow", "Network"}
            << "VTLError: The proxy port must be a number from 1 to 65535";
    }
    void save()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(bool, closes);
        QFETCH(QStringList, saved);
        QFETCH(QString, box);
        PrefsFixture f;
        SettingsDialog dialog(nullptr, &f.state);
        dialog.show();
        vantrel::Ui_SettingsNetworkWidget &net = dialog.network_tab->network_widget->ui;
        type_into(net.proxy_host_edit, host);
        type_into(net.proxy_port_edit, port);
        type_into(net.proxy_password_edit, password);
        type_into(net.proxy_password_repeat_edit, again);
        type_into(dialog.mlflow_tab->mlflow_conf_widget->ui.s3_uri_line_edit, QStringLiteral("s3://bucket/"));
        QTest::mouseClick(dialog.ui.tab_holder->tabBar(), Qt::LeftButton, {},
                          dialog.ui.tab_holder->tabBar()->tabRect(3).center());
        QCOMPARE(dialog.ui.tab_holder->currentWidget(), dialog.general_tab);
        QTest::keyClick(dialog.general_tab->settings_general_widget->ui.debug_mode_check_box, Qt::Key_Space);

        QTest::mouseClick(save_button(dialog), Qt::LeftButton);

        QCOMPARE(dialog.isVisible(), !closes);
        QCOMPARE(dialog.result(), closes ? int(QDialog::Accepted) : int(QDialog::Rejected));
        if (box.isEmpty()) {
            QVERIFY2(f.boxes.texts.isEmpty(), qPrintable(f.boxes.texts.join('|')));
        } else {
            QCOMPARE(f.boxes.texts.size(), 1);
            QVERIFY2(f.boxes.texts.first().contains(box), qPrintable(f.boxes.texts.first()));
            // As the handler of unhandled errors shows it: the trace goes into the details.
            QCOMPARE(f.boxes.details.size(), 1);
            QVERIFY2(f.boxes.details.first().startsWith(QStringLiteral("Exception traceback:\n")) &&
                         f.boxes.details.first().contains(box),
                     qPrintable(f.boxes.details.first()));
        }
        // A failure of Save is logged as an error, with what the box says.
        QStringList failures;
        for (const auto &[level, line] : f.log_entries) {
            if (line.contains(QStringLiteral("Could not save settings. "))) {
                QCOMPARE(level, vantrelcore::LogLevel::ERROR_LEVEL);
                failures << line;
            }
        }
        QCOMPARE(failures.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty())
            QVERIFY2(failures.first().contains(box) && failures.first().contains(QStringLiteral("\nTraceback:\n")),
                     qPrintable(failures.first()));
        // The Cloud page, first in line, is saved in every row: it asks for the refresh.
        QCOMPARE(f.refresh_waits, QList<int>{5});
        QCOMPARE(f.conf().mlflow.artifacts_uri, saved.contains("Mlflow") ? QStringLiteral("s3://bucket/") : QString());
        QCOMPARE(f.conf().network.proxy_host, saved.contains("Network") ? host : QString());
        QCOMPARE(f.conf().switch_debug_mode(), saved.contains("Other") ? QStringLiteral("DEBUG") : QStringLiteral("INFO"));
        QCOMPARE(f.conf_file().contains("s3://bucket/"), saved.contains("Mlflow"));
    }

    // Each single-widget page hands its own application state to its widget, lays it out in
    // main_vertical_layout, passes its verification whatever the form holds and reports an
    // unusable form only as the error on_save() raises; nothing of this calls on_ui_changed.
    void single_widget_page_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("mlflow") << "Mlflow";
        QTest::newRow("network") << "Network";
        QTest::newRow("other") << "Other";
    }
    void single_widget_page()
    {
        QFETCH(QString, page);
        PrefsFixture f;
        // Built, verified and saved below without a message or a log line of the page's own.
        f.log_lines.clear();
        int changed = 0;
        const SettingsTab::UiChanged count = [&changed] { ++changed; };
        std::unique_ptr<SettingsTab> tab;
        QWidget *hosted = nullptr;
        runtimecontext::AppState *handed = nullptr;
        QLayout *main_layout = nullptr;
        QString fault;
        if (page == QLatin1String("Mlflow")) {
            auto *mlflow = new SettingsMlflowTab(nullptr, &f.state, count);
            tab.reset(mlflow);
            hosted = mlflow->mlflow_conf_widget;
            handed = mlflow->mlflow_conf_widget->runtimecontext;
            main_layout = mlflow->main_vertical_layout;
            // Any text is taken: the page checks nothing.
            type_into(mlflow->mlflow_conf_widget->ui.db_connection_str_line_edit, QStringLiteral("my database"));
        } else if (page == QLatin1String("Network")) {
            auto *network = new SettingsNetworkTab(nullptr, &f.state, count);
            tab.reset(network);
            hosted = network->network_widget;
            handed = network->network_widget->runtimecontext;
            main_layout = network->main_vertical_layout;
            type_into(network->network_widget->ui.proxy_password_edit, QStringLiteral("pw"));
            type_into(network->network_widget->ui.proxy_password_repeat_edit, QStringLiteral("px"));
            fault = SettingsNetworkWidget::PASSWORD_MISMATCH_MSG;
        } else {
            auto *general = new SettingsGeneralTab(nullptr, &f.state, count);
            tab.reset(general);
            hosted = general->settings_general_widget;
            handed = general->settings_general_widget->runtimecontext;
            main_layout = general->main_vertical_layout;
        }
        QCOMPARE(handed, tab->runtimecontext);
        QCOMPARE(tab->runtimecontext, &f.state);
        QVERIFY(main_layout);
        QCOMPARE(tab->layout(), main_layout);
        QCOMPARE(main_layout->itemAt(0)->widget(), hosted);
        QCOMPARE(hosted->parentWidget(), tab.get());
        QVERIFY(tab->verify());
        QString raised;
        try {
            tab->on_save();
        } catch (const vantrelcore::VTLError &error) {
            raised = error.message();
        }
        QCOMPARE(raised, fault);
        QVERIFY(tab->verify());
        QCOMPARE(changed, 0);
        QVERIFY2(f.boxes.texts.isEmpty(), qPrintable(f.boxes.texts.join(QLatin1Char('\n'))));
        QVERIFY2(f.log_lines.isEmpty(), qPrintable(f.log_text()));
        // Nothing of a refused form was assigned; the MLflow text was taken as typed.
        QCOMPARE(f.conf().network.proxy_pwd, QString());
        QCOMPARE(f.conf().mlflow.db_conn_str, page == QLatin1String("Mlflow") ? QStringLiteral("my database") : QString());
    }

    // A freshly built single-widget page: its own object name, a size policy that expands both
    // ways without stretch, and a layout of exactly the hosted widget above a 1 by 1 spacer
    // that takes the rest of the room in both directions.
    void single_widget_page_frame_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("object_name");
        QTest::newRow("mlflow") << "Mlflow" << "settings_mlflow_tab";
        QTest::newRow("network") << "Network" << "settings_network_tab";
        QTest::newRow("other") << "Other" << "settings_general_tab";
    }
    void single_widget_page_frame()
    {
        QFETCH(QString, page);
        QFETCH(QString, object_name);
        PrefsFixture f;
        std::unique_ptr<SettingsTab> tab;
        QWidget *hosted = nullptr;
        QVBoxLayout *main_layout = nullptr;
        if (page == QLatin1String("Mlflow")) {
            auto *mlflow = new SettingsMlflowTab(nullptr, &f.state, [] {});
            tab.reset(mlflow);
            hosted = mlflow->mlflow_conf_widget;
            main_layout = mlflow->main_vertical_layout;
        } else if (page == QLatin1String("Network")) {
            auto *network = new SettingsNetworkTab(nullptr, &f.state, [] {});
            tab.reset(network);
            hosted = network->network_widget;
            main_layout = network->main_vertical_layout;
        } else {
            auto *general = new SettingsGeneralTab(nullptr, &f.state, [] {});
            tab.reset(general);
            hosted = general->settings_general_widget;
            main_layout = general->main_vertical_layout;
        }
        QCOMPARE(tab->objectName(), object_name);
        const QSizePolicy policy = tab->sizePolicy();
        QCOMPARE(policy.horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(policy.verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(policy.horizontalStretch(), 0);
        QCOMPARE(policy.verticalStretch(), 0);
        QVERIFY(!policy.hasHeightForWidth());

        QVERIFY(main_layout);
        QCOMPARE(tab->layout(), static_cast<QLayout *>(main_layout));
        QCOMPARE(main_layout->count(), 2);
        QCOMPARE(main_layout->itemAt(0)->widget(), hosted);
        QCOMPARE(main_layout->stretch(0), 0);
        QCOMPARE(main_layout->itemAt(0)->alignment(), Qt::Alignment());
        QSpacerItem *spacer = main_layout->itemAt(1)->spacerItem();
        QVERIFY(spacer);
        QCOMPARE(spacer->sizeHint(), QSize(1, 1));
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        // The page sets no margins or spacing of its own: the style's defaults apply.
        QWidget holder;
        const auto *plain = new QVBoxLayout(&holder);
        QCOMPARE(main_layout->spacing(), plain->spacing());
        QCOMPARE(main_layout->contentsMargins(), plain->contentsMargins());
    }

    // A page that refused keeps the dialog open; Cancel then closes it as Rejected and undoes
    // nothing the other pages saved. Once the page is corrected, Save saves every page again.
    void refused_page_then_cancel_or_correct_data()
    {
        QTest::addColumn<bool>("correct");
        QTest::newRow("cancel") << false;
        QTest::newRow("correct and save again") << true;
    }
    void refused_page_then_cancel_or_correct()
    {
        QFETCH(bool, correct);
        PrefsFixture f;
        SettingsDialog dialog(nullptr, &f.state);
        dialog.show();
        vantrel::Ui_SettingsNetworkWidget &net = dialog.network_tab->network_widget->ui;
        type_into(net.proxy_password_edit, QStringLiteral("pw"));
        type_into(net.proxy_password_repeat_edit, QStringLiteral("px"));
        type_into(dialog.mlflow_tab->mlflow_conf_widget->ui.s3_uri_line_edit, QStringLiteral("s3://first/"));
        QTest::mouseClick(save_button(dialog), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(f.conf().mlflow.artifacts_uri, QStringLiteral("s3://first/"));
        QCOMPARE(f.conf().network.proxy_pwd, QString());
        if (correct) {
            type_into(net.proxy_password_repeat_edit, QStringLiteral("pw"));
            type_into(dialog.mlflow_tab->mlflow_conf_widget->ui.s3_uri_line_edit, QStringLiteral("s3://second/"));
            QTest::mouseClick(save_button(dialog), Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(f.conf().mlflow.artifacts_uri, QStringLiteral("s3://second/"));
            QCOMPARE(f.conf().network.proxy_pwd, QStringLiteral("pw"));
            QCOMPARE(f.refresh_waits, (QList<int>{5, 5}));
        } else {
            QTest::mouseClick(dialog.ui.button_box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(f.conf().mlflow.artifacts_uri, QStringLiteral("s3://first/"));
            QVERIFY(f.conf_file().contains("s3://first/"));
        }
        QVERIFY(!dialog.isVisible());
    }

    // Cancel, the Escape key or the window's close button on changed pages saves none of them:
    // no value is assigned, no page is asked to save, no refresh is requested and no file is
    // written.
    void cancel_saves_nothing_data()
    {
        QTest::addColumn<int>("closing");
        QTest::newRow("cancel button") << int(Closing::CANCEL_BUTTON);
        QTest::newRow("escape key") << int(Closing::ESCAPE_KEY);
        QTest::newRow("window close button") << int(Closing::CLOSE_BUTTON);
    }
    void cancel_saves_nothing()
    {
        QFETCH(int, closing);
        PrefsFixture f;
        SettingsDialog dialog(nullptr, &f.state);
        auto *counted = new CountingTab(true);
        dialog._add_tab(counted, QStringLiteral("Counted"));
        dialog.show();
        type_into(dialog.mlflow_tab->mlflow_conf_widget->ui.s3_uri_line_edit, QStringLiteral("s3://typed/"));
        type_into(dialog.network_tab->network_widget->ui.proxy_host_edit, QStringLiteral("proxy.example.com"));
        QTest::keyClick(dialog.general_tab->settings_general_widget->ui.debug_mode_check_box, Qt::Key_Space);
        switch (Closing(closing)) {
        case Closing::CANCEL_BUTTON:
            QTest::mouseClick(dialog.ui.button_box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            break;
        case Closing::ESCAPE_KEY:
            QTest::keyClick(dialog.network_tab->network_widget->ui.proxy_host_edit, Qt::Key_Escape);
            break;
        case Closing::CLOSE_BUTTON:
            // What the window manager sends when the title bar's close button is pressed.
            QVERIFY(dialog.close());
            break;
        }
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(counted->verified, 0);
        QCOMPARE(counted->saved, 0);
        QVERIFY(f.refresh_waits.isEmpty());
        QCOMPARE(f.conf().mlflow.artifacts_uri, QString());
        QCOMPARE(f.conf().network.proxy_host, QString());
        QCOMPARE(f.conf().switch_debug_mode(), QStringLiteral("INFO"));
        QVERIFY(!QFile::exists(f.dir.filePath(vantrelcore::CoreConf::FILE_NAME)));
    }

    // A page that does not pass its check is skipped: the pages after it are still checked and
    // saved, and the dialog stays open; Cancel then keeps what was saved.
    void failed_check_skips_only_its_page()
    {
        PrefsFixture f;
        SettingsDialog dialog(nullptr, &f.state);
        dialog.show();
        auto *refusing = new CountingTab(false);
        auto *passing = new CountingTab(true);
        dialog._add_tab(refusing, QStringLiteral("Refusing"));
        dialog._add_tab(passing, QStringLiteral("Passing"));
        type_into(dialog.mlflow_tab->mlflow_conf_widget->ui.s3_uri_line_edit, QStringLiteral("s3://kept/"));
        QTest::mouseClick(save_button(dialog), Qt::LeftButton);
        QCOMPARE(refusing->verified, 1);
        QCOMPARE(refusing->saved, 0);
        QCOMPARE(passing->verified, 1);
        QCOMPARE(passing->saved, 1);
        QVERIFY(dialog.isVisible());
        QVERIFY(f.boxes.texts.isEmpty());
        QCOMPARE(f.conf().mlflow.artifacts_uri, QStringLiteral("s3://kept/"));
        QTest::mouseClick(dialog.ui.button_box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(f.conf().mlflow.artifacts_uri, QStringLiteral("s3://kept/"));
        QVERIFY(f.conf_file().contains("s3://kept/"));
    }

    // An error raised by a page's check or save stops Save at that page: the pages before it
    // stay saved, the pages after it are neither checked nor saved, and the dialog stays open
    // showing the error's kind and text.
    void error_in_a_page_stops_save_data()
    {
        QTest::addColumn<int>("raises");
        QTest::addColumn<int>("saved");  // saves the raising page was asked for
        QTest::addColumn<QString>("box");
        QTest::newRow("check raises") << int(CountingTab::Raises::IN_CHECK) << 0 << "VTLError: broken check";
        QTest::newRow("save raises") << int(CountingTab::Raises::IN_SAVE) << 1 << "VTLError: broken save";
    }
    void error_in_a_page_stops_save()
    {
        QFETCH(int, raises);
        QFETCH(int, saved);
        QFETCH(QString, box);
        PrefsFixture f;
        SettingsDialog dialog(nullptr, &f.state);
        dialog.show();
        auto *before = new CountingTab(true);
        auto *raising = new CountingTab(true, CountingTab::Raises(raises));
        auto *after = new CountingTab(true);
        dialog._add_tab(before, QStringLiteral("Before"));
        dialog._add_tab(raising, QStringLiteral("Raising"));
        dialog._add_tab(after, QStringLiteral("After"));
        type_into(dialog.mlflow_tab->mlflow_conf_widget->ui.s3_uri_line_edit, QStringLiteral("s3://kept/"));
        QTest::mouseClick(save_button(dialog), Qt::LeftButton);
        QCOMPARE(before->verified, 1);
        QCOMPARE(before->saved, 1);
        QCOMPARE(raising->verified, 1);
        QCOMPARE(raising->saved, saved);
        QCOMPARE(after->verified, 0);
        QCOMPARE(after->saved, 0);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(f.boxes.texts.size(), 1);
        QVERIFY2(f.boxes.texts.first().contains(box), qPrintable(f.boxes.texts.first()));
        // What the pages before it assigned is kept and written.
        QCOMPARE(f.conf().mlflow.artifacts_uri, QStringLiteral("s3://kept/"));
        QVERIFY(f.conf_file().contains("s3://kept/"));
    }

    // A cloud user added from the Cloud page makes the dialog fit its new contents.
    void adding_a_cloud_user_refits_the_dialog()
    {
        PrefsFixture f;
        f.dialog_answer = QDialog::Accepted;
        f.dialog_act = [] {
            PrefsFixture::conf().add_cloud_config_as_default(
                prefstest::cloud_conf("dan", "444", "AKIADAN0004", "s", "",
                                      vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(0)->name));
        };
        SettingsDialog dialog(nullptr, &f.state);
        dialog.show();
        dialog.resize(900, 900);
        QVERIFY(!f.log_text().contains(QStringLiteral("Adjusting size")));
        QTest::mouseClick(dialog.nodepane->cloud_user_widget->ui.create_user_button, Qt::LeftButton);
        QCOMPARE(f.log_text().count(QStringLiteral("Adjusting size")), 1);
        QCOMPARE(f.levels_of(QStringLiteral("Adjusting size")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        QVERIFY(dialog.nodepane->cloud_user_widget->ui.new_user_group_box->isHidden());
        // Fitted to what it holds now, far below the size it had.
        QVERIFY2(dialog.width() < 900 && dialog.height() < 900, qPrintable(QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height())));
    }

    // A file that cannot be written is reported and the dialog stays open.
    void unwritable_file()
    {
        PrefsFixture f;
        SettingsDialog dialog(nullptr, &f.state);
        dialog.show();
        QFile::remove(f.dir.filePath(vantrelcore::CoreConf::FILE_NAME));
        QVERIFY(QDir().mkpath(f.dir.filePath(vantrelcore::CoreConf::FILE_NAME)));  // a folder in the file's place
        QTest::mouseClick(save_button(dialog), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(f.boxes.texts.size(), 1);
    }

    void shown_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::addColumn<std::optional<QString>>("auto_config");
        QTest::addColumn<int>("opened");
        QTest::addColumn<bool>("deleted_on_close");
        QTest::addColumn<int>("handled");  // calls of handle_auto_config
        const QString text = QStringLiteral("[add_cloud_config]\naccess_key = AKIAEXAMPLE");
        QTest::newRow("show, no text") << false << std::optional<QString>() << 0 << false << 0;
        // An empty text is still a text: it is applied (and opens nothing, having no section).
        QTest::newRow("show, empty text") << false << std::optional<QString>(QString()) << 0 << true << 1;
        QTest::newRow("show, text") << false << std::optional<QString>(text) << 1 << true << 1;
        QTest::newRow("exec, no text") << true << std::optional<QString>() << 0 << false << 0;
        QTest::newRow("exec, text") << true << std::optional<QString>(text) << 0 << false << 0;
    }
    void shown()
    {
        QFETCH(bool, modal);
        QFETCH(std::optional<QString>, auto_config);
        QFETCH(int, opened);
        QFETCH(bool, deleted_on_close);
        QFETCH(int, handled);
        PrefsFixture f;
        CountingDialog::handled = 0;
        QPointer<SettingsDialog> dialog = new CountingDialog(nullptr, &f.state, nullptr, auto_config);
        if (modal) {
            QTimer::singleShot(0, dialog, [&dialog] {
                QVERIFY(dialog->isVisible());
                dialog->reject();
            });
            QCOMPARE(dialog->exec(), int(QDialog::Rejected));
        } else {
            dialog->show();
            QVERIFY(dialog->isVisible());
            dialog->close();
        }
        QCOMPARE(f.dialog_calls.size(), opened);
        QCOMPARE(CountingDialog::handled, handled);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(dialog.isNull(), deleted_on_close);
        delete dialog;
    }
};

QTEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
