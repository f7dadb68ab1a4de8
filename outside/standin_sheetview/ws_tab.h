#pragma once
// Stand-in of the worksheet tab: the page of one data source. It takes the data of an
// in-memory source as its worksheet and keeps every other source empty; the members are those
// the tab manager relies on. GUI thread.

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

#include "eventhub/event_types.h"
#include "tab/tab.h"

namespace vantrel {

// The worksheet manager's part that the tab manager reads: the current data and the activity log.
class StandinWorksheetManager {
public:
    struct Worksheet {
        DataFramePtr df;
    };
    void add_sys_log_success(const QString &text) { sys_log_success.append(text); }

    Worksheet ws;
    QString tab_name;
    QStringList sys_log_success;
};

struct WSTabArgs {
    int tab_id = -1;
    QString tab_name{};
    runtimecontext::AppState *runtimecontext = nullptr;
    ConnConfPtr conn_conf{};
    CloudNodePtr node{};
    EngConfPtr node_eng_conf{};
    SamplingSettingsPtr sampling_settings{};
    TabState state = TabState::UNKNOWN;
};

struct CustomCodeArgs {
    QString custom_code{};
    bool is_sql = false;
    QString sql_table_name{};
    bool run_on_node = false;
};

class WSTab : public Tab {
    Q_OBJECT

public:
    // Throws std::invalid_argument without a connection configuration, or without a node for a
    // source other than a local file or in-memory data.
    explicit WSTab(const WSTabArgs &args);

    // Copies "initial_steps", "replacing_current_tab_id" and "replicate" from the request, then
    // loads; the load ends on the next turn of the event loop.
    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;
    void save(const QString &mode = QStringLiteral("save")) override;
    void copy() override;
    std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>>
    get_tab_name_right_click_actions() override;
    void delete_() override;
    bool has_changes() override;
    void set_tab_name(const QString &tab_name) override;

    virtual QStringList get_selected_columns(bool err_if_not_selected = true, bool visible_column_needed = true);
    virtual void on_delete_column();
    virtual void apply_custom_code(const CustomCodeArgs &args);

    std::shared_ptr<StandinWorksheetManager> wsm;
    ConnConfPtr conn_conf;
    CloudNodePtr node;
    EngConfPtr node_eng_conf;
    SamplingSettingsPtr sampling_settings;
    StepListPtr initial_steps;
    std::optional<int> replacing_current_tab_id;
    bool replicate = false;

protected:
    void _create_actions() override {}
    void _create_widgets() override;
    void _load_finished(bool success);
    void _send_replace_finished_signal(bool success);

    QPointer<QLabel> _info_label;
};

}  // namespace vantrel
