// A notebook's chat: the streamed and the one-shot question, and the stored history.
#include <QJsonArray>

#include "account/UrlError.h"
#include "mind/client/MindClient.h"
#include "mind/client/ChatEventStream.h"
#include "mind/client/MindRequest.h"
#include "mind/client/MultipartBody.h"

namespace murmela::MindClient {

using request::under;

namespace {

// Both ways of asking build their address here. Learning mode adds `learning=1` to the query, and
// the body builders write the flag into the body as well, so a change to it touches three places.
QUrl chatAddress(const QString &baseURL, const QString &notebookID, bool learning)
{
    MindHttp::QueryItems query;
    if (learning)
        query.append({QStringLiteral("learning"), QStringLiteral("1")});
    return MindHttp::address(MindHttp::joined(baseURL, under("/mind/notebooks/", notebookID, "/chat")), query);
}

// Optional members are left out rather than sent as null, and `stream` is written only when true,
// so a streamed question and a one-shot one differ by that member alone.
QByteArray questionJson(const ChatQuestion &question, bool stream)
{
    QJsonObject body {{QStringLiteral("message"), question.message}};
    if (stream)
        body.insert(QStringLiteral("stream"), true);
    if (request::given(question.personaPrompt))
        body.insert(QStringLiteral("persona_prompt"), *question.personaPrompt);
    if (request::given(question.personaID))
        body.insert(QStringLiteral("persona_id"), *question.personaID);
    if (question.learning)
        body.insert(QStringLiteral("learning"), true);
    if (!question.sourceIds.isEmpty())
        body.insert(QStringLiteral("source_ids"), QJsonArray::fromStringList(question.sourceIds));
    return request::compact(body);
}

// The same question as form parts, for when files go along. A form has no booleans or arrays, so
// learning is sent as the text 1 and a list of two source ids becomes two parts with the same
// name.
QByteArray questionMultipart(const QString &boundary, const ChatQuestion &question, const QList<QByteArray> &images,
    const QList<MindChatPDFAttachment> &pdfs)
{
    QByteArray body = multipart::textField(boundary, QStringLiteral("message"), question.message);
    if (request::given(question.personaPrompt))
        body += multipart::textField(boundary, QStringLiteral("persona_prompt"), *question.personaPrompt);
    if (request::given(question.personaID))
        body += multipart::textField(boundary, QStringLiteral("persona_id"), *question.personaID);
    if (question.learning)
        body += multipart::textField(boundary, QStringLiteral("learning"), QStringLiteral("1"));
    for (const QString &id : question.sourceIds) {
        // An empty id gets no part here, while the JSON body passes the list on as it stands.
        if (!id.isEmpty())
            body += multipart::textField(boundary, QStringLiteral("source_ids"), id);
    }
    // The images share one field name and the index only tells their file names apart: two
    // pictures go as image-0.jpg and image-1.jpg. Both are declared as JPEG, so callers have to
    // hand over JPEG bytes.
    for (qsizetype i = 0; i < images.size(); ++i) {
        body += multipart::filePart(boundary, QStringLiteral("images"), QStringLiteral("image-%1.jpg").arg(i),
            QStringLiteral("image/jpeg"), images.at(i));
    }
    for (const MindChatPDFAttachment &pdf : pdfs) {
        body += multipart::filePart(
            boundary, QStringLiteral("pdfs"), pdf.filename, QStringLiteral("application/pdf"), pdf.data);
    }
    return body + multipart::closing(boundary);
}

} // namespace

// Sends the question with streaming on and reports steps and text pieces while the reply arrives.
// A successful reply that is no event stream is accepted too: its whole body is decoded as the
// answer, and neither callback runs.
QCoro::Task<ChatResponse> streamChat(QString baseURL, QString token, QString notebookID, ChatQuestion question,
    std::function<void(const ChatStep &)> onStep, std::function<void(const QString &)> onDelta, std::stop_token stop)
{
    MindHttp::Exchange exchange;
    exchange.method = "POST";
    exchange.url = chatAddress(baseURL, notebookID, question.learning);
    exchange.token = token;
    exchange.body = questionJson(question, true);
    exchange.headers = {{"Accept", "text/event-stream"}};
    exchange.stop = stop;
    // A stream that trickles a byte at a time keeps the idle limit away: the answer has a ceiling.
    exchange.totalMs = kChatAnswerMaxMs;

    // The reader's lambdas hold references to `events` and `streamed`. Both live in this
    // coroutine, which awaits the exchange before it returns, so they must not be moved into a
    // narrower scope.
    ChatEventStream events(std::move(onStep), std::move(onDelta), kMaxEventLineBytes, stop);
    bool streamed = false;
    MindHttp::BodyReader reader;
    // Looks for the type inside the header value, since parameters may follow it:
    // `text/event-stream; charset=utf-8` with status 200 streams, while status 500 or
    // `application/json` does not.
    reader.accepts = [&streamed](int status, const QByteArray &contentType) {
        streamed = status >= 200 && status <= 299 && contentType.contains("text/event-stream");
        return streamed;
    };
    reader.onBytes = [&events](const QByteArray &bytes) { return events.feed(bytes); };
    auto pendingExchange = MindHttp::exchange(std::move(exchange), std::move(reader));
    const MindHttp::Reply reply = co_await std::move(pendingExchange);
    throwIfError(reply);
    if (!streamed)
        co_return decodeRecord<ChatResponse>(reply.body);
    // Has to come before the check below: an answer in a last line without a line end is read only
    // here.
    events.finish();
    // A stream may end after steps and deltas alone. The pieces already passed to `onDelta` do not
    // stand in for the complete answer, so this counts as a failure.
    if (!events.answer()) {
        throw UrlError(
            UrlError::Code::cannotDecodeContentData, QStringLiteral("The answer stream ended without an answer."));
    }
    co_return *events.answer();
}

// Waits for the whole answer instead of streaming it. A single image or PDF is enough to switch
// the body from JSON to a multipart form.
QCoro::Task<ChatResponse> sendChat(QString baseURL, QString token, QString notebookID, ChatQuestion question,
    QList<QByteArray> images, QList<MindChatPDFAttachment> pdfs, std::stop_token stop)
{
    MindHttp::Exchange exchange;
    exchange.method = "POST";
    exchange.url = chatAddress(baseURL, notebookID, question.learning);
    exchange.token = token;
    exchange.stop = stop;
    if (images.isEmpty() && pdfs.isEmpty()) {
        exchange.body = questionJson(question, false);
    } else {
        // The body and the content type must carry the same boundary, or the receiver cannot split
        // the parts.
        const QString boundary = multipart::newBoundary();
        exchange.body = questionMultipart(boundary, question, images, pdfs);
        exchange.contentType = multipart::contentType(boundary);
    }
    auto pendingExchange = MindHttp::exchange(std::move(exchange));
    const MindHttp::Reply reply = co_await std::move(pendingExchange);
    throwIfError(reply);
    co_return decodeRecord<ChatResponse>(reply.body);
}

// Uses the questions' path with GET and hands on the helper's task without being a coroutine
// itself.
QCoro::Task<QList<ChatMessage>> chatHistory(QString baseURL, QString token, QString notebookID)
{
    return request::fetchItems<ChatMessage>(baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/chat")});
}

} // namespace murmela::MindClient
