/*
 * Keeps the values of a connection configuration by field name, checks them and turns them into
 * texts and dictionaries. The field table handed over by the subclass drives all of this: it gives
 * the defaults, the conversion in set_value(), the checks in validate() and the masking of
 * secrets. The worksheet id and the sampling settings are plain members outside that table, so
 * each method treats them separately. Concrete constructors call _apply() last, because validation
 * calls the virtual _validate_kind().
 */
#include "vantrelcore/conn/conn_conf.h"

#include "vantrelcore/core_def.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/sampling/sampling_settings.h"

#include <QStringList>
#include <mutex>

namespace vantrelcore {

namespace {

const QString kConnType = QStringLiteral("conn_type");
const QString kFriendlyDesc = QStringLiteral("friendly_desc");
const QString kWsUuid = QStringLiteral("ws_uuid");
const QString kSamplingMethod = QStringLiteral("sampling_method");
const QString kSampleSize = QStringLiteral("sample_size");
const QString kSampleSizeApp = QStringLiteral("sample_size_app");

bool is_none(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Reads a row count; a missing value or a blank text means that no size is set. The text " 500 "
// gives 500, while "12a" throws. Zero and negative numbers pass here and are refused by
// validate().
std::optional<qint64> to_size(const QVariant &v, const QString &key)
{
    if (is_none(v) || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
    if (!ok)
        throw VTLError(QStringLiteral("The field \"%1\" must be a whole number.").arg(key));
    return n;
}

// A missing size becomes an invalid QVariant, which to_size() reads back as missing.
QVariant from_size(const std::optional<qint64> &v)
{
    return v ? QVariant(*v) : QVariant();
}

}  // namespace

// Only the address of the field table is kept, so the table must outlive this object and its
// copies. Every declared field gets an entry in _values here, which lets the other methods look
// values up without checking for presence.
ConnConf::ConnConf(VTLConn conn_type_, const QList<ConnConfField> &fields) : conn_type(conn_type_), _fields(&fields)
{
    register_meta_types();
    for (const ConnConfField &f : fields)
        _values.insert(f.name, f.default_value());
}

ConnConf::~ConnConf() = default;

void ConnConf::register_meta_types()
{
    static std::once_flag once;
    // Qt accepts one converter for a pair of types, and constructors may run on several threads,
    // so the registration is guarded. A null pointer converts to an empty map.
    std::call_once(once, [] {
        QMetaType::registerConverter<ConnConfPtr, QVariantMap>([](const ConnConfPtr &conf) {
            return conf ? conf->to_dict(false) : QVariantMap();
        });
    });
}

const ConnConfField *ConnConf::field(const QString &name) const
{
    for (const ConnConfField &f : *_fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

// Declared fields are looked up before the common keys. A missing sampling method or size comes
// back as an invalid QVariant, not as an empty text or 0.
QVariant ConnConf::value(const QString &name) const
{
    if (field(name))
        return _values.value(name);
    if (name == kWsUuid)
        return ws_uuid;
    if (name == kSamplingMethod)
        return sampling_method.isNull() ? QVariant() : QVariant(sampling_method);
    if (name == kSampleSize)
        return from_size(sample_size);
    if (name == kSampleSizeApp)
        return from_size(sample_size_app);
    throw VTLError(QStringLiteral("A %1 connection configuration has no field \"%2\".")
                       .arg(VTLConnNames::get_name(conn_type), name));
}

void ConnConf::set_value(const QString &name, const QVariant &v)
{
    if (const ConnConfField *f = field(name)) {
        switch (f->kind) {
        case ConnFieldKind::TEXT_LIST: {
            if (is_none(v)) {
                _values.insert(name, QStringList());
            } else if (v.typeId() == QMetaType::QString) {
                // A single text is taken as a list of one item. An empty text becomes an empty
                // list, not a list with one empty item, so that a required list still counts as
                // missing.
                _values.insert(name, v.toString().isEmpty() ? QStringList() : QStringList{v.toString()});
            } else if (v.canConvert<QStringList>()) {
                _values.insert(name, v.toStringList());
            } else {
                throw VTLError(QStringLiteral("The field \"%1\" must be a list of texts.").arg(f->visible_name()));
            }
            return;
        }
        case ConnFieldKind::TEXT:
        case ConnFieldKind::PORT:
            if (is_none(v)) {
                _values.insert(name, QString(""));
                return;
            }
            if (!v.canConvert<QString>() || v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QVariantMap)
                throw VTLError(QStringLiteral("The field \"%1\" must be a text.").arg(f->visible_name()));
            // Numbers are accepted and kept as text: a port given as 3306 is stored as "3306". Its
            // range is checked only in validate(), so a form can hold an unfinished entry.
            _values.insert(name, v.toString());
            return;
        }
    }
    // Each case above returns or throws, so the common keys come into play for names that no
    // declared field has taken.
    if (name == kWsUuid) {
        ws_uuid = is_none(v) ? QString() : v.toString();
    } else if (name == kSamplingMethod) {
        sampling_method = is_none(v) ? QString() : v.toString();
    } else if (name == kSampleSize) {
        sample_size = to_size(v, name);
    } else if (name == kSampleSizeApp) {
        sample_size_app = to_size(v, name);
    } else if (name == kConnType) {
        // Accepted when it names this kind, so that a dictionary form can be applied.
        const auto named = VTLConns::from_text(v.toString());
        // The type is fixed at construction, so the dictionary form of another kind is refused,
        // not converted.
        if (named != conn_type)
            throw VTLError(QStringLiteral("A %1 connection configuration cannot take the connection type \"%2\".")
                               .arg(VTLConnNames::get_name(conn_type), v.toString()));
    } else if (name == kFriendlyDesc) {
        // Derived text of the dictionary form; nothing to set.
    } else {
        throw VTLError(QStringLiteral("A %1 connection configuration has no field \"%2\".")
                           .arg(VTLConnNames::get_name(conn_type), name));
    }
}

// Applies the entries in key order. Fields not named keep their values, and when one entry throws,
// those before it stay set.
void ConnConf::set_values(const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        set_value(it.key(), it.value());
}

void ConnConf::_apply(const ConnConfArgs &args)
{
    set_values(args.values);
    // The bypass skips only the validation; an unknown name or a value of the wrong kind has
    // already thrown above.
    if (args.bypass_validation)
        return;
    const auto [name, error] = validate(false);
    if (!error.isEmpty())
        throw VTLError(QStringLiteral("Invalid %1 connection configuration: %2").arg(VTLConnNames::get_name(conn_type), error));
}

// Reports the first failure only: declared fields in table order, then the checks of the kind, the
// sampling method and the sizes. An empty result.second means valid so far, and each later stage
// runs only in that case.
std::pair<QString, QString> ConnConf::validate(bool log_error) const
{
    std::pair<QString, QString> result;
    try {
        for (const ConnConfField &f : *_fields) {
            const QVariant v = _values.value(f.name);
            const bool empty = f.kind == ConnFieldKind::TEXT_LIST ? v.toStringList().isEmpty() : v.toString().trimmed().isEmpty();
            if (f.is_required && empty) {
                result = {f.name, QStringLiteral("%1 is required.").arg(f.visible_name())};
                break;
            }
            // An optional port may stay empty. Otherwise " 3306 " passes after trimming, while
            // "0", "70000" and "33a" fail.
            if (f.kind == ConnFieldKind::PORT && !empty) {
                bool ok = false;
                const int port = v.toString().trimmed().toInt(&ok);
                if (!ok || port < 1 || port > 65535) {
                    result = {f.name, QStringLiteral("%1 must be a whole number from 1 to 65535.").arg(f.visible_name())};
                    break;
                }
            }
        }
        // The checks of the kind can rely on required fields being filled and on ports being in
        // range.
        if (result.second.isEmpty())
            result = _validate_kind();
        if (result.second.isEmpty() && !sampling_method.trimmed().isEmpty() && !SamplingTechniques::from_text(sampling_method))
            result = {kSamplingMethod, QStringLiteral("Sampling method \"%1\" is unknown: expected All, Top, Random or Bottom.")
                                           .arg(sampling_method)};
        if (result.second.isEmpty()) {
            // A size that is not set passes; a size of 0 is refused.
            for (const auto &[key, size] : {std::pair{kSampleSize, sample_size}, std::pair{kSampleSizeApp, sample_size_app}})
                if (size && *size < 1) {
                    result = {key, QStringLiteral("Sample size must be at least 1 row (got %1).").arg(*size)};
                    break;
                }
        }
    } catch (...) {
        // An exception, for instance from a subclass's _validate_kind(), becomes an error text
        // without a field name, so callers must allow for an empty name.
        result = {QString(), QStringLiteral("The configuration could not be checked: ") + Err::get_err_msg()};
    }
    if (log_error && !result.second.isEmpty()) {
        // A failure to log is swallowed so that the result still reaches the caller.
        try {
            log_manager_glbl.get_logger().warning(
                QStringLiteral("%1 connection configuration not valid: %2").arg(VTLConnNames::get_name(conn_type), result.second));
        } catch (...) {
        }
    }
    return result;
}

QString ConnConf::mask_secret(const QString &secret)
{
    // An empty result lets a reader see that no secret is set, and the fixed mask does not give
    // away the length of one that is.
    return secret.isEmpty() ? QString("") : SECRET_MASK;
}

QString ConnConf::mask_secrets_in(QString text) const
{
    for (const ConnConfField &f : *_fields) {
        if (!f.is_secret)
            continue;
        const QString secret = _values.value(f.name).toString();
        // An empty search text would match at every position and scatter masks through the whole
        // text, hence the check.
        if (!secret.isEmpty())
            text.replace(secret, SECRET_MASK);
    }
    return text;
}

// Both friendly_long_desc() and to_log_text() take field values from here, so the masking is done
// in one place. A secret list is joined first and shown as a single mask.
QString ConnConf::_display_text(const ConnConfField &f) const
{
    const QVariant v = _values.value(f.name);
    const QString text = f.kind == ConnFieldKind::TEXT_LIST ? v.toStringList().join(QStringLiteral(", ")) : v.toString();
    return f.is_secret ? mask_secret(text) : text;
}

QString ConnConf::friendly_long_desc() const
{
    QStringList lines{VTLConnNames::get_name(conn_type)};
    for (const ConnConfField &f : *_fields) {
        const QString text = _display_text(f);
        // Empty fields are dropped here, whereas to_log_text() keeps them as a name with nothing
        // after the equals sign.
        if (!text.isEmpty())
            lines << QStringLiteral("%1: %2").arg(f.visible_name(), text);
    }
    return lines.join(QLatin1Char('\n'));
}

QString ConnConf::to_log_text() const
{
    QStringList parts;
    for (const ConnConfField &f : *_fields)
        parts << QStringLiteral("%1=%2").arg(f.name, _display_text(f));
    if (!ws_uuid.isEmpty())
        parts << QStringLiteral("ws_uuid=") + ws_uuid;
    // The test is for null, so a sampling method set to an empty text still shows up in the log
    // line.
    if (!sampling_method.isNull())
        parts << QStringLiteral("sampling_method=") + sampling_method;
    if (sample_size)
        parts << QStringLiteral("sample_size=%1").arg(*sample_size);
    if (sample_size_app)
        parts << QStringLiteral("sample_size_app=%1").arg(*sample_size_app);
    return QStringLiteral("%1{%2}").arg(VTLConns::name(conn_type), parts.join(QStringLiteral(", ")));
}

// Secrets are part of _values, so two configurations that differ only in a password are not equal.
bool ConnConf::equals(const ConnConf &other) const
{
    return conn_type == other.conn_type && _values == other._values;
}

// The result can be given back to set_values() of the same kind: conn_type is checked,
// friendly_desc is ignored and empty sizes stay unset. Secrets that were left out keep whatever
// value the receiving object has.
QVariantMap ConnConf::to_dict(bool include_secrets) const
{
    QVariantMap dict;
    dict.insert(kConnType, VTLConns::name(conn_type));
    dict.insert(kWsUuid, ws_uuid);
    dict.insert(kSamplingMethod, sampling_method.isNull() ? QVariant() : QVariant(sampling_method));
    dict.insert(kSampleSize, from_size(sample_size));
    dict.insert(kSampleSizeApp, from_size(sample_size_app));
    dict.insert(kFriendlyDesc, friendly_desc());
    // Declared fields are inserted last and would replace a common key of the same name, matching
    // the precedence in value().
    for (const ConnConfField &f : *_fields)
        if (include_secrets || !f.is_secret)
            dict.insert(f.name, _values.value(f.name));
    return dict;
}

}  // namespace vantrelcore
