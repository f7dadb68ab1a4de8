/*
 * Converts steps to one-line text commands and back again. Writing lower-cases the kind and
 * parameter names and prints each value as compact JSON; reading upper-cases them for lookup,
 * measures where each JSON value ends, and rebuilds the step. Code changes form on the way: lines
 * show it decoded, while parsed steps mostly hold it encoded. Parsing handles each line on its
 * own, so a faulty line adds a message and costs no other line its step.
 */
#include "vantrelcore/dp/dp_commands.h"

#include "vantrelcore/core_def.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

namespace vantrelcore {

namespace {

// Picks out the one parameter that is decoded for display. Code texts in a formula step's
// UDF_DEF_CODE_LIST are not matched here, though carries_code does count them, so they are written
// just as they are stored.
bool is_code_param(const Step &step, StepParam key)
{
    return key == StepParam::CODE_BLOCK && (step.step_type == StepType::RUN_CODE || step.step_type == StepType::NODE_RUN_SQL);
}

// The number 10 becomes [10] and loses its first and last byte, leaving 10. Line breaks inside a
// text come out as the two characters \n, which is what keeps a multi-line code block on a single
// command line.
QString json_text(const QVariant &value)
{
    // A one-element array gives the compact JSON of any value, scalars included.
    const QByteArray arr = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(arr.mid(1, arr.size() - 2));
}

// Length of the JSON value starting at `pos`, or -1 when it does not end properly.
qsizetype json_extent(const QString &s, qsizetype pos)
{
    // The caller must make sure that `pos` lies inside the text, as there is no bounds check here.
    const QChar first = s.at(pos);
    if (first == QLatin1Char('"')) {
        // A backslash skips the character after it, so an escaped quote does not end the text:
        // "a\"b" measures 6 characters, both outer quotes included.
        for (qsizetype i = pos + 1; i < s.size(); ++i) {
            if (s.at(i) == QLatin1Char('\\'))
                ++i;
            else if (s.at(i) == QLatin1Char('"'))
                return i - pos + 1;
        }
        return -1;
    }
    if (first == QLatin1Char('[') || first == QLatin1Char('{')) {
        // One depth counter serves both bracket kinds, so [1} counts as closed here; the JSON
        // parser that gets the piece afterwards rejects it. Brackets inside quoted text are
        // ignored, which is why strings are tracked: ["]"] ends at its last character, not at the
        // quoted bracket.
        int depth = 0;
        bool in_str = false;
        for (qsizetype i = pos; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (in_str) {
                if (c == QLatin1Char('\\'))
                    ++i;
                else if (c == QLatin1Char('"'))
                    in_str = false;
            } else if (c == QLatin1Char('"')) {
                in_str = true;
            } else if (c == QLatin1Char('[') || c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char(']') || c == QLatin1Char('}')) {
                if (--depth == 0)
                    return i - pos + 1;
            }
        }
        return -1;
    }
    // Numbers, true, false and null run up to the next blank. When a blank comes directly after
    // the equals sign the length is 0, which the caller refuses just like -1.
    qsizetype i = pos;
    while (i < s.size() && !s.at(i).isSpace())
        ++i;
    return i - pos;
}

// Works through lists and maps recursively, so nested values get the same treatment as outer ones.
// JSON null becomes an invalid QVariant, and a whole double such as 3.0 becomes the integer 3.
QVariant normalise(const QVariant &v)
{
    if (v.typeId() == QMetaType::Nullptr)
        return QVariant();
    if (v.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant &e : v.toList())
            out << normalise(e);
        return out;
    }
    if (v.typeId() == QMetaType::QVariantMap) {
        QVariantMap out;
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            out.insert(it.key(), normalise(it.value()));
        return out;
    }
    // Whole numbers come back from JSON as doubles.
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // The limit stays just under 2^53 (about 9.007e15), up to which a double holds each whole
        // number exactly; larger values remain doubles.
        if (d == double(qint64(d)) && std::abs(d) < 9.0e15)
            return QVariant::fromValue(qint64(d));
    }
    return v;
}

}  // namespace

// A formula step counts only when its list of function codes is not empty; a plain formula passes
// without a warning.
bool DPCommands::carries_code(const Step &step)
{
    return step.step_type == StepType::RUN_CODE || step.step_type == StepType::NODE_RUN_SQL
        || (step.step_type == StepType::RUN_FORMULA && !step.param(StepParam::UDF_DEF_CODE_LIST).toList().isEmpty());
}

// Reads the parameters from to_dict rather than from the step directly, and leaves out those the
// dictionary lacks. CODE_BLOCK_IS_ENCODED is written like the others when present, and parse
// relies on it to decide whether the plain text is encoded again.
QString DPCommands::to_dp_line(const Step &step)
{
    const QVariantMap dict = step.to_dict();
    const QVariantMap params = dict.value(QStringLiteral("step_params")).toMap();
    QString line = StepTypes::name(step.step_type).toLower();
    // Parameters in the order of their declaration, so lines read alike.
    for (StepParam key : StepParams::all()) {
        const QString name = StepParams::name(key);
        if (!params.contains(name))
            continue;
        QVariant value = params.value(name);
        if (is_code_param(step, key)) {
            try {
                value = step.decoded_code();
            } catch (const VTLError &) {
                // Left as stored; the parser re-encodes what it reads.
            }
        }
        line += QLatin1Char(' ') + name.toLower() + QLatin1Char('=') + json_text(value);
    }
    // This flag is a member of the step, not a StepParam, so it is written apart from the loop and
    // parse has a matching special case. It is left out when false, the value a line without it is
    // meant to give.
    if (step.run_on_node)
        line += QStringLiteral(" run_on_node=true");
    return line;
}

QString DPCommands::to_dp_text(const QList<Step> &steps)
{
    QString out;
    for (const Step &s : steps)
        out += to_dp_line(s) + QLatin1Char('\n');
    return out;
}

DPParseResult DPCommands::parse(const QString &dp_content)
{
    DPParseResult result;
    QStringList messages;
    // Blank and comment lines stay in the list so that line numbers in messages match what the
    // person sees in the text.
    const QStringList lines = QString(dp_content).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    static const QRegularExpression name_re(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)="));
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        const int line_no = n + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The step is appended as the last action of this block, so an error thrown anywhere
        // earlier leaves no half-read step in the result.
        try {
            qsizetype pos = 0;
            while (pos < line.size() && !line.at(pos).isSpace())
                ++pos;
            const QString kind_text = line.left(pos);
            const std::optional<StepType> kind = StepTypes::from_name(kind_text.toUpper());
            if (!kind)
                throw VTLError(QStringLiteral("unknown command '%1'").arg(kind_text));
            Step step;
            step.step_type = *kind;
            // Each round reads one name=value pair and moves `pos` past it, until only the end of
            // the line is left.
            while (true) {
                while (pos < line.size() && line.at(pos).isSpace())
                    ++pos;
                if (pos >= line.size())
                    break;
                const QRegularExpressionMatch m = name_re.match(line.mid(pos));
                // The column counts from 1 in the trimmed line, so leading blanks of the original
                // line are not included.
                if (!m.hasMatch())
                    throw VTLError(QStringLiteral("expected name=value at column %1").arg(pos + 1));
                const QString pname = m.captured(1);
                pos += m.capturedLength(0);
                if (pos >= line.size())
                    throw VTLError(QStringLiteral("no value for %1").arg(pname));
                const qsizetype len = json_extent(line, pos);
                if (len <= 0)
                    throw VTLError(QStringLiteral("the value of %1 does not end").arg(pname));
                const QString value_text = line.mid(pos, len);
                pos += len;
                QJsonParseError err;
                // The brackets let a bare scalar through the JSON parser, and the size check then
                // catches several values posing as one: the unquoted text 1,2 parses as [1,2], has
                // two elements and is refused.
                const QJsonDocument jd = QJsonDocument::fromJson(QByteArray("[") + value_text.toUtf8() + "]", &err);
                if (err.error != QJsonParseError::NoError || !jd.isArray() || jd.array().size() != 1)
                    throw VTLError(QStringLiteral("the value of %1 is not valid: %2").arg(pname, value_text));
                // For 2.0 this gives the integer 2, and the check below then restores 2.0 because
                // the text contains a point. A plain 2 stays an integer.
                QVariant value = normalise(jd.array().at(0).toVariant());
                // A number written with a fraction or an exponent stays a decimal number.
                if (value.typeId() == QMetaType::LongLong
                    && value_text.contains(QRegularExpression(QStringLiteral("[.eE]"))))
                    value = jd.array().at(0).toDouble();
                // Must come before the StepParam lookup, since the flag goes into the step's own
                // member and not into step_params.
                if (pname == QLatin1String("run_on_node")) {
                    step.run_on_node = value.toBool();
                    continue;
                }
                const std::optional<StepParam> key = StepParams::from_name(pname.toUpper());
                if (!key)
                    throw VTLError(QStringLiteral("unknown parameter '%1'").arg(pname));
                // Without this check the insert below would silently replace the first value with
                // the second.
                if (step.has(*key))
                    throw VTLError(QStringLiteral("parameter '%1' is given twice").arg(pname));
                step.step_params.insert(*key, value);
            }
            // Tested only after the whole line is read, so a malformed load line is reported as an
            // error instead of getting this warning.
            if (is_load_step(step.step_type)) {
                messages << QStringLiteral("Line %1: warning: load commands are ignored; the commands are added after the "
                                           "worksheet's own steps")
                                .arg(line_no);
                continue;
            }
            // Lines carry code as plain text; the step keeps it encoded (SQL always, code unless
            // the line says otherwise).
            if (step.has(StepParam::CODE_BLOCK)) {
                // A run_code line without code_block_is_encoded gets the flag set to true and its
                // text encoded. With code_block_is_encoded=false both flag and text stay as
                // written. SQL is encoded whatever the flag says.
                bool encode = false;
                if (step.step_type == StepType::NODE_RUN_SQL) {
                    encode = true;
                } else if (step.step_type == StepType::RUN_CODE) {
                    if (!step.has(StepParam::CODE_BLOCK_IS_ENCODED))
                        step.step_params.insert(StepParam::CODE_BLOCK_IS_ENCODED, true);
                    encode = step.param(StepParam::CODE_BLOCK_IS_ENCODED).toBool();
                }
                if (encode)
                    step.step_params.insert(StepParam::CODE_BLOCK, Step::encode_code(step.param(StepParam::CODE_BLOCK).toString()));
            }
            if (carries_code(step)) {
                // The current size is the position this step is about to take, so the index must
                // be recorded before the append below. With two steps already read, the third is
                // recorded as 2.
                result.code_step_indexes << int(result.steps.size());
                messages << QStringLiteral("Line %1: warning: this command runs custom code or SQL; review it before running")
                                .arg(line_no);
            }
            result.steps << step;
        } catch (const VTLError &e) {
            messages << QStringLiteral("Line %1: error: %2").arg(line_no).arg(e.message());
        }
    }
    result.errors_and_warnings = messages.join(QLatin1Char('\n'));
    return result;
}

}  // namespace vantrelcore
