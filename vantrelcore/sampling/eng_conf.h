#pragma once
// Engine configurations: which data engine runs a worksheet's work on a cloud node. Each
// kind carries its engine's defaults; objects are shared as EngConfPtr and never changed
// after they are handed on, so any thread may read them.

#include "vantrelcore/sampling/vtl_eng.h"

#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace vantrelcore {

class EngConf;
using EngConfPtr = std::shared_ptr<EngConf>;

// Base of the engine configurations; one subclass per engine.
class EngConf {
public:
    virtual ~EngConf() = default;

    const VTLEng eng_type;

    // An independent copy of the same kind.
    virtual EngConfPtr clone() const = 0;
    // {"eng_type": "DASK"}, plus "scheduler_address" when a DASK configuration names one: what
    // worksheet files and node requests carry.
    QVariantMap to_dict() const;
    // "Pandas", "RAPIDS+DASK", ...
    QString friendly_desc() const { return VTLEngs::display_name(eng_type); }

    // Two configurations are equal when they name the same engine.
    bool operator==(const EngConf &other) const { return eng_type == other.eng_type; }

    // A new configuration with the engine's defaults.
    static EngConfPtr create(VTLEng eng_type);
    // From the dictionary form; throws VTLError for a missing or unknown engine or a malformed
    // scheduler address.
    static EngConfPtr from_dict(const QVariantMap &dict);
    // The object held by the value (a stored step parameter), or one made from its
    // dictionary form. Throws VTLError for anything else.
    static EngConfPtr create_or_get(const QVariant &value);
    // Lets step parameters hold an EngConfPtr and write it as its dictionary form. Runs
    // once; every constructor calls it.
    static void register_meta_types();

protected:
    explicit EngConf(VTLEng type);
    EngConf(const EngConf &other);
    EngConf &operator=(const EngConf &) = delete;
};

class PandasEngConf : public EngConf {
public:
    PandasEngConf() : EngConf(VTLEng::PANDAS) {}
    EngConfPtr clone() const override { return std::make_shared<PandasEngConf>(*this); }
};

class DaskEngConf : public EngConf {
public:
    DaskEngConf() : EngConf(VTLEng::DASK) {}
    EngConfPtr clone() const override { return std::make_shared<DaskEngConf>(*this); }

    // The existing Dask scheduler that runs the work, "host:port" or "tcp://host:port"; empty:
    // a scheduler of the node's own. from_dict() refuses any other form.
    QString scheduler_address;
};

class RapidsEngConf : public EngConf {
public:
    RapidsEngConf() : EngConf(VTLEng::RAPIDS) {}
    EngConfPtr clone() const override { return std::make_shared<RapidsEngConf>(*this); }
};

class RapidsDaskEngConf : public EngConf {
public:
    RapidsDaskEngConf() : EngConf(VTLEng::RAPIDS_DASK) {}
    EngConfPtr clone() const override { return std::make_shared<RapidsDaskEngConf>(*this); }
};

class SparkEngConf : public EngConf {
public:
    SparkEngConf() : EngConf(VTLEng::SPARK) {}
    EngConfPtr clone() const override { return std::make_shared<SparkEngConf>(*this); }
};

}  // namespace vantrelcore
