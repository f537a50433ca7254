#include "self/delivery/SelfCaptureIngest.h"

#include <QDateTime>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <QCoro/QCoroFuture>

#include "account/ClientFetchRetry.h"
#include "base/Coro.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NetworkMonitor.h"
#include "mind/MindHost.h"
#include "platform/Clock.h"
#include "platform/UserNotificationCenter.h"
#include "self/client/SelfClient.h"
#include "self/delivery/SelfOutbox.h"
#include "self/delivery/SelfStoreFile.h"

namespace murmela::SelfCaptureIngest {

namespace {

Environment &environment()
{
    static Environment current;
    return current;
}

ChatRoute &chatRoute()
{
    static ChatRoute route;
    return route;
}

SelfOutbox &outbox()
{
    return environment().outbox ? *environment().outbox : SelfOutbox::shared();
}

bool signedIn()
{
    return !environment().signedIn || environment().signedIn();
}

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// The capture notices belong to the tips; quiet hours and quiet pressure hold them back.
void notify(MurmelaNotificationCategory category, const QString &title, const QString &body)
{
    UserNotificationRequest request;
    request.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    request.title = title;
    request.body = body;
    const QDateTime now = environment().clock ? environment().clock->now() : QDateTime::currentDateTime();
    MurmelaNotifier::post(category, request, now);
}

void notifySent()
{
    notify(MurmelaNotificationCategory::Tips, t(u"self.messageSent"), QString());
}

QCoro::Task<SelfClient::ChatResponse> send(QString baseURL, QString token, QString text, QString mode)
{
    if (chatRoute()) {
        auto asking = chatRoute()(std::move(text), std::move(mode));
        co_return co_await asking;
    }
    auto sending = SelfClient::sendChat(
        std::move(baseURL), std::move(token), std::move(text), std::move(mode), std::nullopt, std::nullopt);
    co_return co_await sending;
}

// The outbox's answer decides what the user is told: queued only once the entry is on disk.
QCoro::Task<AskResult> queue(QString text, QString mode)
{
    SelfOutbox::Enqueued enqueued = outbox().enqueue(text, mode);
    if (enqueued.id.isEmpty())
        co_return AskResult::skipped;
    QFuture<bool> written = enqueued.written;
    const bool onDisk = co_await written;
    if (onDisk) {
        notify(MurmelaNotificationCategory::Tips, t(u"self.askQueued"), t(u"self.askQueuedBody"));
        co_return AskResult::queued;
    }
    // It stays in memory, still sent by a drain of this run, but a quit would lose it.
    MurmelaLog::error(QStringLiteral("Self capture could not be written to the outbox"));
    const QString where = environment().keepUnqueued ? environment().keepUnqueued(text) : QString();
    // Text the user picked is about to be lost: this notice is not held back.
    notify(MurmelaNotificationCategory::Critical, t(u"self.askNotQueued"),
        where.isEmpty() ? t(u"self.askNotQueuedBody") : where);
    co_return AskResult::notQueued;
}

SelfStoreFile::JoinedRuns &drainRuns()
{
    static SelfStoreFile::JoinedRuns runs;
    return runs;
}

// A retry asked for while a drain runs is taken by its next pass.
bool &retryAsked()
{
    static bool asked = false;
    return asked;
}

// One pass over the outbox; entries in `tried` were sent earlier in this drain and wait.
QCoro::Task<int> drainOnce(QSet<QString> &tried, bool retry)
{
    MindHost *host = environment().host;
    if (!host || !signedIn())
        co_return 0;
    if (environment().network && !environment().network->isOnline())
        co_return 0;
    const QString baseURL = host->apiBaseURL();
    QString token;
    try {
        auto pendingToken = host->validAccessToken(baseURL);
        token = co_await pendingToken;
    } catch (const std::exception &) {
        co_return 0;
    }
    int delivered = 0;
    const QList<SelfOutboxEntry> snapshot = outbox().load();
    for (const SelfOutboxEntry &entry : snapshot) {
        if (tried.contains(entry.id) || (!retry && SelfOutbox::hasFailed(entry)))
            continue;
        tried.insert(entry.id);
        try {
            auto sending = send(baseURL, token, entry.text, entry.mode);
            co_await sending;
        } catch (const std::exception &error) {
            outbox().recordFailure(entry.id, describe(error), isRefusal(error));
            continue;
        }
        outbox().remove(entry.id);
        ++delivered;
    }
    co_return delivered;
}

} // namespace

void install(Environment next)
{
    environment() = std::move(next);
}

void setChatRoute(ChatRoute route)
{
    chatRoute() = std::move(route);
}

QString normalizedMode(const std::optional<QString> &mode)
{
    static const QSet<QString> modes {
        QStringLiteral("coach"), QStringLiteral("reflect"), QStringLiteral("journal"), QStringLiteral("plan")};
    const QString wanted = mode ? mode->trimmed().toLower() : QString();
    return modes.contains(wanted) ? wanted : QStringLiteral("reflect");
}

bool isRefusal(const std::exception &error)
{
    const auto *status = dynamic_cast<const HttpStatusError *>(&error);
    if (!status)
        return false;
    const int code = status->code();
    return code >= 400 && code <= 499 && code != 408 && code != 429;
}

QCoro::Task<AskResult> ingest(SelfCaptureRequest request)
{
    if (request.action == SelfCaptureAction::openSelf) {
        NotificationCenter::shared().post(QLatin1String(kOpenSelf));
        co_return AskResult::openedSelf;
    }
    if (!request.text || request.text->isEmpty())
        co_return AskResult::skipped;
    const QString text = *request.text;
    const QString mode = normalizedMode(request.mode);
    MindHost *host = environment().host;
    if (!host)
        co_return AskResult::skipped;
    if (!signedIn()) {
        auto queuing = queue(text, mode);
        co_return co_await queuing;
    }
    const QString baseURL = host->apiBaseURL();
    bool delivered = false;
    try {
        auto pendingToken = host->validAccessToken(baseURL);
        const QString token = co_await pendingToken;
        auto sending = send(baseURL, token, text, mode);
        co_await sending;
        delivered = true;
    } catch (const std::exception &) {
    }
    if (!delivered) {
        auto queuing = queue(text, mode);
        co_return co_await queuing;
    }
    NotificationCenter::shared().post(QLatin1String(kChatSent));
    notifySent();
    co_return AskResult::sent;
}

QCoro::Task<int> drainOutbox(DrainKind kind)
{
    retryAsked() = retryAsked() || kind == DrainKind::retry;
    QSet<QString> tried;
    auto draining = drainRuns().run([&tried] { return drainOnce(tried, std::exchange(retryAsked(), false)); });
    const int delivered = co_await draining;
    if (delivered > 0) {
        NotificationCenter::shared().post(QLatin1String(kChatSent));
        notifySent();
    }
    co_return delivered;
}

} // namespace murmela::SelfCaptureIngest

namespace murmela::SelfCapturePipeline {

void dispatch(SelfCaptureRequest request)
{
    // The caller goes on before anything is sent.
    QTimer::singleShot(0, [request = std::move(request)]() mutable {
        detach(
            [](SelfCaptureRequest r) -> QCoro::Task<void> {
                auto asking = SelfCaptureIngest::ingest(std::move(r));
                co_await asking;
            }(std::move(request)),
            QStringLiteral("Self capture"));
    });
}

} // namespace murmela::SelfCapturePipeline
