#pragma once
// How one dataframe column is shown in a worksheet's table: its place, whether it is hidden
// or selected, and its width. The worksheet keeps one per frame column (entry i describes frame
// column i); the worksheet tab changes them on the GUI thread. A plain record.

#include <QList>
#include <QString>

namespace vantrelcore {

class ColViewStat {
public:
    QString col_name;
    // The view column (the table model's column and the header's section) at which the frame
    // column is shown.
    int view_index = 0;
    bool is_hidden = false;
    bool is_selected = false;
    // Position in the user's selection order; -1 when not selected.
    int select_order = -1;
    // Width in pixels.
    int width = 100;
};

using ColViewStatList = QList<ColViewStat>;

}  // namespace vantrelcore
