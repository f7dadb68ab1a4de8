#pragma once
// Makes connection configurations of any kind: from a connection type and field values
// (the generic form code of the database explorers), or from a stored step parameter.
// Usable on any thread.

#include "vantrelcore/conn/conn_conf.h"

#include <QVariant>

namespace vantrelcore {

class ConnConfFactory {
public:
    // A new configuration of the kind; throws VTLError for an unknown field or, unless
    // args.bypass_validation is set, an invalid configuration.
    static ConnConfPtr create(VTLConn conn_type, const ConnConfArgs &args = {.bypass_validation = true});
    // The declared fields of a kind, in declaration order.
    static const QList<ConnConfField> &fields(VTLConn conn_type);
    // The configuration a stored value stands for: a ConnConfPtr is returned as it is; a
    // dictionary form (QVariantMap or QVariantHash, as to_dict writes it) becomes a new
    // configuration, not validated (saved forms may leave their secrets out). Throws
    // VTLError for an empty value, a missing or unknown connection type, an unknown field,
    // or anything else.
    static ConnConfPtr create_or_get(const QVariant &value);
    static ConnConfPtr create_or_get(const QVariantMap &dict);
    static ConnConfPtr create_or_get(const ConnConfPtr &conf);
};

}  // namespace vantrelcore
