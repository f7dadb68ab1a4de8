#pragma once
// The base of every configuration file: an INI document (sections in square brackets, one
// "key = value" per line) that is read once by init() and written whole, atomically, by
// _save(). Derived classes name the file's folder and name through two hooks. Used on the
// thread that owns the configuration (the GUI thread); not locked.

#include "vantrelcore/core_def.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vantrelcore {

// A missing section or key, a value that does not convert, a damaged text or a failed write.
class ConfError : public VTLError {
public:
    using VTLError::VTLError;
};

// One section: its keys and values, in the order they were added.
class ConfSection {
public:
    explicit ConfSection(const QString &name) : _name(name) {}

    const QString &name() const { return _name; }
    bool has_key(const QString &key) const;
    QStringList keys() const;
    // The value of a key, which is added (empty) when missing; assign to set it.
    QString &operator[](const QString &key);
    // The value of a key; throws ConfError when it is missing.
    const QString &value(const QString &key) const;
    bool remove_key(const QString &key);

private:
    QString _name;
    QList<QPair<QString, QString>> _entries;
};

// The whole document: sections in the order they were added.
class ConfDocument {
public:
    ConfDocument() = default;
    ConfDocument(const ConfDocument &other);
    ConfDocument &operator=(const ConfDocument &other);
    ConfDocument(ConfDocument &&) noexcept = default;
    ConfDocument &operator=(ConfDocument &&) noexcept = default;

    bool has_section(const QString &section) const;
    // Throws ConfError when the section exists already or its name cannot be written.
    void add_section(const QString &section);
    bool remove_section(const QString &section);
    QStringList sections() const;
    // Throws ConfError when the section does not exist.
    ConfSection &operator[](const QString &section);
    const ConfSection &operator[](const QString &section) const;
    void clear();

    // Reads an INI text: "[section]" lines, "key = value" or "key: value" lines, lines
    // starting with "#" or ";" as comments, indented lines continuing the previous value.
    // Throws ConfError, naming the line, for anything else.
    static ConfDocument parse(const QString &text);
    // Throws ConfError for a key that could not be read back (blank, "=", ":", line breaks).
    QString to_text() const;

private:
    const ConfSection *_find(const QString &section) const;
    std::vector<std::unique_ptr<ConfSection>> _sections;
};

class ConfBase {
public:
    ConfBase() = default;
    virtual ~ConfBase() = default;
    ConfBase(const ConfBase &) = delete;
    ConfBase &operator=(const ConfBase &) = delete;

    // Runs the hooks and reads the file. A missing file gives an empty document; an
    // unreadable or damaged one is logged and also gives an empty document.
    void init();

    // The folder and the name of the file.
    virtual QString get_default_config_dir() const = 0;
    virtual QString get_conf_file_name() const = 0;
    // The file read by init(): the folder and name above unless a derived class knows better.
    virtual QString get_conf_file_path() const;
    // The file _save() writes: the file read unless a derived class knows better.
    virtual QString get_save_file_path() const;

    // The paths chosen by init().
    QString file_path() const { return _file_path; }
    QString save_file_path() const { return _save_path; }

    // The value of key in section converted to T (QString, bool, int, qint64 or double).
    // Throws ConfError when the section or the key is missing or the text does not convert.
    // Booleans accept 1/yes/true/on and 0/no/false/off in any case.
    template <typename T>
    T _get(const QString &section, const QString &key) const;

    // Writes the whole document through a temporary file renamed over the old one, creating
    // the folder when needed. Throws ConfError when that fails; the old file then stays.
    void _save();

    ConfDocument config;

private:
    QString _file_path;
    QString _save_path;
};

template <>
QString ConfBase::_get<QString>(const QString &section, const QString &key) const;
template <>
bool ConfBase::_get<bool>(const QString &section, const QString &key) const;
template <>
int ConfBase::_get<int>(const QString &section, const QString &key) const;
template <>
qint64 ConfBase::_get<qint64>(const QString &section, const QString &key) const;
template <>
double ConfBase::_get<double>(const QString &section, const QString &key) const;

}  // namespace vantrelcore
