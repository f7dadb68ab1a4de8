/*
 * Keeps an INI document in memory, converts it to and from text, and ties it to a file.
 * ConfBase::init() asks the derived class for the paths, decodes the file and hands the text to
 * ConfDocument::parse(); _save() sends the same document through to_text() into a QSaveFile. In
 * between, callers reach values through config or, converted, through _get(). Sections and keys
 * are found by linear search, compared exactly, case included, and keep the order they were added
 * in. init() logs a file it cannot use and carries on with an empty document, while failed
 * conversions and failed writes throw ConfError.
 */
#include "vantrelcore/conf/conf_base.h"

#include "vantrelcore/io/save_file_util.h"
#include "vantrelcore/log_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace vantrelcore {

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

bool is_blank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

}  // namespace

// ---- ConfSection ----------------------------------------------------------------------

bool ConfSection::has_key(const QString &key) const
{
    for (const auto &entry : _entries) {
        if (entry.first == key)
            return true;
    }
    return false;
}

QStringList ConfSection::keys() const
{
    QStringList out;
    for (const auto &entry : _entries)
        out << entry.first;
    return out;
}

// The returned reference points into _entries, so it must be used before another key is added to
// or removed from this section, since either can move the storage. Keys stay unique because an
// entry is appended only after the whole list was searched.
QString &ConfSection::operator[](const QString &key)
{
    for (auto &entry : _entries) {
        if (entry.first == key)
            return entry.second;
    }
    _entries.append({key, QString()});
    return _entries.last().second;
}

const QString &ConfSection::value(const QString &key) const
{
    for (const auto &entry : _entries) {
        if (entry.first == key)
            return entry.second;
    }
    throw ConfError(QStringLiteral("No option %1 in section: %2").arg(quoted(key), quoted(_name)));
}

// Stopping at the first match is enough, since operator[] does not add a key twice.
bool ConfSection::remove_key(const QString &key)
{
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (_entries.at(i).first == key) {
            _entries.removeAt(i);
            return true;
        }
    }
    return false;
}

// ---- ConfDocument ---------------------------------------------------------------------

ConfDocument::ConfDocument(const ConfDocument &other)
{
    *this = other;
}

// Clones the sections into new storage, so that a change in one document does not show in the
// other. The clones are built aside and moved in last, so an exception while copying leaves this
// document as it was. References into the old sections end here.
ConfDocument &ConfDocument::operator=(const ConfDocument &other)
{
    if (this == &other)
        return *this;
    std::vector<std::unique_ptr<ConfSection>> copy;
    copy.reserve(other._sections.size());
    for (const auto &section : other._sections)
        copy.push_back(std::make_unique<ConfSection>(*section));
    _sections = std::move(copy);
    return *this;
}

// Sections sit behind unique_ptr, so the pointer survives the adding and removing of other
// sections. It ends when its own section is removed or the document is cleared or copied over.
const ConfSection *ConfDocument::_find(const QString &section) const
{
    for (const auto &s : _sections) {
        if (s->name() == section)
            return s.get();
    }
    return nullptr;
}

bool ConfDocument::has_section(const QString &section) const
{
    return _find(section) != nullptr;
}

void ConfDocument::add_section(const QString &section)
{
    // Refuses names that parse() would not give back: a name with outer spaces would return
    // trimmed, one with "]" is rejected there, and a line break would split the header in two.
    if (section.trimmed().isEmpty() || section.trimmed() != section || section.contains(QLatin1Char(']'))
        || section.contains(QLatin1Char('\n')) || section.contains(QLatin1Char('\r')))
        throw ConfError(QStringLiteral("Invalid section name: %1").arg(quoted(section)));
    if (has_section(section))
        throw ConfError(QStringLiteral("Section %1 already exists").arg(quoted(section)));
    _sections.push_back(std::make_unique<ConfSection>(section));
}

bool ConfDocument::remove_section(const QString &section)
{
    for (auto it = _sections.begin(); it != _sections.end(); ++it) {
        if ((*it)->name() == section) {
            _sections.erase(it);
            return true;
        }
    }
    return false;
}

QStringList ConfDocument::sections() const
{
    QStringList out;
    for (const auto &s : _sections)
        out << s->name();
    return out;
}

ConfSection &ConfDocument::operator[](const QString &section)
{
    // Shares the lookup and its exception with the const overload. The cast is allowed because
    // this overload runs on a non-const document, whose sections are created non-const.
    return const_cast<ConfSection &>(std::as_const(*this)[section]);
}

const ConfSection &ConfDocument::operator[](const QString &section) const
{
    if (const ConfSection *found = _find(section))
        return *found;
    throw ConfError(QStringLiteral("No section: %1").arg(quoted(section)));
}

void ConfDocument::clear()
{
    _sections.clear();
}

// Works line by line with two pieces of state: current, the section that receives keys, and
// open_key, the key an indented line extends. The order of the tests matters: continuation comes
// before comment and header, so an indented "# note" or "[x]" under an open key is value text. An
// error throws at once and the partly filled document is dropped.
ConfDocument ConfDocument::parse(const QString &text)
{
    ConfDocument doc;
    ConfSection *current = nullptr;
    QString open_key;  // the key whose value an indented line continues
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString stripped = line.trimmed();
        const auto fail = [n](const QString &why) {
            return ConfError(QStringLiteral("Line %1: %2").arg(n + 1).arg(why));
        };
        // An indented line continues the open value (our writer indents by one tab).
        if (!line.isEmpty() && is_blank(line.at(0)) && current && !open_key.isEmpty()) {
            QString &value = (*current)[open_key];
            // Only the first character of the indent goes, so deeper indentation stays part of the
            // value. A line holding just a tab adds an empty line, which is how to_text() writes
            // an empty line inside a value.
            value += QLatin1Char('\n') + line.mid(1);
            continue;
        }
        if (stripped.isEmpty()) {
            // A blank line ends the value; an indented line after it is read as an ordinary line.
            open_key.clear();
            continue;
        }
        // Leaves open_key set, so a value can go on below an unindented comment.
        if (stripped.startsWith(QLatin1Char('#')) || stripped.startsWith(QLatin1Char(';')))
            continue;
        if (stripped.startsWith(QLatin1Char('['))) {
            if (!stripped.endsWith(QLatin1Char(']')))
                throw fail(QStringLiteral("a section header without its closing bracket"));
            const QString name = stripped.mid(1, stripped.size() - 2).trimmed();
            if (name.isEmpty() || name.contains(QLatin1Char(']')))
                throw fail(QStringLiteral("an invalid section name"));
            if (doc.has_section(name))
                throw fail(QStringLiteral("section %1 appears twice").arg(quoted(name)));
            doc.add_section(name);
            current = &doc[name];
            // Without this, an indented line right below the header would create the previous
            // section's last key in the new section.
            open_key.clear();
            continue;
        }
        if (!current)
            throw fail(QStringLiteral("a value before the first section header"));
        const qsizetype eq = stripped.indexOf(QLatin1Char('='));
        const qsizetype colon = stripped.indexOf(QLatin1Char(':'));
        // The earlier delimiter splits the line and the other may occur in the value: "url: a=b"
        // has the colon at 3 and "=" at 6, which gives the key url and the value "a=b".
        qsizetype delim = eq;
        if (delim < 0 || (colon >= 0 && colon < delim))
            delim = colon;
        // Here -1 means that neither delimiter was found, and 0 that nothing stands before it.
        if (delim <= 0)
            throw fail(QStringLiteral("a line that is neither a section header nor key = value"));
        const QString key = stripped.left(delim).trimmed();
        if (key.isEmpty())
            throw fail(QStringLiteral("a value without a key"));
        // Must come before the assignment, since operator[] would silently replace the first
        // value.
        if (current->has_key(key))
            throw fail(QStringLiteral("key %1 appears twice in section %2").arg(quoted(key), quoted(current->name())));
        (*current)[key] = stripped.mid(delim + 1).trimmed();
        open_key = key;
    }
    return doc;
}

// Keys are checked here because ConfSection::operator[] accepts any text: "a=b" would come back as
// the key a, and "#a" as a comment. The blank line after each section also closes its last value
// when read.
QString ConfDocument::to_text() const
{
    QString out;
    for (const auto &section : _sections) {
        out += QLatin1Char('[') + section->name() + QStringLiteral("]\n");
        for (const QString &key : section->keys()) {
            if (key.trimmed() != key || key.isEmpty() || key.contains(QLatin1Char('=')) || key.contains(QLatin1Char(':'))
                || key.contains(QLatin1Char('\n')) || key.contains(QLatin1Char('\r')) || key.startsWith(QLatin1Char('['))
                || key.startsWith(QLatin1Char('#')) || key.startsWith(QLatin1Char(';')))
                throw ConfError(QStringLiteral("Key %1 cannot be written to a configuration file").arg(quoted(key)));
            QString value = section->value(key);
            value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            // Later lines of a value are indented so that they read back as continuations.
            value.replace(QLatin1Char('\n'), QStringLiteral("\n\t"));
            out += key + QStringLiteral(" = ") + value + QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    return out;
}

// ---- ConfBase -------------------------------------------------------------------------

QString ConfBase::get_conf_file_path() const
{
    return QDir(get_default_config_dir()).filePath(get_conf_file_name());
}

QString ConfBase::get_save_file_path() const
{
    return get_conf_file_path();
}

// config is emptied before the file is touched, so each early return leaves an empty document and
// not the values of an earlier call. The paths are fixed here too, and _save() keeps to the one
// stored now.
void ConfBase::init()
{
    _file_path = get_conf_file_path();
    _save_path = get_save_file_path();
    config.clear();
    const QFileInfo info(_file_path);
    if (!info.exists())
        return;
    Logger &log = log_manager_glbl.get_logger();
    QFile file(_file_path);
    // For a folder open() is not tried, so errorString() would have no reason to give and the
    // warning supplies its own.
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        log.warning(QStringLiteral("Could not read the configuration file %1 (%2); using an empty configuration.")
                        .arg(_file_path, info.isDir() ? QStringLiteral("it is a folder") : file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // Must follow the conversion to QString above, which is what runs the decoder and sets the
    // error state.
    if (decoder.hasError()) {
        log.warning(QStringLiteral("The configuration file %1 is not UTF-8 text; using an empty configuration.")
                        .arg(_file_path));
        return;
    }
    // config is assigned only once parse() has returned, so a damaged text cannot leave half of
    // its sections behind.
    try {
        config = ConfDocument::parse(text);
    } catch (const ConfError &e) {
        log.warning(QStringLiteral("The configuration file %1 is damaged (%2); using an empty configuration.")
                        .arg(_file_path, e.message()));
    }
}

// A failure before the commit leaves the old file in place, because QSaveFile writes to a
// temporary file and discards it when destroyed uncommitted. That covers an exception from
// to_text() too, which runs after the file was opened.
void ConfBase::_save()
{
    // _save_path is empty until init() has run; the hook then supplies the path.
    const QString path = _save_path.isEmpty() ? get_save_file_path() : _save_path;
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        throw ConfError(QStringLiteral("Could not create the folder %1 for the configuration file").arg(dir));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ConfError(QStringLiteral("Could not write the configuration file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = config.to_text().toUtf8();
    if (file.write(bytes) != bytes.size()) {
        // Copied before cancelWriting(), so that the message reports the write error itself.
        const QString why = file.errorString();
        file.cancelWriting();
        throw ConfError(QStringLiteral("Could not write the configuration file %1: %2").arg(path, why));
    }
    if (!SaveFileUtil::commit(file))
        throw ConfError(QStringLiteral("Could not write the configuration file %1: %2").arg(path, file.errorString()));
}

// Gives the text as stored, untrimmed. The other specialisations build on it and so share its
// ConfError for a missing section or key.
template <>
QString ConfBase::_get<QString>(const QString &section, const QString &key) const
{
    return config[section].value(key);
}

// Trims and lower-cases before comparing, so " TRUE " is true. An empty value throws and does not
// count as false.
template <>
bool ConfBase::_get<bool>(const QString &section, const QString &key) const
{
    const QString text = _get<QString>(section, key).trimmed().toLower();
    if (text == QLatin1String("1") || text == QLatin1String("yes") || text == QLatin1String("true")
        || text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("0") || text == QLatin1String("no") || text == QLatin1String("false")
        || text == QLatin1String("off"))
        return false;
    throw ConfError(QStringLiteral("Not a boolean: %1").arg(_get<QString>(section, key)));
}

// The whole trimmed text must be a decimal number that fits 64 bits: " 42 " gives 42, while "42
// GB" or an empty value throws.
template <>
qint64 ConfBase::_get<qint64>(const QString &section, const QString &key) const
{
    const QString text = _get<QString>(section, key);
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw ConfError(QStringLiteral("Not an integer: %1").arg(quoted(text)));
    return value;
}

// Narrower than the qint64 version: 3000000000 converts there but throws here, since toInt()
// reports overflow and does not wrap.
template <>
int ConfBase::_get<int>(const QString &section, const QString &key) const
{
    const QString text = _get<QString>(section, key);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw ConfError(QStringLiteral("Not an integer: %1").arg(quoted(text)));
    return value;
}

template <>
double ConfBase::_get<double>(const QString &section, const QString &key) const
{
    const QString text = _get<QString>(section, key);
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw ConfError(QStringLiteral("Could not convert string to float: %1").arg(quoted(text)));
    return value;
}

}  // namespace vantrelcore
