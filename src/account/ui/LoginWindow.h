#pragma once

#include <QPointer>
#include <QWidget>

#include "account/ui/LoginView.h"

namespace murmela {

class AccountCompanionService;
class AuthStore;
class ConfigStore;

// The sign-in window: 380 x 400 or as tall as its texts need at its width, titled, closable,
// kept when closed. Each showLogin() hosts a
// new LoginView with fresh state, unless the window is open with something typed in it: that
// view stays. A successful sign-in closes it and emits signedIn().
class LoginWindow final : public QWidget
{
    Q_OBJECT

public:
    LoginWindow(
        AuthStore &authStore, ConfigStore &configStore, AccountCompanionService *companion, QWidget *parent = nullptr);
    ~LoginWindow() override;

    // Hosts a new view (the open one while it holds unsaved input), shows the window centred and
    // brings it to the front.
    void showLogin();
    LoginView *view() const { return m_view; }

Q_SIGNALS:
    void signedIn();

protected:
    bool event(QEvent *event) override;

private:
    // At least as tall as the wrapped texts are at the window's width, however many lines a
    // language takes.
    void fitHeight();

    AuthStore &m_authStore;
    ConfigStore &m_configStore;
    AccountCompanionService *m_companion;
    QPointer<LoginView> m_view;
    bool m_placed = false;
};

} // namespace murmela
