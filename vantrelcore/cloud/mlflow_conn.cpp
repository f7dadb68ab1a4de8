#include "vantrelcore/cloud/mlflow_conn.h"

#include "vantrelcore/conf/core_conf.h"

namespace vantrelcore {

QString MlflowConn::without_password(const QString &conn_text)
{
    const qsizetype scheme_end = conn_text.indexOf(QStringLiteral("://"));
    if (scheme_end <= 0)
        return conn_text;
    const qsizetype start = scheme_end + 3;
    // The credentials end at the last "@" before a query: a password may itself hold "/" or "@".
    const qsizetype query = conn_text.indexOf(QLatin1Char('?'), start);
    const qsizetype at = conn_text.lastIndexOf(QLatin1Char('@'), query < 0 ? -1 : query - 1);
    if (at < start)
        return conn_text;
    const qsizetype colon = conn_text.indexOf(QLatin1Char(':'), start);
    if (colon < 0 || colon > at || conn_text.mid(start, colon - start).contains(QLatin1Char('/')))
        return conn_text;
    return conn_text.left(colon) + conn_text.mid(at);
}

QString MlflowConn::for_sending(const QString &recorded)
{
    const QString configured = core_conf_glbl.mlflow.db_conn_str;
    if (!configured.isEmpty() && recorded == without_password(configured))
        return configured;
    return recorded;
}

namespace {

QList<Step> with_tracking_address(const QList<Step> &step_list, QString (*change)(const QString &))
{
    QList<Step> changed = step_list;
    for (Step &step : changed)
        if (step.step_type == StepType::NODE_PREDICT && step.has(StepParam::NODE_MODEL_MLFLOW_TRACKING_URI))
            step.step_params[StepParam::NODE_MODEL_MLFLOW_TRACKING_URI] =
                change(step.param(StepParam::NODE_MODEL_MLFLOW_TRACKING_URI).toString());
    return changed;
}

}  // namespace

QList<Step> MlflowConn::steps_for_sending(const QList<Step> &step_list)
{
    return with_tracking_address(step_list, &MlflowConn::for_sending);
}

QList<Step> MlflowConn::steps_as_recorded(const QList<Step> &step_list)
{
    return with_tracking_address(step_list, &MlflowConn::without_password);
}

}  // namespace vantrelcore
