#pragma once

#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "dictation/cloud/CloudEngineResult.h"
#include "dictation/cloud/CloudError.h"
#include "dictation/cloud/DictationContextPayload.h"

// The frames of the dictation socket and the reading of the service's messages, shared by the
// one-shot transcription and the live stream.
namespace murmela::DictationFrames {

inline constexpr qint64 kBytesPerSecond = 32000;

QJsonObject start(const QString &sessionId, const QStringList &language, const DictationContextPayload &context);
QJsonObject append(const QByteArray &pcm, qint64 position);
QJsonObject commit(qint64 totalPackets);
QJsonObject cancel(const QString &sessionId);

// A fresh session id: a random UUID in upper-case canonical text.
QString newSessionId();

// One server message as the client reads it.
struct ServerMessage
{
    enum class Kind {
        skipped, // "auth", an unknown status, not an object, or no status
        partial, // interim text in `text`, never empty
        final, // `result` set
        finalWithoutBody, // "final" whose "body" is not an object
        error, // the message in `text`
    };
    Kind kind = Kind::skipped;
    QString text;
    std::optional<CloudEngineResult> result;
};

// Reads one message's text; throws JsonParseError when it is not JSON.
ServerMessage read(const QString &message);

} // namespace murmela::DictationFrames
