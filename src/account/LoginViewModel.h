#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "account/SsoClient.h"

namespace murmela {

class AccountCompanionService;
class AuthStore;
class ConfigStore;

// The state and actions of the sign-in window: browser sign-in with a device code, e-mail
// sign-in and registration, single sign-on, the advanced API address and the pairing hint.
// Changes nothing outside itself except through the auth store, the companion service and the
// configuration store's record in memory. Main thread; one request at a time.
class LoginViewModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginViewModel)

public:
    // `companion` may be null (no pairing hint). Everything given outlives the model.
    LoginViewModel(
        AuthStore &authStore, ConfigStore &configStore, AccountCompanionService *companion, QObject *parent = nullptr);
    ~LoginViewModel() override;

    // Typed fields: read as typed, never trimmed.
    QString email;
    QString password;
    QString name;
    QString apiBase;

    bool isRegister() const { return m_isRegister; }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorText() const { return m_errorText; }
    bool showAdvancedAPI() const { return m_showAdvancedAPI; }
    QList<SsoClient::Provider> ssoProviders() const { return m_ssoProviders; }
    std::optional<QString> pendingDeviceCode() const { return m_pendingDeviceCode; }
    std::optional<QDateTime> pendingExpiresAt() const { return m_pendingExpiresAt; }
    AccountCompanionService *companion() const { return m_companion; }

    // The base address of every request: the advanced address when shown and not blank, else the
    // configured one as stored.
    QString apiURL() const;
    // The host of apiURL(), or apiURL() itself when it has none.
    QString apiHost() const;
    bool canSubmit() const { return !m_isLoading && !email.isEmpty() && !password.isEmpty(); }
    // Whole seconds from `now` to the code's expiry, never below 0; empty without a code.
    std::optional<qint64> secondsLeft(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    // The pairing code to show, when the companion service listens with one (sign-in mode only).
    std::optional<QString> pairingHintCode() const;
    // Something typed that no store holds yet: an e-mail, password or name, or an advanced
    // address that differs from the configured one.
    bool holdsUnsavedInput() const;

    // Each time the window appears: re-reads the configuration, takes its address, shows the
    // advanced field for a "localhost" address, and fetches the providers once.
    void appear();
    void toggleRegister();
    void toggleAdvancedAPI();

    QCoro::Task<void> submitBrowser();
    QCoro::Task<void> submit();
    QCoro::Task<void> startSSO(QString providerID);

    // The text to show for a failed sign-in.
    static QString friendlyAuthError(const std::exception &error);

Q_SIGNALS:
    // Any shown state changed.
    void changed();
    // The provider list arrived.
    void providersChanged();
    // A sign-in or registration succeeded; the owner closes the window.
    void signedIn();

private:
    QCoro::Task<void> loadProviders(QString baseURL);
    void setLoading(bool loading);
    void setError(const std::optional<QString> &text);

    AuthStore &m_authStore;
    ConfigStore &m_configStore;
    AccountCompanionService *m_companion;
    bool m_isRegister = false;
    bool m_isLoading = false;
    std::optional<QString> m_errorText;
    bool m_showAdvancedAPI = false;
    QList<SsoClient::Provider> m_ssoProviders;
    std::optional<QString> m_pendingDeviceCode;
    std::optional<QDateTime> m_pendingExpiresAt;
};

} // namespace murmela
