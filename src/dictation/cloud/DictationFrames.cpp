/*
 * Builds the JSON frames that go to the dictation service and sorts its replies into kinds. The
 * builders keep no state, so the caller supplies the session id, the chunk positions and the
 * packet total and keeps them consistent across one stream. read() works the other way: it begins
 * with a skipped message and changes the kind only where the shape matches, so unknown messages
 * come back as skipped.
 */
#include "dictation/cloud/DictationFrames.h"

#include <QJsonArray>
#include <QUuid>

#include "dictation/cloud/CloudJson.h"

namespace murmela::DictationFrames {

QString newSessionId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject start(const QString &sessionId, const QStringList &language, const DictationContextPayload &context)
{
    return QJsonObject {
        {QStringLiteral("type"), QStringLiteral("start")},
        {QStringLiteral("session_id"), sessionId},
        {QStringLiteral("language"), QJsonArray::fromStringList(language)},
        {QStringLiteral("mode"), QStringLiteral("dictation")},
        {QStringLiteral("engine"), QStringLiteral("cloud")},
        {QStringLiteral("context"), context.toJson()},
    };
}

QJsonObject append(const QByteArray &pcm, qint64 position)
{
    // The duration follows from the size: 16000 samples a second, one channel and two bytes a
    // sample make 32000 bytes a second, so a pcm of 16000 bytes is announced as 0.5 seconds.
    const QJsonObject packet {
        {QStringLiteral("audio_encoding"), QStringLiteral("pcm_s16le")},
        {QStringLiteral("sample_rate"), 16000},
        {QStringLiteral("channels"), 1},
        {QStringLiteral("byte_encoding"), QStringLiteral("base64")},
        {QStringLiteral("packet_duration_sec"), double(pcm.size()) / double(kBytesPerSecond)},
        {QStringLiteral("chunks"), QJsonArray {QString::fromLatin1(pcm.toBase64())}},
        {QStringLiteral("volumes"), QJsonArray {0.5}},
    };
    return QJsonObject {
        {QStringLiteral("type"), QStringLiteral("append")},
        {QStringLiteral("position"), position},
        {QStringLiteral("packets"), packet},
    };
}

QJsonObject commit(qint64 totalPackets)
{
    return QJsonObject {
        {QStringLiteral("type"), QStringLiteral("commit")},
        {QStringLiteral("total_packets"), totalPackets},
    };
}

QJsonObject cancel(const QString &sessionId)
{
    return QJsonObject {
        {QStringLiteral("type"), QStringLiteral("cancel")},
        {QStringLiteral("session_id"), sessionId},
    };
}

ServerMessage read(const QString &message)
{
    const QJsonValue value = CloudJson::parse(message.toUtf8());
    ServerMessage result;
    // toObject() gives an empty object for any other JSON value, so looking up the status before
    // the isObject() check merely finds nothing.
    const QJsonObject object = value.toObject();
    const QJsonValue status = object.value(QLatin1String("status"));
    if (!value.isObject() || !status.isString())
        return result;
    const QString kind = status.toString();
    const QJsonValue body = object.value(QLatin1String("body"));
    if (kind == QLatin1String("partial")) {
        if (!body.isObject())
            return result;
        const QJsonValue preview = body.toObject().value(QLatin1String("preview_text"));
        const QJsonValue raw = body.toObject().value(QLatin1String("raw_text"));
        // An empty preview is taken as it is, even beside a raw text.
        result.text = preview.isString() ? preview.toString() : raw.isString() ? raw.toString() : QString();
        // Without text the message stays skipped: an empty "preview_text" beside a "raw_text" of
        // "hi" is not passed on as partial.
        if (!result.text.isEmpty())
            result.kind = ServerMessage::Kind::partial;
    } else if (kind == QLatin1String("final")) {
        if (body.isObject()) {
            result.kind = ServerMessage::Kind::final;
            result.result = CloudJson::resultOf(body.toObject());
        } else {
            // Kept apart from skipped, so that a caller can tell an ended stream without a result
            // from a message to ignore.
            result.kind = ServerMessage::Kind::finalWithoutBody;
        }
    } else if (kind == QLatin1String("error")) {
        const QJsonValue text = object.value(QLatin1String("message"));
        // An error counts as one even when its message is missing or not a string.
        result.kind = ServerMessage::Kind::error;
        result.text = text.isString() ? text.toString() : QStringLiteral("Unknown error");
    }
    return result;
}

} // namespace murmela::DictationFrames
