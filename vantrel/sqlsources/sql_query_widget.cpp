/*
 * Stacks the SQL editor and the button in a vertical layout, both kept at their preferred size.
 * Everything is made in the constructor, so the public widget pointers are set as soon as the
 * panel exists.
 */
#include "sqlsources/sql_query_widget.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "commonwidgets/vtl_sql_text_edit.h"

namespace vantrel {

SQLQueryWidget::SQLQueryWidget(QWidget *parent, vantrelcore::ConnConfPtr conn_conf, ExploreTaskPtr explore_task,
                               Qt::WindowFlags flags)
    : QWidget(parent, flags), conn_conf(std::move(conn_conf)), explore_task(std::move(explore_task))
{
    QSizePolicy fixed_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fixed_policy.setHorizontalStretch(0);
    fixed_policy.setVerticalStretch(0);

    vertical_layout = new QVBoxLayout(this);
    vertical_layout->setObjectName(QStringLiteral("vertical_layout"));

    sql_query_text_edit = new VTLSQLTextEdit(this);
    sql_query_text_edit->setObjectName(QStringLiteral("sql_query_text_edit"));
    // The editor hands its widget font to its document, so the query shows in this font.
    QFont font;
    // A default-constructed font is the application's font, so a 13 point default gives a 14 point
    // query.
    font.setPointSize(font.pointSize() + 1);
    sql_query_text_edit->setFont(font);
    // One policy object serves both widgets, so the height-for-width flag is set again from each
    // widget before use.
    fixed_policy.setHeightForWidth(sql_query_text_edit->sizePolicy().hasHeightForWidth());
    sql_query_text_edit->setSizePolicy(fixed_policy);
    // The fixed policy holds the editor at its size hint, and this caps that hint at 800 by 150.
    sql_query_text_edit->setMaximumSize(QUERY_BOX_MAX_WIDTH, QUERY_BOX_MAX_HEIGHT);
    vertical_layout->addWidget(sql_query_text_edit);

    run_query_button = new QPushButton(this);
    run_query_button->setObjectName(QStringLiteral("run_query_button"));
    run_query_button->setText(QStringLiteral("Run Query"));
    fixed_policy.setHeightForWidth(run_query_button->sizePolicy().hasHeightForWidth());
    run_query_button->setSizePolicy(fixed_policy);
    vertical_layout->addWidget(run_query_button);
}

}  // namespace vantrel
