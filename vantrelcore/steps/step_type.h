#pragma once
// Step kinds and step parameter keys, with the stable text names used in the dictionary
// form of a step (saved worksheets, requests to a node). Plain values: safe on any thread.

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace vantrelcore {

// The kind of a recorded step.
enum class StepType {
    LOAD,
    SAVE,
    JOIN,
    DELETE_COLUMNS,
    RENAME_COLUMN,
    CHANGE_COLUMN_TYPE,
    RUN_FILTER,
    RUN_FORMULA,
    ONE_HOT,
    CATEGORICAL_MAP,
    SPLIT_COLUMN,
    HANDLE_MISSING,
    NODE_HANDLE_MISSING_INFER,
    UPDATE_VALUES,
    RUN_CODE,
    SORT,
    GROUP_BY,
    NODE_PREDICT,
    NODE_MODEL_BUILD,
    NODE_RUN_SQL,
};

// The keys of a step's parameter dictionary.
enum class StepParam {
    CONN_CONF,
    COLUMN_LIST,
    COLUMN_NAME,
    FROM_COLUMN_NAME,
    TO_COLUMN_NAME,
    COLUMN_TYPE,
    COLUMN_PREFIX,
    COLUMN_SUFFIX,
    FILTER_EXPRESSION,
    ASCENDING_LIST,
    SPLIT_USING,
    NUMBER_OF_SPLITS,
    OLD_VALUE,
    NEW_VALUE,
    GROUP_BY_AGG_DICT,
    NEW_COLUMN_NAME,
    FORMULA_EXPRESSION,
    UDF_DEF_CODE_LIST,
    HANDLE_MISSING_TECHNIQUE,
    HANDLE_MISSING_CUSTOM_VALUE,
    RIGHT_WS_UUID,
    RIGHT_WS_NAME,
    LEFT_KEY_COLUMN_NAME,
    RIGHT_KEY_COLUMN_NAME,
    JOIN_TECHNIQUE,
    JOIN_SUFFIX_FOR_OVERLAP,
    JOIN_SUMMARY_COLUMN,
    NODE_ENG_CONF,
    CODE_BLOCK,
    CODE_BLOCK_IS_ENCODED,
    TABLE_NAME,
    NODE_MODEL_MLFLOW_TRACKING_URI,
    NODE_MODEL_MLFLOW_MODEL_URI,
    NODE_MODEL_CONF_PATH,
    MODEL_CONF,
    // The text of a model configuration file (".conf") read on this computer: it travels with
    // its NODE_PREDICT step, since the node opens no path outside its own home.
    NODE_MODEL_CONF_TEXT,
};

inline size_t qHash(StepType key, size_t seed = 0) noexcept { return ::qHash(static_cast<int>(key), seed); }
inline size_t qHash(StepParam key, size_t seed = 0) noexcept { return ::qHash(static_cast<int>(key), seed); }

// Helpers of StepType (an enum class cannot carry members).
struct StepTypes {
    // Every kind, in declaration order.
    static const QList<StepType> &all();
    // The stable text name ("SORT") and back; an unknown name gives no value.
    static QString name(StepType type);
    static std::optional<StepType> from_name(const QString &name);
    // True for a kind that loads data (LOAD).
    static bool is_load_step(StepType type);
    // True for a kind that only a cloud node can run.
    static bool is_node_only(StepType type);
};

// Helpers of StepParam.
struct StepParams {
    static const QList<StepParam> &all();
    static QString name(StepParam param);
    static std::optional<StepParam> from_name(const QString &name);
};

}  // namespace vantrelcore
