#pragma once
// A worksheet's activity log as one text: one entry a line (time, user, kind, text), or a
// Markdown table. Pure functions; any thread.

#include "vantrelcore/worksheet/worksheet.h"

namespace vantrelcore {

class ActivityText {
public:
    static QString get_activity_text(const QList<ActivityLog> &entries, bool use_markdown = false);
};

}  // namespace vantrelcore
