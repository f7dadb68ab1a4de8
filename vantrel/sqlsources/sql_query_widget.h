#pragma once
// SQLQueryWidget: the query panel of the database explorers, an SQL editor above the "Run Query"
// button. It only builds its widgets; the explorer fills and reads the editor and connects the
// button. GUI thread.

#include <QWidget>

#include "browsebase/explore_task.h"
#include "vantrelcore/conn/conn_conf.h"

class QPushButton;
class QVBoxLayout;

namespace vantrel {

class VTLSQLTextEdit;

class SQLQueryWidget : public QWidget {
public:
    static constexpr int QUERY_BOX_MAX_WIDTH = 800;
    static constexpr int QUERY_BOX_MAX_HEIGHT = 150;

    SQLQueryWidget(QWidget *parent, vantrelcore::ConnConfPtr conn_conf, ExploreTaskPtr explore_task,
                   Qt::WindowFlags flags = {});

    // Kept for the owner; the panel does not read them.
    vantrelcore::ConnConfPtr conn_conf;
    ExploreTaskPtr explore_task;
    QVBoxLayout *vertical_layout = nullptr;
    VTLSQLTextEdit *sql_query_text_edit = nullptr;
    QPushButton *run_query_button = nullptr;
};

}  // namespace vantrel
