#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "self/records/SelfChatRecords.h"

namespace murmela {

// Whether `history` holds this send's copy of the user message `text` (trimmed): after the message
// `after` when that is known and listed ("" is the history's start), else sent no earlier than a
// few minutes before `sentAt`. An older message of the same text is not it; knowing neither, no.
bool selfSendArrived(const QList<SelfClient::ChatMessage> &history, const QString &text,
    const std::optional<QString> &after, const QDateTime &sentAt);

// Whether the last user message `text` (trimmed) of `history` has an assistant message after it.
bool selfSendAnswered(const QList<SelfClient::ChatMessage> &history, const QString &text);

} // namespace murmela
