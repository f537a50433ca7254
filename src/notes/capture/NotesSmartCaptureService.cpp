/*
 * Sends a note's text, its context and the folder and tag lists as one JSON request, then decodes
 * the reply into structure and classification together. Each stage yields an optional, and the
 * first empty one ends the coroutine with none.
 */
#include "notes/capture/NotesSmartCaptureService.h"

#include "notes/services/NotesAssistEnvironment.h"
#include "notes/services/NotesAssistSupport.h"
#include "notes/records/NotesEmptyGuard.h"

namespace murmela {

// Arguments are taken by value: the coroutine's frame keeps them across the wait, where references
// to a caller's temporaries would dangle.
QCoro::Task<std::optional<NotesSmartCaptureService::Response>> NotesSmartCaptureService::capture(QString text,
    QString baseURL, std::optional<QString> token, QString locale, QString timezone, QList<NoteFolder> folders,
    QList<NoteTag> tags, QString noteTypeHint)
{
    const QString trimmed = NotesEmptyGuard::trimmed(text);
    // The token's presence is tested before its content, so the dereference for the request below
    // always has a value.
    if (trimmed.isEmpty() || !token || token->isEmpty())
        co_return std::nullopt;
    const QJsonObject body {{QStringLiteral("text"), trimmed}, {QStringLiteral("locale"), locale},
        {QStringLiteral("timezone"), timezone}, {QStringLiteral("note_type_hint"), noteTypeHint},
        {QStringLiteral("folders"), NotesAssist::folderList(folders)},
        {QStringLiteral("tags"), NotesAssist::tagList(tags)}};
    // No log line of its own: the separate structuring and classification that follow log theirs.
    QCoro::Task<std::optional<QByteArray>> posting = NotesAssist::post(
        baseURL, QLatin1String(kPath), *token, body, NotesAssistEnvironment::current().timeoutMs(kTimeoutMs), {});
    const std::optional<QByteArray> reply = co_await std::move(posting);
    if (!reply)
        co_return std::nullopt;
    const std::optional<QJsonObject> object = json::parseObject(*reply);
    if (!object)
        co_return std::nullopt;
    co_return json::decode<Response>(*object);
}

} // namespace murmela
