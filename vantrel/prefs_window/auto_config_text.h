#pragma once
// Reads an auto-configuration text: INI sections of key lines, with continuation lines, a
// DEFAULT section whose keys every section inherits, and "%%" and "%(key)s" substitutions
// applied when a value is read. Errors name line numbers only, never keys or values, since
// the text carries cloud keys. Plain values; any thread.

#include "vantrelcore/core_def.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace vantrel {

// A text the reader refuses, or a value that cannot be read.
class AutoConfigError : public vantrelcore::VTLError {
public:
    using VTLError::VTLError;
};

class AutoConfigText {
public:
    static inline const QString DEFAULT_SECTION = QStringLiteral("DEFAULT");
    // The deepest chain of "%(key)s" references a value may hold.
    static constexpr int MAX_SUBSTITUTION_DEPTH = 10;

    // Throws AutoConfigError when the text is refused.
    static AutoConfigText parse(const QString &text);

    // Section names compare exactly; DEFAULT is no section of its own.
    bool has_section(const QString &section) const;
    // Keys compare without regard to case; a key of DEFAULT is present in every section.
    bool has_key(const QString &section, const QString &key) const;
    // The value with its substitutions applied. Throws AutoConfigError when the key is
    // missing or a substitution fails.
    QString value(const QString &section, const QString &key) const;

private:
    using Values = QHash<QString, QString>;  // lower-case key -> raw value

    QString _raw(const QString &section, const QString &key) const;
    void _substitute(const QString &section, const QString &raw, int depth, QString &out) const;

    QHash<QString, Values> _sections;
    Values _defaults;
};

}  // namespace vantrel
