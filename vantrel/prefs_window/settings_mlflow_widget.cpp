#include "prefs_window/settings_mlflow_widget.h"

#include "vantrelcore/core_def.h"

#include <QFocusEvent>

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
    // A value never stored (null) leaves its field as it is: the form's empty field with its
    // example on a fresh page, or whatever the field holds when the page is shown again.
    if (!core_conf.mlflow.db_conn_str.isNull()) {
        _db_conn_str = core_conf.mlflow.db_conn_str;
        _show_db_conn_str(ui.db_connection_str_line_edit->hasFocus());
    }
    if (!core_conf.mlflow.artifacts_uri.isNull())
        ui.s3_uri_line_edit->setText(core_conf.mlflow.artifacts_uri);
}

void SettingsMlflowWidget::save()
{
    // A field left empty saves the empty text: a value that was never stored (null) is not
    // carried back through the form as null.
    const auto as_saved = [](const QString &text) { return text.isNull() ? QStringLiteral("") : text; };
    core_conf.mlflow.db_conn_str = as_saved(_db_conn_str);
    core_conf.mlflow.artifacts_uri = as_saved(ui.s3_uri_line_edit->text());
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
    // The field's own context menu takes the focus only while it is open, and its Paste, Delete
    // or Select All act on the field's text: masked meanwhile, they would edit "****" into the
    // real text and lose the password. So a popup keeps the field as it is.
    if (watched == ui.db_connection_str_line_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        _show_db_conn_str(event->type() == QEvent::FocusIn);
    // A drop edits the field without giving it the focus: onto the masked text it would store
    // "****" in place of the password, so the masked field takes no drops.
    if (watched == ui.db_connection_str_line_edit && !_in_clear &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
         event->type() == QEvent::Drop)) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsMlflowWidget::_show_db_conn_str(bool in_clear)
{
    _in_clear = in_clear;
    ui.db_connection_str_line_edit->setText(in_clear ? _db_conn_str : masked(_db_conn_str));
}

}  // namespace vantrel
