#include "prefs_window/settings_mlflow_widget.h"

#include "vantrelcore/core_def.h"

#include <QEvent>
#include <QRegularExpression>

namespace vantrel {

SettingsMlflowWidget::SettingsMlflowWidget(QWidget *parent, runtimecontext::AppState *runtimecontext)
    : QWidget(parent), runtimecontext(runtimecontext), core_conf(vantrelcore::core_conf_glbl)
{
    ui.setupUi(this);
    ui.db_connection_str_line_edit->installEventFilter(this);
    // Typing happens only on the clear text, so the field then holds the real text.
    connect(ui.db_connection_str_line_edit, &QLineEdit::textEdited, this,
            [this](const QString &text) { _db_conn_str = text; });
    refresh_ui();
}

void SettingsMlflowWidget::refresh_ui()
{
    _db_conn_str = core_conf.mlflow.db_conn_str;
    _show_db_conn_str(ui.db_connection_str_line_edit->hasFocus());
    ui.s3_uri_line_edit->setText(core_conf.mlflow.artifacts_uri);
}

std::optional<QString> SettingsMlflowWidget::verify() const
{
    // A text that is no database address is handed to the nodes' tracking servers, which then
    // cannot start; it is refused here, while the user can still correct it.
    const QString text = _db_conn_str.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The databases an MLflow tracking store runs on, with an optional driver, then the rest of
    // the address without blanks.
    static const QRegularExpression address(
        QStringLiteral("^(postgresql|mysql|mssql|sqlite)(\\+[A-Za-z0-9_]+)?://\\S+$"));
    return address.match(text).hasMatch() ? std::nullopt : std::optional<QString>(BAD_DB_CONN_MSG);
}

void SettingsMlflowWidget::save()
{
    // Refused before anything is assigned: the dialog writes what its pages assigned even when
    // a save raised.
    if (const std::optional<QString> fault = verify())
        throw vantrelcore::VTLUserError(*fault);
    core_conf.mlflow.db_conn_str = _db_conn_str;
    core_conf.mlflow.artifacts_uri = ui.s3_uri_line_edit->text();
}

QString SettingsMlflowWidget::masked(const QString &conn_str)
{
    const qsizetype scheme_end = conn_str.indexOf(QStringLiteral("://"));
    const qsizetype user_start = scheme_end < 0 ? 0 : scheme_end + 3;
    const qsizetype at = conn_str.lastIndexOf(QLatin1Char('@'));
    if (at < user_start)
        return conn_str;
    const qsizetype colon = conn_str.indexOf(QLatin1Char(':'), user_start);
    if (colon < 0 || colon > at)
        return conn_str;
    return conn_str.left(colon + 1) + QStringLiteral("****") + conn_str.mid(at);
}

bool SettingsMlflowWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui.db_connection_str_line_edit) {
        if (event->type() == QEvent::FocusIn)
            _show_db_conn_str(true);
        else if (event->type() == QEvent::FocusOut)
            _show_db_conn_str(false);
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsMlflowWidget::_show_db_conn_str(bool in_clear)
{
    ui.db_connection_str_line_edit->setText(in_clear ? _db_conn_str : masked(_db_conn_str));
}

}  // namespace vantrel
