/*
 * Converts step kinds and parameter keys to and from their text names. Two constant tables, one
 * for kinds and one for parameters, are the single source: the listing functions copy their
 * values, and the lookups in both directions scan them row by row. Unmatched input does not throw;
 * it gives the text "UNKNOWN" in one direction and an empty optional in the other. Two further
 * tests classify a kind by comparing it with fixed values and do not use the tables.
 */
#include "vantrelcore/steps/step_type.h"

namespace vantrelcore {

namespace {

// Pairs a kind with its text; the pointer refers to a string literal, so an entry owns nothing and
// needs no cleanup.
struct TypeEntry {
    StepType type;
    const char *name;
};

// A new StepType needs a row here, or name() gives "UNKNOWN" for it, from_name() cannot find it
// and all() leaves it out; the compiler does not report the gap. The rows follow the enum's
// declaration order because all() returns them in table order. Changing a text breaks the reading
// of steps stored under the old one.
const TypeEntry kTypes[] = {
    {StepType::LOAD, "LOAD"},
    {StepType::SAVE, "SAVE"},
    {StepType::JOIN, "JOIN"},
    {StepType::DELETE_COLUMNS, "DELETE_COLUMNS"},
    {StepType::RENAME_COLUMN, "RENAME_COLUMN"},
    {StepType::CHANGE_COLUMN_TYPE, "CHANGE_COLUMN_TYPE"},
    {StepType::RUN_FILTER, "RUN_FILTER"},
    {StepType::RUN_FORMULA, "RUN_FORMULA"},
    {StepType::ONE_HOT, "ONE_HOT"},
    {StepType::CATEGORICAL_MAP, "CATEGORICAL_MAP"},
    {StepType::SPLIT_COLUMN, "SPLIT_COLUMN"},
    {StepType::HANDLE_MISSING, "HANDLE_MISSING"},
    {StepType::NODE_HANDLE_MISSING_INFER, "NODE_HANDLE_MISSING_INFER"},
    {StepType::UPDATE_VALUES, "UPDATE_VALUES"},
    {StepType::RUN_CODE, "RUN_CODE"},
    {StepType::SORT, "SORT"},
    {StepType::GROUP_BY, "GROUP_BY"},
    {StepType::NODE_PREDICT, "NODE_PREDICT"},
    {StepType::NODE_MODEL_BUILD, "NODE_MODEL_BUILD"},
    {StepType::NODE_RUN_SQL, "NODE_RUN_SQL"},
};

struct ParamEntry {
    StepParam param;
    const char *name;
};

// The same rules hold as for kTypes: one row per StepParam, in declaration order, with texts that
// stay fixed once they are stored.
const ParamEntry kParams[] = {
    {StepParam::CONN_CONF, "CONN_CONF"},
    {StepParam::COLUMN_LIST, "COLUMN_LIST"},
    {StepParam::COLUMN_NAME, "COLUMN_NAME"},
    {StepParam::FROM_COLUMN_NAME, "FROM_COLUMN_NAME"},
    {StepParam::TO_COLUMN_NAME, "TO_COLUMN_NAME"},
    {StepParam::COLUMN_TYPE, "COLUMN_TYPE"},
    {StepParam::COLUMN_PREFIX, "COLUMN_PREFIX"},
    {StepParam::COLUMN_SUFFIX, "COLUMN_SUFFIX"},
    {StepParam::FILTER_EXPRESSION, "FILTER_EXPRESSION"},
    {StepParam::ASCENDING_LIST, "ASCENDING_LIST"},
    {StepParam::SPLIT_USING, "SPLIT_USING"},
    {StepParam::NUMBER_OF_SPLITS, "NUMBER_OF_SPLITS"},
    {StepParam::OLD_VALUE, "OLD_VALUE"},
    {StepParam::NEW_VALUE, "NEW_VALUE"},
    {StepParam::GROUP_BY_AGG_DICT, "GROUP_BY_AGG_DICT"},
    {StepParam::NEW_COLUMN_NAME, "NEW_COLUMN_NAME"},
    {StepParam::FORMULA_EXPRESSION, "FORMULA_EXPRESSION"},
    {StepParam::UDF_DEF_CODE_LIST, "UDF_DEF_CODE_LIST"},
    {StepParam::HANDLE_MISSING_TECHNIQUE, "HANDLE_MISSING_TECHNIQUE"},
    {StepParam::HANDLE_MISSING_CUSTOM_VALUE, "HANDLE_MISSING_CUSTOM_VALUE"},
    {StepParam::RIGHT_WS_UUID, "RIGHT_WS_UUID"},
    {StepParam::RIGHT_WS_NAME, "RIGHT_WS_NAME"},
    {StepParam::LEFT_KEY_COLUMN_NAME, "LEFT_KEY_COLUMN_NAME"},
    {StepParam::RIGHT_KEY_COLUMN_NAME, "RIGHT_KEY_COLUMN_NAME"},
    {StepParam::JOIN_TECHNIQUE, "JOIN_TECHNIQUE"},
    {StepParam::JOIN_SUFFIX_FOR_OVERLAP, "JOIN_SUFFIX_FOR_OVERLAP"},
    {StepParam::JOIN_SUMMARY_COLUMN, "JOIN_SUMMARY_COLUMN"},
    {StepParam::NODE_ENG_CONF, "NODE_ENG_CONF"},
    {StepParam::CODE_BLOCK, "CODE_BLOCK"},
    {StepParam::CODE_BLOCK_IS_ENCODED, "CODE_BLOCK_IS_ENCODED"},
    {StepParam::TABLE_NAME, "TABLE_NAME"},
    {StepParam::NODE_MODEL_MLFLOW_TRACKING_URI, "NODE_MODEL_MLFLOW_TRACKING_URI"},
    {StepParam::NODE_MODEL_MLFLOW_MODEL_URI, "NODE_MODEL_MLFLOW_MODEL_URI"},
    {StepParam::NODE_MODEL_CONF_PATH, "NODE_MODEL_CONF_PATH"},
    {StepParam::MODEL_CONF, "MODEL_CONF"},
    {StepParam::NODE_MODEL_CONF_TEXT, "NODE_MODEL_CONF_TEXT"},
};

}  // namespace

const QList<StepType> &StepTypes::all()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference;
    // C++ guarantees that this initialisation runs once even when threads race for it.
    static const QList<StepType> list = [] {
        QList<StepType> l;
        for (const auto &e : kTypes)
            l << e.type;
        return l;
    }();
    return list;
}

QString StepTypes::name(StepType type)
{
    for (const auto &e : kTypes)
        if (e.type == type)
            return QString::fromLatin1(e.name);
    // "UNKNOWN" has no row in the table, so from_name() does not turn it back into a kind.
    return QStringLiteral("UNKNOWN");
}

// The match is exact and case-sensitive: "SORT" gives StepType::SORT, while "sort", " SORT" or an
// empty text gives no value.
std::optional<StepType> StepTypes::from_name(const QString &name)
{
    for (const auto &e : kTypes)
        if (name == QLatin1String(e.name))
            return e.type;
    return std::nullopt;
}

bool StepTypes::is_load_step(StepType type)
{
    return type == StepType::LOAD;
}

// The answer comes from this list and not from the name's prefix: NODE_RUN_SQL gives false. A new
// kind counts as runnable elsewhere until it is added here.
bool StepTypes::is_node_only(StepType type)
{
    return type == StepType::NODE_HANDLE_MISSING_INFER || type == StepType::NODE_PREDICT
        || type == StepType::NODE_MODEL_BUILD;
}

const QList<StepParam> &StepParams::all()
{
    static const QList<StepParam> list = [] {
        QList<StepParam> l;
        for (const auto &e : kParams)
            l << e.param;
        return l;
    }();
    return list;
}

QString StepParams::name(StepParam param)
{
    for (const auto &e : kParams)
        if (e.param == param)
            return QString::fromLatin1(e.name);
    return QStringLiteral("UNKNOWN");
}

// Exact and case-sensitive like the lookup for kinds, so a caller must handle the empty result for
// a key that this build does not know.
std::optional<StepParam> StepParams::from_name(const QString &name)
{
    for (const auto &e : kParams)
        if (name == QLatin1String(e.name))
            return e.param;
    return std::nullopt;
}

}  // namespace vantrelcore
