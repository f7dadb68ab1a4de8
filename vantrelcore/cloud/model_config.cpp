#include "vantrelcore/cloud/model_config.h"

#include "vantrelcore/core_def.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vantrelcore {

namespace {

QVariant opt(const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant opt(const std::optional<qint64> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant opt(const std::optional<double> &v) { return v ? QVariant(*v) : QVariant(); }

bool present(const QVariantMap &d, const char *key)
{
    const QVariant v = d.value(QLatin1String(key));
    return v.isValid() && !v.isNull();
}

std::optional<QString> opt_text(const QVariantMap &d, const char *key)
{
    return present(d, key) ? std::optional<QString>(d.value(QLatin1String(key)).toString()) : std::nullopt;
}

std::optional<qint64> opt_int(const QVariantMap &d, const char *key)
{
    return present(d, key) ? std::optional<qint64>(d.value(QLatin1String(key)).toLongLong()) : std::nullopt;
}

std::optional<double> opt_double(const QVariantMap &d, const char *key)
{
    return present(d, key) ? std::optional<double>(d.value(QLatin1String(key)).toDouble()) : std::nullopt;
}

}  // namespace

bool ModelConfig::is_complete() const
{
    return state == CoreDef::MODEL_STATE_COMPLETED;
}

QVariantMap ModelConfig::to_dict() const
{
    return {
        {QStringLiteral("model_name"), model_name},
        {QStringLiteral("model_desc"), opt(model_desc)},
        {QStringLiteral("target"), target},
        {QStringLiteral("problem_type"), problem_type},
        {QStringLiteral("re_sample_size"), re_sample_size},
        {QStringLiteral("build_full_fledged"), build_full_fledged},
        {QStringLiteral("build_for_excel"), build_for_excel},
        {QStringLiteral("excel_rows_to_export"), opt(excel_rows_to_export)},
        {QStringLiteral("limit_to_models"), opt(limit_to_models)},
        {QStringLiteral("node_name"), opt(node_name)},
        {QStringLiteral("node_instance_id"), opt(node_instance_id)},
        {QStringLiteral("log_experiments"), log_experiments},
        {QStringLiteral("log_exp_name"), opt(log_exp_name)},
        {QStringLiteral("log_db_conn_str"), opt(log_db_conn_str)},
        {QStringLiteral("log_artifacts_url"), opt(log_artifacts_url)},
        {QStringLiteral("sensitive_features"), sensitive_features},
        {QStringLiteral("explain"), explain},
        {QStringLiteral("user_name"), user_name},
        {QStringLiteral("use_gpu"), use_gpu},
        {QStringLiteral("state"), state},
        {QStringLiteral("percent_complete"), percent_complete},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("errors"), errors},
        {QStringLiteral("excel_errors"), excel_errors},
        {QStringLiteral("score"), opt(score)},
        {QStringLiteral("excel_score"), opt(excel_score)},
        {QStringLiteral("best_algorithm"), best_algorithm},
        {QStringLiteral("short_model_name"), short_model_name},
        {QStringLiteral("version_name"), version_name},
        {QStringLiteral("model_dir"), model_dir},
        {QStringLiteral("model_signature_json"), model_signature_json},
        {QStringLiteral("feature_importances"), feature_importances},
        {QStringLiteral("fairness_scores"), fairness_scores},
        {QStringLiteral("log_exp_id"), log_exp_id},
        {QStringLiteral("log_exp_full_final_run_id"), log_exp_full_final_run_id},
        {QStringLiteral("log_exp_excel_final_run_id"), log_exp_excel_final_run_id},
    };
}

ModelConfig ModelConfig::from_dict(const QVariantMap &d)
{
    const auto text = [&d](const char *key) { return d.value(QLatin1String(key)).toString(); };
    const auto flag = [&d](const char *key, bool fallback) { return d.value(QLatin1String(key), fallback).toBool(); };
    ModelConfig c;
    c.model_name = text("model_name");
    c.model_desc = opt_text(d, "model_desc");
    c.target = text("target");
    c.problem_type = text("problem_type");
    c.re_sample_size = d.value(QStringLiteral("re_sample_size")).toLongLong();
    c.build_full_fledged = flag("build_full_fledged", true);
    c.build_for_excel = flag("build_for_excel", false);
    c.excel_rows_to_export = opt_int(d, "excel_rows_to_export");
    c.limit_to_models = opt_text(d, "limit_to_models");
    c.node_name = opt_text(d, "node_name");
    c.node_instance_id = opt_text(d, "node_instance_id");
    c.log_experiments = flag("log_experiments", false);
    c.log_exp_name = opt_text(d, "log_exp_name");
    c.log_db_conn_str = opt_text(d, "log_db_conn_str");
    c.log_artifacts_url = opt_text(d, "log_artifacts_url");
    c.sensitive_features = text("sensitive_features");
    c.explain = flag("explain", false);
    c.user_name = text("user_name");
    c.use_gpu = flag("use_gpu", false);
    c.state = text("state");
    c.percent_complete = d.value(QStringLiteral("percent_complete")).toInt();
    c.summary = text("summary");
    c.errors = text("errors");
    c.excel_errors = text("excel_errors");
    c.score = opt_double(d, "score");
    c.excel_score = opt_double(d, "excel_score");
    c.best_algorithm = text("best_algorithm");
    c.short_model_name = text("short_model_name");
    c.version_name = text("version_name");
    c.model_dir = text("model_dir");
    c.model_signature_json = text("model_signature_json");
    c.feature_importances = d.value(QStringLiteral("feature_importances")).toMap();
    c.fairness_scores = d.value(QStringLiteral("fairness_scores")).toMap();
    c.log_exp_id = text("log_exp_id");
    c.log_exp_full_final_run_id = text("log_exp_full_final_run_id");
    c.log_exp_excel_final_run_id = text("log_exp_excel_final_run_id");
    return c;
}

QString ModelConfig::to_json() const
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(to_dict())).toJson(QJsonDocument::Compact));
}

ModelConfig ModelConfig::from_json(const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isObject() ? from_dict(doc.object().toVariantMap()) : ModelConfig{};
}

}  // namespace vantrelcore
