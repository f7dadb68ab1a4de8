#pragma once
// What a save does. Tabs receive the mode as its lower-case name ("save", "save_as",
// "export_data", "apply_steps"), the text form the tab framework's save() takes. A member's
// value is its position in the save dialog's operation list.

#include <QList>
#include <QString>
#include <stdexcept>

namespace vantrel {

enum class SaveMode { SAVE = 0, SAVE_AS = 1, EXPORT_DATA = 2, APPLY_STEPS = 3 };

inline QString save_mode_name(SaveMode mode)
{
    switch (mode) {
    case SaveMode::SAVE:
        return QStringLiteral("save");
    case SaveMode::SAVE_AS:
        return QStringLiteral("save_as");
    case SaveMode::EXPORT_DATA:
        return QStringLiteral("export_data");
    case SaveMode::APPLY_STEPS:
        return QStringLiteral("apply_steps");
    }
    return QStringLiteral("save");
}

// Iteration over the members and the member of a value. A scoped enumeration can hold no
// operations of its own and does not compare equal to a plain integer, so the look-up lives in
// this companion class and callers convert with static_cast where a position is needed.
class SaveModes {
public:
    SaveModes() = delete;

    // Every member, in declaration order.
    static QList<SaveMode> all()
    {
        return {SaveMode::SAVE, SaveMode::SAVE_AS, SaveMode::EXPORT_DATA, SaveMode::APPLY_STEPS};
    }
    // The member of that value; std::invalid_argument "<value> is not a valid save mode" when
    // none has it.
    static SaveMode from_value(int value)
    {
        for (const SaveMode mode : all())
            if (static_cast<int>(mode) == value)
                return mode;
        throw std::invalid_argument(QStringLiteral("%1 is not a valid save mode").arg(value).toStdString());
    }
    static SaveMode from_value(SaveMode mode) { return from_value(static_cast<int>(mode)); }
};

}  // namespace vantrel
