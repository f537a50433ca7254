// The exchanges read as they arrive and the line splitting of event streams.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>

#include "account/AccountHttp.h"
#include "account/UrlError.h"

namespace murmela::AccountHttp {

namespace {

// A buffered reply is taken a piece at a time, and the network layer holds at most a few.
constexpr qint64 kTakeBytes = 2 * 1024 * 1024;
constexpr qint64 kReadBufferBytes = 4 * kTakeBytes;

// Why a transfer ended before its reply finished by itself.
enum class Cut : int { None, Idle, Total, Stop, ReaderDone, ReaderFailed, TooLarge };

// A request body that can be read once and never rewound: Qt's resend of a request on a new
// connection needs a rewind, and fails (ContentReSendError) instead of sending it twice. The bytes
// come from memory or from a device of the caller's (open, not owned), read through.
class OneShotBody final : public QIODevice
{
public:
    explicit OneShotBody(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    explicit OneShotBody(QIODevice *source)
        : m_source(source)
    {
        connect(source, &QIODevice::readyRead, this, &QIODevice::readyRead);
        open(QIODevice::ReadOnly);
    }

    // The bytes still to come, for the request's length.
    qint64 remaining() const { return m_source ? m_source->size() - m_source->pos() : m_bytes.size(); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        const qint64 own = m_source ? m_source->bytesAvailable() : m_bytes.size() - m_at;
        return own + QIODevice::bytesAvailable();
    }
    bool atEnd() const override
    {
        const bool drained = m_source ? m_source->atEnd() : m_at >= m_bytes.size();
        return drained && QIODevice::bytesAvailable() == 0;
    }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_source)
            return m_source->atEnd() ? -1 : m_source->read(data, maxSize);
        const qint64 piece = std::min<qint64>(maxSize, m_bytes.size() - m_at);
        if (piece <= 0)
            return -1;
        std::memcpy(data, m_bytes.constData() + m_at, size_t(piece));
        m_at += piece;
        return piece;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QPointer<QIODevice> m_source;
    QByteArray m_bytes;
    qint64 m_at = 0;
};

struct TransferState
{
    std::atomic<int> cut {int(Cut::None)};
    QPointer<QNetworkReply> reply;
    bool decided = false;
    bool streaming = false;
    QByteArray body;
    std::exception_ptr readerError;
};

// The first reason wins; the abort is queued, since it finishes the reply at once and the caller
// may be inside one of the reply's signals or on another thread.
void cutShort(const std::shared_ptr<TransferState> &state, Cut reason)
{
    int expected = int(Cut::None);
    if (!state->cut.compare_exchange_strong(expected, int(reason)) || !state->reply)
        return;
    QMetaObject::invokeMethod(
        state->reply.data(),
        [state] {
            if (state->reply)
                state->reply->abort();
        },
        Qt::QueuedConnection);
}

} // namespace

namespace {

// One write of the request, whatever comes back: a redirect is returned as its status.
QCoro::Task<Reply> transferOnce(Transfer x, BodyReader reader)
{
    if (!x.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("unsupported URL"));
    if (x.stop.stop_requested())
        throw UrlError(UrlError::Code::cancelled, QStringLiteral("cancelled"));
    QNetworkRequest request(x.url);
    // Followed by transfer() itself: Qt, following one, at times wrote the first request twice.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (x.bearerToken)
        request.setRawHeader("Authorization", "Bearer " + x.bearerToken->toUtf8());
    if (x.body || x.bodyDevice)
        request.setHeader(QNetworkRequest::ContentTypeHeader, x.contentType);
    for (const auto &[name, value] : x.headers)
        request.setRawHeader(name, value);
    // A fresh manager has no kept-alive connection that the service may have closed: there the one
    // write could fail although the service never saw the request. It keeps no cookies either, so
    // what one answer sets never rides along with the next request. Declared before the reply, so
    // that the reply goes first.
    std::unique_ptr<QNetworkAccessManager, DeleteLater> manager(new QNetworkAccessManager);
    // Also for a request without a body: Qt writes one of those again by itself too, unless the
    // body it would have to send again cannot be rewound.
    auto oneShot = x.bodyDevice ? std::make_unique<OneShotBody>(x.bodyDevice)
                                : std::make_unique<OneShotBody>(x.body.value_or(QByteArray()));
    if (!request.header(QNetworkRequest::ContentLengthHeader).isValid())
        request.setHeader(QNetworkRequest::ContentLengthHeader, oneShot->remaining());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    ReplyPtr reply(manager->sendCustomRequest(request, x.method, oneShot.get()));
    // Read through the reply until it is gone, which may be after this frame.
    oneShot.release()->setParent(reply.get());

    auto state = std::make_shared<TransferState>();
    state->reply = reply.get();
    // Connections die with this context, so nothing reaches this frame once it has returned.
    QObject context;
    std::stop_callback onStop(x.stop, [state] { cutShort(state, Cut::Stop); });

    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, &context, [state] { cutShort(state, Cut::Idle); });
    idle.start(x.idleMs);
    QTimer total;
    total.setSingleShot(true);
    QObject::connect(&total, &QTimer::timeout, &context, [state] { cutShort(state, Cut::Total); });
    if (x.totalMs)
        total.start(*x.totalMs);
    const auto alive = [&idle] { idle.start(); };
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &context, alive);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &context, alive);

    // What the network layer holds for this reply at most: past it, it stops reading the socket
    // until this frame has taken what came.
    reply->setReadBufferSize(kReadBufferBytes);
    const qint64 cap = x.maxReplyBytes;
    bool takeQueued = false;
    std::function<void(bool)> take;
    take = [state, &reader, cap, &take, &context, &takeQueued](bool drain) {
        QNetworkReply *r = state->reply;
        if (!r || state->cut != int(Cut::None))
            return;
        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!state->decided && status.isValid()) {
            state->decided = true;
            state->streaming = reader.accepts && reader.accepts(status.toInt(), r->rawHeader("Content-Type"));
        }
        if (!state->streaming) {
            // Refused before it is read: a reply of hundreds of megabytes would be held whole.
            const qint64 announced = r->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (announced > cap || state->body.size() + r->bytesAvailable() > cap) {
                state->body = QByteArray();
                releaseMemoryWhenGone(r);
                cutShort(state, Cut::TooLarge);
                return;
            }
            // Room for the whole announced body at once, and a piece a turn of the event loop read
            // straight into it: taken whole, what a large reply had piled up was copied twice in
            // one stretch of a fifth of a second.
            if (state->body.isEmpty() && announced > 0)
                state->body.reserve(announced);
            do {
                const qint64 piece = std::min(r->bytesAvailable(), kTakeBytes);
                if (piece <= 0)
                    break;
                const qsizetype at = state->body.size();
                state->body.resize(at + piece);
                const qint64 got = r->read(state->body.data() + at, piece);
                state->body.resize(at + std::max<qint64>(got, 0));
                if (got <= 0)
                    break;
            } while (drain);
            if (!drain && r->bytesAvailable() > 0 && !takeQueued) {
                takeQueued = true;
                QMetaObject::invokeMethod(
                    &context,
                    [&take, &takeQueued] {
                        takeQueued = false;
                        take(false);
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        const QByteArray bytes = r->readAll();
        if (bytes.isEmpty())
            return;
        try {
            if (reader.onBytes(bytes))
                cutShort(state, Cut::ReaderDone);
        } catch (...) {
            state->readerError = std::current_exception();
            cutShort(state, Cut::ReaderFailed);
        }
    };
    const auto takeSome = [&take] { take(false); };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &context, takeSome);
    QObject::connect(reply.get(), &QIODevice::readyRead, &context, takeSome);
    co_await reply.get();
    idle.stop();
    total.stop();
    // What the network layer still holds is taken a piece a turn as well.
    while (state->reply && !state->streaming && state->cut == int(Cut::None) && reply->bytesAvailable() > kTakeBytes) {
        take(false);
        auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await turn;
    }
    take(true);

    const auto cut = Cut(state->cut.load());
    if (state->readerError)
        std::rethrow_exception(state->readerError);
    if (cut == Cut::Idle || cut == Cut::Total)
        throw UrlError(UrlError::Code::timedOut, QStringLiteral("The request timed out."));
    if (cut == Cut::Stop)
        throw UrlError(UrlError::Code::cancelled, QStringLiteral("cancelled"));
    if (cut == Cut::TooLarge)
        throw UrlError(UrlError::Code::dataLengthExceedsMaximum,
            QStringLiteral("The service's answer is larger than %1 MB and was not read.").arg(cap / (1024 * 1024)));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() && reply->error() == QNetworkReply::ContentReSendError) {
        throw UrlError(UrlError::Code::networkConnectionLost,
            QStringLiteral("The connection closed before an answer; the service may have the request."));
    }
    if (!status.isValid())
        throw UrlError(UrlError::codeFor(reply->error(), false), reply->errorString());
    co_return Reply {status.toInt(), std::move(state->body), reply->rawHeaderPairs()};
}

// Where a redirect answer sends a request the policy lets follow; none to stay.
std::optional<QUrl> redirectTarget(const Transfer &x, const Reply &reply)
{
    static constexpr int kRedirects[] = {301, 302, 303, 307, 308};
    if (x.redirects == Redirects::None
        || std::find(std::begin(kRedirects), std::end(kRedirects), reply.status) == std::end(kRedirects))
        return std::nullopt;
    // A body is written once: a redirect that would need it again is the caller's.
    if ((x.body && !x.body->isEmpty()) || x.bodyDevice)
        return std::nullopt;
    const std::optional<QByteArray> location = reply.header("Location");
    if (!location)
        return std::nullopt;
    const QUrl target = x.url.resolved(QUrl::fromEncoded(*location));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != u"http" && scheme != u"https") || target.host().isEmpty())
        return std::nullopt;
    if (x.redirects == Redirects::SameOrigin)
        return target.scheme() == x.url.scheme() && target.host() == x.url.host() && target.port() == x.url.port()
            ? std::optional(target)
            : std::nullopt;
    // Never from https to plain http.
    if (x.url.scheme().toLower() == u"https" && scheme != u"https")
        return std::nullopt;
    return target;
}

} // namespace

QCoro::Task<Reply> transfer(Transfer x, BodyReader reader)
{
    static constexpr int kMaxHops = 5;
    for (int hop = 0;; ++hop) {
        auto sending = transferOnce(x, reader);
        Reply reply = co_await sending;
        const std::optional<QUrl> target = hop < kMaxHops ? redirectTarget(x, reply) : std::nullopt;
        if (!target)
            co_return reply;
        // Each hop is a request of its own, written once; a token goes to its own host only.
        if (target->host() != x.url.host() || target->port() != x.url.port() || target->scheme() != x.url.scheme()) {
            x.bearerToken.reset();
            x.headers.removeIf(
                [](const auto &header) { return header.first.compare("Authorization", Qt::CaseInsensitive) == 0; });
        }
        x.url = *target;
        if (reply.status == 303)
            x.method = "GET";
    }
}

bool StreamLines::feed(QByteArrayView bytes)
{
    if (m_done)
        return true;
    qsizetype i = 0;
    if (m_skipLF && !bytes.isEmpty()) {
        if (bytes.at(0) == '\n')
            i = 1;
        m_skipLF = false;
    }
    qsizetype start = i;
    for (; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\n' && c != '\r')
            continue;
        append(bytes.sliced(start, i - start));
        if (c == '\r') {
            if (i + 1 < bytes.size()) {
                if (bytes.at(i + 1) == '\n')
                    ++i;
            } else {
                m_skipLF = true;
            }
        }
        start = i + 1;
        if (take())
            return true;
    }
    append(bytes.sliced(start));
    return false;
}

void StreamLines::finish()
{
    if (!m_done && !m_line.isEmpty())
        take();
}

bool StreamLines::take()
{
    const QByteArray line = std::exchange(m_line, {});
    // A stop asked for by a handler takes effect before the next line of the same piece.
    if (m_stop.stop_requested())
        throw UrlError(UrlError::Code::cancelled, QStringLiteral("cancelled"));
    m_done = m_onLine(line);
    return m_done;
}

void StreamLines::append(QByteArrayView bytes)
{
    if (m_line.size() + bytes.size() > m_maxLineBytes) {
        throw UrlError(UrlError::Code::dataLengthExceedsMaximum,
            QStringLiteral("An event of the answer stream is longer than %1 bytes.").arg(m_maxLineBytes));
    }
    m_line.append(bytes);
}

std::optional<QJsonObject> eventObject(const QByteArray &line, QByteArrayView prefix, const QString &errorDomain)
{
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QByteArray payload = line.sliced(prefix.size()).trimmed();
    if (payload.isEmpty())
        return std::nullopt;
    std::optional<QJsonObject> event = json::parseObject(payload);
    if (!event)
        return std::nullopt;
    if (const QJsonValue error = event->value(QLatin1String("error")); error.isString())
        throw Error(errorDomain, -1, error.toString());
    return event;
}

} // namespace murmela::AccountHttp
