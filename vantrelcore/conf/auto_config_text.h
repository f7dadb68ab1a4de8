#pragma once
// Reads an auto-configuration text: INI sections of key lines, with continuation lines, a
// DEFAULT section whose keys every section inherits, and "%%" and "%(key)s" substitutions
// applied when a value is read. A value read is bounded in size and in substitutions, so a
// few bytes of references that fan out cannot grow without end. Errors name line numbers
// only, never keys or values, since the text carries cloud keys. Plain values; any thread.

#include "vantrelcore/core_def.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace vantrelcore {

// A text the reader refuses, or a value that cannot be read.
class AutoConfigError : public VTLError {
public:
    using VTLError::VTLError;
};

// A value that would grow beyond the bounds of a value read.
class AutoConfigLimitError : public AutoConfigError {
public:
    using AutoConfigError::AutoConfigError;
};

class AutoConfigText {
public:
    static inline const QString DEFAULT_SECTION = QStringLiteral("DEFAULT");
    // The deepest chain of "%(key)s" references a value may hold.
    static constexpr int MAX_SUBSTITUTION_DEPTH = 10;
    // The most characters a value may expand to, and the most references it may resolve,
    // however they nest: far beyond a region or a key, far below what costs time or memory.
    static constexpr qsizetype MAX_VALUE_SIZE = 64 * 1024;
    static constexpr int MAX_SUBSTITUTIONS = 1000;

    // Throws AutoConfigError when the text is refused.
    static AutoConfigText parse(const QString &text);

    // Section names compare exactly; DEFAULT is no section of its own.
    bool has_section(const QString &section) const;
    // Keys compare without regard to case; a key of DEFAULT is present in every section.
    bool has_key(const QString &section, const QString &key) const;
    // The value with its substitutions applied. Throws AutoConfigError when the key is
    // missing or a substitution fails, AutoConfigLimitError when the value would exceed
    // MAX_VALUE_SIZE characters or MAX_SUBSTITUTIONS references.
    QString value(const QString &section, const QString &key) const;

private:
    using Values = QHash<QString, QString>;  // lower-case key -> raw value

    QString _raw(const QString &section, const QString &key) const;
    void _substitute(const QString &section, const QString &raw, int depth, QString &out, int &substitutions) const;

    QHash<QString, Values> _sections;
    Values _defaults;
};

}  // namespace vantrelcore
