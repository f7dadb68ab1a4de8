/*
 * Reads INI-like text in two stages. parse() goes through the lines once and stores raw values by
 * section, with the defaults section kept apart; value() later looks a raw value up and expands
 * its %(key)s references. A malformed line therefore fails in parse(), a bad or missing reference
 * only when a value that uses it is read. Key names are lowercased both when stored and when
 * looked up, so "Access_Key" finds "access_key".
 */
#include "vantrelcore/conf/auto_config_text.h"

#include <QSet>

namespace vantrelcore {

namespace {

int indent_of(const QString &line)
{
    int i = 0;
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    return i;
}

[[noreturn]] void refuse(int line_number, const char *why)
{
    throw AutoConfigError(QStringLiteral("Line %1: %2").arg(line_number).arg(QString::fromLatin1(why)));
}

}  // namespace

AutoConfigText AutoConfigText::parse(const QString &text)
{
    AutoConfigText result;
    QStringList lines = text.split(QLatin1Char('\n'));
    Values *current = nullptr;
    QString current_name;
    QString key;  // the key whose value continuation lines extend; empty when none
    int key_indent = 0;
    int pending_blank_lines = 0;
    QSet<QString> seen_sections;
    QSet<QString> seen_keys;  // "section\nkey" as read, so repeated DEFAULT headers still catch repeats

    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const int line_number = i + 1;
        const QString stripped = line.trimmed();
        if (stripped.isEmpty()) {
            if (!key.isEmpty())
                ++pending_blank_lines;
            continue;
        }
        // Checked before continuation lines, so an indented comment inside a value is left out
        // without ending that value.
        if (stripped.startsWith(QLatin1Char('#')) || stripped.startsWith(QLatin1Char(';')))
            continue;

        const int indent = indent_of(line);
        if (current && !key.isEmpty() && indent > key_indent) {
            QString &value = (*current)[key];
            // Blank lines enter the value only once a continuation follows: "a = 1", a blank line
            // and "  2" give "1", two line feeds and "2". Blank lines after the last line of a
            // value are dropped.
            value += QString(pending_blank_lines + 1, QLatin1Char('\n')) + stripped;
            pending_blank_lines = 0;
            continue;
        }
        pending_blank_lines = 0;
        key.clear();
        key_indent = indent;

        const qsizetype close = stripped.lastIndexOf(QLatin1Char(']'));
        // The last bracket closes the name, so "[a]b]" names the section "a]b". "[]" has close ==
        // 1, so it is no header and is refused below.
        if (stripped.startsWith(QLatin1Char('[')) && close > 1) {
            current_name = stripped.mid(1, close - 1);
            if (current_name == DEFAULT_SECTION) {
                current = &result._defaults;
                continue;
            }
            if (seen_sections.contains(current_name))
                refuse(line_number, "the section is given twice");
            seen_sections.insert(current_name);
            // The pointer is taken anew at each header; between headers nothing is added to
            // _sections that could move the values it points to.
            current = &result._sections[current_name];
            continue;
        }
        if (!current)
            refuse(line_number, "a key comes before the first section");

        qsizetype separator = -1;
        // The first of the two separators wins, so "url: a=b" has the key "url" and the value
        // "a=b".
        for (qsizetype c = 0; c < stripped.size(); ++c)
            if (stripped.at(c) == QLatin1Char('=') || stripped.at(c) == QLatin1Char(':')) {
                separator = c;
                break;
            }
        if (separator < 0)
            refuse(line_number, "the line is neither a section, a key nor a continuation");
        const QString name = stripped.left(separator).trimmed().toLower();
        if (name.isEmpty())
            refuse(line_number, "the key has no name");
        // The text was split at line feeds, so neither part can hold one and two different pairs
        // never give the same string.
        const QString seen = current_name + QLatin1Char('\n') + name;
        if (seen_keys.contains(seen))
            refuse(line_number, "the key is given twice in its section");
        seen_keys.insert(seen);
        current->insert(name, stripped.mid(separator + 1).trimmed());
        key = name;
    }
    return result;
}

bool AutoConfigText::has_section(const QString &section) const
{
    return _sections.contains(section);
}

bool AutoConfigText::has_key(const QString &section, const QString &key) const
{
    const QString name = key.toLower();
    const auto it = _sections.constFind(section);
    // Defaults apply only to a section that the text contains, as in _raw().
    return it != _sections.cend() && (it->contains(name) || _defaults.contains(name));
}

QString AutoConfigText::_raw(const QString &section, const QString &key) const
{
    const QString name = key.toLower();
    const auto it = _sections.constFind(section);
    if (it != _sections.cend() && it->contains(name))
        return it->value(name);
    if (it != _sections.cend() && _defaults.contains(name))
        return _defaults.value(name);
    throw AutoConfigError(QStringLiteral("A key that a value needs is missing"));
}

QString AutoConfigText::value(const QString &section, const QString &key) const
{
    QString out;
    int substitutions = 0;
    // The substitution count is shared by the whole recursion, while the depth is that of one
    // chain of references.
    _substitute(section, _raw(section, key), 1, out, substitutions);
    return out;
}

void AutoConfigText::_substitute(const QString &section, const QString &raw, int depth, QString &out,
                                 int &substitutions) const
{
    // Ends a reference that leads back to itself, such as a = %(a)s, which would otherwise recurse
    // without end.
    if (depth > MAX_SUBSTITUTION_DEPTH)
        throw AutoConfigError(QStringLiteral("A value refers to other keys too deeply"));
    // Checked before every append, so the value never grows past the bound by more than
    // nothing: the refusal comes before the memory is taken.
    const auto append = [&out](QStringView piece) {
        if (out.size() + piece.size() > MAX_VALUE_SIZE)
            throw AutoConfigLimitError(
                QStringLiteral("A value would expand to more than %1 characters").arg(MAX_VALUE_SIZE));
        out += piece;
    };
    qsizetype at = 0;
    while (at < raw.size()) {
        const qsizetype percent = raw.indexOf(QLatin1Char('%'), at);
        if (percent < 0) {
            append(QStringView(raw).mid(at));
            return;
        }
        append(QStringView(raw).mid(at, percent - at));
        // A '%' at the very end gives a null character, which fails both tests below and so leads
        // to the error.
        const QChar next = percent + 1 < raw.size() ? raw.at(percent + 1) : QChar();
        if (next == QLatin1Char('%')) {
            append(u"%");
            at = percent + 2;
            continue;
        }
        const qsizetype close = next == QLatin1Char('(') ? raw.indexOf(QLatin1Char(')'), percent + 2) : -1;
        if (close < 0 || close == percent + 2 || close + 1 >= raw.size() || raw.at(close + 1) != QLatin1Char('s'))
            throw AutoConfigError(QStringLiteral("A value holds a '%' that is neither '%%' nor a reference"));
        // Counted whatever they add: references to empty values cost time without memory.
        if (++substitutions > MAX_SUBSTITUTIONS)
            throw AutoConfigLimitError(
                QStringLiteral("A value refers to other keys more than %1 times").arg(MAX_SUBSTITUTIONS));
        // In "x%(b)s" percent is 1 and close is 4, so the name is the one character at 3, and
        // reading goes on at 6.
        const QString referenced = raw.mid(percent + 2, close - percent - 2);
        // Looked up from the section being read even when raw is a default, so a default can refer
        // to a key that the section overrides.
        const QString referenced_raw = _raw(section, referenced);
        // Plain text is appended without recursion, so it never adds to the depth.
        if (referenced_raw.contains(QLatin1Char('%')))
            _substitute(section, referenced_raw, depth + 1, out, substitutions);
        else
            append(referenced_raw);
        at = close + 2;
    }
}

}  // namespace vantrelcore
