#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "mind/chat/MindChatPieces.h"

class QTemporaryDir;

namespace murmela {

enum class MindChatExportFormat { Markdown, Pdf, NotionZip };

// An exported chat: its file inside a private folder of its own (0700), removed with the last copy
// of this record, or the reason nothing was exported.
struct MindChatExportFile
{
    std::shared_ptr<QTemporaryDir> folder;
    QString path;
    std::optional<QString> error;
};

// The export of a notebook's chat as Markdown, as a paginated PDF of that text, or as a
// Notion-import archive holding "chat.md" and "notion-meta.json".
namespace MindChatExport {

QList<MindChatExportFormat> allFormats();
QString rawValue(MindChatExportFormat format);
std::optional<MindChatExportFormat> formatFromRaw(const QString &raw);
// "Markdown", "PDF", "Notion (.zip)".
QString label(MindChatExportFormat format);

// The bytes of a slug at most, in UTF-8.
inline constexpr qsizetype kMaxSlugBytes = 200;
// The title trimmed ("mind-chat" when blank), with "-" for every "/", cut to kMaxSlugBytes.
QString slug(const QString &notebookTitle);
// The file name of `format`: the slug and "-chat.md", "-chat.pdf" or "-notion.zip".
QString fileName(MindChatExportFormat format, const QString &notebookTitle);
// "# title", then per message a "## Role — date" heading, its text and its citation lines, each
// followed by an empty line; ends with one line feed.
QString markdown(const QList<MindChatMessage> &messages, const QString &notebookTitle);
QByteArray notionMeta(const QString &notebookTitle, qsizetype messageCount, const QDateTime &exportedAt);
// `text` in 12-point type on US-Letter pages with 48-point margins, on as many pages as it needs.
// Needs the application's fonts (a QGuiApplication). Empty with `error` set on failure.
QByteArray pdf(const QString &text, QString *error);
// A new archive holding exactly `entries` (name, bytes), written at `path`; the error's text, or
// nothing when it was written.
std::optional<QString> writeZip(const QString &path, const QList<std::pair<QString, QByteArray>> &entries);

// Writes the chosen form of the chat into a new private folder.
MindChatExportFile write(MindChatExportFormat format, const QList<MindChatMessage> &messages,
    const QString &notebookTitle, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace MindChatExport

} // namespace murmela
