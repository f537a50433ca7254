// The chat answered as a server-sent event stream.
#include "account/UrlError.h"
#include "self/client/SelfChatBody.h"
#include "self/client/SelfChatEvents.h"
#include "self/client/SelfClient.h"

namespace murmela::SelfClient {

// The texts are taken by value because the coroutine's frame must own them while it is suspended.
QCoro::Task<ChatResponse> streamChat(QString baseURL, QString token, QString message, QString mode,
    std::optional<QString> personaPrompt, std::optional<QString> contextBlock,
    std::function<void(const QString &delta)> onDelta, CallOptions options)
{
    AccountHttp::Transfer transfer;
    transfer.method = "POST";
    transfer.url = address(baseURL, QStringLiteral("/self/chat"));
    transfer.bearerToken = token;
    transfer.body = chatBody(message, mode, personaPrompt, contextBlock, true);
    transfer.headers = {{"Accept", "text/event-stream"}};
    // A stream that keeps sending stays open; silence for the limit ends it as a time-out.
    transfer.idleMs = options.timeoutMs;
    transfer.totalMs = options.totalMs;
    transfer.stop = options.stop;

    // Declared before the reader, whose callbacks refer to it and to `streamed`; both live in the
    // coroutine's frame until the awaited transfer is over.
    SelfChatEvents events(std::move(onDelta), kMaxEventLineBytes, options.stop);
    bool streamed = false;
    AccountHttp::BodyReader reader;
    reader.accepts = [&streamed, &options](int status, const QByteArray &contentType) {
        if (options.onResponseHead)
            options.onResponseHead(status);
        // Any other reply, such as an error or plain JSON, is not fed to `events` and is judged
        // from `reply.body` below.
        streamed = status >= 200 && status <= 299 && contentType.contains("text/event-stream");
        return streamed;
    };
    reader.onBytes = [&events](const QByteArray &bytes) { return events.feed(bytes); };
    auto sending = AccountHttp::transfer(std::move(transfer), std::move(reader));
    const AccountHttp::Reply reply = co_await sending;
    check(reply);
    if (!streamed)
        co_return decode<ChatResponse>(reply.body);
    // Must come before the answer is looked at, since the last line may hold it without a line
    // end.
    events.finish();
    // Deltas alone are no reply: a stream that breaks off after some text still fails here.
    if (!events.answer()) {
        throw UrlError(
            UrlError::Code::cannotParseResponse, QStringLiteral("The answer stream ended without an answer."));
    }
    co_return *events.answer();
}

} // namespace murmela::SelfClient
