#pragma once
// Connection configurations: where a worksheet's data comes from or goes to. One subclass
// per connection type, each declaring its fields in a fixed order with their form metadata.
// Built on the GUI thread; once handed to a job or stored in a step it is not changed, so
// any thread may read it. Secrets are masked in every text form and log line.

#include "vantrelcore/conn/conn_conf_field.h"
#include "vantrelcore/conn/vtl_conn.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <utility>

namespace vantrelcore {

class ConnConf;
using ConnConfPtr = std::shared_ptr<ConnConf>;

// Keyword-style construction: field values by name (declared fields and the common keys
// ws_uuid, sampling_method, sample_size, sample_size_app). Without bypass_validation the
// new configuration is validated and construction throws VTLError when it is not valid.
struct ConnConfArgs {
    QVariantMap values{};
    bool bypass_validation = false;
};

// Base of the connection configurations.
class ConnConf {
public:
    static inline const QString SECRET_MASK = QStringLiteral("********");

    virtual ~ConnConf();

    const VTLConn conn_type;

    // The worksheet this configuration belongs to; empty when none.
    QString ws_uuid;
    // Sampling asked of the source: a technique text ("TOP", "All", ...; a null text when
    // none) and the rows to read on the node (sample_size) and into the application.
    QString sampling_method;
    std::optional<qint64> sample_size;
    std::optional<qint64> sample_size_app;

    // ---- Fields.
    // The declared fields, in declaration order.
    const QList<ConnConfField> &fields() const { return *_fields; }
    // The declared field of that name, or nullptr.
    const ConnConfField *field(const QString &name) const;
    bool has_field(const QString &name) const { return field(name) != nullptr; }
    // The value of a declared field or of a common key; throws VTLError for an unknown name.
    QVariant value(const QString &name) const;
    QString text(const QString &name) const { return value(name).toString(); }
    QStringList text_list(const QString &name) const { return value(name).toStringList(); }
    // Sets a declared field or a common key, converted to the field's kind. Throws VTLError
    // for an unknown name or a value of the wrong kind (naming the field, never the value).
    void set_value(const QString &name, const QVariant &value);
    void set_values(const QVariantMap &values);

    // ---- Validation and texts.
    // (name of the failing field, error text); an empty error text means valid. The text
    // names the field by its visible name and never quotes a secret. Never throws. With
    // log_error the failure is also logged as a warning.
    std::pair<QString, QString> validate(bool log_error = false) const;
    // A short description (a worksheet name can be made from it).
    virtual QString friendly_desc() const = 0;
    // A description with every detail a person needs to recognise the source; secrets masked.
    virtual QString friendly_long_desc() const;
    // One line for logs: the kind and every field, secrets masked.
    QString to_log_text() const;

    // ---- Copies, comparison, dictionary form.
    virtual ConnConfPtr clone() const = 0;
    // Equal when both stand for the same source: same kind and same field values; the
    // worksheet id and the sampling fields do not count.
    virtual bool equals(const ConnConf &other) const;
    bool operator==(const ConnConf &other) const { return equals(other); }
    // {"conn_type": "MYSQL", "ws_uuid": ..., "sampling_method": ..., "sample_size": ...,
    //  "sample_size_app": ..., "friendly_desc": ..., <field>: <value>, ...}. Secret fields
    // are left out unless include_secrets is set (saved worksheets leave them out; requests
    // to a node carry them).
    virtual QVariantMap to_dict(bool include_secrets = false) const;

    // The mask for a secret: SECRET_MASK, or the empty text for an empty secret.
    static QString mask_secret(const QString &secret);
    // The text with every non-empty secret value of this configuration replaced by SECRET_MASK
    // (for texts that come back from elsewhere, such as a node's error message).
    QString mask_secrets_in(QString text) const;
    // Lets step parameters hold a ConnConfPtr and write it as its dictionary form (without
    // secrets). Runs once; every constructor calls it.
    static void register_meta_types();

protected:
    ConnConf(VTLConn conn_type, const QList<ConnConfField> &fields);
    ConnConf(const ConnConf &other) = default;
    ConnConf &operator=(const ConnConf &) = delete;

    // Sets the given values, then validates unless bypassed. Called by each concrete
    // class's constructor body, once the object is complete.
    void _apply(const ConnConfArgs &args);
    // Checks of one kind, run after the common ones (required fields, ports, sampling).
    virtual std::pair<QString, QString> _validate_kind() const { return {}; }
    // The text of a field for people: masked when secret, list items joined by ", ".
    QString _display_text(const ConnConfField &f) const;

    QVariantMap _values;

private:
    const QList<ConnConfField> *_fields;
};

}  // namespace vantrelcore
