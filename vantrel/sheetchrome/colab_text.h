#pragma once
// How the activity trail shows what people and the system wrote: as plain text whatever
// markup it holds, with http and https addresses as the only links. GUI thread.

#include <QDateTime>
#include <QLabel>
#include <QString>

namespace vantrel::colab_text {

// The time format of every entry: day, abbreviated month, two-digit year, a comma and a blank,
// abbreviated weekday, then the 24-hour time ("05 Mar 24, Tue 14:03:09"). Written in Qt's
// date-time notation, since QDateTime formats the entries; the C locale's names are used.
inline const QString DATE_STRING_PATTERN = QStringLiteral("dd MMM yy, ddd HH:mm:ss");

// The time of an entry in local time, as "05 Mar 24, Tue 14:03:09" (English names whatever
// the locale).
QString entry_time_text(const QDateTime &time);

// Rich text that shows `text` exactly as written (markup escaped, line breaks and runs of
// blanks kept), with each http or https address made a link.
QString plain_text_html(const QString &text);

// Rich text of `name` in bold, escaped.
QString bold_name_html(const QString &name);

// Puts `text` into the label through plain_text_html; a link the user follows opens in the
// desktop's browser only when it is an http or https address.
void show_plain_text(QLabel *label, const QString &text);

}  // namespace vantrel::colab_text
