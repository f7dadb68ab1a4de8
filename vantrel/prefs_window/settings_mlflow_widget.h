#pragma once
// The body of the "Mlflow" page: the shared tracking database connection text and the S3
// artifact store address. The connection text usually carries a password: the field shows
// it masked ("user:****@host") while it has no focus and in clear only while being edited;
// the real text is kept apart and saved. GUI thread.

#include "forms/tracker_layout.h"
#include "vantrelcore/core_conf.h"

#include <QWidget>

#include <optional>

namespace runtimecontext {
class AppState;
}

namespace vantrel {

class SettingsMlflowWidget : public QWidget {
public:
    SettingsMlflowWidget(QWidget *parent, runtimecontext::AppState *runtimecontext);

    void refresh_ui();
    // Assigns the form as typed. Nothing is checked here: a connection text that no tracking
    // server can use is reported by the node that tries it.
    void save();

    // The connection text as typed (the field may show it masked).
    QString db_conn_str() const { return _db_conn_str; }
    // The text with the password between "user:" and "@" replaced by "****".
    static QString masked(const QString &conn_str);

    runtimecontext::AppState *runtimecontext = nullptr;
    vantrelcore::CoreConf &core_conf;
    Ui_SettingsMlflowConfWidget ui;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _show_db_conn_str(bool in_clear);

    QString _db_conn_str;
    // Whether the field shows _db_conn_str itself rather than its masked form.
    bool _in_clear = true;
};

}  // namespace vantrel
