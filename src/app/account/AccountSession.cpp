#include "app/account/AccountSession.h"
#include "account/APIHealth.h"
#include "base/Coro.h"
#include "base/TurnPacer.h"
#include "foundation/config/ConfigStore.h"
#include "storage/LocalDatabase.h"
#include "sync/SyncService.h"

namespace murmela {

AccountSession::AccountSession(ConfigStore &configStore)
    : m_configStore(configStore)
    , m_authStore(AuthTokenStorage(AuthTokenStorage::detectBackend()))
{
    // A restored session belongs to the service the configuration names: a sign-in stores it there.
    m_authStore.setRestoredService(m_configStore.config().apiBaseURL);
    QObject::connect(
        &m_authStore, &AuthStore::signedInTo, &m_authStore, [this](const QString &service) { adoptService(service); });
    // The database itself is not opened here: that waits for the start-up migration.
    LocalDatabase::setSharedAccountProvider([this] { return m_authStore.syncAccount(); });
    MindHost::install(this);
    DictationHistorySync::install(this);
}

AccountSession::~AccountSession()
{
    DictationHistorySync::install(nullptr);
    MindHost::install(nullptr);
    LocalDatabase::setSharedAccountProvider({});
}

void AccountSession::startAfterLaunch(std::function<void()> afterValidation)
{
    // In the start's line: its first request sets up the network stack, a turn of its own.
    TurnPacer::shared().post(&m_authStore,
        [this, afterValidation] { detach(launchChecks(afterValidation), QStringLiteral("Auth: launch checks")); });
}

QCoro::Task<void> AccountSession::launchChecks(std::function<void()> afterValidation)
{
    const QString base = apiBaseURL();
    auto pendingValidateSession = m_authStore.validateSession(base);
    co_await std::move(pendingValidateSession);
    if (afterValidation)
        afterValidation();
    // Named, not a temporary: g++ 12 mishandles those inside co_await.
    APIHealth::Persist persist = [this](const QString &alternate) { persistAPIFallback(alternate); };
    auto pendingRefresh = APIHealth::shared().refresh(base, std::move(persist));
    co_await std::move(pendingRefresh);
}

void AccountSession::persistAPIFallback(const QString &base)
{
    AppConfig &config = m_configStore.config();
    if (!base.isEmpty() && APIHealth::normalizeAPIBase(base) == APIHealth::normalizeAPIBase(config.apiBaseURL))
        return;
    config.apiBaseURL = base;
    m_configStore.persist();
}

void AccountSession::adoptService(const QString &service)
{
    // Every later request of the account goes where it signed in.
    AppConfig &config = m_configStore.config();
    if (APIHealth::normalizeAPIBase(service) == APIHealth::normalizeAPIBase(config.apiBaseURL))
        return;
    config.apiBaseURL = service;
    m_configStore.persist();
}

QString AccountSession::apiBaseURL() const
{
    return m_configStore.config().apiBaseURL;
}

std::optional<QString> AccountSession::hubURL() const
{
    return m_configStore.config().hubURL;
}

bool AccountSession::historySyncEnabled() const
{
    return m_configStore.config().cloudHistorySync;
}

std::optional<QString> AccountSession::microphoneDeviceID() const
{
    return m_configStore.config().microphoneDeviceID;
}

QCoro::Task<QString> AccountSession::validAccessToken(QString baseURL)
{
    auto pendingValidAccessToken = m_authStore.validAccessToken(baseURL);
    co_return co_await std::move(pendingValidAccessToken);
}

QCoro::Task<QString> AccountSession::refreshedAccessToken(QString baseURL)
{
    co_await m_authStore.refreshSession(baseURL);
    co_return co_await m_authStore.validAccessToken(baseURL);
}

QCoro::Task<void> AccountSession::syncHistory(QString baseURL, QString token)
{
    auto pendingSyncHistory = SyncService::syncHistory(baseURL, token);
    co_await std::move(pendingSyncHistory);
}

} // namespace murmela
