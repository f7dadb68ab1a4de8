// The boxes of a database explorer: building, showing and hiding them, the sample query and the
// query run.
#include "sqlsources/relational_explorer.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "commonwidgets/vtl_sql_text_edit.h"
#include "foldbox/collapsible_box.h"
#include "peekpanel/preview_manager.h"
#include "runtimecontext/app_state.h"
#include "runtimecontext/thread_manager.h"
#include "sqlsources/relational_widget.h"
#include "sqlsources/sql_query_widget.h"
#include "sqlsources/test_relational_conn_thread.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

RelationalExplorer::RelationalExplorer(const ExplorerArgs &args, ConnConfClass conn_conf_class)
    : IExploreConnections(args), conn_conf_class(std::move(conn_conf_class))
{
    conn_conf = this->conn_conf_class.make({.bypass_validation = true});
}

RelationalExplorer::~RelationalExplorer()
{
    // A test still waiting for its node must not outlive us unattended: the thread manager stops
    // it or keeps it until it ends; its finish handler no longer reaches this explorer.
    if (test_relational_conn_thread && test_relational_conn_thread->isRunning() && runtimecontext &&
        runtimecontext->thread_manager)
        runtimecontext->thread_manager->kill_thread(test_relational_conn_thread);
}

void RelationalExplorer::create_widgets_and_event_handlers()
{
    if (widget_box)
        return;
    // The explore tab asks every explorer for its name first. Refused with an error rather than
    // asserted, so that a release build cannot title the box with no name.
    if (!name)
        throw vantrelcore::VTLError(QStringLiteral("The explorer's name must be known before its widgets are built"));

    widget_box = new CollapsibleBox(parent_widget, get_name() + QStringLiteral(" Connection"));
    widget = new RelationalWidget(parent_widget, conn_conf);
    // The form's widgets move with its layout into the box; the emptied form widget stays out of sight.
    widget_box->setContentLayout(widget->layout());
    widget->hide();
    parent_v_layout->insertWidget(0, widget_box, 0, Qt::AlignTop);

    sql_query_widget_box = new CollapsibleBox(parent_widget, QStringLiteral("SQL Query"));
    sql_query_widget = new SQLQueryWidget(parent_widget, conn_conf, explore_task);
    sql_query_widget->setObjectName(QStringLiteral("sql_query_widget"));
    sql_query_widget->sql_query_text_edit->setPlainText(get_sample_sql());
    sql_query_v_layout = new QVBoxLayout();
    sql_query_v_layout->setObjectName(QStringLiteral("navigate_v_layout"));
    sql_query_v_layout->setContentsMargins(15, 5, 10, 0);
    sql_query_v_layout->addWidget(sql_query_widget);
    sql_query_widget_box->setContentLayout(sql_query_v_layout);
    parent_v_layout->insertWidget(1, sql_query_widget_box, 1, Qt::AlignTop);

    connect(widget->ui.test_connection_button, &QPushButton::clicked, this, &RelationalExplorer::_on_test_connection);
    connect(sql_query_widget->run_query_button, &QPushButton::clicked, this, &RelationalExplorer::_on_run_query);
}

void RelationalExplorer::display()
{
    if (!widget_box)
        create_widgets_and_event_handlers();
    preview_manager->display_start();
    widget_box->show();
    widget_box->expand_layout();
    switch (explore_task ? explore_task->mode : ExploreMode{}) {
    case ExploreMode::LOAD:
    case ExploreMode::SELECT_PATH:
        sql_query_widget_box->show();
        sql_query_widget_box->expand_layout();
        widget->ui.target_table_label->hide();
        widget->ui.target_table_line_edit->hide();
        break;
    case ExploreMode::SAVE:
        sql_query_widget_box->hide();
        widget->ui.target_table_label->show();
        widget->ui.target_table_line_edit->show();
        widget->ui.target_table_line_edit->setText(QStringLiteral("table_") +
                                                   QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd_HHmmss")));
        break;
    default:
        logger.warning(QStringLiteral("Unhandled Explore mode!"));
        break;
    }
}

void RelationalExplorer::hide()
{
    preview_manager->hide();
    if (widget_box) {
        widget_box->collapse_layout();
        widget_box->hide();
    }
    if (sql_query_widget_box) {
        sql_query_widget_box->collapse_layout();
        sql_query_widget_box->hide();
    }
}

void RelationalExplorer::on_delete()
{
    throw vantrelcore::VTLError(QStringLiteral("delete operation is not supported for relational explorers"));
}

QString RelationalExplorer::get_sample_sql(const std::optional<QString> &table_name, std::optional<int> total_rows) const
{
    return QStringLiteral("select * \nfrom ") + table_name.value_or(DEFAULT_TABLE_NAME) +
           QStringLiteral(" \n-- where col1 > 1 and col2 > 2 \nlimit ") +
           QString::number(total_rows.value_or(DEFAULT_TOTAL_ROWS));
}

void RelationalExplorer::_on_run_query()
{
    logger.debug(QStringLiteral("Query: ") + sql_query_widget->sql_query_text_edit->toPlainText());
    get_preview_data();
}

}  // namespace vantrel
