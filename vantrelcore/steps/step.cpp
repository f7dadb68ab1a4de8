/*
 * Turns recorded steps into dictionaries, JSON and one-line descriptions, and reads them back. On
 * the way out to_dict sends each parameter through to_plain, which reduces it to plain values or
 * throws; on the way in from_dict checks the kind and the keys and turns JSON nulls into invalid
 * variants. The JSON and list functions are thin layers over these two, and equality compares the
 * JSON forms. Code blocks have their own Base64 pair, encode_code and decode_code, and
 * decoded_code decides whether a block needs decoding.
 */
#include "vantrelcore/steps/step.h"

#include "vantrelcore/core_def.h"

#include <QAssociativeIterable>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSequentialIterable>
#include <QStringDecoder>

namespace vantrelcore {

namespace {

// to_dict writes these keys and from_dict reads them: a changed spelling makes dictionaries
// written earlier unreadable.
const QString kStepType = QStringLiteral("step_type");
const QString kStepParams = QStringLiteral("step_params");
const QString kRunOnNode = QStringLiteral("run_on_node");

// A parameter value as plain values only (text, numbers, booleans, null, lists, maps).
// Throws VTLError for a value without a dictionary form.
QVariant to_plain(const QVariant &value, const QString &key)
{
    if (!value.isValid() || value.isNull()) {
        // A null text is still text; every other null is "none".
        if (value.typeId() == QMetaType::QString)
            return value;
        return QVariant();
    }
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value;
    // Dates go one way: they become text here, and from_dict leaves them as text.
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    // A string list and a variant list of the same texts get the same form, which operator==
    // relies on.
    case QMetaType::QStringList: {
        QVariantList out;
        for (const QString &s : value.toStringList())
            out << s;
        return out;
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant &v : value.toList())
            out << to_plain(v, key);
        return out;
    }
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            out.insert(it.key(), to_plain(it.value(), key));
        return out;
    }
    // The entries move from a hash to a sorted map, so their order no longer depends on hashing.
    case QMetaType::QVariantHash: {
        QVariantMap out;
        const QVariantHash in = value.toHash();
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            out.insert(it.key(), to_plain(it.value(), key));
        return out;
    }
    default:
        break;
    }
    if (value.typeId() == QMetaType::Nullptr)
        return QVariant();
    // Objects (connection or model configurations) register a conversion to QVariantMap.
    if (QMetaType::canConvert(value.metaType(), QMetaType::fromType<QVariantMap>())) {
        // The conversion runs on a copy and may still fail at run time, in which case the iterable
        // forms below are tried. When it succeeds, the recursion enters the QVariantMap case,
        // which also reduces objects nested inside the map.
        QVariant copy = value;
        if (copy.convert(QMetaType::fromType<QVariantMap>()))
            return to_plain(copy, key);
    }
    // Typed lists arrive here: a QList<int> of 3 and 5 becomes a variant list of 3 and 5, each
    // element reduced on its own.
    if (value.canConvert<QVariantList>() && value.canConvert<QSequentialIterable>()) {
        QVariantList out;
        const QSequentialIterable it = value.value<QSequentialIterable>();
        for (const QVariant &v : it)
            out << to_plain(v, key);
        return out;
    }
    if (value.canConvert<QAssociativeIterable>()) {
        QVariantMap out;
        const QAssociativeIterable it = value.value<QAssociativeIterable>();
        // Keys become text, so a key 7 is written as "7".
        for (auto i = it.begin(); i != it.end(); ++i)
            out.insert(i.key().toString(), to_plain(i.value(), key));
        return out;
    }
    // The key serves this message only; nested values pass on the key of the parameter that holds
    // them.
    throw VTLError(QStringLiteral("Step parameter %1 holds a value of type %2 that has no dictionary form")
                       .arg(key, QString::fromLatin1(value.typeName())));
}

// JSON brings null back as std::nullptr_t: make it "none" again.
QVariant normalise_from_json(const QVariant &value)
{
    // A variant holding std::nullptr_t counts as valid, so a test with isValid() would take it for
    // a real value. Lists and maps are rebuilt to reach nulls at any depth; other values pass
    // unchanged.
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        return QVariant();
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant &v : value.toList())
            out << normalise_from_json(v);
        return out;
    }
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            out.insert(it.key(), normalise_from_json(it.value()));
        return out;
    }
    default:
        return value;
    }
}

// Accepts both list types, since a step read from JSON holds its lists as QVariantList while one
// built in code may hold a QStringList. An empty list gives empty text, which the HANDLE_MISSING
// description reads as all columns.
QString list_text(const QVariant &v)
{
    QStringList parts;
    if (v.typeId() == QMetaType::QStringList)
        parts = v.toStringList();
    else
        for (const QVariant &e : v.toList())
            parts << e.toString();
    return parts.join(QStringLiteral(", "));
}

QString one_line(QString text)
{
    // Each character is replaced on its own, so a "\r\n" line end leaves two blanks.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

QString value_text(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("None");
    // The quotes tell the text '5' from the number 5, and the text 'None' from a missing value.
    if (v.typeId() == QMetaType::QString)
        return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    return v.toString();
}

}  // namespace

bool Step::is_node_only() const
{
    if (run_on_node || StepTypes::is_node_only(step_type))
        return true;
    // The kind alone does not decide here, only the technique does. The comparison ignores case,
    // and a step without a technique counts as local.
    if (step_type == StepType::HANDLE_MISSING) {
        const QString technique = param(StepParam::HANDLE_MISSING_TECHNIQUE).toString().toLower();
        return technique == QLatin1String("polynomial");
    }
    return false;
}

bool has_node_only_step(const QList<Step> &steps)
{
    for (const Step &s : steps)
        if (s.is_node_only())
            return true;
    return false;
}

// Builds the text from the parameters alone, and a missing one shows as empty text. The LOAD and
// SORT cases call to_plain, so they throw VTLError for a value without a dictionary form.
QString Step::get_friendly_name() const
{
    const auto text = [this](StepParam key) { return param(key).toString(); };
    switch (step_type) {
    case StepType::LOAD: {
        const QVariantMap conf = to_plain(param(StepParam::CONN_CONF), QString()).toMap();
        // The first non-empty entry wins: with both present, friendly_desc is shown and file_path
        // is not.
        for (const char *key : {"friendly_desc", "file_path"})
            if (!conf.value(QLatin1String(key)).toString().isEmpty())
                return QStringLiteral("Load data from ") + one_line(conf.value(QLatin1String(key)).toString());
        return QStringLiteral("Load data");
    }
    case StepType::SAVE:
        return QStringLiteral("Export data");
    case StepType::JOIN: {
        // Both values go into one arg() call, which fills the places in a single pass. With
        // chained calls, a "%2" inside the first value would be replaced by the second.
        QString s = QStringLiteral("Join (%1) with %2").arg(text(StepParam::JOIN_TECHNIQUE), text(StepParam::RIGHT_WS_NAME));
        // Without a left key the "on" part is dropped, as a cross join has no keys to show.
        if (!text(StepParam::LEFT_KEY_COLUMN_NAME).isEmpty())
            s += QStringLiteral(" on %1 = %2").arg(text(StepParam::LEFT_KEY_COLUMN_NAME), text(StepParam::RIGHT_KEY_COLUMN_NAME));
        return s;
    }
    case StepType::DELETE_COLUMNS:
        return QStringLiteral("Delete columns: ") + list_text(param(StepParam::COLUMN_LIST));
    case StepType::RENAME_COLUMN:
        return QStringLiteral("Rename column %1 to %2").arg(text(StepParam::FROM_COLUMN_NAME), text(StepParam::TO_COLUMN_NAME));
    case StepType::CHANGE_COLUMN_TYPE:
        return QStringLiteral("Change type of %1 to %2").arg(text(StepParam::COLUMN_NAME), text(StepParam::COLUMN_TYPE));
    case StepType::RUN_FILTER:
        return QStringLiteral("Filter: ") + one_line(text(StepParam::FILTER_EXPRESSION));
    case StepType::RUN_FORMULA:
        return QStringLiteral("Formula: %1 = %2").arg(text(StepParam::NEW_COLUMN_NAME), one_line(text(StepParam::FORMULA_EXPRESSION)));
    case StepType::ONE_HOT:
        return QStringLiteral("One hot encoding of %1 (prefix %2)").arg(text(StepParam::COLUMN_NAME), text(StepParam::COLUMN_PREFIX));
    case StepType::CATEGORICAL_MAP:
        return QStringLiteral("Categorical map of %1 (suffix %2)").arg(text(StepParam::COLUMN_NAME), text(StepParam::COLUMN_SUFFIX));
    case StepType::SPLIT_COLUMN:
        return QStringLiteral("Split %1 using '%2'").arg(text(StepParam::COLUMN_NAME), text(StepParam::SPLIT_USING));
    case StepType::HANDLE_MISSING: {
        const QString cols = list_text(param(StepParam::COLUMN_LIST));
        return QStringLiteral("Handle missing values (%1) in %2")
            .arg(text(StepParam::HANDLE_MISSING_TECHNIQUE), cols.isEmpty() ? QStringLiteral("all columns") : cols);
    }
    case StepType::NODE_HANDLE_MISSING_INFER:
        return QStringLiteral("Infer missing values on the cloud node");
    case StepType::UPDATE_VALUES:
        return QStringLiteral("Change %1 to %2 in %3")
            .arg(value_text(param(StepParam::OLD_VALUE)), value_text(param(StepParam::NEW_VALUE)), text(StepParam::COLUMN_NAME));
    case StepType::RUN_CODE: {
        QString name;
        // A block that cannot be decoded must not break the description: the name stays empty and
        // the general text is used, as for code that defines no suitable function.
        try {
            name = get_method_name_in_code(decoded_code());
        } catch (const VTLError &) {
        }
        return name.isEmpty() ? QStringLiteral("Run custom code") : QStringLiteral("Run custom code: ") + name;
    }
    case StepType::SORT: {
        QStringList parts;
        // to_plain turns typed lists, such as a QStringList or QList<bool>, into variant lists
        // that can be read by index.
        const QVariantList cols = to_plain(param(StepParam::COLUMN_LIST), QString()).toList();
        const QVariantList asc = to_plain(param(StepParam::ASCENDING_LIST), QString()).toList();
        // A column without an entry in the ascending list counts as ascending: columns a and b
        // with the list [false] give "a descending, b ascending".
        for (int i = 0; i < cols.size(); ++i)
            parts << cols[i].toString() + (i < asc.size() && !asc[i].toBool() ? QStringLiteral(" descending") : QStringLiteral(" ascending"));
        return QStringLiteral("Sort by ") + parts.join(QStringLiteral(", "));
    }
    case StepType::GROUP_BY:
        return QStringLiteral("Group by ") + list_text(param(StepParam::COLUMN_LIST));
    case StepType::NODE_PREDICT:
        return QStringLiteral("Predict %1 on the cloud node").arg(text(StepParam::NEW_COLUMN_NAME));
    case StepType::NODE_MODEL_BUILD:
        return QStringLiteral("Build model on the cloud node");
    case StepType::NODE_RUN_SQL:
        return QStringLiteral("Run SQL on %1").arg(text(StepParam::TABLE_NAME));
    }
    // A kind without a case above is shown under its plain name.
    return StepTypes::name(step_type);
}

QVariantMap Step::to_dict() const
{
    QVariantMap params;
    // step_params is a hash without a fixed order; the map sorts by key name, so equal steps list
    // their parameters in the same order.
    for (auto it = step_params.cbegin(); it != step_params.cend(); ++it) {
        const QString key = StepParams::name(it.key());
        params.insert(key, to_plain(it.value(), key));
    }
    QVariantMap dict;
    dict.insert(kStepType, StepTypes::name(step_type));
    dict.insert(kStepParams, params);
    dict.insert(kRunOnNode, run_on_node);
    return dict;
}

QJsonObject Step::to_json() const
{
    return QJsonObject::fromVariantMap(to_dict());
}

Step Step::from_dict(const QVariantMap &dict)
{
    const QString type_name = dict.value(kStepType).toString();
    const std::optional<StepType> type = StepTypes::from_name(type_name);
    if (!type)
        throw VTLError(QStringLiteral("Unknown step type '%1'").arg(type_name));
    const QVariant params_value = dict.value(kStepParams);
    // Absent or null parameters are accepted and give a step with none; any other type, such as a
    // list or text, is an error.
    if (params_value.isValid() && !params_value.isNull() && params_value.typeId() != QMetaType::QVariantMap
        && params_value.typeId() != QMetaType::QVariantHash)
        throw VTLError(QStringLiteral("The parameters of a %1 step are not a dictionary").arg(type_name));
    Step step;
    step.step_type = *type;
    const QVariantMap params = params_value.toMap();
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const std::optional<StepParam> key = StepParams::from_name(it.key());
        // One unknown key rejects the whole step, so no parameter is dropped silently.
        if (!key)
            throw VTLError(QStringLiteral("Unknown step parameter '%1' in a %2 step").arg(it.key(), type_name));
        step.step_params.insert(*key, normalise_from_json(it.value()));
    }
    // A dictionary without this entry gives a step that is not marked for the node.
    step.run_on_node = dict.value(kRunOnNode, false).toBool();
    return step;
}

Step Step::from_json(const QJsonObject &json)
{
    return from_dict(json.toVariantMap());
}

QList<Step> Step::list_from_dicts(const QVariantList &dicts)
{
    QList<Step> steps;
    steps.reserve(dicts.size());
    // Keeps the order of the entries. The first one that from_dict rejects ends the call with its
    // VTLError, and no partial list is returned.
    for (const QVariant &d : dicts)
        steps << from_dict(d.toMap());
    return steps;
}

QVariantList Step::list_to_dicts(const QList<Step> &steps)
{
    QVariantList out;
    out.reserve(steps.size());
    for (const Step &s : steps)
        out << s.to_dict();
    return out;
}

QString Step::encode_code(const QString &code)
{
    // UTF-8 comes first so that letters outside ASCII survive; the Base64 text itself is pure
    // ASCII. For example, "def" becomes "ZGVm".
    return QString::fromLatin1(code.toUtf8().toBase64());
}

QString Step::decode_code(const QString &encoded)
{
    const auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The decoder stops at characters outside the Base64 alphabet. The length test also refuses
    // text that lacks its padding: "ZGU=" has 4 characters and passes, "ZGU" has 3 and fails.
    // Empty text passes and decodes to empty text.
    if (!decoded || encoded.size() % 4 != 0)
        throw VTLError(QStringLiteral("The code block is not valid Base64 text"));
    // Stateless makes a multi-byte character cut off at the end an error, instead of holding it
    // back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so hasError() has a meaning only after
    // it.
    QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        throw VTLError(QStringLiteral("The code block is not valid UTF-8 text"));
    return text;
}

QString Step::decoded_code() const
{
    // A step without a CODE_BLOCK gives empty text here, encoded or not.
    const QString block = param(StepParam::CODE_BLOCK).toString();
    const bool encoded = step_type == StepType::NODE_RUN_SQL || param(StepParam::CODE_BLOCK_IS_ENCODED, false).toBool();
    return encoded ? decode_code(block) : block;
}

QString Step::get_method_name_in_code(const QString &code)
{
    // The multiline option lets ^ match at each line start, and no blanks are allowed before
    // "def", which leaves out indented methods and nested functions.
    static const QRegularExpression def_re(QStringLiteral("^def[ \\t]+([A-Za-z_][A-Za-z0-9_]*)[ \\t]*\\("),
                                           QRegularExpression::MultilineOption);
    auto it = def_re.globalMatch(code);
    // The pattern accepts a leading underscore and is_valid_method_name does not, so helpers are
    // passed over: with "def _prep(" before "def clean(" the result is "clean".
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (is_valid_method_name(name))
            return name;
    }
    return {};
}

bool Step::is_valid_method_name(const QString &name)
{
    // \z matches at the very end only; $ would also accept a name followed by a line break.
    static const QRegularExpression ident_re(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*\\z"));
    return ident_re.match(name).hasMatch();
}

bool Step::operator==(const Step &other) const
{
    // The cheap fields come first, so steps that differ in them are not converted to JSON.
    if (step_type != other.step_type || run_on_node != other.run_on_node)
        return false;
    try {
        // Comparing the written forms makes a step equal to its reloaded copy even where the value
        // types differ, such as a QStringList against a QVariantList.
        return QJsonDocument(to_json()) == QJsonDocument(other.to_json());
    } catch (const VTLError &) {
        // A value without a dictionary form on either side leads here, and the parameters are
        // compared as they are stored.
        return step_params == other.step_params;
    }
}

}  // namespace vantrelcore
