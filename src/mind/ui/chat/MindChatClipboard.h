#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace murmela::MindChatClipboard {

// Replaces the clipboard's contents with `formats` (MIME type and data), written through the
// application's clipboard like any copy the user makes, so that the clipboard history keeps it.
void write(const QList<std::pair<QString, QByteArray>> &formats);
// The same with plain text only.
void writeText(const QString &text);

} // namespace murmela::MindChatClipboard
