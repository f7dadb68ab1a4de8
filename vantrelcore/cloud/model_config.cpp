#include "vantrelcore/cloud/model_config.h"

namespace vantrelcore {

bool ModelConfig::is_complete() const
{
    return state == QLatin1String("COMPLETED") || state == QLatin1String("FAILED");
}

QVariantMap ModelConfig::to_dict() const
{
    return {{QStringLiteral("name"), name},           {QStringLiteral("state"), state},
            {QStringLiteral("progress"), progress},   {QStringLiteral("summary"), summary},
            {QStringLiteral("model_dir"), model_dir}, {QStringLiteral("settings"), settings}};
}

ModelConfig ModelConfig::from_dict(const QVariantMap &dict)
{
    ModelConfig c;
    c.name = dict.value(QStringLiteral("name")).toString();
    c.state = dict.value(QStringLiteral("state")).toString();
    c.progress = dict.value(QStringLiteral("progress")).toInt();
    c.summary = dict.value(QStringLiteral("summary")).toString();
    c.model_dir = dict.value(QStringLiteral("model_dir")).toString();
    c.settings = dict.value(QStringLiteral("settings")).toMap();
    return c;
}

}  // namespace vantrelcore
