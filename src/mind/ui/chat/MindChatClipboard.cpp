/*
 * Puts content on the application's clipboard as one QMimeData, which the clipboard then owns;
 * without a clipboard both functions return and write nothing.
 */
#include "mind/ui/chat/MindChatClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace murmela::MindChatClipboard {

void write(const QList<std::pair<QString, QByteArray>> &formats)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    // One object carries all the formats, since a second setMimeData() would replace the first.
    auto *data = new QMimeData;
    for (const auto &[format, bytes] : formats)
        data->setData(format, bytes);
    clipboard->setMimeData(data);
}

void writeText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    auto *data = new QMimeData;
    data->setText(text);
    clipboard->setMimeData(data);
}

} // namespace murmela::MindChatClipboard
