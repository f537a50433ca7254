/*
 * Connects the sign-in state to the companion pairing service and the sign-in window. Each change
 * of that state runs syncCompanion(), while a login link or a direct call leads to showLogin().
 * Both reach the pairing service through accountCompanion(), which creates it on demand.
 */
#include "app/account/SignInShell.h"

#include <QDesktopServices>
#include <QUrl>

#include "account/AccountCompanionService.h"
#include "account/AuthStore.h"
#include "account/BrowserOpener.h"
#include "account/ui/CompanionConsentDialog.h"
#include "account/ui/LoginWindow.h"
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"

namespace murmela {

SignInShell::SignInShell(ConfigStore &configStore, AuthStore &authStore, QObject *parent)
    : QObject(parent)
    , m_configStore(configStore)
    , m_authStore(authStore)
    , m_consent(std::make_unique<CompanionConsentDialog>())
{
    BrowserOpener::install([](const QUrl &url) { QDesktopServices::openUrl(url); });
    NotificationCenter &center = NotificationCenter::shared();
    center.observe(QLatin1String(AuthStore::kAuthChanged), this, [this](const QVariantMap &) { syncCompanion(); });
}

SignInShell::~SignInShell()
{
    // Takes back the opener that the constructor installed for the whole process.
    BrowserOpener::install({});
}

AccountCompanionService &SignInShell::accountCompanion()
{
    if (!m_companion)
        m_companion
            = std::make_unique<AccountCompanionService>(m_configStore, m_authStore, UserDefaults::shared(), *m_consent);
    return *m_companion;
}

void SignInShell::syncCompanion()
{
    accountCompanion().syncWithAuthState();
}

void SignInShell::showLogin()
{
    // The window holds a pointer to the pairing service, so the service is declared first in the
    // class and outlives it.
    if (!m_loginWindow)
        m_loginWindow = std::make_unique<LoginWindow>(m_authStore, m_configStore, &accountCompanion());
    m_loginWindow->showLogin();
}

bool SignInShell::isLoginLink(const QString &text)
{
    const QUrl url(text);
    return url.scheme().toLower() == QLatin1String("murmela") && url.host().toLower() == QLatin1String("login");
}

bool SignInShell::openLinks(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // The first match is enough, since further login links would open the same window.
        if (isLoginLink(argument)) {
            showLogin();
            return true;
        }
    }
    return false;
}

} // namespace murmela

#include "moc_SignInShell.cpp"
