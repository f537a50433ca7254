#include "mind/capture/MindCaptureIngest.h"

#include <utility>

#include <QDateTime>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include "account/UrlError.h"
#include "base/Coro.h"
#include "base/FailedSendHolds.h"
#include "base/InFlightIds.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NetworkMonitor.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/capture/MindCaptureService.h"
#include "mind/stores/MindOutbox.h"

namespace murmela::MindCaptureIngest {

namespace {

Environment &environment()
{
    static Environment current;
    return current;
}

MindOutbox &outbox()
{
    return environment().outbox ? *environment().outbox : MindOutbox::shared();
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
void notifySaved()
{
    MurmelaNotifier::post(MurmelaNotificationCategory::Tips, t(u"mind.savedToMind"), QString());
}

void notifyQueued(const QString &notice)
{
    MurmelaNotifier::post(MurmelaNotificationCategory::Tips, notice, QString());
}

// Text the user dictated or picked is about to be lost: this one is not held back.
void notifyNotQueued(const QString &where)
{
    MurmelaNotifier::post(MurmelaNotificationCategory::Critical, t(u"mind.saveToMindNotQueued"),
        where.isEmpty() ? t(u"mind.saveToMindNotQueuedBody") : where);
}

std::optional<QString> trimmed(const std::optional<QString> &value)
{
    return value ? std::optional<QString>(value->trimmed()) : std::nullopt;
}

void postSourceAdded(const QString &notebookID)
{
    NotificationCenter::shared().post(QLatin1String(kSourceAdded),
        {{QStringLiteral("notebook"), notebookID}, {QStringLiteral("notebookID"), notebookID}});
}

SaveResult notQueued(const MindCaptureRequest &request)
{
    const QString where = environment().keepUnqueued ? environment().keepUnqueued(*request.text) : QString();
    MurmelaLog::error(QStringLiteral("Mind capture could not be written to the outbox"));
    notifyNotQueued(where);
    return {Outcome::NotQueued, {}};
}

SaveResult queued(const QString &notice = t(u"mind.saveToMindQueued"), bool needsUser = false)
{
    notifyQueued(notice);
    return {Outcome::Queued, {}, notice, needsUser};
}

// Whether the service may have the capture a failed send carried: it is then held for the user.
bool mayHaveIt(const std::exception &error)
{
    return mayHaveArrived(requestFailure(error));
}

// The entries whose save failed in this run: the launch's drains leave them.
FailedSendHolds &failedHere()
{
    static FailedSendHolds holds;
    return holds;
}

// A capture that failed to go, told as it happened: kept for a service not reached (sent once it
// can be), for a refused sign-in (sent once signed in again), held for the user when Mind may have
// it, kept among the waiting captures when Mind refused it.
SaveResult notDelivered(const QString &id, const std::exception &error)
{
    failedHere().hold(id);
    if (mayHaveIt(error)) {
        outbox().holdForUser(id, describe(error));
        return queued(t(u"mind.saveToMindInDoubt"), true);
    }
    switch (requestFailure(error)) {
    case RequestFailure::SignIn:
        return queued(t(u"mind.saveToMindSignIn"), true);
    case RequestFailure::Forbidden:
    case RequestFailure::Missing:
    case RequestFailure::Refused:
        return queued(t(u"mind.saveToMindRefused"), true);
    default:
        return queued();
    }
}

// The outbox entries a save of their own is sending; a drain leaves them to it.
InFlightIds &inFlight()
{
    static InFlightIds ids;
    return ids;
}

MindOutboxEntry entryOf(const MindCaptureRequest &request, const QString &body)
{
    MindOutboxEntry entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    entry.text = body;
    entry.notebookTitle = trimmed(request.notebookTitle);
    entry.notebookID = trimmed(request.notebookID);
    entry.ruleID = trimmed(request.ruleID);
    entry.sourceTitle = trimmed(request.sourceTitle);
    entry.fallbackNotebookID = trimmed(request.fallbackNotebookID);
    entry.kind = request.source == MindCaptureRequest::Source::DictationRoute ? QStringLiteral("mind_capture")
                                                                              : QStringLiteral("save_to_mind");
    entry.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    return entry;
}

MindCaptureRequest requestOf(const MindOutboxEntry &entry)
{
    MindCaptureRequest request;
    request.source = entry.kind == QLatin1String("mind_capture") ? MindCaptureRequest::Source::DictationRoute
                                                                 : MindCaptureRequest::Source::InApp;
    request.action = MindCaptureRequest::Action::SaveText;
    request.text = entry.text.trimmed();
    request.notebookTitle = trimmed(entry.notebookTitle);
    request.notebookID = trimmed(entry.notebookID);
    request.sourceTitle = trimmed(entry.sourceTitle);
    request.ruleID = trimmed(entry.ruleID);
    request.fallbackNotebookID = trimmed(entry.fallbackNotebookID);
    return request;
}

struct DrainState
{
    bool running = false;
    bool again = false;
    QueuedDrainKind kind;
};

DrainState &drainState()
{
    static DrainState state;
    return state;
}

// One pass over the outbox; entries in `tried` were sent earlier in this drain and wait.
QCoro::Task<int> drainOnce(QSet<QString> &tried, DrainKind kind)
{
    MindHost *host = environment().host;
    if (!host || !signedIn())
        co_return 0;
    if (environment().network && !environment().network->isOnline())
        co_return 0;
    const QString baseURL = host->apiBaseURL();
    QString token;
    try {
        auto pendingValidAccessToken = host->validAccessToken(baseURL);
        token = co_await std::move(pendingValidAccessToken);
    } catch (const std::exception &) {
        co_return 0;
    }
    int saved = 0;
    const QList<MindOutboxEntry> snapshot = outbox().load();
    for (const MindOutboxEntry &entry : snapshot) {
        if (MindOutbox::hasFailed(entry) || tried.contains(entry.id) || inFlight().contains(entry.id))
            continue;
        if (kind == DrainKind::launch && failedHere().holds(entry.id))
            continue;
        tried.insert(entry.id);
        MindCaptureService::ApplyResult result;
        try {
            auto pendingApply = MindCaptureService::apply(requestOf(entry), baseURL, token);
            result = co_await std::move(pendingApply);
        } catch (const std::exception &error) {
            // Sent again by a later drain only when Mind cannot have it.
            if (mayHaveIt(error))
                outbox().holdForUser(entry.id, describe(error));
            else
                outbox().recordFailure(entry.id, describe(error), isRefusal(error));
            failedHere().hold(entry.id);
            continue;
        }
        failedHere().release(entry.id);
        // Off the file before the next is sent: a kill now repeats nothing.
        outbox().removeNow(entry.id);
        ++saved;
        postSourceAdded(result.notebookID);
        auto pendingIndexAfterSuccess = MindCaptureMemoryIndex::indexAfterSuccess(
            baseURL, token, result.source.id, result.notebookID, result.text, result.source.title);
        co_await std::move(pendingIndexAfterSuccess);
    }
    co_return saved;
}

} // namespace

void install(Environment next)
{
    environment() = std::move(next);
    failedHere().clear();
}

const Environment &installed()
{
    return environment();
}

bool isRefusal(const std::exception &error)
{
    if (dynamic_cast<const MindCaptureService::EmptyTextError *>(&error))
        return true;
    const auto *own = dynamic_cast<const Error *>(&error);
    if (!own || own->domain() != QLatin1String(MindClient::kErrorDomain))
        return false;
    const int status = own->code();
    return status >= 400 && status <= 499 && status != 408 && status != 429;
}

bool enqueue(const MindCaptureRequest &request, const QString &text)
{
    const QString body = text.trimmed();
    if (body.isEmpty())
        return true;
    return outbox().appendNow(entryOf(request, body));
}

QCoro::Task<SaveResult> ingest(MindCaptureRequest request)
{
    if (request.action == MindCaptureRequest::Action::OpenMind) {
        // The link's notebook goes with the notice: the window opens it, not just the library.
        NotificationCenter::shared().post(QLatin1String(kOpenMind),
            request.notebookID && !request.notebookID->isEmpty()
                ? QVariantMap {{QStringLiteral("notebookID"), *request.notebookID}}
                : QVariantMap());
        co_return SaveResult {Outcome::OpenedMind, {}};
    }
    MindHost *host = environment().host;
    if (!request.text || request.text->trimmed().isEmpty() || !host)
        co_return SaveResult {};
    // On disk before anything is sent, so that a quit or a crash while the save is out leaves the
    // capture queued; the service's answer takes it off again.
    const MindOutboxEntry entry = entryOf(request, request.text->trimmed());
    if (!outbox().appendNow(entry))
        co_return notQueued(request);
    const InFlightIds::Claim sending(inFlight(), entry.id);
    const QString baseURL = host->apiBaseURL();
    if (!signedIn())
        co_return queued();
    QString token;
    try {
        auto pendingValidAccessToken = host->validAccessToken(baseURL);
        token = co_await std::move(pendingValidAccessToken);
    } catch (const std::exception &) {
        co_return queued();
    }
    MindCaptureService::ApplyResult result;
    try {
        auto pendingApply = MindCaptureService::apply(request, baseURL, token);
        result = co_await std::move(pendingApply);
    } catch (const std::exception &error) {
        co_return notDelivered(entry.id, error);
    }
    failedHere().release(entry.id);
    outbox().removeNow(entry.id);
    postSourceAdded(result.notebookID);
    detach(MindCaptureMemoryIndex::indexAfterSuccess(
               baseURL, token, result.source.id, result.notebookID, result.text, result.source.title),
        QStringLiteral("Mind capture memory index"));
    notifySaved();
    co_return SaveResult {Outcome::Saved, result.notebookID};
}

QCoro::Task<int> drainOutbox(DrainKind kind)
{
    DrainState &state = drainState();
    state.kind.ask(kind);
    if (state.running) {
        state.again = true;
        co_return 0;
    }
    state.running = true;
    int saved = 0;
    QSet<QString> tried;
    try {
        do {
            state.again = false;
            auto draining = drainOnce(tried, state.kind.take());
            saved += co_await std::move(draining);
        } while (state.again);
    } catch (...) {
        state.running = false;
        throw;
    }
    state.running = false;
    if (saved > 0)
        notifySaved();
    co_return saved;
}

} // namespace murmela::MindCaptureIngest

namespace murmela::MindCapturePipeline {

void dispatch(MindCaptureRequest request)
{
    // The caller goes on before anything is sent.
    QTimer::singleShot(0, [request = std::move(request)]() mutable {
        detach(
            [](MindCaptureRequest r) -> QCoro::Task<void> {
                auto pendingIngest = MindCaptureIngest::ingest(std::move(r));
                co_await std::move(pendingIngest);
            }(std::move(request)),
            QStringLiteral("Mind capture"));
    });
}

} // namespace murmela::MindCapturePipeline
