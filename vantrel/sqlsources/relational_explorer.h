#pragma once
// RelationalExplorer: the common base of the database explorers of the Explore tab. When its
// type is chosen it puts a connection box (the form made from its configuration class's field
// metadata) and an "SQL Query" box (the query panel with a sample query) at the top of the
// explorer area, shows them as the explore mode asks, reads and validates the form into a new
// configuration, tests the connection on the selected cloud node and runs the query as a
// preview. GUI thread; its connection test and preview jobs report back on it.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "browsebase/i_explore_connections.h"
#include "vantrelcore/conn/conn_conf.h"

class QVBoxLayout;

namespace vantrel {

class CollapsibleBox;
class RelationalWidget;
class SQLQueryWidget;
class TestRelationalConnThread;

// A connection configuration class used as a factory: builds one from keyword values.
struct ConnConfClass {
    std::function<vantrelcore::ConnConfPtr(const vantrelcore::ConnConfArgs &)> make;

    template <typename C>
    static ConnConfClass of()
    {
        return {[](const vantrelcore::ConnConfArgs &args) -> vantrelcore::ConnConfPtr {
            return std::make_shared<C>(args);
        }};
    }
};

class RelationalExplorer : public IExploreConnections {
    Q_OBJECT
public:
    ~RelationalExplorer() override;

    // Builds both boxes once; `name` must be known (get_name) by then.
    void create_widgets_and_event_handlers() override;
    void display() override;
    void hide() override;
    void refresh_ui() override {}
    void reload() override {}
    void show_ui() override {}
    void display_default_data() override {}
    void on_preview_ready(const QString &, std::optional<int64_t>) override {}
    // Relational explorers hold no keys to delete: always throws VTLError.
    void on_delete() override;

    // Reads the form into a configuration; when it is not valid, shows which field is at fault
    // and returns the message. Every success returns a new object. It is word for word the same
    // for every kind of database, so it lives here once rather than in each of the twelve
    // explorers; the protected constructor still keeps this base from being made on its own.
    std::pair<ConnConfPtr, QString> get_conn_conf() override;
    // The starting text of the query editor; a missing argument takes the explorer's own default.
    virtual QString get_sample_sql(const std::optional<QString> &table_name = std::nullopt,
                                   std::optional<int> total_rows = std::nullopt) const;
    void _on_run_query();

    // Reads the form and the query into a new configuration and keeps it when it is valid:
    // (visible name of the field at fault, error text), both null when valid.
    std::pair<QString, QString> update_conn_conf();
    void _on_test_connection();
    void _on_test_connection_finished();

    ConnConfClass conn_conf_class;
    ConnConfPtr conn_conf;
    QPointer<CollapsibleBox> widget_box;
    QPointer<RelationalWidget> widget;
    QPointer<CollapsibleBox> sql_query_widget_box;
    QPointer<TestRelationalConnThread> test_relational_conn_thread;
    QPointer<SQLQueryWidget> sql_query_widget;
    QPointer<QVBoxLayout> sql_query_v_layout;

    static inline const QString DEFAULT_TABLE_NAME = QStringLiteral("table1");
    static constexpr int DEFAULT_TOTAL_ROWS = 1000;

protected:
    RelationalExplorer(const ExplorerArgs &args, ConnConfClass conn_conf_class);
};

}  // namespace vantrel
