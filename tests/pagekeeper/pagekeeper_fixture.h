#pragma once
// A small main window with what the tab manager works with (toolbar with its placeholder and
// named commands, menu bar with its placeholder menu, tab holder, status bar), the application
// state pointing at it, a recorder of message boxes and a few tab kinds for the tests.

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "alertbox/msg_box.h"
#include "browserpane/web_engine_probe.h"
#include "pagekeeper/tab_manager.h"
#include "shared/app_def.h"
#include "support/fake_main_win.h"
#include "vantrelcore/cloud/cloud_provider.h"
#include "vantrelcore/cloud/cloud_region.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/core_def.h"

// The main window's own commands whose visibility the current tab decides.
inline const QStringList MAINFRAME_ACTION_NAMES{"copy", "paste", "save", "save_as", "rename", "export_data",
                                                 "apply_steps", "settings", "help", "about"};

class FakeMainWin : public testsupport::FakeMainWinBase {
public:
    FakeMainWin()
    {
        for (const QString &name : MAINFRAME_ACTION_NAMES) {
            auto *action = new QAction(name, this);
            action->setObjectName(name);
            (name == QLatin1String("settings") || name == QLatin1String("help") || name == QLatin1String("about")
                 ? toolbar
                 : static_cast<QWidget *>(file_menu))
                ->addAction(action);
            if (name == QLatin1String("save"))
                toolbar->addAction(action);
            actions_by_name.insert(name, action);
        }
        toolbar->insertAction(actions_by_name.value(QStringLiteral("settings")), action_placeholder_for_tabs);
        menu_placeholder_for_tabs->menuAction()->setVisible(false);
        resize(900, 600);
    }

    // What the main window does on mainframe_toggle_actions.
    void toggle_actions(const QStringList &actions_to_hide)
    {
        for (auto it = actions_by_name.cbegin(); it != actions_by_name.cend(); ++it)
            it.value()->setVisible(!actions_to_hide.contains(it.key()));
    }

    QHash<QString, QAction *> actions_by_name;
};

// One message box as the user saw it.
struct ShownBox {
    QString title;
    QString text;
    QString details;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QMessageBox::StandardButtons buttons{};
};

// A tab with one toolbar-and-menu command; open() answers as told and focus changes are recorded.
class ProbeTab : public vantrel::Tab {
public:
    using vantrel::Tab::Tab;

    bool open(const std::optional<QVariantMap> & = std::nullopt) override { return open_result; }
    void lost_focus() override { events << QStringLiteral("lost"); }
    void gained_focus() override
    {
        vantrel::Tab::gained_focus();
        events << QStringLiteral("gained");
    }
    void delete_() override
    {
        ++delete_count;
        vantrel::Tab::delete_();
    }
    QStringList get_mainframe_actions_to_hide() const override { return hide_list; }

    bool open_result = true;
    int delete_count = 0;
    QStringList events;
    QStringList hide_list{QStringLiteral("copy"), QStringLiteral("save")};

protected:
    void _create_widgets() override {}
    void _create_actions() override
    {
        create_action(QStringLiteral("probe"),
                      {.text = QStringLiteral("Probe ") + QString::number(tab_id), .on_action = [] {},
                       .location = QStringLiteral("both")});
    }
};

// A worksheet whose unsaved state and recorded calls the test controls.
class ProbeSheetview : public vantrel::WSTab {
public:
    using vantrel::WSTab::WSTab;
    bool has_changes() override { return changed; }
    void save(const QString &mode) override { saved_modes << mode; }
    void on_delete_column() override { ++delete_column_count; }
    void copy() override { ++copy_count; }
    void apply_custom_code(const vantrel::CustomCodeArgs &args) override
    {
        applied_code << args.custom_code;
        applied_args << args;
        if (real_apply)
            vantrel::WSTab::apply_custom_code(args);
    }
    // With `real_selection` set the worksheet's own selection answers, messages included.
    QStringList get_selected_columns(bool err_if_not_selected, bool visible_column_needed) override
    {
        return real_selection ? vantrel::WSTab::get_selected_columns(err_if_not_selected, visible_column_needed) : selected;
    }
    // Records every open request; with `skip_load` set the worksheet reports success without
    // loading, with `refuse_open` set it reports failure, with `raise_on_open` set it raises.
    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override
    {
        open_requests.append(open_dict);
        if (raise_on_open)
            throw vantrelcore::VTLError(QStringLiteral("the source vanished"));
        if (refuse_open)
            return false;
        return skip_load ? true : vantrel::WSTab::open(open_dict);
    }
    // Records the name of every worksheet asked to delete itself.
    void delete_() override
    {
        deleted_names << tab_name();
        if (throw_on_delete)
            throw std::runtime_error("delete broke");
        vantrel::WSTab::delete_();
    }
    static inline QList<std::optional<QVariantMap>> open_requests;
    static inline QStringList deleted_names;
    static inline bool skip_load = false;
    static inline bool refuse_open = false;
    static inline bool raise_on_open = false;
    static inline bool throw_on_delete = false;

    bool changed = false;
    QStringList saved_modes;
    int delete_column_count = 0;
    int copy_count = 0;
    QStringList applied_code;
    QList<vantrel::CustomCodeArgs> applied_args;
    QStringList selected;
    bool real_selection = false;
    // With it set, applied code also goes through the worksheet's own handling.
    bool real_apply = false;
};

// A page tab that is shown in the tab area although no embedded browser is built here.
template <class PageTab>
class ShownPageTab : public PageTab {
public:
    using PageTab::PageTab;
    bool open(const std::optional<QVariantMap> & = std::nullopt) override { return true; }
};

// One cloud configuration (AWS, in the cloud's second region) as the default, served by the
// scripted cloud; both are taken back when this goes.
struct ScriptedCloudConfig {
    vantrelcore::CloudRegionDefPtr region = vantrelcore::CloudRegions::regions(vantrelcore::CloudRegions::AWS).at(1);
    std::shared_ptr<vantrelcore::ScriptedCloudProvider> cloud = std::make_shared<vantrelcore::ScriptedCloudProvider>();

    ScriptedCloudConfig()
    {
        auto &conf = vantrelcore::core_conf_glbl;
        conf.cloud_config_list = {QVariantMap{{QStringLiteral("cloud_name"), QStringLiteral("AWS")},
                                              {QStringLiteral("user_name"), QStringLiteral("analyst")},
                                              {QStringLiteral("access_key"), QStringLiteral("AKIAEXAMPLEKEY1")},
                                              {QStringLiteral("secret_key"), QStringLiteral("secret-part")},
                                              {QStringLiteral("region"), region->name}}};
        conf.cloud.default_config_index = 0;
        vantrelcore::CloudProvider::set_provider(cloud);
    }
    ~ScriptedCloudConfig()
    {
        vantrelcore::CloudProvider::set_provider(nullptr);
        vantrelcore::core_conf_glbl.cloud_config_list.clear();
        vantrelcore::core_conf_glbl.cloud.default_config_index = -1;
    }
    ScriptedCloudConfig(const ScriptedCloudConfig &) = delete;
    ScriptedCloudConfig &operator=(const ScriptedCloudConfig &) = delete;
};

struct PagekeeperFixture : testsupport::AppStateFixture<FakeMainWin> {
    PagekeeperFixture()
    {
        vantrel::icons_glbl.reset_icons();
        signals->connect_to_on_mainframe_toggle_actions(window.get(), [this](const QStringList &names) {
            toggled.append(names);
            window->toggle_actions(names);
        });
        vantrel::MsgBox::set_test_handler([this](QMessageBox &box) {
            shown.append({box.windowTitle(), box.text(), box.detailedText(),
                          box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton,
                          box.standardButtons()});
            return answer;
        });
        auto factory = vantrel::TabFactory::defaults();
        factory.create_sheetview = [](const vantrel::WSTabArgs &args) {
            return vantrel::Tab::create<ProbeSheetview>(args);
        };
        // The tab manager's handling of page tabs is the same with or without the browser.
        vantrel::WebEngineProbe::set_probe([] { return false; });
        factory.create_web_page_tab = [](const vantrel::WebPageTabArgs &a) {
            return std::unique_ptr<vantrel::WebPageTab>(vantrel::Tab::create<ShownPageTab<vantrel::WebPageTab>>(
                a.tab_id, a.tab_name, a.runtimecontext, a.web_url));
        };
        factory.create_help_tab = [](const vantrel::DocTabArgs &a) {
            return std::unique_ptr<vantrel::HelpTab>(vantrel::Tab::create<ShownPageTab<vantrel::HelpTab>>(
                a.tab_id, a.tab_name, a.runtimecontext, a.tool_tip, vantrel::TabState::READY, a.use_development_server));
        };
        factory.create_tutorial_tab = [](const vantrel::DocTabArgs &a) {
            return std::unique_ptr<vantrel::TutorialTab>(vantrel::Tab::create<ShownPageTab<vantrel::TutorialTab>>(
                a.tab_id, a.tab_name, a.runtimecontext, a.tool_tip, vantrel::TabState::READY, a.use_development_server));
        };
        vantrel::TabFactory::install(factory);
        tm = std::make_unique<vantrel::TabManager>(state.get());
        window->show();
    }

    // From now on every worksheet the tab manager builds is recorded in `built_sheetviews` with
    // the arguments it was given, and reports its load done without reading its source.
    void record_built_sheetviews()
    {
        ProbeSheetview::skip_load = true;
        const auto make_sheetview = tm->tab_factory.create_sheetview;
        tm->tab_factory.create_sheetview = [this, make_sheetview](const vantrel::WSTabArgs &args) {
            built_sheetviews << args;
            return make_sheetview(args);
        };
    }
    QList<vantrel::WSTabArgs> built_sheetviews;

    ~PagekeeperFixture()
    {
        tm.reset();
        ProbeSheetview::skip_load = false;
        vantrel::MsgBox::set_test_handler({});
        vantrel::TabFactory::install(vantrel::TabFactory::defaults());
        vantrel::WebEngineProbe::set_probe({});
        state.reset();
        window.reset();
    }

    // A listed probe tab with the next id.
    ProbeTab *add_probe(const QString &name = QStringLiteral("probe"), bool display = true)
    {
        ++tm->last_tab_id;
        auto tab = vantrel::Tab::create<ProbeTab>(tm->last_tab_id, name, state.get());
        ProbeTab *raw = tab.release();
        tm->add_tab(raw, {.display_immediately = display});
        return raw;
    }

    // A small CSV file named `name`.csv.
    QString csv_path(const QString &name)
    {
        const QString path = data_dir.filePath(name + QStringLiteral(".csv"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("city,qty\nOslo,3\n");
        return path;
    }

    // A worksheet over a small CSV file of its own.
    ProbeSheetview *open_sheet(const QString &name)
    {
        const QString path = csv_path(name);
        auto tab = tm->create_sheetview(
            {.conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(path), .tab_name = name});
        if (!tab)
            return nullptr;
        tab->open();
        auto *raw = static_cast<ProbeSheetview *>(tab.release());
        tm->add_tab(raw);
        return raw;
    }

    QStringList listed_names() const
    {
        QStringList names;
        for (vantrel::Tab *tab : tm->tab_list)
            names << tab->tab_name();
        return names;
    }

    // The texts of the toolbar buttons and menu-bar entries the user can see.
    QStringList shown_commands() const
    {
        QStringList texts;
        for (QAction *action : window->toolbar->actions() + window->menubar->actions()) {
            if (action->isVisible())
                texts << action->text();
        }
        return texts;
    }

    QStringList page_titles() const
    {
        QStringList titles;
        for (int i = 0; i < window->tab_holder->count(); ++i)
            titles << window->tab_holder->tabText(i);
        return titles;
    }

    QTemporaryDir data_dir;
    std::unique_ptr<vantrel::TabManager> tm;
    QList<QStringList> toggled;
    QList<ShownBox> shown;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};
