#pragma once

#include <optional>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "notes/records/NoteFolder.h"
#include "notes/records/NoteTag.h"

// What the clients of the notes assistance share: the one request shape (a JSON POST with the
// bearer token), the error line, the folder and tag lists they send.
namespace murmela::NotesAssist {

// POSTs `body` to `path` under `baseURL` and answers the body of a 200 reply; none for an
// unusable address, another status or no reply. A failed exchange is logged as `logPrefix` and
// its description unless `logPrefix` is empty; nothing else is logged here.
QCoro::Task<std::optional<QByteArray>> post(
    QString baseURL, QString path, QString token, QJsonObject body, int timeoutMs, QString logPrefix);

// The error line of the assistance: `prefix` followed by `description` (never the user's text).
void logFailure(const QString &prefix, const QString &description);

// The folders as the service reads them: one {"id", "name"} object each, in the given order.
QJsonArray folderList(const QList<NoteFolder> &folders);
// The tags as the service reads them: one {"id", "slug"} object each, in the given order.
QJsonArray tagList(const QList<NoteTag> &tags);

// `text` without the spaces and tabs at both ends.
QString trimmedSpaces(QStringView text);

} // namespace murmela::NotesAssist
