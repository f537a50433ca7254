#pragma once

#include <cmath>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include "dictation/cloud/DictationContextPayload.h"
#include "support/FakeDictationSocket.h"
#include "support/FakeService.h"

namespace murmela::test {

// A context with a value in every member, as a dictation into a mail window sends it.
inline DictationContextPayload mailContext()
{
    DictationContextPayload context;
    context.app = {QStringLiteral("org.example.Mail"), QStringLiteral("Mail"), QStringLiteral("email")};
    context.textbox = {QStringLiteral("Dear Ann,"), QString(), QStringLiteral("Best")};
    context.dictionary = {QStringLiteral("Murmela")};
    context.style = QStringLiteral("formal");
    context.nameHints = {QStringLiteral("Ann")};
    return context;
}

// Its wire form, written out.
inline const QByteArray kMailContextJson = R"({"app":{"bundle_id":"org.example.Mail","category":"email",)"
                                           R"("name":"Mail"},"auto_cleanup_level":"standard",)"
                                           R"("auto_polish_enabled":false,"dictionary":["Murmela"],)"
                                           R"("name_hints":["Ann"],"punct_engine":"rules","style":"formal",)"
                                           R"("textbox":{"after":"Best","before":"Dear Ann,","selected":""},)"
                                           R"("whisper_mode":false})";

// `seconds` of distinct 16-bit samples, so that a lost or reordered byte shows.
inline QByteArray speech(double seconds)
{
    QByteArray pcm(qsizetype(std::llround(seconds * 32000)), '\0');
    for (qsizetype i = 0; i < pcm.size(); ++i)
        pcm[i] = char((i * 7 + i / 251) & 0xff);
    return pcm;
}

// The PCM of an append frame.
inline QByteArray pcmOf(const QJsonObject &append)
{
    const QJsonArray chunks
        = append.value(QLatin1String("packets")).toObject().value(QLatin1String("chunks")).toArray();
    return QByteArray::fromBase64(chunks.at(0).toString().toLatin1());
}

// The fake service with its dictation socket under "/v1".
struct CloudService
{
    FakeService http;
    FakeDictationSocket socket;

    CloudService()
    {
        http.start();
        http.addWebSocket(QStringLiteral("/v1/dictation/ws"), &socket);
    }
    QString base() const { return http.baseUrl(QStringLiteral("/v1")).toString(); }
};

} // namespace murmela::test

Q_DECLARE_METATYPE(QList<murmela::test::SocketStep>)
