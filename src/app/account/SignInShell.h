#pragma once

#include <memory>

#include <QObject>
#include <QStringList>

namespace murmela {

class AccountCompanionService;
class AuthStore;
class CompanionConsentDialog;
class ConfigStore;
class LoginWindow;

// The shell's part of signing in: the sign-in window (showLogin),
// the companion pairing service with its consent alert, the browser opener, and the
// murmela://login links that the application's link router hands it.
class SignInShell final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInShell)

public:
    SignInShell(ConfigStore &configStore, AuthStore &authStore, QObject *parent = nullptr);
    ~SignInShell() override;

    // Created on first use.
    AccountCompanionService &accountCompanion();
    // Opens the sign-in window with a fresh view, or brings it to the front.
    void showLogin();
    // Starts pairing while signed out, stops it while signed in.
    void syncCompanion();
    // Handles the murmela://login links among `arguments`; true when one opened the window.
    bool openLinks(const QStringList &arguments);

    static bool isLoginLink(const QString &text);

private:
    ConfigStore &m_configStore;
    AuthStore &m_authStore;
    std::unique_ptr<CompanionConsentDialog> m_consent;
    std::unique_ptr<AccountCompanionService> m_companion;
    std::unique_ptr<LoginWindow> m_loginWindow;
};

} // namespace murmela
