#include "vantrelcore/cloud/model_conf_parser.h"

#include "vantrelcore/core_def.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace vantrelcore {

namespace {

// A list of texts; false when the value holds anything else. With `numbers_as_text` a number
// is taken too, as its text: a model trained on a frame whose columns are numbered names its
// features 0, 1, 2 ..., and those rows show and match by that text.
bool text_list(const QJsonValue &value, QStringList &out, bool numbers_as_text = false)
{
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return false;
    for (const QJsonValue &v : value.toArray()) {
        if (numbers_as_text && v.isDouble()) {
            // An integer stays without a fraction: 5, not 5.0.
            out << v.toVariant().toString();
            continue;
        }
        if (!v.isString())
            return false;
        out << v.toString();
    }
    return true;
}

// A contact may be written as a number (a telephone number, say) or any other JSON value: it is
// kept as its text rather than dropped. Null or missing means no contact.
QString any_as_text(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // An integer stays without a fraction: 5551234, not 5.551234e+06.
        return value.toVariant().toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

}  // namespace

ModelConfParser::ModelConfParser(const QString &path, const QString &text) : path(path)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        _parse_error = QStringLiteral("it is not valid JSON (%1 at character %2)").arg(error.errorString()).arg(error.offset);
        return;
    }
    if (!doc.isObject()) {
        _parse_error = QStringLiteral("it is not a JSON object");
        return;
    }
    const QJsonObject o = doc.object();
    name = o.value(QStringLiteral("name")).toString();
    desc = o.value(QStringLiteral("desc")).toString();
    contact = any_as_text(o.value(QStringLiteral("contact")));
    predicted_label_name = o.value(QStringLiteral("predicted_label_name")).toString();
    model_dir = o.value(QStringLiteral("model_dir")).toString();
    if (!text_list(o.value(QStringLiteral("features_list")), features_list, true))
        _parse_error = QStringLiteral("its features_list is not a list of texts");
    else if (!text_list(o.value(QStringLiteral("features_help_list")), features_help_list))
        _parse_error = QStringLiteral("its features_help_list is not a list of texts");
}

QString ModelConfParser::verify_model_conf() const
{
    if (!_parse_error.isEmpty())
        return _parse_error;
    if (name.trimmed().isEmpty())
        return QStringLiteral("it names no model (name)");
    if (features_list.isEmpty())
        return QStringLiteral("it lists no features (features_list)");
    QSet<QString> seen;
    for (const QString &feature : features_list) {
        if (feature.isEmpty())
            return QStringLiteral("a feature has no name");
        if (seen.contains(feature))
            return QStringLiteral("the feature %1 is listed twice").arg(feature);
        seen.insert(feature);
    }
    if (features_help_list.size() > features_list.size())
        return QStringLiteral("it has more feature help texts than features");
    // The store's layout: models/<short name>/<version>, nothing that leads elsewhere.
    const QStringList parts = model_dir.split(QLatin1Char('/'));
    const bool in_store = parts.size() == 3 && parts.first() == CoreDef::MODELS_DIR
        && !parts.contains(QString()) && !parts.contains(QStringLiteral(".")) && !parts.contains(QStringLiteral(".."));
    if (!in_store)
        return QStringLiteral("its model_dir does not name a model of the node's store");
    return {};
}

QString ModelConfParser::to_json() const
{
    const QJsonObject o{{QStringLiteral("name"), name},
                        {QStringLiteral("desc"), desc},
                        {QStringLiteral("contact"), contact},
                        {QStringLiteral("predicted_label_name"), predicted_label_name},
                        {QStringLiteral("features_list"), QJsonArray::fromStringList(features_list)},
                        {QStringLiteral("features_help_list"), QJsonArray::fromStringList(features_help_list)},
                        {QStringLiteral("model_dir"), model_dir}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
}

}  // namespace vantrelcore
