/*
 * Turns a list of activity entries into one text, in the order given, either as plain lines or as
 * a Markdown table. An empty list gives an empty text, or just the heading and the table's header
 * rows.
 */
#include "vantrelcore/worksheet/activity_text.h"

namespace vantrelcore {

QString ActivityText::get_activity_text(const QList<ActivityLog> &entries, bool use_markdown)
{
    const auto kind = [](const ActivityLog &entry) {
        if (entry.is_comment())
            return QStringLiteral("Comment");
        return entry.activity_state() == ActivityState::ERROR_ ? QStringLiteral("Error") : QStringLiteral("Activity");
    };
    QString text;
    if (use_markdown) {
        // Cell text stays one cell: line breaks become blanks and bars are escaped.
        const auto cell = [](QString value) {
            // Backslashes must be doubled before bars are escaped: a|b becomes a\|b. In the other
            // order the new backslash would itself be doubled, and the bar would end the cell.
            value.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('|'), QStringLiteral("\\|"));
            value.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
            return value;
        };
        text += QStringLiteral("# Activity Log\n\n| Time | User | Kind | Text |\n| --- | --- | --- | --- |\n");
        for (const ActivityLog &entry : entries)
            text += QStringLiteral("| %1 | %2 | %3 | %4 |\n")
                        .arg(entry.created_at.toString(Qt::ISODate), cell(entry.user_name), kind(entry), cell(entry.text));
        return text;
    }
    // All four values go into one arg() call, so a %1 inside a user's text stays as typed; chained
    // calls would replace it.
    for (const ActivityLog &entry : entries)
        text += QStringLiteral("%1 %2 [%3] %4\n").arg(entry.created_at.toString(Qt::ISODate), entry.user_name, kind(entry), entry.text);
    return text;
}

}  // namespace vantrelcore
