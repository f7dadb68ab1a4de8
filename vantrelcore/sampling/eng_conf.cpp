/*
 * Turns engine names, dictionaries and stored values into engine configuration objects, and
 * objects back into dictionaries. create_or_get() accepts the widest input: it hands back an
 * object it finds and passes the other accepted forms to from_dict(), which resolves the engine
 * name, lets create() pick the subclass and then adds the scheduler address. to_dict() writes the
 * keys that from_dict() reads, so the two must change together. Input that cannot be resolved ends
 * in a VTLError.
 */
#include "vantrelcore/sampling/eng_conf.h"

#include "vantrelcore/core_def.h"

#include <QRegularExpression>

#include <mutex>

namespace vantrelcore {

namespace {
const QString kEngType = QStringLiteral("eng_type");
const QString kSchedulerAddress = QStringLiteral("scheduler_address");

// host:port or tcp://host:port, the host a name, an IPv4 address or a bracketed IPv6 address.
bool is_scheduler_address(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(?:tcp://)?(?:\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?):([0-9]{1,5})$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    const int port = match.captured(1).toInt();
    // The pattern admits at most five digits, so toInt() cannot overflow, but 0 and 70000 still
    // match it and are refused here.
    return port >= 1 && port <= 65535;
}
}  // namespace

EngConf::EngConf(VTLEng type) : eng_type(type)
{
    register_meta_types();
}

// No registration is needed here: a copy needs an existing object, and the first one came from the
// other constructor.
EngConf::EngConf(const EngConf &other) : eng_type(other.eng_type) {}

void EngConf::register_meta_types()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // A null pointer becomes an empty map, which from_dict() refuses because it names no
        // engine.
        QMetaType::registerConverter<EngConfPtr, QVariantMap>([](const EngConfPtr &conf) {
            return conf ? conf->to_dict() : QVariantMap();
        });
    });
}

QVariantMap EngConf::to_dict() const
{
    QVariantMap dict{{kEngType, VTLEngs::name(eng_type)}};
    // RapidsDaskEngConf does not derive from DaskEngConf, so the cast fails for it and no address
    // is written.
    if (const auto *dask = dynamic_cast<const DaskEngConf *>(this); dask && !dask->scheduler_address.isEmpty())
        dict.insert(kSchedulerAddress, dask->scheduler_address);
    return dict;
}

EngConfPtr EngConf::create(VTLEng eng_type)
{
    switch (eng_type) {
    case VTLEng::PANDAS:
        return std::make_shared<PandasEngConf>();
    case VTLEng::DASK:
        return std::make_shared<DaskEngConf>();
    case VTLEng::RAPIDS:
        return std::make_shared<RapidsEngConf>();
    case VTLEng::RAPIDS_DASK:
        return std::make_shared<RapidsDaskEngConf>();
    case VTLEng::SPARK:
        return std::make_shared<SparkEngConf>();
    }
    throw VTLError(QStringLiteral("Unknown engine type."));
}

EngConfPtr EngConf::from_dict(const QVariantMap &dict)
{
    const QString text = dict.value(kEngType).toString();
    if (text.isEmpty())
        throw VTLError(QStringLiteral("The engine configuration names no engine (eng_type)."));
    const auto eng = VTLEngs::from_name(text);
    if (!eng)
        throw VTLError(QStringLiteral("Unknown engine type \"%1\".").arg(text));
    EngConfPtr conf = create(*eng);
    const QString address = dict.value(kSchedulerAddress).toString().trimmed();
    // An address given with an engine other than DASK is dropped without being checked.
    if (auto *dask = dynamic_cast<DaskEngConf *>(conf.get()); dask && !address.isEmpty()) {
        if (!is_scheduler_address(address))
            throw VTLError(QStringLiteral("The Dask scheduler address \"%1\" is not of the form host:port or tcp://host:port.").arg(address));
        dask->scheduler_address = address;
    }
    return conf;
}

EngConfPtr EngConf::create_or_get(const QVariant &value)
{
    register_meta_types();
    if (value.metaType() == QMetaType::fromType<EngConfPtr>()) {
        EngConfPtr conf = value.value<EngConfPtr>();
        if (!conf)
            throw VTLError(QStringLiteral("The engine configuration is empty."));
        // The caller shares this object with the value; it is not a clone.
        return conf;
    }
    if (value.typeId() == QMetaType::QVariantMap)
        return from_dict(value.toMap());
    if (value.typeId() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return from_dict(map);
    }
    // A plain text counts as the engine name alone, so this form cannot carry a scheduler address.
    if (value.typeId() == QMetaType::QString)
        return from_dict({{kEngType, value.toString()}});
    throw VTLError(QStringLiteral("An engine configuration was expected."));
}

}  // namespace vantrelcore
