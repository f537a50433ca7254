#pragma once

#include <functional>

#include <QCoro/QCoroTask>

#include "account/AuthStore.h"
#include "dictation/session/DictationHistorySync.h"
#include "mind/MindHost.h"

namespace murmela {

class ConfigStore;

// The running application's account session: the one AuthStore, installed as the local
// database's sync account, as the Mind hand-overs' token source and as the dictation's history
// sync for as long as it lives.
class AccountSession final : public MindHost, public DictationHistorySync
{
public:
    explicit AccountSession(ConfigStore &configStore);
    ~AccountSession() override;

    AccountSession(const AccountSession &) = delete;
    AccountSession &operator=(const AccountSession &) = delete;

    AuthStore &authStore() { return m_authStore; }

    // Once the event loop runs (launch has finished): validates the session, runs
    // `afterValidation` (companion pairing follows the sign-in state), then probes the service,
    // storing a working :8443 twin as the configured API base.
    void startAfterLaunch(std::function<void()> afterValidation = {});

    // MindHost
    QString apiBaseURL() const override;
    std::optional<QString> hubURL() const override;
    QCoro::Task<QString> validAccessToken(QString baseURL) override;
    QCoro::Task<QString> refreshedAccessToken(QString baseURL) override;
    // MindHost and DictationHistorySync
    QCoro::Task<void> syncHistory(QString baseURL, QString token) override;
    bool historySyncEnabled() const override;
    std::optional<QString> microphoneDeviceID() const override;

private:
    QCoro::Task<void> launchChecks(std::function<void()> afterValidation);
    void persistAPIFallback(const QString &base);
    void adoptService(const QString &service);

    ConfigStore &m_configStore;
    AuthStore m_authStore;
};

} // namespace murmela
