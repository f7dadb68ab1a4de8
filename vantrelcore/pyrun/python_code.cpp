/*
 * Reads the signature and docstring of a Python function from its source text, without running
 * Python. function_info finds the def line, locates the matching closing bracket, and takes the
 * return type and docstring from what follows. It then splits the text between the brackets into
 * parameters and joins each with its type label and its :param text. The two scanning helpers
 * track quotes and nesting, so that brackets and commas inside strings or nested values do not
 * count.
 */
#include "vantrelcore/pyrun/python_code.h"

#include "vantrelcore/steps/step.h"

#include <QRegularExpression>

namespace vantrelcore {

namespace {

// Index of the bracket that closes the one at `open`, skipping strings; -1 when none.
qsizetype closing_bracket(const QString &s, qsizetype open)
{
    // Becomes 1 at the opening bracket itself, so `open` must point at one. The kinds of bracket
    // share this count and are not matched against each other.
    int depth = 0;
    QChar quote;
    for (qsizetype k = open; k < s.size(); ++k) {
        const QChar c = s.at(k);
        if (!quote.isNull()) {
            // Steps over the escaped character, so that \' does not end the string.
            if (c == QLatin1Char('\\'))
                ++k;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (--depth == 0)
                return k;
        }
    }
    return -1;
}

// Splits at commas outside strings and brackets: "a: int = 3, b=(1, 2)" gives "a: int = 3" and
// "b=(1, 2)". Quotes and escapes are kept in the pieces, and a trailing comma adds no empty piece.
QStringList split_top_level(const QString &s)
{
    QStringList out;
    int depth = 0;
    QChar quote;
    QString cur;
    for (qsizetype k = 0; k < s.size(); ++k) {
        const QChar c = s.at(k);
        if (!quote.isNull()) {
            cur += c;
            if (c == QLatin1Char('\\') && k + 1 < s.size())
                cur += s.at(++k);
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{'))
            ++depth;
        if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            out << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

}  // namespace

QString PythonCode::get_method_name_in_code(const QString &code)
{
    return Step::get_method_name_in_code(code);
}

// Maps a Python annotation to a label by its last dotted part, ignoring case and quotes:
// "datetime.date" and "pd.Timestamp" both give DateTime. A missing annotation or a composite one
// such as Optional[int] gives Any.
QString PythonCode::type_text(const QString &annotation)
{
    QString a = annotation.trimmed();
    a.remove(QLatin1Char('"'));
    a.remove(QLatin1Char('\''));
    const QString last = a.section(QLatin1Char('.'), -1).toLower();
    if (last == QLatin1String("int"))
        return QStringLiteral("Integer");
    if (last == QLatin1String("float"))
        return QStringLiteral("Integer, Decimal");
    if (last == QLatin1String("str"))
        return QStringLiteral("Text");
    if (last == QLatin1String("bool"))
        return QStringLiteral("Boolean");
    if (last == QLatin1String("datetime") || last == QLatin1String("date") || last == QLatin1String("timestamp"))
        return QStringLiteral("DateTime");
    return QStringLiteral("Any");
}

std::optional<PyFunctionInfo> PythonCode::function_info(const QString &code)
{
    const QString name = get_method_name_in_code(code);
    if (name.isEmpty())
        return std::nullopt;
    // The multiline option lets ^ match at each line start, so just an unindented def is found.
    const QRegularExpression header(QStringLiteral("^def[ \\t]+%1[ \\t]*\\(").arg(name),
                                    QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = header.match(code);
    if (!m.hasMatch())
        return std::nullopt;
    PyFunctionInfo info;
    info.name = name;
    // The pattern ends with the bracket, so it is the last matched character: for "def run(" at
    // the start, the match ends at 8 and open is 7.
    const qsizetype open = m.capturedEnd(0) - 1;
    const qsizetype close = closing_bracket(code, open);
    // With the parameter list still unclosed, the caller gets the name alone.
    if (close < 0)
        return info;
    // The return annotation and the start of the body.
    const qsizetype colon = code.indexOf(QLatin1Char(':'), close);
    info.return_type = QStringLiteral("Any");
    if (colon > 0) {
        const QString between = code.mid(close + 1, colon - close - 1).trimmed();
        if (between.startsWith(QStringLiteral("->")))
            info.return_type = type_text(between.mid(2));
    }
    // The docstring: the body's first statement when it is a triple-quoted text.
    QString doc;
    if (colon > 0) {
        // Without the multiline option ^ means the start of the body text, so a triple-quoted
        // string after another statement is not taken. The \1 demands the same quotes at the end
        // as at the beginning.
        static const QRegularExpression docre(QStringLiteral("^\\s*[rRuU]?(\"\"\"|''')(.*?)\\1"),
                                              QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch dm = docre.match(code.mid(colon + 1));
        if (dm.hasMatch())
            doc = dm.captured(2);
    }
    QHash<QString, QString> param_docs;
    QStringList description;
    for (const QString &raw : doc.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        static const QRegularExpression pd(QStringLiteral("^:param\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*:\\s*(.*)$"));
        const QRegularExpressionMatch pm = pd.match(line);
        if (pm.hasMatch()) {
            param_docs.insert(pm.captured(1), pm.captured(2).trimmed());
            continue;
        }
        // Other field lines, such as ":return:", are kept out of the description. This test must
        // follow the :param match, which it would otherwise swallow.
        if (line.startsWith(QLatin1Char(':')))
            continue;
        if (!line.isEmpty())
            description << line;
    }
    info.description = description.join(QLatin1Char('\n'));
    for (const QString &p : split_top_level(code.mid(open + 1, close - open - 1))) {
        // A bare "/" or "*" only separates kinds of parameter, and "**" collects arbitrary
        // keywords; none of them is listed.
        if (p == QLatin1String("/") || p == QLatin1String("*") || p.startsWith(QStringLiteral("**")))
            continue;
        QString decl = p;
        // A default follows the first "=" at the top level (annotations hold none).
        const qsizetype eq = decl.indexOf(QLatin1Char('='));
        const bool has_default = eq >= 0;
        // The default is cut off before the colon is searched, so the colon in d={'a': 1} is not
        // mistaken for an annotation.
        if (has_default)
            decl = decl.left(eq).trimmed();
        QString annotation;
        const qsizetype ann = decl.indexOf(QLatin1Char(':'));
        if (ann >= 0) {
            annotation = decl.mid(ann + 1).trimmed();
            decl = decl.left(ann).trimmed();
        }
        const bool repeat = decl.startsWith(QLatin1Char('*'));
        const QString bare = repeat ? decl.mid(1) : decl;
        // "*" marks a repeatable parameter and "!" a required one; no mark means there is a
        // default. A "*args" is not required even though it has no default.
        QString marks;
        if (repeat)
            marks = QStringLiteral("*");
        else if (!has_default)
            marks = QStringLiteral("!");
        // Each entry holds the marked name, type label and description: "x: int = 5" gives "x",
        // "Integer" and its text, while a plain "x" gives "!x" and "Any". The lookup uses the bare
        // name, so ":param args:" also serves "*args"; an undocumented parameter gets an empty
        // text.
        info.params << QStringList{marks + bare, type_text(annotation), param_docs.value(bare)};
    }
    return info;
}

}  // namespace vantrelcore
