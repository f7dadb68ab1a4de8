#pragma once
// Whether a label shows its text as it stands, the way the user reads it: the label is drawn
// exactly like a plain-text label of the same text, font, size and alignment. A label that took
// markup in its text (a tag, an entity) for rich text is drawn differently and fails.

#include <QImage>
#include <QLabel>
#include <QWidget>

inline bool shows_text_as_it_stands(QLabel *label)
{
    const QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    // Drawn first: drawing lays the label's window out, which gives the label its real size.
    const QImage shown = label->grab().toImage().convertToFormat(format);
    // A child widget like the label itself, so that both are drawn the same way.
    QWidget holder;
    holder.resize(label->size());
    auto *twin = new QLabel(&holder);
    twin->setTextFormat(Qt::PlainText);
    twin->setText(label->text());
    twin->setFont(label->font());
    twin->setPalette(label->palette());
    twin->setWordWrap(label->wordWrap());
    twin->setAlignment(label->alignment());
    twin->setIndent(label->indent());
    twin->setMargin(label->margin());
    twin->setContentsMargins(label->contentsMargins());
    twin->setFrameStyle(label->frameStyle());
    twin->setGeometry(QRect(QPoint(0, 0), label->size()));
    return twin->grab().toImage().convertToFormat(format) == shown;
}
