#pragma once

#include <cmath>
#include <optional>
#include <type_traits>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include "base/Error.h"
#include "dictation/cloud/CloudError.h"
#include "dictation/cloud/DictationContextPayload.h"
#include "support/FakeDictationSocket.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"

namespace murmela::test {

// A context with a value in every member, as a dictation into a mail window sends it.
inline DictationContextPayload mailContext()
{
    DictationContextPayload context;
    context.app = {QStringLiteral("org.example.Mail"), QStringLiteral("Mail"), QStringLiteral("email")};
    context.textbox = {QStringLiteral("Dear Ann,"), QString(), QStringLiteral("Best")};
    context.dictionary = {QStringLiteral("Murmela")};
    context.style = QStringLiteral("formal");
    context.autoPolishEnabled = false;
    context.punctEngine = QStringLiteral("rules");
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

// What a call threw; all empty when it returned.
struct Failure
{
    QString domain;
    int code = 0;
    QString message;
};

// Runs `task` to its end; its value goes to `result` when given.
template <typename T>
requires(!std::is_void_v<T>) Failure failureOf(QCoro::Task<T> task, std::optional<T> *result = nullptr)
{
    try {
        T value = runTask(std::move(task));
        if (result)
            *result = std::move(value);
    } catch (const Error &error) {
        return {error.domain(), error.code(), error.message()};
    }
    return {};
}

inline Failure failureOf(QCoro::Task<void> task)
{
    try {
        runTask(std::move(task));
    } catch (const Error &error) {
        return {error.domain(), error.code(), error.message()};
    }
    return {};
}

// The code of a CloudError; 0 when nothing was thrown, -1 for another error.
inline int cloudCode(const Failure &failure)
{
    if (failure.domain.isEmpty())
        return 0;
    return failure.domain == QLatin1String(CloudError::kDomain) ? failure.code : -1;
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
