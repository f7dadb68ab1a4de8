#pragma once
// A recorded step of a worksheet: its kind, its parameters and whether it runs on the cloud
// node only. A value type; copies are independent. Usable on any thread.

#include "vantrelcore/steps/step_type.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QVariant>
#include <QVariantMap>

namespace vantrelcore {

using StepParamDict = QHash<StepParam, QVariant>;

class Step {
public:
    Step() = default;
    Step(StepType step_type, StepParamDict step_params, bool run_on_node = false)
        : step_type(step_type), step_params(std::move(step_params)), run_on_node(run_on_node)
    {
    }

    StepType step_type = StepType::LOAD;
    StepParamDict step_params;
    // Set when the step must run on the cloud node instead of the local sample.
    bool run_on_node = false;

    bool has(StepParam key) const { return step_params.contains(key); }
    QVariant param(StepParam key, const QVariant &fallback = {}) const { return step_params.value(key, fallback); }

    // True when the step cannot run on the local sample: a node-only kind, the polynomial
    // interpolation of missing values, or a step marked run_on_node.
    bool is_node_only() const;

    // A one-line description for step lists and activity entries.
    QString get_friendly_name() const;

    // The dictionary form: {"step_type": "SORT", "step_params": {"COLUMN_LIST": [...]},
    // "run_on_node": false}. Parameter values are plain values (text, numbers, booleans,
    // null, lists and maps); an object value is written through its registered conversion
    // to QVariantMap.
    QVariantMap to_dict() const;
    QJsonObject to_json() const;
    // Throws VTLError naming the unknown kind or key, or a malformed entry.
    static Step from_dict(const QVariantMap &dict);
    static Step from_json(const QJsonObject &json);
    static QList<Step> list_from_dicts(const QVariantList &dicts);
    static QVariantList list_to_dicts(const QList<Step> &steps);

    // The Python code of a RUN_CODE step: CODE_BLOCK decoded when CODE_BLOCK_IS_ENCODED is
    // true. The SQL of a NODE_RUN_SQL step is always encoded. Throws VTLError on bad Base64
    // or UTF-8.
    QString decoded_code() const;
    static QString encode_code(const QString &code);
    static QString decode_code(const QString &encoded);

    // The name of the data-processing function that Python code defines: the first
    // top-level "def name(" whose name does not start with an underscore; empty when none.
    static QString get_method_name_in_code(const QString &code);
    static bool is_valid_method_name(const QString &name);

    bool operator==(const Step &other) const;
};

// True for a kind that loads data.
inline bool is_load_step(StepType type) { return StepTypes::is_load_step(type); }

// True when one of the steps can only run on a node (see Step::is_node_only).
bool has_node_only_step(const QList<Step> &steps);

}  // namespace vantrelcore
