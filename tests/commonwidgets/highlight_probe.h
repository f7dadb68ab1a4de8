#pragma once
// Reads back the formats a highlighter put on a document's lines.

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextLayout>

#include "commonwidgets/vtl_rule_highlighter.h"

// The format that covers character `pos` of line `line` (an empty format when none).
inline QTextCharFormat format_at(QTextDocument &doc, int line, int pos)
{
    const QTextBlock block = doc.findBlockByNumber(line);
    QTextCharFormat found;
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (pos >= range.start && pos < range.start + range.length)
            found = range.format;
    }
    return found;
}

// The style key of `styles` whose look (colour, weight, slant) the format has; "none"
// for an unformatted character, "other" for a look no key has.
inline QString style_of(const QHash<QString, QTextCharFormat> &styles, const QTextCharFormat &format,
                        const QString &prefer = {})
{
    if (!format.hasProperty(QTextFormat::ForegroundBrush))
        return QStringLiteral("none");
    auto same = [&](const QTextCharFormat &style) {
        return style.foreground().color() == format.foreground().color() &&
               style.fontWeight() == format.fontWeight() && style.fontItalic() == format.fontItalic();
    };
    // Several keys share a look (Python's keyword, self and numbers are all green); the
    // expected key wins when it matches.
    if (!prefer.isEmpty() && styles.contains(prefer) && same(styles.value(prefer)))
        return prefer;
    for (auto it = styles.cbegin(); it != styles.cend(); ++it) {
        if (same(it.value()))
            return it.key();
    }
    return QStringLiteral("other");
}
