#pragma once
// What a save does. Tabs receive the mode as its lower-case name ("save", "save_as",
// "export_data", "apply_steps"), the text form the tab framework's save() takes.

#include <QString>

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

}  // namespace vantrel
