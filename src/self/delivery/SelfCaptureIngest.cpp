#include "self/delivery/SelfCaptureIngest.h"

#include <utility>

#include <QDateTime>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <QCoro/QCoroFuture>

#include "account/ClientFetchRetry.h"
#include "base/Coro.h"
#include "base/FailedSendHolds.h"
#include "base/FutureAwait.h"
#include "base/InFlightIds.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NetworkMonitor.h"
#include "mind/MindHost.h"
#include "platform/Clock.h"
#include "platform/UserNotificationCenter.h"
#include "self/client/SelfChatHistoryMatch.h"
#include "self/client/SelfClient.h"
#include "self/delivery/SelfOutbox.h"
#include "self/delivery/SelfStoreFile.h"
#include "self/errors/SelfApiErrors.h"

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

// How one send of an outbox entry ended.
enum class Attempt { delivered, notTaken, inDoubt };

// The entries whose send failed in this run: the launch's drains leave them.
FailedSendHolds &failedHere()
{
    static FailedSendHolds holds;
    return holds;
}

// One send of the queued entry `id`: counted and marked in doubt on disk before the request goes,
// removed on the answer, its failure noted.
// `onDisk`, when given, is set to whether the entry reached the disk as the send began.
QCoro::Task<Attempt> attempt(
    QString id, QString baseURL, QString token, QString text, QString mode, bool *onDisk = nullptr)
{
    QFuture<bool> marked = outbox().beginAttempt(id);
    const bool markedOnDisk = co_await awaitFromLoop(marked);
    if (onDisk)
        *onDisk = markedOnDisk;
    try {
        auto sending = send(std::move(baseURL), std::move(token), std::move(text), std::move(mode));
        co_await sending;
    } catch (const std::exception &error) {
        const bool doubt = SelfApiErrors::mayHaveArrived(error);
        outbox().recordFailure(id, describe(error), isRefusal(error), doubt);
        failedHere().hold(id);
        co_return doubt ? Attempt::inDoubt : Attempt::notTaken;
    }
    failedHere().release(id);
    outbox().remove(id);
    co_return Attempt::delivered;
}

// The notice of a question that waits: why it waits and what becomes of it.
void notifyWaiting(bool signedOut, bool inDoubt)
{
    if (inDoubt) {
        notify(MurmelaNotificationCategory::Tips, t(u"self.askUncertain"),
            AppLanguageStore::fillPlaceholders(t(u"self.askUncertainBody"), {t(u"self.captureOutboxRetry")}));
        return;
    }
    notify(MurmelaNotificationCategory::Tips, t(u"self.askQueued"),
        signedOut ? t(u"self.askQueuedBody") : t(u"self.askQueuedUnreachedBody"));
}

// What the user is told when the outbox could not keep the text: where it is instead. A send that
// may have reached the service is not said to have failed.
AskResult notQueued(const QString &text, bool inDoubt)
{
    // It stays in memory, still sent by a drain of this run, but a quit would lose it.
    MurmelaLog::error(QStringLiteral("Self capture could not be written to the outbox"));
    const QString where = environment().keepUnqueued ? environment().keepUnqueued(text) : QString();
    // Text the user picked is about to be lost: this notice is not held back.
    if (inDoubt)
        notify(MurmelaNotificationCategory::Critical, t(u"self.askUncertain"),
            t(where.isEmpty() ? u"self.askUncertainNotKeptBody" : u"self.askUncertainOnClipboardBody"));
    else
        notify(MurmelaNotificationCategory::Critical, t(u"self.askNotQueued"),
            where.isEmpty() ? t(u"self.askNotQueuedBody") : where);
    return AskResult::notQueued;
}

// The service's history, for the entries whose send may have reached it; none when unread.
QCoro::Task<std::optional<QList<SelfClient::ChatMessage>>> historyOf(QString baseURL, QString token)
{
    try {
        auto fetching = SelfClient::chatHistory(std::move(baseURL), std::move(token));
        const SelfClient::ChatHistory history = co_await fetching;
        co_return history.items.value_or(QList<SelfClient::ChatMessage>());
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// The outbox entries an ask of their own is sending; a drain leaves them to it.
InFlightIds &inFlight()
{
    static InFlightIds ids;
    return ids;
}

SelfStoreFile::JoinedRuns &drainRuns()
{
    static SelfStoreFile::JoinedRuns runs;
    return runs;
}

QueuedDrainKind &kindAsked()
{
    static QueuedDrainKind asked;
    return asked;
}

// One pass over the outbox; entries in `tried` were sent earlier in this drain and wait.
QCoro::Task<int> drainOnce(QSet<QString> &tried, DrainKind kind)
{
    const bool retry = kind == DrainKind::retry;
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
    std::optional<std::optional<QList<SelfClient::ChatMessage>>> history;
    const QList<SelfOutboxEntry> snapshot = outbox().load();
    for (const SelfOutboxEntry &entry : snapshot) {
        if (tried.contains(entry.id) || inFlight().contains(entry.id))
            continue;
        if (entry.inDoubtSince) {
            // A send that may have reached the service: its history says whether it did.
            if (!history) {
                auto fetching = historyOf(baseURL, token);
                history = co_await fetching;
            }
            const QDateTime since = QDateTime::fromString(*entry.inDoubtSince, Qt::ISODateWithMs);
            if (*history && selfSendArrived(**history, entry.text.trimmed(), std::nullopt, since)) {
                tried.insert(entry.id);
                outbox().remove(entry.id);
                ++delivered;
                continue;
            }
            // Not known to have arrived: sent again only when the user asks, told once.
            if (!retry) {
                if (entry.doubtTold != true) {
                    notifyWaiting(false, true);
                    outbox().markDoubtTold(entry.id);
                }
                continue;
            }
        }
        if (!retry && SelfOutbox::hasFailed(entry))
            continue;
        if (kind == DrainKind::launch && failedHere().holds(entry.id))
            continue;
        tried.insert(entry.id);
        auto sending = attempt(entry.id, baseURL, token, entry.text, entry.mode);
        const Attempt outcome = co_await sending;
        if (outcome == Attempt::delivered) {
            ++delivered;
        } else if (outcome == Attempt::inDoubt) {
            notifyWaiting(false, true);
            outbox().markDoubtTold(entry.id);
        }
    }
    co_return delivered;
}

} // namespace

void install(Environment next)
{
    environment() = std::move(next);
    failedHere().clear();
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
    // On disk before the request goes: a quit or a kill during the send leaves it queued.
    SelfOutbox::Enqueued enqueued = outbox().enqueue(text, mode);
    if (enqueued.id.isEmpty())
        co_return AskResult::skipped;
    // From here a drain (at a launch, a sign-in) leaves the entry to this send.
    const InFlightIds::Claim sending(inFlight(), enqueued.id);
    QFuture<bool> written = enqueued.written;
    bool onDisk = co_await awaitFromLoop(written);
    if (!signedIn()) {
        if (!onDisk)
            co_return notQueued(text, false);
        notifyWaiting(true, false);
        co_return AskResult::queued;
    }
    const QString baseURL = host->apiBaseURL();
    Attempt outcome = Attempt::notTaken;
    bool markedOnDisk = false;
    try {
        auto pendingToken = host->validAccessToken(baseURL);
        const QString token = co_await pendingToken;
        auto sending = attempt(enqueued.id, baseURL, token, text, mode, &markedOnDisk);
        outcome = co_await sending;
    } catch (const std::exception &) {
    }
    // The write as the send began holds the entry too, where the first one failed.
    onDisk = onDisk || markedOnDisk;
    if (outcome != Attempt::delivered) {
        if (!onDisk)
            co_return notQueued(text, outcome == Attempt::inDoubt);
        if (outcome == Attempt::inDoubt)
            outbox().markDoubtTold(enqueued.id);
        notifyWaiting(false, outcome == Attempt::inDoubt);
        co_return AskResult::queued;
    }
    NotificationCenter::shared().post(QLatin1String(kChatSent));
    notifySent();
    co_return AskResult::sent;
}

QCoro::Task<int> drainOutbox(DrainKind kind)
{
    kindAsked().ask(kind);
    QSet<QString> tried;
    auto draining = drainRuns().run([&tried] { return drainOnce(tried, kindAsked().take()); });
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
