#pragma once
// The graph tab over one worksheet's data: holds the data table and its column lists and shows
// which columns a graph would draw. GUI thread.

#include <QStringList>

#include "eventhub/event_types.h"
#include "tab/tab.h"

namespace vantrel {

class GraphTab : public Tab {
    Q_OBJECT

public:
    struct Args {
        int tab_id = -1;
        QString tab_name{};
        runtimecontext::AppState *runtimecontext = nullptr;
        DataFramePtr df{};
        QString parent_tab_name{};
        QStringList column_list{};
        QStringList type_list{};
        QStringList selected_col_list{};
    };
    explicit GraphTab(const Args &args);

    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;

    DataFramePtr df;
    QString parent_tab_name;
    QStringList column_list;
    QStringList type_list;
    QStringList selected_col_list;

protected:
    void _create_actions() override {}
    void _create_widgets() override;
};

}  // namespace vantrel
