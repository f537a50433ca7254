/*
 * Runs the companion pairing loop while nobody is signed in. Each pass announces this device, asks
 * for a pending offer, puts a new one to the user, exchanges an accepted one for tokens and then
 * waits. The loop is a detached coroutine that can outlive the object, so after an await it checks
 * a QPointer and its stop token before touching members. m_loopStop both stops the loop and marks
 * it as running, while m_waitCut ends just the current wait. Announce and fetch record in
 * m_passAnswered whether the service replied, and that sets the length of the wait.
 */
#include "account/AccountCompanionService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInformation>
#include <QPointer>
#include <QRandomGenerator>
#include <QUuid>

#include "account/AccountHttp.h"
#include "account/AuthStore.h"
#include "account/CompanionConsent.h"
#include "account/DeviceLoginService.h"
#include "account/UrlError.h"
#include "base/AsyncTimeout.h"
#include "base/Coro.h"
#include "base/JsonCodec.h"
#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/NetworkMonitor.h"
#include "foundation/config/ConfigStore.h"

namespace murmela {

auto AccountCompanionService::PendingOffer::jsonFields()
{
    using namespace json;
    return std::tuple {field("pending", &PendingOffer::pending), field("offer_id", &PendingOffer::offerID),
        field("email", &PendingOffer::email)};
}

namespace {

// The tokens are used only when `status` is "accepted".
struct AcceptBody
{
    QString status;
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> email;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("status", &AcceptBody::status), field("access_token", &AcceptBody::accessToken),
            field("refresh_token", &AcceptBody::refreshToken), field("email", &AcceptBody::email)};
    }
};

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// The backoff counts in pass intervals, so its ceiling is longestWait divided by passInterval:
// 300000 ms / 5000 ms = 60. The inner max keeps a zero interval from dividing by zero, the outer
// one keeps the ceiling at 1 or more when the interval is longer than the longest wait.
AccountCompanionService::AccountCompanionService(ConfigStore &configStore, AuthStore &authStore, UserDefaults &defaults,
    CompanionConsent &consent, std::chrono::milliseconds passInterval, std::chrono::milliseconds longestWait,
    QObject *parent)
    : QObject(parent)
    , m_configStore(configStore)
    , m_authStore(authStore)
    , m_defaults(defaults)
    , m_consent(consent)
    , m_passInterval(passInterval)
    , m_longestWait(longestWait)
    , m_backoff(1, std::max<qint64>(1, longestWait / std::max(passInterval, std::chrono::milliseconds(1))))
    , m_pairingCode(loadOrCreatePairingCode(defaults))
{
    // Called for its effect alone: it stores an id when there is none yet.
    companionID();
    connect(&m_authStore, &AuthStore::isLoggedInChanged, this, &AccountCompanionService::onLoggedInChanged);
}

AccountCompanionService::~AccountCompanionService()
{
    // Nobody waits for the detached loop. The request ends its current wait, and the loop then
    // leaves at its next check without using the object.
    if (m_loopStop)
        m_loopStop->request_stop();
}

QString AccountCompanionService::companionID()
{
    const QString key = QLatin1String(kCompanionIDKey);
    const QString stored = m_defaults.stringValue(key);
    if (!stored.isEmpty())
        return stored;
    // Id128 gives 32 hex digits without dashes; the first 16 are kept, so an id is "cmp_" and 16
    // upper-case digits, 20 characters in all.
    const QString made = QStringLiteral("cmp_")
        + QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128)).toUpper().left(16);
    m_defaults.setValue(key, made);
    return made;
}

QString AccountCompanionService::loadOrCreatePairingCode(UserDefaults &defaults)
{
    const QString key = QLatin1String(kPairingCodeKey);
    const QString stored = defaults.stringValue(key);
    if (!stored.isEmpty())
        return stored;
    const QString made = generatePairingCode();
    defaults.setValue(key, made);
    return made;
}

QString AccountCompanionService::generatePairingCode()
{
    // The alphabet has 32 characters and leaves out I, O, 0 and 1, which are easily misread. Eight
    // draws give 32^8 = 2^40 possible codes.
    const QLatin1String alphabet(kPairingAlphabet);
    QString code;
    for (int i = 0; i < 8; ++i) {
        if (i == 4)
            code += u'-';
        code += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    }
    return code;
}

void AccountCompanionService::setListening(bool listening)
{
    // The signal is sent on a real change only, so repeated starts and stops stay silent.
    if (m_isListening == listening)
        return;
    m_isListening = listening;
    Q_EMIT isListeningChanged(listening);
}

void AccountCompanionService::startIfNeeded()
{
    setListening(true);
    // A set m_loopStop means that a loop is running; a second one must not start beside it.
    if (m_loopStop)
        return;
    m_loopStop = std::make_unique<std::stop_source>();
    // The platform's reachability watch is loaded at start; without one, nothing is watched.
    if (QNetworkInformation *information = QNetworkInformation::instance())
        connect(information, &QNetworkInformation::reachabilityChanged, this,
            &AccountCompanionService::onReachabilityChanged, Qt::UniqueConnection);
    // The loop holds its own token, which keeps the stop state alive after stop() has destroyed
    // the source.
    detach(loop(m_loopStop->get_token()), QStringLiteral("Companion pairing"));
}

void AccountCompanionService::stop()
{
    if (m_loopStop) {
        // The request must come before the reset: a source dropped without it would leave the old
        // loop running next to the one that the next startIfNeeded() starts.
        m_loopStop->request_stop();
        m_loopStop.reset();
    }
    setListening(false);
}

void AccountCompanionService::onLoggedInChanged(bool loggedIn)
{
    // A sign-out does nothing here; syncWithAuthState() is what starts the loop again.
    if (!loggedIn)
        return;
    // Signed in by another way while an offer may be on screen: the question goes with the loop.
    m_consent.withdraw();
    stop();
}

bool AccountCompanionService::dropsOfferForSession() const
{
    // Asked again after each await that leaves time for another sign-in: the user's answer and the
    // reply to the accept request.
    if (!m_authStore.isLoggedIn())
        return false;
    MurmelaLog::info(QStringLiteral("Companion offer dropped: signed in another way"));
    return true;
}

void AccountCompanionService::syncWithAuthState()
{
    if (m_authStore.isLoggedIn())
        stop();
    else
        startIfNeeded();
}

void AccountCompanionService::askAgainNow()
{
    // answered() resets the backoff and tells whether one was going on, so at the usual pace the
    // wait is left alone. A call in the middle of a pass cuts no wait, because the loop makes a
    // new source before the next one.
    if (m_backoff.answered())
        m_waitCut.request_stop();
}

void AccountCompanionService::onReachabilityChanged()
{
    const QNetworkInformation *information = QNetworkInformation::instance();
    if (information && NetworkMonitor::isUsable(information->reachability()))
        askAgainNow();
}

std::chrono::milliseconds AccountCompanionService::waitAfterPass()
{
    // Any HTTP status counts as an answer, so a service that replies with errors is still asked at
    // the usual pace.
    if (m_passAnswered) {
        if (m_backoff.answered())
            MurmelaLog::info(QStringLiteral("Companion pairing: the service answers again"));
        return m_passInterval;
    }
    if (m_backoff.failed(QDateTime::currentDateTimeUtc()))
        MurmelaLog::info(QStringLiteral("Companion pairing: no answer from the service; asking less often"));
    // waitSeconds() holds intervals here: at 5 s per interval, a step of 4 gives 20 s and the
    // ceiling of 60 gives 300 s. The min matters when the interval itself is longer than the
    // longest wait.
    return std::min<std::chrono::milliseconds>(m_passInterval * m_backoff.waitSeconds(), m_longestWait);
}

QString AccountCompanionService::apiBase() const
{
    return m_configStore.config().apiBaseURL;
}

QCoro::Task<void> AccountCompanionService::loop(std::stop_token stop)
{
    const QPointer<AccountCompanionService> self(this);
    while (self && !stop.stop_requested()) {
        if (m_authStore.isLoggedIn()) {
            // Written with `this->` because the parameter `stop` hides the method.
            this->stop();
            co_return;
        }
        // Read once per pass, so that the announcement, the question and the accept request go to
        // the same service even if the configuration changes in between.
        const QString base = apiBase();
        m_passAnswered = false;
        // Awaited on a line of its own: g++ 12 miscompiles co_await inside a condition.
        auto pendingAnnounce = announce(base);
        const bool goOn = co_await std::move(pendingAnnounce);
        if (!goOn || !self || stop.stop_requested())
            co_return;
        auto pendingFetchPendingOffer = fetchPendingOffer(base);
        const std::optional<PendingOffer> offer = co_await std::move(pendingFetchPendingOffer);
        if (!self || stop.stop_requested())
            co_return;
        if (offer) {
            // The loop stands here while the question is open: no announcement goes out until the
            // user has answered or the question is withdrawn.
            auto pendingHandleOffer = handleOffer(*offer, base);
            co_await std::move(pendingHandleOffer);
        }
        if (!self || stop.stop_requested())
            co_return;
        const std::chrono::milliseconds wait = waitAfterPass();
        // A stop request cannot be taken back, so each wait needs a new source; a used one would
        // end the wait at once.
        m_waitCut = std::stop_source();
        // Passes a stop of the loop on to the wait. The lambda holds a copy of the source, which
        // shares its state, and so does not touch the object. If the stop has already been
        // requested, the callback runs right here.
        const std::stop_callback endsTheWait(stop, [cut = m_waitCut]() mutable { cut.request_stop(); });
        Q_EMIT passScheduled(wait.count());
        auto pendingSleepUnlessStopped = sleepUnlessStopped(wait, m_waitCut.get_token());
        co_await std::move(pendingSleepUnlessStopped);
    }
}

QCoro::Task<bool> AccountCompanionService::announce(QString baseURL)
{
    const QPointer<AccountCompanionService> self(this);
    const QUrl url = AccountHttp::joined(baseURL, QStringLiteral("/auth/companion/announce"));
    // An unusable base does not end the loop. The pass counts as unanswered, so the waits grow
    // until the configuration holds a usable one.
    if (!url.isValid())
        co_return true;
    AccountHttp::Request request;
    request.method = "POST";
    request.url = url;
    request.jsonBody = compact(
        {{QStringLiteral("companion_id"), companionID()}, {QStringLiteral("platform"), QStringLiteral("macos")},
            {QStringLiteral("display_name"), DeviceLoginService::displayName()},
            {QStringLiteral("pairing_code"), m_pairingCode}, {QStringLiteral("companion_capable"), true}});
    int status = 0;
    try {
        auto pendingExchange = AccountHttp::exchange(request);
        const AccountHttp::Reply reply = co_await std::move(pendingExchange);
        status = reply.status;
        if (self && status > 0)
            m_passAnswered = true;
    } catch (const std::exception &) {
        // Tried again in the next pass.
    }
    // Only 404 ends the loop. A 500, or a transport failure that leaves status at 0, returns true
    // and the pass goes on.
    if (status == 404 && self) {
        stop();
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<AccountCompanionService::PendingOffer>> AccountCompanionService::fetchPendingOffer(
    QString baseURL)
{
    const QPointer<AccountCompanionService> self(this);
    const QUrl base = AccountHttp::joined(baseURL, QStringLiteral("/auth/companion/pending"));
    if (!base.isValid())
        co_return std::nullopt;
    AccountHttp::Request request;
    request.url = AccountHttp::withQueryItem(base, QStringLiteral("companion_id"), companionID());
    try {
        auto pendingExchange = AccountHttp::exchange(request);
        const AccountHttp::Reply reply = co_await std::move(pendingExchange);
        // Set before the body is decoded, so a reply that cannot be read still counts as an
        // answer.
        if (reply.status > 0 && self)
            m_passAnswered = true;
        if (reply.status != 200)
            co_return std::nullopt;
        const auto offer = AccountHttp::decodeBody<PendingOffer>(reply.body);
        if (offer.pending)
            co_return offer;
    } catch (const std::exception &) {
        // Asked again in the next pass.
    }
    co_return std::nullopt;
}

QCoro::Task<void> AccountCompanionService::handleOffer(PendingOffer offer, QString baseURL)
{
    // An offer without an id could not be accepted. The shown ids live in memory only, so a new
    // instance may ask about the same offer again.
    if (!offer.offerID || m_shownOfferIDs.contains(*offer.offerID))
        co_return;
    const QString offerID = *offer.offerID;
    // Before asking, so that an offer is put to the user once whatever the answer.
    m_shownOfferIDs.insert(offerID);
    const QPointer<AccountCompanionService> self(this);
    auto pendingAskToAccept = m_consent.askToAccept(offer.email.value_or(AppLanguageStore::shared().t(u"login.email")));
    const bool accepted = co_await std::move(pendingAskToAccept);
    // `self` is tested first: dropsOfferForSession() reads a member, and the object may have gone
    // while the question was open.
    if (!self || !accepted || dropsOfferForSession())
        co_return;
    // A failure ends this offer for good, as its id is already among the shown ones; the loop
    // itself goes on.
    try {
        auto pendingAcceptOffer = acceptOffer(offerID, baseURL);
        co_await std::move(pendingAcceptOffer);
    } catch (const std::exception &error) {
        MurmelaLog::error(QStringLiteral("Companion accept failed: ") + AccountHttp::describe(error));
    }
}

QCoro::Task<void> AccountCompanionService::acceptOffer(QString offerID, QString baseURL)
{
    const QPointer<AccountCompanionService> self(this);
    const QUrl url = AccountHttp::joined(baseURL, QStringLiteral("/auth/companion/accept"));
    if (!url.isValid())
        co_return;
    AccountHttp::Request request;
    request.method = "POST";
    request.url = url;
    request.jsonBody
        = compact({{QStringLiteral("offer_id"), offerID}, {QStringLiteral("companion_id"), companionID()}});
    auto pendingExchange = AccountHttp::exchange(request);
    const AccountHttp::Reply reply = co_await std::move(pendingExchange);
    if (reply.status != 200)
        throw UrlError(UrlError::Code::badServerResponse, QStringLiteral("HTTP %1").arg(reply.status));
    const auto body = AccountHttp::decodeBody<AcceptBody>(reply.body);
    // Another sign-in may have finished while the request was under way; its session is kept and
    // the tokens received here are dropped.
    if (body.status != QLatin1String("accepted") || !self || dropsOfferForSession())
        co_return;
    // The session is bound to the base that issued the tokens, not to whatever the configuration
    // says by now.
    auto pendingCompleteSignIn = m_authStore.completeSignIn(
        baseURL, body.accessToken, body.refreshToken, body.email, QStringLiteral("companion accept"));
    co_await std::move(pendingCompleteSignIn);
    // The sign-in may already have stopped the loop through onLoggedInChanged(); a second stop()
    // then changes nothing.
    if (self)
        stop();
}

} // namespace murmela

#include "moc_AccountCompanionService.cpp"
