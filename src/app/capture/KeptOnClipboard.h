#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace murmela {

// Puts a text that could be neither sent nor queued on the clipboard; true only once the
// clipboard reads it back, so that a notice saying it is there is true.
inline bool keepOnClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return clipboard->text() == text;
}

} // namespace murmela
