#pragma once

#include <QLabel>

#include "foundation/ui/PlainLabel.h"

namespace murmela {

// A label that shows its text as the characters it holds. A QLabel left at Qt::AutoText draws
// anything that looks like HTML (a captured "<img src=file:///…>" among it) as rich text; a label
// that really shows markup sets Qt::RichText itself.
inline QLabel *plainLabel(const QString &text = {}, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

inline QLabel *plainLabel(QWidget *parent)
{
    return plainLabel(QString(), parent);
}

} // namespace murmela
