/*
 * Runs the browser, e-mail and single sign-on requests of a window and turns their outcome into
 * state it can show. Each sign-in coroutine marks the model as loading, awaits the auth store or
 * SsoClient, catches a std::exception as a text, and stores that text just before loading ends.
 * The model may be destroyed while a request waits, or by a slot of signedIn(), so a QPointer is
 * checked after such points before a member is touched. changed() follows the writes, so a
 * listener reads the finished state.
 */
#include "account/LoginViewModel.h"

#include <QPointer>
#include <QUrl>

#include "account/AccountCompanionService.h"
#include "account/AccountHttp.h"
#include "account/AuthStore.h"
#include "account/BrowserOpener.h"
#include "account/UrlError.h"
#include "base/MurmelaLog.h"
#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigMigration.h"
#include "foundation/config/ConfigStore.h"

namespace murmela {

LoginViewModel::LoginViewModel(
    AuthStore &authStore, ConfigStore &configStore, AccountCompanionService *companion, QObject *parent)
    : QObject(parent)
    , m_authStore(authStore)
    , m_configStore(configStore)
    , m_companion(companion)
{
    if (m_companion)
        connect(m_companion, &AccountCompanionService::isListeningChanged, this, &LoginViewModel::changed);
}

LoginViewModel::~LoginViewModel() = default;

QString LoginViewModel::apiURL() const
{
    const QString typed = apiBase.trimmed();
    if (m_showAdvancedAPI && !typed.isEmpty())
        return typed;
    return m_configStore.config().apiBaseURL;
}

bool LoginViewModel::holdsUnsavedInput() const
{
    // Compared as typed, without trimming, so a trailing space already counts as unsaved. The
    // address is left out while its field is hidden, since apiURL() ignores it then.
    const bool typedAddress = m_showAdvancedAPI && apiBase != m_configStore.config().apiBaseURL;
    return !email.isEmpty() || !password.isEmpty() || !name.isEmpty() || typedAddress;
}

QString LoginViewModel::apiHost() const
{
    const QString url = apiURL();
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return url;
    // A service on this computer is told apart by its port; a user name or password is never shown.
    return parsed.port() == -1 ? parsed.host() : parsed.host() + u':' + QString::number(parsed.port());
}

std::optional<qint64> LoginViewModel::secondsLeft(const QDateTime &now) const
{
    // With 1999 ms left the result is 1, so 0 already shows during the last second before expiry.
    if (!m_pendingExpiresAt)
        return std::nullopt;
    // Whole seconds, the fraction dropped.
    return std::max<qint64>(0, now.msecsTo(*m_pendingExpiresAt) / 1000);
}

std::optional<QString> LoginViewModel::pairingHintCode() const
{
    if (m_isRegister || !m_companion || !m_companion->isListening() || m_companion->pairingCode().isEmpty())
        return std::nullopt;
    return m_companion->pairingCode();
}

void LoginViewModel::appear()
{
    // An address changed outside this window is seen; nothing is saved.
    m_configStore.reload();
    // The address and the advanced flag must be set before the providers are requested, because
    // apiURL() reads both.
    apiBase = m_configStore.config().apiBaseURL;
    m_showAdvancedAPI = apiBase.contains(QLatin1String("localhost"));
    Q_EMIT changed();
    detach(loadProviders(apiURL()), QStringLiteral("Login: providers"));
}

QCoro::Task<void> LoginViewModel::loadProviders(QString baseURL)
{
    const QPointer<LoginViewModel> self(this);
    auto pendingFetchProviders = SsoClient::fetchProviders(baseURL);
    const QList<SsoClient::Provider> providers = co_await std::move(pendingFetchProviders);
    if (!self)
        co_return;
    // Replaces the whole list; when two fetches overlap, the one that finishes last wins.
    m_ssoProviders = providers;
    Q_EMIT providersChanged();
    Q_EMIT changed();
}

void LoginViewModel::toggleRegister()
{
    m_isRegister = !m_isRegister;
    m_errorText.reset();
    Q_EMIT changed();
}

void LoginViewModel::toggleAdvancedAPI()
{
    m_showAdvancedAPI = !m_showAdvancedAPI;
    Q_EMIT changed();
}

void LoginViewModel::setLoading(bool loading)
{
    m_isLoading = loading;
    Q_EMIT changed();
}

void LoginViewModel::setError(const std::optional<QString> &text)
{
    m_errorText = text;
    Q_EMIT changed();
}

QCoro::Task<void> LoginViewModel::submitBrowser()
{
    if (m_isLoading)
        co_return;
    const QPointer<LoginViewModel> self(this);
    m_errorText.reset();
    m_pendingDeviceCode.reset();
    m_pendingExpiresAt.reset();
    setLoading(true);
    std::optional<QString> failure;
    try {
        // Captures the guarded pointer and not this, because the sign-in may report its code after
        // the model is gone.
        DeviceLoginService::OnStarted onStarted = [self](const QString &code, int expiresIn) {
            if (!self)
                return;
            self->m_pendingDeviceCode = code;
            self->m_pendingExpiresAt = QDateTime::currentDateTimeUtc().addSecs(expiresIn);
            Q_EMIT self->changed();
        };
        auto pendingLoginViaBrowser = m_authStore.loginViaBrowser(apiURL(), std::move(onStarted));
        co_await std::move(pendingLoginViaBrowser);
    } catch (const std::exception &error) {
        failure = friendlyAuthError(error);
    }
    if (!self)
        co_return;
    if (!failure) {
        if (m_companion)
            m_companion->stop();
        Q_EMIT signedIn();
    }
    if (!self)
        co_return;
    // Empty after a success, which leaves no error text. setLoading() emits changed(), so the
    // fields written here need no signal of their own.
    m_errorText = failure;
    m_pendingDeviceCode.reset();
    m_pendingExpiresAt.reset();
    setLoading(false);
}

QCoro::Task<void> LoginViewModel::submit()
{
    // The name is not part of canSubmit(), so a registration with an empty name is sent as it is.
    if (!canSubmit())
        co_return;
    const QPointer<LoginViewModel> self(this);
    m_errorText.reset();
    setLoading(true);
    std::optional<QString> failure;
    try {
        if (m_isRegister) {
            auto pendingRegisterAccount = m_authStore.registerAccount(apiURL(), email, password, name);
            co_await std::move(pendingRegisterAccount);
        } else {
            auto pendingLogin = m_authStore.login(apiURL(), email, password);
            co_await std::move(pendingLogin);
        }
    } catch (const std::exception &error) {
        failure = friendlyAuthError(error);
    }
    if (!self)
        co_return;
    if (!failure)
        Q_EMIT signedIn();
    if (!self)
        co_return;
    m_errorText = failure;
    setLoading(false);
}

QCoro::Task<void> LoginViewModel::startSSO(QString providerID)
{
    if (m_isLoading)
        co_return;
    const QPointer<LoginViewModel> self(this);
    m_errorText.reset();
    setLoading(true);
    std::optional<QString> failure;
    try {
        // Stands inside the try block so that an exception from the check ends as error text and
        // loading is still cleared; no request is started then.
        AuthStore::checkService(apiURL());
        auto pendingStart = SsoClient::start(apiURL(), providerID);
        const QUrl address = co_await std::move(pendingStart);
        // Getting past this line means only that the browser was asked to open the address;
        // signedIn() is not emitted on this path.
        BrowserOpener::open(address);
    } catch (const AuthError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        // The region refusal is recognised by a marker within the description, and must be looked
        // for before friendlyAuthError(), which drops the service's words.
        const QString text = AccountHttp::describe(error);
        failure = text.contains(QLatin1String(SsoClient::kRegionDenied))
            ? AppLanguageStore::shared().t(u"login.ssoRegionDenied")
            : friendlyAuthError(error);
    }
    if (!self)
        co_return;
    m_errorText = failure;
    setLoading(false);
}

// Goes from the narrowest case to the widest. AuthError and DeviceLoginError have their own
// sentences and return before anything is logged. The two transport codes singled out below must
// be tested before the general branch, which takes any code or Error and would swallow them. Other
// exceptions get the generic failure text. The log receives the numeric code, not the description.
QString LoginViewModel::friendlyAuthError(const std::exception &error)
{
    // Our own sentences only: the service's words and the TLS library's are for the log.
    if (const auto *auth = dynamic_cast<const AuthError *>(&error))
        return auth->message();
    if (dynamic_cast<const DeviceLoginError *>(&error))
        return AccountHttp::describe(error);
    const std::optional<UrlError::Code> code = UrlError::codeOf(error);
    MurmelaLog::error(code ? QStringLiteral("Login: request failed with transport code %1").arg(int(*code))
                           : QStringLiteral("Login: request failed"));
    if (code == UrlError::Code::secureConnectionFailed)
        return AppLanguageStore::shared().t(u"login.error.secure");
    // A status the service answered with (its own words dropped).
    if (code == UrlError::Code::badServerResponse)
        return AppLanguageStore::shared().t(u"login.error.unavailable");
    if (code || dynamic_cast<const Error *>(&error))
        return requestFailureText(error);
    return AppLanguageStore::shared().t(u"login.error.failed");
}

} // namespace murmela

#include "moc_LoginViewModel.cpp"
