// Reading the connection form into a configuration, and the connection test.
#include "sqlsources/relational_explorer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include "alertbox/msg_box.h"
#include "commonwidgets/vtl_sql_text_edit.h"
#include "sqlsources/relational_widget.h"
#include "sqlsources/sql_query_widget.h"
#include "sqlsources/test_relational_conn_thread.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

std::pair<QString, QString> RelationalExplorer::update_conn_conf()
{
    QVariantMap fields_dict;
    for (const QLineEdit *line_edit : widget->ui.dynamic_field_line_edits)
        fields_dict.insert(line_edit->property(RelationalWidgetBase::FIELD_NAME_PROPERTY).toString(), line_edit->text());
    fields_dict.insert(QStringLiteral("sql_query"), sql_query_widget->sql_query_text_edit->toPlainText());
    // The destination table is read in every mode, also while its row is hidden, and is part of
    // what gets validated: it must be a plain table name.
    const QString target_table_name = widget->ui.target_table_line_edit->text();
    if (!target_table_name.isEmpty())
        fields_dict.insert(QStringLiteral("target_table_name"), target_table_name);

    ConnConfPtr new_conn_conf = conn_conf_class.make({.values = fields_dict, .bypass_validation = true});
    auto [field_name, error_msg] = new_conn_conf->validate(false);

    // A name without a visible name stays as validation gave it: a field without form metadata
    // or with an empty visible name, or a name that is no field's (such as a sampling value).
    QString visible_field_name = field_name;
    for (const vantrelcore::ConnConfField &field : conn_conf->fields()) {
        if (field.name != field_name)
            continue;
        const std::optional<vantrelcore::UIMap> ui_map = field.ui_map();
        if (!ui_map)
            continue;
        if (!ui_map->visible_name.isEmpty())
            visible_field_name = ui_map->visible_name;
        break;
    }
    // The destination table has no metadata row of its own; name it as its label does.
    if (visible_field_name == QLatin1String("target_table_name"))
        visible_field_name = QStringLiteral("Destination Table Name");

    if (!error_msg.isEmpty())
        return {visible_field_name, error_msg};
    conn_conf = new_conn_conf;
    return {QString(), QString()};
}

std::pair<ConnConfPtr, QString> RelationalExplorer::get_conn_conf()
{
    const auto [visible_field_name, error_msg] = update_conn_conf();
    if (error_msg.isEmpty())
        return {conn_conf, QString()};
    const QString message = visible_field_name + QStringLiteral(" field is not valid.\nError: ") + error_msg;
    alertbox->error({.msg = message, .user_error = true});
    return {nullptr, message};
}

void RelationalExplorer::_on_test_connection()
{
    logger.debug(QStringLiteral("Testing connection for ") + name.value_or(QString()));
    QPushButton *button = widget->ui.test_connection_button;
    button->setEnabled(false);
    // Every way out before the job runs, errors included, gives the button back.
    auto enable_again = qScopeGuard([button = QPointer<QPushButton>(button)] {
        if (button)
            button->setEnabled(true);
    });
    const auto [tested_conn_conf, error_msg] = get_conn_conf();
    if (!error_msg.isEmpty())
        return;
    const std::shared_ptr<vantrelcore::WebSocketClient> webs_client = get_explore_webs_client();
    if (!webs_client)
        return;
    auto *job = new TestRelationalConnThread(parent_widget, runtimecontext, api_manager, webs_client, tested_conn_conf,
                                             [self = QPointer<RelationalExplorer>(this)] {
                                                 if (self)
                                                     self->_on_test_connection_finished();
                                             });
    test_relational_conn_thread = job;
    job->start();
    enable_again.dismiss();
}

void RelationalExplorer::_on_test_connection_finished()
{
    QPointer<TestRelationalConnThread> job = test_relational_conn_thread;
    // Whatever happens below, the job is dropped and the button given back. The message box
    // reports its own failures and never raises, so through it this path is not reached.
    auto done = qScopeGuard([this, job] {
        test_relational_conn_thread = nullptr;
        if (job)
            job->deleteLater();
        if (widget)
            widget->ui.test_connection_button->setEnabled(true);
    });
    if (!job)
        return;
    const vantrelcore::OPResult &op_result = job->op_result;
    if (op_result.success) {
        alertbox->information(QStringLiteral("Connection Successful."));
        return;
    }
    // A node may quote the connection settings back in its error; the typed secrets are masked.
    alertbox->error({.msg = job->conn_conf->mask_secrets_in(QStringLiteral("Connection error.\n") + op_result.msg),
                     .details = job->conn_conf->mask_secrets_in(QStringLiteral("\n") + op_result.details),
                     .user_error = true});
}

}  // namespace vantrel
